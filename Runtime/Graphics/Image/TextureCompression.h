// Block compression of RGBA32 pixels into the device formats that a library here can encode (the
// DXT formats, through libsquish).
#pragma once

#include <cstdint>

bool CanCompressTextureFormat(int format);
// Encodes one image (one mip level) of width x height RGBA32 pixels (rows of width * 4 bytes) into
// CalculateImageSize(width, height, format) bytes; partial edge blocks are encoded from the pixels
// they cover. DXT1 ignores alpha (the image is taken as opaque). False, writing nothing, for formats
// without an encoder.
bool CompressTextureLevel(int format, const uint8_t* rgba, int width, int height, uint8_t* destination);
