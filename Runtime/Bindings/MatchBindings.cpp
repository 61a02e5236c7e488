// Script API bindings of VeltoEngine.Networking.Match.NetworkMatch: the matchmaking service's
// address from the bundle's settings, so a build points its client at its own service.
#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Null when the bundle names none: the script side keeps its built-in default.
ScriptingStringPtr DefaultServiceUri()
{
    const ShellSettings& info = ShellBundle::Main().GetInfo();
    if (!info.Has(kMatchmakingServiceUriKey))
        return nullptr;
    const std::string uri = info.GetString(kMatchmakingServiceUriKey);
    return ScriptingStringNewFromUTF8(uri.data(), uri.size());
}
}

const char* const kMatchmakingServiceUriKey = "VeltoMatchmakingServiceURI";

void RegisterBindings_Match()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Networking.Match.NetworkMatch::Internal_GetDefaultServiceUri", &DefaultServiceUri),
    };
    RegisterInternalCallList(kCalls);
}
