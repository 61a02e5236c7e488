// Managed runtime tests: invocation, argument forms, exceptions and the internal-call table.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "Platform/Managed/ManagedTestClasses.h"

namespace
{
// The lookup starts at TestPlayer and goes on to its base classes, matching the exact number of
// parameters. It gives null when nothing matches, so a wrong name or count reaches the invoke call
// as a null method.
ManagedMethod* Find(const char* name, int count) { return ManagedClassFindMethod(ManagedClassOf<TestPlayer>(), name, count); }

// The placeholder for null lets a check on a missing exception fail with readable text instead of
// reading through a null pointer.
EngineString ClassName(ManagedObject* object) { return object ? ManagedClassGetFullName(object->m_Class) : "(none)"; }

TEST(ManagedInvoke, ArgumentFormsAndBoxedResults)
{
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    ManagedObject* exception = nullptr;

    // Value cells for float, int and bool.
    float factor = 2.0f;
    int32_t times = 3;
    bool negate = true;
    // A value-type argument is passed as the address of a cell holding it, in parameter order. The
    // cells belong to the test and must live until the call returns.
    void* scaleArgs[] = {&factor, &times, &negate};
    ManagedObject* scaled = InvokeScriptingMethod(Find("Scale", 3), player.Get(), scaleArgs, 3, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->m_Class, ManagedCorlib().single);
    // The player's default speed of 2.5, checked in ConstructorsAndRaisers, times 2 and 3 is 15,
    // and the true flag makes it -15.
    EXPECT_FLOAT_EQ(*static_cast<float*>(ManagedUnbox(scaled)), -15.0f);

    // Caller-owned struct data, then a struct result boxed.
    TestVector delta = {1, 2, 3};
    void* moveArgs[] = {&delta};
    // Null is the right result for a successful Move, and Fail gives null as well. A null result
    // therefore doesn't tell success from failure; only the exception cell does.
    EXPECT_EQ(InvokeScriptingMethod(Find("Move", 1), player.Get(), moveArgs, 1, &exception), nullptr);
    ManagedObject* position = InvokeScriptingMethod(Find("GetPosition", 0), player.Get(), nullptr, 0, &exception);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->m_Class, ManagedClassOf<TestVector>());
    EXPECT_FLOAT_EQ(static_cast<TestVector*>(ManagedUnbox(position))->z, 3.0f);
    // A value-type method runs on the boxed value.
    ManagedObject* sum = InvokeScriptingMethod(ManagedClassFindMethod(position->m_Class, "Sum", 0), position, nullptr, 0, &exception);
    // The boxed position still holds the moved values, 1 + 2 + 3 = 6.
    EXPECT_FLOAT_EQ(*static_cast<float*>(ManagedUnbox(sum)), 6.0f);

    // An object reference is passed as itself.
    void* greetArgs[] = {ManagedStringNew("Ann")};
    ManagedObject* greeting = InvokeScriptingMethod(Find("Greet", 1), player.Get(), greetArgs, 1, &exception);
    EXPECT_EQ(ManagedStringToCpp(static_cast<ManagedString*>(greeting)), "Hello Ann");

    // Out parameters bind to the caller's cells.
    player->label = ManagedStringNew("abc");
    ManagedString* first = nullptr;
    int32_t count = 0;
    // An out parameter takes the address of the caller's variable even for a reference type, so
    // the slot holds a ManagedString**. In greetArgs above the slot holds the string pointer
    // itself.
    void* splitArgs[] = {&first, &count};
    ManagedObject* split = InvokeScriptingMethod(Find("Split", 2), player.Get(), splitArgs, 2, &exception);
    EXPECT_TRUE(*static_cast<bool*>(ManagedUnbox(split)));
    // This compares pointers, so the out cell must receive the very string object held in the
    // label and not an equal copy.
    EXPECT_EQ(first, player->label.Get());
    EXPECT_EQ(count, 3);

    // Static methods ignore the object.
    int32_t value = 21;
    void* twiceArgs[] = {&value};
    ManagedObject* twice = InvokeScriptingMethod(Find("Twice", 1), nullptr, twiceArgs, 1, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(twice)), 42);

    // Virtual dispatch is the caller's choice; the base method runs as given.
    ManagedMethod* baseDescribe = ManagedClassFindMethod(ManagedClassOf<TestBase>(), "Describe", 0);
    // Although the object is a TestPlayer, invoking the base class's method runs the base body and
    // gives 10. The override gives 20 only after ManagedGetVirtualMethod has picked it for the
    // object's class.
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(InvokeScriptingMethod(baseDescribe, player.Get(), nullptr, 0, &exception))), 10);
    ManagedMethod* derived = ManagedGetVirtualMethod(player.Get(), baseDescribe);
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(InvokeScriptingMethod(derived, player.Get(), nullptr, 0, &exception))), 20);
}

TEST(ManagedInvoke, ExceptionComesBackWithClassMessageAndTrace)
{
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    ManagedObject* exception = nullptr;
    // Taken before the failing call, so the check at the end shows that the frames were popped on
    // the exception path too.
    int depth = ManagedGetStackDepth();
    EXPECT_EQ(InvokeScriptingMethod(Find("Fail", 0), player.Get(), nullptr, 0, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    // Class pointers are compared, so the exact class is required and a derived one would not
    // pass.
    EXPECT_EQ(exception->m_Class, ManagedClassOf<System::ArgumentException>());
    EXPECT_EQ(ManagedStringToCpp(ManagedExceptionGetMessage(exception)), "bad input");
    EXPECT_EQ(ManagedStringToCpp(ManagedExceptionGetStackTrace(exception)), "Game.TestPlayer:Fail ()\n");
    EXPECT_EQ(ManagedGetStackDepth(), depth);

    // The caller keeps running: the next call on the same object works.
    EXPECT_NE(InvokeScriptingMethod(Find("GetPosition", 0), player.Get(), nullptr, 0, &exception), nullptr);
    // The cell still held the ArgumentException from Fail when this call began, so null here shows
    // that a successful call clears it.
    EXPECT_EQ(exception, nullptr);
}

TEST(ManagedInvoke, NullReferenceEndsOnlyTheRunningMethod)
{
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    player->updates = 5;
    ManagedObject* exception = nullptr;
    InvokeScriptingMethod(Find("UseTarget", 0), player.Get(), nullptr, 0, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassName(exception), "System.NullReferenceException");
    // Only the presence of the frame is checked, so other lines in the trace don't matter.
    EXPECT_NE(ManagedStringToCpp(ManagedExceptionGetStackTrace(exception)).find("Game.TestPlayer:UseTarget ()"), EngineString::npos);

    // The outer script method sees its inner call fail and carries on.
    ManagedObject* result = InvokeScriptingMethod(Find("CallTargetThenContinue", 0), player.Get(), nullptr, 0, &exception);
    EXPECT_EQ(exception, nullptr);
    // 105 is the 5 stored in updates plus 100, a value that can come back only if the outer method
    // reached its return after the inner call failed.
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(result)), 105);

    // A null object for an instance method is a NullReferenceException too.
    InvokeScriptingMethod(Find("UseTarget", 0), nullptr, nullptr, 0, &exception);
    EXPECT_EQ(ClassName(exception), "System.NullReferenceException");
}

TEST(ManagedInvoke, BadCallsAreRefusedWithExceptions)
{
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    ManagedObject* exception = nullptr;
    // Ping is looked up with one parameter but called with none, and the mismatch is refused with
    // an ArgumentException.
    InvokeScriptingMethod(Find("Ping", 1), player.Get(), nullptr, 0, &exception);
    EXPECT_EQ(ClassName(exception), "System.ArgumentException");
    // Here the count is right and the slot itself is null. With no cell to read the value from,
    // the call ends in a NullReferenceException rather than the ArgumentException above.
    void* nullArgument[] = {nullptr};
    InvokeScriptingMethod(Find("Ping", 1), player.Get(), nullArgument, 1, &exception);
    EXPECT_EQ(ClassName(exception), "System.NullReferenceException");
    // An object of another class would be read with the wrong layout.
    InvokeScriptingMethod(Find("UseTarget", 0), ManagedStringNew("not a player"), nullptr, 0, &exception);
    EXPECT_EQ(ClassName(exception), "System.InvalidCastException");
    // An interface method runs the implementation of the object's class.
    ManagedMethod* moveNext = ManagedClassFindMethod(ManagedClassOf<System::Collections::IEnumerator>(), "MoveNext", 0);
    InvokeScriptingMethod(moveNext, player.Get(), nullptr, 0, &exception);
    // TestPlayer offers no MoveNext to run, so resolving the interface method finds no
    // implementation.
    EXPECT_EQ(ClassName(exception), "System.MissingMethodException");
    EXPECT_EQ(InvokeScriptingMethod(nullptr, player.Get(), nullptr, 0, &exception), nullptr);
    EXPECT_NE(exception, nullptr);
}

TEST(ManagedInvoke, ConstructorsAndRaisers)
{
    // Allocation alone leaves the fields zero; the default constructor runs the initialisers.
    ManagedObject* raw = ManagedObjectNew(ManagedClassOf<TestPlayer>());
    EXPECT_EQ(static_cast<TestPlayer*>(raw)->speed, 0.0f);
    ManagedObject* exception = nullptr;
    // The constructor runs in place on the object already allocated, so raw keeps its address and
    // class, and its speed goes from 0 to 2.5.
    EXPECT_TRUE(ManagedObjectInvokeDefaultConstructorCatching(raw, &exception));
    EXPECT_EQ(static_cast<TestPlayer*>(raw)->speed, 2.5f);
    EXPECT_EQ(raw->m_Class, ManagedClassOf<TestPlayer>());

    // Raisers cut the message to 5119 characters and pick the class by name.
    EngineString longText(6000, 'x');
    try
    {
        // The raiser leaves by a C++ throw, and the managed exception object is taken out of the
        // thrown wrapper.
        ManagedRaiseFormat("VeltoEngine", "VeltoException", "%s", longText.c_str());
    }
    catch (const ManagedThrownException& thrown)
    {
        exception = thrown.GetException();
    }
    EXPECT_EQ(ClassName(exception), "VeltoEngine.VeltoException");
    EXPECT_EQ(ManagedExceptionGetMessage(exception)->m_Length, kManagedExceptionMessageMax);
    try
    {
        // If this returned without throwing, exception would still hold the VeltoException from
        // above and the class check would fail.
        ManagedRaiseFormat("System.Security", "SecurityException", "denied %d", 7);
    }
    catch (const ManagedThrownException& thrown)
    {
        exception = thrown.GetException();
    }
    EXPECT_EQ(ClassName(exception), "System.Security.SecurityException");
    EXPECT_EQ(ManagedStringToCpp(ManagedExceptionGetMessage(exception)), "denied 7");
}

// The two functions share a signature and differ by one in their result, so a call with 1 tells
// which is bound: 2 for this one, 3 for the other.
int32_t NativeAddOne(int32_t value) { return value + 1; }
int32_t NativeAddTwo(int32_t value) { return value + 2; }

TEST(ManagedInvoke, InternalCallsResolveByNameAndLaterRegistrationWins)
{
    // The table keeps an untyped address. The signature is given again where ManagedInternalCall
    // is declared, and the two must agree, since nothing in the address can check it.
    ManagedRegisterInternalCall("VeltoEngine.Test::INTERNAL_Add", reinterpret_cast<const void*>(&NativeAddOne));
    EXPECT_EQ(ManagedLookupInternalCall("VeltoEngine.Test::INTERNAL_Add"), reinterpret_cast<const void*>(&NativeAddOne));
    ManagedRegisterInternalCall("VeltoEngine.Test::INTERNAL_Add", reinterpret_cast<const void*>(&NativeAddTwo));
    // Declaring the binding doesn't look the name up yet; the first call does, by which time
    // NativeAddTwo has replaced NativeAddOne.
    ManagedInternalCall<int32_t (*)(int32_t)> add("VeltoEngine.Test::INTERNAL_Add");
    EXPECT_EQ(add(1), 3);
    // Resolved once: later registrations do not change a binding already made.
    ManagedRegisterInternalCall("VeltoEngine.Test::INTERNAL_Add", reinterpret_cast<const void*>(&NativeAddOne));
    EXPECT_EQ(add(1), 3);

    // An unknown name is accepted here, outside the try block. The exception comes from the call.
    ManagedInternalCall<int32_t (*)(int32_t)> missing("VeltoEngine.Test::INTERNAL_Missing");
    ManagedObject* exception = nullptr;
    try
    {
        missing(1);
    }
    catch (const ManagedThrownException& thrown)
    {
        exception = thrown.GetException();
    }
    EXPECT_EQ(ClassName(exception), "System.MissingMethodException");
}

TEST(ManagedInvoke, LookupNamesWithParametersFallBackToTheRegisteredName)
{
    ManagedRegisterInternalCall("VeltoEngine.Test::INTERNAL_get_value", reinterpret_cast<const void*>(&NativeAddOne));
    ManagedRegisterInternalCall("VeltoEngine.Test::Exact(System.Int32)", reinterpret_cast<const void*>(&NativeAddTwo));
    // Counted after both registrations, so that the later comparison sees only what the lookups
    // themselves might add.
    const size_t registered = ManagedInternalCallCount();
    const struct
    {
        const char* lookup;
        const void* expected;
    } cases[] = {
        {"VeltoEngine.Test::INTERNAL_get_value(VeltoEngine.Vector3&)", reinterpret_cast<const void*>(&NativeAddOne)},
        {"VeltoEngine.Test::INTERNAL_get_value()", reinterpret_cast<const void*>(&NativeAddOne)},
        {"VeltoEngine.Test::INTERNAL_get_value(((", reinterpret_cast<const void*>(&NativeAddOne)},
        // A name registered with its parameters is found whole, and only whole.
        {"VeltoEngine.Test::Exact(System.Int32)", reinterpret_cast<const void*>(&NativeAddTwo)},
        {"VeltoEngine.Test::Exact(System.Single)", nullptr},
        {"VeltoEngine.Test::Exact", nullptr},
        // The cut is at the first "(": what precedes it must be registered as it stands.
        {"VeltoEngine.Test::INTERNAL_get_val(ue)", nullptr},
        {"VeltoEngine.Test::INTERNAL_get_value ()", nullptr},
        {"(VeltoEngine.Test::INTERNAL_get_value)", nullptr},
        {"", nullptr},
        {"(", nullptr},
    };
    // A lookup tries the whole text first and then the part before the first "(". For example
    // "Exact(System.Single)" isn't registered whole, and its cut form "Exact" isn't registered
    // either, so the answer is null.
    for (const auto& c : cases)
        EXPECT_EQ(ManagedLookupInternalCall(c.lookup), c.expected) << c.lookup;
    // Neither a fallback hit nor a miss may store the longer name as a new entry.
    EXPECT_EQ(ManagedInternalCallCount(), registered);

    ManagedInternalCall<int32_t (*)(int32_t)> call("VeltoEngine.Test::INTERNAL_get_value(System.Int32)");
    // The binding stays empty until its first call, which finds NativeAddOne through the shortened
    // name and gives 1 + 1 = 2.
    EXPECT_FALSE(call.IsResolved());
    EXPECT_EQ(call(1), 2);
    EXPECT_TRUE(call.IsResolved());
}

TEST(ManagedInvoke, AnUnregisteredCallFailsAtEveryCallAndItsCellStaysEmpty)
{
    ManagedInternalCall<int32_t (*)(int32_t)> missing("VeltoEngine.Test::NeverRegistered(System.Int32)");
    // The second round shows that a failure isn't remembered as an answer: the call looks again
    // and throws again.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_THROW(missing(1), ManagedThrownException);
        EXPECT_FALSE(missing.IsResolved());
    }
    // Registered later, the same cell finds it on its next call.
    ManagedRegisterInternalCall("VeltoEngine.Test::NeverRegistered", reinterpret_cast<const void*>(&NativeAddTwo));
    // The cell's name carries parameters and the registered one doesn't, so this success also goes
    // through the fallback.
    EXPECT_EQ(missing(1), 3);
}

TEST(ManagedDomainTest, RootDomainAssembliesAndThreads)
{
    ManagedDomain* domain = ManagedGetDomain();
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(domain->m_Name, kManagedRootDomainName);
    // The literal pins the text itself; the comparison before it would pass whatever the constant
    // held.
    EXPECT_STREQ(kManagedRootDomainName, "TAMRIX Root Domain");

    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/velto-managed-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_TRUE(ManagedWriteImageFile(folder, kManagedEngineImageName));
    ASSERT_TRUE(ManagedWriteImageFile(folder, "Unknown.dll"));
    ManagedSetFolders(folder, "/etc");
    ManagedAssembly* engine = ManagedDomainOpenAssembly(domain, kManagedEngineImageName);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(ManagedAssemblyGetImage(engine), ManagedGetEngineImage());
    // Opening the same name again gives the assembly already open, not a second one.
    EXPECT_EQ(ManagedDomainOpenAssembly(domain, kManagedEngineImageName), engine);
    // A missing file and a file without a compiled-in image both fail.
    EXPECT_EQ(ManagedDomainOpenAssembly(domain, kManagedCorlibImageName), nullptr);
    EXPECT_EQ(ManagedDomainOpenAssembly(domain, "Unknown.dll"), nullptr);
    ManagedSetFolders("", "");
    // rmdir removes only an empty directory, so both files must go first.
    unlink((EngineString(folder) + "/" + kManagedEngineImageName).c_str());
    unlink((EngineString(folder) + "/Unknown.dll").c_str());
    rmdir(folder);

    ManagedThread* main = ManagedThreadCurrent();
    ASSERT_NE(main, nullptr);
    // The test's thread is already attached, and attaching it again returns the same thread
    // object.
    EXPECT_EQ(ManagedThreadAttach(), main);
}
}
