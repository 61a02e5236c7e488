/*
 * Turns lights, materials and ambient settings into 128-bit digests that can be compared to see
 * whether lighting input changed. Each recipe feeds its fields one after another into a running
 * Hash128, whose current value seeds the next step, so the order, width and grouping of the fields
 * are all part of the result. Matrices and directions are first reduced to whole thousandths and
 * hashed on their own, and that digest is fed in. The overloads taking engine objects copy the
 * relevant members into plain structs and pass those on, so both routes share one recipe.
 */
#include "Runtime/GI/GIChangeHashes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"

void HashGIData(Hash128& hash, const void* data, size_t length)
{
    // The same two words are read as seeds and overwritten with the result. Swapping two calls, or
    // merging two into one longer block, therefore changes the final hash.
    SpookyHash128(data, length, &hash.u64[0], &hash.u64[1]);
}

namespace
{
template<class T>
void HashValue(Hash128& hash, const T& value)
{
    // Hashes the raw bytes, so the type's width counts and 0.0f differs from -0.0f. A type with
    // padding would bring indeterminate bytes into the hash.
    HashGIData(hash, &value, sizeof(value));
}

void HashColor(Hash128& hash, const ColorRGBA& c)
{
    const float values[4] = { c.r, c.g, c.b, c.a };
    HashGIData(hash, values, sizeof(values));
}

Hash128 HashQuantised(const float* values, int count)
{
    // Room for the largest caller, a 4x4 matrix; count must not exceed 16.
    int32_t quantised[16];
    for (int i = 0; i < count; ++i)
        quantised[i] = QuantiseGIFloat(values[i]);
    Hash128 hash;
    HashGIData(hash, quantised, count * sizeof(int32_t));
    return hash;
}

void HashText(Hash128& hash, const char* text)
{
    // The terminator is left out, so an empty text contributes zero bytes.
    HashGIData(hash, text, std::strlen(text));
}
}  // namespace

Hash128 ComputeMatrixHash(const float matrix[16]) { return HashQuantised(matrix, 16); }
Hash128 ComputeDirectionHash(const float direction[3]) { return HashQuantised(direction, 3); }

Hash128 ComputeLightHash(const GILightHashFields& light)
{
    Hash128 hash;
    HashValue(hash, light.type);
    Matrix4x4f matrix = light.lightToWorld;
    // A directional light lights the same wherever it stands.
    if (light.type == Light::kDirectional)
    {
        // Column 3 holds the translation. Resetting it on the local copy leaves the rotation part
        // to decide the hash, and the caller's fields stay untouched.
        matrix.Get(0, 3) = 0;
        matrix.Get(1, 3) = 0;
        matrix.Get(2, 3) = 0;
        matrix.Get(3, 3) = 1;
    }
    // Only the matrix has a tolerance: x positions 1.0001 and 1.0004 both become 1000. The range,
    // angle, colour and intensities go in as exact floats, so their smallest change gives a new
    // hash.
    HashValue(hash, ComputeMatrixHash(matrix.m_Data));
    HashValue(hash, light.range);
    HashValue(hash, light.spotAngle);
    HashColor(hash, light.color);
    HashValue(hash, light.intensity);
    HashValue(hash, light.bounceIntensity);
    HashValue(hash, light.shadowType);
    // Room kept in the recipe for fields the lights do not have yet.
    const uint8_t zeros[8] = {};
    // Three separate steps of 4, 4 and 8 bytes. One call with 16 zero bytes would chain the seeds
    // differently and change every light's hash.
    HashGIData(hash, zeros, 4);
    HashGIData(hash, zeros, 4);
    HashGIData(hash, zeros, 8);
    HashValue(hash, kGIHashVersion);
    return hash;
}

Hash128 ComputeLightHash(const Light& light)
{
    GILightHashFields fields;
    fields.type = light.m_Type;
    fields.lightToWorld = light.GetLightToWorldMatrix();
    fields.range = light.m_Range;
    fields.spotAngle = light.m_SpotAngle;
    fields.color = light.m_Color;
    fields.intensity = light.m_Intensity;
    fields.bounceIntensity = light.m_BounceIntensity;
    fields.shadowType = light.m_Shadows.m_Type;
    return ComputeLightHash(fields);
}

// Builds one digest per saved property, sorts the digests, then hashes the sorted array followed
// by the lightmap flags and the shader keywords.
Hash128 ComputeMaterialHash(const Velto::Material* material)
{
    if (!material)
        return Hash128();
    const VeltoPropertySheet& saved = material->GetSavedProperties();
    std::vector<Hash128> properties;
    properties.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    for (const auto& entry : saved.m_TexEnvs)
    {
        // The texture itself is not hashed: only how it is laid on.
        Hash128 h;
        // The name is hashed rather than the property's index, because indices depend on the order
        // in which names were first created.
        HashText(h, entry.first.GetName());
        const float scale[2] = { entry.second.m_Scale.x, entry.second.m_Scale.y };
        const float offset[2] = { entry.second.m_Offset.x, entry.second.m_Offset.y };
        HashGIData(h, scale, 8);
        HashGIData(h, offset, 8);
        properties.push_back(h);
    }
    for (const auto& entry : saved.m_Floats)
    {
        Hash128 h;
        HashText(h, entry.first.GetName());
        HashValue(h, entry.second);
        properties.push_back(h);
    }
    for (const auto& entry : saved.m_Colors)
    {
        Hash128 h;
        HashText(h, entry.first.GetName());
        HashColor(h, entry.second);
        properties.push_back(h);
    }
    // Sorted so the order the properties are stored in does not matter.
    std::sort(properties.begin(), properties.end());
    Hash128 hash;
    // Stands in as a non-null address when there are no properties; the length is then 0, so its
    // content is not hashed.
    static const Hash128 kNone;
    HashGIData(hash, properties.empty() ? &kNone : properties.data(), properties.size() * sizeof(Hash128));
    HashValue(hash, static_cast<int32_t>(material->GetLightmapFlags()));
    HashText(hash, material->GetShaderKeywords().c_str());
    return hash;
}

Hash128 ComputeEnvironmentHash(const GIEnvironmentHashFields& env)
{
    // Written as a negated comparison so that NaN, like zero and negative intensities, counts as
    // no lighting.
    if (!(env.ambientIntensity > 0.0f))
        return Hash128();
    const int32_t linear = env.linearColorSpace ? 1 : 0;
    if (env.ambientMode == 0 && env.skybox)
    {
        // The material's digest is the starting value here, and the sun direction, intensity and
        // colour space are chained onto it.
        Hash128 hash = ComputeMaterialHash(env.skybox);
        const float direction[3] = { env.sunDirection.x, env.sunDirection.y, env.sunDirection.z };
        HashValue(hash, ComputeDirectionHash(direction));
        HashValue(hash, env.ambientIntensity);
        HashValue(hash, linear);
        HashValue(hash, kGIHashVersion);
        return hash;
    }
    if (env.ambientMode == 1)
    {
        Hash128 hash;
        HashColor(hash, env.skyColor * env.ambientIntensity);
        HashColor(hash, env.equatorColor * env.ambientIntensity);
        HashColor(hash, env.groundColor * env.ambientIntensity);
        HashValue(hash, linear);
        HashValue(hash, kGIHashVersion);
        return hash;
    }
    // Reached by the remaining modes and by mode 0 without a skybox. The colour space is left out
    // here, and alpha does not count when testing for black.
    const ColorRGBA c = env.skyColor * env.ambientIntensity;
    if (c.r == 0.0f && c.g == 0.0f && c.b == 0.0f)
        return Hash128();
    Hash128 hash;
    HashColor(hash, c);
    HashValue(hash, kGIHashVersion);
    return hash;
}

Hash128 ComputeEnvironmentHash(const RenderSettings& settings)
{
    GIEnvironmentHashFields env;
    env.ambientMode = settings.m_AmbientMode;
    env.skyColor = settings.m_AmbientSkyColor;
    env.equatorColor = settings.m_AmbientEquatorColor;
    env.groundColor = settings.m_AmbientGroundColor;
    env.ambientIntensity = settings.m_AmbientIntensity;
    env.skybox = PPtr<Velto::Material>(settings.m_SkyboxMaterial.GetInstanceID()).Get();
    env.linearColorSpace = GetActiveColorSpace() == kLinearColorSpace;
    // The sun matters only to the skybox recipe. Without a sun, its object or its transform,
    // sunDirection keeps its default (0, 0, -1), which is also what an unrotated sun gives.
    if (env.ambientMode == 0 && env.skybox)
    {
        Light* sun = settings.GetSunLight();
        GameObject* go = sun ? sun->GetGameObjectPtr() : nullptr;
        Transform* transform = go ? go->FindTransform() : nullptr;
        if (transform)
            env.sunDirection = transform->TransformDirection(Vector3f(0, 0, -1));
    }
    return ComputeEnvironmentHash(env);
}
