// Reads arbitrary bytes as a whole movie file as the players open it: refused with a reason, or
// opened with a size in range (none for sound alone), a sound track of one or two channels read from its start and from
// a later place, frames of that many bytes at rising times, and a failure that always carries a
// reason; a rewind starts again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A second from the start, a second from two seconds on, and the start again.
void ReadSound(ShellMovieAudio& audio)
{
    VELTO_FUZZ_CHECK(audio.channels == 1 || audio.channels == 2, "a sound track of a bad channel count");
    VELTO_FUZZ_CHECK(audio.rate >= 8000 && audio.rate <= 192000, "a sound track of a bad rate");
    const size_t frames = size_t(audio.rate);
    std::vector<int16_t> samples(frames * size_t(audio.channels));
    for (uint64_t at : {uint64_t(0), uint64_t(frames) * 2, uint64_t(0)})
        VELTO_FUZZ_CHECK(audio.Read(at, samples.data(), frames) <= frames, "more sound than was asked for");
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
    // A movie of sound alone has no size.
    const bool sized = reader->Width() > 0 && reader->Height() > 0 && reader->Width() <= kShellMovieMaxSide &&
                       reader->Height() <= kShellMovieMaxSide;
    VELTO_FUZZ_CHECK(sized || (reader->Width() == 0 && reader->Height() == 0 && reader->Audio()), "a movie of a bad size");
    if (const auto& audio = reader->Audio())
        ReadSound(*audio);
    ReadFrames(*reader, 200);
    VELTO_FUZZ_CHECK(reader->Error().empty() || !reader->Rewind(), "a failed movie that went back");
    if (reader->Error().empty() && reader->Rewind())
        ReadFrames(*reader, 2);
    return 0;
}
