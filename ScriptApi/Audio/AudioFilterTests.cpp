// Script audio filters: a script's OnAudioFilterRead processes the samples of the source it sits
// with; the shared array is reused only at its own size; exceptions and refused threads leave the
// block as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingThreadRegistry.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/GameObject/GameObject.h"

// Runs script audio filters against a real audio manager that has a silent output and is mixed by
// hand, so results don't depend on a sound device or on timing. The fixture builds a speaker
// object with a test tone, and AddFilter puts the halving script beside the source. Tests then
// either play the source and measure the captured peak, or push a single block through the
// filter's callback. The script records its calls in static members, which the tests read after
// each step.
void RegisterBindings_Audio();

namespace
{
using namespace ScriptApiTesting;
using ScriptGameObject = VeltoEngine::GameObject;

// The comma expression makes the registration functions run their linking step during static
// initialisation and leaves g_Linked true. Naming them here keeps the linker from dropping their
// object files.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterClass_AudioManager, &RegisterClass_SampleClip, &RegisterClass_AudioClip,
                                                &RegisterClass_AudioBehaviour, &RegisterClass_AudioListener,
                                                &RegisterClass_AudioSource, &RegisterBindings_Audio}),
                       true);

// Halves each sample in place and records how it was called. The records are static because the
// tests have no need to find the script instance. Only calls and fail are reset by SetUp, so the
// last values mean something only after a call in the same test.
struct HalvingFilter : VeltoEngine::MonoBehaviour
{
    static inline int calls = 0;
    static inline int lastLength = 0;
    static inline int lastChannels = 0;
    static inline ManagedArray* lastArray = nullptr;
    static inline bool fail = false;
    void OnAudioFilterRead(Ref<System::Array<float>> data, int32_t channels)
    {
        ++calls;
        lastLength = data->get_Length();
        lastChannels = channels;
        // Kept only to compare identity between blocks, to tell a reused array from a new one.
        lastArray = reinterpret_cast<ManagedArray*>(data.Get());
        // Raised after the call is recorded but before any sample changes, so a failing block
        // still counts as a call.
        if (fail)
            ManagedRaiseFormat("System", "InvalidOperationException", "filter failed");
        for (int32_t i = 0; i < lastLength; ++i)
            (*data)[i] *= 0.5f;
    }
};
ManagedClassRegistration<HalvingFilter, VeltoEngine::MonoBehaviour> s_HalvingFilter(
    kManagedEngineImageName, "AudioTests", "HalvingFilter",
    [](ManagedClassBuilder<HalvingFilter>& c) { c.Method("OnAudioFilterRead", &HalvingFilter::OnAudioFilterRead); });

struct AudioFilterTest : ScriptApiTest
{
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The module may already exist from an earlier user of the process. The flag makes
        // TearDown destroy it only when this fixture created it.
        if (!GetIAudio())
        {
            AudioModule::Create();
            m_MadeModule = true;
        }
        // Saved before the first change so that TearDown can put the global settings back. The
        // changes have to come before the manager wakes, since that is when it sets up its sound
        // system.
        m_Saved = AudioKit::GetKitSettings();
        AudioKit::GetKitSettings().threadFree = true;
        AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
        AudioKit::GetKitSettings().captureFrames = 4800;
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        SetManagerPtrByIndex(kAudioManagerSlot, m_Manager);
        m_Manager->Awake(kDidLoadFromDisk);

        m_Clip = Object::Produce<AudioClip>();
        m_Clip->m_Resource.m_Source = VELTO_TEST_SOUNDS "/tone1k_48k_mono.wav";
        m_Clip->Awake(kDidLoadFromDisk);
        Track(*m_Clip);
        // Captures console output until the end of SetUp, so messages from building the object
        // don't clutter the test log.
        TestConsoleCapture quiet;
        m_Object = &CreateGameObjectWithComponents("speaker", "Transform", "AudioSource", nullptr);
        m_Objects.push_back(m_Object->GetInstanceID());
        m_Source = m_Object->QueryComponent<AudioSource>();
        m_Source->SetAudioClip(m_Clip);
        m_Source->SetVolume(0.5f);
        HalvingFilter::calls = 0;
        HalvingFilter::fail = false;
    }
    void TearDown() override
    {
        // The base fixture cleans up the tracked objects first, while the manager they use is
        // still registered. Only then is the slot cleared and the manager deleted.
        ScriptApiTest::TearDown();
        SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
        DeleteObject(m_Manager);
        AudioKit::GetKitSettings() = m_Saved;
        if (m_MadeModule)
            AudioModule::Destroy();
    }
    MonoBehaviour& AddFilter()
    {
        // Adds the script the way game code would, through the GameObject wrapper, then follows
        // m_CachedPtr to the native MonoBehaviour behind it.
        Ref<ScriptGameObject> wrapper = static_cast<ScriptGameObject*>(GetScriptingObject(m_Object));
        Ref<HalvingFilter> script = wrapper->AddComponent<HalvingFilter>();
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(script->m_CachedPtr);
        return behaviour;
    }
    // The filter made on first need, as a playing source's filter chain asks for it.
    AudioCustomFilter* AddFilterWithUnit(MonoBehaviour** behaviourOut = nullptr)
    {
        MonoBehaviour& behaviour = AddFilter();
        if (behaviourOut)
            *behaviourOut = &behaviour;
        // Asking for the DSP is what creates the filter, so it has to come before
        // GetAudioCustomFilter is read.
        EXPECT_NE(nullptr, behaviour.GetOrCreateFilterDSP());
        return behaviour.GetAudioCustomFilter();
    }
    // Mixes 4800 frames and returns the loudest absolute sample among them. Update comes first so
    // that pending source changes reach the mixer. The capture is interleaved stereo, so got
    // frames mean got * 2 samples; if no frames were captured the peak is 0.
    float MixedPeak()
    {
        m_Manager->Update();
        EXPECT_EQ(AudioKit::kOK, m_Manager->GetFMODSystem()->mixFrames(4800));
        std::vector<float> samples(4800 * 2);
        unsigned got = 0;
        m_Manager->GetFMODSystem()->getCapturedOutput(samples.data(), 4800, &got);
        float peak = 0;
        for (unsigned i = 0; i < got * 2; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }
    // One block straight through the filter's callback, as the mixing thread runs it.
    AudioKit::Result RunBlock(AudioCustomFilter& filter, unsigned frames, int channels, std::vector<float>& output)
    {
        std::vector<float> input(frames * channels, 0.8f);
        // The output starts at 7.0, a value the filter can't produce from an input of 0.8.
        // Afterwards 0.4 means the script's result was written, and 7.0 means the block was left
        // alone.
        output.assign(frames * channels, 7.0f);
        AudioKit::DSPState state = {filter.GetOrCreateDSP(), nullptr, 0};
        return AudioCustomFilter::ProcessCallback(&state, input.data(), output.data(), frames, channels, channels);
    }

    bool m_MadeModule = false;
    AudioKit::KitSettings m_Saved;
    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    GameObject* m_Object = nullptr;
    AudioSource* m_Source = nullptr;
};

TEST_F(AudioFilterTest, AHalvingScriptHalvesTheSourcesOutput)
{
    MonoBehaviour& behaviour = AddFilter();
    // Adding the component alone creates no DSP; it appears once the source plays.
    EXPECT_EQ(nullptr, behaviour.GetFilterDSP());
    m_Source->Play();
    ASSERT_NE(nullptr, behaviour.GetAudioCustomFilter());
    AudioKit::DSP* dsp = behaviour.GetFilterDSP();
    ASSERT_NE(nullptr, dsp);
    // Starts at the opposite of the expected answer, so a getBypass that wrote nothing would fail
    // the test.
    bool bypass = true;
    dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    const float filtered = MixedPeak();
    EXPECT_GT(HalvingFilter::calls, 0);

    // Disabled, the unit is bypassed and the script is not called: the source is heard whole.
    behaviour.SetEnabled(false);
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    const int calls = HalvingFilter::calls;
    const float plain = MixedPeak();
    EXPECT_EQ(calls, HalvingFilter::calls);
    // Rules out silence, since two peaks of 0 would satisfy the comparison below.
    ASSERT_GT(plain, 0.2f);
    // The tolerance is 2% of the plain peak: a plain peak of 0.4 allows a filtered one from 0.192
    // to 0.208.
    EXPECT_NEAR(plain / 2, filtered, plain * 0.02f);
}

TEST_F(AudioFilterTest, TheSharedArrayServesOnlyBlocksOfItsOwnSize)
{
    AudioCustomFilter* filter = AddFilterWithUnit();
    ASSERT_NE(nullptr, filter);
    const int64_t shared = GetScriptAudioBuffers().GetFilterLength();
    ASSERT_GT(shared, 0);
    std::vector<float> output;

    // Half the shared length in frames times two channels fills the shared array exactly.
    ASSERT_EQ(AudioKit::kOK, RunBlock(*filter, unsigned(shared / 2), 2, output));
    EXPECT_EQ(shared, HalvingFilter::lastLength);
    ManagedArray* first = HalvingFilter::lastArray;
    ASSERT_EQ(AudioKit::kOK, RunBlock(*filter, unsigned(shared / 2), 2, output));
    EXPECT_EQ(first, HalvingFilter::lastArray);
    EXPECT_FLOAT_EQ(0.4f, output[0]);

    // 512 frames of two channels need 1024 samples. The check for a different array counts on the
    // shared length not being 1024 as well.
    ASSERT_EQ(AudioKit::kOK, RunBlock(*filter, 512, 2, output));
    EXPECT_EQ(1024, HalvingFilter::lastLength);
    EXPECT_EQ(2, HalvingFilter::lastChannels);
    EXPECT_NE(first, HalvingFilter::lastArray);
    EXPECT_FLOAT_EQ(0.4f, output[1023]);
}

TEST_F(AudioFilterTest, ExceptionsAreLoggedOncePerBlockAndLeaveTheBlock)
{
    AudioCustomFilter* filter = AddFilterWithUnit();
    ASSERT_NE(nullptr, filter);
    HalvingFilter::fail = true;
    std::vector<float> output;
    TestConsoleCapture console;
    for (int block = 0; block < 2; ++block)
    {
        EXPECT_EQ(AudioKit::kOK, RunBlock(*filter, 256, 2, output));
        // The script's exception doesn't surface as an error result: the callback still returns
        // kOK, and the output keeps its 7.0.
        EXPECT_FLOAT_EQ(7.0f, output[0]);
    }
    EXPECT_EQ(2, console.CountContaining("filter failed"));
    EXPECT_EQ(2, HalvingFilter::calls);

    // Audio goes on: the next block that does not throw is written.
    HalvingFilter::fail = false;
    EXPECT_EQ(AudioKit::kOK, RunBlock(*filter, 256, 2, output));
    EXPECT_FLOAT_EQ(0.4f, output[0]);
}

TEST_F(AudioFilterTest, ARefusedThreadOrADisabledComponentLeavesTheBlockUntouched)
{
    MonoBehaviour* behaviourPointer = nullptr;
    AudioCustomFilter* filter = AddFilterWithUnit(&behaviourPointer);
    ASSERT_NE(nullptr, filter);
    MonoBehaviour& behaviour = *behaviourPointer;
    std::vector<float> output;

    behaviour.SetEnabled(false);
    EXPECT_EQ(AudioKit::kOK, RunBlock(*filter, 256, 2, output));
    EXPECT_FLOAT_EQ(7.0f, output[0]);
    // Enabled again, so that the second half can fail to run the script only because of the thread
    // refusal.
    behaviour.SetEnabled(true);

    // Every slot of the registry held by other threads: the mixing thread is refused.
    std::atomic<int> attached{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    for (int i = 0; i < ScriptingThreadRegistry::kMaxThreads; ++i)
        holders.emplace_back([&] {
            ScriptingThreadAttachScope scope;
            // Counted after the scope is constructed, so once the count reaches kMaxThreads each
            // holder has made its attach.
            ++attached;
            while (!release)
                std::this_thread::yield();
        });
    while (attached < ScriptingThreadRegistry::kMaxThreads)
        std::this_thread::yield();
    // The block runs on a new thread, which has to ask for a slot of its own. The holders are
    // released only after it has finished, and joining it also makes output ready to read here.
    std::thread mixer([&] { RunBlock(*filter, 256, 2, output); });
    mixer.join();
    release = true;
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_FLOAT_EQ(7.0f, output[0]);
    // Covers both halves of the test, as neither the disabled component nor the refused thread may
    // reach the script.
    EXPECT_EQ(0, HalvingFilter::calls);
}

TEST_F(AudioFilterTest, AReleasedUnitIsMadeAgainBypassed)
{
    MonoBehaviour* behaviourPointer = nullptr;
    AudioCustomFilter* filter = AddFilterWithUnit(&behaviourPointer);
    ASSERT_NE(nullptr, filter);
    MonoBehaviour& behaviour = *behaviourPointer;
    // Cleanup drops the DSP but the filter object lives on, so both getters give null until
    // GetOrCreateDSP makes a new one.
    filter->Cleanup();
    EXPECT_EQ(nullptr, filter->GetDSP());
    EXPECT_EQ(nullptr, behaviour.GetFilterDSP());
    AudioKit::DSP* again = filter->GetOrCreateDSP();
    ASSERT_NE(nullptr, again);
    bool bypass = false;
    again->getBypass(&bypass);
    // A DSP made through the filter alone starts bypassed, even though the component is enabled.
    EXPECT_TRUE(bypass);
    // The new DSP leads back to the same filter, which the mixing callback needs to find its
    // script.
    EXPECT_EQ(filter, AudioCustomFilter::FromDSP(again));
}
} // namespace
