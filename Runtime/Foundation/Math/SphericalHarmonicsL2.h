// Spherical harmonics L2: nine coefficients per colour channel of low-frequency lighting over directions.
#pragma once

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

// Coefficients are stored with the convolution and normalisation factors folded in, so adding a
// light is one multiply-add per coefficient.
struct SphericalHarmonicsL2
{
    static const int kCoefficientCount = 9;
    static const int kChannelCount = 3;

    // Channel-major: coefficient i of channel c (red, green, blue) at 9c + i.
    float sh[kChannelCount * kCoefficientCount];

    SphericalHarmonicsL2() { Clear(); }

    float GetCoefficient(int channel, int i) const { return sh[channel * kCoefficientCount + i]; }
    void SetCoefficient(int channel, int i, float value) { sh[channel * kCoefficientCount + i] = value; }

    void Clear();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds r, g, b to coefficient 0 of each channel.
    void AddAmbientLight(const ColorRGBA& colour);
    // Light arriving from a unit direction.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBA& colour);
    // Widens first-order probe data (x constant, then the z, w, y linear terms) and adds it times weight.
    void AddWeightedL1(const Vector4f& red, const Vector4f& green, const Vector4f& blue, float weight);
    // Rewrites linear-space lighting for gamma-space rendering.
    void ConvertToGammaSpace();

    bool operator==(const SphericalHarmonicsL2& other) const;
    bool operator!=(const SphericalHarmonicsL2& other) const { return !(*this == other); }

    // The nine orthonormal basis functions at direction d, in coefficient order.
    static void EvaluateBasis(const Vector3f& d, float out[kCoefficientCount]);
    // The folding factor of each coefficient.
    static const float kFoldingFactors[kCoefficientCount];

    // Triple products of the basis over the sphere, each index triple sorted (i <= j <= k), zeros left out.
    struct TripleProduct
    {
        int i, j, k;
        float value;
    };
    static const TripleProduct kTripleProducts[];
    static const int kTripleProductCount;

    // Projection onto the basis of the product of the functions with coefficients a and b.
    static void ProjectProduct(const float a[kCoefficientCount], const float b[kCoefficientCount], float out[kCoefficientCount]);
};
