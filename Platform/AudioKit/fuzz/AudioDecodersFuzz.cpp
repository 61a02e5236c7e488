// Arbitrary bytes as sound data: the WAV, raw and Ogg Vorbis readers and the container probe
// either refuse them with an error and no reader, or read frames within what the bytes hold, the
// same again from the start, naming damage in at most one warning.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/AudioKit/AudioDecoders.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

using namespace AudioKit;

namespace
{
const uint64_t kMaxFramesRead = 1 << 17;
int g_Warnings = 0; // the kit's warnings

// Reads on from where the decoder is, up to a limit: the frames read, and a hash of their bits.
uint64_t ReadPass(Decoder* decoder, std::vector<float>& frames, uint64_t limit, uint64_t* hash)
{
    const size_t channels = size_t(decoder->GetFormat().channels);
    uint64_t total = 0;
    *hash = 1469598103934665603ull;
    uint32_t got = 0;
    do
    {
        if (decoder->Read(frames.data(), 4096, &got) != kOK)
            break;
        VELTO_FUZZ_CHECK(got <= 4096, "no more frames than asked");
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frames.data());
        for (size_t i = 0; i < size_t(got) * channels * sizeof(float); ++i)
            *hash = (*hash ^ bytes[i]) * 1099511628211ull;
        total += got;
    } while (got > 0 && total < limit);
    return total;
}

void ReadThrough(Decoder* decoder, uint32_t sourceBytes, bool lengthBounded)
{
    const DecodedFormat& format = decoder->GetFormat();
    VELTO_FUZZ_CHECK(format.channels >= 1 && format.channels <= kMaxSoundChannels, "channel count in range");
    VELTO_FUZZ_CHECK(format.rate >= kMinSoundRate && format.rate <= kMaxSoundRate, "rate in range");
    if (lengthBounded)
        VELTO_FUZZ_CHECK(format.frames * uint64_t(format.channels) <= sourceBytes, "stated frames fit the bytes");
    std::vector<float> frames(size_t(4096) * size_t(format.channels));
    uint64_t first = 0, middle = 0, again = 0;
    const uint64_t firstFrames = ReadPass(decoder, frames, kMaxFramesRead, &first);
    decoder->SeekFrame(format.frames / 2);
    ReadPass(decoder, frames, kMaxFramesRead / 4, &middle);
    // Back at the start, the same frames as the first time.
    if (decoder->SeekFrame(0) == kOK)
    {
        const uint64_t againFrames = ReadPass(decoder, frames, kMaxFramesRead, &again);
        VELTO_FUZZ_CHECK(againFrames == firstFrames && again == first, "the start again reads as the first time");
    }
}

void TryOpen(const uint8_t* data, size_t size, const DecoderRequest& request, bool lengthBounded)
{
    MemoryByteSource source(data, uint32_t(size));
    Decoder* decoder = nullptr;
    const int warnedBefore = g_Warnings;
    const Result result = OpenDecoder(&source, request, &decoder);
    VELTO_FUZZ_CHECK((result == kOK) == (decoder != nullptr), "a reader exactly on success");
    if (decoder == nullptr)
        return;
    ReadThrough(decoder, uint32_t(size), lengthBounded);
    DeleteDecoder(decoder);
    VELTO_FUZZ_CHECK(g_Warnings - warnedBefore <= 1, "damage named in one line at most");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GetKitSettings().warningCallback = [](const char*) { ++g_Warnings; };
    if (size > (1u << 20))
        return 0;
    GuardedBuffer bytes(data, size, GuardedBuffer::kGuardEnd);
    DecoderRequest request;
    for (int type : {int(kSoundTypeWAV), int(kSoundTypeOggVorbis), int(kSoundTypeUnknown), int(kSoundTypeContainer),
                     int(kSoundTypeMPEG), int(kSoundTypeXM)})
    {
        request.suggestedType = type;
        TryOpen(bytes.Data(), size, request, type == kSoundTypeWAV);
    }
    // Raw data, its shape taken from the first byte.
    if (size > 0)
    {
        request.suggestedType = kSoundTypeRaw;
        request.mode = kModeOpenRaw;
        request.channels = 1 + (data[0] & 3);
        request.format = 1 + ((data[0] >> 2) % 5);
        request.rate = (data[0] & 0x80) ? 44100 : 0;
        TryOpen(bytes.Data(), size, request, true);
    }
    return 0;
}
