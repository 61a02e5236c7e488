// The glyph cache of dynamic fonts: every character of a text rendered at its size and style and
// packed into the font's Alpha8 texture, page by page, each page filled from corners ordered by
// x + y; a full texture is rebuilt with the glyphs still in use, larger when they would not fit.
#include <algorithm>
#include <chrono>
#include <iterator>

#include "Runtime/Foundation/Logging/LogAssert.h"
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

uint32_t GrownPageSize(uint32_t pageSize, uint32_t textureWidth, uint64_t wanted)
{
    return uint32_t(std::min<uint64_t>(textureWidth, std::max<uint64_t>(pageSize, NextPowerOfTwo(wanted))));
}

struct Stopwatch
{
    explicit Stopwatch(uint64_t& total) : total(total), start(GetFontCacheTimings().enabled ? Now() : 0) {}
    ~Stopwatch()
    {
        if (GetFontCacheTimings().enabled)
            total += Now() - start;
    }
    static uint64_t Now()
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    uint64_t& total;
    uint64_t start;
};
} // namespace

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
            else if (!AddCharacterToTexture(unit, sizeAt, styleAt))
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

bool Font::AddCharacterToTexture(uint16_t unit, int size, int style)
{
    FontCacheTimings& timings = GetFontCacheTimings();
    RenderedGlyph glyph;
    {
        Stopwatch watch(timings.renderTicks);
        if (!DynamicFontFace::RenderGlyph(*this, unit, size, int(uint32_t(style) | m_DefaultStyle), glyph))
            glyph = RenderedGlyph();
    }

    Stopwatch packing(timings.packTicks);
    uint32_t w = glyph.width, h = glyph.rows;
    const uint8_t* bitmap = glyph.bitmap;
    bool flipped = false;
    dynamic_array<uint8_t> tight(MemoryLabel::TempAlloc);
    if (w > h)
    {
        // Wider than tall: stored transposed, so rows stay the short side.
        if (bitmap)
        {
            tight.resize_uninitialized(size_t(w) * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    tight[size_t(w - 1 - x) * h + (h - 1 - y)] = bitmap[size_t(y) * glyph.pitch + x];
            bitmap = tight.data();
        }
        std::swap(w, h);
        flipped = true;
    }
    else if (bitmap && glyph.pitch > w)
    {
        tight.resize_uninitialized(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            memcpy(tight.data() + size_t(y) * w, bitmap + size_t(y) * glyph.pitch, w);
        bitmap = tight.data();
    }

    const int32_t P = m_CharacterPadding, S = m_CharacterSpacing;
    const Rectf vert(glyph.vert.x - float(P), glyph.vert.y + float(P), glyph.vert.width + float(2 * P),
                     glyph.vert.height - float(2 * P));
    const int32_t placeWidth = int32_t(w) + S + 2 * P, placeHeight = int32_t(h) + S + 2 * P;
    int32_t x = 0, y = 0;
    if (!FindPlace(placeWidth, placeHeight, x, y))
        return false;

    const uint64_t origin = uint64_t(m_PageIndex) * m_PageSize;
    const int32_t tx = x + int32_t(origin % m_TexWidth), ty = y + int32_t(m_PageSize * (origin / m_TexWidth));
    Texture2D* texture = GetDynamicTexture();
    GfxDevice* device = GetTextureDevice();
    if (bitmap && texture && device)
    {
        // Never outside the texture the device actually has.
        const bool inside = int64_t(tx) + P + w <= int64_t(texture->GetDataWidth()) &&
                            int64_t(ty) + P + h <= int64_t(texture->GetDataHeight());
        if (inside)
        {
            Stopwatch watch(timings.uploadTicks);
            device->UploadTextureSubData2D(texture->GetTextureID(), bitmap, int(w * h), 0, tx + P, ty + P, int(w),
                                           int(h), kTexFormatAlpha8, texture->GetActiveTextureColorSpace());
        }
    }
    const float W = float(m_TexWidth), H = float(m_TexHeight);
    const Rectf uv(float(tx) / W, float(ty + int32_t(h) + 2 * P) / H, float(int32_t(w) + 2 * P) / W,
                   -float(int32_t(h) + 2 * P) / H);
    AddCharacterInfo(uv, vert, unit, flipped, size, style, glyph.advance);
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
        auto found = m_FreeCorners.end();
        const auto start = m_CornerCursor;
        for (auto it = start; it != m_FreeCorners.end(); ++it)
            if (IsRectFree(it->x, it->y, width, height))
            {
                found = it;
                break;
            }
        if (found == m_FreeCorners.end() && start != m_FreeCorners.begin())
        {
            // The corners before the cursor; those after it were just tried.
            m_CornerCursor = m_FreeCorners.begin();
            for (auto it = m_FreeCorners.begin(); it != start; ++it)
                if (IsRectFree(it->x, it->y, width, height))
                {
                    found = it;
                    break;
                }
        }
        if (found == m_FreeCorners.end())
        {
            const uint64_t pages = m_PageSize == 0 ? 0
                                                   : uint64_t(m_TexWidth / m_PageSize) * uint64_t(m_TexHeight / m_PageSize);
            if (uint64_t(m_PageIndex) + 1 >= pages)
                return false;
            ++m_PageIndex;
            ResetPacker();
            continue;
        }
        x = found->x;
        y = found->y;
        // Slide left, then down, while the rectangle still fits; never onto row or column 0. The
        // place is free, so only rectangles wholly on the near side can stop it, at their far
        // edge: one pass each instead of a test per texel.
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
        m_PlacedRects.push_back(PackedRect{x, y, width, height});
        m_CornerCursor = std::next(found);
        m_FreeCorners.erase(found);
        m_FreeCorners.insert(PackedCorner{x + width, y});
        m_FreeCorners.insert(PackedCorner{x, y + height});
        return true;
    }
}

bool Font::IsRectFree(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (x < 0 || y < 0 || int64_t(x) + width > int64_t(m_PageSize) || int64_t(y) + height > int64_t(m_PageSize))
        return false;
    for (const PackedRect& r : m_PlacedRects)
        if (x < r.x + r.width && y < r.y + r.height && r.x < x + width && r.y < y + height)
            return false;
    return true;
}

void Font::ResetPacker()
{
    m_FreeCorners.clear();
    m_PlacedRects.clear();
    m_CornerCursor = m_FreeCorners.insert(PackedCorner{0, 0}).first;
}

bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterLookup();
    const uint32_t limit = uint32_t(std::max(0, std::min(GetGfxCaps().maxTextureSize, kMaxDynamicTextureSize)));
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
    if (uint32_t(texture->GetDataWidth()) != m_TexWidth || uint32_t(texture->GetDataHeight()) != m_TexHeight ||
        !texture->IsUploaded())
    {
        if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8, 0, 1))
        {
            m_TextureNeedsReset = true;
            return false;
        }
        texture->UpdateImageData();
    }
    if (GfxDevice* device = GetTextureDevice())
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
