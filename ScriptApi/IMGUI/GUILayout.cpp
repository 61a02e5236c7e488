// Script API: the automatic GUI layout: options, entries, groups, scroll groups and word-wrap
// sizers, the layout utility that records a tree in the layout event and replays it in later
// events, and GUILayout's controls over it.
#include <algorithm>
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

[[gnu::always_inline]] inline const EntryClasses& Classes()
{
    static const EntryClasses classes;
    return classes;
}

EntryKind KindOfDerived(ManagedClass* klass)
{
    const EntryClasses& classes = Classes();
    if (IsOrDerives(klass, classes.scroll))
        return kScrollGroupEntry;
    if (IsOrDerives(klass, classes.group))
        return kGroupEntry;
    if (IsOrDerives(klass, classes.sizer))
        return kWordWrapEntry;
    return kPlainEntry;
}

// Asked for every entry in every pass: the two exact classes inline, the derived ones out of line.
[[gnu::always_inline]] inline EntryKind KindOf(GUILayoutEntry* entry)
{
    const EntryClasses& classes = Classes();
    ManagedClass* klass = entry ? entry->m_Class : nullptr;
    if (klass == classes.plain)
        return kPlainEntry;
    if (klass == classes.group)
        return kGroupEntry;
    return KindOfDerived(klass);
}

bool IsGroupKind(EntryKind kind) { return kind == kGroupEntry || kind == kScrollGroupEntry; }

struct Sides
{
    int32_t left, right, top, bottom;
    int32_t Horizontal() const { return left + right; }
    int32_t Vertical() const { return top + bottom; }
};

// A pass along one axis reads only that axis's two sides; the others stay zero.
Sides SidesX(Ref<RectOffset> offset) { return {offset->get_left(), offset->get_right(), 0, 0}; }
Sides SidesY(Ref<RectOffset> offset) { return {0, 0, offset->get_top(), offset->get_bottom()}; }

// The lower bound wins when the bounds cross.
float ClampLowFirst(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

float Lerp01(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// Halves away from zero, as std::round, without the library call it makes on this target: below
// 2^23 the truncation and the fraction left are exact; larger values, infinities and NaN are their
// own rounding.
float RoundAway(float value)
{
    if (!(std::fabs(value) < 8388608.0f))
        return value;
    float whole = float(int32_t(value));
    const float fraction = value - whole;
    if (fraction >= 0.5f)
        whole += 1.0f;
    else if (fraction <= -0.5f)
        whole -= 1.0f;
    return std::copysign(whole, value);
}

const char* EventTypeName(int32_t type)
{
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
        if (!m_Space)
            m_Space = GUILayoutUtility::get_spaceStyle().Get();
        return entry->m_Style.Get() == m_Space;
    }

private:
    GUIStyle* m_Space = nullptr;
};

// A child's margin along one axis. Siblings mostly share a style and no pass writes a style, so a
// loop reads a style's margin once; a group's own margin changes as it measures and is read each time.
template<bool Horizontal>
class ChildMargins
{
public:
    Sides operator()(GUILayoutEntry* entry, EntryKind kind)
    {
        if (IsGroupKind(kind))
            return Read(static_cast<GUILayoutGroup*>(entry)->ownMargin);
        GUIStyle* style = entry->m_Style.Get();
        if (!style || style != m_Style)
        {
            m_Sides = Read(entry->m_Style->get_margin());
            m_Style = style;
        }
        return m_Sides;
    }

private:
    static Sides Read(Ref<RectOffset> offset) { return Horizontal ? SidesX(offset) : SidesY(offset); }
    GUIStyle* m_Style = nullptr;
    Sides m_Sides{};
};

// The entries' dispatch on a kind already asked.
void CalcWidthOf(GUILayoutEntry* entry, EntryKind kind)
{
    switch (kind)
    {
    case kGroupEntry: static_cast<GUILayoutGroup*>(entry)->GroupCalcWidth(); break;
    case kScrollGroupEntry: static_cast<GUIScrollGroup*>(entry)->ScrollCalcWidth(); break;
    case kWordWrapEntry: static_cast<GUIWordWrapSizer*>(entry)->SizerCalcWidth(); break;
    case kPlainEntry: break;
    }
}

void CalcHeightOf(GUILayoutEntry* entry, EntryKind kind)
{
    switch (kind)
    {
    case kGroupEntry: static_cast<GUILayoutGroup*>(entry)->GroupCalcHeight(); break;
    case kScrollGroupEntry: static_cast<GUIScrollGroup*>(entry)->ScrollCalcHeight(); break;
    case kWordWrapEntry: static_cast<GUIWordWrapSizer*>(entry)->SizerCalcHeight(); break;
    case kPlainEntry: break;
    }
}

void SetHorizontalOf(GUILayoutEntry* entry, EntryKind kind, float x, float width)
{
    switch (kind)
    {
    case kGroupEntry: static_cast<GUILayoutGroup*>(entry)->GroupSetHorizontal(x, width); break;
    case kScrollGroupEntry: static_cast<GUIScrollGroup*>(entry)->ScrollSetHorizontal(x, width); break;
    default: entry->EntrySetHorizontal(x, width); break;
    }
}

void SetVerticalOf(GUILayoutEntry* entry, EntryKind kind, float y, float height)
{
    switch (kind)
    {
    case kGroupEntry: static_cast<GUILayoutGroup*>(entry)->GroupSetVertical(y, height); break;
    case kScrollGroupEntry: static_cast<GUIScrollGroup*>(entry)->ScrollSetVertical(y, height); break;
    default: entry->EntrySetVertical(y, height); break;
    }
}

// Every entry below a group, for the scroll group's second height pass.
void CollectStretchHeights(GUILayoutEntry* entry, std::vector<std::pair<GUILayoutEntry*, int32_t>>& out)
{
    out.emplace_back(entry, entry->stretchHeight);
    const EntryKind kind = KindOf(entry);
    if (kind != kGroupEntry && kind != kScrollGroupEntry)
        return;
    GUILayoutGroup* group = static_cast<GUILayoutGroup*>(entry);
    for (int32_t i = 0; i < group->entries->get_Count(); ++i)
        CollectStretchHeights((*group->entries)[i].Get(), out);
}

int32_t CurrentEventType() { return Event::get_current()->get_type(); }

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
    EntryApplyStyleSettings(style);
    EntryApplyOptions(options);
}

void GUILayoutEntry::set_style(Ref<GUIStyle> value)
{
    m_Style = value;
    ApplyStyleSettings(value);
}

Ref<RectOffset> GUILayoutEntry::get_margin()
{
    const EntryKind kind = KindOf(this);
    if (kind == kGroupEntry || kind == kScrollGroupEntry)
        return static_cast<GUILayoutGroup*>(this)->ownMargin;
    return m_Style->get_margin();
}

void GUILayoutEntry::CalcWidth() { CalcWidthOf(this, KindOf(this)); }
void GUILayoutEntry::CalcHeight() { CalcHeightOf(this, KindOf(this)); }
void GUILayoutEntry::SetHorizontal(float x, float width) { SetHorizontalOf(this, KindOf(this), x, width); }
void GUILayoutEntry::SetVertical(float y, float height) { SetVerticalOf(this, KindOf(this), y, height); }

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
    stretchWidth = fixedSize[0] == 0 && stretch[0] != 0 ? 1 : 0;
    stretchHeight = fixedSize[1] == 0 && stretch[1] != 0 ? 1 : 0;
    m_Style = style;
}

void GUILayoutEntry::EntryApplyOptions(Ref<GUILayoutOptions> options)
{
    if (!options)
        return;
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
        default: break;
        }
    }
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
    std::string text(size_t(indent), ' ');
    char line[512];
    const std::string styleName = m_Style ? GUITextToCpp(m_Style->get_name()) : std::string("NULL");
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
    entries = ManagedNew<List<Ref<GUILayoutEntry>>>();
    ownMargin = ManagedNew<RectOffset>();
    m_Style = GUIStyle::get_none();
    GroupApplyStyleSettings(m_Style);
}

GUILayoutGroup::GUILayoutGroup(Ref<List<Ref<GUILayoutEntry>>> keptEntries, Ref<RectOffset> keptMargin)
{
    entries = keptEntries;
    entries->Clear();
    ownMargin = keptMargin;
    m_Style = GUIStyle::get_none();
    GroupApplyStyleSettings(m_Style);
}

void GUILayoutGroup::Add(Ref<GUILayoutEntry> entry) { entries->Add(entry); }

Ref<GUILayoutEntry> GUILayoutGroup::GetNext()
{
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

void GUILayoutGroup::GroupCalcWidth()
{
    const int32_t count = entries->get_Count();
    if (count == 0)
    {
        maxWidth = minWidth = float(m_Style->get_padding()->get_horizontal());
        return;
    }
    childMinWidth = childMaxWidth = 0;
    stretchableCountX = 0;
    bool first = true;
    int32_t left = 0, right = 0;
    ChildMargins<true> marginOf;
    SpacerTest isSpacer;
    if (isVertical)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = (*entries)[i].operator->();
            const EntryKind kind = KindOf(child);
            CalcWidthOf(child, kind);
            const Sides m = marginOf(child, kind);
            if (!isSpacer(child))
            {
                if (first)
                {
                    left = m.left;
                    right = m.right;
                }
                else
                {
                    left = std::min(m.left, left);
                    right = std::min(m.right, right);
                }
                childMinWidth = std::max(child->minWidth + float(m.Horizontal()), childMinWidth);
                childMaxWidth = std::max(child->maxWidth + float(m.Horizontal()), childMaxWidth);
                first = false;
            }
            stretchableCountX += child->stretchWidth;
        }
        childMinWidth -= float(left + right);
        childMaxWidth -= float(left + right);
    }
    else
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = (*entries)[i].operator->();
            const EntryKind kind = KindOf(child);
            CalcWidthOf(child, kind);
            const Sides m = marginOf(child, kind);
            if (isSpacer(child))
            {
                childMinWidth += child->minWidth;
                childMaxWidth += child->maxWidth;
            }
            else
            {
                const float gap = first ? 0.0f : float(std::max(lastMargin, m.left));
                childMinWidth += child->minWidth + spacing + gap;
                childMaxWidth += child->maxWidth + spacing + gap;
                lastMargin = m.right;
                first = false;
            }
            stretchableCountX += child->stretchWidth;
        }
        childMinWidth -= spacing;
        childMaxWidth -= spacing;
        left = (*entries)[0]->get_margin()->get_left();
        right = lastMargin;
    }
    float leftPad = 0, rightPad = 0;
    if (m_Style.Get() != GUIStyle::get_none().Get() || heightOptionGiven)
    {
        const Sides p = SidesX(m_Style->get_padding());
        leftPad = float(std::max(p.left, left));
        rightPad = float(std::max(p.right, right));
    }
    else
    {
        ownMargin->set_left(left);
        ownMargin->set_right(right);
    }
    minWidth = std::max(minWidth, childMinWidth + leftPad + rightPad);
    if (maxWidth == 0)
    {
        stretchWidth += stretchableCountX + (m_Style->get_stretchWidth() ? 1 : 0);
        maxWidth = childMaxWidth + leftPad + rightPad;
    }
    else
        stretchWidth = 0;
    maxWidth = std::max(maxWidth, minWidth);
    const float fixedWidth = m_Style->get_fixedWidth();
    if (fixedWidth != 0)
    {
        maxWidth = minWidth = fixedWidth;
        stretchWidth = 0;
    }
}

void GUILayoutGroup::GroupCalcHeight()
{
    const int32_t count = entries->get_Count();
    if (count == 0)
    {
        maxHeight = minHeight = float(m_Style->get_padding()->get_vertical());
        return;
    }
    childMinHeight = childMaxHeight = 0;
    stretchableCountY = 0;
    bool first = true;
    int32_t top = 0, bottom = 0;
    ChildMargins<false> marginOf;
    SpacerTest isSpacer;
    if (isVertical)
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = (*entries)[i].operator->();
            const EntryKind kind = KindOf(child);
            CalcHeightOf(child, kind);
            const Sides m = marginOf(child, kind);
            if (isSpacer(child))
            {
                childMinHeight += child->minHeight;
                childMaxHeight += child->maxHeight;
            }
            else
            {
                const float gap = first ? 0.0f : float(std::max(lastMargin, m.top));
                childMinHeight += child->minHeight + spacing + gap;
                childMaxHeight += child->maxHeight + spacing + gap;
                lastMargin = m.bottom;
                first = false;
            }
            stretchableCountY += child->stretchHeight;
        }
        childMinHeight -= spacing;
        childMaxHeight -= spacing;
        top = (*entries)[0]->get_margin()->get_top();
        bottom = lastMargin;
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = (*entries)[i].operator->();
            const EntryKind kind = KindOf(child);
            CalcHeightOf(child, kind);
            const Sides m = marginOf(child, kind);
            if (!isSpacer(child))
            {
                if (first)
                {
                    top = m.top;
                    bottom = m.bottom;
                }
                else
                {
                    top = std::min(m.top, top);
                    bottom = std::min(m.bottom, bottom);
                }
                childMinHeight = std::max(child->minHeight, childMinHeight);
                childMaxHeight = std::max(child->maxHeight, childMaxHeight);
                first = false;
            }
            stretchableCountY += child->stretchHeight;
        }
    }
    float topPad = 0, bottomPad = 0;
    if (m_Style.Get() != GUIStyle::get_none().Get() || widthOptionGiven)
    {
        const Sides p = SidesY(m_Style->get_padding());
        topPad = float(std::max(p.top, top));
        bottomPad = float(std::max(p.bottom, bottom));
    }
    else
    {
        ownMargin->set_top(top);
        ownMargin->set_bottom(bottom);
    }
    minHeight = std::max(minHeight, childMinHeight + topPad + bottomPad);
    if (maxHeight == 0)
    {
        stretchHeight += stretchableCountY + (m_Style->get_stretchHeight() ? 1 : 0);
        maxHeight = childMaxHeight + topPad + bottomPad;
    }
    else
        stretchHeight = 0;
    maxHeight = std::max(maxHeight, minHeight);
    const float fixedHeight = m_Style->get_fixedHeight();
    if (fixedHeight != 0)
    {
        maxHeight = minHeight = fixedHeight;
        stretchHeight = 0;
    }
}

void GUILayoutGroup::GroupSetHorizontal(float x, float width)
{
    EntrySetHorizontal(x, width);
    if (resetCoords)
        x = 0;
    const Sides p = SidesX(m_Style->get_padding());
    const int32_t count = entries->get_Count();
    const bool styled = m_Style.Get() != GUIStyle::get_none().Get();
    if (isVertical)
    {
        const Sides own = SidesX(ownMargin);
        ChildMargins<true> marginOf;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = (*entries)[i].operator->();
            const EntryKind kind = KindOf(child);
            const Sides m = marginOf(child, kind);
            float childX, childWidth;
            if (styled)
            {
                const float leftMar = float(std::max(m.left, p.left));
                childX = x + leftMar;
                childWidth = width - float(std::max(m.right, p.right)) - leftMar;
            }
            else
            {
                childX = x - float(own.left) + float(m.left);
                childWidth = width + float(own.Horizontal()) - float(m.Horizontal());
            }
            if (child->stretchWidth != 0)
                SetHorizontalOf(child, kind, childX, childWidth);
            else
                SetHorizontalOf(child, kind, childX, ClampLowFirst(childWidth, child->minWidth, child->maxWidth));
        }
        return;
    }
    if (styled)
    {
        float leftMar = float(p.left), rightMar = float(p.right);
        if (count > 0)
        {
            leftMar = std::max(leftMar, float((*entries)[0]->get_margin()->get_left()));
            rightMar = std::max(rightMar, float((*entries)[count - 1]->get_margin()->get_right()));
        }
        x += leftMar;
        width -= leftMar + rightMar;
    }
    const float toDistribute = width - spacing * float(count - 1);
    float scale = 0;
    if (childMinWidth != childMaxWidth)
        scale = std::clamp((toDistribute - childMinWidth) / (childMaxWidth - childMinWidth), 0.0f, 1.0f);
    float perShare = 0;
    if (toDistribute > childMaxWidth && stretchableCountX > 0)
        perShare = (toDistribute - childMaxWidth) / float(stretchableCountX);
    int32_t lastMargin = 0;
    bool first = true;
    ChildMargins<true> marginOf;
    SpacerTest isSpacer;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = (*entries)[i].operator->();
        const EntryKind kind = KindOf(child);
        const float childWidth = Lerp01(child->minWidth, child->maxWidth, scale) + perShare * float(child->stretchWidth);
        if (!isSpacer(child))
        {
            const Sides m = marginOf(child, kind);
            const int32_t leftMargin = first ? 0 : m.left;
            x += float(std::max(lastMargin, leftMargin));
            lastMargin = m.right;
            first = false;
        }
        SetHorizontalOf(child, kind, RoundAway(x), RoundAway(childWidth));
        x += childWidth + spacing;
    }
}

void GUILayoutGroup::GroupSetVertical(float y, float height)
{
    EntrySetVertical(y, height);
    const int32_t count = entries->get_Count();
    if (count == 0)
        return;
    if (resetCoords)
        y = 0;
    const Sides p = SidesY(m_Style->get_padding());
    const bool styled = m_Style.Get() != GUIStyle::get_none().Get();
    if (!isVertical)
    {
        const Sides own = SidesY(ownMargin);
        ChildMargins<false> marginOf;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* child = (*entries)[i].operator->();
            const EntryKind kind = KindOf(child);
            const Sides m = marginOf(child, kind);
            float childY, childHeight;
            if (styled)
            {
                const float topMar = float(std::max(m.top, p.top));
                childY = y + topMar;
                childHeight = height - float(std::max(m.bottom, p.bottom)) - topMar;
            }
            else
            {
                childY = y - float(own.top) + float(m.top);
                childHeight = height + float(own.Vertical()) - float(m.Vertical());
            }
            if (child->stretchHeight != 0)
                SetVerticalOf(child, kind, childY, childHeight);
            else
                SetVerticalOf(child, kind, childY, ClampLowFirst(childHeight, child->minHeight, child->maxHeight));
        }
        return;
    }
    if (styled)
    {
        float topMar = float(p.top), bottomMar = float(p.bottom);
        topMar = std::max(topMar, float((*entries)[0]->get_margin()->get_top()));
        bottomMar = std::max(bottomMar, float((*entries)[count - 1]->get_margin()->get_bottom()));
        y += topMar;
        height -= topMar + bottomMar;
    }
    const float toDistribute = height - spacing * float(count - 1);
    float scale = 0;
    if (childMinHeight != childMaxHeight)
        scale = std::clamp((toDistribute - childMinHeight) / (childMaxHeight - childMinHeight), 0.0f, 1.0f);
    float perShare = 0;
    if (toDistribute > childMaxHeight && stretchableCountY > 0)
        perShare = (toDistribute - childMaxHeight) / float(stretchableCountY);
    int32_t lastMargin = 0;
    bool first = true;
    ChildMargins<false> marginOf;
    SpacerTest isSpacer;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* child = (*entries)[i].operator->();
        const EntryKind kind = KindOf(child);
        const float childHeight =
            Lerp01(child->minHeight, child->maxHeight, scale) + perShare * float(child->stretchHeight);
        if (!isSpacer(child))
        {
            const Sides m = marginOf(child, kind);
            const int32_t topMargin = first ? 0 : m.top;
            y += float(std::max(lastMargin, topMargin));
            lastMargin = m.bottom;
            first = false;
        }
        SetVerticalOf(child, kind, RoundAway(y), RoundAway(childHeight));
        y += childHeight + spacing;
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
    indent += 4;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        text += GUITextToCpp((*entries)[i]->ToString()) + "\n";
    indent -= 4;
    text += std::string(size_t(indent), ' ') + "}";
    return GUIText(text.c_str());
}

// GUIScrollGroup

void GUIScrollGroup::ScrollCalcWidth()
{
    const float keptMin = minWidth, keptMax = maxWidth;
    if (allowHorizontalScroll)
        minWidth = maxWidth = 0;
    GroupCalcWidth();
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (allowHorizontalScroll)
    {
        if (minWidth > 32)
            minWidth = 32;
        if (keptMin != 0)
            minWidth = keptMin;
        if (keptMax != 0)
        {
            maxWidth = keptMax;
            stretchWidth = 0;
        }
    }
}

void GUIScrollGroup::ScrollSetHorizontal(float x, float width)
{
    float room = width;
    if (needsVerticalScrollbar)
        room -= verticalScrollbar->get_fixedWidth() + float(verticalScrollbar->get_margin()->get_left());
    if (allowHorizontalScroll && room < calcMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        GroupSetHorizontal(x, calcMinWidth);
        rect.m_Width = width;
        clientWidth = calcMinWidth;
        return;
    }
    needsHorizontalScrollbar = false;
    if (allowHorizontalScroll)
    {
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
    }
    GroupSetHorizontal(x, room);
    rect.m_Width = width;
    clientWidth = room;
}

void GUIScrollGroup::ScrollCalcHeight()
{
    const float keptMin = minHeight, keptMax = maxHeight;
    if (allowVerticalScroll)
        minHeight = maxHeight = 0;
    GroupCalcHeight();
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    if (needsHorizontalScrollbar)
    {
        const float bar = horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
        minHeight += bar;
        maxHeight += bar;
    }
    if (allowVerticalScroll)
    {
        if (minHeight > 32)
            minHeight = 32;
        if (keptMin != 0)
            minHeight = keptMin;
        if (keptMax != 0)
        {
            maxHeight = keptMax;
            stretchHeight = 0;
        }
    }
}

void GUIScrollGroup::ScrollSetVertical(float y, float height)
{
    float room = height;
    if (needsHorizontalScrollbar)
        room -= horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
    if (allowVerticalScroll && room < calcMinHeight)
    {
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            clientWidth = rect.m_Width - verticalScrollbar->get_fixedWidth() -
                          float(verticalScrollbar->get_margin()->get_left());
            if (clientWidth < calcMinWidth)
                clientWidth = calcMinWidth;
            const float keptWidth = rect.m_Width;
            ScrollSetHorizontal(rect.m_XMin, clientWidth);
            // The second measuring must not add the stretch shares of the tree a second time.
            std::vector<std::pair<GUILayoutEntry*, int32_t>> stretch;
            CollectStretchHeights(this, stretch);
            ScrollCalcHeight();
            for (const auto& [entry, value] : stretch)
                entry->stretchHeight = value;
            rect.m_Width = keptWidth;
        }
        const float keptMin = minHeight, keptMax = maxHeight;
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        GroupSetVertical(y, calcMinHeight);
        minHeight = keptMin;
        maxHeight = keptMax;
        rect.m_Height = height;
        clientHeight = calcMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
    }
    GroupSetVertical(y, room);
    rect.m_Height = height;
    clientHeight = room;
}

// GUIWordWrapSizer

GUIWordWrapSizer::GUIWordWrapSizer(Ref<GUIStyle> style, Ref<GUIContent> inContent, Ref<GUILayoutOptions> options)
    : GUILayoutEntry(0, 0, 0, 0, style)
{
    content = ManagedNew<GUIContent>(inContent);
    EntryApplyOptions(options);
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUIWordWrapSizer::SizerCalcWidth()
{
    if (minWidth != 0 && maxWidth != 0)
        return;
    float measuredMin = 0, measuredMax = 0;
    m_Style->CalcMinMaxWidth(content, measuredMin, measuredMax);
    if (minWidth == 0)
        minWidth = measuredMin;
    if (maxWidth == 0)
        maxWidth = measuredMax;
}

void GUIWordWrapSizer::SizerCalcHeight()
{
    if (forcedMinHeight != 0 && forcedMaxHeight != 0)
        return;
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
    Push(topLevel);
}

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
    if (current)
        return;
    storedLayouts = ManagedNew<Dictionary<int32_t, Ref<LayoutCache>>>();
    storedWindows = ManagedNew<Dictionary<int32_t, Ref<LayoutCache>>>();
    current = ManagedNew<LayoutCache>();
}

Ref<GUILayoutUtility::LayoutCache> GUILayoutUtility::SelectCache(int32_t instanceID, bool isWindow)
{
    StaticConstructor();
    Ref<Dictionary<int32_t, Ref<LayoutCache>>> store = isWindow ? storedWindows : storedLayouts;
    Ref<LayoutCache> cache;
    if (!store->TryGetValue(instanceID, cache))
    {
        cache = ManagedNew<LayoutCache>();
        store->set_Item(instanceID, cache);
    }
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
        KeepSpareEntries(cache->topLevel.Get());
        current->topLevel = cache->topLevel = NewGroup();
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
    thread_local std::vector<GUILayoutGroup*> t_Groups;
    std::vector<GUILayoutGroup*>& groups = t_Groups;
    groups.assign(1, replaced);
    while (!groups.empty())
    {
        GUILayoutGroup* group = groups.back();
        groups.pop_back();
        if (group->m_Class == classes.group && group->entries && group->ownMargin)
            s_SpareGroups->Add(Ref<GUILayoutGroup>(group));
        if (!group->entries)
            continue;
        const int32_t count = group->entries->get_Count();
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* entry = (*group->entries)[i].Get();
            if (!entry)
                continue;
            if (entry->m_Class == classes.plain)
                s_SpareEntries->Add(Ref<GUILayoutEntry>(entry));
            else if (IsGroupKind(KindOf(entry)))
                groups.push_back(static_cast<GUILayoutGroup*>(entry));
        }
    }
}

Ref<GUILayoutGroup> GUILayoutUtility::NewGroup()
{
    const int32_t spare = s_SpareGroups ? s_SpareGroups->get_Count() : 0;
    if (spare == 0)
        return ManagedNew<GUILayoutGroup>();
    GUILayoutGroup* group = (*s_SpareGroups)[spare - 1].Get();
    s_SpareGroups->RemoveAt(spare - 1);
    ManagedClass* klass = group->m_Class;
    const uintptr_t monitor = group->m_Monitor;
    Ref<List<Ref<GUILayoutEntry>>> keptEntries = group->entries;
    Ref<RectOffset> keptMargin = group->ownMargin;
    new (static_cast<void*>(group)) GUILayoutGroup(keptEntries, keptMargin);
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
    GUILayoutEntry* entry = (*s_SpareEntries)[spare - 1].Get();
    s_SpareEntries->RemoveAt(spare - 1);
    // As ManagedNew builds one: the constructor sets every field, the header is kept.
    ManagedClass* klass = entry->m_Class;
    const uintptr_t monitor = entry->m_Monitor;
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
        current->topLevel = cache->topLevel = ManagedNew<GUILayoutGroup>();
        current->topLevel->set_style(style);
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
    if (root->windowId == -1)
    {
        root->CalcWidth();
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
    windows->ResetCursor();
}

void GUILayoutUtility::LayoutGroup(Ref<GUILayoutGroup> group)
{
    const float keptMinWidth = group->minWidth, keptMaxWidth = group->maxWidth;
    group->CalcWidth();
    group->SetHorizontal(group->rect.m_XMin, ClampLowFirst(group->maxWidth, keptMinWidth, keptMaxWidth));
    const float keptMinHeight = group->minHeight, keptMaxHeight = group->maxHeight;
    group->CalcHeight();
    group->SetVertical(group->rect.m_YMin, ClampLowFirst(group->maxHeight, keptMinHeight, keptMaxHeight));
}

Ref<GUILayoutGroup> GUILayoutUtility::CreateGroup(ManagedClass* layoutType)
{
    static ManagedClass* const group = ManagedClassOf<GUILayoutGroup>();
    if (!layoutType || !IsOrDerives(layoutType, group))
        ManagedRaiseArgument("Cannot create a layout group of a type that is not a GUILayoutGroup");
    if (layoutType == group)
        return NewGroup();
    Ref<ManagedObject> instance = ManagedObjectNew(layoutType);
    if (ManagedMethod* constructor = ManagedClassFindMethod(layoutType, ".ctor", 0))
        ManagedInvokeThrowing(constructor, instance.Get(), nullptr, 0);
    return Ref<GUILayoutGroup>(static_cast<GUILayoutGroup*>(instance.Get()));
}

Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutGroup(Ref<GUIStyle> style, Ref<GUILayoutOptions> options,
                                                       ManagedClass* layoutType)
{
    StaticConstructor();
    const int32_t type = CurrentEventType();
    Ref<GUILayoutGroup> group;
    if (type == int32_t(EventType::Layout) || type == int32_t(EventType::Used))
    {
        group = CreateGroup(layoutType);
        group->set_style(style);
        if (options)
            group->ApplyOptions(options);
        current->topLevel->Add(group);
    }
    else
    {
        Ref<GUILayoutEntry> entry = current->topLevel->GetNext();
        if (!ManagedObjectIsInstance(entry.Get(), ManagedClassOf<GUILayoutGroup>()))
            ManagedRaiseFormat("System", "ArgumentException",
                               "GUILayout: Mismatched LayoutGroup.%s", EventTypeName(type));
        group = Ref<GUILayoutGroup>(static_cast<GUILayoutGroup*>(entry.Get()));
        group->ResetCursor();
    }
    current->Push(group);
    current->topLevel = group;
    return group;
}

void GUILayoutUtility::EndLayoutGroup()
{
    StaticConstructor();
    CurrentEventType();
    current->Pop();
    current->topLevel = current->Peek();
}

Rect GUILayoutUtility::DoGetRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    GUIUtility::CheckOnGUI();
    StaticConstructor();
    const int32_t type = CurrentEventType();
    if (type == int32_t(EventType::Layout))
    {
        if (style->get_isHeightDependantOnWidth())
            current->topLevel->Add(ManagedNew<GUIWordWrapSizer>(style, content, options));
        else
        {
            const Vector2 size = style->CalcSize(content);
            current->topLevel->Add(NewEntry(size.x, size.x, size.y, size.y, style, options));
        }
        return placeholderRect;
    }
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
    const int32_t id = GUIUtility::GetControlID(1);
    Ref<GUIContent> content = GUIContent::Temp(text);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    if (focused)
    {
        const std::string composed = GUITextToCpp(text) + GUITextToCpp(Input::get_compositionString());
        content = GUIContent::Temp(GUIText(composed.c_str()));
    }
    const Rect position = GUILayoutUtility::GetRect(content, style, options);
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
    const Rect position =
        GUILayoutUtility::GetRect(GUIContent::Temp(GUIText(GUINames::kSliderSampleText)), slider, options);
    return GUI::HorizontalSlider(position, value, leftValue, rightValue, slider, thumb);
}

void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    GUILayoutUtility::StaticConstructor();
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
    group->isVertical = false;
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
    if (style.Get() != GUIStyle::get_none().Get())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndVertical() { GUILayoutUtility::EndLayoutGroup(); }

namespace
{
Ref<GUILayoutOption> FloatOption(int32_t type, float value)
{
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
