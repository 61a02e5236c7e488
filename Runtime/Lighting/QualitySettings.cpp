/*
 * Keeps the list of quality levels valid, converts older serialized data and pushes the current
 * level to the texture code and the installed services. CheckConsistency repairs the list and the
 * index; Awake then lets a stored preference pick the level and applies it. Later switches go
 * through SetCurrentIndex, which hands the previous index to ApplySettings so that the two levels
 * can be compared. The methods that apply or change the current level return early on an empty
 * list, because that level is read by plain indexing.
 */
#include "Runtime/Lighting/QualitySettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(QualitySettings)
VELTO_IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

namespace
{
const char* const kLevelNames[QualitySettings::kDefaultLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                      "Good",    "Beautiful", "Fantastic"};

// 1, 2 or 4: 3 goes down to 2.
int32_t ClampOneTwoFour(int32_t v)
{
    // After the clamp 3 is the only value left to correct: 0 gives 1, 3 gives 2 and 9 gives 4.
    v = std::clamp<int32_t>(v, 1, 4);
    return v == 3 ? 2 : v;
}
} // namespace

QualitySettingsServices& GetQualitySettingsServices()
{
    // The empty initializer makes each entry null, so nothing is called until another layer
    // installs its functions.
    static QualitySettingsServices services = {};
    return services;
}

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp<int32_t>(shadows, 0, 2);
    shadowResolution = std::clamp<int32_t>(shadowResolution, 0, 3);
    shadowProjection = std::clamp<int32_t>(shadowProjection, 0, 1);
    shadowCascades = ClampOneTwoFour(shadowCascades);
    // Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 7 gives 4 and 16 gives 8.
    if (antiAliasing <= 1)
        antiAliasing = 0;
    else if (antiAliasing < 4)
        antiAliasing = 2;
    else if (antiAliasing < 8)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    // The negated comparison also catches NaN, which a plain test for less than zero would let
    // through.
    if (!(shadowDistance >= 0.0f))
        shadowDistance = 0.0f;
    blendWeights = ClampOneTwoFour(blendWeights);
    textureQuality = std::clamp<int32_t>(textureQuality, 0, 10);
    anisotropicTextures = std::clamp<int32_t>(anisotropicTextures, 0, 3);
    vSyncCount = std::clamp<int32_t>(vSyncCount, 0, 2);
    if (!(lodBias > 0.0f))
        lodBias = 0.0f;
    maximumLODLevel = std::clamp<int32_t>(maximumLODLevel, 0, 7);
}

void QualitySettings::InitDefaultLevels(QualitySetting levels[kDefaultLevelCount])
{
    // Each table holds one entry per default level in the order of kLevelNames, so a larger
    // kDefaultLevelCount needs all of them extended. Index 3, Good, gets 2 pixel lights, a shadow
    // distance of 40 and a LOD bias of 1.
    static const int32_t pixelLights[] = {0, 0, 1, 2, 3, 4};
    static const int32_t shadows[] = {0, 0, 1, 2, 2, 2};
    static const int32_t shadowResolution[] = {0, 0, 0, 1, 2, 2};
    static const int32_t cascades[] = {1, 1, 1, 2, 2, 4};
    static const float distance[] = {15, 20, 20, 40, 70, 150};
    static const int32_t weights[] = {1, 2, 2, 2, 4, 4};
    static const int32_t textures[] = {1, 0, 0, 0, 0, 0};
    static const int32_t aniso[] = {0, 0, 1, 1, 2, 2};
    static const int32_t aa[] = {0, 0, 0, 0, 2, 2};
    static const float bias[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    static const int32_t budget[] = {4, 16, 64, 256, 1024, 4096};
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        QualitySetting& l = levels[i];
        // Starting from the member defaults drops whatever the caller had in the array, and gives
        // fields without a table, such as shadowProjection and the cascade splits, the same value
        // in all six levels.
        l = QualitySetting();
        l.name = kLevelNames[i];
        l.pixelLightCount = pixelLights[i];
        l.shadows = shadows[i];
        l.shadowResolution = shadowResolution[i];
        l.shadowCascades = cascades[i];
        l.shadowDistance = distance[i];
        l.blendWeights = weights[i];
        l.textureQuality = textures[i];
        l.anisotropicTextures = aniso[i];
        l.antiAliasing = aa[i];
        l.softParticles = i >= 4;
        l.softVegetation = l.realtimeReflectionProbes = l.billboardsFaceCameraPosition = i >= 3;
        l.vSyncCount = i >= 3 ? 1 : 0;
        l.lodBias = bias[i];
        l.particleRaycastBudget = budget[i];
    }
}

void QualitySettings::Reset()
{
    Super::Reset();
    QualitySetting levels[kDefaultLevelCount];
    InitDefaultLevels(levels);
    m_QualitySettings.assign(levels, levels + kDefaultLevelCount);
    // The last default level, Fantastic.
    m_CurrentQuality = 5;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // The list needs at least one entry, or the clamp at the end would get an upper bound of -1,
    // below its lower bound. The entry added is Good, and the current index then becomes 0.
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[kDefaultLevelCount];
        InitDefaultLevels(levels);
        m_QualitySettings.push_back(levels[3]);
    }
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    m_CurrentQuality = std::clamp<int32_t>(m_CurrentQuality, 0, (int32_t)m_QualitySettings.size() - 1);
}

void QualitySettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (m_QualitySettings.empty())
        return;
    // Woken before any check: keep the current level inside the list.
    m_CurrentQuality = std::clamp<int32_t>(m_CurrentQuality, 0, (int32_t)m_QualitySettings.size() - 1);
    LoadCurrentLevelFromPrefs();
    // There is no previous level at this point; -1 and false keep ApplySettings from requesting
    // the resolution again.
    ApplySettings(-1, false);
}

void QualitySettings::LoadCurrentLevelFromPrefs()
{
    QualitySettingsServices& services = GetQualitySettingsServices();
    if (services.getIntPreference == nullptr || m_QualitySettings.empty())
        return;
    int value = services.getIntPreference("VeltoGraphicsQuality", m_CurrentQuality);
    // The stored number may come from a longer list: with six levels, 9 becomes 5 and -2 becomes
    // 0.
    m_CurrentQuality = value < 0 ? 0 : std::min(value, (int)m_QualitySettings.size() - 1);
}

void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    // Read before the index changes, since ApplySettings compares the old level with the new one.
    int previous = m_CurrentQuality;
    m_CurrentQuality = std::clamp<int32_t>(index, 0, (int32_t)m_QualitySettings.size() - 1);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::SetShadowDistance(float distance)
{
    if (m_QualitySettings.empty())
        return;
    GetCurrentMutable().shadowDistance = distance < 0.0f ? 0.0f : distance;
}

void QualitySettings::ApplySettings(int previousLevel, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& current = GetCurrent();
    QualitySettingsServices& services = GetQualitySettingsServices();
    Texture::SetAnisotropicMode(current.anisotropicTextures);
    if (Texture::GetMasterTextureLimit() != current.textureQuality)
        Texture::SetMasterTextureLimit(current.textureQuality, true);
    if (services.setLODBias)
        services.setLODBias(current.lodBias);
    // The stripped level acts as a lower bound: with maximumLODLevel 0 and a stripped level of 2
    // the service gets 2.
    if (services.setMaximumLODLevel)
        services.setMaximumLODLevel(std::max(current.maximumLODLevel, m_StrippedMaximumLODLevel));
    // The resolution is requested again only if the caller allows expensive changes, the previous
    // index is still in the list, and anti-aliasing or vSync differs between the two levels.
    if (applyExpensiveChanges && previousLevel >= 0 && previousLevel < (int)m_QualitySettings.size())
    {
        const QualitySetting& previous = m_QualitySettings[(size_t)previousLevel];
        if ((previous.antiAliasing != current.antiAliasing || previous.vSyncCount != current.vSyncCount) &&
            services.reapplyResolution)
            services.reapplyResolution();
    }
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // Remapping deals with object references, and the fields below hold none.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
    if (transfer.IsConvertingRead())
    {
        // The upgrade steps add up: data of version 3 or lower goes through this one and the next.
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // Data up to version 4 has one default level per platform. All four are read, but only
            // the mobile one becomes the current index; its range is checked later, in
            // CheckConsistency or Awake.
            int32_t standalone = 3, web = 3, mobile = 2, editor = 3;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(web, "m_DefaultWebPlayerQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
            m_CurrentQuality = mobile;
            // Names are assigned by position, which fits only a list of exactly six levels.
            if (m_QualitySettings.size() == kDefaultLevelCount)
                for (int i = 0; i < kDefaultLevelCount; ++i)
                    m_QualitySettings[(size_t)i].name = kLevelNames[i];
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            QualitySetting levels[kDefaultLevelCount];
            InitDefaultLevels(levels);
            // Up to version 3 each level is a separate field named after the level. They are read
            // over the defaults, and the result replaces the whole list.
            for (int i = 0; i < kDefaultLevelCount; ++i)
                transfer.Transfer(levels[i], kLevelNames[i]);
            if (transfer.IsVersionSmallerOrEqual(2))
                for (QualitySetting& l : levels)
                    l.shadowProjection = 0;
            m_QualitySettings.assign(levels, levels + kDefaultLevelCount);
        }
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

QualitySettings& GetQualitySettings()
{
    // Dereferences without a check, so the manager slot must be filled; GetQualitySettingsPtr
    // suits callers that have to test for null.
    return *GetQualitySettingsPtr();
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerByIndexPtr(kQualitySettingsSlot));
}

void RegisterClass_QualitySettings()
{
    Object::RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
