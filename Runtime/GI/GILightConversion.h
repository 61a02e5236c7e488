// Engine lights as the GI kit takes them, and the environment cube it is lit by.
#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitUpdateManager.h"

class Light;

// The kit's light type for an engine type: spot 0 -> 0, directional 1 -> 2, point 2 -> 1; -1
// for any other.
int32_t GetGILightType(int32_t engineType);

// True when the light takes part in GI. A light of another type gets the kit type -1, one without
// bounce intensity only its type; everything else of the record stays as the caller prepared it.
bool ConvertLightForGI(const Light& light, GIKit::InputLight& out);
// The same from the fields (the light's world position and its transform's rotation given).
struct GILightFields
{
    int32_t type = 2;
    float position[3] = { 0, 0, 0 };
    float rotation[4] = { 0, 0, 0, 1 };  // x, y, z, w
    float color[4] = { 1, 1, 1, 1 };
    float intensity = 1;
    float bounceIntensity = 1;
    float range = 10;
    float spotAngle = 30;
};
bool ConvertLightForGI(const GILightFields& light, GIKit::InputLight& out);

// One 16-entry distance falloff for every light, made on first use and kept for the run.
const float* GetGIFalloffTable();

// x / 12.92 up to 0.04045, the sRGB curve below 1, x^2.2 from 1 on (no clamp).
float GammaToLinear(float x);

// Fills 6 faces (+X, -X, +Y, -Y, +Z, -Z) of edge x edge texels, four floats each, from the render
// settings' ambient: the skybox rendered into each face (a six-sided one pass by pass), the
// gradient's three colours, or one flat colour (also the skybox mode without a material). False,
// with the cube untouched, when the skybox cannot be rendered.
bool CaptureGIEnvironment(int edge, float* out);

// One face image of edge x edge texels into the cube: format 5 (bytes) or 6 (floats), channels
// in the order alpha, red, green, blue; bytes are always linearised, floats only outside linear
// colour space; each colour is scaled by the linearised intensity, alpha written as 1.
struct GIFaceImage
{
    const void* data = nullptr;
    int format = 5;
    int edge = 0;
    int rowBytes = 0;
};
void ConvertFaceToLinear(float* out, float intensity, const GIFaceImage& face, int faceIndex);
