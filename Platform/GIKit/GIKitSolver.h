// GI kit: the solver's steps. A system is a grid of output texels and a set of input points,
// each a point of its surface. Lighting a system takes two stages: the input points gather the
// lights' direct irradiance and the environment's, and send back their share of it (times the
// system's albedo); then every output texel gathers the direct light, the environment and what
// every input point of every system sends it. Irradiance is scaled so that a white light of
// intensity 1 meeting a surface head-on gives 1.
#pragma once

#include <cstddef>
#include <vector>

#include "Platform/GIKit/GIKitData.h"

namespace GIKit
{
struct InputLight;

// The light reaching a point within a range, from the 16-entry table: entry 15 is the light's
// own place and entry 1 its range, at index 15 / (1 + 14 (distance / range)^2), read linearly
// between entries. Nothing at or past the range, or with no range.
float EvaluateLightFalloff(const float* table, float distance, float range);

// The direct irradiance the lights give a point facing along the normal (added to out).
void AddDirectIrradiance(const InputLight* lights, size_t count, const float position[3], const float normal[3],
                         float out[3]);

// The environment as the irradiance it gives each direction: its cube (six faces +X, -X, +Y, -Y,
// +Z, -Z of resolution^2 texels, four floats each) projected onto nine spherical harmonics.
class EnvironmentIrradiance
{
public:
    EnvironmentIrradiance() = default;
    EnvironmentIrradiance(const float* texels, int resolution);
    // A zero normal (a surface of unknown facing) takes the environment's mean.
    void Evaluate(const float normal[3], float out[3]) const;

private:
    float m_Coefficients[9][3] = {};
    float m_Mean[3] = {};
};

// What a system's surface is to the solver, read from its data once it is allocated.
struct SystemGeometry
{
    int32_t width = 0, height = 0;
    std::vector<SurfacePoint> texels;       // width x height, or none when the core carries none
    std::vector<SurfacePoint> inputPoints;
    // The surface each input point stands for: the texels' area shared among the points.
    float inputPointArea = 0;

    void Read(const RadSystemCore* core, const InputWorkspace* workspace, int32_t outputWidth, int32_t outputHeight);
    static bool IsOnSurface(const SurfacePoint& point);
};

// An input point sending light on, its colour already the light leaving it.
struct BounceSender
{
    SurfacePoint point;
    float area;
    float radiosity[3];
};
// What the senders give a point facing along the normal (added to out): each sender as a small
// disc seen from the point, with no occlusion.
void AddBounceIrradiance(const BounceSender* senders, size_t count, const SurfacePoint& receiver, float out[3]);

// Texels on no surface take the mean of their neighbours on one, so that filtering at a chart's
// edge does not darken it. Three floats per texel.
void FillTexelsOffSurface(const std::vector<SurfacePoint>& texels, int32_t width, int32_t height,
                          std::vector<float>& irradiance);
}  // namespace GIKit
