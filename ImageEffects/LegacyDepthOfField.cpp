// The older depth of field.
#include "ImageEffects/LegacyDepthOfField.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectHelpers.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Renders depth of field as a chain of blits and registers the class with the script runtime.
// OnRenderImage drives the chain: it turns the focus settings into curve values, takes temporary
// textures, writes the circle of confusion, blurs shrunken copies and composites the background,
// then runs a second round for the foreground when that is on. The blurs and DrawBokeh read
// aspectRatio, baseTexel or the materials from members, so those must be set first. Pass numbers
// are positions in the lists built in LegacyDepthOfFieldShaders.cpp, so reordering a list changes
// what a step here does.
bool DepthOfFieldDeprecated::ValidateResources()
{
    VerifySupport(true);
    defocusBlurMaterial = GetEffectMaterial(defocusBlurShader, defocusBlurMaterial);
    defocusMaterial = GetEffectMaterial(defocusShader, defocusMaterial);
    bokehSupported = Alive(bokehShader) && bokehShader->get_isSupported();
    // The bokeh material is only made while bokeh is switched on and supported; DrawBokeh returns
    // early when there is none.
    if (bokehEnabled && bokehSupported && Alive(bokehShader))
        bokehMaterial = GetEffectMaterial(bokehShader, bokehMaterial);
    return FinishValidation();
}

// Makes the same materials as ValidateResources, but without its support check and without
// reporting a result.
void DepthOfFieldDeprecated::CreateMaterials()
{
    defocusBlurMaterial = GetEffectMaterial(defocusBlurShader, defocusBlurMaterial);
    defocusMaterial = GetEffectMaterial(defocusShader, defocusMaterial);
    bokehSupported = Alive(bokehShader) && bokehShader->get_isSupported();
    if (bokehEnabled && bokehSupported && Alive(bokehShader))
        bokehMaterial = GetEffectMaterial(bokehShader, bokehMaterial);
}

// The work textures need no care here, since OnRenderImage gives them back within the frame.
void DepthOfFieldDeprecated::OnDisable() { Quads::ReleaseMeshes(); }

void DepthOfFieldDeprecated::OnEnable()
{
    cameraRef = GetComponent<VE::Camera>();
    // Bit 1 asks the camera for the depth texture that passes 3 and 5 read. It is OR-ed in so that
    // modes other effects requested stay on: 2 becomes 3.
    if (Alive(cameraRef))
        cameraRef->set_depthTextureMode(VE::DepthTextureMode(int32_t(cameraRef->get_depthTextureMode()) | 1));
}

Ref<VE::Camera> DepthOfFieldDeprecated::ViewCamera()
{
    // Looks the camera up again when the cached one is gone or OnEnable has not stored one yet.
    if (!Alive(cameraRef))
        cameraRef = GetComponent<VE::Camera>();
    return cameraRef;
}

// Maps a distance from the camera onto 0 at the near plane and 1 at the far plane. With near 1 and
// far 101, a distance of 10 puts the point 9 units ahead, and 9 / 100 gives 0.09. The result is
// not clamped, so distances outside the planes fall outside 0 to 1.
float DepthOfFieldDeprecated::DepthFraction(float worldDistance)
{
    Ref<VE::Camera> camera = ViewCamera();
    Ref<VE::Transform> transform = camera->get_transform();
    const float nearPlane = camera->get_nearClipPlane(), farPlane = camera->get_farClipPlane();
    const VE::Vector3 p = transform->get_position() + transform->get_forward() * (worldDistance - nearPlane);
    return camera->WorldToViewportPoint(p).z / (farPlane - nearPlane);
}

int32_t DepthOfFieldDeprecated::MediumDivider() { return workResolution == Medium || workResolution == Low ? 2 : 1; }

// Medium resolution keeps the base divider, so its low copy is no smaller than its medium one. On
// Low, a 1920x1080 source gets a 960x540 medium and a 480x270 low copy.
int32_t DepthOfFieldDeprecated::LowDivider(int32_t baseDivider)
{
    if (workResolution == High || workResolution == Low)
        return baseDivider * 2;
    return baseDivider;
}

void DepthOfFieldDeprecated::DownsampleTo(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to)
{
    // The step is one texel of the target, not of the source, so the box filter's taps spread with
    // the shrink factor. This replaces the _TexelStep that OnRenderImage set earlier.
    defocusMaterial->SetVector(Str("_TexelStep"),
                               VE::Vector4(1.0f / float(to->get_width()), 1.0f / float(to->get_height()), 0, 0));
    BlitPass(Tex(from), to, defocusMaterial, downsamplePass);
}

// Blurs vertically, horizontally and then along both diagonals, bouncing between t and to. The
// input is read only by the first blit, so from and to may be the same texture, but t must differ
// from both.
void DepthOfFieldDeprecated::BlurHexagon(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, int32_t pass,
                                         float spread, Ref<VE::RenderTexture> t)
{
    // The step is a fraction of the texture, not a pixel count, so the blur looks equally wide at
    // any resolution. Dividing by the aspect ratio makes the horizontal step cover the same
    // distance on screen: at aspect 2, a vertical 0.004 pairs with a horizontal 0.002.
    const float s = spread * baseTexel, sw = s / aspectRatio;
    Ref<VE::Material> m = defocusBlurMaterial;
    m->SetVector(Str("_Offsets"), VE::Vector4(0, s, 0, 0));
    BlitPass(Tex(from), t, m, pass);
    m->SetVector(Str("_Offsets"), VE::Vector4(sw, 0, 0, 0));
    BlitPass(Tex(t), to, m, pass);
    m->SetVector(Str("_Offsets"), VE::Vector4(sw, s, 0, 0));
    BlitPass(Tex(to), t, m, pass);
    m->SetVector(Str("_Offsets"), VE::Vector4(sw, -s, 0, 0));
    BlitPass(Tex(t), to, m, pass);
}

// Each branch makes an even number of blits through a scratch texture, so the result ends in to,
// and from may be the same texture as to. An iterations value of 1 or less gives one vertical and
// one horizontal blit.
void DepthOfFieldDeprecated::BlurPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, int32_t iterations,
                                      int32_t pass, float spread)
{
    Ref<VE::RenderTexture> t = Temporary(to->get_width(), to->get_height());
    const float s = spread * baseTexel, sw = s / aspectRatio;
    Ref<VE::Material> m = defocusBlurMaterial;
    if (iterations > 1)
    {
        BlurHexagon(from, to, pass, spread, t);
        // Counts above 2 add just one more vertical and horizontal pair, however high they are.
        if (iterations > 2)
        {
            m->SetVector(Str("_Offsets"), VE::Vector4(0, s, 0, 0));
            BlitPass(Tex(to), t, m, pass);
            m->SetVector(Str("_Offsets"), VE::Vector4(sw, 0, 0, 0));
            BlitPass(Tex(t), to, m, pass);
        }
    }
    else
    {
        m->SetVector(Str("_Offsets"), VE::Vector4(0, s, 0, 0));
        BlitPass(Tex(from), t, m, pass);
        m->SetVector(Str("_Offsets"), VE::Vector4(sw, 0, 0, 0));
        BlitPass(Tex(t), to, m, pass);
    }
    Release(t);
}

// Callers use blur pass 1 or 2 here. Those keep alpha at no less than 0.85 of the largest alpha
// among the seven taps, so the foreground's blur reaches past its own outline.
void DepthOfFieldDeprecated::BlurForeground(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, int32_t iterations,
                                            int32_t pass, float spread)
{
    defocusBlurMaterial->SetTexture(Str("_ForegroundSource"), Tex(from));
    BlurPass(from, to, iterations, pass, spread);
}

void DepthOfFieldDeprecated::AllocateWorkTextures(bool fg, Ref<VE::RenderTexture> source, int32_t divider, int32_t lowDivider)
{
    const int32_t w = source->get_width(), h = source->get_height();
    // A null foregroundBuffer marks a frame without the foreground round.
    foregroundBuffer = fg ? Temporary(w, h) : Ref<VE::RenderTexture>();
    mediumBuffer = Temporary(w / divider, h / divider);
    defocusBuffer = Temporary(w / divider, h / divider);
    lowBuffer = Temporary(w / lowDivider, h / lowDivider);
    bokehBufferA = bokehBufferB = Ref<VE::RenderTexture>();
    // The divider is multiplied in 64 bits, so a huge stored value cannot overflow before it is
    // capped at the source's longer side.
    if (bokehEnabled)
    {
        // A stored divider below 1 would divide by zero or flip the size.
        const int32_t d = int32_t(std::min<int64_t>(int64_t(lowDivider) * std::max(bokehDivider, int32_t(1)), std::max(w, h)));
        // With lowDivider 4 and bokehDivider 2, a 1920x1080 source gives 240x135. Both textures
        // share one size because the quad grid is built from A while the sprites look up their
        // texels in B.
        bokehBufferA = Temporary(w / d, h / d, 0, kFormatHalf);
        bokehBufferB = Temporary(w / d, h / d, 0, kFormatHalf);
        bokehBufferA->set_filterMode(VE::FilterMode::Bilinear);
        bokehBufferB->set_filterMode(VE::FilterMode::Bilinear);
        ClearToBlack(bokehBufferB);
    }
    source->set_filterMode(VE::FilterMode::Bilinear);
    defocusBuffer->set_filterMode(VE::FilterMode::Bilinear);
    mediumBuffer->set_filterMode(VE::FilterMode::Bilinear);
    lowBuffer->set_filterMode(VE::FilterMode::Bilinear);
    if (foregroundBuffer.Get())
        foregroundBuffer->set_filterMode(VE::FilterMode::Bilinear);
}

// Runs once at the end of each rendered frame, after the last blit that reads a work texture. The
// foreground and bokeh references are null when their feature was off.
void DepthOfFieldDeprecated::ReleaseWorkTextures()
{
    Release(foregroundBuffer);
    Release(mediumBuffer);
    Release(defocusBuffer);
    Release(lowBuffer);
    Release(bokehBufferA);
    Release(bokehBufferB);
}

// Draws one sprite per texel of info into t, then adds t onto target. The target must already hold
// its finished image, since pass 8 blends on top of it.
void DepthOfFieldDeprecated::DrawBokeh(Ref<VE::RenderTexture> info, Ref<VE::RenderTexture> t, Ref<VE::RenderTexture> target)
{
    if (!Alive(bokehMaterial))
        return;
    Ref<System::Array<Ref<VE::Mesh>>> meshes = Quads::MeshesForGrid(t->get_width(), t->get_height());
    ClearToBlack(t);
    VE::GL::PushMatrix();
    VE::GL::LoadIdentity();
    // Point filtering gives each sprite the colour and strength of exactly one texel; the bilinear
    // filter is put back at the end.
    info->set_filterMode(VE::FilterMode::Point);
    const float aspect = float(info->get_width()) / float(info->get_height());
    // Half the sprite's width in clip space, where the screen spans 2. For a width of 480 and the
    // default settings this is 0.0042 + 2.4 * 1.75 * 2 / 512, about 0.0206. The height is
    // multiplied by the aspect so that sprites stay square on screen.
    const float sc = 2.0f / float(info->get_width()) + bokehScale * blurSpreadLimit * bokehBlurBoost * baseTexel;
    bokehMaterial->SetTexture(Str("_Source"), Tex(info));
    bokehMaterial->SetTexture(Str("_MainTex"), Tex(bokehTexture));
    bokehMaterial->SetVector(Str("_AspectScale"), VE::Vector4(sc, sc * aspect, 0.5f, 0.5f * aspect));
    bokehMaterial->SetFloat(Str("_Intensity"), bokehIntensity);
    // DrawMeshNow draws with the pass bound here, so the material's values have to be set before
    // this call.
    bokehMaterial->SetPass(0);
    for (int32_t i = 0; meshes.Get() && i < meshes->get_Length(); ++i)
        if (Alive((*meshes.Get())[i]))
            VE::Graphics::DrawMeshNow((*meshes.Get())[i], VE::Matrix4x4::get_identity());
    VE::GL::PopMatrix();
    BlitPass(Tex(t), target, defocusMaterial, 8);
    info->set_filterMode(VE::FilterMode::Bilinear);
}

void DepthOfFieldDeprecated::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // Leaving here comes before any work texture is taken, so there is nothing to release.
    if (!EnterRender(source, destination))
        return;
    // Written as a negated comparison so that a NaN is replaced too. Simple mode later divides by
    // a product of this value.
    if (!(smoothness >= 0.1f))
        smoothness = 0.1f;
    // The result is stored back in the setting, so unsupported bokeh stays off until something
    // enables it again.
    bokehEnabled = bokehEnabled && bokehSupported;
    const float amp = bokehEnabled ? bokehBlurBoost : 1.0f;
    Ref<VE::Camera> camera = ViewCamera();
    const float nearPlane = camera->get_nearClipPlane(), farPlane = camera->get_farClipPlane();
    // With the focus at the near plane there is nothing in front of it to blur, so the foreground
    // round is skipped.
    const bool fg = quality >= BackgroundAndForeground && focusPoint > nearPlane + VE::Mathf::Epsilon;
    const float size01 = focusWidth / (farPlane - nearPlane);
    const float focal = simpleMode ? focusPoint : focusDepth;
    if (Alive(focusObject))
        focusDepth01 = camera->WorldToViewportPoint(focusObject->get_position()).z / farPlane;
    else
        focusDepth01 = DepthFraction(focal);
    // Simple mode derives a falloff distance from the focus depth. At depth 0.2 and smoothness 0.5
    // the distance is 0.1, sent to the shader as slope 10. Otherwise the curves are slopes already
    // and go through unchanged.
    if (simpleMode)
        nearCurveInUse = farCurveInUse = focusDepth01 * smoothness;
    else
    {
        nearCurveInUse = nearCurve;
        farCurveInUse = farCurve;
    }
    aspectRatio = float(source->get_width()) / float(source->get_height());
    baseTexel = 1.0f / 512.0f;

    defocusMaterial->SetFloat(Str("_Extrude"), foregroundExtrude);
    // The third value is half the focus width, because the sharp band extends that far to each
    // side of the focus depth.
    defocusMaterial->SetVector(Str("_CurveParams"),
                               simpleMode ? VE::Vector4(1.0f / nearCurveInUse, 1.0f / farCurveInUse, size01 * 0.5f, focusDepth01)
                                          : VE::Vector4(nearCurveInUse, farCurveInUse, size01 * 0.5f, focusDepth01));
    defocusMaterial->SetVector(Str("_TexelStep"),
                               VE::Vector4(1.0f / float(source->get_width()), 1.0f / float(source->get_height()), 0, 0));

    const int32_t divider = MediumDivider(), lowDivider = LowDivider(divider);
    AllocateWorkTextures(fg, source, divider, lowDivider);

    // Pass 3 writes alpha only and does not sample its input, so the source can be its own target.
    // Its colour has to survive being bound again.
    source->MarkRestoreExpected();
    BlitPass(Tex(source), source, defocusMaterial, 3);
    // The circle in alpha is shrunk along with the colour, so this must follow pass 3.
    DownsampleTo(source, mediumBuffer);
    BlurPass(mediumBuffer, mediumBuffer, 1, 4, blurSpreadLimit);

    const bool bokeh = BokehThisFrame();
    if (bokeh)
    {
        // Pass 11 keeps texels whose luminance reaches the second value. Those get 0.5 added to
        // their contrast, so the first value matters only above 0.5. Alpha is multiplied by the
        // circle, so sharp texels spawn no sprite.
        defocusMaterial->SetVector(Str("_Threshhold"), VE::Vector4(bokehContrastThreshold, bokehLuminanceThreshold, 0.95f, 0));
        BlitPass(Tex(mediumBuffer), bokehBufferB, defocusMaterial, 11);
        BlitCopy(Tex(mediumBuffer), lowBuffer);
        BlurPass(lowBuffer, lowBuffer, blurLevel, 0, blurSpreadLimit * amp);
    }
    else
    {
        DownsampleTo(mediumBuffer, lowBuffer);
        BlurPass(lowBuffer, lowBuffer, blurLevel, 0, blurSpreadLimit);
    }
    defocusBlurMaterial->SetTexture(Str("_LowTap"), Tex(lowBuffer));
    defocusBlurMaterial->SetTexture(Str("_MediumTap"), Tex(mediumBuffer));
    // No source is passed because the merge reads only the two taps set above. The low copy's
    // share is 1.5 times the medium circle: 0.4 gives 0.6.
    BlitPass(Ref<VE::Texture>(), defocusBuffer, defocusBlurMaterial, 3);
    // Sprites go in before the composite, so they show only where the background is blurred.
    if (bokeh)
        DrawBokeh(bokehBufferB, bokehBufferA, defocusBuffer);

    defocusMaterial->SetTexture(Str("_BackgroundTap"), Tex(defocusBuffer));
    defocusMaterial->SetTexture(Str("_MediumTap"), Tex(mediumBuffer));
    // The composite doubles the circle, so 0.5 is already fully blurred, and it moves from the
    // medium to the low copy between 0.25 and 0.75. This is the final image unless the foreground
    // round follows.
    BlitPass(Tex(source), fg ? foregroundBuffer : destination, defocusMaterial, showFocus ? 2 : 0);

    if (fg)
    {
        source->MarkRestoreExpected();
        // From here the source holds the composited background with the foreground's circle in
        // alpha; its original contents are gone.
        BlitPass(Tex(foregroundBuffer), source, defocusMaterial, 5);
        DownsampleTo(source, mediumBuffer);
        BlurForeground(mediumBuffer, mediumBuffer, 1, 2, blurSpreadLimit);
        if (bokeh)
        {
            defocusMaterial->SetVector(Str("_Threshhold"),
                                       VE::Vector4(bokehContrastThreshold * 0.5f, bokehLuminanceThreshold, 0, 0));
            // Replaces the background's spawn texels, which DrawBokeh has already used.
            BlitPass(Tex(mediumBuffer), bokehBufferB, defocusMaterial, 11);
            BlitCopy(Tex(mediumBuffer), lowBuffer);
            BlurForeground(lowBuffer, lowBuffer, blurLevel, 1, blurSpreadLimit * amp);
        }
        else
            BlurForeground(mediumBuffer, lowBuffer, blurLevel, 1, blurSpreadLimit);
        // defocusBuffer can be reused because the background composite no longer needs it.
        BlitCopy(Tex(lowBuffer), defocusBuffer);
        defocusMaterial->SetTexture(Str("_ForegroundTap"), Tex(defocusBuffer));
        BlitPass(Tex(source), destination, defocusMaterial, showFocus ? 1 : 4);
        // These sprites are added straight to the output, so they must come after the composite
        // that fills it.
        if (bokeh)
            DrawBokeh(bokehBufferB, bokehBufferA, destination);
    }
    ReleaseWorkTextures();
}

namespace
{
// The strings are the names the runtime sees and the pointers bind them to C++ members, so the two
// can differ. ViewCamera and BokehThisFrame are not registered and remain callable from C++ only.
ManagedClassRegistration<DepthOfFieldDeprecated, PostEffectsBase> s_DepthOfFieldDeprecated(
    kImageEffectsImageName, kImageEffectsNamespace, "DepthOfFieldDeprecated",
    [](ManagedClassBuilder<DepthOfFieldDeprecated>& c) {
        typedef DepthOfFieldDeprecated D;
        EffectClass(c, "Image Effects/Camera/Depth of Field (deprecated)", true);
        // Marks values worked out while rendering, which are not saved with the component.
        const uint32_t runtime = kManagedFieldPrivate | kManagedFieldNotSerialized;
        c.StaticField("downsamplePass", &D::downsamplePass)
            .StaticField("bokehBlurBoost", &D::bokehBlurBoost)
            .Field("quality", &D::quality)
            .Field("workResolution", &D::workResolution)
            .Field("simpleMode", &D::simpleMode)
            .Field("focusPoint", &D::focusPoint)
            .Field("smoothness", &D::smoothness)
            .Field("focusDepth", &D::focusDepth)
            .Field("nearCurve", &D::nearCurve)
            .Field("farCurve", &D::farCurve)
            .Field("nearCurveInUse", &D::nearCurveInUse, runtime)
            .Field("farCurveInUse", &D::farCurveInUse, runtime)
            .Field("focusDepth01", &D::focusDepth01, runtime)
            .Field("focusObject", &D::focusObject)
            .Field("focusWidth", &D::focusWidth)
            .Field("blurLevel", &D::blurLevel)
            .Field("blurSpreadLimit", &D::blurSpreadLimit)
            .Field("foregroundExtrude", &D::foregroundExtrude)
            .Field("defocusBlurShader", &D::defocusBlurShader)
            .Field("defocusBlurMaterial", &D::defocusBlurMaterial, kManagedFieldPrivate)
            .Field("defocusShader", &D::defocusShader)
            .Field("defocusMaterial", &D::defocusMaterial, kManagedFieldPrivate)
            .Field("showFocus", &D::showFocus)
            .Field("bokehTargets", &D::bokehTargets)
            .Field("aspectRatio", &D::aspectRatio, runtime)
            .Field("baseTexel", &D::baseTexel, runtime)
            .Field("bokehEnabled", &D::bokehEnabled)
            .Field("bokehSupported", &D::bokehSupported)
            .Field("bokehShader", &D::bokehShader)
            .Field("bokehTexture", &D::bokehTexture)
            .Field("bokehScale", &D::bokehScale)
            .Field("bokehIntensity", &D::bokehIntensity)
            .Field("bokehContrastThreshold", &D::bokehContrastThreshold)
            .Field("bokehLuminanceThreshold", &D::bokehLuminanceThreshold)
            .Field("bokehDivider", &D::bokehDivider)
            .Field("bokehMaterial", &D::bokehMaterial, kManagedFieldPrivate)
            .Field("cameraRef", &D::cameraRef, runtime)
            .Field("foregroundBuffer", &D::foregroundBuffer, runtime)
            .Field("mediumBuffer", &D::mediumBuffer, runtime)
            .Field("defocusBuffer", &D::defocusBuffer, runtime)
            .Field("lowBuffer", &D::lowBuffer, runtime)
            .Field("bokehBufferA", &D::bokehBufferA, runtime)
            .Field("bokehBufferB", &D::bokehBufferB, runtime)
            .VirtualMethod("ValidateResources", &D::ValidateResources)
            .Method("CreateMaterials", &D::CreateMaterials)
            .Method("OnDisable", &D::OnDisable)
            .Method("OnEnable", &D::OnEnable)
            .Method("DepthFraction", &D::DepthFraction)
            .Method("MediumDivider", &D::MediumDivider)
            .Method("LowDivider", &D::LowDivider)
            .Method("OnRenderImage", &D::OnRenderImage)
            .Method("BlurPass", &D::BlurPass)
            .Method("BlurForeground", &D::BlurForeground)
            .Method("BlurHexagon", &D::BlurHexagon)
            .Method("DownsampleTo", &D::DownsampleTo)
            .Method("DrawBokeh", &D::DrawBokeh)
            .Method("ReleaseWorkTextures", &D::ReleaseWorkTextures)
            .Method("AllocateWorkTextures", &D::AllocateWorkTextures);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(LegacyDepthOfField)
