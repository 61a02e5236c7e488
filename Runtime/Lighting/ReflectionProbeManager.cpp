/*
 * Keeps the registered probes as raw pointers and flattens the cube probes into two parallel
 * arrays, boxes and shading, from which each renderer gets two probe bindings and a blend weight.
 * RebuildProbeData fills those arrays and the default binding, so selection sees the state of the
 * last rebuild or single-probe update. Realtime probes go through command queues: faces are
 * rendered into a pooled texture pair, blurred, copied into a destination texture, and the new
 * texture is then published in the shading array. UpdateRealtimeProbes drives this in a fixed
 * order of scheduling, rebuilding and running commands.
 */
#include "Runtime/Lighting/ReflectionProbeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/ShaderTexture.h"

namespace
{
// Gives null both for an ID that resolves to nothing and for an object that is no texture. The
// class check has to precede the cast, since an instance ID can name an object of another class.
Texture* ResolveTexture(int32_t instanceID)
{
    Object* object = PPtr<Object>(instanceID).Get();
    return object && object->IsDerivedFrom(Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

// Without a texture the multiplier is ignored and neutral settings with a factor of 1 are used, to
// go with the black cube that callers bind in that case.
Vector4f DecodeValues(Texture* texture, float multiplier)
{
    float v[4];
    if (texture)
    {
        // The stored colour space matters only when rendering is linear; otherwise 0 is passed
        // whatever the texture holds.
        bool linear = GetActiveColorSpace() == kLinearColorSpace;
        GetTextureDecodeValues(texture->GetUsageMode(), linear ? texture->GetStoredColorSpace() : 0, multiplier, v);
    }
    else
        GetTextureDecodeValues(0, 0, 1.0f, v);
    return Vector4f(v[0], v[1], v[2], v[3]);
}

float Volume(const Vector3f& extents)
{
    // Extents are half sizes, so each axis contributes a factor of 2: extents (1, 2, 3) give 8 * 6
    // = 48.
    return 8.0f * extents.x * extents.y * extents.z;
}

// True when box 0 lies within box 1, shared borders included. On one axis, centre 0 with extent 1
// spans -1 to 1 and counts as inside centre 1 with extent 2, which spans -1 to 3.
bool Inside(const Vector3f& c0, const Vector3f& e0, const Vector3f& c1, const Vector3f& e1)
{
    Vector3f min0 = c0 - e0, max0 = c0 + e0, min1 = c1 - e1, max1 = c1 + e1;
    return min0.x >= min1.x && min0.y >= min1.y && min0.z >= min1.z && max0.x <= max1.x && max0.y <= max1.y &&
           max0.z <= max1.z;
}
} // namespace

ReflectionProbeManager& GetReflectionProbeManager()
{
    // Constructed on first use and destroyed at program exit, where the destructor still releases
    // the realtime resources.
    static ReflectionProbeManager manager;
    return manager;
}

// Adding a probe twice has no effect. The pointer is kept, not the record, so the record must stay
// at its address until RemoveProbe; it joins renderer selection at the next RebuildProbeData.
void ReflectionProbeManager::AddProbe(ReflectionProbeInfo* probe)
{
    if (std::find(m_Probes.begin(), m_Probes.end(), probe) == m_Probes.end())
        m_Probes.push_back(probe);
}

void ReflectionProbeManager::RemoveProbe(ReflectionProbeInfo* probe)
{
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), probe), m_Probes.end());
    // An index of -1 makes later UpdateProbeData and ClearProbeTexture calls for this probe do
    // nothing. The box and shading arrays are not compacted here; they keep the old entry until
    // the next rebuild.
    probe->probeIndex = -1;
    auto isProbe = [probe](const ProbeUpdateCommand& c) { return c.probe == probe; };
    m_ImmediateCommands.erase(std::remove_if(m_ImmediateCommands.begin(), m_ImmediateCommands.end(), isProbe),
                              m_ImmediateCommands.end());
    m_SlicedCommands.erase(std::remove_if(m_SlicedCommands.begin(), m_SlicedCommands.end(), isProbe),
                           m_SlicedCommands.end());
    // The pair goes back to the pool before the pointer is dropped; a pair left marked as taken
    // would never be handed out again by AcquireCubemapPair.
    if (probe->currentPair)
        probe->currentPair->free = true;
    probe->currentPair = nullptr;
    probe->updatePending = false;
    probe->needsUpdate = false;
}

void ReflectionProbeManager::SetDefaultTexture(int32_t instanceID, float intensity)
{
    m_DefaultTexture = instanceID;
    m_DefaultIntensity = intensity;
    // The default bindings are computed only in the rebuild, so without this call renderers would
    // keep the former default.
    RebuildProbeData();
}

void ReflectionProbeManager::RebuildProbeData()
{
    m_CubeBoxes.clear();
    m_CubeShading.clear();
    m_DefaultData = ReflectionProbeData();
    Texture* defaultTexture = ResolveTexture(m_DefaultTexture);
    const float inf = std::numeric_limits<float>::infinity();
    for (ProbeBinding& b : m_DefaultData.bindings)
    {
        // Infinite extents give the default reflection no boundary. Its boxProjection stays 0,
        // which keeps these values out of the box-growing step in CalculateRendererProbes, where
        // adding opposite infinities would yield NaN.
        b.boxExtents = Vector3f(inf, inf, inf);
        b.texture = defaultTexture ? defaultTexture->GetTextureID() : GetBlackCubeTextureID();
        b.decodeValues = DecodeValues(defaultTexture, m_DefaultIntensity);
    }
    int64_t planar = 0;
    // Cube and planar probes are numbered separately, in list order: a list of cube, planar, cube
    // gets the indices 0, 0, 1. An index therefore identifies a probe only together with its type.
    for (ReflectionProbeInfo* probe : m_Probes)
    {
        if (probe->type == 1)
        {
            // Planar probes never take part in renderer selection; they only get their index.
            probe->probeIndex = planar++;
            continue;
        }
        // Both arrays grow together so that one index serves both, and they grow first because
        // UpdateProbeData rejects an index past the end.
        m_CubeBoxes.emplace_back();
        m_CubeShading.emplace_back();
        UpdateProbeData(*probe, (int64_t)m_CubeBoxes.size() - 1);
    }
}

void ReflectionProbeManager::UpdateProbeData(ReflectionProbeInfo& probe, int64_t index)
{
    if (index < 0 || probe.type == 1 || index >= (int64_t)m_CubeBoxes.size())
        return;
    probe.probeIndex = index;
    Texture* t = ResolveTexture(probe.GetTexture());
    ProbeBox& box = m_CubeBoxes[(size_t)index];
    box.center = probe.position + probe.boxOffset;
    // A negative box size would swap the box's minimum and maximum and it would never overlap
    // anything, so -10 and 10 both give an extent of 5.
    box.extents = Vector3f(std::fabs(probe.boxSize.x * 0.5f), std::fabs(probe.boxSize.y * 0.5f),
                           std::fabs(probe.boxSize.z * 0.5f));
    m_CubeShading[(size_t)index] = {t ? t->GetTextureID() : GetBlackCubeTextureID(), DecodeValues(t, probe.intensity),
                                    probe.position, probe.boxProjection ? 1.0f : 0.0f, probe.importance};
}

void ReflectionProbeManager::ClearProbeTexture(const ReflectionProbeInfo& probe)
{
    if (probe.type != 1 && probe.probeIndex >= 0 && probe.probeIndex < (int64_t)m_CubeShading.size())
        m_CubeShading[(size_t)probe.probeIndex].texture = GetBlackCubeTextureID();
}

int32_t ReflectionProbeInfo::GetTexture() const
{
    switch (mode)
    {
        case 0: return bakedTexture;
        case 1:
            // Both the ID and the flag are needed; FinishProbeUpdate sets the pair and
            // DestroyRealtimeTexture clears it. Until then the probe shows the black cube.
            if (realtimeTexture != 0 && hasRealtimeTexture)
                return realtimeTexture;
            if (Cubemap* black = GetBlackCubeTexture())
                return black->GetInstanceID();
            return 0;
        case 2: return customTexture;
        default:
            ErrorString(FormatString("Unknown probe mode: %d", mode));
            return 0;
    }
}

void ReflectionProbeManager::SetupRendererProbes(const BaseRenderer& renderer, const AABB& bounds,
                                                 const Vector3f* anchorPosition, ReflectionProbeData& out) const
{
    if (renderer.m_ReflectionProbeUsage <= 0)
    {
        // Both default bindings hold the same values after a rebuild, so the blend weight copied
        // along makes no difference to the mix.
        out = m_DefaultData;
        return;
    }
    // The renderer's own probe anchor stands in when the caller gives none.
    Vector3f anchor;
    if (anchorPosition == nullptr)
        if (Transform* transform = renderer.m_ProbeAnchor.Get())
        {
            // The position is stored in a variable of the whole function because anchorPosition
            // points at it until the calculation below has returned.
            anchor = transform->GetPosition();
            anchorPosition = &anchor;
        }
    CalculateRendererProbes(bounds, anchorPosition, renderer.m_ReflectionProbeUsage, out);
}

void ReflectionProbeManager::CalculateRendererProbes(const AABB& inBounds, const Vector3f* anchorPosition, int usage,
                                                     ReflectionProbeData& out) const
{
    AABB bounds = inBounds;
    // Only the centre moves to the anchor; the extents stay the renderer's, so overlap is measured
    // with a box of unchanged size around the anchor.
    if (anchorPosition)
        bounds.m_Center = *anchorPosition;
    struct Candidate
    {
        int index;
        float overlap;
        int32_t importance;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(m_CubeBoxes.size());
    Vector3f bmin = bounds.GetMin(), bmax = bounds.GetMax();
    for (size_t i = 0; i < m_CubeBoxes.size(); ++i)
    {
        Vector3f pmin = m_CubeBoxes[i].center - m_CubeBoxes[i].extents;
        Vector3f pmax = m_CubeBoxes[i].center + m_CubeBoxes[i].extents;
        Vector3f lo = Max(bmin, pmin), hi = Min(bmax, pmax);
        // Boxes that merely touch still pass, with an overlap of zero volume.
        if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
            continue;
        // The floor keeps touching boxes and flat bounds as candidates with a positive overlap.
        // The weight code relies on it: an overlap of 0 there means that no second probe exists.
        float overlap = std::max((hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z), 0.00001f);
        candidates.push_back({(int)i, overlap, m_CubeShading[i].importance});
    }
    const Vector3f center = bounds.m_Center;
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.importance != b.importance)
            return a.importance > b.importance;
        float d = a.overlap - b.overlap;
        // Overlaps that differ by less than about 0.0032, the square root of 0.00001, count as a
        // tie, and the probe whose box centre is nearer to the bounds' centre goes first.
        if (d * d > 0.00001f)
            return a.overlap > b.overlap;
        return SqrMagnitude(m_CubeBoxes[a.index].center - center) < SqrMagnitude(m_CubeBoxes[b.index].center - center);
    });
    if (candidates.empty())
    {
        out.bindings[0] = m_DefaultData.bindings[0];
        out.bindings[1] = m_DefaultData.bindings[1];
        out.blendWeight = 1.0f;
        return;
    }
    for (int k = 0; k < 2; ++k)
    {
        if (k < (int)candidates.size())
        {
            const ProbeBox& box = m_CubeBoxes[candidates[k].index];
            const ProbeShading& shading = m_CubeShading[candidates[k].index];
            out.bindings[k] = {box.center, box.extents, shading.texture, shading.decode, shading.position,
                               shading.boxProjection};
        }
        else
            out.bindings[k] = m_DefaultData.bindings[k];
    }
    // Flat bounds have no volume, so the floor prevents a division by zero. It equals the overlap
    // floor, which gives a flat renderer touched by a single probe a weight of 1.
    float V = std::max(0.00001f, Volume(bounds.m_Extent));
    const Candidate& c0 = candidates[0];
    // The placeholder's zero overlap sends a lone probe to the last branch, so its index of -1 is
    // never used to read a box.
    Candidate c1 = candidates.size() > 1 ? candidates[1] : Candidate{-1, 0.0f, -1};
    // The weight is the share of the first binding, and the second gets the remainder.
    float w;
    if (usage == 3)
        w = 1.0f;
    else if (c1.overlap > 0.0f)
    {
        const ProbeBox& b0 = m_CubeBoxes[c0.index];
        const ProbeBox& b1 = m_CubeBoxes[c1.index];
        // The more important probe takes the part of the bounds it covers: an overlap of 6 in
        // bounds of volume 8 gives 0.75. With equal importance a nested inner box is treated the
        // same way, and boxes that are not nested share by overlap, so 6 and 4 give 0.6.
        if (c0.importance > c1.importance)
            w = c0.overlap / V;
        else if (c1.importance > c0.importance)
            w = 1.0f - c1.overlap / V;
        else if (Inside(b0.center, b0.extents, b1.center, b1.extents))
            w = c0.overlap / V;
        else if (Inside(b1.center, b1.extents, b0.center, b0.extents))
            w = 1.0f - c1.overlap / V;
        else
            w = c0.overlap / (c0.overlap + c1.overlap);
    }
    else
        w = usage == 2 ? std::clamp(c0.overlap / V, 0.0f, 1.0f) : 1.0f;
    out.blendWeight = w;
    // A projected box is enlarged until it encloses the bounds used above. With a box from 0 to 10
    // and bounds from 8 to 12, the result spans 0 to 12: centre 6, extent 6. Only the copy in the
    // output changes, so other renderers still see the probe's own box.
    for (ProbeBinding& b : out.bindings)
        if (b.boxProjection > 0.0f)
        {
            Vector3f lo = Min(b.boxCenter - b.boxExtents, bmin), hi = Max(b.boxCenter + b.boxExtents, bmax);
            b.boxCenter = (lo + hi) * 0.5f;
            b.boxExtents = (hi - lo) * 0.5f;
        }
}

// ---- Realtime updates -------------------------------------------------------------------------

int g_ReflectionProbeRenderDepth = 0;

namespace
{
ReflectionProbeUpdateHooks g_UpdateHooks;

int CurrentFrame()
{
    return g_UpdateHooks.frameCount ? g_UpdateHooks.frameCount() : 0;
}

RenderTexture* ResolveRenderTexture(int32_t instanceID)
{
    Object* object = instanceID ? PPtr<Object>(instanceID).Get() : nullptr;
    return object && object->IsDerivedFrom(RenderTexture::kClassID) ? static_cast<RenderTexture*>(object) : nullptr;
}

// Probe textures carry mip maps (and so are filtered) only above the lowest shader level.
bool ProbeTexturesHaveMips()
{
    return GetGfxCaps().shaderLevel > 20;
}

// The seed is input and output at once, which chains the calls: the result depends on every
// earlier field and on their order.
void HashStep(uint64_t seed[2], const void* data, size_t length)
{
    SpookyHash128(data, length, &seed[0], &seed[1]);
}
} // namespace

void SetReflectionProbeUpdateHooks(const ReflectionProbeUpdateHooks& hooks)
{
    // The struct is copied, so the caller's need not outlive the call; installing a
    // default-constructed one turns the steps off again.
    g_UpdateHooks = hooks;
}

const ReflectionProbeUpdateHooks& GetReflectionProbeUpdateHooks()
{
    return g_UpdateHooks;
}

float ProbeRemapSourceLevel(int size, int o)
{
    // lmax is the index of the 1 x 1 level: 16 gives 4 and 128 gives 7.
    int lmax = 0;
    while ((size >> (lmax + 1)) >= 1)
        ++lmax;
    if ((size >> o) < 2)
        return 7.0f;
    const float r = float(o) / float(std::max(lmax, 1));
    const float x = std::pow(r, 1.5f) * 2.0f * float(size);
    // Finds the power of two at or below x, at most 256, and interpolates linearly from there. For
    // size 16 and output level 1, r is 0.25, x is 0.125 * 32 = 4, k is 2 and the result is 1.0;
    // output level 2 gives x of about 11.3, k = 3 and about 2.41.
    int k = 0;
    while (k < 8 && std::ldexp(1.0f, k + 1) <= x)
        ++k;
    const float p = std::ldexp(1.0f, k);
    return float(k - 1) + (x - p) / p;
}

// The release writes to every probe still registered, so those records must be alive at this point
// or have been removed before.
ReflectionProbeManager::~ReflectionProbeManager()
{
    ReleaseRealtimeResources();
}

bool ReflectionProbeManager::HasProbe(const ReflectionProbeInfo* probe) const
{
    // Compares addresses without reading through the pointer, so it can be asked about a probe
    // that may already be gone.
    return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

void ReflectionProbeManager::ReleaseRealtimeResources()
{
    m_ImmediateCommands.clear();
    m_SlicedCommands.clear();
    // Probes in the middle of an update would otherwise keep pointers to the pairs deleted below.
    // Their own finished textures are left alone; DestroyRealtimeTexture handles those.
    for (ReflectionProbeInfo* probe : m_Probes)
        probe->currentPair = nullptr;
    for (CubemapPair* pair : m_CubemapPairs)
    {
        if (RenderTexture* t = ResolveRenderTexture(pair->first))
            DeleteObject(t);
        if (RenderTexture* t = ResolveRenderTexture(pair->second))
            DeleteObject(t);
        delete pair;
    }
    m_CubemapPairs.clear();
}

void ReflectionProbeManager::DestroyRealtimeTexture(ReflectionProbeInfo& probe)
{
    if (RenderTexture* t = ResolveRenderTexture(probe.realtimeTexture))
        DeleteObject(t);
    probe.realtimeTexture = 0;
    probe.hasRealtimeTexture = false;
}

bool ReflectionProbeManager::UpdateRealtimeProbes()
{
    // Scheduling comes first so that new commands can start in this same call. The rebuild
    // precedes the queue because finishing a probe writes its shading through the index assigned
    // there.
    ScheduleEveryFrameProbes();
    RebuildProbeData();
    return ProcessUpdateQueue();
}

void ReflectionProbeManager::ScheduleEveryFrameProbes()
{
    // A copy: scheduling never changes the list, but a probe's own code might.
    const std::vector<ReflectionProbeInfo*> probes = m_Probes;
    // With flags 0 a probe whose update is still pending is left to complete it, so a sliced probe
    // starts over only after its finish step.
    for (ReflectionProbeInfo* probe : probes)
        if (probe->refreshMode == 1 && probe->mode == 1)
            ScheduleUpdate(*probe, probe->timeSlicingMode, 0, 0);
}

int32_t ReflectionProbeManager::ScheduleUpdate(ReflectionProbeInfo& probe, int slicingMode, int32_t target, int flags)
{
    // A caller asking again while an update is pending receives the ID of the one already under
    // way.
    if (probe.updatePending && !(flags & 1))
        return probe.renderId;
    probe.updatePending = false;
    probe.currentPair = nullptr;
    probe.targetTexture = target;
    if (slicingMode == 2)
        ScheduleImmediateUpdate(probe);
    else
    {
        // One face per step makes 6 render commands plus convolve and finish, 8 in all, against 3
        // when the faces share a step. Each ProcessUpdateQueue call runs a single sliced command
        // and all probes share that queue, so two such probes need 16 calls.
        if (slicingMode == 1)
            for (int face = 0; face < 6; ++face)
                EnqueueUpdate(kProbeCommandRender, probe, 1 << face);
        else
            EnqueueUpdate(kProbeCommandRender, probe, 63);
        EnqueueUpdate(kProbeCommandConvolve, probe, 63);
        EnqueueUpdate(kProbeCommandFinish, probe, 63);
        probe.updatePending = true;
    }
    probe.renderId = CurrentFrame();
    return probe.renderId;
}

void ReflectionProbeManager::ScheduleImmediateUpdate(ReflectionProbeInfo& probe)
{
    probe.needsUpdate = true;
    // Only realtime probes get a command; for other modes the request leaves nothing but the
    // needsUpdate mark.
    if (probe.mode == 1)
        EnqueueUpdate(kProbeCommandFull, probe, 63);
}

void ReflectionProbeManager::EnqueueUpdate(int type, ReflectionProbeInfo& probe, int faceMask)
{
    // Commands hold raw pointers that RemoveProbe purges. A command for an unregistered probe
    // would have nothing to clean it up.
    if (!HasProbe(&probe))
        return;
    if (type == kProbeCommandFull)
    {
        // One full update covers all requests made before it runs, so a second one for the same
        // probe is dropped.
        for (const ProbeUpdateCommand& c : m_ImmediateCommands)
            if (c.probe == &probe && c.type == kProbeCommandFull)
                return;
        probe.updatePending = true;
        m_ImmediateCommands.push_back({&probe, faceMask, type});
    }
    else
        m_SlicedCommands.push_back({&probe, faceMask, type});
}

bool ReflectionProbeManager::ProcessUpdateQueue()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool realtime = quality && quality->GetCurrent().realtimeReflectionProbes;
    m_RealtimeFlag = realtime ? 1 : 0;
    if (!realtime)
        return false;
    bool finished = false;
    // Commands run one at a time off the queues, so a probe removed by a step's side effects
    // takes its remaining commands with it.
    while (!m_ImmediateCommands.empty())
    {
        // Copied and taken off the queue before it runs: hook code may add or remove commands,
        // which would invalidate a reference to the front element.
        const ProbeUpdateCommand command = m_ImmediateCommands.front();
        m_ImmediateCommands.erase(m_ImmediateCommands.begin());
        finished |= command.type == kProbeCommandFinish;
        RunUpdateCommand(command);
    }
    if (!m_SlicedCommands.empty())
    {
        const ProbeUpdateCommand command = m_SlicedCommands.front();
        m_SlicedCommands.pop_front();
        finished |= command.type == kProbeCommandFinish;
        RunUpdateCommand(command);
    }
    return finished;
}

void ReflectionProbeManager::RunUpdateCommand(const ProbeUpdateCommand& command)
{
    ReflectionProbeInfo& probe = *command.probe;
    switch (command.type)
    {
        case kProbeCommandRender: RenderProbeFaces(probe, command.faceMask); break;
        case kProbeCommandConvolve: ConvolveProbe(probe, false); break;
        case kProbeCommandFinish:
            ConvolveProbe(probe, true);
            FinishProbeUpdate(probe);
            break;
        case kProbeCommandFull:
        {
            const RenderSettings* settings = GetRenderSettings();
            const int bounces = settings ? settings->m_ReflectionBounces : 1;
            // Each pass ends by publishing its result, so with 2 bounces the second pass can show
            // the first one's reflections. HasProbe is asked before the probe is touched again, in
            // case the previous pass led to its removal.
            for (int i = 0; i < bounces && HasProbe(&probe); ++i)
            {
                RenderProbeFaces(probe, 63);
                ConvolveProbe(probe, false);
                ConvolveProbe(probe, true);
                FinishProbeUpdate(probe);
            }
            break;
        }
        default: break;
    }
}

void ReflectionProbeManager::RenderProbeFaces(ReflectionProbeInfo& probe, int faceMask)
{
    const RenderSettings* settings = GetRenderSettings();
    const bool singleBounce = (settings ? settings->m_ReflectionBounces : 1) == 1;
    // With one bounce probes must not see each other's results.
    if (singleBounce)
        for (ReflectionProbeInfo* p : m_Probes)
            ClearProbeTexture(*p);
    // The pair is taken at the first render command and held until the finish step, so faces drawn
    // in separate steps gather in one texture and no other probe can claim it in between.
    if (probe.currentPair == nullptr)
        probe.currentPair = AcquireCubemapPair(probe);
    RenderTexture* first = probe.currentPair ? ResolveRenderTexture(probe.currentPair->first) : nullptr;
    if (first && g_UpdateHooks.render && (probe.type == 0 || probe.type == 1))
        g_UpdateHooks.render(probe, *first, faceMask);
    // Restores the textures blanked above, for every probe.
    if (singleBounce)
        RebuildProbeData();
}

void ReflectionProbeManager::ConvolveProbe(ReflectionProbeInfo& probe, bool final)
{
    // The blur chain filters cube faces; a planar probe's flat view keeps its one sharp level.
    if (probe.currentPair == nullptr || !g_UpdateHooks.convolve || probe.type != 0)
        return;
    RenderTexture* first = ResolveRenderTexture(probe.currentPair->first);
    RenderTexture* second = ResolveRenderTexture(probe.currentPair->second);
    if (first == nullptr || !first->HasMipMap())
        return;
    // The earlier pass filters level 1 alone and the final one starts at level 2, so the convolve
    // command has to run before the finish command.
    if (final)
        g_UpdateHooks.convolve(first, second, 1, 63, 2, -1, true);
    else
        g_UpdateHooks.convolve(first, second, 1, 63, 1, 1, false);
}

void ReflectionProbeManager::FinishProbeUpdate(ReflectionProbeInfo& probe)
{
    RenderTexture* first = probe.currentPair ? ResolveRenderTexture(probe.currentPair->first) : nullptr;
    if (RenderTexture* target = ResolveRenderTexture(probe.targetTexture))
    {
        // Both inputs are the same texture, which makes the blend a plain copy into the
        // destination.
        if (g_UpdateHooks.blend && first)
            g_UpdateHooks.blend(first, first, target, 1.0f);
        if (probe.realtimeTexture)
            DestroyRealtimeTexture(probe);
    }
    else
    {
        // The probe's own texture is created at its first finished update and reused by later
        // ones.
        RenderTexture* own = ResolveRenderTexture(probe.realtimeTexture);
        if (own == nullptr)
        {
            own = CreateProbeTexture(probe, ProbeTexturesHaveMips());
            probe.realtimeTexture = own ? own->GetInstanceID() : 0;
        }
        if (g_UpdateHooks.blend && first && own)
            g_UpdateHooks.blend(first, first, own, 1.0f);
        probe.hasRealtimeTexture = own != nullptr;
        probe.updatePending = false;
        probe.lastUpdateFrame = CurrentFrame();
    }
    // Has to follow the texture changes above, because it reads the shown texture through
    // GetTexture. It replaces this one entry without a full rebuild.
    UpdateProbeData(probe, probe.probeIndex);
    probe.needsUpdate = false;
    if (probe.currentPair)
        probe.currentPair->free = true;
    probe.currentPair = nullptr;
}

// Hands out a free pair whose key matches, or adds a new one, which starts out as taken. Pairs
// stay in the pool until ReleaseRealtimeResources, so it grows to the number of pairs needed at
// once for each key.
CubemapPair* ReflectionProbeManager::AcquireCubemapPair(const ReflectionProbeInfo& probe)
{
    uint64_t key[2] = {0, 0};
    const uint64_t deviceValue = 0;  // no device of this system distinguishes its pairs further
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t hdr = probe.hdr ? 1 : 0;
    // This must stay the same condition as the sRGB setting in CreateProbeTexture. Any further
    // probe setting that shapes the texture there belongs in this hash too, or a pair of the wrong
    // format could be reused.
    const uint8_t sRGB = colorSpace == kLinearColorSpace && !probe.hdr ? 1 : 0;
    HashStep(key, &deviceValue, sizeof(deviceValue));
    HashStep(key, &probe.type, sizeof(probe.type));
    HashStep(key, &probe.resolution, sizeof(probe.resolution));
    HashStep(key, &hdr, 1);
    HashStep(key, &colorSpace, sizeof(colorSpace));
    HashStep(key, &sRGB, 1);
    for (CubemapPair* pair : m_CubemapPairs)
        if (pair->free && pair->key[0] == key[0] && pair->key[1] == key[1])
        {
            pair->free = false;
            return pair;
        }
    CubemapPair* pair = new CubemapPair;
    pair->key[0] = key[0];
    pair->key[1] = key[1];
    const bool mips = ProbeTexturesHaveMips();
    RenderTexture* first = CreateProbeTexture(probe, mips);
    RenderTexture* second = CreateProbeTexture(probe, mips);
    // An ID of 0 records a failed creation; rendering and filtering then skip the pair.
    pair->first = first ? first->GetInstanceID() : 0;
    pair->second = second ? second->GetInstanceID() : 0;
    m_CubemapPairs.push_back(pair);
    return pair;
}

RenderTexture* ReflectionProbeManager::CreateProbeTexture(const ReflectionProbeInfo& probe, bool mipMaps) const
{
    RenderTexture* rt = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    if (!rt)
        return nullptr;
    rt->Reset();
    rt->SetHideFlags(61);
    rt->SetName(probe.name.c_str());
    rt->SetWidth(probe.resolution);
    rt->SetHeight(probe.resolution);
    GfxDevice* device = GetUncheckedGfxDevice();
    rt->SetColorFormat(probe.hdr ? (device ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf)
                                 : (device ? device->GetDefaultRTFormat() : kRTFormatARGB32));
    rt->SetDepthFormat(kDepthFormatNone);
    rt->SetDimension(probe.type == 0 ? kTexDimCUBE : kTexDim2D);
    rt->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !probe.hdr);
    rt->SetMipMap(mipMaps);
    // The lower levels are written by the convolve and blend steps, so automatic generation stays
    // off.
    rt->SetGenerateMips(false);
    // Without a device the texture object is still set up and returned, just not created on a
    // device.
    if (device)
        rt->Create();
    rt->Awake(kInstantiateOrCreateFromCodeAwake);
    return rt;
}
