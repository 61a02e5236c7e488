// Shadows on the headless OpenGL ES device: directional, spot and point shadow maps darkening a
// receiver, their cascades, the collected screen-space shadows and the light events around both.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferRecorder.h"
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Receivers: the base pass (main directional light) and the additive pass (spot light) draw white
// times the shadow attenuation. Their shadow variants read the depth map through _World2Shadow;
// without a shadow keyword they draw unshadowed.
// variant: 0 unshadowed, 1 "SHADOWS_DEPTH" (a depth map through _World2Shadow), 2 "SHADOWS_CUBE"
// (distance to the light over its range, in the red channel of a cube).
std::string ReceiverStage(bool es3, int variant, const char* tint)
{
    // The macros carry the differences between the two GLSL dialects, so the text appended below
    // is shared: ES 3 has in, out and an overloaded texture(), ES 2 has attribute, varying and a
    // lookup function for each sampler type.
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n#define TEX texture\n#define TEXCUBE texture\n"
                        : "!!GLES\n#define IN attribute\n#define OUT varying\n#define TEX texture2D\n#define TEXCUBE textureCube\n";
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
         "uniform highp mat4 _Object2World;\nuniform highp mat4 _World2Shadow;\nOUT highp vec4 sc;\nOUT highp vec3 world;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; world = (_Object2World * _glesVertex).xyz;\n"
         "  sc = _World2Shadow * vec4(world, 1.0); }\n"
         "#endif\n#ifdef FRAGMENT\nprecision highp float;\n";
    t += variant == 2 ? "uniform highp samplerCube _ShadowMapTexture;\n" : "uniform highp sampler2D _ShadowMapTexture;\n";
    t += "uniform highp vec4 _LightShadowData;\nuniform highp vec4 _LightPositionRange;\nuniform lowp vec4 _Color;\n";
    t += es3 ? "in highp vec4 sc;\nin highp vec3 world;\nout mediump vec4 fragColor;\n#define FRAG fragColor\n"
             : "varying highp vec4 sc;\nvarying highp vec3 world;\n#define FRAG gl_FragColor\n";
    // This tail also closes main, which the branches below open. A branch has to leave a float
    // named lit in scope and must not close the brace itself.
    const std::string out = "FRAG = vec4(vec3(lit) * " + std::string(tint) + ", 1.0); }\n";
    // The small offsets keep a surface from shadowing itself through rounding. In variant 1 a
    // receiver depth of 0.50 against a stored 0.45 is shadowed, since 0.49 > 0.45, while a stored
    // 0.495 leaves it lit. Variant 2 compares fractions of the range, so at a range of 20 its 0.02
    // is 0.4 units. Variant 3, "SHADOWS_SCREEN", compares nothing: it reads a finished term at the
    // pixel's own place, and dividing by 32 ties it to a target 32 pixels wide and high.
    if (variant == 1)
        t += "void main() { vec3 p = sc.xyz / sc.w; float d = TEX(_ShadowMapTexture, p.xy).r;\n"
             "  float lit = p.z - 0.01 > d ? _LightShadowData.x : 1.0; " + out;
    else if (variant == 2)
        t += "void main() { vec3 v = world - _LightPositionRange.xyz; float d = TEXCUBE(_ShadowMapTexture, v).r;\n"
             "  float lit = length(v) * _LightPositionRange.w - 0.02 > d ? _LightShadowData.x : 1.0; " + out;
    else if (variant == 3)
        t += "void main() { float lit = TEX(_ShadowMapTexture, gl_FragCoord.xy / 32.0).r; " + out;
    else
        t += "void main() { float lit = 1.0; " + out;
    return t + "#endif\n";
}

// A caster pass: depth only, or under "SHADOWS_CUBE" its distance to the light over the range.
std::string CasterStage(bool es3, bool cube)
{
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n" : "!!GLES\n#define IN attribute\n#define OUT varying\n";
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
         "OUT highp vec3 world;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; world = (_Object2World * _glesVertex).xyz; }\n"
         "#endif\n#ifdef FRAGMENT\nprecision highp float;\nuniform highp vec4 _LightPositionRange;\n";
    t += es3 ? "in highp vec3 world;\nout mediump vec4 fragColor;\n#define FRAG fragColor\n" : "varying highp vec3 world;\n#define FRAG gl_FragColor\n";
    // The cube variant must write the same quantity that variant 2 of ReceiverStage recomputes,
    // distance times _LightPositionRange.w, or the comparison there loses its meaning. The plain
    // variant's colour does not matter, because its receiver compares depths.
    t += cube ? "void main() { FRAG = vec4(length(world - _LightPositionRange.xyz) * _LightPositionRange.w); }\n"
              : "void main() { FRAG = vec4(0.0); }\n";
    return t + "#endif\n";
}

// Wraps CasterStage in shader source: for each dialect one subprogram under "SHADOWS_CUBE" and one
// without keywords for the depth maps. Both GLSL stages sit in the vertex program's string behind
// VERTEX and FRAGMENT, so the fragment program holds bare dialect tags.
std::string CasterPass()
{
    std::string vp = "Program \"vp\" {";
    for (bool es3 : {true, false})
    {
        const char* api = es3 ? "gles3 " : "gles ";
        vp += std::string(" SubProgram \"") + api + "\" { Keywords { \"SHADOWS_CUBE\" } \"" + CasterStage(es3, true) + "\" }";
        vp += std::string(" SubProgram \"") + api + "\" { \"" + CasterStage(es3, false) + "\" }";
    }
    vp += " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
    return std::string("Pass {\nTags { \"LightMode\"=\"ShadowCaster\" }\n") + kOpaqueState + vp + "}\n";
}

// The base pass is tinted by _Color (black leaves it to the additive pass), the additive one not.
std::string ReceiverPass(const char* lightMode, const char* state)
{
    // Compared as std::string because == on two char pointers would compare addresses. With _Color
    // black the base pass gives 0, so a pixel's red is the additive pass's light alone.
    const char* tint = std::string(lightMode) == "ForwardBase" ? "_Color.rgb" : "vec3(1.0)";
    std::string vp = "Program \"vp\" {";
    for (bool es3 : {true, false})
    {
        const char* api = es3 ? "gles3 " : "gles ";
        vp += std::string(" SubProgram \"") + api + "\" { Keywords { \"SHADOWS_DEPTH\" } \"" + ReceiverStage(es3, 1, tint) + "\" }";
        vp += std::string(" SubProgram \"") + api + "\" { Keywords { \"SHADOWS_CUBE\" } \"" + ReceiverStage(es3, 2, tint) + "\" }";
        vp += std::string(" SubProgram \"") + api + "\" { Keywords { \"SHADOWS_SCREEN\" } \"" + ReceiverStage(es3, 3, tint) + "\" }";
        // Without a keyword the receiver draws fully lit, which the check with shadows turned off
        // relies on.
        vp += std::string(" SubProgram \"") + api + "\" { \"" + ReceiverStage(es3, 0, tint) + "\" }";
    }
    vp += " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
    return std::string("Pass {\nTags { \"LightMode\"=\"") + lightMode + "\" }\n" + state + vp + "}\n";
}

// Adds to the render loop fixture its own QualitySettings, a receiver and caster scene and a list
// of shadowed lights. SetUp swaps the settings into the manager table and TearDown puts the
// earlier ones back, so a test can change them without affecting later tests.
class ShadowedSceneTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // TearDown makes the same check, so what is skipped here without a device is not undone
        // there.
        if (m_GLES == nullptr)
            return;
        m_Quality = Object::Produce<QualitySettings>();
        m_Quality->Reset();
        QualitySetting& q = m_Quality->GetCurrentMutable();
        q.shadows = 1;
        q.shadowDistance = 40.0f;
        q.shadowProjection = 0;
        q.pixelLightCount = 4;
        m_SavedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
        SetManagerPtrByIndex(kQualitySettingsSlot, m_Quality);
        m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        // Half the view height, so 4 units are visible. Across 32 pixels that gives 8 pixels to a
        // unit, and x = 1.25 lands on pixel 16 + 10 = 26.
        m_Camera->SetOrthographicSize(2.0f);
    }
    void TearDown() override
    {
        if (m_GLES != nullptr)
        {
            // Covers the lights a test leaves behind. A test that destroys a light itself has to
            // take it out of the list, or it would be destroyed twice.
            for (GameObject* go : m_Lights)
                DestroyGameObjectHierarchy(*go);
            m_Camera->CleanupAfterRendering(nullptr);
            // The slot gets the old manager back before the fixture's own is deleted, so the table
            // never points at a deleted object.
            SetManagerPtrByIndex(kQualitySettingsSlot, m_SavedQuality);
            DeleteObject(m_Quality);
        }
        RenderLoopTest::TearDown();
    }
    // A receiving plane across the view at z = 0 and a small caster in front of it.
    void BuildScene(const std::string& receiverPasses, const ColorRGBA& baseTint)
    {
        // The receiver gets just the passes handed in; without a ShadowCaster pass among them it
        // leaves the small object as the sole caster.
        Shader& receiver = MakeShader(ShaderText("Test/Receiver", "\"Queue\"=\"Geometry\"", receiverPasses));
        Shader& caster = MakeShader(ShaderText("Test/Caster", "\"Queue\"=\"Geometry\"",
                                               CasterPass() + Pass("ForwardBase", kOpaqueState)));
        Add(1, Vector3f(0, 0, 0), {MakeMaterial(receiver, baseTint).GetInstanceID()}).Place(Vector3f(0, 0, 0), 4.0f);
        // The caster's centre is at pixel 8, clear of pixel 16 where its shadow falls: light
        // travelling at 45 degrees moves one unit right for one unit of depth, from x = -1, z = -1
        // to x = 0 on the plane.
        Add(2, Vector3f(0, 0, 0), {MakeMaterial(caster, ColorRGBA(0, 0, 1, 1)).GetInstanceID()}).Place(Vector3f(-1.0f, 0, -1.0f), 0.6f);
    }
    // The returned light belongs to its game object, which m_Lights keeps for TearDown, the newest
    // at back(). The strength is the part of the light taken away, so 0.6 leaves 0.4.
    Light& AddLight(int type, const Vector3f& position, const Quaternionf& rotation, float range, float strength)
    {
        GameObject& go = MakeLight(type, position, range, 1);
        m_Lights.push_back(&go);
        go.GetTransform().SetRotation(rotation);
        Light& light = *go.QueryComponent<Light>();
        light.m_Shadows.m_Type = 1;
        light.m_Shadows.m_Strength = strength;
        light.m_SpotAngle = 60.0f;
        light.Precalc();
        return light;
    }
    int Red(int x, int y) const { return Channel(Pixel(x, y), 24); }

    QualitySettings* m_Quality = nullptr;
    GameManager* m_SavedQuality = nullptr;
    std::vector<GameObject*> m_Lights;
};
} // namespace

// Renders every case twice, with the light's shadows on and then off, and compares two pixels of
// the middle row. The second render shows that the darkening came from the shadow and not from the
// light's own shape or falloff.
TEST_F(ShadowedSceneTest, DirectionalSpotAndPointShadowsDarkenTheReceiverByTheLightsStrength)
{
    if (!AreShadowsAvailable(true))
        GTEST_SKIP() << "no shadow maps on this device";
    struct Case
    {
        const char* what;
        int type;
        Vector3f position;
        Quaternionf rotation;
        // Pixels: in the caster's shadow on the plane, and open.
        int shadowX, openX;
    };
    // 8 pixels to a unit. The directional light leans 45 degrees toward +x; the spot sits at the
    // caster's left and shines through it onto the plane.
    const Case cases[] = {
        {"directional", Light::kDirectional, Vector3f(0, 0, -5), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4), 16, 26},
        {"spot", Light::kSpot, Vector3f(-2.0f, 0, -2.0f), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4), 16, 26},
        {"point", Light::kPoint, Vector3f(-2.0f, 0, -2.0f), Quaternionf::identity(), 16, 26},
    };
    const float strength = 0.6f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only a directional light lights the base pass; the spot lights the additive one.
        BuildScene(ReceiverPass("ForwardBase", kOpaqueState) +
                       ReceiverPass("ForwardAdd", "ZWrite Off ZTest LEqual Cull Off Blend One One\n"),
                   c.type == Light::kDirectional ? ColorRGBA(1, 1, 1, 1) : ColorRGBA(0, 0, 0, 1));
        // At range 20 the point light has the caster at 1.41 / 20 = 0.07 and the plane behind it
        // at 2.83 / 20 = 0.14. That gap is wider than the 0.02 offset in the cube comparison, so
        // the pixel counts as shadowed; a range above about 70 would close it.
        Light& light = AddLight(c.type, c.position, c.rotation, 20.0f, strength);
        RenderCamera();
        // Row 16 is y = 0. For the spot, pixel 26 is about 13 degrees off the axis, inside the 60
        // degree cone, so it shows open light and not the dark outside the cone.
        const int shadowed = Red(c.shadowX, 16), open = Red(c.openX, 16);
        EXPECT_NEAR(open, 255, 3);
        EXPECT_NEAR(shadowed, int(255 * (1 - strength) + 0.5f), 6) << "darker by the light's strength";

        // Forced off: no receiver difference.
        light.m_Shadows.m_Type = 0;
        m_Camera->CleanupAfterRendering(nullptr);
        RenderCamera();
        // Compares the two pixels with each other, not with 255; the first render already checked
        // the open level.
        EXPECT_NEAR(Red(c.shadowX, 16), Red(c.openX, 16), 3);

        m_Camera->CleanupAfterRendering(nullptr);
        // The next case builds its scene anew, so this one's light, nodes and renderers have to
        // go, or they would cast and receive beside the new ones. Popping the entry keeps TearDown
        // from destroying the light again.
        DestroyGameObjectHierarchy(*m_Lights.back());
        m_Lights.pop_back();
        RendererScene& scene = GetRendererScene();
        // Taking the last node each time leaves the other indices alone: two nodes go as 1, then
        // 0.
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        m_Renderers.clear();
    }
}

// Drives the camera step by step, so the depth texture can be checked between the depth pass and
// the loop. The path is depth texture, shadow map, collection into a camera-sized texture, then
// receivers reading that texture by pixel position.
TEST_F(ShadowedSceneTest, CollectedScreenSpaceShadowsReachTheReceiversWhenTheDeviceAsksForThem)
{
    if (!AreShadowsAvailable(true))
        GTEST_SKIP() << "no shadow maps on this device";
    GfxCaps& caps = GetGfxCaps();
    // The caps are global, so the old value is kept and written back at the end for the tests that
    // follow.
    const bool had = caps.useForwardScreenSpaceShadows;
    caps.useForwardScreenSpaceShadows = true;
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-PrePassCollectShadows.shader")),
                      "Hidden/Internal-PrePassCollectShadows");
    // The receiver is in the camera's depth texture too: it has a caster pass.
    Shader& receiver = MakeShader(ShaderText("Test/ScreenReceiver", "\"Queue\"=\"Geometry\"",
                                             CasterPass() + ReceiverPass("ForwardBase", kOpaqueState)));
    Shader& caster = MakeShader(ShaderText("Test/Caster", "\"Queue\"=\"Geometry\"", CasterPass() + Pass("ForwardBase", kOpaqueState)));
    Add(1, Vector3f(0, 0, 0), {MakeMaterial(receiver, ColorRGBA(1, 1, 1, 1)).GetInstanceID()}).Place(Vector3f(0, 0, 0), 4.0f);
    Add(2, Vector3f(0, 0, 0), {MakeMaterial(caster, ColorRGBA(0, 0, 1, 1)).GetInstanceID()}).Place(Vector3f(-1.0f, 0, -1.0f), 0.6f);
    AddLight(Light::kDirectional, Vector3f(0, 0, -5), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4), 20.0f, 0.6f);

    // Camera-sized temporaries ask the registry for the camera rendering.
    InstallCameraPlayerLoopServices();
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    // Filled once by Cull, then read by both the depth pass and the loop, so the two work from the
    // same set of objects.
    CameraCullingResults results;
    m_Camera->Cull(results);
    m_Camera->RenderDepthTextures(results);
    ASSERT_NE(m_Camera->GetDepthTexture(), nullptr) << "screen-space shadows ask for the depth texture";
    m_Camera->SetupRender();
    DoRenderLoop(*m_Camera, results);
    EXPECT_NEAR(Red(26, 16), 255, 3);
    // The same 255 * (1 - 0.6) = 102 as with a direct lookup: collecting must not change the
    // strength.
    EXPECT_NEAR(Red(16, 16), 102, 8) << "the collected shadow term";
    // The receivers read the collected texture, kept in the camera's cache.
    const CachedShadowMap* cached = m_Camera->GetShadowMapCache().Find(m_Lights.back()->QueryComponent<Light>());
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(cached->shadowMap, nullptr);
    // The name tells the collected texture from the light's depth map, since the lookup by light
    // hands back one map.
    EXPECT_STREQ(cached->shadowMap->GetName(), "Screenspace ShadowMap");
    m_Camera->CleanupAfterRendering(nullptr);
    GetCameraRegistry().SetCurrentCamera(nullptr);
    // Emptied before the mapper is deleted, so the table does not keep a dangling pointer.
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    DeleteObject(mapper);
    caps.useForwardScreenSpaceShadows = had;
}

TEST_F(RenderLoopTest, TheCollectorQuadCarriesFarCornersAndSoftShadowsPickTheFilteredSubShader)
{
    m_Camera->SetOrthographic(false);
    m_Camera->SetFar(1000.0f);
    m_CameraObject->GetTransform().SetPosition(Vector3f(0, 0, 0));
    Vector3f normals[4];
    GetCollectorQuadNormals(*m_Camera, normals);
    EXPECT_NEAR(normals[0].z, 1000.0f, 0.5f);
    // Corners 0 and 2 lie on opposite sides in x, which pins part of the corner order; the y of
    // corner 0 is not checked.
    EXPECT_LT(normals[0].x, 0.0f);
    EXPECT_GT(normals[2].x, 0.0f);
    EXPECT_GT(normals[2].y, 0.0f);

    // Sub-shader 0 carries no filter tag and is the expected result whenever filtering is ruled
    // out; sub-shader 1 is the tagged one.
    Shader& collector = MakeShader("Shader \"Test/Collector\" {\nSubShader {\n" + Pass(nullptr, kOpaqueState) +
                                   "}\nSubShader {\nTags { \"ShadowmapFilter\"=\"PCF_5x5\" }\n" + Pass(nullptr, kOpaqueState) +
                                   "}\nFallback Off\n}\n");
    struct Case
    {
        int shadowType;
        bool soft;
        int level, subShader;
    };
    // The second row alone expects sub-shader 1: shadow type 2, soft and level 30 together. Each
    // other row breaks one of these conditions, and 29 beside 30 pins the lower bound of the
    // level.
    for (const Case& c : {Case{1, true, 30, 0}, Case{2, true, 30, 1}, Case{2, true, 29, 0}, Case{2, false, 50, 0}})
        EXPECT_EQ(ChooseCollectorSubShader(collector, c.shadowType, c.soft, c.level), c.subShader)
            << c.shadowType << " " << c.level;
}

// Renders one scene under three settings and reads the cascade count, map shape and matrices from
// the camera's cache instead of judging pixels.
TEST_F(ShadowedSceneTest, CascadesSplitTheMapIntoTilesOnlyForDevicesThatAskForThem)
{
    if (!AreShadowsAvailable(true))
        GTEST_SKIP() << "no shadow maps on this device";
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    m_Quality->GetCurrentMutable().shadowProjection = 1;
    BuildScene(ReceiverPass("ForwardBase", kOpaqueState), ColorRGBA(1, 1, 1, 1));
    Light& light = AddLight(Light::kDirectional, Vector3f(0, 0, -5), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4),
                            20.0f, 0.6f);
    GfxCaps& caps = GetGfxCaps();
    const bool had = caps.useForwardScreenSpaceShadows;
    struct Case
    {
        bool flag;
        int cascades, expected, heightDivisor;
    };
    // Without the flag a request for 4 still gives 1 cascade in a square map. Two tiles lie side
    // by side, so the width is twice the height; four lie two by two, and the map is square again.
    for (const Case& c : {Case{false, 4, 1, 1}, Case{true, 2, 2, 2}, Case{true, 4, 4, 1}})
    {
        caps.useForwardScreenSpaceShadows = c.flag;
        m_Quality->GetCurrentMutable().shadowCascades = c.cascades;
        RenderCamera();
        const CachedShadowMap* cached = m_Camera->GetShadowMapCache().Find(&light);
        ASSERT_NE(cached, nullptr) << c.cascades;
        ASSERT_NE(cached->shadowMap, nullptr);
        EXPECT_EQ(cached->cascadeCount, c.expected) << "flag " << c.flag;
        EXPECT_EQ(cached->shadowMap->GetWidth(), cached->shadowMap->GetHeight() * c.heightDivisor);
        // Each drawn cascade maps the world into its own tile.
        if (c.expected == 4)
        {
            for (int k = 1; k < 4; ++k)
            {
                // Entry (0, 3) is the x translation. Cascades 1 to 3 are compared with cascade 0,
                // not with one another.
                EXPECT_NE(cached->shadowMatrices[k].Get(0, 3), cached->shadowMatrices[0].Get(0, 3)) << k;
            }
        }
        m_Camera->CleanupAfterRendering(nullptr);
    }
    caps.useForwardScreenSpaceShadows = had;
}

// A shadowed directional light runs its buffers around its shadow map always, and around its
// screen-space mask only when the shadows are collected; the last one draws into that mask before
// the receivers read it.
TEST_F(ShadowedSceneTest, ALightsFourEventsRunAroundItsShadowMapAndItsScreenSpaceMask)
{
    if (!AreShadowsAvailable(true))
        GTEST_SKIP() << "no shadow maps on this device";
    GfxCaps& caps = GetGfxCaps();
    const bool had = caps.useForwardScreenSpaceShadows;
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-PrePassCollectShadows.shader")),
                      "Hidden/Internal-PrePassCollectShadows");
    Shader& receiver = MakeShader(ShaderText("Test/ScreenReceiver", "\"Queue\"=\"Geometry\"",
                                             CasterPass() + ReceiverPass("ForwardBase", kOpaqueState)));
    // The receiver is the one object here and, through its caster pass, also the one caster; the
    // test is about when the buffers run, not about the shadow's shape.
    Add(1, Vector3f(0, 0, 0), {MakeMaterial(receiver, ColorRGBA(1, 1, 1, 1)).GetInstanceID()}).Place(Vector3f(0, 0, 0), 4.0f);
    Light& light = AddLight(Light::kDirectional, Vector3f(0, 0, -5), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4),
                            20.0f, 0.6f);
    const auto eventFloat = [](int event) {
        return FastPropertyName(("_LightEventRan" + std::to_string(event)).c_str());
    };
    // Keeps the references from Create, which the test has to release itself once the light has
    // dropped its buffers.
    std::vector<RenderingCommandBuffer*> buffers;
    for (int event = kLightEventBeforeShadowMap; event <= kLightEventAfterScreenspaceMask; ++event)
    {
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create("Light event");
        buffers.push_back(b);
        CommandBufferRecorder recorder(*b);
        // Recorded here, not executed: the float turns 1 when the light runs the buffer, so it
        // proves that the event fired.
        recorder.SetGlobalFloat(eventFloat(event).index, 1.0f);
        if (event == kLightEventAfterScreenspaceMask)
        {
            // Receivers multiply their colour by the mask, so a cleared 0 turns them black
            // whatever the light's strength. This shows on screen if the buffer runs after the
            // collection and before the receivers read the mask.
            const float shadowed[4] = {0, 0, 0, 0};
            recorder.ClearRenderTarget(kGfxClearColor, shadowed);
        }
        ASSERT_TRUE(light.GetCommandBuffers().AddCommandBuffer(event, b));
    }
    // A float that was never set counts as not run, the same as one reset to 0.
    const auto ran = [&](int event) {
        const Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties;
        const auto found = sheet->GetFloats().find(eventFloat(event));
        return found != sheet->GetFloats().end() && found->second == 1.0f;
    };

    InstallCameraPlayerLoopServices();
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    for (const bool screenSpace : {false, true})
    {
        // Clears what the previous round left, or its two shadow map marks would pass for this
        // round's. Counting from 0 to 3 relies on the event constants having those values.
        for (int event = 0; event < 4; ++event)
            GetGlobalShaderState().globalProperties->SetFloat(eventFloat(event), 0.0f);
        caps.useForwardScreenSpaceShadows = screenSpace;
        CameraCullingResults results;
        m_Camera->Cull(results);
        m_Camera->RenderDepthTextures(results);
        m_Camera->SetupRender();
        DoRenderLoop(*m_Camera, results);
        EXPECT_TRUE(ran(kLightEventBeforeShadowMap)) << screenSpace;
        EXPECT_TRUE(ran(kLightEventAfterShadowMap)) << screenSpace;
        EXPECT_EQ(screenSpace, ran(kLightEventBeforeScreenspaceMask));
        EXPECT_EQ(screenSpace, ran(kLightEventAfterScreenspaceMask));
        if (screenSpace)
            EXPECT_LT(Red(26, 16), 60) << "the cleared mask shadows the whole receiver";
        else
            EXPECT_NEAR(Red(26, 16), 255, 3) << "lit outside the caster's shadow";
        m_Camera->CleanupAfterRendering(nullptr);
    }
    GetCameraRegistry().SetCurrentCamera(nullptr);
    light.GetCommandBuffers().ClearAll();
    for (RenderingCommandBuffer* b : buffers)
        b->Release();
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    DeleteObject(mapper);
    caps.useForwardScreenSpaceShadows = had;
}
