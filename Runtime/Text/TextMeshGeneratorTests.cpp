// The laid-out text cache: keys, anchor 9, the five-frame collection, cursor queries, the mesh it
// builds; and the text module that installs its clean-ups and withdraws them again.
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Text/TextTestSupport.h"

using namespace TextTest;

namespace
{
struct TextMeshGeneratorTest : testing::Test
{
    void SetUp() override { font = MakeBoxFont(); }
    void TearDown() override
    {
        TextMeshGenerator::FlushAll();
        DeleteObject(font);
    }
    // Fixes what these tests leave alone: rich text on, pixel-correct off, wrap width 0, tab size
    // 4, line spacing 1, style 0. Its trailing ints run anchor, size, alignment, which isn't the
    // order TextMeshGenerator::Get takes them in.
    TextMeshGenerator* Get(const std::string& text, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255),
                           int anchor = 0, int size = 0, int alignment = 0)
    {
        return TextMeshGenerator::Get(Utf16Text(text), font, anchor, alignment, true, false, color, size, 0.0f, 4.0f,
                                      1.0f, 0);
    }
    Font* font = nullptr;
    FontTest::FrameScope frames;
};

TEST_F(TextMeshGeneratorTest, KeysDecideWhatIsShared)
{
    TextMeshGenerator* white = Get("ab");
    EXPECT_EQ(white, Get("ab"));
    EXPECT_NE(white, Get("ab", ColorRGBA32(255, 0, 0, 255)));
    EXPECT_NE(white, Get("abc"));
    EXPECT_EQ(3u, TextMeshGenerator::GetCachedCount());
    {
        // Sizes are no key of a static font: one warning, the same generator.
        TestConsoleCapture capture;
        EXPECT_EQ(white, Get("ab", ColorRGBA32(255, 255, 255, 255), 0, 12));
        // A hit logs nothing. The warning comes when "xy" is first built with size 12; the size 0
        // request after it finds that entry, so the count stays 1.
        EXPECT_TRUE(capture.Empty());
        TextMeshGenerator* other = Get("xy", ColorRGBA32(255, 255, 255, 255), 0, 12);
        EXPECT_EQ(other, Get("xy"));
        EXPECT_EQ(1, capture.CountContaining("Font size and style overrides are only supported for dynamic fonts."));
    }
}

TEST_F(TextMeshGeneratorTest, AnchorNineFindsAnyAnchor)
{
    TextMeshGenerator* centred = Get("ab", ColorRGBA32(255, 255, 255, 255), 4, 0, 1);
    // Anchor 9 matches the entry made with anchor 4, even though the alignments differ (2 against
    // 1). With no "cd" cached there is nothing to match, so the next request builds one with
    // anchor 0.
    EXPECT_EQ(centred, Get("ab", ColorRGBA32(255, 255, 255, 255), 9, 0, 2));
    TextMeshGenerator* made = Get("cd", ColorRGBA32(255, 255, 255, 255), 9);
    EXPECT_EQ(0, made->GetAnchor());
    // Alignment 3 takes the anchor's column.
    EXPECT_EQ(2, Get("ef", ColorRGBA32(255, 255, 255, 255), 5, 0, 3)->GetAlignment());
}

TEST_F(TextMeshGeneratorTest, UnusedGeneratorsGoAfterFiveFrames)
{
    for (int frame = 1; frame <= 10; ++frame)
    {
        frames.Set(frame);
        Get("ab");
        TextMeshGenerator::GarbageCollect();
    }
    // The loop's Get renewed the entry up to frame 10. At frame 15 its age is 5 and it stays; at
    // 16 it is 6 and goes.
    frames.Set(15);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount());
    frames.Set(16);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(0u, TextMeshGenerator::GetCachedCount());
}

TEST_F(TextMeshGeneratorTest, CollectedGeneratorsLeaveTheLookUpAndEqualWidthsShareOne)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    frames.Set(1);
    TextMeshGenerator* left = Get("ab", white, 0);
    TextMeshGenerator* right = Get("ab", white, 2);
    ASSERT_NE(left, right);
    EXPECT_EQ(left, Get("ab", white, 9));
    frames.Set(3);
    // Renews right alone: at frame 7 its age is 4, while left, last used at frame 1, has reached
    // 6.
    EXPECT_EQ(right, Get("ab", white, 2));
    // Left is collected, right stays: anchor 9 now finds right, and anchor 0 makes a new one.
    frames.Set(7);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount());
    EXPECT_EQ(right, Get("ab", white, 9));
    // Had the look-up kept left, this would return a deleted generator. The result isn't compared
    // with left, because the allocator may hand out the same address again.
    TextMeshGenerator* again = Get("ab", white, 0);
    EXPECT_NE(right, again);
    EXPECT_EQ(0, again->GetAnchor());
    EXPECT_EQ(2u, TextMeshGenerator::GetCachedCount());

    // 0.0f and -0.0f compare equal but differ in the sign bit, so a key taken from the raw bytes
    // would make two entries.
    TextMeshGenerator* zero = TextMeshGenerator::Get(Utf16Text(std::string("cd")), font, 0, 0, true, false, white, 0,
                                                     0.0f, 4.0f, 1.0f, 0);
    EXPECT_EQ(zero, TextMeshGenerator::Get(Utf16Text(std::string("cd")), font, 0, 0, true, false, white, 0, -0.0f,
                                           4.0f, 1.0f, 0));
}

TEST_F(TextMeshGeneratorTest, CursorQueriesStayInsideTheText)
{
    TextMeshGenerator* g = Get("ab\ncd");
    const Rectf rect(100.0f, 50.0f, 0.0f, 0.0f);
    // Indices are clamped: -5 becomes 0, the rectangle's corner, and 99 becomes 5, the end of "cd"
    // at (100 + 2 × 10, 50 + 20).
    EXPECT_EQ(Vector2f(100, 50), g->GetCursorPosition(rect, -5));
    EXPECT_EQ(Vector2f(110, 50), g->GetCursorPosition(rect, 1));
    EXPECT_EQ(Vector2f(120, 70), g->GetCursorPosition(rect, 99));
    // y 60 lies in the first line (50 to 70), y 80 in the second (70 to 90). x 112 is 12 into the
    // line, closer to the edge at 10 than to 20, hence index 1. Right of the first line the answer
    // is 2, the line break, since 3 would put the cursor on the next line.
    const struct
    {
        Vector2f point;
        int index;
    } cases[] = {
        {Vector2f(90, 60), 0},   // left of the first line
        {Vector2f(112, 60), 1},  // nearer the second character
        {Vector2f(300, 60), 2},  // right of the first line: its last index
        {Vector2f(300, 80), 5},  // right of the text
        {Vector2f(104, 80), 3},  // the second line's first character
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, g->GetCursorIndexAtPosition(rect, c.point)) << c.point.x << "," << c.point.y;
}

TEST_F(TextMeshGeneratorTest, TheMeshHoldsTheQuadsAndBounds)
{
    TestConsoleCapture capture;
    TextMeshGenerator* g = TextMeshGenerator::Get(Utf16Text(std::string("a<material=1>b</material>")), font, 0, 0,
                                                  true, false, ColorRGBA32(1, 2, 3, 4), 0, 0.0f, 4.0f, 1.0f, 0);
    Mesh* mesh = g->GetMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(61, mesh->GetHideFlags());
    // Markup keeps its vertices: 1 + 12 + 1 + 11 = 25 units of four, plus four more, make 104.
    // Only a and b are drawn, one quad of 6 indices in each submesh.
    EXPECT_EQ(uint32_t(25 * 4 + 4), mesh->GetVertexCount());
    ASSERT_EQ(2, mesh->GetSubMeshCount());
    EXPECT_EQ(6u, mesh->GetSubMeshFull(0).indexCount);
    EXPECT_EQ(6u, mesh->GetSubMeshFull(1).indexCount);
    EXPECT_EQ(Rectf(0, 0, 20, kLineHeight), g->GetBounds());
    EXPECT_EQ(Vector3f(10, 10, 0), mesh->GetBounds().GetCenter());
    EXPECT_EQ(size_t(26), g->GetCursorPositions().size());
}

TEST_F(TextMeshGeneratorTest, TheModuleInstallsAndWithdrawsItsHooks)
{
    EXPECT_EQ(nullptr, GetITextRendering());
    TextRenderingModule::Create();
    ASSERT_NE(nullptr, GetITextRendering());
    EXPECT_NE(nullptr, GetPlayerLoopHooks().TextGarbageCollect);

    Get("ab");
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    EXPECT_EQ(0u, TextMeshGenerator::GetCachedCount());
    TextMeshGenerator* g = GetITextRendering()->GetTextMeshGenerator(Utf16Text(std::string("ab")), font, 0, 0, true,
                                                                     false, ColorRGBA32(255, 255, 255, 255), 0, 0.0f,
                                                                     4.0f, 1.0f, 0);
    EXPECT_EQ(Vector2f(10, 0), GetITextRendering()->GetCursorPosition(*g, Rectf(0, 0, 0, 0), 1));
    frames.Set(100);
    GetPlayerLoopHooks().TextGarbageCollect();
    EXPECT_EQ(0u, TextMeshGenerator::GetCachedCount());

    TextRenderingModule::Destroy();
    EXPECT_EQ(nullptr, GetITextRendering());
    EXPECT_EQ(nullptr, GetPlayerLoopHooks().TextGarbageCollect);
    // With the callback withdrawn, the same level load leaves the new entry in the cache.
    Get("ab");
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount());
}
} // namespace
