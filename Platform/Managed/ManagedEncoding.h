// Managed runtime: System.Text.Encoding of the class library, for the three encodings the web
// classes meet in response headers and forms: UTF-8, US-ASCII and ISO-8859-1.
#pragma once

#include "Platform/Managed/ManagedCollections.h"

namespace System
{
namespace Text
{
struct Encoding : ManagedObject
{
    static constexpr int32_t kUTF8 = 65001, kASCII = 20127, kLatin1 = 28591;
    int32_t m_CodePage = kUTF8;

    static Ref<Encoding> get_UTF8();
    static Ref<Encoding> get_ASCII();
    // Names match without regard to case; an unknown or null name raises System.ArgumentException.
    static Ref<Encoding> GetEncoding(Ref<String> name);
    // The IANA name: "utf-8", "us-ascii" or "iso-8859-1".
    Ref<String> get_WebName();
    int32_t get_CodePage() { return m_CodePage; }
    // Characters the encoding cannot hold become '?'; a null string raises System.ArgumentNullException.
    Ref<Array<uint8_t>> GetBytes(Ref<String> text);
    // Bytes the encoding does not define become U+FFFD (UTF-8) or '?' (ASCII).
    Ref<String> GetString(Ref<Array<uint8_t>> bytes);
    Ref<String> GetString(const uint8_t* bytes, size_t count);
};
}
}
