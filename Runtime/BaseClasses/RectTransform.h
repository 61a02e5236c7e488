// RectTransform: the transform of user-interface elements, whose local position follows from a
// rectangle laid out inside the parent's rectangle by anchors, a pivot, a size delta and an
// anchored position.
#pragma once

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

namespace UI
{
class RectTransform : public Transform
{
    VELTO_DECLARE_OBJECT_CLASS(RectTransform, 224, Transform)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2,
    };

    explicit RectTransform(MemoryLabel label);
    ~RectTransform() override;

    static void InitializeClass();

    void Awake(int awakeMode) override;
    void Reset() override;
    // Sizes the rectangle after the sprite of a sprite renderer on the same game object.
    void SmartReset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int deactivateMode) override;

    // Recalculates first while the cached rectangle is all zero.
    Rectf GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Each stores only a value not approximately equal to the current one, then updates.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    Rectf GetRectInParentSpace();
    Vector3f CalculateLocalPosition();
    // kLocalPositionChanged | kRectChanged.
    int RecalculatePositionAndRect();
    // Recalculates; when the rectangle changed, updates the children and sends
    // "OnRectTransformDimensionsChange" (deepest first).
    void UpdateRectTransform();
    void UpdateChildRects();
    void HandleTransformChanged(int changeMask);

    // Around a re-parenting that keeps the world position.
    void SaveStateBeforeReparent(Vector3f& worldPosition, Rectf& rect);
    void RestoreStateAfterReparent(const Vector3f& worldPosition, const Rectf& rect);

    // The canvas hands its rect transform over; nothing is recorded in this build.
    void SetDriver(Object*) {}
    Object* GetDriver() const { return nullptr; }
    void SetDrivenPropertyMask(int) {}

private:
    void SetIfChanged(Vector2f& field, const Vector2f& value);

    Rectf m_CachedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};
} // namespace UI

// The object when its class derives from the rect transform's, else null (also for null).
UI::RectTransform* DynamicCastToRectTransform(Object* object);
// The same checked casts to a game object and to a component.
class GameObject;
class Component;
GameObject* DynamicCastToGameObject(Object* object);
Component* DynamicCastToComponent(Object* object);

// Asks the script side to reapply the properties its layout drives; nothing without the script
// manager. The bridge installs the call.
typedef void (*ReapplyDrivenPropertiesFunction)(UI::RectTransform& rectTransform);
void SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction function);
void SendReapplyDrivenProperties(UI::RectTransform& rectTransform);

// Sprites are reached through the renderers' subsystem: the size and bounds the smart reset uses.
struct RectTransformSpriteInfo
{
    bool hasSprite;
    float rectWidth;
    float rectHeight;
    float pixelsToUnits;
    Vector3f boundsCenter;
    Vector3f boundsExtents;
};
// False when the game object has no sprite renderer.
typedef bool (*FindSpriteForRectFunction)(GameObject& gameObject, RectTransformSpriteInfo& info);
void SetFindSpriteForRectFunction(FindSpriteForRectFunction function);

void RegisterClass_RectTransform();
