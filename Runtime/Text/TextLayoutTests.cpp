// The layout core over a font of 10 × 20 boxes: line records, markup quads, the character limit,
// wrapping, alignment, kerning, tabs, the height limit, the destruction ban around the glyph cache,
// and the plain-run shortcut matching the full per-character steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Text/TextTestSupport.h"

using namespace TextTest;

namespace
{
// Googletest builds a new fixture for each test, so a test may add kerning pairs or reshape the
// font's glyphs without the next one seeing it.
struct TextLayoutTest : testing::Test
{
    void SetUp() override { font = MakeBoxFont(); }
    void TearDown() override { DeleteObject(font); }
    Font* font = nullptr;
};

TEST_F(TextLayoutTest, EmptyTextIsOneClosingLine)
{
    LaidOut out("", *font);
    EXPECT_TRUE(out.prepared);
    EXPECT_TRUE(out.ran);
    // With no characters, what is left is the closing break's quad: (0 + 1) × 4 vertices, all at
    // the origin.
    EXPECT_EQ(4, out.layout->GetVertexCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Vector3f(0, 0, 0), out.Vertex(i));
    ASSERT_EQ(1u, out.layout->GetLineStarts().size());
    EXPECT_EQ(0, out.layout->GetLineStarts()[0]);
    // No character contributes a height here, yet the single line record still carries the full
    // line height.
    EXPECT_EQ(kLineHeight, out.layout->GetLineHeights()[0]);
    const Rectf bounds = out.layout->GetBounds();
    EXPECT_EQ(kLineHeight, bounds.height);
    EXPECT_EQ(0.0f, bounds.width);
    ASSERT_EQ(1u, out.layout->GetCursorPositions().size());
    EXPECT_EQ(Vector2f(0, 0), out.layout->GetCursorPositions()[0]);
}

TEST_F(TextLayoutTest, LineFeedStartsASecondLine)
{
    LaidOut out("a\nb", *font);
    const auto& starts = out.layout->GetLineStarts();
    ASSERT_EQ(2u, starts.size());
    EXPECT_EQ(0, starts[0]);
    // The line feed at index 1 belongs to the line it ends, so the second line starts at 2.
    EXPECT_EQ(2, starts[1]);
    EXPECT_EQ(0.0f, out.layout->GetCharacterWidths()[1]);
    EXPECT_FALSE(out.HasArea(1));
    EXPECT_EQ(Vector2f(0, kLineHeight), out.layout->GetCursorPositions()[2]);
    EXPECT_EQ(2 * kLineHeight, out.layout->GetBounds().height);
    // Three characters and the closing break give 4 × 4 vertices, but only "a" and "b" get
    // triangles: 2 × 6 = 12 indices.
    EXPECT_EQ(16, out.layout->GetVertexCount());
    EXPECT_EQ(12u, out.layout->GetIndices(0).size());
}

TEST_F(TextLayoutTest, MarkupCharactersKeepTheirQuads)
{
    TextLayoutSettings settings;
    settings.richText = true;
    TestConsoleCapture capture; // the static font refuses the bold style
    LaidOut out("<b>a</b>", *font, settings);
    // Three characters of opening tag, the "a" and four of closing tag make 8, and the closing
    // break makes 9. The "a" keeps its index of 3 in the source text, so vertices can be found
    // from a character's position without knowing about tags.
    EXPECT_EQ(9 * 4, out.layout->GetVertexCount());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i == 3, out.HasArea(i)) << i;
    EXPECT_EQ(6u, out.layout->GetIndices(0).size());
    // The third index names the quad's first vertex, 3 × 4 = 12: skipped markup adds no triangles
    // but still moves the vertex numbers.
    EXPECT_EQ(12, out.layout->GetIndices(0)[2]);

    // Unterminated markup is laid out as plain text.
    LaidOut plain("<b>a", *font, settings);
    // Without a closing tag "<b>" is ordinary text, so its three characters get visible quads just
    // like the "a".
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(plain.HasArea(i)) << i;
}

TEST_F(TextLayoutTest, MaterialsBeyondTheEighthFallBackToTheFirst)
{
    TextLayoutSettings settings;
    settings.richText = true;
    TestConsoleCapture capture;
    LaidOut out("<material=9>a</material><material=2>b</material>", *font, settings);
    EXPECT_EQ(1, capture.CountContaining("Only 8 materials are allowed per TextMesh."));
    // Material 9 goes to list 0 and is not clamped to the last one. Material 2 raises the count to
    // 3, which leaves list 1 inside the count even though no tag selects it.
    EXPECT_EQ(3, out.layout->GetMaterialCount());
    EXPECT_EQ(6u, out.layout->GetIndices(0).size());
    EXPECT_EQ(6u, out.layout->GetIndices(2).size());
}

// The box font's ascent is 16 at its size of 20: a quad is (size / 20) × 16 high and as wide as
// its texture rectangle's aspect makes it; its width, not its height, raises the line.
TEST_F(TextLayoutTest, QuadsTakeTheirSizeAndRectangleFromTheTag)
{
    // In the first row the quad is 20 / 20 × 16 = 16 high and 16 × 1 / 0.5 = 32 wide, and that 32
    // becomes the line height. In the third row the pixel scale doubles size 10 to 20, giving 16
    // high and 8 wide, too little to raise the line.
    const struct
    {
        std::string text;
        float pixelScale;
        float width, height, lineHeight;
        Rectf uv;
    } cases[] = {
        {"<quad size=20 width=1 height=0.5>", 1.0f, 32, 16, 32, Rectf(0, 0, 1, 0.5f)},
        {"<quad size=40 x=0.25 y=0.5 width=0.5 height=0.25>", 1.0f, 64, 32, 64, Rectf(0.25f, 0.5f, 0.5f, 0.25f)},
        {"<quad size=10 width=0.5 height=1>", 2.0f, 8, 16, kLineHeight, Rectf(0, 0, 0.5f, 1)},
        {"<quad>", 1.0f, 16, 16, kLineHeight, Rectf(0, 0, 1, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextLayoutSettings settings;
        settings.richText = true;
        settings.pixelScale = c.pixelScale;
        TestConsoleCapture capture; // the static font refuses other sizes
        LaidOut out(c.text + "a", *font, settings);
        // The visible quad sits on the tag's last character, the ">". For "<quad>" that is
        // character 5, so its vertices start at 20 and those of the "a" at 24.
        const int quad = int(c.text.size()) - 1;
        const UIVertex* v = &out.vertices[size_t(quad) * 4];
        EXPECT_EQ(c.width, v[1].position.x - v[0].position.x);
        EXPECT_EQ(c.height, v[3].position.y - v[0].position.y);
        // Vertex 0 is the top left corner and takes the upper edge of the texture rectangle, since
        // texture y runs up while layout y runs down. The first row gives (0, 0.5) here and (1, 0)
        // at the opposite corner.
        EXPECT_EQ(Vector2f(c.uv.x, c.uv.y + c.uv.height), v[0].uv0);
        EXPECT_EQ(Vector2f(c.uv.x + c.uv.width, c.uv.y), v[2].uv0);
        // The next glyph follows the quad on the same line.
        EXPECT_EQ(c.width, out.Vertex((quad + 1) * 4).x);
        ASSERT_EQ(1u, out.layout->GetLineHeights().size());
        EXPECT_EQ(c.lineHeight, out.layout->GetLineHeights()[0]);
        EXPECT_EQ(6u * 2, out.layout->GetIndices(0).size());
    }
}

TEST_F(TextLayoutTest, TextsBeyondTheIndexRangeAreCut)
{
    // The lengths are one far over the limit, one a single character over, and the limit itself,
    // which must pass without the message. Its 16383 quads make 65532 vertices, so the highest
    // index is 65531.
    for (const size_t length : {size_t(20000), size_t(16383), size_t(16382)})
    {
        TestConsoleCapture capture;
        LaidOut out(std::string(length, 'a'), *font);
        const bool cut = length > 16382;
        EXPECT_EQ(cut, capture.Contains("String too long for TextMeshGenerator. Cutting off characters.")) << length;
        EXPECT_EQ(16382, out.layout->GetCharacterLimit()) << length;
        EXPECT_EQ((16382 + 1) * 4, out.layout->GetVertexCount()) << length;
        EXPECT_EQ(16383u, out.layout->GetCursorPositions().size());
    }
    // A target too small for the text bounds the characters laid out.
    LaidOut small("abcdef", *font, TextLayoutSettings(), 2);
    // By the rule (size - 4) / 4 a target of 12 vertices gives 2: one quad is always kept back for
    // the closing break.
    EXPECT_EQ(2, small.layout->GetCharacterLimit());
}

TEST_F(TextLayoutTest, WrapsAtWordsAndInsideLongWords)
{
    TextLayoutSettings settings;
    // "aa " takes 30 of the 35 pixels and the next glyph would end at 40, so the break falls at
    // the word's start, index 3, and the space stays on the first line.
    settings.extents = Vector2f(35.0f, 1000.0f);
    LaidOut words("aa aa", *font, settings);
    const auto& starts = words.layout->GetLineStarts();
    ASSERT_EQ(2u, starts.size());
    EXPECT_EQ(3, starts[1]);
    EXPECT_EQ(Vector2f(0, kLineHeight), words.layout->GetCursorPositions()[3]);
    EXPECT_EQ(Vector3f(10, kLineHeight, 0), words.Vertex(4 * 4));
    // The wrapped line's widest-line width is taken at the start of the next word.
    EXPECT_EQ(30.0f, words.layout->GetBounds().width);

    // Two glyphs take 20 of the 25 pixels and a third would end at 30. The word already starts its
    // line, so there is no earlier place to break and it is split at 2 and 4.
    settings.extents = Vector2f(25.0f, 1000.0f);
    LaidOut word("aaaaa", *font, settings);
    const auto& pieces = word.layout->GetLineStarts();
    ASSERT_EQ(3u, pieces.size());
    EXPECT_EQ(2, pieces[1]);
    EXPECT_EQ(4, pieces[2]);
    EXPECT_EQ(Vector3f(0, 2 * kLineHeight, 0), word.Vertex(4 * 4));

    // A character wider than the wrap width first closes an empty line.
    settings.extents = Vector2f(5.0f, 1000.0f);
    LaidOut narrow("a", *font, settings);
    // The "a" does not fit the second line either but is placed there anyway; breaking again would
    // never end.
    ASSERT_EQ(2u, narrow.layout->GetLineStarts().size());
    EXPECT_EQ(0, narrow.layout->GetLineStarts()[0]);
    EXPECT_EQ(Vector3f(0, kLineHeight, 0), narrow.Vertex(0));
}

TEST_F(TextLayoutTest, LinesAlignAroundZero)
{
    // "aaa" is 30 wide, so alignment 1 moves it by half of that and 2 by all of it. Value 3 leaves
    // the glyphs where 0 does, but its bounds have no width.
    const struct
    {
        int alignment;
        float firstX, boundsX, boundsWidth;
    } cases[] = {{0, 0, 0, 30}, {1, -15, -15, 30}, {2, -30, -30, 30}, {3, 0, 0, 0}};
    for (const auto& c : cases)
    {
        TextLayoutSettings settings;
        settings.alignment = c.alignment;
        settings.pixelSnapping = true;
        // Trailing spaces are not part of the line's width.
        LaidOut out("aaa  ", *font, settings);
        EXPECT_EQ(c.firstX, out.Vertex(0).x) << c.alignment;
        const Rectf bounds = out.layout->GetBounds();
        EXPECT_EQ(c.boundsX, bounds.x) << c.alignment;
        EXPECT_EQ(c.boundsWidth, bounds.width) << c.alignment;
    }
}

TEST_F(TextLayoutTest, KerningSurvivesWhitespace)
{
    TextRenderingPrivate::KerningValue pair;
    pair.first.first = 'a';
    pair.first.second = 'b';
    pair.second = -3.0f;
    font->GetKerningValues().push_back(pair);
    LaidOut close("ab", *font);
    // The "b" starts at the advance of "a" plus the pair's value: 10 - 3 = 7.
    EXPECT_EQ(7.0f, close.Vertex(4).x);
    LaidOut apart("a b", *font);
    // The space does not replace the remembered previous character, so the pair still applies: 10
    // + 10 - 3 = 17.
    EXPECT_EQ(17.0f, apart.Vertex(8).x);
    LaidOut other("ba", *font);
    // Pairs are ordered: "b" followed by "a" does not match and keeps the plain advance.
    EXPECT_EQ(10.0f, other.Vertex(4).x);
}

TEST_F(TextLayoutTest, TabsMoveToStopsOrEndTheLine)
{
    TextLayoutSettings settings;
    LaidOut stop("a\tb", *font, settings);
    // Four spaces of 10 put the stops 40 apart, so the pen goes from 10 to 40 and not to 10 + 40.
    EXPECT_EQ(40.0f, stop.Vertex(8).x);
    EXPECT_EQ(1u, stop.layout->GetLineStarts().size());

    settings.extents = Vector2f(30.0f, 1000.0f);
    LaidOut broken("a\tb", *font, settings);
    ASSERT_EQ(2u, broken.layout->GetLineStarts().size());
    // The next stop at 40 lies beyond the wrap width of 30, so the tab ends the line. It stays on
    // the first line, and "b" opens the second at index 2.
    EXPECT_EQ(2, broken.layout->GetLineStarts()[1]);
    EXPECT_EQ(Vector3f(0, kLineHeight, 0), broken.Vertex(8));

    // A tab size of 0 has no stops and leaves the pen where it is.
    settings = TextLayoutSettings();
    settings.tabSize = 0;
    LaidOut zero("a\tb", *font, settings);
    EXPECT_EQ(10.0f, zero.Vertex(8).x);
}

TEST_F(TextLayoutTest, HeightLimitStopsTheRun)
{
    TextLayoutSettings settings;
    settings.extents = Vector2f(0.0f, 10.0f);
    LaidOut none("a", *font, settings);
    // A limit of 10 is below the height of a single line, which Prepare reports before any glyph
    // is placed.
    EXPECT_FALSE(none.prepared);

    // Truncating at a wrap drops the quad that did not fit, triangles included.
    settings.extents = Vector2f(25.0f, 30.0f);
    LaidOut cut("aaaaa", *font, settings);
    EXPECT_FALSE(cut.ran);
    // One line of 20 fits into 30 and a second would reach 40. The two glyphs placed remain, and
    // the stopped run adds no closing quad.
    EXPECT_EQ(8, cut.layout->GetVertexCount());
    EXPECT_EQ(12u, cut.layout->GetIndices(0).size());
    // An index of 8 or more would point at vertices outside the reported count.
    for (uint16_t index : cut.layout->GetIndices(0))
        EXPECT_LT(index, cut.layout->GetVertexCount());

    settings.keepOverflow = true;
    LaidOut kept("aaaaa", *font, settings);
    // Overflow is laid out to the end, (5 + 1) × 4 = 24 vertices on three lines, but the result
    // still says that not everything fit.
    EXPECT_FALSE(kept.ran);
    EXPECT_EQ(24, kept.layout->GetVertexCount());
    EXPECT_EQ(3u, kept.layout->GetLineStarts().size());
}

template<class T>
bool SameItems(const dynamic_array<T>& a, const dynamic_array<T>& b)
{
    // The form of std::equal with both ends also compares the lengths, so a shorter list gives
    // false and is not read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Kerning values turn the plain-run shortcut off, so a font with one unused pair lays the same text
// out through the full steps alone: both layouts must agree on every output.
TEST_F(TextLayoutTest, PlainRunsMatchTheFullSteps)
{
    // Uneven glyphs make the comparison worth something: "i" starts 1 right of the pen, while "f"
    // starts 0.5 left of it, is wider than its advance and has a flipped texture rectangle. With
    // equal boxes a mixed-up offset or advance could go unnoticed.
    for (CharacterInfo& info : font->GetCharacterRects())
        if (info.index == 'i')
        {
            info.vert = Rectf(1.0f, 0.0f, 3.0f, -kLineHeight);
            info.uv = Rectf(0.25f, 0.5f, 0.0625f, 0.125f);
            info.width = 4.0f;
        }
        else if (info.index == 'f')
        {
            info.vert = Rectf(-0.5f, -2.0f, 8.0f, -17.0f);
            info.uv = Rectf(0.5f, 0.25f, 0.125f, 0.25f);
            info.width = 7.5f;
            info.flipped = true;
        }
    font->RebuildCharacterLookup();
    Font* full = MakeBoxFont();
    // The glyphs are copied after the reshaping, so the two fonts differ only in the kerning pair.
    full->GetCharacterRects() = font->GetCharacterRects();
    full->RebuildCharacterLookup();
    TextRenderingPrivate::KerningValue unused;
    unused.first.first = '~';
    unused.first.second = '~';
    unused.second = 5.0f;
    full->GetKerningValues().push_back(unused);

    // The text mixes runs of letters with a double space, a tab and a line feed, so plain runs
    // keep stopping and starting again.
    const std::string words = "the fifth fox jumps  over if fiddly ifs\tend\nof it";
    // The rows cover no wrapping, wrapping with each alignment, stopping at the height limit with
    // and without overflow, and tags that change color or material in the middle of a line.
    const struct
    {
        std::string text;
        float wrap, height;
        int alignment;
        bool snap, keepOverflow;
    } cases[] = {
        {words, 0.0f, 1000.0f, 0, false, false},
        {words, 95.0f, 1000.0f, 0, false, false},
        {words, 62.0f, 1000.0f, 1, true, false},
        {words, 95.0f, 50.0f, 2, false, false},
        {words, 95.0f, 50.0f, 0, true, true},
        {"<color=#ff000080>fifi</color> ii <material=2>fox fox</material> f<color=#00ff00ff>x</color>", 60.0f,
         1000.0f, 0, false, false},
        {"<material=1>if fi if</material>", 25.0f, 45.0f, 1, true, false},
    };
    for (const auto& c : cases)
    {
        TextLayoutSettings settings;
        settings.richText = true;
        settings.extents = Vector2f(c.wrap, c.height);
        settings.alignment = c.alignment;
        settings.pixelSnapping = c.snap;
        settings.keepOverflow = c.keepOverflow;
        LaidOut fast(c.text, *font, settings), slow(c.text, *full, settings);
        SCOPED_TRACE(c.text + " wrap " + std::to_string(c.wrap));
        EXPECT_EQ(slow.ran, fast.ran);
        // This has to stop the test on a difference, because the loop below reads both vertex
        // arrays up to the one count.
        ASSERT_EQ(slow.layout->GetVertexCount(), fast.layout->GetVertexCount());
        for (int i = 0; i < fast.layout->GetVertexCount(); ++i)
        {
            const UIVertex &a = fast.vertices[size_t(i)], &b = slow.vertices[size_t(i)];
            // No tolerance is given, so the shortcut has to arrive at the same floats as the full
            // steps, not merely close ones.
            EXPECT_EQ(b.position, a.position) << i;
            EXPECT_EQ(b.uv0, a.uv0) << i;
            EXPECT_EQ(b.color.GetUInt32(), a.color.GetUInt32()) << i;
        }
        // All eight lists are compared, including those the text does not use, so a quad added to
        // the wrong material shows up.
        for (int m = 0; m < TextLayout::kMaterialCount; ++m)
            EXPECT_TRUE(SameItems(slow.layout->GetIndices(m), fast.layout->GetIndices(m))) << m;
        EXPECT_TRUE(SameItems(slow.layout->GetCursorPositions(), fast.layout->GetCursorPositions()));
        EXPECT_TRUE(SameItems(slow.layout->GetCharacterWidths(), fast.layout->GetCharacterWidths()));
        EXPECT_TRUE(SameItems(slow.layout->GetLineStarts(), fast.layout->GetLineStarts()));
        EXPECT_TRUE(SameItems(slow.layout->GetLineHeights(), fast.layout->GetLineHeights()));
        EXPECT_EQ(slow.layout->GetBounds(), fast.layout->GetBounds());
        EXPECT_EQ(slow.layout->GetCurrentLineHeight(), fast.layout->GetCurrentLineHeight());
    }
    DeleteObject(full);
}

TEST_F(TextLayoutTest, PrepareRestoresTheDestructionBan)
{
    // Both starting values are needed: code that simply cleared or set the flag at the end would
    // pass with one of them.
    for (const bool before : {true, false})
    {
        SetImmediateDestroyDisallowed(before);
        Utf16Text text(std::string("abc"));
        dynamic_array<UIVertex> vertices;
        // Three characters and the closing break need (3 + 1) × 4 = 16 vertices.
        vertices.resize_initialized(16, UIVertex());
        TextLayout layout(text, *font, TextLayoutSettings(), vertices);
        layout.Prepare();
        EXPECT_EQ(before, IsImmediateDestroyDisallowed());
    }
    // The flag is global and outlives the test, so it is put back to false even if a check above
    // failed.
    SetImmediateDestroyDisallowed(false);
}
} // namespace
