// Reads arbitrary bytes as a whole video frame file: refused with a reason, or read with pixels
// exactly filling the frames the header counts and samples filling the audio track.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Shell/ShellVideoFrames.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GuardedBuffer buffer(data, size, GuardedBuffer::kGuardEnd);
    ShellVideoFrames frames;
    std::string error;
    if (!ReadShellVideoFrames(buffer.Data(), size, frames, error))
    {
        VELTO_FUZZ_CHECK(!error.empty() && frames.pixels.empty(), "a refused file kept pixels or gave no reason");
        return 0;
    }
    VELTO_FUZZ_CHECK(frames.pixels.size() == frames.FrameBytes() * size_t(frames.frameCount),
                     "pixels that do not fill the frames");
    VELTO_FUZZ_CHECK(frames.audioChannels == 0 ? frames.audio.empty()
                                               : frames.audio.size() == frames.AudioFrames() * size_t(frames.audioChannels),
                     "samples that do not fill the audio track");
    VELTO_FUZZ_CHECK(EncodeShellVideoFrames(frames).size() == size, "a read file that does not write back whole");
    return 0;
}
