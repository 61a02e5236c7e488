// The frame update of every active particle system (the two player-loop hooks, the jobs and the
// collision budget) and one system's simulation step: sub-steps, emission, modules, motion,
// deaths and bounds.
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Particles/ParticleRenderPass.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Advances the active particle systems once per frame in two halves. BeginUpdateAll prepares each
// system, shares out the collision budget and schedules one job per system; SyncJobs waits for
// those jobs and runs the post-updates, and EndUpdateAll sends collision messages and retires
// finished systems. Inside a job, Update scales the frame by the system's speed and UpdateStep
// cuts it into equal sub-steps, each of which moves the old particles before it emits new ones.
// Each job works on its own system, and PreUpdate must have filled the planes, wind zones and
// sub-emitter tables beforehand.
constexpr float kMaxSubStep = 0.03f;
constexpr float kMaxSimulatedFrame = 100.0f;
constexpr float kMinFrameDelta = 1e-4f;
constexpr int kStackJobEntries = 124;

// Without a time manager the result is 0, which lies below kMinFrameDelta and so makes
// BeginUpdateAll do nothing.
float FrameDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->dynamicTime.deltaTime : 0.0f;
}

// The fallback is not zero, because StepLength returns it as the step and a zero step would make
// Update give up.
float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->fixedTime.deltaTime : 0.02f;
}

int32_t ParticleRaycastBudget()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetLevelCount() == 0)
        return QualitySetting().particleRaycastBudget;
    return quality->GetCurrent().particleRaycastBudget;
}

// Job entries on the stack for the usual number of systems, in temporary memory beyond it.
struct JobEntryList
{
    JobListEntry local[kStackJobEntries];
    dynamic_array<JobListEntry> overflow{MemoryLabel::TempAlloc};
    int32_t count = 0;

    void Add(JobFunc function, void* userData)
    {
        // Data must return one unbroken array, so the entry after the 124th first copies the whole
        // local block to the overflow list. From then on the local block is out of date and Data
        // stops returning it.
        if (count == kStackJobEntries)
            overflow.assign(local, local + count);
        if (count < kStackJobEntries)
            local[count] = JobListEntry{function, userData};
        else
            overflow.push_back(JobListEntry{function, userData});
        ++count;
    }
    const JobListEntry* Data() const { return count > kStackJobEntries ? overflow.data() : local; }
};
} // namespace

float ParticleSystem::StepLength(bool fixedStep, float t)
{
    if (fixedStep)
        return FixedDeltaTime();
    if (t <= kMaxSubStep)
        return t;
    return t / std::ceil(t / kMaxSubStep);
}

void ParticleSystem::BeginUpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    const float dt = FrameDeltaTime();
    if (dt < kMinFrameDelta)
        return;
    dynamic_array<ParticleSystem*>& list = manager->activeEmitters;
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        if (!system.IsGameObjectActive())
        {
            // The index stays put after a removal, because the slot may now hold a system that has
            // not been looked at. Moving on would leave that one unprepared for this frame.
            system.RemoveFromActiveList();
            continue;
        }
        // Sub-emissions reach into other systems, whose jobs may be running at the same time, so
        // they are to be collected during the job and carried out in PostUpdate.
        system.m_Runtime->deferSubEmissions = true;
        system.PreUpdate(false, dt);
        ++i;
    }
    manager->jobsScheduled = true;
    // Runs after the whole preparation loop, since the shares depend on the final list and on
    // particle counts that include the particles PreUpdate has just merged.
    DistributeCollisionBudget();

    JobEntryList collisionEntries;
    JobEntryList updateEntries;
    for (ParticleSystem* system : list)
    {
        system->m_JobDeltaTime = dt;
        (system->m_CollisionModule->enabled ? collisionEntries : updateEntries).Add(&UpdateJob, system);
    }
    ScheduleJobList(manager->collisionJobs, collisionEntries.Data(), collisionEntries.count, JobGroupRef(),
                    kJobScheduleStartImmediately);
    ScheduleJobList(manager->updateJobs, updateEntries.Data(), updateEntries.count, JobGroupRef(),
                    kJobScheduleStartImmediately);
    if (!manager->collisionJobs.IsNull())
        WaitForJobGroup(manager->collisionJobs);
}

void ParticleSystem::UpdateJob(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    Update(system, system.m_Particles, false, false, system.m_CollisionBudget, system.m_JobDeltaTime);
}

// Safe to call more than once in a frame: with no jobs scheduled it returns at once. Code that
// needs finished particles calls this first, and the post-updates then run on the calling thread,
// after both groups are done and never alongside a job.
void ParticleSystem::SyncJobs()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr || !manager->jobsScheduled)
        return;
    if (!manager->updateJobs.IsNull())
        WaitForJobGroup(manager->updateJobs);
    if (!manager->collisionJobs.IsNull())
        WaitForJobGroup(manager->collisionJobs);
    if (FrameDeltaTime() < kMinFrameDelta)
        return;
    // Cleared first: the post-update may reach code that waits for the jobs again.
    manager->jobsScheduled = false;
    for (size_t i = 0; i < manager->activeEmitters.size(); ++i)
        manager->activeEmitters[i]->PostUpdate();
}

void ParticleSystem::EndUpdateAll()
{
    SyncJobs();
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = manager->activeEmitters;
    for (ParticleSystem* system : list)
        if (system->IsGameObjectActive() && system->m_CollisionModule->collisionMessages)
        {
            ParticleSystemParticles& particles = system->m_Particles;
            // Flips between list 0 and list 1 and empties the one now current. The events of the
            // finished frame stay in the other list while new ones are written to the cleared one.
            particles.currentCollisionEventList ^= 1;
            particles.collisionEvents[particles.currentCollisionEventList].clear();
            system->SendCollisionMessages();
        }
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        ParticleSystemRuntime& runtime = *system.m_Runtime;
        // All three conditions matter. An empty system that may still emit is only between
        // particles, and one that has stopped emitting must stay until its last particle dies. The
        // messages are sent in the loop before, so a system retiring this frame still delivers its
        // own.
        if (system.GetParticleCount() == 0 && runtime.playing && runtime.stopEmitting)
        {
            runtime.playing = false;
            system.RemoveFromActiveList();
            continue;
        }
        ++i;
    }
}

// Shares the raycasts of one frame among the systems that collide with the world. Quality 0 is
// outside the sharing and gets one per particle. The others first receive equal shares, then the
// unused part goes out in list order, so an earlier system can take all that is left.
void ParticleSystem::DistributeCollisionBudget()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = manager->activeEmitters;
    int32_t budgeted = 0;
    for (ParticleSystem* system : list)
    {
        const CollisionModule& collision = *system->m_CollisionModule;
        const int32_t q = collision.quality;
        if (q != system->m_CollisionQuality)
        {
            // Both the interval and the countdown are set when the quality changes, so a system
            // switched to quality 2 first sits out four calls. For other qualities both are 0 and
            // the system is eligible every time.
            system->m_CollisionSkipInterval = system->m_CollisionSkipCountdown = q == 2 ? 4 : 0;
            system->m_CollisionQuality = q;
        }
        system->m_CollisionBudget = 0;
        const bool eligible = system->IsGameObjectActive() && collision.enabled && collision.type == 1 &&
                              system->m_CollisionSkipCountdown == 0;
        if (!eligible)
            continue;
        if (q == 0)
            system->m_CollisionBudget = int32_t(system->GetParticleCount());
        else
            ++budgeted;
    }
    auto isBudgeted = [](const ParticleSystem& system) {
        const CollisionModule& collision = *system.m_CollisionModule;
        return system.IsGameObjectActive() && collision.enabled && collision.type == 1 &&
               system.m_CollisionSkipCountdown == 0 && collision.quality != 0;
    };
    if (budgeted >= 1)
    {
        int32_t remaining = ParticleRaycastBudget();
        // A budget smaller than the number of systems gives a share of 0. With 2 rays for three
        // systems the first pass hands out nothing, and the second gives both rays to the first
        // system that has particles.
        const int32_t share = std::max(remaining / budgeted, 0);
        for (ParticleSystem* system : list)
            if (isBudgeted(*system))
            {
                const int32_t given = std::min<int64_t>(share, int64_t(system->GetParticleCount()));
                system->m_CollisionBudget = given;
                remaining = std::max(remaining - given, 0);
            }
        for (ParticleSystem* system : list)
            if (isBudgeted(*system))
            {
                const int64_t more =
                    std::min<int64_t>(int64_t(system->GetParticleCount()) - system->m_CollisionBudget, remaining);
                system->m_CollisionBudget += int32_t(more);
                remaining -= int32_t(more);
            }
    }
    // Runs for every listed system, even one that was not eligible, and only after both passes:
    // isBudgeted reads the countdown, so changing it earlier would make the passes disagree about
    // who takes part.
    for (ParticleSystem* system : list)
    {
        if (system->m_CollisionSkipCountdown != 0)
            --system->m_CollisionSkipCountdown;
        else
            system->m_CollisionSkipCountdown = system->m_CollisionSkipInterval;
    }
}

int ParticleSystem::EstimateEmissionSteps(ParticleSystem& system, const ParticleSystemRuntime& runtime,
                                          bool fixedStep, float dt)
{
    const float step = StepLength(fixedStep, dt);
    int64_t d = int64_t(system.GetParticleCount());
    // Written as a negated comparison so that a step that is not a number also ends here. Such a
    // step, or one longer than the time, leaves only the live particles plus five to count, cut
    // off at 2^30.
    if (!(step >= 1e-5f) || step > dt)
        return int(std::min<int64_t>(5 + d, 1 << 30));
    const ParticleSystemSettings& settings = *system.m_Settings;
    // The calculation updates the emission state it is given, so the estimate works on a scratch
    // one and leaves the system's own remainder alone.
    ParticleEmissionState scratch;
    int64_t estimate = 0;
    float f = runtime.time;
    float g = dt;
    do
    {
        g -= step;
        const float l = f + (dt - g);
        const float m = settings.looping ? std::fmod(l, settings.lengthInSec) : std::min(settings.lengthInSec, l);
        const float o = settings.looping ? step : m - f;
        if (system.m_EmissionModule.enabled)
        {
            int64_t total = 0, rateCount = 0;
            EmissionModule::CalculateEmission(scratch, system.m_EmissionModule, runtime.emitterVelocity, f, m, o,
                                              settings.lengthInSec, total, rateCount);
            d += total;
        }
        estimate += d;
        f = m;
    } while (g >= step && estimate < (1 << 30));
    return int(std::min<int64_t>(estimate + 5 + d, 1 << 30));
}

void ParticleSystem::PreUpdate(bool, float dt)
{
    ParticleSystemRuntime& runtime = *m_Runtime;
    // Taken before the matrix is overwritten, as the emitter's velocity is the difference between
    // the two positions.
    const Vector3f oldPosition = runtime.localToWorld.GetPosition();
    if (Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
    {
        runtime.localToWorld.SetTR(transform->GetPosition(), transform->GetRotation());
        InvertMatrix4x4General3D(runtime.localToWorld, runtime.worldToLocal);
        runtime.emitterScale = transform->GetWorldScaleLossy();
    }
    // A system that moves with its transform is simulated in local space, where the emitter stands
    // still, so its velocity is zero. Otherwise an emitter going from x = 1 to x = 3 in 0.1 s gets
    // 20. The check on dt also keeps the division away from tiny values.
    if (runtime.playing && dt > kMinFrameDelta)
        runtime.emitterVelocity = m_Settings->moveWithTransform
                                      ? Vector3f(0.0f, 0.0f, 0.0f)
                                      : (runtime.localToWorld.GetPosition() - oldPosition) / dt;
    MergeNewParticles();
    if (m_RotationModule->enabled || m_RotationBySpeedModule->enabled)
    {
        // Both lists are switched on together, since new particles are later appended to the main
        // list.
        m_Particles.EnableAngularVelocity();
        m_NewParticles.EnableAngularVelocity();
    }
    for (std::vector<SubEmitterSnapshot>& table : m_SubEmitterTables)
        table.clear();
    if (m_SubModule->enabled)
    {
        BuildSubEmitterTables();
        const int births = m_SubModule->GetEmitterCount(kSubEmitterBirth);
        m_Particles.SetSubEmitterAccumulatorCount(births);
        m_NewParticles.SetSubEmitterAccumulatorCount(births);
    }
    if (m_CollisionModule->enabled)
        m_CollisionModule->BuildPlanes(*m_Settings, runtime);
    if (m_ExternalForcesModule->enabled)
    {
        const TimeManager* time = GetTimeManagerPtr();
        PrepareWindZones(m_WindZones, time ? time->dynamicTime.currentTime + time->levelLoadOffset : 0.0);
    }
}

// Takes over what the job could not do itself. New particles are merged before the collected
// sub-emissions are carried out, and the wind zones, planes and tables of the frame are dropped
// before the next PreUpdate fills them again.
void ParticleSystem::PostUpdate()
{
    MergeNewParticles();
    ProcessPendingSubEmissions();
    m_WindZones.clear();
    CollisionModule::FreePlanes(*m_Runtime);
    for (std::vector<SubEmitterSnapshot>& table : m_SubEmitterTables)
        table.clear();
    HandBoundsToRenderer();
}

void ParticleSystem::HandBoundsToRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    ParticleSystemRenderer* renderer =
        gameObject ? static_cast<ParticleSystemRenderer*>(gameObject->FindComponentExact(ParticleSystemRenderer::kClassID))
                   : nullptr;
    if (renderer == nullptr)
        return;
    const Transform& transform = gameObject->GetTransform();
    // Built without the scale, to match how PreUpdate builds the system's own localToWorld. A
    // scaled matrix here would give the renderer a box in a different space.
    Matrix4x4f rendererToWorld;
    rendererToWorld.SetTR(transform.GetPosition(), transform.GetRotation());
    MinMaxAABB box;
    CalculateRendererBounds(*this, box, true, rendererToWorld);
    renderer->SetLocalAABB(AABB(box));
}

// Particles simulated in local space need no placing and get the default matrix, while those in
// world space are placed by the object's matrix at the moment of emission.
Matrix4x4f ParticleSystem::GetEmissionMatrix() const
{
    return m_Settings->moveWithTransform ? Matrix4x4f() : m_Runtime->localToWorld;
}

void ParticleSystem::Update(ParticleSystem& system, ParticleSystemParticles& particles, bool fixedStep,
                            bool closedForm, int64_t collisionBudget, float frameDt)
{
    ParticleSystemSettings& settings = *system.m_Settings;
    ParticleSystemRuntime& runtime = *system.m_Runtime;
    runtime.collisionBudget = collisionBudget;
    // At most 100 s of simulation per frame: a stored speed near the float limit would otherwise
    // ask for sub-steps that never end (the remaining time no longer shrinks by a step).
    const float simDt = std::min(std::max(settings.speed, 0.0f) * frameDt, kMaxSimulatedFrame);
    const float step = StepLength(fixedStep, simDt);
    // Returns before the bounds as well as the steps, so a system at speed 0 keeps its last box.
    // The comparison is negated so that a step that is not a number returns too.
    if (!(step >= 1e-5f))
        return;
    if (runtime.playing)
    {
        runtime.accumulatedTime += simDt;
        EmissionModule& emission = system.m_EmissionModule;
        // Distance emission is worked out once for the whole frame, because the emitter's movement
        // is known per frame and not per sub-step. UpdateStep skips this type for that reason, or
        // its particles would be emitted twice.
        if (emission.type == EmissionModule::kEmissionTypeDistance && !runtime.stopEmitting)
        {
            const float t0 = runtime.time;
            float t1 = runtime.accumulatedTime + runtime.time;
            t1 = settings.looping ? std::fmod(t1, settings.lengthInSec) : std::min(t1, settings.lengthInSec);
            int64_t total = 0, rateCount = 0;
            if (emission.enabled)
                EmissionModule::CalculateEmission(runtime.emissionState, emission, runtime.emitterVelocity, t0, t1,
                                                  simDt, settings.lengthInSec, total, rateCount);
            system.Emit(particles, rateCount, total, t1, simDt, 0);
        }
        system.UpdateStep(particles, 0, closedForm, step);
        if (closedForm)
            system.ProcessPendingEmissions();
    }
    system.UpdateBounds();
}

void ParticleSystem::UpdateStep(ParticleSystemParticles& particles, size_t first, bool closedForm, float step)
{
    ParticleSystemSettings& settings = *m_Settings;
    ParticleSystemRuntime& runtime = *m_Runtime;
    if (runtime.delayRemaining > 0.0f)
    {
        // Time beyond the delay is kept and simulated at once. With 0.2 s of delay and 0.4 s
        // accumulated, d is -0.2, so the delay ends and 0.2 s remain for stepping.
        const float d = runtime.delayRemaining - runtime.accumulatedTime;
        runtime.accumulatedTime = d > 0.0f ? 0.0f : -d;
        runtime.delayRemaining = std::max(d, 0.0f);
    }
    if (!(runtime.accumulatedTime >= step))
        return;
    // The number of steps that follow the first one. For 0.1 s in steps of 0.025 it is 3, and the
    // emitting steps pass on 3, 2, 1 and 0. The limit of 1e15 keeps the conversion to an integer
    // in range.
    const int64_t stepCount = int64_t(std::min(double(runtime.accumulatedTime) / step, 1e15)) - 1;
    int64_t n = 0;
    const float length = settings.lengthInSec;
    while (runtime.accumulatedTime >= step)
    {
        const float t0 = runtime.time;
        runtime.time += step;
        // One subtraction covers an ordinary wrap, such as 5.02 to 0.02 with a length of 5. The
        // fmod is for a step longer than the whole cycle. Either way the loop count goes up by
        // one.
        if (settings.looping && runtime.time > length)
        {
            runtime.time -= length;
            if (runtime.time > length)
                runtime.time = std::fmod(runtime.time, length);
            runtime.loopCount += 1;
        }
        if (!settings.looping)
            runtime.time = std::min(length, runtime.time);
        const float t1 = runtime.time;
        // Set before the emission below, so the step that reaches the end of a one-shot cycle
        // emits nothing more. The system keeps stepping until its particles are gone.
        if (!settings.looping && t1 >= length)
            runtime.needsRestart = runtime.stopEmitting = true;

        // A collected sub-emission is carried out only after the job, so it has to age along with
        // the steps in between.
        for (PendingSubEmission& pending : m_PendingSubEmissions)
            pending.recordAge += step;
        if (closedForm)
            for (PendingEmission& pending : runtime.pendingEmissions)
                pending.age += step;
        else
            UpdateParticles(particles, first, step);

        if (m_EmissionModule.type != EmissionModule::kEmissionTypeDistance && !runtime.stopEmitting)
        {
            int64_t total = 0, rateCount = 0;
            if (m_EmissionModule.enabled)
                EmissionModule::CalculateEmission(runtime.emissionState, m_EmissionModule, runtime.emitterVelocity, t0,
                                                  t1, step, length, total, rateCount);
            if (closedForm)
                RecordPendingEmission(rateCount, total, t1, step);
            else
                Emit(particles, rateCount, total, t1, step, int(std::clamp<int64_t>(stepCount - n, 0, 1 << 30)));
        }
        runtime.accumulatedTime -= step;
        MergeNewParticles();
        if (!closedForm && runtime.accumulatedTime >= step && m_ExternalForcesModule->enabled)
            UpdateBounds();
        ++n;
    }
}

// Modules set the velocities first and Integrate then uses them. Collision comes last because it
// has to look at where the particles ended up. The count is read again after Integrate, which may
// have removed some.
void ParticleSystem::UpdateParticles(ParticleSystemParticles& particles, size_t first, float step)
{
    UpdateModules(particles, first, particles.GetParticleCount(), step);
    Integrate(particles, first, step);
    if (m_SubModule->enabled)
        UpdateBirthSubEmitters(particles, first, particles.GetParticleCount(), step);
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(*this, *m_Settings, *m_Runtime, particles, first, step);
}

// The order matters: the clamp runs after velocity and forces so that it acts on their result, and
// rotation by speed runs last so that it sees the clamped speed. InitializeParticles also calls
// this for one particle at a time, with its own short dt.
void ParticleSystem::UpdateModules(ParticleSystemParticles& particles, size_t first, size_t end, float dt)
{
    ParticleSystemSettings& settings = *m_Settings;
    ParticleSystemRuntime& runtime = *m_Runtime;
    m_InitialModule.Update(settings, runtime, particles, first, end, dt);
    if (m_RotationModule->enabled)
        UpdateRotationModule(*m_RotationModule, particles, first, end);
    if (m_VelocityModule->enabled)
        UpdateVelocityModule(*m_VelocityModule, settings, runtime, particles, first, end);
    if (m_ForceModule->enabled)
        UpdateForceModule(*m_ForceModule, settings, runtime, particles, first, end, dt);
    if (m_ExternalForcesModule->enabled)
        UpdateExternalForcesModule(*m_ExternalForcesModule, settings, runtime, m_WindZones, particles, first, end, dt);
    if (m_ClampVelocityModule->enabled)
        UpdateClampVelocityModule(*m_ClampVelocityModule, settings, runtime, particles, first, end);
    if (m_RotationBySpeedModule->enabled)
        UpdateRotationBySpeedModule(*m_RotationBySpeedModule, particles, first, end);
}

void ParticleSystem::Integrate(ParticleSystemParticles& particles, size_t first, float dt)
{
    for (size_t i = first; i < particles.GetParticleCount();)
    {
        particles.lifetime[i] -= dt;
        // A lifetime of exactly 0 survives until the next step. After a kill the index is not
        // advanced, because the slot may hold another particle whose lifetime has not been reduced
        // yet.
        if (particles.lifetime[i] < 0.0f)
            KillParticle(particles, i);
        else
            ++i;
    }
    // Count and pointers are taken only after the deaths, since the kills change how many
    // particles there are.
    const size_t count = particles.GetParticleCount();
    Vector3f* position = particles.position.data();
    const Vector3f* velocity = particles.velocity.data();
    const Vector3f* moduleVelocity = particles.moduleVelocity.data();
    for (size_t i = first; i < count; ++i)
        position[i] += (velocity[i] + moduleVelocity[i]) * dt;
    if (particles.hasAngularVelocity)
        for (size_t i = first; i < count; ++i)
            particles.rotation[i] += particles.angularVelocity[i] * dt;
}

void ParticleSystem::Emit(ParticleSystemParticles& particles, int64_t rateCount, int64_t total, float t, float step,
                          int remaining)
{
    if (total <= 0)
        return;
    const size_t oldCount = particles.GetParticleCount();
    // The stored maximum may be negative or huge, so it is brought into 0 to one million first.
    const int64_t cap = std::clamp<int64_t>(m_InitialModule.maxNumParticles, 0, kMaxParticleCount);
    const size_t newCount = size_t(std::min<int64_t>(cap, int64_t(oldCount) + total));
    particles.SetParticleCount(newCount);
    // If the cap was lowered below the live count, newCount is smaller than oldCount and the list
    // has just been cut. The smaller of the two then leaves nothing to initialise, instead of an
    // index past the end.
    InitializeParticles(particles, std::min(newCount, oldCount), rateCount, m_Runtime->emitterVelocity, step, t,
                        remaining, GetEmissionMatrix(), m_Runtime->emissionState);
}

void ParticleSystem::InitializeParticles(ParticleSystemParticles& particles, size_t first, int64_t rateCount,
                                         const Vector3f& emitterVelocity, float step, float t, int remaining,
                                         const Matrix4x4f& emissionMatrix, const ParticleEmissionState& emissionState)
{
    ParticleSystemSettings& settings = *m_Settings;
    ParticleSystemRuntime& runtime = *m_Runtime;
    m_InitialModule.Start(settings, runtime, particles, first, emissionMatrix, t);
    if (m_ShapeModule.enabled)
        m_ShapeModule.Start(settings, runtime, particles, emissionMatrix, first);
    const float n = t / settings.lengthInSec;
    const Vector3f inherited = m_InitialModule.inheritVelocity * emitterVelocity;
    for (size_t i = first; i < particles.GetParticleCount(); ++i)
    {
        // Scales the velocity that the start and shape modules left, so it must come after both.
        // The inherited part is added afterwards and is thus not multiplied by the start speed.
        // The random value depends on the particle's seed, so the same seed gives the same speed.
        particles.velocity[i] *=
            m_InitialModule.startSpeed.Evaluate(n, ParticleRandom01(particles.particleSeed[i], kStartSpeedRandomOffset));
        particles.velocity[i] += inherited;
    }
    for (size_t i = first; i < particles.GetParticleCount();)
    {
        const int64_t k = int64_t(i - first);
        float o = 0.0f;
        // The first rateCount particles come from the continuous rate and are spread over the
        // step; the rest are burst particles and keep 0. With a remainder of 0.2 and an interval
        // of 0.5, particles 0 and 1 get 0.1 and 0.6, which in a step of 0.025 s are ages of 0.0025
        // s and 0.015 s.
        if (k < rateCount)
            o = std::clamp((float(k) + emissionState.m_ToEmitAccumulator) * emissionState.m_EmitInterval, 0.0f, 1.0f);
        const float a = o * step;
        UpdateModules(particles, i, i + 1, a);
        // The matrix holds the emitter's place at the end of the frame, so the particle is moved
        // back to where the emitter was at its birth. With o = 0.1, three steps to go, a step of
        // 0.025 s and a speed of 4, that is 3.1 * 0.025 * 4 = 0.31.
        particles.position[i] -= ((o + float(remaining)) * step) * emitterVelocity;
        particles.lifetime[i] -= a;
        // A lifetime shorter than the catch-up time means the particle died within the step that
        // emitted it, so it is removed before it can move or give birth to others.
        if (particles.lifetime[i] < 0.0f)
        {
            KillParticle(particles, i);
            continue;
        }
        particles.position[i] += (o * step) * (particles.velocity[i] + particles.moduleVelocity[i]);
        if (particles.hasAngularVelocity)
            particles.rotation[i] += o * particles.angularVelocity[i] * step;
        if (m_SubModule->enabled)
            UpdateBirthSubEmitters(particles, i, i + 1, a);
        ++i;
    }
}

// Empties the list of new particles into the main one. The main list is grown first, so that
// Append has room from the old end on. With nothing added it returns early, which makes it cheap
// to call after each sub-step.
void ParticleSystem::MergeNewParticles()
{
    const size_t added = m_NewParticles.GetParticleCount();
    if (added == 0)
        return;
    const size_t at = m_Particles.GetParticleCount();
    m_Particles.SetParticleCount(at + added);
    m_Particles.Append(m_NewParticles, at, m_Particles.hasRotationAxis, m_Particles.numSubEmitterAccumulators > 0);
    m_NewParticles.SetParticleCount(0);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemRuntime& runtime = *m_Runtime;
    const size_t count = m_Particles.GetParticleCount();
    if (count == 0)
    {
        // Without this an empty system would keep the box of its last particles, and the branch
        // for positions below reads particle 0, which must exist.
        runtime.boundsMin = runtime.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    Vector3f lo, hi;
    if (IsProcedural())
    {
        const float L = m_InitialModule.startLifetime.GetMinMax().second;
        const std::pair<float, float> speed = m_InitialModule.startSpeed.GetMinMax();
        lo = hi = Vector3f(0.0f, 0.0f, 0.0f);
        // The range always includes 0, the place of birth. A lifetime of 0.5 s with speeds of -1
        // to 2 gives z from -0.5 to 1.
        lo.z = std::min({0.0f, L * speed.first, L * speed.second});
        hi.z = std::max({0.0f, L * speed.first, L * speed.second});
        if (m_ShapeModule.enabled)
        {
            Vector3f shapeMin, shapeMax;
            m_ShapeModule.CalculateProceduralBounds(shapeMin, shapeMax, runtime.emitterScale, L * speed.first,
                                                    L * speed.second);
            for (int axis = 0; axis < 3; ++axis)
            {
                lo[axis] = std::min(lo[axis], shapeMin[axis]);
                hi[axis] = std::max(hi[axis], shapeMax[axis]);
            }
        }
        for (int module = 0; module < 2; ++module)
        {
            const bool velocity = module == 0;
            if (!(velocity ? m_VelocityModule->enabled : m_ForceModule->enabled))
                continue;
            MinMaxCurve* const curves[3] = {velocity ? &m_VelocityModule->x : &m_ForceModule->x,
                                            velocity ? &m_VelocityModule->y : &m_ForceModule->y,
                                            velocity ? &m_VelocityModule->z : &m_ForceModule->z};
            Vector3f moduleLo, moduleHi;
            CalculateAxesProceduralBounds(curves, !velocity,
                                          velocity ? m_VelocityModule->inWorldSpace : m_ForceModule->inWorldSpace,
                                          runtime.localToWorld, L, moduleLo, moduleHi);
            // Limited to zero because a newborn has not been moved by the module yet. If a module
            // only pushes from 2 to 6, adding 2 to the lower side would cut off the young
            // particles.
            lo += Min(moduleLo, Vector3f(0.0f, 0.0f, 0.0f));
            hi += Max(moduleHi, Vector3f(0.0f, 0.0f, 0.0f));
        }
        // The distance fallen from rest over the longest lifetime, half the acceleration times the
        // time squared: -10 for 2 s gives -20. It widens only the side it points to.
        const Vector3f drop = 0.5f * m_InitialModule.GetGravity(*m_Settings, runtime) * (L * L);
        for (int axis = 0; axis < 3; ++axis)
            (drop[axis] > 0.0f ? hi[axis] : lo[axis]) += drop[axis];
    }
    else
    {
        lo = hi = m_Particles.position[0];
        auto grow = [&](const Vector3f& p) {
            for (int axis = 0; axis < 3; ++axis)
            {
                lo[axis] = std::min(lo[axis], p[axis]);
                hi[axis] = std::max(hi[axis], p[axis]);
            }
        };
        for (size_t i = 1; i < count; ++i)
            grow(m_Particles.position[i]);
        // Stretched particles also reach back to their tails.
        const ParticleSystemRenderer* renderer = GetGameObjectPtr()
                                                     ? static_cast<const ParticleSystemRenderer*>(
                                                           GetGameObjectPtr()->FindComponentExact(ParticleSystemRenderer::kClassID))
                                                     : nullptr;
        if (renderer && renderer->GetRenderMode() == kParticleRenderStretch)
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = m_Particles.velocity[i] + m_Particles.moduleVelocity[i];
                const float speed2 = SqrMagnitude(v);
                // A particle almost at rest is left out, so the length is not divided by a speed
                // close to zero, which would blow up the box.
                if (speed2 > 1e-5f)
                {
                    const float k = renderer->GetVelocityScale() +
                                    renderer->GetLengthScale() * m_Particles.size[i] / std::sqrt(speed2);
                    grow(m_Particles.position[i] - k * m_Particles.velocity[i]);
                }
            }
    }
    // Positions are centres, so the box needs room for the particle's size. The largest start size
    // is multiplied by the peaks of the size curves that are on: size 2 with a peak of 0.5 gives 2
    // * 0.71 * 0.5 = 0.71. A larger size already seen takes precedence.
    float s = m_InitialModule.startSize.GetMinMax().second * 0.71f;
    if (m_SizeModule->enabled)
        s *= m_SizeModule->curve.GetMinMax().second;
    if (m_SizeBySpeedModule->enabled)
        s *= m_SizeBySpeedModule->curve.GetMinMax().second;
    const float margin = std::max(s, runtime.maxSizeSeen);
    runtime.boundsMin = lo - Vector3f(margin, margin, margin);
    runtime.boundsMax = hi + Vector3f(margin, margin, margin);
}
