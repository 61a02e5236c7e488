// The UI library's text generator: the native record behind the script TextGenerator, filled by
// Populate with the layout of a text inside a box, in the UI's y-up space, the block placed by
// anchor and pivot; best fit searches the largest size that fits.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Text/UIVertex.h"

namespace TextRenderingPrivate
{
class Font;
}

struct TextGenerator
{
    dynamic_array<UIVertex> vertices;
    dynamic_array<UICharInfo> characters;
    dynamic_array<UILineInfo> lines;
    bool hasGenerated = false;
    float extentsWidth = 0.0f, extentsHeight = 0.0f;
    int32_t vertexCount = 0;
    int32_t fontSizeUsedForBestFit = 0;
};

// The populate parameters after text, font and colour, in the internal call's order.
struct TextGenerationParams
{
    int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t fontStyle = 0;
    bool richText = true;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    int32_t verticalOverflow = 0;   // 1: no height limit
    int32_t horizontalOverflow = 0; // 1: no wrapping
    bool updateBounds = false;
    int32_t anchor = 0;
    Vector2f extents = Vector2f(0.0f, 0.0f);
    Vector2f pivot = Vector2f(0.5f, 0.5f);
    bool keepOverflow = false;
};

// Best fit's binary search over integer sizes: one layout per size tried, then the last size that
// fit (the start size when none did) once more as the final pass.
struct BestFitSearch
{
    BestFitSearch(int32_t start, int32_t minSize, int32_t maxSize)
        : lo(minSize), hi(maxSize), minimum(minSize), current(start), lastFit(start)
    {
    }
    // After the layout at current: whether it fit. Moves current to the next size to try.
    void Step(bool fits);

    int32_t lo, hi, minimum, current, lastFit;
    bool finalPass = false;
};

namespace TextGeneratorOps
{
// Sizes are limited to this many scaled pixels.
constexpr int32_t kMaxSize = 1000;

// Nothing happens without a font, and the record keeps its previous generation.
void Populate(TextGenerator& generator, const std::string& utf8, TextRenderingPrivate::Font* font,
              ColorRGBA32 color, const TextGenerationParams& params);
// Size (n + 1) × 4; entries added take the default vertex, existing ones keep theirs.
void ResizeVertices(TextGenerator& generator, size_t n);
void ResizeCharactersAndLines(TextGenerator& generator, size_t lines, size_t characters);
} // namespace TextGeneratorOps

// Where the block's origin goes inside extents for an anchor and pivot; slack is the extents'
// height less the block's.
Vector2f GetTextBlockOffset(Vector2f extents, int32_t anchor, Vector2f pivot, bool snapping, float slack);
