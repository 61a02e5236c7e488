// The dynamic glyph cache: what a text caches (markup and control characters not), where glyphs
// are packed and uploaded, transposed glyphs, page sizes, rebuilds of a full texture with the
// growth rules and the device limit, the notification of the outermost rebuild, and the index at
// a width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/FontTestSupport.h"
#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/TextLayout.h"

using namespace FontTest;
using namespace TextRenderingPrivate;

namespace
{
int g_TextMeshRebuilds;
std::vector<Font*> g_Rebuilt;
void (*g_DuringTextMeshRebuild)();

struct GlyphCacheTest : testing::Test
{
    void SetUp() override
    {
        g_TextMeshRebuilds = 0;
        g_Rebuilt.clear();
        g_DuringTextMeshRebuild = nullptr;
        SetTextMeshRebuildObserver([] {
            ++g_TextMeshRebuilds;
            if (g_DuringTextMeshRebuild)
                g_DuringTextMeshRebuild();
        });
        SetFontTextureRebuiltListener([](Font& font) { g_Rebuilt.push_back(&font); });
    }
    void TearDown() override
    {
        SetTextMeshRebuildObserver(nullptr);
        SetFontTextureRebuiltListener(nullptr);
        for (Font* font : fonts)
            DeleteFont(font);
    }
    Font* Woken(int size, int padding = 0, int spacing = 1)
    {
        Font* font = MakeDynamicFont(size);
        font->SetCharacterPadding(padding);
        font->SetCharacterSpacing(spacing);
        font->Awake(kDefaultAwake);
        fonts.push_back(font);
        g_Rebuilt.clear();
        g_TextMeshRebuilds = 0;
        scope.device->subUploads.clear();
        return font;
    }
    bool Cache(Font& font, const std::string& text, int size = 0, int style = 0)
    {
        std::vector<uint16_t> units = Units(text);
        TextFormatTags tags;
        ParseFormatTags(units.data(), int32_t(units.size()), tags);
        return font.CacheFontForText(units.data(), int32_t(units.size()), size, style, tags.data(), int32_t(tags.size()));
    }
    // The uploads into the glyph texture after its clearing.
    std::vector<SubUpload> GlyphUploads() const
    {
        std::vector<SubUpload> glyphs;
        for (const SubUpload& u : scope.device->subUploads)
            if (u.x != 0 || u.y != 0 || u.width != 256 || u.height != 256)
                glyphs.push_back(u);
        return glyphs;
    }
    FontDeviceScope scope;
    std::vector<Font*> fonts;
};

// Every printable character of the Latin, Greek and Cyrillic ranges DejaVu Sans has.
std::vector<uint16_t> DistinctCharacters(size_t count)
{
    std::vector<uint16_t> units;
    for (uint16_t c = 0x21; units.size() < count && c < 0x500; ++c)
        if (c < 0x7F || c >= 0xA1)
            units.push_back(c);
    return units;
}

TEST_F(GlyphCacheTest, ATextCachesItsPrintableCharactersAtTheirSizeAndStyle)
{
    Font* font = Woken(16);
    EXPECT_EQ(0u, font->GetCharacterRects().size());
    EXPECT_TRUE(Cache(*font, "a\tb\nab<b>c</b><size=30>d</size> "));
    // a, b, the space at the font's own size and style, c bold, d at 30; no markup, no controls.
    EXPECT_EQ(5u, font->GetCharacterRects().size());
    EXPECT_TRUE(font->HasCharacterInTexture('a', 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('c', 16, kStyleBold));
    EXPECT_FALSE(font->HasCharacterInTexture('c', 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('d', 30, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('<', 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('\t', 0, 0));
    // Bold and 30 live in the map, the rest in the table; a cached text adds nothing again.
    EXPECT_EQ(2u, font->GetCharacterMap().size());
    EXPECT_TRUE(Cache(*font, "ba"));
    EXPECT_EQ(5u, font->GetCharacterRects().size());
    // Cached glyphs have the advance FreeType gave.
    RenderedGlyph glyph;
    ASSERT_TRUE(DynamicFontFace::RenderGlyph(*font, 'a', 0, 0, glyph));
    EXPECT_EQ(glyph.advance, font->GetCharacterAdvance('a', 0, 0));
    EXPECT_TRUE(g_Rebuilt.empty());
    // A static font has nothing to cache.
    Font* fixed = MakeStaticFont();
    EXPECT_TRUE(Cache(*fixed, "abc"));
    DeleteObject(fixed);
}

TEST_F(GlyphCacheTest, GlyphsOfMixedSizesAndStylesInOneTextUploadWhatALoneRenderingGives)
{
    // One call renders them in turn: each must have its own size and style set, not the last one's.
    Font* font = Woken(16);
    ASSERT_TRUE(Cache(*font, "ld<size=30>ld</size><b>ld</b><i>l</i>dl"));
    struct Key
    {
        uint16_t unit;
        int size, style;
    } keys[] = {{'l', 16, 0}, {'d', 16, 0}, {'l', 30, 0}, {'d', 30, 0},
                {'l', 16, kStyleBold}, {'d', 16, kStyleBold}, {'l', 16, kStyleItalic}};
    const std::vector<SubUpload> uploads = GlyphUploads();
    ASSERT_EQ(std::size(keys), uploads.size());
    for (size_t i = 0; i < uploads.size(); ++i)
    {
        RenderedGlyph glyph;
        ASSERT_TRUE(DynamicFontFace::RenderGlyph(*font, keys[i].unit, keys[i].size, keys[i].style, glyph)) << i;
        ASSERT_EQ(int(glyph.width), uploads[i].width) << i;
        ASSERT_EQ(int(glyph.rows), uploads[i].height) << i;
        for (uint32_t row = 0; row < glyph.rows; ++row)
            EXPECT_TRUE(std::equal(glyph.bitmap + size_t(row) * glyph.pitch,
                                   glyph.bitmap + size_t(row) * glyph.pitch + glyph.width,
                                   uploads[i].bytes.begin() + ptrdiff_t(row * glyph.width)))
                << i << " row " << row;
    }
}

// One character at several sizes and styles in one text: each is cached, and a layout, which
// keeps the glyphs it met, gives each occurrence the glyph of its own size and style.
TEST_F(GlyphCacheTest, OneCharacterAtSeveralSizesAndStylesIsCachedAndLaidOutAtEach)
{
    Font* font = Woken(16);
    const std::string text = "a<size=30>a</size><b>a</b>a";
    EXPECT_TRUE(Cache(*font, text));
    EXPECT_TRUE(font->HasCharacterInTexture('a', 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('a', 30, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('a', 16, kStyleBold));

    const std::vector<uint16_t> units = Units(text);
    dynamic_array<UIVertex> vertices(MemoryLabel::TempAlloc);
    vertices.resize_initialized((units.size() + 1) * 4, UIVertex());
    TextLayoutSettings settings;
    settings.richText = true;
    TextLayout layout(Utf16Text(units.data(), int32_t(units.size())), *font, settings, vertices);
    ASSERT_TRUE(layout.Prepare());
    layout.Run();
    const auto height = [&](int character) {
        return std::fabs(vertices[size_t(character) * 4].position.y - vertices[size_t(character) * 4 + 2].position.y);
    };
    const auto& widths = layout.GetCharacterWidths();
    const int first = 0, large = 10, bold = 21, last = 26;
    EXPECT_GT(widths[large], widths[first]);
    EXPECT_GT(height(large), height(first));
    EXPECT_EQ(widths[first], widths[last]);
    EXPECT_EQ(height(first), height(last));
    EXPECT_EQ(font->GetCharacterAdvance('a', 16, kStyleBold), widths[bold]);
    EXPECT_EQ(font->GetCharacterAdvance('a', 30, 0), widths[large]);
}

TEST_F(GlyphCacheTest, GlyphsArePlacedWithPaddingAndSpacingAndUploadedInsideTheirCell)
{
    Font* font = Woken(16, 1, 1);
    RenderedGlyph h;
    ASSERT_TRUE(DynamicFontFace::RenderGlyph(*font, 'H', 0, 0, h));
    ASSERT_LE(h.width, h.rows);
    ASSERT_TRUE(Cache(*font, "H"));
    ASSERT_EQ(1u, font->GetPlacedRects().size());
    const PackedRect first = font->GetPlacedRects()[0];
    EXPECT_EQ(0, first.x);
    EXPECT_EQ(0, first.y);
    EXPECT_EQ(int32_t(h.width) + 3, first.width);
    EXPECT_EQ(int32_t(h.rows) + 3, first.height);
    // The corners beside and above it are the next candidates.
    std::vector<std::pair<int, int>> corners;
    for (const PackedCorner& c : font->GetFreeCorners())
        corners.push_back({c.x, c.y});
    EXPECT_EQ((std::vector<std::pair<int, int>>{{first.width, 0}, {0, first.height}}), corners);

    const std::vector<SubUpload> uploads = GlyphUploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(1, uploads[0].x);
    EXPECT_EQ(1, uploads[0].y);
    EXPECT_EQ(int(h.width), uploads[0].width);
    EXPECT_EQ(int(h.rows), uploads[0].height);
    EXPECT_EQ(kTexFormatAlpha8, uploads[0].format);
    EXPECT_EQ(size_t(h.width) * h.rows, uploads[0].bytes.size());

    // The uv spans the glyph and its padding, from the edge after its last row, upwards.
    Rectf vert, uv;
    bool flipped = true;
    font->GetCharacterRenderInfo('H', 0, 0, vert, uv, flipped);
    EXPECT_FALSE(flipped);
    EXPECT_FLOAT_EQ((h.width + 2) / 256.0f, uv.width);
    EXPECT_FLOAT_EQ(-(float(h.rows) + 2) / 256.0f, uv.height);
    EXPECT_FLOAT_EQ((h.rows + 2) / 256.0f, uv.y);
    EXPECT_FLOAT_EQ(0.0f, uv.x);
    EXPECT_FLOAT_EQ(h.vert.x - 1, vert.x);
    EXPECT_FLOAT_EQ(h.vert.y + 1, vert.y);
    EXPECT_FLOAT_EQ(h.vert.width + 2, vert.width);
    EXPECT_FLOAT_EQ(h.vert.height - 2, vert.height);

    // The next glyph goes to the corner with the smaller x + y: beside a narrow one.
    ASSERT_TRUE(Cache(*font, "l"));
    EXPECT_EQ(first.width, font->GetPlacedRects()[1].x);
    EXPECT_EQ(0, font->GetPlacedRects()[1].y);
}

TEST_F(GlyphCacheTest, AGlyphWiderThanTallIsStoredTransposed)
{
    Font* font = Woken(24, 0, 1);
    RenderedGlyph dash;
    ASSERT_TRUE(DynamicFontFace::RenderGlyph(*font, 0x2014, 0, 0, dash));
    ASSERT_GT(dash.width, dash.rows);
    std::vector<uint8_t> source;
    for (uint32_t y = 0; y < dash.rows; ++y)
        source.insert(source.end(), dash.bitmap + y * dash.pitch, dash.bitmap + y * dash.pitch + dash.width);
    const uint32_t w = dash.width, h = dash.rows;
    const std::vector<uint16_t> text = {0x2014};
    ASSERT_TRUE(font->CacheFontForText(text.data(), 1, 0, 0));
    const std::vector<SubUpload> uploads = GlyphUploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(int(h), uploads[0].width);
    EXPECT_EQ(int(w), uploads[0].height);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(source[y * w + x], uploads[0].bytes[(w - 1 - x) * h + (h - 1 - y)]) << x << "," << y;
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo(0x2014, 0, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    EXPECT_EQ(float(w), vert.width); // the quad keeps the glyph's own shape
    EXPECT_FLOAT_EQ(float(h) / 256.0f, uv.width);
}

TEST_F(GlyphCacheTest, PageSizeFollowsTheFontSize)
{
    EXPECT_EQ(128u, Woken(16)->GetPageSize());
    EXPECT_EQ(256u, Woken(40)->GetPageSize());
    EXPECT_EQ(64u, Woken(8)->GetPageSize());
}

TEST_F(GlyphCacheTest, AFullTextureIsRebuiltLargerWhenTheTextIsMostOfIt)
{
    FrameScope frame;
    frame.Set(1);
    Font* font = Woken(40);
    const std::vector<uint16_t> text = DistinctCharacters(250);
    const int before = GetFontCacheTimings().rebuilds;
    ASSERT_TRUE(font->CacheFontForText(text.data(), int32_t(text.size()), 0, 0));
    const int rebuilds = GetFontCacheTimings().rebuilds - before;
    // Height first, then width: 256 x 512, then 512 x 512.
    EXPECT_EQ(2, rebuilds);
    EXPECT_EQ(512u, font->GetTexWidth());
    EXPECT_EQ(512u, font->GetTexHeight());
    for (uint16_t c : text)
        EXPECT_TRUE(font->HasCharacterInTexture(c, 0, 0)) << c;
    // Text meshes regenerate once and scripts hear of it once, after the whole call.
    EXPECT_EQ(1, g_TextMeshRebuilds);
    ASSERT_EQ(1u, g_Rebuilt.size());
    EXPECT_EQ(font, g_Rebuilt[0]);
    // Every upload landed inside the texture.
    Texture2D* texture = PPtr<Texture2D>(font->GetTextureReference().GetInstanceID());
    for (const SubUpload& u : scope.device->subUploads)
    {
        EXPECT_LE(u.x + u.width, texture->GetDataWidth());
        EXPECT_LE(u.y + u.height, texture->GetDataHeight());
    }
}

// What a font packs into a texture of one size, and the glyph uploads after its last clearing.
struct Packing
{
    std::vector<Rectf> uvs;
    std::vector<SubUpload> uploads;
};

TEST_F(GlyphCacheTest, ARebuiltTextureHoldsWhatAFreshOneOfItsSizeHolds)
{
    // The rebuilds place glyphs rendered before them again: cells, uvs and bytes must match a
    // texture that had the final size from the start.
    FrameScope frame;
    frame.Set(1);
    const std::vector<uint16_t> text = DistinctCharacters(250);
    const auto pack = [&](Font* font) {
        const size_t from = scope.device->subUploads.size();
        EXPECT_TRUE(font->CacheFontForText(text.data(), int32_t(text.size()), 0, 0));
        Packing packing;
        for (size_t i = from; i < scope.device->subUploads.size(); ++i)
        {
            const SubUpload& u = scope.device->subUploads[i];
            if (u.width == int(font->GetTexWidth()) && u.height == int(font->GetTexHeight()))
                packing.uploads.clear();
            else
                packing.uploads.push_back(u);
        }
        for (uint16_t c : text)
        {
            Rectf vert, uv;
            bool flipped = false;
            font->GetCharacterRenderInfo(c, 0, 0, vert, uv, flipped);
            packing.uvs.push_back(uv);
        }
        return packing;
    };
    Font* grown = Woken(40, 1, 1);
    const int before = GetFontCacheTimings().rebuilds;
    const Packing rebuilt = pack(grown);
    ASSERT_EQ(2, GetFontCacheTimings().rebuilds - before);

    Font* fresh = Woken(40, 1, 1);
    fresh->SetTexSize(grown->GetTexWidth(), grown->GetTexHeight());
    ASSERT_TRUE(fresh->ResetCachedTexture());
    ASSERT_EQ(grown->GetPageSize(), fresh->GetPageSize());
    const Packing direct = pack(fresh);
    EXPECT_EQ(before + 2, GetFontCacheTimings().rebuilds);

    ASSERT_EQ(direct.uploads.size(), rebuilt.uploads.size());
    for (size_t i = 0; i < direct.uploads.size(); ++i)
    {
        EXPECT_EQ(direct.uploads[i].x, rebuilt.uploads[i].x) << i;
        EXPECT_EQ(direct.uploads[i].y, rebuilt.uploads[i].y) << i;
        EXPECT_EQ(direct.uploads[i].width, rebuilt.uploads[i].width) << i;
        EXPECT_TRUE(direct.uploads[i].bytes == rebuilt.uploads[i].bytes) << i;
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        EXPECT_EQ(direct.uvs[i].x, rebuilt.uvs[i].x) << text[i];
        EXPECT_EQ(direct.uvs[i].y, rebuilt.uvs[i].y) << text[i];
    }
}

TEST_F(GlyphCacheTest, ASizeWhosePagesCannotHoldTheGlyphsIsPassedOverWithoutClearing)
{
    // 250 glyphs at 40 with padding need more texels than 256 x 512 has: the texture grows on to
    // 512 x 512 without a pass (nor a clearing) at 256 x 512, and still counts both rebuilds.
    FrameScope frame;
    frame.Set(1);
    const std::vector<uint16_t> text = DistinctCharacters(250);
    Font* font = Woken(40, 1, 1);
    const int before = GetFontCacheTimings().rebuilds;
    ASSERT_TRUE(font->CacheFontForText(text.data(), int32_t(text.size()), 0, 0));
    EXPECT_EQ(2, GetFontCacheTimings().rebuilds - before);
    std::vector<std::pair<int, int>> clears;
    for (const SubUpload& u : scope.device->subUploads)
        if (u.width >= 256)
        {
            clears.emplace_back(u.width, u.height);
            // A clearing leaves no texel set, whichever upload makes it.
            EXPECT_EQ(std::count(u.bytes.begin(), u.bytes.end(), 0), std::ptrdiff_t(u.width) * u.height);
        }
    EXPECT_EQ((std::vector<std::pair<int, int>>{{512, 512}}), clears);
    for (uint16_t c : text)
        EXPECT_TRUE(font->HasCharacterInTexture(c, 0, 0)) << c;
}

TEST_F(GlyphCacheTest, CellsOfNoAreaAreTestedOneByOneAndTheOthersPackTheSame)
{
    // Without padding and spacing a space has a cell of no area. The page it is on is tested
    // rectangle by rectangle; that must place every other glyph where the texel bitmap places it.
    std::vector<uint16_t> text = DistinctCharacters(150);
    Font* bitmap = Woken(16, 0, 0);
    ASSERT_TRUE(bitmap->CacheFontForText(text.data(), int32_t(text.size()), 0, 0));
    text.insert(text.begin(), ' ');
    Font* rects = Woken(16, 0, 0);
    ASSERT_TRUE(rects->CacheFontForText(text.data(), int32_t(text.size()), 0, 0));
    ASSERT_GT(rects->GetPageIndex(), 0u);
    for (size_t i = 1; i < text.size(); ++i)
    {
        Rectf vert, uvBitmap, uvRects;
        bool flipped = false;
        bitmap->GetCharacterRenderInfo(text[i], 0, 0, vert, uvBitmap, flipped);
        rects->GetCharacterRenderInfo(text[i], 0, 0, vert, uvRects, flipped);
        EXPECT_EQ(uvBitmap.x, uvRects.x) << text[i];
        EXPECT_EQ(uvBitmap.y, uvRects.y) << text[i];
    }
}

TEST_F(GlyphCacheTest, GlyphsOfEarlierFramesAreDroppedWithoutGrowingTheTexture)
{
    FrameScope frame;
    Font* font = Woken(40);
    const std::vector<uint16_t> text = DistinctCharacters(150);
    const int before = GetFontCacheTimings().rebuilds;
    size_t i = 0;
    for (; i < text.size() && GetFontCacheTimings().rebuilds == before; ++i)
    {
        frame.Set(int(i) + 1);
        ASSERT_TRUE(font->CacheFontForText(&text[i], 1, 0, 0));
    }
    ASSERT_LT(i, text.size()) << "the texture never filled";
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_EQ(256u, font->GetTexHeight());
    // Only the glyph of the frame that overflowed is left.
    EXPECT_EQ(1u, font->GetCharacterRects().size());
    EXPECT_TRUE(font->HasCharacterInTexture(text[i - 1], 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture(text[0], 0, 0));
    EXPECT_EQ(1u, g_Rebuilt.size());
}

TEST_F(GlyphCacheTest, GrowingPastTheDeviceLimitFailsOnceAndTheNextTextStartsAgainAtTheLimit)
{
    GetGfxCaps().maxTextureSize = 256;
    Font* font = Woken(40);
    const std::vector<uint16_t> text = DistinctCharacters(150);
    TestConsoleCapture capture;
    EXPECT_FALSE(font->CacheFontForText(text.data(), int32_t(text.size()), 0, 0));
    EXPECT_EQ(1, capture.CountContaining("Failed to generate dynamic font texture, because all the needed characters "
                                         "do not fit onto a single texture. Try using less text or a smaller font size."));
    EXPECT_EQ(0u, font->GetCharacterRects().size());
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_EQ(256u, font->GetTexHeight());
    EXPECT_TRUE(g_Rebuilt.empty());

    scope.device->subUploads.clear();
    EXPECT_TRUE(Cache(*font, "Hello"));
    EXPECT_TRUE(font->HasCharacterInTexture('H', 0, 0));
    Texture2D* texture = PPtr<Texture2D>(font->GetTextureReference().GetInstanceID());
    EXPECT_EQ(256, texture->GetDataWidth());
    for (const SubUpload& u : scope.device->subUploads)
        EXPECT_LE(u.y + u.height, texture->GetDataHeight());
    EXPECT_TRUE(texture->IsUnreloadable());
}

TEST_F(GlyphCacheTest, ADeviceWithoutTextureSizeFailsInsteadOfGrowingForever)
{
    GetGfxCaps().maxTextureSize = 0;
    TestConsoleCapture capture;
    // Waking fails to make the texture; the caching calls must fail too, not double zero for ever.
    Font* font = Woken(16);
    for (int round = 0; round < 3; ++round)
        EXPECT_FALSE(Cache(*font, "Hello")) << round;
    EXPECT_EQ(256u, font->GetTexWidth());
    EXPECT_FALSE(font->HasCharacterInTexture('H', 0, 0));
    // Once the device has a size the font caches again.
    GetGfxCaps().maxTextureSize = 1024;
    EXPECT_TRUE(Cache(*font, "Hello"));
    EXPECT_TRUE(font->HasCharacterInTexture('H', 0, 0));
}

TEST_F(GlyphCacheTest, AFontOfSizeZeroGrowsToTheLimitAndFails)
{
    // Its pages are one texel wide: no glyph fits on any of them, however large the texture.
    GetGfxCaps().maxTextureSize = 512;
    Font* font = Woken(0);
    EXPECT_EQ(1u, font->GetPageSize());
    TestConsoleCapture capture;
    EXPECT_FALSE(Cache(*font, "Hi"));
    EXPECT_EQ(1, capture.CountContaining("Failed to generate dynamic font texture"));
    EXPECT_EQ(512u, font->GetTexWidth());
}

TEST_F(GlyphCacheTest, OnlyTheOutermostRebuildNotifiesScripts)
{
    FrameScope frame;
    frame.Set(1);
    Font* outer = Woken(40);
    static Font* s_Inner;
    s_Inner = Woken(40);
    g_DuringTextMeshRebuild = [] {
        g_DuringTextMeshRebuild = nullptr;
        const std::vector<uint16_t> text = DistinctCharacters(150);
        s_Inner->CacheFontForText(text.data(), int32_t(text.size()), 0, 0);
    };
    const std::vector<uint16_t> text = DistinctCharacters(150);
    ASSERT_TRUE(outer->CacheFontForText(text.data(), int32_t(text.size()), 0, 0));
    EXPECT_EQ(2, g_TextMeshRebuilds);
    ASSERT_EQ(1u, g_Rebuilt.size());
    EXPECT_EQ(outer, g_Rebuilt[0]);
    EXPECT_TRUE(s_Inner->HasCharacterInTexture(text.back(), 0, 0));
}

TEST_F(GlyphCacheTest, ACharacterNoFaceHasIsPlacedOnceWithoutAdvance)
{
    Font* font = Woken(16);
    // A C1 control code: below 256, so its entry sits in the table, where no advance means absent.
    const std::vector<uint16_t> text = {0x81, 'a'};
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(font->CacheFontForText(text.data(), 2, 0, 0));
    EXPECT_EQ(2u, font->GetCharacterRects().size());
    EXPECT_EQ(0.0f, font->GetCharacterAdvance(0x81, 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture(0x81, 0, 0));
    // At another size it lives in the map and is found there.
    for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(font->CacheFontForText(text.data(), 1, 20, 0));
    EXPECT_EQ(3u, font->GetCharacterRects().size());
}

TEST_F(GlyphCacheTest, TheIndexAtAWidthCountsWholeAdvances)
{
    Font* font = Woken(16);
    EXPECT_EQ(0, font->GetCharacterIndexAtWidth(nullptr, 0, 0, 0, 10.0f));
    const std::vector<uint16_t> text = Units("abc");
    ASSERT_TRUE(font->CacheFontForText(text.data(), 3, 0, 0));
    const float a = font->GetCharacterAdvance('a', 0, 0), b = font->GetCharacterAdvance('b', 0, 0);
    ASSERT_GT(a, 0.0f);
    EXPECT_EQ(3, font->GetCharacterIndexAtWidth(text.data(), 3, 0, 0, 1000.0f));
    EXPECT_EQ(0, font->GetCharacterIndexAtWidth(text.data(), 3, 0, 0, a - 0.5f));
    EXPECT_EQ(2, font->GetCharacterIndexAtWidth(text.data(), 3, 0, 0, a + b)); // equal is no overflow
    const std::vector<uint16_t> withTab = Units("ab\t");
    EXPECT_EQ(-1, font->GetCharacterIndexAtWidth(withTab.data(), 3, 0, 0, 1000.0f));
}

TEST_F(GlyphCacheTest, TheGlyphTextureSurvivesReloadingAllTextures)
{
    Font* font = Woken(16);
    ASSERT_TRUE(Cache(*font, "x"));
    Texture2D* texture = PPtr<Texture2D>(font->GetTextureReference().GetInstanceID());
    ASSERT_TRUE(texture->IsUnreloadable());
    scope.device->deleted.clear();
    Texture::ReloadAllTextures(true, true, true, false);
    EXPECT_TRUE(std::find(scope.device->deleted.begin(), scope.device->deleted.end(), texture->GetTextureID()) ==
                scope.device->deleted.end());
    EXPECT_TRUE(font->HasCharacterInTexture('x', 0, 0));
}
} // namespace
