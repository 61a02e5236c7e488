/*
 * Pins down the GI change hashes from both sides: which changes must give a new hash and which
 * must not. Most checks hash a base set of fields, alter one input and compare the two results, so
 * a failure points at that input. The light recipe is also rebuilt step by step, which catches a
 * reordered or regrouped field that the comparisons would miss. Engine lights and materials
 * produced by a test are deleted at its end.
 */
#include <gtest/gtest.h>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/GI/GIChangeHashes.h"

#include <limits>
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// A point light that differs from the default fields only in its type and in the x translation,
// held in row 0 of column 3.
GILightHashFields PointAt(float x)
{
    GILightHashFields light;
    light.type = Light::kPoint;
    light.lightToWorld.Get(0, 3) = x;
    return light;
}
}  // namespace

// Thousandths, rounded; values a stored scene may hold past int32, and NaN, take one value.
TEST(GIChangeHashesTest, FloatsQuantiseToThousandthsAndOutOfRangeValuesToOne)
{
    // Half a thousandth is added before truncation toward zero: 1.2345 gives 1234.5 + 0.5 = 1235,
    // while -1 gives -1000 + 0.5 = -999.5 and so -999.
    const struct
    {
        float value;
        int32_t quantised;
    } cases[] = {
        {1.2345f, 1235}, {-1.0f, -999}, {0.0f, 0}, {1.13108e+24f, INT32_MIN}, {-1.0e30f, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN}, {std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.quantised, QuantiseGIFloat(c.value)) << c.value;
}

TEST(GIChangeHashesTest, LightPositionCountsInThousandthsAndNotForDirectionalLights)
{
    // 1.0001 becomes 1000.6 and 1.0004 becomes 1000.9, both cut to 1000, while 1.0006 becomes
    // 1001.1 and is cut to 1001.
    const Hash128 base = ComputeLightHash(PointAt(1.0001f));
    EXPECT_EQ(base, ComputeLightHash(PointAt(1.0004f)));
    EXPECT_NE(base, ComputeLightHash(PointAt(1.0006f)));

    // Five units apart, which would separate two point lights; as directional lights they must
    // match because the translation is reset before hashing.
    GILightHashFields a = PointAt(0), b = PointAt(5);
    a.type = b.type = Light::kDirectional;
    EXPECT_EQ(ComputeLightHash(a), ComputeLightHash(b));
    a.lightToWorld.Get(0, 0) = 0;  // turning one still counts
    EXPECT_NE(ComputeLightHash(a), ComputeLightHash(b));

    // Every other field takes part.
    GILightHashFields changed[6];
    // Each element starts from the defaults and alters one field, so a field dropped from the
    // recipe makes exactly its own comparison fail.
    changed[0].range = 11;
    changed[1].spotAngle = 31;
    changed[2].color.g = 0.5f;
    changed[3].intensity = 2;
    changed[4].bounceIntensity = 0;
    changed[5].shadowType = 1;
    const Hash128 defaults = ComputeLightHash(GILightHashFields());
    for (const GILightHashFields& fields : changed)
        EXPECT_NE(defaults, ComputeLightHash(fields));
}

TEST(GIChangeHashesTest, LightHashFollowsTheRecipeWithTheVersionWordLast)
{
    GILightHashFields fields;
    Hash128 expected;
    HashGIData(expected, &fields.type, 4);
    // The matrix enters as its finished 16-byte digest, not as 64 bytes of floats.
    Hash128 matrix = ComputeMatrixHash(fields.lightToWorld.m_Data);
    HashGIData(expected, &matrix, 16);
    const float rangeAndAngle[] = { 10, 30 }, color[] = { 1, 1, 1, 1 }, intensities[] = { 1, 1 };
    HashGIData(expected, &rangeAndAngle[0], 4);
    HashGIData(expected, &rangeAndAngle[1], 4);
    HashGIData(expected, color, 16);
    HashGIData(expected, &intensities[0], 4);
    HashGIData(expected, &intensities[1], 4);
    // The first step stands for the shadow type, 0 by default, and the other three for the
    // reserved 4, 4 and 8 bytes. All can read from the start of the array since every word is 0.
    const int32_t shadowAndZeros[] = { 0, 0, 0, 0, 0 };
    HashGIData(expected, shadowAndZeros, 4);
    HashGIData(expected, shadowAndZeros, 4);
    HashGIData(expected, shadowAndZeros, 4);
    HashGIData(expected, shadowAndZeros, 8);
    // The same number as 201503250 in hexadecimal. Changing the version word must be matched here.
    EXPECT_EQ(0x0C02B212, kGIHashVersion);
    HashGIData(expected, &kGIHashVersion, 4);
    EXPECT_EQ(expected, ComputeLightHash(fields));

    // The engine light hashes the same fields.
    Light* light = Object::Produce<Light>();
    // Only type, range and angle are set, so the match also requires the engine light's other
    // members, and its matrix without a game object, to agree with the struct's defaults.
    light->m_Type = Light::kSpot;
    light->m_Range = 10;
    light->m_SpotAngle = 30;
    fields.type = Light::kSpot;
    EXPECT_EQ(ComputeLightHash(fields), ComputeLightHash(*light));
    DeleteObject(light);
}

TEST(GIChangeHashesTest, EnvironmentHashByAmbientMode)
{
    // Mode 3 has no branch of its own and so takes the flat colour path.
    GIEnvironmentHashFields flat;
    flat.ambientMode = 3;
    flat.skyColor = ColorRGBA(0, 0, 0, 1);
    EXPECT_EQ(Hash128(), ComputeEnvironmentHash(flat));  // black sky
    flat.skyColor = ColorRGBA(0.5f, 0.2f, 0.1f, 1);
    const Hash128 flatHash = ComputeEnvironmentHash(flat);
    EXPECT_NE(Hash128(), flatHash);
    // The flat recipe does not include the colour space, so the flag must make no difference.
    flat.linearColorSpace = true;
    EXPECT_EQ(flatHash, ComputeEnvironmentHash(flat));
    flat.ambientIntensity = 0;
    EXPECT_EQ(Hash128(), ComputeEnvironmentHash(flat));

    // Skybox mode without a skybox is the flat colour.
    GIEnvironmentHashFields noSkybox;
    // ambientMode stays 0 and skybox stays null, so this falls through to the same flat recipe.
    noSkybox.skyColor = ColorRGBA(0.5f, 0.2f, 0.1f, 1);
    EXPECT_EQ(flatHash, ComputeEnvironmentHash(noSkybox));

    GIEnvironmentHashFields gradient = noSkybox;
    gradient.ambientMode = 1;
    const Hash128 gamma = ComputeEnvironmentHash(gradient);
    gradient.linearColorSpace = true;
    EXPECT_NE(gamma, ComputeEnvironmentHash(gradient));

    Velto::Material* sky = Object::Produce<Velto::Material>();
    // The colours and intensity are those of noSkybox; the difference must come from taking the
    // skybox recipe.
    GIEnvironmentHashFields skybox = noSkybox;
    skybox.skybox = sky;
    const Hash128 skyGamma = ComputeEnvironmentHash(skybox);
    EXPECT_NE(flatHash, skyGamma);
    skybox.linearColorSpace = true;
    EXPECT_NE(skyGamma, ComputeEnvironmentHash(skybox));
    // The flag is set back first, so that the sun direction is the only change from skyGamma.
    skybox.linearColorSpace = false;
    skybox.sunDirection = Vector3f(0, -1, 0);
    EXPECT_NE(skyGamma, ComputeEnvironmentHash(skybox));
    DeleteObject(sky);
}

TEST(GIChangeHashesTest, MaterialHashIgnoresPropertyOrderAndTextureReferences)
{
    EXPECT_EQ(Hash128(), ComputeMaterialHash(nullptr));
    Velto::Material* a = Object::Produce<Velto::Material>();
    Velto::Material* b = Object::Produce<Velto::Material>();
    // Names made in opposite orders get opposite property indices, so the maps differ in order.
    a->GetSavedProperties().m_Floats[FastPropertyName("_GIHashFirst")] = 1;
    a->GetSavedProperties().m_Floats[FastPropertyName("_GIHashSecond")] = 2;
    b->GetSavedProperties().m_Floats[FastPropertyName("_GIHashSecond")] = 2;
    b->GetSavedProperties().m_Floats[FastPropertyName("_GIHashFirst")] = 1;
    // Different texture ids under one name, with equal layout, must leave the hashes equal.
    a->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture.SetInstanceID(12);
    b->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture.SetInstanceID(34);
    EXPECT_EQ(ComputeMaterialHash(a), ComputeMaterialHash(b));

    // From here each step takes back the previous change before making the next, to test the
    // texture scale, a colour entry and the lightmap flags one at a time.
    b->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Scale = Vector2f(2, 1);
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(b));
    b->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Scale = Vector2f(1, 1);
    b->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBA(1, 0, 0, 1);
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(b));
    b->GetSavedProperties().m_Colors.clear();
    b->SetLightmapFlags(2);
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(b));
    DeleteObject(a);
    DeleteObject(b);
}
