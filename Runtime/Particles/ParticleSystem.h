// ParticleSystem (class 198): one particle effect on a game object: its particles, its own
// settings, its run-time state and its sixteen modules, advanced once per frame by a job of its
// own between the player loop's two particle hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/ColorModules.h"
#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/ForceModules.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/ModuleUpdates.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/Modules/SizeRotationModules.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemTypes.h"

class ParticleSystem;
struct ParticleRenderArrays;

// One sub-emitter system as a frame's triggers see it: a copy of its emission settings and the
// timing of its cycle.
struct SubEmitterSnapshot
{
    EmissionModule emission;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float duration = 0.0f; // its cycle length, or the largest float when it loops
    ParticleSystem* system = nullptr;
};

// A sub-emission recorded by a parent's job, carried out on the main thread after the jobs.
struct PendingSubEmission
{
    float interval;
    float fraction;
    Vector3f emitPosition; // world space
    Vector3f emitVelocity; // world space
    int32_t subEmitterType; // 0 birth, 1 collision, 2 death
    int32_t subEmitterIndex;
    int32_t emitTotal;
    int32_t emitRateCount;
    float emitStep;
    float emitTime;
    float recordAge;
};

// The list of active systems and the two job groups of a frame.
struct ParticleSystemManager
{
    ParticleSystemManager();
    dynamic_array<ParticleSystem*> activeEmitters;
    JobGroupRef collisionJobs;
    JobGroupRef updateJobs;
    bool jobsScheduled = false;
};
ParticleSystemManager* GetParticleSystemManagerPtr();

class ParticleSystem : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(ParticleSystem, 198, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit ParticleSystem(MemoryLabel label);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void SmartReset() override;
    void Deactivate(int deactivateMode) override;

    // Playback.
    void Play(bool autoPrewarm = true);
    void Stop();
    void Clear(bool refreshBounds = true);
    void Simulate(bool restart, float t);
    bool IsPlaying() const { return m_Runtime->playing; }
    bool IsStopped() const { return !m_Runtime->playing && m_Runtime->needsRestart; }
    bool IsPaused() const { return !m_Runtime->playing && !m_Runtime->needsRestart; }
    void OnBecameVisible();
    void OnBecameInvisible();
    bool IsProcedural() const;
    bool ComputeSupportsProcedural() const;
    // Script-facing changes; each blocks the closed form until the next restart or awake.
    float GetEmissionRate() const { return m_EmissionModule.rate.scalar; }
    void SetEmissionRate(float rate);
    void SetStartSpeed(float speed);
    void SetStartColor(const ColorRGBA& color);
    void SetGravityModifier(float modifier);

    // The frame update: the two hooks and the wait for every particle job.
    static void BeginUpdateAll();
    static void EndUpdateAll();
    static void SyncJobs();
    static void DistributeCollisionBudget();

    // One system's step (fixedStep: sub-steps of the fixed delta time).
    static void Update(ParticleSystem& system, ParticleSystemParticles& particles, bool fixedStep, bool closedForm,
                       int64_t collisionBudget, float frameDt);
    static float StepLength(bool fixedStep, float t);
    static int EstimateEmissionSteps(ParticleSystem& system, const ParticleSystemRuntime& runtime, bool fixedStep,
                                     float dt);

    // The active list.
    void AddToActiveList();
    void RemoveFromActiveList();
    int GetActiveIndex() const { return m_ActiveIndex; }

    size_t GetParticleCount() const { return m_Particles.GetParticleCount(); }
    ParticleSystemParticles& GetParticles() { return m_Particles; }
    ParticleSystemParticles& GetNewParticles() { return m_NewParticles; }
    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    ParticleSystemRuntime& GetRuntime() { return *m_Runtime; }
    const ParticleSystemRuntime& GetRuntime() const { return *m_Runtime; }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    int32_t GetCollisionBudget() const { return m_CollisionBudget; }
    float GetJobDeltaTime() const { return m_JobDeltaTime; }

    // Sub-emitters and collision messages.
    enum { kSubEmitterBirth = 0, kSubEmitterCollision = 1, kSubEmitterDeath = 2 };
    int GetSubEmitterSnapshotCount(int type) const
    {
        return type >= 0 && type < 3 ? int(m_SubEmitterTables[type].size()) : 0;
    }
    // The trigger of one sub-emitter for one particle; returns the particles it asks for.
    int64_t TriggerSubEmitter(ParticleEmissionState& state, int type, int index, ParticleSystemParticles& particles,
                              size_t particle, float t0, float step, float length);
    // Death triggers, then the last particle moves into index.
    void KillParticle(ParticleSystemParticles& particles, size_t index);
    static void EmitFromSubEmission(ParticleSystem& sub, const PendingSubEmission& record, bool intoNewParticles);
    void SendCollisionMessages();
    void SetPendingSubEmissionCapacity(size_t capacity) { m_PendingSubEmissionCapacity = capacity; }
    const std::vector<PendingSubEmission>& GetPendingSubEmissions() const { return m_PendingSubEmissions; }

    // Render time: the particles' colours and sizes copied into the arrays, then the colour,
    // size and sheet modules applied to [first, end) of particles.
    void RenderTimeModules(const ParticleSystemParticles& particles, ParticleRenderArrays& arrays, size_t first,
                           size_t end);
    // The sheet's tile counts, 1 and 1 while the sheet module is off.
    void GetTextureSheetTiles(int32_t& tilesX, int32_t& tilesY) const;

    // The matrix that takes module values into simulation space, when the two spaces differ.
    static bool GetModuleSpaceMatrix(bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                     Matrix4x4f& matrix);

private:
    template<class TransferFunction>
    void TransferModules(TransferFunction& transfer);

    static void UpdateJob(void* userData);
    void PreUpdate(bool fixedStep, float dt);
    void PostUpdate();
    void HandBoundsToRenderer();
    int BuildSubEmitterTables();
    void ProcessPendingSubEmissions();
    void UpdateBirthSubEmitters(ParticleSystemParticles& particles, size_t first, size_t end, float dt);
    void UpdateStep(ParticleSystemParticles& particles, size_t first, bool closedForm, float step);
    void UpdateParticles(ParticleSystemParticles& particles, size_t first, float step);
    void UpdateModules(ParticleSystemParticles& particles, size_t first, size_t end, float dt);
    void Integrate(ParticleSystemParticles& particles, size_t first, float dt);
    void Emit(ParticleSystemParticles& particles, int64_t rateCount, int64_t total, float t, float step, int remaining);
    void InitializeParticles(ParticleSystemParticles& particles, size_t first, int64_t rateCount,
                             const Vector3f& emitterVelocity, float step, float t, int remaining,
                             const Matrix4x4f& emissionMatrix, const ParticleEmissionState& emissionState);
    void MergeNewParticles();
    void UpdateBounds();
    void RecordPendingEmission(int64_t rateCount, int64_t total, float t, float step);
    void ProcessPendingEmissions();
    bool ComputePrewarmTime(float t, float& window);
    float GetLongestSubEmitterLifetime(float value, int depth) const;
    void RunSimulationSteps(float t, bool closedForm);
    Matrix4x4f GetEmissionMatrix() const;
    bool IsGameObjectActive() const;

    ParticleSystemParticles m_Particles;
    ParticleSystemParticles m_NewParticles;
    std::unique_ptr<ParticleSystemSettings> m_Settings;
    std::unique_ptr<ParticleSystemRuntime> m_Runtime;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ExternalForcesModule> m_ExternalForcesModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;
    dynamic_array<ParticleWindZone> m_WindZones{MemoryLabel::Particles};
    std::vector<SubEmitterSnapshot> m_SubEmitterTables[3];
    std::vector<PendingSubEmission> m_PendingSubEmissions;
    size_t m_PendingSubEmissionCapacity = 4096;
    float m_JobDeltaTime = 1.0f;
    int32_t m_CollisionQuality = 0;
    int32_t m_CollisionSkipInterval = 0;
    int32_t m_CollisionSkipCountdown = 0;
    int32_t m_CollisionBudget = 0;
    int32_t m_ActiveIndex = -1;
};

void RegisterClass_ParticleSystem();
