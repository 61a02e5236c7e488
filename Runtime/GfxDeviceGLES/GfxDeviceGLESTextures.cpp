// The OpenGL ES device: render surfaces and render targets, textures and their uploads.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/TextureUploadGLES.h"

// Render surfaces.

RenderSurfaceBase* GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                           int depth, int dim, int format, uint32_t flags)
{
    // The caller owns the record until DestroyRenderSurface frees it and clears the caller's
    // pointer.
    RenderSurfaceGLES* s = new RenderSurfaceGLES();
    s->textureID = texture;
    s->width = width;
    s->height = height;
    // Clamps the request to what the driver offers: with a maximum of 4, a request for 8 becomes
    // 4, and 0 becomes 1.
    s->samples = samples < 1 ? 1 : samples > m_GL.caps.maxSamples ? m_GL.caps.maxSamples : samples;
    s->colorSurface = true;
    s->flags = flags;
    s->dim = dim;
    (void)depth;
    // A surface without storage keeps its size, flags and sample count but gets no internal
    // format, texture storage or renderbuffer.
    if (flags & kRenderSurfaceNoStorage)
        return s;
    s->internalFormat = GetRenderTextureInternalFormat(format);
    uint32_t pixelFormat = GL_RGBA, pixelType = GL_UNSIGNED_BYTE;
    GetPixelFormatAndType(m_GL.caps, s->internalFormat, &pixelFormat, &pixelType);
    if (texture)
    {
        // The lookup creates the GL name on first use, so the texture id need not have been
        // uploaded before. The size and format are written back to the shared record for later
        // users of the id.
        TextureGLES& t = TextureFor(texture, dim);
        t.width = width;
        t.height = height;
        t.internalFormat = s->internalFormat;
        // glTexImage2D and glTexParameteri act on the bound texture, so this bind has to come
        // before all the calls below.
        m_GL.BindTextureOnUnit(0, t.name, dim);
        const uint32_t upload = GetUploadInternalFormat(m_GL.caps, s->internalFormat);
        // Flag 2: a mip-mapped target; every level gets storage so each can be drawn into and the
        // texture samples complete before its levels are filled.
        int levels = 1;
        // Counts levels until both sides have shifted down to zero. For 256x64 the count stops at
        // 9, because 256 >> 8 is still 1 and 256 >> 9 is 0.
        if (flags & 2u)
            while ((width >> levels) >= 1 || (height >> levels) >= 1)
                ++levels;
        t.mipCount = levels;
        for (int level = 0; level < levels; ++level)
        {
            // The shorter side reaches zero first and is held at 1: level 7 of a 256x64 target is
            // 2x1.
            const int w = width >> level > 0 ? width >> level : 1, h = height >> level > 0 ? height >> level : 1;
            // A cube map needs storage for six faces at each level. The GL face targets are
            // consecutive values, so adding the face index to the positive X target reaches each
            // one.
            if (dim == kTexDimCUBE)
                for (int face = 0; face < 6; ++face)
                    GLES_CALL(m_GL, glTexImage2D, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, upload, w, h, 0,
                              pixelFormat, pixelType, nullptr);
            else
                GLES_CALL(m_GL, glTexImage2D, GL_TEXTURE_2D, level, upload, w, h, 0, pixelFormat, pixelType, nullptr);
        }
        const uint32_t target = m_GL.TextureTarget(dim);
        // GL's default minification filter reads mipmaps, which would leave a single-level target
        // incomplete. Clamping also matters on ES 2, where sizes that are not powers of two may
        // not repeat.
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
    {
        // Without a texture the pixels live in a renderbuffer, which can be drawn into but not
        // sampled. ResolveColorSurface requires such a source and copies it into a texture.
        s->renderbuffer = m_GL.CreateRenderbuffer(s->samples, s->internalFormat, width, height);
    }
    return s;
}

// Depth counterpart of the colour version. It fills the same kind of record, but a texture here is
// 2D with a single level, and depth format 0 asks for no storage.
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
    if ((flags & kRenderSurfaceNoStorage) || depthFormat == 0)
    {
        // Depth format 0 is turned into the flag, so code that tests the flags sees both cases
        // alike.
        s->flags |= kRenderSurfaceNoStorage;
        return s;
    }
    const GlesCaps& c = m_GL.caps;
    // Falls back by capability. Format 2 becomes packed depth and stencil if available, else
    // 24-bit depth without stencil, else 16-bit; other nonzero formats go straight to 16-bit.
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
        // Depth textures are not filterable in ES 3 unless they compare, so linear filtering here
        // would make an ordinary depth texture incomplete.
        GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Shadow maps compare in the sampler.
        if ((flags & 8) && (s->samples <= 1))
        {
            // The sampler now returns a comparison result instead of the depth. With GL_LEQUAL a
            // reference of 0.4 against a stored 0.5 passes, and 0.6 fails.
            GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    else
    {
        s->renderbuffer = m_GL.CreateRenderbuffer(s->samples, s->internalFormat, width, height);
    }
    return s;
}

// Takes the pointer by reference so that the caller's copy ends up null. A second call with the
// same variable then does nothing.
void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (!surface)
        return;
    // The framebuffer manager works with keys that hold surface pointers, so it is told first,
    // while the record and its GL objects still exist.
    m_Framebuffers.DestroySurface(surface);
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
    // The surface takes its texture with it: afterwards the id is gone from m_Textures and
    // FindTexture returns null for it.
    if (s->textureID)
        DeleteTexture(s->textureID);
    m_GL.DeleteRenderbuffer(s->renderbuffer);
    // Back-buffer records are not freed here, though the caller's pointer is still cleared.
    if (!s->backBuffer)
        delete s;
    surface = nullptr;
}

// Turns the request into a framebuffer key, compares it with the current one, and hands it to the
// framebuffer manager if they differ.
void GfxDeviceGLES::SetRenderTargets(const RenderTargetDesc& targets)
{
    FramebufferKeyGLES key;
    // Bounds the count before it drives the copy loop, so a negative count becomes 0 and a large
    // one cannot run past the key's colour array.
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
    const FramebufferKeyGLES& current = m_Framebuffers.CurrentKey();
    // Keys offer only an ordering, so two are equal when neither is less than the other. An equal
    // key returns here, before any load or store action is copied or a change is counted.
    if (!(key < current) && !(current < key))
        return;
    for (int i = 0; i < key.colorCount; ++i)
        if (key.color[i])
        {
            // Actions are stored on the surfaces, not in the key, so they must be in place before
            // SetRenderTarget is called below. Empty colour slots are skipped.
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

// Copies a multisampled renderbuffer into the destination's texture. Both surfaces must be colour
// surfaces; otherwise it warns and leaves the destination as it was.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!source || !destination || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const RenderSurfaceGLES* src = static_cast<const RenderSurfaceGLES*>(source);
    // FindTexture also carries out a fill still owed, so a late clear cannot overwrite the
    // resolved image.
    const TextureGLES* texture = FindTexture(destination->textureID);
    if (!src->renderbuffer || src->renderbuffer == kGlNoObject || !texture || !texture->name)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // The copy reads from the framebuffer bound after this call, not from one built for the
    // source, so the source has to be part of the current render target.
    m_Framebuffers.PrepareForDraw();
    const uint32_t bound = m_Framebuffers.BoundFramebuffer();
    const uint32_t target = m_Framebuffers.GetFramebufferForColor(destination);
    // The last argument is 0 for colour; the depth resolve below passes 1.
    m_GL.ResolveMultisample(bound, target, destination->width, destination->height, 0);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* depth)
{
    // Unlike the colour resolve, this returns without a warning when the depth surface, blit
    // support or the destination texture is absent.
    if (!depth || !m_GL.caps.hasBlitFramebuffer || !FindTexture(depth->textureID))
        return;
    m_Framebuffers.PrepareForDraw();
    // The destination framebuffer is looked up by a key in which only the depth surface is set,
    // while the read side is again the bound framebuffer.
    FramebufferKeyGLES key;
    key.depth = depth;
    const uint32_t target = m_Framebuffers.GetFramebufferForKey(key);
    m_GL.ResolveMultisample(m_Framebuffers.BoundFramebuffer(), target, depth->width, depth->height, 1);
}

// Derives a render texture format number from colour target 0, and gives 0 when there is no
// target, no match or no support.
int GfxDeviceGLES::GetDefaultRTFormat() const
{
    const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(m_Framebuffers.CurrentKey().color[0]);
    int format = 0;
    if (s && !s->backBuffer)
    {
        // Each pair is a GL internal format and the format number returned for it: GL_RGB565 gives
        // 4. A format not listed leaves the result at 0.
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
        // The back buffer is matched by its channel bits instead. Bits 5, 6, 5, 0 give 4, the same
        // number as GL_RGB565 above, while 8, 8, 8, 8 match no case and stay 0.
        const int bits[4] = {c.backBufferBits[0], c.backBufferBits[1], c.backBufferBits[2], c.backBufferBits[3]};
        if (bits[0] == 4 && bits[1] == 4 && bits[2] == 4 && bits[3] == 4)
            format = 5;
        else if (bits[0] == 5 && bits[1] == 6 && bits[2] == 5 && bits[3] == 0)
            format = 4;
        else if (bits[0] == 5 && bits[1] == 5 && bits[2] == 5 && bits[3] == 1)
            format = 6;
    }
    // The range test comes first because the number indexes the support table.
    return format >= 0 && format < 32 && m_GL.caps.supportsRenderTextureFormat[format] ? format : 0;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // Format 2 is the number paired with GL_RGBA16F in the table above; without support for it,
    // the ordinary default is used.
    return m_GL.caps.supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface)
        m_Framebuffers.DiscardContents(surface);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    // The index is checked against the array size, not the current colour count, so a slot past
    // the count yields whatever the key holds there.
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Framebuffers.CurrentKey().color[index] : nullptr;
}
RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const { return m_Framebuffers.CurrentKey().depth; }
int GfxDeviceGLES::GetActiveRenderTargetCount() const { return m_Framebuffers.CurrentKey().colorCount; }
int GfxDeviceGLES::GetCurrentTargetWidth() const
{
    // The size comes from colour slot 0, so a target with no colour surface there reports 0, even
    // if it has depth.
    const RenderSurfaceBase* s = m_Framebuffers.CurrentKey().color[0];
    return s ? s->width : 0;
}
int GfxDeviceGLES::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* s = m_Framebuffers.CurrentKey().color[0];
    return s ? s->height : 0;
}
// Surface options have no effect on this device.
void GfxDeviceGLES::SetRenderSurfaceOption(RenderSurfaceBase*, int, int) {}

// Textures.

TextureGLES& GfxDeviceGLES::TextureFor(TextureID texture, int dim)
{
    // Indexing inserts an empty record for an unknown id; use FindTexture where a lookup must not
    // create one.
    TextureGLES& t = m_Textures[texture];
    if (!t.name || t.name == kGlNoObject)
    {
        GLES_CALL(m_GL, glGenTextures, 1, &t.name);
        t.dim = dim;
        // The base version is named explicitly. This class's own RegisterNativeTexture would mark
        // the texture as external, and TextureForUpload would then never replace its name.
        GfxDevice::RegisterNativeTexture(texture, (intptr_t)t.name);
    }
    return t;
}

// Looks up without creating, and settles a fill that UploadFilledTexture2D postponed. Binding,
// native access and partial updates go through here, so they see the filled texels.
const TextureGLES* GfxDeviceGLES::FindTexture(TextureID texture)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return nullptr;
    TextureGLES& t = found->second;
    if (t.fillPending)
    {
        // The flag is cleared before the fill, so each postponed fill runs once.
        t.fillPending = false;
        FillTextureLevel(m_GL, t.name, t.internalFormat, t.fillByte);
    }
    return &t;
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureGLES* t = FindTexture(texture);
    // The pointer carries the GL name as an integer and must not be dereferenced.
    return t ? (void*)(uintptr_t)t->name : nullptr;
}

int32_t GfxDeviceGLES::GetNativeTextureID(TextureID texture)
{
    const TextureGLES* t = FindTexture(texture);
    // Ids without a record here are left to the base class.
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
    // External textures keep their name because their owner refers to it. Without immutable
    // storage the existing name can simply be given a new shape.
    if (reshaped && !t.external && m_GL.caps.hasTextureStorage)
    {
        m_GL.DeleteTexture(t.name);
        // A zero name makes TextureFor generate a new one. The record already exists, so nothing
        // is inserted and the reference t stays good.
        t.name = 0;
        TextureFor(texture, dim);
    }
    // Written on each upload, since TextureFor sets the dimension only when it creates a name.
    t.dim = dim;
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.format = format;
    t.mipCount = mipCount;
    // The whole texture is stored again: a fill still owed is void.
    t.fillPending = false;
    return t;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int dataSize, int width,
                                    int height, int format, int mipCount, uint32_t, int, int colorSpace)
{
    (void)dim;
    // Null data is let through: UploadFilledTexture2D passes it with size 0 to get storage without
    // texels.
    if (!texture || width <= 0 || height <= 0 || dataSize < 0)
        return;
    mipCount = mipCount < 1 ? 1 : mipCount;
    TextureGLES& t = TextureForUpload(texture, kTexDim2D, format, width, height, 1, mipCount);
    // The size is passed twice, as the total and as the size of one face, which are equal for a 2D
    // texture. The cube upload passes different values.
    UploadTexture(m_GL, t.name, kTexDim2D, format, data, (size_t)dataSize, (size_t)dataSize, width, height, 1, mipCount,
                  colorSpace == 1 || colorSpace == 2);
    // Kept for FindTexture, which needs the internal format when it later performs a postponed
    // fill.
    t.internalFormat = GetTextureInternalFormat(m_GL.caps, GetUploadFormat(m_GL.caps, format), colorSpace != 0);
}

// Allocates a one-level texture and postpones writing the fill byte until first use. False means
// nothing was changed and the caller has to upload the texels itself.
bool GfxDeviceGLES::UploadFilledTexture2D(TextureID texture, int width, int height, int format, uint8_t fill,
                                          int colorSpace)
{
    if (!texture || width <= 0 || height <= 0 || width > m_GL.caps.maxTextureSize ||
        height > m_GL.caps.maxTextureSize ||
        !CanFillTextureLater(m_GL.caps, m_GL.functions.glClearTexImageEXT != nullptr, format,
                             colorSpace == 1 || colorSpace == 2))
        return false;
    UploadTexture2D(texture, kTexDim2D, nullptr, 0, width, height, format, 1, 0, 0, colorSpace);
    TextureGLES& t = m_Textures[texture];
    // Must follow the upload, because TextureForUpload clears this flag.
    t.fillPending = true;
    t.fillByte = fill;
    return true;
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                           int y, int width, int height, int format, int colorSpace)
{
    if (!texture || dataSize < 0)
        return;
    FindTexture(texture); // a part written over a fill still owed lands on the filled texels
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
    // The data holds six faces in a row, so a face size of 1000 gives a total of 6000. The size is
    // widened before multiplying to avoid int overflow, and null data counts as 0 bytes.
    UploadTexture(m_GL, t.name, kTexDimCUBE, format, data, data ? (size_t)faceDataSize * 6 : 0, (size_t)faceDataSize,
                  size, size, 1, mipCount, colorSpace == 1 || colorSpace == 2);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t)
{
    // Without 3D texture support the upload is dropped before a record is made.
    if (!texture || !m_GL.caps.has3DTextures || width <= 0 || height <= 0 || depth <= 0 || dataSize < 0)
        return;
    mipCount = mipCount < 1 ? 1 : mipCount;
    TextureGLES& t = TextureForUpload(texture, kTexDim3D, format, width, height, depth, mipCount);
    UploadTexture(m_GL, t.name, kTexDim3D, format, data, (size_t)dataSize, (size_t)dataSize, width, height, depth,
                  mipCount, false);
}

// Deletes the GL texture as well as both records of it, unlike UnregisterNativeTexture. Unknown
// ids are ignored.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return;
    // The name is read from the record, so the record is erased last.
    m_GL.DeleteTexture(found->second.name);
    GfxDevice::UnregisterNativeTexture(texture);
    m_Textures.erase(found);
}

void GfxDeviceGLES::SetTexture(int, int unit, int samplerUnit, TextureID texture, int dim, float)
{
    if (unit < 0 || unit >= m_GL.caps.maxTextureUnits)
        return;
    const TextureGLES* t = FindTexture(texture);
    // The recorded dimension wins over the caller's. An unknown id binds name 0, which unbinds the
    // unit, and an out-of-range dimension then becomes 2.
    m_GL.BindTextureOnUnit(unit, t ? t->name : 0, t ? t->dim : (dim >= 2 && dim <= 4 ? dim : 2));
    // A texture a shader wrote as an image is fetched after a barrier.
    if (!m_ImageWriteTimes.empty())
        DeferredBarrier(3, GetImageWriteTime(texture));
    (void)samplerUnit;
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dim, const GLTextureSettings& settings, uint32_t flags)
{
    // Parameters may be set before any upload, since the GL name is created here if needed.
    TextureGLES& t = TextureFor(texture, dim >= 2 && dim <= 4 ? dim : kTexDim2D);
    m_GL.BindTextureOnUnit(0, t.name, t.dim);
    const uint32_t target = m_GL.TextureTarget(t.dim);
    const uint32_t wrap = settings.wrapMode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_S, wrap);
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_T, wrap);
    if (m_GL.caps.has3DTextures)
        GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_WRAP_R, wrap);
    // Flag 1: the texture has mipmaps (otherwise the record's mip count decides).
    const bool mips = (flags & 1) || t.mipCount > 1;
    // Clamped to 0 through 2 because it indexes the filter tables below.
    int filter = settings.filterMode < 0 ? 0 : settings.filterMode > 2 ? 2 : settings.filterMode;
    // Filter 2 blends between mip levels, so without mipmaps it drops to plain linear.
    if (filter == 2 && !mips)
        filter = 1;
    static const uint32_t kMin[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    static const uint32_t kMinMip[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    // A mipmap filter on a texture without its levels would leave it incomplete, so the table is
    // chosen by whether mipmaps exist. Magnification has no mipmap variants.
    GLES_CALL(m_GL, glTexParameteri, target, GL_TEXTURE_MIN_FILTER, mips ? kMinMip[filter] : kMin[filter]);
    // The request is capped by the driver's limit: 16 with a maximum of 8 sets 8. Zero or less
    // leaves the parameter unchanged.
    if (m_GL.caps.hasAnisotropicFiltering && settings.aniso > 0)
        GLES_CALL(m_GL, glTexParameteri, target, 0x84FE,
                  settings.aniso < m_GL.caps.maxAnisotropy ? settings.aniso : m_GL.caps.maxAnisotropy);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTex)
{
    TextureGLES& t = m_Textures[texture];
    t.name = (uint32_t)nativeTex;
    // Makes TextureForUpload keep this name even when the size or format changes.
    t.external = true;
    GfxDevice::RegisterNativeTexture(texture, nativeTex);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture stays alive: its owner deletes it.
    m_Textures.erase(texture);
    // Called on the base class to drop its entry too, so neither table still maps the id to a name
    // the owner may delete.
    GfxDevice::UnregisterNativeTexture(texture);
}
