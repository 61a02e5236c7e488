// Skinning: 50,000 vertices with 1, 2 and 4 bones per vertex, positions alone and with normals and
// tangents, through SkinnedMeshRenderer (matrices from the bone transforms, the deformation and the
// bounds from the bones) beside the vector kernel the renderer picks, called directly on the same
// data with the same bone matrices and the same bounds; ApplyBlendShapes of 10,000 offsets beside
// a bare loop adding the same weighted position, normal and tangent offsets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/BlendShapes.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Measures two kinds of mesh deformation, each as an engine call and as a hand-written peer. For
// skinning, Strip builds and caches one skinned mesh with its bone chain per channel count, and
// both skinning benchmarks draw on that same strip: one goes through the renderer's prepare,
// deform and free steps, the other computes the matrices itself and calls the kernel. For blend
// shapes, Shapes caches one set of offsets that both benchmarks add to identical source vertices.
// The caches live until the process ends, so setup is paid once and stays outside the timed loops.
constexpr uint32_t kVertices = 50000;
constexpr int kBones = 8;

RecordingGfxDevice* s_Device = nullptr;

// Runs its body once per process; Strip calls it before producing the first mesh, since the
// classes have to be registered and a device installed before engine objects are made.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystem();
    GameObject::InitializeClass();
    CreateMessageHandler();
    Renderer::InitializeClass();
    SkinnedMeshRenderer::InitializeClass();
    InitializeMessageHandlerClasses();
    s_Device = new RecordingGfxDevice();
    SetGfxDevice(s_Device);
    SetRealGfxDevice(s_Device);
}

// A strip of kVertices along x with kBones bones spread over it; each vertex weighs its four
// nearest bones.
struct SkinnedStrip
{
    Mesh* mesh = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    std::vector<Transform*> bones;
};

// Takes 0, 1 or 2, which is used directly as an index into the three cached strips. A non-null
// mesh marks a strip as built, so later calls return at once with the same objects.
SkinnedStrip& Strip(int channels)
{
    static SkinnedStrip strips[3];
    SkinnedStrip& s = strips[channels];
    if (s.mesh)
        return s;
    StartEngine();
    s.mesh = Object::Produce<Mesh>();
    std::vector<BoneInfluence> skin(kVertices);
    std::vector<Vector3f> p(kVertices), n(kVertices);
    std::vector<Vector4f> t(kVertices);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        // Maps the vertex number to bone units from 0 up to just under 8. Vertex 20,000 gets x =
        // 3.2, so its main bone is 3 and f is 0.2.
        const float x = float(v) / float(kVertices) * float(kBones);
        // The clamp keeps the index within the bone array even if x were to reach kBones.
        const int b = int(x) < kBones ? int(x) : kBones - 1;
        const float f = x - float(b);
        // The bone numbers are clamped at both ends of the strip, so they can repeat: bone 3 gives
        // 3, 4, 2, 5, while bone 0 gives 0, 1, 0, 2 and bone 7 gives 7, 7, 6, 7.
        skin[v] = BoneInfluence{{0.4f * (1 - f), 0.4f * f, 0.1f, 0.1f},
                                {b, b + 1 < kBones ? b + 1 : b, b > 0 ? b - 1 : b, b + 2 < kBones ? b + 2 : b}};
        p[v] = Vector3f(x, float(v % 7) * 0.01f, float(v % 3) * 0.01f);
        n[v] = Vector3f(0, 0, 1);
        t[v] = Vector4f(1, 0, 0, 1);
    }
    s.mesh->SetSkin(skin.data(), kVertices);
    s.mesh->SetVertices(p.data(), kVertices);
    // The channels are cumulative: 0 has positions alone, 1 adds normals and 2 adds tangents as
    // well. This also sets the stride that the benchmarks read back.
    if (channels >= 1)
        s.mesh->SetNormals(n.data(), kVertices);
    if (channels >= 2)
        s.mesh->SetTangents(t.data(), kVertices);
    // One triangle is enough, because the measured work runs over vertices and nothing is drawn.
    std::vector<int32_t> triangles = {0, 1, 2};
    s.mesh->SetTriangles(triangles.data(), 3, 0, kPrimitiveTriangles);
    // Undoes the straight chain, in which bone b would sit at x = b: a vertex at x = 3 moves to
    // the origin of bone 3.
    std::vector<Matrix4x4f> poses(kBones);
    for (int b = 0; b < kBones; ++b)
        poses[size_t(b)].SetTranslate(Vector3f(-float(b), 0, 0));
    s.mesh->SetBindPoses(poses.data(), kBones);

    GameObject& go = CreateGameObjectWithComponents("strip", "Transform", "SkinnedMeshRenderer", nullptr);
    s.renderer = go.QueryComponent<SkinnedMeshRenderer>();
    Transform* parent = nullptr;
    std::vector<PPtr<Transform>> refs;
    for (int b = 0; b < kBones; ++b)
    {
        Transform& bone = CreateGameObjectWithComponents("bone", "Transform", nullptr).GetTransform();
        if (parent)
            bone.SetParent(parent);
        // Set after the parent, so position and rotation are relative to it: each bone sits one
        // unit along its parent's x axis.
        bone.SetLocalPosition(Vector3f(parent ? 1.0f : 0.0f, 0, 0));
        // The turns add up along the chain: the first bone is turned by 0.1 radians and the eighth
        // by 0.8, so no two bones share a matrix.
        bone.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.1f));
        parent = &bone;
        s.bones.push_back(&bone);
        refs.push_back(PPtr<Transform>(&bone));
    }
    s.renderer->SetBones(refs);
    s.renderer->SetMesh(s.mesh);
    s.renderer->SetUpdateWhenOffscreen(true);
    return s;
}

// Has to agree with the channels Strip gave the mesh, as the kernel chosen by it walks that vertex
// layout. Every value other than 0 and 1 selects the kernel with tangents.
VertexKernelChannels KernelChannels(int channels)
{
    return channels == 0 ? kVertexKernelPosition : channels == 1 ? kVertexKernelPositionNormal
                                                                 : kVertexKernelPositionNormalTangent;
}

void BM_SkinnedMeshRenderer(benchmark::State& state)
{
    const int bonesPerVertex = int(state.range(0));
    const int channels = int(state.range(1));
    SkinnedStrip& s = Strip(channels);
    s.renderer->SetQuality(bonesPerVertex);
    // The output uses the same stride as the source stream, so one vertex takes the same space
    // before and after skinning.
    const uint32_t stride = s.mesh->GetVertexData().GetStream(0).stride;
    std::vector<uint8_t> out(size_t(stride) * kVertices);
    for (auto _ : state)
    {
        SkinMeshInfo* info = s.renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
        // Set between preparing and deforming, so the vertices land in this benchmark's own
        // memory.
        info->destination = out.data();
        DeformSkinnedMesh(*info);
        FreeSkinMeshInfo(info);
        // Marks the transform info as stale, so that reading the bounds on the next line includes
        // computing them in each iteration.
        s.renderer->SetTransformDirty();
        benchmark::DoNotOptimize(s.renderer->GetTransformInfo().worldAABB);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts vertices, so the reported rate is vertices per second and can be compared across bone
    // counts and with the direct kernel.
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_SkinnedMeshRenderer)
    ->ArgsProduct({{1, 2, 4}, {0, 1, 2}})
    ->ArgNames({"bones", "channels"})
    ->Unit(benchmark::kMicrosecond);

// The peer: the same matrices (root inverse × bone world × bind pose), the same kernel on the same
// packed vertices, and the same bounds (each bone's cached box through its matrix).
void BM_SkinKernelDirect(benchmark::State& state)
{
    const int bonesPerVertex = int(state.range(0));
    const int channels = int(state.range(1));
    SkinnedStrip& s = Strip(channels);
    Mesh& mesh = *s.mesh;
    const VertexData& data = mesh.GetVertexData();
    const uint32_t stride = data.GetStream(0).stride;
    const uint8_t* source = data.GetDataPtr() + data.GetStream(0).offset;
    std::vector<uint8_t> out(size_t(stride) * kVertices);
    // Fetched for the same bone count as the kernel below; the pointer is untyped, so nothing but
    // this agreement ensures the kernel reads the right layout.
    const void* influences = mesh.GetSkinInfluences(bonesPerVertex);
    SkinVerticesFunc* kernel = GetVectorKernels().m_SkinVertices[SkinVerticesIndex(bonesPerVertex, KernelChannels(channels))];
    const dynamic_array<Matrix4x4f>& poses = mesh.GetBindPoses();
    const dynamic_array<MinMaxAABB>& boneBounds = mesh.GetCachedBoneBounds();
    Transform& root = s.renderer->GetGameObject().GetTransform();
    Matrix4x4f matrices[kBones], world[kBones];
    for (auto _ : state)
    {
        const Matrix4x4f rootInverse = root.GetWorldToLocalMatrixNoScale();
        for (int b = 0; b < kBones; ++b)
        {
            // Kept apart from the skinning matrix because the bounds below need the bone's world
            // matrix without the root inverse or the bind pose.
            world[b] = s.bones[size_t(b)]->GetLocalToWorldMatrix();
            Matrix4x4f boneBind;
            // The output is the last argument, and the rightmost matrix applies first. A vertex at
            // x = 1 skinned by bone 1 alone goes to that bone's origin, which the 0.1 turn of bone
            // 0 places near (0.995, 0.1) in the chain's space; the root inverse then brings it
            // into the renderer's space.
            MultiplyMatrices4x4(&world[b], &poses[size_t(b)], &boneBind);
            MultiplyMatrices4x4(&rootInverse, &boneBind, &matrices[b]);
        }
        // The second pointer is the end of the source, one stride past the last vertex.
        kernel(matrices, source, source + size_t(stride) * kVertices, influences, out.data());
        MinMaxAABB box;
        for (int b = 0; b < kBones; ++b)
            box.Encapsulate(TransformMinMaxAABB(boneBounds[size_t(b)], world[b]));
        benchmark::DoNotOptimize(box);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_SkinKernelDirect)
    ->ArgsProduct({{1, 2, 4}, {0, 1, 2}})
    ->ArgNames({"bones", "channels"})
    ->Unit(benchmark::kMicrosecond);

// Blend shapes: 10,000 offsets of one frame at half weight on a 20,000-vertex PNT mesh.
struct PNT
{
    // Tightly packed into 40 bytes: 12 for the position, 12 for the normal and 16 for the tangent.
    // The offsets given to ApplyBlendShapes depend on this order.
    float p[3], n[3], t[4];
};
constexpr uint32_t kShapeVertices = 20000;
constexpr uint32_t kOffsets = 10000;

BlendShapeData& Shapes()
{
    static BlendShapeData d;
    if (!d.channels.empty())
        return d;
    MeshBlendShapeChannel ch;
    ch.name = "bulge";
    ch.frameCount = 1;
    d.channels.push_back(ch);
    MeshBlendShape frame;
    // Must equal the number of offsets pushed below, since the frame describes its run of vertices
    // by count.
    frame.vertexCount = kOffsets;
    frame.hasNormals = frame.hasTangents = true;
    d.shapes.push_back(frame);
    // The weight at which the frame applies in full. The benchmark's weight of 50 is therefore a
    // factor of 50 / 100 = 0.5, the one the bare loop uses.
    d.fullWeights.push_back(100);
    for (uint32_t i = 0; i < kOffsets; ++i)
    {
        BlendShapeVertex v;
        v.vertex = Vector3f(0.1f, 0.2f, 0.3f);
        v.normal = Vector3f(0.01f, 0, 0);
        v.tangent = Vector3f(0, 0.01f, 0);
        // Touches every second vertex; the last index is 9,999 * 2 = 19,998, which still fits the
        // 20,000-vertex mesh.
        v.index = i * 2;
        d.vertices.push_back(v);
    }
    return d;
}

void BM_ApplyBlendShapes(benchmark::State& state)
{
    std::vector<PNT> in(kShapeVertices, PNT{{1, 2, 3}, {0, 0, 1}, {1, 0, 0, 1}}), out(kShapeVertices);
    const float weight = 50.0f;
    BlendShapeApplyInput input;
    input.vertices = in.data();
    input.stride = sizeof(PNT);
    input.vertexCount = kShapeVertices;
    input.hasNormals = input.hasTangents = true;
    // Byte offsets within PNT: the normal follows 12 bytes of position, and the tangent follows
    // the normal at 24.
    input.normalOffset = 12;
    input.tangentOffset = 24;
    input.weights = &weight;
    input.weightCount = 1;
    input.data = &Shapes();
    for (auto _ : state)
    {
        ApplyBlendShapes(input, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOffsets);
}
BENCHMARK(BM_ApplyBlendShapes)->Unit(benchmark::kMicrosecond);

// The peer: the same copy and the same weighted additions in a bare loop.
void BM_BareBlendShapeLoop(benchmark::State& state)
{
    std::vector<PNT> in(kShapeVertices, PNT{{1, 2, 3}, {0, 0, 1}, {1, 0, 0, 1}}), out(kShapeVertices);
    const BlendShapeData& d = Shapes();
    for (auto _ : state)
    {
        // Restores the base vertices first; without it the offsets would pile up from one
        // iteration to the next.
        memcpy(out.data(), in.data(), sizeof(PNT) * kShapeVertices);
        const float x = 0.5f;
        for (const BlendShapeVertex& v : d.vertices)
        {
            PNT& o = out[v.index];
            // A touched position goes from (1, 2, 3) to (1.05, 2.1, 3.15).
            o.p[0] += x * v.vertex.x, o.p[1] += x * v.vertex.y, o.p[2] += x * v.vertex.z;
            o.n[0] += x * v.normal.x, o.n[1] += x * v.normal.y, o.n[2] += x * v.normal.z;
            // The offset has three components, so the tangent's fourth value keeps the 1 it was
            // copied with.
            o.t[0] += x * v.tangent.x, o.t[1] += x * v.tangent.y, o.t[2] += x * v.tangent.z;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts offsets applied, not vertices copied, in the same way as the engine's benchmark.
    state.SetItemsProcessed(int64_t(state.iterations()) * kOffsets);
}
BENCHMARK(BM_BareBlendShapeLoop)->Unit(benchmark::kMicrosecond);
} // namespace
