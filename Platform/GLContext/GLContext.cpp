#include "Platform/GLContext/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
EGLDisplay s_Display = EGL_NO_DISPLAY;
bool s_DisplayFailed = false;
std::mutex s_DisplayLock;
thread_local EAGLContext* t_Current = nullptr;

// Mesa's software rasteriser, on worker threads of its own, can report a fence signalled while the
// worker that signals it still holds the fence's lock; the fence is then freed under that worker,
// whose unlock writes into freed heap memory (rare heap damage under load). Drawing on the calling
// thread leaves no other thread to touch a fence. A value already set is kept, and other drivers
// ignore the variable. It must be set before the driver loads.
void KeepSoftwareRasteriserOnCallingThread()
{
    setenv("LP_NUM_THREADS", "0", 0);
}

EGLConfig ChooseConfig(int api)
{
    const EGLint renderable = api >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(s_Display, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

// Reads the colour of the bound read framebuffer into bytes (RGBA, bottom row first).
void ReadFramebuffer(int width, int height, std::vector<uint8_t>& out)
{
    out.assign((size_t)width * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
}

// Fence objects come with OpenGL ES 3 (the driver may give a later context than the one asked for).
bool CurrentContextHasFences()
{
    const char* version = (const char*)glGetString(GL_VERSION);
    const char* prefix = "OpenGL ES ";
    if (!version || std::strncmp(version, prefix, std::strlen(prefix)) != 0)
        return false;
    return std::atoi(version + std::strlen(prefix)) >= 3;
}

// Waits until the fence's commands are done, flushing them first; a driver that fails the wait
// is finished whole instead.
void WaitForFence(GLsync fence)
{
    const GLuint64 kStepNs = 100000000;
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    for (;;)
    {
        const GLenum result = glClientWaitSync(fence, flags, kStepNs);
        if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED)
            break;
        if (result == GL_WAIT_FAILED)
        {
            glFinish();
            break;
        }
        flags = 0;
    }
    glDeleteSync(fence);
}
} // namespace

bool InitializeEGLDisplay()
{
    std::lock_guard<std::mutex> lock(s_DisplayLock);
    if (s_Display != EGL_NO_DISPLAY)
        return true;
    if (s_DisplayFailed)
        return false;
    KeepSoftwareRasteriserOnCallingThread();
    // Mesa's surfaceless platform needs no display server; the device platform is the fall-back.
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay)
    {
        s_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (s_Display != EGL_NO_DISPLAY && !eglInitialize(s_Display, nullptr, nullptr))
            s_Display = EGL_NO_DISPLAY;
        if (s_Display == EGL_NO_DISPLAY)
        {
            auto queryDevices = (PFNEGLQUERYDEVICESEXTPROC)eglGetProcAddress("eglQueryDevicesEXT");
            EGLDeviceEXT device = nullptr;
            EGLint count = 0;
            if (queryDevices && queryDevices(1, &device, &count) && count > 0)
            {
                s_Display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
                if (s_Display != EGL_NO_DISPLAY && !eglInitialize(s_Display, nullptr, nullptr))
                    s_Display = EGL_NO_DISPLAY;
            }
        }
    }
    if (s_Display == EGL_NO_DISPLAY)
    {
        s_DisplayFailed = true;
        ErrorString("EGL initialization failed: no headless display");
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    return true;
}

void* LookupGLEntryPoint(const char* name)
{
    static void* s_Image = nullptr;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { s_Image = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY); });
    void* symbol = s_Image ? dlsym(s_Image, name) : nullptr;
    if (!symbol)
        symbol = dlsym(RTLD_DEFAULT, name);
    if (!symbol)
        symbol = (void*)eglGetProcAddress(name);
    return symbol;
}

EAGLDrawable::EAGLDrawable(int width, int height) : m_Width(width), m_Height(height) {}

EAGLDrawable::~EAGLDrawable()
{
    // The video subsystem stays up for the next window; SDL is shut down with the process.
    if (m_Window)
        SDL_DestroyWindow(m_Window);
}

EAGLDrawable* EAGLDrawable::CreateWindowed(const char* title, int width, int height)
{
    KeepSoftwareRasteriserOnCallingThread();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window)
        return nullptr;
    EAGLDrawable* drawable = new EAGLDrawable(width, height);
    drawable->m_Window = window;
    return drawable;
}

void EAGLDrawable::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    if (m_Window)
        SDL_SetWindowSize(m_Window, width, height);
}

EAGLContext* EAGLContext::Create(int api, EAGLSharegroup* sharegroup, int pbufferWidth, int pbufferHeight)
{
    if ((api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3) || !InitializeEGLDisplay())
        return nullptr;
    if (sharegroup && sharegroup->First() && sharegroup->First()->m_SDLContext)
        return nullptr; // a window's context lives on another display
    EGLConfig config = ChooseConfig(api);
    if (!config)
        return nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    EGLContext share = sharegroup && sharegroup->First() ? (EGLContext)sharegroup->First()->m_Context : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(s_Display, config, share, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, pbufferWidth, EGL_HEIGHT, pbufferHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(s_Display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        eglDestroyContext(s_Display, context);
        return nullptr;
    }
    EAGLContext* result = new EAGLContext();
    result->m_API = api;
    result->m_Context = context;
    result->m_Surface = surface;
    result->m_SurfaceWidth = pbufferWidth;
    result->m_SurfaceHeight = pbufferHeight;
    result->JoinSharegroup(sharegroup);
    return result;
}

EAGLContext* EAGLContext::CreateForDrawable(int api, EAGLDrawable* drawable, EAGLSharegroup* sharegroup)
{
    if (!drawable || !drawable->m_Window || (api != 2 && api != 3))
        return nullptr;
    EAGLContext* share = sharegroup ? sharegroup->First() : nullptr;
    if (share && !share->m_SDLContext)
        return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
    if (share)
        SDL_GL_MakeCurrent(share->m_Window->m_Window, share->m_SDLContext);
    SDL_GLContext sdlContext = SDL_GL_CreateContext(drawable->m_Window);
    if (!sdlContext)
        return nullptr;
    EAGLContext* result = new EAGLContext();
    result->m_API = api;
    result->m_SDLContext = sdlContext;
    result->m_Context = (void*)eglGetCurrentContext();
    result->m_Window = drawable;
    result->m_Drawable = drawable;
    SDL_GL_GetDrawableSize(drawable->m_Window, &result->m_SurfaceWidth, &result->m_SurfaceHeight);
    result->JoinSharegroup(sharegroup);
    // SDL made it current on this thread.
    t_Current = result;
    return result;
}

// A context without a group starts one of its own; the group goes with its last context.
void EAGLContext::JoinSharegroup(EAGLSharegroup* sharegroup)
{
    if (!sharegroup)
        sharegroup = new EAGLSharegroup();
    m_Sharegroup = sharegroup;
    m_NextInGroup = sharegroup->m_First;
    sharegroup->m_First = this;
    ++sharegroup->m_Count;
}

EAGLContext::~EAGLContext()
{
    // A fence left behind goes with the share group otherwise.
    if (m_FrameFence && t_Current == this)
        glDeleteSync((GLsync)m_FrameFence);
    if (t_Current == this)
        SetCurrentContext(nullptr);
    if (m_SDLContext)
        SDL_GL_DeleteContext((SDL_GLContext)m_SDLContext);
    else
    {
        eglDestroySurface(s_Display, (EGLSurface)m_Surface);
        eglDestroyContext(s_Display, (EGLContext)m_Context);
    }
    if (m_Sharegroup)
    {
        EAGLContext** link = &m_Sharegroup->m_First;
        while (*link && *link != this)
            link = &(*link)->m_NextInGroup;
        if (*link)
            *link = m_NextInGroup;
        --m_Sharegroup->m_Count;
        // The group goes with its last context.
        if (m_Sharegroup->m_Count == 0)
            delete m_Sharegroup;
    }
}

bool EAGLContext::MakeCurrent()
{
    if (m_SDLContext)
        return SDL_GL_MakeCurrent(m_Window->m_Window, (SDL_GLContext)m_SDLContext) == 0;
    return eglMakeCurrent(s_Display, (EGLSurface)m_Surface, (EGLSurface)m_Surface, (EGLContext)m_Context) == EGL_TRUE;
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    if (context == t_Current)
        return true;
    if (!context)
    {
        if (t_Current && t_Current->m_SDLContext)
            SDL_GL_MakeCurrent(nullptr, nullptr);
        else if (s_Display != EGL_NO_DISPLAY)
            eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_Current = nullptr;
        return true;
    }
    if (!context->MakeCurrent())
        return false;
    t_Current = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext() { return t_Current; }

bool EAGLContext::RenderbufferStorageFromDrawable(EAGLDrawable* drawable)
{
    if (!drawable || t_Current != this)
        return false;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, drawable->m_Width, drawable->m_Height);
    m_Drawable = drawable;
    return glGetError() == GL_NO_ERROR;
}

bool EAGLContext::PresentRenderbuffer()
{
    if (t_Current != this)
        return false;
    EAGLDrawable* drawable = m_Drawable;
    if (m_Window && drawable == m_Window)
    {
        if (drawable->keepLastFrame)
        {
            GLint previous = 0;
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            ReadFramebuffer(m_SurfaceWidth, m_SurfaceHeight, drawable->m_LastFrame);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, previous);
        }
        SDL_GL_SwapWindow(m_Window->m_Window);
        ++drawable->m_Presented;
        PaceFrames();
        return true;
    }
    if (!drawable)
    {
        PaceFrames();
        return true;
    }
    if (drawable->keepLastFrame)
        ReadRenderbufferBack();
    ++drawable->m_Presented;
    PaceFrames();
    return true;
}

bool EAGLContext::ReadRenderbufferBack()
{
    EAGLDrawable* drawable = m_Drawable;
    if (t_Current != this || !drawable || drawable == m_Window)
        return false;
    // Through a framebuffer of our own; bindings are restored.
    GLint renderbuffer = 0, previousRead = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ReadFramebuffer(drawable->m_Width, drawable->m_Height, drawable->m_LastFrame);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, previousRead);
    glDeleteFramebuffers(1, &framebuffer);
    return true;
}

// A pbuffer's swap does nothing, and a window's may return before the frame is drawn: without a
// wait here the driver keeps every frame's commands and data queued, and memory grows each frame.
// A fence per frame, waited for one present later, lets the next frame be built while the last
// one is drawn; a context without fences finishes each frame.
void EAGLContext::PaceFrames()
{
    if (m_HasFences < 0)
        m_HasFences = CurrentContextHasFences() ? 1 : 0;
    GLsync fence = m_HasFences ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
    if (!fence)
    {
        glFinish();
        if (m_FrameFence)
            glDeleteSync((GLsync)m_FrameFence);
        m_FrameFence = nullptr;
        return;
    }
    glFlush();
    if (m_FrameFence)
        WaitForFence((GLsync)m_FrameFence);
    m_FrameFence = fence;
}
