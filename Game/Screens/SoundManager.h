// The game's sound: numbered effects, the music with its rotation of tracks, a looping sound, the
// waterfall ambience, the player's sound setting, and the gift notification scheduled on a pause.
// A persistent singleton: a new copy that holds the clip playing leaves the playing instance in
// place; one with other clips takes over. The operations other scripts call are static and act on
// the singleton (nothing happens before one woke up).
#pragma once

#include <string>

#include "Game/Gameplay/SoundEffects.h"
#include "Platform/Managed/ManagedCorlib.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Audio/Audio.h"

namespace Golf
{
struct SoundManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<SoundManager> instance;
    Ref<VeltoEngine::AudioSource> musicSource;
    Ref<VeltoEngine::AudioSource> effectSource;
    Ref<VeltoEngine::AudioSource> loopSource;
    Ref<VeltoEngine::AudioSource> ambientSource;
    Ref<System::Array<Ref<VeltoEngine::AudioClip>>> musicClips;
    Ref<System::Array<Ref<VeltoEngine::AudioClip>>> effectClips;
    Ref<System::Array<Ref<VeltoEngine::AudioClip>>> loopClips;
    // Finished games since launch; the round's game-over check counts them.
    static inline int32_t gamesThisSession = 0;
    System::DateTime pauseNow{};
    System::DateTime pauseGiftTime{};
    System::TimeSpan pauseRemaining{};

    void Awake();
    void OnDestroy();
    void ApplySoundSetting();
    void ToggleSound();
    static void PlaySfx(int32_t sound);
    static void PlaySfx(Sfx sound) { PlaySfx(static_cast<int32_t>(sound)); }
    static void PlayBgm(bool skip);
    ManagedCoroutine CoPlayBGM();
    static void FadeWaterfallSound(bool fadeIn);
    ManagedCoroutine CoWaterfallSoundIn();
    ManagedCoroutine CoWaterfallSoundOut();
    static void MuteWaterfallSound();
    void PlayLoop(int32_t type);
    void StopLoop();
    void OnApplicationPause(bool paused);

    // The effect clip an id plays, -1 for none; id 23 draws one of its four clips.
    static int32_t EffectClipIndex(int32_t sound);
    // Whether an ended main track plays again (early launches, few games) instead of rotating.
    static bool RepeatMainTrack(int32_t launchCount, int32_t games);
    // The launch counter as the music reads it: 1 when missing, damaged or negative.
    static int32_t ReadLaunchCount();
    // The sound setting: the on or off marker, or whatever else is stored (a missing one reads on).
    static std::string ReadSoundSetting();
    // Seconds to the gift from the user table's gift row and a time, or -1 when no notification is
    // due (less than an hour left, or no readable date in the row).
    static int32_t GiftNotificationSeconds(const std::string& giftRow, System::DateTime now);

    // The position in musicClips of the track the music source holds, -1 for none.
    int32_t CurrentTrack();

private:
    void SetVolumes(float volume);
    // The position in clips of the track the music source holds, -1 for none.
    int32_t TrackIn(const Ref<System::Array<Ref<VeltoEngine::AudioClip>>>& clips);
    // Takes the music over from the instance this one replaces, which holds other clips: the same
    // track of this instance's clips plays from its start and this instance's watcher carries the
    // rotation on.
    void TakeOverMusic(SoundManager& older);
    // Set once this instance's music watcher runs; PlayBgm does nothing after that.
    bool m_MusicStarted = false;
};
} // namespace Golf
