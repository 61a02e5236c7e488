// Shading from scene depth.
#include "ImageEffects/AmbientOcclusionEffects.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/Screen/Screen.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Draws three full-screen effects that shade a picture from scene depth. Each render method takes
// temporary targets, runs numbered shader passes from one into the next, and releases a temporary
// after the last blit that samples it. ScreenSpaceAmbientOcclusion decides for itself in Start
// whether it can run and builds its material through EnsureMaterial. The other two derive from
// PostEffectsBase, collect their materials in ValidateResources and let EnterRender decide whether
// a frame is drawn. The registrations at the end publish the fields and methods by name.
Ref<VE::Material> ScreenSpaceAmbientOcclusion::MakeMaterial(Ref<VE::Shader> shader)
{
    if (!Alive(shader))
        return Ref<VE::Material>();
    Ref<VE::Material> m = ManagedNew<VE::Material>(shader);
    SetHideFlags(m, kEffectHiddenFlags);
    return m;
}

// Takes the reference by value and is static, so the caller's field keeps its old reference.
// EnsureMaterial therefore asks Alive and not whether the reference is empty.
void ScreenSpaceAmbientOcclusion::DropMaterial(Ref<VE::Material> material) { DestroyIfAlive(material); }

void ScreenSpaceAmbientOcclusion::OnDisable() { DropMaterial(occlusionMaterial); }

void ScreenSpaceAmbientOcclusion::OnEnable()
{
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    // Value 2 is or-ed into the current mode so that whatever other effects on this camera have
    // requested stays on: a mode of 1 becomes 3, and a mode that already holds 2 is unchanged.
    if (Alive(camera))
        camera->set_depthTextureMode(VE::DepthTextureMode(int32_t(camera->get_depthTextureMode()) | 2));
}

void ScreenSpaceAmbientOcclusion::EnsureMaterial()
{
    // Does nothing while a live material exists, so calling it in Start and again on every drawn
    // frame is cheap. With a dead or unsupported shader the material stays as it was, and callers
    // have to test it.
    if (!Alive(occlusionMaterial) && Alive(occlusionShader) && occlusionShader->get_isSupported())
    {
        occlusionMaterial = MakeMaterial(occlusionShader);
        // The noise texture is bound here, at creation, and the render method does not bind it
        // again; there it is read for its size.
        occlusionMaterial->SetTexture(Str("_NoiseTexture"), Tex(noiseTexture));
    }
}

void ScreenSpaceAmbientOcclusion::Start()
{
    // Both the image effect support and the depth format are needed. If either is missing, or the
    // material fails the check below, control falls through to the end, which turns the component
    // off.
    if (VE::SystemInfo::get_supportsImageEffects() && VE::SystemInfo::SupportsRenderTextureFormat(int32_t(kFormatDepth)))
    {
        EnsureMaterial();
        // The effect draws five passes by number; a shader of any other count is not its own.
        if (Alive(occlusionMaterial) && occlusionMaterial->get_passCount() == 5)
        {
            isReady = true;
            return;
        }
    }
    isReady = false;
    set_enabled(false);
}

void ScreenSpaceAmbientOcclusion::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!isReady || !Alive(occlusionShader) || !occlusionShader->get_isSupported())
    {
        // Unsupported, the frame still has to reach the destination.
        set_enabled(false);
        BlitCopy(Tex(source), destination);
        return;
    }
    EnsureMaterial();
    // The clamped values are written back to the fields, so a script reading them after a frame
    // sees what was used: a radius of 3 reads back as 1. The lower bounds also matter below, where
    // divider is a divisor and attenuation is inverted.
    radius = VE::Mathf::Clamp(radius, 0.05f, 1.0f);
    occlusionStrength = VE::Mathf::Clamp(occlusionStrength, 0.5f, 4.0f);
    blurSteps = std::clamp(blurSteps, int32_t(0), int32_t(4));
    divider = std::clamp(divider, int32_t(1), int32_t(6));
    attenuation = VE::Mathf::Clamp(attenuation, 0.2f, 2.0f);
    depthBias = VE::Mathf::Clamp(depthBias, 0.00001f, 0.5f);

    const int32_t w = source->get_width(), h = source->get_height();
    Ref<VE::RenderTexture> ao = Temporary(w / divider, h / divider);
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    const float farPlane = camera->get_farClipPlane();
    // Half the height of the view at the far plane: the field of view goes from degrees to radians
    // and is halved. With 60 degrees and a far plane of 1000, y is tan(30°) * 1000, about 577, and
    // an aspect of 16:9 makes x about 1026.
    const float y = std::tan(camera->get_fieldOfView() * 0.017453292f * 0.5f) * farPlane;
    const float x = y * camera->get_aspect();
    Ref<VE::Material> m = occlusionMaterial;
    m->SetVector(Str("_FarCorner"), VE::Vector4(x, y, farPlane, 0));
    float noiseWidth = 1, noiseHeight = 1;
    if (Alive(noiseTexture))
    {
        // A size below 1 is raised to 1 because the tiling divides by it. An occlusion target 960
        // wide with noise 64 wide repeats the noise 960 / 64 = 15 times across; without a texture
        // the divisor stays 1.
        noiseWidth = float(std::max(noiseTexture->get_width(), 1));
        noiseHeight = float(std::max(noiseTexture->get_height(), 1));
    }
    m->SetVector(Str("_NoiseTiling"), VE::Vector4(float(ao->get_width()) / noiseWidth, float(ao->get_height()) / noiseHeight, 0, 0));
    m->SetVector(Str("_OcclusionParams"), VE::Vector4(radius, depthBias, 1.0f / attenuation, occlusionStrength));
    // The stored sample setting is the occlusion pass; values outside it would name another pass.
    const int32_t pass = std::clamp(samples, int32_t(LowSamples), int32_t(HighSamples));
    // Passes 0 to 2 compute occlusion, 3 blurs and 4 composites. The source picture is bound here
    // only when no blur follows.
    BlitPass(blurSteps == 0 ? Tex(source) : Ref<VE::Texture>(), ao, m, pass);
    if (blurSteps > 0)
    {
        Ref<VE::RenderTexture> bx = Temporary(w, h);
        // blurSteps sets the distance between samples and not a number of passes: 2 on a 1920 wide
        // source gives a step of 2 / 1920. There is one horizontal and one vertical pass, both at
        // source size.
        m->SetVector(Str("_BlurStep"), VE::Vector4(float(blurSteps) / float(w), 0, 0, 0));
        m->SetTexture(Str("_Occlusion"), Tex(ao));
        BlitPass(Ref<VE::Texture>(), bx, m, 3);
        // The horizontal pass has read the occlusion by now, so its target can go back before the
        // vertical one is taken.
        Release(ao);
        Ref<VE::RenderTexture> by = Temporary(w, h);
        m->SetVector(Str("_BlurStep"), VE::Vector4(0, float(blurSteps) / float(h), 0, 0));
        m->SetTexture(Str("_Occlusion"), Tex(bx));
        BlitPass(Tex(source), by, m, 3);
        Release(bx);
        // From here ao names the blurred result, so the composite and the final release serve both
        // the blurred and the unblurred path.
        ao = by;
    }
    // Has to be bound again after the blur, since the material still points at the horizontal
    // target, which is already released.
    m->SetTexture(Str("_Occlusion"), Tex(ao));
    BlitPass(Tex(source), destination, m, 4);
    Release(ao);
}

bool ScreenSpaceAmbientObscurance::ValidateResources()
{
    // The material is requested between VerifySupport and FinishValidation, and the latter's
    // answer is the result. GetEffectMaterial is handed the current material along with the
    // shader, and its return value replaces the field.
    VerifySupport(true);
    obscuranceMaterial = GetEffectMaterial(obscuranceShader, obscuranceMaterial);
    return FinishValidation();
}

void ScreenSpaceAmbientObscurance::OnDisable()
{
    DestroyIfAlive(obscuranceMaterial);
    // Clearing the field means the next ValidateResources passes an empty reference and not a
    // destroyed material.
    obscuranceMaterial = Ref<VE::Material>();
}

void ScreenSpaceAmbientObscurance::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    const VE::Matrix4x4 p = camera->get_projectionMatrix();
    const float screenWidth = float(std::max(VE::Screen::get_width(), 1)), screenHeight = float(std::max(VE::Screen::get_height(), 1));
    // A scale per axis in the first two numbers and an offset in the last two. With p(0, 0) = 1,
    // p(2, 0) = 0 and a screen 1920 wide, pixel 0 gives 1 and pixel 1920 gives 1 - 2 = -1. The
    // screen size is held to at least 1 because it is a divisor.
    const VE::Vector4 projInfo(-2.0f / (screenWidth * p(0, 0)), -2.0f / (screenHeight * p(1, 1)), (1.0f - p(2, 0)) / p(0, 0),
                               (1.0f + p(2, 1)) / p(1, 1));
    Ref<VE::Material> m = obscuranceMaterial;
    m->SetVector(Str("_ProjectionInfo"), projInfo);
    m->SetMatrix(Str("_InverseProjection"), VE::Matrix4x4::Inverse(p));
    m->SetTexture(Str("_NoiseTexture"), Tex(noiseTexture));
    m->SetFloat(Str("_Radius"), radius);
    m->SetFloat(Str("_RadiusSquared"), radius * radius);
    m->SetFloat(Str("_Intensity"), intensity);
    m->SetFloat(Str("_BlurDistance"), blurStepDistance);

    const int32_t w = source->get_width(), h = source->get_height();
    // Scripts shift by the count modulo 32.
    const int32_t shift = downsample & 31;
    // downsample counts halvings: 1920 x 1080 with a value of 2 is computed at 480 x 270.
    Ref<VE::RenderTexture> t = Temporary(w >> shift, h >> shift);
    BlitPass(Tex(source), t, m, 0);
    // The blur targets below have source size, so a reduced result is first enlarged by pass 4.
    // With downsample at 0 it already has that size.
    if (downsample > 0)
    {
        Ref<VE::RenderTexture> t2 = Temporary(w, h);
        BlitPass(Tex(t), t2, m, 4);
        Release(t);
        t = t2;
    }
    // The cap bounds the work a stored setting can ask for; zero or less skips the blur.
    const int32_t passes = std::min(blurPasses, kMaxStoredIterations);
    for (int32_t i = 0; i < passes; ++i)
    {
        // At the top of each round t holds the latest result. The round blurs it along x into t2
        // and along y into a new t, so t is the valid picture after any number of rounds and the
        // one to release at the end.
        m->SetVector(Str("_BlurAxis"), VE::Vector4(1, 0, 0, 0));
        Ref<VE::RenderTexture> t2 = Temporary(w, h);
        BlitPass(Tex(t), t2, m, 1);
        Release(t);
        m->SetVector(Str("_BlurAxis"), VE::Vector4(0, 1, 0, 0));
        t = Temporary(w, h);
        BlitPass(Tex(t2), t, m, 1);
        Release(t2);
    }
    m->SetTexture(Str("_ObscuranceTex"), Tex(t));
    BlitPass(Tex(source), destination, m, 2);
    Release(t);
}

bool CreaseShading::ValidateResources()
{
    // All three materials are requested before FinishValidation, because the render method uses
    // each of them without a further test.
    VerifySupport(true);
    blurMaterial = GetEffectMaterial(blurShader, blurMaterial);
    depthCopyMaterial = GetEffectMaterial(depthCopyShader, depthCopyMaterial);
    creaseMaterial = GetEffectMaterial(creaseShader, creaseMaterial);
    return FinishValidation();
}

void CreaseShading::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    const int32_t w = source->get_width(), h = source->get_height();
    const float widthOverHeight = float(w) / float(h);
    const float base = 1.0f / 512.0f;
    Ref<VE::RenderTexture> hr = Temporary(w, h);
    Ref<VE::RenderTexture> lr = Temporary(w / 2, h / 2);
    // hr keeps the full-size depth copy untouched until the composite, while lr is its half-size
    // copy, which the loop blurs.
    BlitAll(Tex(source), hr, depthCopyMaterial);
    BlitCopy(Tex(hr), lr);
    const int32_t steps = std::min(blurSteps, kMaxStoredIterations);
    for (int32_t i = 0; i < steps; ++i)
    {
        Ref<VE::RenderTexture> l2 = Temporary(w / 2, h / 2);
        // Offsets are fractions of the picture, so the horizontal one is divided by the aspect
        // ratio to span the same number of pixels. At 1920 x 1080 and a spread of 1, the vertical
        // step is 540 / 512, about 1.05 half-size texels, and the horizontal step comes out the
        // same.
        blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, spreadWidth * base, 0, 0));
        BlitAll(Tex(lr), l2, blurMaterial);
        Release(lr);
        lr = Temporary(w / 2, h / 2);
        blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(spreadWidth * base / widthOverHeight, 0, 0, 0));
        BlitAll(Tex(l2), lr, blurMaterial);
        Release(l2);
    }
    // Bound after the loop, because each round replaces lr with a new target.
    creaseMaterial->SetTexture(Str("_FullDepth"), Tex(hr));
    creaseMaterial->SetTexture(Str("_HalfDepth"), Tex(lr));
    creaseMaterial->SetFloat(Str("_Intensity"), intensity);
    BlitAll(Tex(source), destination, creaseMaterial);
    Release(hr);
    Release(lr);
}

namespace
{
// Registers on MonoBehaviour directly, which is why this effect carries its own support test.
// isReady is marked as not serialized: Start works it out anew. The strings are independent of the
// C++ identifiers, so renaming a member in C++ does not rename it here.
ManagedClassRegistration<ScreenSpaceAmbientOcclusion, VE::MonoBehaviour> s_SSAO(
    kImageEffectsImageName, kImageEffectsNamespace, "ScreenSpaceAmbientOcclusion",
    [](ManagedClassBuilder<ScreenSpaceAmbientOcclusion>& c) {
        typedef ScreenSpaceAmbientOcclusion S;
        EffectClass(c, "Image Effects/Rendering/Screen Space Ambient Occlusion", true);
        c.Field("radius", &S::radius)
            .Field("samples", &S::samples)
            .Field("occlusionStrength", &S::occlusionStrength)
            .Field("blurSteps", &S::blurSteps)
            .Field("divider", &S::divider)
            .Field("attenuation", &S::attenuation)
            .Field("depthBias", &S::depthBias)
            .Field("occlusionShader", &S::occlusionShader)
            .Field("occlusionMaterial", &S::occlusionMaterial, kManagedFieldPrivate)
            .Field("noiseTexture", &S::noiseTexture)
            .Field("isReady", &S::isReady, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("MakeMaterial", &S::MakeMaterial)
            .Method("DropMaterial", &S::DropMaterial)
            .Method("OnDisable", &S::OnDisable)
            .Method("Start", &S::Start)
            .Method("OnEnable", &S::OnEnable)
            .Method("EnsureMaterial", &S::EnsureMaterial)
            .Method("OnRenderImage", &S::OnRenderImage)
            .Attribute<VE::ImageEffectOpaque>();
    });

// ValidateResources goes in as a virtual method, unlike the two event methods beside it. The
// material is private, being built from the shader field at run time.
ManagedClassRegistration<ScreenSpaceAmbientObscurance, PostEffectsBase> s_SSAObscurance(
    kImageEffectsImageName, kImageEffectsNamespace, "ScreenSpaceAmbientObscurance",
    [](ManagedClassBuilder<ScreenSpaceAmbientObscurance>& c) {
        typedef ScreenSpaceAmbientObscurance S;
        EffectClass(c, "Image Effects/Rendering/Screen Space Ambient Obscurance", true);
        c.Field("intensity", &S::intensity)
            .Field("radius", &S::radius)
            .Field("blurPasses", &S::blurPasses)
            .Field("blurStepDistance", &S::blurStepDistance)
            .Field("downsample", &S::downsample)
            .Field("noiseTexture", &S::noiseTexture)
            .Field("obscuranceShader", &S::obscuranceShader)
            .Field("obscuranceMaterial", &S::obscuranceMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &S::ValidateResources)
            .Method("OnDisable", &S::OnDisable)
            .Method("OnRenderImage", &S::OnRenderImage)
            .Attribute<VE::ImageEffectOpaque>();
    });

// Each public shader field is paired with a private material field that ValidateResources fills
// from it.
ManagedClassRegistration<CreaseShading, PostEffectsBase> s_CreaseShading(
    kImageEffectsImageName, kImageEffectsNamespace, "CreaseShading", [](ManagedClassBuilder<CreaseShading>& c) {
        typedef CreaseShading S;
        EffectClass(c, "Image Effects/Edge Detection/Crease Shading", true);
        c.Field("intensity", &S::intensity)
            .Field("blurSteps", &S::blurSteps)
            .Field("spreadWidth", &S::spreadWidth)
            .Field("blurShader", &S::blurShader)
            .Field("blurMaterial", &S::blurMaterial, kManagedFieldPrivate)
            .Field("depthCopyShader", &S::depthCopyShader)
            .Field("depthCopyMaterial", &S::depthCopyMaterial, kManagedFieldPrivate)
            .Field("creaseShader", &S::creaseShader)
            .Field("creaseMaterial", &S::creaseMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &S::ValidateResources)
            .Method("OnRenderImage", &S::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(AmbientOcclusionEffects)
