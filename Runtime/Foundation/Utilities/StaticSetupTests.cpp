// Tests of the static set-up table and its object holders.
#include "Runtime/Foundation/Utilities/StaticSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Drives set-up tables through recording callbacks and compares the log of calls with the expected
// order. Callbacks are plain function pointers, so they share this log and g_Table, which the
// fixture resets before a test body runs. Each test fills the fixture's own table, not the
// engine's, so nothing registered here leaks into another test. The holder tests use the same
// table and watch the life of the held object through Counted::s_Alive.
std::vector<std::string> g_Calls;
// A callback receives nothing but its userData, so RegisterLate finds the running table here. It
// points into the current fixture and is good only while that test runs.
StaticSetupTable* g_Table = nullptr;

// data must point to an int that is still alive when the table runs; the tests use locals that
// outlast both passes.
void RecordInit(void* data) { g_Calls.push_back("init " + std::to_string(*static_cast<int*>(data))); }
void RecordCleanup(void* data) { g_Calls.push_back("cleanup " + std::to_string(*static_cast<int*>(data))); }

int g_Late = 99;
void RegisterLate(void* data)
{
    RecordInit(data);
    g_Table->Register(&RecordInit, nullptr, -100, &g_Late);
}

struct StaticSetupTest : ::testing::Test
{
    // The braces zero count and the entries. The table has no constructor and relies on static
    // storage for this elsewhere, so a member has to ask for it.
    StaticSetupTable table{};
    void SetUp() override
    {
        g_Calls.clear();
        g_Table = &table;
    }
};

// RunSetups sorts the entries in place, so clean-up reverses the sorted order and not the order of
// registration: 5, 1, 3 becomes 1, 3, 5 and is torn down as 5, 3, 1.
TEST_F(StaticSetupTest, InitsRunByOrderAndCleanupsInReverse)
{
    int five = 5, one = 1, three = 3;
    table.Register(&RecordInit, &RecordCleanup, 5, &five);
    table.Register(&RecordInit, &RecordCleanup, 1, &one);
    table.Register(&RecordInit, &RecordCleanup, 3, &three);
    table.RunSetups();
    table.RunTeardowns();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init 1", "init 3", "init 5", "cleanup 5", "cleanup 3", "cleanup 1"}));
}

TEST_F(StaticSetupTest, InitRunsOnceAndNullCallbacksAreSkipped)
{
    int one = 1, two = 2;
    table.Register(&RecordInit, nullptr, 1, &one);
    table.Register(nullptr, &RecordCleanup, 2, &two);
    table.RunSetups();
    // The second pass finds done already set on the first entry and logs nothing.
    table.RunSetups();
    table.RunTeardowns();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init 1", "cleanup 2"}));
}

TEST_F(StaticSetupTest, EntryRegisteredByAnInitRunsInTheSamePass)
{
    int one = 1;
    table.Register(&RegisterLate, nullptr, 1, &one);
    table.RunSetups();
    // The late entry has a lower order but is appended after the sort, so it runs last.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init 1", "init 99"}));
}

TEST_F(StaticSetupTest, TableStopsTheProgramPastItsLimit)
{
    int value = 0;
    for (int i = 0; i < kMaxStaticSetups; ++i)
        table.Register(nullptr, nullptr, i, &value);
    EXPECT_EQ(table.count, kMaxStaticSetups);
    // The death test runs its statement in a child process, so the abort does not end the test
    // program, and the text is matched against the child's error stream.
    EXPECT_DEATH(table.Register(nullptr, nullptr, 0, &value), "static set-ups");
}

struct Counted
{
    // Constructions minus destructions. It is shared by the holder tests, so each must bring it
    // back to 0.
    static int s_Alive;
    int value = 42;
    Counted() { ++s_Alive; }
    ~Counted() { --s_Alive; }
};
int Counted::s_Alive = 0;

TEST_F(StaticSetupTest, HolderCreatesAtSetupAndDestroysAtTeardown)
{
    // Static storage gives the null object pointer that Create relies on: with any other value it
    // would return without creating.
    static StaticSetupObject<Counted> holder;
    holder.label = MemoryLabel::Utility;
    holder.alignment = 64;
    holder.Initialize("ThisNameIsFortyCharactersLongForTheTest!", "Area", kStaticSetupCreateAtSetup, 0, &table);
    // The 40-character name is cut to 31, which leaves room for the terminator in the 32-byte
    // field.
    EXPECT_STREQ(holder.name, "ThisNameIsFortyCharactersLongFo");
    EXPECT_STREQ(holder.area, "Area");
    EXPECT_EQ(holder.Get(), nullptr);

    table.RunSetups();
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder.Get()->value, 42);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(holder.Get()) % 64, 0u);
    EXPECT_EQ(Counted::s_Alive, 1);

    table.RunTeardowns();
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(Counted::s_Alive, 0);
    table.RunTeardowns(); // a second clean-up finds nothing to destroy
    EXPECT_EQ(Counted::s_Alive, 0);
}

TEST_F(StaticSetupTest, HolderInCreateNowModeExistsAtOnceAndRegistersNoInit)
{
    static StaticSetupObject<Counted> holder;
    holder.label = MemoryLabel::Utility;
    holder.alignment = 16;
    holder.Initialize("Now", "", kStaticSetupCreateNow, 0, &table);
    ASSERT_NE(holder.Get(), nullptr);
    ASSERT_EQ(table.count, 1);
    // The object exists already, so there is nothing to run at set-up, but the destroy step is
    // still registered, hence the count of 1.
    EXPECT_EQ(table.entries[0].init, nullptr);
    table.RunTeardowns();
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(Counted::s_Alive, 0);
}
}

TEST_F(StaticSetupTest, HolderInFirstUseModeWaitsForItsFirstUse)
{
    static StaticSetupObject<Counted> holder;
    holder.label = MemoryLabel::Utility;
    holder.alignment = 16;
    holder.Initialize("Later", "", kStaticSetupCreateOnFirstUse, 0, &table);
    // The entry has no init in this mode, so the pass leaves the holder empty.
    table.RunSetups();
    EXPECT_EQ(holder.Get(), nullptr);
    Counted* first = holder.GetOrCreate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, holder.GetOrCreate());
    EXPECT_EQ(Counted::s_Alive, 1);
    table.RunTeardowns();
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(Counted::s_Alive, 0);
}
