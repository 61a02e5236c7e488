// Fuzz target of the stored 3D physics classes. Input: byte 0 picks the class (byte / 3 % 5:
// physics settings, physic material, rigid body, collider, mesh collider) and the read (byte % 3: native stream,
// byte-swapped stream, converting read over the class's own tree); the rest is the stored object.
// After the read and the consistency check the object joins a small scene (a box falling on a
// floor) as the engine would use it, the scene steps once on the job workers, and all is destroyed.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/fuzz/StoredComponentFuzz.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsAdapters.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/fuzz/FuzzPhysicsClasses.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

VELTO_IMPLEMENT_CLASS(TFuzzBoxCollider)

namespace
{
enum Which
{
    kSettings,
    kMaterial,
    kRigidbody,
    kCollider,
    kMeshCollider,
    kWhichCount,
};

Object* Make(int which)
{
    switch (which)
    {
        case kSettings: return Object::Produce<PhysicsManager>();
        case kMaterial: return Object::Produce<PhysicMaterial>();
        case kRigidbody: return Object::Produce<Rigidbody>();
        case kMeshCollider: return Object::Produce<MeshCollider>();
        default: return Object::Produce<TFuzzBoxCollider>();
    }
}

using fuzzcomponents::AddNew;
using fuzzcomponents::Attach;
using fuzzcomponents::MakeObject;

void StepOnce()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    VELTO_FUZZ_CHECK(scene != nullptr, "the kit started");
    VELTO_FUZZ_CHECK(SimulateAndFetch(*scene, 0.02f), "the scene steps");
}

PhysicsManager* g_Settings = nullptr;
// A closed tetrahedron: a hull and a triangle mesh alike.
Mesh* g_Mesh = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzPhysics();
    QuietFuzzLog();
    g_Settings = Object::Produce<PhysicsManager>();
    g_Settings->Reset();
    SetManagerPtrByIndex(kPhysicsManagerSlot, g_Settings);
    g_Settings->Awake(0);
    g_Mesh = Object::Produce<Mesh>();
    const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    g_Mesh->SetVertices(points, 4);
    const uint16_t indices[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    g_Mesh->SetSubMeshCount(1, false);
    g_Mesh->SetTrianglesU16(indices, 12, 0, kPrimitiveTriangles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    const int which = data[0] / 3 % kWhichCount;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    Object* object = Make(which);
    VELTO_FUZZ_CHECK(object != nullptr, "the object is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    object->CheckConsistency();

    GameObject& floor = MakeObject("floor", Vector3f(0, -0.5f, 0));
    floor.GetTransform().SetLocalScale(Vector3f(10, 1, 10));
    AddNew<TFuzzBoxCollider>(floor);
    GameObject& box = MakeObject("box", Vector3f(0, 0.6f, 0));
    Rigidbody& boxBody = AddNew<Rigidbody>(box);
    AddNew<TFuzzBoxCollider>(box);
    GameObject& holder = MakeObject("stored", Vector3f(0.3f, 2.0f, 0));

    switch (which)
    {
        case kSettings:
        {
            PhysicsManager& settings = static_cast<PhysicsManager&>(*object);
            VELTO_FUZZ_CHECK(settings.m_SolverIterationCount >= 1 && settings.m_SolverIterationCount <= 100,
                             "solver iterations in 1..100");
            VELTO_FUZZ_CHECK(settings.GetDefaultContactOffset() > 0.0f, "the contact offset stays positive");
            // Every row, also past a short stored matrix, is read without leaving the array.
            for (int a = 0; a < 32; ++a)
                settings.GetIgnoreLayerCollision(a, (a * 7) % 32);
            floor.SetLayer(uint32_t(settings.m_LayerCollisionMatrix.size() % 32));
            SetManagerPtrByIndex(kPhysicsManagerSlot, &settings);
            settings.Awake(kDidLoadFromDisk);
            StepOnce();
            SetManagerPtrByIndex(kPhysicsManagerSlot, g_Settings);
            g_Settings->Awake(0);
            break;
        }
        case kMaterial:
        {
            PhysicMaterial& material = static_cast<PhysicMaterial&>(*object);
            material.Awake(kDidLoadFromDisk);
            const float given = material.GetClampedBounciness();
            VELTO_FUZZ_CHECK(!(given < 0.0f) && !(given > 1.0f), "the kit gets a bounciness in 0..1");
            box.QueryComponent<Collider>()->SetMaterial(&material);
            StepOnce();
            break;
        }
        case kRigidbody:
        {
            Rigidbody& rigidbody = static_cast<Rigidbody&>(*object);
            VELTO_FUZZ_CHECK(rigidbody.GetMass() >= 1e-7f, "mass at least 1e-7");
            Attach(holder, rigidbody);
            AddNew<TFuzzBoxCollider>(holder);
            // A stored mass above the range stays stored; the actor gets it clamped.
            VELTO_FUZZ_CHECK(rigidbody.GetActor() == nullptr ||
                                 (rigidbody.GetActor()->getMass() >= 1e-7f && rigidbody.GetActor()->getMass() <= 1e9f),
                             "the actor's mass in range");
            rigidbody.AddForce(Vector3f(1, 2, 3), rigidbody.GetConstraints() & 7);
            StepOnce();
            rigidbody.SetIsKinematic(!rigidbody.GetIsKinematic());
            StepOnce();
            break;
        }
        case kMeshCollider:
        {
            // Whatever mesh the record named, then the tetrahedron, convex or not, under a body
            // that turns kinematic: the concave refusals queue their messages for the step.
            MeshCollider& collider = static_cast<MeshCollider&>(*object);
            Rigidbody& body = AddNew<Rigidbody>(holder);
            Attach(holder, collider);
            StepOnce();
            collider.SetSharedMesh(g_Mesh);
            StepOnce();
            collider.SetConvex(!collider.GetConvex());
            body.SetIsKinematic(true);
            StepOnce();
            collider.SetIsTrigger(!collider.GetIsTrigger());
            holder.GetTransform().SetLocalScale(Vector3f(1, -2, 1));
            StepOnce();
            break;
        }
        default:
        {
            AddNew<Rigidbody>(holder);
            Attach(holder, static_cast<Collider&>(*object));
            StepOnce();
            static_cast<Collider&>(*object).SetIsTrigger(!static_cast<Collider&>(*object).GetIsTrigger());
            StepOnce();
            break;
        }
    }
    (void)boxBody;
    const bool component = which >= kRigidbody;
    DestroyGameObjectHierarchy(holder);
    DestroyGameObjectHierarchy(box);
    DestroyGameObjectHierarchy(floor);
    if (!component)
        DeleteObject(object);
    VELTO_FUZZ_CHECK(GetPhysicsScene()->getNbActors(PhysicsKit::kSelectRigidDynamic | PhysicsKit::kSelectRigidStatic) == 0,
                     "destroying the scene leaves no actor");
    return 0;
}
