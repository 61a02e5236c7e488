// Small numeric helpers of the 2D module.
#pragma once

#include <cmath>

constexpr float kDegreesToRadians2D = 0.017453292f;
constexpr float kRadiansToDegrees2D = 57.29578f;

// Below the lower bound the lower bound, above the upper the upper; NaN passes unchanged.
inline float ClampStored(float value, float lower, float upper)
{
    return value < lower ? lower : (value > upper ? upper : value);
}

// The same, but NaN becomes the fallback: for values that reach Box2D, which asserts on them.
inline float ClampFinite(float value, float lower, float upper, float fallback)
{
    return std::isnan(value) ? fallback : ClampStored(value, lower, upper);
}
