// Managed runtime tests: strings across UTF-8 and UTF-16, arrays and boxing.
#include <gtest/gtest.h>

#include "Platform/Managed/ManagedTestClasses.h"

namespace
{
std::u16string Units(const ManagedString* string) { return std::u16string(string->Chars(), string->m_Length); }

TEST(ManagedString, RoundTripsBetweenUTF8AndUTF16)
{
    struct Case
    {
        const char* utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xF0\x9F\x8F\x8C golf", u"\U0001F3CC golf"},        // outside the basic plane: a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.utf8);
        ManagedString* string = ManagedStringNew(test.utf8);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(string->m_Class, ManagedCorlib().string);
        EXPECT_EQ(Units(string), test.units);
        EXPECT_EQ(ManagedStringToCpp(string), test.utf8);
    }
    // With a byte count, embedded zeros and unterminated input are kept as given.
    EXPECT_EQ(Units(ManagedStringNewUTF8("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(Units(ManagedStringNewUTF8("abcdef", 2)), u"ab");
    EXPECT_EQ(ManagedStringToCpp(nullptr), "");
    EXPECT_EQ(ManagedStringNew(nullptr)->m_Length, 0);
}

TEST(ManagedString, ScriptStringsRefuseIllFormedUTF8AndKeepLoneSurrogatesOneWay)
{
    // Script strings from UTF-8: an ill-formed text becomes the empty string as a whole; text
    // that ends inside a sequence keeps what came before it.
    struct Case
    {
        const char* utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"a\x80z", u""},         // stray continuation byte
        {"a\xC3z", u""},         // lead byte without its continuation
        {"a\xC0\xAFz", u""},     // overlong form
        {"\xED\xA0\x80", u""},   // an encoded surrogate
        {"\xF4\x90\x80\x80", u""}, // beyond U+10FFFF
        {"a\xF0\x9F\x8F", u"a"},  // truncated at the end
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.utf8);
        EXPECT_EQ(Units(ManagedStringNew(test.utf8)), test.units);
    }
    // Longer than the conversion's stack buffer.
    const std::string longText(1000, 'x');
    EXPECT_EQ(ManagedStringNewUTF8(longText.data(), longText.size())->m_Length, 1000);
    EXPECT_EQ(ManagedStringNewUTF8((longText + "\x80").data(), longText.size() + 1)->m_Length, 0);

    // To UTF-8 every lone surrogate, a high one at the very end too, is written as it stands;
    // the way back refuses those bytes, so such a string does not survive the trip.
    const struct
    {
        std::u16string units;
        const char* utf8;
    } lone[] = {
        {std::u16string{u'a', char16_t(0xDC00), u'b'}, "a\xED\xB0\x80"
                                                     "b"},
        {std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xED\xA0\x80"
                                                     "b"},
        {std::u16string{u'a', char16_t(0xD83C)}, "a\xED\xA0\xBC"},
    };
    for (const auto& test : lone)
    {
        EngineString text;
        EXPECT_TRUE(ManagedStringToUTF8(ManagedStringNewUTF16(test.units.data(), int32_t(test.units.size())), text));
        EXPECT_EQ(text, test.utf8);
        EXPECT_EQ(ManagedStringNewUTF8(text.data(), text.size())->m_Length, 0);
    }
}

TEST(ManagedString, TheClassLibrarysOwnTextsReplaceEachIllFormedSequence)
{
    struct Case
    {
        const char* utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},
        {"a\xC3z", u"a\uFFFDz"},
        {"a\xC0\xAFz", u"a\uFFFD\uFFFDz"},
        {"a\xF0\x9F\x8F", u"a\uFFFD"},
        {"\xED\xA0\x80", u"\xD800"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.utf8);
        EXPECT_EQ(Units(ManagedStringNewReplacing(test.utf8, strlen(test.utf8))), test.units);
    }
    // An exception raised with such a message keeps the rest of it.
    ManagedObject* exception = ManagedExceptionNew(nullptr, "bad \xFF name");
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(Units(ManagedExceptionGetMessage(exception)), u"bad \uFFFD name");
}

TEST(ManagedArray, LayoutLengthAndErrors)
{
    Ref<System::Array<int32_t>> numbers = System::Array<int32_t>::New(5);
    EXPECT_EQ(numbers->get_Length(), 5);
    EXPECT_EQ(ManagedArrayGetLength(numbers.Get()), 5u);
    EXPECT_EQ(ManagedArrayGetLength(nullptr), 0u);
    (*numbers)[4] = 9;
    EXPECT_EQ(*static_cast<int32_t*>(ManagedArrayElementAddress(numbers.Get(), 4, 4)), 9);
    EXPECT_EQ(reinterpret_cast<char*>(ManagedArrayElementAddress(numbers.Get(), 0, 4)) - reinterpret_cast<char*>(numbers.Get()),
              kManagedArrayDataOffset);

    ManagedArray* players = ManagedArrayNew(ManagedClassOf<TestPlayer>(), 3);
    ManagedObject* player = ManagedNew<TestPlayer>().Get();
    ManagedArraySetRef(players, 2, player);
    EXPECT_EQ(ManagedArrayGetRef(players, 2), player);
    EXPECT_EQ(ManagedArrayGetRef(players, 0), nullptr);

    ManagedArray* vectors = ManagedArrayNew(ManagedClassOf<TestVector>(), 2);
    static_cast<TestVector*>(ManagedArrayElementAddress(vectors, 1, 12))->y = 4.0f;
    EXPECT_EQ(static_cast<TestVector*>(vectors->Data())[1].y, 4.0f);

    // A negative length is refused with the overflow exception.
    ManagedObject* exception = nullptr;
    EXPECT_EQ(ManagedArrayNew(ManagedCorlib().int32, -1, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ManagedClassGetFullName(exception->m_Class), "System.OverflowException");
    EXPECT_EQ(ManagedArrayNew(ManagedCorlib().int32, 0)->m_Length, 0u);
    // A length whose byte size wraps, and an unsized element class, are refused.
    EXPECT_EQ(ManagedArrayNew(ManagedCorlib().int64, INT64_C(1) << 61), nullptr);
    EXPECT_EQ(ManagedArrayNew(ManagedCorlib().voidClass, 4), nullptr);

    // Script code indexing out of range raises IndexOutOfRangeException.
    ManagedObject* thrown = nullptr;
    try
    {
        (*numbers)[5] = 1;
    }
    catch (const ManagedThrownException& error)
    {
        thrown = error.GetException();
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(ManagedClassGetFullName(thrown->m_Class), "System.IndexOutOfRangeException");
}

TEST(ManagedBox, ValuesBoxAndUnboxByTheirClass)
{
    int32_t number = -7;
    ManagedObject* boxed = ManagedBox(ManagedCorlib().int32, &number);
    EXPECT_EQ(boxed->m_Class, ManagedCorlib().int32);
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(boxed)), -7);
    number = 3;
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(boxed)), -7);

    TestVector vector = {1, 2, 3};
    ManagedObject* boxedVector = ManagedBox(ManagedClassOf<TestVector>(), &vector);
    EXPECT_EQ(memcmp(ManagedUnbox(boxedVector), &vector, sizeof(vector)), 0);

    TestColor color = TestColor::Green;
    EXPECT_EQ(*static_cast<TestColor*>(ManagedUnbox(ManagedBox(ManagedClassOf<TestColor>(), &color))), TestColor::Green);

    // A reference-type class gives back the reference stored at the address.
    ManagedObject* player = ManagedNew<TestPlayer>().Get();
    EXPECT_EQ(ManagedBox(ManagedClassOf<TestPlayer>(), &player), player);
    EXPECT_EQ(ManagedUnbox(nullptr), nullptr);
    EXPECT_EQ(ManagedBox(nullptr, &number), nullptr);
}
}
