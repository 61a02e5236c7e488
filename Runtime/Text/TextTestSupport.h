// Test support of the text layout: a static font whose every printable character is a box 10
// pixels wide and 20 high on a line 20 high, so positions can be worked out by hand.
#pragma once

#include <string>

#include "Runtime/Text/FontTestSupport.h"
#include "Runtime/Text/TextLayout.h"

namespace TextTest
{
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

constexpr float kAdvance = 10.0f;
constexpr float kLineHeight = 20.0f;

inline Font* MakeBoxFont()
{
    Font* font = FontTest::MakeStaticFont();
    font->SetFontSize(20);
    font->SetLineSpacing(kLineHeight);
    font->SetAscent(16.0f);
    font->SetPixelScale(1.0f);
    for (uint32_t c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.0f, 0.0f, 0.125f, 0.125f);
        info.vert = Rectf(0.0f, 0.0f, kAdvance, -kLineHeight);
        info.width = kAdvance;
        font->GetCharacterRects().push_back(info);
    }
    font->RebuildCharacterLookup();
    return font;
}

// A layout of the text over a fresh target of (length + 1) × 4 vertices.
struct LaidOut
{
    LaidOut(const std::string& ascii, Font& font, TextLayoutSettings settings = TextLayoutSettings(),
            size_t targetCharacters = size_t(-1))
        : text(ascii), vertices(MemoryLabel::TempAlloc)
    {
        vertices.resize_initialized(((targetCharacters == size_t(-1) ? ascii.size() : targetCharacters) + 1) * 4,
                                    UIVertex());
        layout = new TextLayout(text, font, settings, vertices);
        prepared = layout->Prepare();
        ran = layout->Run();
    }
    ~LaidOut() { delete layout; }
    const Vector3f& Vertex(int i) const { return vertices[size_t(i)].position; }
    bool HasArea(int character) const
    {
        const Vector3f& a = Vertex(character * 4);
        const Vector3f& c = Vertex(character * 4 + 2);
        return a.x != c.x && a.y != c.y;
    }

    Utf16Text text;
    dynamic_array<UIVertex> vertices;
    TextLayout* layout = nullptr;
    bool prepared = false, ran = false;
};
} // namespace TextTest
