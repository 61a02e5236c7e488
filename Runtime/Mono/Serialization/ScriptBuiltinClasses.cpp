// Script field serialization: registration of the engine image's field value types and wrappers.
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/WrapperHeldNatives.h"

namespace
{
// Makes a wrapper's native value and records it as held by a wrapper. DeleteNative is the
// counterpart that removes the record, so a value made here has to be released there and not with
// a plain delete.
template<typename T>
T* NewNative()
{
    T* value = new T();
    AddWrapperHeldNative(value);
    return value;
}

// Takes the pointer by reference so that the wrapper's own field becomes null. A second Finalize
// on the same wrapper, or one whose native was never made, then returns at the first test.
template<typename T>
void DeleteNative(T*& value)
{
    if (!value)
        return;
    // The record goes first, while the pointer is still valid, so that the held list does not name
    // freed memory.
    RemoveWrapperHeldNative(value);
    delete value;
    value = nullptr;
}
} // namespace

namespace VeltoEngine
{
// Inside this namespace the plain names mean the wrappers, so the leading :: is needed to make the
// engine's own curve or gradient.
AnimationCurve::AnimationCurve() : m_Ptr(NewNative<::AnimationCurve>()) {}
void AnimationCurve::Finalize() { DeleteNative(m_Ptr); }
Gradient::Gradient() : m_Ptr(NewNative<::Gradient>()) {}
void Gradient::Finalize() { DeleteNative(m_Ptr); }

namespace
{
// Each use defines one static registration object. The variadic part is pasted straight after c,
// so it must begin with a dot and may chain further Field calls, commas included.
#define VELTO_VALUE_TYPE(Type, ...)                                                                     \
    ManagedValueTypeRegistration<Type> s_##Type(kManagedEngineImageName, "VeltoEngine", #Type,          \
                                                [](ManagedClassBuilder<Type>& c) { c __VA_ARGS__; });
VELTO_VALUE_TYPE(Vector2, .Field("x", &Vector2::x).Field("y", &Vector2::y))
VELTO_VALUE_TYPE(Vector3, .Field("x", &Vector3::x).Field("y", &Vector3::y).Field("z", &Vector3::z))
VELTO_VALUE_TYPE(Vector4, .Field("x", &Vector4::x).Field("y", &Vector4::y).Field("z", &Vector4::z).Field("w", &Vector4::w))
VELTO_VALUE_TYPE(Quaternion, .Field("x", &Quaternion::x).Field("y", &Quaternion::y).Field("z", &Quaternion::z)
                                 .Field("w", &Quaternion::w))
VELTO_VALUE_TYPE(Rect, .Field("m_XMin", &Rect::m_XMin).Field("m_YMin", &Rect::m_YMin).Field("m_Width", &Rect::m_Width)
                           .Field("m_Height", &Rect::m_Height))
VELTO_VALUE_TYPE(Bounds, .Field("m_Center", &Bounds::m_Center).Field("m_Extents", &Bounds::m_Extents))
VELTO_VALUE_TYPE(Color, .Field("r", &Color::r).Field("g", &Color::g).Field("b", &Color::b).Field("a", &Color::a))
VELTO_VALUE_TYPE(Color32, .Field("r", &Color32::r).Field("g", &Color32::g).Field("b", &Color32::b).Field("a", &Color32::a))
VELTO_VALUE_TYPE(LayerMask, .Field("m_Mask", &LayerMask::m_Mask, kManagedFieldPrivate))
#undef VELTO_VALUE_TYPE

// The sixteen elements are private fields m00, m10, ... in memory order.
ManagedValueTypeRegistration<Matrix4x4> s_Matrix4x4(kManagedEngineImageName, "VeltoEngine", "Matrix4x4",
                                                    [](ManagedClassBuilder<Matrix4x4>&) {});

ManagedClassRegistration<AnimationCurve> s_AnimationCurve(
    kManagedEngineImageName, "VeltoEngine", "AnimationCurve", [](ManagedClassBuilder<AnimationCurve>& c) {
        c.Field("m_Ptr", &AnimationCurve::m_Ptr, kManagedFieldPrivate).Finalizer<&AnimationCurve::Finalize>();
    });
ManagedClassRegistration<Gradient> s_Gradient(kManagedEngineImageName, "VeltoEngine", "Gradient",
                                              [](ManagedClassBuilder<Gradient>& c) {
                                                  c.Field("m_Ptr", &Gradient::m_Ptr, kManagedFieldPrivate)
                                                      .Finalizer<&Gradient::Finalize>();
                                              });

// These two methods carry no code. The command builder compares a class's override with them to
// tell whether the class implements the callback.
ManagedInterfaceRegistration<ISerializationCallbackReceiver> s_ISerializationCallbackReceiver(
    kManagedEngineImageName, "VeltoEngine", "ISerializationCallbackReceiver",
    [](ManagedClassBuilder<ISerializationCallbackReceiver>& c) {
        c.AbstractMethod<void()>("OnBeforeSerialize").AbstractMethod<void()>("OnAfterDeserialize");
    });
}
}

// The hooks live in a function-local static, so they are constructed on the first call, even one
// made during another file's static initialisation. The reference is mutable because installing a
// hook means assigning to its member.
StoredGUIStyleHooks& GetStoredGUIStyleHooks()
{
    static StoredGUIStyleHooks s_Hooks;
    return s_Hooks;
}

// The body is empty on purpose: a call to it makes the linker keep this object file, and with it
// the static registrations above, which nothing else refers to by name.
void LinkScriptFieldClasses() {}
