// Script API bindings of the audio module: AudioClip, AudioListener and AudioSource.
#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Used for log messages, where a wrapper without a native object must still give an ID: it yields
// 0.
int32_t InstanceIDOf(ScriptingObjectPtr wrapper)
{
    Object* native = ScriptingObjectToNativeOrNull<Object>(wrapper);
    return native ? native->GetInstanceID() : 0;
}

float AudioClip_GetLength(ScriptingObjectPtr self)
{
    return ScriptingObjectToNative<AudioClip>(self).GetLengthSeconds();
}

// Without a manager the volume reads as 1, full volume, and the script call does not fail.
float AudioListener_GetVolume()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager ? manager->GetVolume() : 1.0f;
}

// Without a manager the value is dropped, not kept for later, so a following read still gives 1.
void AudioListener_SetVolume(float volume)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetVolume(volume);
}

float AudioSource_GetVolume(ScriptingObjectPtr self)
{
    return ScriptingObjectToNative<AudioSource>(self).GetVolume();
}

void AudioSource_SetVolume(ScriptingObjectPtr self, float volume)
{
    ScriptingObjectToNative<AudioSource>(self).SetVolume(volume);
}

float AudioSource_GetPitch(ScriptingObjectPtr self)
{
    return ScriptingObjectToNative<AudioSource>(self).GetPitch();
}

// Filters values that are no finite number before they reach the source. The source then keeps the
// pitch it had, and the script gets a warning, not an exception. Finite values, negative ones
// included, pass unchanged.
void AudioSource_SetPitch(ScriptingObjectPtr self, float pitch)
{
    // Tested apart from infinity so that the message can name the kind of value refused.
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", InstanceIDOf(self));
        return;
    }
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", InstanceIDOf(self));
        return;
    }
    ScriptingObjectToNative<AudioSource>(self).SetPitch(pitch);
}

ScriptingObjectPtr AudioSource_GetClip(ScriptingObjectPtr self)
{
    AudioClip* clip = ScriptingObjectToNative<AudioSource>(self).GetAudioClip();
    // A source without a clip gives the script null; GetScriptingObject is called for an existing
    // clip only.
    return clip ? GetScriptingObject(clip) : nullptr;
}

void AudioSource_SetClip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // A null clip from the script is valid here and reaches SetAudioClip as a null pointer, so
    // clearing a source takes the same path as setting it.
    AudioClip* native = ScriptingObjectToNativeOrNull<AudioClip>(clip);
    ScriptingObjectToNative<AudioSource>(self).SetAudioClip(native);
}

void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // The warning does not end the call: the delay is still honoured below.
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            InstanceIDOf(self));
    // The delay counts samples at a fixed 44100 per second, whatever the clip's own rate. It is
    // passed in seconds and negated: 22050 becomes -0.5. A delay of 0 gives -0.0, which compares
    // equal to 0.
    ScriptingObjectToNative<AudioSource>(self).Play(-double(delay) / 44100.0);
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    ScriptingObjectToNative<AudioSource>(self).Stop(true);
}

void AudioSource_Pause(ScriptingObjectPtr self)
{
    ScriptingObjectToNative<AudioSource>(self).Pause();
}

ScriptingBool AudioSource_GetIsPlaying(ScriptingObjectPtr self)
{
    // ScriptingBool is written as an explicit 1 or 0, so the script side sees just these two
    // values.
    return ScriptingObjectToNative<AudioSource>(self).IsPlaying() ? 1 : 0;
}

void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    AudioClip* native = ScriptingObjectToNativeOrNull<AudioClip>(clip);
    // Without a clip the call ends quietly, before self is resolved, and the source is left alone.
    if (native == nullptr)
        return;
    ScriptingObjectToNative<AudioSource>(self).PlayOneShot(native, volumeScale);
}

ScriptingBool AudioSource_GetLoop(ScriptingObjectPtr self)
{
    return ScriptingObjectToNative<AudioSource>(self).GetLoop() ? 1 : 0;
}

void AudioSource_SetLoop(ScriptingObjectPtr self, ScriptingBool value)
{
    // Any nonzero value from the script counts as true.
    ScriptingObjectToNative<AudioSource>(self).SetLoop(value != 0);
}

void AudioSource_SetPlayOnAwake(ScriptingObjectPtr self, ScriptingBool value)
{
    ScriptingObjectToNative<AudioSource>(self).SetPlayOnAwake(value != 0);
}
} // namespace

// Makes the functions above callable from script. A new binding needs both its function and a row
// here.
void RegisterBindings_Audio()
{
    // Each row pairs a script method's full name with its function, so a change to a name or a
    // parameter list has to be made on both sides. Pause is listed under an INTERNAL_CALL_ name,
    // unlike its neighbours.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.AudioClip::get_length", &AudioClip_GetLength),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioListener::get_volume", &AudioListener_GetVolume),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioListener::set_volume", &AudioListener_SetVolume),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::get_volume", &AudioSource_GetVolume),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::set_volume", &AudioSource_SetVolume),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::get_pitch", &AudioSource_GetPitch),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::set_pitch", &AudioSource_SetPitch),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::get_clip", &AudioSource_GetClip),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::set_clip", &AudioSource_SetClip),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::Play", &AudioSource_Play),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::Stop", &AudioSource_Stop),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::INTERNAL_CALL_Pause", &AudioSource_Pause),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::get_isPlaying", &AudioSource_GetIsPlaying),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::PlayOneShot", &AudioSource_PlayOneShot),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::set_playOnAwake", &AudioSource_SetPlayOnAwake),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::get_loop", &AudioSource_GetLoop),
        VELTO_INTERNAL_CALL("VeltoEngine.AudioSource::set_loop", &AudioSource_SetLoop),
    };
    RegisterInternalCallList(kCalls);
}
