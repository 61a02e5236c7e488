// The platform's full-screen movie player, as a stand-in over the shell's movie readers
// (ShellMovieReader.h: video frame files and MP4, MOV and M4V movies). A player is made for a file
// URL of a movie it can read; other URLs make none, and a file it cannot read makes none with one
// logged error naming the file. Its clock moves on while it plays (Advance, from the display
// link's frames), decoding the frames up to the clock into the picture its view shows; at the end
// of the movie, and when its frames fail (one logged error naming the file), the end of playback
// is posted. A sound that cannot be decoded is told the same way, once, and the picture plays on.
#pragma once

#include <memory>
#include <string>

#include "Platform/Shell/ShellMovieReader.h"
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
    // Moves the clock on while playing and shows the newest frame due; reaching the end, or
    // frames that fail, stops and posts the end of playback.
    void Advance(double seconds);
    double Duration() const { return reader ? reader->Duration() : 0.0; }
    // Null without a sound track.
    std::shared_ptr<ShellMovieAudio> Audio() const { return reader ? reader->Audio() : nullptr; }
    // The frame the view shows (empty before the first), and how many frames were shown.
    const ShellMovieFrame& Picture() const { return m_Picture; }
    int FramesShown() const { return m_FramesShown; }

    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::string url;
    std::unique_ptr<ShellMovieReader> reader;
    double currentTime = 0.0;
    int controlStyle = 0;
    int scalingMode = 0;
    bool prepared = false;
    bool playing = false;
    bool stopped = false;

private:
    void End();
    void LogSoundError();
    // Reads frames until the next one lies past the clock.
    bool ShowFramesDue();

    ShellMovieFrame m_Picture;
    ShellMovieFrame m_Next;
    bool m_HasNext = false;
    bool m_FramesEnded = false;
    int m_FramesShown = 0;
};
