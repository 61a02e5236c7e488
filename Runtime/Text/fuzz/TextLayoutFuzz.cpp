// Fuzz target of text layout: byte 0 picks the settings (wrap width, alignment, pixel snapping,
// overflow, a text repeated past the character limit), byte 1 the height limit; the rest is
// UTF-16 text (little-endian units, lone surrogates and all), laid out with rich text on over a
// font of boxes, then through the UI generator and the laid-out text cache. Every vertex index
// must name a written vertex and every position must be a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextTestSupport.h"
#include "Runtime/Text/fuzz/FuzzFontSetup.h"

namespace
{
// Made once by the initializer and shared by all inputs; the target does not delete it.
TextRenderingPrivate::Font* g_Font = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFontFuzzEngine();
    QuietFuzzLog();
    g_Font = TextTest::MakeBoxFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    std::vector<uint16_t> units;
    // The text starts after the two settings bytes, and an odd last byte is dropped: an input of 5
    // bytes gives one unit.
    for (size_t i = 2; i + 1 < size; i += 2)
        units.push_back(uint16_t(data[i] | (data[i + 1] << 8)));
    // An empty text is left as it is, since repeating it would never reach the wanted length.
    if ((options & 0x80) && !units.empty())
        while (units.size() < 16400)
            units.insert(units.end(), units.begin(), units.begin() + std::min<size_t>(units.size(), 16400 - units.size()));

    TextLayoutSettings settings;
    settings.richText = true;
    // The low two bits give a width of 0, 17, 34 or 51. The height is byte 1 as it stands, except
    // that 255 becomes 1e30, in effect no limit.
    settings.extents = Vector2f((options & 3) == 0 ? 0.0f : float((options & 3) * 17), data[1] == 0xFF ? 1e30f : float(data[1]));
    settings.alignment = (options >> 2) & 3;
    settings.pixelSnapping = (options & 0x10) != 0;
    settings.keepOverflow = (options & 0x20) != 0;
    settings.tabSize = (options & 0x40) ? 0 : 4;

    const Utf16Text text(units.data(), int32_t(units.size()));
    dynamic_array<UIVertex> vertices;
    // Room for one quad per unit and one more. The array has its full size before the layout gets
    // it, because the vertex count is checked against that size.
    vertices.resize_initialized(units.size() * 4 + 4, UIVertex());
    {
        TextLayout layout(text, *g_Font, settings, vertices);
        // The checks below run even when Prepare refuses, so a layout that never ran must also
        // report a consistent count, limit and cursor list.
        if (layout.Prepare())
            layout.Run();
        const int32_t count = layout.GetVertexCount();
        VELTO_FUZZ_CHECK(count >= 0 && size_t(count) <= vertices.size(), "the vertices written fit the target");
        VELTO_FUZZ_CHECK(layout.GetCharacterLimit() <= TextLayout::kMaxCharacters, "the limit fits 16-bit indices");
        VELTO_FUZZ_CHECK(layout.GetCursorPositions().size() == size_t(layout.GetCharacterLimit()) + 1,
                         "one cursor position per laid-out index and one more");
        for (int m = 0; m < TextLayout::kMaterialCount; ++m)
            for (uint16_t index : layout.GetIndices(m))
                VELTO_FUZZ_CHECK(index < count, "every index names a written vertex");
        for (int32_t i = 0; i < count; ++i)
            VELTO_FUZZ_CHECK(std::isfinite(vertices[size_t(i)].position.x) && std::isfinite(vertices[size_t(i)].position.y),
                             "positions are numbers");
        layout.GetBounds();
    }

    TextGenerator generator;
    TextGenerationParams params;
    // Here a byte of 255 is a plain height of 255, unlike in the settings above.
    params.extents = Vector2f(settings.extents.x, float(data[1]));
    // Gives 0 to 9, one more than the anchors 0 to 8 that the stored text components accept;
    // options of 19 gives 9.
    params.anchor = options % 10;
    // The option bits are used a second time: 0x40 also set the tab size to 0 above, and 0x20
    // turns on vertical overflow as well as keepOverflow.
    params.bestFit = (options & 0x40) != 0;
    params.bestFitMinSize = 1;
    params.bestFitMaxSize = 60;
    params.fontSize = 20;
    params.horizontalOverflow = (options >> 4) & 1;
    params.verticalOverflow = (options >> 5) & 1;
    params.keepOverflow = (options & 0x20) != 0;
    // Keeping seven bits makes each unit one ASCII character, so the string is valid UTF-8
    // whatever the input held: 0xE9 becomes 0x69, 'i'.
    std::string utf8;
    for (uint16_t u : units)
        utf8.push_back(char(u & 0x7F));
    // Long texts skip the generator, among them every repeated one, which has at least 16400
    // units.
    if (units.size() < 2000)
    {
        TextGeneratorOps::Populate(generator, utf8, g_Font, ColorRGBA32(255, 255, 255, 255), params);
        VELTO_FUZZ_CHECK(generator.vertices.size() == size_t(generator.vertexCount), "the vertices are cut to those generated");
    }

    // Unlike the generator, the cache gets the UTF-16 units unchanged and at full length,
    // surrogates included.
    TextMeshGenerator* cached = TextMeshGenerator::Get(text, g_Font, options % 10, (options >> 2) & 3, true,
                                                       (options & 0x10) != 0, ColorRGBA32(1, 2, 3, 4), 0,
                                                       settings.extents.x, 4.0f, 1.0f, 0);
    VELTO_FUZZ_CHECK(cached && cached->GetMesh(), "the cache makes a mesh");
    const Rectf rect(0, 0, 100, 100);
    cached->GetCursorIndexAtPosition(rect, Vector2f(float(data[1]), float(options)));
    // Asks for indices from -8 to 247, so both before the text and past the end of a short one.
    cached->GetCursorPosition(rect, int32_t(data[1]) - 8);
    // The cache is shared between inputs, so it is emptied after the last use of the cached entry;
    // otherwise one input could affect the next.
    TextMeshGenerator::FlushAll();
    ForgetFontDeviceCalls();
    return 0;
}
