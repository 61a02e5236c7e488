#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDisplayList.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDynamicVBO.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/TextureCombinerStages.h"

using namespace GfxStream;

// Direct mode: the call goes to the real device (when there is one) and the operation ends.
#define VELTO_DIRECT(call)              \
    if (!m_Serializing)                 \
    {                                   \
        if (m_RealDevice)               \
            m_RealDevice->call;         \
        return;                         \
    }
// Commands sent whenever the client is threaded, recording or not.
#define VELTO_DIRECT_UNLESS_THREADED(call) \
    if (!m_Threaded)                       \
    {                                      \
        if (m_RealDevice)                  \
            m_RealDevice->call;            \
        return;                            \
    }

GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker) : m_Threaded(threaded), m_Serializing(threaded)
{
    for (ClientRecordingState& state : m_States)
        state.stream = new SharedStreamBuffer();
    if (threaded)
        m_States[0].stream->Create(SharedStreamBuffer::kModeThreaded, kGfxCommandQueueSize);
    m_States[1].stream->Create(SharedStreamBuffer::kModeGrowable, 0);
    m_CurrentState = &m_States[0];
    m_CurrentStream = m_CurrentState->stream;
    m_ActiveTargetIndex = -1;
    if (!noWorker)
        m_Worker = new GfxDeviceWorker(kGfxMaxCallDepth, m_States[0].stream);
}

bool GfxDeviceClient::Connect(int renderer, uint32_t flags)
{
    const bool startThread = (flags & kGfxCreateThreaded) && !(flags & kGfxCreateNoRenderThread);
    m_RealDevice = m_Worker ? m_Worker->Startup(renderer, startThread, (flags & kGfxCreatePassOn) != 0) : nullptr;
    if (!m_RealDevice)
        return false;
    m_RealThreadable = (m_RealDevice->GetDeviceClasses() & kGfxDeviceClassThreadable)
                           ? static_cast<GfxThreadableDevice*>(m_RealDevice)
                           : nullptr;
    SetDeviceProperties(m_RealDevice->GetRenderer(), m_RealDevice->UsesOpenGLDepthRange(),
                        m_RealDevice->UsesHalfTexelOffset(), m_RealDevice->GetIntegerOption(),
                        m_RealDevice->GetFurtherDeviceValue(), m_RealDevice->GetDeviceKey());
    m_PreparedParameters = m_RealDevice->HasPreparedParameters();
    m_DeviceKey = m_RealDevice->GetDeviceKey();
    // The client's back buffer stands for the real device's.
    for (int color = 1; color >= 0; --color)
    {
        ClientRenderSurface* surface = new ClientRenderSurface();
        surface->samples = 1;
        surface->colorSurface = color != 0;
        surface->backBuffer = true;
        surface->real = color ? m_RealDevice->GetBackBufferColorSurface() : m_RealDevice->GetBackBufferDepthSurface();
        if (surface->real)
        {
            surface->width = surface->real->width;
            surface->height = surface->real->height;
        }
        if (color)
            SetBackBufferColorSurface(surface);
        else
            SetBackBufferDepthSurface(surface);
    }
    m_ActiveColor[0] = static_cast<ClientRenderSurface*>(GetBackBufferColorSurface());
    m_ActiveDepth = static_cast<ClientRenderSurface*>(GetBackBufferDepthSurface());
    AcquireThreadOwnership();
    if (m_RealThreadable)
        m_RealThreadable->ThreadStarted(false);
    ReleaseThreadOwnership();
    return true;
}

GfxDeviceClient::~GfxDeviceClient()
{
    ReleaseGfxDeviceBaseResources();
    DeleteDynamicVBO(*this);
    if (m_Threaded && m_RealDevice)
    {
        m_CurrentStream = m_States[0].stream;
        Command(kGfxCmdQuit);
        Submit();
        WaitForReply();
    }
    delete static_cast<ClientRenderSurface*>(GetBackBufferColorSurface());
    delete static_cast<ClientRenderSurface*>(GetBackBufferDepthSurface());
    SetBackBufferColorSurface(nullptr);
    SetBackBufferDepthSurface(nullptr);
    m_Declarations.Clear();
    m_CurrentStream = nullptr;
    delete m_Worker;
    for (ClientRecordingState& state : m_States)
        delete state.stream;
}

void GfxDeviceClient::Command(uint32_t id)
{
    // Long runs of unpublished commands are handed over as they grow, so the render thread works
    // on them while the main thread writes on.
    SharedStreamBuffer& s = S();
    if (s.GetMode() == SharedStreamBuffer::kModeThreaded &&
        s.GetWriterBase() + s.GetWriterPosition() - s.GetWriterSubmittedTotal() > kPublishBatch)
        s.WriteSubmitData();
    PutCommand(s, id);
}

void GfxDeviceClient::WaitForReply()
{
    if (m_Worker)
        m_Worker->WaitForReply();
}

void GfxDeviceClient::SendSynchronous(uint32_t id)
{
    PutCommand(GetCommandQueue(), id);
    GetCommandQueue().WriteSubmitData();
    WaitForReply();
}

void GfxDeviceClient::WriteBlock(const void* data, uint32_t size, bool byPointer)
{
    WriteDataBlock(S(), data, size, byPointer, m_RecordingDepth > 0);
}

uint32_t GfxDeviceClient::RecordOffset() const { return (uint32_t)m_CurrentStream->GetWriterPosition(); }

void GfxDeviceClient::AddPatches(const GfxPatchInfo* patch, uint32_t recordOffset)
{
    if (!patch || m_RecordingDepth == 0)
        return;
    GfxPatchInfo& to = m_CurrentState->patches;
    auto add = [recordOffset](std::vector<GfxValuePatch>& into, const std::vector<GfxValuePatch>& from) {
        for (GfxValuePatch p : from)
        {
            p.offset += recordOffset;
            into.push_back(p);
        }
    };
    add(to.floats, patch->floats);
    add(to.vectors, patch->vectors);
    add(to.matrices, patch->matrices);
    add(to.buffers, patch->buffers);
    for (GfxTexturePatch p : patch->textures)
    {
        p.offset += recordOffset;
        to.textures.push_back(p);
    }
}

// ---- Lifetime and fixed states ----

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_WorldView = m_World = m_Projection = Matrix4x4f();
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, Matrix4x4f());
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, Matrix4x4f());
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, Matrix4x4f());
    m_MatrixDirty = 7;
    VELTO_DIRECT(InvalidateState());
    Command(kGfxCmdInvalidateState);
}

void GfxDeviceClient::BeforePluginRender()
{
    VELTO_DIRECT(BeforePluginRender());
}

void GfxDeviceClient::AfterPluginRender()
{
    VELTO_DIRECT(AfterPluginRender());
}

void GfxDeviceClient::SetIntegerOption(int value)
{
    m_IntegerOption = value;
    VELTO_DIRECT(SetIntegerOption(value));
    Command(kGfxCmdSetIntegerOption);
    Put<int32_t>(S(), value);
}

void GfxDeviceClient::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    if (m_Stats.running)
        MarkActiveRendered(1, (clearFlags & kGfxClearColor) != 0, (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    VELTO_DIRECT(Clear(clearFlags, color, depth, stencil));
    Command(kGfxCmdClear);
    GfxCmdClear c = {(uint32_t)clearFlags, {color[0], color[1], color[2], color[3]}, depth, stencil};
    Put(S(), c);
    Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (m_InvertProjectionMatrix == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    VELTO_DIRECT(SetInvertProjectionMatrix(enable));
    Command(kGfxCmdSetInvertProjectionMatrix);
    PutBool(S(), enable);
}

void GfxDeviceClient::BlendBarrier()
{
    VELTO_DIRECT(BlendBarrier());
    Command(kGfxCmdBlendBarrier);
}

// A new client object: the worker makes its real object from the command, or in direct mode the
// real device makes it at once.
template <class Proxy, class MakeReal>
void GfxDeviceClient::AnnounceCreated(Proxy* proxy, uint32_t command, MakeReal makeReal)
{
    if (m_Serializing)
    {
        Command(command);
        PutPtr(S(), proxy);
        Submit();
    }
    else if (m_RealDevice)
        proxy->real = makeReal(*m_RealDevice);
}

// One client object per distinct description; the worker or the real device makes its state once.
template <class State, size_t KeyBytes>
State* GfxDeviceClient::FindOrCreateState(ClientStateCache<State, KeyBytes>& cache, const decltype(State::sourceState)& desc,
                                          uint32_t command, RealStateCreator<State> create)
{
    bool created;
    State* state = cache.FindOrCreate(desc, created);
    if (created)
        AnnounceCreated(state, command, [&](GfxDevice& real) { return (real.*create)(desc); });
    return state;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& desc)
{
    return reinterpret_cast<DeviceBlendState*>(
        FindOrCreateState(m_BlendStates, desc, kGfxCmdCreateBlendState, &GfxDevice::CreateBlendState));
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& desc)
{
    return reinterpret_cast<DeviceDepthState*>(
        FindOrCreateState(m_DepthStates, desc, kGfxCmdCreateDepthState, &GfxDevice::CreateDepthState));
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& desc)
{
    return reinterpret_cast<DeviceStencilState*>(
        FindOrCreateState(m_StencilStates, desc, kGfxCmdCreateStencilState, &GfxDevice::CreateStencilState));
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& desc)
{
    return reinterpret_cast<DeviceRasterState*>(
        FindOrCreateState(m_RasterStates, desc, kGfxCmdCreateRasterState, &GfxDevice::CreateRasterState));
}

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, float alphaRef, const GfxPatchInfo* patch)
{
    if (!m_Serializing)
    {
        SetBlendState(state, alphaRef);
        return;
    }
    Command(kGfxCmdSetBlendState);
    PutPtr(S(), state);
    AddPatches(patch, RecordOffset());
    Put<float>(S(), alphaRef);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const ClientBlendState* s = reinterpret_cast<const ClientBlendState*>(state);
    VELTO_DIRECT(SetBlendState(s ? s->real : nullptr, alphaRef));
    Command(kGfxCmdSetBlendState);
    PutPtr(S(), s);
    Put<float>(S(), alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterState* s = reinterpret_cast<const ClientRasterState*>(state);
    VELTO_DIRECT(SetRasterState(s ? s->real : nullptr));
    Command(kGfxCmdSetRasterState);
    PutPtr(S(), s);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthState* s = reinterpret_cast<const ClientDepthState*>(state);
    VELTO_DIRECT(SetDepthState(s ? s->real : nullptr));
    Command(kGfxCmdSetDepthState);
    PutPtr(S(), s);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientStencilState* s = reinterpret_cast<const ClientStencilState*>(state);
    VELTO_DIRECT(SetStencilState(s ? s->real : nullptr, stencilRef));
    Command(kGfxCmdSetStencilState);
    PutPtr(S(), s);
    Put<int32_t>(S(), stencilRef);
}

void GfxDeviceClient::StoreStencilRef(int stencilRef)
{
    m_StencilRefBits = stencilRef;
    m_CurrentState->storedStencilRef = stencilRef;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    VELTO_DIRECT(SetSRGBWrite(enable));
    Command(kGfxCmdSetSRGBWrite);
    PutBool(S(), enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    VELTO_DIRECT(SetUserBackfaceMode(enable));
    Command(kGfxCmdSetUserBackfaceMode);
    PutBool(S(), enable);
}

void GfxDeviceClient::SetForceCullMode(int mode)
{
    m_ForcedCullMode = mode;
    VELTO_DIRECT(SetForceCullMode(mode));
    Command(kGfxCmdSetForceCullMode);
    Put<int32_t>(S(), mode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    VELTO_DIRECT(SetWireframe(wire));
    Command(kGfxCmdSetWireframe);
    PutBool(S(), wire);
}

// ---- Transforms ----

void GfxDeviceClient::SetWorldMatrix(const float matrix[16])
{
    memcpy(m_World.GetPtr(), matrix, 64);
    m_MatrixDirty |= 1;
    VELTO_DIRECT(SetWorldMatrix(matrix));
    Command(kGfxCmdSetWorldMatrix);
    PutBytes(S(), matrix, 64);
}

void GfxDeviceClient::SetViewMatrix(const float matrix[16])
{
    const Matrix4x4f view(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * view);
    m_World = Matrix4x4f();
    m_MatrixDirty |= 3;
    VELTO_DIRECT(SetViewMatrix(matrix));
    Command(kGfxCmdSetViewMatrix);
    PutBytes(S(), matrix, 64);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_MatrixDirty |= 4;
    m_Projection = matrix;
    Matrix4x4f& device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    device = matrix;
    (m_RealDevice ? (const GfxDevice*)m_RealDevice : (const GfxDevice*)this)
        ->CalculateDeviceProjectionMatrix(device, m_UsesOpenGLDepthRange, m_InvertProjectionMatrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, device * m_BuiltinParamValues.GetMatrixParam(kShaderMatView));
    VELTO_DIRECT(SetProjectionMatrix(matrix));
    Command(kGfxCmdSetProjectionMatrix);
    PutBytes(S(), matrix.GetPtr(), 64);
}

void GfxDeviceClient::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    if (m_MatrixDirty & 3)
    {
        m_WorldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
        m_MatrixDirty &= ~3;
    }
    matrix = m_WorldView;
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    VELTO_DIRECT(SetLODFade(fade));
    Command(kGfxCmdSetLODFade);
    Put<float>(S(), fade);
}

void GfxDeviceClient::SetScaleOffsetVector(const Vector4f& scaleOffset)
{
    GfxDevice::SetScaleOffsetVector(scaleOffset);
    VELTO_DIRECT(SetScaleOffsetVector(scaleOffset));
    Command(kGfxCmdSetScaleOffsetVector);
    PutBytes(S(), scaleOffset.GetPtr(), 16);
}

void GfxDeviceClient::SetOddNegativeScale(bool odd)
{
    VELTO_DIRECT(SetOddNegativeScale(odd));
    Command(kGfxCmdSetOddNegativeScale);
    PutBool(S(), odd);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    VELTO_DIRECT(SetFFLighting(on, separateSpecular, colorMaterial));
    Command(kGfxCmdSetFFLighting);
    GfxCmdFFLighting c = {uint8_t(on), uint8_t(separateSpecular), {0, 0}, colorMaterial};
    Put(S(), c);
}

void GfxDeviceClient::RecordSetMaterial(const GfxMaterialParams& m, const GfxPatchInfo* patch)
{
    if (!m_Serializing)
    {
        SetMaterial(m.ambient.GetPtr(), m.diffuse.GetPtr(), m.specular.GetPtr(), m.emissive.GetPtr(), m.shininess);
        return;
    }
    Command(kGfxCmdSetMaterial);
    AddPatches(patch, RecordOffset());
    PutBytes(S(), &m, 68);
}

void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    VELTO_DIRECT(SetMaterial(ambient, diffuse, specular, emissive, shininess));
    Command(kGfxCmdSetMaterial);
    float block[17];
    memcpy(block, ambient, 16);
    memcpy(block + 4, diffuse, 16);
    memcpy(block + 8, specular, 16);
    memcpy(block + 12, emissive, 16);
    block[16] = shininess;
    PutBytes(S(), block, 68);
}

void GfxDeviceClient::RecordSetColor(const float color[4], const GfxPatchInfo* patch)
{
    if (!m_Serializing)
    {
        SetColor(color);
        return;
    }
    Command(kGfxCmdSetColor);
    AddPatches(patch, RecordOffset());
    PutBytes(S(), color, 16);
}

void GfxDeviceClient::SetColor(const float color[4])
{
    VELTO_DIRECT(SetColor(color));
    Command(kGfxCmdSetColor);
    PutBytes(S(), color, 16);
}

void GfxDeviceClient::RecordEnableFog(const GfxFogParams& fog, const GfxPatchInfo* patch)
{
    m_FogParams = fog;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->EnableFog(fog);
        return;
    }
    Command(kGfxCmdEnableFog);
    const uint32_t offset = RecordOffset();
    AddPatches(patch, offset);
    m_CurrentState->fogPosition = (int32_t)offset;
    Put(S(), fog);
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog) { RecordEnableFog(fog, nullptr); }

void GfxDeviceClient::DisableFog()
{
    m_FogParams.fogMode = 0;
    VELTO_DIRECT(DisableFog());
    m_CurrentState->fogPosition = -2;
    Command(kGfxCmdDisableFog);
}

// ---- Viewport and scissor ----

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    VELTO_DIRECT(SetViewport(rect));
    Command(kGfxCmdSetViewport);
    Put(S(), rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = 1;
    VELTO_DIRECT(SetScissorRect(rect));
    Command(kGfxCmdSetScissorRect);
    Put(S(), rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    VELTO_DIRECT(DisableScissor());
    Command(kGfxCmdDisableScissor);
}

// ---- Texture combiners, textures, programs ----

TextureCombinersHandle* GfxDeviceClient::CreateTextureCombiners(int count, const Prismor::ParserTextureStage* stages,
                                                                const Prismor::PropertySheet* props,
                                                                bool hasVertexColor, bool isAdditive)
{
    if (count > GetGfxCaps().maxTextureUnits)
        return nullptr;
    if (m_RealThreadable)
        for (int i = 0; i < count; ++i)
            if (!m_RealThreadable->IsCombineModeSupported((uint32_t)stages[i].colorCombiner))
                return nullptr;
    ClientTextureCombiners* combiners = new ClientTextureCombiners();
    combiners->stages.assign(stages, stages + count);
    combiners->stageCount = count;
    if (m_Serializing)
    {
        MarkRecordingFailed();
        Command(kGfxCmdCreateTextureCombiners);
        PutPtr(S(), combiners);
        GfxCmdTextureCombinersCreate c = {count, uint8_t(hasVertexColor), uint8_t(isAdditive), {0, 0}};
        Put(S(), c);
    }
    else if (m_RealDevice)
        combiners->real = m_RealDevice->CreateTextureCombiners(count, stages, props, hasVertexColor, isAdditive);
    return reinterpret_cast<TextureCombinersHandle*>(combiners);
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle*& handle)
{
    ClientTextureCombiners* combiners = reinterpret_cast<ClientTextureCombiners*>(handle);
    handle = nullptr;
    if (!combiners)
        return;
    if (m_Serializing)
    {
        Command(kGfxCmdDeleteTextureCombiners);
        PutPtr(S(), combiners);
        return;
    }
    if (m_RealDevice && combiners->real)
        m_RealDevice->DeleteTextureCombiners(combiners->real);
    delete combiners;
}

void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle* handle, const Prismor::PropertySheet* sheet)
{
    ClientTextureCombiners* combiners = reinterpret_cast<ClientTextureCombiners*>(handle);
    if (!combiners)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->SetTextureCombiners(combiners->real, sheet);
        return;
    }
    TextureCombinerTexture textures[4];
    Vector4f colors[4];
    const int count = ResolveTextureCombinerStages(combiners->stages.data(), combiners->stageCount, sheet, textures, colors);
    // A recorded list binds each stage's texture as its environment holds it when the list plays;
    // a stage without an environment cannot be refreshed.
    const Prismor::TexEnv* environments[4] = {};
    if (m_RecordingDepth > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            if (sheet)
            {
                auto found = sheet->GetTexEnvs().find(combiners->stages[(size_t)i].texture);
                if (found != sheet->GetTexEnvs().end())
                    environments[i] = found->second.texEnv;
            }
            if (!environments[i])
                MarkRecordingFailed();
        }
        m_StageEnvironments = environments;
    }
    SetTextureCombinersThreadable(handle, textures, colors);
    m_StageEnvironments = nullptr;
}

namespace
{
TextureBinding BindingOfEnvironment(const void* environment, int)
{
    const Prismor::TexEnv& env = *(const Prismor::TexEnv*)environment;
    TextureBinding b = {env.effectiveTextureID ? env.effectiveTextureID : env.textureID, env.dimension, env.mipBias};
    return b;
}
} // namespace

void GfxDeviceClient::SetTextureCombinersThreadable(TextureCombinersHandle* handle,
                                                    const TextureCombinerTexture* textures, const Vector4f* colors)
{
    ClientTextureCombiners* combiners = reinterpret_cast<ClientTextureCombiners*>(handle);
    if (!combiners)
        return;
    if (!m_Serializing)
    {
        if (m_RealThreadable)
            m_RealThreadable->SetTextureCombinersThreadable(combiners->real, textures, colors);
        return;
    }
    const int count = combiners->stageCount < 4 ? combiners->stageCount : 4;
    Command(kGfxCmdSetTextureCombiners);
    PutPtr(S(), combiners);
    // Bindings (texture, dimension, bias), then scale and offset, then colours: 16 bytes each per stage.
    uint8_t* out = (uint8_t*)Reserve(S(), (uint32_t)count * 48u, 16);
    if (!out)
        return;
    if (m_RecordingDepth > 0 && m_StageEnvironments)
    {
        const uint64_t at = (uint64_t)(out - (const uint8_t*)S().GetBuffer());
        for (int i = 0; i < count; ++i)
            if (m_StageEnvironments[i])
            {
                GfxTexturePatch patch = {nullptr, textures ? textures[i].dim : 2, at + (uint64_t)i * 16u};
                patch.environment = m_StageEnvironments[i];
                patch.resolve = &BindingOfEnvironment;
                m_CurrentState->patches.textures.push_back(patch);
            }
    }
    for (int i = 0; i < count; ++i)
    {
        TextureBinding b = {textures ? textures[i].texture : 0, textures ? textures[i].dim : 2,
                            textures ? textures[i].bias : 0.0f};
        memcpy(out + i * 16, &b, 16);
        const Vector4f so = textures ? textures[i].scaleOffset : Vector4f(1, 1, 0, 0);
        memcpy(out + count * 16 + i * 16, so.GetPtr(), 16);
        const Vector4f c = colors ? colors[i] : Vector4f(0, 0, 0, 0);
        memcpy(out + count * 32 + i * 16, c.GetPtr(), 16);
    }
    // A flag word: whether the caller gave textures (a null array leaves the units' textures alone).
    PutBool(S(), textures != nullptr);
    Submit();
}

void GfxDeviceClient::SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dim, float bias)
{
    VELTO_DIRECT(SetTexture(stage, unit, samplerUnit, texture, dim, bias));
    Command(kGfxCmdSetTexture);
    GfxCmdSetTexture c = {stage, unit, samplerUnit, 0, texture, dim, bias};
    Put(S(), c);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dim, const GLTextureSettings& settings, uint32_t flags)
{
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->SetTextureParams(texture, dim, settings, flags);
        return;
    }
    Command(kGfxCmdSetTextureParams);
    GfxCmdTextureParams c = {texture, dim, settings, uint8_t(flags != 0), {0, 0, 0}, (int32_t)flags};
    Put(S(), c);
    Submit();
}

void GfxDeviceClient::SetShaderProperties(const ShaderPropertyBlock& block)
{
    VELTO_DIRECT(SetShaderProperties(block));
    const dynamic_array<ShaderPropertyEntry>& entries = block.GetEntries();
    const dynamic_array<float>& values = block.GetValues();
    Command(kGfxCmdSetShaderProperties);
    Put<int32_t>(S(), (int32_t)entries.size());
    Put<int32_t>(S(), (int32_t)values.size());
    PutBytes(S(), entries.data(), (uint32_t)(entries.size() * sizeof(ShaderPropertyEntry)));
    PutBytes(S(), values.data(), (uint32_t)(values.size() * sizeof(float)));
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, GpuProgramCreationOutput& output)
{
    if (!m_Threaded)
        return m_RealDevice ? m_RealDevice->CreateGpuProgram(source, output) : nullptr;
    // Programs are made by the render thread at once, never recorded.
    GpuProgram* result = nullptr;
    SharedStreamBuffer& queue = GetCommandQueue();
    PutCommand(queue, kGfxCmdCreateGpuProgram);
    GfxCmdCreateGpuProgram c = {source, &output, &result};
    Put(queue, c);
    queue.WriteSubmitData();
    WaitForReply();
    AtomicMemoryBarrier();
    return result;
}

// A program's GL objects belong to the context the render thread holds: the main thread takes
// the context for the destruction, once the render thread has run what came before.
void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (!m_RealDevice)
    {
        delete program;
        return;
    }
    AcquireThreadOwnership();
    m_RealDevice->DestroyGpuProgram(program);
    ReleaseThreadOwnership();
}

void GfxDeviceClient::SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                           const GpuProgramParameters* const params[kShaderStageCount],
                                           const uint8_t* const values[kShaderStageCount])
{
    ClientRecordingState& state = *m_CurrentState;
    for (bool& active : state.stageActive)
        active = false;
    GfxCmdSetShaders c = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (!programs[stage])
            continue;
        const int kind = programs[stage]->m_ProgramType;
        if (kind == stage)
            state.stageActive[stage] = true;
        // One program carrying both stages.
        if (kind == 6)
            state.stageActive[1] = state.stageActive[2] = true;
        c.programs[stage] = programs[stage];
        c.params[stage] = params[stage];
        c.sizes[stage] = params[stage] && values[stage] ? params[stage]->GetValuesSize() : 0;
    }
    // The GL device keeps both stages of its program in the vertex slot.
    if (programs[kShaderVertex] && programs[kShaderFragment] == nullptr && programs[kShaderVertex]->m_ProgramType != 0)
        state.stageActive[kShaderFragment] = true;
    if (programs[kShaderVertex])
        state.stageActive[kShaderVertex] = true;
    if (programs[kShaderFragment])
        state.stageActive[kShaderFragment] = true;
    state.shadersSet = true;
    if (!m_Serializing)
    {
        if (m_RealThreadable)
            m_RealThreadable->SetShadersThreadable(programs, params, values);
        return;
    }
    Command(kGfxCmdSetShadersMainThread);
    Put(S(), c);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (c.sizes[stage] <= 0)
            continue;
        const uint32_t at = RecordOffset();
        PutBytes(S(), values[stage], (uint32_t)c.sizes[stage]);
        if (m_RecordingDepth > 0)
        {
            if (m_StagePatches && m_StagePatches[stage])
                AddPatches(m_StagePatches[stage], at);
            else if (!m_StagePatches)
                // Gathered without patch records: a list would replay the values stale.
                MarkRecordingFailed();
        }
    }
}

void GfxDeviceClient::SetShadersThreadableRecorded(GpuProgram* const programs[kShaderStageCount],
                                                   const GpuProgramParameters* const params[kShaderStageCount],
                                                   const uint8_t* const values[kShaderStageCount],
                                                   const GfxPatchInfo* const patches[kShaderStageCount], bool missing)
{
    // A value found nowhere cannot be refreshed by a later play.
    if (missing && m_RecordingDepth > 0)
        MarkRecordingFailed();
    m_StagePatches = patches;
    SetShadersThreadable(programs, params, values);
    m_StagePatches = nullptr;
}

bool GfxDeviceClient::IsShaderActive(int stage) const
{
    return stage >= 0 && stage < kShaderStageCount && m_CurrentState->stageActive[stage];
}

void GfxDeviceClient::DestroySubProgram(void* subProgram)
{
    if (m_Serializing)
        MarkRecordingFailed();
    VELTO_DIRECT(DestroySubProgram(subProgram));
    Command(kGfxCmdDestroySubProgram);
    PutPtr(S(), subProgram);
}

void GfxDeviceClient::CreateConstantBuffer(int id, int size)
{
    VELTO_DIRECT(CreateConstantBuffer(id, size));
    Command(kGfxCmdCreateConstantBuffer);
    Put<int32_t>(S(), id);
    Put<int32_t>(S(), size);
}

void GfxDeviceClient::DisableLights(int startLight)
{
    for (int i = startLight < 0 ? 0 : startLight; i < 8; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
    VELTO_DIRECT(DisableLights(startLight));
    Command(kGfxCmdDisableLights);
    Put<int32_t>(S(), startLight);
}

void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    if (light > 7 || light < 0)
        return;
    ComputeVertexLightParams(*this, light, data);
    VELTO_DIRECT(SetLight(light, data));
    Command(kGfxCmdSetLight);
    Put<int32_t>(S(), light);
    PutBytes(S(), &data, 64);
}

void GfxDeviceClient::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
    VELTO_DIRECT(SetAmbient(ambient));
    Command(kGfxCmdSetAmbient);
    PutBytes(S(), ambient, 16);
}

// ---- Buffers ----

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    ThreadedIndexBuffer* buffer = new ThreadedIndexBuffer();
    LinkIndexBuffer(buffer);
    AnnounceCreated(buffer, kGfxCmdCreateIndexBuffer, [](GfxDevice& real) { return real.CreateIndexBuffer(); });
    return buffer;
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* buffer = new ThreadedVertexBuffer();
    LinkVertexBuffer(buffer);
    AnnounceCreated(buffer, kGfxCmdCreateVertexBuffer, [](GfxDevice& real) { return real.CreateVertexBuffer(); });
    return buffer;
}

namespace
{
// A buffer write's staging block: 32-byte aligned, whole 32-byte units.
uint8_t* AllocateStaging(uint32_t size)
{
    const size_t bytes = ((size_t)size + 31) & ~(size_t)31;
    return (uint8_t*)aligned_alloc(32, bytes ? bytes : 32);
}

template <class Proxy>
void StoreUpdate(Proxy* p, int usage, int mode, uint32_t size)
{
    p->usage = usage;
    p->mode = mode;
    p->bufferSize = size;
    p->size = size;
}

// In recording or threaded mode a write goes into a staging block that EndWrite sends; offset and
// size 0 stand for the whole buffer.
template <class Proxy>
void* BeginStaging(Proxy* p, uint32_t offset, uint32_t size)
{
    if (offset == 0 && size == 0)
        size = (uint32_t)p->bufferSize;
    free(p->staging);
    p->staging = AllocateStaging(size);
    p->stagingOffset = offset;
    p->stagingSize = size;
    return p->staging;
}
} // namespace

template <class Proxy>
void GfxDeviceClient::SendBufferUpdate(Proxy* p, uint32_t command, int usage, int mode, uint32_t size, const void* data,
                                       uint32_t flags)
{
    Command(command);
    GfxCmdBufferUpdate c = {p, usage, mode, size, flags, data != nullptr};
    Put(S(), c);
    if (data)
        WriteBlock(data, size, (flags & 1) != 0);
}

// The written part of the staging block, when anything was written, and the block freed.
template <class Proxy>
void GfxDeviceClient::SendStagedWrite(Proxy* p, uint32_t command, uint32_t bytesWritten)
{
    if (bytesWritten && p->staging)
    {
        Command(command);
        GfxCmdBufferWrite c = {p, p->stagingOffset, bytesWritten};
        Put(S(), c);
        WriteBlock(p->staging, bytesWritten, false);
    }
    free(p->staging);
    p->staging = nullptr;
    p->stagingOffset = p->stagingSize = 0;
}

// A serializing client leaves deleting the proxy to the worker, which deletes the real buffer first.
template <class Proxy, class Real>
void GfxDeviceClient::DeleteBufferProxy(Proxy* p, uint32_t command, void (GfxDevice::*deleteReal)(Real*))
{
    free(p->staging);
    p->staging = nullptr;
    if (m_Serializing)
    {
        Command(command);
        PutPtr(S(), p);
        Submit();
        return;
    }
    if (m_RealDevice && p->real)
        (m_RealDevice->*deleteReal)(p->real);
    delete p;
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                        uint32_t flags)
{
    ThreadedIndexBuffer* p = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!p)
        return;
    StoreUpdate(p, usage, mode, size);
    VELTO_DIRECT(UpdateIndexBuffer(p->real, usage, mode, size, data, flags));
    SendBufferUpdate(p, kGfxCmdUpdateIndexBuffer, usage, mode, size, data, flags);
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                         uint32_t flags)
{
    ThreadedVertexBuffer* p = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!p)
        return;
    StoreUpdate(p, usage, mode, size);
    VELTO_DIRECT(UpdateVertexBuffer(p->real, usage, mode, size, data, flags));
    SendBufferUpdate(p, kGfxCmdUpdateVertexBuffer, usage, mode, size, data, flags);
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* buffer, uint32_t offset, uint32_t size)
{
    ThreadedIndexBuffer* p = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!p)
        return nullptr;
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->BeginWriteIndices(p->real, offset, size) : nullptr;
    return BeginStaging(p, offset, size);
}

void* GfxDeviceClient::BeginWriteVertices(VertexBuffer* buffer, uint32_t offset, uint32_t size)
{
    ThreadedVertexBuffer* p = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!p)
        return nullptr;
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->BeginWriteVertices(p->real, offset, size) : nullptr;
    return BeginStaging(p, offset, size);
}

void GfxDeviceClient::EndWriteIndices(IndexBuffer* buffer, uint32_t bytesWritten)
{
    ThreadedIndexBuffer* p = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!p)
        return;
    VELTO_DIRECT(EndWriteIndices(p->real, bytesWritten));
    SendStagedWrite(p, kGfxCmdEndWriteIndices, bytesWritten);
}

void GfxDeviceClient::EndWriteVertices(VertexBuffer* buffer, uint32_t bytesWritten)
{
    ThreadedVertexBuffer* p = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!p)
        return;
    VELTO_DIRECT(EndWriteVertices(p->real, bytesWritten));
    SendStagedWrite(p, kGfxCmdEndWriteVertices, bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    ThreadedIndexBuffer* p = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!p)
        return;
    UnlinkIndexBuffer(p);
    DeleteBufferProxy(p, kGfxCmdDeleteIndexBuffer, &GfxDevice::DeleteIndexBuffer);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    ThreadedVertexBuffer* p = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!p)
        return;
    UnlinkVertexBuffer(p);
    DeleteBufferProxy(p, kGfxCmdDeleteVertexBuffer, &GfxDevice::DeleteVertexBuffer);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    ThreadedVertexDeclaration* d = static_cast<ThreadedVertexDeclaration*>(m_Declarations.GetVertexDeclaration(layout));
    if (!d || d->resolved)
        return d;
    if (m_Threaded)
    {
        Command(kGfxCmdGetVertexDeclaration);
        PutPtr(S(), d);
        Put(S(), layout);
        Submit();
    }
    else if (m_RealDevice)
        d->real = m_RealDevice->GetVertexDeclaration(layout);
    d->resolved = true;
    return d;
}

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ShaderChannelBindings& bindings)
{
    BeforeDrawCall();
    if (!m_Threaded)
    {
        if (!m_RealDevice)
            return;
        VertexStreamSource real[8];
        const int n = streamCount < 8 ? streamCount : 8;
        for (int i = 0; i < n; ++i)
            real[i] = {RealOf(streams[i].buffer), streams[i].stride};
        m_RealDevice->DrawBuffers(RealOf(indexBuffer), real, n, ranges, rangeCount, RealOf(declaration), bindings);
        return;
    }
    Command(kGfxCmdDrawBuffers);
    GfxCmdDrawBuffers c = {indexBuffer, streamCount, rangeCount, declaration, bindings, 0};
    Put(S(), c);
    for (int i = 0; i < streamCount; ++i)
        Put(S(), GfxCmdStream{streams[i].buffer, streams[i].stride, 0});
    PutBytes(S(), ranges, (uint32_t)rangeCount * (uint32_t)sizeof(DrawBuffersRange));
    Submit();
}

void GfxDeviceClient::ScheduleAsyncVertexWrites(AsyncVertexWriteJob job, AsyncVertexWriteRequest* requests, int count)
{
    if (!m_Threaded)
    {
        // The real device maps its own buffers, not the proxies.
        std::vector<AsyncVertexWriteRequest> real(requests, requests + count);
        for (AsyncVertexWriteRequest& r : real)
            r.buffer = RealOf(r.buffer);
        if (m_RealDevice)
            m_RealDevice->ScheduleAsyncVertexWrites(job, real.data(), count);
        return;
    }
    Command(kGfxCmdScheduleAsyncVertexWrites);
    PutPtr(S(), (const void*)job);
    Put<int32_t>(S(), count);
    PutBytes(S(), requests, (uint32_t)count * (uint32_t)sizeof(AsyncVertexWriteRequest), 8);
    Submit();
}

void GfxDeviceClient::FinishAsyncVertexWrite(uint32_t handle)
{
    VersionedHandlePool& pool = GetAsyncVertexWriteHandles();
    if (!pool.IsValid(handle))
        return;
    pool.Free(handle);
    VELTO_DIRECT_UNLESS_THREADED(FinishAsyncVertexWriteSlot(VersionedHandlePool::GetIndex(handle)));
    Command(kGfxCmdFinishAsyncVertexWrite);
    Put<uint32_t>(S(), handle & 0xFFFFFF);
}

void GfxDeviceClient::FinishAllAsyncVertexWrites()
{
    GetAsyncVertexWriteHandles().FreeAll();
    VELTO_DIRECT_UNLESS_THREADED(FinishAllAsyncVertexWrites());
    Command(kGfxCmdFinishAllAsyncVertexWrites);
    Submit();
}

// ---- Batching ----

void GfxDeviceClient::AddDynamicBatchStats(int primitives, int vertices, int objects)
{
    VELTO_DIRECT_UNLESS_THREADED(AddDynamicBatchStats(primitives, vertices, objects));
    Command(kGfxCmdAddDynamicBatchStats);
    int32_t v[3] = {primitives, vertices, objects};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask,
                                           uint32_t stride, VertexDeclaration* declaration, uint32_t vertexCount,
                                           uint32_t indexCount, int topology)
{
    VELTO_DIRECT_UNLESS_THREADED(
        BeginDynamicBatching(bindings, channelMask, stride, RealOf(declaration), vertexCount, indexCount, topology));
    Command(kGfxCmdBeginDynamicBatching);
    GfxCmdBeginDynamicBatching c = {bindings, channelMask, stride, declaration, vertexCount, indexCount, topology, 0};
    Put(S(), c);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexData& vertexData,
                                       uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                       uint32_t indexCount, uint32_t flags)
{
    VELTO_DIRECT_UNLESS_THREADED(DynamicBatchMesh(matrix, vertexData, firstVertex, vertexCount, indices, indexCount, flags));
    Command(kGfxCmdDynamicBatchMesh);
    GfxCmdDynamicBatchMesh c = {matrix, vertexData, firstVertex, vertexCount, indices, indexCount, flags};
    Put(S(), c);
    Submit();
}

void GfxDeviceClient::EndDynamicBatching(int transformType)
{
    VELTO_DIRECT_UNLESS_THREADED(EndDynamicBatching(transformType));
    Command(kGfxCmdEndDynamicBatching);
    Put<int32_t>(S(), transformType);
    Submit();
}

void GfxDeviceClient::DynamicBatchBillboards(const BatchGeometryRecord* records, const uint32_t* order, int count)
{
    VELTO_DIRECT_UNLESS_THREADED(DynamicBatchBillboards(records, order, count));
    Command(kGfxCmdDynamicBatchBillboards);
    Put<int32_t>(S(), count);
    for (int i = 0; i < count; ++i)
        PutPtr(S(), &records[i]);
    Put<int32_t>(S(), order ? count : 0);
    if (order)
        PutBytes(S(), order, (uint32_t)count * 4u);
}

void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteBatchVertex* vertices,
                                         uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                         uint32_t color)
{
    VELTO_DIRECT_UNLESS_THREADED(DynamicBatchSprite(matrix, vertices, vertexCount, indices, indexCount, color));
    Command(kGfxCmdDynamicBatchSprite);
    GfxCmdDynamicBatchSprite c = {};
    if (matrix)
        c.matrix = *matrix;
    c.hasMatrix = matrix != nullptr;
    c.vertices = vertices;
    c.vertexCount = vertexCount;
    c.indices = indices;
    c.indexCount = indexCount;
    c.color = color;
    Put(S(), c);
    Submit();
}

void GfxDeviceClient::DynamicBatchSprites(const SpriteBatchItem* items, int count)
{
    for (int i = 0; i < count; ++i)
        if (items[i].vertexCount != 0 && items[i].indexCount != 0)
            DynamicBatchSprite(items[i].matrix, items[i].vertices, items[i].vertexCount, items[i].indices,
                               items[i].indexCount, items[i].color);
}

void GfxDeviceClient::AddBatchStats(int primitives, int vertices, int objects)
{
    VELTO_DIRECT_UNLESS_THREADED(AddBatchStats(primitives, vertices, objects));
    Command(kGfxCmdAddBatchStats);
    int32_t v[3] = {primitives, vertices, objects};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::IncrementSetPassCount()
{
    VELTO_DIRECT_UNLESS_THREADED(IncrementSetPassCount());
    Command(kGfxCmdIncrementSetPassCount);
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    VELTO_DIRECT_UNLESS_THREADED(ReleaseSharedMeshData(data));
    Command(kGfxCmdReleaseSharedMeshData);
    PutPtr(S(), data);
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    VELTO_DIRECT_UNLESS_THREADED(ReleaseSharedTextureData(data));
    Command(kGfxCmdReleaseSharedTextureData);
    PutPtr(S(), data);
}

// ---- Skinning ----

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* p = new ThreadedGPUSkinPoseBuffer();
    if (m_Threaded)
    {
        Command(kGfxCmdCreateGPUSkinPoseBuffer);
        PutPtr(S(), p);
        Submit();
    }
    else if (m_RealDevice)
        p->real = m_RealDevice->CreateGPUSkinPoseBuffer();
    return p;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    ThreadedGPUSkinPoseBuffer* p = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (!p)
        return;
    if (m_Threaded)
    {
        Command(kGfxCmdDeleteGPUSkinPoseBuffer);
        PutPtr(S(), p);
        Submit();
        return;
    }
    if (m_RealDevice && p->real)
        m_RealDevice->DeleteGPUSkinPoseBuffer(p->real);
    delete p;
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* p = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (!p)
        return;
    p->boneCount = boneCount;
    VELTO_DIRECT_UNLESS_THREADED(UpdateSkinPoseBuffer(p->real, bones, boneCount));
    Command(kGfxCmdUpdateSkinPoseBuffer);
    PutPtr(S(), p);
    Put<int32_t>(S(), boneCount);
    WriteBlock(bones, (uint32_t)boneCount * 64u, false);
    Submit();
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* pose,
                                VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                                bool flush)
{
    VELTO_DIRECT_UNLESS_THREADED(SkinOnGPU(VertexStreamSource{RealOf(source.buffer), source.stride}, RealOf(influences),
                                           RealOf(pose), RealOf(destination), vertexCount, bonesPerVertex, channelMask,
                                           flush));
    Command(kGfxCmdSkinOnGPU);
    GfxCmdSkinOnGPU c = {};
    c.source = source;
    c.influences = influences;
    c.pose = pose;
    c.destination = destination;
    c.vertexCount = vertexCount;
    c.bonesPerVertex = bonesPerVertex;
    c.channelMask = channelMask;
    c.flush = flush ? 1 : 0;
    Put(S(), c);
    Submit();
}

// ---- Render targets ----

RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int depth, int dim, int format, uint32_t flags)
{
    ClientRenderSurface* s = new ClientRenderSurface();
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = samples;
    s->colorSurface = true;
    s->dimension = dim;
    (void)flags;
    if (m_Serializing)
    {
        Command(kGfxCmdCreateRenderColorSurface);
        PutPtr(S(), s);
        GfxCmdColorSurface c = {texture, width, height, samples, depth, dim, format, flags, 0};
        Put(S(), c);
    }
    else if (m_RealDevice)
        s->real = m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dim, format, flags);
    return s;
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                             int dim, int depthFormat, uint32_t flags)
{
    ClientRenderSurface* s = new ClientRenderSurface();
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = samples;
    s->colorSurface = false;
    s->dimension = dim;
    s->depthFormat = depthFormat;
    if (m_Serializing)
    {
        Command(kGfxCmdCreateRenderDepthSurface);
        PutPtr(S(), s);
        GfxCmdDepthSurface c = {texture, width, height, samples, dim, depthFormat, flags};
        Put(S(), c);
    }
    else if (m_RealDevice)
        s->real = m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dim, depthFormat, flags);
    return s;
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    ClientRenderSurface* s = static_cast<ClientRenderSurface*>(surface);
    surface = nullptr;
    if (!s)
        return;
    for (ClientRenderSurface*& active : m_ActiveColor)
        if (active == s)
            active = nullptr;
    if (m_ActiveDepth == s)
        m_ActiveDepth = nullptr;
    if (m_Serializing)
    {
        Command(kGfxCmdDestroyRenderSurface);
        PutPtr(S(), s);
        return;
    }
    if (m_RealDevice && s->real)
        m_RealDevice->DestroyRenderSurface(s->real);
    delete s;
}

RenderSurfaceBase* GfxDeviceClient::RealSurfaceOrBackBuffer(RenderSurfaceBase* surface, bool color) const
{
    RenderSurfaceBase* real = RealOf(surface);
    if (real)
        return real;
    return color ? m_RealDevice->GetBackBufferColorSurface() : m_RealDevice->GetBackBufferDepthSurface();
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetDesc& targets)
{
    const int count = targets.colorCount < kMaxSupportedRenderTargets ? targets.colorCount : kMaxSupportedRenderTargets;
    if (m_Stats.running)
    {
        for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            ClientRenderSurface* old = m_ActiveColor[i];
            if (old && !(i < count && targets.color[i] == old) && old->renderedState != 0)
                old->renderedState = 3;
        }
        if (m_ActiveDepth && targets.depth != m_ActiveDepth && m_ActiveDepth->renderedState != 0)
            m_ActiveDepth->renderedState = 3;
    }
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? static_cast<ClientRenderSurface*>(targets.color[i]) : nullptr;
    m_ActiveDepth = static_cast<ClientRenderSurface*>(targets.depth);
    m_ActiveColorCount = targets.colorCount;
    m_ActiveTargetIndex = targets.cubemapFace;
    const RenderSurfaceBase* first = targets.color[0];
    if (first && !first->backBuffer && targets.depth &&
        (targets.depth->width != first->width || targets.depth->height != first->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serializing)
    {
        Command(kGfxCmdSetRenderTargets);
        Put(S(), targets);
        Submit();
        return;
    }
    if (!m_RealDevice)
        return;
    RenderTargetDesc real = targets;
    for (int i = 0; i < count; ++i)
        real.color[i] = RealSurfaceOrBackBuffer(targets.color[i], true);
    real.depth = RealSurfaceOrBackBuffer(targets.depth, false);
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    VELTO_DIRECT(ResolveColorSurface(RealOf(source), RealOf(destination)));
    Command(kGfxCmdResolveColorSurface);
    PutPtr(S(), source);
    PutPtr(S(), destination);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    ClientRenderSurface* s = static_cast<ClientRenderSurface*>(surface);
    if (!s)
        return;
    s->renderedState = 0;
    VELTO_DIRECT(DiscardContents(s->real));
    Command(kGfxCmdDiscardContents);
    PutPtr(S(), s);
}

void GfxDeviceClient::MarkRendered(ClientRenderSurface* surface, int state)
{
    if (surface)
        surface->renderedState = state;
}

void GfxDeviceClient::MarkActiveRendered(int state, bool colors, bool depth)
{
    if (colors)
        for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
            MarkRendered(m_ActiveColor[i], state);
    if (depth)
        MarkRendered(m_ActiveDepth, state);
}

void GfxDeviceClient::ClearCurrentTargetsRenderedFlags() { MarkActiveRendered(0, true, true); }
void GfxDeviceClient::ClearSurfaceRenderedFlag(RenderSurfaceBase* surface)
{
    MarkRendered(static_cast<ClientRenderSurface*>(surface), 0);
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (m_Stats.running)
        MarkActiveRendered(2, true, true);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    VELTO_DIRECT(ResolveDepthIntoTexture(RealOf(color), RealOf(depth)));
    Command(kGfxCmdResolveDepthIntoTexture);
    PutPtr(S(), color);
    PutPtr(S(), depth);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height) const
{
    return m_RealDevice ? m_RealDevice->IsRenderTargetSizeSupported(width, height)
                        : GfxDevice::IsRenderTargetSizeSupported(width, height);
}

void GfxDeviceClient::SetRenderSurfaceOption(RenderSurfaceBase* surface, int a, int b)
{
    VELTO_DIRECT(SetRenderSurfaceOption(RealOf(surface), a, b));
    Command(kGfxCmdSetRenderSurfaceOption);
    Put(S(), GfxCmdSurfaceOption{surface, a, b});
}

// ---- Textures ----

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTex)
{
    VELTO_DIRECT(RegisterNativeTexture(texture, nativeTex));
    Command(kGfxCmdRegisterNativeTexture);
    Put(S(), GfxCmdNativeTexture{texture, (uint64_t)nativeTex, 0, {}});
    Submit();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    VELTO_DIRECT(UnregisterNativeTexture(texture));
    Command(kGfxCmdUnregisterNativeTexture);
    Put<TextureID>(S(), texture);
    Submit();
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t uploadFlags, int reserved,
                                      int colorSpace)
{
    if (m_Serializing)
        MarkRecordingFailed();
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags,
                                          reserved, colorSpace);
        return;
    }
    Command(kGfxCmdUploadTexture2D);
    Put(S(), GfxCmdUpload2D{texture, dim, dataSize, width, height, format, mipCount, uploadFlags, reserved, colorSpace, 0});
    WriteBlock(data, (uint32_t)dataSize, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    if (m_Serializing)
        MarkRecordingFailed();
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                                 colorSpace);
        return;
    }
    Command(kGfxCmdUploadTextureSubData2D);
    Put(S(), GfxCmdUploadSub2D{texture, dataSize, mipLevel, x, y, width, height, format, colorSpace});
    WriteBlock(data, (uint32_t)dataSize, false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int ignored, int faceDataSize,
                                        int size, int format, int mipCount, uint32_t flags, int colorSpace)
{
    if (m_Serializing)
        MarkRecordingFailed();
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->UploadTextureCube(texture, data, ignored, faceDataSize, size, format, mipCount, flags,
                                            colorSpace);
        return;
    }
    const int dataSize = faceDataSize * 6;
    Command(kGfxCmdUploadTextureCube);
    Put(S(), GfxCmdUploadCube{texture, dataSize, ignored, faceDataSize, size, format, mipCount, flags, colorSpace});
    WriteBlock(data, (uint32_t)dataSize, (flags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                      int depth, int format, int mipCount, uint32_t flags)
{
    if (m_Serializing)
        MarkRecordingFailed();
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, flags);
        return;
    }
    Command(kGfxCmdUploadTexture3D);
    Put(S(), GfxCmdUpload3D{texture, dataSize, width, height, depth, format, mipCount, flags, 0});
    WriteBlock(data, (uint32_t)dataSize, (flags & 1) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    VELTO_DIRECT(DeleteTexture(texture));
    Command(kGfxCmdDeleteTexture);
    Put<TextureID>(S(), texture);
}

int GfxDeviceClient::RunSyncQuery(uint64_t handle, int a, int b, int c, int d, int e)
{
    if (m_Serializing)
        MarkRecordingFailed();
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->RunSyncQuery(handle, a, b, c, d, e) : 0;
    int32_t result = 0;
    Command(kGfxCmdRunSyncQuery);
    Put(S(), GfxCmdSyncQuery{handle, a, b, c, d, e, 0, &result});
    Submit();
    // A reply comes only from the command queue: a recorded query runs when the list plays.
    if (m_RecordingDepth == 0)
        WaitForReply();
    return result;
}

void GfxDeviceClient::UploadRawData(uint64_t handle, int a, int b, int c, const void* data, uint32_t size, int last)
{
    if (m_Serializing)
        MarkRecordingFailed();
    VELTO_DIRECT(UploadRawData(handle, a, b, c, data, size, last));
    Command(kGfxCmdUploadRawData);
    const bool hasData = data && size;
    Put(S(), GfxCmdRawData{handle, a, b, c, size, last, hasData});
    if (hasData)
        WriteBlock(data, size, false);
}

// ---- Frames, context, fences ----

bool GfxDeviceClient::IsPresentHandledExternally() const
{
    if (m_Threaded)
        return true;
    return m_RealDevice ? m_RealDevice->IsPresentHandledExternally() : false;
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_Serializing)
    {
        if (m_PresentPending && m_Worker)
        {
            m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        Command(kGfxCmdBeginFrame);
    }
    else if (m_RealDevice)
        m_RealDevice->BeginFrame();
    if (m_RealDevice)
        m_DeviceKey = m_RealDevice->GetDeviceKey();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    VELTO_DIRECT(EndFrame());
    Command(kGfxCmdEndFrame);
}

void GfxDeviceClient::PresentFrame(const void* presentRecord)
{
    MarkRendered(static_cast<ClientRenderSurface*>(GetBackBufferColorSurface()), 0);
    MarkRendered(static_cast<ClientRenderSurface*>(GetBackBufferDepthSurface()), 0);
    if (!m_Serializing)
    {
        if (m_RealDevice)
        {
            if (presentRecord)
                m_RealDevice->PresentFrame(presentRecord);
            else
                m_RealDevice->PresentFrameImpl();
        }
        return;
    }
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentedFrames;
    Command(kGfxCmdPresentFrame);
    Put(S(), GfxCmdPresent{uint8_t(!wasPending), uint8_t(presentRecord != nullptr), {0, 0}, m_PresentedFrames});
    if (presentRecord)
        PutBytes(S(), presentRecord, kGfxPresentRecordSize);
    Submit();
}

bool GfxDeviceClient::IsValidState() { return m_RealDevice ? m_RealDevice->IsValidState() : true; }

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    const bool wasInside = m_InsideFrame;
    if (wasInside)
        EndFrame();
    AcquireThreadOwnership();
    const bool result = m_RealDevice ? m_RealDevice->HandleInvalidState() : true;
    ReleaseThreadOwnership();
    if (wasInside && result)
        BeginFrame();
    return result;
}

void GfxDeviceClient::ResetDynamicResources()
{
    if (m_RealDevice)
        m_RealDevice->ResetDynamicResources();
}

void GfxDeviceClient::FinishRendering()
{
    VELTO_DIRECT(FinishRendering());
    if (m_RecordingDepth > 0)
    {
        Command(kGfxCmdFinishRendering);
        return;
    }
    SendSynchronous(kGfxCmdFinishRendering);
}

uint64_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    Command(kGfxCmdInsertCPUFence);
    Submit();
    return (uint64_t)++m_CPUFence;
}

uint64_t GfxDeviceClient::GetNextCPUFence() { return m_Threaded ? (uint64_t)(m_CPUFence + 1) : 0; }

void GfxDeviceClient::WaitOnCPUFence(uint64_t fence)
{
    if (!m_Threaded)
        return;
    if ((int32_t)fence - m_CPUFence < 1)
    {
        if (m_Worker)
            m_Worker->WaitForCPUFence((int32_t)fence);
        return;
    }
    ErrorString("CPU fence is invalid or very old!");
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipDepth++ > 0)
        return;
    if (m_RealDevice)
    {
        SendSynchronous(kGfxCmdReleaseThreadOwnership);
        m_RealDevice->AcquireThreadOwnership();
    }
    RecordRenderThread();
    m_Serializing = m_RecordingDepth > 0;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (--m_OwnershipDepth > 0)
        return;
    if (m_RealDevice)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serializing = true;
    if (m_RealDevice)
        SendSynchronous(kGfxCmdAcquireThreadOwnership);
}

// ---- Immediate mode ----

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    VELTO_DIRECT(ImmediateVertex(x, y, z));
    Command(kGfxCmdImmediateVertex);
    float v[3] = {x, y, z};
    PutBytes(S(), v, 12);
    Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    VELTO_DIRECT(ImmediateNormal(x, y, z));
    Command(kGfxCmdImmediateNormal);
    float v[3] = {x, y, z};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    VELTO_DIRECT(ImmediateColor(r, g, b, a));
    Command(kGfxCmdImmediateColor);
    float v[4] = {r, g, b, a};
    PutBytes(S(), v, 16);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    VELTO_DIRECT(ImmediateTexCoordAll(x, y, z));
    Command(kGfxCmdImmediateTexCoordAll);
    float v[3] = {x, y, z};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    VELTO_DIRECT(ImmediateTexCoord(unit, x, y, z));
    Command(kGfxCmdImmediateTexCoord);
    Put<int32_t>(S(), unit);
    float v[3] = {x, y, z};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::ImmediateBegin(int topology, const ShaderChannelBindings* bindings)
{
    VELTO_DIRECT(ImmediateBegin(topology, bindings));
    Command(kGfxCmdImmediateBegin);
    Put<int32_t>(S(), topology);
    Put<int32_t>(S(), bindings != nullptr);
    if (bindings)
        Put(S(), *bindings);
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall();
    VELTO_DIRECT(ImmediateEnd());
    Command(kGfxCmdImmediateEnd);
    Submit();
}

// ---- Readback ----

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // A read-back is answered now: by the render thread when it holds the context, else here.
    if (!m_Threaded || m_OwnershipDepth > 0)
        return m_RealDevice ? m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32) : false;
    bool result = false;
    SharedStreamBuffer& queue = GetCommandQueue();
    PutCommand(queue, kGfxCmdCaptureScreenshot);
    Put(queue, GfxCmdScreenshot{x, y, width, height, rgba32, &result});
    queue.WriteSubmitData();
    WaitForReply();
    return result;
}

bool GfxDeviceClient::ReadbackImage(const ImageView& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!m_Threaded || m_OwnershipDepth > 0)
        return m_RealDevice ? m_RealDevice->ReadbackImage(image, x, y, width, height, destX, destY) : false;
    bool result = false;
    SharedStreamBuffer& queue = GetCommandQueue();
    PutCommand(queue, kGfxCmdReadbackImage);
    Put(queue, GfxCmdReadback{&image, x, y, width, height, destX, destY, &result});
    queue.WriteSubmitData();
    WaitForReply();
    return result;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y,
                                            int width, int height)
{
    VELTO_DIRECT(GrabIntoRenderTexture(RealOf(color), RealOf(depth), x, y, width, height));
    Command(kGfxCmdGrabIntoRenderTexture);
    Put(S(), GfxCmdGrab{color, depth, x, y, width, height});
    Submit();
}

void GfxDeviceClient::RestoreStateAfterExternalRendering(uint64_t argument)
{
    VELTO_DIRECT(RestoreStateAfterExternalRendering(argument));
    Command(kGfxCmdRestoreStateAfterExternalRendering);
    PutU64(S(), argument);
    Submit();
    if (m_RecordingDepth == 0)
        WaitForReply();
}

// ---- Statistics ----

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    VELTO_DIRECT(ResetFrameStats());
    Command(kGfxCmdResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    MarkRendered(static_cast<ClientRenderSurface*>(GetBackBufferColorSurface()), 0);
    MarkRendered(static_cast<ClientRenderSurface*>(GetBackBufferDepthSurface()), 0);
    VELTO_DIRECT(BeginFrameStats());
    GetCommandQueue().ResetWaitTimes();
    Command(kGfxCmdBeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    VELTO_DIRECT(EndFrameStats());
    // Time blocked on a full ring is not the main thread's work.
    m_Stats.accumulatedTime -= (float)GetCommandQueue().GetWriterWaitTime();
    Command(kGfxCmdEndFrameStats);
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    VELTO_DIRECT(SaveStats());
    Command(kGfxCmdSaveStats);
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    VELTO_DIRECT(RestoreStats());
    Command(kGfxCmdRestoreStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_RealDevice)
            m_Stats.CopyCountersFrom(m_RealDevice->GetFrameStats());
        return;
    }
    if (m_Worker)
        m_Worker->GetPublishedStats(m_Stats);
    Command(kGfxCmdSynchronizeStats);
}

// ---- Miscellaneous ----

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    VELTO_DIRECT(SetGlobalDepthBias(bias, slopeBias));
    Command(kGfxCmdSetGlobalDepthBias);
    Put<float>(S(), bias);
    Put<float>(S(), slopeBias);
}

void GfxDeviceClient::WriteName(uint32_t id, uint64_t object, const char* name)
{
    const int32_t length = name ? (int32_t)strlen(name) : 0;
    Command(id);
    Put(S(), GfxCmdName{object, length + 1, 0});
    PutBytes(S(), name ? name : "", (uint32_t)length + 1);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    VELTO_DIRECT(SetTextureName(texture, name));
    WriteName(kGfxCmdSetTextureName, (uint64_t)texture, name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    VELTO_DIRECT(SetRenderSurfaceName(RealOf(surface), name));
    WriteName(kGfxCmdSetRenderSurfaceName, (uint64_t)(uintptr_t)surface, name);
}

void GfxDeviceClient::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    VELTO_DIRECT(SetVertexBufferName(RealOf(buffer), name));
    WriteName(kGfxCmdSetVertexBufferName, (uint64_t)(uintptr_t)buffer, name);
}

void GfxDeviceClient::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    VELTO_DIRECT(SetIndexBufferName(RealOf(buffer), name));
    WriteName(kGfxCmdSetIndexBufferName, (uint64_t)(uintptr_t)buffer, name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    VELTO_DIRECT(SetGpuProgramName(program, name));
    WriteName(kGfxCmdSetGpuProgramName, (uint64_t)(uintptr_t)program, name);
}

int GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice ? m_RealDevice->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    AcquireThreadOwnership();
    void* result = m_RealDevice ? m_RealDevice->GetNativeGfxDevice() : nullptr;
    ReleaseThreadOwnership();
    return result;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    void* result = m_RealDevice ? m_RealDevice->GetNativeTexturePointer(texture) : nullptr;
    ReleaseThreadOwnership();
    return result;
}

int32_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    AcquireThreadOwnership();
    int32_t result = m_RealDevice ? m_RealDevice->GetNativeTextureID(texture) : 0;
    ReleaseThreadOwnership();
    return result;
}

void GfxDeviceClient::IssuePluginEvent(int eventID)
{
    VELTO_DIRECT(IssuePluginEvent(eventID));
    Command(kGfxCmdIssuePluginEvent);
    Put<int32_t>(S(), eventID);
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size)
{
    if (m_Serializing)
        MarkRecordingFailed();
    VELTO_DIRECT(SetComputeBufferData(id, data, size));
    Command(kGfxCmdSetComputeBufferData);
    PutU64(S(), (uint64_t)id);
    PutU64(S(), size);
    S().WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size)
{
    if (!m_Threaded || m_OwnershipDepth > 0)
    {
        if (m_RealDevice)
            m_RealDevice->GetComputeBufferData(id, destination, size);
        return;
    }
    SharedStreamBuffer& queue = GetCommandQueue();
    PutCommand(queue, kGfxCmdGetComputeBufferData);
    PutU64(queue, (uint64_t)id);
    PutU64(queue, size);
    PutU64(queue, (uint64_t)(uintptr_t)destination);
    queue.WriteSubmitData();
    WaitForReply();
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    VELTO_DIRECT(CopyComputeBufferCount(source, destination, offset));
    Command(kGfxCmdCopyComputeBufferCount);
    PutU64(S(), (uint64_t)source);
    PutU64(S(), (uint64_t)destination);
    Put<int32_t>(S(), (int32_t)offset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    VELTO_DIRECT(SetRandomWriteTargetTexture(index, texture));
    Command(kGfxCmdSetRandomWriteTargetTexture);
    Put<int32_t>(S(), index);
    Put<TextureID>(S(), texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    VELTO_DIRECT(SetRandomWriteTargetBuffer(index, buffer));
    Command(kGfxCmdSetRandomWriteTargetBuffer);
    Put<int32_t>(S(), index);
    PutU64(S(), (uint64_t)buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    VELTO_DIRECT(ClearRandomWriteTargets());
    Command(kGfxCmdClearRandomWriteTargets);
}

ComputeProgramHandle* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, uint32_t size)
{
    ClientComputeProgram* program = new ClientComputeProgram();
    if (m_Serializing)
    {
        MarkRecordingFailed();
        Command(kGfxCmdCreateComputeProgram);
        PutPtr(S(), program);
        PutU64(S(), size);
        S().WriteStreamingData(code, size, 4, kGfxStreamChunkSize);
    }
    else if (m_RealDevice)
        program->real = m_RealDevice->CreateComputeProgram(code, size);
    return reinterpret_cast<ComputeProgramHandle*>(program);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle*& handle)
{
    ClientComputeProgram* program = reinterpret_cast<ClientComputeProgram*>(handle);
    handle = nullptr;
    if (!program)
        return;
    if (m_Serializing)
    {
        Command(kGfxCmdDestroyComputeProgram);
        PutPtr(S(), program);
        return;
    }
    if (m_RealDevice)
        m_RealDevice->DestroyComputeProgram(program->real);
    delete program;
}

// Constant buffers are handed out as the address of their client record.
void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ComputeBufferID* outBuffers)
{
    if (count > kGfxMaxComputeBuffers)
    {
        ErrorString(FormatString("CreateComputeConstantBuffers: %u buffers asked for, at most %d are supported", count,
                                 (int)kGfxMaxComputeBuffers));
        return;
    }
    ClientConstantBuffer* records[kGfxMaxComputeBuffers] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        records[i] = new ClientConstantBuffer();
        records[i]->size = (int32_t)sizes[i];
    }
    if (m_Serializing)
    {
        Command(kGfxCmdCreateComputeConstantBuffers);
        Put<int32_t>(S(), (int32_t)count);
        for (unsigned i = 0; i < count; ++i)
            PutPtr(S(), records[i]);
    }
    else if (m_RealDevice)
    {
        ComputeBufferID real[kGfxMaxComputeBuffers] = {};
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, real);
        for (unsigned i = 0; i < count; ++i)
            records[i]->real = real[i];
    }
    for (unsigned i = 0; i < count; ++i)
    {
        outBuffers[i] = (ComputeBufferID)m_NextConstantBufferID++;
        m_ConstantBufferRecords[outBuffers[i]] = records[i];
    }
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers)
{
    if (count > kGfxMaxComputeBuffers)
    {
        ErrorString(FormatString("DestroyComputeConstantBuffers: %u buffers given, at most %d are supported", count,
                                 (int)kGfxMaxComputeBuffers));
        return;
    }
    ClientConstantBuffer* records[kGfxMaxComputeBuffers] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        auto found = m_ConstantBufferRecords.find(buffers[i]);
        if (found != m_ConstantBufferRecords.end())
        {
            records[i] = found->second;
            m_ConstantBufferRecords.erase(found);
        }
    }
    if (m_Serializing)
    {
        Command(kGfxCmdDestroyComputeConstantBuffers);
        Put<int32_t>(S(), (int32_t)count);
        for (unsigned i = 0; i < count; ++i)
            PutPtr(S(), records[i]);
        return;
    }
    ComputeBufferID real[kGfxMaxComputeBuffers] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        real[i] = records[i] ? records[i]->real : 0;
        delete records[i];
    }
    if (m_RealDevice)
        m_RealDevice->DestroyComputeConstantBuffers(count, real);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                                   uint32_t dataSize, const void* data, const uint32_t* sizes,
                                                   const uint32_t* offsets, const int32_t* bindPoints)
{
    if (count == 0)
        return;
    if (count > kGfxMaxComputeBuffers)
    {
        ErrorString(FormatString("UpdateComputeConstantBuffers: %u buffers given, at most %d are supported", count,
                                 (int)kGfxMaxComputeBuffers));
        return;
    }
    if (!data)
        dataSize = 0;
    ClientConstantBuffer* records[kGfxMaxComputeBuffers] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        auto found = m_ConstantBufferRecords.find(buffers[i]);
        records[i] = found == m_ConstantBufferRecords.end() ? nullptr : found->second;
    }
    if (!m_Serializing)
    {
        ComputeBufferID real[kGfxMaxComputeBuffers] = {};
        for (unsigned i = 0; i < count; ++i)
            real[i] = records[i] ? records[i]->real : 0;
        if (m_RealDevice)
            m_RealDevice->UpdateComputeConstantBuffers(count, real, dirtyMask, dataSize, data, sizes, offsets,
                                                       bindPoints);
        return;
    }
    Command(kGfxCmdUpdateComputeConstantBuffers);
    Put<int32_t>(S(), (int32_t)count);
    Put<int32_t>(S(), (int32_t)dirtyMask);
    for (unsigned i = 0; i < count; ++i)
    {
        PutPtr(S(), records[i]);
        Put<int32_t>(S(), (int32_t)sizes[i]);
        Put<int32_t>(S(), (int32_t)offsets[i]);
        Put<int32_t>(S(), bindPoints[i]);
    }
    PutU64(S(), dataSize);
    S().WriteStreamingData(data, dataSize, 4, kGfxStreamChunkSize);
}

void GfxDeviceClient::UpdateComputeResources(unsigned textureCount, const ComputeTextureResource* textures,
                                             unsigned samplerCount, const int32_t* samplers, unsigned bufferCount,
                                             const ComputeBufferResource* buffers, unsigned writeCount,
                                             const ComputeWriteResource* writes)
{
    if (textureCount > kGfxMaxComputeBuffers || samplerCount > kGfxMaxComputeBuffers ||
        bufferCount > kGfxMaxComputeBuffers || writeCount > kGfxMaxComputeBuffers)
    {
        ErrorString(FormatString("UpdateComputeResources: more than %d entries in a group", (int)kGfxMaxComputeBuffers));
        return;
    }
    VELTO_DIRECT(UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount, buffers, writeCount,
                                        writes));
    Command(kGfxCmdUpdateComputeResources);
    Put<int32_t>(S(), (int32_t)textureCount);
    for (unsigned i = 0; i < textureCount; ++i)
    {
        PutU64(S(), (uint64_t)textures[i].texture);
        Put<int32_t>(S(), textures[i].unit);
        Put<int32_t>(S(), textures[i].samplerFlags);
    }
    Put<int32_t>(S(), (int32_t)samplerCount);
    for (unsigned i = 0; i < samplerCount; ++i)
        Put<int32_t>(S(), samplers[i]);
    Put<int32_t>(S(), (int32_t)bufferCount);
    for (unsigned i = 0; i < bufferCount; ++i)
    {
        PutU64(S(), (uint64_t)buffers[i].buffer);
        Put<int32_t>(S(), buffers[i].binding);
        Put<int32_t>(S(), buffers[i].counterBinding);
    }
    Put<int32_t>(S(), (int32_t)writeCount);
    for (unsigned i = 0; i < writeCount; ++i)
    {
        PutU64(S(), (uint64_t)writes[i].texture);
        PutU64(S(), (uint64_t)writes[i].buffer);
        Put<int32_t>(S(), writes[i].binding);
        Put<int32_t>(S(), writes[i].counterBinding);
        Put<int32_t>(S(), writes[i].resetCounter);
    }
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags)
{
    VELTO_DIRECT(CreateComputeBuffer(id, count, stride, flags));
    Command(kGfxCmdCreateComputeBuffer);
    PutU64(S(), (uint64_t)id);
    PutU64(S(), count);
    PutU64(S(), stride);
    Put<int32_t>(S(), (int32_t)flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    if (id == 0)
        return;
    VELTO_DIRECT(DestroyComputeBuffer(id));
    Command(kGfxCmdDestroyComputeBuffer);
    PutU64(S(), (uint64_t)id);
}

void GfxDeviceClient::UpdateComputeState(ComputeProgramHandle*& handle)
{
    ClientComputeProgram* program = reinterpret_cast<ClientComputeProgram*>(handle);
    if (!program)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->UpdateComputeState(program->real);
        return;
    }
    Command(kGfxCmdUpdateComputeState);
    PutPtr(S(), program);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle* handle, unsigned x, unsigned y, unsigned z)
{
    ClientComputeProgram* program = reinterpret_cast<ClientComputeProgram*>(handle);
    if (!program)
        return;
    VELTO_DIRECT(DispatchComputeProgram(program->real, x, y, z));
    Command(kGfxCmdDispatchComputeProgram);
    PutPtr(S(), program);
    int32_t groups[3] = {(int32_t)x, (int32_t)y, (int32_t)z};
    PutBytes(S(), groups, 12);
}

// The values are copied into the command: the caller's data need not outlive the call.
void GfxDeviceClient::SetComputeProgramUniform(ComputeProgramHandle* handle, const ComputeUniformDesc& uniform,
                                               uint32_t size, const void* data)
{
    ClientComputeProgram* program = reinterpret_cast<ClientComputeProgram*>(handle);
    if (!program)
        return;
    if (!data)
        size = 0;
    VELTO_DIRECT(SetComputeProgramUniform(program->real, uniform, size, data));
    Command(kGfxCmdSetComputeProgramUniform);
    PutPtr(S(), program);
    Put(S(), uniform);
    PutU64(S(), size);
    WriteBlock(data, size, false);
}

void GfxDeviceClient::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    VELTO_DIRECT(DrawNullGeometry(topology, vertexCount, instanceCount));
    Command(kGfxCmdDrawNullGeometry);
    int32_t v[3] = {topology, vertexCount, instanceCount};
    PutBytes(S(), v, 12);
}

void GfxDeviceClient::DrawNullGeometryIndirect(int topology, ComputeBufferID buffer, uint32_t offset)
{
    VELTO_DIRECT(DrawNullGeometryIndirect(topology, buffer, offset));
    Command(kGfxCmdDrawNullGeometryIndirect);
    Put<int32_t>(S(), topology);
    PutU64(S(), (uint64_t)buffer);
    Put<int32_t>(S(), (int32_t)offset);
}

void GfxDeviceClient::SetStereoEye(int eye)
{
    VELTO_DIRECT(SetStereoEye(eye));
    Command(kGfxCmdSetStereoEye);
    Put<int32_t>(S(), eye);
}

int GfxDeviceClient::ModuleHookA(int value)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ModuleHookA(value) : 0;
    Command(kGfxCmdModuleHookA);
    Put<int32_t>(S(), value);
    return 0;
}

int GfxDeviceClient::ModuleHookB(int value)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ModuleHookB(value) : 0;
    Command(kGfxCmdModuleHookB);
    Put<int32_t>(S(), value);
    return 0;
}

int GfxDeviceClient::ModuleHookC(int value)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ModuleHookC(value) : 0;
    Command(kGfxCmdModuleHookC);
    Put<int32_t>(S(), value);
    return 0;
}

bool GfxDeviceClient::IsThreadable() const { return m_RealDevice ? m_RealDevice->IsThreadable() : true; }

bool GfxDeviceClient::SetTargetDisplay(int display)
{
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->SetTargetDisplay(display);
        return true;
    }
    Command(kGfxCmdSetTargetDisplay);
    Put<int32_t>(S(), display);
    Submit();
    return true;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO() { return new ThreadedDynamicVBO(*this); }

// ---- Display-list recording ----

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth >= 1)
    {
        ErrorString("BeginRecording: a display list is already being recorded (one level only)");
        return false;
    }
    ++m_RecordingDepth;
    m_IsRecording = true;
    ClientRecordingState& below = *m_CurrentState;
    m_CurrentState = &m_States[m_RecordingDepth];
    for (int i = 0; i < kShaderStageCount; ++i)
        m_CurrentState->stageActive[i] = below.stageActive[i];
    m_CurrentState->shadersSet = false;
    m_CurrentState->storedStencilRef = 0;
    m_CurrentStream = m_CurrentState->stream;
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const ShaderValueSheet* globalSheet)
{
    if (outList)
        *outList = nullptr;
    if (m_RecordingDepth != 1)
    {
        ErrorString("EndRecording: no display list is being recorded");
        return false;
    }
    Command(kGfxCmdEndDisplayList);
    ClientRecordingState& state = *m_CurrentState;
    ThreadedDisplayList* list = new ThreadedDisplayList(S().GetBuffer(), S().GetDataSize(), state);
    const bool failed = state.recordingFailed;
    state.stream->Reset();
    ClearPatchInfo(state.patches);
    state.fogPosition = -1;
    state.recordingFailed = false;
    --m_RecordingDepth;
    m_IsRecording = m_RecordingDepth > 0;
    m_Serializing = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipDepth <= 0);
    m_CurrentState = &m_States[m_RecordingDepth];
    m_CurrentStream = m_CurrentState->stream;
    list->Play(globalSheet);
    if (failed)
    {
        list->Release(MemoryLabel::NewDelete);
        return false;
    }
    if (outList)
        *outList = list;
    else
        list->Release(MemoryLabel::NewDelete);
    return true;
}

void GfxDeviceClient::MirrorAfterDisplayList(const ThreadedDisplayList& list)
{
    if (list.GetFogPosition() == -2)
        m_FogParams.fogMode = 0;
    else if (list.GetFogPosition() >= 0)
        memcpy(&m_FogParams, list.GetClientStateBytes() + list.GetFogPosition(), sizeof(GfxFogParams));
    if (list.GetShadersSet())
        for (int i = 0; i < kShaderStageCount; ++i)
            m_CurrentState->stageActive[i] = list.GetStageActive(i);
    StoreStencilRef(list.GetStoredStencilRef());
}

// ---- Creation ----

GfxDevice* CreateThreadedClientGfxDevice(int renderer, uint32_t flags)
{
    GfxDeviceClient* client = new GfxDeviceClient((flags & kGfxCreateThreaded) != 0, (flags & kGfxCreateNoWorker) != 0);
    if (flags & kGfxCreateNoWorker)
    {
        client->SetDeviceProperties(0, true, false, 1, 0, 0);
        return client;
    }
    if (!client->Connect(renderer, flags))
    {
        delete client;
        return nullptr;
    }
    return client;
}

void RegisterThreadedGfxDevice() { SetGfxClientCreator(&CreateThreadedClientGfxDevice); }
