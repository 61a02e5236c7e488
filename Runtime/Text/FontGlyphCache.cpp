// The glyph cache of dynamic fonts: every character of a text rendered at its size and style and
// packed into the font's Alpha8 texture, page by page, each page filled from corners ordered by
// x + y; a full texture is rebuilt with the glyphs still in use, larger when they would not fit.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextFormat.h"

namespace TextRenderingPrivate
{
namespace
{
// Rebuilds under way, across all fonts: only the outermost one notifies scripts.
int32_t g_RebuildDepth = 0;

const int kMaxDynamicTextureSize = 4096;

// The smallest power of two at least n (0 for 0).
uint64_t NextPowerOfTwo(uint64_t n)
{
    if (n == 0)
        return 0;
    --n;
    for (int shift = 1; shift < 64; shift <<= 1)
        n |= n >> shift;
    return n + 1;
}

// The words and edge masks of the columns [x, x + width) in an occupancy row.
struct ColumnBand
{
    int32_t first, last;
    uint64_t firstMask, lastMask;

    ColumnBand(int32_t x, int32_t width)
        : first(x >> 6), last((x + width - 1) >> 6), firstMask(~uint64_t(0) << (x & 63)),
          lastMask(~uint64_t(0) >> (63 - ((x + width - 1) & 63)))
    {
    }

    bool Hits(const uint64_t* words) const
    {
        if (first == last)
            return (words[first] & firstMask & lastMask) != 0;
        if ((words[first] & firstMask) || (words[last] & lastMask))
            return true;
        for (int32_t word = first + 1; word < last; ++word)
            if (words[word])
                return true;
        return false;
    }
};

uint32_t GrownPageSize(uint32_t pageSize, uint32_t textureWidth, uint64_t wanted)
{
    return uint32_t(std::min<uint64_t>(textureWidth, std::max<uint64_t>(pageSize, NextPowerOfTwo(wanted))));
}

uint32_t DynamicTextureLimit()
{
    return uint32_t(std::max(0, std::min(GetGfxCaps().maxTextureSize, kMaxDynamicTextureSize)));
}

// The timings' clock, read only when they are enabled; one reading ends a phase and starts the
// next (a clock read costs about as much as placing a small glyph).
uint64_t Now(const FontCacheTimings& timings)
{
    if (!timings.enabled)
        return 0;
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}
} // namespace

// A glyph as packed: its bytes are at offset in the renders' bytes when it has a bitmap.
struct KeptGlyph
{
    uint64_t offset;
    uint32_t width, rows;
    bool flipped, hasBitmap;
    Rectf vert;
    float advance;
};

// The glyphs one call rendered, as packed (transposed when wide, rows tight): a full texture is
// rebuilt with most of them again, and FreeType gives the same bitmap for the same request.
struct GlyphRenders
{
    struct Key
    {
        uint16_t unit;
        int32_t size, style;
        bool operator==(const Key& o) const { return unit == o.unit && size == o.size && style == o.style; }
    };
    using Glyph = KeptGlyph;

    // Open addressing over a power-of-two table of indices: a node per glyph, as a map has,
    // costs more to allocate and free than the glyph is looked up.
    const Glyph* Find(const Key& key) const
    {
        if (slots.empty())
            return nullptr;
        const size_t mask = slots.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask)
        {
            const int32_t at = slots[i];
            if (at < 0)
                return nullptr;
            if (keys[size_t(at)] == key)
                return &glyphs[size_t(at)];
        }
    }
    // key must not be there yet.
    void Add(const Key& key, const Glyph& glyph)
    {
        if (2 * (glyphs.size() + 1) > slots.size())
        {
            slots.assign(std::max<size_t>(64, 2 * slots.size()), -1);
            for (size_t at = 0; at < keys.size(); ++at)
                Insert(keys[at], int32_t(at));
        }
        keys.push_back(key);
        glyphs.push_back(glyph);
        Insert(key, int32_t(glyphs.size() - 1));
    }

    std::vector<Key> keys;
    std::vector<Glyph> glyphs;
    std::vector<int32_t> slots;
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    GlyphRenderState state;
    // What PassMustFail has read of the text it was given.
    struct Bound
    {
        const uint16_t* text = nullptr;
        int32_t count = 0, next = 0;
        bool uniform = false;
        int size = 0, style = 0;
        uint64_t area = 0;
        int64_t widest = 0, tallest = 0;
        dynamic_array<uint64_t> seen{MemoryLabel::TempAlloc};
    } bound;

private:
    static size_t Hash(const Key& k)
    {
        const uint64_t h = (uint64_t(k.unit) | (uint64_t(uint32_t(k.size)) << 16)) * 0x9E3779B97F4A7C15ull +
                           uint64_t(uint32_t(k.style)) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h >> 32);
    }
    void Insert(const Key& key, int32_t at)
    {
        const size_t mask = slots.size() - 1;
        size_t i = Hash(key) & mask;
        while (slots[i] >= 0)
            i = (i + 1) & mask;
        slots[i] = at;
    }
};

Texture2D* Font::GetDynamicTexture() const
{
    return PPtr<Texture2D>(m_Texture.GetInstanceID());
}

bool Font::IsCharacterCached(uint16_t unit, int size, int style)
{
    if (HasCharacterInTexture(unit, size, style))
        return true;
    // A glyph no face has is placed once, without advance; it stays placed until the next reset.
    const uint32_t index = uint32_t(CharacterToIndex(unit));
    if (size == m_FontSize)
        size = 0;
    if (index < 256 && size == 0 && style == 0 && m_CharacterTable[index].index != kUnsetCharacterIndex)
    {
        m_CharacterTable[index].lastUsedFrame = GetFontFrameCount();
        return true;
    }
    return false;
}

bool Font::CacheFontForText(const uint16_t* text, int32_t length, int size, int style, const TextFormatTag* tags,
                            int32_t tagCount)
{
    if (!IsDynamic())
        return true;
    if ((GetDynamicTexture() == nullptr || m_TextureNeedsReset) && !ResetCachedTexture())
        return false;

    const uint16_t* working = text;
    int32_t count = length;
    bool overrides = false;
    dynamic_array<uint16_t> collected(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> overrideSizes(MemoryLabel::TempAlloc), overrideStyles(MemoryLabel::TempAlloc);
    GlyphRenders renders;
    int largest = 0;
    for (;;)
    {
        TextFormat base;
        base.style = style;
        base.size = size;
        TextFormatStack formats(base);
        int32_t tag = 0;
        bool complete = true;
        // Characters below 256 found cached this pass at one size and style: a text repeats
        // few, and each is looked up (and stamped) once.
        uint64_t seen[4] = {0, 0, 0, 0};
        int seenSize = -1, seenStyle = -1;
        for (int32_t c = 0; c < count;)
        {
            while (tag < tagCount && tags[tag].start <= c)
            {
                formats.Apply(tags[tag]);
                c += tags[tag].length;
                ++tag;
            }
            if (c >= count)
                break;
            if (!overrides)
            {
                // Up to the next tag every character has the same size and style: the ones
                // already seen this pass are skipped in a tight loop.
                int runSize = formats.Top().size;
                if (runSize == 0)
                    runSize = m_FontSize;
                if (runSize == seenSize && formats.Top().style == seenStyle)
                {
                    largest = std::max(largest, runSize);
                    const int32_t runEnd = tag < tagCount ? std::min(count, tags[tag].start) : count;
                    while (c < runEnd)
                    {
                        const uint16_t unit = working[c];
                        if (unit >= 256 || (unit >= 32 && !(seen[unit >> 6] >> (unit & 63) & 1u)))
                            break;
                        ++c;
                    }
                    if (c >= runEnd)
                        continue;
                }
            }
            int sizeAt = formats.Top().size, styleAt = formats.Top().style;
            if (overrides && overrideSizes[c] != -1)
            {
                sizeAt = overrideSizes[c];
                styleAt = overrideStyles[c];
            }
            if (sizeAt == 0)
                sizeAt = m_FontSize;
            largest = std::max(largest, sizeAt);
            const uint16_t unit = working[c];
            ++c;
            if (unit < 32)
                continue;
            const bool byte = unit < 256 && sizeAt == seenSize && styleAt == seenStyle;
            if (byte && (seen[unit >> 6] >> (unit & 63) & 1u))
                continue;
            if (IsCharacterCached(unit, sizeAt, styleAt))
            {
                if (unit < 256)
                {
                    if (!byte)
                    {
                        std::fill(std::begin(seen), std::end(seen), 0);
                        seenSize = sizeAt;
                        seenStyle = styleAt;
                    }
                    seen[unit >> 6] |= uint64_t(1) << (unit & 63);
                }
            }
            else if (!AddCharacterToTexture(unit, sizeAt, styleAt, &renders))
            {
                complete = false;
                break;
            }
        }
        if (complete)
            break;

        // The texture is full: start again with what is in use, larger when that is most of it.
        ++GetFontCacheTimings().rebuilds;
        if (!overrides)
        {
            const double placed = double(m_CharacterRects.size());
            CollectUsedCharacters(working, count, collected, overrideSizes, overrideStyles);
            working = collected.data();
            count = int32_t(collected.size());
            overrides = true;
            if (double(count) > 0.8 * placed)
                GrowTexture(largest);
        }
        else
            GrowTexture(largest);
        // Passes bound to fail are not run: the texture grows as each would have left it, and
        // only the size that gets a pass is cleared.
        while (tagCount == 0)
        {
            const uint32_t limit = DynamicTextureLimit();
            if (m_TexWidth > limit || m_TexHeight > limit || limit == 0 || GetDynamicTexture() == nullptr)
                break;
            // The page size the clearing would give.
            const uint32_t pageSize = GrownPageSize(m_PageSize, m_TexWidth, 8 * uint64_t(std::max(0, m_FontSize)));
            int passSize = 0;
            if (!PassMustFail(working, count, overrideSizes.data(), overrideStyles.data(), size, style, pageSize, renders,
                              passSize))
                break;
            ++GetFontCacheTimings().rebuilds;
            m_PageSize = pageSize;
            largest = std::max(largest, passSize);
            GrowTexture(largest);
        }
        if (!ResetCachedTexture())
            return false;
    }
    if (overrides)
    {
        ++g_RebuildDepth;
        RebuildAllTextMeshes();
        --g_RebuildDepth;
        if (g_RebuildDepth == 0)
            InvokeTextureRebuilt();
    }
    return true;
}

void Font::CollectUsedCharacters(const uint16_t* text, int32_t length, dynamic_array<uint16_t>& collected,
                                 dynamic_array<int32_t>& sizes, dynamic_array<int32_t>& styles) const
{
    const int32_t frame = GetFontFrameCount();
    collected.assign(text, text + length);
    sizes.resize_initialized(size_t(length), -1);
    styles.resize_initialized(size_t(length), -1);
    // Entries hold the character less the start offset; the text needs the character itself.
    const auto add = [&](const CharacterInfo& info) {
        if (info.index == kUnsetCharacterIndex || info.lastUsedFrame != frame)
            return;
        collected.push_back(uint16_t(info.index + uint32_t(m_AsciiStartOffset)));
        sizes.push_back(info.size);
        styles.push_back(info.style);
    };
    for (const CharacterInfo& info : m_CharacterTable)
        add(info);
    for (const CharacterInfo& info : m_CharacterMap)
        add(info);
}

bool Font::PassMustFail(const uint16_t* text, int32_t count, const int32_t* sizes, const int32_t* styles, int size,
                        int style, uint32_t pageSize, GlyphRenders& renders, int& passSize)
{
    // A pass from a cleared texture places each distinct character at least once: the lookup
    // knows a character by itself only. With one size and style for the whole text, the cells
    // of the distinct characters are a lower bound of what the pages must hold.
    if (count <= 0 || pageSize == 0)
        return false;
    GlyphRenders::Bound& bound = renders.bound;
    if (bound.text != text || bound.count != count)
    {
        bound = GlyphRenders::Bound();
        bound.text = text;
        bound.count = count;
        const auto sizeAt = [&](int32_t c) {
            const int s = sizes[c] != -1 ? sizes[c] : size;
            return s == 0 ? m_FontSize : s;
        };
        const auto styleAt = [&](int32_t c) { return sizes[c] != -1 ? styles[c] : style; };
        bound.size = sizeAt(0);
        bound.style = styleAt(0);
        bound.uniform = true;
        for (int32_t c = 1; c < count && bound.uniform; ++c)
            bound.uniform = sizeAt(c) == bound.size && styleAt(c) == bound.style;
        if (bound.uniform)
            bound.seen.resize_initialized(65536 / 64, 0);
    }
    if (!bound.uniform)
        return false;
    passSize = bound.size;

    // The text's cells only add up: a later pass goes on from the characters an earlier one read.
    const uint64_t capacity = uint64_t(m_TexWidth / pageSize) * uint64_t(m_TexHeight / pageSize) * pageSize * pageSize;
    const auto exceeds = [&] {
        return bound.widest > int64_t(pageSize) || bound.tallest > int64_t(pageSize) || bound.area > capacity;
    };
    if (exceeds())
        return true;
    FontCacheTimings& timings = GetFontCacheTimings();
    const uint64_t start = Now(timings);
    const int32_t P = m_CharacterPadding, S = m_CharacterSpacing;
    bool fails = false;
    while (bound.next < count && !fails)
    {
        const uint16_t unit = text[bound.next++];
        if (unit < 32 || (bound.seen[unit >> 6] >> (unit & 63) & 1u))
            continue;
        bound.seen[unit >> 6] |= uint64_t(1) << (unit & 63);
        // Rendered now or by the pass that gets to it; the bitmap is the same.
        const KeptGlyph g = KeepGlyphRender(unit, bound.size, bound.style, renders, nullptr);
        const int64_t width = int64_t(g.width) + S + 2 * P, height = int64_t(g.rows) + S + 2 * P;
        bound.widest = std::max(bound.widest, width);
        bound.tallest = std::max(bound.tallest, height);
        if (width > 0 && height > 0)
            bound.area += uint64_t(width) * uint64_t(height);
        fails = exceeds();
    }
    // Mostly rendering: the loop is timed as that, once rather than at every glyph.
    timings.renderTicks += Now(timings) - start;
    return fails;
}

bool Font::AddCharacterToTexture(uint16_t unit, int size, int style, GlyphRenders* renders)
{
    if (renders == nullptr)
    {
        GlyphRenders once;
        return AddCharacterToTexture(unit, size, style, &once);
    }
    uint64_t packStart = 0;
    const KeptGlyph g = KeepGlyphRender(unit, size, style, *renders, &packStart);
    return PlaceGlyph(unit, size, style, g.hasBitmap ? renders->bytes.data() + g.offset : nullptr, g.width, g.rows,
                      g.flipped, g.vert, g.advance, packStart);
}

KeptGlyph Font::KeepGlyphRender(uint16_t unit, int size, int style, GlyphRenders& renders, uint64_t* doneAt)
{
    FontCacheTimings& timings = GetFontCacheTimings();
    const GlyphRenders::Key key{unit, size, style};
    if (const KeptGlyph* kept = renders.Find(key))
    {
        if (doneAt)
            *doneAt = Now(timings);
        return *kept;
    }

    RenderedGlyph glyph;
    const uint64_t renderStart = doneAt ? Now(timings) : 0;
    if (!DynamicFontFace::RenderGlyph(*this, unit, size, int(uint32_t(style) | m_DefaultStyle), glyph, &renders.state))
        glyph = RenderedGlyph();
    if (doneAt)
    {
        *doneAt = Now(timings);
        timings.renderTicks += *doneAt - renderStart;
    }

    // Wider than tall: stored transposed, so rows stay the short side. The bytes go straight
    // into the renders, rows tight.
    uint32_t w = glyph.width, h = glyph.rows;
    const uint8_t* bitmap = glyph.bitmap;
    const bool flipped = w > h;
    const uint64_t offset = renders.bytes.size();
    if (bitmap)
    {
        const uint64_t need = offset + uint64_t(w) * h;
        if (need > renders.bytes.capacity())
            renders.bytes.reserve(std::max(need, 2 * renders.bytes.capacity()));
        renders.bytes.resize_uninitialized(need);
        uint8_t* out = renders.bytes.data() + offset;
        if (flipped)
        {
            // Texel (x, y) goes to row w - 1 - x, column h - 1 - y. Four source rows at a time
            // fill four neighbouring bytes of each destination row.
            uint32_t y = 0;
            for (; y + 4 <= h; y += 4)
            {
                const uint8_t* in = bitmap + size_t(y) * glyph.pitch;
                const uint8_t *in1 = in + glyph.pitch, *in2 = in1 + glyph.pitch, *in3 = in2 + glyph.pitch;
                size_t at = size_t(w - 1) * h + (h - 4 - y);
                for (uint32_t x = 0; x < w; ++x, at -= h)
                {
                    out[at] = in3[x];
                    out[at + 1] = in2[x];
                    out[at + 2] = in1[x];
                    out[at + 3] = in[x];
                }
            }
            for (; y < h; ++y)
            {
                const uint8_t* in = bitmap + size_t(y) * glyph.pitch;
                size_t at = size_t(w - 1) * h + (h - 1 - y);
                for (uint32_t x = 0; x < w; ++x, at -= h)
                    out[at] = in[x];
            }
        }
        else if (glyph.pitch > w)
            for (uint32_t y = 0; y < h; ++y)
                memcpy(out + size_t(y) * w, bitmap + size_t(y) * glyph.pitch, w);
        else
            memcpy(out, bitmap, size_t(w) * h);
    }
    if (flipped)
        std::swap(w, h);
    const KeptGlyph kept{offset, w, h, flipped, bitmap != nullptr, glyph.vert, glyph.advance};
    renders.Add(key, kept);
    return kept;
}

bool Font::PlaceGlyph(uint16_t unit, int size, int style, const uint8_t* bitmap, uint32_t w, uint32_t h, bool flipped,
                      const Rectf& glyphVert, float advance, uint64_t packStart)
{
    FontCacheTimings& timings = GetFontCacheTimings();
    const int32_t P = m_CharacterPadding, S = m_CharacterSpacing;
    const Rectf vert(glyphVert.x - float(P), glyphVert.y + float(P), glyphVert.width + float(2 * P),
                     glyphVert.height - float(2 * P));
    const int32_t placeWidth = int32_t(w) + S + 2 * P, placeHeight = int32_t(h) + S + 2 * P;
    int32_t x = 0, y = 0;
    if (!FindPlace(placeWidth, placeHeight, x, y))
    {
        timings.packTicks += Now(timings) - packStart;
        return false;
    }

    const uint64_t origin = uint64_t(m_PageIndex) * m_PageSize;
    const int32_t tx = x + int32_t(origin % m_TexWidth), ty = y + int32_t(m_PageSize * (origin / m_TexWidth));
    const float W = float(m_TexWidth), H = float(m_TexHeight);
    const Rectf uv(float(tx) / W, float(ty + int32_t(h) + 2 * P) / H, float(int32_t(w) + 2 * P) / W,
                   -float(int32_t(h) + 2 * P) / H);
    AddCharacterInfo(uv, vert, unit, flipped, size, style, advance);
    // The upload last, so its end is the end of the packing too.
    uint64_t end = 0;
    Texture2D* texture = GetDynamicTexture();
    GfxDevice* device = GetTextureDevice();
    // Never outside the texture the device actually has.
    if (bitmap && texture && device && int64_t(tx) + P + w <= int64_t(texture->GetDataWidth()) &&
        int64_t(ty) + P + h <= int64_t(texture->GetDataHeight()))
    {
        const uint64_t uploadStart = Now(timings);
        device->UploadTextureSubData2D(texture->GetTextureID(), bitmap, int(w * h), 0, tx + P, ty + P, int(w), int(h),
                                       kTexFormatAlpha8, texture->GetActiveTextureColorSpace());
        end = Now(timings);
        timings.uploadTicks += end - uploadStart;
    }
    else
        end = Now(timings);
    timings.packTicks += end - packStart;
    return true;
}

bool Font::FindPlace(int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    // Larger than a page: no page holds it, and trying each of thousands of tiny pages (a font of
    // size 0 has pages of one texel) only costs time before the same answer.
    if (int64_t(width) > int64_t(m_PageSize) || int64_t(height) > int64_t(m_PageSize))
        return false;
    for (;;)
    {
        const bool grid = SyncOccupancy() && width > 0 && height > 0;
        const size_t corners = m_FreeCorners.size();
        size_t found = corners;
        const size_t start = m_CornerCursor;
        for (size_t i = start; i < corners; ++i)
            if (IsRectFree(m_FreeCorners[i].x, m_FreeCorners[i].y, width, height))
            {
                found = i;
                break;
            }
        if (found == corners && start != 0)
        {
            // The corners before the cursor; those after it were just tried.
            m_CornerCursor = 0;
            for (size_t i = 0; i < start; ++i)
                if (IsRectFree(m_FreeCorners[i].x, m_FreeCorners[i].y, width, height))
                {
                    found = i;
                    break;
                }
        }
        if (found == corners)
        {
            const uint64_t pages = m_PageSize == 0 ? 0
                                                   : uint64_t(m_TexWidth / m_PageSize) * uint64_t(m_TexHeight / m_PageSize);
            if (uint64_t(m_PageIndex) + 1 >= pages)
                return false;
            ++m_PageIndex;
            ResetPacker();
            continue;
        }
        x = m_FreeCorners[found].x;
        y = m_FreeCorners[found].y;
        // Slide left, then down, while the rectangle still fits; never onto row or column 0. The
        // place is free, so only rectangles wholly on the near side can stop it, at their far
        // edge. With the bitmap, that edge is the nearest occupied column left of the band, then
        // the nearest occupied row below it.
        if (grid)
        {
            if (x > 1)
            {
                int32_t stop = 1;
                const int32_t nearWord = (x - 1) >> 6;
                const uint64_t nearMask = ~uint64_t(0) >> (63 - ((x - 1) & 63));
                const size_t stride = m_OccupancyStride;
                const uint64_t* words = m_Occupancy.data() + size_t(y) * stride;
                // No stop lies past x: a corner beside a glyph ends on its first row.
                for (int32_t row = 0; row < height && stop < x; ++row, words += stride)
                {
                    // Mostly the glyph beside it, in the word next to the band.
                    if (const uint64_t bits = words[nearWord] & nearMask)
                    {
                        stop = std::max(stop, nearWord * 64 + 64 - __builtin_clzll(bits));
                        continue;
                    }
                    for (int32_t word = nearWord - 1; word >= (stop >> 6); --word)
                        if (const uint64_t bits = words[word])
                        {
                            stop = std::max(stop, word * 64 + 64 - __builtin_clzll(bits));
                            break;
                        }
                }
                x = stop;
            }
            if (y > 1)
            {
                const ColumnBand band(x, width);
                const size_t stride = m_OccupancyStride;
                int32_t row = y - 1;
                for (const uint64_t* words = m_Occupancy.data() + size_t(row) * stride; row >= 1 && !band.Hits(words);
                     words -= stride)
                    --row;
                y = std::max(1, row + 1);
            }
        }
        else
        {
            if (x > 1)
            {
                int32_t stop = 1;
                for (const PackedRect& r : m_PlacedRects)
                    if (y < r.y + r.height && r.y < y + height && r.x + r.width <= x)
                        stop = std::max(stop, r.x + r.width);
                x = stop;
            }
            if (y > 1)
            {
                int32_t stop = 1;
                for (const PackedRect& r : m_PlacedRects)
                    if (x < r.x + r.width && r.x < x + width && r.y + r.height <= y)
                        stop = std::max(stop, r.y + r.height);
                y = stop;
            }
        }
        if (width <= 0 || height <= 0)
            m_OccupancyExact = false;
        else if (m_OccupancyValid)
            MarkOccupied(PackedRect{x, y, width, height});
        m_PlacedRects.push_back(PackedRect{x, y, width, height});
        // The cursor stays on the corner after the one taken.
        m_FreeCorners.erase(m_FreeCorners.begin() + found);
        m_CornerCursor = found;
        InsertFreeCorner(PackedCorner{x + width, y});
        InsertFreeCorner(PackedCorner{x, y + height});
        return true;
    }
}

bool Font::IsRectFree(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (x < 0 || y < 0 || int64_t(x) + width > int64_t(m_PageSize) || int64_t(y) + height > int64_t(m_PageSize))
        return false;
    // Rects of area meet exactly the texels they cover; one of no area can still straddle an edge.
    if (m_OccupancyValid && m_OccupancyExact && m_OccupancySide == m_PageSize && width > 0 && height > 0)
        return !AnyOccupied(x, y, width, height);
    for (const PackedRect& r : m_PlacedRects)
        if (x < r.x + r.width && y < r.y + r.height && r.x < x + width && r.y < y + height)
            return false;
    return true;
}

bool Font::SyncOccupancy()
{
    // No texture has a side over the largest one; a page that would is packed without the bitmap.
    if (m_PageSize == 0 || m_PageSize > uint32_t(kMaxDynamicTextureSize))
    {
        m_OccupancyValid = false;
        return false;
    }
    if (!m_OccupancyValid || m_OccupancySide != m_PageSize)
    {
        m_OccupancySide = m_PageSize;
        m_OccupancyStride = (m_PageSize + 63) / 64;
        m_Occupancy.resize_uninitialized(size_t(m_OccupancyStride) * m_PageSize);
        std::fill(m_Occupancy.begin(), m_Occupancy.end(), uint64_t(0));
        m_OccupancyValid = true;
        m_OccupancyExact = true;
        for (const PackedRect& r : m_PlacedRects)
        {
            if (r.width <= 0 || r.height <= 0)
                m_OccupancyExact = false;
            else
                MarkOccupied(r);
        }
    }
    return m_OccupancyExact;
}

void Font::MarkOccupied(const PackedRect& r)
{
    // Placed rects lie inside the page, which is the bitmap's size. Most lie within one word.
    const ColumnBand band(r.x, r.width);
    const size_t stride = m_OccupancyStride;
    uint64_t* words = m_Occupancy.data() + size_t(r.y) * stride;
    if (band.first == band.last)
    {
        const uint64_t mask = band.firstMask & band.lastMask;
        for (int32_t row = 0; row < r.height; ++row, words += stride)
            words[band.first] |= mask;
        return;
    }
    for (int32_t row = 0; row < r.height; ++row, words += stride)
    {
        words[band.first] |= band.firstMask;
        for (int32_t word = band.first + 1; word < band.last; ++word)
            words[word] = ~uint64_t(0);
        words[band.last] |= band.lastMask;
    }
}

bool Font::AnyOccupied(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    const ColumnBand band(x, width);
    const size_t stride = m_OccupancyStride;
    const uint64_t* words = m_Occupancy.data() + size_t(y) * stride;
    if (band.first == band.last)
    {
        const uint64_t* word = words + band.first;
        const uint64_t mask = band.firstMask & band.lastMask;
        for (int32_t row = 0; row < height; ++row, word += stride)
            if (*word & mask)
                return true;
        return false;
    }
    for (int32_t row = 0; row < height; ++row, words += stride)
        if (band.Hits(words))
            return true;
    return false;
}

void Font::InsertFreeCorner(const PackedCorner& corner)
{
    PackedCorner* at = std::lower_bound(m_FreeCorners.begin(), m_FreeCorners.end(), corner, PackedCornerOrder());
    if (at != m_FreeCorners.end() && at->x == corner.x && at->y == corner.y)
        return;
    const size_t index = size_t(at - m_FreeCorners.begin());
    m_FreeCorners.insert(at, corner);
    if (index <= m_CornerCursor)
        ++m_CornerCursor;
}

void Font::ResetPacker()
{
    // Sizes to nothing, keeping the memory for the next page.
    m_FreeCorners.resize_uninitialized(0);
    m_PlacedRects.resize_uninitialized(0);
    m_FreeCorners.push_back(PackedCorner{0, 0});
    m_CornerCursor = 0;
    m_OccupancyValid = false;
}

bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterLookup();
    const uint32_t limit = DynamicTextureLimit();
    if (m_TexWidth > limit || m_TexHeight > limit || limit == 0)
    {
        ErrorString("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                    "single texture. Try using less text or a smaller font size.");
        // Never a side of 0: doubling it would never grow the texture again.
        if (limit != 0)
        {
            m_TexWidth = limit;
            m_TexHeight = limit;
        }
        m_TextureNeedsReset = true;
        return false;
    }
    Texture2D* texture = GetDynamicTexture();
    if (texture == nullptr)
        return false;
    texture->SetIsUnreloadable(true);
    bool cleared = false;
    if (uint32_t(texture->GetDataWidth()) != m_TexWidth || uint32_t(texture->GetDataHeight()) != m_TexHeight ||
        !texture->IsUploaded())
    {
        if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8, kTextureCreateNoInitialize, 1))
        {
            m_TextureNeedsReset = true;
            return false;
        }
        // A new image starts cleared, so its upload clears the device texture as well; a padded
        // size uploads a copy, which the clearing below still covers.
        if (SharedTextureData* data = texture->GetTextureData())
        {
            std::memset(data->GetData(), 0, size_t(data->GetDataSize()));
            cleared = IsPowerOfTwo(m_TexWidth) && IsPowerOfTwo(m_TexHeight);
        }
        texture->UpdateImageData();
    }
    GfxDevice* device = GetTextureDevice();
    if (device && !cleared)
    {
        dynamic_array<uint8_t> zeros(MemoryLabel::TempAlloc);
        zeros.resize_initialized(size_t(m_TexWidth) * m_TexHeight, 0);
        device->UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), int(zeros.size()), 0, 0, 0, int(m_TexWidth),
                                       int(m_TexHeight), kTexFormatAlpha8, texture->GetActiveTextureColorSpace());
    }
    ResetPacker();
    m_PageIndex = 0;
    m_PageSize = GrownPageSize(m_PageSize, m_TexWidth, 8 * uint64_t(std::max(0, m_FontSize)));
    m_TextureNeedsReset = false;
    return true;
}

void Font::GrowTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_PageSize = GrownPageSize(m_PageSize, m_TexWidth, 4 * uint64_t(std::max(0, largestSize)));
}

int32_t Font::GetCharacterIndexAtWidth(const uint16_t* text, int32_t length, int size, int style, float width)
{
    CacheFontForText(text, length, size, style);
    float sum = 0.0f;
    for (int32_t i = 0; i < length; ++i)
    {
        const float advance = GetCharacterAdvance(text[i], size, style);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return length;
}
} // namespace TextRenderingPrivate
