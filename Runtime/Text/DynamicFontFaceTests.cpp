// Font faces and glyph rendering over the installed DejaVu files: the font's own file and its
// style, family names with styles in them, fallback fonts and the platform's families, synthetic
// bold and italic, the rendering modes, empty glyphs, and a file FreeType refuses.
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/FontTestSupport.h"

using namespace FontTest;
using namespace TextRenderingPrivate;

namespace
{
struct Rendering
{
    bool rendered = false;
    RenderedGlyph glyph;
    std::vector<uint8_t> pixels; // tight rows
};

Rendering Render(Font& font, uint32_t code, int size = 0, int style = 0)
{
    Rendering r;
    r.rendered = DynamicFontFace::RenderGlyph(font, code, size, style, r.glyph);
    if (r.glyph.bitmap)
        for (uint32_t y = 0; y < r.glyph.rows; ++y)
            r.pixels.insert(r.pixels.end(), r.glyph.bitmap + y * r.glyph.pitch,
                            r.glyph.bitmap + y * r.glyph.pitch + r.glyph.width);
    return r;
}

Font* WokenFont(int size, const char* file, std::vector<std::string> names = {"Arial"})
{
    Font* font = MakeDynamicFont(size, file, names);
    font->Awake(kDidLoadFromDisk);
    return font;
}

TEST(DynamicFontFaceTest, TheOwnFileRendersWithMetricsFromTheAscent)
{
    FontDeviceScope scope;
    Font* font = WokenFont(32, kDejaVuSans);
    EXPECT_TRUE(font->GetFontFace().HasEntry(FontRef{"DejaVu Sans", 0}));
    const Rendering h = Render(*font, 'H');
    ASSERT_TRUE(h.rendered);
    ASSERT_NE(nullptr, h.glyph.bitmap);
    EXPECT_GT(h.glyph.width, 10u);
    EXPECT_GT(h.glyph.rows, 20u);
    EXPECT_GE(h.glyph.pitch, h.glyph.width);
    // The quad hangs from the ascent line: its top is the bitmap top less the ascent.
    EXPECT_FLOAT_EQ(float(h.glyph.rows), -h.glyph.vert.height);
    EXPECT_LT(h.glyph.vert.y, 0.0f);
    EXPECT_GT(h.glyph.vert.y, -font->GetAscent());
    EXPECT_GT(h.glyph.advance, float(h.glyph.width));
    EXPECT_EQ(h.glyph.advance, std::floor(h.glyph.advance));
    // Size 0 is the font's own size.
    EXPECT_EQ(Render(*font, 'H', 32).pixels, h.pixels);
    EXPECT_LT(Render(*font, 'H', 16).glyph.rows, h.glyph.rows);

    // A space has metrics and no bitmap.
    const Rendering space = Render(*font, ' ');
    EXPECT_TRUE(space.rendered);
    EXPECT_EQ(nullptr, space.glyph.bitmap);
    EXPECT_EQ(0u, space.glyph.width);
    EXPECT_EQ(0u, space.glyph.rows);
    EXPECT_GT(space.glyph.advance, 0.0f);
    DeleteFont(font);
}

TEST(DynamicFontFaceTest, SyntheticBoldAndItalicOnlyWhereTheFaceLacksThem)
{
    FontDeviceScope scope;
    Font* regular = WokenFont(40, kDejaVuSans);
    // No bold or italic face of the family: the installed ones are kept out.
    regular->GetFontFace().Store(FontRef{"DejaVu Sans", kStyleBold}, nullptr);
    regular->GetFontFace().Store(FontRef{"DejaVu Sans", kStyleItalic}, nullptr);
    const Rendering plain = Render(*regular, 'H');
    const Rendering bold = Render(*regular, 'H', 0, kStyleBold);
    const Rendering italic = Render(*regular, 'H', 0, kStyleItalic);
    ASSERT_TRUE(plain.rendered && bold.rendered && italic.rendered);
    const float ratio = float(bold.glyph.width) / float(plain.glyph.width);
    EXPECT_NEAR(1.25f, ratio, 0.05f);
    EXPECT_EQ(plain.glyph.rows, bold.glyph.rows);
    // Sheared by a quarter of the height.
    EXPECT_NEAR(float(plain.glyph.width) + 0.25f * float(plain.glyph.rows), float(italic.glyph.width), 1.5f);
    EXPECT_EQ(plain.glyph.advance, bold.glyph.advance);

    // A bold file is registered as bold and as plain; neither request stretches it.
    Font* boldFile = WokenFont(40, kDejaVuSansBold);
    EXPECT_TRUE(boldFile->GetFontFace().HasEntry(FontRef{"DejaVu Sans", kStyleBold}));
    EXPECT_TRUE(boldFile->GetFontFace().HasEntry(FontRef{"DejaVu Sans", 0}));
    const Rendering fromFile = Render(*boldFile, 'H');
    EXPECT_EQ(fromFile.pixels, Render(*boldFile, 'H', 0, kStyleBold).pixels);
    DeleteFont(boldFile);
    DeleteFont(regular);
}

TEST(DynamicFontFaceTest, RenderingModesSelectHintingAndTheMonochromeModeGivesTwoLevels)
{
    FontDeviceScope scope;
    Font* font = WokenFont(24, kDejaVuSans);
    for (int mode : {0, 1, 3})
    {
        font->SetFontRenderingMode(mode);
        const Rendering a = Render(*font, 'a');
        std::set<uint8_t> levels(a.pixels.begin(), a.pixels.end());
        EXPECT_GT(levels.size(), 2u) << mode;
    }
    font->SetFontRenderingMode(2);
    const Rendering mono = Render(*font, 'a');
    ASSERT_TRUE(mono.rendered);
    EXPECT_EQ((std::set<uint8_t>{0, 255}), std::set<uint8_t>(mono.pixels.begin(), mono.pixels.end()));

    font->SetFontRenderingMode(0);
    const std::vector<uint8_t> unhinted = Render(*font, 'a').pixels;
    font->SetFontRenderingMode(7);
    TestConsoleCapture capture;
    EXPECT_EQ(unhinted, Render(*font, 'a').pixels);
    EXPECT_EQ(1, capture.CountContaining("Unknown font rendering mode."));
    DeleteFont(font);
}

TEST(DynamicFontFaceTest, FamiliesAreFoundByNameWithTheirStylesAndThroughFallbacks)
{
    FontDeviceScope scope;
    // No file of its own: the family comes from the installed fonts; "Bold" in the name is a style.
    Font* named = WokenFont(20, nullptr, {"DejaVu Sans Bold"});
    FT_Face face = DynamicFontFace::FindFaceForCharacter(named->GetFontFace(), named->GetFontNames(),
                                                         named->GetFallbackFonts(), 0, 'x');
    ASSERT_NE(nullptr, face);
    EXPECT_STREQ("DejaVu Sans", face->family_name);
    EXPECT_TRUE(face->style_flags & FT_STYLE_FLAG_BOLD);
    EXPECT_TRUE(named->GetFontFace().HasEntry(FontRef{"DejaVu Sans", kStyleBold}));

    // An unknown family falls through to the platform's fallback families.
    Font* unknown = WokenFont(20, nullptr, {"No Such Family"});
    EXPECT_GT(unknown->GetAscent(), 0.0f);
    face = DynamicFontFace::FindFaceForCharacter(unknown->GetFontFace(), unknown->GetFontNames(),
                                                 unknown->GetFallbackFonts(), 0, 0x0416);
    ASSERT_NE(nullptr, face);
    EXPECT_STREQ("DejaVu Sans", face->family_name);
    EXPECT_TRUE(Render(*unknown, 0x0416).rendered);
    // No face has it: nothing rendered.
    Rendering none = Render(*unknown, 0xFFFF);
    EXPECT_FALSE(none.rendered);
    EXPECT_EQ(0.0f, none.glyph.advance);

    // A fallback font lends the faces it has loaded, and only those.
    Font* lender = WokenFont(20, kDejaVuSansBold, {"Lender"});
    Font* borrower = MakeDynamicFont(20, nullptr, {"DejaVu Sans"});
    borrower->GetFallbackFonts().push_back(PPtr<Font>(lender->GetInstanceID()));
    EXPECT_EQ(lender->GetFontFace().GetFace(FontRef{"DejaVu Sans", 0}),
              DynamicFontFace::FindFace(borrower->GetFontFace(), FontRef{"DejaVu Sans", 0}, borrower->GetFallbackFonts()));
    EXPECT_FALSE(borrower->GetFontFace().HasEntry(FontRef{"DejaVu Sans", 0}));
    for (Font* font : {named, unknown, lender, borrower})
        DeleteFont(font);
}

TEST(DynamicFontFaceTest, ADestroyedFontClosesItsFacesBeforeItsMemoryGoes)
{
    FontDeviceScope scope;
    Font* font = WokenFont(20, kDejaVuSans);
    ASSERT_FALSE(font->GetFontFace().Empty());
    // The clean-up runs where the object is destroyed; the memory may be freed on another thread.
    font->CleanupOnDestroy();
    EXPECT_TRUE(font->GetFontFace().Empty());
    DeleteFont(font);
}

TEST(DynamicFontFaceTest, ThePlainFaceOfAFamilyStandsInForAMissingStyleOrCharacter)
{
    FontDeviceScope scope;
    // The bold face lacks nothing here, so take a style the cache has no face for at all.
    Font* font = WokenFont(20, kDejaVuSans, {"Arial"});
    FT_Face plain = font->GetFontFace().GetFace(FontRef{"DejaVu Sans", 0});
    font->GetFontFace().Store(FontRef{"DejaVu Sans", kStyleItalic}, nullptr);
    EXPECT_EQ(plain, DynamicFontFace::FindFaceWithCharacter(font->GetFontFace(), FontRef{"DejaVu Sans", kStyleItalic},
                                                            font->GetFallbackFonts(), 'q'));
    EXPECT_EQ(nullptr, DynamicFontFace::FindFaceWithCharacter(font->GetFontFace(), FontRef{"DejaVu Sans", 0},
                                                              font->GetFallbackFonts(), 0xFFFF));
    DeleteFont(font);
}

TEST(DynamicFontFaceTest, AmongFacesOfOneKeyTheCanonicalStyleNameWins)
{
    OSFontTable table;
    const FontRef key{"Family", kStyleBold};
    table.Register(key, {"/a.ttf", 0}, "Heavy");
    table.Register(key, {"/b.ttf", 0}, "Black");
    EXPECT_EQ("/a.ttf", table.Find(key)->first);
    table.Register(key, {"/c.ttf", 1}, "Bold");
    EXPECT_EQ("/c.ttf", table.Find(key)->first);
    EXPECT_EQ(1, table.Find(key)->second);
    table.Register(key, {"/d.ttf", 0}, "Regular"); // canonical for another style only
    EXPECT_EQ("/c.ttf", table.Find(key)->first);
    EXPECT_EQ(nullptr, table.Find(FontRef{"Family", 0}));
}

TEST(DynamicFontFaceTest, BytesThatAreNoFontLogOnceAndTheFontFallsBackByName)
{
    FontDeviceScope scope;
    Font* font = MakeDynamicFont(20, nullptr, {"DejaVu Sans"});
    const char garbage[] = "this is not a font file at all, only some text";
    font->SetFontData(garbage, sizeof(garbage));
    TestConsoleCapture capture;
    font->Awake(kDidLoadFromDisk);
    EXPECT_EQ(1, capture.CountContaining("Failed to load font from memory"));
    EXPECT_EQ((std::vector<std::string>{"DejaVu Sans"}), font->GetFontNames());
    EXPECT_TRUE(Render(*font, 'g').rendered);
    DeleteFont(font);
}
} // namespace
