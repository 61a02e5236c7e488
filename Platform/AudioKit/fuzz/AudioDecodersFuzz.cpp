// Arbitrary bytes as sound data: the WAV, raw and Ogg Vorbis readers and the container probe
// either refuse them with an error and no reader, or read frames within what the bytes hold.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/AudioKit/AudioDecoders.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

using namespace AudioKit;

namespace
{
const uint32_t kMaxFramesRead = 1 << 18;

void ReadThrough(Decoder* decoder, uint32_t sourceBytes, bool lengthBounded)
{
    const DecodedFormat& format = decoder->GetFormat();
    VELTO_FUZZ_CHECK(format.channels >= 1 && format.channels <= kMaxSoundChannels, "channel count in range");
    VELTO_FUZZ_CHECK(format.rate >= kMinSoundRate && format.rate <= kMaxSoundRate, "rate in range");
    if (lengthBounded)
        VELTO_FUZZ_CHECK(format.frames * uint64_t(format.channels) <= sourceBytes, "stated frames fit the bytes");
    std::vector<float> frames(size_t(4096) * size_t(format.channels));
    uint64_t total = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        uint32_t got = 0;
        do
        {
            if (decoder->Read(frames.data(), 4096, &got) != kOK)
                break;
            VELTO_FUZZ_CHECK(got <= 4096, "no more frames than asked");
            total += got;
        } while (got > 0 && total < kMaxFramesRead);
        decoder->SeekFrame(pass == 0 ? format.frames / 2 : 0);
    }
}

void TryOpen(const uint8_t* data, size_t size, const DecoderRequest& request, bool lengthBounded)
{
    MemoryByteSource source(data, uint32_t(size));
    Decoder* decoder = nullptr;
    const Result result = OpenDecoder(&source, request, &decoder);
    VELTO_FUZZ_CHECK((result == kOK) == (decoder != nullptr), "a reader exactly on success");
    if (decoder == nullptr)
        return;
    ReadThrough(decoder, uint32_t(size), lengthBounded);
    DeleteDecoder(decoder);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
