/*
 * Measures and places the children of layout groups, and resizes the rects of the two fitters. A
 * group's horizontal input pass collects the children that take part, and the input passes store
 * minimum, preferred and flexible totals for each axis. The placing passes then read those totals
 * and the current rect size to position the same children, so input must precede placement and the
 * horizontal input must come first. Group setters only request a rebuild, whereas
 * AspectRatioFitter updates its rect at once. Loaded values are repaired after deserialization,
 * and the registrations at the end expose the classes to the managed side.
 */
#include "UI/Layout/LayoutGroups.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/Core/Graphic.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
// Uses engine-object equality with null instead of a pointer test, so a reference to a component
// whose native side is gone also counts as dead.
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }
// Axis 0 is x, horizontal and width throughout these classes; axis 1 is y, vertical and height.
float Get(const Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
void Put(Vector2& v, int32_t axis, float value) { (axis == 0 ? v.x : v.y) = value; }
auto s_IgnoreLayout = UI_VIRTUAL_CALL(ILayoutIgnorer, get_ignoreLayout);
// Saturating: cell counts of huge, infinite or NaN stored sizes stay representable (NaN gives 0).
int32_t ToInt(float f)
{
    // NaN has to be tested first: it fails both range comparisons below and would reach the cast,
    // where the conversion is undefined.
    if (std::isnan(f))
        return 0;
    // The literal rounds to 2147483648 as a float, so the test catches 2^31 itself. The next
    // smaller float, 2147483520, still fits.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}
int32_t CeilToInt(float f) { return ToInt(std::ceil(f)); }
int32_t FloorToInt(float f) { return ToInt(std::floor(f)); }
} // namespace

LayoutGroup::LayoutGroup()
{
    // Both objects exist from the start. Later code restores them if they are missing: the padding
    // after loading, the child list when the children are collected.
    m_Padding = ManagedNew<RectOffset>();
    m_RectChildren = ManagedNew<RectList>();
}

void LayoutGroup::set_padding(Ref<RectOffset> value)
{
    // The rebuild is requested only when SetClass reports a change.
    if (SetPropertyUtility::SetClass(m_Padding, value))
        SetDirty();
}

void LayoutGroup::set_childAlignment(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_ChildAlignment, value))
        SetDirty();
}

Ref<RectTransform> LayoutGroup::get_rectTransform()
{
    // The lookup is cached and repeated only when the cached component is missing or destroyed.
    if (!Alive(m_Rect))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// The whole width or height of the group's own rect, padding included; callers subtract the
// padding themselves.
float LayoutGroup::RectSize(int32_t axis)
{
    const Rect r = get_rectTransform()->get_rect();
    return axis == 0 ? r.get_width() : r.get_height();
}

void LayoutGroup::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

// Requests the rebuild directly because SetDirty would drop the request once the component no
// longer counts as active. The tracker is cleared first, so the group stops claiming the children
// it drove.
void LayoutGroup::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    UIBehaviour::OnRectTransformDimensionsChange();
    // A group whose parent also carries a layout group is normally resized by that parent's own
    // pass, so only a root group asks for a rebuild here.
    if (get_isRootLayoutGroup())
        SetDirty();
}

// Refills m_RectChildren in sibling order, which is also the order of placement. The later passes
// of both axes use this list without collecting again, so subclasses have to run this before they
// measure anything.
void LayoutGroup::CalculateLayoutInputHorizontal()
{
    if (!m_RectChildren)
        m_RectChildren = ManagedNew<RectList>();
    m_RectChildren->Clear();
    Ref<RectTransform> rect = get_rectTransform();
    Ref<ComponentList> ignorers = ComponentListPool::Get();
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = AsRectTransform(rect->GetChild(i).Get());
        // Children without a RectTransform and inactive children take no space and get no
        // position.
        if (!child || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        GetInterfaceComponents<ILayoutIgnorer>(child->get_gameObject(), ignorers);
        // Only the first ILayoutIgnorer found on the child decides. With two of them, the answer
        // of the second is not asked for.
        const bool ignored = ignorers->get_Count() > 0 && s_IgnoreLayout((*ignorers)[0]);
        ignorers->Clear();
        if (!ignored)
            m_RectChildren->Add(child);
    }
    ComponentListPool::Release(ignorers);
    // Placement adds the children again one by one, so a child that has left the group does not
    // stay tracked.
    m_Tracker.Clear();
}

// Stores one axis of the totals without touching the other; the placing passes read them back
// through the GetTotal methods.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    Put(m_TotalMinSize, axis, totalMin);
    Put(m_TotalPreferredSize, axis, totalPreferred);
    Put(m_TotalFlexibleSize, axis, totalFlexible);
}

// Gives the distance from the left or top edge at which content of the given size starts.
// Alignment values 0 to 8 form a 3 by 3 table: the remainder by 3 is the column and the quotient
// the row, each giving a fraction of 0, 0.5 or 1. Value 5 is column 2, row 1, so right and middle.
// With width 200, padding 10 on each side, content 100 and alignment 4, the surplus is 80 and the
// offset 10 + 40 = 50. A negative surplus moves centred content out past both edges equally.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float requiredSpace = requiredSpaceWithoutPadding + (axis == 0 ? PaddingHorizontal() : PaddingVertical());
    const float surplus = RectSize(axis) - requiredSpace;
    const float fraction = axis == 0 ? (m_ChildAlignment % 3) * 0.5f : (m_ChildAlignment / 3) * 0.5f;
    return (axis == 0 ? PaddingLeft() : PaddingTop()) + surplus * fraction;
}

// Position and size are set together, with pos measured inward from the parent's left or top edge.
// Every child placed this way is also recorded in the tracker.
void LayoutGroup::SetChildAlongAxis(Ref<RectTransform> rect, int32_t axis, float pos, float size)
{
    if (!rect)
        return;
    m_Tracker.Add(this, rect, 0);
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Left : RectTransform::Top, pos, size);
}

// Looks at the immediate parent only. A layout group higher up, with a plain object in between,
// still leaves this one a root.
bool LayoutGroup::get_isRootLayoutGroup()
{
    Ref<Transform> parent = get_transform()->get_parent();
    if (!Alive(parent))
        return true;
    Ref<ComponentList> groups = ComponentListPool::Get();
    GetInterfaceComponents<ILayoutGroup>(parent->get_gameObject(), groups);
    const bool root = groups->get_Count() == 0;
    ComponentListPool::Release(groups);
    return root;
}

// Goes through IsActiveOf so that a subclass's own IsActive is respected. A change made while
// inactive is not lost, because OnEnable calls this again.
void LayoutGroup::SetDirty()
{
    if (IsActiveOf(this))
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// Each generated setter stores the value through SetStruct and calls its own class's SetDirty only
// on a change, so assigning the same value again costs no layout work.
#define VELTO_GROUP_SETTER(Class, name, field, type)         \
    void Class::set_##name(type value)                       \
    {                                                        \
        if (SetPropertyUtility::SetStruct(field, value))     \
            SetDirty();                                      \
    }
// For AspectRatioFitter the SetDirty behind these setters resizes the rect immediately; for the
// other classes it marks a rebuild.
VELTO_GROUP_SETTER(HorizontalOrVerticalLayoutGroup, spacing, m_Spacing, float)
VELTO_GROUP_SETTER(HorizontalOrVerticalLayoutGroup, childForceExpandWidth, m_ChildForceExpandWidth, bool)
VELTO_GROUP_SETTER(HorizontalOrVerticalLayoutGroup, childForceExpandHeight, m_ChildForceExpandHeight, bool)
VELTO_GROUP_SETTER(GridLayoutGroup, startCorner, m_StartCorner, Corner)
VELTO_GROUP_SETTER(GridLayoutGroup, startAxis, m_StartAxis, Axis)
VELTO_GROUP_SETTER(GridLayoutGroup, cellSize, m_CellSize, Vector2)
VELTO_GROUP_SETTER(GridLayoutGroup, spacing, m_Spacing, Vector2)
VELTO_GROUP_SETTER(GridLayoutGroup, constraint, m_Constraint, Constraint)
VELTO_GROUP_SETTER(ContentSizeFitter, horizontalFit, m_HorizontalFit, FitMode)
VELTO_GROUP_SETTER(ContentSizeFitter, verticalFit, m_VerticalFit, FitMode)
VELTO_GROUP_SETTER(AspectRatioFitter, aspectMode, m_AspectMode, AspectMode)
VELTO_GROUP_SETTER(AspectRatioFitter, aspectRatio, m_AspectRatio, float)
#undef VELTO_GROUP_SETTER

void GridLayoutGroup::set_constraintCount(int32_t value)
{
    // The count is a divisor in the row and column calculations, so it is kept at 1 or more.
    // Setting 0 while it is already 1 changes nothing and requests no rebuild.
    if (SetPropertyUtility::SetStruct(m_ConstraintCount, std::max(1, value)))
        SetDirty();
}

// Forced expansion raises a child's flexible size to at least 1, so 0 becomes 1 while 3 stays 3.
// Measuring and placing both read sizes through here; otherwise the shares handed out would not
// add up to the measured total.
LayoutUtility::Sizes HorizontalOrVerticalLayoutGroup::ChildSizes(Ref<RectTransform> child, int32_t axis)
{
    LayoutUtility::Sizes sizes = LayoutUtility::GetSizes(child, axis);
    if (axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

// Measures one axis. The exclusive or is true when the axis runs across the stacking direction:
// axis 0 of a vertical group or axis 1 of a horizontal one. There the largest child counts; along
// the stacking direction the children add up.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float pad = axis == 0 ? PaddingHorizontal() : PaddingVertical();
    // Starting from the padding means that an empty group asks for its padding and nothing more.
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int32_t count = m_RectChildren->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        const auto [min, preferred, flexible] = ChildSizes((*m_RectChildren)[i], axis);
        if (alongOtherAxis)
        {
            // With padding 20 and minimums of 50 and 80, the group needs max(70, 100) = 100.
            totalMin = std::max(min + pad, totalMin);
            totalPreferred = std::max(preferred + pad, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds one spacing per child, but there is one gap fewer than children. With padding
    // 20, spacing 10 and children of 50 and 80, it reaches 170 and this brings it to 160. An empty
    // group has added no spacing, so nothing is taken off.
    if (!alongOtherAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps preferred at or above minimum, so the interpolation during placement never works with
    // a negative range.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the collected children on one axis, using the totals that CalcAlongAxis stored for it. It
// must follow that pass with the same child list and the same isVertical.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = RectSize(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int32_t count = m_RectChildren->get_Count();
    if (alongOtherAxis)
    {
        // Across the stacking direction each child is sized and aligned on its own, within the
        // room left by the padding.
        const float inner = size - (axis == 0 ? PaddingHorizontal() : PaddingVertical());
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RectTransform> child = (*m_RectChildren)[i];
            const auto [min, preferred, flexible] = ChildSizes(child, axis);
            // With size 200 and padding 20 the inner room is 180. A child with minimum 50 and
            // preferred 100 gets 100, or the full 180 if it is flexible. A minimum of 250 wins
            // over the room, and the child overflows.
            const float upper = flexible > 0 ? size : preferred;
            const float space = inner < min ? min : (inner > upper ? upper : inner);
            SetChildAlongAxis(child, axis, GetStartOffset(axis, space), space);
        }
        return;
    }
    float pos = axis == 0 ? PaddingLeft() : PaddingTop();
    const float pad = axis == 0 ? PaddingHorizontal() : PaddingVertical();
    // Alignment matters only when space is left over and no child is flexible enough to take it.
    // GetStartOffset adds the padding itself, so it is taken out of the total before the call.
    if (GetTotalFlexibleSize(axis) == 0 && GetTotalPreferredSize(axis) < size)
        pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - pad);
    float lerp = 0;
    // Between the two totals all children grow by the same fraction. With totals 100 and 200 and a
    // size of 150 it is 0.5, so a child of 40 to 80 gets 60. Equal totals would divide by zero, so
    // they are skipped and the fraction stays 0. Below the total minimum the clamp also gives 0,
    // and the children overflow at their minimum sizes.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        lerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    float perFlexible = 0;
    // Space beyond the preferred total is split by flexible weight. Size 300, preferred 200 and a
    // flexible total of 4 give 25 per unit, so a child with weight 3 receives 75 extra.
    if (size > GetTotalPreferredSize(axis) && GetTotalFlexibleSize(axis) > 0)
        perFlexible = (size - GetTotalPreferredSize(axis)) / GetTotalFlexibleSize(axis);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = (*m_RectChildren)[i];
        const auto [min, preferred, flexible] = ChildSizes(child, axis);
        const float childSize = Mathf::Lerp(min, preferred, lerp) + flexible * perFlexible;
        SetChildAlongAxis(child, axis, pos, childSize);
        pos += childSize + m_Spacing;
    }
}

// A row of n cells needs only n - 1 spacings, so one spacing is added to the room before dividing
// by the step. Size 340, padding 20, cell 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps
// an exact fit from dropping to 2 through float rounding. The result is at least 1, so callers can
// divide by it.
int32_t GridLayoutGroup::CellsThatFit(int32_t axis, float size)
{
    const float pad = axis == 0 ? PaddingHorizontal() : PaddingVertical();
    const float cell = Get(m_CellSize, axis), spacing = Get(m_Spacing, axis);
    return std::max(1, FloorToInt((size - pad + spacing + 0.001f) / (cell + spacing)));
}

// The base version has to run first, because it fills the child list that is counted here.
void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t n = m_RectChildren->get_Count();
    int32_t minColumns, preferredColumns;
    // With a fixed row count the columns follow from the children: 7 children in 3 rows give 2.33
    // and round up to 3. Subtracting 0.001 keeps an exact quotient, such as 6 / 3, from being
    // rounded up to an extra column by float error.
    if (m_Constraint == Constraint::FixedColumnCount)
        minColumns = preferredColumns = m_ConstraintCount;
    else if (m_Constraint == Constraint::FixedRowCount)
        minColumns = preferredColumns = CeilToInt(float(n) / m_ConstraintCount - 0.001f);
    else
    {
        // An unconstrained grid can shrink to a single column and prefers a roughly square shape:
        // 10 children give 3.16, so 4 columns.
        minColumns = 1;
        preferredColumns = CeilToInt(std::sqrt(float(n)));
    }
    const float pad = PaddingHorizontal();
    // The step counts a spacing after every column, so one is removed. Four columns of 100 with
    // spacing 10 and padding 20 give 20 + 440 - 10 = 450.
    SetLayoutInputForAxis(pad + (m_CellSize.x + m_Spacing.x) * minColumns - m_Spacing.x,
                          pad + (m_CellSize.x + m_Spacing.x) * preferredColumns - m_Spacing.x, -1, 0);
}

// Without a constraint the row count depends on how many columns fit the current width, so the
// width must already be final when this runs. With 10 children and 4 columns, 2.5 rounds up to 3
// rows. Minimum and preferred height are the same value.
void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t n = m_RectChildren->get_Count();
    int32_t minRows;
    if (m_Constraint == Constraint::FixedColumnCount)
        minRows = CeilToInt(float(n) / m_ConstraintCount - 0.001f);
    else if (m_Constraint == Constraint::FixedRowCount)
        minRows = m_ConstraintCount;
    else
        minRows = CeilToInt(float(n) / CellsThatFit(0, RectSize(0)));
    const float value = PaddingVertical() + (m_CellSize.y + m_Spacing.y) * minRows - m_Spacing.y;
    SetLayoutInputForAxis(value, value, -1, 1);
}

// The axis 0 call only prepares the children's anchors and size. The axis 1 call positions them on
// both axes, because the flow of the cells needs the final width and height together.
void GridLayoutGroup::SetCellsAlongAxis(int32_t axis)
{
    const int32_t n = m_RectChildren->get_Count();
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<RectTransform> child = (*m_RectChildren)[i];
            m_Tracker.Add(this, child, 0);
            // Both anchors sit on the parent's top left corner. With coinciding anchors, sizeDelta
            // is the size itself, so assigning the cell size is enough.
            child->set_anchorMin(Vector2(0, 1));
            child->set_anchorMax(Vector2(0, 1));
            child->set_sizeDelta(m_CellSize);
        }
        return;
    }
    // Cells per column and per row, then the grid actually filled: the start axis holds up to its
    // count, the other as many lines as the children need.
    int32_t cellCount[2];
    // Index 0 counts columns and index 1 rows. Without a constraint each is the number that fits
    // the rect, and a cell step of zero or less counts as unlimited because there is nothing
    // meaningful to divide by.
    if (m_Constraint == Constraint::FixedColumnCount)
    {
        cellCount[0] = m_ConstraintCount;
        cellCount[1] = CeilToInt(float(n) / cellCount[0] - 0.001f);
    }
    else if (m_Constraint == Constraint::FixedRowCount)
    {
        cellCount[1] = m_ConstraintCount;
        cellCount[0] = CeilToInt(float(n) / cellCount[1] - 0.001f);
    }
    else
        for (int32_t a = 0; a < 2; ++a)
            cellCount[a] = Get(m_CellSize, a) + Get(m_Spacing, a) <= 0 ? INT32_MAX : CellsThatFit(a, RectSize(a));
    // The main axis is the one filled first; a new line begins on the other once it is full.
    const int32_t main = m_StartAxis == Axis::Horizontal ? 0 : 1, other = 1 - main;
    const int32_t cellsPerMainAxis = cellCount[main];
    // The low bound wins when the bounds cross, as they do with no children, where high is 0.
    // std::clamp would be undefined in that case.
    auto clamp = [](int32_t value, int32_t low, int32_t high) { return std::max(low, std::min(value, high)); };
    int32_t actual[2];
    // Limits the grid to the cells in use, so that alignment moves the filled block and not the
    // whole available area. Ten children with room for 4 columns and 5 rows, filled horizontally,
    // give 4 by 3. With no children the division below can be 0 / 0; ToInt turns that NaN into 0
    // and the clamp makes it 1.
    actual[main] = clamp(cellCount[main], 1, n);
    actual[other] = clamp(cellCount[other], 1, CeilToInt(float(n) / cellsPerMainAxis));
    // Odd corner values start from the right, and values 2 and 3 start from the bottom; value 0
    // flips neither axis.
    const bool flipped[2] = {int32_t(m_StartCorner) % 2 == 1, int32_t(m_StartCorner) / 2 == 1};
    float start[2];
    for (int32_t a = 0; a < 2; ++a)
        start[a] = GetStartOffset(a, actual[a] * Get(m_CellSize, a) + (actual[a] - 1) * Get(m_Spacing, a));
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t cell[2];
        cell[main] = i % cellsPerMainAxis;
        cell[other] = i / cellsPerMainAxis;
        Ref<RectTransform> child = (*m_RectChildren)[i];
        for (int32_t a = 0; a < 2; ++a)
        {
            // Mirrors the index inside the filled block: of 4 columns, column 0 becomes 3. Start
            // offsets stay measured from the left and top either way.
            if (flipped[a])
                cell[a] = actual[a] - 1 - cell[a];
            SetChildAlongAxis(child, a, start[a] + (Get(m_CellSize, a) + Get(m_Spacing, a)) * cell[a], Get(m_CellSize, a));
        }
    }
}

Ref<RectTransform> ContentSizeFitter::get_rectTransform()
{
    if (!Alive(m_Rect))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// As in LayoutGroup, the rebuild is requested without the active test in SetDirty, which could
// reject it during disabling.
void ContentSizeFitter::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ContentSizeFitter::SetLayoutHorizontal()
{
    // Old tracking is dropped before the axis registers itself again, so an axis switched to
    // Unconstrained is no longer claimed.
    m_Tracker.Clear();
    HandleSelfFittingAlongAxis(0);
}

// An unconstrained axis returns before the tracker is touched, which leaves its size alone. Any
// mode other than MinSize uses the preferred size.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    const FitMode fit = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    if (fit == FitMode::Unconstrained)
        return;
    Ref<RectTransform> rect = get_rectTransform();
    m_Tracker.Add(this, rect, 0);
    const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis) : LayoutUtility::GetPreferredSize(rect, axis);
    // Resizes without moving the anchors, so the result does not depend on how the rect is
    // anchored to its parent.
    rect->SetSizeWithCurrentAnchors(axis, size);
}

void ContentSizeFitter::SetDirty()
{
    if (IsActiveOf(this))
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

Ref<RectTransform> AspectRatioFitter::get_rectTransform()
{
    if (!Alive(m_Rect))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void AspectRatioFitter::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// Unlike the other classes here, this applies the change right away instead of marking a rebuild.
void AspectRatioFitter::SetDirty()
{
    if (IsActiveOf(this))
        UpdateRect();
}

void AspectRatioFitter::UpdateRect()
{
    // A size that never compares equal (NaN from a stored parent) would otherwise recurse without end.
    if (m_UpdatingRect || !IsActiveOf(this))
        return;
    m_UpdatingRect = true;
    // The destructor clears the flag on every way out, exceptions included. A flag left set would
    // make all later updates return early.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_UpdatingRect};
    m_Tracker.Clear();
    Ref<RectTransform> rect = get_rectTransform();
    // A ratio of zero (or NaN) would divide into an infinite or undefined size: the rect is left as it is.
    const bool divisible = m_AspectRatio != 0 && !std::isnan(m_AspectRatio);
    switch (m_AspectMode)
    {
    case AspectMode::HeightControlsWidth:
        rect->SetSizeWithCurrentAnchors(RectTransform::Horizontal, rect->get_rect().get_height() * m_AspectRatio);
        break;
    case AspectMode::WidthControlsHeight:
        // A width of 300 with ratio 1.5 gives a height of 200.
        if (divisible)
            rect->SetSizeWithCurrentAnchors(RectTransform::Vertical, rect->get_rect().get_width() / m_AspectRatio);
        break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent:
    {
        if (!divisible)
            break;
        // Stretching the anchors over the whole parent makes a zero size delta mean exactly the
        // parent's size, so only one axis needs correcting below.
        rect->set_anchorMin(Vector2(0, 0));
        rect->set_anchorMax(Vector2(1, 1));
        rect->set_anchoredPosition(Vector2(0, 0));
        const Vector2 p = GetParentSize();
        Vector2 sizeDelta(0, 0);
        // Decides which side follows the parent. For a 200 by 100 parent and ratio 1, the
        // height-based width of 100 is less than 200. FitInParent therefore corrects x by 100 -
        // 200 = -100 and ends at 100 by 100, while EnvelopeParent corrects y by 200 - 100 = 100
        // and ends at 200 by 200.
        if ((p.y * m_AspectRatio < p.x) != (m_AspectMode == AspectMode::FitInParent))
            sizeDelta.y = GetSizeDeltaToProduceSize(p.x / m_AspectRatio, 1);
        else
            sizeDelta.x = GetSizeDeltaToProduceSize(p.y * m_AspectRatio, 0);
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    default: break;
    }
}

// Size delta is the difference between a rect's size and the part of the parent its anchors span.
// To be 100 wide in a parent of 200, stretched anchors need -100, while anchors at a single point
// need 100.
float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, int32_t axis)
{
    Ref<RectTransform> rect = get_rectTransform();
    return size - Get(GetParentSize(), axis) * (Get(rect->get_anchorMax(), axis) - Get(rect->get_anchorMin(), axis));
}

// Without a living RectTransform parent the size is zero, so callers need no null check.
Vector2 AspectRatioFitter::GetParentSize()
{
    Ref<RectTransform> parent = AsRectTransform(get_rectTransform()->get_parent().Get());
    if (!Alive(parent))
        return Vector2(0, 0);
    const Rect r = parent->get_rect();
    return Vector2(r.get_width(), r.get_height());
}

// Loading writes the fields directly, past the setters, so ranges are enforced here. Subclasses
// override this and have to call it first, or the shared fields go unrepaired.
void LayoutGroup::OnAfterDeserialize()
{
    StoredValueRepairs repairs;
    repairs.Enum(m_ChildAlignment, 0, 8, 0, "childAlignment");
    // Sides from 0 to half the int range, so that their sums stay representable.
    auto fits = [](int32_t side) { return side >= 0 && side <= INT32_MAX / 2; };
    auto clampSide = [](int32_t side) { return std::clamp(side, 0, INT32_MAX / 2); };
    // One side out of range replaces the whole object, with the sides that fit carried over
    // unchanged and, for example, -5 becoming 0. Two sides at the limit add up to 2147483646,
    // which still fits an int.
    if (m_Padding && !(fits(m_Padding->get_left()) && fits(m_Padding->get_right()) && fits(m_Padding->get_top()) &&
                       fits(m_Padding->get_bottom())))
    {
        m_Padding = ManagedNew<RectOffset>(clampSide(m_Padding->get_left()), clampSide(m_Padding->get_right()),
                                           clampSide(m_Padding->get_top()), clampSide(m_Padding->get_bottom()));
        repairs.Add("padding");
    }
    // Missing padding is filled in without being recorded as a repair.
    if (!m_Padding)
        m_Padding = ManagedNew<RectOffset>();
    repairs.Log("LayoutGroup", this);
}

// The base repairs keep their own record, so one component can log once under each class name.
void HorizontalOrVerticalLayoutGroup::OnAfterDeserialize()
{
    LayoutGroup::OnAfterDeserialize();
    StoredValueRepairs repairs;
    repairs.Number(m_Spacing, 0, 0, "spacing");
    repairs.Log("HorizontalOrVerticalLayoutGroup", this);
}

void GridLayoutGroup::OnAfterDeserialize()
{
    LayoutGroup::OnAfterDeserialize();
    StoredValueRepairs repairs;
    repairs.Enum(m_StartCorner, 0, 3, Corner::UpperLeft, "startCorner");
    repairs.Enum(m_StartAxis, 0, 1, Axis::Horizontal, "startAxis");
    repairs.Enum(m_Constraint, 0, 2, Constraint::Flexible, "constraint");
    repairs.Number(m_CellSize.x, 0, 100, "cellSize");
    repairs.Number(m_CellSize.y, 0, 100, "cellSize");
    repairs.Number(m_Spacing.x, 0, 0, "spacing");
    repairs.Number(m_Spacing.y, 0, 0, "spacing");
    // The same lower bound as in set_constraintCount, needed again because a stored count does not
    // pass through the setter.
    if (m_ConstraintCount < 1)
    {
        m_ConstraintCount = 1;
        repairs.Add("constraintCount");
    }
    repairs.Log("GridLayoutGroup", this);
}

// Both modes are checked separately, so one bad value does not reset the other axis.
void ContentSizeFitter::OnAfterDeserialize()
{
    StoredValueRepairs repairs;
    repairs.Enum(m_HorizontalFit, 0, 2, FitMode::Unconstrained, "horizontalFit");
    repairs.Enum(m_VerticalFit, 0, 2, FitMode::Unconstrained, "verticalFit");
    repairs.Log("ContentSizeFitter", this);
}

void AspectRatioFitter::OnAfterDeserialize()
{
    StoredValueRepairs repairs;
    repairs.Enum(m_AspectMode, 0, 4, AspectMode::None, "aspectMode");
    // NaN needs its own test because comparing it with 0 gives false. Zero, negative and NaN
    // ratios all become 1, a square.
    if (std::isnan(m_AspectRatio) || m_AspectRatio <= 0)
    {
        m_AspectRatio = 1;
        repairs.Add("aspectRatio");
    }
    repairs.Log("AspectRatioFitter", this);
}

namespace
{
// Registers the four layout passes as T's own versions. The three concrete groups share it, since
// these are the operations each of them has to supply.
template<typename T>
void DescribeGroupBase(ManagedClassBuilder<T>& c)
{
    c.VirtualMethod(UI_VIRTUAL(T, CalculateLayoutInputHorizontal))
        .VirtualMethod(UI_VIRTUAL(T, CalculateLayoutInputVertical))
        .VirtualMethod(UI_VIRTUAL(T, SetLayoutHorizontal))
        .VirtualMethod(UI_VIRTUAL(T, SetLayoutVertical));
}

// An Attribute call applies to the member added just before it, or to the class when none has been
// added yet, so the order of this chain matters. The former name lets data saved as m_Alignment
// load into m_ChildAlignment. The rect, totals and child list are working state and are not
// serialized; the layout passes fill them again. The class is abstract, so only its concrete
// subclasses can be added to objects.
ManagedClassRegistration<LayoutGroup, EventSystems::UIBehaviour> s_LayoutGroup(
    kUIImageName, kUINamespace, "LayoutGroup", [](ManagedClassBuilder<LayoutGroup>& c) {
        c.Attribute<DisallowMultipleComponent>()
            .Field("m_Padding", &LayoutGroup::m_Padding, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_ChildAlignment", &LayoutGroup::m_ChildAlignment, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(), FormerName("m_Alignment"))
            .Field("m_Rect", &LayoutGroup::m_Rect, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_TotalMinSize", &LayoutGroup::m_TotalMinSize, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_TotalPreferredSize", &LayoutGroup::m_TotalPreferredSize, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_TotalFlexibleSize", &LayoutGroup::m_TotalFlexibleSize, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_RectChildren", &LayoutGroup::m_RectChildren, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_padding", &LayoutGroup::get_padding)
            .Method("set_padding", &LayoutGroup::set_padding)
            .Method("get_childAlignment", &LayoutGroup::get_childAlignment)
            .Method("set_childAlignment", &LayoutGroup::set_childAlignment)
            .Method("get_rectTransform", &LayoutGroup::get_rectTransform)
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, OnEnable))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, OnDisable))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, OnRectTransformDimensionsChange))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, OnDidApplyAnimationProperties))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, CalculateLayoutInputHorizontal))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, get_minWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, get_preferredWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, get_flexibleWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, get_minHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, get_preferredHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, get_flexibleHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, get_layoutPriority))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, OnTransformChildrenChanged))
            .Method("SetDirty", &LayoutGroup::SetDirty)
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, OnBeforeSerialize))
            .VirtualMethod(UI_VIRTUAL(LayoutGroup, OnAfterDeserialize))
            .Implements<ISerializationCallbackReceiver>()
            .Implements<ILayoutElement>()
            .Implements<ILayoutGroup>()
            .Implements<ILayoutController>();
    },
    kManagedClassAbstract);
// Also abstract: it holds the spacing and expansion settings, while the stacking direction comes
// from the two classes registered next.
ManagedClassRegistration<HorizontalOrVerticalLayoutGroup, LayoutGroup> s_HorizontalOrVertical(
    kUIImageName, kUINamespace, "HorizontalOrVerticalLayoutGroup", [](ManagedClassBuilder<HorizontalOrVerticalLayoutGroup>& c) {
        c.Field("m_Spacing", &HorizontalOrVerticalLayoutGroup::m_Spacing, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_ChildForceExpandWidth", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandWidth, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_ChildForceExpandHeight", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandHeight, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Method("get_spacing", &HorizontalOrVerticalLayoutGroup::get_spacing)
            .Method("set_spacing", &HorizontalOrVerticalLayoutGroup::set_spacing)
            .Method("get_childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::get_childForceExpandWidth)
            .Method("set_childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::set_childForceExpandWidth)
            .Method("get_childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::get_childForceExpandHeight)
            .Method("set_childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::set_childForceExpandHeight)
            .VirtualMethod(UI_VIRTUAL(HorizontalOrVerticalLayoutGroup, OnAfterDeserialize));
    },
    kManagedClassAbstract);
// The horizontal and vertical groups store nothing of their own here, so the shared description is
// all they need.
ManagedClassRegistration<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> s_Horizontal(
    kUIImageName, kUINamespace, "HorizontalLayoutGroup", &DescribeGroupBase<HorizontalLayoutGroup>);
ManagedClassRegistration<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> s_Vertical(
    kUIImageName, kUINamespace, "VerticalLayoutGroup", &DescribeGroupBase<VerticalLayoutGroup>);
// The slash marks an enumeration nested in the class named before it.
ManagedEnumRegistration<GridLayoutGroup::Corner> s_Corner(kUIImageName, kUINamespace, "GridLayoutGroup/Corner");
ManagedEnumRegistration<GridLayoutGroup::Axis> s_Axis(kUIImageName, kUINamespace, "GridLayoutGroup/Axis");
ManagedEnumRegistration<GridLayoutGroup::Constraint> s_Constraint(kUIImageName, kUINamespace, "GridLayoutGroup/Constraint");
ManagedClassRegistration<GridLayoutGroup, LayoutGroup> s_Grid(
    kUIImageName, kUINamespace, "GridLayoutGroup", [](ManagedClassBuilder<GridLayoutGroup>& c) {
        c.Field("m_StartCorner", &GridLayoutGroup::m_StartCorner, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_StartAxis", &GridLayoutGroup::m_StartAxis, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_CellSize", &GridLayoutGroup::m_CellSize, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_Spacing", &GridLayoutGroup::m_Spacing, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_Constraint", &GridLayoutGroup::m_Constraint, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_ConstraintCount", &GridLayoutGroup::m_ConstraintCount, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Method("get_constraintCount", &GridLayoutGroup::get_constraintCount)
            .Method("set_constraintCount", &GridLayoutGroup::set_constraintCount)
            .Method("get_cellSize", &GridLayoutGroup::get_cellSize)
            .Method("set_cellSize", &GridLayoutGroup::set_cellSize)
            .VirtualMethod(UI_VIRTUAL(GridLayoutGroup, OnAfterDeserialize));
        // Adds the layout passes to the same builder, after the grid's own members.
        DescribeGroupBase(c);
    });
ManagedEnumRegistration<ContentSizeFitter::FitMode> s_FitMode(kUIImageName, kUINamespace, "ContentSizeFitter/FitMode");
// Registered as a self controller, since it drives its own rect and not those of its children. The
// cached rect is left out of serialization and is looked up again on demand.
ManagedClassRegistration<ContentSizeFitter, EventSystems::UIBehaviour> s_ContentSizeFitter(
    kUIImageName, kUINamespace, "ContentSizeFitter", [](ManagedClassBuilder<ContentSizeFitter>& c) {
        c.Field("m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_VerticalFit", &ContentSizeFitter::m_VerticalFit, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Field("m_Rect", &ContentSizeFitter::m_Rect, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_horizontalFit", &ContentSizeFitter::get_horizontalFit)
            .Method("set_horizontalFit", &ContentSizeFitter::set_horizontalFit)
            .Method("get_verticalFit", &ContentSizeFitter::get_verticalFit)
            .Method("set_verticalFit", &ContentSizeFitter::set_verticalFit)
            .VirtualMethod(UI_VIRTUAL(ContentSizeFitter, OnEnable))
            .VirtualMethod(UI_VIRTUAL(ContentSizeFitter, OnDisable))
            .VirtualMethod(UI_VIRTUAL(ContentSizeFitter, OnRectTransformDimensionsChange))
            .VirtualMethod(UI_VIRTUAL(ContentSizeFitter, SetLayoutHorizontal))
            .VirtualMethod(UI_VIRTUAL(ContentSizeFitter, SetLayoutVertical))
            .VirtualMethod(UI_VIRTUAL(ContentSizeFitter, OnBeforeSerialize))
            .VirtualMethod(UI_VIRTUAL(ContentSizeFitter, OnAfterDeserialize))
            .Implements<ISerializationCallbackReceiver>()
            .Implements<ILayoutSelfController>()
            .Implements<ILayoutController>();
    });
ManagedEnumRegistration<AspectRatioFitter::AspectMode> s_AspectMode(kUIImageName, kUINamespace, "AspectRatioFitter/AspectMode");
// Also a self controller. The mode and ratio are private but marked SerializeField, so they are
// still saved, and OnAfterDeserialize is registered so that they are checked after loading.
ManagedClassRegistration<AspectRatioFitter, EventSystems::UIBehaviour> s_AspectRatioFitter(
    kUIImageName, kUINamespace, "AspectRatioFitter", [](ManagedClassBuilder<AspectRatioFitter>& c) {
        c.Field("m_AspectMode", &AspectRatioFitter::m_AspectMode, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_AspectRatio", &AspectRatioFitter::m_AspectRatio, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Rect", &AspectRatioFitter::m_Rect, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_aspectMode", &AspectRatioFitter::get_aspectMode)
            .Method("set_aspectMode", &AspectRatioFitter::set_aspectMode)
            .Method("get_aspectRatio", &AspectRatioFitter::get_aspectRatio)
            .Method("set_aspectRatio", &AspectRatioFitter::set_aspectRatio)
            .VirtualMethod(UI_VIRTUAL(AspectRatioFitter, OnEnable))
            .VirtualMethod(UI_VIRTUAL(AspectRatioFitter, OnDisable))
            .VirtualMethod(UI_VIRTUAL(AspectRatioFitter, OnRectTransformDimensionsChange))
            .VirtualMethod(UI_VIRTUAL(AspectRatioFitter, SetLayoutHorizontal))
            .VirtualMethod(UI_VIRTUAL(AspectRatioFitter, SetLayoutVertical))
            .VirtualMethod(UI_VIRTUAL(AspectRatioFitter, OnBeforeSerialize))
            .VirtualMethod(UI_VIRTUAL(AspectRatioFitter, OnAfterDeserialize))
            .Implements<ISerializationCallbackReceiver>()
            .Implements<ILayoutSelfController>()
            .Implements<ILayoutController>();
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(LayoutGroups)
