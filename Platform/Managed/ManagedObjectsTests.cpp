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

TEST(ManagedString, IllFormedInputIsHandledLeniently)
{
    // Each bad sequence from UTF-8 becomes one U+FFFD and decoding goes on.
    struct Case
    {
        const char* utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},              // stray continuation byte
        {"a\xC3z", u"a\uFFFDz"},              // lead byte without its continuation
        {"a\xC0\xAFz", u"a\uFFFD\uFFFDz"},    // overlong form: C0 is never a lead byte
        {"a\xE0\x80\xAFz", u"a\uFFFDz"},      // overlong three-byte form
        {"a\xF5\x80z", u"a\uFFFD\uFFFDz"},    // beyond U+10FFFF
        {"a\xF0\x9F\x8F", u"a\uFFFD"},        // truncated at the end
        {"\xED\xA0\x80", u"\xD800"},          // an encoded surrogate passes through
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.utf8);
        EXPECT_EQ(Units(ManagedStringNew(test.utf8)), test.units);
    }

    // To UTF-8: a lone surrogate inside the text is encoded as it stands; a high surrogate
    // at the very end is a truncated pair, which fails and gives an empty text.
    const char16_t loneLow[] = {u'a', 0xDC00, u'b'};
    EngineString text;
    EXPECT_TRUE(ManagedStringToUTF8(ManagedStringNewUTF16(loneLow, 3), text));
    EXPECT_EQ(text, "a\xED\xB0\x80"
                    "b");
    const char16_t loneHigh[] = {u'a', 0xD800, u'b'};
    EXPECT_TRUE(ManagedStringToUTF8(ManagedStringNewUTF16(loneHigh, 3), text));
    EXPECT_EQ(text, "a\xED\xA0\x80"
                    "b");
    const char16_t highAtEnd[] = {u'a', 0xD83C};
    EXPECT_FALSE(ManagedStringToUTF8(ManagedStringNewUTF16(highAtEnd, 2), text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(ManagedStringToCpp(ManagedStringNewUTF16(highAtEnd, 2)), "");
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
