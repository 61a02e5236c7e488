/*
 * Caches text layouts and answers caret queries from them. Get hashes the settings, compares the
 * generators in the matching bucket field by field, and on a miss builds one through Generate,
 * which runs TextLayout and stores mesh, bounds and cursor positions. The list and the hash index
 * hold the same pointers and must change together. GarbageCollect deletes by the frame stamp that
 * Get renews, and FlushAll empties everything.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

using TextRenderingPrivate::Font;

namespace
{
// The process-wide list, searched from the front.
std::vector<TextMeshGenerator*>& Generators()
{
    // Allocated once and never deleted, so no static destructor runs on it at exit while other
    // code might still use the list.
    static std::vector<TextMeshGenerator*>* s_Generators = new std::vector<TextMeshGenerator*>();
    return *s_Generators;
}

// The list again, by a hash of every key but the anchor and alignment (which anchor 9 leaves
// open): each bucket keeps its generators in list order, so its first match is the list's.
typedef std::unordered_map<uint64_t, std::vector<TextMeshGenerator*>> GeneratorIndex;
GeneratorIndex& Index()
{
    static GeneratorIndex* s_Index = new GeneratorIndex();
    return *s_Index;
}

// The multiplication follows the xor, which makes the result depend on the order of the values.
// Overflow simply wraps, as defined for unsigned integers.
inline uint64_t Mix(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * 0x100000001B3ull;
}

// Equal floats hash alike: both zeros as one; NaN never matches, so its hash does not matter.
inline uint32_t FloatKey(float v)
{
    if (v == 0.0f)
        return 0;
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return bits;
}

// The hash only narrows the search; Get still compares every field. Fields that Get counts as
// equal must hash equally, so size and style have to be passed in the adjusted form that is stored
// in the generator.
uint64_t KeyHash(const Utf16Text& text, int32_t font, bool pixelCorrect, float wrapWidth, float lineSpacing,
                 float tabSize, bool richText, int32_t fontSize, int32_t fontStyle, ColorRGBA32 color)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = Mix(hash, uint32_t(font));
    hash = Mix(hash, FloatKey(wrapWidth));
    hash = Mix(hash, FloatKey(lineSpacing));
    hash = Mix(hash, FloatKey(tabSize));
    hash = Mix(hash, uint32_t(fontSize));
    hash = Mix(hash, uint32_t(fontStyle));
    hash = Mix(hash, color.GetUInt32());
    hash = Mix(hash, (richText ? 1u : 0u) | (pixelCorrect ? 2u : 0u));
    hash = Mix(hash, uint32_t(text.length));
    for (int32_t i = 0; i < text.length; ++i)
        hash = Mix(hash, text.text[i]);
    return hash;
}

// Expects the hash stored when the generator was created and does not delete the generator.
// std::remove keeps the order of the rest, and dropping an empty bucket stops the index from
// filling with dead hashes.
void RemoveFromIndex(TextMeshGenerator* generator, uint64_t hash)
{
    GeneratorIndex& index = Index();
    GeneratorIndex::iterator bucket = index.find(hash);
    if (bucket == index.end())
        return;
    std::vector<TextMeshGenerator*>& list = bucket->second;
    list.erase(std::remove(list.begin(), list.end(), generator), list.end());
    if (list.empty())
        index.erase(bucket);
}

// Without a time manager the frame reads as 0, so generators stamped and checked in that state
// have age 0 and are not collected.
int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->frameCount : 0;
}

// The comparison is strict: a generator last used in frame 10 survives frame 15 and goes in frame
// 16.
const int32_t kUnusedFramesKept = 5;

// Held as an instance ID, not a pointer, so a destroyed font resolves to null instead of dangling.
int32_t g_DefaultFont = 0;
bool g_DefaultFontLookedUp = false;

// Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2, where std::round would give -3.
float SnapIf(bool snap, float v)
{
    return snap ? std::floor(v + 0.5f) : v;
}
} // namespace

namespace TextRenderingPrivate
{
Font* GetDefaultFont()
{
    if (Font* font = PPtr<Font>(g_DefaultFont))
        return font;
    // After one lookup the built-in font is not searched for again, even if that lookup failed or
    // the font has since been destroyed.
    if (g_DefaultFontLookedUp)
        return nullptr;
    // Set before loading, so a call that comes back here during the load returns null instead of
    // starting a second one.
    g_DefaultFontLookedUp = true;
    Font* font = GetBuiltinResources().GetResource<Font>("Arial.ttf");
    g_DefaultFont = font ? font->GetInstanceID() : 0;
    return font;
}

// A font given here counts as looked up, so the built-in one does not replace it if it is
// destroyed. Passing null clears the flag and lets the next GetDefaultFont try the built-in font
// again.
void SetDefaultFont(Font* font)
{
    g_DefaultFont = font ? font->GetInstanceID() : 0;
    g_DefaultFontLookedUp = font != nullptr;
}
} // namespace TextRenderingPrivate

// The pointer is compared with whatever now lives under m_MeshID, so m_Mesh is not dereferenced
// unless it still exists. The destructor does not touch the list or index; GarbageCollect and
// FlushAll do that.
TextMeshGenerator::~TextMeshGenerator()
{
    // At shutdown every object is destroyed before the cache is flushed: the mesh may be gone.
    if (m_Mesh && PPtrToObject(m_MeshID) == m_Mesh)
        DeleteObject(m_Mesh);
}

// The cache owns the result. Callers should ask again each time they need it, because each call
// renews the frame stamp and an old pointer may have been collected.
TextMeshGenerator* TextMeshGenerator::Get(const Utf16Text& text, Font* font, int32_t anchor, int32_t alignment,
                                          bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                                          float wrapWidth, float tabSize, float lineSpacing, int32_t fontStyle)
{
    if (font == nullptr)
        font = TextRenderingPrivate::GetDefaultFont();
    if (font == nullptr)
        return nullptr;
    int32_t keySize = fontSize, keyStyle = fontStyle;
    bool override = false;
    // A non-dynamic font ignores size and style, so both become 0 in the key: requests for sizes
    // 20 and 30 share one generator.
    if (!font->IsDynamic())
    {
        override = fontSize != 0 || fontStyle != 0;
        keySize = keyStyle = 0;
    }
    // Resolved before hashing and comparing, because generators store the final alignment. Anchor
    // 5 gives 5 % 3 = 2.
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;

    const int32_t fontID = font->GetInstanceID();
    const int32_t frame = CurrentFrame();
    const uint64_t hash = KeyHash(text, fontID, pixelCorrect, wrapWidth, lineSpacing, tabSize, richText, keySize,
                                  keyStyle, color);
    GeneratorIndex::iterator bucket = Index().find(hash);
    const size_t candidates = bucket == Index().end() ? 0 : bucket->second.size();
    for (size_t i = 0; i < candidates; ++i)
    {
        TextMeshGenerator* g = bucket->second[i];
        if (g->m_Font != fontID)
            continue;
        if (anchor != 9 && (g->m_Anchor != anchor || g->m_Alignment != alignment))
            continue;
        if (g->m_WrapWidth != wrapWidth || g->m_TabSize != tabSize || g->m_LineSpacing != lineSpacing)
            continue;
        if (!(g->m_Text == text))
            continue;
        if (g->m_FontSize != keySize || g->m_FontStyle != keyStyle || g->m_RichText != richText ||
            g->m_PixelCorrect != pixelCorrect)
            continue;
        if (g->m_Color.GetUInt32() != color.GetUInt32())
            continue;
        g->m_LastUsedFrame = frame;
        return g;
    }

    // Reached only on a cache miss, so the warning is not repeated while the generator is reused.
    if (override)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* g = new TextMeshGenerator();
    g->m_Font = fontID;
    // A layout created through the wildcard is stored as anchor 0, so ordinary requests for that
    // anchor can find it too.
    g->m_Anchor = anchor == 9 ? 0 : anchor;
    g->m_PixelCorrect = pixelCorrect;
    g->m_WrapWidth = wrapWidth;
    g->m_Alignment = alignment;
    g->m_LineSpacing = lineSpacing;
    g->m_TabSize = tabSize;
    g->m_RichText = richText;
    g->m_FontSize = keySize;
    g->m_FontStyle = keyStyle;
    g->m_Color = color;
    g->m_Text.CopyConstruct(text);
    // Generate reads the settings from the members, so all of them must be assigned by now.
    g->Generate(*font);
    g->m_LastUsedFrame = frame;
    g->m_KeyHash = hash;
    Generators().push_back(g);
    // Looked up afresh because the earlier iterator may be the end iterator. Appending to both
    // containers keeps each bucket in list order.
    Index()[hash].push_back(g);
    return g;
}

void TextMeshGenerator::Generate(Font& font)
{
    dynamic_array<UIVertex> vertices(MemoryLabel::TempAlloc);
    // Four vertices per character plus four spare: 10 characters give 44, and an empty text still
    // gives 4.
    vertices.resize_initialized(size_t(m_Text.length) * 4 + 4, UIVertex());

    TextLayoutSettings settings;
    settings.color = m_Color;
    settings.size = m_FontSize;
    settings.extents = Vector2f(m_WrapWidth, std::numeric_limits<float>::max());
    settings.richText = m_RichText;
    settings.style = m_FontStyle;
    settings.pixelScale = 1.0f;
    settings.lineSpacing = m_LineSpacing;
    settings.sizeRatio = 1.0f;
    settings.alignment = m_Alignment;
    // NaN fails the self-comparison and becomes 0. The clamp keeps the value inside the int32_t
    // range, since converting a float beyond it is undefined. The cast then truncates, so 4.7
    // becomes 4.
    const float tab = m_TabSize == m_TabSize ? std::clamp(m_TabSize, -1.0e6f, 1.0e6f) : 0.0f;
    settings.tabSize = int32_t(tab);
    settings.pixelSnapping = m_PixelCorrect;
    settings.keepOverflow = false;

    TextLayout layout(m_Text, font, settings, vertices);
    layout.Prepare();
    // One material is the common case: its triangles never grow their list.
    layout.GetIndices(0).reserve(size_t(layout.GetCharacterLimit()) * 6);
    layout.Run();
    m_Bounds = layout.GetBounds();

    if (m_Mesh)
        m_Mesh->Clear(false);
    else
    {
        m_Mesh = Object::Produce<Mesh>(MemoryLabel::Font);
        // Recorded for the destructor, which uses it to find out whether the mesh still exists.
        m_MeshID = m_Mesh->GetInstanceID();
        m_Mesh->Reset();
        m_Mesh->Awake(kInstantiateOrCreateFromCodeAwake);
        m_Mesh->SetHideFlags(61);
        m_Mesh->SetBufferUpdateMode(1);
    }
    const uint32_t count = uint32_t(layout.GetVertexCount());
    const uint32_t channels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    m_Mesh->ResizeVertices(count, channels, 0, DefaultVertexChannelFormats, kDefaultVertexStreamMasks);
    const VertexData& data = m_Mesh->GetVertexData();
    const ChannelIterator positions = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    const ChannelIterator colors = data.MakeChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
    const ChannelIterator uvs = data.MakeChannelIterator(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    if (positions.pointer && colors.pointer && uvs.pointer)
        for (uint32_t i = 0; i < count; ++i)
        {
            positions.At<Vector3f>(i) = vertices[i].position;
            colors.At<ColorRGBA32>(i) = vertices[i].color;
            uvs.At<Vector2f>(i) = vertices[i].uv0;
        }
    m_Mesh->SetDeviceColorOrder(true);
    m_Mesh->SetSubMeshCount(layout.GetMaterialCount(), false);
    // Sub-mesh m belongs to material m. One without indices is left empty, not removed, so the
    // numbering stays matched.
    for (int m = 0; m < layout.GetMaterialCount(); ++m)
    {
        const dynamic_array<uint16_t>& indices = layout.GetIndices(m);
        if (!indices.empty())
            m_Mesh->SetTrianglesU16(indices.data(), uint32_t(indices.size()), m, kPrimitiveTriangles);
    }
    const Rectf& b = m_Bounds;
    // The box takes a center and half sizes: a 10 by 4 block at the origin gives center (5, 2) and
    // half sizes (5, 2). It is flat in z.
    m_Mesh->SetBounds(AABB(Vector3f(b.x + b.width / 2, b.y + b.height / 2, 0.0f),
                           Vector3f(b.width / 2, b.height / 2, 0.0f)));
    m_Mesh->SetChannelsDirty(channels, true);
    m_CursorPositions = layout.GetCursorPositions();
}

// The anchor is row * 3 + column. For a rectangle at the origin of 100 by 50 and a block height of
// 10, anchor 5 means column 2 and row 1, giving x = 100 and y = (0 + 50 - 10) / 2 = 20. The
// block's height is subtracted but its width is not: x is the left edge, middle or right edge of
// the rectangle itself.
Vector2f TextMeshGenerator::GetPlacementOffset(const Rectf& rect) const
{
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const float bh = m_Bounds.height;
    float x = rect.x, y = rect.y;
    switch (m_Anchor % 3)
    {
        case 1: x = rect.x + rect.width / 2; break;
        case 2: x = rect.x + rect.width; break;
        default: break;
    }
    switch (m_Anchor / 3)
    {
        case 1: y = (rect.y + (rect.y + rect.height) - bh) / 2; break;
        case 2: y = rect.y + rect.height - bh; break;
        default: break;
    }
    return Vector2f(SnapIf(m_PixelCorrect, x), SnapIf(m_PixelCorrect, y));
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    if (index < 0)
        index = 0;
    index = std::min(index, m_Text.length);
    // True from index 16383 on, where 16383 * 4 + 4 reaches 65536, the number of vertices that
    // 16-bit indices can address. The 64-bit product cannot overflow for large indices.
    if (int64_t(index) * 4 + 4 >= 65536)
        index = TextLayout::kMaxCharacters;
    const Vector2f offset = GetPlacementOffset(rect);
    if (m_CursorPositions.empty())
        return offset;
    // An index past the stored positions takes the last one; the empty case has already returned
    // the block's origin.
    const Vector2f& p = m_CursorPositions[std::min<size_t>(size_t(index), m_CursorPositions.size() - 1)];
    return Vector2f(offset.x + p.x, offset.y + p.y);
}

// Binary search over the cursor positions, which relies on them being ordered by line and then by
// x. It finds the line first and then the caret whose midpoints to its neighbors enclose the
// point.
int32_t TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, Vector2f position) const
{
    const Vector2f offset = GetPlacementOffset(rect);
    const float px = position.x - offset.x, py = position.y - offset.y;
    float lineHeight = 0.0f;
    if (Font* font = PPtr<Font>(m_Font))
    {
        const int32_t fontSize = font->GetFontSize();
        // Scales the font's line spacing to the requested size: spacing 36 at font size 32 becomes
        // 18 for size 16. If the font is gone the height stays 0, no line can contain the point,
        // and the search ends at the last position not below it.
        lineHeight = (m_FontSize != 0 && fontSize != 0) ? float(m_FontSize) * font->GetLineSpacing() / float(fontSize)
                                                          : font->GetLineSpacing();
        lineHeight = SnapIf(m_PixelCorrect, lineHeight);
    }
    const float top = py - lineHeight;
    const int32_t count = int32_t(m_CursorPositions.size());
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        const int32_t m = (lo + hi) >> 1;
        const Vector2f& c = m_CursorPositions[size_t(m)];
        // A caret is on the right line when its y lies above top and not beyond py; smaller values
        // mean an earlier line, larger ones a later line.
        if (c.y <= top)
            lo = m + 1;
        else if (c.y > py)
            hi = m - 1;
        else
        {
            const int32_t nextIndex = m + 1 < count ? m + 1 : m;
            const Vector2f& next = m_CursorPositions[size_t(nextIndex)];
            // A neighbor on another line is replaced by a far-off x, so a point beyond the line's
            // end stays with its last caret. On one line, carets at 10 and 20 meet at 15: px = 14
            // keeps the first, 16 moves on.
            const float nextX = next.y == c.y ? next.x : 10000.0f;
            if ((c.x + nextX) / 2 < px)
            {
                lo = m + 1;
                continue;
            }
            const Vector2f& previous = m_CursorPositions[size_t(m > 0 ? m - 1 : 0)];
            const float previousX = previous.y == c.y ? previous.x : -10000.0f;
            if ((c.x + previousX) / 2 > px)
                hi = m - 1;
            else
                return m;
        }
    }
    // When the search runs out, hi is the caret before the gap. It is -1 for a point before the
    // first caret or for an empty list, hence the floor of 0.
    return std::max(hi, 0);
}

void TextMeshGenerator::GarbageCollect()
{
    std::vector<TextMeshGenerator*>& list = Generators();
    const int32_t frame = CurrentFrame();
    // Walking backwards means an erase shifts only entries already visited. The index entry goes
    // first, since its hash is read from the generator about to be deleted.
    for (size_t i = list.size(); i-- > 0;)
        if (frame - list[i]->m_LastUsedFrame > kUnusedFramesKept)
        {
            RemoveFromIndex(list[i], list[i]->m_KeyHash);
            delete list[i];
            list.erase(list.begin() + std::ptrdiff_t(i));
        }
}

// Every pointer obtained from Get is invalid afterwards. The index is cleared first so that it
// does not refer to deleted generators.
void TextMeshGenerator::FlushAll()
{
    std::vector<TextMeshGenerator*>& list = Generators();
    Index().clear();
    while (!list.empty())
    {
        delete list.back();
        list.pop_back();
    }
}

size_t TextMeshGenerator::GetCachedCount()
{
    return Generators().size();
}
