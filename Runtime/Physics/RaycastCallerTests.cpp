// The engine's callers of the ray interface against a real scene rather than a stand-in: particle
// world collision over a mesh collider floor.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

namespace
{
// MakeFloor produces the mesh and records its instance ID in m_Assets, so the floor needs no
// handling of its own in a test body.
class RaycastCallerTest : public PhysicsTest
{
protected:
    // A 10 x 10 quad at height 0 as a concave mesh collider.
    MeshCollider& MakeFloor()
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        const Vector3f points[4] = {Vector3f(-5, 0, -5), Vector3f(5, 0, -5), Vector3f(5, 0, 5), Vector3f(-5, 0, 5)};
        mesh->SetVertices(points, 4);
        // Both triangles are wound so that their normals point up. For 0, 2, 1 the edges are (10,
        // 0, 10) and (10, 0, 0), whose cross product is (0, 100, 0).
        const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
        mesh->SetSubMeshCount(1, false);
        mesh->SetTrianglesU16(indices, 6, 0, kPrimitiveTriangles);
        GameObject& floor = Make("floor");
        MeshCollider& collider = Add<MeshCollider>(floor);
        collider.SetSharedMesh(mesh);
        return collider;
    }
};
} // namespace

TEST_F(RaycastCallerTest, ParticleWorldCollisionBouncesOffAMeshColliderOnTheJobWorkers)
{
    ASSERT_NE(nullptr, GetIRaycast());
    MeshCollider& floor = MakeFloor();
    // Without a cooked shape there is nothing to hit, so the test stops here and not at a
    // misleading bounce failure.
    ASSERT_NE(nullptr, floor.GetShape());
    m_Time->fixedTime.deltaTime = 0.02f;

    GameObject& emitter = Make("sparks", nullptr, Vector3f(0, 1, 0));
    ParticleSystem& system = *static_cast<ParticleSystem*>(
        GameObject::AddComponentByClassID(emitter, ParticleSystem::kClassID, nullptr));
    system.Stop();
    system.Clear();
    // No emission and no gravity: the six particles written below are the whole population, and
    // their speed changes through collision alone.
    system.GetEmissionModule().rate.scalar = 0.0f;
    system.GetEmissionModule().rate.BuildPolynomials();
    system.GetShapeModule().enabled = false;
    // The positions below are meant as world positions. Taken relative to the emitter at height 1,
    // a particle would start at 1.1 and miss the floor in this one step.
    system.GetSettings().moveWithTransform = false;
    system.GetInitialModule().gravityModifier = 0.0f;
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    system.Play();

    // Four particles falling onto the floor and two beside it.
    ParticleSystemParticles& p = system.GetParticles();
    p.SetParticleCount(6);
    for (size_t i = 0; i < 6; ++i)
    {
        // The first four get x = -1.5, -0.5, 0.5 and 1.5, well inside the quad. The last two get
        // 12 and 13, beyond its edge at 5.
        p.position[i] = Vector3f(i < 4 ? float(i) - 1.5f : 8.0f + float(i), 0.1f, 0.0f);
        // At 10 units per second a 0.02 step covers 0.2, so a particle starting at 0.1 would end
        // at -0.1 and has to cross the floor within the single update.
        p.velocity[i] = Vector3f(0, -10, 0);
        p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.size[i] = 1.0f;
        p.rotation[i] = 0.0f;
        p.color[i] = Color32(255, 255, 255, 255);
        p.particleSeed[i] = uint32_t(i);
        p.startLifetime[i] = p.lifetime[i] = 10.0f;
    }
    m_Time->dynamicTime.deltaTime = 0.02f;
    ParticleSystem::BeginUpdateAll();
    // The results are read after this call, once the update begun above has ended.
    ParticleSystem::EndUpdateAll();
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_GT(p.velocity[i].y, 0.0f) << "particle " << i << " bounced off the floor";
        // The small tolerance allows for rounding when a particle is left resting right at the
        // surface.
        EXPECT_GE(p.position[i].y, -1e-3f) << i;
    }
    for (size_t i = 4; i < 6; ++i)
        EXPECT_LT(p.position[i].y, 0.0f) << "particle " << i << " fell past the floor's edge";
    system.Stop();
    system.Clear();
    ParticleSystem::SyncJobs();
}
