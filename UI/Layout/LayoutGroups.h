// Layout groups arrange their children's rect transforms in a row, a column or a grid of cells,
// and report the space the children need. The fitters size their own rect transform: to the
// content's minimum or preferred size, or to an aspect ratio.
#pragma once

#include "ScriptApi/IMGUI/IMGUI.h"
#include "UI/Layout/LayoutRebuilder.h"

namespace VeltoEngine
{
namespace UI
{
// Base of the row, column and grid. It keeps one total per kind of size, with the width in x and
// the height in y, and the size getters compute nothing: they return what the totals hold at that
// moment. They are therefore only up to date once the calculation pass of their axis has run.
struct LayoutGroup : EventSystems::UIBehaviour
{
    typedef System::Collections::Generic::List<Ref<RectTransform>> RectList;

    Ref<RectOffset> m_Padding;
    // A text anchor: column = value mod 3, row = value div 3.
    int32_t m_ChildAlignment = 0;
    Ref<RectTransform> m_Rect;
    DrivenRectTransformTracker m_Tracker;
    // A group that has not been calculated yet reports 0. LayoutUtility counts 0 as a real answer;
    // only a negative or NaN value means that an element has none.
    Vector2 m_TotalMinSize = Vector2(0, 0);
    Vector2 m_TotalPreferredSize = Vector2(0, 0);
    Vector2 m_TotalFlexibleSize = Vector2(0, 0);
    Ref<RectList> m_RectChildren;

    LayoutGroup();

    // Hands out the group's own object, not a copy, so a change made through it does not pass
    // through set_padding. It may be null; the Padding helpers below count that as 0.
    Ref<RectOffset> get_padding() { return m_Padding; }
    void set_padding(Ref<RectOffset> value);
    int32_t get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(int32_t value);
    Ref<RectTransform> get_rectTransform();
    Ref<RectList> get_rectChildren() { return m_RectChildren; }

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnDidApplyAnimationProperties() { SetDirty(); }
    void OnTransformChildrenChanged() { SetDirty(); }
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    void CalculateLayoutInputHorizontal();
    float get_minWidth() { return m_TotalMinSize.x; }
    float get_preferredWidth() { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() { return m_TotalFlexibleSize.x; }
    float get_minHeight() { return m_TotalMinSize.y; }
    float get_preferredHeight() { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() { return m_TotalFlexibleSize.y; }
    // Ranks below LayoutElement, which returns 1. With a total minimum width of 120 here and a
    // LayoutElement on the same object, a minWidth of 200 there gives 200, while its default of -1
    // gives no answer and the 120 stands.
    int32_t get_layoutPriority() { return 0; }

    // Axis 0 is the width; any other value is taken as the height. The same convention holds in
    // LayoutUtility.
    float GetTotalMinSize(int32_t axis) { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
    float GetTotalPreferredSize(int32_t axis) { return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y; }
    float GetTotalFlexibleSize(int32_t axis) { return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    void SetChildAlongAxis(Ref<RectTransform> rect, int32_t axis, float pos, float size);
    bool get_isRootLayoutGroup();
    void SetDirty();

    int32_t PaddingHorizontal() { return m_Padding ? m_Padding->get_horizontal() : 0; }
    int32_t PaddingVertical() { return m_Padding ? m_Padding->get_vertical() : 0; }
    int32_t PaddingLeft() { return m_Padding ? m_Padding->get_left() : 0; }
    int32_t PaddingTop() { return m_Padding ? m_Padding->get_top() : 0; }
    float RectSize(int32_t axis);
};

struct HorizontalOrVerticalLayoutGroup : LayoutGroup
{
    float m_Spacing = 0;
    // Both start out true, so even a child whose flexible size is 0 counts as 1 in ChildSizes
    // until the expansion is turned off for that axis.
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;

    float get_spacing() { return m_Spacing; }
    void set_spacing(float value);
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value);
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value);

    void OnAfterDeserialize();
    // A child's sizes along the axis, its flexible size at least 1 where the group forces expansion.
    LayoutUtility::Sizes ChildSizes(Ref<RectTransform> child, int32_t axis);
    // The axis says what is measured, isVertical how the group stacks. The pairs (0, false) and
    // (1, true) run along the stacking direction; (0, true) and (1, false) run across it.
    void CalcAlongAxis(int32_t axis, bool isVertical);
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);
};

struct HorizontalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    // The base calculation must come first, and it is called in this pass only. The vertical pass
    // goes straight to CalcAlongAxis, relying on the rebuilder having run the horizontal
    // calculation before it.
    void CalculateLayoutInputHorizontal()
    {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, false);
    }
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
};

struct VerticalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    // Same order as in the row, but isVertical is true in all four passes, so here axis 0 is the
    // one across the stack and axis 1 the one along it.
    void CalculateLayoutInputHorizontal()
    {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, true); }
};

struct GridLayoutGroup : LayoutGroup
{
    // The values split into two flags: value mod 2 is 1 for the right side, value div 2 is 1 for
    // the lower side. LowerLeft = 2 gives 0 and 1, so left and lower. Renumbering the corners
    // would break that split.
    enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner m_StartCorner = Corner::UpperLeft;
    Axis m_StartAxis = Axis::Horizontal;
    Vector2 m_CellSize = Vector2(100, 100);
    Vector2 m_Spacing = Vector2(0, 0);
    Constraint m_Constraint = Constraint::Flexible;
    int32_t m_ConstraintCount = 2;

    Corner get_startCorner() { return m_StartCorner; }
    void set_startCorner(Corner value);
    Axis get_startAxis() { return m_StartAxis; }
    void set_startAxis(Axis value);
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value);
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value);
    Constraint get_constraint() { return m_Constraint; }
    void set_constraint(Constraint value);
    int32_t get_constraintCount() { return m_ConstraintCount; }
    void set_constraintCount(int32_t value);

    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    // Both passes share one routine and differ only in the axis. The rebuilder runs axis 0 first,
    // then calculates the heights, then runs axis 1.
    void SetLayoutHorizontal() { SetCellsAlongAxis(0); }
    void SetLayoutVertical() { SetCellsAlongAxis(1); }
    void SetCellsAlongAxis(int32_t axis);
    // How many cells fit one after another along the axis in size less the padding, at least 1.
    int32_t CellsThatFit(int32_t axis, float size);
    void OnAfterDeserialize();
};

struct ContentSizeFitter : EventSystems::UIBehaviour
{
    enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;
    Ref<RectTransform> m_Rect;
    DrivenRectTransformTracker m_Tracker;

    FitMode get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(FitMode value);
    FitMode get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(FitMode value);
    Ref<RectTransform> get_rectTransform();
    void OnEnable() { SetDirty(); }
    void OnDisable();
    void OnRectTransformDimensionsChange() { SetDirty(); }
    void SetLayoutHorizontal();
    // Runs last in a rebuild, after the widths are set and the heights calculated from them, so
    // the fitted height can depend on the final width.
    void SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }
    void HandleSelfFittingAlongAxis(int32_t axis);
    void SetDirty();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};

struct AspectRatioFitter : EventSystems::UIBehaviour
{
    enum class AspectMode : int32_t { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };

    AspectMode m_AspectMode = AspectMode::None;
    float m_AspectRatio = 1;
    Ref<RectTransform> m_Rect;
    DrivenRectTransformTracker m_Tracker;
    // Set while UpdateRect writes the rect: its own writes report a changed size back to it.
    bool m_UpdatingRect = false;

    AspectMode get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(AspectMode value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    Ref<RectTransform> get_rectTransform();
    void OnEnable() { SetDirty(); }
    void OnDisable();
    // Works at once on a size change instead of waiting for a rebuild. Writing the rect inside
    // UpdateRect leads back here, which is why m_UpdatingRect exists.
    void OnRectTransformDimensionsChange() { UpdateRect(); }
    // The layout passes have nothing to do here: the rect is written by UpdateRect, not by the
    // rebuilder's horizontal and vertical steps.
    void SetLayoutHorizontal() {}
    void SetLayoutVertical() {}
    void UpdateRect();
    float GetSizeDeltaToProduceSize(float size, int32_t axis);
    Vector2 GetParentSize();
    void SetDirty();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};
} // namespace UI
} // namespace VeltoEngine
