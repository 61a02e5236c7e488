// Tests of scene loading and level switching over files written by the serialized-file writer:
// level names and indices to files, a single-mode load in the background while frames go on,
// survivors of the load with what they reference, an additive load, the unused-asset collection
// after the switch, and the level error.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/ComponentRulesTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loading/UnusedAssetCollection.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferBaseKinds.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Web/WebStream.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/WriteAssetBundle/AssetBundleWriter.h"

// An asset with a reference, so it keeps what it names alive.
class TSceneAsset : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TSceneAsset, 288, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TSceneAsset(MemoryLabel label) : NamedObject(label) {}
    // The outgoing edge that the keep-alive tests follow. A chain such as kept->other =
    // keptIndirectly shows that references are followed through assets and not just one step from
    // a component.
    PPtr<Object> other;
};

// A component that holds an asset, as a renderer holds its material.
class TAssetHolder : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TAssetHolder, 289, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TAssetHolder(MemoryLabel label) : Component(label) {}
    // Nothing but this reference ties the asset to its game object, so the asset's survival shows
    // that component fields are searched for references.
    PPtr<Object> asset;
};

// An asset that notes, when it is read, its name and what the load had handed over by then.
class TReadRecorder : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TReadRecorder, 290, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TReadRecorder(MemoryLabel label) : NamedObject(label) {}
};

namespace
{
// Links a test to TReadRecorder::Transfer, which receives just the transfer object and so reaches
// the test's state through a global. The test sets preloadID and operation before it starts the
// loading thread and resets both after joining it.
struct ReadJournal
{
    // Guards the push into reads. The other two fields are read without it, so they must not
    // change while a load is running.
    std::mutex mutex;
    std::vector<std::string> reads;
    // Set by the test: the preload list's identifier and the operation whose queue is watched.
    int32_t preloadID = 0;
    // Null leaves the "queued" part out of the entries. The pointer is not owned, so it has to be
    // reset before the operation is released.
    LoadOperation* operation = nullptr;
};
ReadJournal g_Reads;
} // namespace

template<class TransferFunction>
void TReadRecorder::Transfer(TransferFunction& transfer)
{
    // The base part comes first because it reads the name that GetName() returns below.
    NamedObject::Transfer(transfer);
    // The same function also runs when SerializedFileWriter writes the object. Leaving here for
    // anything but a plain read keeps the test's own file writing out of the journal.
    if (!transfer.IsReading() || transfer.IsConvertingRead())
        return;
    std::string entry = GetName();
    // If the list is not yet among the objects being loaded, this asset was read ahead of it. The
    // suffix then makes the entry differ from the expected text. An ID of 0 turns the check off.
    if (g_Reads.preloadID != 0 && GetPersistentManager().FindLoadingObject(g_Reads.preloadID) == nullptr)
        entry += " (before the preload list)";
    // Counts four bytes for each queued object: with the preload list and three assets waiting, 16
    // used bytes give "queued 4".
    if (g_Reads.operation)
        entry += " queued " + std::to_string(g_Reads.operation->GetIntegrationQueue().GetUsedBytes() / 4);
    std::lock_guard<std::mutex> lock(g_Reads.mutex);
    g_Reads.reads.push_back(entry);
}

template<class TransferFunction>
void TSceneAsset::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this one function, so the order of the calls is the layout in the
    // file. A new field has to keep the same place for both.
    NamedObject::Transfer(transfer);
    transfer.Transfer(other, "other");
}

template<class TransferFunction>
void TAssetHolder::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(asset, "asset");
}

VELTO_IMPLEMENT_CLASS(TSceneAsset)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TSceneAsset)
VELTO_IMPLEMENT_CLASS(TAssetHolder)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TAssetHolder)
VELTO_IMPLEMENT_CLASS(TReadRecorder)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TReadRecorder)

namespace
{
// Gives each test an empty folder as current directory, fresh persistent and batch-delete
// services, and build settings with three levels. Tests write objects to files, destroy the
// originals and load the files again, so whatever they find afterwards came from disk. Much of the
// state is global (manager table, level state, callbacks, directory), which is why TearDown
// restores or clears it.
class SceneLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration outlasts a single test, so the lookup keeps the next SetUp from registering
        // again. One class stands for all three, since they are registered together.
        if (Object::GetClassInfo(TSceneAsset::kClassID) == nullptr)
        {
            TSceneAsset::RegisterClass();
            TAssetHolder::RegisterClass();
            TReadRecorder::RegisterClass();
            RegisterAllClasses();
        }
        // PreloadData and AssetBundle each get their own check because they may already be
        // registered independently of the test classes.
        if (Object::GetClassInfo(PreloadData::kClassID) == nullptr)
        {
            PreloadData::RegisterClass();
            RegisterAllClasses();
        }
        if (Object::GetClassInfo(AssetBundle::kClassID) == nullptr)
        {
            AssetBundle::RegisterClass();
            RegisterAllClasses();
        }
        RegisterComponentRuleStandIns();
        ResetComponentRuleTables();
        InitializeManagerClassIDs();
        ClearManagerTable();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velto-scenes-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_Folder = made;
        // The tests pass relative names such as "level0", which resolve against the current
        // directory. The old directory is kept for TearDown.
        m_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(m_Folder.c_str());
        // Copies of the global tables, taken before a test installs its own functions in them.
        // TearDown writes them back so that no test's hooks reach the next one.
        m_Services = GetPlayerLoopServices();
        m_Callbacks = GetSceneLoadingCallbacks();
        CreateAsyncReadManager();
        CreatePersistentManager();
        InitializeBatchDelete();
        // Index 0 with an empty path is the starting record. Tests that expect the level to stay
        // as it was compare against exactly these values.
        ResetLevelState(0);

        m_Settings = Object::Produce<BuildSettings>();
        // The position in this list is the level index. The scene file's number is one lower while
        // the shared-assets file keeps the index: "Play" at index 1 is level0 with
        // sharedassets1.assets, and "Missing" at index 2 is level1, which the fixture does not
        // write. Names are matched without folder and extension.
        m_Settings->scenes = {"Scenes/Title.scene", "Scenes/Play.scene", "Scenes/Missing.scene"};
        m_Settings->Awake(kDidLoadFromDisk);
        SetManagerPtrByIndex(kBuildSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // Comes before the objects, the managers and the persistent manager go, since queued loads
        // work with all of them.
        DestroyPreloadManager();
        GetPlayerLoopServices() = m_Services;
        GetSceneLoadingCallbacks() = m_Callbacks;
        std::vector<int32_t> gameObjects;
        // Collects IDs and not pointers: destroying a parent takes its children along, so a later
        // entry may already be gone. PPtrToObject then gives null and the entry is skipped.
        Object::FindInstanceIDsOfType(GameObject::kClassID, &gameObjects, false);
        for (int32_t instanceID : gameObjects)
            if (Object* object = PPtrToObject(instanceID))
                DestroyObjectWithRules(object, true);
        // These assets hang on no game object, so the loop above does not reach them. TAssetHolder
        // is missing from the list because it is a component and goes with its game object.
        for (int classID : {int(TSceneAsset::kClassID), int(PreloadData::kClassID), int(TReadRecorder::kClassID)})
        {
            std::vector<Object*> assets;
            Object::FindObjectsOfType(classID, &assets, false);
            for (Object* asset : assets)
                DeleteObject(asset);
        }
        // The level switch fills the other manager slots from code.
        std::vector<Object*> managers;
        Object::FindObjectsOfType(GameManager::kClassID, &managers, false);
        for (Object* manager : managers)
            DeleteObject(manager);
        // Follows the deletion so that no slot is left pointing at a deleted manager.
        ClearManagerTable();
        CleanupBatchDelete();
        CleanupPersistentManager();
        ResetLevelState(-1);
        // Leaves the folder before it is removed. The error_code overload below reports a failed
        // removal without throwing, so it cannot fail the test.
        SetCurrentDirectory(m_PreviousDirectory.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    static GameObject& MakeObject(const char* name, Transform* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
        if (parent)
            gameObject.FindTransform()->SetParent(parent);
        return gameObject;
    }

    // "level0": a root with a child and a mesh filter; "sharedassets1.assets": two assets, one of
    // them held by nothing. external, when given, is a file the level refers to.
    void WriteLevel(const char* external = nullptr)
    {
        GameObject& root = MakeObject("PlayRoot");
        GameObject& child = MakeObject("PlayChild", root.FindTransform());
        std::string error;
        // The single-load test looks for class ID 33 on the loaded child to see that its
        // components came back, so the two numbers must agree.
        Component* filter = AddComponent(child, 33, nullptr, &error);
        ASSERT_NE(nullptr, filter) << error;
        {
            SerializedFileWriter writer;
            // No object in the level uses this reference. Listing the file is enough to make the
            // load depend on it, which is what the missing-file case needs.
            if (external)
                writer.AddExternalReference({external, 0, VeltoGUID()});
            writer.AddObject(1, root);
            writer.AddObject(2, *root.FindTransform());
            writer.AddObject(3, child);
            writer.AddObject(4, *child.FindTransform());
            writer.AddObject(5, *filter);
            ASSERT_TRUE(writer.WriteToFile(m_Folder + "/level0"));
        }
        // Destroying the root also removes the child and the components. From here on a "PlayRoot"
        // that is found can only be a loaded one.
        DestroyObjectWithRules(&root, true);

        TSceneAsset* used = Object::Produce<TSceneAsset>();
        used->SetName("Used");
        TSceneAsset* unused = Object::Produce<TSceneAsset>();
        unused->SetName("Unused");
        {
            SerializedFileWriter writer;
            // Local ID 1 stays free. The preload tests put the preload list there, so this shared
            // file goes without one.
            writer.AddObject(2, *used);
            writer.AddObject(3, *unused);
            ASSERT_TRUE(writer.WriteToFile(m_Folder + "/sharedassets1.assets"));
        }
        DeleteObject(used);
        DeleteObject(unused);
    }

    // Returns the first object whose name matches exactly, or null. Names must therefore be unique
    // among the loaded objects for the result to be definite.
    static GameObject* FindGameObject(const char* name)
    {
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(GameObject::kClassID, &gameObjects, false);
        for (Object* object : gameObjects)
            if (std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        return nullptr;
    }

    std::string m_Folder;
    std::string m_PreviousDirectory;
    PlayerLoopServices m_Services;
    SceneLoadingCallbacks m_Callbacks;
    // Not deleted by name anywhere: TearDown removes it with the other managers. The first-scene
    // test compares this pointer with the slot to see that the settings were not replaced.
    BuildSettings* m_Settings = nullptr;
};

TEST_F(SceneLoadingTest, LevelsResolveByIndexOrNameInAnyCase)
{
    // The level file has to exist, because resolving fails for a listed level whose file is
    // missing.
    WriteLevel();
    std::string scene, shared;
    // Starts at a value that is no valid index here, so the 1 checked below must have been written
    // by the call.
    int32_t index = 5;
    ASSERT_TRUE(ResolveLevel("", 1, scene, shared, index));
    EXPECT_EQ("level0", scene);
    EXPECT_EQ("sharedassets1.assets", shared);
    EXPECT_EQ(1, index);
    // An index of -1 makes the name count. With any other index the name is ignored, which is why
    // the other calls can pass an empty one.
    ASSERT_TRUE(ResolveLevel("PLAY", -1, scene, shared, index));
    EXPECT_EQ("level0", scene);
    EXPECT_EQ(1, index);

    struct Case
    {
        const char* name;
        int32_t index;
        const char* text;
        // Not in the build settings: a script's mistake, the run goes on. In them but without
        // its file: a damaged install, which ends the run.
        bool inBuildSettings;
    } failures[] = {
        {"Nowhere", -1, "Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings.", false},
        {"", 7, "Level '' (7) couldn't be loaded", false},
        {"Missing", -1, "The level file 'level1' could not be loaded: file not found", true},
        {"", 2, "The level file 'level1' could not be loaded: file not found", true},
    };
    for (const Case& c : failures)
    {
        SCOPED_TRACE(c.text);
        // The first report stands until it is cleared, so without this the text of an earlier case
        // would be compared with a later one.
        ClearUnloadableLevel();
        TestConsoleCapture console;
        // A failing call also resets its outputs. The index still holds 1 from the lookup above,
        // so the -1 checked below proves the write.
        EXPECT_FALSE(ResolveLevel(c.name, c.index, scene, shared, index));
        EXPECT_TRUE(console.Contains(c.text)) << console.Text();
        EXPECT_EQ(!c.inBuildSettings, console.Contains("To add a level to the build settings use the menu File->Build Settings..."));
        // Compares two truth values. A listed level must leave exactly this text as the report. An
        // unlisted one must not, since it is logged without ending the run.
        EXPECT_EQ(c.inBuildSettings, GetUnloadableLevelError() == c.text) << GetUnloadableLevelError();
        EXPECT_EQ(-1, index);
        EXPECT_TRUE(scene.empty() && shared.empty());
    }
    // The report is global and would outlive the test.
    ClearUnloadableLevel();
}

TEST_F(SceneLoadingTest, ASingleLoadRunsInTheBackgroundThenSwitchesKeepingTheSurvivors)
{
    WriteLevel();
    // Without these services the player loop's preloading step would have nothing to integrate the
    // load with.
    InstallPreloadPlayerLoopServices();
    GameObject& old = MakeObject("Title");
    // Taken while the object lives. After the switch the pointer may dangle, but the ID can still
    // be looked up.
    const int32_t oldID = old.GetInstanceID();
    GameObject& keeper = MakeObject("Keeper");
    GameObject& keeperChild = MakeObject("KeeperChild", keeper.FindTransform());
    TSceneAsset* kept = Object::Produce<TSceneAsset>();
    TSceneAsset* keptIndirectly = Object::Produce<TSceneAsset>();
    // Builds the chain keeper, holder component, kept, keptIndirectly. Only the keeper is marked,
    // so the two assets survive the switch solely through being referenced.
    kept->other = PPtr<Object>(keptIndirectly->GetInstanceID());
    TAssetHolder* holder = static_cast<TAssetHolder*>(GameObject::AddComponentByClassID(keeper, TAssetHolder::kClassID, nullptr));
    ASSERT_NE(nullptr, holder);
    holder->asset = PPtr<Object>(kept->GetInstanceID());
    const int32_t keptID = kept->GetInstanceID();
    const int32_t keptIndirectlyID = keptIndirectly->GetInstanceID();
    const int32_t keeperChildID = keeperChild.GetInstanceID();
    // Nothing refers to this asset and it is not marked, so the collection after the switch has to
    // remove it.
    TSceneAsset* orphan = Object::Produce<TSceneAsset>();
    const int32_t orphanID = orphan->GetInstanceID();
    // Marked twice on purpose: there is no duplicate check, so the list ends with two entries, as
    // the size check below expects.
    MarkDontDestroyOnLoad(&keeper);
    MarkDontDestroyOnLoad(&keeper);

    std::string scene, shared;
    int32_t index = -1;
    ASSERT_TRUE(ResolveLevel("Play", -1, scene, shared, index));
    // Without must-complete-next-frame the load may spread over frames, which lets the loop below
    // see the old level while the new one is being read.
    LoadSceneOperation* load = QueueLoadScene(scene, shared, index, kLoadSceneSingle, false);

    TestConsoleCapture console;
    int frames = 0;
    bool oldSeenWhileLoading = false;
    // The cap turns a load that never finishes into a failed assertion instead of a hanging test.
    while (!load->IsDone() && frames < 3000)
    {
        // The whole frame, whose preloading step integrates the load.
        PlayerLoop();
        ++frames;
        // Checked after the frame and only while the load is unfinished: the old level must stay
        // whole until the main thread makes the switch.
        if (!load->IsDone() && PPtrToObject(oldID) == &old)
            oldSeenWhileLoading = true;
        Thread::Sleep(0.001);
    }
    ASSERT_TRUE(load->IsDone());
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(oldSeenWhileLoading);
    EXPECT_FLOAT_EQ(1.0f, load->GetProgress());
    // The collection queued behind the load finishes in the frames after.
    for (int i = 0; i < 500 && GetPreloadManager().HasPendingOperations(); ++i)
    {
        PlayerLoop();
        Thread::Sleep(0.001);
    }
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    // Deletion is finished by the batch-delete service, so the checks for missing objects have to
    // wait until it is idle.
    WaitForBatchDeleteIdle();

    EXPECT_EQ(nullptr, PPtrToObject(oldID));
    GameObject* playRoot = FindGameObject("PlayRoot");
    GameObject* playChild = FindGameObject("PlayChild");
    ASSERT_NE(nullptr, playRoot);
    ASSERT_NE(nullptr, playChild);
    EXPECT_EQ(playRoot->FindTransform(), playChild->FindTransform()->GetParent());
    EXPECT_NE(nullptr, playChild->FindComponentExact(33));
    EXPECT_TRUE(playRoot->IsActive());

    // The survivor and everything it references, with their kept flag cleared again.
    EXPECT_EQ(&keeper, PPtrToObject(keeper.GetInstanceID()));
    EXPECT_NE(nullptr, PPtrToObject(keeperChildID));
    EXPECT_EQ(kept, PPtrToObject(keptID));
    EXPECT_EQ(keptIndirectly, PPtrToObject(keptIndirectlyID));
    // Bit 32 protects an object from the unload and from the collection. Were it left set after
    // the switch, the object would also outlast later collections with nothing referring to it.
    EXPECT_EQ(0, keeper.GetHideFlags() & 32);
    EXPECT_EQ(0, kept->GetHideFlags() & 32);
    EXPECT_EQ(2u, GetPlayerLevelState().dontDestroyOnLoad.size());

    EXPECT_EQ(1, GetLoadedLevelIndex());
    EXPECT_EQ("Play", GetLoadedLevelName());
    EXPECT_EQ("level0", GetPlayerLevelState().loadedLevelPath);
    EXPECT_TRUE(console.Contains("UnloadTime: "));
    EXPECT_TRUE(console.Contains("Unloading "));
    // The run-time asset nothing refers to is gone; so are the shared assets nothing uses.
    EXPECT_EQ(nullptr, PPtrToObject(orphanID));
    // Gives back the caller's one reference, after the last use of load.
    load->Release();
}

TEST_F(SceneLoadingTest, ALevelWithAFileMissingOrDamagedIsNotLoadedAndIsReportedNamingTheFile)
{
    struct Case
    {
        const char* what;
        // A file the level lists as external, or null for none. Nothing writes resources.assets,
        // so naming it makes it the missing file.
        const char* external;
        // Null when no file is damaged and the case relies on the missing external file alone.
        const char* damagedFile;
        long size;
        // The start of the expected message and not all of it; the first case stops just before
        // the numbers from the header.
        const char* error;
    } cases[] = {
        {"the level cut short", nullptr, "level0", 40,
         "The level file 'level0' could not be loaded: it is cut short or damaged: its header gives "},
        {"its shared assets' header", nullptr, "sharedassets1.assets", 8,
         "The asset file 'sharedassets1.assets' of the level 'level0' could not be loaded: its header is damaged"},
        {"a file it refers to missing", "resources.assets", nullptr, 0,
         "The asset file 'resources.assets' of the level 'level0' could not be loaded: file not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Writes both files anew each round, which also undoes the damage of the round before.
        WriteLevel(c.external);
        if (c.damagedFile)
        {
            const std::string path = m_Folder + "/" + c.damagedFile;
            // The level is cut to size bytes, while the shared file keeps its length and loses its
            // first four bytes. Opening with both in and out matters there: out alone would empty
            // the file.
            if (std::string(c.damagedFile) == "level0")
                std::filesystem::resize_file(path, uintmax_t(c.size));
            else
                std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).write("\xff\xff\xff\xff", 4);
        }
        GameObject& old = MakeObject("Title");
        const int32_t oldID = old.GetInstanceID();
        ClearUnloadableLevel();
        TestConsoleCapture console;
        LoadSceneOperation* load = QueueLoadScene("level0", "sharedassets1.assets", 1, kLoadSceneSingle, true);
        GetPreloadManager().WaitForAll();
        EXPECT_TRUE(load->IsDone());
        load->Release();
        // Logged once, naming the file; the level is left as it was, and the player is told.
        EXPECT_EQ(1, console.CountContaining(c.error)) << console.Text();
        // A position of 0 means the report begins with the expected text. Text that is missing
        // gives npos and fails too.
        EXPECT_EQ(0, GetUnloadableLevelError().find(c.error)) << GetUnloadableLevelError();
        EXPECT_EQ(&old, PPtrToObject(oldID));
        EXPECT_EQ(nullptr, FindGameObject("PlayRoot"));
        // Level 1 was requested, yet the record still holds the 0 from SetUp because the switch
        // was not made.
        EXPECT_EQ(0, GetLoadedLevelIndex());
        // Removes the old object so that the next round has just one "Title".
        DestroyObjectWithRules(&old, true);
    }
    ClearUnloadableLevel();
}

TEST_F(SceneLoadingTest, AnAdditiveLoadKeepsTheLevelAndItsRecord)
{
    WriteLevel();
    GameObject& old = MakeObject("Title");
    const int32_t oldID = old.GetInstanceID();
    // The empty shared-assets path means the level comes without such a file.
    LoadSceneOperation* load = QueueLoadScene("level0", "", 1, kLoadSceneAdditive, true);
    // Must-complete-next-frame makes the next preloading step wait for it.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(&old, PPtrToObject(oldID));
    EXPECT_NE(nullptr, FindGameObject("PlayRoot"));
    // Index 1 was passed, but an additive load does not write the level record: index 0 and the
    // empty path from SetUp remain.
    EXPECT_EQ(0, GetLoadedLevelIndex());
    EXPECT_TRUE(GetPlayerLevelState().loadedLevelPath.empty());
    load->Release();
}

TEST_F(SceneLoadingTest, ALevelOfAStreamedSceneBundleLoadsByNameWithTheAssetsOfItsDependencies)
{
    // A bundle "props" holding an asset the level's preload list names through its dependency.
    TSceneAsset* prop = Object::Produce<TSceneAsset>();
    prop->SetName("Prop");
    TSceneAsset* propPart = Object::Produce<TSceneAsset>();
    propPart->SetName("PropPart");
    BundleFileContents propContents;
    // One container entry with its preload range: the asset itself first, then propPart. The order
    // matters, as the part is fetched below as entry 1 of the preload table.
    propContents.assets = {{"assets/prop.asset", prop, {prop, propPart}}};
    propContents.bundleName = "props";
    const std::vector<uint8_t> propFile = WriteAssetBundleFile(propContents);
    // The originals go once their bytes are written, so the prop and its part found later must
    // come from the bundle.
    DeleteObject(prop);
    DeleteObject(propPart);

    GameObject& root = MakeObject("BundleRoot");
    std::vector<uint8_t> sceneFile;
    {
        SerializedFileWriter writer;
        writer.AddObject(1, root);
        writer.AddObject(2, *root.FindTransform());
        ASSERT_TRUE(writer.WriteToBytes(sceneFile));
    }
    DestroyObjectWithRules(&root, true);

    auto feed = [](const std::vector<WebStreamFile>& files) {
        WebStream* stream = VELTO_NEW(WebStream, MemoryLabel::File)(nullptr, 0, 0, 0);
        // The reference taken here passes to the caller, who releases the stream at the end of the
        // test.
        stream->Retain();
        WebStreamArchive archive = WriteAssetBundleArchive(files, false);
        stream->Feed(archive.bytes.data(), int32_t(archive.bytes.size()), true);
        // The stream works on its own thread. Extraction must not start before that thread has
        // taken in the fed bytes.
        stream->WaitForThread();
        return stream;
    };
    WebStream* propStream = feed({{"CAB-props", propFile}});
    AssetBundle* props = ExtractAssetBundle(propStream, "props", true);
    ASSERT_NE(nullptr, props);
    // IDs are read from the bundle's own tables, because the loaded objects do not share the IDs
    // of the deleted originals.
    const int32_t propID = props->m_Container[0].second.asset.GetInstanceID();
    const int32_t partID = props->m_PreloadTable[1].GetInstanceID();

    // The shared file's preload list names the prop and depends on "props".
    TSceneAsset* marker = Object::Produce<TSceneAsset>();
    marker->SetName("Marker");
    BundleFileContents levelContents;
    levelContents.assets = {{"Assets/Scenes/Level1.scene", marker, {marker}}};
    levelContents.streamedScenes = true;
    // Puts the preload list at local ID 1 of the shared file, where the lookup below expects it.
    levelContents.preloadDataFirst = true;
    std::vector<uint8_t> sharedFile = WriteAssetBundleFile(levelContents);
    DeleteObject(marker);
    WebStream* levelStream = feed({{"BuildPlayer-Level1.sharedAssets", sharedFile}, {"BuildPlayer-Level1", sceneFile}});
    AssetBundle* scenes = ExtractAssetBundle(levelStream, "scenes", true);
    ASSERT_NE(nullptr, scenes);

    // The preload list of the level file: written again with the prop and the dependency.
    PreloadData* preload = static_cast<PreloadData*>(
        DereferenceInstanceID(GetPersistentManager().InstanceIDForPathAndLocalID("archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets", 1)));
    ASSERT_NE(nullptr, preload);
    // Changes the loaded list in memory; the bundle's bytes stay as they were. The list names the
    // prop but not its part, so finding the part later shows that the dependency's preload range
    // was followed.
    preload->m_Assets = {PPtr<Object>(propID)};
    // Has to equal the bundle name given to the first bundle, since the dependency is found by
    // that name.
    preload->m_Dependencies = {"props"};

    std::string scenePath, sharedPath;
    // Starts at 0 so that the -1 below is visibly written: a level from a bundle has no index in
    // the build settings.
    int32_t index = 0;
    ASSERT_TRUE(ResolveLevel("Level1", -1, scenePath, sharedPath, index));
    EXPECT_EQ(-1, index);
    LoadSceneOperation* load = QueueLoadScene(scenePath, sharedPath, index, kLoadSceneAdditive, false);
    GetPreloadManager().WaitForAll();
    ASSERT_TRUE(load->IsDone());
    EXPECT_NE(nullptr, FindGameObject("BundleRoot"));
    // The prop's preload range came along from its bundle.
    EXPECT_NE(nullptr, FindObjectFromInstanceIDThreadSafe(propID));
    EXPECT_NE(nullptr, FindObjectFromInstanceIDThreadSafe(partID));
    load->Release();

    // The level state is global, so the name is cleared before the bundle it belongs to is
    // unloaded. The bundles then go before the streams that carry them.
    GetPlayerLevelState().pendingAssetBundleLevelName.clear();
    UnloadAssetBundle(*scenes, false);
    UnloadAssetBundle(*props, false);
    levelStream->Release();
    propStream->Release();
}

TEST_F(SceneLoadingTest, ADestroyedSurvivorIsDroppedFromTheList)
{
    WriteLevel();
    GameObject& gone = MakeObject("Gone");
    MarkDontDestroyOnLoad(&gone);
    // Null is stored as ID 0, so the list holds two entries that lead to no object: this one and
    // the destroyed survivor's. The load must drop both for the list to end empty.
    MarkDontDestroyOnLoad(nullptr);
    DestroyObjectWithRules(&gone, false);
    LoadSceneOperation* load = QueueLoadScene("level0", "sharedassets1.assets", 1, kLoadSceneSingle, false);
    GetPreloadManager().WaitForAll();
    EXPECT_TRUE(load->IsDone());
    EXPECT_TRUE(GetPlayerLevelState().dontDestroyOnLoad.empty());
    load->Release();
}

TEST_F(SceneLoadingTest, TheCollectionKeepsWhatComponentsAndFlaggedObjectsReference)
{
    TestConsoleCapture console;
    // A first pass with none of the test's assets loaded, which checks the wording of the log with
    // a count of 0.
    UnloadUnusedAssetsImmediate(true);
    EXPECT_TRUE(console.Contains("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: "));
    EXPECT_TRUE(console.Contains("Total: "));
    EXPECT_TRUE(console.Contains("ms (FindLiveObjects: "));

    GameObject& holderObject = MakeObject("Holder");
    TAssetHolder* holder =
        static_cast<TAssetHolder*>(GameObject::AddComponentByClassID(holderObject, TAssetHolder::kClassID, nullptr));
    TSceneAsset* held = Object::Produce<TSceneAsset>();
    TSceneAsset* chained = Object::Produce<TSceneAsset>();
    TSceneAsset* loose = Object::Produce<TSceneAsset>();
    TSceneAsset* flagged = Object::Produce<TSceneAsset>();
    TSceneAsset* flaggedTarget = Object::Produce<TSceneAsset>();
    holder->asset = PPtr<Object>(held->GetInstanceID());
    held->other = PPtr<Object>(chained->GetInstanceID());
    // The flagged asset has no referrer and must live by its flag alone. It also acts as a root,
    // so its target has to survive with it.
    flagged->SetHideFlags(32);
    flagged->other = PPtr<Object>(flaggedTarget->GetInstanceID());
    // The order fixes the indices below: 0 held, 1 chained, 2 loose, 3 flagged, 4 its target. Only
    // index 2 is expected to be gone, which gives the "Unloading 1" in the log.
    const int32_t ids[] = {held->GetInstanceID(), chained->GetInstanceID(), loose->GetInstanceID(),
                           flagged->GetInstanceID(), flaggedTarget->GetInstanceID()};

    UnloadUnusedAssetsImmediate(true);
    WaitForBatchDeleteIdle();
    EXPECT_NE(nullptr, PPtrToObject(ids[0]));
    EXPECT_NE(nullptr, PPtrToObject(ids[1]));
    EXPECT_EQ(nullptr, PPtrToObject(ids[2]));
    EXPECT_NE(nullptr, PPtrToObject(ids[3]));
    EXPECT_NE(nullptr, PPtrToObject(ids[4]));
    EXPECT_TRUE(console.Contains("\nUnloading 1 unused Assets to reduce memory usage."));
    // The game object is neither flagged nor referenced by an asset. It survives because the
    // collection removes unused assets, not scene objects.
    EXPECT_NE(nullptr, PPtrToObject(holderObject.GetInstanceID()));
}
TEST_F(SceneLoadingTest, ThePreloadListOfTheSharedAssetsLoadsAssetsOfOtherFiles)
{
    WriteLevel();
    TSceneAsset* external = Object::Produce<TSceneAsset>();
    external->SetName("External");
    {
        SerializedFileWriter writer;
        writer.AddObject(1, *external);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/external.assets"));
    }
    PreloadData* preload = Object::Produce<PreloadData>();
    preload->m_Assets.push_back(PPtr<Object>(external->GetInstanceID()));
    {
        SerializedFileWriter writer;
        ExternalReference reference;
        reference.path = "external.assets";
        writer.AddExternalReference(reference);
        // The reference added above is the first external file, so file 1 and local ID 1 point at
        // the object in external.assets. The mapping has to be in place before the list that uses
        // this ID is added.
        writer.MapReference(external->GetInstanceID(), 1, 1);
        writer.AddObject(1, *preload);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/sharedassets2.assets"));
    }
    DeleteObject(preload);
    DeleteObject(external);

    // Nothing in level0 refers to external.assets, so the asset can only arrive through the
    // preload list.
    LoadSceneOperation* load = QueueLoadScene("level0", "sharedassets2.assets", 2, kLoadSceneAdditive, false);
    GetPreloadManager().WaitForAll();
    ASSERT_TRUE(load->IsDone());
    const int32_t externalID = GetPersistentManager().InstanceIDForPathAndLocalID("external.assets", 1);
    Object* loaded = FindObjectFromInstanceIDThreadSafe(externalID);
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("External", loaded->GetName());
    load->Release();
}

TEST_F(SceneLoadingTest, ALoadOperationIntegratesWithinItsBudget)
{
    std::vector<TSceneAsset*> assets;
    SerializedFileWriter writer;
    for (int i = 0; i < 3; ++i)
    {
        assets.push_back(Object::Produce<TSceneAsset>());
        writer.AddObject(i + 1, *assets.back());
    }
    ASSERT_TRUE(writer.WriteToFile(m_Folder + "/three.assets"));
    for (TSceneAsset* asset : assets)
        DeleteObject(asset);

    // Used directly and not queued, so the test decides when each stage runs. It starts with one
    // reference, which Release gives back at the end.
    LoadOperation* load = new LoadOperation();
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(GetPersistentManager().InstanceIDForPathAndLocalID("three.assets", i + 1));
    // The end pointer is one past the last ID, so three IDs are copied.
    load->GetInstanceIDs().assign(ids.data(), ids.data() + ids.size());
    // Performed off the main thread, as the preload thread does.
    std::thread performer([load] { load->Perform(); });
    performer.join();
    EXPECT_FLOAT_EQ(1.0f, load->GetProgress());
    // A budget of 0 takes and releases the lock but integrates nothing.
    const int32_t queued = load->GetIntegrationQueue().GetUsedBytes();
    EXPECT_GT(queued, 0);
    // False means there is still something to integrate; the unchanged byte count shows that
    // nothing was taken from the queue.
    EXPECT_FALSE(load->IntegrateTimeSliced(0));
    EXPECT_EQ(queued, load->GetIntegrationQueue().GetUsedBytes());
    // The lock can be taken only if the call before released it. It is given back at once, because
    // the integration below needs it.
    EXPECT_TRUE(GetPersistentManager().TryLockLoading());
    GetPersistentManager().UnlockLoading();
    // Repeats slices until one reports that the queue is finished. A slice may stop early when its
    // budget runs out.
    while (!load->IntegrateTimeSliced(4))
    {
    }
    for (int32_t instanceID : ids)
        EXPECT_NE(nullptr, FindObjectFromInstanceIDThreadSafe(instanceID));
    load->IntegrateMainThread();
    load->Release();
}
TEST_F(SceneLoadingTest, TheFirstSceneComesFromMainDataWithoutItsGlobalManagers)
{
    GameObject& root = MakeObject("FirstRoot");
    BuildSettings* stored = Object::Produce<BuildSettings>();
    // A scene list unlike the fixture's, written as object 1, so a replacement of the current
    // settings would show.
    stored->scenes = {"Scenes/Stored.scene"};
    {
        SerializedFileWriter writer;
        writer.AddObject(1, *stored);
        writer.AddObject(2, root);
        writer.AddObject(3, *root.FindTransform());
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/mainData"));
    }
    DeleteObject(stored);
    DestroyObjectWithRules(&root, true);

    ResetLevelState(0);
    // The test writes no sharedassets0.assets, and the load still succeeds: a shared-assets file
    // that does not exist is left out.
    LoadSceneOperation* load = QueueLoadScene("mainData", "sharedassets0.assets", 0, kLoadSceneFirst, true);
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(load->IsDone());
    GameObject* loaded = FindGameObject("FirstRoot");
    ASSERT_NE(nullptr, loaded);
    // DestroyWorld removes non-persistent game objects, so a first-scene object that stayed
    // persistent would outlive the next switch.
    EXPECT_FALSE(loaded->IsPersistent());
    EXPECT_NE(nullptr, loaded->FindTransform());
    // The stored build settings are a global manager: the loaded ones stay in their slot.
    EXPECT_EQ(m_Settings, GetBuildSettingsPtr());
    // With a null vector the call just counts. One means that the stored settings did not remain
    // beside the fixture's.
    EXPECT_EQ(1, Object::FindObjectsOfType(BuildSettings::kClassID, nullptr, false));
    EXPECT_EQ(0, GetLoadedLevelIndex());
    load->Release();
}
TEST_F(SceneLoadingTest, ThePreloadListIsReadFirstAndTheSharedAssetsAreHandedOverBeforeTheScene)
{
    auto recorder = [](const char* name) {
        TReadRecorder* r = Object::Produce<TReadRecorder>();
        r->SetName(name);
        return r;
    };
    TReadRecorder* external = recorder("External");
    {
        SerializedFileWriter writer;
        writer.AddObject(1, *external);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/external.assets"));
    }
    // The list names an asset of another file and the shared file's own third asset.
    TReadRecorder* other = recorder("SharedOther");
    TReadRecorder* listed = recorder("SharedListed");
    PreloadData* preload = Object::Produce<PreloadData>();
    // The list order is External, then SharedListed, although SharedListed has the higher local ID
    // in its file. Reading by file order would put SharedOther before it, so the two orders can be
    // told apart.
    preload->m_Assets.push_back(PPtr<Object>(external->GetInstanceID()));
    preload->m_Assets.push_back(PPtr<Object>(listed->GetInstanceID()));
    {
        SerializedFileWriter writer;
        ExternalReference reference;
        reference.path = "external.assets";
        writer.AddExternalReference(reference);
        writer.MapReference(external->GetInstanceID(), 1, 1);
        writer.AddObject(1, *preload);
        writer.AddObject(2, *other);
        writer.AddObject(3, *listed);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/sharedassets1.assets"));
    }
    GameObject& root = MakeObject("Root");
    TReadRecorder* sceneAsset = recorder("SceneAsset");
    {
        SerializedFileWriter writer;
        writer.AddObject(1, root);
        writer.AddObject(2, *root.FindTransform());
        writer.AddObject(3, *sceneAsset);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/level0"));
    }
    DestroyObjectWithRules(&root, true);
    // The element type is spelled out because the pointers have different classes and could not be
    // deduced to a common one.
    for (Object* object : std::initializer_list<Object*>{preload, external, other, listed, sceneAsset})
        DeleteObject(object);

    g_Reads.reads.clear();
    // Set before the thread starts, as Transfer reads it there without a lock.
    g_Reads.preloadID = GetPersistentManager().InstanceIDForPathAndLocalID("sharedassets1.assets", 1);
    // Built directly and not through the preload manager, so that the state between Perform and
    // IntegrateMainThread can be examined.
    LoadSceneOperation* load = new LoadSceneOperation("level0", "sharedassets1.assets", 1, kLoadSceneSingle, false);
    g_Reads.operation = load;
    std::thread performer([load] { load->Perform(); });
    performer.join();
    // Must happen before the operation is released, or a later read would follow a dangling
    // pointer.
    g_Reads.operation = nullptr;
    g_Reads.preloadID = 0;

    // The preload list, its assets in its order, the rest of the shared file, and the four objects
    // read so far already queued for the main thread when the scene is read.
    EXPECT_EQ((std::vector<std::string>{"External queued 0", "SharedListed queued 0", "SharedOther queued 0",
                                        "SceneAsset queued 4"}),
              g_Reads.reads);
    // A scene load stops at 0.9 after Perform, since the switch on the main thread is still to
    // come. A plain LoadOperation already reports 1.0 at this point.
    EXPECT_FLOAT_EQ(0.9f, load->GetProgress());
    // Perform has to let go of both files and their streams itself. The objects wait in the queue
    // and no longer need them.
    for (const char* path : {"level0", "sharedassets1.assets"})
    {
        EXPECT_FALSE(GetPersistentManager().IsFileLoaded(path)) << path;
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(path)) << path;
    }
    load->IntegrateMainThread();
    // The mapping from path and local ID to an instance ID still works although the file is no
    // longer loaded.
    const int32_t listedID = GetPersistentManager().InstanceIDForPathAndLocalID("sharedassets1.assets", 3);
    ASSERT_NE(nullptr, FindObjectFromInstanceIDThreadSafe(listedID));
    EXPECT_STREQ("SharedListed", FindObjectFromInstanceIDThreadSafe(listedID)->GetName());
    EXPECT_NE(nullptr, FindGameObject("Root"));
    load->Release();
}

namespace
{
// A global because the callbacks are plain function pointers: the lambdas assigned to them cannot
// capture anything.
std::vector<std::string> g_Steps;

// Puts the device's state reset in the same list as the callbacks, so its place among them can be
// checked.
class StepRecordingDevice : public RecordingGfxDevice
{
public:
    void InvalidateState() override
    {
        RecordingGfxDevice::InvalidateState();
        g_Steps.push_back("InvalidateState");
    }
};

// Overwrites entries of the global callback table; the copy made in SetUp brings the old ones
// back.
void InstallStepRecorders()
{
    SceneLoadingCallbacks& loading = GetSceneLoadingCallbacks();
    loading.afterLevelLoad = [] { g_Steps.push_back("afterLevelLoad"); };
    loading.releaseTemporaryRenderTextures = [] { g_Steps.push_back("releaseTemporaryRenderTextures"); };
    loading.flushRendererUpdates = [] { g_Steps.push_back("flushRendererUpdates"); };
    loading.reawakePhysics = [] { g_Steps.push_back("reawakePhysics"); };
    loading.applyQualitySettings = [] { g_Steps.push_back("applyQualitySettings"); };
}
} // namespace

TEST_F(SceneLoadingTest, ALevelSwitchAndTheFirstSceneRunTheStepsOfTheLayersAboveInOrder)
{
    WriteLevel();
    // Lives on the stack while the global device points to it, so the device is set back to null
    // before the test returns.
    StepRecordingDevice device;
    SetGfxDevice(&device);
    InstallStepRecorders();
    g_Steps.clear();
    // Messages logged once may be logged again after a switch.
    LogMessageOnce("logged once per level", kLogModeError, 0);
    LoadSceneOperation* load = QueueLoadScene("level0", "sharedassets1.assets", 1, kLoadSceneSingle, false);
    GetPreloadManager().WaitForAll();
    EXPECT_TRUE(load->IsDone());
    load->Release();
    // InvalidateState is the player's own step and falls between two callbacks: temporary render
    // textures are returned before the device state is reset, and renderer updates are flushed
    // after it.
    EXPECT_EQ((std::vector<std::string>{"afterLevelLoad", "releaseTemporaryRenderTextures", "InvalidateState",
                                        "flushRendererUpdates", "reawakePhysics", "applyQualitySettings"}),
              g_Steps);
    {
        // Capturing starts after the switch, so the count of 1 is the second message alone. It
        // would be 0 if the switch had not reset the record of messages already logged.
        TestConsoleCapture console;
        LogMessageOnce("logged once per level", kLogModeError, 0);
        EXPECT_EQ(1, console.CountContaining("logged once per level"));
    }

    GameObject& root = MakeObject("FirstRoot");
    {
        SerializedFileWriter writer;
        writer.AddObject(1, root);
        writer.AddObject(2, *root.FindTransform());
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/mainData"));
    }
    DestroyObjectWithRules(&root, true);
    // Drops the steps of the switch so that the next comparison sees the first-scene load alone.
    g_Steps.clear();
    load = QueueLoadScene("mainData", "sharedassets0.assets", 0, kLoadSceneFirst, true);
    GetPreloadManager().WaitForAll();
    load->Release();
    // The first scene takes another path: physics and quality settings come before the renderer
    // flush, and the other three steps do not run. Code that relies on afterLevelLoad is therefore
    // not called at start-up.
    EXPECT_EQ((std::vector<std::string>{"reawakePhysics", "applyQualitySettings", "flushRendererUpdates"}), g_Steps);
    SetGfxDevice(nullptr);
}
} // namespace
