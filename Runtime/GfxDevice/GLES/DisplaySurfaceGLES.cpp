#include "Runtime/GfxDevice/GLES/DisplaySurfaceGLES.h"

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

namespace
{
VeltoDisplaySurfaceGLES* s_MainDisplay = nullptr;

void PresentMainDisplay(GfxDeviceGLES& device)
{
    if (s_MainDisplay)
        PresentGLES(device, *s_MainDisplay);
}
} // namespace

void SetMainDisplaySurfaceGLES(VeltoDisplaySurfaceGLES* surface)
{
    s_MainDisplay = surface;
    GfxDeviceGLES::SetPresentHook(surface ? &PresentMainDisplay : nullptr);
}

bool CreateSystemSurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    DestroySystemSurfaceGLES(device, s);
    if (!s.context || !s.drawable)
        return false;
    GlLayerGLES& gl = device.GetGL();
    s.drawable->opaque = true;
    s.systemWidth = s.drawable->Width();
    s.systemHeight = s.drawable->Height();
    if (s.drawable->IsWindowed())
    {
        // The window is framebuffer 0.
        s.systemFramebuffer = 0;
        return true;
    }
    GLES_CALL(gl, glGenFramebuffers, 1, &s.systemFramebuffer);
    GLES_CALL(gl, glGenRenderbuffers, 1, &s.systemColorBuffer);
    gl.BindFramebuffer(0, s.systemFramebuffer);
    GLES_CALL(gl, glBindRenderbuffer, GL_RENDERBUFFER, s.systemColorBuffer);
    s.context->RenderbufferStorageFromDrawable(s.drawable);
    const uint32_t target = gl.caps.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    GLES_CALL(gl, glFramebufferRenderbuffer, target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.systemColorBuffer);
    if (!s.disableDepthAndStencil)
    {
        GLES_CALL(gl, glGenRenderbuffers, 1, &s.depthBuffer);
        GLES_CALL(gl, glBindRenderbuffer, GL_RENDERBUFFER, s.depthBuffer);
        GLES_CALL(gl, glRenderbufferStorage, GL_RENDERBUFFER,
                  gl.caps.hasPackedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, s.systemWidth,
                  s.systemHeight);
        GLES_CALL(gl, glFramebufferRenderbuffer, target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthBuffer);
        if (gl.caps.hasPackedDepthStencil)
            GLES_CALL(gl, glFramebufferRenderbuffer, target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthBuffer);
    }
    GLES_CALL(gl, glBindRenderbuffer, GL_RENDERBUFFER, s.systemColorBuffer);
    const bool complete = gl.CheckFramebufferStatus(s.systemFramebuffer, true);
    gl.BindFramebuffer(0, 0);
    return complete;
}

void DestroySystemSurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    GlLayerGLES& gl = device.GetGL();
    if (s.systemFramebuffer)
        gl.DeleteFramebuffer(s.systemFramebuffer);
    if (s.systemColorBuffer)
        GLES_CALL(gl, glDeleteRenderbuffers, 1, &s.systemColorBuffer);
    if (s.depthBuffer)
        GLES_CALL(gl, glDeleteRenderbuffers, 1, &s.depthBuffer);
    s.systemFramebuffer = s.systemColorBuffer = s.depthBuffer = 0;
}

void StartFrameRenderingGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    uint32_t framebuffer = s.systemFramebuffer == kGlNoObject ? 0 : s.systemFramebuffer;
    device.GetFramebufferLayer().SetBackBufferFramebuffer(framebuffer, s.systemWidth, s.systemHeight);
}

bool PresentGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& s)
{
    if (!s.context)
        return false;
    GlLayerGLES& gl = device.GetGL();
    if (s.systemColorBuffer)
        GLES_CALL(gl, glBindRenderbuffer, GL_RENDERBUFFER, s.systemColorBuffer);
    return s.context->PresentRenderbuffer();
}
