// The glow effects.
#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/BlurEffects.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
namespace
{
// Adds glow and lens flares to a picture in three variants. Bloom and BloomAndFlares shrink the
// source to quarter size, keep what exceeds a threshold, blur it, optionally add flares, and blend
// the result over the source; BloomOptimized hands the shrinking and blurring to SeparableBlur.
// Small helpers such as AddInto and FadeEdges set uniforms on shared materials and then blit, so a
// value set on a material lasts until the next helper changes it, and the final blend sets its own
// last. Temporaries are reused in turn as source and target, which makes the order of blits and
// discards significant.
constexpr float kBase = 1.0f / 512.0f;

// Alpha is scaled together with the colour channels.
VE::Vector4 Scaled(const VE::Color& c, float k) { return VE::Vector4(c.r * k, c.g * k, c.b * k, c.a * k); }

// The four ghost colours of both flare effects, each scaled by the flare intensity.
void SetGhostTints(Ref<VE::Material> material, const VE::Color& a, const VE::Color& b, const VE::Color& c,
                   const VE::Color& d, float intensity)
{
    // These uniform names carry no leading underscore and must match the ghost shader's spelling
    // exactly.
    material->SetVector(Str("colorA"), Scaled(a, intensity));
    material->SetVector(Str("colorB"), Scaled(b, intensity));
    material->SetVector(Str("colorC"), Scaled(c, intensity));
    material->SetVector(Str("colorD"), Scaled(d, intensity));
}

// hdrThisFrame of the two bloom effects: automatic follows a half-float source on an HDR camera.
bool HdrThisFrame(PostEffectsBase& effect, int32_t hdrMode, Ref<VE::RenderTexture> source)
{
    bool hdr = false;
    // Mode 0 is automatic, 1 forces HDR on, and other values turn it off.
    if (hdrMode == 0)
    {
        Ref<VE::Camera> camera = effect.GetComponent<VE::Camera>();
        hdr = source->get_format() == kFormatHalf && Alive(camera) && camera->get_hdr();
    }
    else
        hdr = hdrMode == 1;
    // Applies to the forced mode as well: without HDR texture support the effect uses the default
    // format whatever the setting.
    return hdr && effect.hdrTexturesSupported;
}
} // namespace

bool Bloom::ValidateResources()
{
    // The four materials are requested ahead of FinishValidation, since the render method and its
    // helpers use them without testing them again.
    VerifySupport(false);
    blendMaterial = GetEffectMaterial(blendShader, blendMaterial);
    ghostMaterial = GetEffectMaterial(ghostShader, ghostMaterial);
    blurFlareMaterial = GetEffectMaterial(blurFlareShader, blurFlareMaterial);
    brightPassMaterial = GetEffectMaterial(brightPassShader, brightPassMaterial);
    return FinishValidation();
}

void Bloom::BrightPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, float t)
{
    // The same threshold goes to every channel. The shader subtracts it and divides by what is
    // left up to 1, so with t = 0.5 a channel of 0.75 becomes 0.25 / 0.5 = 0.5, and one of 0.4
    // becomes 0.
    brightPassMaterial->SetVector(Str("_Threshhold"), VE::Vector4(t, t, t, t));
    BlitPass(Tex(from), to, brightPassMaterial, 0);
}

void Bloom::BrightPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, VE::Color c)
{
    // Here each channel has its own threshold, so a tinted threshold lets some hues glow earlier
    // than others.
    brightPassMaterial->SetVector(Str("_Threshhold"), VE::Vector4(c));
    BlitPass(Tex(from), to, brightPassMaterial, 1);
}

void Bloom::FadeEdges(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to)
{
    // Without a mask the picture is passed on unchanged, and if both arguments are the same target
    // there is nothing to do.
    if (Alive(flareMask))
    {
        const bool same = from.Get() == to.Get();
        blendMaterial->SetTexture(Str("_ColorBuffer"), Tex(flareMask));
        to->MarkRestoreExpected();
        // Pass 3 samples the picture and the mask and writes the product to another target. Pass 7
        // serves the in-place case: it outputs the mask alone and lets blending multiply it with
        // what the target holds, so the target is never sampled while it is being drawn.
        BlitPass(same ? Ref<VE::Texture>() : Tex(from), to, blendMaterial, same ? 7 : 3);
    }
    else if (from.Get() != to.Get())
    {
        ClearToBlack(to);
        BlitCopy(Tex(from), to);
    }
}

void Bloom::BlendGhosts(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to)
{
    SetGhostTints(ghostMaterial, ghostTintA, ghostTintB, ghostTintC, ghostTintD, flareIntensity);
    // The ghost pass blends additively, so the earlier contents of the target are part of the
    // result and have to be kept.
    to->MarkRestoreExpected();
    BlitAll(Tex(from), to, ghostMaterial);
}

void Bloom::AddInto(float k, Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to)
{
    // Result is to + from * k. This overwrites the same _Intensity that the final blend reads,
    // which is why OnRenderImage sets it again afterwards.
    blendMaterial->SetFloat(Str("_Intensity"), k);
    to->MarkRestoreExpected();
    BlitPass(Tex(from), to, blendMaterial, 9);
}

void Bloom::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    hdrThisFrame = HdrThisFrame(*this, hdrMode, source);
    // finalBlend is used directly as a pass number, 0 for screen and 1 for additive. HDR forces
    // additive because the screen formula assumes colours up to 1: a source of 2 with a bloom of
    // 0.5 gives 1 - 0.5 * (1 - 2) = 1.5, darker than before, where adding gives 2.5.
    const int32_t blendPass = hdrThisFrame ? 1 : finalBlend;
    const VE::RenderTextureFormat format = hdrThisFrame ? kFormatHalf : kFormatDefault;
    const int32_t width = source->get_width(), height = source->get_height();
    const float widthOverHeight = float(width) / float(std::max(height, 1));
    const bool fine = quality == Fine;

    // A 1920 x 1080 source goes through 960 x 540 to 480 x 270, and the blurring and flares work
    // at that last size.
    Ref<VE::RenderTexture> half = Temporary(width / 2, height / 2, 0, format);
    Ref<VE::RenderTexture> quarter = Temporary(width / 4, height / 4, 0, format);
    if (fine)
    {
        // Fine quality uses the four-tap filter at every step and runs it once more at quarter
        // size. The other branch starts with a plain copy.
        BlitPass(Tex(source), half, blendMaterial, 2);
        Ref<VE::RenderTexture> t = Temporary(width / 4, height / 4, 0, format);
        BlitPass(Tex(half), t, blendMaterial, 2);
        BlitPass(Tex(t), quarter, blendMaterial, 6);
        Release(t);
    }
    else
    {
        BlitCopy(Tex(source), half);
        BlitPass(Tex(half), quarter, blendMaterial, 6);
    }
    Release(half);

    Ref<VE::RenderTexture> secondQuarter = Temporary(width / 4, height / 4, 0, format);
    // Tint and threshold multiply: a threshold of 0.5 with a green component of 0.5 lets green
    // through above 0.25.
    BrightPass(quarter, secondQuarter,
               VE::Color(thresholdColor.r * threshold, thresholdColor.g * threshold, thresholdColor.b * threshold,
                         thresholdColor.a * threshold));

    // Written back to the setting, so at least one blur round runs and a stored value above 10
    // reads back as 10.
    blurPasses = std::clamp(blurPasses, 1, 10);
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        // Every round reaches further: the factors are 1, 1.25, 1.5 and so on, times spreadWidth.
        const float spread = (1.0f + float(i) * 0.25f) * spreadWidth;
        Ref<VE::RenderTexture> t = Temporary(width / 4, height / 4, 0, format);
        // The vertical blur comes first, then the horizontal one. After each blit secondQuarter is
        // released and renamed to the new target, so it names the latest result throughout.
        blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, spread * kBase, 0, 0));
        BlitPass(Tex(secondQuarter), t, blurFlareMaterial, 4);
        Release(secondQuarter);
        secondQuarter = t;
        t = Temporary(width / 4, height / 4, 0, format);
        // Dividing by the aspect ratio keeps the blur round. For 1920 x 1080 and a spread of 1 the
        // vertical step is 270 / 512, about 0.53 texels, and the horizontal one is 480 / 512 /
        // 1.78, also about 0.53.
        blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(spread / widthOverHeight * kBase, 0, 0, 0));
        BlitPass(Tex(secondQuarter), t, blurFlareMaterial, 4);
        Release(secondQuarter);
        secondQuarter = t;
        if (fine)
        {
            // In fine quality quarter collects every round. The first round replaces the
            // downsampled picture, which is no longer needed once the bright pass has read it;
            // later rounds are screen blended on top, so 0.5 over 0.5 gives 0.5 + 0.5 * (1 - 0.5)
            // = 0.75.
            if (i == 0)
            {
                ClearToBlack(quarter);
                BlitCopy(Tex(secondQuarter), quarter);
            }
            else
            {
                quarter->MarkRestoreExpected();
                BlitPass(Tex(secondQuarter), quarter, blendMaterial, 10);
            }
        }
    }
    // Moves the collected sum back, so that the code below finds the bloom in secondQuarter at
    // either quality and may use quarter as scratch space.
    if (fine)
    {
        ClearToBlack(secondQuarter);
        BlitPass(Tex(quarter), secondQuarter, blendMaterial, 6);
    }

    // At practically zero intensity the flare target is not even taken.
    if (flareIntensity > VE::Mathf::Epsilon)
    {
        Ref<VE::RenderTexture> flares = Temporary(width / 4, height / 4, 0, format);
        if (flareStyle != GhostFlares)
        {
            // The angle is in radians, and the pair is the unit direction along which the streaks
            // run.
            const float x = std::cos(flareAngle), y = std::sin(flareAngle);
            float stretchWidth = flareStretchWidth / widthOverHeight * kBase;
            blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(x, y, 0, 0));
            blurFlareMaterial->SetVector(Str("_Threshhold"), VE::Vector4(flareThreshold, 1, 0, 0));
            // The tint's alpha acts as a strength: alpha 0.5 with an intensity of 0.5 multiplies
            // the colour by 0.25.
            blurFlareMaterial->SetVector(Str("_TintColor"), Scaled(ghostTintA, ghostTintA.a * flareIntensity));
            blurFlareMaterial->SetFloat(Str("_Saturation"), flareSaturation);
            // The flare temporary is read before anything is drawn into it: start it black so the
            // result does not depend on what the pool held.
            ClearToBlack(flares);
            quarter->DiscardContents();
            BlitPass(Tex(flares), quarter, blurFlareMaterial, 2);
            flares->DiscardContents();
            BlitPass(Tex(quarter), flares, blurFlareMaterial, 3);
            blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(x * stretchWidth, y * stretchWidth, 0, 0));
            blurFlareMaterial->SetFloat(Str("_StretchWidth"), flareStretchWidth);
            quarter->DiscardContents();
            // The stretch passes alternate between the two targets, and an odd number of them
            // leaves the result in quarter. Each takes the maximum of the centre and three
            // weighted sample pairs along _Offsets.
            BlitPass(Tex(flares), quarter, blurFlareMaterial, 1);
            blurFlareMaterial->SetFloat(Str("_StretchWidth"), flareStretchWidth * 2.0f);
            flares->DiscardContents();
            BlitPass(Tex(quarter), flares, blurFlareMaterial, 1);
            blurFlareMaterial->SetFloat(Str("_StretchWidth"), flareStretchWidth * 4.0f);
            quarter->DiscardContents();
            BlitPass(Tex(flares), quarter, blurFlareMaterial, 1);
            // Zero passes are allowed and leave the streaks as the stretch made them. Each round
            // draws twice, there and back, so the result is in quarter whatever the count.
            const int32_t passes = std::clamp(flarePasses, 0, kMaxStoredIterations);
            for (int32_t i = 0; i < passes; ++i)
            {
                stretchWidth = flareStretchWidth * 2.0f / widthOverHeight * kBase;
                blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(x * stretchWidth, y * stretchWidth, 0, 0));
                flares->DiscardContents();
                BlitPass(Tex(quarter), flares, blurFlareMaterial, 4);
                blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(x * stretchWidth, y * stretchWidth, 0, 0));
                quarter->DiscardContents();
                BlitPass(Tex(flares), quarter, blurFlareMaterial, 4);
            }
            // For the combined style the streaks go, masked if there is a mask, into flares, and
            // their ghosts are then added on top of the streaks in quarter.
            if (flareStyle == BothFlares)
            {
                FadeEdges(quarter, flares);
                BlendGhosts(flares, quarter);
            }
            AddInto(1.0f, quarter, secondQuarter);
        }
        else
        {
            // Ghosts start from the blurred bloom, with a second threshold of their own.
            BrightPass(secondQuarter, flares, flareThreshold);
            if (fine)
            {
                // An extra blur with a fixed step of 1.5 texels: at a height of 270 the offset is
                // 1.5 / 270. quarter is only a stopover, and the result returns to flares.
                blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, 1.5f / float(quarter->get_height()), 0, 0));
                ClearToBlack(quarter);
                BlitPass(Tex(flares), quarter, blurFlareMaterial, 4);
                blurFlareMaterial->SetVector(Str("_Offsets"), VE::Vector4(1.5f / float(quarter->get_width()), 0, 0, 0));
                ClearToBlack(flares);
                BlitPass(Tex(quarter), flares, blurFlareMaterial, 4);
            }
            // Same target twice on purpose: this selects the in-place mask pass, or does nothing
            // without a mask.
            FadeEdges(flares, flares);
            BlendGhosts(flares, secondQuarter);
        }
        Release(flares);
    }

    // Both values must be set after the flares: AddInto may have left _Intensity at 1, and
    // FadeEdges may have left the mask bound as _ColorBuffer.
    blendMaterial->SetFloat(Str("_Intensity"), intensity);
    blendMaterial->SetTexture(Str("_ColorBuffer"), Tex(source));
    if (fine)
    {
        // Enlarging by way of half size gives two smaller filtered steps in place of one large
        // one.
        Ref<VE::RenderTexture> up = Temporary(width / 2, height / 2, 0, format);
        BlitCopy(Tex(secondQuarter), up);
        BlitPass(Tex(up), destination, blendMaterial, blendPass);
        Release(up);
    }
    else
        BlitPass(Tex(secondQuarter), destination, blendMaterial, blendPass);
    Release(quarter);
    Release(secondQuarter);
}

bool BloomAndFlares::ValidateResources()
{
    // Seven materials are requested here, one for each helper shader, against four in Bloom.
    VerifySupport(false);
    blendMaterial = GetEffectMaterial(blendShader, blendMaterial);
    ghostMaterial = GetEffectMaterial(ghostShader, ghostMaterial);
    edgeFadeMaterial = GetEffectMaterial(edgeFadeShader, edgeFadeMaterial);
    blurMaterial = GetEffectMaterial(blurShader, blurMaterial);
    addMaterial = GetEffectMaterial(addShader, addMaterial);
    stretchMaterial = GetEffectMaterial(stretchShader, stretchMaterial);
    brightPassMaterial = GetEffectMaterial(brightPassShader, brightPassMaterial);
    return FinishValidation();
}

void BloomAndFlares::AddInto(float k, Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to)
{
    addMaterial->SetFloat(Str("_Intensity"), k);
    // The material has a single purpose and blends additively, so no pass number is needed. Its
    // _Intensity is separate from that of blendMaterial, unlike in Bloom.
    BlitAll(Tex(from), to, addMaterial);
}

void BloomAndFlares::BlendGhosts(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to)
{
    SetGhostTints(ghostMaterial, ghostTintA, ghostTintB, ghostTintC, ghostTintD, flareIntensity);
    BlitAll(Tex(from), to, ghostMaterial);
}

void BloomAndFlares::FadeEdges(float amount, Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to)
{
    // amount counts only without a mask. The edge shader then darkens towards the border: with
    // 0.975 the centre keeps its full value, a point halfway to the edge keeps 1 - 0.975 * 0.5,
    // about 0.51, and the border keeps 0.025.
    if (Alive(flareMask))
    {
        blendMaterial->SetTexture(Str("_ColorBuffer"), Tex(flareMask));
        BlitPass(Tex(from), to, blendMaterial, 3);
    }
    else
    {
        edgeFadeMaterial->SetFloat(Str("_Intensity"), amount);
        BlitAll(Tex(from), to, edgeFadeMaterial);
    }
}

void BloomAndFlares::BrightPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, float t, float weight)
{
    // Outside HDR the remainder is stretched so that full white stays white: t = 0.5 gives a scale
    // of 2, and (1 - 0.5) * 2 = 1. In HDR it is left as it is.
    const float scale = hdrThisFrame ? 1.0f : 1.0f / (1.0f - t);
    brightPassMaterial->SetVector(Str("_Threshhold"), VE::Vector4(t, scale, 0, 0));
    // 0 ignores the source alpha, 1 multiplies by it fully, and values between mix the two.
    brightPassMaterial->SetFloat(Str("useSrcAlphaAsMask"), weight);
    BlitAll(Tex(from), to, brightPassMaterial);
}

void BloomAndFlares::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    hdrThisFrame = HdrThisFrame(*this, hdrMode, source);
    const int32_t blendPass = hdrThisFrame ? 1 : finalBlend;
    const VE::RenderTextureFormat format = hdrThisFrame ? kFormatHalf : kFormatDefault;
    const int32_t width = source->get_width(), height = source->get_height();
    const float widthOverHeight = float(width) / float(std::max(height, 1));

    Ref<VE::RenderTexture> half = Temporary(width / 2, height / 2, 0, format);
    // Three quarter-size targets last for the whole frame and swap roles, where Bloom takes new
    // ones for each blur. A target is discarded once its contents have been read for the last
    // time.
    Ref<VE::RenderTexture> q1 = Temporary(width / 4, height / 4, 0, format);
    Ref<VE::RenderTexture> q2 = Temporary(width / 4, height / 4, 0, format);
    Ref<VE::RenderTexture> q3 = Temporary(width / 4, height / 4, 0, format);
    BlitPass(Tex(source), half, blendMaterial, 2);
    BlitPass(Tex(half), q1, blendMaterial, 2);
    Release(half);

    BrightPass(q1, q2, threshold, alphaMaskWeight);
    q1->DiscardContents();

    // At least one round is required, because it is the blur that carries the bright picture from
    // q2 to q1, where the final blend looks for it. The upper cap stays local and does not alter
    // the setting.
    blurPasses = std::max(blurPasses, 1);
    const int32_t passes = std::min(blurPasses, kMaxStoredIterations);
    for (int32_t i = 0; i < passes; ++i)
    {
        const float spread = (1.0f + float(i) * 0.5f) * spreadWidth;
        blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(0, spread * kBase, 0, 0));
        // The first round reads the bright pass output in q2; later ones continue from q1, which
        // the horizontal blur has just written. q3 holds the vertical half in between.
        Ref<VE::RenderTexture> from = i == 0 ? q2 : q1;
        BlitAll(Tex(from), q3, blurMaterial);
        from->DiscardContents();
        blurMaterial->SetVector(Str("_Offsets"), VE::Vector4(spread / widthOverHeight * kBase, 0, 0, 0));
        BlitAll(Tex(q3), q1, blurMaterial);
        q3->DiscardContents();
    }

    if (flaresEnabled)
    {
        if (flareStyle == 0)
        {
            // Weight 0 keeps source alpha out of the flares, whatever alphaMaskWeight says.
            BrightPass(q1, q3, flareThreshold, 0);
            q1->DiscardContents();
            FadeEdges(0.975f, q3, q2);
            q3->DiscardContents();
            BlendGhosts(q2, q1);
            q2->DiscardContents();
        }
        else
        {
            stretchMaterial->SetVector(Str("_Threshhold"), VE::Vector4(flareThreshold, 1.0f / (1.0f - flareThreshold), 0, 0));
            stretchMaterial->SetVector(Str("_TintColor"), Scaled(ghostTintA, ghostTintA.a * flareIntensity));
            BlitPass(Tex(q3), q2, stretchMaterial, 2);
            q3->DiscardContents();
            BlitPass(Tex(q2), q3, stretchMaterial, 3);
            q2->DiscardContents();
            // Streaks in this effect run horizontally, as there is no angle setting.
            stretchMaterial->SetVector(Str("_Offsets"), VE::Vector4(spreadWidth / widthOverHeight * kBase, 0, 0, 0));
            stretchMaterial->SetFloat(Str("_StretchWidth"), flareStretchWidth);
            BlitPass(Tex(q3), q2, stretchMaterial, 1);
            q3->DiscardContents();
            stretchMaterial->SetFloat(Str("_StretchWidth"), flareStretchWidth * 2.0f);
            BlitPass(Tex(q2), q3, stretchMaterial, 1);
            q2->DiscardContents();
            stretchMaterial->SetFloat(Str("_StretchWidth"), flareStretchWidth * 4.0f);
            BlitPass(Tex(q3), q2, stretchMaterial, 1);
            q3->DiscardContents();
            // Each round blurs from q2 to q3 and back with the same horizontal offset, so q2 holds
            // the streaks for any count, zero included.
            const int32_t flareIterations = std::clamp(flarePasses, 0, kMaxStoredIterations);
            for (int32_t i = 0; i < flareIterations; ++i)
            {
                blurMaterial->SetVector(Str("_Offsets"),
                                        VE::Vector4(flareStretchWidth * 2.0f / widthOverHeight * kBase, 0, 0, 0));
                BlitAll(Tex(q2), q3, blurMaterial);
                q2->DiscardContents();
                BlitAll(Tex(q3), q2, blurMaterial);
                q3->DiscardContents();
            }
            // Style 1 adds the streaks alone; any value other than 0 and 1 takes the combined
            // branch.
            if (flareStyle == 1)
                AddInto(1.0f, q2, q1);
            else
            {
                FadeEdges(1.0f, q2, q3);
                q2->DiscardContents();
                BlendGhosts(q3, q2);
                q3->DiscardContents();
                AddInto(1.0f, q2, q1);
            }
            q2->DiscardContents();
        }
    }

    blendMaterial->SetFloat(Str("_Intensity"), intensity);
    // FadeEdges may have bound the flare mask to this same slot, so the source has to be bound
    // after the flares.
    blendMaterial->SetTexture(Str("_ColorBuffer"), Tex(source));
    BlitPass(Tex(q1), destination, blendMaterial, blendPass);
    Release(q1);
    Release(q2);
    Release(q3);
}

bool BloomOptimized::ValidateResources()
{
    VerifySupport(false);
    bloomMaterial = GetEffectMaterial(bloomShader, bloomMaterial);
    return FinishValidation();
}

void BloomOptimized::OnDisable() { DestroyIfAlive(bloomMaterial); }

void BloomOptimized::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    // A quarter-size texel covers twice the distance of a half-size one, so the width is halved to
    // keep the look: 3 half-size texels and 1.5 quarter-size texels both span 6 source pixels.
    const float widthMod = workResolution == Quarter ? 0.5f : 1.0f;
    const int32_t divider = workResolution == Quarter ? 4 : 2;
    // The shader reads x as the blur step, z as the threshold and w as the intensity. The same
    // vector is passed to SeparableBlur below.
    bloomMaterial->SetVector(Str("_Parameter"), VE::Vector4(blurWidth * widthMod, 0, threshold, intensity));
    // Pass 1 is the bright downsample. 2 and 4 are each the first of a vertical and horizontal
    // pair, 2/3 for the default kernel and 4/5 for the flatter one.
    Ref<VE::RenderTexture> r =
        SeparableBlur(source, bloomMaterial, source->get_width() / divider, source->get_height() / divider, 1,
                      kernel == DefaultKernel ? 2 : 4, blurPasses,
                      VE::Vector4(blurWidth * widthMod, 0, threshold, intensity), 1.0f, 0.0f);
    bloomMaterial->SetTexture(Str("_Bloom"), Tex(r));
    BlitPass(Tex(source), destination, bloomMaterial, 0);
    // The target returned by SeparableBlur is this method's to release, once the composite has
    // sampled it.
    Release(r);
}

namespace
{
// BrightPass is overloaded, so taking its address needs a cast to one of these types to pick the
// scalar or the colour version.
typedef void (Bloom::*BrightScalar)(Ref<VE::RenderTexture>, Ref<VE::RenderTexture>, float);
typedef void (Bloom::*BrightColor)(Ref<VE::RenderTexture>, Ref<VE::RenderTexture>, VE::Color);

// Both BrightPass overloads go in under one name and differ by their parameters. hdrThisFrame is
// not serialized, as it is worked out on each drawn frame.
ManagedClassRegistration<Bloom, PostEffectsBase> s_Bloom(
    kImageEffectsImageName, kImageEffectsNamespace, "Bloom", [](ManagedClassBuilder<Bloom>& c) {
        EffectClass(c, "Image Effects/Bloom and Glow/Bloom", true);
        c.Field("editMode", &Bloom::editMode)
            .Field("finalBlend", &Bloom::finalBlend)
            .Field("hdrMode", &Bloom::hdrMode)
            .Field("hdrThisFrame", &Bloom::hdrThisFrame, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("spreadWidth", &Bloom::spreadWidth)
            .Field("quality", &Bloom::quality)
            .Field("intensity", &Bloom::intensity)
            .Field("threshold", &Bloom::threshold)
            .Field("thresholdColor", &Bloom::thresholdColor)
            .Field("blurPasses", &Bloom::blurPasses)
            .Field("flarePasses", &Bloom::flarePasses)
            .Field("flareAngle", &Bloom::flareAngle)
            .Field("flareStyle", &Bloom::flareStyle)
            .Field("flareStretchWidth", &Bloom::flareStretchWidth)
            .Field("flareIntensity", &Bloom::flareIntensity)
            .Field("flareThreshold", &Bloom::flareThreshold)
            .Field("flareSaturation", &Bloom::flareSaturation)
            .Field("ghostTintA", &Bloom::ghostTintA)
            .Field("ghostTintB", &Bloom::ghostTintB)
            .Field("ghostTintC", &Bloom::ghostTintC)
            .Field("ghostTintD", &Bloom::ghostTintD)
            .Field("flareMask", &Bloom::flareMask)
            .Field("ghostShader", &Bloom::ghostShader)
            .Field("ghostMaterial", &Bloom::ghostMaterial, kManagedFieldPrivate)
            .Field("blendShader", &Bloom::blendShader)
            .Field("blendMaterial", &Bloom::blendMaterial, kManagedFieldPrivate)
            .Field("blurFlareShader", &Bloom::blurFlareShader)
            .Field("blurFlareMaterial", &Bloom::blurFlareMaterial, kManagedFieldPrivate)
            .Field("brightPassShader", &Bloom::brightPassShader)
            .Field("brightPassMaterial", &Bloom::brightPassMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &Bloom::ValidateResources)
            .Method("OnRenderImage", &Bloom::OnRenderImage)
            .Method("AddInto", &Bloom::AddInto)
            .Method("BlendGhosts", &Bloom::BlendGhosts)
            .Method("BrightPass", static_cast<BrightScalar>(&Bloom::BrightPass))
            .Method("BrightPass", static_cast<BrightColor>(&Bloom::BrightPass))
            .Method("FadeEdges", &Bloom::FadeEdges);
    });

// Materials are private and the shaders they come from are public, so the shaders are the part
// that is assigned from outside.
ManagedClassRegistration<BloomAndFlares, PostEffectsBase> s_BloomAndFlares(
    kImageEffectsImageName, kImageEffectsNamespace, "BloomAndFlares", [](ManagedClassBuilder<BloomAndFlares>& c) {
        typedef BloomAndFlares B;
        EffectClass(c, "Image Effects/Bloom and Glow/BloomAndFlares (3.5, Deprecated)", true);
        c.Field("editMode", &B::editMode)
            .Field("finalBlend", &B::finalBlend)
            .Field("hdrMode", &B::hdrMode)
            .Field("hdrThisFrame", &B::hdrThisFrame, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("spreadWidth", &B::spreadWidth)
            .Field("alphaMaskWeight", &B::alphaMaskWeight)
            .Field("intensity", &B::intensity)
            .Field("threshold", &B::threshold)
            .Field("blurPasses", &B::blurPasses)
            .Field("flaresEnabled", &B::flaresEnabled)
            .Field("flarePasses", &B::flarePasses)
            .Field("flareStyle", &B::flareStyle)
            .Field("flareStretchWidth", &B::flareStretchWidth)
            .Field("flareIntensity", &B::flareIntensity)
            .Field("flareThreshold", &B::flareThreshold)
            .Field("ghostTintA", &B::ghostTintA)
            .Field("ghostTintB", &B::ghostTintB)
            .Field("ghostTintC", &B::ghostTintC)
            .Field("ghostTintD", &B::ghostTintD)
            .Field("flareMask", &B::flareMask)
            .Field("ghostShader", &B::ghostShader)
            .Field("ghostMaterial", &B::ghostMaterial, kManagedFieldPrivate)
            .Field("edgeFadeShader", &B::edgeFadeShader)
            .Field("edgeFadeMaterial", &B::edgeFadeMaterial, kManagedFieldPrivate)
            .Field("blurShader", &B::blurShader)
            .Field("blurMaterial", &B::blurMaterial, kManagedFieldPrivate)
            .Field("addShader", &B::addShader)
            .Field("addMaterial", &B::addMaterial, kManagedFieldPrivate)
            .Field("blendShader", &B::blendShader)
            .Field("blendMaterial", &B::blendMaterial, kManagedFieldPrivate)
            .Field("stretchShader", &B::stretchShader)
            .Field("stretchMaterial", &B::stretchMaterial, kManagedFieldPrivate)
            .Field("brightPassShader", &B::brightPassShader)
            .Field("brightPassMaterial", &B::brightPassMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &B::ValidateResources)
            .Method("OnRenderImage", &B::OnRenderImage)
            .Method("AddInto", &B::AddInto)
            .Method("BlendGhosts", &B::BlendGhosts)
            .Method("FadeEdges", &B::FadeEdges)
            .Method("BrightPass", &B::BrightPass);
    });

// OnDisable is registered here as well, since this effect destroys its material when it is
// switched off.
ManagedClassRegistration<BloomOptimized, PostEffectsBase> s_BloomOptimized(
    kImageEffectsImageName, kImageEffectsNamespace, "BloomOptimized", [](ManagedClassBuilder<BloomOptimized>& c) {
        typedef BloomOptimized B;
        EffectClass(c, "Image Effects/Bloom and Glow/Bloom (Optimized)", true);
        c.Field("threshold", &B::threshold)
            .Field("intensity", &B::intensity)
            .Field("blurWidth", &B::blurWidth)
            .Field("workResolution", &B::workResolution)
            .Field("blurPasses", &B::blurPasses)
            .Field("kernel", &B::kernel)
            .Field("bloomShader", &B::bloomShader)
            .Field("bloomMaterial", &B::bloomMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &B::ValidateResources)
            .Method("OnDisable", &B::OnDisable)
            .Method("OnRenderImage", &B::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(BloomEffects)
