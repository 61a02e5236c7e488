/*
 * Turns pixel data into GL texture images. UploadTexture binds the texture, picks a format the
 * device accepts, reserves storage, then walks faces and levels, decoding or converting into a
 * scratch buffer where the formats differ. Whether storage is immutable decides between sub-image
 * and full image calls, so the allocation and the upload must answer that question alike.
 * UploadTextureRegion follows the same format choice for one rectangle of an existing level.
 * CanFillTextureLater and FillTextureLevel serve textures whose content is a single repeated byte.
 */
#include "Runtime/GfxDeviceGLES/TextureUploadGLES.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDevice/TextureBlockDecoding.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
// Counts levels by halving the largest side until it reaches 1: a side of 256 gives 9, and 5 gives
// 3 (5, 2, 1). Sizes of zero or less give 1.
int MipCount(int width, int height, int depth)
{
    int size = std::max(std::max(width, height), depth), count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// Tells whether a format may go through glTexStorage. Alpha and luminance formats pass only when
// the device has their sized forms.
bool StorageCapable(const GlesCaps& caps, uint32_t internalFormat)
{
    const bool alphaLuminance = internalFormat == GL_ALPHA || internalFormat == GL_LUMINANCE ||
                                internalFormat == GL_ALPHA8_EXT || internalFormat == GL_LUMINANCE8_EXT ||
                                internalFormat == GL_LUMINANCE_ALPHA;
    // Sized BGRA storage came late to the BGRA extensions, so such textures are made image by image.
    if (internalFormat == GL_BGRA8_EXT)
        return false;
    return !(alphaLuminance && !caps.sizedAlphaLuminance);
}

// The bytes of d slices of one level, held at SIZE_MAX past the range (which no data covers).
size_t LevelBytes(int format, int w, int h, int d)
{
    const size_t slice = TextureLevelSizeGLES(format, w, h);
    // The limit is divided rather than the size multiplied, so the test itself cannot overflow. A
    // depth of zero or less counts as one slice.
    return d > 0 && slice > SIZE_MAX / (size_t)d ? SIZE_MAX : slice * (size_t)(d > 0 ? d : 1);
}

// Whether every byte equals the first: then so does every texel.
bool OneByteValue(const uint8_t* data, size_t size)
{
    // Comparing the block with itself shifted by one byte checks every neighbouring pair, so
    // equality carries from the first byte to the last. The size test comes first because size - 1
    // would wrap for an empty block.
    return size <= 1 || memcmp(data, data + 1, size - 1) == 0;
}

// Uploads one level of one face target.
void UploadLevel(GlLayerGLES& gl, uint32_t texture, uint32_t target, int dim, int format, uint32_t internalFormat,
                 bool storage, int level, int w, int h, int d, const uint8_t* data)
{
    const GlesCaps& caps = gl.caps;
    const bool compressed = IsBlockCompressedTextureFormat(format);
    // GL takes the level's size as an int: a larger level is not uploaded.
    const size_t levelBytes = LevelBytes(format, w, h, d);
    if (levelBytes > (size_t)INT32_MAX)
        return;
    const GLsizei imageSize = (GLsizei)levelBytes;
    uint32_t pixelFormat = 0, pixelType = 0;
    // Compressed uploads are described by the internal format alone; the others need a pixel
    // format and type, and a format without them is skipped.
    if (!compressed && !GetPixelFormatAndType(caps, internalFormat, &pixelFormat, &pixelType))
        return;
    if (storage)
    {
        // Immutable storage already exists at this point, so null data leaves nothing to do.
        // Without storage, null data goes on to the image calls below, which reserve the level
        // with undefined contents.
        if (!data)
            return;
        if (compressed)
            GLES_CALL(gl, glCompressedTexSubImage2D, target, level, 0, 0, w, h, internalFormat, imageSize, data);
        else if (dim == 3)
            GLES_CALL(gl, glTexSubImage3D, target, level, 0, 0, 0, w, h, d, pixelFormat, pixelType, data);
        else if (target == GL_TEXTURE_2D && gl.functions.glClearTexImageEXT && OneByteValue(data, size_t(imageSize)))
        {
            // A new texture's image is one filler byte: the level filled with its first texel
            // holds the same, without the driver converting every texel (RGB ones store slowly).
            GLES_CALL(gl, glClearTexImageEXT, texture, level, pixelFormat, pixelType, data);
        }
        else
            GLES_CALL(gl, glTexSubImage2D, target, level, 0, 0, w, h, pixelFormat, pixelType, data);
        return;
    }
    if (compressed)
        GLES_CALL(gl, glCompressedTexImage2D, target, level, internalFormat, w, h, 0, imageSize, data);
    else if (dim == 3)
    {
        // Without 3D texture support the level is dropped and no error is reported.
        if (caps.has3DTextures && gl.functions.glTexImage3D)
            GLES_CALL(gl, glTexImage3D, target, level, GetUploadInternalFormat(caps, internalFormat), w, h, d, 0,
                      pixelFormat, pixelType, data);
    }
    else
        GLES_CALL(gl, glTexImage2D, target, level, GetUploadInternalFormat(caps, internalFormat), w, h, 0, pixelFormat,
                  pixelType, data);
}
} // namespace

size_t TextureLevelSizeGLES(int format, int width, int height)
{
    // Sides below 1 count as 1, which also keeps the block arithmetic below from yielding zero
    // bytes.
    const size_t w = (size_t)std::max(width, 1), h = (size_t)std::max(height, 1);
    // GL sizes compressed levels in whole blocks, also below the block size.
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatETC_RGB4: case kTexFormatATC_RGB4: case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED: case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1:
        // Blocks of 4x4 texels take 8 bytes, with sides rounded up: 5x5 needs 2 x 2 blocks, 32
        // bytes, and 1x1 still takes 8.
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATC_RGBA8: case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED: case kTexFormatETC2_RGBA8:
        // The same rounding with 16 bytes a block, so 5x5 takes 64 bytes.
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    default:
        break;
    }
    // In 64 bits, saturating: the sides may come from outside.
    return (size_t)CalculateImageSize((int)w, (int)h, format);
}

bool NeedsDecompression(const GlesCaps& caps, int format)
{
    // The range test guards the table lookup; a compressed format outside the table counts as
    // unsupported.
    if (!IsBlockCompressedTextureFormat(format) || (format >= 0 && format < 64 && caps.supportsTextureFormat[format]))
        return false;
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        PrintConsole("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        PrintConsole("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (format == kTexFormatETC_RGB4)
        PrintConsole("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        PrintConsole("WARNING: ATC texture format is not supported, decompressing texture\n");
    // Formats without a message of their own still need decoding; they just print nothing.
    return true;
}

// Chooses the format GL receives. The size of a level can change with it, so callers measure
// source data with the original format and GL data with this one.
int GetUploadFormat(const GlesCaps& caps, int format)
{
    // The block decoder writes RGBA32, so every compressed format the device lacks maps to it.
    if (IsBlockCompressedTextureFormat(format) && !(format < 64 && caps.supportsTextureFormat[format]))
        return kTexFormatRGBA32;
    switch (format)
    {
    case kTexFormatARGB4444: return kTexFormatRGBA4444;
    case kTexFormatARGB32: return kTexFormatRGBA32;
    case kTexFormatARGBFloat:
        // Without float textures the values are reduced to one byte per channel by ConvertPixels.
        return caps.supportsTextureFormat[kTexFormatARGBFloat] ? kTexFormatARGBFloat : kTexFormatRGBA32;
    case kTexFormatBGR24: return kTexFormatRGB24;
    case kTexFormatBGRA32:
        return caps.supportsTextureFormat[kTexFormatBGRA32] ? kTexFormatBGRA32 : kTexFormatRGBA32;
    default: return format;
    }
}

// Acts on the texture bound to the target of dim, so the caller must bind it first. The level
// count comes back unchanged when no storage is made here.
int AllocateTrimmedStorage(GlLayerGLES& gl, int dim, uint32_t internalFormat, int format, int width, int height,
                           int depth, int levels)
{
    if (!gl.caps.hasTextureStorage || !StorageCapable(gl.caps, internalFormat) || !gl.functions.glTexStorage2D)
        return levels;
    const uint32_t target = gl.TextureTarget(dim);
    GLint immutable = 0;
    if (!gl.caps.isOpenGLES2)
        GLES_CALL(gl, glGetTexParameteriv, target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    // Calling glTexStorage on an immutable texture is a GL error, so existing storage is kept. The
    // query is not made on OpenGL ES 2, where the value stays 0.
    if (immutable == 1)
        return levels;
    if (levels >= 2)
    {
        const int minimum = GetTextureFormatMinimumSize(format);
        // Levels smaller than the format's minimum size are cut. With a minimum of 4, m is 3 (4,
        // 2, 1), so the 9 levels of a 256 texture become 9 + 1 - 3 = 7, ending at 4x4. A chain
        // shorter than m keeps only level 0.
        const int m = MipCount(minimum, minimum, 1);
        levels = m > levels ? 1 : levels + 1 - m;
    }
    if (dim == 3)
        GLES_CALL(gl, glTexStorage3D, target, levels, internalFormat, width, height, depth);
    else
        GLES_CALL(gl, glTexStorage2D, target, levels, internalFormat, width, height);
    // Levels count from zero, so with 7 allocated the last one sampled is 6.
    if (gl.caps.hasTextureMaxLevel)
        GLES_CALL(gl, glTexParameteri, target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    return levels;
}

// Rewrites tightly packed texels from one layout to another. Both buffers must already hold the
// whole image, as no sizes are checked here. A pair of formats not listed returns false and leaves
// the output untouched.
bool ConvertPixels(int source, int target, int width, int height, int depth, const uint8_t* in, uint8_t* out)
{
    const size_t count = (size_t)std::max(width, 1) * std::max(height, 1) * std::max(depth, 1);
    if (source == kTexFormatARGB4444 && target == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i < count; ++i)
        {
            uint16_t v;
            // Copied through a local because the input need not be aligned for 16-bit access.
            memcpy(&v, in + i * 2, 2);
            // Rotates the 16 bits left by one nibble: 0xF123 becomes 0x123F, moving alpha from the
            // top to the bottom.
            v = (uint16_t)((v << 4) | (v >> 12)); // ARGB -> RGBA nibbles
            memcpy(out + i * 2, &v, 2);
        }
        return true;
    }
    if (source == kTexFormatARGB32 && target == kTexFormatRGBA32)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* p = in + i * 4;
            uint8_t* q = out + i * 4;
            // Alpha comes first in the source and last in the target: bytes 10, 20, 30, 40 become
            // 20, 30, 40, 10.
            q[0] = p[1]; q[1] = p[2]; q[2] = p[3]; q[3] = p[0];
        }
        return true;
    }
    if (source == kTexFormatBGRA32 && target == kTexFormatRGBA32)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* p = in + i * 4;
            uint8_t* q = out + i * 4;
            // Only red and blue trade places; green and alpha stay where they are.
            q[0] = p[2]; q[1] = p[1]; q[2] = p[0]; q[3] = p[3];
        }
        return true;
    }
    if (source == kTexFormatBGR24 && target == kTexFormatRGB24)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* p = in + i * 3;
            uint8_t* q = out + i * 3;
            q[0] = p[2]; q[1] = p[1]; q[2] = p[0];
        }
        return true;
    }
    if (source == kTexFormatARGBFloat && target == kTexFormatRGBA32)
    {
        for (size_t i = 0; i < count; ++i)
        {
            float f[4];
            memcpy(f, in + i * 16, 16);
            uint8_t* q = out + i * 4;
            // Sixteen source bytes shrink to four, and alpha moves from the first float to the
            // last byte.
            q[0] = FloatToByte(f[1]); q[1] = FloatToByte(f[2]); q[2] = FloatToByte(f[3]); q[3] = FloatToByte(f[0]);
        }
        return true;
    }
    return false;
}

size_t UploadTexture(GlLayerGLES& gl, uint32_t texture, int dim, int format, const uint8_t* data, size_t dataSize,
                     size_t bytesPerFace, int width, int height, int depth, int levels, bool sRGB)
{
    if (dim != 2 && dim != 3 && dim != 4)
        return 0;
    // The storage and upload calls that follow mostly address a target rather than a texture name,
    // so the binding has to come first.
    gl.BindTextureOnUnit(0, texture, dim);
    const int upload = GetUploadFormat(gl.caps, format);
    // Asked once and kept, since each call may print a warning.
    const bool decompress = NeedsDecompression(gl.caps, format);
    if (decompress && !CanDecompressTextureFormat(format))
    {
        ErrorString(FormatString("OpenGL ES device: compressed texture format %d is not supported by this device and "
                                 "has no decoder here; the texture stays empty",
                                 format));
        return 0;
    }
    const uint32_t internalFormat = GetTextureInternalFormat(gl.caps, upload, sRGB);
    if (!internalFormat)
    {
        ErrorString("OpenGL ES device: texture format is not supported");
        return 0;
    }
    // May be fewer than the levels requested; the loop below fills only these, and the trimmed
    // tail of each face stays unread.
    const int allocated = AllocateTrimmedStorage(gl, dim, internalFormat, upload, width, height, depth,
                                                 std::max(levels, 1));
    // Repeats the conditions of AllocateTrimmedStorage. If the two differed, sub-image calls could
    // reach levels that were never allocated, or image calls could hit immutable storage.
    const bool storage = gl.caps.hasTextureStorage && StorageCapable(gl.caps, internalFormat) &&
                         gl.functions.glTexStorage2D;
    const int faces = dim == 4 ? 6 : 1;
    std::vector<uint8_t> scratch;
    size_t consumed = 0;
    for (int face = 0; face < faces; ++face)
    {
        // The six cube face targets are consecutive values starting at positive X.
        const uint32_t target = dim == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : gl.TextureTarget(dim);
        // Each face starts at its own multiple of bytesPerFace, so levels trimmed or skipped in
        // one face do not shift the next.
        size_t offset = (size_t)face * bytesPerFace;
        for (int level = 0; level < allocated; ++level)
        {
            // Sides halve per level but stop at 1: a 16x4 texture is 2x1 at level 3. Depth shrinks
            // the same way, for 3D textures only.
            const int w = std::max(1, width >> level), h = std::max(1, height >> level);
            const int d = dim == 3 ? std::max(1, depth >> level) : 1;
            // Measured in the source format because it advances through the caller's data. A 4x4
            // DXT1 level is 8 bytes here even when it is uploaded as 64 bytes of RGBA32.
            const size_t sourceBytes = LevelBytes(format, w, h, d);
            const uint8_t* levelData = nullptr;
            if (data)
            {
                // The offset is tested first so that the subtraction cannot wrap; a later face can
                // start past the end of the data. Leaving the loop ends this face only.
                if (offset > dataSize || sourceBytes > dataSize - offset)
                    break; // truncated data: stop before reading past it
                if (LevelBytes(upload, w, h, d) > (size_t)INT32_MAX)
                    break; // more than GL takes: nothing to decode or convert it into
                levelData = data + offset;
                if (decompress)
                {
                    // Each slice decoded at the level's size (its blocks clipped to it) into RGBA32.
                    const size_t sliceBytes = TextureLevelSizeGLES(format, w, h);
                    const size_t slicePixels = size_t(w) * size_t(h) * 4;
                    // Refilled with zeros for each level, so nothing from the previous level
                    // remains in it.
                    scratch.assign(slicePixels * size_t(d), 0);
                    bool decoded = true;
                    for (int z = 0; z < d && decoded; ++z)
                        decoded = DecompressNativeTextureFormat(format, w, h, levelData + size_t(z) * sliceBytes, w, h,
                                                                scratch.data() + size_t(z) * slicePixels,
                                                                int64_t(sliceBytes));
                    // A failed decode ends this face; levels already uploaded stay in place.
                    if (!decoded)
                        break;
                    levelData = scratch.data();
                }
                else if (upload != format)
                {
                    // No clearing is needed, as a successful conversion writes every texel.
                    scratch.resize(LevelBytes(upload, w, h, d));
                    if (!ConvertPixels(format, upload, w, h, d, levelData, scratch.data()))
                        break;
                    levelData = scratch.data();
                }
            }
            // With null data levelData is null too, so this call only reserves the level when
            // there is no immutable storage.
            UploadLevel(gl, texture, target, dim, upload, internalFormat, storage, level, w, h, d, levelData);
            offset += sourceBytes;
        }
        // Overwritten for each face, so the result is the end position in the last face, counted
        // from the start of the data. With null data it is the size the levels would have taken.
        consumed = offset;
    }
    return consumed;
}

bool CanFillTextureLater(const GlesCaps& caps, bool hasClear, int format, bool sRGB)
{
    // Filling works texel by texel with a clear, which block-compressed formats do not allow.
    if (!hasClear || !caps.hasTextureStorage || IsBlockCompressedTextureFormat(format))
        return false;
    const int upload = GetUploadFormat(caps, format);
    // Byte moves keep a one-byte image one byte; other conversions (nibble turns, floats) do not.
    const bool bytesKept = upload == format || format == kTexFormatARGB32 || format == kTexFormatBGRA32 ||
                           format == kTexFormatBGR24;
    const uint32_t internalFormat = GetTextureInternalFormat(caps, upload, sRGB);
    uint32_t pixelFormat = 0, pixelType = 0;
    // The internal format also needs a pixel format and type, because the later clear has to
    // describe its texel to GL.
    return bytesKept && internalFormat && StorageCapable(caps, internalFormat) &&
           GetPixelFormatAndType(caps, internalFormat, &pixelFormat, &pixelType);
}

void FillTextureLevel(GlLayerGLES& gl, uint32_t texture, uint32_t internalFormat, uint8_t fill)
{
    uint32_t pixelFormat = 0, pixelType = 0;
    // Returns silently when the device cannot clear textures, leaving the level as it was.
    if (!gl.functions.glClearTexImageEXT || !GetPixelFormatAndType(gl.caps, internalFormat, &pixelFormat, &pixelType))
        return;
    // Room for a texel of four 32-bit floats; GL reads only the bytes that one texel of the given
    // format and type needs.
    uint8_t texel[16];
    memset(texel, fill, sizeof(texel));
    GLES_CALL(gl, glClearTexImageEXT, texture, 0, pixelFormat, pixelType, texel);
}

// Returns false, without uploading, on bad sizes, short data or a format it cannot convert. The
// position goes to GL unchecked, and the level must already exist because only sub-image calls are
// used.
bool UploadTextureRegion(GlLayerGLES& gl, uint32_t texture, int format, const uint8_t* data, size_t dataSize, int level,
                         int x, int y, int width, int height, bool sRGB)
{
    // Both sizes are tested because they can differ: the source must be covered by the data, while
    // the converted result must fit the int that GL takes.
    if (!data || width <= 0 || height <= 0 || TextureLevelSizeGLES(format, width, height) > dataSize ||
        TextureLevelSizeGLES(GetUploadFormat(gl.caps, format), width, height) > (size_t)INT32_MAX)
        return false;
    gl.BindTextureOnUnit(0, texture, 2);
    const int upload = GetUploadFormat(gl.caps, format);
    const uint32_t internalFormat = GetTextureInternalFormat(gl.caps, upload, sRGB);
    std::vector<uint8_t> scratch;
    const uint8_t* pixels = data;
    if (IsBlockCompressedTextureFormat(format) && upload != format)
    {
        // A format the device lacks: the region is decoded as an image of its own size.
        scratch.assign(size_t(width) * size_t(height) * 4, 0);
        if (!DecompressNativeTextureFormat(format, width, height, data, width, height, scratch.data(), int64_t(dataSize)))
            return false;
        pixels = scratch.data();
    }
    else if (upload != format)
    {
        // Sized for the upload format, which can be smaller than the source: a float texel goes
        // from 16 bytes to 4.
        scratch.resize(TextureLevelSizeGLES(upload, width, height));
        if (!ConvertPixels(format, upload, width, height, 1, data, scratch.data()))
            return false;
        pixels = scratch.data();
    }
    // Reached with compressed data only when the device supports the format, so the caller's
    // blocks go to GL untouched.
    if (IsBlockCompressedTextureFormat(upload))
    {
        GLES_CALL(gl, glCompressedTexSubImage2D, GL_TEXTURE_2D, level, x, y, width, height, internalFormat,
                  (GLsizei)TextureLevelSizeGLES(upload, width, height), pixels);
        return true;
    }
    uint32_t pixelFormat = 0, pixelType = 0;
    if (!GetPixelFormatAndType(gl.caps, internalFormat, &pixelFormat, &pixelType))
        return false;
    GLES_CALL(gl, glTexSubImage2D, GL_TEXTURE_2D, level, x, y, width, height, pixelFormat, pixelType, pixels);
    return true;
}
