// Fuzz target of the stored font: byte 0 picks the read (0 native stream, 1 byte-swapped stream,
// 2 converting read over the class's own type tree); the rest is the stored data. The font is
// then checked for what a read refuses, woken (a dynamic one opens its stored file), queried and,
// over a texture of the target's own, made to cache a short text.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/fuzz/FuzzFontSetup.h"

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFontFuzzEngine();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    Font* font = Object::Produce<Font>(MemoryLabel::Font);
    VELTO_FUZZ_CHECK(font != nullptr, "the font is produced");
    font->Reset();
    FuzzReadInto(*font, data[0] % 3, stored.Data(), stored.Size());

    VELTO_FUZZ_CHECK(font->GetFontSize() >= 0 && font->GetFontSize() <= Font::kMaxStoredFontSize, "the size is in range");
    VELTO_FUZZ_CHECK(font->GetCharacterPadding() >= 0 && font->GetCharacterPadding() <= Font::kMaxCharacterGap &&
                         font->GetCharacterSpacing() >= 0 && font->GetCharacterSpacing() <= Font::kMaxCharacterGap,
                     "padding and spacing are in range");
    for (const CharacterInfo& c : font->GetCharacterRects())
        VELTO_FUZZ_CHECK(std::isfinite(c.width) && std::isfinite(c.uv.x) && std::isfinite(c.uv.height) &&
                             std::isfinite(c.vert.y) && std::isfinite(c.vert.width),
                         "character rectangles are finite");
    for (const TextRenderingPrivate::KerningValue& k : font->GetKerningValues())
        VELTO_FUZZ_CHECK(std::isfinite(k.second), "kerning values are finite");
    for (const PPtr<Font>& fallback : font->GetFallbackFonts())
        VELTO_FUZZ_CHECK(fallback.GetInstanceID() != font->GetInstanceID(), "a font is not its own fallback");

    Texture2D* texture = CreateTexture2D(kDefaultAwake, MemoryLabel::Font);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    GetFuzzFontDevice().texture = texture;
    font->Awake(kDidLoadFromDisk);
    Rectf vert, uv;
    bool flipped;
    for (uint16_t unit : {uint16_t('A'), uint16_t(0xE9), uint16_t(300), uint16_t(0xFFFF)})
    {
        font->GetCharacterAdvance(unit, 0, 0);
        font->GetCharacterRenderInfo(unit, 0, 0, vert, uv, flipped);
        font->HasCharacter(unit);
    }
    // Glyphs of the largest sizes only cost rendering time here.
    if (font->GetFontSize() <= 256)
    {
        const uint16_t text[] = {'A', 'b', '<', 'b', '>', 'c', '<', '/', 'b', '>', 0xE9};
        TextFormatTags tags;
        ParseFormatTags(text, 11, tags);
        FuzzCacheText(*font, text, 11, tags.data(), int32_t(tags.size()));
        font->GetCharacterIndexAtWidth(text, 2, 0, 0, 10.0f);
    }

    GetFuzzFontDevice().texture = nullptr;
    DeleteObject(font);
    DeleteObject(texture);
    ForgetFontDeviceCalls();
    return 0;
}
