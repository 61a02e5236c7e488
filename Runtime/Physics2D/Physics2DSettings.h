// Physics2DSettings (class 19, manager slot 16): the project's 2D world settings: gravity, the
// solver's iteration counts and tolerances, the layer collision matrix, the default material and
// the query and callback switches. Its class initialisation makes the 2D world.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"

class PhysicsMaterial2D;

class Physics2DSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(Physics2DSettings, 19, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum { kLayerCount = 32 };
    // A stored count beyond this would stall every step.
    enum { kMaxIterations = 1000 };

    explicit Physics2DSettings(MemoryLabel label);

    static void InitializeClass();
    static void CleanupClass();

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Whether the two layers do not collide; false with an error for a layer outside 0-31.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetIgnoreLayerCollision(int layerA, int layerB, bool ignore);

    void ApplyGravity();
    // The tolerances that this Box2D takes at run time: the velocity threshold, per fixture. The
    // others are build-time constants of the library (Box2DLayer.h) and are only stored.
    void ApplySolverSettings();

    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_RaycastsHitTriggers;
    bool m_RaycastsStartInColliders;
    bool m_ChangeStopsCallbacks;
    // 32 entries after every read; entry i has bit j set when layers i and j collide.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;

private:
    void SetDefaults();
    void FillLayerMatrix();
};

Physics2DSettings& GetPhysics2DSettings();
Physics2DSettings* GetPhysics2DSettingsPtr();

void RegisterClass_Physics2DSettings();
