// Script API bindings of VeltoEngine.Behaviour. MonoBehaviour's, Coroutine's and
// ScriptableObject's calls are the script components' (Runtime/Mono/ScriptComponentBindings.cpp).
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/BindingsUtility.h"

namespace
{
// Lets script read and switch a native behaviour's enabled flag and ask whether it is currently
// added to its manager.
ScriptingBool GetEnabled(ScriptingObjectPtr self) { return ScriptingObjectToNative<Behaviour>(self).GetEnabled(); }
void SetEnabled(ScriptingObjectPtr self, ScriptingBool enabled) { ScriptingObjectToNative<Behaviour>(self).SetEnabled(enabled != 0); }
// Reads the added-to-manager state, not the enabled flag, so the answer need not agree with
// GetEnabled.
ScriptingBool GetIsActiveAndEnabled(ScriptingObjectPtr self) { return ScriptingObjectToNative<Behaviour>(self).IsAddedToManager(); }
}

void RegisterBindings_Behaviour()
{
    // Three entries, the count kInternalCallsPerClass gives for Behaviour.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Behaviour::get_enabled", &GetEnabled),
        VELTO_INTERNAL_CALL("VeltoEngine.Behaviour::set_enabled", &SetEnabled),
        VELTO_INTERNAL_CALL("VeltoEngine.Behaviour::get_isActiveAndEnabled", &GetIsActiveAndEnabled),
    };
    RegisterInternalCallList(kCalls);
}
