/*
 * Turns a description into a video frame file in two steps: one checks the description and builds
 * the frames in memory, the other encodes them and writes them to disk. A rejected description
 * stops the work before the file is opened, so a file already at that path stays as it was.
 */
#include "Tools/WriteVideoFrames/VideoFramesWriter.h"

#include <cstdio>

bool MakeVideoFrames(const VideoFramesDescription& d, ShellVideoFrames& video, std::string& error)
{
    // Zero frames are accepted, but a zero size or rate is not. The audio settings are checked
    // only when a tone is requested.
    if (d.width <= 0 || d.height <= 0 || d.width > kShellVideoMaxSide || d.height > kShellVideoMaxSide)
        error = "bad frame size";
    else if (d.frameCount < 0 || d.frameCount > kShellVideoMaxFrames || d.framesPerSecond <= 0 ||
             d.framesPerSecond > kShellVideoMaxRate)
        error = "bad frame count or rate";
    else if (d.toneHz > 0.0 && (d.audioRate < kShellVideoMinAudioRate || d.audioRate > kShellVideoMaxAudioRate ||
                                d.audioChannels <= 0 || d.audioChannels > kShellVideoMaxAudioChannels))
        error = "bad audio rate or channel count";
    else
    {
        video = MakeTestPatternVideo(d.width, d.height, d.frameCount, d.framesPerSecond);
        if (d.toneHz > 0.0)
            AddToneAudioTrack(video, d.audioRate, d.audioChannels, d.toneHz, d.toneAmplitude);
        return true;
    }
    return false;
}

bool WriteVideoFramesFile(const std::string& path, const VideoFramesDescription& description, std::string& error)
{
    ShellVideoFrames video;
    if (!MakeVideoFrames(description, video, error))
        return false;
    const std::vector<uint8_t> bytes = EncodeShellVideoFrames(video);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    // The result is kept so that the file is closed even after a short write. fclose flushes
    // buffered data and can fail itself, so both results count.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
