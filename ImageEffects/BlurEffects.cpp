// The full-screen blurs.
#include "ImageEffects/BlurEffects.h"

#include <algorithm>

#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Softens the whole frame in two ways, both working on smaller temporaries and copying the last
// one to the destination. Blur shrinks the frame to a quarter of each side, then repeats a
// four-tap average with widening offsets, using a static material made on first need.
// BlurOptimized validates its resources, then lets SeparableBlur shrink the frame and run vertical
// and horizontal passes. Each temporary is released once the blit reading it has been issued, and
// SeparableBlur's result passes to its caller. The registrations at the end expose both classes by
// name.
Ref<VE::Material> Blur::get_material()
{
    if (!Alive(sharedMaterial))
    {
        // The shader comes from whichever instance asks first; the others then draw with it too,
        // whatever their own coneShader holds, until the material is destroyed.
        sharedMaterial = ManagedNew<VE::Material>(coneShader);
        SetHideFlags(sharedMaterial, kEffectHideFlags);
    }
    return sharedMaterial;
}

// Every Blur shares the material, so disabling one takes it from all; the next frame of another
// one makes it again.
void Blur::OnDisable() { DestroyIfAlive(sharedMaterial); }

void Blur::Start()
{
    if (!VE::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // The order matters: the shader is tested first, so no material is built from a missing one.
    // When it is present, this check also creates the shared material.
    if (!Alive(coneShader) || !get_material()->get_shader()->get_isSupported())
        set_enabled(false);
}

namespace
{
// Places the taps at the corners of a square around the pixel; an offset of 1 gives (-1,-1),
// (-1,1), (1,1) and (1,-1). The cone shader weighs them equally, so their order does not affect
// the average.
void FourTaps(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination, Ref<VE::Material> material, float off)
{
    auto offsets = System::Array<VE::Vector2>::New(4);
    offsets->Elements()[0] = VE::Vector2(-off, -off);
    offsets->Elements()[1] = VE::Vector2(-off, off);
    offsets->Elements()[2] = VE::Vector2(off, off);
    offsets->Elements()[3] = VE::Vector2(off, -off);
    VE::Graphics::BlitMultiTap(Tex(source), destination, material, offsets);
}
} // namespace

void Blur::DownsampleQuarter(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    FourTaps(source, destination, get_material(), 1.0f);
}

void Blur::ConeTapBlit(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination, int32_t iteration)
{
    // With the default growth of 0.6 the offsets for iterations 0, 1 and 2 are 0.5, 1.1 and 1.7,
    // so later passes reach further.
    FourTaps(source, destination, get_material(), 0.5f + float(iteration) * tapGrowth);
}

void Blur::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // Integer division drops the remainder, so a 1366 x 768 frame is blurred at 341 x 192.
    const int32_t width = source->get_width() / 4, height = source->get_height() / 4;
    Ref<VE::RenderTexture> b = Temporary(width, height, 0);
    DownsampleQuarter(source, b);
    // A count of zero or less skips the loop, and the destination then gets just the downsampled
    // frame.
    const int32_t passes = std::min(passCount, kMaxStoredIterations);
    for (int32_t i = 0; i < passes; ++i)
    {
        // A pass cannot read the texture it writes, so each needs a second one. The old texture is
        // released after the blit and b takes over the new one, leaving exactly one to release at
        // the end.
        Ref<VE::RenderTexture> b2 = Temporary(width, height, 0);
        ConeTapBlit(b, b2, i);
        Release(b);
        b = b2;
    }
    BlitCopy(Tex(b), destination);
    Release(b);
}

Ref<VE::RenderTexture> SeparableBlur(Ref<VE::RenderTexture> source, Ref<VE::Material> material, int32_t width,
                                     int32_t height, int32_t downsamplePass, int32_t firstBlurPass, int32_t iterations,
                                     VE::Vector4 parameter, float growthX, float growthY)
{
    // This changes the caller's texture, and the bilinear setting stays on it after the return.
    source->set_filterMode(VE::FilterMode::Bilinear);
    // Every temporary takes the source's format, so a high-range frame is not squeezed into a
    // narrower one between passes.
    const VE::RenderTextureFormat format = source->get_format();
    Ref<VE::RenderTexture> r = Temporary(width, height, 0, format);
    r->set_filterMode(VE::FilterMode::Bilinear);
    BlitPass(Tex(source), r, material, downsamplePass);
    const int32_t passes = std::min(iterations, kMaxStoredIterations);
    for (int32_t i = 0; i < passes; ++i)
    {
        const float step = float(i);
        // Set before both passes of the pair so they share one spread. Starting from x = 1.5 with
        // a growth of 1, the iterations use 1.5, then 2.5; z and w stay fixed.
        material->SetVector(Str("_Parameter"),
                            VE::Vector4(parameter.x + growthX * step, parameter.y + growthY * step, parameter.z, parameter.w));
        Ref<VE::RenderTexture> r2 = Temporary(width, height, 0, format);
        r2->set_filterMode(VE::FilterMode::Bilinear);
        BlitPass(Tex(r), r2, material, firstBlurPass);
        // Released before the next request, so no more than two temporaries are held at once.
        Release(r);
        r = Temporary(width, height, 0, format);
        r->set_filterMode(VE::FilterMode::Bilinear);
        BlitPass(Tex(r2), r, material, firstBlurPass + 1);
        Release(r2);
    }
    return r;
}

bool BlurOptimized::ValidateResources()
{
    VerifySupport(false);
    blurMaterial = GetEffectMaterial(blurShader, blurMaterial);
    return FinishValidation();
}

// Unlike Blur's, this material belongs to one instance, so disabling it leaves other blurs alone.
void BlurOptimized::OnDisable() { DestroyIfAlive(blurMaterial); }

void BlurOptimized::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    // Shifts as scripts shift: the count taken modulo 32.
    const int32_t shift = resolutionShift & 31;
    // The spread counts texels of the reduced texture, which cover more of the frame, so it
    // shrinks by the same factor. A shift of 2 gives 0.25; 33 becomes 1 and gives 0.5. The
    // unsigned 1 keeps a shift of 31 well defined.
    const float widthMod = 1.0f / float(1u << shift);
    blurMaterial->SetVector(Str("_Parameter"), VE::Vector4(blurWidth * widthMod, -blurWidth * widthMod, 0, 0));
    // At the default shift of 1, a 1920 x 1080 source is blurred at 960 x 540. Any kernel value
    // other than DefaultKernel selects passes 3 and 4, and the opposite growths keep y the
    // negative of x.
    Ref<VE::RenderTexture> r =
        SeparableBlur(source, blurMaterial, source->get_width() >> shift, source->get_height() >> shift, 0,
                      kernel == DefaultKernel ? 1 : 3, blurPasses,
                      VE::Vector4(blurWidth * widthMod, -blurWidth * widthMod, 0, 0), 1.0f, -1.0f);
    BlitCopy(Tex(r), destination);
    Release(r);
}

namespace
{
ManagedClassRegistration<Blur, VE::MonoBehaviour> s_Blur(
    kImageEffectsImageName, kImageEffectsNamespace, "Blur", [](ManagedClassBuilder<Blur>& c) {
        EffectClass(c, "Image Effects/Blur/Blur", false);
        // The strings are the names the members are registered under, so renaming a C++ member
        // leaves them as they are; sharedMaterial needs StaticField because it has no instance.
        c.Field("passCount", &Blur::passCount)
            .Field("tapGrowth", &Blur::tapGrowth)
            .Field("coneShader", &Blur::coneShader)
            .StaticField("sharedMaterial", &Blur::sharedMaterial)
            .Method("get_material", &Blur::get_material)
            .Method("OnDisable", &Blur::OnDisable)
            .Method("Start", &Blur::Start)
            .Method("ConeTapBlit", &Blur::ConeTapBlit)
            .Method("DownsampleQuarter", &Blur::DownsampleQuarter)
            .Method("OnRenderImage", &Blur::OnRenderImage);
    });

// The material is registered as private although it is public in C++, and ValidateResources goes
// in as a virtual method.
ManagedClassRegistration<BlurOptimized, PostEffectsBase> s_BlurOptimized(
    kImageEffectsImageName, kImageEffectsNamespace, "BlurOptimized", [](ManagedClassBuilder<BlurOptimized>& c) {
        typedef BlurOptimized B;
        EffectClass(c, "Image Effects/Blur/Blur (Optimized)", true);
        c.Field("resolutionShift", &B::resolutionShift)
            .Field("blurWidth", &B::blurWidth)
            .Field("blurPasses", &B::blurPasses)
            .Field("kernel", &B::kernel)
            .Field("blurShader", &B::blurShader)
            .Field("blurMaterial", &B::blurMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &B::ValidateResources)
            .Method("OnDisable", &B::OnDisable)
            .Method("OnRenderImage", &B::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(BlurEffects)
