// Meshes: the stored form of a mesh (class version 8) in every transfer kind: the uncompressed
// or compressed geometry, older layouts on a converting read, and baked collision meshes.
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Runs one field list for every transfer kind, so writes, reads and type trees agree on names and
// order. Mesh::Transfer takes the small fields first because m_MeshCompression, once read, picks
// the branch in TransferGeometry. Both branches there visit the same field names in the same order
// and fill only the ones their form uses. Vertex data of version 5 or older goes through
// TransferOlderVertexArrays instead. Validation comes last, when sub-meshes, indices and vertices
// are all in place.
VELTO_IMPLEMENT_OBJECT_TRANSFER(Mesh)

namespace
{
const uint32_t kMeshFieldFlag = 1;
// Object cloning writes and reads with this flag: a clone always carries the full geometry.
const uint32_t kCloningTransferFlag = kTransferSkipsHierarchyReferences;
} // namespace

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    // Version 1 records differ only by a trailing isTriStrip, which the converting branch below
    // turns into a topology.
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    if (transfer.IsConvertingRead() && transfer.IsOldVersion(1))
    {
        uint32_t isTriStrip = 0;
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        transfer.Transfer(isTriStrip, "isTriStrip");
        // The flag overrides whatever the topology field brought in. Any nonzero value means a
        // strip, so 7 gives kPrimitiveTriangleStrip and 0 gives kPrimitiveTriangles.
        topology = isTriStrip ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        return;
    }
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

template<class TransferFunction>
void Mesh::TransferOlderVertexArrays(TransferFunction& transfer)
{
    // The separate arrays are only staging: they are read in full first, because the vertex layout
    // depends on which of them turn out to be non-empty.
    dynamic_array<Vector3f> vertices(MemoryLabel::TempAlloc), normals(MemoryLabel::TempAlloc);
    dynamic_array<Vector2f> uv(MemoryLabel::TempAlloc), uv1(MemoryLabel::TempAlloc);
    dynamic_array<Vector4f> tangents(MemoryLabel::TempAlloc);
    dynamic_array<Color32> colors(MemoryLabel::TempAlloc);
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    // Packed colours keep the byte order they were stored in, also in a byte-swapped file.
    if (transfer.IsByteSwapped())
        for (Color32& c : colors)
            c = Color32(c.a, c.b, c.g, c.r);

    // The vertex count is capped at 65535, so 70000 stored positions keep the first 65535.
    // Positions alone set the count; the other arrays are cut to it or may fall short of it.
    const uint32_t n = uint32_t(vertices.size() < 65536 ? vertices.size() : 65535);
    uint32_t mask = n > 0 ? uint32_t(kChannelMaskVertex) : 0u;
    mask |= normals.empty() ? 0u : uint32_t(kChannelMaskNormal);
    mask |= colors.empty() ? 0u : uint32_t(kChannelMaskColor);
    mask |= uv.empty() ? 0u : uint32_t(kChannelMaskTexCoord0);
    mask |= uv1.empty() ? 0u : uint32_t(kChannelMaskTexCoord1);
    mask |= tangents.empty() ? 0u : uint32_t(kChannelMaskTangent);
    // Storage is rebuilt only when the count or the set of channels differs from what the mesh
    // already holds.
    if (GetVertexCount() != n || GetAvailableChannels() != mask)
    {
        VertexStreamMasks masks;
        GetStreamsLayout(masks);
        ResizeVertices(n, mask, mask, DefaultVertexChannelFormats, masks);
    }
    const VertexData& data = m_SharedData->m_VertexData;
    auto copy = [&](const auto& source, int channel, int format, int dimension) {
        typedef typename std::decay_t<decltype(source)>::value_type Element;
        // The iterator's pointer is null when there is nothing to write to, and the loop then
        // copies nothing.
        ChannelIterator it = data.MakeChannelIterator(channel, format, dimension);
        // A short array fills only the leading vertices: with n = 4 and two stored UVs, vertices 0
        // and 1 are written.
        const uint64_t count = source.size() < n ? source.size() : n;
        for (uint64_t v = 0; it.pointer && v < count; ++v)
            it.template At<Element>(uint32_t(v)) = source[v];
    };
    copy(vertices, kShaderChannelVertex, kChannelFormatFloat, 3);
    copy(normals, kShaderChannelNormal, kChannelFormatFloat, 3);
    copy(uv, kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    copy(uv1, kShaderChannelTexCoord1, kChannelFormatFloat, 2);
    copy(tangents, kShaderChannelTangent, kChannelFormatFloat, 4);
    copy(colors, kShaderChannelColor, kChannelFormatColor, 4);
}

template<class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer, bool compressedForm)
{
    // Index and vertex data travel as raw bytes that the stream cannot swap by element, so a
    // byte-swapped read has to reverse them by hand afterwards.
    const bool swappedRead = transfer.IsReading() && transfer.IsByteSwapped();
    if (!compressedForm)
    {
        transfer.Transfer(m_SharedData->m_IndexBuffer, "m_IndexBuffer", kMeshFieldFlag);
        transfer.Align();
        // Swapping depends on the field having arrived. If a converting read found no such field,
        // the buffer still holds its earlier contents, and swapping would reverse those.
        if (swappedRead && transfer.DidReadLastField())
            SwapIndexBytes();
        transfer.Transfer(m_SharedData->m_Skin, "m_Skin", kMeshFieldFlag);
        if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(5))
        {
            TransferOlderVertexArrays(transfer);
        }
        else
        {
            transfer.Transfer(m_SharedData->m_VertexData, "m_VertexData", kMeshFieldFlag);
            transfer.Align();
            if (swappedRead && transfer.DidReadLastField())
                m_SharedData->m_VertexData.SwapEndian();
        }
        // An empty compressed mesh still takes its place in the record, which keeps the field
        // sequence the same as in the compressed form.
        CompressedMesh unused;
        transfer.Transfer(unused, "m_CompressedMesh", kMeshFieldFlag);
        return;
    }
    // In the compressed form these three fields are transferred through empty temporaries. A write
    // therefore stores them empty, and a read leaves the mesh's own buffers alone until Decompress
    // fills them.
    dynamic_array<uint8_t> indices(MemoryLabel::TempAlloc);
    dynamic_array<BoneInfluence> skin(MemoryLabel::TempAlloc);
    VertexData vertices;
    transfer.Transfer(indices, "m_IndexBuffer", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(skin, "m_Skin", kMeshFieldFlag);
    transfer.Transfer(vertices, "m_VertexData", kMeshFieldFlag);
    transfer.Align();
    CompressedMesh compressed;
    // Packing happens for writes only; other passes, such as type tree generation, need just the
    // fields and carry an empty object.
    if (transfer.IsWriting())
        compressed.Compress(*this, GetMeshCompressionBits(m_MeshCompression));
    transfer.Transfer(compressed, "m_CompressedMesh", kMeshFieldFlag);
    if (transfer.IsReading() && transfer.DidReadLastField())
        compressed.Decompress(*this);
}

template<class TransferFunction>
void Mesh::TransferBakedCollisionMeshes(TransferFunction& transfer)
{
    // Nothing fills these arrays before the transfer, so a write stores both fields empty; only a
    // read can bring cooked data in.
    dynamic_array<uint8_t> convex(MemoryLabel::TempAlloc), triangle(MemoryLabel::TempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(triangle, "m_BakedTriangleCollisionMesh", kMeshFieldFlag);
    transfer.Align();
    if (!transfer.IsReading())
        return;
    // The fields have been consumed by now, so without physics hooks the stream is still at the
    // right position and the cooked bytes are simply dropped.
    const MeshPhysicsHooks* hooks = GetMeshPhysicsHooks();
    if (!hooks || !hooks->createFromCookedData)
        return;
    // Stored forms replace cooked ones; release those first so a reload does not leak them.
    if (!convex.empty() || !triangle.empty())
        m_CollisionCache.Release();
    if (!convex.empty())
        m_CollisionCache.convexMesh = hooks->createFromCookedData(1, convex.data(), uint32_t(convex.size()));
    if (!triangle.empty())
        m_CollisionCache.triangleMesh = hooks->createFromCookedData(0, triangle.data(), uint32_t(triangle.size()));
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // A read writes straight into m_SharedData, so the data is unshared before the first access to
    // it.
    UnshareMeshData();
    // The colour order is remembered here and restored on both ways out, so that the stored bytes
    // do not depend on the device order.
    const bool deviceColors = m_ColorsInDeviceOrder;
    if (deviceColors)
        ClearDeviceColorOrder(true);
    // A pass that only remaps references is done after Super::Transfer, but it must still undo the
    // colour change above.
    if (transfer.IsRemapPPtrTransfer())
    {
        if (deviceColors)
            SetDeviceColorOrder(true);
        return;
    }

    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kMeshFieldFlag);
    transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldFlag);
    transfer.Transfer(m_SharedData->m_BindPose, "m_BindPose", kMeshFieldFlag);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldFlag);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldFlag);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshFieldFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldFlag);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldFlag);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldFlag | AlignAfter);

    // On a read this uses the m_MeshCompression value just taken from the stream, so that field
    // has to precede the geometry. With the cloning flag the full form is used whatever the value,
    // and reader and writer must pass the same flag.
    const bool compressedForm = m_MeshCompression != 0 && !(transfer.GetFlags() & kCloningTransferFlag);
    TransferGeometry(transfer, compressedForm);

    // Restoring waits until the geometry is through, so colours that were just read are converted
    // too.
    if (deviceColors)
        SetDeviceColorOrder(true);
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshFieldFlag);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldFlag);
    TransferBakedCollisionMeshes(transfer);

    if (transfer.IsReading())
    {
        // Stored counts and indices are checked before the dirty flags announce new data for
        // upload.
        ValidateLoadedGeometry();
        m_VerticesDirty = m_IndicesDirty = true;
        ClearSkinCaches();
    }
}
