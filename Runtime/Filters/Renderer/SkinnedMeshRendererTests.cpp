// Tests of the skinned mesh renderer: a two-bone bar bent at its middle bone, blend-shape weights
// and their count, the error paths of bind poses and influences, the skin list of seen renderers,
// bounds, and the blend-shape and emission parts of the renderer bindings.
#include <cmath>

#include "Runtime/BaseClasses/GlobalIlluminationModule.h"
#include "Runtime/Filters/Mesh/BlendShapes.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Filters/Renderer/RendererTestSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// Lets the byte helpers store a renderer that already exists: the struct holds only a pointer and
// passes the transfer on, so reading fills the renderer it points to instead of making a new one.
struct StoredSkinnedMeshRenderer
{
    SkinnedMeshRenderer* renderer;
    static const char* GetTypeString() { return "SkinnedMeshRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        renderer->Transfer(transfer);
    }
};

// Position and normal, the skinned stream of a mesh with normals.
struct PN
{
    // The member order has to match the vertex stream, because records are copied straight out of
    // the buffer's bytes.
    Vector3f p;
    Vector3f n;
};

// Tests build a mesh with MakeBar, attach it with MakeBarRenderer and make the renderer visible,
// and SkinAndRead then runs the per-frame pass and hands back the raw vertex bytes for VertexAt to
// decode. Meshes and bones are recorded by instance ID in the lists inherited from
// RendererFixture. m_Bone0 and m_Bone1 name the bones of the latest MakeBarRenderer call only.
class SkinnedMeshRendererTest : public RendererFixture
{
protected:
    // A bar along x from 0 to 2, 0.2 high: columns at x = 0, 1, 2. Bone 0 sits at the origin and
    // bone 1 at x = 1; the middle column is shared half and half. Channel "bulge" lifts the top row
    // by 0.1 at full weight 100; channel "flat" moves nothing.
    Mesh& MakeBar(bool normals = true, int badBoneIndex = -1)
    {
        Mesh* m = Object::Produce<Mesh>();
        m_Assets.push_back(m->GetInstanceID());
        BoneInfluence skin[6];
        for (int i = 0; i < 6; ++i)
        {
            // Vertices are numbered 2 * column + row: 0, 2 and 4 form the bottom row, 1, 3 and 5
            // the top.
            const int column = i / 2;
            skin[i] = BoneInfluence{{1, 0, 0, 0}, {column == 2 ? 1 : 0, 0, 0, 0}};
            if (column == 1)
                skin[i] = BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
        }
        // Vertex 5 has its whole weight on its first influence, so an index beyond the bone list
        // cannot be hidden by a zero weight. The default of -1 keeps the influences valid.
        if (badBoneIndex >= 0)
            skin[5].boneIndex[0] = badBoneIndex;
        m->SetSkin(skin, 6);
        Vector3f v[6], n[6];
        for (int i = 0; i < 6; ++i)
        {
            v[i] = Vector3f(float(i / 2), (i % 2) * 0.2f, 0);
            n[i] = Vector3f(0, 0, 1);
        }
        m->SetVertices(v, 6);
        if (normals)
            m->SetNormals(n, 6);
        const int32_t triangles[12] = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
        m->SetTriangles(triangles, 12, 0, kPrimitiveTriangles);
        Matrix4x4f poses[2];
        // Takes bone 1's rest position back out: the end at x = 2 becomes 1 in the bone's own
        // space.
        poses[1].SetTranslate(Vector3f(-1, 0, 0));
        m->SetBindPoses(poses, 2);

        BlendShapeData& shapes = m->GetBlendShapeData();
        for (const char* name : {"bulge", "flat"})
        {
            MeshBlendShapeChannel ch;
            ch.name = name;
            ch.nameHash = GetNameCrc32(name);
            // Both offsets are taken before anything is appended, so they point at the entries
            // about to be added: "bulge" gets frame 0 and first vertex 0, "flat" gets frame 1 and
            // first vertex 3.
            ch.frameIndex = int32_t(shapes.shapes.size());
            ch.frameCount = 1;
            shapes.channels.push_back(ch);
            MeshBlendShape frame;
            frame.firstVertex = uint32_t(shapes.vertices.size());
            // "flat" still gets a frame and a full weight, only without vertex records, so channel
            // and frame indices stay equal.
            frame.vertexCount = strcmp(name, "bulge") == 0 ? 3 : 0;
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(100);
            for (uint32_t k = 0; k < frame.vertexCount; ++k)
            {
                BlendShapeVertex bv;
                bv.vertex = Vector3f(0, 0.1f, 0);
                bv.normal = bv.tangent = Vector3f(0, 0, 0);
                // Records 0, 1 and 2 name vertices 1, 3 and 5, the top row.
                bv.index = 2 * k + 1;
                shapes.vertices.push_back(bv);
            }
        }
        return *m;
    }
    Transform& MakeBone(Transform* parent, const Vector3f& localPosition)
    {
        GameObject& go = CreateGameObjectWithComponents("bone", "Transform", nullptr);
        m_GameObjects.push_back(go.GetInstanceID());
        Transform& t = go.GetTransform();
        if (parent)
            t.SetParent(parent);
        // Set after the parent, so the position counts from the parent bone.
        t.SetLocalPosition(localPosition);
        return t;
    }
    // The bar's renderer with its two bones; bone 1 bent by the angle (radians) about z.
    SkinnedMeshRenderer& MakeBarRenderer(Mesh& mesh, float angle = 0, int quality = 0)
    {
        SkinnedMeshRenderer& r = MakeRenderer<SkinnedMeshRenderer>();
        m_Bone0 = &MakeBone(nullptr, Vector3f(0, 0, 0));
        m_Bone1 = &MakeBone(m_Bone0, Vector3f(1, 0, 0));
        m_Bone1->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), angle));
        // Bone order is what ties the influences' indices and the bind poses to the transforms;
        // swapping the two would bend the wrong half.
        r.SetBones({PPtr<Transform>(m_Bone0), PPtr<Transform>(m_Bone1)});
        r.SetQuality(quality);
        r.SetMesh(&mesh);
        return r;
    }
    // Skins through the per-frame pass and reads the skinned vertex buffer back.
    std::vector<uint8_t> SkinAndRead(SkinnedMeshRenderer& r)
    {
        // The renderer must already be in the skin list, usually through OnBecameVisible;
        // otherwise the pass leaves it out.
        std::vector<SkinnedMeshRenderer*> processed;
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &processed);
        // The skinned data may still be on its way into the buffer, so the write is finished
        // before the bytes are read.
        r.FinishPendingWrite();
        // An unskinned renderer gives an empty result, which the callers' size checks turn into a
        // plain test failure.
        if (!r.GetSkinnedVertexBuffer())
            return {};
        return static_cast<RecordingVertexBuffer*>(r.GetSkinnedVertexBuffer())->data.bytes;
    }
    // Copies instead of casting, because a byte buffer promises no alignment for T. The index is
    // not checked, so tests compare the size of the bytes first.
    template<class T>
    static T VertexAt(const std::vector<uint8_t>& bytes, int i)
    {
        T v;
        memcpy(&v, bytes.data() + sizeof(T) * size_t(i), sizeof(T));
        return v;
    }

    Transform* m_Bone0 = nullptr;
    Transform* m_Bone1 = nullptr;
};

// Compares each component on its own. Failures are reported from inside this helper, so the label
// is what tells the calls apart.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

TEST_F(SkinnedMeshRendererTest, TheBarBentAtItsSecondBoneMovesItsEndAndHalfItsMiddle)
{
    const float c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    // 1 bone per vertex takes the first influence alone: the middle column stays with bone 0.
    for (int quality : {1, 2, 4})
    {
        Mesh& mesh = MakeBar();
        SkinnedMeshRenderer& r = MakeBarRenderer(mesh, kPi / 4, quality);
        // The expected positions below are read as PN records, which makes sense only while
        // position and normal fill the stream exactly.
        ASSERT_EQ(mesh.GetVertexData().GetStream(0).stride, sizeof(PN)) << "position and normal in stream 0";
        r.OnBecameVisible();
        ASSERT_TRUE(r.IsInSkinList());
        const std::vector<uint8_t> bytes = SkinAndRead(r);
        ASSERT_EQ(bytes.size(), 6 * sizeof(PN)) << quality;
        ExpectNear(VertexAt<PN>(bytes, 0).p, Vector3f(0, 0, 0), 1e-5f, "root end");
        // Vertex 4 rests at (2, 0). The bind pose makes it (1, 0), the 45-degree turn (0.7071,
        // 0.7071), and the bone's place at x = 1 gives (1.7071, 0.7071).
        ExpectNear(VertexAt<PN>(bytes, 4).p, Vector3f(1 + c, s, 0), 1e-5f, "bent end");
        // The top corner starts as (1, 0.2) in bone 1's space and ends at (1.5657, 0.8485).
        ExpectNear(VertexAt<PN>(bytes, 5).p, Vector3f(1 + c - 0.2f * s, s + 0.2f * c, 0), 1e-5f, "bent end, top");
        ExpectNear(VertexAt<PN>(bytes, 4).n, Vector3f(0, 0, 1), 1e-5f, "normal about z stays");
        // The middle column: bone 1's matrix leaves the joint in place, so the blend is the joint too.
        ExpectNear(VertexAt<PN>(bytes, 2).p, Vector3f(1, 0, 0), 1e-5f, "joint");
        // With two or more bones the result is the average of both bones' answers: (1, 0.2) from
        // bone 0 and (0.8586, 0.1414) from bone 1 give (0.9293, 0.1707).
        const Vector3f middleTop = quality == 1 ? Vector3f(1, 0.2f, 0)
                                                : (Vector3f(1, 0.2f, 0) + Vector3f(1 - 0.2f * s, 0.2f * c, 0)) * 0.5f;
        ExpectNear(VertexAt<PN>(bytes, 3).p, middleTop, 1e-5f, "joint, top");
        // Only the renderer's object goes here. The bones form a hierarchy of their own, and the
        // next pass makes new ones.
        DestroyGameObjectHierarchy(r.GetGameObject());
    }
}

TEST_F(SkinnedMeshRendererTest, ScalarAndVectorPathsAgreeOnAnyLayout)
{
    // Positions only (12-byte records) go through the vector kernel; a record with a stride the
    // kernels do not take goes through the scalar loops: both give the same positions.
    Mesh& mesh = MakeBar(false);
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh, kPi / 3, 2);
    r.OnBecameVisible();
    // These bytes come from the normal per-frame pass and are the reference for the second run.
    const std::vector<uint8_t> packed = SkinAndRead(r);
    ASSERT_EQ(packed.size(), 6 * sizeof(Vector3f));

    // The record describes a complete skinning job. The test keeps its bones and influences and
    // swaps only the buffers and strides, so both runs work on the same input.
    SkinMeshInfo* info = r.PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
    ASSERT_NE(info, nullptr);
    std::vector<uint8_t> wide(6 * 16), out(6 * 16);
    // Spreads the 12-byte positions over 16-byte records, leaving 4 unused bytes after each. This
    // has to happen while info->source still points at the renderer's data.
    for (int i = 0; i < 6; ++i)
        memcpy(wide.data() + 16 * i, static_cast<const uint8_t*>(info->source) + 12 * i, 12);
    info->source = wide.data();
    info->destination = out.data();
    // Both strides change together with the two pointers; a stride of 12 here would read the
    // padding as coordinates.
    info->sourceStride = info->destinationStride = 16;
    DeformSkinnedMesh(*info);
    // The caller of PrepareSkin gives the record back.
    FreeSkinMeshInfo(info);
    for (int i = 0; i < 6; ++i)
    {
        Vector3f p;
        memcpy(&p, out.data() + 16 * i, 12);
        ExpectNear(p, VertexAt<Vector3f>(packed, i), 1e-5f, "scalar beside vector");
    }
}

TEST_F(SkinnedMeshRendererTest, BlendShapesApplyBeforeTheBones)
{
    Mesh& mesh = MakeBar();
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh);
    // The bones are unbent and leave the bar as it is, so the change in height comes from the
    // blend shape alone: 0.2 + 0.1 = 0.3.
    r.SetBlendShapeWeight(0, 100);
    r.OnBecameVisible();
    std::vector<uint8_t> bytes = SkinAndRead(r);
    ASSERT_EQ(bytes.size(), 6 * sizeof(PN));
    // The top row is 0.1 higher: the bar is widened by the channel's offset.
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(VertexAt<PN>(bytes, 2 * column + 1).p.y - VertexAt<PN>(bytes, 2 * column).p.y, 0.3f, 1e-5f);
    r.SetBlendShapeWeight(0, 50);
    r.OnBecameVisible();
    bytes = SkinAndRead(r);
    // Weight 50 of a full weight of 100 applies half the offset: 0.2 + 0.05 = 0.25.
    EXPECT_NEAR(VertexAt<PN>(bytes, 1).p.y, 0.25f, 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, WeightsStoreWithinTheChannelsAndCountToTheLastActiveOne)
{
    Mesh& mesh = MakeBar();
    // Four channels, so the count can skip a weight at the threshold.
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    // Only channel entries are added. The copies keep the frame index of "flat", so they need no
    // frames or vertices of their own.
    shapes.channels.push_back(shapes.channels[1]);
    shapes.channels.push_back(shapes.channels[1]);
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh);
    EXPECT_EQ(r.GetBlendShapeWeight(1), 0.0f);
    r.SetBlendShapeWeight(2, 30);
    // Storing weight 2 sizes the array to the mesh's four channels, not just to index 2, and the
    // weights not set read as 0.
    ASSERT_EQ(r.GetBlendShapeWeights().size(), 4u);
    EXPECT_EQ(r.GetBlendShapeWeight(2), 30.0f);
    EXPECT_EQ(r.GetBlendShapeWeight(0), 0.0f);
    const float weights[4] = {0, 50, 0.00005f, 0};
    for (uint32_t i = 0; i < 4; ++i)
        r.SetBlendShapeWeight(i, weights[i]);
    // The count is the index of the last active weight plus one: 50 at index 1 is active and
    // 0.00005 at index 2 is too small, which gives 2. The zero at index 0 is still counted, as it
    // lies before an active weight.
    EXPECT_EQ(r.GetActiveBlendShapeCount(), 2u);
    // A weight of exactly 0.0001 is not active yet, so with no other weight above it the count
    // drops to 0.
    r.SetBlendShapeWeight(1, 0.0001f);
    EXPECT_EQ(r.GetActiveBlendShapeCount(), 0u);

    TestConsoleCapture console;
    // Index 4 is the first one past the four channels. The capture has to exist before this call
    // to see the message.
    r.SetBlendShapeWeight(4, 30);
    EXPECT_TRUE(console.Contains("Array index (4) is out of bounds (size=4)"));
}

TEST_F(SkinnedMeshRendererTest, AnOutOfRangeWeightOnThreeChannelsNamesTheStoredSize)
{
    Mesh& mesh = MakeBar();
    // An odd number of channels shows that the stored size, and with it the size in the message,
    // follows the channel count exactly.
    mesh.GetBlendShapeData().channels.push_back(mesh.GetBlendShapeData().channels[1]);
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh);
    r.SetBlendShapeWeight(2, 30);
    EXPECT_EQ(r.GetBlendShapeWeights().size(), 3u);
    EXPECT_EQ(r.GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(r.GetBlendShapeWeight(1), 0.0f);
    EXPECT_EQ(r.GetBlendShapeWeight(2), 30.0f);
    TestConsoleCapture console;
    r.SetBlendShapeWeight(3, 30);
    EXPECT_TRUE(console.Contains("Array index (3) is out of bounds (size=3)"));
}

TEST_F(SkinnedMeshRendererTest, BadSkinsAreReportedAndNotSkinned)
{
    {
        // Vertex 5 names bone 5 while the renderer has two bones. Such a skin gives no record at
        // all, unlike the mismatch in the next block.
        Mesh& mesh = MakeBar(true, 5);
        SkinnedMeshRenderer& r = MakeBarRenderer(mesh);
        TestConsoleCapture console;
        EXPECT_EQ(r.PrepareSkin(0), nullptr);
        EXPECT_TRUE(console.Contains("Bone influences do not match bones."));
    }
    {
        // No bone list: the animator's skeleton names the bones, one hash per bind pose.
        Mesh& mesh = MakeBar();
        // One hash against two bind poses is the mismatch under test.
        const uint32_t hashes[1] = {7};
        mesh.SetBoneNameHashes(hashes, 1);
        SkinnedMeshRenderer& r = MakeRenderer<SkinnedMeshRenderer>();
        r.SetMesh(&mesh);
        TestConsoleCapture console;
        SkinMeshInfo* info = r.PrepareSkin(0);
        EXPECT_TRUE(console.Contains("Bones do not match bindpose."));
        // Drawn with blend shapes only: no bones in the record.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->boneCount, 0);
        // This case does return a record in spite of the message, so it has to be freed.
        FreeSkinMeshInfo(info);
    }
}

TEST_F(SkinnedMeshRendererTest, OnlySeenRenderersAreSkinnedAndTheOthersKeepTheirBounds)
{
    Mesh& mesh = MakeBar();
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh);
    // Taken by value, so the later update cannot change what it is compared with. The bar spans x
    // = 0 to 2, hence centre 1 and extent 1.
    const AABB before = r.GetTransformInfo().localAABB;
    EXPECT_NEAR(before.GetCenter().x, 1.0f, 1e-5f);
    EXPECT_NEAR(before.GetExtent().x, 1.0f, 1e-5f);
    // Bent by 90 degrees the bar spans only x = 0 to 1, an extent of 0.5. Bounds that followed the
    // bones would therefore fail the comparison below.
    m_Bone1->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2));
    EXPECT_FALSE(r.IsInSkinList());
    std::vector<SkinnedMeshRenderer*> processed;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &processed);
    EXPECT_TRUE(processed.empty());
    EXPECT_EQ(r.GetSkinnedVertexBuffer(), nullptr);
    // Runs the queued updates first, so unchanged bounds mean that they were kept and not merely
    // that no update had run yet.
    Renderer::ProcessPendingUpdates();
    EXPECT_NEAR(r.GetTransformInfo().localAABB.GetExtent().x, before.GetExtent().x, 1e-5f);

    // Seen, then unseen: in the list and out again; a disabled renderer stays out.
    r.OnBecameVisible();
    EXPECT_TRUE(r.IsInSkinList());
    // It is the only renderer in the list, so it must also be the front one.
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListFront(), &r);
    r.OnBecameInvisible();
    EXPECT_FALSE(r.IsInSkinList());
    // Disabled while out of the list, so what is tested is that becoming visible does not add it.
    r.SetEnabled(false);
    r.OnBecameVisible();
    EXPECT_FALSE(r.IsInSkinList());
}

TEST_F(SkinnedMeshRendererTest, BoundsFollowTheBonesWhenKeptCurrentOffscreen)
{
    Mesh& mesh = MakeBar();
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh, kPi / 2);
    r.SetUpdateWhenOffscreen(true);
    // Marks the transform as changed, so that GetTransformInfo works the bounds out again with the
    // new setting.
    r.SetTransformDirty();
    const AABB& world = r.GetTransformInfo().worldAABB;
    // Bent up by 90 degrees: bone 1's part stands from (1, 0) to (0.8, 1).
    EXPECT_NEAR(world.GetMax().y, 1.0f, 1e-4f);
    EXPECT_NEAR(world.GetMax().x, 1.0f, 1e-4f);
    EXPECT_NEAR(world.GetMin().x, 0.0f, 1e-4f);
}

TEST_F(SkinnedMeshRendererTest, StoredFormRoundTrips)
{
    Mesh& mesh = MakeBar();
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh);
    // Setting channel 1 stores a weight for both channels, which is why two weights are expected
    // after reading.
    r.SetBlendShapeWeight(1, 25);
    r.SetQuality(2);
    r.SetUpdateWhenOffscreen(true);
    r.SetRootBone(PPtr<Transform>(m_Bone0));
    StoredSkinnedMeshRenderer stored{&r};
    // Writing and reading get the same flag, so that both sides agree on what the bytes hold.
    const Bytes bytes = WriteToBytes(stored, kTransferSkipsHierarchyReferences);
    SkinnedMeshRenderer& copy = MakeRenderer<SkinnedMeshRenderer>();
    // The target is a fresh renderer without mesh, bones or weights from this test, so the values
    // found in it below come from the bytes.
    StoredSkinnedMeshRenderer back{&copy};
    ReadFromBytes<StreamRead>(bytes, back, kTransferSkipsHierarchyReferences);
    EXPECT_EQ(copy.GetQuality(), 2);
    EXPECT_TRUE(copy.GetUpdateWhenOffscreen());
    EXPECT_EQ(copy.GetSharedMesh().GetInstanceID(), mesh.GetInstanceID());
    ASSERT_EQ(copy.GetBones().size(), 2u);
    // References are compared by instance ID, the form in which the copy names the same mesh and
    // bones.
    EXPECT_EQ(copy.GetBones()[1].GetInstanceID(), m_Bone1->GetInstanceID());
    EXPECT_EQ(copy.GetRootBone().GetInstanceID(), m_Bone0->GetInstanceID());
    ASSERT_EQ(copy.GetBlendShapeWeights().size(), 2u);
    EXPECT_EQ(copy.GetBlendShapeWeights()[1], 25.0f);
}

// ---------------------------------------------------------------------------------------------
// Bindings

namespace
{
// Stands in for the global illumination module: it counts the emission updates and keeps the last
// colour. The colour means something only after at least one call.
struct RecordingGI : IRealtimeGI
{
    int calls = 0;
    ColorRGBA last;
    bool UpdateRendererEmission(Renderer&, const ColorRGBA& emission) override
    {
        ++calls;
        last = emission;
        return true;
    }
    bool UpdateMaterials(int32_t) override { return false; }
};

// Takes an attribute name through the two steps of a binding: the name becomes a GenericBinding,
// which is then resolved against the target object. If either step fails, the result is a default
// CurveTarget. The binding and the target are stored by pointer and must outlive the result.
CurveTarget Bind(const IAnimationBinding& binding, Object& target, const char* attribute, int32_t* kind = nullptr)
{
    GenericBinding generic;
    CurveTarget t;
    // A name the binding refuses returns before kind is written, so the caller's old value stays
    // in it.
    if (!binding.AttributeFromName(attribute, false, generic))
        return t;
    uintptr_t value = 0;
    const int32_t result = binding.ResolveTarget(target, generic, value);
    if (kind)
        *kind = result;
    if (result == kBindFailed)
        return t;
    // What the address means is up to the binding; for blend shapes it is the channel index.
    t.address = value;
    t.kind = kFirstCustomTarget;
    t.binding = const_cast<IAnimationBinding*>(&binding);
    t.targetObject = &target;
    return t;
}
} // namespace

TEST_F(SkinnedMeshRendererTest, BlendShapeCurvesBindByChannelNameHash)
{
    BlendshapePropertyBinding binding;
    Mesh& mesh = MakeBar();
    SkinnedMeshRenderer& r = MakeBarRenderer(mesh);
    GenericBinding generic;
    EXPECT_FALSE(binding.AttributeFromName("blendShape.flat", true, generic));
    // The prefix is matched with its case, so a small s is refused.
    EXPECT_FALSE(binding.AttributeFromName("blendshape.flat", false, generic));
    ASSERT_TRUE(binding.AttributeFromName("blendShape.flat", false, generic));
    EXPECT_EQ(generic.attribute, 0x554AAA44u); // all 32 bits of the CRC-32 of "flat"

    int32_t kind = 0;
    CurveTarget t = Bind(binding, r, "blendShape.flat", &kind);
    EXPECT_EQ(kind, kBindFloatValue);
    // The hash has been looked up in the mesh's channels: "flat" is channel 1, and reads and
    // writes then go by that index.
    EXPECT_EQ(t.address, 1u);
    binding.WriteFloat(t, 40);
    EXPECT_EQ(r.GetBlendShapeWeight(1), 40.0f);
    EXPECT_EQ(binding.ReadFloat(t), 40.0f);
    // Property paths name a channel by its index, whereas curve names use the channel's name.
    // Going back from a path therefore needs the renderer, whose mesh supplies the name.
    EXPECT_EQ(binding.PropertyPathFromAttribute(GenericBinding{0, 1}), "m_BlendShapeWeights.Array.data[1]");
    EXPECT_EQ(binding.AttributeFromPropertyPath(r, "m_BlendShapeWeights.Array.data[1]"), "blendShape.flat");
    // The mesh has two channels, so index 2 has no name and the answer is empty.
    EXPECT_EQ(binding.AttributeFromPropertyPath(r, "m_BlendShapeWeights.Array.data[2]"), "");
    EXPECT_EQ(binding.AttributeFromPropertyPath(r, "m_Materials.Array.data[0]"), "");

    // A mesh without that channel: binding again fails.
    Mesh& other = MakeMesh(3);
    r.SetMesh(&other);
    // kind still holds kBindFloatValue from the first binding, so the change to kBindFailed shows
    // that resolving ran and refused.
    Bind(binding, r, "blendShape.flat", &kind);
    EXPECT_EQ(kind, kBindFailed);
    // Without a mesh too, and a renderer of another kind never binds.
    r.SetMesh(PPtr<Mesh>());
    Bind(binding, r, "blendShape.flat", &kind);
    EXPECT_EQ(kind, kBindFailed);
    MeshRenderer& plain = MakeRenderer<MeshRenderer>();
    Bind(binding, plain, "blendShape.flat", &kind);
    EXPECT_EQ(kind, kBindFailed);
    EXPECT_EQ(binding.AttributeFromPropertyPath(plain, "m_BlendShapeWeights.Array.data[0]"), "");
}

TEST_F(SkinnedMeshRendererTest, TheBlueOfTheEmissionColourTellsRealtimeGlobalIllumination)
{
    RecordingGI gi;
    // The module is a global pointer to a local object and has to be reset before the test ends.
    SetIRealtimeGI(&gi);
    RendererMaterialAnimationBinding binding;
    MeshRenderer& r = MakeRenderer<MeshRenderer>();
    // Each row differs from the first in one respect, either the lightmap index or the attribute.
    // Indices 3 and 0xFFFD lead to a call, 0xFFFE and 0xFFFF do not; a write to another component
    // or another colour does not either.
    struct Case
    {
        const char* attribute;
        uint16_t lightmapIndex;
        int expectedCalls;
    } cases[] = {
        {"material._EmissionColor.b", 3, 1},      {"material._EmissionColor.b", 0xFFFD, 1},
        {"material._EmissionColor.b", 0xFFFF, 0}, {"material._EmissionColor.b", 0xFFFE, 0},
        {"material._EmissionColor.g", 3, 0},      {"material._Color.b", 3, 0},
    };
    for (const Case& c : cases)
    {
        // One recorder serves all rows, so the count starts again for each.
        gi.calls = 0;
        r.m_LightmapIndexDynamic = c.lightmapIndex;
        CurveTarget t = Bind(binding, r, c.attribute);
        ASSERT_TRUE(t.IsBound()) << c.attribute;
        binding.WriteFloat(t, 0.5f);
        EXPECT_EQ(gi.calls, c.expectedCalls) << c.attribute << " " << c.lightmapIndex;
        // Without a call, last would still hold the colour of an earlier row.
        if (c.expectedCalls)
        {
            EXPECT_EQ(gi.last.b, 0.5f);
        }
    }
    SetIRealtimeGI(nullptr);
    // Without the module nothing is told, and the first write of g still makes (0, v, 0, 0).
    r.ClearPropertyBlock();
    CurveTarget g = Bind(binding, r, "material._Color.g");
    binding.WriteFloat(g, 0.25f);
    ColorRGBA color;
    // The block was cleared above, so finding one here shows that the write made it.
    ASSERT_NE(r.GetCustomProperties(), nullptr);
    ASSERT_TRUE(r.GetCustomProperties()->GetColor(FastPropertyName("_Color"), color));
    EXPECT_EQ(color.r, 0.0f);
    EXPECT_EQ(color.g, 0.25f);
    EXPECT_EQ(color.b, 0.0f);
    EXPECT_EQ(color.a, 0.0f);
}
