// Tree billboards: trees far away drawn as flat outlines textured with one of up to 32 views,
// grouped into batches of up to four trees sharing a material. The manager publishes the camera's
// billboard orientation before every camera render and writes the device's billboard vertices.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

class Mesh;
namespace Velto
{
class Material;
}

enum
{
    kMaxBillboardImages = 32,
    kMaxBillboardTreesPerBatch = 4,
};

// What a billboard asset supplies (read, not owned).
struct BillboardSourceData
{
    std::string name;
    float size[3] = {1.0f, 1.0f, 0.0f};
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<uint8_t> bytes;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices; // three per triangle
    Velto::Material* material = nullptr;
};

struct BillboardBatch;

struct BillboardEntry
{
    const BillboardSourceData* source = nullptr; // null once the source has gone
    int alive = 1;                               // 0: removed at the next purge
    uint32_t imageCrc = 0;
    uint32_t geometryCrc = 0;
    BillboardBatch* batch = nullptr;
    float size[3] = {0.0f, 0.0f, 0.0f};
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<uint8_t> bytes;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    int32_t material = 0;
    Mesh* mesh = nullptr;
    uint64_t fence = 0;
};

struct BillboardBatch
{
    int32_t key = 0;
    // Made and drawn by the billboard renderer; destroyed with the batch through destroyRenderObject.
    void* renderObjects[2] = {nullptr, nullptr};
    void (*destroyRenderObject)(void*) = nullptr;
    bool dirty[2] = {true, true};
    dynamic_array<BillboardEntry*> members; // a null slot is reused by the next tree
    int GetMemberCount() const;
    int GetImageCount() const;
    int GetSlot(const BillboardEntry* entry) const;
};

// The material's hash with its per-tree properties cleared, so trees of one material share it.
int32_t BillboardMaterialKey(Velto::Material& material);

class BillboardBatchManager
{
public:
    BillboardBatchManager();
    ~BillboardBatchManager();

    // The explicit interface for whoever owns billboards: an entry stays until removed.
    BillboardEntry* AddEntry(const BillboardSourceData* source);
    // Marks the entry for the next purge.
    void RemoveEntry(BillboardEntry* entry);

    bool AddToBatch(BillboardEntry& entry);
    void RemoveFromBatch(BillboardEntry& entry);
    void Purge();
    void Update(bool faceCameraPosition);

    // Purge and update (unless the camera sees layer 31 only), then the camera properties.
    void OnBeforeCameraRender(uint32_t cullingMask, const Matrix4x4f& cameraToWorld, bool faceCameraPosition);
    const ShaderPropertyBlock& GetCameraProperties() const { return m_CameraProperties; }

    const std::set<BillboardBatch*>& GetBatches() const { return m_Batches; }
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    void CopySource(BillboardEntry& entry);
    void BuildMesh(BillboardEntry& entry, int slot);
    void DestroyMesh(BillboardEntry& entry);

    std::map<uint32_t, BillboardEntry> m_Entries;
    uint32_t m_NextEntry = 1;
    std::set<BillboardBatch*> m_Batches;
    bool m_LastFaceCameraPosition = false;
    ShaderPropertyBlock m_CameraProperties;
};

// Made by the static set-up and destroyed at clean-up; null before.
BillboardBatchManager* GetBillboardBatchManager();
void CreateBillboardBatchManager();
void DestroyBillboardBatchManager();

// One billboard instance as the device receives it (32 bytes); the packed word's top byte picks
// the source.
struct BillboardInstance
{
    float position[3];
    uint32_t packed;
    float data[4];
};
// The 40-byte vertex written per instance and outline vertex.
struct BillboardInstanceVertex
{
    float position[3];
    uint32_t packed;
    float outline[2];
    float data[4];
};

// The writer behind the device's billboard batching. instanceSize counts 32-bit words (8 per
// instance); the outputs are the numbers of vertices and indices written.
void WriteBillboardInstances(void* vertexOut, void* indexOut, uint32_t baseVertex,
                             const BillboardSourceData* const* sources, const void* instances, uint32_t instanceSize,
                             uint32_t& outVertexCount, uint32_t& outIndexCount);
