/*
 * Runs the real-time GI runtime on a headless GL device, from module start to texels in an atlas.
 * The fixture writes precomputed data into a folder and a matching mapping into the scene
 * settings; LoadScene turns both into kit systems and atlas textures, and the tests read the
 * result through the manager's accessors. Solving happens on the kit's own thread, so a test that
 * needs solved light calls Update to queue it, Flush to wait for it and Update again to commit it.
 * The lit-level tests at the end add a light and compare the kit's texels with those decoded from
 * the atlas.
 */
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/GI/GIRuntimeManager.h"
#include "Runtime/GI/GIRuntimeTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/GI/GILightConversion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"

using namespace gitest;

namespace
{
// A system has two identities. The first pair are data hashes, which key the folder, the data
// store and the current set; the second pair are the GUIDs inside the cores, which key the kit and
// the system map. They differ here so that mixing them up fails a lookup.
const Hash128 kSystemA(0xA0, 1), kSystemB(0xB0, 1), kGuidA(0xA1, 2), kGuidB(0xB1, 2);
const Hash128 kAtlas(0xCC, 3);

// Gives a test a GL device, empty scene settings, a data folder and a freshly started GI module. A
// test fills the scene and folder first and calls LoadScene afterwards, since loading reads both.
class GIRuntimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The meta pass renders the systems' albedo on a device, as in the player.
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        InitShaderRuntime();
        InvalidateMeshVertexDeclarations();
        GetGlobalShaderState().keywordWordCount = 2;
        // The manager exists only between Initialize and Shutdown, so the pointer is fetched after
        // this call. The device and shader state are set up before it because loading a scene
        // renders albedo.
        GIRuntimeManager::Initialize();
        m_Manager = GetGIRuntimeManager();
        // Worker counts are worked out from the processor count and the scene's CPU share. Pinning
        // the count keeps the expected numbers the same whatever machine runs the tests.
        m_Manager->SetProcessorCount(4);
    }
    void TearDown() override
    {
        // The runtime goes first, while the device its textures were made on still exists. One
        // test has shut the module down by then, so Shutdown has to accept a second call.
        GIRuntimeManager::Shutdown();
        // The pooled targets belong to this test's device.
        GetRenderBufferManager().ReleaseAll();
        InvalidateMeshVertexDeclarations();
    }

    // Two systems packed side by side in one 8 x 8 atlas, their data in the folder.
    void TwoSystemsInOneAtlas()
    {
        // The last argument is the block's x offset. A takes x = 0..3 and B takes x = 4..7 of the
        // top four rows, so the lower half of the atlas belongs to no system, and the solve test
        // relies on it staying zero.
        m_Scene.AddSystem(kSystemA, kGuidA, 0, 0);
        m_Scene.AddSystem(kSystemB, kGuidB, 0, 4);
        m_Scene.AddAtlas(8, kAtlas, 0);
        m_Folder.PutSystem(kSystemA, kGuidA);
        m_Folder.PutSystem(kSystemB, kGuidB);
    }

    // Declared first, so it is built before the other members and destroyed after them. It also
    // outlives TearDown, which still releases device resources.
    GLESTestDevice m_Gles{ 16, 16 };
    SceneLightmapSettings m_Scene;
    GIFolder m_Folder;
    GIRuntimeManager* m_Manager = nullptr;
};
}  // namespace

TEST_F(GIRuntimeManagerTest, ModuleRegistersTheClientAndPublishesItsInterface)
{
    ASSERT_TRUE(IsGIRuntimeActive());
    ASSERT_NE(nullptr, GetGISceneManagerClients());
    EXPECT_EQ(1u, GetGISceneManagerClients()->GetClients().size());
    EXPECT_EQ(static_cast<IRealtimeGI*>(m_Manager), GetIRealtimeGI());
    EXPECT_EQ(3, m_Manager->GetPriority());
    EXPECT_EQ(Hash128(0, 8), m_Manager->GetEnvironmentGuid());
    EXPECT_EQ(nullptr, m_Manager->PeekUpdateManager());  // made on first need

    m_Manager->Clear();
    EXPECT_EQ(Hash128(~0ull, ~0ull), m_Manager->GetEnvironmentGuid());
    EXPECT_EQ(8, m_Manager->GetEnvironmentResolution());
    EXPECT_EQ(nullptr, m_Manager->PeekUpdateManager());  // clearing makes none

    // From here m_Manager points at a destroyed object, so the remaining checks go through the
    // global accessors alone.
    GIRuntimeManager::Shutdown();
    EXPECT_EQ(nullptr, GetIRealtimeGI());
    EXPECT_FALSE(HasGISceneManagerClients());
}

// The requests follow the realtime flag alone: 120 with it and 0 without. The mask looks at baked
// first: with baked off it is 7 whatever realtime says, with baked on it is 4 with realtime and 0
// without.
TEST_F(GIRuntimeManagerTest, RequestsAndLightModeMaskFollowTheGISettings)
{
    struct Case
    {
        bool baked, realtime;
        uint32_t requests, mask;
    };
    const Case cases[] = { { true, true, 120, 4 }, { true, false, 0, 0 }, { false, true, 120, 7 }, { false, false, 0, 7 } };
    for (const Case& c : cases)
    {
        // The settings are read at the moment of the call, so changing them needs no load or
        // Update before the next check.
        m_Scene->m_GISettings.m_EnableBakedLightmaps = c.baked;
        m_Scene->m_GISettings.m_EnableRealtimeLightmaps = c.realtime;
        EXPECT_EQ(c.requests, m_Manager->GetUpdateRequests()) << c.baked << c.realtime;
        EXPECT_EQ(c.mask, m_Manager->GetLightModeMask()) << c.baked << c.realtime;
    }
}

TEST_F(GIRuntimeManagerTest, WorkerCountFollowsTheCpuShareAndItsChangeRebuildsTheUpdateManager)
{
    struct Case
    {
        int processors, usage, workers;
    };
    // The expected count is processors times share, held between one and the processor count. So 8
    // at 25% gives 2, 4 at 0% would give 0 and is raised to 1, 1 at 25% is raised to 1 as well,
    // and 4 at 150% would give 6 and is cut to 4.
    for (const Case& c : { Case{ 4, 25, 1 }, Case{ 8, 25, 2 }, Case{ 4, 0, 1 }, Case{ 1, 25, 1 }, Case{ 4, 150, 4 } })
    {
        m_Manager->SetProcessorCount(c.processors);
        m_Scene->m_RuntimeCPUUsage = c.usage;
        // The reset applies the new numbers at once. The second half of the test makes no such
        // call and leaves it to Update to notice the change.
        ASSERT_TRUE(m_Manager->ResetUpdateManager());
        EXPECT_EQ(c.workers, m_Manager->GetWorkerCount()) << c.processors << " " << c.usage;
    }

    // With a system in, a new share rebuilds the update manager and the next repair adds it again.
    TwoSystemsInOneAtlas();
    // The loop above left the share at 150, which would give four workers; 25% of four processors
    // gives the one worker checked below.
    m_Scene->m_RuntimeCPUUsage = 25;
    m_Manager->SetProcessorCount(4);
    m_Manager->LoadScene(m_Folder.ScenePath());
    m_Manager->Update();
    ASSERT_EQ(1, m_Manager->GetWorkerCount());
    ASSERT_TRUE(m_Manager->PeekUpdateManager()->HasSystem(kGuidA));
    m_Scene->m_RuntimeCPUUsage = 50;
    // One Update has to do both steps: rebuild the update manager for 50% of four processors,
    // which is two workers, and then repair the systems, because the new kit manager starts
    // without them.
    m_Manager->Update();
    EXPECT_EQ(2, m_Manager->GetWorkerCount());
    EXPECT_EQ(2u, m_Manager->GetSystemMap().size());
    EXPECT_TRUE(m_Manager->PeekUpdateManager()->HasSystem(kGuidA));
    EXPECT_TRUE(m_Manager->PeekUpdateManager()->HasSystem(kGuidB));
}

TEST_F(GIRuntimeManagerTest, WorkerPropertiesAreSentOnlyWhenTheirSettingsChange)
{
    HLRTManager* kit = m_Manager->GetUpdateManager();
    ASSERT_NE(nullptr, kit);
    EXPECT_EQ(1, kit->GetWorkerPropertiesSendCount());  // the reset forces one
    // Creating the manager may have sent counter commands already, so the later check counts from
    // this baseline and not from zero.
    const int counters = kit->GetUpdateCounterCommandCount();
    EXPECT_FLOAT_EQ(0.2f, kit->GetWorkerProperties().sixth);
    EXPECT_EQ(0, kit->GetWorkerProperties().flags[0]);

    EXPECT_TRUE(m_Manager->UpdateWorkerProperties(false));
    EXPECT_EQ(1, kit->GetWorkerPropertiesSendCount());
    m_Scene->m_GISettings.m_TemporalCoherenceThreshold = 0.5f;
    EXPECT_TRUE(m_Manager->UpdateWorkerProperties(false));
    // The call before this one stored and sent the new threshold. This one finds the stored values
    // equal to the settings and sends nothing, which also answers true, so two calls add one send.
    EXPECT_TRUE(m_Manager->UpdateWorkerProperties(false));
    EXPECT_EQ(2, kit->GetWorkerPropertiesSendCount());
    EXPECT_FLOAT_EQ(0.5f, kit->GetWorkerProperties().temporalCoherenceThreshold);
    EXPECT_EQ(counters + 1, kit->GetUpdateCounterCommandCount());

    // A refusal is reported once: the stored values took the change already.
    m_Scene->m_GISettings.m_BounceScale = -1.0f;
    EXPECT_FALSE(m_Manager->UpdateWorkerProperties(false));
    // True here means that nothing differs from the stored values. It does not mean that the kit
    // accepted them, so a caller must act on the first false.
    EXPECT_TRUE(m_Manager->UpdateWorkerProperties(false));
}

TEST_F(GIRuntimeManagerTest, SceneFolderComesFromTheScenePath)
{
    EXPECT_EQ("a/b/GI/Course1", GetGIDataFolderForScene("a/b/Course1.ext"));
    // A bare file name has no folder part, and the result stays a relative path without a leading
    // slash.
    EXPECT_EQ("GI/Course1", GetGIDataFolderForScene("Course1.ext"));
}

TEST_F(GIRuntimeManagerTest, LoadAddsTheSystemsSharingTheirAtlasAndPublishesItsTextures)
{
    TwoSystemsInOneAtlas();
    m_Manager->LoadScene(m_Folder.ScenePath());
    ASSERT_EQ(2u, m_Manager->GetCurrentSystems().Size());
    HLRTManager* kit = m_Manager->PeekUpdateManager();
    ASSERT_NE(nullptr, kit);
    EXPECT_TRUE(kit->HasSystem(kGuidA));
    EXPECT_TRUE(kit->HasSystem(kGuidB));
    ASSERT_EQ(1u, m_Manager->GetAtlasTextureMap().size());
    GIAtlasTextures& record = *m_Manager->GetAtlasTextureMap().begin()->second;
    // A record starts with a use count of 1 for the output that caused its creation, and the
    // second system's output raises it to 2. The atlas may be destroyed only when this is back at
    // 0.
    EXPECT_EQ(2, record.useCount.load());
    // Our kit allocates output 0 alone: no directional textures.
    EXPECT_NE(0, record.textures[0]);
    EXPECT_EQ(0, record.textures[1]);
    EXPECT_EQ(0, record.textures[2]);
    Texture2D* irradiance = m_Manager->GetSystemTexture(kSystemA, 0);
    ASSERT_NE(nullptr, irradiance);
    EXPECT_EQ(8, irradiance->GetDataWidth());
    // Publishing puts the atlas texture's ID into the scene's slot for that atlas, and this is
    // where rendering finds the realtime lightmap.
    EXPECT_EQ(irradiance->GetTextureID(), m_Scene->GetDynamicLightmapTextures(0).textures[0]);
    // Both systems are queued for their albedo.
    EXPECT_EQ(2u, m_Manager->GetAlbedoReady().Items().size());

    // The same scene again skips the loads but sends the environment and publishes again.
    m_Scene->SetDynamicLightmaps(nullptr, 0);
    m_Manager->SetEnvironmentHash(Hash128(5, 5));
    m_Manager->LoadScene(m_Folder.ScenePath());
    // The same kit manager and an unchanged use count show that the systems were kept: adding them
    // again would have raised the count or built a new record.
    EXPECT_EQ(kit, m_Manager->PeekUpdateManager());
    EXPECT_EQ(2, record.useCount.load());
    // The reload replaced the (5, 5) set just before it, so the environment was sent again
    // although the systems were not reloaded.
    EXPECT_EQ(Hash128(), m_Manager->GetEnvironmentHash());
    // The slots were emptied before the reload, so finding the ID here proves that publishing ran
    // a second time.
    EXPECT_EQ(irradiance->GetTextureID(), m_Scene->GetDynamicLightmapTextures(0).textures[0]);
}

TEST_F(GIRuntimeManagerTest, SolvedOutputsReachTheAtlasTextureAndRaiseTheOutputVersion)
{
    TwoSystemsInOneAtlas();
    m_Manager->LoadScene(m_Folder.ScenePath());
    m_Manager->Update();  // queues the first solve
    EXPECT_EQ(1, m_Manager->GetAlbedoVersion());
    // Read after the first Update, because that one already uploads the newly created atlas and
    // raises the version by itself. What follows measures the solved light alone.
    const int afterFirst = m_Manager->GetOutputVersion();
    // Waits for the queued solve. Without it, whether the next Update finds an output to commit
    // would depend on thread timing.
    m_Manager->PeekUpdateManager()->Flush();
    m_Manager->Update();  // commits it into the atlas and uploads
    EXPECT_EQ(afterFirst + 1, m_Manager->GetOutputVersion());
    EXPECT_EQ(2u, m_Manager->GetUpdateCount());
    Texture2D* irradiance = m_Manager->GetSystemTexture(kSystemA, 0);
    ASSERT_NE(nullptr, irradiance);
    // An RGBM texel with a multiplier: written, where the untouched texels stay zero.
    const uint8_t* texels = irradiance->GetTextureData()->GetImageData(0);
    // Texels are four bytes with the RGBM multiplier last, so a nonzero fourth byte means that
    // light was written. The index is (8 * y + x) * 4 + 3: texel (7, 3) is byte 127, the last
    // corner of B's block, and texel (0, 5) is byte 163, in the unused half.
    EXPECT_NE(0, texels[3]);
    EXPECT_NE(0, texels[(8 * 3 + 7) * 4 + 3]);  // system B's block at x = 4..7
    EXPECT_EQ(0, texels[(8 * 5) * 4 + 3]);      // below both 4 x 4 blocks
    // The upload clears the dirty flag. Left set, it would upload the texture again and move the
    // output version in frames without new light.
    EXPECT_EQ(0, m_Manager->GetAtlasTextureMap().begin()->second->dirty[0]);
}

TEST_F(GIRuntimeManagerTest, WorkersStartWithTheFirstSceneThatHasSomethingToSolve)
{
    // Realtime GI on but no GI data: updates run, and no thread starts or prints.
    m_Scene->m_GISettings.m_EnableRealtimeLightmaps = true;
    {
        TestConsoleCapture console;
        m_Manager->LoadScene(m_Folder.ScenePath());
        for (int frame = 0; frame < 3; ++frame)
            m_Manager->Update();
        // The kit manager does exist by now. Having one and having its thread running are separate
        // states, and only the second needs a system to solve.
        ASSERT_NE(nullptr, m_Manager->PeekUpdateManager());
        EXPECT_FALSE(m_Manager->PeekUpdateManager()->IsUpdateThreadRunning());
        EXPECT_FALSE(console.Contains("worker threads")) << console.Text();
    }
    TwoSystemsInOneAtlas();
    TestConsoleCapture console;
    m_Manager->LoadScene(m_Folder.ScenePath());
    m_Manager->Update();
    // Flush returns once the queued solve is done, so the thread has started and printed its
    // message before the checks look for them.
    m_Manager->PeekUpdateManager()->Flush();
    EXPECT_TRUE(m_Manager->PeekUpdateManager()->IsUpdateThreadRunning());
    EXPECT_TRUE(console.Contains("Setting up 1 worker threads for GI.")) << console.Text();
}

TEST_F(GIRuntimeManagerTest, AtlasGoesAtTheEndOfTheUpdateAfterItsLastSystem)
{
    TwoSystemsInOneAtlas();
    m_Manager->LoadScene(m_Folder.ScenePath());
    // The ID is copied out because the record holding it is destroyed further down, and the last
    // check needs it after that.
    const int32_t textureID = m_Manager->GetAtlasTextureMap().begin()->second->textures[0];
    ASSERT_NE(nullptr, PPtrToObject(textureID));

    // Realtime lightmaps off: the repair wants nothing and removes both systems.
    m_Scene->m_GISettings.m_EnableRealtimeLightmaps = false;
    m_Manager->RepairSystems();
    EXPECT_EQ(0u, m_Manager->GetCurrentSystems().Size());
    ASSERT_EQ(1u, m_Manager->GetAtlasTextureMap().size());
    // Removing the last system brings the count to 0 but destroys nothing. The record and its
    // texture live on until Update releases unused atlases, so the ID still resolves here.
    EXPECT_EQ(0, m_Manager->GetAtlasTextureMap().begin()->second->useCount.load());
    EXPECT_NE(nullptr, PPtrToObject(textureID));
    m_Manager->Update();
    EXPECT_TRUE(m_Manager->GetAtlasTextureMap().empty());
    // The texture object itself must be gone and not merely its map entry, otherwise each dropped
    // atlas would leak its texture.
    EXPECT_EQ(nullptr, PPtrToObject(textureID));
}

TEST_F(GIRuntimeManagerTest, OutputsPastOneWriteIntoTextureZeroAndAReleaseInUseIsRefused)
{
    TwoSystemsInOneAtlas();
    m_Manager->LoadScene(m_Folder.ScenePath());
    AtlasedSystem* system = m_Manager->GetSystemMap().at(kGuidB);
    for (int i = 1; i < GIKit::kMaxSystemOutputs; ++i)
        EXPECT_EQ(nullptr, system->GetOutput(i)) << i;
    GIAtlasTextures* record = nullptr;
    // Output 3 has no texture of its own and falls back to texture 0. The address is the start of
    // the system's block there, so it equals the system's output 0.
    void* third = m_Manager->CreateSystemOutputTextures(kGuidB, record, 3);
    EXPECT_EQ(system->GetOutput(0), third);
    // The pitch is a whole atlas row, 8 texels of 4 bytes, and not the 16 bytes of B's own block.
    // A writer that stepped by the block's width would run into its neighbour.
    EXPECT_EQ(32, m_Manager->GetAtlasRowBytes(kGuidB));
    EXPECT_EQ(3, record->useCount.load());
    // The direct call above counted as a third user, but no system owns that output and would give
    // it back. Without this the count could not return to 0 and the atlas would stay for good.
    record->useCount.fetch_sub(1);

    // A system the mapping places in no atlas gets no output memory.
    EXPECT_EQ(nullptr, m_Manager->CreateSystemOutputTextures(Hash128(9, 9), record, 0));
    EXPECT_EQ(nullptr, record);

    // The refused request above set the local record pointer to null, so the atlas is looked up in
    // the map again.
    const int32_t textureID = m_Manager->GetAtlasTextureMap().begin()->second->textures[0];
    {
        TestConsoleCapture console;
        m_Manager->ReleaseAtlasTextures();
        EXPECT_TRUE(console.Contains("Attempting to release atlas texture that is in use. Cannot release texture."));
    }
    EXPECT_EQ(1u, m_Manager->GetAtlasTextureMap().size());
    EXPECT_NE(nullptr, PPtrToObject(textureID));
}

TEST_F(GIRuntimeManagerTest, CoreOfAnotherEnvironmentResolutionIsRefusedAtEveryRepair)
{
    m_Scene.AddSystem(kSystemA, kGuidA);
    m_Scene.AddAtlas(8, kAtlas, 0);
    // The last argument is the environment resolution written into the core: 16, where the runtime
    // accepts only kGIEnvironmentResolution, which is 8.
    m_Folder.PutSystem(kSystemA, kGuidA, 16);
    TestConsoleCapture console;
    m_Manager->LoadScene(m_Folder.ScenePath());
    m_Manager->RepairSystems();
    EXPECT_EQ(0u, m_Manager->GetCurrentSystems().Size());
    const std::string text = console.Text();
    const std::string message = "Error adding system: Environment resolution is not matching.";
    size_t count = 0;
    for (size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + 1))
        ++count;
    // Once from the load and once from the repair. A refused system does not enter the current
    // set, so the next comparison lists it as an addition again and the error returns with every
    // repair.
    EXPECT_EQ(2u, count) << text;
    EXPECT_TRUE(console.Contains("Failed to update GI systems."));
}

TEST_F(GIRuntimeManagerTest, MissingDataFilesLoadTheLevelWithoutThoseSystems)
{
    m_Scene.AddSystem(kSystemA, kGuidA);
    m_Scene.AddSystem(kSystemB, kGuidB, 0, 4);
    m_Scene.AddAtlas(8, kAtlas, 0);
    m_Folder.PutSystem(kSystemA, kGuidA);
    TestConsoleCapture console;
    m_Manager->LoadScene(m_Folder.ScenePath());
    EXPECT_TRUE(console.Contains("Failed opening GI file"));
    EXPECT_TRUE(console.Contains("Failed loading system data for hash: 0x"));
    // One system's missing files do not stop the rest: A goes in, and B is left out of the current
    // set.
    ASSERT_EQ(1u, m_Manager->GetCurrentSystems().Size());
    EXPECT_EQ(kSystemA, m_Manager->GetCurrentSystems().Sorted()[0].key);
}

TEST_F(GIRuntimeManagerTest, ChangesWalkBothSetsInHashOrder)
{
    // The walk meets h1 in the current set alone and removes it, h2 in the wanted set alone and
    // adds it, and h3 in both and leaves it. The sets are filled out of order to show that they
    // sort themselves.
    const Hash128 h1(1, 0), h2(2, 0), h3(3, 0);
    SortedHash128Set<GIObjectEntry> current;
    current.Add(GIObjectEntry{ h3, Hash128(30, 0) });
    current.Add(GIObjectEntry{ h1, Hash128(10, 0) });
    SortedHash128Set<Hash128> wanted;
    wanted.Add(h3);
    wanted.Add(h2);
    GISystemChanges changes;
    EXPECT_EQ(2u, ComputeSystemChanges(current, wanted, changes));
    ASSERT_EQ(1u, changes.removals.size());
    EXPECT_EQ(h1, changes.removals[0].key);
    // A removal carries the GUID as well as the hash, because the kit and the system map know the
    // object by its GUID.
    EXPECT_EQ(Hash128(10, 0), changes.removals[0].guid);
    ASSERT_EQ(1u, changes.additions.size());
    EXPECT_EQ(h2, changes.additions[0]);

    // Equal sets cost one comparison and give nothing.
    SortedHash128Set<GIObjectEntry> same;
    // The GUIDs are left blank on purpose: only the keys take part in the comparison, so these two
    // sets still count as equal.
    same.Add(GIObjectEntry{ h2, Hash128() });
    same.Add(GIObjectEntry{ h3, Hash128() });
    GISystemChanges none;
    EXPECT_EQ(0u, ComputeSystemChanges(same, wanted, none));
    EXPECT_TRUE(none.additions.empty() && none.removals.empty());
}

TEST_F(GIRuntimeManagerTest, GuidAlreadyHeldIsRemovedBeforeTheNewSystemGoesIn)
{
    // Two data hashes whose cores carry the same GUID.
    const Hash128 other(0xA2, 1);
    m_Scene.AddSystem(kSystemA, kGuidA);
    m_Scene.AddSystem(other, kGuidA);
    m_Scene.AddAtlas(8, kAtlas, 0);
    m_Folder.PutSystem(kSystemA, kGuidA);
    m_Folder.PutSystem(other, kGuidA);
    // Fills the store directly and not through LoadScene, which would add the systems itself. The
    // two change lists below then control exactly what goes in and when.
    m_Manager->GetDataStore().LoadSystemsData(m_Folder.Path(), { kSystemA, other });
    GISystemChanges first;
    first.additions = { kSystemA };
    ASSERT_TRUE(m_Manager->ApplySystemChanges(first));
    GISystemChanges second;
    second.additions = { other };
    ASSERT_TRUE(m_Manager->ApplySystemChanges(second));
    // Both systems answer to the same GUID, so finding it in the map proves nothing. Comparing
    // core pointers shows that the second system's data is the one in use.
    EXPECT_EQ(m_Manager->GetDataStore().FindSystemData(other)->radiosityCore,
              m_Manager->GetSystemMap().at(kGuidA)->core);
    EXPECT_TRUE(m_Manager->PeekUpdateManager()->HasSystem(kGuidA));
    // One system writes into the atlas: the first one's output went with it.
    EXPECT_EQ(1, m_Manager->GetAtlasTextureMap().begin()->second->useCount.load());

    // Data the store lacks fails the changes.
    GISystemChanges missing;
    missing.additions = { Hash128(77, 7) };
    TestConsoleCapture console;
    EXPECT_FALSE(m_Manager->ApplySystemChanges(missing));
    EXPECT_TRUE(console.Contains("Error adding system: No precomputed data present."));
}

TEST_F(GIRuntimeManagerTest, FailedProbeSetAddLeavesTheChangesTrueAndAMissingRecordDoesNot)
{
    LightProbes* probes = Object::Produce<LightProbes>();
    LightProbeSetIndex set;
    set.hash.value = Hash128(0x50, 0);
    set.offset = 0;
    probes->m_ProbeSets.push_back(set);
    // The set list was filled by hand, so the lookup made from it has to be rebuilt before the
    // manager asks for this set.
    probes->RebuildProbeSetMap();
    m_Folder.PutProbeSet(set.hash.value, Hash128(0x51, 0), 16);
    m_Manager->GetDataStore().LoadProbeSetsData(m_Folder.Path(), { set.hash.value });
    {
        TestConsoleCapture console;
        GISystemChanges refused;
        refused.additions = { set.hash.value };
        // The result covers missing data only. A set the kit side refuses is logged and skipped
        // and the answer is still true, so a caller who needs to know looks in the current set, as
        // the check below does.
        EXPECT_TRUE(m_Manager->ApplyProbeSetChanges(refused, *probes));
        EXPECT_TRUE(console.Contains("Error adding probe set: Environment resolution is not matching."));
        EXPECT_EQ(0u, m_Manager->GetCurrentProbeSets().Size());

        GISystemChanges missing;
        missing.additions = { Hash128(0x60, 0) };
        EXPECT_FALSE(m_Manager->ApplyProbeSetChanges(missing, *probes));
        EXPECT_TRUE(console.Contains("Error adding probeSet: No precomputed data present."));
    }
    DeleteObject(probes);
}

namespace
{
// An input workspace whose first block lists the given number of points.
std::vector<uint8_t> WorkspaceWithPoints(int32_t count)
{
    // The block is a four-byte count followed by 24 bytes for each point, so ten points take 244
    // bytes. The points themselves stay zero, since the tests look at their number and opacity.
    std::vector<uint8_t> points(4 + size_t(count) * 24, 0);
    memcpy(points.data(), &count, 4);
    GIKit::DataObject object{};
    object.kind = GIKit::kInputWorkspaceKind;
    static uint8_t small[4] = { 1, 2, 3, 4 };
    // Gives each block some valid content first; the point list then replaces block 0. In the
    // other order the loop would overwrite the points.
    for (GIKit::DataBlock& b : object.blocks)
        b = { small, 4, 0, 5 };
    object.blocks[0] = { points.data(), int32_t(points.size()), 0, 5 };
    // The writer is called twice. With a null destination it answers the size, which sizes the
    // vector, and the second call fills it.
    std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
    GIKit::WriteDataObject(object, bytes.data());
    return bytes;
}
}  // namespace

TEST_F(GIRuntimeManagerTest, DebugTexturesOfSamplesAndAlbedoWithTheirVersions)
{
    TwoSystemsInOneAtlas();
    m_Folder.Put(kSystemA, "iws", WorkspaceWithPoints(10));
    m_Manager->LoadScene(m_Folder.ScenePath());
    EXPECT_EQ(10, m_Manager->GetInputLightingSampleCount(kGuidA));
    // An unknown GUID answers -1, which keeps it apart from a known system with 0 samples.
    EXPECT_EQ(-1, m_Manager->GetInputLightingSampleCount(Hash128(4, 4)));

    Texture2D* samples = m_Manager->CreateSystemTexture(kGuidA, 7);
    ASSERT_NE(nullptr, samples);
    // Ten samples need a 3 x 4 grid, which has twelve texels. Samples fill it row by row, so texel
    // 9 is the last one used and texels 10 and 11 stay blank.
    EXPECT_EQ(3, samples->GetDataWidth());
    EXPECT_EQ(4, samples->GetDataHeight());
    EXPECT_EQ(0, samples->GetSettings().m_FilterMode);
    Color32 texels[12];
    ASSERT_TRUE(samples->GetPixels32(0, 0, 3, 4, 0, texels));
    EXPECT_EQ(255, texels[9].a);  // every sample is opaque
    EXPECT_EQ(0, texels[10].a | texels[10].r | texels[11].a | texels[11].r);
    DeleteObject(samples);

    Texture2D* albedo = m_Manager->CreateSystemTexture(kGuidA, 1);
    ASSERT_NE(nullptr, albedo);
    EXPECT_EQ(4, albedo->GetDataWidth());
    EXPECT_EQ(2, albedo->GetDataHeight());
    EXPECT_STREQ("Velto GI textype:1 (4x2)", albedo->GetName());
    DeleteObject(albedo);
    EXPECT_EQ(nullptr, m_Manager->CreateSystemTexture(kGuidA, 0));
    EXPECT_EQ(nullptr, m_Manager->CreateSystemTexture(kGuidA, 5));

    const Hash128 albedoBefore = m_Manager->GetSystemTextureVersion(kGuidA, 1);
    const Hash128 outputBefore = m_Manager->GetSystemTextureVersion(kGuidA, 3);
    EXPECT_NE(albedoBefore, outputBefore);
    m_Manager->Update();  // sends the albedo and uploads the fresh atlas
    EXPECT_NE(albedoBefore, m_Manager->GetSystemTextureVersion(kGuidA, 1));
    EXPECT_NE(outputBefore, m_Manager->GetSystemTextureVersion(kGuidA, 3));
}

TEST_F(GIRuntimeManagerTest, TerrainOutputTextureCoversItsChunksSharingBorders)
{
    const Hash128 guids[4] = { Hash128(0x70, 0), Hash128(0x71, 0), Hash128(0x72, 0), Hash128(0x73, 0) };
    for (int k = 0; k < 4; ++k)
    {
        const Hash128 data(0x60 + k, 0);
        m_Scene.AddSystem(data, guids[k], 0, (k % 2) * 8);
        // AddSystem takes only the x offset, so y is set on the record it just appended. The four
        // chunks land at (0, 0), (8, 0), (0, 8) and (8, 8).
        m_Scene->GetRealtimeGISceneMapping().m_Systems.back().atlasOffsetY = (k / 2) * 8;
        m_Folder.Put(data, "iws", Container(GIKit::kInputWorkspaceKind));
        m_Folder.Put(data, "vis", Words({ 4, 7 }));
        // The 9 is the width of the chunk's output block. With blocks placed 8 apart, neighbours
        // overlap by one texel, and that is the shared border.
        m_Folder.Put(data, "rsc", Container(GIKit::kRadSystemCoreKind, guids[k], 8, 9));
        m_Folder.Put(data, "taw", Container(GIKit::kTextureAlbedoWorkspaceKind));
        m_Folder.Put(data, "rnt", Words({ 1, 1, 9 }));
        m_Folder.Put(data, "ecm", Words({ 1, 1, 0 }));
    }
    m_Scene.AddAtlas(32, kAtlas, 0);
    RealtimeGITerrainChunksInformation chunks;
    // Chunks are found by index: four consecutive systems starting at this one, so they must be
    // added to the mapping in row order.
    chunks.firstSystemId = 0;
    chunks.numChunksInX = chunks.numChunksInY = 2;
    m_Scene->GetRealtimeGISceneMapping().m_TerrainChunks.push_back(chunks);
    m_Manager->LoadScene(m_Folder.ScenePath());
    ASSERT_EQ(4u, m_Manager->GetCurrentSystems().Size());

    Texture2D* irradiance = m_Manager->CreateSystemTexture(guids[0], 3);
    ASSERT_NE(nullptr, irradiance);
    // Asking for one chunk gives the texture of the whole terrain. Two blocks of 9 that share a
    // border make 9 + 9 - 1 = 17 texels a side.
    EXPECT_EQ(17, irradiance->GetDataWidth());
    EXPECT_EQ(17, irradiance->GetDataHeight());
    EXPECT_STREQ("Velto GI textype:3 (17x17)", irradiance->GetName());
    DeleteObject(irradiance);
    // Albedo blocks do not share borders: 2 x 2 of 4 x 2.
    Texture2D* albedo = m_Manager->CreateSystemTexture(guids[0], 1);
    ASSERT_NE(nullptr, albedo);
    EXPECT_EQ(8, albedo->GetDataWidth());
    EXPECT_EQ(4, albedo->GetDataHeight());
    DeleteObject(albedo);
}

TEST_F(GIRuntimeManagerTest, EnvironmentAndLightChangesSendTheUpdateCounterOnlyWhenSomethingWent)
{
    HLRTManager* kit = m_Manager->GetUpdateManager();
    ASSERT_NE(nullptr, kit);
    int marks = kit->GetMarkAllForUpdateCount(), counters = kit->GetUpdateCounterCommandCount();
    m_Manager->SetEnvironmentHash(Hash128());
    // A default hash still marks the systems for update, but no environment goes to the kit, so
    // there is no counter command. The (3, 4) hash below does both.
    EXPECT_EQ(marks + 1, kit->GetMarkAllForUpdateCount());
    EXPECT_EQ(counters, kit->GetUpdateCounterCommandCount());
    m_Manager->SetEnvironmentHash(Hash128(3, 4));
    EXPECT_EQ(marks + 2, kit->GetMarkAllForUpdateCount());
    EXPECT_EQ(counters + 1, kit->GetUpdateCounterCommandCount());
    EXPECT_NE(nullptr, m_Manager->GetEnvironmentBuffer());
    EXPECT_EQ(Hash128(3, 4), m_Manager->GetEnvironmentHash());

    Light* area = Object::Produce<Light>();
    area->m_Type = 3;  // no kit type
    Light* point = Object::Produce<Light>();
    point->m_Type = Light::kPoint;
    GILightChanges failing;
    failing.added.push_back(GILightEntry{ Hash128(8, 8), area->GetInstanceID() });
    m_Manager->ApplyLightChanges(failing);
    // The kit has no type for this light, so nothing was sent and the counter stays where the
    // environment change left it.
    EXPECT_EQ(counters + 1, kit->GetUpdateCounterCommandCount());
    EXPECT_EQ(1u, m_Manager->GetLightSet().Size());  // kept, though the kit never got it
    GILightChanges working;
    working.added.push_back(GILightEntry{ Hash128(9, 9), point->GetInstanceID() });
    working.removed.push_back(GILightEntry{ Hash128(8, 8), area->GetInstanceID() });
    m_Manager->ApplyLightChanges(working);
    // An addition and a removal in one batch raise the counter once, because it marks a batch that
    // sent something and not each light.
    EXPECT_EQ(counters + 2, kit->GetUpdateCounterCommandCount());
    ASSERT_EQ(1u, m_Manager->GetLightSet().Size());
    EXPECT_EQ(Hash128(9, 9), m_Manager->GetLightSet().Sorted()[0].key);
    DeleteObject(area);
    DeleteObject(point);
}

TEST_F(GIRuntimeManagerTest, MaterialRequestsQueueASystemOnceAndAnEmptyFrameKeepsTheAlbedoVersion)
{
    // Renderers ask through the module interface.
    IRealtimeGI* gi = GetIRealtimeGI();
    ASSERT_NE(nullptr, gi);
    EXPECT_FALSE(gi->UpdateMaterials(9001));  // no scene loaded yet
    TwoSystemsInOneAtlas();
    RealtimeGISceneMapping& mapping = m_Scene->GetRealtimeGISceneMapping();
    for (int32_t id : { 9001, 9002 })
    {
        RealtimeGIRendererInformation renderer;
        renderer.renderer = PPtr<Object>(id);
        // The system ID is an index into the mapping's systems, so 1 is B. Both renderers share
        // it, which sets up the duplicate request below.
        renderer.systemId = 1;
        mapping.m_Renderers.push_back(renderer);
    }
    // Renderer requests go through this lookup, so it is built after the records are appended; a
    // renderer added later would be unknown.
    BuildSceneMappingLookup(mapping);
    m_Manager->LoadScene(m_Folder.ScenePath());
    m_Manager->Update();
    // The first Update has sent the albedo queued by the load, so from here the version moves only
    // for new requests.
    const int32_t version = m_Manager->GetAlbedoVersion();
    m_Manager->Update();
    EXPECT_EQ(version, m_Manager->GetAlbedoVersion());

    EXPECT_FALSE(gi->UpdateMaterials(1234));
    EXPECT_TRUE(m_Manager->GetPendingAlbedo().Items().empty()) << "an unknown renderer queues nothing";
    m_Manager->Update();
    EXPECT_EQ(version, m_Manager->GetAlbedoVersion());
    EXPECT_TRUE(gi->UpdateMaterials(9001));
    EXPECT_TRUE(gi->UpdateMaterials(9002));
    ASSERT_EQ(1u, m_Manager->GetPendingAlbedo().Items().size());
    EXPECT_EQ(kGuidB, m_Manager->GetPendingAlbedo().Items()[0]);
    m_Manager->Update();
    EXPECT_TRUE(m_Manager->GetPendingAlbedo().Items().empty());
    // Two renderers asked, but their system was queued once and the version rises once for the
    // frame.
    EXPECT_EQ(version + 1, m_Manager->GetAlbedoVersion());
}

TEST_F(GIRuntimeManagerTest, EmissionOfARendererIsPaintedIntoItsChartsAndQueued)
{
    TwoSystemsInOneAtlas();
    const Hash128 instance(0x1E, 0x1F);
    // The albedo workspace: one material (the renderer instance) on every texel but the last.
    std::vector<uint8_t> materials(4 + 16, 0), map(4 * 2 * 4, 0);
    const int32_t one = 1;
    memcpy(materials.data(), &one, 4);
    memcpy(materials.data() + 4, instance.Bytes(), 16);
    const uint32_t none = 7;
    // Material indices start at 0 and the list has one entry, so the zeroed map gives seven texels
    // to the renderer. Index 7 on the last texel names no entry, and so it belongs to nobody.
    memcpy(map.data() + 7 * 4, &none, 4);
    GIKit::DataObject taw{};
    taw.kind = GIKit::kTextureAlbedoWorkspaceKind;
    taw.blocks[0] = { materials.data(), int32_t(materials.size()), 0, 5 };
    taw.blocks[1] = { map.data(), int32_t(map.size()), 0, 5 };
    std::vector<uint8_t> bytes(GIKit::WriteDataObject(taw, nullptr));
    GIKit::WriteDataObject(taw, bytes.data());
    // Replaces the albedo workspace that PutSystem wrote, so it has to come after
    // TwoSystemsInOneAtlas and before LoadScene.
    m_Folder.Put(kSystemA, "taw", bytes);

    MeshRenderer* renderer = Object::Produce<MeshRenderer>();
    MeshRenderer* stranger = Object::Produce<MeshRenderer>();
    RealtimeGISceneMapping& mapping = m_Scene->GetRealtimeGISceneMapping();
    RealtimeGIRendererInformation record;
    record.renderer = PPtr<Object>(renderer->GetInstanceID());
    record.systemId = 0;
    // This hash ties the renderer to its texels: the same value stands in the workspace's material
    // list, and painting emission matches the two.
    record.instanceHash.value = instance;
    mapping.m_Renderers.push_back(record);
    BuildSceneMappingLookup(mapping);
    m_Manager->LoadScene(m_Folder.ScenePath());
    m_Manager->Update();
    // The queue has to be empty here, or the entry expected after the emission change could be
    // left over from the load.
    ASSERT_TRUE(m_Manager->GetAlbedoReady().Items().empty());

    EXPECT_TRUE(m_Manager->UpdateRendererEmission(*renderer, ColorRGBA(1, 0.5f, 0, 1)));
    ASSERT_EQ(1u, m_Manager->GetAlbedoReady().Items().size());
    EXPECT_EQ(kGuidA, m_Manager->GetAlbedoReady().Items()[0]);
    const uint8_t* emission = m_Manager->GetDataStore().FindSystemData(kSystemA)->emissionImage;
    EXPECT_EQ(255, emission[0]);
    // Emission is stored in linear space. With the sRGB curve, 0.5 becomes about 0.214, which
    // times 255 and rounded gives byte 55.
    EXPECT_EQ(int(GammaToLinear(0.5f) * 255 + 0.5f), emission[1]);
    EXPECT_EQ(0, emission[7 * 4]);  // another material's texel
    EXPECT_FALSE(m_Manager->UpdateRendererEmission(*stranger, ColorRGBA(1, 1, 1, 1)));
    DeleteObject(renderer);
    DeleteObject(stranger);
}

TEST_F(GIRuntimeManagerTest, AlbedoOfASystemWithoutRenderersIsBlackAndNeedsADevice)
{
    TwoSystemsInOneAtlas();
    RadiosityDataManager& store = m_Manager->GetDataStore();
    {
        // No device: the error, and neither system is queued.
        SetGfxDevice(nullptr);
        TestConsoleCapture console;
        m_Manager->LoadScene(m_Folder.ScenePath());
        // The device is put back before any check, because the rest of the test and TearDown need
        // it.
        SetGfxDevice(&m_Gles.Device());
        EXPECT_TRUE(console.Contains("Error: Global Illumination requires a graphics device to render albedo."));
        EXPECT_TRUE(m_Manager->GetAlbedoReady().Items().empty());
    }
    // Marked so the render shows it rewrote the images.
    RadiosityData* data = store.FindSystemData(kSystemA);
    memset(store.GetAlbedoImage(*data), 0x55, 4 * 2 * 4);
    memset(store.GetEmissionImage(*data), 0x55, 4 * 2 * 4);
    ASSERT_TRUE(m_Manager->UpdateSystemAlbedo(kGuidA));
    // Without renderers the meta pass draws nothing, so the whole image must come back as the
    // black clear. Leftover 0x55 bytes would mean that the result was not copied into the store.
    for (int i = 0; i < 4 * 2 * 4; ++i)
    {
        ASSERT_EQ(0, data->albedoImage[i]) << i;
        ASSERT_EQ(0, data->emissionImage[i]) << i;
    }
    EXPECT_EQ(1u, m_Manager->GetAlbedoReady().Items().size());
}

namespace
{
// A level lit by one light of the scene: one system of a row of texels in an 8 x 8 atlas, every
// texel facing the light down -z, and the light at the origin pointing along +z.
class GILitLevelTest : public GIRuntimeManagerTest
{
protected:
    void TearDown() override
    {
        // The light goes before the base fixture shuts the runtime and the device down. It is null
        // when a test stopped before adding one.
        if (m_Light)
            DestroyGameObjectHierarchy(m_Light->GetGameObject());
        GIRuntimeManagerTest::TearDown();
    }
    void LoadRow(const std::vector<GIKit::SurfacePoint>& texels)
    {
        m_Scene.AddSystem(kSystemA, kGuidA, 0, 0);
        m_Scene.AddAtlas(8, kAtlas, 0);
        m_Folder.PutSystem(kSystemA, kGuidA);
        // Overwrites the core that PutSystem just wrote with one whose output is a single row of
        // the given texels, so the order of these two calls matters.
        m_Folder.Put(kSystemA, "rsc", CoreWithTexels(kGuidA, int32_t(texels.size()), 1, texels));
        m_Manager->LoadScene(m_Folder.ScenePath());
        ASSERT_EQ(1u, m_Manager->GetCurrentSystems().Size());
    }
    void AddLight(int type, float range, float spotAngle)
    {
        GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
        m_Light = go.QueryComponent<Light>();
        m_Light->m_Type = type;
        m_Light->m_Range = range;
        m_Light->m_SpotAngle = spotAngle;
        // The light's derived state is brought up to date before the kit is told of it; otherwise
        // the kit would receive values from before the range and angle were set.
        m_Light->TransformChanged();
        m_Light->Precalc();
        GILightChanges changes;
        // The key is the same for each call, so a test that adds a second light first removes the
        // one before it.
        changes.added.push_back(GILightEntry{ Hash128(9, 9), m_Light->GetInstanceID() });
        m_Manager->ApplyLightChanges(changes);
    }
    // Solves, commits into the atlas and answers the kit's texels and the atlas row's decoded ones.
    void Solve(std::vector<float>& solved, std::vector<float>& decoded, size_t count)
    {
        m_Manager->Update();
        m_Manager->PeekUpdateManager()->Flush();
        m_Manager->Update();
        GIKit::SolvedOutput output;
        ASSERT_TRUE(m_Manager->PeekUpdateManager()->GetSystemOutput(kGuidA, output));
        // The kit answers three floats for each texel. The results go out through the arguments
        // because gtest's ASSERT macros need a function that returns void.
        ASSERT_EQ(count * 3, output.texels.size());
        Texture2D* atlas = m_Manager->GetSystemTexture(kSystemA, 0);
        ASSERT_NE(nullptr, atlas);
        const uint8_t* rgbm = atlas->GetTextureData()->GetImageData(0);
        for (size_t i = 0; i < count; ++i)
        {
            solved.push_back(output.texels[i * 3]);
            // Decodes RGBM: colour times multiplier times the range of 8. A red byte of 255 with a
            // multiplier byte of 32 gives about 1.0. Reading from byte 0 works because the system
            // sits at the atlas origin, and the row must fit its 8 texels.
            decoded.push_back(float(rgbm[i * 4]) / 255.0f * float(rgbm[i * 4 + 3]) / 255.0f * 8.0f);
        }
    }
    static GIKit::SurfacePoint FacingTheLight(float x, float z) { return { { x, 0, z }, { 0, 0, -1 } }; }

    Light* m_Light = nullptr;
};
}  // namespace

TEST_F(GILitLevelTest, APointLightsTexelsFallOffByItsTable)
{
    // With a range of sqrt(28), distances 1 and 2 read the table's entries 10 and 5 exactly; a
    // texel past the range gets nothing.
    LoadRow({ FacingTheLight(0, 1), FacingTheLight(0, 2), FacingTheLight(0, 6), FacingTheLight(0, 1.5f) });
    AddLight(Light::kPoint, std::sqrt(28.0f), 30);
    std::vector<float> solved, decoded;
    Solve(solved, decoded, 4);
    const float* table = GetGIFalloffTable();
    // The texel lies straight ahead of the light and faces it, so no angle weakens the light and
    // the result is the table entry itself.
    EXPECT_NEAR(table[10], solved[0], 1e-4f);
    EXPECT_NEAR(table[5], solved[1], 1e-4f);
    EXPECT_NEAR(table[10] / table[5], solved[0] / solved[1], 1e-3f);
    // The range is about 5.29, so the texel at distance 6 must get exactly zero and not a small
    // remainder.
    EXPECT_EQ(0.0f, solved[2]);
    // Distance 1.5 falls between the two exact entries, so its light must lie between theirs.
    EXPECT_GT(solved[3], solved[1]);
    EXPECT_LT(solved[3], solved[0]);
    // The atlas holds the same light within its bytes' precision.
    EXPECT_NEAR(table[10] / table[5], decoded[0] / decoded[1], 0.03f);
    EXPECT_EQ(0.0f, decoded[2]);
}

TEST_F(GILitLevelTest, ASpotLightsOnlyItsCone)
{
    // A 60-degree spot two units from a row of texels: 30 degrees either side of its axis reach
    // 1.15 units across the row.
    LoadRow({ FacingTheLight(-2, 2), FacingTheLight(-1.6f, 2), FacingTheLight(-0.5f, 2), FacingTheLight(0, 2),
              FacingTheLight(0.5f, 2), FacingTheLight(1.6f, 2), FacingTheLight(2, 2) });
    AddLight(Light::kSpot, 10, 60);
    std::vector<float> solved, decoded;
    Solve(solved, decoded, 7);
    // Seen from the light, the texels at 1.6 lie about 38.7 degrees off the axis and those at 2
    // lie 45 degrees off, both past the 30-degree half angle. The ones at 0.5 are about 14 degrees
    // off and well inside.
    for (size_t i : { 0u, 1u, 5u, 6u })
    {
        EXPECT_EQ(0.0f, solved[i]) << "texel " << i << " lies outside the cone";
        EXPECT_EQ(0.0f, decoded[i]) << i;
    }
    for (size_t i : { 2u, 3u, 4u })
        EXPECT_GT(decoded[i], 0.2f) << "texel " << i << " lies inside it";
    EXPECT_GT(solved[3], solved[2]);
    // The texels at -0.5 and 0.5 mirror each other about the axis, so a difference would mean that
    // the spot's direction is tilted.
    EXPECT_NEAR(solved[2], solved[4], 1e-5f);

    // The same light as a point lights the whole row.
    DestroyGameObjectHierarchy(m_Light->GetGameObject());
    GILightChanges removal;
    // The light object is gone already, so the entry carries no instance ID; the removal finds the
    // light by its key.
    removal.removed.push_back(GILightEntry{ Hash128(9, 9), 0 });
    m_Manager->ApplyLightChanges(removal);
    AddLight(Light::kPoint, 10, 60);
    // Solve appends to both vectors, so without clearing them the loop below would read the spot
    // light's values again.
    solved.clear();
    decoded.clear();
    Solve(solved, decoded, 7);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_GT(solved[i], 0.0f) << i;
}
