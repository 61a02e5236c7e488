// The OpenGL ES device: reading pixels back into memory and into render textures.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Upper size of the scratch for one read: at width 1920 a row is 7680 bytes, so a band holds 34
// rows.
const int kReadbackBandBytes = 256 * 1024;
// GL_PIXEL_PACK_BUFFER among the layer's buffer targets.
const int kPixelPackBufferTarget = 4;

// One row of RGBA bytes as read into the image's format; the switch stays out of the pixel loop.
void ConvertReadbackRow(int format, const uint8_t* in, uint8_t* out, int width)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        for (int i = 0; i < width; ++i, in += 4)
            *out++ = in[3];
        break;
    case kTexFormatRGB24:
    {
        int i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Four pixels packed into twelve bytes in registers: two loads and two stores instead of
        // twelve byte moves.
        for (; i + 4 <= width; i += 4, in += 16, out += 12)
        {
            uint64_t first, second;
            memcpy(&first, in, 8);
            memcpy(&second, in + 8, 8);
            // Drops each fourth byte: low takes pixels 0 and 1 and the red and green of pixel 2,
            // and high takes the blue of pixel 2 and all of pixel 3. The shifts count on red being
            // the lowest byte of a loaded word, hence the little-endian guard.
            const uint64_t low = (first & 0xFFFFFFu) | ((first >> 8) & 0xFFFFFF000000u) | (second << 48);
            const uint32_t high = uint32_t((second >> 16) & 0xFFu) | uint32_t((second >> 24) & 0xFFFFFF00u);
            memcpy(out, &low, 8);
            memcpy(out + 8, &high, 4);
        }
#endif
        // Takes the one to three pixels left over, or the whole row where the packed loop is not
        // built.
        for (; i < width; ++i, in += 4, out += 3)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        break;
    }
    case kTexFormatRGBA32: memcpy(out, in, (size_t)width * 4); break;
    case kTexFormatARGB32:
        for (int i = 0; i < width; ++i, in += 4, out += 4)
        {
            out[0] = in[3];
            out[1] = in[0];
            out[2] = in[1];
            out[3] = in[2];
        }
        break;
    // Among the formats the callers accept, only BGRA32 reaches this case.
    default:
        for (int i = 0; i < width; ++i, in += 4, out += 4)
        {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        break;
    }
}
} // namespace

// Binds the current framebuffer for reading, slot 1 being the read binding, and leaves it bound.
// The memory must hold width * height * 4 bytes.
void GfxDeviceGLES::ReadPixels(int x, int y, int width, int height, uint8_t* rgba32)
{
    m_Framebuffers.PrepareForDraw();
    m_GL.BindFramebuffer(1, m_Framebuffers.BoundFramebuffer());
    ReadBoundColor(x, y, width, height, rgba32);
}

// A floating-point colour buffer cannot be read as bytes (the read fails and leaves the memory as it
// was): it is read as floats and stored as a draw into an 8-bit target would be, clamped and rounded.
void GfxDeviceGLES::ReadBoundColor(int x, int y, int width, int height, uint8_t* rgba32)
{
    // The colour surface of the active key is taken to describe what is bound, so callers bind
    // that framebuffer for reading first. With no surface, or the back buffer, bytes are read
    // directly.
    const RenderSurfaceGLES* surface = static_cast<const RenderSurfaceGLES*>(m_Framebuffers.ActiveKey().color[0]);
    uint32_t format = 0, type = 0;
    const bool floats = surface && !surface->backBuffer &&
                        GetPixelFormatAndType(m_GL.caps, surface->internalFormat, &format, &type) &&
                        (type == GL_FLOAT || type == m_GL.caps.halfFloatType || type == GL_UNSIGNED_INT_10F_11F_11F_REV);
    if (!floats)
    {
        GLES_CALL(m_GL, glReadPixels, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
        return;
    }
    const size_t count = (size_t)width * height * 4;
    std::vector<float> values(count);
    GLES_CALL(m_GL, glReadPixels, x, y, width, height, GL_RGBA, GL_FLOAT, values.data());
    for (size_t i = 0; i < count; ++i)
    {
        const float v = values[i];
        // 0.5 gives 127.5 + 0.5 and so 128; negatives and NaN fail both comparisons and become 0.
        rgba32[i] = v >= 1.0f ? 255 : v > 0.0f ? uint8_t(v * 255.0f + 0.5f) : 0;
    }
}

// True means only that the arguments were usable; a GL error in the read is not reported.
bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    ReadPixels(x, y, width, height, rgba32);
    return true;
}

// Copies a rectangle of the current colour buffer into the image at destX, destY, converting to
// its format. A rectangle that reaches past the image's far edges is cut, not refused: width 20 at
// destX 90 in an image 100 wide becomes 10.
bool GfxDeviceGLES::ReadbackImage(const ImageView& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!image.data || width <= 0 || height <= 0 || destX < 0 || destY < 0)
        return false;
    const int format = image.format;
    int bytesPerPixel;
    switch (format)
    {
    case kTexFormatAlpha8: bytesPerPixel = 1; break;
    case kTexFormatRGB24: bytesPerPixel = 3; break;
    case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGRA32: bytesPerPixel = 4; break;
    default: return false;
    }
    // Never write outside the view.
    if (int64_t(destX) + width > image.width)
        width = image.width - destX;
    if (int64_t(destY) + height > image.height)
        height = image.height - destY;
    if (width <= 0 || height <= 0)
        return false;
    m_Framebuffers.PrepareForDraw();
    m_GL.BindFramebuffer(1, m_Framebuffers.BoundFramebuffer());
    // Rows are packed without padding, which the conversion's row arithmetic expects.
    GLES_CALL(m_GL, glPixelStorei, GL_PACK_ALIGNMENT, 1);
    // With the image as wide as the clipped width, destX must be 0, and tightly packed rows then
    // let the pixels go straight into the image without a scratch.
    if (format == kTexFormatRGBA32 && image.width == width && image.rowBytes == int64_t(width) * 4)
    {
        ReadBoundColor(x, y, width, height, image.GetRowPtr(destY));
        return true;
    }
    // Read in bands through a small buffer: a whole-screen scratch costs more in page faults than the copy.
    const int bandRows =
        int(std::max<int64_t>(1, std::min<int64_t>(height, kReadbackBandBytes / (int64_t(width) * 4))));
    std::vector<uint8_t> band((size_t)width * bandRows * 4);
    for (int top = 0; top < height; top += bandRows)
    {
        const int rows = std::min(bandRows, height - top);
        ReadBoundColor(x, y + top, width, rows, band.data());
        for (int row = 0; row < rows; ++row)
            ConvertReadbackRow(format, band.data() + (size_t)row * width * 4,
                               image.GetRowPtr(destY + top + row) + (size_t)destX * bytesPerPixel, width);
    }
    return true;
}

// Copies part of the current colour buffer into level 0 of a render texture, at its origin. The
// read binding found on entry is put back on each path that changes it.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                          int height)
{
    if (!color || color->backBuffer)
        return;
    const TextureGLES* t = FindTexture(color->textureID);
    if (!t)
        return;
    m_Framebuffers.PrepareForDraw();
    const uint32_t draw = m_GL.GetFramebufferBinding(0), read = m_GL.GetFramebufferBinding(1);
    const RenderSurfaceBase* source = m_Framebuffers.ActiveKey().color[0];
    RenderSurfaceBase* resolve = nullptr;
    m_GL.BindFramebuffer(1, m_Framebuffers.BoundFramebuffer());
    // A multisampled source cannot be copied from: resolve it first.
    if (source && source->samples > 1 && m_GL.caps.hasBlitFramebuffer)
    {
        // A full-size grab resolves straight into the target and needs no copy.
        if (x == 0 && y == 0 && width == source->width && height == source->height)
        {
            m_GL.ResolveMultisample(m_Framebuffers.BoundFramebuffer(), m_Framebuffers.GetFramebufferForColor(color),
                                    width, height, 0);
            m_GL.BindFramebuffer(1, read);
            return;
        }
        // For part of the source, the whole of it is resolved into a temporary single-sample
        // surface of the same size, as a multisample blit in OpenGL ES wants equal source and
        // destination rectangles. The part is then copied from there.
        resolve = CreateRenderColorSurface(CreateTextureID(), source->width, source->height, 1, 0, kTexDim2D, 0, 0);
        const uint32_t resolved = m_Framebuffers.GetFramebufferForColor(resolve);
        m_GL.ResolveMultisample(m_Framebuffers.BoundFramebuffer(), resolved, source->width, source->height, 0);
        m_GL.BindFramebuffer(1, resolved);
    }
    m_GL.BindTextureOnUnit(0, t->name, kTexDim2D);
    GLES_CALL(m_GL, glCopyTexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    m_GL.BindFramebuffer(1, read);
    if (resolve)
    {
        // The draw binding is put back before the temporary surface is destroyed, as the read
        // binding already was.
        m_GL.BindFramebuffer(0, draw);
        DestroyRenderSurface(resolve);
    }
}

// Refills a whole texture from the framebuffer without a trip through memory. The tests of
// arguments, source and encoding come before the storage is touched, so a refusal by them leaves
// the texture as it was.
bool GfxDeviceGLES::CopyFramebufferIntoTexture(TextureID texture, int format, int colorSpace, int x, int y, int width,
                                               int height)
{
    if (!texture || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    // Plain 8-bit colour only: what a read back and upload of those bytes would store.
    if (format != kTexFormatRGB24 && format != kTexFormatRGBA32)
        return false;
    m_Framebuffers.PrepareForDraw();
    const RenderSurfaceGLES* surface = static_cast<const RenderSurfaceGLES*>(m_Framebuffers.ActiveKey().color[0]);
    if (!surface || surface->backBuffer || surface->samples > 1 || x + width > int(surface->width) ||
        y + height > int(surface->height))
        return false;
    uint32_t sourceFormat = 0, sourceType = 0;
    if (!GetPixelFormatAndType(m_GL.caps, surface->internalFormat, &sourceFormat, &sourceType) ||
        sourceType != GL_UNSIGNED_BYTE)
        return false;
    // Bytes copy between like encodings only; a failed copy would leave the texture emptied.
    const bool sRGB = colorSpace == 1 || colorSpace == 2;
    // A linear texture is refused for a GL_SRGB8_ALPHA8 source, and an sRGB texture for any other.
    if (sRGB != (surface->internalFormat == GL_SRGB8_ALPHA8))
        return false;
    // The copy covers the texture, so a fill still owed to it is not made; it stays owed if the
    // copy fails and the storage is kept.
    auto old = m_Textures.find(texture);
    // Noted before the upload call, after which the record's earlier values can no longer be
    // relied on.
    const bool fillKept = old != m_Textures.end() && old->second.fillPending && old->second.width == width &&
                          old->second.height == height && old->second.format == format && old->second.mipCount == 1 &&
                          old->second.dim == kTexDim2D;
    UploadTexture2D(texture, kTexDim2D, nullptr, 0, width, height, format, 1, 0, 0, colorSpace);
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return false;
    TextureGLES& t = found->second;
    // Empties the error queue, so that the check after the copy does not take an error from
    // earlier calls for its own.
    while (GLES_CALL(m_GL, glGetError) != GL_NO_ERROR)
    {
    }
    m_GL.BindFramebuffer(1, m_Framebuffers.BoundFramebuffer());
    m_GL.BindTextureOnUnit(0, t.name, kTexDim2D);
    GLES_CALL(m_GL, glCopyTexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    if (GLES_CALL(m_GL, glGetError) == GL_NO_ERROR)
        return true;
    t.fillPending = fillKept;
    return false;
}

// Attaches level 0 of the texture to a temporary framebuffer and reads from its origin as many
// pixels as the image holds. Returns false with the image untouched when the texture, the image or
// the framebuffer is unsuitable.
bool GfxDeviceGLES::ReadbackTexture(TextureID texture, const ImageView& image)
{
    const TextureGLES* t = FindTexture(texture);
    if (!t || !image.data || image.width <= 0 || image.height <= 0 ||
        (image.format != kTexFormatRGB24 && image.format != kTexFormatRGBA32))
        return false;
    const uint32_t read = m_GL.GetFramebufferBinding(1);
    GLuint framebuffer = 0;
    GLES_CALL(m_GL, glGenFramebuffers, 1, &framebuffer);
    m_GL.BindFramebuffer(1, framebuffer);
    GLES_CALL(m_GL, glFramebufferTexture2D, GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name, 0);
    const bool complete = GLES_CALL(m_GL, glCheckFramebufferStatus, GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
    {
        GLES_CALL(m_GL, glPixelStorei, GL_PACK_ALIGNMENT, 1);
        // The buffer path returns false when it is unavailable or its contents are lost, and the
        // bands then write each row anew.
        if (!ReadIntoImageThroughBuffer(image))
            ReadIntoImageInBands(image);
    }
    // Put back before the delete, since deleting a framebuffer that is still bound resets GL's
    // binding to zero.
    m_GL.BindFramebuffer(1, read);
    GLES_CALL(m_GL, glDeleteFramebuffers, 1, &framebuffer);
    return complete;
}

// Reads the bound framebuffer into a pixel pack buffer and converts from its mapping. False tells
// ReadbackTexture to read through memory instead; the image may have been written by then.
bool GfxDeviceGLES::ReadIntoImageThroughBuffer(const ImageView& image)
{
    if (!m_GL.caps.hasPixelPackBuffer)
        return false;
    const size_t rowBytes = (size_t)image.width * 4, bytes = rowBytes * image.height;
    if (!m_ReadbackBuffer)
        GLES_CALL(m_GL, glGenBuffers, 1, &m_ReadbackBuffer);
    m_GL.BindBuffer(kPixelPackBufferTarget, m_ReadbackBuffer);
    // Storage only grows: after a 512 by 512 read its 1048576 bytes also serve a 256 by 256 one.
    if (bytes > m_ReadbackBufferSize)
    {
        GLES_CALL(m_GL, glBufferData, GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
        m_ReadbackBufferSize = bytes;
    }
    // With a pack buffer bound, the null pointer is an offset of zero into it, not an address.
    GLES_CALL(m_GL, glReadPixels, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const uint8_t* mapped = static_cast<const uint8_t*>(
        GLES_CALL(m_GL, glMapBufferRange, GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT));
    bool read = false;
    if (mapped)
    {
        for (int row = 0; row < image.height; ++row)
            ConvertReadbackRow(image.format, mapped + rowBytes * row, image.GetRowPtr(row), image.width);
        // Contents lost while mapped are read again through memory.
        read = GLES_CALL(m_GL, glUnmapBuffer, GL_PIXEL_PACK_BUFFER) == GL_TRUE;
    }
    else
        m_ReadbackBufferSize = 0; // storage that could not be made is asked for again next time
    // Every other read writes to memory, which it cannot while a pack buffer is bound.
    m_GL.BindBuffer(kPixelPackBufferTarget, 0);
    return read;
}

// The framebuffer to read must be bound, and no pack buffer, as GL would otherwise take the band's
// address as an offset.
void GfxDeviceGLES::ReadIntoImageInBands(const ImageView& image)
{
    const int width = image.width;
    // At least one row is read at a time, even when it is larger than the band size; a width of
    // 1024 gives 64 rows.
    const int bandRows = std::max(1, std::min(image.height, kReadbackBandBytes / (width * 4)));
    std::vector<uint8_t> band((size_t)width * bandRows * 4);
    for (int top = 0; top < image.height; top += bandRows)
    {
        const int rows = std::min(bandRows, image.height - top);
        GLES_CALL(m_GL, glReadPixels, 0, top, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
        for (int row = 0; row < rows; ++row)
            ConvertReadbackRow(image.format, band.data() + (size_t)row * width * 4, image.GetRowPtr(top + row), width);
    }
}

// The size is cleared with the name: otherwise the next buffer would be taken as already having
// storage, and the read would go into one with none.
void GfxDeviceGLES::ReleaseReadbackBuffer()
{
    m_GL.DeleteBuffer(m_ReadbackBuffer);
    m_ReadbackBuffer = 0;
    m_ReadbackBufferSize = 0;
}
