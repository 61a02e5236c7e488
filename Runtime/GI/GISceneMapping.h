// Read-only queries over a level's stored GI scene mapping: which renderers belong to which GI
// system, where they lie in its lightmap, the atlases and the terrain chunk systems.
// Searches over systems and chunks are linear and the first match wins.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Lighting/LightmapSettings.h"

class BaseRenderer;

const RealtimeGIRendererInformation* FindRendererInformation(const RealtimeGISceneMapping& mapping, int32_t rendererID);
// Zero for a renderer not in the mapping or whose system is out of range.
Hash128 GetRendererInputSystemHash(const RealtimeGISceneMapping& mapping, int32_t rendererID);
// None for an index out of range, or when the system's first renderer is.
const RealtimeGIRendererInformation* GetSystemFirstRenderer(const RealtimeGISceneMapping& mapping, int systemIndex);
uint32_t GetSystemRendererCount(const RealtimeGISceneMapping& mapping, int systemIndex);
int FindSystemIndexByInputHash(const RealtimeGISceneMapping& mapping, const Hash128& hash);
const RealtimeGISystemInformation* FindSystemByInputHash(const RealtimeGISceneMapping& mapping, const Hash128& hash);
const RealtimeGISystemAtlasInformation* GetSystemAtlas(const RealtimeGISceneMapping& mapping,
                                                      const RealtimeGISystemInformation* system);
const RealtimeGISystemAtlasInformation* FindSystemAtlasByInputHash(const RealtimeGISceneMapping& mapping,
                                                                  const Hash128& hash);
bool HasRadiositySystemHash(const RealtimeGISceneMapping& mapping, const Hash128& hash);
void GetRadiositySystemHashes(const RealtimeGISceneMapping& mapping, std::vector<Hash128>& hashes);

// The first chunk record whose first system's first renderer is the terrain.
bool FindTerrainChunks(const RealtimeGISceneMapping& mapping, int32_t terrainID, int* firstSystem,
                       int* chunksInX = nullptr, int* chunksInY = nullptr);
// The first chunk record whose first system has the hash.
bool FindTerrainChunkCounts(const RealtimeGISceneMapping& mapping, const Hash128& hash, int* chunksInX, int* chunksInY);
// The chunk's place in the terrain's lightmap; the output is left alone when nothing matches.
bool GetTerrainChunkScaleOffset(const RealtimeGISceneMapping& mapping, Vector4f& scaleOffset, int32_t terrainID,
                                const Hash128& hash);

// A renderer drawn from a static batch keeps its own dynamic scale-offset, which the system's
// record is relative to.
Vector4f ComputeDynamicLightmapST(const Vector4f& inSystem, bool inStaticBatch, const Vector4f& rendererST);
Vector4f GetRendererDynamicLightmapST(const BaseRenderer* renderer, const RealtimeGIRendererInformation& record);
