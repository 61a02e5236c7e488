/*
 * Checks that fog, ambient, sun and spot cookie settings come out as rendering would read them.
 * The fixture installs a recording device as the global one and makes fresh settings for each
 * test; a test then changes fields, calls an apply method or wakes the settings, and reads the
 * result back. Tests that touch the manager slot or the resource lookup put them back before
 * ending, since both outlive the objects made here.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"

namespace
{
Vector4f Builtin(const GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return device.GetBuiltinParamValues().GetVectorParam(index);
}

struct RenderSettingsDeviceTest : ::testing::Test
{
    void SetUp() override
    {
        SetGfxDevice(&device);
        settings = Object::Produce<RenderSettings>();
        settings->Reset();
    }
    void TearDown() override
    {
        // The settings are deleted while the device is still installed. The global pointer is then
        // cleared because the device is a fixture member and dies with the fixture.
        DeleteObject(settings);
        SetGfxDevice(nullptr);
    }
    RecordingGfxDevice device;
    RenderSettings* settings = nullptr;
};
} // namespace

TEST_F(RenderSettingsDeviceTest, FogAndAmbientReachTheShaderValues)
{
    settings->m_Fog = true;
    settings->m_FogMode = 1;
    settings->m_LinearFogStart = 50.0f;
    settings->m_LinearFogEnd = 150.0f;
    settings->m_FogDensity = 0.5f;
    settings->m_FogColor = ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f);
    settings->ApplyFog();
    EXPECT_EQ(Vector4f(50, 50, 50, 50), Builtin(device, "velto_FogStart"));
    EXPECT_EQ(Vector4f(150, 150, 150, 150), Builtin(device, "velto_FogEnd"));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Builtin(device, "velto_FogDensity"));
    const Vector4f params = Builtin(device, "velto_FogParams");
    EXPECT_FLOAT_EQ(0.5f * 1.2011224f, params.x);
    EXPECT_FLOAT_EQ(0.5f * 1.442695f, params.y);
    // Start 50 and end 150 span 100, so z is -1/100 and w is 150/100. Distance times z plus w then
    // gives 1 at 50 and 0 at 150.
    EXPECT_FLOAT_EQ(-0.01f, params.z);
    EXPECT_FLOAT_EQ(1.5f, params.w);
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.75f, 0.5f), Builtin(device, "velto_FogColor"));
    settings->SetUseFog(false);
    // Turning fog off has to overwrite the values applied above, so start goes from 50 to 10000
    // and the params drop to zero.
    EXPECT_EQ(Vector4f(10000, 10000, 10000, 10000), Builtin(device, "velto_FogStart"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Builtin(device, "velto_FogParams"));

    // Flat mode: the equator and ground colours are still written as they are.
    settings->m_AmbientMode = 3;
    settings->m_AmbientIntensity = 2.0f;
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 0.125f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f);
    settings->SetupAmbient();
    // Intensity 2 scales alpha too: the sky's 1.0 is expected as 2.0 and the ground's 0.5 as 1.0.
    // The device ambient checked last stays the unscaled sky colour.
    EXPECT_EQ(Vector4f(1.0f, 0.5f, 0.25f, 2.0f), Builtin(device, "velto_AmbientSky"));
    EXPECT_EQ(Vector4f(0.2f, 0.4f, 0.6f, 1.0f), Builtin(device, "velto_AmbientGround"));
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.125f, 1.0f),
              device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightModelAmbient));
}

TEST_F(RenderSettingsDeviceTest, SunAndSpotCookieResolveOnlyToTheirKinds)
{
    Light* sun = Object::Produce<Light>();
    settings->m_Sun = PPtr<LightReference>(sun->GetInstanceID());
    EXPECT_EQ(sun, settings->GetSunLight());
    settings->m_Sun = PPtr<LightReference>(settings->GetInstanceID());  // not a light
    // Only inequality is checked, because a stored sun that is not a light gives way to the main
    // directional light, which need not be null.
    EXPECT_NE(static_cast<Object*>(settings), static_cast<Object*>(settings->GetSunLight()));
    EXPECT_EQ(nullptr, settings->GetSpotCookie());
    settings->m_SpotCookie = PPtr<Texture2DRef>(sun->GetInstanceID());
    EXPECT_EQ(nullptr, settings->GetSpotCookie());
    DeleteObject(sun);
}

TEST_F(RenderSettingsDeviceTest, AwakeRefreshesSpotLightsUnlessAskedNotTo)
{
    GameManager* previous = GetManagerByIndexPtr(kRenderSettingsSlot);
    SetManagerPtrByIndex(kRenderSettingsSlot, settings);
    Texture2D* cookie = Object::Produce<Texture2D>();
    GameObject& go = CreateGameObjectWithComponents("Spot", "Transform", "Light", nullptr);
    Light& light = *go.QueryComponent<Light>();
    light.m_Type = Light::kSpot;
    light.SetupLightTexture();
    EXPECT_EQ(0, light.GetLightTexture());

    settings->m_SpotCookie = PPtr<Texture2DRef>(cookie->GetInstanceID());
    settings->Awake(1);  // bit 0: the lights are left alone
    EXPECT_EQ(0, light.GetLightTexture());
    settings->Awake(0);
    EXPECT_EQ(cookie->GetInstanceID(), light.GetLightTexture());

    DestroyGameObjectHierarchy(go);
    DeleteObject(cookie);
    // Restored before the fixture deletes the settings, or the slot would keep pointing at a freed
    // object.
    SetManagerPtrByIndex(kRenderSettingsSlot, previous);
}

namespace
{
Object* g_Soft = nullptr;
Object* LookupSoft(int classID, const char* name)
{
    return classID == Texture2D::kClassID && std::string(name) == "Soft.psd" ? g_Soft : nullptr;
}
} // namespace

TEST_F(RenderSettingsDeviceTest, AwakeFallsBackToTheBuiltinSoftCookieOnlyWhenItsOwnIsGone)
{
    Texture2D* soft = Object::Produce<Texture2D>();
    Texture2D* own = Object::Produce<Texture2D>();
    g_Soft = soft;
    SetRenderSettingsResourceLookup(&LookupSoft);
    settings->m_SpotCookie = PPtr<Texture2DRef>(own->GetInstanceID());
    settings->Awake(1);
    EXPECT_EQ(own->GetInstanceID(), settings->m_SpotCookie.GetInstanceID());
    DeleteObject(own);
    settings->Awake(1);
    EXPECT_EQ(soft->GetInstanceID(), settings->m_SpotCookie.GetInstanceID());
    // The lookup is removed before its texture is deleted, so the last wake finds neither the
    // stored cookie nor a replacement and the reference becomes 0.
    SetRenderSettingsResourceLookup(nullptr);
    DeleteObject(soft);
    settings->Awake(1);  // no resources: no cookie
    EXPECT_EQ(0, settings->m_SpotCookie.GetInstanceID());
    g_Soft = nullptr;
}
