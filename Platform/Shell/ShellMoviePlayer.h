// The platform's full-screen movie player, as a stand-in: no codec is used. A player is made for a
// file URL of a movie that exists (other URLs make none); its view shows nothing, and the end of
// playback or leaving full screen is posted when a test or the shell says so.
#pragma once

#include <memory>
#include <string>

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

    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::string url;
    int controlStyle = 0;
    int scalingMode = 0;
    bool prepared = false;
    bool playing = false;
    bool stopped = false;
};
