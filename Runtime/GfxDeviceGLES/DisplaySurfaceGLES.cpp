/*
 * Builds, rebuilds and presents the surface of a display: a system surface sized by the drawable,
 * a target texture when the rendering size differs, and a multisampled framebuffer when samples
 * ask for it. RecreateSurfaceGLES finds what is stale and remakes it in the order system, target,
 * depth, engine surfaces, because later steps read the GL names that earlier ones left in the
 * struct. Within a frame, StartFrameRenderingGLES sets the back buffer, PreparePresentGLES moves
 * the pixels from multisampled to target to system surface, and PresentGLES hands them to the
 * context. The main display and its hooks are shared file-level pointers.
 */
#include "Runtime/GfxDeviceGLES/DisplaySurfaceGLES.h"

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Borrowed, not owned: clear it through SetMainDisplaySurfaceGLES(nullptr) before the surface is
// destroyed, since PresentMainDisplayGLES dereferences it.
VeltoDisplaySurfaceGLES* s_MainDisplay = nullptr;
DisplayPresentedCallbackGLES s_Presented = nullptr;
ScreenshotPendingGLES s_ScreenshotPending = nullptr;
CaptureScreenshotGLES s_CaptureScreenshot = nullptr;

// Without separate read and draw framebuffers, GL_FRAMEBUFFER is the one valid bind point, so
// attachment calls must name it instead.
uint32_t DrawTarget(const GlesCaps& caps) { return caps.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER; }

void CreateSystemSurface(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    GlLayerGLES& gl = device.GetGL();
    gl.DeleteFramebuffer(s.systemFramebuffer);
    gl.DeleteRenderbuffer(s.systemColorRenderbuffer);
    s.systemFramebuffer = s.systemColorRenderbuffer = 0;
    s.drawable->opaque = true;
    s.colorFormat = GL_RGBA8;
    // Set before the early return, so a window also counts as made although both of its GL names
    // stay 0.
    s.systemSurfaceMade = true;
    if (s.drawable->IsWindowed())
        return; // the window is framebuffer 0
    GLES_CALL(gl, glGenRenderbuffers, 1, &s.systemColorRenderbuffer);
    GLES_CALL(gl, glBindRenderbuffer, GL_RENDERBUFFER, s.systemColorRenderbuffer);
    // The call takes no renderbuffer name: the storage goes to the one bound just above, so the
    // bind must come first.
    s.context->RenderbufferStorageFromDrawable(s.drawable);
    GLES_CALL(gl, glGenFramebuffers, 1, &s.systemFramebuffer);
    // The first argument picks the binding: 0 is draw and 1 is read, the same mapping Discard
    // uses.
    gl.BindFramebuffer(0, s.systemFramebuffer);
    GLES_CALL(gl, glFramebufferRenderbuffer, DrawTarget(gl.caps), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
              s.systemColorRenderbuffer);
}

void DestroyTargetSurface(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    GlLayerGLES& gl = device.GetGL();
    if (s.targetTextureID)
    {
        // Unregister before the GL texture is deleted, so that the identifier does not refer to a
        // dead name.
        device.UnregisterNativeTexture(s.targetTextureID);
        s.targetTextureID = 0;
    }
    gl.DeleteTexture(s.targetColorTexture);
    gl.DeleteFramebuffer(s.targetFramebuffer);
    gl.DeleteFramebuffer(s.msaaFramebuffer);
    gl.DeleteRenderbuffer(s.msaaColorRenderbuffer);
    // The zeros carry meaning: later code picks the engine's framebuffer by testing which of these
    // names is not 0.
    s.targetColorTexture = s.targetFramebuffer = s.msaaFramebuffer = s.msaaColorRenderbuffer = 0;
}

// Both parts are optional. With equal sizes and at most one sample nothing is made here, the names
// stay 0 and the engine renders straight into the system surface. A 40x30 drawable with a
// requested 20x15 gets a 20x15 texture.
void CreateTargetSurface(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    DestroyTargetSurface(device, s);
    GlLayerGLES& gl = device.GetGL();
    const uint32_t target = DrawTarget(gl.caps);
    if (s.targetWidth != s.systemWidth || s.targetHeight != s.systemHeight)
    {
        GLES_CALL(gl, glGenTextures, 1, &s.targetColorTexture);
        gl.BindTextureOnUnit(0, s.targetColorTexture, kTexDim2D);
        // The default minifying filter expects mipmaps. This texture has level 0 alone, so it
        // would be incomplete and sample as black without this line.
        GLES_CALL(gl, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GLES_CALL(gl, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLES_CALL(gl, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GLES_CALL(gl, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GLES_CALL(gl, glTexImage2D, GL_TEXTURE_2D, 0, GL_RGBA, s.targetWidth, s.targetHeight, 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, nullptr);
        GLES_CALL(gl, glGenFramebuffers, 1, &s.targetFramebuffer);
        gl.BindFramebuffer(0, s.targetFramebuffer);
        GLES_CALL(gl, glFramebufferTexture2D, target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.targetColorTexture, 0);
        // The blitter finds the texture by an engine identifier.
        s.targetTextureID = device.CreateTextureID();
        device.RegisterNativeTexture(s.targetTextureID, s.targetColorTexture);
    }
    if (gl.caps.hasMultisampling && s.msaaSamples > 1)
    {
        // The buffer has the target's size because a multisampled resolve cannot scale; any
        // scaling is left to the blitter afterwards.
        s.msaaColorRenderbuffer = gl.CreateRenderbuffer(s.msaaSamples, s.colorFormat, s.targetWidth, s.targetHeight);
        GLES_CALL(gl, glGenFramebuffers, 1, &s.msaaFramebuffer);
        gl.BindFramebuffer(0, s.msaaFramebuffer);
        GLES_CALL(gl, glFramebufferRenderbuffer, target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msaaColorRenderbuffer);
    }
}

void CreateDepthBuffer(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    GlLayerGLES& gl = device.GetGL();
    gl.DeleteRenderbuffer(s.depthRenderbuffer);
    s.depthRenderbuffer = 0;
    s.depthFormat = 0;
    if (s.disableDepthAndStencil)
        return;
    // Without packed formats the buffer holds depth only, and CreateEngineSurfaces then leaves the
    // stencil attachment empty.
    s.depthFormat = gl.caps.hasPackedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    // Must agree with the colour buffer's sample count, or the framebuffer is incomplete. Requests
    // of 0 and 1 both give 1 here.
    const int samples = gl.caps.hasMultisampling && s.msaaSamples > 1 ? s.msaaSamples : 1;
    s.depthRenderbuffer = gl.CreateRenderbuffer(samples, s.depthFormat, s.targetWidth, s.targetHeight);
}

// Describes the framebuffer the engine draws into as a colour and a depth surface, and attaches
// the depth buffer to it. It has to run after the other Create functions, and again whenever one
// of them replaced a GL object.
void CreateEngineSurfaces(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    GlLayerGLES& gl = device.GetGL();
    const uint32_t target = DrawTarget(gl.caps);
    uint32_t framebuffer;
    RenderSurfaceGLES color;
    color.width = (int32_t)s.targetWidth;
    color.height = (int32_t)s.targetHeight;
    color.internalFormat = s.colorFormat;
    color.samples = s.msaaFramebuffer ? s.msaaSamples : 1;
    // The order of preference is multisampled, then target, then system. RecreateSurfaceGLES and
    // StartFrameRenderingGLES repeat this choice, so the three must change together.
    if (s.msaaFramebuffer)
    {
        framebuffer = s.msaaFramebuffer;
        color.renderbuffer = s.msaaColorRenderbuffer;
    }
    else if (s.targetFramebuffer)
    {
        framebuffer = s.targetFramebuffer;
        color.textureID = s.targetTextureID;
    }
    else
    {
        framebuffer = s.systemFramebuffer;
        color.renderbuffer = s.systemColorRenderbuffer;
    }
    RenderSurfaceGLES depth;
    depth.colorSurface = false;
    depth.width = color.width;
    depth.height = color.height;
    depth.samples = color.samples;
    if (framebuffer == 0)
    {
        // A window's framebuffer 0 brings its own depth and stencil.
        depth.internalFormat = GL_DEPTH24_STENCIL8;
    }
    else if (s.depthRenderbuffer)
    {
        depth.renderbuffer = s.depthRenderbuffer;
        depth.internalFormat = s.depthFormat;
        // Attach the depth buffer to the framebuffer the engine renders into.
        gl.BindFramebuffer(0, framebuffer);
        GLES_CALL(gl, glFramebufferRenderbuffer, target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer);
        // Passing 0 detaches any stencil buffer, which is the case for the depth-only format.
        GLES_CALL(gl, glFramebufferRenderbuffer, target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                  s.depthFormat == GL_DEPTH24_STENCIL8 ? s.depthRenderbuffer : 0);
    }
    else
        depth.flags = 0x40; // no storage
    s.engineColor = color;
    s.engineDepth = depth;
    // True when the engine's framebuffer is not the system one, so the frame needs a resolve or a
    // copy before it can be presented.
    s.hasSystemSurfaces = s.msaaFramebuffer || s.targetFramebuffer;
    if (s.hasSystemSurfaces)
    {
        s.systemColor = RenderSurfaceGLES();
        s.systemColor.width = (int32_t)s.systemWidth;
        s.systemColor.height = (int32_t)s.systemHeight;
        s.systemColor.renderbuffer = s.systemColorRenderbuffer;
        s.systemColor.internalFormat = s.colorFormat;
        s.systemColor.backBuffer = true;
        s.systemDepth = RenderSurfaceGLES();
        s.systemDepth.colorSurface = false;
        s.systemDepth.flags = 0x40;
        s.systemDepth.backBuffer = true;
        FramebufferKeyGLES key;
        // The key takes the addresses of members of the display, not of locals, so they stay valid
        // after this function returns. The display must therefore stay at its address.
        key.color[0] = &s.systemColor;
        key.depth = &s.systemDepth;
        key.colorCount = 1;
        device.GetFramebufferLayer().RegisterFramebuffer(key, s.systemFramebuffer);
    }
    gl.BindFramebuffer(0, 0);
}

// Invalidates attachments of the framebuffer bound to the target (framebuffer 0 names its buffers
// differently).
void Discard(GlLayerGLES& gl, uint32_t framebufferTarget, bool color, bool depthStencil)
{
    if (!gl.caps.hasInvalidateFramebuffer)
        return;
    // The names depend on what is bound: framebuffer 0 accepts GL_COLOR, GL_DEPTH and GL_STENCIL,
    // while the attachment names would be a GL error there.
    const bool defaultFramebuffer = gl.GetFramebufferBinding(framebufferTarget == GL_READ_FRAMEBUFFER ? 1 : 0) == 0;
    GLenum list[3];
    int count = 0;
    if (color)
        list[count++] = defaultFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0;
    if (depthStencil)
    {
        list[count++] = defaultFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        list[count++] = defaultFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count)
        GLES_CALL(gl, glInvalidateFramebuffer, framebufferTarget, count, list);
}
} // namespace

void SetMainDisplaySurfaceGLES(VeltoDisplaySurfaceGLES* surface)
{
    s_MainDisplay = surface;
    if (surface)
        surface->isMainDisplay = 1;
}

// True means that a main display exists. The result of PresentGLES is not passed on, and the
// callback runs whatever it was.
bool PresentMainDisplayGLES(GfxDeviceGLES& device)
{
    if (!s_MainDisplay)
        return false;
    PreparePresentGLES(device, *s_MainDisplay);
    PresentGLES(device, *s_MainDisplay);
    if (s_Presented)
        s_Presented(*s_MainDisplay);
    return true;
}

void SetScreenshotHooksGLES(ScreenshotPendingGLES isPending, CaptureScreenshotGLES capture)
{
    s_ScreenshotPending = isPending;
    s_CaptureScreenshot = capture;
}

void SetMainDisplayPresentedCallbackGLES(DisplayPresentedCallbackGLES callback)
{
    s_Presented = callback;
}

// Compares the stored state with the request and changes nothing. A size of 0 or less follows the
// system, so 640x480 with default parameters and a new system size of 800x600 sets all three
// flags. A fixed rendering size is rebuilt too when the system size changes, because whether a
// separate target is needed depends on both.
SurfaceRebuild DecideSurfaceRebuild(const VeltoDisplaySurfaceGLES& s, const RenderingSurfaceParams& p,
                                    uint32_t newSystemWidth, uint32_t newSystemHeight, bool msaaSupported)
{
    SurfaceRebuild r;
    r.systemChanged = s.systemWidth != newSystemWidth || s.systemHeight != newSystemHeight;
    // Without support RecreateSurfaceGLES stores 0 samples, so comparing with a request of 4 would
    // force a rebuild on each call.
    const bool msaaChanged = msaaSupported && s.msaaSamples != p.samples;
    if (p.width > 0 && (uint32_t)p.width != s.targetWidth)
        r.target = r.depth = true;
    else if ((p.height > 0 && (uint32_t)p.height != s.targetHeight) ||
             (p.width <= 0 && s.targetWidth != s.systemWidth) ||
             (p.height <= 0 && (s.targetHeight != s.systemHeight || r.systemChanged)) ||
             (p.height > 0 && r.systemChanged))
        r.target = r.depth = true;
    else
    {
        // The sizes agree at this point, so only flags count. Going from 1 to 4 samples rebuilds
        // both parts, while switching depth off rebuilds the depth buffer alone.
        r.target = msaaChanged || s.useCoreVideo != p.useCoreVideo;
        r.depth = msaaChanged || s.disableDepthAndStencil != p.disableDepthAndStencil;
    }
    return r;
}

bool RecreateSurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s, const RenderingSurfaceParams& p)
{
    if (!s.context || !s.drawable)
        return false;
    // GL objects belong to the current context, so the display's context is made current for the
    // work and the caller's is restored at the end.
    EAGLContext* previous = EAGLContext::CurrentContext();
    EAGLContext::SetCurrentContext(s.context);
    GlLayerGLES& gl = device.GetGL();
    const uint32_t newWidth = (uint32_t)s.drawable->Width(), newHeight = (uint32_t)s.drawable->Height();
    // Has to run before the assignments below, which overwrite the old values it compares against.
    const SurfaceRebuild r = DecideSurfaceRebuild(s, p, newWidth, newHeight, gl.caps.hasMultisampling);
    s.disableDepthAndStencil = p.disableDepthAndStencil;
    s.systemWidth = newWidth;
    s.systemHeight = newHeight;
    s.targetWidth = p.width > 0 ? (uint32_t)p.width : newWidth;
    s.targetHeight = p.height > 0 ? (uint32_t)p.height : newHeight;
    s.msaaSamples = gl.caps.hasMultisampling ? p.samples : 0;
    s.useCoreVideo = p.useCoreVideo;
    s.srgb = p.srgb;
    // The second test covers the first call and the call after DestroySurfaceGLES, when the sizes
    // may match but no system surface exists.
    const bool makeSystem = r.systemChanged || !s.systemSurfaceMade;
    if (makeSystem)
        CreateSystemSurface(device, s);
    // A new system surface forces the other parts as well: its framebuffer may be the one the
    // engine renders into, and then it needs the depth buffer attached again.
    if (r.target || makeSystem)
        CreateTargetSurface(device, s);
    if (r.depth || makeSystem)
        CreateDepthBuffer(device, s);
    if (r.target || r.depth || makeSystem)
        CreateEngineSurfaces(device, s);
    bool complete = true;
    const uint32_t engineFramebuffer = s.msaaFramebuffer ? s.msaaFramebuffer
                                       : s.targetFramebuffer ? s.targetFramebuffer
                                                             : s.systemFramebuffer;
    // A window without target or multisampling gives 0 here. The window system provides that
    // framebuffer, so the check is skipped and the result stays true.
    if (engineFramebuffer)
        complete = gl.CheckFramebufferStatus(engineFramebuffer, true);
    // The functions above bound framebuffers directly, so what the framebuffer layer remembers of
    // the GL state may be stale.
    device.GetFramebufferLayer().InvalidateCaches();
    EAGLContext::SetCurrentContext(previous);
    return complete;
}

// Switches no context, unlike RecreateSurfaceGLES: the display's context must be current. The
// names are zeroed, so the display can be recreated afterwards.
void DestroySurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    GlLayerGLES& gl = device.GetGL();
    s.blitter.Release(device);
    DestroyTargetSurface(device, s);
    gl.DeleteRenderbuffer(s.depthRenderbuffer);
    gl.DeleteFramebuffer(s.systemFramebuffer);
    gl.DeleteRenderbuffer(s.systemColorRenderbuffer);
    s.depthRenderbuffer = s.systemFramebuffer = s.systemColorRenderbuffer = 0;
    s.systemSurfaceMade = false;
}

void StartFrameRenderingGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    const uint32_t framebuffer = s.msaaFramebuffer ? s.msaaFramebuffer
                                 : s.targetFramebuffer ? s.targetFramebuffer
                                                       : s.systemFramebuffer;
    device.GetFramebufferLayer().SetBackBufferSurfaces(s.engineColor, s.engineDepth, framebuffer);
}

void PreparePresentGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    GlLayerGLES& gl = device.GetGL();
    // Finish the engine's pending framebuffer work before reading from it.
    device.GetFramebufferLayer().PrepareForDraw();
    // The resolve ends in the target when there is one, otherwise directly in the system surface,
    // which is framebuffer 0 for a window.
    const uint32_t resolved = s.targetFramebuffer ? s.targetFramebuffer : s.systemFramebuffer;
    if (s.msaaFramebuffer)
    {
        gl.BindFramebuffer(1, s.msaaFramebuffer);
        // Only colour is resolved, so depth and stencil are dropped first, which spares a
        // tile-based GPU from storing them.
        Discard(gl, GL_READ_FRAMEBUFFER, false, true);
        gl.BlitFramebuffer(s.msaaFramebuffer, resolved, 0, 0, 0, (int)s.targetWidth, (int)s.targetHeight, 0, 0,
                           (int)s.targetWidth, (int)s.targetHeight, 0);
    }
    // Both hooks must be set. The pending query comes last, so it is not called for other
    // displays.
    if (s.isMainDisplay && s_ScreenshotPending && s_CaptureScreenshot && s_ScreenshotPending())
    {
        // The frame as rendered, before the target is scaled into the system surface.
        device.GetFramebufferLayer().PrepareForDraw();
        s_CaptureScreenshot();
    }
    if (s.targetFramebuffer)
    {
        // Copy the target into the system surface at the system size.
        s.blitter.Init(device);
        gl.BindFramebuffer(0, s.systemFramebuffer);
        // The viewport may still be the frame's own. With a 20x15 target and a 40x30 system
        // surface the copy would otherwise cover only a part.
        GLES_CALL(gl, glViewport, 0, 0, (int)s.systemWidth, (int)s.systemHeight);
        s.blitter.Blit(device, s.targetTextureID);
        device.GetFramebufferLayer().InvalidateCaches();
    }
    if (gl.caps.hasInvalidateFramebuffer)
    {
        // Discarding colour is possible only here, after the resolve, the screenshot and the copy
        // have read it.
        if (s.msaaFramebuffer)
        {
            gl.BindFramebuffer(1, s.msaaFramebuffer);
            Discard(gl, GL_READ_FRAMEBUFFER, true, true);
        }
        if (s.targetFramebuffer)
        {
            gl.BindFramebuffer(0, s.targetFramebuffer);
            Discard(gl, GL_DRAW_FRAMEBUFFER, true, true);
        }
        gl.BindFramebuffer(0, s.systemFramebuffer);
        // Colour is kept because it is the image about to be presented; only depth and stencil go.
        Discard(gl, GL_DRAW_FRAMEBUFFER, false, true);
    }
    device.GetFramebufferLayer().InvalidateCaches();
}

bool PresentGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    if (!s.context)
        return false;
    // The present call names no renderbuffer, so the system one has to be bound. A window has none
    // and skips this.
    if (s.systemColorRenderbuffer)
        GLES_CALL(device.GetGL(), glBindRenderbuffer, GL_RENDERBUFFER, s.systemColorRenderbuffer);
    return s.context->PresentRenderbuffer();
}

bool ReadPresentedFrameGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    if (!s.context || !s.systemColorRenderbuffer)
        return false;
    // The read takes no name either and works on the bound renderbuffer.
    GLES_CALL(device.GetGL(), glBindRenderbuffer, GL_RENDERBUFFER, s.systemColorRenderbuffer);
    return s.context->ReadRenderbufferBack();
}
