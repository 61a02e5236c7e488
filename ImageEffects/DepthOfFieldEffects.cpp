// The lens blurs.
#include "ImageEffects/DepthOfFieldEffects.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Creates the sprite material and its buffers only when compute is supported and the sprite method
// is chosen. RenderSprites uses both buffers without testing them, so they have to be made here,
// beside the material whose presence selects that path.
bool DepthOfField::ValidateResources()
{
    VerifySupport(true);
    defocusMaterial = GetEffectMaterial(defocusShader, defocusMaterial);
    if (SupportsCompute() && blurMethod == SpriteBokeh)
    {
        bokehMaterial = GetEffectMaterial(bokehShader, bokehMaterial);
        EnsureBuffers();
    }
    return FinishValidation();
}

void DepthOfField::EnsureBuffers()
{
    // One record of 16 bytes holds the four integers of an indirect draw. Element 1, the instance
    // count, is fixed at 1; element 0, the vertex count, is filled in by SpriteDraw before it
    // draws.
    if (!argsBuffer.Get())
    {
        argsBuffer = ManagedNew<VE::ComputeBuffer>(1, 16, VE::ComputeBufferType::DrawIndirect);
        auto args = System::Array<int32_t>::New(4);
        args->Elements()[1] = 1;
        argsBuffer->SetData(Ref<ManagedObject>(args.Get()));
    }
    // The 28-byte stride is seven floats, matching the shaders' step of 7 per point. The spawn
    // shader stops writing after 90000 points although its counter goes on rising, and the vertex
    // shader moves the surplus points out of view.
    if (!pointsBuffer.Get())
        pointsBuffer = ManagedNew<VE::ComputeBuffer>(90000, 28, VE::ComputeBufferType::Append);
}

// Clearing the references matters as much as the release: EnsureBuffers tests only for null, so it
// builds new buffers after this call. Calling it twice does no harm.
void DepthOfField::ReleaseBuffers()
{
    if (argsBuffer.Get())
        argsBuffer->Release();
    argsBuffer = Ref<VE::ComputeBuffer>();
    if (pointsBuffer.Get())
        pointsBuffer->Release();
    pointsBuffer = Ref<VE::ComputeBuffer>();
}

void DepthOfField::OnEnable()
{
    // Pass 0 reads _CameraDepthTexture, so the camera must produce it. The bit is OR-ed in to keep
    // the depth modes other components asked for.
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    if (Alive(camera))
        camera->set_depthTextureMode(VE::DepthTextureMode(int32_t(camera->get_depthTextureMode()) | 1));
}

void DepthOfField::OnDisable()
{
    ReleaseBuffers();
    DestroyIfAlive(defocusMaterial);
    DestroyIfAlive(bokehMaterial);
    defocusMaterial = Ref<VE::Material>();
    bokehMaterial = Ref<VE::Material>();
}

// Turns a distance from the camera into a fraction of the clip range, by projecting a point on the
// view axis. With near 1, far 101 and distance 11, the point lies 10 ahead and the result is 10 /
// 100 = 0.1. The camera must exist; OnRenderImage checks that first.
float DepthOfField::DepthFraction(float worldDistance)
{
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    Ref<VE::Transform> transform = camera->get_transform();
    const float nearPlane = camera->get_nearClipPlane(), farPlane = camera->get_farClipPlane();
    const VE::Vector3 p = transform->get_position() + transform->get_forward() * (worldDistance - nearPlane);
    return camera->WorldToViewportPoint(p).z / (farPlane - nearPlane);
}

void DepthOfField::WriteBlurRadius(Ref<VE::RenderTexture> t, bool dilateForeground)
{
    // An earlier call can leave this slot bound to a temporary it has since released, so it is
    // emptied before anything is drawn.
    defocusMaterial->SetTexture(Str("_FgOverlap"), Ref<VE::Texture>());
    if (!blurForeground || !dilateForeground)
    {
        // Pass 0 masks its output to alpha and the picture stays in the colour channels, so the
        // present contents of t must survive the draw.
        t->MarkRestoreExpected();
        BlitPass(Tex(t), t, defocusMaterial, 0);
        return;
    }
    const int32_t width = t->get_width() / 2, height = t->get_height() / 2;
    Ref<VE::RenderTexture> a = Temporary(width, height, 0, t->get_format());
    BlitPass(Tex(t), a, defocusMaterial, 4);
    // The offset counts texels of the half-size copy. A blur width of 2 with a spread of 1.5 gives
    // 3 of them, which is 6 texels of t. The blur is separable: vertical into b, then horizontal
    // back into a.
    const float g = workingBlurWidth * foregroundSpread;
    defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, g, 0, g));
    Ref<VE::RenderTexture> b = Temporary(width, height, 0, t->get_format());
    BlitPass(Tex(a), b, defocusMaterial, 2);
    Release(a);
    defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(g, 0, 0, g));
    a = Temporary(width, height, 0, t->get_format());
    BlitPass(Tex(b), a, defocusMaterial, 2);
    Release(b);
    defocusMaterial->SetTexture(Str("_FgOverlap"), Tex(a));
    t->MarkRestoreExpected();
    // Pass 13 writes the larger of the two alphas, so the spread foreground can widen a pixel's
    // circle but never shrink it: 0.2 under an overlap of 0.6 becomes 0.6.
    BlitPass(Tex(t), t, defocusMaterial, 13);
    Release(a);
}

void DepthOfField::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    // Stored values out of range come back into it; a value that is not a number takes the default.
    if (std::isnan(aperture))
        aperture = 11.5f;
    if (std::isnan(blurLimit))
        blurLimit = 2.0f;
    if (std::isnan(focusWidth))
        focusWidth = 0.05f;
    // These limits rely on the tests above: std::max returns its first argument when the
    // comparison fails, so a NaN would pass straight through.
    aperture = std::max(aperture, 0.0f);
    blurLimit = std::max(blurLimit, 0.1f);
    focusWidth = VE::Mathf::Clamp(focusWidth, 0.0f, 2.0f);
    // Set again for every image because RenderDisc doubles it in place; without this the blur
    // would grow from frame to frame.
    workingBlurWidth = std::max(blurLimit, 0.0f);

    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    // A live focus target takes precedence over focusDistance. With no camera, focusDepth01 keeps
    // its last value.
    if (Alive(focusTarget) && Alive(camera))
        focusDepth01 = camera->WorldToViewportPoint(focusTarget->get_position()).z / camera->get_farClipPlane();
    else if (Alive(camera))
        focusDepth01 = DepthFraction(focusDistance);
    // The shader takes y * 0.1 as the half-width of the sharp zone, z as the strength and w as the
    // focus depth. With focusWidth 0.05, aperture 11.5 and focus 0.1, a pixel at depth 0.2 gets
    // (0.1 - 0.005) * 1.15 / 0.2, a circle of about 0.55.
    defocusMaterial->SetVector(Str("_CurveParams"), VE::Vector4(1.0f, focusWidth, aperture / 10.0f, focusDepth01));

    if (showFocus)
    {
        // The circle must be in the source's alpha before pass 16 can show it as grey. Neither
        // blur runs in this mode.
        WriteBlurRadius(source, true);
        BlitPass(Tex(source), destination, defocusMaterial, 16);
        return;
    }
    // The disc blur is also the fallback when the sprite material could not be made, for instance
    // without compute support.
    if (blurMethod == DiscKernel || !Alive(bokehMaterial))
        RenderDisc(source, destination);
    else
        RenderSprites(source, destination);
}

// Gathers the blur with a disc of taps, either straight from source to destination or on a
// half-size copy that is then blended over the sharp picture.
void DepthOfField::RenderDisc(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    source->set_filterMode(VE::FilterMode::Bilinear);
    // The disc radius is _Offsets.w * alpha * 4 in texels of the texture being read. At full size
    // a texel covers half as much, so doubling keeps the blur equally wide: a limit of 2 reaches
    // 16 source texels either way. It comes before WriteBlurRadius, so the foreground spread
    // doubles too.
    if (fullResolution)
        workingBlurWidth *= 2.0f;
    WriteBlurRadius(source, true);
    const int32_t width = source->get_width() >> 1, height = source->get_height() >> 1;
    Ref<VE::RenderTexture> low1 = Temporary(width, height, 0, source->get_format());
    Ref<VE::RenderTexture> low2 = Temporary(width, height, 0, source->get_format());
    // Pass 17 has four rings of eight taps and pass 11 has two, so with the centre that is 33
    // samples against 17.
    const int32_t blurPass = sampleQuality == MediumSamples || sampleQuality == HighSamples ? 17 : 11;
    if (fullResolution)
    {
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, workingBlurWidth, 0.025f, workingBlurWidth));
        BlitPass(Tex(source), destination, defocusMaterial, blurPass);
    }
    else
    {
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, workingBlurWidth, 0.1f, workingBlurWidth));
        // Weighting by alpha keeps sharp colours out of the blurred copy. Four fully sharp texels
        // come out black, which stays hidden where the source's own circle is 0, because the merge
        // takes nothing from the copy there.
        BlitPass(Tex(source), low1, defocusMaterial, 6);
        BlitPass(Tex(low1), low2, defocusMaterial, blurPass);
        defocusMaterial->SetTexture(Str("_LowRez"), Tex(low2));
        defocusMaterial->SetTexture(Str("_FgOverlap"), Ref<VE::Texture>());
        const float k = float(source->get_width()) / float(low2->get_width()) * workingBlurWidth;
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(k, k, k, k));
        // Blends by twice the source's alpha, so the half-size copy takes over completely from a
        // circle of 0.5, and a circle of 0.25 gives an even mix. _LowRez has to be bound by now.
        BlitPass(Tex(source), destination, defocusMaterial, sampleQuality == HighSamples ? 18 : 12);
    }
    Release(low1);
    Release(low2);
}

// Must run before the spawn pass and SpriteDraw, which both read _BokehParams. A sprite's size in
// pixels is alpha * x * w * 4: scale 1.2, blur width 2 and alpha 0.5 give 4.8. The lower threshold
// limit keeps pixels no brighter than their surroundings from spawning.
void DepthOfField::BokehSetup(Ref<VE::RenderTexture> lowRez, Ref<VE::RenderTexture> foreground)
{
    bokehMaterial->SetTexture(Str("_BlurredColor"), Tex(lowRez));
    bokehMaterial->SetFloat(Str("_SpawnHeuristic"), bokehSpawnHeuristic);
    bokehMaterial->SetVector(Str("_BokehParams"),
                             VE::Vector4(bokehScale, bokehIntensity, VE::Mathf::Clamp(bokehThreshold, 0.005f, 4.0f),
                                         workingBlurWidth));
    bokehMaterial->SetTexture(Str("_FgCocMask"), Tex(foreground));
}

// Draws one point for each entry the spawn pass appended, added onto the target. Width and height
// must be those of the surface the spawn pass drew to, since the stored positions are its window
// coordinates and _Screen scales them to 0..1.
void DepthOfField::SpriteDraw(Ref<VE::RenderTexture> target, int32_t pass, int32_t width, int32_t height)
{
    VE::Graphics::SetRenderTarget(target);
    // Copies the append counter into the vertex count, so the processor never needs to know how
    // many points there are.
    VE::ComputeBuffer::CopyCount(pointsBuffer, argsBuffer, 0);
    bokehMaterial->SetBuffer(Str("pointBuffer"), pointsBuffer);
    bokehMaterial->SetTexture(Str("_MainTex"), Tex(bokehTexture));
    bokehMaterial->SetVector(Str("_Screen"),
                             VE::Vector4(1.0f / float(std::max(width, 1)), 1.0f / float(std::max(height, 1)), workingBlurWidth, 0));
    // Applies the material as it stands, so the buffer, texture and vector are set first and the
    // draw follows directly. Topology 5 is points, as the shader's gl_PointSize requires.
    bokehMaterial->SetPass(pass);
    VE::Graphics::DrawProceduralIndirect(VE::MeshTopology(5), argsBuffer, 0);
}

// Spreads highlights as sprites: write the circle to alpha, make a smoothed small copy, spawn
// points where the picture outshines it, blur what remains, then draw the points on top. The two
// branches use their temporaries differently, so a change to one does not carry over to the other.
void DepthOfField::RenderSprites(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    const int32_t width = source->get_width(), height = source->get_height();
    const VE::RenderTextureFormat format = source->get_format();
    if (fullResolution)
    {
        workingBlurWidth = std::max(workingBlurWidth, 0.1f);
        const float g = workingBlurWidth * foregroundSpread;
        Ref<VE::RenderTexture> d = Temporary(width, height, 0, format);
        Ref<VE::RenderTexture> t = Temporary(width, height, 0, format);
        WriteBlurRadius(source, false);
        Ref<VE::RenderTexture> low = Temporary(width / 2, height / 2, 0, format);
        Ref<VE::RenderTexture> low2 = Temporary(width / 2, height / 2, 0, format);
        BlitPass(Tex(source), low, defocusMaterial, 15);
        // A vertical and a horizontal blur of 1.5 texels end in low, which serves as the
        // surroundings that each pixel's brightness is compared with. low2 is then free for the
        // foreground.
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, 1.5f, 0, 1.5f));
        BlitPass(Tex(low), low2, defocusMaterial, 19);
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(1.5f, 0, 0, 1.5f));
        BlitPass(Tex(low2), low, defocusMaterial, 19);
        if (blurForeground)
            BlitPass(Tex(source), low2, defocusMaterial, 4);
        BokehSetup(low, blurForeground ? low2 : Ref<VE::RenderTexture>());
        // Slot 1 matches the binding of pointOutput in the spawn shader. It is unbound right after
        // the blit because SpriteDraw reads the same buffer as shader input.
        VE::Graphics::SetRandomWriteTarget(1, pointsBuffer);
        BlitPass(Tex(source), d, bokehMaterial, 0);
        VE::Graphics::ClearRandomWriteTargets();
        if (blurForeground)
        {
            // low serves as scratch here, which is possible only because the spawn pass has
            // already read it as _BlurredColor. Pass 3 adds to its target, so d must already hold
            // the spawn result.
            defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, g, 0, g));
            BlitPass(Tex(low2), low, defocusMaterial, 2);
            defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(g, 0, 0, g));
            BlitPass(Tex(low), low2, defocusMaterial, 2);
            BlitPass(Tex(low2), d, defocusMaterial, 3);
        }
        BlitPass(Tex(d), t, defocusMaterial, 20);
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(workingBlurWidth, 0, 0, workingBlurWidth));
        // The source is overwritten as the intermediate of the two-way blur; its original picture
        // is not needed after this.
        BlitPass(Tex(d), source, defocusMaterial, 5);
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, workingBlurWidth, 0, workingBlurWidth));
        BlitPass(Tex(source), t, defocusMaterial, 21);
        // Drawn after the blur so that the discs keep their crisp edges.
        SpriteDraw(t, 2, width, height);
        BlitCopy(Tex(t), destination);
        Release(t);
        Release(low);
        Release(low2);
        Release(d);
        return;
    }
    const float g = workingBlurWidth * foregroundSpread;
    Ref<VE::RenderTexture> d = Temporary(width, height, 0, format);
    Ref<VE::RenderTexture> t = Temporary(width, height, 0, format);
    WriteBlurRadius(source, false);
    source->set_filterMode(VE::FilterMode::Bilinear);
    BlitPass(Tex(source), d, defocusMaterial, 6);
    Ref<VE::RenderTexture> low = Temporary(d->get_width() / 2, d->get_height() / 2, 0, format);
    Ref<VE::RenderTexture> low2 = Temporary(d->get_width() / 2, d->get_height() / 2, 0, format);
    BlitPass(Tex(d), low, defocusMaterial, 15);
    defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, 1.5f, 0, 1.5f));
    BlitPass(Tex(low), low2, defocusMaterial, 19);
    defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(1.5f, 0, 0, 1.5f));
    BlitPass(Tex(low2), low, defocusMaterial, 19);
    Ref<VE::RenderTexture> nearBlur;
    if (blurForeground)
    {
        nearBlur = Temporary(width / 2, height / 2, 0, format);
        BlitPass(Tex(source), nearBlur, defocusMaterial, 4);
    }
    BokehSetup(low, nearBlur);
    VE::Graphics::SetRandomWriteTarget(1, pointsBuffer);
    BlitPass(Tex(d), t, bokehMaterial, 0);
    VE::Graphics::ClearRandomWriteTargets();
    // Not earlier: low stays bound as _BlurredColor until the spawn pass has run.
    Release(low);
    Release(low2);
    if (blurForeground)
    {
        // d can be scratch now, since the spawn pass has moved its picture into t.
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, g, 0, g));
        BlitPass(Tex(nearBlur), d, defocusMaterial, 2);
        defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(g, 0, 0, g));
        BlitPass(Tex(d), nearBlur, defocusMaterial, 2);
        BlitPass(Tex(nearBlur), t, defocusMaterial, 3);
    }
    defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(workingBlurWidth, 0, 0, workingBlurWidth));
    BlitPass(Tex(t), d, defocusMaterial, 5);
    defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, workingBlurWidth, 0, workingBlurWidth));
    BlitPass(Tex(d), t, defocusMaterial, 5);
    SpriteDraw(t, 1, t->get_width(), t->get_height());
    // The final merge weighs t against the source by the source's alpha, so this branch must leave
    // the source's colour and circle untouched up to here.
    defocusMaterial->SetTexture(Str("_LowRez"), Tex(t));
    defocusMaterial->SetTexture(Str("_FgOverlap"), Tex(nearBlur));
    const float k = float(width) / float(t->get_width()) * workingBlurWidth;
    defocusMaterial->SetVector(Str("_Offsets"), VE::Vector4(k, k, k, k));
    BlitPass(Tex(source), destination, defocusMaterial, 9);
    // nearBlur exists only when the foreground is blurred.
    if (nearBlur.Get())
        Release(nearBlur);
    Release(d);
    Release(t);
}

bool TiltShift::ValidateResources()
{
    VerifySupport(true);
    tiltShiftMaterial = GetEffectMaterial(tiltShiftShader, tiltShiftMaterial);
    return FinishValidation();
}

void TiltShift::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    tiltShiftMaterial->SetFloat(Str("_BlurSize"), std::max(blurLimit, 0.0f));
    // The mask starts half-way from the centre to the edge whatever this value is; a larger one
    // makes it rise faster. With 4, a band pixel at height 0.8 is 0.6 from the middle and gets 4 *
    // (0.6 - 0.5) = 0.4 of the blur.
    tiltShiftMaterial->SetFloat(Str("_BlurArea"), focusBand);
    source->set_filterMode(VE::FilterMode::Bilinear);
    Ref<VE::RenderTexture> target = destination;
    // Shifting a 32-bit integer by 32 or more is undefined, so only the low five bits count: 33
    // shifts by 1.
    const int32_t shift = downsample & 31;
    if (downsample > 0)
    {
        target = Temporary(source->get_width() >> shift, source->get_height() >> shift, 0, source->get_format());
        target->set_filterMode(VE::FilterMode::Bilinear);
    }
    // Stored values outside the enumerations pick no pass past the shader's six lens passes.
    const int32_t q = std::clamp(quality, int32_t(DraftQuality), int32_t(FineQuality));
    // Passes come in pairs by quality, band first and circle second: quality 1 with a circle picks
    // pass 3, which has 12 taps. Any mode other than BandFocus counts as the circle.
    BlitPass(Tex(source), target, tiltShiftMaterial, q * 2 + (mode != BandFocus ? 1 : 0));
    if (downsample > 0)
    {
        // The lens pass left its mask in the alpha of the small copy. Pass 6 mixes by it, so the
        // area in focus comes from the full-size source and is not softened by the downsampling.
        tiltShiftMaterial->SetTexture(Str("_Blurred"), Tex(target));
        BlitPass(Tex(source), destination, tiltShiftMaterial, 6);
    }
    // Without downsampling target is the caller's destination, which is not ours to release.
    if (target.Get() != destination.Get())
        Release(target);
}

namespace
{
// The fields marked not serialized are run-time state: OnRenderImage recomputes focusDepth01 and
// workingBlurWidth, and EnsureBuffers makes the two buffers. RenderDisc, RenderSprites, BokehSetup
// and SpriteDraw are not registered and are reached only from native code.
ManagedClassRegistration<DepthOfField, PostEffectsBase> s_DepthOfField(
    kImageEffectsImageName, kImageEffectsNamespace, "DepthOfField", [](ManagedClassBuilder<DepthOfField>& c) {
        typedef DepthOfField D;
        EffectClass(c, "Image Effects/Camera/Depth of Field (Lens Blur, Scatter, DX11)", true);
        c.Field("showFocus", &D::showFocus)
            .Field("focusDistance", &D::focusDistance)
            .Field("focusWidth", &D::focusWidth)
            .Field("aperture", &D::aperture)
            .Field("focusTarget", &D::focusTarget)
            .Field("blurLimit", &D::blurLimit)
            .Field("fullResolution", &D::fullResolution)
            .Field("blurMethod", &D::blurMethod)
            .Field("sampleQuality", &D::sampleQuality)
            .Field("blurForeground", &D::blurForeground)
            .Field("foregroundSpread", &D::foregroundSpread)
            .Field("defocusShader", &D::defocusShader)
            .Field("defocusMaterial", &D::defocusMaterial, kManagedFieldPrivate)
            .Field("bokehShader", &D::bokehShader)
            .Field("bokehMaterial", &D::bokehMaterial, kManagedFieldPrivate)
            .Field("bokehThreshold", &D::bokehThreshold)
            .Field("bokehSpawnHeuristic", &D::bokehSpawnHeuristic)
            .Field("bokehTexture", &D::bokehTexture)
            .Field("bokehScale", &D::bokehScale)
            .Field("bokehIntensity", &D::bokehIntensity)
            .Field("focusDepth01", &D::focusDepth01, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("argsBuffer", &D::argsBuffer, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("pointsBuffer", &D::pointsBuffer, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("workingBlurWidth", &D::workingBlurWidth, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .VirtualMethod("ValidateResources", &D::ValidateResources)
            .Method("OnEnable", &D::OnEnable)
            .Method("OnDisable", &D::OnDisable)
            .Method("ReleaseBuffers", &D::ReleaseBuffers)
            .Method("EnsureBuffers", &D::EnsureBuffers)
            .Method("DepthFraction", &D::DepthFraction)
            .Method("WriteBlurRadius", &D::WriteBlurRadius)
            .Method("OnRenderImage", &D::OnRenderImage);
    });

ManagedClassRegistration<TiltShift, PostEffectsBase> s_TiltShift(
    kImageEffectsImageName, kImageEffectsNamespace, "TiltShift", [](ManagedClassBuilder<TiltShift>& c) {
        typedef TiltShift T;
        EffectClass(c, "Image Effects/Camera/Tilt Shift (Lens Blur)", true, false);
        c.Field("mode", &T::mode)
            .Field("quality", &T::quality)
            .Field("focusBand", &T::focusBand)
            .Field("blurLimit", &T::blurLimit)
            .Field("downsample", &T::downsample)
            .Field("tiltShiftShader", &T::tiltShiftShader)
            .Field("tiltShiftMaterial", &T::tiltShiftMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &T::ValidateResources)
            .Method("OnRenderImage", &T::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(DepthOfFieldEffects)
