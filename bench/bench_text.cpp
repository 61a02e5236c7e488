// Text layout: a 10,000-character paragraph of DejaVu Sans at size 16 wrapped at 300 pixels,
// without markup and with one colour tag per 20 characters (the markup counted in the 10,000,
// which keeps it under the layout's 16,382-unit limit), beside FreeType's advances of the
// same glyphs (read once with FT_Get_Advance) fed to a bare wrap-and-quad loop writing the same
// vertices and triangles; and 500 cached
// laid-out texts asked for each frame, 5 % of them new.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Shell/PlatformServices.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include FT_ADVANCES_H

using TextRenderingPrivate::Font;

namespace
{
const int kSize = 16;
const float kWrap = 300.0f;
const int kCharacters = 10000;

struct Setup
{
    RecordingGfxDevice device;
    std::string fontFile;
    Font* font = nullptr;
    std::vector<uint16_t> plain, marked;
};

Setup& GetSetup()
{
    static Setup* setup = nullptr;
    if (setup)
        return *setup;
    KeepRegistrationsLinked({&RegisterClass_Font, &RegisterClass_Texture, &RegisterClass_Texture2D, &RegisterClass_Mesh});
    StartClassSystem(&CreateMessageHandler);
    setup = new Setup();
    SetRealGfxDevice(&setup->device);
    SetGfxDevice(&setup->device);
    GetGfxCaps().maxTextureSize = 2048;
    ReadStringFromFile(&setup->fontFile, GetSystemFontPath("DejaVu Sans").c_str());
    Font* font = Object::Produce<Font>(MemoryLabel::Font);
    font->Reset();
    font->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    font->SetFontSize(kSize);
    font->SetLineSpacing(float(kSize) * 1.2f);
    font->SetFontData(setup->fontFile.data(), setup->fontFile.size());
    font->GetFontNames() = {"DejaVu Sans"};
    Texture2D* texture = CreateTexture2D(kDefaultAwake, MemoryLabel::Font);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->Awake(kDefaultAwake);
    setup->font = font;
    const std::string words = "the ball rolls over the green field and drops into the hole ";
    for (int i = 0; int(setup->plain.size()) < kCharacters; ++i)
        setup->plain.push_back(uint16_t(words[size_t(i) % words.size()]));
    // One colour tag around every 20 characters of text, markup counted in the 10,000 units.
    const std::string open = "<color=#ffcc00>", close = "</color>";
    for (int i = 0; setup->marked.size() + open.size() + 20 + close.size() <= size_t(kCharacters); i += 20)
    {
        setup->marked.insert(setup->marked.end(), open.begin(), open.end());
        setup->marked.insert(setup->marked.end(), setup->plain.begin() + i, setup->plain.begin() + i + 20);
        setup->marked.insert(setup->marked.end(), close.begin(), close.end());
    }
    while (setup->marked.size() < size_t(kCharacters))
        setup->marked.push_back('x');
    return *setup;
}

void RunLayout(benchmark::State& state, const std::vector<uint16_t>& units)
{
    Setup& setup = GetSetup();
    const Utf16Text text(units.data(), int32_t(units.size()));
    dynamic_array<UIVertex> vertices;
    vertices.resize_initialized(units.size() * 4 + 4, UIVertex());
    TextLayoutSettings settings;
    settings.richText = true;
    settings.extents = Vector2f(kWrap, 1e30f);
    settings.pixelSnapping = true;
    for (auto _ : state)
    {
        TextLayout layout(text, *setup.font, settings, vertices);
        layout.Prepare();
        benchmark::DoNotOptimize(layout.Run());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCharacters);
}

void BM_TextLayoutPlain(benchmark::State& state) { RunLayout(state, GetSetup().plain); }
BENCHMARK(BM_TextLayoutPlain)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutColourTags(benchmark::State& state) { RunLayout(state, GetSetup().marked); }
BENCHMARK(BM_TextLayoutColourTags)->Unit(benchmark::kMicrosecond);

// The peer: the advances FreeType gives the same glyphs, read once, and a bare loop that wraps at
// spaces and writes what a drawn quad needs, as the layout does: the four vertices (position,
// texture rectangle, colour) in the same vertex type and the quad's two triangles.
void BM_FreeTypeAdvancesWrapLoop(benchmark::State& state)
{
    Setup& setup = GetSetup();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(setup.fontFile.data()), FT_Long(setup.fontFile.size()),
                       0, &face);
    FT_Set_Char_Size(face, 0, kSize * 64, 72, 72);
    std::vector<float> advance(128, 0.0f);
    std::vector<Vector2f> uv(128, Vector2f(0.0f, 0.0f));
    for (int c = 32; c < 128; ++c)
    {
        FT_Fixed value = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, FT_ULong(c)), FT_LOAD_NO_HINTING, &value);
        advance[size_t(c)] = std::floor(float(value) / 65536.0f + 0.5f);
        uv[size_t(c)] = Vector2f(float(c % 16) / 16.0f, float(c / 16) / 8.0f);
    }
    const std::vector<uint16_t>& text = setup.plain;
    dynamic_array<UIVertex> quads;
    quads.resize_initialized(text.size() * 4, UIVertex());
    std::vector<uint16_t> indices(text.size() * 6);
    const ColorRGBA32 colour(255, 204, 0, 255);
    const float lineHeight = float(kSize) * 1.2f, cell = 1.0f / 16.0f;
    for (auto _ : state)
    {
        float x = 0, y = 0, wordX = 0;
        size_t wordStart = 0, triangles = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const uint16_t c = text[i];
            const float a = advance[c & 127];
            if (c == ' ')
            {
                x += a;
                wordStart = i + 1;
                wordX = x;
                continue;
            }
            if (x + a > kWrap && wordStart > 0)
            {
                for (size_t k = wordStart; k < i; ++k)
                    for (int v = 0; v < 4; ++v)
                    {
                        quads[k * 4 + size_t(v)].position.x -= wordX;
                        quads[k * 4 + size_t(v)].position.y += lineHeight;
                    }
                x -= wordX;
                y += lineHeight;
                wordX = 0;
            }
            const Vector2f t = uv[c & 127];
            UIVertex* q = &quads[i * 4];
            q[0].position = Vector3f(x, y, 0);
            q[0].uv0 = Vector2f(t.x, t.y + cell);
            q[1].position = Vector3f(x + a, y, 0);
            q[1].uv0 = Vector2f(t.x + cell, t.y + cell);
            q[2].position = Vector3f(x + a, y + lineHeight, 0);
            q[2].uv0 = Vector2f(t.x + cell, t.y);
            q[3].position = Vector3f(x, y + lineHeight, 0);
            q[3].uv0 = t;
            for (int v = 0; v < 4; ++v)
                q[v].color = colour;
            const uint16_t first = uint16_t(i * 4);
            uint16_t* out = &indices[triangles];
            out[0] = uint16_t(first + 1);
            out[1] = uint16_t(first + 2);
            out[2] = first;
            out[3] = uint16_t(first + 2);
            out[4] = uint16_t(first + 3);
            out[5] = first;
            triangles += 6;
            x += a;
        }
        benchmark::DoNotOptimize(quads.data());
        benchmark::DoNotOptimize(indices.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCharacters);
}
BENCHMARK(BM_FreeTypeAdvancesWrapLoop)->Unit(benchmark::kMicrosecond);

// 500 labels asked for in a frame; 25 of them (5 %) are new each frame, the rest cached.
void BM_TextMeshGeneratorFrame(benchmark::State& state)
{
    Setup& setup = GetSetup();
    const int kLabels = 500, kMisses = 25;
    std::vector<std::string> labels;
    for (int i = 0; i < kLabels; ++i)
        labels.push_back("Score " + std::to_string(i * 37));
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kLabels; ++i)
        {
            const std::string text = i < kMisses ? "Coins " + std::to_string(frame * kMisses + i) : labels[size_t(i)];
            benchmark::DoNotOptimize(TextMeshGenerator::Get(Utf16Text(text), setup.font, 0, 0, true, true,
                                                            ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 0));
        }
        // Every generator counts as unused by the next frame: the misses of the last frame go.
        if (frame % 8 == 0)
            TextMeshGenerator::FlushAll();
    }
    TextMeshGenerator::FlushAll();
    state.SetItemsProcessed(int64_t(state.iterations()) * kLabels);
}
BENCHMARK(BM_TextMeshGeneratorFrame)->Unit(benchmark::kMicrosecond);
} // namespace
