#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceThreaded/ThreadedCommands.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDisplayList.h"
#include "Runtime/GfxDeviceThreaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

using namespace GfxStream;

namespace
{
const int32_t kReleaseBatch = 64 * 1024;
volatile int32_t s_LastCommand = 0;
volatile int32_t s_RunCounts[kGfxCommandLast - kGfxCommandFirst + 1];
const char kWorkerThreadName[] = "VeltoGfxDeviceWorker";
} // namespace

int GetLastGfxCommand() { return AtomicLoad(&s_LastCommand); }
void ResetLastGfxCommand() { AtomicStore(&s_LastCommand, 0); }
int GetGfxCommandRunCount(uint32_t id)
{
    return GetGfxCommandFlags(id) < 0 ? 0 : AtomicLoad(&s_RunCounts[id - kGfxCommandFirst]);
}

const char* GetGfxCommandName(uint32_t id)
{
    switch (id)
    {
#define VELTO_GFX_COMMAND_NAME(name, id, flags) \
    case id: return #name;
        VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_NAME)
#undef VELTO_GFX_COMMAND_NAME
    default: return nullptr;
    }
}

int GetGfxCommandFlags(uint32_t id)
{
    switch (id)
    {
#define VELTO_GFX_COMMAND_FLAGS(name, id, flags) \
    case id: return flags;
        VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_FLAGS)
#undef VELTO_GFX_COMMAND_FLAGS
    default: return -1;
    }
}

void GfxStream::WriteDataBlock(SharedStreamBuffer& s, const void* data, uint32_t size, bool byPointer,
                               bool inDisplayList)
{
    switch (ChooseBlockForm(s, size, byPointer, inDisplayList))
    {
    case kBlockByPointer:
        PutPtr(s, data);
        s.WriteSubmitData();
        break;
    case kBlockStreamed:
        s.WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
        break;
    case kBlockInline:
        s.WriteSubmitData();
        PutBytes(s, data, size);
        s.WriteSubmitData();
        break;
    }
}

GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, SharedStreamBuffer* commandQueue)
    : m_CurrentStream(commandQueue), m_CommandQueue(commandQueue), m_MaxCallDepth(maxCallDepth)
{
    m_CallStreams.resize((size_t)maxCallDepth);
    for (SharedStreamBuffer*& s : m_CallStreams)
        s = new SharedStreamBuffer();
    m_CallStack.assign((size_t)maxCallDepth, nullptr);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread)
    {
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    while (m_CallDepth > 0)
        PopDisplayList();
    RecordRenderThread();
    if (m_RealDevice)
    {
        if (GetRealGfxDevice() == m_RealDevice)
            DestroyRealGfxDevice();
        else
            delete m_RealDevice;
        m_RealDevice = nullptr;
    }
    for (SharedStreamBuffer* s : m_CallStreams)
        delete s;
    FreeScratch();
}

uint8_t* GfxDeviceWorker::ScratchOfSize(uint32_t size)
{
    if (m_ScratchCapacity < size)
    {
        FreeScratch();
        m_Scratch = (uint8_t*)AllocateWithLabel(size ? size : 4, 16, MemoryLabel::GfxThread);
        m_ScratchCapacity = size;
    }
    return m_Scratch;
}

void GfxDeviceWorker::FreeScratch()
{
    if (m_Scratch)
        FreeWithLabel(m_Scratch, MemoryLabel::GfxThread);
    m_Scratch = nullptr;
    m_ScratchCapacity = 0;
}

GfxDevice* GfxDeviceWorker::Startup(int renderer, bool startThread, bool flag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, flag);
    if (!device)
        return nullptr;
    m_RealDevice = device;
    m_RealThreadable =
        (device->GetDeviceClasses() & kGfxDeviceClassThreadable) ? static_cast<GfxThreadableDevice*>(device) : nullptr;
    SetRealGfxDevice(device);
    if (startThread)
    {
        m_Thread = new Thread();
        m_Thread->SetName(kWorkerThreadName);
        device->ReleaseThreadOwnership();
        m_Thread->Run(&GfxDeviceWorker::ThreadBody, this, 0, GetThreadAffinity());
        m_Thread->SetPriority(GetThreadPriority());
    }
    return device;
}

void* GfxDeviceWorker::ThreadBody(void* data)
{
    GfxDeviceWorker* worker = (GfxDeviceWorker*)data;
    worker->m_RealDevice->AcquireThreadOwnership();
    RecordRenderThread();
    if (worker->m_RealThreadable)
        worker->m_RealThreadable->ThreadStarted(true);
    worker->RunUntilQuit();
    return nullptr;
}

void GfxDeviceWorker::RunUntilQuit()
{
    while (!m_Quit)
        RunCommand(*m_CurrentStream);
}

int32_t GfxDeviceWorker::GetCompletedFences() const { return AtomicLoad(&m_CompletedFences); }

void GfxDeviceWorker::NoteCreation(const void* made, const char* what)
{
    if (made)
        return;
    for (const std::string& kind : m_FailedCreations)
        if (kind == what)
            return;
    m_FailedCreations.push_back(what);
    ErrorString(FormatString("GfxDevice: the render thread could not create %s; its proxy stands for nothing", what));
}

void GfxDeviceWorker::RunPublishedCommands()
{
    SharedStreamBuffer& q = *m_CommandQueue;
    while (!m_Quit && (m_CallDepth > 0 || q.GetWriterSubmittedTotal() != q.GetReaderBase() + q.GetReaderPosition()))
        RunCommand(*m_CurrentStream);
}

void GfxDeviceWorker::WaitForReply()
{
    if (!m_Thread)
        RunPublishedCommands();
    m_ReplySemaphore.Wait();
}

void GfxDeviceWorker::WaitForPresent()
{
    if (!m_Thread)
        RunPublishedCommands();
    m_PresentSemaphore.Wait();
}

void GfxDeviceWorker::WaitForCPUFence(int32_t fence)
{
    if (!m_Thread)
        RunPublishedCommands();
    while (fence - GetCompletedFences() > 0)
        m_FenceSemaphore.Wait();
}

void GfxDeviceWorker::GetPublishedStats(GfxDeviceStats& destination)
{
    m_StatsMutex.Lock();
    destination.CopyCountersFrom(m_PublishedStats);
    m_StatsMutex.Unlock();
}

void GfxDeviceWorker::ReportUnhandledCommand(int lastCommand, int command, SharedStreamBuffer&)
{
    ErrorString(FormatString("Gfx command not handled: %d (Last command: %d)", command, lastCommand));
}

const void* GfxDeviceWorker::ReadDataBlock(SharedStreamBuffer& s, uint32_t size, bool byPointer)
{
    switch (ChooseBlockForm(s, size, byPointer, m_CallDepth > 0))
    {
    case kBlockByPointer:
    {
        const void* p = Get<const void*>(s);
        if (m_CallDepth == 0)
            s.ReadReleaseData();
        return p;
    }
    case kBlockStreamed:
    {
        uint8_t* scratch = ScratchOfSize(size);
        s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
        return scratch;
    }
    case kBlockInline:
    default:
        if (m_CallDepth == 0)
            s.ReadReleaseData();
        return Fetch(s, size, 1);
    }
}

void GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    SharedStreamBuffer* stream = m_CallStreams[(size_t)m_CallDepth];
    stream->CreateReadOnly(list->GetCommandBytes(), list->GetCommandSize());
    m_CallStack[(size_t)m_CallDepth] = list;
    ++m_CallDepth;
    m_CurrentStream = stream;
}

void GfxDeviceWorker::PopDisplayList()
{
    --m_CallDepth;
    ThreadedDisplayList* list = m_CallStack[(size_t)m_CallDepth];
    m_CallStack[(size_t)m_CallDepth] = nullptr;
    m_CurrentStream = m_CallDepth > 0 ? m_CallStreams[(size_t)m_CallDepth - 1] : m_CommandQueue;
    if (list)
        list->Release(MemoryLabel::NewDelete);
}

void GfxDeviceWorker::PlayDisplayListNow(ThreadedDisplayList* list)
{
    if (m_CallDepth >= m_MaxCallDepth)
    {
        ErrorString(FormatString("Display list nested deeper than %d levels is not played", m_MaxCallDepth));
        return;
    }
    list->AddRef();
    const int base = m_CallDepth;
    PushDisplayList(list);
    while (m_CallDepth > base && !m_Quit)
        RunCommand(*m_CurrentStream);
}

template <class Proxy, class Real>
void GfxDeviceWorker::WriteBuffer(SharedStreamBuffer& s, bool vertices)
{
    const GfxCmdBufferWrite c = Get<GfxCmdBufferWrite>(s);
    const uint8_t* data = (const uint8_t*)ReadDataBlock(s, (uint32_t)c.size, false);
    Proxy* proxy = static_cast<Proxy*>(c.buffer);
    Real* real = proxy ? proxy->real : nullptr;
    const uint64_t size = real ? real->size : 0;
    if (!real || c.offset > size || c.size > size || c.offset + c.size > size)
    {
        ErrorString(vertices ? "Illegal offset/size in BeginWriteVertices()" : "Illegal offset/size in BeginWriteIndices()");
        return;
    }
    if (vertices)
    {
        void* out = m_RealDevice->BeginWriteVertices((VertexBuffer*)real, (uint32_t)c.offset, (uint32_t)c.size);
        if (!out)
            return;
        memcpy(out, data, (size_t)c.size);
        m_RealDevice->EndWriteVertices((VertexBuffer*)real, (uint32_t)c.size);
    }
    else
    {
        void* out = m_RealDevice->BeginWriteIndices((IndexBuffer*)real, (uint32_t)c.offset, (uint32_t)c.size);
        if (!out)
            return;
        memcpy(out, data, (size_t)c.size);
        m_RealDevice->EndWriteIndices((IndexBuffer*)real, (uint32_t)c.size);
    }
}

namespace
{
template <class State>
const decltype(State::real) RealState(const void* p)
{
    return p ? static_cast<const State*>(p)->real : nullptr;
}

RenderSurfaceBase* RealOrBackBuffer(GfxDevice& device, RenderSurfaceBase* surface, bool color)
{
    RenderSurfaceBase* real = RealOf(surface);
    if (real)
        return real;
    return color ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
}
} // namespace

void GfxDeviceWorker::RunCommand(SharedStreamBuffer& s)
{
    // Between commands nothing of the stream is in use: the room read so far goes back to the
    // writer before the reader could wait for more, and at least every kReleaseBatch bytes, so a
    // writer waiting for room always sees the reader move.
    if (&s == m_CommandQueue)
    {
        const int32_t at = s.GetReaderBase() + s.GetReaderPosition();
        if (at - m_Released >= kReleaseBatch || s.GetWriterSubmittedTotal() == at)
        {
            s.ReadReleaseData();
            m_Released = at;
        }
    }
    const uint32_t id = Get<uint32_t>(s);
    // Without guard words an id without a command falls to the switch's default.
    if (kGfxCommandGuardSize)
    {
        if (GetGfxCommandFlags(id) < 0)
        {
            ReportUnhandledCommand(GetLastGfxCommand(), (int)id, s);
            AtomicStore(&s_LastCommand, (int32_t)id);
            return;
        }
        const uint32_t guard = Get<uint32_t>(s);
        if (guard != GfxCommandGuard(id))
            ErrorString(FormatString("Gfx command stream out of step at command %u (Last command: %d)", id,
                                     GetLastGfxCommand()));
    }
    // Counted before the command runs, so a reply it sends already covers it; a load and a store,
    // not a locked add, as each worker counts alone.
    if (id - kGfxCommandFirst <= (uint32_t)(kGfxCommandLast - kGfxCommandFirst))
    {
        volatile int32_t* runs = &s_RunCounts[id - kGfxCommandFirst];
        AtomicStore(runs, AtomicLoadRelaxed(runs) + 1);
    }
    GfxDevice& d = *m_RealDevice;
    switch (id)
    {
    case kGfxCmdInvalidateState: d.InvalidateState(); break;
    case kGfxCmdSetIntegerOption: d.SetIntegerOption(Get<int32_t>(s)); break;
    case kGfxCmdClear:
    {
        const GfxCmdClear c = Get<GfxCmdClear>(s);
        d.Clear((int)c.flags, c.color, c.depth, c.stencil);
        break;
    }
    case kGfxCmdSetUserBackfaceMode: d.SetUserBackfaceMode(GetBool(s)); break;
    case kGfxCmdSetForceCullMode: d.SetForceCullMode(Get<int32_t>(s)); break;
    case kGfxCmdSetInvertProjectionMatrix: d.SetInvertProjectionMatrix(GetBool(s)); break;
    case kGfxCmdBlendBarrier: d.BlendBarrier(); break;
    case kGfxCmdCreateBlendState:
    {
        ClientBlendState* state = GetPtr<ClientBlendState>(s);
        state->real = d.CreateBlendState(state->sourceState);
        NoteCreation(state->real, "a blend state");
        break;
    }
    case kGfxCmdCreateDepthState:
    {
        ClientDepthState* state = GetPtr<ClientDepthState>(s);
        state->real = d.CreateDepthState(state->sourceState);
        NoteCreation(state->real, "a depth state");
        break;
    }
    case kGfxCmdCreateStencilState:
    {
        ClientStencilState* state = GetPtr<ClientStencilState>(s);
        state->real = d.CreateStencilState(state->sourceState);
        NoteCreation(state->real, "a stencil state");
        break;
    }
    case kGfxCmdCreateRasterState:
    {
        ClientRasterState* state = GetPtr<ClientRasterState>(s);
        state->real = d.CreateRasterState(state->sourceState);
        NoteCreation(state->real, "a raster state");
        break;
    }
    case kGfxCmdSetBlendState:
    {
        const void* state = Get<const void*>(s);
        const float ref = Get<float>(s);
        d.SetBlendState(RealState<ClientBlendState>(state), ref);
        break;
    }
    case kGfxCmdSetDepthState: d.SetDepthState(RealState<ClientDepthState>(Get<const void*>(s))); break;
    case kGfxCmdSetStencilState:
    {
        const void* state = Get<const void*>(s);
        const int32_t ref = Get<int32_t>(s);
        d.SetStencilState(RealState<ClientStencilState>(state), ref);
        break;
    }
    case kGfxCmdSetRasterState: d.SetRasterState(RealState<ClientRasterState>(Get<const void*>(s))); break;
    case kGfxCmdSetSRGBWrite: d.SetSRGBWrite(GetBool(s)); break;
    // Matrices are read where they lie in the stream.
    case kGfxCmdSetWorldMatrix: d.SetWorldMatrix((const float*)Fetch(s, 64, 1)); break;
    case kGfxCmdSetViewMatrix: d.SetViewMatrix((const float*)Fetch(s, 64, 1)); break;
    case kGfxCmdSetProjectionMatrix: d.SetProjectionMatrix(Get<Matrix4x4f>(s)); break;
    case kGfxCmdSetLODFade: d.SetLODFade(Get<float>(s)); break;
    case kGfxCmdSetScaleOffsetVector: d.SetScaleOffsetVector(Get<Vector4f>(s)); break;
    case kGfxCmdSetOddNegativeScale: d.SetOddNegativeScale(GetBool(s)); break;
    case kGfxCmdSetFFLighting:
    {
        const GfxCmdFFLighting c = Get<GfxCmdFFLighting>(s);
        d.SetFFLighting(c.on != 0, c.separateSpecular != 0, c.colorMaterial);
        break;
    }
    case kGfxCmdSetMaterial:
    {
        const GfxMaterialParams m = Get<GfxMaterialParams>(s);
        d.SetMaterial(m.ambient.GetPtr(), m.diffuse.GetPtr(), m.specular.GetPtr(), m.emissive.GetPtr(), m.shininess);
        break;
    }
    case kGfxCmdSetColor: d.SetColor(Get<Vector4f>(s).GetPtr()); break;
    case kGfxCmdSetViewport: d.SetViewport(Get<RectInt>(s)); break;
    case kGfxCmdSetScissorRect: d.SetScissorRect(Get<RectInt>(s)); break;
    case kGfxCmdDisableScissor: d.DisableScissor(); break;
    case kGfxCmdCreateTextureCombiners:
    {
        ClientTextureCombiners* c = GetPtr<ClientTextureCombiners>(s);
        const GfxCmdTextureCombinersCreate args = Get<GfxCmdTextureCombinersCreate>(s);
        c->real = d.CreateTextureCombiners(args.count, c->stages.data(), nullptr, args.hasVertexColor != 0,
                                           args.isAdditive != 0);
        break;
    }
    case kGfxCmdDeleteTextureCombiners:
    {
        ClientTextureCombiners* c = GetPtr<ClientTextureCombiners>(s);
        if (c->real)
            d.DeleteTextureCombiners(c->real);
        delete c;
        break;
    }
    case kGfxCmdSetTextureCombiners:
    {
        ClientTextureCombiners* c = GetPtr<ClientTextureCombiners>(s);
        const int count = c->stageCount < 4 ? c->stageCount : 4;
        const uint8_t* block = (const uint8_t*)Fetch(s, (uint32_t)count * 48u, 16);
        const bool hasTextures = GetBool(s);
        if (!c->real || !m_RealThreadable || !block)
            break;
        TextureCombinerTexture textures[4];
        Vector4f colors[4];
        for (int i = 0; i < count; ++i)
        {
            TextureBinding b;
            memcpy(&b, block + i * 16, 16);
            textures[i].texture = b.texture;
            textures[i].dim = b.dimension;
            textures[i].bias = b.mipBias;
            memcpy(&textures[i].scaleOffset, block + count * 16 + i * 16, 16);
            memcpy(&colors[i], block + count * 32 + i * 16, 16);
        }
        m_RealThreadable->SetTextureCombinersThreadable(c->real, hasTextures ? textures : nullptr, colors);
        break;
    }
    case kGfxCmdSetTexture:
    {
        const GfxCmdSetTexture c = Get<GfxCmdSetTexture>(s);
        d.SetTexture(c.stage, c.unit, c.samplerUnit, c.texture, c.dim, c.bias);
        break;
    }
    case kGfxCmdSetTextureParams:
    {
        const GfxCmdTextureParams c = Get<GfxCmdTextureParams>(s);
        d.SetTextureParams(c.texture, c.dim, c.settings, (uint32_t)c.last);
        break;
    }
    case kGfxCmdSetShaderProperties:
    {
        const int32_t entryCount = Get<int32_t>(s);
        const int32_t slotCount = Get<int32_t>(s);
        ShaderPropertyEntry* entries =
            (ShaderPropertyEntry*)Fetch(s, (uint32_t)entryCount * (uint32_t)sizeof(ShaderPropertyEntry), 1);
        float* values = (float*)Fetch(s, (uint32_t)slotCount * 4u, 1);
        ShaderPropertyBlock view = ShaderPropertyBlock::CreateView(entries, (uint64_t)entryCount, values, (uint64_t)slotCount);
        d.SetShaderProperties(view);
        break;
    }
    case kGfxCmdCreateGpuProgram:
    {
        const GfxCmdCreateGpuProgram c = Get<GfxCmdCreateGpuProgram>(s);
        const std::string source(c.source ? c.source : "");
        GpuProgram* program = d.CreateGpuProgram(source.c_str(), *c.output);
        *c.result = program;
        AtomicMemoryBarrier();
        s.ReadReleaseData();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdSetShadersMainThread:
    {
        const GfxCmdSetShaders c = Get<GfxCmdSetShaders>(s);
        const uint8_t* values[kShaderStageCount] = {};
        for (int i = 0; i < kShaderStageCount; ++i)
            if (c.sizes[i] > 0)
                values[i] = (const uint8_t*)Fetch(s, (uint32_t)c.sizes[i], 1);
        if (m_RealThreadable)
            m_RealThreadable->SetShadersThreadable(c.programs, c.params, values);
        break;
    }
    case kGfxCmdDestroySubProgram: d.DestroySubProgram(Get<void*>(s)); break;
    case kGfxCmdCreateConstantBuffer:
    {
        const int32_t cbID = Get<int32_t>(s);
        d.CreateConstantBuffer(cbID, Get<int32_t>(s));
        break;
    }
    case kGfxCmdDisableLights: d.DisableLights(Get<int32_t>(s)); break;
    case kGfxCmdSetLight:
    {
        const int32_t light = Get<int32_t>(s);
        d.SetLight(light, Get<GfxVertexLight>(s));
        break;
    }
    case kGfxCmdSetAmbient: d.SetAmbient(Get<Vector4f>(s).GetPtr()); break;
    case kGfxCmdEnableFog: d.EnableFog(Get<GfxFogParams>(s)); break;
    case kGfxCmdDisableFog: d.DisableFog(); break;
    case kGfxCmdFinishAllAsyncVertexWrites: d.GfxDevice::FinishAllAsyncVertexWrites(); break;
    // The client's pool gave out the handle and checked it; the real device's pool never saw it.
    case kGfxCmdFinishAsyncVertexWrite: d.FinishAsyncVertexWriteSlot(Get<uint32_t>(s)); break;
    case kGfxCmdScheduleAsyncVertexWrites:
    {
        AsyncVertexWriteJob job = (AsyncVertexWriteJob)Get<void*>(s);
        const int32_t count = Get<int32_t>(s);
        AsyncVertexWriteRequest* requests = (AsyncVertexWriteRequest*)Fetch(
            s, (uint32_t)count * (uint32_t)sizeof(AsyncVertexWriteRequest), 8);
        std::vector<AsyncVertexWriteRequest> local(requests, requests + count);
        for (AsyncVertexWriteRequest& r : local)
            r.buffer = RealOf(r.buffer);
        d.GfxDevice::ScheduleAsyncVertexWrites(job, local.data(), count);
        break;
    }
    case kGfxCmdBeginDynamicBatching:
    {
        const GfxCmdBeginDynamicBatching c = Get<GfxCmdBeginDynamicBatching>(s);
        d.BeginDynamicBatching(c.bindings, c.channelMask, c.stride, RealOf(c.declaration), (uint32_t)c.vertexCount,
                               (uint32_t)c.indexCount, c.topology);
        break;
    }
    case kGfxCmdAddDynamicBatchStats:
    case kGfxCmdAddBatchStats:
    {
        int32_t v[3];
        memcpy(v, Fetch(s, 12, 1), 12);
        if (id == kGfxCmdAddBatchStats)
            d.AddBatchStats(v[0], v[1], v[2]);
        else
            d.AddDynamicBatchStats(v[0], v[1], v[2]);
        break;
    }
    case kGfxCmdDynamicBatchMesh:
    {
        const GfxCmdDynamicBatchMesh c = Get<GfxCmdDynamicBatchMesh>(s);
        d.DynamicBatchMesh(c.matrix, c.vertexData, c.firstVertex, c.vertexCount, c.indices, c.indexCount, c.flags);
        break;
    }
    case kGfxCmdDynamicBatchBillboards:
    {
        const int32_t count = Get<int32_t>(s);
        std::vector<BatchGeometryRecord> records((size_t)count);
        for (int32_t i = 0; i < count; ++i)
            records[(size_t)i] = *GetPtr<const BatchGeometryRecord>(s);
        const int32_t orderCount = Get<int32_t>(s);
        std::vector<uint32_t> order((size_t)orderCount);
        if (orderCount)
            memcpy(order.data(), Fetch(s, (uint32_t)orderCount * 4u, 1), (size_t)orderCount * 4);
        d.DynamicBatchBillboards(records.data(), orderCount ? order.data() : nullptr, count);
        break;
    }
    case kGfxCmdDynamicBatchSprite:
    {
        const GfxCmdDynamicBatchSprite c = Get<GfxCmdDynamicBatchSprite>(s);
        d.DynamicBatchSprite(c.hasMatrix ? &c.matrix : nullptr, c.vertices, c.vertexCount, c.indices, c.indexCount,
                             c.color);
        break;
    }
    case kGfxCmdEndDynamicBatching: d.EndDynamicBatching(Get<int32_t>(s)); break;
    case kGfxCmdIncrementSetPassCount: d.IncrementSetPassCount(); break;
    case kGfxCmdReleaseSharedMeshData:
    {
        ThreadSharedObject* o = GetPtr<ThreadSharedObject>(s);
        if (o)
            o->Release(MemoryLabel::VertexData);
        break;
    }
    case kGfxCmdReleaseSharedTextureData:
    {
        ThreadSharedObject* o = GetPtr<ThreadSharedObject>(s);
        if (o)
            o->Release(MemoryLabel::Texture);
        break;
    }
    case kGfxCmdCreateGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* p = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
        p->real = d.CreateGPUSkinPoseBuffer();
        NoteCreation(p->real, "a skin pose buffer");
        break;
    }
    case kGfxCmdDeleteGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* p = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
        if (p->real)
            d.DeleteGPUSkinPoseBuffer(p->real);
        delete p;
        break;
    }
    case kGfxCmdUpdateSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* p = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
        const int32_t count = Get<int32_t>(s);
        const Matrix4x4f* bones = (const Matrix4x4f*)ReadDataBlock(s, (uint32_t)count * 64u, false);
        d.UpdateSkinPoseBuffer(p->real, bones, count);
        break;
    }
    case kGfxCmdSkinOnGPU:
    {
        const GfxCmdSkinOnGPU c = Get<GfxCmdSkinOnGPU>(s);
        d.SkinOnGPU(VertexStreamSource{RealOf(c.source.buffer), c.source.stride}, RealOf(c.influences), RealOf(c.pose),
                    RealOf(c.destination), c.vertexCount, c.bonesPerVertex, c.channelMask, c.flush != 0);
        break;
    }
    case kGfxCmdCreateRenderColorSurface:
    {
        ClientRenderSurface* surface = GetPtr<ClientRenderSurface>(s);
        const GfxCmdColorSurface c = Get<GfxCmdColorSurface>(s);
        surface->real = d.CreateRenderColorSurface(c.texture, c.width, c.height, c.samples, c.depth, c.dim, c.format, c.flags);
        NoteCreation(surface->real, "a colour surface");
        break;
    }
    case kGfxCmdCreateRenderDepthSurface:
    {
        ClientRenderSurface* surface = GetPtr<ClientRenderSurface>(s);
        const GfxCmdDepthSurface c = Get<GfxCmdDepthSurface>(s);
        surface->real = d.CreateRenderDepthSurface(c.texture, c.width, c.height, c.samples, c.dim, c.depthFormat, c.flags);
        NoteCreation(surface->real, "a depth surface");
        break;
    }
    case kGfxCmdDestroyRenderSurface:
    {
        ClientRenderSurface* surface = GetPtr<ClientRenderSurface>(s);
        RenderSurfaceBase* real = surface->real;
        if (real)
            d.DestroyRenderSurface(real);
        delete surface;
        break;
    }
    case kGfxCmdDiscardContents:
    {
        ClientRenderSurface* surface = GetPtr<ClientRenderSurface>(s);
        RenderSurfaceBase* real = surface->real;
        d.DiscardContents(real);
        break;
    }
    case kGfxCmdSetRenderTargets:
    {
        RenderTargetDesc c = Get<RenderTargetDesc>(s);
        const int count = c.colorCount < kMaxSupportedRenderTargets ? c.colorCount : kMaxSupportedRenderTargets;
        for (int i = 0; i < count; ++i)
            c.color[i] = RealOrBackBuffer(d, c.color[i], true);
        c.depth = RealOrBackBuffer(d, c.depth, false);
        d.SetRenderTargets(c);
        break;
    }
    case kGfxCmdResolveColorSurface:
    {
        RenderSurfaceBase* source = GetPtr<RenderSurfaceBase>(s);
        RenderSurfaceBase* destination = GetPtr<RenderSurfaceBase>(s);
        d.ResolveColorSurface(RealOf(source), RealOf(destination));
        break;
    }
    case kGfxCmdResolveDepthIntoTexture:
    {
        RenderSurfaceBase* color = GetPtr<RenderSurfaceBase>(s);
        RenderSurfaceBase* depth = GetPtr<RenderSurfaceBase>(s);
        d.ResolveDepthIntoTexture(RealOf(color), RealOf(depth));
        break;
    }
    case kGfxCmdSetRenderSurfaceOption:
    {
        const GfxCmdSurfaceOption c = Get<GfxCmdSurfaceOption>(s);
        d.SetRenderSurfaceOption(RealOf(c.surface), c.a, c.b);
        break;
    }
    case kGfxCmdRegisterNativeTexture:
    {
        const GfxCmdNativeTexture c = Get<GfxCmdNativeTexture>(s);
        d.RegisterNativeTexture(c.texture, (intptr_t)c.native);
        break;
    }
    case kGfxCmdUnregisterNativeTexture: d.UnregisterNativeTexture(Get<TextureID>(s)); break;
    case kGfxCmdUploadTexture2D:
    {
        const GfxCmdUpload2D c = Get<GfxCmdUpload2D>(s);
        const uint8_t* data = (const uint8_t*)ReadDataBlock(s, (uint32_t)c.dataSize, (c.flags & 1) != 0);
        d.UploadTexture2D(c.texture, c.dim, data, c.dataSize, c.width, c.height, c.format, c.mipCount, c.flags,
                          c.reserved, c.colorSpace);
        break;
    }
    case kGfxCmdUploadTextureSubData2D:
    {
        const GfxCmdUploadSub2D c = Get<GfxCmdUploadSub2D>(s);
        const uint8_t* data = (const uint8_t*)ReadDataBlock(s, (uint32_t)c.dataSize, false);
        d.UploadTextureSubData2D(c.texture, data, c.dataSize, c.mipLevel, c.x, c.y, c.width, c.height, c.format,
                                 c.colorSpace);
        break;
    }
    case kGfxCmdUploadTextureCube:
    {
        const GfxCmdUploadCube c = Get<GfxCmdUploadCube>(s);
        const uint8_t* data = (const uint8_t*)ReadDataBlock(s, (uint32_t)c.dataSize, (c.flags & 1) != 0);
        d.UploadTextureCube(c.texture, data, c.ignored, c.faceDataSize, c.size, c.format, c.mipCount, c.flags,
                            c.colorSpace);
        break;
    }
    case kGfxCmdUploadTexture3D:
    {
        const GfxCmdUpload3D c = Get<GfxCmdUpload3D>(s);
        const uint8_t* data = (const uint8_t*)ReadDataBlock(s, (uint32_t)c.dataSize, (c.flags & 1) != 0);
        d.UploadTexture3D(c.texture, data, c.dataSize, c.width, c.height, c.depth, c.format, c.mipCount, c.flags);
        break;
    }
    case kGfxCmdDeleteTexture: d.DeleteTexture(Get<TextureID>(s)); break;
    case kGfxCmdRunSyncQuery:
    {
        const GfxCmdSyncQuery c = Get<GfxCmdSyncQuery>(s);
        const int result = d.RunSyncQuery(c.handle, c.a, c.b, c.c, c.d, c.e);
        if (c.result && m_CallDepth == 0)
        {
            *c.result = result;
            s.ReadReleaseData();
            m_ReplySemaphore.Signal();
        }
        break;
    }
    case kGfxCmdUploadRawData:
    {
        const GfxCmdRawData c = Get<GfxCmdRawData>(s);
        const void* data = c.hasData ? ReadDataBlock(s, c.dataSize, false) : nullptr;
        d.UploadRawData(c.handle, c.a, c.b, c.c, data, c.hasData ? c.dataSize : 0, c.last);
        break;
    }
    case kGfxCmdBeginFrame: d.BeginFrame(); break;
    case kGfxCmdEndFrame:
        d.EndFrame();
        // A frame's large uploads are done: their scratch memory goes.
        FreeScratch();
        break;
    case kGfxCmdPresentFrame:
    {
        const GfxCmdPresent c = Get<GfxCmdPresent>(s);
        if (c.hasArgument)
        {
            uint8_t record[kGfxPresentRecordSize];
            memcpy(record, Fetch(s, kGfxPresentRecordSize, 1), kGfxPresentRecordSize);
            d.PresentFrame(record);
        }
        else
            d.PresentFrameImpl();
        if (c.signalWhenPresented)
            m_PresentSemaphore.Signal();
        break;
    }
    case kGfxCmdHandleInvalidState:
    {
        bool* result = GetPtr<bool>(s);
        const bool ok = d.HandleInvalidState();
        if (result)
            *result = ok;
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdFinishRendering:
        d.FinishRendering();
        if (m_CallDepth == 0)
        {
            s.ReadReleaseData();
            m_ReplySemaphore.Signal();
        }
        break;
    case kGfxCmdInsertCPUFence:
        s.ReadReleaseData();
        AtomicAdd(&m_CompletedFences, 1);
        m_FenceSemaphore.Signal();
        break;
    case kGfxCmdImmediateVertex:
    case kGfxCmdImmediateNormal:
    case kGfxCmdImmediateTexCoordAll:
    {
        float v[3];
        memcpy(v, Fetch(s, 12, 1), 12);
        if (id == kGfxCmdImmediateVertex)
            d.ImmediateVertex(v[0], v[1], v[2]);
        else if (id == kGfxCmdImmediateNormal)
            d.ImmediateNormal(v[0], v[1], v[2]);
        else
            d.ImmediateTexCoordAll(v[0], v[1], v[2]);
        break;
    }
    case kGfxCmdImmediateColor:
    {
        const Vector4f c = Get<Vector4f>(s);
        d.ImmediateColor(c.x, c.y, c.z, c.w);
        break;
    }
    case kGfxCmdImmediateTexCoord:
    {
        const int32_t unit = Get<int32_t>(s);
        float v[3];
        memcpy(v, Fetch(s, 12, 1), 12);
        d.ImmediateTexCoord(unit, v[0], v[1], v[2]);
        break;
    }
    case kGfxCmdImmediateBegin:
    {
        const int32_t topology = Get<int32_t>(s);
        const bool hasBindings = (Get<int32_t>(s) & 0xFF) != 0;
        ShaderChannelBindings bindings;
        if (hasBindings)
            bindings = Get<ShaderChannelBindings>(s);
        d.ImmediateBegin(topology, hasBindings ? &bindings : nullptr);
        break;
    }
    case kGfxCmdImmediateEnd: d.ImmediateEnd(); break;
    case kGfxCmdCaptureScreenshot:
    {
        const GfxCmdScreenshot c = Get<GfxCmdScreenshot>(s);
        const bool ok = d.CaptureScreenshot(c.x, c.y, c.width, c.height, c.destination);
        *c.result = ok;
        s.ReadReleaseData();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdReadbackImage:
    {
        const GfxCmdReadback c = Get<GfxCmdReadback>(s);
        *c.result = d.ReadbackImage(*c.image, c.x, c.y, c.width, c.height, c.destX, c.destY);
        s.ReadReleaseData();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdGrabIntoRenderTexture:
    {
        const GfxCmdGrab c = Get<GfxCmdGrab>(s);
        d.GrabIntoRenderTexture(RealOf(c.color), RealOf(c.depth), c.x, c.y, c.width, c.height);
        break;
    }
    case kGfxCmdRestoreStateAfterExternalRendering:
        d.RestoreStateAfterExternalRendering(GetU64(s));
        if (m_CallDepth == 0)
        {
            s.ReadReleaseData();
            m_ReplySemaphore.Signal();
        }
        break;
    case kGfxCmdResetFrameStats: d.ResetFrameStats(); break;
    case kGfxCmdBeginFrameStats:
        d.GfxDevice::BeginFrameStats();
        s.ResetWaitTimes();
        break;
    case kGfxCmdEndFrameStats:
        d.GfxDevice::EndFrameStats();
        // Time spent waiting for commands is not the render thread's work.
        d.GetFrameStats().accumulatedTime -= (float)s.GetReaderWaitTime();
        break;
    case kGfxCmdSaveStats: d.SaveStats(); break;
    case kGfxCmdRestoreStats: d.RestoreStats(); break;
    case kGfxCmdSynchronizeStats:
        m_StatsMutex.Lock();
        d.GetFrameStats().Reserved();
        m_PublishedStats.CopyCountersFrom(d.GetFrameStats());
        m_StatsMutex.Unlock();
        break;
    case kGfxCmdSetGlobalDepthBias:
    {
        const float bias = Get<float>(s);
        d.SetGlobalDepthBias(bias, Get<float>(s));
        break;
    }
    case kGfxCmdSetWireframe: d.SetWireframe(GetBool(s)); break;
    case kGfxCmdQuit:
        m_Quit = true;
        s.ReadReleaseData();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdCreateIndexBuffer:
    {
        ThreadedIndexBuffer* p = GetPtr<ThreadedIndexBuffer>(s);
        p->real = d.CreateIndexBuffer();
        NoteCreation(p->real, "an index buffer");
        break;
    }
    case kGfxCmdCreateVertexBuffer:
    {
        ThreadedVertexBuffer* p = GetPtr<ThreadedVertexBuffer>(s);
        p->real = d.CreateVertexBuffer();
        NoteCreation(p->real, "a vertex buffer");
        break;
    }
    case kGfxCmdUpdateIndexBuffer:
    case kGfxCmdUpdateVertexBuffer:
    {
        const GfxCmdBufferUpdate c = Get<GfxCmdBufferUpdate>(s);
        const void* data = c.hasData ? ReadDataBlock(s, (uint32_t)c.size, (c.flags & 1) != 0) : nullptr;
        // A buffer the device could not make has nothing to update (its creation was logged).
        const bool made = id == kGfxCmdUpdateIndexBuffer ? RealOf(static_cast<IndexBuffer*>(c.buffer)) != nullptr
                                                         : RealOf(static_cast<VertexBuffer*>(c.buffer)) != nullptr;
        if (!made)
            break;
        if (id == kGfxCmdUpdateIndexBuffer)
            d.UpdateIndexBuffer(RealOf(static_cast<IndexBuffer*>(c.buffer)), c.usage, c.mode, (uint32_t)c.size, data,
                                c.flags);
        else
            d.UpdateVertexBuffer(RealOf(static_cast<VertexBuffer*>(c.buffer)), c.usage, c.mode, (uint32_t)c.size,
                                 data, c.flags);
        break;
    }
    case kGfxCmdEndWriteIndices: WriteBuffer<ThreadedIndexBuffer, IndexBuffer>(s, false); break;
    case kGfxCmdEndWriteVertices: WriteBuffer<ThreadedVertexBuffer, VertexBuffer>(s, true); break;
    case kGfxCmdDeleteIndexBuffer:
    {
        ThreadedIndexBuffer* p = GetPtr<ThreadedIndexBuffer>(s);
        if (p->real)
            d.DeleteIndexBuffer(p->real);
        delete p;
        break;
    }
    case kGfxCmdDeleteVertexBuffer:
    {
        ThreadedVertexBuffer* p = GetPtr<ThreadedVertexBuffer>(s);
        if (p->real)
            d.DeleteVertexBuffer(p->real);
        delete p;
        break;
    }
    case kGfxCmdGetVertexDeclaration:
    {
        ThreadedVertexDeclaration* decl = GetPtr<ThreadedVertexDeclaration>(s);
        const VertexChannelLayout layout = Get<VertexChannelLayout>(s);
        decl->real = d.GetVertexDeclaration(layout);
        break;
    }
    case kGfxCmdDrawBuffers:
    {
        const GfxCmdDrawBuffers c = Get<GfxCmdDrawBuffers>(s);
        std::vector<VertexStreamSource> streams((size_t)c.streamCount);
        for (int32_t i = 0; i < c.streamCount; ++i)
        {
            const GfxCmdStream st = Get<GfxCmdStream>(s);
            streams[(size_t)i] = {RealOf(st.buffer), st.stride};
        }
        const DrawBuffersRange* ranges =
            (const DrawBuffersRange*)Fetch(s, (uint32_t)c.rangeCount * (uint32_t)sizeof(DrawBuffersRange), 1);
        d.DrawBuffers(RealOf(c.indexBuffer), streams.data(), c.streamCount, ranges, c.rangeCount,
                      RealOf(c.declaration), c.bindings);
        break;
    }
    case kGfxCmdDynamicVBOReleaseChunk:
    {
        const GfxCmdChunk c = Get<GfxCmdChunk>(s);
        DynamicVBO* vbo = GetDynamicVBO(d);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        const bool ok = vbo && vbo->GetChunk(c.stride, c.vertexCount, c.indexCount, (int)c.topology, &vertices,
                                             c.indexCount ? &indices : nullptr);
        const uint32_t vertexBytes = c.stride * c.vertexCount;
        if (ok && vertices)
            s.ReadStreamingData(vertices, vertexBytes, 4, kGfxStreamChunkSize);
        else
            s.ReadStreamingData(ScratchOfSize(vertexBytes), vertexBytes, 4, kGfxStreamChunkSize);
        if (c.indexCount)
        {
            if (ok && indices)
                s.ReadStreamingData(indices, c.indexCount * 2u, 4, kGfxStreamChunkSize);
            else
                s.ReadStreamingData(ScratchOfSize(c.indexCount * 2u), c.indexCount * 2u, 4, kGfxStreamChunkSize);
        }
        if (ok)
            vbo->ReleaseChunk(c.vertexCount, c.indexCount);
        break;
    }
    case kGfxCmdDynamicVBODrawChunk:
    {
        const GfxCmdDrawChunk c = Get<GfxCmdDrawChunk>(s);
        if (DynamicVBO* vbo = GetDynamicVBO(d))
            vbo->DrawChunk(c.bindings, RealOf(c.declaration));
        break;
    }
    case kGfxCmdCallDisplayList:
    {
        ThreadedDisplayList* list = GetPtr<ThreadedDisplayList>(s);
        list->ApplyPatchesFromStream(s);
        if (m_CallDepth >= m_MaxCallDepth)
        {
            ErrorString(FormatString("Display list nested deeper than %d levels is not played", m_MaxCallDepth));
            list->Release(MemoryLabel::NewDelete);
            break;
        }
        PushDisplayList(list);
        break;
    }
    case kGfxCmdEndDisplayList:
        if (m_CallDepth > 0)
            PopDisplayList();
        break;
    case kGfxCmdAcquireThreadOwnership:
        d.AcquireThreadOwnership();
        RecordRenderThread();
        s.ReadReleaseData();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdReleaseThreadOwnership:
        d.ReleaseThreadOwnership();
        s.ReadReleaseData();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdIssuePluginEvent: d.IssuePluginEvent(Get<int32_t>(s)); break;
    case kGfxCmdSetComputeBufferData:
    {
        const ComputeBufferID bufferID = (ComputeBufferID)GetU64(s);
        const uint32_t size = (uint32_t)GetU64(s);
        uint8_t* scratch = ScratchOfSize(size);
        s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
        d.SetComputeBufferData(bufferID, scratch, size);
        break;
    }
    case kGfxCmdGetComputeBufferData:
    {
        const ComputeBufferID bufferID = (ComputeBufferID)GetU64(s);
        const uint32_t size = (uint32_t)GetU64(s);
        void* destination = (void*)(uintptr_t)GetU64(s);
        d.GetComputeBufferData(bufferID, destination, size);
        s.ReadReleaseData();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdCopyComputeBufferCount:
    {
        const ComputeBufferID source = (ComputeBufferID)GetU64(s);
        const ComputeBufferID destination = (ComputeBufferID)GetU64(s);
        d.CopyComputeBufferCount(source, destination, (uint32_t)Get<int32_t>(s));
        break;
    }
    case kGfxCmdSetRandomWriteTargetTexture:
    {
        const int32_t index = Get<int32_t>(s);
        d.SetRandomWriteTargetTexture(index, Get<TextureID>(s));
        break;
    }
    case kGfxCmdSetRandomWriteTargetBuffer:
    {
        const int32_t index = Get<int32_t>(s);
        d.SetRandomWriteTargetBuffer(index, (ComputeBufferID)GetU64(s));
        break;
    }
    case kGfxCmdClearRandomWriteTargets: d.ClearRandomWriteTargets(); break;
    case kGfxCmdCreateComputeProgram:
    {
        ClientComputeProgram* program = GetPtr<ClientComputeProgram>(s);
        const uint32_t size = (uint32_t)GetU64(s);
        uint8_t* scratch = ScratchOfSize(size);
        s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
        program->real = d.CreateComputeProgram(scratch, size);
        break;
    }
    case kGfxCmdDestroyComputeProgram:
    {
        ClientComputeProgram* program = GetPtr<ClientComputeProgram>(s);
        d.DestroyComputeProgram(program->real);
        delete program;
        break;
    }
    case kGfxCmdCreateComputeConstantBuffers:
    case kGfxCmdDestroyComputeConstantBuffers:
    {
        const int32_t count = Get<int32_t>(s);
        ClientConstantBuffer* records[kGfxMaxComputeBuffers] = {};
        uint32_t sizes[kGfxMaxComputeBuffers] = {};
        ComputeBufferID real[kGfxMaxComputeBuffers] = {};
        if (count < 0 || count > kGfxMaxComputeBuffers)
        {
            ErrorString(FormatString("Compute constant buffers: %d given, at most %d are supported", count,
                                     (int)kGfxMaxComputeBuffers));
            break;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            records[i] = GetPtr<ClientConstantBuffer>(s);
            sizes[i] = records[i] ? (uint32_t)records[i]->size : 0;
            real[i] = records[i] ? records[i]->real : 0;
        }
        if (id == kGfxCmdCreateComputeConstantBuffers)
        {
            ComputeBufferID made[kGfxMaxComputeBuffers] = {};
            d.CreateComputeConstantBuffers((unsigned)count, sizes, made);
            for (int32_t i = 0; i < count; ++i)
                if (records[i])
                    records[i]->real = made[i];
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
                delete records[i];
            d.DestroyComputeConstantBuffers((unsigned)count, real);
        }
        break;
    }
    case kGfxCmdCreateComputeBuffer:
    {
        const ComputeBufferID bufferID = (ComputeBufferID)GetU64(s);
        const uint32_t count = (uint32_t)GetU64(s);
        const uint32_t stride = (uint32_t)GetU64(s);
        d.CreateComputeBuffer(bufferID, count, stride, (uint32_t)Get<int32_t>(s));
        break;
    }
    case kGfxCmdDestroyComputeBuffer: d.DestroyComputeBuffer((ComputeBufferID)GetU64(s)); break;
    case kGfxCmdUpdateComputeConstantBuffers:
    {
        const int32_t count = Get<int32_t>(s);
        const uint32_t dirtyMask = (uint32_t)Get<int32_t>(s);
        if (count < 0 || count > kGfxMaxComputeBuffers)
        {
            ErrorString(FormatString("UpdateComputeConstantBuffers: %d buffers given, at most %d are supported", count,
                                     (int)kGfxMaxComputeBuffers));
            break;
        }
        ComputeBufferID real[kGfxMaxComputeBuffers] = {};
        uint32_t sizes[kGfxMaxComputeBuffers] = {}, offsets[kGfxMaxComputeBuffers] = {};
        int32_t binds[kGfxMaxComputeBuffers] = {};
        for (int32_t i = 0; i < count; ++i)
        {
            ClientConstantBuffer* record = GetPtr<ClientConstantBuffer>(s);
            real[i] = record ? record->real : 0;
            sizes[i] = (uint32_t)Get<int32_t>(s);
            offsets[i] = (uint32_t)Get<int32_t>(s);
            binds[i] = Get<int32_t>(s);
        }
        const uint32_t size = (uint32_t)GetU64(s);
        uint8_t* scratch = ScratchOfSize(size);
        s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
        d.UpdateComputeConstantBuffers((unsigned)count, real, dirtyMask, size, scratch, sizes, offsets, binds);
        break;
    }
    case kGfxCmdUpdateComputeResources:
    {
        ComputeTextureResource textures[kGfxMaxComputeBuffers] = {};
        int32_t samplers[kGfxMaxComputeBuffers] = {};
        ComputeBufferResource buffers[kGfxMaxComputeBuffers] = {};
        ComputeWriteResource writes[kGfxMaxComputeBuffers] = {};
        int32_t counts[4] = {};
        bool ok = true;
        for (int group = 0; group < 4 && ok; ++group)
        {
            counts[group] = Get<int32_t>(s);
            if (counts[group] < 0 || counts[group] > kGfxMaxComputeBuffers)
            {
                ErrorString(FormatString("UpdateComputeResources: %d entries in a group, at most %d are supported",
                                         counts[group], (int)kGfxMaxComputeBuffers));
                ok = false;
                break;
            }
            for (int32_t i = 0; i < counts[group]; ++i)
            {
                if (group == 0)
                {
                    textures[i].texture = (int64_t)GetU64(s);
                    textures[i].unit = Get<int32_t>(s);
                    textures[i].samplerFlags = Get<int32_t>(s);
                }
                else if (group == 1)
                    samplers[i] = Get<int32_t>(s);
                else if (group == 2)
                {
                    buffers[i].buffer = (int64_t)GetU64(s);
                    buffers[i].binding = Get<int32_t>(s);
                    buffers[i].counterBinding = Get<int32_t>(s);
                }
                else
                {
                    writes[i].texture = (int64_t)GetU64(s);
                    writes[i].buffer = (int64_t)GetU64(s);
                    writes[i].binding = Get<int32_t>(s);
                    writes[i].counterBinding = Get<int32_t>(s);
                    writes[i].resetCounter = Get<int32_t>(s);
                }
            }
        }
        if (ok)
            d.UpdateComputeResources((unsigned)counts[0], textures, (unsigned)counts[1], samplers, (unsigned)counts[2],
                                     buffers, (unsigned)counts[3], writes);
        break;
    }
    case kGfxCmdSetComputeProgramUniform:
    {
        ClientComputeProgram* program = GetPtr<ClientComputeProgram>(s);
        const ComputeUniformDesc uniform = Get<ComputeUniformDesc>(s);
        const uint32_t size = (uint32_t)GetU64(s);
        const void* data = ReadDataBlock(s, size, false);
        if (program)
            d.SetComputeProgramUniform(program->real, uniform, size, data);
        break;
    }
    case kGfxCmdUpdateComputeState:
    {
        ClientComputeProgram* program = GetPtr<ClientComputeProgram>(s);
        d.UpdateComputeState(program->real);
        break;
    }
    case kGfxCmdDispatchComputeProgram:
    {
        ClientComputeProgram* program = GetPtr<ClientComputeProgram>(s);
        int32_t groups[3];
        memcpy(groups, Fetch(s, 12, 1), 12);
        d.DispatchComputeProgram(program->real, (unsigned)groups[0], (unsigned)groups[1], (unsigned)groups[2]);
        break;
    }
    case kGfxCmdDrawNullGeometry:
    {
        int32_t v[3];
        memcpy(v, Fetch(s, 12, 1), 12);
        d.DrawNullGeometry(v[0], v[1], v[2]);
        break;
    }
    case kGfxCmdDrawNullGeometryIndirect:
    {
        const int32_t topology = Get<int32_t>(s);
        const ComputeBufferID buffer = (ComputeBufferID)GetU64(s);
        d.DrawNullGeometryIndirect(topology, buffer, (uint32_t)Get<int32_t>(s));
        break;
    }
    case kGfxCmdSetStereoEye: d.SetStereoEye(Get<int32_t>(s)); break;
    case kGfxCmdModuleHookA: d.ModuleHookA(Get<int32_t>(s)); break;
    case kGfxCmdModuleHookB: d.ModuleHookB(Get<int32_t>(s)); break;
    case kGfxCmdModuleHookC: d.ModuleHookC(Get<int32_t>(s)); break;
    case kGfxCmdSetTextureName:
    case kGfxCmdSetRenderSurfaceName:
    case kGfxCmdSetVertexBufferName:
    case kGfxCmdSetIndexBufferName:
    case kGfxCmdSetGpuProgramName:
    {
        const GfxCmdName c = Get<GfxCmdName>(s);
        const std::string name((const char*)Fetch(s, (uint32_t)c.length, 1), c.length > 0 ? (size_t)c.length - 1 : 0);
        switch (id)
        {
        case kGfxCmdSetTextureName: d.SetTextureName((TextureID)c.object, name.c_str()); break;
        case kGfxCmdSetRenderSurfaceName: d.SetRenderSurfaceName(RealOf((RenderSurfaceBase*)(uintptr_t)c.object), name.c_str()); break;
        case kGfxCmdSetVertexBufferName: d.SetVertexBufferName(RealOf((VertexBuffer*)(uintptr_t)c.object), name.c_str()); break;
        case kGfxCmdSetIndexBufferName: d.SetIndexBufferName(RealOf((IndexBuffer*)(uintptr_t)c.object), name.c_str()); break;
        default: d.SetGpuProgramName((GpuProgram*)(uintptr_t)c.object, name.c_str()); break;
        }
        break;
    }
    case kGfxCmdSetTargetDisplay: d.SetTargetDisplay(Get<int32_t>(s)); break;
    default:
        ReportUnhandledCommand(GetLastGfxCommand(), (int)id, s);
        break;
    }
    AtomicStore(&s_LastCommand, (int32_t)id);
}
