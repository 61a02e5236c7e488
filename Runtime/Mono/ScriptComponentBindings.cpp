// Script components' internal calls. Each takes the calling script object first; a script object
// whose native object is gone raises the null-reference exception.
#include "Runtime/Mono/ScriptComponentBindings.h"

#include <string>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Turns a script object into its native object through the cached pointer. The cast from void*
// checks no type, so the caller has to name a T that fits the script class its call is registered
// for.
template<class T>
T& NativeOf(ManagedObject* self)
{
    void* native = GetCachedNativePointer(self);
    // A null pointer must not get past this test: the return below dereferences it and relies on
    // the raise not coming back.
    if (!native)
        RaiseNullExceptionObject(self);
    return *static_cast<T*>(native);
}

// A null managed string becomes an empty one, so a call that must tell the two apart has to test
// the managed pointer itself, as CancelInvoke does. The result is a temporary: its c_str() is good
// only until the end of the full expression that uses it.
std::string Text(ManagedString* text) { return text ? ScriptingStringToCpp(text) : std::string(); }

MonoBehaviour& Behaviour(ManagedObject* self) { return NativeOf<MonoBehaviour>(self); }

// The receiver of a coroutine call: a bound script component, else System.ArgumentException.
MonoBehaviour& CoroutineOwner(ManagedObject* self, const char* refusal)
{
    // The order of the tests matters: the null test has to come first because IsDerivedFrom is
    // called on the native object. Unlike NativeOf, this checks the class before the cast, so a
    // script object of another kind is refused instead of being read as a MonoBehaviour.
    Object* native = static_cast<Object*>(GetCachedNativePointer(self));
    if (!native || GetManagedInstanceID(self) == 0 || !native->IsDerivedFrom(MonoBehaviour::kClassID))
        RaiseArgumentException("%s", refusal);
    return *static_cast<MonoBehaviour*>(native);
}
// The caller picks the text, so the script learns whether a start or a stop was refused. It is
// passed as an argument to "%s" and never as the format itself.
const char kStartRefusal[] = "Coroutines can only be started from a MonoBehaviour";
const char kStopRefusal[] = "Coroutines can only be stopped on a MonoBehaviour";

GameObject& GameObjectOfComponent(ManagedObject* self)
{
    // Two different states end in the same exception: the native component is gone, or it exists
    // but belongs to no game object. The pointer is tested first because GetCachedNativePointer
    // says nothing about the second state.
    Component& component = NativeOf<Component>(self);
    if (!component.GetGameObjectPtr())
        RaiseNullExceptionObject(self);
    return component.GetGameObject();
}

// MonoBehaviour ------------------------------------------------------------------------------

ManagedObject* StartCoroutineAuto(ManagedObject* self, ManagedObject* enumerator)
{
    // The argument is checked before the receiver, so when both are bad the script hears about the
    // enumerator.
    ScriptingNullCheck(enumerator);
    return CoroutineOwner(self, kStartRefusal).StartCoroutineFromEnumerator(enumerator);
}
ManagedObject* StartCoroutineByName(ManagedObject* self, ManagedString* name, ManagedObject* value)
{
    ScriptingNullCheck(name);
    // The temporary string lives until StartCoroutineWrapped returns, so the name stays valid for
    // the whole call but must not be kept beyond it without a copy.
    return CoroutineOwner(self, kStartRefusal).StartCoroutineWrapped(Text(name).c_str(), value);
}
void StopCoroutineByName(ManagedObject* self, ManagedString* name)
{
    // The receiver goes through Behaviour here, not CoroutineOwner, so a missing native object
    // raises the null-reference exception and not the argument exception. The name has no null
    // check; a null one arrives as an empty string.
    Behaviour(self).StopCoroutineByName(Text(name).c_str());
}
void StopCoroutineViaEnumerator(ManagedObject* self, ManagedObject* enumerator)
{
    ScriptingNullCheck(enumerator);
    CoroutineOwner(self, kStopRefusal).StopCoroutineByEnumerator(enumerator);
}
void StopCoroutineAuto(ManagedObject* self, ManagedObject* coroutine)
{
    // The script's Coroutine object is a wrapper that holds the native record in m_Ptr. A null
    // wrapper and a wrapper with a null m_Ptr both give a null record, so the single check below
    // covers both.
    Coroutine* record = coroutine ? static_cast<Coroutine*>(static_cast<VeltoEngine::Coroutine*>(coroutine)->m_Ptr) : nullptr;
    ScriptingNullCheck(record);
    CoroutineOwner(self, kStopRefusal).StopCoroutine(record);
}
void StopAllCoroutines(ManagedObject* self) { Behaviour(self).StopAllCoroutines(); }
void Invoke(ManagedObject* self, ManagedString* name, float delay)
{
    // A repeat rate of exactly 0 means one call and no repeat, and InvokeDelayed lets that value
    // through its rate check.
    MonoBehaviour::InvokeDelayed(&Behaviour(self), Text(name).c_str(), delay, 0.0f);
}
void InvokeRepeating(ManagedObject* self, ManagedString* name, float delay, float rate)
{
    // The rate is passed on unchecked because InvokeDelayed does the checking: 0.5 repeats every
    // half second, 0 behaves like Invoke, and -1 raises an exception in the calling script.
    MonoBehaviour::InvokeDelayed(&Behaviour(self), Text(name).c_str(), delay, rate);
}
void CancelInvoke(ManagedObject* self, ManagedString* name)
{
    // A null name cancels every invoke of the behaviour.
    const std::string text = Text(name);
    // The test is on the managed pointer because Text has already turned null into an empty
    // string. An empty but non-null name is therefore compared as a name and does not cancel
    // everything. The text sits in a local so that its characters outlive this statement's
    // conditional.
    MonoBehaviour::CancelInvoke(&Behaviour(self), name ? text.c_str() : nullptr);
}
// Unlike the other calls, this one receives the native record itself and no script object, so
// there is no receiver to look up or check.
void ReleaseCoroutine(void* record) { Coroutine::CleanupCoroutineGC(record); }

// ScriptableObject ----------------------------------------------------------------------------

void CreatedWithNew(ManagedObject* self) { ScriptableObjectCreatedWithNew(self); }
// A null class name reaches the lookup as an empty string, not as a null pointer.
ManagedObject* CreateInstanceByName(ManagedString* className) { return CreateScriptableObjectFromName(Text(className).c_str()); }
ManagedObject* CreateInstanceFromType(ManagedObject* type) { return CreateScriptableObjectFromType(type); }

// Messages ------------------------------------------------------------------------------------

void GameObjectSendMessage(ManagedObject* self, ManagedString* name, ManagedObject* value, int32_t)
{
    SendMessageToGameObject(NativeOf<GameObject>(self), Text(name).c_str(), value);
}
void ComponentSendMessage(ManagedObject* self, ManagedString* name, ManagedObject* value, int32_t)
{
    // The message goes to the component's game object, so every script component there that has
    // the method can receive it, not just the component it was sent through.
    SendMessageToGameObject(GameObjectOfComponent(self), Text(name).c_str(), value);
}
void GameObjectBroadcastMessage(ManagedObject* self, ManagedString* name, ManagedObject* value, int32_t)
{
    BroadcastMessageToGameObject(NativeOf<GameObject>(self), Text(name).c_str(), value);
}
void ComponentBroadcastMessage(ManagedObject* self, ManagedString* name, ManagedObject* value, int32_t)
{
    // The walk starts at the component's own game object and goes down from there; parents are not
    // reached.
    BroadcastMessageToGameObject(GameObjectOfComponent(self), Text(name).c_str(), value);
}

// Component search ------------------------------------------------------------------------------

ManagedObject* GameObjectGetComponent(ManagedObject* self, ManagedObject* type)
{
    return GetComponentOfType(NativeOf<GameObject>(self), type);
}
// The result goes into the pointer-sized slot just before the address the script side passes;
// a null or destroyed receiver leaves null there before it raises.
void GameObjectGetComponentFastPath(ManagedObject* self, ManagedObject* type, void* slotAfterResult)
{
    // Stepping back one pointer finds the result. If the script side holds slots[2] and passes
    // &slots[1], the component is written to slots[0] and slots[1] is left alone.
    ManagedObject** result = static_cast<ManagedObject**>(slotAfterResult) - 1;
    *result = nullptr;
    *result = GetComponentFastPath(NativeOf<GameObject>(self), type);
}
void ComponentGetComponentFastPath(ManagedObject* self, ManagedObject* type, void* slotAfterResult)
{
    // The slot layout is the same as in the GameObject form. Here a component that has no game
    // object also raises, and it too leaves null in the slot.
    ManagedObject** result = static_cast<ManagedObject**>(slotAfterResult) - 1;
    *result = nullptr;
    *result = GetComponentFastPath(GameObjectOfComponent(self), type);
}
// The script's flags are translated one by one into a search request, and SearchComponents does
// the work. The parameter order is part of the contract with the script declaration, because the
// function is registered as a bare address.
ManagedObject* GameObjectGetComponentsInternal(ManagedObject* self, ManagedObject* type, bool useSearchTypeAsArrayReturnType,
                                               bool recursive, bool includeInactive, bool reverse, ManagedObject* resultList)
{
    ComponentSearchRequest request;
    request.gameObject = &NativeOf<GameObject>(self);
    request.type = type;
    request.arrayOfRequestedType = useSearchTypeAsArrayReturnType;
    request.recursive = recursive;
    request.includeInactive = includeInactive;
    // The script's reverse flag selects the direction: true searches towards the parents, false
    // towards the children.
    request.direction = reverse ? kSearchTowardsParents : kSearchTowardsChildren;
    request.resultList = resultList;
    return SearchComponents(request);
}
// Sets only the fields this form needs and leaves the others at the request's defaults. The
// results are meant for the caller's list, so the return value is dropped.
void ComponentGetComponentsForListInternal(ManagedObject* self, ManagedObject* type, ManagedObject* resultList)
{
    ComponentSearchRequest request;
    request.gameObject = &GameObjectOfComponent(self);
    request.type = type;
    // The script passes no flag for this, so inactive components are included in every call of
    // this form.
    request.includeInactive = true;
    request.resultList = resultList;
    SearchComponents(request);
}
}

// Binds each script-side name to its native function. The casts to a plain pointer drop the
// signatures, so the compiler cannot notice a mismatch: a change to a function's parameters has to
// be made in the script declaration as well.
void RegisterScriptComponentInternalCalls()
{
    // The array lives only as long as this function, but the names are string literals and the
    // functions are static code, so the pointers handed out stay valid afterwards.
    const struct
    {
        // Written as namespace and class, two colons, then the method name. The name holds no
        // parameter types, so overloads on the script side need names of their own, such as
        // StopCoroutine and StopCoroutine_Auto.
        const char* name;
        // Stored without a type so that functions of different signatures fit in one table.
        const void* function;
    } calls[] = {
        {"VeltoEngine.MonoBehaviour::StartCoroutine_Auto", reinterpret_cast<const void*>(&StartCoroutineAuto)},
        {"VeltoEngine.MonoBehaviour::StartCoroutine", reinterpret_cast<const void*>(&StartCoroutineByName)},
        {"VeltoEngine.MonoBehaviour::StopCoroutine", reinterpret_cast<const void*>(&StopCoroutineByName)},
        {"VeltoEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", reinterpret_cast<const void*>(&StopCoroutineViaEnumerator)},
        {"VeltoEngine.MonoBehaviour::StopCoroutine_Auto", reinterpret_cast<const void*>(&StopCoroutineAuto)},
        {"VeltoEngine.MonoBehaviour::StopAllCoroutines", reinterpret_cast<const void*>(&StopAllCoroutines)},
        {"VeltoEngine.MonoBehaviour::Invoke", reinterpret_cast<const void*>(&Invoke)},
        {"VeltoEngine.MonoBehaviour::InvokeRepeating", reinterpret_cast<const void*>(&InvokeRepeating)},
        {"VeltoEngine.MonoBehaviour::CancelInvoke", reinterpret_cast<const void*>(&CancelInvoke)},
        {"VeltoEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&ReleaseCoroutine)},
        {"VeltoEngine.ScriptableObject::Internal_CreateScriptableObject", reinterpret_cast<const void*>(&CreatedWithNew)},
        {"VeltoEngine.ScriptableObject::CreateInstance", reinterpret_cast<const void*>(&CreateInstanceByName)},
        {"VeltoEngine.ScriptableObject::CreateInstanceFromType", reinterpret_cast<const void*>(&CreateInstanceFromType)},
        {"VeltoEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&GameObjectSendMessage)},
        {"VeltoEngine.Component::SendMessage", reinterpret_cast<const void*>(&ComponentSendMessage)},
        {"VeltoEngine.GameObject::BroadcastMessage", reinterpret_cast<const void*>(&GameObjectBroadcastMessage)},
        {"VeltoEngine.Component::BroadcastMessage", reinterpret_cast<const void*>(&ComponentBroadcastMessage)},
        {"VeltoEngine.GameObject::GetComponent", reinterpret_cast<const void*>(&GameObjectGetComponent)},
        {"VeltoEngine.GameObject::GetComponentFastPath", reinterpret_cast<const void*>(&GameObjectGetComponentFastPath)},
        {"VeltoEngine.Component::GetComponentFastPath", reinterpret_cast<const void*>(&ComponentGetComponentFastPath)},
        {"VeltoEngine.GameObject::GetComponentsInternal", reinterpret_cast<const void*>(&GameObjectGetComponentsInternal)},
        {"VeltoEngine.Component::GetComponentsForListInternal",
         reinterpret_cast<const void*>(&ComponentGetComponentsForListInternal)},
    };
    // No name occurs twice in the table, so its order has no effect.
    for (const auto& call : calls)
        RegisterInternalCall(call.name, call.function);
}
