// Edge detection and antialiasing.
#include "ImageEffects/EdgeEffects.h"

#include <algorithm>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Adds the bit for the texture the chosen mode samples, 2 for depth with normals and 1 for depth
// alone. The bits are or-ed in, so requests by other effects on the same camera survive: a camera
// at 1 goes to 3 for a normals mode. The colour mode asks for nothing, and no mode takes a bit
// away again.
void EdgeDetection::RequestDepthTextures()
{
    Ref<VE::Camera> camera = GetComponent<VE::Camera>();
    if (!Alive(camera))
        return;
    const int32_t mode = int32_t(camera->get_depthTextureMode());
    if (detectMode == DepthNormalsPass0 || detectMode == DepthNormalsPass1)
        camera->set_depthTextureMode(VE::DepthTextureMode(mode | 2));
    else if (detectMode == DepthPass2 || detectMode == DepthPass3)
        camera->set_depthTextureMode(VE::DepthTextureMode(mode | 1));
}

// Records the starting mode so that the first ValidateResources does not take it for a change;
// OnEnable makes the request for that mode itself.
void EdgeDetection::Start() { appliedMode = detectMode; }

void EdgeDetection::OnEnable() { RequestDepthTextures(); }

// Besides preparing the material, this notices a detectMode changed while running, by comparing it
// with appliedMode, and asks the camera for the texture the new mode needs.
bool EdgeDetection::ValidateResources()
{
    VerifySupport(true);
    edgeMaterial = GetEffectMaterial(edgeShader, edgeMaterial);
    if (detectMode != appliedMode)
        RequestDepthTextures();
    // Has to follow the comparison above; stored earlier, it would hide the change and the new
    // mode could sample a texture nobody requested.
    appliedMode = detectMode;
    return FinishValidation();
}

// The uniforms are set again on each drawn frame, so field changes made by scripts or in the
// inspector show in the next picture.
void EdgeDetection::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    Ref<VE::Material> m = edgeMaterial;
    // The shader reads x as the depth sensitivity and y as the normal sensitivity.
    m->SetVector(Str("_Sensitivity"), VE::Vector4(depthSensitivity, normalSensitivity, 1.0f, normalSensitivity));
    m->SetFloat(Str("_BackgroundFade"), backgroundFade);
    m->SetFloat(Str("_SampleDistance"), sampleDistance);
    m->SetVector(Str("_BackgroundColor"), VE::Vector4(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a));
    m->SetFloat(Str("_Exponent"), edgeExponent);
    m->SetFloat(Str("_Threshold"), luminanceThreshold);
    // The stored mode is the pass; one outside the five names none of them.
    BlitPass(Tex(source), destination, m, std::clamp(detectMode, int32_t(DepthNormalsPass0), int32_t(ColourPass4)));
}

// Maps a mode to the material with the same number. A number outside 0 to 6 gives a null
// reference, so a caller has to check the result before using it.
Ref<VE::Material> Antialiasing::CurrentMaterial()
{
    switch (aaMode)
    {
    case 0: return aaMaterial0;
    case 1: return aaMaterial1;
    case 2: return aaMaterial2;
    case 3: return aaMaterial3;
    case 4: return aaMaterial4;
    case 5: return aaMaterial5;
    case 6: return aaMaterial6;
    default: return Ref<VE::Material>();
    }
}

// Prepares the materials of all seven filters and not just the current one, so that a change of
// aaMode finds its material ready in the same frame.
bool Antialiasing::ValidateResources()
{
    VerifySupport(false);
    aaMaterial2 = CreatePlainMaterial(aaShader2, aaMaterial2);
    aaMaterial3 = CreatePlainMaterial(aaShader3, aaMaterial3);
    aaMaterial0 = CreatePlainMaterial(aaShader0, aaMaterial0);
    aaMaterial1 = CreatePlainMaterial(aaShader1, aaMaterial1);
    aaMaterial4 = CreatePlainMaterial(aaShader4, aaMaterial4);
    aaMaterial5 = CreatePlainMaterial(aaShader5, aaMaterial5);
    aaMaterial6 = CreatePlainMaterial(aaShader6, aaMaterial6);
    // Only the shader of mode 5 decides; a missing one counts as unsupported.
    if (Alive(aaShader5) && aaShader5->get_isSupported())
        return effectSupported;
    // Reached when aaShader5 is missing or unsupported, even if aaMode selects a different filter
    // whose own shader would run.
    DisableEffect();
    ReportUnsupported();
    return effectSupported;
}

// Each filter branch also requires its material to be alive. When that fails, or aaMode is outside
// 0 to 6, control falls through to the final plain copy, so the destination still receives the
// picture.
void Antialiasing::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!CallValidateResources(this))
    {
        // Validation failed, but the frame must go on: without this copy the destination would be
        // left undrawn.
        BlitCopy(Tex(source), destination);
        return;
    }
    if (aaMode == EdgeThresholdFilter && Alive(aaMaterial1))
    {
        // These three feed the uniforms of the EdgeThreshold body. It halves the sharpness, so the
        // default 4 becomes 2 and half of the neighbours' average is mixed in; a sharpness of 2 or
        // less gives the full average.
        aaMaterial1->SetFloat(Str("_EdgeFloor"), minEdgeThreshold);
        aaMaterial1->SetFloat(Str("_EdgeRatio"), relativeEdgeThreshold);
        aaMaterial1->SetFloat(Str("_Sharpness"), sharpness);
        BlitAll(Tex(source), destination, aaMaterial1);
    }
    else if (aaMode == PlainFilterB && Alive(aaMaterial3))
        BlitAll(Tex(source), destination, aaMaterial3);
    else if (aaMode == AnisotropicFilter && Alive(aaMaterial2))
    {
        // The level belongs to the source texture and not to the blit, so it is raised just for
        // this draw. Afterwards it is set to 0, whatever it was before.
        source->set_anisoLevel(4);
        BlitAll(Tex(source), destination, aaMaterial2);
        source->set_anisoLevel(0);
    }
    else if (aaMode == PlainFilterA && Alive(aaMaterial0))
        BlitAll(Tex(source), destination, aaMaterial0);
    else if (aaMode == PlainFilterC && Alive(aaMaterial5))
        BlitAll(Tex(source), destination, aaMaterial5);
    else if (aaMode == TwoPassFilter && Alive(aaMaterial6))
    {
        source->set_anisoLevel(0);
        // The first pass needs a target of its own, because a pass cannot sample the texture it is
        // drawing into. It has the source's size, so the neighbour offsets of the second pass
        // still mean one source pixel.
        Ref<VE::RenderTexture> t = Temporary(source->get_width(), source->get_height());
        BlitPass(Tex(source), t, aaMaterial6, 0);
        BlitPass(Tex(t), destination, aaMaterial6, sharpVariant ? 2 : 1);
        // Only after the last blit that reads it; once released, the temporary may be handed out
        // again.
        Release(t);
    }
    else if (aaMode == OffsetBlurFilter && Alive(aaMaterial4))
    {
        source->set_anisoLevel(0);
        // Both uniforms are set whichever pass follows: pass 0 takes its reach from _OffsetScale,
        // pass 1 from _BlurRadius.
        aaMaterial4->SetFloat(Str("_OffsetScale"), sampleOffset);
        aaMaterial4->SetFloat(Str("_BlurRadius"), filterRadius);
        BlitPass(Tex(source), destination, aaMaterial4, alternatePass ? 1 : 0);
    }
    else
        BlitCopy(Tex(source), destination);
}

namespace
{
// The strings are the names the managed side sees, independent of the C++ member names, so
// renaming a member here does not rename the field. appliedMode is not serialized: a loaded object
// begins with the class default until Start copies detectMode into it.
ManagedClassRegistration<EdgeDetection, PostEffectsBase> s_EdgeDetection(
    kImageEffectsImageName, kImageEffectsNamespace, "EdgeDetection", [](ManagedClassBuilder<EdgeDetection>& c) {
        typedef EdgeDetection E;
        EffectClass(c, "Image Effects/Edge Detection/Edge Detection", true);
        c.Field("detectMode", &E::detectMode)
            .Field("depthSensitivity", &E::depthSensitivity)
            .Field("normalSensitivity", &E::normalSensitivity)
            .Field("luminanceThreshold", &E::luminanceThreshold)
            .Field("edgeExponent", &E::edgeExponent)
            .Field("sampleDistance", &E::sampleDistance)
            .Field("backgroundFade", &E::backgroundFade)
            .Field("backgroundColor", &E::backgroundColor)
            .Field("edgeShader", &E::edgeShader)
            .Field("edgeMaterial", &E::edgeMaterial, kManagedFieldPrivate)
            .Field("appliedMode", &E::appliedMode, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .VirtualMethod("ValidateResources", &E::ValidateResources)
            .Method("Start", &E::Start)
            .Method("RequestDepthTextures", &E::RequestDepthTextures)
            .Method("OnEnable", &E::OnEnable)
            .Method("OnRenderImage", &E::OnRenderImage)
            .Attribute<VE::ImageEffectOpaque>();
    });

// The shaders are registered as ordinary fields, to be assigned from outside, while the materials
// made from them are private. The strings and member pointers are paired by hand, so a number has
// to match on both sides of a line.
ManagedClassRegistration<Antialiasing, PostEffectsBase> s_Antialiasing(
    kImageEffectsImageName, kImageEffectsNamespace, "Antialiasing", [](ManagedClassBuilder<Antialiasing>& c) {
        typedef Antialiasing A;
        EffectClass(c, "Image Effects/Other/Antialiasing", true);
        c.Field("aaMode", &A::aaMode)
            .Field("alternatePass", &A::alternatePass)
            .Field("sampleOffset", &A::sampleOffset)
            .Field("filterRadius", &A::filterRadius)
            .Field("minEdgeThreshold", &A::minEdgeThreshold)
            .Field("relativeEdgeThreshold", &A::relativeEdgeThreshold)
            .Field("sharpness", &A::sharpness)
            .Field("sharpVariant", &A::sharpVariant)
            .Field("aaShader5", &A::aaShader5)
            .Field("aaMaterial5", &A::aaMaterial5, kManagedFieldPrivate)
            .Field("aaShader6", &A::aaShader6)
            .Field("aaMaterial6", &A::aaMaterial6, kManagedFieldPrivate)
            .Field("aaShader4", &A::aaShader4)
            .Field("aaMaterial4", &A::aaMaterial4, kManagedFieldPrivate)
            .Field("aaShader2", &A::aaShader2)
            .Field("aaMaterial2", &A::aaMaterial2, kManagedFieldPrivate)
            .Field("aaShader3", &A::aaShader3)
            .Field("aaMaterial3", &A::aaMaterial3, kManagedFieldPrivate)
            .Field("aaShader0", &A::aaShader0)
            .Field("aaMaterial0", &A::aaMaterial0, kManagedFieldPrivate)
            .Field("aaShader1", &A::aaShader1)
            .Field("aaMaterial1", &A::aaMaterial1, kManagedFieldPrivate)
            .Method("CurrentMaterial", &A::CurrentMaterial)
            .VirtualMethod("ValidateResources", &A::ValidateResources)
            .Method("OnRenderImage", &A::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(EdgeEffects)
