/*
 * Implements the core of the Metal device: creation and caps, frames, render passes, the final
 * blit to the drawable and the hooks that tie them to the shell. Most functions work on one shared
 * MetalDeviceState, whose passState moves from targets set, to open, to ended. Setting targets
 * only records them; the encoder is created later by Clear or MetalEnsureRenderPass, so that a
 * clear can become a load action. Viewport and scissor changes made in between are stored and sent
 * when the pass opens. A command buffer must exist before a pass begins, and the pass must end
 * before the frame is presented.
 */
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "Platform/Shell/ShellMetal.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"

// The order is a contract: the constructor stores the class of entry i in classes[i], and the rest
// of the code picks it by enumerator, such as kMTLRenderPassDescriptor. A name inserted or moved
// here without the same change to the enumeration makes descriptors of the wrong class.
const char* const kMetalClassNames[kMetalClassCount] = {
    "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor",
};

namespace
{
// Set by the constructor and cleared by the destructor; it does not own the device. It is null
// before creation, so callers such as MetalStartFrameRendering test it.
GfxDeviceMetal* g_MetalDevice = nullptr;

// ---- The stand-in display ----------------------------------------------------------------------
struct StandInDisplay
{
    int width = 480, height = 320;
    RenderSurfaceMetal color, depth;
    MetalPresentRecord lastPresent = {};
    int presents = 0;
};

StandInDisplay& Display()
{
    // Allocated once and never deleted, so it can still be used while other statics are destroyed
    // at exit.
    static StandInDisplay* display = new StandInDisplay();
    return *display;
}

void StandInInitMainScreen(int* width, int* height)
{
    *width = Display().width;
    *height = Display().height;
}

// A new drawable each frame, as the platform's layer hands one out.
void StandInStartFrame()
{
    StandInDisplay& d = Display();
    mtl::Ref<mtl::Device> device = ShellGetMetalDevice();
    mtl::TextureDescriptor colorDesc;
    colorDesc.pixelFormat = mtl::kPixelFormatBGRA8Unorm;
    colorDesc.width = (uint64_t)d.width;
    colorDesc.height = (uint64_t)d.height;
    d.color.width = d.width;
    d.color.height = d.height;
    d.color.colorSurface = true;
    d.color.backBuffer = true;
    // Replaced on each call, while the depth texture below is kept from frame to frame. Without a
    // device the surface keeps its size but has no texture, and MetalBeginRenderPass skips such a
    // target.
    d.color.texture = device ? mtl::MakeObject<mtl::Texture>(colorDesc) : mtl::Ref<mtl::Texture>();
    if (!d.depth.texture && device)
    {
        mtl::TextureDescriptor depthDesc = {};
        depthDesc.pixelFormat = mtl::kPixelFormatDepth32Float;
        depthDesc.width = (uint64_t)d.width;
        depthDesc.height = (uint64_t)d.height;
        d.depth.texture = mtl::MakeObject<mtl::Texture>(depthDesc);
    }
    d.depth.width = d.width;
    d.depth.height = d.height;
    d.depth.colorSurface = false;
    d.depth.backBuffer = true;
}

RenderSurfaceMetal* StandInColor() { return &Display().color; }
RenderSurfaceMetal* StandInDepth() { return &Display().depth; }
void StandInPresent(const MetalPresentRecord& record)
{
    Display().lastPresent = record;
    ++Display().presents;
}

// The drawable's texture goes back to the layer; the committed frame keeps its own reference.
void StandInEndFrame() { Display().color.texture = mtl::Ref<mtl::Texture>(); }

const MetalDisplayHooks kStandInHooks = {&StandInInitMainScreen, &StandInStartFrame, &StandInColor, &StandInDepth,
                                         &StandInPresent, &StandInEndFrame};
} // namespace

const MetalDisplayHooks& GetMetalDisplayHooks() { return kStandInHooks; }
void SetMetalStandInScreenSize(int width, int height)
{
    Display().width = width;
    Display().height = height;
    // Dropping both surfaces matters most for depth: StandInStartFrame makes a depth texture only
    // when there is none, so a kept one would stay at the old size beside a colour texture of the
    // new size.
    Display().color = RenderSurfaceMetal();
    Display().depth = RenderSurfaceMetal();
}
const MetalPresentRecord& GetLastMetalPresentRecord() { return Display().lastPresent; }
int GetMetalPresentCount() { return Display().presents; }

MetalDeviceState& GetMetalDeviceState()
{
    // Never deleted, so a completion handler that runs late in shutdown still has a completedFrame
    // to write to.
    static MetalDeviceState* state = new MetalDeviceState();
    return *state;
}

GfxDeviceMetal* GetMetalDevice() { return g_MetalDevice; }

namespace
{
MetalFrameTimingProvider g_FrameTiming = nullptr;
} // namespace

// ---- Creation and capabilities ---------------------------------------------------------------
void InitMetalCaps(const mtl::Ref<mtl::Device>& device)
{
    PrintConsole("Initializing Metal device caps\n");
    GfxCaps& caps = GetGfxCaps();
    caps.rendererName = device->name();
    caps.vendorName = "Apple";
    caps.versionName = "Metal";
    caps.driverName = "Metal";
    caps.shaderLevel = 30;
    // Physical memory rounded up to a power of two, a quarter of it for video.
    uint32_t memory = (uint32_t)(GetPhysicalMemoryMB() > 0 ? GetPhysicalMemoryMB() : 0);
    // For example, 1000 MB rounds up to 1024 and reports 256 MB of video memory; exactly 1024
    // stays 1024 and gives the same. An unknown size counts as 0 and reports 0, not a quarter of
    // the starting 1.
    uint32_t pow2 = 1;
    while (pow2 < memory)
        pow2 <<= 1;
    caps.videoMemoryMB = memory ? (float)(pow2 / 4) : 0.0f;
    caps.maxLights = 8;
    caps.maxAnisotropy = 16;
    caps.maxTextureUnits = 16;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxRenderTargets = 4;
    caps.fixedFunctionSupported = true;
    caps.grabPassSupported = true;
    caps.blendColorFactorsSupported = caps.separateAlphaBlendSupported = true;
    caps.blendSubtractSupported = caps.blendMinMaxSupported = true;
    caps.blendLogicOpsSupported = caps.advancedBlendSupported = false;
    caps.texture3DSupported = true;
    caps.hasRenderToTexture = caps.hasRenderTargetStencil = caps.hasPackedDepthStencil = true;
    caps.hasNativeShadowMaps = true;
    caps.hasBlendBarrier = false;
    caps.hasNativeQuads = false;
    caps.hasInstancing = false;
    caps.useDynamicVBOForImmediate = true;
    caps.canRunES2Programs = caps.canRunES3Programs = caps.canRunES31Programs = false;
    // No compute programs on this device.
    caps.hasComputeShaders = false;
    caps.glesLevel = 0;
    // By index, formats 0 to 6, 8 and 11 to 19 are supported; 7, 9, 10 and anything from 20 up are
    // not.
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
        caps.supportsRenderTextureFormat[f] = (f <= 6) || f == 8 || (f >= 11 && f <= 19);
}

GfxDevice* CreateGfxDeviceMetal(int level)
{
    (void)level;
    int width = 0, height = 0;
    GetMetalDisplayHooks().initMainScreenRendering(&width, &height);
    PrintConsole("Init: screen size %ix%i\n", width, height);
    // The window size is passed on before the device is looked up, so it is set even when creation
    // then fails.
    SetMetalWindowRect(0, 0, width, height);
    mtl::Ref<mtl::Device> device = ShellGetMetalDevice();
    if (!device)
        return nullptr;
    // The caps are filled before the constructor runs, so code called from it can already read
    // them. The caller gets null both when the shell has no device and when the allocation fails.
    InitMetalCaps(device);
    return new (std::nothrow) GfxDeviceMetal(device);
}

GfxDeviceMetal::GfxDeviceMetal(const mtl::Ref<mtl::Device>& device)
{
    MetalDeviceState& s = GetMetalDeviceState();
    mtl::Ref<mtl::Bundle> bundle = ShellGetMetalBundle();
    // Has to come before the first pass or pipeline, since their descriptors are made from these
    // classes.
    for (int i = 0; i < kMetalClassCount; ++i)
        s.classes[i] = bundle->classNamed(kMetalClassNames[i]);
    s.device = device;
    s.backBufferColor = RenderSurfaceMetal();
    s.backBufferColor.colorSurface = true;
    s.backBufferColor.backBuffer = true;
    s.backBufferDepth = RenderSurfaceMetal();
    s.backBufferDepth.colorSurface = false;
    s.backBufferDepth.backBuffer = true;
    s.activeTargets = RenderTargetDesc();
    // Starts with targets set and no pass open, so a first Clear can open the pass with clear load
    // actions.
    s.passState = kMetalPassTargetsSet;
    // The back buffer surfaces are registered by address. Later frames copy new contents into
    // these same two objects, so the pointers stay good for the life of the state.
    SetBackBufferColorSurface(&s.backBufferColor);
    SetBackBufferDepthSurface(&s.backBufferDepth);
    // Published only after the shared state has been filled, as GetMetalDevice hands this pointer
    // to free functions that use both.
    g_MetalDevice = this;
    MetalConstantRingStart();
    for (auto& stage : m_BoundTextures)
        for (TextureID& id : stage)
            id = -1;
    InvalidateState();
    ResetFrameStats();
    SetDeviceProperties(kGfxRendererMetal, false, false, -1, 2, GetDeviceKey());
    m_PreparedParameters = true;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_UserBackfaceMode = false;
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // One float4 of ones, 16 bytes, shared for the life of the device.
    m_DefaultAttributes = device->newBufferWithBytes(ones, sizeof(ones), 0);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // Runs first, while the Metal device, the command buffer and the caches that the released
    // objects may refer to still exist. The shared state is emptied last.
    DeleteDynamicVBO(*this);
    ReleaseGfxDeviceBaseResources();
    m_VertexDeclarations.Clear();
    for (mtl::Ref<mtl::Buffer>& b : m_Ring.buffers)
        b.Reset();
    m_SamplerCache.clear();
    m_DefaultAttributes.Reset();
    m_BlendStates.clear();
    m_DepthStates.clear();
    m_StencilStates.clear();
    m_RasterStates.clear();
    m_PipelineCache.clear();
    m_DepthStencilCache.clear();
    for (auto& entry : m_Textures)
    {
        // The record holds its texture as a plain pointer with a counted reference, so the
        // reference has to be given back by hand before the record returns to the pool.
        if (entry.second->texture)
            entry.second->texture->Release();
        GetMetalTextureRecordPool().Free(entry.second);
    }
    m_Textures.clear();
    MetalDeviceState& s = GetMetalDeviceState();
    // The encoder goes before the command buffer it records into, and both go before the device
    // and its queue.
    s.renderEncoder.Reset();
    s.commandBuffer.Reset();
    s.backBufferColor = RenderSurfaceMetal();
    s.backBufferDepth = RenderSurfaceMetal();
    s.activeTargets = RenderTargetDesc();
    s.device.Reset();
    s.commandQueue.Reset();
    for (mtl::Ref<mtl::Class>& c : s.classes)
        c.Reset();
    // Another device may have taken the global over since; in that case its pointer is left alone.
    if (g_MetalDevice == this)
        g_MetalDevice = nullptr;
}

// Forgets what was last sent to an encoder, so the next draw sends everything again. It is needed
// whenever a new encoder follows, because a Metal encoder starts with no pipeline, buffers or
// textures bound and inherits nothing from the one before. Hence the calls on a change of targets
// and after a present.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    for (int i = 0; i < 4; ++i)
    {
        m_StreamBuffers[i] = nullptr;
        // Offset 0 is a real offset, so -1 marks a stream with nothing recorded.
        m_StreamOffsets[i] = -1;
    }
    m_LastPipeline = nullptr;
    m_StencilRef = -1;
    for (MetalTextureCombinerStage& stage : m_Combiners)
        stage = MetalTextureCombinerStage();
    m_CombinerCount = 0;
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture) { return MetalGetTextureForID(texture).Get(); }
void* GfxDeviceMetal::GetNativeGfxDevice() { return GetMetalDeviceState().device.Get(); }

// The trivial answers: no sRGB switch, presents go through the shell, nothing to finish or reload.
void GfxDeviceMetal::SetSRGBWrite(bool) {}
bool GfxDeviceMetal::GetSRGBWrite() { return false; }
void GfxDeviceMetal::SetRenderSurfaceOption(RenderSurfaceBase*, int, int) {}
bool GfxDeviceMetal::IsPresentHandledExternally() const { return true; }
bool GfxDeviceMetal::IsValidState() { return true; }
void GfxDeviceMetal::FinishRendering() {}
void GfxDeviceMetal::ReloadResources() {}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    MetalGetTextureForID(texture)->setLabel(name ? name : "");
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (!s || (s->flags & RenderSurfaceMetal::kFlagNoStorage))
        return;
    s->texture->setLabel(name ? name : "");
    s->secondTexture->setLabel(name ? name : "");
}

void GfxDeviceMetal::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (buffer)
        static_cast<VertexBufferMetal*>(buffer)->buffer->setLabel(name ? name : "");
}

void GfxDeviceMetal::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (buffer)
        static_cast<IndexBufferMetal*>(buffer)->buffer->setLabel(name ? name : "");
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program)
        static_cast<GpuProgramMetal*>(program)->SetName(name ? name : "");
}

int GfxDeviceMetal::GetCurrentTargetWidth() const
{
    // MetalEndRenderPass empties this slot, so the width and height read 0 between the end of a
    // pass and the next SetRenderTargets, not the size of the last target.
    const RenderSurfaceBase* c = GetMetalDeviceState().activeTargets.color[0];
    return c ? c->width : 0;
}

int GfxDeviceMetal::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* c = GetMetalDeviceState().activeTargets.color[0];
    return c ? c->height : 0;
}

// ---- Frames ----------------------------------------------------------------------------------
void MetalEnsureCommandBuffer()
{
    MetalDeviceState& s = GetMetalDeviceState();
    s.commandQueue = ShellGetMetalCommandQueue();
    // Creates a buffer only when there is none, so repeated calls within a frame keep recording
    // into the same one. MetalEndFrameCommandBuffer empties the slot, and the next call here
    // starts a new buffer.
    if (!s.commandBuffer)
        s.commandBuffer = s.commandQueue->commandBuffer();
}

void MetalSetBackBufferSurfaces(const RenderSurfaceMetal* color, const RenderSurfaceMetal* depth)
{
    // Copies the contents and not the pointers. The active targets refer to the state's own two
    // surfaces, so a new drawable can be swapped in without changing those addresses. A null
    // argument leaves its surface as it was.
    MetalDeviceState& s = GetMetalDeviceState();
    if (color)
        s.backBufferColor = *color;
    if (depth)
        s.backBufferDepth = *depth;
}

void MetalStartFrameRendering(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    MetalDeviceState& s = GetMetalDeviceState();
    // Advancing the counter is what lets the next BeginFrame see a new frame and fetch a new
    // drawable.
    s.frameCounter.fetch_add(1, std::memory_order_seq_cst);
    MetalEnsureCommandBuffer();
    MetalSetBackBufferSurfaces(color, depth);
    // Set after the copy, which would otherwise overwrite it. The value 2 becomes the "don't care"
    // load action, so last frame's pixels are not read back unless a clear is asked for.
    s.backBufferColor.loadAction = 2;
    s.backBufferDepth.loadAction = 2;
    GfxDeviceMetal* device = GetMetalDevice();
    if (!device)
        return;
    RenderTargetDesc desc;
    desc.color[0] = &s.backBufferColor;
    desc.depth = &s.backBufferDepth;
    desc.colorCount = 1;
    desc.colorLoadAction[0] = s.backBufferColor.loadAction;
    desc.depthLoadAction = s.backBufferDepth.loadAction;
    desc.cubemapFace = -1;
    // The surface addresses are the same each frame, so this takes effect because the end of the
    // previous pass emptied the active slots; with the slots still filled, SetRenderTargets would
    // find nothing changed and return.
    device->SetRenderTargets(desc);
    device->MetalConstantRingStart();
}

mtl::Ref<mtl::CommandBuffer> MetalEndFrameCommandBuffer()
{
    MetalDeviceState& s = GetMetalDeviceState();
    // Takes its own reference before the shared slot is emptied, then hands the buffer to the
    // caller uncommitted. Metal accepts completion handlers only before the commit, so the handler
    // has to be added here. Returns null when no buffer was started.
    mtl::Ref<mtl::CommandBuffer> buffer = s.commandBuffer;
    s.commandBuffer.Reset();
    if (buffer)
    {
        // The frame's identifier when the buffer is handed over: the handler only stores it.
        const int32_t frame = (int32_t)s.frameCounter.load();
        // The number is captured by value because the counter can move on before the GPU is done:
        // a buffer handed over in frame 7 that completes during frame 9 still reports 7.
        buffer->addCompletedHandler([frame] { GetMetalDeviceState().completedFrame.store(frame); });
    }
    return buffer;
}

mtl::Ref<mtl::CommandBuffer> MetalGetCurrentCommandBuffer() { return GetMetalDeviceState().commandBuffer; }

void GfxDeviceMetal::BeginFrame()
{
    MetalDeviceState& s = GetMetalDeviceState();
    const int32_t frame = (int32_t)s.frameCounter.load();
    // Several BeginFrame calls can fall within one frame number. Only the first asks the display
    // for its surfaces; a second request would swap the drawable in the middle of the frame.
    if (frame != m_LastFrameID)
    {
        const MetalDisplayHooks& display = GetMetalDisplayHooks();
        display.startFrameRendering();
        MetalSetBackBufferSurfaces(display.getMainColorSurface(), display.getMainDepthSurface());
        m_LastFrameID = frame;
    }
    SetInsideFrame(true);
    MetalEnsureCommandBuffer();
}

void GfxDeviceMetal::EndFrame() { SetInsideFrame(false); }

void GfxDeviceMetal::PresentFrameImpl()
{
    // The encoder has to be closed first, since a command buffer cannot be committed with an
    // encoder still open.
    MetalEndRenderPass();
    // Zeroed so that the timing fields read 0 when no provider is installed.
    MetalPresentRecord record = {};
    if (g_FrameTiming)
        g_FrameTiming(record.timing, record.timingCount);
    const GfxDeviceStats& stats = GetFrameStats();
    record.deviceStats[0] = (uint64_t)stats.drawValue64;
    record.deviceStats[1] = (uint64_t)stats.dynamicBatchTicks;
    record.drawCalls = stats.drawCalls;
    record.primitives = stats.primitives;
    record.vertices = stats.vertices;
    record.batches = stats.batches.batches;
    GetMetalDisplayHooks().presentFrame(record);
    InvalidateState();
}

// ---- Passes ----------------------------------------------------------------------------------
namespace
{
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* s) { return static_cast<RenderSurfaceMetal*>(s); }

uint64_t LoadActionFor(bool clear, int engineLoad)
{
    // A requested clear wins over the engine's load action. Otherwise 2 means the old contents are
    // not needed, and every other value loads them.
    if (clear)
        return mtl::kLoadActionClear;
    return engineLoad == 2 ? mtl::kLoadActionDontCare : mtl::kLoadActionLoad;
}
} // namespace

// Opens an encoder on the active targets. The clear values are always filled in, but they take
// effect only on attachments whose flag is in clearFlags; the others follow their own load action.
// The caller must have a command buffer ready, since the encoder is created from it.
void GfxDeviceMetal::MetalBeginRenderPass(int clearFlags, const float color[4], float depth, int stencil)
{
    MetalDeviceState& s = GetMetalDeviceState();
    const RenderTargetDesc& t = s.activeTargets;
    // A face of -1 means no cube map and gives slice 0; other values are clamped to the six faces,
    // so 7 becomes 5.
    const uint64_t slice = (uint64_t)(t.cubemapFace < 0 ? 0 : (t.cubemapFace > 5 ? 5 : t.cubemapFace));
    mtl::Ref<mtl::RenderPassDescriptor> pass =
        mtl::NewFromClass<mtl::RenderPassDescriptor>(s.classes[kMTLRenderPassDescriptor]);
    for (int i = 0; i < t.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(t.color[i]);
        // Skips the slot without closing the gap: attachments are set at index i, so target 2
        // stays at index 2 even when target 1 is empty.
        if (!surface || !surface->texture)
            continue;
        mtl::Ref<mtl::RenderPassColorAttachmentDescriptor> a = mtl::NewFromClass<mtl::RenderPassColorAttachmentDescriptor>(
            s.classes[kMTLRenderPassColorAttachmentDescriptor]);
        a->setTexture(surface->texture);
        a->setSlice(slice);
        mtl::ClearColor clear;
        clear.red = color[0];
        clear.green = color[1];
        clear.blue = color[2];
        clear.alpha = color[3];
        a->setClearColor(clear);
        a->setLevel((uint64_t)t.mipLevel);
        a->setLoadAction(LoadActionFor(clearFlags & kGfxClearColor, t.colorLoadAction[i]));
        if (surface->samples >= 2)
        {
            // Multisampled targets always resolve.
            a->setStoreAction(mtl::kStoreActionMultisampleResolve);
            // On a colour surface the second texture is the single-sampled resolve target, filled
            // when the pass ends. ResolveColorSurface relies on this.
            a->setResolveTexture(surface->secondTexture);
        }
        else
            a->setStoreAction(t.colorStoreAction[i] == 1 ? mtl::kStoreActionDontCare : mtl::kStoreActionStore);
        pass->setColorAttachment(a, (uint64_t)i);
    }
    RenderSurfaceMetal* depthSurface = AsMetal(t.depth);
    if (depthSurface)
    {
        // Only colour is resolved, so multisampled depth and stencil are dropped at the end of the
        // pass whatever store action was asked for.
        const uint64_t store = (t.depthStoreAction == 1 || depthSurface->samples >= 2) ? mtl::kStoreActionDontCare
                                                                                       : mtl::kStoreActionStore;
        if (depthSurface->texture)
        {
            mtl::Ref<mtl::RenderPassDepthAttachmentDescriptor> d = mtl::NewFromClass<mtl::RenderPassDepthAttachmentDescriptor>(
                s.classes[kMTLRenderPassDepthAttachmentDescriptor]);
            d->setTexture(depthSurface->texture);
            d->setSlice(slice);
            d->setClearDepth(depth);
            d->setLoadAction(LoadActionFor(clearFlags & kGfxClearDepth, t.depthLoadAction));
            d->setStoreAction(store);
            pass->setDepthAttachment(d);
        }
        // On a depth surface the second texture holds the stencil, unlike on a colour surface. It
        // has its own clear flag but shares the load and store actions of the depth.
        if (depthSurface->secondTexture)
        {
            mtl::Ref<mtl::RenderPassStencilAttachmentDescriptor> st =
                mtl::NewFromClass<mtl::RenderPassStencilAttachmentDescriptor>(
                    s.classes[kMTLRenderPassStencilAttachmentDescriptor]);
            st->setTexture(depthSurface->secondTexture);
            st->setSlice(slice);
            st->setClearStencil((uint32_t)stencil);
            st->setLoadAction(LoadActionFor(clearFlags & kGfxClearStencil, t.depthLoadAction));
            st->setStoreAction(store);
            pass->setStencilAttachment(st);
        }
    }
    s.renderEncoder = s.commandBuffer->renderCommandEncoderWithDescriptor(pass);
    s.passState = kMetalPassOpen;
    // A new encoder has default rectangles, and those set while no pass was open were only stored,
    // so both are sent here from the state.
    s.renderEncoder->setViewport({(double)s.viewport.x, (double)s.viewport.y, (double)s.viewport.width,
                                  (double)s.viewport.height, 0.0, 1.0});
    s.renderEncoder->setScissorRect({(uint64_t)(uint32_t)s.scissor.x, (uint64_t)(uint32_t)s.scissor.y,
                                     (uint64_t)(uint32_t)s.scissor.width, (uint64_t)(uint32_t)s.scissor.height});
}

void GfxDeviceMetal::MetalEnsureRenderPass()
{
    if (GetMetalDeviceState().passState == kMetalPassOpen)
        return;
    const float black[4] = {0, 0, 0, 0};
    // Flags of 0 mean no attachment is cleared, so the colour, depth and stencil given here are
    // not used; the load actions of the targets decide what the pass starts with.
    MetalBeginRenderPass(0, black, 1.0f, 0);
}

void GfxDeviceMetal::MetalEndRenderPass()
{
    MetalDeviceState& s = GetMetalDeviceState();
    // Makes the call harmless when no pass is open, which lets MetalApplyRenderTargets and
    // PresentFrameImpl call it without checking.
    if (s.passState != kMetalPassOpen)
        return;
    // Must come before the blit below, as a command buffer can have only one open encoder at a
    // time.
    s.renderEncoder->endEncoding();
    s.renderEncoder.Reset();
    RenderSurfaceMetal* color0 = AsMetal(s.activeTargets.color[0]);
    // Mipmaps are built only when both flags are set: the surface has levels, and they are to be
    // generated. This is the point where the top level has just been finished.
    if (color0 && color0->texture &&
        (color0->flags & (RenderSurfaceMetal::kFlagMipmapped | RenderSurfaceMetal::kFlagGenerateMips)) ==
            (RenderSurfaceMetal::kFlagMipmapped | RenderSurfaceMetal::kFlagGenerateMips))
    {
        mtl::Ref<mtl::BlitCommandEncoder> blit = s.commandBuffer->blitCommandEncoder();
        blit->generateMipmapsForTexture(color0->texture);
        blit->endEncoding();
    }
    s.passState = kMetalPassEnded;
    // With these slots empty, a later SetRenderTargets with the same colour surface sees a
    // difference and starts over instead of returning early.
    s.activeTargets.color[0] = nullptr;
    s.activeTargets.depth = nullptr;
}

void GfxDeviceMetal::MetalApplyRenderTargets(const RenderTargetDesc& desc)
{
    // Ends the old pass before the new targets are stored. The other way round, the end of the
    // pass would build mipmaps for the new target and then empty the slots just filled.
    MetalEndRenderPass();
    MetalDeviceState& s = GetMetalDeviceState();
    s.activeTargets = desc;
    s.passState = kMetalPassTargetsSet;
    const RenderSurfaceBase* c = desc.color[0];
    // Clamped because shifting an int by a negative count or by 32 and more is undefined. A 256 by
    // 128 surface at level 3 gives a rectangle of 32 by 16.
    const int shift = desc.mipLevel < 0 ? 0 : (desc.mipLevel > 31 ? 31 : desc.mipLevel);
    RectInt full;
    full.width = c ? c->width >> shift : 0;
    full.height = c ? c->height >> shift : 0;
    // Replaces only the rectangles that go to the encoder; m_Viewport and m_Scissor keep what the
    // caller last set.
    s.viewport = full;
    s.scissor = full;
}

void GfxDeviceMetal::SetRenderTargets(const RenderTargetDesc& desc)
{
    const RenderTargetDesc& a = GetMetalDeviceState().activeTargets;
    bool same = a.depth == desc.depth && a.colorCount == desc.colorCount && a.mipLevel == desc.mipLevel &&
                a.cubemapFace == desc.cubemapFace && a.flags == desc.flags;
    // Compares every slot and not just the first colorCount, so a leftover pointer in an unused
    // slot also counts as a change.
    for (int i = 0; same && i < kMaxSupportedRenderTargets; ++i)
        same = a.color[i] == desc.color[i];
    // Load and store actions alone never open a new pass.
    if (same)
        return;
    ++m_Stats.renderTargetChanges;
    InvalidateState();
    MetalApplyRenderTargets(desc);
}

void GfxDeviceMetal::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    // Before the pass opens, a clear costs no draw: it becomes the load action of the attachments,
    // and the pass stays open for the draws that follow. Once a pass has been opened that chance
    // is gone, and a quad is drawn instead.
    if (GetMetalDeviceState().passState == kMetalPassTargetsSet)
    {
        MetalBeginRenderPass(clearFlags, color, depth, stencil);
        return;
    }
    MetalClearWithQuad(clearFlags, color, depth, stencil);
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* src = AsMetal(source);
    RenderSurfaceMetal* dst = AsMetal(destination);
    if (!src || !dst)
        return;
    // Nothing is copied: the end of the multisampled pass has already written the resolved image
    // into the second texture, and the destination just takes a reference to it. The source pass
    // must therefore have ended first.
    dst->texture = src->secondTexture;
    // The texture object behind the id has changed, so lookups by id need the new one. An id of 0
    // means there is none to update.
    if (dst->textureID)
        MetalRegisterTexture(dst->textureID, dst->texture);
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase*& surface)
{
    // Only leaves a mark on the surface. Passes read the load action from the target description,
    // so it matters once a description is filled from this surface, and a pass already open is not
    // affected.
    if (surface)
        surface->loadAction = 2;
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? GetMetalDeviceState().activeTargets.color[index]
                                                             : nullptr;
}
RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return GetMetalDeviceState().activeTargets.depth;
}
int GfxDeviceMetal::GetActiveRenderTargetCount() const { return GetMetalDeviceState().activeTargets.colorCount; }

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    // Two copies are kept: this one answers GetViewport, while the one in the shared state goes to
    // the encoder and is reset on a change of targets.
    m_Viewport = rect;
    MetalApplyViewport(rect);
}

void GfxDeviceMetal::MetalApplyViewport(const RectInt& rect)
{
    MetalDeviceState& s = GetMetalDeviceState();
    s.viewport = rect;
    // With no pass open there is no encoder to tell; MetalBeginRenderPass sends the stored
    // rectangle later.
    if (s.passState == kMetalPassOpen)
        s.renderEncoder->setViewport(
            {(double)rect.x, (double)rect.y, (double)rect.width, (double)rect.height, 0.0, 1.0});
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    MetalApplyScissor(rect);
}

void GfxDeviceMetal::MetalApplyScissor(const RectInt& rect)
{
    MetalDeviceState& s = GetMetalDeviceState();
    s.scissor = rect;
    if (s.passState == kMetalPassOpen)
        s.renderEncoder->setScissorRect({(uint64_t)(uint32_t)rect.x, (uint64_t)(uint32_t)rect.y,
                                         (uint64_t)(uint32_t)rect.width, (uint64_t)(uint32_t)rect.height});
}

void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceBase* c = GetMetalDeviceState().activeTargets.color[0];
    RectInt full;
    full.width = c ? c->width : 0;
    full.height = c ? c->height : 0;
    // Metal has no switch that turns the scissor off, so a rectangle of the surface's size takes
    // its place. Going through MetalApplyScissor leaves m_Scissor, and so GetScissorRect, at the
    // caller's last value.
    MetalApplyScissor(full);
}

RectInt GfxDeviceMetal::GetViewport() const { return m_Viewport; }
bool GfxDeviceMetal::IsScissorEnabled() const { return false; }
RectInt GfxDeviceMetal::GetScissorRect() const { return m_Scissor; }

// ---- Final blit ------------------------------------------------------------------------------
const char* const kMetalFinalBlitSource =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData\n"
    "{\n"
    "    float4 in_pos [[attribute(0)]];\n"
    "};\n"
    "struct VProgOutput\n"
    "{\n"
    "    float4 out_pos [[position]];\n"
    "    float2 texcoord;\n"
    "};\n"
    "struct FShaderOutput\n"
    "{\n"
    "    half4 frag_data [[color(0)]];\n"
    "};\n"
    "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) };\n"
    "    return out;\n"
    "}\n";

// Prepares a blit in two steps of different lifetime. Functions, quad and vertex layout are made
// once per state; the pipeline is rebuilt only when the target's pixel format changes. It has to
// run before MetalFinalBlit, which uses the pipeline and target stored here.
bool MetalPrepareFinalBlit(MetalFinalBlitState& state, const mtl::Ref<mtl::Device>& device,
                           const RenderSurfaceMetal* target)
{
    MetalDeviceState& s = GetMetalDeviceState();
    if (&state == &GetFinalBlitResources())
    {
        // The initializer of a function-local static runs once, so the exit handler is registered
        // a single time however often this is called. Only the shared state gets it; owners of
        // other states release them themselves.
        static const bool s_Registered = (atexit([] { ReleaseFinalBlitResources(); }), true);
        (void)s_Registered;
    }
    if (!state.compiled)
    {
        state.compiled = true;
        mtl::Ref<mtl::Library> library = CompileMetalLibrary(kMetalFinalBlitSource);
        state.vertexFunction = library->newFunctionWithName("vprog");
        state.fragmentFunction = library->newFunctionWithName("fshader");
        // Each corner is a clip-space position followed by its texture coordinate, 16 bytes as the
        // stride below says. The top left corner (-1, 1) takes coordinate (0, 0), because clip
        // space points up while texture rows run down. The indices split the quad along the edge
        // from corner 0 to corner 2.
        const float quad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        state.quadVertices = device->newBufferWithBytes(quad, sizeof(quad), 0);
        state.quadIndices = device->newBufferWithBytes(indices, sizeof(indices), 0);
        state.vertexDescriptor =
            mtl::NewFromClass<mtl::VertexDescriptor>(s.classes[kMTLVertexDescriptor], "vertexDescriptor");
        mtl::Ref<mtl::VertexAttributeDescriptor> attribute =
            mtl::NewFromClass<mtl::VertexAttributeDescriptor>(s.classes[kMTLVertexAttributeDescriptor]);
        attribute->setFormat(mtl::kVertexFormatFloat4);
        attribute->setOffset(0);
        attribute->setBufferIndex(0);
        state.vertexDescriptor->setAttribute(attribute, 0);
        mtl::Ref<mtl::VertexBufferLayoutDescriptor> layout =
            mtl::NewFromClass<mtl::VertexBufferLayoutDescriptor>(s.classes[kMTLVertexBufferLayoutDescriptor]);
        layout->setStride(16);
        layout->setStepFunction(mtl::kStepFunctionPerVertex);
        layout->setStepRate(1);
        state.vertexDescriptor->setLayout(layout, 0);
    }
    const mtl::Ref<mtl::Texture> targetTexture = target ? target->texture : mtl::Ref<mtl::Texture>();
    // The pipeline depends only on the drawable's pixel format.
    if (!(state.target && targetTexture && state.target->pixelFormat() == targetTexture->pixelFormat() &&
          state.pipeline))
    {
        mtl::Ref<mtl::RenderPipelineDescriptor> desc =
            mtl::NewFromClass<mtl::RenderPipelineDescriptor>(s.classes[kMTLRenderPipelineDescriptor]);
        // The formats and the sample count have to match the pass in MetalFinalBlit, which has one
        // colour attachment and neither depth nor stencil.
        desc->setDepthAttachmentPixelFormat(mtl::kPixelFormatInvalid);
        desc->setStencilAttachmentPixelFormat(mtl::kPixelFormatInvalid);
        desc->setSampleCount(1);
        mtl::Ref<mtl::RenderPipelineColorAttachmentDescriptor> color =
            mtl::NewFromClass<mtl::RenderPipelineColorAttachmentDescriptor>(
                s.classes[kMTLRenderPipelineColorAttachmentDescriptor]);
        color->setPixelFormat(targetTexture->pixelFormat());
        color->setBlendingEnabled(false);
        desc->setColorAttachment(color, 0);
        desc->setVertexFunction(state.vertexFunction);
        desc->setFragmentFunction(state.fragmentFunction);
        desc->setVertexDescriptor(state.vertexDescriptor);
        desc->setLabel("Final Blit");
        mtl::Ref<mtl::Error> error;
        state.pipeline = device->newRenderPipelineStateWithDescriptor(desc, &error);
        if (error)
            PrintConsoleError("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription().c_str(),
                              error->localizedFailureReason().c_str());
    }
    // Stored on every call, also when the pipeline was kept, since this is the texture
    // MetalFinalBlit draws into. It holds a reference until the next call.
    state.target = targetTexture;
    return (bool)state.vertexFunction;
}

void MetalFinalBlit(MetalFinalBlitState& state, const mtl::Ref<mtl::Device>& device, TextureID source)
{
    (void)device;
    MetalDeviceState& s = GetMetalDeviceState();
    // Closes any encoder still open, because the blit needs one of its own on the same command
    // buffer.
    if (s.renderEncoder)
    {
        s.renderEncoder->endEncoding();
        s.renderEncoder.Reset();
    }
    mtl::Ref<mtl::RenderPassDescriptor> pass =
        mtl::NewFromClass<mtl::RenderPassDescriptor>(s.classes[kMTLRenderPassDescriptor]);
    mtl::Ref<mtl::RenderPassColorAttachmentDescriptor> color =
        mtl::NewFromClass<mtl::RenderPassColorAttachmentDescriptor>(s.classes[kMTLRenderPassColorAttachmentDescriptor]);
    color->setTexture(state.target);
    // The quad covers the whole target without blending, so loading the old pixels would be wasted
    // work.
    color->setLoadAction(mtl::kLoadActionDontCare);
    color->setStoreAction(mtl::kStoreActionStore);
    pass->setColorAttachment(color, 0);
    mtl::Ref<mtl::RenderCommandEncoder> encoder = s.commandBuffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(state.pipeline);
    // With culling off, the winding of the two triangles does not matter.
    encoder->setCullMode(mtl::kCullModeNone);
    encoder->setVertexBuffer(state.quadVertices, 0, 0);
    GfxDeviceMetal* metal = GetMetalDevice();
    encoder->setFragmentTexture(metal ? metal->MetalGetTextureForID(source) : mtl::Ref<mtl::Texture>(), 0);
    encoder->drawIndexedPrimitives(mtl::kPrimitiveTypeTriangle, 6, mtl::kIndexTypeUInt16, state.quadIndices, 0);
    encoder->endEncoding();
}

void ReleaseFinalBlitResources(MetalFinalBlitState& state)
{
    state.vertexDescriptor.Reset();
    state.pipeline.Reset();
    state.quadIndices.Reset();
    state.quadVertices.Reset();
    state.fragmentFunction.Reset();
    state.vertexFunction.Reset();
    // Lets the next MetalPrepareFinalBlit build everything again from the source text.
    state.compiled = false;
}

MetalFinalBlitState& GetFinalBlitResources()
{
    // Never deleted, so the exit handler still finds a valid object whatever the order in which
    // statics are destroyed.
    static MetalFinalBlitState* state = new MetalFinalBlitState();
    return *state;
}

void ReleaseFinalBlitResources() { ReleaseFinalBlitResources(GetFinalBlitResources()); }

void MetalBindNativeTexture(TextureID texture, intptr_t metalTexture, int flag)
{
    (void)flag;
    // Without a device there is no texture table to register with, and the call does nothing.
    if (GfxDeviceMetal* device = GetMetalDevice())
        device->RegisterNativeTexture(texture, metalTexture);
}

// ---- Doors upwards ----------------------------------------------------------------------------
namespace
{
MetalWindowRectSetter g_WindowRectSetter = nullptr;
void DrawClearQuad(int clearFlags, const float color[4], float, int)
{
    GraphicsHelper::ClearWithQuad(clearFlags, color, nullptr);
}
MetalClearQuadDrawer g_ClearQuadDrawer = &DrawClearQuad;
} // namespace

void SetMetalWindowRectSetter(MetalWindowRectSetter setter) { g_WindowRectSetter = setter; }
void SetMetalFrameTimingProvider(MetalFrameTimingProvider provider) { g_FrameTiming = provider; }
void SetMetalWindowRect(int x, int y, int width, int height)
{
    // Device creation reports the first screen size through here, so a setter installed later does
    // not get that call.
    if (g_WindowRectSetter)
        g_WindowRectSetter(x, y, width, height);
}
// Null brings back the default drawer, so the pointer is never null and MetalClearWithQuad can
// call it without a test.
void SetMetalClearQuadDrawer(MetalClearQuadDrawer drawer) { g_ClearQuadDrawer = drawer ? drawer : &DrawClearQuad; }
void MetalClearWithQuad(int clearFlags, const float color[4], float depth, int stencil)
{
    g_ClearQuadDrawer(clearFlags, color, depth, stencil);
}

// ---- Registration ----------------------------------------------------------------------------
void RegisterMetalDevice()
{
    // Hands over function pointers only; no Metal object is made until the creator is called.
    SetMetalDeviceCreator(&CreateGfxDeviceMetal);
    SetMetalGpuProgramFactory(&CreateGpuProgramMetal);
    SetMetalBindNativeTexture(&MetalBindNativeTexture);
}
