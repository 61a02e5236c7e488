// Scripts' log handlers.
#include "Runtime/Mono/ScriptLogCallback.h"

#include <atomic>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Atomic because the script side sets it while any thread that logs may be reading it.
std::atomic<bool> g_ScriptLogCallbackDefined{false};
}

void SetScriptLogCallbackDefined(bool defined) { g_ScriptLogCallbackDefined.store(defined); }
bool IsScriptLogCallbackDefined() { return g_ScriptLogCallbackDefined.load(); }

void ForwardLogMessageToScripts(const char* message, const char* stackTrace, LogType type)
{
    // The flag is tested first, so logging without a handler costs one atomic load. The second
    // test keeps managed code off threads that the runtime does not know.
    if (!g_ScriptLogCallbackDefined.load() || !GetCurrentScriptingThread())
        return;
    ScriptingManager* manager = GetScriptingManager();
    ScriptingMethodPtr callback = manager ? manager->GetCommonClasses().application_CallLogCallback : nullptr;
    if (!callback)
        return;
    // The arguments are added by position: message, stack trace, type, and whether this is the
    // main thread. They have to stay in the order of CallLogCallback's parameters.
    ScriptingInvocation invocation(callback);
    invocation.arguments.AddString(message);
    invocation.arguments.AddString(stackTrace);
    invocation.arguments.AddInt(int32_t(type));
    invocation.arguments.AddBoolean(Thread::CurrentThreadIsMainThread());
    // A handler's exception is logged; that message reaches no handler (the log never re-enters).
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
