// Benchmarks of the texture side: blitter conversions beside memcpy of the same bytes, bilinear
// downscaling, mip-chain generation, PVRTC and ETC decoding, and PNG decoding beside libpng's own
// simplified read of the same file.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

namespace
{
// Measures image conversion and decoding on buffers that are allocated and filled before each
// timed loop. Raw pixels and compressed blocks come from Noise, while the two PNG benchmarks share
// the one file cached by TestPng. BlitBetween and Decode hold the bodies for the small benchmarks
// that only pick formats. Each iteration repeats the work on the same buffers and ends with
// ClobberMemory, so the compiler has to carry out the writes. The copy and the blits report bytes
// per second, the others pixels per second.
const int kSide = 4096;

// Returns the requested bytes of pseudo-random data followed by kImagePaddingBytes zero bytes, so
// the vector is longer than asked for. The fixed seed gives the same data in every run, which
// keeps timings comparable.
std::vector<uint8_t> Noise(size_t bytes)
{
    std::vector<uint8_t> data(bytes + kImagePaddingBytes);
    uint32_t state = 12345;
    for (size_t i = 0; i < bytes; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The first step takes 12345 to
        // 87628868, whose top byte is 5.
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly: the lowest
        // one merely alternates.
        data[i] = uint8_t(state >> 24);
    }
    return data;
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * 4;
    std::vector<uint8_t> source = Noise(bytes), dest(bytes);
    for (auto _ : state)
    {
        memcpy(dest.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Source and destination have equal dimensions, so the blit changes the format without scaling.
// Rows are tightly packed: 16,384 bytes for RGBA32 and 8,192 for RGB565.
void BlitBetween(benchmark::State& state, int from, int to)
{
    std::vector<uint8_t> source = Noise(size_t(kSide) * kSide * GetBytesPerPixel(from));
    std::vector<uint8_t> dest(size_t(kSide) * kSide * GetBytesPerPixel(to) + kImagePaddingBytes);
    ImageReference s(kSide, kSide, kSide * GetBytesPerPixel(from), from, source.data());
    ImageReference d(kSide, kSide, kSide * GetBytesPerPixel(to), to, dest.data());
    for (auto _ : state)
    {
        d.BlitImage(s, kImageBlitCopy);
        benchmark::ClobberMemory();
    }
    // Bytes of the larger side, as memcpy would move them.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_BlitRGBA32ToRGB565(benchmark::State& state) { BlitBetween(state, kTexFormatRGBA32, kTexFormatRGB565); }
void BM_BlitRGB565ToRGBA32(benchmark::State& state) { BlitBetween(state, kTexFormatRGB565, kTexFormatRGBA32); }
BENCHMARK(BM_BlitRGBA32ToRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitRGB565ToRGBA32)->Unit(benchmark::kMillisecond);

void BM_BilinearDownscale(benchmark::State& state)
{
    const int format = int(state.range(0));
    // Four bytes per pixel are assumed here and in the strides below, which holds for both
    // registered formats; a format of another size would need different buffers.
    std::vector<uint8_t> source = Noise(size_t(kSide) * kSide * 4);
    std::vector<uint8_t> dest(size_t(kSide / 2) * (kSide / 2) * 4 + kImagePaddingBytes);
    ImageReference s(kSide, kSide, kSide * 4, format, source.data());
    ImageReference d(kSide / 2, kSide / 2, kSide / 2 * 4, format, dest.data());
    for (auto _ : state)
    {
        d.BlitImage(s, kImageBlitBilinearScale);
        benchmark::ClobberMemory();
    }
    // Counts destination pixels: 2048 x 2048 per iteration, each standing for a 2 x 2 area of the
    // source.
    state.SetItemsProcessed(int64_t(state.iterations()) * (kSide / 2) * (kSide / 2));
}
// BGRA32 takes the dedicated 8-bit filter, RGBA32 the generic one.
BENCHMARK(BM_BilinearDownscale)->Arg(kTexFormatBGRA32)->Arg(kTexFormatRGBA32)->Unit(benchmark::kMillisecond);

void BM_MipChain(benchmark::State& state)
{
    const int side = 2048;
    std::vector<uint8_t> chain = Noise(size_t(CalculateImageMipMapSize(side, side, kTexFormatRGBA32)));
    for (auto _ : state)
    {
        CreateMipMapChain(chain.data(), side, side, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
    // Counts the base level only, 4,194,304 pixels. A full chain down to 1 x 1 has 12 levels and
    // 5,592,405 pixels, so the smaller levels' cost is included in the time per base pixel.
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_MipChain)->Unit(benchmark::kMillisecond);

// Random blocks mix the formats' block modes, where a uniform input could keep the decoder on a
// single path.
void Decode(benchmark::State& state, int format)
{
    const int side = 1024;
    // The input size depends on the format: 512 KiB at 4 bits per pixel, 256 KiB at 2 and 1 MiB at
    // 8, while the output is 4 MiB in each case.
    std::vector<uint8_t> blocks = Noise(size_t(CalculateImageSize(side, side, format)));
    std::vector<uint8_t> out(size_t(side) * side * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, side, side, blocks.data(), side, side, out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
void BM_DecodePVRTC4(benchmark::State& state) { Decode(state, kTexFormatPVRTC_RGBA4); }
void BM_DecodePVRTC2(benchmark::State& state) { Decode(state, kTexFormatPVRTC_RGBA2); }
void BM_DecodeETC2(benchmark::State& state) { Decode(state, kTexFormatETC2_RGB); }
void BM_DecodeETC2RGBA8(benchmark::State& state) { Decode(state, kTexFormatETC2_RGBA8); }
BENCHMARK(BM_DecodePVRTC4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePVRTC2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeETC2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeETC2RGBA8)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 RGBA picture with some structure, encoded by the engine's encoder.
const std::vector<uint8_t>& TestPng()
{
    // The lambda runs once, on the first call, and later calls return the same vector. Encoding
    // happens before the timed loops because both callers fetch the file first.
    static std::vector<uint8_t> png = [] {
        const int side = 1024;
        Image image(side, side, kTexFormatRGBA32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                // The row address comes from the image, so the loop does not depend on how far
                // apart its rows are.
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                // The casts keep the low 8 bits, so the gradients wrap: x = 300 stores 44. For x =
                // 200 and y = 100 the blue value is 20000 >> 7 = 156.
                p[2] = uint8_t((x * y) >> 7);
                p[3] = 255;
            }
        std::vector<uint8_t> out;
        EncodeImageToPNG(image, out);
        return out;
    }();
    return png;
}

void BM_PngDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& png = TestPng();
    std::vector<uint8_t> out(size_t(1024) * 1024 * 4);
    for (auto _ : state)
    {
        // A new decoder for each pass puts its setup inside the timing, as the libpng loop does
        // with its own begin call.
        PngDecoder decoder;
        InitImageDecoder(decoder, png.data(), uint32_t(png.size()));
        decoder.Decode(out.data(), 1024 * 4, true, kTexFormatARGB32);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 1024);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_LibpngRead(benchmark::State& state)
{
    const std::vector<uint8_t>& png = TestPng();
    std::vector<uint8_t> out(size_t(1024) * 1024 * 4);
    for (auto _ : state)
    {
        png_image image;
        // libpng requires the structure to be cleared and its version set before the begin call,
        // and each pass needs a fresh one.
        memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Set after the begin call, which fills in the format found in the file; changing it here
        // asks for ARGB output, the same byte order as the engine's decode above.
        image.format = PNG_FORMAT_ARGB;
        // A negative stride stores the rows bottom-up, as the texture decode does.
        png_image_finish_read(&image, nullptr, out.data(), -int(1024 * 4), nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 1024);
}
BENCHMARK(BM_LibpngRead)->Unit(benchmark::kMillisecond);
} // namespace
