// Tests of the game-manager bases: names, and leaving the manager table on deletion.
#include "Runtime/BaseClasses/GameManager.h"

#include <gtest/gtest.h>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TypeTree.h"

// Checks the manager bases through two concrete classes, one global and one per-scene, because the
// bases themselves are implemented as abstract. The fixture makes sure both are registered before
// a test body runs. The tests then produce managers, put them into table slots or generate their
// type trees, and delete them again. The class registry and the manager table are shared between
// tests.
class TGlobalManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(TGlobalManager, 258, GlobalGameManager)
public:
    explicit TGlobalManager(MemoryLabel label) : GlobalGameManager(label) {}
};
class TLevelManager : public LevelGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(TLevelManager, 259, LevelGameManager)
public:
    explicit TLevelManager(MemoryLabel label) : LevelGameManager(label) {}
};
VELTO_IMPLEMENT_CLASS(TGlobalManager)
VELTO_IMPLEMENT_CLASS(TLevelManager)

namespace
{
struct GameManagerTest : ::testing::Test
{
    void SetUp() override
    {
        // Registration carries over from one test to the next, so it is skipped once classes 258,
        // 259 and 18 are all known.
        if (Object::GetClassInfo(258) && Object::GetClassInfo(259) && Object::GetClassInfo(18))
            return;
        if (Object::GetClassInfo(18) == nullptr)
            RegisterAllClasses();
        TGlobalManager::RegisterClass();
        TLevelManager::RegisterClass();
        RegisterAllClasses();
    }
};

TEST_F(GameManagerTest, ManagersAreNamedAfterTheirClass)
{
    TGlobalManager* global = Object::Produce<TGlobalManager>();
    TLevelManager* level = Object::Produce<TLevelManager>();
    ASSERT_NE(nullptr, global);
    ASSERT_NE(nullptr, level);
    EXPECT_STREQ("TGlobalManager", global->GetName());
    EXPECT_STREQ("TLevelManager", level->GetName());
    // Descent is checked on both branches: the global manager reaches GameManager through
    // GlobalGameManager and must not count as a per-scene one.
    EXPECT_TRUE(global->IsDerivedFrom<GameManager>());
    EXPECT_FALSE(global->IsDerivedFrom<LevelGameManager>());
    DeleteObject(global);
    DeleteObject(level);
}

TEST_F(GameManagerTest, DeletedManagerLeavesEverySlotThatHeldIt)
{
    TGlobalManager* manager = Object::Produce<TGlobalManager>();
    TLevelManager* other = Object::Produce<TLevelManager>();
    // One manager takes two slots, so a cleanup that stopped at its first match would leave slot 8
    // pointing at a deleted object. Slot 20 shows that another manager's entry is left alone.
    SetManagerPtrByIndex(7, manager);
    SetManagerPtrByIndex(8, manager);
    SetManagerPtrByIndex(20, other);
    DeleteObject(manager);

    EXPECT_EQ(nullptr, GetManagerByIndex(7));
    EXPECT_EQ(nullptr, GetManagerByIndex(8));
    EXPECT_EQ(other, GetManagerByIndex(20));
    DeleteObject(other);
    EXPECT_EQ(nullptr, GetManagerByIndex(20));

    // slots outside the table hold nothing and take nothing
    SetManagerPtrByIndex(kManagerCount, other);
    EXPECT_EQ(nullptr, GetManagerByIndex(kManagerCount));
    EXPECT_EQ(nullptr, GetManagerByIndex(-1));
}
TEST_F(GameManagerTest, ManagerWithoutItsOwnTransferStoresItsKindAsTheRoot)
{
    // With this setting the root type is the name of the manager's kind, such as
    // GlobalGameManager, and not TGlobalManager.
    SetClassTransfersAsBaseClass(TGlobalManager::GetClassIDStatic());
    SetClassTransfersAsBaseClass(TLevelManager::GetClassIDStatic());
    struct Case
    {
        Object* manager;
        const char* rootType;
    } cases[] = {
        {Object::Produce<TGlobalManager>(), "GlobalGameManager"},
        {Object::Produce<TLevelManager>(), "LevelGameManager"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, c.manager);
        TypeTree tree;
        GenerateTypeTreeOfObject(*c.manager, tree, 0);
        TypeTreeIterator root = tree.Root();
        EXPECT_STREQ("Base", root.Name());
        EXPECT_STREQ(c.rootType, root.Type());
        EXPECT_TRUE(root.Children().IsNull());
        // the name an object answers to stays its own class's
        EXPECT_STREQ(c.manager->GetClassName(), c.manager->GetName());
        DeleteObject(c.manager);
    }
    // a class that keeps its own transfer is its own root type
    EXPECT_STREQ("EditorExtension", GetTransferRootTypeName(18));
}
} // namespace
