// Managed runtime tests: what the scripting bridge needs of the runtime beyond plain calls:
// coroutine signatures, finalisers, methods on values in place, the class-library classes,
// constructor arguments, typed virtual calls and the checks of registrations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedTestClasses.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// A value type: it has no ManagedObject base, so an instance carries no object header and can lie
// inside another object. Bump changes count in place, which lets a test tell a call on the field
// itself from a call on a copy.
struct TestCounterValue
{
    int32_t count;
    void Bump(int32_t by) { count += by; }
};

// The counter lies behind another field, so its offset differs from that of the first field. A
// write that lands too early would show up in before, which the test expects to stay 0.
struct TestCounterHolder : ManagedObject
{
    int32_t before = 0;
    TestCounterValue counter;
};

struct TestFinalized : ManagedObject
{
    // Static, because the count has to outlive the objects it counts. Tests share it, so each one
    // sets it to 0 before it relies on it.
    static inline int s_Finalized = 0;
    void Finalize() { ++s_Finalized; }
};

struct TestReleasedBase : ManagedObject
{
    static inline int s_Finalized = 0;
    void Finalize() { ++s_Finalized; }
};

// Its release raises; the finaliser of its base runs all the same.
struct TestFailingRelease : TestReleasedBase
{
    static inline int s_Attempts = 0;
    // Counts the attempt before it raises, so a release that fails is still counted and can be
    // compared with the runs of the base's finaliser.
    void Release()
    {
        ++s_Attempts;
        ManagedRaiseFormat("System", "InvalidOperationException", "release failed");
    }
};

// Owns memory outside the collected heap, as a script with a container member does.
struct TestOwning : ManagedObject
{
    // Makes the C++ destructor visible: the member goes when its TestOwning is destroyed, and the
    // static count goes up by one.
    struct Counted
    {
        ~Counted() { ++s_Destroyed; }
    };
    static inline int s_Destroyed = 0;
    std::vector<int32_t> values = std::vector<int32_t>(64, 1);
    Counted counted;
};

struct TestWait : ManagedObject
{
    float seconds = 0.0f;
    Ref<ManagedString> reason;
    // Declaring the constructor with two arguments takes away the implicit default one, so it is
    // asked for again here.
    TestWait() = default;
    TestWait(float s, Ref<ManagedString> r) : seconds(s), reason(r) {}
};

// Area is not virtual in C++: a direct call through a TestShape pointer would run this version
// even on a TestSquare. Only the managed lookup by name can reach the derived one, so a result of
// 4 * scale proves that the lookup went by the object's class.
struct TestShape : ManagedObject
{
    int32_t Area(int32_t scale) { return scale; }
    int32_t Sides() { return 0; }
};

struct TestSquare : TestShape
{
    int32_t Area(int32_t scale) { return 4 * scale; }
};

struct TestCoroutineOwner : ManagedObject
{
    ManagedCoroutine Start();
};

// The single co_yield hands out a wait of 0.5 with the reason "blink"; the test takes one step
// with MoveNext and then finds that object in the enumerator's m_Current.
ManagedCoroutine TestCoroutineOwner::Start()
{
    co_yield ManagedNew<TestWait>(0.5f, Ref<ManagedString>(ManagedStringNew("blink")));
}

// These namespace-scope objects are constructed in the order they stand in, so the value type is
// registered before the holder that embeds it, and each base class before the class derived from
// it. Keep that order when adding classes.
ManagedValueTypeRegistration<TestCounterValue> s_CounterValue(kTestImageName, "", "TestCounterValue",
                                                              [](ManagedClassBuilder<TestCounterValue>& c) {
                                                                  c.Field("count", &TestCounterValue::count).Method("Bump", &TestCounterValue::Bump);
                                                              });
// Fields are listed in the order they have in the struct. The runtime reports a field registered
// after one that lies behind it, as the last test shows.
ManagedClassRegistration<TestCounterHolder> s_CounterHolder(kTestImageName, "", "TestCounterHolder",
                                                            [](ManagedClassBuilder<TestCounterHolder>& c) {
                                                                c.Field("before", &TestCounterHolder::before)
                                                                    .Field("counter", &TestCounterHolder::counter);
                                                            });
ManagedClassRegistration<TestFinalized> s_Finalized(kTestImageName, "", "TestFinalized", [](ManagedClassBuilder<TestFinalized>& c) {
    c.Finalizer<&TestFinalized::Finalize>();
});
ManagedClassRegistration<TestReleasedBase> s_ReleasedBase(kTestImageName, "", "TestReleasedBase",
                                                        [](ManagedClassBuilder<TestReleasedBase>& c) {
                                                            c.Finalizer<&TestReleasedBase::Finalize>();
                                                        });
// Names only its own Release. The base's Finalize comes from the base's registration, and the test
// expects both to run for each object.
ManagedClassRegistration<TestFailingRelease, TestReleasedBase> s_FailingRelease(
    kTestImageName, "", "TestFailingRelease",
    [](ManagedClassBuilder<TestFailingRelease>& c) { c.Finalizer<&TestFailingRelease::Release>(); });
// Registered without a builder function, so the class has no finaliser of its own. Its destructor
// must run all the same, because the vector's memory is not part of the collected heap.
ManagedClassRegistration<TestOwning> s_Owning(kTestImageName, "", "TestOwning", nullptr);
ManagedClassRegistration<TestWait> s_Wait(kTestImageName, "", "TestWait", [](ManagedClassBuilder<TestWait>& c) {
    c.Field("seconds", &TestWait::seconds).Field("reason", &TestWait::reason);
});
ManagedClassRegistration<TestShape> s_Shape(kTestImageName, "", "TestShape", [](ManagedClassBuilder<TestShape>& c) {
    c.VirtualMethod("Area", &TestShape::Area).Method("Sides", &TestShape::Sides);
});
// A plain Method entry is enough to override: Area is declared virtual by TestShape, and the entry
// of the same name here takes its place. Sides is not repeated, so a lookup on a TestSquare has to
// go on to the base.
ManagedClassRegistration<TestSquare, TestShape> s_Square(kTestImageName, "", "TestSquare", [](ManagedClassBuilder<TestSquare>& c) {
    c.Method("Area", &TestSquare::Area);
});
ManagedClassRegistration<TestCoroutineOwner> s_CoroutineOwner(kTestImageName, "", "TestCoroutineOwner",
                                                              [](ManagedClassBuilder<TestCoroutineOwner>& c) {
                                                                  c.Method("Start", &TestCoroutineOwner::Start);
                                                              });

TEST(ManagedBridgeSupport, CoroutineMethodsReturnIEnumeratorAndYieldConstructedObjects)
{
    ManagedClass* owner = ManagedClassOf<TestCoroutineOwner>();
    ManagedMethod* start = ManagedClassFindMethod(owner, "Start", 0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->m_ReturnType->m_Class, ManagedClassOf<System::Collections::IEnumerator>());
    // The coroutine forms found by return class (the script cache's test) hold for player scripts too.
    EXPECT_EQ(ManagedClassFindMethod(ManagedClassOf<TestPlayer>(), "Walk", 1)->m_ReturnType->m_Class,
              ManagedClassOf<System::Collections::IEnumerator>());

    Ref<TestCoroutineOwner> object = ManagedNew<TestCoroutineOwner>();
    ManagedObject* exception = nullptr;
    ManagedObject* enumerator = InvokeScriptingMethod(start, object.Get(), nullptr, 0, &exception);
    ASSERT_NE(enumerator, nullptr);
    ManagedMethod* moveNext = ManagedClassFindMethod(ManagedClassOf<System::Collections::IEnumerator>(), "MoveNext", 0);
    ManagedObject* moved = InvokeScriptingMethod(moveNext, enumerator, nullptr, 0, &exception);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(ManagedUnbox(moved)));
    auto* wait = static_cast<TestWait*>(static_cast<System::Collections::CoroutineEnumerator*>(enumerator)->m_Current.Get());
    ASSERT_NE(wait, nullptr);
    // The cast above checks nothing, so the class is compared before seconds and reason are read
    // from the object.
    ASSERT_EQ(wait->m_Class, ManagedClassOf<TestWait>());
    EXPECT_EQ(wait->seconds, 0.5f);
    EXPECT_EQ(ManagedStringToCpp(wait->reason.Get()), "blink");
}

// Kept out of line so that the pointers to the new objects live in a frame that is gone when the
// call returns. Inlined, they could stay in the test's own frame, where the conservative scan
// would take them for references.
__attribute__((noinline)) void MakeGarbage(int count)
{
    for (int i = 0; i < count; ++i)
        ManagedNew<TestFinalized>();
}

__attribute__((noinline)) void MakeFailingGarbage(int count)
{
    for (int i = 0; i < count; ++i)
        ManagedNew<TestFailingRelease>();
}

// The buffer takes up the stack space that the garbage maker's frame used just before. A pointer
// left there would keep its object alive under a conservative scan, so the tests call this after
// making garbage and before collecting.
__attribute__((noinline)) void ScrubStack()
{
    volatile char buffer[16384];
    memset(const_cast<char*>(buffer), 0, sizeof(buffer));
}

TEST(ManagedBridgeSupport, FinalisersRunOnlyFromTheQueueOnTheAskingThread)
{
    // Empties the queue before the count is set to 0, so that objects queued by earlier tests are
    // not counted here. The other way round, their finalisers would add to the fresh count.
    ManagedRunPendingFinalizers();
    TestFinalized::s_Finalized = 0;
    Ref<TestFinalized> kept = ManagedNew<TestFinalized>();
    MakeGarbage(200);
    ScrubStack();
    for (int i = 0; i < 3; ++i)
        ManagedGCCollect();
    // Collections only queue them.
    EXPECT_EQ(TestFinalized::s_Finalized, 0);
    EXPECT_TRUE(ManagedHasPendingFinalizers());
    int ran = ManagedRunPendingFinalizers();
    // Two separate counts must agree: the number the runtime returns and the number Finalize kept
    // itself.
    EXPECT_EQ(ran, TestFinalized::s_Finalized);
    // The scan is conservative, so a few may survive; the one still held never runs.
    EXPECT_GE(TestFinalized::s_Finalized, 150);
    // There are 201 objects, 200 of them garbage. A count of 201 would mean that the held object
    // was finalised too, or that one was finalised twice.
    EXPECT_LE(TestFinalized::s_Finalized, 200);
    EXPECT_EQ(kept->m_Class, ManagedClassOf<TestFinalized>());
    // The queue was emptied by the run before, so a second run finds nothing: no object is
    // finalised again.
    EXPECT_EQ(ManagedRunPendingFinalizers(), 0);
}

__attribute__((noinline)) void MakeOwningGarbage(int count)
{
    for (int i = 0; i < count; ++i)
        ManagedNew<TestOwning>();
}

TEST(ManagedBridgeSupport, ACollectedObjectRunsItsDestructorAfterItsFinalisers)
{
    ManagedRunPendingFinalizers();
    TestOwning::s_Destroyed = 0;
    Ref<TestOwning> kept = ManagedNew<TestOwning>();
    MakeOwningGarbage(200);
    ScrubStack();
    for (int i = 0; i < 3; ++i)
        ManagedGCCollect();
    // Being found dead is not enough: the destructor waits for the run of the queue, as a
    // finaliser does, so collecting alone leaves the count at 0.
    EXPECT_EQ(TestOwning::s_Destroyed, 0);
    ManagedRunPendingFinalizers();
    EXPECT_GE(TestOwning::s_Destroyed, 150);
    EXPECT_LE(TestOwning::s_Destroyed, 200);
    // The held object's vector must still have its 64 elements, which shows that its destructor
    // has not run.
    EXPECT_EQ(kept->values.size(), 64u);
}

// The shutdown finalises every instance, also those statics still hold; it ends the runtime, so
// it runs in a child of its own.
TEST(ManagedBridgeSupportDeathTest, ShutdownFinalisesAndDestroysTheObjectsStillHeld)
{
    // In this style the child starts the test program afresh and runs only this test up to the
    // statement, instead of going on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child only, so the parent's runtime stays up for the tests that
    // follow. Both counts are set to 0 after the objects are made, right before the shutdown, so
    // only what the shutdown does is counted. Exit code 0 means that at least one finaliser and
    // one destructor ran; otherwise the code is 1.
    EXPECT_EXIT(
        {
            // Statics hold them: the shutdown finalises them all the same.
            [[maybe_unused]] static Ref<TestFinalized> s_Held = ManagedNew<TestFinalized>();
            [[maybe_unused]] static Ref<TestOwning> s_Owner = ManagedNew<TestOwning>();
            TestFinalized::s_Finalized = 0;
            TestOwning::s_Destroyed = 0;
            ManagedRuntimeShutdown();
            std::exit(TestFinalized::s_Finalized >= 1 && TestOwning::s_Destroyed >= 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ManagedBridgeSupport, TheBaseFinaliserRunsWhenAReleaseRaises)
{
    ManagedRunPendingFinalizers();
    TestReleasedBase::s_Finalized = 0;
    TestFailingRelease::s_Attempts = 0;
    MakeFailingGarbage(100);
    ScrubStack();
    for (int i = 0; i < 3; ++i)
        ManagedGCCollect();
    // The capture starts before the queue is run, because the failures are reported during that
    // run.
    TestConsoleCapture console;
    ManagedRunPendingFinalizers();
    EXPECT_GE(TestFailingRelease::s_Attempts, 50);
    // Each failed release must be matched by one run of the base's finaliser: with 100 attempts,
    // 100 base runs. A smaller count would mean that the exception cut the chain short.
    EXPECT_EQ(TestReleasedBase::s_Finalized, TestFailingRelease::s_Attempts);
    EXPECT_TRUE(console.Contains("Exception in the finaliser of TestFailingRelease: release failed"));
}

TEST(ManagedBridgeSupport, ValueTypeMethodRunsOnTheFieldWhereItLies)
{
    Ref<TestCounterHolder> holder = ManagedNew<TestCounterHolder>();
    holder->counter.count = 5;
    ManagedClass* valueClass = ManagedClassOf<TestCounterValue>();
    ManagedMethod* bump = ManagedClassFindMethod(valueClass, "Bump", 1);
    ManagedField* field = ManagedClassFindField(holder->m_Class, "counter");
    ASSERT_NE(field, nullptr);
    // The runtime's offset counts from the start of the object, header included. The check below
    // compares the result with the address C++ gives for the member before anything is written
    // through it.
    void* value = reinterpret_cast<char*>(holder.Get()) + field->m_Offset;
    ASSERT_EQ(value, static_cast<void*>(&holder->counter));
    int32_t by = 3;
    // Arguments go in as an array of pointers to the values, so by has to live until the call is
    // over.
    void* args[] = {&by};
    ManagedObject* exception = nullptr;
    // Bump returns nothing, so null is the right result here, and only exception tells success
    // from failure. The count goes from 5 to 5 + 3 = 8.
    EXPECT_EQ(InvokeScriptingMethodOnValue(bump, valueClass, value, args, 1, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(holder->counter.count, 8);
    EXPECT_EQ(holder->before, 0);

    // Misuse comes back as an exception, never a crash.
    EXPECT_EQ(InvokeScriptingMethodOnValue(bump, valueClass, nullptr, args, 1, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->m_Class, ManagedClassOf<System::NullReferenceException>());
    // Bump takes one argument and is offered none: the count is checked before the array is used.
    InvokeScriptingMethodOnValue(bump, valueClass, value, args, 0, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->m_Class, ManagedClassOf<System::ArgumentException>());
    // The class given is not the one Bump belongs to. Without a check, the method would run on
    // memory taken for the wrong type.
    InvokeScriptingMethodOnValue(bump, ManagedClassOf<TestCounterHolder>(), value, args, 1, &exception);
    ASSERT_NE(exception, nullptr);
    // None of the three refused calls may have reached Bump; a single one that did would have made
    // this 11.
    EXPECT_EQ(holder->counter.count, 8);
}

TEST(ManagedBridgeSupport, ClassLibraryCollectionsAndDateTime)
{
    ManagedImage* corlib = ManagedGetCorlibImage();
    for (const char* name : {"Hashtable", "ArrayList", "IList", "IDictionary"})
        EXPECT_NE(ManagedClassFromName(corlib, "System.Collections", name), nullptr) << name;
    ManagedClass* dateTime = ManagedClassFromName(corlib, "System", "DateTime");
    ASSERT_NE(dateTime, nullptr);
    EXPECT_TRUE(dateTime->m_Flags & kManagedClassValueType);
    EXPECT_EQ(ManagedClassGetValueSize(dateTime), 8);

    Ref<System::Collections::ArrayList> list = ManagedNew<System::Collections::ArrayList>();
    EXPECT_TRUE(ManagedClassIsSubclassOf(list->m_Class, ManagedClassOf<System::Collections::IList>()));
    // Add returns the index of the new element, so the nine calls give 0 to 8 and the count read
    // below is 9.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list->Add(ManagedStringNew("x")), i);
    // Through the interface, as engine code calls it.
    ManagedMethod* count = ManagedClassFindMethod(ManagedClassOf<System::Collections::IList>(), "get_Count", 0);
    ManagedObject* exception = nullptr;
    ManagedObject* boxed = InvokeScriptingMethod(count, list.Get(), nullptr, 0, &exception);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(boxed)), 9);

    Ref<System::Collections::Hashtable> table = ManagedNew<System::Collections::Hashtable>();
    EXPECT_TRUE(ManagedClassIsSubclassOf(table->m_Class, ManagedClassOf<System::Collections::IDictionary>()));
    table->set_Item(ManagedStringNew("key"), list.Get());
    // The key is made anew from the same text, so the lookup does not depend on passing the very
    // reference that was stored. A key that is absent gives null and raises nothing.
    EXPECT_EQ(table->get_Item(ManagedStringNew("key")).Get(), list.Get());
    EXPECT_EQ(table->get_Item(ManagedStringNew("other")).Get(), nullptr);
    EXPECT_TRUE(table->Contains(ManagedStringNew("key")));
    EXPECT_EQ(table->get_Count(), 1);
}

TEST(ManagedBridgeSupport, TypedVirtualCallRunsTheOverrideAndCachesIt)
{
    // Static, so what the call site remembers lasts from one call to the next. Both objects are
    // held as TestShape and only their own class differs: with 3 the base gives 3 and the override
    // 4 * 3 = 12. The second round asks again once both classes have been seen, so a remembered
    // method used for the wrong class would show.
    static ManagedVirtualCall<int32_t(int32_t)> s_Area("Area");
    Ref<TestShape> shape = ManagedNew<TestShape>();
    Ref<TestShape> square = ManagedNew<TestSquare>();
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(s_Area(shape, 3), 3);
        EXPECT_EQ(s_Area(square, 3), 12);
    }
    // A method of the base reached from the derived class, and a missing one.
    static ManagedVirtualCall<int32_t()> s_Sides("Sides");
    EXPECT_EQ(s_Sides(square), 0);
    // The name exists but takes an int32_t, not a float. The mismatch has to raise, since calling
    // through the wrong signature would misread the argument. A null object raises too.
    static ManagedVirtualCall<int32_t(float)> s_WrongArea("Area");
    EXPECT_THROW(s_WrongArea(square, 1.0f), ManagedThrownException);
    EXPECT_THROW(s_Area(Ref<TestShape>(), 1), ManagedThrownException);
}

TEST(ManagedBridgeSupport, TypedVirtualCallReturnsValueResults)
{
    // A struct result of a native method, a value-type method run on the box's payload, and a
    // method whose only invoker boxes (made outside the class builder): each gives the value.
    static ManagedVirtualCall<TestVector()> s_GetPosition("GetPosition");
    static ManagedVirtualCall<float()> s_Sum("Sum");
    static ManagedVirtualCall<int32_t()> s_Boxed("Boxed");
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    player->position = {1.5f, -2, 8};
    const TestVector position = s_GetPosition(player);
    EXPECT_EQ(position.x, 1.5f);
    EXPECT_EQ(position.y, -2.0f);
    EXPECT_EQ(position.z, 8.0f);
    const TestVector value = {1, 2, 3};
    // The object here is a box, while Sum works on the bare vector, so the call must pass the
    // address of the payload behind the header: 1 + 2 + 3 = 6.
    EXPECT_EQ(s_Sum(ManagedBox(ManagedClassOf<TestVector>(), &value)), 6.0f);

    ManagedClass* klass = ManagedClassCreate(ManagedImageGetOrCreate(kTestImageName), "", "TestBoxingOnly",
                                             ManagedCorlib().object, 0, sizeof(ManagedObject));
    ManagedClass* intClass = ManagedClassOfValue<int32_t>();
    static ManagedObject* (*s_Answer)(const ManagedMethod*, ManagedObject*, void**) = [](const ManagedMethod*, ManagedObject*, void**) {
        const int32_t answer = 42;
        return ManagedBox(ManagedClassOfValue<int32_t>(), &answer);
    };
    // The class says that the method returns an int32_t, but its invoker returns an object. The
    // typed call must therefore unbox the result; taking the pointer itself for the number would
    // not give 42.
    ManagedClassAddMethod(klass, "Boxed", intClass, nullptr, 0, 0, s_Answer, nullptr, 0);
    ManagedClassFinish(klass);
    ManagedObject* boxingOnly = ManagedObjectNew(klass);
    EXPECT_EQ(s_Boxed(boxingOnly), 42);
    // Without a result there is nothing to copy: raised, not read.
    ManagedClass* empty = ManagedClassCreate(ManagedImageGetOrCreate(kTestImageName), "", "TestBoxingNothing",
                                             ManagedCorlib().object, 0, sizeof(ManagedObject));
    // Declared to return an int32_t as well, but its invoker gives null, so there is no box to
    // read the value from.
    ManagedClassAddMethod(empty, "Boxed", intClass, nullptr, 0, 0,
                          [](const ManagedMethod*, ManagedObject*, void**) -> ManagedObject* { return nullptr; }, nullptr, 0);
    ManagedClassFinish(empty);
    EXPECT_THROW(s_Boxed(ManagedObjectNew(empty)), ManagedThrownException);
}

TEST(ManagedBridgeSupport, TypedVirtualCallServesManyClassesFromOneSite)
{
    // More classes than the site keeps without its lock: each still gets its own override.
    static ManagedVirtualCall<int32_t(int32_t)> s_Area("Area");
    std::vector<Ref<ManagedObject>> objects;
    for (int i = 0; i < 40; ++i)
    {
        // Odd classes derive from TestSquare and even ones from TestShape, and none adds an Area
        // of its own. With 2 the odd ones must give 4 * 2 = 8 and the even ones 2, so neighbours
        // in the loop always differ.
        ManagedClass* parent = i % 2 ? ManagedClassOf<TestSquare>() : ManagedClassOf<TestShape>();
        const std::string name = "TestManyShapes" + std::to_string(i);
        // One size serves both parents, because TestSquare adds no fields to TestShape.
        ManagedClass* klass = ManagedClassCreate(ManagedImageGetOrCreate(kTestImageName), "", name.c_str(), parent, 0,
                                                 sizeof(TestSquare));
        ManagedClassFinish(klass);
        objects.push_back(ManagedObjectNew(klass));
    }
    // By the second round all 40 classes have passed through the site, so classes it did not keep
    // must be looked up again and still give the right method.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(s_Area(objects[size_t(i)], 2), i % 2 ? 8 : 2) << i;
}

TEST(ManagedBridgeSupport, ClassRelationsFollowInterfacesAddedLater)
{
    ManagedImage* image = ManagedImageGetOrCreate(kTestImageName);
    ManagedClass* interfaceClass =
        ManagedClassCreate(image, "", "ITestLateInterface", nullptr, kManagedClassInterface | kManagedClassAbstract, 0);
    ManagedClass* klass =
        ManagedClassCreate(image, "", "TestLateImplementer", ManagedCorlib().object, 0, sizeof(ManagedObject));
    ManagedClass* derived = ManagedClassCreate(image, "", "TestLateDerived", klass, 0, sizeof(ManagedObject));
    // Asked twice, so a remembered answer is what the last two checks read.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_FALSE(ManagedClassIsSubclassOf(klass, interfaceClass));
        EXPECT_FALSE(ManagedClassIsSubclassOf(derived, interfaceClass));
        EXPECT_TRUE(ManagedClassIsSubclassOf(derived, klass));
    }
    // The earlier answers were false and may have been remembered. Adding the interface must make
    // them void for the class itself and also for the class derived from it, which gets the
    // interface only through its parent.
    ManagedClassAddInterface(klass, interfaceClass);
    EXPECT_TRUE(ManagedClassIsSubclassOf(klass, interfaceClass));
    EXPECT_TRUE(ManagedClassIsSubclassOf(derived, interfaceClass));
    EXPECT_FALSE(ManagedClassIsSubclassOf(interfaceClass, klass));
}

struct TestMisregistered : ManagedObject
{
    int32_t first = 0;
    int32_t second = 0;
};

TEST(ManagedBridgeSupport, FieldsRegisteredOutOfOrderOrTwiceAreReported)
{
    TestConsoleCapture capture;
    ManagedClass* klass = ManagedClassCreate(ManagedImageGetOrCreate(kTestImageName), "", "TestMisregistered",
                                             ManagedCorlib().object, 0, sizeof(TestMisregistered));
    ManagedClassBuilder<TestMisregistered> c(klass, 0);
    // first lies before second in the struct, so registering it after second goes backwards and is
    // reported once.
    c.Field("second", &TestMisregistered::second).Field("first", &TestMisregistered::first);
    EXPECT_EQ(capture.CountContaining("Managed field 'first' of class 'TestMisregistered'"), 1);
    c.Field("second", &TestMisregistered::second);
    // Exactly one report: the first registration of second was in order, and only the repeat is
    // refused.
    EXPECT_EQ(capture.CountContaining("Managed field 'second'"), 1);

    // Registering a parent's field on the derived class is refused the same way.
    ManagedClass* derived = ManagedClassCreate(ManagedImageGetOrCreate(kTestImageName), "", "TestSquareMisregistered",
                                               ManagedClassOf<TestCounterHolder>(), 0, sizeof(TestCounterHolder));
    // The derived class adds no fields of its own, so before lies in the part that belongs to its
    // parent, where a derived class may not register anything.
    ManagedClassBuilder<TestCounterHolder> d(derived, 0);
    d.Field("before", &TestCounterHolder::before);
    EXPECT_EQ(capture.CountContaining("Managed field 'before'"), 1);
}
}
