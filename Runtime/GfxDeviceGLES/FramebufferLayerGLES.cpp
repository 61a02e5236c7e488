// Framebuffer objects keyed by their attachments, activated lazily before a draw.
#include "Runtime/GfxDeviceGLES/FramebufferLayerGLES.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

// FramebufferKeyGLES

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    // Orders the keys field by field, so that two keys naming the same attachments, mip level and
    // face find one framebuffer in the table.
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    // Every slot is compared, including those past colorCount, so unused slots have to stay null
    // for equal targets to match. Surfaces are compared by address, not by content.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (color[i] != o.color[i])
            return color[i] < o.color[i];
    if (depth != o.depth)
        return depth < o.depth;
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    return cubeFace < o.cubeFace;
}

bool FramebufferKeyGLES::Uses(const RenderSurfaceBase* s) const
{
    // Without this test a null surface would match every key that has no depth attachment.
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
    // The two default surfaces are members of the layer, so their addresses never change while it
    // lives. The back buffer key built from them stays valid when their contents or the
    // framebuffer name are replaced later.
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
    m_Table[m_BackBuffer] = framebuffer;
    m_Current = m_Active = m_BackBuffer;
    m_CurrentFramebuffer = framebuffer;
    m_DesiredViewport = {0, 0, width, height};
    m_DesiredScissor = m_DesiredViewport;
    // The caller receives pointers into the layer and does not own them.
    color = &defaultColor;
    depth = &defaultDepth;
}

void FramebufferLayerGLES::SetBackBufferFramebuffer(uint32_t framebuffer, int width, int height)
{
    defaultColor.width = defaultDepth.width = width;
    defaultColor.height = defaultDepth.height = height;
    m_Table[m_BackBuffer] = framebuffer;
    // Neither key ordering before the other means they are equal, so the back buffer is the
    // current target. Its new name must then be taken over, and the next draw has to bind it.
    if (!(m_BackBuffer < m_Current) && !(m_Current < m_BackBuffer))
    {
        m_CurrentFramebuffer = framebuffer;
        m_Activated = false;
    }
}

void FramebufferLayerGLES::SetBackBufferSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth,
                                                 uint32_t framebuffer)
{
    const bool current = !(m_BackBuffer < m_Current) && !(m_Current < m_BackBuffer);
    defaultColor = color;
    // The copied surfaces may carry other values here, so the flags that mark them as back buffer
    // colour and depth are set again after the copy.
    defaultColor.backBuffer = true;
    defaultColor.colorSurface = true;
    defaultDepth = depth;
    defaultDepth.backBuffer = true;
    defaultDepth.colorSurface = false;
    m_Table[m_BackBuffer] = framebuffer;
    if (current)
    {
        m_CurrentFramebuffer = framebuffer;
        // A replaced back buffer may have another size, so viewport and scissor return to the full
        // surface if it is the current target.
        m_DesiredViewport = {0, 0, color.width, color.height};
        m_DesiredScissor = m_DesiredViewport;
        m_Activated = false;
    }
}

// Carries out the discards that DiscardContents marked with storeAction 1. It looks at the active
// target, the one still bound, and so has to run before another target is bound. Each mark is
// reset, so a discard happens once.
void FramebufferLayerGLES::FlushPendingStores()
{
    bool colors[kMaxSupportedRenderTargets] = {};
    bool any = false, depth = false;
    for (int i = 0; i < m_Active.colorCount; ++i)
        if (m_Active.color[i] && m_Active.color[i]->storeAction == 1)
        {
            colors[i] = any = true;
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
    // The flush comes first, while the old target is still bound. The rest only records the new
    // target; binding waits for PrepareForDraw, so several switches without a draw cost no extra
    // binds.
    FlushPendingStores();
    m_Current = key;
    m_Activated = false;
    // The size comes from the first colour surface, or from depth for a depth-only target, and is
    // zero when there is neither.
    const RenderSurfaceBase* first = key.color[0] ? key.color[0] : key.depth;
    const int w = first ? first->width : 0, h = first ? first->height : 0;
    m_DesiredViewport = {0, 0, w, h};
    m_DesiredScissor = m_DesiredViewport;
    m_CurrentFramebuffer = GetFramebufferForKey(key);
}

void FramebufferLayerGLES::SetTargetByIndex(int which, bool setActions)
{
    // 0 selects the back buffer, 1 the current target and any other value the active one. The key
    // is a copy, but its pointers are shared, so the load actions set below apply to the surfaces
    // themselves.
    FramebufferKeyGLES key = which == 0 ? m_BackBuffer : which == 1 ? m_Current : m_Active;
    if (setActions)
    {
        if (key.color[0])
            key.color[0]->loadAction = 2;
        if (key.depth)
            key.depth->loadAction = 2;
    }
    SetRenderTarget(key);
}

void FramebufferLayerGLES::Activate(int which)
{
    m_Active = which == 0 ? m_BackBuffer : which == 1 ? m_Current : m_Active;
    m_Bound = m_CurrentFramebuffer;
    m_GL->BindFramebuffer(0, m_Bound);
    // Attachment names are valid only for framebuffer objects, so the default framebuffer, name 0,
    // keeps its own draw buffer setting.
    if (m_GL->caps.hasDrawBuffers && m_Bound != 0)
    {
        // A slot without storage gets GL_NONE and not a shorter list, so that shader output i
        // still goes to attachment i.
        GLenum list[kMaxSupportedRenderTargets];
        for (int i = 0; i < m_Active.colorCount; ++i)
            list[i] = HasSurfaceStorage(m_Active.color[i]) ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        GLES_CALL(*m_GL, glDrawBuffers, m_Active.colorCount, list);
    }
    // Desired is what the caller asked for and applied is what GL was last told; the call is made
    // only when they differ.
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
    // Repeated draws to one target leave here. Anything that changes the target or the cached GL
    // state clears the flag.
    if (m_Activated)
        return;
    // Has to be read before Activate replaces the active key, since the mipmap step below needs
    // the target that was just left.
    RenderSurfaceBase* previous = m_Active.color[0];
    Activate(1);
    RenderSurfaceBase* color = m_Active.color[0];
    RenderSurfaceBase* depth = m_Active.depth;
    // Load action 2 says the old contents are not needed. Depending on the capabilities they are
    // invalidated, cleared, or both, and the action is reset so later draws to the target keep
    // what was drawn.
    const bool colorLoad = color && color->loadAction == 2;
    const bool depthLoad = depth && depth->loadAction == 2;
    if (colorLoad || depthLoad)
    {
        const GlesCaps& caps = m_GL->caps;
        if (caps.invalidateOnLoad)
        {
            bool colors[kMaxSupportedRenderTargets] = {colorLoad};
            InvalidateAttachments(colors, depthLoad);
        }
        if (caps.clearOnLoad)
        {
            const float black[4] = {0, 0, 0, 1};
            uint32_t mask = (colorLoad && HasSurfaceStorage(color) ? GL_COLOR_BUFFER_BIT : 0) |
                            (depthLoad && HasSurfaceStorage(depth) ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0);
            if (mask)
                m_Device->ClearBuffers(mask, black, 1.0f, 0);
        }
        if (color)
            color->loadAction = 0;
        if (depth)
            depth->loadAction = 0;
    }
    // Rendering into an auto-mipmapped texture has just ended: regenerate its mip chain.
    const RenderSurfaceGLES* last = static_cast<const RenderSurfaceGLES*>(previous);
    // Moving to a different colour surface is what ends rendering to the previous one; when the
    // surface stays the same, no mip chain is generated.
    if (last && last != color && (last->flags & 0x02) && (last->flags & 0x80))
        if (const TextureGLES* texture = m_Device->FindTexture(last->textureID))
        {
            // Generating mipmaps needs the texture bound, so the active unit's texture is saved
            // and put back. A remembered dimension outside 2 to 4 is restored as 2D.
            const int unit = m_GL->State().activeUnit;
            const uint32_t unitTexture = m_GL->State().texture[unit];
            const int unitDim = m_GL->State().textureDim[unit];
            m_GL->BindTexture(texture->name, last->dim);
            GLES_CALL(*m_GL, glGenerateMipmap, m_GL->TextureTarget(last->dim));
            m_GL->BindTexture(unitTexture, unitDim >= 2 && unitDim <= 4 ? unitDim : kTexDim2D);
        }
    m_Activated = true;
}

void FramebufferLayerGLES::SetViewport(const RectInt& r)
{
    m_DesiredViewport = r;
    // Before activation the rectangle is only recorded, and Activate applies it with the target.
    // Sending it at once would set it for the target still bound.
    if (m_Activated && !(r == m_AppliedViewport))
    {
        m_AppliedViewport = r;
        GLES_CALL(*m_GL, glViewport, r.x, r.y, r.width, r.height);
    }
}

void FramebufferLayerGLES::SetScissor(const RectInt& r)
{
    m_DesiredScissor = r;
    if (m_Activated && !(r == m_AppliedScissor))
    {
        m_AppliedScissor = r;
        GLES_CALL(*m_GL, glScissor, r.x, r.y, r.width, r.height);
    }
}

void FramebufferLayerGLES::ClearTarget(int flags, const float color[4], float depth, int stencil)
{
    const RenderSurfaceBase* first = m_Current.color[0];
    // For a 1024 by 1024 target, a viewport of 0, 0, 1024, 1024 drops the pending load actions,
    // while 0, 0, 512, 512 keeps them, so PrepareForDraw still clears the rest.
    if (m_GL->caps.clearOnLoad && first && m_DesiredViewport.x == 0 && m_DesiredViewport.y == 0 &&
        m_DesiredViewport.width == first->width && m_DesiredViewport.height == first->height)
    {
        // The explicit clear covers the whole target: no implicit clear first.
        if (m_Current.color[0])
            m_Current.color[0]->loadAction = 0;
        if (m_Current.depth)
            m_Current.depth->loadAction = 0;
    }
    // Binds the target first: the surfaces read next come from the active key, which this call
    // updates.
    PrepareForDraw();
    const RenderSurfaceGLES* c = static_cast<const RenderSurfaceGLES*>(m_Active.color[0]);
    const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(m_Active.depth);
    uint32_t mask = 0;
    if ((flags & kGfxClearColor) && HasSurfaceStorage(c))
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & kGfxClearDepth) && HasSurfaceStorage(d))
        mask |= GL_DEPTH_BUFFER_BIT;
    // Stencil is cleared only where the depth surface has stencil bits: the back buffer is taken
    // to have them, any other surface must have a combined format.
    if ((flags & kGfxClearStencil) && HasSurfaceStorage(d) &&
        (d->backBuffer || d->internalFormat == GL_DEPTH_STENCIL || d->internalFormat == GL_UNSIGNED_INT_24_8 ||
         d->internalFormat == GL_DEPTH24_STENCIL8 || d->internalFormat == GL_DEPTH32F_STENCIL8))
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask)
        m_Device->ClearBuffers(mask, color, depth, stencil);
}

void FramebufferLayerGLES::InvalidateAttachments(const bool* colors, bool depthStencil)
{
    if (!m_GL->caps.hasInvalidateFramebuffer)
        return;
    // The two extra entries are for depth and stencil, which are listed separately after the
    // colours.
    GLenum list[kMaxSupportedRenderTargets + 2];
    int count = 0;
    // GL names the parts of the default framebuffer GL_COLOR, GL_DEPTH and GL_STENCIL, and those
    // of a framebuffer object by attachment, so the bound name decides which set is used.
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

uint32_t FramebufferLayerGLES::GetFramebufferForKey(const FramebufferKeyGLES& key)
{
    // Each distinct key is built once; later requests return the stored name, which for the back
    // buffer may be 0.
    auto found = m_Table.find(key);
    if (found != m_Table.end())
        return found->second;
    uint32_t framebuffer = 0;
    GLES_CALL(*m_GL, glGenFramebuffers, 1, &framebuffer);
    // Building needs the new object bound, so the earlier binding is saved and restored, and
    // callers can ask for a framebuffer without changing the target.
    const uint32_t previous = m_GL->GetFramebufferBinding(0);
    m_GL->BindFramebuffer(0, framebuffer);
    const uint32_t target = m_GL->caps.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    for (int i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(key.color[i]);
        if (!s)
            continue;
        const TextureGLES* texture = m_Device->FindTexture(s->textureID);
        // A surface with a named texture and an internal format is attached as a texture, any
        // other through its renderbuffer.
        if (texture && texture->name && s->internalFormat)
        {
            uint32_t textureTarget = GL_TEXTURE_2D;
            if (s->dim == kTexDimCUBE)
            {
                // The face is clamped to 0 to 5, since the six cube targets are consecutive: -1
                // gives positive X and 9 gives negative Z.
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
        const bool stencil = m_GL->caps.hasPackedDepthStencil &&
                             (d->internalFormat == GL_DEPTH_STENCIL || d->internalFormat == GL_DEPTH24_STENCIL8 ||
                              d->internalFormat == GL_DEPTH32F_STENCIL8);
        const TextureGLES* texture = m_Device->FindTexture(d->textureID);
        if (texture && texture->name)
        {
            GLES_CALL(*m_GL, glFramebufferTexture2D, target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture->name, 0);
            // Texture name 0 leaves the stencil attachment empty when the format has no stencil or
            // the capability is absent.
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
    m_GL->BindFramebuffer(0, previous);
    m_Table[key] = framebuffer;
    return framebuffer;
}

uint32_t FramebufferLayerGLES::GetFramebufferForColor(RenderSurfaceBase* color)
{
    // The key has no depth, so it is a different entry from a target that pairs this colour with a
    // depth surface.
    FramebufferKeyGLES key;
    key.color[0] = color;
    key.colorCount = color ? 1 : 0;
    return GetFramebufferForKey(key);
}

void FramebufferLayerGLES::DestroySurface(RenderSurfaceBase* surface)
{
    const uint32_t previous = m_GL->GetFramebufferBinding(0);
    const uint32_t target = m_GL->caps.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    for (auto it = m_Table.begin(); it != m_Table.end();)
    {
        // Entries are found by surface address and must go before that address can be reused by
        // another surface. Name 0 is the default framebuffer, which cannot be deleted, so its
        // entry stays.
        if (!it->first.Uses(surface) || it->second == 0)
        {
            ++it;
            continue;
        }
        uint32_t name = it->second;
        m_GL->BindFramebuffer(0, name);
        for (int i = 0; i < it->first.colorCount; ++i)
            GLES_CALL(*m_GL, glFramebufferTexture2D, target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (it->first.depth)
        {
            GLES_CALL(*m_GL, glFramebufferRenderbuffer, target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            GLES_CALL(*m_GL, glFramebufferRenderbuffer, target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // If the framebuffer being deleted was the bound one, 0 is bound in its place; otherwise
        // the earlier binding returns.
        m_GL->BindFramebuffer(0, previous == name ? 0 : previous);
        m_GL->DeleteFramebuffer(name);
        // Erasing returns the next iterator, which keeps the loop valid.
        it = m_Table.erase(it);
    }
    const bool inActive = m_Active.Uses(surface);
    if (m_Current.Uses(surface))
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTarget(m_BackBuffer);
        // Activating at once takes the dying surface out of the active key. Otherwise the next
        // PrepareForDraw would read it as the previous target after it is gone.
        if (inActive)
            Activate(1);
    }
    else if (inActive)
        Activate(1);
}

void FramebufferLayerGLES::DiscardContents(RenderSurfaceBase* surface)
{
    // Only a surface of the current target can be invalidated on leaving it, so the mark is set
    // just for that case and FlushPendingStores acts on it later. On a tile-based GPU the next use
    // also starts without loading the old contents.
    surface->storeAction = m_Current.Uses(surface) && m_GL->caps.hasInvalidateFramebuffer ? 1 : 0;
    surface->loadAction = m_GL->caps.isTileBasedGPU ? 2 : 0;
}

void FramebufferLayerGLES::InvalidateCaches()
{
    // Empty applied rectangles make the next Activate send viewport and scissor again. The desired
    // ones are kept, so the caller's settings survive.
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
    m_Activated = false;
}
