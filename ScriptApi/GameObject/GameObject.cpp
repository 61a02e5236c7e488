// Script API: VeltoEngine.GameObject and VeltoEngine.Component.
#include "ScriptApi/GameObject/GameObject.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
using System::Collections::Generic::List;

// Each declaration pairs a C++ function pointer type with the managed method's full signature. The
// receiver shows up in this text because the managed method takes the new object as a declared
// parameter; the instance calls below name it in the pointer type and leave it out of the text.
ManagedInternalCall<void (*)(GameObject*, ManagedString*)> s_CreateGameObject(
    "VeltoEngine.GameObject::Internal_CreateGameObject(VeltoEngine.GameObject,System.String)");
ManagedInternalCall<ManagedObject* (*)(GameObject*, ManagedObject*)> s_AddComponentWithType(
    "VeltoEngine.GameObject::Internal_AddComponentWithType(System.Type)");
// The pointer type returns void: the component found comes back through memory, at a place worked
// out from the System.IntPtr argument.
ManagedInternalCall<void (*)(GameObject*, ManagedObject*, void*)> s_GameObjectFastPath(
    "VeltoEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
ManagedInternalCall<ManagedObject* (*)(GameObject*, ManagedObject*)> s_GameObjectGetComponent(
    "VeltoEngine.GameObject::GetComponent(System.Type)");
// The four int32_t parameters stand for the System.Boolean ones, in the order typedArray,
// recursive, includeInactive, upwards. They share one type, so swapping two of them still compiles
// and silently changes the search.
ManagedInternalCall<ManagedObject* (*)(GameObject*, ManagedObject*, int32_t, int32_t, int32_t, int32_t, ManagedObject*)>
    s_GetComponentsInternal("VeltoEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                            "System.Boolean,System.Boolean,System.Object)");
ManagedInternalCall<ManagedObject* (*)(GameObject*)> s_GameObjectTransform("VeltoEngine.GameObject::get_transform()");
ManagedInternalCall<int32_t (*)(GameObject*)> s_GetLayer("VeltoEngine.GameObject::get_layer()");
ManagedInternalCall<void (*)(GameObject*, int32_t)> s_SetLayer("VeltoEngine.GameObject::set_layer(System.Int32)");
ManagedInternalCall<void (*)(GameObject*, int32_t)> s_SetActive("VeltoEngine.GameObject::SetActive(System.Boolean)");
ManagedInternalCall<int32_t (*)(GameObject*)> s_ActiveSelf("VeltoEngine.GameObject::get_activeSelf()");
ManagedInternalCall<int32_t (*)(GameObject*)> s_ActiveInHierarchy("VeltoEngine.GameObject::get_activeInHierarchy()");
ManagedInternalCall<ManagedString* (*)(GameObject*)> s_GetTag("VeltoEngine.GameObject::get_tag()");
ManagedInternalCall<int32_t (*)(GameObject*, ManagedString*)> s_GameObjectCompareTag(
    "VeltoEngine.GameObject::CompareTag(System.String)");
ManagedInternalCall<void (*)(GameObject*, ManagedString*, ManagedObject*, int32_t)> s_GameObjectSendMessage(
    "VeltoEngine.GameObject::SendMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)");
// Find is static on the managed side, so its pointer type has no receiver in front of the name.
ManagedInternalCall<ManagedObject* (*)(ManagedString*)> s_Find("VeltoEngine.GameObject::Find(System.String)");

ManagedInternalCall<ManagedObject* (*)(Component*)> s_ComponentTransform("VeltoEngine.Component::get_transform()");
ManagedInternalCall<ManagedObject* (*)(Component*)> s_ComponentGameObject("VeltoEngine.Component::get_gameObject()");
ManagedInternalCall<void (*)(Component*, ManagedObject*, void*)> s_ComponentFastPath(
    "VeltoEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
// Nothing is returned here; the last argument is the caller's list, which the call fills.
ManagedInternalCall<void (*)(Component*, ManagedObject*, ManagedObject*)> s_GetComponentsForList(
    "VeltoEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");
ManagedInternalCall<int32_t (*)(Component*, ManagedString*)> s_ComponentCompareTag(
    "VeltoEngine.Component::CompareTag(System.String)");
ManagedInternalCall<void (*)(Component*, ManagedString*, ManagedObject*, int32_t)> s_ComponentSendMessage(
    "VeltoEngine.Component::SendMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)");

// True for a live engine object (not null, native twin still there).
bool IsAlive(ManagedObject* object) { return object && static_cast<Object*>(object)->m_CachedPtr != nullptr; }
}

void GetComponentFastPath(GameObject* gameObject, System::Type* type, ComponentSearchSlots& slots)
{
    // The address of next goes over, not that of result. Stepping one pointer back from it lands
    // on result, which is where callers read the answer afterwards. Passing &slots.result would
    // make the write land in front of the record.
    s_GameObjectFastPath(gameObject, type, &slots.next);
}

void GetComponentFastPath(Component* component, System::Type* type, ComponentSearchSlots& slots)
{
    // The same slot arrangement as for a game object, with a component as receiver.
    s_ComponentFastPath(component, type, &slots.next);
}

// GameObject ----------------------------------------------------------------------------------

GameObject::GameObject() { s_CreateGameObject(this, nullptr); }

// A null name is accepted and reaches the engine as null, just as from the default constructor;
// the object is then called "New Game Object".
GameObject::GameObject(Ref<ManagedString> name) { s_CreateGameObject(this, name.Get()); }

// Creates the object first and then adds the listed types in array order. With {light, mover} the
// transform sits at index 0, the light at 1 and the mover at 2.
GameObject::GameObject(Ref<ManagedString> name, Ref<System::Array<Ref<System::Type>>> components)
{
    s_CreateGameObject(this, name.Get());
    // The object exists before a null list raises.
    const int32_t count = components->get_Length();
    // What AddComponent returns is dropped, so a type that is refused with a log line and null
    // does not stop the types after it.
    for (int32_t i = 0; i < count; ++i)
        AddComponent((*components)[i]);
}

Ref<Component> GameObject::AddComponent(Ref<System::Type> componentType)
{
    // The cast is unchecked and passes null through, so callers have to test the result: a refused
    // type gives null and not an exception.
    return static_cast<Component*>(s_AddComponentWithType(this, componentType.Get()));
}

Ref<Component> GameObject::GetComponent(Ref<System::Type> type)
{
    // This is the general lookup by a type known at run time; the template form in the header
    // takes the fast path instead. It does not look at whether the object is active.
    return static_cast<Component*>(s_GameObjectGetComponent(this, type.Get()));
}

Ref<System::Array<Ref<Component>>> GameObject::GetComponents(Ref<System::Type> type)
{
    // The flags read: no typed array, this object alone, inactive included, not upwards, no list.
    // With typedArray false the result is handled as an array of Component whichever type was
    // asked for, which is what the cast relies on.
    return static_cast<System::Array<Ref<Component>>*>(GetComponentsInternal(type.Get(), false, false, true, false, nullptr));
}

// Shared by the array and list forms, which differ in their flags and in whether they pass a list.
// A caller that passes a list can ignore the return value.
ManagedObject* GameObject::GetComponentsInternal(System::Type* type, bool typedArray, bool recursive, bool includeInactive,
                                                 bool upwards, ManagedObject* resultList)
{
    // Each bool widens to 0 or 1 to fit the int32_t parameters of the call.
    return s_GetComponentsInternal(this, type, typedArray, recursive, includeInactive, upwards, resultList);
}

// Depth-first search written in script terms: the object itself, then each child with its whole
// subtree. For a root with children A and B, where A has a child A1, the order is root, A, A1, B,
// and the first live match ends it.
Ref<Component> GameObject::GetComponentInChildren(Ref<System::Type> type)
{
    // An inactive object skips its own components but still walks its children. They are inactive
    // in the hierarchy as well, so such a subtree ends up giving null.
    if (get_activeInHierarchy())
    {
        Ref<Component> own = GetComponent(type);
        // A plain null test would not be enough: a wrapper can outlive its native twin. One that
        // has no twin counts as not found, and the search goes on to the children.
        if (IsAlive(own.Get()))
            return own;
    }
    // The enumerator below is built from this transform, so it has to be alive before the walk
    // starts.
    Ref<Transform> transform = get_transform();
    if (!IsAlive(transform.Get()))
        return nullptr;
    Ref<Transform::Enumerator> children = ManagedNew<Transform::Enumerator>(transform);
    while (children->MoveNext())
    {
        // The enumerator hands out its items as general objects. The unchecked cast holds because
        // the children of a transform are transforms.
        Ref<Transform> child = static_cast<Transform*>(children->get_Current().Get());
        // The recursion goes through the child's game object, so the activity test is made afresh
        // at each level. The call depth grows with the depth of the hierarchy.
        Ref<Component> found = child->get_gameObject()->GetComponentInChildren(type);
        if (IsAlive(found.Get()))
            return found;
    }
    return nullptr;
}

Ref<Transform> GameObject::get_transform() { return static_cast<Transform*>(s_GameObjectTransform(this)); }
int32_t GameObject::get_layer() { return s_GetLayer(this); }
void GameObject::set_layer(int32_t layer) { s_SetLayer(this, layer); }
void GameObject::SetActive(bool value) { s_SetActive(this, value); }
// The call answers with an int32_t; comparing with 0 turns whatever is non-zero into true.
bool GameObject::get_activeSelf() { return s_ActiveSelf(this) != 0; }
bool GameObject::get_activeInHierarchy() { return s_ActiveInHierarchy(this) != 0; }
Ref<ManagedString> GameObject::get_tag() { return s_GetTag(this); }
// An undefined or null tag raises in the call, so false means a defined tag that this object does
// not carry.
bool GameObject::CompareTag(Ref<ManagedString> tag) { return s_GameObjectCompareTag(this, tag.Get()) != 0; }
// The short forms end in the three-argument overload, so defaults are settled here: no value, and
// RequireReceiver.
void GameObject::SendMessage(Ref<ManagedString> methodName) { SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }
// The second argument is an option and not a message value. GameObject has no overload with a name
// and a value alone, whereas Component has that one and lacks this one.
void GameObject::SendMessage(Ref<ManagedString> methodName, SendMessageOptions options) { SendMessage(methodName, nullptr, options); }
void GameObject::SendMessage(Ref<ManagedString> methodName, Ref<ManagedObject> value, SendMessageOptions options)
{
    s_GameObjectSendMessage(this, methodName.Get(), value.Get(), int32_t(options));
}
// Finds active objects by name or path. No match gives null, and so does a null name.
Ref<GameObject> GameObject::Find(Ref<ManagedString> name) { return static_cast<GameObject*>(s_Find(name.Get())); }

// Component -----------------------------------------------------------------------------------

Ref<Transform> Component::get_transform() { return static_cast<Transform*>(s_ComponentTransform(this)); }
Ref<GameObject> Component::get_gameObject() { return static_cast<GameObject*>(s_ComponentGameObject(this)); }

// The search runs on the owning game object, so a component can find its siblings and also itself.
Ref<Component> Component::GetComponent(Ref<System::Type> type)
{
    Ref<GameObject> gameObject = get_gameObject();
    return gameObject->GetComponent(type);
}

// Unlike GetComponent, this does not go through the game object: the component is the receiver and
// the engine fills the list directly.
void Component::GetComponents(Ref<System::Type> type, Ref<List<Ref<Component>>> results)
{
    s_GetComponentsForList(this, type.Get(), results.Get());
}

bool Component::CompareTag(Ref<ManagedString> tag) { return s_ComponentCompareTag(this, tag.Get()) != 0; }
void Component::SendMessage(Ref<ManagedString> methodName) { SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }
void Component::SendMessage(Ref<ManagedString> methodName, Ref<ManagedObject> value)
{
    // Leaving out the options means RequireReceiver, the same default as in the form without a
    // value.
    SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
}
void Component::SendMessage(Ref<ManagedString> methodName, Ref<ManagedObject> value, SendMessageOptions options)
{
    s_ComponentSendMessage(this, methodName.Get(), value.Get(), int32_t(options));
}

namespace
{
// Within this unit, namespace-scope objects are initialised from top to bottom, so the enum is
// registered before the two member lists that use it in SendMessage.
ManagedEnumRegistration<SendMessageOptions> s_SendMessageOptions(kManagedEngineImageName, "VeltoEngine", "SendMessageOptions");

// Besides its name, the registration gives Object as the base class. The lambda lists the members
// to be found by name; the template members of the header are not among them.
ManagedClassRegistration<GameObject, Object> s_GameObject(
    kManagedEngineImageName, "VeltoEngine", "GameObject", [](ManagedClassBuilder<GameObject>& c) {
        // The casts pick one overload each. A bare &GameObject::AddComponent would be ambiguous,
        // because the name also covers a template. A new overload needs its own entry with its own
        // cast.
        c.Method("AddComponent", static_cast<Ref<Component> (GameObject::*)(Ref<System::Type>)>(&GameObject::AddComponent))
            .Method("GetComponent", static_cast<Ref<Component> (GameObject::*)(Ref<System::Type>)>(&GameObject::GetComponent))
            .Method("GetComponents", static_cast<Ref<System::Array<Ref<Component>>> (GameObject::*)(Ref<System::Type>)>(
                                         &GameObject::GetComponents))
            .Method("GetComponentInChildren",
                    static_cast<Ref<Component> (GameObject::*)(Ref<System::Type>)>(&GameObject::GetComponentInChildren))
            .Method("get_transform", &GameObject::get_transform)
            .Method("get_gameObject", &GameObject::get_gameObject)
            .Method("get_layer", &GameObject::get_layer)
            .Method("set_layer", &GameObject::set_layer)
            .Method("SetActive", &GameObject::SetActive)
            .Method("get_activeSelf", &GameObject::get_activeSelf)
            .Method("get_activeInHierarchy", &GameObject::get_activeInHierarchy)
            .Method("get_tag", &GameObject::get_tag)
            .Method("CompareTag", &GameObject::CompareTag)
            .Method("SendMessage", static_cast<void (GameObject::*)(Ref<ManagedString>)>(&GameObject::SendMessage))
            .Method("SendMessage",
                    static_cast<void (GameObject::*)(Ref<ManagedString>, SendMessageOptions)>(&GameObject::SendMessage))
            .Method("SendMessage", static_cast<void (GameObject::*)(Ref<ManagedString>, Ref<ManagedObject>, SendMessageOptions)>(
                                       &GameObject::SendMessage))
            .Method("Find", &GameObject::Find);
    });

// An extension adds members to Component and so gives neither image, name nor base. The same rule
// about casts for overloaded names applies.
ManagedClassExtension<Component> s_ComponentMembers([](ManagedClassBuilder<Component>& c) {
    c.Method("get_transform", &Component::get_transform)
        .Method("get_gameObject", &Component::get_gameObject)
        .Method("GetComponent", static_cast<Ref<Component> (Component::*)(Ref<System::Type>)>(&Component::GetComponent))
        .Method("GetComponents",
                static_cast<void (Component::*)(Ref<System::Type>, Ref<List<Ref<Component>>>)>(&Component::GetComponents))
        .Method("CompareTag", &Component::CompareTag)
        .Method("SendMessage", static_cast<void (Component::*)(Ref<ManagedString>)>(&Component::SendMessage))
        .Method("SendMessage", static_cast<void (Component::*)(Ref<ManagedString>, Ref<ManagedObject>)>(&Component::SendMessage))
        .Method("SendMessage", static_cast<void (Component::*)(Ref<ManagedString>, Ref<ManagedObject>, SendMessageOptions)>(
                                   &Component::SendMessage));
});
}
}

VELTO_SCRIPT_API_UNIT(GameObject)
