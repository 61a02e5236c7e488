// The initial and shape modules on a batch of new particles: start values, their seeds and
// repeatability, gravity in local space and its once-only warning, and shape placements.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/ShapeModule.h"

namespace
{
// One emitter's worth of state, with the two modules that fill in new particles.
struct Batch
{
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    ParticleSystemParticles particles;
    InitialModule initial;
    ShapeModule shape;

    void Emit(size_t n)
    {
        // Taken before the arrays grow, so that only the new particles are started. With 2000
        // present, Emit(3) starts at index 2000 and leaves 0 to 1999 alone.
        const size_t first = particles.GetParticleCount();
        particles.SetParticleCount(first + n);
        initial.Start(settings, runtime, particles, first, Matrix4x4f(), 0.0f);
        // Runs after the initial module because it places particles over the start position
        // written there; in the other order the placement would be lost.
        shape.Start(settings, runtime, particles, Matrix4x4f(), first);
    }
};

TEST(InitialModule, StartValuesRepeatAfterReseedWithTheSameSeed)
{
    Batch a, b;
    a.settings.randomSeed = b.settings.randomSeed = 1234;
    for (Batch* batch : {&a, &b})
    {
        batch->initial.startSize.minMaxState = kMMCTwoConstants;
        // With two constants the lower one is read from the first key of the min curve, so sizes
        // vary from particle to particle.
        batch->initial.startSize.minCurve.GetKeys()[0].value = 0.5f;
        batch->initial.startColor.minMaxState = kMMGRandomBetweenTwoColors;
        batch->initial.startColor.minColor = Color32(0, 0, 0, 255);
        // Both modules are reseeded, after the seed is set, because each draws its own random
        // values; the shape's show up in the positions compared below.
        batch->initial.ResetSeed(batch->settings);
        batch->shape.ResetSeed(batch->settings);
        batch->shape.type = kShapeSphere;
        batch->Emit(20);
    }
    for (size_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(a.particles.particleSeed[i], b.particles.particleSeed[i]);
        EXPECT_EQ(a.particles.size[i], b.particles.size[i]);
        EXPECT_EQ(a.particles.color[i], b.particles.color[i]);
        EXPECT_EQ(a.particles.position[i], b.particles.position[i]);
    }
    // Without this the comparisons above would also hold if every particle got the same size and
    // no random value were used.
    EXPECT_NE(a.particles.size[0], a.particles.size[1]);
}

TEST(InitialModule, ZeroLifetimeAndNegativeSizeAreClamped)
{
    Batch batch;
    batch.initial.startLifetime.scalar = 0.0f;
    batch.initial.startSize.scalar = -2.0f;
    batch.shape.enabled = false;
    batch.particles.SetParticleCount(1);
    // Start is called directly, so the count has to be raised by hand first; it fills the
    // particles from index 0 to the end.
    batch.initial.Start(batch.settings, batch.runtime, batch.particles, 0, Matrix4x4f(), 0.0f);
    EXPECT_FLOAT_EQ(1e-5f, batch.particles.lifetime[0]);
    EXPECT_FLOAT_EQ(1e-5f, batch.particles.startLifetime[0]);
    EXPECT_EQ(0.0f, batch.particles.size[0]);

    // The record asks for one particle. For the same zero start lifetime this path leaves exactly
    // 0 where Start leaves 1e-5, and the particle is still made at age 0. At age 3 its lifetime is
    // long over and the call returns 0.
    PendingEmission record{0.0f, 0.0f, 0.0f, 0.0f, 1, 0, 0};
    ParticleSystemParticles pending;
    EXPECT_EQ(1u, batch.initial.StartPendingEmission(batch.settings, batch.runtime, pending, record, Matrix4x4f()));
    EXPECT_EQ(0.0f, pending.lifetime[0]);
    record.age = 3.0f;
    EXPECT_EQ(0u, batch.initial.StartPendingEmission(batch.settings, batch.runtime, pending, record, Matrix4x4f()))
        << "particles older than their lifetime are not made";
}

TEST(InitialModule, GravityInLocalSpaceAndTheOnceOnlyWarning)
{
    TestConsoleCapture console;
    Batch batch;
    // The warning flag belongs to the process, so the check for the text further down needs this
    // to be the first test that asks for gravity with a non-zero modifier.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), batch.initial.GetGravity(batch.settings, batch.runtime));
    EXPECT_FALSE(console.Contains("gravityModifier")) << "a zero modifier does not warn";

    batch.initial.gravityModifier = 1.0f;
    // A quarter turn about z maps the system's local x axis onto world y. World gravity (0, -9.81,
    // 0) therefore reads as (-9.81, 0, 0) in local space.
    batch.runtime.localToWorld.SetTR(Vector3f(0.0f, 0.0f, 0.0f),
                                     AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.5f * 3.14159265f));
    const Vector3f local = batch.initial.GetGravity(batch.settings, batch.runtime);
    EXPECT_NEAR(-9.81f, local.x, 1e-4f);
    EXPECT_NEAR(0.0f, local.y, 1e-4f);
    batch.initial.GetGravity(batch.settings, batch.runtime);
    const char* first = strstr(console.Text(), "Physics Module is stripped");
    ASSERT_TRUE(first != nullptr);
    // The search resumes one character past the first match, so it can find only a second warning.
    EXPECT_EQ(nullptr, strstr(first + 1, "Physics Module is stripped")) << "warned once per process";
    EXPECT_TRUE(InitialModule::HasWarnedAboutGravity());
}

// The type is not set, so this also relies on a new ShapeModule being a cone, with a base radius
// of at most 1.
TEST(ShapeModule, ConeOfAngleZeroEmitsAlongPlusZFromTheBaseDisc)
{
    Batch batch;
    batch.shape.angle = 0.0f;
    batch.Emit(50);
    for (size_t i = 0; i < 50; ++i)
    {
        EXPECT_NEAR(1.0f, batch.particles.velocity[i].z, 1e-6f);
        EXPECT_NEAR(0.0f, batch.particles.velocity[i].x, 1e-6f);
        EXPECT_EQ(0.0f, batch.particles.position[i].z);
        EXPECT_LE(Magnitude(batch.particles.position[i]), 1.0f + 1e-5f);
    }
}

TEST(ShapeModule, PlacementOfFlatAndScaledShapes)
{
    Batch arc;
    arc.shape.type = kShapeCircleEdge;
    // An arc of 0 degrees leaves only its starting point, so all ten particles land at (1, 0) on
    // the rim.
    arc.shape.arc = 0.0f;
    arc.Emit(10);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_NEAR(1.0f, arc.particles.position[i].x, 1e-6f);
        EXPECT_NEAR(0.0f, arc.particles.position[i].y, 1e-6f);
    }

    Batch box;
    box.shape.type = kShapeBox;
    // A width of 0 times the emitter scale of 2 is still 0, so x must match exactly.
    box.shape.boxX = 0.0f;
    box.runtime.emitterScale = Vector3f(2.0f, 1.0f, 1.0f);
    box.Emit(30);
    for (size_t i = 0; i < 30; ++i)
    {
        EXPECT_EQ(0.0f, box.particles.position[i].x);
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), box.particles.velocity[i]);
    }

    Batch edge;
    edge.shape.type = kShapeSingleSidedEdge;
    // The edge runs from -1 to 1 in x, and the scale of 2 stretches it to -2 to 2. If points
    // spread evenly, the chance that all 200 stay within 1.5 is 0.75 to the power 200, so the
    // lower bound on widest does not fail by bad luck.
    edge.shape.radius = 1.0f;
    edge.runtime.emitterScale = Vector3f(2.0f, 1.0f, 1.0f);
    edge.Emit(200);
    float widest = 0.0f;
    for (size_t i = 0; i < 200; ++i)
    {
        widest = std::max(widest, std::fabs(edge.particles.position[i].x));
        EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), edge.particles.velocity[i]) << "directions are not scaled";
    }
    EXPECT_GT(widest, 1.5f);
    EXPECT_LE(widest, 2.0f);
}

TEST(ShapeModule, ConsistencyClampsStoredValues)
{
    ShapeModule shape;
    shape.type = 40;
    shape.placementMode = -1;
    shape.angle = 120.0f;
    // NaN compares false with every number, so it shows which way each clamp falls: radius ends at
    // 0.01 and boxY at 0.
    shape.radius = std::nanf("");
    shape.boxY = std::nanf("");
    shape.length = -3.0f;
    shape.arc = 400.0f;
    shape.CheckConsistency();
    EXPECT_EQ(12, shape.type);
    EXPECT_EQ(0, shape.placementMode);
    EXPECT_EQ(90.0f, shape.angle);
    EXPECT_EQ(0.01f, shape.radius);
    EXPECT_EQ(0.0f, shape.boxY);
    EXPECT_EQ(0.0f, shape.length);
    EXPECT_EQ(360.0f, shape.arc);
}
} // namespace

namespace
{
TEST(ShapeModule, MeshTrianglesArePickedByArea)
{
    Mesh* mesh = Object::Produce<Mesh>();
    // One triangle of area 50 at z = 0 and four of area 0.005 at z = 1.
    std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 10, 0)};
    std::vector<int32_t> indices = {0, 1, 2};
    for (int i = 0; i < 4; ++i)
    {
        const int32_t base = int32_t(vertices.size());
        // Legs of 0.1 give an area of 0.005. Four of them make 0.02 out of 50.02, so about 0.8 of
        // the 2000 particles should land there, and the limit of 10 leaves room for chance.
        vertices.push_back(Vector3f(float(i), 0, 1));
        vertices.push_back(Vector3f(float(i) + 0.1f, 0, 1));
        vertices.push_back(Vector3f(float(i), 0.1f, 1));
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
    ASSERT_TRUE(mesh->SetVertices(vertices.data(), uint32_t(vertices.size())));
    ASSERT_TRUE(mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles));

    Batch batch;
    batch.shape.type = kShapeMesh;
    batch.shape.placementMode = 2;
    batch.shape.m_Mesh = PPtr<Mesh>(mesh);
    // Builds the triangle cache from the mesh just assigned; the checks and the emission below
    // depend on it.
    batch.shape.AwakeFromLoad(nullptr, batch.settings);
    ASSERT_EQ(5u, batch.shape.GetCachedTriangles().size());
    EXPECT_FLOAT_EQ(50.0f, batch.shape.GetCachedTriangles()[0].area) << "sorted largest first";
    batch.Emit(2000);
    // The large triangle lies at z = 0 and the small ones at z = 1, so 0.5 tells them apart.
    int onSmall = 0;
    for (size_t i = 0; i < 2000; ++i)
        onSmall += batch.particles.position[i].z > 0.5f ? 1 : 0;
    EXPECT_LE(onSmall, 10) << "about 0.04% of the area";

    // The shape lets go of the mesh here while the mesh object itself still exists and m_Mesh
    // still names it.
    batch.shape.DidDeleteMesh();
    const size_t before = batch.particles.GetParticleCount();
    batch.Emit(3);
    EXPECT_EQ(Vector3f(0, 0, 0), batch.particles.position[before]) << "no mesh: the start position stays";
    batch.shape.m_Mesh = PPtr<Mesh>();
    DeleteObject(mesh);
}
} // namespace
