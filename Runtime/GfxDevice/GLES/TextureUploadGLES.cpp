/*
 * Uploads texture data to OpenGL ES, either as a whole mip chain or as one 2D rectangle. The
 * format passed in is first mapped to one the device takes, then to a GL internal format, and
 * pixels are reordered in a scratch buffer when the two formats differ. Whole uploads reserve
 * immutable storage where possible and fill it with sub-image calls; otherwise each level is
 * specified by its own image call. Both paths bind the texture first, because the later GL calls
 * act on whatever is bound.
 */
#include "Runtime/GfxDevice/GLES/TextureUploadGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GlLayer.h"

namespace
{
// Returns 0 for block-compressed and unknown formats, so a level size computed from it is 0 as
// well.
int BytesPerPixel(int format)
{
    switch (format)
    {
    case 1: return 1;
    case 2: case 7: case 9: case 13: case 15: return 2;
    case 3: case 8: return 3;
    case 4: case 5: case 14: case 16: case 18: case 21: return 4;
    case 17: case 19: return 8;
    case 6: case 20: return 16;
    default: return 0;
    }
}

// Smallest edge, in pixels, that a mip level may have before AllocateTrimmedStorage drops it.
// Compressed formats get larger limits than the default of 2.
int MinimumLevelSize(int format, int dim)
{
    if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 59))
        return 4;
    if (format == 32 || format == 33)
        return dim == 2 ? 8 : 16;
    if (format == 30 || format == 31)
        return 16;
    return 2;
}

// Counts the halvings of the largest dimension down to 1, plus the base level: 16 gives 16, 8, 4,
// 2, 1, so 5.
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

// Alpha and luminance formats qualify for immutable storage only when the device has sized
// versions of them; every other format passes.
bool StorageCapable(const GlesCaps& caps, uint32_t internalFormat)
{
    const bool alphaLuminance = internalFormat == GL_ALPHA || internalFormat == GL_LUMINANCE ||
                                internalFormat == GL_ALPHA8_EXT || internalFormat == GL_LUMINANCE8_EXT ||
                                internalFormat == GL_LUMINANCE_ALPHA;
    return !(alphaLuminance && !caps.sizedAlphaLuminance);
}

// Clamps to 0..1 and rounds to nearest, since the cast alone would truncate: 0.5 becomes 127.5 +
// 0.5 = 128, and 1.0 becomes 255.
uint8_t FloatToByte(float f)
{
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    return (uint8_t)(f * 255.0f + 0.5f);
}

// Uploads one level of one face target.
void UploadLevel(GlLayerGLES& gl, uint32_t target, int dim, int format, uint32_t internalFormat, bool storage, int level,
                 int w, int h, int d, const uint8_t* data)
{
    const GlesCaps& caps = gl.caps;
    const bool compressed = IsCompressedTextureFormatGLES(format);
    const GLsizei imageSize = (GLsizei)(TextureLevelSizeGLES(format, w, h) * (size_t)d);
    uint32_t pixelFormat = 0, pixelType = 0;
    // Compressed uploads pass the internal format instead of a format/type pair, so a failed
    // lookup stops only uncompressed ones.
    if (!compressed && !GetPixelFormatAndType(caps, internalFormat, &pixelFormat, &pixelType))
        return;
    if (storage)
    {
        // The storage already exists at this point, so without data there is nothing to send. In
        // the non-storage path below, a null pointer still matters: the image call then defines
        // the level with undefined contents.
        if (!data)
            return;
        if (compressed)
            GLES_CALL(gl, glCompressedTexSubImage2D, target, level, 0, 0, w, h, internalFormat, imageSize, data);
        else if (dim == 3)
            GLES_CALL(gl, glTexSubImage3D, target, level, 0, 0, 0, w, h, d, pixelFormat, pixelType, data);
        else
            GLES_CALL(gl, glTexSubImage2D, target, level, 0, 0, w, h, pixelFormat, pixelType, data);
        return;
    }
    if (compressed)
        GLES_CALL(gl, glCompressedTexImage2D, target, level, internalFormat, w, h, 0, imageSize, data);
    else if (dim == 3)
    {
        if (caps.has3DTextures && gl.functions.glTexImage3D)
            GLES_CALL(gl, glTexImage3D, target, level, GetUploadInternalFormat(caps, internalFormat), w, h, d, 0,
                      pixelFormat, pixelType, data);
    }
    else
        GLES_CALL(gl, glTexImage2D, target, level, GetUploadInternalFormat(caps, internalFormat), w, h, 0, pixelFormat,
                  pixelType, data);
}
} // namespace

bool IsCompressedTextureFormatGLES(int f) { return (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 41 && f <= 59); }

// Byte size of one 2D slice; callers multiply by depth. Dimensions below 1 count as 1. Block
// formats round up to whole blocks, so a 5x5 level at 8 bytes per 4x4 block takes 2 * 2 * 8 = 32
// bytes.
size_t TextureLevelSizeGLES(int format, int width, int height)
{
    const size_t w = (size_t)std::max(width, 1), h = (size_t)std::max(height, 1);
    if (format == 10 || format == 34 || format == 35 || format == 41 || format == 42 || format == 45 || format == 46)
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    if (format == 11 || format == 12 || format == 36 || format == 43 || format == 44 || format == 47)
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    // Half a byte per pixel with an 8x8 floor: a 4x4 level still takes 8 * 8 / 2 = 32 bytes.
    if (format == 32 || format == 33)
        return std::max(w, (size_t)8) * std::max(h, (size_t)8) / 2;
    // A quarter byte per pixel with a 16x8 floor, so the smallest level is again 32 bytes.
    if (format == 30 || format == 31)
        return std::max(w, (size_t)16) * std::max(h, (size_t)8) / 4;
    if (format >= 48 && format <= 59)
    {
        // Two runs of six formats share these square block edges, and every block is 16 bytes.
        // Format 50 and format 56 both pick index 2, edge 6, so a 10x10 level needs 2 * 2 * 16 =
        // 64 bytes.
        static const size_t kBlocks[] = {4, 5, 6, 8, 10, 12};
        const size_t b = kBlocks[(format - 48) % 6];
        return ((w + b - 1) / b) * ((h + b - 1) / b) * 16;
    }
    return w * h * (size_t)BytesPerPixel(format);
}

bool NeedsDecompression(const GlesCaps& caps, int format)
{
    // The range test keeps the index inside the support table. Uncompressed formats return before
    // the table is read.
    if (!IsCompressedTextureFormatGLES(format) || (format >= 0 && format < 64 && caps.supportsTextureFormat[format]))
        return false;
    if (format >= 30 && format <= 33)
        PrintConsole("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (format >= 10 && format <= 12)
        PrintConsole("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (format == 34)
        PrintConsole("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (format == 35 || format == 36)
        PrintConsole("WARNING: ATC texture format is not supported, decompressing texture\n");
    return true;
}

// Picks the format actually sent to GL. Each uncompressed remapping here needs a matching
// source/target pair in ConvertPixels, or the upload stops at the conversion step. Unsupported
// compressed formats map to 4, which has no such pair, so both upload functions reject them
// beforehand.
int GetUploadFormat(const GlesCaps& caps, int format)
{
    if (IsCompressedTextureFormatGLES(format) && !(format < 64 && caps.supportsTextureFormat[format]))
        return 4;
    switch (format)
    {
    case 2: return 13;
    case 5: return 4;
    case 6: return caps.supportsTextureFormat[6] ? 6 : 4;
    case 8: return 3;
    case 14: return caps.supportsTextureFormat[14] ? 14 : 4;
    default: return format;
    }
}

// Reserves immutable storage for the bound texture and returns how many levels the caller should
// upload. When storage cannot be used, the requested count comes back unchanged and the caller
// specifies each level itself.
int AllocateTrimmedStorage(GlLayerGLES& gl, int dim, uint32_t internalFormat, int format, int width, int height,
                           int depth, int levels)
{
    if (!gl.caps.hasTextureStorage || !StorageCapable(gl.caps, internalFormat) || !gl.functions.glTexStorage2D)
        return levels;
    const uint32_t target = gl.TextureTarget(dim);
    // Stays 0 where the query is skipped, so those contexts go on to allocate.
    GLint immutable = 0;
    if (!gl.caps.isOpenGLES2)
        GLES_CALL(gl, glGetTexParameteriv, target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    // Immutable storage cannot be specified twice, so an existing allocation is kept.
    if (immutable == 1)
        return levels;
    if (levels >= 2)
    {
        const int minimum = MinimumLevelSize(format, dim);
        const int m = MipCount(minimum, minimum, 1);
        // Drops the levels smaller than the minimum but keeps at least one. For 256x256 with 9
        // levels and a minimum of 4, m is 3, leaving 9 + 1 - 3 = 7 levels, the last being 4x4.
        levels = m > levels ? 1 : levels + 1 - m;
    }
    if (dim == 3)
        GLES_CALL(gl, glTexStorage3D, target, levels, internalFormat, width, height, depth);
    else
        GLES_CALL(gl, glTexStorage2D, target, levels, internalFormat, width, height);
    // Keeps sampling within the allocated levels; the index is zero-based, so 7 levels give 6.
    if (gl.caps.hasTextureMaxLevel)
        GLES_CALL(gl, glTexParameteri, target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    return levels;
}

// Rewrites tightly packed pixels from one layout to another. The caller sizes the output for the
// target format. An unlisted pair returns false and leaves the output untouched.
bool ConvertPixels(int source, int target, int width, int height, int depth, const uint8_t* in, uint8_t* out)
{
    const size_t count = (size_t)std::max(width, 1) * std::max(height, 1) * std::max(depth, 1);
    if (source == 2 && target == 13)
    {
        for (size_t i = 0; i < count; ++i)
        {
            uint16_t v;
            // Copying through memcpy avoids assuming that the input is aligned for 16-bit access.
            // The rotation then turns 0xA123 into 0x123A.
            memcpy(&v, in + i * 2, 2);
            v = (uint16_t)((v << 4) | (v >> 12)); // ARGB -> RGBA nibbles
            memcpy(out + i * 2, &v, 2);
        }
        return true;
    }
    if (source == 5 && target == 4)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* p = in + i * 4;
            uint8_t* q = out + i * 4;
            q[0] = p[1]; q[1] = p[2]; q[2] = p[3]; q[3] = p[0];
        }
        return true;
    }
    if (source == 14 && target == 4)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* p = in + i * 4;
            uint8_t* q = out + i * 4;
            q[0] = p[2]; q[1] = p[1]; q[2] = p[0]; q[3] = p[3];
        }
        return true;
    }
    if (source == 8 && target == 3)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* p = in + i * 3;
            uint8_t* q = out + i * 3;
            q[0] = p[2]; q[1] = p[1]; q[2] = p[0];
        }
        return true;
    }
    if (source == 6 && target == 4)
    {
        for (size_t i = 0; i < count; ++i)
        {
            float f[4];
            memcpy(f, in + i * 16, 16);
            uint8_t* q = out + i * 4;
            // Alpha comes first in the source floats and last in the output bytes, and 16 bytes
            // per pixel shrink to 4.
            q[0] = FloatToByte(f[1]); q[1] = FloatToByte(f[2]); q[2] = FloatToByte(f[3]); q[3] = FloatToByte(f[0]);
        }
        return true;
    }
    return false;
}

// Returns the source offset reached in the last face, or 0 if the upload is refused. Levels
// trimmed from the chain are not counted: a 4x4 texture in format 4 with 3 levels gives 64 + 16 =
// 80 when storage trims the 1x1 level, and 84 otherwise.
size_t UploadTexture(GlLayerGLES& gl, uint32_t texture, int dim, int format, const uint8_t* data, size_t dataSize,
                     size_t bytesPerFace, int width, int height, int depth, int levels, bool sRGB)
{
    if (dim != 2 && dim != 3 && dim != 4)
        return 0;
    gl.BindTextureOnUnit(0, texture, dim);
    const int upload = GetUploadFormat(gl.caps, format);
    const bool decompress = NeedsDecompression(gl.caps, format);
    if (decompress)
    {
        // The decompressors live with the texture code; without them nothing can be uploaded.
        ErrorString("OpenGL ES device: compressed texture format not supported by this device");
        return 0;
    }
    const uint32_t internalFormat = GetTextureInternalFormat(gl.caps, upload, sRGB);
    if (!internalFormat)
    {
        ErrorString("OpenGL ES device: texture format is not supported");
        return 0;
    }
    const int allocated = AllocateTrimmedStorage(gl, dim, internalFormat, upload, width, height, depth,
                                                 std::max(levels, 1));
    // Must agree with the test in AllocateTrimmedStorage: image calls fail on immutable textures,
    // and sub-image calls fail on levels that were never defined.
    const bool storage = gl.caps.hasTextureStorage && StorageCapable(gl.caps, internalFormat) &&
                         gl.functions.glTexStorage2D;
    const int faces = dim == 4 ? 6 : 1;
    std::vector<uint8_t> scratch;
    size_t consumed = 0;
    for (int face = 0; face < faces; ++face)
    {
        const uint32_t target = dim == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : gl.TextureTarget(dim);
        // Every face starts at its own multiple of bytesPerFace, so trimmed levels in one face do
        // not shift the next.
        size_t offset = (size_t)face * bytesPerFace;
        for (int level = 0; level < allocated; ++level)
        {
            const int w = std::max(1, width >> level), h = std::max(1, height >> level);
            const int d = dim == 3 ? std::max(1, depth >> level) : 1;
            // Measured in the source format, because this advances through the input; the scratch
            // buffer is sized by the upload format instead.
            const size_t sourceBytes = TextureLevelSizeGLES(format, w, h) * (size_t)d;
            const uint8_t* levelData = nullptr;
            if (data)
            {
                if (offset + sourceBytes > dataSize)
                    break; // truncated data: stop before reading past it
                levelData = data + offset;
                if (upload != format)
                {
                    scratch.resize(TextureLevelSizeGLES(upload, w, h) * (size_t)d);
                    if (!ConvertPixels(format, upload, w, h, d, levelData, scratch.data()))
                        break;
                    levelData = scratch.data();
                }
            }
            UploadLevel(gl, target, dim, upload, internalFormat, storage, level, w, h, d, levelData);
            offset += sourceBytes;
        }
        consumed = offset;
    }
    return consumed;
}

// Replaces a rectangle in an existing level of a 2D texture. The data holds only that rectangle,
// tightly packed, and must cover its full size.
bool UploadTextureRegion(GlLayerGLES& gl, uint32_t texture, int format, const uint8_t* data, size_t dataSize, int level,
                         int x, int y, int width, int height, bool sRGB)
{
    if (!data || width <= 0 || height <= 0 || TextureLevelSizeGLES(format, width, height) > dataSize)
        return false;
    gl.BindTextureOnUnit(0, texture, 2);
    const int upload = GetUploadFormat(gl.caps, format);
    // A compressed format that maps to something else is one the device lacks, and ConvertPixels
    // cannot decode blocks.
    if (IsCompressedTextureFormatGLES(format) && upload != format)
        return false;
    const uint32_t internalFormat = GetTextureInternalFormat(gl.caps, upload, sRGB);
    std::vector<uint8_t> scratch;
    const uint8_t* pixels = data;
    if (upload != format)
    {
        scratch.resize(TextureLevelSizeGLES(upload, width, height));
        if (!ConvertPixels(format, upload, width, height, 1, data, scratch.data()))
            return false;
        pixels = scratch.data();
    }
    if (IsCompressedTextureFormatGLES(upload))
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
