// The input field's display: the label update with composition, masking, placeholder and the
// visible range of a long text; the caret object with its renderer; the caret and selection
// mesh; the caret blink; and character indices from points on the label.
#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedEngineClasses.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/UILibrary.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;

namespace
{
// Null becomes an empty string, so callers need no check. The length comes from the string itself,
// which keeps zero units inside the text.
std::u16string Units(const Ref<ManagedString>& text)
{
    if (!text)
        return std::u16string();
    return std::u16string(text->Chars(), size_t(text->m_Length));
}

Ref<ManagedString> FromUnits(const std::u16string& units)
{
    return ManagedStringNewUTF16(units.data(), int32_t(units.size()));
}

// Clamping comes first because converting a float outside the byte's range is undefined. The
// product is truncated, not rounded: 0.5 gives 127.5 and so 127.
Color32 ToColor32(Color c)
{
    auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return Color32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

float Lerp01(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
} // namespace

// InputTextLayout

InputTextLayout InputTextLayout::From(Ref<TextGenerator> generator)
{
    InputTextLayout layout;
    if (!generator)
        return layout;
    // Either list may be null, which the loop conditions treat as empty.
    Ref<System::Collections::Generic::List<UICharInfo>> characters = generator->get_characters();
    for (int32_t i = 0; characters && i < characters->get_Count(); ++i)
        layout.characters.push_back((*characters)[i]);
    Ref<System::Collections::Generic::List<UILineInfo>> lines = generator->get_lines();
    for (int32_t i = 0; lines && i < lines->get_Count(); ++i)
        layout.lines.push_back((*lines)[i]);
    layout.characterCountVisible = generator->get_characterCountVisible();
    const Rect extents = generator->get_rectExtents();
    layout.extents = Vector2(extents.m_Width, extents.m_Height);
    return layout;
}

int32_t InputTextLayout::LineStart(int32_t line) const
{
    // Without this test the clamp below would get an upper bound of -1, below its lower bound.
    // With lines present, -1 answers for the first line and a number past the end for the last.
    if (lines.empty())
        return 0;
    return lines[size_t(std::clamp(line, 0, LineCount() - 1))].startCharIdx;
}

int32_t InputTextLayout::LineEnd(int32_t line) const
{
    line = std::max(line, 0);
    if (line + 1 < LineCount())
        return lines[size_t(line + 1)].startCharIdx;
    return characterCountVisible;
}

int32_t InputTextLayout::CharacterLine(int32_t index, bool multiLine) const
{
    if (!multiLine)
        return 0;
    for (int32_t i = 0; i < LineCount() - 1; ++i)
        if (lines[size_t(i + 1)].startCharIdx > index)
            return i;
    return std::max(LineCount() - 1, 0);
}

float InputTextLayout::CursorX(int32_t index) const
{
    if (index < 0 || index >= int32_t(characters.size()))
        return 0;
    return characters[size_t(index)].cursorPos.x;
}

// Label

bool InputField::LabelHasFont() { return Alive(m_TextComponent) && Alive(m_TextComponent->get_font()); }

// Builds the text to show in a fixed order: insert the composition, mask it, lay out the whole,
// choose the range around the caret, cut the slice. The cut must come last, since the range is
// measured on the complete text.
void InputField::UpdateLabel()
{
    if (!LabelHasFont() || m_PreventFontCallback)
        return;
    const std::u16string composition = Units(Input::get_compositionString());
    std::u16string full = Units(get_text());
    if (!composition.empty())
    {
        // Keeps the split point inside the text, as substr throws for a start beyond the end. With
        // "abcd", caret 2 and composition "xy", the result is "abxycd".
        const size_t at = std::min(size_t(std::max(m_CaretPosition, 0)), full.size());
        full = full.substr(0, at) + composition + full.substr(at);
    }
    // Masking follows the insertion, so characters still being composed are hidden too.
    std::u16string shown = m_InputType == InputType::Password ? std::u16string(full.size(), m_AsteriskChar) : full;
    // Tested with the composition included, so the placeholder goes away as soon as composing
    // starts, before a character has entered the stored text.
    const bool isEmpty = full.empty();
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(isEmpty);
    if (!m_AllowInput)
    {
        // Without focus the old scroll position is dropped. The full length as end sends a caret
        // inside the text down the branch that keeps start 0 and trims the end to what fits.
        m_DrawStart = 0;
        m_DrawEnd = m_Text ? m_Text->m_Length : 0;
    }
    if (!isEmpty)
    {
        const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
        TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2(rect.m_Width, rect.m_Height));
        // The range is chosen from the widths and lines of the whole text, so the generator is
        // asked for characters outside the rectangle as well.
        settings.generateOutOfBounds = true;
        m_PreventFontCallback = true;
        get_cachedInputTextGenerator()->Populate(FromUnits(shown), settings);
        m_PreventFontCallback = false;
        // Has to follow Populate, because it reads the records just generated. The selection end
        // is passed, so extending a selection scrolls the text with it.
        SetDrawRangeToContainCaretPosition(get_cachedInputTextGenerator(), get_caretSelectPositionInternal(), m_DrawStart,
                                           m_DrawEnd);
        const int32_t length = int32_t(shown.size());
        // The range can be left over from a longer text. With length 3, a range of 5 to 8 becomes
        // 3 to 3 and gives an empty slice, where substr would otherwise throw.
        const int32_t start = std::clamp(m_DrawStart, 0, length);
        const int32_t end = std::clamp(std::min(m_DrawEnd, length), start, length);
        shown = shown.substr(size_t(start), size_t(end - start));
        // A label update restarts the blink, so the caret stays lit while text is being typed.
        SetCaretVisible();
    }
    m_TextComponent->set_text(FromUnits(shown));
    MarkGeometryAsDirty();
}

void InputField::SetDrawRangeToContainCaretPosition(Ref<TextGenerator> gen, int32_t caretPos, int32_t& drawStart,
                                                    int32_t& drawEnd)
{
    DrawRangeForCaret(InputTextLayout::From(gen), get_multiLine(), caretPos, drawStart, drawEnd);
}

// On entry s and e hold the old range, and the caret's place relative to them picks the case: at
// or past the end, the range is rebuilt backwards from the caret; before the start, it moves back
// to the caret; inside, the start stays.
void InputField::DrawRangeForCaret(const InputTextLayout& g, bool multiLine, int32_t caret, int32_t& s, int32_t& e)
{
    // The smaller count keeps the loops below from reading past the records.
    const int32_t visible = std::min(g.characterCountVisible, int32_t(g.characters.size()));
    if (!multiLine)
    {
        float width = g.extents.x;
        // The range ends at the caret and grows leftwards while widths fit. With width 30,
        // characters 10 wide, caret 5 and old end 3, characters 4, 3 and 2 use up the width,
        // character 1 does not fit, and the range is 2 to 5.
        if (caret >= e)
        {
            e = std::min(caret, visible);
            s = 0;
            for (int32_t i = e - 1; i >= 0; --i)
            {
                width -= g.characters[size_t(i)].charWidth;
                if (width < 0)
                {
                    s = i + 1;
                    break;
                }
            }
        }
        else
        {
            // Moves the start only when the caret lies before it. From the range 2 to 5 with caret
            // 1, width 30 and characters 10 wide, the range becomes 1 to 4.
            if (caret < s)
                s = caret;
            // Stands if the rest of the text fits; otherwise the loop replaces it with the first
            // character that does not.
            e = visible;
            for (int32_t i = std::max(s, 0); i < visible; ++i)
            {
                width -= g.characters[size_t(i)].charWidth;
                if (width < 0)
                {
                    e = i;
                    break;
                }
            }
        }
        return;
    }
    // With no lines there is nothing to measure, and the old range is left as it is.
    if (g.lines.empty())
        return;
    int32_t height = int32_t(g.extents.y);
    const int32_t current = g.CharacterLine(caret, true);
    if (caret < e)
    {
        // Multi-line ranges start at a line's beginning, so the start goes to the first character
        // of the caret's line, not to the caret.
        if (caret < s)
            s = g.LineStart(current);
        int32_t startLine = g.CharacterLine(s, true);
        int32_t endLine = startLine;
        // The first line is taken without asking whether it fits; the height test applies to the
        // lines added after it.
        e = g.LineEnd(endLine);
        height -= g.lines[size_t(endLine)].height;
        for (;;)
        {
            if (endLine < g.LineCount() - 1)
            {
                ++endLine;
                // Leaves the whole loop before e is changed, so a line that would be cut off is
                // not shown and no line above is tried in its place.
                if (height < g.lines[size_t(endLine)].height)
                    break;
                e = g.LineEnd(endLine);
                height -= g.lines[size_t(endLine)].height;
            }
            else if (startLine > 0)
            {
                --startLine;
                if (height < g.lines[size_t(startLine)].height)
                    break;
                s = g.LineStart(startLine);
                height -= g.lines[size_t(startLine)].height;
            }
            else
                break;
        }
    }
    else
    {
        e = g.LineEnd(current);
        for (int32_t i = current; i >= 0 && i < g.LineCount(); --i)
        {
            height -= g.lines[size_t(i)].height;
            if (height < 0)
                break;
            s = g.LineStart(i);
        }
    }
}

int32_t InputField::GetLineStartPosition(Ref<TextGenerator> gen, int32_t line)
{
    // Copies all of the generator's records for one answer. Code that needs several lines should
    // take one InputTextLayout and ask that.
    return InputTextLayout::From(gen).LineStart(line);
}

int32_t InputField::GetLineEndPosition(Ref<TextGenerator> gen, int32_t line) { return InputTextLayout::From(gen).LineEnd(line); }

int32_t InputField::DetermineCharacterLine(int32_t charPos, Ref<TextGenerator> generator)
{
    return InputTextLayout::From(generator).CharacterLine(charPos, get_multiLine());
}

// Only queues the field. The mesh is made later, when the registry calls Rebuild with
// LatePreRender, by which time the label has its new text.
void InputField::MarkGeometryAsDirty() { CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this); }

void InputField::Rebuild(CanvasUpdate update)
{
    if (update == CanvasUpdate::LatePreRender)
        UpdateGeometry();
}

void InputField::UpdateGeometry()
{
    if (!get_shouldHideMobileInput())
        return;
    // Alive is asked rather than null, so a caret object that was destroyed is built again.
    if (!Alive(m_CachedInputRenderer) && Alive(m_TextComponent))
    {
        const std::string name = std::string(ManagedStringToCpp(get_gameObject()->get_name().Get()).c_str()) + kCaretSuffix;
        Ref<GameObject> caret = ManagedNew<GameObject>(Ref<ManagedString>(ManagedStringNew(name.c_str())));
        caret->set_hideFlags(HideFlags(52));
        // Under the label's own parent, local position, anchors and size mean the same for both
        // objects and can be copied directly.
        caret->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent(), true);
        // Earlier siblings are drawn first, so the highlight lies behind the label's text instead
        // of covering it.
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRectTrans = caret->AddComponent<RectTransform>();
        m_CachedInputRenderer = caret->AddComponent<CanvasRenderer>();
        m_CachedInputRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), nullptr);
        // Keeps a layout group on the shared parent from giving the caret object a place of its
        // own, which would push the label aside.
        caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        AssignPositioningIfNeeded();
    }
    if (!Alive(m_CachedInputRenderer))
        return;
    OnFillVBO(m_Vbo);
    // No focus, or the dark half of the blink, leaves the list empty. The renderer is then given
    // zero vertices, so the last caret does not stay on screen.
    if (m_Vbo->get_Count() == 0)
        m_CachedInputRenderer->SetVertices(Ref<System::Array<UIVertex>>(), 0);
    else
    {
        const int32_t count = m_Vbo->get_Count();
        Ref<System::Array<UIVertex>> vertices = System::Array<UIVertex>::New(count);
        for (int32_t i = 0; i < count; ++i)
            vertices->Elements()[i] = (*m_Vbo)[i];
        m_CachedInputRenderer->SetVertices(vertices, count);
    }
    // OnFillVBO only adds, so without this the next mesh would still contain the present one.
    m_Vbo->Clear();
}

void InputField::AssignPositioningIfNeeded()
{
    if (!Alive(m_TextComponent) || !Alive(m_CaretRectTrans))
        return;
    Ref<RectTransform> label = m_TextComponent->get_rectTransform();
    Ref<RectTransform> caret = m_CaretRectTrans;
    // Comparing first avoids writing to the transform when the caret object already matches the
    // label.
    if (caret->get_localPosition() != label->get_localPosition() || caret->get_localRotation() != label->get_localRotation() ||
        caret->get_localScale() != label->get_localScale() || caret->get_anchorMin() != label->get_anchorMin() ||
        caret->get_anchorMax() != label->get_anchorMax() || caret->get_anchoredPosition() != label->get_anchoredPosition() ||
        caret->get_sizeDelta() != label->get_sizeDelta() || caret->get_pivot() != label->get_pivot())
    {
        caret->set_localPosition(label->get_localPosition());
        caret->set_localRotation(label->get_localRotation());
        caret->set_localScale(label->get_localScale());
        // The anchors go before anchoredPosition and sizeDelta, which are measured relative to
        // them.
        caret->set_anchorMin(label->get_anchorMin());
        caret->set_anchorMax(label->get_anchorMax());
        caret->set_anchoredPosition(label->get_anchoredPosition());
        caret->set_sizeDelta(label->get_sizeDelta());
        caret->set_pivot(label->get_pivot());
    }
}

void InputField::OnFillVBO(Ref<VertexList> vbo)
{
    if (!m_AllowInput || !Alive(m_TextComponent))
        return;
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    const Vector2 pivot = Text::GetTextAnchorPivot(m_TextComponent->get_alignment());
    // The point of the label's rectangle that its alignment refers to: a pivot of 0.5 gives the
    // middle, 1 the far edge.
    const Vector2 ref(Lerp01(rect.m_XMin, rect.m_XMin + rect.m_Width, pivot.x),
                      Lerp01(rect.m_YMin, rect.m_YMin + rect.m_Height, pivot.y));
    Vector2 offset = m_TextComponent->PixelAdjustPoint(ref) - ref + Vector2(rect.m_Width * pivot.x, rect.m_Height * pivot.y);
    // Leaves the distance to the nearest whole number, between -0.5 and 0.5: 3.3 becomes 0.3 and
    // 3.7 becomes -0.3. The mesh is thus shifted by a fraction at most, in step with the pixel
    // adjustment of the label.
    offset.x -= std::floor(0.5f + offset.x);
    offset.y -= std::floor(0.5f + offset.y);
    if (get_caretPositionInternal() == get_caretSelectPositionInternal())
        GenerateCursor(vbo, offset);
    else
        GenerateHighlight(vbo, offset);
}

void InputField::GenerateCursor(Ref<VertexList> vbo, Vector2 offset)
{
    if (!m_CaretVisible)
        return;
    if (!m_CursorVerts)
        CreateCursorVerts();
    const float width = 1;
    float height = float(m_TextComponent->get_fontSize());
    // Converts to the label's own indices; a caret before the visible range is held at its first
    // character.
    const int32_t adjusted = std::max(0, get_caretPositionInternal() - m_DrawStart);
    Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
    if (!gen)
        return;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    // With best fit the generator picks the font size, so the label's setting would give a caret
    // of the wrong height. Dividing by pixelsPerUnit turns the size into label units.
    if (m_TextComponent->get_resizeTextForBestFit())
        height = float(gen->get_fontSizeUsedForBestFit()) / ppu;
    Vector2 p(0, 0);
    Ref<System::Collections::Generic::List<UICharInfo>> characters = gen->get_characters();
    // An index equal to the visible count is allowed, since the caret may stand behind the last
    // character, but a record must exist for it. Otherwise the caret stays at the origin.
    if ((adjusted <= gen->get_characterCountVisible() || adjusted == 0) && characters && adjusted < characters->get_Count())
        p = (*characters)[adjusted].cursorPos;
    p.x /= ppu;
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    // Keeps the caret at the right edge when the character position lies beyond the rectangle.
    if (p.x > rect.m_XMin + rect.m_Width)
        p.x = rect.m_XMin + rect.m_Width;
    UIVertex* verts = m_CursorVerts->Elements();
    // The cursor position is the top of the caret, so the quad hangs down from it by the height.
    // Corners run from bottom left to bottom right, top right and top left.
    verts[0].position = Vector3(p.x, p.y - height, 0);
    verts[1].position = Vector3(p.x + width, p.y - height, 0);
    verts[2].position = Vector3(p.x + width, p.y, 0);
    verts[3].position = Vector3(p.x, p.y, 0);
    for (int i = 0; i < 4; ++i)
    {
        UIVertex v = verts[i];
        if (offset != Vector2(0, 0))
            v.position = v.position + Vector3(offset.x, offset.y, 0);
        vbo->Add(v);
    }
    Input::set_compositionCursorPos(Vector2(p.x, EventSystems::ScreenPixelSize().y - p.y));
}

void InputField::CreateCursorVerts()
{
    m_CursorVerts = System::Array<UIVertex>::New(4);
    for (int i = 0; i < 4; ++i)
    {
        UIVertex v = UIVertex::s_DefaultVertex;
        // The label's colour is read once, when the template is made.
        v.color = ToColor32(m_TextComponent->get_color());
        v.uv0 = Vector2(0, 0);
        m_CursorVerts->Elements()[i] = v;
    }
}

void InputField::GenerateHighlight(Ref<VertexList> vbo, Vector2 offset)
{
    // Both ends are moved into the label's indices and then ordered. With caret 8, selection end 3
    // and m_DrawStart 2 they become 6 and 1, then start 1 and end 6, so characters 1 to 5 are
    // highlighted.
    int32_t start = std::max(0, get_caretPositionInternal() - m_DrawStart);
    int32_t end = std::max(0, get_caretSelectPositionInternal() - m_DrawStart);
    if (start > end)
        std::swap(start, end);
    const int32_t endChar = end - 1;
    Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
    if (!gen)
        return;
    const InputTextLayout g = InputTextLayout::From(gen);
    int32_t line = g.CharacterLine(start, get_multiLine());
    float height;
    Ref<TextGenerator> input = get_cachedInputTextGenerator();
    if (m_TextComponent->get_resizeTextForBestFit())
        height = float(input->get_fontSizeUsedForBestFit());
    else if (input->get_lineCount() > 0)
        height = float((*input->get_lines())[0].height);
    else
        height = float(m_TextComponent->get_fontSize());
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    int32_t nextLineStart = g.LineEnd(line);
    UIVertex vert = UIVertex::s_DefaultVertex;
    vert.uv0 = Vector2(0, 0);
    vert.color = ToColor32(m_SelectionColor);
    const int32_t visible = std::min(g.characterCountVisible, int32_t(g.characters.size()));
    // Emits one quad per line, at the line's last character or at the selection's. With lines
    // starting at 0 and 5, nine visible characters and a selection from 3 to 7, character 4 closes
    // the quad for 3 to 4 and character 6 the one for 5 to 6.
    for (int32_t c = start; c <= endChar && c < visible; ++c)
    {
        if (c + 1 != nextLineStart && c != endChar)
            continue;
        const UICharInfo s = g.characters[size_t(start)];
        const UICharInfo e = g.characters[size_t(c)];
        const Vector2 sp(s.cursorPos.x / ppu, s.cursorPos.y);
        Vector2 ep((e.cursorPos.x + e.charWidth) / ppu, sp.y - height / ppu);
        // A right edge that falls outside the rectangle, on either side, is put on its right
        // border.
        if (ep.x > rect.m_XMin + rect.m_Width || ep.x < rect.m_XMin)
            ep.x = rect.m_XMin + rect.m_Width;
        const Vector2 corners[4] = {Vector2(sp.x, ep.y), Vector2(ep.x, ep.y), Vector2(ep.x, sp.y), Vector2(sp.x, sp.y)};
        for (const Vector2& corner : corners)
        {
            vert.position = Vector3(corner.x + offset.x, corner.y + offset.y, 0);
            vbo->Add(vert);
        }
        // The next quad begins with the following character, and its line end must be read anew,
        // or the test at the top of the loop would not find the next break.
        start = c + 1;
        ++line;
        nextLineStart = g.LineEnd(line);
    }
}

// Caret blink

void InputField::SetCaretVisible()
{
    if (!m_AllowInput)
        return;
    m_CaretVisible = true;
    // Puts the phase back to 0, which lies in the lit half, so the caret does not vanish right
    // after a change.
    m_BlinkStartTime = Time::get_unscaledTime();
    SetCaretActive();
}

void InputField::SetCaretActive()
{
    if (!m_AllowInput)
        return;
    if (m_CaretBlinkRate > 0)
    {
        // A second coroutine would run beside the first and overwrite the handle to it.
        if (!m_BlinkCoroutine)
            m_BlinkCoroutine = StartCoroutine(CaretBlink().Get());
    }
    else
        m_CaretVisible = true;
}

ManagedCoroutine InputField::CaretBlink()
{
    m_CaretVisible = true;
    // Yielding before the loop means the reset at the end cannot run before SetCaretActive has
    // stored the handle.
    co_yield nullptr;
    // Losing focus or a rate of zero or less ends the blink. The rate is tested on each pass,
    // before the division by it.
    while (get_isFocused() && m_CaretBlinkRate > 0)
    {
        const float period = 1.0f / m_CaretBlinkRate;
        // Lit in the first half of the period. At rate 2 the period is 0.5 s: after 0.6 s the
        // remainder 0.1 is below 0.25 and the caret shows; after 0.8 s the remainder 0.3 hides it.
        const bool visible = std::fmod(Time::get_unscaledTime() - m_BlinkStartTime, period) < period / 2;
        // The mesh is rebuilt when the phase flips, not on each frame.
        if (m_CaretVisible != visible)
        {
            m_CaretVisible = visible;
            UpdateGeometry();
        }
        co_yield nullptr;
    }
    // Lets SetCaretActive start a new blink when the field is focused again.
    m_BlinkCoroutine = nullptr;
}

// Positions from points

Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    Ref<Canvas> canvas = Alive(m_TextComponent) ? m_TextComponent->get_canvas() : Ref<Canvas>();
    // Without a canvas there is no conversion to make, and the point comes back unchanged.
    if (!Alive(canvas))
        return screen;
    Vector3 local(0, 0, 0);
    // In this mode the screen point itself serves as the world point; in the others it must be
    // projected through the camera.
    if (canvas->get_renderMode() == 0)
        local = m_TextComponent->get_transform()->InverseTransformPoint(Vector3(screen.x, screen.y, 0));
    else if (Alive(canvas->get_worldCamera()))
    {
        // The ray through the screen point is met with the plane the label lies in, so a tilted or
        // distant label still gives the point under the pointer. Without a world camera the result
        // stays (0, 0).
        const Ray ray = RectTransformUtility::ScreenPointToRay(canvas->get_worldCamera(), screen);
        Ref<Transform> label = m_TextComponent->get_transform();
        const Plane plane(label->get_forward(), label->get_position());
        float distance = 0;
        plane.Raycast(ray, distance);
        local = label->InverseTransformPoint(ray.GetPoint(distance));
    }
    return Vector2(local.x, local.y);
}

int32_t InputField::GetUnclampedCharacterLineFromPosition(Vector2 pos, Ref<TextGenerator> generator)
{
    if (!get_multiLine())
        return 0;
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    float top = rect.m_YMin + rect.m_Height;
    if (pos.y > top)
        return -1;
    const InputTextLayout g = InputTextLayout::From(generator);
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    for (int32_t i = 0; i < g.LineCount(); ++i)
    {
        // Generator heights are divided by pixelsPerUnit to match the label's units, in which pos
        // is given.
        const float lineHeight = float(g.lines[size_t(i)].height) / ppu;
        if (pos.y <= top && pos.y > top - lineHeight)
            return i;
        top -= lineHeight;
    }
    return g.LineCount();
}

// The answer counts in the label's visible text; m_DrawStart has to be added to reach a position
// in the full text.
int32_t InputField::GetCharacterIndexFromPosition(Vector2 pos)
{
    if (!Alive(m_TextComponent))
        return 0;
    Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
    const InputTextLayout g = InputTextLayout::From(gen);
    if (g.LineCount() == 0)
        return 0;
    const int32_t line = GetUnclampedCharacterLineFromPosition(pos, gen);
    // A point above the text means its beginning, and one below means the end of the visible
    // characters.
    if (line < 0)
        return 0;
    if (line >= g.LineCount())
        return g.characterCountVisible;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    const int32_t lineEnd = g.LineEnd(line);
    for (int32_t i = g.lines[size_t(line)].startCharIdx;
         i < lineEnd && i < g.characterCountVisible && i < int32_t(g.characters.size()); ++i)
    {
        const UICharInfo info = g.characters[size_t(i)];
        const Vector2 cp = info.cursorPos / ppu;
        // Compares the distances to the character's left and right edges. For a character at 10
        // with width 8, x 13 is nearer the left (3 against 5) and gives the place before it; x 15
        // moves on to the next character.
        if (pos.x - cp.x < cp.x + info.charWidth / ppu - pos.x)
            return i;
    }
    return lineEnd;
}

bool InputField::IsSelectionVisible()
{
    const int32_t a = get_caretPositionInternal(), b = get_caretSelectPositionInternal();
    // The end is included, as a caret may stand directly behind the last character shown.
    return m_DrawStart <= a && m_DrawStart <= b && m_DrawEnd >= a && m_DrawEnd >= b;
}

// endLine itself is not counted: with heights 18, 18 and 20, endLine 2 gives 36. The sum is in the
// generator's units, not divided by pixelsPerUnit.
float InputField::SumLineHeights(int32_t endLine, Ref<TextGenerator> generator)
{
    const InputTextLayout g = InputTextLayout::From(generator);
    float height = 0;
    for (int32_t i = 0; i < endLine && i < g.LineCount(); ++i)
        height += float(g.lines[size_t(i)].height);
    return height;
}
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(InputFieldDisplay)
