// Render surfaces of the OpenGL ES device and the per-context framebuffer objects keyed by their
// attachments, activated lazily before a draw.
#pragma once

#include <map>

#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// A surface made without storage (a depth surface of format 0, or on request): nothing to attach.
enum { kRenderSurfaceNoStorage = 0x40 };

struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t flags = 0;     // kRenderSurfaceNoStorage
    uint32_t renderbuffer = 0;
    uint32_t internalFormat = 0;
    int32_t dim = 2;
    int32_t depthKind = 0;
};

struct FramebufferKeyGLES
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    bool operator<(const FramebufferKeyGLES& o) const;
    bool Uses(const RenderSurfaceBase* s) const;
};

class GfxDeviceGLES;

// Per-context framebuffer objects, activated lazily before a draw.
class FramebufferLayerGLES
{
public:
    void Init(GlLayerGLES* gl, GfxDeviceGLES* device) { m_GL = gl; m_Device = device; }
    void SetUpBackBuffer(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth, uint32_t framebuffer, int width,
                         int height);
    void SetBackBufferFramebuffer(uint32_t framebuffer, int width, int height);
    // Copies a display's engine surfaces into the back-buffer surfaces, with their framebuffer.
    void SetBackBufferSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, uint32_t framebuffer);
    // Records a combination with a framebuffer made elsewhere.
    void RegisterFramebuffer(const FramebufferKeyGLES& key, uint32_t framebuffer) { m_Table[key] = framebuffer; }
    void SetRenderTarget(const FramebufferKeyGLES& key);
    void SetTargetByIndex(int which, bool setActions);
    void Activate(int which);
    void PrepareForDraw();
    void SetViewport(const RectInt& r);
    void SetScissor(const RectInt& r);
    void ClearTarget(int flags, const float color[4], float depth, int stencil);
    void InvalidateAttachments(const bool* colors, bool depthStencil);
    uint32_t GetFramebufferForKey(const FramebufferKeyGLES& key);
    uint32_t GetFramebufferForColor(RenderSurfaceBase* color);
    void DestroySurface(RenderSurfaceBase* surface);
    void DiscardContents(RenderSurfaceBase* surface);
    void InvalidateCaches();
    void ForgetFramebuffers() { m_Table.clear(); }
    const FramebufferKeyGLES& CurrentKey() const { return m_Current; }
    const FramebufferKeyGLES& ActiveKey() const { return m_Active; }
    const FramebufferKeyGLES& BackBufferKey() const { return m_BackBuffer; }
    uint32_t BoundFramebuffer() const { return m_Bound; }
    size_t FramebufferCount() const { return m_Table.size(); }
    RenderSurfaceGLES defaultColor, defaultDepth;

private:
    void FlushPendingStores();
    GlLayerGLES* m_GL = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
    std::map<FramebufferKeyGLES, uint32_t> m_Table;
    FramebufferKeyGLES m_BackBuffer, m_Active, m_Current;
    uint32_t m_Bound = 0, m_CurrentFramebuffer = 0;
    RectInt m_AppliedViewport, m_AppliedScissor, m_DesiredViewport, m_DesiredScissor;
    bool m_Activated = false;
};

inline bool HasSurfaceStorage(const RenderSurfaceBase* s)
{
    return s && !(static_cast<const RenderSurfaceGLES*>(s)->flags & kRenderSurfaceNoStorage);
}
