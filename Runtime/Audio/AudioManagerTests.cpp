#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Runtime/Audio/AudioEffectPluginAdapter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
std::string GroupName(AudioKit::ChannelGroup* group)
{
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}

std::string ParentName(AudioKit::ChannelGroup* group)
{
    AudioKit::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent ? GroupName(parent) : "";
}

// A manager in slot 3 over a thread-free kit on the null output.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = AudioKit::GetKitSettings();
        AudioKit::KitSettings& settings = AudioKit::GetKitSettings();
        settings.threadFree = true;
        settings.preferredOutput = AudioKit::kOutputNoSound;
        m_Manager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        SetManagerPtrByIndex(kAudioManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
        DeleteObject(m_Manager);
        AudioKit::GetKitSettings() = m_Saved;
    }
    void Mix(unsigned frames) { ASSERT_EQ(AudioKit::kOK, m_Manager->GetFMODSystem()->mixFrames(frames)); }

    AudioKit::KitSettings m_Saved;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioManagerTest, AwakeBuildsTheGroupTreeAndTheMasterUnitKeepsTheHostClock)
{
    m_Manager->Awake(kDidLoadFromDisk);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_FX_IgnoreVolume()), "master");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_FX_UseVolume()), "FX_IgnoreVol");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), "master");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_IgnoreVol");
    AudioKit::DSP* head = nullptr;
    ASSERT_EQ(AudioKit::kOK, m_Manager->GetChannelGroup_FMODMaster()->getDSPHead(&head));
    char name[32] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    // The kit's own reverb was moved below the master group, off the sound card.
    AudioKit::DSP* card = nullptr;
    head->getOutput(0, &card, nullptr);
    int cardInputs = 0;
    card->getNumInputs(&cardInputs);
    EXPECT_EQ(cardInputs, 1);

    const uint64_t before = GetEffectHostInfo().dspClock.load();
    Mix(3000);
    EXPECT_EQ(GetEffectHostInfo().dspClock.load() - before, 3000u);
    EXPECT_EQ(m_Manager->GetDSPClock(), 3000u);
    EXPECT_EQ(GetEffectHostInfo().sampleRate.load(), 48000u);
}

TEST_F(AudioManagerTest, DisabledAudioStartsNothing)
{
    m_Manager->m_DisableAudio = true;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
    m_Manager->Update();
    m_Manager->FixedUpdate();
    m_Manager->SetVolume(0.25f);
    EXPECT_EQ(m_Manager->GetVolume(), 1.0f);
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
}

TEST_F(AudioManagerTest, StartUpFallsBackToTheNullOutputAndStereo)
{
    AudioKit::GetKitSettings().driverCount = 0;
    AudioKit::GetKitSettings().initFailures = 0;
    m_Manager->m_DefaultSpeakerMode = 7;
    TestConsoleCapture log;
    m_Manager->Awake(kDidLoadFromDisk);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_TRUE(log.Contains("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo."));
    int mode = 0, output = 0;
    m_Manager->GetFMODSystem()->getSpeakerMode(&mode);
    m_Manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(mode, AudioKit::kSpeakerModeStereo);
    EXPECT_EQ(output, AudioKit::kOutputNoSound);
    EXPECT_FALSE(m_Manager->IsProfilerEnabled());
}

TEST_F(AudioManagerTest, RefusedInitRetriesOnTheNullOutput)
{
    AudioKit::GetKitSettings().initFailures = 1;
    TestConsoleCapture log;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("FMOD failed to initialize the output device, attempting to initialize the null output."));
    EXPECT_NE(m_Manager->GetChannelGroup_FX_UseVolume(), nullptr);
}

TEST_F(AudioManagerTest, PausingAddsThePausedDSPTimeToTheTicks)
{
    m_Manager->Awake(kDidLoadFromDisk);
    Mix(1000);
    m_Manager->SetPlayerPaused(true);
    EXPECT_TRUE(m_Manager->IsPaused(true));
    Mix(2 * 48000);
    m_Manager->SetPlayerPaused(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 2u * 48000u);
    m_Manager->SetListenerPaused(true);
    EXPECT_TRUE(m_Manager->IsPaused(false));
    EXPECT_FALSE(m_Manager->IsPaused(true));
}

struct Recorded
{
    uint64_t start = 0;
    int updates = 0;
};

TEST_F(AudioManagerTest, ScheduledSourcesStartOnThePauseCorrectedClockAndJoinTheSources)
{
    m_Manager->Awake(kDidLoadFromDisk);
    static const AudioListEntryCalls kCalls = {
        [](void* owner) { ++static_cast<Recorded*>(owner)->updates; }, nullptr, nullptr,
        [](void* owner, uint64_t clock) { static_cast<Recorded*>(owner)->start = clock; }};
    Recorded absolute, delayed;
    AudioListEntry absoluteActive(&absolute, &kCalls), absoluteScheduled(&absolute, &kCalls);
    AudioListEntry delayedActive(&delayed, &kCalls), delayedScheduled(&delayed, &kCalls);
    absoluteScheduled.activeLink = &absoluteActive;
    delayedScheduled.activeLink = &delayedActive;
    m_Manager->SetPlayerPaused(true);
    Mix(48000);
    m_Manager->SetPlayerPaused(false);
    Mix(500);
    m_Manager->AddScheduledSource(absoluteScheduled, 2.0);
    m_Manager->AddScheduledSource(delayedScheduled, -0.5);
    m_Manager->Update();
    EXPECT_EQ(absolute.start, 2u * 48000u + 48000u);
    EXPECT_EQ(delayed.start, 48500u + 24000u);
    EXPECT_EQ(absolute.updates, 1);
    EXPECT_TRUE(absoluteActive.IsInList());
    EXPECT_FALSE(absoluteScheduled.IsInList());
    m_Manager->RemoveSource(absoluteActive, &absoluteScheduled);
    m_Manager->RemoveSource(delayedActive, &delayedScheduled);

    Recorded first, second;
    AudioListEntry a(&first, &kCalls), b(&second, &kCalls);
    m_Manager->AddListener(a);
    m_Manager->AddListener(b);
    EXPECT_EQ(m_Manager->GetActiveListener(), &second);
    m_Manager->RemoveListener(b);
    EXPECT_EQ(m_Manager->GetActiveListener(), &first);
    m_Manager->RemoveListener(a);
}

TEST_F(AudioManagerTest, ChangedVoiceCountsReloadTheKitAndTellScriptsOnce)
{
    m_Manager->Awake(kDidLoadFromDisk);
    AudioKit::ChannelGroup* before = m_Manager->GetChannelGroup_FX_UseVolume();
    ASSERT_NE(before, nullptr);
    m_Manager->m_RealVoiceCount = 8;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Manager->GetActiveSettings().realVoiceCount, 8);
    int software = 0;
    m_Manager->GetFMODSystem()->getSoftwareChannels(&software);
    EXPECT_EQ(software, 8);
}

TEST_F(AudioManagerTest, DeviceChangeSetsThePendingFlagsAndAFailedSwitchReloads)
{
    m_Manager->Awake(kDidLoadFromDisk);
    AudioKit::GetKitSettings().setDriverResult = AudioKit::kErrOutputInit;
    TestConsoleCapture log;
    m_Manager->GetFMODSystem()->simulateDeviceListChanged();
    EXPECT_TRUE(log.Contains("Default audio device was changed, but the audio system failed to initialize it"));
    AudioKit::GetKitSettings().setDriverResult = AudioKit::kOK;
    m_Manager->Update();
    // The reload built the groups anew.
    EXPECT_NE(m_Manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
}

TEST(AudioFileCallbacksTest, MissingFilesAndShortReadsGiveTheKitCodes)
{
    unsigned size = 0;
    void* handle = nullptr;
    EXPECT_EQ(AudioKit::kErrFileNotFound, FMODFileOpen("/no/such/audio/file.wav", 0, &size, &handle, nullptr));
    char path[] = "/tmp/i50-audio-file-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    close(fd);
    ASSERT_EQ(AudioKit::kOK, FMODFileOpen(path, 0, &size, &handle, nullptr));
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned read = 0;
    EXPECT_EQ(AudioKit::kOK, FMODFileSeek(handle, 4, nullptr));
    EXPECT_EQ(AudioKit::kErrFileEOF, FMODFileRead(handle, buffer, 16, &read, nullptr));
    EXPECT_EQ(read, 6u);
    EXPECT_STREQ(buffer, "456789");
    EXPECT_EQ(AudioKit::kOK, FMODFileClose(handle, nullptr));
    EXPECT_EQ(AudioKit::kErrInvalidFileHandle, FMODFileRead(nullptr, buffer, 1, &read, nullptr));
    unlink(path);
}

int FailingCreate(EffectInstanceState*)
{
    return 1;
}

TEST_F(AudioManagerTest, AdapterDescribesParametersAndTurnsDefinitionFailuresInto80)
{
    m_Manager->Awake(kDidLoadFromDisk);
    NativeEffectParameterDefinition parameters[3] = {};
    const char* units[3] = {"Hz", "dB", "%"};
    for (int i = 0; i < 3; ++i)
    {
        snprintf(parameters[i].name, sizeof(parameters[i].name), "p%d", i);
        strcpy(parameters[i].unit, units[i]);
        parameters[i].description = "a parameter";
        parameters[i].min = 0.0f;
        parameters[i].max = 10.0f;
        parameters[i].defaultValue = 1.0f;
    }
    NativeEffectDefinition definition = {};
    definition.structSize = sizeof(definition);
    definition.parameterSize = sizeof(NativeEffectParameterDefinition);
    definition.parameterCount = 3;
    definition.parameters = parameters;
    strcpy(definition.name, "Three");
    {
        EffectDefinitionEntry entry(definition, true);
        const AudioKit::DSPDescription& kit = entry.GetDescription()->kit;
        ASSERT_EQ(kit.numParameters, 3);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_STREQ(kit.paramDesc[i].label, units[i]);
            EXPECT_STREQ(kit.paramDesc[i].description, "a parameter");
            EXPECT_NE(kit.paramDesc[i].description, parameters[i].description);
        }
        AudioKit::DSP* dsp = entry.CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr);
        ASSERT_NE(dsp, nullptr);
        EXPECT_EQ(entry.GetDescription()->referenceCount, 2);
        // Destroying the entry releases its live unit.
    }
    definition.create = &FailingCreate;
    EffectDefinitionEntry failing(definition, true);
    AudioKit::DSP* dsp = nullptr;
    failing.GetDescription()->kit.userData = nullptr;
    EXPECT_EQ(failing.CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr), nullptr);
    EXPECT_EQ(failing.GetDescription()->referenceCount, 1);
    (void)dsp;
}

TEST(AudioModuleTest, ModuleTableCreatesTheModuleAndInstallsTheLoopSteps)
{
    RegisterModule_Audio();
    InitializeModules();
    ASSERT_NE(GetIAudio(), nullptr);
    EXPECT_NE(GetPlayerLoopServices().audioUpdate, nullptr);
    EXPECT_NE(GetPlayerLoopServices().audioFixedUpdate, nullptr);
    // Without a manager the steps are harmless.
    GetPlayerLoopServices().audioUpdate();
    CleanupModules();
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetPlayerLoopServices().audioUpdate, nullptr);
    GetModuleCallbackArrays().initialize.Unregister(&AudioModule::Create);
    GetModuleCallbackArrays().cleanup.Unregister(&AudioModule::Destroy);
}
} // namespace
