// Display lists and the dynamic VBO over the client.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDisplayList.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDeviceThreaded/ThreadedTestSupport.h"
#include "Runtime/Shaders/PropertySheet.h"

using namespace GfxStream;

namespace
{
// A global sheet with one float and one vector.
class TestSheet : public ShaderValueSheet
{
public:
    // Names other than 1 and 2 find nothing, which lets tests reach the defaults. The pointers
    // lead to the members, so a changed f or v is seen by the next play.
    const float* FindFloat(int32_t name) const override { return name == 1 ? &f : nullptr; }
    const Vector4f* FindVector(int32_t name) const override { return name == 2 ? &v : nullptr; }
    const Matrix4x4f* FindMatrix(int32_t) const override { return nullptr; }
    const BuiltinTexEnvSlot* FindTexture(int32_t, int) const override { return nullptr; }
    const int64_t* FindBuffer(int32_t) const override { return nullptr; }
    float f = 0.25f;
    Vector4f v = Vector4f(1, 2, 3, 4);
};

// A colour whose value comes from the global vector 2.
GfxPatchInfo ColorFromGlobal()
{
    GfxPatchInfo patch;
    // The fields are name, source and offset. Without a source the value has to come from the
    // sheet, and offset 0 counts from the start of the colour handed to the recorder, not from the
    // start of the stream.
    patch.vectors.push_back(GfxValuePatch{2, nullptr, 0});
    return patch;
}
} // namespace

// The refused second BeginRecording leaves the depth at 1, so a single EndRecording closes the
// recording and still yields a list.
TEST(ThreadedDisplayList, OnlyOneRecordingLevel)
{
    ClientUnderTest t(kQueuedFlags);
    ASSERT_TRUE(t.client->BeginRecording());
    TestConsoleCapture console;
    EXPECT_FALSE(t.client->BeginRecording());
    EXPECT_EQ(1, t.client->GetRecordingDepth());
    GfxDisplayList* list = nullptr;
    EXPECT_TRUE(t.client->EndRecording(&list, nullptr));
    // The caller owns one reference to the list it gets from EndRecording and has to give it back.
    list->Release(MemoryLabel::NewDelete);
    EXPECT_EQ(0, t.client->GetRecordingDepth());
}

TEST(ThreadedDisplayList, UploadInARecordingFailsItButStillRuns)
{
    for (uint32_t flags : {(uint32_t)kQueuedFlags, (uint32_t)kDirectFlags})
    {
        ClientUnderTest t(flags);
        ASSERT_TRUE(t.client->BeginRecording());
        uint8_t pixels[16] = {1, 2, 3};
        t.client->UploadTexture2D(5, 2, pixels, 16, 2, 2, 4, 1, 0, 0, 0);
        // Starting from a non-null value shows that a failed EndRecording writes null itself.
        // There is then no list to release.
        GfxDisplayList* list = (GfxDisplayList*)1;
        EXPECT_FALSE(t.client->EndRecording(&list, nullptr));
        EXPECT_EQ(nullptr, list);
        t.Sync();
        ASSERT_EQ(1u, t.real->uploads.size()) << flags;
        // The third byte of the source pixels arrives, so the upload carried its data and not just
        // the call.
        EXPECT_EQ(3, t.real->uploads[0][2]);
    }
}

// EndRecording itself plays the list once with the sheet it is given, so two calls to Play make
// three colours on the device. The recorded 9s must not appear, as the patch replaces them each
// time.
TEST(ThreadedDisplayList, StateListsReplayWithFreshValues)
{
    for (uint32_t flags : {(uint32_t)kQueuedFlags, (uint32_t)kDirectFlags})
    {
        ClientUnderTest t(flags);
        GfxDeviceClient& c = *t.client;
        TestSheet sheet;
        const GfxPatchInfo patch = ColorFromGlobal();
        ASSERT_TRUE(c.BeginRecording());
        const float color[4] = {9, 9, 9, 9};
        c.RecordSetColor(color, &patch);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(c.EndRecording(&list, &sheet));
        ASSERT_NE(nullptr, list);
        // Taken after EndRecording, so that its own play is not part of the measured size.
        const int32_t before = t.QueuePosition();
        sheet.v = Vector4f(5, 6, 7, 8);
        list->Play(&sheet);
        sheet.v = Vector4f(-1, -2, -3, -4);
        list->Play(&sheet);
        if (flags == kQueuedFlags)
        {
            // Each play is the call (id, pointer at a multiple of 8) and its one vector.
            const int32_t header = 4 + kGfxCommandGuardSize;
            // The pointer goes to the next multiple of 8 after the header, followed by its 8 bytes
            // and the 16 of the vector. With a header of 8, for instance, a play starting at 0
            // takes 8 + 8 - 0 + 16 = 32 bytes, and one starting at 4 has its pointer at 16 and
            // takes 16 + 8 - 4 + 16 = 36. The padding depends on the start, so the second play is
            // worked out from where the first ends rather than doubled.
            const int32_t call = (before + header + 7) / 8 * 8 + 8 - before + 16;
            const int32_t second = ((before + call) + header + 7) / 8 * 8 + 8 - (before + call) + 16;
            EXPECT_EQ(call + second, t.QueuePosition() - before);
        }
        // The sheet has changed twice by now, yet the queued plays must show the values it had
        // when each was written.
        t.Sync();
        ASSERT_EQ(3u, t.real->colors.size()) << flags;
        EXPECT_EQ(Vector4f(1, 2, 3, 4), t.real->colors[0]);
        EXPECT_EQ(Vector4f(5, 6, 7, 8), t.real->colors[1]);
        EXPECT_EQ(Vector4f(-1, -2, -3, -4), t.real->colors[2]);
        list->Release(MemoryLabel::NewDelete);
    }
}

TEST(ThreadedDisplayList, UnboundPatchesPlayTheirDefaults)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    // A fog record whose density comes from a float nobody set and whose colour from vector 2.
    GfxPatchInfo patch;
    // The sheet does not know name 77, so the density falls back to 0 and overwrites the recorded
    // 0.5. A patch that was skipped would leave 0.5 and fail the check below.
    patch.floats.push_back(GfxValuePatch{77, nullptr, offsetof(GfxFogParams, density)});
    patch.vectors.push_back(GfxValuePatch{2, nullptr, offsetof(GfxFogParams, color)});
    GfxFogParams fog = {};
    fog.fogMode = 3;
    fog.density = 0.5f;
    ASSERT_TRUE(c.BeginRecording());
    c.RecordEnableFog(fog, &patch);
    GfxDisplayList* list = nullptr;
    TestSheet sheet;
    ASSERT_TRUE(c.EndRecording(&list, &sheet));
    t.Sync();
    ASSERT_EQ(1u, t.real->fogs.size());
    EXPECT_EQ(0.0f, t.real->fogs[0].density);
    EXPECT_EQ(Vector4f(1, 2, 3, 4), t.real->fogs[0].color);
    // The client's mirror holds the patched record after every play.
    EXPECT_EQ(3, c.GetFogParams().fogMode);
    EXPECT_EQ(Vector4f(1, 2, 3, 4), c.GetFogParams().color);
    sheet.v = Vector4f(0, 1, 0, 1);
    list->Play(&sheet);
    // No Sync comes before this check: the mirror is patched by Play on the calling thread and
    // does not wait for the worker.
    EXPECT_EQ(Vector4f(0, 1, 0, 1), c.GetFogParams().color);
    list->Release(MemoryLabel::NewDelete);

}

TEST(ThreadedDisplayList, AnUnboundMatrixPatchPlaysAsTheIdentity)
{
    for (uint32_t flags : {(uint32_t)kQueuedFlags, (uint32_t)kDirectFlags})
    {
        ClientUnderTest t(flags);
        GfxDeviceClient& c = *t.client;
        ASSERT_TRUE(c.BeginRecording());
        // The position before the command is written. The matrix follows the 4-byte id and the
        // guard, hence the offset used for the patch below, which counts from the start of the
        // recorded bytes.
        const int32_t at = c.GetCurrentStream().GetWriterPosition();
        Matrix4x4f recorded;
        recorded.SetTranslate(Vector3f(5, 6, 7));
        c.SetWorldMatrix(recorded.GetPtr());
        // The matrix's place in the recording takes the value of property 5, which nobody set.
        c.GetCurrentRecordingState().patches.matrices.push_back(
            GfxValuePatch{5, nullptr, (uint64_t)(at + 4 + kGfxCommandGuardSize)});
        GfxDisplayList* list = nullptr;
        TestSheet sheet;
        ASSERT_TRUE(c.EndRecording(&list, &sheet));
        t.Sync();
        ASSERT_EQ(1u, t.real->worlds.size()) << flags;
        const Matrix4x4f identity;
        // The comparison is of all 64 bytes, so a leftover translation of 5, 6, 7 or a matrix of
        // zeros would both fail.
        EXPECT_EQ(0, memcmp(identity.GetPtr(), t.real->worlds[0].GetPtr(), 64)) << flags;
        list->Release(MemoryLabel::NewDelete);
    }
}

TEST(ThreadedDisplayList, DisabledFogStaysOffAfterEveryPlay)
{
    ClientUnderTest t(kThreadedFlags);
    GfxDeviceClient& c = *t.client;
    ASSERT_TRUE(c.BeginRecording());
    c.DisableFog();
    // The constructor of the list keeps a negative position as it is and makes no client state
    // block, so -2 still reaches the mirror update after a play.
    EXPECT_EQ(-2, c.GetCurrentRecordingState().fogPosition);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(c.EndRecording(&list, nullptr));
    for (int i = 0; i < 3; ++i)
    {
        // Fog is switched on before each play, so the mode of 0 found afterwards can only come
        // from the list.
        GfxFogParams fog = {};
        fog.fogMode = 1;
        c.EnableFog(fog);
        list->Play(nullptr);
        EXPECT_EQ(0, c.GetFogParams().fogMode);
    }
    // Released right after its plays, the list still runs on the worker and goes at its end.
    list->Release(MemoryLabel::NewDelete);
    t.Sync();
    // One call comes from the play inside EndRecording and three from the loop.
    EXPECT_EQ(4, t.real->CountCalls("DisableFog"));
}

TEST(ThreadedDisplayList, NestingDeeperThanTheCallArraysIsRefused)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceWorker& worker = *t.client->GetWorker();
    // A list that calls itself, then ends: every call goes one level deeper.
    SharedStreamBuffer writer;
    writer.Create(SharedStreamBuffer::kModeGrowable, 0);
    PutCommand(writer, kGfxCmdCallDisplayList);
    // The list does not exist yet, so a null holds the place until its address is known.
    PutPtr(writer, nullptr);
    PutCommand(writer, kGfxCmdEndDisplayList);
    // An empty state means no patches, so no values have to follow the calls in the stream.
    ClientRecordingState state;
    ThreadedDisplayList* list = new ThreadedDisplayList(writer.GetBuffer(), writer.GetDataSize(), state);
    // The pointer is aligned to 8 after the id and guard: a guard of 4 gives (4 + 4 + 7) / 8 * 8 =
    // 8. The write below goes to the list's own copy, because the constructor has already copied
    // the writer's bytes.
    const int32_t pointerAt = (4 + kGfxCommandGuardSize + 7) / 8 * 8;
    memcpy(const_cast<uint8_t*>(list->GetCommandBytes()) + pointerAt, &list, sizeof(list));
    // Each call in the stream hands one reference to the worker.
    for (int i = 0; i < kGfxMaxCallDepth; ++i)
        list->AddRef();
    TestConsoleCapture console;
    worker.PlayDisplayListNow(list);
    // The refused call must still unwind the outer levels, which brings the depth back to 0.
    EXPECT_EQ(0, worker.GetCallDepth());
    EXPECT_EQ(1, console.CountContaining("nested deeper than 4 levels"));
    // The extra references are gone and the one from new is left. A higher count would mean a
    // refused or finished call kept its reference; a lower one would make the Release below one
    // too many.
    EXPECT_EQ(1, list->GetRefCount());
    list->Release(MemoryLabel::NewDelete);
}

TEST(ThreadedDynamicVBO, ChunksTravelThroughTheStream)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    DynamicVBO* vbo = GetDynamicVBO(c);
    // The cast checks that the client hands out the streaming version, not the real device's own
    // object.
    ASSERT_NE(nullptr, dynamic_cast<ThreadedDynamicVBO*>(vbo));
    RecordingDynamicVBO* real = static_cast<RecordingDynamicVBO*>(GetDynamicVBO(*t.real));
    ShaderChannelBindings bindings;
    bindings.Init();

    // 100,000 vertices of 32 bytes: one command and 782 chunks of at most 4,096 bytes.
    void* vertices = nullptr;
    ASSERT_TRUE(vbo->GetChunk(32, 100000, 0, kPrimitiveTriangles, &vertices, nullptr));
    // The filler and the different last byte let the check on the received data notice a lost or
    // cut final chunk.
    memset(vertices, 0x5A, 32u * 100000u);
    ((uint8_t*)vertices)[32u * 100000u - 1] = 0x7E;
    const int32_t before = t.QueuePosition();
    // Rounded up: 3,200,000 / 4,096 is 781.25, so 781 full chunks are followed by one of 1,024
    // bytes.
    const uint32_t chunks = (32u * 100000u + kGfxStreamChunkSize - 1) / kGfxStreamChunkSize;
    EXPECT_EQ(782u, chunks);
    vbo->ReleaseChunk(100000, 0);
    // Id, four counts, the size word, then each chunk with its marker.
    EXPECT_EQ(4 + kGfxCommandGuardSize + 16 + 4 + (int32_t)(32u * 100000u) + 4 * (int32_t)chunks,
              t.QueuePosition() - before);
    vbo->DrawChunk(bindings, nullptr);
    t.Sync();
    ASSERT_EQ(1u, real->releasedVertices.size());
    EXPECT_EQ(100000u, real->releasedVertices[0]);
    EXPECT_EQ(0x7E, real->vertices.back());
    EXPECT_EQ(1, real->chunksDrawn);

    // A release of nothing sends nothing, and the next draw draws nothing.
    ASSERT_TRUE(vbo->GetChunk(32, 4, 6, kPrimitiveTriangles, &vertices, nullptr));
    // The position must stay here through both dropped chunks, so it also serves as the start for
    // measuring the third one.
    const int32_t empty = t.QueuePosition();
    vbo->ReleaseChunk(0, 0);
    vbo->DrawChunk(bindings, nullptr);
    EXPECT_EQ(empty, t.QueuePosition());
    // Indices asked for but none written: dropped too.
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo->GetChunk(32, 4, 6, kPrimitiveTriangles, &vertices, &indices));
    vbo->ReleaseChunk(4, 0);
    vbo->DrawChunk(bindings, nullptr);
    EXPECT_EQ(empty, t.QueuePosition());
    // No indices asked for: the command carries no index data, not even a size word.
    ASSERT_TRUE(vbo->GetChunk(16, 2, 0, kPrimitiveLines, &vertices, nullptr));
    vbo->ReleaseChunk(2, 0);
    // After the header come 16 bytes of counts, a 4-byte size word, 2 vertices of 16 bytes and the
    // marker of their single chunk.
    EXPECT_EQ(4 + kGfxCommandGuardSize + 16 + 4 + 32 + 4, t.QueuePosition() - empty);
    t.Sync();
    // The third chunk was released but not drawn, so the draw count stays at 1 while the releases,
    // without the two dropped ones, come to 2.
    EXPECT_EQ(1, real->chunksDrawn);
    EXPECT_EQ(2u, real->releasedVertices.size());
}

namespace
{
// Applying does nothing, since the test looks at the value blocks the device receives and not at
// what a program does with them.
class StubProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
} // namespace

// Program values from the global sheet are patched at every play; values gathered without patch
// records fail the recording rather than replay stale.
TEST(ThreadedDisplayList, ShaderValuesReplayFromTheGlobalSheet)
{
    for (uint32_t flags : {(uint32_t)kQueuedFlags, (uint32_t)kDirectFlags})
    {
        ClientUnderTest t(flags);
        GfxDeviceClient& c = *t.client;
        StubProgram program;
        program.m_ProgramType = 6;
        GpuProgramParameters params;
        params.AddVectorParam(0, 0, 4, "_Tint", -1, nullptr);
        params.Finalize();
        ASSERT_GE(params.GetValuesSize(), 16);
        // The block starts as zeros, so the numbers found on the device must have come from the
        // patch.
        std::vector<uint8_t> block((size_t)params.GetValuesSize(), 0);
        // The other stages are left null by the initializer, here and in the arrays below.
        GpuProgram* programs[kShaderStageCount] = {&program};
        const GpuProgramParameters* paramList[kShaderStageCount] = {&params};
        const uint8_t* values[kShaderStageCount] = {block.data()};
        GfxPatchInfo patch;
        patch.vectors.push_back(GfxValuePatch{2, nullptr, 0});
        const GfxPatchInfo* patches[kShaderStageCount] = {&patch};

        TestSheet sheet;
        ASSERT_TRUE(c.BeginRecording());
        c.SetShadersThreadableRecorded(programs, paramList, values, patches, false);
        // The client's own state follows calls while they are being recorded, before the list has
        // been played.
        EXPECT_TRUE(c.IsShaderActive(kShaderFragment));
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(c.EndRecording(&list, &sheet)) << flags;
        sheet.v = Vector4f(7, 7, 7, 7);
        list->Play(&sheet);
        t.Sync();
        // One block comes from the play in EndRecording and one from Play, and they differ
        // although the program and its parameters are the same.
        ASSERT_EQ(2u, t.real->shaderValues.size()) << flags;
        Vector4f first, second;
        memcpy(&first, t.real->shaderValues[0].data(), 16);
        memcpy(&second, t.real->shaderValues[1].data(), 16);
        EXPECT_EQ(Vector4f(1, 2, 3, 4), first);
        EXPECT_EQ(Vector4f(7, 7, 7, 7), second);
        list->Release(MemoryLabel::NewDelete);

        ASSERT_TRUE(c.BeginRecording());
        c.SetShadersThreadable(programs, paramList, values);
        EXPECT_FALSE(c.EndRecording(&list, &sheet));
        // The variable still held the first list, already released, so the failed EndRecording has
        // to clear it.
        EXPECT_EQ(nullptr, list);
    }
}

// Read-backs during a recording are answered at once, in both modes.
TEST(ThreadedDisplayList, ReadbacksInARecordingAreAnsweredAtOnce)
{
    for (uint32_t flags : {(uint32_t)kQueuedFlags, (uint32_t)kDirectFlags})
    {
        ClientUnderTest t(flags);
        ASSERT_TRUE(t.client->BeginRecording());
        uint8_t pixel[4];
        EXPECT_FALSE(t.client->CaptureScreenshot(0, 0, 1, 1, pixel));
        ImageView image;
        EXPECT_FALSE(t.client->ReadbackImage(image, 0, 0, 1, 1, 0, 0));
        GfxDisplayList* list = nullptr;
        // Both read-backs return false, yet unlike an upload they do not spoil the recording.
        EXPECT_TRUE(t.client->EndRecording(&list, nullptr));
        list->Release(MemoryLabel::NewDelete);
    }
}

// A stage texture is bound as its environment holds it when the list plays.
TEST(ThreadedDisplayList, StageTexturesReplayFromTheirEnvironments)
{
    for (uint32_t flags : {(uint32_t)kQueuedFlags, (uint32_t)kDirectFlags})
    {
        ClientUnderTest t(flags);
        GfxDeviceClient& c = *t.client;
        const FastPropertyName name("_StageTex");
        Prismor::PropertySheet sheet;
        // The recording refers to this sheet as the environment of the stage, so the sheet has to
        // live as long as the list is played.
        sheet.SetTextureID(name, 11, 4, 4, 0.25f, 0.25f, 1, 1);
        Prismor::ParserTextureStage stages[1];
        stages[0].texture = name;
        TextureCombinersHandle* combiners = c.CreateTextureCombiners(1, stages, &sheet, false, false);
        ASSERT_NE(nullptr, combiners);
        ASSERT_TRUE(c.BeginRecording());
        c.SetTextureCombiners(combiners, &sheet);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(c.EndRecording(&list, nullptr)) << flags;
        sheet.SetTextureID(name, 22, 4, 4, 0.25f, 0.25f, 1, 1);
        // No global sheet is passed: the new texture is found through the environment alone.
        list->Play(nullptr);
        t.Sync();
        ASSERT_EQ(2u, t.real->stageTextures.size()) << flags;
        EXPECT_EQ(11, t.real->stageTextures[0]);
        EXPECT_EQ(22, t.real->stageTextures[1]);
        list->Release(MemoryLabel::NewDelete);
        // A stage whose texture the sheet does not hold cannot be refreshed.
        Prismor::PropertySheet empty;
        ASSERT_TRUE(c.BeginRecording());
        c.SetTextureCombiners(combiners, &empty);
        // The combiners are the same as before; the sheet without the texture is what makes the
        // recording fail.
        EXPECT_FALSE(c.EndRecording(&list, nullptr));
        c.DeleteTextureCombiners(combiners);
        t.Sync();
    }
}
