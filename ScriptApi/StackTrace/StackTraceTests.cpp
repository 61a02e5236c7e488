/*
 * Checks how managed stack traces and exceptions are turned into log text, and how raw trace text
 * is cleaned up. The tests feed in hand-built frames, exceptions and strings, then compare the
 * exact output of the script methods and of the native log hooks, which must agree. The project
 * folder is shared state that decides how paths are shortened, so the fixture sets it before each
 * test and sets it back afterwards. Some tests change it midway and depend on that order.
 */
#include <string>
#include <vector>

#include "Platform/Managed/ManagedStackFrame.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/StackTraceUtility.h"

using namespace ScriptApiTesting;
using VeltoEngine::StackTraceUtility;

namespace
{
// Supplies methods with known signatures for the frames. The bodies are empty because the
// formatter needs just the names and parameter types.
struct Swing : ManagedObject
{
    void Hit(int32_t, float) {}
    static void Aim() {}
};
// The registered names are what the traces print, using the managed type names: Hit(int32_t,
// float) appears as "Course.Swing:Hit(Int32,Single)".
ManagedClassRegistration<Swing> s_Swing("ScriptApiTests.dll", "Course", "Swing", [](ManagedClassBuilder<Swing>& c) {
    c.Method("Hit", &Swing::Hit).Method("Aim", &Swing::Aim);
});

// Null is shown as a marker so that a comparison with an empty string fails when the code returned
// null.
std::string Cpp(Ref<ManagedString> text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }

// Fixture that fixes the project folder and offers shortcuts for finding methods and building
// exceptions.
class StackTraceTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The trailing slash matters for the expected text: removing "/work/game/" from
        // "/work/game/Assets/Swing.cs" leaves "Assets/Swing.cs" with no leading slash.
        StackTraceUtility::SetProjectFolder(ManagedStringNew("/work/game/"));
    }
    void TearDown() override
    {
        // The folder is set back before the base class teardown, while managed strings can still
        // be made.
        StackTraceUtility::SetProjectFolder(ManagedStringNew(""));
        ScriptApiTest::TearDown();
    }
    static const ManagedMethod* Hit() { return ManagedClassFindMethod(ManagedClassOf<Swing>(), "Hit", 2); }
    // Returns null when the Debug class cannot be found, so a test using it asserts that first.
    // Otherwise a frame without a method would be skipped and hide the mistake.
    static const ManagedMethod* DebugLog()
    {
        ManagedClass* debug = ManagedClassFromName(ManagedGetEngineImage(), "VeltoEngine", "Debug");
        return debug ? ManagedClassFindMethod(debug, "Log", 1) : nullptr;
    }
    // Writes the trace and the inner exception straight into the object, so nothing has to be
    // thrown and the text is fully predictable. The class is looked up in the core library, so
    // just system exception types can be made.
    static Ref<System::Exception> MakeException(const char* nameSpace, const char* name, const char* message, const char* trace,
                                                Ref<System::Exception> inner = nullptr)
    {
        ManagedClass* klass = ManagedClassFromName(ManagedGetCorlibImage(), nameSpace, name);
        Ref<System::Exception> exception = static_cast<System::Exception*>(ManagedExceptionNew(klass, message));
        exception->m_StackTrace = ManagedStringNew(trace);
        exception->m_InnerException = inner;
        return exception;
    }
};

TEST_F(StackTraceTest, FramesAreWrittenWithTheirFilePositionUnlessTheyHaveNoFileOrAreTheLoggingClass)
{
    ASSERT_NE(DebugLog(), nullptr);
    // One frame for each case: a file inside the project is shortened, a frame without a method is
    // skipped even though it has a file, a file elsewhere keeps its full path, the logging class
    // loses its position, and a frame without a file prints the method alone.
    const std::vector<ManagedStackFrameRecord> frames = {
        {Hit(), nullptr, "/work/game/Assets/Swing.cs", 12},
        {nullptr, "(coroutine)", "/work/game/Assets/Skipped.cs", 1},
        {Hit(), nullptr, "/elsewhere/Swing.cs", 7},
        {DebugLog(), nullptr, "/work/game/Debug.cs", 3},
        {ManagedClassFindMethod(ManagedClassOf<Swing>(), "Aim", 0), nullptr, nullptr, 0},
    };
    EXPECT_EQ(VeltoEngine::ExtractFormattedStackTrace(frames),
              "Course.Swing:Hit(Int32,Single) (at Assets/Swing.cs:12)\n"
              "Course.Swing:Hit(Int32,Single) (at /elsewhere/Swing.cs:7)\n"
              "VeltoEngine.Debug:Log(Object)\n"
              "Course.Swing:Aim()\n");
    EXPECT_EQ(VeltoEngine::ExtractFormattedStackTrace({}), "");
}

TEST_F(StackTraceTest, TheCurrentStackLeavesOutTheExtractingFrame)
{
    // These locals stand on the managed stack while they are in scope, so they must outlive the
    // extraction below. The second has a name but no method, and so leaves no line in the trace.
    ManagedStackFrame outer(Hit(), "/work/game/Assets/Swing.cs", 40);
    ManagedStackFrame named("(coroutine)");
    ScriptingExceptionPtr exception = nullptr;
    ManagedMethod* extract = ManagedClassFindMethod(ManagedClassOf<StackTraceUtility>(), "ExtractStackTrace", 0);
    // Invoked as a script method, so that the extracting method has a frame of its own to leave
    // out. The expected text holds the outer frame alone.
    ScriptingObjectPtr trace = InvokeScriptingMethod(extract, nullptr, nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Cpp(static_cast<ManagedString*>(trace)), "Course.Swing:Hit(Int32,Single) (at Assets/Swing.cs:40)\n");
    // The log hook reads the same text without the script call.
    EXPECT_EQ(VeltoEngine::ExtractCurrentStackTrace(), Cpp(static_cast<ManagedString*>(trace)));
}

TEST_F(StackTraceTest, AnExceptionsMessageIsTheInnermostOneAndItsTraceNamesTheOuterAfterTheRethrowPrefix)
{
    // The inner trace ends in a newline and the outer one does not. The result shows both handled:
    // a blank line precedes the rethrow line, and the outer trace gains its newline.
    Ref<System::Exception> inner = MakeException("System", "ArgumentException", "bad club", "Course.Swing:Hit()\n");
    Ref<System::Exception> outer = MakeException("System", "InvalidOperationException", "swing failed", "Course.Round:Play()", inner);
    Ref<ManagedString> message, trace;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    EXPECT_EQ(Cpp(message), "System.ArgumentException: bad club");
    // The inner exception's trace first, then the outer one's after its name.
    EXPECT_EQ(Cpp(trace).rfind("Course.Swing:Hit()\n\nRethrow as System.InvalidOperationException: swing failed\n"
                               "Course.Round:Play()\n",
                               0),
              0u)
        << Cpp(trace);

    // A message of blanks names the exception by its type alone.
    Ref<System::Exception> blank = MakeException("System", "ArgumentException", "  \t", "");
    EXPECT_EQ(Cpp(VeltoEngine::ExtractStringFromException(blank)).rfind("System.ArgumentException\n", 0), 0u);

    EXPECT_EQ(ScriptExceptionClassOf([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); }),
              "System.ArgumentException");
    // A string is a valid object but not an exception, and is refused with the same exception type
    // as null.
    EXPECT_EQ(ScriptExceptionClassOf([&] {
                  StackTraceUtility::ExtractStringFromExceptionInternal(Ref<ManagedObject>(ManagedStringNew("x")), message, trace);
              }),
              "System.ArgumentException");
}

TEST_F(StackTraceTest, PostprocessingDropsMarkedLinesAndStripsSystemFramesOnlyWhenAsked)
{
    // Null input gives empty text and not null; the helper would print "<null>" otherwise.
    EXPECT_EQ(Cpp(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
    // Each line exercises one rule: the leading "at " and the bracketed offset go, an empty line
    // and wrapper lines go, an unknown file name is cut, and "at: path" becomes "(at path)". The
    // last three lines test where a stripped trace ends.
    const char* raw = "at Course.Swing:Hit () [0x0001a] in C:\\work\\game\\Assets\\Swing.cs:12\n"
                      "\n"
                      "(wrapper managed-to-native) Course.Native:Call ()\n"
                      "System.Collections.List:Sort () (at List.cs:3)\n"
                      "System.Array:Sort () (at Array.cs:9)\n"
                      "Course.Round:Play () (wrapper runtime-invoke)\n"
                      "Course.Round:Start () in <filename unknown>:0\n"
                      "Course.Score:Add () at: /work/game/Assets/Score.cs:5\n"
                      "VeltoEngine.Debug:Log (Object) [0x0]\n"
                      "VeltoEngine.SetupCoroutine:InvokeMember ()\n"
                      "Course.After:Never ()";
    // The folder is given with backslashes to match the first raw line. The path still comes out
    // as "Assets/Swing.cs", so separators are unified before the folder is removed.
    StackTraceUtility::SetProjectFolder(ManagedStringNew("C:\\work\\game\\"));
    const std::string unstripped = Cpp(StackTraceUtility::PostprocessStacktrace(ManagedStringNew(raw), false));
    // Back to the other folder before the stripped run, so there the drive path stays whole, with
    // forward slashes, and the Score path is the one shortened.
    StackTraceUtility::SetProjectFolder(ManagedStringNew("/work/game/"));
    EXPECT_EQ(unstripped.substr(0, unstripped.find('\n') + 1), "Course.Swing:Hit () in Assets/Swing.cs:12\n");
    EXPECT_NE(unstripped.find("System.Collections.List:Sort () (at List.cs:3)\n"), std::string::npos);
    EXPECT_NE(unstripped.find("Course.After:Never ()\n"), std::string::npos);

    const std::string stripped = Cpp(StackTraceUtility::PostprocessStacktrace(ManagedStringNew(raw), true));
    // Of the two neighbouring system lines just the one next to the caller survives, without its
    // position. Nothing from the logging line onwards is left, so "Course.After:Never" is gone,
    // although the unstripped text kept it.
    EXPECT_EQ(stripped, "Course.Swing:Hit () in C:/work/game/Assets/Swing.cs:12\n"
                        "System.Array:Sort ()\n"
                        "Course.Round:Start ()\n"
                        "Course.Score:Add () (at Assets/Score.cs:5)\n");
}

TEST_F(StackTraceTest, SystemLinesAreKnownByTheirPrefixAndOnlyTextIsAsked)
{
    EXPECT_TRUE(VeltoEngine::IsSystemStacktraceType(Ref<ManagedObject>(ManagedStringNew("System.Array:Sort ()"))));
    EXPECT_FALSE(VeltoEngine::IsSystemStacktraceType(Ref<ManagedObject>(ManagedStringNew("Course.Swing:Hit ()"))));
    // Null and an object that is not a string raise the same exception, so callers cannot tell the
    // two apart by type.
    EXPECT_EQ(ScriptExceptionClassOf([] { VeltoEngine::IsSystemStacktraceType(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(ScriptExceptionClassOf([] { VeltoEngine::IsSystemStacktraceType(ManagedNew<Swing>()); }),
              "System.NullReferenceException");
}

TEST_F(StackTraceTest, EveryEngineExceptionCarriesItsHResult)
{
    // The literal is above the largest int32_t, so it is written unsigned and cast; the stored
    // value is negative, -2147467261.
    constexpr int32_t kExpected = int32_t(0x80004003u);
    EXPECT_EQ(ManagedNew<VeltoEngine::VeltoException>()->m_HResult, kExpected);
    EXPECT_EQ(ManagedNew<VeltoEngine::VeltoException>(Ref<ManagedString>(ManagedStringNew("m")))->m_HResult, kExpected);
    try
    {
        // The text goes through "%s" and is not used as the format. This covers the path where
        // native code raises the exception, next to the constructors checked above.
        RaiseEngineException("%s", "broken rule");
    }
    catch (const ManagedThrownException& thrown)
    {
        EXPECT_EQ(static_cast<System::Exception*>(thrown.GetException())->m_HResult, kExpected);
    }
    // The script constructor with an inner exception, as reflection calls it.
    ManagedClass* klass = ManagedClassOf<VeltoEngine::VeltoException>();
    // The object is allocated first and its constructor is invoked separately further down, so the
    // result code checked at the end has to come from that constructor.
    ManagedObject* made = ManagedObjectNew(klass);
    ManagedMethod* construct = nullptr;
    // Constructors share one name, so the parameter count selects the one taking a message and an
    // inner exception. The loop does not stop at a match, so a second constructor with two
    // parameters would replace the first.
    for (ManagedMethod* method : klass->m_Methods)
        if (method->m_Name == ".ctor" && method->m_Parameters.size() == 2)
            construct = method;
    ASSERT_NE(construct, nullptr);
    Ref<System::Exception> inner = MakeException("System", "ArgumentException", "inner", "");
    void* arguments[2] = {ManagedStringNew("outer"), inner.Get()};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(construct, made, arguments, 2, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<System::Exception*>(made)->m_HResult, kExpected);
    EXPECT_EQ(static_cast<System::Exception*>(made)->m_InnerException.Get(), inner.Get());
    // A plain system exception keeps 0, which shows that the engine's exception class sets the
    // code.
    EXPECT_EQ(ManagedNew<System::Exception>()->m_HResult, 0);
}
}

TEST_F(StackTraceTest, TheLogHooksPostprocessingMatchesTheScriptMethodForAsciiAndOtherText)
{
    for (const char* raw : {"at Course.Swing:Hit () [0x0001a] in <filename unknown>:0\nSystem.Array:Sort () (at Array.cs:9)\nCourse.Round:Play ()",
                            "at Course.Schl\xc3\xa4ger:Hit () [0x0001a]\nCourse.Round:Play () at: Assets/R\xc3\xbc" "ckhand.cs:5"})
    {
        std::string hooked;
        PostprocessScriptingStackTrace(raw, hooked);
        // The script method is called with stripping on, which is the behaviour the hook must
        // reproduce byte for byte.
        EXPECT_EQ(hooked, Cpp(StackTraceUtility::PostprocessStacktrace(ManagedStringNewUTF8(raw, strlen(raw)), true))) << raw;
        // Equality alone would also hold if both sides came out empty, so one surviving line is
        // checked as well.
        EXPECT_NE(hooked.find("Course.Round:Play ()"), std::string::npos) << raw;
    }
}

TEST_F(StackTraceTest, TheLogHooksPostprocessingOfARepeatedTraceFollowsTheProjectFolder)
{
    const char* raw = "Course.Swing:Hit () (at /work/game/Assets/Swing.cs:40)\nCourse.Round:Play () (at /other/Round.cs:5)";
    // Going to another folder and back, with each trace processed twice, shows that a result kept
    // for the same text may not outlive a folder change. With "/work/game/" the first path is the
    // one inside the folder, with "/other/" the second.
    for (const char* folder : {"/work/game/", "/other/", "/work/game/"})
    {
        StackTraceUtility::SetProjectFolder(ManagedStringNew(folder));
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            std::string hooked;
            PostprocessScriptingStackTrace(raw, hooked);
            EXPECT_EQ(hooked, Cpp(StackTraceUtility::PostprocessStacktrace(ManagedStringNew(raw), true))) << folder;
        }
    }
}
