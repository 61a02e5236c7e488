// The audio script API over the audio module's bindings: the registered calls, the script-side
// pitch refusals, delayed play, one-shots of destroyed clips, and the configuration-changed event
// raised by the audio manager.
#include <gtest/gtest.h>

#include <limits>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/Audio/Audio.h"

// Drives the script-side audio classes against native audio objects and compares what both sides
// report. The fixture wakes an audio manager with a silent output, then makes a clip and a source
// and fetches the script wrapper of each. Playback advances only when a test calls mixFrames, so
// clock values and clip ends are repeatable. The last test goes the other way, from the manager up
// to a script handler.
void RegisterBindings_Audio();

namespace
{
using namespace ScriptApiTesting;
using VeltoEngine::CastObject;

// Referring to the registration functions keeps their object files in the test binary; the comma
// expression then leaves g_Linked true.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterClass_AudioManager, &RegisterClass_SampleClip, &RegisterClass_AudioClip,
                                                &RegisterClass_AudioBehaviour, &RegisterClass_AudioListener,
                                                &RegisterClass_AudioSource, &RegisterBindings_Audio}),
                       true);

struct ConfigurationListener : ManagedObject
{
    static inline int calls = 0;
    // Starts as true, so a later false can only have come from a call to OnChanged.
    static inline bool lastFlag = true;
    void OnChanged(bool deviceWasChanged)
    {
        ++calls;
        lastFlag = deviceWasChanged;
    }
};
ManagedClassRegistration<ConfigurationListener> s_ConfigurationListener(
    kManagedEngineImageName, "AudioTests", "ConfigurationListener",
    [](ManagedClassBuilder<ConfigurationListener>& c) { c.Method("OnChanged", &ConfigurationListener::OnChanged); });

struct AudioScriptTest : ScriptApiTest
{
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The settings are global to the process, so they are saved here and restored in TearDown.
        // They must be changed before the manager's Awake to have an effect on it.
        m_Saved = AudioKit::GetKitSettings();
        AudioKit::GetKitSettings().threadFree = true;
        AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        SetManagerPtrByIndex(kAudioManagerSlot, m_Manager);
        m_Manager->Awake(kDidLoadFromDisk);

        m_Clip = Object::Produce<AudioClip>();
        m_Clip->m_Resource.m_Source = VELTO_TEST_SOUNDS "/tone1k_48k_mono.wav";
        m_Clip->Awake(kDidLoadFromDisk);
        Track(*m_Clip);
        TestConsoleCapture quiet;
        GameObject& object = CreateGameObjectWithComponents("speaker", "Transform", "AudioSource", nullptr);
        m_Objects.push_back(object.GetInstanceID());
        m_Source = object.QueryComponent<AudioSource>();
        // Wrapper and native source are two views of one object, which lets a test set a value
        // through m_Script and check it on m_Source.
        m_Script = CastObject<VeltoEngine::AudioSource>(Ref<ManagedObject>(GetScriptingObject(m_Source)));
        m_ScriptClip = CastObject<VeltoEngine::AudioClip>(Ref<ManagedObject>(GetScriptingObject(m_Clip)));
    }
    void TearDown() override
    {
        // Tracked objects are cleaned up while the manager is still in its slot; the manager
        // itself goes afterwards.
        ScriptApiTest::TearDown();
        SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
        DeleteObject(m_Manager);
        AudioKit::GetKitSettings() = m_Saved;
    }

    AudioKit::KitSettings m_Saved;
    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    AudioSource* m_Source = nullptr;
    Ref<VeltoEngine::AudioSource> m_Script;
    Ref<VeltoEngine::AudioClip> m_ScriptClip;
};

TEST_F(AudioScriptTest, TheAudioClassesRegisterTheirCalls)
{
    ExpectInternalCallsOfClass("AudioClip", {"get_length"});
    ExpectInternalCallsOfClass("AudioListener", {"get_volume", "set_volume"});
    // The names are the part of each signature after the class name, so Pause appears under its
    // INTERNAL_CALL_ form.
    ExpectInternalCallsOfClass("AudioSource", {"get_volume", "set_volume", "get_pitch", "set_pitch", "get_clip", "set_clip",
                                               "Play", "Stop", "INTERNAL_CALL_Pause", "get_isPlaying", "PlayOneShot",
                                               "set_playOnAwake"});
}

// The loop flag reaches the source and its playing channel: a looped clip does not end.
TEST_F(AudioScriptTest, ALoopedSourcePlaysOn)
{
    m_Script->set_clip(m_ScriptClip);
    EXPECT_FALSE(m_Script->get_loop());
    m_Script->Play();
    // Set after Play on purpose, to show that the flag reaches a channel that is already running.
    m_Script->set_loop(true);
    EXPECT_TRUE(m_Script->get_loop());
    EXPECT_TRUE(m_Source->GetLoop());
    const float length = m_ScriptClip->get_length();
    // Mixes half a second more than the clip lasts, at 48000 frames a second: a clip of 2 seconds
    // gives 120000 frames. A source that did not loop would have ended by then.
    m_Manager->GetFMODSystem()->mixFrames(unsigned(48000 * (length + 0.5f)));
    m_Manager->Update();
    EXPECT_TRUE(m_Script->get_isPlaying());
    m_Script->set_loop(false);
    // The channel is now part way through a repeat, so the same number of frames is enough to run
    // past the end once looping is off.
    m_Manager->GetFMODSystem()->mixFrames(unsigned(48000 * (length + 0.5f)));
    m_Manager->Update();
    EXPECT_FALSE(m_Script->get_isPlaying());
}

TEST_F(AudioScriptTest, PitchesThatAreNotNumbersAreRefusedWithOneWarning)
{
    // Sets a known pitch that each refused value must leave in place.
    m_Script->set_pitch(1.25f);
    const struct
    {
        float pitch;
        const char* message;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
                 {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
                 {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"}};
    for (const auto& c : cases)
    {
        // A new capture for each case, so a message from an earlier value can't satisfy the check.
        TestConsoleCapture console;
        m_Script->set_pitch(c.pitch);
        EXPECT_TRUE(console.Contains(c.message));
        // The refusal must come before the native setter, which would otherwise add a second
        // warning of its own.
        EXPECT_FALSE(console.Contains("AudioSource::SetPitch"));
        EXPECT_EQ(1.25f, m_Script->get_pitch());
    }
}

TEST_F(AudioScriptTest, DelayedPlayStartsOneSecondLaterAndWarns)
{
    m_Script->set_clip(m_ScriptClip);
    EXPECT_EQ(m_ScriptClip.Get(), m_Script->get_clip().Get());
    {
        TestConsoleCapture console;
        m_Script->Play();
        EXPECT_FALSE(console.Contains("deprecated"));
    }
    m_Script->Stop();
    TestConsoleCapture console;
    // Read just before Play. No frames are mixed afterwards, so the clock stands still and the
    // expected start can be worked out exactly.
    const uint64_t now = m_Manager->GetDSPClock();
    m_Script->Play(44100);
    EXPECT_TRUE(console.Contains("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"));
    EXPECT_TRUE(m_Script->get_isPlaying());
    m_Manager->Update();
    uint32_t hi = 0, lo = 0;
    m_Source->GetMainChannel()->getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
    int rate = 0;
    m_Manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The delay of 44100 stands for one second and is converted to the output rate: with a clock
    // of 0 and a rate of 48000 the start is 48000, not 44100. The channel reports it as two 32-bit
    // halves, so hi 1 and lo 5 would mean 4294967301.
    EXPECT_EQ(now + uint64_t(rate), (uint64_t(hi) << 32) | lo);
    EXPECT_TRUE(m_Source->HasScheduledStartDelay());
}

TEST_F(AudioScriptTest, OneShotsOfDestroyedClipsDoNothingAndAClearedClipReadsNull)
{
    EXPECT_EQ(nullptr, m_Script->get_clip().Get());
    AudioClip* doomed = Object::Produce<AudioClip>();
    // The wrapper is fetched before the clip is destroyed, leaving a script reference whose native
    // object is gone.
    Ref<VeltoEngine::AudioClip> doomedScript = CastObject<VeltoEngine::AudioClip>(Ref<ManagedObject>(GetScriptingObject(doomed)));
    DestroyObjectWithRules(doomed, true);
    m_Script->PlayOneShot(doomedScript);
    EXPECT_TRUE(m_Source->GetOneShots().empty());
    // The same call with a live clip does add a one-shot, so the empty list above is due to the
    // destroyed clip.
    m_Script->PlayOneShot(m_ScriptClip);
    EXPECT_FALSE(m_Source->GetOneShots().empty());
    m_Script->set_clip(m_ScriptClip);
    // A destroyed clip counts as no clip: it replaces the one set before, and the getter then
    // gives null.
    m_Script->set_clip(doomedScript);
    EXPECT_EQ(nullptr, m_Script->get_clip().Get());
    // Calling through an empty script reference raises a managed exception that a script could
    // catch.
    EXPECT_EQ("System.NullReferenceException", ScriptExceptionClassOf([&] { Ref<VeltoEngine::AudioSource>()->get_volume(); }));
}

TEST_F(AudioScriptTest, TheManagerTellsTheConfigurationChangedEvent)
{
    using Handler = VeltoEngine::AudioSettings::AudioConfigurationChangeHandler;
    Ref<ConfigurationListener> listener = ManagedNew<ConfigurationListener>();
    ManagedClass* handlerClass = ManagedClassOf<Handler>();
    // The handler method is looked up by name and parameter count, here one for the flag.
    const ManagedMethod* method = ManagedClassFindMethod(ManagedClassOf<ConfigurationListener>(), "OnChanged", 1);
    ASSERT_NE(nullptr, method);
    Ref<Handler> handler = CastObject<Handler>(Ref<ManagedObject>(ManagedDelegateCreate(handlerClass, listener.Get(), method)));
    VeltoEngine::AudioSettings::add_OnAudioConfigurationChanged(handler);
    ConfigurationListener::calls = 0;
    m_Manager->m_RealVoiceCount = 8;
    // Waking the manager again with a changed voice count makes it raise the event. The flag is
    // false, as the device itself stayed the same.
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(1, ConfigurationListener::calls);
    EXPECT_FALSE(ConfigurationListener::lastFlag);
    VeltoEngine::AudioSettings::remove_OnAudioConfigurationChanged(handler);
    // Raises the event directly after the removal; the count staying at 1 shows that the handler
    // is gone.
    VeltoEngine::AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(1, ConfigurationListener::calls);
}
} // namespace
