// Automatic layout: the layout interfaces, the rebuilder that runs the layout of a dirty root once
// per frame (horizontal before vertical, sizes gathered bottom-up and applied top-down), the size
// queries controllers use, and the LayoutElement component that overrides other elements' sizes.
#pragma once

#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/EventSystem/UIBehaviour.h"
#include "UI/Utility/ListPools.h"

namespace VeltoEngine
{
namespace UI
{
// The layout interfaces' tags; their slots are declared only (see UI/UIVirtual.h).
struct ILayoutElement
{
    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    float get_minWidth();
    float get_preferredWidth();
    float get_flexibleWidth();
    float get_minHeight();
    float get_preferredHeight();
    float get_flexibleHeight();
    int32_t get_layoutPriority();
};
struct ILayoutController
{
    void SetLayoutHorizontal();
    void SetLayoutVertical();
};
struct ILayoutGroup {};
struct ILayoutSelfController {};
struct ILayoutIgnorer
{
    bool get_ignoreLayout();
};

// One per layout root (kept per rect transform, so marking a root again finds the same queued
// entry and marking allocates nothing once a root has been seen).
struct LayoutRebuilder : ManagedObject
{
    Ref<RectTransform> m_ToRebuild;
    int32_t m_CachedHashFromTransform = 0;

    static void MarkLayoutForRebuild(Ref<RectTransform> rect);
    void Rebuild(CanvasUpdate executing);
    Ref<Transform> get_transform() { return m_ToRebuild; }
    bool IsDestroyed();
    Ref<ManagedString> ToString();
    int32_t GetHashCode() { return m_CachedHashFromTransform; }

    static bool ValidLayoutGroup(Ref<RectTransform> parent);
    static bool ValidController(Ref<RectTransform> layoutRoot);
    static void MarkLayoutRootForRebuild(Ref<RectTransform> controller);
    static void StripDisabledBehavioursFromList(Ref<System::Collections::Generic::List<Ref<Component>>> components);
    static void ReapplyDrivenProperties(Ref<RectTransform> driven) { MarkLayoutForRebuild(driven); }

    // What a pass calls on each component.
    enum class Action { CalculateHorizontal, SetHorizontal, CalculateVertical, SetVertical };
    static void PerformLayoutCalculation(Ref<RectTransform> rect, Action action);
    static void PerformLayoutControl(Ref<RectTransform> rect, Action action);
};

struct LayoutUtility : ManagedObject
{
    enum class Property { MinWidth, PreferredWidth, FlexibleWidth, MinHeight, PreferredHeight, FlexibleHeight };

    static float GetMinSize(Ref<RectTransform> rect, int32_t axis) { return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect); }
    static float GetPreferredSize(Ref<RectTransform> rect, int32_t axis)
    {
        return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
    }
    static float GetFlexibleSize(Ref<RectTransform> rect, int32_t axis)
    {
        return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
    }
    static float GetMinWidth(Ref<RectTransform> rect);
    static float GetPreferredWidth(Ref<RectTransform> rect);
    static float GetFlexibleWidth(Ref<RectTransform> rect);
    static float GetMinHeight(Ref<RectTransform> rect);
    static float GetPreferredHeight(Ref<RectTransform> rect);
    static float GetFlexibleHeight(Ref<RectTransform> rect);
    static float GetLayoutProperty(Ref<RectTransform> rect, Property property, float defaultValue);
    static float GetLayoutProperty(Ref<RectTransform> rect, Property property, float defaultValue, Ref<Component>& source);

    // GetMinSize, GetPreferredSize and GetFlexibleSize of one axis from one gathering of the
    // rect's elements (a layout group asks all three for every child in every pass).
    struct Sizes
    {
        float min, preferred, flexible;
    };
    static Sizes GetSizes(Ref<RectTransform> rect, int32_t axis);
};

struct LayoutElement : EventSystems::UIBehaviour
{
    bool m_IgnoreLayout = false;
    float m_MinWidth = -1;
    float m_MinHeight = -1;
    float m_PreferredWidth = -1;
    float m_PreferredHeight = -1;
    float m_FlexibleWidth = -1;
    float m_FlexibleHeight = -1;

    void OnEnable();
    void OnDisable();
    void OnBeforeTransformParentChanged() { SetDirty(); }
    void OnTransformParentChanged() { SetDirty(); }
    void OnDidApplyAnimationProperties() { SetDirty(); }

    bool get_ignoreLayout() { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value);
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value);
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value);
    float get_preferredWidth() { return m_PreferredWidth; }
    void set_preferredWidth(float value);
    float get_preferredHeight() { return m_PreferredHeight; }
    void set_preferredHeight(float value);
    float get_flexibleWidth() { return m_FlexibleWidth; }
    void set_flexibleWidth(float value);
    float get_flexibleHeight() { return m_FlexibleHeight; }
    void set_flexibleHeight(float value);
    int32_t get_layoutPriority() { return 1; }

    void SetDirty();
};

// The rect transform of a component or transform, null for a plain transform.
Ref<RectTransform> AsRectTransform(ManagedObject* transform);
} // namespace UI
} // namespace VeltoEngine
