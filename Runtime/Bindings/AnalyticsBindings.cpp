// Script API bindings of VeltoEngine.Analytics.Analytics: the analytics service's addresses from
// the bundle's settings, so that a build without them downloads and posts nothing.
#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
const char kConfigUrlKey[] = "VeltoAnalyticsConfigURL";
const char kEventsUrlKey[] = "VeltoAnalyticsEventsURL";

// Null when the bundle names none or an empty one.
ScriptingStringPtr Setting(const char* key)
{
    const ShellSettings& info = ShellBundle::Main().GetInfo();
    const std::string value = info.GetString(key);
    if (value.empty())
        return nullptr;
    return ScriptingStringNewFromUTF8(value.data(), value.size());
}

ScriptingStringPtr GetConfigUrl() { return Setting(kConfigUrlKey); }
ScriptingStringPtr GetEventsUrl() { return Setting(kEventsUrlKey); }
} // namespace

void RegisterBindings_Analytics()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Analytics.Analytics::Internal_GetConfigUrl", &GetConfigUrl),
        VELTO_INTERNAL_CALL("VeltoEngine.Analytics.Analytics::Internal_GetEventsUrl", &GetEventsUrl),
    };
    RegisterInternalCallList(kCalls);
}
