// The colour remapping effects.
#include "ImageEffects/ColorCorrectionEffects.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "ScriptApi/Animation/Animation.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Two keys are enough because a cubic segment between (0, 0) and (1, 1) with slope 1 at both ends
// is the line y = x. Each call builds a new curve object, so the members initialised from it can
// be edited one by one.
Ref<VE::AnimationCurve> IdentityCurve()
{
    auto keys = System::Array<VE::Keyframe>::New(2);
    // Tangents of 1, so the curve is the straight line and not an ease in and out.
    for (int i = 0; i < 2; ++i)
    {
        VE::Keyframe& key = keys->Elements()[i];
        key = VE::Keyframe(float(i), float(i));
        // The tangents are set after the key is assigned, since the assignment replaces the whole
        // key. Both are the slope between the two keys, (1 - 0) / (1 - 0) = 1.
        key.m_InTangent = key.m_OutTangent = 1.0f;
    }
    return ManagedNew<VE::AnimationCurve>(keys);
}

namespace
{
// The bakes step t by the single-precision 1/255 until it passes 1: 256 steps, x = 0..255 once.
constexpr float kBakeStep = 0.003921569f;

// Makes a table 256 columns wide, one column per 8-bit input level, with one row per curve.
Ref<VE::Texture2D> CurveTexture(int32_t height)
{
    // The last two arguments ask for no mip chain and for linear data. The stored numbers are
    // curve values and not colours, so sampling must not apply an sRGB conversion to them.
    return ManagedNew<VE::Texture2D>(256, height, VE::TextureFormat::ARGB32, false, true);
}
// A curve can overshoot between its keys, for example to 1.05, while an ARGB32 texel stores only 0
// to 1. Clamping here pins the value to the nearest end.
float Clamped(Ref<VE::AnimationCurve> curve, float t) { return VE::Mathf::Clamp01(curve->Evaluate(t)); }
// The value goes into all three colour channels, so a shader can read the curve from any of them.
// The row alone tells which curve it is.
void Grey(Ref<VE::Texture2D> texture, int32_t x, int32_t y, float v) { texture->SetPixel(x, y, VE::Color(v, v, v, 1)); }
} // namespace

void ColorCorrectionCurves::Start()
{
    // The bake is only requested here and not run. OnRenderImage carries it out on the first frame
    // that gets past EnterRender.
    PostEffectsBase::Start();
    rebakeOnNextFrame = true;
}

// Makes whatever is missing and keeps what is still alive, so it can run again and again.
// BakeCurves calls it before it writes to the textures.
bool ColorCorrectionCurves::ValidateResources()
{
    VerifySupport(mode == CurvesWithDepth);
    // The shader names cross over here: simpleCurvesShader feeds curvesMaterial, and curvesShader
    // feeds depthCurvesMaterial. OnRenderImage relies on this pairing when it sets the texture
    // names.
    curvesMaterial = GetEffectMaterial(simpleCurvesShader, curvesMaterial);
    depthCurvesMaterial = GetEffectMaterial(curvesShader, depthCurvesMaterial);
    selectiveMaterial = GetEffectMaterial(selectiveShader, selectiveMaterial);
    // Rows 0, 1 and 2 hold red, green and blue. BakeCurves leaves the fourth row unwritten.
    if (!Alive(curveTexture))
        curveTexture = CurveTexture(4);
    if (!Alive(farCurveTexture))
        farCurveTexture = CurveTexture(4);
    // One row is enough, as this texture holds a single curve, the blend by depth.
    if (!Alive(blendTexture))
        blendTexture = CurveTexture(1);
    // The settings are applied on every call, to old and new textures alike. Clamp keeps a lookup
    // at input 0 or 1 from being filtered with the opposite end of the curve.
    for (Ref<VE::Texture2D> t : {curveTexture, farCurveTexture, blendTexture})
    {
        SetHideFlags(t, kEffectHideFlags);
        t->set_wrapMode(VE::TextureWrapMode::Clamp);
    }
    return FinishValidation();
}

// Samples each curve into its own texture row, so the shaders replace curve evaluation by a
// texture read. Editing a curve changes nothing on screen until this runs again.
void ColorCorrectionCurves::BakeCurves()
{
    // This comes first because the SetPixel calls below need the textures it creates.
    CallValidateResources(this);
    // With one of the three main curves null, nothing is baked and the textures keep what they
    // held before.
    if (redCurve.Get() && greenCurve.Get() && blueCurve.Get())
    {
        // The depth set is baked as a whole or not at all. If one of its four curves is null, the
        // far and blend textures keep their earlier contents while the main curves are still
        // refreshed.
        const bool depthCurves = depthBlendCurve.Get() && farRedCurve.Get() && farGreenCurve.Get() && farBlueCurve.Get();
        for (float t = 0.0f; t <= 1.0f; t += kBakeStep)
        {
            // Turns the curve position into a column. After one step t is 0.003921569, and t * 255
            // is just above 1, so floor gives column 1.
            const int32_t x = int32_t(std::floor(t * 255.0f));
            // The row numbers 0, 1 and 2 stand for red, green and blue, and the far texture below
            // uses the same order.
            Grey(curveTexture, x, 0, Clamped(redCurve, t));
            Grey(curveTexture, x, 1, Clamped(greenCurve, t));
            Grey(curveTexture, x, 2, Clamped(blueCurve, t));
            if (!depthCurves)
                continue;
            Grey(blendTexture, x, 0, Clamped(depthBlendCurve, t));
            Grey(farCurveTexture, x, 0, Clamped(farRedCurve, t));
            Grey(farCurveTexture, x, 1, Clamped(farGreenCurve, t));
            Grey(farCurveTexture, x, 2, Clamped(farBlueCurve, t));
        }
        // SetPixel changes only the copy in main memory. Apply uploads it, so without these calls
        // the GPU would go on sampling the old curves.
        curveTexture->Apply();
        farCurveTexture->Apply();
        blendTexture->Apply();
    }
}

// Runs the curves in one blit and, with selectiveSwap on, a second blit that replaces a colour.
// The swap therefore sees colours that the curves and the saturation have already changed.
void ColorCorrectionCurves::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // A false result leaves before the bake, so rebakeOnNextFrame stays set and the request is not
    // lost.
    if (!EnterRender(source, destination))
        return;
    // The flag is true at first and is set again by Start. Nothing here watches the curves, so a
    // later change to them needs a call to BakeCurves or RebakeCurves.
    if (rebakeOnNextFrame)
    {
        BakeCurves();
        rebakeOnNextFrame = false;
    }
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    // Bit 1 requests the depth texture. It is OR-ed in so that modes set elsewhere on the camera
    // survive: a mode of 2 becomes 3, not 1. The bit is not taken back when depthCorrection is
    // switched off.
    if (depthCorrection && Alive(camera))
        camera->set_depthTextureMode(VE::DepthTextureMode(int32_t(camera->get_depthTextureMode()) | 1));
    Ref<VE::RenderTexture> target = destination;
    // The swap needs the curve result as its input, and one blit should not read and write the
    // same texture. The first pass therefore goes into a temporary of the full frame size.
    if (selectiveSwap)
        target = Temporary(source->get_width(), source->get_height(), 0);
    Ref<VE::Material> material;
    if (depthCorrection)
    {
        // The names differ from the members: _RgbTex takes the near curves, _ZCurve the blend by
        // depth and _RgbDepthTex the far curves.
        depthCurvesMaterial->SetTexture(Str("_RgbTex"), Tex(curveTexture));
        depthCurvesMaterial->SetTexture(Str("_ZCurve"), Tex(blendTexture));
        depthCurvesMaterial->SetTexture(Str("_RgbDepthTex"), Tex(farCurveTexture));
        material = depthCurvesMaterial;
    }
    else
    {
        curvesMaterial->SetTexture(Str("_RgbTex"), Tex(curveTexture));
        material = curvesMaterial;
    }
    // Set once for both branches, so both materials must take the saturation under this same name.
    material->SetFloat(Str("_Saturation"), saturation);
    BlitAll(Tex(source), target, material);
    if (selectiveSwap)
    {
        // These two property names have no leading underscore, unlike the others set in this
        // method. They are matched as strings and must be spelled exactly so.
        selectiveMaterial->SetColor(Str("selColor"), swapFromColor);
        selectiveMaterial->SetColor(Str("targetColor"), swapToColor);
        BlitAll(Tex(target), destination, selectiveMaterial);
        // Released only after the blit that reads it, and only in this branch. Without the swap,
        // target is the caller's destination and is not ours to give back.
        Release(target);
    }
}

// Returns effectSupported alone. OnRenderImage asks about volume textures again for itself, so it
// does not depend on this result for that.
bool ColorCorrectionLookup::ValidateResources()
{
    VerifySupport(false);
    lutMaterial = GetEffectMaterial(lutShader, lutMaterial);
    // Without volume textures the effect is reported but stays on, passing frames through.
    if (!effectSupported || !VE::SystemInfo::get_supports3DTextures())
        ReportUnsupported();
    return effectSupported;
}

// Only the material goes, because ValidateResources can make it again from the shader. The volume
// stays until OnDestroy, so switching the effect off and on does not lose a converted strip.
void ColorCorrectionLookup::OnDisable()
{
    DestroyIfAlive(lutMaterial);
    lutMaterial = Ref<VE::Material>();
}

void ColorCorrectionLookup::OnDestroy()
{
    if (Alive(lookupVolume))
        VE::Object::DestroyImmediate(lookupVolume);
    lookupVolume = Ref<VE::Texture3D>();
}

// Fills a 16 x 16 x 16 volume in which each cell holds its own coordinate as a colour, so a lookup
// returns the colour that went in. OnRenderImage falls back on it when no volume is alive.
void ColorCorrectionLookup::BuildIdentityLookup()
{
    constexpr int32_t kDim = 16;
    auto colors = System::Array<VE::Color>::New(kDim * kDim * kDim);
    // This is 1/15 and not 1/16, so the last index reaches full intensity: 15 * 0.06666667 is 1,
    // and index 0 gives 0.
    const float k = 0.06666667f;
    // Red runs along x, green along y and blue along z, with x varying fastest in the array. Cell
    // (1, 2, 3) lands at 1 + 2 * 16 + 3 * 256 = 801 and holds about (0.067, 0.133, 0.2).
    for (int32_t i = 0; i < kDim; ++i)
        for (int32_t j = 0; j < kDim; ++j)
            for (int32_t z = 0; z < kDim; ++z)
                colors->Elements()[i + j * kDim + z * kDim * kDim] = VE::Color(float(i) * k, float(j) * k, float(z) * k, 1);
    // The old volume is destroyed before its reference is overwritten, since afterwards this
    // object could no longer reach it.
    DestroyIfAlive(lookupVolume);
    lookupVolume = ManagedNew<VE::Texture3D>(kDim, kDim, kDim, VE::TextureFormat::ARGB32, false);
    lookupVolume->SetPixels(colors);
    lookupVolume->Apply();
    // A path stored by an earlier ConvertStrip no longer describes the volume, so it is replaced.
    sourceStripPath = Str("");
}

bool ColorCorrectionLookup::HasStripShape(Ref<VE::Texture2D> texture)
{
    if (!Alive(texture))
        return false;
    const int32_t width = texture->get_width();
    // A 256 x 16 strip passes, as sqrt(256) = 16. The floor also lets a 260 x 16 texture through,
    // since sqrt(260) is about 16.1, which is why ConvertStrip compares the width with dim * dim
    // as well.
    return width > 0 && texture->get_height() == int32_t(std::floor(std::sqrt(float(width))));
}

// Rebuilds the volume from a strip of slices laid side by side. The refusals all return before the
// old volume is touched, so after a failed call the effect goes on with the lookup it had.
void ColorCorrectionLookup::ConvertStrip(Ref<VE::Texture2D> texture, Ref<ManagedString> path)
{
    if (!Alive(texture))
    {
        VE::Debug::LogError(Ref<ManagedObject>(Str("Couldn't convert the lookup strip: no texture was given").Get()));
        return;
    }
    // The height gives the side of the cube: a 1024 x 32 strip holds 32 slices of 32 x 32.
    const int32_t dim = texture->get_height();
    // The strip must be dim slices of dim x dim side by side; anything else is refused whatever
    // size it has, so the volume is never built from a wrong-shaped texture.
    if (!HasStripShape(texture) || dim <= 0 || texture->get_width() != dim * dim)
    {
        VE::Debug::LogWarning(Ref<ManagedObject>(
            Str(("The texture " + NameOf(texture) + " doesn't have the shape of a 3D lookup strip (height = sqrt(width)).").c_str())
                .Get()));
        sourceStripPath = Str("");
        return;
    }
    Ref<System::Array<VE::Color>> c = texture->GetPixels();
    // Guards the reads below against a null or short array. The product is taken in 64 bits
    // because dim cubed passes the int32_t range from a side of 1291 upwards.
    if (!c.Get() || int64_t(c->get_Length()) < int64_t(dim) * dim * dim)
    {
        VE::Debug::LogWarning(Ref<ManagedObject>(Str(("The pixels of " + NameOf(texture) + " could not be read.").c_str()).Get()));
        sourceStripPath = Str("");
        return;
    }
    auto n = System::Array<VE::Color>::New(int64_t(dim) * dim * dim);
    for (int32_t i = 0; i < dim; ++i)
        for (int32_t j = 0; j < dim; ++j)
            for (int32_t k = 0; k < dim; ++k)
            {
                // GetPixels returns rows from the bottom up, so the row is mirrored and green 0 is
                // read from the top row of the strip.
                const int32_t j2 = dim - 1 - j;
                // A source row is dim * dim pixels long and slice k starts at column k * dim. With
                // dim = 16, cell (1, 0, 2) has j2 = 15 and is read from 2 * 16 + 1 + 15 * 256 =
                // 3873 and written to 1 + 2 * 256 = 513.
                n->Elements()[i + j * dim + k * dim * dim] = c->Elements()[k * dim + i + j2 * dim * dim];
            }
    DestroyIfAlive(lookupVolume);
    lookupVolume = ManagedNew<VE::Texture3D>(dim, dim, dim, VE::TextureFormat::ARGB32, false);
    lookupVolume->SetPixels(n);
    lookupVolume->Apply();
    // The path is stored last, so it is only set once the volume has really been built from this
    // texture.
    sourceStripPath = path;
}

void ColorCorrectionLookup::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // Without support the frame is still copied, since the destination would otherwise receive no
    // image.
    if (!CallValidateResources(this) || !VE::SystemInfo::get_supports3DTextures())
    {
        BlitCopy(Tex(source), destination);
        return;
    }
    if (!Alive(lookupVolume))
        BuildIdentityLookup();
    const float size = float(lookupVolume->get_width());
    lookupVolume->set_wrapMode(VE::TextureWrapMode::Clamp);
    // Together the scale and offset move a 0 to 1 colour onto the centres of the first and last
    // texels. For a size of 16 they are 0.9375 and 0.03125, so 0 goes to 0.03125 and 1 to 0.96875.
    lutMaterial->SetFloat(Str("_Scale"), (size - 1.0f) / size);
    lutMaterial->SetFloat(Str("_Offset"), 1.0f / (2.0f * size));
    lutMaterial->SetTexture(Str("_ClutTex"), Tex(lookupVolume));
    // The shader has one pass for each colour space: pass 1 in linear and pass 0 otherwise.
    const bool linear = VE::QualitySettings::get_activeColorSpace() == VE::ColorSpace::Linear;
    BlitPass(Tex(source), destination, lutMaterial, linear ? 1 : 0);
}

void ColorCorrectionRamp::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    Ref<VE::Material> material = get_material();
    // The ramp is handed over on every frame, so assigning another texture takes effect with the
    // next one.
    material->SetTexture(Str("_RampTex"), rampTexture);
    BlitAll(Tex(source), destination, material);
}

void Grayscale::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    Ref<VE::Material> material = get_material();
    material->SetTexture(Str("_RampTex"), rampTexture);
    // The member rampShift reaches the shader as _RampOffset, so both names have to be kept in
    // mind when either changes.
    material->SetFloat(Str("_RampOffset"), rampShift);
    BlitAll(Tex(source), destination, material);
}

void SepiaTone::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    BlitAll(Tex(source), destination, get_material());
}

namespace
{
ManagedClassRegistration<ColorCorrectionCurves, PostEffectsBase> s_Curves(
    kImageEffectsImageName, kImageEffectsNamespace, "ColorCorrectionCurves", [](ManagedClassBuilder<ColorCorrectionCurves>& c) {
        typedef ColorCorrectionCurves C;
        EffectClass(c, "Image Effects/Color Adjustments/Color Correction (Curves, Saturation)", false);
        // The registered names are strings, separate from the C++ members. Renaming a member does
        // not rename its entry, and a new member has to be added here to be registered.
        // rebakeOnNextFrame is marked as not serialized, so a stored value cannot replace its
        // initial true.
        c.Field("redCurve", &C::redCurve)
            .Field("greenCurve", &C::greenCurve)
            .Field("blueCurve", &C::blueCurve)
            .Field("depthCorrection", &C::depthCorrection)
            .Field("depthBlendCurve", &C::depthBlendCurve)
            .Field("farRedCurve", &C::farRedCurve)
            .Field("farGreenCurve", &C::farGreenCurve)
            .Field("farBlueCurve", &C::farBlueCurve)
            .Field("curvesMaterial", &C::curvesMaterial, kManagedFieldPrivate)
            .Field("depthCurvesMaterial", &C::depthCurvesMaterial, kManagedFieldPrivate)
            .Field("selectiveMaterial", &C::selectiveMaterial, kManagedFieldPrivate)
            .Field("curveTexture", &C::curveTexture, kManagedFieldPrivate)
            .Field("farCurveTexture", &C::farCurveTexture, kManagedFieldPrivate)
            .Field("blendTexture", &C::blendTexture, kManagedFieldPrivate)
            .Field("saturation", &C::saturation)
            .Field("selectiveSwap", &C::selectiveSwap)
            .Field("swapFromColor", &C::swapFromColor)
            .Field("swapToColor", &C::swapToColor)
            .Field("mode", &C::mode)
            .Field("rebakeInEditor", &C::rebakeInEditor)
            .Field("curvesShader", &C::curvesShader)
            .Field("simpleCurvesShader", &C::simpleCurvesShader)
            .Field("selectiveShader", &C::selectiveShader)
            .Field("rebakeOnNextFrame", &C::rebakeOnNextFrame, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("Start", &C::Start)
            .Method("Awake", &C::Awake)
            .VirtualMethod("ValidateResources", &C::ValidateResources)
            .Method("BakeCurves", &C::BakeCurves)
            .Method("RebakeCurves", &C::RebakeCurves)
            .Method("OnRenderImage", &C::OnRenderImage);
    });

ManagedClassRegistration<ColorCorrectionLookup, PostEffectsBase> s_Lookup(
    kImageEffectsImageName, kImageEffectsNamespace, "ColorCorrectionLookup", [](ManagedClassBuilder<ColorCorrectionLookup>& c) {
        typedef ColorCorrectionLookup C;
        EffectClass(c, "Image Effects/Color Adjustments/Color Correction (3D Lookup Texture)", false);
        // The material is marked private, while the volume and its path are registered as ordinary
        // fields.
        c.Field("lutShader", &C::lutShader)
            .Field("lutMaterial", &C::lutMaterial, kManagedFieldPrivate)
            .Field("lookupVolume", &C::lookupVolume)
            .Field("sourceStripPath", &C::sourceStripPath)
            .VirtualMethod("ValidateResources", &C::ValidateResources)
            .Method("OnDisable", &C::OnDisable)
            .Method("OnDestroy", &C::OnDestroy)
            .Method("BuildIdentityLookup", &C::BuildIdentityLookup)
            .Method("HasStripShape", &C::HasStripShape)
            .Method("ConvertStrip", &C::ConvertStrip)
            .Method("OnRenderImage", &C::OnRenderImage);
    });

// This effect and the two after it derive from ImageEffectBase and register no ValidateResources.
// Their material comes from get_material.
ManagedClassRegistration<ColorCorrectionRamp, ImageEffectBase> s_Ramp(
    kImageEffectsImageName, kImageEffectsNamespace, "ColorCorrectionRamp", [](ManagedClassBuilder<ColorCorrectionRamp>& c) {
        EffectClass(c, "Image Effects/Color Adjustments/Color Correction (Ramp)", false);
        c.Field("rampTexture", &ColorCorrectionRamp::rampTexture).Method("OnRenderImage", &ColorCorrectionRamp::OnRenderImage);
    });

ManagedClassRegistration<Grayscale, ImageEffectBase> s_Grayscale(
    kImageEffectsImageName, kImageEffectsNamespace, "Grayscale", [](ManagedClassBuilder<Grayscale>& c) {
        EffectClass(c, "Image Effects/Color Adjustments/Grayscale", false);
        c.Field("rampTexture", &Grayscale::rampTexture)
            .Field("rampShift", &Grayscale::rampShift)
            .Method("OnRenderImage", &Grayscale::OnRenderImage);
    });

ManagedClassRegistration<SepiaTone, ImageEffectBase> s_Sepia(
    kImageEffectsImageName, kImageEffectsNamespace, "SepiaTone", [](ManagedClassBuilder<SepiaTone>& c) {
        EffectClass(c, "Image Effects/Color Adjustments/Sepia Tone", false);
        c.Method("OnRenderImage", &SepiaTone::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(ColorCorrectionEffects)
