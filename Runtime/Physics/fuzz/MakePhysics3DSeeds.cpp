// Writes the seed corpus of the stored 3D physics fuzz target: each class through the engine's own
// writer, behind the byte that picks the class and the read.
#include <cstdio>
#include <string>

#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/fuzz/FuzzPhysicsClasses.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

VELTO_IMPLEMENT_CLASS(TFuzzBoxCollider)

namespace
{
void WriteSeeds(const std::string& folder, const char* name, int which, Object& object)
{
    for (int kind : {0, 2})
    {
        const uint8_t selector = uint8_t(which * 3 + kind);
        FuzzWriteSeed(folder + "/" + name + (kind == 0 ? "-stream" : "-converted"), &selector, 1, object);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    StartFuzzPhysics();
    const std::string folder = argv[1];
    PhysicsManager* settings = Object::Produce<PhysicsManager>();
    settings->Reset();
    settings->m_Gravity = Vector3f(0.5f, -20.0f, 0.0f);
    settings->m_LayerCollisionMatrix[3] &= ~(1u << 9);
    settings->m_SolverIterationCount = 12;
    WriteSeeds(folder, "settings", 0, *settings);
    settings->m_LayerCollisionMatrix.resize_uninitialized(8);
    WriteSeeds(folder, "settings-short", 0, *settings);
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    material->SetName("Bouncy");
    material->bounciness = 0.8f;
    material->frictionCombine = 2;
    WriteSeeds(folder, "material", 1, *material);
    Rigidbody* rigidbody = Object::Produce<Rigidbody>();
    rigidbody->Reset();
    rigidbody->SetMass(2.0f);
    rigidbody->SetInterpolation(1);
    rigidbody->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotation);
    rigidbody->SetCollisionDetectionMode(1);
    WriteSeeds(folder, "rigidbody", 2, *rigidbody);
    TFuzzBoxCollider* collider = Object::Produce<TFuzzBoxCollider>();
    collider->Reset();
    collider->SetIsTrigger(true);
    collider->SetMaterial(material);
    WriteSeeds(folder, "collider", 3, *collider);
    return 0;
}
