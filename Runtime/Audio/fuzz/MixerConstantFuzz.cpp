// Fuzz target of mixer constants. Input: byte 0 gives the start snapshot (low 7 bits, minus 8)
// and the suspend flag (bit 7); the rest is the block. A block that passes the check is built,
// mixed, moved through a transition, muted and torn down; every allocation must come back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/MixerConstantBuilder.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
AudioKit::System* s_System = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    AudioKit::GetKitSettings().threadFree = true;
    AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
    AudioKit::System_Create(&s_System);
    s_System->init(32, 0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The block is written (reference slots), so it is copied; 16-byte aligned like the asset's.
    std::vector<uint64_t> storage((size - 1 + 7) / 8 + 1, 0);
    memcpy(storage.data(), data + 1, size - 1);
    AudioMixerConstant constant{reinterpret_cast<uint8_t*>(storage.data()), size - 1};
    CountingMixerAllocator allocator;
    const int32_t start = int32_t(data[0] & 0x7f) - 8;
    AudioMixerMemory* memory = AudioMixerRuntime::CreateMemory(constant, s_System, allocator, start, data[0] & 0x80);
    if (!memory)
    {
        VELTO_FUZZ_CHECK(allocator.live == 0, "a refused constant allocates nothing");
        return 0;
    }
    s_System->mixFrames(512);
    const MixerLayout& layout = memory->layout;
    memory->snapshotIndex = int32_t(layout.snapshotCount - 1);
    memory->transitionTime = 0.5f;
    memory->transitionFraction = 0.0f;
    for (uint32_t g = 0; g < layout.groupCount; ++g)
        AudioMixerRuntime::SetGroupMuted(constant, *memory, int(g), g % 2 == 1);
    AudioMixerRuntime::UpdateBypass(constant, *memory);
    for (int frame = 0; frame < 3; ++frame)
    {
        AudioMixerRuntime::Update(constant, *memory, s_System, 0.2f, 1e-6f);
        s_System->mixFrames(256);
    }
    AudioMixerRuntime::GetGroupChannelGroup(constant, *memory, MixerConstantBuilder::GUIDOf(0));
    AudioMixerRuntime::DestroyMemory(memory, constant, s_System, allocator);
    VELTO_FUZZ_CHECK(allocator.live == 0, "every allocation of the runtime is freed");
    return 0;
}
