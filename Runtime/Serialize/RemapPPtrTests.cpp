// Tests of reference visiting: the meta-flag stack, write-back, and collecting strongly referenced objects.
#include "Runtime/Serialize/RemapPPtr.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"

namespace
{
// Checks reference visiting on small linked objects. The fixture creates and deletes the objects;
// one test records what a functor is given and what is written back, and the others compare the
// collected set with the links they set up. This structure nests a reference one level down,
// beside a plain number that must not be reported.
struct Holder
{
    static const char* GetTypeString() { return "Holder"; }
    PPtr<Object> inner;
    int32_t plain = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(plain, "plain");
        transfer.Transfer(inner, "inner");
    }
};

class Linked : public Object
{
public:
    Linked() : Object(MemoryLabel::BaseObject) {}
    void Transfer(RemapPPtr& transfer) override
    {
        // Counts walks, so a test can tell an object visited once from one visited again or never.
        ++visits;
        transfer.Transfer(strong, "strong", StrongReference);
        transfer.Transfer(weak, "weak");
        // The inner reference is transferred without flags of its own and can only get
        // StrongReference from here.
        transfer.Transfer(holder, "holder", StrongReference);
        transfer.Transfer(list, "list");
    }
    PPtr<Object> strong, weak;
    Holder holder;
    dynamic_array<PPtr<Object>> list;
    int visits = 0;
};

struct Seen
{
    int32_t instanceID;
    uint32_t metaFlags;
};

struct Shift : GenerateIDFunctor
{
    std::vector<Seen> seen;
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.push_back(Seen{instanceID, metaFlags});
        // A null reference stays null; -50 becomes -1050.
        return instanceID == 0 ? 0 : instanceID - 1000;
    }
};

class RemapPPtrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Engine start-up creates the map in a static set-up; these tests run without one.
        CreateInstanceIDMap();
        // The registry outlives a single test, so only the first one to run fills it.
        if (Object::GetClassInfo(0) == nullptr)
        {
            CreateObjectRegistry();
            Object::RegisterClass();
            RegisterAllClasses();
        }
    }
    void TearDown() override
    {
        for (Linked* object : m_Objects)
            DeleteObject(object);
    }
    Linked* Make()
    {
        Linked* object = VELTO_NEW(Linked, MemoryLabel::BaseObject)();
        Object::AllocateInstanceID(object);
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Linked*> m_Objects;
};
} // namespace

TEST_F(RemapPPtrTest, EnclosingStrongReferenceReachesNestedReferencesAndWriteBackIsOptional)
{
    Linked* a = Make();
    // These identifiers need no real objects behind them, since Shift only does arithmetic on
    // them.
    a->strong = PPtr<Object>(-50);
    a->weak = PPtr<Object>(-60);
    a->holder.inner = PPtr<Object>(-70);
    a->list.push_back(PPtr<Object>(-80));

    Shift shift;
    RemapPPtr look(0, false);
    look.SetGenerateIDFunctor(&shift);
    a->Transfer(look);
    ASSERT_EQ(4u, shift.seen.size());
    // In the order of Linked's Transfer calls. The entry after each strong one shows that its flag
    // was popped again.
    const Seen expected[] = {{-50, StrongReference}, {-60, 0}, {-70, StrongReference}, {-80, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].instanceID, shift.seen[i].instanceID) << i;
        EXPECT_EQ(expected[i].metaFlags, shift.seen[i].metaFlags) << i;
    }
    EXPECT_EQ(-50, a->strong.GetInstanceID());
    EXPECT_EQ(0u, look.GetMetaFlags());

    RemapPPtr rewrite(0, true);
    rewrite.SetGenerateIDFunctor(&shift);
    a->Transfer(rewrite);
    // -1050 and not -2050: the first pass, without write-back, left -50 in place.
    EXPECT_EQ(-1050, a->strong.GetInstanceID());
    EXPECT_EQ(-1070, a->holder.inner.GetInstanceID());
    EXPECT_EQ(-1080, a->list[0].GetInstanceID());
}

TEST_F(RemapPPtrTest, CollectorFollowsStrongReferencesOnceEach)
{
    Linked* a = Make();
    Linked* b = Make();
    Linked* c = Make();
    Linked* d = Make();
    a->strong = a;        // itself
    a->holder.inner = b;  // strong through the holder
    a->weak = c;          // not followed
    b->strong = a;        // back again
    b->holder.inner = d;
    b->list.push_back(PPtr<Object>(c)); // weak

    std::set<int32_t> collected;
    CollectStrongReferences(*a, collected);
    // d is reached through b's holder, while both references to c are weak.
    EXPECT_EQ((std::set<int32_t>{a->GetInstanceID(), b->GetInstanceID(), d->GetInstanceID()}), collected);
    // a is referenced by itself and by b, yet walked once.
    EXPECT_EQ(1, a->visits);
    EXPECT_EQ(1, b->visits);
    EXPECT_EQ(0, c->visits);
}

TEST_F(RemapPPtrTest, CollectorWalksLongChainsWithoutDeepRecursion)
{
    std::vector<Linked*> chain;
    for (int i = 0; i < 20000; ++i)
        chain.push_back(Make());
    // Recursing per link would nest about 20000 calls deep here.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->strong = chain[i + 1];
    std::set<int32_t> collected;
    CollectStrongReferences(*chain[0], collected);
    EXPECT_EQ(chain.size(), collected.size());
}
