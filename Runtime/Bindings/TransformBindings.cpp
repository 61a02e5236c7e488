// Script API bindings of VeltoEngine.Transform and VeltoEngine.RectTransform.
#include <climits>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace
{
// Gives a reference, so the bindings below have no null branch for their receiver. Only the parent
// arguments, where null has a meaning, go through ScriptingObjectToNativeOrNull instead.
Transform& Self(ScriptingObjectPtr self) { return ScriptingObjectToNative<Transform>(self); }

// Getters of structs write through an out reference, while TransformPoint and its neighbours
// return the struct by value. The managed declaration has to agree with the form used, so changing
// one side alone breaks the call.
void GetPosition(ScriptingObjectPtr self, Vector3f& out) { out = Self(self).GetPosition(); }
void SetPosition(ScriptingObjectPtr self, const Vector3f& value) { Self(self).SetPosition(value); }
void GetLocalPosition(ScriptingObjectPtr self, Vector3f& out) { out = Self(self).GetLocalPosition(); }
void SetLocalPosition(ScriptingObjectPtr self, const Vector3f& value) { Self(self).SetLocalPosition(value); }
void GetRotation(ScriptingObjectPtr self, Quaternionf& out) { out = Self(self).GetRotation(); }
void SetRotation(ScriptingObjectPtr self, const Quaternionf& value) { Self(self).SetRotation(value); }
void GetLocalRotation(ScriptingObjectPtr self, Quaternionf& out) { out = Self(self).GetLocalRotation(); }
void SetLocalRotation(ScriptingObjectPtr self, const Quaternionf& value) { Self(self).SetLocalRotation(value); }
void GetLocalEulerAngles(ScriptingObjectPtr self, Vector3f& out) { out = Self(self).GetLocalEulerAngles(); }
void SetLocalEulerAngles(ScriptingObjectPtr self, const Vector3f& value) { Self(self).SetLocalEulerAngles(value); }
void GetLocalScale(ScriptingObjectPtr self, Vector3f& out) { out = Self(self).GetLocalScale(); }
void SetLocalScale(ScriptingObjectPtr self, const Vector3f& value) { Self(self).SetLocalScale(value); }
// Registered with a getter only, so scripts cannot assign the matrix through these bindings.
void GetWorldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f& out) { out = Self(self).GetWorldToLocalMatrix(); }

// No null test is made here; whatever the native GetParent gives for a root is handed straight to
// GetScriptingObject.
ScriptingObjectPtr GetParent(ScriptingObjectPtr self) { return GetScriptingObject(Self(self).GetParent()); }
// A null or destroyed parent makes the transform a root.
void SetParentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // The property setter has no flag to pass, so the mode is fixed; it acts like SetParent with
    // worldPositionStays true.
    Self(self).SetParent(ScriptingObjectToNativeOrNull<Transform>(parent), SetParentMode::WorldPositionStays);
}
void SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, ScriptingBool worldPositionStays)
{
    // Any nonzero flag selects WorldPositionStays and zero selects LocalPositionStays. As in
    // SetParentInternal, a null parent is accepted.
    Self(self).SetParent(ScriptingObjectToNativeOrNull<Transform>(parent),
                         worldPositionStays ? SetParentMode::WorldPositionStays : SetParentMode::LocalPositionStays);
}

// Self's transform does the conversion and the result is returned by value; InverseTransformPoint
// below is the call for the opposite direction.
Vector3f TransformPoint(ScriptingObjectPtr self, const Vector3f& point) { return Self(self).TransformPoint(point); }
Vector3f InverseTransformPoint(ScriptingObjectPtr self, const Vector3f& point) { return Self(self).InverseTransformPoint(point); }
Vector3f TransformDirection(ScriptingObjectPtr self, const Vector3f& direction) { return Self(self).TransformDirection(direction); }

// Works in two stages: first a rotation that honours worldUp, then, if none can be built, a plain
// turn of the forward axis onto the target. When the target is practically at the transform's own
// position, the rotation is left as it was.
void LookAt(ScriptingObjectPtr self, const Vector3f& worldPosition, const Vector3f& worldUp)
{
    Transform& transform = Self(self);
    // Points from the transform to the target in world space and is not normalized. A transform at
    // (1, 0, 0) looking at (1, 3, 4) gets (0, 3, 4).
    const Vector3f direction = worldPosition - transform.GetPosition();
    Quaternionf rotation;
    // The rotation variable is used only when the call reports success; on failure its content is
    // ignored and the code goes on to the fallback.
    if (LookRotationToQuaternion(direction, worldUp, rotation))
    {
        transform.SetRotation(rotation);
        return;
    }
    // The length serves both the test below and the division that makes the direction a unit
    // vector. For (0, 3, 4) it is 5, which gives (0, 0.6, 0.8).
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated comparison so that a NaN length also returns here; the plain form
    // length <= limit would be false for NaN and let it through. The test also keeps the division
    // below away from zero.
    if (!(length > 9.9999997e-06f))
        return;
    Matrix3x3f turn;
    // Turns the +Z axis onto the unit direction. worldUp takes no part in this, so the roll around
    // the viewing direction is whatever the shortest-path construction yields, not something the
    // caller controls.
    turn.SetFromToRotation(Vector3f(0, 0, 1), direction / length);
    // SetRotation takes a quaternion, so the matrix has to be converted first.
    transform.SetRotation(MatrixToQuaternion(turn));
}

// The same count bounds the index in GetChild, so a script loop from 0 to this value minus one
// stays in range as long as the children do not change meanwhile.
int32_t GetChildCount(ScriptingObjectPtr self) { return Self(self).GetChildrenCount(); }

ScriptingObjectPtr GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = Self(self);
    // The native GetChild returns a reference and so cannot report a missing child, which is why
    // the range is tested first. With three children, 0 to 2 pass while -1 and 3 raise; with no
    // children every index raises. The code relies on the raise not returning.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("%s", "Transform child out of bounds");
    // The address is taken because GetScriptingObject works on a pointer.
    return GetScriptingObject(&transform.GetChild(index));
}

ScriptingObjectPtr Find(ScriptingObjectPtr self, ManagedStringArg name)
{
    // The character pointer is used within this one expression, so even a temporary string lives
    // until the search is over. Storing the c_str() result in a variable first could leave it
    // dangling.
    return GetScriptingObject(Self(self).FindChildByPath(name.AsString().c_str(), false));
}

// Moves to index 0, the lowest sibling position.
void SetAsFirstSibling(ScriptingObjectPtr self) { Self(self).SetSiblingIndex(0, true); }
// INT_MAX lies beyond any real sibling index, so the caller need not look up the parent's child
// count. This depends on SetSiblingIndex bringing the value into range.
void SetAsLastSibling(ScriptingObjectPtr self) { Self(self).SetSiblingIndex(INT_MAX, true); }
int32_t GetSiblingIndex(ScriptingObjectPtr self) { return Self(self).GetSiblingIndex(); }
}

namespace
{
// Counterpart of Self for the RectTransform bindings, which all reach their native object through
// it.
UI::RectTransform& Rect(ScriptingObjectPtr self) { return ScriptingObjectToNative<UI::RectTransform>(self); }

// The rectangle can only be read through these bindings; scripts change the anchors, anchored
// position, size delta and pivot instead.
void GetRect(ScriptingObjectPtr self, Rectf& out) { out = Rect(self).GetRect(); }
void GetAnchorMin(ScriptingObjectPtr self, Vector2f& out) { out = Rect(self).GetAnchorMin(); }
void SetAnchorMin(ScriptingObjectPtr self, const Vector2f& value) { Rect(self).SetAnchorMin(value); }
void GetAnchorMax(ScriptingObjectPtr self, Vector2f& out) { out = Rect(self).GetAnchorMax(); }
void SetAnchorMax(ScriptingObjectPtr self, const Vector2f& value) { Rect(self).SetAnchorMax(value); }
void GetAnchoredPosition(ScriptingObjectPtr self, Vector2f& out) { out = Rect(self).GetAnchoredPosition(); }
void SetAnchoredPosition(ScriptingObjectPtr self, const Vector2f& value) { Rect(self).SetAnchoredPosition(value); }
void GetSizeDelta(ScriptingObjectPtr self, Vector2f& out) { out = Rect(self).GetSizeDelta(); }
void SetSizeDelta(ScriptingObjectPtr self, const Vector2f& value) { Rect(self).SetSizeDelta(value); }
void GetPivot(ScriptingObjectPtr self, Vector2f& out) { out = Rect(self).GetPivot(); }
void SetPivot(ScriptingObjectPtr self, const Vector2f& value) { Rect(self).SetPivot(value); }
} // namespace

// Has external linkage, while the functions it registers sit in unnamed namespaces and are reached
// from scripts only through these tables.
void RegisterBindings_Transform()
{
    // Each entry ties a full managed name to a function. The compiler cannot check the name text,
    // so a renamed managed method needs its string changed here too. The property-style and
    // INTERNAL_ prefixes are part of the name.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_position", &GetPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_position", &SetPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localPosition", &GetLocalPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localPosition", &SetLocalPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_rotation", &GetRotation),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_rotation", &SetRotation),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localRotation", &GetLocalRotation),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localRotation", &SetLocalRotation),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localEulerAngles", &GetLocalEulerAngles),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localEulerAngles", &SetLocalEulerAngles),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localScale", &GetLocalScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localScale", &SetLocalScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_worldToLocalMatrix", &GetWorldToLocalMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::get_parentInternal", &GetParent),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::set_parentInternal", &SetParentInternal),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::SetParent", &SetParent),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_TransformPoint", &TransformPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_InverseTransformPoint", &InverseTransformPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_TransformDirection", &TransformDirection),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_LookAt", &LookAt),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::get_childCount", &GetChildCount),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::GetChild", &GetChild),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::Find", &Find),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::SetAsFirstSibling", &SetAsFirstSibling),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::SetAsLastSibling", &SetAsLastSibling),
        VELTO_INTERNAL_CALL("VeltoEngine.Transform::GetSiblingIndex", &GetSiblingIndex),
    };
    // Only the array is passed, with no count and no end marker, so new entries need no other
    // change.
    RegisterInternalCallList(kCalls);
    // The RectTransform names form a table of their own because they belong to another managed
    // class; a new rect binding goes here, built on Rect and not on Self.
    static const InternalCallEntry kRectCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_rect", &GetRect),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_anchorMin", &GetAnchorMin),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_set_anchorMin", &SetAnchorMin),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_anchorMax", &GetAnchorMax),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_set_anchorMax", &SetAnchorMax),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_anchoredPosition", &GetAnchoredPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_set_anchoredPosition", &SetAnchoredPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_sizeDelta", &GetSizeDelta),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_set_sizeDelta", &SetSizeDelta),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_pivot", &GetPivot),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_set_pivot", &SetPivot),
    };
    RegisterInternalCallList(kRectCalls);
}
