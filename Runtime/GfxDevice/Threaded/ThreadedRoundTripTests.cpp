// Every command the client writes is read back by the worker to its last byte: after each call the
// reader stands exactly where the writer published, and nothing is reported as out of step.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// The worker has read everything the writer published.
bool ReaderCaughtUp(SharedStreamBuffer& q)
{
    // The writer's total counts all bytes submitted so far, while the reader's position is
    // relative to its base, so the two are added before comparing. With a base of 4096 and a
    // position of 128, the reader has caught up when 4224 bytes were submitted. Equality catches
    // both directions: a command read too short leaves the sum behind the total, and one read too
    // long moves it past.
    return q.GetWriterSubmittedTotal() == q.GetReaderBase() + q.GetReaderPosition();
}
} // namespace

// Runs a table of client calls one entry at a time, syncing after each, so that a mismatch between
// what a command writes and what the worker reads is pinned to the entry that caused it. The
// entries share the resources made here, and some create what later ones use and destroy, so their
// order matters.
TEST(ThreadedRoundTrip, EveryCommandIsReadToItsEnd)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    SharedStreamBuffer& q = c.GetCommandQueue();
    RectInt rect;
    rect.width = rect.height = 8;
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Source bytes for the uploads below. The lengths passed along with it go up to 64, so a
    // longer upload needs a larger array.
    uint8_t pixels[64] = {};
    // No sync follows this setup, so whatever it leaves in the queue is read together with the
    // first table entry.
    VertexBuffer* vb = c.CreateVertexBuffer();
    IndexBuffer* ib = c.CreateIndexBuffer();
    c.UpdateVertexBuffer(vb, 0, 0, 64, pixels, 0);
    c.UpdateIndexBuffer(ib, 0, 0, 64, pixels, 0);
    RenderSurfaceBase* colorSurface = c.CreateRenderColorSurface(3, 8, 8, 1, 0, 2, 0, 0);
    RenderSurfaceBase* depthSurface = c.CreateRenderDepthSurface(4, 8, 8, 1, 2, 1, 0);
    VertexChannelLayout layout = {};
    // Three components per vertex go with the stride of 12 used for vb below, four bytes each. The
    // 64 bytes uploaded hold five whole vertices, enough for the three that are drawn.
    layout.channels[0].dimension = 3;
    VertexDeclaration* declaration = c.GetVertexDeclaration(layout);
    ShaderChannelBindings bindings;
    bindings.Init();
    GPUSkinPoseBuffer* pose = c.CreateGPUSkinPoseBuffer();
    Matrix4x4f bones[2];
    GfxVertexLight light = {};
    GfxFogParams fog = {};
    fog.fogMode = 1;
    DrawBuffersRange range = {kPrimitiveTriangles, 0, 3, 0, 0, 3, 0};
    VertexStreamSource stream = {vb, 12};
    ShaderPropertyBlock block;
    block.AddFloat(FastPropertyName(), 2.0f);
    // Filled by the CreateComputeProgram entry. The lambdas capture by reference, so the later
    // entries see the handle as it is when they run and not the null it holds while the table is
    // built.
    ComputeProgramHandle* program = nullptr;
    const uint32_t sizes[2] = {16, 32};
    ComputeBufferID constants[2] = {};
    uint8_t readback[4] = {};
    ImageView image;
    Prismor::ParserTextureStage stages[1];
    // Like program, this stays null until its create entry has run; the set and delete entries
    // after it depend on that.
    TextureCombinersHandle* combiners = nullptr;
    BatchVertexData batchData = {pixels, 12, 1, -1, -1};
    uint16_t indices[3] = {0, 1, 2};

    // The id in each pair only labels failures and feeds the count of distinct entries; it is not
    // compared with the command actually written. An entry may issue several commands, as the
    // blend entry does by creating a state and setting it. A new entry belongs after those that
    // create its resources and before those that destroy them.
    const std::vector<std::pair<uint32_t, std::function<void()>>> calls = {
        {kGfxCmdInvalidateState, [&] { c.InvalidateState(); }},
        {kGfxCmdSetIntegerOption, [&] { c.SetIntegerOption(3); }},
        {kGfxCmdClear, [&] { c.Clear(kGfxClearAll, color, 1.0f, 0); }},
        {kGfxCmdSetUserBackfaceMode, [&] { c.SetUserBackfaceMode(true); }},
        {kGfxCmdSetForceCullMode, [&] { c.SetForceCullMode(1); }},
        {kGfxCmdSetInvertProjectionMatrix, [&] { c.SetInvertProjectionMatrix(true); }},
        {kGfxCmdBlendBarrier, [&] { c.BlendBarrier(); }},
        {kGfxCmdCreateBlendState, [&] { c.SetBlendState(c.CreateBlendState(BlendStateDesc()), 0.5f); }},
        {kGfxCmdCreateDepthState, [&] { c.SetDepthState(c.CreateDepthState(DepthStateDesc())); }},
        {kGfxCmdCreateStencilState, [&] { c.SetStencilState(c.CreateStencilState(StencilStateDesc()), 2); }},
        {kGfxCmdCreateRasterState, [&] { c.SetRasterState(c.CreateRasterState(RasterStateDesc())); }},
        {kGfxCmdSetSRGBWrite, [&] { c.SetSRGBWrite(true); }},
        {kGfxCmdSetWorldMatrix, [&] { c.SetWorldMatrix(m.GetPtr()); }},
        {kGfxCmdSetViewMatrix, [&] { c.SetViewMatrix(m.GetPtr()); }},
        {kGfxCmdSetProjectionMatrix, [&] { c.SetProjectionMatrix(m); }},
        {kGfxCmdSetLODFade, [&] { c.SetLODFade(0.5f); }},
        {kGfxCmdSetScaleOffsetVector, [&] { c.SetScaleOffsetVector(Vector4f(1, 2, 3, 4)); }},
        {kGfxCmdSetOddNegativeScale, [&] { c.SetOddNegativeScale(true); }},
        {kGfxCmdSetFFLighting, [&] { c.SetFFLighting(true, false, 2); }},
        {kGfxCmdSetMaterial, [&] { c.SetMaterial(color, color, color, color, 3.0f); }},
        {kGfxCmdSetColor, [&] { c.SetColor(color); }},
        {kGfxCmdSetViewport, [&] { c.SetViewport(rect); }},
        {kGfxCmdSetScissorRect, [&] { c.SetScissorRect(rect); }},
        {kGfxCmdDisableScissor, [&] { c.DisableScissor(); }},
        {kGfxCmdCreateTextureCombiners, [&] { combiners = c.CreateTextureCombiners(1, stages, nullptr, true, false); }},
        {kGfxCmdSetTextureCombiners,
         [&] {
             // One texture and one colour, matching the single stage the combiners were created
             // with.
             TextureCombinerTexture textures[1];
             Vector4f colors[1] = {Vector4f(1, 1, 1, 1)};
             c.SetTextureCombinersThreadable(combiners, textures, colors);
         }},
        {kGfxCmdDeleteTextureCombiners, [&] { c.DeleteTextureCombiners(combiners); }},
        {kGfxCmdSetTexture, [&] { c.SetTexture(1, 0, 0, 5, 2, 0.5f); }},
        {kGfxCmdSetTextureParams, [&] { c.SetTextureParams(5, 2, GLTextureSettings(), 1); }},
        {kGfxCmdSetShaderProperties, [&] { c.SetShaderProperties(block); }},
        {kGfxCmdSetShadersMainThread,
         [&] {
             // The arrays must have kShaderStageCount elements even when no stage has a program;
             // here every pointer is null, so the command is exercised with no program, parameters
             // or values at all.
             GpuProgram* programs[kShaderStageCount] = {};
             const GpuProgramParameters* params[kShaderStageCount] = {};
             const uint8_t* values[kShaderStageCount] = {};
             c.SetShadersThreadable(programs, params, values);
         }},
        {kGfxCmdDestroySubProgram, [&] { c.DestroySubProgram(nullptr); }},
        {kGfxCmdCreateConstantBuffer, [&] { c.CreateConstantBuffer(1, 64); }},
        {kGfxCmdDisableLights, [&] { c.DisableLights(2); }},
        {kGfxCmdSetLight, [&] { c.SetLight(1, light); }},
        {kGfxCmdSetAmbient, [&] { c.SetAmbient(color); }},
        {kGfxCmdEnableFog, [&] { c.EnableFog(fog); }},
        {kGfxCmdDisableFog, [&] { c.DisableFog(); }},
        {kGfxCmdFinishAllAsyncVertexWrites, [&] { c.FinishAllAsyncVertexWrites(); }},
        {kGfxCmdAddDynamicBatchStats, [&] { c.AddDynamicBatchStats(1, 2, 3); }},
        {kGfxCmdBeginDynamicBatching,
         [&] {
             // Begin, mesh and end form one unit, so the sync comes only after the batch is
             // closed. The mesh matches the announced totals: three vertices of 12 bytes take 36
             // of the 64 bytes in pixels, and there are three indices.
             c.BeginDynamicBatching(bindings, 1, 12, declaration, 3, 3, kPrimitiveTriangles);
             c.DynamicBatchMesh(m, batchData, 0, 3, indices, 3, 0);
             c.EndDynamicBatching(0);
         }},
        {kGfxCmdAddBatchStats, [&] { c.AddBatchStats(1, 2, 3); }},
        {kGfxCmdIncrementSetPassCount, [&] { c.IncrementSetPassCount(); }},
        {kGfxCmdUpdateSkinPoseBuffer, [&] { c.UpdateSkinPoseBuffer(pose, bones, 2); }},
        {kGfxCmdSkinOnGPU, [&] { c.SkinOnGPU(VertexStreamSource{vb, 12}, vb, pose, vb, 1, 2, 1, true); }},
        {kGfxCmdDeleteGPUSkinPoseBuffer, [&] { c.DeleteGPUSkinPoseBuffer(pose); }},
        {kGfxCmdSetRenderTargets,
         [&] {
             // Both surfaces are 8 by 8, so the message about differing dimensions does not come
             // into play here.
             RenderTargetDesc desc;
             desc.color[0] = colorSurface;
             desc.depth = depthSurface;
             desc.colorCount = 1;
             c.SetRenderTargets(desc);
         }},
        {kGfxCmdResolveColorSurface, [&] { c.ResolveColorSurface(colorSurface, colorSurface); }},
        {kGfxCmdResolveDepthIntoTexture, [&] { c.ResolveDepthIntoTexture(colorSurface, depthSurface); }},
        {kGfxCmdSetRenderSurfaceOption, [&] { c.SetRenderSurfaceOption(colorSurface, 1, 2); }},
        {kGfxCmdDiscardContents, [&] { c.DiscardContents(colorSurface); }},
        {kGfxCmdSetRenderSurfaceName, [&] { c.SetRenderSurfaceName(colorSurface, "target"); }},
        {kGfxCmdRegisterNativeTexture, [&] { c.RegisterNativeTexture(9, 77); }},
        {kGfxCmdUnregisterNativeTexture, [&] { c.UnregisterNativeTexture(9); }},
        {kGfxCmdUploadTexture2D, [&] { c.UploadTexture2D(5, 2, pixels, 63, 4, 4, 4, 1, 0, 0, 0); }},
        {kGfxCmdUploadTextureSubData2D, [&] { c.UploadTextureSubData2D(5, pixels, 17, 0, 0, 0, 2, 2, 4, 0); }},
        {kGfxCmdUploadTextureCube, [&] { c.UploadTextureCube(6, pixels, 0, 8, 1, 4, 1, 0, 0); }},
        {kGfxCmdUploadTexture3D, [&] { c.UploadTexture3D(7, pixels, 8, 1, 2, 1, 4, 1, 0); }},
        {kGfxCmdDeleteTexture, [&] { c.DeleteTexture(7); }},
        {kGfxCmdRunSyncQuery, [&] { EXPECT_EQ(1, c.RunSyncQuery(1, 2, 3, 4, 5, 6)); }},
        {kGfxCmdUploadRawData, [&] { c.UploadRawData(1, 2, 3, 4, pixels, 10, 5); }},
        {kGfxCmdBeginFrame, [&] { c.BeginFrame(); }},
        {kGfxCmdEndFrame, [&] { c.EndFrame(); }},
        {kGfxCmdPresentFrame,
         [&] {
             // Presenting is tried with a full record and with null, so the reader has to handle
             // the optional data both when it is there and when it is not.
             uint8_t record[kGfxPresentRecordSize] = {};
             c.PresentFrame(record);
             c.PresentFrame(nullptr);
         }},
        {kGfxCmdInsertCPUFence, [&] { c.WaitOnCPUFence(c.InsertCPUFence()); }},
        {kGfxCmdImmediateBegin,
         [&] {
             // The attribute calls belong between begin and end, so the whole run stays in one
             // entry and the sync follows ImmediateEnd.
             c.ImmediateBegin(kPrimitiveTriangles, &bindings);
             c.ImmediateVertex(1, 2, 3);
             c.ImmediateNormal(0, 0, 1);
             c.ImmediateColor(1, 1, 1, 1);
             c.ImmediateTexCoordAll(0, 0, 0);
             c.ImmediateTexCoord(1, 0, 1, 0);
             c.ImmediateEnd();
         }},
        {kGfxCmdCaptureScreenshot, [&] { EXPECT_FALSE(c.CaptureScreenshot(0, 0, 1, 1, readback)); }},
        {kGfxCmdReadbackImage, [&] { EXPECT_FALSE(c.ReadbackImage(image, 0, 0, 1, 1, 0, 0)); }},
        {kGfxCmdGrabIntoRenderTexture, [&] { c.GrabIntoRenderTexture(colorSurface, nullptr, 0, 0, 4, 4); }},
        {kGfxCmdRestoreStateAfterExternalRendering, [&] { c.RestoreStateAfterExternalRendering(1); }},
        {kGfxCmdResetFrameStats,
         [&] {
             // Six statistics commands share one sync. A wrong length in any of them still shows,
             // because the reader would no longer stand at the end of the last one.
             c.ResetFrameStats();
             c.BeginFrameStats();
             c.EndFrameStats();
             c.SaveStats();
             c.RestoreStats();
             c.SynchronizeStats();
         }},
        {kGfxCmdSetGlobalDepthBias, [&] { c.SetGlobalDepthBias(1.0f, 2.0f); }},
        {kGfxCmdSetWireframe, [&] { c.SetWireframe(true); }},
        {kGfxCmdEndWriteIndices,
         [&] {
             void* p = c.BeginWriteIndices(ib, 0, 0);
             // The 64 bytes equal the size given to UpdateIndexBuffer during setup and the size
             // reported to EndWriteIndices, so the three have to change together.
             memset(p, 1, 64);
             c.EndWriteIndices(ib, 64);
         }},
        {kGfxCmdDrawBuffers, [&] { c.DrawBuffers(ib, &stream, 1, &range, 1, declaration, bindings); }},
        {kGfxCmdIssuePluginEvent, [&] { c.IssuePluginEvent(4); }},
        {kGfxCmdSetComputeBufferData, [&] { c.SetComputeBufferData(3, pixels, 40); }},
        {kGfxCmdGetComputeBufferData, [&] { c.GetComputeBufferData(3, readback, 4); }},
        {kGfxCmdCopyComputeBufferCount, [&] { c.CopyComputeBufferCount(1, 2, 3); }},
        {kGfxCmdSetRandomWriteTargetTexture, [&] { c.SetRandomWriteTargetTexture(1, 5); }},
        {kGfxCmdSetRandomWriteTargetBuffer, [&] { c.SetRandomWriteTargetBuffer(1, 2); }},
        {kGfxCmdClearRandomWriteTargets, [&] { c.ClearRandomWriteTargets(); }},
        {kGfxCmdCreateComputeProgram, [&] { program = c.CreateComputeProgram(pixels, 33); }},
        {kGfxCmdUpdateComputeState, [&] { c.UpdateComputeState(program); }},
        {kGfxCmdDispatchComputeProgram, [&] { c.DispatchComputeProgram(program, 1, 2, 3); }},
        {kGfxCmdSetComputeProgramUniform, [&] { c.SetComputeProgramUniform(program, ComputeUniformDesc{1, 0, 2, 1, 4, 1}, 16, color); }},
        {kGfxCmdDestroyComputeProgram, [&] { c.DestroyComputeProgram(program); }},
        {kGfxCmdCreateComputeConstantBuffers, [&] { c.CreateComputeConstantBuffers(2, sizes, constants); }},
        {kGfxCmdUpdateComputeConstantBuffers,
         [&] {
             // The two ranges tile the data exactly: 0 + 16 = 16 is where the second starts, and
             // 16 + 32 = 48 is the data size passed. The sizes also repeat those the constant
             // buffers were created with. The -1 puts a negative bind into the record.
             const uint32_t offsets[2] = {0, 16}, sizes2[2] = {16, 32};
             const int32_t binds[2] = {0, -1};
             c.UpdateComputeConstantBuffers(2, constants, 3, 48, pixels, sizes2, offsets, binds);
         }},
        {kGfxCmdUpdateComputeResources,
         [&] {
             // Four arrays with different element types and counts of 1, 2, 1 and 2 travel in one
             // command. A wrong count or element size in any of them would move the reader off the
             // end of the record.
             const ComputeTextureResource textures[1] = {{5, 0, 0}};
             const int32_t samplers[2] = {1, 2};
             const ComputeBufferResource buffers[1] = {{3, 1, -1}};
             // The cast keeps the bit pattern with only the top bit set, so a value that is
             // negative as int32 goes through the queue too.
             const ComputeWriteResource writes[2] = {{5, 0, int32_t(0x80000000u), -1, 0}, {0, 3, 2, 0, 1}};
             c.UpdateComputeResources(1, textures, 2, samplers, 1, buffers, 2, writes);
         }},
        {kGfxCmdDestroyComputeConstantBuffers, [&] { c.DestroyComputeConstantBuffers(2, constants); }},
        {kGfxCmdCreateComputeBuffer, [&] { c.CreateComputeBuffer(4, 16, 4, 0); }},
        {kGfxCmdDestroyComputeBuffer, [&] { c.DestroyComputeBuffer(4); }},
        {kGfxCmdDrawNullGeometry, [&] { c.DrawNullGeometry(kPrimitiveTriangles, 3, 1); }},
        {kGfxCmdDrawNullGeometryIndirect, [&] { c.DrawNullGeometryIndirect(kPrimitiveTriangles, 3, 4); }},
        {kGfxCmdSetStereoEye, [&] { c.SetStereoEye(1); }},
        {kGfxCmdModuleHookA,
         [&] {
             // The three hooks are separate calls with different arguments, checked together under
             // the label of the first.
             c.ModuleHookA(1);
             c.ModuleHookB(2);
             c.ModuleHookC(3);
         }},
        {kGfxCmdSetTextureName,
         [&] {
             // Texts of different lengths, some a multiple of four and some not, check that writer
             // and reader agree on where the characters end and the next command begins.
             c.SetTextureName(5, "abc");
             c.SetVertexBufferName(vb, "vertices");
             c.SetIndexBufferName(ib, "");
             c.SetGpuProgramName(nullptr, "program");
         }},
        {kGfxCmdSetTargetDisplay, [&] { EXPECT_TRUE(c.SetTargetDisplay(0)); }},
        {kGfxCmdDeleteVertexBuffer,
         [&] {
             // These resources are used by many entries above, so this one has to stay last.
             c.DeleteVertexBuffer(vb);
             c.DeleteIndexBuffer(ib);
             c.DestroyRenderSurface(colorSurface);
             c.DestroyRenderSurface(depthSurface);
         }},
    };
    // A set, so that two entries with the same label would count once.
    std::set<uint32_t> seen;
    for (const auto& call : calls)
    {
        // A fresh capture for each entry keeps a message from being blamed on a later command.
        TestConsoleCapture console;
        const uint32_t writtenBefore = (uint32_t)q.GetWriterSubmittedTotal();
        call.second();
        // With queued flags the worker reads the pending commands here, so everything checked
        // below is only meaningful after this line.
        t.Sync();
        EXPECT_TRUE(ReaderCaughtUp(q)) << GetGfxCommandName(call.first);
        EXPECT_NE(writtenBefore, (uint32_t)q.GetWriterSubmittedTotal()) << GetGfxCommandName(call.first);
        EXPECT_FALSE(console.Contains("not handled")) << GetGfxCommandName(call.first) << console.Text();
        EXPECT_FALSE(console.Contains("out of step")) << GetGfxCommandName(call.first) << console.Text();
        // No table entry issues this command itself; it is the one the sync ends with. Finding it
        // last shows that the worker still recognised a command id after reading the tested ones.
        EXPECT_EQ(kGfxCmdFinishRendering, (uint32_t)GetLastGfxCommand()) << GetGfxCommandName(call.first);
        seen.insert(call.first);
    }
    // Guards against entries dropping out of the table. Commands that share an entry count once,
    // so the number of commands exercised is higher.
    EXPECT_GE(seen.size(), 90u);
    // Decoded arguments arrive as written.
    // (The batching calls set world matrices of their own afterwards.)
    ASSERT_FALSE(t.real->worlds.empty());
    // The first recorded matrix is the one from the SetWorldMatrix entry, which runs before the
    // batching entry adds its own.
    EXPECT_EQ(0, memcmp(m.GetPtr(), t.real->worlds.front().GetPtr(), 64));
    EXPECT_EQ(rect, t.real->GetViewport());
    ASSERT_FALSE(t.real->colors.empty());
    EXPECT_EQ(Vector4f(color), t.real->colors.back());
    ASSERT_FALSE(t.real->uploads.empty());
    // UploadTexture2D was given 63 bytes, one short of a multiple of four, so any padding added in
    // the queue must not reach the device as data. The later 17-byte sub-upload is not kept in
    // this list, or it would be the last element.
    EXPECT_EQ(63u, t.real->uploads.back().size());
    ASSERT_FALSE(t.real->fogs.empty());
    EXPECT_EQ(1, t.real->fogs.back().fogMode);
    // Only the texture's name is recorded here; the names given to the surface, the buffers and
    // the program are read from the queue but do not appear in this list.
    EXPECT_EQ(std::vector<std::string>({"abc"}), t.real->names);
    // The entry labelled as creating the stencil state also sets it once, and no other entry does.
    EXPECT_EQ(1, t.real->CountCalls("SetStencilState"));
}
