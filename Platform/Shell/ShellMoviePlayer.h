// The platform's full-screen movie player, as a stand-in: no codec is used. A player is made for a
// file URL of a video frame file (ShellVideoFrames.h; other URLs and files make none, logged); its
// view shows nothing. Its clock moves on while it plays (Advance, from the display link's frames),
// and at the end of the movie the end of playback is posted.
#pragma once

#include <memory>
#include <string>

#include "Platform/Shell/ShellVideoFrames.h"
#include "Platform/Shell/ShellViews.h"

extern const char kShellMoviePlaybackDidFinishNotification[];
extern const char kShellMovieDidExitFullscreenNotification[];
extern const char kShellAudioRouteChangeNotification[];

class ShellMoviePlayer
{
public:
    // Null when the URL names no playable file.
    static std::unique_ptr<ShellMoviePlayer> Create(const std::string& url);

    void PrepareToPlay() { prepared = true; }
    void Play() { playing = true; }
    void Pause() { playing = false; }
    void Stop() { playing = false; stopped = true; }
    // Posts the playback-finished notification with the player as object.
    void FinishForTests();
    // Moves the clock on while playing; reaching the end stops and posts the end of playback.
    void Advance(double seconds);
    double Duration() const { return media ? media->DurationSeconds() : 0.0; }

    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::string url;
    std::shared_ptr<const ShellVideoFrames> media;
    double currentTime = 0.0;
    int controlStyle = 0;
    int scalingMode = 0;
    bool prepared = false;
    bool playing = false;
    bool stopped = false;
};
