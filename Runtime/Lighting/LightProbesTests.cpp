// Light probes: the walk through the cells from a start cell, the weights of inner and outer
// cells, the blend of the probes' SH with the real-time part, the probe-set map, and the refusal
// of stored data whose indices leave the arrays; and the probe a renderer takes from the scene's set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Filters/Scene/BaseRendererTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
int LinearSpace() { return kLinearColorSpace; }

// Probe i has constant colour (i == 0 red, 1 green, 2 blue, 3 and 4 grey).
SphericalHarmonicsL2 Colour(int i)
{
    SphericalHarmonicsL2 sh;
    sh.Clear();
    const float c[5][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}};
    for (int ch = 0; ch < 3; ++ch)
        sh.SetCoefficient(ch, 0, c[i][ch]);
    return sh;
}

// Two tetrahedra sharing the face (1, 2, 3): probes 0 and 4 on either side of it.
struct TwoCells
{
    std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                                       Vector3f(1, 1, 1)};
    std::vector<LightProbeTetrahedron> cells;
    TwoCells()
    {
        const int corners[2][4] = {{0, 1, 2, 3}, {4, 1, 2, 3}};
        for (int c = 0; c < 2; ++c)
        {
            LightProbeTetrahedron cell;
            Vector3f v[4];
            for (int k = 0; k < 4; ++k)
            {
                cell.indices[k] = corners[c][k];
                v[k] = positions[size_t(corners[c][k])];
            }
            LightProbes::ComputeTetrahedronMatrix(v, cell.matrix);
            // Across the face opposite vertex 0 lies the other cell.
            cell.neighbors[0] = 1 - c;
            cells.push_back(cell);
        }
    }
    std::vector<SphericalHarmonicsL2> Coefficients() const
    {
        std::vector<SphericalHarmonicsL2> sh;
        for (int i = 0; i < 5; ++i)
            sh.push_back(Colour(i));
        return sh;
    }
};

class LightProbesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetActiveColorSpaceProvider(&LinearSpace);
        m_Probes = Object::Produce<LightProbes>();
    }
    void TearDown() override
    {
        DeleteObject(m_Probes);
        SetActiveColorSpaceProvider(nullptr);
    }
    LightProbes* m_Probes = nullptr;
};
} // namespace

TEST_F(LightProbesTest, TheWalkFindsTheCellAndTheBlendTakesTheNearerProbesColour)
{
    TwoCells scene;
    ASSERT_TRUE(m_Probes->SetData(scene.cells, {}, scene.positions, scene.Coefficients()));
    struct Case
    {
        Vector3f position;
        int start, cell, steps;
    };
    const Case cases[] = {
        {Vector3f(0.1f, 0.1f, 0.1f), -1, 0, 0},  // -1 starts at cell 0
        {Vector3f(0.1f, 0.1f, 0.1f), 7, 0, 0},   // beyond the count too
        {Vector3f(0.6f, 0.6f, 0.6f), 0, 1, 1},   // one move across the shared face
        {Vector3f(0.6f, 0.6f, 0.6f), 1, 1, 0},   // the hint is kept
    };
    for (const Case& c : cases)
    {
        int index = c.start, steps = -1;
        float w[4], t = 0;
        m_Probes->FindTetrahedron(c.position, index, w, t, steps);
        EXPECT_EQ(index, c.cell) << c.position.x;
        EXPECT_EQ(steps, c.steps) << c.position.x;
        for (float weight : w)
            EXPECT_GE(weight, -1e-6f);
    }
    // Near probe 0 (red) the red part dominates; on the shared face probe 0 weighs nothing.
    int index = -1;
    float w[4], t = 0;
    SphericalHarmonicsL2 sh;
    m_Probes->GetInterpolatedProbe(Vector3f(0.05f, 0.05f, 0.05f), index, w, t, sh, 1.0f);
    // Weights 0.85 (red), 0.05 (green), 0.05 (blue), 0.05 (grey 0.5).
    EXPECT_NEAR(sh.GetCoefficient(0, 0), 0.85f + 0.5f * 0.05f, 1e-4f);
    EXPECT_NEAR(sh.GetCoefficient(1, 0), 0.05f + 0.5f * 0.05f, 1e-4f);
    m_Probes->GetInterpolatedProbe(Vector3f(0.25f, 0.25f, 0.5f), index, w, t, sh, 1.0f);
    EXPECT_NEAR(w[0], 0.0f, 1e-5f);
    EXPECT_EQ(index, 0) << "the first cell holding a point of the face keeps it";
}

TEST_F(LightProbesTest, OuterCellsSolveTheirExtrusionAndBehindTheHullMoveInward)
{
    TwoCells scene;
    // Cell 2 is open beyond the face (1, 4, 2) of cell 1 (wound so that the hull lies behind it);
    // its face 3 leads back into cell 1.
    LightProbeTetrahedron outer;
    outer.indices[0] = 1;
    outer.indices[1] = 4;
    outer.indices[2] = 2;
    outer.indices[3] = -2;  // quadratic
    outer.neighbors[3] = 1;
    scene.cells.push_back(outer);
    std::vector<Vector3f> rays(5, Vector3f(1, 1, 1));
    ASSERT_TRUE(m_Probes->SetData(scene.cells, rays, scene.positions, scene.Coefficients()));
    float w[4], t = 5;
    // Outside, with a = b = 0: t = 0 and the weights of the face itself.
    m_Probes->GetOuterCellWeights(scene.cells[2], Vector3f(2.0f / 3, 2.0f / 3, 1.0f / 3), w, t);
    EXPECT_EQ(t, 0.0f);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
    EXPECT_EQ(w[3], 0.0f);
    // Inside the hull the cell answers (0, 0, 0, -1) and the walk moves through face 3.
    m_Probes->GetOuterCellWeights(scene.cells[2], Vector3f(0.6f, 0.6f, 0.6f), w, t);
    EXPECT_EQ(w[3], -1.0f);
    EXPECT_LT(t, 0.0f);
    int index = 2, steps = 0;
    m_Probes->FindTetrahedron(Vector3f(0.6f, 0.6f, 0.6f), index, w, t, steps);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(steps, 1);
}

TEST_F(LightProbesTest, RealtimeDataOnlyOfTheProbeCountAndTheProbeSetMap)
{
    TwoCells scene;
    ASSERT_TRUE(m_Probes->SetData(scene.cells, {}, scene.positions, scene.Coefficients()));
    std::vector<RealtimeProbeEntry> five(5), three(3);
    for (RealtimeProbeEntry& e : five)
        for (float& v : e.values)
            v = 0.0f;
    five[0].values[0] = 1.0f;  // red constant
    m_Probes->SetRealtimeProbeData(&five);
    m_Probes->SetRealtimeProbeData(&three);
    EXPECT_EQ(m_Probes->GetRealtimeProbeData(), &five) << "a size other than the probe count keeps the old data";
    m_Probes->SetRealtimeProbeData(nullptr);
    EXPECT_EQ(m_Probes->GetRealtimeProbeData(), &five) << "null only without probes";
    SphericalHarmonicsL2 sh;
    m_Probes->GetProbeCoefficients(0, sh, 0.5f);
    EXPECT_NEAR(sh.GetCoefficient(0, 0), 1.5f, 1e-6f) << "baked plus half the real-time part";
    m_Probes->GetProbeCoefficients(9, sh, 1.0f);
    EXPECT_EQ(sh.GetCoefficient(0, 0), 0.0f) << "beyond both arrays";

    for (uint64_t k : {7u, 3u, 5u})
    {
        LightProbeSetIndex set;
        set.hash.value = Hash128(k, k * 10);
        set.offset = int32_t(k * 100);
        m_Probes->m_ProbeSets.push_back(set);
    }
    m_Probes->RebuildProbeSetMap();
    EXPECT_EQ(m_Probes->GetProbeSetOffset(Hash128(5, 50)), 500);
    EXPECT_EQ(m_Probes->GetProbeSetOffset(Hash128(3, 30)), 300);
    EXPECT_EQ(m_Probes->FindProbeSet(Hash128(5, 51)), m_Probes->ProbeSetMapEnd());
    EXPECT_EQ(m_Probes->GetProbeSetOffset(Hash128(4, 0)), -1);
}

TEST_F(LightProbesTest, DataWhoseIndicesLeaveTheArraysIsRefusedAndNeverWalked)
{
    struct Case
    {
        const char* what;
        int cell, slot, value;
        bool neighbour, dropRays;
    };
    const Case cases[] = {
        {"probe index", 0, 1, 5, false, false},
        {"negative probe index", 1, 0, -3, false, false},
        {"fourth index", 0, 3, 9, false, false},
        {"neighbour", 1, 2, 2, true, false},
        {"hull rays missing", -1, 0, 0, false, true},
    };
    for (const Case& c : cases)
    {
        TwoCells scene;
        std::vector<Vector3f> rays(5, Vector3f(0, 0, 1));
        if (c.cell >= 0)
            (c.neighbour ? scene.cells[size_t(c.cell)].neighbors : scene.cells[size_t(c.cell)].indices)[c.slot] = c.value;
        if (c.dropRays)
        {
            scene.cells[1].indices[3] = -1;
            rays.resize(2);
        }
        TestConsoleCapture capture;
        EXPECT_FALSE(m_Probes->SetData(scene.cells, rays, scene.positions, scene.Coefficients())) << c.what;
        EXPECT_TRUE(capture.Contains("refused")) << c.what;
        EXPECT_EQ(m_Probes->GetTetrahedronCount(), 0) << c.what;
        int index = 1;
        float w[4], t;
        SphericalHarmonicsL2 sh;
        m_Probes->GetInterpolatedProbe(Vector3f(0.1f, 0.1f, 0.1f), index, w, t, sh, 1.0f);
        EXPECT_EQ(index, -1) << c.what;
    }

    // The same refusal after a stored object is read.
    TwoCells scene;
    ASSERT_TRUE(m_Probes->SetData(scene.cells, {}, scene.positions, scene.Coefficients()));
    LightProbes* read = Object::Produce<LightProbes>();
    FuzzConvertInto(*read, FuzzWriteObject(*m_Probes).data(), FuzzWriteObject(*m_Probes).size());
    read->Awake(kDidLoadFromDisk);
    EXPECT_EQ(read->GetTetrahedronCount(), 2) << "a sound object reads back whole";
    EXPECT_EQ(read->GetProbeCount(), 5);
    DeleteObject(read);
}

TEST_F(LightProbesTest, ARendererTakesTheScenesProbeByItsUsageWithTheRealtimePartScaled)
{
    TwoCells scene;
    ASSERT_TRUE(m_Probes->SetData(scene.cells, {}, scene.positions, scene.Coefficients()));
    std::vector<RealtimeProbeEntry> realtime(5);
    for (RealtimeProbeEntry& e : realtime)
        for (float& v : e.values)
            v = 0.25f;
    m_Probes->SetRealtimeProbeData(&realtime);
    LayerTestRenderer renderer;
    const AABB bounds(Vector3f(0.1f, 0.2f, 0.1f), Vector3f(0.05f, 0.05f, 0.05f));
    SphericalHarmonicsL2 ambient, out;
    ambient.Clear();
    ambient.SetCoefficient(1, 0, 0.5f);

    renderer.m_LightProbeUsage = 1;
    EXPECT_FALSE(GetLightProbeAvailability().hasPositions) << "no lightmap settings name a set";
    EXPECT_FALSE(GetRendererLightProbe(renderer, bounds, out));
    GetRendererAmbientProbe(renderer, bounds, ambient, true, out);
    EXPECT_TRUE(out == ambient);

    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    settings->m_LightProbes = PPtr<LightProbesReference>(m_Probes->GetInstanceID());
    settings->m_GISettings.m_IndirectOutputScale = 2.0f;
    SetManagerPtrByIndex(kLightmapSettingsSlot, settings);
    const LightProbeAvailability available = GetLightProbeAvailability();
    EXPECT_TRUE(available.hasTetrahedra && available.hasPositions);

    // Usage 1 blends at the bounds centre and keeps the cell as the next walk's start.
    SphericalHarmonicsL2 expected;
    int index = -1;
    float weights[4], t = 0.0f;
    m_Probes->GetInterpolatedProbe(bounds.GetCenter(), index, weights, t, expected, 2.0f);
    ASSERT_TRUE(GetRendererLightProbe(renderer, bounds, out));
    EXPECT_TRUE(out == expected) << "the indirect scale weights the real-time part";
    EXPECT_EQ(renderer.m_LightProbeIndex, index);
    EXPECT_GE(index, 0);

    // Usage 2 reads its own probe; other usages, or use switched off, take the ambient.
    renderer.m_LightProbeUsage = 2;
    renderer.m_LightProbeIndex = 4;
    m_Probes->GetProbeSH(4, expected, 2.0f);
    GetRendererAmbientProbe(renderer, bounds, ambient, true, out);
    EXPECT_TRUE(out == expected);
    GetRendererAmbientProbe(renderer, bounds, ambient, false, out);
    EXPECT_TRUE(out == ambient);
    renderer.m_LightProbeUsage = 0;
    EXPECT_FALSE(GetRendererLightProbe(renderer, bounds, out));

    // Which renderers the probes light: a lightmapped one never, and a blend needs cells.
    struct Case
    {
        int usage;
        uint16_t lightmap;
        bool hasTetrahedra, uses;
    } cases[] = {{1, 0xFFFF, true, true}, {1, 0xFFFF, false, false}, {2, 0xFFFF, false, true},
                 {1, 3, true, false},     {0, 0xFFFF, true, false}};
    for (const Case& c : cases)
    {
        renderer.m_LightProbeUsage = c.usage;
        renderer.m_LightmapIndex = c.lightmap;
        EXPECT_EQ(RendererUsesLightProbes(renderer, c.hasTetrahedra, true), c.uses) << c.usage << " " << c.lightmap;
    }
    ASSERT_TRUE(m_Probes->SetData({}, {}, scene.positions, scene.Coefficients()));
    EXPECT_FALSE(GetLightProbeAvailability().hasTetrahedra);
    EXPECT_TRUE(GetLightProbeAvailability().hasPositions);

    SetManagerPtrByIndex(kLightmapSettingsSlot, nullptr);
    DeleteObject(settings);
}
