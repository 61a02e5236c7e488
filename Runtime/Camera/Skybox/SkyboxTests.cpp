// The skybox meshes, its projection, and the sky drawn on the headless OpenGL ES device: which face
// each pass covers, when the sphere is drawn instead, and the light values the passes see.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// A position scaled by 1e5 and rounded, which gives vertices an ordering for sets and makes tiny
// rounding differences vanish.
typedef std::tuple<float, float, float> Key;
Key KeyOf(const SkyboxSphereVertex& v)
{
    // Rounded so that shared corners built along different edges compare equal.
    return Key(std::round(v.x * 1e5f), std::round(v.y * 1e5f), std::round(v.z * 1e5f));
}

// Takes a pointer to the first of three consecutive vertices and returns the triangle's greatest
// distance from the horizon plane, so a triangle counts as high as soon as one corner is.
float MaxAbsY(const SkyboxSphereVertex* t)
{
    return std::max(std::fabs(t[0].y), std::max(std::fabs(t[1].y), std::fabs(t[2].y)));
}
} // namespace

// Builds the mesh with and without the horizon refinements and compares the two, so the uniform
// sphere serves as the reference for what refinement may change.
TEST(SkyboxMeshTest, SphereRefinesOnlyNearTheHorizonAndKeepsItsWinding)
{
    dynamic_array<SkyboxSphereVertex> uniform, sphere;
    BuildSkyboxSphereVertices(uniform, 0);
    BuildSkyboxSphereVertices(sphere);
    // An octahedron has 8 triangles and each subdivision makes 4 of one: 8 x 4 x 4 x 4 = 512
    // triangles, or 1536 vertices, since corners are not shared through an index buffer.
    ASSERT_EQ(1536u, uniform.size());
    ASSERT_GT(sphere.size(), uniform.size());
    ASSERT_EQ(0u, sphere.size() % 3);

    // Triangles above |y| 0.5 are the uniform ones, untouched.
    std::multiset<std::vector<Key>> high, highAfter;
    // A triangle is stored with its corners in order, so one that was kept but had its corners
    // rotated or swapped would also fail the comparison. The multiset catches duplicated
    // triangles, while the order of triangles in the mesh is free.
    for (uint64_t i = 0; i < uniform.size(); i += 3)
        if (MaxAbsY(&uniform[i]) > 0.5f)
            high.insert({KeyOf(uniform[i]), KeyOf(uniform[i + 1]), KeyOf(uniform[i + 2])});
    for (uint64_t i = 0; i < sphere.size(); i += 3)
        if (MaxAbsY(&sphere[i]) > 0.5f)
            highAfter.insert({KeyOf(sphere[i]), KeyOf(sphere[i + 1]), KeyOf(sphere[i + 2])});
    EXPECT_EQ(high, highAfter);

    // Horizontal edges are never split: no new vertex appears on the horizon.
    std::set<Key> horizon, horizonAfter;
    // A set is right here, because each horizon vertex appears once for every triangle that
    // touches it and refinement may change that number.
    for (const SkyboxSphereVertex& v : uniform)
        if (std::fabs(v.y) < 1e-6f)
            horizon.insert(KeyOf(v));
    for (const SkyboxSphereVertex& v : sphere)
        if (std::fabs(v.y) < 1e-6f)
            horizonAfter.insert(KeyOf(v));
    EXPECT_EQ(horizon, horizonAfter);

    for (uint64_t i = 0; i < sphere.size(); i += 3)
    {
        const SkyboxSphereVertex* t = &sphere[i];
        for (int k = 0; k < 3; ++k)
        {
            const Vector3f p(t[k].x, t[k].y, t[k].z);
            // New corners must be pushed out to the unit sphere; the plain midpoint of an edge
            // lies inside it.
            ASSERT_NEAR(1.0f, Magnitude(p), 1e-5f);
            ASSERT_EQ(0xFFFFFFFFu, t[k].color);
            ASSERT_EQ(p, Vector3f(t[k].u, t[k].v, t[k].w));
        }
        // Every triangle winds the same way as the octahedron's: its normal points inwards.
        const Vector3f a(t[0].x, t[0].y, t[0].z), b(t[1].x, t[1].y, t[1].z), c(t[2].x, t[2].y, t[2].z);
        // The corner sum a + b + c points from the centre out through the triangle, so a negative
        // dot product with the normal means that the normal points inwards.
        ASSERT_LT(Dot(Cross(b - a, c - a), a + b + c), 0.0f) << "triangle " << i / 3;
    }
}

TEST(SkyboxMeshTest, FaceTableAndInfiniteProjection)
{
    // The table holds six vertices per face, so face f begins at index 6 x f; the checks below use
    // 24 for face 4 and 30 for face 5.
    const SkyboxFaceVertex* v = GetSkyboxFaceVertices();
    // Face 0: (top-left, top-right, bottom-right), (top-left, bottom-right, bottom-left).
    const float expected[6][5] = {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0},
                                  {-1, 1, 1, 0, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(Vector3f(expected[k][0], expected[k][1], expected[k][2]), Vector3f(v[k].x, v[k].y, v[k].z));
        EXPECT_EQ(expected[k][3], v[k].u);
        EXPECT_EQ(expected[k][4], v[k].v);
    }
    // Face 5 lies at y = -1, face 4 at y = +1.
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(1.0f, v[24 + k].y);
        EXPECT_EQ(-1.0f, v[30 + k].y);
    }

    // The same near distance goes into both calls, because MakeSkyboxProjection is told the near
    // plane of the matrix it changes.
    Matrix4x4f p;
    p.SetPerspective(60, 1, 0.003f, 1000);
    MakeSkyboxProjection(p, 0.003f);
    // However far a point lies, it stays in front of the far plane.
    for (float distance : {1.0f, 1e4f, 1e7f})
    {
        // View space looks down -z, hence the negated distance. With the far plane exactly at
        // infinity the depth would be 1 - 2 x near / distance; at 1e7 that is 1 - 6e-10, which a
        // float rounds to 1. The strict comparison therefore needs a projection that stays
        // slightly below 1.
        Vector4f clip = p.MultiplyVector4(Vector4f(0, 0, -distance, 1));
        EXPECT_LT(clip.z / clip.w, 1.0f) << distance;
        EXPECT_GT(clip.z / clip.w, -1.0f) << distance;
    }
}

namespace
{
// A pass that paints one constant colour on both device levels.
std::string ColorPass(const char* color, const char* lightMode = nullptr)
{
    // Both stages share one text and are told apart by the VERTEX and FRAGMENT defines. That is
    // why the "fp" program further down carries nothing but the header for each level.
    std::string es3 = std::string("!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n") +
                      "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * "
                      "_glesVertex; }\n#endif\n#ifdef FRAGMENT\nout mediump vec4 fragColor;\nvoid main() { "
                      "fragColor = vec4(" +
                      color + "); }\n#endif\n";
    std::string es2 = std::string("!!GLES\n#ifdef VERTEX\nattribute highp vec4 _glesVertex;\n") +
                      "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * "
                      "_glesVertex; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(" +
                      color + "); }\n#endif\n";
    std::string t = "Pass {\n";
    // Without a light mode the tag block is left out altogether, which makes the pass an unlit one
    // for ShaderHasLitPass.
    if (lightMode)
        t += std::string("Tags { \"LightMode\"=\"") + lightMode + "\" }\n";
    // Nothing is culled, so the colour shows whichever way a triangle winds, and depth is not
    // written, so a later pass can paint over an earlier one at the same depth.
    return t + "ZWrite Off ZTest LEqual Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" { \"" + es3 +
           "\" } SubProgram \"gles \" { \"" + es2 +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n";
}

// Indexed by face, in step with kFacePixels. A pixel is read as RGBA with red in the top byte, so
// "1,1,0,1" comes back as 0xFFFF00FF.
const char* const kFaceColors[6] = {"1,0,0,1", "0,1,0,1", "0,0,1,1", "1,1,0,1", "0,1,1,1", "1,0,1,1"};
const uint32_t kFacePixels[6] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu, 0x00FFFFFFu, 0xFF00FFFFu};

// Gives each test a 32 x 32 headless device, a camera at near 0.3 and far 100, and an open frame.
// The fixture keeps every shader and material made through MakeMaterial and deletes them in
// TearDown.
class SkyboxGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This comes first because everything below needs the device; TearDown checks m_Gles again
        // for the case where there is none.
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        RegisterGLESDevice();
        InitShaderRuntime();
        RebuildSurvivingShaders();
        // Declarations cached for an earlier test's device may sit at this device's address.
        InvalidateMeshVertexDeclarations();
        GetGlobalShaderState().keywordWordCount = 2;
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 32, 32));
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_CameraObject = &go;
        m_Camera = go.QueryComponent<Camera>();
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        m_Gles->BeginFrame();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp returned early, and m_CameraObject would still
        // be null then.
        if (!m_Gles)
            return;
        m_Gles->EndFrame();
        // The skybox vertex buffers belong to this device and are kept across draws, so they have
        // to go while it still exists; the next test then builds its own on first use.
        ReleaseSkyboxMeshes();
        InvalidateMeshVertexDeclarations();
        DestroyGameObjectHierarchy(*m_CameraObject);
        CameraRegistry::Destroy();
        for (Object* o : m_Assets)
            DeleteObject(o);
    }
    // Wraps the given sub-shaders in a shader with no fallback, so the passes a test wrote are the
    // only ones that can be drawn. The returned material stays owned by the fixture.
    Velto::Material* MakeMaterial(const std::string& subShaders)
    {
        const std::string text = "Shader \"Test/Sky\" {\n" + subShaders + "Fallback Off\n}\n";
        Shader* shader = Shader::CreateFromText(text.c_str());
        m_Assets.push_back(shader);
        Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
        m_Assets.push_back(material);
        return material;
    }
    // Clears to black and draws the sky looking along the rotation's forward axis.
    uint32_t DrawLooking(Velto::Material* material, const Quaternionf& rotation)
    {
        // The rotation must be set before the view matrix is read from the camera below, or the
        // draw would use the previous direction.
        m_CameraObject->GetTransform().SetRotation(rotation);
        GfxDevice& device = m_Gles.Device();
        device.SetViewport(RectInt{0, 0, 32, 32});
        const float black[4] = {0, 0, 0, 1};
        // Depth is cleared to 1, the far plane, so the sky passes the LEqual test only if its own
        // depth does not exceed that.
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix().GetPtr());
        RenderSkyboxMaterial(material, *m_Camera);
        // The centre of the 32 x 32 viewport, where the camera's forward axis lands.
        return m_Gles.ReadPixel(16, 16);
    }
    int DrawCalls(Velto::Material* material)
    {
        // The device's counter runs on over several draws, so the difference is what this one draw
        // added.
        const int before = m_Gles.Device().GetFrameStats().drawCalls;
        DrawLooking(material, Quaternionf::identity());
        return m_Gles.Device().GetFrameStats().drawCalls - before;
    }

    GLESTestDevice m_Gles{32, 32};
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Object*> m_Assets;
};

// Degrees in, with yaw about y and pitch about x. Positive pitch looks down: Look(0, 90) faces -y
// and Look(0, -90) faces +y.
Quaternionf Look(float yawDegrees, float pitchDegrees)
{
    return EulerToQuaternion(Vector3f(pitchDegrees, yawDegrees, 0) * (3.14159265f / 180.0f));
}
} // namespace

TEST_F(SkyboxGLES, SixUnlitPassesPaintOneFaceEach)
{
    std::string passes;
    for (const char* color : kFaceColors)
        passes += ColorPass(color);
    Velto::Material* sky = MakeMaterial("SubShader {\n" + passes + "}\n");
    // The cube path depends on there being exactly six passes, so this is checked before the
    // colours.
    ASSERT_EQ(6, sky->GetPassCount());
    // Forward +z, back -z, right +x, left -x, up +y, down -y: faces 0 to 5.
    const Quaternionf looks[6] = {Look(0, 0), Look(180, 0), Look(90, 0), Look(-90, 0), Look(0, -90), Look(0, 90)};
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(kFacePixels[face], DrawLooking(sky, looks[face])) << "face " << face;
    // One draw call for each pass, faces out of view included: looking straight ahead still costs
    // all six.
    EXPECT_EQ(6, DrawCalls(sky));
}

TEST_F(SkyboxGLES, OtherMaterialsDrawTheSphereWithEveryAllowedPass)
{
    // One pass: the sphere covers every direction.
    Velto::Material* one = MakeMaterial("SubShader {\n" + ColorPass("0,1,0,1") + "}\n");
    // Ahead and then obliquely to the side and down: with one pass a cube could cover only one of
    // these directions.
    EXPECT_EQ(0x00FF00FFu, DrawLooking(one, Look(0, 0)));
    EXPECT_EQ(0x00FF00FFu, DrawLooking(one, Look(135, 40)));
    EXPECT_EQ(1, DrawCalls(one));

    // Five or seven passes: each allowed one draws the sphere; an additive pass is skipped.
    std::string five, seven;
    for (int i = 0; i < 5; ++i)
        five += ColorPass(kFaceColors[i]);
    // Seven passes, of which ForwardAdd is skipped and Vertex is allowed: 5 + 1 = 6 draw calls.
    seven = five + ColorPass("1,1,1,1", "ForwardAdd") + ColorPass("1,1,1,1", "Vertex");
    EXPECT_EQ(5, DrawCalls(MakeMaterial("SubShader {\n" + five + "}\n")));
    EXPECT_EQ(6, DrawCalls(MakeMaterial("SubShader {\n" + seven + "}\n")));

    // Six passes, but a lit pass in another sub-shader: the sphere, with the active sub-shader's passes.
    std::string six;
    for (const char* color : kFaceColors)
        six += ColorPass(color);
    // The first sub-shader alone would qualify for the cube, with six unlit passes. The
    // ForwardBase pass in the second one changes the choice for the whole shader, although that
    // pass is never drawn here.
    Velto::Material* lit =
        MakeMaterial("SubShader {\n" + six + "}\nSubShader {\n" + ColorPass("1,1,1,1", "ForwardBase") + "}\n");
    EXPECT_TRUE(ShaderHasLitPass(*lit->GetShader()));
    EXPECT_EQ(6, DrawCalls(lit));
    // This colour tells the two paths apart. As a cube, looking ahead would show face 0 in red; as
    // a sphere, all six passes cover the pixel and the last one, magenta, remains.
    EXPECT_EQ(kFacePixels[5], DrawLooking(lit, Look(0, 0))) << "the last pass draws over the others";
}

TEST_F(SkyboxGLES, PassesSeeNoSunAndTheDeviceMatricesComeBack)
{
    Velto::Material* sky = MakeMaterial("SubShader {\n" + ColorPass("0,0,1,1") + "}\n");
    GfxDevice& device = m_Gles.Device();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    int lightPos = -1, lightColor = -1;
    InitBuiltinShaderParamNames();
    ASSERT_TRUE(FindBuiltinVectorParam("_WorldSpaceLightPos0", &lightPos));
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", &lightColor));
    // Values that differ from the fallback, so that the checks below can pass only if the draw
    // overwrites them.
    values.SetVectorParam(lightPos, Vector4f(1, 2, 3, 4));
    values.SetVectorParam(lightColor, Vector4f(1, 1, 1, 1));

    DrawLooking(sky, Look(30, 10));
    // A pixel near a corner of the viewport: the sky has to fill the edges of the view as well as
    // the centre.
    EXPECT_EQ(0x0000FFFFu, m_Gles.ReadPixel(3, 29));
    // Setting the view resets the device's world matrix, so place one after it.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5, 6, 7));
    device.SetWorldMatrix(world.GetPtr());
    RenderSkyboxMaterial(sky, *m_Camera);
    // There is no light in the scene, so the passes get the fallback direction and black. Unlike
    // the matrices, these values are left in place after the draw.
    EXPECT_EQ(Vector4f(0, 0, -1, 0), values.GetVectorParam(lightPos));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(lightColor));
    // The draw needs a world matrix centred on the camera and a projection of its own, so both
    // must be put back for whatever is drawn next.
    EXPECT_EQ(world.GetPosition(), device.GetWorldMatrix().GetPosition());
    EXPECT_EQ(m_Camera->GetProjectionMatrix().Get(2, 2), device.GetProjectionMatrix().Get(2, 2));

    // A null material draws nothing.
    const int before = device.GetFrameStats().drawCalls;
    RenderSkyboxMaterial(nullptr, *m_Camera);
    EXPECT_EQ(before, device.GetFrameStats().drawCalls);
}

TEST_F(SkyboxGLES, StereoKeepsTheProjectionAndScalesTheSphereInsideTheFarPlane)
{
    Velto::Material* sky = MakeMaterial("SubShader {\n" + ColorPass("0,0,1,1") + "}\n");
    GfxDevice& device = m_Gles.Device();
    Matrix4x4f eye;
    // Set on the device alone, as a stereo eye's projection is, while the camera keeps its own.
    eye.SetPerspective(50, 1, 0.3f, 100);
    device.SetProjectionMatrix(eye);
    m_CameraObject->GetTransform().SetPosition(Vector3f(1, 2, 3));
    RenderSkyboxMaterial(sky, *m_Camera, true);
    // Elements (2, 2) and (2, 3) hold the near and far planes, so they would change if the far
    // plane were moved to infinity.
    EXPECT_EQ(eye.Get(2, 2), device.GetProjectionMatrix().Get(2, 2));
    EXPECT_EQ(eye.Get(2, 3), device.GetProjectionMatrix().Get(2, 3));
    const Matrix4x4f stereo = GetSkyboxWorldMatrix(*m_Camera, true);
    EXPECT_EQ(Vector3f(1, 2, 3), stereo.GetPosition());
    // 0.99 x 100 / sqrt(3) is about 57.2. The eye's projection still clips at 100, so the mesh has
    // to fit between the near and far planes.
    EXPECT_NEAR(99.0f / std::sqrt(3.0f), stereo.Get(0, 0), 1e-3f);
    EXPECT_NEAR(99.0f / std::sqrt(3.0f), stereo.Get(2, 2), 1e-3f);
    // 10 x 100 = 1000 lies well beyond the far plane, which works because the projection without
    // stereo has its far plane at infinity.
    EXPECT_NEAR(1000.0f, GetSkyboxWorldMatrix(*m_Camera, false).Get(1, 1), 1e-3f);
}

TEST_F(SkyboxGLES, SkyboxComponentGivesTheCameraItsMaterial)
{
    Velto::Material* sky = MakeMaterial("SubShader {\n" + ColorPass("0,0,1,1") + "}\n");
    // Null is expected in three separate cases in this test: no component, a component without a
    // material, and a disabled component that has one.
    EXPECT_EQ(nullptr, GetSkyboxComponentMaterial(*m_Camera));
    Skybox* skybox =
        static_cast<Skybox*>(GameObject::AddComponentByClassID(*m_CameraObject, Skybox::kClassID, nullptr));
    ASSERT_NE(nullptr, skybox);
    EXPECT_EQ(nullptr, GetSkyboxComponentMaterial(*m_Camera)) << "no material yet";
    skybox->SetMaterial(sky);
    EXPECT_EQ(sky, GetSkyboxComponentMaterial(*m_Camera));
    skybox->SetEnabled(false);
    EXPECT_EQ(nullptr, GetSkyboxComponentMaterial(*m_Camera));
}

TEST_F(SkyboxGLES, CameraWithSkyboxClearDrawsItsOwnSkyBehindTheScene)
{
    Velto::Material* sky = MakeMaterial("SubShader {\n" + ColorPass("0,1,1,1") + "}\n");
    Skybox* skybox =
        static_cast<Skybox*>(GameObject::AddComponentByClassID(*m_CameraObject, Skybox::kClassID, nullptr));
    ASSERT_NE(nullptr, skybox);
    skybox->SetMaterial(sky);
    // The sky is cyan and the background red, so the pixels show which of the two filled the
    // screen.
    m_Camera->SetClearFlags(Camera::kSkybox);
    m_Camera->SetBackgroundColor(ColorRGBA(1, 0, 0, 1));
    {
        // The culling results live in their own scope, so each render starts from a fresh cull.
        CameraCullingResults results;
        m_Camera->CullWithOwnSettings(results);
        m_Camera->Render(results);
    }
    EXPECT_EQ(0x00FFFFFFu, m_Gles.ReadPixel(16, 16));
    // The opposite test to the centre pixel: the sky also has to reach the very corner of the
    // window.
    EXPECT_EQ(0x00FFFFFFu, m_Gles.ReadPixel(0, 31));

    // Any other clear draws no sky.
    m_Camera->SetClearFlags(Camera::kSolidColor);
    {
        CameraCullingResults results;
        m_Camera->CullWithOwnSettings(results);
        m_Camera->Render(results);
    }
    // The component and its material are still there and enabled; the clear flags alone keep the
    // sky from being drawn.
    EXPECT_EQ(0xFF0000FFu, m_Gles.ReadPixel(16, 16));
}
