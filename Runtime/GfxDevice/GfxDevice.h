// GfxDevice: the abstract graphics device every drawing part of the engine works through. The
// base class holds what every device shares (built-in shader values, transforms, statistics,
// immediate-mode and batching buffers) and implements the API-independent operations.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/VersionedHandlePool.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Foundation/Containers/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceCalls.h"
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

    // Every device call, as GfxDeviceCalls.h lists them.
    VELTO_GFX_DEVICE_CALLS(VELTO_GFX_DECLARE)

    // Completes the write in a slot whose handle another pool gave out and already freed (a device
    // client's, whose worker calls this).
    void FinishAsyncVertexWriteSlot(uint32_t index);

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
    VELTO_GFX_OVERRIDES(T)
    VELTO_GFX_THREADABLE_CALLS(VELTO_GFX_DECLARE)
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

