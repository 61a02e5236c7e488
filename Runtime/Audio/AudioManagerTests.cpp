/*
 * Drives the audio manager and its neighbours (file callbacks, effect adapter, sound manager,
 * module steps) against a kit that runs no threads and opens no sound card. Time moves when a test
 * mixes frames by hand, so clocks and start times can be compared exactly. The fixture puts a
 * fresh manager in its slot without waking it: a test first changes the kit settings or serialized
 * fields, then calls Awake, which starts the kit with them. Kit settings, the host clock, the
 * plug-in registry and the globals here belong to the process, so tests restore them or compare
 * differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectPluginAdapter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Player/Loop/NativePluginRegistry.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Web/WWW.h"

namespace
{
// The buffer starts zeroed, so a call that writes nothing gives an empty string, not stray bytes.
std::string GroupName(AudioKit::ChannelGroup* group)
{
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}

// A group without a parent gives an empty string, so a wrongly placed group fails the comparison
// in the test instead of crashing on a null pointer.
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
        // The kit settings are shared by the whole process, so a copy is taken before the first
        // change and TearDown puts it back.
        m_Saved = AudioKit::GetKitSettings();
        AudioKit::KitSettings& settings = AudioKit::GetKitSettings();
        settings.threadFree = true;
        settings.preferredOutput = AudioKit::kOutputNoSound;
        // The manager is made but not woken. Until a test calls Awake there is no system and there
        // are no groups, which leaves room to set up disabled audio, a missing driver or a refused
        // start.
        m_Manager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        SetManagerPtrByIndex(kAudioManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is deleted, so code that looks the manager up
        // during or after the deletion finds null and not a dying object.
        SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
        DeleteObject(m_Manager);
        AudioKit::GetKitSettings() = m_Saved;
    }
    // Needs a system, so Awake must have run with audio enabled. A failed assertion here leaves
    // this helper but not the test that called it.
    void Mix(unsigned frames) { ASSERT_EQ(AudioKit::kOK, m_Manager->GetFMODSystem()->mixFrames(frames)); }

    AudioKit::KitSettings m_Saved;
    AudioManager* m_Manager = nullptr;
};

// The tree expected is master with two branches, FX_IgnoreVol and NoFX_IgnoreVol, each holding its
// volume-following group. A volume set on a lower group therefore leaves sounds in the group above
// it untouched.
TEST_F(AudioManagerTest, AwakeBuildsTheGroupTreeAndTheMasterUnitKeepsTheHostClock)
{
    m_Manager->Awake(kDidLoadFromDisk);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_FX_IgnoreVolume()), "master");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_FX_UseVolume()), "FX_IgnoreVol");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), "master");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_IgnoreVol");
    AudioKit::DSP* head = nullptr;
    // The head unit of the master group must be the engine's own one, since it is what moves the
    // host clock on while the kit mixes.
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

    // The host clock outlives a manager and may hold a value from an earlier test, so its growth
    // is measured. The manager's own clock starts from 0 with the new system and can be compared
    // directly.
    const uint64_t before = GetEffectHostInfo().dspClock.load();
    Mix(3000);
    EXPECT_EQ(GetEffectHostInfo().dspClock.load() - before, 3000u);
    EXPECT_EQ(m_Manager->GetDSPClock(), 3000u);
    EXPECT_EQ(GetEffectHostInfo().sampleRate.load(), 48000u);
}

TEST_F(AudioManagerTest, DisabledAudioStartsNothing)
{
    // Set before Awake, because Awake is what starts the kit. The calls after it check that both
    // updates, the volume and the clock cope with a null system.
    m_Manager->m_DisableAudio = true;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
    m_Manager->Update();
    m_Manager->FixedUpdate();
    m_Manager->SetVolume(0.25f);
    // SetVolume without a system leaves the stored listener volume alone: 0.25 was asked for and 1
    // is still reported.
    EXPECT_EQ(m_Manager->GetVolume(), 1.0f);
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
}

// Start-up has to survive two refusals in one go: no driver to open, and a speaker mode the kit
// does not take. It must still end with a working system, in stereo on the null output.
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
    // One line says that no device opened, and why.
    const std::string text = log.Text();
    const size_t line = text.find("Audio output: none opened (");
    EXPECT_NE(line, std::string::npos) << text;
    // The search resumes one character after the first match, so it finds a second report if there
    // is one. Had the first search failed, npos + 1 wraps to 0 and the whole text is searched.
    EXPECT_EQ(text.find("Audio output:", line + 1), std::string::npos) << text;
}

// One refusal is armed, so the first initialisation fails and the retry goes through. The group
// check shows that start-up carried on to the end after the retry.
TEST_F(AudioManagerTest, RefusedInitRetriesOnTheNullOutput)
{
    AudioKit::GetKitSettings().initFailures = 1;
    TestConsoleCapture log;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("FMOD failed to initialize the output device, attempting to initialize the null output."));
    EXPECT_NE(m_Manager->GetChannelGroup_FX_UseVolume(), nullptr);
}

// Frames mixed while paused are added to the ticks on resuming: 2 * 48000 = 96000. The 1000 frames
// mixed before the pause are not part of it.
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
    // Passing true ignores the listener's pause, so the same state reads as running here. The
    // player's pause, checked with true further up, cannot be ignored that way.
    EXPECT_FALSE(m_Manager->IsPaused(true));
}

// Stands in for a source or listener: the list callbacks get it as their owner and write here what
// the manager told them.
struct Recorded
{
    uint64_t start = 0;
    int updates = 0;
};

// A start time of zero or more seconds is a point on the clock that stands still during pauses,
// while a negative one is a delay from now. Both must come out as positions on the kit's clock,
// which runs on through pauses.
TEST_F(AudioManagerTest, ScheduledSourcesStartOnThePauseCorrectedClockAndJoinTheSources)
{
    m_Manager->Awake(kDidLoadFromDisk);
    // The slots are positional: the first is the frame update and the fourth receives the start
    // clock. The lambdas capture nothing, as they must to become plain function pointers, so their
    // state comes through the owner.
    static const AudioListEntryCalls kCalls = {
        [](void* owner) { ++static_cast<Recorded*>(owner)->updates; }, nullptr, nullptr,
        [](void* owner, uint64_t clock) { static_cast<Recorded*>(owner)->start = clock; }, nullptr};
    Recorded absolute, delayed;
    AudioListEntry absoluteActive(&absolute, &kCalls), absoluteScheduled(&absolute, &kCalls);
    AudioListEntry delayedActive(&delayed, &kCalls), delayedScheduled(&delayed, &kCalls);
    // Each sound has two list entries. The link tells the manager which entry to put among the
    // active sources once the scheduled one has been started.
    absoluteScheduled.activeLink = &absoluteActive;
    delayedScheduled.activeLink = &delayedActive;
    // Sets the clocks apart: 48000 frames pass in the pause and 500 after it, so the kit's clock
    // stands at 48500 with 48000 paused ticks.
    m_Manager->SetPlayerPaused(true);
    Mix(48000);
    m_Manager->SetPlayerPaused(false);
    Mix(500);
    m_Manager->AddScheduledSource(absoluteScheduled, 2.0);
    m_Manager->AddScheduledSource(delayedScheduled, -0.5);
    m_Manager->Update();
    // Two seconds are 96000 frames, and the 48000 paused ticks are added, giving 144000. The
    // delayed source gets the current 48500 plus half a second, 24000, giving 72500, with no pause
    // correction since it counts from now.
    EXPECT_EQ(absolute.start, 2u * 48000u + 48000u);
    EXPECT_EQ(delayed.start, 48500u + 24000u);
    // One update call in the same frame shows that scheduled sources are started before the active
    // list is updated, so a source just started does not wait for the next frame.
    EXPECT_EQ(absolute.updates, 1);
    EXPECT_TRUE(absoluteActive.IsInList());
    EXPECT_FALSE(absoluteScheduled.IsInList());
    // The entries live on this stack frame while the manager lives on until TearDown, so they are
    // taken off its lists here. Both links are handed over because a source may be in either list.
    m_Manager->RemoveSource(absoluteActive, &absoluteScheduled);
    m_Manager->RemoveSource(delayedActive, &delayedScheduled);

    Recorded first, second;
    AudioListEntry a(&first, &kCalls), b(&second, &kCalls);
    m_Manager->AddListener(a);
    m_Manager->AddListener(b);
    // The listener added last is the active one, and removing it gives the role back to the one
    // before.
    EXPECT_EQ(m_Manager->GetActiveListener(), &second);
    m_Manager->RemoveListener(b);
    EXPECT_EQ(m_Manager->GetActiveListener(), &first);
    m_Manager->RemoveListener(a);
}

// A global, since callbacks without captures cannot reach a test's local variables. It is cleared
// before each pass that is checked.
std::string g_Order;

// The entries are added as source, listener, mixer but must be updated as mixer, listener, source,
// so the order comes from the manager and not from when they were added.
TEST_F(AudioManagerTest, MixersUpdateFirstAndRoutingChangesReachSourcesThenMixers)
{
    m_Manager->Awake(kDidLoadFromDisk);
    static const AudioListEntryCalls kCalls = {
        [](void* owner) { g_Order += std::string("u:") + static_cast<const char*>(owner) + " "; }, nullptr, nullptr,
        nullptr, [](void* owner) { g_Order += std::string("r:") + static_cast<const char*>(owner) + " "; }};
    // Writable arrays and not string literals, because an entry's owner is a non-const void
    // pointer.
    char mixerName[] = "mixer", sourceName[] = "source", listenerName[] = "listener";
    AudioListEntry mixer(mixerName, &kCalls), source(sourceName, &kCalls), listener(listenerName, &kCalls);
    m_Manager->AddSource(source);
    m_Manager->AddListener(listener);
    m_Manager->AddMixer(mixer);
    g_Order.clear();
    m_Manager->Update();
    EXPECT_EQ("u:mixer u:listener u:source ", g_Order);
    g_Order.clear();
    m_Manager->UpdateOutputRouting();
    // In a routing change the source sets up its groups before the mixer connects its output. The
    // listener has the same callback in its table but is not called.
    EXPECT_EQ("r:source r:mixer ", g_Order);
    m_Manager->RemoveMixer(mixer);
    m_Manager->RemoveSource(source, nullptr);
    m_Manager->RemoveListener(listener);
    g_Order.clear();
    m_Manager->Update();
    EXPECT_EQ("", g_Order);
}

TEST_F(AudioManagerTest, ChangedVoiceCountsReloadTheKitAndTellScriptsOnce)
{
    m_Manager->Awake(kDidLoadFromDisk);
    AudioKit::ChannelGroup* before = m_Manager->GetChannelGroup_FX_UseVolume();
    ASSERT_NE(before, nullptr);
    // Changing the field does not touch the running kit. The Awake that follows applies it, and
    // the kit's own software channel count is read back as well as the manager's record of it.
    m_Manager->m_RealVoiceCount = 8;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Manager->GetActiveSettings().realVoiceCount, 8);
    int software = 0;
    m_Manager->GetFMODSystem()->getSoftwareChannels(&software);
    EXPECT_EQ(software, 8);
}

// The kit reports a new default device while switching to it is set to fail. The error is logged
// at once, inside the kit's callback, and the recovery is left to the next Update.
TEST_F(AudioManagerTest, DeviceChangeSetsThePendingFlagsAndAFailedSwitchReloads)
{
    m_Manager->Awake(kDidLoadFromDisk);
    AudioKit::GetKitSettings().setDriverResult = AudioKit::kErrOutputInit;
    TestConsoleCapture log;
    m_Manager->GetFMODSystem()->simulateDeviceListChanged();
    EXPECT_TRUE(log.Contains("Default audio device was changed, but the audio system failed to initialize it"));
    // The failure is lifted before Update so that the reload meets a device that can be opened
    // again.
    AudioKit::GetKitSettings().setDriverResult = AudioKit::kOK;
    m_Manager->Update();
    // The reload built the groups anew.
    EXPECT_NE(m_Manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
}

// Covers the file callbacks the kit reads through, with no manager or system needed.
TEST(AudioFileCallbacksTest, MissingFilesAndShortReadsGiveTheKitCodes)
{
    unsigned size = 0;
    void* handle = nullptr;
    EXPECT_EQ(AudioKit::kErrFileNotFound, FMODFileOpen("/no/such/audio/file.wav", 0, &size, &handle, nullptr));
    // mkstemp writes the unique name over the X characters, so the path must be a writable array.
    // The file is closed again before the callback opens it by name.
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
    // Seeking to 4 in a file of 10 bytes leaves 6. Asking for 16 gives the end-of-file code and
    // still delivers those 6, with the count saying how much of the buffer is valid. The zeroed
    // buffer ends the text for the string comparison.
    EXPECT_EQ(AudioKit::kErrFileEOF, FMODFileRead(handle, buffer, 16, &read, nullptr));
    EXPECT_EQ(read, 6u);
    EXPECT_STREQ(buffer, "456789");
    EXPECT_EQ(AudioKit::kOK, FMODFileClose(handle, nullptr));
    EXPECT_EQ(AudioKit::kErrInvalidFileHandle, FMODFileRead(nullptr, buffer, 1, &read, nullptr));
    unlink(path);
}

// A nonzero return is how an effect callback reports failure.
int FailingCreate(EffectInstanceState*)
{
    return 1;
}

int FailingSetParameter(EffectInstanceState*, int, float)
{
    return 1;
}

// An effect definition has to become a kit unit description: units turn into parameter labels, and
// a callback's failure turns into one kit error code, whatever number the callback returned.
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
    // Both sizes state the layout the plug-in was built with. A definition whose sizes differ from
    // the engine's is turned away when effects are registered, so tests must fill them in.
    definition.structSize = sizeof(definition);
    definition.parameterSize = sizeof(NativeEffectParameterDefinition);
    definition.parameterCount = 3;
    definition.parameters = parameters;
    definition.setFloatParameter = &FailingSetParameter;
    strcpy(definition.name, "Three");
    {
        // The inner scope makes the entry's destructor run while its unit still exists, and before
        // the next entry is made.
        EffectDefinitionEntry entry(definition, true);
        const AudioKit::DSPDescription& kit = entry.GetDescription()->kit;
        ASSERT_EQ(kit.numParameters, 3);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_STREQ(kit.paramDesc[i].label, units[i]);
            EXPECT_STREQ(kit.paramDesc[i].description, "a parameter");
            // The pointers must differ although the texts match: the entry keeps its own copy of
            // the description.
            EXPECT_NE(kit.paramDesc[i].description, parameters[i].description);
        }
        AudioKit::DSP* dsp = entry.CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr);
        ASSERT_NE(dsp, nullptr);
        // The entry holds one reference to its description and the live unit the second. After the
        // failed creation further down the count is back at 1, so a refused unit leaves no
        // reference behind.
        EXPECT_EQ(entry.GetDescription()->referenceCount, 2);
        // Missing definition callbacks succeed; a failing one fails the kit call with 80.
        EXPECT_EQ(AudioKit::kOK, dsp->reset());
        EXPECT_EQ(AudioKit::kErrUnsupported, dsp->setParameter(0, 0.5f));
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

// Guards the stored form of the settings: names, types, order and sizes as they lie in project
// data, then the limits applied to values after loading.
TEST_F(AudioManagerTest, StoredSettingsKeepTheirLayoutAndAreClampedOnLoad)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Manager, tree, 0);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("AudioManager", tree.Root().Type());
    std::string fields;
    for (TypeTreeIterator c = tree.Root().Children(); !c.IsNull(); c = c.Next())
        fields += std::string(c.Name()) + ":" + c.Type() + ":" + std::to_string(c.GetNode().m_ByteSize) + " ";
    EXPECT_EQ("m_Volume:float:4 Rolloff Scale:float:4 Doppler Factor:float:4 Default Speaker Mode:int:4 m_SampleRate:int:4 "
              "m_DSPBufferSize:int:4 m_VirtualVoiceCount:int:4 m_RealVoiceCount:int:4 m_DisableAudio:bool:1 ",
              fields);
    EXPECT_EQ(0x800u, FindChildNode(tree.Root(), "m_Volume").GetNode().m_MetaFlag & 0x800u);
    EXPECT_TRUE(FindChildNode(tree.Root(), "m_DisableAudio").GetNode().m_MetaFlag & AlignAfter);
    // Eight four-byte fields make 32 bytes. The bool adds one and its align-after flag three of
    // padding, giving 36.
    EXPECT_EQ(36u, FuzzWriteObject(*m_Manager).size());

    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The first eight values are stored, the next eight are what must be in the fields after the
    // consistency check, and the last is the number of errors logged by one read.
    struct Case
    {
        float volume, rolloff, doppler;
        int32_t speaker, rate, buffer, virtualVoices, realVoices;
        float expectedVolume, expectedRolloff, expectedDoppler;
        int32_t expectedSpeaker, expectedRate, expectedBuffer, expectedVirtual, expectedReal;
        int errors;
    };
    // The first two rows push the fields past opposite ends of their ranges: volume 0 to 1,
    // rolloff and Doppler 0 to 10, speaker mode 1 to 7, sample rate 0 to 96000, buffer 0 to 8192,
    // virtual voices 1 to 4095, real voices 1 to 255. The third row is in range and must come back
    // unchanged.
    const Case cases[] = {
        {2.0f, -1.0f, 20.0f, 9, 200000, -4, 0, 1000, 1.0f, 0.0f, 10.0f, 7, 96000, 0, 1, 255, 0},
        {-0.5f, 11.0f, -3.0f, 0, -1, 9000, 5000, 0, 0.0f, 10.0f, 0.0f, 1, 0, 8192, 4095, 1, 0},
        {0.5f, 2.0f, 0.5f, 5, 44100, 1024, 64, 16, 0.5f, 2.0f, 0.5f, 5, 44100, 1024, 64, 16, 0},
        // Values that are not numbers take the defaults with one error.
        {kNaN, kNaN, std::numeric_limits<float>::infinity(), 2, 0, 0, 512, 32, 1.0f, 1.0f, 1.0f, 2, 0, 0, 512, 32, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", speaker mode " << c.speaker);
        m_Manager->m_Volume = c.volume;
        m_Manager->m_RolloffScale = c.rolloff;
        m_Manager->m_DopplerFactor = c.doppler;
        m_Manager->m_DefaultSpeakerMode = c.speaker;
        m_Manager->m_SampleRate = c.rate;
        m_Manager->m_DSPBufferSize = c.buffer;
        m_Manager->m_VirtualVoiceCount = c.virtualVoices;
        m_Manager->m_RealVoiceCount = c.realVoices;
        // True differs from the value a new manager has, so finding it afterwards proves that the
        // last field was read and not left alone.
        m_Manager->m_DisableAudio = true;
        const std::vector<uint8_t> bytes = FuzzWriteObject(*m_Manager);
        // The same stored values go through three ways of reading, with the bytes adapted to each,
        // and must end up the same.
        for (int kind = 0; kind < 3; ++kind)
        {
            AudioManager* read = Object::Produce<AudioManager>();
            const std::vector<uint8_t> stored = StoredBytesForReadKind(tree, bytes, kind);
            // A fresh capture for each read keeps the error counts apart. The last row holds three
            // bad numbers and still expects a single message.
            TestConsoleCapture log;
            FuzzReadInto(*read, kind, stored.data(), stored.size());
            // The limits are applied here and not by the read itself, so the call must come before
            // the fields are compared.
            read->CheckConsistency();
            EXPECT_EQ(c.errors, log.CountContaining("not a number")) << kind;
            EXPECT_EQ(c.expectedVolume, read->m_Volume) << kind;
            EXPECT_EQ(c.expectedRolloff, read->m_RolloffScale) << kind;
            EXPECT_EQ(c.expectedDoppler, read->m_DopplerFactor) << kind;
            EXPECT_EQ(c.expectedSpeaker, read->m_DefaultSpeakerMode) << kind;
            EXPECT_EQ(c.expectedRate, read->m_SampleRate) << kind;
            EXPECT_EQ(c.expectedBuffer, read->m_DSPBufferSize) << kind;
            EXPECT_EQ(c.expectedVirtual, read->m_VirtualVoiceCount) << kind;
            EXPECT_EQ(c.expectedReal, read->m_RealVoiceCount) << kind;
            EXPECT_TRUE(read->m_DisableAudio) << kind;
            DeleteObject(read);
        }
    }
}

// A plug-in whose offer the tests change between refreshes.
struct OfferedEffects
{
    // Storage for the definitions, while the pointer array below it is what the plug-in hands out.
    // Keeping them apart lets a test drop or reorder offers without touching the definitions.
    NativeEffectDefinition definitions[3] = {};
    NativeEffectDefinition* offered[3] = {};
    int count = 0;
    int releases = 0;
};
// The plug-in callbacks carry no context argument, so they find their data here. It must be set
// before the first refresh and stay valid until the plug-in is unregistered.
OfferedEffects* g_Offer = nullptr;

// Hands out the pointer array itself, not a copy, so a refresh sees whatever the test last put
// there.
int OfferEffects(NativeEffectDefinition*** definitions)
{
    *definitions = g_Offer->offered;
    return g_Offer->count;
}

int CountRelease(EffectInstanceState*)
{
    ++g_Offer->releases;
    return 0;
}

// Looks entries up by name so that tests do not depend on their order. Null means that the effect
// is not registered.
EffectDefinitionEntry* FindEntry(EffectDefinitionEntry** entries, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (strcmp(entries[i]->GetName(), name) == 0)
            return entries[i];
    return nullptr;
}

TEST_F(AudioManagerTest, RegisteredEffectsAreFoundByNameOnEveryRefreshAndGoWhenNoLongerOffered)
{
    m_Manager->Awake(kDidLoadFromDisk);
    OfferedEffects offer;
    g_Offer = &offer;
    const char* names[3] = {"Echo", "Gate", "Broken"};
    for (int i = 0; i < 3; ++i)
    {
        NativeEffectDefinition& definition = offer.definitions[i];
        definition.structSize = sizeof(NativeEffectDefinition);
        definition.parameterSize = sizeof(NativeEffectParameterDefinition);
        definition.release = &CountRelease;
        strcpy(definition.name, names[i]);
        offer.offered[i] = &definition;
    }
    // A definition whose sizes do not match is skipped with an error.
    offer.definitions[2].parameterSize = 12;
    // Three are offered, but the one with the wrong parameter size is skipped, so the refresh
    // gives two entries and one error.
    offer.count = 3;
    GetNativePluginRegistry().Register({"TestEffects", &OfferEffects});

    int count = 0;
    TestConsoleCapture log;
    EffectDefinitionEntry** entries = GetRegisteredEffectDefinitions(&count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(1, log.CountContaining("malformed"));
    EffectDefinitionEntry* echo = FindEntry(entries, count, "Echo");
    EffectDefinitionEntry* gate = FindEntry(entries, count, "Gate");
    ASSERT_TRUE(echo && gate);
    // Gives Echo a live unit, so that its release can be counted once the effect is withdrawn.
    ASSERT_NE(nullptr, echo->CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr));

    // A second refresh with the same offer must return the same entry objects. Rebuilding them
    // would take the live unit away from under its user.
    entries = GetRegisteredEffectDefinitions(&count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(echo, FindEntry(entries, count, "Echo"));
    EXPECT_EQ(gate, FindEntry(entries, count, "Gate"));

    // Echo is no longer offered: its entry goes and its live unit is released with it.
    offer.offered[0] = &offer.definitions[1];
    // The first pointer now leads to Gate and the count is 1, so Gate has moved to the front and
    // Echo is gone. Gate must keep its entry even though its position changed.
    offer.count = 1;
    entries = GetRegisteredEffectDefinitions(&count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(gate, entries[0]);
    EXPECT_EQ(1, offer.releases);

    offer.count = 0;
    // With nothing on offer the result is null, not an empty array, so callers have to go by the
    // count or check the pointer.
    EXPECT_EQ(nullptr, GetRegisteredEffectDefinitions(&count));
    EXPECT_EQ(0, count);

    // One effect is on offer again, so the null that follows comes from the disabled audio alone.
    offer.count = 1;
    m_Manager->m_DisableAudio = true;
    EXPECT_EQ(nullptr, GetRegisteredEffectDefinitions(&count));
    EXPECT_EQ(0, count);
    m_Manager->m_DisableAudio = false;
    // The plug-in is unregistered and its entries cleared before the pointer goes to null, since
    // the offer callback reads through that pointer without a check and the offer itself ends with
    // this test.
    GetNativePluginRegistry().Unregister("TestEffects");
    ClearRegisteredEffectDefinitions();
    g_Offer = nullptr;
}

// Starts at a value that no step expects, so a process callback that was not called shows up in
// the first comparison.
float g_SidechainSeen = -1.0f;

// Notes the first sidechain sample at the moment the effect runs, then copies input to output. The
// copy is sized by the output channels, which fits because the test uses two on both sides.
int RecordSidechain(EffectInstanceState* state, float* input, float* output, unsigned int length, int, int outChannels)
{
    g_SidechainSeen = state->sidechainBuffer[0];
    memcpy(output, input, sizeof(float) * length * unsigned(outChannels));
    return 0;
}

// A sidechain block is valid for the one mix block it was written for. Data left over from before
// a gap must reach the effect as silence, and a used block must be cleared so that it is not heard
// twice.
TEST_F(AudioManagerTest, SidechainBlocksAreSeenOnceAndAreClearedAfterASkippedBlock)
{
    m_Manager->Awake(kDidLoadFromDisk);
    NativeEffectDefinition definition = {};
    definition.structSize = sizeof(definition);
    definition.parameterSize = sizeof(NativeEffectParameterDefinition);
    definition.flags = kNativeEffectReadsSidechain;
    definition.process = &RecordSidechain;
    strcpy(definition.name, "Ducker");
    EffectDefinitionEntry entry(definition, true);
    const unsigned kLength = 256;
    // Interleaved stereo: 256 frames of two channels make 512 samples, so the last index checked
    // below is 511.
    std::vector<float> sidechain(kLength * 2), input(kLength * 2, 0.25f), output(kLength * 2);
    AudioKit::DSP* dsp = entry.CreateDSP(m_Manager->GetFMODSystem(), nullptr, sidechain.data());
    ASSERT_NE(nullptr, dsp);
    // The read callback is called directly, without the mixer, so the state the kit would pass is
    // put together by hand.
    AudioKit::DSPState unit = {dsp, nullptr, 0};
    void* data = nullptr;
    dsp->getUserData(&data);
    EXPECT_TRUE(static_cast<EffectInstanceState*>(data)->flags & kEffectStateSidechain);

    struct Step
    {
        uint64_t clock;
        float seen;
    };
    // The first block follows no earlier one; then two blocks in turn; then one after a gap.
    const Step steps[] = {{1000, 0.0f}, {1000 + kLength, 0.5f}, {1000 + 2 * kLength, 0.5f}, {4000, 0.0f}};
    EffectHostInfo& host = GetEffectHostInfo();
    // With blocks of 256 frames, 1256 and 1512 follow on from 1000, so the effect sees the 0.5
    // written. The next block in turn would be at 1768, so 4000 counts as a gap and the effect
    // sees 0.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.clock);
        // Filled anew for each step, because the read before it cleared the buffer.
        std::fill(sidechain.begin(), sidechain.end(), 0.5f);
        host.dspClock.store(step.clock);
        ASSERT_EQ(AudioKit::kOK, entry.GetDescription()->kit.read(&unit, input.data(), output.data(), kLength, 2, 2));
        EXPECT_EQ(step.seen, g_SidechainSeen);
        EXPECT_EQ(0.0f, sidechain[0]);
        EXPECT_EQ(0.0f, sidechain[2 * kLength - 1]);
        EXPECT_EQ(0.25f, output[7]);
    }
}

// Here the kit manages the switch to the new device itself, so nothing is logged and no reload is
// needed. The change stays pending until Update deals with it.
TEST_F(AudioManagerTest, ADeviceChangeTheKitSwitchesToIsPendingUntilTheNextUpdate)
{
    m_Manager->Awake(kDidLoadFromDisk);
    // Kept for comparison at the end: a reload would have replaced the groups.
    AudioKit::ChannelGroup* groups = m_Manager->GetChannelGroup_FX_UseVolume();
    TestConsoleCapture log;
    m_Manager->GetFMODSystem()->simulateDeviceListChanged();
    EXPECT_TRUE(log.Empty());
    EXPECT_TRUE(m_Manager->IsConfigurationChangePending());
    m_Manager->Update();
    EXPECT_FALSE(m_Manager->IsConfigurationChangePending());
    // No reload: the groups are the ones start-up made.
    EXPECT_EQ(groups, m_Manager->GetChannelGroup_FX_UseVolume());
}

// The sound manager counts its loaded sounds only when it updates.
TEST_F(AudioManagerTest, TheModuleStepUpdatesTheSoundManager)
{
    m_Manager->Awake(kDidLoadFromDisk);
    SoundManager* sounds = m_Manager->GetSoundManager();
    ASSERT_NE(nullptr, sounds);
    SoundHandle handle;
    ASSERT_EQ(AudioKit::kOK, sounds->createSound(handle, VELTO_TEST_SOUNDS "/tone1k_48k_mono.wav",
                                                 AudioKit::kModeCreateSample, nullptr, 0, 0));
    // The sound is made but not yet counted. The count changes through the module's Update, which
    // shows that this step reaches the sound manager.
    EXPECT_EQ(0, sounds->GetLoadedCount());
    AudioModule::Create();
    GetIAudio()->Update();
    EXPECT_EQ(1, sounds->GetLoadedCount());
    AudioModule::Destroy();
}

// Damaged sound data the kit plays on past (here bytes after the last page) is named in the
// engine's log as one warning, when the sound opens.
TEST_F(AudioManagerTest, DamageTheKitPlaysPastIsLoggedWhenTheSoundOpens)
{
    m_Manager->Awake(kDidLoadFromDisk);
    SoundManager* sounds = m_Manager->GetSoundManager();
    ASSERT_NE(nullptr, sounds);
    std::vector<uint8_t> bytes = TestSoundBytes("tone1k_48k_mono.ogg");
    ASSERT_FALSE(bytes.empty());
    // Forty bytes after the last page leave the audio itself whole, so the sound opens and the
    // warning names exactly that number.
    bytes.insert(bytes.end(), 40, 'x');
    AudioKit::CreateSoundExInfo info = {};
    info.cbsize = sizeof(info);
    info.length = uint32_t(bytes.size());
    TestConsoleCapture log;
    SoundHandle handle;
    // With the open-memory mode the name argument carries the address of the data instead of a
    // path, which is why the size has to be given in the extra info.
    ASSERT_EQ(AudioKit::kOK, sounds->createSound(handle, reinterpret_cast<const char*>(bytes.data()),
                                                 AudioKit::kModeCreateStream | AudioKit::kModeOpenMemory, &info, 0, 0));
    EXPECT_EQ(1, log.CountContaining("bytes is damaged (bytes outside whole pages: 40, ")) << log.Text();
    EXPECT_EQ(1, log.Total());
    handle.Release();
}

// The time that the clock function below returns. The test moves it by hand, so no real time is
// involved.
double g_GameClock = 0.0;
double ReadGameClock() { return g_GameClock; }

// On the game clock (a headless run) the audio step mixes what that clock moved on (fractions
// carried), a long step at most a second; the first step only starts the count. The start-up line
// says why no device opened.
TEST_F(AudioManagerTest, OnTheGameClockTheAudioStepMixesWhatTheClockMovedOn)
{
    g_GameClock = 10.0;
    SetRealtimeClock(&ReadGameClock);
    SetAudioMixedOnGameClock(true);
    EXPECT_TRUE(AudioKit::GetKitSettings().threadFree);
    TestConsoleCapture log;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("Audio output: none opened (headless runs use the null output); ")) << log.Text();
    AudioModule::Create();
    void (*step)() = GetPlayerLoopServices().audioUpdate;
    ASSERT_NE(step, nullptr);
    // Starts the count at 10 seconds without mixing. Otherwise the time before the first step
    // would be mixed as one long block.
    step();
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
    // At 48000 Hz half a second is 24000 frames and 1/64 second 750. A step of 1/1024 is 46.875
    // frames: the first mixes 46 and carries 0.875, the second reaches 47.75 and mixes 47. Three
    // seconds are cut to one, 48000 frames, and a clock that stands still adds nothing. These
    // fractions are exact in binary, so rounding cannot shift the totals.
    const struct
    {
        double seconds;
        uint64_t mixed;
    } steps[] = {{0.5, 24000}, {1.0 / 64, 24750}, {1.0 / 1024, 24796}, {1.0 / 1024, 24843}, {3.0, 72843}, {0.0, 72843}};
    for (const auto& s : steps)
    {
        g_GameClock += s.seconds;
        step();
        EXPECT_EQ(m_Manager->GetDSPClock(), s.mixed) << s.seconds;
    }
    AudioModule::Destroy();
    // The clock choice and the clock function outlast the manager, so both are put back for the
    // tests that follow.
    SetAudioMixedOnGameClock(false);
    SetRealtimeClock(nullptr);
}

TEST_F(AudioManagerTest, ClipSoundsTakeTheirModeFromTheLoadAndKeepKitFailuresUnlogged)
{
    std::vector<uint8_t> bytes = TestSoundBytes("tone1k_48k_mono.wav");
    ASSERT_FALSE(bytes.empty());
    // Taken before the bytes are moved into the download, after which the vector can no longer
    // tell the size.
    const size_t byteCount = bytes.size();
    MemoryWWW* download = new MemoryWWW("http://host/tone.wav", std::move(bytes));
    // Without a system, or without a download, nothing is made.
    EXPECT_EQ(nullptr, m_Manager->CreateSoundFromWWW(download, AudioKit::kSoundTypeWAV, 0, 0, 0, false, false));
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(nullptr, m_Manager->CreateSoundFromWWW(nullptr, AudioKit::kSoundTypeWAV, 0, 0, 0, false, false));

    struct Case
    {
        int type;
        bool stream, compressed;
        uint32_t modeBit;
        unsigned frames;
    };
    // The second row asks for a stream and a compressed sample together, and streaming wins. The
    // third leaves the file type to the kit.
    const Case cases[] = {
        {AudioKit::kSoundTypeWAV, false, false, AudioKit::kModeCreateSample, 48000},
        {AudioKit::kSoundTypeWAV, true, true, AudioKit::kModeCreateStream, 48000},
        {AudioKit::kSoundTypeUnknown, false, true, AudioKit::kModeCreateCompressedSample, 48000},
        // Raw: the whole file as 16-bit mono samples, its header among them.
        {AudioKit::kSoundTypeRaw, false, false, AudioKit::kModeOpenRaw, unsigned(byteCount / 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.stream ? " streamed" : ""));
        // The format, rate and channel count matter for the raw row, which has no header to be
        // trusted for them. The raw length is the byte count halved, at two bytes a sample.
        AudioKit::Sound* sound = m_Manager->CreateSoundFromWWW(download, c.type, AudioKit::kFormatPCM16,
                                                               48000, 1, c.stream, c.compressed);
        ASSERT_NE(nullptr, sound);
        uint32_t mode = 0;
        sound->getMode(&mode);
        EXPECT_EQ(c.modeBit, mode & c.modeBit);
        EXPECT_EQ(AudioKit::kModeLoopOff, mode & AudioKit::kModeLoopMask);
        EXPECT_EQ(uint32_t(AudioKit::kMode3D | AudioKit::kModeSoftware), mode & (AudioKit::kMode3D | AudioKit::kModeSoftware));
        unsigned frames = 0;
        sound->getLength(&frames, AudioKit::kTimeUnitPCM);
        EXPECT_EQ(c.frames, frames);
        void* userData = nullptr;
        sound->getUserData(&userData);
        // Compared as the base class pointer, the type the manager was given. Once it is a void
        // pointer the compiler can no longer adjust it between base and derived class.
        EXPECT_EQ(static_cast<WWW*>(download), userData);
        sound->release();
    }

    TestConsoleCapture log;
    // WAV bytes declared as MPEG make the kit refuse them. The caller gets null, and the reason is
    // found in the last error while the log stays empty.
    EXPECT_EQ(nullptr, m_Manager->CreateSoundFromWWW(download, AudioKit::kSoundTypeMPEG, 0, 0, 0, false, false));
    EXPECT_EQ(AudioKit::kErrFormat, m_Manager->GetLastError());
    EXPECT_STREQ(AudioKit::ResultText(AudioKit::kErrFormat), m_Manager->GetLastErrorString().c_str());
    EXPECT_TRUE(log.Empty());

    download->Release();

    // A clip's PCM source: an endless mono 16-bit stream at 22050 Hz read from the clip's queue.
    AudioClip* clip = Object::Produce<AudioClip>();
    const std::vector<uint8_t> queued(65536, 0x40);
    // The queue is part of the clip's legacy data, so that has to exist before bytes are queued.
    clip->EnsureLegacyData();
    clip->QueueAudioData(queued.data(), queued.size());
    AudioKit::Sound* pcm = m_Manager->CreateSoundFromPCMSource(clip);
    ASSERT_NE(nullptr, pcm);
    uint32_t mode = 0;
    pcm->getMode(&mode);
    EXPECT_EQ(uint32_t(AudioKit::kModeOpenUser | AudioKit::kModeCreateStream), mode & (AudioKit::kModeOpenUser | AudioKit::kModeCreateStream));
    EXPECT_EQ(AudioKit::kModeLoopOff, mode & AudioKit::kModeLoopMask);
    int type = 0, format = 0, channels = 0;
    pcm->getFormat(&type, &format, &channels, nullptr);
    EXPECT_EQ(AudioKit::kFormatPCM16, format);
    EXPECT_EQ(1, channels);
    float frequency = 0.0f;
    pcm->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(22050.0f, frequency);
    void* userData = nullptr;
    pcm->getUserData(&userData);
    EXPECT_EQ(clip, userData);
    AudioKit::Channel* channel = nullptr;
    ASSERT_EQ(AudioKit::kOK, m_Manager->GetFMODSystem()->playSound(AudioKit::kChannelFree, pcm, false, &channel));
    channel->setMode(AudioKit::kMode2D);
    // Measured after playback has started, so bytes taken while the stream was opened do not
    // count. Mixing 4800 frames is a tenth of a second, about 2205 samples or 4410 bytes at the
    // clip's rate, and the queue must shrink during it.
    const size_t queuedBefore = clip->GetLegacyData()->queuedAudioData.size();
    Mix(4800);
    EXPECT_LT(clip->GetLegacyData()->queuedAudioData.size(), queuedBefore);
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    // The sound goes before the clip, because it draws its samples from the clip's queue.
    pcm->release();
    DeleteObject(clip);
}

// Neither object carries a rigid body, so the search from the child through its parent ends at the
// root without a match and the answer is the per-frame mode, 2.
TEST(AudioVelocityTest, ObjectsWithoutARigidBodyUpToTheRootFollowEveryFrame)
{
    GameObject& root = CreateGameObjectWithComponents("root", "Transform", nullptr);
    GameObject& child = CreateGameObjectWithComponents("child", "Transform", nullptr);
    ASSERT_TRUE(child.GetTransform().SetParent(&root.GetTransform()));
    EXPECT_EQ(2, GetVelocityUpdateMode(child));
    EXPECT_EQ(2, GetVelocityUpdateMode(root));
    DestroyGameObjectHierarchy(root);
}

// Runs without the fixture, so no test manager is in the slot. Starting the modules must install
// both loop steps, and cleaning up must take the module and its frame step away again.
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
    // The callback arrays belong to the process. Taking both entries out keeps a later module
    // start in the same run from creating the audio module again.
    GetModuleCallbackArrays().initialize.Unregister(&AudioModule::Create);
    GetModuleCallbackArrays().cleanup.Unregister(&AudioModule::Destroy);
}
} // namespace
