// Script API: VeltoEngine.Behaviour, MonoBehaviour and the static members of ScriptableObject
// (declared with their layouts in Runtime/Mono/EngineScriptClasses.h, where the scriptable
// object's constructor and the engine-called helper classes live too).
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// The function type and the signature text describe one call and have to change together. The
// leading Behaviour* is the receiver, which the text leaves out, and a boolean crosses as int32_t.
ManagedInternalCall<int32_t (*)(Behaviour*)> s_GetEnabled("VeltoEngine.Behaviour::get_enabled()");
ManagedInternalCall<void (*)(Behaviour*, int32_t)> s_SetEnabled("VeltoEngine.Behaviour::set_enabled(System.Boolean)");
ManagedInternalCall<int32_t (*)(Behaviour*)> s_IsActiveAndEnabled("VeltoEngine.Behaviour::get_isActiveAndEnabled()");

ManagedInternalCall<void (*)(MonoBehaviour*, ManagedString*, float)> s_Invoke(
    "VeltoEngine.MonoBehaviour::Invoke(System.String,System.Single)");
ManagedInternalCall<void (*)(MonoBehaviour*, ManagedString*)> s_CancelInvoke(
    "VeltoEngine.MonoBehaviour::CancelInvoke(System.String)");
ManagedInternalCall<ManagedObject* (*)(MonoBehaviour*, ManagedObject*)> s_StartCoroutineAuto(
    "VeltoEngine.MonoBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)");
// Finds the routine by method name; the trailing object is the argument handed to it and may be
// null.
ManagedInternalCall<ManagedObject* (*)(MonoBehaviour*, ManagedString*, ManagedObject*)> s_StartCoroutine(
    "VeltoEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)");
ManagedInternalCall<void (*)(MonoBehaviour*, ManagedString*)> s_StopCoroutineByName(
    "VeltoEngine.MonoBehaviour::StopCoroutine(System.String)");
// Enumerators and Coroutine handles stop through separate engine calls, so the static type a
// caller passes decides which of the two is used.
ManagedInternalCall<void (*)(MonoBehaviour*, ManagedObject*)> s_StopCoroutineViaEnumerator(
    "VeltoEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
ManagedInternalCall<void (*)(MonoBehaviour*, Coroutine*)> s_StopCoroutineAuto(
    "VeltoEngine.MonoBehaviour::StopCoroutine_Auto(VeltoEngine.Coroutine)");
ManagedInternalCall<void (*)(MonoBehaviour*)> s_StopAllCoroutines("VeltoEngine.MonoBehaviour::StopAllCoroutines()");

ManagedInternalCall<ManagedObject* (*)(ManagedString*)> s_CreateInstance(
    "VeltoEngine.ScriptableObject::CreateInstance(System.String)");
ManagedInternalCall<ManagedObject* (*)(ManagedObject*)> s_CreateInstanceFromType(
    "VeltoEngine.ScriptableObject::CreateInstanceFromType(System.Type)");

// A call of Debug, kept here so that print can write to the log directly.
ManagedInternalCall<void (*)(int32_t, ManagedString*, ManagedObject*)> s_Log(
    "VeltoEngine.Debug::Internal_Log(System.Int32,System.String,VeltoEngine.Object)");

// The message as Debug.Log writes it: its text conversion, or "Null".
Ref<ManagedString> MessageText(Ref<ManagedObject> message)
{
    // The null test has to come first, because the next test reads the class out of the object.
    if (!message)
        return ManagedStringNew("Null");
    // A string is already its own text, so the same object is returned without a copy or a virtual
    // call.
    if (message->m_Class == ManagedCorlib().string)
        return static_cast<ManagedString*>(message.Get());
    // The call cell is a function static: it is built for the first message that is neither null
    // nor a string and then reused. The object's own class picks the ToString that runs.
    static ManagedVirtualCall<Ref<ManagedString>()> s_ToString("ToString");
    return s_ToString(message.Get());
}
}

// The engine answers with an integer, and any non-zero value counts as true.
bool Behaviour::get_enabled() { return s_GetEnabled(this) != 0; }
void Behaviour::set_enabled(bool enabled) { s_SetEnabled(this, enabled); }
bool Behaviour::get_isActiveAndEnabled() { return s_IsActiveAndEnabled(this) != 0; }

void MonoBehaviour::Invoke(Ref<ManagedString> methodName, float time) { s_Invoke(this, methodName.Get(), time); }
void MonoBehaviour::CancelInvoke(Ref<ManagedString> methodName) { s_CancelInvoke(this, methodName.Get()); }
Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<ManagedObject> routine) { return StartCoroutine_Auto(routine); }
Ref<Coroutine> MonoBehaviour::StartCoroutine_Auto(Ref<ManagedObject> routine)
{
    // The cast is unchecked and leaves null as null. Null is a normal answer here: a routine that
    // ends in its first step, or one started on an inactive object, has no Coroutine to return.
    return static_cast<Coroutine*>(s_StartCoroutineAuto(this, routine.Get()));
}
// Passes a null value, which stands for a call without an argument.
Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<ManagedString> methodName) { return StartCoroutine(methodName, nullptr); }
Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<ManagedString> methodName, Ref<ManagedObject> value)
{
    // As with the enumerator form, a routine that is over after its first step gives null.
    return static_cast<Coroutine*>(s_StartCoroutine(this, methodName.Get(), value.Get()));
}
// A null name is accepted and stops nothing, whereas the two overloads below raise
// NullReferenceException for null.
void MonoBehaviour::StopCoroutine(Ref<ManagedString> methodName) { s_StopCoroutineByName(this, methodName.Get()); }
void MonoBehaviour::StopCoroutine(Ref<ManagedObject> routine) { s_StopCoroutineViaEnumerator(this, routine.Get()); }
void MonoBehaviour::StopCoroutine(Ref<Coroutine> routine) { s_StopCoroutineAuto(this, routine.Get()); }
void MonoBehaviour::StopAllCoroutines() { s_StopAllCoroutines(this); }
// The Ref returned by MessageText is a temporary that lives until the end of the full expression,
// so the raw pointer taken from it stays valid for the whole log call. The last argument, the
// context object, is null.
void MonoBehaviour::print(Ref<ManagedObject> message) { s_Log(0, MessageText(message).Get(), nullptr); }

Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<ManagedString> className)
{
    // Null comes back when no script has that name or when its class does not derive from
    // ScriptableObject, so callers have to test the result.
    return static_cast<ScriptableObject*>(s_CreateInstance(className.Get()));
}

Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<System::Type> type)
{
    // A null type reaches the engine call as null and gives a null result, not an exception.
    return static_cast<ScriptableObject*>(s_CreateInstanceFromType(type.Get()));
}

namespace
{
ManagedClassExtension<Behaviour> s_BehaviourMembers([](ManagedClassBuilder<Behaviour>& c) {
    c.Method("get_enabled", &Behaviour::get_enabled)
        .Method("set_enabled", &Behaviour::set_enabled)
        .Method("get_isActiveAndEnabled", &Behaviour::get_isActiveAndEnabled);
});

ManagedClassExtension<MonoBehaviour> s_MonoBehaviourMembers([](ManagedClassBuilder<MonoBehaviour>& c) {
    // StartCoroutine and StopCoroutine are overloaded, so a bare member pointer would be
    // ambiguous; each cast picks one overload. All overloads go in under the same managed name and
    // differ by their parameters.
    c.Method("Invoke", &MonoBehaviour::Invoke)
        .Method("CancelInvoke", &MonoBehaviour::CancelInvoke)
        .Method("StartCoroutine", static_cast<Ref<Coroutine> (MonoBehaviour::*)(Ref<ManagedObject>)>(&MonoBehaviour::StartCoroutine))
        .Method("StartCoroutine_Auto", &MonoBehaviour::StartCoroutine_Auto)
        .Method("StartCoroutine",
                static_cast<Ref<Coroutine> (MonoBehaviour::*)(Ref<ManagedString>)>(&MonoBehaviour::StartCoroutine))
        .Method("StartCoroutine", static_cast<Ref<Coroutine> (MonoBehaviour::*)(Ref<ManagedString>, Ref<ManagedObject>)>(
                                      &MonoBehaviour::StartCoroutine))
        .Method("StopCoroutine", static_cast<void (MonoBehaviour::*)(Ref<ManagedString>)>(&MonoBehaviour::StopCoroutine))
        .Method("StopCoroutine", static_cast<void (MonoBehaviour::*)(Ref<ManagedObject>)>(&MonoBehaviour::StopCoroutine))
        .Method("StopCoroutine", static_cast<void (MonoBehaviour::*)(Ref<Coroutine>)>(&MonoBehaviour::StopCoroutine))
        .Method("StopAllCoroutines", &MonoBehaviour::StopAllCoroutines)
        .Method("print", &MonoBehaviour::print);
});

ManagedClassExtension<ScriptableObject> s_ScriptableObjectMembers([](ManagedClassBuilder<ScriptableObject>& c) {
    // These casts name plain function pointers, not member pointers, because CreateInstance is
    // static.
    c.Method("CreateInstance", static_cast<Ref<ScriptableObject> (*)(Ref<ManagedString>)>(&ScriptableObject::CreateInstance))
        .Method("CreateInstance", static_cast<Ref<ScriptableObject> (*)(Ref<System::Type>)>(&ScriptableObject::CreateInstance));
});
}
}

VELTO_SCRIPT_API_UNIT(Behaviour)
