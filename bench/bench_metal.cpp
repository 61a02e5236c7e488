// Metal device on the recording stand-in in its counting mode (messages counted, not recorded):
// 10,000 fixed-function draws through the device beside a bare loop doing the same work (the same
// 160-byte pipeline key, one hash lookup, the same messages to the stand-in), and a 2048x2048
// ARGB32 upload with its mip chain beside a bare loop converting every level from ARGB to RGBA
// into the stand-in's level storage.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Platform/Shell/ShellMetal.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
const int kDraws = 10000;

// Swallows console output, so that logging from the device does not add printing time to the
// measurements.
int Quiet(int, const char*, va_list) { return 0; }

// Owns the device and the two buffers, and keeps a frame open from the end of the constructor
// until the destructor. Draws rely on that open frame, because the render encoder they send to
// belongs to it.
struct MetalSetup
{
    MetalSetup()
    {
        GetMemoryManager().ThreadInitialize(0);
        SetConsolePrintHook(&Quiet);
        mtl::SetRecordMode(mtl::kRecordCountOnly);
        ShellSelectMetalStandIn(true);
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(0));
        const MetalDisplayHooks& display = GetMetalDisplayHooks();
        // The frame hook runs before the colour and depth surfaces are asked for, and the device's
        // own frame begins only once rendering to them has started.
        display.startFrameRendering();
        MetalStartFrameRendering(display.getMainColorSurface(), display.getMainDepthSurface());
        device->BeginFrame();
        vertices = device->CreateVertexBuffer();
        // Three vertices of 16 bytes each. Zeros are enough, since messages are only counted and
        // no picture is checked.
        std::vector<uint8_t> bytes(3 * 16, 0);
        device->UpdateVertexBuffer(vertices, 0, 0, (uint32_t)bytes.size(), bytes.data(), 0);
        indices = device->CreateIndexBuffer();
        const uint16_t idx[3] = {0, 1, 2};
        device->UpdateIndexBuffer(indices, 0, 0, sizeof(idx), idx, 0);
        VertexChannelLayout layout = {};
        // Three floats at offset 0 take 12 bytes and the four-byte colour follows at offset 12,
        // which gives the 16-byte stride set in the stream below.
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
        declaration = device->GetVertexDeclaration(layout);
        bindings.Init();
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        bindings.Bind(kShaderChannelColor, kVertexCompColor);
        stream = {vertices, 16};
        range = {};
        range.indexCount = 3;
        range.vertexCount = 3;
    }
    ~MetalSetup()
    {
        device->DeleteVertexBuffer(vertices);
        device->DeleteIndexBuffer(indices);
        MetalEndFrameCommandBuffer();
        delete device;
        ShellSelectMetalStandIn(false);
        mtl::ReleaseStandInSystem();
    }
    // The ring starts over each frame, as the shell's frame step does.
    void NextFrame()
    {
        // Closes the frame in the order end, present, commit, then opens a new one with the same
        // calls as the constructor. The surfaces are asked for again on each step and not kept
        // from the previous frame.
        device->EndFrame();
        device->PresentFrameImpl();
        MetalEndFrameCommandBuffer()->commit();
        MetalStartFrameRendering(GetMetalDisplayHooks().getMainColorSurface(), GetMetalDisplayHooks().getMainDepthSurface());
        device->BeginFrame();
    }
    GfxDeviceMetal* device;
    VertexBuffer* vertices;
    IndexBuffer* indices;
    VertexDeclaration* declaration;
    ShaderChannelBindings bindings;
    VertexStreamSource stream;
    DrawBuffersRange range;
};

void BM_MetalFixedFunctionDrawsThroughDevice(benchmark::State& state)
{
    MetalSetup s;
    // Read after the set-up, so the messages that create the device and its buffers are not
    // charged to the draws.
    const uint64_t before = mtl::GetMessageCount();
    int64_t frames = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
            s.device->DrawBuffers(s.indices, &s.stream, 1, &s.range, 1, s.declaration, s.bindings);
        // The frame step is kept out of the time but not out of the message count. Its messages
        // are spread over 10,000 draws, so twenty of them would add 0.002 to messages_per_draw.
        state.PauseTiming();
        s.NextFrame();
        ++frames;
        state.ResumeTiming();
    }
    // A rate that is then inverted gives seconds per draw: 10,000 draws in 2 ms come out as 2e-7,
    // which is 200 ns.
    state.counters["ns_per_draw"] =
        benchmark::Counter((double)state.iterations() * kDraws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["messages_per_draw"] = (double)(mtl::GetMessageCount() - before) / (double)(frames * kDraws);
}
BENCHMARK(BM_MetalFixedFunctionDrawsThroughDevice)->Unit(benchmark::kMillisecond);

// Hashes the raw bytes, padding included, so a key must be cleared with memset before its fields
// are set. Otherwise two keys with equal fields could hash differently.
struct KeyHash
{
    size_t operator()(const MetalPipelineKey& k) const
    {
        // FNV-1a over the key's bytes.
        const uint8_t* p = (const uint8_t*)&k;
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof(k); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
        return (size_t)h;
    }
};
// Compares the same raw bytes that KeyHash reads, so keys that compare equal also hash equally, as
// unordered_map requires.
struct KeyEqual
{
    bool operator()(const MetalPipelineKey& a, const MetalPipelineKey& b) const { return memcmp(&a, &b, sizeof(a)) == 0; }
};

void BM_MetalFixedFunctionDrawsBare(benchmark::State& state)
{
    MetalSetup s;
    // One draw through the device makes the objects the bare loop sends its messages with.
    s.device->DrawBuffers(s.indices, &s.stream, 1, &s.range, 1, s.declaration, s.bindings);
    // Held by reference, so the loop reads the current render encoder from the device's state on
    // each draw.
    MetalDeviceState& st = GetMetalDeviceState();
    // The handles are taken once, outside the loop. This works because the bare loop never steps
    // the frame, so the ring's current buffer stays the one chosen here.
    const mtl::Ref<mtl::Buffer> constants = s.device->GetConstantRing().buffers[s.device->GetConstantRing().currentIndex];
    const mtl::Ref<mtl::Buffer> indexBuffer = static_cast<IndexBufferMetal*>(s.indices)->buffer;
    const mtl::Ref<mtl::Texture> colorTexture = static_cast<RenderSurfaceMetal*>(st.activeTargets.color[0])->texture;
    const mtl::Ref<mtl::Texture> depthTexture = static_cast<RenderSurfaceMetal*>(st.activeTargets.depth)->texture;
    std::unordered_map<MetalPipelineKey, mtl::Ref<mtl::RenderPipelineState>, KeyHash, KeyEqual> cache;
    MetalPipelineKey key;
    memset(&key, 0, sizeof(key));
    key.declaration = static_cast<const VertexDeclarationMetal*>(s.declaration);
    cache.emplace(key, mtl::Ref<mtl::RenderPipelineState>());
    const uint64_t before = mtl::GetMessageCount();
    int64_t frames = 0;
    uint32_t offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // The key is cleared and rebuilt for each draw, so that this cost is part of the bare
            // time too.
            memset(&key, 0, sizeof(key));
            key.declaration = static_cast<const VertexDeclarationMetal*>(s.declaration);
            key.bindings = s.bindings;
            key.strides[0] = (uint8_t)s.stream.stride;
            // The device reads both formats from its targets' textures.
            key.colorFormats[0] = colorTexture->pixelFormat();
            key.depthFormat = depthTexture->pixelFormat();
            key.sampleCount = 1;
            key.fixedFunctionLayout = 1;
            // Keeps the compiler from dropping the lookup, whose result is not used otherwise.
            benchmark::DoNotOptimize(cache.find(key));
            // Steps 1024 bytes per draw and wraps at 512 KiB, so the offsets repeat every 512
            // draws. The highest is 523,264, and the fragment offset 960 bytes above it is still
            // below 524,288.
            offset = (offset + 1024) & 0x7FFFF;
            st.renderEncoder->setVertexBuffer(constants, offset, 0);
            st.renderEncoder->setFragmentBuffer(constants, offset + 960, 0);
            st.renderEncoder->drawIndexedPrimitives(mtl::kPrimitiveTypeTriangle, 3, mtl::kIndexTypeUInt16, indexBuffer, 0);
        }
        ++frames;
    }
    state.counters["ns_per_draw"] =
        benchmark::Counter((double)state.iterations() * kDraws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["messages_per_draw"] = (double)(mtl::GetMessageCount() - before) / (double)(frames * kDraws);
}
BENCHMARK(BM_MetalFixedFunctionDrawsBare)->Unit(benchmark::kMillisecond);

const int kSize = 2048;

std::vector<uint8_t> MipChain()
{
    // The levels from 2048x2048 down to 1x1 are 12 and hold 5,592,405 pixels, which at four bytes
    // each is 22,369,620 bytes.
    std::vector<uint8_t> data((size_t)CalculateMipChainSize(kSize, kSize, kTexFormatARGB32, CalculateMipMapCount(kSize, kSize, 1)));
    // Neighbouring bytes differ, so the channel reordering works on distinct values. The first
    // pixel is 0, 31, 62, 93.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 31);
    return data;
}

void BM_MetalUploadARGB32ThroughDevice(benchmark::State& state)
{
    MetalSetup s;
    const std::vector<uint8_t> data = MipChain();
    const int mips = CalculateMipMapCount(kSize, kSize, 1);
    const TextureID id = s.device->CreateTextureID();
    // Every iteration uploads to the same texture identifier, which is deleted after the loop
    // while the device still exists.
    for (auto _ : state)
        s.device->UploadTexture2D(id, kTexDim2D, data.data(), (int)data.size(), kSize, kSize, kTexFormatARGB32, mips, 0,
                                  0, 0);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
    s.device->DeleteTexture(id);
}
BENCHMARK(BM_MetalUploadARGB32ThroughDevice)->Unit(benchmark::kMillisecond);

void BM_MetalUploadARGB32Bare(benchmark::State& state)
{
    MetalSetup s;
    const std::vector<uint8_t> data = MipChain();
    const int mips = CalculateMipMapCount(kSize, kSize, 1);
    mtl::TextureDescriptor desc;
    desc.pixelFormat = mtl::kPixelFormatRGBA8Unorm;
    desc.width = desc.height = kSize;
    desc.mipmapLevelCount = (uint64_t)mips;
    mtl::Ref<mtl::Texture> texture = mtl::MakeObject<mtl::Texture>(desc);
    for (auto _ : state)
    {
        // Walks the packed chain from the largest level to the smallest. Each step's length comes
        // from the destination level's size, so the levels together must hold exactly as many
        // bytes as the source.
        const uint8_t* in = data.data();
        for (int level = 0; level < mips; ++level)
        {
            std::vector<uint8_t>& out = texture->WritableLevelBytes((uint64_t)level);
            const size_t pixels = out.size() / 4;
            for (size_t p = 0; p < pixels; ++p)
            {
                // Alpha moves from first to last: the source pixel 0, 31, 62, 93 is stored as 31,
                // 62, 93, 0.
                out[4 * p + 0] = in[4 * p + 1];
                out[4 * p + 1] = in[4 * p + 2];
                out[4 * p + 2] = in[4 * p + 3];
                out[4 * p + 3] = in[4 * p + 0];
            }
            in += pixels * 4;
        }
        benchmark::DoNotOptimize(texture->WritableLevelBytes(0).data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}
BENCHMARK(BM_MetalUploadARGB32Bare)->Unit(benchmark::kMillisecond);
} // namespace
