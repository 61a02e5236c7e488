// The brightness effects.
#include "ImageEffects/ContrastEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
bool ContrastEnhance::ValidateResources()
{
    VerifySupport(false);
    compositeMaterial = GetEffectMaterial(compositeShader, compositeMaterial);
    blurMaterial = GetEffectMaterial(blurShader, blurMaterial);
    return FinishValidation();
}

// Shrinks the frame to a quarter, blurs it vertically and then horizontally, and has the composite
// shader add back the difference between the frame and the blur.
void ContrastEnhance::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    const int32_t width = source->get_width(), height = source->get_height();
    // The frame is halved twice rather than quartered in one step, so that the filtered reads take
    // in more of the source pixels.
    Ref<VE::RenderTexture> half = Temporary(width / 2, height / 2, 0);
    BlitCopy(Tex(source), half);
    Ref<VE::RenderTexture> quarter = Temporary(width / 4, height / 4, 0);
    BlitCopy(Tex(half), quarter);
    Release(half);

    // The offset is in texture coordinates, so spreadWidth counts texels of the quarter image. At
    // 1920 x 1080 the quarter is 480 x 270, and a spread of 1 gives 1/270 here and 1/480 in the
    // horizontal pass.
    blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, spreadWidth / float(quarter->get_height()), 0, 0));
    Ref<VE::RenderTexture> quarter2 = Temporary(width / 4, height / 4, 0);
    BlitAll(Tex(quarter), quarter2, blurMaterial);
    // The quarter's width is read before it goes back to the pool.
    const float quarterWidth = float(quarter->get_width());
    Release(quarter);

    blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(spreadWidth / quarterWidth, 0, 0, 0));
    // The variable is reused for a new temporary, which receives the finished blur. The first one
    // has already been released.
    quarter = Temporary(width / 4, height / 4, 0);
    BlitAll(Tex(quarter2), quarter, blurMaterial);
    Release(quarter2);

    compositeMaterial->SetTexture(Str("_MainTexBlurred"), Tex(quarter));
    compositeMaterial->SetFloat(Str("intensity"), intensity);
    compositeMaterial->SetFloat(Str("threshhold"), threshold);
    // Reads the source at full size again. Only the blurred part comes from the quarter image, so
    // the fine detail is kept.
    BlitAll(Tex(source), destination, compositeMaterial);
    Release(quarter);
}

// The material is taken by reference, so a new one is stored in the caller's field and found there
// next time. Testing Alive rather than null also rebuilds a material that OnDisable has destroyed.
Ref<VE::Material> ContrastStretch::MaterialFor(Ref<VE::Shader> shader, Ref<VE::Material>& material)
{
    if (!Alive(material))
    {
        material = ManagedNew<VE::Material>(shader);
        SetHideFlags(material, kEffectHiddenFlags);
    }
    return material;
}

// Checks the platform and the four shaders once, and switches the component off at the first
// failure, so at most one warning is logged.
void ContrastStretch::Start()
{
    if (!VE::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // A missing shader switches the effect off with a warning, as an unsupported one does.
    for (Ref<VE::Shader> shader : {adaptShader, applyShader, lumShader, reduceShader})
        if (!Alive(shader) || !shader->get_isSupported())
        {
            VE::Debug::LogWarning(Ref<ManagedObject>(
                Str(("ContrastStretch on " + NameOf(this) + " is disabled: a shader is missing or not supported.").c_str()).Get()));
            set_enabled(false);
            return;
        }
}

// Creates only the state textures that are missing. AdaptStep calls it too when one of them has
// gone, so it must stay harmless to repeat.
void ContrastStretch::OnEnable()
{
    if (!adaptTextures.Get() || adaptTextures->get_Length() < 2)
        adaptTextures = System::Array<Ref<VE::RenderTexture>>::New(2);
    // Each texture is a single pixel holding the adapted minimum and maximum. One new texture is
    // enough to set stateFresh, and then both are cleared together.
    for (int32_t i = 0; i < 2; ++i)
        if (!Alive((*adaptTextures.Get())[i]))
        {
            (*adaptTextures.Get())[i] = ManagedNew<VE::RenderTexture>(1, 1, 0);
            SetHideFlags((*adaptTextures.Get())[i], kEffectHiddenFlags);
            stateFresh = true;
        }
}

void ContrastStretch::OnDisable()
{
    // The array may be null or shorter than two, so its length limits the loop. The slots are
    // emptied so that OnEnable makes new textures.
    if (adaptTextures.Get())
        for (int32_t i = 0; i < std::min(adaptTextures->get_Length(), 2); ++i)
        {
            DestroyIfAlive((*adaptTextures.Get())[i]);
            (*adaptTextures.Get())[i] = Ref<VE::RenderTexture>();
        }
    // The four references are left set after the destruction. MaterialFor tests whether they are
    // alive, so the next use creates them again.
    DestroyIfAlive(lumMaterial);
    DestroyIfAlive(reduceMaterial);
    DestroyIfAlive(adaptMaterial);
    DestroyIfAlive(applyMaterial);
}

// Measures the darkest and brightest luminance by halving the frame down to one pixel, lets
// AdaptStep move the stored range towards them, and then stretches the source by that range.
void ContrastStretch::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    Ref<VE::RenderTexture> t = Temporary(source->get_width(), source->get_height(), 0);
    BlitAll(Tex(source), t, get_materialLum());
    // Both sides have to reach 1. A 1920 x 1080 frame takes ten reductions: 960 x 540, 480 x 270
    // and so on through 3 x 2 to 1 x 1.
    while (t->get_width() > 1 || t->get_height() > 1)
    {
        // The floor of 1 matters for frames that are not square: 8 x 2 becomes 4 x 1 and then 2 x
        // 1, where the height would otherwise drop to 0.
        const int32_t w = std::max(t->get_width() / 2, 1), h = std::max(t->get_height() / 2, 1);
        Ref<VE::RenderTexture> t2 = Temporary(w, h, 0);
        BlitAll(Tex(t), t2, get_materialReduce());
        // The larger level goes back once it has been read, so no more than two levels are held at
        // a time.
        Release(t);
        t = t2;
    }
    AdaptStep(t);
    Ref<VE::Material> apply = get_materialApply();
    // currentSlot is read only after AdaptStep, which switches it to the texture just written.
    apply->SetTexture(Str("_AdaptTex"), Tex((*adaptTextures.Get())[currentSlot]));
    BlitAll(Tex(source), destination, apply);
    Release(t);
}

// Uses the two state textures in turn, reading the old state from one and writing the new state to
// the other, because a blit should not read its own target.
void ContrastStretch::AdaptStep(Ref<VE::RenderTexture> texture)
{
    if (!adaptTextures.Get() || !Alive((*adaptTextures.Get())[0]) || !Alive((*adaptTextures.Get())[1]))
        OnEnable();
    // New state textures hold whatever the device gave them: start both from black.
    if (stateFresh)
    {
        ClearToBlack((*adaptTextures.Get())[0]);
        ClearToBlack((*adaptTextures.Get())[1]);
        stateFresh = false;
    }
    const int32_t previous = currentSlot;
    // The slot alternates 0, 1, 0, 1. previous has to be saved before this, as it names the
    // texture that holds the last state.
    currentSlot = (currentSlot + 1) % 2;
    // Makes the speed depend on time rather than on frame count. With adaptRate 0.02, a frame of
    // 1/30 s gives k = 0.02 and one of 1/15 s gives 1 - 0.98 * 0.98 = 0.0396. The lower bound of
    // 0.01 keeps the range moving even when deltaTime is 0.
    const float k = VE::Mathf::Clamp(1.0f - VE::Mathf::Pow(1.0f - adaptRate, 30.0f * VE::Time::get_deltaTime()), 0.01f, 1.0f);
    Ref<VE::Material> adapt = get_materialAdapt();
    adapt->SetTexture(Str("_CurTex"), Tex(texture));
    // An adaptRate above 1 makes the base negative, and a fractional power of it is not a number.
    // The rate then becomes 1, so the range jumps straight to the new measurement.
    adapt->SetVector(Str("_AdaptParams"), VE::Vector4(std::isnan(k) ? 1.0f : k, lowerLimit, upperLimit, 0));
    Ref<VE::RenderTexture> target = (*adaptTextures.Get())[currentSlot];
    ClearToBlack(target);
    BlitAll(Tex((*adaptTextures.Get())[previous]), target, adapt);
}

namespace
{
constexpr float kBakeStep = 0.003921569f;
}

bool Tonemapping::ValidateResources()
{
    VerifySupport(false, true);
    toneMaterial = GetEffectMaterial(toneShader, toneMaterial);
    // The curve texture is made only for the operator that uses it, so the other operators never
    // allocate it here.
    if (!Alive(userCurveTexture) && operatorType == CurveRemap)
    {
        userCurveTexture = ManagedNew<VE::Texture2D>(256, 1, VE::TextureFormat::ARGB32, false, true);
        userCurveTexture->set_filterMode(VE::FilterMode::Bilinear);
        userCurveTexture->set_wrapMode(VE::TextureWrapMode::Clamp);
        SetHideFlags(userCurveTexture, kEffectHideFlags);
    }
    return FinishValidation();
}

// Samples userCurve from time 0 to its last key into the 256 texels, and returns the factor that
// brings a luminance onto that 0 to 1 range.
float Tonemapping::BakeUserCurve()
{
    float range = 1.0f;
    // An absent or empty curve is replaced in the field itself by one from (0, 0) to (2, 1). Its
    // range is 2, so the method returns 0.5.
    if (!userCurve.Get() || userCurve->get_length() == 0)
    {
        auto keys = System::Array<VE::Keyframe>::New(2);
        keys->Elements()[0] = VE::Keyframe(0, 0);
        keys->Elements()[1] = VE::Keyframe(2, 1);
        userCurve = ManagedNew<VE::AnimationCurve>(keys);
    }
    const int32_t count = userCurve->get_length();
    // The last key's time is the brightest luminance the table covers.
    if (count > 0)
        range = userCurve->get_Item(count - 1).get_time();
    for (float t = 0.0f; t <= 1.0f; t += kBakeStep)
    {
        // t runs from 0 to 1 across the table whatever the curve's length, so it is stretched to
        // the key times: with a range of 2, the middle column holds the curve's value near time 1.
        const float c = userCurve->Evaluate(t * range);
        userCurveTexture->SetPixel(int32_t(std::floor(t * 255.0f)), 0, VE::Color(c, c, c, 1));
    }
    userCurveTexture->Apply();
    return 1.0f / range;
}

// Dropping adaptState also drops the adaptation reached so far. After the effect is enabled again,
// EnsureAdaptState reports a fresh texture and the first measurement is taken over whole.
void Tonemapping::OnDisable()
{
    if (Alive(adaptState))
        VE::Object::DestroyImmediate(adaptState);
    adaptState = Ref<VE::RenderTexture>();
    if (Alive(toneMaterial))
        VE::Object::DestroyImmediate(toneMaterial);
    toneMaterial = Ref<VE::Material>();
    if (Alive(userCurveTexture))
        VE::Object::DestroyImmediate(userCurveTexture);
    userCurveTexture = Ref<VE::Texture2D>();
}

// Returns true only when it has just created the texture, whose contents are then undefined. The
// caller uses this to choose between overwriting and blending.
bool Tonemapping::EnsureAdaptState()
{
    if (Alive(adaptState))
        return false;
    // The state needs two channels, mean log luminance and maximum, so the two-channel half format
    // is preferred and the other is the fallback. Half floats are needed because logs of dark
    // values are negative.
    stateFormat = VE::SystemInfo::SupportsRenderTextureFormat(int32_t(kFormatHalfRG)) ? kFormatHalfRG : kFormatHalf;
    adaptState = ManagedNew<VE::RenderTexture>(1, 1, 0, stateFormat);
    SetHideFlags(adaptState, kEffectHideFlags);
    return true;
}

// Takes one of three routes: the user curve, a fixed exposure operator, or the adaptive operators,
// which first measure the frame. The first two return early and leave the adaptation state alone.
void Tonemapping::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    // The comparison is written negated so that NaN, which fails every comparison, is caught too.
    // NaN becomes 1.5 and values that are too small become 0.001, and the corrected value is
    // stored back in the field.
    if (!(exposure >= 0.001f))
        exposure = std::isnan(exposure) ? 1.5f : 0.001f;
    if (operatorType == CurveRemap)
    {
        // BakeUserCurve writes to this texture without testing it, so it has to exist by now.
        if (!Alive(userCurveTexture))
            ValidateResources();
        // The curve is baked again on every frame, so edits to its keys show at once.
        const float scale = BakeUserCurve();
        toneMaterial->SetFloat(Str("_RangeScale"), scale);
        toneMaterial->SetTexture(Str("_Curve"), Tex(userCurveTexture));
        BlitPass(Tex(source), destination, toneMaterial, 4);
        return;
    }
    // Indexed by operatorType: 0 runs pass 6 (exponential), 2 runs pass 5 (filmic), and 3 and 4
    // run passes 8 and 7, the two Reinhard ones.
    const int32_t exposurePass[5] = {6, -1, 5, 8, 7};
    if (operatorType >= 0 && operatorType <= 4)
    {
        // The halving has to happen here, because passes 7 and 8 run the same shader text.
        toneMaterial->SetFloat(Str("_ExposureAdjustment"), operatorType == GlobalExposureHalf ? exposure * 0.5f : exposure);
        BlitPass(Tex(source), destination, toneMaterial, exposurePass[operatorType]);
        return;
    }

    // This must come before the temporaries below, since it sets the stateFormat they are created
    // with when the state is new.
    const bool fresh = EnsureAdaptState();
    // A stored side outside the enumeration is brought back to the nearest one it allows.
    const int32_t side = std::clamp(lumTextureSize, int32_t(Square16), int32_t(Square1024));
    Ref<VE::RenderTexture> s = Temporary(side, side, 0, stateFormat);
    BlitCopy(Tex(source), s);
    // Counts the halvings from side to one pixel: 256 gives 8.
    const int32_t n = std::max(int32_t(std::log2(float(s->get_width()))), 1);
    std::vector<Ref<VE::RenderTexture>> levels;
    for (int32_t i = 0; i < n; ++i)
    {
        // For a side of 256 the levels measure 128, 64 and so on down to 256 >> 8 = 1, so the last
        // one is a single pixel.
        const int32_t levelSide = std::max(s->get_width() >> (i + 1), 1);
        levels.push_back(Temporary(levelSide, levelSide, 0, stateFormat));
    }
    // Turns colour into log luminance and maximum while it shrinks the image, so the levels after
    // it only need to be reduced.
    BlitPass(Tex(s), levels[0], toneMaterial, 1);
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        // Only the automatic white point reads the maximum, so only that operator pays for pass 9.
        // The plain adaptive pass uses just the mean in red, and a filtered copy is enough to
        // average that.
        if (operatorType == AdaptiveExposureAutoWhite)
            BlitPass(Tex(levels[i]), levels[i + 1], toneMaterial, 9);
        else if (operatorType == AdaptiveExposure)
            BlitCopy(Tex(levels[i]), levels[i + 1]);
    }
    Ref<VE::RenderTexture> lum = levels[n - 1];
    if (!(adaptRate >= 0.001f))
        adaptRate = std::isnan(adaptRate) ? 1.5f : 0.001f;
    toneMaterial->SetFloat(Str("_AdaptionSpeed"), adaptRate);
    // Pass 2 blends over what adaptState already holds, so its old contents are wanted at this
    // blit and the restore is announced as intended.
    adaptState->MarkRestoreExpected();
    // A new texture has no state to blend with, so pass 3 overwrites it. Later frames use pass 2,
    // which moves it by a part of the difference.
    BlitPass(Tex(lum), adaptState, toneMaterial, fresh ? 3 : 2);
    if (!(keyValue >= 0.001f))
        keyValue = std::isnan(keyValue) ? 0.4f : 0.001f;
    // The white point is squared here because pass 0 divides by its square: a whitePoint of 2
    // arrives in w as 4.
    toneMaterial->SetVector(Str("_HdrParams"), VE::Vector4(keyValue, keyValue, keyValue, whitePoint * whitePoint));
    toneMaterial->SetTexture(Str("_SmallTex"), Tex(adaptState));
    if (operatorType == AdaptiveExposureAutoWhite)
        BlitPass(Tex(source), destination, toneMaterial, 10);
    else if (operatorType == AdaptiveExposure)
        BlitPass(Tex(source), destination, toneMaterial, 0);
    else
    {
        // An unknown operator still shows the frame. It does not return here, so the temporaries
        // are released below as on the other two paths.
        VE::Debug::LogError(Ref<ManagedObject>(Str("Tonemapping: unknown tonemapper type, the frame is copied through").Get()));
        BlitCopy(Tex(source), destination);
    }
    // The levels are kept until now because the state blit reads the last of them.
    for (Ref<VE::RenderTexture>& level : levels)
        Release(level);
    Release(s);
}

namespace
{
ManagedClassRegistration<ContrastEnhance, PostEffectsBase> s_ContrastEnhance(
    kImageEffectsImageName, kImageEffectsNamespace, "ContrastEnhance", [](ManagedClassBuilder<ContrastEnhance>& c) {
        typedef ContrastEnhance C;
        EffectClass(c, "Image Effects/Color Adjustments/Contrast Enhance (Unsharp Mask)", true);
        c.Field("intensity", &C::intensity)
            .Field("threshold", &C::threshold)
            .Field("blurMaterial", &C::blurMaterial, kManagedFieldPrivate)
            .Field("compositeMaterial", &C::compositeMaterial, kManagedFieldPrivate)
            .Field("spreadWidth", &C::spreadWidth)
            .Field("blurShader", &C::blurShader)
            .Field("compositeShader", &C::compositeShader)
            .VirtualMethod("ValidateResources", &C::ValidateResources)
            .Method("OnRenderImage", &C::OnRenderImage);
    });

// Registered directly on MonoBehaviour, so this effect has its own checks in Start instead of
// ValidateResources. The state textures, the slot, the materials and stateFresh are marked as not
// serialized, as they are rebuilt at run time.
ManagedClassRegistration<ContrastStretch, VE::MonoBehaviour> s_ContrastStretch(
    kImageEffectsImageName, kImageEffectsNamespace, "ContrastStretch", [](ManagedClassBuilder<ContrastStretch>& c) {
        typedef ContrastStretch C;
        EffectClass(c, "Image Effects/Color Adjustments/Contrast Stretch", false);
        c.Field("adaptRate", &C::adaptRate)
            .Field("lowerLimit", &C::lowerLimit)
            .Field("upperLimit", &C::upperLimit)
            .Field("adaptTextures", &C::adaptTextures, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("currentSlot", &C::currentSlot, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("lumShader", &C::lumShader)
            .Field("lumMaterial", &C::lumMaterial, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("reduceShader", &C::reduceShader)
            .Field("reduceMaterial", &C::reduceMaterial, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("adaptShader", &C::adaptShader)
            .Field("adaptMaterial", &C::adaptMaterial, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("applyShader", &C::applyShader)
            .Field("applyMaterial", &C::applyMaterial, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("stateFresh", &C::stateFresh, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_materialLum", &C::get_materialLum)
            .Method("get_materialReduce", &C::get_materialReduce)
            .Method("get_materialAdapt", &C::get_materialAdapt)
            .Method("get_materialApply", &C::get_materialApply)
            .Method("Start", &C::Start)
            .Method("OnEnable", &C::OnEnable)
            .Method("OnDisable", &C::OnDisable)
            .Method("OnRenderImage", &C::OnRenderImage)
            .Method("AdaptStep", &C::AdaptStep);
    });

ManagedClassRegistration<Tonemapping, PostEffectsBase> s_Tonemapping(
    kImageEffectsImageName, kImageEffectsNamespace, "Tonemapping", [](ManagedClassBuilder<Tonemapping>& c) {
        typedef Tonemapping C;
        EffectClass(c, "Image Effects/Color Adjustments/Tonemapping", true);
        // The attribute at the end of this chain marks the effect as turning HDR input into LDR
        // output, which lets the engine give the effects after it LDR buffers.
        c.Field("operatorType", &C::operatorType)
            .Field("lumTextureSize", &C::lumTextureSize)
            .Field("userCurve", &C::userCurve)
            .Field("userCurveTexture", &C::userCurveTexture, kManagedFieldPrivate)
            .Field("exposure", &C::exposure)
            .Field("keyValue", &C::keyValue)
            .Field("whitePoint", &C::whitePoint)
            .Field("adaptRate", &C::adaptRate)
            .Field("toneShader", &C::toneShader)
            .Field("formatChecked", &C::formatChecked)
            .Field("toneMaterial", &C::toneMaterial, kManagedFieldPrivate)
            .Field("adaptState", &C::adaptState, kManagedFieldPrivate)
            .Field("stateFormat", &C::stateFormat, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &C::ValidateResources)
            .Method("BakeUserCurve", &C::BakeUserCurve)
            .Method("OnDisable", &C::OnDisable)
            .Method("EnsureAdaptState", &C::EnsureAdaptState)
            .Method("OnRenderImage", &C::OnRenderImage)
            .Attribute<VE::ImageEffectTransformsToLDR>();
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(ContrastEffects)
