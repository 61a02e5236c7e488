// Writes the seed corpus of the stored-mesh fuzz target: a few meshes through the engine's own
// writer, each behind the byte that picks the read.
#include <cstdio>
#include <string>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// The kind byte goes ahead of the mesh because the fuzz target takes its first input byte, modulo
// 3, as the choice of read.
void WriteSeed(const std::string& folder, const char* name, uint8_t kind, Mesh& mesh)
{
    FuzzWriteSeed(folder + "/" + name, &kind, 1, mesh);
}

// Builds one small mesh that fills many of the stored parts at once: vertex channels, two
// sub-meshes, skin, bind poses and blend shapes. All its indices stay within four vertices and two
// bones.
Mesh& SkinnedQuad()
{
    Mesh& m = *Object::Produce<Mesh>();
    const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    m.SetVertices(p, 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    m.SetUv(0, uv, 2, 4);
    const Vector3f n[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    m.SetNormals(n, 4);
    const ColorRGBA c[4] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1), ColorRGBA(1, 1, 1, 1)};
    m.SetColors(c, 4);
    m.SetSubMeshCount(2, false);
    // Two triangles sharing the edge from 0 to 2; the second sub-mesh covers the same four
    // vertices as a single quad.
    const int32_t tris[6] = {0, 1, 2, 0, 2, 3};
    m.SetTriangles(tris, 6, 0, kPrimitiveTriangles);
    const int32_t quad[4] = {0, 1, 2, 3};
    m.SetTriangles(quad, 4, 1, kPrimitiveQuads);
    // Weights come first, then bone indices. Each row of weights adds up to 1, as in 0.4 + 0.3 +
    // 0.2 + 0.1, and the bone indices are 0 or 1 to match the two bind poses.
    BoneInfluence skin[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                             {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                             {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 1, 0}},
                             {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    m.SetSkin(skin, 4);
    Matrix4x4f poses[2];
    m.SetBindPoses(poses, 2);
    // Two blend-shape channels: one frame, and two frames at weights 50 and 100.
    BlendShapeData& shapes = m.GetBlendShapeData();
    const char* names[2] = {"bulge", "twist"};
    for (int c = 0; c < 2; ++c)
    {
        MeshBlendShapeChannel ch;
        ch.name = names[c];
        ch.nameHash = uint32_t(c + 1);
        // Taken before this channel's frames are appended, so it names the first of them: channel
        // 0 has frame 0, and channel 1 has frames 1 and 2.
        ch.frameIndex = int32_t(shapes.shapes.size());
        ch.frameCount = c + 1;
        shapes.channels.push_back(ch);
        for (int f = 0; f <= c; ++f)
        {
            MeshBlendShape frame;
            // Works the same way for the offsets: two per frame, so the three frames start at 0, 2
            // and 4.
            frame.firstVertex = uint32_t(shapes.vertices.size());
            frame.vertexCount = 2;
            frame.hasNormals = true;
            shapes.shapes.push_back(frame);
            // Must grow in step with shapes, one weight per frame, which the fuzz target checks
            // after the read.
            shapes.fullWeights.push_back(c == 0 ? 100.0f : 50.0f * float(f + 1));
            for (uint32_t v = 0; v < 2; ++v)
            {
                BlendShapeVertex bv;
                bv.vertex = Vector3f(0, 0.1f * float(f + 1), 0);
                bv.normal = Vector3f(0, 0, 0);
                bv.tangent = Vector3f(0, 0, 0);
                // Channel 0 moves vertices 0 and 1, channel 1 moves 2 and 3, all below the vertex
                // count of 4.
                bv.index = v + uint32_t(c) * 2;
                shapes.vertices.push_back(bv);
            }
        }
    }
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: fuzz_mesh_seeds <corpus folder>\n");
        return 1;
    }
    StartFuzzObjectClasses();
    InitializeAllClasses();
    const std::string folder = argv[1];

    Mesh& empty = *Object::Produce<Mesh>();
    WriteSeed(folder, "empty-stream", 0, empty);
    Mesh& quad = SkinnedQuad();
    WriteSeed(folder, "skinned-quad-stream", 0, quad);
    WriteSeed(folder, "skinned-quad-converting", 2, quad);
    // The setting stays on the mesh, so the uncompressed seeds have to be written before it, and
    // both high seeds share the next one.
    quad.SetMeshCompression(1);
    WriteSeed(folder, "skinned-quad-low-stream", 0, quad);
    quad.SetMeshCompression(3);
    WriteSeed(folder, "skinned-quad-high-converting", 2, quad);
    WriteSeed(folder, "skinned-quad-high-swapped", 1, quad);
    return 0;
}
