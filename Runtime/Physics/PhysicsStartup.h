// The 3D module's classes kept linked into programs that make them by class identifier (tests,
// fuzz targets, benchmarks); they start with Physics2DStartup.h's StartClassSystemWithModules.
#pragma once

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Physics/PhysicsRegistration.h"

inline void LinkPhysicsClasses()
{
    KeepRegistrationsLinked({&RegisterClass_PhysicsManager, &RegisterClass_PhysicMaterial, &RegisterClass_Rigidbody,
                             &RegisterClass_Collider, &RegisterClass_MeshCollider, &RegisterModule_Physics});
}
