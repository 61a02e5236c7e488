// The probe-set writer: the cells of a probe set fill its hull without gaps (a linear function
// stored in the probes comes back exactly anywhere inside), the outer cells open outward beyond
// every hull triangle and lead back in, and sets the cells cannot be built for are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Tools/LightProbes/LightProbeSetWriter.h"

namespace
{
int LinearSpace() { return kLinearColorSpace; }

float Linear(const Vector3f& p) { return 0.5f + 0.1f * p.x + 0.2f * p.y - 0.15f * p.z; }

// The corners of a 2 x 2 x 2 box, its centre and two probes on faces: a hull of twelve triangles
// with inner probes among them.
std::vector<Vector3f> BoxProbes()
{
    std::vector<Vector3f> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(Vector3f(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    p.push_back(Vector3f(0.1f, -0.2f, 0.05f));
    p.push_back(Vector3f(0.4f, 0.3f, -0.5f));
    return p;
}

float Random(float low, float high) { return low + (high - low) * float(std::rand()) / float(RAND_MAX); }
} // namespace

TEST(LightProbeSetWriterTest, CellsFillTheHullAndOuterCellsOpenOutward)
{
    const std::vector<Vector3f> positions = BoxProbes();
    LightProbeCells cells;
    std::string error;
    ASSERT_TRUE(BuildLightProbeCells(positions, cells, error)) << error;
    ASSERT_EQ(cells.hullRays.size(), positions.size());
    int outerCount = 0;
    for (size_t c = 0; c < cells.tetrahedra.size(); ++c)
    {
        const LightProbeTetrahedron& cell = cells.tetrahedra[c];
        // Every neighbour sees this cell back across some face.
        for (int n : cell.neighbors)
        {
            ASSERT_GE(n, 0) << "a closed set of cells has a neighbour across every face";
            const int* back = cells.tetrahedra[size_t(n)].neighbors;
            EXPECT_TRUE(std::set<int>(back, back + 4).count(int(c))) << c << " -> " << n;
        }
        if (cell.indices[3] >= 0)
            continue;
        ++outerCount;
        // The hull face's normal points away from the probes (all on its inner side).
        const Vector3f& v0 = positions[size_t(cell.indices[0])];
        const Vector3f normal = Cross(positions[size_t(cell.indices[2])] - v0, positions[size_t(cell.indices[1])] - v0);
        for (const Vector3f& p : positions)
            EXPECT_LE(Dot(p - v0, normal), 1e-4f);
        EXPECT_LT(cell.neighbors[3], int(cells.tetrahedra.size()));
        EXPECT_GE(cells.tetrahedra[size_t(cell.neighbors[3])].indices[3], 0) << "face 3 leads inside";
    }
    EXPECT_EQ(outerCount, 12) << "two triangles on each face of the box";

    SetActiveColorSpaceProvider(&LinearSpace);
    std::vector<SphericalHarmonicsL2> coefficients(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        coefficients[i].Clear();
        coefficients[i].SetCoefficient(0, 0, Linear(positions[i]));
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    ASSERT_TRUE(WriteLightProbeSet(positions, coefficients, *probes, error)) << error;
    std::srand(11);
    int index = -1;
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f p(Random(-0.95f, 0.95f), Random(-0.95f, 0.95f), Random(-0.95f, 0.95f));
        float w[4], t = 0;
        SphericalHarmonicsL2 sh;
        probes->GetInterpolatedProbe(p, index, w, t, sh, 1.0f);
        ASSERT_GE(cells.tetrahedra[size_t(index)].indices[3], 0) << "inside the hull an inner cell holds it";
        EXPECT_NEAR(sh.GetCoefficient(0, 0), Linear(p), 1e-4f) << p.x << " " << p.y << " " << p.z;
    }
    // Outside, beyond the face x = 1: the outer cell of that face, its probes' weights summing to
    // one, all four on that face.
    for (const Vector3f& p : {Vector3f(1.5f, 0.2f, -0.3f), Vector3f(3.0f, -0.5f, 0.5f)})
    {
        float w[4], t = 0;
        SphericalHarmonicsL2 sh;
        probes->GetInterpolatedProbe(p, index, w, t, sh, 1.0f);
        const LightProbeTetrahedron& cell = cells.tetrahedra[size_t(index)];
        ASSERT_LT(cell.indices[3], 0);
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-4f);
        EXPECT_GT(t, 0.0f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(positions[size_t(cell.indices[k])].x, 1.0f);
            EXPECT_GE(w[k], -1e-4f);
        }
    }
    DeleteObject(probes);
    SetActiveColorSpaceProvider(nullptr);
}

TEST(LightProbeSetWriterTest, SetsWithoutAVolumeAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> positions;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"three probes", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}},
        {"all in one plane", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(2, 3, 0)}},
        {"a position not finite", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, nan)}},
    };
    for (const Case& c : cases)
    {
        LightProbeCells cells;
        std::string error;
        EXPECT_FALSE(BuildLightProbeCells(c.positions, cells, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(cells.tetrahedra.empty()) << c.what;
    }
}
