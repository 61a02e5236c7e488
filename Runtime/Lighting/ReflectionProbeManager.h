// The registry of reflection probes and the choice of at most two probes (and their blend) for
// each renderer, with the default reflection for renderers that no probe covers.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BaseRenderer;
class Transform;

// What the manager reads of one probe; the probe component keeps it current and registers it.
struct ReflectionProbeInfo
{
    int32_t type = 0;  // 0 cube, 1 planar
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f boxSize = Vector3f(10, 10, 10);
    Vector3f boxOffset = Vector3f(0, 0, 0);
    int32_t importance = 1;
    bool boxProjection = false;
    int32_t mode = 0;  // 0 baked, 1 realtime, 2 custom
    int32_t bakedTexture = 0;
    int32_t customTexture = 0;
    int32_t realtimeTexture = 0;
    bool hasRealtimeTexture = false;
    float intensity = 1.0f;
    int64_t probeIndex = -1;

    // The texture shown now, by mode; a realtime probe without a finished result shows black.
    int32_t GetTexture() const;
};

struct ProbeBinding
{
    Vector3f boxCenter = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0);
    TextureID texture = 0;
    Vector4f decodeValues = Vector4f(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0);
    float boxProjection = 0.0f;
};

struct ReflectionProbeData
{
    ProbeBinding bindings[2];
    float blendWeight = 0.0f;
};

class ReflectionProbeManager
{
public:
    void AddProbe(ReflectionProbeInfo* probe);
    void RemoveProbe(ReflectionProbeInfo* probe);
    void SetDefaultTexture(int32_t instanceID, float intensity);
    void RebuildProbeData();
    // One cube probe's box and shading at index i (which the probe takes); -1 does nothing.
    void UpdateProbeData(ReflectionProbeInfo& probe, int64_t index);
    // The probe's shading shows the black cube until its next update.
    void ClearProbeTexture(const ReflectionProbeInfo& probe);
    const ReflectionProbeData& GetDefaultProbeData() const { return m_DefaultData; }
    // Usage 0 copies the default data; 1 blends probes, 2 blends with the default reflection,
    // 3 takes one probe. An anchor's world position replaces the bounds' centre.
    void CalculateRendererProbes(const AABB& bounds, const Vector3f* anchorPosition, int usage,
                                 ReflectionProbeData& out) const;
    void SetupRendererProbes(const BaseRenderer& renderer, const AABB& bounds, const Vector3f* anchorPosition,
                             ReflectionProbeData& out) const;

private:
    struct ProbeBox
    {
        Vector3f center, extents;
    };
    struct ProbeShading
    {
        TextureID texture;
        Vector4f decode;
        Vector3f position;
        float boxProjection;
        int32_t importance;
    };
    std::vector<ReflectionProbeInfo*> m_Probes;
    std::vector<ProbeBox> m_CubeBoxes;
    std::vector<ProbeShading> m_CubeShading;
    int32_t m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    ReflectionProbeData m_DefaultData;
};

ReflectionProbeManager& GetReflectionProbeManager();
// Light probes light a renderer without lightmaps whose usage asks for them and the scene has
// what that usage needs (a: tetrahedra, b: probe positions).
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool hasTetrahedra, bool hasPositions);
// The renderer's probe SH: usage 2 its fixed probe, usage 1 the blend at its anchor (else the
// bounds centre), its probe index the walk's start cell and updated; false for other usages.
bool GetRendererLightProbe(BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& out);
// The renderer's probe when use is set and it has one, else the given ambient probe.
void GetRendererAmbientProbe(BaseRenderer& renderer, const AABB& bounds, const SphericalHarmonicsL2& ambient, bool use,
                             SphericalHarmonicsL2& out);
