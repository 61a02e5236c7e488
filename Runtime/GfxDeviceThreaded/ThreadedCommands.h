// The command stream between the device client and the render-thread worker: the one table of
// commands, the payload records both sides share, the field writer and reader they use, and what
// the table generates from each line (its argument record's writer, reader and device call).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Threads/SharedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDeviceThreaded/ThreadedResources.h"

class ThreadedDisplayList;

// One line per command: name, id, flags, who writes the client's method, and the argument record
// (the fields after the id, in stream order). Flags: P publishes after the command, R waits for
// the worker's reply (the worker answers once the command ran, outside a display list), T is sent
// whenever the client is threaded and goes to the real device otherwise (the rest go to the real
// device whenever the client is not serializing). Gen: the client's method is generated from the
// record, a device call of the same name taking the fields' parameter types; Own: written by hand
// in GfxDeviceClient.cpp. The worker calls the device method of the command's name with the read
// fields unless GfxDeviceWorkerCommands.cpp gives the command a handler of its own. A record that
// ends in GfxMore is followed by data its writer and reader lay out by hand.
#define VELTO_GFX_COMMANDS(X)                                                                          \
    X(InvalidateState, 10001, 0, Own, ())                                                              \
    X(SetIntegerOption, 10003, 0, Own, (int32_t))                                                      \
    X(Clear, 10004, kCmdP, Own, (int32_t, GfxFloats<4>, float, int32_t))                               \
    X(SetUserBackfaceMode, 10005, 0, Own, (bool))                                                      \
    X(SetForceCullMode, 10006, 0, Own, (int32_t))                                                      \
    X(SetInvertProjectionMatrix, 10007, 0, Own, (bool))                                                \
    X(BlendBarrier, 10009, 0, Gen, ())                                                                 \
    X(CreateBlendState, 10010, kCmdP, Own, (ClientBlendState*))                                        \
    X(CreateDepthState, 10011, kCmdP, Own, (ClientDepthState*))                                        \
    X(CreateStencilState, 10012, kCmdP, Own, (ClientStencilState*))                                    \
    X(CreateRasterState, 10013, kCmdP, Own, (ClientRasterState*))                                      \
    X(SetBlendState, 10014, 0, Gen, (GfxStateOf<ClientBlendState>, float))                             \
    X(SetDepthState, 10015, 0, Gen, (GfxStateOf<ClientDepthState>))                                    \
    X(SetStencilState, 10016, 0, Gen, (GfxStateOf<ClientStencilState>, int32_t))                       \
    X(SetRasterState, 10017, 0, Gen, (GfxStateOf<ClientRasterState>))                                  \
    X(SetSRGBWrite, 10018, 0, Own, (bool))                                                             \
    X(SetWorldMatrix, 10019, 0, Own, (GfxFloats<16>))                                                  \
    X(SetViewMatrix, 10020, 0, Own, (GfxFloats<16>))                                                   \
    X(SetProjectionMatrix, 10021, 0, Own, (GfxRec<Matrix4x4f>))                                        \
    X(SetLODFade, 10022, 0, Own, (float))                                                              \
    X(SetScaleOffsetVector, 10023, 0, Own, (GfxRec<Vector4f>))                                         \
    X(SetOddNegativeScale, 10024, 0, Gen, (bool))                                                      \
    X(SetFFLighting, 10025, 0, Own, (GfxRec<GfxCmdFFLighting>))                                        \
    X(SetMaterial, 10026, 0, Own, (GfxRec<GfxMaterialParams>))                                         \
    X(SetColor, 10027, 0, Gen, (GfxFloats<4>))                                                         \
    X(SetViewport, 10028, 0, Own, (GfxRec<RectInt>))                                                   \
    X(SetScissorRect, 10029, 0, Own, (GfxRec<RectInt>))                                                \
    X(DisableScissor, 10030, 0, Own, ())                                                               \
    X(CreateTextureCombiners, 10031, 0, Own, (ClientTextureCombiners*, GfxRec<GfxCmdTextureCombinersCreate>)) \
    X(DeleteTextureCombiners, 10032, 0, Own, (ClientTextureCombiners*))                                \
    X(SetTextureCombiners, 10033, kCmdP, Own, (ClientTextureCombiners*, GfxMore))                          \
    X(SetTexture, 10034, 0, Own, (GfxRec<GfxCmdSetTexture>))                                           \
    X(SetTextureParams, 10035, kCmdP, Own, (GfxRec<GfxCmdTextureParams>))                              \
    X(SetShaderProperties, 10036, 0, Own, (int32_t, int32_t, GfxMore))                                     \
    X(CreateGpuProgram, 10037, kCmdP | kCmdR, Own, (GfxRec<GfxCmdCreateGpuProgram>))                   \
    X(SetShadersMainThread, 10038, 0, Own, (GfxRec<GfxCmdSetShaders>, GfxMore))                            \
    X(DestroySubProgram, 10039, 0, Own, (void*))                                                       \
    X(CreateConstantBuffer, 10040, 0, Gen, (int32_t, int32_t))                                         \
    X(DisableLights, 10041, 0, Own, (int32_t))                                                         \
    X(SetLight, 10042, 0, Own, (int32_t, GfxRec<GfxVertexLight>))                                      \
    X(SetAmbient, 10043, 0, Own, (GfxFloats<4>))                                                       \
    X(EnableFog, 10044, 0, Own, (GfxRec<GfxFogParams>))                                                \
    X(DisableFog, 10045, 0, Own, ())                                                                   \
    X(FinishAllAsyncVertexWrites, 10046, kCmdP | kCmdT, Own, ())                                       \
    X(FinishAsyncVertexWrite, 10047, kCmdT, Own, (uint32_t))                                           \
    X(ScheduleAsyncVertexWrites, 10048, kCmdP | kCmdT, Own, (AsyncVertexWriteJob, int32_t, GfxMore))       \
    X(BeginDynamicBatching, 10049, kCmdT, Own, (GfxRec<GfxCmdBeginDynamicBatching>))                   \
    X(AddDynamicBatchStats, 10050, kCmdT, Gen, (int32_t, int32_t, int32_t))                            \
    X(DynamicBatchMesh, 10051, kCmdP | kCmdT, Own, (GfxRec<GfxCmdDynamicBatchMesh>))                   \
    X(DynamicBatchBillboards, 10052, kCmdT, Own, (int32_t, GfxMore))                                       \
    X(DynamicBatchSprite, 10053, kCmdP | kCmdT, Own, (GfxRec<GfxCmdDynamicBatchSprite>))               \
    X(EndDynamicBatching, 10054, kCmdP | kCmdT, Gen, (int32_t))                                        \
    X(AddBatchStats, 10055, kCmdT, Gen, (int32_t, int32_t, int32_t))                                   \
    X(IncrementSetPassCount, 10056, kCmdT, Gen, ())                                                    \
    X(ReleaseSharedMeshData, 10057, kCmdT, Gen, (ThreadSharedObject*))                                 \
    X(ReleaseSharedTextureData, 10058, kCmdT, Gen, (ThreadSharedObject*))                              \
    X(CreateGPUSkinPoseBuffer, 10059, kCmdP | kCmdT, Own, (ThreadedGPUSkinPoseBuffer*))                \
    X(DeleteGPUSkinPoseBuffer, 10060, kCmdP | kCmdT, Own, (ThreadedGPUSkinPoseBuffer*))                \
    X(UpdateSkinPoseBuffer, 10061, kCmdP | kCmdT, Own, (ThreadedGPUSkinPoseBuffer*, int32_t, GfxMore))     \
    X(SkinOnGPU, 10062, kCmdP | kCmdT, Own, (GfxRec<GfxCmdSkinOnGPU>))                                 \
    X(CreateRenderColorSurface, 10063, 0, Own, (ClientRenderSurface*, GfxRec<GfxCmdColorSurface>))     \
    X(CreateRenderDepthSurface, 10064, 0, Own, (ClientRenderSurface*, GfxRec<GfxCmdDepthSurface>))     \
    X(DestroyRenderSurface, 10065, 0, Own, (ClientRenderSurface*))                                     \
    X(DiscardContents, 10066, 0, Own, (ClientRenderSurface*))                                          \
    X(SetRenderTargets, 10067, kCmdP, Own, (GfxRec<RenderTargetDesc>))                                 \
    X(ResolveColorSurface, 10068, 0, Gen, (GfxReal<RenderSurfaceBase>, GfxReal<RenderSurfaceBase>))    \
    X(ResolveDepthIntoTexture, 10069, 0, Gen, (GfxReal<RenderSurfaceBase>, GfxReal<RenderSurfaceBase>)) \
    X(SetRenderSurfaceOption, 10070, 0, Gen, (GfxReal<RenderSurfaceBase>, int32_t, int32_t))           \
    X(RegisterNativeTexture, 10071, kCmdP, Own, (GfxRec<GfxCmdNativeTexture>))                         \
    X(UnregisterNativeTexture, 10072, kCmdP, Gen, (TextureID))                                         \
    X(UploadTexture2D, 10073, 0, Own, (GfxRec<GfxCmdUpload2D>, GfxMore))                                   \
    X(UploadTextureSubData2D, 10074, 0, Own, (GfxRec<GfxCmdUploadSub2D>, GfxMore))                         \
    X(UploadTextureCube, 10075, 0, Own, (GfxRec<GfxCmdUploadCube>, GfxMore))                               \
    X(UploadTexture3D, 10076, 0, Own, (GfxRec<GfxCmdUpload3D>, GfxMore))                                   \
    X(DeleteTexture, 10077, 0, Gen, (TextureID))                                                       \
    X(RunSyncQuery, 10078, kCmdP | kCmdR, Own, (GfxRec<GfxCmdSyncQuery>))                              \
    X(UploadRawData, 10079, 0, Own, (GfxRec<GfxCmdRawData>, GfxMore))                                      \
    X(BeginFrame, 10080, 0, Own, ())                                                                   \
    X(EndFrame, 10081, 0, Own, ())                                                                     \
    X(PresentFrame, 10082, kCmdP, Own, (GfxRec<GfxCmdPresent>, GfxMore))                                   \
    X(HandleInvalidState, 10083, kCmdR, Own, (bool*))                                                  \
    X(FinishRendering, 10084, kCmdP | kCmdR, Own, ())                                                  \
    X(InsertCPUFence, 10085, kCmdP, Own, ())                                                           \
    X(ImmediateVertex, 10086, kCmdP, Gen, (float, float, float))                                       \
    X(ImmediateNormal, 10087, 0, Gen, (float, float, float))                                           \
    X(ImmediateColor, 10088, 0, Gen, (float, float, float, float))                                     \
    X(ImmediateTexCoordAll, 10089, 0, Gen, (float, float, float))                                      \
    X(ImmediateTexCoord, 10090, 0, Gen, (int32_t, float, float, float))                                \
    X(ImmediateBegin, 10091, kCmdP, Own, (int32_t, bool, GfxMore))                                         \
    X(ImmediateEnd, 10092, kCmdP, Own, ())                                                             \
    X(CaptureScreenshot, 10093, kCmdP | kCmdR, Own, (GfxRec<GfxCmdScreenshot>))                        \
    X(ReadbackImage, 10094, kCmdP | kCmdR, Own, (GfxRec<GfxCmdReadback>))                              \
    X(GrabIntoRenderTexture, 10095, kCmdP, Gen,                                                        \
      (GfxReal<RenderSurfaceBase>, GfxReal<RenderSurfaceBase>, int32_t, int32_t, int32_t, int32_t))    \
    X(RestoreStateAfterExternalRendering, 10096, kCmdP | kCmdR, Own, (uint64_t))                       \
    X(ResetFrameStats, 10097, 0, Own, ())                                                              \
    X(BeginFrameStats, 10098, 0, Own, ())                                                              \
    X(EndFrameStats, 10099, 0, Own, ())                                                                \
    X(SaveStats, 10100, 0, Own, ())                                                                    \
    X(RestoreStats, 10101, 0, Own, ())                                                                 \
    X(SynchronizeStats, 10102, 0, Own, ())                                                             \
    X(SetGlobalDepthBias, 10103, 0, Own, (float, float))                                               \
    X(SetWireframe, 10105, 0, Own, (bool))                                                             \
    X(Quit, 10106, kCmdP | kCmdR, Own, ())                                                             \
    X(CreateIndexBuffer, 10107, kCmdP, Own, (ThreadedIndexBuffer*))                                    \
    X(UpdateIndexBuffer, 10108, 0, Own, (GfxRec<GfxCmdBufferUpdate>, GfxMore))                             \
    X(EndWriteIndices, 10109, 0, Own, (GfxRec<GfxCmdBufferWrite>, GfxMore))                                \
    X(DeleteIndexBuffer, 10110, kCmdP, Own, (ThreadedIndexBuffer*))                                    \
    X(CreateVertexBuffer, 10111, kCmdP, Own, (ThreadedVertexBuffer*))                                  \
    X(UpdateVertexBuffer, 10112, 0, Own, (GfxRec<GfxCmdBufferUpdate>, GfxMore))                            \
    X(EndWriteVertices, 10113, 0, Own, (GfxRec<GfxCmdBufferWrite>, GfxMore))                               \
    X(DeleteVertexBuffer, 10114, kCmdP, Own, (ThreadedVertexBuffer*))                                  \
    X(GetVertexDeclaration, 10115, kCmdP, Own, (ThreadedVertexDeclaration*, GfxRec<VertexChannelLayout>)) \
    X(DrawBuffers, 10116, kCmdP, Own, (GfxRec<GfxCmdDrawBuffers>, GfxMore))                                \
    X(DynamicVBOReleaseChunk, 10117, kCmdP, Own, (GfxRec<GfxCmdChunk>, GfxMore))                           \
    X(DynamicVBODrawChunk, 10118, kCmdP, Own, (GfxRec<GfxCmdDrawChunk>))                               \
    X(CallDisplayList, 10119, 0, Own, (ThreadedDisplayList*, GfxMore))                                     \
    X(EndDisplayList, 10120, 0, Own, ())                                                               \
    X(AcquireThreadOwnership, 10127, kCmdP | kCmdR, Own, ())                                           \
    X(ReleaseThreadOwnership, 10128, kCmdP | kCmdR, Own, ())                                           \
    X(IssuePluginEvent, 10138, 0, Gen, (int32_t))                                                      \
    X(SetComputeBufferData, 10139, 0, Own, (GfxU64<ComputeBufferID>, GfxU64<uint32_t>, GfxMore))           \
    X(GetComputeBufferData, 10140, kCmdP | kCmdR, Own, (GfxU64<ComputeBufferID>, GfxU64<uint32_t>, void*)) \
    X(CopyComputeBufferCount, 10141, 0, Gen, (GfxU64<ComputeBufferID>, GfxU64<ComputeBufferID>, uint32_t)) \
    X(SetRandomWriteTargetTexture, 10142, 0, Gen, (int32_t, TextureID))                                \
    X(SetRandomWriteTargetBuffer, 10143, 0, Gen, (int32_t, GfxU64<ComputeBufferID>))                   \
    X(ClearRandomWriteTargets, 10144, 0, Gen, ())                                                      \
    X(CreateComputeProgram, 10145, 0, Own, (ClientComputeProgram*, GfxU64<uint32_t>, GfxMore))             \
    X(DestroyComputeProgram, 10146, 0, Own, (ClientComputeProgram*))                                   \
    X(CreateComputeConstantBuffers, 10147, 0, Own, (int32_t, GfxMore))                                     \
    X(DestroyComputeConstantBuffers, 10148, 0, Own, (int32_t, GfxMore))                                    \
    X(CreateComputeBuffer, 10149, 0, Gen, (GfxU64<ComputeBufferID>, GfxU64<uint32_t>, GfxU64<uint32_t>, uint32_t)) \
    X(DestroyComputeBuffer, 10150, 0, Own, (GfxU64<ComputeBufferID>))                                  \
    X(UpdateComputeConstantBuffers, 10151, 0, Own, (int32_t, uint32_t, GfxMore))                           \
    X(UpdateComputeState, 10152, 0, Own, (ClientComputeProgram*))                                      \
    X(UpdateComputeResources, 10153, 0, Own, (GfxMore))                                                    \
    X(DispatchComputeProgram, 10154, 0, Own, (GfxComputeProgram, uint32_t, uint32_t, uint32_t))        \
    X(DrawNullGeometry, 10155, 0, Gen, (int32_t, int32_t, int32_t))                                    \
    X(DrawNullGeometryIndirect, 10156, 0, Gen, (int32_t, GfxU64<ComputeBufferID>, uint32_t))           \
    X(SetStereoEye, 10159, 0, Gen, (int32_t))                                                          \
    X(ModuleHookA, 10160, 0, Own, (int32_t))                                                           \
    X(ModuleHookB, 10161, 0, Own, (int32_t))                                                           \
    X(ModuleHookC, 10162, 0, Own, (int32_t))                                                           \
    X(SetTextureName, 10163, 0, Gen, (TextureID, GfxString))                                           \
    X(SetRenderSurfaceName, 10164, 0, Gen, (GfxReal<RenderSurfaceBase>, GfxString))                    \
    X(SetVertexBufferName, 10165, 0, Gen, (GfxReal<VertexBuffer>, GfxString))                          \
    X(SetIndexBufferName, 10166, 0, Gen, (GfxReal<IndexBuffer>, GfxString))                            \
    X(SetGpuProgramName, 10167, 0, Gen, (GpuProgram*, GfxString))                                      \
    X(SetTargetDisplay, 10168, kCmdP, Own, (int32_t))                                                  \
    X(SetComputeProgramUniform, 10169, 0, Own, (GfxComputeProgram, GfxRec<ComputeUniformDesc>, GfxU64<uint32_t>, GfxMore))

enum GfxCommandFlags
{
    kCmdP = 1,
    kCmdR = 2,
    kCmdT = 4,
};

// The highest id of the table: a new command takes the next.
constexpr uint32_t GfxLastCommandId()
{
    uint32_t last = 0;
#define VELTO_GFX_COMMAND_LAST(name, id, flags, client, record) last = id > last ? id : last;
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_LAST)
#undef VELTO_GFX_COMMAND_LAST
    return last;
}

enum GfxCommand : uint32_t
{
    kGfxCommandFirst = 10001,
#define VELTO_GFX_COMMAND_ENUM(name, id, flags, client, record) kGfxCmd##name = id,
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_ENUM)
#undef VELTO_GFX_COMMAND_ENUM
    kGfxCommandLast = GfxLastCommandId(),
};

// The command's name, or null for an id that carries none.
const char* GetGfxCommandName(uint32_t id);
// The command's P/R flags; -1 for an id that carries none.
int GetGfxCommandFlags(uint32_t id);

// A debug build writes a guard word after every id, so a writer and a reader that disagree on a
// payload fail at the command that caused it rather than somewhere later.
#if !defined(NDEBUG) || defined(VELTO_GFX_COMMAND_GUARD)
enum { kGfxCommandGuardSize = 4 };
#else
enum { kGfxCommandGuardSize = 0 };
#endif
inline uint32_t GfxCommandGuard(uint32_t id) { return 0x5A000000u ^ (id * 2654435761u >> 8); }

// The bytes an upload's data block carries: a negative size (which the devices refuse) carries none.
inline uint32_t UploadBlockSize(int dataSize) { return dataSize > 0 ? uint32_t(dataSize) : 0u; }

// Half the ring and the chunks of streamed blocks.
enum
{
    kGfxCommandQueueSize = 8 * 1024 * 1024,
    kGfxStreamChunkSize = 4096,
    kGfxMaxCallDepth = 4,
    kGfxMaxComputeBuffers = 16,
};

// Field writer and reader over one stream: 4-byte fields at the position, 8-byte ones (records
// holding pointers) at the next multiple of 8, sizes padded to whole words.
namespace GfxStream
{
inline uint32_t Padded(uint32_t size) { return (size + 3u) & ~3u; }

inline void* Reserve(SharedStreamBuffer& s, uint32_t size, uint32_t alignment)
{
    // The common case inline: the field fits before the writer's limit.
    const int32_t start = alignment > 1 ? (s.GetWriterPosition() + (int32_t)alignment - 1) & ~((int32_t)alignment - 1)
                                        : s.GetWriterPosition();
    const int32_t end = start + (int32_t)Padded(size);
    if (end <= s.GetWriterLimit() && s.GetMode() != SharedStreamBuffer::kModeReadOnly)
    {
        s.SetWriterPosition(end);
        return (char*)s.GetBuffer() + start;
    }
    return s.GetWritePointer(Padded(size), alignment);
}
template <class T>
inline void Put(SharedStreamBuffer& s, const T& value)
{
    void* p = Reserve(s, sizeof(T), alignof(T) >= 8 ? 8 : 1);
    if (p)
        memcpy(p, &value, sizeof(T));
}
inline void PutBytes(SharedStreamBuffer& s, const void* data, uint32_t size, uint32_t alignment = 1)
{
    void* p = Reserve(s, size, alignment);
    if (p && size)
        memcpy(p, data, size);
}
inline void PutBool(SharedStreamBuffer& s, bool value) { Put<uint32_t>(s, value ? 1u : 0u); }
inline void PutPtr(SharedStreamBuffer& s, const void* p) { Put<const void*>(s, p); }
inline void PutU64(SharedStreamBuffer& s, uint64_t v) { Put<uint64_t>(s, v); }
inline void PutCommand(SharedStreamBuffer& s, uint32_t id)
{
    Put<uint32_t>(s, id);
    if (kGfxCommandGuardSize)
        Put<uint32_t>(s, GfxCommandGuard(id));
}

inline const void* Fetch(SharedStreamBuffer& s, uint32_t size, uint32_t alignment)
{
    const int32_t start = alignment > 1 ? (s.GetReaderPosition() + (int32_t)alignment - 1) & ~((int32_t)alignment - 1)
                                        : s.GetReaderPosition();
    const int32_t end = start + (int32_t)Padded(size);
    if (end <= s.GetReaderLimit())
    {
        s.SetReaderPosition(end);
        return (const char*)s.GetBuffer() + start;
    }
    return s.GetReadPointer(Padded(size), alignment);
}
template <class T>
inline T Get(SharedStreamBuffer& s)
{
    const void* p = Fetch(s, sizeof(T), alignof(T) >= 8 ? 8 : 1);
    if (!p)
        return T();
    T value;
    memcpy((void*)&value, p, sizeof(T));
    return value;
}
// A record used where it lies in the stream.
template <class T>
inline const T* View(SharedStreamBuffer& s)
{
    return (const T*)Fetch(s, sizeof(T), alignof(T) >= 8 ? 8 : 1);
}
inline bool GetBool(SharedStreamBuffer& s) { return (Get<uint32_t>(s) & 0xFF) != 0; }
template <class T>
inline T* GetPtr(SharedStreamBuffer& s) { return (T*)Get<void*>(s); }
inline uint64_t GetU64(SharedStreamBuffer& s) { return Get<uint64_t>(s); }

// A data block: by pointer, streamed in chunks each followed by the chunk marker, or inline.
enum BlockForm
{
    kBlockByPointer,
    kBlockStreamed,
    kBlockInline,
};
inline BlockForm ChooseBlockForm(const SharedStreamBuffer& s, uint32_t size, bool byPointer, bool inDisplayList)
{
    if (byPointer)
        return kBlockByPointer;
    if (size > s.GetHalfSize() && !inDisplayList)
        return kBlockStreamed;
    return kBlockInline;
}
void WriteDataBlock(SharedStreamBuffer& s, const void* data, uint32_t size, bool byPointer, bool inDisplayList);
} // namespace GfxStream

// Packed records a command carries as one field (GfxRec), each written as one reservation: the
// layouts the stream has always had.
struct GfxCmdFFLighting
{
    uint8_t on, separateSpecular, pad[2];
    int32_t colorMaterial;
};
struct GfxCmdTextureCombinersCreate
{
    int32_t count;
    uint8_t hasVertexColor, isAdditive, pad[2];
};
struct GfxCmdSetTexture
{
    int32_t stage, unit, samplerUnit, pad;
    TextureID texture;
    int32_t dim;
    float bias;
};
struct GfxCmdTextureParams
{
    TextureID texture;
    int32_t dim;
    GLTextureSettings settings;
    uint8_t flag, pad[3];
    int32_t last;
};
struct GfxCmdCreateGpuProgram
{
    const char* source;
    GpuProgramCreationOutput* output;
    GpuProgram** result;
};
struct GfxCmdSetShaders
{
    GpuProgram* programs[kShaderStageCount];
    const GpuProgramParameters* params[kShaderStageCount];
    int32_t sizes[kShaderStageCount];
};
struct GfxCmdBeginDynamicBatching
{
    ShaderChannelBindings bindings;
    uint32_t channelMask, stride, pad0;
    VertexDeclaration* declaration;
    uint64_t vertexCount, indexCount;
    int32_t topology, pad;
};
struct GfxCmdDynamicBatchMesh
{
    Matrix4x4f matrix;
    BatchVertexData vertexData;
    uint32_t firstVertex, vertexCount;
    const uint16_t* indices;
    uint32_t indexCount, flags;
};
// One billboard record, its padding written as zeros.
struct GfxCmdBillboard
{
    const uint8_t* vertices;
    uint32_t vertexCount, pad0;
    const uint16_t* indices;
    uint32_t indexCount, pad1;
};
struct GfxCmdDynamicBatchSprite
{
    Matrix4x4f matrix;
    uint8_t hasMatrix, pad0[7];
    const SpriteBatchVertex* vertices;
    uint32_t vertexCount, pad1;
    const uint16_t* indices;
    uint32_t indexCount, color;
};
struct GfxCmdSkinOnGPU
{
    VertexStreamSource source; // its buffer a client proxy
    VertexBuffer* influences;
    GPUSkinPoseBuffer* pose;
    VertexBuffer* destination;
    int32_t vertexCount, bonesPerVertex;
    uint32_t channelMask;
    uint8_t flush, pad[3];
};
struct GfxCmdColorSurface
{
    TextureID texture;
    int32_t width, height, samples, depth, dim, format;
    uint32_t flags;
    int32_t pad;
};
struct GfxCmdDepthSurface
{
    TextureID texture;
    int32_t width, height, samples, dim, depthFormat;
    uint32_t flags;
};
struct GfxCmdNativeTexture
{
    TextureID texture;
    uint64_t native;
    uint8_t zero, pad[7];
};
struct GfxCmdUpload2D
{
    TextureID texture;
    int32_t dim, dataSize, width, height, format, mipCount;
    uint32_t flags;
    int32_t reserved, colorSpace, pad;
};
struct GfxCmdUploadSub2D
{
    TextureID texture;
    int32_t dataSize, mipLevel, x, y, width, height, format, colorSpace;
};
struct GfxCmdUploadCube
{
    TextureID texture;
    int32_t dataSize, ignored, faceDataSize, size, format, mipCount;
    uint32_t flags;
    int32_t colorSpace;
};
struct GfxCmdUpload3D
{
    TextureID texture;
    int32_t dataSize, width, height, depth, format, mipCount;
    uint32_t flags;
    int32_t pad;
};
struct GfxCmdSyncQuery
{
    uint64_t handle;
    int32_t a, b, c, d, e, pad;
    int32_t* result;
};
struct GfxCmdRawData
{
    uint64_t handle;
    int32_t a, b, c;
    uint32_t dataSize;
    int32_t last, hasData;
};
struct GfxCmdPresent
{
    uint8_t signalWhenPresented, hasArgument, pad[2];
    int32_t frame;
};
enum { kGfxPresentRecordSize = 36 };
struct GfxCmdScreenshot
{
    int32_t x, y, width, height;
    uint8_t* destination;
    bool* result;
};
struct GfxCmdReadback
{
    const ImageView* image;
    int32_t x, y, width, height, destX, destY;
    bool* result;
};
struct GfxCmdBufferUpdate
{
    GfxBuffer* buffer;
    int32_t usage, mode;
    uint64_t size;
    uint32_t flags;
    int32_t hasData;
};
struct GfxCmdBufferWrite
{
    GfxBuffer* buffer;
    uint64_t offset, size;
};
struct GfxCmdDrawBuffers
{
    IndexBuffer* indexBuffer;
    int32_t streamCount, rangeCount;
    VertexDeclaration* declaration;
    ShaderChannelBindings bindings;
    int32_t pad;
};
struct GfxCmdStream
{
    VertexBuffer* buffer;
    uint32_t stride, pad;
};
struct GfxCmdChunk
{
    uint32_t stride, vertexCount, indexCount, topology;
};
struct GfxCmdDrawChunk
{
    ShaderChannelBindings bindings;
    uint32_t pad;
    VertexDeclaration* declaration;
};

static_assert(sizeof(GfxCmdSkinOnGPU) == 56, "SkinOnGPU payload");
static_assert(sizeof(GfxCmdSetTexture) == 32, "SetTexture payload");
static_assert(sizeof(GfxCmdTextureParams) == 32, "SetTextureParams payload");
static_assert(sizeof(GfxCmdSetShaders) == 120, "SetShaders payload");
static_assert(sizeof(GfxCmdColorSurface) == 40, "colour surface payload");
static_assert(sizeof(GfxCmdDepthSurface) == 32, "depth surface payload");
static_assert(sizeof(GfxCmdUpload2D) == 48, "UploadTexture2D payload");
static_assert(sizeof(GfxCmdUploadSub2D) == 40, "UploadTextureSubData2D payload");
static_assert(sizeof(GfxCmdRawData) == 32, "UploadRawData payload");
static_assert(sizeof(GfxCmdBufferUpdate) == 32, "buffer update payload");
static_assert(sizeof(GfxCmdBufferWrite) == 24, "buffer write payload");
static_assert(sizeof(GfxCmdDrawBuffers) == 64, "DrawBuffers payload");
static_assert(sizeof(GfxCmdDrawChunk) == 48, "DynamicVBODrawChunk payload");
static_assert(sizeof(GfxCmdBeginDynamicBatching) == 80, "BeginDynamicBatching payload");
static_assert(sizeof(GfxCmdBillboard) == sizeof(BatchGeometryRecord), "billboard record");

// ---- The fields of an argument record ----
// Each field type says what the client's method takes (Param), how it is written and read, and
// what reaches the real device, from the stream (Arg) or in direct mode (Direct).

// A field whose value reaches the device as the client gave it or the worker read it.
template <class P>
struct GfxAsGiven
{
    using Param = P;
    static P Arg(P v) { return v; }
    static P Direct(P v) { return v; }
};

// A value or pointer as it is: 4-byte fields at the position, 8-byte ones at the next multiple of 8.
template <class T>
struct GfxWire : GfxAsGiven<T>
{
    using Value = T;
    static void Write(SharedStreamBuffer& s, T v) { GfxStream::Put<T>(s, v); }
    static T Read(SharedStreamBuffer& s) { return GfxStream::Get<T>(s); }
};

// A flag in a word of its own.
template <>
struct GfxWire<bool> : GfxAsGiven<bool>
{
    using Value = bool;
    static void Write(SharedStreamBuffer& s, bool v) { GfxStream::PutBool(s, v); }
    static bool Read(SharedStreamBuffer& s) { return GfxStream::GetBool(s); }
};

// A record passed by reference and copied into the stream.
template <class T>
struct GfxRec
{
};
template <class T>
struct GfxWire<GfxRec<T>> : GfxAsGiven<const T&>
{
    using Value = T;
    static void Write(SharedStreamBuffer& s, const T& v) { GfxStream::Put<T>(s, v); }
    static T Read(SharedStreamBuffer& s) { return GfxStream::Get<T>(s); }
};

// N floats behind a pointer, read where they lie in the stream.
template <int N>
struct GfxFloats
{
};
template <int N>
struct GfxWire<GfxFloats<N>> : GfxAsGiven<const float*>
{
    using Value = const float*;
    static void Write(SharedStreamBuffer& s, const float* v) { GfxStream::PutBytes(s, v, N * 4); }
    static const float* Read(SharedStreamBuffer& s) { return (const float*)GfxStream::Fetch(s, N * 4, 1); }
};

// An integer stored in 8 bytes.
template <class T>
struct GfxU64
{
};
template <class T>
struct GfxWire<GfxU64<T>> : GfxAsGiven<T>
{
    using Value = T;
    static void Write(SharedStreamBuffer& s, T v) { GfxStream::PutU64(s, (uint64_t)v); }
    static T Read(SharedStreamBuffer& s) { return (T)GfxStream::GetU64(s); }
};

// A client proxy; the real device gets the object it stands for.
template <class T>
struct GfxReal
{
};
template <class T>
struct GfxWire<GfxReal<T>>
{
    using Param = T*;
    using Value = T*;
    static void Write(SharedStreamBuffer& s, T* v) { GfxStream::PutPtr(s, v); }
    static T* Read(SharedStreamBuffer& s) { return GfxStream::GetPtr<T>(s); }
    static T* Arg(T* v) { return RealOf(v); }
    static T* Direct(T* v) { return RealOf(v); }
};

// A client state object handed out as the device's state type.
template <class State>
struct GfxStateOf
{
};
template <class State>
struct GfxWire<GfxStateOf<State>>
{
    using Real = std::remove_pointer_t<decltype(State::real)>;
    using Param = const Real*;
    using Value = const void*;
    static void Write(SharedStreamBuffer& s, const Real* v) { GfxStream::PutPtr(s, v); }
    static const void* Read(SharedStreamBuffer& s) { return GfxStream::Get<const void*>(s); }
    static const Real* Arg(const void* v) { return v ? reinterpret_cast<const State*>(v)->real : nullptr; }
    static const Real* Direct(const Real* v) { return Arg(v); }
};

// A client compute program; the real device gets its program.
struct GfxComputeProgram
{
};
template <>
struct GfxWire<GfxComputeProgram>
{
    using Param = ComputeProgramHandle*;
    using Value = ClientComputeProgram*;
    static void Write(SharedStreamBuffer& s, ComputeProgramHandle* v) { GfxStream::PutPtr(s, v); }
    static ClientComputeProgram* Read(SharedStreamBuffer& s) { return GfxStream::GetPtr<ClientComputeProgram>(s); }
    static ComputeProgramHandle* Arg(ClientComputeProgram* v) { return v ? v->real : nullptr; }
    static ComputeProgramHandle* Direct(ComputeProgramHandle* v) { return Arg(reinterpret_cast<ClientComputeProgram*>(v)); }
};

// A name: its length with the terminator, a zero word, the characters (null is written as "").
struct GfxString
{
};
template <>
struct GfxWire<GfxString> : GfxAsGiven<const char*>
{
    using Value = const char*;
    static void Write(SharedStreamBuffer& s, const char* v)
    {
        const int32_t length = v ? (int32_t)strlen(v) : 0;
        GfxStream::Put<int32_t>(s, length + 1);
        GfxStream::Put<int32_t>(s, 0);
        GfxStream::PutBytes(s, v ? v : "", (uint32_t)length + 1);
    }
    static const char* Read(SharedStreamBuffer& s)
    {
        const int32_t length = GfxStream::Get<int32_t>(s);
        GfxStream::Get<int32_t>(s);
        const char* text = (const char*)GfxStream::Fetch(s, (uint32_t)(length > 0 ? length : 0), 1);
        return length > 0 && text ? text : "";
    }
};

// Marks a record that more data follows, laid out by its writer and reader.
struct GfxMore
{
};

template <class W>
using GfxParam = typename GfxWire<W>::Param;

// The fields in stream order: written one after the other, read back in the same order into the
// call of a device method.
template <class... W>
struct GfxRecord
{
    using Values = std::tuple<typename GfxWire<W>::Value...>;
    static void Write(SharedStreamBuffer& s, GfxParam<W>... p) { (GfxWire<W>::Write(s, p), ...); }
    // The fields as read (a braced list runs its reads from left to right).
    static Values ReadValues(SharedStreamBuffer& s) { return Values{GfxWire<W>::Read(s)...}; }
    // The fields read into a call, as the real device takes them.
    template <class F>
    static decltype(auto) Read(SharedStreamBuffer& s, F&& call)
    {
        Values values = ReadValues(s);
        return Unpack(call, values, std::index_sequence_for<W...>());
    }
    template <class F>
    static decltype(auto) Direct(F&& call, GfxParam<W>... p)
    {
        return call(GfxWire<W>::Direct(p)...);
    }

private:
    template <class F, class Values, size_t... I>
    static decltype(auto) Unpack(F& call, Values& values, std::index_sequence<I...>)
    {
        return call(GfxWire<W>::Arg(std::get<I>(values))...);
    }
};

// A record without its GfxMore mark, and whether it had one.
template <class Kept, class... W>
struct GfxRecordOf;
template <class... K>
struct GfxRecordOf<GfxRecord<K...>>
{
    using Type = GfxRecord<K...>;
    static constexpr bool kMore = false;
};
template <class... K, class W, class... Rest>
struct GfxRecordOf<GfxRecord<K...>, W, Rest...> : GfxRecordOf<GfxRecord<K..., W>, Rest...>
{
};
template <class... K, class... Rest>
struct GfxRecordOf<GfxRecord<K...>, GfxMore, Rest...> : GfxRecordOf<GfxRecord<K...>, Rest...>
{
    static constexpr bool kMore = true;
};

#define VELTO_GFX_RECORD_OF(...) GfxRecordOf<GfxRecord<> __VA_OPT__(, ) __VA_ARGS__>

// What each line of the table makes: the record, the flags and the device call of its name (a
// template, so a command whose worker has a handler of its own never needs the call to exist).
template <uint32_t Id>
struct GfxCommandInfo;
#define VELTO_GFX_COMMAND_INFO(name, id, flags, client, record)                                      \
    template <>                                                                                      \
    struct GfxCommandInfo<id> : VELTO_GFX_RECORD_OF record::Type                                     \
    {                                                                                                \
        static constexpr int kFlags = flags;                                                         \
        static constexpr bool kMore = VELTO_GFX_RECORD_OF record::kMore;                             \
        template <class D, class... A>                                                               \
        static decltype(auto) Call(D& d, A&&... a)                                                   \
        {                                                                                            \
            return d.name(std::forward<A>(a)...);                                                    \
        }                                                                                            \
    };
VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_INFO)
#undef VELTO_GFX_COMMAND_INFO

// The parameter list and the argument list of a generated method, from a record of up to 8 fields.
#define VELTO_GFX_COUNT(...) VELTO_GFX_COUNT_N(0 __VA_OPT__(, __VA_ARGS__), 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define VELTO_GFX_COUNT_N(z, a1, a2, a3, a4, a5, a6, a7, a8, n, ...) n
#define VELTO_GFX_CAT(a, b) VELTO_GFX_CAT_(a, b)
#define VELTO_GFX_CAT_(a, b) a##b
#define VELTO_GFX_PARAMS(...) VELTO_GFX_CAT(VELTO_GFX_PARAMS_, VELTO_GFX_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define VELTO_GFX_PARAMS_0()
#define VELTO_GFX_PARAMS_1(a) GfxParam<a> p1
#define VELTO_GFX_PARAMS_2(a, b) VELTO_GFX_PARAMS_1(a), GfxParam<b> p2
#define VELTO_GFX_PARAMS_3(a, b, c) VELTO_GFX_PARAMS_2(a, b), GfxParam<c> p3
#define VELTO_GFX_PARAMS_4(a, b, c, d) VELTO_GFX_PARAMS_3(a, b, c), GfxParam<d> p4
#define VELTO_GFX_PARAMS_5(a, b, c, d, e) VELTO_GFX_PARAMS_4(a, b, c, d), GfxParam<e> p5
#define VELTO_GFX_PARAMS_6(a, b, c, d, e, f) VELTO_GFX_PARAMS_5(a, b, c, d, e), GfxParam<f> p6
#define VELTO_GFX_PARAMS_7(a, b, c, d, e, f, g) VELTO_GFX_PARAMS_6(a, b, c, d, e, f), GfxParam<g> p7
#define VELTO_GFX_PARAMS_8(a, b, c, d, e, f, g, h) VELTO_GFX_PARAMS_7(a, b, c, d, e, f, g), GfxParam<h> p8
#define VELTO_GFX_ARGS(...) VELTO_GFX_CAT(VELTO_GFX_ARGS_, VELTO_GFX_COUNT(__VA_ARGS__))
#define VELTO_GFX_ARGS_0
#define VELTO_GFX_ARGS_1 p1
#define VELTO_GFX_ARGS_2 p1, p2
#define VELTO_GFX_ARGS_3 p1, p2, p3
#define VELTO_GFX_ARGS_4 p1, p2, p3, p4
#define VELTO_GFX_ARGS_5 p1, p2, p3, p4, p5
#define VELTO_GFX_ARGS_6 p1, p2, p3, p4, p5, p6
#define VELTO_GFX_ARGS_7 p1, p2, p3, p4, p5, p6, p7
#define VELTO_GFX_ARGS_8 p1, p2, p3, p4, p5, p6, p7, p8
