/*
 * Turns a text and a font into positioned vertices, character records and line records for the UI.
 * Populate scales the sizes and the box, builds a fresh TextLayout for each size that
 * BestFitSearch proposes, and publishes only the final pass. The layout writes straight into the
 * generator's vertex array in y-down coordinates, so Populate must size that array first and
 * afterwards offset, flip and trim it. GetTextBlockOffset supplies the offset from the finished
 * layout's bounds.
 */
#include "Runtime/Text/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

namespace
{
float SnapIf(bool snapping, float v)
{
    return snapping ? std::floor(v + 0.5f) : v;
}

// Rounds down, so 15 at scale 1.5 gives 22. NaN becomes 0, and the clamp comes before the cast
// because converting an out-of-range float to an integer is undefined.
int32_t ScaledSize(float value, float scale)
{
    const float v = std::floor(value * scale);
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(v, float(INT32_MIN), float(TextGeneratorOps::kMaxSize)));
}
} // namespace

// Works in the layout's y-down space. With extents 100 × 50, a block 20 high, anchor 4 and a
// centred pivot, cx is 50 and cy is 15, half the slack of 30; the result is (0, -10). Anchors
// outside 0 to 8 act as 0.
Vector2f GetTextBlockOffset(Vector2f extents, int32_t anchor, Vector2f pivot, bool snapping, float slack)
{
    float cx = 0.0f, cy = 0.0f;
    if (anchor == 1 || anchor == 4 || anchor == 7)
        cx = SnapIf(snapping, 0.5f * extents.x);
    else if (anchor == 2 || anchor == 5 || anchor == 8)
        cx = SnapIf(snapping, extents.x);
    if (anchor == 6 || anchor == 7 || anchor == 8)
        cy = SnapIf(snapping, slack);
    else if (anchor == 3 || anchor == 4 || anchor == 5)
        cy = SnapIf(snapping, 0.5f * slack);
    return Vector2f(cx - pivot.x * extents.x, cy - (1.0f - pivot.y) * extents.y);
}

void BestFitSearch::Step(bool fits)
{
    if (fits)
    {
        lastFit = current;
        lo = current;
    }
    else
        hi = current - 1;
    if (hi < lo)
        hi = lo = minimum;
    // While the range is open the next size is rounded up, so it lies above lo and a fit narrows
    // the range: 32 to 33 tries 33, where rounding down would try 32 for ever.
    if (hi == lo)
    {
        finalPass = true;
        current = lastFit;
    }
    else
        current = lo + (hi - lo + 1) / 2;
}

namespace TextGeneratorOps
{
void ResizeVertices(TextGenerator& generator, size_t n)
{
    // The quad beyond n is for the closing line break, which TextLayout handles like a character.
    generator.vertices.resize_initialized((n + 1) * 4, UIVertex());
}

void ResizeCharactersAndLines(TextGenerator& generator, size_t lines, size_t characters)
{
    generator.lines.resize_uninitialized(lines);
    generator.characters.resize_uninitialized(characters);
}

void Populate(TextGenerator& generator, const std::string& utf8, TextRenderingPrivate::Font* font,
              ColorRGBA32 color, const TextGenerationParams& params)
{
    generator.hasGenerated = false;
    if (font == nullptr)
        return;

    const int32_t anchor = params.anchor;
    const int32_t alignment = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
    const float scale = params.scaleFactor;
    // The small addition keeps text that exactly fills the box from failing a limit through float
    // rounding.
    const float w = params.extents.x * scale + 0.0001f;
    const float h = params.extents.y * scale + 0.0001f;
    const float unlimited = std::numeric_limits<float>::max();
    const float heightLimit = params.verticalOverflow == 1 ? unlimited : h;
    const float wrapWidth = params.horizontalOverflow == 1 ? unlimited : w;

    const int32_t size = ScaledSize(float(params.fontSize), scale);
    const int32_t minSize = ScaledSize(float(params.bestFitMinSize), scale);
    const int32_t maxSize = ScaledSize(float(std::max(params.bestFitMinSize, params.bestFitMaxSize)), scale);
    int32_t start = size;
    if (params.bestFit)
    {
        if (start > maxSize)
            start = maxSize;
        if (start < minSize)
            start = minSize;
    }

    const Utf16Text text(utf8);
    const size_t n = std::max(utf8.size(), size_t(text.length));
    ResizeVertices(generator, n);

    TextLayoutSettings settings;
    settings.color = color;
    settings.extents = Vector2f(wrapWidth, heightLimit);
    settings.richText = params.richText;
    settings.style = params.fontStyle;
    settings.pixelScale = scale;
    settings.lineSpacing = params.lineSpacing;
    settings.alignment = alignment;
    settings.tabSize = 4;
    settings.pixelSnapping = true;
    settings.keepOverflow = params.keepOverflow;

    BestFitSearch search(start, minSize, maxSize);
    search.finalPass = !params.bestFit;
    for (;;)
    {
        const int32_t current = search.current;
        // A start size of 0 (the font's own) cannot be scaled by a ratio: the tried size goes in directly.
        settings.size = start != 0 ? start : current;
        // The ratio also scales rich text sizes: with start 20 and current 30, a size tag of 10 is
        // laid out at 15 when the scale is 1.
        settings.sizeRatio = start != 0 ? float(current) / float(start) : 1.0f;
        TextLayout layout(text, *font, settings, generator.vertices);
        const bool ok = layout.Prepare() && layout.Run();
        if (!search.finalPass)
        {
            search.Step(ok);
            ResizeVertices(generator, n);
            continue;
        }

        generator.fontSizeUsedForBestFit = current;
        int32_t placement = anchor;
        // A current line taller than the limit goes to the top row in the same column, 7 becoming
        // 1, so slack no longer moves it.
        if (layout.GetCurrentLineHeight() > heightLimit && anchor >= 3 && anchor <= 8)
            placement = anchor % 3;
        const Rectf bounds = layout.GetBounds();
        const float reportedWidth = params.updateBounds && params.horizontalOverflow == 1 ? bounds.width : w;
        const float reportedHeight = params.updateBounds && params.verticalOverflow == 1 ? bounds.height : h;
        const Vector2f d = GetTextBlockOffset(Vector2f(reportedWidth, reportedHeight), placement, params.pivot, true,
                                              reportedHeight - bounds.height);

        const int32_t vertexCount = layout.GetVertexCount();
        for (int32_t i = 0; i < vertexCount; ++i)
        {
            Vector3f& p = generator.vertices[size_t(i)].position;
            p.x += d.x;
            // The sign change takes y-down to y-up and must follow the offset: with d.y at -10 a
            // pen at 0 ends at 10.
            p.y = -(p.y + d.y);
        }
        const auto& cursors = layout.GetCursorPositions();
        const auto& widths = layout.GetCharacterWidths();
        const auto& lineStarts = layout.GetLineStarts();
        const auto& lineHeights = layout.GetLineHeights();
        ResizeCharactersAndLines(generator, lineStarts.size(), cursors.size());
        for (size_t i = 0; i < cursors.size(); ++i)
            generator.characters[i] = UICharInfo{Vector2f(cursors[i].x + d.x, -(cursors[i].y + d.y)), widths[i]};
        for (size_t i = 0; i < lineStarts.size(); ++i)
            generator.lines[i] = UILineInfo{lineStarts[i], int32_t(std::clamp(lineHeights[i], -2.0e9f, 2.0e9f))};
        generator.vertexCount = vertexCount;
        // Drops the spare quads, so the array holds just the vertices the layout counted.
        generator.vertices.resize_uninitialized(size_t(vertexCount));
        generator.extentsWidth = reportedWidth;
        generator.extentsHeight = reportedHeight;
        generator.hasGenerated = true;
        return;
    }
}
} // namespace TextGeneratorOps
