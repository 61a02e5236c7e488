// The realtime probe queues: what a scheduling queues, what a frame runs, and the probe component
// keeping the manager free of its commands once it goes. Rendering and filtering are the camera
// library's; here they are recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"

namespace
{
// The hooks are plain function pointers without a context argument, so their log and the frame
// counter live at file scope. SetUp resets both for each test.
std::vector<std::string> g_Steps;
int g_Frame = 0;

// The mask has one bit per cube face: 1 is the first face, 32 the sixth and 63 all six.
void RecordRender(const ReflectionProbeInfo&, RenderTexture&, int mask)
{
    g_Steps.push_back("render " + std::to_string(mask));
}
// Logs the first level of the range for an ordinary blur; a final pass is logged without its
// level.
int RecordConvolve(RenderTexture*, RenderTexture*, int, int, int first, int, bool final)
{
    g_Steps.push_back(final ? "final" : "blur " + std::to_string(first));
    return 0;
}
// A null destination gets its own entry, so a result that went nowhere cannot pass for a published
// one.
bool RecordBlend(Texture*, Texture*, RenderTexture* destination, float)
{
    g_Steps.push_back(destination ? "publish" : "publish nothing");
    return true;
}
int Frame()
{
    return g_Frame;
}

std::string Join(const std::vector<std::string>& steps)
{
    std::string s;
    for (const std::string& step : steps)
        s += (s.empty() ? "" : ", ") + step;
    return s;
}

// Runs a manager against recorded hooks, a recording device and private quality and render
// settings. The device, caps, hooks and manager slots are global, so whatever SetUp replaces
// there, TearDown has to put back, or later tests would inherit it.
class ProbeUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_SavedShaderLevel = GetGfxCaps().shaderLevel;
        GetGfxCaps().shaderLevel = 30;  // probe textures with mips
        g_Steps.clear();
        g_Frame = 7;
        ReflectionProbeUpdateHooks hooks;
        hooks.render = &RecordRender;
        hooks.convolve = &RecordConvolve;
        hooks.blend = &RecordBlend;
        hooks.frameCount = &Frame;
        SetReflectionProbeUpdateHooks(hooks);
        m_Quality = Object::Produce<QualitySettings>();
        m_Quality->Reset();
        m_Quality->GetCurrentMutable().realtimeReflectionProbes = true;
        // The slot's old manager is read before it is overwritten, so TearDown can restore it.
        m_SavedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
        SetManagerPtrByIndex(kQualitySettingsSlot, m_Quality);
        m_Render = Object::Produce<RenderSettings>();
        m_Render->Reset();
        m_SavedRender = GetManagerByIndexPtr(kRenderSettingsSlot);
        SetManagerPtrByIndex(kRenderSettingsSlot, m_Render);
        m_Probe.mode = 1;
        m_Probe.resolution = 16;
        m_Manager.AddProbe(&m_Probe);
    }
    void TearDown() override
    {
        // Probe textures and cubemap pairs are released first, while the recording device and the
        // hooks are still installed.
        m_Manager.DestroyRealtimeTexture(m_Probe);
        m_Manager.ReleaseRealtimeResources();
        SetReflectionProbeUpdateHooks(ReflectionProbeUpdateHooks());
        // The slots get their old managers back before the fixture's settings objects are deleted,
        // so they never point at a deleted object.
        SetManagerPtrByIndex(kQualitySettingsSlot, m_SavedQuality);
        SetManagerPtrByIndex(kRenderSettingsSlot, m_SavedRender);
        DeleteObject(m_Quality);
        DeleteObject(m_Render);
        GetGfxCaps().shaderLevel = m_SavedShaderLevel;
        SetGfxDevice(nullptr);
    }
    // Frames until the queues are empty, at most limit.
    int RunFrames(int limit)
    {
        int frames = 0;
        // The limit ends the loop when the queues cannot drain, for instance while realtime probes
        // are switched off. A result equal to the limit does not by itself prove that the queues
        // are empty.
        while ((!m_Manager.GetSlicedCommands().empty() || !m_Manager.GetImmediateCommands().empty()) && frames < limit)
        {
            m_Manager.ProcessUpdateQueue();
            ++frames;
        }
        return frames;
    }

    RecordingGfxDevice m_Device;
    int m_SavedShaderLevel = 0;
    QualitySettings* m_Quality = nullptr;
    RenderSettings* m_Render = nullptr;
    GameManager* m_SavedQuality = nullptr;
    GameManager* m_SavedRender = nullptr;
    ReflectionProbeManager m_Manager;
    ReflectionProbeInfo m_Probe;
};
} // namespace

TEST_F(ProbeUpdateTest, SlicingModesQueueAndRunTheirSteps)
{
    // One face per step: six renders, then the blur and the finish, one per frame.
    EXPECT_EQ(7, m_Manager.ScheduleUpdate(m_Probe, 1, 0, 0));
    std::vector<int> masks, types;
    for (const ProbeUpdateCommand& c : m_Manager.GetSlicedCommands())
    {
        masks.push_back(c.faceMask);
        types.push_back(c.type);
    }
    // Face i is queued with mask 1 << i, giving 1 to 32; the blur and the finish work on the whole
    // cube and carry 63.
    EXPECT_EQ((std::vector<int>{1, 2, 4, 8, 16, 32, 63, 63}), masks);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2}), types);
    EXPECT_TRUE(m_Probe.updatePending);

    // A second scheduling in the frame answers the first's id and queues nothing; the force bit
    // schedules anew.
    g_Frame = 8;
    // The counter already stands at 8, yet the answer is 7: a pending update keeps the id it was
    // scheduled with.
    EXPECT_EQ(7, m_Manager.ScheduleUpdate(m_Probe, 1, 0, 0));
    EXPECT_EQ(8u, m_Manager.GetSlicedCommands().size());
    // Eight commands take eight frames but leave nine log entries, because one command logs two.
    EXPECT_EQ(8, RunFrames(100));
    EXPECT_EQ("render 1, render 2, render 4, render 8, render 16, render 32, blur 1, final, publish", Join(g_Steps));
    EXPECT_FALSE(m_Probe.updatePending);
    EXPECT_TRUE(m_Probe.hasRealtimeTexture);
    // The frame recorded is the one in which the update finished, 8, and not the one in which it
    // was scheduled, 7.
    EXPECT_EQ(8, m_Probe.lastUpdateFrame);
    EXPECT_EQ(m_Probe.realtimeTexture, m_Probe.GetTexture());
    // The finished update gives its pair back, but the manager keeps it for reuse instead of
    // destroying it.
    ASSERT_EQ(1u, m_Manager.GetCubemapPairs().size());
    EXPECT_TRUE(m_Manager.GetCubemapPairs()[0]->free);

    // All faces at once takes three frames and reuses the free pair of the same key.
    g_Steps.clear();
    m_Manager.ScheduleUpdate(m_Probe, 0, 0, 0);
    EXPECT_EQ(3, RunFrames(100));
    EXPECT_EQ("render 63, blur 1, final, publish", Join(g_Steps));
    EXPECT_EQ(1u, m_Manager.GetCubemapPairs().size());
}

TEST_F(ProbeUpdateTest, UnslicedUpdatesRunOnceEveryBounceInOneFrame)
{
    m_Render->m_ReflectionBounces = 3;
    // Slicing mode 2 puts one full command into the immediate queue, not the sliced one.
    m_Manager.ScheduleUpdate(m_Probe, 2, 0, 0);
    // The full command is queued once however often it is asked for.
    m_Manager.EnqueueUpdate(kProbeCommandFull, m_Probe, 63);
    ASSERT_EQ(1u, m_Manager.GetImmediateCommands().size());
    EXPECT_TRUE(m_Manager.GetSlicedCommands().empty());
    EXPECT_FALSE(m_Manager.ProcessUpdateQueue()) << "only a sliced finish counts";
    const std::string once = "render 63, blur 1, final, publish";
    // Three bounces repeat the whole four-entry sequence, so a single call logs twelve entries.
    EXPECT_EQ(once + ", " + once + ", " + once, Join(g_Steps));
    EXPECT_TRUE(m_Manager.GetImmediateCommands().empty());

    // No bounces: the command runs nothing.
    g_Steps.clear();
    // Written straight to the field, because RenderSettings::CheckConsistency would raise 0 to 1.
    m_Render->m_ReflectionBounces = 0;
    // The frame is still 7, the one of the previous update, so the last argument forces a new
    // scheduling.
    m_Manager.ScheduleUpdate(m_Probe, 2, 0, 1);
    m_Manager.ProcessUpdateQueue();
    EXPECT_TRUE(g_Steps.empty());

    // Textures without mips (the lowest shader level) are published unfiltered.
    m_Render->m_ReflectionBounces = 1;
    // The pairs and the probe texture made at shader level 30 have mips. They must go before the
    // level drops, so that the next update creates new ones without mips.
    m_Manager.ReleaseRealtimeResources();
    m_Manager.DestroyRealtimeTexture(m_Probe);
    GetGfxCaps().shaderLevel = 20;
    m_Manager.ScheduleUpdate(m_Probe, 2, 0, 1);
    m_Manager.ProcessUpdateQueue();
    EXPECT_EQ("render 63, publish", Join(g_Steps));
}

TEST_F(ProbeUpdateTest, QueuesWaitWhileTheQualityLevelHasNoRealtimeProbes)
{
    m_Quality->GetCurrentMutable().realtimeReflectionProbes = false;
    m_Manager.ScheduleUpdate(m_Probe, 0, 0, 0);
    EXPECT_FALSE(m_Manager.ProcessUpdateQueue());
    EXPECT_EQ(3u, m_Manager.GetSlicedCommands().size());
    EXPECT_TRUE(g_Steps.empty());
    m_Quality->GetCurrentMutable().realtimeReflectionProbes = true;
    // Slicing mode 0 queued three commands. All three still run, so waiting loses none of them.
    EXPECT_EQ(3, RunFrames(10));

    // Every-frame realtime probes schedule themselves through the frame's update; others do not.
    g_Steps.clear();
    m_Probe.refreshMode = 1;
    m_Probe.timeSlicingMode = 2;
    // With slicing mode 2 the probe is scheduled and completed inside this one call.
    EXPECT_FALSE(m_Manager.UpdateRealtimeProbes());
    EXPECT_EQ("render 63, blur 1, final, publish", Join(g_Steps));
    m_Probe.mode = 0;
    g_Steps.clear();
    m_Manager.UpdateRealtimeProbes();
    EXPECT_TRUE(g_Steps.empty());

    // A probe outside the list queues nothing.
    ReflectionProbeInfo stranger;
    stranger.mode = 1;
    m_Manager.ScheduleUpdate(stranger, 0, 0, 0);
    EXPECT_TRUE(m_Manager.GetSlicedCommands().empty());
}

TEST_F(ProbeUpdateTest, ATargetTextureTakesTheResultInsteadOfTheProbe)
{
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->Reset();
    m_Manager.ScheduleUpdate(m_Probe, 2, target->GetInstanceID(), 0);
    m_Manager.ProcessUpdateQueue();
    EXPECT_EQ("render 63, blur 1, final, publish", Join(g_Steps));
    EXPECT_EQ(0, m_Probe.realtimeTexture);
    EXPECT_FALSE(m_Probe.hasRealtimeTexture);

    // Gone by the finish: the probe's own texture is filled.
    m_Manager.ScheduleUpdate(m_Probe, 0, target->GetInstanceID(), 1);
    // Two of the three commands run and leave the finish queued. Deleting the target now shows
    // that its id is looked up at the finish, not when the update is scheduled.
    RunFrames(2);
    DeleteObject(target);
    RunFrames(1);
    EXPECT_NE(0, m_Probe.realtimeTexture);
    EXPECT_TRUE(m_Probe.hasRealtimeTexture);
}

// A cube of 128 has levels 0 to 7, with level 7 a single texel per face. Output level 1 reads
// 1.728 levels deeper than itself and level 6 only 0.587 deeper; the last level maps exactly to
// itself.
TEST(ProbeRemapTest, Resolution128ReadsDeeperLevelsForRougherOutputs)
{
    const float expected[] = {2.728f, 4.222f, 5.122f, 5.728f, 6.207f, 6.587f};
    for (int o = 1; o <= 6; ++o)
        EXPECT_NEAR(expected[o - 1], ProbeRemapSourceLevel(128, o), 0.001f) << "level " << o;
    EXPECT_EQ(7.0f, ProbeRemapSourceLevel(128, 7));
}

namespace
{
// The component registers with the global manager, which uses the same hooks, device and settings
// slots, so the fixture's setup serves it too. The fixture's own m_Manager takes no part in these
// tests.
class ProbeComponentTest : public ProbeUpdateTest
{
};
} // namespace

TEST_F(ProbeComponentTest, AProbeThatGoesTakesItsCommandsAndPairWithIt)
{
    ReflectionProbeManager& manager = GetReflectionProbeManager();
    GameObject& go = CreateGameObjectWithComponents("Probe", "Transform", "ReflectionProbe", nullptr);
    ReflectionProbe& probe = *go.QueryComponent<ReflectionProbe>();
    probe.m_Mode = 1;
    probe.m_TimeSlicingMode = 1;
    probe.m_Resolution = 16;
    // Switching off and on takes the probe out of the manager and adds it again, now with the
    // mode, slicing and resolution set above.
    probe.SetEnabled(false);
    probe.SetEnabled(true);
    ASSERT_TRUE(manager.HasProbe(&probe.GetInfo()));
    // Index 0 requires that no other probe is registered with the global manager at this point.
    EXPECT_EQ(0, probe.GetInfo().probeIndex);
    go.QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), probe.GetInfo().position);

    probe.RenderProbe();
    manager.ProcessUpdateQueue();  // the first face holds a pair now
    ASSERT_NE(nullptr, probe.GetInfo().currentPair);
    // The pair is remembered here because its state is checked after the probe has let go of it.
    // The manager still owns it then, so the pointer stays valid until ReleaseRealtimeResources.
    CubemapPair* pair = probe.GetInfo().currentPair;
    probe.SetEnabled(false);
    EXPECT_FALSE(manager.HasProbe(&probe.GetInfo()));
    EXPECT_TRUE(manager.GetSlicedCommands().empty());
    EXPECT_TRUE(pair->free);
    EXPECT_EQ(-1, probe.GetInfo().probeIndex);

    probe.SetEnabled(true);
    probe.RenderProbe();
    EXPECT_FALSE(manager.GetSlicedCommands().empty());
    // Destroyed while enabled and with commands queued, so destruction alone has to remove them.
    DestroyGameObjectHierarchy(go);
    EXPECT_TRUE(manager.GetSlicedCommands().empty());
    manager.ProcessUpdateQueue();  // nothing left that points at the destroyed probe
    // TearDown releases the resources of m_Manager only. The global manager outlives the test, so
    // its textures have to go here, before the recording device does.
    manager.ReleaseRealtimeResources();
}

TEST(ReflectionProbeStoredTest, UnsupportedResolutionsAreClampedWithAWarning)
{
    const struct
    {
        int stored, used;
        // 16 and 2048 are the ends of the range. A size in between goes down to a power of two, so
        // 100 becomes 64 although 128 is nearer; 8 and -5 rise to 16 and 4096 falls to 2048.
        bool warns;
    } cases[] = {{128, 128, false}, {16, 16, false}, {2048, 2048, false}, {100, 64, true},
                 {8, 16, true},     {-5, 16, true},  {4096, 2048, true}};
    for (const auto& c : cases)
    {
        ReflectionProbe* probe = Object::Produce<ReflectionProbe>();
        probe->Reset();
        probe->m_Resolution = c.stored;
        // A new capture per case, opened after Reset, keeps a warning from an earlier case from
        // counting for this one.
        TestConsoleCapture capture;
        probe->CheckConsistency();
        EXPECT_EQ(c.used, probe->m_Resolution) << c.stored;
        EXPECT_EQ(c.warns, capture.Contains("not supported")) << c.stored;
        DeleteObject(probe);
    }
}
