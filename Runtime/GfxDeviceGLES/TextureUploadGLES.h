// Texture storage and uploads: the format actually uploaded (converted when the device lacks the
// source format), immutable storage trimmed to the format's smallest level, and every mip level
// of every face. Works on the texture the caller names; bindings go through the state cache.
#pragma once

#include <cstddef>
#include <cstdint>

class GlLayerGLES;
struct GlesCaps;

// Bytes of one level of a format (one slice).
size_t TextureLevelSizeGLES(int format, int width, int height);
// True when a compressed format the device lacks must be decompressed first (prints a warning).
bool NeedsDecompression(const GlesCaps& caps, int format);
int GetUploadFormat(const GlesCaps& caps, int format);
// Immutable storage for the bound texture when the device has it; answers the levels to fill.
int AllocateTrimmedStorage(GlLayerGLES& gl, int dim, uint32_t internalFormat, int format, int width, int height,
                           int depth, int levels);
// Uploads faces (6 for a cube) and levels; answers the source bytes consumed. Data may be null
// (storage only). Never reads past dataSize.
size_t UploadTexture(GlLayerGLES& gl, uint32_t texture, int dim, int format, const uint8_t* data, size_t dataSize,
                     size_t bytesPerFace, int width, int height, int depth, int levels, bool sRGB);
// Whether a one-level 2D texture of a format can be made as storage now and filled with one byte
// value later: the upload stores the same byte everywhere and the device clears textures.
bool CanFillTextureLater(const GlesCaps& caps, bool hasClear, int format, bool sRGB);
// Sets every byte of level 0 of a 2D texture to one value.
void FillTextureLevel(GlLayerGLES& gl, uint32_t texture, uint32_t internalFormat, uint8_t fill);
// One rectangle of one level of a 2D texture.
bool UploadTextureRegion(GlLayerGLES& gl, uint32_t texture, int format, const uint8_t* data, size_t dataSize, int level,
                         int x, int y, int width, int height, bool sRGB);
// Converts pixels between the formats the upload path rewrites: ARGB4444 to RGBA4444, ARGB32, BGRA32
// and ARGBFloat to RGBA32, BGR24 to RGB24.
bool ConvertPixels(int source, int target, int width, int height, int depth, const uint8_t* in, uint8_t* out);
