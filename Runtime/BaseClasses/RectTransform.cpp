// RectTransform: the layout of the rectangle inside the parent's, the recalculation and its
// messages, moves worked back into the anchored position, and re-parenting that keeps the size.
#include "Runtime/BaseClasses/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

using UI::RectTransform;

VELTO_IMPLEMENT_CLASS(RectTransform)
VELTO_IMPLEMENT_OBJECT_TRANSFER(RectTransform)

namespace
{
enum
{
    // The constructor and SupportedMessagesDidChange both pass this mask, so the handling of
    // transform changes stays on for the object's whole life.
    kSupportsTransformChangedMask = 8,
    kVector2MetaFlags = 0x200000,
};

// Both hooks start as null and are tested before each call, so the layout also works when nothing
// has been installed.
ReapplyDrivenPropertiesFunction g_Reapply;
FindSpriteForRectFunction g_FindSprite;

// Small float noise must not relayout the hierarchy.
bool ApproximatelyEqual(float a, float b)
{
    // The fixed tolerance of 8e-5 rules up to a magnitude of 80; above that the relative one takes
    // over, for example 1e-3 at 1000. A NaN on either side compares as different.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8e-5f);
}
bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return ApproximatelyEqual(a.x, b.x) && ApproximatelyEqual(a.y, b.y);
}

void OnTransformChanged(Object* receiver, int, MessageData& data)
{
    // The cast is unchecked: the handler is registered for this class ID, and the message carries
    // the change mask as an integer.
    static_cast<RectTransform*>(receiver)->HandleTransformChanged(data.GetData<int32_t>());
}

void SendDimensionsChanged(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendEngineMessage(kOnRectTransformDimensionsChange, data);
    }
}
} // namespace

// The defaults describe a 100 x 100 rectangle centred on the middle of the parent's rectangle.
// Reset sets the same values, so change both together.
RectTransform::RectTransform(MemoryLabel label)
    : Transform(label), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_AnchoredPosition(0.0f, 0.0f),
      m_SizeDelta(100.0f, 100.0f), m_Pivot(0.5f, 0.5f)
{
    Transform::SupportedMessagesDidChange(kSupportsTransformChangedMask);
}

RectTransform::~RectTransform() {}

void RegisterClass_RectTransform()
{
    Object::RegisterClassCallbacks(RectTransform::kClassID, &RectTransform::RegisterClass,
                                   &RectTransform::InitializeClass, nullptr, nullptr);
}

void RectTransform::InitializeClass()
{
    // Data stored under the name m_Position is read into m_AnchoredPosition. Without this entry
    // the position in such data would be lost.
    RegisterRenamedField("RectTransform", "m_Position", "m_AnchoredPosition");
    // Through this handler a direct move or a change of parent gets back into the layout, by way
    // of HandleTransformChanged.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, kMessageDataInt);
}

UI::RectTransform* DynamicCastToRectTransform(Object* object)
{
    return object && object->IsDerivedFrom(RectTransform::kClassID) ? static_cast<RectTransform*>(object) : nullptr;
}

GameObject* DynamicCastToGameObject(Object* object)
{
    return object && object->IsDerivedFrom(GameObject::kClassID) ? static_cast<GameObject*>(object) : nullptr;
}

Component* DynamicCastToComponent(Object* object)
{
    return object && object->IsDerivedFrom(Component::kClassID) ? static_cast<Component*>(object) : nullptr;
}

void SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction function)
{
    g_Reapply = function;
}

void SendReapplyDrivenProperties(UI::RectTransform& rectTransform)
{
    // The call needs both an installed function and the script manager; when either is absent the
    // request is dropped silently.
    if (g_Reapply && HasManagerByIndex(kMonoManagerSlot))
        g_Reapply(rectTransform);
}

void SetFindSpriteForRectFunction(FindSpriteForRectFunction function)
{
    g_FindSprite = function;
}

void RectTransform::Awake(int awakeMode)
{
    Transform::Awake(awakeMode);
    // The layout comes before the script call, so driven properties are reapplied to a rectangle
    // that is already calculated. The cached rectangle is not stored, so on a freshly loaded
    // object a layout that is not all zero counts as changed and reaches the children.
    UpdateRectTransform();
    SendReapplyDrivenProperties(*this);
}

void RectTransform::Reset()
{
    Transform::Reset();
    // These assignments bypass the setters and so do not recalculate; the cached rectangle keeps
    // its old value until the next update.
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::SmartReset()
{
    GameObject* gameObject = GetGameObjectPtr();
    RectTransformSpriteInfo sprite = {};
    // The hook is called last, once the game object and the function are known to exist. When it
    // reports no sprite renderer, the layout stays as it was.
    if (gameObject == nullptr || g_FindSprite == nullptr || !g_FindSprite(*gameObject, sprite))
        return;
    // A renderer without a sprite gets a rectangle of one by one unit, and the pivot is left
    // alone.
    if (!sprite.hasSprite)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    // Pixels become units: 200 x 100 pixels at 100 per unit give 2 x 1. A scale of zero gives
    // infinity or NaN, which the next check catches.
    const Vector2f size(sprite.rectWidth / sprite.pixelsToUnits, sprite.rectHeight / sprite.pixelsToUnits);
    // A sprite without a pixel scale gives no size: the layout keeps its own.
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        return;
    SetSizeDelta(size);
    // The pivot is divided by the size, so a flat sprite keeps its pivot; its size has already
    // been set.
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    // Puts the pivot where the sprite's own origin lies, as a fraction of the size from the
    // lower-left corner of the bounds. With that corner at (-0.5, 0.25) and a size of 2 x 1, the
    // pivot is (0.25, -0.25). It may lie outside 0 to 1.
    SetPivot(Vector2f(-(sprite.boundsCenter.x - sprite.boundsExtents.x) / size.x,
                      -(sprite.boundsCenter.y - sprite.boundsExtents.y) / size.y));
}

void RectTransform::SupportedMessagesDidChange(uint32_t)
{
    // It handles its own transform changes whatever the game object's mask says.
    Transform::SupportedMessagesDidChange(kSupportsTransformChangedMask);
}

void RectTransform::Deactivate(int deactivateMode)
{
    // The removal message is sent just when this component alone is being destroyed; the other
    // modes go straight to the script call.
    if (deactivateMode == kWillDestroySingleComponentDeactivate)
    {
        MessageData data;
        BroadcastEngineMessage(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties(*this);
}

Rectf RectTransform::GetRect()
{
    // All zeros mean "not calculated yet", so a rectangle that really is zero is worked out again
    // on each call. This path can move the transform, but it neither updates the children nor
    // sends the dimensions message.
    if (m_CachedRect.x == 0.0f && m_CachedRect.y == 0.0f && m_CachedRect.width == 0.0f && m_CachedRect.height == 0.0f)
        RecalculatePositionAndRect();
    return m_CachedRect;
}

void RectTransform::SetIfChanged(Vector2f& field, const Vector2f& value)
{
    // The comparison is with the stored value, so repeated small steps are not lost for good: once
    // the requested value is far enough from the stored one, it is taken.
    if (ApproximatelyEqual(field, value))
        return;
    field = value;
    UpdateRectTransform();
}

void RectTransform::SetAnchorMin(const Vector2f& value) { SetIfChanged(m_AnchorMin, value); }
void RectTransform::SetAnchorMax(const Vector2f& value) { SetIfChanged(m_AnchorMax, value); }
void RectTransform::SetAnchoredPosition(const Vector2f& value) { SetIfChanged(m_AnchoredPosition, value); }
void RectTransform::SetSizeDelta(const Vector2f& value) { SetIfChanged(m_SizeDelta, value); }
void RectTransform::SetPivot(const Vector2f& value) { SetIfChanged(m_Pivot, value); }

Rectf RectTransform::GetRectInParentSpace()
{
    RectTransform* parent = DynamicCastToRectTransform(GetParent());
    // Asking the parent for its rectangle may first calculate it. Without a rect transform as
    // parent, the anchors act on an empty rectangle at the origin and have no effect.
    const Rectf p = parent ? parent->GetRect() : Rectf();
    const Vector2f anchorMin(p.x + p.width * m_AnchorMin.x, p.y + p.height * m_AnchorMin.y);
    const Vector2f anchorMax(p.x + p.width * m_AnchorMax.x, p.y + p.height * m_AnchorMax.y);
    Rectf r;
    // The size is the distance between the anchors plus the size delta: anchors 0 and 1 in a
    // parent 200 wide with a delta of -20 give 180.
    r.width = anchorMax.x - anchorMin.x + m_SizeDelta.x;
    r.height = anchorMax.y - anchorMin.y + m_SizeDelta.y;
    // Just the size delta is shared out by the pivot, not the whole width. In the same example,
    // with the parent starting at -100, an anchored position of 30 and a pivot of 0.5, x is -100 +
    // 30 + 10 = -60.
    r.x = anchorMin.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    r.y = anchorMin.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    return r;
}

Vector3f RectTransform::CalculateLocalPosition()
{
    const Rectf r = GetRectInParentSpace();
    // The local position is the pivot point of the rectangle; z does not belong to the layout and
    // is kept. The size delta cancels out here, so changing it resizes the rectangle around a
    // fixed pivot point.
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

int RectTransform::RecalculatePositionAndRect()
{
    int result = 0;
    const Rectf r = GetRectInParentSpace();
    const Vector3f local(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
    const Vector3f& current = GetLocalPosition();
    if (local.x != current.x || local.y != current.y || local.z != current.z)
    {
        SetLocalPositionDeferred(local);
        // The NoRectUpdate bit makes HandleTransformChanged ignore this move. Without it the
        // layout's own result would be worked back into the anchored position.
        SendTransformChanged(TransformChangeMask::Position | TransformChangeMask::NoRectUpdate);
        result |= kLocalPositionChanged;
    }
    // The cached rectangle is relative to the pivot point, so a pure move leaves it unchanged. A
    // rectangle 200 wide starts at x = -100 with a pivot of 0.5 and at 0 with a pivot of 0.
    const Rectf own(r.x - local.x, r.y - local.y, r.width, r.height);
    if (own != m_CachedRect)
    {
        NotePoseChange();
        m_CachedRect = own;
        result |= kRectChanged;
    }
    return result;
}

void RectTransform::UpdateRectTransform()
{
    if ((RecalculatePositionAndRect() & kRectChanged) == 0)
        return;
    // The children go first, so messages arrive deepest first. They read this object's new
    // rectangle through GetRect, which is why it must be cached before this call.
    UpdateChildRects();
    SendDimensionsChanged(*this);
}

void RectTransform::UpdateChildRects()
{
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        RectTransform* child = DynamicCastToRectTransform(&GetChild(i));
        // An unchanged child ends the descent, because the layout of its own children depends on
        // its rectangle alone. Children that are not rect transforms are skipped together with
        // what lies below them.
        if (child == nullptr || (child->RecalculatePositionAndRect() & kRectChanged) == 0)
            continue;
        child->UpdateChildRects();
        SendDimensionsChanged(*child);
    }
}

void RectTransform::HandleTransformChanged(int changeMask)
{
    // A new parent means a new rectangle to lay out in, so the anchors, position and size delta
    // stay and the result is calculated afresh.
    if (changeMask & TransformChangeMask::Parent)
    {
        UpdateRectTransform();
        return;
    }
    // Leaves out changes that did not move the object, moves made by the layout itself, and
    // messages that carry the sibling order bit.
    if ((changeMask & TransformChangeMask::Position) == 0 ||
        (changeMask & (TransformChangeMask::NoRectUpdate | TransformChangeMask::SiblingOrder)) != 0)
        return;
    // The gap between the actual position and the one the layout gives is added to the anchored
    // position. A move to (10, 20, 3) where the layout expects (0, 0, 3) adds (10, 20).
    // Recalculating then arrives at the same position, so the exchange ends there.
    const Vector3f expected = CalculateLocalPosition();
    const Vector3f& local = GetLocalPosition();
    SetAnchoredPosition(
        Vector2f(local.x + m_AnchoredPosition.x - expected.x, local.y + m_AnchoredPosition.y - expected.y));
}

void RectTransform::SaveStateBeforeReparent(Vector3f& worldPosition, Rectf& rect)
{
    // The rectangle comes first, because calculating it can move the transform and so change the
    // world position read next.
    rect = GetRect();
    worldPosition = GetPosition();
}

void RectTransform::RestoreStateAfterReparent(const Vector3f& worldPosition, const Rectf& rect)
{
    // Runs once the new parent is set. The intermediate steps use RecalculatePositionAndRect, so a
    // passing size is not handed on to the children or announced by a dimensions message.
    RecalculatePositionAndRect();
    // The size grows one to one with the delta, so adding the difference restores it. If 180
    // became 80 under the new parent, a delta of -20 becomes 80.
    m_SizeDelta.x += rect.width - m_CachedRect.width;
    m_SizeDelta.y += rect.height - m_CachedRect.height;
    RecalculatePositionAndRect();
    const Vector3f d = worldPosition - GetPosition();
    Transform* parent = GetParent();
    // The anchored position is measured in the parent's space, so the world offset is turned into
    // that space. The offset is a direction, so the matrix's translation is left out.
    const Matrix4x4f m = parent ? parent->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    m_AnchoredPosition.x += m.m_Data[0] * d.x + m.m_Data[4] * d.y + m.m_Data[8] * d.z;
    m_AnchoredPosition.y += m.m_Data[1] * d.x + m.m_Data[5] * d.y + m.m_Data[9] * d.z;
    UpdateRectTransform();
}

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    // The base fields come first and these five last, in an order that the stored-form test
    // checks. The cached rectangle is left out, since it follows from them.
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", kVector2MetaFlags);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", kVector2MetaFlags);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", kVector2MetaFlags);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", kVector2MetaFlags);
    transfer.Transfer(m_Pivot, "m_Pivot", kVector2MetaFlags);
}
