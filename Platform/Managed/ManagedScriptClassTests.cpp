// Managed runtime tests: registration of script classes and the metadata it produces.
#include <gtest/gtest.h>

#include "Platform/Managed/ManagedTestClasses.h"

// Implements methods of the test script classes, registers those classes with the managed runtime
// through namespace-scope objects, and checks the metadata that comes out. A registration can take
// a lambda that chains fields and methods onto a builder; the tests then find the results by name
// or by C++ type and compare them with the real C++ layout. The tests share one class graph, a
// player class on an abstract base on the engine's object class, so editing a registration can
// shift expectations in several tests. Order in the chain matters, because fields are also checked
// by index.
Ref<ManagedString> TestPlayer::Greet(Ref<ManagedString> name)
{
    EngineString text = "Hello " + ManagedStringToCpp(name.operator->());
    return ManagedStringNew(text.c_str());
}

// Reports through two reference parameters and a return value at once. With a null label the
// caller gets null, 0 and false; with a five-character label it gets the label, 5 and true.
bool TestPlayer::Split(Ref<ManagedString>& first, int32_t& count)
{
    first = label;
    count = label ? label->m_Length : 0;
    return label != nullptr;
}

void TestPlayer::Fail() { ManagedRaiseArgument("bad input"); }

// Shows whether control comes back here after the invoked method raised. With updates at 2 the
// result is 2 when no exception was reported and 102 when one was, so a single integer carries
// both facts.
int32_t TestPlayer::CallTargetThenContinue()
{
    ManagedObject* exception = nullptr;
    // The lookup starts from the object's runtime class, and the exception is received through the
    // last argument, which is why the next line can still run and test it.
    InvokeScriptingMethod(ManagedClassFindMethod(m_Class, "UseTarget", 0), this, nullptr, 0, &exception);
    return exception ? 100 + updates : updates;
}

// Raises steps before each yield and once more after the loop. Walk(2) yields twice and leaves
// steps 3 higher when run to its end; a zero or negative count yields nothing and adds 1.
ManagedCoroutine TestPlayer::Walk(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ++steps;
        co_yield nullptr;
    }
    ++steps;
}

ManagedCoroutine TestPlayer::FailLater()
{
    // This yield puts a suspension ahead of the use of target, so a problem with target shows up
    // on a later resume and not in the first stretch of the body.
    co_yield nullptr;
    co_yield target->label;
}

namespace
{
// The fields are chained in memory order x, y, z; a later test expects y to lie 4 bytes after x.
ManagedValueTypeRegistration<TestVector> s_Vector(kTestImageName, "", "TestVector", [](ManagedClassBuilder<TestVector>& c) {
    c.Serializable().Field("x", &TestVector::x).Field("y", &TestVector::y).Field("z", &TestVector::z).Method("Sum", &TestVector::Sum);
});
ManagedEnumRegistration<TestColor> s_Color(kTestImageName, "", "TestColor");
// A null builder function registers the class with no members of its own, which is enough for a
// class used only as a marker.
ManagedClassRegistration<TestTagAttribute, System::Attribute> s_Tag(kTestImageName, "", "TestTagAttribute", nullptr);

// Describe is registered as virtual while Update and Ping are not; the override test relies on
// that difference. The abstract flag at the end makes object creation for this class return null.
ManagedClassRegistration<TestBase, VeltoEngine::Object> s_Base(kTestImageName, "Game", "TestBase", [](ManagedClassBuilder<TestBase>& c) {
    c.Field("baseValue", &TestBase::baseValue)
        .Method("Update", &TestBase::Update)
        .VirtualMethod("Describe", &TestBase::Describe)
        .Method("Ping", &TestBase::Ping);
}, kManagedClassAbstract);

ManagedClassRegistration<TestPlayer, TestBase> s_Player(kTestImageName, "Game", "TestPlayer", [](ManagedClassBuilder<TestPlayer>& c) {
    // An Attribute call applies to whatever was added just before it: here the class itself,
    // further down the target field and then the Fail method. Inserting an entry between a member
    // and its Attribute call would move the tag. The field order is also fixed by the tests, which
    // expect label at index 4, updates at 7 and s_Instance at 9.
    c.Attribute<TestTagAttribute>()
        .Field("speed", &TestPlayer::speed)
        .Field("target", &TestPlayer::target)
        .Attribute<TestTagAttribute>()
        .Field("position", &TestPlayer::position)
        .Field("color", &TestPlayer::color)
        .Field("label", &TestPlayer::label, kManagedFieldPrivate)
        .Field("scores", &TestPlayer::scores)
        .Field("friends", &TestPlayer::friends)
        .Field("updates", &TestPlayer::updates, kManagedFieldPublic | kManagedFieldNotSerialized)
        .Field("steps", &TestPlayer::steps)
        .StaticField("s_Instance", &TestPlayer::s_Instance)
        .VirtualMethod("Describe", &TestPlayer::Describe)
        .Method("Ping", &TestPlayer::Ping)
        .Method("Scale", &TestPlayer::Scale)
        .Method("Move", &TestPlayer::Move)
        .Method("GetPosition", &TestPlayer::GetPosition)
        .Method("Greet", &TestPlayer::Greet)
        .Method("Split", &TestPlayer::Split)
        .Method("Fail", &TestPlayer::Fail)
        .Attribute<TestTagAttribute>()
        .Method("UseTarget", &TestPlayer::UseTarget)
        .Method("CallTargetThenContinue", &TestPlayer::CallTargetThenContinue)
        .Method("Twice", &TestPlayer::Twice)
        .Method("Walk", &TestPlayer::Walk)
        .Method("FailLater", &TestPlayer::FailLater);
});

// Goes through the name lookup on purpose, so that comparing its result with ManagedClassOf checks
// that both routes reach the same class object.
ManagedClass* PlayerClass() { return ManagedClassFromName(ManagedImageFind(kTestImageName), "Game", "TestPlayer"); }

// Measures the offset on a live object by subtracting addresses, since offsetof is only
// conditionally supported for classes that are not standard layout. The result counts from the
// start of the object, so it includes the header and the base class fields.
template<typename T, typename F>
int32_t OffsetIn(T& object, F& member)
{
    return static_cast<int32_t>(reinterpret_cast<char*>(&member) - reinterpret_cast<char*>(&object));
}

TEST(ManagedScriptClass, FoundByImageNamespaceAndName)
{
    ManagedClass* klass = PlayerClass();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, ManagedClassOf<TestPlayer>());
    // Image names carry no suffix; the assembly name has it once, however it is built.
    EXPECT_STREQ(ManagedImageGetName(klass->m_Image), "Assembly-CSharp");
    EXPECT_EQ(ManagedImageGetFileName(klass->m_Image), kTestImageName);
    EXPECT_EQ(ManagedImageFind("Assembly-CSharp"), klass->m_Image);
    // The lookup drops the file suffix whatever its case, so this finds the same image as the bare
    // name.
    EXPECT_EQ(ManagedImageFind("Assembly-CSharp.DLL"), klass->m_Image);
    EXPECT_EQ(ManagedAssemblyNameFromImageName(ManagedImageGetFileName(klass->m_Image).c_str()), kTestImageName);
    // Only one suffix is removed per conversion: the doubled one loses its last part and keeps the
    // first.
    EXPECT_EQ(ManagedImageNameFromAssemblyName("Game.dll.dll"), "Game.dll");
    // The namespace is part of the key, so the right name with an empty namespace finds nothing,
    // and neither does the right pair in another image.
    EXPECT_EQ(ManagedClassFromName(ManagedImageFind(kTestImageName), "", "TestPlayer"), nullptr);
    EXPECT_EQ(ManagedClassFromName(ManagedGetCorlibImage(), "Game", "TestPlayer"), nullptr);
    EXPECT_EQ(klass->m_Parent, ManagedClassOf<TestBase>());
    // The instance size of a reference class is the full C++ size, header included.
    EXPECT_EQ(klass->m_InstanceSize, int32_t(sizeof(TestPlayer)));
    EXPECT_TRUE(ManagedClassIsSubclassOf(klass, ManagedClassFromName(ManagedGetEngineImage(), "VeltoEngine", "Object")));
    EXPECT_TRUE(ManagedClassIsSubclassOf(klass, ManagedCorlib().object));
    EXPECT_FALSE(ManagedClassIsSubclassOf(ManagedClassOf<TestBase>(), klass));
}

TEST(ManagedScriptClass, FieldsInDeclarationOrderWithCppOffsets)
{
    ManagedClass* klass = PlayerClass();
    TestPlayer& player = *ManagedNew<TestPlayer>().Get();
    struct Expected
    {
        const char* name;
        int32_t offset;
        ManagedClass* type;
    };
    // A Ref field is described by the class it refers to, not by a wrapper type, hence klass for
    // target. The static field has no place in the instance and is expected at offset 0.
    const Expected expected[] = {
        {"speed", OffsetIn(player, player.speed), ManagedCorlib().single},
        {"target", OffsetIn(player, player.target), klass},
        {"position", OffsetIn(player, player.position), ManagedClassOf<TestVector>()},
        {"color", OffsetIn(player, player.color), ManagedClassOf<TestColor>()},
        {"label", OffsetIn(player, player.label), ManagedCorlib().string},
        {"scores", OffsetIn(player, player.scores), ManagedArrayClass(ManagedCorlib().int32, 1)},
        {"friends", OffsetIn(player, player.friends), ManagedClassOf<System::Collections::Generic::List<Ref<TestPlayer>>>()},
        {"updates", OffsetIn(player, player.updates), ManagedCorlib().int32},
        {"steps", OffsetIn(player, player.steps), ManagedCorlib().int32},
        {"s_Instance", 0, klass},
    };
    // Must stop the test on a mismatch, because the loop and the checks after it index m_Fields
    // directly. The count covers only fields declared by the class itself; the inherited baseValue
    // is not among them.
    ASSERT_EQ(klass->m_Fields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        const ManagedField* field = klass->m_Fields[i];
        EXPECT_EQ(field->m_Name, expected[i].name);
        EXPECT_EQ(field->m_Offset, expected[i].offset);
        EXPECT_EQ(field->m_Type->m_Class, expected[i].type);
        EXPECT_EQ(field->m_Parent, klass);
    }
    // The mask isolates the access bits, whereas the next check compares the whole flag word and
    // so also fails on an unexpected extra bit.
    EXPECT_EQ(klass->m_Fields[4]->m_Flags & kManagedFieldAccessMask, uint32_t(kManagedFieldPrivate));
    EXPECT_EQ(klass->m_Fields[7]->m_Flags, uint32_t(kManagedFieldPublic | kManagedFieldNotSerialized));
    EXPECT_EQ(klass->m_Fields[9]->m_Flags & kManagedFieldStatic, uint32_t(kManagedFieldStatic));
    EXPECT_EQ(klass->m_Fields[9]->m_StaticAddress, static_cast<void*>(&TestPlayer::s_Instance));
    // Lookup by name walks the base classes.
    EXPECT_EQ(ManagedClassFindField(klass, "baseValue")->m_Parent, ManagedClassOf<TestBase>());
    EXPECT_EQ(ManagedClassFindField(klass, "missing"), nullptr);
}

TEST(ManagedScriptClass, EngineObjectLayoutAfterHeader)
{
    ManagedClass* object = ManagedClassFromName(ManagedGetEngineImage(), "VeltoEngine", "Object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ManagedClassFindField(object, "m_InstanceID")->m_Offset, kManagedEngineObjectInstanceIDOffset);
    EXPECT_EQ(ManagedClassFindField(object, "m_CachedPtr")->m_Offset, kManagedEngineObjectCachedPtrOffset);
    EXPECT_EQ(kManagedEngineObjectInstanceIDOffset, kManagedObjectHeaderSize);
    // Writing through the raw offset and reading back through the C++ getter proves that the
    // constant and the compiler's layout agree, which comparing metadata with constants alone
    // would not.
    VeltoEngine::Object* wrapper = static_cast<VeltoEngine::Object*>(ManagedObjectNew(PlayerClass()));
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(wrapper) + kManagedEngineObjectInstanceIDOffset) = -42;
    EXPECT_EQ(wrapper->GetInstanceID(), -42);
}

TEST(ManagedScriptClass, ValueTypesEnumsAndFlags)
{
    ManagedClass* vector = ManagedClassOf<TestVector>();
    ManagedClass* color = ManagedClassOf<TestColor>();
    EXPECT_TRUE(vector->m_Flags & kManagedClassValueType);
    EXPECT_FALSE(vector->m_Flags & kManagedClassEnum);
    EXPECT_EQ(vector->m_TypeAttributes & kManagedTypeAttributeSerializable, uint32_t(kManagedTypeAttributeSerializable));
    // Value type sizes and offsets in the metadata count the object header, as for a boxed value:
    // 12 bytes of data follow it, and y starts 4 bytes into them.
    EXPECT_EQ(vector->m_InstanceSize, kManagedObjectHeaderSize + 12);
    EXPECT_EQ(ManagedClassFindField(vector, "y")->m_Offset, kManagedObjectHeaderSize + 4);
    EXPECT_TRUE(color->m_Flags & kManagedClassEnum);
    // For an enum, the element class holds the underlying integer type.
    EXPECT_EQ(color->m_ElementClass, ManagedCorlib().int32);
    EXPECT_TRUE(ManagedClassOf<TestBase>()->m_Flags & kManagedClassAbstract);
    EXPECT_EQ(ManagedObjectNew(ManagedClassOf<TestBase>()), nullptr);
    EXPECT_TRUE(ManagedClassOf<System::Collections::IEnumerator>()->m_Flags & kManagedClassInterface);
    EXPECT_TRUE(ManagedCorlibListDefinition()->m_Flags & kManagedClassGeneric);
    EXPECT_TRUE(ManagedCorlib().genericParameter0->m_Flags & kManagedClassInterface);
    EXPECT_TRUE(ManagedClassHasAttribute(PlayerClass(), ManagedClassOf<TestTagAttribute>()));
    // Asking for a base attribute class also matches an attribute derived from it. The next check
    // shows that a tag on a derived class is not seen on its base.
    EXPECT_TRUE(ManagedClassHasAttribute(PlayerClass(), ManagedClassOf<System::Attribute>()));
    EXPECT_FALSE(ManagedClassHasAttribute(ManagedClassOf<TestBase>(), ManagedClassOf<TestTagAttribute>()));
    EXPECT_TRUE(ManagedAttributesContain(ManagedClassFindField(PlayerClass(), "target")->m_Attributes,
                                         ManagedClassOf<TestTagAttribute>()));
    EXPECT_FALSE(ManagedAttributesContain(ManagedClassFindField(PlayerClass(), "speed")->m_Attributes,
                                          ManagedClassOf<TestTagAttribute>()));
}

TEST(ManagedScriptClass, TypeCodesAndValueSizes)
{
    const ManagedCorlibClasses& c = ManagedCorlib();
    struct Case
    {
        ManagedClass* klass;
        int32_t code;
        int32_t valueSize;
    };
    // Value size is what a variable of the type occupies, so references count 8 bytes and a struct
    // counts its data without the header: TestVector is 12 here, though its instance size is 12
    // plus the header. Void has no value and gives -1. String and object have codes of their own,
    // apart from the 18 of an ordinary class.
    const Case cases[] = {
        {c.boolean, 2, 1},  {c.charClass, 3, 2},  {c.sbyte, 4, 1},        {c.byte, 5, 1},
        {c.int16, 6, 2},    {c.uint16, 7, 2},     {c.int32, 8, 4},        {c.uint32, 9, 4},
        {c.int64, 10, 8},   {c.uint64, 11, 8},    {c.single, 12, 4},      {c.doubleClass, 13, 8},
        {c.string, 14, 8},  {ManagedClassOf<TestVector>(), 17, 12},       {PlayerClass(), 18, 8},
        {ManagedClassOf<System::Collections::Generic::List<int32_t>>(), 21, 8},
        {c.object, 28, 8},  {ManagedArrayClass(PlayerClass(), 1), 29, 8}, {c.voidClass, 1, -1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(ManagedClassGetFullName(test.klass).c_str());
        EXPECT_EQ(ManagedTypeGetCode(ManagedClassGetType(test.klass)), test.code);
        EXPECT_EQ(ManagedClassGetValueSize(test.klass), test.valueSize);
    }
    // Structs are stored inline in arrays, so the element step is 12 and not the size of a
    // reference.
    EXPECT_EQ(ManagedClassGetArrayElementSize(ManagedArrayClass(ManagedClassOf<TestVector>(), 1)), 12);
    // Array classes are unique per element class, so callers can compare them by pointer. Only
    // rank 1 is supported here; asking for rank 2 gives null.
    EXPECT_EQ(ManagedArrayClass(c.int32, 1), ManagedArrayClass(c.int32, 1));
    EXPECT_EQ(ManagedArrayClass(c.int32, 2), nullptr);
    EXPECT_EQ(ManagedClassGetFullName(ManagedArrayClass(PlayerClass(), 1)), "Game.TestPlayer[]");
    EXPECT_EQ(ManagedClassGetFullName(ManagedClassOf<System::Collections::Generic::Dictionary<Ref<ManagedString>, int32_t>>()),
              "System.Collections.Generic.Dictionary`2[System.String,System.Int32]");
}

TEST(ManagedScriptClass, GenericListItemsIsSecondDeclaredField)
{
    ManagedClass* list = ManagedClassOf<System::Collections::Generic::List<Ref<TestPlayer>>>();
    EXPECT_EQ(list->m_Name, "List`1");
    EXPECT_EQ(list->m_Image, ManagedGetCorlibImage());
    EXPECT_EQ(list->m_GenericDefinition, ManagedCorlibListDefinition());
    EXPECT_EQ(list->m_GenericArguments[0], PlayerClass());
    // Guards the direct indexing of fields 1 and 2 below.
    ASSERT_GE(list->m_Fields.size(), 3u);
    const ManagedField* items = list->m_Fields[1];
    EXPECT_EQ(items->m_Name, "_items");
    EXPECT_EQ(items->m_Type->m_Class, ManagedArrayClass(PlayerClass(), 1));
    // The items array is held as one 8-byte reference, so the next field follows directly.
    EXPECT_EQ(list->m_Fields[2]->m_Offset, items->m_Offset + 8);
    EXPECT_EQ(ManagedCorlibListDefinition()->m_Fields[1]->m_Name, "_items");
    // A raw pointer and a Ref as type argument map to the same managed class, so no second list
    // class arises.
    EXPECT_EQ(ManagedClassOf<System::Collections::Generic::List<TestPlayer*>>(), list);
}

TEST(ManagedScriptClass, MethodsByNameAndCountWithBaseSearchAndOverrides)
{
    ManagedClass* klass = PlayerClass();
    ManagedMethod* update = ManagedClassFindMethod(klass, "Update", 0);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->m_Class, ManagedClassOf<TestBase>());
    // The parameter count selects the overload: 1 finds the player's Ping, 0 falls through to the
    // base's, and 2 matches neither. A count of -1 accepts any number, and the search begins at
    // the derived class, so the player's version wins.
    EXPECT_EQ(ManagedClassFindMethod(klass, "Ping", 1)->m_Class, klass);
    EXPECT_EQ(ManagedClassFindMethod(klass, "Ping", 0)->m_Class, ManagedClassOf<TestBase>());
    EXPECT_EQ(ManagedClassFindMethod(klass, "Ping", -1)->m_Class, klass);
    EXPECT_EQ(ManagedClassFindMethod(klass, "Ping", 2), nullptr);
    ManagedMethod* scale = ManagedClassFindMethod(klass, "Scale", 3);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->m_Parameters[0]->m_Class, ManagedCorlib().single);
    EXPECT_EQ(scale->m_Parameters[2]->m_Class, ManagedCorlib().boolean);
    EXPECT_EQ(scale->m_ReturnType->m_Class, ManagedCorlib().single);
    EXPECT_TRUE(ManagedClassFindMethod(klass, "Twice", 1)->m_Flags & kManagedMethodStatic);
    EXPECT_TRUE(ManagedAttributesContain(ManagedClassFindMethod(klass, "Fail", 0)->m_Attributes, ManagedClassOf<TestTagAttribute>()));

    ManagedMethod* baseDescribe = ManagedClassFindMethod(ManagedClassOf<TestBase>(), "Describe", 0);
    ManagedObject* player = ManagedNew<TestPlayer>().Get();
    EXPECT_EQ(ManagedGetVirtualMethod(player, baseDescribe)->m_Class, klass);
    ManagedMethod* basePing = ManagedClassFindMethod(ManagedClassOf<TestBase>(), "Ping", 0);
    // A method that is not virtual resolves to itself, even though the object's class also
    // declares a method of that name.
    EXPECT_EQ(ManagedGetVirtualMethod(player, basePing), basePing);

    // An override added after a lookup is found by the next one.
    ManagedClass* late = ManagedClassCreate(klass->m_Image, "Game", "LateOverride", ManagedClassOf<TestBase>(), 0,
                                            ManagedClassOf<TestBase>()->m_InstanceSize);
    ManagedObject* lateObject = ManagedObjectNew(late);
    ASSERT_NE(lateObject, nullptr);
    // This lookup has to come before the method is added: it resolves to the base version first,
    // so the last check would catch a stale remembered result.
    EXPECT_EQ(ManagedGetVirtualMethod(lateObject, baseDescribe), baseDescribe);
    ManagedMethod* lateDescribe =
        ManagedClassAddMethod(late, "Describe", nullptr, nullptr, 0, kManagedMethodVirtual, nullptr, nullptr, 0);
    EXPECT_EQ(ManagedGetVirtualMethod(lateObject, baseDescribe), lateDescribe);
}

TEST(ManagedScriptClass, SystemTypeObjectsRoundTrip)
{
    ManagedObject* type = ManagedClassGetSystemType(PlayerClass());
    ASSERT_NE(type, nullptr);
    // A class has one type object, so repeated requests can be compared by pointer.
    EXPECT_EQ(ManagedClassGetSystemType(PlayerClass()), type);
    EXPECT_EQ(ManagedClassFromSystemType(type), PlayerClass());
    // An object of another kind is answered with null instead of being read as a type, and a null
    // class likewise gives a null type object.
    EXPECT_EQ(ManagedClassFromSystemType(ManagedStringNew("x")), nullptr);
    EXPECT_EQ(ManagedClassGetSystemType(nullptr), nullptr);
    ManagedObject* exception = nullptr;
    // The getter is looked up on the type object's own class and run through the normal invoke
    // path, so this covers the call as well as the name.
    ManagedObject* name = InvokeScriptingMethod(ManagedClassFindMethod(type->m_Class, "get_FullName", 0), type, nullptr, 0, &exception);
    EXPECT_EQ(ManagedStringToCpp(static_cast<ManagedString*>(name)), "Game.TestPlayer");
}
}
