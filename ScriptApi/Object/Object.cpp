// Script API: VeltoEngine.Object and TrackedReference.
#include "ScriptApi/Object/Object.h"

#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
const char kInstantiateNullMessage[] = "The Object you want to instantiate is null.";

// Each call is bound by the text of its managed signature, and the compiler cannot compare that
// text with the function type beside it. A change to one needs the same change to the other. A
// System.Boolean parameter is passed as int32_t, and parameters marked "&" are passed by
// reference.
ManagedInternalCall<ManagedString* (*)(Object*)> s_GetName("VeltoEngine.Object::get_name()");
ManagedInternalCall<void (*)(Object*, ManagedString*)> s_SetName("VeltoEngine.Object::set_name(System.String)");
ManagedInternalCall<void (*)(Object*, int32_t)> s_SetHideFlags(
    "VeltoEngine.Object::set_hideFlags(VeltoEngine.HideFlags)");
ManagedInternalCall<ManagedString* (*)(Object*)> s_ToString("VeltoEngine.Object::ToString()");
ManagedInternalCall<void (*)(Object*, float)> s_Destroy("VeltoEngine.Object::Destroy(VeltoEngine.Object,System.Single)");
ManagedInternalCall<void (*)(Object*, int32_t)> s_DestroyImmediate(
    "VeltoEngine.Object::DestroyImmediate(VeltoEngine.Object,System.Boolean)");
ManagedInternalCall<void (*)(Object*)> s_DontDestroyOnLoad("VeltoEngine.Object::DontDestroyOnLoad(VeltoEngine.Object)");
ManagedInternalCall<Object* (*)(Object*)> s_CloneSingle("VeltoEngine.Object::Internal_CloneSingle(VeltoEngine.Object)");
ManagedInternalCall<Object* (*)(Object*, const Vector3&, const Quaternion&)> s_InstantiateSingle(
    "VeltoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(VeltoEngine.Object,VeltoEngine.Vector3&,"
    "VeltoEngine.Quaternion&)");
ManagedInternalCall<ManagedArray* (*)(ManagedObject*)> s_FindObjectsOfType(
    "VeltoEngine.Object::FindObjectsOfType(System.Type)");

// An object of another class comes out as null, so Equals treats it just as it treats a null
// argument.
Object* AsEngineObject(ManagedObject* object)
{
    return static_cast<Object*>(ManagedObjectIsInstance(object, ManagedClassOf<Object>()));
}

// Both null are equal; one null equals an other that counts as null; else same() decides.
template<typename T, typename CountsAsNull, typename Same>
bool CompareWithNull(T* a, T* b, CountsAsNull countsAsNull, Same same)
{
    // With both null, a == b answers true and countsAsNull is not called. With one null, a ? a : b
    // picks the other one, so countsAsNull and same may rely on being given non-null pointers.
    if (!a || !b)
        return a == b || countsAsNull(a ? a : b);
    return same(a, b);
}

// Runs before the internal calls, so a null source raises an argument exception with a readable
// message. It looks at the reference only: a destroyed object is not null in this sense and passes
// on to the call.
void CheckInstantiateSource(Ref<Object> original)
{
    Object::CheckNullArgument(Ref<ManagedObject>(original), ManagedStringNew(kInstantiateNullMessage));
}
}

// Agrees with CompareBaseObjects, which compares the same identifier, so two non-null references
// that name the same object land in the same hash bucket.
int32_t Object::GetHashCode() { return m_InstanceID; }

bool Object::Equals(Ref<ManagedObject> other) { return CompareBaseObjects(this, AsEngineObject(other.Get())); }

// A destroyed object equals null; two references are equal when they name the same identifier,
// alive or not.
bool Object::CompareBaseObjects(Object* a, Object* b)
{
    // Two wrappers that both hold identifier 42 are equal even if the native object behind them is
    // gone. A wrapper whose m_CachedPtr is null also equals a null reference, while a live one
    // does not.
    return CompareWithNull(a, b, [](Object* object) { return object->m_CachedPtr == nullptr; },
                           [](Object* x, Object* y) { return x->m_InstanceID == y->m_InstanceID; });
}

bool Object::op_Equality(Ref<Object> a, Ref<Object> b) { return CompareBaseObjects(a.Get(), b.Get()); }
// Defined as the opposite of the same comparison, so the two operators cannot disagree about
// destroyed objects.
bool Object::op_Inequality(Ref<Object> a, Ref<Object> b) { return !CompareBaseObjects(a.Get(), b.Get()); }
// The null test must stay first, because IsNativeObjectAlive reads a field of the object without
// checking the reference.
bool Object::op_Implicit(Ref<Object> object) { return object && IsNativeObjectAlive(object); }
bool Object::IsNativeObjectAlive(Ref<Object> object) { return object->m_CachedPtr != nullptr; }

void Object::CheckNullArgument(Ref<ManagedObject> argument, Ref<ManagedString> message)
{
    // Raises only for a missing reference. The message is converted on that path alone, so a valid
    // argument costs no string work.
    if (!argument)
        ManagedRaiseArgument(ManagedStringToCpp(message.Get()).c_str());
}

Ref<ManagedString> Object::get_name() { return s_GetName(this); }
void Object::set_name(Ref<ManagedString> name) { s_SetName(this, name.Get()); }
void Object::set_hideFlags(HideFlags flags) { s_SetHideFlags(this, int32_t(flags)); }
Ref<ManagedString> Object::ToString() { return s_ToString(this); }

// No delay means a delay of 0, so both forms go through the same internal call.
void Object::Destroy(Ref<Object> object) { Destroy(object, 0.0f); }
void Object::Destroy(Ref<Object> object, float delay) { s_Destroy(object.Get(), delay); }
// Assets are protected by default: the caller must pass true to have them destroyed.
void Object::DestroyImmediate(Ref<Object> object) { DestroyImmediate(object, false); }
void Object::DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets)
{
    s_DestroyImmediate(object.Get(), allowDestroyingAssets ? 1 : 0);
}
void Object::DontDestroyOnLoad(Ref<Object> target) { s_DontDestroyOnLoad(target.Get()); }

// The copy is placed by the native call itself, while the form without position and rotation uses
// a different call, the one that clones.
Ref<Object> Object::Instantiate(Ref<Object> original, const Vector3& position, const Quaternion& rotation)
{
    CheckInstantiateSource(original);
    return s_InstantiateSingle(original.Get(), position, rotation);
}

Ref<Object> Object::Instantiate(Ref<Object> original)
{
    CheckInstantiateSource(original);
    return s_CloneSingle(original.Get());
}

Ref<System::Array<Ref<Object>>> Object::FindObjectsOfType(Ref<System::Type> type)
{
    // The cast is unchecked and relies on the native search returning an array of engine objects.
    // The elements are typed as Object whatever type was asked for, so callers cast them on.
    return Ref<System::Array<Ref<Object>>>(static_cast<System::Array<Ref<Object>>*>(s_FindObjectsOfType(type.Get())));
}

Ref<Object> Object::FindObjectOfType(Ref<System::Type> type)
{
    // Gathers every match and then takes the first, so it costs as much as FindObjectsOfType. An
    // empty result gives null.
    Ref<System::Array<Ref<Object>>> found = FindObjectsOfType(type);
    if (found->get_Length() == 0)
        return nullptr;
    return (*found)[0];
}

// The same rules as for Object, but by native address: two wrappers are equal when they hold the
// same m_Ptr, and a wrapper whose m_Ptr is null equals a null reference.
bool TrackedReference::op_Equality(Ref<TrackedReference> a, Ref<TrackedReference> b)
{
    return CompareWithNull(a.Get(), b.Get(), [](TrackedReference* reference) { return reference->m_Ptr == nullptr; },
                           [](TrackedReference* x, TrackedReference* y) { return x->m_Ptr == y->m_Ptr; });
}

bool TrackedReference::Equals(Ref<ManagedObject> other)
{
    // An argument of another class is compared as null, so it does not equal a wrapper that still
    // holds a pointer.
    Ref<TrackedReference> reference(
        static_cast<TrackedReference*>(ManagedObjectIsInstance(other.Get(), ManagedClassOf<TrackedReference>())));
    return op_Equality(reference, this);
}

int32_t TrackedReference::GetHashCode()
{
    // Folds the upper half of the address into the lower one, so addresses that differ only above
    // bit 31 still get different hashes. For 0x100000010 this is 0x10 ^ 0x1 = 0x11. Wrappers with
    // equal pointers get equal hashes, as op_Equality requires.
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_Ptr);
    return int32_t(uint32_t(address) ^ uint32_t(address >> 32));
}

namespace
{
ManagedEnumRegistration<HideFlags> s_HideFlags(kManagedEngineImageName, "VeltoEngine", "HideFlags");

// Overloaded functions need the casts to name one version each. Both versions are registered under
// the same name, and scripts tell them apart by their parameters.
ManagedClassExtension<Object> s_ObjectMembers([](ManagedClassBuilder<Object>& c) {
    c.Method("GetHashCode", &Object::GetHashCode)
        .Method("Equals", &Object::Equals)
        .Method("get_name", &Object::get_name)
        .Method("set_name", &Object::set_name)
        .Method("set_hideFlags", &Object::set_hideFlags)
        .Method("ToString", &Object::ToString)
        .Method("CompareBaseObjects", &Object::CompareBaseObjects)
        .Method("op_Equality", &Object::op_Equality)
        .Method("op_Inequality", &Object::op_Inequality)
        .Method("op_Implicit", &Object::op_Implicit)
        .Method("IsNativeObjectAlive", &Object::IsNativeObjectAlive)
        .Method("CheckNullArgument", &Object::CheckNullArgument)
        .Method("Destroy", static_cast<void (*)(Ref<Object>)>(&Object::Destroy))
        .Method("Destroy", static_cast<void (*)(Ref<Object>, float)>(&Object::Destroy))
        .Method("DestroyImmediate", static_cast<void (*)(Ref<Object>)>(&Object::DestroyImmediate))
        .Method("DestroyImmediate", static_cast<void (*)(Ref<Object>, bool)>(&Object::DestroyImmediate))
        .Method("DontDestroyOnLoad", &Object::DontDestroyOnLoad)
        .Method("Instantiate",
                static_cast<Ref<Object> (*)(Ref<Object>, const Vector3&, const Quaternion&)>(&Object::Instantiate))
        .Method("Instantiate", static_cast<Ref<Object> (*)(Ref<Object>)>(&Object::Instantiate))
        .Method("FindObjectsOfType",
                static_cast<Ref<System::Array<Ref<Object>>> (*)(Ref<System::Type>)>(&Object::FindObjectsOfType))
        .Method("FindObjectOfType", static_cast<Ref<Object> (*)(Ref<System::Type>)>(&Object::FindObjectOfType));
});

ManagedClassRegistration<TrackedReference> s_TrackedReference(
    kManagedEngineImageName, "VeltoEngine", "TrackedReference", [](ManagedClassBuilder<TrackedReference>& c) {
        // Kept out of serialization because an address means nothing once the process that held it
        // has ended.
        c.Field("m_Ptr", &TrackedReference::m_Ptr, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("op_Equality", &TrackedReference::op_Equality)
            .Method("op_Inequality", &TrackedReference::op_Inequality)
            .Method("Equals", &TrackedReference::Equals)
            .Method("GetHashCode", &TrackedReference::GetHashCode);
    });
}
}

VELTO_SCRIPT_API_UNIT(Object)
