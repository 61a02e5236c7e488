/*
 * Stores a scene's light probes and cells and turns a position into blended spherical harmonics.
 * Data enters through Transfer and Awake or through SetData, and both run ValidateData, because
 * the later lookups index cells, positions and hull rays without further range checks. A lookup
 * walks from a start cell to a neighbour until the weights are non-negative, then sums the corner
 * probes, each baked value plus an optional real-time part. The renderer functions at the end
 * reach the probe set through the lightmap settings and keep the found cell in the renderer as the
 * next walk's start.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Geometry/AABB.h"

VELTO_IMPLEMENT_CLASS(LightProbes)
VELTO_IMPLEMENT_OBJECT_TRANSFER(LightProbes)

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    // The real-time pointer and the sorted probe-set map are not stored. Awake rebuilds the map
    // from m_ProbeSets, while real-time data has to be attached again.
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
}

void LightProbes::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ValidateData();
    // Runs even after a refusal, since Clear leaves m_ProbeSets alone.
    RebuildProbeSetMap();
}

void LightProbes::Clear()
{
    m_Tetrahedra.clear();
    m_HullRays.clear();
    m_Positions.clear();
    m_BakedCoefficients.clear();
    m_Realtime = nullptr;
}

bool LightProbes::ValidateData()
{
    const int64_t probes = int64_t(m_Positions.size());
    const int64_t cells = int64_t(m_Tetrahedra.size());
    bool outer = false;
    const char* problem = nullptr;
    for (const LightProbeTetrahedron& cell : m_Tetrahedra)
    {
        // The first three corners must be real probes. With 5 probes, both 5 and -3 are refused.
        for (int k = 0; k < 3; ++k)
            if (cell.indices[k] < 0 || cell.indices[k] >= probes)
                problem = "a cell names a probe that does not exist";
        // Only the upper bound is checked, because a negative fourth index marks an outer cell.
        if (cell.indices[3] >= probes)
            problem = "a cell names a probe that does not exist";
        outer = outer || cell.indices[3] < 0;
        // Negative neighbours pass, as they mean that nothing lies across that face.
        for (int k = 0; k < 4; ++k)
            if (cell.neighbors[k] >= cells)
                problem = "a cell names a neighbour that does not exist";
        if (problem)
            break;
    }
    // GetOuterCellWeights indexes the hull rays by probe number, so one outer cell is enough to
    // require a ray for each probe. Sets with inner cells alone may have no rays.
    if (problem == nullptr && outer && int64_t(m_HullRays.size()) < probes)
        problem = "outer cells need a hull ray for every probe";
    if (problem == nullptr)
        return true;
    ErrorString(std::string("LightProbes '") + GetName() + "' refused: " + problem + "; the scene gets no probe lighting");
    Clear();
    return false;
}

bool LightProbes::SetData(std::vector<LightProbeTetrahedron> tetrahedra, std::vector<Vector3f> hullRays,
                          std::vector<Vector3f> positions, std::vector<SphericalHarmonicsL2> coefficients)
{
    m_Tetrahedra = std::move(tetrahedra);
    m_HullRays = std::move(hullRays);
    m_Positions = std::move(positions);
    m_BakedCoefficients.resize(coefficients.size());
    for (size_t i = 0; i < coefficients.size(); ++i)
        m_BakedCoefficients[i].value = coefficients[i];
    // The attached real-time data was matched to the former probe count, so it is dropped and must
    // be set again after this call.
    m_Realtime = nullptr;
    return ValidateData();
}

// The result is not converted for the colour space. GetProbeSH and InterpolateSH do that once,
// after their sums are complete. An index outside the baked array yields zero, and the real-time
// array is checked separately.
void LightProbes::GetProbeCoefficients(int index, SphericalHarmonicsL2& out, float realtimeScale) const
{
    if (index >= 0 && size_t(index) < m_BakedCoefficients.size())
        out = m_BakedCoefficients[size_t(index)].value;
    else
        out.Clear();
    if (m_Realtime != nullptr && index >= 0 && size_t(index) < m_Realtime->size())
    {
        const float* v = (*m_Realtime)[size_t(index)].values;
        out.AddWeightedL1(Vector4f(v[0], v[1], v[2], v[3]), Vector4f(v[4], v[5], v[6], v[7]),
                          Vector4f(v[8], v[9], v[10], v[11]), realtimeScale);
    }
}

bool LightProbes::GetProbeSH(int index, SphericalHarmonicsL2& sh, float realtimeScale) const
{
    GetProbeCoefficients(index, sh, realtimeScale);
    if (GetActiveColorSpace() == kGammaColorSpace)
        sh.ConvertToGammaSpace();
    return true;
}

Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    Vector3f n = Cross(b - a, c - a);
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int k = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    int i0 = k == 0 ? 1 : 0, i1 = k == 2 ? 1 : 2;
    auto at = [](const Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); };
    float area = (at(b, i0) - at(a, i0)) * (at(c, i1) - at(a, i1)) - (at(c, i0) - at(a, i0)) * (at(b, i1) - at(a, i1));
    if (area == 0.0f)
        return Vector3f(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);  // degenerate: the centroid's weights
    float u = ((at(b, i0) - at(p, i0)) * (at(c, i1) - at(p, i1)) - (at(c, i0) - at(p, i0)) * (at(b, i1) - at(p, i1))) /
              area;
    float v = ((at(c, i0) - at(p, i0)) * (at(a, i1) - at(p, i1)) - (at(a, i0) - at(p, i0)) * (at(c, i1) - at(p, i1))) /
              area;
    return Vector3f(u, v, 1.0f - u - v);
}

void LightProbes::GetOuterCellWeights(const LightProbeTetrahedron& cell, const Vector3f& P, float weights[4], float& t) const
{
    const int i0 = cell.indices[0], i1 = cell.indices[1], i2 = cell.indices[2];
    const Vector3f& V0 = m_Positions[size_t(i0)];
    const Vector3f& V1 = m_Positions[size_t(i1)];
    const Vector3f& V2 = m_Positions[size_t(i2)];
    // The sign tells the side of the hull face. A point exactly on the face gives 0 and still
    // belongs to the outer cell.
    const float s = Dot(P - V0, Cross(V2 - V0, V1 - V0));
    if (s < 0.0f)
    {
        // With -1 as the unique minimum, FindTetrahedron picks face 3, which leads back inside the
        // hull. Here t holds the negative side value, not an extrusion distance.
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        t = s;
        return;
    }
    const float* c = cell.matrix;
    // An outer cell uses its twelve floats as three affine functions of P, which give the
    // polynomial's coefficients for this position.
    const double a = double(c[9]) + c[0] * P.x + c[3] * P.y + c[6] * P.z;
    const double b = double(c[10]) + c[1] * P.x + c[4] * P.y + c[7] * P.z;
    const double e = double(c[11]) + c[2] * P.x + c[5] * P.y + c[8] * P.z;
    double root;
    if (cell.indices[3] == -1)
    {
        // t³ + a t² + b t + e = 0 by Cardano.
        const double A = a / 3.0, B = b / 3.0 - A * A, D = A * A * A - A * b / 2.0 + e / 2.0;
        // Substituting t = x - A leaves x³ + 3Bx + 2D = 0, and the sign of delta separates one
        // real root from three.
        const double delta = B * B * B + D * D;
        if (delta >= 0.0)
        {
            const double g = std::cbrt(std::sqrt(delta) - D);
            root = g != 0.0 ? g - A - B / g : -A;
        }
        else
        {
            // Three real roots: B is negative here, so the square root is real, and phi / 3 stays
            // within 0 to 60 degrees, which selects the largest root. For t³ - 7t + 6 = 0, with
            // roots -3, 1 and 2, B = -7/3 and D = 3 give 3.055 * 0.655 = 2. The clamp keeps
            // rounding from pushing acos out of its domain.
            const double r = std::sqrt(-B * B * B);
            const double phi = std::acos(std::clamp(-D / r, -1.0, 1.0));
            const double g = std::cbrt(r);
            root = (g - B / g) * std::cos(phi / 3.0) - A;
        }
    }
    else if (std::fabs(a) < 1e-5)
        root = std::fabs(b) > 1e-5 ? -e / b : 0.0;
    else
    {
        const double delta = b * b - 4.0 * a * e;
        root = delta < 0.0 ? 0.0 : (std::sqrt(delta) - b) / (2.0 * a);
    }
    t = float(root);
    // The face's corners slide along their hull rays by t, and P is weighed in the triangle they
    // form there.
    const Vector3f A0 = V0 + m_HullRays[size_t(i0)] * t;
    const Vector3f A1 = V1 + m_HullRays[size_t(i1)] * t;
    const Vector3f A2 = V2 + m_HullRays[size_t(i2)] * t;
    const Vector3f w = TriangleBarycentric(A0, A1, A2, P);
    weights[0] = w.x;
    weights[1] = w.y;
    weights[2] = w.z;
    weights[3] = 0.0f;
}

// Needs at least one cell, because with none the weights are never written; GetInterpolatedProbe
// checks this first. t is written only when the walk visits an outer cell.
void LightProbes::FindTetrahedron(const Vector3f& P, int& index, float weights[4], float& t, int& steps) const
{
    const int count = int(m_Tetrahedra.size());
    steps = 0;
    // A stale or unset start index, such as -1 or one beyond the count, begins at cell 0.
    if (index < 0 || index >= count)
        index = 0;
    int prev = -1, prevPrev = -1;
    // Bounding the moves by the cell count ends walks that circle through several cells.
    for (int move = 0; move < count; ++move)
    {
        const LightProbeTetrahedron& cell = m_Tetrahedra[size_t(index)];
        if (cell.indices[3] >= 0)
        {
            // The matrix maps the offset from the fourth corner to the first three weights, and
            // the fourth is what remains to 1.
            const Vector3f d = P - m_Positions[size_t(cell.indices[3])];
            const float* M = cell.matrix;
            weights[0] = M[0] * d.x + M[3] * d.y + M[6] * d.z;
            weights[1] = M[1] * d.x + M[4] * d.y + M[7] * d.z;
            weights[2] = M[2] * d.x + M[5] * d.y + M[8] * d.z;
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        else
            GetOuterCellWeights(cell, P, weights, t);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            return;
        // Rounding near a shared face can send the walk from A to B and back to A. On that return
        // it stops in A, with A's weights just computed.
        if (index == prevPrev)
            return;
        // The most negative weight names the corner whose opposite face P lies farthest beyond, in
        // barycentric terms. In the unit corner tetrahedron, (0.6, 0.6, 0.6) has weights -0.8,
        // 0.6, 0.6, 0.6, so the walk crosses face 0. Ties go to the higher index.
        int face;
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            face = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            face = 1;
        else if (weights[2] < weights[3])
            face = 2;
        else
            face = 3;
        const int next = cell.neighbors[face];
        prevPrev = prev;
        prev = index;
        ++steps;
        // No cell lies across the face, so index stays on the last cell and its weights keep their
        // negative entry.
        if (next < 0 || next >= count)
            return;
        index = next;
    }
}

// Adds to sh without clearing it, so the caller clears it first.
void LightProbes::InterpolateSH(int index, const float weights[4], SphericalHarmonicsL2& sh, float realtimeScale) const
{
    const LightProbeTetrahedron& cell = m_Tetrahedra[size_t(index)];
    // An outer cell's fourth index is a type marker and must not be read as a probe.
    const int vertices = cell.indices[3] < 0 ? 3 : 4;
    for (int k = 0; k < vertices; ++k)
    {
        SphericalHarmonicsL2 probe;
        GetProbeCoefficients(cell.indices[k], probe, realtimeScale);
        sh.AddWeighted(probe, weights[k]);
    }
    // Converted once after the blend, so that the weights apply to linear values.
    if (GetActiveColorSpace() == kGammaColorSpace)
        sh.ConvertToGammaSpace();
}

void LightProbes::GetInterpolatedProbe(const Vector3f& position, int& index, float weights[4], float& t,
                                       SphericalHarmonicsL2& sh, float realtimeScale) const
{
    sh.Clear();
    if (!m_Tetrahedra.empty() && !m_Positions.empty())
    {
        int steps = 0;
        FindTetrahedron(position, index, weights, t, steps);
        if (index >= 0 && index < int(m_Tetrahedra.size()))
            InterpolateSH(index, weights, sh, realtimeScale);
        return;
    }
    index = -1;
    weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
}

// Keeps the pointer without copying, so the vector must outlive its use here. With 5 probes, a
// vector of 3 entries or a null leaves the earlier pointer in place.
void LightProbes::SetRealtimeProbeData(const std::vector<RealtimeProbeEntry>* data)
{
    if (data != nullptr ? data->size() == m_Positions.size() : m_Positions.empty())
        m_Realtime = data;
}

namespace
{
// The sort and the binary search must share this order: first word, then second, so (5,50) comes
// before (5,51).
bool KeyLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}
} // namespace

// Call this after changing m_ProbeSets, since lookups read only the sorted copy. It invalidates
// iterators from FindProbeSet.
void LightProbes::RebuildProbeSetMap()
{
    m_ProbeSetMap.clear();
    for (const LightProbeSetIndex& set : m_ProbeSets)
        m_ProbeSetMap.emplace_back(set.hash.value, set);
    std::sort(m_ProbeSetMap.begin(), m_ProbeSetMap.end(),
              [](const auto& a, const auto& b) { return KeyLess(a.first, b.first); });
}

LightProbes::ProbeSetMap::const_iterator LightProbes::FindProbeSet(const Hash128& key) const
{
    auto it = std::lower_bound(m_ProbeSetMap.begin(), m_ProbeSetMap.end(), key,
                               [](const auto& entry, const Hash128& k) { return KeyLess(entry.first, k); });
    // lower_bound stops at the first key not less than the wanted one, so equality must still be
    // tested. With keys (3,30), (5,50) and (7,70), looking up (4,0) lands on (5,50) and is a miss.
    if (it != m_ProbeSetMap.end() && !KeyLess(key, it->first) && !KeyLess(it->first, key))
        return it;
    return m_ProbeSetMap.end();
}

int32_t LightProbes::GetProbeSetOffset(const Hash128& key) const
{
    auto it = FindProbeSet(key);
    return it == m_ProbeSetMap.end() ? -1 : it->second.offset;
}

namespace
{
LightProbes* ProbesNamedBy(const LightmapSettings* settings)
{
    if (settings == nullptr)
        return nullptr;
    // Resolved as a plain Object and checked by class before the cast, so an ID that names another
    // kind of object gives null.
    Object* object = PPtr<Object>(settings->m_LightProbes.GetInstanceID()).Get();
    return object != nullptr && object->IsDerivedFrom(LightProbes::kClassID) ? static_cast<LightProbes*>(object) : nullptr;
}
} // namespace

LightProbes* GetLightProbes()
{
    return ProbesNamedBy(GetLightmapSettingsPtr());
}

LightProbeAvailability GetLightProbeAvailability()
{
    LightProbeAvailability available;
    if (const LightProbes* probes = GetLightProbes())
    {
        available.hasPositions = probes->GetProbeCount() > 0;
        // A blend needs cells and the probes at their corners.
        available.hasTetrahedra = available.hasPositions && probes->GetTetrahedronCount() > 0;
    }
    return available;
}

bool RendererUsesLightProbes(const BaseRenderer& renderer, bool hasTetrahedra, bool hasPositions)
{
    bool wanted = (renderer.m_LightProbeUsage == 1 && hasTetrahedra) || (renderer.m_LightProbeUsage == 2 && hasPositions);
    // Both values count as having no lightmap, and the baked and dynamic indices must each hold
    // one of them.
    auto none = [](uint16_t i) { return i == 0xFFFE || i == 0xFFFF; };
    return wanted && none(renderer.m_LightmapIndex) && none(renderer.m_LightmapIndexDynamic);
}

bool GetRendererLightProbe(BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& out)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const LightProbes* probes = ProbesNamedBy(settings);
    if (probes == nullptr)
        return false;
    // settings cannot be null here, because ProbesNamedBy would have returned null for it.
    const float realtimeScale = settings->m_GISettings.m_IndirectOutputScale;
    // Usage 2 reads m_LightProbeIndex as a probe number, whereas usage 1 below reads and
    // overwrites it as a cell number.
    if (renderer.m_LightProbeUsage == 2)
        return probes->GetProbeSH(renderer.m_LightProbeIndex, out, realtimeScale);
    if (renderer.m_LightProbeUsage != 1)
        return false;
    Vector3f position = bounds.GetCenter();
    if (const Transform* anchor = renderer.m_ProbeAnchor)
        position = anchor->GetPosition();
    float weights[4];
    float t = 0.0f;
    int index = renderer.m_LightProbeIndex;
    probes->GetInterpolatedProbe(position, index, weights, t, out, realtimeScale);
    // Saving the cell keeps the next walk short when the renderer has moved little. Without cells
    // this stores -1, which a later walk treats as cell 0.
    renderer.m_LightProbeIndex = index;
    return true;
}

void GetRendererAmbientProbe(BaseRenderer& renderer, const AABB& bounds, const SphericalHarmonicsL2& ambient, bool use,
                             SphericalHarmonicsL2& out)
{
    // With use false the lookup is skipped entirely, so the renderer's stored cell stays
    // unchanged.
    if (use && GetRendererLightProbe(renderer, bounds, out))
        return;
    out = ambient;
}

void RegisterClass_LightProbes()
{
    Object::RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
}

void LightProbes::ComputeTetrahedronMatrix(const Vector3f v[4], float m[12])
{
    // Columns V0 - V3, V1 - V3, V2 - V3; the matrix is its inverse, by columns.
    const Vector3f a = v[0] - v[3], b = v[1] - v[3], c = v[2] - v[3];
    const double det = double(Dot(a, Cross(b, c)));
    for (int i = 0; i < 12; ++i)
        m[i] = 0.0f;
    // A flat cell has no inverse. Its zero matrix makes the walk compute weights (0, 0, 0, 1).
    if (std::fabs(det) < 1e-12)
        return;
    // Rows of the inverse are the cross products over the determinant.
    const Vector3f r0 = Cross(b, c), r1 = Cross(c, a), r2 = Cross(a, b);
    const Vector3f rows[3] = {r0, r1, r2};
    // Row i, column k goes to m[i + 3 * k], the layout FindTetrahedron reads. For corners (0,0,0),
    // (1,0,0), (0,1,0), (0,0,1), det is -1 and row 0 is (-1,-1,-1); at (0.1, 0.1, 0.1) the offset
    // (0.1, 0.1, -0.9) gives a first weight of 0.7.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            m[i + 3 * k] = float(double(rows[i][k]) / det);
}
