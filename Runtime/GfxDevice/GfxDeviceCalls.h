// GfxDeviceCalls: every virtual of the device interface, declared once. GfxDevice and
// GfxThreadableDevice declare them from the lists below, each device the calls it overrides
// (VELTO_GFX_OVERRIDES(G) in the GLES device's class); the threaded client's generated methods
// come from the command table (VELTO_GFX_COMMANDS in Runtime/GfxDeviceThreaded/ThreadedCommands.h).
//
// One line per call: X(overriders, return type, name, (parameters) qualifiers, base)
//   overriders: the classes that override the call, by place (T, G, M, C): GfxThreadableDevice,
//     GfxDeviceGLES, GfxDeviceMetal and GfxDeviceClient; _ where the class keeps what it
//     inherits. A call whose client method the command table generates (a Gen line) has no C.
//   base: what follows GfxDevice's declaration: "= 0;" when every device answers, ";" when the
//     base's sources answer, else the base's inline body (a parameter it does not use keeps its
//     name in a comment).
//
// Adding a call: its line here, its line in VELTO_GFX_COMMANDS when the threaded client sends it
// (a Gen line also makes the client's method and the round test's logging), and its bodies in the
// sources of the devices its line names; the round test then asks for the new id's row.
#pragma once

// The calls GfxDevice declares, in the order of its table of virtual functions.
#define VELTO_GFX_DEVICE_CALLS(X)                                                                                    \
    /* Lifetime and state reset. */                                                                                  \
    X((_, G, M, C), void, InvalidateState, (), ;)                                                                    \
    X((_, G, _, C), void, BeforePluginRender, (), ;)                                                                 \
    X((_, G, _, C), void, AfterPluginRender, (), ;)                                                                  \
    X((_, G, _, _), int, GetDeviceLevel, () const, { return 0; })                                                    \
    X((_, _, _, C), void, SetIntegerOption, (int value), { m_IntegerOption = value; })                               \
    /* Clearing and fixed render states. */                                                                          \
    X((_, G, M, C), void, Clear, (int clearFlags, const float color[4], float depth, int stencil), = 0;)             \
    X((_, _, M, C), void, SetInvertProjectionMatrix, (bool enable), ;)                                               \
    X((_, G, _, _), void, BlendBarrier, (), {})                                                                      \
    X((_, G, M, C), DeviceBlendState*, CreateBlendState, (const BlendStateDesc& state), = 0;)                        \
    X((_, G, M, C), DeviceDepthState*, CreateDepthState, (const DepthStateDesc& state), = 0;)                        \
    X((_, G, M, C), DeviceStencilState*, CreateStencilState, (const StencilStateDesc& state), = 0;)                  \
    X((_, G, M, C), DeviceRasterState*, CreateRasterState, (const RasterStateDesc& state), = 0;)                     \
    X((_, _, _, C), void, RecordSetBlendState, (const DeviceBlendState* state, float alphaRef,                       \
      const GfxPatchInfo* patch), ;)                                                                                 \
    X((_, G, M, _), void, SetBlendState, (const DeviceBlendState* state, float alphaRef), = 0;)                      \
    X((_, G, M, _), void, SetRasterState, (const DeviceRasterState* state), = 0;)                                    \
    X((_, G, M, _), void, SetDepthState, (const DeviceDepthState* state), = 0;)                                      \
    X((_, G, M, _), void, SetStencilState, (const DeviceStencilState* state, int stencilRef), = 0;)                  \
    X((_, _, _, C), void, StoreStencilRef, (int stencilRef), { m_StencilRefBits = stencilRef; })                     \
    X((_, G, M, C), void, SetSRGBWrite, (bool enable), = 0;)                                                         \
    X((_, G, M, C), bool, GetSRGBWrite, (), = 0;)                                                                    \
    X((_, G, M, C), void, SetUserBackfaceMode, (bool enable), = 0;)                                                  \
    X((_, G, M, C), void, SetForceCullMode, (int mode), = 0;)                                                        \
    X((_, G, M, C), void, SetWireframe, (bool wire), = 0;)                                                           \
    X((_, G, M, C), bool, GetWireframe, () const, = 0;)                                                              \
    /* Transforms and fixed-function state. */                                                                       \
    X((_, _, _, _), void, SetWorldMatrixAndType, (const float matrix[16], int type), ;)                              \
    X((_, G, M, C), void, SetWorldMatrix, (const float matrix[16]), = 0;)                                            \
    X((_, G, M, C), void, SetViewMatrix, (const float matrix[16]), = 0;)                                             \
    X((_, G, M, C), void, SetProjectionMatrix, (const Matrix4x4f& matrix), = 0;)                                     \
    X((_, G, M, C), void, GetWorldViewMatrix, (Matrix4x4f& matrix) const, = 0;)                                      \
    X((_, G, M, C), const Matrix4x4f&, GetWorldMatrix, () const, = 0;)                                               \
    X((_, G, M, C), const Matrix4x4f&, GetViewMatrix, () const, = 0;)                                                \
    X((_, G, M, C), const Matrix4x4f&, GetProjectionMatrix, () const, = 0;)                                          \
    X((_, G, M, C), const Matrix4x4f&, GetDeviceProjectionMatrix, () const, = 0;)                                    \
    X((_, _, _, C), void, SetLODFade, (float fade), ;)                                                               \
    X((_, _, _, C), void, SetScaleOffsetVector, (const Vector4f& scaleOffset), ;)                                    \
    X((_, G, M, _), void, SetOddNegativeScale, (bool odd), = 0;)                                                     \
    X((_, G, M, C), void, SetFFLighting, (bool /*on*/, bool /*separateSpecular*/, int /*colorMaterial*/), {})        \
    X((_, _, _, C), void, RecordSetMaterial, (const GfxMaterialParams& material, const GfxPatchInfo* patch), ;)      \
    X((_, G, M, C), void, SetMaterial, (const float /*ambient*/[4], const float /*diffuse*/[4],                      \
      const float /*specular*/[4], const float /*emissive*/[4], float /*shininess*/), {})                            \
    X((_, _, _, C), void, RecordSetColor, (const float color[4], const GfxPatchInfo* patch), ;)                      \
    X((_, G, M, _), void, SetColor, (const float /*color*/[4]), {})                                                  \
    X((_, _, _, C), void, RecordEnableFog, (const GfxFogParams& fog, const GfxPatchInfo* patch), ;)                  \
    X((_, G, M, C), void, EnableFog, (const GfxFogParams& /*fog*/), {})                                              \
    X((_, G, M, C), void, DisableFog, (), {})                                                                        \
    /* Viewport and scissor. */                                                                                      \
    X((_, G, M, C), void, SetViewport, (const RectInt& rect), = 0;)                                                  \
    X((_, G, M, C), RectInt, GetViewport, () const, = 0;)                                                            \
    X((_, G, M, C), void, SetScissorRect, (const RectInt& rect), = 0;)                                               \
    X((_, G, M, C), void, DisableScissor, (), = 0;)                                                                  \
    X((_, G, M, C), bool, IsScissorEnabled, () const, = 0;)                                                          \
    X((_, G, M, C), RectInt, GetScissorRect, () const, = 0;)                                                         \
    /* Texture combiners, textures and GPU programs. */                                                              \
    X((_, G, M, C), TextureCombinersHandle*, CreateTextureCombiners, (int count,                                     \
      const Prismor::ParserTextureStage* stages, const Prismor::PropertySheet* props, bool hasVertexColor,           \
      bool isAdditive), = 0;)                                                                                        \
    X((_, G, M, C), void, DeleteTextureCombiners, (TextureCombinersHandle*& combiners), = 0;)                        \
    X((_, G, M, C), void, SetTextureCombiners, (TextureCombinersHandle* /*combiners*/,                               \
      const Prismor::PropertySheet* /*props*/), {})                                                                  \
    X((_, G, M, C), void, SetTexture, (int stage, int unit, int samplerUnit, TextureID texture, int dim,             \
      float bias), = 0;)                                                                                             \
    X((_, G, M, C), void, SetTextureParams, (TextureID texture, int dim, const GLTextureSettings& settings,          \
      uint32_t flags), = 0;)                                                                                         \
    X((_, G, M, C), void, SetShaderProperties, (const ShaderPropertyBlock& block), = 0;)                             \
    X((_, _, _, C), GpuProgram*, CreateGpuProgram, (const char* source, GpuProgramCreationOutput& output), ;)        \
    X((T, _, _, _), void, SetShadersMainThread, (Prismor::Program* const programs[kShaderStageCount],                \
      const Prismor::PropertySheet* props, const void* overrides), = 0;)                                             \
    X((_, G, M, C), bool, IsShaderActive, (int stage) const, = 0;)                                                   \
    X((_, G, M, C), void, DestroySubProgram, (void* subProgram), = 0;)                                               \
    X((_, _, _, C), void, DestroyGpuProgram, (GpuProgram* program), ;)                                               \
    X((_, G, _, _), void, CreateConstantBuffer, (int /*id*/, int /*size*/), {})                                      \
    X((_, G, M, C), void, DisableLights, (int startLight), = 0;)                                                     \
    X((_, G, M, C), void, SetLight, (int light, const GfxVertexLight& data), = 0;)                                   \
    X((_, G, M, C), void, SetAmbient, (const float ambient[4]), = 0;)                                                \
    /* Buffers and drawing. */                                                                                       \
    X((_, G, M, C), IndexBuffer*, CreateIndexBuffer, (), { return nullptr; })                                        \
    X((_, G, M, C), void, UpdateIndexBuffer, (IndexBuffer* /*buffer*/, int /*usage*/, int /*mode*/,                  \
      uint32_t /*size*/, const void* /*data*/, uint32_t /*flags*/), {})                                              \
    X((_, G, M, C), void*, BeginWriteIndices, (IndexBuffer* /*buffer*/, uint32_t /*offset*/, uint32_t /*size*/),     \
      { return nullptr; })                                                                                           \
    X((_, G, _, C), void, EndWriteIndices, (IndexBuffer* /*buffer*/, uint32_t /*bytesWritten*/), {})                 \
    X((_, G, M, C), void, DeleteIndexBuffer, (IndexBuffer* /*buffer*/), {})                                          \
    X((_, G, M, C), VertexBuffer*, CreateVertexBuffer, (), { return nullptr; })                                      \
    X((_, G, M, C), void, UpdateVertexBuffer, (VertexBuffer* /*buffer*/, int /*usage*/, int /*mode*/,                \
      uint32_t /*size*/, const void* /*data*/, uint32_t /*flags*/), {})                                              \
    X((_, G, M, C), void*, BeginWriteVertices, (VertexBuffer* /*buffer*/, uint32_t /*offset*/, uint32_t /*size*/),   \
      { return nullptr; })                                                                                           \
    X((_, G, _, C), void, EndWriteVertices, (VertexBuffer* /*buffer*/, uint32_t /*bytesWritten*/), {})               \
    X((_, G, M, C), void, DeleteVertexBuffer, (VertexBuffer* /*buffer*/), {})                                        \
    X((_, G, M, C), VertexDeclaration*, GetVertexDeclaration, (const VertexChannelLayout& /*layout*/),               \
      { return nullptr; })                                                                                           \
    X((_, G, M, C), void, DrawBuffers, (IndexBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/,         \
      int /*streamCount*/, const DrawBuffersRange* /*ranges*/, int /*rangeCount*/,                                   \
      VertexDeclaration* /*declaration*/, const ShaderChannelBindings& /*bindings*/), {})                            \
    X((_, _, _, _), void, DrawCustomIndexed, (const uint16_t* indices, uint32_t indexCount, uint32_t ignored,        \
      const VertexStreamSource* streams, int streamCount, uint32_t firstVertex, uint32_t vertexCount,                \
      VertexDeclaration* declaration, const ShaderChannelBindings& bindings), ;)                                     \
    X((_, _, _, C), void, ScheduleAsyncVertexWrites, (AsyncVertexWriteJob job, AsyncVertexWriteRequest* requests,    \
      int count), ;)                                                                                                 \
    X((_, _, _, C), void, FinishAsyncVertexWrite, (uint32_t handle), ;)                                              \
    X((_, _, _, C), void, FinishAllAsyncVertexWrites, (), ;)                                                         \
    /* Dynamic batching and counters. */                                                                             \
    X((_, _, _, _), void, AddDynamicBatchStats, (int primitives, int vertices, int objects), ;)                      \
    X((_, _, _, C), void, BeginDynamicBatching, (const ShaderChannelBindings& bindings, uint32_t channelMask,        \
      uint32_t stride, VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount, int topology), ;)  \
    X((_, _, _, C), void, DynamicBatchMesh, (const Matrix4x4f& matrix, const BatchVertexData& vertexData,            \
      uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t flags), ;)  \
    X((_, _, _, _), void, EndDynamicBatching, (int transformType), ;)                                                \
    X((_, _, _, C), void, DynamicBatchBillboards, (const BatchGeometryRecord* records, const uint32_t* order,        \
      int count), ;)                                                                                                 \
    X((_, _, _, C), void, DynamicBatchSprite, (const Matrix4x4f* matrix, const SpriteBatchVertex* vertices,          \
      uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t color), ;)                        \
    /* The sprites one after the other as DynamicBatchSprite takes them, in one call for the run; an                 \
       item without vertices or without indices is skipped. */                                                       \
    X((_, _, _, C), void, DynamicBatchSprites, (const SpriteBatchItem* items, int count), ;)                         \
    X((_, _, _, _), void, AddBatchStats, (int primitives, int vertices, int objects), ;)                             \
    X((_, _, _, _), void, IncrementSetPassCount, (), ;)                                                              \
    X((_, _, _, _), void, ReleaseSharedMeshData, (ThreadSharedObject* data), ;)                                      \
    X((_, _, _, _), void, ReleaseSharedTextureData, (ThreadSharedObject* data), ;)                                   \
    /* GPU skinning. */                                                                                              \
    /* Pose buffers: none where the device cannot skin (GLES below OpenGL ES 3, no transform feedback). */           \
    X((_, G, _, C), GPUSkinPoseBuffer*, CreateGPUSkinPoseBuffer, (), { return nullptr; })                            \
    X((_, G, _, C), void, DeleteGPUSkinPoseBuffer, (GPUSkinPoseBuffer* /*buffer*/), {})                              \
    X((_, G, _, C), void, UpdateSkinPoseBuffer, (GPUSkinPoseBuffer* /*buffer*/, const Matrix4x4f* /*bones*/,         \
      int /*boneCount*/), {})                                                                                        \
    /* Queues the skinning of vertexCount vertices of the source stream (position, then normal and                   \
       tangent as the channel mask's bits 1 and 7 say) by the pose and the bone influences into the                  \
       destination; the flush flag runs every queued job. */                                                         \
    X((_, G, _, C), void, SkinOnGPU, (const VertexStreamSource& /*source*/, VertexBuffer* /*influences*/,            \
      GPUSkinPoseBuffer* /*pose*/, VertexBuffer* /*destination*/, int /*vertexCount*/, int /*bonesPerVertex*/,       \
      uint32_t /*channelMask*/, bool /*flush*/), {})                                                                 \
    /* Render targets. */                                                                                            \
    X((_, G, M, C), RenderSurfaceBase*, CreateRenderColorSurface, (TextureID texture, int width, int height,         \
      int samples, int depth, int dim, int format, uint32_t flags), = 0;)                                            \
    X((_, G, M, C), RenderSurfaceBase*, CreateRenderDepthSurface, (TextureID texture, int width, int height,         \
      int samples, int dim, int depthFormat, uint32_t flags), = 0;)                                                  \
    X((_, G, M, C), void, DestroyRenderSurface, (RenderSurfaceBase*& surface), = 0;)                                 \
    X((_, G, M, C), void, SetRenderTargets, (const RenderTargetDesc& targets), = 0;)                                 \
    X((_, G, M, _), void, ResolveColorSurface, (RenderSurfaceBase* source, RenderSurfaceBase* destination), = 0;)    \
    X((_, G, M, C), void, DiscardContents, (RenderSurfaceBase*& surface), = 0;)                                      \
    X((_, _, _, C), void, ClearCurrentTargetsRenderedFlags, (), {})                                                  \
    X((_, _, _, C), void, ClearSurfaceRenderedFlag, (RenderSurfaceBase* /*surface*/), {})                            \
    X((_, G, _, _), void, ResolveDepthIntoTexture, (RenderSurfaceBase* /*color*/, RenderSurfaceBase* /*depth*/), {}) \
    X((_, G, M, C), RenderSurfaceBase*, GetActiveRenderColorSurface, (int index) const, = 0;)                        \
    X((_, G, M, C), RenderSurfaceBase*, GetActiveRenderDepthSurface, () const, = 0;)                                 \
    X((_, G, M, C), int, GetActiveRenderTargetCount, () const, = 0;)                                                 \
    X((_, _, _, _), RenderSurfaceBase*, GetBackBufferColorSurface, (), { return m_BackBufferColor; })                \
    X((_, _, _, _), RenderSurfaceBase*, GetBackBufferDepthSurface, (), { return m_BackBufferDepth; })                \
    X((_, _, _, _), void, SetBackBufferColorSurface, (RenderSurfaceBase* surface), { m_BackBufferColor = surface; }) \
    X((_, _, _, _), void, SetBackBufferDepthSurface, (RenderSurfaceBase* surface), { m_BackBufferDepth = surface; }) \
    X((_, _, _, C), bool, IsRenderTargetSizeSupported, (int width, int height) const, ;)                             \
    X((_, G, M, _), void, SetRenderSurfaceOption, (RenderSurfaceBase* surface, int a, int b), = 0;)                  \
    /* Textures. */                                                                                                  \
    X((_, _, _, _), TextureID, CreateTextureID, (), ;)                                                               \
    X((_, _, _, _), void, FreeTextureID, (TextureID /*texture*/), {})                                                \
    X((_, G, M, C), void, RegisterNativeTexture, (TextureID texture, intptr_t nativeTex), ;)                         \
    X((_, G, M, _), void, UnregisterNativeTexture, (TextureID texture), ;)                                           \
    X((_, G, M, C), void, UploadTexture2D, (TextureID texture, int dim, const uint8_t* data, int dataSize,           \
      int width, int height, int format, int mipCount, uint32_t uploadFlags, int reserved, int colorSpace), = 0;)    \
    /* A one-level texture whose every byte is the fill byte, without the bytes being passed; the                    \
       device may fill it only when it is first used (a copy that covers it never pays for the fill).                \
       False (nothing changed) where the device cannot, so the caller uploads the bytes instead. */                  \
    X((_, G, _, _), bool, UploadFilledTexture2D, (TextureID /*texture*/, int /*width*/, int /*height*/,              \
      int /*format*/, uint8_t /*fill*/, int /*colorSpace*/), { return false; })                                      \
    X((_, G, M, C), void, UploadTextureSubData2D, (TextureID texture, const uint8_t* data, int dataSize,             \
      int mipLevel, int x, int y, int width, int height, int format, int colorSpace), = 0;)                          \
    X((_, G, M, C), void, UploadTextureCube, (TextureID texture, const uint8_t* data, int ignored, int faceDataSize, \
      int size, int format, int mipCount, uint32_t flags, int colorSpace), = 0;)                                     \
    X((_, G, M, C), void, UploadTexture3D, (TextureID texture, const uint8_t* data, int dataSize, int width,         \
      int height, int depth, int format, int mipCount, uint32_t flags), = 0;)                                        \
    X((_, G, M, _), void, DeleteTexture, (TextureID texture), = 0;)                                                  \
    X((_, _, _, C), int, RunSyncQuery, (uint64_t /*handle*/, int /*a*/, int /*b*/, int /*c*/, int /*d*/, int /*e*/), \
      { return 1; })                                                                                                 \
    X((_, _, _, C), void, UploadRawData, (uint64_t /*handle*/, int /*a*/, int /*b*/, int /*c*/,                      \
      const void* /*data*/, uint32_t /*size*/, int /*last*/), {})                                                    \
    /* Frames, context and threads. */                                                                               \
    X((_, G, M, C), bool, IsPresentHandledExternally, () const, = 0;)                                                \
    X((_, G, M, C), void, BeginFrame, (), = 0;)                                                                      \
    X((_, G, M, C), void, EndFrame, (), = 0;)                                                                        \
    X((_, G, M, C), void, PresentFrameImpl, (), = 0;)                                                                \
    X((_, _, _, C), void, PresentFrame, (const void* /*presentRecord*/), { PresentFrameImpl(); })                    \
    X((_, G, M, C), bool, IsValidState, (), = 0;)                                                                    \
    X((_, G, _, C), bool, HandleInvalidState, (), { return true; })                                                  \
    X((_, _, _, C), void, ResetDynamicResources, (), {})                                                             \
    X((_, G, M, C), void, FinishRendering, (), = 0;)                                                                 \
    X((_, _, _, C), uint64_t, InsertCPUFence, (), { return 0; })                                                     \
    X((_, _, _, C), uint64_t, GetNextCPUFence, (), { return 0; })                                                    \
    X((_, _, _, C), void, WaitOnCPUFence, (uint64_t /*fence*/), {})                                                  \
    X((_, G, _, C), void, AcquireThreadOwnership, (), {})                                                            \
    X((_, G, _, C), void, ReleaseThreadOwnership, (), {})                                                            \
    /* Immediate mode. */                                                                                            \
    X((_, _, _, _), void, ImmediateShape, (int shape, float x, float y, float z, float size), ;)                     \
    X((_, _, _, _), void, ImmediateVertex, (float x, float y, float z), ;)                                           \
    X((_, _, _, _), void, ImmediateNormal, (float x, float y, float z), ;)                                           \
    X((_, _, _, _), void, ImmediateColor, (float r, float g, float b, float a), ;)                                   \
    X((_, _, _, _), void, ImmediateTexCoordAll, (float x, float y, float z), ;)                                      \
    X((_, _, _, _), void, ImmediateTexCoord, (int unit, float x, float y, float z), ;)                               \
    X((_, _, _, C), void, ImmediateBegin, (int topology, const ShaderChannelBindings* bindings), ;)                  \
    X((_, _, _, C), void, ImmediateEnd, (), ;)                                                                       \
    /* Readback. */                                                                                                  \
    X((_, G, M, C), bool, CaptureScreenshot, (int x, int y, int width, int height, uint8_t* rgba32), = 0;)           \
    X((_, G, M, C), bool, ReadbackImage, (const ImageView& image, int x, int y, int width, int height, int destX,    \
      int destY), = 0;)                                                                                              \
    X((_, G, M, _), void, GrabIntoRenderTexture, (RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y,  \
      int width, int height), = 0;)                                                                                  \
    /* A rectangle of the bound colour target copied on the device into a texture made its size, with                \
       no trip through memory; false (nothing changed) where the device cannot, so the caller reads                  \
       back instead. */                                                                                              \
    X((_, G, _, _), bool, CopyFramebufferIntoTexture, (TextureID /*texture*/, int /*format*/, int /*colorSpace*/,    \
      int /*x*/, int /*y*/, int /*width*/, int /*height*/), { return false; })                                       \
    /* A texture's level 0 read back into an image of its size and format. */                                        \
    X((_, G, _, _), bool, ReadbackTexture, (TextureID /*texture*/, const ImageView& /*image*/), { return false; })   \
    /* Draw-call hooks. */                                                                                           \
    X((_, G, M, C), void, BeforeDrawCall, (), = 0;)                                                                  \
    X((_, _, _, _), void, AfterDrawCall, (), {})                                                                     \
    X((_, G, _, C), void, RestoreStateAfterExternalRendering, (uint64_t /*argument*/), {})                           \
    /* Statistics. */                                                                                                \
    X((_, _, _, C), void, ResetFrameStats, (), ;)                                                                    \
    X((_, _, _, C), void, BeginFrameStats, (), ;)                                                                    \
    X((_, _, _, C), void, EndFrameStats, (), ;)                                                                      \
    X((_, _, _, C), void, SaveStats, (), ;)                                                                          \
    X((_, _, _, C), void, RestoreStats, (), ;)                                                                       \
    X((_, _, _, C), void, SynchronizeStats, (), {})                                                                  \
    /* Miscellaneous. */                                                                                             \
    X((_, _, M, C), void, SetGlobalDepthBias, (float bias, float slopeBias), ;)                                      \
    X((_, G, M, _), void, SetTextureName, (TextureID /*texture*/, const char* /*name*/), {})                         \
    X((_, G, M, _), void, SetRenderSurfaceName, (RenderSurfaceBase* /*surface*/, const char* /*name*/), {})          \
    X((_, G, M, _), void, SetVertexBufferName, (VertexBuffer* /*buffer*/, const char* /*name*/), {})                 \
    X((_, G, M, _), void, SetIndexBufferName, (IndexBuffer* /*buffer*/, const char* /*name*/), {})                   \
    X((_, G, M, _), void, SetGpuProgramName, (GpuProgram* /*program*/, const char* /*name*/), {})                    \
    X((_, G, M, _), int, GetCurrentTargetWidth, () const, { return 0; })                                             \
    X((_, G, M, _), int, GetCurrentTargetHeight, () const, { return 0; })                                            \
    X((_, _, _, _), void, ReservedHookA, (), {})                                                                     \
    X((_, _, _, _), void, ReservedHookB, (), {})                                                                     \
    X((_, _, _, _), void, CalculateDeviceProjectionMatrix, (Matrix4x4f& m, bool usesOpenGLDepthRange,                \
      bool invertY) const, ;)                                                                                        \
    X((_, G, M, C), void, ReloadResources, (), = 0;)                                                                 \
    X((_, G, _, C), int, GetDefaultRTFormat, () const, { return 0; })                                                \
    X((_, G, _, C), int, GetDefaultHDRRTFormat, () const, { return 2; })                                             \
    X((_, _, M, C), void*, GetNativeGfxDevice, (), { return nullptr; })                                              \
    X((_, G, M, C), void*, GetNativeTexturePointer, (TextureID /*texture*/), { return nullptr; })                    \
    X((_, G, _, C), int32_t, GetNativeTextureID, (TextureID texture), ;)                                             \
    X((_, _, _, _), void, IssuePluginEvent, (int eventID), ;)                                                        \
    /* Compute. */                                                                                                   \
    X((_, _, _, _), ComputeBufferID, CreateComputeBufferID, (), ;)                                                   \
    X((_, _, _, _), void, FreeComputeBufferID, (ComputeBufferID /*id*/), {})                                         \
    X((_, G, _, C), void, SetComputeBufferData, (ComputeBufferID /*id*/, const void* /*data*/, uint32_t /*size*/),   \
      {})                                                                                                            \
    X((_, G, _, C), void, GetComputeBufferData, (ComputeBufferID /*id*/, void* /*destination*/, uint32_t /*size*/),  \
      {})                                                                                                            \
    X((_, G, _, _), void, CopyComputeBufferCount, (ComputeBufferID /*source*/, ComputeBufferID /*destination*/,      \
      uint32_t /*offset*/), {})                                                                                      \
    X((_, G, _, _), void, SetRandomWriteTargetTexture, (int /*index*/, TextureID /*texture*/), {})                   \
    X((_, G, _, _), void, SetRandomWriteTargetBuffer, (int /*index*/, ComputeBufferID /*buffer*/), {})               \
    X((_, G, _, _), void, ClearRandomWriteTargets, (), {})                                                           \
    X((_, G, _, C), ComputeProgramHandle*, CreateComputeProgram, (const uint8_t* /*code*/, uint32_t /*size*/),       \
      { return nullptr; })                                                                                           \
    X((_, G, _, C), void, DestroyComputeProgram, (ComputeProgramHandle*& /*program*/), {})                           \
    /* The program's value uniforms, uniform blocks, textures, images and storage buffers; with the                  \
       update flag the lists are updated by name instead of being filled afresh. */                                  \
    X((_, G, _, _), void, ResolveComputeProgramResources, (ComputeProgramHandle* /*program*/,                        \
      ComputeProgramResources& /*resources*/, std::vector<ComputeConstantBufferInfo>& /*constantBuffers*/,           \
      std::vector<ComputeUniformDesc>& /*values*/, bool /*update*/), {})                                             \
    X((_, G, _, C), void, CreateComputeConstantBuffers, (unsigned /*count*/, const uint32_t* /*sizes*/,              \
      ComputeBufferID* /*outBuffers*/), {})                                                                          \
    X((_, G, _, C), void, DestroyComputeConstantBuffers, (unsigned /*count*/, const ComputeBufferID* /*buffers*/),   \
      {})                                                                                                            \
    X((_, G, _, _), void, CreateComputeBuffer, (ComputeBufferID /*id*/, uint32_t /*count*/, uint32_t /*stride*/,     \
      uint32_t /*flags*/), {})                                                                                       \
    X((_, G, _, C), void, DestroyComputeBuffer, (ComputeBufferID /*id*/), {})                                        \
    X((_, _, _, _), void, SetComputeProgramUniform, (ComputeProgramHandle* /*program*/, int /*index*/,               \
      const void* /*data*/), {})                                                                                     \
    /* Uploads size bytes of data to the program's uniform; the size must hold a × b × array size                    \
       values. */                                                                                                    \
    X((_, G, _, C), void, SetComputeProgramUniform, (ComputeProgramHandle* /*program*/,                              \
      const ComputeUniformDesc& /*uniform*/, uint32_t /*size*/, const void* /*data*/), {})                           \
    /* For each buffer with a binding point that is not negative: when its bit of the dirty mask is                  \
       set, its size bytes at data + offset are uploaded; then it is bound to the binding point. */                  \
    X((_, G, _, C), void, UpdateComputeConstantBuffers, (unsigned /*count*/, const ComputeBufferID* /*buffers*/,     \
      uint32_t /*dirtyMask*/, uint32_t /*dataSize*/, const void* /*data*/, const uint32_t* /*sizes*/,                \
      const uint32_t* /*offsets*/, const int32_t* /*bindPoints*/), {})                                               \
    X((_, G, _, C), void, UpdateComputeResources, (unsigned /*textureCount*/,                                        \
      const ComputeTextureResource* /*textures*/, unsigned /*samplerCount*/, const int32_t* /*samplers*/,            \
      unsigned /*bufferCount*/, const ComputeBufferResource* /*buffers*/, unsigned /*writeCount*/,                   \
      const ComputeWriteResource* /*writes*/), {})                                                                   \
    X((_, _, _, C), void, UpdateComputeState, (ComputeProgramHandle*& /*program*/), {})                              \
    X((_, G, _, C), void, DispatchComputeProgram, (ComputeProgramHandle* /*program*/, unsigned /*x*/,                \
      unsigned /*y*/, unsigned /*z*/), {})                                                                           \
    X((_, G, _, _), void, DrawNullGeometry, (int /*topology*/, int /*vertexCount*/, int /*instanceCount*/), {})      \
    /* Draw arguments (count, instances, first, 0) from a compute buffer. */                                         \
    X((_, G, _, _), void, DrawNullGeometryIndirect, (int /*topology*/, ComputeBufferID /*arguments*/,                \
      uint32_t /*offset*/), {})                                                                                      \
    /* Hooks and the device's identity. */                                                                           \
    X((_, _, _, _), void, SetStereoEye, (int /*eye*/), {})                                                           \
    X((_, _, _, C), int, ModuleHookA, (int value), ;)                                                                \
    X((_, _, _, C), int, ModuleHookB, (int value), ;)                                                                \
    X((_, _, _, C), int, ModuleHookC, (int value), ;)                                                                \
    X((_, _, _, C), bool, IsThreadable, () const, { return true; })                                                  \
    /* The GfxDeviceClass bits of the device's class and of its bases; a caller that finds a bit may                 \
       static_cast to that class. */                                                                                 \
    X((T, G, _, C), uint32_t, GetDeviceClasses, () const, { return 0; })                                             \
    X((_, _, _, C), uint32_t, GetDeviceKey, () const, { return m_DeviceKey; })                                       \
    X((_, _, _, _), int, QueryReserved, (), { return 0; })                                                           \
    X((_, _, _, C), bool, SetTargetDisplay, (int /*display*/), { return false; })                                    \
    X((_, G, M, C), DynamicVBO*, CreateDynamicVBO, (), = 0;)

// The calls GfxThreadableDevice adds.
#define VELTO_GFX_THREADABLE_CALLS(X)                                                                                \
    X((_, _, _, _), void, ThreadStarted, (bool /*onRenderThread*/), {})                                              \
    X((_, _, _, _), bool, IsCombineModeSupported, (uint32_t /*combiner*/), { return true; })                         \
    /* Up to four stages: textures and colours hold one entry per stage (either may be null). */                     \
    X((_, G, M, C), void, SetTextureCombinersThreadable, (TextureCombinersHandle* combiners,                         \
      const TextureCombinerTexture* textures, const Vector4f* colors), = 0;)                                         \
    X((_, G, M, C), void, SetShadersThreadable, (GpuProgram* const programs[kShaderStageCount],                      \
      const GpuProgramParameters* const params[kShaderStageCount],                                                   \
      const uint8_t* const values[kShaderStageCount]), = 0;)                                                         \
    /* While a display list is recorded: the values with the places in each stage's block that later                 \
       plays refresh (offsets from the stage's block; a null entry means none) and whether a value                   \
       could not be found at all. */                                                                                 \
    X((_, _, _, C), void, SetShadersThreadableRecorded, (GpuProgram* const programs[kShaderStageCount],              \
      const GpuProgramParameters* const params[kShaderStageCount], const uint8_t* const values[kShaderStageCount],   \
      const GfxPatchInfo* const /*patches*/[kShaderStageCount],                                                      \
      bool /*missing*/), { SetShadersThreadable(programs, params, values); })

// A call declared as the interface's virtual.
#define VELTO_GFX_DECLARE(who, ret, name, params, ...) virtual ret name params __VA_ARGS__

// The override declarations of the class at a place: T, G, M or C.
#define VELTO_GFX_OVERRIDES(place) \
    VELTO_GFX_DEVICE_CALLS(VELTO_GFX_OVERRIDE_##place) VELTO_GFX_THREADABLE_CALLS(VELTO_GFX_OVERRIDE_##place)
#define VELTO_GFX_OVERRIDE_T(who, ret, name, params, ...) VELTO_GFX_IF(VELTO_GFX_PLACE_T who, ret name params override;)
#define VELTO_GFX_OVERRIDE_G(who, ret, name, params, ...) VELTO_GFX_IF(VELTO_GFX_PLACE_G who, ret name params override;)
#define VELTO_GFX_OVERRIDE_M(who, ret, name, params, ...) VELTO_GFX_IF(VELTO_GFX_PLACE_M who, ret name params override;)
#define VELTO_GFX_OVERRIDE_C(who, ret, name, params, ...) VELTO_GFX_IF(VELTO_GFX_PLACE_C who, ret name params override;)
#define VELTO_GFX_PLACE_T(t, g, m, c) t
#define VELTO_GFX_PLACE_G(t, g, m, c) g
#define VELTO_GFX_PLACE_M(t, g, m, c) m
#define VELTO_GFX_PLACE_C(t, g, m, c) c
// The declaration when the mark is the place's letter, nothing for _.
#define VELTO_GFX_IF(mark, ...) VELTO_GFX_IF_(mark, __VA_ARGS__)
#define VELTO_GFX_IF_(mark, ...) VELTO_GFX_IF_##mark(__VA_ARGS__)
#define VELTO_GFX_IF__(...)
#define VELTO_GFX_IF_T(...) __VA_ARGS__
#define VELTO_GFX_IF_G(...) __VA_ARGS__
#define VELTO_GFX_IF_M(...) __VA_ARGS__
#define VELTO_GFX_IF_C(...) __VA_ARGS__
