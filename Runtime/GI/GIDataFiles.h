// Precomputed GI data files: where each lives (named by its Hash128 and kind), how it is
// opened, and the readers of the kinds the engine itself interprets (vis, rnt, ecm).
#pragma once

#include <cstdint>
#include <string>

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class FileAccessor;

// Layout tags by layout index: -1 is the running build's ("neo"), outside 0..5 "nil".
const char* GetGIPlatformTag(int layoutIndex);
// The tag of the layout stored in the object's first block; index 0 without an object.
const char* GetGIPlatformTag(const GIKit::DataObject* object);

// "3f/3f0a....rscneo": the folder of the first two hex characters, the 32 and the extension.
std::string GetGIDataFilePath(const Hash128& hash, const char* extension);
// The extension of a kind: "rsc", "iws" and "rpc" carry the running build's layout tag.
std::string GetGIDataFileExtension(const char* kind);

// Opens for reading in the folder, or for a folder inside an archive in "Lightmaps" two levels
// up; logs "Failed opening GI file" with the relative path when neither opens.
bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& relativePath);

// A length-prefixed byte block.
struct GIVisibilityData
{
    void* data = nullptr;
    int32_t length = 0;
};
GIVisibilityData* ReadPrecomputedVisibilityData(GIKit::IGeoStream& stream);
void DestroyPrecomputedVisibilityData(GIVisibilityData* data);

// Record and texels in one allocation: freeing the record frees the texels.
struct RadiosityNormalTexture
{
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* texels = nullptr;
};
RadiosityNormalTexture* ReadRadiosityNormalTexture(GIKit::IGeoStream& stream);
void DestroyRadiosityNormalTexture(RadiosityNormalTexture* texture);

// The UV chart index of each texel of a system's meta-pass image.
struct GIEcmData
{
    uint32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
// With a size, the chart indices are allocated but not filled; null when they cannot be.
GIEcmData* CreateGIEcmData(int32_t width, int32_t height);
void DestroyGIEcmData(GIEcmData* ecm);
// A size of no texels reads as an empty chart map.
bool ReadGIEcmData(GIKit::IGeoStream& stream, GIEcmData& ecm);

// Byte count of width x height 32-bit words, or -1 when the stream cannot hold them.
int64_t GIWordGridBytes(int32_t width, int32_t height, const GIKit::IGeoStream& stream);
