/*
 * Measures and draws a GUI style: its background, text and image. Draw chooses a state, gets the
 * text from GetGenerator, lets LayOutContent place text and image, and then submits them; the Calc
 * methods measure through text generators too, but add up sizes without placing anything. Colours,
 * the enabled flag and the hot control come from the shared GUI state. Drawing changes the clip
 * matrix and the device's view and world matrices, and puts them back for whatever is drawn next.
 */
#include "Runtime/IMGUIStyles/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

using TextRenderingPrivate::Font;

namespace
{
// The first is the cache of LoadDefaultGUIFont, the second the choice made through SetDefaultFont,
// which GetCurrentFont asks first.
PPtr<Font> g_DefaultGUIFont;
PPtr<Font> g_ScriptDefaultFont;

float Snap(float v)
{
    return std::floor(v + 0.5f);
}

float Factor(int index)
{
    static const float kFactors[3] = {0.0f, 0.5f, 1.0f};
    return index >= 0 && index < 3 ? kFactors[index] : 0.0f;
}

// Anchors count row by row from the upper left. Anchor 5 is column 5 % 3 = 2, factor 1, and row 5
// / 3 = 1, factor 0.5: right edge, middle height. A value outside 0-8 acts as upper left.
float HorizontalFactor(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? Factor(anchor % 3) : 0.0f;
}

float VerticalFactor(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? Factor(anchor / 3) : 0.0f;
}

// Resolves the reference, so a texture that no longer exists counts as no background.
bool HasBackground(const GUIStyleState& state)
{
    return state.m_Background.Get() != nullptr;
}

// A missing image gives 0 by 0, which the layout and the measuring take as having no image.
Vector2f ImageSize(const GUIContent& content)
{
    Texture* image = PPtr<Texture>(content.m_Image).Get();
    return image ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight())) : Vector2f(0, 0);
}

ColorRGBA DisabledHalf(ColorRGBA c)
{
    if (!GetGUIState().enabled)
        c.a *= 0.5f;
    return c;
}

// A part that is not placed keeps a zero rect, and Draw skips it by its zero width. The size is
// that of text and image together and decides whether clipping is needed.
struct ContentLayout
{
    Rectf imageRect{0, 0, 0, 0};
    Rectf textRect{0, 0, 0, 0};
    Vector2f size{0, 0};
};

// Works in two rounds: the first scales the image and finds the size of the whole block, the
// second places both parts. The anchor can only be applied in between, because it needs the
// block's size.
ContentLayout LayOutContent(int imagePosition, int anchor, const Vector2f& offset, const Rectf& r, Vector2f image,
                            Vector2f text)
{
    ContentLayout out;
    const float iw = image.x, ih = image.y, tw = text.x, th = text.y;
    float w = 0, h = 0, cw = 0, ch = 0;
    switch (imagePosition)
    {
    case kImageLeft:
        if (iw > 0 && ih > 0)
        {
            // The text keeps its full width and the image shrinks into what is left, never growing
            // past its own size. In a 100 by 20 rect with text 60 wide, an 80 by 40 image gets
            // min(40 / 80, 20 / 40) = 0.5 and becomes 40 by 20. Text wider than the rect makes the
            // ratio negative; the clamp turns that into 0 and the image disappears.
            const float s = std::clamp(std::min((r.width - tw) / iw, r.height / ih), 0.0f, 1.0f);
            w = Snap(iw * s);
            h = Snap(ih * s);
        }
        cw = w + tw;
        ch = std::max(th, h);
        break;
    case kImageAbove:
        if (iw > 0 && ih > 0)
        {
            // The same with the text's height taken off: in a 100 by 50 rect with text 10 high, an
            // 80 by 80 image gets min(1.25, 0.5) and becomes 40 by 40.
            const float s = std::clamp(std::min(r.width / iw, (r.height - th) / ih), 0.0f, 1.0f);
            w = Snap(iw * s);
            h = Snap(ih * s);
        }
        cw = std::max(w, tw);
        ch = h + th;
        break;
    case kImageOnly:
        if (iw > 0 && ih > 0)
        {
            const float s = std::min({r.width / iw, r.height / ih, 1.0f});
            w = Snap(iw * s);
            h = Snap(ih * s);
        }
        cw = w;
        ch = h;
        break;
    default:
        cw = tw;
        ch = th;
        break;
    }
    out.size = Vector2f(cw, ch);
    // The anchor's factor shares out the free space, which is negative when the block is too big.
    // A block 140 wide centred in 100 starts at 0.5 * -40 = -20 and sticks out equally on both
    // sides.
    const float x = std::floor(r.x + HorizontalFactor(anchor) * (r.width - cw) + offset.x + 0.5f);
    const float y = std::floor(r.y + VerticalFactor(anchor) * (r.height - ch) + offset.y + 0.5f);
    switch (imagePosition)
    {
    case kImageLeft:
        out.imageRect = Rectf(x, y + (ch - h) / 2, w, h);
        // One pixel separates the text from the image, but only when there is an image to separate
        // it from.
        out.textRect = w > 0 ? Rectf(x + w + 1, y + (ch - th) / 2, tw, th) : Rectf(x, y + (ch - th) / 2, tw, th);
        break;
    case kImageAbove:
        out.imageRect = Rectf(Snap(x + (cw - w) / 2), y, w, h);
        // Centring can land on half a pixel: text 30 wide in a block of 41 is 5.5 in, which is
        // snapped to 6.
        out.textRect = Rectf(Snap(x + (cw - tw) / 2), y + h, tw, th);
        break;
    case kImageOnly:
        out.imageRect = Rectf(Snap(x + (cw - w) / 2), y, w, h);
        break;
    default:
        out.textRect = Rectf(x, y, tw, th);
        break;
    }
    return out;
}

// Draws the generated mesh at its place by moving the view matrix, so the vertices need no change
// for a new position.
void DrawTextMesh(TextMeshGenerator& generator, const Rectf& textRect, Font& font)
{
    Velto::Material* material = GetGUIClipTextMaterial();
    GfxDevice* device = GetUncheckedGfxDevice();
    Mesh* mesh = generator.GetMesh();
    // Leaves before any device state is touched, so there is nothing to restore.
    if (!material || !device || !mesh || mesh->GetPrimitiveCount() == 0)
        return;
    static const FastPropertyName kColor("_Color"), kMainTex("_MainTex");
    // White, because the text's colour was already given to the generator.
    material->SetColor(kColor, ColorRGBA(1, 1, 1, 1));
    if (Texture* texture = font.GetTexture())
        material->SetTexture(kMainTex, texture->GetInstanceID());
    // Copies of both matrices, taken before the first change and set again after the last pass.
    const Matrix4x4f view = device->GetViewMatrix(), world = device->GetWorldMatrix();
    const Vector2f offset = generator.GetPlacementOffset(textRect);
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device->SetViewMatrix(translate.GetPtr());
    // The GUI's world matrix is the identity already: set and restored only when it is not.
    const bool worldIsIdentity = world.IsIdentity(0.0f);
    if (!worldIsIdentity)
        device->SetWorldMatrix(Matrix4x4f().GetPtr());
    // The shader is found by its id once for the count and every pass.
    Shader* shader = material->GetShader();
    const int passes = Velto::Material::GetPassCount(shader);
    // A pass that yields no channel bindings is skipped and the others are still drawn.
    for (int pass = 0; pass < passes; ++pass)
        if (const ShaderChannelBindings* bindings = material->SetPassOfOwnShader(shader, pass, GetGlobalShaderState()))
            DrawMeshThroughDynamicVBO(*bindings, *mesh, kGUIVertexChannels);
    device->SetViewMatrix(view.GetPtr());
    if (!worldIsIdentity)
        device->SetWorldMatrix(world.GetPtr());
}
} // namespace

// Tries the cached font, the built-in resource once the resources are ready, and then the text
// module's default. Only a font that was found is cached, so after a failure the next call
// searches again and logs again.
Font* LoadDefaultGUIFont()
{
    if (Font* font = g_DefaultGUIFont)
        return font;
    Font* font = nullptr;
    if (GetBuiltinResources().IsReady())
        font = GetBuiltinResources().GetResource<Font>("Arial.ttf");
    if (!font)
        font = TextRenderingPrivate::GetDefaultFont();
    if (!font)
    {
        ErrorString("Couldn't load default font or font material!");
        return nullptr;
    }
    g_DefaultGUIFont = font;
    return font;
}

// Null takes the choice back, and styles without a font fall through to the loaded default.
void GUIStyle::SetDefaultFont(Font* font)
{
    g_ScriptDefaultFont = font;
}

// The style's own font wins, then the one set as default, then the loaded one. The result is null
// when all three fail, so callers test it.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* own = m_Font)
        return own;
    if (Font* chosen = g_ScriptDefaultFont)
        return chosen;
    return LoadDefaultGUIFont();
}

float GUIStyle::GetLineHeight() const
{
    Font* font = GetCurrentFont();
    if (!font)
        return 0.0f;
    // Scales the font's spacing to the style's size: a font of size 16 with spacing 18 gives 36 at
    // size 32. When either size is 0 the spacing is used as it is, which also avoids a division by
    // zero.
    if (m_FontSize != 0 && font->GetFontSize() != 0)
        return float(m_FontSize) * font->GetLineSpacing() / float(font->GetFontSize());
    return font->GetLineSpacing();
}

// The same product that Draw makes for the normal state's text.
ColorRGBA32 GUIStyle::MeasuringColor() const
{
    const GUIState& state = GetGUIState();
    return DisabledHalf(state.color * state.contentColor * m_Normal.m_TextColor).ToColorRGBA32();
}

// Gets the text's generator for a rect that still includes the padding; null without a font. The
// wrap width stays 0 unless the style wraps words.
TextMeshGenerator* GUIStyle::GetGenerator(const Rectf& rect, const GUIContent& content, ColorRGBA32 color) const
{
    Font* font = GetCurrentFont();
    if (!font)
        return nullptr;
    const Rectf contentRect = m_Padding.Remove(rect);
    float wrap = 0.0f;
    if (m_WordWrap)
    {
        wrap = contentRect.width;
        const Vector2f image = ImageSize(content);
        if (m_ImagePosition == kImageLeft && image.x > 0 && image.y > 0)
        {
            // An image to the left takes room from the text. With no padding, a 200 by 30 rect and
            // a 60 by 60 image give a scale of 0.5, so the text wraps at 200 - 30 = 170.
            const float s = std::clamp(std::min(rect.width / image.x, rect.height / image.y), 0.0f, 1.0f);
            wrap -= Snap(image.x * s);
        }
        // Padding and image together can exceed the rect, and the wrap width must not become
        // negative.
        wrap = std::max(wrap, 0.0f);
    }
    return TextMeshGenerator::Get(content.m_Text, font, m_Alignment, 3, m_RichText, true, color, m_FontSize, wrap,
                                  16.0f, 1.0f, m_FontStyle);
}

// Picks by rising priority: normal or hover, then focus, then active. The result refers to a
// member of this style and lives no longer than it does.
const GUIStyleState& GUIStyle::ChooseState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const GUIStyleState& normal = on ? m_OnNormal : m_Normal;
    const GUIStyleState* candidate = isHover ? &hover : &normal;
    if (hasKeyboardFocus)
    {
        // Focus replaces the candidate only with a state that has a background; otherwise the
        // earlier choice stands.
        if (HasBackground(focused))
            candidate = &focused;
        else if (HasBackground(hover))
            candidate = &hover;
    }
    if (isActive && isHover)
        candidate = &active;
    // A candidate without a background is passed over together with its text colour. A disabled
    // GUI goes straight to the normal states.
    if (GetGUIState().enabled && HasBackground(*candidate))
        return *candidate;
    if (on && HasBackground(m_OnNormal))
        return m_OnNormal;
    return m_Normal;
}

void GUIStyle::DrawWithControlID(const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const
{
    GUIState& state = GetGUIState();
    const Vector2f& p = state.GetCurrentEvent().mousePosition;
    const bool inside = p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height;
    const int32_t hot = state.GetIDState().hotControl;
    bool isHover = false;
    if (inside && state.GetClipState().mouseInClip)
    {
        // While another control is hot this one shows no hover, so dragging across a row of
        // buttons lights up none of the others.
        isHover = hot == controlID || hot == 0;
        state.mouseUsed = 1;
    }
    // Dragging the pointer out drops the pressed look although the control stays hot; coming back
    // in restores it.
    const bool isActive = state.enabled && inside && hot == controlID;
    const bool focus = state.keyboardControl == controlID && state.enabled && state.hasKeyboardFocus;
    Draw(rect, content, isHover, isActive, on, focus);
}

void GUIStyle::Draw(const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    GUIState& gui = GetGUIState();
    // A fixed size of 0 means not fixed, and the caller's rect decides.
    const float width = m_FixedWidth != 0.0f ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0.0f ? m_FixedHeight : rect.height;
    // The edges are snapped, not the size, so neighbours that share an edge leave no gap. From x
    // 10.4 with width 20.3 the edges become 10 and 31, a width of 21.
    const float x0 = Snap(rect.x), y0 = Snap(rect.y), x1 = Snap(rect.x + width), y1 = Snap(rect.y + height);
    const Rectf drawRect(x0, y0, x1 - x0, y1 - y0);
    const Rectf visible = GUIClip::GetVisibleRect();
    // Rects wholly above or below the visible area are dropped before any text is generated.
    if (y1 < visible.y || y0 > visible.y + visible.height)
        return;
    // Without hover ChooseState does not pick the active state either, so allowHover governs both.
    const GUIStyleState& state = ChooseState(isHover && gui.GetIDState().allowHover, isActive, on, hasKeyboardFocus);

    SetGUIClipTextureMatrix(visible);
    if (Texture2D* background = state.m_Background)
        DrawGUITexture(m_Overflow.Add(drawRect), background, m_Border.m_Left, m_Border.m_Right, m_Border.m_Top,
                       m_Border.m_Bottom, DisabledHalf(gui.color * gui.backgroundColor).ToColorRGBA32(),
                       GetGUIClipMaterial());

    const ColorRGBA tint = DisabledHalf(gui.color * gui.contentColor);
    const ColorRGBA32 textColor = DisabledHalf(state.m_TextColor * gui.color * gui.contentColor).ToColorRGBA32();
    TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0, 0);
    // The generator stays null for empty text and image-only styles, and the text drawing below
    // tests for that.
    if (m_ImagePosition != kImageOnly && content.m_Text.length > 0)
        if ((generator = GetGenerator(drawRect, content, textColor)))
            textSize = Vector2f(generator->GetBounds().width, generator->GetBounds().height);
    const Vector2f imageSize = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f(0, 0);
    const Rectf contentRect = m_Padding.Remove(drawRect);
    const ContentLayout layout =
        LayOutContent(m_ImagePosition, m_Alignment, m_ContentOffset, contentRect, imageSize, textSize);

    bool clipped = false;
    // The clip is narrowed only when the content is larger than its rect, which spares other draws
    // two matrix changes.
    if (m_TextClipping != 0 && (layout.size.x > contentRect.width || layout.size.y > contentRect.height))
    {
        Rectf area(contentRect.x + m_ContentOffset.x + m_ClipOffset.x, contentRect.y + m_ContentOffset.y + m_ClipOffset.y,
                   contentRect.width, contentRect.height);
        // Intersects the content area with the visible one: 0 to 100 against 40 to 200 leaves 40
        // to 100.
        const float left = std::max(area.x, visible.x), top = std::max(area.y, visible.y);
        const float right = std::min(area.x + area.width, visible.x + visible.width);
        const float bottom = std::min(area.y + area.height, visible.y + visible.height);
        // Nothing of the content can be seen. The clip matrix still holds the visible area here,
        // so returning needs no restore.
        if (right <= left || bottom <= top)
            return;
        SetGUIClipTextureMatrix(Rectf(left, top, right - left, bottom - top));
        clipped = true;
    }
    if (layout.textRect.width != 0.0f && generator)
        if (Font* font = GetCurrentFont())
            DrawTextMesh(*generator, layout.textRect, *font);
    if (layout.imageRect.width != 0.0f)
        if (Texture* image = PPtr<Texture>(content.m_Image).Get())
            DrawGUITexture(layout.imageRect, image, tint.ToColorRGBA32(), GetGUIClipMaterial());
    // The next element must not inherit the narrowed clip.
    if (clipped)
        SetGUIClipTextureMatrix(visible);
}

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    // With both sizes fixed no text needs to be generated.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0, 0);
    // The empty rect leaves a wrap width of 0, the value a style without word wrap passes, so the
    // text is measured without a width to fit.
    if (m_ImagePosition != kImageOnly && content.m_Text.length > 0)
        if (TextMeshGenerator* generator = GetGenerator(Rectf(0, 0, 0, 0), content, MeasuringColor()))
            text = Vector2f(generator->GetBounds().width, generator->GetBounds().height);
    const Vector2f image = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f(0, 0);
    Vector2f size;
    switch (m_ImagePosition)
    {
    case kImageLeft: size = Vector2f(text.x + image.x, std::max(text.y, image.y)); break;
    case kImageAbove: size = Vector2f(std::max(text.x, image.x), text.y + image.y); break;
    case kImageOnly: size = image; break;
    default: size = text; break;
    }
    // Content with neither text nor image is still one line high, so an empty field does not
    // collapse to its padding.
    if (m_ImagePosition != kImageOnly && image.x == 0 && image.y == 0 && content.m_Text.length == 0)
        size.y = GetLineHeight();
    // A fixed size replaces the measured one, padding included: text 50 wide with 4 of padding on
    // each side gives 58, unless a fixed width is set.
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : size.x + float(m_Padding.Horizontal()),
                    m_FixedHeight != 0.0f ? m_FixedHeight : size.y + float(m_Padding.Vertical()));
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float th = 0.0f;
    // The height of 1000 only enters the scale of an image beside wrapped text; for images up to
    // that height the width alone sets the scale.
    if (m_ImagePosition != kImageOnly && content.m_Text.length > 0)
        if (TextMeshGenerator* generator = GetGenerator(Rectf(0, 0, width, 1000), content, MeasuringColor()))
            th = generator->GetBounds().height;
    const float ih = m_ImagePosition != kTextOnly ? ImageSize(content).y : 0.0f;
    float h;
    switch (m_ImagePosition)
    {
    case kImageLeft: h = std::max(ih, th); break;
    case kImageAbove: h = ih + th; break;
    case kImageOnly: h = ih; break;
    default: h = th; break;
    }
    return h + float(m_Padding.Vertical());
}

Vector2f GUIStyle::CalcMinMaxWidth(const GUIContent& content) const
{
    // The fixed width already includes the padding, so none is added.
    if (m_FixedWidth != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedWidth);
    float w = 0.0f;
    if (content.m_Text.length > 0 && m_ImagePosition != kImageOnly)
        if (Font* font = GetCurrentFont())
        {
            // The style's font size and font style are passed on only together with a font of its
            // own.
            const bool own = m_Font.Get() != nullptr;
            if (TextMeshGenerator* generator =
                    TextMeshGenerator::Get(content.m_Text, font, m_Alignment, 3, m_RichText, true,
                                           ColorRGBA32(255, 255, 255, 255), own ? m_FontSize : 0, 0.0f, 16.0f, 1.0f,
                                           own ? m_FontStyle : 0))
                w = generator->GetBounds().width;
        }
    // Wrapping text can be squeezed, so its minimum is at most 32: text 200 wide gives 32 to 200,
    // text 20 wide gives 20 to 20.
    float minimum = m_WordWrap ? std::min(w, 32.0f) : w, maximum = w;
    const float iw = m_ImagePosition != kTextOnly ? ImageSize(content).x : 0.0f;
    if (iw > 0.0f)
    {
        // A stacked image competes with the text for the width, while one beside it adds to it.
        // With an image 40 wide, a range of 32 to 200 becomes 40 to 200 above the text and 72 to
        // 240 beside it.
        if (m_ImagePosition == kImageOnly)
            minimum = maximum = iw;
        else if (m_ImagePosition == kImageAbove)
        {
            minimum = std::max(minimum, iw);
            maximum = std::max(maximum, iw);
        }
        else
        {
            minimum += iw;
            maximum += iw;
        }
    }
    const float padding = float(m_Padding.Horizontal());
    return Vector2f(minimum + padding, maximum + padding);
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const
{
    TextMeshGenerator* generator = GetGenerator(rect, content, MeasuringColor());
    if (!generator)
        return Vector2f(0, 0);
    // The generator works within the padded rect, and the two offsets added afterwards are those
    // that shift the clip area in Draw.
    const Vector2f p = generator->GetCursorPosition(m_Padding.Remove(rect), index);
    return p + m_ContentOffset + m_ClipOffset;
}

// Replaces stored values that are out of range with usable ones and logs each replacement under
// the style's name.
void GUIStyle::ClampStoredValues()
{
    auto refuse = [this](const char* what) {
        ErrorString(FormatString("GUIStyle '%s': %s", m_Name.c_str(), what));
    };
    if (m_Alignment < 0 || m_Alignment > 8)
    {
        refuse("alignment out of range 0-8; upper left is used");
        m_Alignment = 0;
    }
    if (m_ImagePosition < 0 || m_ImagePosition > 3)
    {
        refuse("image position out of range 0-3; image left is used");
        m_ImagePosition = kImageLeft;
    }
    if (m_FontSize < 0)
    {
        refuse("negative font size; the font's own size is used");
        m_FontSize = 0;
    }
    // Written as a negated comparison so that NaN fails it too. One bad size resets both, so a
    // width of -1 also drops a valid height of 40.
    if (!(m_FixedWidth >= 0.0f) || !std::isfinite(m_FixedWidth) || !(m_FixedHeight >= 0.0f) ||
        !std::isfinite(m_FixedHeight))
    {
        refuse("fixed sizes must be finite and not negative; they are not fixed");
        m_FixedWidth = m_FixedHeight = 0.0f;
    }
    if (!std::isfinite(m_ContentOffset.x) || !std::isfinite(m_ContentOffset.y))
    {
        refuse("content offset must be finite; no offset is used");
        m_ContentOffset = Vector2f(0, 0);
    }
    RectOffset& b = m_Border;
    if (b.m_Left < 0 || b.m_Right < 0 || b.m_Top < 0 || b.m_Bottom < 0)
    {
        refuse("negative border; it is set to 0");
        // Each side is raised on its own, so the valid sides keep their values.
        b.m_Left = std::max(b.m_Left, 0);
        b.m_Right = std::max(b.m_Right, 0);
        b.m_Top = std::max(b.m_Top, 0);
        b.m_Bottom = std::max(b.m_Bottom, 0);
    }
}
