// Grain, scratches and overlays.
#include "ImageEffects/NoiseEffects.h"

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
namespace
{
// Draws film grain, grain with scratches, and a texture overlay, each as an image pass from source
// to destination. NoiseAndGrain validates its materials, fills in the shader values and draws a
// grid of quads, either straight to the destination or into a smaller texture that a second pass
// lays over the picture. NoiseAndScratches picks one of two materials and draws a single pass with
// fresh random offsets, while a timer holds each scratch in place for a while. ScreenOverlay draws
// one pass chosen by its stored mode. The registrations at the end tie the members to names on the
// managed side.
void Warn(const char* text, Ref<VE::Object> context)
{
    VE::Debug::LogWarning(Ref<ManagedObject>(Str(text).Get()), context);
}
// Every grid cell is one quad of four vertices; a grid past this many cells (a source of a
// huge size against a tiny stored tile) stops growing.
constexpr int32_t kMaxGridCells = 1 << 20;
} // namespace

bool NoiseAndGrain::ValidateResources()
{
    VerifySupport();
    grainMaterial = GetEffectMaterial(grainShader, grainMaterial);
    // The compute material is requested only when it is both wanted and supported. Otherwise the
    // field keeps whatever it held, so OnRenderImage tests the two flags again along with the
    // material.
    if (computeGrain && computeSupported)
        computeGrainMaterial = GetEffectMaterial(computeGrainShader, computeGrainMaterial);
    return FinishValidation();
}

// Covers the target with cells that are tileAmount source pixels wide and high, each showing a
// random place of the noise. A 640x480 source with tiles of 64 gives stepX 0.1 and stepY 640 / 480
// * 0.1 = 0.133, so 10 columns of 8 rows; the eighth row runs past 1 and is cut off at the edge.
// The steps come from the source even when the target is smaller, so softness does not change the
// number of cells.
void NoiseAndGrain::DrawNoiseQuadGrid(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination,
                                      Ref<VE::Material> material, Ref<VE::Texture2D> noise, int32_t pass)
{
    VE::RenderTexture::set_active(destination);
    // At least 1, because n is a divisor below.
    const float n = float(std::max(noise->get_width(), 1));
    material->SetTexture(Str("_MainTex"), Tex(source));
    VE::GL::PushMatrix();
    // The orthographic view makes vertex positions run from 0 to 1 over the target. The vertex
    // shader also passes those positions on as the place to read the picture, so they must stay in
    // that range.
    VE::GL::LoadOrtho();
    // The grid is counted in single precision, as the steps are: 640 pixels give ten columns.
    const float stepX = 1.0f / (float(source->get_width()) / tileAmount);
    // Works out to tileAmount / height, which keeps the cells square in source pixels.
    const float stepY = float(source->get_width()) / float(source->get_height()) * stepX;
    // One noise texel. The first coordinate moves only this far across a quad; the wider spread
    // over the noise comes from the second coordinate, which the quad shader scales by
    // _NoiseTiling / 64.
    const float texTile = 1.0f / n;
    // Comes after the picture is bound and before Begin, so the quads are drawn with this pass and
    // its values.
    material->SetPass(pass);
    VE::GL::Begin(VE::GL::QUADS);
    int32_t cells = 0;
    // A zero step would never advance, and a source of zero width or height gives an infinite one.
    // In such cases no quad is sent, but Begin and End still pair up.
    if (stepX > 0.0f && stepY > 0.0f && std::isfinite(stepX) && std::isfinite(stepY))
        for (float x1 = 0.0f; x1 < 1.0f && cells < kMaxGridCells; x1 += stepX)
        {
            const float x2 = x1 + stepX;
            // Both loops test the count, so reaching the limit ends the whole grid and not just
            // this column.
            for (float y1 = 0.0f; y1 < 1.0f && cells < kMaxGridCells; y1 += stepY, ++cells)
            {
                const float y2 = y1 + stepY;
                // Snaps the random place to a texel edge: with n = 64 a draw of 0.3 gives
                // floor(19.2) / 64 = 19 / 64. A draw of exactly 1 gives 1, which wraps round to
                // the first texel.
                const float u = std::floor(n * VE::Random::Range(0.0f, 1.0f)) / n;
                const float v = std::floor(n * VE::Random::Range(0.0f, 1.0f)) / n;
                // A vertex takes the coordinates set last before it, so both sets must come ahead
                // of each Vertex3. The four corners go round the quad in order.
                VE::GL::MultiTexCoord2(0, u, v);
                VE::GL::MultiTexCoord2(1, 0, 0);
                VE::GL::Vertex3(x1, y1, 0.1f);
                VE::GL::MultiTexCoord2(0, u + texTile, v);
                VE::GL::MultiTexCoord2(1, 1, 0);
                VE::GL::Vertex3(x2, y1, 0.1f);
                VE::GL::MultiTexCoord2(0, u + texTile, v + texTile);
                VE::GL::MultiTexCoord2(1, 1, 1);
                VE::GL::Vertex3(x2, y2, 0.1f);
                VE::GL::MultiTexCoord2(0, u, v + texTile);
                VE::GL::MultiTexCoord2(1, 0, 1);
                VE::GL::Vertex3(x1, y2, 0.1f);
            }
        }
    VE::GL::End();
    VE::GL::PopMatrix();
}

void NoiseAndGrain::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // Validation runs first even when there is no noise texture. Either failure copies the picture
    // unchanged, but only the missing texture is warned about here.
    if (!CallValidateResources(this) || !Alive(noiseTexture))
    {
        BlitCopy(Tex(source), destination);
        if (!Alive(noiseTexture))
            Warn("NoiseAndGrain has no noise texture: the frame is passed through", Ref<VE::Object>(get_transform().Get()));
        return;
    }
    // Writes the corrected value back to the field. NaN is caught separately because comparisons
    // with it are false and a clamp could let it through. The upper end of 0.99 keeps the scale 1
    // - softness above zero.
    softness = std::isnan(softness) ? 0.0f : VE::Mathf::Clamp(softness, 0.0f, 0.99f);
    const bool compute = computeGrain && computeSupported && Alive(computeGrainMaterial);
    // Monochrome gives the three channels equal strength and ignores channelIntensities.
    const VE::Vector3 channels = monochrome ? VE::Vector3(1, 1, 1) : channelIntensities;
    // midGrey must lie strictly between 0 and 1, as either end divides by zero. At 0.2 the vector
    // is (0.2, 1.25, -5, 0), and the shader's bright share for a tone of 0.6 is (0.6 - 0.2) * 1.25
    // = 0.5.
    const VE::Vector4 mid(midGrey, 1.0f / (1.0f - midGrey), -1.0f / midGrey, 0);
    // The defaults give (0.5, 1, 1) * 0.25 = (0.125, 0.25, 0.25). A tone with a bright share of
    // 0.5 and no dark share then takes 0.125 + 0.5 * 0.125 = 0.1875.
    const VE::Vector3 amount = VE::Vector3(generalIntensity, blackIntensity, whiteIntensity) * intensityMultiplier;
    Ref<VE::Material> m;
    if (compute)
    {
        m = computeGrainMaterial;
        m->SetFloat(Str("_DynamicFrame"), float(VE::Time::get_frameCount()));
        m->SetTexture(Str("_NoiseTex"), Tex(noiseTexture));
    }
    else
    {
        m = grainMaterial;
        // The quads read the noise beyond 1, so it has to repeat. The compute shader wraps its
        // texel positions itself and needs neither setting. Both are set on the noise texture
        // itself, not on the material.
        noiseTexture->set_wrapMode(VE::TextureWrapMode::Repeat);
        noiseTexture->set_filterMode(VE::FilterMode(std::clamp(noiseFilterMode, int32_t(0), int32_t(2))));
        m->SetTexture(Str("_NoiseTex"), Tex(noiseTexture));
        // With one tiling for all three channels, they read the noise at the same place.
        m->SetVector(Str("_NoiseTiling"), monochrome ? VE::Vector4(monochromeTiling, monochromeTiling, monochromeTiling, 0)
                                                     : VE::Vector4(tiling.x, tiling.y, tiling.z, 0));
    }
    m->SetVector(Str("_ChannelIntensity"), VE::Vector4(channels.x, channels.y, channels.z, 0));
    m->SetVector(Str("_MidGrey"), mid);
    m->SetVector(Str("_NoiseAmount"), VE::Vector4(amount.x, amount.y, amount.z, 0));
    if (softness > VE::Mathf::Epsilon)
    {
        // Softness is the share of the size taken away: 0.5 turns 1280x720 into 640x360, and
        // stretching that back over the picture is what softens the grain.
        Ref<VE::RenderTexture> t = Temporary(int32_t(float(source->get_width()) * (1.0f - softness)),
                                             int32_t(float(source->get_height()) * (1.0f - softness)));
        // These passes write grain alone, without the picture. The quad shader has one such pass,
        // the compute shader one for colour and one for grey.
        DrawNoiseQuadGrid(source, t, m, noiseTexture, compute ? (monochrome ? 3 : 2) : 2);
        // The finished grain takes the noise's place only after the grid has read the real noise.
        // The material keeps this binding, so the noise has to be bound again on every call, as
        // happens above.
        m->SetTexture(Str("_NoiseTex"), Tex(t));
        BlitPass(Tex(source), destination, m, compute ? 4 : 1);
        // Released only once the blit that reads it has been issued.
        Release(t);
    }
    else
        DrawNoiseQuadGrid(source, destination, m, noiseTexture, compute ? (monochrome ? 1 : 0) : 0);
}

void NoiseAndScratches::Start()
{
    if (!VE::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // Both shaders must exist before they are asked whether they are supported.
    if (!Alive(rgbShader) || !Alive(yuvShader))
    {
        VE::Debug::Log(Ref<ManagedObject>(Str("NoiseAndScratches needs both of its shaders: switched off").Get()));
        set_enabled(false);
        return;
    }
    // The RGB shader is the fallback, so the component cannot run without it; lacking only YUV
    // support costs just the coloured grain.
    if (!rgbShader->get_isSupported())
        set_enabled(false);
    else if (!yuvShader->get_isSupported())
        rgbFallback = true;
}

// Builds the materials on first use and again after OnDisable has destroyed them. The YUV one is
// skipped under rgbFallback, but both are built when monochrome is merely switched on, so that
// flag can change at any time.
Ref<VE::Material> NoiseAndScratches::get_material()
{
    if (!Alive(rgbMaterial))
    {
        rgbMaterial = ManagedNew<VE::Material>(rgbShader);
        SetHideFlags(rgbMaterial, kEffectHiddenFlags);
    }
    if (!Alive(yuvMaterial) && !rgbFallback)
    {
        yuvMaterial = ManagedNew<VE::Material>(yuvShader);
        SetHideFlags(yuvMaterial, kEffectHiddenFlags);
    }
    return rgbFallback || monochrome ? rgbMaterial : yuvMaterial;
}

// The component made both materials itself, so it has to destroy them.
void NoiseAndScratches::OnDisable()
{
    DestroyIfAlive(rgbMaterial);
    DestroyIfAlive(yuvMaterial);
}

namespace
{
// Not a number takes the lower end.
float ClampStored(float value, float low, float high) { return std::isnan(value) ? low : VE::Mathf::Clamp(value, low, high); }
} // namespace

// Clamps the stored fields in place. The lower ends of scratchFPS and grainSize matter most, since
// OnRenderImage divides by both. Each minimum and maximum is clamped alone, without being put in
// order.
void NoiseAndScratches::SanitizeParameters()
{
    grainIntensityMin = ClampStored(grainIntensityMin, 0.0f, 5.0f);
    grainIntensityMax = ClampStored(grainIntensityMax, 0.0f, 5.0f);
    scratchIntensityMin = ClampStored(scratchIntensityMin, 0.0f, 5.0f);
    scratchIntensityMax = ClampStored(scratchIntensityMax, 0.0f, 5.0f);
    scratchFPS = ClampStored(scratchFPS, 1.0f, 30.0f);
    scratchJitter = ClampStored(scratchJitter, 0.0f, 1.0f);
    grainSize = ClampStored(grainSize, 0.1f, 50.0f);
}

void NoiseAndScratches::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    SanitizeParameters();
    // Picks a new scratch place and holds it for a random time of up to 2 / scratchFPS seconds. At
    // 10 that is 0 to 0.2 s, about 0.1 s on average, hence roughly ten places a second when frames
    // are short enough.
    if (scratchTimeLeft <= 0.0f)
    {
        scratchTimeLeft = VE::Random::get_value() * 2.0f / scratchFPS;
        scratchX = VE::Random::get_value();
        scratchY = VE::Random::get_value();
    }
    scratchTimeLeft -= VE::Time::get_deltaTime();
    Ref<VE::Material> m = get_material();
    m->SetTexture(Str("_GrainTex"), grainTexture);
    m->SetTexture(Str("_ScratchTex"), scratchTexture);
    // A grain texel covers grainSize screen pixels: 1920 pixels over a texture 128 wide at size 2
    // gives 1920 / 128 * 0.5 = 7.5 repeats.
    const float g = 1.0f / grainSize;
    const float screenWidth = float(VE::Screen::get_width()), screenHeight = float(VE::Screen::get_height());
    // A missing texture counts as one pixel wide and high, which keeps the divisions below valid.
    const float grainWidth = Alive(grainTexture) ? float(std::max(grainTexture->get_width(), 1)) : 1.0f;
    const float grainHeight = Alive(grainTexture) ? float(std::max(grainTexture->get_height(), 1)) : 1.0f;
    const float scratchWidth = Alive(scratchTexture) ? float(std::max(scratchTexture->get_width(), 1)) : 1.0f;
    const float scratchHeight = Alive(scratchTexture) ? float(std::max(scratchTexture->get_height(), 1)) : 1.0f;
    // The first two numbers shift the grain anew on every call, the last two set how often it
    // repeats.
    m->SetVector(Str("_GrainOffsetScale"), VE::Vector4(VE::Random::get_value(), VE::Random::get_value(),
                                                       screenWidth / grainWidth * g, screenHeight / grainHeight * g));
    // The scratch stays near its held place and only shakes by up to scratchJitter of the texture.
    // grainSize does not affect it.
    m->SetVector(Str("_ScratchOffsetScale"),
                 VE::Vector4(scratchX + VE::Random::get_value() * scratchJitter, scratchY + VE::Random::get_value() * scratchJitter,
                             screenWidth / scratchWidth, screenHeight / scratchHeight));
    // Strengths are drawn anew on every call. The shader subtracts 0.5 from the texture, so a
    // grain strength of 0.2 changes a tone by at most 0.1 either way.
    m->SetVector(Str("_Intensity"), VE::Vector4(VE::Random::Range(grainIntensityMin, grainIntensityMax),
                                                VE::Random::Range(scratchIntensityMin, scratchIntensityMax), 0, 0));
    BlitAll(Tex(source), destination, m);
}

bool ScreenOverlay::ValidateResources()
{
    VerifySupport();
    overlayMaterial = GetEffectMaterial(overlayShader, overlayMaterial);
    return FinishValidation();
}

void ScreenOverlay::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    // The identity: the shader takes a dot product with (1, 0) and with (0, 1), so the overlay is
    // read at the picture's own coordinates.
    overlayMaterial->SetVector(Str("_OverlayTransform"), VE::Vector4(1, 0, 0, 1));
    overlayMaterial->SetFloat(Str("_Intensity"), intensity);
    overlayMaterial->SetTexture(Str("_Overlay"), Tex(overlayTexture));
    // The stored mode is the pass; one outside the five names none of them.
    BlitPass(Tex(source), destination, overlayMaterial, std::clamp(blendMode, int32_t(OverlayPass0), int32_t(OverlayPass4)));
}

namespace
{
// The registered names are strings apart from the C++ members, so renaming a member leaves its
// managed name as it was. The second template argument repeats the base class from the header, and
// the two have to agree.
ManagedClassRegistration<NoiseAndGrain, PostEffectsBase> s_NoiseAndGrain(
    kImageEffectsImageName, kImageEffectsNamespace, "NoiseAndGrain", [](ManagedClassBuilder<NoiseAndGrain>& c) {
        typedef NoiseAndGrain N;
        EffectClass(c, "Image Effects/Noise/Noise And Grain (Filmic)", true);
        c.StaticField("tileAmount", &N::tileAmount, kManagedFieldPrivate)
            .Field("intensityMultiplier", &N::intensityMultiplier)
            .Field("generalIntensity", &N::generalIntensity)
            .Field("blackIntensity", &N::blackIntensity)
            .Field("whiteIntensity", &N::whiteIntensity)
            .Field("midGrey", &N::midGrey)
            .Field("computeGrain", &N::computeGrain)
            .Field("softness", &N::softness)
            .Field("monochrome", &N::monochrome)
            .Field("channelIntensities", &N::channelIntensities)
            .Field("tiling", &N::tiling)
            .Field("monochromeTiling", &N::monochromeTiling)
            .Field("noiseFilterMode", &N::noiseFilterMode)
            .Field("noiseTexture", &N::noiseTexture)
            .Field("grainShader", &N::grainShader)
            .Field("grainMaterial", &N::grainMaterial, kManagedFieldPrivate)
            .Field("computeGrainShader", &N::computeGrainShader)
            .Field("computeGrainMaterial", &N::computeGrainMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &N::ValidateResources)
            .Method("OnRenderImage", &N::OnRenderImage)
            .Method("DrawNoiseQuadGrid", &N::DrawNoiseQuadGrid);
    });

ManagedClassRegistration<NoiseAndScratches, VE::MonoBehaviour> s_NoiseAndScratches(
    kImageEffectsImageName, kImageEffectsNamespace, "NoiseAndScratches", [](ManagedClassBuilder<NoiseAndScratches>& c) {
        typedef NoiseAndScratches N;
        EffectClass(c, "Image Effects/Noise/Noise and Scratches", true);
        // For values made while running: the materials, the scratch timer and the scratch place.
        // Marked as not serialized, they are left out of the stored settings.
        const uint32_t runtime = kManagedFieldPrivate | kManagedFieldNotSerialized;
        c.Field("monochrome", &N::monochrome)
            .Field("rgbFallback", &N::rgbFallback, kManagedFieldPrivate)
            .Field("grainIntensityMin", &N::grainIntensityMin)
            .Field("grainIntensityMax", &N::grainIntensityMax)
            .Field("grainSize", &N::grainSize)
            .Field("scratchIntensityMin", &N::scratchIntensityMin)
            .Field("scratchIntensityMax", &N::scratchIntensityMax)
            .Field("scratchFPS", &N::scratchFPS)
            .Field("scratchJitter", &N::scratchJitter)
            .Field("grainTexture", &N::grainTexture)
            .Field("scratchTexture", &N::scratchTexture)
            .Field("rgbShader", &N::rgbShader)
            .Field("yuvShader", &N::yuvShader)
            .Field("rgbMaterial", &N::rgbMaterial, runtime)
            .Field("yuvMaterial", &N::yuvMaterial, runtime)
            .Field("scratchTimeLeft", &N::scratchTimeLeft, runtime)
            .Field("scratchX", &N::scratchX, runtime)
            .Field("scratchY", &N::scratchY, runtime)
            .Method("Start", &N::Start)
            .Method("get_material", &N::get_material)
            .Method("OnDisable", &N::OnDisable)
            .Method("SanitizeParameters", &N::SanitizeParameters)
            .Method("OnRenderImage", &N::OnRenderImage);
    });

// ValidateResources is registered as virtual here, as in NoiseAndGrain; NoiseAndScratches has no
// such method and checks its shaders in Start.
ManagedClassRegistration<ScreenOverlay, PostEffectsBase> s_ScreenOverlay(
    kImageEffectsImageName, kImageEffectsNamespace, "ScreenOverlay", [](ManagedClassBuilder<ScreenOverlay>& c) {
        typedef ScreenOverlay S;
        EffectClass(c, "Image Effects/Other/Screen Overlay", true);
        c.Field("blendMode", &S::blendMode)
            .Field("intensity", &S::intensity)
            .Field("overlayTexture", &S::overlayTexture)
            .Field("overlayShader", &S::overlayShader)
            .Field("overlayMaterial", &S::overlayMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &S::ValidateResources)
            .Method("OnRenderImage", &S::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(NoiseEffects)
