/*
 * Lays UTF-16 text out as one quad of four vertices per character, with a pen that moves right and
 * down from the origin. Prepare comes before Run: it parses the markup, caches glyphs in the font
 * and sizes the per-character arrays. Run then walks the text, taking easy stretches through
 * RunPlain and the remaining characters through the Place methods and BreakLine, while ProcessTags
 * changes the format between them. Each line is built from x = 0 and shifted into place once its
 * end is known. The pending-space, word-start and line-start members hold what is needed to move a
 * word that crosses the wrap width.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Text/Font.h"

using TextRenderingPrivate::Font;

namespace
{
// A float size taken as an integer; out-of-range and non-finite values saturate instead of
// being undefined.
int32_t SaturatingInt(float v)
{
    if (!(v == v))
        return 0;
    // float(INT32_MAX) rounds up to 2147483648, which an int32_t cannot hold, so equality has to
    // saturate too.
    if (v >= float(INT32_MAX))
        return INT32_MAX;
    if (v <= float(INT32_MIN))
        return INT32_MIN;
    return int32_t(v);
}

// Kerning pairs compare by the low bytes of their characters taken as signed, which is the
// order the table is stored in.
int KerningKeyCompare(uint16_t firstA, uint16_t secondA, uint16_t firstB, uint16_t secondB)
{
    const int a0 = int8_t(firstA & 0xFF), b0 = int8_t(firstB & 0xFF);
    if (a0 != b0)
        return a0 < b0 ? -1 : 1;
    const int a1 = int8_t(secondA & 0xFF), b1 = int8_t(secondB & 0xFF);
    if (a1 != b1)
        return a1 < b1 ? -1 : 1;
    return 0;
}

// Binary search, which relies on the table being sorted by KerningKeyCompare. The signed 64-bit
// bounds let hi become -1, so an empty table simply gives null. The result points into the table.
const float* FindKerning(const TextRenderingPrivate::KerningValues& table, uint16_t previous, uint16_t next)
{
    int64_t lo = 0, hi = int64_t(table.size()) - 1;
    while (lo <= hi)
    {
        const int64_t mid = (lo + hi) / 2;
        const auto& entry = table[size_t(mid)];
        const int c = KerningKeyCompare(entry.first.first, entry.first.second, previous, next);
        if (c == 0)
            return &entry.second;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}
} // namespace

TextLayout::TextLayout(const Utf16Text& text, Font& font, const TextLayoutSettings& settings,
                       dynamic_array<UIVertex>& vertices)
    : m_Text(text), m_Font(font), m_Settings(settings), m_Vertices(vertices), m_Formats(TextFormat()),
      m_CharacterLineHeights(MemoryLabel::TempAlloc)
{
    const int32_t size = settings.size != 0 ? settings.size : font.GetFontSize();
    // Rounds to nearest, so a ratio such as 33 / 20 on size 20 comes back as 33 and not as 32
    // after float error.
    m_BaseSize = SaturatingInt(std::floor(float(size) * settings.sizeRatio + 0.5f));
    TextFormat base;
    base.style = settings.style;
    base.color = settings.color;
    base.size = m_BaseSize;
    m_Formats = TextFormatStack(base);
    m_WrapWidth = settings.extents.x;
    m_HeightLimit = settings.extents.y;
}

bool TextLayout::IsQuietLookup(int32_t size, int32_t style) const
{
    // Static fonts refuse sizes and styles with a message at every lookup.
    return m_Font.IsDynamic() || ((size == 0 || size == m_Font.GetFontSize()) && style == 0);
}

// Fills glyph from the font, with positions and advance snapped but texture coordinates left
// exact. Without character info in the first branch everything stays zero: the character takes no
// room and its quad has no area.
void TextLayout::LookUpGlyph(uint16_t c, int32_t size, int32_t style, PreparedGlyph& glyph) const
{
    Rectf v(0, 0, 0, 0), u(0, 0, 0, 0);
    bool flipped = false;
    float a = 0.0f;
    if (IsQuietLookup(size, style))
    {
        // One lookup serves both the quad and the advance.
        if (const TextRenderingPrivate::CharacterInfo* info = m_Font.GetCharacterInfo(c, size, style))
        {
            v = info->vert;
            u = info->uv;
            flipped = info->flipped;
            a = Snap(info->width * m_Font.GetKerning());
        }
    }
    else
    {
        m_Font.GetCharacterRenderInfo(c, size, style, v, u, flipped);
        a = Snap(m_Font.GetCharacterAdvance(c, size, style));
    }
    glyph.vert = Rectf(Snap(v.x), Snap(v.y), Snap(v.width), Snap(v.height));
    glyph.uv = u;
    glyph.advance = a;
    glyph.flipped = flipped;
}

// The fast path for a glyph already held at this size and style. m_GlyphsKnown has one bit a
// character: 'A' is 65, thus word 1, bit 1. The reference must not be kept across another lookup,
// as the storage behind it is reused.
inline const TextLayout::PreparedGlyph& TextLayout::GetPreparedGlyph(uint16_t c, int32_t size, int32_t style)
{
    if (c < kPreparedGlyphs && m_GlyphsKeyed && size == m_GlyphSize && style == m_GlyphStyle &&
        (m_GlyphsKnown[c >> 6] >> (c & 63) & 1u))
        return m_Glyphs[c];
    return PrepareGlyph(c, size, style);
}

const TextLayout::PreparedGlyph& TextLayout::PrepareGlyph(uint16_t c, int32_t size, int32_t style)
{
    // ASCII glyphs are looked up once per layout and size and style; a lookup that logs is
    // repeated, as its message is.
    if (c >= kPreparedGlyphs || !IsQuietLookup(size, style))
    {
        LookUpGlyph(c, size, style, m_OtherGlyph);
        return m_OtherGlyph;
    }
    if (!m_GlyphsKeyed || size != m_GlyphSize || style != m_GlyphStyle)
    {
        m_GlyphsKnown[0] = m_GlyphsKnown[1] = 0;
        m_GlyphsKeyed = true;
        m_GlyphSize = size;
        m_GlyphStyle = style;
    }
    PreparedGlyph& glyph = m_Glyphs[c];
    const uint64_t bit = uint64_t(1) << (c & 63);
    if ((m_GlyphsKnown[c >> 6] & bit) == 0)
    {
        LookUpGlyph(c, size, style, glyph);
        m_GlyphsKnown[c >> 6] |= bit;
    }
    return glyph;
}

float TextLayout::Snap(float v) const
{
    return m_Settings.pixelSnapping ? std::floor(v + 0.5f) : v;
}

// Scales the font's line spacing from the font's size to the one asked for: spacing 18 at font
// size 16 gives 36 at size 32, or 54 with a lineSpacing of 1.5. A zero size on either side takes
// the spacing unscaled.
float TextLayout::LineHeightOfSize(int32_t size) const
{
    const int32_t fontSize = m_Font.GetFontSize();
    const float spacing = m_Font.GetLineSpacing();
    const float height = (size != 0 && fontSize != 0) ? float(size) * spacing / float(fontSize) : spacing;
    return Snap(height * m_Settings.lineSpacing);
}

// Returns whether a single line of the base height fits the height limit. The arrays are sized
// before that test, so after a failure the cursor positions and widths are present, all zero, for
// the characters up to m_Limit and the closing break.
bool TextLayout::Prepare()
{
    if (m_Settings.richText)
        ParseFormatTags(m_Text.text, m_Text.length, m_Tags);

    int32_t smallest = INT32_MAX;
    for (TextFormatTag& tag : m_Tags)
    {
        if (tag.kind & kFormatSize)
        {
            // Tag sizes are scaled here, once, before the glyph caching below reads them: 10 at
            // pixel scale 2 and ratio 1.5 becomes 30.
            const int32_t v = tag.format.size;
            tag.format.size = v != 0 ? SaturatingInt(float(v) * m_Settings.pixelScale * m_Settings.sizeRatio)
                                     : SaturatingInt(float(m_BaseSize) * m_Settings.pixelScale);
            smallest = std::min(smallest, tag.format.size);
        }
        if (tag.kind & (kFormatMaterial | kFormatImage))
        {
            // The unsigned comparison also catches negative numbers. The material later picks an
            // entry of m_Indices, so it must stay below kMaterialCount.
            if (uint32_t(tag.format.material) >= uint32_t(kMaterialCount))
            {
                WarningString(FormatString("Only %d materials are allowed per TextMesh.", int(kMaterialCount)));
                tag.format.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, tag.format.material + 1);
        }
    }
    smallest = std::min(m_BaseSize, smallest);

    // The glyph cache may rebuild the font's texture; nothing may be destroyed meanwhile. The
    // previous value is restored: a text laid out while contact messages are delivered must not
    // lift the physics modules' own ban.
    const bool destroyDisallowed = IsImmediateDestroyDisallowed();
    SetImmediateDestroyDisallowed(true);
    // The space is cached even for a text without one, because the tab width is measured from its
    // advance.
    const uint16_t space = ' ';
    m_Font.CacheFontForText(&space, 1, m_BaseSize, m_Settings.style);
    m_Font.CacheFontForText(m_Text.text, m_Text.length, m_BaseSize, m_Settings.style, m_Tags.data(),
                            int32_t(m_Tags.size()));
    SetImmediateDestroyDisallowed(destroyDisallowed);

    const float spaceAdvance = m_Font.GetCharacterAdvance(' ', m_BaseSize, m_Settings.style);
    m_TabWidth = SaturatingInt((spaceAdvance != 0.0f ? spaceAdvance : 4.0f) * float(m_Settings.tabSize));

    // A line starts from the height of the smallest size among the base and the tags and grows as
    // taller characters arrive, so a line of small text stays low.
    m_BaseLineHeight = LineHeightOfSize(smallest);
    m_TopLineHeight = LineHeightOfSize(m_Formats.Top().size);
    m_LineHeight = m_BaseLineHeight;
    m_CharacterLineHeights.clear();
    m_Pen = Vector3f(0.0f, 0.0f, 0.0f);

    // One quad is held back for the closing line break at index m_Limit, so 20 vertices leave room
    // for 4 characters. The array has to hold at least 4 vertices, as that break writes its quad
    // even for an empty text.
    const int64_t room = (int64_t(m_Vertices.size()) - 4) / 4;
    m_Limit = int32_t(std::max<int64_t>(0, std::min<int64_t>(room, m_Text.length)));
    // Indices are 16 bits wide. A limit of 16382 needs 65532 vertices and passes; 16383 would need
    // 65536 and is cut.
    if (int64_t(m_Limit) * 4 + 4 >= 65536)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_Limit = kMaxCharacters;
    }
    m_CursorPositions.resize_initialized(size_t(m_Limit) + 1, Vector2f(0.0f, 0.0f));
    m_CharacterWidths.resize_initialized(size_t(m_Limit) + 1, 0.0f);
    // Sized at once so the plain run stores heights without growing; only entries up to the
    // current character are read, and unwritten zeros leave their maxima alone.
    m_CharacterLineHeights.resize_initialized(size_t(m_Limit) + 1, 0.0f);
    // Most texts draw one material: its triangles are made room for once.
    m_Indices[0].reserve(size_t(m_Limit) * 6);
    m_VertexCount = 0;

    m_Fits = m_BaseLineHeight <= m_HeightLimit;
    return m_Fits;
}

void TextLayout::SetCharacterLineHeight(int32_t index, float height)
{
    if (size_t(index) >= m_CharacterLineHeights.size())
        m_CharacterLineHeights.resize_initialized(size_t(index) + 1, height);
    m_CharacterLineHeights[size_t(index)] = height;
}

float TextLayout::MaxCharacterLineHeight(int32_t first, int32_t last) const
{
    float result = 0.0f;
    for (int32_t i = first; i <= last; ++i)
        if (size_t(i) < m_CharacterLineHeights.size())
            result = std::max(result, m_CharacterLineHeights[size_t(i)]);
    return result;
}

// Quads are addressed by character index: the quad of index i is vertices 4i to 4i + 3.
void TextLayout::WriteDegenerateQuad(int32_t index)
{
    // All four corners on the pen give the quad no area. It is still written so that a character
    // index times 4 finds its vertices, whatever stands before it.
    const Vector3f pen = m_Pen;
    UIVertex* quad = &m_Vertices[size_t(index) * 4];
    for (int k = 0; k < 4; ++k)
        quad[k].position = pen;
    m_VertexCount = std::max(m_VertexCount, index * 4 + 4);
}

void TextLayout::WriteMarkupQuads(int32_t first, int32_t end)
{
    if (end <= first)
        return;
    const Vector3f pen = m_Pen;
    const float height = m_LineHeight;
    UIVertex* quad = &m_Vertices[size_t(first) * 4];
    for (size_t k = 0, n = size_t(end - first) * 4; k < n; ++k)
        quad[k].position = pen;
    m_VertexCount = std::max(m_VertexCount, end * 4);
    if (m_CharacterLineHeights.size() < size_t(end))
        m_CharacterLineHeights.resize_initialized(size_t(end), height);
    std::fill(m_CharacterLineHeights.begin() + first, m_CharacterLineHeights.begin() + end, height);
}

inline void TextLayout::AppendQuadIndices(int32_t material, uint16_t i)
{
    dynamic_array<uint16_t>& list = m_Indices[material];
    const size_t at = list.size();
    if (list.capacity() < at + 6)
        list.reserve(std::max<size_t>(at * 2, 64));
    list.resize_uninitialized(at + 6);
    uint16_t* out = list.data() + at;
    // For i = 4 the two triangles are 5, 6, 4 and 6, 7, 4.
    out[0] = uint16_t(i + 1);
    out[1] = uint16_t(i + 2);
    out[2] = i;
    out[3] = uint16_t(i + 2);
    out[4] = uint16_t(i + 3);
    out[5] = i;
}

// Moves quads and cursor positions together, so both describe the same place. Stopping at the end
// of the cursor array also keeps the quad index in range, as each cursor entry has a quad.
void TextLayout::ShiftCharacters(int32_t first, int32_t count, float dx, float dy)
{
    for (int32_t i = first; i < first + count; ++i)
    {
        if (size_t(i) >= m_CursorPositions.size())
            break;
        UIVertex* quad = &m_Vertices[size_t(i) * 4];
        for (int k = 0; k < 4; ++k)
        {
            quad[k].position.x += dx;
            quad[k].position.y += dy;
        }
        m_CursorPositions[size_t(i)].x += dx;
        m_CursorPositions[size_t(i)].y += dy;
    }
}

void TextLayout::AlignLine(float width, int32_t first, int32_t count)
{
    if (m_Settings.alignment == 1)
        ShiftCharacters(first, count, Snap(-0.5f * width), 0.0f);
    else if (m_Settings.alignment == 2)
        ShiftCharacters(first, count, -width, 0.0f);
}

// How far a finished line is moved down to make room for its taller characters. A static font
// moves by the height above the base line. A dynamic font undoes LineHeightOfSize to find the size
// s behind the height and compares ascents: font size 16, spacing 18, ascent 14, lineSpacing 1 and
// a height of 36 give s = 32 and an offset of 14.
float TextLayout::GetBaselineOffset(float lineHeight) const
{
    if (!m_Font.IsDynamic())
        return lineHeight - m_BaseLineHeight;
    const float t = m_Settings.lineSpacing != 0.0f ? lineHeight / m_Settings.lineSpacing : 0.0f;
    const int32_t fontSize = m_Font.GetFontSize();
    const float spacing = m_Font.GetLineSpacing();
    if (fontSize == 0 || spacing == 0.0f)
        return 0.0f;
    const float s = t * float(fontSize) / spacing;
    return Snap(m_Font.GetAscent() * (s / float(fontSize) - 1.0f));
}

// Consumes the records that start at or before m_N, so adjacent tags are handled in one call. Each
// one gives its characters empty quads, then changes the format stack; the character after the
// tags gets the line height of the resulting format.
void TextLayout::ProcessTags()
{
    while (m_TagIndex < m_Tags.size() && m_Tags[m_TagIndex].start <= m_N)
    {
        const TextFormatTag& tag = m_Tags[m_TagIndex];
        const int32_t first = m_N;
        if (int64_t(m_N) + tag.length > m_Limit)
        {
            // The record runs past the laid-out characters: they keep their quads (degenerate)
            // and the layout ends with the closing break.
            WriteMarkupQuads(first, m_Limit);
            m_N = m_Limit;
            SetCharacterLineHeight(m_N, m_LineHeight);
            m_TagIndex = m_Tags.size();
            break;
        }
        m_N += tag.length;
        WriteMarkupQuads(first, m_N);
        m_Formats.Apply(tag);
        m_TopLineHeight = LineHeightOfSize(m_Formats.Top().size);
        if ((tag.kind & kFormatImage) && !(tag.kind & kFormatClosing) && m_N > 0)
        {
            // Size, colour and material come through the stack; the texture rectangle is the
            // record's own, as the stack never carries it.
            const TextFormat& top = m_Formats.Top();
            const TextFormat& rect = tag.format;
            const int32_t fontSize = m_Font.GetFontSize();
            const float ascent = m_Font.GetAscent();
            const int32_t s = top.size != 0 ? top.size : fontSize;
            // At size 32 with font size 16 and ascent 14, h is 28; a rectangle twice as wide as
            // high then gives w = 56.
            const float h = fontSize != 0 ? float(s) / float(fontSize) * ascent : ascent;
            const float w = rect.quadHeight != 0.0f ? h * (rect.quadWidth / rect.quadHeight) : h;
            const float b = ascent + m_Pen.y;
            UIVertex* quad = &m_Vertices[size_t(m_N - 1) * 4];
            quad[0].position = Vector3f(m_Pen.x, b - h, m_Pen.z);
            quad[0].uv0 = Vector2f(rect.quadX, rect.quadY + rect.quadHeight);
            quad[1].position = Vector3f(m_Pen.x + w, b - h, m_Pen.z);
            quad[1].uv0 = Vector2f(rect.quadX + rect.quadWidth, rect.quadY + rect.quadHeight);
            quad[2].position = Vector3f(m_Pen.x + w, b, m_Pen.z);
            quad[2].uv0 = Vector2f(rect.quadX + rect.quadWidth, rect.quadY);
            quad[3].position = Vector3f(m_Pen.x, b, m_Pen.z);
            quad[3].uv0 = Vector2f(rect.quadX, rect.quadY);
            for (int k = 0; k < 4; ++k)
                quad[k].color = top.color;
            m_Pen.x += Snap(w);
            m_LineWidth = m_Pen.x;
            m_LineHeight = std::max(m_LineHeight, w);
            AppendQuadIndices(top.material, uint16_t(4 * m_N - 4));
        }
        ++m_TagIndex;
    }
    SetCharacterLineHeight(m_N, m_TopLineHeight);
}

// Returns whether everything fit. Each turn lets RunPlain take what it can, applies the tags due
// and handles one character in the general way. The turn at m_Limit acts on a made-up line break,
// which closes the last line and gives it its records.
bool TextLayout::Run()
{
    m_TagIndex = 0;
    m_N = 0;
    for (;;)
    {
        RunPlain();
        if (m_TagIndex < m_Tags.size() && m_Tags[m_TagIndex].start <= m_N)
            ProcessTags();
        else
            SetCharacterLineHeight(m_N, m_TopLineHeight);
        const uint16_t c = m_N < m_Limit ? m_Text.text[m_N] : uint16_t('\n');
        Vector2f& cursor = m_CursorPositions[size_t(m_N)];
        cursor.x = m_Pen.x;
        cursor.y = m_Pen.y;
        switch (c)
        {
            case '\t':
                if (!PlaceTab())
                    return false;
                break;
            case ' ':
                PlaceSpace();
                break;
            case '\n':
                if (!BreakLine())
                {
                    m_Fits = m_Fits && m_N == m_Limit;
                    if (!m_Settings.keepOverflow)
                        return m_Fits;
                }
                break;
            default:
                if (!PlaceGlyph(c))
                    return false;
                break;
        }
        if (m_N >= m_Limit)
            break;
        ++m_N;
    }
    return m_Fits;
}

// The characters from m_N on that need none of the general steps: glyphs already prepared at the
// top format's size and style that do not wrap, and spaces of a known advance, with no kerning
// and no tag among them. The layout's state lives in locals meanwhile (every store through the
// output would otherwise reload it) and is written back at the first other character, which
// is left to Run.
void TextLayout::RunPlain()
{
    const int64_t tagStart = m_TagIndex < m_Tags.size() ? int64_t(m_Tags[m_TagIndex].start) : int64_t(INT32_MAX);
    const int32_t end = int32_t(std::min<int64_t>(m_Limit, tagStart));
    int32_t n = m_N;
    if (n >= end || !m_Font.GetKerningValues().empty())
        return;
    const TextFormat& f = m_Formats.Top();
    // Glyphs must already be prepared by PlaceGlyph. On a dynamic font without kerning, the first
    // a of "aaaa" goes there and the other three are taken here if they do not wrap.
    if (!m_GlyphsKeyed || f.size != m_GlyphSize || f.style != m_GlyphStyle)
        return;
    const bool spaceKnown = m_SpaceKnown && f.size == m_SpaceSize && f.style == m_SpaceStyle;
    const float spaceAdvance = m_SpaceAdvance;
    uint32_t color;
    std::memcpy(&color, &f.color, sizeof(color));
    dynamic_array<uint16_t>& list = m_Indices[f.material];
    const size_t indexCount = list.size();
    // Room for six indices for every character up to end is reserved first, so out can write past
    // the list's size without a reallocation moving it.
    if (list.capacity() < indexCount + size_t(end - n) * 6)
        list.reserve(std::max<size_t>(indexCount * 2, indexCount + size_t(end - n) * 6));
    uint16_t* const indexBegin = list.data() + indexCount;
    uint16_t* out = indexBegin;

    const uint64_t known0 = m_GlyphsKnown[0], known1 = m_GlyphsKnown[1];
    const PreparedGlyph* const glyphs = m_Glyphs;
    const uint16_t* const text = m_Text.text;
    UIVertex* const vertices = m_Vertices.data();
    Vector2f* const cursors = m_CursorPositions.data();
    float* const widths = m_CharacterWidths.data();
    float* const heights = m_CharacterLineHeights.data();
    const float wrap = m_WrapWidth, topLineHeight = m_TopLineHeight, y = m_Pen.y, z = m_Pen.z;
    float x = m_Pen.x, lineHeight = m_LineHeight, lineWidth = m_LineWidth, wordWidth = m_WordWidth;
    float widthBeforeSpaces = m_WidthBeforeSpaces, wordStartX = m_WordStartX, pendingWidth = m_PendingSpaceWidth;
    int32_t pendingCount = m_PendingSpaceCount, wordStart = m_WordStart;
    const int32_t first = n;
    const uint16_t* lastGlyph = nullptr;

    for (; n < end; ++n)
    {
        const uint16_t c = text[n];
        cursors[n] = Vector2f(x, y);
        heights[n] = topLineHeight;
        UIVertex* quad = vertices + size_t(n) * 4;
        if (c == ' ')
        {
            if (!spaceKnown)
                break;
            for (int k = 0; k < 4; ++k)
                quad[k].position = Vector3f(x, y, z);
            if (pendingWidth == 0.0f)
                widthBeforeSpaces = x;
            pendingWidth += spaceAdvance;
            pendingCount += 1;
            wordStart = n + 1;
            wordWidth = 0.0f;
            x += spaceAdvance;
            wordStartX = x;
            widths[n] = spaceAdvance;
            continue;
        }
        if (c >= kPreparedGlyphs || c == '\t' || c == '\n' || !(((c < 64 ? known0 : known1) >> (c & 63)) & 1u))
            break;
        const PreparedGlyph& glyph = glyphs[c];
        const float a = glyph.advance;
        // A glyph that would cross the wrap width is left for PlaceGlyph, which can move the word.
        // A wrap width of 0 or less never wraps.
        if (wrap > 0.0f && x + a > wrap)
            break;
        const Rectf v = glyph.vert, u = glyph.uv;
        const float left = x + v.x, right = x + v.x + v.width, top = y - v.y, bottom = y - (v.y + v.height);
        quad[0].position = Vector3f(left, top, z);
        quad[1].position = Vector3f(right, top, z);
        quad[2].position = Vector3f(right, bottom, z);
        quad[3].position = Vector3f(left, bottom, z);
        quad[1].uv0 = Vector2f(u.x + u.width, u.y + u.height);
        quad[3].uv0 = Vector2f(u.x, u.y);
        if (!glyph.flipped)
        {
            quad[0].uv0 = Vector2f(u.x, u.y + u.height);
            quad[2].uv0 = Vector2f(u.x + u.width, u.y);
        }
        else
        {
            // A flipped glyph has the texture coordinates of corners 0 and 2 exchanged; 1 and 3
            // are the same either way.
            quad[2].uv0 = Vector2f(u.x, u.y + u.height);
            quad[0].uv0 = Vector2f(u.x + u.width, u.y);
        }
        for (int k = 0; k < 4; ++k)
            std::memcpy(static_cast<void*>(&quad[k].color), &color, sizeof(color));
        const uint16_t i = uint16_t(4 * n);
        out[0] = uint16_t(i + 1);
        out[1] = uint16_t(i + 2);
        out[2] = i;
        out[3] = uint16_t(i + 2);
        out[4] = uint16_t(i + 3);
        out[5] = i;
        out += 6;
        widths[n] = a;
        lastGlyph = text + n;
        wordWidth += a;
        x += a;
        // Spaces enter the line width only once a glyph follows them, so trailing spaces do not
        // shift an aligned line: "ab  " at 10 a character is 20 wide.
        lineWidth += a + pendingWidth;
        pendingWidth = 0.0f;
        pendingCount = 0;
    }

    list.resize_uninitialized(indexCount + size_t(out - indexBegin));
    // Every character passed has its quad; the one stopped at has none yet.
    if (n > first)
        m_VertexCount = std::max(m_VertexCount, n * 4);
    if (lastGlyph)
    {
        lineHeight = std::max(lineHeight, topLineHeight);
        m_PreviousCharacter = *lastGlyph;
    }
    m_N = n;
    m_Pen.x = x;
    m_LineHeight = lineHeight;
    m_LineWidth = lineWidth;
    m_WordWidth = wordWidth;
    m_WidthBeforeSpaces = widthBeforeSpaces;
    m_WordStartX = wordStartX;
    m_PendingSpaceWidth = pendingWidth;
    m_PendingSpaceCount = pendingCount;
    m_WordStart = wordStart;
}

// Writes the glyph's quad at the pen first and only then deals with wrapping, which moves the
// word, this quad included, to the next line. Returns false when the next line has no room and
// keepOverflow is off; the text then ends before this character.
bool TextLayout::PlaceGlyph(uint16_t c)
{
    const TextFormat& f = m_Formats.Top();
    // Copied out, as every float stored below might otherwise be one of them.
    const PreparedGlyph glyph = GetPreparedGlyph(c, f.size, f.style);
    uint32_t color; // as one word: copied byte by byte it is rebuilt through the stack
    std::memcpy(&color, &f.color, sizeof(color));
    const int32_t material = f.material;
    const Rectf& v = glyph.vert;
    const Rectf& u = glyph.uv;
    const bool flipped = glyph.flipped;
    const float a = glyph.advance;

    const auto& kerning = m_Font.GetKerningValues();
    if (!kerning.empty() && m_PreviousCharacter >= 0)
        if (const float* amount = FindKerning(kerning, uint16_t(m_PreviousCharacter), c))
        {
            float k = *amount;
            // Kerning amounts are in the font's own size: -1 at font size 16 becomes -2 at a base
            // size of 32.
            if (m_BaseSize != 0 && m_Font.GetFontSize() != 0)
                k = Snap(k * float(m_BaseSize) / float(m_Font.GetFontSize()));
            m_Pen.x += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }

    const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
    const float left = x + v.x, right = x + v.x + v.width, top = y - v.y, bottom = y - (v.y + v.height);
    const float characterHeight = m_CharacterLineHeights[size_t(m_N)];
    const bool wraps = m_WrapWidth > 0.0f && x + a > m_WrapWidth;
    m_CharacterWidths[size_t(m_N)] = a;
    UIVertex* quad = &m_Vertices[size_t(m_N) * 4];
    quad[0].position = Vector3f(left, top, z);
    quad[1].position = Vector3f(right, top, z);
    quad[2].position = Vector3f(right, bottom, z);
    quad[3].position = Vector3f(left, bottom, z);
    quad[1].uv0 = Vector2f(u.x + u.width, u.y + u.height);
    quad[3].uv0 = Vector2f(u.x, u.y);
    if (!flipped)
    {
        quad[0].uv0 = Vector2f(u.x, u.y + u.height);
        quad[2].uv0 = Vector2f(u.x + u.width, u.y);
    }
    else
    {
        quad[2].uv0 = Vector2f(u.x, u.y + u.height);
        quad[0].uv0 = Vector2f(u.x + u.width, u.y);
    }
    for (int k = 0; k < 4; ++k)
        std::memcpy(static_cast<void*>(&quad[k].color), &color, sizeof(color));
    AppendQuadIndices(material, uint16_t(4 * m_N));
    m_VertexCount = std::max(m_VertexCount, m_N * 4 + 4);

    m_LineHeight = std::max(m_LineHeight, characterHeight);

    // With a wrap width of 50 and every character 10 wide, "aaa bbb" wraps at the second b: the
    // pen is at 50, m_WordStartX at 40 and m_WidthBeforeSpaces at 30. Characters 4 and 5 move left
    // by 40 and down by the finished line's height, and the pen goes on from 10.
    if (wraps)
    {
        if (m_WordStart == m_LineStart)
        {
            // The word began the line, so there is no earlier place to break: break before this character.
            m_WordStart = m_N;
            m_WordWidth = 0.0f;
            m_WordStartX = m_Pen.x;
            m_WidthBeforeSpaces = m_Pen.x;
        }
        // Only characters before the word count towards the finished line, because the word is
        // about to leave it.
        float finished = m_WordStart > m_LineStart ? MaxCharacterLineHeight(m_LineStart, m_WordStart - 1)
                                                   : m_CharacterLineHeights[size_t(m_LineStart)];
        const float next = std::max(m_BaseLineHeight, MaxCharacterLineHeight(m_WordStart, m_N));
        bool truncate = false;
        if (m_Pen.y + finished + next > m_HeightLimit)
        {
            m_Fits = false;
            if (!m_Settings.keepOverflow)
            {
                truncate = true;
                // A truncated text keeps the start of the word on this line, so its heights count
                // after all.
                finished = std::max(finished, MaxCharacterLineHeight(m_WordStart, m_N - 1));
            }
        }
        const float d = GetBaselineOffset(finished);
        const int32_t end = truncate ? m_N : m_WordStart;
        if (d != 0.0f)
            ShiftCharacters(m_LineStart, end - m_LineStart, 0.0f, d);
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(finished);
        if (truncate)
        {
            // The quad just written goes, and with it its triangles.
            m_VertexCount = m_N * 4;
            dynamic_array<uint16_t>& list = m_Indices[material];
            // These six are the last in the list because AppendQuadIndices was called for this
            // quad just above.
            list.resize_uninitialized(list.size() - 6);
            AlignLine(m_Pen.x - m_PendingSpaceWidth, m_LineStart, m_N - m_PendingSpaceCount - m_LineStart);
            m_WidestLine = std::max(m_WidestLine, m_Pen.x);
            m_Pen.y += finished;
            return false;
        }
        AlignLine(m_WidthBeforeSpaces, m_LineStart, m_WordStart - m_LineStart);
        m_WidestLine = std::max(m_WidestLine, m_WordStartX);
        m_Pen.y += finished;
        ShiftCharacters(m_WordStart, m_N - m_WordStart + 1, -m_WordStartX, finished);
        m_Pen.x -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        m_LineStart = m_WordStart;
        // The word now begins the line at x = 0; should it grow past the width again, the branch
        // for a word without an earlier break splits it.
        m_WordStartX = 0.0f;
    }

    m_WordWidth += a;
    m_Pen.x += a;
    m_LineWidth += a + m_PendingSpaceWidth;
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    m_PreviousCharacter = c;
    return true;
}

// A space never wraps, even past the wrap width; the glyph after it does the wrap. Its width stays
// pending, so that a line end can leave it out.
void TextLayout::PlaceSpace()
{
    WriteDegenerateQuad(m_N);
    const TextFormat& top = m_Formats.Top();
    float a;
    if (m_SpaceKnown && top.size == m_SpaceSize && top.style == m_SpaceStyle)
        a = m_SpaceAdvance;
    else
    {
        a = m_Font.GetCharacterAdvance(' ', top.size, top.style);
        // A lookup that logs is repeated, as its message is.
        if (IsQuietLookup(top.size, top.style))
        {
            m_SpaceKnown = true;
            m_SpaceSize = top.size;
            m_SpaceStyle = top.style;
            m_SpaceAdvance = a;
        }
    }
    const float x = m_Pen.x;
    if (m_PendingSpaceWidth == 0.0f)
        m_WidthBeforeSpaces = x;
    m_PendingSpaceWidth += a;
    m_PendingSpaceCount += 1;
    m_WordStart = m_N + 1;
    m_WordWidth = 0.0f;
    m_Pen.x = x + a;
    m_WordStartX = x + a;
    m_CharacterWidths[size_t(m_N)] = a;
}

// Moves the pen to the next tab stop: with stops 20 apart a pen at 25 goes to 40, and one exactly
// on 20 also goes to 40. Returns false when the tab ends the line, no further line has room and
// keepOverflow is off.
bool TextLayout::PlaceTab()
{
    if (m_PendingSpaceWidth == 0.0f)
        m_WidthBeforeSpaces = m_Pen.x;
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    // A tab width of 0 or less has no stops: the tab stays where the pen is.
    const float t = m_TabWidth > 0
                        ? float(int64_t(m_TabWidth) * (int64_t(std::floor(m_Pen.x / float(m_TabWidth))) + 1))
                        : m_Pen.x;
    if (m_WrapWidth <= 0.0f || t <= m_WrapWidth)
    {
        m_Pen.x = t;
        m_LineWidth = t;
        WriteDegenerateQuad(m_N);
        m_WordStart = m_N + 1;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        return true;
    }
    // The next stop lies past the wrap width: the tab ends the line.
    WriteDegenerateQuad(m_N);
    m_CharacterWidths[size_t(m_N)] = 0.0f;
    FinishLine();
    if (m_Pen.y + m_CharacterLineHeights[size_t(m_N)] > m_HeightLimit)
    {
        m_Fits = false;
        if (!m_Settings.keepOverflow)
            return false;
    }
    StartNextLine();
    return true;
}

// The count includes the character at m_N, the break itself, so its cursor follows the line.
// m_LineHeight is read here, so StartNextLine, which resets it, must come after.
void TextLayout::FinishLine()
{
    AlignLine(m_LineWidth, m_LineStart, m_N - m_LineStart + 1);
    const float d = GetBaselineOffset(m_LineHeight);
    if (d != 0.0f)
        ShiftCharacters(m_LineStart, m_N - m_LineStart + 1, 0.0f, d);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(m_LineHeight);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    m_Pen.y += m_LineHeight;
}

// Word width and word start position are not reset. While m_WordStart equals m_LineStart a wrap
// sets both before using them, and a space or tab sets them for the next word.
void TextLayout::StartNextLine()
{
    m_LineHeight = m_BaseLineHeight;
    m_Pen.x = 0.0f;
    m_LineWidth = 0.0f;
    m_PendingSpaceWidth = 0.0f;
    m_PendingSpaceCount = 0;
    m_WordStart = m_LineStart = m_N + 1;
}

// Ends the line at a line break. With keepOverflow the next line starts even without room, and the
// result still says false so that Run can note it.
bool TextLayout::BreakLine()
{
    WriteDegenerateQuad(m_N);
    m_CharacterWidths[size_t(m_N)] = 0.0f;
    FinishLine();
    bool ok = true;
    if (m_Pen.y + m_CharacterLineHeights[size_t(m_N)] > m_HeightLimit)
    {
        if (!m_Settings.keepOverflow)
            return false;
        ok = false;
    }
    StartNextLine();
    return ok;
}

// x follows the alignment: 0, minus half the widest width, or minus all of it. The height is the
// sum of the finished lines, as the pen moves down only when a line ends. An unknown alignment
// reports no width.
Rectf TextLayout::GetBounds() const
{
    const float w = Snap(m_WidestLine);
    switch (m_Settings.alignment)
    {
        case 0:
            return Rectf(0.0f, 0.0f, w, m_Pen.y);
        case 1:
            return Rectf(-Snap(0.5f * m_WidestLine), 0.0f, w, m_Pen.y);
        case 2:
            return Rectf(-w, 0.0f, w > 0.0f ? w : -w, m_Pen.y);
        default:
            return Rectf(0.0f, 0.0f, 0.0f, m_Pen.y);
    }
}
