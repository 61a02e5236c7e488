// The registration entries of the 3D module's classes and of the module itself, which the engine's
// lists of linked classes and modules reach by reference.
#pragma once

void RegisterClass_PhysicsManager();
void RegisterClass_PhysicMaterial();
void RegisterClass_Rigidbody();
void RegisterClass_Collider();
void RegisterClass_MeshCollider();
void RegisterModule_Physics();

// The module's doors into the libraries below: after a scene load the manager is woken again, and
// particles fall with the manager's gravity.
void CreatePhysicsModule();
void DestroyPhysicsModule();
