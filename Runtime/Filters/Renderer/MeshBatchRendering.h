// Renderers: drawing a run of mesh render nodes that share a material pass: static batches as
// one multi-range draw, small meshes merged into dynamic batches, the rest one by one.
#pragma once

#include <cstdint>

#include "Runtime/Filters/Renderer/Renderer.h"

class Mesh;

enum
{
    kDynamicBatchMaxVertices = 300,
    kDynamicBatchMaxAttributes = 900,
    kDynamicBatchMaxTotalVertices = 65536,
    kDynamicBatchMaxIndices = 32000,
    kStaticBatchMaxIndices = 49152,
    kRenderNodeNoBatching = 4,
};

struct RenderNodeMesh
{
    Mesh* mesh = nullptr;
    uint32_t staticBatchIndex = 0;
    int32_t rendererID = 0;
    Mesh* additionalStreams = nullptr;
};

// Renderer kinds that draw meshes answer through this; mesh renderers answer it directly.
RenderNodeMesh GetRenderNodeMesh(BaseRenderer* renderer);
bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount);
void RenderMeshesBatched(const RenderNode* nodes, uint32_t count, bool dynamicBatching,
                         const ShaderChannelBindings& channels);
// Statistics of the last RenderMeshesBatched call, for tests: single draws, dynamic batches,
// static batches.
struct MeshBatchCounters
{
    int singleDraws = 0;
    int dynamicBatches = 0;
    int staticBatches = 0;
};
const MeshBatchCounters& GetLastMeshBatchCounters();
