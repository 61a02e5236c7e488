// Managed runtime tests: generic instances first used by several threads at once are set up
// once, and no thread sees one before it is complete (run under the thread sanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Managed/ManagedTestClasses.h"

namespace
{
// Element types used nowhere else, so every instance below is first made by the race.
#define VELTO_TEST_ELEMENT(N)                                                                              \
    struct TestRaceElement##N                                                                              \
    {                                                                                                      \
        int32_t value;                                                                                     \
    };                                                                                                     \
    ManagedValueTypeRegistration<TestRaceElement##N> s_RaceElement##N(                                     \
        kTestImageName, "Race", "TestRaceElement" #N,                                                      \
        [](ManagedClassBuilder<TestRaceElement##N>& c) { c.Field("value", &TestRaceElement##N::value); });
VELTO_TEST_ELEMENT(0)
VELTO_TEST_ELEMENT(1)
VELTO_TEST_ELEMENT(2)
VELTO_TEST_ELEMENT(3)
#undef VELTO_TEST_ELEMENT

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

constexpr int kKinds = 8;

template<typename T>
void UseList(ManagedClass** out)
{
    *out = ManagedClassOf<List<T>>();
    Ref<List<T>> list = ManagedNew<List<T>>();
    list->Add(T{7});
}

template<typename K>
void UseDictionary(ManagedClass** out)
{
    *out = ManagedClassOf<Dictionary<K, Ref<ManagedString>>>();
    Ref<Dictionary<K, Ref<ManagedString>>> table = ManagedNew<Dictionary<K, Ref<ManagedString>>>();
    table->Add(K{3}, ManagedStringNew("three"));
}

void UseAll(ManagedClass** out)
{
    UseList<TestRaceElement0>(&out[0]);
    UseDictionary<TestRaceElement1>(&out[1]);
    UseList<TestRaceElement2>(&out[2]);
    UseDictionary<TestRaceElement3>(&out[3]);
    UseDictionary<TestRaceElement0>(&out[4]);
    UseList<TestRaceElement1>(&out[5]);
    UseDictionary<TestRaceElement2>(&out[6]);
    UseList<TestRaceElement3>(&out[7]);
}

TEST(ManagedGenericSetup, InstancesFirstUsedOnSeveralThreadsAreBuiltOnceAndComplete)
{
    constexpr int kThreads = 4;
    ManagedClass* seen[kThreads][kKinds] = {};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ManagedThread* thread = ManagedThreadAttach();
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            UseAll(seen[t]);
            ManagedThreadDetach(thread);
        });
    while (ready.load() < kThreads)
        std::this_thread::yield();
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    for (int kind = 0; kind < kKinds; ++kind)
    {
        ManagedClass* klass = seen[0][kind];
        ASSERT_NE(klass, nullptr);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][kind], klass) << "kind " << kind;
        EXPECT_TRUE(klass->m_Flags & kManagedClassGenericInstance);
        EXPECT_NE(ManagedClassFindMethod(klass, "Add", -1), nullptr);
        EXPECT_NE(ManagedClassFindMethod(klass, ".ctor", 0), nullptr);
        EXPECT_TRUE(ManagedIsKnownClass(klass));
    }
    // One instance per definition and arguments, however many threads asked.
    ManagedClass* arguments[1] = {ManagedClassOf<TestRaceElement0>()};
    EXPECT_EQ(ManagedInflateGenericClass(ManagedCorlibListDefinition(), arguments, 1, nullptr), seen[0][0]);
    EXPECT_EQ(ManagedClassFindField(seen[0][0], "_items"), seen[0][0]->m_Fields[1]);
}
}
