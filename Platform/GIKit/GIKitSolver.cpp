/*
 * Computes the light arriving at surface points, as separate steps for a caller to combine.
 * AddDirectIrradiance and AddBounceIrradiance add to the caller's out, which must therefore start
 * from a set value, while EnvironmentIrradiance::Evaluate overwrites it. SystemGeometry::Read must
 * come before any use of a system's points, and it also works out the surface area each input
 * point stands for. FillTexelsOffSurface belongs after the texels on the surface have their final
 * values, because it averages them. Apart from those two types nothing here keeps state between
 * calls.
 */
#include "Platform/GIKit/GIKitSolver.h"

#include <algorithm>
#include <cmath>

#include "Platform/GIKit/GIKitUpdateManager.h"

namespace GIKit
{
namespace
{
constexpr float kPi = 3.14159265358979f;

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float Length(const float v[3]) { return std::sqrt(Dot(v, v)); }

// Spherical harmonics up to the second band at a unit direction.
void HarmonicsAt(const float d[3], float y[9])
{
    // The order is one constant term, three linear and five quadratic. The lobe table in the
    // EnvironmentIrradiance constructor follows the same order, so the two must change together.
    // The quadratic terms hold only for a unit vector, so callers normalise first.
    const float x = d[0], yy = d[1], z = d[2];
    y[0] = 0.282095f;
    y[1] = 0.488603f * yy;
    y[2] = 0.488603f * z;
    y[3] = 0.488603f * x;
    y[4] = 1.092548f * x * yy;
    y[5] = 1.092548f * yy * z;
    y[6] = 0.315392f * (3.0f * z * z - 1.0f);
    y[7] = 1.092548f * x * z;
    y[8] = 0.546274f * (x * x - yy * yy);
}

// The direction of a cube texel, u and v in -1..1 across the face.
void CubeDirection(int face, float u, float v, float d[3])
{
    // One component is 1 or -1 before scaling, so the length is at least 1 and the division below
    // cannot meet zero. At u = v = 0 the result is the face's own axis, for example +Y for face 2.
    switch (face)
    {
    case 0: d[0] = 1; d[1] = -v; d[2] = -u; break;
    case 1: d[0] = -1; d[1] = -v; d[2] = u; break;
    case 2: d[0] = u; d[1] = 1; d[2] = v; break;
    case 3: d[0] = u; d[1] = -1; d[2] = -v; break;
    case 4: d[0] = u; d[1] = -v; d[2] = 1; break;
    default: d[0] = -u; d[1] = -v; d[2] = -1; break;
    }
    const float length = Length(d);
    for (int i = 0; i < 3; ++i)
        d[i] /= length;
}

// The light a spot's cone lets through in a direction (cosine of its angle to the axis): all of
// it inside the inner cone, none outside the outer, smoothly between. Angles are full cone angles.
float SpotCone(const InputLight& light, float cosine)
{
    const float outer = std::cos(0.5f * light.outerAngle);
    // A wider angle has a smaller cosine, so the inner cosine is normally the larger. An inner
    // cone wider than the outer is cut back to it, which gives a hard edge.
    const float inner = std::max(std::cos(0.5f * light.innerAngle), outer);
    if (cosine <= outer)
        return 0.0f;
    if (cosine >= inner || inner == outer)
        return 1.0f;
    // With full angles of 60 and 40 degrees, a point 25 degrees off the axis has t = (0.906 -
    // 0.866) / (0.940 - 0.866), about 0.55, and receives about 0.57 of the light.
    const float t = (cosine - outer) / (inner - outer);
    return t * t * (3.0f - 2.0f * t);
}

bool IsZero(const float v[3]) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }
}  // namespace

float EvaluateLightFalloff(const float* table, float distance, float range)
{
    // Written as negated comparisons so that a NaN distance or range also gives no light.
    if (!(range > 0.0f) || !(distance < range))
        return 0.0f;
    const float t = distance / range;
    // Halfway to the range t is 0.5 and the index 15 / 4.5 = 3.33, a third of the way from entry 3
    // to entry 4. The index stays at 1 or above inside the range, so entry 0 is not read.
    const float index = 15.0f / (1.0f + 14.0f * t * t);
    if (!table)
        return 1.0f;
    // Entry 15 has no successor, so it is returned before the interpolation would read table[16].
    const int low = std::clamp(int(index), 0, 15);
    if (low >= 15)
        return table[15];
    const float f = index - float(low);
    return table[low] + (table[low + 1] - table[low]) * f;
}

void AddDirectIrradiance(const InputLight* lights, size_t count, const float position[3], const float normal[3],
                         float out[3])
{
    for (size_t i = 0; i < count; ++i)
    {
        const InputLight& light = lights[i];
        if (!light.enabled || light.type < 0 || light.type > 2)
            continue;
        float toLight[3];
        float amount = light.intensity;
        if (light.type == 2)
        {
            // Directional: the light travels along its direction.
            for (int c = 0; c < 3; ++c)
                toLight[c] = -light.direction[c];
            const float length = Length(toLight);
            if (length <= 0.0f)
                continue;
            for (float& c : toLight)
                c /= length;
        }
        else
        {
            for (int c = 0; c < 3; ++c)
                toLight[c] = light.position[c] - position[c];
            const float distance = Length(toLight);
            // At the light's own position there is no direction to normalise, so the light adds
            // nothing there.
            if (distance <= 0.0f)
                continue;
            for (float& c : toLight)
                c /= distance;
            amount *= EvaluateLightFalloff(light.falloff, distance, light.range);
            if (light.type == 0)
            {
                const float axisLength = Length(light.direction);
                if (axisLength <= 0.0f)
                    continue;
                // toLight runs from the surface to the light and the spot's axis runs outward from
                // the light, hence the minus sign. The axis need not be unit length, as it is
                // divided out here.
                amount *= SpotCone(light, -Dot(toLight, light.direction) / axisLength);
            }
        }
        // A point of unknown facing takes the light as if it faced it.
        const float facing = IsZero(normal) ? 1.0f : Dot(normal, toLight) / Length(normal);
        // This drops lights behind the surface, and also lights whose amount is zero or negative,
        // so a negative intensity cannot subtract light.
        if (facing <= 0.0f || amount <= 0.0f)
            continue;
        for (int c = 0; c < 3; ++c)
            out[c] += light.color[c] * amount * facing;
    }
}

EnvironmentIrradiance::EnvironmentIrradiance(const float* texels, int resolution)
{
    // The coefficients and the mean keep their zero initialisers, so Evaluate then answers black
    // for any normal.
    if (!texels || resolution <= 0)
        return;
    // Each texel is weighted by the solid angle it covers, up to a common factor: close to 1 at a
    // face's centre and falling towards 0.19 at its corners. Dividing by the summed weights later
    // removes that factor, so the resolution does not change the scale.
    double sums[9][3] = {}, mean[3] = {}, weights = 0;
    for (int face = 0; face < 6; ++face)
        for (int row = 0; row < resolution; ++row)
            for (int column = 0; column < resolution; ++column)
            {
                const float u = 2.0f * (float(column) + 0.5f) / float(resolution) - 1.0f;
                const float v = 2.0f * (float(row) + 0.5f) / float(resolution) - 1.0f;
                // The texel's share of the sphere.
                const float weight = 1.0f / std::pow(1.0f + u * u + v * v, 1.5f);
                float d[3], y[9];
                CubeDirection(face, u, v, d);
                HarmonicsAt(d, y);
                // Faces come first, then rows, then columns, with four floats per texel, of which
                // the fourth is not used.
                const float* texel = texels + ((size_t(face) * size_t(resolution) + size_t(row)) * size_t(resolution) +
                                               size_t(column)) * 4;
                for (int c = 0; c < 3; ++c)
                {
                    for (int k = 0; k < 9; ++k)
                        sums[k][c] += double(texel[c]) * double(y[k]) * double(weight);
                    mean[c] += double(texel[c]) * double(weight);
                }
                weights += double(weight);
            }
    // Scaled to the whole sphere, then convolved with the cosine lobe; dividing by pi keeps an even
    // environment's irradiance equal to its value.
    const double toSphere = 4.0 * 3.14159265358979 / weights;
    // These are the cosine lobe's factors pi, 2 pi / 3 and pi / 4, already divided by pi. For an
    // even environment of 0.5 the first coefficient is 0.5 * 0.282095 * 4 pi = 1.77, and Evaluate
    // multiplies it by 0.282095 to get 0.5 back.
    const double lobe[9] = { 1.0, 2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 0.25, 0.25, 0.25, 0.25, 0.25 };
    for (int c = 0; c < 3; ++c)
    {
        for (int k = 0; k < 9; ++k)
            m_Coefficients[k][c] = float(sums[k][c] * toSphere * lobe[k]);
        m_Mean[c] = float(mean[c] / weights);
    }
}

void EnvironmentIrradiance::Evaluate(const float normal[3], float out[3]) const
{
    const float length = Length(normal);
    if (!(length > 0.0f))
    {
        for (int c = 0; c < 3; ++c)
            out[c] = m_Mean[c];
        return;
    }
    const float n[3] = { normal[0] / length, normal[1] / length, normal[2] / length };
    float y[9];
    HarmonicsAt(n, y);
    for (int c = 0; c < 3; ++c)
    {
        float sum = 0;
        for (int k = 0; k < 9; ++k)
            sum += m_Coefficients[k][c] * y[k];
        // Nine terms cannot follow a sharp change, so the sum may dip below zero on the side away
        // from a bright source.
        out[c] = std::max(0.0f, sum);
    }
}

bool SystemGeometry::IsOnSurface(const SurfacePoint& point) { return !IsZero(point.normal); }

void SystemGeometry::Read(const RadSystemCore* core, const InputWorkspace* workspace, int32_t outputWidth,
                          int32_t outputHeight)
{
    // The size passed in must match the one in the core's header: the texel count is checked
    // against the header, while the lookups below index the texels by width and height.
    width = outputWidth;
    height = outputHeight;
    texels.clear();
    inputPoints.clear();
    inputPointArea = 0;
    const int texelCount = GetNumberOfSystemTexels(core);
    texels.resize(size_t(texelCount));
    for (int i = 0; i < texelCount; ++i)
        GetSystemTexel(core, i, &texels[size_t(i)]);
    const int pointCount = GetNumberOfPointsInInputWorkspace(workspace);
    inputPoints.resize(size_t(pointCount));
    for (int i = 0; i < pointCount; ++i)
        GetInputWorkspaceDebugPoint(workspace, i, &inputPoints[size_t(i)]);
    // With either list empty the area stays 0, and the division by the point count at the end is
    // not reached.
    if (texels.empty() || inputPoints.empty())
        return;

    // A texel's area from the steps to its neighbours on the surface along each axis.
    auto at = [&](int x, int y) -> const SurfacePoint* {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        const SurfacePoint& p = texels[size_t(y) * size_t(width) + size_t(x)];
        return IsOnSurface(p) ? &p : nullptr;
    };
    auto step = [](const SurfacePoint& p, const SurfacePoint* forward, const SurfacePoint* back, float out[3]) {
        // The backward step is negated so that it points the same way as the forward one. With
        // neither neighbour on the surface the step is zero, and the texel adds no area.
        const SurfacePoint* other = forward ? forward : back;
        const float sign = forward ? 1.0f : -1.0f;
        for (int c = 0; c < 3; ++c)
            out[c] = other ? sign * (other->position[c] - p.position[c]) : 0.0f;
    };
    double area = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const SurfacePoint* p = at(x, y);
            if (!p)
                continue;
            float du[3], dv[3];
            step(*p, at(x + 1, y), at(x - 1, y), du);
            step(*p, at(x, y + 1), at(x, y - 1), dv);
            // The length of the cross product is the area of the parallelogram the two steps span.
            // For 8 x 8 texels over a 2 x 2 square each step is 0.25 and each texel 0.0625, 4 in
            // all, so 16 input points stand for 0.25 each.
            const float cross[3] = { du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                                     du[0] * dv[1] - du[1] * dv[0] };
            area += double(Length(cross));
        }
    inputPointArea = float(area / double(inputPoints.size()));
}

void AddBounceIrradiance(const BounceSender* senders, size_t count, const SurfacePoint& receiver, float out[3])
{
    // A receiver without a normal gets no bounce at all, unlike the direct light and the
    // environment, which have a fallback for it.
    const float receiverLength = Length(receiver.normal);
    if (!(receiverLength > 0.0f))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const BounceSender& sender = senders[i];
        float d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = sender.point.position[c] - receiver.position[c];
        const float distanceSquared = Dot(d, d);
        const float distance = std::sqrt(distanceSquared);
        const float senderLength = Length(sender.point.normal);
        if (distance <= 0.0f || !(senderLength > 0.0f))
            continue;
        const float atReceiver = Dot(receiver.normal, d) / (receiverLength * distance);
        // d runs from the receiver to the sender, so the sender's cosine takes the opposite sign.
        // Both must be positive, meaning that each point lies in front of the other.
        const float atSender = -Dot(sender.point.normal, d) / (senderLength * distance);
        if (atReceiver <= 0.0f || atSender <= 0.0f)
            continue;
        // A disc of the sender's area: bounded however close the two points lie.
        const float share = sender.area * atReceiver * atSender / (kPi * distanceSquared + sender.area);
        // An area of 0.01 seen head-on from distance 1 gives 0.01 / (pi + 0.01), about 0.0032 of
        // its radiosity. As the distance shrinks the share approaches 1 at most.
        for (int c = 0; c < 3; ++c)
            out[c] += sender.radiosity[c] * share;
    }
}

void FillTexelsOffSurface(const std::vector<SurfacePoint>& texels, int32_t width, int32_t height,
                          std::vector<float>& irradiance)
{
    if (texels.size() != size_t(width) * size_t(height) || irradiance.size() != texels.size() * 3)
        return;
    const std::vector<float> solved = irradiance;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Only texels off the surface are written and only those on it are read, so the result
            // does not depend on the visiting order and the fill reaches one texel outwards.
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            if (SystemGeometry::IsOnSurface(texels[index]))
                continue;
            float sum[3] = { 0, 0, 0 };
            int found = 0;
            const int neighbours[8][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 },
                                           { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
            for (const auto& n : neighbours)
            {
                const int nx = x + n[0], ny = y + n[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                const size_t other = size_t(ny) * size_t(width) + size_t(nx);
                if (!SystemGeometry::IsOnSurface(texels[other]))
                    continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += solved[other * 3 + size_t(c)];
                ++found;
            }
            // Without a neighbour on the surface the texel is set to black, whatever it held
            // before.
            for (int c = 0; c < 3; ++c)
                irradiance[index * 3 + size_t(c)] = found ? sum[c] / float(found) : 0.0f;
        }
}
}  // namespace GIKit
