// Fog and sun shafts.
#include "ImageEffects/FogEffects.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "ScriptApi/Attributes/Attributes.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Draws two full-screen camera effects, each with a check that stores its materials and a render
// step that uses them. The fog step works out four world-space rays, packs them into a matrix and
// draws a quad whose vertices carry the matrix row numbers. The shaft step makes a mask in a
// reduced temporary target, blurs it back and forth between two such targets and blends the result
// with the source. The readiness test comes before any use of a material. The static registration
// objects at the end describe fields and methods to the managed class system.
bool GlobalFog::ValidateResources()
{
    VerifySupport(true);
    fogMaterial = GetEffectMaterial(fogShader, fogMaterial);
    return FinishValidation();
}

// Whatever the pass reads besides the source must be on the material before this call, because
// SetPass makes its state current for the quad that follows. The push and pop give the caller back
// its matrices, but destination stays the active target.
void GlobalFog::FrustumQuadBlit(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination, Ref<VE::Material> material,
                                int32_t pass)
{
    VE::RenderTexture::set_active(destination);
    material->SetTexture(Str("_MainTex"), Tex(source));
    VE::GL::PushMatrix();
    VE::GL::LoadOrtho();
    material->SetPass(pass);
    // The z coordinate names the frustum-corner row the vertex takes its ray from.
    VE::GL::Begin(VE::GL::QUADS);
    // OnRenderImage fills the rows as 0 top left, 1 top right, 2 bottom right and 3 bottom left,
    // so the vertex at (0, 0) has z = 3. The two orders must change together, or corners would get
    // each other's rays.
    VE::GL::MultiTexCoord2(0, 0, 0);
    VE::GL::Vertex3(0, 0, 3);
    VE::GL::MultiTexCoord2(0, 1, 0);
    VE::GL::Vertex3(1, 0, 2);
    VE::GL::MultiTexCoord2(0, 1, 1);
    VE::GL::Vertex3(1, 1, 1);
    VE::GL::MultiTexCoord2(0, 0, 1);
    VE::GL::Vertex3(0, 1, 0);
    VE::GL::End();
    VE::GL::PopMatrix();
}

void GlobalFog::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // With both kinds of fog off there is no pass to choose, so the source is copied through and
    // destination still gets an image.
    if (!CallValidateResources(this) || (!applyDistanceFog && !applyHeightFog))
    {
        BlitCopy(Tex(source), destination);
        return;
    }
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    Ref<VE::Transform> t = camera->get_transform();
    const float n = camera->get_nearClipPlane(), f = camera->get_farClipPlane();
    const float half = camera->get_fieldOfView() * 0.5f;
    const float tanHalf = std::tan(half * 0.017453292f);
    const VE::Vector3 forward = t->get_forward(), right = t->get_right(), up = t->get_up();
    // Half the width and half the height of the near plane, as world-space vectors. The field of
    // view is vertical, so only the sideways one takes the aspect.
    const VE::Vector3 toRight = right * n * tanHalf * camera->get_aspect();
    const VE::Vector3 toTop = up * n * tanHalf;
    VE::Vector3 topLeft = forward * n - toRight + toTop;
    // Stretches a near-plane corner to the far plane. With n = 1, f = 100, a 90 degree view and
    // aspect 1, the corner is (-1, 1, 1) in camera axes, its length 1.732 and the scale 173.2,
    // which gives the ray (-100, 100, 100). The four corners are equally far from the camera, so
    // one scale serves them all.
    const float scale = topLeft.get_magnitude() * f / n;
    topLeft = VE::Vector3::Normalize(topLeft) * scale;
    const VE::Vector3 topRight = VE::Vector3::Normalize(forward * n + toRight + toTop) * scale;
    const VE::Vector3 bottomRight = VE::Vector3::Normalize(forward * n + toRight - toTop) * scale;
    const VE::Vector3 bottomLeft = VE::Vector3::Normalize(forward * n - toRight - toTop) * scale;
    VE::Matrix4x4 corners = VE::Matrix4x4::get_identity();
    corners.SetRow(0, VE::Vector4(topLeft.x, topLeft.y, topLeft.z, 0));
    corners.SetRow(1, VE::Vector4(topRight.x, topRight.y, topRight.z, 0));
    corners.SetRow(2, VE::Vector4(bottomRight.x, bottomRight.y, bottomRight.z, 0));
    corners.SetRow(3, VE::Vector4(bottomLeft.x, bottomLeft.y, bottomLeft.z, 0));

    const VE::Vector3 p = t->get_position();
    // Height of the camera above the fog top. k is 1 when the camera is level with the top or
    // under it, otherwise 0: with fogHeight = 1, a camera at y = 3 gives fDotC = 2 and k = 0.
    const float fDotC = p.y - fogHeight;
    const float k = fDotC <= 0.0f ? 1.0f : 0.0f;
    Ref<VE::Material> m = fogMaterial;
    m->SetMatrix(Str("_FrustumRays"), corners);
    m->SetVector(Str("_CameraPosition"), VE::Vector4(p.x, p.y, p.z, 0));
    m->SetVector(Str("_HeightFog"), VE::Vector4(fogHeight, fDotC, k, heightFalloff * 0.5f));
    // A negative offset counts as zero, and the value is sent negated: 5 arrives as -5.
    m->SetVector(Str("_DistanceFog"), VE::Vector4(-std::max(fogStartOffset, 0.0f), 0, 0, 0));

    const int32_t mode = int32_t(VE::RenderSettings::get_fogMode());
    const float density = VE::RenderSettings::get_fogDensity();
    const float start = VE::RenderSettings::get_fogStartDistance(), end = VE::RenderSettings::get_fogEndDistance();
    const bool linear = mode == int32_t(VE::FogMode::Linear);
    const float diff = linear ? end - start : 0.0f;
    // Equal start and end distances would divide by zero, so a range that small gives 0. Modes
    // other than linear get 0 here too, as diff is 0 for them.
    const float inv = std::fabs(diff) > 0.0001f ? 1.0f / diff : 0.0f;
    // The last two parts are the slope and offset of linear fog. With start 10 and end 60, inv is
    // 0.02 and they are -0.02 and 1.2, so distance * slope + offset is 1 at 10 and 0 at 60.
    m->SetVector(Str("_SceneFog"),
                 VE::Vector4(density * 1.2011224f, density * 1.442695f, linear ? -inv : 0.0f, linear ? end * inv : 0.0f));
    m->SetVector(Str("_SceneFogKind"), VE::Vector4(float(mode), radialDistance ? 1.0f : 0.0f, 0, 0));
    // Pass 0 is for both fogs, 1 for distance alone and 2 for height alone. Neither being on was
    // dealt with by the early return.
    const int32_t pass = applyDistanceFog && applyHeightFog ? 0 : applyDistanceFog ? 1 : 2;
    FrustumQuadBlit(source, destination, m, pass);
}

bool SunShafts::ValidateResources()
{
    // The argument follows readDepth, the same switch that picks between the depth and sky passes
    // when rendering.
    VerifySupport(readDepth);
    shaftMaterial = GetEffectMaterial(shaftShader, shaftMaterial);
    borderClearMaterial = GetEffectMaterial(borderClearShader, borderClearMaterial);
    return FinishValidation();
}

void SunShafts::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    // Or-ing the bit in keeps whatever other depth modes are already set on the camera.
    if (readDepth)
        camera->set_depthTextureMode(VE::DepthTextureMode(int32_t(camera->get_depthTextureMode()) | 1));
    // A 1920 x 1080 source gives a mask of 960 x 540 at normal, 1920 x 1080 at high and 480 x 270
    // for any other value.
    const int32_t divider = shaftResolution == NormalResolution ? 2 : shaftResolution == HighResolution ? 1 : 4;
    // Without a living sun object the shafts start from the middle of the screen. Its z of 0
    // passes the later test for a sun behind the camera, so they are still drawn.
    const VE::Vector3 v = Alive(sunObject) ? camera->WorldToViewportPoint(sunObject->get_position()) : VE::Vector3(0.5f, 0.5f, 0);
    const int32_t w = source->get_width() / divider, h = source->get_height() / divider;
    Ref<VE::RenderTexture> l = Temporary(w, h);
    Ref<VE::Material> m = shaftMaterial;
    m->SetVector(Str("_RadialStep"), VE::Vector4(1, 1, 0, 0) * radialBlurRadius);
    m->SetVector(Str("_SunScreen"), VE::Vector4(v.x, v.y, v.z, shaftRadius));
    m->SetVector(Str("_BrightThreshold"), VE::Vector4(brightnessThreshold.r, brightnessThreshold.g, brightnessThreshold.b, brightnessThreshold.a));
    if (readDepth)
        BlitPass(Tex(source), l, m, 2);
    else
    {
        // Without depth, the skybox alone is drawn into a full-size target for pass 3 to read
        // beside the source. The target must be active before the clear, and can be released only
        // after the blit that samples it.
        Ref<VE::RenderTexture> sky = Temporary(source->get_width(), source->get_height(), 0,
                                               camera->get_hdr() ? VE::RenderTextureFormat(9) : kFormatDefault);
        VE::RenderTexture::set_active(sky);
        VE::GL::ClearWithSkybox(false, camera);
        m->SetTexture(Str("_SkyTex"), Tex(sky));
        BlitPass(Tex(source), l, m, 3);
        Release(sky);
    }
    // The border goes on after the mask is filled and before the first blur, so the blur passes
    // sample it along with the rest.
    DrawBorder(l, borderClearMaterial);

    // The clamp is written back to the field, so a setting of 10 becomes 4 and stays so, and 0
    // becomes 1.
    radialPasses = std::clamp(radialPasses, int32_t(1), int32_t(4));
    // The first blur takes a step of radius / 768, and later ones take growing multiples of 6 *
    // radius / 768. With radius 2.5 and two rounds the steps are about 0.0033, 0.0195, 0.0391 and
    // 0.0586.
    float ofs = radialBlurRadius * 0.0013020834f;
    m->SetVector(Str("_RadialStep"), VE::Vector4(ofs, ofs, 0, 0));
    m->SetVector(Str("_SunScreen"), VE::Vector4(v.x, v.y, v.z, shaftRadius));
    for (int32_t i = 0; i < radialPasses; ++i)
    {
        // Each round blurs twice, from l to t and back into a new l. A target is released once the
        // blit reading it has been issued, so the loop holds at most two, and the result is in l
        // when it ends.
        Ref<VE::RenderTexture> t = Temporary(l->get_width(), l->get_height());
        BlitPass(Tex(l), t, m, 1);
        Release(l);
        ofs = radialBlurRadius * float(2 * i + 1) * 6.0f / 768.0f;
        m->SetVector(Str("_RadialStep"), VE::Vector4(ofs, ofs, 0, 0));
        l = Temporary(w, h);
        BlitPass(Tex(t), l, m, 1);
        Release(t);
        ofs = radialBlurRadius * float(2 * i + 2) * 6.0f / 768.0f;
        m->SetVector(Str("_RadialStep"), VE::Vector4(ofs, ofs, 0, 0));
    }
    // A sun behind the camera casts no shafts.
    const VE::Color sun = v.z >= 0.0f ? shaftColor * shaftIntensity : VE::Color(0, 0, 0, 0);
    m->SetVector(Str("_ShaftColor"), VE::Vector4(sun.r, sun.g, sun.b, sun.a));
    m->SetTexture(Str("_Shafts"), Tex(l));
    // This blit runs even when the shaft colour is zero, because it is also what brings the source
    // to destination. Any blendMode other than ScreenShafts takes pass 4.
    BlitPass(Tex(source), destination, m, blendMode == ScreenShafts ? 0 : 4);
    Release(l);
}

namespace
{
// Names no field itself: the attribute goes to the member registered last, so the call must come
// straight after its Field.
template<typename T>
void Tooltip(ManagedClassBuilder<T>& c, const char* text)
{
    c.Attribute(ManagedClassOf<VE::TooltipAttribute>(),
                ManagedNew<VE::TooltipAttribute>(Ref<ManagedString>(ManagedStringNew(text))).Get());
}

ManagedClassRegistration<GlobalFog, PostEffectsBase> s_GlobalFog(
    kImageEffectsImageName, kImageEffectsNamespace, "GlobalFog", [](ManagedClassBuilder<GlobalFog>& c) {
        typedef GlobalFog G;
        EffectClass(c, "Image Effects/Rendering/Global Fog", true);
        c.Field("applyDistanceFog", &G::applyDistanceFog);
        Tooltip(c, "Apply distance-based fog?");
        c.Field("radialDistance", &G::radialDistance);
        Tooltip(c, "Distance fog is based on radial distance from camera when checked");
        c.Field("applyHeightFog", &G::applyHeightFog);
        Tooltip(c, "Apply height-based fog?");
        c.Field("fogHeight", &G::fogHeight);
        Tooltip(c, "Fog top Y coordinate");
        c.Field("heightFalloff", &G::heightFalloff)
            .Attribute(ManagedClassOf<VE::RangeAttribute>(), ManagedNew<VE::RangeAttribute>(0.001f, 10.0f).Get());
        c.Field("fogStartOffset", &G::fogStartOffset);
        Tooltip(c, "Push fog away from the camera by this amount");
        c.Field("fogShader", &G::fogShader)
            .Field("fogMaterial", &G::fogMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &G::ValidateResources)
            .Method("OnRenderImage", &G::OnRenderImage)
            .Attribute<VE::ImageEffectOpaque>()
            .Method("FrustumQuadBlit", &G::FrustumQuadBlit);
    });

ManagedClassRegistration<SunShafts, PostEffectsBase> s_SunShafts(
    kImageEffectsImageName, kImageEffectsNamespace, "SunShafts", [](ManagedClassBuilder<SunShafts>& c) {
        typedef SunShafts S;
        EffectClass(c, "Image Effects/Rendering/Sun Shafts", true);
        c.Field("shaftResolution", &S::shaftResolution)
            .Field("blendMode", &S::blendMode)
            .Field("sunObject", &S::sunObject)
            .Field("radialPasses", &S::radialPasses)
            .Field("shaftColor", &S::shaftColor)
            .Field("brightnessThreshold", &S::brightnessThreshold)
            .Field("radialBlurRadius", &S::radialBlurRadius)
            .Field("shaftIntensity", &S::shaftIntensity)
            .Field("shaftRadius", &S::shaftRadius)
            .Field("readDepth", &S::readDepth)
            .Field("shaftShader", &S::shaftShader)
            .Field("shaftMaterial", &S::shaftMaterial, kManagedFieldPrivate)
            .Field("borderClearShader", &S::borderClearShader)
            .Field("borderClearMaterial", &S::borderClearMaterial, kManagedFieldPrivate)
            .VirtualMethod("ValidateResources", &S::ValidateResources)
            .Method("OnRenderImage", &S::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(FogEffects)
