/*
 * Builds property-list values through static makers and turns JSON text into a tree of them. One
 * class holds each kind of value: m_Type says which fields count, and m_Text, m_Double and
 * m_Integer serve several kinds. A dictionary is two parallel vectors searched in order, so lookup
 * time grows with the entry count, and m_Keys and m_Values must stay the same length.
 * ShellValueFromJSON first has RapidJSON build a document, with its doubles passed through
 * ExactDoubles, and then Convert copies that document recursively into ShellValue objects.
 */
#include "Platform/Shell/ShellValue.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include <climits>

#include "Runtime/Foundation/Utilities/JsonNumber.h"

ShellValue ShellValue::Dictionary()
{
    ShellValue value;
    value.m_Type = kDictionary;
    return value;
}

ShellValue ShellValue::Array()
{
    ShellValue value;
    value.m_Type = kArray;
    return value;
}

ShellValue ShellValue::String(std::string text)
{
    ShellValue value;
    value.m_Type = kString;
    value.m_Text = std::move(text);
    return value;
}

ShellValue ShellValue::Data(std::string bytes)
{
    ShellValue value = String(std::move(bytes));
    value.m_Type = kData;
    return value;
}

ShellValue ShellValue::Date(double seconds)
{
    ShellValue value;
    value.m_Type = kDate;
    value.m_Double = seconds;
    return value;
}

// Keeps the number in both forms. The integer is cut toward zero (2.9 gives 2), and is 0 when the
// number lies outside 64 bits or is a NaN, which fails both comparisons. The upper test is strict
// because double(INT64_MAX) rounds up to 2^63, which int64_t cannot hold.
ShellValue ShellValue::Number(const std::string& encoding, double number)
{
    ShellValue value;
    value.m_Type = kNumber;
    value.m_Text = encoding;
    value.m_Double = number;
    value.m_Integer = number >= double(INT64_MIN) && number < double(INT64_MAX) ? int64_t(number) : 0;
    return value;
}

// The integer stays exact, while the double copy is rounded for magnitudes that need more than 53
// bits, so large values should be read with GetInteger.
ShellValue ShellValue::Integer(const std::string& encoding, int64_t number)
{
    ShellValue value;
    value.m_Type = kNumber;
    value.m_Text = encoding;
    value.m_Integer = number;
    value.m_Double = double(number);
    return value;
}

// Only string keys match; a data key with the same bytes is passed over. The pointer aims into
// m_Values, so a later Set that adds an entry may leave it dangling.
const ShellValue* ShellValue::Find(const std::string& key) const
{
    if (m_Type != kDictionary)
        return nullptr;
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i].m_Type == kString && m_Keys[i].m_Text == key)
            return &m_Values[i];
    return nullptr;
}

// An equal key keeps its place and only its value changes; a new key goes to the end of both
// vectors. The type is left as it is, and Find answers only for kDictionary, so start from
// Dictionary().
void ShellValue::Set(const ShellValue& key, ShellValue value)
{
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            m_Values[i] = std::move(value);
            return;
        }
    m_Keys.push_back(key);
    m_Values.push_back(std::move(value));
}

// Number encodings take part through m_Text, so an "i" 1 and a "q" 1 differ. Dictionaries compare
// in insertion order: the same entries added in another order are unequal.
bool ShellValue::operator==(const ShellValue& other) const
{
    return m_Type == other.m_Type && m_Text == other.m_Text && m_Double == other.m_Double &&
           m_Integer == other.m_Integer && m_Keys == other.m_Keys && m_Values == other.m_Values;
}

namespace
{
bool Convert(const rapidjson::Value& json, int depth, ShellValue& out, std::string& error)
{
    // The root is depth 0, so values at depth 32 still pass and one at 33 is refused. This also
    // bounds the recursion here, which the iterative parser does not do.
    if (depth > kMaxShellValueDepth)
    {
        error = "nested too deeply";
        return false;
    }
    if (json.IsObject())
    {
        out = ShellValue::Dictionary();
        for (auto member = json.MemberBegin(); member != json.MemberEnd(); ++member)
        {
            ShellValue element;
            if (!Convert(member->value, depth + 1, element, error))
                return false;
            // The explicit length keeps names that contain a zero character whole. A repeated name
            // replaces the earlier value: {"a":1,"a":2} ends as one entry holding 2.
            out.Set(std::string(member->name.GetString(), member->name.GetStringLength()), std::move(element));
        }
    }
    else if (json.IsArray())
    {
        out = ShellValue::Array();
        for (const rapidjson::Value& item : json.GetArray())
        {
            ShellValue element;
            if (!Convert(item, depth + 1, element, error))
                return false;
            out.Append(std::move(element));
        }
    }
    else if (json.IsString())
        out = ShellValue::String(std::string(json.GetString(), json.GetStringLength()));
    else if (json.IsBool())
        out = ShellValue::Bool(json.GetBool());
    else if (json.IsInt())
        out = ShellValue::Integer("i", json.GetInt());
    else if (json.IsInt64())
        out = ShellValue::Integer("q", json.GetInt64());
    else if (json.IsNumber())
        out = ShellValue::Number("d", json.GetDouble());
    else
        out = ShellValue();
    return true;
}

// The document's own handler, with each double taken from the number's text.
struct ExactDoubles
{
    rapidjson::Document& document;
    const char* text;
    const rapidjson::MemoryStream& stream;

    bool Null() { return document.Null(); }
    bool Bool(bool b) { return document.Bool(b); }
    bool Int(int i) { return document.Int(i); }
    bool Uint(unsigned u) { return document.Uint(u); }
    bool Int64(int64_t i) { return document.Int64(i); }
    bool Uint64(uint64_t u) { return document.Uint64(u); }
    // The reader reports a number as soon as it has consumed it, so stream.Tell() is the offset
    // just past its last character.
    bool Double(double d) { return document.Double(ExactJsonNumber(text, text + stream.Tell(), d)); }
    bool RawNumber(const char* s, rapidjson::SizeType length, bool copy) { return document.RawNumber(s, length, copy); }
    bool String(const char* s, rapidjson::SizeType length, bool copy) { return document.String(s, length, copy); }
    bool StartObject() { return document.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType length, bool copy) { return document.Key(s, length, copy); }
    bool EndObject(rapidjson::SizeType members) { return document.EndObject(members); }
    bool StartArray() { return document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return document.EndArray(elements); }
};
} // namespace

bool ShellValueFromJSON(const char* text, size_t size, ShellValue& value, std::string& error)
{
    value = ShellValue();
    rapidjson::Document document;
    // The lambda must work on the json and length it is handed, not on the outer text, because
    // ExactDoubles adds stream offsets to that same pointer.
    const rapidjson::ParseErrorCode code = ParseJsonTakingEveryNumber(text, size, [&](const char* json, size_t length) {
        rapidjson::MemoryStream bytes(json, length);
        // Past a byte order mark, as the document's own parse reads.
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
        rapidjson::Reader reader;
        auto generate = [&](rapidjson::Document& handler) {
            ExactDoubles exact{handler, json, bytes};
            // Iterative parsing: the depth of outside text never reaches the stack.
            return !reader.Parse<rapidjson::kParseIterativeFlag>(stream, exact).IsError();
        };
        // Populate takes over the parsed root only when generate returns true, so the error code
        // has to be read from the reader afterwards.
        document.Populate(generate);
        return reader.GetParseErrorCode();
    });
    if (code != rapidjson::kParseErrorNone)
    {
        error = std::string("bad JSON: ") + rapidjson::GetParseError_En(code);
        return false;
    }
    // Converting into a local leaves value null on failure, never half filled.
    ShellValue parsed;
    if (!Convert(document, 0, parsed, error))
        return false;
    value = std::move(parsed);
    return true;
}
