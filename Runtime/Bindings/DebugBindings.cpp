// Script API bindings of VeltoEngine.Debug: script messages and exceptions into the log.
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Settings/BuildSettings.h"

namespace
{
// Where script messages say they come from.
const char kDebugBindingsFile[] = "Runtime/Bindings/DebugBindings.cpp";
const int32_t kDebugBindingsLine = 65;

uint32_t ModeOfLevel(int32_t level)
{
    switch (level)
    {
    case 0: return 0x4400;
    case 1: return 0x4200;
    case 2: return 0x4100;
    default: return 0x204000;
    }
}

void InternalLog(int32_t level, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const std::string text = ManagedStringArg(message).AsString();
    LogMessage(text.c_str(), 0, kDebugBindingsFile, kDebugBindingsLine, ModeOfLevel(level),
               GetManagedInstanceID(context), 0, 0);
}

void InternalLogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    if (exception)
        LogScriptingException(exception, GetManagedInstanceID(context), "");
}

ScriptingBool IsDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->isDebugBuild;
}
}

void RegisterBindings_Debug()
{
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Debug::Internal_Log", &InternalLog),
        VELTO_INTERNAL_CALL("VeltoEngine.Debug::Internal_LogException", &InternalLogException),
        VELTO_INTERNAL_CALL("VeltoEngine.Debug::get_isDebugBuild", &IsDebugBuild),
    };
    RegisterInternalCallList(calls);
}
