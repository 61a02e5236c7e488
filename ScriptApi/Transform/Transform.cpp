// Script API: VeltoEngine.Transform (declared with its layout in Runtime/Mono/EngineScriptClasses.h)
// and its child enumerator.
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/ValueTypes.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Defines one file-local engine call, bound by its full managed signature. Adjacent string
// literals join the class prefix to the name, and the commas inside the function-pointer type are
// protected by its parentheses. The text is matched as a string, so the C++ type beside it must be
// kept in step by hand.
#define VELTO_TRANSFORM_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Transform::" name)

// Property getters of value types return through a reference to the caller's variable, hence the
// void result and the trailing & in the signature.
VELTO_TRANSFORM_CALL(s_GetPosition, void (*)(Transform*, Vector3&), "INTERNAL_get_position(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_SetPosition, void (*)(Transform*, const Vector3&), "INTERNAL_set_position(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_GetLocalPosition, void (*)(Transform*, Vector3&), "INTERNAL_get_localPosition(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_SetLocalPosition, void (*)(Transform*, const Vector3&),
                     "INTERNAL_set_localPosition(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_GetRotation, void (*)(Transform*, Quaternion&), "INTERNAL_get_rotation(VeltoEngine.Quaternion&)");
VELTO_TRANSFORM_CALL(s_SetRotation, void (*)(Transform*, const Quaternion&), "INTERNAL_set_rotation(VeltoEngine.Quaternion&)");
VELTO_TRANSFORM_CALL(s_GetLocalRotation, void (*)(Transform*, Quaternion&),
                     "INTERNAL_get_localRotation(VeltoEngine.Quaternion&)");
VELTO_TRANSFORM_CALL(s_SetLocalRotation, void (*)(Transform*, const Quaternion&),
                     "INTERNAL_set_localRotation(VeltoEngine.Quaternion&)");
VELTO_TRANSFORM_CALL(s_GetLocalEulerAngles, void (*)(Transform*, Vector3&),
                     "INTERNAL_get_localEulerAngles(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_SetLocalEulerAngles, void (*)(Transform*, const Vector3&),
                     "INTERNAL_set_localEulerAngles(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_GetLocalScale, void (*)(Transform*, Vector3&), "INTERNAL_get_localScale(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_SetLocalScale, void (*)(Transform*, const Vector3&), "INTERNAL_set_localScale(VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_GetWorldToLocalMatrix, void (*)(Transform*, Matrix4x4&),
                     "INTERNAL_get_worldToLocalMatrix(VeltoEngine.Matrix4x4&)");
// The engine returns a plain ManagedObject pointer for transforms; the wrappers below cast it back
// to Transform.
VELTO_TRANSFORM_CALL(s_GetParent, ManagedObject* (*)(Transform*), "get_parentInternal()");
VELTO_TRANSFORM_CALL(s_SetParentInternal, void (*)(Transform*, Transform*), "set_parentInternal(VeltoEngine.Transform)");
// The managed System.Boolean travels as an int32_t; the wrapper's bool converts to 0 or 1.
VELTO_TRANSFORM_CALL(s_SetParent, void (*)(Transform*, Transform*, int32_t), "SetParent(VeltoEngine.Transform,System.Boolean)");
// Calls named INTERNAL_CALL_ list the transform as an explicit first parameter in the signature,
// unlike the property calls above, where it is implied. These also return their vector by value.
VELTO_TRANSFORM_CALL(s_TransformPoint, Vector3 (*)(Transform*, const Vector3&),
                     "INTERNAL_CALL_TransformPoint(VeltoEngine.Transform,VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_InverseTransformPoint, Vector3 (*)(Transform*, const Vector3&),
                     "INTERNAL_CALL_InverseTransformPoint(VeltoEngine.Transform,VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_TransformDirection, Vector3 (*)(Transform*, const Vector3&),
                     "INTERNAL_CALL_TransformDirection(VeltoEngine.Transform,VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_LookAt, void (*)(Transform*, const Vector3&, const Vector3&),
                     "INTERNAL_CALL_LookAt(VeltoEngine.Transform,VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
VELTO_TRANSFORM_CALL(s_ChildCount, int32_t (*)(Transform*), "get_childCount()");
VELTO_TRANSFORM_CALL(s_GetChild, ManagedObject* (*)(Transform*, int32_t), "GetChild(System.Int32)");
VELTO_TRANSFORM_CALL(s_Find, ManagedObject* (*)(Transform*, ManagedString*), "Find(System.String)");
VELTO_TRANSFORM_CALL(s_SetAsFirstSibling, void (*)(Transform*), "SetAsFirstSibling()");
VELTO_TRANSFORM_CALL(s_SetAsLastSibling, void (*)(Transform*), "SetAsLastSibling()");
VELTO_TRANSFORM_CALL(s_GetSiblingIndex, int32_t (*)(Transform*), "GetSiblingIndex()");
#undef VELTO_TRANSFORM_CALL

const char kRectTransformParentWarning[] =
    "Parent of RectTransform is being set with parent property. Consider using the SetParent method instead, with the "
    "worldPositionStays argument set to false. This will retain local orientation and scale rather than world "
    "orientation and scale, which can prevent common UI scaling issues.";

// Passes the object along with the text, so that the message is tied to the transform concerned.
void LogWarningWithContext(const char* text, Object* context)
{
    // A local static is initialised on the first call, so this binding is not created until a
    // warning is actually raised.
    static ManagedInternalCall<void (*)(int32_t, ManagedString*, ManagedObject*)> s_Log(
        "VeltoEngine.Debug::Internal_Log(System.Int32,System.String,VeltoEngine.Object)");
    s_Log(2, ManagedStringNew(text), context);
}

// The class is looked up by name in the engine image, so this code needs no C++ declaration of
// RectTransform. If the lookup finds nothing, the answer is false and no warning follows.
bool IsRectTransform(Transform* transform)
{
    ManagedClass* rect = ManagedClassFromName(ManagedGetEngineImage(), "VeltoEngine", "RectTransform");
    return rect && ManagedObjectIsInstance(transform, rect);
}
}

// The value getters share this shape: a local variable is filled by the engine call and returned
// by value. Changing the result does not move the transform; it has to be assigned back through
// the setter.
Vector3 Transform::get_position()
{
    Vector3 value;
    s_GetPosition(this, value);
    return value;
}
void Transform::set_position(const Vector3& value) { s_SetPosition(this, value); }
Vector3 Transform::get_localPosition()
{
    Vector3 value;
    s_GetLocalPosition(this, value);
    return value;
}
void Transform::set_localPosition(const Vector3& value) { s_SetLocalPosition(this, value); }
Quaternion Transform::get_rotation()
{
    Quaternion value;
    s_GetRotation(this, value);
    return value;
}
void Transform::set_rotation(const Quaternion& value) { s_SetRotation(this, value); }
Quaternion Transform::get_localRotation()
{
    Quaternion value;
    s_GetLocalRotation(this, value);
    return value;
}
void Transform::set_localRotation(const Quaternion& value) { s_SetLocalRotation(this, value); }
// Local Euler angles have their own engine calls, unlike the world angles below, which are
// computed from the rotation.
Vector3 Transform::get_localEulerAngles()
{
    Vector3 value;
    s_GetLocalEulerAngles(this, value);
    return value;
}
void Transform::set_localEulerAngles(const Vector3& value) { s_SetLocalEulerAngles(this, value); }
Vector3 Transform::get_localScale()
{
    Vector3 value;
    s_GetLocalScale(this, value);
    return value;
}
void Transform::set_localScale(const Vector3& value) { s_SetLocalScale(this, value); }
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value;
    s_GetWorldToLocalMatrix(this, value);
    return value;
}

// Derived from the world rotation on each read. The angles read back need not be those assigned,
// because different triples can describe one orientation, such as two that differ by a full turn
// about an axis.
Vector3 Transform::get_eulerAngles() { return get_rotation().get_eulerAngles(); }
void Transform::set_eulerAngles(const Vector3& value) { set_rotation(Quaternion::Euler(value)); }
// The world rotation applied to the unit x axis, so scale plays no part. With no rotation the
// result is (1, 0, 0); get_up and get_forward do the same for y and z.
Vector3 Transform::get_right() { return get_rotation() * Vector3(1, 0, 0); }
Vector3 Transform::get_up() { return get_rotation() * Vector3(0, 1, 0); }
// The new rotation is built from the world y axis and the given vector alone. It replaces the old
// rotation instead of adding to it, so any earlier heading is lost.
void Transform::set_up(const Vector3& value) { set_rotation(Quaternion::FromToRotation(Vector3(0, 1, 0), value)); }
Vector3 Transform::get_forward() { return get_rotation() * Vector3(0, 0, 1); }

Ref<Transform> Transform::get_parent() { return static_cast<Transform*>(s_GetParent(this)); }
// The warning does not stop the change: the parent is set afterwards in either case. It depends on
// the type of this transform, not on the new parent, so detaching a RectTransform with null warns
// as well.
void Transform::set_parent(Ref<Transform> parent)
{
    if (IsRectTransform(this))
        LogWarningWithContext(kRectTransformParentWarning, this);
    s_SetParentInternal(this, parent.Get());
}
// The short form keeps the world placement. Callers that want the local values retained pass false
// to the other overload.
void Transform::SetParent(Ref<Transform> parent) { SetParent(parent, true); }
void Transform::SetParent(Ref<Transform> parent, bool worldPositionStays) { s_SetParent(this, parent.Get(), worldPositionStays); }

Vector3 Transform::TransformPoint(const Vector3& position) { return s_TransformPoint(this, position); }
Vector3 Transform::InverseTransformPoint(const Vector3& position) { return s_InverseTransformPoint(this, position); }
Vector3 Transform::TransformDirection(const Vector3& direction) { return s_TransformDirection(this, direction); }

void Transform::Translate(const Vector3& translation) { Translate(translation, Space::Self); }
// Translation ends in world space for both modes. Starting at (1, 0, 0), moving by (0, 0, 2) in
// World mode gives (1, 0, 2). In Self mode, if TransformDirection maps that vector to (2, 0, 0),
// the result is (3, 0, 0).
void Transform::Translate(const Vector3& translation, Space relativeTo)
{
    // Any value other than World is treated as Self.
    const Vector3 moved = relativeTo == Space::World ? translation : TransformDirection(translation);
    set_position(get_position() + moved);
}

// Both modes add to the current rotation; they differ in the side from which the new turn is
// applied.
void Transform::Rotate(const Vector3& eulerAngles, Space relativeTo)
{
    const Quaternion q = Quaternion::Euler(eulerAngles);
    // Self multiplies on the right, which turns about the object's own axes, and the parent need
    // not be consulted. In the other branch, with R as the current rotation, R * (R⁻¹ * q * R)
    // reduces to q * R, a turn about the world axes. R is read several times there, but the write
    // comes last, so the reads agree.
    if (relativeTo == Space::Self)
        set_localRotation(get_localRotation() * q);
    else
        set_rotation(get_rotation() * (Quaternion::Inverse(get_rotation()) * q * get_rotation()));
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) { s_LookAt(this, worldPosition, worldUp); }
// Looks at the target's position at the time of the call; later movement of the target is not
// followed.
void Transform::LookAt(Ref<Transform> target, const Vector3& worldUp)
{
    // The engine's own object test comes first because the next line dereferences the target. When
    // it fails, the rotation is left as it was.
    if (Object::op_Implicit(target))
        LookAt(target->get_position(), worldUp);
}

int32_t Transform::get_childCount() { return s_ChildCount(this); }
// The index is passed on as given, with the range left to the engine.
Ref<Transform> Transform::GetChild(int32_t index) { return static_cast<Transform*>(s_GetChild(this, index)); }
// The cast leaves a null result null, so callers should test the reference before using it.
Ref<Transform> Transform::Find(Ref<ManagedString> name) { return static_cast<Transform*>(s_Find(this, name.Get())); }
void Transform::SetAsFirstSibling() { s_SetAsFirstSibling(this); }
void Transform::SetAsLastSibling() { s_SetAsLastSibling(this); }
int32_t Transform::GetSiblingIndex() { return s_GetSiblingIndex(this); }
// Each call makes a separate enumerator that holds a reference to this transform, so nested loops
// over the same children do not disturb one another.
Ref<ManagedObject> Transform::GetEnumerator() { return ManagedNew<Enumerator>(Ref<Transform>(this)); }

// Advances first and compares afterwards, so the index must stand at -1 before the first call for
// child 0 to be visited. With two children the index becomes 0 (true), 1 (true) and 2 (false).
bool Transform::Enumerator::MoveNext()
{
    // The count is read anew at every step, so children added during a loop are reached. If the
    // current child is detached and the later ones move down by one, the next child takes its
    // index and is passed over.
    const int32_t count = outer->get_childCount();
    return ++currentIndex < count;
}

// Meaningful after MoveNext has returned true; before the first step or past the end, the index
// does not denote a child.
Ref<ManagedObject> Transform::Enumerator::get_Current() { return outer->GetChild(currentIndex); }

namespace
{
// These registrations are namespace-scope objects, so they are constructed during static
// initialisation rather than by an explicit call.
ManagedEnumRegistration<Space> s_Space(kManagedEngineImageName, "VeltoEngine", "Space");

// The slash in the name marks a class nested in Transform.
ManagedClassRegistration<Transform::Enumerator> s_Enumerator(
    kManagedEngineImageName, "VeltoEngine", "Transform/Enumerator", [](ManagedClassBuilder<Transform::Enumerator>& c) {
        // The three methods registered here are the members of IEnumerator, so their names have to
        // match that interface exactly.
        c.Implements<System::Collections::IEnumerator>()
            .Field("outer", &Transform::Enumerator::outer, kManagedFieldPrivate)
            .Field("currentIndex", &Transform::Enumerator::currentIndex, kManagedFieldPrivate)
            .Method("MoveNext", &Transform::Enumerator::MoveNext)
            .Method("get_Current", &Transform::Enumerator::get_Current)
            .Method("Reset", &Transform::Enumerator::Reset);
    });

// An extension adds methods to a class whose layout is declared elsewhere, so no fields appear
// here. A method added to the C++ class also needs an entry in this list to be registered with the
// script class.
ManagedClassExtension<Transform> s_TransformMembers([](ManagedClassBuilder<Transform>& c) {
    // Overloads are registered under one name, once per signature. The static_cast in those
    // entries chooses the overload, since the address of an overloaded method is ambiguous by
    // itself.
    c.Method("get_position", &Transform::get_position)
        .Method("set_position", &Transform::set_position)
        .Method("get_localPosition", &Transform::get_localPosition)
        .Method("set_localPosition", &Transform::set_localPosition)
        .Method("get_rotation", &Transform::get_rotation)
        .Method("set_rotation", &Transform::set_rotation)
        .Method("get_localRotation", &Transform::get_localRotation)
        .Method("set_localRotation", &Transform::set_localRotation)
        .Method("get_localEulerAngles", &Transform::get_localEulerAngles)
        .Method("set_localEulerAngles", &Transform::set_localEulerAngles)
        .Method("get_localScale", &Transform::get_localScale)
        .Method("set_localScale", &Transform::set_localScale)
        .Method("get_worldToLocalMatrix", &Transform::get_worldToLocalMatrix)
        .Method("get_eulerAngles", &Transform::get_eulerAngles)
        .Method("set_eulerAngles", &Transform::set_eulerAngles)
        .Method("get_right", &Transform::get_right)
        .Method("get_up", &Transform::get_up)
        .Method("set_up", &Transform::set_up)
        .Method("get_forward", &Transform::get_forward)
        .Method("get_parent", &Transform::get_parent)
        .Method("set_parent", &Transform::set_parent)
        .Method("SetParent", static_cast<void (Transform::*)(Ref<Transform>)>(&Transform::SetParent))
        .Method("SetParent", static_cast<void (Transform::*)(Ref<Transform>, bool)>(&Transform::SetParent))
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("Translate", static_cast<void (Transform::*)(const Vector3&)>(&Transform::Translate))
        .Method("Translate", static_cast<void (Transform::*)(const Vector3&, Space)>(&Transform::Translate))
        .Method("Rotate", &Transform::Rotate)
        .Method("LookAt", static_cast<void (Transform::*)(const Vector3&, const Vector3&)>(&Transform::LookAt))
        .Method("LookAt", static_cast<void (Transform::*)(Ref<Transform>, const Vector3&)>(&Transform::LookAt))
        .Method("get_childCount", &Transform::get_childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("GetEnumerator", &Transform::GetEnumerator);
});
}
}

VELTO_SCRIPT_API_UNIT(Transform)
