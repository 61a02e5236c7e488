// What the stored 3D physics fuzz target and its seed writer share: a box collider kind (the
// engine registers no concrete kind of its own here) and the start of the classes and the kit.
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStartup.h"
#include "Runtime/Physics2D/Physics2DStartup.h"

class TFuzzBoxCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(TFuzzBoxCollider, 272, Collider)
public:
    explicit TFuzzBoxCollider(MemoryLabel label) : Collider(label) {}
    ~TFuzzBoxCollider() override { Cleanup(); }
    void Create(Rigidbody* ignore) override
    {
        Cleanup();
        const Vector3f s = GetGameObject().GetTransform().GetLocalScale();
        AttachToActor(PhysicsKit::Geometry::Box(PhysicsKit::Vec3(0.5f * s.x, 0.5f * s.y, 0.5f * s.z)), ignore);
    }
    void ScaleChanged() override { ReCreate(); }
};

void RegisterClass_TimeManager();

inline void StartFuzzPhysics()
{
    KeepRegistrationsLinked({&RegisterClass_TimeManager});
    LinkPhysicsClasses();
    Object::RegisterClassCallbacks(TFuzzBoxCollider::kClassID, &TFuzzBoxCollider::RegisterClass, nullptr, nullptr,
                                   nullptr);
    StartClassSystemWithModules();
    // After the memory manager's start, which the workers read.
    CreateJobQueueWithWorkers(1);
}
