// Change hashes of what feeds the GI kit: equal inputs give equal hashes, and any change that
// matters gives a new one, so the GI runtime passes nothing on while the hashes hold.
#pragma once

#include <climits>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class Light;
class RenderSettings;
namespace Velto
{
class Material;
}

// Hashed last into every light and environment hash; a new recipe takes a new word.
constexpr int32_t kGIHashVersion = 201503250;

// Floats are hashed as thousandths, rounded. A stored scene may hold values past int32 or NaN:
// they take INT32_MIN, as the processor's own conversion gives them, without undefined behaviour.
inline int32_t QuantiseGIFloat(float f)
{
    const float scaled = f * 1000.0f + 0.5f;
    if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// Hashes data into the running value, whose two words are the seeds.
void HashGIData(Hash128& hash, const void* data, size_t length);

// What of a light goes into its hash.
struct GILightHashFields
{
    int32_t type = 2;
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    float range = 10.0f;
    float spotAngle = 30.0f;
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    float intensity = 1.0f;
    float bounceIntensity = 1.0f;
    int32_t shadowType = 0;
};

Hash128 ComputeLightHash(const GILightHashFields& light);
Hash128 ComputeLightHash(const Light& light);

// What of the render settings goes into the environment hash; the skybox resolved already.
struct GIEnvironmentHashFields
{
    int32_t ambientMode = 0;
    ColorRGBA skyColor, equatorColor, groundColor;
    float ambientIntensity = 1.0f;
    const Velto::Material* skybox = nullptr;
    Vector3f sunDirection = Vector3f(0, 0, -1);
    bool linearColorSpace = false;
};

// Zero when there is no environment lighting.
Hash128 ComputeEnvironmentHash(const GIEnvironmentHashFields& environment);
// From the render settings, their skybox and sun, and the active colour space.
Hash128 ComputeEnvironmentHash(const RenderSettings& settings);

// Zero for none.
Hash128 ComputeMaterialHash(const Velto::Material* material);
Hash128 ComputeDirectionHash(const float direction[3]);
Hash128 ComputeMatrixHash(const float matrix[16]);
