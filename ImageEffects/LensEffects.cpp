// Lens effects.
#include "ImageEffects/LensEffects.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectHelpers.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Draws four full-screen lens effects, each reading the camera's picture from source and writing
// the result to destination. Fisheye and the vignette build their materials in ValidateResources,
// and their OnRenderImage goes no further when EnterRender returns false. Twirl and Vortex pass
// their settings to one shared distortion routine. The vignette works in stages: an optional
// half-size blur, a darkening pass that mixes it in, then the aberration pass that writes the
// destination. The registrations at the end list the fields and methods of each class under string
// names.
bool Fisheye::ValidateResources()
{
    VerifySupport(false);
    warpMaterial = GetEffectMaterial(warpShader, warpMaterial);
    return FinishValidation();
}

void Fisheye::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    const float k = 0.15625f;
    // Both sides are converted before dividing, as integer division would turn 1920 / 1080 into 1
    // instead of 1.78.
    const float a = float(source->get_width()) / float(source->get_height());
    // Only the horizontal part carries the aspect ratio. With both warps at 0.05 on a 1920x1080
    // source, x is 0.05 * 1.778 * 0.15625 = 0.0139 and y is 0.0078; the same pair is repeated in z
    // and w.
    warpMaterial->SetVector(Str("_WarpIntensity"), VE::Vector4(warpX * a * k, warpY * k, warpX * a * k, warpY * k));
    BlitAll(Tex(source), destination, warpMaterial);
}

// The call is the same as in Vortex, so the two can differ only by the inherited material and by
// their field values, such as the default radius.
void Twirl::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    ImageEffects::RenderDistortion(get_material(), source, destination, swirlAngle, swirlCenter, areaRadius);
}

void Vortex::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    ImageEffects::RenderDistortion(get_material(), source, destination, swirlAngle, swirlCenter, areaRadius);
}

bool VignetteAndChromaticAberration::ValidateResources()
{
    VerifySupport(false);
    darkenMaterial = GetEffectMaterial(darkenShader, darkenMaterial);
    blurMaterial = GetEffectMaterial(blurShader, blurMaterial);
    aberrationMaterial = GetEffectMaterial(aberrationShader, aberrationMaterial);
    return FinishValidation();
}

void VignetteAndChromaticAberration::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    const int32_t w = source->get_width(), h = source->get_height();
    // Tested by magnitude, so negative settings count as well. When both are zero the darkening
    // pass is skipped and the source goes straight to the aberration pass.
    const bool prepass = std::fabs(cornerBlur) > 0.0f || std::fabs(vignetteStrength) > 0.0f;
    // c will hold the darkened picture and a the blurred one; each stays null when its stage is
    // skipped.
    Ref<VE::RenderTexture> c, a;
    if (prepass)
    {
        c = Temporary(w, h, 0, source->get_format());
        if (std::fabs(cornerBlur) > 0.0f)
        {
            const float aspect = float(w) / float(h);
            const float base = 1.0f / 512.0f;
            a = Temporary(w / 2, h / 2, 0, source->get_format());
            BlitPass(Tex(source), a, aberrationMaterial, 0);
            // Two rounds, each a vertical and then a horizontal blur. A pass cannot read the
            // texture it writes, so every step takes a new target and releases the old one right
            // after its last read; at most two half-size textures are held at once.
            for (int32_t i = 0; i < 2; ++i)
            {
                blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, cornerBlurSpread * base, 0, 0));
                Ref<VE::RenderTexture> b = Temporary(w / 2, h / 2, 0, source->get_format());
                BlitAll(Tex(a), b, blurMaterial);
                Release(a);
                // Dividing by the aspect ratio makes a step in texture units span as many pixels
                // across as the vertical one does down: at 16:9 and a spread of 0.75, 0.00146
                // becomes 0.00082.
                blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(cornerBlurSpread * base / aspect, 0, 0, 0));
                a = Temporary(w / 2, h / 2, 0, source->get_format());
                BlitAll(Tex(b), a, blurMaterial);
                Release(b);
            }
        }
        darkenMaterial->SetFloat(Str("_Intensity"), vignetteStrength);
        darkenMaterial->SetFloat(Str("_Blur"), cornerBlur);
        // Without corner blur there is no blurred picture, and a is still null here.
        darkenMaterial->SetTexture(Str("_BlurredTex"), Tex(a));
        BlitPass(Tex(source), c, darkenMaterial, 0);
    }
    aberrationMaterial->SetFloat(Str("_Lateral"), lateralAberration);
    aberrationMaterial->SetFloat(Str("_Axial"), axialAberration);
    aberrationMaterial->SetVector(Str("_FringeDistance"), VE::Vector4(-aberrationSpread, aberrationSpread, 0, 0));
    // The floor keeps a dependency of zero or less from dividing by zero or turning the factor
    // negative; the default 0.25 gives 4.
    aberrationMaterial->SetFloat(Str("_LumaFactor"), 1.0f / std::max(VE::Mathf::Epsilon, lumaDependency));
    (prepass ? c : source)->set_wrapMode(VE::TextureWrapMode::Clamp);
    // Any mode other than AdvancedAberration gets pass 1. Pass 0 of this material is the one that
    // shrinks the source for the corner blur.
    BlitPass(prepass ? Tex(c) : Tex(source), destination, aberrationMaterial, aberrationMode == AdvancedAberration ? 2 : 1);
    Release(c);
    Release(a);
}

namespace
{
// Serves both Twirl and Vortex, which share no base declaring these members; T must have all four
// under exactly these names.
template<typename T>
void DistortionFields(ManagedClassBuilder<T>& c)
{
    c.Field("areaRadius", &T::areaRadius)
        .Field("swirlAngle", &T::swirlAngle)
        .Field("swirlCenter", &T::swirlCenter)
        .Method("OnRenderImage", &T::OnRenderImage);
}

ManagedClassRegistration<Fisheye, PostEffectsBase> s_Fisheye(
    kImageEffectsImageName, kImageEffectsNamespace, "Fisheye", [](ManagedClassBuilder<Fisheye>& c) {
        EffectClass(c, "Image Effects/Displacement/Fisheye", true);
        c.Field("warpX", &Fisheye::warpX)
            .Field("warpY", &Fisheye::warpY)
            .Field("warpShader", &Fisheye::warpShader)
            .Field("warpMaterial", &Fisheye::warpMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &Fisheye::ValidateResources)
            .Method("OnRenderImage", &Fisheye::OnRenderImage);
    });

ManagedClassRegistration<Twirl, ImageEffectBase> s_Twirl(
    kImageEffectsImageName, kImageEffectsNamespace, "Twirl", [](ManagedClassBuilder<Twirl>& c) {
        EffectClass(c, "Image Effects/Displacement/Twirl", false);
        DistortionFields(c);
    });

ManagedClassRegistration<Vortex, ImageEffectBase> s_Vortex(
    kImageEffectsImageName, kImageEffectsNamespace, "Vortex", [](ManagedClassBuilder<Vortex>& c) {
        EffectClass(c, "Image Effects/Displacement/Vortex", false);
        DistortionFields(c);
    });

// The names are plain strings, so renaming a C++ member does not change the registered name. The
// three materials are marked private because ValidateResources fills them from the shaders.
ManagedClassRegistration<VignetteAndChromaticAberration, PostEffectsBase> s_Vignette(
    kImageEffectsImageName, kImageEffectsNamespace, "VignetteAndChromaticAberration",
    [](ManagedClassBuilder<VignetteAndChromaticAberration>& c) {
        typedef VignetteAndChromaticAberration V;
        EffectClass(c, "Image Effects/Camera/Vignette and Chromatic Aberration", true);
        c.Field("aberrationMode", &V::aberrationMode)
            .Field("vignetteStrength", &V::vignetteStrength)
            .Field("lateralAberration", &V::lateralAberration)
            .Field("axialAberration", &V::axialAberration)
            .Field("cornerBlur", &V::cornerBlur)
            .Field("cornerBlurSpread", &V::cornerBlurSpread)
            .Field("lumaDependency", &V::lumaDependency)
            .Field("aberrationSpread", &V::aberrationSpread)
            .Field("darkenShader", &V::darkenShader)
            .Field("blurShader", &V::blurShader)
            .Field("aberrationShader", &V::aberrationShader)
            .Field("darkenMaterial", &V::darkenMaterial, kManagedFieldPrivate)
            .Field("blurMaterial", &V::blurMaterial, kManagedFieldPrivate)
            .Field("aberrationMaterial", &V::aberrationMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &V::ValidateResources)
            .Method("OnRenderImage", &V::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(LensEffects)
