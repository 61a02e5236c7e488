// Playback of a particle system: play, stop, clear, fast-forward (prewarm and catching up), the
// closed-form mode used while invisible, and the values scripts change at run time.
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Starts, stops, empties and fast-forwards a particle system, and swaps stepping for a closed-form
// rebuild from emission records where the settings permit. Simulate with restart runs Stop, Clear
// and Play, lets ComputePrewarmTime reduce the requested time to a short window, and replays that
// window through RunSimulationSteps. An invisible closed-form system drops its particles and
// remembers the time; on return the missed time goes through Simulate, then Play. The flags
// playing, stopEmitting and needsRestart in the shared runtime decide whether a call resumes,
// rewinds or ends playback.
constexpr int kParticleSystemRendererClassID = 199;
// Sub-emitter chains deeper than this are cycles in the stored data.
constexpr int kMaxSubEmitterDepth = 8;

float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->fixedTime.deltaTime : 0.02f;
}

double CurrentTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->dynamicTime.currentTime : 0.0;
}
} // namespace

void ParticleSystem::Play(bool autoPrewarm)
{
    if (!IsGameObjectActive())
        return;
    SyncJobs();
    ParticleSystemRuntime& runtime = *m_Runtime;
    // A sub-emitter is only flagged and listed here; its clock and delay are left alone, and a
    // repeated call while playing changes nothing.
    if (runtime.isSubEmitter)
    {
        if (runtime.playing)
            return;
        runtime.playing = runtime.needsRestart = true;
        AddToActiveList();
        return;
    }
    runtime.stopEmitting = false;
    runtime.playing = true;
    if (runtime.needsRestart)
    {
        // A prewarmed system gets no start delay. Simulate calls back with autoPrewarm false,
        // which keeps this from recursing.
        if (m_Settings->prewarm)
        {
            if (autoPrewarm && m_Settings->looping)
                Simulate(true, 0.0f);
        }
        else
            runtime.delayRemaining = m_Settings->startDelay;
        // Simulate ends with playing false and the clock advanced, so both are set again after it.
        runtime.playing = true;
        runtime.time = 0.0f;
        runtime.loopCount = 0;
        runtime.proceduralBlocked = false;
        runtime.accumulatedTime = 0.0f;
        runtime.emissionState.Clear();
    }
    // Nobody sees the system, so it waits without particles or updates. OnBecameVisible later
    // rebuilds it from cullTime.
    if (runtime.culled && IsProcedural())
    {
        Clear(false);
        runtime.cullTime = CurrentTime();
        RemoveFromActiveList();
        return;
    }
    AddToActiveList();
}

// Ends emission but keeps the living particles and the playing flag; a following Clear ends
// playback. The next Play starts from time zero.
void ParticleSystem::Stop()
{
    SyncJobs();
    m_Runtime->needsRestart = true;
    m_Runtime->stopEmitting = true;
}

void ParticleSystem::Clear(bool refreshBounds)
{
    SyncJobs();
    m_Particles.SetParticleCount(0);
    m_NewParticles.SetParticleCount(0);
    m_Runtime->pendingEmissions.clear();
    // Clear alone empties a system that goes on emitting; only after Stop does it also end
    // playback.
    if (m_Runtime->stopEmitting)
    {
        m_Runtime->playing = false;
        RemoveFromActiveList();
    }
    if (refreshBounds)
    {
        UpdateBounds();
        PostUpdate();
    }
}

// Leaves the system paused at the requested time. Without restart it advances by t from the
// current state, always stepped.
void ParticleSystem::Simulate(bool restart, float t)
{
    SyncJobs();
    ParticleSystemRuntime& runtime = *m_Runtime;
    if (restart)
    {
        m_InitialModule.ResetSeed(*m_Settings);
        m_ShapeModule.ResetSeed(*m_Settings);
        // The order matters: Stop requests the restart that makes Play rewind, and lets Clear end
        // the old playback.
        Stop();
        Clear(true);
        Play(false);
        // The delay uses up requested time first. With a delay of 2 and t of 5, 3 seconds are
        // simulated; with t of 0.5, none are and 1.5 seconds of delay remain.
        if (runtime.delayRemaining > 0.0f)
        {
            const float d = runtime.delayRemaining - t;
            runtime.delayRemaining = std::max(d, 0.0f);
            t = d > 0.0f ? 0.0f : -d;
        }
        float window = 0.0f;
        if (!ComputePrewarmTime(t, window))
        {
            Stop();
            Clear(true);
            return;
        }
        RunSimulationSteps(window, IsProcedural());
    }
    else
    {
        runtime.playing = true;
        RunSimulationSteps(t, false);
    }
    // With needsRestart cleared, the next Play continues from this state instead of rewinding.
    runtime.playing = false;
    runtime.needsRestart = false;
    RemoveFromActiveList();
}

void ParticleSystem::RunSimulationSteps(float t, bool closedForm)
{
    m_Runtime->deferSubEmissions = false;
    PreUpdate(true, t);
    Update(*this, m_Particles, true, closedForm, 0, t);
    PostUpdate();
}

// Value is the lifetime already accumulated along the parent chain. A parent of 5 seconds, a child
// of 2 and a grandchild of 1 give 8. Without usable sub-emitters the result is 0, so the caller
// takes the maximum with its own lifetime.
float ParticleSystem::GetLongestSubEmitterLifetime(float value, int depth) const
{
    float longest = 0.0f;
    if (!m_SubModule->enabled || depth >= kMaxSubEmitterDepth)
        return longest;
    // A system placed in several slots is walked once, which avoids repeating its whole subtree at
    // each level.
    const ParticleSystem* seen[SubModule::kSubEmitterCount] = {};
    for (int i = 0; i < SubModule::kSubEmitterCount; ++i)
    {
        const ParticleSystem* sub = m_SubModule->subEmitters[i].Get();
        if (sub == nullptr || sub == this || std::find(seen, seen + i, sub) != seen + i)
            continue;
        seen[i] = sub;
        const float b = sub->m_InitialModule.startLifetime.GetMinMax().second + value;
        longest = std::max({longest, b, sub->GetLongestSubEmitterLifetime(b, depth + 1)});
    }
    return longest;
}

// Particles born more than the longest lifetime before t are dead by then, so only the last
// stretch is replayed. With a step of 0.5, t of 20.25, lifetime 3 and duration 5, the window is
// 3.25 and starts at second 17, which is 2 within the loop. False means nothing can be shown: the
// system has run out, or floats are too coarse.
bool ParticleSystem::ComputePrewarmTime(float t, float& window)
{
    ParticleSystemRuntime& runtime = *m_Runtime;
    const float s = FixedDeltaTime();
    const float L0 = m_InitialModule.startLifetime.GetMinMax().second;
    const float D = m_Settings->lengthInSec;
    if (!m_Settings->looping && L0 + D < t)
        return false;
    const float L = std::max(L0, GetLongestSubEmitterLifetime(L0, 0));
    const float e = std::fmod(t, s);
    window = e + L;
    float f = t - L - e;
    float g;
    float k = 1.0f;
    // Without prewarm nothing existed before time zero, so the window cannot exceed t. For t of 1
    // and lifetime 3 it is 1, starting at 0.
    if (!m_Settings->prewarm)
        window = std::min(e + L, t);
    if (!m_Settings->prewarm && f < 0.0f)
    {
        g = 0.0f;
        f = 0.0f;
    }
    else
    {
        // With prewarm the window may start before zero. For t of 0, lifetime 3 and duration 5, f
        // is -3 and wraps to 2, so the replay runs from 2 to the loop's end.
        k = f >= 0.0f ? 1.0f : -1.0f;
        g = std::fabs(f);
        // One step, not repeated additions: a lifetime of a hundred million seconds must not stall here.
        if (f < 0.0f)
            f += std::ceil(-f / D) * D;
    }
    runtime.time = std::fmod(f, D);

    // Strict float arithmetic: a window too large for the fixed step cannot be replayed.
    volatile float start = f;
    // Near one million, floats are 0.0625 apart, so adding a step of 0.02 changes nothing and the
    // loop below would not end. The volatile variables force rounding to float before the
    // comparison.
    volatile float end = g + f;
    if (!(start + s > start) || !(end + s > end))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                          "a too large value.",
                          GetInstanceID());
        return false;
    }
    // This run creates no particles; it only finds the fraction of a particle left over when the
    // window opens. The small margin in the loop condition keeps rounding from adding a step.
    ParticleEmissionState scratch;
    if (m_EmissionModule.enabled)
        for (float r = f; r + 1e-4f < g + f; r += s)
        {
            int64_t total = 0, rateCount = 0;
            EmissionModule::CalculateEmission(scratch, m_EmissionModule, Vector3f(0.0f, 0.0f, 0.0f), std::fmod(r, D),
                                              std::fmod(r + s, D), s, D, total, rateCount);
        }
    const float q = scratch.m_ToEmitAccumulator;
    // For a start before time zero the complement is used: a leftover of 0.3 becomes 0.7, plus the
    // margin.
    runtime.emissionState.m_ToEmitAccumulator = (k > 0.0f ? q : 1.0f - q) + 1e-4f;
    return true;
}

// Accepts only settings for which a particle's state follows from its age alone, without the steps
// between.
bool ParticleSystem::ComputeSupportsProcedural() const
{
    if (!m_Settings->moveWithTransform)
        return false;
    const int16_t lifetimeMode = m_InitialModule.startLifetime.minMaxState;
    if (lifetimeMode != kMMCScalar && lifetimeMode != kMMCCurve)
        return false;
    if (m_EmissionModule.type != EmissionModule::kEmissionTypeTime)
        return false;
    // ProcessPendingEmissions has no closed-form counterpart for these modules.
    if (m_ExternalForcesModule->enabled || m_ClampVelocityModule->enabled || m_RotationBySpeedModule->enabled ||
        m_CollisionModule->enabled || m_SubModule->enabled)
        return false;
    if (m_RotationModule->enabled && !m_RotationModule->curve.IsPolynomialCompatible())
        return false;
    if (m_VelocityModule->enabled && !(m_VelocityModule->x.IsPolynomialCompatible() &&
                                       m_VelocityModule->y.IsPolynomialCompatible() &&
                                       m_VelocityModule->z.IsPolynomialCompatible()))
        return false;
    // A force redrawn per frame depends on the frames actually stepped, so it cannot be computed
    // from age.
    if (m_ForceModule->enabled &&
        (m_ForceModule->randomizePerFrame || !(m_ForceModule->x.IsPolynomialCompatible() &&
                                               m_ForceModule->y.IsPolynomialCompatible() &&
                                               m_ForceModule->z.IsPolynomialCompatible())))
        return false;
    return true;
}

bool ParticleSystem::IsProcedural() const
{
    // A stretched particle is drawn along its simulated velocity, which the closed form does not
    // keep, so such a system is always stepped.
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        const Component* renderer = gameObject->FindComponentExact(kParticleSystemRendererClassID);
        if (renderer != nullptr &&
            static_cast<const ParticleSystemRenderer*>(renderer)->GetRenderMode() == kParticleRenderStretch)
            return false;
    }
    // The block is set by the setters below and lifted when Play restarts the system.
    return m_Runtime->supportsProcedural && !m_Runtime->proceduralBlocked;
}

// Stores an emission as one compact record, from which ProcessPendingEmissions builds the
// particles.
void ParticleSystem::RecordPendingEmission(int64_t rateCount, int64_t total, float t, float step)
{
    ParticleSystemRuntime& runtime = *m_Runtime;
    int64_t recorded = 0;
    for (const PendingEmission& pending : runtime.pendingEmissions)
        recorded += pending.count;
    const int64_t cap = std::clamp<int64_t>(m_InitialModule.maxNumParticles, 0, kMaxParticleCount);
    // With a cap of 100, 90 already recorded and 20 new, c is 100 and the record gets 10. At the
    // cap no record is added.
    const int64_t c = std::min(cap, total + recorded);
    if (c <= recorded)
        return;
    PendingEmission pending;
    pending.time = t;
    pending.age = 0.0f;
    pending.fraction = runtime.emissionState.m_ToEmitAccumulator;
    pending.spacing = runtime.emissionState.m_EmitInterval * step;
    pending.count = int32_t(c - recorded);
    pending.rateCount = rateCount;
    pending.reserved = 0;
    runtime.pendingEmissions.push_back(pending);
}

// Rebuilds the whole particle set from the records on each call, so nothing written to the
// particles survives to the next one.
void ParticleSystem::ProcessPendingEmissions()
{
    ParticleSystemRuntime& runtime = *m_Runtime;
    ParticleSystemParticles& particles = m_Particles;
    particles.SetParticleCount(0);
    const Matrix4x4f emissionMatrix = GetEmissionMatrix();
    const Vector3f gravity = m_InitialModule.GetGravity(*m_Settings, runtime);
    dynamic_array<PendingEmission>& records = runtime.pendingEmissions;
    for (size_t r = 0; r < records.size();)
    {
        const PendingEmission record = records[r];
        const size_t before = particles.GetParticleCount();
        const size_t made = m_InitialModule.StartPendingEmission(*m_Settings, runtime, particles, record, emissionMatrix);
        // A record that yields nothing is replaced by the last one. The index stays put so that
        // the moved record is handled too; record order is not kept.
        if (made == 0)
        {
            records[r] = records.back();
            records.pop_back();
            continue;
        }
        // The shape must run on the new particles before their velocity is scaled by the start
        // speed.
        if (m_ShapeModule.enabled)
            m_ShapeModule.Start(*m_Settings, runtime, particles, emissionMatrix, before);
        const float n = record.time / m_Settings->lengthInSec;
        for (size_t h = 0; h < made; ++h)
        {
            const size_t i = before + h;
            // The random value comes from the particle's seed, so each rebuild finds the same
            // speed.
            particles.velocity[i] *=
                m_InitialModule.startSpeed.Evaluate(n, ParticleRandom01(particles.particleSeed[i], kStartSpeedRandomOffset));
            // The first rateCount particles are spread over time; the rest share the record's age.
            // With age 1, fraction 0.5 and spacing 0.1, the third one is 1.25 seconds old.
            const float spread = int64_t(h) < record.rateCount ? 1.0f : 0.0f;
            const float a = record.age + (float(h) + record.fraction) * record.spacing * spread;
            // Position needs the velocity before gravity is added. At speed 5, gravity -10 and age
            // 2, the offset is 10 - 20 = -10 and the velocity becomes -15.
            particles.position[i] += particles.velocity[i] * a + 0.5f * gravity * (a * a);
            particles.velocity[i] += gravity * a;
        }
        ++r;
    }
    if (m_RotationModule->enabled)
        UpdateRotationModuleClosedForm(*m_RotationModule, particles);
    if (m_VelocityModule->enabled)
        UpdateVelocityModuleClosedForm(*m_VelocityModule, *m_Settings, runtime, particles);
    if (m_ForceModule->enabled)
        UpdateForceModuleClosedForm(*m_ForceModule, *m_Settings, runtime, particles);
}

void ParticleSystem::OnBecameInvisible()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->FindComponentExact(kParticleSystemRendererClassID) == nullptr)
        return;
    // Systems that need stepping keep running unseen, since their state could not be rebuilt
    // later.
    if (m_Runtime->culled || !IsProcedural())
        return;
    m_Runtime->culled = true;
    Clear(false);
    m_Runtime->cullTime = CurrentTime();
    RemoveFromActiveList();
}

void ParticleSystem::OnBecameVisible()
{
    ParticleSystemRuntime& runtime = *m_Runtime;
    if (!runtime.culled)
        return;
    // Must precede Simulate, whose inner Play would otherwise take the culled branch and remove
    // the system again.
    runtime.culled = false;
    if (!runtime.playing || runtime.stopEmitting || !IsProcedural())
        return;
    const double elapsed = CurrentTime() - runtime.cullTime;
    // A one-shot system whose last particle died unseen just ends. With length 5 and lifetime 2,
    // culled at second 1 for 7 seconds, 8 exceeds 7.
    if (!m_Settings->looping &&
        elapsed + runtime.time > m_Settings->lengthInSec + m_InitialModule.startLifetime.scalar)
    {
        Stop();
        Clear(true);
        return;
    }
    // Simulate starts from zero, so it needs the full age: two loops of 5 seconds, 1 second into
    // the third and 10 unseen make 21. Play then resumes the paused result.
    Simulate(true, float(elapsed + double(runtime.loopCount) * m_Settings->lengthInSec + runtime.time));
    Play(true);
}

// A rebuild would apply new values to particles emitted before the change, so the closed form is
// blocked until the next restart.
void ParticleSystem::SetEmissionRate(float rate)
{
    SyncJobs();
    m_Runtime->proceduralBlocked = true;
    m_EmissionModule.rate.scalar = rate;
    m_EmissionModule.rate.BuildPolynomials();
}

void ParticleSystem::SetStartSpeed(float speed)
{
    SyncJobs();
    m_Runtime->proceduralBlocked = true;
    m_InitialModule.startSpeed.scalar = speed;
    m_InitialModule.startSpeed.BuildPolynomials();
}

// Color plays no part in the motion, so the closed form stays allowed.
void ParticleSystem::SetStartColor(const ColorRGBA& color)
{
    SyncJobs();
    m_InitialModule.startColor.maxColor = color.ToColorRGBA32();
}

void ParticleSystem::SetGravityModifier(float modifier)
{
    SyncJobs();
    // The closed form uses one gravity for a particle's whole age, so a change would bend paths
    // already flown.
    m_Runtime->proceduralBlocked = true;
    m_InitialModule.gravityModifier = modifier;
}
