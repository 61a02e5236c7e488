// Light (class 108): a light source component: its stored settings and the derived values the
// lighting passes read (final colour, spot cone, light texture and keyword, world-to-light matrix).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferEventTable.h"
#include "Runtime/Serialize/MathTransfers.h"

struct LightBitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        // Version 1 masks with layer 5 set meant every layer from 16 on as well.
        if (transfer.IsConvertingRead() && transfer.IsOldVersion(1) && (m_Bits & 0x20u))
            m_Bits |= 0xFFFF0000u;
    }
};

struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
    }
};

// Stands for the texture classes a cookie may be (named apart from the shader layer's own).
struct CookieTextureReference
{
    static const char* GetClassStringStatic() { return "Texture"; }
    static int GetClassIDStatic() { return 27; }
};
struct FlareReference
{
    static const char* GetClassStringStatic() { return "Flare"; }
    static int GetClassIDStatic() { return 121; }
};

// The points of a light's shadow rendering at which its attached command buffers run.
enum LightEvent
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap,
    kLightEventBeforeScreenspaceMask,
    kLightEventAfterScreenspaceMask,
};

// Linked into the light manager while enabled and active.
class Light : public Behaviour, public ListElement
{
    VELTO_DECLARE_OBJECT_CLASS(Light, 108, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum Type { kSpot = 0, kDirectional = 1, kPoint = 2, kArea = 3 };
    enum Keyword { kKeywordSpot = 0, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie };

    explicit Light(MemoryLabel label) : Behaviour(label) {}
    static void InitializeClass();

    void Awake(int awakeMode) override;
    void CleanupOnDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Precalc();
    void SetColor(const ColorRGBA& color);
    void SetupLightTexture();
    // Keep the light's halo and flare records in step with its settings (through the door of
    // LightHaloFlareHooks.h); both go while the light is disabled or inactive.
    void SetupHalo();
    void SetupFlare();
    void TransformChanged();
    // Light texture mode 0 spot, 1 point, 2 directional with cookie; mode 3 writes nothing.
    void ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    int GetShadowResolution() const;
    int GetLightmappingForBake() const { return m_Type == kArea ? 2 : m_Lightmapping; }
    bool HasValidExtent() const;
    float GetAttenuation(float squaredDistance) const;

    int GetType() const { return m_Type; }
    const ColorRGBA& GetFinalColor() const { return m_FinalColor; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetSpotInverseCosine() const { return m_SpotInverseCosine; }
    int GetLightKeyword() const { return m_LightKeyword; }
    int GetLightTextureMode() const { return m_LightTextureMode; }
    int32_t GetLightTexture() const { return m_LightTexture; }
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    // Inverse of the world-to-light matrix, kept beside it.
    const Matrix4x4f& GetLightToWorldMatrix() const { return m_LightToWorld; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    // Command buffers per light event (LightEvent), run by the shadow passes.
    CommandBufferEventTable& GetCommandBuffers() { return m_CommandBuffers; }
    const CommandBufferEventTable& GetCommandBuffers() const { return m_CommandBuffers; }

    int32_t m_Type = kPoint;
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    ShadowSettings m_Shadows;
    PPtr<CookieTextureReference> m_Cookie;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<FlareReference> m_Flare;
    int32_t m_RenderMode = 0;
    LightBitField m_CullingMask;
    int32_t m_Lightmapping = 4;
    float m_BounceIntensity = 1.0f;

private:
    void CacheTransform();
    // Hand the halo or flare record back, if the light holds one.
    void ReleaseHalo();
    void ReleaseFlare();
    // Stored intensities up to version 5 were half of today's, and linear in linear colour space.
    void UpgradeStoredIntensity();

    Matrix4x4f m_WorldToLight;
    Matrix4x4f m_LightToWorld;
    Vector3f m_WorldPosition = Vector3f(0, 0, 0);
    ColorRGBA m_FinalColor = ColorRGBA(1, 1, 1, 1);
    float m_SpotCotangent = 3.7320508f;
    float m_SpotInverseCosine = 1.0352762f;
    int32_t m_LightTexture = 0;
    int32_t m_LightTextureMode = 1;
    int32_t m_LightKeyword = kKeywordDirectional;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    bool m_InManager = false;
    CommandBufferEventTable m_CommandBuffers{kLightCommandBufferEventCount};
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(2))
        m_CookieSize = 2.0f * m_SpotAngle;
    else
        transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800001);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(5))
        UpgradeStoredIntensity();
}

// The enabled, active lights, by instance ID, in the order they were added.
const std::vector<int32_t>& GetActiveLights();
float LightAttenuationFactor(float range);
void RegisterClass_Light();
