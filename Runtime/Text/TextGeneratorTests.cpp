// The UI text generator: placement by anchor and pivot in y-up space, the box shorter than a
// line, best fit's search, overflow and reported extents, and a missing font.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextTestSupport.h"

using namespace TextTest;

namespace
{
struct TextGeneratorTest : testing::Test
{
    void SetUp() override { font = MakeBoxFont(); }
    void TearDown() override { DeleteObject(font); }
    Font* font = nullptr;
    TextGenerator generator;
};

TEST_F(TextGeneratorTest, MiddleCentreIsCentredInTheBox)
{
    TextGenerationParams params;
    params.anchor = 4;
    params.extents = Vector2f(100.0f, 50.0f);
    TextGeneratorOps::Populate(generator, "aaaa", font, ColorRGBA32(255, 0, 0, 255), params);
    ASSERT_TRUE(generator.hasGenerated);
    EXPECT_NEAR(-20.0f, generator.characters[0].cursorPos.x, 0.0001f);
    EXPECT_NEAR(10.0f, generator.characters[0].cursorPos.y, 0.0001f);
    EXPECT_EQ(5u, generator.characters.size());
    // The first glyph's top left and bottom right.
    EXPECT_NEAR(10.0f, generator.vertices[0].position.y, 0.0001f);
    EXPECT_NEAR(-10.0f, generator.vertices[2].position.y, 0.0001f);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), generator.vertices[0].color);
    EXPECT_EQ(20, generator.vertexCount);
    EXPECT_EQ(20u, generator.vertices.size());
    ASSERT_EQ(1u, generator.lines.size());
    EXPECT_EQ(20, generator.lines[0].height);
    EXPECT_NEAR(100.0f, generator.extentsWidth, 0.001f);
}

TEST_F(TextGeneratorTest, ABoxShorterThanALineLaysNothingOut)
{
    TextGenerationParams params;
    params.anchor = 7;
    params.extents = Vector2f(100.0f, 10.0f);
    TextGeneratorOps::Populate(generator, "aa", font, ColorRGBA32(), params);
    EXPECT_TRUE(generator.hasGenerated);
    EXPECT_EQ(0, generator.vertexCount);
    EXPECT_TRUE(generator.vertices.empty());
    EXPECT_TRUE(generator.lines.empty());
    EXPECT_EQ(3u, generator.characters.size());
}

TEST_F(TextGeneratorTest, OverflowReportsTheTextsOwnSize)
{
    TextGenerationParams params;
    params.extents = Vector2f(15.0f, 5.0f);
    params.horizontalOverflow = 1;
    params.verticalOverflow = 1;
    params.updateBounds = true;
    TextGeneratorOps::Populate(generator, "aaa", font, ColorRGBA32(), params);
    EXPECT_EQ(1u, generator.lines.size());
    EXPECT_EQ(30.0f, generator.extentsWidth);
    EXPECT_EQ(kLineHeight, generator.extentsHeight);
    // Scaled by the canvas: sizes and extents double.
    TestConsoleCapture capture; // the static font refuses sizes of its own
    params.scaleFactor = 2.0f;
    params.fontSize = 20;
    TextGeneratorOps::Populate(generator, "aaa", font, ColorRGBA32(), params);
    EXPECT_EQ(2 * kLineHeight, generator.extentsHeight);
}

TEST_F(TextGeneratorTest, BestFitSearchesTheLargestFittingSize)
{
    struct Case
    {
        int fitsUpTo;
        std::vector<int> tried;
        int final;
    } cases[] = {
        {33, {20, 30, 35, 32, 33, 34}, 33},
        {5, {20, 15, 12, 11}, 20}, // even the minimum does not fit: the start size
    };
    for (const Case& c : cases)
    {
        BestFitSearch search(20, 10, 40);
        std::vector<int> tried;
        while (!search.finalPass)
        {
            tried.push_back(search.current);
            search.Step(search.current <= c.fitsUpTo);
        }
        EXPECT_EQ(c.tried, tried);
        EXPECT_EQ(c.final, search.current);
    }

    // Through the generator: the line height is the size, so a box 33 high fits up to 33.
    TextGenerationParams params;
    params.fontSize = 20;
    params.bestFit = true;
    params.bestFitMinSize = 10;
    params.bestFitMaxSize = 40;
    params.extents = Vector2f(1000.0f, 33.0f);
    TestConsoleCapture capture; // the static font refuses sizes of its own
    TextGeneratorOps::Populate(generator, "a", font, ColorRGBA32(), params);
    EXPECT_EQ(33, generator.fontSizeUsedForBestFit);
    EXPECT_EQ(33, generator.lines[0].height);
}

TEST_F(TextGeneratorTest, NoFontKeepsThePreviousGeneration)
{
    TextGenerationParams params;
    params.extents = Vector2f(100.0f, 100.0f);
    TextGeneratorOps::Populate(generator, "ab", font, ColorRGBA32(), params);
    ASSERT_EQ(12, generator.vertexCount);
    TextGeneratorOps::Populate(generator, "abcd", nullptr, ColorRGBA32(), params);
    EXPECT_FALSE(generator.hasGenerated);
    EXPECT_EQ(12u, generator.vertices.size());
}
} // namespace
