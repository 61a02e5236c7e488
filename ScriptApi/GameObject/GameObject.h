// Script API: VeltoEngine.GameObject, and the generic members of VeltoEngine.Component (declared
// with its layout in Runtime/Mono/EngineScriptClasses.h). Generic members take their type from
// the template argument; one body serves every T.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
// typeof(T), kept per T: a class's type object lives as long as the class.
template<typename T>
System::Type* TypeOf()
{
    // A function-local static: the lookup runs on the first call for a given T, and later calls
    // return the stored pointer. What the first call gets is kept, so the class of T has to be
    // known by then.
    static System::Type* const s_Type = static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<T>()));
    return s_Type;
}

// The fast-path search's two-slot record: the body writes the result into the slot just before
// the address it is given.
struct ComponentSearchSlots
{
    // Member order is part of the contract: result must come directly before next. With 8-byte
    // pointers result is at offset 0 and next at 8, so one slot before &next is result. Starting
    // as null makes "nothing written" read as "not found".
    ManagedObject* result = nullptr;
    // It serves by its address alone; the wrappers here do not read its value.
    void* next = nullptr;
};
void GetComponentFastPath(GameObject* gameObject, System::Type* type, ComponentSearchSlots& slots);
void GetComponentFastPath(Component* component, System::Type* type, ComponentSearchSlots& slots);

struct GameObject : Object
{
    GameObject();
    explicit GameObject(Ref<ManagedString> name);
    GameObject(Ref<ManagedString> name, Ref<System::Array<Ref<System::Type>>> components);

    Ref<Component> AddComponent(Ref<System::Type> componentType);
    template<typename T>
    Ref<T> AddComponent()
    {
        // The object is tested against the class of T before the cast, so an object of another
        // class comes out as null and not as a wrongly typed reference.
        return Ref<T>(static_cast<T*>(ManagedObjectIsInstance(AddComponent(TypeOf<T>()).Get(), ManagedClassOf<T>())));
    }
    Ref<Component> GetComponent(Ref<System::Type> type);
    template<typename T>
    Ref<T> GetComponent()
    {
        ComponentSearchSlots slots;
        // A new record for each search, so an earlier result cannot be mistaken for this one.
        GetComponentFastPath(this, TypeOf<T>(), slots);
        // The cast has no check of its own; it relies on the search having been made with the type
        // object of T.
        return Ref<T>(static_cast<T*>(slots.result));
    }
    Ref<System::Array<Ref<Component>>> GetComponents(Ref<System::Type> type);
    template<typename T>
    Ref<System::Array<Ref<T>>> GetComponents()
    {
        // typedArray is true here, unlike in the overload taking a Type: the array must really
        // have T as its element type for this cast to hold.
        return Ref<System::Array<Ref<T>>>(
            static_cast<System::Array<Ref<T>>*>(GetComponentsInternal(TypeOf<T>(), true, false, true, false, nullptr)));
    }
    template<typename T>
    void GetComponents(Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        // The results go into the caller's list, so the returned pointer is ignored.
        GetComponentsInternal(TypeOf<T>(), false, false, true, false, results.Get());
    }
    template<typename T>
    Ref<System::Array<Ref<T>>> GetComponentsInChildren()
    {
        // Inactive objects are left out unless the caller asks for them.
        return GetComponentsInChildren<T>(false);
    }
    template<typename T>
    Ref<System::Array<Ref<T>>> GetComponentsInChildren(bool includeInactive)
    {
        // The first two flags ask for a typed array and a recursive search. This object's own
        // components are part of the result, not just those below it.
        return Ref<System::Array<Ref<T>>>(static_cast<System::Array<Ref<T>>*>(
            GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr)));
    }
    template<typename T>
    void GetComponentsInChildren(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, results.Get());
    }
    template<typename T>
    void GetComponentsInParent(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        // Differs from the children form in the last flag alone, which turns the search towards
        // the parents.
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, results.Get());
    }
    Ref<Component> GetComponentInChildren(Ref<System::Type> type);
    template<typename T>
    Ref<T> GetComponentInChildren()
    {
        // Uses the hand-written depth-first search and so inherits its rule that inactive objects
        // are skipped.
        return CastObject<T>(GetComponentInChildren(TypeOf<T>()));
    }

    Ref<Transform> get_transform();
    // Answers without an engine call, so that code can ask a game object and a component in the
    // same way.
    Ref<GameObject> get_gameObject() { return this; }
    int32_t get_layer();
    void set_layer(int32_t layer);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    Ref<ManagedString> get_tag();
    bool CompareTag(Ref<ManagedString> tag);
    void SendMessage(Ref<ManagedString> methodName);
    void SendMessage(Ref<ManagedString> methodName, SendMessageOptions options);
    void SendMessage(Ref<ManagedString> methodName, Ref<ManagedObject> value, SendMessageOptions options);
    static Ref<GameObject> Find(Ref<ManagedString> name);

    // The general component search (the list form fills the list and returns null).
    ManagedObject* GetComponentsInternal(System::Type* type, bool typedArray, bool recursive, bool includeInactive,
                                         bool upwards, ManagedObject* resultList);
};

template<typename T>
Ref<T> Component::GetComponent()
{
    ComponentSearchSlots slots;
    // The type of this selects the overload for components.
    GetComponentFastPath(this, TypeOf<T>(), slots);
    return Ref<T>(static_cast<T*>(slots.result));
}

template<typename T>
Ref<System::Array<Ref<T>>> Component::GetComponents()
{
    // There is no array call for components, so the game object does the search and the result
    // covers the siblings too.
    Ref<GameObject> gameObject = get_gameObject();
    return gameObject->template GetComponents<T>();
}

template<typename T>
void Component::GetComponents(Ref<System::Collections::Generic::List<Ref<T>>> results)
{
    // List<Ref<T>> and List<Ref<Component>> are unrelated C++ types, hence the reinterpret_cast.
    // It is the same managed list either way, with object references as elements, and the type
    // object of T still decides what is searched for.
    GetComponents(TypeOf<T>(), Ref<System::Collections::Generic::List<Ref<Component>>>(
                                   reinterpret_cast<System::Collections::Generic::List<Ref<Component>>*>(results.Get())));
}

template<typename T>
void Component::GetComponentsInChildren(Ref<System::Collections::Generic::List<Ref<T>>> results)
{
    GetComponentsInChildren<T>(false, results);
}

template<typename T>
void Component::GetComponentsInChildren(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results)
{
    // The search starts at the owning game object, so components next to this one are included.
    Ref<GameObject> gameObject = get_gameObject();
    gameObject->template GetComponentsInChildren<T>(includeInactive, results);
}
}
