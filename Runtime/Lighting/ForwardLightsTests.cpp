/*
 * Checks how an object's lights are split into main, additive, vertex and SH lighting, and what
 * the base pass then publishes. The fixture turns a table of light specs into active lights and
 * importance pairs by hand, so no culling or sorting runs. Build fills that state, Compute runs
 * the selection on it, and Additive and Vertex turn the block's pointers back into indices that
 * can be compared. The SH folding test works without the fixture because it needs a light with a
 * real transform.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/BaseRendererTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
struct LightSpec
{
    int type;
    int renderMode;
    float importance;
    bool offScreen = false;
    bool cookie = false;
    int bakeType = kLightBakeRealtime;
    uint32_t mask = ~0u;
};

// Active lights and one object's sorted pairs built straight from a table.
class ForwardLightsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Covers the lights of every Build call in the test, since Build adds to m_Lights without
        // clearing it.
        for (Light* light : m_Lights)
            DeleteObject(light);
    }

    // Specs must be listed in the order the selection should see, as nothing here sorts them. A
    // second call replaces the active lights, so blocks computed earlier must not be read after
    // it.
    void Build(const std::vector<LightSpec>& specs, bool hasMainLight = false)
    {
        m_Active.Clear();
        m_Pairs.clear();
        m_Active.hasMainLight = hasMainLight;
        for (size_t i = 0; i < specs.size(); ++i)
        {
            const LightSpec& s = specs[i];
            Light* light = Object::Produce<Light>();
            light->Reset();
            light->m_Type = s.type;
            light->Precalc();
            m_Lights.push_back(light);
            ActiveLight& a = m_Active.lights.emplace_back();
            a.light = light;
            a.type = s.type;
            a.renderMode = s.renderMode;
            a.importance = s.importance;
            a.offScreen = s.offScreen;
            a.hasCookie = s.cookie;
            a.bakeType = s.bakeType;
            a.cullingMask = s.mask;
            a.onScreen = !s.offScreen;
            a.fade = 1.0f;
            // The importance includes the render mode's bias, which sets important and automatic
            // lights far enough apart that they don't blend.
            m_Pairs.push_back(ObjectLight{(int32_t)i, s.importance + GetLightRenderModeBias(s.renderMode)});
        }
    }

    // The returned block lies inside m_Buffer, which the next call clears and refills, so finish
    // with one result before asking for another.
    const ForwardLightsBlock& Compute(uint8_t flags, int pixelLightCount, bool nodeOffScreen = false)
    {
        ForwardLightsSettings settings;
        settings.flags = flags;
        settings.pixelLightCount = pixelLightCount;
        settings.ambientSH.AddAmbientLight(ColorRGBA(0.2f, 0.3f, 0.4f, 1));
        m_Ambient = settings.ambientSH;
        m_Buffer.clear();
        m_Buffer.resize_initialized(8, 0);  // blocks need not start the buffer
        size_t offset = ComputeForwardLightsForObject(m_Buffer, m_Pairs.data(), (int)m_Pairs.size(), m_Active,
                                                      m_Transform, m_Renderer, nodeOffScreen, settings);
        EXPECT_EQ(8u, offset);
        const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(m_Buffer.data() + offset);
        // The block must end exactly at the end of the buffer, which proves that the size reserved
        // matches the counts stored in it.
        EXPECT_EQ(m_Buffer.size(), offset + block.GetSize());
        return block;
    }

    // Indices into the active lights of the block's additive and vertex lights.
    std::vector<int> Additive(const ForwardLightsBlock& b) const { return Indices(b.GetLights(), b.addLightCount); }
    std::vector<int> Vertex(const ForwardLightsBlock& b) const { return Indices(b.GetVertexLights(), b.vertexLightCount); }
    std::vector<int> Indices(const ActiveLight* const* lights, int n) const
    {
        std::vector<int> out;
        // The block points into the active light array itself, so subtracting its start gives the
        // index from the spec table.
        for (int i = 0; i < n; ++i)
            out.push_back(int(lights[i] - m_Active.lights.data()));
        return out;
    }

    std::vector<Light*> m_Lights;
    ActiveLights m_Active;
    dynamic_array<ObjectLight> m_Pairs;
    dynamic_array<uint8_t> m_Buffer;
    TransformInfo m_Transform;
    LayerTestRenderer m_Renderer;
    SphericalHarmonicsL2 m_Ambient;
};

const int kDir = Light::kDirectional, kPoint = Light::kPoint;
const int kAuto = kLightRenderModeAuto, kImportant = kLightRenderModeImportant, kNotImportant = kLightRenderModeNotImportant;
} // namespace

TEST_F(ForwardLightsTest, PixelVertexAndSHSelection)
{
    struct Case
    {
        const char* what;
        std::vector<LightSpec> lights;
        uint8_t flags;
        int pixelLightCount;
        std::vector<int> additive, vertex;
        float lastAddFade;
    };
    // In the fifth case light 1 fills the second pixel slot, and its neighbours have importances 5
    // and 3. The gap of 2 is below the bias, so the light is kept per pixel at about 0.5 and also
    // put first among the vertex lights. In the fourth case light 0 is important, its bias widens
    // the same gap, and the fade stays 1. The lightmapped case has its last pixel light at index
    // 0, which has no upper neighbour, so nothing is blended there either.
    const Case cases[] = {
        {"pixel light count 0: autos go per vertex, important stays per pixel",
         {{kPoint, kAuto, 3}, {kPoint, kImportant, 1}, {kPoint, kAuto, 2}}, 0, 0, {1}, {0, 2}, 1},
        {"no additive pass: even important lights go per vertex",
         {{kPoint, kImportant, 3}, {kPoint, kAuto, 2}}, kForwardLightsNoAddPass, 4, {}, {0, 1}, 1},
        {"not important never per pixel", {{kPoint, kNotImportant, 9}, {kPoint, kAuto, 1}}, 0, 4, {1}, {0}, 1},
        {"five autos of a separate class: two additive, three vertex",
         {{kPoint, kImportant, 5}, {kPoint, kAuto, 4}, {kPoint, kAuto, 3}, {kPoint, kAuto, 2}, {kPoint, kAuto, 1}},
         0, 2, {0, 1}, {2, 3, 4}, 1},
        {"five close autos: the second additive light also leads the vertex lights",
         {{kPoint, kAuto, 5}, {kPoint, kAuto, 4}, {kPoint, kAuto, 3}, {kPoint, kAuto, 2}, {kPoint, kAuto, 1}},
         0, 2, {0, 1}, {1, 2, 3, 4}, (4.0f - 3.0f) / (5.0f - 3.0f + 0.001f)},
        {"the blended light pushes the fourth vertex light out",
         {{kPoint, kAuto, 7}, {kPoint, kAuto, 6}, {kPoint, kAuto, 5}, {kPoint, kAuto, 4}, {kPoint, kAuto, 3},
          {kPoint, kAuto, 2}, {kPoint, kAuto, 1}},
         0, 2, {0, 1}, {1, 2, 3, 4}, (6.0f - 5.0f) / (7.0f - 5.0f + 0.001f)},
        {"lightmapped: only pixel lights, nothing per vertex",
         {{kPoint, kAuto, 3}, {kPoint, kAuto, 2}, {kPoint, kAuto, 1}}, kForwardLightsLightmapped, 1, {0}, {}, 1},
        {"a directional light with a cookie draws additive, never as main light",
         {{kDir, kAuto, 3, false, true}, {kPoint, kAuto, 2}}, 0, 4, {0, 1}, {}, 1},
    };
    for (const Case& c : cases)
    {
        Build(c.lights);
        const ForwardLightsBlock& block = Compute(c.flags, c.pixelLightCount);
        EXPECT_EQ(c.additive, Additive(block)) << c.what;
        EXPECT_EQ(c.vertex, Vertex(block)) << c.what;
        EXPECT_NEAR(c.lastAddFade, block.lastAddLightFade, 1e-5f) << c.what;
        // Build leaves hasMainLight false here, and the sole directional light in the table has a
        // cookie, which bars it from the main place.
        EXPECT_EQ(nullptr, block.mainLight) << c.what;
    }
}

TEST_F(ForwardLightsTest, LightmappedObjectKeepsAmbientSHAndItsMainLight)
{
    // The first light is mixed, so the walk skips it as the main light already chosen. A realtime
    // one would have gone on to the pixel choice on this lightmapped object.
    Build({{kDir, kAuto, 5, false, false, kLightBakeMixed}, {kPoint, kAuto, 3}, {kDir, kAuto, 2}, {kPoint, kAuto, 1}},
          true);
    const ForwardLightsBlock& block = Compute(kForwardLightsLightmapped, 1);
    EXPECT_EQ(&m_Active.lights[0], block.mainLight);
    EXPECT_EQ(std::vector<int>{1}, Additive(block));
    EXPECT_EQ(0, block.vertexLightCount);
    // Neither the second directional light nor the last point light may leave a trace, so the SH
    // must equal the ambient exactly.
    EXPECT_TRUE(block.sh == m_Ambient);

    // Unlit by lightmaps, the directional light that is not per pixel folds into the SH, and the
    // pixel light, close in importance to its neighbours, also leads the vertex lights.
    const ForwardLightsBlock& unlit = Compute(0, 1);
    EXPECT_EQ((std::vector<int>{1, 3}), Vertex(unlit));
    // The main light keeps its place in the list, so its 5 is the upper neighbour and the
    // directional light's 2 the lower one: 1 / 3.001, about 0.333.
    EXPECT_NEAR((3.0f - 2.0f) / (5.0f - 2.0f + 0.001f), unlit.lastAddLightFade, 1e-5f);
    EXPECT_FALSE(unlit.sh == m_Ambient);
}

TEST_F(ForwardLightsTest, MainLightNeedsTheLayerElseTheNextDirectionalTakesIt)
{
    m_Renderer.layer = 3;
    Build({{kDir, kAuto, 5, false, false, kLightBakeRealtime, ~(1u << 3)}, {kDir, kAuto, 4}, {kPoint, kAuto, 1}}, true);
    // Only the pair goes; the active light stays at index 0, so the selection still looks at it
    // for the main place and must turn it down by its mask.
    m_Pairs.erase(m_Pairs.begin());  // the object's list never holds a light whose mask excludes it
    const ForwardLightsBlock& block = Compute(0, 4);
    EXPECT_EQ(&m_Active.lights[1], block.mainLight);
    EXPECT_EQ(std::vector<int>{2}, Additive(block));

    m_Renderer.layer = 0;
    Build({{kDir, kAuto, 5}, {kDir, kAuto, 4}}, true);
    const ForwardLightsBlock& first = Compute(0, 4);
    EXPECT_EQ(&m_Active.lights[0], first.mainLight);
    // The main place is already taken, so the second directional light is drawn as an additive
    // one.
    EXPECT_EQ(std::vector<int>{1}, Additive(first));
}

TEST_F(ForwardLightsTest, OffScreenLightsDropUnlessVertexLitFallback)
{
    Build({{kPoint, kAuto, 4}, {kPoint, kAuto, 3, true}, {kPoint, kAuto, 2}});
    EXPECT_EQ((std::vector<int>{0, 2}), Additive(Compute(0, 4, true)));
    // Without the node's flag the lights' own offScreen values are not looked at, so light 1
    // stays.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Additive(Compute(0, 4, false)));

    std::vector<LightSpec> many;
    for (int i = 0; i < 10; ++i)
        many.push_back({kPoint, kAuto, 10.0f - i, i == 1});
    Build(many, false);
    const ForwardLightsBlock& block = Compute(kForwardLightsVertexLitFallback, 4, true);
    EXPECT_EQ(0, block.addLightCount);
    // The limit is the smallest of the device's maximum, 8 and the ten lights, so the device has
    // to report 0 or at least 8 here.
    EXPECT_EQ(8, block.vertexLightCount);
    // Light 1 is off screen but keeps its place, which shows that the fallback does no filtering.
    EXPECT_EQ(1, Vertex(block)[1]);
    EXPECT_EQ(nullptr, block.mainLight);
    // Not even the ambient light is added in the fallback.
    EXPECT_TRUE(block.sh == SphericalHarmonicsL2());
}

TEST_F(ForwardLightsTest, BaseLightsPublishVertexLightsAndKeyword)
{
    RecordingGfxDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    // The lookups by name below depend on this call.
    InitBuiltinShaderParamNames();
    int posX = -1, atten = -1, lightColor0 = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("velto_4LightPosX0", &posX));
    ASSERT_TRUE(FindBuiltinVectorParam("velto_4LightAtten0", &atten));
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", &lightColor0));

    Build({{kPoint, kAuto, 5}, {kPoint, kAuto, 4}, {kPoint, kAuto, 3}, {kPoint, kAuto, 2}, {kPoint, kAuto, 1}});
    // Light 1 is the blended one, so it lands in vertex slot 0, whose attenuation is the x
    // component checked below.
    m_Lights[1]->m_Range = 5;
    const ForwardLightsBlock& block = Compute(0, 2);
    ASSERT_EQ(4, block.vertexLightCount);
    SetupForwardBaseLights(block);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_TRUE(GetGlobalShaderState().globalKeywords.IsEnabled(kKeywordVertexLightOn));
    EXPECT_FLOAT_EQ(1.0f, values.GetVectorParam(atten).x);  // 25 / 5^2
    // The blended light draws with the rest of its weight per vertex.
    EXPECT_NEAR(1.0f - block.lastAddLightFade, values.GetVectorParam(kShaderVecLightColor0).x, 1e-5f);
    // Slot 1 is neither the first nor the last of the four, so neither fade applies and the full
    // colour is expected.
    EXPECT_FLOAT_EQ(1.0f, values.GetVectorParam(kShaderVecLightColor0 + 1).x);
    EXPECT_EQ(0.0f, values.GetVectorParam(lightColor0).x);  // no main light

    Build({{kPoint, kAuto, 1}});
    SetupForwardBaseLights(Compute(0, 4));
    // The keyword set is global and still on from the first half, so this fails if the base pass
    // merely leaves it alone when there are no vertex lights.
    EXPECT_FALSE(GetGlobalShaderState().globalKeywords.IsEnabled(kKeywordVertexLightOn));
    // The recording device is a local object, so the global pointer is moved off it before the
    // scope ends.
    SetGfxDevice(previous);
}

TEST_F(ForwardLightsTest, VertexLightListStopsAtEight)
{
    std::vector<LightSpec> many;
    for (int i = 0; i < 10; ++i)
        many.push_back({kPoint, kAuto, 10.0f - i});
    Build(many);
    dynamic_array<uint8_t> buffer;
    size_t offset = ComputeVertexLightsForObject(buffer, m_Pairs.data(), (int)m_Pairs.size(), m_Active);
    int32_t n;
    memcpy(&n, buffer.data() + offset, sizeof(n));
    EXPECT_EQ(8, n);
    // The pointers start one pointer size after the offset, behind the count and its padding.
    const ActiveLight* const* lights = reinterpret_cast<const ActiveLight* const*>(buffer.data() + offset + sizeof(void*));
    EXPECT_EQ(&m_Active.lights[7], lights[7]);
}

TEST(ForwardLightsSHTest, FoldedLightsArriveFromTheLightWithTheirAttenuation)
{
    GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    Light& light = *go.QueryComponent<Light>();
    light.m_Type = Light::kDirectional;
    light.m_Color = ColorRGBA(1, 0.5f, 0.25f, 1);
    light.Precalc();
    TransformInfo node;
    SphericalHarmonicsL2 sh, expected;
    AddLightToSH(node, light, sh, 0.5f);
    // The light is not rotated, so its axis is +z, and the direction stored in the SH is the
    // opposite one, back towards the light.
    expected.AddDirectionalLight(Vector3f(0, 0, -1), light.GetFinalColor() * 0.5f);
    EXPECT_TRUE(sh == expected);

    // A point light 3 away from a node bigger than its reach: attenuated at the node's size, and
    // further by the share of the node it covers.
    light.m_Type = Light::kPoint;
    light.m_Range = 2;
    go.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 3));
    // The light must hear of the move before the new position and range are used.
    light.TransformChanged();
    light.Precalc();
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    sh.Clear();
    expected.Clear();
    AddLightToSH(node, light, sh, 1.0f);
    // The extent squared is 3 * 2 * 2 = 12, more than the distance squared of 9, so attenuation is
    // taken at 12: 1 / (1 + 6.25 * 12) = 1 / 76. The range squared is 4, a third of 12, which
    // brings it down to 1 / 228.
    const float a = 1.0f / (1.0f + 25.0f / 4.0f * 12.0f) * (4.0f / 12.0f);
    expected.AddDirectionalLight(Vector3f(0, 0, 1), light.GetFinalColor() * a);
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], sh.sh[i], 1e-6f) << i;
    DestroyGameObjectHierarchy(go);
}

TEST_F(ForwardLightsTest, LongListsOfImportantLightsAllDrawPerPixel)
{
    // Forty lights go beyond the 16 entries the selection keeps on the stack, so its heap storage
    // is used as well.
    std::vector<LightSpec> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({kPoint, kImportant, 40.0f - i});
    Build(many);
    // Important lights pass the limit of 2 without being recorded as the last automatic light, so
    // none is blended and the vertex list stays empty.
    const ForwardLightsBlock& block = Compute(0, 2);
    ASSERT_EQ(40, block.addLightCount);
    EXPECT_EQ(39, Additive(block)[39]);
    EXPECT_EQ(0, block.vertexLightCount);
}
