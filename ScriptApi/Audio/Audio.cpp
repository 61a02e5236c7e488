// Script API: AudioSettings, AudioClip, AudioListener and AudioSource.
#include "ScriptApi/Audio/Audio.h"

#include "Platform/Managed/ManagedEngineClasses.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Connects the script-side audio classes to the engine's native audio. Calls go down through the
// internal call objects, each bound to a managed signature string, and most methods only convert
// their arguments and results on the way. Calls come up through delegates: the engine invokes the
// configuration event or a clip's sample callbacks, which do nothing while no delegate is set. The
// registrations at the end publish the methods and delegate fields to the runtime under their
// managed names.
ManagedInternalCall<float (*)(AudioClip*)> s_ClipGetLength("VeltoEngine.AudioClip::get_length()");
ManagedInternalCall<float (*)()> s_ListenerGetVolume("VeltoEngine.AudioListener::get_volume()");
ManagedInternalCall<void (*)(float)> s_ListenerSetVolume("VeltoEngine.AudioListener::set_volume(System.Single)");
ManagedInternalCall<float (*)(AudioSource*)> s_GetVolume("VeltoEngine.AudioSource::get_volume()");
ManagedInternalCall<void (*)(AudioSource*, float)> s_SetVolume("VeltoEngine.AudioSource::set_volume(System.Single)");
ManagedInternalCall<float (*)(AudioSource*)> s_GetPitch("VeltoEngine.AudioSource::get_pitch()");
ManagedInternalCall<void (*)(AudioSource*, float)> s_SetPitch("VeltoEngine.AudioSource::set_pitch(System.Single)");
// Returns a plain Object pointer, which is why get_clip has to cast the result to AudioClip.
ManagedInternalCall<Object* (*)(AudioSource*)> s_GetClip("VeltoEngine.AudioSource::get_clip()");
ManagedInternalCall<void (*)(AudioSource*, AudioClip*)> s_SetClip("VeltoEngine.AudioSource::set_clip(VeltoEngine.AudioClip)");
ManagedInternalCall<void (*)(AudioSource*, uint64_t)> s_Play("VeltoEngine.AudioSource::Play(System.UInt64)");
ManagedInternalCall<void (*)(AudioSource*)> s_Stop("VeltoEngine.AudioSource::Stop()");
// The signature names the source as an explicit parameter, unlike its neighbours, where the
// instance is implied. The string has to match the registered name exactly, so it can't be
// shortened to Pause().
ManagedInternalCall<void (*)(AudioSource*)> s_Pause("VeltoEngine.AudioSource::INTERNAL_CALL_Pause(VeltoEngine.AudioSource)");
// Managed booleans cross this boundary as int32_t, here and in the loop and playOnAwake calls. The
// wrappers convert them with a test against 0 or a choice of 1 or 0.
ManagedInternalCall<int32_t (*)(AudioSource*)> s_GetIsPlaying("VeltoEngine.AudioSource::get_isPlaying()");
ManagedInternalCall<void (*)(AudioSource*, AudioClip*, float)> s_PlayOneShot(
    "VeltoEngine.AudioSource::PlayOneShot(VeltoEngine.AudioClip,System.Single)");
ManagedInternalCall<void (*)(AudioSource*, int32_t)> s_SetPlayOnAwake("VeltoEngine.AudioSource::set_playOnAwake(System.Boolean)");
ManagedInternalCall<int32_t (*)(AudioSource*)> s_GetLoop("VeltoEngine.AudioSource::get_loop()");
ManagedInternalCall<void (*)(AudioSource*, int32_t)> s_SetLoop("VeltoEngine.AudioSource::set_loop(System.Boolean)");
} // namespace

void AudioSettings::add_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler)
{
    // Combining yields a general delegate, so the result is cast back to the handler type and
    // stored in the static. Without that assignment the new handler would not be part of the
    // event. The first subscriber is combined with an empty reference.
    s_OnAudioConfigurationChanged = CastObject<AudioConfigurationChangeHandler>(
        Ref<ManagedObject>(ManagedDelegateCombine(s_OnAudioConfigurationChanged.Get(), handler.Get())));
}

void AudioSettings::remove_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler)
{
    // Mirrors the add: the remaining handlers are stored back. When the last one is removed the
    // static becomes empty, which the test in InvokeOnAudioConfigurationChanged relies on.
    s_OnAudioConfigurationChanged = CastObject<AudioConfigurationChangeHandler>(
        Ref<ManagedObject>(ManagedDelegateRemove(s_OnAudioConfigurationChanged.Get(), handler.Get())));
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // An event without subscribers is an empty reference, so it is skipped instead of called. The
    // flag is passed to the handlers unchanged.
    if (s_OnAudioConfigurationChanged)
        ManagedDelegateCall(Ref<System::Delegate>(s_OnAudioConfigurationChanged.Get()), deviceWasChanged);
}

float AudioClip::get_length() { return s_ClipGetLength(this); }

// Hands the array itself to the script's reader, which fills it in place; there is no return value
// to carry samples back. With no reader set the array keeps what it held. Since this runs on the
// mixer thread, time spent in the callback is taken from mixing.
void AudioClip::CallPCMReader(Ref<System::Array<float>> data)
{
    if (m_PCMReaderCallback)
        ManagedDelegateCall(Ref<System::Delegate>(m_PCMReaderCallback.Get()), data);
}

void AudioClip::CallPCMSetPosition(int32_t position)
{
    // Tested separately from the reader, because a clip may have one callback without the other.
    if (m_PCMSetPositionCallback)
        ManagedDelegateCall(Ref<System::Delegate>(m_PCMSetPositionCallback.Get()), position);
}

// Volume here is global: both methods are static and pass no listener to the native side.
float AudioListener::get_volume() { return s_ListenerGetVolume(); }
void AudioListener::set_volume(float volume) { s_ListenerSetVolume(volume); }

float AudioSource::get_volume() { return s_GetVolume(this); }
void AudioSource::set_volume(float volume) { s_SetVolume(this, volume); }
float AudioSource::get_pitch() { return s_GetPitch(this); }
// The value goes down unchecked, so NaN and infinities reach the internal call, and any refusal
// happens below this layer.
void AudioSource::set_pitch(float pitch) { s_SetPitch(this, pitch); }
// A source without a clip gives an empty reference, so callers have to test the result before
// using it.
Ref<AudioClip> AudioSource::get_clip() { return CastObject<AudioClip>(Ref<ManagedObject>(s_GetClip(this))); }
// An empty clip reference is passed down as a null pointer.
void AudioSource::set_clip(Ref<AudioClip> clip) { s_SetClip(this, clip.Get()); }
// The delay is passed on in the caller's units, with no conversion here. Play without arguments
// arrives with a delay of 0.
void AudioSource::Play(uint64_t delay) { s_Play(this, delay); }
void AudioSource::Stop() { s_Stop(this); }
void AudioSource::Pause() { s_Pause(this); }
bool AudioSource::get_isPlaying() { return s_GetIsPlaying(this) != 0; }
void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale) { s_PlayOneShot(this, clip.Get(), volumeScale); }
void AudioSource::set_playOnAwake(bool value) { s_SetPlayOnAwake(this, value ? 1 : 0); }
bool AudioSource::get_loop() { return s_GetLoop(this) != 0; }
void AudioSource::set_loop(bool value) { s_SetLoop(this, value ? 1 : 0); }

namespace
{
// Nested managed types are named with a slash between the outer class and the inner one. The
// delegate types add no members, so they need no builder callback.
ManagedClassRegistration<AudioSettings::AudioConfigurationChangeHandler, System::MulticastDelegate> s_ChangeHandler(
    kManagedEngineImageName, "VeltoEngine", "AudioSettings/AudioConfigurationChangeHandler", nullptr);
ManagedClassRegistration<AudioSettings> s_AudioSettings(
    kManagedEngineImageName, "VeltoEngine", "AudioSettings", [](ManagedClassBuilder<AudioSettings>& c) {
        // The delegate field is registered as private, which leaves the add and remove methods as
        // the public way to change the event.
        c.StaticField("OnAudioConfigurationChanged", &AudioSettings::s_OnAudioConfigurationChanged, kManagedFieldPrivate)
            .Method("add_OnAudioConfigurationChanged", &AudioSettings::add_OnAudioConfigurationChanged)
            .Method("remove_OnAudioConfigurationChanged", &AudioSettings::remove_OnAudioConfigurationChanged)
            .Method("InvokeOnAudioConfigurationChanged", &AudioSettings::InvokeOnAudioConfigurationChanged);
    });
ManagedClassRegistration<AudioClip::PCMReaderCallback, System::MulticastDelegate> s_ReaderCallback(
    kManagedEngineImageName, "VeltoEngine", "AudioClip/PCMReaderCallback", nullptr);
ManagedClassRegistration<AudioClip::PCMSetPositionCallback, System::MulticastDelegate> s_PositionCallback(
    kManagedEngineImageName, "VeltoEngine", "AudioClip/PCMSetPositionCallback", nullptr);
ManagedClassRegistration<AudioClip, Object> s_AudioClip(
    kManagedEngineImageName, "VeltoEngine", "AudioClip", [](ManagedClassBuilder<AudioClip>& c) {
        // Registering the delegate fields tells the runtime about the references they hold, and
        // private keeps them out of the public script surface.
        c.Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, kManagedFieldPrivate)
            .Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, kManagedFieldPrivate)
            .Method("get_length", &AudioClip::get_length)
            .Method("CallPCMReader", &AudioClip::CallPCMReader)
            .Method("CallPCMSetPosition", &AudioClip::CallPCMSetPosition);
    });
ManagedClassRegistration<AudioListener, Behaviour> s_AudioListener(
    kManagedEngineImageName, "VeltoEngine", "AudioListener", [](ManagedClassBuilder<AudioListener>& c) {
        c.Method("get_volume", &AudioListener::get_volume).Method("set_volume", &AudioListener::set_volume);
    });
ManagedClassRegistration<AudioSource, Behaviour> s_AudioSource(
    kManagedEngineImageName, "VeltoEngine", "AudioSource", [](ManagedClassBuilder<AudioSource>& c) {
        // Play and PlayOneShot each have two overloads under one managed name. The static_cast
        // picks the member function meant by its parameter list, since the bare address would be
        // ambiguous.
        c.Method("get_volume", &AudioSource::get_volume)
            .Method("set_volume", &AudioSource::set_volume)
            .Method("get_pitch", &AudioSource::get_pitch)
            .Method("set_pitch", &AudioSource::set_pitch)
            .Method("get_clip", &AudioSource::get_clip)
            .Method("set_clip", &AudioSource::set_clip)
            .Method("Play", static_cast<void (AudioSource::*)(uint64_t)>(&AudioSource::Play))
            .Method("Play", static_cast<void (AudioSource::*)()>(&AudioSource::Play))
            .Method("Stop", &AudioSource::Stop)
            .Method("Pause", &AudioSource::Pause)
            .Method("get_isPlaying", &AudioSource::get_isPlaying)
            .Method("PlayOneShot", static_cast<void (AudioSource::*)(Ref<AudioClip>, float)>(&AudioSource::PlayOneShot))
            .Method("PlayOneShot", static_cast<void (AudioSource::*)(Ref<AudioClip>)>(&AudioSource::PlayOneShot))
            .Method("set_playOnAwake", &AudioSource::set_playOnAwake)
            .Method("get_loop", &AudioSource::get_loop)
            .Method("set_loop", &AudioSource::set_loop);
    });
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(Audio)
