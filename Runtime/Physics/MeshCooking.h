// Collision meshes from engine meshes: the triangles a mesh gives (strips converted, vertices
// welded), cooked by the kit into a MemoryStream and made into kit meshes; pre-cooked bytes read
// in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Mesh;
class Object;
class MemoryStream;

struct CollisionMeshData
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> remap;
};

// The name of a sub-mesh topology in messages.
const char* GetTopologyName(int topology);
// "Mesh asset path \"\" Mesh name \"...\"", after the owner's hierarchy path when it has one.
std::string GetMeshDescription(const Mesh& mesh, Object* owner = nullptr);
// False, with the message logged against the mesh (none for a mesh without vertices).
bool ExtractCollisionData(const Mesh& mesh, CollisionMeshData& data);
// Transform kind bit 4: an odd number of negative scale axes, cooked with flipped normals.
bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformKind,
                      MemoryStream& stream);
// A PhysicsKit::TriangleMesh (convex false) or PhysicsKit::ConvexMesh; null on failure.
void* CreateCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformKind);
void* CreateMeshFromCookedData(bool convex, const void* data, int32_t size);

// The process-wide cooking object; null before start-up or after a failed one.
PhysicsKit::Cooking* GetPhysicsCooking();
void SetPhysicsCooking(PhysicsKit::Cooking* cooking);
