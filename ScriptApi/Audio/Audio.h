// Script API: the audio layer's script face: AudioSource, the global-volume AudioListener, the
// AudioClip asset with its sample-provider callbacks, and AudioSettings with its
// configuration-changed event. Everything but the defaults and the callback dispatch forwards to
// one internal call each.
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{

struct AudioSettings : ManagedObject
{
    struct AudioConfigurationChangeHandler : System::MulticastDelegate {};
    static inline Ref<AudioConfigurationChangeHandler> s_OnAudioConfigurationChanged;

    static void add_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler);
    static void remove_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler);
    // Called by the engine when the output configuration changed.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

struct AudioClip : Object
{
    struct PCMReaderCallback : System::MulticastDelegate {};
    struct PCMSetPositionCallback : System::MulticastDelegate {};
    Ref<PCMReaderCallback> m_PCMReaderCallback;
    Ref<PCMSetPositionCallback> m_PCMSetPositionCallback;

    float get_length();
    // Called by the engine (on the mixer thread) for a script-fed clip.
    void CallPCMReader(Ref<System::Array<float>> data);
    void CallPCMSetPosition(int32_t position);
};

struct AudioListener : Behaviour
{
    static float get_volume();
    static void set_volume(float volume);
};

struct AudioSource : Behaviour
{
    float get_volume();
    void set_volume(float volume);
    float get_pitch();
    void set_pitch(float pitch);
    Ref<AudioClip> get_clip();
    void set_clip(Ref<AudioClip> clip);
    void Play(uint64_t delay);
    void Play() { Play(0); }
    void Stop();
    void Pause();
    bool get_isPlaying();
    void PlayOneShot(Ref<AudioClip> clip, float volumeScale);
    void PlayOneShot(Ref<AudioClip> clip) { PlayOneShot(clip, 1.0f); }
    void set_playOnAwake(bool value);
    bool get_loop();
    void set_loop(bool value);
};

} // namespace VeltoEngine
