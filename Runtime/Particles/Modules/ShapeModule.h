// The shape module: where a new particle starts and which way it moves (sphere, hemisphere,
// cone, box, mesh, circle or edge), with the cache of a mesh shape's vertices and triangles.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemTypes.h"

// Declares the shape module's settings, their stored form and the private mesh cache. The public
// fields are read and written by Transfer and brought into range by CheckConsistency.
// AwakeFromLoad must run before a mesh shape can emit, because it fills the cache that Start
// samples.
class ParticleSystem;

// The numbers are stored through the type field, so renumbering an entry would change the shape of
// existing data.
enum ParticleShapeType
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeSingleSidedEdge = 12,
    // Has to stay one above the last shape: CheckConsistency clamps type to this value minus 1.
    kShapeTypeCount = 13,
};

struct MeshShapeVertex
{
    Vector3f position;
    Vector3f normal;
    Color32 color;
};

// The 16-bit indices limit triangles to the first 65536 vertices; RebuildMeshCache leaves out
// triangles that reach beyond.
struct MeshShapeTriangle
{
    float area;
    uint16_t indices[3];
};

class ShapeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ShapeModule"; }
    ShapeModule();

    void Start(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
               ParticleSystemParticles& particles, const Matrix4x4f& emissionMatrix, size_t first);
    void CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& emitterScale, float a,
                                   float b) const;

    // Resolves the mesh reference and rebuilds the cache; the owner's jobs must not be running.
    void AwakeFromLoad(ParticleSystem* owner, const ParticleSystemSettings& settings);
    // Restarts the random sequence, so the next particles repeat it from the seed that
    // ResolveParticleSeed returns.
    void ResetSeed(const ParticleSystemSettings& settings) { random.SetSeed(ResolveParticleSeed(settings.randomSeed)); }
    void RebuildMeshCache();
    void DidDeleteMesh();
    void LeaveMeshUsers();
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
        // Needs both type and randomDirection to have been read, hence its place at the end. Cones
        // from version 1 data get random directions whatever was read for the flag.
        if (transfer.IsOldVersion(1) && type == kShapeCone)
            randomDirection = true;
    }

    const dynamic_array<MeshShapeVertex>& GetCachedVertices() const { return m_Vertices; }
    // Sorted from the largest area to the smallest.
    const dynamic_array<MeshShapeTriangle>& GetCachedTriangles() const { return m_Triangles; }
    float GetCachedTotalArea() const { return m_TotalArea; }

    int32_t type = kShapeCone;
    float radius = 1.0f;
    // In degrees from the axis to the side of the cone, 0 to 90.
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
    float arc = 360.0f;
    // For meshes: 0 starts at a vertex, 1 on a triangle's edge, 2 inside a triangle.
    int32_t placementMode = 0;
    PPtr<Mesh> m_Mesh;
    bool randomDirection = false;
    Rand random;

private:
    void PlaceParticle(const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t i,
                       const Matrix4x4f& emissionMatrix, Vector3f p, Vector3f d, bool randomize);
    void SampleMesh(Vector3f& p, Vector3f& d, Color32& c);
    void ConeDirection(float sinA, float cosA, float x, float y, bool randomize, Vector3f& d);

    // Not owned. Null makes a mesh shape emit nothing, whatever the arrays hold.
    Mesh* m_CachedMesh = nullptr;
    ParticleSystem* m_Owner = nullptr;
    dynamic_array<MeshShapeVertex> m_Vertices;
    dynamic_array<MeshShapeTriangle> m_Triangles;
    // The sum of the cached triangles' areas, which SampleMesh scales its draw by; it must change
    // together with m_Triangles.
    float m_TotalArea = 0.0f;
};
