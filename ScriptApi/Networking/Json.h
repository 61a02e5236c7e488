// Script API: the script layer's one JSON reader and writer, over RapidJSON. Objects read as
// Dictionary<string, object> in the text's order (a repeated key keeps its first place and last
// value), arrays as List<object>, whole numbers that fit as boxed 64-bit integers, other numbers
// as boxed doubles (the nearest double, however it is spelled; a number beyond the largest double
// reads as the largest, one below the smallest as zero, each with its sign), and true/false as
// boxed bools.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
namespace Json
{
using JsonObject = System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<ManagedObject>>;
using JsonList = System::Collections::Generic::List<Ref<ManagedObject>>;

// Deeper nesting is refused as malformed text.
constexpr int kMaxDepth = 64;

// False for text that is no JSON (or nests too deeply); value is then null. With exactUnsigned,
// whole numbers beyond the signed range read as boxed unsigned 64-bit integers rather than
// doubles (identifiers that must keep every digit).
bool TryDeserialize(const char* utf8, size_t size, Ref<ManagedObject>& value, bool exactUnsigned = false);
bool TryDeserialize(Ref<ManagedString> text, Ref<ManagedObject>& value, bool exactUnsigned = false);
// Null for text that is no JSON.
Ref<ManagedObject> Deserialize(Ref<ManagedString> text, bool exactUnsigned = false);

// Strings, bools, the integer types, float, double and char as themselves, dictionaries with
// string keys and lists as objects and arrays; anything else as its text form. Nesting past
// kMaxDepth is written as null, so a cycle ends.
std::string Serialize(Ref<ManagedObject> value);
Ref<ManagedString> SerializeToString(Ref<ManagedObject> value);
// The byte count of Serialize's text, without keeping the text.
size_t SerializedLength(Ref<ManagedObject> value);

// A streaming writer over a buffer kept per thread and emptied for each writer, so a text costs
// no allocation once the buffer has grown. A writer made while another is alive on the thread
// (a value's ToString writing JSON) gets a buffer of its own.
class TextWriter
{
public:
    using Writer = rapidjson::Writer<rapidjson::StringBuffer>;
    TextWriter();
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    Writer& Raw() { return *m_Writer; }
    // A value as Serialize writes it, nested depth levels down.
    void Value(ManagedObject* value, int depth = 0);
    // A string value (or key) as Serialize writes a managed string.
    void Text(const ManagedString* text);
    const char* Data() const { return m_Buffer->GetString(); }
    size_t Size() const { return m_Buffer->GetSize(); }
    Ref<ManagedString> ToManagedString() const;

    struct Scratch;

private:
    Scratch* m_Scratch;
    bool m_Shared;
    rapidjson::StringBuffer* m_Buffer;
    Writer* m_Writer;
};

// Boxing helpers for building values.
Ref<ManagedObject> BoxLong(int64_t value);
Ref<ManagedObject> BoxDouble(double value);
Ref<ManagedObject> BoxBool(bool value);
}
}
