// GfxDeviceMetal: the graphics device over Metal, reached only through the Metal object
// interfaces (on Linux the recording stand-in of Platform/Metal). One command buffer a frame,
// render passes opened lazily on the active targets, pipeline and depth-stencil states cached by
// key, shader constants in a ring of shared buffers, and fixed-function state emulated by
// generated shading-language text.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Metal/MetalObjects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"
#include "Runtime/GfxDeviceMetal/FixedFunctionMetal.h"

class GpuProgramMetal;

// A render surface of this device: the shared record plus its flags and textures.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    enum Flags : uint32_t
    {
        kFlagMipmapped = 0x02,
        kFlagSRGB = 0x04,
        kFlagNoStorage = 0x40,
        kFlagGenerateMips = 0x80,
    };
    int32_t reserved = 0;
    uint32_t flags = 0;
    mtl::Ref<mtl::Texture> texture;
    // The resolve texture of a multisampled colour surface, the stencil texture of a depth surface.
    mtl::Ref<mtl::Texture> secondTexture;
};

enum MetalClassIndex
{
    kMTLDepthStencilDescriptor = 0,
    kMTLStencilDescriptor,
    kMTLRenderPipelineDescriptor,
    kMTLRenderPipelineColorAttachmentDescriptor,
    kMTLRenderPassDescriptor,
    kMTLRenderPassAttachmentDescriptor,
    kMTLRenderPassColorAttachmentDescriptor,
    kMTLRenderPassDepthAttachmentDescriptor,
    kMTLRenderPassStencilAttachmentDescriptor,
    kMTLSamplerDescriptor,
    kMTLVertexDescriptor,
    kMTLVertexAttributeDescriptor,
    kMTLVertexBufferLayoutDescriptor,
    kMTLTextureDescriptor,
    kMetalClassCount
};
extern const char* const kMetalClassNames[kMetalClassCount];

enum MetalPassState { kMetalPassTargetsSet = 0, kMetalPassOpen = 1, kMetalPassEnded = 2 };

// The process-wide state every Metal operation shares.
struct MetalDeviceState
{
    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> commandQueue;
    mtl::Ref<mtl::CommandBuffer> commandBuffer;
    mtl::Ref<mtl::RenderCommandEncoder> renderEncoder;
    std::atomic<uint32_t> frameCounter{0};
    // Written by the completion handler on the platform's thread.
    std::atomic<int32_t> completedFrame{0};
    mtl::Ref<mtl::Class> classes[kMetalClassCount];
    RenderTargetDesc activeTargets;
    RectInt viewport, scissor;
    int32_t passState = kMetalPassTargetsSet;
    RenderSurfaceMetal backBufferColor, backBufferDepth;
};
MetalDeviceState& GetMetalDeviceState();

// The display the shell presents through: screen size, the drawable's surfaces and the present
// callback. The default is a stand-in display of the given size with a new drawable each frame.
struct MetalPresentRecord
{
    uint64_t timing[7];
    uint64_t deviceStats[2];
    int32_t timingCount, batches;
    uint64_t reserved0;
    int32_t drawCalls, primitives, vertices;
    uint64_t reserved1;
    int32_t counters[8];
};
struct MetalDisplayHooks
{
    void (*initMainScreenRendering)(int* width, int* height);
    void (*startFrameRendering)();
    RenderSurfaceMetal* (*getMainColorSurface)();
    RenderSurfaceMetal* (*getMainDepthSurface)();
    void (*presentFrame)(const MetalPresentRecord& record);
    // Gives the frame's drawable back once the frame is ended on the displays.
    void (*endFrameRendering)();
};
const MetalDisplayHooks& GetMetalDisplayHooks();
void SetMetalStandInScreenSize(int width, int height);
// What the stand-in display last received.
const MetalPresentRecord& GetLastMetalPresentRecord();
int GetMetalPresentCount();

// ---- Constant ring ---------------------------------------------------------------------------
enum { kMetalConstantBufferSize = 524288, kMetalConstantRingCount = 4 };
struct MetalConstantRing
{
    int32_t blockStart = 0;
    int32_t stageOffsets[kShaderStageCount] = {};
    // What each stage reserved in the current block; writes never pass it.
    int32_t stageSizes[kShaderStageCount] = {};
    int32_t blockSize = 0;
    mtl::Ref<mtl::Buffer> buffers[kMetalConstantRingCount];
    uint8_t* contents = nullptr;
    int32_t currentIndex = kMetalConstantRingCount - 1;
    int32_t frameOfUse[kMetalConstantRingCount] = {};
};

// ---- Texture records -------------------------------------------------------------------------
struct MetalTextureRecord
{
    mtl::Texture* texture; // strong: the record holds one reference
    uint32_t zero;
    uint8_t filter, wrap, anisotropy, flags;
};
static_assert(sizeof(MetalTextureRecord) == 16, "texture records are 16 bytes, 255 to a 4 KiB block");

// Records pooled 255 to a 4096-byte block.
class MetalTextureRecordPool
{
public:
    ~MetalTextureRecordPool();
    MetalTextureRecord* Allocate();
    void Free(MetalTextureRecord* record);
    int BlockCount() const;
    // The block index a record sits in, -1 when none.
    int BlockOf(const MetalTextureRecord* record) const;
    struct Block;

private:
    Block* m_First = nullptr;
    Block* m_Current = nullptr;
};
MetalTextureRecordPool& GetMetalTextureRecordPool();

// Upload counters among the device statistics' first counters.
enum MetalUploadCounter { kIndexUploads = 0, kIndexUploadBytes = 1, kVertexUploads = 2, kVertexUploadBytes = 3 };

// ---- Buffers and declarations ----------------------------------------------------------------
template<class Base>
struct BufferMetalImpl : Base
{
    int32_t lastUsage = 0;
    int32_t lastMode = 0;
    uint32_t bufferSize = 0;
    mtl::Ref<mtl::Buffer> buffer;
};
typedef BufferMetalImpl<VertexBuffer> VertexBufferMetal;
typedef BufferMetalImpl<IndexBuffer> IndexBufferMetal;

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelLayout& l) : layout(l) {}
    VertexChannelLayout layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// ---- State cache keys ------------------------------------------------------------------------
struct MetalPipelineKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const DeviceBlendState* blend;
    ShaderChannelBindings bindings;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    uint32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t fixedFunctionLayout;
    uint8_t needsDefaultAttributes;
};
static_assert(sizeof(MetalPipelineKey) == 160, "the pipeline key is compared as 160 bytes");

struct MetalDepthStencilKey
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    uint8_t invertProjection;
    uint8_t zero[7];
};
static_assert(sizeof(MetalDepthStencilKey) == 24, "the depth-stencil key is compared as 24 bytes");

template<class T>
struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return memcmp(&a, &b, sizeof(T)) < 0; }
};

// Stand-in for the combiner stage records of a fixed-function pass.
struct MetalTextureCombinerStage
{
    Vector4f constantColor;
    Vector4f scaleOffset;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    uint8_t dimension;
    uint8_t usesLightmapScaleOffset;
};

// The translations of engine values into Metal values.
uint64_t MetalBlendFactor(int engine);
uint64_t MetalBlendOperation(int engine);
uint64_t MetalCompareFunction(int engine);
uint64_t MetalVertexFormat(int channelFormat, int dimension);
// Metal pixel format of an engine texture format and the format its data are uploaded in.
uint64_t MetalPixelFormatForTexture(int format, bool sRGB, int* uploadFormat);
uint64_t MetalPixelFormatForRenderTexture(int format, bool sRGB);
int MetalReadbackFormat(uint64_t pixelFormat);
// Mip levels kept of a texture: levels smaller than one block of the format are dropped.
int MetalTextureLevelCount(int format, bool cube, int mipCount);

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(const mtl::Ref<mtl::Device>& device);
    ~GfxDeviceMetal() override;

    // The device calls of GfxDeviceCalls.h marked M.
    VELTO_GFX_OVERRIDES(M)

    // ---- State caches
    mtl::Ref<mtl::RenderPipelineState> MetalGetPipelineState(const MetalPipelineKey& key);
    mtl::Ref<mtl::DepthStencilState> MetalGetDepthStencilState(const MetalDepthStencilKey& key);
    mtl::Ref<mtl::SamplerState> MetalGetSamplerState(const uint8_t samplerKey[8]);
    size_t GetPipelineCacheSize() const { return m_PipelineCache.size(); }
    size_t GetDepthStencilCacheSize() const { return m_DepthStencilCache.size(); }
    size_t GetSamplerCacheSize() const { return m_SamplerCache.size(); }

    // ---- Constants and programs
    // Writes a program's values into its stage's area of the current block.
    void MetalApplyProgramValues(const GpuProgramMetal& program, const GpuProgramParameters& params,
                                 const uint8_t* values);
    const MetalConstantRing& GetConstantRing() const { return m_Ring; }
    void MetalConstantRingStart();
    GpuProgram* GetBoundProgram(int stage) const { return m_Programs[stage]; }

    // ---- Textures
    void MetalRegisterTexture(TextureID texture, const mtl::Ref<mtl::Texture>& tex);
    void MetalUnregisterTexture(TextureID texture);
    mtl::Ref<mtl::Texture> MetalGetTextureForID(TextureID texture) const;
    const MetalTextureRecord* FindTextureRecord(TextureID texture) const;

    // ---- Fixed-function state
    // The state key of the current fixed-function state for a draw with these bindings.
    FixedFunctionStateMetal BuildFixedFunctionState(const ShaderChannelBindings& bindings) const;
    const GfxMaterialParams& GetMaterial() const { return m_Material; }
    int GetEnabledLightCount() const { return m_LightCount; }
    int GetCombinerCount() const { return m_CombinerCount; }
    const MetalTextureCombinerStage& GetCombinerStage(int i) const { return m_Combiners[i]; }

    // Shared with the frame entry points.
    void MetalBeginRenderPass(int clearFlags, const float color[4], float depth, int stencil);
    void MetalEnsureRenderPass();
    void MetalEndRenderPass();
    void MetalApplyRenderTargets(const RenderTargetDesc& desc);
    void MetalApplyViewport(const RectInt& rect);
    void MetalApplyScissor(const RectInt& rect);
    const mtl::Ref<mtl::Buffer>& GetDefaultAttributeBuffer() const { return m_DefaultAttributes; }

private:
    friend void MetalStartFrameRendering(RenderSurfaceMetal*, RenderSurfaceMetal*);
    void MetalConstantRingNextBuffer();
    void MetalConstantRingBeginLayout();
    void MetalConstantRingReserve(int stage, int bytes);
    void MetalConstantRingEndLayout();
    void MetalConstantRingCarryForward();
    void MetalConstantRingBind(int stage);
    void MetalApplyShaderProperties(const ShaderPropertyBlock& block, const GpuProgramParameters& params, int stage);
    void ApplyRasterState();
    bool MetalBindTexture(int stage, int unit, int samplerUnit, TextureID texture);
    void MetalUploadTexture(TextureID texture, int kind, int format, const uint8_t* data, int dataSize,
                            int sliceSize, int width, int height, int depth, int mipCount, bool sRGB);
    bool MetalReadbackSurface(RenderSurfaceMetal* surface, int x, int y, int width, int height,
                              std::vector<uint8_t>& pixels, int& format);
    void KeepContentsOfActiveTargets();
    void EnsureFixedFunctionPrograms(const ShaderChannelBindings& bindings);

    // Transforms.
    Matrix4x4f m_World, m_ProjectionAsGiven;
    mutable Matrix4x4f m_WorldView;
    mutable uint32_t m_MatrixDirty = 0;
    MetalConstantRing m_Ring;
    GpuProgram* m_Programs[kShaderStageCount] = {};
    const GpuProgramParameters* m_ProgramParams[kShaderStageCount] = {};
    std::map<MetalPipelineKey, mtl::Ref<mtl::RenderPipelineState>, BytewiseLess<MetalPipelineKey>> m_PipelineCache;
    std::map<MetalDepthStencilKey, mtl::Ref<mtl::DepthStencilState>, BytewiseLess<MetalDepthStencilKey>>
        m_DepthStencilCache;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    bool m_RasterDirty = true, m_DepthStencilDirty = true;
    int32_t m_StencilRef = -1;
    mtl::Buffer* m_StreamBuffers[4] = {};
    int64_t m_StreamOffsets[4] = {-1, -1, -1, -1};
    TextureID m_BoundTextures[kShaderStageCount][32];
    bool m_TexturesDirty = true;
    mtl::RenderPipelineState* m_LastPipeline = nullptr;
    std::map<BlendStateDesc, DeviceBlendState, BytewiseLess<BlendStateDesc>> m_BlendStates;
    std::map<DepthStateDesc, DeviceDepthState, BytewiseLess<DepthStateDesc>> m_DepthStates;
    std::map<StencilStateDesc, DeviceStencilState, BytewiseLess<StencilStateDesc>> m_StencilStates;
    std::map<RasterStateDesc, DeviceRasterState, BytewiseLess<RasterStateDesc>> m_RasterStates;
    VertexDeclarationCacheMetal m_VertexDeclarations;
    RectInt m_Viewport, m_Scissor;
    std::map<uint64_t, mtl::Ref<mtl::SamplerState>> m_SamplerCache;
    mtl::Ref<mtl::Buffer> m_DefaultAttributes;
    ChannelInfo m_DefaultChannel = {4, 0, 0, 4};
    int32_t m_LastFrameID = -1;
    bool m_OddNegativeScale = false;
    bool m_Wireframe = false;
    // Fixed-function state.
    MetalTextureCombinerStage m_Combiners[4] = {};
    int m_CombinerCount = 0;
    GfxMaterialParams m_Material = {};
    int m_LightTypes[8] = {};
    int m_LightCount = 0;
    int m_ColorMaterial = 0;
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;
    bool m_VertexColorPresent = false;
    std::map<TextureID, MetalTextureRecord*> m_Textures;
};

// The one Metal device, while it exists.
GfxDeviceMetal* GetMetalDevice();

// Creation (renderer 16): null when the shell has no Metal device.
GfxDevice* CreateGfxDeviceMetal(int level);
void InitMetalCaps(const mtl::Ref<mtl::Device>& device);

// Entry points of the shell's frame and present path.
void MetalStartFrameRendering(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
mtl::Ref<mtl::CommandBuffer> MetalEndFrameCommandBuffer();
mtl::Ref<mtl::CommandBuffer> MetalGetCurrentCommandBuffer();
void MetalSetBackBufferSurfaces(const RenderSurfaceMetal* color, const RenderSurfaceMetal* depth);
void MetalEnsureCommandBuffer();

// Shell bridge helpers: a surface record without storage (the shell's drawable surfaces) of the
// description's size and back-buffer flag; its release; and a shell texture registered for a
// surface (under the surface's texture identifier, or a new one), answering the identifier.
RenderSurfaceMetal* MetalCreateSurfaceWithoutStorage(const RenderSurfaceBase& description, bool color);
void MetalFreeSurface(RenderSurfaceMetal* surface);
TextureID MetalRegisterShellTexture(RenderSurfaceMetal* surface, const mtl::Ref<mtl::Texture>& texture);

struct MetalFinalBlitState
{
    mtl::Ref<mtl::Function> vertexFunction, fragmentFunction;
    mtl::Ref<mtl::Buffer> quadVertices, quadIndices;
    mtl::Ref<mtl::RenderPipelineState> pipeline;
    mtl::Ref<mtl::VertexDescriptor> vertexDescriptor;
    mtl::Ref<mtl::Texture> target;
    bool compiled = false;
};
extern const char* const kMetalFinalBlitSource;
bool MetalPrepareFinalBlit(MetalFinalBlitState& state, const mtl::Ref<mtl::Device>& device,
                           const RenderSurfaceMetal* target);
void MetalFinalBlit(MetalFinalBlitState& state, const mtl::Ref<mtl::Device>& device, TextureID source);
// The shell's one final-blit record.
MetalFinalBlitState& GetFinalBlitResources();
// Releases the record's six Metal objects (vertex descriptor, pipeline, index and vertex buffers,
// fragment and vertex functions, in that order); the target it was made for is not owned and
// stays. Registered to run at exit the first time the present path prepares the blit.
void ReleaseFinalBlitResources();
void ReleaseFinalBlitResources(MetalFinalBlitState& state);
// Binds a Metal texture object to a texture identifier (the back-buffer texture's binding).
void MetalBindNativeTexture(TextureID texture, intptr_t metalTexture, int flag);

// Writes components floats as a constant of the data type (0 float, 1 int, 2 bool, 3 half, 4
// 16-bit int); answers the bytes written.
int MetalWriteConstant(uint8_t* destination, int dataType, const float* source, int components);

// Run-time compilation: logs errors with the full source; the library may be nil.
mtl::Ref<mtl::Library> CompileMetalLibrary(const std::string& source);

// Doors to the layers above the device: the camera registry's window rectangle, and the clear
// drawn as a quad (a partial clear inside an open pass). Both default to the engine's own.
typedef void (*MetalWindowRectSetter)(int x, int y, int width, int height);
void SetMetalWindowRectSetter(MetalWindowRectSetter setter);
void SetMetalWindowRect(int x, int y, int width, int height);
// The player's frame timing (seven tick counts and the fixed-step count) for the present record.
typedef void (*MetalFrameTimingProvider)(uint64_t ticks[7], int32_t& fixedSteps);
void SetMetalFrameTimingProvider(MetalFrameTimingProvider provider);
typedef void (*MetalClearQuadDrawer)(int clearFlags, const float color[4], float depth, int stencil);
void SetMetalClearQuadDrawer(MetalClearQuadDrawer drawer);
void MetalClearWithQuad(int clearFlags, const float color[4], float depth, int stencil);

void RegisterMetalDevice();
