/*
 * Answers questions about a stored GI scene mapping by following indices between its arrays:
 * renderer to system, system to first renderer or atlas, terrain chunk record to a run of
 * consecutive systems. The indices come from stored data, so each is checked against its array
 * before use, and a bad one gives null, zero or false. The lookups by hash or terrain build on the
 * small index helpers and rely on them for that check. Returned pointers point into the mapping's
 * own arrays and last only as long as those stay alive and unresized.
 */
#include "Runtime/GI/GISceneMapping.h"

#include "Runtime/Filters/Scene/BaseRenderer.h"

namespace
{
// Takes a 64-bit index so that a caller can add a chunk offset to a stored system number without
// overflow. The sign is tested before the cast to size_t, which would turn -3 into a huge value.
const RealtimeGISystemInformation* SystemAt(const RealtimeGISceneMapping& mapping, int64_t index)
{
    return index >= 0 && index < int64_t(mapping.m_Systems.size()) ? &mapping.m_Systems[size_t(index)] : nullptr;
}

// The renderer instance identifier of a system's first renderer, when both are in range.
bool FirstRendererID(const RealtimeGISceneMapping& mapping, int64_t systemIndex, int32_t* id)
{
    // The lookup takes an int, so the test below also rejects an index that changed when narrowed.
    // On failure the identifier is left as it was.
    const RealtimeGIRendererInformation* record = GetSystemFirstRenderer(mapping, int(systemIndex));
    if (!record || systemIndex != int64_t(int(systemIndex)))
        return false;
    *id = record->renderer.GetInstanceID();
    return true;
}
}  // namespace

const RealtimeGIRendererInformation* FindRendererInformation(const RealtimeGISceneMapping& mapping, int32_t rendererID)
{
    // A negative index means the renderer is not in the mapping.
    int index = mapping.FindRenderer(rendererID);
    return index >= 0 && size_t(index) < mapping.m_Renderers.size() ? &mapping.m_Renderers[size_t(index)] : nullptr;
}

Hash128 GetRendererInputSystemHash(const RealtimeGISceneMapping& mapping, int32_t rendererID)
{
    const RealtimeGIRendererInformation* record = FindRendererInformation(mapping, rendererID);
    const RealtimeGISystemInformation* system = record ? SystemAt(mapping, record->systemId) : nullptr;
    return system ? system->inputSystemHash.value : Hash128();
}

const RealtimeGIRendererInformation* GetSystemFirstRenderer(const RealtimeGISceneMapping& mapping, int systemIndex)
{
    const RealtimeGISystemInformation* system = SystemAt(mapping, systemIndex);
    // Stored data may name a renderer past the end: none rather than a stray read.
    if (!system || system->rendererIndex >= mapping.m_Renderers.size())
        return nullptr;
    return &mapping.m_Renderers[system->rendererIndex];
}

uint32_t GetSystemRendererCount(const RealtimeGISceneMapping& mapping, int systemIndex)
{
    const RealtimeGISystemInformation* system = SystemAt(mapping, systemIndex);
    return system ? system->rendererSize : 0;
}

// Returns -1 when no system has the hash, a value that SystemAt turns into null.
int FindSystemIndexByInputHash(const RealtimeGISceneMapping& mapping, const Hash128& hash)
{
    for (size_t i = 0; i < mapping.m_Systems.size(); ++i)
        if (mapping.m_Systems[i].inputSystemHash.value == hash)
            return int(i);
    return -1;
}

const RealtimeGISystemInformation* FindSystemByInputHash(const RealtimeGISceneMapping& mapping, const Hash128& hash)
{
    return SystemAt(mapping, FindSystemIndexByInputHash(mapping, hash));
}

// Accepts a null system, so the result of a failed system search can be passed straight in.
const RealtimeGISystemAtlasInformation* GetSystemAtlas(const RealtimeGISceneMapping& mapping,
                                                      const RealtimeGISystemInformation* system)
{
    if (!system || system->atlasIndex < 0 || size_t(system->atlasIndex) >= mapping.m_SystemAtlases.size())
        return nullptr;
    return &mapping.m_SystemAtlases[size_t(system->atlasIndex)];
}

const RealtimeGISystemAtlasInformation* FindSystemAtlasByInputHash(const RealtimeGISceneMapping& mapping,
                                                                  const Hash128& hash)
{
    return GetSystemAtlas(mapping, FindSystemByInputHash(mapping, hash));
}

// Compares the radiosity hash, which is stored apart from the input hash used by the searches
// above.
bool HasRadiositySystemHash(const RealtimeGISceneMapping& mapping, const Hash128& hash)
{
    for (const RealtimeGISystemInformation& system : mapping.m_Systems)
        if (system.radiositySystemHash.value == hash)
            return true;
    return false;
}

void GetRadiositySystemHashes(const RealtimeGISceneMapping& mapping, std::vector<Hash128>& hashes)
{
    // Earlier contents are replaced, and entry i belongs to system i.
    hashes.resize(mapping.m_Systems.size());
    for (size_t i = 0; i < hashes.size(); ++i)
        hashes[i] = mapping.m_Systems[i].radiositySystemHash.value;
}

// The chunk counts are not tested here, so a record with zero chunks can be the match. firstSystem
// must not be null, while either count pointer may be; nothing is written when the result is
// false.
bool FindTerrainChunks(const RealtimeGISceneMapping& mapping, int32_t terrainID, int* firstSystem, int* chunksInX,
                       int* chunksInY)
{
    for (const RealtimeGITerrainChunksInformation& chunks : mapping.m_TerrainChunks)
    {
        int32_t id = 0;
        if (!FirstRendererID(mapping, chunks.firstSystemId, &id) || id != terrainID)
            continue;
        *firstSystem = chunks.firstSystemId;
        if (chunksInX)
            *chunksInX = chunks.numChunksInX;
        if (chunksInY)
            *chunksInY = chunks.numChunksInY;
        return true;
    }
    return false;
}

// Only the first system of a record is compared, so the hash of a later chunk finds nothing. Both
// output pointers are required.
bool FindTerrainChunkCounts(const RealtimeGISceneMapping& mapping, const Hash128& hash, int* chunksInX, int* chunksInY)
{
    for (const RealtimeGITerrainChunksInformation& chunks : mapping.m_TerrainChunks)
    {
        const RealtimeGISystemInformation* system = SystemAt(mapping, chunks.firstSystemId);
        if (system && system->inputSystemHash.value == hash)
        {
            *chunksInX = chunks.numChunksInX;
            *chunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

// Chunks are numbered row by row along x, chunk j being system firstSystemId + j. With 2 x 2
// chunks from system 1, system 4 is j = 3: column 3 % 2 = 1, row 3 / 2 = 1, so the scale is 0.5,
// 0.5 and the offset 0.5, 0.5. Records without chunks are skipped, which also keeps the divisions
// below from having a zero divisor.
bool GetTerrainChunkScaleOffset(const RealtimeGISceneMapping& mapping, Vector4f& scaleOffset, int32_t terrainID,
                                const Hash128& hash)
{
    for (const RealtimeGITerrainChunksInformation& chunks : mapping.m_TerrainChunks)
    {
        const int64_t nx = chunks.numChunksInX, ny = chunks.numChunksInY;
        int32_t id = 0;
        if (nx <= 0 || ny <= 0 || !FirstRendererID(mapping, chunks.firstSystemId, &id) || id != terrainID)
            continue;
        // Stored counts may run past the systems: the chunks beyond are not there to match.
        for (int64_t j = 0; j < nx * ny; ++j)
        {
            const RealtimeGISystemInformation* system = SystemAt(mapping, int64_t(chunks.firstSystemId) + j);
            // The first system was found in range above, so a null here means the end of the
            // array; later records are still tried.
            if (!system)
                break;
            if (system->inputSystemHash.value == hash)
            {
                // Both j % nx and j / nx are whole-number operations, done before the conversion
                // to float, so they give the column and row.
                scaleOffset = Vector4f(1.0f / float(nx), 1.0f / float(ny), float(j % nx) / float(nx),
                                       float(j / nx) / float(ny));
                return true;
            }
        }
    }
    return false;
}

// For a batched renderer, finds the transform which, applied after d, equals st: (u * d.x + d.z) *
// (st.x / d.x) + (st.z - st.x * d.z / d.x) is u * st.x + st.z. With st all 0.5 and d = (0.5, 0.5,
// 0.25, 0.25), the scale is 1 and the offset 0.5 - 0.5 * 0.25 / 0.5 = 0.25. d.x and d.y must not
// be zero.
Vector4f ComputeDynamicLightmapST(const Vector4f& st, bool inStaticBatch, const Vector4f& d)
{
    if (!inStaticBatch)
        return st;
    return Vector4f(st.x / d.x, st.y / d.y, st.z - st.x * d.z / d.x, st.w - st.y * d.w / d.y);
}

Vector4f GetRendererDynamicLightmapST(const BaseRenderer* renderer, const RealtimeGIRendererInformation& record)
{
    // A null renderer counts as not batched, so the record's value comes back unchanged.
    const bool batched = renderer && renderer->GetStaticBatchKey() != 0;
    return ComputeDynamicLightmapST(record.dynamicLightmapSTInSystem, batched,
                                    renderer ? renderer->m_LightmapTilingOffsetDynamic : Vector4f(1, 1, 0, 0));
}
