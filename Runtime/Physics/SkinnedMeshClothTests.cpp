// A cloth on a game object with a skinned mesh renderer: the cloth links the renderer, which leaves
// the drawing pass, hands its skinned vertices over in the cloth scene's step and takes the
// simulated ones back into its vertex buffer with the cloth's bounds; a new mesh re-initialises the
// cloth at once, and a renderer that goes away lets go of its cloth.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/SkinnedMeshCloth.h"

namespace
{
class SkinnedMeshClothTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        SetGfxDevice(&m_Device);
        // Other tests put a lookup of their own in place.
        InstallSkinnedMeshCloth();
    }
    void TearDown() override
    {
        m_Cloth.reset();
        DestroyCreatedRoots(m_Created);
        m_Created.clear();
        PhysicsManager::ReleaseClothScene();
        SetGfxDevice(nullptr);
        InvalidateMeshVertexDeclarations();
        PhysicsTest::TearDown();
    }
    // An n x n sheet lying flat in the x-z plane, 0.25 apart, row 0 at z = 0.
    Mesh& MakeSheet(int n)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> points;
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n; ++column)
                points.emplace_back(column * 0.25f, 0.0f, -row * 0.25f);
        mesh->SetVertices(points.data(), int(points.size()));
        std::vector<int32_t> indices;
        for (int row = 0; row + 1 < n; ++row)
            for (int column = 0; column + 1 < n; ++column)
            {
                const int32_t a = row * n + column, b = a + 1, c = a + n, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
        mesh->RecalculateBounds();
        return *mesh;
    }
    // A seen renderer of the sheet with a cloth whose row 0 is held.
    SkinnedMeshRenderer& MakeClothedRenderer(Mesh& sheet, int n)
    {
        GameObject& go = Make("flag");
        SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(go);
        renderer.SetMesh(PPtr<Mesh>(&sheet));
        renderer.Awake(0);
        renderer.OnBecameVisible();
        m_Cloth = std::make_unique<Cloth>(go);
        m_Cloth->SetCoefficientsMesh(sheet.GetInstanceID(), int(sheet.GetVertexCount()));
        m_Cloth->GetCoefficients().resize(size_t(n * n));
        for (int column = 0; column < n; ++column)
            m_Cloth->GetCoefficients()[size_t(column)].maxDistance = 0.0f;
        m_Cloth->Initialize();
        return renderer;
    }
    void LateFrames(int count)
    {
        m_Time->dynamicTime.deltaTime = 0.02f;
        for (int i = 0; i < count; ++i)
        {
            m_Manager->UpdateClothScene();
            m_Manager->FinishClothSkinning();
        }
    }
    static Vector3f VertexIn(const SkinnedMeshRenderer& renderer, int index)
    {
        const std::vector<uint8_t>& bytes = static_cast<RecordingVertexBuffer*>(renderer.GetSkinnedVertexBuffer())->data.bytes;
        Vector3f v;
        memcpy(&v, bytes.data() + size_t(index) * sizeof(Vector3f), sizeof(v));
        return v;
    }

    RecordingGfxDevice m_Device;
    std::unique_ptr<Cloth> m_Cloth;
};
} // namespace

TEST_F(SkinnedMeshClothTest, TheClothScenesStepSkinsTheRendererAndDrawsTheSimulatedSheet)
{
    Mesh& sheet = MakeSheet(4);
    SkinnedMeshRenderer& renderer = MakeClothedRenderer(sheet, 4);
    ASSERT_NE(nullptr, m_Cloth->GetKitCloth());
    EXPECT_EQ(m_Cloth.get(), renderer.GetCloth());
    EXPECT_EQ(16, m_Cloth->GetVertexCount());
    SkinnedMeshRenderer::SetGPUSkinningAllowed(true);
    EXPECT_FALSE(renderer.CanSkinOnGPU()) << "a cloth reads the vertices on the CPU";
    SkinnedMeshRenderer::SetGPUSkinningAllowed(false);

    // The drawing pass leaves a cloth's renderer to the cloth scene.
    std::vector<SkinnedMeshRenderer*> processed;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &processed);
    EXPECT_TRUE(processed.empty());

    LateFrames(100);
    ASSERT_NE(nullptr, renderer.GetSkinnedVertexBuffer());
    // The held row stays where the skin puts it; the free end has fallen and the buffer shows it.
    EXPECT_NEAR(0.0f, VertexIn(renderer, 2).y, 1e-4f);
    EXPECT_LT(VertexIn(renderer, 13).y, -0.5f);
    // The bounds are the cloth's world box in the root's space (the root is at the origin).
    EXPECT_NEAR(m_Cloth->GetBoundsCenter().y, renderer.GetLocalAABB().GetCenter().y, 1e-5f);
    EXPECT_LT(renderer.GetLocalAABB().GetCenter().y, -0.2f);

    // The cloth path of the per-frame skinning hands the freshly skinned sheet over.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &processed);
    ASSERT_EQ(1u, processed.size());
    EXPECT_EQ(&renderer, processed[0]);
    Vector3f staged;
    memcpy(&staged, renderer.GetStagingVertices().data() + 13 * sizeof(Vector3f), sizeof(staged));
    EXPECT_NEAR(0.0f, staged.y, 1e-6f) << "skinned, not yet simulated";
}

TEST_F(SkinnedMeshClothTest, AClothWithoutSkinGetsTheRootsScaleAndANewMeshStartsTheClothAgain)
{
    Mesh& sheet = MakeSheet(4);
    SkinnedMeshRenderer& renderer = MakeClothedRenderer(sheet, 4);
    ASSERT_NE(nullptr, m_Cloth->GetKitCloth());
    renderer.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    std::vector<SkinnedMeshRenderer*> processed;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &processed);
    Vector3f staged;
    memcpy(&staged, renderer.GetStagingVertices().data() + 5 * sizeof(Vector3f), sizeof(staged));
    EXPECT_NEAR(0.5f, staged.x, 1e-6f);
    EXPECT_NEAR(-0.5f, staged.z, 1e-6f);

    Mesh& smaller = MakeSheet(3);
    renderer.SetMesh(PPtr<Mesh>(&smaller));
    EXPECT_EQ(9, m_Cloth->GetVertexCount()) << "handed over at once, the cloth took the new mesh";
    EXPECT_EQ(m_Cloth.get(), renderer.GetCloth());
}

TEST_F(SkinnedMeshClothTest, ARendererThatGoesAwayLetsGoOfItsCloth)
{
    Mesh& sheet = MakeSheet(4);
    SkinnedMeshRenderer& renderer = MakeClothedRenderer(sheet, 4);
    ASSERT_NE(nullptr, m_Cloth->GetKitCloth());
    LateFrames(2);
    ASSERT_EQ(1, DestroyObjectChecked(&renderer, 0));
    EXPECT_EQ(nullptr, m_Cloth->GetKitCloth());
    EXPECT_EQ(nullptr, m_Cloth->GetRenderer());
    // Nothing is left to step or to write into.
    LateFrames(1);
    EXPECT_EQ(nullptr, PhysicsManager::GetClothSceneIfAny());
    m_Cloth.reset();
}
