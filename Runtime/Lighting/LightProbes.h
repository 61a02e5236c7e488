// LightProbes (class 258): a scene's baked light probes, their tetrahedralization with open outer
// cells beyond the hull, and the lookup that blends the probes around a position. Stored form in
// docs/LightProbes.md.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Lighting/LightmapSettings.h"

class AABB;
class BaseRenderer;

// One cell. An inner tetrahedron has four probe indices and the 3 × 3 matrix (by columns) from the
// offset to its fourth vertex to the first three weights. An outer cell has a negative fourth
// index (-1: cubic extrusion, other negative values: quadratic) and twelve polynomial coefficients.
// Neighbour i lies across the face opposite vertex i; a negative neighbour is none.
struct LightProbeTetrahedron
{
    int32_t indices[4] = {0, 0, 0, -1};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    float matrix[12] = {};
    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class T>
    void Transfer(T& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        static const char* const kMatrix[12] = {"matrix[0]", "matrix[1]", "matrix[2]",  "matrix[3]",
                                                "matrix[4]", "matrix[5]", "matrix[6]",  "matrix[7]",
                                                "matrix[8]", "matrix[9]", "matrix[10]", "matrix[11]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbors[i]);
        for (int i = 0; i < 12; ++i)
            transfer.Transfer(matrix[i], kMatrix[i]);
    }
};

struct LightProbeSetIndex
{
    StoredHash128 hash;
    int32_t offset = 0;
    int32_t size = 0;
    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(hash, "m_Hash");
        transfer.Transfer(offset, "m_Offset");
        transfer.Transfer(size, "m_Size");
    }
};

// The global-illumination runtime's first-order output of one probe: constant and linear terms
// of red, green and blue.
struct RealtimeProbeEntry
{
    float values[12];
};

class LightProbes : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(LightProbes, 258, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit LightProbes(MemoryLabel label) : NamedObject(label) {}

    void Awake(int awakeMode) override;

    // Replaces the data; refused (false, with a logged error, everything emptied) when an index,
    // neighbour or hull ray lies outside the arrays.
    bool SetData(std::vector<LightProbeTetrahedron> tetrahedra, std::vector<Vector3f> hullRays,
                 std::vector<Vector3f> positions, std::vector<SphericalHarmonicsL2> coefficients);
    // The stored data checked as SetData checks it; refused data is emptied.
    bool ValidateData();

    int GetProbeCount() const { return int(m_Positions.size()); }
    int GetTetrahedronCount() const { return int(m_Tetrahedra.size()); }
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const std::vector<LightProbeTetrahedron>& GetTetrahedra() const { return m_Tetrahedra; }

    // The SH at a position; index is the walk's start cell in and the containing cell out (-1 when
    // there are no cells). t is the outer cell's extrusion parameter.
    void GetInterpolatedProbe(const Vector3f& position, int& index, float weights[4], float& t, SphericalHarmonicsL2& sh,
                              float realtimeScale) const;
    bool GetProbeSH(int index, SphericalHarmonicsL2& sh, float realtimeScale) const;
    void GetProbeCoefficients(int index, SphericalHarmonicsL2& out, float realtimeScale) const;
    // The walk alone; steps gets the moves made.
    void FindTetrahedron(const Vector3f& position, int& index, float weights[4], float& t, int& steps) const;
    // Weights (w3 = 0) of a position in an outer cell, or (0, 0, 0, -1) behind its hull face.
    void GetOuterCellWeights(const LightProbeTetrahedron& cell, const Vector3f& position, float weights[4], float& t) const;

    // The matrix of an inner tetrahedron from its corners (zero for a flat one).
    static void ComputeTetrahedronMatrix(const Vector3f corners[4], float matrix[12]);

    // Attached when its size is the probe count (null only without probes); else kept as it was.
    void SetRealtimeProbeData(const std::vector<RealtimeProbeEntry>* data);
    const std::vector<RealtimeProbeEntry>* GetRealtimeProbeData() const { return m_Realtime; }
    void RebuildProbeSetMap();
    typedef std::vector<std::pair<Hash128, LightProbeSetIndex>> ProbeSetMap;
    ProbeSetMap::const_iterator FindProbeSet(const Hash128& key) const;
    ProbeSetMap::const_iterator ProbeSetMapEnd() const { return m_ProbeSetMap.end(); }
    // -1 for a key that is not in the map.
    int32_t GetProbeSetOffset(const Hash128& key) const;

    std::vector<LightProbeSetIndex> m_ProbeSets;

private:
    void Clear();
    void InterpolateSH(int index, const float weights[4], SphericalHarmonicsL2& sh, float realtimeScale) const;

    std::vector<LightProbeTetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;
    std::vector<Vector3f> m_Positions;
    std::vector<StoredSphericalHarmonics> m_BakedCoefficients;
    ProbeSetMap m_ProbeSetMap;
    const std::vector<RealtimeProbeEntry>* m_Realtime = nullptr;
};

// The weights (u for a, v for b, w for c) of p projected onto the triangle's dominant plane.
Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);

// The scene's light probes: null without lightmap settings or when they name none.
LightProbes* GetLightProbes();
void RegisterClass_LightProbes();

// What the scene's probe set can light: cells to blend probes in, and probes to read one by one.
struct LightProbeAvailability
{
    bool hasTetrahedra = false;
    bool hasPositions = false;
};
LightProbeAvailability GetLightProbeAvailability();

// Light probes light a renderer without lightmaps whose usage asks for them and the scene has
// what that usage needs (1: tetrahedra, 2: probe positions).
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool hasTetrahedra, bool hasPositions);
// The renderer's probe SH: usage 2 its fixed probe, usage 1 the blend at its anchor (else the
// bounds centre), its probe index the walk's start cell and updated; false for other usages or
// without a probe set. The real-time part is weighted by the lightmap settings' indirect scale.
bool GetRendererLightProbe(BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& out);
// The renderer's probe when use is set and it has one, else the given ambient probe.
void GetRendererAmbientProbe(BaseRenderer& renderer, const AABB& bounds, const SphericalHarmonicsL2& ambient, bool use,
                             SphericalHarmonicsL2& out);
