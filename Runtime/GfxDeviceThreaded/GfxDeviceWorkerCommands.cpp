// The worker's side of the command table: RunCommand reads an id and dispatches it. A command runs
// the table's read-and-call (its record's fields into the device method of its name, then the
// reply when the table says R) unless a handler below takes its place: creations that fill a
// proxy, deletions, data blocks and streamed data, replies that carry a result.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"
#include "Runtime/GfxDeviceThreaded/ThreadedCommands.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDisplayList.h"
#include "Runtime/GfxDeviceThreaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

using namespace GfxStream;

// Each command's run on the worker; the handlers below specialise Command for their command.
struct GfxCommandRunner
{
    // The form shared by the general Command and its specialisations, so one table of pointers can
    // hold them all.
    typedef void (*Run)(GfxDeviceWorker& w, SharedStreamBuffer& s);

    template <uint32_t Id>
    static void Command(GfxDeviceWorker& w, SharedStreamBuffer& s)
    {
        using Info = GfxCommandInfo<Id>;
        // Bytes left unread behind a record would be taken for the next command's id, so a command
        // that carries more must not fall back to this general form; the build stops instead.
        static_assert(!Info::kMore, "a command whose record has more data needs a handler of its own");
        GfxDevice& d = *w.m_RealDevice;
        // The fields go straight from the stream into the device method. The reply below is sent
        // only after that call has returned, since a waiting client may then read what the call
        // wrote or free what it was given.
        Info::Read(s, [&d](auto&&... a) { Info::Call(d, std::forward<decltype(a)>(a)...); });
        if constexpr ((Info::kFlags & kCmdR) != 0)
            w.ReplyOutsideList(s);
    }

    // The record of the command as read, for a handler's structured binding.
    template <uint32_t Id>
    static typename GfxCommandInfo<Id>::Values Fields(SharedStreamBuffer& s)
    {
        return GfxCommandInfo<Id>::ReadValues(s);
    }

    // A proxy the client handed out gets the object the real device made for it.
    template <uint32_t Id, class Make>
    static void Create(GfxDeviceWorker& w, SharedStreamBuffer& s, const char* what, Make make)
    {
        // The client holds the proxy before the real object exists. Commands run in stream order,
        // so later ones that name the proxy find its real pointer already set; when the device
        // makes nothing, that pointer is null and NoteCreation logs the kind.
        auto [proxy] = Fields<Id>(s);
        proxy->real = make(*w.m_RealDevice, *proxy);
        w.NoteCreation(proxy->real, what);
    }

    // The staged bytes go into the real buffer's range, which must lie inside it.
    template <class Proxy, class Real>
    static void WriteBuffer(GfxDeviceWorker& w, SharedStreamBuffer& s, const GfxCmdBufferWrite& c, bool vertices)
    {
        // Read before any check, so that a refused write still leaves the stream at the next
        // command.
        const uint8_t* data = (const uint8_t*)w.ReadDataBlock(s, (uint32_t)c.size, false);
        Proxy* proxy = static_cast<Proxy*>(c.buffer);
        Real* real = proxy ? proxy->real : nullptr;
        const uint64_t size = real ? real->size : 0;
        // Offset and size are each held against the buffer first, so a huge value cannot slip
        // through by wrapping the sum. In a buffer of 256 bytes, offset 192 with size 64 ends at
        // 256 and passes; offset 200 with size 64 ends at 264 and is refused.
        if (!real || c.offset > size || c.size > size || c.offset + c.size > size)
        {
            ErrorString(vertices ? "Illegal offset/size in BeginWriteVertices()" : "Illegal offset/size in BeginWriteIndices()");
            return;
        }
        GfxDevice& d = *w.m_RealDevice;
        void* out = vertices ? d.BeginWriteVertices((VertexBuffer*)real, (uint32_t)c.offset, (uint32_t)c.size)
                             : d.BeginWriteIndices((IndexBuffer*)real, (uint32_t)c.offset, (uint32_t)c.size);
        // When the device gives no memory to write to, nothing was begun, so no End call may
        // follow.
        if (!out)
            return;
        memcpy(out, data, (size_t)c.size);
        if (vertices)
            d.EndWriteVertices((VertexBuffer*)real, (uint32_t)c.size);
        else
            d.EndWriteIndices((IndexBuffer*)real, (uint32_t)c.size);
    }

    // A compute command's client records of constant buffers, one pointer each.
    static bool ConstantBufferRecords(SharedStreamBuffer& s, int32_t count, ClientConstantBuffer** records)
    {
        // Both callers pass an array of kGfxMaxComputeBuffers entries, so the count is checked
        // before the first of them is written.
        if (count < 0 || count > kGfxMaxComputeBuffers)
        {
            ErrorString(FormatString("Compute constant buffers: %d given, at most %d are supported", count,
                                     (int)kGfxMaxComputeBuffers));
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
            records[i] = GetPtr<ClientConstantBuffer>(s);
        return true;
    }

    // A state object made from the description its proxy keeps.
    template <uint32_t Id, class Real, class Desc>
    static void CreateState(GfxDeviceWorker& w, SharedStreamBuffer& s, const char* what, Real* (GfxDevice::*create)(const Desc&))
    {
        // The description stays in the proxy, and the record carries the proxy's address alone;
        // sourceState must therefore be filled in before the command is written.
        Create<Id>(w, s, what, [create](GfxDevice& d, auto& proxy) { return (d.*create)(proxy.sourceState); });
    }

    // A proxy and its real object go together.
    template <uint32_t Id, class Delete>
    static void Destroy(SharedStreamBuffer& s, Delete deleteReal)
    {
        // Commands ahead of this one in the stream have finished with the proxy, and none written
        // behind it may name it. A proxy whose creation failed has no real object and is simply
        // deleted.
        auto [proxy] = Fields<Id>(s);
        if (proxy->real)
            deleteReal(proxy->real);
        delete proxy;
    }
};

// Opens the specialisation of Command for one id, with the worker as w and the stream as s. The
// body is a member of GfxCommandRunner, the worker's friend, and so reaches its private state. It
// must read exactly the bytes the client wrote for the command.
#define VELTO_GFX_HANDLER(name) \
    template <>                 \
    void GfxCommandRunner::Command<kGfxCmd##name>(GfxDeviceWorker & w, SharedStreamBuffer & s)

namespace
{
RenderSurfaceBase* RealOrBackBuffer(GfxDevice& device, RenderSurfaceBase* surface, bool color)
{
    // A surface with no real object behind it is replaced too, not only a null one: the flag picks
    // the back buffer's colour or its depth surface.
    RenderSurfaceBase* real = RealOf(surface);
    if (real)
        return real;
    return color ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
}
} // namespace

// ---- States, programs and combiners ----

VELTO_GFX_HANDLER(CreateBlendState)
{
    // The text goes to NoteCreation, which uses it both in the log line and as the key for logging
    // once, so each kind of object needs a wording of its own.
    CreateState<kGfxCmdCreateBlendState>(w, s, "a blend state", &GfxDevice::CreateBlendState);
}
VELTO_GFX_HANDLER(CreateDepthState)
{
    CreateState<kGfxCmdCreateDepthState>(w, s, "a depth state", &GfxDevice::CreateDepthState);
}
VELTO_GFX_HANDLER(CreateStencilState)
{
    CreateState<kGfxCmdCreateStencilState>(w, s, "a stencil state", &GfxDevice::CreateStencilState);
}
VELTO_GFX_HANDLER(CreateRasterState)
{
    CreateState<kGfxCmdCreateRasterState>(w, s, "a raster state", &GfxDevice::CreateRasterState);
}

VELTO_GFX_HANDLER(SetFFLighting)
{
    // The switches travel as numbers; any value but 0 counts as on.
    auto [c] = Fields<kGfxCmdSetFFLighting>(s);
    w.m_RealDevice->SetFFLighting(c.on != 0, c.separateSpecular != 0, c.colorMaterial);
}

VELTO_GFX_HANDLER(SetMaterial)
{
    auto [m] = Fields<kGfxCmdSetMaterial>(s);
    // The colours are handed over as pointers into the record read above, which is gone once this
    // handler returns.
    w.m_RealDevice->SetMaterial(m.ambient.GetPtr(), m.diffuse.GetPtr(), m.specular.GetPtr(), m.emissive.GetPtr(),
                                m.shininess);
}

VELTO_GFX_HANDLER(CreateTextureCombiners)
{
    auto [c, args] = Fields<kGfxCmdCreateTextureCombiners>(s);
    // The stage descriptions are lent from the client's object for this call. If the device
    // returns null, it is kept in real, where SetTextureCombiners tests for it.
    c->real = w.m_RealDevice->CreateTextureCombiners(args.count, c->stages.data(), nullptr, args.hasVertexColor != 0,
                                                     args.isAdditive != 0);
}

VELTO_GFX_HANDLER(DeleteTextureCombiners)
{
    GfxDevice& d = *w.m_RealDevice;
    // The pointer is taken by reference because Destroy hands over the proxy's own real field;
    // whatever the device leaves there vanishes with the proxy.
    Destroy<kGfxCmdDeleteTextureCombiners>(s, [&d](TextureCombinersHandle*& real) { d.DeleteTextureCombiners(real); });
}

// Per stage: bindings (texture, dimension, bias), then scale and offset, then colours, 16 bytes
// each; then whether the caller gave textures.
VELTO_GFX_HANDLER(SetTextureCombiners)
{
    auto [c] = Fields<kGfxCmdSetTextureCombiners>(s);
    // Four stages at most, the size of the local arrays, at 3 * 16 = 48 bytes each. Two stages
    // make a block of 96 bytes: bindings at 0 and 16, scale and offset at 32 and 48, colours at 64
    // and 80.
    const int count = c->stageCount < 4 ? c->stageCount : 4;
    const uint8_t* block = (const uint8_t*)Fetch(s, (uint32_t)count * 48u, 16);
    const bool hasTextures = GetBool(s);
    // Tested only after the block and the flag have been read, so that leaving here keeps the
    // stream in step.
    if (!c->real || !w.m_RealThreadable || !block)
        return;
    TextureCombinerTexture textures[4];
    Vector4f colors[4];
    for (int i = 0; i < count; ++i)
    {
        TextureBinding b;
        // The binding is filled from 16 raw bytes, so its layout must be the one the client wrote.
        memcpy(&b, block + i * 16, 16);
        textures[i].texture = b.texture;
        textures[i].dim = b.dimension;
        textures[i].bias = b.mipBias;
        memcpy(&textures[i].scaleOffset, block + count * 16 + i * 16, 16);
        memcpy(&colors[i], block + count * 32 + i * 16, 16);
    }
    // A call without textures passes null instead of the entries filled above, while the colours
    // go along in either case.
    w.m_RealThreadable->SetTextureCombinersThreadable(c->real, hasTextures ? textures : nullptr, colors);
}

VELTO_GFX_HANDLER(SetTexture)
{
    auto [c] = Fields<kGfxCmdSetTexture>(s);
    w.m_RealDevice->SetTexture(c.stage, c.unit, c.samplerUnit, c.texture, c.dim, c.bias);
}

VELTO_GFX_HANDLER(SetTextureParams)
{
    auto [c] = Fields<kGfxCmdSetTextureParams>(s);
    w.m_RealDevice->SetTextureParams(c.texture, c.dim, c.settings, (uint32_t)c.last);
}

// The entries and the values follow, read where they lie.
VELTO_GFX_HANDLER(SetShaderProperties)
{
    auto [entryCount, slotCount] = Fields<kGfxCmdSetShaderProperties>(s);
    // Neither array is copied: the view made below refers to the stream itself, so the device may
    // use it only until the call returns. Eight slots, for example, take 32 bytes behind the
    // entries.
    ShaderPropertyEntry* entries =
        (ShaderPropertyEntry*)Fetch(s, (uint32_t)entryCount * (uint32_t)sizeof(ShaderPropertyEntry), 1);
    float* values = (float*)Fetch(s, (uint32_t)slotCount * 4u, 1);
    w.m_RealDevice->SetShaderProperties(
        ShaderPropertyBlock::CreateView(entries, (uint64_t)entryCount, values, (uint64_t)slotCount));
}

VELTO_GFX_HANDLER(CreateGpuProgram)
{
    auto [c] = Fields<kGfxCmdCreateGpuProgram>(s);
    // A std::string cannot be built from a null pointer, so a missing source is replaced first.
    const std::string source(c.source ? c.source : "");
    *c.result = w.m_RealDevice->CreateGpuProgram(source.c_str(), *c.output);
    // The client reads the result and the output as soon as it wakes, so both must be visible to
    // its thread before the signal.
    AtomicMemoryBarrier();
    w.ReplyOutsideList(s);
}

// Each stage's values follow, read where they lie.
VELTO_GFX_HANDLER(SetShadersMainThread)
{
    auto [c] = Fields<kGfxCmdSetShadersMainThread>(s);
    // A stage of size 0 has no bytes in the stream and keeps its null pointer. Sizes that begin
    // 64, 0, 32 give the first stage 64 bytes, the second null and the third the 32 bytes right
    // behind the first's.
    const uint8_t* values[kShaderStageCount] = {};
    for (int i = 0; i < kShaderStageCount; ++i)
        if (c.sizes[i] > 0)
            values[i] = (const uint8_t*)Fetch(s, (uint32_t)c.sizes[i], 1);
    // The values were read above whether or not the device can take them, since the next command
    // starts behind them.
    if (w.m_RealThreadable)
        w.m_RealThreadable->SetShadersThreadable(c.programs, c.params, values);
}

// ---- Asynchronous vertex writes and batching ----

VELTO_GFX_HANDLER(FinishAllAsyncVertexWrites)
{
    (void)s;
    // The qualified name calls the base class's own version and passes over any override in the
    // real device.
    w.m_RealDevice->GfxDevice::FinishAllAsyncVertexWrites();
}

// The client's pool gave out the handle and checked it; the real device's pool never saw it.
VELTO_GFX_HANDLER(FinishAsyncVertexWrite)
{
    auto [slot] = Fields<kGfxCmdFinishAsyncVertexWrite>(s);
    w.m_RealDevice->FinishAsyncVertexWriteSlot(slot);
}

// The requests follow; the real device maps its own buffers, not the proxies.
VELTO_GFX_HANDLER(ScheduleAsyncVertexWrites)
{
    auto [job, count] = Fields<kGfxCmdScheduleAsyncVertexWrites>(s);
    AsyncVertexWriteRequest* requests =
        (AsyncVertexWriteRequest*)Fetch(s, (uint32_t)count * (uint32_t)sizeof(AsyncVertexWriteRequest), 8);
    // Copied because the buffers are swapped in place. The copy ends with this handler, so the
    // scheduler must have taken what it needs from it by the time it returns.
    std::vector<AsyncVertexWriteRequest> local(requests, requests + count);
    for (AsyncVertexWriteRequest& r : local)
        r.buffer = RealOf(r.buffer);
    w.m_RealDevice->GfxDevice::ScheduleAsyncVertexWrites(job, local.data(), count);
}

VELTO_GFX_HANDLER(BeginDynamicBatching)
{
    auto [c] = Fields<kGfxCmdBeginDynamicBatching>(s);
    // The declaration in the record is a proxy; the device must get the real one.
    w.m_RealDevice->BeginDynamicBatching(c.bindings, c.channelMask, c.stride, RealOf(c.declaration),
                                         (uint32_t)c.vertexCount, (uint32_t)c.indexCount, c.topology);
}

VELTO_GFX_HANDLER(DynamicBatchMesh)
{
    auto [c] = Fields<kGfxCmdDynamicBatchMesh>(s);
    // No data block follows this record, so the vertices and indices it refers to must stay in
    // place until this command has run.
    w.m_RealDevice->DynamicBatchMesh(c.matrix, c.vertexData, c.firstVertex, c.vertexCount, c.indices, c.indexCount,
                                     c.flags);
}

// The records follow, copied in drawing order.
VELTO_GFX_HANDLER(DynamicBatchBillboards)
{
    auto [count] = Fields<kGfxCmdDynamicBatchBillboards>(s);
    // A negative count is taken as none and leaves the vector empty.
    std::vector<BatchGeometryRecord> records(count > 0 ? (size_t)count : 0);
    for (BatchGeometryRecord& r : records)
    {
        // Read one by one, because the record in the stream and the device's BatchGeometryRecord
        // are different types; the vertices and indices themselves are not copied.
        const GfxCmdBillboard b = Get<GfxCmdBillboard>(s);
        r = BatchGeometryRecord{b.vertices, b.vertexCount, b.indices, b.indexCount};
    }
    w.m_RealDevice->DynamicBatchBillboards(records.data(), nullptr, (int)records.size());
}

VELTO_GFX_HANDLER(DynamicBatchSprite)
{
    auto [c] = Fields<kGfxCmdDynamicBatchSprite>(s);
    // The record holds room for a matrix in either case; hasMatrix decides whether the device sees
    // it or a null pointer.
    w.m_RealDevice->DynamicBatchSprite(c.hasMatrix ? &c.matrix : nullptr, c.vertices, c.vertexCount, c.indices,
                                       c.indexCount, c.color);
}

VELTO_GFX_HANDLER(ReleaseSharedMeshData)
{
    (void)w;
    // Released here and not on the client, so the data outlives the commands queued before this
    // one that may still refer to it.
    auto [o] = Fields<kGfxCmdReleaseSharedMeshData>(s);
    if (o)
        o->Release(MemoryLabel::VertexData);
}

VELTO_GFX_HANDLER(ReleaseSharedTextureData)
{
    (void)w;
    // The same ordered release for texture data, under the label it is released with; a null
    // pointer is let through and does nothing.
    auto [o] = Fields<kGfxCmdReleaseSharedTextureData>(s);
    if (o)
        o->Release(MemoryLabel::Texture);
}

// ---- Skinning ----

VELTO_GFX_HANDLER(CreateGPUSkinPoseBuffer)
{
    // The real device needs nothing from the proxy to make the buffer, so the lambda ignores it;
    // the bones arrive later with UpdateSkinPoseBuffer.
    Create<kGfxCmdCreateGPUSkinPoseBuffer>(
        w, s, "a skin pose buffer", [](GfxDevice& d, ThreadedGPUSkinPoseBuffer&) { return d.CreateGPUSkinPoseBuffer(); });
}

VELTO_GFX_HANDLER(DeleteGPUSkinPoseBuffer)
{
    GfxDevice& d = *w.m_RealDevice;
    Destroy<kGfxCmdDeleteGPUSkinPoseBuffer>(s, [&d](GPUSkinPoseBuffer* real) { d.DeleteGPUSkinPoseBuffer(real); });
}

// The bone matrices follow as a data block.
VELTO_GFX_HANDLER(UpdateSkinPoseBuffer)
{
    auto [p, count] = Fields<kGfxCmdUpdateSkinPoseBuffer>(s);
    // A matrix is 16 floats, 64 bytes, so 50 bones make a block of 3200. False means the pointer
    // form is not asked for, unlike uploads whose flags can request it.
    const Matrix4x4f* bones = (const Matrix4x4f*)w.ReadDataBlock(s, (uint32_t)count * 64u, false);
    w.m_RealDevice->UpdateSkinPoseBuffer(p->real, bones, count);
}

VELTO_GFX_HANDLER(SkinOnGPU)
{
    auto [c] = Fields<kGfxCmdSkinOnGPU>(s);
    // Source, influences, pose and destination are all proxies in the record, and each has to be
    // swapped: the real device knows only its own objects.
    w.m_RealDevice->SkinOnGPU(VertexStreamSource{RealOf(c.source.buffer), c.source.stride}, RealOf(c.influences),
                              RealOf(c.pose), RealOf(c.destination), c.vertexCount, c.bonesPerVertex, c.channelMask,
                              c.flush != 0);
}

// ---- Render targets ----

VELTO_GFX_HANDLER(CreateRenderColorSurface)
{
    // Create fits records that hold a proxy alone; this one also carries the surface's
    // description, so its steps are written out here.
    auto [surface, c] = Fields<kGfxCmdCreateRenderColorSurface>(s);
    surface->real = w.m_RealDevice->CreateRenderColorSurface(c.texture, c.width, c.height, c.samples, c.depth, c.dim,
                                                             c.format, c.flags);
    w.NoteCreation(surface->real, "a colour surface");
}

VELTO_GFX_HANDLER(CreateRenderDepthSurface)
{
    auto [surface, c] = Fields<kGfxCmdCreateRenderDepthSurface>(s);
    // Takes no separate depth argument, and its format is a depth format; otherwise the steps are
    // those of the colour surface.
    surface->real = w.m_RealDevice->CreateRenderDepthSurface(c.texture, c.width, c.height, c.samples, c.dim,
                                                             c.depthFormat, c.flags);
    w.NoteCreation(surface->real, "a depth surface");
}

VELTO_GFX_HANDLER(DestroyRenderSurface)
{
    GfxDevice& d = *w.m_RealDevice;
    Destroy<kGfxCmdDestroyRenderSurface>(s, [&d](RenderSurfaceBase* real) { d.DestroyRenderSurface(real); });
}

VELTO_GFX_HANDLER(DiscardContents)
{
    auto [surface] = Fields<kGfxCmdDiscardContents>(s);
    RenderSurfaceBase* real = surface->real;
    w.m_RealDevice->DiscardContents(real);
}

// A null surface stands for the real device's back buffer.
VELTO_GFX_HANDLER(SetRenderTargets)
{
    GfxDevice& d = *w.m_RealDevice;
    auto [c] = Fields<kGfxCmdSetRenderTargets>(s);
    // Surfaces beyond kMaxSupportedRenderTargets are not looked at. The swap is done in the record
    // just read, which then goes to the device whole, with real surfaces in place of proxies.
    const int count = c.colorCount < kMaxSupportedRenderTargets ? c.colorCount : kMaxSupportedRenderTargets;
    for (int i = 0; i < count; ++i)
        c.color[i] = RealOrBackBuffer(d, c.color[i], true);
    // Done whatever the colour count is, so a set with no colour surface still gets a depth
    // surface.
    c.depth = RealOrBackBuffer(d, c.depth, false);
    d.SetRenderTargets(c);
}

// ---- Textures and uploads: each record is followed by its data block ----

VELTO_GFX_HANDLER(RegisterNativeTexture)
{
    auto [c] = Fields<kGfxCmdRegisterNativeTexture>(s);
    w.m_RealDevice->RegisterNativeTexture(c.texture, (intptr_t)c.native);
}

VELTO_GFX_HANDLER(UploadTexture2D)
{
    auto [c] = Fields<kGfxCmdUploadTexture2D>(s);
    // The size decides the block's form as well as its length, so it must be worked out with
    // UploadBlockSize just as the client did; the device still gets the plain dataSize. Bit 0 of
    // the flags asks for the pointer form, in which case the pixels have to live until this
    // command has run.
    const uint8_t* data = (const uint8_t*)w.ReadDataBlock(s, UploadBlockSize(c.dataSize), (c.flags & 1) != 0);
    w.m_RealDevice->UploadTexture2D(c.texture, c.dim, data, c.dataSize, c.width, c.height, c.format, c.mipCount,
                                    c.flags, c.reserved, c.colorSpace);
}

VELTO_GFX_HANDLER(UploadTextureSubData2D)
{
    auto [c] = Fields<kGfxCmdUploadTextureSubData2D>(s);
    // A partial update has no flags and never asks for the pointer form.
    const uint8_t* data = (const uint8_t*)w.ReadDataBlock(s, UploadBlockSize(c.dataSize), false);
    w.m_RealDevice->UploadTextureSubData2D(c.texture, data, c.dataSize, c.mipLevel, c.x, c.y, c.width, c.height,
                                           c.format, c.colorSpace);
}

VELTO_GFX_HANDLER(UploadTextureCube)
{
    auto [c] = Fields<kGfxCmdUploadTextureCube>(s);
    // The block is measured by dataSize, but the device is told faceDataSize; the two must not be
    // exchanged.
    const uint8_t* data = (const uint8_t*)w.ReadDataBlock(s, UploadBlockSize(c.dataSize), (c.flags & 1) != 0);
    w.m_RealDevice->UploadTextureCube(c.texture, data, c.ignored, c.faceDataSize, c.size, c.format, c.mipCount,
                                      c.flags, c.colorSpace);
}

VELTO_GFX_HANDLER(UploadTexture3D)
{
    auto [c] = Fields<kGfxCmdUploadTexture3D>(s);
    // Follows the same size and flag rule as UploadTexture2D; the block is used up by this one
    // call, since scratch memory or stream room is reused afterwards.
    const uint8_t* data = (const uint8_t*)w.ReadDataBlock(s, UploadBlockSize(c.dataSize), (c.flags & 1) != 0);
    w.m_RealDevice->UploadTexture3D(c.texture, data, c.dataSize, c.width, c.height, c.depth, c.format, c.mipCount,
                                    c.flags);
}

// A recorded query's result goes nowhere: its caller returned long before the list plays.
VELTO_GFX_HANDLER(RunSyncQuery)
{
    auto [c] = Fields<kGfxCmdRunSyncQuery>(s);
    const int result = w.m_RealDevice->RunSyncQuery(c.handle, c.a, c.b, c.c, c.d, c.e);
    // Without a result pointer no reply is sent either. A signal nobody waits for would stay in
    // the semaphore and let a later WaitForReply return before its own answer is there.
    if (c.result && w.m_CallDepth == 0)
    {
        *c.result = result;
        w.ReplyOutsideList(s);
    }
}

VELTO_GFX_HANDLER(UploadRawData)
{
    auto [c] = Fields<kGfxCmdUploadRawData>(s);
    // Nothing follows the record when hasData is 0, and reading a block all the same would swallow
    // the next command. The device then gets null and a size of 0.
    const void* data = c.hasData ? w.ReadDataBlock(s, c.dataSize, false) : nullptr;
    w.m_RealDevice->UploadRawData(c.handle, c.a, c.b, c.c, data, c.hasData ? c.dataSize : 0, c.last);
}

// ---- Frames, presents, fences and replies ----

VELTO_GFX_HANDLER(EndFrame)
{
    (void)s;
    // The device ends the frame first; the scratch block is allocated anew by the next streamed
    // upload.
    w.m_RealDevice->EndFrame();
    // A frame's large uploads are done: their scratch memory goes.
    w.FreeScratch();
}

// The present record follows when the caller gave one.
VELTO_GFX_HANDLER(PresentFrame)
{
    auto [c] = Fields<kGfxCmdPresentFrame>(s);
    if (c.hasArgument)
    {
        uint8_t record[kGfxPresentRecordSize];
        // The device is given a local copy, so anything it writes there leaves the stream's bytes
        // alone.
        memcpy(record, Fetch(s, kGfxPresentRecordSize, 1), kGfxPresentRecordSize);
        w.m_RealDevice->PresentFrame(record);
    }
    else
        w.m_RealDevice->PresentFrameImpl();
    // Signalled only when the client asked, and after the present call has returned, so that each
    // signal meets one WaitForPresent.
    if (c.signalWhenPresented)
        w.m_PresentSemaphore.Signal();
}

VELTO_GFX_HANDLER(HandleInvalidState)
{
    auto [result] = Fields<kGfxCmdHandleInvalidState>(s);
    const bool ok = w.m_RealDevice->HandleInvalidState();
    // Stored before the signal below, because the client may read it the moment it wakes. A caller
    // can pass null when it does not want the answer.
    if (result)
        *result = ok;
    w.m_ReplySemaphore.Signal();
}

VELTO_GFX_HANDLER(InsertCPUFence)
{
    s.ReadReleaseData();
    // Raised before the signal: WaitForCPUFence reads the count again after waking and would go
    // back to sleep if it still saw the old value.
    AtomicAdd(&w.m_CompletedFences, 1);
    w.m_FenceSemaphore.Signal();
}

VELTO_GFX_HANDLER(ImmediateBegin)
{
    auto [topology, hasBindings] = Fields<kGfxCmdImmediateBegin>(s);
    ShaderChannelBindings bindings;
    // The bindings are in the stream only when hasBindings is set. Without it the device gets null
    // and not the default-made object, which keeps the two cases apart.
    if (hasBindings)
        bindings = Get<ShaderChannelBindings>(s);
    w.m_RealDevice->ImmediateBegin(topology, hasBindings ? &bindings : nullptr);
}

VELTO_GFX_HANDLER(CaptureScreenshot)
{
    // Destination and result both belong to the waiting client, so the image and the outcome are
    // written before the reply lets it go on.
    auto [c] = Fields<kGfxCmdCaptureScreenshot>(s);
    *c.result = w.m_RealDevice->CaptureScreenshot(c.x, c.y, c.width, c.height, c.destination);
    w.ReplyOutsideList(s);
}

VELTO_GFX_HANDLER(ReadbackImage)
{
    // The image is the client's own object, written from this thread; the client must leave it
    // alone until the reply.
    auto [c] = Fields<kGfxCmdReadbackImage>(s);
    *c.result = w.m_RealDevice->ReadbackImage(*c.image, c.x, c.y, c.width, c.height, c.destX, c.destY);
    w.ReplyOutsideList(s);
}

VELTO_GFX_HANDLER(BeginFrameStats)
{
    w.m_RealDevice->GfxDevice::BeginFrameStats();
    // Starts the reader's wait time at zero, so that what EndFrameStats subtracts belongs to this
    // frame alone.
    s.ResetWaitTimes();
}

VELTO_GFX_HANDLER(EndFrameStats)
{
    GfxDevice& d = *w.m_RealDevice;
    // The base version closes the frame's time first; the wait is then taken off. A frame of 16 ms
    // of which 5 ms were spent waiting counts as 11 ms of work.
    d.GfxDevice::EndFrameStats();
    // Time spent waiting for commands is not the render thread's work.
    d.GetFrameStats().accumulatedTime -= (float)s.GetReaderWaitTime();
}

VELTO_GFX_HANDLER(SynchronizeStats)
{
    (void)s;
    GfxDevice& d = *w.m_RealDevice;
    // The same mutex guards GetPublishedStats, so a reader gets the counters of one publication
    // and never a mix of two.
    w.m_StatsMutex.Lock();
    d.GetFrameStats().Reserved();
    w.m_PublishedStats.CopyCountersFrom(d.GetFrameStats());
    w.m_StatsMutex.Unlock();
}

VELTO_GFX_HANDLER(Quit)
{
    // Set before the reply, so a client woken by it already finds HasQuit true. The run loops test
    // the flag between commands, so whatever lies behind Quit in the stream is not run.
    w.m_Quit = true;
    w.ReplyOutsideList(s);
}

VELTO_GFX_HANDLER(AcquireThreadOwnership)
{
    // The thread running this command takes the device and records itself before it answers, so
    // the client goes on only when the change is complete.
    w.m_RealDevice->AcquireThreadOwnership();
    RecordRenderThread();
    w.ReplyOutsideList(s);
}

// ---- Buffers, declarations and draws ----

VELTO_GFX_HANDLER(CreateIndexBuffer)
{
    // Only the proxy travels; the buffer's size and contents come later with UpdateIndexBuffer.
    Create<kGfxCmdCreateIndexBuffer>(
        w, s, "an index buffer", [](GfxDevice& d, ThreadedIndexBuffer&) { return d.CreateIndexBuffer(); });
}

VELTO_GFX_HANDLER(CreateVertexBuffer)
{
    Create<kGfxCmdCreateVertexBuffer>(
        w, s, "a vertex buffer", [](GfxDevice& d, ThreadedVertexBuffer&) { return d.CreateVertexBuffer(); });
}

// A buffer the device could not make has nothing to update (its creation was logged).
VELTO_GFX_HANDLER(UpdateIndexBuffer)
{
    auto [c] = Fields<kGfxCmdUpdateIndexBuffer>(s);
    // The block is taken from the stream before the buffer is looked at. If it were skipped for a
    // missing real buffer, its first bytes would be read as the next command's id.
    const void* data = c.hasData ? w.ReadDataBlock(s, (uint32_t)c.size, (c.flags & 1) != 0) : nullptr;
    if (IndexBuffer* real = RealOf(static_cast<IndexBuffer*>(c.buffer)))
        w.m_RealDevice->UpdateIndexBuffer(real, c.usage, c.mode, (uint32_t)c.size, data, c.flags);
}

VELTO_GFX_HANDLER(UpdateVertexBuffer)
{
    auto [c] = Fields<kGfxCmdUpdateVertexBuffer>(s);
    // Without data the device still gets the full size, with a null pointer, and so learns how
    // large the buffer is to be.
    const void* data = c.hasData ? w.ReadDataBlock(s, (uint32_t)c.size, (c.flags & 1) != 0) : nullptr;
    if (VertexBuffer* real = RealOf(static_cast<VertexBuffer*>(c.buffer)))
        w.m_RealDevice->UpdateVertexBuffer(real, c.usage, c.mode, (uint32_t)c.size, data, c.flags);
}

VELTO_GFX_HANDLER(EndWriteIndices)
{
    auto [c] = Fields<kGfxCmdEndWriteIndices>(s);
    // The client has written to staging memory only; beginning, filling and ending the write on
    // the real buffer all happen within this command.
    WriteBuffer<ThreadedIndexBuffer, IndexBuffer>(w, s, c, false);
}

VELTO_GFX_HANDLER(EndWriteVertices)
{
    auto [c] = Fields<kGfxCmdEndWriteVertices>(s);
    WriteBuffer<ThreadedVertexBuffer, VertexBuffer>(w, s, c, true);
}

VELTO_GFX_HANDLER(DeleteIndexBuffer)
{
    GfxDevice& d = *w.m_RealDevice;
    // The real buffer goes first, then the proxy that points to it.
    Destroy<kGfxCmdDeleteIndexBuffer>(s, [&d](IndexBuffer* real) { d.DeleteIndexBuffer(real); });
}

VELTO_GFX_HANDLER(DeleteVertexBuffer)
{
    GfxDevice& d = *w.m_RealDevice;
    Destroy<kGfxCmdDeleteVertexBuffer>(s, [&d](VertexBuffer* real) { d.DeleteVertexBuffer(real); });
}

VELTO_GFX_HANDLER(GetVertexDeclaration)
{
    auto [declaration, layout] = Fields<kGfxCmdGetVertexDeclaration>(s);
    // The client has had the declaration object since it wrote the command; commands behind this
    // one find the real declaration in it through RealOf.
    declaration->real = w.m_RealDevice->GetVertexDeclaration(layout);
}

// The streams follow, then the ranges (read where they lie).
VELTO_GFX_HANDLER(DrawBuffers)
{
    auto [c] = Fields<kGfxCmdDrawBuffers>(s);
    // The streams are rebuilt because every buffer must be swapped for its real one. The ranges
    // are passed on unchanged, so the device can read them straight from the stream.
    std::vector<VertexStreamSource> streams((size_t)c.streamCount);
    for (int32_t i = 0; i < c.streamCount; ++i)
    {
        const GfxCmdStream st = Get<GfxCmdStream>(s);
        streams[(size_t)i] = {RealOf(st.buffer), st.stride};
    }
    const DrawBuffersRange* ranges =
        (const DrawBuffersRange*)Fetch(s, (uint32_t)c.rangeCount * (uint32_t)sizeof(DrawBuffersRange), 1);
    w.m_RealDevice->DrawBuffers(RealOf(c.indexBuffer), streams.data(), c.streamCount, ranges, c.rangeCount,
                                RealOf(c.declaration), c.bindings);
}

// The vertices and indices follow streamed; they are read even when the device gave no chunk.
VELTO_GFX_HANDLER(DynamicVBOReleaseChunk)
{
    auto [c] = Fields<kGfxCmdDynamicVBOReleaseChunk>(s);
    DynamicVBO* vbo = GetDynamicVBO(*w.m_RealDevice);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // The device may have no chunk to give, or no DynamicVBO at all. The index pointer is asked
    // for only when there are indices.
    const bool ok = vbo && vbo->GetChunk(c.stride, c.vertexCount, c.indexCount, (int)c.topology, &vertices,
                                         c.indexCount ? &indices : nullptr);
    // 100 vertices with a stride of 24 stream as 2400 bytes, and 150 indices of 2 bytes as 300.
    const uint32_t vertexBytes = c.stride * c.vertexCount;
    // Data goes straight into the chunk, which saves a copy. Without a chunk it lands in the
    // scratch buffer and is dropped; the read is there only to move the stream on.
    s.ReadStreamingData(ok && vertices ? vertices : w.ScratchOfSize(vertexBytes), vertexBytes, 4, kGfxStreamChunkSize);
    if (c.indexCount)
        s.ReadStreamingData(ok && indices ? (void*)indices : w.ScratchOfSize(c.indexCount * 2u), c.indexCount * 2u, 4,
                            kGfxStreamChunkSize);
    // Goes with a successful GetChunk, and only after both reads have filled the memory.
    if (ok)
        vbo->ReleaseChunk(c.vertexCount, c.indexCount);
}

VELTO_GFX_HANDLER(DynamicVBODrawChunk)
{
    auto [c] = Fields<kGfxCmdDynamicVBODrawChunk>(s);
    // Draws with the device's DynamicVBO; the declaration is swapped for the real one as in
    // DrawBuffers.
    if (DynamicVBO* vbo = GetDynamicVBO(*w.m_RealDevice))
        vbo->DrawChunk(c.bindings, RealOf(c.declaration));
}

// The list's patch values follow.
VELTO_GFX_HANDLER(CallDisplayList)
{
    auto [list] = Fields<kGfxCmdCallDisplayList>(s);
    // Read before the depth test, since the patch values follow the record whether or not the list
    // gets played.
    list->ApplyPatchesFromStream(s);
    // With a maximum of 2, lists called at depths 0 and 1 are played and one called at depth 2 is
    // refused.
    if (w.m_CallDepth >= w.m_MaxCallDepth)
    {
        ErrorString(FormatString("Display list nested deeper than %d levels is not played", w.m_MaxCallDepth));
        // The command carries a reference to the list. PopDisplayList gives it back after a
        // playback, so a refused call has to do so here.
        list->Release(MemoryLabel::NewDelete);
        return;
    }
    // This only switches the stream: the list's first command runs with the next RunCommand, and
    // the caller's stream goes on after the list has ended.
    w.PushDisplayList(list);
}

VELTO_GFX_HANDLER(EndDisplayList)
{
    (void)s;
    // The test keeps the depth from falling below 0 when no list is being played.
    if (w.m_CallDepth > 0)
        w.PopDisplayList();
}

// ---- Compute ----

// The data follows streamed.
VELTO_GFX_HANDLER(SetComputeBufferData)
{
    auto [buffer, size] = Fields<kGfxCmdSetComputeBufferData>(s);
    uint8_t* scratch = w.ScratchOfSize(size);
    // Always streamed, with no choice of form, so the client must write with the same 4 and the
    // same chunk size. The buffer id goes to the device as it came.
    s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
    w.m_RealDevice->SetComputeBufferData(buffer, scratch, size);
}

VELTO_GFX_HANDLER(GetComputeBufferData)
{
    auto [buffer, size, destination] = Fields<kGfxCmdGetComputeBufferData>(s);
    // The destination is the client's memory; it is filled before the reply, and the client must
    // keep it in place until then.
    w.m_RealDevice->GetComputeBufferData(buffer, destination, size);
    w.ReplyOutsideList(s);
}

// The program's code follows streamed.
VELTO_GFX_HANDLER(CreateComputeProgram)
{
    auto [program, size] = Fields<kGfxCmdCreateComputeProgram>(s);
    uint8_t* scratch = w.ScratchOfSize(size);
    s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
    // The code lies in the scratch buffer, which the next streamed block overwrites, so the device
    // must be finished with it when the call returns.
    program->real = w.m_RealDevice->CreateComputeProgram(scratch, size);
}

VELTO_GFX_HANDLER(DestroyComputeProgram)
{
    auto [program] = Fields<kGfxCmdDestroyComputeProgram>(s);
    w.m_RealDevice->DestroyComputeProgram(program->real);
    delete program;
}

// The client records follow, one pointer each.
VELTO_GFX_HANDLER(CreateComputeConstantBuffers)
{
    auto [count] = Fields<kGfxCmdCreateComputeConstantBuffers>(s);
    ClientConstantBuffer* records[kGfxMaxComputeBuffers] = {};
    uint32_t sizes[kGfxMaxComputeBuffers] = {};
    if (!ConstantBufferRecords(s, count, records))
        return;
    // A null record keeps its place with size 0, so that made[i] still belongs to records[i] after
    // the device call.
    for (int32_t i = 0; i < count; ++i)
        sizes[i] = records[i] ? (uint32_t)records[i]->size : 0;
    ComputeBufferID made[kGfxMaxComputeBuffers] = {};
    w.m_RealDevice->CreateComputeConstantBuffers((unsigned)count, sizes, made);
    for (int32_t i = 0; i < count; ++i)
        if (records[i])
            records[i]->real = made[i];
}

VELTO_GFX_HANDLER(DestroyComputeConstantBuffers)
{
    auto [count] = Fields<kGfxCmdDestroyComputeConstantBuffers>(s);
    ClientConstantBuffer* records[kGfxMaxComputeBuffers] = {};
    if (!ConstantBufferRecords(s, count, records))
        return;
    ComputeBufferID real[kGfxMaxComputeBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        // The id is saved before its record is deleted, because the device takes all ids in one
        // call after the loop. A null record counts as id 0, and deleting null does nothing.
        real[i] = records[i] ? records[i]->real : 0;
        delete records[i];
    }
    w.m_RealDevice->DestroyComputeConstantBuffers((unsigned)count, real);
}

// Per buffer its record, size, offset and binding; then the data streamed.
VELTO_GFX_HANDLER(UpdateComputeConstantBuffers)
{
    auto [count, dirtyMask] = Fields<kGfxCmdUpdateComputeConstantBuffers>(s);
    // The four local arrays have kGfxMaxComputeBuffers entries each, so the count must be known to
    // fit before the loop fills them.
    if (count < 0 || count > kGfxMaxComputeBuffers)
    {
        ErrorString(FormatString("UpdateComputeConstantBuffers: %d buffers given, at most %d are supported", count,
                                 (int)kGfxMaxComputeBuffers));
        return;
    }
    ComputeBufferID real[kGfxMaxComputeBuffers] = {};
    uint32_t sizes[kGfxMaxComputeBuffers] = {}, offsets[kGfxMaxComputeBuffers] = {};
    int32_t binds[kGfxMaxComputeBuffers] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        ClientConstantBuffer* record = GetPtr<ClientConstantBuffer>(s);
        // The real id is looked up only now, on the worker, after the creating command ahead in
        // the stream has stored it.
        real[i] = record ? record->real : 0;
        sizes[i] = (uint32_t)Get<int32_t>(s);
        offsets[i] = (uint32_t)Get<int32_t>(s);
        binds[i] = Get<int32_t>(s);
    }
    // The total for all buffers, sent as 64 bits and used as 32. It alone sets how many bytes are
    // streamed; the sizes read in the loop are only passed on.
    const uint32_t size = (uint32_t)GetU64(s);
    uint8_t* scratch = w.ScratchOfSize(size);
    s.ReadStreamingData(scratch, size, 4, kGfxStreamChunkSize);
    w.m_RealDevice->UpdateComputeConstantBuffers((unsigned)count, real, dirtyMask, size, scratch, sizes, offsets, binds);
}

VELTO_GFX_HANDLER(UpdateComputeState)
{
    auto [program] = Fields<kGfxCmdUpdateComputeState>(s);
    w.m_RealDevice->UpdateComputeState(program->real);
}

// Four groups, each its count and entries: textures, samplers, buffers, random-write targets.
VELTO_GFX_HANDLER(UpdateComputeResources)
{
    ComputeTextureResource textures[kGfxMaxComputeBuffers] = {};
    int32_t samplers[kGfxMaxComputeBuffers] = {};
    ComputeBufferResource buffers[kGfxMaxComputeBuffers] = {};
    ComputeWriteResource writes[kGfxMaxComputeBuffers] = {};
    // Nothing reaches the device until all four groups are in, so a bad count in the last group
    // means that the earlier groups are not set either.
    int32_t counts[4] = {};
    for (int group = 0; group < 4; ++group)
    {
        // An empty group still has its count in the stream. The counts 1, 0, 2, 0, each followed
        // by its entries, set one texture and two buffers.
        counts[group] = Get<int32_t>(s);
        if (counts[group] < 0 || counts[group] > kGfxMaxComputeBuffers)
        {
            ErrorString(FormatString("UpdateComputeResources: %d entries in a group, at most %d are supported",
                                     counts[group], (int)kGfxMaxComputeBuffers));
            return;
        }
        for (int32_t i = 0; i < counts[group]; ++i)
        {
            if (group == 0)
            {
                // Ids travel as unsigned 64-bit values; the cast back to signed keeps their bits.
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
    w.m_RealDevice->UpdateComputeResources((unsigned)counts[0], textures, (unsigned)counts[1], samplers,
                                           (unsigned)counts[2], buffers, (unsigned)counts[3], writes);
}

// The values follow as a data block.
VELTO_GFX_HANDLER(SetComputeProgramUniform)
{
    auto [program, uniform, size] = Fields<kGfxCmdSetComputeProgramUniform>(s);
    // Read before the program is tested, so that a null program still leaves the stream at the
    // next command.
    const void* data = w.ReadDataBlock(s, size, false);
    if (program)
        w.m_RealDevice->SetComputeProgramUniform(program->real, uniform, size, data);
}

// ---- Dispatch ----

namespace
{
const int32_t kReleaseBatch = 64 * 1024;
// Shared by all workers and read from other threads, hence the atomic loads and stores throughout.
volatile int32_t s_LastCommand = 0;
// Indexed like kRunners, by the id less kGfxCommandFirst.
volatile int32_t s_RunCounts[kGfxCommandLast - kGfxCommandFirst + 1];

// One entry per id from the first to the last; null where an id carries no command.
constexpr std::array<GfxCommandRunner::Run, kGfxCommandLast - kGfxCommandFirst + 1> MakeRunners()
{
    // All entries start as null and each row of the command table sets its own. Naming Command<id>
    // here instantiates the general form for every command without a handler, which is where its
    // static_assert is checked.
    std::array<GfxCommandRunner::Run, kGfxCommandLast - kGfxCommandFirst + 1> runners{};
#define VELTO_GFX_RUNNER(name, id, flags, client, record) runners[id - kGfxCommandFirst] = &GfxCommandRunner::Command<id>;
    VELTO_GFX_COMMANDS(VELTO_GFX_RUNNER)
#undef VELTO_GFX_RUNNER
    return runners;
}
// Built at compile time, so it is complete before any thread runs. It has to stand below the
// handlers: a specialisation must be declared before its first use.
constexpr std::array<GfxCommandRunner::Run, kGfxCommandLast - kGfxCommandFirst + 1> kRunners = MakeRunners();
} // namespace

int GetLastGfxCommand() { return AtomicLoad(&s_LastCommand); }
void ResetLastGfxCommand() { AtomicStore(&s_LastCommand, 0); }
int GetGfxCommandRunCount(uint32_t id)
{
    // The flags lookup doubles as the range check: it gives -1 for an id outside the table, which
    // keeps such an id from indexing the counters.
    return GetGfxCommandFlags(id) < 0 ? 0 : AtomicLoad(&s_RunCounts[id - kGfxCommandFirst]);
}

const char* GetGfxCommandName(uint32_t id)
{
    // Each table row becomes one case, so two rows with the same id would not compile. An unknown
    // id gives null, which callers must expect.
    switch (id)
    {
#define VELTO_GFX_COMMAND_NAME(name, id, flags, client, record) \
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
#define VELTO_GFX_COMMAND_FLAGS(name, id, flags, client, record) \
    case id: return flags;
        VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_FLAGS)
#undef VELTO_GFX_COMMAND_FLAGS
    default: return -1;
    }
}

// Runs one command: its id, the guard where guards are compiled in, then the record. The record's
// length is not in the stream; only the handler knows it, so the next id is found only if the
// handler reads exactly what was written.
void GfxDeviceWorker::RunCommand(SharedStreamBuffer& s)
{
    // Between commands nothing of the stream is in use: the room read so far goes back to the
    // writer before the reader could wait for more, and at least every kReleaseBatch bytes, so a
    // writer waiting for room always sees the reader move.
    if (&s == m_CommandQueue)
    {
        const int32_t at = s.GetReaderBase() + s.GetReaderPosition();
        // With 60000 bytes read since the last release, their room is held back unless the reader
        // has caught up with the writer; from 65536 bytes on it goes back in either case.
        if (at - m_Released >= kReleaseBatch || s.GetWriterSubmittedTotal() == at)
        {
            s.ReadReleaseData();
            m_Released = at;
        }
    }
    const uint32_t id = Get<uint32_t>(s);
    // The subtraction is unsigned, so an id below the first becomes a huge slot and one comparison
    // covers both ends: if the first id were 100, id 99 would give 4294967295.
    const uint32_t slot = id - kGfxCommandFirst;
    const GfxCommandRunner::Run run = slot < kRunners.size() ? kRunners[slot] : nullptr;
    if (!run)
    {
        ReportUnhandledCommand(GetLastGfxCommand(), (int)id, s);
        // Stored after the report, which is meant to name the command before this one.
        AtomicStore(&s_LastCommand, (int32_t)id);
        return;
    }
    if (kGfxCommandGuardSize)
    {
        // The guard is derived from the id. A mismatch means the id was not read where the client
        // wrote one, as happens when an earlier handler took too many or too few bytes; hence the
        // last command in the message.
        const uint32_t guard = Get<uint32_t>(s);
        if (guard != GfxCommandGuard(id))
            ErrorString(FormatString("Gfx command stream out of step at command %u (Last command: %d)", id,
                                     GetLastGfxCommand()));
    }
    // Counted before the command runs, so a reply it sends already covers it; a load and a store,
    // not a locked add, as each worker counts alone.
    volatile int32_t* runs = &s_RunCounts[slot];
    AtomicStore(runs, AtomicLoadRelaxed(runs) + 1);
    run(*this, s);
    // Stored once the handler has returned, so an error logged while it runs still finds the
    // command before it as the last one.
    AtomicStore(&s_LastCommand, (int32_t)id);
}
