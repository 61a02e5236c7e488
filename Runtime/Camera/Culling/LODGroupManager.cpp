/*
 * Chooses, per camera, which LOD of each group is drawn and how far a cross-fade has got.
 * UpdateCamera finds or creates the camera's entry, lets Select refresh it from the group records,
 * and hands out pointers to its mask and fade arrays; GetLODFade then turns one group's entry into
 * the fade of a node. Masks and fades persist between updates because time-based fades continue
 * from the previous state. Managers also register in a shared table indexed by data set, with
 * entry 0 kept for the global one.
 */
#include "Runtime/Camera/Culling/LODGroupManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Containers/VersionedHandlePool.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/Lighting/QualitySettings.h"

namespace
{
// Compared as bits: as floats both patterns are tiny negative numbers, so they fail the w > 0 test
// that marks a distance fade.
bool IsAnimatedPattern(float w)
{
    uint32_t b = FloatAsBits(w);
    return b == 0x80000001u || b == 0x80000003u;
}

// Quality settings push their LOD values here.
struct InstallQualityHooks
{
    InstallQualityHooks()
    {
        QualitySettingsServices& services = GetQualitySettingsServices();
        services.setLODBias = [](float bias) { GetLODGroupManager().m_LODBias = bias; };
        services.setMaximumLODLevel = [](int level) { GetLODGroupManager().m_MaximumLODLevel = level; };
    }
} gInstallQualityHooks;
} // namespace

namespace
{
// Data-set handles; the first one handed out (data set 0) belongs to the global manager.
struct LODDataSets
{
    LODDataSets() { pool.Allocate(); }
    VersionedHandlePool pool;
    std::vector<LODGroupManager*> managers{nullptr};
};

LODDataSets& DataSets()
{
    static LODDataSets sets;
    return sets;
}
} // namespace

// Record 0 is a placeholder, so real groups start at index 1 and Select skips 0.
LODGroupManager::LODGroupManager() : m_Records(1)
{
    LODDataSets& sets = DataSets();
    m_DataSetIndex = (int32_t)VersionedHandlePool::GetIndex(sets.pool.Allocate()) - 1;
    if (m_DataSetIndex >= 0)
    {
        if ((size_t)m_DataSetIndex >= sets.managers.size())
            sets.managers.resize((size_t)m_DataSetIndex + 1, nullptr);
        sets.managers[(size_t)m_DataSetIndex] = this;
    }
}

LODGroupManager::LODGroupManager(GlobalTag) : m_Records(1)
{
    DataSets().managers[0] = this;
}

LODGroupManager::~LODGroupManager()
{
    LODDataSets& sets = DataSets();
    if (m_DataSetIndex > 0)
        sets.pool.FreeIndex((uint32_t)m_DataSetIndex + 1);
    if (m_DataSetIndex >= 0 && (size_t)m_DataSetIndex < sets.managers.size() &&
        sets.managers[(size_t)m_DataSetIndex] == this)
        sets.managers[(size_t)m_DataSetIndex] = nullptr;
}

LODGroupManager& GetLODGroupManager()
{
    // The constructor reaches DataSets() before it finishes, so the table is built first and
    // destroyed after this manager, whose destructor still uses it.
    static LODGroupManager manager{LODGroupManager::GlobalTag()};
    return manager;
}

void GetLODGroupManagers(const Camera*, std::vector<LODGroupManager*>& out, uint32_t)
{
    LODGroupManager& global = GetLODGroupManager();
    const LODDataSets& sets = DataSets();
    out.assign(sets.pool.GetSlotCount() - 1, nullptr);
    for (size_t i = 0; i < out.size() && i < sets.managers.size(); ++i)
        out[i] = sets.managers[i];
    out[0] = &global;
}

int LODGroupManager::AddRecord(const LODGroupRecord& record)
{
    m_Records.push_back(record);
    m_Records.back().lodCount = std::clamp(record.lodCount, 0, 8);
    return (int)m_Records.size() - 1;
}

namespace
{
// One bit in the mask means a single LOD, two neighbouring bits a cross-fade; in a cross-fade the
// fade value is the weight of the finer LOD, falling from 1 to 0 as the coarser takes over.
struct LODState
{
    uint8_t mask;
    float fade;
};

// Cross-fade over time between two neighbouring LODs; false when the previous state is no such fade.
bool AnimatedTransition(float pattern, uint8_t bit, LODState& state, float step)
{
    if (step <= 0.0f)
        return false;
    const uint8_t m = state.mask;
    const uint8_t finer = (uint8_t)(bit >> 1);
    const uint8_t coarser = (uint8_t)(bit << 1);
    // Only this pattern animates the change from a finer LOD; the change back from a coarser one
    // animates with both. Step 0.25 gives 1, 0.75, 0.5 and 0.25 on successive updates, then the
    // single new LOD.
    if (FloatAsBits(pattern) == 0x80000003u && finer != 0)
    {
        if (m == finer)
        {
            state = {(uint8_t)(bit | finer), 1.0f};
            return true;
        }
        if (m == (bit | finer))
        {
            state.fade -= step;
            if (state.fade <= 0.0f)
                state = {bit, 0.0f};
            return true;
        }
    }
    if (coarser != 0)
    {
        if (m == coarser)
        {
            state = {(uint8_t)(coarser | bit), 0.0f};
            return true;
        }
        if (m == (coarser | bit))
        {
            state.fade += step;
            if (state.fade >= 1.0f)
                state = {bit, 0.0f};
            return true;
        }
    }
    return false;
}

// Past the last LOD: C is the bit just after it (0 when that would be bit 8); an animated last
// LOD fades out over time instead of vanishing at once.
void CullPastLastLOD(const LODGroupRecord& rec, int n, float step, LODState& state)
{
    // With three LODs, last is 4 and c is 8, a bit beyond the group's own LODs, so the mask still
    // records that the group was culled.
    const uint8_t c = (uint8_t)((1u << n) & 0xFFu);
    if (n > 0 && step > 0.0f && IsAnimatedPattern(rec.fadeWidths[n - 1]))
    {
        const uint8_t last = (uint8_t)(1u << (n - 1));
        if (state.mask == last)
        {
            state = {(uint8_t)(c | last), 1.0f};
            return;
        }
        if (state.mask == (uint8_t)(c | last))
        {
            state.fade -= step;
            if (state.fade <= 0.0f)
                state = {c, 0.0f};
            return;
        }
    }
    state = {c, 0.0f};
}
} // namespace

void LODGroupManager::Select(const LODCullingInput& input, CameraData& data, float deltaTime)
{
    // The previous masks and fades drive the animated cross-fades.
    data.masks.resize(m_Records.size(), 0);
    data.fades.resize(m_Records.size(), 0.0f);
    data.masks[0] = 0;
    data.fades[0] = 0.0f;
    // The tangent of half the field of view: 60 degrees gives about 0.577 and, with a bias of 1, a
    // k of about 1.155. A bias of 2 halves k, so finer LODs last to twice the distance.
    float s = input.orthographic ? input.orthographicSize : std::tan(input.fieldOfView / 360.0f * 2.0f * 3.14159265f * 0.5f);
    float bias = m_LODBias > 0.0f ? m_LODBias : 1.0f;
    float k = 2.0f * s / bias;
    int first = std::clamp(m_MaximumLODLevel, 0, 7);
    // The share of a full fade covered by this update; 0 turns animated fades into immediate
    // switches.
    const float step = m_FadeTime > 0.0f ? deltaTime / m_FadeTime : 0.0f;
    for (size_t r = 1; r < m_Records.size(); ++r)
    {
        const LODGroupRecord& rec = m_Records[r];
        if (rec.forcedMask != 0)
        {
            data.masks[r] = (uint8_t)(rec.forcedMask & 0xFF);
            data.fades[r] = 0.0f;
            continue;
        }
        const int n = std::clamp(rec.lodCount, 0, 8);
        const LODState previous = {data.masks[r], data.fades[r]};
        LODState state = {0, 0.0f};
        float distance;  // scaled distance (perspective) or size (orthographic)
        bool culled = false;
        if (input.orthographic)
            distance = k;
        else
        {
            float d2 = SqrMagnitude(rec.referencePoint - input.cameraPosition) * k * k;
            distance = std::sqrt(d2);
            // The cull threshold is compared with the squared distance, whereas the switch
            // thresholds are plain distances.
            culled = d2 > rec.cullThreshold;
        }
        bool chosen = false;
        if (!culled)
            for (int i = first; i < n; ++i)
            {
                float threshold = rec.switchThresholds[i];
                if (!(input.orthographic ? threshold > distance : distance * distance < threshold * threshold))
                    continue;
                chosen = true;
                const uint8_t bit = (uint8_t)(1u << i);
                const float w = rec.fadeWidths[i];
                state = {bit, 0.0f};
                if (w > 0.0f)
                {
                    // With threshold 10 and width 2, distance 9 gives t = 1 and a fade of 0.5
                    // across both LODs; at distance 7 t is 3 and the LOD stands alone.
                    float t = threshold - distance;
                    if (t < w)
                        state = {(uint8_t)(bit | (bit << 1)), t / w};
                }
                else if (FloatAsBits(w) == 0x80000000u)
                {
                    // Negative zero marks a single LOD whose fade tells how far through its range
                    // the distance is: from 10 to 20, distance 15 gives 0.5.
                    float lower = i == 0 ? (input.orthographic ? 0.0f : rec.fadeBase) : rec.switchThresholds[i - 1];
                    state.fade = threshold != lower ? (distance - lower) / (threshold - lower) : 0.0f;
                }
                else if (IsAnimatedPattern(w))
                {
                    LODState animated = previous;
                    if (AnimatedTransition(w, bit, animated, step))
                        state = animated;
                }
                break;
            }
        // Perspective: culled beyond the cull distance, none past the last threshold; orthographic:
        // culled when no LOD is chosen.
        if (culled || (!chosen && input.orthographic))
        {
            state = previous;
            CullPastLastLOD(rec, n, step, state);
        }
        data.masks[r] = state.mask;
        data.fades[r] = state.fade;
    }
}

LODCullData LODGroupManager::UpdateCamera(const LODCullingInput& input, const Camera* camera, float deltaTime,
                                          double now)
{
    CameraData* data = nullptr;
    for (auto& d : m_CameraData)
        if (d->camera == camera)
            data = d.get();
    if (data == nullptr)
    {
        m_CameraData.push_back(std::make_unique<CameraData>());
        data = m_CameraData.back().get();
        data->camera = camera;
        data->lastUpdate = -1.0;
        data->masks.assign(m_Records.size(), 0);
        data->fades.assign(m_Records.size(), 0.0f);
    }
    // Calls within 0.001 of the last update share its result, so animated fades do not advance
    // twice; a changed record count forces a refresh, since the arrays must have an entry per
    // group.
    if (now - data->lastUpdate > 0.001 || data->masks.size() != m_Records.size())
    {
        data->lastUpdate = now;
        Select(input, *data, deltaTime);
    }
    LODCullData out;
    out.activeMasks = data->masks.data();
    out.fades = data->fades.data();
    out.count = (int32_t)data->masks.size();
    RemoveStaleCameras(now);
    return out;
}

void LODGroupManager::RemoveStaleCameras(double now)
{
    for (size_t i = 0; i < m_CameraData.size();)
    {
        if (now - m_CameraData[i]->lastUpdate > m_FadeTime)
        {
            // The last entry takes this place, so i stays put to check it too.
            std::swap(m_CameraData[i], m_CameraData.back());
            m_CameraData.pop_back();
        }
        else
            ++i;
    }
}

void LODGroupManager::RemoveCamera(const Camera* camera)
{
    for (size_t i = 0; i < m_CameraData.size(); ++i)
        if (m_CameraData[i]->camera == camera)
        {
            std::swap(m_CameraData[i], m_CameraData.back());
            m_CameraData.pop_back();
            return;
        }
}

float GetLODFade(int lodGroup, uint32_t nodeMask, const uint8_t* masks, const float* fades)
{
    if (nodeMask == 0)
        return 0.0f;
    uint32_t b = masks[lodGroup];
    // A single LOD returns its range fade negated, which keeps it apart from the positive
    // cross-fade values.
    if (b != 0 && (b & (b - 1)) == 0)
        return fades[lodGroup] < 0.0f ? 0.0f : -fades[lodGroup];
    if ((b & nodeMask) == b)
        return 0.0f;
    // For mask 6 the coarser bit is 4 and the finer 2. At a fade of 0.75 a node in the finer LOD
    // gets 0.75, one without it 0.25.
    uint32_t high = 1u << (31 - __builtin_clz(b | 1u));
    uint32_t finer = high >> 1;
    float v = fades[lodGroup];
    if ((nodeMask & finer) == 0)
        v = 1.0f - v;
    // Cross-fades are kept off exactly 0, 0.5 and 1; 0 is what a node without a fade returns.
    if (v <= 0.5f)
        return std::clamp(v, 0.0001f, 0.4999f);
    return std::clamp(v, 0.5001f, 0.9999f);
}
