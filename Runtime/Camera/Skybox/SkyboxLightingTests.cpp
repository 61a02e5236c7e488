// The light the skybox passes see, with the main directional light as the sun.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Light.h"

TEST(SkyboxLightingTest, TheSunGivesDirectionTowardsItAndItsFinalColour)
{
    // SetupSkyboxLighting writes into this device's builtin parameter values, so the test can read
    // them back without anything being drawn.
    RecordingGfxDevice device;
    GfxDevice* previous = GetUncheckedGfxDevice();
    SetGfxDevice(&device);
    InitBuiltinShaderParamNames();
    int lightPos = -1, lightColor = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_WorldSpaceLightPos0", &lightPos));
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", &lightColor));
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    GameObject& go = CreateGameObjectWithComponents("Sun", "Transform", "Light", nullptr);
    Light* sun = go.QueryComponent<Light>();
    ASSERT_NE(nullptr, sun);
    sun->m_Type = Light::kSpot;
    // The scene's one light is a spot, so the search for a directional light comes back empty and
    // the fallback is written.
    SetupSkyboxLighting(device);
    EXPECT_EQ(Vector4f(0, 0, -1, 0), values.GetVectorParam(lightPos)) << "a spot light is no sun";
    EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(lightColor));

    sun->m_Type = Light::kDirectional;
    sun->m_Color = ColorRGBA(1, 0.5f, 0.25f, 1);
    sun->m_Intensity = 0.5f;
    sun->Precalc();
    // Turned to shine straight down: the light lies up.
    go.GetTransform().SetRotation(EulerToQuaternion(Vector3f(3.14159265f / 2, 0, 0)));
    // The light's local (0, 0, -1) is rotated into world space. A quarter turn of pitch carries it
    // to (0, 1, 0), the direction towards the light; w stays 0 because this is a direction and not
    // a point.
    SetupSkyboxLighting(device);
    const Vector4f position = values.GetVectorParam(lightPos);
    EXPECT_NEAR(0.0f, position.x, 1e-5f);
    EXPECT_NEAR(1.0f, position.y, 1e-5f);
    EXPECT_NEAR(0.0f, position.z, 1e-5f);
    EXPECT_EQ(0.0f, position.w);
    // Intensity 0.5 halves all four channels, alpha included: (1, 0.5, 0.25, 1) gives (0.5, 0.25,
    // 0.125, 0.5).
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.125f, 0.5f), values.GetVectorParam(lightColor));

    DestroyGameObjectHierarchy(go);
    // The recording device lives on this function's stack, so the global pointer must be put back
    // before the function returns.
    SetGfxDevice(previous);
}
