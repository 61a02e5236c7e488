// velto_write_video_frames [--tone <hz>] [--audio-rate <n>] [--channels <n>] <file> <width> <height>
// <frames> <fps>: writes the moving test pattern (and a tone as the audio track) as a video frame file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tools/WriteVideoFrames/VideoFramesWriter.h"

namespace
{
// Accepts the text only if strtod uses all of it: "12x" fails because end stops at the x, and an
// empty string fails because end never moves.
bool Number(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--tone <hz>] [--audio-rate <n>] [--channels <n>] <file> <width> <height> <frames> <fps>\n",
                 program);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    VideoFramesDescription d;
    int i = 1;
    // Options are read in name and value pairs and must come before the file name; the first
    // argument without a leading "--" ends the loop.
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2)
    {
        double v = 0;
        if (!Number(argv[i + 1], v))
            return Usage(argv[0]);
        if (std::strcmp(argv[i], "--tone") == 0)
            d.toneHz = v;
        else if (std::strcmp(argv[i], "--audio-rate") == 0)
            d.audioRate = int(v);
        else if (std::strcmp(argv[i], "--channels") == 0)
            d.audioChannels = int(v);
        else
            return Usage(argv[0]);
    }
    // Exactly five arguments must remain: the file at argv[i], then width, height, frames and
    // rate.
    if (argc - i != 5)
        return Usage(argv[0]);
    double w, h, n, fps;
    if (!Number(argv[i + 1], w) || !Number(argv[i + 2], h) || !Number(argv[i + 3], n) || !Number(argv[i + 4], fps))
        return Usage(argv[0]);
    // Fractions are cut off, so a rate of 29.97 becomes 29. Ranges are checked later by
    // MakeVideoFrames, whose refusal gives exit code 1 rather than the usage code 2.
    d.width = int(w);
    d.height = int(h);
    d.frameCount = int(n);
    d.framesPerSecond = int(fps);
    std::string error;
    if (!WriteVideoFramesFile(argv[i], d, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
