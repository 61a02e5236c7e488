// The collision module: planes given by transforms, or the physics world, with the budget and
// quality that decide how many particles collide with the world each frame.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Particles/CollisionCache.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemTypes.h"

class ParticleSystem;
class ParticleSystemParticles;

// What one particle's collision pass found.
struct ParticleCollisionResult
{
    Vector3f normal;
    float distance; // kNoCollision: nothing found
    bool exact;     // from a raycast of the particle's own movement in this step
    int32_t colliderInstanceID;
    int32_t rigidBodyOrColliderInstanceID;
};

// The layers the world collision hits, stored as a "BitField" node.
struct ParticleLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    enum { kPlaneCount = 6 };
    enum { kTypePlanes = 0, kTypeWorld = 1 };

    CollisionModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        for (int i = 0; i < kPlaneCount; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
    }
    void CheckConsistency()
    {
        dampen = ClampParticleValue(dampen, 0.0f, 1.0f);
        bounce = ClampParticleValue(bounce, 0.0f, 2.0f);
        energyLossOnCollision = ClampParticleValue(energyLossOnCollision, 0.0f, 1.0f);
        particleRadius = ClampParticleValue(particleRadius, 0.01f, 3.4e38f);
    }
    // World collision: any type other than planes.
    bool IsWorldCollision() const { return type != kTypePlanes; }

    static constexpr float kNoCollision = 3.4028235e38f;
    // The frame's planes in simulation space (main thread, before and after the jobs).
    void BuildPlanes(const ParticleSystemSettings& settings, ParticleSystemRuntime& runtime) const;
    static void FreePlanes(ParticleSystemRuntime& runtime) { runtime.collisionPlanes.clear(); }
    // Collides particles first .. count-1 of the step just integrated; kills through the system.
    void Update(ParticleSystem& system, const ParticleSystemSettings& settings, ParticleSystemRuntime& runtime,
                ParticleSystemParticles& particles, size_t first, float dt);
    CollisionCache& GetPlaneCache() { return m_PlaneCache; }

    int32_t type = kTypePlanes;
    PPtr<Transform> planes[kPlaneCount];
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    ParticleLayerMask collidesWith;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;

private:
    struct Pass
    {
        int64_t raycasts = 0;
        int64_t cacheLookups = 0;
        int64_t planeHits = 0;
    };
    void FindPlaneCollisions(const ParticleSystemRuntime& runtime, const ParticleSystemParticles& particles, size_t first,
                             ParticleCollisionResult* results, Pass& pass) const;
    void FindWorldCollisions(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
                             const ParticleSystemParticles& particles, size_t first, size_t windowStart, int64_t budget,
                             bool useCache, float dt, ParticleCollisionResult* results, Pass& pass);
    void FindCachedCollisions(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
                              const ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                              ParticleCollisionResult* results) const;
    void RespondToCollisions(ParticleSystem& system, const ParticleSystemSettings& settings,
                             ParticleSystemParticles& particles, size_t first, float dt,
                             dynamic_array<ParticleCollisionResult>& results);

    // Kept for the module's whole life.
    CollisionCache m_PlaneCache;
};
