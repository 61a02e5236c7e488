// The image effects' two bases and the helpers every effect uses.
#include "ImageEffects/PostEffectsBase.h"

#include <algorithm>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Support checks, material creation and small object helpers behind the camera image effects. A
// frame enters through EnterRender, which calls ValidateResources by its virtual slot and copies
// the source through when the answer is false. Inside a validation VerifySupport has to come
// first, because it sets effectSupported back to true and would wipe out a failure recorded
// earlier by GetEffectMaterial; FinishValidation then reports and returns that flag.
// ImageEffectBase is the simpler path: one shader checked in Start and a material built on demand.
// The registrations at the end make both classes and their methods known to the managed side by
// name.
Ref<ManagedString> Str(const char* text) { return Ref<ManagedString>(ManagedStringNew(text)); }

std::string TextOf(Ref<ManagedString> text)
{
    // A null string and a failed conversion both give an empty result, so callers can join it into
    // messages without a test. The text is copied out before the local buffer goes.
    EngineString out;
    if (!text.Get() || !ManagedStringToUTF8(text.Get(), out))
        return std::string();
    return std::string(out.c_str());
}

// Tests the reference and not the object's life: an object that was destroyed but is still
// referenced goes to ToString.
std::string NameOf(Ref<VE::Object> object) { return object.Get() ? TextOf(object->ToString()) : std::string("null"); }

// Differs from a test of Get(): a reference to a destroyed object is still non-null, yet this
// answers false.
bool Alive(Ref<VE::Object> object) { return VE::Object::op_Implicit(object); }

void SetHideFlags(Ref<VE::Object> object, int32_t flags)
{
    if (Alive(object))
        object->set_hideFlags(VE::HideFlags(flags));
}

void DestroyIfAlive(Ref<VE::Object> object)
{
    if (Alive(object))
        VE::Object::DestroyImmediate(object);
}

Ref<VE::RenderTexture> Temporary(int32_t width, int32_t height, int32_t depth, VE::RenderTextureFormat format)
{
    // A stored width of 0 or -5 becomes 1 and 10000 becomes 8192; the same bounds hold for the
    // height.
    width = std::clamp(width, 1, kMaxTemporarySide);
    height = std::clamp(height, 1, kMaxTemporarySide);
    return VE::RenderTexture::GetTemporary(width, height, depth, format);
}

void Release(Ref<VE::RenderTexture>& texture)
{
    // The reference is emptied afterwards, so a second Release of the same variable does nothing
    // instead of handing the texture back twice.
    if (texture.Get())
        VE::RenderTexture::ReleaseTemporary(texture);
    texture = Ref<VE::RenderTexture>();
}

void ClearToBlack(Ref<VE::RenderTexture> target)
{
    // The target stays the active one on return; a caller that needs another must set it again.
    VE::RenderTexture::set_active(target);
    VE::GL::Clear(false, true, VE::Color(0, 0, 0, 0));
}

namespace
{
void LogText(const std::string& text) { VE::Debug::Log(Ref<ManagedObject>(Str(text.c_str()).Get())); }
void LogWarningText(const std::string& text) { VE::Debug::LogWarning(Ref<ManagedObject>(Str(text.c_str()).Get())); }
} // namespace

Ref<VE::Material> PostEffectsBase::GetEffectMaterial(Ref<VE::Shader> shader, Ref<VE::Material> material)
{
    // A missing shader switches the component off but leaves effectSupported as it was; an
    // unsupported shader goes through DisableEffect, which clears the flag too.
    if (!Alive(shader))
    {
        LogText("Missing shader in " + NameOf(this));
        set_enabled(false);
        return Ref<VE::Material>();
    }
    const bool supported = shader->get_isSupported();
    // The material is reused while it still belongs to this very shader. When another shader is
    // assigned, the comparison fails and a new material is made.
    if (supported && Alive(material) && material->get_shader().Get() == shader.Get())
        return material;
    if (!supported)
    {
        DisableEffect();
        LogText("The shader " + NameOf(shader) + " on effect " + NameOf(this) +
                " is not supported on this platform!");
        return Ref<VE::Material>();
    }
    Ref<VE::Material> made = ManagedNew<VE::Material>(shader);
    SetHideFlags(made, kEffectHideFlags);
    // A material that did not come to life is returned as an empty reference, so callers may test
    // Get() alone.
    return Alive(made) ? made : Ref<VE::Material>();
}

// Follows the same reuse rule as GetEffectMaterial, but a failure leaves the component enabled and
// the flags untouched. It suits optional materials, where the caller decides what an empty result
// means.
Ref<VE::Material> PostEffectsBase::CreatePlainMaterial(Ref<VE::Shader> shader, Ref<VE::Material> material)
{
    if (!Alive(shader))
    {
        LogText("Missing shader in " + NameOf(this));
        return Ref<VE::Material>();
    }
    const bool supported = shader->get_isSupported();
    if (supported && Alive(material) && material->get_shader().Get() == shader.Get())
        return material;
    if (!supported)
        return Ref<VE::Material>();
    Ref<VE::Material> made = ManagedNew<VE::Material>(shader);
    SetHideFlags(made, kEffectHideFlags);
    return Alive(made) ? made : Ref<VE::Material>();
}

void PostEffectsBase::OnEnable() { effectSupported = true; }

bool PostEffectsBase::VerifySupport() { return VerifySupport(false); }

bool PostEffectsBase::ValidateResources()
{
    LogWarningText("ValidateResources () for " + NameOf(this) + " should be overwritten.");
    return effectSupported;
}

void PostEffectsBase::Start() { CallValidateResources(this); }

bool PostEffectsBase::VerifySupport(bool needDepth)
{
    // Raised before the checks, so a call does not inherit the failure of an earlier one;
    // DisableEffect lowers it again below.
    effectSupported = true;
    hdrTexturesSupported = VE::SystemInfo::SupportsRenderTextureFormat(int32_t(kFormatHalf));
    computeSupported = VE::SystemInfo::get_graphicsShaderLevel() >= 50 && VE::SystemInfo::get_supportsComputeShaders();
    if (!VE::SystemInfo::get_supportsImageEffects() || !VE::SystemInfo::get_supportsRenderTextures())
    {
        DisableEffect();
        return false;
    }
    if (needDepth && !VE::SystemInfo::SupportsRenderTextureFormat(int32_t(kFormatDepth)))
    {
        DisableEffect();
        return false;
    }
    if (needDepth)
    {
        Ref<VE::Camera> camera = GetComponent<VE::Camera>();
        // The depth bit is added to what the camera already has: a mode of 2 becomes 3. Assigning
        // 1 would take away textures that other effects on the camera asked for.
        if (Alive(camera))
            camera->set_depthTextureMode(VE::DepthTextureMode(int32_t(camera->get_depthTextureMode()) | 1));
    }
    return true;
}

bool PostEffectsBase::VerifySupport(bool needDepth, bool needHdr)
{
    if (!VerifySupport(needDepth))
        return false;
    // hdrTexturesSupported was refreshed by the call above, so this test must follow it.
    if (needHdr && !hdrTexturesSupported)
    {
        DisableEffect();
        return false;
    }
    return true;
}

bool PostEffectsBase::SupportsCompute() { return computeSupported; }

void PostEffectsBase::ReportUnsupported()
{
    LogWarningText("The image effect " + NameOf(this) + " has been disabled as it's not supported on the current platform.");
}

void PostEffectsBase::DisableEffect()
{
    set_enabled(false);
    effectSupported = false;
}

void PostEffectsBase::DrawBorder(Ref<VE::RenderTexture> destination, Ref<VE::Material> material)
{
    DrawBorderQuads(destination, material);
}

bool PostEffectsBase::CallValidateResources(PostEffectsBase* effect)
{
    // Static, so the call object is built once and shared by later calls. The name must match the
    // one registered for the virtual method below.
    static ManagedVirtualCall<bool()> s_ValidateResources("ValidateResources");
    return s_ValidateResources(Ref<PostEffectsBase>(effect));
}

bool PostEffectsBase::EnterRender(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // On false the destination has already been written, so the caller has to return without
    // drawing.
    if (CallValidateResources(this))
        return true;
    VE::Graphics::Blit(Ref<VE::Texture>(source.Get()), destination);
    return false;
}

bool PostEffectsBase::FinishValidation()
{
    if (!effectSupported)
        ReportUnsupported();
    return effectSupported;
}

void DrawBorderQuads(Ref<VE::RenderTexture> destination, Ref<VE::Material> material)
{
    VE::RenderTexture::set_active(destination);
    VE::GL::PushMatrix();
    VE::GL::LoadOrtho();
    // For a 64 x 32 target w is 1/64 and h is 1/32. Without a destination both are 1, and each
    // quad then covers the whole unit square.
    const float w = 1.0f / float(std::max(destination.Get() ? destination->get_width() : 1, 1));
    const float h = 1.0f / float(std::max(destination.Get() ? destination->get_height() : 1, 1));
    // Each row holds x from, x to, y from, y to: left, right, bottom and top edge. The quads
    // overlap in the corners.
    const float quads[4][4] = {{0, w, 0, 1}, {1 - w, 1, 0, 1}, {0, 1, 0, h}, {0, 1, 1 - h, 1}};
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        VE::GL::Begin(VE::GL::QUADS);
        for (const float* q : quads)
        {
            // The texture's v runs against y: the lower edge of a quad gets 1 and the upper edge
            // 0.
            VE::GL::TexCoord2(0, 1);
            VE::GL::Vertex3(q[0], q[2], 0.1f);
            VE::GL::TexCoord2(1, 1);
            VE::GL::Vertex3(q[1], q[2], 0.1f);
            VE::GL::TexCoord2(1, 0);
            VE::GL::Vertex3(q[1], q[3], 0.1f);
            VE::GL::TexCoord2(0, 0);
            VE::GL::Vertex3(q[0], q[3], 0.1f);
        }
        VE::GL::End();
    }
    VE::GL::PopMatrix();
}

void ImageEffectBase::Start()
{
    if (!VE::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    if (!Alive(shader) || !shader->get_isSupported())
        set_enabled(false);
}

Ref<VE::Material> ImageEffectBase::get_material()
{
    // After OnDisable the cache still refers to a destroyed material; testing for life makes the
    // next use build a new one.
    if (!Alive(materialCache))
    {
        materialCache = ManagedNew<VE::Material>(shader);
        SetHideFlags(materialCache, kEffectHiddenFlags);
    }
    return materialCache;
}

void ImageEffectBase::OnDisable() { DestroyIfAlive(materialCache); }

namespace
{
// VerifySupport has three overloads, so its address is ambiguous until a cast to one of these
// types picks one.
typedef bool (PostEffectsBase::*VerifyWith)(bool);
typedef bool (PostEffectsBase::*VerifyWithBoth)(bool, bool);
typedef bool (PostEffectsBase::*VerifyPlain)();

ManagedClassRegistration<PostEffectsBase, VE::MonoBehaviour> s_PostEffectsBase(
    kImageEffectsImageName, kImageEffectsNamespace, "PostEffectsBase", [](ManagedClassBuilder<PostEffectsBase>& c) {
        c.Attribute<VE::ExecuteInEditMode>();
        RequireCamera(c);
        c.Field("hdrTexturesSupported", &PostEffectsBase::hdrTexturesSupported, kManagedFieldFamily)
            .Field("computeSupported", &PostEffectsBase::computeSupported, kManagedFieldFamily)
            .Field("effectSupported", &PostEffectsBase::effectSupported, kManagedFieldFamily)
            .Method("GetEffectMaterial", &PostEffectsBase::GetEffectMaterial)
            .Method("CreatePlainMaterial", &PostEffectsBase::CreatePlainMaterial)
            .Method("OnEnable", &PostEffectsBase::OnEnable)
            .Method("VerifySupport", static_cast<VerifyPlain>(&PostEffectsBase::VerifySupport))
            .VirtualMethod("ValidateResources", &PostEffectsBase::ValidateResources)
            .Method("Start", &PostEffectsBase::Start)
            .Method("VerifySupport", static_cast<VerifyWith>(&PostEffectsBase::VerifySupport))
            .Method("VerifySupport", static_cast<VerifyWithBoth>(&PostEffectsBase::VerifySupport))
            .Method("SupportsCompute", &PostEffectsBase::SupportsCompute)
            .Method("ReportUnsupported", &PostEffectsBase::ReportUnsupported)
            .Method("DisableEffect", &PostEffectsBase::DisableEffect)
            .Method("DrawBorder", &PostEffectsBase::DrawBorder);
    });

ManagedClassRegistration<ImageEffectBase, VE::MonoBehaviour> s_ImageEffectBase(
    kImageEffectsImageName, kImageEffectsNamespace, "ImageEffectBase", [](ManagedClassBuilder<ImageEffectBase>& c) {
        RequireCamera(c);
        Menu(c, "");
        // The cached material is kept out of serialization, as it can be rebuilt from the shader.
        c.Field("shader", &ImageEffectBase::shader)
            .Field("materialCache", &ImageEffectBase::materialCache, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .VirtualMethod("Start", &ImageEffectBase::Start)
            .Method("get_material", &ImageEffectBase::get_material)
            .VirtualMethod("OnDisable", &ImageEffectBase::OnDisable);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(PostEffectsBase)
