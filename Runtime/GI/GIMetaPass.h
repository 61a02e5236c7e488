// The GI meta pass: a system's mesh renderers drawn with their materials' Meta passes into UV
// space off screen, read back, filled within their UV charts and reduced to the system's output
// size, giving the albedo and emission images the kit takes. Main thread, with the device.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector4.h"

struct GIEcmData;
class Object;
namespace Velto
{
class Material;
}

// One renderer of the system: its identifier, its scale-offset in the system's realtime
// lightmap, and a terrain chunk's scale-offset (only carried).
struct GIMetaRenderer
{
    int32_t rendererID = 0;
    Vector4f dynamicLightmapST = Vector4f(1, 1, 0, 0);
    float chunkScale[2] = { 1, 1 };
    float chunkOffset[2] = { 0, 0 };
};

// Flag bits: 1 albedo output, 2 realtime-emissive and 4 baked-emissive materials (and the
// emission output), 8 the other vertex control.
enum GIMetaFlags
{
    kGIMetaAlbedo = 1,
    kGIMetaRealtimeEmissive = 2,
    kGIMetaBakedEmissive = 4,
    kGIMetaVertexControl = 8,
};

namespace GIMetaPass
{
enum Kind
{
    kAlbedo = 0,
    kEmission = 1,
};
// Into destination: with post-processing the dilated image downsampled downsampleCount times,
// else the width x height image. Albedo needs a device other than the null one.
bool RenderAlbedo(int width, int height, const std::vector<GIMetaRenderer>& renderers, uint8_t* destination,
                  int downsampleCount, int dilationPasses, uint32_t flags, bool postProcess, const GIEcmData* charts);
bool RenderEmission(int width, int height, const std::vector<GIMetaRenderer>& renderers, uint8_t* destination,
                    int downsampleCount, int dilationPasses, uint32_t flags, bool postProcess, const GIEcmData* charts);
// One image, RGBA bytes, read back from a temporary target.
bool RenderObjects(Kind kind, int width, int height, const std::vector<GIMetaRenderer>& renderers, uint32_t flags,
                   std::vector<uint8_t>& image);
void DrawMetaPasses(uint32_t flags, const std::vector<GIMetaRenderer>& renderers, Kind kind);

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
