// The one layout engine behind every text: a text with its settings laid out into four vertices
// per UTF-16 code unit (plus four for the closing line break), an index list per material, one
// cursor position and width per character and one record per line. Coordinates are pixels of the
// requested size, x right and y down from the top of the first line; every line is aligned around
// x = 0 and the caller places the block. Used once: construct, Prepare, Run, read the results.
#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/IMGUI/Utf16Text.h"
#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/UIVertex.h"

namespace TextRenderingPrivate
{
class Font;
}

struct TextLayoutSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0; // 0: the font's own
    // Wrap width (0 or less: none) and height limit.
    Vector2f extents = Vector2f(0.0f, std::numeric_limits<float>::max());
    bool richText = false;
    int32_t style = 0;
    float pixelScale = 1.0f;  // multiplies the sizes of size tags
    float lineSpacing = 1.0f;
    float sizeRatio = 1.0f;
    int32_t alignment = 0;
    int32_t tabSize = 4;
    bool pixelSnapping = false;
    bool keepOverflow = false;
};

class TextLayout
{
public:
    enum { kMaterialCount = 8 };
    // More code units than this would not fit 16-bit indices with the closing break.
    static constexpr int32_t kMaxCharacters = 16382;

    // The vertex target's size bounds the characters laid out: (size - 4) / 4.
    TextLayout(const Utf16Text& text, TextRenderingPrivate::Font& font, const TextLayoutSettings& settings,
               dynamic_array<UIVertex>& vertices);

    // Whether the first line fits the height limit.
    bool Prepare();
    // Whether everything fit (false also when the run stopped early).
    bool Run();
    Rectf GetBounds() const;

    int32_t GetCharacterLimit() const { return m_Limit; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetCharacterWidths() const { return m_CharacterWidths; }
    const dynamic_array<int32_t>& GetLineStarts() const { return m_LineStarts; }
    const dynamic_array<float>& GetLineHeights() const { return m_LineHeights; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    dynamic_array<uint16_t>& GetIndices(int material) { return m_Indices[material]; }
    const dynamic_array<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    float GetCurrentLineHeight() const { return m_LineHeight; }
    float GetBaseLineHeight() const { return m_BaseLineHeight; }

private:
    float Snap(float v) const;
    float LineHeightOfSize(int32_t size) const;
    float GetBaselineOffset(float lineHeight) const;
    void SetCharacterLineHeight(int32_t index, float height);
    float MaxCharacterLineHeight(int32_t first, int32_t last) const; // [first, last], empty gives 0
    void WriteDegenerateQuad(int32_t index);
    void AppendQuadIndices(int32_t material, uint16_t first);
    // The degenerate quads and line heights of the markup characters first to end - 1.
    void WriteMarkupQuads(int32_t first, int32_t end);
    void ShiftCharacters(int32_t first, int32_t count, float dx, float dy);
    void AlignLine(float width, int32_t first, int32_t count);

    // A glyph's snapped quad, texture rectangle and advance.
    struct PreparedGlyph
    {
        Rectf vert, uv;
        float advance = 0.0f;
        bool flipped = false;
    };
    static const uint16_t kPreparedGlyphs = 128;
    bool IsQuietLookup(int32_t size, int32_t style) const;
    void LookUpGlyph(uint16_t c, int32_t size, int32_t style, PreparedGlyph& glyph) const;
    const PreparedGlyph& GetPreparedGlyph(uint16_t c, int32_t size, int32_t style);
    const PreparedGlyph& PrepareGlyph(uint16_t c, int32_t size, int32_t style);
    void ProcessTags();
    void RunPlain();
    bool PlaceGlyph(uint16_t c);
    void PlaceSpace();
    bool PlaceTab();
    bool BreakLine();
    // The line break's closing steps: records, widest line, pen down.
    void FinishLine();
    void StartNextLine();

    Utf16Text m_Text;
    TextRenderingPrivate::Font& m_Font;
    TextLayoutSettings m_Settings;
    dynamic_array<UIVertex>& m_Vertices;

    TextFormatTags m_Tags;
    TextFormatStack m_Formats;
    int32_t m_BaseSize = 0;
    float m_WrapWidth = 0.0f;
    float m_HeightLimit = 0.0f;

    size_t m_TagIndex = 0;
    int32_t m_N = 0;
    int32_t m_PreviousCharacter = -1;
    int32_t m_WordStart = 0;
    int32_t m_LineStart = 0;
    int32_t m_Limit = 0;
    int32_t m_MaterialCount = 1;
    int32_t m_TabWidth = 0;
    float m_LineHeight = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WidthBeforeSpaces = 0.0f;
    float m_WordStartX = 0.0f;
    float m_PendingSpaceWidth = 0.0f;
    int32_t m_PendingSpaceCount = 0;
    float m_WidestLine = 0.0f;
    // The space's advance at the last size and style it was looked up for.
    // The ASCII glyphs met so far at one size and style.
    PreparedGlyph m_Glyphs[kPreparedGlyphs];
    uint64_t m_GlyphsKnown[2] = {0, 0};
    bool m_GlyphsKeyed = false;
    int32_t m_GlyphSize = 0, m_GlyphStyle = 0;
    PreparedGlyph m_OtherGlyph;
    bool m_SpaceKnown = false;
    int32_t m_SpaceSize = 0, m_SpaceStyle = 0;
    float m_SpaceAdvance = 0.0f;
    Vector3f m_Pen = Vector3f(0.0f, 0.0f, 0.0f);
    float m_BaseLineHeight = 0.0f;
    float m_TopLineHeight = 0.0f; // the line height the top format's size asks for
    dynamic_array<float> m_CharacterLineHeights;
    bool m_Fits = true;
    int32_t m_VertexCount = 0;

    dynamic_array<uint16_t> m_Indices[kMaterialCount];
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<float> m_CharacterWidths;
    dynamic_array<int32_t> m_LineStarts;
    dynamic_array<float> m_LineHeights;
};
