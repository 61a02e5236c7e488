/*
 * Reads kit objects from a byte stream and writes them to memory in the same layout: magic,
 * version, a header whose size depends on the kind, then blocks that each carry type, layout,
 * length and payload. One table of layouts drives both directions. The query functions work on a
 * loaded object and check a block's stored count against its length before they touch records.
 * Objects and block data come from the kit's Allocate, and DeleteDataObject returns both.
 */
#include "Platform/GIKit/GIKitData.h"

#include <cstring>
#include <new>

namespace GIKit
{
namespace
{
// Indexed by DataKind, so the rows must keep the order of its values. The mask bits stand in block
// order, but the bits themselves need not ascend: in the third row a section mask of 1 << 3 loads
// blocks[1] alone.
const DataKindLayout kLayouts[kDataKindCount] = {
    { 32, 48, 3, { kAlwaysRead, 1 << 0, 1 << 1 } },
    { 15, 16, 6, { kAlwaysRead, 1 << 0, 1 << 1, 1 << 2, 1 << 3, 1 << 4 } },
    { 27, 128, 5, { 1 << 0, 1 << 3, 1 << 1, 1 << 2, 1 << 4 } },
    { 3, 16, 2, { kAlwaysRead, 1 << 0 } },
};

template<class T>
bool ReadValue(IGeoStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}

// What is left of the stream after its position.
uint64_t BytesLeft(const IGeoStream& stream)
{
    // A position at or past the end counts as nothing left; the plain unsigned subtraction would
    // wrap to a huge number.
    const uint64_t length = stream.GetLength(), position = stream.GetPosition();
    return position < length ? length - position : 0;
}
}  // namespace

const DataKindLayout& GetDataKindLayout(DataKind kind) { return kLayouts[kind]; }

void DeleteDataObject(DataObject* object)
{
    if (!object)
        return;
    for (DataBlock& block : object->blocks)
        Free(block.data);
    // The object was built by placement new in kit memory, so its destructor is called by hand and
    // the memory goes back through Free, not delete.
    object->~DataObject();
    Free(object);
}

// The caller owns the result and gives it back with DeleteDataObject. Null means a bad kind, magic
// or version, a failed allocation, or a short or inconsistent stream; the stream is then left
// wherever reading stopped.
DataObject* ReadDataObject(IGeoStream& stream, DataKind kind, uint32_t sectionMask)
{
    if (kind < 0 || kind >= kDataKindCount)
        return nullptr;
    const DataKindLayout& layout = kLayouts[kind];
    uint32_t magic = 0, version = 0;
    if (!ReadValue(stream, magic) || !ReadValue(stream, version) || magic != kDataMagic || version != layout.version)
        return nullptr;

    void* memory = Allocate(sizeof(DataObject), 16);
    if (!memory)
        return nullptr;
    DataObject* object = new (memory) DataObject();
    object->kind = kind;
    bool ok = stream.Read(object->header, 1, size_t(layout.headerSize)) == size_t(layout.headerSize);
    for (int i = 0; ok && i < layout.blockCount; ++i)
    {
        DataBlock block;
        int32_t length = 0;
        // The length is held against the rest of the stream before it sizes an allocation or a
        // skip. With 100 bytes left, a length of 101 or -1 ends the read.
        ok = ReadValue(stream, block.type) && ReadValue(stream, block.layout) && ReadValue(stream, length) &&
             length >= 0 && uint64_t(length) <= BytesLeft(stream);
        if (!ok)
            break;
        const int32_t bit = layout.maskBits[i];
        const bool wanted = bit == kAlwaysRead || (sectionMask & uint32_t(bit)) != 0;
        if (!wanted)
        {
            // The payload is stepped over to reach the next block's fields. Nothing of a skipped
            // block is kept, not even its type.
            stream.SetPosition(stream.GetPosition() + uint64_t(length));
            continue;
        }
        block.length = length;
        if (length > 0)
        {
            block.data = Allocate(size_t(length), 16);
            ok = block.data && stream.Read(block.data, 1, size_t(length)) == size_t(length);
        }
        // Stored even when the payload came up short, so that DeleteDataObject below finds the
        // memory and frees it.
        object->blocks[i] = block;
    }
    if (!ok || !stream.IsOk())
    {
        DeleteDataObject(object);
        return nullptr;
    }
    return object;
}

RadSystemCore* ReadRadSystemCore(IGeoStream& stream, uint32_t mask)
{
    return static_cast<RadSystemCore*>(ReadDataObject(stream, kRadSystemCoreKind, mask));
}
InputWorkspace* ReadInputWorkspace(IGeoStream& stream, uint32_t mask)
{
    return static_cast<InputWorkspace*>(ReadDataObject(stream, kInputWorkspaceKind, mask));
}
RadProbeSetCore* ReadRadProbeSetCore(IGeoStream& stream, uint32_t mask)
{
    return static_cast<RadProbeSetCore*>(ReadDataObject(stream, kRadProbeSetCoreKind, mask));
}
TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(IGeoStream& stream, uint32_t mask)
{
    return static_cast<TextureAlbedoWorkspaceMaterialData*>(ReadDataObject(stream, kTextureAlbedoWorkspaceKind, mask));
}

bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    if (!core)
        return false;
    // The size is the first two 32-bit values of the header. Both must be positive, otherwise the
    // outputs keep the -1 set above.
    int32_t w = 0, h = 0;
    std::memcpy(&w, core->header, 4);
    std::memcpy(&h, core->header + 4, 4);
    if (w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

namespace
{
// The count at the start of a block when the block holds that many records of the size.
int32_t CountedRecords(const DataBlock& block, size_t recordSize)
{
    if (!block.data || block.length < 4)
        return 0;
    int32_t count = 0;
    std::memcpy(&count, block.data, 4);
    // Computed in 64 bits so a large count cannot wrap. With 16-byte records and a block of 36
    // bytes, 32 remain after the count: 2 records pass, while 3 would need 48 and give 0.
    if (count < 0 || uint64_t(count) * recordSize > uint64_t(block.length) - 4)
        return 0;
    return count;
}

// Record index of a counted block that holds count of them.
bool CopyCountedRecord(const DataBlock& block, int index, int count, void* record, size_t recordSize)
{
    if (index < 0 || index >= count)
        return false;
    // Records start 4 bytes into the block and may be misaligned for their type, hence a copy
    // rather than a pointer into the data.
    std::memcpy(record, static_cast<const uint8_t*>(block.data) + 4 + size_t(index) * recordSize, recordSize);
    return true;
}
}  // namespace

int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    return workspace ? CountedRecords(workspace->blocks[0], sizeof(InputWorkspaceDebugPoint)) : 0;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int index, InputWorkspaceDebugPoint* point)
{
    const int count = GetNumberOfPointsInInputWorkspace(workspace);
    return count > 0 && CopyCountedRecord(workspace->blocks[0], index, count, point, sizeof(*point));
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, int index, const float* lighting,
                                    int lightingPoints, InputWorkspaceDebugPoint* point, float litColor[3])
{
    // A negative index is refused by GetInputWorkspaceDebugPoint, before lighting is read.
    // lightingPoints counts triples of floats: index 2 reads floats 6 to 8.
    if (!lighting || index >= lightingPoints || !GetInputWorkspaceDebugPoint(workspace, index, point))
        return false;
    for (int c = 0; c < 3; ++c)
        litColor[c] = lighting[size_t(index) * 3 + size_t(c)];
    return true;
}

int GetNumberOfSystemTexels(const RadSystemCore* core)
{
    if (!core)
        return 0;
    int32_t width = 0, height = 0;
    GetCoreOutputSize(core, &width, &height);
    const int32_t count = CountedRecords(core->blocks[0], sizeof(SurfacePoint));
    // The count must match the output size in the header exactly: 4 by 8 needs 32 records, and any
    // other count is reported as no texels.
    return width > 0 && height > 0 && int64_t(count) == int64_t(width) * int64_t(height) ? count : 0;
}

bool GetSystemTexel(const RadSystemCore* core, int index, SurfacePoint* texel)
{
    const int count = GetNumberOfSystemTexels(core);
    return count > 0 && CopyCountedRecord(core->blocks[0], index, count, texel, sizeof(*texel));
}

// Call with a null out to learn the size, then with a buffer of at least that size. The result has
// the form CountedRecords expects; a count of zero or less gives just the 4-byte count of 0.
size_t WriteSurfacePointBlock(const SurfacePoint* points, int32_t count, uint8_t* out)
{
    const size_t records = count > 0 ? size_t(count) : 0;
    const size_t size = 4 + records * sizeof(SurfacePoint);
    if (out)
    {
        const int32_t stored = int32_t(records);
        std::memcpy(out, &stored, 4);
        if (records)
            std::memcpy(out + 4, points, records * sizeof(SurfacePoint));
    }
    return size;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* albedo)
{
    return albedo ? size_t(CountedRecords(albedo->blocks[0], sizeof(GeoGuid))) * 4 : 0;
}

// Block 0 lists material GUIDs and block 1 holds one 32-bit index into that list per texel. A
// material found third in the list recolours the texels whose entry is 2; if a GUID occurs twice,
// the first place counts. The image must hold 4 bytes per texel. Returns the number of texels
// written.
int UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* albedo, const GeoGuid& material,
                                   const uint8_t rgba[4], uint8_t* image, int32_t width, int32_t height)
{
    if (!albedo || !image || width <= 0 || height <= 0)
        return 0;
    const int32_t count = CountedRecords(albedo->blocks[0], sizeof(GeoGuid));
    int32_t wanted = -1;
    for (int32_t i = 0; i < count && wanted < 0; ++i)
    {
        // Only reached with a block that holds the count, so the data is there.
        const uint8_t* guid = static_cast<const uint8_t*>(albedo->blocks[0].data) + 4 + size_t(i) * 16;
        if (std::memcmp(guid, material.Bytes(), 16) == 0)
            wanted = i;
    }
    const DataBlock& map = albedo->blocks[1];
    const uint64_t texels = uint64_t(width) * uint64_t(height);
    // The map has to cover the whole image, 64 bytes for 4 by 4; entries beyond that are ignored.
    // Two positive 32-bit sizes multiply to less than 2^62, so the byte count fits in 64 bits.
    if (wanted < 0 || !map.data || uint64_t(map.length) < texels * 4)
        return 0;
    int written = 0;
    for (uint64_t t = 0; t < texels; ++t)
    {
        uint32_t index = 0;
        std::memcpy(&index, static_cast<const uint8_t*>(map.data) + t * 4, 4);
        if (index == uint32_t(wanted))
        {
            std::memcpy(image + t * 4, rgba, 4);
            ++written;
        }
    }
    return written;
}

size_t WriteDataObject(const DataObject& object, uint8_t* out)
{
    const DataKindLayout& layout = kLayouts[object.kind];
    // Magic and version take 8 bytes, as do the fields in front of each payload. A 16-byte header
    // with six empty blocks comes to 8 + 16 + 48 = 72.
    size_t size = 8 + size_t(layout.headerSize);
    for (int i = 0; i < layout.blockCount; ++i)
        size += 8 + size_t(object.blocks[i].data ? object.blocks[i].length : 0);
    if (!out)
        return size;
    uint8_t* p = out;
    auto put = [&p](const void* data, size_t n) {
        if (n)
            std::memcpy(p, data, n);
        p += n;
    };
    put(&kDataMagic, 4);
    put(&layout.version, 4);
    put(object.header, size_t(layout.headerSize));
    for (int i = 0; i < layout.blockCount; ++i)
    {
        const DataBlock& block = object.blocks[i];
        // Must follow the same rule as the size sum above, or the writes would run past the size
        // the caller was told.
        const int32_t length = block.data ? block.length : 0;
        put(&block.type, 2);
        put(&block.layout, 2);
        put(&length, 4);
        put(block.data, size_t(length));
    }
    return size;
}
GeoGuid GetCoreGuid(const DataObject* core)
{
    if (!core)
        return GeoGuid();
    uint64_t words[2];
    memcpy(words, core->header + kCoreGuidOffset, 16);
    return GeoGuid(words[0], words[1]);
}

int32_t GetCoreEnvironmentResolution(const DataObject* core)
{
    int32_t resolution = 0;
    if (core)
        memcpy(&resolution, core->header + kCoreEnvironmentResolutionOffset, 4);
    return resolution;
}

void GetCoreOutputSize(const DataObject* core, int32_t* width, int32_t* height)
{
    int32_t size[2] = { 0, 0 };
    if (core)
        memcpy(size, core->header + kCoreOutputSizeOffset, 8);
    *width = size[0];
    *height = size[1];
}

// Writes the fields that GetCoreGuid, GetCoreEnvironmentResolution and GetCoreOutputSize read, at
// the same offsets, and leaves the rest of the header alone. The output size set here must equal
// the surface point count for GetNumberOfSystemTexels to report texels.
void SetCoreInfo(DataObject& core, const GeoGuid& guid, int32_t environmentResolution, int32_t outputWidth,
                 int32_t outputHeight)
{
    memcpy(core.header + kCoreGuidOffset, guid.Bytes(), 16);
    memcpy(core.header + kCoreEnvironmentResolutionOffset, &environmentResolution, 4);
    const int32_t size[2] = { outputWidth, outputHeight };
    memcpy(core.header + kCoreOutputSizeOffset, size, 8);
}
}  // namespace GIKit
