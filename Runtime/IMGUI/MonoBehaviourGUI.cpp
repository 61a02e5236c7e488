/*
 * Runs one OnGUI call of a script behaviour between matching begin and end steps. The clip stack
 * and GUI state open first, then the script side's BeginGUI, then OnGUI itself. A normal return
 * closes them through EndGUI; an exception goes to EndGUIFromException instead, and the native
 * state is closed either way.
 */
#include "Runtime/IMGUI/MonoBehaviourGUI.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Input/GUIEvent.h"

namespace
{
// The member pointer selects one of the manager's common methods. Null means that no manager or
// method exists, and callers then skip the call.
ScriptingMethodPtr CommonMethod(ScriptingMethodPtr CommonScriptingClasses::*member)
{
    MonoManager* mono = GetMonoManager();
    return mono ? mono->GetCommonClasses().*member : nullptr;
}

// GUIUtility.EndGUIFromException: true when the script side handled the exception.
bool EndGUIFromException(ScriptingExceptionPtr exception)
{
    // Only a successful lookup is kept; after a failed one the next exception searches again.
    static ScriptingMethodPtr s_Method = nullptr;
    if (!s_Method)
        s_Method = ScriptingInvocation("VeltoEngine.dll", "VeltoEngine", "GUIUtility", "EndGUIFromException").method;
    // Reporting the exception as unhandled makes the caller log it.
    if (!s_Method)
        return false;
    ScriptingInvocation invocation(s_Method);
    invocation.arguments.AddObject(exception);
    return invocation.InvokeReturnsBool();
}
} // namespace

void MakeMasterEventCurrent()
{
    if (ScriptingMethodPtr method = CommonMethod(&CommonScriptingClasses::event_Internal_MakeMasterEventCurrent))
    {
        ScriptingInvocation invocation(method);
        invocation.InvokeLocal();
    }
}

bool MonoBehaviourDoGUI(MonoBehaviour& behaviour, int layout, int skinMode, BehaviourGUIState& behaviourState)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr onGUI = behaviour.GetMethod(kGUI);
    // Leaves before anything is opened, so there is nothing to close.
    if (!instance || !onGUI)
        return false;
    GUIState& state = GetGUIState();
    GUIClip::BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(behaviourState);
    if (ScriptingMethodPtr begin = CommonMethod(&CommonScriptingClasses::gUIUtility_BeginGUI))
    {
        ScriptingInvocation invocation(begin);
        // Arguments are positional: skin mode, instance id, then layout.
        invocation.arguments.AddInt(skinMode);
        invocation.arguments.AddInt(behaviour.GetInstanceID());
        invocation.arguments.AddInt(layout);
        invocation.logContextInstanceID = behaviour.GetInstanceID();
        invocation.InvokeLocal();
    }
    ScriptingInvocationNoArgs call(onGUI);
    call.object = instance;
    // Logging waits until the script side has seen the exception, so one it handles is not
    // reported as an error.
    call.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception)
    {
        const bool handled = EndGUIFromException(exception);
        // OnGUI may have stopped with clips still pushed, so the stack is emptied rather than
        // closed as a balanced one.
        GUIClip::Clear();
        state.EndOnGUI();
        if (!handled)
        {
            LogScriptingException(exception, behaviour.GetInstanceID(), "");
            return false;
        }
        return state.GetCurrentEvent().type == kGUIUsed;
    }
    if (ScriptingMethodPtr end = CommonMethod(&CommonScriptingClasses::gUIUtility_EndGUI))
    {
        ScriptingInvocation invocation(end);
        invocation.arguments.AddInt(layout);
        invocation.logContextInstanceID = behaviour.GetInstanceID();
        invocation.InvokeLocal();
    }
    // Closes in the reverse of the opening order: state first, then the clip stack.
    state.EndOnGUI();
    GUIClip::EndOnGUI(state.GetCurrentEvent());
    // Read after the call, since OnGUI marks an event as consumed by changing its type.
    return state.GetCurrentEvent().type == kGUIUsed;
}
