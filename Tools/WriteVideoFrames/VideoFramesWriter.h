// Tools: video frame files of the synthetic frame source, made from a description.
#pragma once

#include <string>

#include "Platform/Shell/ShellVideoFrames.h"

struct VideoFramesDescription
{
    int width = 16;
    int height = 16;
    int frameCount = 30;
    int framesPerSecond = 30;
    // A tone as the audio track when above 0.
    double toneHz = 0.0;
    double toneAmplitude = 0.5;
    int audioRate = 48000;
    int audioChannels = 2;
};

// False, with the reason, for a description the file format cannot hold.
bool MakeVideoFrames(const VideoFramesDescription& description, ShellVideoFrames& video, std::string& error);
bool WriteVideoFramesFile(const std::string& path, const VideoFramesDescription& description, std::string& error);
