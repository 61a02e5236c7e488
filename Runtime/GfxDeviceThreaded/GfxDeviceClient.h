// GfxDeviceClient: the device the engine talks to when rendering may run on a render thread. In
// threaded mode every state change, creation, upload and draw becomes a command in an 8 MiB ring
// that GfxDeviceWorker replays on the thread "VeltoGfxDeviceWorker"; in direct mode the calls go
// straight to the real device and commands are written only while a display list is recorded.
// Either way the state callers read back is mirrored here, so no query waits for the render thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceThreaded/ThreadedCommands.h"
#include "Runtime/GfxDeviceThreaded/ThreadedResources.h"

class GfxDeviceWorker;
class ThreadedDisplayList;
namespace Prismor
{
class TexEnv;
}

// One level of command writing: the command queue (0) or the display list being recorded (1).
struct ClientRecordingState
{
    SharedStreamBuffer* stream = nullptr;
    GfxPatchInfo patches;
    bool recordingFailed = false;
    bool shadersSet = false;
    bool stageActive[kShaderStageCount] = {};
    int32_t fogPosition = -1; // -1 untouched, -2 disabled, else the fog record's offset
    int32_t storedStencilRef = 0;
};

// Builds the client (Part of device creation); flags as CreateClientGfxDevice takes them.
GfxDevice* CreateThreadedClientGfxDevice(int renderer, uint32_t flags);
// Makes the creation above the one CreateClientGfxDevice uses.
void RegisterThreadedGfxDevice();

// A recorded list of commands: the base of the threaded display list.
class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Play(const ShaderValueSheet* globalSheet) = 0;
};

class GfxDeviceClient : public GfxThreadableDevice
{
public:
    GfxDeviceClient(bool threaded, bool noWorker);
    ~GfxDeviceClient() override;

    // Starts the worker and connects the real device; false when none could be made.
    bool Connect(int renderer, uint32_t flags);

    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    SharedStreamBuffer& GetCurrentStream() { return *m_CurrentStream; }
    SharedStreamBuffer& GetCommandQueue() { return *m_States[0].stream; }
    ClientRecordingState& GetCurrentRecordingState() { return *m_CurrentState; }
    int GetRecordingDepth() const { return m_RecordingDepth; }
    int GetOwnershipDepth() const { return m_OwnershipDepth; }
    // Marks the current recording as one a display list cannot replay.
    void MarkRecordingFailed() { m_CurrentState->recordingFailed = true; }
    size_t GetBlendStateCount() const { return m_BlendStates.GetCount(); }

    // Display-list recording.
    bool BeginRecording();
    bool EndRecording(GfxDisplayList** outList, const ShaderValueSheet* globalSheet);

    // The calls the command table forwards as they are (its Gen lines).
#define VELTO_GFX_CLIENT_DECLARE_Gen(name, record) void name(VELTO_GFX_PARAMS record) override;
#define VELTO_GFX_CLIENT_DECLARE_Own(name, record)
#define VELTO_GFX_CLIENT_DECLARE(name, id, flags, client, record) VELTO_GFX_CLIENT_DECLARE_##client(name, record)
    VELTO_GFX_COMMANDS(VELTO_GFX_CLIENT_DECLARE)
#undef VELTO_GFX_CLIENT_DECLARE
#undef VELTO_GFX_CLIENT_DECLARE_Own
#undef VELTO_GFX_CLIENT_DECLARE_Gen

    // The rest of GfxDevice.
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    void SetIntegerOption(int value) override;
    void Clear(int clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override;
    void RecordSetBlendState(const DeviceBlendState* state, float alphaRef, const GfxPatchInfo* patch) override;
    void StoreStencilRef(int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& matrix) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void SetLODFade(float fade) override;
    void SetScaleOffsetVector(const Vector4f& scaleOffset) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void RecordSetMaterial(const GfxMaterialParams& material, const GfxPatchInfo* patch) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess) override;
    void RecordSetColor(const float color[4], const GfxPatchInfo* patch) override;
    void RecordEnableFog(const GfxFogParams& fog, const GfxPatchInfo* patch) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    TextureCombinersHandle* CreateTextureCombiners(int count, const Prismor::ParserTextureStage* stages,
                                                   const Prismor::PropertySheet* props, bool hasVertexColor,
                                                   bool isAdditive) override;
    void DeleteTextureCombiners(TextureCombinersHandle*& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle* combiners, const Prismor::PropertySheet* props) override;
    void SetTextureCombinersThreadable(TextureCombinersHandle* combiners, const TextureCombinerTexture* textures,
                                       const Vector4f* colors) override;
    void SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dim, float bias) override;
    void SetTextureParams(TextureID texture, int dim, const GLTextureSettings& settings, uint32_t flags) override;
    void SetShaderProperties(const ShaderPropertyBlock& block) override;
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                              const GpuProgramParameters* const params[kShaderStageCount],
                              const uint8_t* const values[kShaderStageCount]) override;
    void SetShadersThreadableRecorded(GpuProgram* const programs[kShaderStageCount],
                                      const GpuProgramParameters* const params[kShaderStageCount],
                                      const uint8_t* const values[kShaderStageCount],
                                      const GfxPatchInfo* const patches[kShaderStageCount], bool missing) override;
    bool IsShaderActive(int stage) const override;
    void DestroySubProgram(void* subProgram) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;

    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                           uint32_t flags) override;
    void* BeginWriteIndices(IndexBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndWriteIndices(IndexBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                            uint32_t flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndWriteVertices(VertexBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& bindings) override;
    void ScheduleAsyncVertexWrites(AsyncVertexWriteJob job, AsyncVertexWriteRequest* requests, int count) override;
    void FinishAsyncVertexWrite(uint32_t handle) override;
    void FinishAllAsyncVertexWrites() override;

    void BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                              int topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexData& vertexData, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    void DynamicBatchBillboards(const BatchGeometryRecord* records, const uint32_t* order, int count) override;
    void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteBatchVertex* vertices, uint32_t vertexCount,
                            const uint16_t* indices, uint32_t indexCount, uint32_t color) override;
    // Each sprite as its own call, so the worker and a direct device see what they saw before.
    void DynamicBatchSprites(const SpriteBatchItem* items, int count) override;

    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* pose,
                   VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                   bool flush) override;

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dim, int format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dim,
                                                int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void SetRenderTargets(const RenderTargetDesc& targets) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void ClearCurrentTargetsRenderedFlags() override;
    void ClearSurfaceRenderedFlag(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    bool IsRenderTargetSizeSupported(int width, int height) const override;

    void RegisterNativeTexture(TextureID texture, intptr_t nativeTex) override;
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int reserved, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int ignored, int faceDataSize, int size,
                           int format, int mipCount, uint32_t flags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t flags) override;
    int RunSyncQuery(uint64_t handle, int a, int b, int c, int d, int e) override;
    void UploadRawData(uint64_t handle, int a, int b, int c, const void* data, uint32_t size, int last) override;

    bool IsPresentHandledExternally() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override { PresentFrame(nullptr); }
    void PresentFrame(const void* presentRecord) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    void FinishRendering() override;
    uint64_t InsertCPUFence() override;
    uint64_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint64_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateBegin(int topology, const ShaderChannelBindings* bindings) override;
    void ImmediateEnd() override;

    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(const ImageView& image, int x, int y, int width, int height, int destX, int destY) override;

    void BeforeDrawCall() override;
    void RestoreStateAfterExternalRendering(uint64_t argument) override;

    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    void SynchronizeStats() override;

    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void ReloadResources() override {}
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    int32_t GetNativeTextureID(TextureID texture) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) override;
    ComputeProgramHandle* CreateComputeProgram(const uint8_t* code, uint32_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle*& program) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ComputeBufferID* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void UpdateComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                      uint32_t dataSize, const void* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindPoints) override;
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureResource* textures, unsigned samplerCount,
                                const int32_t* samplers, unsigned bufferCount, const ComputeBufferResource* buffers,
                                unsigned writeCount, const ComputeWriteResource* writes) override;
    void UpdateComputeState(ComputeProgramHandle*& program) override;
    void DispatchComputeProgram(ComputeProgramHandle* program, unsigned x, unsigned y, unsigned z) override;
    void SetComputeProgramUniform(ComputeProgramHandle* program, const ComputeUniformDesc& uniform, uint32_t size,
                                  const void* data) override;
    int ModuleHookA(int value) override;
    int ModuleHookB(int value) override;
    int ModuleHookC(int value) override;
    bool IsThreadable() const override;
    uint32_t GetDeviceClasses() const override
    {
        return GfxThreadableDevice::GetDeviceClasses() | kGfxDeviceClassClient;
    }
    uint32_t GetDeviceKey() const override { return m_DeviceKey; }
    bool SetTargetDisplay(int display) override;
    DynamicVBO* CreateDynamicVBO() override;

    // Writes the command and its record into the current stream, published when the table says P
    // (a record with more data is published by its writer after the rest); answers where the
    // record begins.
    template <uint32_t Id, class... A>
    uint32_t Write(A&&... args)
    {
        using Info = GfxCommandInfo<Id>;
        Command(Id);
        const uint32_t at = RecordOffset();
        Info::Write(S(), std::forward<A>(args)...);
        if constexpr ((Info::kFlags & kCmdP) != 0 && !Info::kMore)
            Submit();
        return at;
    }
    // The call to the real device in direct mode (T commands: unless threaded), else the command.
    template <uint32_t Id, class... A>
    void Forward(A&&... args)
    {
        using Info = GfxCommandInfo<Id>;
        static_assert(!Info::kMore, "a record with more data is written by hand");
        if (!((Info::kFlags & kCmdT) != 0 ? m_Threaded : m_Serializing))
        {
            if (m_RealDevice)
                Info::Direct([this](auto&&... real) { Info::Call(*m_RealDevice, std::forward<decltype(real)>(real)...); },
                             std::forward<A>(args)...);
            return;
        }
        Write<Id>(std::forward<A>(args)...);
    }
    void Submit() { m_CurrentStream->WriteSubmitData(); }
    void MirrorAfterDisplayList(const ThreadedDisplayList& list);

private:
    SharedStreamBuffer& S() { return *m_CurrentStream; }
    enum { kPublishBatch = 64 * 1024 };
    // Writes a command id into the current stream.
    void Command(uint32_t id);
    void WriteBlock(const void* data, uint32_t size, bool byPointer);
    void WaitForReply();
    void SendSynchronous(uint32_t id);
    // Writes the command into the command queue, never a display list, and waits for the reply.
    template <uint32_t Id, class... A>
    void Ask(A&&... args)
    {
        SharedStreamBuffer& queue = GetCommandQueue();
        GfxStream::PutCommand(queue, Id);
        GfxCommandInfo<Id>::Write(queue, std::forward<A>(args)...);
        queue.WriteSubmitData();
        WaitForReply();
    }
    void AddPatches(const GfxPatchInfo* patch, uint32_t recordOffset);
    void MarkRendered(ClientRenderSurface* surface, int state);
    void MarkActiveRendered(int state, bool colors, bool depth);
    RenderSurfaceBase* RealSurfaceOrBackBuffer(RenderSurfaceBase* surface, bool color) const;
    uint32_t RecordOffset() const;
    template <uint32_t Id, class Proxy, class MakeReal>
    void AnnounceCreated(Proxy* proxy, MakeReal makeReal);
    template <uint32_t Id, class Proxy>
    void SendBufferUpdate(Proxy* p, int usage, int mode, uint32_t size, const void* data, uint32_t flags);
    template <uint32_t Id, class Proxy>
    void SendStagedWrite(Proxy* p, uint32_t bytesWritten);
    template <uint32_t Id, class Proxy, class Real>
    void DeleteBufferProxy(Proxy* p, void (GfxDevice::*deleteReal)(Real*));
    template <class State>
    using RealStateCreator = decltype(State::real) (GfxDevice::*)(const decltype(State::sourceState)&);
    template <uint32_t Id, class State, size_t KeyBytes>
    State* FindOrCreateState(ClientStateCache<State, KeyBytes>& cache, const decltype(State::sourceState)& desc,
                             RealStateCreator<State> create);

    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    GfxThreadableDevice* m_RealThreadable = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    int32_t m_RecordingDepth = 0;
    SharedStreamBuffer* m_CurrentStream = nullptr;
    ClientRecordingState m_States[2];
    ClientRecordingState* m_CurrentState = nullptr;
    ClientStateCache<ClientBlendState, 12> m_BlendStates;
    ClientStateCache<ClientDepthState, 2> m_DepthStates;
    ClientStateCache<ClientStencilState, 12> m_StencilStates;
    ClientStateCache<ClientRasterState, 12> m_RasterStates;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldView;
    mutable int32_t m_MatrixDirty = 7;
    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorEnabled = -1;
    ClientRenderSurface* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    ClientRenderSurface* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 1;
    int32_t m_OwnershipDepth = 0;
    int32_t m_CPUFence = 0;
    uint32_t m_DeviceKey = 0;
    int32_t m_PresentedFrames = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    ThreadedVertexDeclarationCache m_Declarations;
    // The patch records of the shader values being written, while SetShadersThreadableRecorded runs.
    const GfxPatchInfo* const* m_StagePatches = nullptr;
    // The stage texture environments of the combiners being written, while a recording sets them.
    const Prismor::TexEnv* const* m_StageEnvironments = nullptr;
    // Compute constant buffers are handed out as ids naming their client records.
    std::map<ComputeBufferID, ClientConstantBuffer*> m_ConstantBufferRecords;
    int32_t m_NextConstantBufferID = 1;
};
