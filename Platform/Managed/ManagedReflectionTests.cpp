// Managed runtime tests: own and inherited custom attributes, member invocation by name.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/Managed/ManagedTestClasses.h"

namespace
{
// Exercises attribute queries and invocation by name on small registered classes. TestRunner adds
// only an attribute to TestPlayer, so the methods called through it are found by climbing to its
// bases. The helpers below box arguments, build the argument array and turn a raised managed
// exception into text that can be compared. The tests call the native functions directly and also
// go through System::Type.
struct TestLabelAttribute : System::Attribute
{
    // The default differs from the registered 42, so reading 42 back shows that the stored
    // instance was returned and not a newly constructed one.
    int32_t value = 0;
};

// Inherits its base's attribute and declares one of its own with data.
struct TestRunner : TestPlayer {};

ManagedClassRegistration<TestLabelAttribute, System::Attribute> s_Label(
    kTestImageName, "", "TestLabelAttribute",
    [](ManagedClassBuilder<TestLabelAttribute>& c) { c.Field("value", &TestLabelAttribute::value); });
ManagedClassRegistration<TestRunner, TestPlayer> s_Runner(kTestImageName, "Game", "TestRunner", [](ManagedClassBuilder<TestRunner>& c) {
    // This runs when the class is filled, not during static construction. ManagedNew asks for the
    // label's class, which runs that registration first if it has not run yet.
    Ref<TestLabelAttribute> label = ManagedNew<TestLabelAttribute>();
    label->value = 42;
    c.Attribute(ManagedClassOf<TestLabelAttribute>(), label.Get());
});

// 308 is 256 + 32 + 16 + 4: InvokeMethod, NonPublic, Public and Instance. 312 swaps the 4 for 8,
// Static.
constexpr int32_t kInstanceFlags = 308;
constexpr int32_t kStaticFlags = 312;

// Gives "Full.ClassName: message" for a managed exception and an empty string when the call
// returns normally. Other C++ exceptions pass through.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ManagedThrownException& thrown)
    {
        return std::string(ManagedClassGetFullName(thrown.GetException()->m_Class).c_str()) + ": " +
               ManagedStringToCpp(ManagedExceptionGetMessage(thrown.GetException())).c_str();
    }
    return "";
}

// The elements are object references, so a value-type argument has to be boxed before it is put
// in.
Ref<System::Array<Ref<ManagedObject>>> Arguments(std::initializer_list<ManagedObject*> values)
{
    Ref<System::Array<Ref<ManagedObject>>> array = System::Array<Ref<ManagedObject>>::New(int64_t(values.size()));
    int64_t i = 0;
    for (ManagedObject* value : values)
        (*array)[i++] = value;
    return array;
}

// Boxes as exactly int32, because argument matching compares the class for equality.
ManagedObject* BoxInt(int32_t value) { return ManagedBox(ManagedCorlib().int32, &value); }
// Reads the payload without checking it, so the object must be a boxed int32 and not null.
int32_t UnboxInt(ManagedObject* boxed) { return *static_cast<int32_t*>(ManagedUnbox(boxed)); }

TEST(ManagedReflection, OwnAttributesLeaveOutTheBasesAndInheritedOnesFollowTheClass)
{
    dynamic_array<ManagedObject*> found(MemoryLabel::TempAlloc);
    ManagedClassGetCustomAttributes(ManagedClassOf<TestRunner>(), ManagedClassOf<TestTagAttribute>(), false, found);
    EXPECT_TRUE(found.empty());
    // The query appends, and the first one left the array empty, so the count of 1 below belongs
    // to this call alone.
    ManagedClassGetCustomAttributes(ManagedClassOf<TestRunner>(), ManagedClassOf<TestTagAttribute>(), true, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->m_Class, ManagedClassOf<TestTagAttribute>());

    // The base attribute class matches both; the one with data comes back as registered.
    found.clear();
    ManagedClassGetCustomAttributes(ManagedClassOf<TestRunner>(), ManagedClassOf<System::Attribute>(), true, found);
    ASSERT_EQ(found.size(), 2u);
    // The class itself comes before its base, so the label is at index 0 and TestPlayer's tag at
    // index 1.
    ASSERT_EQ(found[0]->m_Class, ManagedClassOf<TestLabelAttribute>());
    EXPECT_EQ(static_cast<TestLabelAttribute*>(found[0])->value, 42);

    Ref<System::Type> type = static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<TestRunner>()));
    Ref<System::Type> tag = static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<TestTagAttribute>()));
    EXPECT_FALSE(type->IsDefined(tag, false));
    EXPECT_TRUE(type->IsDefined(tag, true));
    // Compared by pointer: asking twice for a class's type object has to give the same object.
    EXPECT_EQ(type->get_BaseType().Get(), ManagedClassGetSystemType(ManagedClassOf<TestPlayer>()));
    // rfind with position 0 is a prefix test, which leaves the message text out of the comparison.
    EXPECT_EQ(Raised([&] { type->GetCustomAttributes(nullptr, false); }).rfind("System.ArgumentNullException", 0), 0u);
}

TEST(ManagedReflection, InvokeMemberPicksTheMethodByStaticnessAndArguments)
{
    // The variable is typed as the base, but the object's class is TestRunner, so each search
    // below starts there.
    Ref<TestPlayer> player = ManagedNew<TestRunner>();
    ManagedClass* klass = player->m_Class;
    // TestPlayer.Ping(int) takes the boxed argument; without one the base's Ping() answers.
    EXPECT_EQ(UnboxInt(ManagedInvokeMember(klass, "Ping", kInstanceFlags, player.Get(), Arguments({BoxInt(5)}).Get())), 5);
    // A null array counts as zero arguments, which rules out Ping(int) by its parameter count.
    EXPECT_EQ(UnboxInt(ManagedInvokeMember(klass, "Ping", kInstanceFlags, player.Get(), nullptr)), 7);
    // The most derived override of a name wins.
    EXPECT_EQ(UnboxInt(ManagedInvokeMember(klass, "Describe", kInstanceFlags, player.Get(), nullptr)), 20);
    EXPECT_EQ(UnboxInt(ManagedInvokeMember(klass, "Twice", kStaticFlags, nullptr, Arguments({BoxInt(4)}).Get())), 8);

    Ref<System::Type> type = static_cast<System::Type*>(ManagedClassGetSystemType(klass));
    ManagedObject* greeting = type->InvokeMember(ManagedStringNew("Greet"), System::Reflection::BindingFlags(kInstanceFlags), nullptr,
                                                 player, Arguments({ManagedStringNew("Ann")}))
                                  .Get();
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->m_Class, ManagedCorlib().string);

    // Each row fails for its own reason: a static method with instance flags, an instance method
    // with static flags, an unknown name, a string that does not fit Ping(int), and flags without
    // 256. The messages name the class that was asked, Game.TestRunner, and not the base that
    // declares the method.
    const struct
    {
        const char* name;
        int32_t flags;
        ManagedObject* argument;
        const char* raised;
    } failures[] = {
        {"Twice", kInstanceFlags, BoxInt(1), "System.MissingMethodException: Method 'Game.TestRunner.Twice' not found."},
        {"Ping", kStaticFlags, nullptr, "System.MissingMethodException: Method 'Game.TestRunner.Ping' not found."},
        {"Nope", kInstanceFlags, nullptr, "System.MissingMethodException: Method 'Game.TestRunner.Nope' not found."},
        {"Ping", kInstanceFlags, ManagedStringNew("five"), "System.MissingMethodException: Method 'Game.TestRunner.Ping' not found."},
        {"Ping", 4 | 16 | 32, nullptr,
         "System.ArgumentException: Must specify binding flags describing the invoke operation required (BindingFlags)."},
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.name);
        // A row without an argument passes no array at all, which means zero arguments and not one
        // null argument.
        Ref<System::Array<Ref<ManagedObject>>> arguments = failure.argument ? Arguments({failure.argument}) : nullptr;
        EXPECT_EQ(Raised([&] { ManagedInvokeMember(klass, failure.name, failure.flags, player.Get(), arguments.Get()); }),
                  failure.raised);
    }
    // Ping() has to match first, since the target is tested only after a method is found.
    EXPECT_EQ(Raised([&] { ManagedInvokeMember(klass, "Ping", kInstanceFlags, nullptr, nullptr); }),
              "System.Reflection.TargetException: Non-static method requires a target.");
    // The method's own exception reaches the caller.
    EXPECT_EQ(Raised([&] { ManagedInvokeMember(klass, "Fail", kInstanceFlags, player.Get(), nullptr); }).empty(), false);
}
}
