// Test support for both deferred paths on the headless OpenGL ES device: pass texts that read the
// light buffer, the fixture that renders one perspective camera on the deferred lighting path, and
// a lit quad with normals and texture coordinates. Header only.
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/Shader.h"

// Fragment text of both levels around one colour expression; globals _Color, _LightColor and
// _LightBuffer are declared for every stage.
inline std::string DeferredPrograms(const char* color)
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

inline std::string DeferredPass(const char* lightMode, const char* state, const char* color)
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
