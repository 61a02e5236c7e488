/*
 * Holds a scene's fog, ambient, halo and reflection settings and pushes them to the places that
 * rendering reads: builtin shader vectors, global textures, fog keywords and the reflection probe
 * manager. Changing a field alone has no effect there; Awake applies most of the state, and
 * SetUseFog reapplies the fog after its change. The fog last applied is kept in one file-wide
 * value, shared by all instances and read by GetAppliedFog and the scene fog callback. Transfer
 * stores the fields and upgrades data of older versions.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

VELTO_IMPLEMENT_CLASS(RenderSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFER(RenderSettings)

namespace
{
// One value for the whole process: the last ApplyFog wins, whichever RenderSettings object ran it.
FogValues g_AppliedFog;
RenderSettingsResourceLookup g_ResourceLookup = nullptr;

bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

float Corrected(float x)
{
    return IsLinear() ? GammaToLinearSpace(x) : x;
}

// The intensity is multiplied in before the colour space conversion. In linear space 0.5 at
// intensity 2 becomes the converted value of 1.0, not twice the converted value of 0.5. Alpha is
// scaled but not converted.
ColorRGBA CorrectedScaled(const ColorRGBA& c, float intensity)
{
    return ColorRGBA(Corrected(intensity * c.r), Corrected(intensity * c.g), Corrected(intensity * c.b),
                     intensity * c.a);
}

// Reads the applied value at the time of the call, so a callback registered once keeps reporting
// the current mode.
int SceneFogMode()
{
    return g_AppliedFog.mode;
}

// Does nothing when there is no device or the name is not a builtin vector, so callers can run
// before graphics are set up.
void SetBuiltinVector(const char* name, const Vector4f& value)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    int index = -1;
    if (device && FindBuiltinVectorParam(name, &index))
        device->GetBuiltinParamValues().SetVectorParam(index, value);
}

Vector4f ToVector(const ColorRGBA& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    if (Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties)
        globals->SetTexture(FastPropertyName(name), texture);
}
} // namespace

// The reference is to the shared value, so its contents change with the next ApplyFog; copy it to
// keep a snapshot.
const FogValues& RenderSettings::GetAppliedFog()
{
    return g_AppliedFog;
}

// Sets the fields only. Nothing reaches the device or the shaders until Awake or one of the apply
// methods runs.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBA(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBA(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = 0;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Keeps the linear range from being empty or reversed: start 300 with end 100 gives end
    // 300.01. ApplyFog divides by this difference.
    m_LinearFogEnd = std::max(m_LinearFogEnd, m_LinearFogStart + 0.01f);
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    // The fallback is fetched only if the stored cookie does not resolve to a Texture2D. Without a
    // lookup, or if the lookup finds nothing, the reference becomes id 0 and GetSpotCookie keeps
    // returning null.
    if (GetSpotCookie() == nullptr)
    {
        Object* soft = g_ResourceLookup ? g_ResourceLookup(Texture2D::kClassID, "Soft.psd") : nullptr;
        m_SpotCookie = PPtr<Texture2DRef>(soft ? soft->GetInstanceID() : 0);
    }
    UpdateFinalAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DisableLights(0);
    // When the lowest bit of awakeMode is set, the lights are left as they are.
    if ((awakeMode & 1) == 0)
        RefreshLights();
    ApplyDefaultReflection();
}

// A halo reference that is unset, no longer resolves or names something other than a texture falls
// back to the builtin one.
void RenderSettings::ApplyHaloTexture() const
{
    Object* halo = PPtr<Object>(m_HaloTexture.GetInstanceID()).Get();
    Texture* texture = halo && halo->IsDerivedFrom(Texture::kClassID) ? static_cast<Texture*>(halo) : nullptr;
    SetGlobalTexture("_HaloFalloff", texture ? texture : FindBuiltinTexture("VeltoHalo"));
}

void RenderSettings::RefreshLights() const
{
    std::vector<Object*> lights;
    Object::FindObjectsOfType(Light::kClassID, &lights, false);
    for (Object* light : lights)
    {
        static_cast<Light*>(light)->SetupLightTexture();
        static_cast<Light*>(light)->SetupHalo();
        static_cast<Light*>(light)->SetupFlare();
    }
}

// An m_Sun that does not resolve to a Light is treated as unset, and the light manager's main
// directional light is used.
Light* RenderSettings::GetSunLight() const
{
    Object* sun = PPtr<Object>(m_Sun.GetInstanceID()).Get();
    if (sun && sun->IsDerivedFrom(Light::kClassID))
        return static_cast<Light*>(sun);
    return GetLightManager().FindMainDirectionalLight(false);
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    // Resolved as a plain Object and checked by class before the cast, so an id that belongs to
    // another type gives null instead of a wrongly typed pointer.
    Object* cookie = PPtr<Object>(m_SpotCookie.GetInstanceID()).Get();
    return cookie && cookie->IsDerivedFrom(Texture2D::kClassID) ? static_cast<Texture2D*>(cookie) : nullptr;
}

// The device's own ambient is half the sky colour, while the three shader vectors carry their
// colours at full strength. The ambient mode plays no part here.
void RenderSettings::SetupAmbient() const
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        const Vector4f ambient = GetDeviceAmbient();
        const float a[4] = {ambient.x, ambient.y, ambient.z, ambient.w};
        device->SetAmbient(a);
    }
    SetBuiltinVector("velto_AmbientSky", ToVector(CorrectedScaled(m_AmbientSkyColor, m_AmbientIntensity)));
    SetBuiltinVector("velto_AmbientEquator", ToVector(CorrectedScaled(m_AmbientEquatorColor, m_AmbientIntensity)));
    SetBuiltinVector("velto_AmbientGround", ToVector(CorrectedScaled(m_AmbientGroundColor, m_AmbientIntensity)));
}

void RenderSettings::ApplyDefaultReflection()
{
    // Any mode other than 0 selects the custom cubemap. If the chosen reference is not valid, id 0
    // is passed on, and the other cubemap is not tried.
    const PPtr<CubemapReference>& cubemap = m_DefaultReflectionMode != 0 ? m_CustomReflection : m_GeneratedSkyboxReflection;
    GetReflectionProbeManager().SetDefaultTexture(cubemap.IsValid() ? cubemap.GetInstanceID() : 0,
                                                  m_ReflectionIntensity);
}

// Rebuilds m_FinalAmbientProbe from one of two sources: the stored ambient probe scaled by the
// intensity, or a gradient made from the three ambient colours. It has to run again after a change
// to the mode, colours, intensity, skybox or colour space.
void RenderSettings::UpdateFinalAmbientProbe()
{
    float I = m_AmbientIntensity;
    SphericalHarmonicsL2& probe = m_FinalAmbientProbe;
    // Mode 0 uses the stored probe only while a skybox material is set; without one it falls
    // through to the flat colour below.
    if (m_AmbientMode == 4 || (m_AmbientMode == 0 && m_SkyboxMaterial.IsValid()))
    {
        probe.Clear();
        // There is one stored probe for each colour space. The intensity is converted to match,
        // because it scales the probe's values directly.
        probe.AddWeighted(IsLinear() ? m_AmbientProbe.value : m_AmbientProbeInGamma.value,
                          IsLinear() ? GammaToLinearSpace(I) : I);
        return;
    }
    ColorRGBA sky = CorrectedScaled(m_AmbientSkyColor, I);
    ColorRGBA equator = CorrectedScaled(m_AmbientEquatorColor, I);
    ColorRGBA ground = CorrectedScaled(m_AmbientGroundColor, I);
    // With all three colours equal, both directional terms below become zero and the sky colour
    // alone remains.
    if (m_AmbientMode == 0 || m_AmbientMode == 3)
        equator = ground = sky;
    probe.Clear();
    // The equator colour is the base from every direction, and the poles add their difference to
    // it. With the default red values in gamma space, 0.212, 0.114 and 0.047, the base is 0.114,
    // with +0.098 from above and -0.067 from below; negative light is intended to darken.
    probe.AddAmbientLight(equator);
    probe.AddDirectionalLight(Vector3f(0, 1, 0), sky - equator);
    probe.AddDirectionalLight(Vector3f(0, -1, 0), ground - equator);
}

void RenderSettings::ApplyFog()
{
    FogValues fog;
    // Mode 0 stands for no fog. The distance and density values then keep the defaults of
    // FogValues, so the vectors sent below do not carry leftovers of earlier fog.
    fog.mode = m_Fog ? m_FogMode : 0;
    if (fog.mode != 0)
    {
        fog.start = m_LinearFogStart;
        fog.end = m_LinearFogEnd;
        fog.density = m_FogDensity;
        fog.params.x = fog.density * 1.2011224f;
        fog.params.y = fog.density * 1.442695f;
        // The difference is tested again although CheckConsistency keeps a gap: at a start of
        // 1000000 a float cannot hold the added 0.01, so both ends can still be equal.
        if (fog.mode == 1 && std::fabs(fog.end - fog.start) > 0.0001f)
        {
            // Makes z * distance + w fall from 1 at the start to 0 at the end. For 100 to 300, z
            // is -0.005 and w is 1.5, so distance 200 gives 0.5.
            fog.params.z = -1.0f / (fog.end - fog.start);
            fog.params.w = fog.end / (fog.end - fog.start);
        }
    }
    fog.color = ColorRGBA(Corrected(m_FogColor.r), Corrected(m_FogColor.g), Corrected(m_FogColor.b), m_FogColor.a);
    g_AppliedFog = fog;
    SetBuiltinVector("velto_FogStart", Vector4f(fog.start, fog.start, fog.start, fog.start));
    SetBuiltinVector("velto_FogEnd", Vector4f(fog.end, fog.end, fog.end, fog.end));
    SetBuiltinVector("velto_FogDensity", Vector4f(fog.density, fog.density, fog.density, fog.density));
    SetBuiltinVector("velto_FogParams", fog.params);
    SetBuiltinVector("velto_FogColor", ToVector(fog.color));

    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    // All three are cleared first, so a change of mode or switching fog off leaves no earlier
    // keyword enabled.
    keywords.Disable(kKeywordFogLinear);
    keywords.Disable(kKeywordFogExp);
    keywords.Disable(kKeywordFogExp2);
    // Modes 1 to 3 are turned into keyword numbers by offset, so the three fog keywords must stay
    // consecutive and in mode order. Any other mode enables none.
    if (fog.mode >= 1 && fog.mode <= 3)
        keywords.Enable(kKeywordFogLinear + fog.mode - 1);
    SetSceneFogModeFunction(&SceneFogMode);
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

Vector4f RenderSettings::GetDeviceAmbient() const
{
    ColorRGBA c = CorrectedScaled(m_AmbientSkyColor, m_AmbientIntensity);
    return Vector4f(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f);
}

// Returns 0 for no fog and approaches 1 with distance. At density 0.01 and distance 100, d is 1
// and the factor is 1 - 1/e, about 0.63.
float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    float d = m_FogDensity * distance;
    return 1.0f - std::exp(-(d * d));
}

// The same function serves reading, writing and type description, so the order of the fields and
// the Align calls are part of the stored layout. A change to that layout needs a higher version
// and an upgrade step below.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", 0x800);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_AmbientProbeInGamma, "m_AmbientProbeInGamma");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", 0x800);
    transfer.Transfer(m_Sun, "m_Sun");
    if (transfer.IsConvertingRead())
    {
        // The upgrade steps run from oldest to newest and build on one another: data of version 1
        // passes through all of them, and the mode 3 set here is what the later steps see.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Starts from the sky colour, so it has a defined value even if the read leaves it
            // untouched.
            ColorRGBA ambient = m_AmbientSkyColor;
            transfer.Transfer(ambient, "m_AmbientLight");
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = 3;
        }
        if (transfer.IsVersionSmallerOrEqual(2))
            m_AmbientProbeInGamma = m_AmbientProbe;
        // UpdateFinalAmbientProbe takes the flat colour of mode 3 from the sky field, so the
        // equator colour is moved there. For version 1 data the two are already equal.
        if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == 3)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // UpdateFinalAmbientProbe converts the intensity from gamma to linear for the stored
            // probe. Converting the old value the other way here makes that round trip return the
            // old strength.
            if (m_AmbientMode != 1 && IsLinear())
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
    }
}

// Awake reads the lookup when it needs a cookie, so one installed later has no effect until the
// next Awake.
void SetRenderSettingsResourceLookup(RenderSettingsResourceLookup lookup)
{
    g_ResourceLookup = lookup;
}

// The cast is unchecked: the slot must hold a RenderSettings object.
RenderSettings* GetRenderSettings()
{
    return static_cast<RenderSettings*>(GetManagerByIndexPtr(kRenderSettingsSlot));
}

namespace
{
// Maps old field names to the ones Transfer asks for. The first feeds the version 1 step, which
// reads m_AmbientLight.
void InitializeRenderSettingsClass()
{
    RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterRenamedField("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
}

// The probe manager's render textures go while the object system still stands.
void CleanupRenderSettingsClass()
{
    GetReflectionProbeManager().ReleaseRealtimeResources();
}
} // namespace

void RegisterClass_RenderSettings()
{
    Object::RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClass,
                                   &InitializeRenderSettingsClass, nullptr, &CleanupRenderSettingsClass);
}
