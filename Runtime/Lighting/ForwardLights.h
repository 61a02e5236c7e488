// Per-object light selection of the forward path: which of an object's lights draw per pixel,
// which per vertex and which fold into its SH lighting; and the device set-up of those lights.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Lighting/ActiveLights.h"

class BaseRenderer;
class Light;
struct TransformInfo;

// Appended to a byte buffer, followed directly by its light pointers: additive ones first, then
// vertex ones.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight;
    int32_t addLightCount;
    int32_t vertexLightCount;
    float lastAddLightFade;
    float lastVertexLightFade;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + addLightCount; }
    size_t GetSize() const { return sizeof(ForwardLightsBlock) + sizeof(void*) * (addLightCount + vertexLightCount); }
};
static_assert(sizeof(ForwardLightsBlock) % alignof(void*) == 0, "light pointers follow the block");

enum ForwardLightsFlags : uint8_t
{
    kForwardLightsLightmapped = 1 << 0,
    kForwardLightsVertexLitFallback = 1 << 2,  // the shader falls back to its vertex-lit sub-shader
    kForwardLightsNoAddPass = 1 << 3,          // the sub-shader has no additive pass
};

struct ForwardLightsSettings
{
    uint8_t flags = 0;
    int32_t pixelLightCount = 0;
    SphericalHarmonicsL2 ambientSH;
    // The scene's light probes: tetrahedra (probe usage 1), any probes (probe usage 2).
    bool probesHaveTetrahedra = false;
    bool hasProbes = false;
};

// Pixel light count of the current quality level and the render settings' ambient SH.
ForwardLightsSettings MakeForwardLightsSettings(uint8_t flags);

// Appends the object's block to buffer and returns its byte offset there (the buffer may move
// on later appends). lights are the object's pairs, largest importance first.
size_t ComputeForwardLightsForObject(dynamic_array<uint8_t>& buffer, const ObjectLight* lights, int count,
                                     const ActiveLights& activeLights, const TransformInfo& transform,
                                     const BaseRenderer& renderer, bool nodeHasOffScreenLights,
                                     const ForwardLightsSettings& settings);

// Appends an int32 count, 4 bytes of padding and that many ActiveLight pointers; returns the
// offset of the count.
size_t ComputeVertexLightsForObject(dynamic_array<uint8_t>& buffer, const ObjectLight* lights, int count,
                                    const ActiveLights& activeLights);

void AddLightToSH(const TransformInfo& transform, const Light& light, SphericalHarmonicsL2& sh, float weight);

// Device set-up for the base pass, one additive pass light, and fixed-function vertex lights.
void SetupForwardBaseLights(const ForwardLightsBlock& block);
void SetupForwardAddLight(const Light& light, float fade);
void SetupVertexLights(int count, const ActiveLight* const* lights);

// Light values the passes publish, done here rather than per draw in the light.
void SetLightKeyword(const Light& light);
void SetLightColorAndTexture(const Light& light, float fade);
