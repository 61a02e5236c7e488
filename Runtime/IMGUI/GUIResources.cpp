/*
 * Each material getter passes its own cache slot to one shared routine, which returns the cached
 * material or builds one from a shader found in the built-in resources or made from built-in text.
 * That routine also makes sure the clip texture exists. Shaders made from text are recorded,
 * because the cleanup deletes those and leaves the others alone. After a cleanup the slots are
 * empty, and the next request makes its asset again.
 */
#include <vector>

#include "Runtime/IMGUI/GUIResources.h"

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr int kGUIHideFlags = 61;
constexpr int kClipTextureSize = 16;

PPtr<Texture2D> g_ClipTexture;
PPtr<Velto::Material> g_ClipMaterial, g_ClipTextMaterial, g_BlitMaterial;
// Shaders made here from their text are ours to delete; the built-in resources' are not.
std::vector<PPtr<Shader>> g_ShadersFromText;

Shader* LoadGUIShader(const char* resource)
{
    Shader* shader = nullptr;
    if (GetBuiltinResources().IsReady())
        shader = GetBuiltinResources().GetResource<Shader>(resource);
    // Covers both resources that are not ready yet and a name they do not hold. The result stays
    // null when there is no text or no shader comes of it.
    if (!shader)
        if (const char* text = FindBuiltinShaderText(resource))
            if ((shader = Shader::CreateFromText(text)) != nullptr)
                g_ShadersFromText.push_back(PPtr<Shader>(shader));
    return shader;
}

Velto::Material* GetMaterial(PPtr<Velto::Material>& cached, const char* resource)
{
    Velto::Material* material = cached;
    if (!material)
    {
        Shader* shader = LoadGUIShader(resource);
        // The slot stays empty here, so a later call tries the shader again.
        if (!shader)
            return nullptr;
        material = Velto::Material::CreateMaterial(shader, kGUIHideFlags);
        cached = material;
    }
    // Runs for a cached material too, so a clip texture that no longer resolves is made and
    // published again.
    EnsureGUIClipTexture();
    return material;
}
} // namespace

Texture2D* EnsureGUIClipTexture()
{
    if (Texture2D* existing = g_ClipTexture)
        return existing;
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    texture->SetHideFlags(kGUIHideFlags);
    texture->InitTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, 0);
    texture->SetName("VeltoGUIClip");
    uint8_t* pixels = texture->GetTextureData()->GetData();
    for (int y = 0; y < kClipTextureSize; ++y)
        for (int x = 0; x < kClipTextureSize; ++x)
        {
            // Columns and rows 0 and 15 get 0, and 1 to 14 get 255: texel (14, 14) is byte 14 * 16
            // + 14 = 238 and opaque, while (15, 5) is byte 95 and transparent.
            const bool inside = x > 0 && x < kClipTextureSize - 1 && y > 0 && y < kClipTextureSize - 1;
            pixels[y * kClipTextureSize + x] = inside ? 255 : 0;
        }
    texture->UpdateImageData();
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    g_ClipTexture = texture;
    static const FastPropertyName kClipTextureName("_GUIClipTexture");
    if (Prismor::PropertySheet* global = GetGlobalShaderState().globalProperties)
        global->SetTexture(kClipTextureName, texture);
    return texture;
}

Velto::Material* GetGUIClipMaterial()
{
    return GetMaterial(g_ClipMaterial, "Internal-GUITextureClip.shader");
}

Velto::Material* GetGUIClipTextMaterial()
{
    return GetMaterial(g_ClipTextMaterial, "Internal-GUITextureClipText.shader");
}

Velto::Material* GetGUIBlitMaterial()
{
    return GetMaterial(g_BlitMaterial, "Internal-GUITextureBlit.shader");
}

void CleanupGUIResources()
{
    // Materials go before the shaders they were made from.
    for (PPtr<Velto::Material>* m : {&g_ClipMaterial, &g_ClipTextMaterial, &g_BlitMaterial})
    {
        if (Velto::Material* material = *m)
            DeleteObject(material);
        *m = nullptr;
    }
    if (Texture2D* texture = g_ClipTexture)
        DeleteObject(texture);
    g_ClipTexture = nullptr;
    for (PPtr<Shader>& shader : g_ShadersFromText)
        if (Shader* made = shader)
            DeleteObject(made);
    g_ShadersFromText.clear();
}
