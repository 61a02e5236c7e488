// GfxDevice: the abstract graphics device every drawing part of the engine works through. The
// base class holds what every device shares (built-in shader values, transforms, statistics,
// immediate-mode and batching buffers) and implements the API-independent operations.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/VersionedHandlePool.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Foundation/Containers/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ImageView.h"
#include "Runtime/GfxDevice/RenderStateDescs.h"

struct ImmediateModeData;
// The render texture the device renders into; the device only compares it (none: the back buffer).
class RenderTexture;

// One fixed-function stage's texture as SetTextureCombinersThreadable takes it; its constant
// colours come as a Vector4f array beside it.
struct TextureCombinerTexture
{
    TextureID texture = 0;
    int32_t dim = 2;
    float bias = 0.0f;
    Vector4f scaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
};

// One pending asynchronous vertex write: the mapped buffer and the job that fills it.
struct AsyncVertexWriteEntry
{
    VertexBuffer* buffer = nullptr;
    uint32_t size = 0;
    JobGroupRef group;
};

// One built-in texture slot: the device-side part of a texture property.
struct BuiltinTexEnvSlot
{
    TextureID texture = 0;
    int32_t dimension = kTexDimAny;
    Vector4f scaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    int32_t nameIndex = -1;
};

// The built-in values, laid out contiguously: vectors, matrices, texture slots.
class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();
    const Vector4f& GetVectorParam(int index) const { return m_Vectors[index]; }
    Vector4f& GetWritableVectorParam(int index) { return m_Vectors[index]; }
    void SetVectorParam(int index, const Vector4f& value) { m_Vectors[index] = value; }
    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    Matrix4x4f& GetWritableMatrixParam(int index) { return m_Matrices[index]; }
    void SetMatrixParam(int index, const Matrix4x4f& value) { m_Matrices[index] = value; }
    const BuiltinTexEnvSlot& GetTexEnvParam(int index) const { return m_TexEnvs[index]; }
    BuiltinTexEnvSlot& GetWritableTexEnvParam(int index) { return m_TexEnvs[index]; }

private:
    Vector4f m_Vectors[kBuiltinVectorCount];
    Matrix4x4f m_Matrices[kBuiltinMatrixCount];
    BuiltinTexEnvSlot m_TexEnvs[kBuiltinTexEnvCount];
};

// Where a program reads one per-object matrix; index -1 when unbound.
struct BuiltinMatrixParamBinding
{
    int32_t index = -1;
    int16_t rows = 0;
    int16_t cols = 0;
    int32_t cbInfo = 0;
};
typedef BuiltinMatrixParamBinding BuiltinMatrixBindings[kBuiltinPerObjectMatrixCount];

// The device classes a caller may need the own interface of, as bits of GetDeviceClasses (a
// device's renderer tells only which API it speaks, and recording devices speak any).
enum GfxDeviceClass
{
    kGfxDeviceClassThreadable = 1 << 0,  // GfxThreadableDevice, and every device below it
    kGfxDeviceClassClient = 1 << 1,      // GfxDeviceClient
    kGfxDeviceClassGLES = 1 << 2,        // GfxDeviceGLES
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    // Lifetime and state reset.
    virtual void InvalidateState();
    virtual void BeforePluginRender();
    virtual void AfterPluginRender();
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetIntegerOption(int value) { m_IntegerOption = value; }

    // Clearing and fixed render states.
    virtual void Clear(int clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void BlendBarrier() {}
    virtual DeviceBlendState* CreateBlendState(const BlendStateDesc& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const DepthStateDesc& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const StencilStateDesc& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const RasterStateDesc& state) = 0;
    virtual void RecordSetBlendState(const DeviceBlendState* state, float alphaRef, const GfxPatchInfo* patch);
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void StoreStencilRef(int stencilRef) { m_StencilRefBits = stencilRef; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // Transforms and fixed-function state.
    virtual void SetWorldMatrixAndType(const float matrix[16], int type);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& matrix) const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    virtual void SetLODFade(float fade);
    virtual void SetScaleOffsetVector(const Vector4f& scaleOffset);
    virtual void SetOddNegativeScale(bool odd) = 0;
    virtual void SetFFLighting(bool, bool, int) {}
    virtual void RecordSetMaterial(const GfxMaterialParams& material, const GfxPatchInfo* patch);
    virtual void SetMaterial(const float[4] /*ambient*/, const float[4] /*diffuse*/, const float[4] /*specular*/,
                             const float[4] /*emissive*/, float /*shininess*/) {}
    virtual void RecordSetColor(const float color[4], const GfxPatchInfo* patch);
    virtual void SetColor(const float[4]) {}
    virtual void RecordEnableFog(const GfxFogParams& fog, const GfxPatchInfo* patch);
    virtual void EnableFog(const GfxFogParams&) {}
    virtual void DisableFog() {}

    // Viewport and scissor.
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // Texture combiners, textures and GPU programs.
    virtual TextureCombinersHandle* CreateTextureCombiners(int count, const Prismor::ParserTextureStage* stages,
                                                           const Prismor::PropertySheet* props, bool hasVertexColor,
                                                           bool isAdditive) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle*& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle*, const Prismor::PropertySheet*) {}
    virtual void SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dim, float bias) = 0;
    virtual void SetTextureParams(TextureID texture, int dim, const GLTextureSettings& settings, uint32_t flags) = 0;
    virtual void SetShaderProperties(const ShaderPropertyBlock& block) = 0;
    virtual GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationOutput& output);
    virtual void SetShadersMainThread(Prismor::Program* const programs[kShaderStageCount],
                                      const Prismor::PropertySheet* props, const void* overrides) = 0;
    virtual bool IsShaderActive(int stage) const = 0;
    virtual void DestroySubProgram(void* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void CreateConstantBuffer(int, int) {}
    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;

    // Buffers and drawing.
    virtual IndexBuffer* CreateIndexBuffer() { return nullptr; }
    virtual void UpdateIndexBuffer(IndexBuffer*, int /*usage*/, int /*mode*/, uint32_t /*size*/, const void* /*data*/, uint32_t /*flags*/) {}
    virtual void* BeginWriteIndices(IndexBuffer*, uint32_t /*offset*/, uint32_t /*size*/) { return nullptr; }
    virtual void EndWriteIndices(IndexBuffer*, uint32_t /*bytesWritten*/) {}
    virtual void DeleteIndexBuffer(IndexBuffer*) {}
    virtual VertexBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateVertexBuffer(VertexBuffer*, int /*usage*/, int /*mode*/, uint32_t /*size*/, const void* /*data*/, uint32_t /*flags*/) {}
    virtual void* BeginWriteVertices(VertexBuffer*, uint32_t /*offset*/, uint32_t /*size*/) { return nullptr; }
    virtual void EndWriteVertices(VertexBuffer*, uint32_t /*bytesWritten*/) {}
    virtual void DeleteVertexBuffer(VertexBuffer*) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout&) { return nullptr; }
    virtual void DrawBuffers(IndexBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/, int /*streamCount*/,
                             const DrawBuffersRange* /*ranges*/, int /*rangeCount*/, VertexDeclaration* /*declaration*/,
                             const ShaderChannelBindings& /*bindings*/) {}
    virtual void DrawCustomIndexed(const uint16_t* indices, uint32_t indexCount, uint32_t ignored,
                                   const VertexStreamSource* streams, int streamCount, uint32_t firstVertex,
                                   uint32_t vertexCount, VertexDeclaration* declaration,
                                   const ShaderChannelBindings& bindings);
    virtual void ScheduleAsyncVertexWrites(AsyncVertexWriteJob job, AsyncVertexWriteRequest* requests, int count);
    virtual void FinishAsyncVertexWrite(uint32_t handle);
    virtual void FinishAllAsyncVertexWrites();
    // Completes the write in a slot whose handle another pool gave out and already freed (a device
    // client's, whose worker calls this).
    void FinishAsyncVertexWriteSlot(uint32_t index);

    // Dynamic batching and counters.
    virtual void AddDynamicBatchStats(int primitives, int vertices, int objects);
    virtual void BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                                      VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                      int topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexData& vertexData, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t flags);
    virtual void EndDynamicBatching(int transformType);
    virtual void DynamicBatchBillboards(const BatchGeometryRecord* records, const uint32_t* order, int count);
    virtual void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteBatchVertex* vertices, uint32_t vertexCount,
                                    const uint16_t* indices, uint32_t indexCount, uint32_t color);
    // The sprites one after the other as DynamicBatchSprite takes them, in one call for the run;
    // an item without vertices or without indices is skipped.
    virtual void DynamicBatchSprites(const SpriteBatchItem* items, int count);
    virtual void AddBatchStats(int primitives, int vertices, int objects);
    virtual void IncrementSetPassCount();
    virtual void ReleaseSharedMeshData(ThreadSharedObject* data);
    virtual void ReleaseSharedTextureData(ThreadSharedObject* data);

    // GPU skinning.
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int) {}
    // Queues the skinning of vertexCount vertices of the source stream (position, then normal and
    // tangent as the channel mask's bits 1 and 7 say) by the pose and the bone influences into the
    // destination; the flush flag runs every queued job.
    virtual void SkinOnGPU(const VertexStreamSource& /*source*/, VertexBuffer* /*influences*/, GPUSkinPoseBuffer* /*pose*/,
                           VertexBuffer* /*destination*/, int /*vertexCount*/, int /*bonesPerVertex*/,
                           uint32_t /*channelMask*/, bool /*flush*/) {}

    // Render targets.
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, int dim, int format, uint32_t flags) = 0;
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dim, int depthFormat, uint32_t flags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface) = 0;
    virtual void SetRenderTargets(const RenderTargetDesc& targets) = 0;
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void DiscardContents(RenderSurfaceBase*& surface) = 0;
    virtual void ClearCurrentTargetsRenderedFlags() {}
    virtual void ClearSurfaceRenderedFlag(RenderSurfaceBase*) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase*) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceBase* surface) { m_BackBufferColor = surface; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceBase* surface) { m_BackBufferDepth = surface; }
    virtual bool IsRenderTargetSizeSupported(int width, int height) const;
    virtual void SetRenderSurfaceOption(RenderSurfaceBase* surface, int a, int b) = 0;

    // Textures.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID) {}
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTex);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int dataSize, int width, int height,
                                 int format, int mipCount, uint32_t uploadFlags, int reserved, int colorSpace) = 0;
    // A one-level texture whose every byte is the fill byte, without the bytes being passed; the
    // device may fill it only when it is first used (a copy that covers it never pays for the fill).
    // False (nothing changed) where the device cannot, so the caller uploads the bytes instead.
    virtual bool UploadFilledTexture2D(TextureID, int /*width*/, int /*height*/, int /*format*/, uint8_t /*fill*/,
                                       int /*colorSpace*/)
    {
        return false;
    }
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                        int y, int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int ignored, int faceDataSize, int size,
                                   int format, int mipCount, uint32_t flags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                 int depth, int format, int mipCount, uint32_t flags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual int RunSyncQuery(uint64_t, int, int, int, int, int) { return 1; }
    virtual void UploadRawData(uint64_t, int, int, int, const void*, uint32_t, int) {}

    // Frames, context and threads.
    virtual bool IsPresentHandledExternally() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrameImpl() = 0;
    virtual void PresentFrame(const void* presentRecord) { (void)presentRecord; PresentFrameImpl(); }
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ResetDynamicResources() {}
    virtual void FinishRendering() = 0;
    virtual uint64_t InsertCPUFence() { return 0; }
    virtual uint64_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint64_t) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // Immediate mode.
    virtual void ImmediateShape(int shape, float x, float y, float z, float size);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(int topology, const ShaderChannelBindings* bindings);
    virtual void ImmediateEnd();

    // Readback.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(const ImageView& image, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                                       int height) = 0;
    // A rectangle of the bound colour target copied on the device into a texture made its size,
    // with no trip through memory; false (nothing changed) where the device cannot, so the
    // caller reads back instead.
    virtual bool CopyFramebufferIntoTexture(TextureID, int /*format*/, int /*colorSpace*/, int /*x*/, int /*y*/,
                                            int /*width*/, int /*height*/)
    {
        return false;
    }
    // A texture's level 0 read back into an image of its size and format.
    virtual bool ReadbackTexture(TextureID, const ImageView&) { return false; }

    // Draw-call hooks.
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall() {}
    virtual void RestoreStateAfterExternalRendering(uint64_t) {}

    // Statistics.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveStats();
    virtual void RestoreStats();
    virtual void SynchronizeStats() {}

    // Miscellaneous.
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void SetTextureName(TextureID, const char*) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}
    virtual void SetVertexBufferName(VertexBuffer*, const char*) {}
    virtual void SetIndexBufferName(IndexBuffer*, const char*) {}
    virtual void SetGpuProgramName(GpuProgram*, const char*) {}
    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    virtual void ReservedHookA() {}
    virtual void ReservedHookB() {}
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLDepthRange, bool invertY) const;
    virtual void ReloadResources() = 0;
    virtual int GetDefaultRTFormat() const { return 0; }
    virtual int GetDefaultHDRRTFormat() const { return 2; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID) { return nullptr; }
    virtual int32_t GetNativeTextureID(TextureID texture);
    virtual void IssuePluginEvent(int eventID);
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID) {}
    virtual void SetComputeBufferData(ComputeBufferID, const void*, uint32_t) {}
    virtual void GetComputeBufferData(ComputeBufferID, void*, uint32_t) {}
    virtual void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
    virtual void SetRandomWriteTargetTexture(int, TextureID) {}
    virtual void SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
    virtual void ClearRandomWriteTargets() {}
    virtual ComputeProgramHandle* CreateComputeProgram(const uint8_t*, uint32_t) { return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgramHandle*&) {}
    // The program's value uniforms, uniform blocks, textures, images and storage buffers; with the
    // update flag the lists are updated by name instead of being filled afresh.
    virtual void ResolveComputeProgramResources(ComputeProgramHandle* /*program*/, ComputeProgramResources& /*resources*/,
                                                std::vector<ComputeConstantBufferInfo>& /*constantBuffers*/,
                                                std::vector<ComputeUniformDesc>& /*values*/, bool /*update*/) {}
    virtual void CreateComputeConstantBuffers(unsigned, const uint32_t*, ComputeBufferID*) {}
    virtual void DestroyComputeConstantBuffers(unsigned, const ComputeBufferID*) {}
    virtual void CreateComputeBuffer(ComputeBufferID, uint32_t, uint32_t, uint32_t) {}
    virtual void DestroyComputeBuffer(ComputeBufferID) {}
    virtual void SetComputeProgramUniform(ComputeProgramHandle*, int, const void*) {}
    // Uploads size bytes of data to the program's uniform; the size must hold a × b × array size values.
    virtual void SetComputeProgramUniform(ComputeProgramHandle*, const ComputeUniformDesc&, uint32_t /*size*/,
                                          const void* /*data*/) {}
    // For each buffer with a binding point that is not negative: when its bit of the dirty mask is
    // set, its size bytes at data + offset are uploaded; then it is bound to the binding point.
    virtual void UpdateComputeConstantBuffers(unsigned /*count*/, const ComputeBufferID* /*buffers*/,
                                              uint32_t /*dirtyMask*/, uint32_t /*dataSize*/, const void* /*data*/,
                                              const uint32_t* /*sizes*/, const uint32_t* /*offsets*/,
                                              const int32_t* /*bindPoints*/) {}
    virtual void UpdateComputeResources(unsigned /*textureCount*/, const ComputeTextureResource* /*textures*/,
                                        unsigned /*samplerCount*/, const int32_t* /*samplers*/,
                                        unsigned /*bufferCount*/, const ComputeBufferResource* /*buffers*/,
                                        unsigned /*writeCount*/, const ComputeWriteResource* /*writes*/) {}
    virtual void UpdateComputeState(ComputeProgramHandle*&) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle*, unsigned, unsigned, unsigned) {}
    virtual void DrawNullGeometry(int, int, int) {}
    virtual void DrawNullGeometryIndirect(int, ComputeBufferID, uint32_t) {}
    virtual void SetStereoEye(int) {}
    virtual int ModuleHookA(int value);
    virtual int ModuleHookB(int value);
    virtual int ModuleHookC(int value);
    virtual bool IsThreadable() const { return true; }
    // The GfxDeviceClass bits of the device's class and of its bases; a caller that finds a bit
    // may static_cast to that class.
    virtual uint32_t GetDeviceClasses() const { return 0; }
    virtual uint32_t GetDeviceKey() const { return m_DeviceKey; }
    virtual int QueryReserved() { return 0; }
    virtual bool SetTargetDisplay(int) { return false; }
    virtual DynamicVBO* CreateDynamicVBO() = 0;

    // Base state.
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    int GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLDepthRange() const { return m_UsesOpenGLDepthRange; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetIntegerOption() const { return m_IntegerOption; }
    int GetFurtherDeviceValue() const { return m_FurtherDeviceValue; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    bool IsRecording() const { return m_IsRecording; }
    bool HasPreparedParameters() const { return m_PreparedParameters; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int GetForcedCullMode() const { return m_ForcedCullMode; }
    int GetStencilRefBits() const { return m_StencilRefBits; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* texture) { m_ActiveRenderTexture = texture; }
    int GetActiveTargetIndex() const { return m_ActiveTargetIndex; }
    void SetActiveTargetIndex(int index) { m_ActiveTargetIndex = index; }
    const BuiltinMatrixParamBinding* GetStageMatrixBindings(int stage) const { return m_StageMatrixBindings[stage]; }
    void SetStageMatrixBindings(int stage, const BuiltinMatrixParamBinding* bindings)
    {
        m_StageMatrixBindings[stage] = bindings ? bindings : m_DefaultMatrixBindings;
    }
    // Copies the device properties another device reports (a client takes them from the real device).
    void CopyDevicePropertiesFrom(const GfxDevice& device);
    void SetDeviceProperties(int renderer, bool usesOpenGLDepthRange, bool halfTexelOffset, int integerOption,
                             int furtherValue, uint32_t deviceKey);

    // Buffer lists: every live buffer of each kind.
    void LinkIndexBuffer(IndexBuffer* buffer);
    void UnlinkIndexBuffer(IndexBuffer* buffer);
    void LinkVertexBuffer(VertexBuffer* buffer);
    void UnlinkVertexBuffer(VertexBuffer* buffer);
    GfxBuffer& GetIndexBufferList() { return *m_IndexBufferList; }
    GfxBuffer& GetVertexBufferList() { return *m_VertexBufferList; }

    DynamicVBO* GetDynamicVBOIfCreated() const { return m_DynamicVBO; }
    DynamicVBO*& DynamicVBOSlot() { return m_DynamicVBO; }
    IndexBuffer* GetCustomIndexBufferIfCreated() const { return m_CustomIndexBuffer; }
    ImmediateModeData* GetImmediateModeData() const { return m_Immediate; }
    // Callers of ScheduleAsyncVertexWrites take their request handles from this pool.
    VersionedHandlePool& GetAsyncVertexWriteHandles() { return *m_AsyncWriteHandles; }

protected:
    // Releases the GPU objects the base owns through the device's own operations; every concrete
    // device's destructor calls it first.
    void ReleaseGfxDeviceBaseResources();

    friend IndexBuffer* GetCustomIndexBuffer(GfxDevice& device, uint32_t bytes);
    friend void GetDefaultVertexStream(GfxDevice& device, int kind, uint32_t vertexCount, VertexStreamSource& out);

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_IsRecording;
    bool m_PreparedParameters;
    RenderTexture* m_ActiveRenderTexture;
    int m_ActiveTargetIndex;
    IndexBuffer* m_CustomIndexBuffer;
    VertexBuffer* m_DefaultVertexStreams[2];
    const BuiltinMatrixParamBinding* m_StageMatrixBindings[kShaderStageCount];
    BuiltinMatrixBindings m_DefaultMatrixBindings;
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int m_StencilRefBits;
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    int m_ForcedCullMode;
    int m_Renderer;
    bool m_UsesOpenGLDepthRange;
    bool m_UsesHalfTexelOffset;
    int m_IntegerOption;
    int m_FurtherDeviceValue;
    uint32_t m_DeviceKey;
    RenderSurfaceBase* m_BackBufferColor;
    RenderSurfaceBase* m_BackBufferDepth;
    ImmediateModeData* m_Immediate;
    AsyncVertexWriteEntry* m_AsyncWrites;
    uint32_t m_AsyncWriteCount;
    uint32_t m_AsyncWriteCapacity;
    VersionedHandlePool* m_AsyncWriteHandles;
    DynamicVBO* m_DynamicVBO;
    GfxBuffer* m_IndexBufferList;
    GfxBuffer* m_VertexBufferList;
};

// Threadable devices are driven through these instead of the main-thread forms.
class GfxThreadableDevice : public GfxDevice
{
public:
    uint32_t GetDeviceClasses() const override { return kGfxDeviceClassThreadable; }
    void SetShadersMainThread(Prismor::Program* const programs[kShaderStageCount],
                              const Prismor::PropertySheet* props, const void* overrides) override;
    virtual void ThreadStarted(bool onRenderThread) { (void)onRenderThread; }
    virtual bool IsCombineModeSupported(uint32_t) { return true; }
    // Up to four stages: textures and colours hold one entry per stage (either may be null).
    virtual void SetTextureCombinersThreadable(TextureCombinersHandle* combiners,
                                               const TextureCombinerTexture* textures, const Vector4f* colors) = 0;
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                      const GpuProgramParameters* const params[kShaderStageCount],
                                      const uint8_t* const values[kShaderStageCount]) = 0;
    // While a display list is recorded: the values with the places in each stage's block that
    // later plays refresh (offsets from the stage's block; a null entry means none) and whether a
    // value could not be found at all.
    virtual void SetShadersThreadableRecorded(GpuProgram* const programs[kShaderStageCount],
                                              const GpuProgramParameters* const params[kShaderStageCount],
                                              const uint8_t* const values[kShaderStageCount],
                                              const GfxPatchInfo* const patches[kShaderStageCount], bool missing)
    {
        (void)patches;
        (void)missing;
        SetShadersThreadable(programs, params, values);
    }
};

// Device-projection conversion and the shared fixed-function light computation.
void ComputeVertexLightParams(GfxDevice& device, int light, const GfxVertexLight& data);
// A device-owned stream of constant vertices for a channel the mesh lacks (kind 1: normal and
// tangent; kind 0: the others); stride 8.
void GetDefaultVertexStream(GfxDevice& device, int kind, uint32_t vertexCount, VertexStreamSource& out);
// The device's growable index buffer behind DrawCustomIndexed; null when it cannot be made.
IndexBuffer* GetCustomIndexBuffer(GfxDevice& device, uint32_t bytes);
enum { kMaxDynamicBatchIndices = 49152 };
inline int GetMaxDynamicBatchIndices(const GfxDevice&) { return kMaxDynamicBatchIndices; }
// Deletes the device's dynamic vertex buffer; the next GetDynamicVBO creates a new one.
void DeleteDynamicVBO(GfxDevice& device);

