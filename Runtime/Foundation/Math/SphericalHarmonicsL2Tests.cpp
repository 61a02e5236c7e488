// Tests of spherical harmonics L2: light accumulation, the triple-product table and gamma conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

namespace
{
// Checks accumulation, the triple-product table and gamma conversion against hand-computed values
// or numerical integration. SphereQuadrature samples the basis at weighted points, Function
// rebuilds a lighting function at one of them, and ReferenceProduct integrates a product of two
// functions back onto the basis. The table and directional gamma tests use this slower path as an
// independent reference for the stored constants. Both depend on EvaluateBasis, so the table test
// also checks that the basis is orthonormal.
const int kN = SphericalHarmonicsL2::kCoefficientCount;

// Quadrature over the sphere: Gauss-Legendre in z, even steps in azimuth; exact for the degree-6
// polynomials the tests integrate.
struct SpherePoint
{
    // Solid angle the point stands for; the weights of a full set sum to 4 pi.
    double weight;
    float basis[kN];
};

// Builds 12 x 24 = 288 points. Twelve Gauss-Legendre nodes integrate polynomials in z up to degree
// 23, and 24 even azimuth steps integrate harmonics up to order 23, so degree 6 leaves a wide
// margin.
std::vector<SpherePoint> SphereQuadrature()
{
    const int zCount = 12;
    const int azimuthCount = 24;
    std::vector<SpherePoint> points;
    for (int i = 1; i <= zCount; ++i)
    {
        // Starting estimate of the i-th root of the Legendre polynomial of degree zCount, close
        // enough for Newton's method to settle on that root and not a neighbour.
        double z = std::cos(M_PI * (i - 0.25) / (zCount + 0.5));
        double derivative = 1.0;
        for (int iteration = 0; iteration < 100; ++iteration)
        {
            double p0 = 1.0, p1 = z;
            for (int k = 2; k <= zCount; ++k)
            {
                // Three-term Legendre recurrence: after the loop p1 holds degree 12 and p0 degree
                // 11, both of which the derivative needs.
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            derivative = zCount * (z * p1 - p0) / (z * z - 1.0);
            const double step = p1 / derivative;
            z -= step;
            if (std::fabs(step) < 1e-15)
                break;
        }
        // Gauss-Legendre weight of the node; over all twelve nodes these sum to 2, the length of
        // the z range.
        const double zWeight = 2.0 / ((1.0 - z * z) * derivative * derivative);
        const double r = std::sqrt(1.0 - z * z);
        for (int k = 0; k < azimuthCount; ++k)
        {
            const double phi = 2.0 * M_PI * (k + 0.5) / azimuthCount;
            SpherePoint point;
            point.weight = zWeight * 2.0 * M_PI / azimuthCount;
            SphericalHarmonicsL2::EvaluateBasis(Vector3f(float(r * std::cos(phi)), float(r * std::sin(phi)), float(z)), point.basis);
            points.push_back(point);
        }
    }
    return points;
}

// Value of the function at p. The coefficients must be plain basis coefficients, with no folding
// factors in them.
double Function(const float coefficients[kN], const SpherePoint& p)
{
    double value = 0.0;
    for (int i = 0; i < kN; ++i)
        value += double(coefficients[i]) * p.basis[i];
    return value;
}

// Projection of the product of two functions onto the basis, by quadrature.
void ReferenceProduct(const std::vector<SpherePoint>& points, const float a[kN], const float b[kN], float out[kN])
{
    for (int k = 0; k < kN; ++k)
    {
        // Summed in double so that rounding over 288 points stays far below the test tolerances.
        double sum = 0.0;
        for (const SpherePoint& p : points)
            sum += p.weight * Function(a, p) * Function(b, p) * p.basis[k];
        out[k] = float(sum);
    }
}

// Cubic that stands in for the gamma curve; it maps 0 to 0 and 1 to about 1.
float Gamma(float f) { return 2.3f * f - 2.05455f * f * f + 0.754545f * f * f * f; }
}

TEST(SphericalHarmonicsL2, AmbientLightAddsToTheConstantTerms)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(1.0f, 0.0f, 0.0f), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    // The light added first leaves non-zero coefficients, so the exact zeros expected below also
    // prove that Clear resets them.
    sh.Clear();
    sh.AddAmbientLight(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kN; ++i)
        {
            const float expected = i != 0 ? 0.0f : c == 0 ? 0.5f : c == 1 ? 0.25f : 1.0f;
            EXPECT_EQ(sh.GetCoefficient(c, i), expected) << c << " " << i;
        }
}

TEST(SphericalHarmonicsL2, DirectionalLightFromAbove)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    // Scale applied to directional light. Each entry below is scale x basis value x folding
    // factor; for coefficient 1 the two negative signs cancel, giving about 0.4706.
    const float s = 2.956793f;
    const float expected[kN] = {
        s * 0.2820948f * 0.28209478f, s * -0.48860252f * -0.32573497f, 0.0f, 0.0f, 0.0f, 0.0f,
        s * 0.9461747f * -0.33333334f * 0.07884789f, 0.0f, s * 0.54627424f * -1.0f * 0.13656855f,
    };
    for (int i = 0; i < kN; ++i)
    {
        EXPECT_FLOAT_EQ(sh.GetCoefficient(0, i), expected[i]) << i;
        EXPECT_EQ(sh.GetCoefficient(1, i), 0.0f);
        EXPECT_EQ(sh.GetCoefficient(2, i), 0.0f);
    }
}

TEST(SphericalHarmonicsL2, WeightedSumsAndFirstOrderWidening)
{
    SphericalHarmonicsL2 a;
    SphericalHarmonicsL2 b;
    for (int i = 0; i < 27; ++i)
    {
        a.sh[i] = float(i);
        b.sh[i] = 1.0f;
    }
    SphericalHarmonicsL2 sum = a;
    sum += b;
    sum.AddWeighted(b, 0.5f);
    // Each element gains 1 from += and 0.5 from the weighted add. These values are exact in float,
    // so plain equality works.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sum.sh[i], float(i) + 1.5f);

    SphericalHarmonicsL2 probe;
    probe.AddWeightedL1(Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12), 2.0f);
    // x is the constant term, then z, w and y fill coefficients 1, 2 and 3.
    const float red[kN] = {2, 6, 8, 4, 0, 0, 0, 0, 0};
    for (int i = 0; i < kN; ++i)
        EXPECT_EQ(probe.GetCoefficient(0, i), red[i]) << i;
    // Green's z is 7 and blue's y is 10, each doubled by the weight.
    EXPECT_EQ(probe.GetCoefficient(1, 1), 14.0f);
    EXPECT_EQ(probe.GetCoefficient(2, 3), 20.0f);
    EXPECT_EQ(probe.GetCoefficient(2, 8), 0.0f);
}

TEST(SphericalHarmonicsL2, TripleProductTableMatchesTheBasis)
{
    const std::vector<SpherePoint> points = SphereQuadrature();
    // Starts at zero, so a triple left out of the table is still compared with its integral and
    // fails if that integral is not zero.
    double table[kN][kN][kN] = {};
    for (int t = 0; t < SphericalHarmonicsL2::kTripleProductCount; ++t)
    {
        const SphericalHarmonicsL2::TripleProduct& p = SphericalHarmonicsL2::kTripleProducts[t];
        // The loops below visit only sorted triples, so an unsorted entry would land in a cell
        // that is not compared.
        ASSERT_TRUE(p.i <= p.j && p.j <= p.k);
        table[p.i][p.j][p.k] = p.value;
    }
    for (int i = 0; i < kN; ++i)
        for (int j = i; j < kN; ++j)
        {
            // Integral of two basis functions: 1 for a function with itself, otherwise 0.
            double gram = 0.0;
            for (const SpherePoint& p : points)
                gram += p.weight * p.basis[i] * p.basis[j];
            EXPECT_NEAR(gram, i == j ? 1.0 : 0.0, 1e-6) << i << " " << j;
            for (int k = j; k < kN; ++k)
            {
                double integral = 0.0;
                for (const SpherePoint& p : points)
                    integral += p.weight * p.basis[i] * p.basis[j] * p.basis[k];
                EXPECT_NEAR(table[i][j][k], integral, 1e-6) << i << " " << j << " " << k;
            }
        }
}

TEST(SphericalHarmonicsL2, GammaConversionOfZeroAndConstantLighting)
{
    SphericalHarmonicsL2 zero;
    zero.ConvertToGammaSpace();
    EXPECT_EQ(zero, SphericalHarmonicsL2());

    SphericalHarmonicsL2 constant;
    const float values[3] = {0.5f, 1.0f, 3.0f};
    constant.AddAmbientLight(ColorRGBA(values[0], values[1], values[2], 1.0f));
    constant.ConvertToGammaSpace();
    for (int c = 0; c < 3; ++c)
    {
        // Constant lighting has the value 0.2820948 x coefficient in every direction, so the curve
        // applies to that value and the division turns it back into a coefficient. An input of 1
        // gives about 1.7805.
        EXPECT_NEAR(constant.GetCoefficient(c, 0), Gamma(0.2820948f * values[c]) / 0.2820948f, 1e-5f) << c;
        for (int i = 1; i < kN; ++i)
            EXPECT_NEAR(constant.GetCoefficient(c, i), 0.0f, 1e-6f) << c << " " << i;
    }
}

TEST(SphericalHarmonicsL2, GammaConversionOfDirectionalLightingMatchesQuadrature)
{
    SphericalHarmonicsL2 sh;
    sh.AddAmbientLight(ColorRGBA(0.2f, 0.1f, 0.3f, 1.0f));
    sh.AddDirectionalLight(Vector3f(0.48f, 0.6f, 0.64f), ColorRGBA(0.9f, 0.5f, 0.1f, 1.0f));
    sh.AddDirectionalLight(Vector3f(-0.8f, 0.0f, -0.6f), ColorRGBA(0.2f, 0.6f, 0.4f, 1.0f));
    SphericalHarmonicsL2 converted = sh;
    converted.ConvertToGammaSpace();

    const std::vector<SpherePoint> points = SphereQuadrature();
    for (int c = 0; c < 3; ++c)
    {
        float f[kN], square[kN], cube[kN];
        // Removes the folding factor and the light scale to get plain basis coefficients;
        // 0.2820948 and 0.33820426 are the reciprocals of the two scales multiplied back in below.
        for (int i = 0; i < kN; ++i)
            f[i] = sh.GetCoefficient(c, i) / SphericalHarmonicsL2::kFoldingFactors[i] * (i == 0 ? 0.2820948f : 0.33820426f);
        ReferenceProduct(points, f, f, square);
        // The cube is f times the already projected square, so terms above second order are
        // dropped between the two products, not only at the end.
        ReferenceProduct(points, f, square, cube);
        for (int i = 0; i < kN; ++i)
        {
            const float r = 2.3f * f[i] - 2.05455f * square[i] + 0.754545f * cube[i];
            const float expected = r * (i == 0 ? 3.5449078f : 2.956793f) * SphericalHarmonicsL2::kFoldingFactors[i];
            // The absolute part of the tolerance covers coefficients near zero, the relative part
            // the larger ones.
            EXPECT_NEAR(converted.GetCoefficient(c, i), expected, 1e-5f + 1e-4f * std::fabs(expected)) << c << " " << i;
        }
    }
}
