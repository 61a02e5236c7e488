// QualitySettings (class 47, manager slot 11): the project's quality levels and the current one.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Serialize/MathTransfers.h"

// One quality level. The member defaults equal the first level that InitDefaultLevels builds, so a
// new element matches Fastest until it is changed. Clamp leaves the cascade splits and
// particleRaycastBudget as they are.
struct QualitySetting
{
    EngineString name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    // One cut at 1/3 leaves spans of 1/3 and 2/3, the second twice the first.
    float shadowCascade2Split = 1.0f / 3.0f;
    // Running positions, not widths: cuts at 1/15, 3/15 and 7/15 leave spans of 1, 2, 4 and 8
    // fifteenths, each twice the one before.
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f);
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Clamps every field into its valid range.
    void Clamp();
};

// What quality settings read from and push to layers above them (preferences, LOD groups, the
// screen), installed by those layers; a null entry is skipped.
struct QualitySettingsServices
{
    // LoadCurrentLevelFromPrefs passes the current index as defaultValue and limits the result to
    // the list, so an implementation may return a number out of range.
    int (*getIntPreference)(const char* key, int defaultValue);
    void (*setLODBias)(float bias);
    void (*setMaximumLODLevel)(int level);
    // Re-request the pending (or current) resolution so the display surface is rebuilt.
    void (*reapplyResolution)();
};
QualitySettingsServices& GetQualitySettingsServices();

class QualitySettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(QualitySettings, 47, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum { kDefaultLevelCount = 6 };
    explicit QualitySettings(MemoryLabel label) : GlobalGameManager(label) {}

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Plain indexing with no range check: the list must not be empty and the index must lie inside
    // it. A newly constructed object has an empty list, so this can be used only after Reset, a
    // read or CheckConsistency has filled it.
    const QualitySetting& GetCurrent() const { return m_QualitySettings[(size_t)m_CurrentQuality]; }
    QualitySetting& GetCurrentMutable() { return m_QualitySettings[(size_t)m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    int GetLevelCount() const { return (int)m_QualitySettings.size(); }
    // Gives direct access to the list. Code that shortens it must bring the current index back
    // into range, for instance with SetCurrentIndex, which clamps; ApplySettings then ignores a
    // previous index past the end.
    std::vector<QualitySetting>& GetLevels() { return m_QualitySettings; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // Writes into the current level's own entry, so the distance stays with that level when
    // another is selected. A negative distance becomes 0, and an empty list makes the call do
    // nothing.
    void SetShadowDistance(float distance);
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    // Only stores the value; it reaches the LOD service with the next ApplySettings.
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    // previousLevel matters only when applyExpensiveChanges is true; -1 stands for no previous
    // level.
    void ApplySettings(int previousLevel, bool applyExpensiveChanges);
    void LoadCurrentLevelFromPrefs();
    static void InitDefaultLevels(QualitySetting levels[kDefaultLevelCount]);

private:
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_CurrentQuality = 0;
    int32_t m_StrippedMaximumLODLevel = 0;
};

QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
void RegisterClass_QualitySettings();

// The names and order used here form the serialized layout, so renaming or moving a field changes
// the stored data. A change of meaning needs a higher version and an upgrade step like the one at
// the end.
template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", 0x800);
    // The name varies in length, so padding is needed before the integers that follow.
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
    transfer.Transfer(shadows, "shadows", 0x800);
    transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
    transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
    transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
    transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", 0x800);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", 0x800 | 0x200000);
    transfer.Transfer(blendWeights, "blendWeights", 0x800);
    transfer.Transfer(textureQuality, "textureQuality", 0x800);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
    transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
    transfer.Transfer(softParticles, "softParticles", 0x800);
    transfer.Transfer(softVegetation, "softVegetation", 0x801);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", 0x800);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", 0x800);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
    transfer.Transfer(lodBias, "lodBias", 0x800);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
    transfer.Align();
    // Version 1 stores a bool in place of the count. It starts from the count read above, and true
    // becomes a vSyncCount of 1, false 0.
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(1))
    {
        bool syncToVBL = vSyncCount != 0;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
}
