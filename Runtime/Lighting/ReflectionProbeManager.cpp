#include "Runtime/Lighting/ReflectionProbeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/Core/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Shaders/ShaderTexture.h"

namespace
{
Texture* ResolveTexture(int32_t instanceID)
{
    Object* object = PPtr<Object>(instanceID).Get();
    return object && object->IsDerivedFrom(Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

Vector4f DecodeValues(Texture* texture, float multiplier)
{
    float v[4];
    if (texture)
    {
        bool linear = GetActiveColorSpace() == kLinearColorSpace;
        GetTextureDecodeValues(texture->GetUsageMode(), linear ? texture->GetStoredColorSpace() : 0, multiplier, v);
    }
    else
        GetTextureDecodeValues(0, 0, 1.0f, v);
    return Vector4f(v[0], v[1], v[2], v[3]);
}

float Volume(const Vector3f& extents)
{
    return 8.0f * extents.x * extents.y * extents.z;
}

bool Inside(const Vector3f& c0, const Vector3f& e0, const Vector3f& c1, const Vector3f& e1)
{
    Vector3f min0 = c0 - e0, max0 = c0 + e0, min1 = c1 - e1, max1 = c1 + e1;
    return min0.x >= min1.x && min0.y >= min1.y && min0.z >= min1.z && max0.x <= max1.x && max0.y <= max1.y &&
           max0.z <= max1.z;
}
} // namespace

ReflectionProbeManager& GetReflectionProbeManager()
{
    static ReflectionProbeManager manager;
    return manager;
}

void ReflectionProbeManager::AddProbe(ReflectionProbeInfo* probe)
{
    if (std::find(m_Probes.begin(), m_Probes.end(), probe) == m_Probes.end())
        m_Probes.push_back(probe);
}

void ReflectionProbeManager::RemoveProbe(ReflectionProbeInfo* probe)
{
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), probe), m_Probes.end());
    probe->probeIndex = -1;
}

void ReflectionProbeManager::SetDefaultTexture(int32_t instanceID, float intensity)
{
    m_DefaultTexture = instanceID;
    m_DefaultIntensity = intensity;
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
        b.boxExtents = Vector3f(inf, inf, inf);
        b.texture = defaultTexture ? defaultTexture->GetTextureID() : GetBlackCubeTextureID();
        b.decodeValues = DecodeValues(defaultTexture, m_DefaultIntensity);
    }
    int64_t planar = 0;
    for (ReflectionProbeInfo* probe : m_Probes)
    {
        if (probe->type == 1)
        {
            // Planar probes never take part in renderer selection; they only get their index.
            probe->probeIndex = planar++;
            continue;
        }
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
        out = m_DefaultData;
        return;
    }
    // The renderer's own probe anchor stands in when the caller gives none.
    Vector3f anchor;
    if (anchorPosition == nullptr)
        if (Transform* transform = renderer.m_ProbeAnchor.Get())
        {
            anchor = transform->GetPosition();
            anchorPosition = &anchor;
        }
    CalculateRendererProbes(bounds, anchorPosition, renderer.m_ReflectionProbeUsage, out);
}

void ReflectionProbeManager::CalculateRendererProbes(const AABB& inBounds, const Vector3f* anchorPosition, int usage,
                                                     ReflectionProbeData& out) const
{
    AABB bounds = inBounds;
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
        if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
            continue;
        float overlap = std::max((hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z), 0.00001f);
        candidates.push_back({(int)i, overlap, m_CubeShading[i].importance});
    }
    const Vector3f center = bounds.m_Center;
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.importance != b.importance)
            return a.importance > b.importance;
        float d = a.overlap - b.overlap;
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
    float V = std::max(0.00001f, Volume(bounds.m_Extent));
    const Candidate& c0 = candidates[0];
    Candidate c1 = candidates.size() > 1 ? candidates[1] : Candidate{-1, 0.0f, -1};
    float w;
    if (usage == 3)
        w = 1.0f;
    else if (c1.overlap > 0.0f)
    {
        const ProbeBox& b0 = m_CubeBoxes[c0.index];
        const ProbeBox& b1 = m_CubeBoxes[c1.index];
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
    for (ProbeBinding& b : out.bindings)
        if (b.boxProjection > 0.0f)
        {
            Vector3f lo = Min(b.boxCenter - b.boxExtents, bmin), hi = Max(b.boxCenter + b.boxExtents, bmax);
            b.boxCenter = (lo + hi) * 0.5f;
            b.boxExtents = (hi - lo) * 0.5f;
        }
}

bool RendererUsesLightProbes(const BaseRenderer& renderer, bool hasTetrahedra, bool hasPositions)
{
    bool wanted = (renderer.m_LightProbeUsage == 1 && hasTetrahedra) || (renderer.m_LightProbeUsage == 2 && hasPositions);
    auto none = [](uint16_t i) { return i == 0xFFFE || i == 0xFFFF; };
    return wanted && none(renderer.m_LightmapIndex) && none(renderer.m_LightmapIndexDynamic);
}

bool GetRendererLightProbe(BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& out)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || settings->GetLightProbes() == nullptr)
        return false;
    if (renderer.m_LightProbeUsage == 2)
    {
        settings->GetLightProbeCoefficients(renderer.m_LightProbeIndex, out);
        return true;
    }
    if (renderer.m_LightProbeUsage != 1)
        return false;
    Vector3f position = bounds.GetCenter();
    if (const Transform* anchor = renderer.m_ProbeAnchor)
        position = anchor->GetPosition();
    settings->InterpolateLightProbes(position, renderer.m_LightProbeIndex, out);
    return true;
}

void GetRendererAmbientProbe(BaseRenderer& renderer, const AABB& bounds, const SphericalHarmonicsL2& ambient, bool use,
                             SphericalHarmonicsL2& out)
{
    if (use && GetRendererLightProbe(renderer, bounds, out))
        return;
    out = ambient;
}
