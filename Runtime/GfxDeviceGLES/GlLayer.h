// GlLayerGLES: every GL call of the OpenGL ES device goes through this layer: the entry-point
// table, the translation tables, the device level and GL version, the capabilities read from the
// driver, and the cached GL state that keeps redundant calls from reaching GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDeviceGLES/GlesFunctionTable.h"

class EAGLContext;

// Calls GL through the layer's table; every call is counted, so tests can prove a call redundant.
#define GLES_CALL(layer, fn, ...) ((layer).CountCall(#fn), (layer).functions.fn(__VA_ARGS__))

enum { kGlInvalidMarker = 0xBEEFBEEF, kGlNoObject = 0xFFFFFFFFu };

// What the device reads of the driver once; every other part asks these instead of GL.
struct GlesCaps
{
    std::string rendererString, vendorString, versionString, driverVersionString, fullVersionString;
    int esMajorVersion = 0;
    int glVersionMajor = 0, glVersionMinor = 0;
    int shaderLevel = 30;
    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false, isAMD = false,
         isVivante = false, isTileBasedGPU = false;
    bool invalidateOnLoad = false, clearOnLoad = false, skipNearZeroAlphaTest = false;
    int maxTextureUnits = 8, maxTextureSize = 2048, maxCubeMapSize = 2048, maxRenderbufferSize = 2048;
    int maxAnisotropy = 1, maxVertexTextureUnits = 0, maxRenderTargets = 1, maxVertexAttributes = 8;
    int maxSamples = 1, glslVersion = 100;
    bool hasAnisotropicFiltering = false, hasInstancing = false, hasBaseVertex = false, hasSRGB = false;
    bool hasTextureStorage = false, sizedAlphaLuminance = false, has3DTextures = false, hasSamplerObjects = false;
    bool hasPackedDepthStencil = false, hasInvalidateFramebuffer = false, hasBlitFramebuffer = false;
    bool hasSeparateReadDrawFramebuffers = false, hasDrawBuffers = false, hasReadBuffer = false, hasDepth24 = false;
    bool hasMapBuffer = false, hasMapBufferRange = false, hasUniformBuffers = false, fragmentHighp = false;
    bool hasBlendMinMax = false, hasAdvancedBlend = false, hasAdvancedBlendCoherent = false, hasDebugLabel = false;
    bool hasBlitScaled = false, hasCoverageSample = false;
    bool hasProgramBinaryCache = false;
    // Bone-matrix limits of GPU skinning; the fixed-function programs take their values from uniform buffers.
    int maxVertexUniformComponents = 1024, maxUniformBlockSize = 16384;
    bool ffpUsesUniformBuffer = false;
    bool hasQcomAlphaTest = false, hasNonlinearDepth = false, hasMultisampling = false;
    bool hasMultisampledRenderToTexture = false, hasComputeShaders = false, hasDepthCubeTextures = false;
    bool isOpenGLES = true, isOpenGLES2 = false, hasTransformFeedback = false, isDesktopGL = false;
    bool hasCopyBuffer = false, hasVertexArrayObject = false, hasTextureMaxLevel = false, hasHalfFloatVertices = false;
    bool hasPixelPackBuffer = false;
    bool hasRGTextures = false, hasFloatTextures = false, hasHalfFloatTextures = false, hasS3TC = false;
    int npotSupport = 1;
    int backBufferBits[6] = {}; // red, green, blue, alpha, depth, stencil of framebuffer 0
    uint32_t halfFloatType = 0x140B;
    bool supportsTextureFormat[64] = {};
    bool supportsRenderTextureFormat[32] = {};
};

// Cached GL state of one context.
struct GlesStateCache
{
    uint32_t program = 0;
    uint32_t framebuffer[2] = {0, 0};
    uint32_t buffer[14] = {};
    uint32_t vertexArray = 0;
    uint32_t enabledAttributes = 0;
    uint8_t attributeCode[16] = {};
    const void* attributePointer[16] = {};
    uint32_t attributeBuffer[16] = {};
    int32_t attributeStride[16] = {};
    int cullMode = 0;
    uint64_t capabilities = 0;
    int activeUnit = 0;
    uint32_t texture[32] = {};
    int textureDim[32] = {};
    uint32_t sampler[32] = {};
    const void* stencilState = nullptr;
    int stencilRef = -1;
    int frontFace = 0;
};

class GlLayerGLES
{
public:
    // Remembers the current context, loads the entry points, reads the version and capabilities.
    void Init(int level, int maxLevel);

    GlesFunctionTable functions;
    GlesCaps caps;

    // Extension test: plain substring search; "-no-extensions" on the command line answers false.
    bool HasExtension(const char* name) const;
    int GetDeviceLevel() const { return (m_MaxLevel == 5 || m_MaxLevel == 15) ? m_Level : m_MaxLevel; }
    int GetVersion() const { return m_Version; }
    const char* GetDriverString(int which);
    std::string GetExtensionString();

    // Call counting through the table.
    void CountCall(const char* name)
    {
        ++callCount;
        if (callLog)
            callLog->push_back(name);
    }
    uint64_t callCount = 0;
    std::vector<const char*>* callLog = nullptr;

    // Translation tables.
    static uint32_t CompareFunction(int f);
    static uint32_t StencilOperation(int op);
    static uint32_t BlendFactor(int f);
    static uint32_t BlendEquation(int op);
    // Bit 0: either equation is min or max; bit 1: either is an advanced one. Equations the
    // device lacks are then left as they are when the state is applied.
    static uint32_t BlendExtensionMask(int colorOp, int alphaOp);
    static uint32_t Topology(int t);
    static uint32_t Capability(int index);
    // The vendor alpha test's index among the capabilities.
    enum { kCapabilityAlphaTestQCOM = 27 };
    uint32_t TextureTarget(int dim) const;
    uint32_t FramebufferTarget(int index) const;

    // Shaders and programs; the names are taken by reference and 0xFFFFFFFF is left behind on delete.
    uint32_t CreateShader(int stage, const char* source); // stage 0 vertex, 4 fragment
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram(uint32_t vertex, uint32_t fragment);
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);
    bool CheckFramebufferStatus(uint32_t framebuffer, bool report);
    // Debug labels (kinds: 0 buffer, 1 shader, 2 program, 8 texture, 9 renderbuffer, 10 framebuffer);
    // nothing without GL_EXT_debug_label. Length 0 means a terminated text.
    void SetObjectLabel(int kind, uint32_t name, int length, const char* text);
    void GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* text);

    // State cache.
    void ResetState();
    void InvalidateCache() { m_CacheValid = false; }
    bool IsCacheValid() const { return m_CacheValid; }
    GlesStateCache& State() { return m_State; }
    void UseProgram(uint32_t program);
    void Enable(int capability);
    void Disable(int capability);
    void SetCapability(int capability, bool on) { on ? Enable(capability) : Disable(capability); }
    void SetCullMode(int mode);
    void SetFrontFace(bool clockwise);
    void BindFramebuffer(int target, uint32_t name);
    uint32_t GetFramebufferBinding(int target) const { return m_State.framebuffer[target]; }
    void DeleteFramebuffer(uint32_t& name);
    void BindBuffer(int targetIndex, uint32_t buffer);
    void BindElementArrayBuffer(uint32_t buffer) { BindBuffer(0, buffer); }
    uint32_t BindBufferForUpload(uint32_t buffer);
    uint32_t CreateBuffer(uint32_t size, const void* data, uint32_t usage);
    void DeleteBuffer(uint32_t& buffer);
    void BindVertexArray(uint32_t vao);
    void ActiveTexture(int unit);
    void BindTexture(uint32_t texture, int dim);
    void BindTextureOnUnit(int unit, uint32_t texture, int dim)
    {
        ActiveTexture(unit);
        BindTexture(texture, dim);
    }
    void DeleteTexture(uint32_t& texture);
    void BindSampler(int unit, uint32_t sampler);
    void DrawArrays(int topology, uint32_t first, uint32_t count, uint32_t instances);
    void DrawElements(int topology, uint32_t byteOffset, uint32_t count, uint32_t baseVertex, uint32_t instances);
    void Clear(uint32_t mask, const float color[4], int stencil, float depth);

    // Framebuffer blits and resolves; both framebuffer bindings are restored afterwards.
    // Mask index: 0 colour, 1 depth, 2 stencil, 3 colour and depth.
    void BlitFramebuffer(uint32_t source, uint32_t destination, uint32_t temporary, int sx, int sy, int sw, int sh,
                         int dx, int dy, int dw, int dh, int maskIndex);
    void ResolveMultisample(uint32_t source, uint32_t destination, int width, int height, int maskIndex);
    uint32_t CreateRenderbuffer(int samples, uint32_t internalFormat, int width, int height);
    void DeleteRenderbuffer(uint32_t& name);

    EAGLContext* context = nullptr;

private:
    GlesStateCache m_State;
    int m_Level = 0, m_MaxLevel = 5, m_Version = 0;
    int m_UploadTarget = 1;
    bool m_CacheValid = false;
    bool m_HalfFloatColorBuffer = false, m_FloatColorBuffer = false, m_Type2101010 = false;
    void ReadCaps();
    void ReadRenderTextureSupport();
    // Whether a 16x16 texture of the format is a complete colour attachment.
    bool RenderTargetTest(uint32_t internalFormat);
};

// The layer of the device initialised last.
GlLayerGLES* GetCurrentGlLayer();
// Forgets the layer when it is the current one (its device is going away).
void ClearCurrentGlLayer(GlLayerGLES* layer);

// Texture format vocabulary: engine texture format -> GL internal format (0 when none), and the
// pixel format and type of an uncompressed internal format.
uint32_t GetTextureInternalFormat(const GlesCaps& caps, int textureFormat, bool sRGB);
uint32_t GetRenderTextureInternalFormat(int renderTextureFormat);
bool GetPixelFormatAndType(const GlesCaps& caps, uint32_t internalFormat, uint32_t* format, uint32_t* type);
uint32_t GetUploadInternalFormat(const GlesCaps& caps, uint32_t internalFormat);
