/*
 * Holds a level's lightmap references and derives from them the texture IDs used for rendering.
 * Waking up or appending rebuilds the texture table from the stored list, and the getters read
 * that table, with a shared empty entry for indices outside it. When a level is loaded additively,
 * a global callback finds its settings in the awake queue, shifts its renderers' indices, appends
 * its lightmaps to the present settings and destroys the loaded object. The scene mapping keeps a
 * sorted lookup that must be rebuilt whenever its renderer records change.
 */
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ShaderTexture.h"

VELTO_IMPLEMENT_CLASS(LightmapSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)

namespace
{
// The getters return references, so the fallback entries need static lifetime.
const LightmapTextures kEmptyLightmap;
const DynamicLightmapTextures kEmptyDynamicLightmap;

// Resolves the ID to a live object first. An ID that resolves to nothing, or to something other
// than a texture, yields the black texture, so a missing lightmap adds no light.
TextureID TextureIDOrBlack(int32_t instanceID)
{
    Object* object = PPtr<Object>(instanceID).Get();
    if (object && object->IsDerivedFrom(Texture::kClassID))
        return static_cast<Texture*>(object)->GetTextureID();
    return GetBlackTextureID();
}
} // namespace

void BuildSceneMappingLookup(RealtimeGISceneMapping& mapping)
{
    mapping.m_RendererLookup.clear();
    for (size_t i = 0; i < mapping.m_Renderers.size(); ++i)
        mapping.m_RendererLookup.emplace_back(mapping.m_Renderers[i].renderer.GetInstanceID(), (int32_t)i);
    // The order by ID is what FindRenderer's binary search relies on. The sort has to be stable so
    // that duplicates keep their record order and the lowest index comes first.
    std::stable_sort(mapping.m_RendererLookup.begin(), mapping.m_RendererLookup.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

int RealtimeGISceneMapping::FindRenderer(int32_t instanceID) const
{
    auto it = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), instanceID,
                               [](const std::pair<int32_t, int32_t>& e, int32_t id) { return e.first < id; });
    // lower_bound stops at the first entry not below the ID, which may belong to a larger ID, so
    // equality is checked before the index is used.
    return it != m_RendererLookup.end() && it->first == instanceID ? it->second : -1;
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

void LightmapSettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    UpdateLightmapTextures();
}

// Entry i of the table belongs to lightmap i. The IDs are a snapshot: after a direct change to
// m_Lightmaps the getters keep returning the old table until this runs again.
void LightmapSettings::UpdateLightmapTextures()
{
    m_LightmapTextures.assign(m_Lightmaps.size(), LightmapTextures());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_LightmapTextures[i].color = TextureIDOrBlack(m_Lightmaps[i].m_Lightmap.GetInstanceID());
        m_LightmapTextures[i].indirect = TextureIDOrBlack(m_Lightmaps[i].m_IndirectLightmap.GetInstanceID());
    }
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    int present = (int)m_Lightmaps.size();
    int n = (int)lightmaps.size();
    int taken = n;
    // The test is true once the total would pass 254: 250 + 4 fits silently, while 250 + 5 reports
    // and takes 4.
    if (present + n >= kMaxLightmaps + 1)
    {
        // The lower bound of 0 covers a list that already exceeds the limit, where the difference
        // would be negative.
        taken = std::max(kMaxLightmaps - present, 0);
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't "
                                 "get proper lightmaps.",
                                 n, (int)kMaxLightmaps, taken));
    }
    if (taken < 1)
        return;
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + taken);
    UpdateLightmapTextures();
}

// Copies the entries and replaces the former set, so the caller's array need not outlive the call.
void LightmapSettings::SetDynamicLightmaps(const DynamicLightmapTextures* entries, size_t count)
{
    m_DynamicLightmaps.assign(entries, entries + count);
}

const LightmapTextures& LightmapSettings::GetLightmapTextures(int index) const
{
    return index >= 0 && index < (int)m_LightmapTextures.size() ? m_LightmapTextures[(size_t)index] : kEmptyLightmap;
}

const DynamicLightmapTextures& LightmapSettings::GetDynamicLightmapTextures(int index) const
{
    return index >= 0 && index < (int)m_DynamicLightmaps.size() ? m_DynamicLightmaps[(size_t)index]
                                                                  : kEmptyDynamicLightmap;
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    // The scale is 5 in both colour spaces. The exponent is 1 / 2.2 in gamma space and 1 in linear
    // space.
    return Vector4f(5.0f, GetActiveColorSpace() == kGammaColorSpace ? 0.45454547f : 1.0f, 0, 0);
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_RealtimeGISceneMapping, "m_RealtimeGISceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    // These corrections come after the fields have been read, because an earlier assignment would
    // be overwritten. Data of version 1 meets both conditions and gets both corrections.
    if (transfer.IsConvertingRead())
    {
        if (transfer.IsVersionSmallerOrEqual(3))
            m_LightmapsMode = 1;
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
}

void MergeLoadedLightmapSettings(LightmapSettings& present, LightmapSettings* loaded,
                                 const std::vector<Object*>& loadedComponents)
{
    // Merging the present settings into themselves would end by destroying them, so that case
    // returns untouched.
    if (loaded == nullptr || loaded == &present)
        return;
    if (!loaded->m_Lightmaps.empty())
    {
        // Taken before the append below, since the old count is the position at which the first
        // loaded lightmap lands: with 5 present, loaded index 2 becomes 7.
        int offset = (int)present.m_Lightmaps.size();
        if (offset > 0)
            for (Object* object : loadedComponents)
            {
                if (object == nullptr || !object->IsDerivedFrom(Renderer::kClassID))
                    continue;
                Renderer* renderer = static_cast<Renderer*>(object);
                uint16_t baked = renderer->m_LightmapIndex;
                // 0xFFFE and 0xFFFF mark renderers without a usable lightmap position. Skipping
                // them here also leaves their real-time index alone.
                if (baked >= 0xFFFE)
                    continue;
                renderer->SetLightmapIndex(baked + offset, 0);
                // The real-time index follows the baked one.
                if (renderer->m_LightmapIndexDynamic < 0xFFFE)
                    renderer->SetLightmapIndex(baked + offset, 1);
            }
        present.AppendLightmaps(loaded->m_Lightmaps);
    }
    // Runs even when the loaded level has no lightmaps, so a second settings object never stays
    // behind. The caller must not use the pointer afterwards.
    DestroyObjectChecked(loaded, 1);
}

namespace
{
const int kManagersBucket = 0;
const int kComponentsBucket = 5;

// Returns the first lightmap settings in the managers bucket. Queue entries may hold a null
// object, which is skipped.
LightmapSettings* FindLoadedLightmapSettings(const LoadAwakeQueue& queue)
{
    for (uint64_t i = 0; i < queue.GetBucketSize(kManagersBucket); ++i)
    {
        Object* object = queue.GetItem(kManagersBucket, i).object;
        if (object && object->IsDerivedFrom(LightmapSettings::kClassID))
            return static_cast<LightmapSettings*>(object);
    }
    return nullptr;
}

void RegisterAfterLevelLoad(void*)
{
    GlobalCallbacks::Get().afterAwakeFromLoad.Register(&LightmapSettingsAfterLevelLoad);
}

void UnregisterAfterLevelLoad(void*)
{
    GlobalCallbacks::Get().afterAwakeFromLoad.Unregister(&LightmapSettingsAfterLevelLoad);
}

// Hooks the merge into the load callback during static setup and removes it again at cleanup, so
// no other code has to call it.
StaticSetupRegistration g_AfterLevelLoadSetup(&RegisterAfterLevelLoad, &UnregisterAfterLevelLoad, 0, nullptr);
} // namespace

void LightmapSettingsAfterLevelLoad(void*, void* objectLists, int mode)
{
    // Modes other than 1 and 5 leave the settings alone, and without the queue there is nothing to
    // search.
    if ((mode != 1 && mode != 5) || objectLists == nullptr)
        return;
    const LoadAwakeQueue& queue = *static_cast<const LoadAwakeQueue*>(objectLists);
    LightmapSettings* loaded = FindLoadedLightmapSettings(queue);
    LightmapSettings* present = GetLightmapSettingsPtr();
    // With no settings in the manager slot there is nothing to merge into, and the loaded object
    // is left as it is.
    if (loaded == nullptr || present == nullptr)
        return;
    std::vector<Object*> components;
    // Every entry is passed on, nulls and non-renderers included, because the merge filters them
    // itself.
    for (uint64_t i = 0; i < queue.GetBucketSize(kComponentsBucket); ++i)
        components.push_back(queue.GetItem(kComponentsBucket, i).object);
    MergeLoadedLightmapSettings(*present, loaded, components);
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    float v[4];
    // Only the first lightmap is consulted, so its format determines the decode values returned
    // for the whole set.
    Object* first = m_Lightmaps.empty() ? nullptr : PPtr<Object>(m_Lightmaps[0].m_Lightmap.GetInstanceID()).Get();
    if (first && first->IsDerivedFrom(Texture::kClassID))
    {
        const Texture& texture = *static_cast<const Texture*>(first);
        const bool linear = GetActiveColorSpace() == kLinearColorSpace;
        // In gamma space 0 is passed in place of the texture's stored colour space, so that
        // property matters only in linear space.
        GetTextureDecodeValues(texture.GetUsageMode(), linear ? texture.GetStoredColorSpace() : 0, 1.0f, v);
    }
    else
        GetTextureDecodeValues(0, 0, 1.0f, v);
    return Vector4f(v[0], v[1], v[2], v[3]);
}

// Requires a filled manager slot, as the pointer is dereferenced without a test. Code that may run
// with an empty slot uses GetLightmapSettingsPtr and checks for null, as the load callback does.
LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPtr();
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetManagerByIndexPtr(kLightmapSettingsSlot));
}

GISettings* GetGISettings()
{
    return &static_cast<LightmapSettings*>(GetManagerByIndex(kLightmapSettingsSlot))->m_GISettings;
}

void RegisterClass_LightmapSettings()
{
    Object::RegisterClassCallbacks(LightmapSettings::kClassID, &LightmapSettings::RegisterClass, nullptr, nullptr,
                                   nullptr);
    // The probe set the settings reference comes with them.
    RegisterClass_LightProbes();
}
