// A movie's audio track played through the audio module: a stream of the kit that the mixer
// pulls, reading the track (decoded as it goes) from the position the movie's clock sets, on the group that
// follows the listener volume without effects. Main thread, except the read, which runs on the
// mixer's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Platform/Shell/ShellMovieReader.h"

namespace AudioKit
{
class Channel;
class Sound;
} // namespace AudioKit

class MovieAudioTrack
{
public:
    MovieAudioTrack() = default;
    MovieAudioTrack(const MovieAudioTrack&) = delete;
    MovieAudioTrack& operator=(const MovieAudioTrack&) = delete;
    ~MovieAudioTrack() { Stop(); }

    // Starts the track at the given time, paused or not; false (nothing plays) without a track
    // or without a running audio system.
    bool Start(const std::shared_ptr<ShellMovieAudio>& track, double seconds, bool paused);
    void Stop();
    void SetPaused(bool paused);
    void Seek(double seconds);
    // Kept for a track started later.
    void SetVolume(float volume);
    bool IsPlaying() const { return m_Channel != nullptr; }
    // Sample frames the mixer has taken so far.
    uint64_t FramesRead() const { return m_FramesRead.load(std::memory_order_relaxed); }

private:
    struct Source
    {
        std::shared_ptr<ShellMovieAudio> track;
        std::atomic<uint64_t> position{0};
        std::atomic<uint64_t>* framesRead = nullptr;
    };
    static int Read(AudioKit::Sound* sound, void* data, unsigned int bytes);
    static int SetPosition(AudioKit::Sound* sound, int subsound, unsigned int position, uint32_t unit);

    std::unique_ptr<Source> m_Source;
    AudioKit::Sound* m_Sound = nullptr;
    AudioKit::Channel* m_Channel = nullptr;
    float m_Volume = 1.0f;
    std::atomic<uint64_t> m_FramesRead{0};
};
