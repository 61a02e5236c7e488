/*
 * Exercises the lighting managers and helpers without a scene: fog and ambient settings, lightmap
 * tables, light values, the shadow map cache, the matrix stack and reflection probe selection.
 * Most tests set public fields directly, call the method that derives state from them and compare
 * the result with hand-computed numbers. Applied fog and shader keywords are global state, so
 * those checks depend on the last apply call. Tests that expect a logged message hold a console
 * capture in a narrow scope around the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Shaders/ShaderKeywords.h"

TEST(RenderSettingsTest, FogConstantsAndKeywords)
{
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    settings->m_Fog = false;
    settings->m_FogMode = 1;
    settings->ApplyFog();
    // With fog off, the applied range is a fixed 10000 to 20000 whatever the distance fields hold.
    EXPECT_EQ(10000.0f, RenderSettings::GetAppliedFog().start);
    EXPECT_EQ(20000.0f, RenderSettings::GetAppliedFog().end);
    // A reference to the live global set, so each later check sees the keywords left by the latest
    // fog change.
    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    EXPECT_FALSE(keywords.IsEnabled(kKeywordFogLinear));

    // Linear fog with start == end: no infinities.
    settings->m_Fog = true;
    settings->m_LinearFogStart = settings->m_LinearFogEnd = 50.0f;
    settings->ApplyFog();
    // The scale and offset divide by end minus start; with both at 50 that would be a division by
    // zero, so both terms become 0.
    EXPECT_EQ(0.0f, RenderSettings::GetAppliedFog().params.z);
    EXPECT_EQ(0.0f, RenderSettings::GetAppliedFog().params.w);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordFogLinear));
    settings->m_LinearFogEnd = 150.0f;
    settings->ApplyFog();
    // The range is now 100 long: z is -1 / 100 = -0.01 and w is 150 / 100 = 1.5. The factor z *
    // distance + w is therefore 1 at distance 50 and 0 at 150.
    EXPECT_FLOAT_EQ(-0.01f, RenderSettings::GetAppliedFog().params.z);
    EXPECT_FLOAT_EQ(1.5f, RenderSettings::GetAppliedFog().params.w);
    settings->m_FogMode = 3;
    settings->ApplyFog();
    EXPECT_FALSE(keywords.IsEnabled(kKeywordFogLinear));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordFogExp2));
    // No ApplyFog follows: SetUseFog itself must update the keywords.
    settings->SetUseFog(false);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordFogExp2));
    DeleteObject(settings);
}

TEST(RenderSettingsTest, ClampsAndAmbientProbe)
{
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    // Each field is put outside its range. The resolution rises to 2, the bounces fall to 5 and
    // the density to 1. The fog end is not clamped to a constant but pushed to 0.01 past the
    // start, giving 400.01.
    settings->m_DefaultReflectionResolution = 1;
    settings->m_ReflectionBounces = 9;
    settings->m_FogDensity = 3;
    settings->m_LinearFogStart = 400;
    settings->CheckConsistency();
    EXPECT_EQ(2, settings->m_DefaultReflectionResolution);
    EXPECT_EQ(5, settings->m_ReflectionBounces);
    EXPECT_EQ(1.0f, settings->m_FogDensity);
    EXPECT_FLOAT_EQ(400.01f, settings->m_LinearFogEnd);
    settings->m_ReflectionBounces = 0;
    settings->CheckConsistency();
    EXPECT_EQ(1, settings->m_ReflectionBounces);

    // Trilight with three equal colours: only the constant terms.
    settings->m_AmbientMode = 1;
    settings->m_AmbientSkyColor = settings->m_AmbientEquatorColor = settings->m_AmbientGroundColor =
        ColorRGBA(0.5f, 0.25f, 0.125f, 1);
    settings->UpdateFinalAmbientProbe();
    // Each channel has nine coefficients. Index 0 is the constant term and 1 to 8 vary with
    // direction, so they must vanish exactly when sky, equator and ground are equal.
    const SphericalHarmonicsL2& probe = settings->GetFinalAmbientProbe();
    for (int c = 0; c < 3; ++c)
        for (int i = 1; i < 9; ++i)
            EXPECT_EQ(0.0f, probe.GetCoefficient(c, i)) << c << " " << i;
    EXPECT_NE(0.0f, probe.GetCoefficient(0, 0));
    EXPECT_FLOAT_EQ(0.0f, settings->CalcFogFactor(10.0f));
    DeleteObject(settings);
}

TEST(LightmapSettingsTest, AppendingStopsAtTheLimit)
{
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    // The vector is filled directly, leaving 4 free places below the limit of 254. Of the 10
    // offered, 254 - 250 = 4 are taken and the rest are dropped with a message.
    settings->m_Lightmaps.resize(250);
    {
        TestConsoleCapture console;
        settings->AppendLightmaps(std::vector<LightmapData>(10));
        EXPECT_TRUE(console.Contains("Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. "
                                     "Appending only 4 lightmaps."));
    }
    EXPECT_EQ(254u, settings->m_Lightmaps.size());
    {
        TestConsoleCapture console;
        // A full table still reports an attempt to add one entry, because 254 + 1 reaches 255. An
        // empty append stays at 254 and logs nothing, so the total remains 1.
        settings->AppendLightmaps(std::vector<LightmapData>(1));
        EXPECT_TRUE(console.Contains("Appending only 0 lightmaps"));
        settings->AppendLightmaps({});
        EXPECT_EQ(1, console.Total());
    }
    EXPECT_EQ(254u, settings->m_Lightmaps.size());
    // Past the end: the empty entry.
    EXPECT_EQ(0, settings->GetLightmapTextures(300).color);
    DynamicLightmapTextures dynamic;
    dynamic.textures[1] = 7;
    // One entry is bound, so index 0 returns it and index 1 falls back to the shared empty entry.
    settings->SetDynamicLightmaps(&dynamic, 1);
    EXPECT_EQ(7, settings->GetDynamicLightmapTextures(0).textures[1]);
    EXPECT_EQ(0, settings->GetDynamicLightmapTextures(1).textures[1]);
    EXPECT_EQ(5.0f, settings->GetRealtimeLightmapDecodeValues().x);
    DeleteObject(settings);
}

TEST(LightmapSettingsTest, SceneMappingLookupAndBarycentric)
{
    RealtimeGISceneMapping mapping;
    mapping.m_Renderers.resize(3);
    // ID 40 is listed twice, at 0 and 2. The sorted lookup is (12, 1), (40, 0), (40, 2), and a
    // search for 40 must return the lowest record, 0.
    mapping.m_Renderers[0].renderer.SetInstanceID(40);
    mapping.m_Renderers[1].renderer.SetInstanceID(12);
    mapping.m_Renderers[2].renderer.SetInstanceID(40);
    // The lookup is normally rebuilt on a read; records filled in by hand need this call before
    // FindRenderer can see them.
    BuildSceneMappingLookup(mapping);
    EXPECT_EQ(0, mapping.FindRenderer(40));
    EXPECT_EQ(1, mapping.FindRenderer(12));
    EXPECT_EQ(-1, mapping.FindRenderer(5));

    Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // The weights follow the argument order: x belongs to a, y to b and z to c, so the point b
    // itself gives (0, 1, 0).
    Vector3f w = TriangleBarycentric(a, b, c, b);
    EXPECT_NEAR(0.0f, w.x, 1e-6f);
    EXPECT_NEAR(1.0f, w.y, 1e-6f);
    EXPECT_NEAR(0.0f, w.z, 1e-6f);
    // The point lies 5 units off the triangle's plane. The height has no effect: the weights equal
    // those of (0.25, 0.25, 0), which leaves 1 - 0.25 - 0.25 = 0.5 for a.
    w = TriangleBarycentric(a, b, c, Vector3f(0.25f, 0.25f, 5.0f));
    EXPECT_NEAR(0.5f, w.x, 1e-6f);
    EXPECT_NEAR(0.25f, w.y, 1e-6f);
}

TEST(LightTest, ResetConsistencyAndDerivedValues)
{
    Light* light = Object::Produce<Light>();
    light->Reset();
    // The cotangent is taken of half the spot angle: 3.7320508 is cot 15 degrees, matching a 30
    // degree cone. Below, 90 degrees gives cot 45 = 1.
    EXPECT_FLOAT_EQ(3.7320508f, light->GetSpotCotangent());
    light->m_Type = 7;
    light->m_Lightmapping = 3;  // two bits
    light->m_SpotAngle = 200;
    light->m_Shadows.m_Bias = 20;
    light->m_Shadows.m_NormalBias = -1;
    light->m_Range = -4;
    light->CheckConsistency();
    // Type 7 is limited to 3, and a lightmapping value with two bits set falls back to 4. The
    // angle stops at 179, the bias at 10, and negative normal bias and range become 0.
    EXPECT_EQ(3, light->m_Type);
    EXPECT_EQ(4, light->m_Lightmapping);
    EXPECT_EQ(179.0f, light->m_SpotAngle);
    EXPECT_EQ(10.0f, light->m_Shadows.m_Bias);
    EXPECT_EQ(0.0f, light->m_Shadows.m_NormalBias);
    EXPECT_EQ(0.0f, light->m_Range);
    // The bake uses its own numbering: the stored value 4 is reported as 2.
    EXPECT_EQ(2, light->GetLightmappingForBake());
    light->m_Lightmapping = 8;  // none of the low three bits
    light->CheckConsistency();
    EXPECT_EQ(4, light->m_Lightmapping);

    light->m_Type = Light::kSpot;
    light->m_SpotAngle = 90;
    light->m_Range = 10;
    light->m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    light->m_Intensity = 2;
    // Fields were assigned directly, so the derived values are stale until Precalc runs. Final
    // alpha is 0.5 * 2 = 1.
    light->Precalc();
    EXPECT_NEAR(1.0f, light->GetSpotCotangent(), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, light->GetFinalColor().a);
    EXPECT_EQ(Light::kKeywordSpot, light->GetLightKeyword());
    EXPECT_FLOAT_EQ(0.5f, light->GetAttenuation(4.0f));  // 1 / (1 + 25 / 10^2 * 4)
    light->m_Type = Light::kDirectional;
    light->Precalc();
    EXPECT_EQ(3, light->GetLightTextureMode());
    EXPECT_EQ(Light::kKeywordDirectional, light->GetLightKeyword());
    light->m_Type = Light::kPoint;
    // CheckConsistency lets a range of 0 stand, as seen above, so a point light without extent has
    // to be recognised separately.
    light->m_Range = 0;
    EXPECT_FALSE(light->HasValidExtent());
    DeleteObject(light);
}

TEST(ShadowMapCacheTest, FirstRecordStaysAndClearReleasesTextures)
{
    // Static so that the lambda can use it without a capture, which keeps it convertible to a
    // plain function pointer. It is zeroed explicitly because a static keeps its value if the test
    // runs again.
    static int released;
    released = 0;
    SetShadowMapReleaseFunction([](RenderTexture*) { ++released; });
    ShadowMapCache* cache = ShadowMapCache::Create();
    cache->Clear();
    EXPECT_EQ(0, released);
    // These arrays only supply two distinct, aligned addresses. The installed release function
    // counts calls and never looks at the textures.
    alignas(16) char a[1], b[1];
    CachedShadowMap first, second;
    first.shadowMap = reinterpret_cast<RenderTexture*>(a);
    second.shadowMap = reinterpret_cast<RenderTexture*>(b);
    EXPECT_TRUE(cache->Insert(first, nullptr));
    // Both inserts use the same null key. The second is refused and the first record stays, so
    // Clear later releases one texture, not two.
    EXPECT_FALSE(cache->Insert(second, nullptr));
    EXPECT_EQ(first.shadowMap, cache->Find(nullptr)->shadowMap);
    cache->Clear();
    EXPECT_EQ(1, released);
    EXPECT_EQ(nullptr, cache->Find(nullptr));
    // The cache is destroyed while the counting function is still installed, and only then is the
    // function removed.
    ShadowMapCache::Destroy(cache);
    SetShadowMapReleaseFunction(nullptr);
}

#include "Runtime/Lighting/MatrixStack.h"

TEST(MatrixStackTest, PushPopAndBothLimits)
{
    MatrixStack stack;
    Matrix4x4f a, b;
    a.SetTranslate(Vector3f(1, 0, 0));
    b.SetTranslate(Vector3f(2, 0, 0));
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    // Push stores the matrix so that the next Pop brings it back: after pushing 1 and 2, the first
    // Pop exposes 2 and the second exposes 1.
    EXPECT_EQ(2.0f, stack.GetTop().GetPosition().x);
    stack.Pop();
    EXPECT_EQ(1.0f, stack.GetTop().GetPosition().x);

    stack.Reset();
    {
        TestConsoleCapture console;
        // Popping with nothing pushed logs a message and leaves the top in place, still without
        // translation.
        stack.Pop();
        EXPECT_TRUE(console.Contains("Matrix stack empty"));
    }
    EXPECT_EQ(0.0f, stack.GetTop().GetPosition().x);
    // A reset stack starts at level 1, so fifteen pushes reach the full depth of 16. The next push
    // is refused with a message and the level stays, so a Pop still finds the fifteenth matrix.
    for (int i = 1; i <= 15; ++i)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f((float)i, 0, 0));
        stack.Push(m);
    }
    {
        TestConsoleCapture console;
        stack.Push(a);
        EXPECT_TRUE(console.Contains("Matrix stack full depth reached"));
    }
    EXPECT_EQ(16, stack.GetLevel());
    stack.Pop();
    EXPECT_EQ(15.0f, stack.GetTop().GetPosition().x);
}

#include "Runtime/Lighting/ReflectionProbeManager.h"

TEST(ReflectionProbeManagerTest, DefaultOneProbeAndNestedProbes)
{
    ReflectionProbeManager manager;
    manager.SetDefaultTexture(0, 1.0f);
    ReflectionProbeData out;
    AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));  // volume 8
    // Without probes, the three usages give the same answer: the default texture at full weight in
    // an unbounded box.
    for (int usage : {1, 2, 3})
    {
        manager.CalculateRendererProbes(renderer, nullptr, usage, out);
        EXPECT_EQ(1.0f, out.blendWeight) << usage;
        EXPECT_TRUE(std::isinf(out.bindings[0].boxExtents.x));
    }

    ReflectionProbeInfo big, small;
    big.boxSize = Vector3f(10, 10, 10);
    small.boxSize = Vector3f(1, 1, 1);  // inside big, overlaps the renderer by 1
    small.boxProjection = true;
    manager.AddProbe(&small);
    // Probe data is gathered in a separate step, so each add or remove is followed by a rebuild
    // before the next query.
    manager.RebuildProbeData();
    manager.CalculateRendererProbes(renderer, nullptr, 2, out);
    // The small box spans -0.5 to 0.5 and lies wholly within the renderer: overlap 1 over volume
    // 8. With usage 2 the remaining 7/8 goes to the default texture in the second binding.
    EXPECT_FLOAT_EQ(1.0f / 8.0f, out.blendWeight);
    // The box-projected probe's box grows to hold the renderer.
    EXPECT_FLOAT_EQ(1.0f, out.bindings[0].boxExtents.x);
    EXPECT_TRUE(std::isinf(out.bindings[1].boxExtents.x));
    manager.CalculateRendererProbes(renderer, nullptr, 1, out);
    // Usage 1 does not blend with the default texture, so a lone probe takes the full weight.
    EXPECT_EQ(1.0f, out.blendWeight);

    manager.AddProbe(&big);
    manager.RebuildProbeData();
    manager.CalculateRendererProbes(renderer, nullptr, 1, out);
    // Equal importance: the big probe overlaps more and comes first; the small one lies inside it.
    EXPECT_FLOAT_EQ(5.0f, out.bindings[0].boxExtents.x);
    // The small probe in second place gets its overlap share of 1/8, which leaves 7/8 for the big
    // one.
    EXPECT_FLOAT_EQ(1.0f - 1.0f / 8.0f, out.blendWeight);

    // Bounds that only touch a probe box make it a candidate.
    manager.RemoveProbe(&big);
    manager.RebuildProbeData();
    EXPECT_EQ(-1, big.probeIndex);
    manager.CalculateRendererProbes(AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1)), nullptr, 2, out);
    // The renderer now starts at x = 0.5, exactly the small box's face, so the overlap has no
    // thickness. A minimum of 0.00001 stands in for it: 0.00001 * 1 * 1 / 8.
    EXPECT_FLOAT_EQ(0.00001f / 8.0f, out.blendWeight);
}

#include "Runtime/Filters/Renderer/MeshRenderer.h"

TEST(LightmapSettingsTest, AdditiveLoadOffsetsRendererIndicesAndDestroysTheLoadedSettings)
{
    LightmapSettings* present = Object::Produce<LightmapSettings>();
    present->m_Lightmaps.resize(5);
    LightmapSettings* loaded = Object::Produce<LightmapSettings>();
    loaded->m_Lightmaps.resize(3);
    // The merge destroys the loaded settings, so the ID is taken beforehand; afterwards it is the
    // only valid way to ask whether the object still exists.
    int32_t loadedID = loaded->GetInstanceID();
    std::vector<Object*> components;
    std::vector<uint16_t> indices = {0, 2, 0xFFFE, 0xFFFF};
    for (uint16_t index : indices)
    {
        MeshRenderer* r = Object::Produce<MeshRenderer>();
        r->m_LightmapIndex = index;
        components.push_back(r);
    }
    MergeLoadedLightmapSettings(*present, loaded, components);
    EXPECT_EQ(8u, present->m_Lightmaps.size());
    std::vector<uint16_t> after;
    for (Object* o : components)
        after.push_back(static_cast<Renderer*>(o)->m_LightmapIndex);
    // With 5 lightmaps present, indices 0 and 2 move to 5 and 7. Values from 0xFFFE up are
    // markers, not positions, and must not be shifted.
    EXPECT_EQ((std::vector<uint16_t>{5, 7, 0xFFFE, 0xFFFF}), after);
    EXPECT_EQ(nullptr, PPtr<Object>(loadedID).Get());
    for (Object* o : components)
        DeleteObject(o);
    DeleteObject(present);
}
