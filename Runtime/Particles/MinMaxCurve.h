// The number and colour values of particle modules: a constant, a curve, or a random pick between
// two constants, curves or gradients, with the polynomial copies the per-particle loops evaluate.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"

enum MinMaxCurveState : int16_t
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3,
};

enum MinMaxGradientState : int16_t
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGRandomBetweenTwoColors = 2,
    kMMGRandomBetweenTwoGradients = 3,
};

// Two cubics, highest power first; segment 0 up to splitTime, segment 1 after it in (t - splitTime).
struct TwoSegmentPolynomial
{
    float segments[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    float splitTime = 1.0f;
    float integralAtSplit = 0.0f;

    float Evaluate(float t) const
    {
        const bool second = t > splitTime;
        const float x = second ? t - splitTime : t;
        const float* c = segments[second ? 1 : 0];
        return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
    }
    // The forms made by Integrate and DoubleIntegrate, evaluated at t.
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    void Integrate();
    void DoubleIntegrate();

    static bool IsCompatible(const AnimationCurve& curve);
    // False, leaving the polynomial as it was, when the curve does not qualify.
    bool BuildFrom(const AnimationCurve& curve, float factor);
};

// Up to eight cubics over [0, 1]; the general form for integration.
struct PolynomialCurve
{
    enum { kMaxSegments = 8 };
    float segments[kMaxSegments][4];
    float integralCache[kMaxSegments];
    float doubleIntegralCache[kMaxSegments];
    float segmentEnd[kMaxSegments];
    int32_t segmentCount = 1;

    PolynomialCurve() { Clear(); }
    void Clear();
    static bool IsCompatible(const AnimationCurve& curve);
    bool BuildFrom(const AnimationCurve& curve, float factor);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // Lowest and highest over [0, 1], 0 always inside.
    std::pair<float, float> GetIntegratedMinMax() const;
    std::pair<float, float> GetDoubleIntegratedMinMax() const;

private:
    float SegmentStart(int i) const { return i == 0 ? 0.0f : segmentEnd[i - 1]; }
    int FindSegment(float t) const;
    void ComputeIntegralCache();
};

// Real roots of a·x³ + b·x² + c·x + d in double precision; returns their count (0 to 3).
int SolveCubic(float a, float b, float c, float d, float roots[3]);

// Lowest and highest value of a curve over its keys and the extremes of its segments.
std::pair<float, float> GetCurveMinMax(const AnimationCurve& curve);

class MinMaxCurve
{
public:
    MinMaxCurve();

    float Evaluate(float t, float r = 1.0f)
    {
        if (minMaxState == kMMCScalar)
            return scalar;
        if (minMaxState == kMMCTwoConstants)
            return EvaluateTwoConstants(r);
        if (isOptimized)
            return (1.0f - r) * polyMin.Evaluate(t) + r * polyMax.Evaluate(t);
        return EvaluateCurves(t, r);
    }
    std::pair<float, float> GetMinMax() const;
    bool BuildPolynomials();
    bool IsPolynomialCompatible() const;
    std::pair<float, float> GetIntegratedMinMax() const;
    std::pair<float, float> GetDoubleIntegratedMinMax() const;

    float GetScalar() const { return scalar; }
    void SetScalar(float value) { scalar = value; }
    bool UsesMinCurve() const { return minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants; }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    TwoSegmentPolynomial polyMax;
    TwoSegmentPolynomial polyMin;
    float scalar = 1.0f;
    int16_t minMaxState = kMMCScalar;
    bool isOptimized = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

private:
    float EvaluateTwoConstants(float r) const;
    float EvaluateCurves(float t, float r);
    // A stored mode outside 0..3 reads as a constant.
    void RepairState();
    void GetIntegratedPair(bool twice, std::pair<float, float>& out) const;
};

// A packed colour stored as "ColorRGBA" version 2 with its one "rgba" word.
struct StoredColor32
{
    Color32& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t packed = color.GetUInt32();
        transfer.Transfer(packed, "rgba");
        if (transfer.IsReading())
            color = Color32::FromUInt32(packed);
    }
};

// The colour lerp of the particle code, two channels at a time, by an 8-bit weight.
inline Color32 LerpColor32(Color32 a, Color32 b, uint32_t r)
{
    const uint32_t A = a.GetUInt32();
    const uint32_t B = b.GetUInt32();
    const uint32_t lo = ((A & 0x00FF00FFu) + ((((B & 0x00FF00FFu) - (A & 0x00FF00FFu)) * r) >> 8)) & 0x00FF00FFu;
    const uint32_t hi = ((A & 0xFF00FF00u) + r * (((B >> 8) & 0x00FF00FFu) - ((A >> 8) & 0x00FF00FFu))) & 0xFF00FF00u;
    return Color32::FromUInt32(lo | hi);
}

// Time scaled to the 16-bit key scale: below 0 is 0, above 1 is 0xFFFF.
inline uint32_t ParticleTime16(float t)
{
    if (!(t > 0.0f))
        return 0;
    if (t > 1.0f)
        return 0xFFFFu;
    return uint32_t(t * 65535.0f + 0.5f);
}

class MinMaxGradient
{
public:
    MinMaxGradient() = default;

    Color32 Evaluate(float t, uint32_t r8) const
    {
        switch (minMaxState)
        {
            case kMMGGradient: return maxGradient.EvaluateColor32(float(ParticleTime16(t)) / 65535.0f);
            case kMMGRandomBetweenTwoColors: return LerpColor32(minColor, maxColor, r8);
            case kMMGRandomBetweenTwoGradients:
            {
                const float x = float(ParticleTime16(t)) / 65535.0f;
                return LerpColor32(minGradient.EvaluateColor32(x), maxGradient.EvaluateColor32(x), r8);
            }
            default: return maxColor;
        }
    }
    // The packed tables of the max (and, in mode 3, the min) gradient, into out[0] and out[1].
    void PrepareOptimized(PackedGradientTable out[2]) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        StoredColor32 storedMin{minColor};
        StoredColor32 storedMax{maxColor};
        transfer.Transfer(storedMin, "minColor");
        transfer.Transfer(storedMax, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading() && (minMaxState < kMMGColor || minMaxState > kMMGRandomBetweenTwoGradients))
            minMaxState = kMMGColor;
    }

    Gradient maxGradient;
    Gradient minGradient;
    Color32 minColor = Color32(255, 255, 255, 255);
    Color32 maxColor = Color32(255, 255, 255, 255);
    int16_t minMaxState = kMMGColor;
};

// (scale, offset) that turn a speed into a curve time: 1 / (b - a) and -a / (b - a).
inline Vector2f SpeedRangeToCurveTime(const Vector2f& range)
{
    const float scale = 1.0f / (range.y - range.x);
    return Vector2f(scale, -range.x * scale);
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if (transfer.IsReading())
    {
        RepairState();
        isOptimized = BuildPolynomials();
    }
}
