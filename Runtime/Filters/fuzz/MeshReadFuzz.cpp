// Fuzz target of the stored mesh. Input: byte 0 picks the read (0 native stream, 1 byte-swapped
// stream, 2 converting read over the class's own type tree); the rest is the stored mesh. After
// the read the mesh must hold only indices below its vertex count; it is then woken, uploaded to
// a recording device, drawn from, asked for triangles, bounds, normals and bone bounds, and
// written again in compressed form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Created once and kept for the whole run, so whatever it records has to be cleared after each
// input.
RecordingGfxDevice* g_Device = nullptr;

// Runs after the read and again after Awake, since both can change the buffers that the later
// steps index into.
void CheckIndices(Mesh& mesh)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    const uint16_t* indices = shared.GetIndices();
    for (uint32_t i = 0; i < shared.GetIndexCount(); ++i)
        VELTO_FUZZ_CHECK(indices[i] < mesh.GetVertexCount(), "a stored index past the vertices survived the read");
    for (int k = 0; k < mesh.GetSubMeshCount(); ++k)
    {
        const SubMesh& sm = mesh.GetSubMeshFull(k);
        // firstByte counts bytes and an index takes two, so a sub-mesh at byte 12 with 4 indices
        // needs a 20-byte buffer. The sum is made in 64 bits because stored values near the 32-bit
        // limit would wrap and appear to fit.
        VELTO_FUZZ_CHECK(uint64_t(sm.firstByte) + 2ull * sm.indexCount <= shared.m_IndexBuffer.size(),
                         "a sub-mesh range past the index buffer survived the read");
    }
    const VertexData& data = mesh.GetVertexData();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = data.GetStream(s);
        // Streams without channels are passed over, as is a mesh without vertex data. For the
        // rest, the whole stride times the vertex count must fit after the offset.
        if (stream.channelMask && data.GetDataPtr())
            VELTO_FUZZ_CHECK(uint64_t(stream.offset) + uint64_t(stream.stride) * data.GetVertexCount() <=
                                 data.GetDataSize(),
                             "a stream past the vertex block");
    }
}

// Stored blend shapes and skin reach memory: what the read kept must fit the vertices, and the
// deformations must run on it.
void CheckDeformations(Mesh& mesh)
{
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    const uint32_t n = mesh.GetVertexCount();
    // With no vertices, even index 0 fails, so an empty mesh may not keep any blend-shape vertex.
    for (const BlendShapeVertex& v : shapes.vertices)
        VELTO_FUZZ_CHECK(v.index < n, "a blend-shape vertex past the vertices survived the read");
    for (const MeshBlendShape& frame : shapes.shapes)
        VELTO_FUZZ_CHECK(uint64_t(frame.firstVertex) + frame.vertexCount <= shapes.vertices.size(),
                         "a frame past the offsets survived the read");
    // The sign test has to come first: a frameIndex of -1 with a frameCount of 1 would wrap to 0
    // in the unsigned sum and pass the range test.
    for (const MeshBlendShapeChannel& ch : shapes.channels)
        VELTO_FUZZ_CHECK(ch.frameIndex >= 0 && ch.frameCount >= 1 &&
                             uint64_t(ch.frameIndex) + uint64_t(ch.frameCount) <= shapes.shapes.size(),
                         "a channel past the frames survived the read");
    VELTO_FUZZ_CHECK(shapes.IsEmpty() || shapes.fullWeights.size() == shapes.shapes.size(),
                     "one full weight per frame");

    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    const VertexStreamInfo& stream = data.GetStream(0);
    // The deformation below treats the start of each vertex in stream 0 as three floats, hence the
    // offset of 0, the float format and a stride of at least 12 bytes. The limit of 4096 vertices
    // bounds the work per input. Leaving here skips the skinning too.
    if (!data.GetDataPtr() || !(data.GetChannelMask() & 1u) || position.stream != 0 || position.offset != 0 ||
        position.format != kChannelFormatFloat || stream.stride < 12 || n == 0 || n > 4096)
        return;
    // Source and destination use the same stride, so the output needs a full stride for each
    // vertex, not just the position.
    std::vector<uint8_t> out(size_t(stream.stride) * n);
    // 75 lies between the 50 and 100 of the seeds' two-frame channel, so that channel is evaluated
    // between its frames.
    std::vector<float> weights(shapes.channels.size(), 75.0f);
    SkinMeshInfo* info = AllocateSkinMeshInfo(0, uint32_t(weights.size()));
    info->source = data.GetDataPtr() + stream.offset;
    info->destination = out.data();
    info->sourceStride = info->destinationStride = stream.stride;
    info->vertexCount = n;
    // Only pointers are handed over, to the mesh's shapes and to the local output, so both must
    // outlive the deform call.
    info->blendShapes = &shapes;
    if (!weights.empty())
        memcpy(info->blendShapeWeights, weights.data(), weights.size() * sizeof(float));
    DeformSkinnedMesh(*info);
    FreeSkinMeshInfo(info);

    const int bones = int(mesh.GetBindPoses().size());
    // The bone indices are used to look up matrices, so they must all be below the bone count
    // before any skinning runs.
    if (bones < 1 || bones > 256 || mesh.GetSkin().empty() || !mesh.ValidateBoneIndices(bones))
        return;
    // Each influence count has its own data, fetched to match bonesPerVertex; the output block is
    // reused because its size does not depend on it.
    for (int perVertex : {1, 2, 4})
    {
        SkinMeshInfo* skin = AllocateSkinMeshInfo(bones, 0);
        for (int b = 0; b < bones; ++b)
            skin->boneMatrices[b] = Matrix4x4f::identity;
        skin->bonesPerVertex = perVertex;
        skin->influences = mesh.GetSkinInfluences(perVertex);
        skin->source = data.GetDataPtr() + stream.offset;
        skin->destination = out.data();
        skin->sourceStride = skin->destinationStride = stream.stride;
        skin->vertexCount = n;
        DeformSkinnedMesh(*skin);
        FreeSkinMeshInfo(skin);
    }
}

// Runs the mesh operations that rely on what CheckIndices has established. Several results are
// dropped, as the calls matter here for the memory they touch.
void Exercise(Mesh& mesh)
{
    dynamic_array<int32_t> triangles(MemoryLabel::TempAlloc);
    mesh.GetTriangles(triangles);
    // The cast turns a negative index into a very large number, so one comparison covers both
    // ends.
    for (int32_t i : triangles)
        VELTO_FUZZ_CHECK(uint32_t(i) < mesh.GetVertexCount(), "a triangle index past the vertices");
    mesh.RecalculateBounds();
    if (mesh.GetVertexCount() < 4096)
        mesh.RecalculateNormals();
    mesh.GetCachedBoneBounds();
    mesh.GetSkinInfluences(2);
    mesh.GetSkinInfluenceBuffer(1);
    MeshDrawBuffers buffers;
    mesh.GetDrawBuffers(buffers, 0xFF, nullptr, 0);

    // Written again compressed: the compressor walks every channel the read produced.
    mesh.SetMeshCompression(3);
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite writer(0);
    // The writer needs its block cache before Transfer, and CompleteWriting closes the write
    // afterwards.
    writer.GetCachedWriter().InitWrite(blocks);
    mesh.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
}
} // namespace

// The fuzzer calls this once before the first input. The device is set here because the meshes of
// all inputs draw through it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_Mesh});
    StartFuzzObjectClasses();
    g_Device = new RecordingGfxDevice();
    SetGfxDevice(g_Device);
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The kind byte is required, but a size of 1 is accepted and gives an empty stored mesh.
    if (size < 1)
        return 0;
    // The modulo gives every byte value a valid read; 5, for example, picks read 2.
    const int kind = data[0] % 3;
    // The mesh bytes get a buffer of their own without the kind byte, guarded at the end so that
    // reading past the stored data is caught.
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    Mesh* mesh = Object::Produce<Mesh>();
    VELTO_FUZZ_CHECK(mesh != nullptr, "the mesh is produced");
    // No result is looked at: a damaged input may leave the mesh partly filled, and the checks
    // must hold for whatever the read kept.
    FuzzReadInto(*mesh, kind, stored.Data(), stored.Size());
    CheckIndices(*mesh);
    CheckDeformations(*mesh);
    mesh->Awake(kDidLoadFromDisk);
    CheckIndices(*mesh);
    Exercise(*mesh);
    // Each input deletes its mesh and empties the recordings, so neither memory nor state builds
    // up from one input to the next.
    DeleteObject(mesh);
    g_Device->calls.clear();
    g_Device->draws.clear();
    g_Device->endWriteVertexBytes.clear();
    return 0;
}
