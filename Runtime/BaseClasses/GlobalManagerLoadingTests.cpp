// Tests of the manager table and global-manager loading: preload failures, the full load with a
// manager created from code, validation, the refill after a scene load and per-scene managers.
#include "Runtime/BaseClasses/GlobalManagerLoading.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerFolderTestSupport.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Wakes in the order they happened, as (instance identifier, awake mode). Identifiers stay
// comparable after the manager itself has been deleted. SetUp clears the list before each test.
std::vector<std::pair<int32_t, int>> g_ManagerWakes;
// While set, the audio manager cannot be produced (so it cannot be made from code either).
bool g_RefuseAudioManager = false;

// The least a manager class needs here: its identifier, its kind and a record of its wakes.
template<int ClassID, class Base>
class TestManager : public Base
{
public:
    explicit TestManager(MemoryLabel label) : Base(label) {}
    int GetClassIDVirtual() const override { return ClassID; }
    void Awake(int mode) override { g_ManagerWakes.push_back(std::make_pair(this->GetInstanceID(), mode)); }
    // Serves as the class's factory in the registry. It only allocates and constructs, so an
    // object made by calling it directly has no instance identifier yet and records no wake.
    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        // ClassID is fixed per instantiation, so the flag affects only the class 11 factory and
        // the other managers are still produced.
        if (ClassID == 11 && g_RefuseAudioManager)
            return nullptr;
        void* memory = AllocateWithLabel(sizeof(TestManager), 16, label, 0, "", __LINE__);
        return memory ? new (memory) TestManager(label) : nullptr;
    }
};

// One row of arguments for Object::RegisterClass, which SetUp passes on for classes not yet
// registered.
struct ManagerClass
{
    int classID;
    const char* name;
    int baseClassID;
    ObjectFactory factory;
    bool isAbstract;
};

// The base identifier 6 makes the class a global manager, so LoadManagerObjectsInFile keeps its
// objects.
#define GLOBAL_MANAGER(id, name) {id, name, 6, &TestManager<id, GlobalGameManager>::Produce, false}
// The base identifier 3 makes the class a per-scene manager, which CollectLevelGameManagers picks
// up and the file listing skips.
#define LEVEL_MANAGER(id, name) {id, name, 3, &TestManager<id, LevelGameManager>::Produce, false}
const ManagerClass kManagerClasses[] = {
    GLOBAL_MANAGER(129, "PlayerSettings"),
    GLOBAL_MANAGER(13, "InputManager"),
    GLOBAL_MANAGER(141, "BuildSettings"),
    GLOBAL_MANAGER(30, "GraphicsSettings"),
    GLOBAL_MANAGER(47, "QualitySettings"),
    GLOBAL_MANAGER(300, "RuntimeInitializeOnLoadManager"),
    GLOBAL_MANAGER(301, "CloudWebServicesManager"),
    GLOBAL_MANAGER(5, "TimeManager"),
    LEVEL_MANAGER(104, "RenderSettings"),
    GLOBAL_MANAGER(11, "AudioManager"),
};
// Names for the class identifiers the tests refer to. These are classes, not slots: the time
// manager is class 5, while its place in the table is kTimeManagerSlot.
enum
{
    kPlayerSettings = 129,
    kInputManager = 13,
    kBuildSettings = 141,
    kTimeManager = 5,
    kRenderSettings = 104,
    kAudioManager = 11,
    kTagManager = 78,
};
// 98 is the delayed-call manager, linked into this binary with its tests.
const int kAllStored[] = {129, 13, 141, 30, 47, 300, 301, 5, 11, 78, 98};

class GlobalManagerLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration outlives a single test. The flag keeps RegisterAllClasses from running
        // again when an earlier test has already registered every row.
        bool registered = false;
        for (const ManagerClass& c : kManagerClasses)
        {
            if (Object::GetClassInfo(c.classID))
                continue;
            Object::RegisterClass(c.classID, c.baseClassID, c.name, 64, c.factory, c.isAbstract);
            registered = true;
        }
        if (registered)
            RegisterAllClasses();
        // Must follow registration, because a slot whose class is not registered gets the
        // identifier -1 and would then be skipped by every load.
        InitializeManagerClassIDs();
        ClearManagerTable();
        g_ManagerWakes.clear();
        g_RefuseAudioManager = false;

        ASSERT_TRUE(m_Files.Open("velto-managers"));
    }
    void TearDown() override
    {
        std::vector<Object*> managers;
        // 9 is the common manager base, so this finds global and per-scene managers alike,
        // including those that no slot points to. Any left over would count as duplicates in the
        // next test's validation.
        Object::FindObjectsOfType(9, &managers, false);
        for (Object* manager : managers)
            DeleteObject(manager);
        ClearManagerTable();
        m_Files.Close();
    }

    // "mainData" with one manager of each listed class, in that order; the run-time objects
    // written are deleted again.
    void WriteMainData(const std::vector<int>& classIDs)
    {
        SerializedFileWriter writer;
        std::vector<Object*> written;
        // Local identifiers start at 1 and follow the list, so {129, 13} is stored as objects 1
        // and 2.
        int64_t local = 1;
        for (int classID : classIDs)
        {
            const ClassInfo* info = Object::GetClassInfo(classID);
            ASSERT_NE(nullptr, info) << classID;
            Object* object = info->factory(MemoryLabel::BaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, object);
            // The factory is called directly, so the identifier has to be assigned here before the
            // object is handed to the writer.
            Object::AllocateInstanceID(object);
            writer.AddObject(local++, *object);
            written.push_back(object);
        }
        ASSERT_TRUE(writer.WriteToFile(m_Files.Path() + "/mainData"));
        // The objects must be gone before a load starts. Otherwise validation would count each one
        // beside its stored copy and report too many instances.
        for (Object* object : written)
            DeleteObject(object);
    }
    // Keeps the order of kAllStored. A value that is not in the list, such as -1, leaves out
    // nothing and yields the full set.
    std::vector<int> AllStoredExcept(int missing) const
    {
        std::vector<int> classIDs;
        for (int classID : kAllStored)
            if (classID != missing)
                classIDs.push_back(classID);
        return classIDs;
    }

    ManagerFileFolder m_Files;
};

TEST_F(GlobalManagerLoadingTest, SlotsHoldTheirClassesAndUnregisteredOnesStayEmpty)
{
    const ManagerTable& table = GetManagerTable();
    EXPECT_EQ(kPlayerSettings, table.classIDs[kPlayerSettingsSlot]);
    EXPECT_EQ(kTimeManager, table.classIDs[kTimeManagerSlot]);
    EXPECT_EQ(kTagManager, table.classIDs[2]);
    EXPECT_EQ(kRenderSettings, table.classIDs[kRenderSettingsSlot]);
    // These slots belong to classes that are not registered in this binary, hence -1 and no
    // manager.
    for (int slot : {kNavMeshAreasSlot, kSceneSettingsSlot, kNavMeshSettingsSlot})
    {
        EXPECT_EQ(-1, table.classIDs[slot]);
        EXPECT_EQ(nullptr, GetManagerByIndex(slot));
        EXPECT_FALSE(HasManagerByIndex(slot));
    }
    // The name comes with the slot and not from the class registry, so it is there even without a
    // registered class. 24 is one past the last slot and gives an empty string.
    EXPECT_STREQ("NavMeshSettings", GetManagerClassName(kNavMeshSettingsSlot));
    EXPECT_STREQ("", GetManagerClassName(24));
    EXPECT_TRUE(IsInPlayMode());
}

TEST_F(GlobalManagerLoadingTest, PreloadStopsAtTheFirstMissingManagerNamingSlotAndPosition)
{
    struct Case
    {
        int missing;
        const char* text;
    };
    // The text names the slot first and then the position in the preload order. Build settings are
    // in slot 10 but are loaded third, so the numbers are 10 and 2. The time manager is not part
    // of the preload, so its absence gives no error.
    const Case cases[] = {
        {kPlayerSettings, "Could..... not preload global game manager #0   i=0"},
        {kInputManager, "Could..... not preload global game manager #1   i=1"},
        {kBuildSettings, "Could..... not preload global game manager #10   i=2"},
        {kTimeManager, ""},
    };
    for (const Case& c : cases)
    {
        WriteMainData(AllStoredExcept(c.missing));
        EXPECT_EQ(c.text, PreloadGlobalManagers("mainData")) << c.missing;
        // Each round reads a new file under the same name.
        PersistentManager& manager = GetPersistentManager();
        // The stream is closed and the file's identifiers are dropped before the managers are
        // deleted. Without this the next round could be served from the previous file's objects,
        // and its missing manager would appear to be present.
        manager.UnloadStream("mainData", true);
        manager.ForgetInstanceIDsOfFile("mainData");
        std::vector<Object*> managers;
        Object::FindObjectsOfType(9, &managers, false);
        for (Object* object : managers)
            DeleteObject(object);
    }
    // The successful preload filled exactly the seven slots (the managers are gone again).
    WriteMainData(AllStoredExcept(kTimeManager));
    ASSERT_EQ("", PreloadGlobalManagers("mainData"));
    // Walks all the slots and not just the seven, so a manager put into a slot outside the preload
    // list would fail the test too.
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const bool preloaded = slot == 0 || slot == 1 || slot == 10 || slot == 6 || slot == 11 || slot == 17 ||
                               slot == 18;
        EXPECT_EQ(preloaded, HasManagerByIndex(slot)) << slot;
    }
    // Managers read from the file are woken in the load mode, in contrast to kDefaultAwake for
    // those made from code.
    EXPECT_EQ(kDidLoadFromDisk, g_ManagerWakes.back().second);
}

TEST_F(GlobalManagerLoadingTest, FullLoadCreatesTheMissingTimeManagerFromCode)
{
    WriteMainData(AllStoredExcept(kTimeManager));
    ASSERT_EQ("", PreloadGlobalManagers("mainData"));
    // Kept to show further down that the full load finds the preloaded object again and does not
    // make a second one.
    GameManager* playerSettings = GetManagerByIndex(kPlayerSettingsSlot);

    // Capturing starts after the preload, so the text compared below comes from the full load
    // alone.
    TestConsoleCapture console;
    EXPECT_EQ("", PlayerLoadGlobalManagers("mainData"));
    // Compares the whole output, which proves that no manager other than class 5 had to be
    // created.
    EXPECT_STREQ("Loading manager failed, creating from code 5\n", console.Text());

    GameManager* time = GetManagerByIndex(kTimeManagerSlot);
    ASSERT_NE(nullptr, time);
    EXPECT_STREQ("TimeManager", time->GetName());
    EXPECT_EQ(kTimeManager, time->GetClassID());
    // Objects made at run time get negative identifiers, while the stored ones checked below have
    // positive ones.
    EXPECT_LT(time->GetInstanceID(), 0);
    // Woken plain, as made from code.
    EXPECT_EQ(std::make_pair(time->GetInstanceID(), int(kDefaultAwake)), g_ManagerWakes.back());
    // The preloaded managers are the same objects; stored ones keep their persistent identifiers.
    EXPECT_EQ(playerSettings, GetManagerByIndex(kPlayerSettingsSlot));
    EXPECT_GT(GetManagerByIndex(kAudioManagerSlot)->GetInstanceID(), 0);
    EXPECT_NE(nullptr, GetManagerByIndex(2));
    // The render settings are registered but belong to a scene. The full load creates only
    // managers for the global slots, so this slot stays empty until the first refill.
    for (int slot : {kNavMeshAreasSlot, kSceneSettingsSlot, kNavMeshSettingsSlot, kRenderSettingsSlot})
        EXPECT_EQ(nullptr, GetManagerByIndex(slot));

    // The identifier ranges are reserved for both kinds.
    EXPECT_EQ(10002, GetPersistentManager().InstanceIDForPathAndLocalID("level0", 1));
    // A manager made now takes its identifier from beyond the reserved range on the negative side,
    // mirroring the 10002 given to the first object of a new file.
    Object* runtime = CreateGameManagerFromCode(kTimeManager);
    ASSERT_NE(nullptr, runtime);
    EXPECT_LE(runtime->GetInstanceID(), -10002);
    DeleteObject(runtime);
}

TEST_F(GlobalManagerLoadingTest, ValidationReportsMissingAndDuplicatedGlobalManagers)
{
    // The audio manager cannot be made from code, and a second time manager is already loaded.
    WriteMainData(AllStoredExcept(kAudioManager));
    // Set only after the file is written and before the load, so the refusal affects the attempt
    // to create the manager from code.
    g_RefuseAudioManager = true;
    // This instance exists before the load and the file supplies another, so validation counts
    // two.
    Object* extra = CreateGameManagerFromCode(kTimeManager);
    ASSERT_NE(nullptr, extra);
    TestConsoleCapture console;
    // Problems are listed in slot order, and the audio slot comes before the time slot. Each entry
    // starts with its own blank, which explains the double blank after the colon.
    EXPECT_EQ("PlayerLoadGlobalManagers:  Missing AudioManager Too many instances of TimeManager\n",
              PlayerLoadGlobalManagers("mainData"));
    // The message is printed even though the factory returned null. It records the attempt, and
    // the missing manager is then reported by validation.
    EXPECT_TRUE(console.Contains("Loading manager failed, creating from code 11\n"));
    EXPECT_EQ(nullptr, GetManagerByIndex(kAudioManagerSlot));
    // A duplicated manager empties its slot here. The refill after a scene load treats the same
    // situation differently and picks one of them.
    EXPECT_EQ(nullptr, GetManagerByIndex(kTimeManagerSlot));
    // Nothing was reserved after the failure.
    EXPECT_LT(GetPersistentManager().InstanceIDForPathAndLocalID("level0", 1), 10000);
}

TEST_F(GlobalManagerLoadingTest, SceneRefillWakesLoadedManagersCreatesMissingOnesAndPicksOneOfDuplicates)
{
    // -1 matches no class, so the file holds every manager in kAllStored.
    WriteMainData(AllStoredExcept(-1));
    ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
    GameManager* time = GetManagerByIndex(kTimeManagerSlot);

    // First scene: nothing supplied the render settings, so they are made from code.
    LoadAwakeQueue empty(MemoryLabel::TempAlloc);
    {
        TestConsoleCapture console;
        PlayerLoadGlobalManagersCheck(empty);
        // The refill creates the render settings without the console message that the full load
        // prints.
        EXPECT_TRUE(console.Empty());
    }
    GameManager* render = GetManagerByIndex(kRenderSettingsSlot);
    ASSERT_NE(nullptr, render);
    // The time manager was already loaded, so the refill finds the same object and creates no
    // replacement.
    EXPECT_EQ(time, GetManagerByIndex(kTimeManagerSlot));
    EXPECT_EQ(nullptr, GetManagerByIndex(kSceneSettingsSlot));

    dynamic_array<int32_t> levelManagers(MemoryLabel::TempAlloc);
    CollectLevelGameManagers(levelManagers);
    // Only the render settings derive from the per-scene base, so the global managers in the table
    // are not collected.
    ASSERT_EQ(1u, levelManagers.size());
    EXPECT_EQ(render->GetInstanceID(), levelManagers[0]);

    // A scene brings a second render-settings object: one error, the lower address wins.
    Object* second = CreateGameManagerFromCode(kRenderSettings);
    ASSERT_NE(nullptr, second);
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    // Queued by hand to stand in for an object that a scene load has brought in. It must land in
    // the first group, which is the one the refill wakes.
    queue.Add(second);
    // Creating the second object has already recorded a plain wake. Clearing the list makes entry
    // 0 the wake that comes from the queue.
    g_ManagerWakes.clear();
    {
        TestConsoleCapture console;
        PlayerLoadGlobalManagersCheck(queue);
        EXPECT_EQ(1, console.CountContaining("Multiple managers are loaded of type: RenderSettings"));
    }
    EXPECT_EQ(std::make_pair(second->GetInstanceID(), int(kDidLoadFromDisk)), g_ManagerWakes.at(0));
    // The group is empty after the refill, so the manager is not woken a second time from it.
    EXPECT_EQ(0u, queue.GetBucketSize(0));
    // Which of the two objects has the lower address depends on the allocator, so the expected
    // winner is worked out here and not fixed.
    EXPECT_EQ(static_cast<Object*>(render) < second ? static_cast<Object*>(render) : second, GetManagerByIndex(kRenderSettingsSlot));

    // Destroying the per-scene managers empties their slot and leaves the global ones.
    DestroyLevelGameManagers();
    // Only the object in the slot is destroyed, because the managers are collected from the table.
    // The duplicate that lost stays loaded until TearDown deletes it.
    EXPECT_EQ(nullptr, GetManagerByIndex(kRenderSettingsSlot));
    EXPECT_EQ(time, GetManagerByIndex(kTimeManagerSlot));
}
} // namespace
