// Render queues and the forward loop on the headless OpenGL ES device: which entries a camera's
// visible renderers make, the order passes are drawn in, the pixels that order leaves, and the
// per-object helpers the loops call between draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Deferred/DeferredLightingRenderLoop.h"
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/Forward/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/RenderLoops/GrabPass.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Program text for both device levels, colour from _Color.
std::string Stage(bool es3)
{
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n" : "!!GLES\n#define IN attribute\n";
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
         "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp vec4 _Color;\n";
    t += es3 ? "out mediump vec4 fragColor;\nvoid main() { fragColor = _Color; }\n"
             : "void main() { gl_FragColor = _Color; }\n";
    return t + "#endif\n";
}

std::string Programs()
{
    return "Program \"vp\" { SubProgram \"gles3 \" { \"" + Stage(true) + "\" } SubProgram \"gles \" { \"" +
           Stage(false) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
}

// A pass with a light mode and a colour (the property default is overridden per material).
std::string Pass(const char* lightMode, const char* state, const char* color = nullptr)
{
    std::string t = "Pass {\n";
    if (lightMode)
        t += std::string("Tags { \"LightMode\"=\"") + lightMode + "\" }\n";
    t += state;
    if (color)
        t += std::string("\n") + color + "\n";
    return t + Programs() + "}\n";
}

std::string ShaderText(const char* name, const char* tags, const std::string& passes)
{
    return std::string("Shader \"") + name + "\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n" +
           "SubShader {\nTags { " + tags + " }\n" + passes + "}\nFallback Off\n}\n";
}

std::vector<int>& DrawLog()
{
    static std::vector<int> s_Log;
    return s_Log;
}

// A unit quad (x, y in -0.5..0.5) placed by its world matrix; records its id on each draw.
class QuadRenderer : public BaseRenderer
{
public:
    QuadRenderer(int id, const Vector3f& position, std::vector<int32_t> materials)
        : BaseRenderer(kRendererMesh), m_ID(id), m_Materials(std::move(materials))
    {
        m_TransformInfo.worldMatrix.SetTranslate(position);
        m_TransformInfo.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.01f));
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.01f));
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const ShaderChannelBindings& channels) override
    {
        DrawLog().push_back(m_ID);
        GfxDevice& device = *GetGfxDevice();
        if (s_VB == nullptr)
            return;
        VertexStreamSource stream = {s_VB, 12};
        DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
        device.DrawBuffers(s_IB, &stream, 1, &range, 1, s_Declaration, channels);
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    int32_t GetMaterialID(int i) const override { return m_Materials[size_t(i)]; }
    void UpdateTransformInfo() override {}

    static void CreateGeometry(GfxDevice& device)
    {
        const float quad[12] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
        s_VB = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(s_VB, 0, 0, sizeof(quad), quad, 0);
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        s_IB = device.CreateIndexBuffer();
        device.UpdateIndexBuffer(s_IB, 0, 0, sizeof(indices), indices, 0);
        VertexChannelLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        s_Declaration = device.GetVertexDeclaration(layout);
    }
    static void DestroyGeometry(GfxDevice& device)
    {
        if (s_VB)
            device.DeleteVertexBuffer(s_VB);
        if (s_IB)
            device.DeleteIndexBuffer(s_IB);
        s_VB = nullptr;
        s_IB = nullptr;
        s_Declaration = nullptr;
    }

    // Places the quad with a uniform scale.
    void Place(const Vector3f& position, float scale)
    {
        m_TransformInfo.worldMatrix.SetTranslate(position);
        for (int i = 0; i < 3; ++i)
            m_TransformInfo.worldMatrix.Get(i, i) = scale;
        m_TransformInfo.worldAABB = AABB(position, Vector3f(0.5f * scale, 0.5f * scale, 0.01f));
    }
    // Any placement; the bounds are the caller's.
    void Place(const Matrix4x4f& world, const AABB& bounds)
    {
        m_TransformInfo.worldMatrix = world;
        m_TransformInfo.worldAABB = bounds;
    }

    int m_ID;
    std::vector<int32_t> m_Materials;
    static VertexBuffer* s_VB;
    static IndexBuffer* s_IB;
    static VertexDeclaration* s_Declaration;
};
VertexBuffer* QuadRenderer::s_VB = nullptr;
IndexBuffer* QuadRenderer::s_IB = nullptr;
VertexDeclaration* QuadRenderer::s_Declaration = nullptr;

const char* const kOpaqueState = "ZWrite On ZTest LEqual Cull Off\n";
const char* const kBlendState = "ZWrite Off ZTest LEqual Cull Off Blend SrcAlpha OneMinusSrcAlpha\n";

// Built shaders keep the states of the device they were built on: one device for the whole
// program, made on first use.
GLESTestDevice* SharedDevice()
{
    static std::unique_ptr<GLESTestDevice> s_Device;
    static bool s_Tried = false;
    if (!s_Tried)
    {
        s_Tried = true;
        s_Device = std::make_unique<GLESTestDevice>(32, 32, 3, false);
        if (!*s_Device)
            s_Device.reset();
        else
        {
            RegisterGLESDevice();
            InitShaderRuntime();
            QuadRenderer::CreateGeometry(s_Device->Device());
        }
    }
    return s_Device.get();
}

class RenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_GLES = SharedDevice();
        VELTO_REQUIRE_GL(m_GLES != nullptr, "no headless EGL context");
        m_Previous = GetUncheckedGfxDevice();
        SetRealGfxDevice(&m_GLES->Device());
        SetGfxDevice(&m_GLES->Device());
        GetGlobalShaderState().keywordWordCount = 2;
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 32, 32));
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_CameraObject = &go;
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        m_Camera = go.QueryComponent<Camera>();
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(1.0f);
        m_Camera->SetClearFlags(Camera::kSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        DrawLog().clear();
        m_GLES->Device().BeginFrame();
    }
    void TearDown() override
    {
        if (m_GLES == nullptr)
            return;
        m_GLES->Device().EndFrame();
        RendererScene& scene = GetRendererScene();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        m_Renderers.clear();
        DestroyGameObjectHierarchy(*m_CameraObject);
        CameraRegistry::Destroy();
        for (Object* o : m_Assets)
            DeleteObject(o);
        // Pooled temporaries (filters, grabs, shadow maps) and the materials the frame made for
        // its built-in passes go while their device is there.
        ReleaseBlitCopyMaterial();
        ReleaseScreenSpaceShadowMaterial();
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseAll();
        SetGfxDevice(m_Previous);
        SetRealGfxDevice(m_Previous);
    }

    Shader& MakeShader(const std::string& text)
    {
        Shader* shader = Shader::CreateFromText(text.c_str());
        m_Assets.push_back(shader);
        return *shader;
    }
    Velto::Material& MakeMaterial(Shader& shader, const ColorRGBA& color, int queue = -1)
    {
        Velto::Material* m = Velto::Material::CreateMaterial(&shader, 0);
        m->SetColor(FastPropertyName("_Color"), color);
        m->SetCustomRenderQueue(queue);
        m_Assets.push_back(m);
        return *m;
    }
    Shader& Opaque() { return m_Opaque ? *m_Opaque : *(m_Opaque = &MakeShader(ShaderText("Test/Opaque", "\"Queue\"=\"Geometry\"", Pass(nullptr, kOpaqueState)))); }
    Shader& Transparent()
    {
        return m_Transparent ? *m_Transparent
                             : *(m_Transparent = &MakeShader(ShaderText("Test/Transparent", "\"Queue\"=\"Transparent\"",
                                                                        Pass(nullptr, kBlendState))));
    }
    QuadRenderer& Add(int id, const Vector3f& position, std::vector<int32_t> materials)
    {
        m_Renderers.push_back(std::make_unique<QuadRenderer>(id, position, std::move(materials)));
        GetRendererScene().AddRenderer(m_Renderers.back().get());
        return *m_Renderers.back();
    }
    // Culls and draws the camera as Camera::Render does around the loop.
    void RenderCamera(Shader* replacement = nullptr)
    {
        CameraCullingResults results;
        m_Camera->Cull(results);
        results.replacementShader = replacement;
        GfxDevice& device = m_GLES->Device();
        device.SetViewport(RectInt{0, 0, 32, 32});
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix().GetPtr());
        DoRenderLoop(*m_Camera, results);
    }
    RenderLoop& BuildQueues()
    {
        CameraCullingResults results;
        m_Camera->Cull(results);
        RenderLoop& loop = GetCurrentRenderLoop();
        PrepareRenderLoop(loop, *m_Camera, false, m_Replacement, m_ReplacementTag);
        BuildRenderQueues(loop, results);
        return loop;
    }
    uint32_t Pixel(int x, int y) const { return m_GLES->ReadPixel(x, y); }

    GLESTestDevice* m_GLES = nullptr;
    GfxDevice* m_Previous = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Shader* m_Opaque = nullptr;
    Shader* m_Transparent = nullptr;
    Shader* m_Replacement = nullptr;
    int32_t m_ReplacementTag = -1;
    std::vector<std::unique_ptr<QuadRenderer>> m_Renderers;
    std::vector<Object*> m_Assets;
};

uint8_t Channel(uint32_t rgba, int shift) { return uint8_t(rgba >> shift); }

// Light type 0 spot, 1 directional, 2 point; render mode 1 important.
GameObject& MakeLight(int type, const Vector3f& position, float range, int renderMode)
{
    GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    go.GetTransform().SetPosition(position);
    Light& light = *go.QueryComponent<Light>();
    light.m_Type = type;
    light.m_Range = range;
    light.m_RenderMode = renderMode;
    light.Precalc();
    return go;
}
} // namespace

TEST_F(RenderLoopTest, QueuesSplitAtOpaqueEndAndEverySlotMakesAnEntry)
{
    Velto::Material& q2500 = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1), 2500);
    Velto::Material& q2501 = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1), 2501);
    Velto::Material& plain = MakeMaterial(Opaque(), ColorRGBA(0, 0, 1, 1));
    Add(1, Vector3f(0, 0, 0), {q2500.GetInstanceID(), q2501.GetInstanceID(), plain.GetInstanceID()});
    QuadRenderer& shadowsOnly = Add(2, Vector3f(0, 0, 1), {plain.GetInstanceID()});
    shadowsOnly.m_CastShadows = 3;
    QuadRenderer& noMaterial = Add(3, Vector3f(0, 0, 2), {0});
    noMaterial.SetSortingLayerAndOrder(0, -1);

    RenderLoop& loop = BuildQueues();
    ASSERT_EQ(loop.opaque.size(), 3u);
    ASSERT_EQ(loop.transparent.size(), 1u);
    EXPECT_EQ(loop.opaque[0].queue, 2500);
    EXPECT_EQ(loop.opaque[0].materialSlot, 0);
    EXPECT_EQ(loop.opaque[1].materialSlot, 2);
    EXPECT_EQ(loop.opaque[1].queue, 2000);
    EXPECT_EQ(loop.transparent[0].queue, 2501);
    EXPECT_EQ(loop.transparent[0].materialSlot, 1);
    // An empty slot draws with the default material; a negative order sorts below order 0.
    EXPECT_EQ(loop.opaque[2].material, Velto::Material::GetDefault());
    EXPECT_LT(loop.opaque[2].sortingLayerKey, loop.opaque[0].sortingLayerKey);
    EXPECT_EQ(loop.opaque[2].sortingLayerKey, 0x80007FFFu);
    // Orthographic: the sort distance is the view-space z of the bounds centre (larger is nearer).
    EXPECT_FLOAT_EQ(loop.opaque[0].sortDistance, -10.0f);
    EXPECT_FLOAT_EQ(loop.opaque[0].viewDepth, 10.0f);
    EXPECT_EQ(loop.opaque[0].GetSubShaderIndex(), -1);
}

TEST_F(RenderLoopTest, TransparencySortModeChoosesViewDepthOrSquaredDistance)
{
    Velto::Material& m = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f));
    Add(1, Vector3f(0, 0, 1.2f), {m.GetInstanceID()});  // view depth 11.2, squared distance 125.44
    Add(2, Vector3f(3, 0, 1), {m.GetInstanceID()});     // view depth 11, squared distance 130
    struct Case
    {
        bool orthographic;
        int mode;
        bool byViewDepth;
    };
    for (const Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{true, 1, false}, Case{false, 2, true}})
    {
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetFov(90.0f);
        m_Camera->SetOrthographicSize(5.0f);
        m_Camera->SetTransparencySortMode(c.mode);
        RenderLoop& loop = BuildQueues();
        ASSERT_EQ(loop.transparent.size(), 2u);
        EXPECT_EQ(loop.sortByViewDepth, c.byViewDepth) << c.orthographic << " mode " << c.mode;
        if (c.byViewDepth)
            EXPECT_NEAR(loop.transparent[1].sortDistance, -11.0f, 1e-4f);
        else
            EXPECT_NEAR(loop.transparent[1].sortDistance, -130.0f, 1e-3f);
        // Back to front: the farther of the two by the chosen measure first.
        std::vector<ForwardPass> passes = {ForwardPass::Make(0, 0, 0, true, false), ForwardPass::Make(1, 0, 0, true, false)};
        std::sort(passes.begin(), passes.end(), ForwardTransparentLess{loop.transparent});
        EXPECT_EQ(passes[0].EntryIndex(), c.byViewDepth ? 0 : 1);
    }
}

TEST_F(RenderLoopTest, OpaqueDrawsFrontToBackByBucketThenGroupsByMaterial)
{
    Velto::Material* a = &MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material* b = &MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    // "red" sorts first by instance identifier.
    if (a->GetInstanceID() > b->GetInstanceID())
        std::swap(a, b);
    a->SetColor(FastPropertyName("_Color"), ColorRGBA(1, 0, 0, 1));
    b->SetColor(FastPropertyName("_Color"), ColorRGBA(0, 1, 0, 1));
    Velto::Material& red = *a;
    Velto::Material& green = *b;
    // Camera at z = -10: distances 10.5 to 11 share a bucket (a factor of four wide), 70 is farther.
    Add(1, Vector3f(0, 0, 60), {red.GetInstanceID()});     // far bucket
    Add(2, Vector3f(0, 0, 1), {red.GetInstanceID()});      // near bucket, farther
    Add(3, Vector3f(0, 0, 0.5f), {green.GetInstanceID()}); // near bucket, nearest
    Add(4, Vector3f(0, 0, 0.75f), {red.GetInstanceID()});

    RenderCamera();
    // Within the near bucket the red material's objects go together (nearer first), then green.
    EXPECT_EQ(DrawLog(), (std::vector<int>{4, 2, 3, 1}));
    // The depth test leaves the nearest quad on top whatever the order.
    EXPECT_EQ(Pixel(16, 16), 0x00FF00FFu);
    EXPECT_EQ(Pixel(1, 1), 0x000000FFu) << "cleared to the background";
}

TEST_F(RenderLoopTest, TransparentDrawsBackToFrontAfterOpaque)
{
    Velto::Material& halfRed = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f));
    Velto::Material& halfGreen = MakeMaterial(Transparent(), ColorRGBA(0, 1, 0, 0.5f));
    Velto::Material& blue = MakeMaterial(Opaque(), ColorRGBA(0, 0, 1, 1));
    Add(1, Vector3f(0, 0, 0), {halfRed.GetInstanceID()});   // nearest
    Add(2, Vector3f(0, 0, 1), {halfGreen.GetInstanceID()}); // behind it
    Add(3, Vector3f(0.5f, 0.5f, 5), {blue.GetInstanceID()}); // opaque, behind both

    RenderCamera();
    EXPECT_EQ(DrawLog(), (std::vector<int>{3, 2, 1}));
    // Green under red: red * 0.5 + green * 0.25.
    const uint32_t both = Pixel(12, 12);
    EXPECT_NEAR(Channel(both, 24), 128, 3);
    EXPECT_NEAR(Channel(both, 16), 64, 3);
    EXPECT_EQ(Channel(both, 8), 0);
    // Where the opaque quad shows through both.
    const uint32_t overBlue = Pixel(20, 20);
    EXPECT_NEAR(Channel(overBlue, 8), 64, 3);
}

// Passes whose keys already ascend are drawn as they come; one out of place anywhere makes the
// whole list sorted.
TEST_F(RenderLoopTest, TransparentPassesAlreadyInOrderStayAndOneOutOfPlaceIsSorted)
{
    Velto::Material& half = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f));
    const struct
    {
        std::vector<float> depths;
        std::vector<int> drawn;
    } cases[] = {
        {{0, 0, 0, 0}, {1, 2, 3, 4}},          // one depth: the entries' order
        {{3, 2, 1, 0}, {1, 2, 3, 4}},          // far to near as added
        {{3, 2, 1, 5}, {4, 1, 2, 3}},          // the last one is the farthest
        {{0, 3, 2, 1}, {2, 3, 4, 1}},          // the first one is the nearest
        {{1, 1, 0, 1}, {1, 2, 4, 3}},          // equal depths keep their order around a nearer one
    };
    for (const auto& c : cases)
    {
        DrawLog().clear();
        RendererScene& scene = GetRendererScene();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        m_Renderers.clear();
        for (size_t i = 0; i < c.depths.size(); ++i)
            Add(int(i) + 1, Vector3f(0, 0, c.depths[i]), {half.GetInstanceID()});
        RenderCamera();
        EXPECT_EQ(DrawLog(), c.drawn) << "depths " << ::testing::PrintToString(c.depths);
    }
}

TEST_F(RenderLoopTest, EqualDrawStatesShareOneSetUp)
{
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material& green = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {red.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0, 0), {red.GetInstanceID()});
    Add(3, Vector3f(0, 0, 3), {green.GetInstanceID()});
    GfxDevice& device = m_GLES->Device();
    const int setPassBefore = device.GetFrameStats().setPassCalls;
    RenderCamera();
    EXPECT_EQ(DrawLog().size(), 3u);
    EXPECT_EQ(device.GetFrameStats().setPassCalls - setPassBefore, 2) << "one set-up per material";
    EXPECT_EQ(Pixel(8, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(24, 16), 0xFF0000FFu);
}

TEST_F(RenderLoopTest, SpritesDrawWithTheirOwnTintTextureAndSpriteEachFrame)
{
    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    ASSERT_NE(text, nullptr);
    Velto::Material& material = MakeMaterial(MakeShader(text), ColorRGBA(1, 1, 1, 1));
    auto texture = [&](uint8_t value) {
        Texture2D* t = Object::Produce<Texture2D>(MemoryLabel::Texture);
        m_Assets.push_back(t);
        t->Reset();
        t->InitTexture(1, 1, kTexFormatRGBA32);
        memset(t->GetTextureData()->GetData(), value, 3);
        t->GetTextureData()->GetData()[3] = 255;
        t->Apply(false, false);
        return t;
    };
    auto sprite = [&](Texture2D* t) {
        Sprite* s = Object::Produce<Sprite>();
        SpriteRenderData& rd = s->GetRenderData();
        const float h = 0.25f;
        rd.vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                       SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
        rd.indices = {0, 1, 2, 2, 1, 3};
        rd.texture = t;
        return s;
    };
    Texture2D* white = texture(255);
    Texture2D* black = texture(0);
    Sprite* left = sprite(white);
    Sprite* middle = sprite(white);
    Sprite* right = sprite(black);
    m_Assets.push_back(middle);
    m_Assets.push_back(right);
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(-0.6f + 0.6f * float(i), 0, 0));
        SpriteRenderer& r = *go.QueryComponent<SpriteRenderer>();
        r.SetMaterialCount(1);
        r.SetMaterial(material.GetInstanceID(), 0);
        r.SetSprite(i == 0 ? left : i == 1 ? middle : right);
        renderers.push_back(&r);
    }
    renderers[0]->SetColor(ColorRGBA(1, 0, 0, 1));
    renderers[1]->SetColor(ColorRGBA(0, 1, 0, 1));
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    FlushRendererUpdates();

    // The two white sprites share a batch with their own tints; the black one has a texture of
    // its own, so it is not drawn with theirs.
    RenderCamera();
    EXPECT_EQ(Pixel(6, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(16, 16), 0x00FF00FFu);
    EXPECT_EQ(Pixel(26, 16), 0x000000FFu);
    EXPECT_EQ(Pixel(16, 28), 0x0000FFFFu);

    // A tint set and a sprite destroyed since the last frame.
    renderers[1]->SetColor(ColorRGBA(1, 1, 1, 1));
    const int32_t leftID = left->GetInstanceID();
    DeleteObject(left);
    ASSERT_EQ(PPtr<Sprite>(leftID).Get(), nullptr);
    RenderCamera();
    EXPECT_EQ(Pixel(6, 16), 0x0000FFFFu) << "no sprite, nothing drawn";
    EXPECT_EQ(Pixel(16, 16), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(26, 16), 0x000000FFu);
    for (GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
}

namespace
{
// What a sprite renderer does when sent OnWillRenderObject (nothing without it).
std::function<void(SpriteRenderer&)> g_WillRenderObject;
void SendWillRenderObjectToTest(Object* receiver, int, MessageData&)
{
    if (g_WillRenderObject)
        g_WillRenderObject(*static_cast<SpriteRenderer*>(receiver));
}
} // namespace

void RegisterRenderLoopTestMessageHandlers()
{
    GameObject::RegisterMessageHandler(SpriteRenderer::kClassID, kOnWillRenderObject, &SendWillRenderObjectToTest, 0);
}

// OnWillRenderObject is sent after the visible renderers are gathered: what its receivers change,
// there or in any other renderer, is what the frame culls and draws.
TEST_F(RenderLoopTest, ChangesMadeInOnWillRenderObjectReachTheFrame)
{
    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    ASSERT_NE(text, nullptr);
    Velto::Material& material = MakeMaterial(MakeShader(text), ColorRGBA(1, 1, 1, 1));
    Sprite* sprite = Object::Produce<Sprite>();
    m_Assets.push_back(sprite);
    const float h = 0.1f;
    sprite->GetRenderData().vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                                        SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
    sprite->GetRenderData().indices = {0, 1, 2, 2, 1, 3};
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 2; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(-0.5f + float(i), 0, 0));
        SpriteRenderer& r = *go.QueryComponent<SpriteRenderer>();
        r.SetMaterialCount(1);
        r.SetMaterial(material.GetInstanceID(), 0);
        r.SetSprite(sprite);
        renderers.push_back(&r);
    }
    FlushRendererUpdates();
    BuildQueues();  // every record current
    RendererScene& scene = GetRendererScene();
    scene.SetNeedsWillRender(renderers[0]->GetSceneHandle(), true);
    int sent = 0;
    g_WillRenderObject = [&](SpriteRenderer& r) {
        ++sent;
        r.GetGameObject().GetTransform().SetPosition(Vector3f(-0.25f, 0.5f, 2));
        renderers[1]->SetColor(ColorRGBA(0, 1, 0, 1));
        renderers[1]->GetGameObject().GetTransform().SetPosition(Vector3f(0.75f, -0.5f, 1));
    };
    CameraCullingResults results;
    m_Camera->Cull(results);
    g_WillRenderObject = nullptr;
    scene.SetNeedsWillRender(renderers[0]->GetSceneHandle(), false);
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(results.visible.size(), 2u);
    const Vector3f moved[2] = {Vector3f(-0.25f, 0.5f, 2), Vector3f(0.75f, -0.5f, 1)};
    for (const VisibleNode& node : results.visible)
    {
        const int i = node.renderer == renderers[0] ? 0 : 1;
        EXPECT_EQ(node.renderer, renderers[i]);
        EXPECT_EQ(node.transform.worldMatrix.GetPosition(), moved[i]);
    }
    RenderLoop& loop = GetCurrentRenderLoop();
    PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
    BuildRenderQueues(loop, results);
    ASSERT_EQ(loop.transparent.size(), 2u);
    const RenderQueueEntry& green = loop.transparent[loop.transparent[0].renderer == renderers[1] ? 0 : 1];
    ASSERT_EQ(green.renderer, renderers[1]);
    EXPECT_EQ(green.instanceValues.value, ColorRGBA(0, 1, 0, 1).ToColorRGBA32().GetUInt32());
    for (GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
}

// Sprite renderers' entries come from their scene records while those are current. Whatever
// changed since the last frame, or between the cull and the queues (a pre-render script), the
// entries equal those read from the renderers themselves.
TEST_F(RenderLoopTest, SpriteEntriesFromSceneRecordsEqualThoseReadFromTheRenderers)
{
    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    ASSERT_NE(text, nullptr);
    Shader& spriteShader = MakeShader(text);
    Velto::Material& material = MakeMaterial(spriteShader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& other = MakeMaterial(spriteShader, ColorRGBA(1, 1, 1, 1), 3100);
    std::vector<Sprite*> sprites;
    for (float h : {0.1f, 0.2f})
    {
        Sprite* s = Object::Produce<Sprite>();
        m_Assets.push_back(s);
        s->GetRenderData().vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)},
                                       SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                                       SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)},
                                       SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
        s->GetRenderData().indices = {0, 1, 2, 2, 1, 3};
        sprites.push_back(s);
    }
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(-0.5f + 0.5f * float(i), 0, float(i)));
        SpriteRenderer& r = *go.QueryComponent<SpriteRenderer>();
        r.SetMaterialCount(1);
        r.SetMaterial(material.GetInstanceID(), 0);
        r.SetSprite(sprites[0]);
        renderers.push_back(&r);
    }
    FlushRendererUpdates();
    SpriteRenderer& r = *renderers[1];

    struct Entry
    {
        RenderQueueEntry entry;
        TransformInfo transform;
    };
    auto entries = [](const RenderLoop& loop) {
        std::vector<Entry> out;
        for (const std::vector<RenderQueueEntry>* list : {&loop.opaque, &loop.transparent})
            for (const RenderQueueEntry& e : *list)
                out.push_back({e, *e.transform});
        return out;
    };
    // The entries read from the renderers: results without visible nodes list the scene's nodes.
    auto readEntries = [&] {
        CameraCullingResults results;
        for (int i = 0; i < GetRendererScene().GetDynamicCount(); ++i)
            results.visibleDynamic.push_back(i);
        RenderLoop& loop = GetCurrentRenderLoop();
        PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
        BuildRenderQueues(loop, results);
        return entries(loop);
    };
    auto expectEqual = [](const std::vector<Entry>& a, const std::vector<Entry>& b, bool placement, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const RenderQueueEntry &x = a[i].entry, &y = b[i].entry;
            EXPECT_EQ(x.renderer, y.renderer) << what;
            EXPECT_EQ(x.material, y.material) << what;
            EXPECT_EQ(x.shader, y.shader) << what;
            EXPECT_EQ(x.queue, y.queue) << what;
            EXPECT_EQ(x.subsetIndex, y.subsetIndex) << what;
            EXPECT_EQ(x.subShaderAndMirror, y.subShaderAndMirror) << what;
            EXPECT_EQ(x.lightmapIndices, y.lightmapIndices) << what;
            EXPECT_EQ(x.sortingLayerKey, y.sortingLayerKey) << what;
            EXPECT_EQ(x.propertyBlockHash, y.propertyBlockHash) << what;
            EXPECT_EQ(x.rendererFlags, y.rendererFlags) << what;
            EXPECT_EQ(x.instanceValues.objectID, y.instanceValues.objectID) << what;
            EXPECT_EQ(x.instanceValues.value, y.instanceValues.value) << what;
            if (!placement)
                continue;
            EXPECT_EQ(x.sortDistance, y.sortDistance) << what;
            EXPECT_EQ(a[i].transform.worldAABB, b[i].transform.worldAABB) << what;
            EXPECT_EQ(memcmp(&a[i].transform.worldMatrix, &b[i].transform.worldMatrix, sizeof(Matrix4x4f)), 0) << what;
        }
    };

    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"nothing", [] {}},
        {"tint", [&] { r.SetColor(ColorRGBA(0.25f, 0.5f, 1, 1)); }},
        {"sprite", [&] { r.SetSprite(sprites[1]); }},
        {"material of another queue", [&] { r.SetMaterial(other.GetInstanceID(), 0); }},
        {"sorting order", [&] { r.SetSortingOrder(-2); }},
        {"lightmap", [&] { r.SetLightmapIndex(1, 1); }},
        {"property value",
         [&] {
             ShaderPropertyBlock& block = r.GetOrCreatePropertyBlock();
             block.SetFloat(FastPropertyName("_Fade"), 0.25f);
             block.ComputeHash();
         }},
        {"placement", [&] { r.GetGameObject().GetTransform().SetPosition(Vector3f(0.25f, 0.25f, 4)); }},
    };
    for (bool midFrame : {false, true})
        for (const auto& c : changes)
        {
            // A frame that leaves every record current.
            BuildQueues();
            CameraCullingResults results;
            if (!midFrame)
                c.change();
            m_Camera->Cull(results);
            if (midFrame)
                c.change();
            RenderLoop& loop = GetCurrentRenderLoop();
            PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
            BuildRenderQueues(loop, results);
            const std::vector<Entry> fromRecords = entries(loop);
            // A change after the cull reaches the queues; the placement stays the one culled.
            expectEqual(fromRecords, readEntries(), !midFrame, c.what);
        }
    for (GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
}

TEST_F(RenderLoopTest, VertexLitOnlyShaderDrawsThePassOfItsLightmapState)
{
    // White material: the "Vertex" pass writes red only, the "VertexLM" pass green only.
    Shader& shader = MakeShader(ShaderText("Test/VertexLit", "\"Queue\"=\"Geometry\"",
                                           Pass("Vertex", kOpaqueState, "ColorMask R") +
                                               Pass("VertexLM", kOpaqueState, "ColorMask G")));
    Prismor::ShaderData* data = shader.GetShaderData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->pathSubShader[kRenderPathForward], -1);
    Velto::Material& white = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {white.GetInstanceID()});
    QuadRenderer& lightmapped = Add(2, Vector3f(0.5f, 0, 0), {white.GetInstanceID()});
    lightmapped.m_LightmapIndex = 0;
    RenderCamera();
    // One pass each: the unlit object its "Vertex" pass, the lightmapped one its "VertexLM" pass.
    EXPECT_EQ(DrawLog().size(), 2u);
    EXPECT_EQ(Pixel(8, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(24, 16), 0x00FF00FFu);
    RenderLoop& loop = GetCurrentRenderLoop();
    ASSERT_EQ(loop.opaque.size(), 2u);
    for (const RenderQueueEntry& e : loop.opaque)
        EXPECT_GE(e.GetSubShaderIndex(), 0) << "the chosen sub-shader is kept in the entry";
}

TEST_F(RenderLoopTest, SoftVegetationPassIsDroppedWhileTheQualityLevelHasItOff)
{
    Shader& shader = MakeShader(ShaderText("Test/Vegetation", "\"Queue\"=\"Geometry\"",
                                           Pass(nullptr, kOpaqueState) +
                                               Pass(nullptr, "Tags { \"RequireOptions\"=\"SoftVegetation\" }\n"
                                                             "ZWrite Off Cull Off Blend One One\n")));
    Velto::Material& material = MakeMaterial(shader, ColorRGBA(0.25f, 0, 0, 1));
    ASSERT_FALSE(GetQualitySoftVegetation());
    EXPECT_TRUE(IsPassAllowedByQuality(0, material));
    EXPECT_FALSE(IsPassAllowedByQuality(1, material));
    Add(1, Vector3f(0, 0, 0), {material.GetInstanceID()});
    RenderCamera();
    EXPECT_EQ(DrawLog(), (std::vector<int>{1}));
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 64, 3);
}

TEST_F(RenderLoopTest, EmptyListsStillClearAndCustomRenderablesDrawOnceInTheirQueue)
{
    struct Recorder : Renderable
    {
        void Render(const CameraCullingResults&) override { DrawLog().push_back(100); }
    } recorder;
    GetCameraRegistry().AddCustomRenderable(&recorder, 3000);
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    RenderCamera();
    EXPECT_EQ(Pixel(16, 16), 0x0000FFFFu);
    EXPECT_EQ(DrawLog(), (std::vector<int>{100})) << "after all passes when none reaches its queue";

    // Before the first transparent pass of queue 3000 or more.
    DrawLog().clear();
    Velto::Material& early = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f), 2990);
    Velto::Material& late = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f), 3000);
    Add(1, Vector3f(0, 0, 0), {early.GetInstanceID()});
    Add(2, Vector3f(0, 0, 1), {late.GetInstanceID()});
    RenderCamera();
    EXPECT_EQ(DrawLog(), (std::vector<int>{1, 100, 2}));
    GetCameraRegistry().RemoveCustomRenderable(&recorder);
}

TEST_F(RenderLoopTest, ReplacementShaderPicksTheSubShaderByTag)
{
    const int32_t renderType = Prismor::GetTagID("RenderType");
    const int32_t opaqueValue = Prismor::GetTagID("Opaque");
    ASSERT_GE(renderType, 0);
    Shader& tagged = MakeShader(ShaderText("Test/Tagged", "\"RenderType\"=\"Opaque\"", Pass(nullptr, kOpaqueState)));
    Shader& replacement = MakeShader(
        "Shader \"Test/Replacement\" {\nSubShader {\nTags { \"RenderType\"=\"Transparent\" }\n" +
        Pass(nullptr, kOpaqueState) + "}\nSubShader {\nTags { \"RenderType\"=\"Opaque\" }\n" +
        Pass(nullptr, kOpaqueState) + "}\nFallback Off\n}\n");
    Velto::Material& byShader = MakeMaterial(tagged, ColorRGBA(1, 0, 0, 1));
    Velto::Material& untagged = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material& overridden = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    overridden.SetTag(renderType, Prismor::GetTagID("Transparent"));
    Add(1, Vector3f(0, 0, 0), {byShader.GetInstanceID(), untagged.GetInstanceID(), overridden.GetInstanceID()});

    m_Replacement = &replacement;
    m_ReplacementTag = renderType;
    RenderLoop& loop = BuildQueues();
    // The untagged material's shader has no RenderType: that slot makes no entry.
    ASSERT_EQ(loop.opaque.size(), 2u);
    EXPECT_EQ(loop.opaque[0].materialSlot, 0);
    EXPECT_EQ(loop.opaque[0].GetSubShaderIndex(), 1);
    EXPECT_EQ(loop.opaque[0].shader, &replacement);
    EXPECT_EQ(loop.opaque[1].materialSlot, 2);
    EXPECT_EQ(loop.opaque[1].GetSubShaderIndex(), 0);
    EXPECT_TRUE(loop.replacementInUse);

    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, &replacement, renderType, -1), 1);
    EXPECT_EQ(GetReplacementSubShaderIndex(&Opaque(), &replacement, renderType, -1), -1);
    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, &replacement, renderType, opaqueValue), 1);
    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, &replacement, -1, -1), 0);
    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, nullptr, renderType, -1), tagged.GetActiveSubShaderIndex());

    // Without a tag every slot gets sub-shader 0 of the replacement.
    m_ReplacementTag = -1;
    RenderLoop& all = BuildQueues();
    ASSERT_EQ(all.opaque.size(), 3u);
    for (const RenderQueueEntry& e : all.opaque)
        EXPECT_EQ(e.GetSubShaderIndex(), 0);
}

TEST_F(RenderLoopTest, ReplacementShaderOfTheResultsDrawsWithTheMaterialsValues)
{
    Shader& greenOnly = MakeShader(ShaderText("Test/GreenOnly", "\"Queue\"=\"Geometry\"",
                                              Pass(nullptr, kOpaqueState, "ColorMask G")));
    Velto::Material& white = MakeMaterial(Opaque(), ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(0, 0, 0), {white.GetInstanceID()});
    RenderCamera();
    EXPECT_EQ(Pixel(16, 16), 0xFFFFFFFFu);
    RenderCamera(&greenOnly);
    EXPECT_EQ(Pixel(16, 16), 0x00FF00FFu);
    EXPECT_EQ(DrawLog().size(), 2u);
}

TEST_F(RenderLoopTest, AdditivePassesDrawOncePerLightOnlyForLitObjects)
{
    // Base and additive passes each add a quarter red.
    const char* const add = "ZWrite Off ZTest LEqual Cull Off Blend One One\n";
    Shader& lit = MakeShader(ShaderText("Test/Lit", "\"Queue\"=\"Geometry\"",
                                        Pass("ForwardBase", kOpaqueState) + Pass("ForwardAdd", add)));
    Velto::Material& quarter = MakeMaterial(lit, ColorRGBA(0.25f, 0, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {quarter.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0, 0), {quarter.GetInstanceID()});
    // A small important point light in front of the left quad only.
    GameObject& light = MakeLight(2, Vector3f(-0.75f, 0, -0.2f), 0.4f, 1);

    RenderCamera();
    std::vector<int> log = DrawLog();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2})) << "base for both, one additive pass for the lit one";
    EXPECT_NEAR(Channel(Pixel(8, 16), 24), 128, 3);
    EXPECT_NEAR(Channel(Pixel(24, 16), 24), 64, 3);
    DestroyGameObjectHierarchy(light);
}

TEST_F(RenderLoopTest, BuiltinTargetsGoBackToThePoolAndIndexOneIsTheActiveTexture)
{
    RenderLoop& loop = BuildQueues();
    RenderBufferManager& pool = GetRenderBufferManager();
    const int taken = pool.GetTakenCount();
    RenderTexture* depth = pool.GetTempBuffer(8, 8, 2, 0, 0, 0, 1);
    ASSERT_NE(depth, nullptr);
    SetBuiltinRenderTarget(loop, 5, depth);
    SetBuiltinRenderTarget(loop, 1, depth);  // never stored
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 5), depth);
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 1), RenderTexture::GetActive());
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 15), nullptr);
    ReleaseBuiltinRenderTargets(loop);
    EXPECT_EQ(pool.GetTakenCount(), taken);
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 5), nullptr);
    ReleaseBuiltinRenderTargets(loop);
    EXPECT_EQ(pool.GetTakenCount(), taken) << "released once";
}

TEST(ForwardPassOrderTest, FirstPassesBeforeLaterOnesAndTransparentFarFirst)
{
    std::vector<RenderQueueEntry> entries(3);
    entries[0].sortDistance = -100.0f;  // far
    entries[1].sortDistance = -1.0f;    // near
    entries[2].sortDistance = -1.0f;
    entries[2].queue = 1000;
    std::vector<ForwardPass> passes = {ForwardPass::Make(0, 0, 4, true, true), ForwardPass::Make(0, 1, 5, false, true),
                                       ForwardPass::Make(1, 0, 4, true, false), ForwardPass::Make(2, 0, 4, true, false)};
    std::sort(passes.begin(), passes.end(), ForwardOpaqueLess{entries, true});
    std::vector<std::pair<int, int>> order;
    for (ForwardPass p : passes)
        order.push_back({p.EntryIndex(), p.PassIndex()});
    // Queue first, then every first pass (near before far), then the additive pass.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {0, 0}, {0, 1}}));

    // Without the distance buckets (sort mode 2, PowerVR) the equal-state passes fall to distance.
    entries[0].lightmapIndices = 0;
    std::sort(passes.begin(), passes.end(), ForwardOpaqueLess{entries, false});
    EXPECT_EQ(passes[1].EntryIndex(), 0) << "lightmap indices decide before distance";

    std::vector<ForwardPass> transparent = {ForwardPass::Make(1, 0, 4, true, false),
                                            ForwardPass::Make(0, 0, 4, true, false)};
    entries[2].queue = 2000;
    std::sort(transparent.begin(), transparent.end(), ForwardTransparentLess{entries});
    EXPECT_EQ(transparent[0].EntryIndex(), 0) << "farther first";
}

// Each field of an order, set so that one pass goes first: the pass side and the entry side.
struct PassSide
{
    int32_t entryIndex = 0;
    int passIndex = 0;
    bool first = true;
};
using OrderField = void (*)(RenderQueueEntry& e, PassSide& p, bool first, Shader* const shaders[2],
                            Velto::Material* const materials[2]);

TEST(ForwardPassOrderTest, EachFieldDecidesBeforeAllLaterOnesInItsDirection)
{
    // Two objects of each kind, the one with the lower instance ID first.
    Shader* shaders[2] = {Object::Produce<Shader>(), Object::Produce<Shader>()};
    Velto::Material* materials[2] = {Object::Produce<Velto::Material>(), Object::Produce<Velto::Material>()};
    if (shaders[1]->GetInstanceID() < shaders[0]->GetInstanceID())
        std::swap(shaders[0], shaders[1]);
    if (materials[1]->GetInstanceID() < materials[0]->GetInstanceID())
        std::swap(materials[0], materials[1]);
    // Fields as (entry, pass, goes first, ...): the values that put a pass first, or after.
#define FIELD(body) [](RenderQueueEntry& e, PassSide& p, bool first, Shader* const sh[2], Velto::Material* const m[2]) { \
        (void)e; (void)p; (void)sh; (void)m; body; }
    const OrderField layer = FIELD(e.sortingLayerKey = first ? 0x7FFFFFFFu : 0x80000000u);
    const OrderField queue = FIELD(e.queue = int16_t(first ? -5 : 3000));
    const OrderField firstPass = FIELD(p.first = first);
    const OrderField lightmaps = FIELD(e.lightmapIndices = first ? 0x0000FFFFu : 0x00010000u);
    const OrderField staticBatch = FIELD(e.staticBatchKey = first ? 7 : -7);
    const OrderField shader = FIELD(e.shader = sh[first ? 0 : 1]);
    const OrderField material = FIELD(e.material = m[first ? 0 : 1]);
    const OrderField passIndex = FIELD(p.passIndex = first ? 1 : 2);
    const OrderField slot = FIELD(e.materialSlot = uint16_t(first ? 0 : 1));
    const OrderField entryIndex = FIELD(p.entryIndex = first ? 0 : 1);
    // Opaque: the coarse bucket ascends, then nearer (larger) first within it; a higher sorting value first.
    const OrderField bucket = FIELD(e.sortDistance = first ? 1.0f : 4.0f);
    const OrderField nearer = FIELD(e.sortDistance = first ? -1.0f : -1.5f);
    const OrderField higherValue = FIELD(e.rendererSortingValue = uint16_t(first ? 9 : 2));
    // Transparent: farther (smaller) first, a lower sorting value first.
    const OrderField farther = FIELD(e.sortDistance = first ? -40.0f : 3.0f);
    const OrderField lowerValue = FIELD(e.rendererSortingValue = uint16_t(first ? 2 : 9));
#undef FIELD
    const std::vector<OrderField> opaque = {layer,       queue,  firstPass, bucket,    lightmaps,   staticBatch,
                                            shader,      material, passIndex, nearer,  higherValue, entryIndex};
    const std::vector<OrderField> transparent = {layer,     queue,       farther, lowerValue, slot,      firstPass,
                                                 lightmaps, staticBatch, shader,  material,   passIndex, entryIndex};
    for (int order = 0; order < 2; ++order)
    {
        const std::vector<OrderField>& fields = order == 0 ? opaque : transparent;
        for (size_t f = 0; f < fields.size(); ++f)
        {
            // Every later field favours b, this one a: a still goes first. Later fields are set
            // before this one, which wins where two share a value (the distance).
            std::vector<RenderQueueEntry> entries(2);
            PassSide pa, pb;
            pa.entryIndex = 0;
            pb.entryIndex = 1;
            for (size_t later = fields.size() - 1; later > f; --later)
            {
                fields[later](entries[0], pa, false, shaders, materials);
                fields[later](entries[1], pb, true, shaders, materials);
            }
            fields[f](entries[0], pa, true, shaders, materials);
            fields[f](entries[1], pb, false, shaders, materials);
            // The entry index names the entry a pass belongs to: keep the entries in step.
            if (pa.entryIndex == 1)
                std::swap(entries[0], entries[1]);
            const ForwardPass a = ForwardPass::Make(pa.entryIndex, pa.passIndex, 4, pa.first, true);
            const ForwardPass b = ForwardPass::Make(pb.entryIndex, pb.passIndex, 4, pb.first, true);
            const bool aFirst = order == 0 ? ForwardOpaqueLess{entries, true}(a, b) : ForwardTransparentLess{entries}(a, b);
            const bool bFirst = order == 0 ? ForwardOpaqueLess{entries, true}(b, a) : ForwardTransparentLess{entries}(b, a);
            EXPECT_TRUE(aFirst && !bFirst) << (order == 0 ? "opaque" : "transparent") << " field " << f;
        }
    }
    for (Object* o : {static_cast<Object*>(shaders[0]), static_cast<Object*>(shaders[1]),
                      static_cast<Object*>(materials[0]), static_cast<Object*>(materials[1])})
        DeleteObject(o);
}

TEST(ForwardPassOrderTest, BothZerosAreOneDistanceAndNaNsKeepTheOrderStrict)
{
    std::vector<RenderQueueEntry> entries(2);
    entries[0].sortDistance = 0.0f;
    entries[1].sortDistance = -0.0f;
    const ForwardPass a = ForwardPass::Make(0, 0, 4, true, false), b = ForwardPass::Make(1, 0, 4, true, false);
    EXPECT_TRUE(ForwardTransparentLess{entries}(a, b)) << "equal distances fall to the entry index";
    EXPECT_FALSE(ForwardTransparentLess{entries}(b, a));

    // Distances that are not numbers still sort: every pass once, in an order the comparison holds.
    std::vector<RenderQueueEntry> many(40);
    std::vector<ForwardPass> passes;
    for (int i = 0; i < 40; ++i)
    {
        many[size_t(i)].sortDistance = i % 3 == 0 ? std::nanf("") : float(i % 7) - 3.0f;
        passes.push_back(ForwardPass::Make(i, 0, 4, true, false));
    }
    std::sort(passes.begin(), passes.end(), ForwardTransparentLess{many});
    EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end(), ForwardTransparentLess{many}));
    std::vector<int> seen;
    for (ForwardPass p : passes)
        seen.push_back(p.EntryIndex());
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(seen[size_t(i)], i);
}

TEST(ForwardPassUsableTest, LightModesByFallbackAndLightmapState)
{
    struct Case
    {
        int mode;
        bool lightmapped, rgbm, fallback, additive, usable;
    };
    const Case cases[] = {
        {0, false, false, false, false, true},  {4, false, false, false, false, true},
        {5, false, false, false, false, false}, {5, false, false, false, true, true},
        {1, false, false, false, false, false}, {0, true, false, true, false, true},
        {1, false, false, true, false, true},   {1, true, false, true, false, false},
        {2, true, false, true, false, true},    {2, true, true, true, false, false},
        {3, true, true, true, false, true},     {4, false, false, true, false, false},
        {8, false, false, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassUsable(false, false, c.mode, c.lightmapped, c.rgbm, c.fallback, c.additive), c.usable)
            << "mode " << c.mode << " lightmapped " << c.lightmapped << " fallback " << c.fallback;
    EXPECT_FALSE(IsForwardPassUsable(false, true, 0, false, false, false, false)) << "needs soft vegetation";
    EXPECT_TRUE(IsForwardPassUsable(true, true, 0, false, false, false, false));
}

TEST(ForwardDrawStateTest, KeysMatchByStateAndLodFadeSixteenths)
{
    // Blocks with their light pointers right behind them.
    struct Block
    {
        ForwardLightsBlock block{};
        const ActiveLight* lights[1] = {};
    } lightsA, lightsB;
    ForwardDrawStateKey a;
    a.lights = &lightsA.block;
    ForwardDrawStateKey b = a;
    b.lights = &lightsB.block;
    EXPECT_TRUE(ForwardDrawStateMatches(a, b)) << "equal empty light blocks";
    b.lodFade = 0.05f;
    EXPECT_TRUE(ForwardDrawStateMatches(a, b)) << "same sixteenth";
    b.lodFade = 0.07f;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b));
    b.lodFade = -0.5f;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b)) << "sign differs";
    b = a;
    b.passIndex = 1;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b));
    b = a;
    ActiveLight light;
    lightsA.block.addLightCount = lightsB.block.addLightCount = 1;
    lightsA.lights[0] = &light;
    lightsB.lights[0] = &light;
    b.lights = &lightsB.block;
    EXPECT_TRUE(ForwardDrawStateMatches(a, b)) << "the same additive light";
    ActiveLight other;
    lightsB.lights[0] = &other;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b)) << "different lights";
    b.lights = nullptr;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b)) << "no block";
}

TEST(ObjectShaderValuesTest, ShPackingLodFadeKeywordsAndLightmapScaleOffsets)
{
    RecordingGfxDevice device;
    GfxDevice* previous = GetUncheckedGfxDevice();
    SetGfxDevice(&device);
    {
        SphericalHarmonicsL2 sh;
        for (int i = 0; i < 27; ++i)
            sh.sh[i] = float(i);
        float packed[7][4];
        SphericalHarmonicsState::Pack(sh, packed);
        // Red: (s3, s1, s2, s0 - s6); green SHB: (s4, s5, 3 s6, s7); SHC: the three s8.
        EXPECT_EQ(Vector4f(packed[0][0], packed[0][1], packed[0][2], packed[0][3]), Vector4f(3, 1, 2, -6));
        EXPECT_EQ(Vector4f(packed[4][0], packed[4][1], packed[4][2], packed[4][3]), Vector4f(13, 14, 45, 16));
        EXPECT_EQ(Vector4f(packed[6][0], packed[6][1], packed[6][2], packed[6][3]), Vector4f(8, 17, 26, 1));

        SetObjectLODFade(device, -0.25f);
        const ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
        EXPECT_TRUE(keywords.IsEnabled(kKeywordLodFadePercentage));
        EXPECT_FALSE(keywords.IsEnabled(kKeywordLodFadeCrossfade));
        EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLODFade).x, 0.25f);
        SetObjectLODFade(device, 0.5f);
        EXPECT_TRUE(keywords.IsEnabled(kKeywordLodFadeCrossfade));
        EXPECT_FALSE(keywords.IsEnabled(kKeywordLodFadePercentage));
        SetObjectLODFade(device, 0.0f);
        EXPECT_FALSE(keywords.IsEnabled(kKeywordLodFadeCrossfade));

        BatchRenderer batch;
        LightmapScaleOffsetState st(batch);
        EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST), Vector4f(1, 1, 0, 0));
        QuadRenderer r(1, Vector3f(0, 0, 0), {0});
        r.m_LightmapIndex = 2;
        r.m_LightmapTilingOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
        st.Set(r, false);
        EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST), Vector4f(0.5f, 0.5f, 0.25f, 0));
        EXPECT_FALSE(st.IsIdentitySet());
        st.Set(r, true);
        EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST), Vector4f(1, 1, 0, 0));
        EXPECT_TRUE(st.IsIdentitySet());
    }
    SetGfxDevice(previous);
}

TEST(DrawHelpersTest, LightmapKeywordsByIndicesAndModes)
{
    RecordingGfxDevice device;
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    ShaderKeywordSet& k = GetGlobalShaderState().globalKeywords;
    struct Case
    {
        uint16_t staticIndex, dynamicIndex;
        int32_t lightmapsMode;
        int lightmap, dir, dynamic;
    };
    // The run-time mode word is 1: directional lightmaps are combined unless the mode is 2.
    const Case cases[] = {
        {0xFFFE, 3, 1, kKeywordLightmapOff, kKeywordDirLightmapCombined, kKeywordDynamicLightmapOn},
        {0xFFFF, 0xFFFF, 1, kKeywordLightmapOff, kKeywordDirLightmapOff, kKeywordDynamicLightmapOff},
        {0xFFFE, 0xFFFF, 1, kKeywordLightmapOff, kKeywordDirLightmapOff, kKeywordDynamicLightmapOff},
        {7, 0xFFFF, 1, kKeywordLightmapOn, kKeywordDirLightmapCombined, kKeywordDynamicLightmapOff},
        {7, 0xFFFF, 2, kKeywordLightmapOn, kKeywordDirLightmapOff, kKeywordDynamicLightmapOff},
    };
    for (const Case& c : cases)
    {
        settings->m_LightmapsMode = c.lightmapsMode;
        SetupObjectLightmaps(device, *settings, c.staticIndex, c.dynamicIndex);
        for (int group : {kKeywordLightmapOff, kKeywordLightmapOn})
            EXPECT_EQ(k.IsEnabled(group), group == c.lightmap) << c.staticIndex;
        for (int group : {kKeywordDirLightmapOff, kKeywordDirLightmapCombined, kKeywordDirLightmapSeparate})
            EXPECT_EQ(k.IsEnabled(group), group == c.dir) << c.staticIndex << " mode " << c.lightmapsMode;
        for (int group : {kKeywordDynamicLightmapOff, kKeywordDynamicLightmapOn})
            EXPECT_EQ(k.IsEnabled(group), group == c.dynamic) << c.dynamicIndex;
    }
    DeleteObject(settings);

    EXPECT_EQ(GetLightRenderModeBias(0), 0.0f);
    EXPECT_EQ(GetLightRenderModeBias(1), 1000.0f);
    EXPECT_EQ(GetLightRenderModeBias(2), -1000.0f);
}

namespace
{
// An additive pass that shows the light texture's alpha where the spot light projects it.
std::string CookieStage(bool es3)
{
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n"
                        : "!!GLES\n#define IN attribute\n#define OUT varying\n";
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
         "uniform highp mat4 _Object2World;\nuniform highp mat4 _LightMatrix0;\nOUT highp vec4 v_Light;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
         "  v_Light = _LightMatrix0 * (_Object2World * _glesVertex); }\n#endif\n"
         "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _LightTexture0;\n";
    t += es3 ? "in highp vec4 v_Light;\nout mediump vec4 fragColor;\n"
               "void main() { fragColor = vec4(texture(_LightTexture0, v_Light.xy / v_Light.w + 0.5).a, 0.0, 0.0, 1.0); }\n"
             : "varying highp vec4 v_Light;\n"
               "void main() { gl_FragColor = vec4(texture2D(_LightTexture0, v_Light.xy / v_Light.w + 0.5).a, 0.0, 0.0, 1.0); }\n";
    return t + "#endif\n";
}

Texture2D* g_SoftCookie;
Object* LookupSoftCookie(int classID, const char* name)
{
    return classID == Texture2D::kClassID && std::string(name) == "Soft.psd" ? g_SoftCookie : nullptr;
}
} // namespace

TEST_F(RenderLoopTest, ASpotLightWithoutACookieProjectsTheBuiltinSoftFalloff)
{
    g_SoftCookie = CreateSoftCookieTexture(64);
    g_SoftCookie->UpdateImageDataDontTouchMipmap();
    m_Assets.push_back(g_SoftCookie);
    SetRenderSettingsResourceLookup(&LookupSoftCookie);
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kRenderSettingsSlot, settings);
    settings->Awake(kDidLoadFromDisk);
    ASSERT_EQ(g_SoftCookie, settings->GetSpotCookie());

    const std::string cookiePrograms = "Program \"vp\" { SubProgram \"gles3 \" { \"" + CookieStage(true) +
                                       "\" } SubProgram \"gles \" { \"" + CookieStage(false) +
                                       "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } "
                                       "SubProgram \"gles \" { \"!!GLES\" } }\n";
    const std::string add = "Pass {\nTags { \"LightMode\"=\"ForwardAdd\" }\nZWrite Off ZTest LEqual Cull Off Blend One One\n" +
                            cookiePrograms + "}\n";
    Shader& lit = MakeShader(ShaderText("Test/SpotCookie", "\"Queue\"=\"Geometry\"", Pass("ForwardBase", kOpaqueState) + add));
    Velto::Material& black = MakeMaterial(lit, ColorRGBA(0, 0, 0, 1));
    // The plane spans 16 pixels; the light 2 units in front has a cone of radius 0.4 on it.
    Add(1, Vector3f(0, 0, 0), {black.GetInstanceID()});
    GameObject& spot = CreateGameObjectWithComponents("Spot", "Transform", "Light", nullptr);
    spot.GetTransform().SetPosition(Vector3f(0, 0, -2));
    Light& light = *spot.QueryComponent<Light>();
    light.m_Type = Light::kSpot;
    light.m_Range = 10.0f;
    light.m_RenderMode = 1;
    light.m_SpotAngle = 2.0f * std::atan(0.2f) * 180.0f / 3.14159265f;
    light.Precalc();
    ASSERT_EQ(g_SoftCookie->GetInstanceID(), light.GetLightTexture());

    RenderCamera();
    // 16 pixels to a unit: the centre, half-way to the rim (0.2 units) and outside it (0.45).
    const int centre = Channel(Pixel(16, 16), 24), halfway = Channel(Pixel(19, 16), 24),
              outside = Channel(Pixel(23, 16), 24);
    EXPECT_GT(centre, 200);
    EXPECT_GT(centre, halfway);
    EXPECT_GT(halfway, outside);
    EXPECT_GT(halfway, 40);
    EXPECT_LT(outside, 8);
    DestroyGameObjectHierarchy(spot);
    SetManagerPtrByIndex(kRenderSettingsSlot, nullptr);
    DeleteObject(settings);
    SetRenderSettingsResourceLookup(nullptr);
}

namespace
{
// A "Vertex" pass lit by the first vertex light: colour = _Color × light colour × max(0, n·l), with
// the material's world normal _Normal.
std::string LambertStage(bool es3)
{
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n"
                        : "!!GLES\n#define IN attribute\n#define OUT varying\n";
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
         "uniform highp mat4 velto_MatrixV;\nuniform highp vec4 velto_LightPosition0;\n"
         "uniform lowp vec4 velto_LightColor0;\nuniform highp vec4 _Normal;\nuniform lowp vec4 _Color;\n"
         "OUT lowp vec4 lit;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
         "  highp vec3 n = normalize((velto_MatrixV * vec4(_Normal.xyz, 0.0)).xyz);\n"
         "  lit = vec4(_Color.rgb * velto_LightColor0.rgb * max(0.0, dot(n, velto_LightPosition0.xyz)), 1.0); }\n"
         "#endif\n#ifdef FRAGMENT\nprecision mediump float;\n";
    t += es3 ? "in lowp vec4 lit;\nout mediump vec4 fragColor;\nvoid main() { fragColor = lit; }\n"
             : "varying lowp vec4 lit;\nvoid main() { gl_FragColor = lit; }\n";
    return t + "#endif\n";
}

std::string LambertVertexShader()
{
    return "Shader \"Test/VertexLambert\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n"
           "_Normal (\"Normal\", Vector) = (0,0,-1,0)\n}\nSubShader {\nTags { \"Queue\"=\"Geometry\" }\n"
           "Pass {\nTags { \"LightMode\"=\"Vertex\" }\n" + std::string(kOpaqueState) +
           "Program \"vp\" { SubProgram \"gles3 \" { \"" + LambertStage(true) + "\" } SubProgram \"gles \" { \"" +
           LambertStage(false) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n"
           "}\n}\nFallback Off\n}\n";
}
} // namespace

TEST_F(RenderLoopTest, VertexLitPathLightsTheFaceTurnedToTheLightAndSkipsLightmappedVertexOnlyObjects)
{
    m_Camera->SetRenderingPath(0);
    Shader& shader = MakeShader(LambertVertexShader());
    Velto::Material& toLight = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& away = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    toLight.SetColor(FastPropertyName("_Normal"), ColorRGBA(0, 0, -1, 0));
    away.SetColor(FastPropertyName("_Normal"), ColorRGBA(0, 0, 1, 0));
    Add(1, Vector3f(-0.5f, 0.5f, 0), {toLight.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {away.GetInstanceID()});
    // A lightmapped object whose shader has only a "Vertex" pass has nothing to draw.
    Texture2D* lightmapTexture = Object::Produce<Texture2D>();
    m_Assets.push_back(lightmapTexture);
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    settings->m_Lightmaps.resize(1);
    settings->m_Lightmaps[0].m_Lightmap = PPtr<Texture2DRef>(lightmapTexture->GetInstanceID());
    settings->UpdateLightmapTextures();
    SetManagerPtrByIndex(kLightmapSettingsSlot, settings);
    Add(3, Vector3f(0, -0.5f, 0), {toLight.GetInstanceID()}).m_LightmapIndex = 0;
    // Shines along +z, from the camera's side onto the objects.
    GameObject& light = MakeLight(Light::kDirectional, Vector3f(0, 0, -5), 10.0f, 1);

    RenderCamera();
    const int lit = Channel(Pixel(8, 24), 24), unlit = Channel(Pixel(24, 24), 24);
    EXPECT_GT(lit, 200);
    EXPECT_LT(unlit, 8);
    EXPECT_EQ(Pixel(16, 8), 0x000000FFu) << "the lightmapped object is not drawn";
    EXPECT_EQ(std::count(DrawLog().begin(), DrawLog().end(), 3), 0);

    // Its index past the lightmap list selects the empty entry: unlit, so drawn.
    m_Renderers.back()->m_LightmapIndex = 5;
    for (RenderQueueEntry& e : GetCurrentRenderLoop().opaque)
        e.SetSubShaderIndex(-1);
    DrawLog().clear();
    RenderCamera();
    EXPECT_EQ(std::count(DrawLog().begin(), DrawLog().end(), 3), 1);
    EXPECT_GT(Channel(Pixel(16, 8), 24), 200);

    DestroyGameObjectHierarchy(light);
    SetManagerPtrByIndex(kLightmapSettingsSlot, nullptr);
    DeleteObject(settings);
}

TEST_F(RenderLoopTest, VertexLitPathDrawsBothListsWithTheVertexSubShaderAndBatchesByVertexLights)
{
    // Sub-shader 0 is forward (green), sub-shader 1 vertex-lit (red); path 0 takes the second for
    // the opaque and the transparent list, path 1 the first.
    const std::string text =
        "Shader \"Test/TwoPaths\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n"
        "SubShader {\nTags { \"Queue\"=\"Geometry\" }\n" + Pass("ForwardBase", kOpaqueState, "ColorMask G") +
        "}\nSubShader {\nTags { \"Queue\"=\"Geometry\" }\n" + Pass("Vertex", kOpaqueState, "ColorMask R") +
        "}\nFallback Off\n}\n";
    Shader& shader = MakeShader(text);
    Velto::Material& opaque = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& transparent = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1), 3000);
    Add(1, Vector3f(-0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(3, Vector3f(0, -0.5f, 0), {transparent.GetInstanceID()});
    GfxDevice& device = m_GLES->Device();
    for (int path : {0, 1})
    {
        m_Camera->SetRenderingPath(path);
        DrawLog().clear();
        const int setPassBefore = device.GetFrameStats().setPassCalls;
        RenderCamera();
        const uint32_t expected = path == 0 ? 0xFF0000FFu : 0x00FF00FFu;
        EXPECT_EQ(Pixel(8, 24), expected) << "path " << path;
        EXPECT_EQ(Pixel(16, 8), expected) << "transparent list, path " << path;
        EXPECT_EQ(DrawLog().size(), 3u);
        if (path == 0)
        {
            EXPECT_EQ(device.GetFrameStats().setPassCalls - setPassBefore, 2) << "the two opaque objects share one set-up";
        }
    }

    // A point light reaching only the first object gives the two different vertex light lists.
    m_Camera->SetRenderingPath(0);
    GameObject& point = MakeLight(Light::kPoint, Vector3f(-0.5f, 0.5f, -0.2f), 0.4f, 1);
    const int setPassBefore = device.GetFrameStats().setPassCalls;
    RenderCamera();
    EXPECT_EQ(device.GetFrameStats().setPassCalls - setPassBefore, 3) << "a new set-up for the other light list";
    DestroyGameObjectHierarchy(point);
}

TEST(VertexLitPassTest, UsableLightModesAndDrawStateByVertexLights)
{
    struct Case
    {
        int mode;
        bool lightmapped, rgbm, usable;
    };
    const Case cases[] = {
        {0, false, false, true}, {0, true, false, true},  {1, false, false, true}, {1, true, false, false},
        {2, true, false, true},  {2, false, false, false}, {2, true, true, false}, {3, true, true, true},
        {3, true, false, false}, {4, false, false, false}, {5, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVertexLitPassUsable(false, false, c.mode, c.lightmapped, c.rgbm), c.usable)
            << "mode " << c.mode << " lightmapped " << c.lightmapped << " rgbm " << c.rgbm;
    EXPECT_FALSE(IsVertexLitPassUsable(false, true, 0, false, false)) << "needs soft vegetation";

    ActiveLight l1, l2;
    struct Block
    {
        VertexLightsBlock block{};
        const ActiveLight* lights[2] = {};
    } a, b;
    a.block.count = b.block.count = 2;
    a.lights[0] = b.lights[0] = &l1;
    a.lights[1] = b.lights[1] = &l2;
    VertexLitDrawStateKey ka, kb;
    ka.vertexLights = &a.block;
    kb.vertexLights = &b.block;
    EXPECT_TRUE(VertexLitDrawStateMatches(ka, kb)) << "the same lights in two blocks";
    kb.state.lodFade = 0.06f;
    EXPECT_TRUE(VertexLitDrawStateMatches(ka, kb)) << "LOD fade in the same sixteenth";
    kb.state.lodFade = 0.0f;
    b.lights[1] = &l1;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "another light";
    b.lights[1] = &l2;
    b.block.count = 1;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "another count";
    b.block.count = 2;
    kb.state.passIndex = 1;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "another pass";
    kb.state.passIndex = 0;
    kb.vertexLights = nullptr;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "no block";
}

TEST(VertexLitPassTest, EachOrderFieldDecidesBeforeAllLaterOnes)
{
    Velto::Material* materials[2] = {Object::Produce<Velto::Material>(), Object::Produce<Velto::Material>()};
    Shader* shaders[2] = {Object::Produce<Shader>(), Object::Produce<Shader>()};
    if (materials[1]->GetInstanceID() < materials[0]->GetInstanceID())
        std::swap(materials[0], materials[1]);
    if (shaders[1]->GetInstanceID() < shaders[0]->GetInstanceID())
        std::swap(shaders[0], shaders[1]);
#define FIELD(body) [](RenderQueueEntry& e, PassSide& p, bool first, Shader* const sh[2], Velto::Material* const m[2]) { \
        (void)e; (void)p; (void)sh; (void)m; body; }
    const OrderField layer = FIELD(e.sortingLayerKey = first ? 0x7FFFFFFFu : 0x80000000u);
    const OrderField queue = FIELD(e.queue = int16_t(first ? -5 : 3000));
    const OrderField firstPass = FIELD(p.first = first);
    // Only the baked half counts: the realtime half says the opposite.
    const OrderField lightmaps = FIELD(e.lightmapIndices = first ? 0xFFFF0001u : 0x00000002u);
    const OrderField staticBatch = FIELD(e.staticBatchKey = first ? -7 : 7);
    const OrderField material = FIELD(e.material = m[first ? 0 : 1]);
    const OrderField passIndex = FIELD(p.passIndex = first ? 1 : 2);
    const OrderField slot = FIELD(e.materialSlot = uint16_t(first ? 0 : 1));
    const OrderField entryIndex = FIELD(p.entryIndex = first ? 0 : 1);
    const OrderField bucket = FIELD(e.sortDistance = first ? 1.0f : 4.0f);
    const OrderField nearer = FIELD(e.sortDistance = first ? -1.0f : -1.5f);
    const OrderField higherValue = FIELD(e.rendererSortingValue = uint16_t(first ? 9 : 2));
    const OrderField farther = FIELD(e.sortDistance = first ? -40.0f : 3.0f);
    const OrderField lowerValue = FIELD(e.rendererSortingValue = uint16_t(first ? 2 : 9));
    // The shader is no field: a shader favouring b changes nothing.
    const OrderField shader = FIELD(e.shader = sh[first ? 1 : 0]);
#undef FIELD
    const std::vector<OrderField> opaque = {layer,    queue,     firstPass, bucket,      lightmaps, staticBatch,
                                            material, passIndex, nearer,    higherValue, shader,    entryIndex};
    const std::vector<OrderField> transparent = {layer,     queue,       farther,  lowerValue, slot,   firstPass,
                                                 lightmaps, staticBatch, material, passIndex,  shader, entryIndex};
    for (int order = 0; order < 2; ++order)
    {
        const std::vector<OrderField>& fields = order == 0 ? opaque : transparent;
        for (size_t f = 0; f < fields.size(); ++f)
        {
            if (fields[f] == shader)
                continue;
            std::vector<RenderQueueEntry> entries(2);
            PassSide pa, pb;
            pa.entryIndex = 0;
            pb.entryIndex = 1;
            for (size_t later = fields.size() - 1; later > f; --later)
            {
                fields[later](entries[0], pa, false, shaders, materials);
                fields[later](entries[1], pb, true, shaders, materials);
            }
            fields[f](entries[0], pa, true, shaders, materials);
            fields[f](entries[1], pb, false, shaders, materials);
            if (pa.entryIndex == 1)
                std::swap(entries[0], entries[1]);
            const VertexLitPass a = VertexLitPass::Make(pa.entryIndex, pa.passIndex, pa.first, true);
            const VertexLitPass b = VertexLitPass::Make(pb.entryIndex, pb.passIndex, pb.first, true);
            const bool aFirst = order == 0 ? VertexLitOpaqueLess{entries, true}(a, b) : VertexLitTransparentLess{entries}(a, b);
            const bool bFirst = order == 0 ? VertexLitOpaqueLess{entries, true}(b, a) : VertexLitTransparentLess{entries}(b, a);
            EXPECT_TRUE(aFirst && !bFirst) << (order == 0 ? "opaque" : "transparent") << " field " << f;
        }
    }
    for (Object* o : {static_cast<Object*>(shaders[0]), static_cast<Object*>(shaders[1]),
                      static_cast<Object*>(materials[0]), static_cast<Object*>(materials[1])})
        DeleteObject(o);
}

namespace
{
// Opaque shaders with and without a caster pass; the caster pass writes red only.
std::string CasterShaderText(const char* name, bool caster, const char* extraTags = "")
{
    std::string passes = Pass(nullptr, kOpaqueState, "ColorMask G");
    if (caster)
        passes += Pass("ShadowCaster", kOpaqueState, "ColorMask R");
    return ShaderText(name, (std::string("\"Queue\"=\"Geometry\" ") + extraTags).c_str(), passes);
}
} // namespace

TEST_F(RenderLoopTest, DepthPassDrawsOpaqueCastersWithTheirCasterPassOnly)
{
    Shader& caster = MakeShader(CasterShaderText("Test/Caster", true));
    Shader& plain = MakeShader(CasterShaderText("Test/NoCaster", false));
    Velto::Material& opaque = MakeMaterial(caster, ColorRGBA(1, 1, 1, 1));
    Velto::Material& noCaster = MakeMaterial(plain, ColorRGBA(1, 1, 1, 1));
    Velto::Material& transparent = MakeMaterial(caster, ColorRGBA(1, 1, 1, 1), 2501);
    Add(1, Vector3f(-0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {noCaster.GetInstanceID()});
    Add(3, Vector3f(-0.5f, -0.5f, 0), {transparent.GetInstanceID()});
    Add(4, Vector3f(0.5f, -0.5f, 0), {opaque.GetInstanceID()}).m_CastShadows = 3;  // shadows only

    GfxDevice& device = m_GLES->Device();
    const auto prepare = [&] {
        DrawLog().clear();
        device.SetViewport(RectInt{0, 0, 32, 32});
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        m_Camera->Clear(false);
    };
    CameraCullingResults results;
    m_Camera->Cull(results);
    prepare();
    RenderDepthPass(*m_Camera, results, nullptr, -1, false, GetGlobalShaderState());
    EXPECT_EQ(DrawLog(), (std::vector<int>{1}));
    EXPECT_EQ(Pixel(8, 24), 0xFF0000FFu) << "drawn with the caster pass";
    EXPECT_EQ(Pixel(24, 24), 0x000000FFu) << "no caster pass";
    EXPECT_EQ(Pixel(8, 8), 0x000000FFu) << "queue above 2500";

    // A list given with the transparent entry in it still leaves it out; the list's shadows-only
    // renderer made no entry.
    // The entries point into the culling results: they stay alive while the list is drawn.
    CameraCullingResults queued;
    m_Camera->Cull(queued);
    RenderLoop& loop = GetCurrentRenderLoop();
    PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
    BuildRenderQueues(loop, queued);
    std::vector<RenderQueueEntry> all = loop.opaque;
    all.insert(all.end(), loop.transparent.begin(), loop.transparent.end());
    ASSERT_EQ(all.size(), 3u);
    prepare();
    RenderDepthPassForQueue(*m_Camera, all, nullptr, -1, true, GetGlobalShaderState());
    EXPECT_EQ(DrawLog(), (std::vector<int>{1}));
    EXPECT_EQ(Pixel(8, 24), 0xFF0000FFu);
}

TEST_F(RenderLoopTest, ReplacementPassDrawsTheSubShaderOfTheTagAndHigherSortingValuesFirst)
{
    const int32_t renderType = Prismor::GetTagID("RenderType");
    Shader& opaqueShader = MakeShader(CasterShaderText("Test/TypedOpaque", false, "\"RenderType\"=\"Opaque\""));
    Shader& otherShader = MakeShader(CasterShaderText("Test/TypedOther", false, "\"RenderType\"=\"Other\""));
    // Sub-shader 0 for "Other" writes blue, sub-shader 1 for "Opaque" writes red.
    Shader& replacement = MakeShader(
        "Shader \"Test/Replacement\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n"
        "SubShader {\nTags { \"RenderType\"=\"Other\" }\n" + Pass(nullptr, kOpaqueState, "ColorMask B") +
        "}\nSubShader {\nTags { \"RenderType\"=\"Opaque\" }\n" + Pass(nullptr, kOpaqueState, "ColorMask R") +
        "}\nFallback Off\n}\n");
    Shader& untagged = MakeShader(ShaderText("Test/Untagged", "\"Queue\"=\"Geometry\"", Pass(nullptr, kOpaqueState)));
    Velto::Material& opaque = MakeMaterial(opaqueShader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& other = MakeMaterial(otherShader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& none = MakeMaterial(untagged, ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(-0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {other.GetInstanceID()});
    Add(3, Vector3f(-0.5f, -0.5f, 0), {none.GetInstanceID()});
    Add(4, Vector3f(0.5f, -0.5f, 0), {opaque.GetInstanceID()}).m_CastShadows = 3;  // shadows only still draws

    GfxDevice& device = m_GLES->Device();
    device.SetViewport(RectInt{0, 0, 32, 32});
    device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
    m_Camera->Clear(false);
    CameraCullingResults results;
    m_Camera->Cull(results);
    RenderReplacementPass(*m_Camera, results, replacement, "RenderType", GetGlobalShaderState());
    EXPECT_EQ(Pixel(8, 24), 0xFF0000FFu);
    EXPECT_EQ(Pixel(24, 24), 0x0000FFFFu);
    EXPECT_EQ(Pixel(8, 8), 0x000000FFu) << "no tag value, no sub-shader";
    EXPECT_EQ(Pixel(24, 8), 0xFF0000FFu);

    // Equal keys: the higher renderer sorting value first.
    std::vector<RenderQueueEntry> list(2);
    for (size_t i = 0; i < 2; ++i)
    {
        list[i].material = &opaque;
        list[i].renderer = m_Renderers[0].get();
        list[i].transform = &m_Renderers[0]->GetTransformInfo();
    }
    list[0].rendererSortingValue = 3;
    list[1].rendererSortingValue = 9;
    std::vector<ShaderPassItem> items = CollectReplacementPassItems(list, replacement, renderType);
    ASSERT_EQ(items.size(), 2u);
    SortReplacementPassItems(items);
    EXPECT_EQ(items[0].rendererSortingValue, 9);
    EXPECT_EQ(items[0].subShaderIndex, 1);
    EXPECT_TRUE(CollectReplacementPassItems(list, replacement, -1)[0].subShaderIndex == 0) << "no tag: sub-shader 0";
}

TEST_F(RenderLoopTest, TheDepthNormalsShaderDrawsOpaqueAndCutoutTypesAndDropsPixelsUnderTheCutoff)
{
    Shader& depthNormals = MakeShader(FindBuiltinShaderText("Camera-DepthNormalTexture.shader"));
    Shader& opaqueShader = MakeShader(CasterShaderText("Test/TypedOpaque", false, "\"RenderType\"=\"Opaque\""));
    Shader& cutoutShader = MakeShader(CasterShaderText("Test/TypedCutout", false, "\"RenderType\"=\"TransparentCutout\""));
    Shader& transparentShader = MakeShader(CasterShaderText("Test/TypedTransparent", false, "\"RenderType\"=\"Transparent\""));
    // The quads have no normals: the encoded view normal is (0, 0, 1), 0.5 in the first two channels.
    // The opaque sub-shader culls back faces: its quad is turned to face the camera.
    QuadRenderer& front = Add(1, Vector3f(-0.5f, 0.5f, 0), {MakeMaterial(opaqueShader, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});
    front.m_TransformInfo.worldMatrix.SetTRS(Vector3f(-0.5f, 0.5f, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f),
                                             Vector3f(1, 1, 1));
    // Cut-out materials carry their cut-off; the texture is unset (alpha 1 where it is sampled).
    for (float alpha : {1.0f, 0.0f})
    {
        Velto::Material& cutout = MakeMaterial(cutoutShader, ColorRGBA(1, 1, 1, alpha));
        cutout.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
        Add(alpha > 0 ? 2 : 3, Vector3f(alpha > 0 ? 0.5f : -0.5f, alpha > 0 ? 0.5f : -0.5f, 0), {cutout.GetInstanceID()});
    }
    Add(4, Vector3f(0.5f, -0.5f, 0), {MakeMaterial(transparentShader, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});

    GfxDevice& device = m_GLES->Device();
    device.SetViewport(RectInt{0, 0, 32, 32});
    device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
    m_Camera->Clear(false);
    const int background = Channel(Pixel(8, 8), 24);
    CameraCullingResults results;
    m_Camera->Cull(results);
    RenderReplacementPass(*m_Camera, results, depthNormals, "RenderType", GetGlobalShaderState());
    EXPECT_NEAR(Channel(Pixel(8, 24), 24), 128, 2) << "opaque";
    EXPECT_NEAR(Channel(Pixel(24, 24), 24), 128, 2) << "cutout above the cut-off";
    EXPECT_EQ(Channel(Pixel(8, 8), 24), background) << "cutout under the cut-off: dropped";
    EXPECT_EQ(Channel(Pixel(24, 8), 24), background) << "transparent: no sub-shader";
}

TEST(DepthPassTest, LodFadeStatesAndSortKeys)
{
    struct Case
    {
        float a, b;
        bool same;
    };
    const Case cases[] = {{0.50f, 0.52f, true}, {0.50f, 0.57f, false}, {-0.5f, -0.5000005f, true},
                          {-0.5f, -0.51f, false}, {0.0f, -0.0001f, false}, {0.0f, 0.06f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(SameLODFadeState(c.a, c.b), c.same) << c.a << " " << c.b;

    // Nearer (view z closer to 0) sorts first within a sub-shader; the sub-shader decides first.
    EXPECT_LT(ShaderPassItem::MakeKey(0, 0, -1.0f, 2), ShaderPassItem::MakeKey(0, 0, -50.0f, 2));
    EXPECT_LT(ShaderPassItem::MakeKey(0, 0xFF, -50.0f, 62), ShaderPassItem::MakeKey(1, 0, -1.0f, 0));
    EXPECT_EQ(ShaderPassItem::MakeKey(31, 0x1FF, 0.0f, 0x3F) & 0xFu, 0u) << "low four bits stay zero";
    EXPECT_EQ(ShaderPassItem::MakeKey(3, 0x1AB, 0.0f, 0x22), (3u << 27) | (0xABu << 19) | (0x11u << 4));
}

namespace
{
// A full-screen pass reading _MainTex: copied, or inverted.
std::string BlitShaderText(const char* name, bool invert, int passCount = 1)
{
    std::string passes;
    for (int p = 0; p < passCount; ++p)
    {
        std::string body;
        for (bool es3 : {true, false})
        {
            std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n#define TEX texture\n"
                                : "!!GLES\n#define IN attribute\n#define OUT varying\n#define TEX texture2D\n";
            t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nIN highp vec4 _glesMultiTexCoord0;\n"
                 "uniform highp mat4 glstate_matrix_mvp;\nOUT highp vec2 uv;\n"
                 "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                 "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _MainTex;\n";
            t += es3 ? "in highp vec2 uv;\nout mediump vec4 fragColor;\n#define FRAG fragColor\n"
                     : "varying highp vec2 uv;\n#define FRAG gl_FragColor\n";
            t += invert ? "void main() { vec4 c = TEX(_MainTex, uv); FRAG = vec4(1.0 - c.rgb, 1.0); }\n"
                        : "void main() { FRAG = TEX(_MainTex, uv); }\n";
            t += "#endif\n";
            body += std::string(es3 ? "SubProgram \"gles3 \" { \"" : " SubProgram \"gles \" { \"") + t + "\" }";
        }
        passes += "Pass {\nZTest Always Cull Off ZWrite Off\nProgram \"vp\" {" + body +
                  " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n";
    }
    return std::string("Shader \"") + name + "\" {\nProperties {\n_MainTex (\"Texture\", 2D) = \"white\" { }\n}\n" +
           "SubShader {\n" + passes + "}\nFallback Off\n}\n";
}

// What the filters of the last frame were called with.
struct FilterCall
{
    Object* target;
    RenderTexture* source;
    RenderTexture* destination;
    std::string sourceName;
};
std::vector<FilterCall>& FilterCalls()
{
    static std::vector<FilterCall> s_Calls;
    return s_Calls;
}
Velto::Material* g_InvertMaterial = nullptr;

void InvertingFilter(Object* target, RenderTexture* source, RenderTexture* destination)
{
    FilterCalls().push_back({target, source, destination, source ? source->GetName() : ""});
    GraphicsBlit(source, destination, *g_InvertMaterial, -1, true, -1);
}

class ImageFilterTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        if (m_GLES == nullptr)
            return;
        m_Mapper = Object::Produce<ScriptMapper>();
        SetManagerPtrByIndex(kScriptMapperSlot, m_Mapper);
        m_Mapper->AddShader(&MakeShader(BlitShaderText("Test/Copy", false)), "Hidden/BlitCopy");
        g_InvertMaterial = &MakeMaterial(MakeShader(BlitShaderText("Test/Invert", true)), ColorRGBA(1, 1, 1, 1));
        FilterCalls().clear();
        m_Camera->SetOrthographic(true);
    }
    void TearDown() override
    {
        if (m_GLES != nullptr)
        {
            SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
            DeleteObject(m_Mapper);
        }
        RenderLoopTest::TearDown();
    }
    // The frame as the registry renders it.
    void RenderFrame()
    {
        CameraCullingResults results;
        m_Camera->Cull(results);
        m_Camera->Render(results, nullptr, Camera::kRenderFlagSetRenderTarget);
    }
    ScriptMapper* m_Mapper = nullptr;
};
} // namespace

TEST_F(ImageFilterTest, AFinalFilterDrawsTheFirstTemporaryIntoTheTargetAndBothTemporariesGoBack)
{
    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {red.GetInstanceID()});
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    m_Camera->AddImageFilter(ImageFilter{m_Camera, &InvertingFilter, false, false});
    const int takenBefore = GetRenderBufferManager().GetTakenCount();
    RenderFrame();
    ASSERT_EQ(FilterCalls().size(), 1u);
    EXPECT_EQ(FilterCalls()[0].sourceName, "ImageEffects Temp");
    EXPECT_EQ(FilterCalls()[0].destination, nullptr) << "the camera's target: the back buffer";
    // Red quad and blue background, both inverted.
    EXPECT_EQ(Pixel(8, 16), 0x00FFFFFFu);
    EXPECT_EQ(Pixel(24, 16), 0xFFFF00FFu);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore);
    EXPECT_EQ(m_Camera->GetImageFilters().GetPrimaryTarget(), nullptr);

    // Removed, the frame draws straight to the back buffer again.
    m_Camera->RemoveImageFilter(m_Camera, &InvertingFilter);
    FilterCalls().clear();
    RenderFrame();
    EXPECT_TRUE(FilterCalls().empty());
    EXPECT_EQ(Pixel(8, 16), 0xFF0000FFu);
}

TEST_F(ImageFilterTest, AnOpaqueFilterRunsBeforeTheTransparentObjectsAndTheResultReachesTheTarget)
{
    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material& green = MakeMaterial(Transparent(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {red.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0, 0), {green.GetInstanceID()});
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    m_Camera->AddImageFilter(ImageFilter{m_Camera, &InvertingFilter, false, true});
    const int takenBefore = GetRenderBufferManager().GetTakenCount();
    RenderFrame();
    ASSERT_EQ(FilterCalls().size(), 1u);
    EXPECT_NE(FilterCalls()[0].destination, nullptr) << "into the second temporary, not the screen";
    EXPECT_EQ(Pixel(8, 16), 0x00FFFFFFu) << "the opaque object inverted";
    EXPECT_EQ(Pixel(24, 16), 0x00FF00FFu) << "the transparent object drawn after the filter";
    EXPECT_EQ(Pixel(16, 28), 0xFFFFFFFFu) << "the background inverted";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore);
    m_Camera->RemoveImageFilter(m_Camera, &InvertingFilter);
}

TEST_F(ImageFilterTest, FiltersRunInComponentOrderAndALowDynamicRangeFilterEndsTheHdrChain)
{
    GameObject& go = *m_CameraObject;
    Component* transform = &go.GetComponentAtIndex(0);
    Component* camera = &go.GetComponentAtIndex(1);
    ASSERT_EQ(camera, m_Camera);
    ImageFilters filters;
    // Added out of order; the camera's filter (index 1) goes after the transform's (index 0),
    // and a second filter of one component after the first.
    filters.AddImageFilter(ImageFilter{camera, &InvertingFilter, false, false});
    filters.AddImageFilter(ImageFilter{transform, &InvertingFilter, true, false});
    filters.AddImageFilter(ImageFilter{camera, nullptr, false, false});
    ASSERT_EQ(filters.GetFinalFilters().size(), 3u);
    EXPECT_EQ(filters.GetFinalFilters()[0].target, transform);
    EXPECT_EQ(filters.GetFinalFilters()[1].callback, &InvertingFilter);
    EXPECT_EQ(filters.GetFinalFilters()[2].callback, nullptr);
    filters.RemoveImageFilter(camera, nullptr);
    EXPECT_EQ(filters.GetFinalFilters().size(), 2u);

    if (!ImageFiltersAvailable() || !GetGfxCaps().supportsRenderTextureFormat[m_GLES->Device().GetDefaultHDRRTFormat()])
        GTEST_SKIP() << "no HDR render textures";
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    const int takenBefore = GetRenderBufferManager().GetTakenCount();
    filters.Prepare(true, true, 1);
    ASSERT_NE(filters.GetPrimaryTarget(), nullptr);
    EXPECT_EQ(filters.GetPrimaryTarget()->GetColorFormat(), m_GLES->Device().GetDefaultHDRRTFormat());
    filters.DoRender(nullptr, true, false, false, true);
    ASSERT_EQ(FilterCalls().size(), 2u);
    // The first filter converts: the second works on a low-dynamic-range texture.
    ASSERT_NE(FilterCalls()[0].destination, nullptr);
    EXPECT_EQ(FilterCalls()[0].destination->GetColorFormat(), m_GLES->Device().GetDefaultRTFormat());
    EXPECT_EQ(FilterCalls()[1].source, FilterCalls()[0].destination);
    EXPECT_EQ(FilterCalls()[1].destination, nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore) << "every texture of the chain went back";
    GetCameraRegistry().SetCurrentCamera(nullptr);
}

TEST_F(ImageFilterTest, BlitRefusesABadPassAndFlipsASourceStoredUpsideDown)
{
    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    Velto::Material& twoPasses = MakeMaterial(MakeShader(BlitShaderText("Test/TwoPasses", false, 2)), ColorRGBA(1, 1, 1, 1));
    twoPasses.SetName("TwoPasses");
    GfxDevice& device = m_GLES->Device();
    // A source with red in its bottom half and green in its top half.
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(32, 32, 0, 0, 0, 0, 1);
    ASSERT_NE(source, nullptr);
    RenderTexture::SetActive(source);
    device.SetViewport(RectInt{0, 0, 32, 32});
    const float redColor[4] = {1, 0, 0, 1}, greenColor[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, greenColor, 1.0f, 0);
    device.SetScissorRect(RectInt{0, 0, 32, 16});
    device.Clear(kGfxClearColor, redColor, 1.0f, 0);
    device.DisableScissor();
    RenderTexture::SetActive(nullptr);
    device.SetViewport(RectInt{0, 0, 32, 32});
    device.Clear(kGfxClearAll, black, 1.0f, 0);

    {
        TestConsoleCapture capture;
        GraphicsBlit(source, nullptr, twoPasses, 3, true, -1);
        EXPECT_TRUE(capture.Contains("Invalid pass number (3) for Graphics.Blit. Material=TwoPasses, npasses=2"));
        EXPECT_EQ(Pixel(16, 8), 0x000000FFu) << "nothing drawn";
    }
    GraphicsBlit(source, nullptr, twoPasses, 1, true, -1);
    EXPECT_EQ(Pixel(16, 8), 0xFF0000FFu);
    EXPECT_EQ(Pixel(16, 24), 0x00FF00FFu);
    source->SetTexelSize(source->GetTexelSizeX(), -std::fabs(source->GetTexelSizeY()));
    GraphicsBlit(source, nullptr, twoPasses, -1, true, -1);
    EXPECT_EQ(Pixel(16, 8), 0x00FF00FFu) << "flipped";
    EXPECT_EQ(Pixel(16, 24), 0xFF0000FFu);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

TEST_F(ImageFilterTest, WithoutRenderTexturesTheFiltersAreSkippedWithOneMessage)
{
    GfxCaps& caps = GetGfxCaps();
    const bool had = caps.hasRenderToTexture;
    caps.hasRenderToTexture = false;
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter{m_Camera, &InvertingFilter, false, false});
    TestConsoleCapture capture;
    filters.Prepare(false, false, 1);
    filters.Prepare(false, false, 1);
    filters.DoRender(nullptr, false, false, false, false);
    caps.hasRenderToTexture = had;
    EXPECT_EQ(capture.CountContaining("can't use image filters"), 1);
    EXPECT_TRUE(capture.Contains("can't use image filters (npot-RT are not supported or RT are disabled completely)"));
    EXPECT_TRUE(FilterCalls().empty());
    EXPECT_EQ(filters.GetPrimaryTarget(), nullptr);
}

namespace
{
// Pass 0 grabs the screen (unnamed, or into the named texture); pass 1 draws the grab inverted.
std::string GrabShaderText(const char* grab)
{
    std::string programs;
    for (bool es3 : {true, false})
    {
        std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define TEX texture\n"
                            : "!!GLES\n#define IN attribute\n#define TEX texture2D\n";
        t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
             "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _GrabTexture;\n";
        t += es3 ? "out mediump vec4 fragColor;\n#define FRAG fragColor\n" : "#define FRAG gl_FragColor\n";
        t += "void main() { vec4 c = TEX(_GrabTexture, gl_FragCoord.xy / 32.0); FRAG = vec4(1.0 - c.rgb, 1.0); }\n#endif\n";
        programs += std::string(es3 ? "SubProgram \"gles3 \" { \"" : " SubProgram \"gles \" { \"") + t + "\" }";
    }
    return std::string("Shader \"Test/Grab\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n") +
           "SubShader {\nTags { \"Queue\"=\"Geometry\" }\n" + grab + "\nPass {\n" + kOpaqueState +
           "Program \"vp\" {" + programs +
           " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n}\n"
           "Fallback Off\n}\n";
}
} // namespace

TEST_F(RenderLoopTest, AGrabPassShowsTheSceneBehindTheObjectToItsNextPass)
{
    if (!GetGfxCaps().hasRenderToTexture)
        GTEST_SKIP() << "no render textures";
    SetGrabPassFunction(&ApplyGrabPass);
    Shader& shader = MakeShader(GrabShaderText("GrabPass { }"));
    Velto::Material& material = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(0, 0, 0), {material.GetInstanceID()});
    m_Camera->SetBackgroundColor(ColorRGBA(1, 0, 0, 1));
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    TestConsoleCapture capture;
    RenderCamera();
    EXPECT_EQ(Pixel(16, 16), 0x00FFFFFFu) << "the red behind it, inverted";
    EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
    EXPECT_FALSE(capture.Contains("could not be set up")) << "a grab pass is no failed pass";
    ReleaseGrabPassTextures();
    GetCameraRegistry().SetCurrentCamera(nullptr);
    SetGrabPassFunction(nullptr);
}

TEST_F(RenderLoopTest, UnnamedGrabsShowTheLatestNamedOnesGrabOnceAndHdrCamerasGrabInHdr)
{
    if (!GetGfxCaps().hasRenderToTexture)
        GTEST_SKIP() << "no render textures";
    Shader& shader = MakeShader(GrabShaderText("GrabPass { }\nGrabPass { \"_Named\" }\nGrabPass { \"_Bright\" }"));
    const Prismor::SubShader& sub = *shader.GetShaderData()->subShaders[0];
    const Prismor::Pass& unnamed = *sub.passes[0];
    const Prismor::Pass& named = *sub.passes[1];
    const Prismor::Pass& bright = *sub.passes[2];
    Velto::Material& copy = MakeMaterial(MakeShader(BlitShaderText("Test/GrabCopy", false)), ColorRGBA(1, 1, 1, 1));
    GfxDevice& device = m_GLES->Device();
    const auto fill = [&](float r, float g, float b) {
        const float color[4] = {r, g, b, 1};
        RenderTexture::SetActive(nullptr);
        device.SetViewport(RectInt{0, 0, 32, 32});
        device.Clear(kGfxClearAll, color, 1.0f, 0);
    };
    // What a texture holds, drawn onto the screen.
    const auto shown = [&](RenderTexture* texture) {
        fill(0, 0, 0);
        GraphicsBlit(texture, nullptr, copy, -1, true, -1);
        return Pixel(16, 16);
    };
    const auto published = [](const char* name) -> TextureID {
        const auto& envs = GetGlobalShaderState().globalProperties->GetTexEnvs();
        const auto it = envs.find(FastPropertyName(name));
        return it == envs.end() || it->second.texEnv == nullptr ? TextureID(0) : it->second.texEnv->textureID;
    };
    const int takenBefore = GetRenderBufferManager().GetTakenCount();

    GetCameraRegistry().SetCurrentCamera(nullptr);
    ApplyGrabPass(unnamed);
    EXPECT_EQ(GetUnnamedGrabTexture(), nullptr) << "no camera rendering";

    GetCameraRegistry().SetCurrentCamera(m_Camera);
    fill(1, 0, 0);
    ApplyGrabPass(unnamed);
    fill(0, 1, 0);
    ApplyGrabPass(unnamed);
    RenderTexture* latest = GetUnnamedGrabTexture();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore + 1) << "the first went back to the pool";
    EXPECT_EQ(published("_GrabTexture"), latest->GetTextureID());
    EXPECT_EQ(shown(latest), 0x00FF00FFu) << "the second grab";

    fill(1, 0, 0);
    ApplyGrabPass(named);
    const TextureID first = published("_Named");
    fill(0, 0, 1);
    ApplyGrabPass(named);
    EXPECT_EQ(published("_Named"), first);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore + 2) << "one texture for the name";
    RenderTexture* namedTexture = GetNamedGrabTexture(FastPropertyName("_Named"));
    ASSERT_NE(namedTexture, nullptr);
    EXPECT_EQ(shown(namedTexture), 0xFF0000FFu) << "grabbed once, before the blue";

    m_Camera->SetHDR(true);
    m_Camera->SetupRender(nullptr, 0);
    if (m_Camera->GetUsingHDR())
    {
        ApplyGrabPass(bright);
        RenderTexture* hdr = GetNamedGrabTexture(FastPropertyName("_Bright"));
        ASSERT_NE(hdr, nullptr);
        EXPECT_EQ(hdr->GetColorFormat(), device.GetDefaultHDRRTFormat());
    }
    m_Camera->SetHDR(false);
    ReleaseGrabPassTextures();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore);
    GetCameraRegistry().SetCurrentCamera(nullptr);
}

namespace
{
// Receivers: the base pass (main directional light) and the additive pass (spot light) draw white
// times the shadow attenuation. Their shadow variants read the depth map through _World2Shadow;
// without a shadow keyword they draw unshadowed.
// variant: 0 unshadowed, 1 "SHADOWS_DEPTH" (a depth map through _World2Shadow), 2 "SHADOWS_CUBE"
// (distance to the light over its range, in the red channel of a cube).
std::string ReceiverStage(bool es3, int variant, const char* tint)
{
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
    const std::string out = "FRAG = vec4(vec3(lit) * " + std::string(tint) + ", 1.0); }\n";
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
    t += cube ? "void main() { FRAG = vec4(length(world - _LightPositionRange.xyz) * _LightPositionRange.w); }\n"
              : "void main() { FRAG = vec4(0.0); }\n";
    return t + "#endif\n";
}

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
    const char* tint = std::string(lightMode) == "ForwardBase" ? "_Color.rgb" : "vec3(1.0)";
    std::string vp = "Program \"vp\" {";
    for (bool es3 : {true, false})
    {
        const char* api = es3 ? "gles3 " : "gles ";
        vp += std::string(" SubProgram \"") + api + "\" { Keywords { \"SHADOWS_DEPTH\" } \"" + ReceiverStage(es3, 1, tint) + "\" }";
        vp += std::string(" SubProgram \"") + api + "\" { Keywords { \"SHADOWS_CUBE\" } \"" + ReceiverStage(es3, 2, tint) + "\" }";
        vp += std::string(" SubProgram \"") + api + "\" { Keywords { \"SHADOWS_SCREEN\" } \"" + ReceiverStage(es3, 3, tint) + "\" }";
        vp += std::string(" SubProgram \"") + api + "\" { \"" + ReceiverStage(es3, 0, tint) + "\" }";
    }
    vp += " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
    return std::string("Pass {\nTags { \"LightMode\"=\"") + lightMode + "\" }\n" + state + vp + "}\n";
}

class ShadowedSceneTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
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
        m_Camera->SetOrthographicSize(2.0f);
    }
    void TearDown() override
    {
        if (m_GLES != nullptr)
        {
            for (GameObject* go : m_Lights)
                DestroyGameObjectHierarchy(*go);
            m_Camera->CleanupAfterRendering(nullptr);
            SetManagerPtrByIndex(kQualitySettingsSlot, m_SavedQuality);
            DeleteObject(m_Quality);
        }
        RenderLoopTest::TearDown();
    }
    // A receiving plane across the view at z = 0 and a small caster in front of it.
    void BuildScene(const std::string& receiverPasses, const ColorRGBA& baseTint)
    {
        Shader& receiver = MakeShader(ShaderText("Test/Receiver", "\"Queue\"=\"Geometry\"", receiverPasses));
        Shader& caster = MakeShader(ShaderText("Test/Caster", "\"Queue\"=\"Geometry\"",
                                               CasterPass() + Pass("ForwardBase", kOpaqueState)));
        Add(1, Vector3f(0, 0, 0), {MakeMaterial(receiver, baseTint).GetInstanceID()}).Place(Vector3f(0, 0, 0), 4.0f);
        Add(2, Vector3f(0, 0, 0), {MakeMaterial(caster, ColorRGBA(0, 0, 1, 1)).GetInstanceID()}).Place(Vector3f(-1.0f, 0, -1.0f), 0.6f);
    }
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
        Light& light = AddLight(c.type, c.position, c.rotation, 20.0f, strength);
        RenderCamera();
        const int shadowed = Red(c.shadowX, 16), open = Red(c.openX, 16);
        EXPECT_NEAR(open, 255, 3);
        EXPECT_NEAR(shadowed, int(255 * (1 - strength) + 0.5f), 6) << "darker by the light's strength";

        // Forced off: no receiver difference.
        light.m_Shadows.m_Type = 0;
        m_Camera->CleanupAfterRendering(nullptr);
        RenderCamera();
        EXPECT_NEAR(Red(c.shadowX, 16), Red(c.openX, 16), 3);

        m_Camera->CleanupAfterRendering(nullptr);
        DestroyGameObjectHierarchy(*m_Lights.back());
        m_Lights.pop_back();
        RendererScene& scene = GetRendererScene();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        m_Renderers.clear();
    }
}

TEST_F(ShadowedSceneTest, CollectedScreenSpaceShadowsReachTheReceiversWhenTheDeviceAsksForThem)
{
    if (!AreShadowsAvailable(true))
        GTEST_SKIP() << "no shadow maps on this device";
    GfxCaps& caps = GetGfxCaps();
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
    CameraCullingResults results;
    m_Camera->Cull(results);
    m_Camera->RenderDepthTextures(results);
    ASSERT_NE(m_Camera->GetDepthTexture(), nullptr) << "screen-space shadows ask for the depth texture";
    m_Camera->SetupRender();
    DoRenderLoop(*m_Camera, results);
    EXPECT_NEAR(Red(26, 16), 255, 3);
    EXPECT_NEAR(Red(16, 16), 102, 8) << "the collected shadow term";
    // The receivers read the collected texture, kept in the camera's cache.
    const CachedShadowMap* cached = m_Camera->GetShadowMapCache().Find(m_Lights.back()->QueryComponent<Light>());
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(cached->shadowMap, nullptr);
    EXPECT_STREQ(cached->shadowMap->GetName(), "Screenspace ShadowMap");
    m_Camera->CleanupAfterRendering(nullptr);
    GetCameraRegistry().SetCurrentCamera(nullptr);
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
    EXPECT_LT(normals[0].x, 0.0f);
    EXPECT_GT(normals[2].x, 0.0f);
    EXPECT_GT(normals[2].y, 0.0f);

    Shader& collector = MakeShader("Shader \"Test/Collector\" {\nSubShader {\n" + Pass(nullptr, kOpaqueState) +
                                   "}\nSubShader {\nTags { \"ShadowmapFilter\"=\"PCF_5x5\" }\n" + Pass(nullptr, kOpaqueState) +
                                   "}\nFallback Off\n}\n");
    struct Case
    {
        int shadowType;
        bool soft;
        int level, subShader;
    };
    for (const Case& c : {Case{1, true, 30, 0}, Case{2, true, 30, 1}, Case{2, true, 29, 0}, Case{2, false, 50, 0}})
        EXPECT_EQ(ChooseCollectorSubShader(collector, c.shadowType, c.soft, c.level), c.subShader)
            << c.shadowType << " " << c.level;
}

TEST_F(RenderLoopTest, AProbeLitObjectTakesTheColourOfTheNearerProbes)
{
    // The base pass shows the constant term of the object's SH.
    std::string stage[2];
    for (bool es3 : {true, false})
    {
        std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n" : "!!GLES\n#define IN attribute\n";
        t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
             "#ifdef FRAGMENT\nprecision mediump float;\nuniform highp vec4 velto_SHAr;\nuniform highp vec4 velto_SHAg;\n"
             "uniform highp vec4 velto_SHAb;\n";
        t += es3 ? "out mediump vec4 fragColor;\n#define FRAG fragColor\n" : "#define FRAG gl_FragColor\n";
        t += "void main() { FRAG = vec4(velto_SHAr.w, velto_SHAg.w, velto_SHAb.w, 1.0); }\n#endif\n";
        stage[es3 ? 0 : 1] = t;
    }
    const std::string pass = "Pass {\nTags { \"LightMode\"=\"ForwardBase\" }\n" + std::string(kOpaqueState) +
                             "Program \"vp\" { SubProgram \"gles3 \" { \"" + stage[0] + "\" } SubProgram \"gles \" { \"" + stage[1] +
                             "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n";
    Shader& shader = MakeShader(ShaderText("Test/ProbeLit", "\"Queue\"=\"Geometry\"", pass));
    SetActiveColorSpaceProvider([] { return int(kLinearColorSpace); });

    // Probes: red at the origin, green, blue and grey around it.
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    LightProbeTetrahedron cell;
    Vector3f corners[4];
    for (int k = 0; k < 4; ++k)
    {
        cell.indices[k] = k;
        corners[k] = positions[size_t(k)];
    }
    LightProbes::ComputeTetrahedronMatrix(corners, cell.matrix);
    std::vector<SphericalHarmonicsL2> sh(4);
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        sh[size_t(i)].Clear();
        for (int c = 0; c < 3; ++c)
            sh[size_t(i)].SetCoefficient(c, 0, colours[i][c]);
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    ASSERT_TRUE(probes->SetData({cell}, {}, positions, sh));
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    settings->m_LightProbes = PPtr<LightProbesReference>(probes->GetInstanceID());
    SetManagerPtrByIndex(kLightmapSettingsSlot, settings);

    QuadRenderer& quad = Add(1, Vector3f(0.1f, 0.1f, 0.1f), {MakeMaterial(shader, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});
    quad.m_LightProbeUsage = 1;
    RenderCamera();
    // Weights 0.7 red, 0.1 green, 0.1 blue, 0.1 grey.
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), int(255 * 0.75f + 0.5f), 3);
    EXPECT_NEAR(Channel(Pixel(16, 16), 16), int(255 * 0.15f + 0.5f), 3);
    EXPECT_GE(quad.m_LightProbeIndex, 0) << "the walk's cell is kept for the next frame";

    // Without probe use the object takes the ambient SH (zero here).
    quad.m_LightProbeUsage = 0;
    RenderCamera();
    EXPECT_LT(Channel(Pixel(16, 16), 24), 8);

    SetManagerPtrByIndex(kLightmapSettingsSlot, nullptr);
    DeleteObject(settings);
    DeleteObject(probes);
    SetActiveColorSpaceProvider(nullptr);
}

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
                EXPECT_NE(cached->shadowMatrices[k].Get(0, 3), cached->shadowMatrices[0].Get(0, 3)) << k;
            }
        }
        m_Camera->CleanupAfterRendering(nullptr);
    }
    caps.useForwardScreenSpaceShadows = had;
}

namespace
{
// Fragment text of both levels around one colour expression; globals _Color, _LightColor and
// _LightBuffer are declared for every stage.
std::string DeferredPrograms(const char* color)
{
    auto stage = [&](bool es3) {
        std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n" : "!!GLES\n#define IN attribute\n";
        t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
             "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp vec4 _Color;\nuniform lowp vec4 _LightColor;\n"
             "uniform sampler2D _LightBuffer;\n";
        t += es3 ? std::string("#define TEX texture\nout mediump vec4 fragColor;\nvoid main() { fragColor = ") + color + "; }\n"
                 : std::string("#define TEX texture2D\nvoid main() { gl_FragColor = ") + color + "; }\n";
        return t + "#endif\n";
    };
    return "Program \"vp\" { SubProgram \"gles3 \" { \"" + stage(true) + "\" } SubProgram \"gles \" { \"" + stage(false) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
}

std::string DeferredPass(const char* lightMode, const char* state, const char* color)
{
    std::string t = "Pass {\n";
    if (lightMode)
        t += std::string("Tags { \"LightMode\"=\"") + lightMode + "\" }\n";
    return t + state + DeferredPrograms(color) + "}\n";
}

class DeferredLightingTest : public ImageFilterTest
{
protected:
    void SetUp() override
    {
        ImageFilterTest::SetUp();
        if (m_GLES == nullptr)
            return;
        m_SavedSupport = GetGfxCaps().supportsDeferredLighting;
        GetGfxCaps().supportsDeferredLighting = true;
        m_Settings = Object::Produce<GraphicsSettings>();
        SetManagerPtrByIndex(kGraphicsSettingsSlot, m_Settings);
        // The final pass falls back to the built-in white texture.
        InitializeBuiltinTextures();
        m_Camera->SetRenderingPath(2);
        // Orthographic cameras stay on the forward path.
        m_Camera->SetOrthographic(false);
    }
    void TearDown() override
    {
        if (m_GLES != nullptr)
        {
            for (GameObject* light : m_Lights)
                DestroyGameObjectHierarchy(*light);
            SetManagerPtrByIndex(kGraphicsSettingsSlot, nullptr);
            DeleteObject(m_Settings);
            GetGfxCaps().supportsDeferredLighting = m_SavedSupport;
        }
        ImageFilterTest::TearDown();
    }
    // Pre-pass object: base pass writes nothing we read, final pass is colour × light buffer.
    Shader& PrePassShader()
    {
        return MakeShader(ShaderText("Test/PrePass", "\"Queue\"=\"Geometry\"",
                                     DeferredPass("PrePassBase", kOpaqueState, "vec4(0.5, 0.5, 1.0, 1.0)") +
                                         DeferredPass("PrePassFinal", kOpaqueState,
                                                      "_Color * TEX(_LightBuffer, gl_FragCoord.xy / 32.0)")));
    }
    // Two passes (LDR, HDR) multiplying the cleared-white buffer by the light colour.
    void InstallLightShader()
    {
        const char* state = "ZWrite Off ZTest Always Cull Off Blend Zero SrcColor\n";
        Shader& light = MakeShader(ShaderText("Test/LightPass", "", DeferredPass(nullptr, state, "_LightColor") +
                                                                        DeferredPass(nullptr, state, "_LightColor")));
        m_Settings->m_LegacyDeferred.m_Shader = &light;
    }
    Light& AddLight(int type, const Vector3f& position, const ColorRGBA& color)
    {
        GameObject& go = MakeLight(type, position, 3.0f, 1);
        Light& light = *go.QueryComponent<Light>();
        light.m_Color = color;
        light.m_Intensity = 1.0f;
        light.Precalc();
        m_Lights.push_back(&go);
        return light;
    }
    // As the player does: the deferred path draws into the camera's filter target, copied out at the end.
    void Render()
    {
        CameraCullingResults results;
        m_Camera->Cull(results);
        m_Camera->Render(results, nullptr, Camera::kRenderFlagSetRenderTarget);
        // Read the camera's own target, not the last buffer a pass bound.
        RenderTexture::SetActive(nullptr);
    }

    GraphicsSettings* m_Settings = nullptr;
    bool m_SavedSupport = false;
    std::vector<GameObject*> m_Lights;
};
} // namespace

TEST_F(DeferredLightingTest, ADirectionalLightTintsPrePassObjectsAndForwardOnlyObjectsStillDraw)
{
    InstallLightShader();
    AddLight(Light::kDirectional, Vector3f(0, 0, -5), ColorRGBA(1, 0, 0, 1));
    Velto::Material& white = MakeMaterial(PrePassShader(), ColorRGBA(1, 1, 1, 1));
    Velto::Material& green = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-3, 0, 0), {white.GetInstanceID()}).Place(Vector3f(-3, 0, 0), 6.0f);
    Add(2, Vector3f(3, 0, 0), {green.GetInstanceID()}).Place(Vector3f(3, 0, 0), 6.0f);
    Render();
    // Left half: the pre-pass quad under a red light; right half: the forward-only quad, not cleared away.
    const uint32_t left = Pixel(8, 16), right = Pixel(24, 16);
    EXPECT_GT(Channel(left, 24), 240) << std::hex << left;
    EXPECT_LT(Channel(left, 16), 16) << std::hex << left;
    EXPECT_LT(Channel(right, 24), 16) << std::hex << right;
    EXPECT_GT(Channel(right, 16), 240) << std::hex << right;
}

TEST_F(DeferredLightingTest, WithoutLightsTheFakeBufferIsWhiteAndWithoutALightShaderThereIsNone)
{
    Velto::Material& gray = MakeMaterial(PrePassShader(), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    Add(1, Vector3f(0, 0, 0), {gray.GetInstanceID()}).Place(Vector3f(0, 0, 0), 20.0f);

    // No light shader: no light buffer, the final pass reads the built-in white texture.
    Render();
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 128, 3) << std::hex << Pixel(16, 16);

    // A light shader but only an off-screen point light: a 16 x 16 white fake buffer.
    InstallLightShader();
    AddLight(Light::kPoint, Vector3f(50, 0, 0), ColorRGBA(0, 0, 1, 1));
    Render();
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 128, 3) << std::hex << Pixel(16, 16);
    EXPECT_NEAR(Channel(Pixel(16, 16), 8), 128, 3);
}

TEST_F(DeferredLightingTest, PointLightsLightTheirOwnScreenRectanglesAndTheRestKeepsTheBuffersWhite)
{
    InstallLightShader();
    // Ranges 1 at z = -1 in front of a plane at z = 0: each light's rectangle covers its own corner.
    const ColorRGBA colors[3] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1)};
    const Vector3f positions[3] = {Vector3f(-3, -3, -1), Vector3f(3, -3, -1), Vector3f(-3, 3, -1)};
    for (int i = 0; i < 3; ++i)
    {
        Light& light = AddLight(Light::kPoint, positions[i], colors[i]);
        light.m_Range = 1.5f;
        light.Precalc();
    }
    Velto::Material& white = MakeMaterial(PrePassShader(), ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(0, 0, 0), {white.GetInstanceID()}).Place(Vector3f(0, 0, 0), 20.0f);
    Render();
    // Screen point of each light: 16 + 16 * x / (tan(30 deg) * 9) pixels.
    const auto screen = [](float v) { return int(16.0f + 16.0f * v / (0.57735f * 9.0f)); };
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t p = Pixel(screen(positions[i].x), screen(positions[i].y));
        EXPECT_EQ(Channel(p, 24) > 200, colors[i].r > 0.5f) << i << " " << std::hex << p;
        EXPECT_EQ(Channel(p, 16) > 200, colors[i].g > 0.5f) << i << " " << std::hex << p;
        EXPECT_EQ(Channel(p, 8) > 200, colors[i].b > 0.5f) << i << " " << std::hex << p;
    }
    // The fourth corner has no light: the buffer stays cleared to white.
    const uint32_t unlit = Pixel(screen(3), screen(3));
    EXPECT_GT(Channel(unlit, 24), 240) << std::hex << unlit;
    EXPECT_GT(Channel(unlit, 8), 240) << std::hex << unlit;
}

TEST_F(DeferredLightingTest, ExcludedLayersAreThoseSomeLightLeavesOutAndAMaskOfZeroTakesNoPart)
{
    EXPECT_EQ(CollectLightExcludedLayers(GetLightManager()), 0u);
    AddLight(Light::kPoint, Vector3f(0, 0, 0), ColorRGBA(1, 1, 1, 1)).m_CullingMask.m_Bits = ~(1u << 3);
    AddLight(Light::kPoint, Vector3f(0, 0, 0), ColorRGBA(1, 1, 1, 1)).m_CullingMask.m_Bits = 0;
    AddLight(Light::kSpot, Vector3f(0, 0, 0), ColorRGBA(1, 1, 1, 1)).m_CullingMask.m_Bits = ~(1u << 5);
    const uint32_t excluded = CollectLightExcludedLayers(GetLightManager());
    EXPECT_EQ(excluded, (1u << 3) | (1u << 5));
    const LightLayerStencilMap map(excluded);
    EXPECT_EQ(map.GetLightStencilBits(~(1u << 5)), 1 << 2);
}

namespace
{
// Programs of one fragment text for OpenGL ES 3 (the G-buffer needs several outputs) and a plain
// colour for OpenGL ES 2.
std::string Es3Programs(const char* declarations, const char* body)
{
    std::string es3 = "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                      "uniform highp mat4 glstate_matrix_mvp;\n"
                      "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                      "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp vec4 _Color;\nuniform lowp vec4 _LightColor;\n"
                      "uniform sampler2D _LightBuffer;\nuniform sampler2D _CameraGBufferTexture0;\n";
    es3 += std::string(declarations) + "void main() { " + body + " }\n#endif\n";
    const std::string es2 = Stage(false);
    return "Program \"vp\" { SubProgram \"gles3 \" { \"" + es3 + "\" } SubProgram \"gles \" { \"" + es2 +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
}

class DeferredShadingTest : public DeferredLightingTest
{
protected:
    void SetUp() override
    {
        DeferredLightingTest::SetUp();
        if (m_GLES == nullptr)
            return;
        // Set before any shader is built: passes for the shading path are dropped otherwise.
        m_SavedShading = GetGfxCaps().supportsDeferredShading;
        GetGfxCaps().supportsDeferredShading = true;
        m_Camera->SetRenderingPath(3);
    }
    void TearDown() override
    {
        if (m_GLES != nullptr)
            GetGfxCaps().supportsDeferredShading = m_SavedShading;
        DeferredLightingTest::TearDown();
    }
    // Albedo into target 0, the lighting target starts white (no light).
    Shader& GBufferShader()
    {
        const std::string pass =
            std::string("Pass {\nTags { \"LightMode\"=\"Deferred\" }\n") + kOpaqueState +
            Es3Programs("layout(location = 0) out mediump vec4 o0;\nlayout(location = 1) out mediump vec4 o1;\n"
                        "layout(location = 2) out mediump vec4 o2;\nlayout(location = 3) out mediump vec4 o3;\n",
                        "o0 = _Color; o1 = vec4(0.0); o2 = vec4(0.5, 0.5, 1.0, 1.0); o3 = vec4(1.0);") +
            "}\n";
        return MakeShader(ShaderText("Test/GBuffer", "\"Queue\"=\"Geometry\"", pass));
    }
    // Pass 0 multiplies the light colour into the lighting target; pass 1 is albedo x lighting.
    void InstallShadingShader()
    {
        const std::string light = std::string("Pass {\nZWrite Off ZTest Always Cull Off Blend DstColor Zero\n") +
                                  Es3Programs("out mediump vec4 fragColor;\n", "fragColor = _LightColor;") + "}\n";
        const std::string final = std::string("Pass {\nZWrite Off ZTest Always Cull Off\n") +
                                  Es3Programs("out mediump vec4 fragColor;\n",
                                              "vec2 uv = gl_FragCoord.xy / 32.0; fragColor = "
                                              "texture(_CameraGBufferTexture0, uv) * texture(_LightBuffer, uv);") +
                                  "}\n";
        m_Settings->m_Deferred.m_Shader = &MakeShader(ShaderText("Test/Shading", "", light + final));
    }
    bool m_SavedShading = false;
};
} // namespace

TEST_F(DeferredShadingTest, TheGBufferAlbedoIsLitByTheLightingTargetAndLeftoversDrawForward)
{
    InstallShadingShader();
    AddLight(Light::kDirectional, Vector3f(0, 0, -5), ColorRGBA(0, 0, 1, 1));
    Velto::Material& white = MakeMaterial(GBufferShader(), ColorRGBA(1, 1, 1, 1));
    Velto::Material& green = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-3, 0, 0), {white.GetInstanceID()}).Place(Vector3f(-3, 0, 0), 6.0f);
    Add(2, Vector3f(3, 0, 0), {green.GetInstanceID()}).Place(Vector3f(3, 0, 0), 6.0f);
    Render();
    const uint32_t left = Pixel(8, 16), right = Pixel(24, 16);
    EXPECT_LT(Channel(left, 24), 16) << std::hex << left;
    EXPECT_GT(Channel(left, 8), 240) << std::hex << left;
    EXPECT_GT(Channel(right, 16), 240) << std::hex << right;
    EXPECT_LT(Channel(right, 8), 16) << std::hex << right;
}

TEST_F(DeferredShadingTest, WithoutAShadingShaderNothingOpaqueIsDrawnAndWithoutLightsTheAlbedoShows)
{
    Velto::Material& gray = MakeMaterial(GBufferShader(), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    Add(1, Vector3f(0, 0, 0), {gray.GetInstanceID()}).Place(Vector3f(0, 0, 0), 20.0f);
    Render();
    EXPECT_LT(Channel(Pixel(16, 16), 24), 8) << std::hex << Pixel(16, 16);
    InstallShadingShader();
    Render();
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 128, 3) << std::hex << Pixel(16, 16);
}

#include "Runtime/Camera/Probes/ReflectionProbeRendering.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"

// A probe beside a red wall on its +x side: the wall fills its +x face and the background the
// -x face, sharp in the first levels and blurred towards the last.
TEST_F(RenderLoopTest, ARealtimeProbeSeesTheWallBesideItThroughItsFilteredLevels)
{
    if (!RenderTexture::IsEnabled() || GetGfxCaps().shaderLevel <= 20)
        GTEST_SKIP() << "probe cubemaps need render textures with mips";
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    // The cube render copies each face with this device's copy shader, not the fallback an
    // earlier test's device compiled.
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-BlitCopy.shader")), "Hidden/BlitCopy");
    for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
    {
        const std::string resource = std::string("Internal-") + (name + 7) + ".shader";
        mapper->AddShader(&MakeShader(FindBuiltinShaderText(resource.c_str())), name);
    }
    QualitySettings* quality = Object::Produce<QualitySettings>();
    m_Assets.push_back(quality);
    quality->Reset();
    quality->GetCurrentMutable().realtimeReflectionProbes = true;
    GameManager* savedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    InstallReflectionProbeRendering();

    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Matrix4x4f wall;
    Quaternionf facing;
    LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), facing);
    wall.SetTRS(Vector3f(2, 0, 0), facing, Vector3f(10, 10, 1));
    Add(1, Vector3f(0, 0, 0), {red.GetInstanceID()}).Place(wall, AABB(Vector3f(2, 0, 0), Vector3f(0.01f, 5, 5)));

    ReflectionProbeManager& manager = GetReflectionProbeManager();
    ReflectionProbeInfo probe;
    probe.mode = 1;
    probe.resolution = 16;
    probe.hdr = false;
    probe.clearFlags = Camera::kSolidColor;
    probe.backgroundColor = ColorRGBA(0, 1, 0, 1);
    probe.nearClip = 0.1f;
    probe.farClip = 20.0f;
    manager.AddProbe(&probe);
    manager.ScheduleUpdate(probe, 2, 0, 0);
    EXPECT_FALSE(manager.UpdateRealtimeProbes());
    RenderTexture* cube = dynamic_cast<RenderTexture*>(PPtr<Object>(probe.realtimeTexture).Get());
    ASSERT_NE(nullptr, cube);
    EXPECT_TRUE(probe.hasRealtimeTexture);
    EXPECT_FALSE(probe.updatePending);
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
    ASSERT_TRUE(cube->HasMipMap());
    for (int level : {0, 1})
    {
        const int size = 16 >> level;
        RenderTexture::SetActive(cube, level, 0);
        const uint32_t plusX = Pixel(size / 2, size / 2);
        EXPECT_GT(Channel(plusX, 24), 200) << "+x is red at level " << level << ": " << std::hex << plusX;
        EXPECT_LT(Channel(plusX, 16), 60) << "level " << level;
        RenderTexture::SetActive(cube, level, 1);
        const uint32_t minusX = Pixel(size / 2, size / 2);
        EXPECT_GT(Channel(minusX, 16), 200) << "-x sees the background at level " << level << ": " << std::hex << minusX;
        EXPECT_LT(Channel(minusX, 24), 60) << "level " << level;
    }
    // The rough 2 x 2 level mixes in the neighbouring faces but still leans to the wall.
    RenderTexture::SetActive(cube, 3, 0);
    const int redPlusX = Channel(Pixel(1, 1), 24);
    RenderTexture::SetActive(cube, 3, 1);
    EXPECT_GT(redPlusX, Channel(Pixel(1, 1), 24) + 40);
    RenderTexture::SetActive(nullptr);

    manager.RemoveProbe(&probe);
    manager.DestroyRealtimeTexture(probe);
    manager.ReleaseRealtimeResources();
    DestroyReflectionProbeCamera();
    SetReflectionProbeUpdateHooks(ReflectionProbeUpdateHooks());
    SetManagerPtrByIndex(kQualitySettingsSlot, savedQuality);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

// A planar probe looks back along its forward axis through an orthographic view its scale sizes:
// a red wall fills the middle of its texture, the background colour the rest.
TEST_F(RenderLoopTest, APlanarProbeSeesTheWallBehindItInItsFlatTexture)
{
    if (!RenderTexture::IsEnabled() || GetGfxCaps().shaderLevel <= 20)
        GTEST_SKIP() << "probe textures need render textures";
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-BlitCopy.shader")), "Hidden/BlitCopy");
    for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
    {
        const std::string resource = std::string("Internal-") + (name + 7) + ".shader";
        mapper->AddShader(&MakeShader(FindBuiltinShaderText(resource.c_str())), name);
    }
    QualitySettings* quality = Object::Produce<QualitySettings>();
    m_Assets.push_back(quality);
    quality->Reset();
    quality->GetCurrentMutable().realtimeReflectionProbes = true;
    GameManager* savedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    InstallReflectionProbeRendering();

    // A 2 x 2 wall at z = -2, facing the probe at the origin, whose forward axis is +z.
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Matrix4x4f wall;
    Quaternionf facing;
    LookRotationToQuaternion(Vector3f(0, 0, -1), Vector3f(0, 1, 0), facing);
    wall.SetTRS(Vector3f(0, 0, -2), facing, Vector3f(2, 2, 1));
    Add(1, Vector3f(0, 0, 0), {red.GetInstanceID()}).Place(wall, AABB(Vector3f(0, 0, -2), Vector3f(1, 1, 0.01f)));

    ReflectionProbeManager& manager = GetReflectionProbeManager();
    ReflectionProbeInfo probe;
    probe.type = 1;
    probe.mode = 1;
    probe.resolution = 16;
    probe.hdr = false;
    probe.lossyScale = Vector3f(2, 2, 1);  // the view spans -2..2 in x and y
    probe.clearFlags = Camera::kSolidColor;
    probe.backgroundColor = ColorRGBA(0, 1, 0, 1);
    probe.nearClip = 0.1f;
    probe.farClip = 20.0f;
    manager.AddProbe(&probe);
    manager.ScheduleUpdate(probe, 2, 0, 0);
    TestConsoleCapture log;
    manager.UpdateRealtimeProbes();
    EXPECT_FALSE(log.Contains("Dimensions must match")) << "a cube filter was given the flat texture";
    RenderTexture* flat = dynamic_cast<RenderTexture*>(PPtr<Object>(probe.realtimeTexture).Get());
    ASSERT_NE(nullptr, flat);
    EXPECT_EQ(kTexDim2D, flat->GetDimension());
    EXPECT_TRUE(probe.hasRealtimeTexture);
    RenderTexture::SetActive(flat);
    const uint32_t centre = Pixel(8, 8), corner = Pixel(1, 1);
    EXPECT_GT(Channel(centre, 24), 200) << std::hex << centre;
    EXPECT_LT(Channel(centre, 16), 60) << std::hex << centre;
    EXPECT_GT(Channel(corner, 16), 200) << std::hex << corner;
    EXPECT_LT(Channel(corner, 24), 60) << std::hex << corner;
    RenderTexture::SetActive(nullptr);

    manager.RemoveProbe(&probe);
    manager.DestroyRealtimeTexture(probe);
    manager.ReleaseRealtimeResources();
    DestroyReflectionProbeCamera();
    SetReflectionProbeUpdateHooks(ReflectionProbeUpdateHooks());
    SetManagerPtrByIndex(kQualitySettingsSlot, savedQuality);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

// On a device whose caps ask for a clear before drawing into a target, every cube face the
// filters draw is cleared to (1, 0, 0, 0) first; without them what the face held stays under a
// pass that writes nothing.
TEST_F(RenderLoopTest, CubeFiltersClearEachFaceFirstWhenTheDeviceAsksForIt)
{
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    std::string keeps = FindBuiltinShaderText("Internal-CubeBlend.shader");
    keeps.insert(keeps.find("Pass {\n") + 7, "ColorMask 0\n");
    mapper->AddShader(&MakeShader(keeps), "Hidden/CubeBlend");
    DestroyReflectionProbeCamera();
    RenderTexture* cube = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    m_Assets.push_back(cube);
    cube->SetDimension(kTexDimCUBE);
    cube->SetWidth(8);
    cube->SetHeight(8);
    ASSERT_TRUE(cube->Create());
    GfxCaps& caps = GetGfxCaps();
    const GfxCaps saved = caps;
    struct Case
    {
        bool workaround, tiled;
        uint32_t expected;
    };
    for (const Case& c : {Case{false, false, 0x00FF00FFu}, Case{true, false, 0xFF000000u}, Case{false, true, 0xFF000000u}})
    {
        const float green[4] = {0, 1, 0, 1};
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face);
            m_GLES->Device().Clear(kGfxClearColor, green, 1.0f, 0);
        }
        caps.clearBeforeRenderingWorkaround = c.workaround;
        caps.clearBeforeRenderingTiledWorkaround = c.tiled;
        ASSERT_TRUE(BlendCubemaps(cube, cube, cube, 1.0f));
        caps = saved;
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face);
            EXPECT_EQ(Pixel(4, 4), c.expected) << std::hex << "face " << face << " flags " << c.workaround << c.tiled;
        }
    }
    RenderTexture::SetActive(nullptr);
    DestroyReflectionProbeCamera();
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

// What a deferred path drew forward reaches its depth-normals texture through the replacement
// pass, and only when the camera asks for that texture and the path produced one.
TEST_F(RenderLoopTest, ForwardDrawnObjectsJoinTheDeferredDepthNormalsTexture)
{
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Camera-DepthNormalTexture.shader")),
                      "Hidden/Camera-DepthNormalTexture");
    Shader& typed = MakeShader(CasterShaderText("Test/TypedOpaque", false, "\"RenderType\"=\"Opaque\""));
    QuadRenderer& quad = Add(1, Vector3f(0, 0, 0), {MakeMaterial(typed, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});
    // Its sub-shader culls back faces: turned to face the camera.
    quad.m_TransformInfo.worldMatrix.SetTRS(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f),
                                            Vector3f(1, 1, 1));
    RenderTexture* depth = GetRenderBufferManager().GetTempBuffer(32, 32, 0, kRTFormatARGB32, 0,
                                                                  RenderBufferManager::kReadWriteLinear, 1);
    RenderTexture* normals = GetRenderBufferManager().GetTempBuffer(32, 32, 0, kRTFormatARGB32, 0,
                                                                    RenderBufferManager::kReadWriteLinear, 1);
    // The deferred paths draw into a camera target with a depth buffer, which the pass shares.
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(32, 32, 24, kRTFormatARGB32, 0,
                                                                   RenderBufferManager::kReadWriteLinear, 1);
    ASSERT_TRUE(depth && normals && target && depth->Create() && normals->Create() && target->Create());
    m_Camera->SetTargetTexture(PPtr<RenderTextureReference>(target->GetInstanceID()));
    m_Camera->SetupRender();
    ASSERT_EQ(target, m_Camera->GetCurrentTargetTexture());
    const auto clearNormals = [&] {
        const float black[4] = {0, 0, 0, 0};
        for (RenderTexture* rt : {target, normals})
        {
            RenderTexture::SetActive(rt);
            m_GLES->Device().SetViewport(RectInt{0, 0, 32, 32});
            m_GLES->Device().Clear(kGfxClearAll, black, 1.0f, 0);
        }
    };
    const auto centre = [&] {
        RenderTexture::SetActive(normals);
        return Channel(Pixel(16, 16), 24);
    };
    // The entries point into the culling results: they live through the test.
    CameraCullingResults results;
    m_Camera->Cull(results);
    RenderLoop& loop = GetCurrentRenderLoop();
    PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
    BuildRenderQueues(loop, results);
    ASSERT_EQ(1u, loop.opaque.size());
    DeferredLightingOutput out;
    out.depthTexture = depth;
    out.depthNormalsTexture = normals;
    struct Case
    {
        int depthMode;
        bool produced;
        bool drawn;
    };
    for (const Case& c : {Case{2, true, true}, Case{3, true, true}, Case{1, true, false}, Case{2, false, false}})
    {
        clearNormals();
        m_Camera->SetDepthTextureMode(c.depthMode);
        GfxDevice& device = m_GLES->Device();
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix().GetPtr());
        DeferredLightingOutput given = out;
        if (!c.produced)
            given.depthTexture = nullptr;
        AddQueueToDepthTextures(loop, given, loop.opaque, true, true);
        EXPECT_EQ(c.drawn ? 128 : 0, centre()) << "depth mode " << c.depthMode << ", produced " << c.produced;
        RenderTexture::SetActive(normals);
        EXPECT_EQ(0, Channel(Pixel(1, 1), 24)) << "outside the quad";
    }
    // An empty list draws nothing.
    clearNormals();
    m_Camera->SetDepthTextureMode(2);
    AddQueueToDepthTextures(loop, out, {}, true, true);
    EXPECT_EQ(0, centre());
    RenderTexture::SetActive(nullptr);
    m_Camera->SetDepthTextureMode(0);
    m_Camera->SetTargetTexture(PPtr<RenderTextureReference>());
    GetRenderBufferManager().ReleaseTempBuffer(target);
    GetRenderBufferManager().ReleaseTempBuffer(depth);
    GetRenderBufferManager().ReleaseTempBuffer(normals);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

#include "Runtime/Graphics/CommandBuffers/CommandBufferRecorder.h"
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"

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
    Add(1, Vector3f(0, 0, 0), {MakeMaterial(receiver, ColorRGBA(1, 1, 1, 1)).GetInstanceID()}).Place(Vector3f(0, 0, 0), 4.0f);
    Light& light = AddLight(Light::kDirectional, Vector3f(0, 0, -5), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4),
                            20.0f, 0.6f);
    const auto eventFloat = [](int event) {
        return FastPropertyName(("_LightEventRan" + std::to_string(event)).c_str());
    };
    std::vector<RenderingCommandBuffer*> buffers;
    for (int event = kLightEventBeforeShadowMap; event <= kLightEventAfterScreenspaceMask; ++event)
    {
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create("Light event");
        buffers.push_back(b);
        CommandBufferRecorder recorder(*b);
        recorder.SetGlobalFloat(eventFloat(event).index, 1.0f);
        if (event == kLightEventAfterScreenspaceMask)
        {
            const float shadowed[4] = {0, 0, 0, 0};
            recorder.ClearRenderTarget(kGfxClearColor, shadowed);
        }
        ASSERT_TRUE(light.GetCommandBuffers().AddCommandBuffer(event, b));
    }
    const auto ran = [&](int event) {
        const Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties;
        const auto found = sheet->GetFloats().find(eventFloat(event));
        return found != sheet->GetFloats().end() && found->second == 1.0f;
    };

    InstallCameraPlayerLoopServices();
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    for (const bool screenSpace : {false, true})
    {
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

namespace
{
// A quad with the normal and texture coordinates lit shaders read; its normal faces the camera.
class LitQuadRenderer : public QuadRenderer
{
public:
    LitQuadRenderer(const Vector3f& position, int32_t material, GfxDevice& device) : QuadRenderer(1, position, {material})
    {
        const float s = 0.5f;
        // Wound to face -z, where the cameras look from.
        const float vertices[4][8] = {{s, -s, 0, 0, 0, -1, 0, 0}, {-s, -s, 0, 0, 0, -1, 1, 0},
                                      {s, s, 0, 0, 0, -1, 0, 1},  {-s, s, 0, 0, 0, -1, 1, 1}};
        m_VB = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(m_VB, 0, 0, sizeof(vertices), vertices, 0);
        VertexChannelLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
        m_Declaration = device.GetVertexDeclaration(layout);
    }
    ~LitQuadRenderer() override { GetGfxDevice()->DeleteVertexBuffer(m_VB); }
    void Render(int, const ShaderChannelBindings& channels) override
    {
        VertexStreamSource stream = {m_VB, 32};
        DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
        GetGfxDevice()->DrawBuffers(s_IB, &stream, 1, &range, 1, m_Declaration, channels);
    }

private:
    VertexBuffer* m_VB = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};
} // namespace

// The engine's own deferred lighting shaders: three coloured point lights in front of a diffuse
// plane light it through the light buffer as the forward path does, each light's colour at its
// centre and nothing where none reaches (the scene has no ambient light).
TEST_F(DeferredLightingTest, TheBuiltinLightPassShadersLightAPlaneAsTheForwardPathDoes)
{
    if (!GetGfxCaps().hasDepthStencilTexture)
        GTEST_SKIP() << "the light pass reads the scene depth";
    m_Mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-PrePassLighting.shader")),
                        "Hidden/Internal-PrePassLighting");
    Shader& diffuse = MakeShader(FindBuiltinShaderText("Normal-Diffuse.shader"));
    ASSERT_TRUE(diffuse.IsSupported());
    m_Renderers.push_back(std::make_unique<LitQuadRenderer>(
        Vector3f(0, 0, 0), MakeMaterial(diffuse, ColorRGBA(1, 1, 1, 1)).GetInstanceID(), m_GLES->Device()));
    m_Renderers.back()->Place(Vector3f(0, 0, 0), 6.0f);
    GetRendererScene().AddRenderer(m_Renderers.back().get());
    const struct
    {
        Vector3f position;
        ColorRGBA color;
    } lights[] = {{Vector3f(-1.5f, -1.2f, -0.4f), ColorRGBA(1, 0, 0, 1)},
                  {Vector3f(1.5f, -1.2f, -0.4f), ColorRGBA(0, 1, 0, 1)},
                  {Vector3f(0, 1.5f, -0.4f), ColorRGBA(0, 0, 1, 1)}};
    for (const auto& l : lights)
        AddLight(Light::kPoint, l.position, l.color);
    const auto pixelOf = [&](const Vector3f& world) {
        const Vector3f p = m_Camera->WorldToScreenPoint(world);
        return std::pair<int, int>{int(p.x), int(p.y)};
    };
    const auto frame = [&] {
        Render();
        std::vector<uint32_t> pixels;
        for (const auto& l : lights)
        {
            const auto [x, y] = pixelOf(Vector3f(l.position.x, l.position.y, 0));
            pixels.push_back(Pixel(x, y));
        }
        const auto [cx, cy] = pixelOf(Vector3f(2.8f, 2.8f, 0));  // a plane corner out of every range
        pixels.push_back(Pixel(cx, cy));
        return pixels;
    };
    // Every light per pixel on the forward path.
    QualitySettings* quality = Object::Produce<QualitySettings>();
    m_Assets.push_back(quality);
    quality->Reset();
    quality->GetCurrentMutable().pixelLightCount = 4;
    GameManager* savedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    // No ambient light, whatever an earlier test left on the device.
    const float noAmbient[4] = {0, 0, 0, 0};
    m_GLES->Device().SetAmbient(noAmbient);
    const std::vector<uint32_t> deferred = frame();
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
        {
            const int channel = Channel(deferred[size_t(i)], 24 - 8 * c);
            if (c == i)
                EXPECT_GT(channel, 200) << "light " << i << " channel " << c << ": " << std::hex << deferred[size_t(i)];
            else
                EXPECT_LT(channel, 60) << "light " << i << " channel " << c << ": " << std::hex << deferred[size_t(i)];
        }
    EXPECT_LT(Channel(deferred[3], 24) + Channel(deferred[3], 16) + Channel(deferred[3], 8), 30)
        << "unlit corner: " << std::hex << deferred[3];

    m_Camera->SetRenderingPath(1);
    const std::vector<uint32_t> forward = frame();
    for (size_t i = 0; i < forward.size(); ++i)
        for (int shift : {24, 16, 8})
            EXPECT_NEAR(Channel(deferred[i], shift), Channel(forward[i], shift), 24)
                << "sample " << i << ": deferred " << std::hex << deferred[i] << ", forward " << forward[i];
    SetManagerPtrByIndex(kQualitySettingsSlot, savedQuality);
}

namespace
{
// A 4 x 4 cookie: opaque on its right half (u above 0.5), clear on the left.
Texture2D& HalfCookie(std::vector<Object*>& assets)
{
    Texture2D* t = Object::Produce<Texture2D>(MemoryLabel::Texture);
    assets.push_back(t);
    t->Reset();
    t->InitTexture(4, 4, kTexFormatRGBA32);
    uint8_t* data = t->GetTextureData()->GetData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = data + (y * 4 + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = x >= 2 ? 255 : 0;
        }
    t->SetFilterMode(0);
    t->Apply(false, false);
    return *t;
}

// The 32 x 32 frame as a binary PPM in $VELTO_TEST_FRAMES, to look at.
void WriteFrame(const std::function<uint32_t(int, int)>& pixel, const std::string& name)
{
    const char* dir = std::getenv("VELTO_TEST_FRAMES");
    if (dir == nullptr)
        return;
    std::string bytes = "P6\n32 32\n255\n";
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; ++x)
        {
            const uint32_t p = pixel(x, y);
            bytes += char(p >> 24);
            bytes += char(p >> 16);
            bytes += char(p >> 8);
        }
    if (FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
} // namespace

// The engine's own deferred shading shaders over a diffuse plane, one light at a time, in low and
// high range: lit where the forward path lights it, the ambient colour where no light reaches.
TEST_F(DeferredShadingTest, TheBuiltinShadersLightAPlaneUnderEachLightTypeAsTheForwardPathDoes)
{
    if (!GetGfxCaps().hasDepthStencilTexture)
        GTEST_SKIP() << "the light pass reads the scene depth";
    m_Mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-DeferredShading.shader")),
                        "Hidden/Internal-DeferredShading");
    Shader& diffuse = MakeShader(FindBuiltinShaderText("Normal-Diffuse.shader"));
    ASSERT_TRUE(diffuse.IsSupported());
    m_Renderers.push_back(std::make_unique<LitQuadRenderer>(
        Vector3f(0, 0, 0), MakeMaterial(diffuse, ColorRGBA(1, 1, 1, 1)).GetInstanceID(), m_GLES->Device()));
    m_Renderers.back()->Place(Vector3f(0, 0, 0), 6.0f);
    GetRendererScene().AddRenderer(m_Renderers.back().get());
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    m_GLES->Device().SetAmbient(ambient);
    const auto pixelAt = [&](float x, float y) {
        const Vector3f p = m_Camera->WorldToScreenPoint(Vector3f(x, y, 0));
        return Pixel(int(p.x), int(p.y));
    };
    const struct
    {
        const char* name;
        int type;
        Vector3f position;
        float range;
        ColorRGBA color;
        bool litAside;  // does the light reach (1.5, 0)?
    } cases[] = {{"point", Light::kPoint, Vector3f(0, 0, -0.5f), 1.2f, ColorRGBA(1, 0, 0, 1), false},
                 {"spot", Light::kSpot, Vector3f(0, 0, -2), 4.0f, ColorRGBA(0, 1, 0, 1), false},
                 {"directional", Light::kDirectional, Vector3f(0, 0, -5), 1.0f, ColorRGBA(0, 0, 1, 1), true}};
    for (const auto& c : cases)
        for (bool hdr : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (hdr ? " hdr" : " ldr"));
            Light& light = AddLight(c.type, c.position, c.color);
            light.m_Range = c.range;
            light.Precalc();
            m_Camera->SetHDR(hdr);
            m_Camera->SetRenderingPath(3);
            Render();
            WriteFrame([&](int x, int y) { return Pixel(x, y); }, std::string("deferred-shading-") + c.name + (hdr ? "-hdr" : ""));
            const uint32_t deferred[3] = {pixelAt(0, 0), pixelAt(1.5f, 0), pixelAt(2.8f, 2.8f)};
            m_Camera->SetRenderingPath(1);
            Render();
            const uint32_t forward[3] = {pixelAt(0, 0), pixelAt(1.5f, 0), pixelAt(2.8f, 2.8f)};
            // The light's own channel at the centre; the ambient 0.2 elsewhere.
            const int shift = c.color.r > 0.5f ? 24 : c.color.g > 0.5f ? 16 : 8;
            EXPECT_GT(Channel(deferred[0], shift), 200) << std::hex << deferred[0];
            EXPECT_NEAR(Channel(deferred[2], shift), c.litAside ? 255 : 51, 12) << std::hex << deferred[2];
            EXPECT_NEAR(Channel(deferred[1], shift), c.litAside ? 255 : 51, 12) << std::hex << deferred[1];
            for (int other : {24, 16, 8})
            {
                if (other == shift)
                    continue;
                EXPECT_NEAR(Channel(deferred[0], other), 51, 12) << std::hex << deferred[0];
            }
            for (int i = 0; i < 3; ++i)
                for (int s : {24, 16, 8})
                    EXPECT_NEAR(Channel(deferred[i], s), Channel(forward[i], s), 24)
                        << "sample " << i << ": deferred " << std::hex << deferred[i] << ", forward " << forward[i];
            DestroyGameObjectHierarchy(*m_Lights.back());
            m_Lights.pop_back();
        }
    m_Camera->SetHDR(false);
}

// A cookie's clear part leaves its side of the plane unlit: projected through a spot light's cone,
// laid over the world by a directional light's cookie size, and around a point light by a cube
// whose +x face alone is opaque.
TEST_F(DeferredShadingTest, TheBuiltinLightPassShowsSpotDirectionalAndPointCookies)
{
    if (!GetGfxCaps().hasDepthStencilTexture)
        GTEST_SKIP() << "the light pass reads the scene depth";
    m_Mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-DeferredShading.shader")),
                        "Hidden/Internal-DeferredShading");
    Shader& diffuse = MakeShader(FindBuiltinShaderText("Normal-Diffuse.shader"));
    m_Renderers.push_back(std::make_unique<LitQuadRenderer>(
        Vector3f(0, 0, 0), MakeMaterial(diffuse, ColorRGBA(1, 1, 1, 1)).GetInstanceID(), m_GLES->Device()));
    m_Renderers.back()->Place(Vector3f(0, 0, 0), 6.0f);
    GetRendererScene().AddRenderer(m_Renderers.back().get());
    const float noAmbient[4] = {0, 0, 0, 0};
    m_GLES->Device().SetAmbient(noAmbient);
    Texture2D& half = HalfCookie(m_Assets);
    Cubemap* cube = Object::Produce<Cubemap>(MemoryLabel::Texture);
    m_Assets.push_back(cube);
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32));
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<ColorRGBA> pixels(16, ColorRGBA(1, 1, 1, face == 0 ? 1.0f : 0.0f));
        cube->SetPixels(0, 0, 4, 4, 16, pixels.data(), 0, face);
    }
    cube->Apply(false, false);
    const auto pixelAt = [&](float x, float y) {
        const Vector3f p = m_Camera->WorldToScreenPoint(Vector3f(x, y, 0));
        return Pixel(int(p.x), int(p.y));
    };
    const struct
    {
        const char* name;
        int type;
        Texture* cookie;
        float z, aside;  // the light's height over the plane; the two samples at -aside and +aside
    } cases[] = {{"spot", Light::kSpot, &half, -2.0f, 0.5f},
                 {"directional", Light::kDirectional, &half, -2.0f, 0.5f},
                 {"point", Light::kPoint, cube, -1.0f, 1.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& light = AddLight(c.type, Vector3f(0, 0, c.z), ColorRGBA(1, 1, 1, 1));
        light.m_Intensity = 2.0f;
        light.m_Range = 4.0f;
        light.m_SpotAngle = 90.0f;
        light.m_CookieSize = 2.0f;
        light.m_Cookie = PPtr<CookieTextureReference>(c.cookie->GetInstanceID());
        light.Precalc();
        Render();
        WriteFrame([&](int x, int y) { return Pixel(x, y); }, std::string("deferred-shading-cookie-") + c.name);
        const uint32_t left = pixelAt(-c.aside, 0), right = pixelAt(c.aside, 0);
        EXPECT_LT(Channel(left, 24), 16) << std::hex << left;
        EXPECT_GT(Channel(right, 24), 150) << std::hex << right;  // lights fade with distance
        DestroyGameObjectHierarchy(*m_Lights.back());
        m_Lights.pop_back();
    }
}
