// Renderers: the grouping of mesh render nodes into static batches, dynamic batches and single
// draws, within the batching limits.
#include "Runtime/Filters/Renderer/MeshBatchRendering.h"

#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Walks an array of render nodes from front to back and merges neighbouring compatible nodes into
// shared draws. RenderMeshesBatched first resolves each node into a NodeInfo, then grows a run
// from the first undrawn node until a node fails a test, and hands the run to the static, dynamic
// or single draw. Nodes are never reordered, so merging depends on the caller placing like nodes
// side by side. The draw helpers count into s_Counters, shared by the whole file and reset when a
// call begins.
MeshBatchCounters s_Counters;

int BitCount(uint32_t v)
{
    int n = 0;
    // v & (v - 1) clears the lowest set bit, so the loop runs once per set bit: 12 becomes 8, then
    // 0, giving 2.
    for (; v; v &= v - 1)
        ++n;
    return n;
}

// Within bits 2..6, every bit from the lowest set one to the highest set one.
uint32_t FillChannelMask(uint32_t mask)
{
    // 124 selects bits 2 to 6. For mask 0x45 (bits 0, 2 and 6) the gap at 3, 4 and 5 is filled and
    // the result is 0x7D; bits outside the range pass through unchanged.
    const uint32_t inner = mask & 124u;
    if (!inner)
        return mask;
    int lo = 2, hi = 6;
    // Both searches end because inner has at least one bit set between 2 and 6.
    while (!(inner & (1u << lo)))
        ++lo;
    while (!(inner & (1u << hi)))
        --hi;
    for (int b = lo; b <= hi; ++b)
        mask |= 1u << b;
    return mask;
}

// What one node needs for drawing, resolved once. Unless valid is true, the sub-mesh and index
// count keep their defaults and the node must not be drawn.
struct NodeInfo
{
    RenderNodeMesh mesh;
    MeshDrawBuffers buffers;
    SubMesh subMesh;
    uint32_t indexCount = 0;
    bool valid = false;
};

NodeInfo QueryNode(const RenderNode& node, uint32_t mask)
{
    NodeInfo info;
    info.mesh = GetRenderNodeMesh(node.renderer);
    // Cleared before the early return, so even an invalid entry has defined buffers for the run
    // tests to read.
    info.buffers.Clear();
    if (!info.mesh.mesh || !info.mesh.mesh->GetDrawBuffers(info.buffers, mask, info.mesh.additionalStreams, 0))
        return info;
    const int count = info.mesh.mesh->GetSubMeshCount();
    if (count == 0)
        return info;
    // An index past the end falls back to the last sub-mesh: index 5 of 3 sub-meshes draws
    // sub-mesh 2.
    const int index = node.subMeshIndex >= uint32_t(count) ? count - 1 : int(node.subMeshIndex);
    info.subMesh = info.mesh.mesh->GetSubMesh(index, false);
    // Strips carry one extra index in this count, which is used for the batch limits; the draws
    // themselves use subMesh.indexCount.
    info.indexCount = info.subMesh.indexCount + (info.subMesh.topology == kPrimitiveTriangleStrip ? 1 : 0);
    info.valid = true;
    return info;
}

void ApplyProperties(GfxDevice& device, const RenderNode& node)
{
    if (ShaderPropertyBlock* block = node.renderer->GetCustomProperties())
        device.SetShaderProperties(*block);
}

void DrawSingle(GfxDevice& device, const RenderNode& node, const NodeInfo& info, const ShaderChannelBindings& channels)
{
    // Properties and matrix go to the device before the draw that depends on them.
    ApplyProperties(device, node);
    device.SetWorldMatrixAndType(node.worldMatrix.GetPtr(), node.transformType);
    const DrawBuffersRange range = info.subMesh.AsDrawRange();
    device.DrawBuffers(info.buffers.indexBuffer, info.buffers.streams, info.buffers.streamCount, &range, 1,
                       info.buffers.vertexDeclaration, channels);
    ++s_Counters.singleDraws;
}

// A dynamic batch copies every mesh's first stream whole into one buffer of the first mesh's
// layout and transforms positions, normals and tangents where each mesh has them: only meshes of
// one layout may share it.
bool SameVertexLayout(const Mesh& a, const Mesh& b)
{
    const VertexData& x = a.GetVertexData();
    const VertexData& y = b.GetVertexData();
    if (x.GetStream(0).stride != y.GetStream(0).stride)
        return false;
    // Walks all the channels rather than those the shader reads, because unread ones still take up
    // room in the copied vertex.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (x.HasChannel(c) != y.HasChannel(c))
            return false;
        if (!x.HasChannel(c))
            continue;
        const ChannelInfo& p = x.GetChannel(c);
        const ChannelInfo& q = y.GetChannel(c);
        if (p.stream != q.stream || p.offset != q.offset || p.format != q.format || p.dimension != q.dimension)
            return false;
    }
    return true;
}

// Draws the run as one call with one index range per node. The first node's matrix and buffers
// serve the whole run, so the caller must pass only nodes with the same batch key and vertex
// buffer.
void DrawStaticBatch(GfxDevice& device, const NodeInfo* infos, const RenderNode* nodes, int count,
                     const ShaderChannelBindings& channels)
{
    device.SetWorldMatrixAndType(nodes[0].worldMatrix.GetPtr(), 0);
    std::vector<DrawBuffersRange> ranges;
    int primitives = 0, vertices = 0;
    for (int i = 0; i < count; ++i)
    {
        ranges.push_back(infos[i].subMesh.AsDrawRange());
        primitives += CountPrimitives(infos[i].subMesh.topology, int(infos[i].subMesh.indexCount));
        vertices += int(infos[i].subMesh.vertexCount);
    }
    const NodeInfo& first = infos[0];
    device.DrawBuffers(first.buffers.indexBuffer, first.buffers.streams, first.buffers.streamCount, ranges.data(),
                       count, first.buffers.vertexDeclaration, channels);
    device.AddDynamicBatchStats(primitives, vertices, count);
    ++s_Counters.staticBatches;
}

void DrawDynamicBatch(GfxDevice& device, const NodeInfo* infos, const RenderNode* nodes, int count,
                      uint32_t mask, uint32_t vertexTotal, uint32_t indexTotal, const ShaderChannelBindings& channels)
{
    // An empty batch draws nothing and is not counted.
    if (vertexTotal == 0 || indexTotal == 0)
        return;
    const Mesh& firstMesh = *infos[0].mesh.mesh;
    const VertexData& vd = firstMesh.GetVertexData();
    // Bit 0 is requested even if the shader mask lacks it; the mesh must still provide it.
    const uint32_t available = firstMesh.GetAvailableChannels() & (mask | 1u);
    const VertexStreamInfo& stream = vd.GetStream(0);
    MeshVertexFormat* format = firstMesh.GetMeshVertexFormat();
    VertexDeclaration* declaration = format ? format->GetVertexDeclaration(available, nullptr) : nullptr;
    // The buffer sizes are fixed here, so the totals must cover everything the loop appends. The
    // appends have to stay between this call and EndDynamicBatching.
    device.BeginDynamicBatching(channels, available, stream.stride, declaration, vertexTotal, indexTotal,
                                infos[0].subMesh.topology);
    for (int i = 0; i < count; ++i)
    {
        const NodeInfo& info = infos[i];
        Mesh& mesh = *info.mesh.mesh;
        const VertexData& data = mesh.GetVertexData();
        BatchVertexData batch;
        batch.data = data.GetDataPtr() + data.GetStream(0).offset;
        batch.stride = data.GetStream(0).stride;
        batch.channelMask = available;
        // -1 marks a channel the mesh does not have.
        batch.normalOffset = data.HasChannel(kShaderChannelNormal) ? data.GetChannel(kShaderChannelNormal).offset : -1;
        batch.tangentOffset =
            data.HasChannel(kShaderChannelTangent) ? data.GetChannel(kShaderChannelTangent).offset : -1;
        const uint32_t flag = (nodes[i].flags & 2u) & mask ? 16u : 0u;
        device.DynamicBatchMesh(nodes[i].worldMatrix, batch, info.subMesh.firstVertex, info.subMesh.vertexCount,
                                mesh.GetSubMeshIndexData(int(nodes[i].subMeshIndex) < mesh.GetSubMeshCount()
                                                             ? int(nodes[i].subMeshIndex)
                                                             : mesh.GetSubMeshCount() - 1),
                                info.subMesh.indexCount, flag);
        device.ReleaseSharedMeshData(mesh.AcquireSharedMeshData());
    }
    device.EndDynamicBatching(0);
    ++s_Counters.dynamicBatches;
}
} // namespace

RenderNodeMesh GetRenderNodeMesh(BaseRenderer* renderer)
{
    // A null renderer or one of another kind returns this empty value. QueryNode then sees no mesh
    // and leaves the node invalid, so it is skipped.
    RenderNodeMesh out;
    if (renderer && renderer->GetRendererType() == kRendererMesh)
    {
        MeshRenderer* mr = static_cast<MeshRenderer*>(static_cast<Renderer*>(renderer));
        out.mesh = mr->GetCachedMesh();
        out.staticBatchIndex = mr->GetStaticBatchKey();
        out.rendererID = mr->GetInstanceID();
        out.additionalStreams = mr->GetAdditionalVertexStreams();
    }
    return out;
}

// Tests one mesh on its own; totals for a run are checked by the caller. Vertices times mask bits
// may reach 900: 300 vertices pass with 3 channels, while with 4 channels 225 pass and 226 (904)
// do not. The bits counted are those of the mask, whether or not the mesh has the channels.
bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (mesh.GetVertexData().GetDataSize() == 0 || mesh.GetAvailableChannels() == 0 ||
        vertexCount > kDynamicBatchMaxVertices)
        return false;
    return vertexCount * uint32_t(BitCount(channelMask)) <= kDynamicBatchMaxAttributes;
}

const MeshBatchCounters& GetLastMeshBatchCounters() { return s_Counters; }

void RenderMeshesBatched(const RenderNode* nodes, uint32_t count, bool dynamicBatching,
                         const ShaderChannelBindings& channels)
{
    // Reset ahead of the early return, so an empty call reports zeros rather than the previous
    // call's numbers.
    s_Counters = MeshBatchCounters();
    GfxDevice* device = GetGfxDevice();
    if (!device || count == 0)
        return;
    ApplyProperties(*device, nodes[0]);
    const uint32_t mask = FillChannelMask(channels.sourceMask);
    // Sized once and never grown, so the reference and pointers taken into it below stay valid.
    // Entry i describes nodes[i].
    std::vector<NodeInfo> infos(count);
    for (uint32_t i = 0; i < count; ++i)
        infos[i] = QueryNode(nodes[i], mask);

    uint32_t i = 0;
    while (i < count)
    {
        const NodeInfo& first = infos[i];
        if (!first.valid)
        {
            ++i;
            continue;
        }
        const bool hasVB = first.buffers.streamCount > 0 && first.buffers.streams[0].buffer;
        const uint32_t available = first.mesh.mesh->GetAvailableChannels() & mask;
        uint32_t end = i + 1;
        // A nonzero key takes this path even when dynamicBatching is false.
        if (first.mesh.staticBatchIndex != 0)
        {
            uint32_t indices = first.indexCount;
            while (end < count)
            {
                const NodeInfo& n = infos[end];
                // Each strip added reserves 3 indices beyond the one QueryNode included: a
                // 10-index strip counts as 14.
                const uint32_t add = n.indexCount + (n.subMesh.topology == kPrimitiveTriangleStrip ? 3 : 0);
                // Validity is tested first, so the mesh pointer is not followed for a node that
                // failed to resolve.
                if (!n.valid || n.mesh.staticBatchIndex != first.mesh.staticBatchIndex ||
                    n.subMesh.topology != first.subMesh.topology ||
                    n.buffers.streams[0].buffer != first.buffers.streams[0].buffer ||
                    (n.mesh.mesh->GetAvailableChannels() & mask) != available ||
                    indices + add > kStaticBatchMaxIndices)
                    break;
                indices += add;
                ++end;
            }
            // Without a vertex buffer the nodes of the run are drawn one at a time.
            if (hasVB)
                DrawStaticBatch(*device, infos.data() + i, nodes + i, int(end - i), channels);
            else
                for (uint32_t k = i; k < end; ++k)
                    DrawSingle(*device, nodes[k], infos[k], channels);
            i = end;
            continue;
        }
        // The first mesh must qualify alone before a run is tried. Line strips and meshes with
        // additional vertex streams are left to single draws.
        const bool canStart = hasVB && dynamicBatching &&
                              CanDynamicBatchMesh(*first.mesh.mesh, mask, first.subMesh.vertexCount) &&
                              first.indexCount < kDynamicBatchMaxIndices && !(nodes[i].flags & kRenderNodeNoBatching) &&
                              first.subMesh.topology != kPrimitiveLineStrip && !first.mesh.additionalStreams;
        if (!canStart)
        {
            DrawSingle(*device, nodes[i], first, channels);
            ++i;
            continue;
        }
        uint32_t vertexTotal = first.subMesh.vertexCount;
        uint32_t indexTotal = first.indexCount + (first.subMesh.topology == kPrimitiveTriangleStrip ? 3 : 0);
        while (end < count)
        {
            const NodeInfo& n = infos[end];
            if (!n.valid || (nodes[end].flags & kRenderNodeNoBatching) || n.mesh.staticBatchIndex != 0 ||
                n.mesh.additionalStreams || n.subMesh.topology != first.subMesh.topology ||
                !CanDynamicBatchMesh(*n.mesh.mesh, mask, n.subMesh.vertexCount))
                break;
            const uint32_t addIndices = n.indexCount + (n.subMesh.topology == kPrimitiveTriangleStrip ? 3 : 0);
            // The vertex test uses >=, so a batch holds at most 65535 vertices and their numbers
            // fit in 16 bits; the index total may equal its limit.
            if (vertexTotal + n.subMesh.vertexCount >= kDynamicBatchMaxTotalVertices ||
                indexTotal + addIndices > kDynamicBatchMaxIndices || !n.buffers.streams[0].buffer ||
                !SameVertexLayout(*first.mesh.mesh, *n.mesh.mesh) ||
                (n.mesh.mesh->GetAvailableChannels() & mask) != available)
                break;
            vertexTotal += n.subMesh.vertexCount;
            indexTotal += addIndices;
            ++end;
        }
        // Merging pays only from two nodes up, so a run of one takes the ordinary draw.
        if (end - i >= 2)
            DrawDynamicBatch(*device, infos.data() + i, nodes + i, int(end - i), mask, vertexTotal, indexTotal,
                             channels);
        else
            DrawSingle(*device, nodes[i], first, channels);
        // The node that ended the run was not consumed and becomes the start of the next one.
        i = end;
    }
}
