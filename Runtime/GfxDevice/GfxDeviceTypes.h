// Records and handles that appear in the graphics device interface.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertyBlock;
struct GpuProgramCreationOutput;
struct GfxPatchInfo;
// A device's home for one skinned mesh's bone matrices; its bone capacity is the bone count of the
// last update rounded up to a multiple of 8 (0 before the first).
struct GPUSkinPoseBuffer
{
    virtual ~GPUSkinPoseBuffer() {}
    virtual uint32_t GetBoneCount() const = 0;
};
struct TextureCombinersHandle;
struct ComputeProgramHandle;
// One value uniform of a compute program: type 0 float, 1 integer, other unsigned; a × b elements
// per array entry.
struct ComputeUniformDesc
{
    int32_t name;
    int32_t type;
    int32_t location;
    int32_t arraySize;
    int32_t b;
    int32_t a;
};
// What ResolveComputeProgramResources reports of a compute program. Names are property-name
// indices; first is the binding (texture unit, image unit or buffer binding), second a further
// value (-1 for none).
struct ComputeResourceBinding
{
    int32_t name;
    int32_t first;
    int32_t second;
};
struct ComputeProgramResources
{
    std::vector<ComputeResourceBinding> textures;
    std::vector<ComputeResourceBinding> samplers; // one per texture, in the same order
    std::vector<ComputeResourceBinding> images;
    std::vector<ComputeResourceBinding> buffers;
};
// A uniform block: its byte size, binding and members (their location is the byte offset).
struct ComputeConstantBufferInfo
{
    int32_t name;
    int32_t size;
    int32_t binding;
    std::vector<ComputeUniformDesc> members;
};
// Resources a dispatch reads and writes, as UpdateComputeResources takes them.
struct ComputeTextureResource
{
    int64_t texture;
    int32_t unit;
    int32_t samplerFlags;
};
struct ComputeBufferResource
{
    int64_t buffer;
    int32_t binding;
    int32_t counterBinding; // negative: no counter
};
// A random-write entry: a negative binding binds the texture as the image unit of the binding with
// its top bit cleared; otherwise the buffer is a storage buffer the dispatch writes.
struct ComputeWriteResource
{
    int64_t texture;
    int64_t buffer;
    int32_t binding;
    int32_t counterBinding;
    int32_t resetCounter;
};
class DynamicVBO;
namespace Prismor
{
class PropertySheet;
class Program;
struct ParserTextureStage;
} // namespace Prismor

struct RectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Device texture handle: values from a 32-bit counter, sign-extended; 0 means none.
typedef int64_t TextureID;
typedef int32_t ComputeBufferID;

enum TextureDimension : int32_t
{
    kTexDimUnknown = -1,
    kTexDimNone = 0,
    kTexDimDeprecated1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
};

enum GfxRenderer : int32_t
{
    kGfxRendererNone = 0,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

inline bool IsGfxRendererGLES(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// The primitives a draw of n indices (vertices when not indexed) makes: a quad counts as its two
// triangles, a strip too short for one primitive as none, an unknown topology as none.
inline int CountPrimitives(int topology, int n)
{
    if (n <= 0)
        return 0;
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n > 2 ? n - 2 : 0;
    case kPrimitiveQuads: return n / 4 * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n > 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}

enum GfxClearFlags : int32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Bit of the world transform type: an odd number of negative scale axes.
enum { kOddNegativeScaleTransform = 4 };

enum ShaderStage : int32_t
{
    kShaderVertex = 0,
    kShaderFragment,
    kShaderHull,
    kShaderDomain,
    kShaderGeometry,
    kShaderCompute,
    kShaderStageCount
};

struct GfxFogParams
{
    int32_t fogMode; // -1 not yet set, 0 off
    Vector4f color;
    float start;
    float end;
    float density;
};

struct RenderSurfaceBase
{
    TextureID textureID = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    int32_t loadAction = 0;
    int32_t storeAction = 0;
    bool colorSurface = true;
    bool backBuffer = false;
};

enum { kMaxSupportedRenderTargets = 8 };

struct RenderTargetDesc
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t colorLoadAction[kMaxSupportedRenderTargets] = {};
    int32_t colorStoreAction[kMaxSupportedRenderTargets] = {};
    int32_t depthLoadAction = 0;
    int32_t depthStoreAction = 0;
    uint32_t flags = 0;
};

// Usage modes of vertex and index buffers: static data, data rewritten now and then, data written
// again every frame, and vertices a shader writes.
enum GfxBufferMode : int32_t
{
    kGfxBufferModeStatic = 0,
    kGfxBufferModeDynamic = 1,
    kGfxBufferModeStream = 2,
    kGfxBufferModeStreamOut = 3,
};

// Buffers: every live buffer of a kind sits in the device's circular list.
struct GfxBuffer
{
    GfxBuffer* listPrev = nullptr;
    GfxBuffer* listNext = nullptr;
    int32_t usage = 0;
    int32_t label = 0;
    uint32_t size = 0;
    virtual ~GfxBuffer() {}
    bool IsInList() const { return listNext != nullptr; }
};
struct VertexBuffer : GfxBuffer {};
struct IndexBuffer : GfxBuffer {};

struct VertexStreamSource
{
    VertexBuffer* buffer;
    uint32_t stride;
};

struct DrawBuffersRange
{
    int32_t topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t reserved;
};

// Vertex channel layout: the key of a vertex declaration. Dimension 0 means the channel is absent.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16,
    kChannelFormatColor,
    kChannelFormatByte,
};

struct VertexChannelLayout
{
    ChannelInfo channels[8];
};
static_assert(sizeof(VertexChannelLayout) == 32, "channel layouts are compared as 32 bytes");

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() {}
};

// Fixed-function light.
struct GfxVertexLight
{
    Vector4f position;      // w not used; a direction for directional lights
    Vector4f spotDirection; // w not used
    Vector4f color;
    float range;
    float quadAtten;
    float spotAngle; // degrees; 0 or less for no spot
    int32_t type;    // 1 directional
};
enum { kLightDirectional = 1 };

struct GfxMaterialParams
{
    Vector4f ambient, diffuse, specular, emissive;
    float shininess;
};

struct GLTextureSettings
{
    int32_t filterMode = 1;
    int32_t wrapMode = 0;
    int32_t aniso = 1;
};

// A request to fill a vertex buffer from a job.
struct AsyncVertexWriteRequest
{
    int32_t handle;
    void* jobData; // its first field receives the write pointer
    VertexBuffer* buffer;
    uint32_t offset;
    uint32_t size;
};
typedef void (*AsyncVertexWriteJob)(void* jobData);

// Description of the source vertices of one batched object.
struct BatchVertexData
{
    const uint8_t* data;
    uint32_t stride;
    uint32_t channelMask;
    int32_t normalOffset;  // -1 when absent
    int32_t tangentOffset; // -1 when absent
};

// Prepared geometry appended by DynamicBatchBillboards.
struct BatchGeometryRecord
{
    const uint8_t* vertices;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
};

// A sprite's geometry for DynamicBatchSprite: positions (3 floats) and uv (2 floats) per vertex.
struct SpriteBatchVertex
{
    Vector3f position;
    float u, v;
};

// One sprite of a run for DynamicBatchSprites: what DynamicBatchSprite takes. With no vertices or no
// indices it stands for a sprite that is not drawn.
struct SpriteBatchItem
{
    const Matrix4x4f* matrix;
    const SpriteBatchVertex* vertices;
    const uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t color;
};
