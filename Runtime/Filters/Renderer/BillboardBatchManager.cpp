// Tree billboard batching: entries, batches of up to four trees, their outline meshes, the camera
// properties and the device's billboard vertex writer.
#include "Runtime/Filters/Renderer/BillboardBatchManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Filters/Mesh/CreateEngineMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Crc.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Hidden and never saved.
const int kBillboardMeshHideFlags = 61;

// Property names shared by the material key and the camera properties. ready guards the one-time
// setup in Names().
struct BillboardNames
{
    FastPropertyName tangent, normal, angle, instanceData;
    FastPropertyName treeInfo[4], treeSize[4], imageTexCoords[kMaxBillboardImages];
    bool ready = false;
};
BillboardNames g_Names;

// Resolves the names on the first call and returns the same table afterwards. ready is set last,
// once all names are filled in. The manager's constructor calls this so that the work is done
// before the first camera.
const BillboardNames& Names()
{
    if (!g_Names.ready)
    {
        g_Names.tangent.Init("_BillboardTangent");
        g_Names.normal.Init("_BillboardNormal");
        g_Names.angle.Init("_CameraXZAngle");
        g_Names.instanceData.Init("_InstanceData");
        for (int i = 0; i < 4; ++i)
        {
            g_Names.treeInfo[i].Init(FormatString("_TreeInfo%d", i).c_str());
            g_Names.treeSize[i].Init(FormatString("_TreeSize%d", i).c_str());
        }
        for (int i = 0; i < kMaxBillboardImages; ++i)
            g_Names.imageTexCoords[i].Init(FormatString("_ImageTexCoords%d", i).c_str());
        g_Names.ready = true;
    }
    return g_Names;
}

// True for the values that differ from tree to tree. BillboardMaterialKey leaves them out, since
// otherwise two trees with the same look would get different keys and could not share a batch.
bool IsPerTreeProperty(FastPropertyName name)
{
    const BillboardNames& n = Names();
    if (name == n.instanceData)
        return true;
    for (int i = 0; i < 4; ++i)
        if (name == n.treeInfo[i] || name == n.treeSize[i])
            return true;
    for (const FastPropertyName& coords : n.imageTexCoords)
        if (name == coords)
            return true;
    return false;
}

// Covers size, image rectangles (16 bytes each) and the raw bytes. The size floats go in as 0, 2,
// 1; the stored and the fresh value both come from this function, so the order only has to stay
// the same for both.
uint32_t ImageCrc(const BillboardSourceData& s)
{
    uint32_t crc = CrcInit();
    crc = CrcUpdate(crc, &s.size[0], 4);
    crc = CrcUpdate(crc, &s.size[2], 4);
    crc = CrcUpdate(crc, &s.size[1], 4);
    crc = CrcUpdate(crc, s.imageTexCoords.data(), s.imageTexCoords.size() * 16);
    crc = CrcUpdate(crc, s.bytes.data(), s.bytes.size());
    return CrcFinalize(crc);
}

// Kept apart from ImageCrc because the two changes cost different work in Update: outline or index
// changes rebuild the mesh, image changes only mark the batch dirty. A vertex is 8 bytes and an
// index 2.
uint32_t GeometryCrc(const BillboardSourceData& s)
{
    uint32_t crc = CrcInit();
    crc = CrcUpdate(crc, s.vertices.data(), s.vertices.size() * 8);
    crc = CrcUpdate(crc, s.indices.data(), s.indices.size() * 2);
    return CrcFinalize(crc);
}

// A fence of 0 means there is nothing to wait for. It is cleared even when no device exists, so
// one fence is waited on at most once. Call this before destroying the entry's mesh.
void WaitOnFence(BillboardEntry& entry)
{
    if (entry.fence == 0)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->WaitOnCPUFence(entry.fence);
    entry.fence = 0;
}

BillboardBatchManager* g_Manager = nullptr;
} // namespace

// Removal leaves null holes in members, so members.size() can be larger than this count.
int BillboardBatch::GetMemberCount() const
{
    int count = 0;
    for (BillboardEntry* e : members)
        count += e != nullptr;
    return count;
}

// Sums the copies held by the entries, not the live sources, so an entry's images count only as of
// its last CopySource.
int BillboardBatch::GetImageCount() const
{
    int count = 0;
    for (BillboardEntry* e : members)
        if (e)
            count += int(e->imageTexCoords.size());
    return count;
}

// Passing null finds the first hole: for {A, null, C} the answer is 1. Without a match it is -1.
int BillboardBatch::GetSlot(const BillboardEntry* entry) const
{
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] == entry)
            return int(i);
    return -1;
}

// Hashes the contents of a material, not its identity, so two material objects with the same
// shader, values and textures give one key and their trees can be batched together. A missing
// shader counts as ID 0.
int32_t BillboardMaterialKey(Velto::Material& material)
{
    uint32_t crc = CrcInit();
    const Shader* shader = material.GetShader();
    const int32_t shaderID = shader ? shader->GetInstanceID() : 0;
    crc = CrcUpdate(crc, &shaderID, 4);
    const Prismor::PropertySheet& sheet = material.GetWritableProperties();
    for (const auto& f : sheet.GetFloats())
    {
        crc = CrcUpdate(crc, &f.first.index, 4);
        crc = CrcUpdate(crc, &f.second, 4);
    }
    // The per-tree colours count as set to zero whether the material has them or not.
    for (const auto& v : sheet.GetVectors())
    {
        if (IsPerTreeProperty(v.first))
            continue;
        crc = CrcUpdate(crc, &v.first.index, 4);
        crc = CrcUpdate(crc, &v.second, 16);
    }
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    crc = CrcUpdate(crc, &zero, 16);
    // Textures enter by instance ID, so swapping a texture changes the key but editing its pixels
    // does not. Scale and offset are two floats each.
    for (const auto& t : material.GetSavedProperties().m_TexEnvs)
    {
        const int32_t texture = t.second.m_Texture.GetInstanceID();
        crc = CrcUpdate(crc, &t.first.index, 4);
        crc = CrcUpdate(crc, &texture, 4);
        crc = CrcUpdate(crc, &t.second.m_Scale, 8);
        crc = CrcUpdate(crc, &t.second.m_Offset, 8);
    }
    return int32_t(CrcFinalize(crc));
}

BillboardBatchManager::BillboardBatchManager()
{
    Names();
}

BillboardBatchManager::~BillboardBatchManager()
{
    // RemoveFromBatch deletes a batch when its last member leaves, so the loop further down only
    // meets batches that still remain. Entries are cleared after that because batches point at
    // them.
    for (auto& e : m_Entries)
        if (e.second.batch)
            RemoveFromBatch(e.second);
    m_Entries.clear();
    for (BillboardBatch* batch : m_Batches)
        VELTO_DELETE(batch, MemoryLabel::Renderer);
    m_Batches.clear();
}

// Only records the source. Batch, copy and mesh are made by a later Update, which reads the source
// through this pointer, so it must stay valid while the entry is alive.
BillboardEntry* BillboardBatchManager::AddEntry(const BillboardSourceData* source)
{
    BillboardEntry& entry = m_Entries[m_NextEntry++];
    entry.source = source;
    entry.alive = 1;
    return &entry;
}

// Only marks the entry; Purge does the removal. OnBeforeCameraRender runs Purge ahead of Update,
// so a marked entry's source is not read there again. Null is accepted.
void BillboardBatchManager::RemoveEntry(BillboardEntry* entry)
{
    if (entry)
        entry->alive = 0;
}

// Takes a snapshot of the source together with both checksums, which Update later compares with
// the live source. Dirty flags and the mesh are left to the caller.
void BillboardBatchManager::CopySource(BillboardEntry& entry)
{
    const BillboardSourceData& s = *entry.source;
    std::memcpy(entry.size, s.size, sizeof(entry.size));
    entry.imageTexCoords = s.imageTexCoords;
    entry.bytes = s.bytes;
    entry.vertices = s.vertices;
    entry.indices = s.indices;
    entry.material = s.material ? s.material->GetInstanceID() : 0;
    entry.imageCrc = ImageCrc(s);
    entry.geometryCrc = GeometryCrc(s);
}

// Builds from the entry's own copy, so CopySource must have run first. entry.mesh is overwritten,
// so an existing mesh has to be destroyed before the call.
void BillboardBatchManager::BuildMesh(BillboardEntry& entry, int slot)
{
    Mesh* mesh = CreateEngineMesh(kInstantiateOrCreateFromCodeAwake, MemoryLabel::Renderer);
    mesh->SetHideFlags(kBillboardMeshHideFlags);
    const uint32_t n = uint32_t(entry.vertices.size());
    dynamic_array<Vector3f> positions(MemoryLabel::TempAlloc);
    positions.resize_initialized(n, Vector3f(0.0f, 0.0f, 0.0f));
    dynamic_array<ColorRGBA> colors(MemoryLabel::TempAlloc);
    // The alpha of each vertex carries the slot as a plain number, 2.0 for slot 2. The mesh is
    // therefore tied to its slot and must be rebuilt if that changes.
    colors.resize_initialized(n, ColorRGBA(0.0f, 0.0f, 0.0f, float(slot)));
    dynamic_array<Vector2f> zero(MemoryLabel::TempAlloc);
    zero.resize_initialized(n, Vector2f(0.0f, 0.0f));
    mesh->SetVertices(positions.data(), n);
    mesh->SetColors(colors.data(), n);
    // The outline travels in the first UV set, since the positions are all zero.
    mesh->SetUv(0, &entry.vertices.data()->x, 2, n);
    mesh->SetUv(1, &zero.data()->x, 2, n);
    mesh->SetTrianglesU16(entry.indices.data(), uint32_t(entry.indices.size()), 0, kPrimitiveTriangles);
    entry.mesh = mesh;
}

// Clearing the pointer makes a second call harmless, which Purge relies on.
void BillboardBatchManager::DestroyMesh(BillboardEntry& entry)
{
    if (entry.mesh)
        DeleteObject(entry.mesh);
    entry.mesh = nullptr;
}

// Finds or creates a batch for the entry, then copies the source and builds the mesh. On false the
// entry stays without a batch, and Update tries again on its next pass.
bool BillboardBatchManager::AddToBatch(BillboardEntry& entry)
{
    if (entry.batch)
        return true;
    const BillboardSourceData* source = entry.source;
    if (!source || !source->material)
        return false;
    const size_t images = source->imageTexCoords.size();
    if (images == 0)
        return false;
    // Tested before the search because such a tree would not fit even an empty batch.
    if (images > kMaxBillboardImages)
    {
        ErrorString(FormatString("Tree '%s' have too many billboard images (max %d).", source->name.c_str(),
                                 int(kMaxBillboardImages)));
        return false;
    }
    const int32_t key = BillboardMaterialKey(*source->material);
    BillboardBatch* batch = nullptr;
    // The first batch with the same key, a free place and room for the images wins. With a limit
    // of M, a batch holding M - 8 images takes a tree with 8 but not one with 9.
    for (BillboardBatch* candidate : m_Batches)
        if (candidate->key == key && candidate->GetMemberCount() < kMaxBillboardTreesPerBatch &&
            candidate->GetImageCount() + int(images) <= kMaxBillboardImages)
        {
            batch = candidate;
            break;
        }
    if (!batch)
    {
        batch = VELTO_NEW(BillboardBatch, MemoryLabel::Renderer)();
        batch->key = key;
        m_Batches.insert(batch);
    }
    batch->dirty[0] = batch->dirty[1] = true;
    // Filling a hole first leaves the other members' slots, and the slot numbers in their meshes,
    // as they are. The list grows only when it has no hole, so it stays within the tree limit.
    int slot = batch->GetSlot(nullptr);
    if (slot < 0)
    {
        slot = int(batch->members.size());
        batch->members.push_back(&entry);
    }
    else
        batch->members[size_t(slot)] = &entry;
    entry.batch = batch;
    // The copy must come before BuildMesh, which reads it, and GetImageCount needs it too now that
    // the entry is a member.
    CopySource(entry);
    BuildMesh(entry, slot);
    return true;
}

// Waits for the fence first because the entry's mesh is destroyed at the end. The entry itself
// stays in m_Entries and can be batched again.
void BillboardBatchManager::RemoveFromBatch(BillboardEntry& entry)
{
    WaitOnFence(entry);
    BillboardBatch* batch = entry.batch;
    if (batch)
    {
        const int slot = batch->GetSlot(&entry);
        // The slot is emptied, not erased; erasing would shift later members away from the slot
        // stored in their mesh colours.
        if (slot >= 0)
            batch->members[size_t(slot)] = nullptr;
        if (batch->GetMemberCount() > 0)
            batch->dirty[0] = batch->dirty[1] = true;
        else
        {
            // The last member has left, so the render objects go through the batch's own callback
            // and the batch is taken out of m_Batches before it is deleted.
            for (void*& object : batch->renderObjects)
            {
                if (object && batch->destroyRenderObject)
                    batch->destroyRenderObject(object);
                object = nullptr;
            }
            m_Batches.erase(batch);
            VELTO_DELETE(batch, MemoryLabel::Renderer);
        }
    }
    DestroyMesh(entry);
    entry.batch = nullptr;
}

void BillboardBatchManager::Purge()
{
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->second.alive != 0)
        {
            ++it;
            continue;
        }
        if (it->second.batch)
            RemoveFromBatch(it->second);
        // RemoveFromBatch has already destroyed the mesh of a batched entry; this covers an entry
        // without a batch.
        DestroyMesh(it->second);
        it = m_Entries.erase(it);
    }
}

// Brings each entry in line with its live source: batch membership first, then image count, then
// contents. The order matters because a move to another batch takes a fresh copy, after which the
// checksum tests find nothing left to do.
void BillboardBatchManager::Update(bool faceCameraPosition)
{
    for (auto& item : m_Entries)
    {
        BillboardEntry& entry = item.second;
        if (!entry.batch && !AddToBatch(entry))
            continue;
        // A batched entry whose source or material has gone leaves its batch. It stays in
        // m_Entries and is tried again next time.
        if (!entry.source || !entry.source->material)
        {
            RemoveFromBatch(entry);
            continue;
        }
        const BillboardSourceData& source = *entry.source;
        const int32_t key = BillboardMaterialKey(*source.material);
        if (key != entry.batch->key || faceCameraPosition != m_LastFaceCameraPosition)
        {
            // In a shared batch the entry moves out alone, since the others may still match the
            // old key. A lone member keeps its batch and mesh, and only the key and dirty flags
            // change.
            if (entry.batch->GetMemberCount() > 1)
            {
                RemoveFromBatch(entry);
                if (!AddToBatch(entry))
                    continue;
            }
            else
            {
                entry.batch->key = key;
                entry.batch->dirty[0] = entry.batch->dirty[1] = true;
            }
        }
        if (source.imageTexCoords.size() != entry.imageTexCoords.size())
        {
            // The entry's copy still has the old count, so subtracting it leaves the images of the
            // other trees. With 12 in the batch, 4 of them its own, others is 8, and growing to 6
            // asks whether 14 fits.
            const int others = entry.batch->GetImageCount() - int(entry.imageTexCoords.size());
            if (others + int(source.imageTexCoords.size()) > kMaxBillboardImages ||
                source.imageTexCoords.size() > kMaxBillboardImages)
            {
                RemoveFromBatch(entry);
                if (!AddToBatch(entry))
                    continue;
            }
        }
        // Both comparisons are made before CopySource, which replaces the two stored checksums.
        const bool imageChanged = ImageCrc(source) != entry.imageCrc;
        const bool geometryChanged = GeometryCrc(source) != entry.geometryCrc;
        if (imageChanged)
            entry.batch->dirty[0] = entry.batch->dirty[1] = true;
        if (imageChanged || geometryChanged)
            CopySource(entry);
        if (geometryChanged)
        {
            // The old mesh may be destroyed only after the wait, and the new one needs the slot
            // the entry holds now.
            WaitOnFence(entry);
            DestroyMesh(entry);
            BuildMesh(entry, entry.batch->GetSlot(&entry));
        }
    }
    // Stored after the loop so that all entries see a change of mode, not just the first.
    m_LastFaceCameraPosition = faceCameraPosition;
}

void BillboardBatchManager::OnBeforeCameraRender(uint32_t cullingMask, const Matrix4x4f& cameraToWorld,
                                                 bool faceCameraPosition)
{
    // When the mask is exactly the top bit, entries and batches are left as they are; the camera
    // properties below are still refreshed.
    if (cullingMask != 0x80000000u)
    {
        Purge();
        Update(faceCameraPosition);
    }
    m_CameraProperties.Clear();
    const Vector3f forward = cameraToWorld.GetAxisZ();
    // A quarter turn of the view direction in the XZ plane: forward (1, 0, 0) gives tangent (0, 0,
    // 1) and, below, normal (1, 0, 0).
    Vector3f tangent(-forward.z, 0.0f, forward.x);
    // Looking almost straight up or down leaves hardly any XZ direction to normalise, so the
    // camera's X axis takes over.
    if (SqrMagnitude(tangent) <= 1e-6f)
        tangent = cameraToWorld.GetAxisX();
    tangent = NormalizeSafe(tangent);
    const Vector3f normal = NormalizeSafe(Vector3f(tangent.z, 0.0f, -tangent.x));
    // Runs from 0 up to a full turn: forward (1, 0, 0) gives 0, (0, 0, 1) gives pi/2, and (0, 0,
    // -1) gives -pi/2, which is lifted to 3*pi/2.
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += 2.0f * 3.14159265f;
    const BillboardNames& n = Names();
    const float t[4] = {tangent.x, tangent.y, tangent.z, 0.0f};
    const float nv[4] = {normal.x, normal.y, normal.z, 0.0f};
    m_CameraProperties.SetVector(n.tangent, t);
    m_CameraProperties.SetVector(n.normal, nv);
    m_CameraProperties.SetFloat(n.angle, angle);
    m_CameraProperties.ComputeHash();
}

BillboardBatchManager* GetBillboardBatchManager()
{
    return g_Manager;
}

// A second call keeps the existing manager.
void CreateBillboardBatchManager()
{
    if (!g_Manager)
        g_Manager = VELTO_NEW(BillboardBatchManager, MemoryLabel::Renderer)();
}

void DestroyBillboardBatchManager()
{
    if (g_Manager)
        VELTO_DELETE(g_Manager, MemoryLabel::Renderer);
    // Clearing the pointer lets the manager be created again later.
    g_Manager = nullptr;
}

void WriteBillboardInstances(void* vertexOut, void* indexOut, uint32_t baseVertex,
                             const BillboardSourceData* const* sources, const void* instances, uint32_t instanceSize,
                             uint32_t& outVertexCount, uint32_t& outIndexCount)
{
    const uint32_t count = instanceSize / 8;
    const BillboardInstance* in = static_cast<const BillboardInstance*>(instances);
    uint32_t* indexWords = static_cast<uint32_t*>(indexOut);
    uint32_t words = 0;
    uint32_t base = baseVertex;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The top byte of packed selects the source, so 0x02000000 uses sources[2]. Both passes
        // look it up the same way.
        const BillboardSourceData& source = *sources[in[i].packed >> 24];
        const uint16_t* idx = source.indices.data();
        const uint32_t indexCount = uint32_t(source.indices.size());
        // Puts the base in both halves so one addition shifts two indices: base 100 gives
        // 0x00640064. Index plus base must stay below 65536, or the low half carries into its
        // neighbour.
        const uint32_t offset = (base & 0xFFFFu) | (base << 16);
        // Two 16-bit indices per word; a source with fewer than four still takes one word, and an
        // odd last index is kept in a word of its own rather than dropped.
        const uint32_t pairs = indexCount < 4 ? 1 : (indexCount + 1) / 2;
        // Counts the words with two real indices. Seven indices give pairs = 4 and full = 3; none
        // give pairs = 1 and full = 0.
        const uint32_t full = std::min(indexCount / 2, pairs);
        for (uint32_t p = 0; p < full; ++p)
        {
            uint32_t word;
            // memcpy because the 16-bit indices need not be aligned for a 32-bit read.
            std::memcpy(&word, idx + 2 * p, 4);
            indexWords[words + p] = word + offset;
        }
        words += full;
        // The missing index counts as 0, so after the shift it refers to the source's first
        // vertex.
        if (full < pairs)
            indexWords[words++] = (2 * full < indexCount ? uint32_t(idx[2 * full]) : 0u) + offset;
        // The next instance's indices start after this one's vertices, so the vertex pass below
        // must visit instances in the same order.
        base += uint32_t(source.vertices.size());
    }
    BillboardInstanceVertex* out = static_cast<BillboardInstanceVertex*>(vertexOut);
    uint32_t vertices = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BillboardInstance& instance = in[i];
        const BillboardSourceData& source = *sources[instance.packed >> 24];
        for (const Vector2f& outline : source.vertices)
        {
            // Each outline point gets its own copy of the instance's position, packed value and
            // data; only outline differs within an instance.
            BillboardInstanceVertex& v = out[vertices++];
            std::memcpy(v.position, instance.position, 12);
            v.packed = instance.packed;
            v.outline[0] = outline.x;
            v.outline[1] = outline.y;
            std::memcpy(v.data, instance.data, 16);
        }
    }
    outVertexCount = vertices;
    // Filler indices are included: a source with seven indices adds 8.
    outIndexCount = words * 2;
}
