// GfxDevice base: construction and destruction of the shared state, the API-independent
// operations, transforms, the shared light computation, default streams and buffer lists.
#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"

namespace
{
// The counters belong to the process and not to a device, so two devices never hand out the same
// ID until a counter wraps.
std::atomic<int32_t> s_TextureIDCounter{0};
std::atomic<int32_t> s_ComputeBufferIDCounter{0};

const char kNoRecording[] = "GfxDevice does not support recording";

// The head is a sentinel that points at itself when the list is empty. Every linked buffer
// therefore has two real neighbours, and linking or unlinking needs no test for the ends.
void MakeListHead(GfxBuffer*& head)
{
    head = new GfxBuffer();
    head->listPrev = head->listNext = head;
}

void LinkFront(GfxBuffer& head, GfxBuffer* buffer)
{
    // A buffer that is already linked is taken out first, so linking it again moves it to the
    // front instead of corrupting its old neighbours.
    if (buffer->IsInList())
    {
        buffer->listPrev->listNext = buffer->listNext;
        buffer->listNext->listPrev = buffer->listPrev;
    }
    buffer->listNext = head.listNext;
    buffer->listPrev = &head;
    // head.listNext must still be the old first entry here; overwriting it first would make the
    // buffer its own predecessor.
    head.listNext->listPrev = buffer;
    head.listNext = buffer;
}

// No head is needed, since the ring's neighbours carry all the links. An unlisted buffer is left
// alone, so a second call does no harm.
void Unlink(GfxBuffer* buffer)
{
    if (!buffer->IsInList())
        return;
    buffer->listPrev->listNext = buffer->listNext;
    buffer->listNext->listPrev = buffer->listPrev;
    buffer->listPrev = buffer->listNext = nullptr;
}
} // namespace

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& v : m_Vectors)
        v = Vector4f(0, 0, 0, 0);
    for (Matrix4x4f& m : m_Matrices)
        memset(m.GetPtr(), 0, sizeof(float) * 16);
    // Each of the eight light positions starts as (1, 0, 0, 0). With w at 0 it reads as a
    // direction, as ComputeVertexLightParams writes directional lights.
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
}

GfxDevice::GfxDevice()
    : m_InsideFrame(false), m_IsRecording(false), m_PreparedParameters(false), m_ActiveRenderTexture(nullptr),
      m_ActiveTargetIndex(-1), m_CustomIndexBuffer(nullptr), m_GlobalDepthBias(0.0f), m_GlobalSlopeDepthBias(0.0f),
      m_StencilRefBits(0), m_InvertProjectionMatrix(false), m_UserBackfaceMode(false), m_ForcedCullMode(-1),
      m_Renderer(kGfxRendererNone), m_UsesOpenGLDepthRange(true), m_UsesHalfTexelOffset(false), m_IntegerOption(0),
      m_FurtherDeviceValue(0), m_DeviceKey(0), m_BackBufferColor(nullptr), m_BackBufferDepth(nullptr),
      m_Immediate(nullptr), m_DynamicVBO(nullptr)
{
    m_FogParams = GfxFogParams{0, Vector4f(0, 0, 0, 0), 0.0f, 0.0f, 0.0f};
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    // Every stage starts on the shared unbound table, so GetStageMatrixBindings returns a usable
    // table before any program is set; SetStageMatrixBindings returns to it when given null.
    for (int i = 0; i < kShaderStageCount; ++i)
        m_StageMatrixBindings[i] = m_DefaultMatrixBindings;
    m_AsyncWriteCapacity = 64;
    m_AsyncWriteCount = 0;
    m_AsyncWrites = new AsyncVertexWriteEntry[m_AsyncWriteCapacity];
    m_AsyncWriteHandles = new VersionedHandlePool(MemoryLabel::GfxDevice);
    m_DefaultVertexStreams[0] = m_DefaultVertexStreams[1] = nullptr;
    // Only the base part of the device exists yet, so virtual calls made from here would not reach
    // the concrete device. The capability flag is read once, so changing it later does not affect
    // this object.
    m_Immediate = VELTO_NEW(ImmediateModeData, MemoryLabel::GfxDevice)(*this, GetGfxCaps().useDynamicVBOForImmediate);
    MakeListHead(m_IndexBufferList);
    MakeListHead(m_VertexBufferList);
}

GfxDevice::~GfxDevice()
{
    // Pending writes must finish first: their jobs fill mapped buffers, and the entries and handle
    // pool that track them are deleted below.
    FinishAllAsyncVertexWrites();
    if (m_DynamicVBO)
    {
        delete m_DynamicVBO;
        m_DynamicVBO = nullptr;
    }
    // A device that did not release the base resources leaves them to the platform.
    if (m_Immediate)
    {
        // The derived part of the device is already destroyed, so its buffer operations can no
        // longer be called. Clearing both pointers leaves the immediate-mode data no GPU buffers
        // to give back.
        m_Immediate->vertexBuffer = nullptr;
        m_Immediate->quadIndexBuffer = nullptr;
        VELTO_DELETE(m_Immediate, MemoryLabel::GfxDevice);
        m_Immediate = nullptr;
    }
    // Only the list heads are freed. Buffers still linked are not deleted here, and their links
    // would then point at freed memory.
    delete m_IndexBufferList;
    delete m_VertexBufferList;
    delete m_AsyncWriteHandles;
    delete[] m_AsyncWrites;
}

// This must run while the concrete device is still alive, because the deletions go through its
// virtual operations. Each pointer is cleared afterwards, so a repeated call or the base
// destructor finds nothing left to release.
void GfxDevice::ReleaseGfxDeviceBaseResources()
{
    if (m_Immediate)
    {
        VELTO_DELETE(m_Immediate, MemoryLabel::GfxDevice);
        m_Immediate = nullptr;
    }
    if (m_CustomIndexBuffer)
    {
        DeleteIndexBuffer(m_CustomIndexBuffer);
        m_CustomIndexBuffer = nullptr;
    }
    for (VertexBuffer*& stream : m_DefaultVertexStreams)
    {
        if (stream)
            DeleteVertexBuffer(stream);
        stream = nullptr;
    }
}

// Overwrites the cached fog and cull values with -1 markers, so that comparing them with an
// ordinary request shows a difference and the state is sent again.
void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForcedCullMode = -1;
    m_FogParams.fogMode = -1;
    m_FogParams.color = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    if (m_Immediate)
        m_Immediate->ResetCurrentVertex();
}

// Plug-in code can change the API state behind the device's back, so the cached values are dropped
// on both sides of it.
void GfxDevice::BeforePluginRender() { InvalidateState(); }
void GfxDevice::AfterPluginRender() { InvalidateState(); }

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The sign changes below are a toggle, so this return is essential: applying the same setting
    // twice would undo it. It also means the stored projection must match the current flag.
    if (m_InvertProjectionMatrix == enable)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = enable ? -1.0f : 1.0f;
    Matrix4x4f& proj = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    proj[5] = -proj[5];
    proj[13] = -proj[13];
}

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, float, const GfxPatchInfo*) { ErrorString(kNoRecording); }
void GfxDevice::RecordSetMaterial(const GfxMaterialParams&, const GfxPatchInfo*) { ErrorString(kNoRecording); }
void GfxDevice::RecordSetColor(const float[4], const GfxPatchInfo*) { ErrorString(kNoRecording); }
void GfxDevice::RecordEnableFog(const GfxFogParams&, const GfxPatchInfo*) { ErrorString(kNoRecording); }

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int type)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale((type & kOddNegativeScaleTransform) != 0);
}

// Stores the raw fade beside a copy rounded down to sixteenths. A fade of 0.6 gives floor(9.6) /
// 16 = 0.5625, and a full fade of 1.0 is held at 15/16, the last step below one.
void GfxDevice::SetLODFade(float fade)
{
    float quantized = std::floor(fade * 16.0f) / 16.0f;
    if (quantized > 0.9375f)
        quantized = 0.9375f;
    m_BuiltinParamValues.SetVectorParam(kShaderVecLODFade, Vector4f(fade, quantized, 0.0f, 0.0f));
}

// Keeps the vector and matrix forms of the same transform in step, with x and y as scale and z and
// w as offset. With x = 0.5 and z = 0.25, a coordinate of 1 maps to 0.75.
void GfxDevice::SetScaleOffsetVector(const Vector4f& so)
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightmapST, so);
    Matrix4x4f& m = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatLightmapMatrix);
    m = Matrix4x4f();
    m.Get(0, 0) = so.x;
    m.Get(1, 1) = so.y;
    m.Get(0, 3) = so.z;
    m.Get(1, 3) = so.w;
}

GpuProgram* GfxDevice::CreateGpuProgram(const char* source, GpuProgramCreationOutput& output)
{
    return CreateGpuProgramFromSource(source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

// Both limits are inclusive. Until the device fills the capabilities, the default limit of 128
// applies.
bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    int maxSize = GetGfxCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the old value, so adding one makes the first ID 1 and leaves 0 free as the
    // "no texture" default used by the texture slots. The atomic step gives concurrent callers
    // different IDs.
    return (TextureID)s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTex)
{
    GetNativeTextureRegistry().Register(texture, nativeTex);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    GetNativeTextureRegistry().Unregister(texture);
}

int32_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    // The registry holds pointer-sized values; on 64-bit platforms the cast keeps only the low 32
    // bits.
    return (int32_t)GetNativeTextureRegistry().Find(texture);
}

void GfxDevice::ResetFrameStats() { m_Stats.ResetFrame(); }

void GfxDevice::BeginFrameStats()
{
    m_Stats.running = true;
    m_Stats.startTime = GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.running = false;
    // Time is added, not assigned, so several begin and end pairs sum up until the statistics are
    // reset. Each end relies on the start time of the latest begin.
    m_Stats.accumulatedTime += (float)(GetTimeSinceStartup() - m_Stats.startTime);
}

// There is one saved copy, so a nested save overwrites the outer one.
void GfxDevice::SaveStats() { m_SavedStats.CopyCountersFrom(m_Stats); }
void GfxDevice::RestoreStats() { m_Stats.CopyCountersFrom(m_SavedStats); }

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

// Changes the matrix in place, so converting the same matrix twice gives a wrong result. With the
// OpenGL depth range nothing is changed, and invertY is ignored too.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLDepthRange, bool invertY) const
{
    if (usesOpenGLDepthRange)
        return;
    if (invertY)
    {
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Replaces the depth row by half of itself plus half of the w row, mapping depth from -w..w to
    // 0..w: z = -w becomes 0 and z = w stays w. Index 4 * c + 2 is row 2 of column c.
    for (int c = 0; c < 4; ++c)
        m[4 * c + 2] = 0.5f * m[4 * c + 2] + 0.5f * m[4 * c + 3];
}

// No native plug-ins are loaded: their events reach nobody.
void GfxDevice::IssuePluginEvent(int) {}

// No module of this build answers the module hooks.
int GfxDevice::ModuleHookA(int) { return 0; }
int GfxDevice::ModuleHookB(int) { return 0; }
int GfxDevice::ModuleHookC(int) { return 0; }

void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (data)
        data->Release(MemoryLabel::VertexData);
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (data)
        data->Release(MemoryLabel::Texture);
}

// The device key is copied with the rest, so the receiving device reports the same identity as the
// source.
void GfxDevice::CopyDevicePropertiesFrom(const GfxDevice& device)
{
    SetDeviceProperties(device.m_Renderer, device.m_UsesOpenGLDepthRange, device.m_UsesHalfTexelOffset,
                        device.m_IntegerOption, device.m_FurtherDeviceValue, device.GetDeviceKey());
}

void GfxDevice::SetDeviceProperties(int renderer, bool usesOpenGLDepthRange, bool halfTexelOffset, int integerOption,
                                    int furtherValue, uint32_t deviceKey)
{
    m_Renderer = renderer;
    m_UsesOpenGLDepthRange = usesOpenGLDepthRange;
    m_UsesHalfTexelOffset = halfTexelOffset;
    m_IntegerOption = integerOption;
    m_FurtherDeviceValue = furtherValue;
    m_DeviceKey = deviceKey;
}

void GfxDevice::LinkIndexBuffer(IndexBuffer* buffer) { LinkFront(*m_IndexBufferList, buffer); }
void GfxDevice::UnlinkIndexBuffer(IndexBuffer* buffer) { Unlink(buffer); }
void GfxDevice::LinkVertexBuffer(VertexBuffer* buffer) { LinkFront(*m_VertexBufferList, buffer); }
void GfxDevice::UnlinkVertexBuffer(VertexBuffer* buffer) { Unlink(buffer); }

uint32_t GfxThreadableDevice::GetDeviceClasses() const { return kGfxDeviceClassThreadable; }

void GfxThreadableDevice::SetShadersMainThread(Prismor::Program* const[kShaderStageCount], const Prismor::PropertySheet*,
                                               const void*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// Lights are stored in view space, so the view matrix must be set first, and a later view change
// needs the lights computed again. The light index is added to the slot constants unchecked and
// must stay within 0 to 7.
void ComputeVertexLightParams(GfxDevice& device, int light, const GfxVertexLight& data)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Matrix4x4f& view = values.GetMatrixParam(kShaderMatView);
    values.SetVectorParam(kShaderVecLightColor0 + light, data.color);
    Vector3f p = data.position.xyz();
    if (data.type == kLightDirectional)
    {
        // A direction is rotated without the view's translation. It is negated to point towards
        // the light, and w = 0 tells it apart from the positions stored with w = 1 below.
        Vector3f d = view.MultiplyVector3(p);
        values.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(-d.x, -d.y, -d.z, 0.0f));
    }
    else
    {
        Vector3f v = view.MultiplyPoint3(p);
        values.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(v, 1.0f));
    }
    float rangeSq = data.range * data.range;
    if (data.spotAngle > 0.0f)
    {
        Vector3f d = view.MultiplyVector3(data.spotDirection.xyz());
        values.SetVectorParam(kShaderVecSpotDirection0 + light, Vector4f(-d.x, -d.y, -d.z, 0.0f));
        // spotAngle is the full cone angle in degrees. At 90, c2 is cos 45 = 0.707 at the cone's
        // edge, c1 is cos 22.5 = 0.924 halfway in, and k is about 4.61, so (cosine - c2) * k rises
        // from 0 at the edge to 1 at c1.
        float a = data.spotAngle / 360.0f * 2.0f * 3.1415927f;
        float c1 = std::cos(a / 4.0f);
        float c2 = std::cos(a / 2.0f);
        // For very small angles both cosines round to the same float, and the test avoids dividing
        // by zero.
        float k = c1 != c2 ? 1.0f / (c1 - c2) : 1.0f;
        values.SetVectorParam(kShaderVecLightAtten0 + light, Vector4f(c2, k, data.quadAtten, rangeSq));
    }
    else
    {
        values.SetVectorParam(kShaderVecSpotDirection0 + light, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        // Without a cone the cutoff cosine is -1, the lowest a cosine can be, so no direction
        // falls outside it.
        values.SetVectorParam(kShaderVecLightAtten0 + light, Vector4f(-1.0f, 1.0f, data.quadAtten, rangeSq));
    }
}

// The buffer is made on first use and then kept by the device, so callers must not delete it. If
// creation fails, out.buffer is null while the stride is still set, so callers have to test the
// buffer.
void GetDefaultVertexStream(GfxDevice& device, int kind, uint32_t vertexCount, VertexStreamSource& out)
{
    VertexBuffer*& buffer = device.m_DefaultVertexStreams[kind ? 1 : 0];
    if (!buffer)
        buffer = device.CreateVertexBuffer();
    out.buffer = buffer;
    out.stride = 8;
    if (!buffer)
        return;
    uint32_t count = vertexCount > 1 ? vertexCount : 1;
    // Every vertex holds the same data, so a buffer that is large enough serves any smaller count
    // and is refilled only to grow.
    if (buffer->size < 8 * count)
    {
        // Rounds up to a power of two so that slowly rising counts do not cause an upload each
        // time: 100 vertices become 128, or 1024 bytes. A count of zero was raised to one above,
        // so the buffer is never empty.
        uint32_t rounded = 1;
        while (rounded < count)
            rounded <<= 1;
        std::vector<uint32_t> words(rounded * 2);
        for (uint32_t i = 0; i < rounded; ++i)
        {
            // Two 32-bit words make up one vertex, matching the stride of 8.
            words[2 * i] = kind ? 0x000000FFu : 0u;
            words[2 * i + 1] = kind ? 0x00FF0000u : 0xFFFFFFFFu;
        }
        device.UpdateVertexBuffer(buffer, 0, 1, 8 * rounded, words.data(), 0);
    }
}

void DeleteDynamicVBO(GfxDevice& device)
{
    // The slot is a reference to the device's own pointer, so clearing it lets GetDynamicVBO build
    // a new buffer and keeps the destructor from deleting the old one twice.
    DynamicVBO*& vbo = device.DynamicVBOSlot();
    delete vbo;
    vbo = nullptr;
}

// Creates the buffer on first use through the device's virtual factory. The device owns the
// result, and a pointer kept across DeleteDynamicVBO is dangling. If creation returns null, the
// next call tries again.
DynamicVBO* GetDynamicVBO(GfxDevice& device)
{
    DynamicVBO*& vbo = device.DynamicVBOSlot();
    if (!vbo)
        vbo = device.CreateDynamicVBO();
    return vbo;
}

