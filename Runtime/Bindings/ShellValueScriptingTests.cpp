// Payload objects of the platform as script objects: each kind, the ticks of dates, and the
// refusals of keys and values that have no script form.
#include "Runtime/Bindings/ShellValueScripting.h"

#include "Runtime/Bindings/BindingsTestSupport.h"

using namespace ScriptApiTesting;
using VeltoEngine::CastObject;

namespace
{
typedef System::Collections::Hashtable Hashtable;
typedef System::Collections::ArrayList ArrayList;

// Makes a new managed string on each call; lookups still succeed because the hashtable compares
// strings by content, not by reference.
Ref<ManagedObject> Key(const char* text) { return Ref<ManagedObject>(ManagedStringNew(text)); }

// T must be the exact type that was boxed, since the bytes are read without conversion. A null
// object fails the expectation and yields T(), so the test goes on instead of reading through
// null.
template<typename T>
T Unboxed(Ref<ManagedObject> object)
{
    EXPECT_TRUE(object);
    return object ? *static_cast<T*>(ManagedUnbox(object.Get())) : T();
}

TEST(ShellValueScripting, EveryKindBecomesItsScriptObject)
{
    ShellValue info = ShellValue::Dictionary();
    info.Set("flag", ShellValue::Bool(true));
    // 0.25 and 1.5 have exact binary forms, so the comparisons below can demand equality.
    info.Set("d", ShellValue::Number("d", 0.25));
    info.Set("f", ShellValue::Number("f", 1.5));
    info.Set("i", ShellValue::Integer("i", -7));
    // 2^40 does not fit in 32 bits, so a conversion that narrowed the value would show up.
    info.Set("q", ShellValue::Integer("q", int64_t(1) << 40));
    info.Set("text", ShellValue::String("Gr\xC3\xBCn"));
    // The explicit length of 2 sets the byte count. 0xFF is there to show that bytes arrive
    // unsigned.
    info.Set("bytes", ShellValue::Data(std::string("\x01\xFF", 2)));
    ShellValue list = ShellValue::Array();
    list.Append(ShellValue::String("a"));
    // An unknown encoding converts to null: left out of lists and hashtables.
    list.Append(ShellValue::Number("s", 3));
    // Two characters fail the length check, whereas "s" above passes it and ends in the switch's
    // default case.
    list.Append(ShellValue::Number("qq", 3));
    info.Set("list", list);
    info.Set("short", ShellValue::Number("s", 1));
    info.Set("when", ShellValue::Date(0.0));

    Ref<Hashtable> table = CastObject<Hashtable>(Ref<ManagedObject>(ShellDictionaryToScriptHashtable(info)));
    ASSERT_TRUE(table);
    // Ten entries were set; "short" is dropped for its unknown encoding, which leaves nine.
    EXPECT_EQ(table->get_Count(), 9);
    EXPECT_FALSE(table->Contains(Key("short")));
    EXPECT_TRUE(Unboxed<bool>(table->get_Item(Key("flag"))));
    EXPECT_EQ(Unboxed<double>(table->get_Item(Key("d"))), 0.25);
    EXPECT_EQ(Unboxed<float>(table->get_Item(Key("f"))), 1.5f);
    EXPECT_EQ(Unboxed<int32_t>(table->get_Item(Key("i"))), -7);
    EXPECT_EQ(Unboxed<int64_t>(table->get_Item(Key("q"))), int64_t(1) << 40);
    EXPECT_EQ(ManagedStringToCpp(static_cast<ManagedString*>(table->get_Item(Key("text")).Get())).c_str(),
              std::string("Gr\xC3\xBCn"));
    Ref<ArrayList> bytes = CastObject<ArrayList>(table->get_Item(Key("bytes")));
    ASSERT_EQ(bytes->get_Count(), 2);
    EXPECT_EQ(Unboxed<uint8_t>(bytes->get_Item(1)), 0xFF);
    // Three elements were appended, and only the string "a" has a script form.
    EXPECT_EQ(CastObject<ArrayList>(table->get_Item(Key("list")))->get_Count(), 1);
    EXPECT_EQ(Unboxed<System::DateTime>(table->get_Item(Key("when"))).get_Ticks(), kReferenceDateTicks);
}

TEST(ShellValueScripting, DatesCountTicksFromTheReferenceDate)
{
    EXPECT_EQ(ReferenceDateSecondsToTicks(0.0), 631139040000000000);
    // 1.5 seconds are 15,000,000 ticks on top of the reference date.
    EXPECT_EQ(ReferenceDateSecondsToTicks(1.5), 631139040015000000);
    // Times before the reference date subtract: one second less is 10,000,000 ticks less.
    EXPECT_EQ(ReferenceDateSecondsToTicks(-1.0), 631139039990000000);
    // Out of the script range: the date-time's own check raises.
    EXPECT_EQ(ScriptExceptionClassOf([] { ShellValueToScriptObject(ShellValue::Date(1e30)); }),
              "System.ArgumentOutOfRangeException");
}

TEST(ShellValueScripting, KeysThatAreNotTextAndValuesWithoutAScriptFormRaise)
{
    ShellValue numberKey = ShellValue::Dictionary();
    numberKey.Set(ShellValue::Integer("i", 1), ShellValue::String("one"));
    // A default-constructed value is of the null kind, which no converter takes.
    ShellValue nullValue = ShellValue::Dictionary();
    nullValue.Set("nothing", ShellValue());
    ShellValue nested = ShellValue::Dictionary();
    // The outer dictionary is well formed, so here the exception has to come out of the recursive
    // call.
    nested.Set("inner", numberKey);
    for (const ShellValue* bad : {&numberKey, &nullValue, &nested})
        EXPECT_EQ(ScriptExceptionOf([&] { ShellDictionaryToScriptHashtable(*bad); }),
                  "VeltoEngine.VeltoException: Invalid key/value type.");
}
} // namespace
