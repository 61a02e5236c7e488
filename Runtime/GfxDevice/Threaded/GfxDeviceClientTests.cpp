// The threaded client: the main-thread mirror, the commands it writes, ownership, fences, frames.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"

// Each test builds its own client device and compares what the client answers at once, how far the
// command queue's writer moved, and what the real device behind it received. With queued flags,
// commands wait in the queue until t.Sync() or a call that itself waits, so checks before that
// point look at the client's mirror and later ones at the real device. Direct flags cover the case
// without fences, and threaded flags put a real worker thread behind the queue.
TEST(GfxDeviceClient, MirrorAnswersWithoutRunningCommands)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    const int last = GetLastGfxCommand();
    EXPECT_FALSE(c.IsScissorEnabled());
    RectInt r;
    r.x = 1, r.y = 2, r.width = 30, r.height = 40;
    c.SetScissorRect(r);
    EXPECT_TRUE(c.IsScissorEnabled());
    EXPECT_EQ(r, c.GetScissorRect());
    c.DisableScissor();
    EXPECT_FALSE(c.IsScissorEnabled());

    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    c.SetWorldMatrix(world.GetPtr());
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    c.SetViewMatrix(view.GetPtr());
    const Matrix4x4f identity;
    // Setting the view resets the mirrored world matrix to identity, so the translation (1, 2, 3)
    // is gone and the world-view product below equals the view alone. Callers must therefore set
    // the view before the world.
    EXPECT_EQ(0, memcmp(identity.GetPtr(), c.GetWorldMatrix().GetPtr(), 64));
    Matrix4x4f worldView;
    c.GetWorldViewMatrix(worldView);
    EXPECT_EQ(0, memcmp(view.GetPtr(), worldView.GetPtr(), 64));
    c.SetViewport(r);
    EXPECT_EQ(r, c.GetViewport());
    // Nothing of the above ran on the real device yet.
    EXPECT_EQ(last, GetLastGfxCommand());
    EXPECT_FALSE(t.real->IsScissorEnabled());
    t.Sync();
    // The scissor was switched on and off again in the same batch, so it reads false before and
    // after the sync. The viewport is what shows that the commands ran.
    EXPECT_FALSE(t.real->IsScissorEnabled());
    EXPECT_EQ(r, t.real->GetViewport());
    // The reset caused by SetViewMatrix does not arrive as another world matrix: only the explicit
    // one is recorded.
    ASSERT_EQ(1u, t.real->worlds.size());
    EXPECT_EQ(0, memcmp(world.GetPtr(), t.real->worlds[0].GetPtr(), 64));
}

TEST(GfxDeviceClient, RedundantAndNestedCallsWriteOnce)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    int32_t before = t.QueuePosition();
    c.SetInvertProjectionMatrix(true);
    const int32_t one = t.QueuePosition() - before;
    c.SetInvertProjectionMatrix(true);
    EXPECT_EQ(one, t.QueuePosition() - before);
    // Four bytes of command id and the guard come first, which leaves four bytes for the bool
    // argument.
    EXPECT_EQ(8 + kGfxCommandGuardSize, one);

    // Two nested acquisitions hand the context over once, and only the outer release gives it back.
    const int acquiredBefore = t.real->acquired, releasedBefore = t.real->released;
    c.AcquireThreadOwnership();
    // The position is taken again here because the outer acquisition may write commands of its
    // own; only the nested pair must leave the queue untouched.
    before = t.QueuePosition();
    c.AcquireThreadOwnership();
    EXPECT_EQ(before, t.QueuePosition());
    EXPECT_EQ(acquiredBefore + 1, t.real->acquired);
    EXPECT_FALSE(c.IsSerializing());
    c.ReleaseThreadOwnership();
    EXPECT_EQ(before, t.QueuePosition());
    EXPECT_FALSE(c.IsSerializing());
    c.ReleaseThreadOwnership();
    EXPECT_TRUE(c.IsSerializing());
    // The worker gave the context up once, the main thread once; the worker took it back.
    EXPECT_EQ(releasedBefore + 2, t.real->released);
    EXPECT_EQ(acquiredBefore + 2, t.real->acquired);
}

TEST(GfxDeviceClient, StateObjectsAreCachedByTheirBytes)
{
    ClientUnderTest t(kQueuedFlags);
    BlendStateDesc a;
    // A copy at another address: getting the same pointer back shows that the lookup goes by
    // content.
    BlendStateDesc b = a;
    int32_t before = t.QueuePosition();
    DeviceBlendState* first = t.client->CreateBlendState(a);
    const int32_t written = t.QueuePosition() - before;
    EXPECT_GT(written, 0);
    before = t.QueuePosition();
    EXPECT_EQ(first, t.client->CreateBlendState(b));
    EXPECT_EQ(before, t.QueuePosition());
    EXPECT_EQ(1u, t.client->GetBlendStateCount());
    t.Sync();
    // The client object is handed out before the real state exists; its real pointer is filled
    // when the worker runs the create command, hence the sync first.
    EXPECT_NE(nullptr, reinterpret_cast<ClientBlendState*>(first)->real);
    t.client->SetBlendState(first, 0.5f);
    t.Sync();
    EXPECT_EQ(1, t.real->CountCalls("SetBlendState"));
}

TEST(GfxDeviceClient, FencesAndTheirErrors)
{
    {
        ClientUnderTest direct(kDirectFlags);
        EXPECT_EQ(0u, direct.client->InsertCPUFence());
        EXPECT_EQ(0u, direct.client->GetNextCPUFence());
    }
    ClientUnderTest t(kThreadedFlags);
    GfxDeviceClient& c = *t.client;
    const uint64_t next = c.GetNextCPUFence();
    EXPECT_EQ(next, c.InsertCPUFence());
    c.WaitOnCPUFence(next);
    EXPECT_GE(t.client->GetWorker()->GetCompletedFences(), (int32_t)next);
    TestConsoleCapture console;
    // This number has been announced but not inserted, so no worker progress could satisfy the
    // wait. It must log and return instead of blocking.
    c.WaitOnCPUFence(c.GetNextCPUFence());
    EXPECT_EQ(1, console.CountContaining("CPU fence is invalid or very old!"));
}

TEST(GfxDeviceClient, MismatchedTargetSizesAreLoggedAndStillSet)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    RenderSurfaceBase* color = c.CreateRenderColorSurface(1, 256, 256, 1, 0, 2, 0, 0);
    RenderSurfaceBase* depth = c.CreateRenderDepthSurface(2, 128, 128, 1, 2, 1, 0);
    RenderTargetDesc desc;
    desc.color[0] = color;
    desc.depth = depth;
    desc.colorCount = 1;
    // Baseline for the check after the sync: the 256 and 128 pixel surfaces cause a message, yet
    // exactly one target change still reaches the real device.
    const int changes = t.real->GetFrameStats().renderTargetChanges;
    {
        TestConsoleCapture console;
        c.SetRenderTargets(desc);
        EXPECT_EQ(1, console.CountContaining("Dimensions of color surface does not match dimensions of depth surface"));
    }
    EXPECT_EQ(color, c.GetActiveRenderColorSurface(0));
    EXPECT_EQ(depth, c.GetActiveRenderDepthSurface());
    t.Sync();
    EXPECT_EQ(changes + 1, t.real->GetFrameStats().renderTargetChanges);
    c.DestroyRenderSurface(color);
    c.DestroyRenderSurface(depth);
    EXPECT_EQ(nullptr, color);
    // Destroying nulls the caller's pointer, so a second call sees null, which has to be accepted.
    RenderSurfaceBase* none = nullptr;
    c.DestroyRenderSurface(none);
}

TEST(GfxDeviceClient, PresentsSignalOnlyTheFirstBeforeTheNextFrame)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    SharedStreamBuffer& q = c.GetCommandQueue();
    // Reads the signal flag straight from the queue: the writer position before the call is where
    // the record starts, and the payload follows the four-byte id and the guard.
    auto presentFlag = [&]() {
        const int32_t at = q.GetWriterPosition();
        c.PresentFrame(nullptr);
        const uint8_t* bytes = (const uint8_t*)q.GetBuffer() + at + 4 + kGfxCommandGuardSize;
        return bytes[0];
    };
    c.BeginFrame();
    EXPECT_EQ(1, presentFlag());
    EXPECT_EQ(0, presentFlag());
    // BeginFrame waits for the present that asked to be signalled.
    c.BeginFrame();
    EXPECT_EQ(2, t.real->CountCalls("PresentFrameImpl"));
    EXPECT_EQ(1, presentFlag());
    EXPECT_TRUE(c.SetTargetDisplay(3));
}

TEST(GfxDeviceClient, LightsAndTextureCombiners)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    BuiltinShaderParamValues& values = c.GetBuiltinParamValues();
    for (int i = 0; i < 8; ++i)
        values.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(1, 1, 1, 1));
    // The argument is the number of lights kept: colours 0 to 2 stay and 3 to 7 become zero.
    c.DisableLights(3);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), values.GetVectorParam(kShaderVecLightColor0 + 2));
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(kShaderVecLightColor0 + i));
    const int32_t before = t.QueuePosition();
    GfxVertexLight light = {};
    // Light indices run from 0 to 7, so 8 is dropped before anything is written.
    c.SetLight(8, light);
    EXPECT_EQ(before, t.QueuePosition());

    GetGfxCaps().maxTextureUnits = 2;
    Prismor::ParserTextureStage stages[3];
    // Three stages exceed the two units set above, so creation fails on the client with null and
    // no command; two stages just fit.
    EXPECT_EQ(nullptr, c.CreateTextureCombiners(3, stages, nullptr, false, false));
    EXPECT_EQ(before, t.QueuePosition());
    TextureCombinersHandle* combiners = c.CreateTextureCombiners(2, stages, nullptr, false, false);
    EXPECT_NE(nullptr, combiners);
    c.SetTextureCombiners(nullptr, nullptr);
    c.DeleteTextureCombiners(combiners);
    EXPECT_EQ(nullptr, combiners);
    t.Sync();
}

TEST(GfxDeviceClient, RunsOnTheWorkerThreadAndQuits)
{
    ClientUnderTest t(kThreadedFlags);
    GfxDeviceClient& c = *t.client;
    ASSERT_TRUE(c.GetWorker()->IsThreaded());
    c.BeginFrame();
    c.PresentFrame(nullptr);
    // This second BeginFrame waits for the present, so the list filled on the worker thread can be
    // read without a separate sync.
    c.BeginFrame();
    ASSERT_EQ(1u, t.real->presentThreads.size());
    // The client keeps all 20 characters, while the name seen during the present is cut to
    // "VeltoGfxDeviceW".
    EXPECT_STREQ("VeltoGfxDeviceWorker", c.GetWorker()->GetThreadName());
    // The system keeps 15 characters of a thread's name.
    EXPECT_EQ(std::string("VeltoGfxDeviceWorker").substr(0, 15), t.real->presentThreads[0]);
    EXPECT_EQ(kGfxThreadingThreadedClient, GetGfxThreadingMode());
}
