// GfxDeviceGLES: the OpenGL ES device: state objects interned and compared by pointer, buffers,
// vertex declarations, framebuffers keyed by their attachments, render surfaces, textures,
// GLSL programs, the per-draw step, readback and present.
#pragma once

#include <map>
#include <string>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"
#include "Runtime/GfxDeviceGLES/FixedFunctionGLES.h"
#include "Runtime/GfxDeviceGLES/FramebufferLayerGLES.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"
#include "Runtime/Shaders/ParserModel.h"

class GlslGpuProgramGLES;
class FixedFunctionProgramGLES;
class EAGLContext;

// What CreateTextureCombiners answers: the shader's fixed-function texture stages.
struct TextureCombinersHandle
{
    int stageCount = 0;
    std::vector<Prismor::ParserTextureStage> stages;
};

struct VertexBufferGLES : VertexBuffer { DrawBufferGLES gl{false}; };
struct IndexBufferGLES : IndexBuffer { DrawBufferGLES gl{true}; };

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelLayout& layout) : layout(layout) {}
    VertexChannelLayout layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return new VertexDeclarationGLES(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* d) override { delete d; }
};

struct TextureGLES
{
    uint32_t name = 0;
    int32_t dim = 2;
    int32_t width = 0, height = 0, depth = 1;
    int32_t format = 0;
    int32_t mipCount = 1;
    uint32_t internalFormat = 0;
    bool external = false;
    // Storage made without data whose every byte is still to be set to fillByte before first use.
    bool fillPending = false;
    uint8_t fillByte = 0;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    bool Init(int level, int maxLevel);

    // The device calls of GfxDeviceCalls.h marked G. Skinning needs OpenGL ES 3 (transform
    // feedback: no pose buffers below), compute OpenGL ES 3.1, indirect draws level 3.
    VELTO_GFX_OVERRIDES(G)
    // The uniform overload by index is the base's; it stays callable on this class.
    using GfxThreadableDevice::SetComputeProgramUniform;

    GlLayerGLES& GetGL() { return m_GL; }
    FramebufferLayerGLES& GetFramebufferLayer() { return m_Framebuffers; }
    // A GL clear of the bound framebuffer whatever the write masks and scissor are.
    void ClearBuffers(uint32_t mask, const float color[4], float depth, int stencil);
    // The texture's record; a fill still owed to its storage is made first, as any use sees it.
    const TextureGLES* FindTexture(TextureID texture);

    // Compute: random-write targets and memory barriers. The GL name of a compute constant buffer
    // (0 for none).
    uint32_t GetComputeConstantBufferName(ComputeBufferID id) const;
    // Barrier kinds 0-12 (vertex attributes ... shader storage); a barrier covers a write when its
    // recorded time is not older than the write time.
    void ImmediateBarrier(int kind, uint64_t writeTime);
    void DeferredBarrier(int kind, uint64_t writeTime);
    void FlushBarriers();
    uint64_t GetBarrierClock() const { return m_BarrierClock; }
    void SetBarrierClockForTests(uint64_t clock) { m_BarrierClock = clock; }
    uint32_t GetPendingBarriers() const { return m_PendingBarriers; }
    uint32_t GetBarrierMask() const { return m_BarrierMask; }
    uint64_t GetImageWriteTime(TextureID texture) const;
    int GetRandomWriteTargetCount() const { return m_RandomWriteHighest + 1; }
    uint32_t GetComputeBufferName(ComputeBufferID id) const;
    // A program's storage block at binding reads this compute buffer in the next draws.
    void SetDrawStorageBuffer(int binding, ComputeBufferID buffer);

    // Deletes the skinning programs, their vertex shaders and the shared fragment shader.
    void ReleaseSkinningPrograms();
    size_t GetSkinningProgramCount() const { return m_SkinningPrograms.size(); }
    size_t GetQueuedSkinJobCount() const { return m_SkinJobs.size(); }
    // The vertex text of a skinning program (channel mask bits 0, 1, 7; method kind 0-2).
    static std::string MakeSkinningVertexText(uint32_t boneCapacity, int bonesPerVertex, uint32_t channelMask, int methodKind);

    uint32_t GetFrameIndex() const { return m_FrameIndex; }
    void ReleaseDeviceResources();
    // Attribute pointers through the layer's descriptor cache (kind 0 float, 1 normalised, 2 integer).
    void SetVertexAttribPointer(int location, uint32_t buffer, int kind, int components, int format,
                                uint32_t stride, uintptr_t offset);
    void DisableVertexAttribute(int location);
    // Someone bound a program behind the device's back (the blitter): no GLSL program is current.
    void ForgetCurrentProgram()
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
        m_FFProgram = nullptr;
        m_TransformDirty = kAllTransformsDirty;
    }
    EAGLContext* GetMainContext() const { return m_MainContext; }
    // The fixed-function program the last draw without a GLSL program used (null when none).
    const FixedFunctionProgramGLES* GetCurrentFixedFunctionProgram() const { return m_FFProgram; }
    FixedFunctionCacheGLES& GetFixedFunctionCache() { return m_FFCache; }

private:
    struct BlendStateGLES : DeviceBlendState
    {
        uint16_t src, dst, srcAlpha, dstAlpha, equation, equationAlpha;
        uint32_t flags;
    };
    template <class State, class Desc>
    State* Intern(std::vector<std::unique_ptr<State>>& set, const Desc& desc);
    BlendStateGLES* InternBlend(const BlendStateDesc& desc);
    void MakeDefaultStatesCurrent();
    void ApplyFrontFace();
    void BindConstantBuffers(const GpuProgramParameters& params);
    // The steps of BeforeDrawCall.
    void SetFixedFunctionValues();
    // Null when no fixed-function program can be made; raises upload to every matrix for a new one.
    FixedFunctionProgramGLES* ApplyFixedFunctionProgram(uint32_t& upload);
    void UploadMatrices(uint32_t upload, const BuiltinMatrixParamBinding* table, FixedFunctionProgramGLES* ffProgram);
    void UploadConstantBuffers();
    void SetVertexAttributes(const ShaderChannelBindings& bindings, const VertexDeclarationGLES& declaration,
                             const VertexStreamSource* streams, int streamCount, uint32_t defaultVertexCount);

    TextureGLES& TextureFor(TextureID texture, int dim);
    TextureGLES& TextureForUpload(TextureID texture, int dim, int format, int width, int height, int depth, int mipCount);
    void ReadPixels(int x, int y, int width, int height, uint8_t* rgba32);
    // RGBA bytes of a rectangle of the bound read framebuffer, whatever the format of its colour.
    void ReadBoundColor(int x, int y, int width, int height, uint8_t* rgba32);
    // The bound read framebuffer's bytes into the whole image: through the pixel-pack buffer (false,
    // nothing written, when there is none or it cannot be mapped), or in bands through memory.
    bool ReadIntoImageThroughBuffer(const ImageView& image);
    void ReadIntoImageInBands(const ImageView& image);
    void ReleaseReadbackBuffer();

    GlLayerGLES m_GL;
    FixedFunctionCacheGLES m_FFCache;
    FramebufferLayerGLES m_Framebuffers;
    VertexDeclarationCacheGLES m_Declarations;
    EAGLContext* m_MainContext = nullptr;
    bool m_OwnsMainContext = false;
    // Which matrices changed since a draw last sent them; world-view is stale while either of its
    // two is dirty.
    enum : uint32_t
    {
        kWorldDirty = 1,
        kViewDirty = 2,
        kProjectionDirty = 4,
        kWorldViewDirty = kWorldDirty | kViewDirty,
        kAllTransformsDirty = kWorldDirty | kViewDirty | kProjectionDirty,
    };
    Matrix4x4f m_World, m_View, m_Projection, m_WorldView;
    mutable uint32_t m_TransformDirty = kAllTransformsDirty;
    std::vector<std::unique_ptr<BlendStateGLES>> m_BlendStates;
    std::vector<std::unique_ptr<DeviceDepthState>> m_DepthStates;
    std::vector<std::unique_ptr<DeviceStencilState>> m_StencilStates;
    std::vector<std::unique_ptr<DeviceRasterState>> m_RasterStates;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const BlendStateGLES* m_CurrentBlend = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceDepthState* m_DepthOff = nullptr;
    const BlendStateGLES* m_NoColorWrite = nullptr;
    float m_AlphaRef = -1.0f;
    int m_StencilRef = -1;
    RectInt m_Viewport, m_Scissor;
    bool m_ScissorOn = false;
    bool m_OddNegativeScale = false;
    GlslGpuProgramGLES* m_Program = nullptr;
    const GpuProgramParameters* m_ProgramParams = nullptr;
    std::vector<uint8_t> m_ProgramValues;
    int m_LightTypes[8] = {};
    int m_LightCount = 0;
    float m_Material[4][4] = {};
    float m_Shininess = 0.0f;
    float m_FFColor[4] = {1, 1, 1, 1};
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;
    int m_ColorMaterial = 0;
    // Set by DrawBuffers: whether the draw feeds its colour input from the vertex colour channel.
    bool m_VertexHasColor = false;
    // Fixed-function texture units, filled by SetTextureCombinersThreadable.
    struct TextureUnitGLES
    {
        Vector4f color = Vector4f(0, 0, 0, 0);
        Vector4f scaleOffset = Vector4f(1, 1, 0, 0);
        uint32_t colorCombiner = 0, alphaCombiner = 0;
        int32_t dim = 2;
    };
    TextureUnitGLES m_Units[8];
    int m_StageCount = 0;
    uint32_t m_LightmapMask = 0;
    FixedFunctionProgramGLES* m_FFProgram = nullptr;
    std::map<TextureID, TextureGLES> m_Textures;
    struct ConstantBufferGLES
    {
        uint32_t buffer = 0;
        std::vector<uint8_t> data;
        bool dirty = false;
        int binding = -1;
        int boundAt = -1;
    };
    std::map<uint32_t, ConstantBufferGLES> m_ConstantBuffers;
    uint32_t m_FrameIndex = 1;
    // GPU skinning: programs by (bones per vertex, channels, method, capacity), and the jobs queued
    // until a flushing call, ordered by program so equal programs run together.
    struct SkinningProgramGLES
    {
        uint32_t program = 0;
        uint32_t vertexShader = 0;
        int location = -1;
    };
    struct SkinJobGLES
    {
        const SkinningProgramGLES* program;
        VertexStreamSource source;
        VertexBuffer* influences;
        VertexBuffer* destination;
        GPUSkinPoseBuffer* pose;
        int vertexCount;
        int bonesPerVertex;
        uint32_t channelMask;
    };
    const SkinningProgramGLES* GetSkinningProgram(uint32_t capacity, int bonesPerVertex, uint32_t channelMask, int kind);
    void RunSkinJobs();
    std::map<uint64_t, SkinningProgramGLES> m_SkinningPrograms;
    std::multimap<uint32_t, SkinJobGLES> m_SkinJobs;
    uint32_t m_SkinningFragmentShader = 0;

    struct ComputeBufferGLES
    {
        DataBufferGLES* data = nullptr;
        DataBufferGLES* counter = nullptr;
        uint32_t count = 0, stride = 0, flags = 0;
        uint64_t writeTime = 0;
    };
    void BindRandomWriteTargets();
    void BindImage(int unit, TextureID texture);
    void BindStorageBuffer(int binding, ComputeBufferGLES& buffer, bool writes);
    uint64_t m_BarrierTime[13] = {};
    uint64_t m_BarrierClock = 1;
    uint32_t m_PendingBarriers = 0;
    uint32_t m_BarrierMask = 0x3C2F;
    int m_RandomWriteHighest = -1;
    // Append targets whose counter starts again at 0 when next bound.
    uint32_t m_RandomWriteCounterReset = 0;
    // Indirect draws need a vertex array object of their own; it has no attributes.
    uint32_t m_EmptyVertexArray = 0;
    TextureID m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    std::map<ComputeBufferID, ComputeBufferGLES> m_ComputeBuffers;
    void BindComputeBuffer(int binding, int counterBinding, bool resetCounter, ComputeBufferGLES& buffer, bool writes);
    struct ComputeConstantBufferGLES
    {
        DataBufferGLES* data = nullptr;
        uint32_t size = 0;
    };
    std::map<ComputeBufferID, ComputeConstantBufferGLES> m_ComputeConstantBuffers;
    ComputeBufferID m_NextComputeConstantBuffer = 1;
    std::map<TextureID, uint64_t> m_ImageWriteTimes;
    // Texture read-backs reuse one pixel-pack buffer, grown to the largest read so far.
    uint32_t m_ReadbackBuffer = 0;
    size_t m_ReadbackBufferSize = 0;
};

// Test and start-up support: the device's GL layer when the global device is an OpenGL ES one.
GfxDeviceGLES* GetGLESDevice(GfxDevice* device);
