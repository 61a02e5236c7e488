// Test support of the image effects: a headless device, the effect shaders by name, a camera
// object to put effects on, and a test frame of coloured bars, a bright spot and a grey field
// drawn into a temporary. Header only.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "ImageEffects/ImageEffectShaders.h"
#include "ImageEffects/PostEffectsBase.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace ImageEffectsTesting
{
namespace VE = VeltoEngine;
namespace IE = VeltoStandardAssets::ImageEffects;
using ScriptApiTesting::ScriptApiTest;

struct Rgba
{
    float r, g, b, a;
    float Luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

inline Rgba Unpack(uint32_t p)
{
    return {float((p >> 24) & 255) / 255.0f, float((p >> 16) & 255) / 255.0f, float((p >> 8) & 255) / 255.0f,
            float(p & 255) / 255.0f};
}

// The test frame: four bars (red, green, blue, white) over the left half, a dark field on the
// right with a bright 8 x 8 spot in its middle.
inline Rgba TestFramePixel(int x, int y, int width, int height)
{
    if (x < width / 2)
    {
        const int bar = x / (width / 8);
        const Rgba bars[4] = {{0.6f, 0.1f, 0.1f, 1}, {0.1f, 0.6f, 0.1f, 1}, {0.1f, 0.1f, 0.6f, 1}, {0.6f, 0.6f, 0.6f, 1}};
        return bars[bar & 3];
    }
    const int cx = width * 3 / 4, cy = height / 2;
    if (x >= cx - 4 && x < cx + 4 && y >= cy - 4 && y < cy + 4)
        return {1, 1, 1, 1};
    return {0.2f, 0.2f, 0.2f, 1};
}

class ImageEffectTest : public ScriptApiTest
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    // level 0: the player's OpenGL ES 3.0 device; 3: the compute-class OpenGL ES 3.1 one.
    explicit ImageEffectTest(int level = 0) : m_GLES(kWidth, kHeight, 3, true, level) {}

    void SetUp() override
    {
        ScriptApiTest::SetUp();
        if (!m_GLES)
            return;
        InitShaderRuntime();
        // Mesh declarations cached for an earlier test's device may sit at this device's address.
        InvalidateMeshVertexDeclarations();
        GetGlobalShaderState().keywordWordCount = 2;
        InstallScriptImageFilterHooks();
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        m_Caps = GetGfxCaps();
        m_Mapper = ::Object::Produce<ScriptMapper>();
        SetManagerPtrByIndex(kScriptMapperSlot, m_Mapper);
        m_BlitShader = ::Shader::CreateFromText(FindBuiltinShaderText("Internal-BlitCopy.shader"));
        m_Mapper->AddShader(m_BlitShader, "Hidden/BlitCopy");
        m_GLES->BeginFrame();
        ::GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        Track(go);
        m_Camera = static_cast<VE::GameObject*>(GetScriptingObject(&go));
        m_NativeCamera = go.QueryComponent<::Camera>();
    }
    void TearDown() override
    {
        if (m_GLES)
        {
            GetGfxCaps() = m_Caps;
            for (Ref<VE::RenderTexture>& t : m_Frames)
                IE::Release(t);
            m_GLES->EndFrame();
            RenderTexture::SetActive(nullptr);
        }
        ScriptApiTest::TearDown();
        if (m_GLES)
        {
            CameraRegistry::Destroy();
            GetRenderBufferManager().ReleaseAll();
            ReleaseBlitCopyMaterial();
            SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
            DeleteObject(m_Mapper);
            DeleteObject(m_BlitShader);
            for (auto& entry : m_Shaders)
                DeleteObject(entry.second);
            ::Shader::ApplyScheduledChanges();
            SetImageFilterHooks(nullptr);
            InvalidateMeshVertexDeclarations();
        }
    }

    Ref<VE::Shader> EffectShader(const char* name)
    {
        ::Shader*& shader = m_Shaders[name];
        if (!shader)
        {
            const ImageEffectShaderText* text = FindImageEffectShader(name);
            EXPECT_NE(text, nullptr) << name;
            if (!text)
                return Ref<VE::Shader>();
            shader = ::Shader::CreateFromText(text->text.c_str());
        }
        return static_cast<VE::Shader*>(GetScriptingObject(shader));
    }
    Ref<VE::Shader> ShaderFromText(const std::string& key, const std::string& text)
    {
        ::Shader*& shader = m_Shaders[key];
        if (!shader)
            shader = ::Shader::CreateFromText(text.c_str());
        return static_cast<VE::Shader*>(GetScriptingObject(shader));
    }
    template<typename T>
    T& AddEffect()
    {
        Ref<T> effect = m_Camera->AddComponent<T>();
        EXPECT_TRUE(effect.Get() != nullptr);
        return *effect.Get();
    }
    Ref<VE::Camera> CameraComponent() { return m_Camera->GetComponent<VE::Camera>(); }
    // Stands in for the camera's depth set-up: written where the camera writes it, into this
    // test's device, so it goes with the device. In the global sheet it would outlive the test
    // and hide every later camera's own value.
    void SetZBufferParams(float x, float y, float z, float w)
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinVectorParam("_ZBufferParams", &index));
        m_GLES->GetBuiltinParamValues().SetVectorParam(index, Vector4f(x, y, z, w));
    }

    // A temporary holding the test frame (or the given pixel function's picture).
    template<typename F>
    Ref<VE::RenderTexture> Frame(F pixel, int width = kWidth, int height = kHeight)
    {
        Ref<VE::Texture2D> picture = ManagedNew<VE::Texture2D>(width, height, VE::TextureFormat::ARGB32, false, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Rgba c = pixel(x, y);
                picture->SetPixel(x, y, VE::Color(c.r, c.g, c.b, c.a));
            }
        picture->set_filterMode(VE::FilterMode::Point);
        picture->Apply();
        Ref<VE::RenderTexture> frame = VE::RenderTexture::GetTemporary(width, height, 0);
        VE::Graphics::Blit(IE::Tex(picture), frame);
        VE::Object::DestroyImmediate(picture);
        m_Frames.push_back(frame);
        return frame;
    }
    Ref<VE::RenderTexture> TestFrame()
    {
        return Frame([](int x, int y) { return TestFramePixel(x, y, kWidth, kHeight); });
    }
    Ref<VE::RenderTexture> Target(int width = kWidth, int height = kHeight)
    {
        Ref<VE::RenderTexture> target = VE::RenderTexture::GetTemporary(width, height, 0);
        m_Frames.push_back(target);
        return target;
    }
    Rgba Pixel(Ref<VE::RenderTexture> texture, int x, int y)
    {
        VE::RenderTexture::set_active(texture);
        return Unpack(m_GLES.ReadPixel(x, y));
    }
    // The largest step between neighbours along row y from x0 to x1, in luminance.
    float EdgeContrast(Ref<VE::RenderTexture> t, int y, int x0, int x1)
    {
        float largest = 0.0f;
        Rgba previous = Pixel(t, x0, y);
        for (int x = x0 + 1; x <= x1; ++x)
        {
            const Rgba c = Pixel(t, x, y);
            largest = std::max(largest, std::fabs(c.Luminance() - previous.Luminance()));
            previous = c;
        }
        return largest;
    }

    // Writes the texture as a PNG into the build's frames folder for a person to look at, reads the
    // file back and answers whether it holds the same pixels.
    bool SavePicture(Ref<VE::RenderTexture> texture, const std::string& name)
    {
        const int width = texture->get_width(), height = texture->get_height();
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                VE::RenderTexture::set_active(texture);
                const uint32_t p = m_GLES.ReadPixel(x, y);
                uint8_t* out = &rgba[(size_t(height - 1 - y) * width + x) * 4];
                out[0] = uint8_t(p >> 24);
                out[1] = uint8_t(p >> 16);
                out[2] = uint8_t(p >> 8);
                out[3] = 255;
            }
        mkdir(VELTO_EFFECT_FRAMES_DIR, 0755);
        const std::string path = std::string(VELTO_EFFECT_FRAMES_DIR) + "/" + name + ".png";
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
            return false;
        png_image back = {};
        back.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&back, path.c_str()))
            return false;
        back.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> read(PNG_IMAGE_SIZE(back));
        const bool ok = png_image_finish_read(&back, nullptr, read.data(), 0, nullptr) && read == rgba;
        png_image_free(&back);
        return ok;
    }

    GLESTestDevice m_GLES;
    GfxCaps m_Caps{};
    std::map<std::string, ::Shader*> m_Shaders;
    ScriptMapper* m_Mapper = nullptr;
    ::Shader* m_BlitShader = nullptr;
    std::vector<Ref<VE::RenderTexture>> m_Frames;
    Ref<VE::GameObject> m_Camera;
    ::Camera* m_NativeCamera = nullptr;
};
} // namespace ImageEffectsTesting
