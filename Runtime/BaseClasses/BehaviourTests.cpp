// Tests of behaviours and their update lists: membership by enabled and active state, the walk
// order by execution-order key, and changes made from inside the walk.
#include "Runtime/BaseClasses/Behaviour.h"

#include <functional>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
} // namespace

// A behaviour in the update, fixed and late lists under one key.
class TUpdater : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(TUpdater, 280, Behaviour)
public:
    explicit TUpdater(MemoryLabel label) : Behaviour(label), m_Update(this), m_Fixed(this), m_Late(this) {}

    void Update() override
    {
        Calls().push_back(std::string(label) + ".Update");
        if (onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { Calls().push_back(std::string(label) + ".Fixed"); }
    void LateUpdate() override { Calls().push_back(std::string(label) + ".Late"); }
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_Update, key);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, key);
        GetLateBehaviourManager().AddBehaviour(m_Late, key);
    }
    void RemoveFromManager() override
    {
        if (onRemove)
            onRemove();
        m_Update.Unlink();
        m_Fixed.Unlink();
        m_Late.Unlink();
    }
    bool InUpdateList() const { return m_Update.IsLinked(); }

    // A direct update call of one of two functions (1 or 2; 0 for none), which name their runs.
    bool GetDirectUpdateCall(int kind, BehaviourDirectCall& call) override
    {
        if (kind != kBehaviourUpdate || direct == 0)
            return false;
        call.function = direct == 1 ? &RunDirect<1> : &RunDirect<2>;
        call.target = this;
        return true;
    }
    template<int Function>
    static void RunDirect(const BehaviourDirectRun& run)
    {
        Calls().push_back("run" + std::to_string(Function) + ":" + std::to_string(run.count));
        for (size_t i = 0; i < run.count; ++i)
        {
            const BehaviourDirectEntry& entry = run.entries[i];
            *run.visited = entry.index + 1;
            TUpdater* behaviour = static_cast<TUpdater*>(entry.call.target);
            Calls().push_back(std::string(behaviour->label) + ".Direct");
            if (behaviour->onUpdate)
                behaviour->onUpdate();
            if (*run.changes != run.expected)
                return;
        }
    }

    const char* label = "";
    int key = 0;
    int direct = 0;
    std::function<void()> onUpdate;
    std::function<void()> onRemove;

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
    BehaviourListNode m_Late;
};

VELTO_IMPLEMENT_CLASS(TUpdater)

namespace
{
class BehaviourTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        if (Object::GetClassInfo(TUpdater::kClassID) == nullptr)
        {
            TUpdater::RegisterClass();
            RegisterAllClasses();
        }
        GameObjectTest::SetUp();
        if (!HasBehaviourManagers())
            CreateBehaviourManagers();
        Calls().clear();
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        DestroyBehaviourManagers();
    }

    // An active game object with one behaviour, enabled and in its lists.
    TUpdater& MakeBehaviour(const char* label, int key = 0, bool active = true, int direct = 0)
    {
        GameObject& go = CreateGameObjectWithComponents(label, "Transform", nullptr);
        m_Created.push_back(go.GetInstanceID());
        if (!active)
            go.SetActive(false);
        TUpdater* behaviour = Object::Produce<TUpdater>();
        behaviour->label = label;
        behaviour->key = key;
        behaviour->direct = direct;
        go.AddComponentInternal(behaviour);
        return *behaviour;
    }
};

std::vector<std::string> Frame()
{
    Calls().clear();
    GetBehaviourManager().Update();
    return Calls();
}

typedef std::vector<std::string> Names;

TEST_F(BehaviourTest, KeysAreWalkedInAscendingOrderAndEqualKeysInTheOrderAdded)
{
    MakeBehaviour("a", 100);
    MakeBehaviour("b", 0);
    MakeBehaviour("c", -100);
    MakeBehaviour("d", 0);
    EXPECT_EQ((Names{"c.Update", "b.Update", "d.Update", "a.Update"}), Frame());
    // The order stays the same from walk to walk.
    EXPECT_EQ((Names{"c.Update", "b.Update", "d.Update", "a.Update"}), Frame());

    Calls().clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ((Names{"c.Fixed", "b.Fixed", "d.Fixed", "a.Fixed", "c.Late", "b.Late", "d.Late", "a.Late"}), Calls());
}

TEST_F(BehaviourTest, ChangesFromInsideTheWalkTakeEffectSafely)
{
    TUpdater& first = MakeBehaviour("first");
    TUpdater& second = MakeBehaviour("second");
    TUpdater& third = MakeBehaviour("third");
    TUpdater& late = MakeBehaviour("late");
    late.SetEnabled(false);

    // first disables itself and third, and enables late: late joins the next walk.
    first.onUpdate = [&] {
        first.SetEnabled(false);
        third.SetEnabled(false);
        late.SetEnabled(true);
    };
    EXPECT_EQ((Names{"first.Update", "second.Update"}), Frame());
    EXPECT_EQ((Names{"second.Update", "late.Update"}), Frame());

    // A behaviour that destroys itself during its call leaves the walk intact.
    second.onUpdate = [&] { DestroyObjectChecked(&second, 1); };
    EXPECT_EQ((Names{"second.Update", "late.Update"}), Frame());
    EXPECT_EQ((Names{"late.Update"}), Frame());
}

TEST_F(BehaviourTest, UnvisitedBehavioursDestroyedOrMovedDuringTheWalkAreNotCalled)
{
    TUpdater& first = MakeBehaviour("first");
    TUpdater& second = MakeBehaviour("second");
    MakeBehaviour("third");
    TUpdater& fourth = MakeBehaviour("fourth");
    EXPECT_EQ((Names{"first.Update", "second.Update", "third.Update", "fourth.Update"}), Frame());

    // second is destroyed before its turn; fourth moves to a later key and joins the next walk.
    // Once only; clearing onUpdate from inside would free the running closure.
    bool done = false;
    first.onUpdate = [&] {
        if (done)
            return;
        done = true;
        DestroyObjectChecked(&second, 1);
        fourth.SetEnabled(false);
        fourth.key = 5;
        fourth.SetEnabled(true);
    };
    EXPECT_EQ((Names{"first.Update", "third.Update"}), Frame());
    EXPECT_EQ((Names{"first.Update", "third.Update", "fourth.Update"}), Frame());
}

TEST_F(BehaviourTest, AWalkStartedFromInsideAWalkVisitsOnlyWhatTheOuterWalkHasVisited)
{
    MakeBehaviour("first");
    TUpdater& second = MakeBehaviour("second");
    MakeBehaviour("third");
    TUpdater& late = MakeBehaviour("late");
    late.SetEnabled(false);
    Frame();
    // The inner walk also takes the behaviour enabled just before it; the outer one then goes on
    // with what it has not visited.
    int depth = 0;
    second.onUpdate = [&] {
        if (depth++ == 0)
        {
            late.SetEnabled(true);
            GetBehaviourManager().Update();
        }
    };
    EXPECT_EQ((Names{"first.Update", "second.Update", "first.Update", "second.Update", "late.Update", "third.Update"}),
              Frame());
    second.onUpdate = nullptr;
    EXPECT_EQ((Names{"first.Update", "second.Update", "late.Update", "third.Update"}), Frame());
}

// Direct calls in consecutive places with one function go to it as one run; a call that changes
// the list ends its run, and the rest of the walk goes through the checked calls.
TEST_F(BehaviourTest, DirectCallsAreMadeInRunsThatEndWhenTheListChanges)
{
    TUpdater& a = MakeBehaviour("a", 0, true, 1);
    TUpdater& b = MakeBehaviour("b", 0, true, 1);
    MakeBehaviour("c");
    MakeBehaviour("d", 0, true, 1);
    MakeBehaviour("e", 0, true, 2);
    MakeBehaviour("f", 0, true, 1);
    const Names steady = {"run1:2", "a.Direct", "b.Direct", "c.Update", "run1:1", "d.Direct",
                          "run2:1", "e.Direct",  "run1:1", "f.Direct"};
    EXPECT_EQ(steady, Frame());

    bool done = false;
    a.onUpdate = [&] {
        if (!done)
            b.SetEnabled(false);
        done = true;
    };
    EXPECT_EQ((Names{"run1:2", "a.Direct", "c.Update", "d.Update", "e.Update", "f.Update"}), Frame());
    b.SetEnabled(true);
    // b joins at the tail, so a and the others form new runs.
    EXPECT_EQ((Names{"run1:1", "a.Direct", "c.Update", "run1:1", "d.Direct", "run2:1", "e.Direct", "run1:2",
                     "f.Direct", "b.Direct"}),
              Frame());
}

TEST_F(BehaviourTest, DestroyingAComponentAgainFromItsOwnDisableIsRefused)
{
    TUpdater& self = MakeBehaviour("self");
    const int32_t id = self.GetInstanceID();
    int attempts = 0;
    self.onRemove = [&] {
        ++attempts;
        EXPECT_EQ(0, DestroyObjectChecked(&self, 1));
    };
    TestConsoleCapture capture;
    EXPECT_EQ(1, DestroyObjectChecked(&self, 1));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(capture.CountContaining("Destroying object multiple times. Don't use DestroyImmediate on the same object "
                                      "in OnDisable or OnDestroy."),
              1);
    EXPECT_EQ(PPtrToObject(id), nullptr);
}

TEST_F(BehaviourTest, MembershipFollowsEnabledAndActiveState)
{
    TUpdater& asleep = MakeBehaviour("asleep", 0, false);
    EXPECT_FALSE(asleep.IsAddedToManager());
    asleep.SetEnabled(false);
    asleep.SetEnabled(true);
    EXPECT_FALSE(asleep.InUpdateList());
    EXPECT_EQ(Names{}, Frame());

    asleep.GetGameObject().SetActive(true);
    EXPECT_TRUE(asleep.IsAddedToManager());
    EXPECT_EQ(Names{"asleep.Update"}, Frame());

    asleep.GetGameObject().SetActive(false);
    EXPECT_FALSE(asleep.InUpdateList());
    EXPECT_TRUE(asleep.GetEnabled());
    EXPECT_EQ(Names{}, Frame());

    // Setting the current value does nothing, even though the game object is active again
    // without the behaviour having woken in between.
    TUpdater& awake = MakeBehaviour("awake");
    awake.Deactivate(kNormalDeactivate);
    EXPECT_FALSE(awake.IsAddedToManager());
    awake.SetEnabled(true);
    EXPECT_FALSE(awake.InUpdateList());
}

TEST_F(BehaviourTest, EnabledFlagIsStoredAsOneByteAlignedToFour)
{
    TUpdater& behaviour = MakeBehaviour("stored");
    TypeTree tree;
    GenerateTypeTreeOfObject(behaviour, tree, 0);
    TypeTreeIterator field = tree.Root().Children();
    while (!field.IsNull() && std::string(field.Name()) != "m_Enabled")
        field = field.Next();
    ASSERT_FALSE(field.IsNull());
    EXPECT_STREQ("UInt8", field.Type());
    EXPECT_EQ(1, field.GetNode().m_ByteSize);
    EXPECT_EQ(uint32_t(0x101 | AlignAfter), field.GetNode().m_MetaFlag);
    EXPECT_TRUE(field.Next().IsNull());
}
} // namespace
