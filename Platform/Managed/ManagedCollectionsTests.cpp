// Managed runtime tests: List`1, Dictionary`2 and delegates.
#include <gtest/gtest.h>

#include "Platform/Managed/ManagedTestClasses.h"

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
// Tests the managed List, Dictionary and delegate types, mostly through their C++ interface and in
// places through invocation by method name. Each test builds its own objects, so no collection is
// shared; the Counter and AmountDelegate registrations serve the delegate test. Expected failures
// go through ThrownClass, which runs a body and turns a managed exception into its full class
// name, so a wrong exception and a missing one both show up as a readable string mismatch. It
// takes a plain function pointer, so the bodies must be lambdas without captures.
EngineString ThrownClass(void (*body)())
{
    try
    {
        body();
    }
    catch (const ManagedThrownException& thrown)
    {
        return ManagedClassGetFullName(thrown.GetException()->m_Class);
    }
    return "(nothing thrown)";
}

TEST(ManagedList, AddIndexRemoveAndVersion)
{
    Ref<List<int32_t>> list = ManagedNew<List<int32_t>>();
    for (int32_t i = 0; i < 10; ++i)
        list->Add(i * 10);
    EXPECT_EQ(list->get_Count(), 10);
    EXPECT_EQ(list->get_Item(9), 90);
    int32_t version = list->_version;
    // The values are 0, 10 up to 90, so 30 sits at index 3. Removing it moves 40 down to index 3
    // and 90 from index 9 to 8; the failed Remove(31) leaves the count at 9.
    EXPECT_TRUE(list->Remove(30));
    EXPECT_FALSE(list->Remove(31));
    EXPECT_GT(list->_version, version);
    EXPECT_EQ(list->get_Count(), 9);
    EXPECT_EQ(list->get_Item(3), 40);
    EXPECT_EQ(list->IndexOf(90), 8);
    // Drops the 0, so 10 comes first and 8 elements remain, the number the raw read below expects.
    list->RemoveAt(0);
    EXPECT_EQ(list->get_Item(0), 10);
    // Size sits right after the items reference, as engine code reads it.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list.Get()) + ManagedClassFindField(list->m_Class, "_items")->m_Offset + 8),
              8);
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);

    EXPECT_EQ(ThrownClass([] { ManagedNew<List<int32_t>>()->get_Item(0); }), "System.ArgumentOutOfRangeException");

    // Through invocation, as the engine drives it.
    ManagedObject* exception = nullptr;
    // Arguments travel as an array of addresses, so a value type is passed by pointing at it. The
    // list was cleared above, so this Add brings the count to 1. The result of get_Count comes
    // back boxed and has to be unboxed before the comparison.
    int32_t value = 5;
    void* args[] = {&value};
    InvokeScriptingMethod(ManagedClassFindMethod(list->m_Class, "Add", 1), list.Get(), args, 1, &exception);
    ManagedObject* count = InvokeScriptingMethod(ManagedClassFindMethod(list->m_Class, "get_Count", 0), list.Get(), nullptr, 0, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(count)), 1);
}

TEST(ManagedList, StringsCompareByContent)
{
    Ref<List<Ref<ManagedString>>> names = ManagedNew<List<Ref<ManagedString>>>();
    names->Add(ManagedStringNew("tee"));
    names->Add(ManagedStringNew("hole"));
    // The string looked up is a new object, not the one stored, so a comparison by reference would
    // miss it.
    EXPECT_TRUE(names->Contains(ManagedStringNew("hole")));
    EXPECT_FALSE(names->Contains(ManagedStringNew("flag")));
}

TEST(ManagedDictionary, AddLookupReplaceRemove)
{
    Ref<Dictionary<Ref<ManagedString>, int32_t>> table = ManagedNew<Dictionary<Ref<ManagedString>, int32_t>>();
    for (int32_t i = 0; i < 200; ++i)
        table->Add(ManagedStringNew(("key" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(table->get_Count(), 200);
    // Collecting here checks that the table alone keeps its keys alive: no variable holds the 200
    // strings, and the lookup that follows uses a new string with the same text.
    ManagedGCCollect();
    int32_t value = 0;
    EXPECT_TRUE(table->TryGetValue(ManagedStringNew("key150"), value));
    EXPECT_EQ(value, 150);
    EXPECT_FALSE(table->TryGetValue(ManagedStringNew("key200"), value));
    table->set_Item(ManagedStringNew("key150"), -1);
    EXPECT_EQ(table->get_Item(ManagedStringNew("key150")), -1);
    EXPECT_EQ(table->get_Count(), 200);
    // "key7" can go only once, which leaves 199 entries, and "again" brings the count back to 200.
    // The refused TryAdd must leave the value at 7. "fresh" is added and taken out again, so
    // ForEach still visits 200.
    EXPECT_TRUE(table->Remove(ManagedStringNew("key7")));
    EXPECT_FALSE(table->Remove(ManagedStringNew("key7")));
    EXPECT_FALSE(table->ContainsKey(ManagedStringNew("key7")));
    table->Add(ManagedStringNew("again"), 7);
    EXPECT_EQ(table->get_Count(), 200);
    EXPECT_FALSE(table->TryAdd(ManagedStringNew("again"), 8));
    EXPECT_EQ(table->get_Item(ManagedStringNew("again")), 7);
    EXPECT_TRUE(table->TryAdd(ManagedStringNew("fresh"), 9));
    EXPECT_EQ(table->get_Item(ManagedStringNew("fresh")), 9);
    EXPECT_TRUE(table->Remove(ManagedStringNew("fresh")));
    int visited = 0;
    table->ForEach([&](const Ref<ManagedString>&, int32_t) { ++visited; });
    EXPECT_EQ(visited, 200);

    // Add raises on a key that is already present, whereas set_Item above replaced the value.
    EXPECT_EQ(ThrownClass([] {
                  Ref<Dictionary<int32_t, int32_t>> numbers = ManagedNew<Dictionary<int32_t, int32_t>>();
                  numbers->Add(1, 1);
                  numbers->Add(1, 2);
              }),
              "System.ArgumentException");
    EXPECT_EQ(ThrownClass([] { ManagedNew<Dictionary<int32_t, int32_t>>()->get_Item(3); }),
              "System.Collections.Generic.KeyNotFoundException");
    EXPECT_EQ(ThrownClass([] { ManagedNew<Dictionary<Ref<ManagedString>, int32_t>>()->Add(nullptr, 1); }),
              "System.ArgumentNullException");
}

TEST(ManagedDictionary, ClearedDictionaryKeepsWorking)
{
    // Emptied and filled again, as a per-frame queue is: old keys are gone, chains of the
    // reused storage hold only the new entries, and growth past the old size still rehashes.
    Ref<Dictionary<int32_t, int32_t>> table = ManagedNew<Dictionary<int32_t, int32_t>>();
    for (int32_t round = 0; round < 3; ++round)
    {
        // The rounds add 20, 50 and 80 entries. For i = 0 the key equals round, which is the one
        // removed below, so count - 1 remain. In round 1 the keys run 1, 8, 15 up to 49 * 7 + 1 =
        // 344, and 344 must still map to 49.
        const int32_t count = 20 + round * 30;
        for (int32_t i = 0; i < count; ++i)
            table->Add(i * 7 + round, i);
        table->Remove(round);
        EXPECT_EQ(table->get_Count(), count - 1);
        int32_t value = -1;
        EXPECT_TRUE(table->TryGetValue((count - 1) * 7 + round, value));
        EXPECT_EQ(value, count - 1);
        EXPECT_FALSE(table->ContainsKey(round));
        table->Clear();
        EXPECT_EQ(table->get_Count(), 0);
        // This was the key for i = 1, present until Clear, so finding it would mean that a chain
        // still leads to an old entry.
        EXPECT_FALSE(table->ContainsKey(7 + round));
        int visited = 0;
        table->ForEach([&](int32_t, int32_t) { ++visited; });
        EXPECT_EQ(visited, 0);
    }
}

TEST(ManagedList, ClearLeavesNoReferenceBehind)
{
    // A cleared list of references no longer holds its objects for the collector; values of a
    // plain struct list may stay, but are out of reach.
    Ref<List<Ref<ManagedString>>> names = ManagedNew<List<Ref<ManagedString>>>();
    names->Add(ManagedStringNew("tee"));
    names->Add(ManagedStringNew("hole"));
    names->Clear();
    // The size is 0 by now, so the slots are read from the backing array itself; this relies on
    // Clear leaving an array with at least two slots in place.
    EXPECT_EQ(names->_items->Elements()[0].Get(), nullptr);
    EXPECT_EQ(names->_items->Elements()[1].Get(), nullptr);
    Ref<List<TestVector>> points = ManagedNew<List<TestVector>>();
    points->Add({1, 2, 3});
    points->Clear();
    EXPECT_EQ(points->get_Count(), 0);
    points->Add({4, 5, 6});
    EXPECT_EQ(points->get_Item(0).z, 6.0f);
    // With one element in the list, index 1 equals the size and must raise, whatever the capacity
    // of the array.
    EXPECT_THROW(points->get_Item(1), ManagedThrownException);
}

// Target of the delegate calls. Its two methods add different amounts, so total tells which of
// them ran: an argument of 1 adds 1 through AddAmount and 2 through AddTwice.
struct Counter : ManagedObject
{
    int32_t total = 0;
    void AddAmount(int32_t amount) { total += amount; }
    void AddTwice(int32_t amount) { total += 2 * amount; }
};

// The test finds the methods by these strings, so a name changed here must change there too.
ManagedClassRegistration<Counter> s_Counter(kTestImageName, "", "Counter", [](ManagedClassBuilder<Counter>& c) {
    c.Field("total", &Counter::total).Method("AddAmount", &Counter::AddAmount).Method("AddTwice", &Counter::AddTwice);
});

struct AmountDelegate : System::MulticastDelegate {};
ManagedClassRegistration<AmountDelegate, System::MulticastDelegate> s_AmountDelegate(kTestImageName, "", "AmountDelegate", nullptr);

TEST(ManagedDelegateTest, InvokeCombineAndRemove)
{
    Ref<Counter> counter = ManagedNew<Counter>();
    ManagedClass* delegateClass = ManagedClassOf<AmountDelegate>();
    System::Delegate* once = ManagedDelegateCreate(delegateClass, counter.Get(), ManagedClassFindMethod(counter->m_Class, "AddAmount", 1));
    System::Delegate* twice = ManagedDelegateCreate(delegateClass, counter.Get(), ManagedClassFindMethod(counter->m_Class, "AddTwice", 1));
    ASSERT_NE(once, nullptr);
    ManagedDelegateCall(Ref<System::Delegate>(once), int32_t(5));
    EXPECT_EQ(counter->total, 5);

    // The combined delegate runs both entries: 5 + 1 + 2 = 8. With the first one removed, the next
    // call runs AddTwice alone and gives 8 + 2 = 10.
    System::Delegate* both = ManagedDelegateCombine(once, twice);
    ManagedDelegateCall(Ref<System::Delegate>(both), int32_t(1));
    EXPECT_EQ(counter->total, 8);
    System::Delegate* onlyTwice = ManagedDelegateRemove(both, once);
    ManagedDelegateCall(Ref<System::Delegate>(onlyTwice), int32_t(1));
    EXPECT_EQ(counter->total, 10);
    // Removing the last entry yields null and not an empty delegate, and combining null with a
    // delegate hands back that same delegate.
    EXPECT_EQ(ManagedDelegateRemove(onlyTwice, twice), nullptr);
    EXPECT_EQ(ManagedDelegateCombine(nullptr, once), once);

    // An instance method needs a target; calling a null delegate raises.
    EXPECT_EQ(ManagedDelegateCreate(delegateClass, nullptr, ManagedClassFindMethod(counter->m_Class, "AddAmount", 1)), nullptr);
    EXPECT_EQ(ThrownClass([] { ManagedDelegateCall(Ref<System::Delegate>(), int32_t(1)); }), "System.NullReferenceException");
}
}
