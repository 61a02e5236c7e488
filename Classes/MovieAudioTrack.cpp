/*
 * Plays a movie's sound by giving the audio kit a user-fed PCM stream whose callbacks pull samples
 * from the track. Start builds a heap Source that both callbacks reach through the sound's user
 * data; its atomic position is advanced by each read and overwritten by a seek. Stop takes things
 * down in a fixed order: channel, sound, then Source.
 */
#include "Classes/MovieAudioTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

int MovieAudioTrack::Read(AudioKit::Sound* sound, void* data, unsigned int bytes)
{
    void* user = nullptr;
    sound->getUserData(&user);
    Source* source = static_cast<Source*>(user);
    // Zeroed first, so a missing source or a short read leaves silence in the rest of the buffer.
    std::memset(data, 0, bytes);
    if (!source)
        return AudioKit::kOK;
    ShellMovieAudio& track = *source->track;
    // Samples are 16 bits, so 4096 bytes of stereo are 1024 frames. Start refuses a channel count
    // of 0, which would divide by zero here.
    const uint64_t wanted = bytes / (size_t(track.channels) * 2);
    const uint64_t at = source->position.load(std::memory_order_relaxed);
    // Past the end the stream is silence until the movie stops it.
    const uint64_t count = track.Read(at, static_cast<int16_t*>(data), size_t(wanted));
    source->position.store(at + wanted, std::memory_order_relaxed);
    // Counts frames really delivered, while the position moves by all those asked for. Start does
    // not reset the counter, so it runs on across tracks.
    source->framesRead->fetch_add(count, std::memory_order_relaxed);
    return AudioKit::kOK;
}

int MovieAudioTrack::SetPosition(AudioKit::Sound* sound, int, unsigned int position, uint32_t unit)
{
    void* user = nullptr;
    sound->getUserData(&user);
    if (user && unit == AudioKit::kTimeUnitPCM)
        static_cast<Source*>(user)->position.store(position, std::memory_order_relaxed);
    return AudioKit::kOK;
}

bool MovieAudioTrack::Start(const std::shared_ptr<ShellMovieAudio>& track, double seconds, bool paused)
{
    // The old sound has to be released before m_Source is replaced, since its callbacks hold a raw
    // pointer to that Source.
    Stop();
    AudioManager* manager = GetAudioManagerIfExists();
    AudioKit::System* system = manager ? manager->GetFMODSystem() : nullptr;
    if (!track || track->channels <= 0 || track->rate <= 0 || !system)
        return false;
    m_Source = std::make_unique<Source>();
    m_Source->track = track;
    m_Source->framesRead = &m_FramesRead;
    // In frames: 1.5 s at 44100 Hz starts at 66150, and a negative time starts at 0.
    m_Source->position = uint64_t(std::max(0.0, seconds) * track->rate);
    // The length set below is cut to whole frames: for stereo, 4294967295 becomes 4294967292, a
    // multiple of 4.
    AudioKit::CreateSoundExInfo info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    // Endless: seeks move the track's own position, and the movie stops it at its end.
    info.length = 0xFFFFFFFFu - 0xFFFFFFFFu % uint32_t(track->channels * 2);
    info.numChannels = track->channels;
    info.defaultFrequency = track->rate;
    info.format = AudioKit::kFormatPCM16;
    info.decodeBufferSize = 1024;
    info.pcmReadCallback = &MovieAudioTrack::Read;
    info.pcmSetPosCallback = &MovieAudioTrack::SetPosition;
    info.userData = m_Source.get();
    const uint32_t mode = AudioKit::kModeOpenUser | AudioKit::kModeCreateStream | AudioKit::kModeSoftware |
                          AudioKit::kMode2D | AudioKit::kModeLoopOff;
    if (system->createSound(nullptr, mode, &info, &m_Sound) != AudioKit::kOK || !m_Sound)
    {
        ErrorString("The movie's audio track could not be opened");
        m_Sound = nullptr;
        m_Source.reset();
        return false;
    }
    // Begun paused so that the group and volume are in place before anything is heard.
    if (system->playSound(AudioKit::kChannelFree, m_Sound, true, &m_Channel) != AudioKit::kOK || !m_Channel)
    {
        ErrorString("The movie's audio track could not be played");
        Stop();
        return false;
    }
    if (AudioKit::ChannelGroup* group = manager->GetChannelGroup_NoFX_UseVolume())
        m_Channel->setChannelGroup(group);
    m_Channel->setVolume(m_Volume);
    m_Channel->setPaused(paused);
    return true;
}

void MovieAudioTrack::Stop()
{
    if (m_Channel)
        m_Channel->stop();
    m_Channel = nullptr;
    // The kit takes no more reads once the sound is released: the track can go after it.
    if (m_Sound)
        m_Sound->release();
    m_Sound = nullptr;
    m_Source.reset();
}

void MovieAudioTrack::SetPaused(bool paused)
{
    if (m_Channel)
        m_Channel->setPaused(paused);
}

void MovieAudioTrack::Seek(double seconds)
{
    // Given in PCM frames, the one unit SetPosition acts on.
    if (m_Channel && m_Source)
        m_Channel->setPosition(unsigned(std::max(0.0, seconds) * m_Source->track->rate), AudioKit::kTimeUnitPCM);
}

void MovieAudioTrack::SetVolume(float volume)
{
    // NaN or infinity is dropped and the previous volume stays.
    if (!std::isfinite(volume))
        return;
    m_Volume = volume;
    if (m_Channel)
        m_Channel->setVolume(volume);
}
