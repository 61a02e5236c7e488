// Reads arbitrary bytes as a whole movie file as the players open it: refused with a reason, or
// opened with a size in range, a sound track of one or two whole channels, frames of that many
// bytes at rising times, and a failure that always carries a reason; a rewind starts again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Shell/ShellMovieReader.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
void ReadFrames(ShellMovieReader& reader, int limit)
{
    ShellMovieFrame frame;
    double last = -1.0;
    for (int i = 0; i < limit && reader.ReadFrame(frame); ++i)
    {
        VELTO_FUZZ_CHECK(frame.width > 0 && frame.height > 0 && frame.width <= kShellMovieMaxSide &&
                             frame.height <= kShellMovieMaxSide,
                         "a frame of a bad size");
        VELTO_FUZZ_CHECK(frame.bgra.size() == size_t(frame.width) * size_t(frame.height) * 4, "pixels that do not fill the frame");
        VELTO_FUZZ_CHECK(frame.time > last && frame.time >= 0.0, "frame times that do not rise");
        last = frame.time;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GuardedBuffer buffer(data, size, GuardedBuffer::kGuardEnd);
    std::string error;
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::OpenMemory(buffer.Data(), size, error);
    if (!reader)
    {
        VELTO_FUZZ_CHECK(!error.empty(), "a refused movie without a reason");
        return 0;
    }
    VELTO_FUZZ_CHECK(reader->Width() > 0 && reader->Height() > 0 && reader->Width() <= kShellMovieMaxSide &&
                         reader->Height() <= kShellMovieMaxSide,
                     "a movie of a bad size");
    if (const auto& audio = reader->Audio())
    {
        VELTO_FUZZ_CHECK(audio->channels == 1 || audio->channels == 2, "a sound track of a bad channel count");
        VELTO_FUZZ_CHECK(audio->samples.size() % size_t(audio->channels) == 0, "samples that do not fill the channels");
        VELTO_FUZZ_CHECK(audio->Frames() <= size_t(kShellMovieMaxAudioFrames), "a sound track past its limit");
    }
    ReadFrames(*reader, 200);
    VELTO_FUZZ_CHECK(reader->Error().empty() || !reader->Rewind(), "a failed movie that went back");
    if (reader->Error().empty() && reader->Rewind())
        ReadFrames(*reader, 2);
    return 0;
}
