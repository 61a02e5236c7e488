// GI kit: the precomputed data objects and their readers. Each object is a kind header the
// kit copies as is and a fixed list of blocks; a reader loads the blocks a section mask asks for.
//
// Container layout (little-endian): uint32 magic, uint32 version, the kind header, then the
// blocks back to back, each uint16 type, uint16 layout index, int32 length and the bytes.
#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKit.h"

namespace GIKit
{
constexpr uint32_t kDataMagic = 0xAD105174;

enum DataKind : int32_t
{
    kRadSystemCoreKind = 0,
    kInputWorkspaceKind = 1,
    kRadProbeSetCoreKind = 2,
    kTextureAlbedoWorkspaceKind = 3,
    kDataKindCount = 4,
};

constexpr int kMaxBlocks = 6;
constexpr int kMaxHeaderSize = 128;
// The block is read whatever the mask.
constexpr int kAlwaysRead = -1;

struct DataKindLayout
{
    uint32_t version;
    int32_t headerSize;
    int32_t blockCount;
    // The mask bit of each block in file order, or kAlwaysRead.
    int32_t maskBits[kMaxBlocks];
};
const DataKindLayout& GetDataKindLayout(DataKind kind);

struct DataBlock
{
    void* data = nullptr;  // 16-byte aligned, from the kit allocator; null when the length is below 1
    int32_t length = 0;
    uint16_t type = 0;
    uint16_t layout = 0;
};

struct DataObject
{
    DataKind kind;
    uint8_t header[kMaxHeaderSize];
    DataBlock blocks[kMaxBlocks];
};
struct RadSystemCore : DataObject {};
struct InputWorkspace : DataObject {};
struct RadProbeSetCore : DataObject {};
struct TextureAlbedoWorkspaceMaterialData : DataObject {};

// Null on a wrong magic or version (before anything is allocated), a negative length, a block
// longer than the stream holds, or a stream that failed.
RadSystemCore* ReadRadSystemCore(IGeoStream& stream, uint32_t sectionMask);
InputWorkspace* ReadInputWorkspace(IGeoStream& stream, uint32_t sectionMask);
RadProbeSetCore* ReadRadProbeSetCore(IGeoStream& stream, uint32_t sectionMask);
TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(IGeoStream& stream, uint32_t sectionMask);
DataObject* ReadDataObject(IGeoStream& stream, DataKind kind, uint32_t sectionMask);

// The albedo image size of a system: the first two int32 of its core's header. False, with -1
// and -1, when there is no core or the sizes are not positive.
bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t* width, int32_t* height);

// A point of a surface: where it is and which way it faces.
struct SurfacePoint
{
    float position[3];
    float normal[3];
};

// Input workspace points, from its first block: int32 count, then per point the position and
// the normal (three floats each). A block too short for its count holds no points.
using InputWorkspaceDebugPoint = SurfacePoint;
int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int index, InputWorkspaceDebugPoint* point);
// The point with its input lighting: the copied lighting holds three floats per point, in point
// order; a point past what it holds is refused.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, int index, const float* lighting,
                                    int lightingPoints, InputWorkspaceDebugPoint* point, float litColor[3]);

// Output texels of a system, from its core's first block in the same counted form: per texel of
// the output, row by row, where it lies and its normal. A texel with a zero normal lies on no
// surface. A count other than the output's texel count holds none.
int GetNumberOfSystemTexels(const RadSystemCore* core);
bool GetSystemTexel(const RadSystemCore* core, int index, SurfacePoint* texel);

// A counted block of points as the two readers above take it: answers the byte count, writes
// only when out is given.
size_t WriteSurfacePointBlock(const SurfacePoint* points, int32_t count, uint8_t* out);

// Albedo materials, from the albedo workspace: its first block holds int32 count and that many
// material GUIDs; its second the material index of each albedo texel (uint32, row by row).
// The lookup needs 4 bytes per material; 0 when the block is malformed.
size_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* albedo);
// Writes the RGBA8 colour into every texel of the material in an albedo image of the system's
// size; answers the texel count written, 0 when the material or the map is missing.
int UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* albedo, const GeoGuid& material,
                                   const uint8_t rgba[4], uint8_t* image, int32_t width, int32_t height);

// What the kit keeps in the header of a core (system, probe set or cube map): after the albedo
// size (int32 width and height, systems only), the object GUID (16 bytes at offset 8), the
// environment resolution it was precomputed for (int32 at 24) and its output width and height
// (int32 at 28 and 32). A missing core answers the zero GUID and zeros.
constexpr int kCoreGuidOffset = 8;
constexpr int kCoreEnvironmentResolutionOffset = 24;
constexpr int kCoreOutputSizeOffset = 28;
GeoGuid GetCoreGuid(const DataObject* core);
int32_t GetCoreEnvironmentResolution(const DataObject* core);
void GetCoreOutputSize(const DataObject* core, int32_t* width, int32_t* height);
// The writer's side of the same fields.
void SetCoreInfo(DataObject& core, const GeoGuid& guid, int32_t environmentResolution, int32_t outputWidth,
                 int32_t outputHeight);

// Frees the blocks and the object; null does nothing.
void DeleteDataObject(DataObject* object);

// The whole container of an object as its reader expects it (the writer of tools and tests).
// Blocks not loaded are written empty. Returns the byte count; writes only when out is given.
size_t WriteDataObject(const DataObject& object, uint8_t* out);
}  // namespace GIKit
