// Particle collision: planes from transforms, or the physics world through its raycast service
// with a budget and the plane cache; the response mirrors, damps, bounces and kills.
#include "Runtime/Particles/Modules/CollisionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleRaycast.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// Undoes the last integration step, so it holds only while position already includes the move and
// neither velocity has changed since. At position 5 with velocities 8 and 2 and dt 0.1, the step
// began at 4.
Vector3f PreviousPosition(const ParticleSystemParticles& p, size_t i, float dt)
{
    return p.position[i] - (p.velocity[i] + p.moduleVelocity[i]) * dt;
}

// The distance alone marks a miss; the zero normal is just a filler. The id matters later: plane
// passes use 0, which keeps their hits out of the collision events, while world passes start from
// -1.
void ClearResult(ParticleCollisionResult& r, bool exact, int32_t id)
{
    r.normal = Vector3f(0.0f, 0.0f, 0.0f);
    r.distance = CollisionModule::kNoCollision;
    r.exact = exact;
    r.colliderInstanceID = r.rigidBodyOrColliderInstanceID = id;
}
} // namespace

void CollisionModule::BuildPlanes(const ParticleSystemSettings& settings, ParticleSystemRuntime& runtime) const
{
    runtime.collisionPlanes.clear();
    for (const PPtr<Transform>& reference : planes)
    {
        Transform* transform = reference.Get();
        if (transform == nullptr)
            continue;
        // The plane faces along the transform's rotated y axis and passes through its position.
        Vector3f normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        Vector3f point = transform->GetPosition();
        if (settings.moveWithTransform)
        {
            normal = runtime.worldToLocal.MultiplyVector3(normal);
            point = runtime.worldToLocal.MultiplyPoint3(point);
        }
        // The change to local space can scale the normal, so its length is measured here. The
        // negated test also drops a not-a-number length, which a plain <= 0 would let through.
        const float length = Magnitude(normal);
        if (!(length > 0.0f))
            continue;
        // Dividing normal and offset by the same length keeps the plane where it is. Normal
        // (0,2,0) through point (0,3,0) gives d = -6, stored as (0,1,0,-3), so a dot product plus
        // w is then a true distance.
        const float d = -Dot(normal, point);
        runtime.collisionPlanes.push_back(Vector4f(normal / length, d / length));
    }
}

void CollisionModule::FindPlaneCollisions(const ParticleSystemRuntime& runtime, const ParticleSystemParticles& particles,
                                          size_t first, ParticleCollisionResult* results, Pass& pass) const
{
    const size_t count = particles.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        ParticleCollisionResult& r = results[i];
        ClearResult(r, false, 0);
        for (const Vector4f& plane : runtime.collisionPlanes)
        {
            const Vector3f n(plane.x, plane.y, plane.z);
            // The particle counts as touching once its centre is within particleRadius of the
            // plane or behind it. The first such plane in list order wins, even if a later one is
            // penetrated deeper, so planeHits goes up at most once per particle.
            if (Dot(n, particles.position[i]) + plane.w <= particleRadius)
            {
                r.normal = n;
                r.distance = plane.w;
                ++pass.planeHits;
                break;
            }
        }
    }
}

void CollisionModule::FindCachedCollisions(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
                                           const ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                                           ParticleCollisionResult* results) const
{
    // Covers the half-open range first to end, and an empty range does nothing. Every entry is
    // cleared before the lookup, so a cache miss reads as no collision rather than as
    // uninitialised memory.
    for (size_t i = first; i < end; ++i)
    {
        ParticleCollisionResult& r = results[i];
        ClearResult(r, false, -1);
        Vector3f previous = PreviousPosition(particles, i, dt);
        Vector3f position = particles.position[i];
        // The cache is keyed by world-space movement, as in the Store call of FindWorldCollisions,
        // so local particles are converted before the lookup. The plane that comes back is already
        // in simulation space and is used as it is.
        if (settings.moveWithTransform)
        {
            previous = runtime.localToWorld.MultiplyPoint3(previous);
            position = runtime.localToWorld.MultiplyPoint3(position);
        }
        float plane[4];
        int32_t collider = -1, second = -1;
        if (m_PlaneCache.Find(previous, position - previous, plane, collider, second, voxelSize))
        {
            r.normal = Vector3f(plane[0], plane[1], plane[2]);
            r.distance = plane[3];
            r.colliderInstanceID = collider;
            r.rigidBodyOrColliderInstanceID = second;
        }
    }
}

void CollisionModule::FindWorldCollisions(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
                                          const ParticleSystemParticles& particles, size_t first, size_t windowStart,
                                          int64_t budget, bool useCache, float dt, ParticleCollisionResult* results,
                                          Pass& pass)
{
    IRaycast* raycast = GetIRaycast();
    const size_t count = particles.GetParticleCount();
    // Without the cache every particle from first on gets a ray and the budget sets no limit. With
    // it, only a window of at most budget particles does: count 100, windowStart 90 and budget 30
    // give rays for 90 to 99, and the others rely on stored planes.
    size_t begin = first, end = count;
    if (useCache)
    {
        begin = std::min(windowStart, count);
        end = size_t(std::min<int64_t>(int64_t(count), int64_t(begin) + std::max<int64_t>(budget, 0)));
    }
    pass.raycasts = int64_t(end - begin);
    pass.cacheLookups = int64_t(count - first) - pass.raycasts;

    dynamic_array<ParticleRaySegment> segments(MemoryLabel::TempAlloc);
    segments.resize_uninitialized(end - begin);
    const float reach = std::max(voxelSize, 4.0f * voxelSize);
    for (size_t i = begin; i < end; ++i)
    {
        ParticleRaySegment& s = segments[i - begin];
        s.particleIndex = int32_t(i);
        s.start = PreviousPosition(particles, i, dt);
        s.end = particles.position[i];
        if (useCache)
        {
            // With the cache on, the ray keeps its start and direction but runs for reach instead
            // of the step's own length, so it can find a surface the particle has yet to arrive
            // at. A particle at rest gets a zero direction and thus a ray of no length.
            const Vector3f move = s.end - s.start;
            const float length = Magnitude(move);
            s.end = s.start + (length > 0.0f ? move / length : Vector3f(0.0f, 0.0f, 0.0f)) * reach;
        }
        if (settings.moveWithTransform)
        {
            s.start = runtime.localToWorld.MultiplyPoint3(s.start);
            s.end = runtime.localToWorld.MultiplyPoint3(s.end);
        }
        // Only a ray that matches the particle's own move is exact. A longer ray may hit beyond
        // this step, so RespondToCollisions has to check the contact time of inexact results.
        ClearResult(results[i], !useCache, -1);
    }
    dynamic_array<ParticleRayHit> hits(MemoryLabel::TempAlloc);
    hits.resize_uninitialized(segments.size());
    int hitCount = 0;
    if (raycast && !segments.empty())
        hitCount = raycast->Intersect(segments.data(), int(segments.size()), hits.data(), collidesWith.m_Bits, useCache);
    // The returned count is bounded by the size of hits, as the loop below indexes that array with
    // it.
    hitCount = std::clamp(hitCount, 0, int(segments.size()));
    for (int h = 0; h < hitCount; ++h)
    {
        const ParticleRayHit& hit = hits[size_t(h)];
        // The service names its segment; one outside the batch is not ours to use.
        if (hit.segmentIndex < 0 || size_t(hit.segmentIndex) >= segments.size())
            continue;
        const ParticleRaySegment& s = segments[size_t(hit.segmentIndex)];
        Vector3f point = hit.point, normal = hit.normal;
        if (settings.moveWithTransform)
        {
            point = runtime.worldToLocal.MultiplyPoint3(point);
            normal = runtime.worldToLocal.MultiplyVector3(normal);
        }
        ParticleCollisionResult& r = results[size_t(s.particleIndex)];
        r.normal = normal;
        // Puts the hit in plane form, where Dot(normal, p) + distance is zero on the surface.
        // Point (0,2,0) with normal (0,1,0) gives -2.
        r.distance = -Dot(point, normal);
        r.colliderInstanceID = hit.colliderInstanceID;
        r.rigidBodyOrColliderInstanceID = hit.rigidBodyOrColliderInstanceID;
        if (useCache)
        {
            const float plane[4] = {normal.x, normal.y, normal.z, r.distance};
            m_PlaneCache.Store(s.start, s.end - s.start, plane, hit.colliderInstanceID,
                               hit.rigidBodyOrColliderInstanceID, voxelSize);
        }
    }
    if (useCache)
    {
        // Runs after the Store calls, so particles outside the window can already use planes found
        // in this pass. The two ranges and the window together fill every result from first to
        // count, which the response needs.
        FindCachedCollisions(settings, runtime, particles, first, std::max(first, begin), dt, results);
        FindCachedCollisions(settings, runtime, particles, std::max(first, end), count, dt, results);
    }
}

void CollisionModule::RespondToCollisions(ParticleSystem& system, const ParticleSystemSettings& settings,
                                          ParticleSystemParticles& particles, size_t first, float dt,
                                          dynamic_array<ParticleCollisionResult>& results)
{
    // Both factors are taken from 1 because they are used as amounts to remove. A bounce of 1
    // gives kb = 0 and keeps the full mirrored normal part, 0 removes it, and 2 gives kb = -1 and
    // doubles it.
    const float kb = 1.0f - bounce;
    const float kd = 1.0f - dampen;
    const float minKillSpeed2 = minKillSpeed * minKillSpeed;
    const bool world = type != kTypePlanes;
    const int collisionSubEmitters = system.GetSubEmitterSnapshotCount(1);
    for (size_t i = first; i < particles.GetParticleCount();)
    {
        const ParticleCollisionResult& r = results[i];
        if (r.distance == kNoCollision)
        {
            ++i;
            continue;
        }
        const Vector3f n = r.normal;
        const Vector3f v = particles.velocity[i] + particles.moduleVelocity[i];
        Vector3f contact;
        if (world)
        {
            const Vector3f E = v * dt;
            const float H = Dot(n, E);
            // For an inexact plane, motion along the normal or across it is no hit, since the
            // particle is not approaching the surface.
            if (!r.exact && H >= 0.0f)
            {
                ++i;
                continue;
            }
            // A hit with its normal across the motion has no contact time.
            if (H == 0.0f)
            {
                ++i;
                continue;
            }
            // Solves for the fraction of the step at which the path meets the plane. With normal
            // (0,1,0), distance 0, a move of -4 in y and an end at y = -1, the start is y = 3 and
            // t = -(0 + 3) / -4 = 0.75.
            const float t = -(r.distance + Dot(n, particles.position[i] - E)) / H;
            if (!r.exact && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            // The tiny push along the normal leaves the contact point just off the surface instead
            // of exactly on it.
            contact = particles.position[i] - E + E * t + n * 0.00001f;
        }
        else
        {
            const float s = r.distance + Dot(n, particles.position[i]);
            const float H = Dot(n, v);
            if (s > particleRadius || H == 0.0f)
            {
                ++i;
                continue;
            }
            // Moves along the velocity to where the centre is one radius from the plane. With s =
            // -0.5, radius 0.5 and H = -10 the time is -0.1, so the contact lies a tenth of a time
            // unit back.
            contact = particles.position[i] + v * (-(s - particleRadius) / H);
        }
        // The part of the step beyond the contact is mirrored, damped and bounced.
        const Vector3f rel = particles.position[i] - contact;
        const Vector3f mirrored = kd * (rel - 2.0f * Dot(rel, n) * n);
        particles.position[i] = contact + mirrored - kb * Dot(mirrored, n) * n;
        const Vector3f vm = kd * (v - 2.0f * Dot(v, n) * n);
        // The response works on the sum of both velocities but stores only one of them. Taking
        // moduleVelocity off again makes the sum equal the reflected velocity, as the kill test
        // below expects.
        particles.velocity[i] = vm - kb * Dot(vm, n) * n - particles.moduleVelocity[i];
        // Triggered before the lifetime loss and the kill, while slot i still holds the colliding
        // particle, so one that dies of this collision still sets off its sub-emitters. The new
        // state for each trigger carries no fraction over from earlier ones.
        for (int k = 0; k < collisionSubEmitters; ++k)
        {
            ParticleEmissionState fresh;
            system.TriggerSubEmitter(fresh, 1, k, particles, i, 0.0f, 0.0001f, 1.0f);
        }
        // The loss is a share of the starting lifetime, not of what remains: with a start of 5 and
        // a loss of 0.2, each collision costs 1.
        particles.lifetime[i] -= energyLossOnCollision * particles.startLifetime[i];
        if (particles.collisionEventsEnabled && r.colliderInstanceID != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = contact;
            event.normal = n;
            event.velocity = v;
            if (settings.moveWithTransform)
            {
                const Matrix4x4f& m = system.GetRuntime().localToWorld;
                event.intersection = m.MultiplyPoint3(contact);
                event.normal = m.MultiplyVector3(n);
                event.velocity = m.MultiplyVector3(v);
            }
            event.colliderInstanceID = r.colliderInstanceID;
            event.rigidBodyOrColliderInstanceID = r.rigidBodyOrColliderInstanceID;
            particles.collisionEvents[particles.currentCollisionEventList].push_back(event);
        }
        const Vector3f after = particles.velocity[i] + particles.moduleVelocity[i];
        if (particles.lifetime[i] < 0.0f || SqrMagnitude(after) < minKillSpeed2)
        {
            // The last result moves into this slot to match a kill that fills the slot with the
            // last particle. It must be copied before the count changes, and i stays put so that
            // the moved particle is handled next.
            results[i] = results[particles.GetParticleCount() - 1];
            system.KillParticle(particles, i);
            continue;
        }
        ++i;
    }
}

void CollisionModule::Update(ParticleSystem& system, const ParticleSystemSettings& settings,
                             ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t first, float dt)
{
    const size_t count = particles.GetParticleCount();
    if (first >= count)
        return;
    particles.SetCollisionEventsEnabled(collisionMessages);
    const int64_t budget = runtime.collisionBudget;
    // A cursor at or past the end starts again at first. With 100 particles, first 0 and a budget
    // of 30 on each call, windows start at 0, 30, 60 and 90; the cursor then reaches 120 and
    // wraps.
    const size_t windowStart =
        runtime.collisionCursor >= int64_t(count) ? first : std::max(size_t(runtime.collisionCursor), first);
    dynamic_array<ParticleCollisionResult> results(MemoryLabel::TempAlloc);
    // Sized by the full count because results are indexed by particle number. Entries below first
    // stay uninitialised and must not be read.
    results.resize_uninitialized(count);
    Pass pass;
    if (type == kTypePlanes)
        FindPlaneCollisions(runtime, particles, first, results.data(), pass);
    else if (GetIRaycast())
        FindWorldCollisions(settings, runtime, particles, first, windowStart, budget, quality > 0, dt, results.data(),
                            pass);
    else
        return;
    runtime.collisionCursor = budget + int64_t(windowStart);
    // An uncached pass can cast more rays than the budget, so the remainder stops at 0 instead of
    // going negative: a budget of 10 with 25 rays leaves 0.
    runtime.collisionBudget = budget > pass.raycasts ? budget - pass.raycasts : 0;
    // Only a planes pass without hits ends here. In a world pass, rays and lookups add up to count
    // - first, which is above zero.
    if (pass.raycasts + pass.cacheLookups + pass.planeHits == 0)
        return;
    RespondToCollisions(system, settings, particles, first, dt, results);
    if (particles.collisionEventsEnabled)
    {
        dynamic_array<ParticleCollisionEvent>& events = particles.collisionEvents[particles.currentCollisionEventList];
        // Puts events of the same body next to each other, and the stable sort keeps them in the
        // order they were recorded.
        std::stable_sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
            return a.rigidBodyOrColliderInstanceID < b.rigidBodyOrColliderInstanceID;
        });
    }
}
