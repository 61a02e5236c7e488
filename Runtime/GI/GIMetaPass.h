// The GI meta pass's pieces that need no device: the Meta pass of a material, the exact-class
// lookup, and the dilation and downsampling of a rendered image within its UV charts.
#pragma once

#include <cstdint>

struct GIEcmData;
class Object;
namespace Velto
{
class Material;
}

namespace GIMetaPass
{
// Fills empty texels (A = 0) from the non-empty ones in their 3 x 3 window, weighted by alpha and
// only from texels of the same chart when a chart map of the image's size is given; then halves
// the image downsampleCount times by 2 x 2 averages; then copies the result to destination
// (w >> n by h >> n texels, RGBA bytes). The image is w x h RGBA bytes.
void DilateAndDownsample(const uint8_t* image, int width, int height, int downsampleCount, int dilationPasses,
                         uint8_t* destination, const GIEcmData* charts);
}  // namespace GIMetaPass

// The last pass of the active sub-shader whose light mode is Meta, or -1.
int FindMetaPass(const Velto::Material* material);
// The object of the identifier when its class is exactly the one given (derived classes do not
// match), else none.
Object* FindObjectOfExactClass(int32_t instanceID, int classID);
