// Polynomial forms, evaluation and extremes of the module curve values.
#include "Runtime/Particles/MinMaxCurve.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
// Converts keyframed curves to cubic coefficients, then evaluates, integrates and bounds them.
// MinMaxCurve keeps two-segment copies for evaluation when BuildPolynomials succeeds and falls
// back to the curves otherwise; the eight-segment form serves the integrated ranges. BuildFrom
// comes first, then one call of Integrate or DoubleIntegrate, which rewrite the coefficients in
// place, and after that just the matching evaluator applies. The scalar is multiplied into the
// copies, so a change to scalar, mode or keys needs BuildPolynomials again, with its result stored
// in isOptimized.
constexpr float kKeyTimeTolerance = 1e-4f;

// Keys at exactly 0 and 1 let the curve pass both IsCompatible tests.
AnimationCurve DefaultCurve(float value)
{
    AnimationCurve curve;
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
    return curve;
}

// The curve's own cubic of the segment from key i to key i + 1, in x measured from key i.
void SegmentCubic(const AnimationCurve& curve, int i, float out[4])
{
    AnimationCurve::Cache cache;
    curve.BuildSegmentCache(cache, i, i + 1, 0.0f);
    for (int c = 0; c < 4; ++c)
        out[c] = cache.coeff[c];
}

// Horner form, highest power first. The integrated evaluators reuse it on rescaled coefficients
// and multiply the missing power of x in outside.
float EvaluateCubic(const float c[4], float x)
{
    return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
}

// A NaN value fails both comparisons and leaves the range as it was.
void Extend(std::pair<float, float>& range, float v)
{
    range.first = std::min(range.first, v);
    range.second = std::max(range.second, v);
}
} // namespace

// Before the split u is 0 and the second term vanishes; past it t0 stays at splitTime, so the
// first term becomes the whole area of segment 0.
float TwoSegmentPolynomial::EvaluateIntegrated(float t) const
{
    const float t0 = std::min(t, splitTime);
    const float u = std::max(t - splitTime, 0.0f);
    return t0 * EvaluateCubic(segments[0], t0) + u * EvaluateCubic(segments[1], u);
}

// Past the split, the first integral reached there keeps acting like a constant speed over u,
// which is the integralAtSplit term; the other two terms are the segments' own double integrals.
float TwoSegmentPolynomial::EvaluateDoubleIntegrated(float t) const
{
    const float t0 = std::min(t, splitTime);
    const float u = std::max(t - splitTime, 0.0f);
    return u * integralAtSplit + t0 * t0 * EvaluateCubic(segments[0], t0) + u * u * EvaluateCubic(segments[1], u);
}

// Stores the antiderivative with one factor of x taken out, so c[3] needs no division. For 3x^2,
// c[1] goes from 3 to 1 and the evaluator returns x * x^2 = x^3.
void TwoSegmentPolynomial::Integrate()
{
    for (float* c : segments)
    {
        c[0] /= 4.0f;
        c[1] /= 3.0f;
        c[2] /= 2.0f;
    }
}

void TwoSegmentPolynomial::DoubleIntegrate()
{
    const float* c = segments[0];
    const float s = splitTime;
    // Needs the plain coefficients, so it must run before the loop below rescales them.
    integralAtSplit = s * (c[3] + s * (c[2] / 2.0f + s * (c[1] / 3.0f + s * c[0] / 4.0f)));
    for (float* k : segments)
    {
        // The divisors are 4*5, 3*4, 2*3 and 1*2, from integrating each power twice with x^2 taken
        // out. A constant 2 becomes 1, giving t^2.
        k[0] /= 20.0f;
        k[1] /= 12.0f;
        k[2] /= 6.0f;
        k[3] /= 2.0f;
    }
}

bool TwoSegmentPolynomial::IsCompatible(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    // Without keys, or with one, the curve is a constant and the key's time does not matter.
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) < kKeyTimeTolerance &&
           std::fabs(curve.GetKey(n - 1).time - 1.0f) < kKeyTimeTolerance;
}

bool TwoSegmentPolynomial::BuildFrom(const AnimationCurve& curve, float factor)
{
    if (!IsCompatible(curve))
        return false;
    *this = TwoSegmentPolynomial();
    const int n = curve.GetKeyCount();
    // Both segments get the value, so the constant also holds past splitTime. With no keys the
    // reset polynomial stays at zero.
    if (n == 1)
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * factor;
    else if (n >= 2)
    {
        SegmentCubic(curve, 0, segments[0]);
        if (n == 3)
        {
            // This cubic is measured from key 1, which matches the t - splitTime that the
            // evaluators feed to segment 1.
            SegmentCubic(curve, 1, segments[1]);
            splitTime = curve.GetKey(1).time;
        }
        else
            std::copy(segments[0], segments[0] + 4, segments[1]);
        for (float* c : segments)
            for (int k = 0; k < 4; ++k)
                c[k] *= factor;
    }
    return true;
}

void PolynomialCurve::Clear()
{
    for (int i = 0; i < kMaxSegments; ++i)
    {
        for (int c = 0; c < 4; ++c)
            segments[i][c] = 0.0f;
        integralCache[i] = doubleIntegralCache[i] = segmentEnd[i] = 0.0f;
    }
    segmentCount = 1;
    // An end slightly past 1 lets FindSegment still succeed when rounding pushes t just over 1.
    segmentEnd[0] = 1.01f;
}

bool PolynomialCurve::IsCompatible(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Keys at 0.2, 0.5 and 0.8 need 2 segments between them plus a flat one at either end, 4 in
    // all. The exact comparisons must match those in BuildFrom, or it could write past the eight
    // segments.
    const int segmentsNeeded =
        (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return segmentsNeeded < 9;
}

bool PolynomialCurve::BuildFrom(const AnimationCurve& curve, float factor)
{
    if (!IsCompatible(curve))
        return false;
    Clear();
    const int n = curve.GetKeyCount();
    if (n == 1)
        segments[0][3] = curve.GetKey(0).value;
    else if (n >= 2)
    {
        int s = 0;
        // A curve that starts late holds its first value up to the first key, as a constant
        // segment of its own.
        if (curve.GetKey(0).time != 0.0f)
        {
            segments[s][3] = curve.GetKey(0).value;
            segmentEnd[s++] = curve.GetKey(0).time;
        }
        for (int i = 0; i + 1 < n; ++i)
        {
            SegmentCubic(curve, i, segments[s]);
            segmentEnd[s++] = curve.GetKey(i + 1).time;
        }
        if (curve.GetKey(n - 1).time != 1.0f)
        {
            segments[s][3] = curve.GetKey(n - 1).value;
            segmentEnd[s++] = 1.0f;
        }
        segmentCount = s;
        // Replaces the last end whichever branch wrote it, keeping the margin past 1 that Clear
        // sets up.
        segmentEnd[s - 1] = 1.01f;
    }
    for (int i = 0; i < kMaxSegments; ++i)
        for (int c = 0; c < 4; ++c)
            segments[i][c] *= factor;
    return true;
}

// A time exactly on a boundary belongs to the earlier segment. Times past the last end, and NaN,
// give -1.
int PolynomialCurve::FindSegment(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (segmentEnd[i] >= t)
            return i;
    return -1;
}

// Entry i becomes the area of the segments before i, worked out from plain coefficients, so this
// has to run before they are divided. With 2 up to 0.5 and 4 after it, the entries are 0 and 1.
// The last segment's area is stored nowhere.
void PolynomialCurve::ComputeIntegralCache()
{
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        integralCache[i] = sum;
        const float* c = segments[i];
        const float L = segmentEnd[i] - SegmentStart(i);
        sum += L * (c[3] + L * (c[2] / 2.0f + L * (c[1] / 3.0f + L * c[0] / 4.0f)));
    }
}

void PolynomialCurve::Integrate()
{
    ComputeIntegralCache();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i][0] /= 4.0f;
        segments[i][1] /= 3.0f;
        segments[i][2] /= 2.0f;
    }
}

void PolynomialCurve::DoubleIntegrate()
{
    ComputeIntegralCache();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i][0] /= 20.0f;
        segments[i][1] /= 12.0f;
        segments[i][2] /= 6.0f;
        segments[i][3] /= 2.0f;
    }
    // This second pass needs the rescaled coefficients and integralCache together, so it comes
    // last. With 2 up to 0.5, entry 1 is 0.5^2 * 1 = 0.25.
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        doubleIntegralCache[i] = sum;
        // A segment whose end lies before its start adds nothing here.
        const float m = std::max(segmentEnd[i] - SegmentStart(i), 0.0f);
        sum += m * integralCache[i] + m * m * EvaluateCubic(segments[i], m);
    }
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return integralCache[i] + x * EvaluateCubic(segments[i], x);
}

// Adds the value reached at the segment's start, the first integral there carried over x, and the
// segment's own part. With 2 up to 0.5 and 4 after it, t = 1 gives 0.25 + 0.5 * 1 + 0.25 * 2 =
// 1.25.
float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return doubleIntegralCache[i] + x * integralCache[i] + x * x * EvaluateCubic(segments[i], x);
}

std::pair<float, float> PolynomialCurve::GetIntegratedMinMax() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    for (int i = 0; i < segmentCount; ++i)
    {
        const float* c = segments[i];
        float roots[3];
        // The integral turns where the curve itself crosses zero. Multiplying by 4, 3 and 2 undoes
        // Integrate's divisions to get that curve back, so Integrate must have run.
        const int count = SolveCubic(c[0] * 4.0f, c[1] * 3.0f, c[2] * 2.0f, c[3], roots);
        const float start = SegmentStart(i);
        for (int r = 0; r < count; ++r)
        {
            const float candidate = roots[r] + start;
            // Roots are measured from the segment's start, and those outside it belong to no part
            // of the curve.
            if (start <= candidate && candidate < segmentEnd[i])
                Extend(range, EvaluateIntegrated(candidate));
        }
        Extend(range, EvaluateIntegrated(segmentEnd[i]));
    }
    return range;
}

// Samples 20 points instead of solving for the extremes, so the result is an estimate: a peak
// between two samples is not seen.
std::pair<float, float> PolynomialCurve::GetDoubleIntegratedMinMax() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        Extend(range, EvaluateDoubleIntegrated(t));
    }
    return range;
}

// Finds one root in double precision, then solves the quadratic that remains after dividing it
// out. A leading coefficient below 1e-4 in size is dropped and the rest is treated as a quadratic
// or a line.
int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(a) >= 1e-4f)
    {
        const double A = a, B = b, C = c, D = d;
        const double P = B / (3.0 * A);
        const double Q = C / (3.0 * A) - P * P;
        const double R = D / (2.0 * A) + P * P * P - C * P / (2.0 * A);
        const double disc = Q * Q * Q + R * R;
        double x1;
        if (disc >= 0.0)
        {
            const double S = std::cbrt(std::sqrt(disc) - R);
            x1 = S == 0.0 ? -P : S - P - Q / S;
        }
        else
        {
            // A negative disc means three real roots, and Q is negative too, so the square root is
            // real. For x^3 - 6x^2 + 11x - 6, P = -2, Q = -1/3 and R = 0, which makes x1 = 3.
            const double root = std::sqrt(-Q * Q * Q);
            const double M = std::cbrt(root);
            // The clamp keeps rounding from pushing the ratio outside the domain of acos, which
            // would give NaN.
            const double phi = std::acos(std::clamp(-R / root, -1.0, 1.0));
            x1 = (M - Q / M) * std::cos(phi / 3.0) - P;
        }
        const float r1 = float(x1);
        roots[0] = r1;
        // e and f are the lower coefficients of the quotient a*x^2 + e*x + f. In the example with
        // root 3 they are -3 and 2, which leaves the roots 2 and 1.
        const float e = a * r1 + b;
        const float f = b * r1 + c + a * r1 * r1;
        if (std::fabs(a) < 1e-5f)
        {
            if (std::fabs(e) > 1e-5f)
            {
                roots[1] = -f / e;
                return 2;
            }
            return 1;
        }
        const float q = e * e - 4.0f * a * f;
        if (q < 0.0f)
            return 1;
        // When q is 0 the same root is written twice and still counted twice.
        roots[1] = (0.5f / a) * (std::sqrt(q) - e);
        roots[2] = (0.5f / a) * (-std::sqrt(q) - e);
        return 3;
    }
    if (std::fabs(b) < 1e-5f)
    {
        if (std::fabs(c) > 1e-5f)
        {
            roots[0] = -d / c;
            return 1;
        }
        // A constant reports no roots, even when it is zero everywhere.
        return 0;
    }
    const float disc = c * c - 4.0f * b * d;
    if (disc < 0.0f)
        return 0;
    roots[0] = (0.5f / b) * (std::sqrt(disc) - c);
    roots[1] = (0.5f / b) * (-std::sqrt(disc) - c);
    return 2;
}

std::pair<float, float> GetCurveMinMax(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    // The inverted start lets the first value set both ends. An empty curve returns it as is, and
    // GetMinMax recognises that by first being above second.
    std::pair<float, float> range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    if (n == 0)
        return range;
    Extend(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        float c[4];
        SegmentCubic(curve, i, c);
        Extend(range, curve.GetKey(i + 1).value);
        // Coefficients of the segment's slope, whose zeros are the possible peaks between keys.
        // For -4x^2 + 4x the slope is zero at 0.5, where the value is 1 although both keys are 0.
        const float qa = 3.0f * c[0], qb = 2.0f * c[1], qc = c[2];
        float roots[2];
        int count = 0;
        if (std::fabs(qa) < 1e-5f)
        {
            if (std::fabs(qb) > 1e-5f)
                roots[count++] = -qc / qb;
        }
        else
        {
            const float disc = qb * qb - 4.0f * qa * qc;
            if (disc >= 0.0f)
            {
                roots[count++] = (0.5f / qa) * (std::sqrt(disc) - qb);
                roots[count++] = (0.5f / qa) * (-std::sqrt(disc) - qb);
            }
        }
        const float start = curve.GetKey(i).time;
        // The end is left out because the next key's value has already been added.
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && start + roots[r] < curve.GetKey(i + 1).time)
                Extend(range, EvaluateCubic(c, roots[r]));
    }
    return range;
}

MinMaxCurve::MinMaxCurve() : maxCurve(DefaultCurve(1.0f)), minCurve(DefaultCurve(0.0f))
{
    // Runs after the curves are built, as it reads them. The starting mode is a constant, so
    // polyMin is made from maxCurve here.
    isOptimized = BuildPolynomials();
}

// Reads key 0 of either curve and takes 0 where there is none. With keys 0.5 and 1, scalar 2 and r
// = 0.25, the result is 0.75 * 1 + 0.25 * 2 = 1.25.
float MinMaxCurve::EvaluateTwoConstants(float r) const
{
    const float low = minCurve.GetKeyCount() > 0 ? minCurve.GetKey(0).value : 0.0f;
    const float high = maxCurve.GetKeyCount() > 0 ? maxCurve.GetKey(0).value : 0.0f;
    return (1.0f - r) * (low * scalar) + r * (scalar * high);
}

// The path for curves that do not fit two segments; r = 1 gives the max curve, r = 0 the min
// curve.
float MinMaxCurve::EvaluateCurves(float t, float r)
{
    const float v = maxCurve.Evaluate(t) * scalar;
    if (minMaxState != kMMCTwoCurves)
        return v;
    return r * v + (1.0f - r) * minCurve.Evaluate(t) * scalar;
}

std::pair<float, float> MinMaxCurve::GetMinMax() const
{
    std::pair<float, float> range = GetCurveMinMax(maxCurve);
    // In the other modes minCurve is not evaluated, so leftover keys in it must not widen the
    // range.
    if (UsesMinCurve())
    {
        const std::pair<float, float> low = GetCurveMinMax(minCurve);
        range.first = std::min(range.first, low.first);
        range.second = std::max(range.second, low.second);
    }
    // A curve without keys evaluates to 0.
    if (range.first > range.second)
        range = std::make_pair(0.0f, 0.0f);
    return std::make_pair(scalar * range.first, scalar * range.second);
}

// Single-curve modes fill polyMin from maxCurve as well, so the blend in Evaluate gives the same
// value for any r. If the second build fails, polyMax is already new while polyMin is old, so the
// pair must not be used after false.
bool MinMaxCurve::BuildPolynomials()
{
    if (!polyMax.BuildFrom(maxCurve, scalar))
        return false;
    return polyMin.BuildFrom(UsesMinCurve() ? minCurve : maxCurve, scalar);
}

// Tests the eight-segment limit, not the two-segment one, so it can be true while isOptimized is
// false.
bool MinMaxCurve::IsPolynomialCompatible() const
{
    if (!PolynomialCurve::IsCompatible(maxCurve))
        return false;
    return !UsesMinCurve() || PolynomialCurve::IsCompatible(minCurve);
}

void MinMaxCurve::GetIntegratedPair(bool twice, std::pair<float, float>& out) const
{
    std::pair<float, float> ranges[2];
    if (isOptimized)
    {
        // Works on copies, since integrating rewrites coefficients and Evaluate still needs the
        // plain ones. The scalar is already in them.
        TwoSegmentPolynomial polys[2] = {polyMax, polyMin};
        for (int i = 0; i < 2; ++i)
        {
            PolynomialCurve general;
            general.segmentCount = 2;
            for (int s = 0; s < 2; ++s)
                std::copy(polys[i].segments[s], polys[i].segments[s] + 4, general.segments[s]);
            general.segmentEnd[0] = polys[i].splitTime;
            general.segmentEnd[1] = 1.01f;
            if (twice)
                general.DoubleIntegrate();
            else
                general.Integrate();
            ranges[i] = twice ? general.GetDoubleIntegratedMinMax() : general.GetIntegratedMinMax();
        }
    }
    else
    {
        // Without a min curve both entries are maxCurve, so merging the ranges changes nothing.
        const AnimationCurve* curves[2] = {&maxCurve, UsesMinCurve() ? &minCurve : &maxCurve};
        for (int i = 0; i < 2; ++i)
        {
            PolynomialCurve general;
            general.BuildFrom(*curves[i], scalar);
            if (twice)
                general.DoubleIntegrate();
            else
                general.Integrate();
            ranges[i] = twice ? general.GetDoubleIntegratedMinMax() : general.GetIntegratedMinMax();
        }
    }
    // The merged range covers either curve and contains 0, because both inputs do.
    out = std::make_pair(std::min(ranges[0].first, ranges[1].first), std::max(ranges[0].second, ranges[1].second));
}

std::pair<float, float> MinMaxCurve::GetIntegratedMinMax() const
{
    std::pair<float, float> range;
    GetIntegratedPair(false, range);
    return range;
}

std::pair<float, float> MinMaxCurve::GetDoubleIntegratedMinMax() const
{
    std::pair<float, float> range;
    GetIntegratedPair(true, range);
    return range;
}

// Transfer calls this before BuildPolynomials, because the mode decides which curve polyMin is
// built from.
void MinMaxCurve::RepairState()
{
    if (minMaxState >= kMMCScalar && minMaxState <= kMMCTwoConstants)
        return;
    ErrorString(FormatString("Particle curve mode %d is out of range; reading it as a constant", int(minMaxState)));
    minMaxState = kMMCScalar;
}

void MinMaxGradient::PrepareOptimized(PackedGradientTable out[2]) const
{
    maxGradient.BuildPackedTable(out[0]);
    // In the other modes out[1] is left untouched, so callers must not read it there.
    if (minMaxState == kMMGRandomBetweenTwoGradients)
        minGradient.BuildPackedTable(out[1]);
}
