// Compressed texture data on the texture side: the device library's block decoders, and the edge
// extension of a plain image copied into a larger padded buffer.
#pragma once

#include "Runtime/GfxDevice/TextureBlockDecoding.h"

class ImageReference;

// Repeats the last used column and row of the image out to its edges.
void ExtendImageEdges(ImageReference& image, int usedWidth, int usedHeight);
