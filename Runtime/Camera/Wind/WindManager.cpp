// Local wind for trees: the wind object's simulation, the wind source list and the manager.
#include "Runtime/Camera/Wind/WindManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Memory/FixedBlockPool.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// How quickly the wind follows its target (per second).
const float kBlendRate = 2.0f;

// The order is a contract: name i goes with m_Vectors[i] in TreeWind, and the extra last name is
// the float that switches wind on. Moving an entry means moving the matching assignment in
// Advance.
const char* const kWindPropertyNames[kWindShaderVectorCount + 1] = {
    "_ST_WindVector",         "_ST_WindGlobal",      "_ST_WindBranch",      "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",     "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple",    "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble",    "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple", "_ST_WindAnimation",
    "_WindEnabled"};
FastPropertyName g_WindProperties[kWindShaderVectorCount + 1];

// Reached through GetWindSources, which sets it up on the first call; the flag below records that
// this has happened.
StaticSetupObject<ListHead> g_WindSources;
bool g_WindSourcesInitialized = false;

WindManager* g_WindManager = nullptr;
FixedBlockPool* g_LocalWindPool = nullptr;

// Called by the player loop. It does nothing when the manager or the time manager is missing,
// which can be the case early in start-up or late in shutdown.
void UpdateWindsHook()
{
    TimeManager* time = GetTimeManagerPtr();
    if (g_WindManager && time)
        g_WindManager->UpdateWinds(float(time->activeTime.currentTime));
}

void CreateLocalWindSetup(void*)
{
    // In place: a name made before the name registry exists is resolved at its address later.
    for (int i = 0; i <= kWindShaderVectorCount; ++i)
        g_WindProperties[i].Init(kWindPropertyNames[i]);
    // The null checks make a repeated set-up harmless: an existing pool or manager is kept, along
    // with the winds in it.
    if (!g_LocalWindPool)
        g_LocalWindPool = VELTO_NEW(FixedBlockPool, MemoryLabel::Renderer)(sizeof(LocalWind), 16 * 1024,
                                                                           MemoryLabel::Renderer, 16, "TreeLocalWind");
    if (!g_WindManager)
        g_WindManager = VELTO_NEW(WindManager, MemoryLabel::Renderer)();
    // Installed last, when everything the hook uses is in place.
    GetPlayerLoopHooks().LocalWindUpdate = &UpdateWindsHook;
}

void DestroyLocalWindSetup(void*)
{
    // The hook goes first so that no update can reach a deleted manager, and only if it is still
    // ours. The manager must go before the pool, because its destructor hands the remaining local
    // winds back to the pool.
    if (GetPlayerLoopHooks().LocalWindUpdate == &UpdateWindsHook)
        GetPlayerLoopHooks().LocalWindUpdate = nullptr;
    if (g_WindManager)
        VELTO_DELETE(g_WindManager, MemoryLabel::Renderer);
    g_WindManager = nullptr;
    if (g_LocalWindPool)
        VELTO_DELETE(g_LocalWindPool, MemoryLabel::Renderer);
    g_LocalWindPool = nullptr;
}

StaticSetupRegistration g_LocalWindSetup(&CreateLocalWindSetup, &DestroyLocalWindSetup, 0, nullptr);

// Linear blend, then normalised. Opposite directions can cancel: from (1, 0, 0) to (-1, 0, 0) with
// k = 0.5 gives a zero vector, and the target is returned instead of dividing by zero.
Vector3f BlendDirection(const Vector3f& from, const Vector3f& to, float k)
{
    const Vector3f v = from + (to - from) * k;
    const float length = Magnitude(v);
    return length > 1e-6f ? v / length : to;
}
} // namespace

TreeWind::TreeWind()
    : m_Direction(1.0f, 0.0f, 0.0f), m_Strength(0.0f), m_TargetDirection(1.0f, 0.0f, 0.0f), m_TargetStrength(0.0f),
      m_Time(0.0), m_Phase(0.0), m_Enabled(false)
{
    for (Vector4f& v : m_Vectors)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

// A negative strength becomes 0. The direction is stored as given, so callers pass a unit vector.
// Nothing moves until Advance blends towards the target.
void TreeWind::SetTarget(const Vector3f& direction, float strength)
{
    m_TargetDirection = direction;
    m_TargetStrength = std::max(strength, 0.0f);
}

void TreeWind::Advance(double time, bool enabled)
{
    // If time runs backwards the step is 0: k is then 0, so direction, strength and phase hold
    // still while the time stamp follows.
    const double dt = std::max(time - m_Time, 0.0);
    m_Time = time;
    m_Enabled = enabled;
    // The exponential makes the strength independent of the frame rate. One step of 0.5 s covers 1
    // - e^-1 = 63% of the gap; two steps of 0.25 s cover 39% each and leave the same 37%.
    const float k = 1.0f - std::exp(-kBlendRate * float(dt));
    m_Direction = BlendDirection(m_Direction, m_TargetDirection, k);
    m_Strength += (m_TargetStrength - m_Strength) * k;
    // The sway phase runs faster in stronger wind.
    m_Phase += dt * (1.0 + m_Strength);

    const float s = m_Strength;
    const float p = float(m_Phase);
    const Vector3f d = m_Direction;
    m_Vectors[0] = Vector4f(d, s);                                                   // vector
    m_Vectors[1] = Vector4f(p, 0.3f * s, 0.05f * s, 1.0f);                           // global
    m_Vectors[2] = Vector4f(p * 1.3f, 0.5f * s, p * 0.7f, 0.2f * s);                 // branch
    m_Vectors[3] = Vector4f(0.1f * s * std::sin(p * 3.0f), 0.5f, 0.0f, 0.0f);        // branch twitch
    m_Vectors[4] = Vector4f(0.2f * s, 0.0f, 0.0f, 0.0f);                             // branch whip
    m_Vectors[5] = Vector4f(-d.x, -d.y, -d.z, 0.5f * s);                             // branch anchor
    m_Vectors[6] = Vector4f(0.1f * s, 0.2f * s, 0.0f, 0.0f);                         // adherences
    m_Vectors[7] = Vector4f(0.3f * s, 0.1f * s, 0.0f, 0.0f);                         // turbulences
    // Three vectors for each leaf group: group 0 fills 8 to 10 and group 1 fills 11 to 13, with
    // the phase multiplied by 2 and 3 so that they do not sway in step.
    for (int leaf = 0; leaf < 2; ++leaf)
    {
        const float q = p * (2.0f + float(leaf));
        m_Vectors[8 + 3 * leaf] = Vector4f(q, 0.05f * s, 0.0f, 0.0f);                // ripple
        m_Vectors[9 + 3 * leaf] = Vector4f(q, 0.1f * s, 0.1f * s, 0.0f);             // tumble
        m_Vectors[10 + 3 * leaf] = Vector4f(0.05f * s * std::sin(q), 0.3f, q, 0.0f); // twitch
    }
    m_Vectors[14] = Vector4f(p * 2.5f, 0.05f * s, 0.1f * s, 0.0f);                   // frond ripple
    m_Vectors[15] = Vector4f(float(m_Time), p, 0.0f, 0.0f);                          // animation
}

// Writes the vectors of the last Advance, so it must come after it in a frame; before any Advance
// they are zero and wind is switched off.
void TreeWind::WriteShaderProperties(ShaderPropertyBlock& properties) const
{
    const FastPropertyName* names = GetWindShaderProperties();
    for (int i = 0; i < kWindShaderVectorCount; ++i)
        properties.SetVector(names[i], &m_Vectors[i].x);
    properties.SetFloat(names[kWindShaderVectorCount], m_Enabled ? 1.0f : 0.0f);
}

ListHead& GetWindSources()
{
    // Label and alignment have to be set before GetOrCreate makes the list. This happens on
    // demand, so a caller need not wait for the local wind set-up.
    if (!g_WindSourcesInitialized)
    {
        g_WindSourcesInitialized = true;
        g_WindSources.label = MemoryLabel::Renderer;
        g_WindSources.alignment = 16;
        g_WindSources.Initialize("WindSources", "Renderer", kStaticSetupCreateOnFirstUse, 0);
    }
    return *g_WindSources.GetOrCreate();
}

// Returns whether the source acts on the bounds in the given mode. On false the two outputs are
// untouched, so they may be read only after true.
bool GetWindSourceContribution(const WindSource& source, const AABB& bounds, int mode, Vector3f& direction,
                               float& strength)
{
    if (source.mode != mode || !source.gameObject)
        return false;
    Transform* transform = source.gameObject->FindTransform();
    if (!transform)
        return false;
    // A directional source blows along its forward axis everywhere, so the bounds are ignored.
    if (mode == 0)
    {
        direction = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
        strength = source.windMain;
        return true;
    }
    if (mode != 1 || source.radius <= 0.0f)
        return false;
    const Vector3f position = transform->GetPosition();
    const float d2 = CalculateSqrDistance(position, bounds);
    // Positive only when the bounds are nearer than the radius: at radius 10 and distance 6 it is
    // 1 - 0.36 = 0.64. The value is just a test and does not weaken the strength, which is the
    // same throughout the sphere.
    if (1.0f - d2 / (source.radius * source.radius) <= 0.0f)
        return false;
    // The wind blows from the source towards the centre of the top of the bounds.
    const Vector3f point = bounds.GetCenter() + Vector3f(0.0f, bounds.GetExtent().y, 0.0f);
    direction = NormalizeSafe(point - position);
    strength = source.windMain;
    return true;
}

WindManager::WindManager()
    : m_SharedWinds(MemoryLabel::Renderer), m_LocalWinds(MemoryLabel::Renderer), m_CachedGlobalWind(0.0f, 0.0f, 0.0f),
      m_CacheTime(-1.0f), m_LastUpdateTime(0.0f)
{
}

// Returns the blocks only. The TreeWind objects they point to belong to whoever passed them in.
WindManager::~WindManager()
{
    for (LocalWind* local : m_LocalWinds)
        if (g_LocalWindPool)
            g_LocalWindPool->Deallocate(local);
}

// The manager keeps the bare pointer, so the wind has to be removed before it is deleted. It
// starts unflagged and does not advance until FlagSharedWind is called.
void WindManager::AddSharedWind(TreeWind* wind)
{
    m_SharedWinds.push_back(SharedWind{wind, false});
}

// Drops the first matching entry and leaves at once, since the erase shifts the indices; an
// unknown wind is ignored.
void WindManager::RemoveSharedWind(TreeWind* wind)
{
    for (size_t i = 0; i < m_SharedWinds.size(); ++i)
        if (m_SharedWinds[i].wind == wind)
        {
            m_SharedWinds.erase(m_SharedWinds.begin() + i);
            return;
        }
}

void WindManager::FlagSharedWind(TreeWind* wind)
{
    for (SharedWind& shared : m_SharedWinds)
        if (shared.wind == wind)
            shared.needsUpdate = true;
}

// Returns null when there is no pool, before set-up or after teardown. The bounds are copied, so a
// tree that moves later is not followed unless the local wind's own bounds are changed.
LocalWind* WindManager::CreateLocalWind(TreeWind* wind, const AABB& bounds)
{
    if (!g_LocalWindPool)
        return nullptr;
    LocalWind* local = new (g_LocalWindPool->Allocate()) LocalWind{bounds, wind, false};
    m_LocalWinds.push_back(local);
    return local;
}

// A block is released only if it is found in the list, so null or a pointer that is not listed
// does nothing. The pointer is invalid afterwards.
void WindManager::DestroyLocalWind(LocalWind* local)
{
    for (size_t i = 0; i < m_LocalWinds.size(); ++i)
        if (m_LocalWinds[i] == local)
        {
            m_LocalWinds.erase(m_LocalWinds.begin() + i);
            g_LocalWindPool->Deallocate(local);
            return;
        }
}

const Vector3f& WindManager::GetGlobalWind()
{
    // The sum is cached until m_LastUpdateTime changes; the initial -1 against 0 forces the first
    // computation. A value computed between two updates is the one the next update uses. The
    // returned reference is to the cache, so its contents can change with a later call.
    if (m_CacheTime != m_LastUpdateTime)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        ListHead& sources = GetWindSources();
        for (ListElement* e = sources.First(); e != sources.End(); e = e->GetNext())
        {
            Vector3f direction;
            float strength;
            // Directional sources add up as vectors, so two of equal strength blowing against each
            // other cancel. The empty bounds are not read in mode 0.
            if (GetWindSourceContribution(*static_cast<WindSource*>(e), AABB(), 0, direction, strength))
                sum += direction * strength;
        }
        m_CachedGlobalWind = sum;
        m_CacheTime = m_LastUpdateTime;
    }
    return m_CachedGlobalWind;
}

void WindManager::UpdateWinds(float time)
{
    const Vector3f g = GetGlobalWind();
    const float s = Magnitude(g);
    for (SharedWind& shared : m_SharedWinds)
    {
        // A wind without the flag only has its time stamp moved on; blending and vector updates
        // are for flagged ones.
        if (!shared.needsUpdate)
        {
            shared.wind->SetTimeStamp(time);
            continue;
        }
        // Below the threshold there is no direction to divide out, so the wind keeps its previous
        // target rather than dying down.
        if (s > 1e-6f)
            shared.wind->SetTarget(g / s, s);
        else
            shared.wind->SetTarget(shared.wind->GetTargetDirection(), shared.wind->GetTargetStrength());
        shared.wind->Advance(time, true);
        // The flag lasts for one update: a wind has to be flagged again to advance in the next.
        shared.needsUpdate = false;
    }
    // The spherical sources once per update: their transforms do not move while the winds update.
    struct Sphere
    {
        Vector3f position;
        float radius;
        float strength;
    };
    dynamic_array<Sphere> spheres(MemoryLabel::TempAlloc);
    // Gathering the sources looks up a transform for each, so it is skipped when no local wind
    // would use them.
    if (!m_LocalWinds.empty())
    {
        ListHead& sources = GetWindSources();
        for (ListElement* e = sources.First(); e != sources.End(); e = e->GetNext())
        {
            const WindSource& source = *static_cast<const WindSource*>(e);
            Transform* transform = source.mode == 1 && source.gameObject ? source.gameObject->FindTransform() : nullptr;
            if (transform && source.radius > 0.0f)
                spheres.push_back(Sphere{transform->GetPosition(), source.radius, source.windMain});
        }
    }
    for (LocalWind* local : m_LocalWinds)
    {
        if (!local->needsUpdate)
        {
            local->wind->SetTimeStamp(time);
            continue;
        }
        // Local wind starts from the global wind and adds each sphere in reach. Global (1, 0, 0)
        // plus a push of 2 along +y gives (1, 2, 0), a strength of about 2.24.
        Vector3f v = g;
        const AABB& bounds = local->bounds;
        const Vector3f top = bounds.GetCenter() + Vector3f(0.0f, bounds.GetExtent().y, 0.0f);
        for (const Sphere& sphere : spheres)
        {
            // The same test and direction as GetWindSourceContribution.
            const float d2 = CalculateSqrDistance(sphere.position, bounds);
            if (1.0f - d2 / (sphere.radius * sphere.radius) <= 0.0f)
                continue;
            v += NormalizeSafe(top - sphere.position) * sphere.strength;
        }
        const float length = Magnitude(v);
        if (length > 1e-6f)
            local->wind->SetTarget(v / length, length);
        else
            local->wind->SetTarget(local->wind->GetTargetDirection(), local->wind->GetTargetStrength());
        local->wind->Advance(time, true);
        local->needsUpdate = false;
    }
    // Set at the end, because GetGlobalWind above compares the cache with the time of the previous
    // update.
    m_LastUpdateTime = time;
}

// Null before the set-up has run and after the teardown.
WindManager* GetWindManager()
{
    return g_WindManager;
}

// Points to kWindShaderVectorCount + 1 names: the vectors in order, then the float.
const FastPropertyName* GetWindShaderProperties()
{
    return g_WindProperties;
}

// Empty on purpose: a reference to it makes the linker keep this object file from a static
// library, and with it the registration object that runs the set-up.
void LinkLocalWind() {}
