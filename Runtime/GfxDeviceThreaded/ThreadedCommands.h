// The command stream between the device client and the render-thread worker: the one table of
// commands, the payload records both sides share, and the field writer and reader they use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Threads/SharedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// name, id, flags: P publishes after the command, R waits for the worker's reply.
#define VELTO_GFX_COMMANDS(X)                                                                  \
    X(InvalidateState, 10001, 0) X(SetIntegerOption, 10003, 0) X(Clear, 10004, kCmdP)          \
    X(SetUserBackfaceMode, 10005, 0) X(SetForceCullMode, 10006, 0)                             \
    X(SetInvertProjectionMatrix, 10007, 0) X(BlendBarrier, 10009, 0)                           \
    X(CreateBlendState, 10010, kCmdP) X(CreateDepthState, 10011, kCmdP)                        \
    X(CreateStencilState, 10012, kCmdP) X(CreateRasterState, 10013, kCmdP)                     \
    X(SetBlendState, 10014, 0) X(SetDepthState, 10015, 0) X(SetStencilState, 10016, 0)          \
    X(SetRasterState, 10017, 0) X(SetSRGBWrite, 10018, 0) X(SetWorldMatrix, 10019, 0)           \
    X(SetViewMatrix, 10020, 0) X(SetProjectionMatrix, 10021, 0) X(SetLODFade, 10022, 0)         \
    X(SetScaleOffsetVector, 10023, 0) X(SetOddNegativeScale, 10024, 0)                          \
    X(SetFFLighting, 10025, 0) X(SetMaterial, 10026, 0) X(SetColor, 10027, 0)                   \
    X(SetViewport, 10028, 0) X(SetScissorRect, 10029, 0) X(DisableScissor, 10030, 0)            \
    X(CreateTextureCombiners, 10031, 0) X(DeleteTextureCombiners, 10032, 0)                    \
    X(SetTextureCombiners, 10033, kCmdP) X(SetTexture, 10034, 0)                               \
    X(SetTextureParams, 10035, kCmdP) X(SetShaderProperties, 10036, 0)                         \
    X(CreateGpuProgram, 10037, kCmdP | kCmdR) X(SetShadersMainThread, 10038, 0)                \
    X(DestroySubProgram, 10039, 0) X(CreateConstantBuffer, 10040, 0) X(DisableLights, 10041, 0) \
    X(SetLight, 10042, 0) X(SetAmbient, 10043, 0) X(EnableFog, 10044, 0) X(DisableFog, 10045, 0) \
    X(FinishAllAsyncVertexWrites, 10046, kCmdP) X(FinishAsyncVertexWrite, 10047, 0)            \
    X(ScheduleAsyncVertexWrites, 10048, kCmdP) X(BeginDynamicBatching, 10049, 0)               \
    X(AddDynamicBatchStats, 10050, 0) X(DynamicBatchMesh, 10051, kCmdP)                        \
    X(DynamicBatchBillboards, 10052, 0) X(DynamicBatchSprite, 10053, kCmdP)                    \
    X(EndDynamicBatching, 10054, kCmdP) X(AddBatchStats, 10055, 0)                             \
    X(IncrementSetPassCount, 10056, 0) X(ReleaseSharedMeshData, 10057, 0)                      \
    X(ReleaseSharedTextureData, 10058, 0) X(CreateGPUSkinPoseBuffer, 10059, kCmdP)             \
    X(DeleteGPUSkinPoseBuffer, 10060, kCmdP) X(UpdateSkinPoseBuffer, 10061, kCmdP)             \
    X(SkinOnGPU, 10062, kCmdP) X(CreateRenderColorSurface, 10063, 0)                           \
    X(CreateRenderDepthSurface, 10064, 0) X(DestroyRenderSurface, 10065, 0)                    \
    X(DiscardContents, 10066, 0) X(SetRenderTargets, 10067, kCmdP)                             \
    X(ResolveColorSurface, 10068, 0) X(ResolveDepthIntoTexture, 10069, 0)                      \
    X(SetRenderSurfaceOption, 10070, 0) X(RegisterNativeTexture, 10071, kCmdP)                 \
    X(UnregisterNativeTexture, 10072, kCmdP) X(UploadTexture2D, 10073, 0)                      \
    X(UploadTextureSubData2D, 10074, 0) X(UploadTextureCube, 10075, 0)                         \
    X(UploadTexture3D, 10076, 0) X(DeleteTexture, 10077, 0)                                    \
    X(RunSyncQuery, 10078, kCmdP | kCmdR) X(UploadRawData, 10079, 0) X(BeginFrame, 10080, 0)   \
    X(EndFrame, 10081, 0) X(PresentFrame, 10082, kCmdP) X(HandleInvalidState, 10083, kCmdR)    \
    X(FinishRendering, 10084, kCmdP | kCmdR) X(InsertCPUFence, 10085, kCmdP)                   \
    X(ImmediateVertex, 10086, kCmdP) X(ImmediateNormal, 10087, 0) X(ImmediateColor, 10088, 0)  \
    X(ImmediateTexCoordAll, 10089, 0) X(ImmediateTexCoord, 10090, 0)                           \
    X(ImmediateBegin, 10091, kCmdP) X(ImmediateEnd, 10092, kCmdP)                              \
    X(CaptureScreenshot, 10093, kCmdP | kCmdR) X(ReadbackImage, 10094, kCmdP | kCmdR)          \
    X(GrabIntoRenderTexture, 10095, kCmdP)                                                     \
    X(RestoreStateAfterExternalRendering, 10096, kCmdP | kCmdR) X(ResetFrameStats, 10097, 0)   \
    X(BeginFrameStats, 10098, 0) X(EndFrameStats, 10099, 0) X(SaveStats, 10100, 0)             \
    X(RestoreStats, 10101, 0) X(SynchronizeStats, 10102, 0) X(SetGlobalDepthBias, 10103, 0)    \
    X(SetWireframe, 10105, 0) X(Quit, 10106, kCmdP | kCmdR) X(CreateIndexBuffer, 10107, kCmdP) \
    X(UpdateIndexBuffer, 10108, 0) X(EndWriteIndices, 10109, 0)                                \
    X(DeleteIndexBuffer, 10110, kCmdP) X(CreateVertexBuffer, 10111, kCmdP)                     \
    X(UpdateVertexBuffer, 10112, 0) X(EndWriteVertices, 10113, 0)                              \
    X(DeleteVertexBuffer, 10114, kCmdP) X(GetVertexDeclaration, 10115, kCmdP)                  \
    X(DrawBuffers, 10116, kCmdP) X(DynamicVBOReleaseChunk, 10117, kCmdP)                       \
    X(DynamicVBODrawChunk, 10118, kCmdP) X(CallDisplayList, 10119, 0)                          \
    X(EndDisplayList, 10120, 0) X(AcquireThreadOwnership, 10127, kCmdP | kCmdR)                \
    X(ReleaseThreadOwnership, 10128, kCmdP | kCmdR) X(IssuePluginEvent, 10138, 0)              \
    X(SetComputeBufferData, 10139, 0) X(GetComputeBufferData, 10140, kCmdP | kCmdR)            \
    X(CopyComputeBufferCount, 10141, 0) X(SetRandomWriteTargetTexture, 10142, 0)               \
    X(SetRandomWriteTargetBuffer, 10143, 0) X(ClearRandomWriteTargets, 10144, 0)               \
    X(CreateComputeProgram, 10145, 0) X(DestroyComputeProgram, 10146, 0)                       \
    X(CreateComputeConstantBuffers, 10147, 0) X(DestroyComputeConstantBuffers, 10148, 0)       \
    X(CreateComputeBuffer, 10149, 0) X(DestroyComputeBuffer, 10150, 0)                         \
    X(UpdateComputeConstantBuffers, 10151, 0) X(UpdateComputeState, 10152, 0)                  \
    X(UpdateComputeResources, 10153, 0) X(DispatchComputeProgram, 10154, 0)                    \
    X(DrawNullGeometry, 10155, 0) X(DrawNullGeometryIndirect, 10156, 0) X(SetStereoEye, 10159, 0) \
    X(ModuleHookA, 10160, 0) X(ModuleHookB, 10161, 0) X(ModuleHookC, 10162, 0)                 \
    X(SetTextureName, 10163, 0) X(SetRenderSurfaceName, 10164, 0)                              \
    X(SetVertexBufferName, 10165, 0) X(SetIndexBufferName, 10166, 0)                           \
    X(SetGpuProgramName, 10167, 0) X(SetTargetDisplay, 10168, kCmdP)                          \
    X(SetComputeProgramUniform, 10169, 0)

enum GfxCommandFlags
{
    kCmdP = 1,
    kCmdR = 2,
};

enum GfxCommand : uint32_t
{
    kGfxCommandFirst = 10001,
#define VELTO_GFX_COMMAND_ENUM(name, id, flags) kGfxCmd##name = id,
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_ENUM)
#undef VELTO_GFX_COMMAND_ENUM
    // 10169 follows the others: uniform values set on a program the render thread owns.
    kGfxCommandLast = 10169,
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

// Payload records shared by writer and reader; each is written as one reservation.
struct GfxCmdClear
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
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
    uint32_t channelMask, stride;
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
struct GfxCmdSurfaceOption
{
    RenderSurfaceBase* surface;
    int32_t a, b;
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
struct GfxCmdGrab
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    int32_t x, y, width, height;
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
struct GfxCmdName
{
    uint64_t object;
    int32_t length, pad;
};
struct GfxCmdStencil
{
    const void* state;
};

static_assert(sizeof(GfxCmdClear) == 28, "Clear payload");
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
