// Scripting bridge tests: argument lists, invocations and how a script exception is logged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Tests the argument list by itself and the invocations against TestMover, a managed class from
// the test image. Listen adds every script exception entry to g_Logged, which the tests read to
// see what was logged, how often and against which instance. The fixture starts the managed side
// before it makes the mover, and removes the listener before it shuts that side down.
struct LoggedException
{
    std::string message;
    std::string stackTrace;
    uint32_t mode;
    int32_t instanceID;
};
std::vector<LoggedException> g_Logged;

void Listen(const char* message, const char* stackTrace, uint32_t mode, int32_t instanceID)
{
    // The text is copied into strings here, as the pointers are good only during the call.
    g_Logged.push_back({message, stackTrace, mode, instanceID});
}

class ScriptingInvocationTest : public MonoManagerFixture
{
protected:
    void SetUp() override
    {
        MonoManagerFixture::SetUp();
        // The vector is global and outlives a test, so entries from the one before would spoil the
        // counts.
        g_Logged.clear();
        SetScriptingExceptionLogListener(&Listen);
        m_Mover = static_cast<TestMover*>(ScriptingObjectNew(FindScriptingClass(kMonoTestImageName, "", "TestMover")));
    }
    void TearDown() override
    {
        SetScriptingExceptionLogListener(nullptr);
        MonoManagerFixture::TearDown();
    }
    TestMover* m_Mover = nullptr;
};

TEST(ScriptingArgumentList, KindsCellsAndTheTenArgumentLimit)
{
    ScriptingArgumentList list;
    EXPECT_EQ(list.GetCount(), 0);
    list.AddBoolean(true);
    list.AddInt(-5);
    list.AddFloat(2.5f);
    int payload = 3;
    list.AddStruct(&payload);
    list.AddObject(nullptr);
    list.AddIntPtr(&payload);
    // In the order of the calls above, which is why the struct's 5 stands before the object's 4.
    const int32_t kinds[] = {0, 1, 2, 5, 4, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.kinds[i], kinds[i]) << i;
    // Booleans, numbers and pointer values are read through a cell, while the struct and the
    // object are the stored pointer itself.
    EXPECT_EQ(*static_cast<uint32_t*>(list.argumentPointers[0]), 1u);
    EXPECT_EQ(*static_cast<int32_t*>(list.argumentPointers[1]), -5);
    EXPECT_EQ(*static_cast<float*>(list.argumentPointers[2]), 2.5f);
    EXPECT_EQ(list.argumentPointers[3], &payload);
    EXPECT_EQ(list.argumentPointers[4], nullptr);
    EXPECT_EQ(*static_cast<void**>(list.argumentPointers[5]), &payload);
    // Six arguments are in the list already, so four more fill it to exactly 10.
    for (int i = 6; i < 10; ++i)
        list.AddInt(i);
    EXPECT_EQ(list.GetCount(), 10);
    TestConsoleCapture capture;
    // The eleventh must leave the count at 10 and report the error.
    list.AddInt(11);
    EXPECT_EQ(list.GetCount(), 10);
    EXPECT_TRUE(capture.Contains("at most 10 arguments"));
}

TEST_F(ScriptingInvocationTest, AdjustingLowersTheCountAndCheckedInvokeSkipsMismatches)
{
    ScriptingMethodPtr add = FindScriptingMethod(GetScriptingObjectClass(m_Mover), "Add", 2);
    ScriptingArgumentList list;
    for (int i = 0; i < 4; ++i)
        list.AddInt(i);
    // Shout takes one parameter, so four arguments drop to one. Add takes two, but adjusting never
    // raises the count, so it stays at one.
    list.AdjustToMethod(FindScriptingMethod(GetScriptingObjectClass(m_Mover), "Shout", 1));
    EXPECT_EQ(list.GetCount(), 1);
    list.AdjustToMethod(add);
    EXPECT_EQ(list.GetCount(), 1);

    ScriptingInvocation one(add);
    one.object = m_Mover;
    one.arguments.AddInt(1);
    // One argument against two parameters: null with nothing logged shows that the call was
    // refused and did not fail inside the script.
    EXPECT_EQ(CheckedInvoke(one), nullptr);
    EXPECT_TRUE(g_Logged.empty());
    one.arguments.AddInt(2);
    // With the second argument the count fits, and the boxed result is 1 + 2 = 3.
    ScriptingObjectPtr sum = CheckedInvoke(one);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingUnbox(sum)), 3);
}

TEST_F(ScriptingInvocationTest, AThrowingMethodIsLoggedOnceAgainstTheObject)
{
    ScriptingInvocation invocation(m_Mover, "Fail");
    invocation.logContextInstanceID = -77;
    ScriptingExceptionPtr exception = nullptr;
    TestConsoleCapture capture;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    // The exception is handed out twice, through the caller's pointer and in the invocation's
    // member.
    EXPECT_EQ(invocation.exception, exception);
    ASSERT_EQ(g_Logged.size(), 1u);
    EXPECT_EQ(g_Logged[0].mode, 0x20104u);
    EXPECT_EQ(g_Logged[0].instanceID, -77);
    EXPECT_NE(g_Logged[0].message.find("mover failed"), std::string::npos);
    EXPECT_NE(g_Logged[0].stackTrace.find("TestMover:Fail"), std::string::npos);
    EXPECT_TRUE(capture.Contains("mover failed"));

    g_Logged.clear();
    ScriptingInvocation quiet(m_Mover, "Fail");
    // Turns off the log entry only; the result is still null and the exception is still kept.
    quiet.logException = false;
    EXPECT_EQ(quiet.InvokeLocal(), nullptr);
    EXPECT_NE(quiet.exception, nullptr);
    EXPECT_TRUE(g_Logged.empty());

    // A prefix goes straight before the message.
    LogScriptingException(exception, 5, "Prefix: ");
    ASSERT_EQ(g_Logged.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this proves that
    // nothing precedes the prefix.
    EXPECT_EQ(g_Logged[0].message.rfind("Prefix: System.InvalidOperationException: mover failed", 0), 0u) << g_Logged[0].message;
}

TEST_F(ScriptingInvocationTest, ReturnsBoolOnlyForATrueBoxedBool)
{
    ScriptingInvocation ready(m_Mover, "IsReady");
    EXPECT_FALSE(ready.InvokeReturnsBool());
    // The same invocation is used twice, so the change from false to true comes from the mover's
    // state alone.
    m_Mover->updates = 1;
    EXPECT_TRUE(ready.InvokeReturnsBool());
    ScriptingInvocation fails(m_Mover, "Fail");
    fails.logException = false;
    EXPECT_FALSE(fails.InvokeReturnsBool());
    ScriptingInvocation nothing(m_Mover, "Update");
    // Update gives no boxed bool, so the answer is false although the call took place: updates
    // goes from 1 to 2.
    EXPECT_FALSE(nothing.InvokeReturnsBool());
    EXPECT_EQ(m_Mover->updates, 2);
}

TEST(ScriptingInvocationDefaults, EmptyInvocationLogsAgainstNothing)
{
    // Needs no fixture, because nothing is called and only the member defaults are read.
    ScriptingInvocationNoArgs empty;
    EXPECT_TRUE(empty.logException);
    EXPECT_EQ(empty.logContextInstanceID, 0);
    EXPECT_EQ(empty.method, nullptr);
    EXPECT_TRUE(empty.Check());
}
}
