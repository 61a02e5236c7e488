// Spherical harmonics L2: accumulation of ambient and directional light, and conversion to gamma space.
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

namespace
{
// Brings a unit directional light's radiance to the folded irradiance scale; its inverse unfolds bands 1 and 2.
const float kDirectionalScale = 2.956793f;
// For band 0 this cancels the folding factor, so f[0] in ConvertToGammaSpace is the stored
// coefficient almost unchanged.
const float kUnfoldBand0 = 0.2820948f;
// The reciprocal of kDirectionalScale (1 / 2.956793); the two must change together, or bands 1 and
// 2 no longer survive an unfold and refold.
const float kUnfoldHigherBands = 0.33820426f;
const float kFoldBand0 = 3.5449078f;

// The cubic fit of the gamma curve: g(f) = 2.3 f - 2.05455 f^2 + 0.754545 f^3.
const float kGammaLinear = 2.3f;
const float kGammaSquare = -2.05455f;
// The three terms sum to 0.999995 at f = 1 and to 0 at f = 0, so the curve keeps both ends of the
// unit range.
const float kGammaCube = 0.754545f;
}

// Each factor is the basis constant times a cosine-lobe weight per band: 1, 2/3, 1/4. Entry 1 is
// -0.48860252 · 2/3. The signs match EvaluateBasis, so a folded coefficient multiplies plain y, z,
// x, xy and so on. Entry 6 is also divided by 3, to go with 3z² - 1.
const float SphericalHarmonicsL2::kFoldingFactors[kCoefficientCount] = {
    0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.27313709f, -0.27313709f, 0.07884789f, -0.27313709f, 0.13656855f,
};

// Integrals of Y_i·Y_j·Y_k over the sphere for the basis of EvaluateBasis, by Gauss-Legendre quadrature
// in z and even steps in azimuth (exact for these degree-6 products). Left out: entries below 1e-6; the
// only one, (0, 0, 6), comes from 0.33333334 standing for 1/3.
const SphericalHarmonicsL2::TripleProduct SphericalHarmonicsL2::kTripleProducts[] = {
    {0, 0, 0, 0.2820948165f},
    {0, 1, 1, 0.2820948093f},
    {0, 2, 2, 0.2820948093f},
    {0, 3, 3, 0.2820948093f},
    {0, 4, 4, 0.2820948358f},
    {0, 5, 5, 0.2820948358f},
    {0, 6, 6, 0.2820948025f},
    {0, 7, 7, 0.2820948358f},
    {0, 8, 8, 0.2820948255f},
    {1, 1, 6, -0.1261566372f},
    {1, 1, 8, -0.2185097032f},
    {1, 2, 5, 0.2185097072f},
    {1, 3, 4, 0.2185097072f},
    {2, 2, 6, 0.2523132554f},
    {2, 3, 7, 0.2185097072f},
    {3, 3, 6, -0.1261566372f},
    {3, 3, 8, 0.2185097032f},
    {4, 4, 6, -0.1802237816f},
    {4, 5, 7, 0.1560783770f},
    {5, 5, 6, 0.0901118813f},
    {5, 5, 8, -0.1560783741f},
    {6, 6, 6, 0.1802237351f},
    {6, 7, 7, 0.0901118813f},
    {6, 8, 8, -0.1802237750f},
    {7, 7, 8, 0.1560783741f},
};
const int SphericalHarmonicsL2::kTripleProductCount = sizeof(kTripleProducts) / sizeof(kTripleProducts[0]);

// Expects a unit vector: nothing here normalizes d, and the 1/3 in the z² term holds only for
// length 1. The order y, z, x in band 1 is the one the tables above and AddWeightedL1 depend on.
void SphericalHarmonicsL2::EvaluateBasis(const Vector3f& d, float out[kCoefficientCount])
{
    out[0] = 0.2820948f;
    out[1] = -0.48860252f * d.y;
    out[2] = 0.48860252f * d.z;
    out[3] = -0.48860252f * d.x;
    out[4] = 1.0925485f * d.x * d.y;
    out[5] = -1.0925485f * d.y * d.z;
    out[6] = 0.9461747f * (d.z * d.z - 0.33333334f);
    out[7] = -1.0925485f * d.x * d.z;
    out[8] = 0.54627424f * (d.x * d.x - d.y * d.y);
}

// Multiplies two functions given by their coefficients and keeps only bands 0 to 2 of the result.
// out is cleared before a and b are read, so it must not alias either.
void SphericalHarmonicsL2::ProjectProduct(const float a[kCoefficientCount], const float b[kCoefficientCount], float out[kCoefficientCount])
{
    for (int k = 0; k < kCoefficientCount; ++k)
        out[k] = 0.0f;
    for (int t = 0; t < kTripleProductCount; ++t)
    {
        const TripleProduct& p = kTripleProducts[t];
        // Every distinct ordering of the sorted triple contributes once.
        const int orders[6][3] = {{p.i, p.j, p.k}, {p.i, p.k, p.j}, {p.j, p.i, p.k}, {p.j, p.k, p.i}, {p.k, p.i, p.j}, {p.k, p.j, p.i}};
        for (int o = 0; o < 6; ++o)
        {
            // For {0, 1, 1} the orders are 011, 011, 101, 110, 101, 110; three are skipped as
            // repeats, leaving a0·b1 and a1·b0 for out[1] and a1·b1 for out[0].
            bool repeated = false;
            for (int e = 0; e < o && !repeated; ++e)
                repeated = orders[e][0] == orders[o][0] && orders[e][1] == orders[o][1] && orders[e][2] == orders[o][2];
            if (!repeated)
                out[orders[o][2]] += a[orders[o][0]] * b[orders[o][1]] * p.value;
        }
    }
}

void SphericalHarmonicsL2::Clear()
{
    for (float& c : sh)
        c = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kChannelCount * kCoefficientCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kChannelCount * kCoefficientCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Uniform light has no direction, so only the constant term of each channel changes. Channels lie
// one after another in sh, kCoefficientCount apart; alpha is ignored.
void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBA& colour)
{
    sh[0] += colour.r;
    sh[kCoefficientCount] += colour.g;
    sh[2 * kCoefficientCount] += colour.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBA& colour)
{
    float basis[kCoefficientCount];
    EvaluateBasis(direction, basis);
    const float channels[kChannelCount] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < kChannelCount; ++c)
        for (int i = 0; i < kCoefficientCount; ++i)
            sh[c * kCoefficientCount + i] += channels[c] * kDirectionalScale * basis[i] * kFoldingFactors[i];
}

void SphericalHarmonicsL2::AddWeightedL1(const Vector4f& red, const Vector4f& green, const Vector4f& blue, float weight)
{
    SphericalHarmonicsL2 widened;
    const Vector4f* channels[kChannelCount] = {&red, &green, &blue};
    for (int c = 0; c < kChannelCount; ++c)
    {
        // Each vector holds (constant, x, y, z), while slots 1 to 3 hold y, z, x, hence the z, w,
        // y picks. Slots 4 to 8 keep what the default constructor gives them.
        widened.SetCoefficient(c, 0, channels[c]->x);
        widened.SetCoefficient(c, 1, channels[c]->z);
        widened.SetCoefficient(c, 2, channels[c]->w);
        widened.SetCoefficient(c, 3, channels[c]->y);
    }
    AddWeighted(widened, weight);
}

// Works in place on each channel separately. The curve is not linear, so converting a sum of
// lights differs from summing converted lights.
void SphericalHarmonicsL2::ConvertToGammaSpace()
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        float* coefficients = sh + c * kCoefficientCount;
        float f[kCoefficientCount];
        for (int i = 0; i < kCoefficientCount; ++i)
            f[i] = coefficients[i] / kFoldingFactors[i] * (i == 0 ? kUnfoldBand0 : kUnfoldHigherBands);

        float square[kCoefficientCount];
        float cube[kCoefficientCount];
        ProjectProduct(f, f, square);
        // The cube is built from a square already cut to bands 0 to 2, so it is an approximation.
        ProjectProduct(f, square, cube);

        for (int i = 0; i < kCoefficientCount; ++i)
        {
            const float r = kGammaLinear * f[i] + kGammaSquare * square[i] + kGammaCube * cube[i];
            // Reverses the unfolding above, so a linear curve of slope 1 would return the input up
            // to rounding.
            coefficients[i] = r * (i == 0 ? kFoldBand0 : kDirectionalScale) * kFoldingFactors[i];
        }
    }
}

// Exact comparison with no tolerance; a NaN coefficient makes an object unequal even to itself.
bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    for (int i = 0; i < kChannelCount * kCoefficientCount; ++i)
        if (sh[i] != other.sh[i])
            return false;
    return true;
}
