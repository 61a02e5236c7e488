// Software decoding of compressed texture data into RGBA32 pixels (PVRTC, ETC1/ETC2 with EAC alpha,
// DXT1/3/5), for devices that lack a format and for reading pixels back, and the block-row copy
// of a level into a larger padded buffer.
#pragma once

#include <cstdint>

// Decodes one image (one mip level) of width x height. The destination holds rows of
// destRowPixels RGBA32 pixels; block formats clip to destRowPixels x destHeight, PVRTC writes
// the whole image. False, writing nothing, for formats without a decoder.
// Block formats read at most sourceBytes (-1: the size of an image of width x height); block
// bytes beyond it read as zero.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destRowPixels,
                                   int destHeight, uint8_t* destination, int64_t sourceBytes = -1);
bool CanDecompressTextureFormat(int format);

// Copies the source's rows of 4x4 blocks to the start of the destination's block rows; with
// zeroFill the rest of the destination is cleared.
void PadCompressedBlocks(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                         int destWidth, int destHeight, bool zeroFill);
