// RenderSettings (class 104, manager slot 20): the scene-wide look of a level: fog, ambient,
// skybox, halos and flares, the spot cookie, the default reflection and the sun.
#pragma once

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

// Stored as 27 floats "sh[ 0]" ... "sh[26]".
class Light;
class Texture2D;

struct StoredSphericalHarmonics
{
    SphericalHarmonicsL2 value;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[27] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(value.sh[i], kNames[i]);
    }
};

// Stands for classes referenced but not resolved here.
struct MaterialReference
{
    static const char* GetClassStringStatic() { return "Material"; }
    static int GetClassIDStatic() { return 21; }
};
struct Texture2DRef
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
    static int GetClassIDStatic() { return 28; }
};
struct CubemapReference
{
    static const char* GetClassStringStatic() { return "Cubemap"; }
    static int GetClassIDStatic() { return 89; }
};
struct LightReference
{
    static const char* GetClassStringStatic() { return "Light"; }
    static int GetClassIDStatic() { return 108; }
};

// The fog constants last applied.
struct FogValues
{
    int mode = 0;
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    Vector4f params = Vector4f(0, 0, 0, 0);
    ColorRGBA color;
};

class RenderSettings : public LevelGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(RenderSettings, 104, LevelGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit RenderSettings(MemoryLabel label) : LevelGameManager(label) {}

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    void UpdateFinalAmbientProbe();
    void ApplyFog();
    void SetUseFog(bool fog);
    // Hands the default reflection cubemap and intensity to the reflection probe manager.
    void ApplyDefaultReflection();
    Vector4f GetDeviceAmbient() const;
    ColorRGBA GetAmbientSkyColor() const { return m_AmbientSkyColor * m_AmbientIntensity; }
    float CalcFogFactor(float distance) const;
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }
    // Device ambient and the three ambient colours for the shaders; the mode is not consulted.
    void SetupAmbient() const;
    // The stored sun, else the main directional light regardless of culling masks.
    Light* GetSunLight() const;
    Texture2D* GetSpotCookie() const;
    void ApplyHaloTexture() const;
    // Light textures of every light again (spot lights may take the fallback cookie).
    void RefreshLights() const;
    static const FogValues& GetAppliedFog();

    bool m_Fog = false;
    ColorRGBA m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    int32_t m_FogMode = 3;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBA m_AmbientSkyColor = ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f);
    ColorRGBA m_AmbientEquatorColor = ColorRGBA(0.114f, 0.125f, 0.133f, 1.0f);
    ColorRGBA m_AmbientGroundColor = ColorRGBA(0.047f, 0.043f, 0.035f, 1.0f);
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
    PPtr<MaterialReference> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    PPtr<Texture2DRef> m_HaloTexture;
    PPtr<Texture2DRef> m_SpotCookie;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    float m_ReflectionIntensity = 1.0f;
    PPtr<CubemapReference> m_CustomReflection;
    StoredSphericalHarmonics m_AmbientProbe;
    StoredSphericalHarmonics m_AmbientProbeInGamma;
    PPtr<CubemapReference> m_GeneratedSkyboxReflection;
    PPtr<LightReference> m_Sun;

private:
    SphericalHarmonicsL2 m_FinalAmbientProbe;
};

RenderSettings* GetRenderSettings();
// The player's built-in resources (class, name), for the spot-light fallback cookie "Soft.psd".
typedef Object* (*RenderSettingsResourceLookup)(int classID, const char* name);
void SetRenderSettingsResourceLookup(RenderSettingsResourceLookup lookup);
void RegisterClass_RenderSettings();
