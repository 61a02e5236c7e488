/*
 * Plays effects by id, runs the background music and the ambient fades, applies the stored sound
 * setting, and schedules a gift notification when the application pauses. Round events arrive in
 * OnRoundEvent and become static calls that act on the one instance Awake published. PlayBgm
 * starts the first track and the watcher coroutine CoPlayBGM, which from then on decides once a
 * second whether the track loops or gives way to another. That choice rests on the stored launch
 * counter and on gamesThisSession, which GameCounted events raise. m_MusicStarted keeps an
 * instance to one watcher, also when Awake hands the music from one instance to the next.
 */
#include "Game/Screens/SoundManager.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/RoundEvents.h"

#include <cstdint>
#include <optional>
#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/GameClock.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/GameServices.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;

namespace
{

// Effect id -> clip; -1 plays nothing. Id 23 draws its clip (see EffectClipIndex).
constexpr int32_t kEffectClips[37] = {0,  1,  -1, 2,  3,  4,  5,  38, 6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                      17, 18, 19, 20, -1, 22, 23, 24, 25, 26, 27, 28, 29, 31, 30, 32, -1, 37};
// The table above skips 21 between ids 22 and 24 and never names 34 to 36, so these four clips
// belong to id 23 alone.
constexpr int32_t kId23Clips[4] = {21, 34, 35, 36};

// A null array or an index outside it gives an empty reference instead of an error. With four
// clips, 0 to 3 return an entry, while -1 and 4 return nothing.
Ref<VeltoEngine::AudioClip> ClipAt(const Ref<System::Array<Ref<VeltoEngine::AudioClip>>>& clips, int32_t index)
{
    if (!clips || index < 0 || index >= (int32_t)clips->get_Length())
        return Ref<VeltoEngine::AudioClip>();
    return (*clips)[index];
}
} // namespace

void SoundManager::Awake()
{
    // One instance plays at a time: a reloaded scene brings a new copy.
    if (instance && instance.Get() != this)
    {
        // Held in a local because the field is pointed at this object further down while the older
        // one is still needed.
        Ref<SoundManager> older = instance;
        // The copy holds the track that plays: the older instance stays and its source plays on
        // undisturbed (a new source would start the track over at its first bar).
        if (older->m_MusicStarted && older->TrackIn(musicClips) >= 0)
        {
            // Returning before the assignment below leaves the field on the older instance, and
            // OnDestroy of this copy then finds another object there and does not clear it.
            VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
            return;
        }
        // Another scene's music: the newest instance takes over and removes the older one, so its
        // music and watcher do not play on beside the new one's.
        TakeOverMusic(*older);
        // This has to follow TakeOverMusic, which reads the track from the older instance's
        // source.
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(older->get_gameObject().Get()));
    }
    instance = this;
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
    // Music taken over above is already playing by now, so its source gets the stored setting's
    // volume within the same call.
    ApplySoundSetting();
}

int32_t SoundManager::TrackIn(const Ref<System::Array<Ref<VeltoEngine::AudioClip>>>& clips)
{
    if (!musicSource || !clips)
        return -1;
    // Clips are compared by object, so an equal-sounding clip of another scene is no match. A
    // source without a clip ends the loop at once, so it never matches an empty entry in the
    // array.
    Ref<VeltoEngine::AudioClip> clip = musicSource->get_clip();
    for (int32_t i = 0; clip && i < (int32_t)clips->get_Length(); ++i)
        if ((*clips)[i].Get() == clip.Get())
            return i;
    return -1;
}

int32_t SoundManager::CurrentTrack() { return TrackIn(musicClips); }

void SoundManager::TakeOverMusic(SoundManager& older)
{
    // When the older instance never started music, m_MusicStarted stays false here and a later
    // PlayBgm can still start the first track.
    if (!older.m_MusicStarted || !musicSource)
        return;
    // The track is carried over by position: an older source on its clip 2 makes this one play its
    // own clip 2. If the older source holds a clip that is not in its list, the result is -1 and
    // clip 0 plays.
    const int32_t track = older.CurrentTrack();
    musicSource->set_clip(ClipAt(musicClips, track < 0 ? 0 : track));
    musicSource->set_loop(RepeatMainTrack(ReadLaunchCount(), gamesThisSession));
    musicSource->Play();
    // Set together with the watcher's start, so PlayBgm cannot add a second one.
    m_MusicStarted = true;
    StartOn(Ref<SoundManager>(this), CoPlayBGM());
}

void SoundManager::OnDestroy()
{
    // During a takeover the field already names the successor, and clearing it then would silence
    // the static calls.
    if (instance.Get() == this)
        instance = Ref<SoundManager>();
}

std::string SoundManager::ReadSoundSetting()
{
    Ref<ManagedString> value = PlayerPrefs::GetString(S(kPrefSound), S(kOnMarker));
    return value ? Cpp(value) : std::string(kOnMarker);
}

// Needs the three sources to be set. The ambient source is left out, since its volume belongs to
// the waterfall methods.
void SoundManager::SetVolumes(float volume)
{
    musicSource->set_volume(volume);
    effectSource->set_volume(volume);
    loopSource->set_volume(volume);
}

void SoundManager::ApplySoundSetting()
{
    // A stored text that is neither marker leaves the volumes as they were.
    const std::string setting = ReadSoundSetting();
    if (setting == kOnMarker)
        SetVolumes(1.0f);
    else if (setting == kOffMarker)
        SetVolumes(0.0f);
}

void SoundManager::ToggleSound()
{
    // The stored setting decides the direction, not the current volume, and it is written back
    // before the volumes change. A text that is neither marker is neither replaced nor applied.
    const std::string setting = ReadSoundSetting();
    if (setting == kOnMarker)
    {
        PlayerPrefs::SetString(S(kPrefSound), S(kOffMarker));
        SetVolumes(0.0f);
    }
    else if (setting == kOffMarker)
    {
        PlayerPrefs::SetString(S(kPrefSound), S(kOnMarker));
        SetVolumes(1.0f);
    }
}

int32_t SoundManager::EffectClipIndex(int32_t sound)
{
    // 36 is the last index of the 37 entries, so this check guards the table read below.
    if (sound < 0 || sound > 36)
        return -1;
    // Tested before the table because entry 23 holds -1 there. The upper bound of Range is
    // exclusive, giving 0 to 3, and each call draws afresh, so two calls with this id may differ.
    if (sound == static_cast<int32_t>(Sfx::Hole))
        return kId23Clips[VeltoEngine::Random::Range(0, 4)];
    return kEffectClips[sound];
}

void SoundManager::PlaySfx(int32_t sound)
{
    // Other scripts' tests read the sounds their classes make from the call log.
    GameCallLog::Record("SoundManager.PlaySfx(" + std::to_string(sound) + ")");
    if (!instance)
        return;
    const int32_t clip = EffectClipIndex(sound);
    if (clip < 0)
        return;
    // The sound setting is not checked here; it acts through the volume SetVolumes gave this
    // source.
    instance->effectSource->PlayOneShot(ClipAt(instance->effectClips, clip), 1.0f);
}

void SoundManager::PlayBgm(bool skip)
{
    // Recorded before the checks, so the log also holds calls that start nothing.
    GameCallLog::Record(std::string("SoundManager.PlayBgm(") + (skip ? "true" : "false") + ")");
    if (skip || !instance)
        return;
    // Once the watcher runs it keeps the music going; a second one would rotate the tracks twice.
    if (instance->musicSource->get_isPlaying() || instance->m_MusicStarted)
        return;
    instance->musicSource->set_clip(ClipAt(instance->musicClips, 0));
    // The same rule the watcher applies, so looping is right from the start and not only after the
    // first check.
    instance->musicSource->set_loop(RepeatMainTrack(ReadLaunchCount(), instance->gamesThisSession));
    instance->musicSource->Play();
    instance->m_MusicStarted = true;
    StartOn(instance, instance->CoPlayBGM());
}

int32_t SoundManager::ReadLaunchCount()
{
    const int32_t count = PlayerPrefs::GetInt(S(kPrefLaunchCount), 1);
    // Zero is kept and counts as an early launch in RepeatMainTrack; negative values become 1.
    return count < 0 ? 1 : count;
}

// Both limits are inclusive and both must hold: 9 launches with 4 games repeats, while 10 with 0
// or 1 with 5 rotates.
bool SoundManager::RepeatMainTrack(int32_t launchCount, int32_t games) { return launchCount <= 9 && games <= 4; }

ManagedCoroutine SoundManager::CoPlayBGM()
{
    // One check a second for the rest of the process (a loop in place of a chain of restarts).
    for (;;)
    {
        // Waiting comes first, so the track just started gets a second before it is checked.
        co_yield Wait(1.0f);
        // A track played again plays round without a gap; once the rule moves on it plays out
        // and the next one starts within the check's second.
        const bool again = RepeatMainTrack(ReadLaunchCount(), gamesThisSession);
        // Both counters are read anew at every check, so a change takes effect within a second
        // without restarting the music.
        musicSource->set_loop(again);
        if (musicSource->get_isPlaying())
            continue;
        // Reached when the source has stopped although the rule says repeat; the same clip is
        // started again.
        if (again)
        {
            musicSource->Play();
            continue;
        }
        Ref<VeltoEngine::AudioClip> main = ClipAt(musicClips, 0);
        // Tracks alternate between clip 0 and a random one of 1 to 3, for example 0, 2, 0, 3.
        // Whatever is not clip 0 leads back to it.
        if (musicSource->get_clip().Get() == main.Get())
            musicSource->set_clip(ClipAt(musicClips, VeltoEngine::Random::Range(1, 4)));
        else
            musicSource->set_clip(main);
        musicSource->Play();
    }
}

void SoundManager::FadeWaterfallSound(bool fadeIn)
{
    GameCallLog::Record(std::string("SoundManager.FadeWaterfallSound(") + (fadeIn ? "true" : "false") + ")");
    // Off is tested here because SetVolumes does not touch the ambient source. Any other stored
    // text lets the fade run.
    if (!instance || ReadSoundSetting() == kOffMarker)
        return;
    const float volume = instance->ambientSource->get_volume();
    if (fadeIn)
    {
        // At the target volume no coroutine is started, so repeated calls cost nothing.
        if (volume < 1.0f)
            StartOn(instance, instance->CoWaterfallSoundIn());
    }
    else if (volume > 0.0f)
        StartOn(instance, instance->CoWaterfallSoundOut());
}

ManagedCoroutine SoundManager::CoWaterfallSoundIn()
{
    while (ambientSource->get_volume() < 1.0f)
    {
        // From 0 the volume climbs 0.05, 0.10 and so on, about twenty steps. The wait is shorter
        // than a usual frame, so one step falls on each frame and the speed follows the frame
        // rate.
        ambientSource->set_volume(ambientSource->get_volume() + 0.05f);
        co_yield Wait(0.003f);
    }
    // Rounding can carry the sum slightly past the end; this write settles it at exactly 1.
    ambientSource->set_volume(1.0f);
}

ManagedCoroutine SoundManager::CoWaterfallSoundOut()
{
    while (ambientSource->get_volume() > 0.0f)
    {
        ambientSource->set_volume(ambientSource->get_volume() - 0.05f);
        co_yield Wait(0.003f);
    }
    // Ends at exactly 0, which is what the check in FadeWaterfallSound compares with.
    ambientSource->set_volume(0.0f);
}

void SoundManager::MuteWaterfallSound()
{
    GameCallLog::Record("SoundManager.MuteWaterfallSound()");
    if (instance)
        instance->ambientSource->set_volume(0.0f);
}

void SoundManager::PlayLoop(int32_t type)
{
    // Type 2 is the one that plays; other values leave the current loop as it is.
    if (type != 2)
        return;
    Ref<VeltoEngine::AudioClip> clip = ClipAt(loopClips, 0);
    // A repeated call with the clip already in place does not start it over.
    if (loopSource->get_clip().Get() != clip.Get())
    {
        loopSource->set_clip(clip);
        loopSource->Play();
    }
}

void SoundManager::StopLoop()
{
    loopSource->Stop();
    // The clip is taken out so that the next PlayLoop sees a difference and plays again; with the
    // clip left in place it would stay silent.
    loopSource->set_clip(Ref<VeltoEngine::AudioClip>());
}

int32_t SoundManager::GiftNotificationSeconds(const std::string& giftRow, System::DateTime now)
{
    // The row is year:month:day:hour:minute:second; anything else schedules nothing.
    int32_t parts[6];
    size_t start = 0;
    for (int i = 0; i < 6; ++i)
    {
        const size_t end = giftRow.find(':', start);
        const std::string part = giftRow.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::optional<int32_t> value = GameTables::ParseInt(part);
        if (!value)
            return -1;
        parts[i] = *value;
        // The text ended before the sixth field.
        if (end == std::string::npos && i < 5)
            return -1;
        // After a last field without a colon this wraps round to 0, which does no harm because
        // start is not read again.
        start = end + 1;
    }
    System::DateTime gift;
    // Fields that are numbers but form no date, such as month 13 or 30 February, are turned down
    // here.
    if (!GameClock::MakeLocal(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], gift))
        return -1;
    // Division drops the fraction, so 3599.9 seconds counts as 3599 and falls under the hour. A
    // gift time already past gives a negative number and also ends in -1.
    const int64_t seconds = System::DateTime::op_Subtraction(gift, now).get_Ticks() / System::DateTime::kTicksPerSecond;
    if (seconds < 3600)
        return -1;
    // Capped before the cast, so a date many decades ahead does not overflow int32_t.
    return seconds > INT32_MAX ? INT32_MAX : (int32_t)seconds;
}

void SoundManager::OnApplicationPause(bool paused)
{
    if (!paused)
    {
        // The player is back, so pending notifications are withdrawn.
        KUtility::LocalNotification::CancelAll();
        return;
    }
    // Before the play scene loaded the tables (the title and tutorial run first) there is no gift row.
    if (WBManager::userTable.size() <= (size_t)UserRow::GiftReadyTime)
        return;
    // Read once, so the remaining seconds and the gift time below rest on the same moment.
    pauseNow = GameClock::Now();
    const int32_t seconds = GiftNotificationSeconds(WBManager::UserValue(UserRow::GiftReadyTime), pauseNow);
    if (seconds < 0)
        return;
    pauseRemaining = System::TimeSpan{(int64_t)seconds * System::DateTime::kTicksPerSecond};
    // Built from whole seconds, so it can lie a fraction of a second before the time in the row.
    pauseGiftTime = pauseNow.AddTicks(pauseRemaining.get_Ticks());
    KUtility::LocalNotification::Schedule(S(kGiftNotificationTitle), S(kGiftNotificationMessage), seconds);
}

namespace
{
ManagedClassRegistration<SoundManager, VeltoEngine::MonoBehaviour> s_Sound(
    kGameImage, "", "SoundManager", [](ManagedClassBuilder<SoundManager>& c) {
        // The strings are the names the managed side knows the members by. PlaySfx has two
        // overloads, and the cast picks the one taking an int32_t.
        c.StaticField("instance", &SoundManager::instance)
            .Field("musicSource", &SoundManager::musicSource)
            .Field("effectSource", &SoundManager::effectSource)
            .Field("loopSource", &SoundManager::loopSource)
            .Field("ambientSource", &SoundManager::ambientSource)
            .Field("musicClips", &SoundManager::musicClips)
            .Field("effectClips", &SoundManager::effectClips)
            .Field("loopClips", &SoundManager::loopClips)
            .StaticField("gamesThisSession", &SoundManager::gamesThisSession)
            .Method("Awake", &SoundManager::Awake)
            .Method("OnDestroy", &SoundManager::OnDestroy)
            .Method("ApplySoundSetting", &SoundManager::ApplySoundSetting)
            .Method("ToggleSound", &SoundManager::ToggleSound)
            .Method("PlaySfx", static_cast<void (*)(int32_t)>(&SoundManager::PlaySfx))
            .Method("PlayBgm", &SoundManager::PlayBgm)
            .Method("CoPlayBGM", &SoundManager::CoPlayBGM)
            .Method("FadeWaterfallSound", &SoundManager::FadeWaterfallSound)
            .Method("CoWaterfallSoundIn", &SoundManager::CoWaterfallSoundIn)
            .Method("CoWaterfallSoundOut", &SoundManager::CoWaterfallSoundOut)
            .Method("MuteWaterfallSound", &SoundManager::MuteWaterfallSound)
            .Method("PlayLoop", &SoundManager::PlayLoop)
            .Method("StopLoop", &SoundManager::StopLoop)
            .Method("OnApplicationPause", &SoundManager::OnApplicationPause);
    });
} // namespace

namespace
{
// Turns round events into sound calls, so the code raising them needs no reference to this class.
void OnRoundEvent(RoundEvent event, RoundEventArgs& args)
{
    switch (event)
    {
        case RoundEvent::SoundCue:
        case RoundEvent::ShotTaken: SoundManager::PlaySfx(args.value); return;
        case RoundEvent::MusicStarted: SoundManager::PlayBgm(false); return;
        case RoundEvent::WaterfallFaded: SoundManager::FadeWaterfallSound(args.flag); return;
        case RoundEvent::WaterfallMuted: SoundManager::MuteWaterfallSound(); return;
        // The fifth count takes RepeatMainTrack past its limit of 4, and the watcher notices at
        // its next check.
        case RoundEvent::GameCounted: SoundManager::gamesThisSession += 1; return;
        default: return;
    }
}
// The subscription is a side effect of initialising this constant, which happens at program start;
// the comma expression supplies the value.
[[maybe_unused]] const bool s_Subscribed = (SubscribeRoundEvents(RoundListenerOrder::Sound, &OnRoundEvent), true);
} // namespace

VELTO_GAME_UNIT(SoundManager)

