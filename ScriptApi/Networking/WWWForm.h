// Script API: VeltoEngine.WWWForm (the body and content type of a POST: url-encoded without
// files, multipart/form-data with them) and VeltoEngine.WWWTranscoder (URL and quoted-printable
// byte encoders, and their decoders).
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Managed/ManagedEncoding.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
using ByteArray = System::Array<uint8_t>;

struct WWWTranscoder : ManagedObject
{
    // The encoder behind both encodings: a space becomes the space byte, bytes 33-126 outside
    // forbidden stay, any other byte becomes escape and two hex digits (upper case when asked).
    static Ref<ByteArray> EncodeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t space, Ref<ByteArray> forbidden, bool upper);
    static Ref<ByteArray> UrlEncodeBytes(Ref<ByteArray> input);
    static Ref<ManagedString> QuotedPrintableEncode(Ref<ManagedString> text, Ref<System::Text::Encoding> encoding);
    static bool IsSevenBitClean(Ref<ManagedString> text, Ref<System::Text::Encoding> encoding);
    // The way back: escape and two hex digits give the byte, the space byte a space; a broken
    // escape stays as it stands. Quoted-printable also drops soft line breaks ("=" CRLF).
    static Ref<ByteArray> URLDecode(Ref<ByteArray> input);
    static Ref<ByteArray> QPDecode(Ref<ByteArray> input);

    static Ref<ByteArray> s_UrlForbidden;
    static Ref<ByteArray> s_QpForbidden;

    // The native core, appending to out.
    struct Table
    {
        bool forbidden[256];
    };
    static const Table& UrlTable();
    static const Table& QpTable();
    static void Encode(const uint8_t* input, size_t count, uint8_t escape, uint8_t space, const Table& table, bool upper,
                       std::vector<uint8_t>& out);
    static void Decode(const uint8_t* input, size_t count, uint8_t escape, uint8_t space, bool softBreaks, std::vector<uint8_t>& out);
};

struct WWWForm : ManagedObject
{
    template<typename T>
    using List = System::Collections::Generic::List<T>;

    Ref<List<Ref<ByteArray>>> formData;
    Ref<List<Ref<ManagedString>>> fieldNames;
    Ref<List<Ref<ManagedString>>> fileNames;
    Ref<List<Ref<ManagedString>>> types;
    Ref<ByteArray> boundary;
    bool containsFiles = false;

    // Draws the 40-byte boundary from the engine's shared generator.
    WWWForm();

    // A null encoding is UTF-8.
    void AddFieldText(Ref<ManagedString> name, Ref<ManagedString> value, Ref<System::Text::Encoding> encoding = nullptr);
    void AddFieldInt(Ref<ManagedString> name, int32_t value);
    // A null file name or media type is chosen from the data (PNG or generic binary).
    void AddFile(Ref<ManagedString> name, Ref<ByteArray> bytes, Ref<ManagedString> fileName = nullptr,
                 Ref<ManagedString> mediaType = nullptr);
    // A new dictionary on every call: the one content-type header.
    Ref<System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<ManagedString>>> BuildHeaders();
    Ref<ByteArray> BuildBody();

    // The body into a native buffer (the script property copies it out once).
    void BuildBody(std::vector<uint8_t>& out);
    Ref<ManagedString> ContentType();
};
}
