/*
 * Drives the cloth component through a stand-alone renderer and collider source, so no real
 * skinned renderer is needed. The fixture builds a sheet mesh, a renderer holding its vertices and
 * a cloth whose top row is held in place. LateFrames then runs the manager's late step, which asks
 * the renderer for skinned vertices, and the tests read the simulated positions and normals back
 * from the renderer's own arrays. The tests cover failed and successful initialization, the
 * setters' limits, simulation, distance limits with blending, and collision spheres.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

namespace
{
// A skinned renderer of the tests: its "skinned" vertices are the mesh's, moved by the test.
struct TestClothRenderer : ClothRenderer
{
    Mesh* mesh = nullptr;
    Transform* root = nullptr;
    Cloth* link = nullptr;
    std::vector<Vector3f> vertices, normals;
    int prepared = 0, uploaded = 0;
    Mesh* GetClothMesh() const override { return mesh; }
    Transform& GetClothRootTransform() const override { return *root; }
    void SetCloth(Cloth* cloth) override { link = cloth; }
    void PrepareClothSkinning() override
    {
        ++prepared;
        // The cloth gets pointers into the test's arrays, and the tests look for the results in
        // the same arrays. It goes through link, so SetCloth must have run before the first late
        // step.
        GetIPhysics()->UpdateClothFromMesh(*link, vertices.data(), normals.data(), nullptr, sizeof(Vector3f), false);
    }
    void UploadClothSkinning() override { ++uploaded; }
};

// Serves as a sphere or as a capsule: a test that sets height and direction uses it as a capsule
// along that axis, with 1 meaning Y.
struct TestSphere : ClothColliderSource
{
    Transform* transform = nullptr;
    Vector3f centre;
    float radius = 0.5f, height = 0.0f;
    int direction = 1;
    Transform& GetColliderTransform() const override { return *transform; }
    Vector3f GetCenter() const override { return centre; }
    float GetRadius() const override { return radius; }
    float GetHeight() const override { return height; }
    int GetDirection() const override { return direction; }
};

class ClothTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        // The cloth goes first, while its renderer and the cloth scene still exist, since
        // releasing it unlinks the one and removes an actor from the other.
        cloth.reset();
        PhysicsManager::ReleaseClothScene();
        PhysicsTest::TearDown();
    }
    // An n x n sheet hanging in the x-y plane, 0.25 apart, with one degenerate triangle at the end.
    Mesh& MakeSheet(int n)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> points;
        // Vertex index is row * n + column, with row 0 on top at y = 0. In a sheet of 4, vertex 13
        // is row 3, column 1, at (0.25, -0.75, 0).
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n; ++column)
                points.emplace_back(column * 0.25f, -row * 0.25f, 0.0f);
        mesh->SetVertices(points.data(), int(points.size()));
        std::vector<uint16_t> indices;
        for (int row = 0; row + 1 < n; ++row)
            for (int column = 0; column + 1 < n; ++column)
            {
                // Both triangles of a square are wound to face +z. For n = 4 the first square has
                // a = 0, b = 1, c = 4, d = 5 and gives (0, 4, 1) and (1, 4, 5). Indices are 16
                // bits wide, so n must not exceed 256.
                const uint16_t a = uint16_t(row * n + column), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        // Two equal corners give a triangle without area. A sheet of 4 has 3 * 3 squares and so 18
        // real triangles plus this one, which the cloth is expected to drop.
        indices.insert(indices.end(), {0, 0, 1});
        mesh->SetSubMeshCount(1, false);
        mesh->SetTrianglesU16(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
        mesh->RecalculateBounds();
        return *mesh;
    }
    // A game object with a renderer of the mesh and a cloth, the top row held by maximum distance 0.
    Cloth& MakeCloth(Mesh* mesh, int n, bool initialize = true)
    {
        // An earlier cloth must go before the renderer is replaced below, because it may still be
        // linked to the old one.
        cloth.reset();
        GameObject& gameObject = Make("cloth");
        renderer = std::make_unique<TestClothRenderer>();
        renderer->mesh = mesh;
        renderer->root = &gameObject.GetTransform();
        // Without a mesh, or with one that has no vertices, the arrays stay empty and data() must
        // not be read through.
        if (mesh && mesh->GetVertexCount() != 0)
        {
            renderer->vertices.resize(mesh->GetVertexCount());
            mesh->GetVertices(renderer->vertices.data());
            renderer->normals.assign(mesh->GetVertexCount(), Vector3f(0, 0, 1));
        }
        cloth = std::make_unique<Cloth>(gameObject);
        if (mesh)
            cloth->SetCoefficientsMesh(mesh->GetInstanceID(), int(mesh->GetVertexCount()));
        // One coefficient per vertex, so n has to be the size the sheet was made with. For n = 0
        // there are none and the loop below does nothing.
        cloth->GetCoefficients().resize(size_t(n * n));
        for (int column = 0; column < n; ++column)
            cloth->GetCoefficients()[size_t(column)].maxDistance = 0.0f;
        // Passing false leaves the cloth unbuilt, so that a test can change coefficients,
        // colliders or the root's position before calling Initialize itself.
        if (initialize)
            cloth->Initialize(*renderer);
        return *cloth;
    }
    void LateFrames(int count, float deltaTime = 0.02f)
    {
        // The manager takes its step from this time value, so it is set before the loop. The
        // default of 0.02 makes 100 frames two seconds of simulation.
        m_Time->dynamicTime.deltaTime = deltaTime;
        for (int i = 0; i < count; ++i)
        {
            m_Manager->UpdateClothScene();
            m_Manager->FinishClothSkinning();
        }
    }
    // Members are destroyed in reverse order, so declaring the renderer first keeps it alive until
    // the cloth is gone.
    std::unique_ptr<TestClothRenderer> renderer;
    std::unique_ptr<Cloth> cloth;
};
} // namespace

TEST_F(ClothTest, InitializationNeedsARendererAMeshAndAFreeParticle)
{
    LogRecorder log;
    GameObject& lonely = Make("lonely");
    Cloth alone(lonely);
    alone.Initialize();
    EXPECT_EQ(1, log.Count("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"));

    // A renderer without a mesh: silently nothing, but linked.
    Cloth& empty = MakeCloth(nullptr, 0);
    EXPECT_EQ(nullptr, empty.GetKitCloth());
    EXPECT_EQ(&empty, renderer->link);

    // An empty mesh is a different case from a null one: it is reported, while the null mesh above
    // passes without a message.
    Mesh* nothing = Object::Produce<Mesh>();
    m_Assets.push_back(nothing->GetInstanceID());
    MakeCloth(nothing, 0);
    EXPECT_EQ(1, log.Count("Cannot initialize Cloth: Unable to extract collision mesh"));
    EXPECT_EQ(nullptr, cloth->GetKitCloth());

    Mesh& sheet = MakeSheet(3);
    // MakeCloth holds just the top row, so initialization is put off until the loop below has
    // fixed all nine particles.
    Cloth& pinned = MakeCloth(&sheet, 3, false);
    for (ClothConstrainCoefficients& c : pinned.GetCoefficients())
        c.maxDistance = 0.0f;
    pinned.Initialize(*renderer);
    EXPECT_EQ(1, log.Count("All cloth particles are fixed so the Cloth component is not initialized"));
    EXPECT_EQ(nullptr, pinned.GetKitCloth());
}

TEST_F(ClothTest, InitializationBuildsParticlesInTheClothSceneAndReleaseUnlinks)
{
    Mesh& sheet = MakeSheet(4);
    Cloth& c = MakeCloth(&sheet, 4);
    ASSERT_NE(nullptr, c.GetKitCloth());
    EXPECT_EQ(16, c.GetParticleCount());
    EXPECT_EQ(16, c.GetVertexCount());
    // The degenerate triangle went.
    EXPECT_EQ(18u * 3u, c.GetTriangles().size());
    EXPECT_TRUE(c.HasFixedParticles());
    EXPECT_EQ(&c, renderer->link);
    PhysicsKit::Scene* clothScene = PhysicsManager::GetClothSceneIfAny();
    ASSERT_NE(nullptr, clothScene);
    // The cloth is simulated in a scene of its own, which must not be the one the rigid bodies
    // use.
    EXPECT_NE(GetPhysicsScene(), clothScene);
    EXPECT_EQ(1u, clothScene->getNbActors(PhysicsKit::kSelectCloth));
    EXPECT_FLOAT_EQ(-9.81f, clothScene->getGravity().y);
    // Normals of a flat sheet facing +z (triangles wound towards it).
    EXPECT_NEAR(1.0f, std::fabs(c.GetParticleNormals()[5].z), 1e-5f);
    // The four columns stand at x = 0, 0.25, 0.5 and 0.75, so the middle of the bounds is 0.375.
    EXPECT_NEAR(0.375f, c.GetBoundsCenter().x, 1e-5f);

    c.Release();
    EXPECT_EQ(nullptr, renderer->link);
    EXPECT_EQ(0, c.GetParticleCount());
    // The scene pointer taken before Release may still be used here, as the emptied scene stays
    // until the next late step.
    EXPECT_EQ(0u, clothScene->getNbActors(PhysicsKit::kSelectCloth));
    // The late step lets an empty cloth scene go.
    LateFrames(1);
    EXPECT_EQ(nullptr, PhysicsManager::GetClothSceneIfAny());
}

TEST_F(ClothTest, SettersClampWithTheirMessagesAndReachTheKitCloth)
{
    Mesh& sheet = MakeSheet(3);
    Cloth& c = MakeCloth(&sheet, 3);
    ASSERT_NE(nullptr, c.GetKitCloth());
    PhysicsKit::Cloth& kit = *c.GetKitCloth();
    // Recording starts after the cloth is built, so the counts below hold the setters' messages
    // alone.
    LogRecorder log;
    c.SetBendingStiffness(-1.0f);
    EXPECT_EQ(0.0f, c.GetBendingStiffness());
    c.SetBendingStiffness(2.0f);
    EXPECT_EQ(1.0f, kit.getStretchConfig(PhysicsKit::kClothPhaseBending).stiffness);
    c.SetDamping(1.5f);
    EXPECT_FLOAT_EQ(1.0f, kit.getDampingCoefficient().y);
    c.SetFriction(-0.5f);
    EXPECT_EQ(0.0f, kit.getFrictionCoefficient());
    c.SetCollisionMassScale(-3.0f);
    c.SetSleepThreshold(-1.0f);
    EXPECT_EQ(0.0f, kit.getSleepLinearVelocity());
    // The four are bending stiffness -1, friction -0.5, mass scale -3 and sleep threshold -1. The
    // two beyond the upper limit are bending stiffness 2 and damping 1.5.
    EXPECT_EQ(4, log.Count("value must be greater than or equal to 0"));
    EXPECT_EQ(2, log.Count("value must be smaller than or equal to 1"));
    c.SetSolverFrequency(0);
    EXPECT_EQ(1, log.Count("value must be greater than or equal to 1"));
    EXPECT_EQ(1.0f, kit.getSolverFrequency());
    // Zero itself is refused here, unlike for bending: the kit must be left with a stiffness above
    // 0.
    c.SetStretchingStiffness(0.0f);
    EXPECT_EQ(1, log.Count("value must be greater than 0"));
    EXPECT_GT(kit.getStretchConfig(PhysicsKit::kClothPhaseVertical).stiffness, 0.0f);
    c.SetStretchingStiffness(0.5f);
    EXPECT_EQ(0.5f, kit.getStretchConfig(PhysicsKit::kClothPhaseHorizontal).stiffness);

    c.SetUseTethers(true);
    EXPECT_EQ(1.0f, kit.getTetherConfig().stiffness);
    c.SetUseGravity(false);
    EXPECT_TRUE(kit.getActorFlags() & PhysicsKit::kActorDisableGravity);
    c.SetInertiaScale(0.25f);
    EXPECT_EQ(0.25f, kit.getAngularInertiaScale().z);
    c.SetUseContinuousCollision(true);
    EXPECT_TRUE(kit.getClothFlags() & PhysicsKit::kClothSweptContact);
    c.SetUseVirtualParticles(true);
    // A sheet of 3 has 2 * 2 squares, hence eight triangles, which matches the eight virtual
    // particles. They share a single set of weights.
    EXPECT_EQ(8u, kit.getNbVirtualParticles());
    EXPECT_EQ(1u, kit.getNbVirtualParticleWeights());
    c.SetUseVirtualParticles(false);
    EXPECT_EQ(0u, kit.getNbVirtualParticles());
}

TEST_F(ClothTest, TheLateStepSimulatesAndWritesPositionsAndNormalsBack)
{
    Mesh& sheet = MakeSheet(4);
    Cloth& c = MakeCloth(&sheet, 4);
    ASSERT_NE(nullptr, c.GetKitCloth());
    // The renderer swings the sheet 90 degrees about its top row: the cloth then hangs.
    for (Vector3f& v : renderer->vertices)
        v = Vector3f(v.x, 0.0f, -v.y);
    c.SetTeleport();
    LateFrames(100);
    EXPECT_EQ(100, renderer->prepared);
    EXPECT_EQ(100, renderer->uploaded);
    // The top row stays, the bottom row has fallen below it, and normals are unit length.
    EXPECT_NEAR(0.0f, renderer->vertices[2].y, 1e-4f);
    // The swing took vertex 13 from (0.25, -0.75, 0) to (0.25, 0, 0.75), level with the top row,
    // so only falling can bring it below -0.5.
    EXPECT_LT(renderer->vertices[13].y, -0.5f);
    EXPECT_NEAR(1.0f, Magnitude(renderer->normals[13]), 1e-4f);
    EXPECT_LT(c.GetBoundsCenter().y, -0.2f);

    // Without time the scene is not stepped but results still come back.
    const Vector3f resting = renderer->vertices[13];
    // Clearing the arrays proves the point: a height equal to the resting one can then come only
    // from the cloth writing its results, not from the last frame.
    for (Vector3f& v : renderer->vertices)
        v = Vector3f(0, 0, 0);
    LateFrames(1, 0.0f);
    EXPECT_NEAR(resting.y, renderer->vertices[13].y, 1e-5f);
}

TEST_F(ClothTest, MaximumDistancesBindParticlesAndSkinnedBlendMixesBack)
{
    Mesh& sheet = MakeSheet(4);
    // The limits are set before Initialize. Vertices 0 to 3 are already held at distance 0 by
    // MakeCloth, and rows 1 to 3 get 0.05.
    Cloth& c = MakeCloth(&sheet, 4, false);
    for (size_t i = 4; i < 16; ++i)
        c.GetCoefficients()[i].maxDistance = 0.05f;
    c.Initialize(*renderer);
    ASSERT_NE(nullptr, c.GetKitCloth());
    const std::vector<Vector3f> skinned = renderer->vertices;
    LateFrames(30);
    // The held row counts too: there is one constraint for each of the 16 particles.
    EXPECT_EQ(16u, c.GetKitCloth()->getNbMotionConstraints());
    for (size_t i = 0; i < 16; ++i)
        EXPECT_LE(Magnitude(renderer->vertices[i] - skinned[i]), 0.05f + 1e-4f) << i;

    c.SetSkinnedBlend(0.0f);
    // The arrays still hold simulated positions from the 30 frames, so the skinned pose is put
    // back before it is blended. At blend 0 the result must equal it.
    renderer->vertices = skinned;
    LateFrames(1);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(skinned[i].y, renderer->vertices[i].y, 1e-5f);
}

TEST_F(ClothTest, SphereAndCapsuleCollidersBecomeSpheresInTheRootFrame)
{
    GameObject& ball = Make("ball", nullptr, Vector3f(0.0f, -2.0f, 0.0f));
    // The radius follows the largest scale by absolute value, so 0.5 * |-3| gives the 1.5 checked
    // below.
    ball.GetTransform().SetLocalScale(Vector3f(2.0f, -3.0f, 1.0f));
    TestSphere sphere;
    sphere.transform = &ball.GetTransform();
    sphere.radius = 0.5f;
    GameObject& pole = Make("pole", nullptr, Vector3f(1.0f, 0.0f, 0.0f));
    TestSphere capsule;
    capsule.transform = &pole.GetTransform();
    capsule.radius = 0.5f;
    capsule.height = 4.0f;
    capsule.direction = 1;

    float radius = 0, length = 0;
    // The length leaves out both round ends: 4 - 2 * 0.5 = 3.
    Cloth::GetCapsuleExtents(capsule, radius, length);
    EXPECT_FLOAT_EQ(0.5f, radius);
    EXPECT_FLOAT_EQ(3.0f, length);
    Vector3f position;
    Quaternionf rotation;
    Cloth::GetCapsulePose(capsule, position, rotation);
    // The kit's capsule lies along X, so one along Y is turned by -90 degrees about z, and the
    // quaternion's z is sin(-45 degrees).
    EXPECT_FLOAT_EQ(-0.70710677f, rotation.z);

    Mesh& sheet = MakeSheet(3);
    Cloth& c = MakeCloth(&sheet, 3, false);
    // The root stands at (0, 1, 0): spheres are given relative to it.
    c.GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    c.GetSphereColliders().push_back({&sphere, &sphere});
    // A null partner adds nothing, and a sphere named again is not added twice: the three mentions
    // of the ball give one entry.
    c.GetSphereColliders().push_back({nullptr, &sphere});
    c.GetCapsuleColliders().push_back(&capsule);
    c.GetCapsuleColliders().push_back(nullptr);
    c.Initialize(*renderer);
    ASSERT_NE(nullptr, c.GetKitCloth());
    const std::vector<PhysicsKit::ClothSphere>& spheres = c.GetCollisionSpheres();
    // One entry for the ball and two for the ends of the capsule. The ball's y is -2 - 1 = -3 seen
    // from the root.
    ASSERT_EQ(3u, spheres.size());
    EXPECT_FLOAT_EQ(-3.0f, spheres[0].pos.y);
    EXPECT_FLOAT_EQ(1.5f, spheres[0].radius);
    EXPECT_FLOAT_EQ(1.0f, spheres[1].pos.x);
    // The capsule's +X end turns to -Y.
    EXPECT_NEAR(-2.5f, spheres[1].pos.y, 1e-5f);
    // The capsule's centre is at y = 0 - 1 = -1 in the root's frame, and its ends lie half the
    // length, 1.5, to either side: -2.5 and 0.5.
    EXPECT_NEAR(0.5f, spheres[2].pos.y, 1e-5f);
    EXPECT_EQ(3u, c.GetKitCloth()->getNbCollisionSpheres());
    // The pair of one sphere with itself is no capsule; the capsule collider is one.
    EXPECT_EQ(1u, c.GetKitCloth()->getNbCollisionCapsules());
}
