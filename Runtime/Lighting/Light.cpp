/*
 * Derives what the lighting passes read from a light's stored settings and keeps its halo and
 * flare records in step. Awake, AddToManager and TransformChanged cache the transform, and Precalc
 * works out the final colour, spot cone, texture and keyword, then refreshes both records.
 * AddToManager refreshes the records but not the colour or cone, so it relies on an earlier
 * Precalc. The ID list and the two hook tables are shared by all lights.
 */
#include "Runtime/Lighting/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/LightHaloFlareHooks.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/ShaderKeywords.h"

VELTO_IMPLEMENT_CLASS(Light)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Light)

namespace
{
std::vector<int32_t> g_Lights;
const int kCubemapClassID = 89;
LightHaloHooks g_HaloHooks;
LightFlareHooks g_FlareHooks;
// Lights ignore the layers 1 and 2 (transparent effects and raycast-ignoring objects) when they
// test whether their flare is hidden.
const uint32_t kFlareIgnoredLayers = 6;
} // namespace

void SetLightHaloHooks(const LightHaloHooks& hooks)
{
    g_HaloHooks = hooks;
}

void SetLightFlareHooks(const LightFlareHooks& hooks)
{
    g_FlareHooks = hooks;
}

const LightHaloHooks& GetLightHaloHooks()
{
    return g_HaloHooks;
}

const LightFlareHooks& GetLightFlareHooks()
{
    return g_FlareHooks;
}

const std::vector<int32_t>& GetActiveLights()
{
    return g_Lights;
}

float LightAttenuationFactor(float range)
{
    return 25.0f / (range * range);
}

void Light::Reset()
{
    Super::Reset();
    m_Type = kPoint;
    m_Color = ColorRGBA(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_DrawHalo = false;
    m_RenderMode = 0;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = 4;
    m_BounceIntensity = 1.0f;
    // Reset does not run Precalc, so the cone values are written out to match the 30 degree angle:
    // half of it is 15, whose cotangent is 3.7320508 and whose inverse cosine is 1.0352762.
    // Another default angle needs other values here.
    m_SpotCotangent = 3.7320508f;
    m_SpotInverseCosine = 1.0352762f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Object* cookie = PPtr<Object>(m_Cookie.GetInstanceID()).Get())
    {
        bool cube = cookie->GetClassID() == kCubemapClassID;
        // Point lights need a cubemap and the other types must not have one. A point light with a
        // flat texture gives true != false and loses its cookie, as does a spot light with a
        // cubemap.
        if ((m_Type == kPoint) != cube)
            m_Cookie = PPtr<CookieTextureReference>();
        else if (m_Type == kSpot && cookie->IsDerivedFrom(Texture::kClassID))
        {
            Texture* t = static_cast<Texture*>(cookie);
            if (t->GetDataWidth() != t->GetDataHeight())
            {
                ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
                m_Cookie = PPtr<CookieTextureReference>();
            }
        }
    }
    m_Type = std::clamp(m_Type, 0, 3);
    // Accepts just 1, 2 and 4. The first test turns away 0 and 8, whose low three bits are clear;
    // the second turns away mixtures such as 3, where 3 & 2 is not 0.
    uint32_t bits = (uint32_t)m_Lightmapping;
    if ((bits & 7u) == 0 || (bits & (bits - 1)) != 0)
        m_Lightmapping = 4;
    m_Range = std::max(m_Range, 0.0f);
    // Half the angle stays between 0.5 and 89.5 degrees, so neither the sine nor the cosine that
    // Precalc divides by can be zero.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
}

void Light::CacheTransform()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go ? go->FindTransform() : nullptr;
    if (!t)
        return;
    m_WorldToLight = t->GetWorldToLocalMatrixNoScale();
    InvertMatrix4x4General3D(m_WorldToLight, m_LightToWorld);
    m_WorldPosition = t->GetPosition();
}

void Light::CleanupOnDestroy()
{
    m_CommandBuffers.ClearAll();
    Super::CleanupOnDestroy();
}

void Light::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if ((awakeMode & 1) == 0 && GetEnabled() && IsActive())
        CacheTransform();
    Precalc();
}

// A second call without a removal leaves the ID list alone but moves the light to the end of the
// manager's list, since AddLight unlinks it first.
void Light::AddToManager()
{
    CacheTransform();
    if (!m_InManager)
        g_Lights.push_back(GetInstanceID());
    m_InManager = true;
    GetLightManager().AddLight(this);
    SetupHalo();
    SetupFlare();
}

// Releases the records directly instead of through SetupHalo and SetupFlare, so they go whatever
// the enabled state reports at this moment.
void Light::RemoveFromManager()
{
    if (m_InManager)
        g_Lights.erase(std::remove(g_Lights.begin(), g_Lights.end(), GetInstanceID()), g_Lights.end());
    m_InManager = false;
    if (IsInList())
        GetLightManager().RemoveLight(this);
    ReleaseHalo();
    ReleaseFlare();
}

// Moves made outside the manager are ignored, as AddToManager reads the transform again. Precalc
// carries the new position to the halo and flare.
void Light::TransformChanged()
{
    if (m_InManager)
    {
        CacheTransform();
        Precalc();
    }
}

// Call this after changing the colour, intensity, spot angle, type or cookie: those fields are
// public and writing them updates nothing by itself.
void Light::Precalc()
{
    bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Intensity is multiplied in before the conversion, so in linear space the curve acts on the
    // product and not on the colour alone. Alpha is scaled by the intensity but not converted.
    float r = m_Color.r * m_Intensity, g = m_Color.g * m_Intensity, b = m_Color.b * m_Intensity;
    if (linear)
    {
        r = GammaToLinearSpace(r);
        g = GammaToLinearSpace(g);
        b = GammaToLinearSpace(b);
    }
    m_FinalColor = ColorRGBA(r, g, b, m_Intensity * m_Color.a);
    float h = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    m_SpotCotangent = std::cos(h) / std::sin(h);
    m_SpotInverseCosine = 1.0f / std::cos(h);
    SetupLightTexture();
    SetupHalo();
    SetupFlare();
}

// The handle is cleared even when no delete function is set, so a second call does nothing.
void Light::ReleaseHalo()
{
    if (m_HaloHandle != 0 && g_HaloHooks.deleteHalo)
        g_HaloHooks.deleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
}

// Unset is -1 here, not 0 as for halos, so 0 counts as a real flare handle.
void Light::ReleaseFlare()
{
    if (m_FlareHandle != -1 && g_FlareHooks.deleteFlare)
        g_FlareHooks.deleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::SetupHalo()
{
    GameObject* go = GetGameObjectPtr();
    if (m_DrawHalo && go && IsActive() && GetEnabled())
    {
        RenderSettings* settings = GetRenderSettings();
        const float strength = settings ? settings->m_HaloStrength : 0.5f;
        if (m_HaloHandle == 0 && g_HaloHooks.addHalo)
            m_HaloHandle = g_HaloHooks.addHalo();
        if (m_HaloHandle == 0)
            return;
        // The strength goes through the gamma curve for the colour but is used as it is for the
        // size: strength 0.5 and range 10 give a size of 5.
        const ColorRGBA colour = m_Color * m_Intensity * LinearToGammaSpace(strength);
        Transform* t = go->FindTransform();
        if (g_HaloHooks.updateHalo)
            g_HaloHooks.updateHalo(m_HaloHandle, HaloFlareColor32(colour), 1u << (go->GetLayer() & 31),
                                   t ? t->GetPosition() : m_WorldPosition, strength * m_Range);
        return;
    }
    ReleaseHalo();
}

void Light::SetupFlare()
{
    Object* object = PPtr<Object>(m_Flare.GetInstanceID()).Get();
    Flare* flare = object && object->IsDerivedFrom(Flare::kClassID) ? static_cast<Flare*>(object) : nullptr;
    GameObject* go = GetGameObjectPtr();
    if (flare && go && IsActive() && GetEnabled())
    {
        Transform* t = go->FindTransform();
        const bool directional = m_Type == kDirectional;
        FlareUpdate update;
        update.flare = flare;
        update.directional = directional;
        // For a directional light with a transform this field carries the world-space forward
        // axis, not a place; update.directional tells the receiver how to read it.
        update.position = !t ? m_WorldPosition : directional ? t->TransformDirection(Vector3f(0, 0, 1)) : t->GetPosition();
        update.colour = m_Color * m_Intensity;
        update.layerMask = 1u << (go->GetLayer() & 31);
        update.ignoredLayers = kFlareIgnoredLayers;
        RenderSettings* settings = GetRenderSettings();
        update.brightness = settings ? settings->m_FlareStrength : 1.0f;
        update.fadeSpeed = settings ? settings->m_FlareFadeSpeed : 3.0f;
        if (m_FlareHandle == -1 && g_FlareHooks.addFlare)
            m_FlareHandle = g_FlareHooks.addFlare();
        if (m_FlareHandle != -1 && g_FlareHooks.updateFlare)
            g_FlareHooks.updateFlare(m_FlareHandle, update);
        return;
    }
    ReleaseFlare();
}

void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    Precalc();
}

// Doubling must come before the conversion because the curve is not linear: a stored 0.5 becomes
// 1.0, which the curve leaves at 1.0.
void Light::UpgradeStoredIntensity()
{
    m_Intensity *= 2.0f;
    if (GetActiveColorSpace() == kLinearColorSpace)
        m_Intensity = LinearToGammaSpace(m_Intensity);
}

void Light::SetupLightTexture()
{
    bool hasCookie = m_Cookie.IsValid();
    switch (m_Type)
    {
        case kPoint:
        {
            // Without a cookie, point lights fall off through the built-in attenuation ramp.
            Texture2D* attenuation = hasCookie ? nullptr : GetAttenuationTexture();
            m_LightTexture = hasCookie ? m_Cookie.GetInstanceID() : (attenuation ? attenuation->GetInstanceID() : 0);
            m_LightTextureMode = 1;
            m_LightKeyword = hasCookie ? kKeywordPointCookie : kKeywordPoint;
            break;
        }
        case kDirectional:
            m_LightTexture = hasCookie ? m_Cookie.GetInstanceID() : 0;
            m_LightTextureMode = hasCookie ? 2 : 3;
            m_LightKeyword = hasCookie ? kKeywordDirectionalCookie : kKeywordDirectional;
            break;
        case kSpot:
        {
            // The shared spot cookie is looked up just for an enabled, active light; otherwise the
            // texture ID is 0 until a later Precalc.
            int32_t fallback = 0;
            if (!hasCookie && IsActive() && GetEnabled())
                if (RenderSettings* settings = GetRenderSettings())
                    if (Texture2D* cookie = settings->GetSpotCookie())
                        fallback = cookie->GetInstanceID();
            m_LightTexture = hasCookie ? m_Cookie.GetInstanceID() : fallback;
            m_LightTextureMode = 0;
            m_LightKeyword = kKeywordSpot;
            break;
        }
        default:
            break;
    }
}

void Light::ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f s;
    switch (m_LightTextureMode)
    {
        case 0:
        {
            s.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
            Matrix4x4f p;
            // Puts the cone's full width into w. At 30 degrees 2 / 3.732 is 0.536, and the cone's
            // edge lies at 0.268 times the depth, so edge divided by w is 0.5 at any depth.
            p.SetRow(3, Vector4f(0, 0, 2.0f / m_SpotCotangent, 0));
            out = p * s * worldToLight;
            break;
        }
        case 1:
            s.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
            out = s * worldToLight;
            break;
        case 2:
        {
            // With a cookie size of 10, light-space x from -5 to 5 becomes -0.5 to 0.5 and, after
            // the shift, 0 to 1. Scaling z by 0 makes the lookup independent of depth.
            float inv = 1.0f / m_CookieSize;
            s.SetScale(Vector3f(inv, inv, 0));
            Matrix4x4f t;
            t.SetTranslate(Vector3f(0.5f, 0.5f, 0));
            out = t * s * worldToLight;
            break;
        }
        default:
            break;
    }
}

// A stored -1 defers to the current quality level. The level count is checked before GetCurrent,
// and 0 comes back when there is no level to ask.
int Light::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().shadowResolution : 0;
}

bool Light::HasValidExtent() const
{
    if (m_Type == kSpot)
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    if (m_Type == kPoint)
        return m_Range >= 1e-8f;
    return true;
}

// Range 10 at distance 5 gives 1 / (1 + 0.25 * 25) = 0.138. At the full range the result is 1 /
// 26, about 0.038, so it does not reach zero there.
float Light::GetAttenuation(float squaredDistance) const
{
    return 1.0f / (1.0f + LightAttenuationFactor(m_Range) * squaredDistance);
}

namespace
{
void OnLightTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Light*>(receiver)->TransformChanged();
}
} // namespace

// Lights in the manager follow their transforms.
void Light::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnLightTransformChanged, kMessageDataInt);
    // Older data stored the bounce intensity under its former name.
    RegisterRenamedField("Light", "m_IndirectIntensity", "m_BounceIntensity");
}

void RegisterClass_Light()
{
    Object::RegisterClassCallbacks(Light::kClassID, &Light::RegisterClass, &Light::InitializeClass, nullptr, nullptr);
    // The asset a light's m_Flare names.
    RegisterClass_Flare();
}
