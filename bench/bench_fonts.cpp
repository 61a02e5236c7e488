// Dynamic fonts: 2,000 distinct DejaVu Sans glyphs cached at size 24 into a texture that may grow
// to 1024 x 1024 (FreeType, packer and upload times apart, and the rebuilds), beside FreeType's
// own load-and-render of the same glyphs at the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Shell/PlatformServices.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/Font.h"

using TextRenderingPrivate::Font;

namespace
{
const int kGlyphs = 2000;
const int kSize = 24;

// Uploads land in a texture-sized block of memory, as a driver's copy would.
class CopyingDevice : public RecordingGfxDevice
{
public:
    void UploadTextureSubData2D(TextureID, const uint8_t* data, int, int, int x, int y, int width, int height, int,
                                int) override
    {
        const int side = 4096;
        if (texels.empty())
            texels.resize(size_t(side) * side);
        for (int row = 0; row < height && y + row < side; ++row)
            memcpy(&texels[size_t(y + row) * side + size_t(x)], data + size_t(row) * width, size_t(width));
    }
    std::vector<uint8_t> texels;
};

struct Setup
{
    CopyingDevice device;
    std::string fontFile;
    std::vector<uint16_t> text;
};

Setup& GetSetup()
{
    static Setup* setup = nullptr;
    if (setup)
        return *setup;
    KeepRegistrationsLinked({&RegisterClass_Font, &RegisterClass_Texture, &RegisterClass_Texture2D});
    StartClassSystem(&CreateMessageHandler);
    setup = new Setup();
    SetRealGfxDevice(&setup->device);
    SetGfxDevice(&setup->device);
    GetGfxCaps().maxTextureSize = 1024;
    ReadStringFromFile(&setup->fontFile, GetSystemFontPath("DejaVu Sans").c_str());
    // The first 2,000 printable characters the face maps, in code order.
    FT_Face face = nullptr;
    FT_New_Memory_Face(TextRenderingPrivate::GetFreeTypeLibrary(),
                       reinterpret_cast<const FT_Byte*>(setup->fontFile.data()), FT_Long(setup->fontFile.size()), 0, &face);
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && setup->text.size() < size_t(kGlyphs);
         code = FT_Get_Next_Char(face, code, &index))
        if (code > 32 && code < 0xFFFF)
            setup->text.push_back(uint16_t(code));
    FT_Done_Face(face);
    return *setup;
}

Font* MakeFont(Setup& setup)
{
    Font* font = Object::Produce<Font>(MemoryLabel::Font);
    font->Reset();
    font->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    font->SetFontSize(kSize);
    font->SetFontData(setup.fontFile.data(), setup.fontFile.size());
    font->GetFontNames() = {"DejaVu Sans"};
    Texture2D* texture = CreateTexture2D(kDefaultAwake, MemoryLabel::Font);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->Awake(kDefaultAwake);
    return font;
}

void DeleteFont(Font* font)
{
    DeleteObject(font->GetTextureReference());
    DeleteObject(font);
}

void BM_FontCacheGlyphs(benchmark::State& state)
{
    Setup& setup = GetSetup();
    FontCacheTimings& timings = GetFontCacheTimings();
    timings.enabled = true;
    uint64_t render = 0, pack = 0, upload = 0;
    int64_t rebuilds = 0, cached = 0;
    uint32_t width = 0, height = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Font* font = MakeFont(setup);
        timings.renderTicks = timings.packTicks = timings.uploadTicks = 0;
        const int before = timings.rebuilds;
        state.ResumeTiming();
        const bool all = font->CacheFontForText(setup.text.data(), int32_t(setup.text.size()), 0, 0);
        state.PauseTiming();
        benchmark::DoNotOptimize(all);
        render += timings.renderTicks;
        pack += timings.packTicks;
        upload += timings.uploadTicks;
        rebuilds += timings.rebuilds - before;
        cached += int64_t(font->GetCharacterRects().size());
        width = font->GetTexWidth();
        height = font->GetTexHeight();
        DeleteFont(font);
        state.ResumeTiming();
    }
    timings.enabled = false;
    const double n = double(state.iterations());
    state.counters["freetype_ms"] = double(render) / n / 1e6;
    state.counters["packer_ms"] = double(pack) / n / 1e6;
    state.counters["upload_ms"] = double(upload) / n / 1e6;
    state.counters["rebuilds"] = double(rebuilds) / n;
    state.counters["glyphs_placed"] = double(cached) / n;
    state.counters["texture"] = double(width) * 10000 + height;
    state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}
BENCHMARK(BM_FontCacheGlyphs)->Unit(benchmark::kMillisecond);

// The peer: FreeType loading and rendering the same glyphs at the same size, unhinted like the
// cache's default mode, with the bitmap bytes read once.
void BM_FreeTypeLoadAndRender(benchmark::State& state)
{
    Setup& setup = GetSetup();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(setup.fontFile.data()), FT_Long(setup.fontFile.size()),
                       0, &face);
    FT_Set_Char_Size(face, 0, kSize * 64, 72, 72);
    for (auto _ : state)
    {
        unsigned sum = 0;
        for (uint16_t code : setup.text)
        {
            if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                sum += bitmap.buffer[size_t(row) * unsigned(bitmap.pitch)];
        }
        benchmark::DoNotOptimize(sum);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}
BENCHMARK(BM_FreeTypeLoadAndRender)->Unit(benchmark::kMillisecond);
} // namespace
