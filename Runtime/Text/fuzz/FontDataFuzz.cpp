// Fuzz target of font files and markup: arbitrary bytes as a dynamic font's own file, woken (the
// face opened from memory, ascent and line spacing), a few glyphs rendered, and an arbitrary
// UTF-16 text parsed for markup and cached into the font's texture. Layout: byte 0 the rendering
// mode (bits 0-1) and the style (bits 2-3), byte 1 the font size, bytes 2-3 the text's unit count
// (little endian), the text's units, then the font file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/fuzz/FuzzFontSetup.h"

using TextRenderingPrivate::Font;

namespace
{
const int32_t kMaxTextUnits = 128;
// Sizes beyond this only cost rendering time here; the cache handles them like any other.
const int32_t kMaxFuzzedSize = 256;

void CheckTags(const TextFormatTags& tags, int32_t length)
{
    if (tags.empty())
        return;
    VELTO_FUZZ_CHECK(ValidateTagNesting(tags), "kept markup is nested");
    int32_t last = 0;
    for (const TextFormatTag& tag : tags)
    {
        VELTO_FUZZ_CHECK(tag.start >= last && tag.start < length, "records are ordered and start inside the text");
        VELTO_FUZZ_CHECK(tag.length >= 0 && tag.start + tag.length <= length + 1, "a record ends at most past the text");
        last = tag.start;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFontFuzzEngine();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int mode = data[0] & 3, style = (data[0] >> 2) & 3;
    const int fontSize = 1 + data[1] % 64;
    const size_t available = (size - 4) / 2;
    const int32_t units = int32_t(std::min<size_t>(std::min<size_t>(data[2] | data[3] << 8, available), kMaxTextUnits));
    std::vector<uint16_t> text(static_cast<size_t>(units));
    for (int32_t i = 0; i < units; ++i)
        text[size_t(i)] = uint16_t(data[4 + 2 * i] | data[5 + 2 * i] << 8);
    const size_t fontAt = 4 + 2 * size_t(units);

    TextFormatTags tags;
    ParseFormatTags(text.data(), units, tags);
    CheckTags(tags, units);
    bool largeSizes = false;
    for (const TextFormatTag& tag : tags)
        largeSizes |= tag.format.size > kMaxFuzzedSize || tag.format.size < -kMaxFuzzedSize;

    GuardedBuffer file(data + fontAt, size - fontAt, GuardedBuffer::kGuardEnd);
    Font* font = Object::Produce<Font>(MemoryLabel::Font);
    font->Reset();
    font->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    font->SetFontSize(fontSize);
    font->SetFontRenderingMode(mode);
    font->GetFontNames() = {"Velto Fuzz"};
    // The face reads the fuzz bytes where they lie, against the guard.
    char* bytes = reinterpret_cast<char*>(file.Data());
    font->GetFontData().assign_external(bytes, bytes + file.Size());
    Texture2D* texture = CreateTexture2D(kDefaultAwake, MemoryLabel::Font);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    GetFuzzFontDevice().texture = texture;
    font->Awake(kDidLoadFromDisk);
    VELTO_FUZZ_CHECK(!font->GetFontNames().empty(), "a dynamic font has names");

    const uint16_t defaults[2] = {'A', 'g'};
    const uint16_t* codes = units > 0 ? text.data() : defaults;
    const int32_t renders = units > 0 ? std::min(units, 4) : 2;
    for (int32_t i = 0; i < renders; ++i)
    {
        TextRenderingPrivate::RenderedGlyph glyph;
        if (!TextRenderingPrivate::DynamicFontFace::RenderGlyph(*font, codes[i], 0, style, glyph) || !glyph.bitmap)
            continue;
        VELTO_FUZZ_CHECK(glyph.pitch >= glyph.width, "rows are at least as long as the glyph");
        unsigned sum = 0;
        for (uint32_t y = 0; y < glyph.rows; ++y)
            for (uint32_t x = 0; x < glyph.width; ++x)
                sum += glyph.bitmap[size_t(y) * glyph.pitch + x];
        GetFuzzFontDevice().checksum += sum;
    }
    if (!largeSizes)
        FuzzCacheText(*font, text.data(), units, tags.data(), int32_t(tags.size()));

    GetFuzzFontDevice().texture = nullptr;
    DeleteObject(font);
    DeleteObject(texture);
    ForgetFontDeviceCalls();
    return 0;
}
