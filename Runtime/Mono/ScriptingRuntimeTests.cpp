// Scripting bridge tests: the access layer: null-safe reads, method search, wrappers for
// native classes, the raisers and the log hook's script stack traces.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Checks the bridge from native code to scripts, mostly with small script classes that this helper
// finds by name in the test image. The null test runs without a fixture, the others on
// MonoManagerFixture. The log tests share one helper that makes a script log with a chosen mode,
// then search the text gathered by a console capture. One test changes the trace settings per log
// type, which are shared state, and resets them at its end.
ScriptingClassPtr TestClass(const char* name) { return FindScriptingClass(kMonoTestImageName, "", name); }

TEST(ScriptingRuntime, NullHandlesReadAsEmpty)
{
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0u);
    EXPECT_EQ(ScriptingStringToCpp(nullptr), "");
    EXPECT_EQ(GetCachedNativePointer(nullptr), nullptr);
    EXPECT_EQ(GetManagedInstanceID(nullptr), 0);
    EXPECT_EQ(GetScriptingClassName(nullptr), std::string());
}

// Pins the raw layout: a 32-bit ID at byte 16 and the native pointer at byte 24. The values are
// read back at these offsets as well as through the getters, so a setter and getter that agreed on
// another offset would still fail here.
TEST_F(MonoManagerFixture, EngineObjectFieldsSitAfterTheHeader)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(TestClass("TestMover"));
    ASSERT_NE(wrapper, nullptr);
    int marker = 0;
    SetManagedInstanceID(wrapper, -42);
    SetCachedNativePointer(wrapper, &marker);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(wrapper) + 16), -42);
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + 24), &marker);
    EXPECT_EQ(GetManagedInstanceID(wrapper), -42);
    EXPECT_EQ(GetCachedNativePointer(wrapper), &marker);
}

TEST_F(MonoManagerFixture, MethodSearchWalksBasesUnlessTold)
{
    ScriptingClassPtr fast = TestClass("TestFastMover");
    ScriptingMethodPtr update = FindScriptingMethod(fast, "Update", 0);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(GetScriptingMethodClass(update), TestClass("TestMover"));
    // Update is declared by the base TestMover, so a search held to TestFastMover alone finds
    // nothing, though the plain search above succeeds.
    EXPECT_EQ(FindScriptingMethodWithFlags(fast, "Update", 0, kScriptingMethodThisClassOnly), nullptr);
    EXPECT_NE(FindScriptingMethodWithFlags(fast, "LateUpdate", -1, kScriptingMethodThisClassOnly), nullptr);
    // Flag 4 skips the one-parameter Update; there is no other.
    ScriptingClassPtr bad = TestClass("TestBadSignatures");
    EXPECT_NE(FindScriptingMethod(bad, "Update", -1), nullptr);
    EXPECT_EQ(FindScriptingMethodWithFlags(bad, "Update", -1, kScriptingMethodNoParameters), nullptr);
    // Add is an instance method with two parameters: the static filter rejects it, the instance
    // filter with the exact count finds it.
    EXPECT_EQ(FindScriptingMethodWithFlags(TestClass("TestMover"), "Add", -1, kScriptingMethodStaticOnly), nullptr);
    EXPECT_NE(FindScriptingMethodWithFlags(TestClass("TestMover"), "Add", 2, kScriptingMethodInstanceOnly), nullptr);
}

TEST_F(MonoManagerFixture, WrappersForNativeClassesUseTheNearestMappedClass)
{
    ScriptingClassPtr transform = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "Transform");
    ASSERT_NE(transform, nullptr);
    ScriptingObjectPtr wrapper = CreateScriptingObjectForClassID(Object::GetClassIDByName("Transform"));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(wrapper), transform);
    // GameObject has no script class here, and only the root would remain.
    EXPECT_EQ(CreateScriptingObjectForClassID(Object::GetClassIDByName("GameObject")), nullptr);
    ScriptingObjectPtr root = CreateScriptingObjectForClassID(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(root), FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "Object"));
}

TEST_F(MonoManagerFixture, RaisersCutMessagesAndNameTheirClass)
{
    std::string longText(6000, 'x');
    try
    {
        RaiseEngineException("%s", longText.c_str());
    }
    catch (const ManagedThrownException& thrown)
    {
        ScriptingObjectPtr exception = thrown.GetException();
        EXPECT_EQ(GetScriptingClassName(GetScriptingObjectClass(exception)), std::string("VeltoException"));
        // Of 6000 characters 5119 remain, so 881 are cut, and the exception is still raised with
        // its proper class.
        EXPECT_EQ(ScriptingStringToCpp(ManagedExceptionGetMessage(exception)).size(), 5119u);
    }
    // A text from outside with format directives stays text.
    try
    {
        RaiseArgumentException("%s", "100%s %n");
    }
    catch (const ManagedThrownException& thrown)
    {
        EXPECT_EQ(ScriptingStringToCpp(ManagedExceptionGetMessage(thrown.GetException())), "100%s %n");
    }
    EXPECT_THROW(ScriptingNullCheck<void*>(nullptr), ManagedThrownException);
}

// Runs TestMover's script method Shout with the given log mode, so the message is logged while a
// script frame is on the stack. A fresh object is made for each call.
void Shout(int32_t mode)
{
    ScriptingObjectPtr mover = ScriptingObjectNew(TestClass("TestMover"));
    ScriptingInvocation invocation(mover, "Shout");
    invocation.arguments.AddInt(mode);
    invocation.InvokeLocal();
}

// Each block has its own capture, so output of one call can't satisfy the checks of the next. The
// blocks differ from the first in one thing each: no script location, no stack trace, another
// thread.
TEST_F(MonoManagerFixture, LogHookAppendsTheScriptStackOnTheMainThreadOnly)
{
    {
        TestConsoleCapture capture;
        Shout(kLogModeError);
        EXPECT_TRUE(capture.Contains("shout")) << capture.Text();
        EXPECT_TRUE(capture.Contains("TestMover:Shout")) << capture.Text();
        EXPECT_TRUE(capture.Contains("[Mover.cpp line 12]")) << capture.Text();
    }
    {
        TestConsoleCapture capture;
        Shout(kLogModeError | kLogModeNoScriptLocation);
        EXPECT_TRUE(capture.Contains("TestMover:Shout")) << capture.Text();
        EXPECT_FALSE(capture.Contains("[Mover.cpp")) << capture.Text();
    }
    {
        TestConsoleCapture capture;
        Shout(kLogModeError | kLogModeNoStackTrace);
        EXPECT_FALSE(capture.Contains("TestMover:Shout")) << capture.Text();
    }
    {
        TestConsoleCapture capture;
        // The worker attaches before it touches script objects and detaches before it ends. The
        // join comes before the checks, so its output is complete when they read it.
        std::thread worker([] {
            ManagedThread* thread = AttachScriptingThread();
            Shout(kLogModeError);
            DetachScriptingThread(thread);
        });
        worker.join();
        EXPECT_TRUE(capture.Contains("shout"));
        EXPECT_FALSE(capture.Contains("TestMover:Shout")) << capture.Text();
    }
}

// A log type set to carry no trace prints its script messages without one; the other types, and
// exception entries unless they are set so too, keep theirs.
TEST_F(MonoManagerFixture, LogTypesSetToNoStackTracePrintTheirMessagesBare)
{
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    {
        TestConsoleCapture capture;
        Shout(kLogModeLog);
        EXPECT_TRUE(capture.Contains("shout")) << capture.Text();
        EXPECT_FALSE(capture.Contains("TestMover:Shout")) << capture.Text();
        EXPECT_FALSE(capture.Contains("[Mover.cpp")) << capture.Text();
    }
    // Silencing plain logs must leave errors and warnings with their traces.
    for (uint32_t mode : {uint32_t(kLogModeError), uint32_t(kLogModeWarning)})
    {
        TestConsoleCapture capture;
        Shout(mode);
        EXPECT_TRUE(capture.Contains("TestMover:Shout")) << mode << "\n" << capture.Text();
    }
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    {
        TestConsoleCapture capture;
        Shout(kLogModeError);
        EXPECT_TRUE(capture.Contains("shout")) << capture.Text();
        EXPECT_FALSE(capture.Contains("TestMover:Shout")) << capture.Text();
    }
    // The settings outlive this test, so they are put back before another one runs. An unknown
    // type such as 99 reads as script-only.
    ResetStackTraceLogTypes();
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(LogType(99)), kStackTraceLogScriptOnly);
}
}
