/*
 * Turns requests for render state, buffers, textures and draws into OpenGL calls, made through the
 * GL layer object m_GL, whose cached state filters out repeats. Choosing a render target records a
 * key and its framebuffer; PrepareForDraw binds it, with viewport and scissor, just before a draw,
 * clear or readback. Matrix, material, light and fog setters likewise store values, and
 * BeforeDrawCall hands them to the current GLSL program or, without one, to a fixed-function
 * program picked from the state. Init has to succeed first, since it sets up the GL layer and the
 * default state objects that the setters compare against.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"

#include <cmath>
#include <cstring>

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/GfxDevice/GLES/GLESDevice.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadGLES.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
// Header only: the image view the texture code hands to ReadbackImage and the shader layer's
// property block (inline accessors only).
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Shared by every device in the process. While it is null, PresentFrameImpl presents through the
// device's main context.
GfxDeviceGLES::PresentHook s_PresentHook = nullptr;

// Indices of the fixed-function built-in vectors the per-draw step writes.
struct FFVectorIndices
{
    // An index starts at -1 and stays there if the lookup does not set it, so writers test for
    // index >= 0 before they store a vector.
    int ffColor, emission, ambient, diffuse, specular, shininess, alphaRef, fogColor, fogParams;
    // These are the first slots of runs: light or stage i sits at base + i. The base itself has to
    // be tested, because -1 + 1 would already look like the valid slot 0.
    int lightColor0, textureEnvColor0, textureST0;
    FFVectorIndices()
    {
        InitBuiltinShaderParamNames();
        auto find = [](const char* name) {
            int index = -1;
            FindBuiltinVectorParam(name, &index);
            return index;
        };
        ffColor = find("_glesFFColor");
        emission = find("_glesFrontMaterial.emission");
        ambient = find("_glesFrontMaterial.ambient");
        diffuse = find("_glesFrontMaterial.diffuse");
        specular = find("_glesFrontMaterial.specular");
        shininess = find("_glesFrontMaterial.shininess");
        alphaRef = find("_glesAlphaTestReference");
        fogColor = find("_glesFogColor");
        fogParams = find("_glesFogParams");
        lightColor0 = find("_glesLightColor0");
        textureEnvColor0 = find("_glesTextureEnvColor0");
        textureST0 = find("_glesTextureST0");
    }
};
const FFVectorIndices& FFVectors()
{
    // Built on the first call, which also resolves the names, and unchanged afterwards. C++
    // guarantees that a function-local static is initialised once even when threads race to it.
    static FFVectorIndices s_Indices;
    return s_Indices;
}

// Flag bit for a surface that has size and sample data but no GL texture or renderbuffer behind
// it. The two surface creation methods return early for it, and HasStorage makes clears, draw
// buffer lists and the depth and blend setters treat such a surface as absent.
enum { kSurfaceNoStorage = 0x40 };

// Feeds the draw statistics. Vertices that do not complete a primitive are dropped by the integer
// division: 10 indices as triangles count as 3. An unknown topology counts as 0.
int PrimitiveCount(int topology, uint32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return (int)(n / 3);
    // n is unsigned, so without the test a strip of one vertex would wrap around in n - 2 instead
    // of giving 0.
    case kPrimitiveTriangleStrip: return n >= 2 ? (int)(n - 2) : 0;
    // A quad counts as two triangles. Dividing before multiplying drops an incomplete quad: 10
    // vertices give 10 / 4 = 2 quads and so 4, where 10 * 2 / 4 would give 5.
    case kPrimitiveQuads: return (int)(n / 4 * 2);
    case kPrimitiveLines: return (int)(n / 2);
    case kPrimitiveLineStrip: return n >= 1 ? (int)(n - 1) : 0;
    case kPrimitivePoints: return (int)n;
    default: return 0;
    }
}

// A null surface has no storage, so callers may pass an empty attachment slot. The cast is
// unchecked: surfaces reaching this device have to be RenderSurfaceGLES objects.
bool HasStorage(const RenderSurfaceBase* s)
{
    return s && !(static_cast<const RenderSurfaceGLES*>(s)->flags & kSurfaceNoStorage);
}

} // namespace

// The renderer id is what proves the type here, since static_cast checks nothing. A null device or
// one of another renderer gives null.
GfxDeviceGLES* GetGLESDevice(GfxDevice* device)
{
    return device && IsGfxRendererGLES(device->GetRenderer()) ? static_cast<GfxDeviceGLES*>(device) : nullptr;
}

void GfxDeviceGLES::SetPresentHook(PresentHook hook) { s_PresentHook = hook; }

// Returns a device the caller owns, or null when Init fails. Level 5 on entry means "take the
// level from the selected rendering API": an API value of 3 becomes level 2, and a value outside 2
// to 5 leaves level 5.
GfxDevice* CreateGfxDeviceGLES(int level)
{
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
    // Levels 1 to 5 get the upper limit 5 and other levels 15. Neither limit lies in the ranges 1
    // to 4 or 7 to 14 that Init lets override the level, so for devices made here the level alone
    // decides the renderer kind.
    if (!device->Init(level, level >= 1 && level <= 5 ? 5 : 15))
    {
        delete device;
        return nullptr;
    }
    return device;
}

// FramebufferKeyGLES

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    // Field by field ordering for the framebuffer table. Equality is derived from it elsewhere as
    // "neither key is less than the other", so a new field that affects the attachments has to be
    // compared here as well, or two different targets would share one framebuffer.
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    // Runs over the full array, not just colorCount entries, so slots beyond the count must hold
    // the same value in keys meant to be equal. Surfaces are compared by address, which is why
    // DestroySurface has to drop the entries of a surface before its memory can be reused.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (color[i] != o.color[i])
            return color[i] < o.color[i];
    if (depth != o.depth)
        return depth < o.depth;
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    return cubeFace < o.cubeFace;
}

// Tells whether a framebuffer made for this key refers to the surface. Null counts as unused,
// although empty slots hold null; otherwise a destroy with a null surface would match nearly any
// key.
bool FramebufferKeyGLES::Uses(const RenderSurfaceBase* s) const
{
    if (!s)
        return false;
    if (depth == s)
        return true;
    for (int i = 0; i < colorCount; ++i)
        if (color[i] == s)
            return true;
    return false;
}

// FramebufferLayerGLES

void FramebufferLayerGLES::SetUpBackBuffer(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth, uint32_t framebuffer,
                                           int width, int height)
{
    // The two back-buffer surfaces are members of this layer and are refilled in place, so
    // pointers to them in keys stay valid. The backBuffer flag keeps DestroyRenderSurface from
    // calling delete on them.
    defaultColor = RenderSurfaceGLES();
    defaultColor.backBuffer = true;
    defaultColor.colorSurface = true;
    defaultColor.width = width;
    defaultColor.height = height;
    defaultDepth = RenderSurfaceGLES();
    defaultDepth.backBuffer = true;
    defaultDepth.colorSurface = false;
    defaultDepth.width = width;
    defaultDepth.height = height;
    m_BackBuffer = FramebufferKeyGLES();
    m_BackBuffer.color[0] = &defaultColor;
    m_BackBuffer.depth = &defaultDepth;
    m_BackBuffer.colorCount = 1;
    // Enters the given framebuffer under the back-buffer key, so GetFramebufferForKey finds it and
    // does not generate a new one for these surfaces.
    m_Table[m_BackBuffer] = framebuffer;
    // Current is the target asked for last, active the one last bound by Activate. Both start out
    // as the back buffer.
    m_Current = m_Active = m_BackBuffer;
    m_CurrentFramebuffer = framebuffer;
    m_DesiredViewport = {0, 0, width, height};
    m_DesiredScissor = m_DesiredViewport;
    // The caller receives pointers into this layer, not objects of its own.
    color = &defaultColor;
    depth = &defaultDepth;
}

void FramebufferLayerGLES::SetBackBufferFramebuffer(uint32_t framebuffer, int width, int height)
{
    defaultColor.width = defaultDepth.width = width;
    defaultColor.height = defaultDepth.height = height;
    m_Table[m_BackBuffer] = framebuffer;
    // True when the back buffer is the current target. Only then does the remembered framebuffer
    // have to follow; otherwise the new name is picked up from the table at the next switch to the
    // back buffer.
    if (!(m_BackBuffer < m_Current) && !(m_Current < m_BackBuffer))
    {
        m_CurrentFramebuffer = framebuffer;
        // Makes the next PrepareForDraw bind the new framebuffer; without it the old one would
        // stay bound until the target changes.
        m_Activated = false;
    }
}

void FramebufferLayerGLES::SetBackBufferSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth,
                                                 uint32_t framebuffer)
{
    // Compares surface addresses, not their contents, so overwriting the two default surfaces
    // below leaves the back-buffer key and its table entry in place.
    const bool current = !(m_BackBuffer < m_Current) && !(m_Current < m_BackBuffer);
    defaultColor = color;
    // The copied descriptions may come from ordinary surfaces, so the flags are set again after
    // each copy. DestroyRenderSurface and GetDefaultRTFormat both decide by backBuffer.
    defaultColor.backBuffer = true;
    defaultColor.colorSurface = true;
    defaultDepth = depth;
    defaultDepth.backBuffer = true;
    defaultDepth.colorSurface = false;
    m_Table[m_BackBuffer] = framebuffer;
    if (current)
    {
        m_CurrentFramebuffer = framebuffer;
        // The new surfaces may differ in size, so the pending viewport and scissor go back to the
        // full target, as they do on a target switch.
        m_DesiredViewport = {0, 0, color.width, color.height};
        m_DesiredScissor = m_DesiredViewport;
        m_Activated = false;
    }
}

void FramebufferLayerGLES::FlushPendingStores()
{
    // A store action of 1 marks contents that need not be kept. This works on the active target,
    // whose framebuffer is the one InvalidateAttachments names, and therefore has to run before
    // another framebuffer is bound.
    bool colors[kMaxSupportedRenderTargets] = {};
    bool any = false, depth = false;
    for (int i = 0; i < m_Active.colorCount; ++i)
        if (m_Active.color[i] && m_Active.color[i]->storeAction == 1)
        {
            colors[i] = any = true;
            // Reset so that one request discards the contents once. A later pass that renders into
            // the same surface keeps its result unless it asks again.
            m_Active.color[i]->storeAction = 0;
        }
    if (m_Active.depth && m_Active.depth->storeAction == 1)
    {
        depth = any = true;
        m_Active.depth->storeAction = 0;
    }
    if (any)
        InvalidateAttachments(colors, depth);
}

void FramebufferLayerGLES::SetRenderTarget(const FramebufferKeyGLES& key)
{
    // Must come first: the discard applies to the framebuffer that is still bound, and the steps
    // below prepare the switch away from it.
    FlushPendingStores();
    m_Current = key;
    // Nothing is bound for drawing yet. PrepareForDraw sees the cleared flag and does it, so
    // several target changes without a draw in between cost no extra binds for drawing.
    m_Activated = false;
    // A target without a first colour surface takes its size from the depth surface, for example a
    // shadow map. With neither, the viewport is 0 by 0.
    const RenderSurfaceBase* first = key.color[0] ? key.color[0] : key.depth;
    const int w = first ? first->width : 0, h = first ? first->height : 0;
    // Switching targets discards the earlier viewport and scissor, so callers have to set their
    // own after the target, not before.
    m_DesiredViewport = {0, 0, w, h};
    m_DesiredScissor = m_DesiredViewport;
    m_CurrentFramebuffer = GetFramebufferForKey(key);
}

void FramebufferLayerGLES::SetTargetByIndex(int which, bool setActions)
{
    // 0 selects the back buffer, 1 the current target and any other value the active one. The key
    // is a copy because SetRenderTarget overwrites m_Current, which may be the very key chosen
    // here.
    FramebufferKeyGLES key = which == 0 ? m_BackBuffer : which == 1 ? m_Current : m_Active;
    if (setActions)
    {
        // Load action 2 says the old contents are not needed. PrepareForDraw then invalidates or
        // clears the attachments, depending on the capabilities.
        if (key.color[0])
            key.color[0]->loadAction = 2;
        if (key.depth)
            key.depth->loadAction = 2;
    }
    SetRenderTarget(key);
}

// Does the real switch: it records which key is active, binds the current framebuffer and sends
// the pending viewport and scissor. PrepareForDraw calls it for normal drawing, DestroySurface to
// get away from a dying surface.
void FramebufferLayerGLES::Activate(int which)
{
    m_Active = which == 0 ? m_BackBuffer : which == 1 ? m_Current : m_Active;
    m_Bound = m_CurrentFramebuffer;
    m_GL->BindFramebuffer(0, m_Bound);
    // The draw buffer list belongs to the framebuffer object, so it is sent after the bind.
    // Framebuffer 0 is left out because GL does not accept the GL_COLOR_ATTACHMENT names for it.
    if (m_GL->caps.hasDrawBuffers && m_Bound != 0)
    {
        GLenum list[kMaxSupportedRenderTargets];
        // A slot without storage becomes GL_NONE but keeps its position, so shader output i still
        // goes to attachment i.
        for (int i = 0; i < m_Active.colorCount; ++i)
            list[i] = HasStorage(m_Active.color[i]) ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        GLES_CALL(*m_GL, glDrawBuffers, m_Active.colorCount, list);
    }
    // The applied rectangle is what GL holds, the desired one what callers asked for. Only a
    // difference costs a call, and InvalidateCaches resets the applied one after outside changes.
    if (!(m_DesiredViewport == m_AppliedViewport))
    {
        m_AppliedViewport = m_DesiredViewport;
        GLES_CALL(*m_GL, glViewport, m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width,
                  m_AppliedViewport.height);
    }
    if (!(m_DesiredScissor == m_AppliedScissor))
    {
        m_AppliedScissor = m_DesiredScissor;
        GLES_CALL(*m_GL, glScissor, m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width,
                  m_AppliedScissor.height);
    }
}

void FramebufferLayerGLES::PrepareForDraw()
{
    // Draws, clears and readbacks all come through here, so the usual case has to be cheap. The
    // flag is cleared by each change that needs a new bind.
    if (m_Activated)
        return;
    // Read before Activate replaces m_Active. It is needed at the end to regenerate the mip chain
    // of the texture that was being rendered to.
    RenderSurfaceBase* previous = m_Active.color[0];
    Activate(1);
    RenderSurfaceBase* color = m_Active.color[0];
    RenderSurfaceBase* depth = m_Active.depth;
    // Load action 2 means the pass does not need the old contents. Just the first colour surface
    // and the depth surface are looked at.
    const bool colorLoad = color && color->loadAction == 2;
    const bool depthLoad = depth && depth->loadAction == 2;
    if (colorLoad || depthLoad)
    {
        const GlesCaps& caps = m_GL->caps;
        if (caps.invalidateOnLoad)
        {
            // The initialiser sets slot 0 and the language zeroes the other slots.
            bool colors[kMaxSupportedRenderTargets] = {colorLoad};
            InvalidateAttachments(colors, depthLoad);
        }
        if (caps.clearOnLoad)
        {
            const float black[4] = {0, 0, 0, 1};
            // Attachments without storage are left out of the mask. Depth and stencil are cleared
            // together, to 1 and 0, as one load action covers both.
            uint32_t mask = (colorLoad && HasStorage(color) ? GL_COLOR_BUFFER_BIT : 0) |
                            (depthLoad && HasStorage(depth) ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0);
            // ClearBuffers goes straight to GL and does not call PrepareForDraw. ClearTarget
            // would, and since m_Activated is still false at this point it would recurse.
            if (mask)
                m_Device->ClearBuffers(mask, black, 1.0f, 0);
        }
        // The load action is consumed. If it stayed at 2, returning to this target after a detour
        // to another would throw away what had been drawn.
        if (color)
            color->loadAction = 0;
        if (depth)
            depth->loadAction = 0;
    }
    // Rendering into an auto-mipmapped texture has just ended: regenerate its mip chain.
    const RenderSurfaceGLES* last = static_cast<const RenderSurfaceGLES*>(previous);
    // Runs when the first colour surface changed and both flag bits are set on the old one.
    // Binding the same surface again, for instance with another depth buffer, does not count as
    // the end of rendering into it.
    if (last && last != color && (last->flags & 0x02) && (last->flags & 0x80))
        if (const TextureGLES* texture = m_Device->FindTexture(last->textureID))
        {
            // Generating mipmaps needs the texture bound, so the binding of the active unit is
            // saved here and put back below. Otherwise the coming draw would sample the wrong
            // texture.
            const int unit = m_GL->State().activeUnit;
            const uint32_t unitTexture = m_GL->State().texture[unit];
            const int unitDim = m_GL->State().textureDim[unit];
            m_GL->BindTexture(texture->name, last->dim);
            GLES_CALL(*m_GL, glGenerateMipmap, m_GL->TextureTarget(last->dim));
            // The cached dimension of the unit may lie outside 2 to 4; such a value is replaced by
            // the 2D dimension so that the bind has a usable target.
            m_GL->BindTexture(unitTexture, unitDim >= 2 && unitDim <= 4 ? unitDim : kTexDim2D);
        }
    // Set last, after the implicit clear and the mip generation, so the target counts as ready
    // only when all steps are done.
    m_Activated = true;
}

void FramebufferLayerGLES::SetViewport(const RectInt& r)
{
    // Stored in all cases, sent now only if the target is already bound. Before that, GL still has
    // the previous target bound, and Activate will send the rectangle together with the new one.
    m_DesiredViewport = r;
    if (m_Activated && !(r == m_AppliedViewport))
    {
        m_AppliedViewport = r;
        GLES_CALL(*m_GL, glViewport, r.x, r.y, r.width, r.height);
    }
}

void FramebufferLayerGLES::SetScissor(const RectInt& r)
{
    // Follows the same deferred scheme as the viewport. This covers just the rectangle; turning
    // the scissor test on and off is done by SetScissorRect and DisableScissor.
    m_DesiredScissor = r;
    if (m_Activated && !(r == m_AppliedScissor))
    {
        m_AppliedScissor = r;
        GLES_CALL(*m_GL, glScissor, r.x, r.y, r.width, r.height);
    }
}

// Clears the current target, binding it first if needed. Flags for attachments that are missing or
// have no storage are dropped silently, and if nothing is left no state is touched.
void FramebufferLayerGLES::ClearTarget(int flags, const float color[4], float depth, int stencil)
{
    const RenderSurfaceBase* first = m_Current.color[0];
    // Compares the viewport with the first colour surface: {0, 0, 512, 512} on a 512 by 512 target
    // qualifies, {0, 0, 256, 512} does not and leaves the load actions alone.
    if (m_GL->caps.clearOnLoad && first && m_DesiredViewport.x == 0 && m_DesiredViewport.y == 0 &&
        m_DesiredViewport.width == first->width && m_DesiredViewport.height == first->height)
    {
        // The explicit clear covers the whole target: no implicit clear first.
        if (m_Current.color[0])
            m_Current.color[0]->loadAction = 0;
        if (m_Current.depth)
            m_Current.depth->loadAction = 0;
    }
    // Has to follow the load action changes above, because it acts on them and resets them while
    // binding the target.
    PrepareForDraw();
    const RenderSurfaceGLES* c = static_cast<const RenderSurfaceGLES*>(m_Active.color[0]);
    const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(m_Active.depth);
    uint32_t mask = 0;
    if ((flags & kGfxClearColor) && HasStorage(c))
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & kGfxClearDepth) && HasStorage(d))
        mask |= GL_DEPTH_BUFFER_BIT;
    // A stencil clear needs a format with stencil bits, such as GL_DEPTH24_STENCIL8. The back
    // buffer passes without this test since its surface describes no internal format here unless
    // one was supplied.
    if ((flags & kGfxClearStencil) && HasStorage(d) &&
        (d->backBuffer || d->internalFormat == GL_DEPTH_STENCIL || d->internalFormat == GL_UNSIGNED_INT_24_8 ||
         d->internalFormat == GL_DEPTH24_STENCIL8 || d->internalFormat == GL_DEPTH32F_STENCIL8))
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask)
        m_Device->ClearBuffers(mask, color, depth, stencil);
}

// Tells GL that the listed contents of the bound framebuffer are no longer needed; they are
// undefined afterwards. The colors array needs at least as many entries as the active key has
// colour slots. Without the capability this does nothing, so callers cannot count on the contents
// being gone.
void FramebufferLayerGLES::InvalidateAttachments(const bool* colors, bool depthStencil)
{
    if (!m_GL->caps.hasInvalidateFramebuffer)
        return;
    // Room for one entry per colour slot plus one each for depth and stencil.
    GLenum list[kMaxSupportedRenderTargets + 2];
    int count = 0;
    // Framebuffer 0 has its own attachment names in GL: GL_COLOR, GL_DEPTH and GL_STENCIL in place
    // of the GL_..._ATTACHMENT ones.
    for (int i = 0; i < m_Active.colorCount; ++i)
        if (colors[i])
            list[count++] = m_Bound == 0 ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
    if (depthStencil)
    {
        list[count++] = m_Bound == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        list[count++] = m_Bound == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count)
        GLES_CALL(*m_GL, glInvalidateFramebuffer, GL_FRAMEBUFFER, count, list);
}

// Returns the framebuffer for a set of attachments, building it on first use and keeping it in the
// table until one of its surfaces is destroyed. Since it can run while another target is bound, it
// puts the draw binding back before it returns.
uint32_t FramebufferLayerGLES::GetFramebufferForKey(const FramebufferKeyGLES& key)
{
    auto found = m_Table.find(key);
    if (found != m_Table.end())
        return found->second;
    uint32_t framebuffer = 0;
    GLES_CALL(*m_GL, glGenFramebuffers, 1, &framebuffer);
    const uint32_t previous = m_GL->GetFramebufferBinding(0);
    m_GL->BindFramebuffer(0, framebuffer);
    // With separate bindings the attachments must go to the draw side, which is the slot bound
    // above. GL_FRAMEBUFFER serves where there is only one binding point.
    const uint32_t target = m_GL->caps.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    for (int i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(key.color[i]);
        if (!s)
            continue;
        const TextureGLES* texture = m_Device->FindTexture(s->textureID);
        // A surface backed by a texture is attached as a texture at the key's mip level, anything
        // else as a renderbuffer. The mip level and the cube face therefore have no effect on
        // renderbuffers.
        if (texture && texture->name && s->internalFormat)
        {
            uint32_t textureTarget = GL_TEXTURE_2D;
            if (s->dim == kTexDimCUBE)
            {
                // Keeps the face within the six cube targets: -1 becomes face 0 and 7 becomes face
                // 5. The clamp does not change the key, so the table keeps the caller's value.
                const int face = key.cubeFace < 0 ? 0 : key.cubeFace > 5 ? 5 : key.cubeFace;
                textureTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            }
            GLES_CALL(*m_GL, glFramebufferTexture2D, target, GL_COLOR_ATTACHMENT0 + i, textureTarget, texture->name,
                      key.mipLevel);
        }
        else
            GLES_CALL(*m_GL, glFramebufferRenderbuffer, target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                      s->renderbuffer);
    }
    if (const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(key.depth))
    {
        // Stencil is attached from the same object as depth, and just for packed formats. For
        // others the calls below pass 0, which explicitly detaches the stencil point.
        const bool stencil = m_GL->caps.hasPackedDepthStencil &&
                             (d->internalFormat == GL_DEPTH_STENCIL || d->internalFormat == GL_DEPTH24_STENCIL8 ||
                              d->internalFormat == GL_DEPTH32F_STENCIL8);
        const TextureGLES* texture = m_Device->FindTexture(d->textureID);
        if (texture && texture->name)
        {
            // Depth textures are attached at level 0 as 2D textures, whatever mip level and face
            // the key holds for the colour attachments.
            GLES_CALL(*m_GL, glFramebufferTexture2D, target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture->name, 0);
            GLES_CALL(*m_GL, glFramebufferTexture2D, target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                      stencil && m_GL->caps.hasDepthCubeTextures ? texture->name : 0, 0);
        }
        else
        {
            GLES_CALL(*m_GL, glFramebufferRenderbuffer, target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->renderbuffer);
            GLES_CALL(*m_GL, glFramebufferRenderbuffer, target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                      stencil ? d->renderbuffer : 0);
        }
    }
    // The caller's framebuffer is bound again before the new one enters the table, so a lookup has
    // no visible effect on drawing.
    m_GL->BindFramebuffer(0, previous);
    m_Table[key] = framebuffer;
    return framebuffer;
}

uint32_t FramebufferLayerGLES::GetFramebufferForColor(RenderSurfaceBase* color)
{
    // Used as the destination of resolves. The key has no depth, so it gets a framebuffer of its
    // own, apart from one that pairs the same colour surface with a depth buffer. A null colour
    // gives a key without attachments.
    FramebufferKeyGLES key;
    key.color[0] = color;
    key.colorCount = color ? 1 : 0;
    return GetFramebufferForKey(key);
}

// Removes every trace of a surface from this layer. It has to run while the surface object still
// exists, because the target switch at the end can still read and write the surface through the
// active key.
void FramebufferLayerGLES::DestroySurface(RenderSurfaceBase* surface)
{
    const uint32_t previous = m_GL->GetFramebufferBinding(0);
    const uint32_t target = m_GL->caps.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    for (auto it = m_Table.begin(); it != m_Table.end();)
    {
        // Framebuffer 0 belongs to the context, not to this table, so its entry is kept even if it
        // uses the surface.
        if (!it->first.Uses(surface) || it->second == 0)
        {
            ++it;
            continue;
        }
        uint32_t name = it->second;
        m_GL->BindFramebuffer(0, name);
        // Detaches the attachments first, so the framebuffer holds no reference to a texture or
        // renderbuffer that is about to be deleted.
        for (int i = 0; i < it->first.colorCount; ++i)
            GLES_CALL(*m_GL, glFramebufferTexture2D, target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (it->first.depth)
        {
            GLES_CALL(*m_GL, glFramebufferRenderbuffer, target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            GLES_CALL(*m_GL, glFramebufferRenderbuffer, target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // Puts the earlier binding back before the delete, or 0 when the earlier one is the very
        // framebuffer being deleted.
        m_GL->BindFramebuffer(0, previous == name ? 0 : previous);
        m_GL->DeleteFramebuffer(name);
        // erase returns the following entry, which keeps the iteration valid; the branch that
        // keeps an entry advances the iterator itself.
        it = m_Table.erase(it);
    }
    // The active key holds raw surface pointers that PrepareForDraw reads on the next switch to
    // look for mipmaps. If the surface is among them the key has to be replaced now, or that read
    // would touch freed memory.
    const bool inActive = m_Active.Uses(surface);
    if (m_Current.Uses(surface))
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // Later draws go to the back buffer until a new target is set.
        SetRenderTarget(m_BackBuffer);
        if (inActive)
            Activate(1);
    }
    else if (inActive)
        Activate(1);
}

void FramebufferLayerGLES::DiscardContents(RenderSurfaceBase* surface)
{
    // For a surface in the current target the discard is left to FlushPendingStores, which carries
    // it out when the target changes. A surface outside the current target has no bound
    // framebuffer to invalidate, so its action is reset.
    surface->storeAction = m_Current.Uses(surface) && m_GL->caps.hasInvalidateFramebuffer ? 1 : 0;
    // On tile-based GPUs loading old contents into tile memory costs bandwidth, so the next
    // activation is told to skip it.
    surface->loadAction = m_GL->caps.isTileBasedGPU ? 2 : 0;
}

void FramebufferLayerGLES::InvalidateCaches()
{
    // Called when GL state may have changed outside the cache. The table of framebuffers stays;
    // the bind, viewport and scissor are redone at the next PrepareForDraw.
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
    m_Activated = false;
}

// GfxDeviceGLES: construction and frames.

GfxDeviceGLES::GfxDeviceGLES() {}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // These two come first because they delete buffers through this device: the dynamic vertex
    // buffer's destructor calls DeleteVertexBuffer and DeleteIndexBuffer, which need the members
    // below intact.
    ReleaseGfxDeviceBaseResources();
    DeleteDynamicVBO(*this);
    // GL names can be deleted only with a context current. Without one the records are merely
    // dropped, since a GL call would have no context to act on.
    if (EAGLContext::CurrentContext())
    {
        for (auto& cb : m_ConstantBuffers)
            m_GL.DeleteBuffer(cb.second.buffer);
        // External textures came in through RegisterNativeTexture and belong to whoever made them.
        for (auto& t : m_Textures)
            if (!t.second.external)
                m_GL.DeleteTexture(t.second.name);
        ClearFixedFunctionCaches(m_GL);
    }
    else
        ForgetFixedFunctionCaches();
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
    // The context goes last, as the deletions above need it. A context that was already current
    // when Init ran is not owned and stays alive.
    if (m_OwnsMainContext)
        delete m_MainContext;
}

// Returns false in a single case: no context is current and a new one cannot be created or made
// current. The steps after that build on each other, so their order matters.
bool GfxDeviceGLES::Init(int level, int maxLevel)
{
    // The shell made the context when it chose the API; without one we make a headless one.
    m_MainContext = EAGLContext::CurrentContext();
    if (!m_MainContext)
    {
        // Level 1 asks for an ES 2 context, any other level for an ES 3 one.
        m_MainContext = EAGLContext::Create(level == 1 ? kEAGLRenderingAPIOpenGLES2 : kEAGLRenderingAPIOpenGLES3);
        if (!m_MainContext || !EAGLContext::SetCurrentContext(m_MainContext))
        {
            ErrorString("OpenGL ES device: no GL context could be created");
            // Covers both failures, a creation that returned null, where delete does nothing, and
            // a context that could not be made current.
            delete m_MainContext;
            m_MainContext = nullptr;
            return false;
        }
        m_OwnsMainContext = true;
    }
    // An upper limit of 1 to 4 or 7 to 14 overrides the level; otherwise the level counts. Level 3
    // with limit 15 is decided by 3 and gives the ES 3 renderer, level 6 with limit 15 is decided
    // by 6 and gives the core renderer.
    const int decisive = (maxLevel >= 1 && maxLevel <= 4) || (maxLevel >= 7 && maxLevel <= 14) ? maxLevel : level;
    const int renderer = decisive == 1 ? kGfxRendererOpenGLES20 : decisive <= 5 ? kGfxRendererOpenGLES3x
                                                                                 : kGfxRendererOpenGLCore;
    SetDeviceProperties(renderer, true, false, 0, 1, 0);
    // Must precede the framebuffer layer and the state setup, which issue their GL calls through
    // m_GL.
    m_GL.Init(level, maxLevel);
    m_Framebuffers.Init(&m_GL, this);
    RestoreStateAfterExternalRendering(1);
    const int effective = m_GL.GetDeviceLevel();
    // The version is one number, tens for the major part: 31 prints as 3.1. Device levels 1 to 5
    // are printed as ES.
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", effective >= 1 && effective <= 5 ? " ES " : " ",
                 m_GL.GetVersion() / 10, m_GL.GetVersion() % 10);
    // No depth test and no depth writes. SetDepthState substitutes this state when the target's
    // depth surface has no storage.
    m_DepthOff = Intern(m_DepthStates, DepthStateDesc{false, kFuncDisabled});
    BlendStateDesc noColor;
    noColor.colorWriteMask = 0;
    // The common state for blend states that write no colour. SetBlendState maps them to this one,
    // so switching between them costs no GL calls.
    m_NoColorWrite = InternBlend(noColor);
    // Needed although the state was already restored above: m_DepthOff was made only after that,
    // and this call is what makes it the current depth state. SetDepthState compares against the
    // current state from then on.
    InvalidateState();
    SetGlobalDepthBias(0.0f, 0.0f);
    return true;
}

void GfxDeviceGLES::MakeDefaultStatesCurrent()
{
    // Changes just the bookkeeping and sends nothing to GL. It is correct only right after
    // m_GL.ResetState and SetCullMode(kCullBack), which put GL itself into the state described
    // here; both callers do that first.
    m_CurrentDepth = m_DepthOff;
    m_CurrentBlend = InternBlend(BlendStateDesc());
    m_CurrentStencil = Intern(m_StencilStates, StencilStateDesc());
    m_CurrentRaster = Intern(m_RasterStates, RasterStateDesc{kCullBack, 0, 0.0f});
    m_ScissorOn = false;
}

// Either setting alone flips the front face, both together cancel out: false and false gives true,
// one set gives false, both set gives true again.
void GfxDeviceGLES::ApplyFrontFace() { m_GL.SetFrontFace(m_UserBackfaceMode == m_OddNegativeScale); }

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Bit 1 stands for the world matrix, 2 for the view and 4 for the projection. 7 marks all
    // three as changed.
    m_TransformDirty = 7;
    // Without a program, and with the last fixed-function program forgotten, the next draw offers
    // all matrices and values again.
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    m_FFProgram = nullptr;
    m_ProgramValues.clear();
    for (int& t : m_LightTypes)
        t = 1;
    m_LightCount = 0;
    // -1 is outside the usual range of an alpha or stencil reference, so the next setter call with
    // a normal value differs and is not filtered out.
    m_AlphaRef = -1.0f;
    m_StencilRef = -1;
    m_OddNegativeScale = false;
    // The GL function table is empty until the layer has been initialised. Before that no GL call
    // is possible and the state objects are left alone.
    if (m_GL.functions.glGetString)
    {
        m_GL.ResetState();
        // The default raster state culls back faces.
        m_GL.SetCullMode(kCullBack);
        MakeDefaultStatesCurrent();
        ApplyFrontFace();
    }
    m_Framebuffers.InvalidateCaches();
    // Forgets where each constant buffer is bound in GL, so BeforeDrawCall binds those in use
    // again. Their contents and the bindings chosen by the program remain.
    for (auto& entry : m_ConstantBuffers)
        entry.second.boundAt = -1;
    const FFVectorIndices& ff = FFVectors();
    // st is a texture transform that changes nothing: scale 1 and 1, offset 0 and 0.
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
        if (ff.textureST0 >= 0)
            m_BuiltinParamValues.SetVectorParam(ff.textureST0 + i, st);
    }
}

void GfxDeviceGLES::RestoreStateAfterExternalRendering(uint64_t)
{
    // Other code may have changed GL directly, so cache and GL are brought to the same known state
    // before anything compares against the cache.
    m_GL.ResetState();
    m_GL.SetCullMode(kCullBack);
    MakeDefaultStatesCurrent();
    RenderSurfaceGLES* color = nullptr;
    RenderSurfaceGLES* depth = nullptr;
    // Without a main context the back buffer is registered as 0 by 0.
    const int width = m_MainContext ? m_MainContext->DefaultFramebufferWidth() : 0;
    const int height = m_MainContext ? m_MainContext->DefaultFramebufferHeight() : 0;
    // Also makes the back buffer the current target, so whatever target was set before has to be
    // set again by the caller.
    m_Framebuffers.SetUpBackBuffer(color, depth, 0, width, height);
    SetBackBufferColorSurface(color);
    SetBackBufferDepthSurface(depth);
    m_Framebuffers.InvalidateCaches();
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    // The previous frame's image is not needed, so the load actions are set to 2, which lets
    // tile-based GPUs skip loading it.
    m_Framebuffers.SetTargetByIndex(0, true);
}

void GfxDeviceGLES::EndFrame()
{
    if (m_GL.caps.hasInvalidateFramebuffer)
    {
        // The back buffer has to be truly bound, not just selected, before its attachments can be
        // invalidated; PrepareForDraw does that.
        m_Framebuffers.SetTargetByIndex(0, false);
        m_Framebuffers.PrepareForDraw();
        // All colour flags stay false, since the colour image is about to be presented. Depth and
        // stencil are not needed after the frame.
        bool colors[kMaxSupportedRenderTargets] = {};
        m_Framebuffers.InvalidateAttachments(colors, true);
    }
    // Also runs when invalidation is not supported, so the frame ends with the back buffer
    // selected either way.
    m_Framebuffers.SetTargetByIndex(0, false);
    BufferManagerGLES::Get().AdvanceFrame();
    ++m_FrameIndex;
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrameImpl()
{
    // A hook replaces the context's own presentation entirely; it has to put the image on screen
    // itself.
    if (s_PresentHook)
        s_PresentHook(*this);
    else if (m_MainContext)
        m_MainContext->PresentRenderbuffer();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FinishRendering() { GLES_CALL(m_GL, glFinish); }
// A GL context can be current on one thread at a time. The thread that had it must call
// ReleaseThreadOwnership before another one acquires it.
void GfxDeviceGLES::AcquireThreadOwnership() { EAGLContext::SetCurrentContext(m_MainContext); }
void GfxDeviceGLES::ReleaseThreadOwnership() { EAGLContext::SetCurrentContext(nullptr); }

void GfxDeviceGLES::ReleaseDeviceResources()
{
    BufferManagerGLES::Get().ReleaseAll();
    if (EAGLContext::CurrentContext())
        ClearFixedFunctionCaches(m_GL);
    else
        ForgetFixedFunctionCaches();
    // The framebuffer table is emptied before the state is rebuilt.
    // RestoreStateAfterExternalRendering then registers the back buffer again through
    // SetUpBackBuffer, so it must stay the last step.
    m_Framebuffers.ForgetFramebuffers();
    InvalidateState();
    RestoreStateAfterExternalRendering(1);
}

void GfxDeviceGLES::ReloadResources()
{
    // The release comes first, so that the reloaded resources are created against the reset state
    // and not mixed with old names.
    ReleaseDeviceResources();
    ReloadGraphicsResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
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
        // Copies the current state and changes just its write mask, so blending stays as it was.
        // As the result becomes the current state, the next SetBlendState sees the difference and
        // sends its own mask.
        BlendStateDesc d = m_CurrentBlend->sourceState;
        d.colorWriteMask = kColorWriteAll;
        SetBlendState(InternBlend(d), m_AlphaRef);
        glMask |= GL_COLOR_BUFFER_BIT | (m_GL.caps.hasCoverageSample ? 0x8000 : 0);
    }
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // The copy keeps the depth function and opens the write mask. Without this a clear after a
        // draw with depth writes off would leave the depth buffer unchanged.
        DepthStateDesc d = m_CurrentDepth->sourceState;
        d.depthWrite = true;
        SetDepthState(Intern(m_DepthStates, d));
        glMask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
    {
        StencilStateDesc d = m_CurrentStencil->sourceState;
        // GL applies the stencil write mask to clears too, so all eight bits are opened.
        d.writeMask = 0xFF;
        SetStencilState(Intern(m_StencilStates, d), m_StencilRef);
        // A disabled stencil state leaves the GL write mask as it was: open it explicitly.
        if (!d.enabled)
            GLES_CALL(m_GL, glStencilMask, 0xFF);
        glMask |= GL_STENCIL_BUFFER_BIT;
    }
    // Note the argument order: the layer takes stencil before depth, this method takes depth
    // before stencil.
    m_GL.Clear(glMask, color, stencil, depth);
}

// State objects.

template <class State, class Desc>
State* GfxDeviceGLES::Intern(std::vector<std::unique_ptr<State>>& set, const Desc& desc)
{
    // Returns one shared object per distinct description, which lets the setters compare states by
    // pointer. The comparison covers raw bytes, padding included, so a description should be built
    // by initialising or copying a whole struct.
    for (auto& s : set)
        if (memcmp(&s->sourceState, &desc, sizeof(Desc)) == 0)
            return s.get();
    // The set stores unique_ptr elements, so pointers already handed out stay valid when the
    // vector grows. The device keeps ownership.
    set.emplace_back(new State());
    set.back()->sourceState = desc;
    return set.back().get();
}

GfxDeviceGLES::BlendStateGLES* GfxDeviceGLES::InternBlend(const BlendStateDesc& desc)
{
    // Like Intern, but a new entry also gets its GL factors and equations worked out once, so that
    // setting the state later needs no translation.
    for (auto& s : m_BlendStates)
        if (memcmp(&s->sourceState, &desc, sizeof(desc)) == 0)
            return s.get();
    BlendStateGLES* s = new BlendStateGLES();
    s->sourceState = desc;
    s->src = (uint16_t)GlLayerGLES::BlendFactor(desc.srcBlend);
    s->dst = (uint16_t)GlLayerGLES::BlendFactor(desc.dstBlend);
    s->srcAlpha = (uint16_t)GlLayerGLES::BlendFactor(desc.srcBlendAlpha);
    s->dstAlpha = (uint16_t)GlLayerGLES::BlendFactor(desc.dstBlendAlpha);
    s->equation = (uint16_t)GlLayerGLES::BlendEquation(desc.blendOp);
    s->equationAlpha = (uint16_t)GlLayerGLES::BlendEquation(desc.blendOpAlpha);
    // Bit 1 is set when colour and alpha use different operations or the operation is min or max,
    // bit 2 for operations from kBlendOpMultiply upward. SetBlendState checks these bits against
    // the capabilities before it sends an equation.
    s->flags = (desc.blendOp != desc.blendOpAlpha || desc.blendOp == kBlendOpMin || desc.blendOp == kBlendOpMax ? 1 : 0) |
               (desc.blendOp >= kBlendOpMultiply ? 2 : 0);
    m_BlendStates.emplace_back(s);
    return s;
}

// These four return shared objects owned by the device. Equal descriptions give the same pointer,
// so callers must neither modify nor delete the result.
DeviceBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& d) { return InternBlend(d); }
DeviceDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& d) { return Intern(m_DepthStates, d); }
DeviceStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& d) { return Intern(m_StencilStates, d); }
DeviceRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& d) { return Intern(m_RasterStates, d); }

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (!state)
        return;
    // The decision uses the target that is current at the time of the call, so the target has to
    // be chosen before the depth state.
    const RenderSurfaceBase* depth = m_Framebuffers.CurrentKey().depth;
    if (depth && !HasStorage(depth))
        state = m_DepthOff;
    if (state == m_CurrentDepth)
        return;
    const DepthStateDesc& n = state->sourceState;
    const DepthStateDesc& o = m_CurrentDepth->sourceState;
    // The test is switched only when it goes from disabled to enabled or back; a change from one
    // function to another leaves the capability alone.
    if ((n.depthFunc == kFuncDisabled) != (o.depthFunc == kFuncDisabled))
        m_GL.SetCapability(6, n.depthFunc != kFuncDisabled);
    // While the test is disabled no function is sent. Going from disabled to a function counts as
    // a change, so the function is sent again then, even if GL still holds it.
    if (n.depthFunc != kFuncDisabled && n.depthFunc != o.depthFunc)
        GLES_CALL(m_GL, glDepthFunc, GlLayerGLES::CompareFunction(n.depthFunc));
    if (n.depthWrite != o.depthWrite)
        GLES_CALL(m_GL, glDepthMask, n.depthWrite ? GL_TRUE : GL_FALSE);
    m_CurrentDepth = state;
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int ref)
{
    // The reference value is not part of the state object, so it has to match as well before the
    // call can be skipped.
    if (!state || (state == m_CurrentStencil && ref == m_StencilRef))
        return;
    const StencilStateDesc& s = state->sourceState;
    // When the state is disabled, the functions, operations and write mask in GL stay at their old
    // values; ClearBuffers allows for that.
    m_GL.SetCapability(24, s.enabled);
    if (s.enabled)
    {
        // Front and back faces have their own comparison and operations but share the reference
        // and the read and write masks.
        GLES_CALL(m_GL, glStencilFuncSeparate, GL_FRONT, GlLayerGLES::CompareFunction(s.front.comp), ref, s.readMask);
        GLES_CALL(m_GL, glStencilFuncSeparate, GL_BACK, GlLayerGLES::CompareFunction(s.back.comp), ref, s.readMask);
        GLES_CALL(m_GL, glStencilOpSeparate, GL_FRONT, GlLayerGLES::StencilOperation(s.front.fail),
                  GlLayerGLES::StencilOperation(s.front.zFail), GlLayerGLES::StencilOperation(s.front.pass));
        GLES_CALL(m_GL, glStencilOpSeparate, GL_BACK, GlLayerGLES::StencilOperation(s.back.fail),
                  GlLayerGLES::StencilOperation(s.back.zFail), GlLayerGLES::StencilOperation(s.back.pass));
        GLES_CALL(m_GL, glStencilMask, s.writeMask);
    }
    m_CurrentStencil = state;
    m_StencilRef = ref;
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (!state)
        return;
    // A working copy: the global bias and the forced cull mode are applied to it, and the shared
    // object the caller passed in is not changed.
    RasterStateDesc d = state->sourceState;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        // The integer bias takes the whole part of the global one: a state bias of 1 with a global
        // bias of 2.5 gives 3. The slope part is added as a float.
        d.depthBias += (int32_t)m_GlobalDepthBias;
        d.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
        state = Intern(m_RasterStates, d);
    }
    // -1 means that no cull mode is forced and the state's own mode applies.
    if (m_ForcedCullMode != -1)
    {
        d.cullMode = m_ForcedCullMode;
        state = Intern(m_RasterStates, d);
    }
    // Compares the adjusted state, not the one passed in. This works because Intern returns the
    // same pointer for the same adjusted values.
    if (state == m_CurrentRaster)
        return;
    const RasterStateDesc& o = m_CurrentRaster->sourceState;
    if (d.cullMode != o.cullMode)
        m_GL.SetCullMode(d.cullMode);
    if (d.depthBias != o.depthBias || d.slopeScaledDepthBias != o.slopeScaledDepthBias)
    {
        // glPolygonOffset takes the slope factor first and the constant units second.
        GLES_CALL(m_GL, glPolygonOffset, d.slopeScaledDepthBias, (float)d.depthBias);
        // The offset is enabled only while one of the two values is not zero.
        m_GL.SetCapability(11, d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f);
    }
    m_CurrentRaster = state;
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* given, float alphaRef)
{
    // The state asked for may be replaced up to three times below: for a target without storage,
    // for a zero write mask and for a needless alpha test. The result, not the argument, becomes
    // the current state.
    if (!given)
        return;
    const BlendStateGLES* state = static_cast<const BlendStateGLES*>(given);
    const RenderSurfaceBase* color = m_Framebuffers.CurrentKey().color[0];
    if (color && !HasStorage(color))
    {
        // Without colour storage nothing can be written, so the mask is forced to 0 while the rest
        // of the state stays.
        BlendStateDesc d = state->sourceState;
        d.colorWriteMask = 0;
        state = InternBlend(d);
    }
    else if (state->sourceState.colorWriteMask == 0)
    {
        // The alpha test still discards fragments, and with them their depth and stencil writes,
        // so it has to survive the switch to the shared state. Everything else in a state that
        // writes no colour can be dropped.
        if (state->sourceState.alphaTestFunc != kFuncDisabled)
        {
            BlendStateDesc d = m_NoColorWrite->sourceState;
            d.alphaTestFunc = state->sourceState.alphaTestFunc;
            state = InternBlend(d);
        }
        else
            state = m_NoColorWrite;
    }
    // On devices with this setting, a "greater than" test against a reference of 0.01 or less is
    // removed. A reference of 0.5 keeps the test.
    if (m_GL.caps.skipNearZeroAlphaTest && state->sourceState.alphaTestFunc == kFuncGreater && alphaRef <= 0.01f)
    {
        BlendStateDesc d = state->sourceState;
        d.alphaTestFunc = kFuncDisabled;
        state = InternBlend(d);
    }
    // The reference can change without the state, so both have to match before returning early.
    if (state == m_CurrentBlend && alphaRef == m_AlphaRef)
        return;
    if (state != m_CurrentBlend)
    {
        const BlendStateGLES* o = m_CurrentBlend;
        const uint32_t mask = state->sourceState.colorWriteMask;
        // The bits follow the argument order of glColorMask: 8 red, 4 green, 2 blue, 1 alpha. A
        // mask of 14 (8 + 4 + 2) writes colour but not alpha.
        if (mask != o->sourceState.colorWriteMask)
            GLES_CALL(m_GL, glColorMask, (mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        auto blends = [](const BlendStateGLES* s) {
            // Factors One and Zero for colour and alpha copy the source unchanged, so blending can
            // stay off for them.
            return !(s->src == GL_ONE && s->dst == GL_ZERO && s->srcAlpha == GL_ONE && s->dstAlpha == GL_ZERO);
        };
        const bool newBlends = blends(state), oldBlends = blends(o);
        if (newBlends)
        {
            if (!oldBlends)
                m_GL.Enable(0);
            // Factors are not sent while blending is off, so GL may hold those of a much earlier
            // state. After switching it on they are therefore sent even if they equal the previous
            // state's.
            if (!oldBlends || state->src != o->src || state->dst != o->dst || state->srcAlpha != o->srcAlpha ||
                state->dstAlpha != o->dstAlpha)
                GLES_CALL(m_GL, glBlendFuncSeparate, state->src, state->dst, state->srcAlpha, state->dstAlpha);
            if (!oldBlends || state->equation != o->equation || state->equationAlpha != o->equationAlpha)
            {
                if ((state->flags & 1) && !m_GL.caps.hasBlendMinMax)
                {
                    // No equation call without min/max support.
                }
                else if (state->flags & 2)
                {
                    // Advanced equations exist only in the form that covers colour and alpha
                    // together, so the separate call in the next branch cannot be used for them.
                    if (m_GL.caps.hasAdvancedBlend)
                        GLES_CALL(m_GL, glBlendEquation, state->equation);
                }
                else
                    GLES_CALL(m_GL, glBlendEquationSeparate, state->equation, state->equationAlpha);
            }
        }
        else if (oldBlends)
            m_GL.Disable(0);
        m_CurrentBlend = state;
    }
    m_AlphaRef = alphaRef;
}

void GfxDeviceGLES::BlendBarrier()
{
    // Without coherent support, GL needs this barrier between overlapping draws that use advanced
    // blend equations. With coherent support, or without advanced blending, no call is made.
    if (m_GL.caps.hasAdvancedBlend && !m_GL.caps.hasAdvancedBlendCoherent && m_GL.functions.glBlendBarrier)
        GLES_CALL(m_GL, glBlendBarrier);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

// A transform that mirrors an odd number of axes reverses the winding of triangles. The front face
// is swapped so that culling still removes the back sides.
void GfxDeviceGLES::SetOddNegativeScale(bool odd)
{
    if (m_OddNegativeScale == odd)
        return;
    m_OddNegativeScale = odd;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetForceCullMode(int mode)
{
    if (m_ForcedCullMode == mode)
        return;
    m_ForcedCullMode = mode;
    const DeviceRasterState* current = m_CurrentRaster;
    // Makes the remembered cull mode differ from the wanted one, so SetRasterState does not return
    // early and the new setting reaches GL.
    m_CurrentRaster = Intern(m_RasterStates, RasterStateDesc{-2, 0, 0.0f});
    SetRasterState(current);
}

// Transforms and fixed-function values.

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    m_World = Matrix4x4f(matrix);
    m_TransformDirty |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    m_View = Matrix4x4f(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, m_View);
    // The combined matrix depends on both inputs, so SetProjectionMatrix repeats this product when
    // the projection changes.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_Projection * m_View);
    // Setting the view resets the world matrix to identity. Callers have to set the view first and
    // the world matrix after it; 3 marks both as changed.
    m_World.SetIdentity();
    m_TransformDirty |= 3;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_Projection * m_View);
    // Only the combined world-view-projection matrix depends on this bit, so the world and
    // world-view matrices are not sent again because of it.
    m_TransformDirty |= 4;
}

void GfxDeviceGLES::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    if (m_TransformDirty & 3)
    {
        // The world transform is applied first and the view second, the same product as in
        // BeforeDrawCall.
        const_cast<GfxDeviceGLES*>(this)->m_WorldView = m_View * m_World;
        m_TransformDirty &= ~3u;
    }
    matrix = m_WorldView;
}

void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    // Fixes the order of m_Material: 0 ambient, 1 diffuse, 2 specular, 3 emissive. BeforeDrawCall
    // reads the array by these numbers.
    const float* colors[4] = {ambient, diffuse, specular, emissive};
    for (int i = 0; i < 4; ++i)
        memcpy(m_Material[i], colors[i], 16);
    // Only the diffuse alpha, index 1, is taken from the caller; the other three are set to 1.
    m_Material[0][3] = m_Material[2][3] = m_Material[3][3] = 1.0f;
    // The input is clamped to 0 to 1 and scaled to an exponent of 0 to 128: 0.25 gives 32, and 2.0
    // gives 128.
    m_Shininess = (shininess < 0.0f ? 0.0f : shininess > 1.0f ? 1.0f : shininess) * 128.0f;
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    // Kept for the fixed-function path, where BeforeDrawCall passes it on as a built-in vector.
    // The second call sets the same colour for immediate mode drawing.
    memcpy(m_FFColor, color, 16);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog) { m_FogParams = fog; }

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.fogMode != 0)
    {
        // The colour and the start and end distances are kept. With mode 0, BeforeDrawCall leaves
        // the fog vectors alone, and the mode is part of the key for the fixed-function program.
        m_FogParams.fogMode = 0;
        m_FogParams.density = 0.0f;
    }
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    const int maxLights = GetGfxCaps().maxLights > 0 ? GetGfxCaps().maxLights : 8;
    // The first light to disable is also the number of lights left on, so the value is stored as
    // the count, limited to what the device supports or to 8 if that is unknown.
    m_LightCount = startLight < maxLights ? startLight : maxLights;
    for (int i = m_LightCount; i < 8; ++i)
    {
        // Unused slots get a black colour so they add nothing. With startLight 2, slots 2 to 7 are
        // reset.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= 8)
        return;
    // The type is kept apart from the computed parameters because the fixed-function program is
    // selected by it.
    m_LightTypes[light] = data.type;
    ComputeVertexLightParams(*this, light, data);
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(ambient));
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    m_Framebuffers.SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_ScissorOn)
        m_GL.Enable(23);
    // The capability is switched just on a real change, while the rectangle is passed on at each
    // call. The framebuffer layer holds it back if the target is not bound yet.
    m_ScissorOn = true;
    m_Scissor = rect;
    m_Framebuffers.SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorOn)
        m_GL.Disable(23);
    m_ScissorOn = false;
}

// Programs.

bool GfxDeviceGLES::IsShaderActive(int stage) const
{
    if (!m_Program)
        return false;
    // One GLSL program covers both stages, so the answer comes from the stages it contains. While
    // fixed-function drawing is in use m_Program is null and both stages count as inactive.
    return stage == kShaderVertex ? m_Program->HasStage(1) : stage == kShaderFragment ? m_Program->HasStage(2) : false;
}

// The cast is required: deleting through a void pointer would not run the destructor.
void GfxDeviceGLES::DestroySubProgram(void* subProgram) { delete static_cast<GpuProgram*>(subProgram); }

namespace
{
// Puts the id in the low 16 bits and the size in the high ones: id 3 with size 64 gives
// 0x00400003. The size has to fit into 16 bits. The cbInfo value of matrix bindings is looked up
// in the same table, so it has to use the same layout.
uint32_t ConstantBufferKey(int id, int size) { return (uint32_t)(id & 0xFFFF) | ((uint32_t)size << 16); }
} // namespace

void GfxDeviceGLES::CreateConstantBuffer(int id, int size)
{
    const uint32_t key = ConstantBufferKey(id, size);
    // Several programs may declare the same buffer. A second request with the same id and size
    // keeps the existing one and its contents.
    if (m_ConstantBuffers.count(key))
        return;
    ConstantBufferGLES& entry = m_ConstantBuffers[key];
    // Values are written into this copy first. BeforeDrawCall sends the whole copy to the GL
    // buffer when it is marked dirty.
    entry.data.assign((size_t)size, 0);
    entry.buffer = m_GL.CreateBuffer((uint32_t)size, nullptr, GL_DYNAMIC_DRAW);
}

// Each buffer the program declares is bound where the program wants it; the others are left unbound.
void GfxDeviceGLES::BindConstantBuffers(const GpuProgramParameters& params)
{
    // binding is where the new program wants a buffer, boundAt where GL has it. Resetting just the
    // first lets BeforeDrawCall skip the GL call when a buffer stays at the same index.
    for (auto& entry : m_ConstantBuffers)
        entry.second.binding = -1;
    for (const ConstantBufferParameter& cb : params.GetConstantBuffers())
    {
        auto found = m_ConstantBuffers.find(ConstantBufferKey(cb.id, cb.size));
        if (found != m_ConstantBuffers.end())
            found->second.binding = cb.bindIndex;
    }
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                         const GpuProgramParameters* const params[kShaderStageCount],
                                         const uint8_t* const values[kShaderStageCount])
{
    // The vertex slot stands for the whole linked program; the entries of the other stages are not
    // read.
    GpuProgram* program = programs[kShaderVertex];
    if (!program || program->m_ProgramType != kGlslProgramKind || !params[kShaderVertex])
    {
        // A null program is the signal for BeforeDrawCall to use the fixed-function path.
        m_Program = nullptr;
        m_ProgramParams = nullptr;
        m_ProgramValues.clear();
        SetStageMatrixBindings(kShaderVertex, nullptr);
        return;
    }
    // Forces the next fixed-function draw to treat its program as new, so it offers all matrices
    // and sets the constant buffer bindings that are replaced below.
    m_FFProgram = nullptr;
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    const GpuProgramParameters& p = *params[kShaderVertex];
    const size_t size = (size_t)p.GetValuesSize();
    // The vector only grows here, so switching between programs does not reallocate each time. It
    // can be longer than the current program needs.
    if (m_ProgramValues.size() < size)
        m_ProgramValues.resize(size);
    if (values[kShaderVertex] && size)
        memcpy(m_ProgramValues.data(), values[kShaderVertex], size);
    // Uniforms belong to a program, so one that was not in use may hold old matrices. All of them
    // are marked for sending at the next draw.
    if (m_Program != glsl)
        m_TransformDirty = 7;
    m_Program = glsl;
    // Keeps a pointer, not a copy: the parameters have to live until another program is set or the
    // state is invalidated.
    m_ProgramParams = &p;
    BindConstantBuffers(p);
    glsl->ApplyParameters(p, m_ProgramValues.data());
    // Comes after the program switch, so the matrix bindings describe the program that the next
    // draw uses.
    SetStageMatrixBindings(kShaderVertex, p.GetBuiltinMatrixBindings());
}

void GfxDeviceGLES::SetShaderProperties(const ShaderPropertyBlock& block)
{
    // Overrides apply to the current GLSL program. With fixed-function drawing there is no
    // parameter list to match names against, so the block is ignored.
    if (!m_Program || !m_ProgramParams || block.GetEntries().size() == 0)
        return;
    const float* values = block.GetValues().data();
    const size_t valueCount = block.GetValues().size();
    UniformValueCache& cache = m_Program->GetValueCache();
    for (const ShaderPropertyEntry& e : block.GetEntries())
    {
        // Number of floats the entry covers: a single 4 by 4 matrix takes 16, three vectors of
        // four take 12. A negative count is treated as 0.
        const size_t slots = (size_t)e.rows * e.columns * (size_t)(e.count > 0 ? e.count : 0);
        // An entry that would read past the end of the value array is skipped, and the remaining
        // entries are still applied.
        if (e.offset < 0 || (size_t)e.offset + slots > valueCount)
            continue;
        const float* data = values + e.offset;
        if (e.textureDimension != 0)
        {
            for (const TextureParameter& t : m_ProgramParams->GetTextureParams())
                if (t.name == e.name)
                {
                    TextureID texture;
                    // The texture id lies in the float array as raw bits. Copying the bytes keeps
                    // it intact, whereas a float conversion would change it.
                    memcpy(&texture, data, sizeof(texture));
                    SetTexture(kShaderFragment, t.textureUnit, t.samplerUnit, texture, t.dim, 0.0f);
                    break;
                }
            continue;
        }
        for (const ValueParameter& v : m_ProgramParams->GetValueParams())
        {
            // The column count has to match too, so a property with the same name but another
            // shape is not written.
            if (v.name != e.name || v.cols != e.columns)
                continue;
            // Sends one matrix directly, without going through the program's value cache that the
            // vectors below use.
            if (v.isMatrix && e.rows == 4 && e.columns == 4)
                GLES_CALL(m_GL, glUniformMatrix4fv, v.index, 1, GL_FALSE, data);
            else if (!v.isMatrix && e.rows == 1)
                for (int i = 0; i < e.count; ++i)
                    cache.SetVector(m_GL, v.index + i, v.dataType, v.cols, data + (size_t)i * e.columns);
            break;
        }
    }
}

TextureCombinersHandle* GfxDeviceGLES::CreateTextureCombiners(int count, const void* stages,
                                                             const Prismor::PropertySheet*, bool, bool)
{
    // One attribute per stage's texture coordinate beside position, colour and normal.
    if (count < 0 || !stages || count + 3 >= m_GL.caps.maxVertexAttributes)
        return nullptr;
    // The limit tested above works out as follows: with 16 attributes, 12 stages pass since 12 + 3
    // is below 16, and 13 are refused.
    TextureCombinersHandle* combiners = new TextureCombinersHandle();
    combiners->stageCount = count;
    const Prismor::ParserTextureStage* list = static_cast<const Prismor::ParserTextureStage*>(stages);
    // The stages are copied, so the caller's array may be released after this call. The caller
    // owns the handle and gives it back through DeleteTextureCombiners.
    combiners->stages.assign(list, list + count);
    return combiners;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle* combiners, const Prismor::PropertySheet* sheet)
{
    // Looks up textures and colours in the property sheet, then passes plain values to
    // SetTextureCombinersThreadable, which needs no sheet. Stages beyond the fourth are not
    // resolved.
    TextureCombinerTextureGLES textures[4];
    Vector4f colors[4];
    const int count = combiners ? (combiners->stageCount < 4 ? combiners->stageCount : 4) : 0;
    auto floatValue = [sheet](const Prismor::FloatVal& f) {
        // A reference to a named property wins if the sheet has it; in other cases the literal
        // stored with the stage is used.
        if (f.ref.IsValid() && sheet)
        {
            auto found = sheet->GetFloats().find(f.ref);
            if (found != sheet->GetFloats().end())
                return found->second;
        }
        return f.value;
    };
    for (int i = 0; i < count; ++i)
    {
        const Prismor::ParserTextureStage& stage = combiners->stages[(size_t)i];
        if (sheet)
        {
            auto found = sheet->GetTexEnvs().find(stage.texture);
            if (found != sheet->GetTexEnvs().end() && found->second.texEnv)
            {
                const Prismor::TexEnv& env = *found->second.texEnv;
                // The effective id takes precedence, and 0 there means that the plain texture id
                // applies.
                textures[i].texture = env.effectiveTextureID ? env.effectiveTextureID : env.textureID;
                textures[i].dim = env.dimension;
                textures[i].bias = env.mipBias;
                // x and y hold the scale, z and w the offset. A texture scale of 0.5 with a tiling
                // of 4 gives a scale of 2.
                textures[i].scaleOffset = Vector4f(env.textureScale[0] * env.tiling[0],
                                                   env.textureScale[1] * env.tiling[1], env.offset[0], env.offset[1]);
            }
        }
        const Prismor::VectorVal& c = stage.constantColor;
        colors[i] = Vector4f(floatValue(c.x), floatValue(c.y), floatValue(c.z), floatValue(c.w));
        if (sheet && c.ref.IsValid())
        {
            // A reference for the whole vector replaces the four components worked out above, but
            // just if the sheet contains it.
            auto vector = sheet->GetVectors().find(c.ref);
            if (vector != sheet->GetVectors().end())
                colors[i] = vector->second;
        }
    }
    SetTextureCombinersThreadable(combiners, textures, colors);
}

void GfxDeviceGLES::SetTextureCombinersThreadable(TextureCombinersHandle* combiners, const void* textures,
                                                  const void* values)
{
    const int maxUnits = m_GL.caps.maxTextureUnits < 8 ? m_GL.caps.maxTextureUnits : 8;
    // A null handle gives 0 stages: the fixed-function path is then used without textures.
    int count = combiners ? combiners->stageCount : 0;
    count = count < maxUnits ? count : maxUnits;
    count = count < 4 ? count : 4; // the callers' arrays hold four stages
    const TextureCombinerTextureGLES* t = static_cast<const TextureCombinerTextureGLES*>(textures);
    const Vector4f* colors = static_cast<const Vector4f*>(values);
    m_StageCount = count;
    m_LightmapMask = 0;
    for (int i = 0; i < count; ++i)
    {
        const Prismor::ParserTextureStage& stage = combiners->stages[(size_t)i];
        TextureUnitGLES& unit = m_Units[i];
        // Null textures leave the units' bindings, transforms and dimensions from an earlier call
        // in place; the combiners and colours below are still updated.
        if (t)
        {
            SetTexture(kShaderFragment, i, i, t[i].texture, t[i].dim, t[i].bias);
            unit.scaleOffset = t[i].scaleOffset;
            unit.dim = t[i].dim;
        }
        // For stages in this mask, BeforeDrawCall takes the lightmap transform in place of the
        // stage's own scale and offset.
        if (stage.usesLightmapMatrix)
            m_LightmapMask |= 1u << i;
        unit.color = colors ? colors[i] : Vector4f(0, 0, 0, 0);
        unit.colorCombiner = (uint32_t)stage.colorCombiner;
        unit.alphaCombiner = (uint32_t)stage.alphaCombiner;
    }
    // Combiners and a GLSL program exclude each other. Clearing the program makes the next draws
    // take the fixed-function path.
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    m_GL.ActiveTexture(0);
}

// The last step before each draw made by DrawBuffers and DrawNullGeometry. It binds the target,
// fills in the lighting, fog and alpha values, picks a fixed-function program if no GLSL one is
// set, sends matrices that may have changed, and finally uploads and binds constant buffers.
void GfxDeviceGLES::BeforeDrawCall()
{
    m_Framebuffers.PrepareForDraw();
    // A copy taken before the bits are cleared below; the upload decisions further down still need
    // to know what had changed.
    const uint32_t dirty = m_TransformDirty;
    if (dirty & 3)
    {
        m_WorldView = m_View * m_World;
        m_TransformDirty &= ~3u;
    }
    const FFVectorIndices& ff = FFVectors();
    auto setVector = [this](int index, const Vector4f& v) {
        // A name that was not found has index -1, and its value is dropped here, so callers need
        // no test of their own.
        if (index >= 0)
            m_BuiltinParamValues.SetVectorParam(index, v);
    };
    if (m_Lighting)
    {
        setVector(ff.emission, Vector4f(m_Material[3]));
        setVector(ff.ambient, Vector4f(m_Material[0]));
        setVector(ff.diffuse, Vector4f(m_Material[1]));
        setVector(ff.specular, Vector4f(m_Material[2]));
        setVector(ff.shininess, Vector4f(m_Shininess, m_Shininess, m_Shininess, m_Shininess));
        for (int i = 0; i < m_LightCount && ff.lightColor0 >= 0; ++i)
        {
            const Vector4f& c = m_BuiltinParamValues.GetVectorParam(kShaderVecLightColor0 + i);
            // The fixed-function slot receives half of the built-in light colour: 1.0 becomes 0.5.
            // The built-in slot itself keeps the full value.
            setVector(ff.lightColor0 + i, Vector4f(c.x * 0.5f, c.y * 0.5f, c.z * 0.5f, c.w * 0.5f));
        }
    }
    if (m_FogParams.fogMode >= 1)
    {
        setVector(ff.fogColor, m_FogParams.color);
        float a = 0.0f;
        const float range = m_FogParams.end - m_FogParams.start;
        // If start and end are almost equal, a stays 0 and the division is avoided. The linear
        // terms below then both become 0.
        if (m_FogParams.fogMode == 1 && std::fabs(range) > 0.0001f)
            a = 1.0f / range;
        const float density = m_FogParams.density;
        // For linear fog, z and w give the factor z * distance + w, which equals (end - distance)
        // / (end - start). With start 10 and end 110, z is -0.01 and w is 1.1, so a distance of 60
        // gives 0.5. For other modes both are 0.
        setVector(ff.fogParams, Vector4f(density * 1.2011224f, density * 1.442695f,
                                         m_FogParams.fogMode == 1 ? -a : 0.0f,
                                         m_FogParams.fogMode == 1 ? a * m_FogParams.end : 0.0f));
    }
    setVector(ff.alphaRef, Vector4f(m_AlphaRef, m_AlphaRef, m_AlphaRef, m_AlphaRef));
    const BuiltinMatrixParamBinding* table = nullptr;
    FixedFunctionProgramGLES* ffProgram = nullptr;
    uint32_t upload = dirty;
    if (!m_Program || !m_ProgramParams)
    {
        // Fixed-function path. The values below feed the built-in vectors, while the state
        // collected after them selects the program by key.
        setVector(ff.ffColor, Vector4f(m_FFColor));
        for (int i = 0; i < m_StageCount; ++i)
        {
            if (ff.textureEnvColor0 >= 0)
                setVector(ff.textureEnvColor0 + i, m_Units[i].color);
            if (ff.textureST0 >= 0)
                setVector(ff.textureST0 + i, (m_LightmapMask & (1u << i))
                                                 ? m_BuiltinParamValues.GetVectorParam(kShaderVecLightmapST)
                                                 : m_Units[i].scaleOffset);
        }
        // Whatever changes the generated shader has to go into this state, because the key made
        // from it is what tells programs apart. Plain values such as colours stay out, so that
        // changing them needs no other program.
        FixedFunctionStateGLES state;
        state.lighting = m_Lighting;
        state.separateSpecular = m_SeparateSpecular;
        state.colorMaterial = m_ColorMaterial;
        state.lightCount = m_LightCount;
        for (int i = 0; i < 8; ++i)
            state.lightTypes[i] = m_LightTypes[i];
        // DrawBuffers sets this flag from the channel bindings before it calls this method, so the
        // order there matters.
        state.vertexHasColor = m_VertexHasColor;
        state.stageCount = m_StageCount;
        for (int i = 0; i < m_StageCount; ++i)
        {
            state.colorCombiner[i] = m_Units[i].colorCombiner;
            state.alphaCombiner[i] = m_Units[i].alphaCombiner;
            state.textureDimension[i] = m_Units[i].dim;
        }
        state.alphaTestFunc = m_CurrentBlend ? m_CurrentBlend->sourceState.alphaTestFunc : 0;
        state.hasQcomAlphaTest = m_GL.caps.hasQcomAlphaTest;
        FixedFunctionProgramGLES* program =
            GetFixedFunctionProgram(m_GL, BuildFixedFunctionKey(state, m_FogParams.fogMode), this);
        if (!program || program->GetProgram() == 0)
            return;
        // Another program than the last draw's has not seen the current matrices: offer them all
        // with this draw; each program remembers what it holds, so only changed ones are sent.
        if (program != m_FFProgram)
        {
            upload = 7;
            BindConstantBuffers(program->GetParameters());
        }
        m_FFProgram = program;
        ffProgram = program;
        // Passes the built-in vectors collected above to the program, so it has to come after the
        // setVector calls.
        program->Apply(m_BuiltinParamValues);
        table = program->GetParameters().GetBuiltinMatrixBindings();
        SetStageMatrixBindings(kShaderVertex, table);
    }
    else
        table = m_ProgramParams->GetBuiltinMatrixBindings();
    // Sends a matrix to wherever the program wants it: a negative index means it is not used,
    // cbInfo 0 means a plain uniform, and any other cbInfo is the key of a constant buffer in
    // which index is a byte offset.
    auto uploadMatrix = [&](int index, const Matrix4x4f& m) {
        const BuiltinMatrixParamBinding& b = table[index];
        if (b.index < 0)
            return;
        if (b.cbInfo == 0)
        {
            // A fixed-function program remembers its matrices and skips equal ones. A GLSL program
            // has no such record here, so for it the dirty bits alone decide.
            if (!ffProgram || ffProgram->MatrixChanged(index, m.GetPtr(), 16))
                GLES_CALL(m_GL, glUniformMatrix4fv, b.index, 1, GL_FALSE, m.GetPtr());
        }
        else
        {
            auto found = m_ConstantBuffers.find((uint32_t)b.cbInfo);
            // 64 is the size of 16 floats. A matrix that would reach past the end of the buffer is
            // not written, and an equal one does not mark the buffer dirty, which saves an upload.
            if (found != m_ConstantBuffers.end() && (size_t)b.index + 64 <= found->second.data.size() &&
                memcmp(found->second.data.data() + b.index, m.GetPtr(), 64) != 0)
            {
                memcpy(found->second.data.data() + b.index, m.GetPtr(), 64);
                found->second.dirty = true;
            }
        }
    };
    // The combined matrix depends on world, view and projection, so a change in one of them is
    // enough.
    if (upload & 7)
        uploadMatrix(kShaderInstanceMatMVP, m_Projection * m_WorldView);
    if (upload & 3)
    {
        uploadMatrix(kShaderInstanceMatMV, m_WorldView);
        Matrix4x4f t = m_WorldView;
        t.Transpose();
        uploadMatrix(kShaderInstanceMatTransMV, t);
        Matrix4x4f inv;
        // Inverse and transpose together carry normals into view space correctly, even under
        // non-uniform scale.
        InvertMatrix4x4General3D(m_WorldView, inv);
        inv.Transpose();
        uploadMatrix(kShaderInstanceMatInvTransMV, inv);
        const BuiltinMatrixParamBinding& n = table[kShaderInstanceMatNormalMatrix];
        if (n.index >= 0)
        {
            // The same for the upper 3 by 3 part alone. It is handled apart from uploadMatrix
            // because it has 9 floats, or 36 bytes, and needs another uniform call.
            Matrix3x3f normal(m_WorldView);
            normal.InvertTranspose();
            if (n.cbInfo == 0)
            {
                if (!ffProgram || ffProgram->MatrixChanged(kShaderInstanceMatNormalMatrix, normal.GetPtr(), 9))
                    GLES_CALL(m_GL, glUniformMatrix3fv, n.index, 1, GL_FALSE, normal.GetPtr());
            }
            else
            {
                auto found = m_ConstantBuffers.find((uint32_t)n.cbInfo);
                if (found != m_ConstantBuffers.end() && (size_t)n.index + 36 <= found->second.data.size())
                {
                    memcpy(found->second.data.data() + n.index, normal.GetPtr(), 36);
                    found->second.dirty = true;
                }
            }
        }
    }
    // These two depend on the world matrix alone, so a camera change does not send them again.
    if (upload & 1)
    {
        uploadMatrix(kShaderInstanceMatM, m_World);
        Matrix4x4f inv;
        InvertMatrix4x4General3D(m_World, inv);
        uploadMatrix(kShaderInstanceMatInvM, inv);
    }
    // Dirty constant buffers are uploaded once, then bound at the binding their program gave them.
    for (auto& entry : m_ConstantBuffers)
    {
        ConstantBufferGLES& cb = entry.second;
        if (cb.dirty)
        {
            // The layer chooses the binding point for the upload and returns it, so the data call
            // has to use that target.
            const uint32_t target = m_GL.BindBufferForUpload(cb.buffer);
            GLES_CALL(m_GL, glBufferSubData, target, 0, (GLsizeiptr)cb.data.size(), cb.data.data());
            cb.dirty = false;
        }
        // A binding of -1 means the current program does not declare the buffer. One that is
        // already at the right index is not bound again.
        if (cb.binding >= 0 && cb.boundAt != cb.binding)
        {
            GLES_CALL(m_GL, glBindBufferBase, GL_UNIFORM_BUFFER, cb.binding, cb.buffer);
            cb.boundAt = cb.binding;
        }
    }
}

// Buffers.

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    IndexBufferGLES* b = new IndexBufferGLES();
    // Enters the buffer into the device's list; DeleteIndexBuffer has to take it out again before
    // freeing it.
    LinkIndexBuffer(b);
    return b;
}

void GfxDeviceGLES::UpdateIndexBuffer(IndexBuffer* b, int usage, int, uint32_t size, const void* data, uint32_t)
{
    if (!b)
        return;
    // The GL side receives the data and the usage, while size and usage are also kept on the
    // shared base object. The unnamed arguments are not used by this device.
    static_cast<IndexBufferGLES*>(b)->gl.Update(usage, size, data);
    b->size = size;
    b->usage = usage;
}

void* GfxDeviceGLES::BeginWriteIndices(IndexBuffer* b, uint32_t offset, uint32_t size)
{
    // The returned memory is for writing and must be handed back with EndWriteIndices, which is
    // told how many bytes were written. A null buffer gives null.
    return b ? static_cast<IndexBufferGLES*>(b)->gl.BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndWriteIndices(IndexBuffer* b, uint32_t bytes)
{
    if (b)
        static_cast<IndexBufferGLES*>(b)->gl.EndWrite(bytes);
}

void GfxDeviceGLES::DeleteIndexBuffer(IndexBuffer* b)
{
    if (!b)
        return;
    // Must precede the delete, or the device's list would keep a pointer to freed memory. The cast
    // selects the class that was allocated, with its GL part.
    UnlinkIndexBuffer(b);
    delete static_cast<IndexBufferGLES*>(b);
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* b = new VertexBufferGLES();
    // Vertex buffers follow the same scheme as index buffers: linked on creation, unlinked right
    // before the delete.
    LinkVertexBuffer(b);
    return b;
}

void GfxDeviceGLES::UpdateVertexBuffer(VertexBuffer* b, int usage, int, uint32_t size, const void* data, uint32_t)
{
    if (!b)
        return;
    static_cast<VertexBufferGLES*>(b)->gl.Update(usage, size, data);
    b->size = size;
    b->usage = usage;
}

void* GfxDeviceGLES::BeginWriteVertices(VertexBuffer* b, uint32_t offset, uint32_t size)
{
    return b ? static_cast<VertexBufferGLES*>(b)->gl.BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndWriteVertices(VertexBuffer* b, uint32_t bytes)
{
    if (b)
        static_cast<VertexBufferGLES*>(b)->gl.EndWrite(bytes);
}

void GfxDeviceGLES::DeleteVertexBuffer(VertexBuffer* b)
{
    if (!b)
        return;
    UnlinkVertexBuffer(b);
    delete static_cast<VertexBufferGLES*>(b);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

void GfxDeviceGLES::SetVertexAttribPointer(int location, uint32_t buffer, int kind, int components, int format,
                                           uint32_t stride, uintptr_t offset)
{
    // The values lie above the low four bits, so the code of a format can be combined with kind
    // and component count in one byte.
    static const uint8_t kTypeCode[] = {0, 16, 48, 32, 64};
    GlesStateCache& s = m_GL.State();
    const bool valid = m_GL.IsCacheValid();
    // If the cache cannot be trusted, the attribute is enabled and specified again whatever the
    // records say.
    if (!valid || !(s.enabledAttributes & (1u << location)))
    {
        GLES_CALL(m_GL, glEnableVertexAttribArray, location);
        s.enabledAttributes |= 1u << location;
    }
    // Packs the description into a byte for a quick comparison: kind in bits 0 and 1, components
    // minus 1 in bits 2 and 3, the type above. Four normalized unsigned bytes give 1 + 12 + 48 =
    // 61.
    const uint8_t code = (uint8_t)(kind | ((components - 1) << 2) | kTypeCode[format]);
    const void* pointer = (const void*)offset;
    if (valid && s.attributeCode[location] == code && s.attributePointer[location] == pointer &&
        s.attributeBuffer[location] == buffer && s.attributeStride[location] == (int32_t)stride)
        return;
    s.attributeCode[location] = code;
    s.attributePointer[location] = pointer;
    s.attributeBuffer[location] = buffer;
    s.attributeStride[location] = (int32_t)stride;
    // GL attaches the currently bound array buffer to the attribute when the pointer is set, so
    // this bind has to come first.
    m_GL.BindBuffer(1, buffer);
    static const uint32_t kTypes[] = {GL_FLOAT, 0, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    // The constant for half floats differs between ES 2 extensions and ES 3, so it comes from the
    // capabilities and the table entry stays 0.
    const uint32_t type = format == 1 ? m_GL.caps.halfFloatType : kTypes[format];
    // Kind 2 keeps integers as integers in the shader. The other call converts to float, and kind
    // 1 also maps the integer range to 0 to 1 or -1 to 1.
    if (kind == 2)
        GLES_CALL(m_GL, glVertexAttribIPointer, location, components, type, stride, pointer);
    else
        GLES_CALL(m_GL, glVertexAttribPointer, location, components, type, kind == 1, stride, pointer);
}

void GfxDeviceGLES::DisableVertexAttribute(int location)
{
    GlesStateCache& s = m_GL.State();
    // A disabled attribute keeps its cached pointer data, so enabling it later with the same
    // values needs no new pointer call.
    if (m_GL.IsCacheValid() && !(s.enabledAttributes & (1u << location)))
        return;
    s.enabledAttributes &= ~(1u << location);
    GLES_CALL(m_GL, glDisableVertexAttribArray, location);
}

void GfxDeviceGLES::SetVertexAttributes(const ShaderChannelBindings& bindings, const VertexDeclarationGLES& decl,
                                        const VertexStreamSource* streams, int streamCount,
                                        uint32_t defaultVertexCount)
{
    // One bit per location set up in this call. The final loop uses it to disable attributes left
    // over from earlier draws.
    uint32_t bound = 0;
    const int maxAttributes = m_GL.caps.maxVertexAttributes;
    for (int input = 0; input < kVertexCompCount; ++input)
    {
        const uint8_t channelIndex = bindings.sourceOfTarget[input];
        // 0xFF marks a shader input without a source channel.
        if (channelIndex == 0xFF || channelIndex >= kShaderChannelCount)
            continue;
        const ChannelInfo& channel = decl.layout.channels[channelIndex];
        if (channel.dimension == 0)
            continue;
        const int stream = channel.stream;
        // The stream number just past the caller's streams means the default stream, which
        // supplies constant data for channels a mesh does not have. It needs a vertex count to
        // size it; higher stream numbers are skipped.
        if (stream > streamCount || (stream == streamCount && defaultVertexCount == 0))
            continue;
        VertexStreamSource source;
        if (stream == streamCount)
            GetDefaultVertexStream(*this, channelIndex == 1 || channelIndex == 7 ? 1 : 0, defaultVertexCount, source);
        else
            source = streams[stream];
        if (!source.buffer)
            continue;
        const uint32_t buffer = static_cast<VertexBufferGLES*>(source.buffer)->gl.GetName();
        // Formats above 4 have no entry in the type tables of SetVertexAttribPointer, so they are
        // read as floats.
        const int format = channel.format <= 4 ? channel.format : 0;
        // Packed colours take four components whatever dimension the channel states.
        const int components = format == kChannelFormatColor ? 4 : channel.dimension;
        int location, kind;
        if (input == 3)
        {
            PrintConsole("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (input <= 2)
        {
            // Inputs 0 to 2 keep their number as location. Input 3 has none, so inputs 4 to 11
            // move down by one to locations 3 to 10, and from 12 on counting starts at 0 again:
            // input 13 goes to location 1.
            location = input;
            kind = input == 1 ? 1 : 0;
        }
        else if (input <= 11)
        {
            location = input - 1;
            kind = 0;
        }
        else
        {
            location = input - 12;
            kind = 1;
        }
        if (location >= maxAttributes)
        {
            PrintConsole("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        // Unsigned integer channels have to reach the shader unconverted, so this overrides the
        // kind chosen from the input number.
        if (format == 4)
            kind = 2;
        bound |= 1u << location;
        SetVertexAttribPointer(location, buffer, kind, components, format, source.stride, channel.offset);
    }
    // Starts at 1, so location 0 is left as it is even if nothing was bound to it.
    for (int location = 1; location < maxAttributes; ++location)
        if (!(bound & (1u << location)))
            DisableVertexAttribute(location);
}

void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ShaderChannelBindings& bindings)
{
    if (!declaration)
        return;
    // Sizes the default vertex stream. It has to cover the largest range, since the attributes are
    // set up once for all ranges.
    uint32_t maxVertices = 0;
    for (int i = 0; i < rangeCount; ++i)
        maxVertices = ranges[i].vertexCount > maxVertices ? ranges[i].vertexCount : maxVertices;
    SetVertexAttributes(bindings, *static_cast<VertexDeclarationGLES*>(declaration), streams, streamCount, maxVertices);
    // Has to be set before BeforeDrawCall, which uses it to select the fixed-function program.
    m_VertexHasColor = bindings.sourceOfTarget[kVertexCompColor] == kShaderChannelColor;
    BeforeDrawCall();
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        uint32_t n;
        if (indexBuffer)
        {
            if (m_GL.State().buffer[0] != static_cast<IndexBufferGLES*>(indexBuffer)->gl.GetName())
                m_TransformDirty = 7;
            m_GL.BindElementArrayBuffer(static_cast<IndexBufferGLES*>(indexBuffer)->gl.GetName());
            // The reserved field is passed in the place where DrawNullGeometry passes its instance
            // count.
            m_GL.DrawElements(r.topology, r.firstIndexByte, r.indexCount, 0, r.reserved);
            n = r.indexCount;
        }
        else
        {
            m_GL.DrawArrays(r.topology, r.firstVertex, r.vertexCount, r.reserved);
            n = r.vertexCount;
        }
        const int primitives = PrimitiveCount(r.topology, n);
        // Draw calls, triangles and vertices are counted per range, batches once per call: three
        // ranges add 3 draw calls and 1 batch. Instances are not multiplied in.
        ++m_Stats.drawCalls;
        m_Stats.triangles += primitives;
        m_Stats.primitives += primitives;
        m_Stats.vertices += (int32_t)r.vertexCount;
        if (i == 0)
            ++m_Stats.batches.batches;
    }
    // The buffers are marked after the last range has been drawn, once per call and not per range.
    if (indexBuffer)
        static_cast<IndexBufferGLES*>(indexBuffer)->gl.MarkUsed();
    for (int i = 0; i < streamCount; ++i)
        if (streams[i].buffer)
            static_cast<VertexBufferGLES*>(streams[i].buffer)->gl.MarkUsed();
}

void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    // No vertex attributes are set up here, so those of the previous draw stay as they are; the
    // shader is expected to produce its positions without them. The draw is not added to the
    // statistics.
    BeforeDrawCall();
    m_GL.DrawArrays(topology, 0, (uint32_t)vertexCount, (uint32_t)instanceCount);
}

// Render surfaces.

RenderSurfaceBase* GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                           int depth, int dim, int format, uint32_t flags)
{
    RenderSurfaceGLES* s = new RenderSurfaceGLES();
    s->textureID = texture;
    s->width = width;
    s->height = height;
    // The sample count is kept between 1 and the device limit: 0 becomes 1, and 8 on a device with
    // a limit of 4 becomes 4.
    s->samples = samples < 1 ? 1 : samples > m_GL.caps.maxSamples ? m_GL.caps.maxSamples : samples;
    s->colorSurface = true;
    s->flags = flags;
    s->dim = dim;
    (void)depth;
    // Such a surface carries just its size, flags and sample count. Its internal format is left at
    // the default, and no GL object is made.
    if (flags & kSurfaceNoStorage)
        return s;
    s->internalFormat = GetRenderTextureInternalFormat(format);
    uint32_t pixelFormat = GL_RGBA, pixelType = GL_UNSIGNED_BYTE;
    GetPixelFormatAndType(m_GL.caps, s->internalFormat, &pixelFormat, &pixelType);
    // With a texture id the storage is the texture itself, at one sample per pixel. Otherwise a
    // renderbuffer is made, and only there does the sample count take effect.
    if (texture)
    {
        TextureGLES& t = TextureFor(texture, dim);
        t.width = width;
        t.height = height;
        // Recording size and format here lets later code treat the render target like any uploaded
        // texture.
        t.internalFormat = s->internalFormat;
        m_GL.BindTextureOnUnit(0, t.name, dim);
        const uint32_t upload = GetUploadInternalFormat(m_GL.caps, s->internalFormat);
        // A cube map has to get storage for all six faces, or GL regards it as incomplete.
        if (dim == kTexDimCUBE)
            for (int face = 0; face < 6; ++face)
                GLES_CALL(m_GL, glTexImage2D, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, upload, width, height, 0,
                          pixelFormat, pixelType, nullptr);
        else
            GLES_CALL(m_GL, glTexImage2D, GL_TEXTURE_2D, 0, upload, width, height, 0, pixelFormat, pixelType, nullptr);
        const uint32_t target = m_GL.TextureTarget(dim);
        // Only level 0 exists at this point, and GL's default minification filter expects mipmaps.
        // Without this change the texture would be incomplete and could not be sampled.
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
    {
        s->renderbuffer = m_GL.CreateRenderbuffer(s->samples, s->internalFormat, width, height);
    }
    return s;
}

RenderSurfaceBase* GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                           int dim, int depthFormat, uint32_t flags)
{
    RenderSurfaceGLES* s = new RenderSurfaceGLES();
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = samples < 1 ? 1 : samples > m_GL.caps.maxSamples ? m_GL.caps.maxSamples : samples;
    s->colorSurface = false;
    s->flags = flags;
    s->dim = dim;
    s->depthKind = depthFormat;
    if ((flags & kSurfaceNoStorage) || depthFormat == 0)
    {
        // Depth format 0 asks for no depth buffer. Setting the flag makes HasStorage report that,
        // so depth tests and clears are switched off for this target.
        s->flags |= kSurfaceNoStorage;
        return s;
    }
    const GlesCaps& c = m_GL.caps;
    // Format 2 prefers packed 24-bit depth with stencil, then 24-bit depth without stencil, then
    // 16-bit depth. Other formats get 16 bits at once.
    s->internalFormat = depthFormat == 2 && c.hasPackedDepthStencil ? GL_DEPTH24_STENCIL8
                        : depthFormat == 2 && c.hasDepth24          ? GL_DEPTH_COMPONENT24
                                                                    : GL_DEPTH_COMPONENT16;
    if (texture)
    {
        TextureGLES& t = TextureFor(texture, kTexDim2D);
        uint32_t pixelFormat = 0, pixelType = 0;
        GetPixelFormatAndType(c, s->internalFormat, &pixelFormat, &pixelType);
        m_GL.BindTextureOnUnit(0, t.name, kTexDim2D);
        GLES_CALL(m_GL, glTexImage2D, GL_TEXTURE_2D, 0, GetUploadInternalFormat(c, s->internalFormat), width, height,
                  0, pixelFormat, pixelType, nullptr);
        // Nearest filtering also avoids the default filter that needs mipmaps, as this texture has
        // level 0 alone.
        GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Shadow maps compare in the sampler.
        if ((flags & 8) && (s->samples <= 1))
        {
            GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            // A lookup passes where the reference depth is less than or equal to the stored depth,
            // that is, where the point is not behind the recorded surface.
            GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    else
    {
        s->renderbuffer = m_GL.CreateRenderbuffer(s->samples, s->internalFormat, width, height);
    }
    return s;
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (!surface)
        return;
    // Framebuffers that refer to the surface go first, then the GL storage, then the object. This
    // step also switches to the back buffer if the surface is part of the current target.
    m_Framebuffers.DestroySurface(surface);
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
    // A surface made on a texture owns it, so the texture and its record disappear with the
    // surface.
    if (s->textureID)
        DeleteTexture(s->textureID);
    m_GL.DeleteRenderbuffer(s->renderbuffer);
    // The back-buffer surfaces are members of the framebuffer layer and were not allocated on
    // their own. The caller's pointer is cleared in either case.
    if (!s->backBuffer)
        delete s;
    surface = nullptr;
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetDesc& targets)
{
    FramebufferKeyGLES key;
    // Negative counts become 0, and larger ones are cut to the number of slots in the key.
    key.colorCount = targets.colorCount < 0 ? 0 : targets.colorCount > kMaxSupportedRenderTargets
                                                      ? kMaxSupportedRenderTargets
                                                      : targets.colorCount;
    for (int i = 0; i < key.colorCount; ++i)
        key.color[i] = targets.color[i];
    key.depth = targets.depth;
    key.mipLevel = targets.mipLevel;
    key.cubeFace = targets.cubemapFace;
    // The back-buffer surfaces stand for the back-buffer key itself.
    if (key.colorCount == 1 && key.color[0] == GetBackBufferColorSurface() && key.color[0])
        key = m_Framebuffers.BackBufferKey();
    // A request for the target that is already current ends here: the load and store actions
    // passed with it are not applied, and the viewport is not reset.
    const FramebufferKeyGLES& current = m_Framebuffers.CurrentKey();
    if (!(key < current) && !(current < key))
        return;
    // The actions are stored in the surfaces themselves. PrepareForDraw uses the load actions when
    // the target is bound, FlushPendingStores the store actions when it is left.
    for (int i = 0; i < key.colorCount; ++i)
        if (key.color[i])
        {
            key.color[i]->loadAction = targets.colorLoadAction[i];
            key.color[i]->storeAction = targets.colorStoreAction[i];
        }
    if (key.depth)
    {
        key.depth->loadAction = targets.depthLoadAction;
        key.depth->storeAction = targets.depthStoreAction;
    }
    ++m_Stats.renderTargetChanges;
    m_Framebuffers.SetRenderTarget(key);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!source || !destination || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const RenderSurfaceGLES* src = static_cast<const RenderSurfaceGLES*>(source);
    const TextureGLES* texture = FindTexture(destination->textureID);
    // The source has to be a renderbuffer, since multisampled colour is kept in one, and the
    // destination needs a texture to receive the result.
    if (!src->renderbuffer || src->renderbuffer == kGlNoObject || !texture || !texture->name)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Binds a target that is still pending, so that the framebuffer read in the next line is the
    // current one. The resolve reads from that framebuffer, so source has to be part of the
    // current target.
    m_Framebuffers.PrepareForDraw();
    const uint32_t bound = m_Framebuffers.BoundFramebuffer();
    const uint32_t target = m_Framebuffers.GetFramebufferForColor(destination);
    m_GL.ResolveMultisample(bound, target, destination->width, destination->height, 0);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* depth)
{
    if (!depth || !m_GL.caps.hasBlitFramebuffer || !FindTexture(depth->textureID))
        return;
    m_Framebuffers.PrepareForDraw();
    // A key with depth alone gives a framebuffer into which just the depth can be copied. As with
    // colour, the data comes from the bound framebuffer, and the first argument is not used.
    FramebufferKeyGLES key;
    key.depth = depth;
    const uint32_t target = m_Framebuffers.GetFramebufferForKey(key);
    m_GL.ResolveMultisample(m_Framebuffers.BoundFramebuffer(), target, depth->width, depth->height, 1);
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(m_Framebuffers.CurrentKey().color[0]);
    int format = 0;
    if (s && !s->backBuffer)
    {
        // Pairs of a GL internal format and the engine's number for it, searched for surfaces that
        // are not the back buffer. GL_RGB565, for example, gives 4; a format not listed gives 0.
        static const uint32_t kFormats[][2] = {{GL_BGRA8_EXT, 20}, {GL_RGBA4, 5}, {GL_RGB5_A1, 6}, {GL_RGB10_A2, 8},
                                               {GL_RGBA32I, 17}, {GL_RG32I, 18}, {GL_R32I, 19}, {GL_RGB565, 4},
                                               {GL_RGBA32F, 11}, {GL_RGBA16F, 2}, {GL_R8, 16}, {GL_R16F, 15},
                                               {GL_R32F, 14}, {GL_RG16F, 13}, {GL_RG32F, 12}};
        for (const auto& f : kFormats)
            if (f[0] == s->internalFormat)
                format = (int)f[1];
    }
    else if (s)
    {
        const GlesCaps& c = m_GL.caps;
        // The back buffer has no internal format to look up, so its bits per channel decide: 4, 4,
        // 4, 4 gives 5; 5, 6, 5, 0 gives 4; 5, 5, 5, 1 gives 6; other layouts give 0.
        const int bits[4] = {c.backBufferBits[0], c.backBufferBits[1], c.backBufferBits[2], c.backBufferBits[3]};
        if (bits[0] == 4 && bits[1] == 4 && bits[2] == 4 && bits[3] == 4)
            format = 5;
        else if (bits[0] == 5 && bits[1] == 6 && bits[2] == 5 && bits[3] == 0)
            format = 4;
        else if (bits[0] == 5 && bits[1] == 5 && bits[2] == 5 && bits[3] == 1)
            format = 6;
    }
    // Falls back to format 0 if the device cannot render to the one found.
    return format >= 0 && format < 32 && m_GL.caps.supportsRenderTextureFormat[format] ? format : 0;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // Format 2 is the one paired with GL_RGBA16F in the table of GetDefaultRTFormat.
    return m_GL.caps.supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface)
        m_Framebuffers.DiscardContents(surface);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Framebuffers.CurrentKey().color[index] : nullptr;
}
RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const { return m_Framebuffers.CurrentKey().depth; }
int GfxDeviceGLES::GetActiveRenderTargetCount() const { return m_Framebuffers.CurrentKey().colorCount; }
int GfxDeviceGLES::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* s = m_Framebuffers.CurrentKey().color[0];
    // Reads the first colour surface, so a target with depth alone reports 0, as does the height
    // below.
    return s ? s->width : 0;
}
int GfxDeviceGLES::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* s = m_Framebuffers.CurrentKey().color[0];
    return s ? s->height : 0;
}

// Textures.

TextureGLES& GfxDeviceGLES::TextureFor(TextureID texture, int dim)
{
    // Creates the record if the id is new, unlike FindTexture, which leaves the table unchanged
    // and returns null.
    TextureGLES& t = m_Textures[texture];
    if (!t.name || t.name == kGlNoObject)
    {
        GLES_CALL(m_GL, glGenTextures, 1, &t.name);
        // The dimension is stored when a name is generated. An existing texture keeps its own,
        // whatever the caller passes.
        t.dim = dim;
        // Tells the base class about the new GL name, so lookups from a native texture agree with
        // this table.
        GfxDevice::RegisterNativeTexture(texture, (intptr_t)t.name);
    }
    return t;
}

const TextureGLES* GfxDeviceGLES::FindTexture(TextureID texture) const
{
    auto found = m_Textures.find(texture);
    return found == m_Textures.end() ? nullptr : &found->second;
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureGLES* t = FindTexture(texture);
    return t ? (void*)(uintptr_t)t->name : nullptr;
}

int32_t GfxDeviceGLES::GetNativeTextureID(TextureID texture)
{
    const TextureGLES* t = FindTexture(texture);
    // An id without a record here is passed to the base class, which may know it from elsewhere.
    return t ? (int32_t)t->name : GfxDevice::GetNativeTextureID(texture);
}

TextureGLES& GfxDeviceGLES::TextureForUpload(TextureID texture, int dim, int format, int width, int height, int depth,
                                           int mipCount)
{
    TextureGLES& t = TextureFor(texture, dim);
    // Immutable storage cannot change shape: a texture re-uploaded with another size, format or
    // level count gets a fresh GL name.
    const bool reshaped = t.width != 0 && (t.width != width || t.height != height || t.depth != depth ||
                                           t.format != format || t.mipCount != mipCount || t.dim != dim);
    // External textures keep their name even if the shape differs, because it belongs to someone
    // else. Without immutable storage the old name can simply be given new storage.
    if (reshaped && !t.external && m_GL.caps.hasTextureStorage)
    {
        m_GL.DeleteTexture(t.name);
        // The zero name makes TextureFor generate and register a new one in the same record, which
        // t still refers to. A texture uploaded at 256 by 256 and again at 512 by 512 gets its
        // second name here.
        t.name = 0;
        TextureFor(texture, dim);
    }
    // Updated after the comparison above, which needs the previous shape.
    t.dim = dim;
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.format = format;
    t.mipCount = mipCount;
    return t;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int dataSize, int width,
                                    int height, int format, int mipCount, uint32_t, int, int colorSpace)
{
    (void)dim;
    if (!texture || width <= 0 || height <= 0 || dataSize < 0)
        return;
    // A count of 0 or less is treated as the base level alone.
    mipCount = mipCount < 1 ? 1 : mipCount;
    TextureGLES& t = TextureForUpload(texture, kTexDim2D, format, width, height, 1, mipCount);
    // The size is passed twice: once as the total and once as the size of one face. For a 2D
    // texture the two are equal; UploadTextureCube passes different ones.
    UploadTexture(m_GL, t.name, kTexDim2D, format, data, (size_t)dataSize, (size_t)dataSize, width, height, 1, mipCount,
                  colorSpace == 1 || colorSpace == 2);
    t.internalFormat = GetTextureInternalFormat(m_GL.caps, GetUploadFormat(m_GL.caps, format), colorSpace != 0);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                           int y, int width, int height, int format, int colorSpace)
{
    if (!texture || dataSize < 0)
        return;
    // Creates an empty record if the texture is unknown but does not store a size or format, so a
    // full upload should come first to give the region something to go into.
    TextureGLES& t = TextureFor(texture, kTexDim2D);
    UploadTextureRegion(m_GL, t.name, format, data, (size_t)dataSize, mipLevel, x, y, width, height,
                        colorSpace == 1 || colorSpace == 2);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int, int faceDataSize, int size,
                                      int format, int mipCount, uint32_t, int colorSpace)
{
    if (!texture || size <= 0 || faceDataSize < 0)
        return;
    mipCount = mipCount < 1 ? 1 : mipCount;
    TextureGLES& t = TextureForUpload(texture, kTexDimCUBE, format, size, size, 1, mipCount);
    // The total is six times the size of a face: 4096 bytes per face make 24576. Without data the
    // total is 0.
    UploadTexture(m_GL, t.name, kTexDimCUBE, format, data, data ? (size_t)faceDataSize * 6 : 0, (size_t)faceDataSize,
                  size, size, 1, mipCount, colorSpace == 1 || colorSpace == 2);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t)
{
    // On devices without 3D textures the upload is ignored, and no record is created.
    if (!texture || !m_GL.caps.has3DTextures || width <= 0 || height <= 0 || depth <= 0 || dataSize < 0)
        return;
    mipCount = mipCount < 1 ? 1 : mipCount;
    TextureGLES& t = TextureForUpload(texture, kTexDim3D, format, width, height, depth, mipCount);
    UploadTexture(m_GL, t.name, kTexDim3D, format, data, (size_t)dataSize, (size_t)dataSize, width, height, depth,
                  mipCount, false);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    auto found = m_Textures.find(texture);
    // An unknown id is ignored, so surfaces can pass their texture here without checking whether
    // GL ever made one.
    if (found == m_Textures.end())
        return;
    m_GL.DeleteTexture(found->second.name);
    GfxDevice::UnregisterNativeTexture(texture);
    m_Textures.erase(found);
}

void GfxDeviceGLES::SetTexture(int, int unit, int samplerUnit, TextureID texture, int dim, float)
{
    if (unit < 0 || unit >= m_GL.caps.maxTextureUnits)
        return;
    // An unknown texture binds 0, which clears the unit instead of leaving the last one there. A
    // known texture uses its recorded dimension, and the argument counts only for unknown ones,
    // with 2 replacing values outside 2 to 4.
    const TextureGLES* t = FindTexture(texture);
    m_GL.BindTextureOnUnit(unit, t ? t->name : 0, t ? t->dim : (dim >= 2 && dim <= 4 ? dim : 2));
    (void)samplerUnit;
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dim, const GLTextureSettings& settings, uint32_t flags)
{
    TextureGLES& t = TextureFor(texture, dim >= 2 && dim <= 4 ? dim : kTexDim2D);
    // Parameters belong to the bound texture, so it is bound to unit 0. That replaces whatever the
    // unit held before.
    m_GL.BindTextureOnUnit(0, t.name, t.dim);
    const uint32_t target = m_GL.TextureTarget(t.dim);
    const uint32_t wrap = settings.wrapMode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_S, wrap);
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_T, wrap);
    if (m_GL.caps.has3DTextures)
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_R, wrap);
    // Flag 1: the texture has mipmaps (otherwise the record's mip count decides).
    const bool mips = (flags & 1) || t.mipCount > 1;
    // Filter 0 is nearest, 1 bilinear and 2 trilinear; values outside that are clamped.
    int filter = settings.filterMode < 0 ? 0 : settings.filterMode > 2 ? 2 : settings.filterMode;
    // Trilinear filtering needs mipmaps. Without them it becomes bilinear.
    if (filter == 2 && !mips)
        filter = 1;
    // The first table is for textures without mipmaps. A mipmap filter there would make the
    // texture incomplete, and sampling it would not return its contents.
    static const uint32_t kMin[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    static const uint32_t kMinMip[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MIN_FILTER, mips ? kMinMip[filter] : kMin[filter]);
    // The requested level is limited to what the device offers: 16 with a maximum of 8 sets 8. A
    // value of 0 or less leaves the parameter unchanged.
    if (m_GL.caps.hasAnisotropicFiltering && settings.aniso > 0)
        GLES_CALL(m_GL, glTexParameteri, target, 0x84FE,
                  settings.aniso < m_GL.caps.maxAnisotropy ? settings.aniso : m_GL.caps.maxAnisotropy);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTex)
{
    TextureGLES& t = m_Textures[texture];
    t.name = (uint32_t)nativeTex;
    // Marks the name as not owned: the device destructor does not delete it, and TextureForUpload
    // does not replace it when the shape changes.
    t.external = true;
    GfxDevice::RegisterNativeTexture(texture, nativeTex);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture stays alive: its owner deletes it.
    m_Textures.erase(texture);
    GfxDevice::UnregisterNativeTexture(texture);
}

// Debug names.

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    if (const TextureGLES* t = FindTexture(texture))
        m_GL.SetObjectLabel(8, t->name, 0, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(surface);
    if (!s || !HasStorage(s))
        return;
    // Without a texture the storage is a renderbuffer and gets the label itself; otherwise the
    // texture is labelled.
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

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // A program whose GL object is 0 (an empty stage) has nothing to label.
    if (program && program->m_ProgramType == kGlslProgramKind)
        if (const GLuint object = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram())
            m_GL.SetObjectLabel(2, object, 0, name);
}

// Readback.

void GfxDeviceGLES::ReadPixels(int x, int y, int width, int height, uint8_t* rgba32)
{
    // Makes the current target active, so pixels come from it even if nothing has been drawn since
    // it was chosen. The buffer needs width * height * 4 bytes.
    m_Framebuffers.PrepareForDraw();
    m_GL.BindFramebuffer(1, m_Framebuffers.BoundFramebuffer());
    GLES_CALL(m_GL, glReadPixels, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
}

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    ReadPixels(x, y, width, height, rgba32);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY)
{
    // The destination is the texture code's image view; only its inline accessors are used.
    const ImageReference* view = static_cast<const ImageReference*>(image);
    // The destination position must not be negative, as the clipping below handles just the right
    // and bottom edges.
    if (!view || !view->GetImageData() || width <= 0 || height <= 0 || destX < 0 || destY < 0)
        return false;
    const int format = view->GetFormat();
    // Formats not listed are refused, since the copy loop below has no conversion for them.
    int bytesPerPixel;
    switch (format)
    {
    case kTexFormatAlpha8: bytesPerPixel = 1; break;
    case kTexFormatRGB24: bytesPerPixel = 3; break;
    case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGRA32: bytesPerPixel = 4; break;
    default: return false;
    }
    // Never write outside the view.
    if (destX + width > view->GetWidth())
        width = view->GetWidth() - destX;
    if (destY + height > view->GetHeight())
        height = view->GetHeight() - destY;
    if (width <= 0 || height <= 0)
        return false;
    m_Framebuffers.PrepareForDraw();
    m_GL.BindFramebuffer(1, m_Framebuffers.BoundFramebuffer());
    // Rows are packed without padding, which the size and offset calculations below rely on.
    GLES_CALL(m_GL, glPixelStorei, GL_PACK_ALIGNMENT, 1);
    // If format, width and row size all match, GL can write straight into the view. The full width
    // also implies that destX is 0, because destX + width was clipped to the view.
    if (format == kTexFormatRGBA32 && view->GetWidth() == width && view->GetRowBytes() == width * 4)
    {
        GLES_CALL(m_GL, glReadPixels, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, view->GetRowPtr(destY));
        return true;
    }
    // Other formats go through a temporary RGBA copy, because GL ES guarantees reading as RGBA
    // bytes but not in the layouts needed here.
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    GLES_CALL(m_GL, glReadPixels, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* in = pixels.data() + (size_t)row * width * 4;
        // Uses the view's own row address for each row, so a view with padding between its rows is
        // filled correctly.
        uint8_t* out = view->GetRowPtr(destY + row) + (size_t)destX * bytesPerPixel;
        for (int i = 0; i < width; ++i, in += 4, out += bytesPerPixel)
            switch (format)
            {
            case kTexFormatAlpha8: out[0] = in[3]; break;
            case kTexFormatRGB24: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; break;
            case kTexFormatRGBA32: memcpy(out, in, 4); break;
            case kTexFormatARGB32: out[0] = in[3]; out[1] = in[0]; out[2] = in[1]; out[3] = in[2]; break;
            default: out[0] = in[2]; out[1] = in[1]; out[2] = in[0]; out[3] = in[3]; break;
            }
    }
    return true;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                          int height)
{
    // The back buffer has no texture to copy into.
    if (!color || color->backBuffer)
        return;
    const TextureGLES* t = FindTexture(color->textureID);
    if (!t)
        return;
    m_Framebuffers.PrepareForDraw();
    // The read binding is changed below and the draw binding may be too, so both are remembered.
    const uint32_t draw = m_GL.GetFramebufferBinding(0), read = m_GL.GetFramebufferBinding(1);
    const RenderSurfaceBase* source = m_Framebuffers.ActiveKey().color[0];
    RenderSurfaceBase* resolve = nullptr;
    m_GL.BindFramebuffer(1, m_Framebuffers.BoundFramebuffer());
    // A multisampled source cannot be copied from: resolve it first.
    if (source && source->samples > 1 && m_GL.caps.hasBlitFramebuffer)
    {
        // If the whole source is wanted, the resolve writes straight into the destination and no
        // copy follows.
        if (x == 0 && y == 0 && width == source->width && height == source->height)
        {
            m_GL.ResolveMultisample(m_Framebuffers.BoundFramebuffer(), m_Framebuffers.GetFramebufferForColor(color),
                                    width, height, 0);
            m_GL.BindFramebuffer(1, read);
            return;
        }
        // A part of the source takes two steps: resolve all of it into a temporary single-sample
        // surface, then copy the rectangle from there. The surface gets a new texture id, which is
        // removed together with it below.
        resolve = CreateRenderColorSurface(CreateTextureID(), source->width, source->height, 1, 0, kTexDim2D, 0, 0);
        const uint32_t resolved = m_Framebuffers.GetFramebufferForColor(resolve);
        m_GL.ResolveMultisample(m_Framebuffers.BoundFramebuffer(), resolved, source->width, source->height, 0);
        // The copy reads from the read binding, so it has to point at the resolved image and no
        // longer at the multisampled one.
        m_GL.BindFramebuffer(1, resolved);
    }
    m_GL.BindTextureOnUnit(0, t->name, kTexDim2D);
    // Copies the rectangle at x, y of the read framebuffer to the corner 0, 0 of the texture's
    // level 0.
    GLES_CALL(m_GL, glCopyTexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    m_GL.BindFramebuffer(1, read);
    if (resolve)
    {
        // The draw binding is put back first. Destroying the surface then removes its framebuffer,
        // its texture and the object.
        m_GL.BindFramebuffer(0, draw);
        DestroyRenderSurface(resolve);
    }
}

// The dynamic vertex buffer: one growing vertex and index buffer, refilled per chunk.
namespace
{
// The calls belong in a fixed order: GetChunk hands out memory, the caller fills it, ReleaseChunk
// uploads what was written, and DrawChunk draws it, more than once if wanted. The next GetChunk
// overwrites the previous chunk.
class DynamicVBOGLES : public DynamicVBO
{
public:
    explicit DynamicVBOGLES(GfxDeviceGLES& device) : m_Device(device) {}
    ~DynamicVBOGLES() override
    {
        // Either buffer may still be null if it was never needed; the delete methods of the device
        // ignore null.
        m_Device.DeleteVertexBuffer(m_VB);
        m_Device.DeleteIndexBuffer(m_IB);
    }
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  uint16_t** outIndices) override
    {
        // An empty chunk is refused, and the output pointers are not set in that case.
        if (vertexCount == 0 || stride == 0)
            return false;
        m_Stride = stride;
        m_Topology = topology;
        // The memory lives in these vectors, so pointers from an earlier GetChunk become invalid
        // when a larger chunk makes them reallocate.
        m_Vertices.resize((size_t)stride * vertexCount);
        m_Indices.resize(indexCount);
        *outVertices = m_Vertices.data();
        if (outIndices)
            *outIndices = indexCount ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        // The caller may write less than it asked for. Just the written part is uploaded and
        // drawn.
        m_VertexCount = verticesWritten;
        m_IndexCount = indicesWritten;
        // With 0 vertices nothing is uploaded, and DrawChunk returns early because it tests the
        // count stored above.
        if (!verticesWritten)
            return;
        // The GL-side buffers are created on first use and then reused for each chunk; the index
        // buffer is made only once a chunk has indices.
        if (!m_VB)
            m_VB = m_Device.CreateVertexBuffer();
        m_Device.UpdateVertexBuffer(m_VB, 2, 0, verticesWritten * m_Stride, m_Vertices.data(), 0);
        if (indicesWritten)
        {
            if (!m_IB)
                m_IB = m_Device.CreateIndexBuffer();
            // Indices are 16 bits wide, so 6 of them take 12 bytes.
            m_Device.UpdateIndexBuffer(m_IB, 2, 0, indicesWritten * 2, m_Indices.data(), 0);
        }
    }
    void DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration) override
    {
        if (!m_VertexCount || !declaration)
            return;
        VertexStreamSource stream = {m_VB, m_Stride};
        int topology = m_Topology;
        uint32_t count = m_IndexCount ? m_IndexCount : m_VertexCount;
        DrawBuffersRange range = {topology, 0, m_IndexCount, 0, 0, m_VertexCount, 1};
        (void)count;
        // Without indices a null index buffer is passed, which makes DrawBuffers draw the vertices
        // in order.
        m_Device.DrawBuffers(m_IndexCount ? m_IB : nullptr, &stream, 1, &range, 1, declaration, bindings);
    }

private:
    // The device has to outlive this object, which deletes its buffers through it. The device's
    // destructor therefore deletes the dynamic buffer near its start.
    GfxDeviceGLES& m_Device;
    VertexBuffer* m_VB = nullptr;
    IndexBuffer* m_IB = nullptr;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_Stride = 0, m_VertexCount = 0, m_IndexCount = 0;
    int m_Topology = 0;
};
} // namespace

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO() { return new DynamicVBOGLES(*this); }
