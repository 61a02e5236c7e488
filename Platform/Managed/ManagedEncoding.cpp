// Managed runtime: System.Text.Encoding.
#include "Platform/Managed/ManagedEncoding.h"

#include <strings.h>

#include <string>

namespace System
{
namespace Text
{
namespace
{
// Converts between managed UTF-16 strings and byte arrays for three encodings, told apart by the
// code page number alone. Objects come from Make, through the getters or a name lookup, and the
// conversions branch on m_CodePage: UTF-8 goes through the runtime's string converters, while
// ASCII and Latin-1 map one UTF-16 unit to one byte. The registration at the end exposes the
// methods to scripts.
struct Known
{
    const char* name;
    int32_t codePage;
};
const Known kKnownNames[] = {
    {"utf-8", Encoding::kUTF8},        {"utf8", Encoding::kUTF8},          {"us-ascii", Encoding::kASCII},
    {"ascii", Encoding::kASCII},       {"iso-8859-1", Encoding::kLatin1},  {"iso8859-1", Encoding::kLatin1},
    {"iso_8859-1", Encoding::kLatin1}, {"latin1", Encoding::kLatin1},      {"l1", Encoding::kLatin1},
};

// Each call makes a new object, so two UTF-8 encodings are different references; compare their
// code pages instead.
Ref<Encoding> Make(int32_t codePage)
{
    Ref<Encoding> encoding = ManagedNew<Encoding>();
    encoding->m_CodePage = codePage;
    return encoding;
}
}

Ref<Encoding> Encoding::get_UTF8() { return Make(kUTF8); }
Ref<Encoding> Encoding::get_ASCII() { return Make(kASCII); }

Ref<Encoding> Encoding::GetEncoding(Ref<String> name)
{
    if (!name)
        ManagedRaiseFormat("System", "ArgumentNullException", "%s", "Value cannot be null.\nParameter name: name");
    EngineString text = ManagedStringToCpp(name.Get());
    for (const Known& known : kKnownNames)
        if (strcasecmp(known.name, text.c_str()) == 0)
            return Make(known.codePage);
    // The raise does not return, which is why no value follows it.
    ManagedRaiseArgument(("'" + std::string(text.c_str()) + "' is not a supported encoding name.").c_str());
}

Ref<String> Encoding::get_WebName()
{
    // Any code page other than ASCII and Latin-1 is named as UTF-8.
    return ManagedStringNew(m_CodePage == kASCII ? "us-ascii" : m_CodePage == kLatin1 ? "iso-8859-1" : "utf-8");
}

Ref<Array<uint8_t>> Encoding::GetBytes(Ref<String> text)
{
    if (!text)
        ManagedRaiseFormat("System", "ArgumentNullException", "%s", "Value cannot be null.\nParameter name: s");
    if (m_CodePage == kUTF8)
    {
        EngineString utf8;
        ManagedStringToUTF8(text.Get(), utf8);
        Ref<Array<uint8_t>> bytes = Array<uint8_t>::New(int64_t(utf8.size()));
        if (!utf8.empty())
            memcpy(bytes->Elements(), utf8.data(), utf8.size());
        return bytes;
    }
    // The highest unit each encoding holds. U+00E9 becomes '?' in ASCII but the byte 0xE9 in
    // Latin-1; U+20AC becomes '?' in both.
    const char16_t limit = m_CodePage == kASCII ? 0x7F : 0xFF;
    const int32_t length = text->m_Length;
    Ref<Array<uint8_t>> bytes = Array<uint8_t>::New(length);
    const char16_t* chars = text->Chars();
    uint8_t* out = bytes->Elements();
    // Works on units, not characters, so the output is as long as the string and a surrogate pair
    // gives two '?'.
    for (int32_t i = 0; i < length; ++i)
        out[i] = chars[i] <= limit ? uint8_t(chars[i]) : uint8_t('?');
    return bytes;
}

Ref<String> Encoding::GetString(Ref<Array<uint8_t>> bytes)
{
    if (!bytes)
        ManagedRaiseFormat("System", "ArgumentNullException", "%s", "Value cannot be null.\nParameter name: bytes");
    return GetString(bytes->Elements(), size_t(bytes->get_Length()));
}

Ref<String> Encoding::GetString(const uint8_t* bytes, size_t count)
{
    if (m_CodePage == kUTF8)
        return ManagedStringNewReplacing(reinterpret_cast<const char*>(bytes), count);
    std::u16string units(count, u'\0');
    // Latin-1 bytes equal the first 256 code points, so 0xE9 widens to U+00E9 unchanged; in ASCII
    // the same byte is above 0x7F and becomes '?'.
    for (size_t i = 0; i < count; ++i)
        units[i] = m_CodePage == kASCII && bytes[i] > 0x7F ? u'?' : char16_t(bytes[i]);
    return ManagedStringNewUTF16(units.data(), int32_t(units.size()));
}

namespace
{
ManagedClassRegistration<Encoding> s_EncodingRegistration(kManagedCorlibImageName, "System.Text", "Encoding",
                                                          [](ManagedClassBuilder<Encoding>& c) {
    // GetString is overloaded, so the cast on its entry picks the array version; the pointer and
    // count version is for C++ callers only.
    c.Field("codePage", &Encoding::m_CodePage, kManagedFieldPrivate)
        .Method("get_UTF8", &Encoding::get_UTF8)
        .Method("get_ASCII", &Encoding::get_ASCII)
        .Method("GetEncoding", &Encoding::GetEncoding)
        .Method("get_WebName", &Encoding::get_WebName)
        .Method("get_CodePage", &Encoding::get_CodePage)
        .Method("GetBytes", &Encoding::GetBytes)
        .Method("GetString", static_cast<Ref<String> (Encoding::*)(Ref<Array<uint8_t>>)>(&Encoding::GetString));
});
}
}
}

// Does nothing when run; a reference to it makes the linker take this object file, and the
// registration with it, from a static library.
void ManagedLinkEncodingClasses() {}
