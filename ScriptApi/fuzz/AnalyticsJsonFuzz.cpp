// Fuzz target of the analytics client's JSON files: the first byte chooses whether the rest is a
// downloaded configuration (through ApplyConfigJson) or a stored values file (through the
// session values' read and every typed read). A bad configuration leaves the settings in range,
// a bad values file reads as empty, and nothing raises.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "ScriptApi/Analytics/AnalyticsSession.h"
#include "ScriptApi/ScriptApiUnit.h"

void LinkBindingUnits();

using namespace VeltoEngine::Analytics;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    static char folder[] = "/tmp/velto-analyticsjson-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Ref<ManagedString> text = ManagedStringNewUTF8(reinterpret_cast<const char*>(data + 1), size - 1);
    try
    {
        if (data[0] & 1)
        {
            SessionConfig::s_DefaultUploadUrl = ManagedStringNew("http://127.0.0.1:9/events");
            Ref<SessionConfig> config = ManagedNew<SessionConfig>(PlatformWrapper::GetPlatformWrapper());
            config->ApplyConfigJson(text);
            VELTO_FUZZ_CHECK(config->get_sessionTimeout() > 0, "the timeout stays positive");
            VELTO_FUZZ_CHECK(config->get_retrySchedule(), "a retry schedule remains");
            // The scheme and the authority, whatever their case; a path, a query or a fragment may follow.
            std::string service = ManagedStringToCpp(config->get_uploadUrl().Get()).c_str();
            service = service.substr(0, service.find_first_of("/?#", sizeof("http://") - 1));
            for (char& c : service)
                c = char(tolower(static_cast<unsigned char>(c)));
            VELTO_FUZZ_CHECK(service == "http://127.0.0.1:9", "the upload address stays on the configured service");
        }
        else
        {
            Ref<SessionValues> values = ManagedNew<SessionValues>(text);
            values->m_Values->ForEach([&](const Ref<ManagedString>& key, const Ref<ManagedObject>&) {
                values->GetBool(key, false);
                values->GetInt(key, 0);
                values->GetLong(key, 0);
                values->GetString(key, nullptr);
                values->GetStringList(key, nullptr);
                values->GetIntArray(key, nullptr);
                if (Ref<SessionValues> child = values->GetChild(key))
                    child->GetLong(key, 0);
            });
            VELTO_FUZZ_CHECK(VeltoEngine::Json::SerializeToString(Ref<ManagedObject>(values->m_Values.Get())), "the store writes back");
        }
    }
    catch (const ManagedThrownException&)
    {
        VELTO_FUZZ_CHECK(false, "reading a file never raises");
    }
    return 0;
}
