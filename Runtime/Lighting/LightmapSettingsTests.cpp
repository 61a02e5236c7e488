/*
 * Checks what a level load does with a second LightmapSettings object, and how the GI settings
 * look by default and in serialized form. Both tests put their own object into the
 * kLightmapSettingsSlot manager slot and put the previous manager back before deleting theirs, so
 * the slot is not left pointing at a deleted object. The first runs the after-load callback on a
 * hand-built queue; the second reads through GetGISettings and then walks the generated type tree.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/TypeTree.h"

TEST(LightmapSettingsTest, OnlyAdditiveLoadsMergeTheirLightmapsAfterAwake)
{
    // The loop further down calls the callback directly, so a missing registration would go
    // unnoticed without this scan of the slots.
    bool registered = false;
    for (int i = 0; i < CallbackArray<LoadCallback>::kSlotCount; ++i)
        registered |= GlobalCallbacks::Get().afterAwakeFromLoad.GetSlot(i) == &LightmapSettingsAfterLevelLoad;
    EXPECT_TRUE(registered);

    GameManager* previous = GetManagerByIndexPtr(kLightmapSettingsSlot);
    LightmapSettings* present = Object::Produce<LightmapSettings>();
    present->m_Lightmaps.resize(5);
    SetManagerPtrByIndex(kLightmapSettingsSlot, present);
    // The rounds share present, which keeps growing: modes 0 and 2 leave it at 5 lightmaps, mode 1
    // takes it to 8 and mode 5 to 11. The renderer's index 1 is shifted by the size before the
    // merge, so it becomes 6 and then 9.
    for (int mode : {0, 2, 1, 5})
    {
        LightmapSettings* loaded = Object::Produce<LightmapSettings>();
        loaded->m_Lightmaps.resize(3);
        // Taken now because an additive merge destroys loaded, after which only the ID can be used
        // to ask about it.
        const int32_t loadedID = loaded->GetInstanceID();
        MeshRenderer* renderer = Object::Produce<MeshRenderer>();
        renderer->m_LightmapIndex = 1;
        LoadAwakeQueue queue(MemoryLabel::TempAlloc);
        queue.Add(renderer);
        queue.Add(loaded);
        const size_t before = present->m_Lightmaps.size();
        LightmapSettingsAfterLevelLoad(nullptr, &queue, mode);
        const bool additive = mode == 1 || mode == 5;
        EXPECT_EQ(before + (additive ? 3 : 0), present->m_Lightmaps.size()) << mode;
        EXPECT_EQ(additive ? 1 + before : 1u, renderer->m_LightmapIndex) << mode;
        EXPECT_EQ(additive, PPtr<Object>(loadedID).Get() == nullptr) << mode;
        if (!additive)
            DeleteObject(loaded);
        DeleteObject(renderer);
    }
    SetManagerPtrByIndex(kLightmapSettingsSlot, previous);
    DeleteObject(present);
}

TEST(LightmapSettingsTest, GISettingsDefaultsAndStoredFormReachTheGIRuntime)
{
    GameManager* previous = GetManagerByIndexPtr(kLightmapSettingsSlot);
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    SetManagerPtrByIndex(kLightmapSettingsSlot, settings);
    const GISettings* gi = GetGISettings();
    // Comparing addresses shows that GetGISettings hands out the member of the object in the slot,
    // not a copy.
    ASSERT_EQ(gi, &settings->m_GISettings);
    EXPECT_EQ(gi->m_BounceScale, 1.0f);
    EXPECT_EQ(gi->m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(gi->m_AlbedoBoost, 1.0f);
    EXPECT_EQ(gi->m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(gi->m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(gi->m_EnableBakedLightmaps);
    EXPECT_TRUE(gi->m_EnableRealtimeLightmaps);

    TypeTree tree;
    GenerateTypeTreeOfObject(*settings, tree, 0);
    TypeTreeIterator record = FindTypeTreeNodeByPath(tree.Root(), "m_GISettings");
    ASSERT_FALSE(record.IsNull());
    EXPECT_STREQ(record.Type(), "GISettings");
    const char* const expected[][2] = {{"m_BounceScale", "float"},
                                       {"m_IndirectOutputScale", "float"},
                                       {"m_AlbedoBoost", "float"},
                                       {"m_TemporalCoherenceThreshold", "float"},
                                       {"m_EnvironmentLightingMode", "unsigned int"},
                                       {"m_EnableBakedLightmaps", "bool"},
                                       {"m_EnableRealtimeLightmaps", "bool"}};
    TypeTreeIterator field = record.Children();
    for (const auto& names : expected)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.Name(), names[0]);
        EXPECT_STREQ(field.Type(), names[1]);
        field = field.Next();
    }
    // All seven expected entries are used up, so a node here would mean an extra serialized field.
    EXPECT_TRUE(field.IsNull());

    SetManagerPtrByIndex(kLightmapSettingsSlot, previous);
    DeleteObject(settings);
}
