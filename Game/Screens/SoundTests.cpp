// Sound and music: the effect table, the music rotation rule, the waterfall fades and the sound
// setting on real audio sources, and the gift notification scheduled on a pause.
#include <functional>

#include "Game/GameScript.h"
#include "Game/GameTestSupport.h"
#include "Game/Screens/GameClock.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/WBManager.h"
#include "Platform/Services/NativeNotifications.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace GameTesting;
using namespace GameLiterals;
using GolfSound = Golf::SoundManager;
using Golf::WBManager;
using Golf::Alive;
using Golf::S;
using VeltoEngine::PlayerPrefs;

void RegisterBindings_Audio();

namespace
{

class SoundTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_AudioManager, &RegisterClass_SampleClip, &RegisterClass_AudioClip,
                                 &RegisterClass_AudioBehaviour, &RegisterClass_AudioListener, &RegisterClass_AudioSource,
                                 &RegisterBindings_Audio});
        GolfSound::instance = Ref<GolfSound>();
        GolfSound::gamesThisSession = 0;
        WBManager::userTable.clear();
    }
    void TearDown() override
    {
        Golf::GameClock::SetNowForTests(nullptr);
        GolfSound::instance = Ref<GolfSound>();
        WBManager::userTable.clear();
        GameTest::TearDown();
    }
    Ref<VeltoEngine::AudioSource> Source(const char* name)
    {
        ::GameObject& object = CreateGameObjectWithComponents(name, "Transform", "AudioSource", nullptr);
        Track(object);
        return Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object)))
            ->GetComponent<VeltoEngine::AudioSource>();
    }
    // A sound manager with its four sources, woken as the scene wakes it, after `prepare`.
    Ref<GolfSound> Awaken(const std::function<void(GolfSound&)>& prepare)
    {
        Ref<VeltoEngine::GameObject> object = MakeObject("Sound");
        object->SetActive(false);
        Ref<GolfSound> sound = object->AddComponent<GolfSound>();
        sound->musicSource = Source("Music");
        sound->effectSource = Source("Effects");
        sound->loopSource = Source("Loop");
        sound->ambientSource = Source("Ambient");
        if (prepare)
            prepare(*sound);
        object->SetActive(true);
        return sound;
    }
    // One that becomes the instance.
    Ref<GolfSound> Wake(const std::function<void(GolfSound&)>& prepare = nullptr)
    {
        Ref<GolfSound> sound = Awaken(prepare);
        EXPECT_EQ(GolfSound::instance.Get(), sound.Get());
        return sound;
    }
    // Four silent clips of its own, as each scene's copy brings them.
    void GiveClips(GolfSound& sound)
    {
        sound.musicClips = System::Array<Ref<VeltoEngine::AudioClip>>::New(4);
        for (int i = 0; i < 4; ++i)
        {
            ::AudioClip* clip = Object::Produce<::AudioClip>();
            clip->Reset();
            Track(*clip);
            (*sound.musicClips)[i] = Ref<VeltoEngine::AudioClip>(static_cast<VeltoEngine::AudioClip*>(GetScriptingObject(clip)));
        }
    }
    int ServiceCallsWith(const std::string& part)
    {
        int count = 0;
        for (const std::string& line : GameServiceFakes::Calls())
            count += line.find(part) != std::string::npos;
        return count;
    }
    void SetGiftRow(const std::string& value)
    {
        WBManager::userTable.assign(4, TableRow());
        WBManager::SetUserValue(Golf::UserRow::GiftReadyTime, value);
    }
};

TEST_F(SoundTest, EffectIdsPlayTheirClips)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {2, -1}, {3, 2}, {7, 38}, {8, 6}, {22, 20}, {24, 22}, {31, 29},
                            {32, 31}, {33, 30}, {34, 32}, {35, -1}, {36, 37}, {37, -1}, {-1, -1}, {1000, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GolfSound::EffectClipIndex(c[0]), c[1]) << "id " << c[0];
}

TEST_F(SoundTest, Id23UsesItsFourClipsAboutEqually)
{
    VeltoEngine::Random::set_seed(12345);
    std::map<int, int> uses;
    for (int i = 0; i < 10000; ++i)
        uses[GolfSound::EffectClipIndex(23)]++;
    ASSERT_EQ(uses.size(), 4u);
    for (int clip : {21, 34, 35, 36})
    {
        EXPECT_GT(uses[clip], 2300) << clip;
        EXPECT_LT(uses[clip], 2700) << clip;
    }
}

TEST_F(SoundTest, TheMainTrackRepeatsOnEarlyLaunchesAndFewGames)
{
    struct Case
    {
        int launches, games;
        bool repeat;
    };
    const Case cases[] = {{1, 0, true}, {9, 4, true}, {10, 0, false}, {1, 5, false}, {10, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(GolfSound::RepeatMainTrack(c.launches, c.games), c.repeat) << c.launches << " " << c.games;
}

TEST_F(SoundTest, AnEndedTrackRepeatsOrAlternatesWithTheOtherKind)
{
    Ref<GolfSound> sound = Wake();
    GiveClips(*sound);
    auto current = [&] {
        for (int i = 0; i < 4; ++i)
            if ((*sound->musicClips)[i].Get() == sound->musicSource->get_clip().Get())
                return i;
        return -1;
    };
    // The clips hold no sound here, so every check finds the track ended. While the main track
    // repeats it plays looped (no gap between its ends); once the rule moves on it does not.
    GolfSound::PlayBgm(false);
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(sound->musicSource->get_loop());
    Seconds(2.1f);
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(sound->musicSource->get_loop());
    PlayerPrefs::SetInt(S(kPrefLaunchCount), 10);
    Seconds(1.0f);
    EXPECT_GE(current(), 1);
    EXPECT_FALSE(sound->musicSource->get_loop());
    Seconds(1.0f);
    EXPECT_EQ(current(), 0);
    GolfSound::gamesThisSession = 5;
    PlayerPrefs::SetInt(S(kPrefLaunchCount), 1);
    Seconds(1.0f);
    EXPECT_GE(current(), 1);
}

TEST_F(SoundTest, ADamagedLaunchCounterReadsAsOne)
{
    EXPECT_EQ(GolfSound::ReadLaunchCount(), 1);
    PlayerPrefs::SetString(S(kPrefLaunchCount), S("12"));
    EXPECT_EQ(GolfSound::ReadLaunchCount(), 1);
    PlayerPrefs::SetInt(S(kPrefLaunchCount), -4);
    EXPECT_EQ(GolfSound::ReadLaunchCount(), 1);
    PlayerPrefs::SetInt(S(kPrefLaunchCount), 12);
    EXPECT_EQ(GolfSound::ReadLaunchCount(), 12);
}

TEST_F(SoundTest, TheSettingSetsAndTogglesTheVolumes)
{
    Ref<GolfSound> sound = Wake();
    EXPECT_EQ(sound->effectSource->get_volume(), 1.0f);
    sound->ToggleSound();
    EXPECT_EQ(ManagedStringToCpp(PlayerPrefs::GetString(S(kPrefSound)).Get()), kOffMarker);
    EXPECT_EQ(sound->musicSource->get_volume(), 0.0f);
    EXPECT_EQ(sound->loopSource->get_volume(), 0.0f);
    // Off: the waterfall fade is skipped.
    GolfSound::FadeWaterfallSound(true);
    Frames(30);
    EXPECT_EQ(sound->ambientSource->get_volume(), 1.0f);
    sound->ToggleSound();
    EXPECT_EQ(sound->effectSource->get_volume(), 1.0f);
    // A setting that is neither marker changes nothing.
    PlayerPrefs::SetString(S(kPrefSound), S("maybe"));
    sound->effectSource->set_volume(0.5f);
    sound->ToggleSound();
    EXPECT_EQ(sound->effectSource->get_volume(), 0.5f);
    Wake();
    EXPECT_EQ(ManagedStringToCpp(PlayerPrefs::GetString(S(kPrefSound)).Get()), "maybe");
}

TEST_F(SoundTest, TheNewestInstanceTakesOverAndTheOlderOneIsRemoved)
{
    Ref<GolfSound> first = Wake();
    Ref<VeltoEngine::GameObject> firstObject = first->get_gameObject();
    Ref<GolfSound> second = Wake();
    EXPECT_EQ(GolfSound::instance.Get(), second.Get());
    Frame();
    EXPECT_FALSE(Alive(firstObject));
    EXPECT_TRUE(Alive(second));
}

TEST_F(SoundTest, AReloadedSoundManagerPlaysTheSameTrackOnWithOneWatcher)
{
    Ref<GolfSound> first = Wake();
    GiveClips(*first);
    // A second call (a later round's start) starts no second watcher.
    GolfSound::PlayBgm(false);
    GolfSound::PlayBgm(false);
    EXPECT_EQ(first->CurrentTrack(), 0);
    Seconds(0.5f);
    // Past the early launches each ended track alternates with the other kind, one switch a check
    // (a second watcher would switch it back at once).
    PlayerPrefs::SetInt(S(kPrefLaunchCount), 10);
    Seconds(1.0f);
    const int alternative = first->CurrentTrack();
    EXPECT_GE(alternative, 1);
    Seconds(1.0f);
    EXPECT_EQ(first->CurrentTrack(), 0);
    Seconds(1.0f);
    ASSERT_GE(first->CurrentTrack(), 1);

    // Another scene's copy, with clips of its own, takes the track over (from its start) and
    // carries the rotation on.
    const int playing = first->CurrentTrack();
    Ref<GolfSound> second = Wake([&](GolfSound& sound) { GiveClips(sound); });
    EXPECT_EQ(second->CurrentTrack(), playing);
    GolfSound::PlayBgm(false);
    EXPECT_EQ(second->CurrentTrack(), playing);
    Frame();
    Seconds(1.0f);
    EXPECT_EQ(second->CurrentTrack(), 0);
    Seconds(1.0f);
    EXPECT_GE(second->CurrentTrack(), 1);
}

// The same scene loaded again brings a copy holding the very clips that play: the playing instance
// stays with its source and watcher (a new source would start the track over), the copy goes.
TEST_F(SoundTest, ACopyHoldingThePlayingClipsLeavesThePlayingInstanceInPlace)
{
    Ref<GolfSound> first = Wake();
    GiveClips(*first);
    GolfSound::PlayBgm(false);
    Ref<GolfSound> copy = Awaken([&](GolfSound& sound) { sound.musicClips = first->musicClips; });
    Ref<VeltoEngine::GameObject> object = copy->get_gameObject();
    EXPECT_EQ(GolfSound::instance.Get(), first.Get());
    GolfSound::PlayBgm(false);
    EXPECT_FALSE(copy->musicSource->get_clip()) << "the copy plays nothing";
    Frame();
    EXPECT_FALSE(Alive(object));
    EXPECT_TRUE(Alive(first));
    // The watcher runs on in the instance that stayed.
    PlayerPrefs::SetInt(S(kPrefLaunchCount), 10);
    Seconds(1.0f);
    EXPECT_GE(first->CurrentTrack(), 1);
}

TEST_F(SoundTest, AManagerThatNeverPlayedMusicHandsNoneOn)
{
    Wake();
    Ref<GolfSound> second = Wake();
    EXPECT_EQ(second->CurrentTrack(), -1);
}

TEST_F(SoundTest, TheWaterfallFadesInOneStepAFrameAndEndsExactly)
{
    Ref<GolfSound> sound = Wake();
    GolfSound::MuteWaterfallSound();
    EXPECT_EQ(sound->ambientSource->get_volume(), 0.0f);
    GolfSound::FadeWaterfallSound(true);
    EXPECT_NEAR(sound->ambientSource->get_volume(), 0.05f, 1e-6f);
    Frames(10);
    EXPECT_NEAR(sound->ambientSource->get_volume(), 0.55f, 1e-5f);
    Frames(15);
    EXPECT_EQ(sound->ambientSource->get_volume(), 1.0f);
    // At full volume a fade in starts nothing; a fade out runs down to exactly 0.
    GolfSound::FadeWaterfallSound(true);
    EXPECT_EQ(sound->ambientSource->get_volume(), 1.0f);
    GolfSound::FadeWaterfallSound(false);
    Frames(25);
    EXPECT_EQ(sound->ambientSource->get_volume(), 0.0f);
}

TEST_F(SoundTest, APauseSchedulesTheGiftNotificationWhenAnHourOrMoreIsLeft)
{
    System::DateTime now;
    ASSERT_TRUE(Golf::GameClock::MakeLocal(2026, 3, 31, 23, 30, 0, now));
    EXPECT_EQ(GolfSound::GiftNotificationSeconds("2026:4:1:0:30:0", now), 3600);
    EXPECT_EQ(GolfSound::GiftNotificationSeconds("2026:4:1:0:29:59", now), -1);
    EXPECT_EQ(GolfSound::GiftNotificationSeconds("2026:4:2:0:30:0", now), 90000);
    for (const char* damaged : {"", "2026:4:1", "2026:13:1:0:0:0", "2026:2:30:0:0:0", "x:4:1:0:30:0", "2026:4:1:0:30"})
        EXPECT_EQ(GolfSound::GiftNotificationSeconds(damaged, now), -1) << damaged;

    Golf::GameClock::SetNowForTests(&now);
    Ref<GolfSound> sound = Wake();
    // Before the tables are loaded there is no gift row: nothing is scheduled, nothing fails.
    sound->OnApplicationPause(true);
    EXPECT_EQ(ServiceCallsWith("Schedule"), 0);
    SetGiftRow("2026:4:1:0:30:0");
    sound->OnApplicationPause(true);
    EXPECT_EQ(ServiceCallsWith("Schedule"), 1);
    ASSERT_EQ(NativeNotifications::Scheduled().size(), 1u);
    EXPECT_EQ(NativeNotifications::Scheduled()[0].message, kGiftNotificationMessage);
    sound->OnApplicationPause(false);
    EXPECT_EQ(ServiceCallsWith("CancelAll"), 1);
}
} // namespace
