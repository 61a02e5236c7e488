// The shell's GL context layer, over EGL: a context of API level 2 or 3 (OpenGL ES 2 or 3), its
// share group, the thread's current context, and the drawable whose renderbuffer the engine draws
// into and presents. Headless contexts draw into an EGL pbuffer, so framebuffer 0 is complete;
// a windowed drawable presents through an SDL2 window. A present paces the queue as a platform's
// swap does: at most one presented frame stays unfinished while the next one is drawn.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

class EAGLContext;

// Contexts of one share group share GL objects (textures, buffers, programs).
class EAGLSharegroup
{
public:
    EAGLContext* First() const { return m_First; }
    int ContextCount() const { return m_Count; }

private:
    friend class EAGLContext;
    EAGLContext* m_First = nullptr;
    int m_Count = 0;
};

// Stand-in for the layer behind a view: its size in pixels and what was presented from it.
class EAGLDrawable
{
public:
    // Headless drawable of the given pixel size.
    EAGLDrawable(int width, int height);
    ~EAGLDrawable();
    // A window of the given size; null when no display can be opened.
    static EAGLDrawable* CreateWindowed(const char* title, int width, int height);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    void SetSize(int width, int height);
    bool IsWindowed() const { return m_Window != nullptr; }
    SDL_Window* Window() const { return m_Window; }

    bool opaque = true;
    // When set, every present reads the renderbuffer back into LastFrame (RGBA, bottom row first).
    bool keepLastFrame = false;
    int PresentedFrames() const { return m_Presented; }
    const std::vector<uint8_t>& LastFrame() const { return m_LastFrame; }

private:
    friend class EAGLContext;
    int m_Width, m_Height;
    SDL_Window* m_Window = nullptr;
    int m_Presented = 0;
    std::vector<uint8_t> m_LastFrame;
};

class EAGLContext
{
public:
    // initWithAPI: / initWithAPI:sharegroup:. Null when EGL cannot make a context of that API.
    // A headless context gets a pbuffer of the given size as its default framebuffer.
    static EAGLContext* Create(int api, EAGLSharegroup* sharegroup = nullptr, int pbufferWidth = 256,
                               int pbufferHeight = 256);
    // A context drawing into a windowed drawable (framebuffer 0 is the window).
    static EAGLContext* CreateForDrawable(int api, EAGLDrawable* drawable, EAGLSharegroup* sharegroup = nullptr);
    ~EAGLContext();

    int API() const { return m_API; }
    EAGLSharegroup* Sharegroup() const { return m_Sharegroup; }

    // setCurrentContext: / currentContext, per thread. Null makes no context current.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    // renderbufferStorage:fromDrawable: gives the bound renderbuffer the drawable's size in RGBA8.
    bool RenderbufferStorageFromDrawable(EAGLDrawable* drawable);
    // presentRenderbuffer: shows the drawable last given storage (or the window); counts frames.
    // Flushes the frame behind a fence and waits for the fence of the frame presented before it,
    // so the driver never holds more than two frames of commands and data.
    bool PresentRenderbuffer();
    // Reads the bound renderbuffer into the headless drawable's LastFrame now, as a present that
    // keeps its frame does; between frames it still holds the frame presented last. False for a
    // window (whose back buffer a swap leaves undefined) or without a drawable.
    bool ReadRenderbufferBack();
    // Presented frames not yet waited for: 1 once a frame went out behind a fence, else 0.
    int FramesInFlight() const { return m_FrameFence ? 1 : 0; }
    // Size of the default framebuffer (pbuffer or window).
    int DefaultFramebufferWidth() const { return m_SurfaceWidth; }
    int DefaultFramebufferHeight() const { return m_SurfaceHeight; }
    EAGLDrawable* Drawable() const { return m_Drawable; }

    void* NativeContext() const { return m_Context; }

private:
    EAGLContext() {}
    bool MakeCurrent();
    void JoinSharegroup(EAGLSharegroup* sharegroup);
    void PaceFrames();

    int m_API = 0;
    EAGLSharegroup* m_Sharegroup = nullptr;
    EAGLContext* m_NextInGroup = nullptr;
    void* m_Context = nullptr;
    void* m_Surface = nullptr;
    void* m_SDLContext = nullptr;
    int m_SurfaceWidth = 0, m_SurfaceHeight = 0;
    EAGLDrawable* m_Drawable = nullptr;
    EAGLDrawable* m_Window = nullptr;
    // The fence behind the last presented frame, and whether the context has fences (-1: not
    // asked yet).
    void* m_FrameFence = nullptr;
    int m_HasFences = -1;
};

// The EGL display in use (initialised on first context creation); false when EGL cannot start.
bool InitializeEGLDisplay();
// Looks a GL or EGL entry point up by exact name: the process image first, then eglGetProcAddress.
void* LookupGLEntryPoint(const char* name);
