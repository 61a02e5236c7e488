// The two bases of the camera image effects: PostEffectsBase (support flags checked on every
// frame, one cached material per shader, switching itself off when the device lacks what it
// needs) and ImageEffectBase (one shader, its material made on first use).
#pragma once

#include <string>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Graphics/Graphics.h"
#include "ScriptApi/Material/Material.h"
#include "ScriptApi/Object/Object.h"
#include "ScriptApi/SystemInfo/SystemInfo.h"
#include "ScriptApi/Texture/Texture.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
namespace VE = VeltoEngine;

// Hide flags of what the effects make and never want saved; 61 also hides from the editor.
constexpr int32_t kEffectHideFlags = 52;
constexpr int32_t kEffectHiddenFlags = 61;
// Render-texture formats the effects ask for by value.
constexpr VE::RenderTextureFormat kFormatDepth = VE::RenderTextureFormat(1);
constexpr VE::RenderTextureFormat kFormatHalf = VE::RenderTextureFormat(2);
constexpr VE::RenderTextureFormat kFormatDefault = VE::RenderTextureFormat(7);
constexpr VE::RenderTextureFormat kFormatHalfRG = VE::RenderTextureFormat(13);

// Small helpers shared by the effects.
Ref<ManagedString> Str(const char* text);
std::string TextOf(Ref<ManagedString> text);
std::string NameOf(Ref<VE::Object> object);
bool Alive(Ref<VE::Object> object);
void SetHideFlags(Ref<VE::Object> object, int32_t flags);
// Destroys the object at once when it still exists.
void DestroyIfAlive(Ref<VE::Object> object);
// A temporary of the given size and format; sizes below 1 are raised to 1 and huge ones lowered,
// since stored settings can ask for anything.
Ref<VE::RenderTexture> Temporary(int32_t width, int32_t height, int32_t depth = 0,
                                 VE::RenderTextureFormat format = kFormatDefault);
void Release(Ref<VE::RenderTexture>& texture);
// Blits: plain copy, through every pass, through one pass.
inline void BlitCopy(Ref<VE::Texture> source, Ref<VE::RenderTexture> destination)
{
    VE::Graphics::Blit(source, destination);
}
inline void BlitAll(Ref<VE::Texture> source, Ref<VE::RenderTexture> destination, Ref<VE::Material> material)
{
    VE::Graphics::Blit(source, destination, material);
}
inline void BlitPass(Ref<VE::Texture> source, Ref<VE::RenderTexture> destination, Ref<VE::Material> material, int32_t pass)
{
    VE::Graphics::Blit(source, destination, material, pass);
}
template<typename T>
Ref<VE::Texture> Tex(const Ref<T>& texture)
{
    return Ref<VE::Texture>(texture.Get());
}
// Makes the target current and clears its colour to black (depth kept).
void ClearToBlack(Ref<VE::RenderTexture> target);
// The largest side a temporary of an effect may have.
constexpr int32_t kMaxTemporarySide = 8192;
// Upper bound of stored iteration counts the effects do not clamp themselves, so a stored value
// cannot make a frame run without end.
constexpr int32_t kMaxStoredIterations = 64;


struct PostEffectsBase : VE::MonoBehaviour
{
    bool hdrTexturesSupported = true;
    bool computeSupported = false;
    bool effectSupported = true;

    Ref<VE::Material> GetEffectMaterial(Ref<VE::Shader> shader, Ref<VE::Material> material);
    Ref<VE::Material> CreatePlainMaterial(Ref<VE::Shader> shader, Ref<VE::Material> material);
    void OnEnable();
    bool VerifySupport();
    bool ValidateResources();
    void Start();
    bool VerifySupport(bool needDepth);
    bool VerifySupport(bool needDepth, bool needHdr);
    bool SupportsCompute();
    void ReportUnsupported();
    void DisableEffect();
    void DrawBorder(Ref<VE::RenderTexture> destination, Ref<VE::Material> material);

    // ValidateResources through the virtual slot, so the effect's override runs.
    static bool CallValidateResources(PostEffectsBase* effect);
    // The entry convention: false (with the frame copied through) when the resources are not there.
    bool EnterRender(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    // The common tail of every ValidateResources override.
    bool FinishValidation();
};

struct ImageEffectBase : VE::MonoBehaviour
{
    Ref<VE::Shader> shader;
    Ref<VE::Material> materialCache;

    void Start();
    Ref<VE::Material> get_material();
    void OnDisable();
};

// The four quads one texel wide along the edges of the unit square, every pass of the material.
void DrawBorderQuads(Ref<VE::RenderTexture> destination, Ref<VE::Material> material);
} // namespace ImageEffects
} // namespace VeltoStandardAssets
