// The native GUI style: a background and text colour per interaction state, borders, margins,
// padding and overflow, font and text settings and where an image goes beside the text; drawn
// in a rectangle through the clip materials and measured through the text module's cached texts.
#pragma once

#include <string>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/Utf16Text.h"

class Texture;
class Texture2D;
class TextMeshGenerator;
namespace TextRenderingPrivate
{
class Font;
}

struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBA m_TextColor = ColorRGBA(0, 0, 0, 1);
};

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
    int32_t Horizontal() const { return m_Left + m_Right; }
    int32_t Vertical() const { return m_Top + m_Bottom; }
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + m_Left, r.y + m_Top, r.width - Horizontal(), r.height - Vertical());
    }
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - m_Left, r.y - m_Top, r.width + Horizontal(), r.height + Vertical());
    }
};

// What a script hands in with every draw: text, image and tooltip.
struct GUIContent
{
    Utf16Text m_Text;
    Utf16Text m_Tooltip;
    int32_t m_Image = 0;
};

enum ImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3
};

class GUIStyle
{
public:
    GUIStyle() = default;

    void Draw(const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawWithControlID(const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const;
    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    // (minimum, maximum)
    Vector2f CalcMinMaxWidth(const GUIContent& content) const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const;
    float GetLineHeight() const;

    // The style's font, else the script-chosen default, else the built-in GUI font.
    TextRenderingPrivate::Font* GetCurrentFont() const;
    // The state drawn for these flags (a state counts only with a background texture).
    const GUIStyleState& ChooseState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    // Stored values that cannot be drawn (negative sizes, unknown anchors and positions) are
    // brought into range with a logged error.
    void ClampStoredValues();

    static void SetDefaultFont(TextRenderingPrivate::Font* font);

    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<TextRenderingPrivate::Font> m_Font;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    Vector2f m_ClipOffset = Vector2f(0, 0);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

private:
    TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content, ColorRGBA32 color) const;
    ColorRGBA32 MeasuringColor() const;
};

// The built-in "Arial.ttf"; loaded again when the cached one is gone. "Couldn't load default font
// or font material!" when there is none.
TextRenderingPrivate::Font* LoadDefaultGUIFont();
