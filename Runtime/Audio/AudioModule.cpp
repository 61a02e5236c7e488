/*
 * Ties the engine's audio interface to the audio manager and drives both from the player loop.
 * Create stores the module in the IAudio slot and installs a fixed step and an update step, which
 * look the module up on each call instead of keeping a pointer. Pause, update and awake requests
 * go on to the audio manager and are dropped while there is none. After the update, sound may also
 * be mixed by hand at the pace of the game clock, once SetAudioMixedOnGameClock has turned that
 * on. Registered media objects form a separate list with its own walks.
 */
#include "Runtime/Audio/AudioModule.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Web/WWW.h"

namespace
{
// The list is built on first use, so registering works even during static initialisation. It holds
// plain pointers and owns none of them.
std::vector<AudioMediaObject*>& MediaObjects()
{
    static std::vector<AudioMediaObject*> objects;
    return objects;
}

void AudioFixedUpdateStep()
{
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

// A run on the fixed-step clock mixes what its clock moved on, not what the wall clock did, so
// that a sound ends at the same frame however slowly the frames are made.
struct GameClockMix
{
    bool on = false;
    // False until the first mix has taken a clock reading to measure from.
    bool started = false;
    double last = 0.0;
    // The fraction of a frame still owed from the last mix, at least 0 and below 1.
    double carry = 0.0;
};
GameClockMix g_GameClockMix;

// Mixes the frames that the clock's advance since the last call is worth. The two callers share
// one clock reading, so the same stretch of time is not mixed twice.
void MixToGameClock()
{
    AudioManager* manager = GetAudioManagerIfExists();
    AudioKit::System* system = manager ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr || !system->isThreadFree())
        return;
    // Comes before the clock checks, so pending opens are served even on a call that mixes
    // nothing.
    system->runPendingOpens();
    const double now = GetRealtimeClockNow();
    // The first call has nothing to measure from, and a clock that went back would give a negative
    // count that can't be converted to unsigned. Both cases only take a new starting point.
    if (!g_GameClockMix.started || now < g_GameClockMix.last)
    {
        g_GameClockMix.started = true;
        g_GameClockMix.last = now;
        g_GameClockMix.carry = 0.0;
        return;
    }
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A long step (a pause, a load) mixes at most a second; the rest is skipped, as a device would.
    const double due = std::min((now - g_GameClockMix.last) * double(rate) + g_GameClockMix.carry, double(rate));
    // The clock reading moves on even when no whole frame is due; the time not yet mixed lives on
    // in the carry. At 44100 Hz, steps of 0.125 s are worth 5512.5 frames: the first mixes 5512
    // and carries 0.5, the next mixes 5513 and carries 0. A step cut to one second is a whole
    // number of frames, so it carries nothing.
    g_GameClockMix.last = now;
    const unsigned int frames = unsigned(due);
    g_GameClockMix.carry = due - double(frames);
    if (frames > 0)
        system->mixFrames(frames);
}

// The manager updates first, so the mix that follows already has this step's changes.
void AudioUpdateStep()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
    if (g_GameClockMix.on)
        MixToGameClock();
}
} // namespace

void SetAudioMixedOnGameClock(bool on)
{
    AudioKit::KitSettings& settings = AudioKit::GetKitSettings();
    // Copied on the first call only, so later calls restore the settings as they stood before this
    // function changed them.
    static const AudioKit::KitSettings s_Before = settings;
    // Asking for a device (the output, or an SDL driver, by name) keeps the device and its pace.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (on && (s_Before.preferredOutput == AudioKit::kOutputSDL || (driver && driver[0])))
        on = false;
    settings.threadFree = on ? true : s_Before.threadFree;
    settings.preferredOutput = on ? int(AudioKit::kOutputNoSound) : s_Before.preferredOutput;
    settings.nullOutputReason = on ? "headless runs use the null output" : s_Before.nullOutputReason;
    // Starting from a fresh state makes the next mix only read the clock, so time from before the
    // switch is not mixed.
    g_GameClockMix = GameClockMix();
    g_GameClockMix.on = on;
}

void MixAudioOnGameClock()
{
    if (g_GameClockMix.on)
        MixToGameClock();
}

// Duplicates are not checked: an object added twice is visited twice by each walk. The object must
// be unregistered before it is deleted.
void RegisterAudioMediaObject(AudioMediaObject* object)
{
    MediaObjects().push_back(object);
}

void UnregisterAudioMediaObject(AudioMediaObject* object)
{
    std::vector<AudioMediaObject*>& objects = MediaObjects();
    // Removes every entry for the object, and does nothing if it was not registered.
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

void AudioModule::Create()
{
    SetIAudio(VELTO_NEW(AudioModule, MemoryLabel::Audio)());
    INSTALL_PLAYER_LOOP_SERVICE(audioFixedUpdate, &AudioFixedUpdateStep);
    INSTALL_PLAYER_LOOP_SERVICE(audioUpdate, &AudioUpdateStep);
}

void AudioModule::Destroy()
{
    // Only the steps this module filled are emptied; another owner's stay.
    const PlayerLoopServices& services = GetPlayerLoopServices();
    if (services.audioFixedUpdate == &AudioFixedUpdateStep)
        INSTALL_PLAYER_LOOP_SERVICE(audioFixedUpdate, nullptr);
    if (services.audioUpdate == &AudioUpdateStep)
        INSTALL_PLAYER_LOOP_SERVICE(audioUpdate, nullptr);
    // The cast relies on the slot still holding the object Create put there. The slot is cleared
    // before the delete, so GetIAudio never returns a deleted module.
    AudioModule* module = static_cast<AudioModule*>(GetIAudio());
    SetIAudio(nullptr);
    VELTO_DELETE(module, MemoryLabel::Audio);
}

void AudioModule::SetListenerPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetListenerPaused(pause);
}

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetPlayerPaused(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return;
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

// The query comes after the stop, so Apply receives what the object reports once stopped. As in
// the other walks, these calls must not register or unregister objects, since that would
// invalidate the loop's iterators.
void AudioModule::StopMediaObjects()
{
    for (AudioMediaObject* object : MediaObjects())
    {
        object->Stop();
        object->Apply(object->Query(0));
    }
}

void AudioModule::UpdateMediaObjects()
{
    for (AudioMediaObject* object : MediaObjects())
    {
        // Cleared for idle objects too, and just before the object's own FrameUpdate, so a value
        // set there lasts until the next walk.
        object->updatedThisFrame = false;
        if (object->playing)
            object->FrameUpdate();
    }
}

void AudioModule::PrepareMediaObjectsForLevelLoad()
{
    for (AudioMediaObject* object : MediaObjects())
        object->PrepareForLevelLoad();
}

void AudioModule::ForEachMediaObjectA()
{
    for (AudioMediaObject* object : MediaObjects())
        object->OperationA();
}

void AudioModule::ForEachMediaObjectB()
{
    for (AudioMediaObject* object : MediaObjects())
        object->OperationB();
}

// Returns null if the download is unfinished, the clip can't be produced or its data can't be read
// in; only the first of these is logged here.
AudioClip* AudioModule::CreateAudioClipFromWWW(WWW& download, bool stream, bool secondDownloadFlag, int audioType)
{
    // The clip is made once from the bytes the download holds and nothing makes it again when the
    // request ends, so a download still arriving would give a clip that never sounds.
    if (!download.IsDone())
    {
        ErrorString(FormatString("The download of %s has not finished: an audio clip is made only from a complete download.",
                                 download.GetUrl().c_str()));
        return nullptr;
    }
    AudioClip* clip = Object::Produce<AudioClip>(MemoryLabel::Audio);
    if (clip == nullptr)
        return nullptr;
    // The new clip gets its legacy data and a reset before the download fills it; a reset
    // afterwards could undo what was read.
    clip->EnsureLegacyData();
    clip->Reset();
    if (clip->InitFromWWW(&download, nullptr, stream, secondDownloadFlag, audioType))
        return clip;
    DeleteObject(clip);
    return nullptr;
}

bool AudioModule::IsSupportedAudioExtension(const char* extension)
{
    // The leading :: picks the free function; without it the member would call itself for ever.
    return ::IsSupportedAudioExtension(extension);
}

AudioKit::DSP* AudioModule::GetOrCreateFilterDSP(AudioCustomFilter* filter)
{
    return filter ? filter->GetOrCreateDSP() : nullptr;
}

// The caller owns the filter and hands it back through DestroyAudioCustomFilter, which frees it
// under the same memory label.
AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    return behaviour ? VELTO_NEW(AudioCustomFilter, MemoryLabel::Audio)(behaviour) : nullptr;
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    VELTO_DELETE(filter, MemoryLabel::Audio);
}

// Unlike GetOrCreateFilterDSP, this asks only for the DSP the filter already has, so callers must
// expect null.
AudioKit::DSP* AudioModule::GetFilterDSP(AudioCustomFilter* filter)
{
    return filter ? filter->GetDSP() : nullptr;
}

void AudioModule::SetDSPBypass(AudioKit::DSP* dsp, bool bypass)
{
    if (dsp)
        dsp->setBypass(bypass);
}

void AudioModule::AwakeAudioManager(int awakeMode)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->Awake(awakeMode);
}

// Only records the two callbacks; no module exists until the initialize callbacks run.
void RegisterModule_Audio()
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    modules.initialize.Register(&AudioModule::Create);
    modules.cleanup.Register(&AudioModule::Destroy);
}
