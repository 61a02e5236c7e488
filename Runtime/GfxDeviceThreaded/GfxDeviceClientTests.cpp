// The threaded client: the main-thread mirror, the commands it writes, ownership, fences, frames.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDeviceThreaded/ThreadedTestSupport.h"

// The queue is filled but not run until t.Sync(), so each getter called on the client before that
// can answer only from the client's own copy of the state.
TEST(GfxDeviceClient, MirrorAnswersWithoutRunningCommands)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    // Sampled before the first call and compared again after the last one: an unchanged value
    // shows that no command was replayed in between.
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
    // Setting the view resets the world matrix the client reports to identity. The world-view
    // product is therefore the view alone, although a translation by (1, 2, 3) was set just
    // before.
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
    // The set and the disable are replayed in order, so the scissor ends up off here as well.
    EXPECT_FALSE(t.real->IsScissorEnabled());
    EXPECT_EQ(r, t.real->GetViewport());
    // The reset of the world matrix by SetViewMatrix stays within the client: the real device gets
    // one world matrix, the translation set by the caller, and no second call with the identity.
    ASSERT_EQ(1u, t.real->worlds.size());
    EXPECT_EQ(0, memcmp(world.GetPtr(), t.real->worlds[0].GetPtr(), 64));
}

// The writer position of the queue measures what a call wrote, so a call that is dropped as
// redundant leaves it where it was.
TEST(GfxDeviceClient, RedundantAndNestedCallsWriteOnce)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    int32_t before = t.QueuePosition();
    c.SetInvertProjectionMatrix(true);
    const int32_t one = t.QueuePosition() - before;
    c.SetInvertProjectionMatrix(true);
    EXPECT_EQ(one, t.QueuePosition() - before);
    // A record starts 4 bytes plus the guard after the start of its command, which leaves 4 bytes
    // for the record of this one.
    EXPECT_EQ(8 + kGfxCommandGuardSize, one);

    // Two nested acquisitions hand the context over once, and only the outer release gives it back.
    const int acquiredBefore = t.real->acquired, releasedBefore = t.real->released;
    c.AcquireThreadOwnership();
    // Taken after the outer acquisition, so whatever that one wrote does not count against the
    // nested pair.
    before = t.QueuePosition();
    c.AcquireThreadOwnership();
    EXPECT_EQ(before, t.QueuePosition());
    EXPECT_EQ(acquiredBefore + 1, t.real->acquired);
    // While the main thread owns the context the client does not serialize, so commands forwarded
    // without the T flag go straight to the real device. The inner release must not end that, only
    // the outer one.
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

// Two separate descriptions with equal contents must give the same handle. The second creation is
// answered from the cache and writes no command.
TEST(GfxDeviceClient, StateObjectsAreCachedByTheirBytes)
{
    ClientUnderTest t(kQueuedFlags);
    BlendStateDesc a;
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
    // The handle is the client's own record, available at once. Its real object is filled in only
    // when the creation command is replayed, hence the Sync before this check.
    EXPECT_NE(nullptr, reinterpret_cast<ClientBlendState*>(first)->real);
    t.client->SetBlendState(first, 0.5f);
    t.Sync();
    EXPECT_EQ(1, t.real->CountCalls("SetBlendState"));
}

TEST(GfxDeviceClient, FencesAndTheirErrors)
{
    {
        // Without threading there is nothing to wait for, and both calls answer 0. The scope
        // destroys this client before the threaded one is built.
        ClientUnderTest direct(kDirectFlags);
        EXPECT_EQ(0u, direct.client->InsertCPUFence());
        EXPECT_EQ(0u, direct.client->GetNextCPUFence());
    }
    ClientUnderTest t(kThreadedFlags);
    GfxDeviceClient& c = *t.client;
    // GetNextCPUFence only announces the number that the next InsertCPUFence will return; it
    // inserts nothing itself.
    const uint64_t next = c.GetNextCPUFence();
    EXPECT_EQ(next, c.InsertCPUFence());
    c.WaitOnCPUFence(next);
    // Once the wait returns, the worker's completed count has reached the fence.
    EXPECT_GE(t.client->GetWorker()->GetCompletedFences(), (int32_t)next);
    TestConsoleCapture console;
    // This fence has been announced but not inserted, so no command would ever complete it. The
    // wait logs an error and returns instead of blocking.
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
    // Baseline for the count checked after the Sync, so target changes made during setup do not
    // matter.
    const int changes = t.real->GetFrameStats().renderTargetChanges;
    {
        TestConsoleCapture console;
        c.SetRenderTargets(desc);
        EXPECT_EQ(1, console.CountContaining("Dimensions of color surface does not match dimensions of depth surface"));
    }
    // The mismatch of 256 against 128 is only reported: the client still takes both surfaces as
    // active, and the change still reaches the real device once.
    EXPECT_EQ(color, c.GetActiveRenderColorSurface(0));
    EXPECT_EQ(depth, c.GetActiveRenderDepthSurface());
    t.Sync();
    EXPECT_EQ(changes + 1, t.real->GetFrameStats().renderTargetChanges);
    c.DestroyRenderSurface(color);
    c.DestroyRenderSurface(depth);
    // The destroy call takes the pointer by reference and clears the caller's copy; a pointer that
    // is already null is accepted too.
    EXPECT_EQ(nullptr, color);
    RenderSurfaceBase* none = nullptr;
    c.DestroyRenderSurface(none);
}

TEST(GfxDeviceClient, PresentsSignalOnlyTheFirstBeforeTheNextFrame)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    SharedStreamBuffer& q = c.GetCommandQueue();
    // Presents once and reads the first byte of the record just written, the signal flag. The
    // position has to be taken before the call, since the record lies 4 bytes of command id plus
    // the guard behind it. Indexing the buffer directly works because these few commands stay far
    // from the end of the ring.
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
    // No Sync is needed here: waiting for the signalled present has already run both queued
    // presents. The next present is again the first since a BeginFrame, so its flag is 1.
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
    // The argument is the first light to clear: slots 3 to 7 turn black, while slot 2, the last
    // one below it, keeps its colour.
    c.DisableLights(3);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), values.GetVectorParam(kShaderVecLightColor0 + 2));
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(kShaderVecLightColor0 + i));
    // This position serves both checks below: neither the refused light nor the refused combiners
    // may write anything.
    const int32_t before = t.QueuePosition();
    GfxVertexLight light = {};
    // The valid light indices are 0 to 7, so 8 is dropped without a command.
    c.SetLight(8, light);
    EXPECT_EQ(before, t.QueuePosition());

    // With the limit lowered to 2, a combiner of three stages is refused with null on the main
    // thread, and one of two stages is accepted.
    GetGfxCaps().maxTextureUnits = 2;
    Prismor::ParserTextureStage stages[3];
    EXPECT_EQ(nullptr, c.CreateTextureCombiners(3, stages, nullptr, false, false));
    EXPECT_EQ(before, t.QueuePosition());
    TextureCombinersHandle* combiners = c.CreateTextureCombiners(2, stages, nullptr, false, false);
    EXPECT_NE(nullptr, combiners);
    c.SetTextureCombiners(nullptr, nullptr);
    c.DeleteTextureCombiners(combiners);
    // Deleting clears the caller's handle at once, although the delete command runs only at the
    // Sync.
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
    // This second BeginFrame waits for the present, so the list filled by the worker can be read
    // right after it.
    c.BeginFrame();
    ASSERT_EQ(1u, t.real->presentThreads.size());
    // The worker object keeps the full name of 20 characters, while the name read on the thread
    // itself is cut to "VeltoGfxDeviceW".
    EXPECT_STREQ("VeltoGfxDeviceWorker", c.GetWorker()->GetThreadName());
    // The system keeps 15 characters of a thread's name.
    EXPECT_EQ(std::string("VeltoGfxDeviceWorker").substr(0, 15), t.real->presentThreads[0]);
    EXPECT_EQ(kGfxThreadingThreadedClient, GetGfxThreadingMode());
}

// Random sequences of commands, hand-overs, fences, frames and uploads of every block form
// between the main thread and the worker: everything arrives, in order, unchanged.
TEST(GfxDeviceClient, RandomCommandSequencesArriveInOrder)
{
    ClientUnderTest t(kThreadedFlags);
    GfxDeviceClient& c = *t.client;
    // The fixed seed makes each run issue the same sequence, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat after short periods, the lowest one
        // simply alternating. Dropping eight of them keeps the small remainders taken below from
        // following a pattern.
        return seed >> 8;
    };
    std::vector<Matrix4x4f> worlds;
    std::vector<std::vector<uint8_t>> uploads;
    int presents = 0;
    c.BeginFrame();
    for (int step = 0; step < 3000; ++step)
    {
        switch (next() % 9)
        {
        case 0:
        case 1:
        case 2:
        {
            Matrix4x4f m;
            // The step number makes each matrix distinct, so a lost, doubled or swapped command
            // shows up in the comparison at the end.
            m.SetTranslate(Vector3f((float)step, (float)(next() % 100), 1.0f));
            c.SetWorldMatrix(m.GetPtr());
            worlds.push_back(m);
            break;
        }
        case 3:
        {
            // Mostly small (inline) blocks, now and then one above half the ring (streamed).
            const uint32_t size = next() % 50 == 0 ? kGfxCommandQueueSize / 2 + 1 + next() % 4096 : 1 + next() % 9000;
            std::vector<uint8_t> data(size);
            for (uint32_t i = 0; i < size; i += 97)
                data[i] = (uint8_t)next();
            c.UploadTexture2D(step, 2, data.data(), (int)size, 1, 1, 4, 1, 0, 0, 0);
            // Moving the vector hands over the same heap buffer, so the bytes passed to the upload
            // stay alive and unchanged until the final comparison.
            uploads.push_back(std::move(data));
            break;
        }
        case 4:
        {
            const uint64_t fence = c.InsertCPUFence();
            // Waiting only about half the time lets some commands pile up behind a fence while
            // others are drained at once.
            if (next() % 2)
                c.WaitOnCPUFence(fence);
            break;
        }
        case 5:
            // The hand-over falls among commands that may still be pending, and must neither lose
            // nor reorder them.
            c.AcquireThreadOwnership();
            c.ReleaseThreadOwnership();
            break;
        case 6:
            c.PresentFrame(nullptr);
            ++presents;
            c.BeginFrame();
            break;
        case 7:
        {
            BlendStateDesc blend;
            // Only four different descriptions can occur, so after the first few steps the
            // creations are answered from the cache.
            blend.srcBlend = (uint8_t)(next() % 4);
            c.SetBlendState(c.CreateBlendState(blend), 0.0f);
            break;
        }
        default:
        {
            const float color[4] = {1, 0, 0, 1};
            c.Clear(kGfxClearColor, color, 1.0f, 0);
            break;
        }
        }
    }
    // The worker fills the vectors of the real device, so the main thread may read them only once
    // everything queued has run.
    t.Sync();
    // The sizes are asserted first, since the loop indexes both vectors with the same counter.
    ASSERT_EQ(worlds.size(), t.real->worlds.size());
    for (size_t i = 0; i < worlds.size(); ++i)
        ASSERT_EQ(0, memcmp(worlds[i].GetPtr(), t.real->worlds[i].GetPtr(), 64)) << i;
    ASSERT_EQ(uploads.size(), t.real->uploads.size());
    for (size_t i = 0; i < uploads.size(); ++i)
        ASSERT_TRUE(uploads[i] == t.real->uploads[i]) << i;
    EXPECT_EQ(presents, t.real->CountCalls("PresentFrameImpl"));
}

// Resolving a compute program's resources is the base's answer on the client: its program is a
// client record the real device cannot read, so nothing is written and the lists stay as given.
TEST(GfxDeviceClient, ResolvingComputeResourcesKeepsTheBaseAnswer)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    const uint8_t code[4] = {1, 2, 3, 4};
    ComputeProgramHandle* program = c.CreateComputeProgram(code, sizeof(code));
    // Runs the creation first, so the position taken next can change only through the resolve
    // calls.
    t.Sync();
    const int32_t written = t.QueuePosition();
    ComputeProgramResources resources;
    resources.textures.push_back({7, 0, -1});
    std::vector<ComputeConstantBufferInfo> blocks(1);
    std::vector<ComputeUniformDesc> values(2);
    // Both values of the flag must leave the queue and the lists untouched.
    for (bool update : {false, true})
    {
        c.ResolveComputeProgramResources(program, resources, blocks, values, update);
        EXPECT_EQ(written, t.QueuePosition());
        ASSERT_EQ(1u, resources.textures.size());
        EXPECT_EQ(7, resources.textures[0].name);
        EXPECT_EQ(1u, blocks.size());
        EXPECT_EQ(2u, values.size());
    }
    c.DestroyComputeProgram(program);
    t.Sync();
}

// Billboard records are copied into the command: the caller may rewrite its array or free it as
// soon as the call returns (the commands here run only at the wait), and the batch still gets the
// geometry the records named, in the order the call gave.
TEST(GfxDeviceClient, BillboardRecordsMayGoRightAfterTheCall)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    ShaderChannelBindings bindings;
    bindings.Init();
    const float a[3][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    const float b[3][3] = {{4, 4, 4}, {5, 5, 5}, {6, 6, 6}};
    const float other[3][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    const uint16_t triangle[3] = {0, 1, 2};
    const BatchGeometryRecord recordA = {(const uint8_t*)a, 3, triangle, 3};
    const BatchGeometryRecord recordB = {(const uint8_t*)b, 3, triangle, 3};
    // The three records appended below have three vertices each, 9 in all, and a vertex is three
    // floats or 12 bytes.
    c.BeginDynamicBatching(bindings, 1, 12, nullptr, 9, 16, kPrimitiveTriangles);

    BatchGeometryRecord rewritten[2] = {recordA, recordB};
    // The order array picks the records by index, so recordB is appended before recordA.
    const uint32_t order[2] = {1, 0};
    c.DynamicBatchBillboards(rewritten, order, 2);
    // The vertices of this replacement are all 9, so reading the caller's array late would show in
    // the output. Only the records are replaced: the vertex and index arrays they point to stay
    // alive past the Sync.
    rewritten[0] = rewritten[1] = BatchGeometryRecord{(const uint8_t*)other, 3, triangle, 3};

    std::vector<BatchGeometryRecord>* freed = new std::vector<BatchGeometryRecord>{recordA};
    // Without an order array the records are taken as they stand.
    c.DynamicBatchBillboards(freed->data(), nullptr, 1);
    delete freed;

    c.EndDynamicBatching(0);
    t.Sync();
    RecordingDynamicVBO* vbo = t.real->GetRecordingVBO();
    ASSERT_TRUE(vbo);
    ASSERT_EQ(std::vector<uint32_t>{9}, vbo->releasedVertices);
    // Each record fills 3 vertices of 3 floats, so they start at floats 0, 9 and 18: b, then a
    // from the first call, then a from the freed vector.
    const float* written = (const float*)vbo->vertices.data();
    EXPECT_EQ(0, memcmp(b, written, sizeof(b)));
    EXPECT_EQ(0, memcmp(a, written + 9, sizeof(a)));
    EXPECT_EQ(0, memcmp(a, written + 18, sizeof(a)));
    // Each record brings the indices 0, 1, 2, which are shifted by the vertices already in the
    // batch: 0 to 2, 3 to 5, 6 to 8.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}),
              std::vector<uint16_t>(vbo->indices.begin(), vbo->indices.begin() + 9));
}

namespace
{
// Notes the objects the generated calls hand the real device.
class DirectDevice : public ThreadTestDevice
{
public:
    void SetBlendState(const DeviceBlendState* state, float) override { blend = state; }
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override
    {
        resolved[0] = source;
        resolved[1] = destination;
    }
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override
    {
        named = buffer;
        // The parameter hides the member of the same name, hence the explicit this. The text is
        // copied into the string, so the caller's pointer is not kept.
        this->name = name;
    }
    ComputeProgramHandle* CreateComputeProgram(const uint8_t*, uint32_t) override { return program; }
    void DispatchComputeProgram(ComputeProgramHandle* p, unsigned, unsigned, unsigned) override { dispatched = p; }

    const DeviceBlendState* blend = nullptr;
    RenderSurfaceBase* resolved[2] = {};
    VertexBuffer* named = nullptr;
    std::string name;
    // The address of a member serves as a unique non-null handle. It is only compared, never read
    // as a program.
    ComputeProgramHandle* program = reinterpret_cast<ComputeProgramHandle*>(&name);
    ComputeProgramHandle* dispatched = nullptr;
};

GfxDevice* CreateDirectDevice(int)
{
    // Storing the device through the reference LastTestDevice returns also replaces whatever
    // device was noted there before.
    LastTestDevice() = new DirectDevice();
    return LastTestDevice();
}
} // namespace

// Without a render thread the calls the table generates go to the real device at once, each proxy
// replaced by the object it stands for.
TEST(GfxDeviceClient, DirectCallsHandTheRealDeviceItsOwnObjects)
{
    ClientUnderTest t(kDirectFlags, &CreateDirectDevice);
    GfxDeviceClient& c = *t.client;
    // The downcast holds because the client above was built with CreateDirectDevice, which makes
    // this type.
    DirectDevice& d = *static_cast<DirectDevice*>(t.real);
    DeviceBlendState* blend = c.CreateBlendState(BlendStateDesc());
    RenderSurfaceBase* a = c.CreateRenderColorSurface(1, 4, 4, 1, 0, 2, 0, 0);
    RenderSurfaceBase* b = c.CreateRenderColorSurface(2, 4, 4, 1, 0, 2, 0, 0);
    VertexBuffer* vb = c.CreateVertexBuffer();
    const uint8_t code[4] = {};
    ComputeProgramHandle* program = c.CreateComputeProgram(code, sizeof(code));

    c.SetBlendState(blend, 0.5f);
    c.ResolveColorSurface(a, b);
    c.SetVertexBufferName(vb, "vertices");
    c.DispatchComputeProgram(program, 1, 1, 1);
    // No Sync comes before these checks: in direct mode the real objects exist and the calls have
    // arrived as soon as each call returns.
    EXPECT_EQ(reinterpret_cast<ClientBlendState*>(blend)->real, d.blend);
    // The noted pointers start out null, so a missing real object together with a call that never
    // arrived would compare equal. Asserting non-null first rules that out.
    ASSERT_TRUE(RealOf(a) && RealOf(b));
    EXPECT_EQ(RealOf(a), d.resolved[0]);
    EXPECT_EQ(RealOf(b), d.resolved[1]);
    ASSERT_TRUE(RealOf(vb));
    EXPECT_EQ(RealOf(vb), d.named);
    EXPECT_EQ("vertices", d.name);
    EXPECT_EQ(d.program, d.dispatched);

    c.DestroyComputeProgram(program);
    c.DeleteVertexBuffer(vb);
    c.DestroyRenderSurface(a);
    c.DestroyRenderSurface(b);
}
