// The OpenGL ES device: creation, construction, frames, present and debug names.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include <algorithm>
#include <cstdio>

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/DisplaySurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/FixedFunctionGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLESInternal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// A checked downcast that gives null for a null device. The class bit tested here is the one
// GfxDeviceGLES::GetDeviceClasses adds.
GfxDeviceGLES* GetGLESDevice(GfxDevice* device)
{
    // Another device may report an OpenGL ES renderer (a recording one does): only ours is one.
    return device && IsGfxRendererGLES(device->GetRenderer()) && (device->GetDeviceClasses() & kGfxDeviceClassGLES)
               ? static_cast<GfxDeviceGLES*>(device)
               : nullptr;
}

GfxDevice* CreateGfxDeviceGLES(int level)
{
    // Level 5 is resolved from the selected API, which is one higher than the level: API 3 gives
    // level 2. A selection outside 2 to 5 leaves the level at 5.
    if (level == 5)
    {
        switch (GetSelectedRenderingAPI())
        {
        case 2: level = 1; break;
        case 3: level = 2; break;
        case 4: level = 3; break;
        case 5: level = 4; break;
        default: level = 5; break;
        }
    }
    GfxDeviceGLES* device = new GfxDeviceGLES();
    // Levels 1 to 5 are capped at 5, the rest at 15. After a failed Init the destructor still
    // runs, so it has to cope with a device that has no context.
    if (!device->Init(level, level >= 1 && level <= 5 ? 5 : 15))
    {
        delete device;
        return nullptr;
    }
    return device;
}

// GfxDeviceGLES: construction and frames.

GfxDeviceGLES::GfxDeviceGLES() {}

// Base resources and the dynamic VBO go first, while the tables and the GL layer still exist. GL
// objects are deleted only with a current context; without one the fixed-function cache just
// forgets its names. The context itself goes last, because the steps before it may need it.
GfxDeviceGLES::~GfxDeviceGLES()
{
    ReleaseGfxDeviceBaseResources();
    DeleteDynamicVBO(*this);
    if (EAGLContext::CurrentContext())
    {
        ReleaseSkinningPrograms();
        for (auto& b : m_ComputeBuffers)
        {
            if (b.second.data)
                b.second.data->Release();
            if (b.second.counter)
                b.second.counter->Release();
        }
        m_ComputeBuffers.clear();
        for (auto& cb : m_ComputeConstantBuffers)
            if (cb.second.data)
                cb.second.data->Release();
        m_ComputeConstantBuffers.clear();
        for (auto& cb : m_ConstantBuffers)
            m_GL.DeleteBuffer(cb.second.buffer);
        ReleaseReadbackBuffer();
        for (auto& t : m_Textures)
            if (!t.second.external)
                m_GL.DeleteTexture(t.second.name);
        m_FFCache.Clear(m_GL);
    }
    else
        m_FFCache.Forget();
    m_Declarations.Clear();
    // Pooled buffers belong to this context: free them while it is current.
    if (GetCurrentGlLayer() == &m_GL)
    {
        if (EAGLContext::CurrentContext())
            BufferManagerGLES::Get().ReleaseAll();
        else
            BufferManagerGLES::Get().ForgetAll();
        ClearCurrentGlLayer(&m_GL);
    }
    // Set by Init just when it made the context itself; a context found current there is left
    // alone.
    if (m_OwnsMainContext)
        delete m_MainContext;
}

namespace
{
// Keeps the leading digits and dots: the first sample below gives "OpenGL ES 3.2", the second
// "OpenGL 4.6". Text with no number in that place gives an empty string, which Init takes as
// unknown.
std::string GLContextVersionName(const std::string& versionString)
{
    // "OpenGL ES 3.2 Mesa 22.3.6" or "4.6 (Core Profile) Mesa 22.3.6".
    const bool es = versionString.rfind("OpenGL ES ", 0) == 0;
    // 10 is the length of the prefix "OpenGL ES ".
    const size_t start = es ? 10 : 0;
    size_t end = start;
    while (end < versionString.size() && ((versionString[end] >= '0' && versionString[end] <= '9') || versionString[end] == '.'))
        ++end;
    if (end == start)
        return std::string();
    return (es ? "OpenGL ES " : "OpenGL ") + versionString.substr(start, end - start);
}
} // namespace

bool GfxDeviceGLES::Init(int level, int maxLevel)
{
    // The shell made the context when it chose the API; without one we make a headless one.
    m_MainContext = EAGLContext::CurrentContext();
    if (!m_MainContext)
    {
        m_MainContext = EAGLContext::Create(level == 1 ? kEAGLRenderingAPIOpenGLES2 : kEAGLRenderingAPIOpenGLES3);
        if (!m_MainContext || !EAGLContext::SetCurrentContext(m_MainContext))
        {
            ErrorString("OpenGL ES device: no GL context could be created");
            // The context may be null here, or made but not accepted as current; delete handles
            // both. Ownership was not yet recorded, so the destructor does not delete it again.
            delete m_MainContext;
            m_MainContext = nullptr;
            return false;
        }
        m_OwnsMainContext = true;
    }
    // The cap decides the renderer when it lies in 1 to 4 or 7 to 14, otherwise the level does.
    // CreateGfxDeviceGLES passes 5 or 15, so there the level decides: 1 reports ES 2.0, 2 to 5
    // report ES 3.x, and higher ones report core GL.
    const int decisive = (maxLevel >= 1 && maxLevel <= 4) || (maxLevel >= 7 && maxLevel <= 14) ? maxLevel : level;
    const int renderer = decisive == 1 ? kGfxRendererOpenGLES20 : decisive <= 5 ? kGfxRendererOpenGLES3x
                                                                                 : kGfxRendererOpenGLCore;
    SetDeviceProperties(renderer, true, false, 0, 1, 0);
    // The GL layer comes first: the framebuffer layer keeps a pointer to it, and the restore call
    // resets state through it. The level and version logged below are read back from it, not taken
    // from the arguments.
    m_GL.Init(level, maxLevel);
    m_Framebuffers.Init(&m_GL, this);
    RestoreStateAfterExternalRendering(1);
    const int effective = m_GL.GetDeviceLevel();
    const char* kind = effective >= 1 && effective <= 5 ? " ES " : " ";
    char device[32];
    // The version is stored as major times ten plus minor, so 31 prints as 3.1.
    std::snprintf(device, sizeof(device), "OpenGL%s%d.%d", kind, m_GL.GetVersion() / 10, m_GL.GetVersion() % 10);
    // A driver may give a later context than asked for (ES 3.2 for the ES 2.0 level): then the
    // line names the context too, so it never contradicts the version lines above it.
    const std::string context = GLContextVersionName(m_GL.caps.versionString);
    if (!context.empty() && context != device)
        PrintConsole("OPENGL LOG: Creating %s graphics device on an %s context\n", device, context.c_str());
    else
        PrintConsole("OPENGL LOG: Creating %s graphics device\n", device);
    // Must be interned before InvalidateState, which makes it the current depth state;
    // ClearBuffers later reads through that pointer.
    m_DepthOff = Intern(m_DepthStates, DepthStateDesc{false, kFuncDisabled});
    BlendStateDesc noColor;
    noColor.colorWriteMask = 0;
    m_NoColorWrite = InternBlend(noColor);
    InvalidateState();
    SetGlobalDepthBias(0.0f, 0.0f);
    return true;
}

// Sets the device's own records. Both callers first reset the GL layer and select back-face
// culling, so that records and GL agree.
void GfxDeviceGLES::MakeDefaultStatesCurrent()
{
    m_CurrentDepth = m_DepthOff;
    m_CurrentBlend = InternBlend(BlendStateDesc());
    m_CurrentStencil = Intern(m_StencilStates, StencilStateDesc());
    m_CurrentRaster = Intern(m_RasterStates, RasterStateDesc{kCullBack, 0, 0.0f});
    m_ScissorOn = false;
}

// The two flags cancel each other: equal values pass true, different ones false. With the user
// mode off, a mirroring transform therefore flips the front face, and with it on, the mirrored
// case passes true again.
void GfxDeviceGLES::ApplyFrontFace() { m_GL.SetFrontFace(m_UserBackfaceMode == m_OddNegativeScale); }

int GfxDeviceGLES::GetDeviceLevel() const { return m_GL.GetDeviceLevel(); }
uint32_t GfxDeviceGLES::GetDeviceClasses() const
{
    return GfxThreadableDevice::GetDeviceClasses() | kGfxDeviceClassGLES;
}
// Targets are bound lazily before a draw, so the pending one must be activated before a plugin
// issues its own GL calls.
void GfxDeviceGLES::BeforePluginRender() { m_Framebuffers.PrepareForDraw(); }
// The plugin may have changed GL state behind the caches, so they are all dropped.
void GfxDeviceGLES::AfterPluginRender() { InvalidateState(); }

// Forgets the cached state, then puts GL and the records back to the defaults together. Values
// such as -1 for the alpha and stencil references or the material colours stand for "not known",
// so they must not be read as real settings.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_TransformDirty = kAllTransformsDirty;
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    m_FFProgram = nullptr;
    m_ProgramValues.clear();
    for (int& t : m_LightTypes)
        t = 1;
    m_LightCount = 0;
    m_AlphaRef = -1.0f;
    m_StencilRef = -1;
    m_OddNegativeScale = false;
    // The fixed-function block is unknown until it is set again.
    m_Lighting = false;
    m_SeparateSpecular = false;
    m_ColorMaterial = 255;
    for (float(&colour)[4] : m_Material)
        std::fill(colour, colour + 4, -1.0f);
    m_Shininess = -1.0f;
    std::fill(m_FFColor, m_FFColor + 4, -1.0f);
    // A null entry point means the GL functions are not loaded, so the GL part is skipped while
    // the plain fields are still reset.
    if (m_GL.functions.glGetString)
    {
        m_GL.ResetState();
        // The default raster state culls back faces.
        m_GL.SetCullMode(kCullBack);
        MakeDefaultStatesCurrent();
        ApplyFrontFace();
    }
    m_Framebuffers.InvalidateCaches();
    // After the reset no constant buffer may count as bound to its former slot.
    for (auto& entry : m_ConstantBuffers)
        entry.second.boundAt = -1;
    // A negative index marks a parameter that does not exist and is skipped. Colour-like values
    // start at one, while alpha reference and fog start at zero.
    const FFVectorIndices& ff = FFVectors();
    const Vector4f one(1, 1, 1, 1), zero(0, 0, 0, 0), st(1, 1, 0, 0);
    for (int index : {ff.ffColor, ff.emission, ff.ambient, ff.diffuse, ff.specular, ff.shininess})
        if (index >= 0)
            m_BuiltinParamValues.SetVectorParam(index, one);
    for (int index : {ff.alphaRef, ff.fogColor, ff.fogParams})
        if (index >= 0)
            m_BuiltinParamValues.SetVectorParam(index, zero);
    for (int i = 0; i < 4; ++i)
    {
        if (ff.textureEnvColor0 >= 0)
            m_BuiltinParamValues.SetVectorParam(ff.textureEnvColor0 + i, zero);
        // The four texture units use consecutive indices from the first one. The value (1, 1, 0,
        // 0) is a scale of one with no offset.
        if (ff.textureST0 >= 0)
            m_BuiltinParamValues.SetVectorParam(ff.textureST0 + i, st);
    }
}

// Ignores its argument. Besides the default states it rebuilds the back buffer on framebuffer 0
// with the main context's size, or 0 by 0 without a context. SetUpBackBuffer fills in both surface
// pointers, so it must run before they are handed on.
void GfxDeviceGLES::RestoreStateAfterExternalRendering(uint64_t)
{
    m_GL.ResetState();
    m_GL.SetCullMode(kCullBack);
    MakeDefaultStatesCurrent();
    RenderSurfaceGLES* color = nullptr;
    RenderSurfaceGLES* depth = nullptr;
    const int width = m_MainContext ? m_MainContext->DefaultFramebufferWidth() : 0;
    const int height = m_MainContext ? m_MainContext->DefaultFramebufferHeight() : 0;
    m_Framebuffers.SetUpBackBuffer(color, depth, 0, width, height);
    SetBackBufferColorSurface(color);
    SetBackBufferDepthSurface(depth);
    m_Framebuffers.InvalidateCaches();
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    m_Framebuffers.SetTargetByIndex(0, true);
}

void GfxDeviceGLES::EndFrame()
{
    if (m_GL.caps.hasInvalidateFramebuffer)
    {
        // Invalidation acts on the bound framebuffer, so the back buffer is selected and activated
        // first. All colour flags stay false: the colour is still to be presented, while depth and
        // stencil need not be kept past the frame.
        m_Framebuffers.SetTargetByIndex(0, false);
        m_Framebuffers.PrepareForDraw();
        bool colors[kMaxSupportedRenderTargets] = {};
        m_Framebuffers.InvalidateAttachments(colors, true);
    }
    m_Framebuffers.SetTargetByIndex(0, false);
    BufferManagerGLES::Get().AdvanceFrame();
    ++m_FrameIndex;
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrameImpl()
{
    // The main display gets the first chance to present. The context's own buffer is presented
    // when that call returns false.
    if (!PresentMainDisplayGLES(*this) && m_MainContext)
        m_MainContext->PresentRenderbuffer();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    InvalidateState();
    return true;
}

bool GfxDeviceGLES::IsPresentHandledExternally() const { return false; }
bool GfxDeviceGLES::IsValidState() { return true; }

void GfxDeviceGLES::FinishRendering() { GLES_CALL(m_GL, glFinish); }
// A GL context can be current on one thread at a time, so the old thread must release it before
// another acquires it.
void GfxDeviceGLES::AcquireThreadOwnership() { EAGLContext::SetCurrentContext(m_MainContext); }
void GfxDeviceGLES::ReleaseThreadOwnership() { EAGLContext::SetCurrentContext(nullptr); }

// With a context the GL objects are deleted; without one their names are just cleared, since GL
// cannot be called. The device stays usable: the last two calls set up default state and the back
// buffer again.
void GfxDeviceGLES::ReleaseDeviceResources()
{
    BufferManagerGLES::Get().ReleaseAll();
    if (EAGLContext::CurrentContext())
    {
        m_FFCache.Clear(m_GL);
        ReleaseSkinningPrograms();
        if (m_EmptyVertexArray != 0 && m_GL.functions.glDeleteVertexArrays)
            GLES_CALL(m_GL, glDeleteVertexArrays, 1, &m_EmptyVertexArray);
        ReleaseReadbackBuffer();
    }
    else
    {
        m_FFCache.Forget();
        m_SkinJobs.clear();
        m_SkinningPrograms.clear();
        m_SkinningFragmentShader = 0;
        m_ReadbackBuffer = 0;
        m_ReadbackBufferSize = 0;
    }
    // Cleared on both paths, so a stale name is neither used nor deleted a second time.
    m_EmptyVertexArray = 0;
    m_Framebuffers.ForgetFramebuffers();
    InvalidateState();
    RestoreStateAfterExternalRendering(1);
}

void GfxDeviceGLES::ReloadResources()
{
    ReleaseDeviceResources();
}

void GfxDeviceGLES::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    m_Framebuffers.ClearTarget(clearFlags, color, depth, stencil);
}

void GfxDeviceGLES::ClearBuffers(uint32_t mask, const float color[4], float depth, int stencil)
{
    // GL clears obey the write masks: force them open through the state objects; the forced
    // states stay current.
    uint32_t glMask = 0;
    if (mask & GL_COLOR_BUFFER_BIT)
    {
        // Works on a copy of the current description, so the other blend settings survive. The
        // current state pointers must be set, which MakeDefaultStatesCurrent sees to.
        BlendStateDesc d = m_CurrentBlend->sourceState;
        d.colorWriteMask = kColorWriteAll;
        SetBlendState(InternBlend(d), m_AlphaRef);
        glMask |= GL_COLOR_BUFFER_BIT | (m_GL.caps.hasCoverageSample ? 0x8000 : 0);
    }
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // Only the write flag changes. The compare function can stay, because GL clears ignore the
        // depth test.
        DepthStateDesc d = m_CurrentDepth->sourceState;
        d.depthWrite = true;
        SetDepthState(Intern(m_DepthStates, d));
        glMask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
    {
        StencilStateDesc d = m_CurrentStencil->sourceState;
        d.writeMask = 0xFF;
        SetStencilState(Intern(m_StencilStates, d), m_StencilRef);
        // A disabled stencil state leaves the GL write mask as it was: open it explicitly.
        if (!d.enabled)
            GLES_CALL(m_GL, glStencilMask, 0xFF);
        glMask |= GL_STENCIL_BUFFER_BIT;
    }
    // The GL layer takes stencil before depth, the reverse of this method's own parameters.
    m_GL.Clear(glMask, color, stencil, depth);
}

// Debug names.

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    // A name is no use of the pixels: a fill still owed waits.
    auto found = m_Textures.find(texture);
    if (found != m_Textures.end())
        m_GL.SetObjectLabel(8, found->second.name, 0, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(surface);
    if (!s || !HasSurfaceStorage(s))
        return;
    // A texture ID of 0 means the surface is backed by a renderbuffer, which is labelled directly.
    // Otherwise the name goes to the texture.
    if (s->textureID == 0)
        m_GL.SetObjectLabel(9, s->renderbuffer, 0, name);
    else
        SetTextureName(s->textureID, name);
}

void GfxDeviceGLES::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (buffer)
        m_GL.SetObjectLabel(0, static_cast<VertexBufferGLES*>(buffer)->gl.GetName(), 0, name);
}

void GfxDeviceGLES::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (buffer)
        m_GL.SetObjectLabel(0, static_cast<IndexBufferGLES*>(buffer)->gl.GetName(), 0, name);
}

// The program kind is checked before the cast, since a GpuProgram need not be a GLSL one.
void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // A program whose GL object is 0 (an empty stage) has nothing to label.
    if (program && program->m_ProgramType == kGlslProgramKind)
        if (const GLuint object = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram())
            m_GL.SetObjectLabel(2, object, 0, name);
}
