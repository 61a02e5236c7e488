// Script API: the automatic GUI layout: options, entries, groups, scroll groups and word-wrap
// sizers, the layout utility that records a tree in the layout event and replays it in later
// events, and GUILayout's controls over it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/IMGUI/IMGUIText.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

// Screen's own header clashes with the texture API's; the two sizes are read directly.
ManagedInternalCall<int32_t (*)()> s_ScreenWidth("VeltoEngine.Screen::get_width()");
ManagedInternalCall<int32_t (*)()> s_ScreenHeight("VeltoEngine.Screen::get_height()");
ManagedInternalCall<Rect (*)(int32_t)> s_GetWindowRect("VeltoEngine.GUILayoutUtility::Internal_GetWindowRect(System.Int32)");
ManagedInternalCall<void (*)(int32_t, const Rect*)> s_MoveWindow("VeltoEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow");

enum EntryKind
{
    kPlainEntry,
    kGroupEntry,
    kScrollGroupEntry,
    kWordWrapEntry
};

// Equality is asked first, so an exact class counts as derived from itself.
bool IsOrDerives(ManagedClass* klass, ManagedClass* base)
{
    return klass == base || ManagedClassIsSubclassOf(klass, base);
}

struct EntryClasses
{
    ManagedClass* plain = ManagedClassOf<GUILayoutEntry>();
    ManagedClass* group = ManagedClassOf<GUILayoutGroup>();
    ManagedClass* scroll = ManagedClassOf<GUIScrollGroup>();
    ManagedClass* sizer = ManagedClassOf<GUIWordWrapSizer>();
};

// The four classes are looked up once, at the first call, because the static sits inside the
// function. Loops ask once and hand the reference to KindOf, which keeps the initialisation check
// out of the work done per entry.
[[gnu::always_inline]] inline const EntryClasses& Classes()
{
    static const EntryClasses classes;
    return classes;
}

EntryKind KindOfDerived(ManagedClass* klass)
{
    const EntryClasses& classes = Classes();
    // The scroll test has to come before the group test. GUIScrollGroup is registered with
    // GUILayoutGroup as its base, so asking for a group first would report a scroll group as a
    // plain one, and its scroll sizes and client area would not be worked out.
    if (IsOrDerives(klass, classes.scroll))
        return kScrollGroupEntry;
    if (IsOrDerives(klass, classes.group))
        return kGroupEntry;
    if (IsOrDerives(klass, classes.sizer))
        return kWordWrapEntry;
    return kPlainEntry;
}

// Asked for every entry in every pass: the two exact classes inline, the derived ones out of line.
[[gnu::always_inline]] inline EntryKind KindOf(GUILayoutEntry* entry, const EntryClasses& classes)
{
    ManagedClass* klass = entry ? entry->m_Class : nullptr;
    if (klass == classes.plain)
        return kPlainEntry;
    if (klass == classes.group)
        return kGroupEntry;
    return KindOfDerived(klass);
}

[[gnu::always_inline]] inline EntryKind KindOf(GUILayoutEntry* entry) { return KindOf(entry, Classes()); }

bool IsGroupKind(EntryKind kind) { return kind == kGroupEntry || kind == kScrollGroupEntry; }

// The two sides of an offset along one axis: left and right, or top and bottom.
struct Span
{
    // Both sides are whole pixels, as RectOffset gives them; sums are turned to float where they
    // meet sizes.
    int32_t near, far;
    int32_t Total() const { return near + far; }
};

// The layout runs each pass once along X (widths, horizontal places) and once along Y (heights,
// vertical places); Along<A> names the fields and sides of axis A.
enum class Axis
{
    X,
    Y
};

// The choice hangs on a compile-time constant, so one body of each pass serves both axes. The
// accessors return references, which lets a pass read and write the field in place.
template<Axis A>
struct Along
{
    static constexpr bool kX = A == Axis::X;
    static float& Min(GUILayoutEntry& e) { return kX ? e.minWidth : e.minHeight; }
    static float& Max(GUILayoutEntry& e) { return kX ? e.maxWidth : e.maxHeight; }
    // This is a number of shares, not a flag: a style gives 0 or 1, a group adds up its
    // children's, and FlexibleSpace asks for 10000.
    static int32_t& Stretch(GUILayoutEntry& e) { return kX ? e.stretchWidth : e.stretchHeight; }
    static void Place(GUILayoutEntry& e, float position, float size)
    {
        (kX ? e.rect.m_XMin : e.rect.m_YMin) = position;
        (kX ? e.rect.m_Width : e.rect.m_Height) = size;
    }
    static float& ChildMin(GUILayoutGroup& g) { return kX ? g.childMinWidth : g.childMinHeight; }
    static float& ChildMax(GUILayoutGroup& g) { return kX ? g.childMaxWidth : g.childMaxHeight; }
    static int32_t& Stretchable(GUILayoutGroup& g) { return kX ? g.stretchableCountX : g.stretchableCountY; }
    // Whether the group's children follow one another along this axis (else they stand side by
    // side across it, and the largest decides).
    static bool InLine(const GUILayoutGroup& g) { return kX ? !g.isVertical : g.isVertical; }
    // An option of the other axis makes an unstyled group pad as a styled one does.
    static bool OtherAxisOptionGiven(const GUILayoutGroup& g) { return kX ? g.heightOptionGiven : g.widthOptionGiven; }
    static Span SpanOf(Ref<RectOffset> o)
    {
        if constexpr (kX)
            return {o->get_left(), o->get_right()};
        else
            return {o->get_top(), o->get_bottom()};
    }
    static void SetSpan(Ref<RectOffset> o, Span span)
    {
        if constexpr (kX)
        {
            o->set_left(span.near);
            o->set_right(span.far);
        }
        else
        {
            o->set_top(span.near);
            o->set_bottom(span.far);
        }
    }
    static float Fixed(Ref<GUIStyle> style) { return kX ? style->get_fixedWidth() : style->get_fixedHeight(); }
    static bool StyleStretches(Ref<GUIStyle> style) { return kX ? style->get_stretchWidth() : style->get_stretchHeight(); }
    // Children side by side across a row count their margins in the widest width; across a column
    // the tallest height is taken without them.
    static constexpr bool kCrossSizeWithMargins = kX;
};

// A group's children as the passes walk them: no pass adds or removes entries.
class Children
{
public:
    // The item array's address and the count are taken once. Adding an entry during a pass could
    // make the list move to another array, and this view would go on reading the old one.
    explicit Children(GUILayoutGroup& group)
        : m_Items(group.entries->_items.Get() ? group.entries->_items.Get()->Elements() : nullptr),
          m_Count(group.entries->get_Count())
    {
    }
    int32_t Count() const { return m_Count; }
    GUILayoutEntry* operator[](int32_t i) const { return m_Items[i].operator->(); }

private:
    Ref<GUILayoutEntry>* m_Items;
    int32_t m_Count;
};

// The lower bound wins when the bounds cross.
float ClampLowFirst(float value, float low, float high)
{
    // The low bound is tested first, so crossed bounds have a defined result: ClampLowFirst(50,
    // 80, 60) gives 80. std::clamp requires low not to exceed high, which entries with given sizes
    // cannot promise.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}


// Halves away from zero, as std::round, without the library call it makes on this target: below
// 2^23 the truncation and the fraction left are exact; larger values, infinities and NaN are their
// own rounding. The sign goes over in the integer unit: copysign's vector masks made g++ reload a
// value it had just stored, a stall per placed entry.
float RoundAway(float value)
{
    // The test is a negated less-than so that NaN, for which the comparison is false, also returns
    // here. Converting NaN or a value beyond int32_t to an integer on the next step would be
    // undefined.
    if (!(std::fabs(value) < 8388608.0f))
        return value;
    // The cast drops the fraction towards zero. For 2.5 it gives 2 with 0.5 left, which steps up
    // to 3; for -2.5 it gives -2 with -0.5 left, which steps down to -3.
    float whole = float(int32_t(value));
    const float fraction = value - whole;
    if (fraction >= 0.5f)
        whole += 1.0f;
    else if (fraction <= -0.5f)
        whole -= 1.0f;
    // The input's sign is put on the result because the integer step loses it near zero: -0.3
    // truncates to plain 0, and std::round gives -0.0.
    const uint32_t sign = std::bit_cast<uint32_t>(value) & 0x80000000u;
    return std::bit_cast<float>((std::bit_cast<uint32_t>(whole) & 0x7fffffffu) | sign);
}

const char* EventTypeName(int32_t type)
{
    // The position in this table is the event type's number, so the order must follow the
    // enumeration, and the bound 17 below must change together with the number of names. Any other
    // number reads as "Unknown".
    static const char* const kNames[] = {"MouseDown", "MouseUp", "MouseMove", "MouseDrag", "KeyDown", "KeyUp",
                                         "ScrollWheel", "Repaint", "Layout", "DragUpdated", "DragPerform",
                                         "Ignore", "Used", "ValidateCommand", "ExecuteCommand", "DragExited",
                                         "ContextClick"};
    return type >= 0 && type < 17 ? kNames[type] : "Unknown";
}

// Whether an entry is a space: the space style is fetched where a loop first asks, since fetching
// may create it.
class SpacerTest
{
public:
    bool operator()(GUILayoutEntry* entry)
    {
        // The test compares addresses, not settings: an entry is a space when it carries the one
        // style object that get_spaceStyle hands out. The address is kept for the loop that owns
        // this object.
        if (!m_Space)
            m_Space = GUILayoutUtility::get_spaceStyle().Get();
        return entry->m_Style.Get() == m_Space;
    }

private:
    GUIStyle* m_Space = nullptr;
};

// What a pass reads of the styles along its axis. No pass writes a style, so each style's
// margin, padding, fixed size and stretch flag are read once a pass, where first asked; a group's
// own margin changes as it measures and is read each time.
template<Axis A>
class StyleReads
{
public:
    // A group answers with its ownMargin instead of its style's margin, because MeasureGroup may
    // have replaced it with the margins of the group's outermost children.
    Span Margin(GUILayoutEntry* entry, EntryKind kind)
    {
        if (IsGroupKind(kind))
            return Along<A>::SpanOf(static_cast<GUILayoutGroup*>(entry)->ownMargin);
        return StyleMargin(entry->m_Style.operator->());
    }
    Span StyleMargin(GUIStyle* style)
    {
        Read& read = Of(style);
        // Margins and sizes have a done bit each, so a style asked for its margin alone does not
        // pay for reading its padding, fixed size and stretch flag.
        if (!(read.done & kMargin))
        {
            read.margin = Along<A>::SpanOf(read.style->get_margin());
            read.done |= kMargin;
        }
        return read.margin;
    }
    Span Padding(const Ref<GUIStyle>& style) { return Sizes(style).padding; }
    int32_t PaddingTotal(const Ref<GUIStyle>& style) { return Sizes(style).paddingTotal; }
    float Fixed(const Ref<GUIStyle>& style) { return Sizes(style).fixed; }
    bool Stretches(const Ref<GUIStyle>& style) { return Sizes(style).stretches; }

private:
    enum : uint8_t
    {
        kMargin = 1,
        kSizes = 2
    };
    struct Read
    {
        GUIStyle* style = nullptr;
        uint8_t done = 0;
        Span margin{0, 0}, padding{0, 0};
        int32_t paddingTotal = 0;
        float fixed = 0;
        bool stretches = false;
    };
    Read& Of(GUIStyle* style)
    {
        // The address picks one slot, with no probing. Styles at 0x1000 and 0x1080 both fall in
        // slot 0, and the later one evicts the earlier; the cost is another read, not a wrong
        // answer, since the style is compared. The returned reference must be used before the next
        // lookup, which may overwrite the slot.
        Read& read = m_Reads[(uintptr_t(style) >> 4) % kSlots];
        if (read.style != style)
            read = Read{style};
        return read;
    }
    Read& Sizes(const Ref<GUIStyle>& style)
    {
        Read& read = Of(style.operator->());
        // Whatever a pass may ask besides the margin is fetched together, so Padding,
        // PaddingTotal, Fixed and Stretches on one style read it once as long as it keeps its
        // slot.
        if (!(read.done & kSizes))
        {
            Ref<RectOffset> padding = read.style->get_padding();
            read.padding = Along<A>::SpanOf(padding);
            read.paddingTotal = Along<A>::kX ? padding->get_horizontal() : padding->get_vertical();
            read.fixed = Along<A>::Fixed(style);
            read.stretches = Along<A>::StyleStretches(style);
            read.done |= kSizes;
        }
        return read;
    }

    static constexpr size_t kSlots = 8;
    Read m_Reads[kSlots];
};

// The margins of one loop's children: siblings mostly share a style, so the last one answers at
// once and the pass's reads the others.
template<Axis A>
class SiblingMargins
{
public:
    explicit SiblingMargins(StyleReads<A>& styles) : m_Styles(styles) {}
    Span operator()(GUILayoutEntry* entry, EntryKind kind)
    {
        // Groups leave the remembered style untouched, so a group standing between two buttons of
        // the same style does not force another lookup for the second button.
        if (IsGroupKind(kind))
            return Along<A>::SpanOf(static_cast<GUILayoutGroup*>(entry)->ownMargin);
        GUIStyle* style = entry->m_Style.operator->();
        if (style != m_Style)
        {
            m_Span = m_Styles.StyleMargin(style);
            m_Style = style;
        }
        return m_Span;
    }

private:
    StyleReads<A>& m_Styles;
    GUIStyle* m_Style = nullptr;
    Span m_Span{0, 0};
};

template<Axis A>
void MeasureGroup(GUILayoutGroup& group, StyleReads<A>& styles);
template<Axis A>
void PlaceGroup(GUILayoutGroup& group, float position, float size, StyleReads<A>& styles);
template<Axis A>
void MeasureScrollGroup(GUIScrollGroup& scroll, StyleReads<A>& styles);

// The entries' dispatch on a kind already asked.
template<Axis A>
void MeasureOf(GUILayoutEntry* entry, EntryKind kind, StyleReads<A>& styles)
{
    // A plain entry has nothing to measure: its sizes were settled when it was built from its
    // content, style and options.
    switch (kind)
    {
    case kGroupEntry: MeasureGroup<A>(*static_cast<GUILayoutGroup*>(entry), styles); break;
    case kScrollGroupEntry: MeasureScrollGroup<A>(*static_cast<GUIScrollGroup*>(entry), styles); break;
    // A sizer's height depends on rect.m_Width, so the pass along X must have been placed before
    // this pass along Y runs.
    case kWordWrapEntry:
        if constexpr (A == Axis::X)
            static_cast<GUIWordWrapSizer*>(entry)->SizerCalcWidth();
        else
            static_cast<GUIWordWrapSizer*>(entry)->SizerCalcHeight();
        break;
    case kPlainEntry: break;
    }
}

template<Axis A>
void PlaceOf(GUILayoutEntry* entry, EntryKind kind, float position, float size, StyleReads<A>& styles)
{
    switch (kind)
    {
    case kGroupEntry: PlaceGroup<A>(*static_cast<GUILayoutGroup*>(entry), position, size, styles); break;
    // A scroll group goes through its own methods, which decide about scroll bars before placing
    // children. They begin style reads of their own and do not take this pass's.
    case kScrollGroupEntry:
        if constexpr (A == Axis::X)
            static_cast<GUIScrollGroup*>(entry)->ScrollSetHorizontal(position, size);
        else
            static_cast<GUIScrollGroup*>(entry)->ScrollSetVertical(position, size);
        break;
    // Plain entries and word-wrap sizers have no children, so writing the rectangle is the whole
    // job.
    default: Along<A>::Place(*entry, position, size); break;
    }
}

// What measuring a group's children along one axis gives: their least and largest sizes with
// the gaps between them, their stretch shares, and the margins at the group's two edges.
struct ChildSizes
{
    float min = 0, max = 0;
    int32_t stretchable = 0;
    Span edge{0, 0};
};

// Measures each child along A and hands it on with its margins and whether it is a space; the
// stretch shares add up here.
template<Axis A, class Take>
int32_t MeasureChildren(const Children& children, StyleReads<A>& styles, Take&& take)
{
    const EntryClasses& classes = Classes();
    SiblingMargins<A> marginOf(styles);
    SpacerTest isSpacer;
    int32_t stretchable = 0;
    for (int32_t i = 0; i < children.Count(); ++i)
    {
        GUILayoutEntry* child = children[i];
        const EntryKind kind = KindOf(child, classes);
        // The child is measured before its margin and shares are read, and the order matters.
        // Measuring an unstyled group can rewrite its ownMargin and adds its children's shares to
        // its own, so reading either first would pick up values from before the pass.
        MeasureOf<A>(child, kind, styles);
        const Span m = marginOf(child, kind);
        take(*child, m, isSpacer(child));
        // Spaces count here too, which is how a flexible space gets its part of the room left
        // over.
        stretchable += Along<A>::Stretch(*child);
    }
    return stretchable;
}

// Children side by side across the axis: the largest decides, the edges take the least margins.
template<Axis A>
ChildSizes MeasureAcross(const Children& children, StyleReads<A>& styles)
{
    using L = Along<A>;
    ChildSizes out;
    bool first = true;
    out.stretchable = MeasureChildren<A>(children, styles, [&](GUILayoutEntry& child, Span m, bool spacer) {
        // A space has no say across the axis: in a row it affects neither the height nor the edge
        // margins. A group holding nothing but spaces therefore measures 0 here.
        if (spacer)
            return;
        if (first)
            out.edge = m;
        else
        {
            out.edge.near = std::min(m.near, out.edge.near);
            out.edge.far = std::min(m.far, out.edge.far);
        }
        if constexpr (L::kCrossSizeWithMargins)
        {
            // Each width is compared together with its margins. Take a child of 100 with margins 4
            // and 4, and one of 90 with margins 10 and 10: 108 against 110, so the second decides
            // although it is narrower.
            out.min = std::max(L::Min(child) + float(m.Total()), out.min);
            out.max = std::max(L::Max(child) + float(m.Total()), out.max);
        }
        else
        {
            out.min = std::max(L::Min(child), out.min);
            out.max = std::max(L::Max(child), out.max);
        }
        first = false;
    });
    if constexpr (L::kCrossSizeWithMargins)
    {
        // The least margins at each edge lie outside the children's area, so they come off again.
        // With widest width 110 and edge margins 4 and 4, 102 remains, which still holds a child
        // of 90 set 6 in from either side.
        out.min -= float(out.edge.Total());
        out.max -= float(out.edge.Total());
    }
    return out;
}

// Children one after another along the axis: sizes add up with the spacing and, between two
// children, the larger of the margins that meet.
template<Axis A>
ChildSizes MeasureInLine(const Children& children, float spacing, StyleReads<A>& styles)
{
    using L = Along<A>;
    ChildSizes out;
    bool first = true;
    int32_t lastMargin = 0;
    out.stretchable = MeasureChildren<A>(children, styles, [&](GUILayoutEntry& child, Span m, bool spacer) {
        // A space adds its bare size, without spacing or margin, and leaves lastMargin alone. The
        // controls on its two sides therefore still join their margins: with margins of 4 each and
        // a space of 10 between them, the gap is 14.
        if (spacer)
        {
            out.min += L::Min(child);
            out.max += L::Max(child);
            return;
        }
        // Margins that meet overlap instead of adding up. The first child gets no gap, since its
        // near margin goes out as the edge. Heights 20 and 30, all margins 4 and spacing 5 give 25
        // + 39 = 64, and 59 once the last spacing is taken off below.
        const float gap = first ? 0.0f : float(std::max(lastMargin, m.near));
        out.min += L::Min(child) + spacing + gap;
        out.max += L::Max(child) + spacing + gap;
        lastMargin = m.far;
        first = false;
    });
    out.min -= spacing;
    out.max -= spacing;
    // The near edge comes from the very first child, even when it is a space, while the far edge
    // is the margin of the last child that is not one.
    out.edge.near = styles.Margin(children[0], KindOf(children[0], Classes())).near;
    out.edge.far = lastMargin;
    return out;
}

// Measures a group along A: its children, then its own least and largest size with its padding
// (an unstyled group without an option of the other axis hands its children's edge margins out
// as its own instead), its stretch shares and its style's fixed size.
template<Axis A>
void MeasureGroup(GUILayoutGroup& group, StyleReads<A>& styles)
{
    using L = Along<A>;
    const Children children(group);
    // An empty group is as large as its style's padding, least and largest alike. The assignment
    // replaces whatever sizes the group had, and the child sums below are not touched.
    if (children.Count() == 0)
    {
        L::Max(group) = L::Min(group) = float(styles.PaddingTotal(group.m_Style));
        return;
    }
    const ChildSizes c = L::InLine(group) ? MeasureInLine<A>(children, group.spacing, styles)
                                          : MeasureAcross<A>(children, styles);
    // The sums are kept on the group because PlaceInLine shares the room out from them later;
    // placing a group relies on its having been measured along the same axis.
    L::ChildMin(group) = c.min;
    L::ChildMax(group) = c.max;
    L::Stretchable(group) = c.stretchable;

    float nearPad = 0, farPad = 0;
    // The style is compared by address with the shared none style. A styled group draws its own
    // edge, so margins turn into inner room; a bare one is invisible, so its children's margins
    // should meet the neighbours outside directly.
    if (group.m_Style.Get() != GUIStyle::get_none().Get() || L::OtherAxisOptionGiven(group))
    {
        const Span p = styles.Padding(group.m_Style);
        // Padding and the edge margin overlap, and the larger wins: padding 6 with a child margin
        // of 4 keeps 6, with a child margin of 10 it becomes 10.
        nearPad = float(std::max(p.near, c.edge.near));
        farPad = float(std::max(p.far, c.edge.far));
    }
    else
        L::SetSpan(group.ownMargin, c.edge);
    // A least size that was given before counts as a floor. With 100 given and children of 60 plus
    // padding 6 and 6, the result is 100 and not 72; with children of 120 it grows to 132.
    L::Min(group) = std::max(L::Min(group), c.min + nearPad + farPad);
    // A largest size of 0 means that none was given. In that case the group takes its size from
    // its children and inherits their shares; a given one stops it from stretching. Shares are
    // added to what stretch options had put there, so measuring the same group again does not give
    // the same shares.
    if (L::Max(group) == 0)
    {
        L::Stretch(group) += c.stretchable + (styles.Stretches(group.m_Style) ? 1 : 0);
        L::Max(group) = c.max + nearPad + farPad;
    }
    else
        L::Stretch(group) = 0;
    L::Max(group) = std::max(L::Max(group), L::Min(group));
    const float fixed = styles.Fixed(group.m_Style);
    // A fixed size in the style is applied last and beats children, padding and options along this
    // axis. Zero means that the style fixes nothing.
    if (fixed != 0)
    {
        L::Max(group) = L::Min(group) = fixed;
        L::Stretch(group) = 0;
    }
}

// Children across the axis each fill the group less their margins (or the padding, in a styled
// group), within their least and largest sizes unless they stretch.
template<Axis A>
void PlaceAcross(GUILayoutGroup& group, const Children& children, float position, float size, Span padding,
                 bool styled, StyleReads<A>& styles)
{
    using L = Along<A>;
    const EntryClasses& classes = Classes();
    const Span own = L::SpanOf(group.ownMargin);
    SiblingMargins<A> marginOf(styles);
    for (int32_t i = 0; i < children.Count(); ++i)
    {
        GUILayoutEntry* child = children[i];
        const EntryKind kind = KindOf(child, classes);
        const Span m = marginOf(child, kind);
        float childPosition, childSize;
        if (styled)
        {
            // In a styled group the larger of margin and padding counts on each side. With size
            // 200, margins 4 and 4, and padding 10 and 2, the child starts 10 in and gets 200 - 4
            // - 10 = 186.
            const float nearMargin = float(std::max(m.near, padding.near));
            childPosition = position + nearMargin;
            childSize = size - float(std::max(m.far, padding.far)) - nearMargin;
        }
        else
        {
            // A bare group's own margins are its children's least ones, so a child's margin is
            // taken relative to them. With own margins 4 and 4, a child with margins 4 fills the
            // group exactly, while one with margins 10 starts 6 in and is 12 smaller.
            childPosition = position - float(own.near) + float(m.near);
            childSize = size + float(own.Total()) - float(m.Total());
        }
        // A child that stretches takes the full size even beyond its largest; any other stays
        // within its bounds, with the least size winning when the group is too small.
        if (L::Stretch(*child) == 0)
            childSize = ClampLowFirst(childSize, L::Min(*child), L::Max(*child));
        PlaceOf<A>(child, kind, childPosition, childSize, styles);
    }
}

// Children along the axis share the size: from least towards largest by one scale, then what is
// left by their stretch shares; margins that meet give the larger gap; places and sizes round.
template<Axis A>
void PlaceInLine(GUILayoutGroup& group, const Children& children, float position, float size, Span padding,
                 bool styled, StyleReads<A>& styles)
{
    using L = Along<A>;
    const EntryClasses& classes = Classes();
    const int32_t count = children.Count();
    // The inset mirrors MeasureGroup: the outermost children's margins count only as far as they
    // exceed the padding. A bare group has no inset, because those margins already lie outside its
    // rectangle.
    if (styled)
    {
        float nearMargin = float(padding.near), farMargin = float(padding.far);
        nearMargin = std::max(nearMargin, float(styles.Margin(children[0], KindOf(children[0], classes)).near));
        farMargin = std::max(farMargin, float(styles.Margin(children[count - 1], KindOf(children[count - 1], classes)).far));
        position += nearMargin;
        size -= nearMargin + farMargin;
    }
    const float childMin = L::ChildMin(group), childMax = L::ChildMax(group);
    const int32_t stretchable = L::Stretchable(group);
    const float toDistribute = size - group.spacing * float(count - 1);
    float scale = 0;
    // When the two sums are equal there is nothing to scale and the division would be by zero, so
    // the scale stays 0. With sums 100 and 200 and 150 to hand out, the scale is 0.5 and each
    // child stands halfway between its least and largest size.
    if (childMin != childMax)
        scale = std::clamp((toDistribute - childMin) / (childMax - childMin), 0.0f, 1.0f);
    float perShare = 0;
    // Shares are paid out once the room exceeds the sum of the largest sizes. With 300 to hand
    // out, a sum of 200 and two shares, one share is worth 50. The test for a positive count also
    // guards the division.
    if (toDistribute > childMax && stretchable > 0)
        perShare = (toDistribute - childMax) / float(stretchable);
    int32_t lastMargin = 0;
    bool first = true;
    SiblingMargins<A> marginOf(styles);
    SpacerTest isSpacer;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = children[i];
        const EntryKind kind = KindOf(child, classes);
        const float childSize =
            L::Min(*child) + (L::Max(*child) - L::Min(*child)) * scale + perShare * float(L::Stretch(*child));
        // A space moves the position by its size alone. As lastMargin is left as it was, the
        // margins on its two sides still merge into the larger one, which matches how
        // MeasureInLine counted them.
        if (!isSpacer(child))
        {
            const Span m = marginOf(child, kind);
            // The first child that is not a space adds no margin here: it was applied as the inset
            // above, or lies outside a bare group.
            position += float(std::max(lastMargin, first ? 0 : m.near));
            lastMargin = m.far;
            first = false;
        }
        // The rounded values go to the child, while the running position stays unrounded, so
        // errors do not pile up. Three children of 33.4 with no gaps land at 0, 33 and 67; summing
        // rounded sizes would put the third at 66.
        PlaceOf<A>(child, kind, RoundAway(position), RoundAway(childSize), styles);
        position += childSize + group.spacing;
    }
}

// Places a group at position with size along A, then its children inside it.
template<Axis A>
void PlaceGroup(GUILayoutGroup& group, float position, float size, StyleReads<A>& styles)
{
    using L = Along<A>;
    // The group's rectangle is written before any child is placed, and also before resetCoords is
    // looked at, so it holds the position given by the parent.
    L::Place(group, position, size);
    const Children children(group);
    // An empty group places only itself.
    if (children.Count() == 0)
        return;
    // With resetCoords the children count from 0 along this axis instead of from the group's own
    // position, so their rectangles are relative to the group.
    if (group.resetCoords)
        position = 0;
    const Span padding = styles.Padding(group.m_Style);
    const bool styled = group.m_Style.Get() != GUIStyle::get_none().Get();
    if (L::InLine(group))
        PlaceInLine<A>(group, children, position, size, padding, styled, styles);
    else
        PlaceAcross<A>(group, children, position, size, padding, styled, styles);
}

// A scroll group measures as its group, keeping the measure for its placing; a scrolling axis
// then asks at most 32 of its parent unless sizes were given. Along Y a horizontal bar the
// placing along X found adds its height.
template<Axis A>
void MeasureScrollGroup(GUIScrollGroup& scroll, StyleReads<A>& styles)
{
    using L = Along<A>;
    const bool scrolls = L::kX ? scroll.allowHorizontalScroll : scroll.allowVerticalScroll;
    float& calcMin = L::kX ? scroll.calcMinWidth : scroll.calcMinHeight;
    float& calcMax = L::kX ? scroll.calcMaxWidth : scroll.calcMaxHeight;
    // The sizes found here are those given by options, or 0. On a scrolling axis both are cleared
    // first, so that MeasureGroup reports what the content itself needs; the given sizes are
    // brought back at the end.
    const float keptMin = L::Min(scroll), keptMax = L::Max(scroll);
    if (scrolls)
        L::Min(scroll) = L::Max(scroll) = 0;
    MeasureGroup<A>(scroll, styles);
    // The content's measure is recorded before the bar is added and before the cap, because the
    // placing methods compare it with the visible room to decide whether the content overflows.
    calcMin = L::Min(scroll);
    calcMax = L::Max(scroll);
    // The flag is written by ScrollSetHorizontal, so the height pass gives a proper answer only
    // after the width pass has been measured and placed.
    if constexpr (A == Axis::Y)
        if (scroll.needsHorizontalScrollbar)
        {
            const float bar =
                scroll.horizontalScrollbar->get_fixedHeight() + float(scroll.horizontalScrollbar->get_margin()->get_top());
            scroll.minHeight += bar;
            scroll.maxHeight += bar;
        }
    if (scrolls)
    {
        // A view that scrolls may be smaller than its content. Content needing 500 asks the parent
        // for 32, content needing 20 still asks for 20, and a given least size replaces either.
        if (L::Min(scroll) > 32)
            L::Min(scroll) = 32;
        if (keptMin != 0)
            L::Min(scroll) = keptMin;
        // A given largest size replaces the content's and also stops the group from taking shares
        // of spare room.
        if (keptMax != 0)
        {
            L::Max(scroll) = keptMax;
            L::Stretch(scroll) = 0;
        }
    }
}

// Every entry below a group, for the scroll group's second height pass.
void CollectStretchHeights(GUILayoutEntry* entry, std::vector<std::pair<GUILayoutEntry*, int32_t>>& out)
{
    // The entry itself is recorded before its children, so the scroll group's own value is kept
    // along with those of the tree beneath it. The raw pointers are meant for use while that tree
    // stays in place.
    out.emplace_back(entry, entry->stretchHeight);
    const EntryKind kind = KindOf(entry);
    if (kind != kGroupEntry && kind != kScrollGroupEntry)
        return;
    GUILayoutGroup* group = static_cast<GUILayoutGroup*>(entry);
    for (int32_t i = 0; i < group->entries->get_Count(); ++i)
        CollectStretchHeights((*group->entries)[i].Get(), out);
}

int32_t CurrentEventType() { return Event::get_current()->get_type(); }

// Wraps a single option in the array form that entries take their options in.
Ref<GUILayoutOptions> OneOption(Ref<GUILayoutOption> option)
{
    Ref<GUILayoutOptions> options = GUILayoutOptions::New(1);
    (*options)[0] = option;
    return options;
}
} // namespace

// GUILayoutOption

float GUILayoutOption::FloatValue()
{
    // The boxed class must match exactly and no number is converted: an option holding a boxed int
    // raises the invalid cast here, even though its value would fit a float.
    if (!value || ManagedObjectGetClass(value.Get()) != ManagedClassOfValue<float>())
        ManagedRaiseInvalidCast("Specified cast is not valid.");
    return *static_cast<float*>(ManagedUnbox(value.Get()));
}

int32_t GUILayoutOption::IntValue()
{
    if (!value || ManagedObjectGetClass(value.Get()) != ManagedClassOfValue<int32_t>())
        ManagedRaiseInvalidCast("Specified cast is not valid.");
    return *static_cast<int32_t*>(ManagedUnbox(value.Get()));
}

// GUILayoutEntry

GUILayoutEntry::GUILayoutEntry(float inMinWidth, float inMaxWidth, float inMinHeight, float inMaxHeight,
                               Ref<GUIStyle> style)
    : minWidth(inMinWidth), maxWidth(inMaxWidth), minHeight(inMinHeight), maxHeight(inMaxHeight)
{
    // A null style becomes the shared none style first, because applying the settings calls
    // through it.
    if (!style)
        style = GUIStyle::get_none();
    m_Style = style;
    EntryApplyStyleSettings(style);
}

GUILayoutEntry::GUILayoutEntry(float inMinWidth, float inMaxWidth, float inMinHeight, float inMaxHeight,
                               Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
    : minWidth(inMinWidth), maxWidth(inMaxWidth), minHeight(inMinHeight), maxHeight(inMaxHeight)
{
    m_Style = style;
    // The style goes first and options second, so that options win: a stretching style with
    // Width(100) sets stretchWidth to 1 and then back to 0. Both calls name the entry's own
    // version instead of dispatching on the class, since NewEntry writes the class pointer back
    // only after this constructor has run.
    EntryApplyStyleSettings(style);
    EntryApplyOptions(options);
}

void GUILayoutEntry::set_style(Ref<GUIStyle> value)
{
    m_Style = value;
    // Going through the dispatching call means that a group given another style also copies that
    // style's margin into its ownMargin.
    ApplyStyleSettings(value);
}

Ref<RectOffset> GUILayoutEntry::get_margin()
{
    const EntryKind kind = KindOf(this);
    if (kind == kGroupEntry || kind == kScrollGroupEntry)
        return static_cast<GUILayoutGroup*>(this)->ownMargin;
    return m_Style->get_margin();
}

// Each call is a pass of its own: what it reads of the styles is read again.
void GUILayoutEntry::CalcWidth()
{
    StyleReads<Axis::X> styles;
    MeasureOf<Axis::X>(this, KindOf(this), styles);
}
void GUILayoutEntry::CalcHeight()
{
    StyleReads<Axis::Y> styles;
    MeasureOf<Axis::Y>(this, KindOf(this), styles);
}
void GUILayoutEntry::SetHorizontal(float x, float width)
{
    StyleReads<Axis::X> styles;
    PlaceOf<Axis::X>(this, KindOf(this), x, width, styles);
}
void GUILayoutEntry::SetVertical(float y, float height)
{
    StyleReads<Axis::Y> styles;
    PlaceOf<Axis::Y>(this, KindOf(this), y, height, styles);
}

void GUILayoutEntry::ApplyStyleSettings(Ref<GUIStyle> style)
{
    const EntryKind kind = KindOf(this);
    if (kind == kGroupEntry || kind == kScrollGroupEntry)
        static_cast<GUILayoutGroup*>(this)->GroupApplyStyleSettings(style);
    else
        EntryApplyStyleSettings(style);
}

void GUILayoutEntry::ApplyOptions(Ref<GUILayoutOptions> options)
{
    const EntryKind kind = KindOf(this);
    if (kind == kGroupEntry || kind == kScrollGroupEntry)
        static_cast<GUILayoutGroup*>(this)->GroupApplyOptions(options);
    else
        EntryApplyOptions(options);
}

void GUILayoutEntry::EntryApplyStyleSettings(Ref<GUIStyle> style)
{
    float fixedSize[2];
    int32_t stretch[2];
    style->GetLayoutSizing(fixedSize, stretch);
    // A fixed size beats the style's stretch flag on the same axis: a style fixed at 80 wide with
    // stretching on still gives 0. The flag becomes a share count of 1 or 0.
    stretchWidth = fixedSize[0] == 0 && stretch[0] != 0 ? 1 : 0;
    stretchHeight = fixedSize[1] == 0 && stretch[1] != 0 ? 1 : 0;
    m_Style = style;
}

void GUILayoutEntry::EntryApplyOptions(Ref<GUILayoutOptions> options)
{
    if (!options)
        return;
    // Options apply in the order given, and the later one wins a conflict. A least width of 200
    // followed by a largest of 150 ends at 150 for both; the other order ends at 200 for both.
    for (int32_t i = 0; i < options->get_Length(); ++i)
    {
        Ref<GUILayoutOption> option = (*options)[i];
        switch (option->type)
        {
        case GUILayoutOption::fixedWidth:
            minWidth = maxWidth = option->FloatValue();
            stretchWidth = 0;
            break;
        case GUILayoutOption::fixedHeight:
            minHeight = maxHeight = option->FloatValue();
            stretchHeight = 0;
            break;
        case GUILayoutOption::minWidth:
            // The maximum is raised to the new minimum when it is lower, and a maximum still at 0
            // counts as lower: a least width of 100 then leaves both at 100. Unlike the fixed and
            // largest sizes, a least size leaves stretching as it was.
            minWidth = option->FloatValue();
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        case GUILayoutOption::maxWidth:
            maxWidth = option->FloatValue();
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case GUILayoutOption::minHeight:
            minHeight = option->FloatValue();
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case GUILayoutOption::maxHeight:
            maxHeight = option->FloatValue();
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        case GUILayoutOption::stretchWidth: stretchWidth = option->IntValue(); break;
        case GUILayoutOption::stretchHeight: stretchHeight = option->IntValue(); break;
        // The spacing option means nothing to a single entry and falls through here;
        // GroupApplyOptions picks it up on its own walk.
        default: break;
        }
    }
    // This catches bounds that were crossed before the options came, such as sizes passed to the
    // constructor. A maximum of 0 is left alone because it stands for no limit.
    if (maxWidth != 0 && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0 && maxHeight < minHeight)
        maxHeight = minHeight;
}

void GUILayoutEntry::EntrySetHorizontal(float x, float width)
{
    rect.m_XMin = x;
    rect.m_Width = width;
}

void GUILayoutEntry::EntrySetVertical(float y, float height)
{
    rect.m_YMin = y;
    rect.m_Height = height;
}

Ref<ManagedString> GUILayoutEntry::ToString()
{
    if (KindOf(this) == kGroupEntry || KindOf(this) == kScrollGroupEntry)
        return static_cast<GUILayoutGroup*>(this)->GroupToString();
    // The indent is shared by all entries, and GroupToString raises it around its children, so
    // nested entries line up under their group.
    std::string text(size_t(indent), ' ');
    char line[512];
    const std::string styleName = m_Style ? GUITextToCpp(m_Style->get_name()) : std::string("NULL");
    // The rectangle is printed as its near and far edge on each axis, followed by the least and
    // largest sizes, with a plus where the entry stretches. snprintf cuts text that does not fit
    // the buffer.
    snprintf(line, sizeof(line), "%s:%s-(%g, %g) - (%g, %g) - W: %g-%g%s, H: %g-%g%s", styleName.c_str(),
             ManagedClassGetFullName(ManagedObjectGetClass(this)).c_str(), double(rect.m_XMin),
             double(rect.m_XMin + rect.m_Width), double(rect.m_YMin), double(rect.m_YMin + rect.m_Height),
             double(minWidth), double(maxWidth), stretchWidth != 0 ? "+" : "", double(minHeight), double(maxHeight),
             stretchHeight != 0 ? "+" : "");
    return GUIText((text + line).c_str());
}

// GUILayoutGroup

GUILayoutGroup::GUILayoutGroup()
{
    // The list and the margin object must exist before the style is applied, because that step
    // writes into ownMargin.
    entries = ManagedNew<List<Ref<GUILayoutEntry>>>();
    ownMargin = ManagedNew<RectOffset>();
    m_Style = GUIStyle::get_none();
    GroupApplyStyleSettings(m_Style);
}

GUILayoutGroup::GUILayoutGroup(Ref<List<Ref<GUILayoutEntry>>> keptEntries, Ref<RectOffset> keptMargin,
                               Ref<GUIStyle> style)
{
    entries = keptEntries;
    // The kept list still holds the children of the group's former use. Clearing it keeps its
    // storage, so filling the group again need not grow it from nothing.
    entries->Clear();
    ownMargin = keptMargin;
    m_Style = style;
    GroupApplyStyleSettings(style);
}

void GUILayoutGroup::Add(Ref<GUILayoutEntry> entry) { entries->Add(entry); }

Ref<GUILayoutEntry> GUILayoutGroup::GetNext()
{
    // Calls and entries are matched purely by order: the nth request in a later event gets the nth
    // entry recorded in the layout event. GUI code that makes more calls than it did then runs
    // past the end and raises the exception below.
    if (cursor < entries->get_Count())
        return (*entries)[cursor++];
    ManagedRaiseFormat("System", "ArgumentException",
                       "Getting control %d's position in a group with only %d controls when doing %s", cursor,
                       entries->get_Count(), EventTypeName(Event::get_current()->get_rawType()));
}

void GUILayoutGroup::GroupApplyStyleSettings(Ref<GUIStyle> style)
{
    EntryApplyStyleSettings(style);
    Ref<RectOffset> margin = style->get_margin();
    // The four values are copied into the group's own object instead of sharing the style's.
    // MeasureGroup writes children's margins into ownMargin, and with a shared object that would
    // change every user of the style.
    ownMargin->set_left(margin->get_left());
    ownMargin->set_right(margin->get_right());
    ownMargin->set_top(margin->get_top());
    ownMargin->set_bottom(margin->get_bottom());
}

void GUILayoutGroup::GroupApplyOptions(Ref<GUILayoutOptions> options)
{
    if (!options)
        return;
    EntryApplyOptions(options);
    // The sizes were applied above; this second walk notes which axes had a size option, for
    // OtherAxisOptionGiven to read while measuring. Stretch options set neither flag.
    for (int32_t i = 0; i < options->get_Length(); ++i)
    {
        Ref<GUILayoutOption> option = (*options)[i];
        switch (option->type)
        {
        case GUILayoutOption::fixedWidth:
        case GUILayoutOption::minWidth:
        case GUILayoutOption::maxWidth: widthOptionGiven = true; break;
        case GUILayoutOption::fixedHeight:
        case GUILayoutOption::minHeight:
        case GUILayoutOption::maxHeight: heightOptionGiven = true; break;
        case GUILayoutOption::spacing: spacing = float(option->IntValue()); break;
        default: break;
        }
    }
}

Ref<ManagedString> GUILayoutGroup::GroupToString()
{
    std::string text(size_t(indent), ' ');
    char line[512];
    const std::string styleName = m_Style ? GUITextToCpp(m_Style->get_name()) : std::string("NULL");
    snprintf(line, sizeof(line), "%s:%s-(%g, %g) - (%g, %g) - W: %g-%g, H: %g-%g [%g]{\n", styleName.c_str(),
             ManagedClassGetFullName(ManagedObjectGetClass(this)).c_str(), double(rect.m_XMin),
             double(rect.m_XMin + rect.m_Width), double(rect.m_YMin), double(rect.m_YMin + rect.m_Height),
             double(minWidth), double(maxWidth), double(minHeight), double(maxHeight), double(childMinHeight));
    text += line;
    // Children print four spaces further in. The shared indent is put back before the closing
    // brace, so the brace lines up with the group's first line.
    indent += 4;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        text += GUITextToCpp((*entries)[i]->ToString()) + "\n";
    indent -= 4;
    text += std::string(size_t(indent), ' ') + "}";
    return GUIText(text.c_str());
}

// GUIScrollGroup

void GUIScrollGroup::ScrollSetHorizontal(float x, float width)
{
    // The room for content is the width less the bar and its left margin. With width 300, a bar of
    // 15 and a margin of 1, 284 remain, and content needing at least 400 overflows.
    float room = width;
    if (needsVerticalScrollbar)
        room -= verticalScrollbar->get_fixedWidth() + float(verticalScrollbar->get_margin()->get_left());
    if (allowHorizontalScroll && room < calcMinWidth)
    {
        // The flag is carried over to the height pass, where MeasureScrollGroup and
        // ScrollSetVertical both make room for the bar.
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        StyleReads<Axis::X> styles;
        PlaceGroup<Axis::X>(*this, x, calcMinWidth, styles);
        // PlaceGroup has just written the content's width into the rectangle, so the visible width
        // goes back in after it. The content's width stays available in clientWidth: 400 against a
        // rectangle of 300.
        rect.m_Width = width;
        clientWidth = calcMinWidth;
        return;
    }
    needsHorizontalScrollbar = false;
    if (allowHorizontalScroll)
    {
        // The measuring pass may have capped the least width at 32 for the parent's sake; now that
        // the parent has decided, the content's real sizes take its place.
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
    }
    StyleReads<Axis::X> styles;
    PlaceGroup<Axis::X>(*this, x, room, styles);
    rect.m_Width = width;
    clientWidth = room;
}

void GUIScrollGroup::ScrollSetVertical(float y, float height)
{
    float room = height;
    if (needsHorizontalScrollbar)
        room -= horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
    if (allowVerticalScroll && room < calcMinHeight)
    {
        // Neither bar had been reckoned with, so the content was laid out over the full width. The
        // vertical bar now needed takes part of it, and wrapped text may become taller, so widths
        // are placed and heights measured again before the final placing.
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            clientWidth = rect.m_Width - verticalScrollbar->get_fixedWidth() -
                          float(verticalScrollbar->get_margin()->get_left());
            // Holding the width at the content's least keeps the call below from finding an
            // overflow of its own, which would turn the horizontal bar on.
            if (clientWidth < calcMinWidth)
                clientWidth = calcMinWidth;
            const float keptWidth = rect.m_Width;
            ScrollSetHorizontal(rect.m_XMin, clientWidth);
            // The second measuring must not add the stretch shares of the tree a second time.
            std::vector<std::pair<GUILayoutEntry*, int32_t>> stretch;
            // Repeating the measure also clears shares: nested groups now have a largest height,
            // which MeasureGroup treats as a given one and answers by setting their stretch to 0.
            // The values from the first measure are therefore saved here and written back
            // afterwards.
            CollectStretchHeights(this, stretch);
            StyleReads<Axis::Y> styles;
            MeasureScrollGroup<Axis::Y>(*this, styles);
            for (const auto& [entry, value] : stretch)
                entry->stretchHeight = value;
            // ScrollSetHorizontal left the narrowed width in the rectangle; the group itself still
            // covers its whole width, bar included.
            rect.m_Width = keptWidth;
        }
        const float keptMin = minHeight, keptMax = maxHeight;
        // The content's measured heights stand in while the children are placed and are then
        // swapped back, so that the group keeps the sizes it reported to its parent.
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        StyleReads<Axis::Y> styles;
        PlaceGroup<Axis::Y>(*this, y, calcMinHeight, styles);
        minHeight = keptMin;
        maxHeight = keptMax;
        // As along X, the rectangle keeps the visible height while clientHeight holds the full
        // height of the content.
        rect.m_Height = height;
        clientHeight = calcMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
    }
    StyleReads<Axis::Y> styles;
    PlaceGroup<Axis::Y>(*this, y, room, styles);
    rect.m_Height = height;
    clientHeight = room;
}

// GUIWordWrapSizer

GUIWordWrapSizer::GUIWordWrapSizer(Ref<GUIStyle> style, Ref<GUIContent> inContent, Ref<GUILayoutOptions> options)
    : GUILayoutEntry(0, 0, 0, 0, style)
{
    // The sizer needs a content object of its own because it is measured when the layout runs,
    // after the control call that passed the content has returned.
    content = ManagedNew<GUIContent>(inContent);
    EntryApplyOptions(options);
    // The base constructor was given zeros, so whatever stands here now came from options, and 0
    // means not given. It is remembered apart because each height measure overwrites minHeight and
    // maxHeight.
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUIWordWrapSizer::SizerCalcWidth()
{
    if (minWidth != 0 && maxWidth != 0)
        return;
    float measuredMin = 0, measuredMax = 0;
    m_Style->CalcMinMaxWidth(content, measuredMin, measuredMax);
    // Each bound is filled in only where it is still 0, so one given width survives while the
    // other is measured. Once both are set, later calls return early and keep them.
    if (minWidth == 0)
        minWidth = measuredMin;
    if (maxWidth == 0)
        maxWidth = measuredMax;
}

void GUIWordWrapSizer::SizerCalcHeight()
{
    if (forcedMinHeight != 0 && forcedMaxHeight != 0)
        return;
    // The wrapped height is worked out for the width the entry was placed at, so SetHorizontal has
    // to come first. Starting from the forced values and not the last result lets a second pass at
    // a narrower width find a new height.
    const float h = m_Style->CalcHeight(content, rect.m_Width);
    minHeight = forcedMinHeight != 0 ? forcedMinHeight : h;
    maxHeight = forcedMaxHeight != 0 ? forcedMaxHeight : h;
}

// GUILayoutUtility

GUILayoutUtility::LayoutCache::LayoutCache()
{
    topLevel = ManagedNew<GUILayoutGroup>();
    layoutGroups = ManagedNew<List<Ref<GUILayoutGroup>>>();
    windows = ManagedNew<GUILayoutGroup>();
    // The root lies at the bottom of the stack from the start, so Peek has a group to return
    // before any group is begun.
    Push(topLevel);
}

// The list serves as a stack whose top is its last element.
void GUILayoutUtility::LayoutCache::Push(Ref<GUILayoutGroup> group) { layoutGroups->Add(group); }

Ref<GUILayoutGroup> GUILayoutUtility::LayoutCache::Pop()
{
    const int32_t count = layoutGroups->get_Count();
    if (count == 0)
        ManagedRaiseFormat("System", "InvalidOperationException", "Stack empty.");
    Ref<GUILayoutGroup> top = (*layoutGroups)[count - 1];
    layoutGroups->RemoveAt(count - 1);
    return top;
}

Ref<GUILayoutGroup> GUILayoutUtility::LayoutCache::Peek()
{
    const int32_t count = layoutGroups->get_Count();
    if (count == 0)
        ManagedRaiseFormat("System", "InvalidOperationException", "Stack empty.");
    return (*layoutGroups)[count - 1];
}

void GUILayoutUtility::StaticConstructor()
{
    // A set current marks the work as done, and it is assigned last, after both stores. The entry
    // points call this first, and repeated calls cost one test.
    if (current)
        return;
    storedLayouts = ManagedNew<Dictionary<int32_t, Ref<LayoutCache>>>();
    storedWindows = ManagedNew<Dictionary<int32_t, Ref<LayoutCache>>>();
    current = ManagedNew<LayoutCache>();
}

Ref<GUILayoutUtility::LayoutCache> GUILayoutUtility::SelectCache(int32_t instanceID, bool isWindow)
{
    StaticConstructor();
    // Behaviours and windows have separate stores, so a window whose number equals an instance's
    // still gets a tree of its own.
    Ref<Dictionary<int32_t, Ref<LayoutCache>>> store = isWindow ? storedWindows : storedLayouts;
    Ref<LayoutCache> cache;
    if (!store->TryGetValue(instanceID, cache))
    {
        cache = ManagedNew<LayoutCache>();
        store->set_Item(instanceID, cache);
    }
    // current is a separate object that shares the cache's references. Clearing or pushing on
    // layoutGroups therefore reaches the cached list, but giving topLevel or windows a new object
    // must be done in both, which explains the double assignments in the callers.
    current->topLevel = cache->topLevel;
    current->layoutGroups = cache->layoutGroups;
    current->windows = cache->windows;
    return cache;
}

void GUILayoutUtility::Begin(int32_t instanceID)
{
    Ref<LayoutCache> cache = SelectCache(instanceID, false);
    if (CurrentEventType() == int32_t(EventType::Layout))
    {
        // The old tree is handed over before anything new is made, so its groups can serve at
        // once, beginning with the root on the next line. It must happen while the cache still
        // points to that tree.
        KeepSpareEntries(cache->topLevel.Get());
        current->topLevel = cache->topLevel = NewGroup(GUIStyle::get_none());
        // The stack is shared with the cache and may still name groups of the former tree, so it
        // is emptied before the new root goes in.
        current->layoutGroups->Clear();
        current->Push(current->topLevel);
        current->windows = cache->windows = ManagedNew<GUILayoutGroup>();
    }
    else
    {
        current->topLevel = cache->topLevel;
        current->layoutGroups = cache->layoutGroups;
        current->windows = cache->windows;
    }
}

// A behaviour's tree is reachable only through its cache until the next layout event replaces it,
// so its plain entries can be built again in place: making a collector object for every entry of
// every frame, and sweeping it, cost more than the layout passes.
void GUILayoutUtility::KeepSpareEntries(GUILayoutGroup* replaced)
{
    if (!replaced)
        return;
    if (!s_SpareEntries)
    {
        s_SpareEntries = ManagedNew<List<Ref<GUILayoutEntry>>>();
        s_SpareGroups = ManagedNew<List<Ref<GUILayoutGroup>>>();
    }
    const EntryClasses& classes = Classes();
    List<Ref<GUILayoutEntry>>& spareEntries = *s_SpareEntries;
    // An explicit stack replaces recursion through nested groups, and keeping the vector per
    // thread retains its storage from one layout event to the next.
    thread_local std::vector<GUILayoutGroup*> t_Groups;
    std::vector<GUILayoutGroup*>& groups = t_Groups;
    groups.assign(1, replaced);
    while (!groups.empty())
    {
        GUILayoutGroup* group = groups.back();
        groups.pop_back();
        // Only exact plain groups are kept, because NewGroup rebuilds just that class. Scroll
        // groups and other derived ones are not kept, but are still walked for the entries within
        // them.
        if (group->m_Class == classes.group && group->entries && group->ownMargin)
            s_SpareGroups->Add(Ref<GUILayoutGroup>(group));
        if (!group->entries || group->entries->get_Count() == 0)
            continue;
        // A group's plain entries go over in one step: room first, then the items themselves.
        const int32_t count = group->entries->get_Count();
        Ref<GUILayoutEntry>* items = group->entries->_items.Get()->Elements();
        // Room is made before the array's address is taken below, since Reserve may replace the
        // array. Growth at least doubles: with 60 of 64 used and 10 to add, it asks for 128
        // instead of 70.
        if (spareEntries.get_Count() + count > spareEntries.get_Capacity())
            spareEntries.Reserve(std::max(spareEntries.get_Count() + count, 2 * spareEntries.get_Capacity()));
        Ref<GUILayoutEntry>* spare = spareEntries._items.Get()->Elements();
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* entry = items[i].Get();
            if (!entry)
                continue;
            // Plain entries go to the spare list and groups to the stack to be walked. Word-wrap
            // sizers are neither, so they are left to the collector.
            if (entry->m_Class == classes.plain)
                spare[spareEntries._size++] = Ref<GUILayoutEntry>(entry);
            else if (IsGroupKind(KindOf(entry, classes)))
                groups.push_back(static_cast<GUILayoutGroup*>(entry));
        }
        // The items were written without the list's Add, so the version is stepped here, once for
        // the whole batch, as the sign that the list has changed.
        ++spareEntries._version;
    }
}

namespace
{
// The last of a spare list, taken off it as RemoveAt does, without its checks and moves.
template<typename T>
T* TakeLast(List<Ref<T>>& list)
{
    // The list must not be empty: the size is lowered without a test, and the callers check the
    // count first.
    Ref<T>* items = list._items.Get()->Elements();
    const int32_t last = --list._size;
    T* item = items[last].Get();
    // The slot is cleared so that the list no longer refers to an object that is about to be in
    // use again.
    items[last] = Ref<T>();
    ++list._version;
    return item;
}
} // namespace

Ref<GUILayoutGroup> GUILayoutUtility::NewGroup(Ref<GUIStyle> style)
{
    // The spare lists are made by the first KeepSpareEntries, so before that they are null and
    // count as empty.
    const int32_t spare = s_SpareGroups ? s_SpareGroups->get_Count() : 0;
    if (spare == 0)
    {
        Ref<GUILayoutGroup> group = ManagedNew<GUILayoutGroup>();
        group->set_style(style);
        return group;
    }
    GUILayoutGroup* group = TakeLast(*s_SpareGroups);
    // Building in place runs the constructor over the whole object, so the class pointer and
    // monitor that make up the managed header are saved here and put back afterwards. Without the
    // class pointer, KindOf could no longer tell what the object is.
    ManagedClass* klass = group->m_Class;
    const uintptr_t monitor = group->m_Monitor;
    // The list and margin are held in locals because the constructor overwrites the fields they
    // come from.
    Ref<List<Ref<GUILayoutEntry>>> keptEntries = group->entries;
    Ref<RectOffset> keptMargin = group->ownMargin;
    new (static_cast<void*>(group)) GUILayoutGroup(keptEntries, keptMargin, style);
    group->m_Class = klass;
    group->m_Monitor = monitor;
    return Ref<GUILayoutGroup>(group);
}

Ref<GUILayoutEntry> GUILayoutUtility::NewEntry(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                               Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    const int32_t spare = s_SpareEntries ? s_SpareEntries->get_Count() : 0;
    if (spare == 0)
        return ManagedNew<GUILayoutEntry>(minWidth, maxWidth, minHeight, maxHeight, style, options);
    GUILayoutEntry* entry = TakeLast(*s_SpareEntries);
    // As ManagedNew builds one: the constructor sets every field, the header is kept.
    ManagedClass* klass = entry->m_Class;
    const uintptr_t monitor = entry->m_Monitor;
    // The options are applied inside the constructor, so a rebuilt entry ends with the same sizes
    // as a new one; nothing of its former use carries over except the header.
    new (static_cast<void*>(entry)) GUILayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options);
    entry->m_Class = klass;
    entry->m_Monitor = monitor;
    return Ref<GUILayoutEntry>(entry);
}

void GUILayoutUtility::BeginWindow(int32_t windowID, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    Ref<LayoutCache> cache = SelectCache(windowID, true);
    if (CurrentEventType() == int32_t(EventType::Layout))
    {
        // A window's tree is made of new objects in each layout event; unlike Begin, nothing is
        // passed to the spare lists from here.
        current->topLevel = cache->topLevel = ManagedNew<GUILayoutGroup>();
        current->topLevel->set_style(style);
        // The number sets this root apart in Layout, which sizes a window within its given limits
        // instead of by the screen.
        current->topLevel->windowId = windowID;
        if (options)
            current->topLevel->ApplyOptions(options);
        current->layoutGroups->Clear();
        current->Push(current->topLevel);
        current->windows = cache->windows = ManagedNew<GUILayoutGroup>();
    }
    else
    {
        current->topLevel = cache->topLevel;
        current->layoutGroups = cache->layoutGroups;
        current->windows = cache->windows;
    }
}

void GUILayoutUtility::Layout()
{
    StaticConstructor();
    Ref<GUILayoutGroup> root = current->topLevel;
    // A root that still has -1 belongs to no window, since BeginWindow stores the window's number
    // there.
    if (root->windowId == -1)
    {
        // The order of the four steps is fixed. Placing shares out what measuring found, and
        // heights come after the horizontal places because wrapped text and scroll bars depend on
        // them.
        root->CalcWidth();
        // The root takes its own largest width, up to the screen: 600 on a screen of 1920 stays
        // 600, and 2500 becomes 1920.
        root->SetHorizontal(0, std::min(float(s_ScreenWidth()), root->maxWidth));
        root->CalcHeight();
        root->SetVertical(0, std::min(float(s_ScreenHeight()), root->maxHeight));
    }
    else
        LayoutGroup(root);
    LayoutWindowGroups(current->windows);
}

void GUILayoutUtility::LayoutToScreen()
{
    StaticConstructor();
    Ref<GUILayoutGroup> root = current->topLevel;
    root->CalcWidth();
    // Here the root fills the screen whatever its largest size is, so children can align to the
    // far edges.
    root->SetHorizontal(0, float(s_ScreenWidth()));
    root->CalcHeight();
    root->SetVertical(0, float(s_ScreenHeight()));
    LayoutWindowGroups(current->windows);
}

void GUILayoutUtility::LayoutWindowGroups(Ref<GUILayoutGroup> windows)
{
    static ManagedClass* const group = ManagedClassOf<GUILayoutGroup>();
    for (int32_t i = 0; i < windows->entries->get_Count(); ++i)
    {
        Ref<GUILayoutEntry> entry = (*windows->entries)[i];
        if (!ManagedObjectIsInstance(entry.Get(), group))
            ManagedRaiseInvalidCast("Specified cast is not valid.");
        LayoutGroup(Ref<GUILayoutGroup>(static_cast<GUILayoutGroup*>(entry.Get())));
    }
    // Later events fetch the windows through the cursor, so it is put back to the first one once
    // they are laid out.
    windows->ResetCursor();
}

void GUILayoutUtility::LayoutGroup(Ref<GUILayoutGroup> group)
{
    // The limits are read before measuring, which overwrites them. With a given range of 100 to
    // 300 and content that would take 500, the group is placed at 300. Its position is left where
    // the rectangle already has it.
    const float keptMinWidth = group->minWidth, keptMaxWidth = group->maxWidth;
    group->CalcWidth();
    group->SetHorizontal(group->rect.m_XMin, ClampLowFirst(group->maxWidth, keptMinWidth, keptMaxWidth));
    const float keptMinHeight = group->minHeight, keptMaxHeight = group->maxHeight;
    group->CalcHeight();
    group->SetVertical(group->rect.m_YMin, ClampLowFirst(group->maxHeight, keptMinHeight, keptMaxHeight));
}

Ref<GUILayoutGroup> GUILayoutUtility::CreateGroup(ManagedClass* layoutType, Ref<GUIStyle> style)
{
    static ManagedClass* const group = ManagedClassOf<GUILayoutGroup>();
    // The class comes from the caller and the new object is cast without a further test below, so
    // a wrong class must be turned away here.
    if (!layoutType || !IsOrDerives(layoutType, group))
        ManagedRaiseArgument("Cannot create a layout group of a type that is not a GUILayoutGroup");
    // A plain group takes its style when it is made, instead of being made bare and styled again.
    if (layoutType == group)
        return NewGroup(style);
    Ref<ManagedObject> instance = ManagedObjectNew(layoutType);
    // Allocation alone does not run a constructor, so the parameterless one is invoked by name
    // where the class has one. It has to run before set_style, which writes into the group's
    // margin object.
    if (ManagedMethod* constructor = ManagedClassFindMethod(layoutType, ".ctor", 0))
        ManagedInvokeThrowing(constructor, instance.Get(), nullptr, 0);
    Ref<GUILayoutGroup> created(static_cast<GUILayoutGroup*>(instance.Get()));
    created->set_style(style);
    return created;
}

Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutGroup(Ref<GUIStyle> style, Ref<GUILayoutOptions> options,
                                                       ManagedClass* layoutType)
{
    StaticConstructor();
    const int32_t type = CurrentEventType();
    Ref<GUILayoutGroup> group;
    // An event that was used up part of the way through no longer follows the recorded order, so
    // it gets a new group as the layout event does; this keeps begin and end calls paired without
    // moving the parent's cursor.
    if (type == int32_t(EventType::Layout) || type == int32_t(EventType::Used))
    {
        group = CreateGroup(layoutType, style);
        if (options)
            group->ApplyOptions(options);
        current->topLevel->Add(group);
    }
    else
    {
        // In the other events the group recorded at this point is fetched again. An entry of
        // another kind means that the calls differ from those of the layout event, which raises
        // the mismatch below.
        Ref<GUILayoutEntry> entry = current->topLevel->GetNext();
        if (!ManagedObjectIsInstance(entry.Get(), ManagedClassOf<GUILayoutGroup>()))
            ManagedRaiseFormat("System", "ArgumentException",
                               "GUILayout: Mismatched LayoutGroup.%s", EventTypeName(type));
        group = Ref<GUILayoutGroup>(static_cast<GUILayoutGroup*>(entry.Get()));
        // The group's children are about to be asked for again in this event, so its cursor must
        // start from the first.
        group->ResetCursor();
    }
    // The group goes on the stack and also becomes topLevel, where controls look for their parent.
    // EndLayoutGroup undoes both.
    current->Push(group);
    current->topLevel = group;
    return group;
}

void GUILayoutUtility::EndLayoutGroup()
{
    StaticConstructor();
    CurrentEventType();
    current->Pop();
    // The parent is found by looking at the stack after the pop. One end call too many pops the
    // root and makes Peek raise "Stack empty."
    current->topLevel = current->Peek();
}

Rect GUILayoutUtility::DoGetRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    GUIUtility::CheckOnGUI();
    StaticConstructor();
    const int32_t type = CurrentEventType();
    if (type == int32_t(EventType::Layout))
    {
        // When a style's height depends on its width, no size can be given yet, so a sizer is
        // recorded that measures itself during the passes.
        if (style->get_isHeightDependantOnWidth())
            current->topLevel->Add(ManagedNew<GUIWordWrapSizer>(style, content, options));
        else
        {
            const Vector2 size = style->CalcSize(content);
            // The content's size serves as both least and largest, so the entry keeps to it unless
            // its style or options let it stretch.
            current->topLevel->Add(NewEntry(size.x, size.x, size.y, size.y, style, options));
        }
        // No place is known while the tree is being recorded; callers get the placeholder now and
        // the real rectangle from the replay in a later event.
        return placeholderRect;
    }
    // A used event leaves the cursor alone, so skipped controls cannot run past the recorded
    // entries.
    if (type == int32_t(EventType::Used))
        return placeholderRect;
    return current->topLevel->GetNext()->rect;
}

Rect GUILayoutUtility::DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                 Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    StaticConstructor();
    const int32_t type = CurrentEventType();
    if (type == int32_t(EventType::Layout))
    {
        current->topLevel->Add(NewEntry(minWidth, maxWidth, minHeight, maxHeight, style, options));
        return placeholderRect;
    }
    if (type == int32_t(EventType::Used))
        return placeholderRect;
    return current->topLevel->GetNext()->rect;
}

Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    // The style is created once and then shared, since SpacerTest recognises a space by this very
    // object. A second instance would make spaces count as controls with margins.
    if (!s_SpaceStyle)
    {
        s_SpaceStyle = ManagedNew<GUIStyle>();
        s_SpaceStyle->set_stretchWidth(false);
    }
    return s_SpaceStyle;
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID) { return s_GetWindowRect(windowID); }
void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r) { s_MoveWindow(windowID, &r); }

// GUILayout

void GUILayout::Label(Ref<Texture> image, Ref<GUILayoutOptions> options)
{
    DoLabel(GUIContent::Temp(image), GUI::get_skin()->get_label(), options);
}
void GUILayout::Label(Ref<ManagedString> text, Ref<GUILayoutOptions> options)
{
    DoLabel(GUIContent::Temp(text), GUI::get_skin()->get_label(), options);
}
void GUILayout::DoLabel(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    GUI::Label(GUILayoutUtility::GetRect(content, style, options), content, style);
}
bool GUILayout::Button(Ref<Texture> image, Ref<GUILayoutOptions> options)
{
    return DoButton(GUIContent::Temp(image), GUI::get_skin()->get_button(), options);
}
bool GUILayout::Button(Ref<ManagedString> text, Ref<GUILayoutOptions> options)
{
    return DoButton(GUIContent::Temp(text), GUI::get_skin()->get_button(), options);
}
bool GUILayout::DoButton(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    return GUI::Button(GUILayoutUtility::GetRect(content, style, options), content, style);
}
Ref<ManagedString> GUILayout::TextField(Ref<ManagedString> text, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    return DoTextField(text, -1, false, style, options);
}
Ref<ManagedString> GUILayout::TextArea(Ref<ManagedString> text, Ref<GUILayoutOptions> options)
{
    return DoTextField(text, -1, true, GUI::get_skin()->get_textArea(), options);
}

Ref<ManagedString> GUILayout::DoTextField(Ref<ManagedString> text, int32_t maxLength, bool multiline,
                                          Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    // The number is taken before the rectangle is asked for, because the focus test that decides
    // what to measure needs it.
    const int32_t id = GUIUtility::GetControlID(1);
    Ref<GUIContent> content = GUIContent::Temp(text);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    if (focused)
    {
        // While the field has the keyboard, the text still being composed by the input method is
        // measured along with the real text, so the field has room for it.
        const std::string composed = GUITextToCpp(text) + GUITextToCpp(Input::get_compositionString());
        content = GUIContent::Temp(GUIText(composed.c_str()));
    }
    const Rect position = GUILayoutUtility::GetRect(content, style, options);
    // The bare text goes back in before the field is run, because the content's text is also the
    // return value, and unfinished composition must not end up in it.
    if (focused)
        content = GUIContent::Temp(text);
    GUI::DoTextField(position, id, content, multiline, maxLength, style, nullptr, 0);
    return content->m_Text;
}

bool GUILayout::Toggle(bool value, Ref<ManagedString> text, Ref<GUILayoutOptions> options)
{
    return DoToggle(value, GUIContent::Temp(text), GUI::get_skin()->get_toggle(), options);
}
bool GUILayout::DoToggle(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    return GUI::Toggle(GUILayoutUtility::GetRect(content, style, options), value, content, style);
}

float GUILayout::HorizontalSlider(float value, float leftValue, float rightValue, Ref<GUILayoutOptions> options)
{
    Ref<GUISkin> skin = GUI::get_skin();
    return DoHorizontalSlider(value, leftValue, rightValue, skin->get_horizontalSlider(),
                              skin->get_horizontalSliderThumb(), options);
}

float GUILayout::DoHorizontalSlider(float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                                    Ref<GUIStyle> thumb, Ref<GUILayoutOptions> options)
{
    // The slider has no text of its own, so its entry is sized by measuring a fixed sample text in
    // the slider's style.
    const Rect position =
        GUILayoutUtility::GetRect(GUIContent::Temp(GUIText(GUINames::kSliderSampleText)), slider, options);
    return GUI::HorizontalSlider(position, value, leftValue, rightValue, slider, thumb);
}

void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    GUILayoutUtility::StaticConstructor();
    // The space runs along the direction of the group it is in and is 0 across it. The fixed-size
    // option sets both bounds on that axis and clears its stretch, so the space keeps its size
    // when room is shared out.
    if (GUILayoutUtility::current->topLevel->isVertical)
        GUILayoutUtility::GetRect(0, pixels, GUILayoutUtility::get_spaceStyle(), OneOption(Height(pixels)));
    else
        GUILayoutUtility::GetRect(pixels, 0, GUILayoutUtility::get_spaceStyle(), OneOption(Width(pixels)));
}

void GUILayout::FlexibleSpace()
{
    GUIUtility::CheckOnGUI();
    GUILayoutUtility::StaticConstructor();
    Ref<GUILayoutOption> option =
        GUILayoutUtility::current->topLevel->isVertical ? ExpandHeight(true) : ExpandWidth(true);
    // The boxed 1 that ExpandWidth or ExpandHeight made is replaced by 10000 shares, which
    // outweighs ordinary controls. With 400 left over and one button of one share beside it, the
    // space gets about 399.96 and the button 0.04.
    const int32_t shares = 10000;
    option->value = ManagedBox(ManagedClassOfValue<int32_t>(), &shares);
    GUILayoutUtility::GetRect(0, 0, GUILayoutUtility::get_spaceStyle(), OneOption(option));
}

void GUILayout::BeginHorizontal(Ref<GUILayoutOptions> options)
{
    BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginHorizontal(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    Ref<GUILayoutGroup> group = GUILayoutUtility::BeginLayoutGroup(style, options, ManagedClassOf<GUILayoutGroup>());
    // The direction is set right after the group is begun and before any child is added, because
    // Space and FlexibleSpace read it from the current group.
    group->isVertical = false;
    // The background is drawn before the children, so they appear over it. A group with neither
    // style nor content draws nothing.
    if (style.Get() != GUIStyle::get_none().Get() || content.Get() != GUIContent::get_none().Get())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndHorizontal() { GUILayoutUtility::EndLayoutGroup(); }

void GUILayout::BeginVertical(Ref<GUILayoutOptions> options)
{
    BeginVertical(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginVertical(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    Ref<GUILayoutGroup> group = GUILayoutUtility::BeginLayoutGroup(style, options, ManagedClassOf<GUILayoutGroup>());
    group->isVertical = true;
    // Here the style alone decides: content passed with the none style is not drawn, unlike in
    // BeginHorizontal.
    if (style.Get() != GUIStyle::get_none().Get())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndVertical() { GUILayoutUtility::EndLayoutGroup(); }

namespace
{
Ref<GUILayoutOption> FloatOption(int32_t type, float value)
{
    // The box has to be a float, because FloatValue accepts exactly that class. The same holds
    // between IntOption and IntValue.
    return ManagedNew<GUILayoutOption>(type, Ref<ManagedObject>(ManagedBox(ManagedClassOfValue<float>(), &value)));
}
Ref<GUILayoutOption> IntOption(int32_t type, int32_t value)
{
    return ManagedNew<GUILayoutOption>(type, Ref<ManagedObject>(ManagedBox(ManagedClassOfValue<int32_t>(), &value)));
}
} // namespace

Ref<GUILayoutOption> GUILayout::Width(float width) { return FloatOption(GUILayoutOption::fixedWidth, width); }
Ref<GUILayoutOption> GUILayout::Height(float height) { return FloatOption(GUILayoutOption::fixedHeight, height); }
Ref<GUILayoutOption> GUILayout::MinWidth(float minWidth) { return FloatOption(GUILayoutOption::minWidth, minWidth); }
// Passing false is not the same as leaving the option out: it writes 0 and so switches off a
// stretch that the style had turned on.
Ref<GUILayoutOption> GUILayout::ExpandWidth(bool expand) { return IntOption(GUILayoutOption::stretchWidth, expand ? 1 : 0); }
Ref<GUILayoutOption> GUILayout::ExpandHeight(bool expand)
{
    return IntOption(GUILayoutOption::stretchHeight, expand ? 1 : 0);
}

namespace
{
ManagedClassRegistration<GUILayoutOption> s_GUILayoutOptionRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUILayoutOption", [](ManagedClassBuilder<GUILayoutOption>& c) {
        c.Field("type", &GUILayoutOption::type).Field("value", &GUILayoutOption::value);
    });

ManagedClassRegistration<GUILayoutEntry> s_GUILayoutEntryRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUILayoutEntry", [](ManagedClassBuilder<GUILayoutEntry>& c) {
        c.Field("minWidth", &GUILayoutEntry::minWidth)
            .Field("maxWidth", &GUILayoutEntry::maxWidth)
            .Field("minHeight", &GUILayoutEntry::minHeight)
            .Field("maxHeight", &GUILayoutEntry::maxHeight)
            .Field("rect", &GUILayoutEntry::rect)
            .Field("stretchWidth", &GUILayoutEntry::stretchWidth)
            .Field("stretchHeight", &GUILayoutEntry::stretchHeight)
            .Field("m_Style", &GUILayoutEntry::m_Style, kManagedFieldPrivate)
            .StaticField("indent", &GUILayoutEntry::indent)
            .Method("get_style", &GUILayoutEntry::get_style)
            .Method("set_style", &GUILayoutEntry::set_style)
            .Method("get_margin", &GUILayoutEntry::get_margin)
            .Method("CalcWidth", &GUILayoutEntry::CalcWidth)
            .Method("CalcHeight", &GUILayoutEntry::CalcHeight)
            .Method("SetHorizontal", &GUILayoutEntry::SetHorizontal)
            .Method("SetVertical", &GUILayoutEntry::SetVertical)
            .Method("ApplyStyleSettings", &GUILayoutEntry::ApplyStyleSettings)
            .Method("ApplyOptions", &GUILayoutEntry::ApplyOptions)
            .Method("ToString", &GUILayoutEntry::ToString);
    });

// The second template argument names the managed base class. KindOfDerived relies on these
// relations to recognise derived groups and sizers, so they must agree with the C++ inheritance
// that its callers cast by.
ManagedClassRegistration<GUILayoutGroup, GUILayoutEntry> s_GUILayoutGroupRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUILayoutGroup", [](ManagedClassBuilder<GUILayoutGroup>& c) {
        c.Field("entries", &GUILayoutGroup::entries)
            .Field("isVertical", &GUILayoutGroup::isVertical)
            .Field("resetCoords", &GUILayoutGroup::resetCoords)
            .Field("spacing", &GUILayoutGroup::spacing)
            .Field("windowId", &GUILayoutGroup::windowId)
            .Field("cursor", &GUILayoutGroup::cursor)
            .Field("stretchableCountX", &GUILayoutGroup::stretchableCountX)
            .Field("stretchableCountY", &GUILayoutGroup::stretchableCountY)
            .Field("heightOptionGiven", &GUILayoutGroup::heightOptionGiven)
            .Field("widthOptionGiven", &GUILayoutGroup::widthOptionGiven)
            .Field("childMinWidth", &GUILayoutGroup::childMinWidth)
            .Field("childMaxWidth", &GUILayoutGroup::childMaxWidth)
            .Field("childMinHeight", &GUILayoutGroup::childMinHeight)
            .Field("childMaxHeight", &GUILayoutGroup::childMaxHeight)
            .Field("ownMargin", &GUILayoutGroup::ownMargin)
            .Method("Add", &GUILayoutGroup::Add)
            .Method("GetNext", &GUILayoutGroup::GetNext)
            .Method("ResetCursor", &GUILayoutGroup::ResetCursor);
    });

ManagedClassRegistration<GUIScrollGroup, GUILayoutGroup> s_GUIScrollGroupRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUIScrollGroup", [](ManagedClassBuilder<GUIScrollGroup>& c) {
        c.Field("calcMinWidth", &GUIScrollGroup::calcMinWidth)
            .Field("calcMaxWidth", &GUIScrollGroup::calcMaxWidth)
            .Field("calcMinHeight", &GUIScrollGroup::calcMinHeight)
            .Field("calcMaxHeight", &GUIScrollGroup::calcMaxHeight)
            .Field("clientWidth", &GUIScrollGroup::clientWidth)
            .Field("clientHeight", &GUIScrollGroup::clientHeight)
            .Field("allowHorizontalScroll", &GUIScrollGroup::allowHorizontalScroll)
            .Field("allowVerticalScroll", &GUIScrollGroup::allowVerticalScroll)
            .Field("needsHorizontalScrollbar", &GUIScrollGroup::needsHorizontalScrollbar)
            .Field("needsVerticalScrollbar", &GUIScrollGroup::needsVerticalScrollbar)
            .Field("horizontalScrollbar", &GUIScrollGroup::horizontalScrollbar)
            .Field("verticalScrollbar", &GUIScrollGroup::verticalScrollbar);
    });

ManagedClassRegistration<GUIWordWrapSizer, GUILayoutEntry> s_GUIWordWrapSizerRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUIWordWrapSizer", [](ManagedClassBuilder<GUIWordWrapSizer>& c) {
        c.Field("content", &GUIWordWrapSizer::content)
            .Field("forcedMinHeight", &GUIWordWrapSizer::forcedMinHeight)
            .Field("forcedMaxHeight", &GUIWordWrapSizer::forcedMaxHeight);
    });

// The slash is the runtime's way of naming a nested class, here LayoutCache within
// GUILayoutUtility.
ManagedClassRegistration<GUILayoutUtility::LayoutCache> s_LayoutCacheRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUILayoutUtility/LayoutCache",
    [](ManagedClassBuilder<GUILayoutUtility::LayoutCache>& c) {
        c.Field("topLevel", &GUILayoutUtility::LayoutCache::topLevel)
            .Field("layoutGroups", &GUILayoutUtility::LayoutCache::layoutGroups)
            .Field("windows", &GUILayoutUtility::LayoutCache::windows);
    });

ManagedClassRegistration<GUILayoutUtility> s_GUILayoutUtilityRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUILayoutUtility", [](ManagedClassBuilder<GUILayoutUtility>& c) {
        c.StaticField("storedLayouts", &GUILayoutUtility::storedLayouts)
            .StaticField("storedWindows", &GUILayoutUtility::storedWindows)
            .StaticField("current", &GUILayoutUtility::current)
            .StaticField("s_SpaceStyle", &GUILayoutUtility::s_SpaceStyle)
            .Method("SelectCache", &GUILayoutUtility::SelectCache)
            .Method("Begin", &GUILayoutUtility::Begin)
            .Method("BeginWindow", &GUILayoutUtility::BeginWindow)
            .Method("Layout", &GUILayoutUtility::Layout)
            .Method("LayoutToScreen", &GUILayoutUtility::LayoutToScreen)
            .Method("EndLayoutGroup", &GUILayoutUtility::EndLayoutGroup)
            .Method("get_spaceStyle", &GUILayoutUtility::get_spaceStyle)
            .Method("Internal_GetWindowRect", &GUILayoutUtility::Internal_GetWindowRect)
            .Method("Internal_MoveWindow", &GUILayoutUtility::Internal_MoveWindow);
    });

ManagedClassRegistration<GUILayout> s_GUILayoutRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUILayout", [](ManagedClassBuilder<GUILayout>& c) {
        c.Method("Space", &GUILayout::Space)
            .Method("FlexibleSpace", &GUILayout::FlexibleSpace)
            .Method("EndHorizontal", &GUILayout::EndHorizontal)
            .Method("EndVertical", &GUILayout::EndVertical)
            .Method("Width", &GUILayout::Width)
            .Method("Height", &GUILayout::Height)
            .Method("MinWidth", &GUILayout::MinWidth)
            .Method("ExpandWidth", &GUILayout::ExpandWidth)
            .Method("ExpandHeight", &GUILayout::ExpandHeight);
    });
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(GUILayout)
