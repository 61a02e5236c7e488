// Video playback into a view or, frame by frame, into a texture the renderer samples. The
// platform's player and asset reader are stand-ins over the shell's movie readers: a file URL
// names a movie (an MP4, MOV or M4V file, or a video frame file; Platform/Shell/ShellMovieReader.h);
// other URLs are streams, which play to a view but give no frames. The player's clock moves on the
// display link's frames (AdvanceVideoPlayers), and a file's audio track plays through the audio
// module while the player plays. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Classes/CMVideoSampling.h"
#include "Classes/MovieAudioTrack.h"
#include "Platform/Shell/ShellMovieReader.h"
#include "Platform/Shell/ShellViews.h"

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() {}
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
};

// The view a player shows into.
class VideoPlayerView : public ShellView
{
public:
    class VideoPlayer* player = nullptr;
};

class VideoPlayer
{
public:
    static bool CanPlayToTexture(const std::string& url);

    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;
    // Loads the asset; readiness follows on the next run-loop turn (at once without a running
    // application). False when no asset can be made of the URL.
    bool LoadVideo(const std::string& url);
    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    // Whole seconds: 2.4 seeks to 2.
    void SeekTo(float seconds);
    void SeekToTimestamp(double seconds);
    // The texture of the frame at the player's time, decoded only when the time moved on; 0 when
    // there is none.
    TextureID CurFrameTexture();
    bool SetAudioVolume(float volume);
    bool ReadyToPlay() const { return m_PlayerReady; }
    int VideoWidth() const { return m_VideoWidth; }
    int VideoHeight() const { return m_VideoHeight; }
    double DurationSeconds() const { return m_Duration; }
    void UnloadPlayer();

    // The player's clock, as the platform's advances while it plays; at the end the delegate
    // hears that the video finished.
    void AdvancePlayerTime(double seconds);
    double PlayerTime() const { return m_PlayerTime; }
    float Rate() const { return m_Rate; }
    // Frames turned into textures (each a decode).
    int DecodedFrames() const { return m_Decoded; }
    const MovieAudioTrack& GetAudioTrack() const { return m_Audio; }

    VideoPlayerDelegate* delegate = nullptr;

private:
    void PrepareAsset();
    void BecomeReady();
    bool Play(VideoPlayerView* view);
    bool PrepareReader();
    void CleanupTextureCache();
    void ReportError(const std::string& text, const char* category) const;
    // The asset's sound failure, if one is still untold.
    void ReportSoundError(const char* category);
    void SetRate(float rate);

    std::string m_URL;
    bool m_IsFile = false;
    std::unique_ptr<ShellMovieReader> m_Asset;
    bool m_HasPlayer = false;
    // The texture path's reader exists (it reads the asset's frames from the first).
    bool m_HasReader = false;
    bool m_Reading = false;
    // The frame taken last, shown once its time has come.
    ShellMovieFrame m_Held;
    CMVideoSampling m_Sampling;
    // The held frame, bottom row first.
    ShellSampleBuffer m_Frame;
    MovieAudioTrack m_Audio;
    TextureID m_Texture = 0;
    double m_Duration = 0.0;
    double m_CurTime = 0.0;
    double m_CurFrameTimestamp = 0.0;
    double m_LastFrameTimestamp = 0.0;
    double m_PlayerTime = 0.0;
    float m_Rate = 0.0f;
    int m_VideoWidth = 0, m_VideoHeight = 0;
    int m_Decoded = 0;
    bool m_PlayerReady = false, m_AssetReady = false, m_ItemReady = false;
    bool m_Unloaded = false;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

// Moves the clock of every playing player on by the given seconds (the display link's frame).
void AdvanceVideoPlayers(double seconds);

// Set by a route change of the audio session and never cleared: texture players whose rate fell
// to 0 play again on their next frame request.
void VideoPlayerAudioRouteChanged();
