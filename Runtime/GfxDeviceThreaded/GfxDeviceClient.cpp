/*
 * Presents the full graphics device interface to the main thread while the real device may live on
 * a render thread. A call goes straight to the real device when m_Serializing is false; otherwise
 * it is written as a command into m_CurrentStream, which is the worker's queue or, while a display
 * list is recorded, a growable buffer. Created objects are handed out as client proxies whose real
 * counterpart may be filled in later by the worker, so state that must be answered at once is also
 * kept on the client. Connect has to succeed before a real device is reachable.
 * AcquireThreadOwnership and ReleaseThreadOwnership switch a threaded client between the two
 * paths, and BeginRecording and EndRecording redirect the commands into a list.
 */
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

// A threaded client serializes from the start and an unthreaded one sends its calls directly. The
// real device is not reached here: Connect fetches it from the worker, so a client that was
// constructed but not connected takes the branches for a missing device.
GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker) : m_Threaded(threaded), m_Serializing(threaded)
{
    // The index into m_States is the recording depth: entry 0 belongs to the command queue and
    // entry 1 to the list being recorded. Both stream objects exist in either mode, so the
    // destructor can delete them without asking which mode was used.
    for (ClientRecordingState& state : m_States)
        state.stream = new SharedStreamBuffer();
    // The queue gets its storage only in a threaded client. An unthreaded one writes commands just
    // while recording, and those go to stream 1.
    if (threaded)
        m_States[0].stream->Create(SharedStreamBuffer::kModeThreaded, kGfxCommandQueueSize);
    // The recording stream grows on demand and starts at size 0. It is created in both modes,
    // because an unthreaded client can record lists as well.
    m_States[1].stream->Create(SharedStreamBuffer::kModeGrowable, 0);
    m_CurrentState = &m_States[0];
    m_CurrentStream = m_CurrentState->stream;
    m_ActiveTargetIndex = -1;
    // Without a worker, Connect has nowhere to get a real device from and returns false.
    // WaitForReply and the other users of m_Worker test the pointer for that reason.
    if (!noWorker)
        m_Worker = new GfxDeviceWorker(kGfxMaxCallDepth, m_States[0].stream);
}

// Starts the worker, copies the real device's properties to the client and wraps its back buffer
// in proxies. Returns false when there is no worker or when Startup yields no device; the creation
// function below then deletes the client, whose destructor skips the quit command because
// m_RealDevice is still null.
bool GfxDeviceClient::Connect(int renderer, uint32_t flags)
{
    // The threaded flag together with the no-render-thread flag gives a client that still
    // serializes, since m_Threaded came from the first flag alone, while the worker is told not to
    // start a thread.
    const bool startThread = (flags & kGfxCreateThreaded) && !(flags & kGfxCreateNoRenderThread);
    m_RealDevice = m_Worker ? m_Worker->Startup(renderer, startThread, (flags & kGfxCreatePassOn) != 0) : nullptr;
    if (!m_RealDevice)
        return false;
    // The class bit has to be tested before the downcast. A device without it leaves
    // m_RealThreadable null, and the calls that need the threadable interface check for that.
    m_RealThreadable = (m_RealDevice->GetDeviceClasses() & kGfxDeviceClassThreadable)
                           ? static_cast<GfxThreadableDevice*>(m_RealDevice)
                           : nullptr;
    // The properties are copied once, so client code such as SetProjectionMatrix can work with the
    // real device's conventions without a round trip to the render thread.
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
        // The real surface may be missing; the proxy then keeps its initial width and height. The
        // backBuffer mark set above also exempts the colour proxy from the size comparison in
        // SetRenderTargets.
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
    // The back buffer counts as the active target before the first SetRenderTargets, so the
    // getters and the rendered marks have surfaces to work with from the beginning.
    m_ActiveColor[0] = static_cast<ClientRenderSurface*>(GetBackBufferColorSurface());
    m_ActiveDepth = static_cast<ClientRenderSurface*>(GetBackBufferDepthSurface());
    // ThreadStarted must run while this thread holds the real device. In a threaded client the
    // acquire first makes the render thread let go; in an unthreaded one both ownership calls
    // return immediately.
    AcquireThreadOwnership();
    if (m_RealThreadable)
        m_RealThreadable->ThreadStarted(false);
    ReleaseThreadOwnership();
    return true;
}

// The order of the teardown matters: resources that may still need the stream go first, then the
// quit command is answered, then the proxies are deleted, and the worker goes before the streams
// because it was constructed with stream 0.
GfxDeviceClient::~GfxDeviceClient()
{
    ReleaseGfxDeviceBaseResources();
    DeleteDynamicVBO(*this);
    if (m_Threaded && m_RealDevice)
    {
        // A recording left open would have m_CurrentStream point at the list buffer, which no
        // worker reads. Pointing it back at the queue makes sure that quit arrives and that the
        // wait for its reply can end.
        m_CurrentStream = m_States[0].stream;
        Write<kGfxCmdQuit>();
        WaitForReply();
    }
    // The proxies are deleted directly and not through DestroyRenderSurface, so no destruction of
    // the real device's own back buffer is requested. The base class pointers are then cleared, as
    // they would otherwise dangle.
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

// Puts a command id at the end of the current stream. The batch check runs before the id is
// written, so what is published ends with the previous command and not in the middle of this one.
void GfxDeviceClient::Command(uint32_t id)
{
    // Long runs of unpublished commands are handed over as they grow, so the render thread works
    // on them while the main thread writes on.
    SharedStreamBuffer& s = S();
    // Base plus position is the total written, and the submitted total is taken off it: with a
    // base of 4096, a position of 1000 and 4000 submitted, 1096 bytes are pending. A growable
    // recording stream skips the check because nobody reads it before the list is finished.
    if (s.GetMode() == SharedStreamBuffer::kModeThreaded &&
        s.GetWriterBase() + s.GetWriterPosition() - s.GetWriterSubmittedTotal() > kPublishBatch)
        s.WriteSubmitData();
    PutCommand(s, id);
}

// Blocks until the worker has answered. A client made without a worker returns at once, as nobody
// could reply.
void GfxDeviceClient::WaitForReply()
{
    if (m_Worker)
        m_Worker->WaitForReply();
}

// Sends a command that has no arguments and waits for the answer. It addresses the command queue
// by name and not the current stream, so an ownership change works in the middle of a recording
// too. The submit is essential: an unpublished command would not be seen by the worker, and the
// wait would not end.
void GfxDeviceClient::SendSynchronous(uint32_t id)
{
    PutCommand(GetCommandQueue(), id);
    GetCommandQueue().WriteSubmitData();
    WaitForReply();
}

// Passes on the caller's wish to send by pointer together with whether a list is being recorded,
// because a recorded command can play long after the caller's memory has gone.
void GfxDeviceClient::WriteBlock(const void* data, uint32_t size, bool byPointer)
{
    WriteDataBlock(S(), data, size, byPointer, m_RecordingDepth > 0);
}

// Gives the writer's position in the current stream. Read before a block is written it is the
// block's start; read after a record it is the record's end. Callers use both, so the moment of
// the call decides what the offset means.
uint32_t GfxDeviceClient::RecordOffset() const { return (uint32_t)m_CurrentStream->GetWriterPosition(); }

// Adds the places that a later play of the list must refresh. Incoming offsets are relative to
// their record and are rebased to the stream: a patch at 16 in a record that starts at 200 is
// stored as 216. Outside a recording nothing is kept, since a queued command runs once with the
// values it was given.
void GfxDeviceClient::AddPatches(const GfxPatchInfo* patch, uint32_t recordOffset)
{
    if (!patch || m_RecordingDepth == 0)
        return;
    // Patches are appended, so those of successive commands gather in the recording state until
    // EndRecording hands them to the list and clears them.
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

// ---- The calls the command table forwards as they are ----

#define VELTO_GFX_CLIENT_DEFINE_Gen(name, record) \
    void GfxDeviceClient::name(VELTO_GFX_PARAMS record) { Forward<kGfxCmd##name>(VELTO_GFX_ARGS record); }
// Rows marked Own generate nothing. Their methods are written by hand in the rest of the code,
// typically because they mirror state on the client, translate proxies or send data after the
// record.
#define VELTO_GFX_CLIENT_DEFINE_Own(name, record)
#define VELTO_GFX_CLIENT_DEFINE(name, id, flags, client, record) VELTO_GFX_CLIENT_DEFINE_##client(name, record)
// Expands once for each row of the command table, and the row's client column picks one of the two
// macros above. A new row marked Gen gets its method here; a new row marked Own needs a
// handwritten one.
VELTO_GFX_COMMANDS(VELTO_GFX_CLIENT_DEFINE)
#undef VELTO_GFX_CLIENT_DEFINE
#undef VELTO_GFX_CLIENT_DEFINE_Own
#undef VELTO_GFX_CLIENT_DEFINE_Gen

// ---- Lifetime and fixed states ----

void GfxDeviceClient::InvalidateState()
{
    // Resets the client's matrices as well as the base state before the command is sent, so the
    // matrix getters agree with what the real device will hold once it has run the command.
    GfxDevice::InvalidateState();
    m_WorldView = m_World = m_Projection = Matrix4x4f();
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, Matrix4x4f());
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, Matrix4x4f());
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, Matrix4x4f());
    // The bits are 1 for world, 2 for view and 4 for projection, so 7 marks all three as changed
    // and the next GetWorldViewMatrix multiplies afresh.
    m_MatrixDirty = 7;
    Forward<kGfxCmdInvalidateState>();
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
    Forward<kGfxCmdSetIntegerOption>(value);
}

void GfxDeviceClient::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    // While statistics run, just the surfaces that the flags touch are marked as cleared. A
    // depth-only clear leaves the colour surfaces' state as it was, and clearing either depth or
    // stencil marks the one depth surface.
    if (m_Stats.running)
        MarkActiveRendered(1, (clearFlags & kGfxClearColor) != 0, (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    Forward<kGfxCmdClear>(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    // Setting the same value again sends nothing. SetProjectionMatrix reads this flag when it
    // computes the device matrix, so the flag has to be set before the projection that should use
    // it.
    if (m_InvertProjectionMatrix == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    Forward<kGfxCmdSetInvertProjectionMatrix>(enable);
}

// A new client object: the worker makes its real object from the command, or in direct mode the
// real device makes it at once.
template <uint32_t Id, class Proxy, class MakeReal>
void GfxDeviceClient::AnnounceCreated(Proxy* proxy, MakeReal makeReal)
{
    // When serializing, the proxy's address is the whole message, and its real member stays unset
    // until the worker has run the command. Client code may pass the proxy around meanwhile but
    // must not expect the real object behind it.
    if (m_Serializing)
        Write<Id>(proxy);
    else if (m_RealDevice)
        proxy->real = makeReal(*m_RealDevice);
}

// One client object per distinct description; the worker or the real device makes its state once.
template <uint32_t Id, class State, size_t KeyBytes>
State* GfxDeviceClient::FindOrCreateState(ClientStateCache<State, KeyBytes>& cache, const decltype(State::sourceState)& desc,
                                          RealStateCreator<State> create)
{
    // The cache sets created to true just for a description it has not seen before. Asking again
    // for an equal description returns the same client object and sends no second creation.
    bool created;
    State* state = cache.FindOrCreate(desc, created);
    if (created)
        AnnounceCreated<Id>(state, [&](GfxDevice& real) { return (real.*create)(desc); });
    return state;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& desc)
{
    // The returned pointer is the client's own record under the device state's type name. It is
    // meaningful to this client and the worker, and must not be handed to the real device as if
    // that device had made it. The three creators below follow the same pattern.
    return reinterpret_cast<DeviceBlendState*>(
        FindOrCreateState<kGfxCmdCreateBlendState>(m_BlendStates, desc, &GfxDevice::CreateBlendState));
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& desc)
{
    return reinterpret_cast<DeviceDepthState*>(
        FindOrCreateState<kGfxCmdCreateDepthState>(m_DepthStates, desc, &GfxDevice::CreateDepthState));
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& desc)
{
    return reinterpret_cast<DeviceStencilState*>(
        FindOrCreateState<kGfxCmdCreateStencilState>(m_StencilStates, desc, &GfxDevice::CreateStencilState));
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& desc)
{
    return reinterpret_cast<DeviceRasterState*>(
        FindOrCreateState<kGfxCmdCreateRasterState>(m_RasterStates, desc, &GfxDevice::CreateRasterState));
}

// Sets the blend state with an alpha reference that a recorded list can refresh. In direct mode
// there is nothing to refresh later, so the patch is dropped and the plain call is used.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, float alphaRef, const GfxPatchInfo* patch)
{
    if (!m_Serializing)
    {
        SetBlendState(state, alphaRef);
        return;
    }
    // The patched value is the record's last field.
    Write<kGfxCmdSetBlendState>(state, alphaRef);
    // The position after the write, less the four bytes of the float, is where alphaRef starts: a
    // record that ends at 120 has it at 116. Adding a field after alphaRef in this command would
    // make the patch overwrite the wrong bytes.
    AddPatches(patch, RecordOffset() - 4);
}

// Sends no command. The value goes to the client and also to the current recording state, from
// which a finished list can give it back through MirrorAfterDisplayList.
void GfxDeviceClient::StoreStencilRef(int stencilRef)
{
    m_StencilRefBits = stencilRef;
    m_CurrentState->storedStencilRef = stencilRef;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    Forward<kGfxCmdSetSRGBWrite>(enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    Forward<kGfxCmdSetUserBackfaceMode>(enable);
}

void GfxDeviceClient::SetForceCullMode(int mode)
{
    m_ForcedCullMode = mode;
    Forward<kGfxCmdSetForceCullMode>(mode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    Forward<kGfxCmdSetWireframe>(wire);
}

// Answered from the client's copy. The real device may still be behind by the commands waiting in
// the queue, and asking it would mean stopping for the render thread.
bool GfxDeviceClient::GetSRGBWrite() { return m_SRGBWrite; }
bool GfxDeviceClient::GetWireframe() const { return m_Wireframe; }

// ---- Transforms ----

void GfxDeviceClient::SetWorldMatrix(const float matrix[16])
{
    // Copies 16 floats of 4 bytes. Only the world bit is set, and the product with the view is
    // left to GetWorldViewMatrix, so setting many world matrices in a row costs no multiplications
    // here.
    memcpy(m_World.GetPtr(), matrix, 64);
    m_MatrixDirty |= 1;
    Forward<kGfxCmdSetWorldMatrix>(matrix);
}

// Stores the view, refreshes the combined view-projection matrix as projection times view, and
// resets the world matrix.
void GfxDeviceClient::SetViewMatrix(const float matrix[16])
{
    const Matrix4x4f view(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * view);
    // A world matrix set before the view is lost at this point, so callers set the view first and
    // the world afterwards. Both bits (1 and 2, together 3) are marked because both matrices
    // changed.
    m_World = Matrix4x4f();
    m_MatrixDirty |= 3;
    Forward<kGfxCmdSetViewMatrix>(matrix);
}

// Keeps two versions: m_Projection is the matrix as given, while the built-in parameter holds the
// one adjusted to the device's depth range and inversion. GetProjectionMatrix and
// GetDeviceProjectionMatrix return them respectively.
void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_MatrixDirty |= 4;
    m_Projection = matrix;
    Matrix4x4f& device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    // The adjustment works in place on this copy. It is made by the real device when there is one
    // and by the client's own implementation otherwise, so device-specific conventions are
    // respected where they are known.
    device = matrix;
    (m_RealDevice ? (const GfxDevice*)m_RealDevice : (const GfxDevice*)this)
        ->CalculateDeviceProjectionMatrix(device, m_UsesOpenGLDepthRange, m_InvertProjectionMatrix);
    // The combined matrix is built from the adjusted projection and so has to come after the
    // adjustment. The command below carries the unadjusted matrix, which leaves the receiving
    // device to make its own conversion.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, device * m_BuiltinParamValues.GetMatrixParam(kShaderMatView));
    Forward<kGfxCmdSetProjectionMatrix>(matrix);
}

// Multiplies view by world when either changed since the last call and returns the stored product
// otherwise. The cached product and the dirty bits change although the method is const.
void GfxDeviceClient::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    if (m_MatrixDirty & 3)
    {
        m_WorldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
        // Clears the world and view bits and leaves the projection bit alone: a value of 7 becomes
        // 4.
        m_MatrixDirty &= ~3;
    }
    matrix = m_WorldView;
}

// These getters return references to the client's own storage, so the contents behind a kept
// reference change with the next matrix call.
const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
const Matrix4x4f& GfxDeviceClient::GetWorldMatrix() const { return m_World; }
const Matrix4x4f& GfxDeviceClient::GetProjectionMatrix() const { return m_Projection; }
const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    Forward<kGfxCmdSetLODFade>(fade);
}

void GfxDeviceClient::SetScaleOffsetVector(const Vector4f& scaleOffset)
{
    GfxDevice::SetScaleOffsetVector(scaleOffset);
    Forward<kGfxCmdSetScaleOffsetVector>(scaleOffset);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    VELTO_DIRECT(SetFFLighting(on, separateSpecular, colorMaterial));
    // The two zero bytes fill the gap between the flags and the integer explicitly, so that the
    // bytes in the stream are fully defined.
    Write<kGfxCmdSetFFLighting>(GfxCmdFFLighting{uint8_t(on), uint8_t(separateSpecular), {0, 0}, colorMaterial});
}

void GfxDeviceClient::RecordSetMaterial(const GfxMaterialParams& m, const GfxPatchInfo* patch)
{
    if (!m_Serializing)
    {
        SetMaterial(m.ambient.GetPtr(), m.diffuse.GetPtr(), m.specular.GetPtr(), m.emissive.GetPtr(), m.shininess);
        return;
    }
    // Write runs first and returns the offset of the record's data, which is the base for the
    // patches. That differs from the blend state above, where the base is worked back from the end
    // of the record.
    AddPatches(patch, Write<kGfxCmdSetMaterial>(m));
}

void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    VELTO_DIRECT(SetMaterial(ambient, diffuse, specular, emissive, shininess));
    Write<kGfxCmdSetMaterial>(
        GfxMaterialParams{Vector4f(ambient), Vector4f(diffuse), Vector4f(specular), Vector4f(emissive), shininess});
}

void GfxDeviceClient::RecordSetColor(const float color[4], const GfxPatchInfo* patch)
{
    if (!m_Serializing)
    {
        SetColor(color);
        return;
    }
    AddPatches(patch, Write<kGfxCmdSetColor>(color));
}

// Keeps the fog on the client, sends it, and remembers where in the stream it was written.
// EnableFog is the same call without patches.
void GfxDeviceClient::RecordEnableFog(const GfxFogParams& fog, const GfxPatchInfo* patch)
{
    m_FogParams = fog;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->EnableFog(fog);
        return;
    }
    const uint32_t offset = Write<kGfxCmdEnableFog>(fog);
    AddPatches(patch, offset);
    // A position of zero or more says where the latest fog parameters lie in the stream.
    // MirrorAfterDisplayList copies them from there after a list has played, so they must be
    // stored in the record exactly as a GfxFogParams.
    m_CurrentState->fogPosition = (int32_t)offset;
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog) { RecordEnableFog(fog, nullptr); }

void GfxDeviceClient::DisableFog()
{
    m_FogParams.fogMode = 0;
    // The value -2 means that fog was turned off last, whereas -1, which EndRecording restores,
    // means that fog was not touched. A later EnableFog in the same list overwrites it, so the
    // last call wins.
    if (m_Serializing)
        m_CurrentState->fogPosition = -2;
    Forward<kGfxCmdDisableFog>();
}

// ---- Viewport and scissor ----

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    Forward<kGfxCmdSetViewport>(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    // Setting a rectangle also turns the scissor on. DisableScissor turns it off but keeps the
    // rectangle, so GetScissorRect still returns the last one set.
    m_Scissor = rect;
    m_ScissorEnabled = 1;
    Forward<kGfxCmdSetScissorRect>(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    Forward<kGfxCmdDisableScissor>();
}

RectInt GfxDeviceClient::GetViewport() const { return m_Viewport; }
bool GfxDeviceClient::IsScissorEnabled() const { return m_ScissorEnabled == 1; }
RectInt GfxDeviceClient::GetScissorRect() const { return m_Scissor; }

// ---- Texture combiners, textures, programs ----

TextureCombinersHandle* GfxDeviceClient::CreateTextureCombiners(int count, const Prismor::ParserTextureStage* stages,
                                                                const Prismor::PropertySheet* props,
                                                                bool hasVertexColor, bool isAdditive)
{
    // More stages than the hardware has texture units, or a combine mode that a threadable real
    // device does not support, give null before anything is allocated or sent. The caller has to
    // be ready for that.
    if (count > GetGfxCaps().maxTextureUnits)
        return nullptr;
    if (m_RealThreadable)
        for (int i = 0; i < count; ++i)
            if (!m_RealThreadable->IsCombineModeSupported((uint32_t)stages[i].colorCombiner))
                return nullptr;
    ClientTextureCombiners* combiners = new ClientTextureCombiners();
    // The proxy keeps its own copy of the stages, because SetTextureCombiners has to resolve them
    // on the client long after the caller's array may be gone. It also lets the creation command
    // below carry just the proxy and the counts.
    combiners->stages.assign(stages, stages + count);
    combiners->stageCount = count;
    if (m_Serializing)
    {
        // A list that contains a creation cannot be kept, since each further play would create
        // again. Marking it as failed makes EndRecording play it once and then refuse to hand it
        // out.
        MarkRecordingFailed();
        Write<kGfxCmdCreateTextureCombiners>(
            combiners, GfxCmdTextureCombinersCreate{count, uint8_t(hasVertexColor), uint8_t(isAdditive), {0, 0}});
    }
    else if (m_RealDevice)
        combiners->real = m_RealDevice->CreateTextureCombiners(count, stages, props, hasVertexColor, isAdditive);
    return reinterpret_cast<TextureCombinersHandle*>(combiners);
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle*& handle)
{
    ClientTextureCombiners* combiners = reinterpret_cast<ClientTextureCombiners*>(handle);
    // The caller's handle is cleared before anything else, so it does not dangle on any of the
    // paths below. A null handle is accepted and ignored.
    handle = nullptr;
    if (!combiners)
        return;
    if (m_Serializing)
    {
        // The proxy is not deleted here, because commands already in the queue may still refer to
        // it. Once this command is written the client must not touch the object again.
        Write<kGfxCmdDeleteTextureCombiners>(combiners);
        return;
    }
    if (m_RealDevice && combiners->real)
        m_RealDevice->DeleteTextureCombiners(combiners->real);
    delete combiners;
}

// Resolves each stage's texture and colour from the property sheet on the calling thread and then
// passes plain values on, so the worker does not have to read a sheet that the main thread may be
// changing.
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
        // Points at the local array above for the length of the next call. It is reset right after
        // that call, so that a direct use of SetTextureCombinersThreadable does not find an
        // address that is no longer valid.
        m_StageEnvironments = environments;
    }
    SetTextureCombinersThreadable(handle, textures, colors);
    m_StageEnvironments = nullptr;
}

namespace
{
// Runs when a recorded list plays and reads the environment as it is at that time. The effective
// texture is preferred and the plain one is used when the effective one is zero. The environment
// must therefore still exist whenever the list is played.
TextureBinding BindingOfEnvironment(const void* environment, int)
{
    const Prismor::TexEnv& env = *(const Prismor::TexEnv*)environment;
    TextureBinding b = {env.effectiveTextureID ? env.effectiveTextureID : env.textureID, env.dimension, env.mipBias};
    return b;
}
} // namespace

// Writes the combiner command with fixed-size data for up to four stages. In direct mode the real
// device is reached only if it is threadable, as this call is not part of the plain device
// interface.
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
    // The clamp to 4 matches the size of the arrays that SetTextureCombiners passes in. For two
    // stages 96 bytes are reserved: bindings at 0 and 16, scale and offset at 32 and 48, colours
    // at 64 and 80.
    const int count = combiners->stageCount < 4 ? combiners->stageCount : 4;
    Write<kGfxCmdSetTextureCombiners>(combiners);
    // Bindings (texture, dimension, bias), then scale and offset, then colours: 16 bytes each per stage.
    uint8_t* out = (uint8_t*)Reserve(S(), (uint32_t)count * 48u, 16);
    if (!out)
        return;
    if (m_RecordingDepth > 0 && m_StageEnvironments)
    {
        // The patch position is kept as a distance from the start of the buffer and not as a
        // pointer, because the recording stream grows and its memory may move. It already counts
        // from the start of the stream, so it is stored without going through AddPatches.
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
        // Without textures a neutral binding is still written, which keeps the record's size
        // dependent on the stage count alone. The flag word at the end tells the reader whether
        // the bindings are to be used.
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
    Write<kGfxCmdSetTexture>(GfxCmdSetTexture{stage, unit, samplerUnit, 0, texture, dim, bias});
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dim, const GLTextureSettings& settings, uint32_t flags)
{
    // A threaded client writes this command even while the main thread holds the device and
    // m_Serializing is false. The direct path is taken only when neither condition applies; the
    // texture uploads further down use the same test.
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->SetTextureParams(texture, dim, settings, flags);
        return;
    }
    Write<kGfxCmdSetTextureParams>(GfxCmdTextureParams{texture, dim, settings, uint8_t(flags != 0), {0, 0, 0}, (int32_t)flags});
}

void GfxDeviceClient::SetShaderProperties(const ShaderPropertyBlock& block)
{
    VELTO_DIRECT(SetShaderProperties(block));
    const dynamic_array<ShaderPropertyEntry>& entries = block.GetEntries();
    const dynamic_array<float>& values = block.GetValues();
    // Both counts go ahead of the two arrays, since the reader needs them to know how many bytes
    // follow. The arrays are copied as raw bytes, so their element types must stay free of
    // pointers to memory that the block owns.
    Write<kGfxCmdSetShaderProperties>((int32_t)entries.size(), (int32_t)values.size());
    PutBytes(S(), entries.data(), (uint32_t)(entries.size() * sizeof(ShaderPropertyEntry)));
    PutBytes(S(), values.data(), (uint32_t)(values.size() * sizeof(float)));
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, GpuProgramCreationOutput& output)
{
    if (!m_Threaded)
        return m_RealDevice ? m_RealDevice->CreateGpuProgram(source, output) : nullptr;
    // Programs are made by the render thread at once, never recorded.
    GpuProgram* result = nullptr;
    // The record holds the addresses of the caller's source and output and of the local result.
    // That works because Ask comes back after the render thread has answered; turning this into an
    // ordinary queued command would leave those addresses dangling.
    Ask<kGfxCmdCreateGpuProgram>(GfxCmdCreateGpuProgram{source, &output, &result});
    // Keeps the read of result from being moved ahead of the render thread's write to it.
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

// Records which stages are active for IsShaderActive, then sends the programs followed by their
// parameter values. The active marks are updated in direct mode too, before the early return.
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
        // Size 0 stands for a stage without parameters or without values, and no bytes follow for
        // it. The loop that writes the values skips by the same size, so the reader can walk the
        // data with c.sizes alone.
        c.sizes[stage] = params[stage] && values[stage] ? params[stage]->GetValuesSize() : 0;
    }
    // The GL device keeps both stages of its program in the vertex slot.
    if (programs[kShaderVertex] && programs[kShaderFragment] == nullptr && programs[kShaderVertex]->m_ProgramType != 0)
        state.stageActive[kShaderFragment] = true;
    if (programs[kShaderVertex])
        state.stageActive[kShaderVertex] = true;
    if (programs[kShaderFragment])
        state.stageActive[kShaderFragment] = true;
    // Tells a finished list that it changed the shaders. MirrorAfterDisplayList copies the active
    // stages back only when this is set.
    state.shadersSet = true;
    if (!m_Serializing)
    {
        if (m_RealThreadable)
            m_RealThreadable->SetShadersThreadable(programs, params, values);
        return;
    }
    Write<kGfxCmdSetShadersMainThread>(c);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (c.sizes[stage] <= 0)
            continue;
        // Read before the values are written, so it is the start of this stage's block. Taken
        // afterwards it would shift each patch by the size of the block.
        const uint32_t at = RecordOffset();
        PutBytes(S(), values[stage], (uint32_t)c.sizes[stage]);
        if (m_RecordingDepth > 0)
        {
            // There are three cases: a stage with patches gets them rebased to its block; a stage
            // without an entry in a given array has nothing to refresh; and when no array was
            // given at all, the whole recording fails.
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
    // The patches reach SetShadersThreadable through this member because its signature has no room
    // for them. It is cleared afterwards, so a later plain call is recognised as one that came
    // without patch records.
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
    Forward<kGfxCmdDestroySubProgram>(subProgram);
}

void GfxDeviceClient::DisableLights(int startLight)
{
    // A negative start is treated as 0, and a start of 8 or more clears nothing. With a start of
    // 5, the colours of lights 5, 6 and 7 become zero. The command still carries the number as it
    // was given.
    for (int i = startLight < 0 ? 0 : startLight; i < 8; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
    Forward<kGfxCmdDisableLights>(startLight);
}

void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    // Lights outside 0 to 7 are dropped before the built-in parameters are computed, so nothing is
    // written past the eight light slots and no command is sent.
    if (light > 7 || light < 0)
        return;
    ComputeVertexLightParams(*this, light, data);
    Forward<kGfxCmdSetLight>(light, data);
}

void GfxDeviceClient::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
    Forward<kGfxCmdSetAmbient>(ambient);
}

// ---- Buffers ----

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    ThreadedIndexBuffer* buffer = new ThreadedIndexBuffer();
    LinkIndexBuffer(buffer);
    AnnounceCreated<kGfxCmdCreateIndexBuffer>(buffer, [](GfxDevice& real) { return real.CreateIndexBuffer(); });
    return buffer;
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* buffer = new ThreadedVertexBuffer();
    LinkVertexBuffer(buffer);
    AnnounceCreated<kGfxCmdCreateVertexBuffer>(buffer, [](GfxDevice& real) { return real.CreateVertexBuffer(); });
    return buffer;
}

namespace
{
// A buffer write's staging block: 32-byte aligned, whole 32-byte units.
uint8_t* AllocateStaging(uint32_t size)
{
    // Rounds up to whole 32-byte units, which keeps the size a multiple of the alignment that
    // aligned_alloc is given: 33 becomes 64 and 32 stays 32. The widening to size_t comes before
    // the addition, so a size near the 32-bit limit does not wrap. Size 0 still gets one unit.
    const size_t bytes = ((size_t)size + 31) & ~(size_t)31;
    return (uint8_t*)aligned_alloc(32, bytes ? bytes : 32);
}

// Keeps the last update's description on the proxy. BeginStaging relies on bufferSize from here
// when a caller asks to write the whole buffer.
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
    // Both values must be zero to mean the whole buffer. A size of 0 at another offset stays 0 and
    // yields the smallest block.
    if (offset == 0 && size == 0)
        size = (uint32_t)p->bufferSize;
    // A block left over from a begin without an end is dropped here, so at most one block per
    // proxy is alive. The pointer returned earlier is invalid from this point on.
    free(p->staging);
    p->staging = AllocateStaging(size);
    p->stagingOffset = offset;
    p->stagingSize = size;
    return p->staging;
}
} // namespace

template <uint32_t Id, class Proxy>
void GfxDeviceClient::SendBufferUpdate(Proxy* p, int usage, int mode, uint32_t size, const void* data, uint32_t flags)
{
    // The last field says whether a data block follows. An update without data still sets usage,
    // mode and size, and the reader must not look for a block then.
    Write<Id>(GfxCmdBufferUpdate{p, usage, mode, size, flags, data != nullptr});
    // Bit 0 of flags permits sending the data by pointer. A caller that sets it has to keep the
    // memory alive until the worker has read it.
    if (data)
        WriteBlock(data, size, (flags & 1) != 0);
}

// The written part of the staging block, when anything was written, and the block freed.
template <uint32_t Id, class Proxy>
void GfxDeviceClient::SendStagedWrite(Proxy* p, uint32_t bytesWritten)
{
    // Nothing written means no command at all, and the block is simply freed. Otherwise just the
    // written part travels, placed at the offset given to the begin call: 100 bytes written into a
    // block of 256 send 100.
    if (bytesWritten && p->staging)
    {
        Write<Id>(GfxCmdBufferWrite{p, p->stagingOffset, bytesWritten});
        // The bytes have to be copied into the stream, hence false for sending by pointer: the
        // staging block is freed two lines further down, probably before the worker gets to the
        // command.
        WriteBlock(p->staging, bytesWritten, false);
    }
    free(p->staging);
    p->staging = nullptr;
    p->stagingOffset = p->stagingSize = 0;
}

// A serializing client leaves deleting the proxy to the worker, which deletes the real buffer first.
template <uint32_t Id, class Proxy, class Real>
void GfxDeviceClient::DeleteBufferProxy(Proxy* p, void (GfxDevice::*deleteReal)(Real*))
{
    // The staging block belongs to the client and is freed here in both modes. After the delete
    // command has been written the proxy belongs to the worker and must not be used any more.
    free(p->staging);
    p->staging = nullptr;
    if (m_Serializing)
    {
        Write<Id>(p);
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
    // The description is stored before the macro below, which returns in direct mode. Placed after
    // it, the proxy's size would be kept up to date in serializing mode alone.
    StoreUpdate(p, usage, mode, size);
    VELTO_DIRECT(UpdateIndexBuffer(p->real, usage, mode, size, data, flags));
    SendBufferUpdate<kGfxCmdUpdateIndexBuffer>(p, usage, mode, size, data, flags);
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                         uint32_t flags)
{
    ThreadedVertexBuffer* p = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!p)
        return;
    StoreUpdate(p, usage, mode, size);
    VELTO_DIRECT(UpdateVertexBuffer(p->real, usage, mode, size, data, flags));
    SendBufferUpdate<kGfxCmdUpdateVertexBuffer>(p, usage, mode, size, data, flags);
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* buffer, uint32_t offset, uint32_t size)
{
    ThreadedIndexBuffer* p = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!p)
        return nullptr;
    // In direct mode the caller writes into memory that the real device supplies, and no staging
    // block exists. The mode must therefore not change between begin and end: a serialized end
    // after a direct begin would find nothing to send.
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
    SendStagedWrite<kGfxCmdEndWriteIndices>(p, bytesWritten);
}

void GfxDeviceClient::EndWriteVertices(VertexBuffer* buffer, uint32_t bytesWritten)
{
    ThreadedVertexBuffer* p = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!p)
        return;
    VELTO_DIRECT(EndWriteVertices(p->real, bytesWritten));
    SendStagedWrite<kGfxCmdEndWriteVertices>(p, bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    ThreadedIndexBuffer* p = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!p)
        return;
    // The proxy is unlinked while it is certain to exist. The deletion below either frees it or
    // hands it to the worker, which can free it at any time.
    UnlinkIndexBuffer(p);
    DeleteBufferProxy<kGfxCmdDeleteIndexBuffer>(p, &GfxDevice::DeleteIndexBuffer);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    ThreadedVertexBuffer* p = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!p)
        return;
    UnlinkVertexBuffer(p);
    DeleteBufferProxy<kGfxCmdDeleteVertexBuffer>(p, &GfxDevice::DeleteVertexBuffer);
}

// Returns one declaration per layout from the client's cache and has the real one made the first
// time a layout is asked for.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    ThreadedVertexDeclaration* d = static_cast<ThreadedVertexDeclaration*>(m_Declarations.GetVertexDeclaration(layout));
    if (!d || d->resolved)
        return d;
    if (m_Threaded)
    {
        Write<kGfxCmdGetVertexDeclaration>(d, layout);
    }
    else if (m_RealDevice)
        d->real = m_RealDevice->GetVertexDeclaration(layout);
    // Resolved means that the real declaration has been requested, not that it has arrived. In a
    // threaded client d->real may still be unset when this returns, which is why draws send the
    // proxy and leave the lookup to the worker.
    d->resolved = true;
    return d;
}

// Draws with client proxies. A threaded client writes them into the stream as they are; an
// unthreaded one swaps them for the real objects and draws at once, even during a recording,
// because the test is on m_Threaded.
void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ShaderChannelBindings& bindings)
{
    BeforeDrawCall();
    if (!m_Threaded)
    {
        if (!m_RealDevice)
            return;
        // The translated streams live in a fixed array of 8, so the direct path passes on at most
        // 8 streams.
        VertexStreamSource real[8];
        const int n = streamCount < 8 ? streamCount : 8;
        for (int i = 0; i < n; ++i)
            real[i] = {RealOf(streams[i].buffer), streams[i].stride};
        m_RealDevice->DrawBuffers(RealOf(indexBuffer), real, n, ranges, rangeCount, RealOf(declaration), bindings);
        return;
    }
    // The reader depends on this sequence: the fixed record with both counts, then one entry per
    // stream, then the ranges as raw bytes. The submit comes last, so that the draw is published
    // complete.
    Write<kGfxCmdDrawBuffers>(GfxCmdDrawBuffers{indexBuffer, streamCount, rangeCount, declaration, bindings, 0});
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
        // Only the copy is changed, so the caller's requests keep their proxies. The copy lives
        // until this method returns, so the real device must be finished with the array by then.
        for (AsyncVertexWriteRequest& r : real)
            r.buffer = RealOf(r.buffer);
        if (m_RealDevice)
            m_RealDevice->ScheduleAsyncVertexWrites(job, real.data(), count);
        return;
    }
    Write<kGfxCmdScheduleAsyncVertexWrites>(job, count);
    // Field by field onto zeros: the stream carries no padding of the caller's.
    const uint32_t bytes = (uint32_t)count * (uint32_t)sizeof(AsyncVertexWriteRequest);
    if (AsyncVertexWriteRequest* out = (AsyncVertexWriteRequest*)Reserve(S(), bytes, 8))
    {
        memset((void*)out, 0, bytes);
        for (int i = 0; i < count; ++i)
        {
            out[i].handle = requests[i].handle;
            out[i].jobData = requests[i].jobData;
            out[i].buffer = requests[i].buffer;
            out[i].offset = requests[i].offset;
            out[i].size = requests[i].size;
        }
    }
    Submit();
}

void GfxDeviceClient::FinishAsyncVertexWrite(uint32_t handle)
{
    VersionedHandlePool& pool = GetAsyncVertexWriteHandles();
    // A handle that was already finished, or was cleared by FinishAllAsyncVertexWrites, is no
    // longer valid and is ignored, so finishing twice does no harm.
    if (!pool.IsValid(handle))
        return;
    pool.Free(handle);
    VELTO_DIRECT_UNLESS_THREADED(FinishAsyncVertexWriteSlot(VersionedHandlePool::GetIndex(handle)));
    // The low 24 bits are the slot: a handle of 0x03000005 is sent as 5. The upper bits need not
    // travel, since validity was checked above on this thread.
    Write<kGfxCmdFinishAsyncVertexWrite>(handle & 0xFFFFFF);
}

void GfxDeviceClient::FinishAllAsyncVertexWrites()
{
    GetAsyncVertexWriteHandles().FreeAll();
    VELTO_DIRECT_UNLESS_THREADED(FinishAllAsyncVertexWrites());
    Write<kGfxCmdFinishAllAsyncVertexWrites>();
}

// ---- Batching ----

void GfxDeviceClient::BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask,
                                           uint32_t stride, VertexDeclaration* declaration, uint32_t vertexCount,
                                           uint32_t indexCount, int topology)
{
    // The batching calls test m_Threaded and not m_Serializing, so an unthreaded client carries
    // them out at once even while a list is being recorded.
    VELTO_DIRECT_UNLESS_THREADED(
        BeginDynamicBatching(bindings, channelMask, stride, RealOf(declaration), vertexCount, indexCount, topology));
    Write<kGfxCmdBeginDynamicBatching>(
        GfxCmdBeginDynamicBatching{bindings, channelMask, stride, 0, declaration, vertexCount, indexCount, topology, 0});
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexData& vertexData,
                                       uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                       uint32_t indexCount, uint32_t flags)
{
    VELTO_DIRECT_UNLESS_THREADED(DynamicBatchMesh(matrix, vertexData, firstVertex, vertexCount, indices, indexCount, flags));
    // The matrix is copied into the record, but the vertex data and the indices go as addresses.
    // The caller's geometry must stay unchanged until the worker has read it; the sprite call
    // below works the same way.
    Write<kGfxCmdDynamicBatchMesh>(GfxCmdDynamicBatchMesh{matrix, vertexData, firstVertex, vertexCount, indices, indexCount, flags});
}

void GfxDeviceClient::DynamicBatchBillboards(const BatchGeometryRecord* records, const uint32_t* order, int count)
{
    VELTO_DIRECT_UNLESS_THREADED(DynamicBatchBillboards(records, order, count));
    if (count <= 0)
        return;
    // The records are copied in drawing order, so the caller's array may go as soon as this
    // returns; the geometry they point at lives through the frame, as every batch source does.
    Write<kGfxCmdDynamicBatchBillboards>(count);
    for (int i = 0; i < count; ++i)
    {
        // With an order array the records are picked through it: an order of 2, 0 writes record 2
        // and then record 0. A null order takes them as they lie. The entries of order are not
        // checked against the number of records.
        const BatchGeometryRecord& r = records[order ? order[i] : (uint32_t)i];
        Put(S(), GfxCmdBillboard{r.vertices, r.vertexCount, 0, r.indices, r.indexCount, 0});
    }
}

void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteBatchVertex* vertices,
                                         uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                         uint32_t color)
{
    VELTO_DIRECT_UNLESS_THREADED(DynamicBatchSprite(matrix, vertices, vertexCount, indices, indexCount, color));
    GfxCmdDynamicBatchSprite c = {};
    if (matrix)
        c.matrix = *matrix;
    // A null matrix is different from an identity matrix given by the caller. The flag keeps that
    // difference, because the record always has room for a matrix.
    c.hasMatrix = matrix != nullptr;
    c.vertices = vertices;
    c.vertexCount = vertexCount;
    c.indices = indices;
    c.indexCount = indexCount;
    c.color = color;
    Write<kGfxCmdDynamicBatchSprite>(c);
}

// Each sprite as its own call, so the worker and a direct device see what they saw before.
void GfxDeviceClient::DynamicBatchSprites(const SpriteBatchItem* items, int count)
{
    // Sprites without vertices or without indices are left out, so they cost no command.
    for (int i = 0; i < count; ++i)
        if (items[i].vertexCount != 0 && items[i].indexCount != 0)
            DynamicBatchSprite(items[i].matrix, items[i].vertices, items[i].vertexCount, items[i].indices,
                               items[i].indexCount, items[i].color);
}

// ---- Skinning ----

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* p = new ThreadedGPUSkinPoseBuffer();
    if (m_Threaded)
        Write<kGfxCmdCreateGPUSkinPoseBuffer>(p);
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
        Write<kGfxCmdDeleteGPUSkinPoseBuffer>(p);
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
    Write<kGfxCmdUpdateSkinPoseBuffer>(p, boneCount);
    // A matrix takes 64 bytes, so 3 bones send 192. The bones are copied and not sent by address,
    // which lets the caller change its pose as soon as this returns.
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
    // Field by field onto zeros: the stream carries no padding of the caller's.
    GfxCmdSkinOnGPU c;
    memset(&c, 0, sizeof(c));
    c.source.buffer = source.buffer;
    c.source.stride = source.stride;
    c.influences = influences;
    c.pose = pose;
    c.destination = destination;
    c.vertexCount = vertexCount;
    c.bonesPerVertex = bonesPerVertex;
    c.channelMask = channelMask;
    c.flush = flush ? 1 : 0;
    Write<kGfxCmdSkinOnGPU>(c);
}

// ---- Render targets ----

RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int depth, int dim, int format, uint32_t flags)
{
    // The proxy holds size, samples and dimension itself. SetRenderTargets can then compare
    // dimensions on the client even though the real surface may not have been made yet.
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
        Write<kGfxCmdCreateRenderColorSurface>(s, GfxCmdColorSurface{texture, width, height, samples, depth, dim, format, flags, 0});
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
        Write<kGfxCmdCreateRenderDepthSurface>(s, GfxCmdDepthSurface{texture, width, height, samples, dim, depthFormat, flags});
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
    // The surface is taken out of the active targets before it goes. The rendered marks write
    // through these pointers on draws and clears, and would otherwise write into freed memory.
    for (ClientRenderSurface*& active : m_ActiveColor)
        if (active == s)
            active = nullptr;
    if (m_ActiveDepth == s)
        m_ActiveDepth = nullptr;
    if (m_Serializing)
    {
        Write<kGfxCmdDestroyRenderSurface>(s);
        return;
    }
    if (m_RealDevice && s->real)
        m_RealDevice->DestroyRenderSurface(s->real);
    delete s;
}

// Translates a proxy for the direct path. A null surface, or a proxy without a real one, stands
// for the matching back buffer. The caller must have checked m_RealDevice first, as this method
// uses it without a test.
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
        // Runs before the active targets are replaced, because it compares the old ones with the
        // new. A surface that was drawn to and is no longer bound at the same index gets state 3;
        // one that is still at state 0 is left alone.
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
    // The count is stored as given and may exceed the array. The loops over m_ActiveColor
    // therefore check kMaxSupportedRenderTargets as well as this count.
    m_ActiveColorCount = targets.colorCount;
    m_ActiveTargetIndex = targets.cubemapFace;
    // A size mismatch is reported, but the targets are set all the same. A back-buffer colour
    // surface is exempt from the comparison.
    const RenderSurfaceBase* first = targets.color[0];
    if (first && !first->backBuffer && targets.depth &&
        (targets.depth->width != first->width || targets.depth->height != first->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serializing)
    {
        Write<kGfxCmdSetRenderTargets>(targets);
        return;
    }
    if (!m_RealDevice)
        return;
    // The translation works on a copy. The serialized command above carries the proxies instead,
    // because their real surfaces may not exist yet when it is written.
    RenderTargetDesc real = targets;
    for (int i = 0; i < count; ++i)
        real.color[i] = RealSurfaceOrBackBuffer(targets.color[i], true);
    real.depth = RealSurfaceOrBackBuffer(targets.depth, false);
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    ClientRenderSurface* s = static_cast<ClientRenderSurface*>(surface);
    if (!s)
        return;
    s->renderedState = 0;
    VELTO_DIRECT(DiscardContents(s->real));
    Write<kGfxCmdDiscardContents>(s);
}

// The states used here are 0 for nothing rendered since a present, discard or reset, 1 for
// cleared, 2 for drawn to, and 3 for rendered and then unbound. Null surfaces are accepted, so
// callers can pass empty target slots.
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

// Called by DrawBuffers and ImmediateEnd before they send their draw. It marks the active colour
// and depth surfaces as drawn to, but only while statistics are being gathered.
void GfxDeviceClient::BeforeDrawCall()
{
    if (m_Stats.running)
        MarkActiveRendered(2, true, true);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface() const { return m_ActiveDepth; }
int GfxDeviceClient::GetActiveRenderTargetCount() const { return m_ActiveColorCount; }

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height) const
{
    return m_RealDevice ? m_RealDevice->IsRenderTargetSizeSupported(width, height)
                        : GfxDevice::IsRenderTargetSizeSupported(width, height);
}

// ---- Textures ----

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTex)
{
    VELTO_DIRECT(RegisterNativeTexture(texture, nativeTex));
    Write<kGfxCmdRegisterNativeTexture>(GfxCmdNativeTexture{texture, (uint64_t)nativeTex, 0, {}});
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t uploadFlags, int reserved,
                                      int colorSpace)
{
    // An upload cannot be part of a list that is kept. A recording that contains one is marked as
    // failed, as in the other upload methods, and EndRecording will then return no list.
    if (m_Serializing)
        MarkRecordingFailed();
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags,
                                          reserved, colorSpace);
        return;
    }
    Write<kGfxCmdUploadTexture2D>(GfxCmdUpload2D{texture, dim, dataSize, width, height, format, mipCount, uploadFlags, reserved, colorSpace, 0});
    // Bit 0 of uploadFlags allows the pixels to go by address, in which case they must outlive
    // this call. UploadTextureSubData2D has no such flag and always asks for a copy.
    WriteBlock(data, UploadBlockSize(dataSize), (uploadFlags & 1) != 0);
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
    Write<kGfxCmdUploadTextureSubData2D>(GfxCmdUploadSub2D{texture, dataSize, mipLevel, x, y, width, height, format, colorSpace});
    WriteBlock(data, UploadBlockSize(dataSize), false);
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
    // The six faces travel as one int32 size; the devices refuse larger ones as well.
    if (faceDataSize < 0 || faceDataSize > INT32_MAX / 6)
        return;
    // The check above keeps this product inside an int32: the largest face allowed is 357913941
    // bytes, which gives 2147483646. Negative sizes were refused as well. The refusal applies to
    // the stream path; the direct path passes the size on unchecked.
    const int dataSize = faceDataSize * 6;
    Write<kGfxCmdUploadTextureCube>(GfxCmdUploadCube{texture, dataSize, ignored, faceDataSize, size, format, mipCount, flags, colorSpace});
    WriteBlock(data, UploadBlockSize(dataSize), (flags & 1) != 0);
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
    Write<kGfxCmdUploadTexture3D>(GfxCmdUpload3D{texture, dataSize, width, height, depth, format, mipCount, flags, 0});
    WriteBlock(data, UploadBlockSize(dataSize), (flags & 1) != 0);
}

int GfxDeviceClient::RunSyncQuery(uint64_t handle, int a, int b, int c, int d, int e)
{
    if (m_Serializing)
        MarkRecordingFailed();
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->RunSyncQuery(handle, a, b, c, d, e) : 0;
    int32_t result = 0;
    Write<kGfxCmdRunSyncQuery>(GfxCmdSyncQuery{handle, a, b, c, d, e, 0, &result});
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
    // A null pointer and a zero size are treated alike: the record goes out without a block, and
    // hasData tells the reader not to expect one.
    const bool hasData = data && size;
    Write<kGfxCmdUploadRawData>(GfxCmdRawData{handle, a, b, c, size, last, hasData});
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

// Opens a frame, and in serializing mode first waits for the present of an earlier one. That wait
// is what stops the main thread from running ever further ahead of the render thread.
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
        Write<kGfxCmdBeginFrame>();
    }
    else if (m_RealDevice)
        m_RealDevice->BeginFrame();
    // Read again for each frame, because GetDeviceKey answers from the client's copy.
    if (m_RealDevice)
        m_DeviceKey = m_RealDevice->GetDeviceKey();
}

void GfxDeviceClient::EndFrame()
{
    // An end without a matching begin is ignored and sends nothing.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    Forward<kGfxCmdEndFrame>();
}

void GfxDeviceClient::PresentFrameImpl() { PresentFrame(nullptr); }

void GfxDeviceClient::PresentFrame(const void* presentRecord)
{
    // After a present the back buffer counts as not rendered to, in direct mode as well, so the
    // marks are reset before the paths divide.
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
    // The first field is 1 only if no earlier present is still pending. Two presents before the
    // next BeginFrame send 1 and then 0, which matches the single WaitForPresent there. The second
    // field tells the reader whether a present record follows.
    Write<kGfxCmdPresentFrame>(GfxCmdPresent{uint8_t(!wasPending), uint8_t(presentRecord != nullptr), {0, 0}, m_PresentedFrames});
    if (presentRecord)
        PutBytes(S(), presentRecord, kGfxPresentRecordSize);
    Submit();
}

bool GfxDeviceClient::IsValidState() { return m_RealDevice ? m_RealDevice->IsValidState() : true; }

// Lets the real device recover from a lost state on the calling thread. Returns true when nothing
// was wrong or the recovery worked.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // Remembered because EndFrame clears m_InsideFrame. The open frame is closed before the device
    // changes hands and is opened again only if the recovery succeeded; after a failure the client
    // stays outside a frame.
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
        Write<kGfxCmdFinishRendering>();
        return;
    }
    // Outside a recording the caller gets control back after the render thread has replied. While
    // recording, the command just goes into the list, as nobody would answer it there.
    SendSynchronous(kGfxCmdFinishRendering);
}

uint64_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    Write<kGfxCmdInsertCPUFence>();
    // One command raises the counter by one, and the new value is the fence. With the counter at 4
    // this returns 5, and GetNextCPUFence then announces 6. An unthreaded client uses 0, as it has
    // nothing to wait for.
    return (uint64_t)++m_CPUFence;
}

uint64_t GfxDeviceClient::GetNextCPUFence() { return m_Threaded ? (uint64_t)(m_CPUFence + 1) : 0; }

void GfxDeviceClient::WaitOnCPUFence(uint64_t fence)
{
    if (!m_Threaded)
        return;
    // A fence is acceptable if it is not ahead of the last one inserted. With m_CPUFence at 5,
    // fence 5 gives 0 and is waited for, while fence 6 gives 1 and is reported, since no command
    // would ever have signalled it so far.
    if ((int32_t)fence - m_CPUFence < 1)
    {
        if (m_Worker)
            m_Worker->WaitForCPUFence((int32_t)fence);
        return;
    }
    ErrorString("CPU fence is invalid or very old!");
}

// Moves the real device to the calling thread and switches the client to direct calls. Calls may
// nest, and only the outermost one does the work; each needs its own ReleaseThreadOwnership.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipDepth++ > 0)
        return;
    if (m_RealDevice)
    {
        // The render thread has to let go before this thread takes over, so the command is sent
        // synchronously. Without the wait both threads could hold the device at the same time.
        SendSynchronous(kGfxCmdReleaseThreadOwnership);
        m_RealDevice->AcquireThreadOwnership();
    }
    RecordRenderThread();
    // Calls now go straight to the real device, unless a list is being recorded; in that case they
    // must continue to land in the list.
    m_Serializing = m_RecordingDepth > 0;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (--m_OwnershipDepth > 0)
        return;
    // The exact reverse of the acquire: this thread lets go first, serializing is switched back
    // on, and then the render thread is told to take the device. Waiting for its reply means that
    // it owns the device again when this returns.
    if (m_RealDevice)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serializing = true;
    if (m_RealDevice)
        SendSynchronous(kGfxCmdAcquireThreadOwnership);
}

// ---- Immediate mode ----

void GfxDeviceClient::ImmediateBegin(int topology, const ShaderChannelBindings* bindings)
{
    VELTO_DIRECT(ImmediateBegin(topology, bindings));
    Write<kGfxCmdImmediateBegin>(topology, bindings != nullptr);
    if (bindings)
        Put(S(), *bindings);
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    // An immediate-mode draw is counted at its end, when the vertices are complete, and so marks
    // the targets here and not in ImmediateBegin.
    BeforeDrawCall();
    Forward<kGfxCmdImmediateEnd>();
}

// ---- Readback ----

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // A read-back is answered now: by the render thread when it holds the context, else here.
    if (!m_Threaded || m_OwnershipDepth > 0)
        return m_RealDevice ? m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32) : false;
    bool result = false;
    Ask<kGfxCmdCaptureScreenshot>(GfxCmdScreenshot{x, y, width, height, rgba32, &result});
    return result;
}

bool GfxDeviceClient::ReadbackImage(const ImageView& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!m_Threaded || m_OwnershipDepth > 0)
        return m_RealDevice ? m_RealDevice->ReadbackImage(image, x, y, width, height, destX, destY) : false;
    bool result = false;
    Ask<kGfxCmdReadbackImage>(GfxCmdReadback{&image, x, y, width, height, destX, destY, &result});
    return result;
}

void GfxDeviceClient::RestoreStateAfterExternalRendering(uint64_t argument)
{
    VELTO_DIRECT(RestoreStateAfterExternalRendering(argument));
    Write<kGfxCmdRestoreStateAfterExternalRendering>(argument);
    if (m_RecordingDepth == 0)
        WaitForReply();
}

// ---- Statistics ----

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    Forward<kGfxCmdResetFrameStats>();
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    MarkRendered(static_cast<ClientRenderSurface*>(GetBackBufferColorSurface()), 0);
    MarkRendered(static_cast<ClientRenderSurface*>(GetBackBufferDepthSurface()), 0);
    VELTO_DIRECT(BeginFrameStats());
    // Restarts the count of time spent waiting for room in the queue. EndFrameStats takes that
    // time off the frame's total, so a frame measured as 12 with 4 spent waiting counts as 8.
    // Without the reset, waits of earlier frames would be taken off again.
    GetCommandQueue().ResetWaitTimes();
    Write<kGfxCmdBeginFrameStats>();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    VELTO_DIRECT(EndFrameStats());
    // Time blocked on a full ring is not the main thread's work.
    m_Stats.accumulatedTime -= (float)GetCommandQueue().GetWriterWaitTime();
    Write<kGfxCmdEndFrameStats>();
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    Forward<kGfxCmdSaveStats>();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    Forward<kGfxCmdRestoreStats>();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_RealDevice)
            m_Stats.CopyCountersFrom(m_RealDevice->GetFrameStats());
        return;
    }
    // Takes the figures the worker has published so far and requests new ones only afterwards. The
    // call does not wait for that request, so the numbers describe an earlier state of the render
    // thread.
    if (m_Worker)
        m_Worker->GetPublishedStats(m_Stats);
    Write<kGfxCmdSynchronizeStats>();
}

// ---- Miscellaneous ----

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    Forward<kGfxCmdSetGlobalDepthBias>(bias, slopeBias);
}

void GfxDeviceClient::ReloadResources() {}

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
    // The device is asked on this thread, so it has to be owned for the length of the call. For a
    // threaded client that means two synchronous exchanges with the render thread, which makes
    // this and the two lookups below expensive in a frame.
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

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size)
{
    if (m_Serializing)
        MarkRecordingFailed();
    VELTO_DIRECT(SetComputeBufferData(id, data, size));
    Write<kGfxCmdSetComputeBufferData>(id, size);
    // The data goes as a stream in pieces of kGfxStreamChunkSize and not as one reserved block, so
    // its size is not tied to the free room in the queue.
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
    // The render thread writes straight into the caller's memory, and Ask returns when it has
    // replied, so the data is there on return. An unthreaded client, or one that holds the device,
    // reads directly instead.
    Ask<kGfxCmdGetComputeBufferData>(id, size, destination);
}

ComputeProgramHandle* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, uint32_t size)
{
    ClientComputeProgram* program = new ClientComputeProgram();
    if (m_Serializing)
    {
        MarkRecordingFailed();
        Write<kGfxCmdCreateComputeProgram>(program, size);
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
        Write<kGfxCmdDestroyComputeProgram>(program);
        return;
    }
    if (m_RealDevice)
        m_RealDevice->DestroyComputeProgram(program->real);
    delete program;
}

// Constant buffers are handed out as the address of their client record.
void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ComputeBufferID* outBuffers)
{
    // The limit protects the fixed arrays below. On refusal outBuffers is left untouched, so the
    // caller must not use its contents.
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
    // The records travel by address in the order of the caller's sizes, and the worker fills in
    // their real buffers later. In direct mode the real ids are stored at once.
    if (m_Serializing)
    {
        Write<kGfxCmdCreateComputeConstantBuffers>((int32_t)count);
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
        // The id is the next value of a counter, and the map leads from it to the record. It can
        // therefore be handed out before the real buffer exists, and an id that was destroyed is
        // no longer found in the map.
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
            // The entry is erased as it is found, so an id that appears twice yields its record
            // once and null the second time. That prevents a double deletion. Unknown ids also
            // give null.
            records[i] = found->second;
            m_ConstantBufferRecords.erase(found);
        }
    }
    if (m_Serializing)
    {
        // Null records are sent too, which keeps the number of pointers equal to the count. The
        // worker receives the records for deletion, so they are not deleted on this path.
        Write<kGfxCmdDestroyComputeConstantBuffers>((int32_t)count);
        for (unsigned i = 0; i < count; ++i)
            PutPtr(S(), records[i]);
        return;
    }
    ComputeBufferID real[kGfxMaxComputeBuffers] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        // The real id has to be read before its record is deleted. A missing record becomes id 0
        // and keeps its place in the array.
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
    // Without data the size is forced to 0, so that neither path reads from a null pointer while
    // the bindings can still be updated.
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
    // The reader has to follow this order: count and mask, then record, size, offset and bind
    // point for each buffer, then the data size as 64 bits, and finally the data. Sizes and
    // offsets describe parts of that one shared block.
    Write<kGfxCmdUpdateComputeConstantBuffers>((int32_t)count, dirtyMask);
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
    // Each of the four groups is checked against the limit separately. One group that is too large
    // rejects the whole call before anything is sent.
    if (textureCount > kGfxMaxComputeBuffers || samplerCount > kGfxMaxComputeBuffers ||
        bufferCount > kGfxMaxComputeBuffers || writeCount > kGfxMaxComputeBuffers)
    {
        ErrorString(FormatString("UpdateComputeResources: more than %d entries in a group", (int)kGfxMaxComputeBuffers));
        return;
    }
    VELTO_DIRECT(UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount, buffers, writeCount,
                                        writes));
    // Each group is written as its count followed by its entries: textures, samplers, buffers,
    // writes. An empty group still sends its zero count, since the reader finds the next group
    // just by counting. Fields go one at a time, so no padding from the caller's structures enters
    // the stream.
    Write<kGfxCmdUpdateComputeResources>();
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

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    // Id 0 stands for no buffer and is ignored, so callers can pass an id that was not set.
    if (id == 0)
        return;
    Forward<kGfxCmdDestroyComputeBuffer>(id);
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
    Write<kGfxCmdUpdateComputeState>(program);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle* handle, unsigned x, unsigned y, unsigned z)
{
    ClientComputeProgram* program = reinterpret_cast<ClientComputeProgram*>(handle);
    if (!program)
        return;
    Forward<kGfxCmdDispatchComputeProgram>(handle, x, y, z);
}

// The values are copied into the command: the caller's data need not outlive the call.
void GfxDeviceClient::SetComputeProgramUniform(ComputeProgramHandle* handle, const ComputeUniformDesc& uniform,
                                               uint32_t size, const void* data)
{
    ClientComputeProgram* program = reinterpret_cast<ClientComputeProgram*>(handle);
    if (!program)
        return;
    // A missing value pointer turns into a size of 0, so the block that follows the record is
    // empty and nothing is read through the pointer.
    if (!data)
        size = 0;
    VELTO_DIRECT(SetComputeProgramUniform(program->real, uniform, size, data));
    Write<kGfxCmdSetComputeProgramUniform>(handle, uniform, size);
    WriteBlock(data, size, false);
}

int GfxDeviceClient::ModuleHookA(int value)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ModuleHookA(value) : 0;
    // The hook runs later on the worker, so its result is not available; a serializing client
    // returns 0 without waiting. The two hooks below behave alike.
    Write<kGfxCmdModuleHookA>(value);
    return 0;
}

int GfxDeviceClient::ModuleHookB(int value)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ModuleHookB(value) : 0;
    Write<kGfxCmdModuleHookB>(value);
    return 0;
}

int GfxDeviceClient::ModuleHookC(int value)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ModuleHookC(value) : 0;
    Write<kGfxCmdModuleHookC>(value);
    return 0;
}

bool GfxDeviceClient::IsThreadable() const { return m_RealDevice ? m_RealDevice->IsThreadable() : true; }

uint32_t GfxDeviceClient::GetDeviceClasses() const
{
    // Adds the client bit to the classes of a threadable device, so that callers can tell this
    // front end from a real device before they downcast.
    return GfxThreadableDevice::GetDeviceClasses() | kGfxDeviceClassClient;
}

uint32_t GfxDeviceClient::GetDeviceKey() const { return m_DeviceKey; }

bool GfxDeviceClient::SetTargetDisplay(int display)
{
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->SetTargetDisplay(display);
        return true;
    }
    Write<kGfxCmdSetTargetDisplay>(display);
    return true;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO() { return new ThreadedDynamicVBO(*this); }

// ---- Display-list recording ----

bool GfxDeviceClient::BeginRecording()
{
    // There is one recording state besides the queue's, so a second level has nowhere to go. It is
    // refused, and the running recording continues unharmed.
    if (m_RecordingDepth >= 1)
    {
        ErrorString("BeginRecording: a display list is already being recorded (one level only)");
        return false;
    }
    ++m_RecordingDepth;
    m_IsRecording = true;
    // Taken before m_CurrentState moves on. The active stages are copied from it so that
    // IsShaderActive keeps giving the right answer inside the list before the list sets any shader
    // of its own.
    ClientRecordingState& below = *m_CurrentState;
    m_CurrentState = &m_States[m_RecordingDepth];
    for (int i = 0; i < kShaderStageCount; ++i)
        m_CurrentState->stageActive[i] = below.stageActive[i];
    m_CurrentState->shadersSet = false;
    m_CurrentState->storedStencilRef = 0;
    m_CurrentStream = m_CurrentState->stream;
    // Forces serialization even in an unthreaded client or one that holds the device, since its
    // calls would otherwise go to the real device and be missing from the list.
    m_Serializing = true;
    return true;
}

// Closes the recording, plays the list once and hands it to the caller if it can be replayed. A
// false result means that no list is returned; for a list marked as failed its commands have been
// played all the same.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const ShaderValueSheet* globalSheet)
{
    if (outList)
        *outList = nullptr;
    if (m_RecordingDepth != 1)
    {
        ErrorString("EndRecording: no display list is being recorded");
        return false;
    }
    Write<kGfxCmdEndDisplayList>();
    ClientRecordingState& state = *m_CurrentState;
    // The list has to be built from the stream and the patches before both are reset below. The
    // failure mark is read beforehand for the same reason.
    ThreadedDisplayList* list = new ThreadedDisplayList(S().GetBuffer(), S().GetDataSize(), state);
    const bool failed = state.recordingFailed;
    state.stream->Reset();
    ClearPatchInfo(state.patches);
    state.fogPosition = -1;
    state.recordingFailed = false;
    --m_RecordingDepth;
    m_IsRecording = m_RecordingDepth > 0;
    // Returns to the mode that applied outside the recording: a threaded client serializes again
    // unless this thread holds the device, and an unthreaded one goes back to direct calls.
    m_Serializing = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipDepth <= 0);
    m_CurrentState = &m_States[m_RecordingDepth];
    m_CurrentStream = m_CurrentState->stream;
    // The recorded calls have not taken effect so far, so they are played now. This has to follow
    // the switch back above, or the list would play into the stream it was recorded in.
    list->Play(globalSheet);
    if (failed)
    {
        // The failed list has done its one play and is released. Its commands must not run again,
        // because they include creations, uploads or values that could not be refreshed.
        list->Release(MemoryLabel::NewDelete);
        return false;
    }
    if (outList)
        *outList = list;
    else
        list->Release(MemoryLabel::NewDelete);
    return true;
}

// Brings the client's copies up to date after a list has played, because the list's commands
// bypass the setters that usually maintain them. Fog position -2 turns fog off, zero or more
// copies the parameters from the list's bytes, and -1 leaves the fog as it is.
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
    // Builds the client and, unless no worker is wanted, connects it. Returns null if the
    // connection fails.
    GfxDeviceClient* client = new GfxDeviceClient((flags & kGfxCreateThreaded) != 0, (flags & kGfxCreateNoWorker) != 0);
    if (flags & kGfxCreateNoWorker)
    {
        // A client without a worker has no real device to describe itself by, so it gets fixed
        // properties here. Connect is skipped, as it would fail without a worker.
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

// Registers the creation function, so the device setup code can make this client through a pointer
// and needs no direct reference to the class.
void RegisterThreadedGfxDevice() { SetGfxClientCreator(&CreateThreadedClientGfxDevice); }
