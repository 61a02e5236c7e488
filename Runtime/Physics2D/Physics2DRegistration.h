// The registration entries of the 2D module's classes and of the module itself, which the engine's
// lists of linked classes and modules reach by reference.
#pragma once

void RegisterClass_Physics2DSettings();
void RegisterClass_PhysicsMaterial2D();
void RegisterClass_Rigidbody2D();
void RegisterClass_Collider2D();
void RegisterClass_BoxCollider2D();
void RegisterClass_CircleCollider2D();
void RegisterClass_EdgeCollider2D();
void RegisterClass_PolygonCollider2D();
void RegisterModule_Physics2D();
