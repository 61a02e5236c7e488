/*
 * Reduces facts about renderers and lights to small integers for deferred drawing.
 * LightLayerStencilMap numbers layers with four low stencil bits; DeferredObjectStencil puts an
 * object's bit beside its lighting flags, while GetLightStencilBits gathers the bits of layers a
 * light omits, so both rely on one numbering. DeferredOpaqueLess orders queue entries.
 */
#include "Runtime/Camera/RenderLoops/DeferredLightingRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"

// The four lowest set layers take bits 3, 2, 1, 0; later ones keep -1 but still raise count. Mask
// 0x124 (layers 2, 5, 8) gives bits 3, 2 and 1.
LightLayerStencilMap::LightLayerStencilMap(uint32_t layerMask) : mask(layerMask)
{
    static const int kBits[4] = {3, 2, 1, 0};
    int given = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        slots[layer] = -1;
        if ((layerMask & (1u << layer)) == 0)
            continue;
        if (given < 4)
            slots[layer] = kBits[given++];
        ++count;
    }
}

// With layer 5 on bit 2, a light that omits only layer 5 yields 4; omitted layers without a slot
// add nothing.
int LightLayerStencilMap::GetLightStencilBits(uint32_t lightCullingMask) const
{
    if (lightCullingMask == 0xFFFFFFFFu)
        return 0;
    int bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((lightCullingMask & (1u << layer)) == 0 && slots[layer] != -1)
            bits |= 1 << slots[layer];
    return bits;
}

uint32_t CollectLightExcludedLayers(const LightManager& lights)
{
    // ANDing keeps the layers that all counted lights reach, so the complement holds those at
    // least one omits. Without lights it is 0.
    uint32_t lit = 0xFFFFFFFFu;
    lights.ForEachLight([&](const Light& light) {
        // A light that lights nothing says nothing about which layers the others leave out.
        if (light.m_CullingMask.m_Bits != 0)
            lit &= light.m_CullingMask.m_Bits;
    });
    return ~lit;
}

bool IsBeyondShadowDistance(float viewDepth, const Vector3f& e, const Vector3f& r, float shadowDistance)
{
    if (viewDepth <= shadowDistance)
        return false;
    // Projects the extents onto axis r. A centre at 55 with half size 10 starts at 45, so it is
    // not beyond 50.
    const float halfSize = std::fabs(r.x) * e.x + std::fabs(r.y) * e.y + std::fabs(r.z) * e.z;
    return viewDepth - halfSize > shadowDistance;
}

bool IsLightProbeLitRenderer(const BaseRenderer& renderer)
{
    // An index below 0xFFFE in either field rules probe lighting out.
    if (renderer.m_LightmapIndex < 0xFFFE || renderer.m_LightmapIndexDynamic < 0xFFFE)
        return false;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return false;
    if (renderer.m_LightProbeUsage == 1)
        return settings->HasLightProbePositions() && settings->HasLightProbeTetrahedra();
    if (renderer.m_LightProbeUsage == 2)
        return settings->HasLightProbePositions();
    return false;
}

int DeferredObjectStencil(int layerStencilSlot, uint32_t lightmapIndices, bool lightProbeLit, bool beyondShadowDistance)
{
    // Slot 3, beyond shadows, neither lightmapped nor probe lit: 128 + 8 + 32 + 64 = 232.
    int value = 128;
    if (layerStencilSlot >= 0)
        value |= 1 << layerStencilSlot;
    if (beyondShadowDistance)
        value |= 32;
    if ((lightmapIndices & 0xFFFFu) >= 0xFFFEu && !lightProbeLit)
        value |= 64;
    return value;
}

namespace
{
template<typename T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
int CompareFloat(float a, float b)
{
    // NaNs sort above every number so the order stays strict.
    const bool na = a != a, nb = b != b;
    if (na || nb)
        return Compare(na, nb);
    return Compare(a, b);
}
int32_t InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }
} // namespace

bool DeferredOpaqueLess::operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const
{
    int c = Compare(a.sortingLayerKey, b.sortingLayerKey);
    if (!c)
        c = Compare(a.queue, b.queue);
    // Keeps only the top bits, so 2 up to just under 8 share bucket 0x40 and the later keys can
    // group state within it.
    if (!c && sortByDistance)
        c = Compare(FloatAsBits(a.sortDistance) >> 24, FloatAsBits(b.sortDistance) >> 24);
    if (!c)
        c = Compare(a.lightmapIndices, b.lightmapIndices);
    if (!c)
        c = Compare(b.staticBatchKey, a.staticBatchKey);
    if (!c && a.material != b.material)
        c = Compare(InstanceIDOf(a.material), InstanceIDOf(b.material));
    // The swapped arguments put larger distances first, and NaN ahead of them.
    if (!c)
        c = CompareFloat(b.sortDistance, a.sortDistance);
    if (!c && useSortingValue)
        c = Compare(b.rendererSortingValue, a.rendererSortingValue);
    return c < 0;
}

void ShadowReceiverBounds::Grow(const Vector3f& lo, const Vector3f& hi)
{
    min = Vector3f(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
    max = Vector3f(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
}
