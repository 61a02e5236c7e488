// Test support for the render loops on the headless OpenGL ES device: shader texts of both device
// levels, a quad renderer that logs its draws, the fixture that renders one orthographic camera on
// one device shared by the whole program, and the image filter fixture over it. Header only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

// Program text for both device levels, colour from _Color.
inline std::string Stage(bool es3)
{
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n" : "!!GLES\n#define IN attribute\n";
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
         "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp vec4 _Color;\n";
    t += es3 ? "out mediump vec4 fragColor;\nvoid main() { fragColor = _Color; }\n"
             : "void main() { gl_FragColor = _Color; }\n";
    return t + "#endif\n";
}

inline std::string Programs()
{
    return "Program \"vp\" { SubProgram \"gles3 \" { \"" + Stage(true) + "\" } SubProgram \"gles \" { \"" +
           Stage(false) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
}

// A pass with a light mode and a colour (the property default is overridden per material).
inline std::string Pass(const char* lightMode, const char* state, const char* color = nullptr)
{
    std::string t = "Pass {\n";
    if (lightMode)
        t += std::string("Tags { \"LightMode\"=\"") + lightMode + "\" }\n";
    t += state;
    if (color)
        t += std::string("\n") + color + "\n";
    return t + Programs() + "}\n";
}

inline std::string ShaderText(const char* name, const char* tags, const std::string& passes)
{
    return std::string("Shader \"") + name + "\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n" +
           "SubShader {\nTags { " + tags + " }\n" + passes + "}\nFallback Off\n}\n";
}

inline std::vector<int>& DrawLog()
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
    inline static VertexBuffer* s_VB = nullptr;
    inline static IndexBuffer* s_IB = nullptr;
    inline static VertexDeclaration* s_Declaration = nullptr;
};

const char* const kOpaqueState = "ZWrite On ZTest LEqual Cull Off\n";
const char* const kBlendState = "ZWrite Off ZTest LEqual Cull Off Blend SrcAlpha OneMinusSrcAlpha\n";

// Built shaders keep the states of the device they were built on: one device for the whole
// program, made on first use.
inline GLESTestDevice* SharedDevice()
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

// The GL layer is the last device's, and one that goes leaves none: once another suite's device
// has come and gone, the shared device's context and layer (with its capabilities) are made
// current again. Nothing else drew into its context meanwhile.
inline void MakeSharedDeviceCurrent(GLESTestDevice& gles)
{
    if (GetCurrentGlLayer() == &gles.GL())
        return;
    EAGLContext::SetCurrentContext(gles.Context());
    const int level = gles.GL().GetDeviceLevel();
    gles.GL().Init(level, level <= 5 ? 5 : 15);
}

// Shaders that outlive a test (the clear shader is made once for the program, on the device of its
// first partial clear) keep the programs of the context they were built in, which name nothing or
// something else in another context: a device that takes over from another has them built again
// in its own, as after a context loss. Call with the device current and global.
inline void RebuildSurvivingShaders() { Shader::ReloadAllShaders(); }

class RenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whether another device had the context last, read before the shared one is made or
        // made current again.
        const GlLayerGLES* lastLayer = GetCurrentGlLayer();
        m_GLES = SharedDevice();
        VELTO_REQUIRE_GL(m_GLES != nullptr, "no headless EGL context");
        MakeSharedDeviceCurrent(*m_GLES);
        m_Previous = GetUncheckedGfxDevice();
        SetRealGfxDevice(&m_GLES->Device());
        SetGfxDevice(&m_GLES->Device());
        if (lastLayer != &m_GLES->GL())
            RebuildSurvivingShaders();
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
        // The GL buffer pool is the program's, but its buffers are names in this context: a test
        // with a device of its own would take them for its immediate draws and draw nothing.
        BufferManagerGLES::Get().ReleaseAll();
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

inline uint8_t Channel(uint32_t rgba, int shift) { return uint8_t(rgba >> shift); }

// Light type 0 spot, 1 directional, 2 point; render mode 1 important.
inline GameObject& MakeLight(int type, const Vector3f& position, float range, int renderMode)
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

// Opaque shaders with and without a caster pass; the caster pass writes red only.
inline std::string CasterShaderText(const char* name, bool caster, const char* extraTags = "")
{
    std::string passes = Pass(nullptr, kOpaqueState, "ColorMask G");
    if (caster)
        passes += Pass("ShadowCaster", kOpaqueState, "ColorMask R");
    return ShaderText(name, (std::string("\"Queue\"=\"Geometry\" ") + extraTags).c_str(), passes);
}

// A full-screen pass reading _MainTex: copied, or inverted.
inline std::string BlitShaderText(const char* name, bool invert, int passCount = 1)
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
inline std::vector<FilterCall>& FilterCalls()
{
    static std::vector<FilterCall> s_Calls;
    return s_Calls;
}
inline Velto::Material* g_InvertMaterial = nullptr;

inline void InvertingFilter(Object* target, RenderTexture* source, RenderTexture* destination)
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
