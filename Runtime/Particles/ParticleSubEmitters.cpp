// Sub-emitters: the per-frame tables of the systems a system's particles trigger at birth,
// collision and death, the triggers (recorded inside the jobs, carried out after them), and the
// collision messages sent from the completed collision-event list.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/Time/TimeManager.h"

// Packs the assigned systems of one kind to the front of out and returns their number. Each kind
// owns two neighbouring slots: kind 1 reads slots 2 and 3, and if only slot 3 resolves, its system
// lands in out[0] and the result is 1. Entries past the result stay unwritten, so a caller must
// not read them.
int SubModule::GetEmitters(int kind, ParticleSystem* out[2]) const
{
    if (kind < 0 || kind > 2)
        return 0;
    int n = 0;
    for (int k = 0; k < 2; ++k)
        if (ParticleSystem* system = subEmitters[kind * 2 + k].Get())
            out[n++] = system;
    return n;
}

// Packs in the same way over every slot, but clears out first, so unused entries are null. A
// position in out does not tell the kind, since an empty slot moves the later systems forward.
int SubModule::GetAllEmitters(ParticleSystem* out[kSubEmitterCount]) const
{
    int n = 0;
    for (int k = 0; k < kSubEmitterCount; ++k)
        out[k] = nullptr;
    for (int k = 0; k < kSubEmitterCount; ++k)
        if (ParticleSystem* system = subEmitters[k].Get())
            out[n++] = system;
    return n;
}

// Triggers calculate emission from the copies made here, so a change to a sub-emitter's emission
// or timing reaches them at the next build.
int ParticleSystem::BuildSubEmitterTables()
{
    int total = 0;
    for (int type = 0; type < 3; ++type)
    {
        m_SubEmitterTables[type].clear();
        ParticleSystem* systems[2];
        const int n = m_SubModule->GetEmitters(type, systems);
        for (int k = 0; k < n; ++k)
        {
            ParticleSystem& sub = *systems[k];
            // A system may name itself; without this test the flags below would stop its own
            // emission.
            if (&sub == this)
                continue;
            ParticleSystemRuntime& runtime = *sub.m_Runtime;
            // These writes change the named system itself, not the snapshot, so no job may be
            // working on that system during the build.
            runtime.stopEmitting = runtime.proceduralBlocked = runtime.isSubEmitter = true;
            SubEmitterSnapshot snapshot;
            snapshot.emission = sub.m_EmissionModule;
            snapshot.startLifetime = sub.m_InitialModule.startLifetime.scalar;
            snapshot.startDelay = sub.m_Settings->startDelay;
            // For a looping system the largest float removes any practical upper limit from the
            // age test in UpdateBirthSubEmitters.
            snapshot.duration = sub.m_Settings->looping ? FLT_MAX : sub.m_Settings->lengthInSec;
            snapshot.system = &sub;
            m_SubEmitterTables[type].push_back(std::move(snapshot));
            ++total;
        }
    }
    return total;
}

// Calculates the emission for one time window, then either emits at once or queues a record. The
// state is updated in place, which lets a caller carry the fraction on. The result is the count
// before limiting, and it is returned even when a full queue takes no record.
int64_t ParticleSystem::TriggerSubEmitter(ParticleEmissionState& state, int type, int index,
                                          ParticleSystemParticles& particles, size_t particle, float t0, float step,
                                          float length)
{
    if (type < 0 || type > 2 || index < 0 || size_t(index) >= m_SubEmitterTables[type].size())
        return 0;
    SubEmitterSnapshot& snapshot = m_SubEmitterTables[type][size_t(index)];
    ParticleSystemRuntime& runtime = *m_Runtime;
    Vector3f position = particles.position[particle];
    Vector3f velocity = particles.velocity[particle] + particles.moduleVelocity[particle];
    // Such a system keeps its particles in local space, while a record holds world space values.
    if (m_Settings->moveWithTransform)
    {
        position = runtime.localToWorld.MultiplyPoint3(position);
        velocity = runtime.localToWorld.MultiplyVector3(velocity);
    }
    int64_t total = 0, rateCount = 0;
    // The window stops at the end of the cycle: t0 4.95, step 0.1 and length 5 give 4.95 to 5, not
    // 5.05.
    EmissionModule::CalculateEmission(state, snapshot.emission, velocity, t0, std::min(length, t0 + step), step, length,
                                      total, rateCount);
    if (total <= 0)
        return 0;
    // Built after the calculation because it copies the interval and fraction left in state. The
    // 64-bit counts are limited before they are narrowed to 32 bits.
    PendingSubEmission record{state.m_EmitInterval,
                              state.m_ToEmitAccumulator,
                              position,
                              velocity,
                              type,
                              index,
                              int32_t(std::min<int64_t>(total, kMaxParticleCount)),
                              int32_t(std::min<int64_t>(rateCount, kMaxParticleCount)),
                              step,
                              t0,
                              0.0f};
    // Immediate emission goes to the other system's new-particle list. A deferred record waits for
    // ProcessPendingSubEmissions, and records beyond the capacity are dropped.
    if (!runtime.deferSubEmissions)
        EmitFromSubEmission(*snapshot.system, record, true);
    else if (m_PendingSubEmissions.size() < m_PendingSubEmissionCapacity)
        m_PendingSubEmissions.push_back(record);
    return total;
}

void ParticleSystem::KillParticle(ParticleSystemParticles& particles, size_t index)
{
    const int deaths = int(m_SubEmitterTables[kSubEmitterDeath].size());
    for (int k = 0; k < deaths; ++k)
    {
        // Each sub-emitter starts from a fresh state, with a window of 0 to 0.0001 in a cycle of
        // length 1, so no fraction passes from one death to another.
        ParticleEmissionState fresh;
        TriggerSubEmitter(fresh, kSubEmitterDeath, k, particles, index, 0.0f, 1e-4f, 1.0f);
    }
    // Removal comes last because the triggers read the position and velocity at index. A loop over
    // the particles must then visit the same index again.
    particles.KillParticle(index);
}

// Builds a matrix at the recorded position, turned along the recorded velocity, and appends the
// particles to one of the sub-emitter's two lists.
void ParticleSystem::EmitFromSubEmission(ParticleSystem& sub, const PendingSubEmission& record, bool intoNewParticles)
{
    if (record.emitTotal <= 0)
        return;
    const float speed = Magnitude(record.emitVelocity);
    // A nearly still particle has no usable direction, and the test also avoids dividing by zero.
    const Vector3f d = speed > 1e-5f ? record.emitVelocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    const float t = std::fabs(Dot(d, Vector3f(0.0f, 0.0f, 1.0f)));
    // The up vector shifts with the direction: motion along z gives t 1 and up (0, 1, 0), motion
    // along y gives t 0 and up (0, 0, 1).
    const Vector3f up = t * Vector3f(0.0f, 1.0f, 0.0f) + (1.0f - t) * Vector3f(0.0f, 0.0f, 1.0f);
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(d, up, rotation))
        rotation = Quaternionf::identity();
    Matrix4x4f matrix;
    matrix.SetTR(record.emitPosition, rotation);
    Vector3f velocity = record.emitVelocity;
    ParticleSystemRuntime& runtime = *sub.m_Runtime;
    const ParticleSystemSettings& settings = *sub.m_Settings;
    // Here the sub-emitter's own setting decides, not the parent's: both matrix and velocity move
    // from world space into its local space.
    if (settings.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(runtime.worldToLocal, matrix, local);
        matrix = local;
        velocity = runtime.worldToLocal.MultiplyVector3(velocity);
    }
    float time = record.emitTime;
    if (settings.looping)
        time = std::fmod(time, settings.lengthInSec);
    ParticleSystemParticles& target = intoNewParticles ? sub.m_NewParticles : sub.m_Particles;
    const size_t before = target.GetParticleCount();
    const int64_t cap = std::clamp<int64_t>(sub.m_InitialModule.maxNumParticles, 0, kMaxParticleCount);
    // With a cap of 100, 90 particles present and 30 requested, count is 100 and 10 are added. A
    // full list ends the call below.
    const size_t count = size_t(std::min<int64_t>(cap, int64_t(before) + record.emitTotal));
    if (count <= before)
        return;
    target.SetParticleCount(count);
    ParticleEmissionState state;
    state.m_EmitInterval = record.interval;
    state.m_ToEmitAccumulator = record.fraction;
    sub.InitializeParticles(target, before, record.emitRateCount, velocity, record.emitStep, time, 0, matrix, state);
    if (before == 0 && sub.IsGameObjectActive())
    {
        runtime.playing = runtime.stopEmitting = true;
        sub.AddToActiveList();
    }
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float s = timeManager ? timeManager->fixedTime.deltaTime : 0.0f;
    // The test also keeps the loop finite, since a zero step would never reduce age. An age of
    // 0.05 with a step of 0.02 runs two steps and drops the remainder.
    if (s > 1e-4f)
        for (float age = record.recordAge; age >= s; age -= s)
            sub.UpdateParticles(target, std::min(before, target.GetParticleCount()), s);
}

void ParticleSystem::ProcessPendingSubEmissions()
{
    if (m_PendingSubEmissions.empty())
        return;
    ParticleSystem* systems[3][2] = {};
    int counts[3];
    // The pointers are resolved again here instead of being taken from the tables, and an index
    // beyond the resolved count is skipped.
    for (int type = 0; type < 3; ++type)
        counts[type] = m_SubModule->GetEmitters(type, systems[type]);
    // Emitting may reach this system again (a sub-emitter that names its parent): work on a copy.
    std::vector<PendingSubEmission> records;
    records.swap(m_PendingSubEmissions);
    for (const PendingSubEmission& record : records)
    {
        const int type = record.subEmitterType;
        if (type < 0 || type > 2 || record.subEmitterIndex < 0 || record.subEmitterIndex >= counts[type])
            continue;
        ParticleSystem* sub = systems[type][record.subEmitterIndex];
        if (sub == nullptr || sub == this)
            continue;
        EmitFromSubEmission(*sub, record, false);
    }
}

void ParticleSystem::UpdateBirthSubEmitters(ParticleSystemParticles& particles, size_t first, size_t end, float dt)
{
    const std::vector<SubEmitterSnapshot>& births = m_SubEmitterTables[kSubEmitterBirth];
    const int accumulators = particles.GetSubEmitterAccumulatorCount();
    for (size_t i = 0; i < births.size(); ++i)
    {
        const SubEmitterSnapshot& snapshot = births[i];
        for (size_t j = first; j < end && j < particles.GetParticleCount(); ++j)
        {
            // This is the age at the start of the step: startLifetime 5, lifetime 4.5 and dt 0.1
            // give 0.4. A startDelay of 0.25 then leaves t at 0.15.
            const float age = std::max(particles.startLifetime[j] - particles.lifetime[j] - dt, 0.0f);
            const float t = age - snapshot.startDelay;
            if (!(t >= 0.0f && t < snapshot.duration))
                continue;
            ParticleEmissionState state;
            // The fraction is kept per particle and sub-emitter, so a low rate adds up over
            // several steps. Sub-emitters without an accumulator array begin each step from a new
            // state.
            if (int(i) < accumulators)
                state.m_ToEmitAccumulator = particles.subEmitterAccumulators[i][j];
            TriggerSubEmitter(state, kSubEmitterBirth, int(i), particles, j, t, dt, snapshot.duration);
            if (int(i) < accumulators)
                particles.subEmitterAccumulators[i][j] = state.m_ToEmitAccumulator;
        }
    }
}

void ParticleSystem::SendCollisionMessages()
{
    GameObject* own = GetGameObjectPtr();
    if (own == nullptr)
        return;
    // The list completed in this frame: the one before the swap.
    const dynamic_array<ParticleCollisionEvent>& events =
        m_Particles.collisionEvents[m_Particles.currentCollisionEventList ^ 1];
    // Only neighbouring repeats are merged: hits on A, A, B, A send messages for A, B and A.
    int32_t last = -1;
    for (const ParticleCollisionEvent& event : events)
    {
        const int32_t id = event.rigidBodyOrColliderInstanceID;
        if (id == last)
            continue;
        Object* object = DereferenceInstanceID(id);
        GameObject* hit = nullptr;
        if (Component* component = ObjectCast<Component>(object))
            hit = component->GetGameObjectPtr();
        else
            hit = ObjectCast<GameObject>(object);
        if (hit == nullptr)
            continue;
        // Set only after a game object was found, so an unresolved id does not count as the last
        // one. Both sides then get the same message, each carrying the other's game object.
        last = id;
        MessageData toSystem;
        toSystem.SetData(static_cast<const void*>(hit), GameObject::kClassID);
        own->SendEngineMessage(kOnParticleCollision, toSystem);
        MessageData toHit;
        toHit.SetData(static_cast<const void*>(own), GameObject::kClassID);
        hit->SendEngineMessage(kOnParticleCollision, toHit);
    }
}
