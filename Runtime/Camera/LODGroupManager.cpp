/*
 * Chooses, per camera, which detail levels of each LOD record are active and how far they are
 * faded. UpdateCamera finds or creates the camera's data, has Select refill its masks and fades
 * when they are out of date, and returns raw pointers into them. GetLODFade then turns one mask
 * and fade into a value for a node. Records, masks and fades share one index.
 */
#include "Runtime/Camera/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Lighting/QualitySettings.h"

namespace
{
uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

bool IsAnimatedPattern(float w)
{
    uint32_t b = Bits(w);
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

// Record 0 is a placeholder for "no group": the first AddRecord returns 1, and Select leaves mask
// and fade 0 at zero.
LODGroupManager::LODGroupManager() : m_Records(1) {}

LODGroupManager& GetLODGroupManager()
{
    static LODGroupManager manager;
    return manager;
}

int LODGroupManager::AddRecord(const LODGroupRecord& record)
{
    m_Records.push_back(record);
    // A mask holds one bit per level in a uint8_t, hence at most 8 levels.
    m_Records.back().lodCount = std::clamp(record.lodCount, 0, 8);
    return (int)m_Records.size() - 1;
}

void LODGroupManager::Select(const LODCullingInput& input, CameraData& data, float deltaTime)
{
    data.masks.assign(m_Records.size(), 0);
    data.fades.resize(m_Records.size(), 0.0f);
    data.fades[0] = 0.0f;
    float s = input.orthographic ? input.orthographicSize : std::tan(input.fieldOfView / 360.0f * 2.0f * 3.14159265f * 0.5f);
    float bias = m_LODBias > 0.0f ? m_LODBias : 1.0f;
    // A 60 degree field of view with bias 1 gives 2 * tan(30 degrees), about 1.155. Bias 2 halves
    // that, so groups count as nearer and keep finer levels longer.
    float k = 2.0f * s / bias;
    int first = std::clamp(m_MaximumLODLevel, 0, 7);
    (void)deltaTime;
    for (size_t r = 1; r < m_Records.size(); ++r)
    {
        const LODGroupRecord& rec = m_Records[r];
        uint8_t mask = 0;
        float fade = 0.0f;
        if (rec.forcedMask != 0)
        {
            data.masks[r] = (uint8_t)(rec.forcedMask & 0xFF);
            data.fades[r] = 0.0f;
            continue;
        }
        float distance;  // scaled distance (perspective) or size (orthographic)
        bool culled;
        if (input.orthographic)
        {
            distance = k;
            culled = false;
        }
        else
        {
            float d2 = SqrMagnitude(rec.referencePoint - input.cameraPosition) * k * k;
            distance = std::sqrt(d2);
            // cullThreshold is compared with the squared scaled distance, whereas the switch
            // thresholds are linear.
            culled = d2 > rec.cullThreshold;
        }
        if (!culled)
            for (int i = first; i < rec.lodCount; ++i)
            {
                float threshold = rec.switchThresholds[i];
                // The first match wins, so thresholds have to rise with the level. With first = 1
                // and thresholds 10 and 20, distance 5 gives level 1.
                bool chosen = input.orthographic ? threshold > distance : distance * distance < threshold * threshold;
                if (!chosen)
                    continue;
                uint8_t bit = (uint8_t)(1u << i);
                float w = rec.fadeWidths[i];
                mask = bit;
                if (w > 0.0f)
                {
                    // Within w of the threshold the next coarser level is active too. Threshold
                    // 10, w 2 and distance 9.5 give fade 0.25, the share left to the finer level.
                    float t = threshold - distance;
                    if (t < w)
                    {
                        mask = (uint8_t)(bit | (bit << 1));
                        fade = t / w;
                    }
                }
                else if (Bits(w) == 0x80000000u)
                {
                    // A width of -0.0f keeps one level active and stores the progress through its
                    // range: between thresholds 10 and 20, distance 15 gives 0.5.
                    float lower = i == 0 ? (input.orthographic ? 0.0f : rec.fadeBase) : rec.switchThresholds[i - 1];
                    fade = threshold != lower ? (distance - lower) / (threshold - lower) : 0.0f;
                }
                else if (IsAnimatedPattern(w))
                {
                    // Animated cross-fades are not driven yet: the LOD switches at once.
                }
                break;
            }
        data.masks[r] = mask;
        data.fades[r] = fade;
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
    // Calls within 0.001 of the last update reuse its result, even if the input differs; a changed
    // record count forces a new selection.
    if (now - data->lastUpdate > 0.001 || data->masks.size() != m_Records.size())
    {
        data->lastUpdate = now;
        Select(input, *data, deltaTime);
    }
    LODCullData out;
    out.activeMasks = data->masks.data();
    out.fades = data->fades.data();
    out.count = (int32_t)data->masks.size();
    // CameraData sits behind unique_ptr, so reordering the list does not move the arrays that out
    // points into.
    RemoveStaleCameras(now);
    return out;
}

void LODGroupManager::RemoveStaleCameras(double now)
{
    for (size_t i = 0; i < m_CameraData.size();)
    {
        if (now - m_CameraData[i]->lastUpdate > m_FadeTime)
        {
            // i does not advance here, because the entry swapped in from the end is still
            // untested.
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

// Zero means no cross-fade, a negative result is the progress of a single active level, and a
// result between 0 and 1 is the node's share while two levels blend.
float GetLODFade(int lodGroup, uint32_t nodeMask, const uint8_t* masks, const float* fades)
{
    if (nodeMask == 0)
        return 0.0f;
    uint32_t b = masks[lodGroup];
    if (b != 0 && (b & (b - 1)) == 0)
        return fades[lodGroup] < 0.0f ? 0.0f : -fades[lodGroup];
    if ((b & nodeMask) == b)
        return 0.0f;
    // For mask 6, high is 4 and finer is 2; a node without the finer bit gets the remainder, 1 -
    // v.
    uint32_t high = 1u << (31 - __builtin_clz(b | 1u));
    uint32_t finer = high >> 1;
    float v = fades[lodGroup];
    if ((nodeMask & finer) == 0)
        v = 1.0f - v;
    if (v <= 0.5f)
        return std::clamp(v, 0.0001f, 0.4999f);
    return std::clamp(v, 0.5001f, 0.9999f);
}
