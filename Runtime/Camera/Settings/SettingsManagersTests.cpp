// Quality and graphics settings: defaults, consistency clamps, preferences, applying a level,
// and the round trip through a "mainData" file in both byte orders, with and without type trees.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerFolderTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
std::map<std::string, int> g_Prefs;
// A key that is absent returns the caller's fallback, so emptying g_Prefs makes the settings
// behave as if no preference had been stored.
int ReadPref(const char* key, int fallback)
{
    auto it = g_Prefs.find(key);
    return it == g_Prefs.end() ? fallback : it->second;
}
// Both start at -1 so that a value pushed by ApplySettings stands out from the initial one. Unlike
// the request counter, SetUp does not reset them, so a test has to apply a level itself before it
// checks them.
float g_LODBias = -1.0f;
int g_MaxLOD = -1;
int g_ResolutionRequests = 0;

// Applying a quality level sets the texture globals; later tests in this program draw with them.
struct TextureGlobalsScope
{
    // The initializers read the globals when the scope is constructed, so the scope must exist
    // before a quality level is applied.
    int anisotropicMode = Texture::GetAnisotropicMode();
    int textureLimit = Texture::GetMasterTextureLimit();
    ~TextureGlobalsScope()
    {
        Texture::SetAnisotropicMode(anisotropicMode);
        // The mode above is written back unconditionally, while the limit is set only when it
        // really changed.
        if (Texture::GetMasterTextureLimit() != textureLimit)
            Texture::SetMasterTextureLimit(textureLimit, true);
    }
};

// Fixture that swaps the settings' outside services for recorders and gives each test a freshly
// reset settings object. The recorders write to the globals above, which the tests then read.
class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Prefs.clear();
        g_ResolutionRequests = 0;
        // This is a reference to the shared services, so the assignments below reach the settings
        // code directly, and TearDown has to undo them.
        QualitySettingsServices& s = GetQualitySettingsServices();
        s.getIntPreference = &ReadPref;
        s.setLODBias = [](float b) { g_LODBias = b; };
        s.setMaximumLODLevel = [](int l) { g_MaxLOD = l; };
        s.reapplyResolution = [] { ++g_ResolutionRequests; };
        m_Settings = Object::Produce<QualitySettings>();
        m_Settings->Reset();
    }
    void TearDown() override
    {
        // A default-constructed value replaces all the recorders at once. It does not bring back
        // services that were installed before SetUp ran.
        GetQualitySettingsServices() = QualitySettingsServices();
        DeleteObject(m_Settings);
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it brackets everything
    // a test does to the texture globals.
    TextureGlobalsScope m_TextureGlobals;
    QualitySettings* m_Settings = nullptr;
};
} // namespace

TEST_F(QualitySettingsTest, ResetGivesSixLevelsAndFantastic)
{
    ASSERT_EQ(6, m_Settings->GetLevelCount());
    EXPECT_EQ(5, m_Settings->GetCurrentIndex());
    EXPECT_EQ("Fantastic", m_Settings->GetCurrent().name);
    EXPECT_EQ(150.0f, m_Settings->GetCurrent().shadowDistance);
    // The reference points into the level list, so it holds only while the list is not resized.
    const QualitySetting& fastest = m_Settings->GetLevels()[0];
    EXPECT_EQ("Fastest", fastest.name);
    EXPECT_EQ(1, fastest.shadowProjection);
    EXPECT_FLOAT_EQ(0.46666667f, fastest.shadowCascade4Split.z);
    EXPECT_EQ("Good", m_Settings->GetLevels()[3].name);
    EXPECT_TRUE(m_Settings->GetLevels()[3].softVegetation);
    EXPECT_FALSE(m_Settings->GetLevels()[3].softParticles);
}

TEST_F(QualitySettingsTest, ConsistencyClampsEveryField)
{
    struct Case
    {
        // The columns are the raw input, the value expected for both shadowCascades and
        // blendWeights, and the value expected for antiAliasing. The first two fields end at 1, 2
        // or 4 and the last at 0, 2, 4 or 8, rounding down between steps. An input of 7 gives 4
        // and 4, 16 gives 4 and 8, and 1 stays 1 for cascades but becomes 0 for anti-aliasing.
        int32_t in, cascades, aa;
    } cases[] = {{3, 2, 2}, {0, 1, 0}, {7, 4, 4}, {1, 1, 0}, {5, 4, 4}, {16, 4, 8}};
    for (const Case& c : cases)
    {
        QualitySetting l;
        l.shadowCascades = c.in;
        l.blendWeights = c.in;
        l.antiAliasing = c.in;
        l.Clamp();
        // The streamed input names the failing row, since every case shares these three checks.
        EXPECT_EQ(c.cascades, l.shadowCascades) << c.in;
        EXPECT_EQ(c.cascades, l.blendWeights) << c.in;
        EXPECT_EQ(c.aa, l.antiAliasing) << c.in;
    }
    QualitySetting l;
    // Each field is put outside its range on one side: negative distances and biases rise to 0,
    // while 9, 12 and 5 fall to the upper bounds 7, 10 and 3.
    l.lodBias = -1;
    l.shadowDistance = -5;
    l.maximumLODLevel = 9;
    l.textureQuality = 12;
    l.anisotropicTextures = 5;
    l.Clamp();
    EXPECT_EQ(0.0f, l.lodBias);
    EXPECT_EQ(0.0f, l.shadowDistance);
    EXPECT_EQ(7, l.maximumLODLevel);
    EXPECT_EQ(10, l.textureQuality);
    EXPECT_EQ(3, l.anisotropicTextures);

    // With no levels left, the index 5 set by Reset points at nothing. CheckConsistency has to add
    // one level and move the index to 0, so that GetCurrent has something to return.
    m_Settings->GetLevels().clear();
    m_Settings->CheckConsistency();
    ASSERT_EQ(1, m_Settings->GetLevelCount());
    EXPECT_EQ("Good", m_Settings->GetCurrent().name);
    EXPECT_EQ(0, m_Settings->GetCurrentIndex());
    EXPECT_EQ(40.0f, m_Settings->GetCurrent().shadowDistance);
}

TEST_F(QualitySettingsTest, PreferencePicksTheLevelAndApplyPushesLODValues)
{
    // Six levels make 5 the last valid index, so a stored 9 ends at 5 and the stored -3 below ends
    // at 0.
    g_Prefs["VeltoGraphicsQuality"] = 9;
    m_Settings->LoadCurrentLevelFromPrefs();
    EXPECT_EQ(5, m_Settings->GetCurrentIndex());
    g_Prefs["VeltoGraphicsQuality"] = -3;
    m_Settings->LoadCurrentLevelFromPrefs();
    EXPECT_EQ(0, m_Settings->GetCurrentIndex());
    g_Prefs.clear();
    // With the preference gone, ReadPref hands back the fallback, and the index chosen here must
    // survive the load.
    m_Settings->SetCurrentIndex(2, false);
    m_Settings->LoadCurrentLevelFromPrefs();
    EXPECT_EQ(2, m_Settings->GetCurrentIndex());

    // The level asks for 1 and the stripped maximum is 3. The larger of the two is what reaches
    // the recorder, so the pushed value is 3.
    m_Settings->GetCurrentMutable().maximumLODLevel = 1;
    m_Settings->SetStrippedMaximumLODLevel(3);
    m_Settings->ApplySettings(-1, false);
    EXPECT_EQ(3, g_MaxLOD);
    // The bias comes from the level at index 2, which is still the current one.
    EXPECT_FLOAT_EQ(0.7f, g_LODBias);

    // The negative distance already reads back as 0, with no CheckConsistency call in between.
    m_Settings->SetShadowDistance(-1);
    EXPECT_EQ(0.0f, m_Settings->GetShadowDistance());
}

TEST_F(QualitySettingsTest, OnlyAntiAliasingOrSyncChangesRequestTheResolutionAgain)
{
    m_Settings->GetLevels()[1].shadows = 2;  // 0 and 1 then differ only in shadows and others
    m_Settings->GetLevels()[1].antiAliasing = 0;
    m_Settings->GetLevels()[1].vSyncCount = 0;
    // The count checked after the next call covers this one too, so neither moving here without
    // applying nor applying level 1 may request the resolution.
    m_Settings->SetCurrentIndex(0, false);
    m_Settings->SetCurrentIndex(1, true);
    EXPECT_EQ(0, g_ResolutionRequests);
    m_Settings->SetCurrentIndex(4, true);  // anti-aliasing 0 -> 2
    EXPECT_EQ(1, g_ResolutionRequests);
}

namespace
{
// Fixture for the round trip through a file. SetUp prepares an empty manager table and a folder,
// WriteAndLoad fills the table from disk, and TearDown deletes whatever landed in the slots. Both
// ends can run several times within one test, which the loop over file formats relies on.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // WriteAndLoad finds managers by the class ID recorded for their slot, so the IDs must be
        // in place first.
        InitializeManagerClassIDs();
        ClearManagerTable();
        ASSERT_TRUE(m_Files.Open("velto-settings", false));
    }
    void TearDown() override
    {
        // Empty slots are skipped, so this also works when loading stopped halfway and only some
        // managers were registered.
        for (int slot : {kQualitySettingsSlot, kGraphicsSettingsSlot, kRenderSettingsSlot, kLightmapSettingsSlot})
            if (GameManager* m = GetManagerByIndexPtr(slot))
                DeleteObject(m);
        // Clearing after the deletions leaves no slot pointing at a deleted manager when the next
        // SetUp or test begins.
        ClearManagerTable();
        m_Files.Close();
    }
    // Writes the managers as "mainData", deletes them, and loads the file's managers into their slots.
    void WriteAndLoad(const std::vector<Object*>& managers, const SerializedFileWriteOptions& options)
    {
        SerializedFileWriter writer(options);
        // Local identifiers run from 1 in the order of the vector. The loop at the end of this
        // function depends on that numbering to find the objects again.
        int64_t local = 1;
        for (Object* manager : managers)
            writer.AddObject(local++, *manager);
        ASSERT_TRUE(writer.WriteToFile(m_Files.Path() + "/mainData"));
        // The originals go before anything is read, so the values checked later can only come from
        // the file. The caller's pointers are dead from here on.
        for (Object* manager : managers)
            DeleteObject(manager);
        ManagerFileList list;
        LoadManagerObjectsInFile("mainData", list);
        // These two are looked up by class ID in the list that the load filled, not by their
        // position in the file.
        for (int slot : {kQualitySettingsSlot, kGraphicsSettingsSlot})
            SetManagerPtrByIndex(slot, static_cast<GameManager*>(
                                           FindManagerInFileList(list, GetManagerTable().classIDs[slot])));
        // Per-scene managers come with the level's objects: read them by their place in the file.
        PersistentManager& persistent = *GetPersistentManagerPtr();
        // The identifiers given out while writing are walked again, from 1 to the number of
        // managers. The quality and graphics settings come by here as well but match neither
        // class, so they are passed over.
        for (int64_t i = 1; i <= (int64_t)managers.size(); ++i)
        {
            // The reference may resolve to null, hence the check before each class comparison.
            Object* object = PPtr<Object>(persistent.InstanceIDForPathAndLocalID("mainData", i)).Get();
            if (object && object->GetClassID() == RenderSettings::kClassID)
                SetManagerPtrByIndex(kRenderSettingsSlot, static_cast<GameManager*>(object));
            if (object && object->GetClassID() == LightmapSettings::kClassID)
                SetManagerPtrByIndex(kLightmapSettingsSlot, static_cast<GameManager*>(object));
        }
    }
    ManagerFileFolder m_Files;
};
} // namespace

TEST_F(SettingsFileTest, QualityAndGraphicsSettingsLoadFromMainData)
{
    // Four rounds cover both byte orders, each with and without type trees. The same values must
    // come back in all of them.
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", type trees " << typeTrees);
            QualitySettings* quality = Object::Produce<QualitySettings>();
            quality->Reset();
            // Shrinking from six levels to three keeps the first ones as Reset made them, and the
            // index is moved to 2 below because the old value 5 is now past the end.
            quality->GetLevels().resize(3);
            quality->GetLevels()[2].name = "Course";
            quality->GetLevels()[2].shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.3f);
            quality->GetLevels()[2].softVegetation = true;
            quality->GetLevels()[2].particleRaycastBudget = 77;
            quality->SetCurrentIndex(2, false);
            quality->SetStrippedMaximumLODLevel(2);
            GraphicsSettings* graphics = Object::Produce<GraphicsSettings>();
            graphics->m_Deferred.m_Mode = 2;
            graphics->m_LegacyDeferred.m_Mode = 0;
            RenderSettings* render = Object::Produce<RenderSettings>();
            render->Reset();
            render->m_Fog = true;
            render->m_FogMode = 1;
            render->m_AmbientGroundColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
            render->m_AmbientProbe.value.sh[26] = 2.5f;
            render->m_ReflectionBounces = 4;
            LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
            lightmaps->Reset();
            lightmaps->m_LightmapsMode = 2;
            lightmaps->m_RuntimeCPUUsage = 50;
            lightmaps->m_GISettings.m_AlbedoBoost = 1.5f;
            lightmaps->m_GISettings.m_EnableRealtimeLightmaps = false;
            lightmaps->m_Lightmaps.resize(2);
            RealtimeGISceneMapping& mapping = lightmaps->GetRealtimeGISceneMapping();
            mapping.m_Systems.resize(1);
            mapping.m_Systems[0].atlasOffsetY = 17;
            // All bytes of the hash differ, so a wrong byte order or exchanged halves would show
            // when the second half is compared after loading.
            mapping.m_Systems[0].radiositySystemHash.value = Hash128(0x0102030405060708ull, 0x1112131415161718ull);
            mapping.m_SystemAtlases.resize(1);
            mapping.m_SystemAtlases[0].atlasSize = 256;
            mapping.m_TerrainChunks.resize(1);
            mapping.m_TerrainChunks[0].numChunksInY = 3;
            SerializedFileWriteOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            // This call deletes all four managers. The pointers above, and the mapping reference
            // into the lightmap settings, must not be used after it.
            WriteAndLoad({quality, graphics, render, lightmaps}, options);

            RenderSettings* loadedRender = GetRenderSettings();
            ASSERT_NE(nullptr, loadedRender);
            EXPECT_TRUE(loadedRender->m_Fog);
            EXPECT_EQ(1, loadedRender->m_FogMode);
            // Exact comparison is right even for 0.3f, because the float's bits are stored and
            // read back without any arithmetic.
            EXPECT_EQ(0.3f, loadedRender->m_AmbientGroundColor.b);
            EXPECT_EQ(2.5f, loadedRender->m_AmbientProbe.value.sh[26]);
            EXPECT_EQ(4, loadedRender->m_ReflectionBounces);
            // The test never sets this field, so 300 is the value that Reset gave it.
            EXPECT_EQ(300.0f, loadedRender->m_LinearFogEnd);

            LightmapSettings* loadedLightmaps = GetLightmapSettingsPtr();
            ASSERT_NE(nullptr, loadedLightmaps);
            EXPECT_EQ(2, loadedLightmaps->m_LightmapsMode);
            EXPECT_EQ(50, loadedLightmaps->m_RuntimeCPUUsage);
            EXPECT_EQ(1.5f, loadedLightmaps->m_GISettings.m_AlbedoBoost);
            EXPECT_FALSE(loadedLightmaps->m_GISettings.m_EnableRealtimeLightmaps);
            EXPECT_EQ(2u, loadedLightmaps->m_Lightmaps.size());
            const RealtimeGISceneMapping& loadedMapping = loadedLightmaps->GetRealtimeGISceneMapping();
            // This size check is fatal because the next lines index into the list.
            ASSERT_EQ(1u, loadedMapping.m_Systems.size());
            EXPECT_EQ(17, loadedMapping.m_Systems[0].atlasOffsetY);
            EXPECT_EQ(0x1112131415161718ull, loadedMapping.m_Systems[0].radiositySystemHash.value.u64[1]);
            EXPECT_EQ(256, loadedMapping.m_SystemAtlases[0].atlasSize);
            EXPECT_EQ(3, loadedMapping.m_TerrainChunks[0].numChunksInY);

            QualitySettings* loaded = GetQualitySettingsPtr();
            ASSERT_NE(nullptr, loaded);
            ASSERT_EQ(3, loaded->GetLevelCount());
            EXPECT_EQ(2, loaded->GetCurrentIndex());
            EXPECT_EQ("Course", loaded->GetCurrent().name);
            EXPECT_EQ(0.3f, loaded->GetCurrent().shadowCascade4Split.z);
            EXPECT_TRUE(loaded->GetCurrent().softVegetation);
            EXPECT_EQ(77, loaded->GetCurrent().particleRaycastBudget);
            EXPECT_EQ(2, loaded->GetStrippedMaximumLODLevel());
            // Level 1 was left alone, so its name shows that untouched levels are written and read
            // too, not just the edited one.
            EXPECT_EQ("Fast", loaded->GetLevels()[1].name);

            GraphicsSettings* loadedGraphics = GetGraphicsSettingsPtr();
            ASSERT_NE(nullptr, loadedGraphics);
            EXPECT_EQ(2, loadedGraphics->m_Deferred.m_Mode);
            EXPECT_EQ(0, loadedGraphics->m_LegacyDeferred.m_Mode);
            // No shader was assigned, and a null reference has to come back as null.
            EXPECT_TRUE(loadedGraphics->m_Deferred.m_Shader.IsNull());

            // The next combination needs an empty table and a new folder, so the fixture is ended
            // and started again by hand. After the last round the extra SetUp leaves a valid state
            // for the TearDown that the test framework runs itself.
            TearDown();
            SetUp();
        }
}

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// Drives GetCustomShaderMaterial through its cached pointer, which the caller holds and owns. The
// pointer stays null when the shader is unset or has too few passes, and the same material is kept
// when the shader changes.
TEST(GraphicsSettingsTest, CustomShaderMaterialNeedsEnoughPassesAndFollowsTheShader)
{
    Shader* one = Shader::CreateFromText("Shader \"Test/OnePass\" { SubShader { Pass { } } }");
    Shader* two = Shader::CreateFromText("Shader \"Test/TwoPasses\" { SubShader { Pass { } Pass { } } }");
    Shader* other = Shader::CreateFromText("Shader \"Test/OtherTwo\" { SubShader { Pass { } Pass { } } }");
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    ASSERT_NE(nullptr, other);
    Velto::Material* cached = nullptr;
    {
        // The capture lives only for this one call, which is the one expected to log: the shader
        // has one pass where two are required.
        TestConsoleCapture console;
        GetCustomShaderMaterial(PPtr<Shader>(one), cached, 2);
        EXPECT_TRUE(console.Contains("This custom render path shader needs to have at least 2 passes."));
    }
    EXPECT_EQ(nullptr, cached);
    GetCustomShaderMaterial(PPtr<Shader>(), cached, 2);  // unset: silently nothing
    EXPECT_EQ(nullptr, cached);
    GetCustomShaderMaterial(PPtr<Shader>(two), cached, 2);
    ASSERT_NE(nullptr, cached);
    // The address is kept to show that switching to another shader changes the existing material
    // instead of making a second one.
    Velto::Material* first = cached;
    GetCustomShaderMaterial(PPtr<Shader>(other), cached, 2);
    EXPECT_EQ(first, cached);
    EXPECT_EQ(other, cached->GetShader());
    // The material goes before the shaders, while the shader it uses still exists.
    DeleteObject(cached);
    DeleteObject(one);
    DeleteObject(two);
    DeleteObject(other);
}

#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Quality settings as older versions stored them: six named levels (version 3 and below) or a
// level list with the per-platform defaults beside it (version 4).
struct StoredOldQuality
{
    static const char* GetTypeString() { return "QualitySettings"; }
    int version = 3;
    int32_t current = 0;
    int32_t mobileDefault = 1;
    QualitySetting levels[6];

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes in ahead of the fields, and the same number then chooses which of the
        // two layouts is written.
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        if (version >= 4)
        {
            // The list is a temporary copy of the array, which is enough because this type is only
            // written, never read back.
            std::vector<QualitySetting> list(levels, levels + 6);
            transfer.Transfer(list, "m_QualitySettings");
        }
        else
        {
            // Here the names are field names, one per level. They are separate from the name
            // string stored inside each level.
            const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            for (int i = 0; i < 6; ++i)
                transfer.Transfer(levels[i], names[i]);
        }
        transfer.Transfer(mobileDefault, "m_DefaultMobileQuality");
    }
};
} // namespace

TEST_F(QualitySettingsTest, OlderStoredVersionsBecomeTheLevelList)
{
    for (int version : {2, 3, 4})
    {
        SCOPED_TRACE(version);
        StoredOldQuality stored;
        stored.version = version;
        // The stored current level stays 0, so reading back 4 proves that the mobile default was
        // taken instead.
        stored.mobileDefault = 4;
        for (int i = 0; i < 6; ++i)
        {
            stored.levels[i].name = "custom";
            // Counts from 10 to 15 tell the levels apart, so a level that ended up in the wrong
            // place would be noticed.
            stored.levels[i].pixelLightCount = 10 + i;
            stored.levels[i].shadowProjection = 1;
        }
        TypeTree tree;
        // The tree and the bytes come from the same object and so describe the same layout. The
        // converting read depends on that agreement.
        GenerateTree(stored, tree);
        Bytes bytes = WriteToBytes(stored);
        QualitySettings* read = Object::Produce<QualitySettings>();
        BlockedByteStream stream(bytes);
        ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        ConvertingReadObject(*read, transfer);

        ASSERT_EQ(6, read->GetLevelCount());
        EXPECT_EQ(4, read->GetCurrentIndex()) << "the mobile default is the current level";
        const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
        {
            // Version 4 renames its list; older levels keep the names stored inside them.
            EXPECT_EQ(version == 4 ? names[i] : "custom", read->GetLevels()[i].name);
            EXPECT_EQ(10 + i, read->GetLevels()[i].pixelLightCount);
            // Every level stores 1. Version 2 comes back as 0, while versions 3 and 4 keep the
            // stored value.
            EXPECT_EQ(version <= 2 ? 0 : 1, read->GetLevels()[i].shadowProjection);
        }
        DeleteObject(read);
    }
}

TEST(SceneLoadingStepsTest, TheCameraLayerReleasesTemporaryTexturesAndAppliesTheQualityLevelAfterALoad)
{
    TextureDeviceScope device;
    // Declared after the device scope, so it is destroyed first and puts the texture globals back
    // while that scope is still alive.
    TextureGlobalsScope textureGlobals;
    // Both sets are copied by value because installing the camera layer overwrites the shared
    // ones. The last lines of the test restore them.
    const SceneLoadingCallbacks savedLoading = GetSceneLoadingCallbacks();
    const PlayerLoopServices savedServices = GetPlayerLoopServices();
    InstallCameraPlayerLoopServices();
    const SceneLoadingCallbacks& loading = GetSceneLoadingCallbacks();
    // These two are fatal checks because the test calls both callbacks below. The third is only
    // tested for presence.
    ASSERT_NE(nullptr, loading.releaseTemporaryRenderTextures);
    ASSERT_NE(nullptr, loading.applyQualitySettings);
    EXPECT_NE(nullptr, loading.flushRendererUpdates);

    // A texture the old level used is in the pool until the switch releases every one.
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* used = pool.GetTempBuffer(64, 64, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, used);
    // Releasing hands the texture back to the pool's free ones rather than deleting it. The count
    // of 1 holds only if the pool had no free textures at the start.
    pool.ReleaseTempBuffer(used);
    EXPECT_EQ(1, pool.GetFreeCount());
    loading.releaseTemporaryRenderTextures();
    EXPECT_EQ(0, pool.GetFreeCount());

    // A texture limit changed during the old level goes back to the current quality level's.
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->Reset();
    // The level asks for a limit of 1 while the global is forced to 0, so the 1 seen after the
    // callback can only come from the level.
    quality->GetCurrentMutable().textureQuality = 1;
    // The callback takes no argument, so the settings it should apply have to be in their manager
    // slot first.
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    Texture::SetMasterTextureLimit(0, false);
    loading.applyQualitySettings();
    EXPECT_EQ(1, Texture::GetMasterTextureLimit());

    Texture::SetMasterTextureLimit(0, false);
    // The slot is emptied before the object is deleted, so the table never holds a dangling
    // pointer.
    SetManagerPtrByIndex(kQualitySettingsSlot, nullptr);
    DeleteObject(quality);
    GetSceneLoadingCallbacks() = savedLoading;
    GetPlayerLoopServices() = savedServices;
}
