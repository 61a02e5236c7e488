// Procedural textures: a 1024x1024 output rendered by our kit beside a bare loop computing the same
// checker into the same buffer; one frame integrating 41 finished 512x512 RGBA32 records beside 41
// bare device uploads of the same pixels in the same format (the device copies what it is given).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "bench/BenchPaired.h"

namespace
{
using namespace ProceduralKit;

// Times two procedural texture paths against plain code doing the same job, each pair inside one
// benchmark so that a ratio comes out. The render pair uses LinkedChecker, which writes a small
// package in memory, links it and makes an engine handle from the result. The integration pair
// uses StartEngine, which installs a CopyingDevice as the graphics device, so that an upload costs
// a memory copy on both sides. There the preparation step queues finished records and the system's
// update consumes them.
const int kSize = 1024;
const int kRecordSize = 512;

// A device whose uploads copy the pixels, as a driver takes them.
class CopyingDevice : public RecordingGfxDevice
{
public:
    // One buffer serves every upload and never shrinks. After the first 512x512 RGBA32 image of
    // 1,048,576 bytes, further uploads of that size cost a memcpy and no allocation.
    void UploadTexture2D(TextureID, int, const uint8_t* data, int size, int, int, int, int, uint32_t, int,
                         int) override
    {
        if (store.size() < size_t(size))
            store.resize(size_t(size));
        std::memcpy(store.data(), data, size_t(size));
    }
    std::vector<uint8_t> store;
};

// The library may call a benchmark function several times while it settles on an iteration count,
// so the setup runs once and later calls get the same device back.
CopyingDevice* StartEngine()
{
    static CopyingDevice* device = nullptr;
    if (device)
        return device;
    // Naming the registration keeps the linker from dropping it. It has to be there before the
    // class system starts, since textures are produced through that system later.
    KeepRegistrationsLinked({&RegisterClass_ProceduralTexture});
    StartClassSystem();
    device = new CopyingDevice();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    GetGfxCaps().maxTextureSize = 16384;
    SetSubstanceSystem(new SubstanceSystem(false));
    return device;
}

// Owns the three handles for its whole lifetime. They are built in a chain, context, linker,
// engine, with the package bytes kept alive until the constructor ends, past the link that
// consumes them.
struct LinkedChecker
{
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    EngineHandle* engine = nullptr;
    uint32_t output = 0;
    LinkedChecker()
    {
        static const PackageOutputSpec outputs[] = {{10, kChannelColor, kPatternChecker}};
        static const PackageInputSpec inputs[] = {{20, "scale", kInputFloat1, 1, 64, {16, 0, 0, 0}}};
        const PackageGraphSpec graph{"tiles", outputs, 1, inputs, 1};
        const std::vector<uint8_t> package = WritePackage(&graph, 1);
        CreateLinkerContext(&context, kApiVersion, kPlatform);
        CreateLinkerHandle(&linker, context);
        PushAssemblyMemory(linker, package.data(), uint32_t(package.size()));
        Shuffle layout{};
        // An identity layout: entry k takes channel k of output 10, so entry 0 reads channel 0 and
        // entry 3 reads channel 3.
        for (uint32_t k = 0; k < 4; ++k)
            layout.entries[k] = {10, k, 0.0f, 1.0f};
        CreateOutputWithShuffle(linker, &output, 0, 1, 2, &layout);
        SelectOutputs(linker, 1, 10);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        Link(linker, &data, &size);
        CreateEngineHandle(&engine, GetDevice(), data, size, nullptr);
    }
    ~LinkedChecker()
    {
        // Released in reverse order of creation: the engine was made from data the linker
        // returned, and the linker was made from the context.
        ReleaseEngineHandle(engine);
        ReleaseLinkerHandle(linker);
        ReleaseLinkerContext(context);
    }
};

void BM_KitRenderBesideBarePatternLoop(benchmark::State& state)
{
    LinkedChecker checker;
    std::vector<uint8_t> pixels(ComputeChainBytes(kSize, kSize, 1));
    // The 16 repeats the starting value of the graph's "scale" input; changing one without the
    // other would make the two sides draw different checkers.
    PatternParams params{kPatternChecker, kChannelColor, 0.0f, 16.0f, 0, {1, 1, 1, 1}};
    RunPaired(
        state, "engine/bare",
        [&] {
            RenderOutput(checker.engine, checker.output, kSize, kSize, 1, 0, pixels.data(), pixels.size());
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            uint8_t* at = pixels.data();
            for (int y = 0; y < kSize; ++y)
            {
                // Samples at pixel centres: row 0 gives 0.5 / 1024 and row 1023 gives 1023.5 /
                // 1024, so v stays strictly between 0 and 1.
                const float v = (float(y) + 0.5f) / float(kSize);
                for (int x = 0; x < kSize; ++x)
                {
                    float value[4];
                    EvaluatePattern(params, (float(x) + 0.5f) / float(kSize), v, value);
                    // Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.0
                    // becomes 255.5, cut to 255. The clamp keeps the conversion to a byte in
                    // range.
                    for (int k = 0; k < 4; ++k)
                        *at++ = uint8_t(std::min(1.0f, std::max(0.0f, value[k])) * 255.0f + 0.5f);
                }
            }
            benchmark::DoNotOptimize(pixels.data());
        });
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_KitRenderBesideBarePatternLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IntegrateFortyOneBesideBareUploads(benchmark::State& state)
{
    CopyingDevice* device = StartEngine();
    SubstanceSystem& system = *GetSubstanceSystem();
    // Taken from the system's own per-update constant, so the batch follows it if it changes.
    const int records = SubstanceSystem::kIntegrationsPerUpdate;
    const size_t bytes = size_t(CalculateMipChainSize(kRecordSize, kRecordSize, kTexFormatRGBA32, 1));
    std::vector<ProceduralTexture*> textures;
    for (int i = 0; i < records; ++i)
    {
        ProceduralTexture* t = Object::Produce<ProceduralTexture>(MemoryLabel::Texture);
        t->Reset();
        t->m_Format = 1;
        t->Awake(kDidLoadFromDisk);
        textures.push_back(t);
    }
    // The bare uploads read 41 buffers of their own, filled beside the records', so both read
    // memory in the same state.
    std::vector<std::vector<uint8_t>> bare{size_t(records)};
    for (std::vector<uint8_t>& buffer : bare)
        buffer.resize(bytes);
    RunPairedPrepared(
        state, "engine/bare",
        [&] {
            for (int i = 0; i < records; ++i)
            {
                std::memset(bare[size_t(i)].data(), 0x3C, bytes);
                // Made anew for each round because the record is handed to the system by
                // AppendFinished and is not freed here.
                SubstanceRecord* record = new SubstanceRecord();
                SubstanceTextureOutput output;
                output.pixels = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Substance, bytes));
                std::memset(output.pixels, 0x3C, bytes);
                output.width = output.height = uint16_t(kRecordSize);
                output.mipCount = 1;
                record->outputs[textures[size_t(i)]] = output;
                system.AppendFinished(record);
            }
        },
        [&] { system.Update(false); },
        [&] {
            for (int i = 0; i < records; ++i)
                device->UploadTexture2D(textures[size_t(i)]->GetTextureID(), 2, bare[size_t(i)].data(), int(bytes),
                                        kRecordSize, kRecordSize, kTexFormatRGBA32, 1, 0, 0, 0);
        });
    state.SetItemsProcessed(state.iterations() * records);
    for (ProceduralTexture* t : textures)
        DeleteObject(t);
}
BENCHMARK(BM_IntegrateFortyOneBesideBareUploads)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
