// Managed runtime: the engine image's base classes whose layout the engine writes into.
#pragma once

#include "Platform/Managed/ManagedCollections.h"
#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedMetadata.h"

namespace VeltoEngine
{
struct Vector3;
struct Quaternion;
enum class HideFlags : int32_t;

// VeltoEngine.Object: after the header the instance identifier, then the native pointer. The
// script API's members are defined with the script API (ScriptApi/Object.cpp). A destroyed
// object keeps its identifier but loses its native pointer: compare and test objects with
// op_Equality and op_Implicit, which count it as null, not with the reference's own operators.
struct Object : ManagedObject
{
    int32_t m_InstanceID;
    void* m_CachedPtr;
    int32_t GetInstanceID() { return m_InstanceID; }

    int32_t GetHashCode();
    bool Equals(Ref<ManagedObject> other);
    Ref<ManagedString> get_name();
    void set_name(Ref<ManagedString> name);
    void set_hideFlags(HideFlags flags);
    Ref<ManagedString> ToString();

    static bool CompareBaseObjects(Object* a, Object* b);
    static bool op_Equality(Ref<Object> a, Ref<Object> b);
    static bool op_Inequality(Ref<Object> a, Ref<Object> b);
    static bool op_Implicit(Ref<Object> object);
    static bool IsNativeObjectAlive(Ref<Object> object);
    static void CheckNullArgument(Ref<ManagedObject> argument, Ref<ManagedString> message);

    static void Destroy(Ref<Object> object);
    static void Destroy(Ref<Object> object, float delay);
    static void DestroyImmediate(Ref<Object> object);
    static void DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets);
    static void DontDestroyOnLoad(Ref<Object> target);

    static Ref<Object> Instantiate(Ref<Object> original, const Vector3& position, const Quaternion& rotation);
    // The copy of the original, cast to T.
    static Ref<Object> Instantiate(Ref<Object> original);
    template<typename T>
    static Ref<T> Instantiate(Ref<T> original);

    static Ref<System::Array<Ref<Object>>> FindObjectsOfType(Ref<System::Type> type);
    static Ref<Object> FindObjectOfType(Ref<System::Type> type);
    template<typename T>
    static Ref<T> FindObjectOfType();
    template<typename T>
    static Ref<System::Array<Ref<T>>> FindObjectsOfType();
};

// The engine's exception for broken engine rules: every one carries the HResult 0x80004003.
constexpr int32_t kVeltoExceptionHResult = int32_t(0x80004003u);
struct VeltoException : System::Exception
{
    VeltoException() { m_HResult = kVeltoExceptionHResult; }
    explicit VeltoException(Ref<ManagedString> message) : VeltoException() { m_Message = message; }
    VeltoException(Ref<ManagedString> message, Ref<System::Exception> inner) : VeltoException(message) { m_InnerException = inner; }
    // The script constructors, for an object made without one.
    void Construct(Ref<ManagedString> message)
    {
        m_HResult = kVeltoExceptionHResult;
        m_Message = message;
    }
    void Construct(Ref<ManagedString> message, Ref<System::Exception> inner)
    {
        Construct(message);
        m_InnerException = inner;
    }
};

// The object as a T, null staying null; any other class raises System.InvalidCastException
// naming both classes.
ManagedObject* CastObjectChecked(ManagedObject* object, ManagedClass* klass);
template<typename T>
Ref<T> CastObject(Ref<ManagedObject> object)
{
    return Ref<T>(static_cast<T*>(CastObjectChecked(object.Get(), ManagedClassOf<T>())));
}

template<typename T>
Ref<T> Object::Instantiate(Ref<T> original)
{
    return CastObject<T>(Instantiate(Ref<Object>(original)));
}

template<typename T>
Ref<T> Object::FindObjectOfType()
{
    return CastObject<T>(FindObjectOfType(static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<T>()))));
}

template<typename T>
Ref<System::Array<Ref<T>>> Object::FindObjectsOfType()
{
    Ref<System::Array<Ref<Object>>> found = FindObjectsOfType(static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<T>())));
    if (!found)
        return nullptr;
    const int32_t length = found->get_Length();
    Ref<System::Array<Ref<T>>> result = System::Array<Ref<T>>::New(length);
    for (int32_t i = 0; i < length; ++i)
        (*result)[i] = CastObject<T>((*found)[i]);
    return result;
}
}

constexpr int32_t kManagedEngineObjectInstanceIDOffset = kManagedObjectHeaderSize;
constexpr int32_t kManagedEngineObjectCachedPtrOffset = kManagedObjectHeaderSize + 8;
