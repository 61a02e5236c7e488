// Script API: the JSON reader and writer over RapidJSON's SAX reader and writer.
#include "ScriptApi/Networking/Json.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <limits>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Utilities/JsonNumber.h"
#include "Runtime/Foundation/Utilities/UTFConversion.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace Json
{
namespace
{
// Builds the tree with an explicit stack: the reader runs iteratively, so no text chooses the
// native stack's depth.
struct TreeBuilder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder>
{
    // One open container. Exactly one of the two references is set, and Put tells objects from
    // lists by testing list.
    struct Frame
    {
        Ref<JsonObject> object;
        Ref<JsonList> list;
    };
    // The frames' containers stay reachable from root; the one key awaiting its value lives in
    // this object, on the stack, because the collector does not scan the vector's heap block.
    std::vector<Frame> stack;
    // Set by the first value to arrive. Containers are attached to their parent when they open,
    // not when they close, so everything built so far hangs from here.
    Ref<ManagedObject> root;
    Ref<ManagedString> key;
    // Decides how integers above the signed 64-bit maximum are boxed.
    bool exactUnsigned = false;
    // The text and the reader's place in it, for each double's exact value.
    const char* text = nullptr;
    const rapidjson::MemoryStream* stream = nullptr;

    // Places each value where the stack says it belongs. For {"a":[1]} the object becomes root,
    // "a" waits in key, the list is stored under "a" and pushed, and 1 is then appended to the
    // list.
    bool Put(Ref<ManagedObject> value)
    {
        if (stack.empty())
        {
            root = value;
            return true;
        }
        Frame& top = stack.back();
        if (top.list)
            top.list->Add(value);
        else
        {
            top.object->set_Item(key, value);
            key = nullptr;
        }
        return true;
    }
    bool Null() { return Put(nullptr); }
    bool Bool(bool b) { return Put(BoxBool(b)); }
    // Every integer that fits is widened to a signed 64-bit box, so callers meet one integer type
    // whatever the number's size.
    bool Int(int i) { return Put(BoxLong(i)); }
    bool Uint(unsigned u) { return Put(BoxLong(u)); }
    bool Int64(int64_t i) { return Put(BoxLong(i)); }
    bool Uint64(uint64_t u)
    {
        // 9223372036854775807 still fits the signed box; 9223372036854775808 becomes a uint64 if
        // exactUnsigned is set and otherwise a double, which may round.
        if (u > uint64_t(std::numeric_limits<int64_t>::max()))
            return Put(exactUnsigned ? ManagedBox(ManagedCorlib().uint64, &u) : BoxDouble(double(u)));
        return Put(BoxLong(int64_t(u)));
    }
    // Tell() is an offset into the text being read, so text and stream must refer to the same
    // buffer.
    bool Double(double d) { return Put(BoxDouble(ExactJsonNumber(text, text + stream->Tell(), d))); }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return Put(ManagedStringNewUTF8(text, length));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        key = ManagedStringNewUTF8(text, length);
        return true;
    }
    bool Open(Frame frame)
    {
        // Tested before pushing: with kMaxDepth containers open, one more returns false, which
        // makes the reader stop and the whole parse fail.
        if (int(stack.size()) >= kMaxDepth)
            return false;
        // Must come before the push, or the new container would be the top frame and be stored
        // inside itself.
        Put(frame.object ? Ref<ManagedObject>(frame.object.Get()) : Ref<ManagedObject>(frame.list.Get()));
        stack.push_back(frame);
        return true;
    }
    bool StartObject() { return Open(Frame{ManagedNew<JsonObject>(), nullptr}); }
    bool StartArray() { return Open(Frame{nullptr, ManagedNew<JsonList>()}); }
    bool EndObject(rapidjson::SizeType)
    {
        stack.pop_back();
        return true;
    }
    bool EndArray(rapidjson::SizeType)
    {
        stack.pop_back();
        return true;
    }
};

using Writer = TextWriter::Writer;

// UTF-16 units as ManagedStringToUTF8 converts them: every byte the converter wrote, also of a
// text it refuses, through a stack buffer for the common short text.
void WriteUnits(Writer& writer, const char16_t* units, size_t count)
{
    char small[512];
    std::unique_ptr<char[]> large;
    char* bytes = small;
    // Reserves four bytes per unit, so up to 128 units fit the 512-byte stack buffer and 129 go to
    // the heap.
    if (count * 4 > sizeof small)
    {
        large.reset(new char[count * 4]);
        bytes = large.get();
    }
    size_t written = 0;
    if (count)
        Utf16ToUtf8(reinterpret_cast<const uint16_t*>(units), count, bytes, written);
    writer.String(bytes, rapidjson::SizeType(written));
}

// Chooses the JSON form from the value's exact class and recurses into the two container classes,
// one level deeper each time.
void Write(TextWriter& out, ManagedObject* value, int depth)
{
    Writer& writer = out.Raw();
    // Past the limit a value is replaced by null, not reported. This also bounds the recursion
    // when a container holds itself.
    if (!value || depth > kMaxDepth)
    {
        writer.Null();
        return;
    }
    const ManagedCorlibClasses& c = ManagedCorlib();
    ManagedClass* klass = value->m_Class;
    // A string is not a boxed value, so it has no payload to unbox.
    void* data = klass == c.string ? nullptr : ManagedUnbox(value);
    if (klass == c.string)
        out.Text(static_cast<ManagedString*>(value));
    else if (klass == c.boolean)
        writer.Bool(*static_cast<uint8_t*>(data) != 0);
    else if (klass == c.sbyte)
        writer.Int(*static_cast<int8_t*>(data));
    else if (klass == c.byte)
        writer.Uint(*static_cast<uint8_t*>(data));
    else if (klass == c.int16)
        writer.Int(*static_cast<int16_t*>(data));
    else if (klass == c.uint16)
        writer.Uint(*static_cast<uint16_t*>(data));
    else if (klass == c.int32)
        writer.Int(*static_cast<int32_t*>(data));
    else if (klass == c.uint32)
        writer.Uint(*static_cast<uint32_t*>(data));
    else if (klass == c.int64)
        writer.Int64(*static_cast<int64_t*>(data));
    else if (klass == c.uint64)
        writer.Uint64(*static_cast<uint64_t*>(data));
    else if (klass == c.single || klass == c.doubleClass)
    {
        // A float is widened first, so 0.1f is written with a double's digits, as
        // 0.10000000149011612.
        const double number = klass == c.single ? double(*static_cast<float*>(data)) : *static_cast<double*>(data);
        // JSON has no infinities or NaN.
        if (number != number || number == std::numeric_limits<double>::infinity() || number == -std::numeric_limits<double>::infinity())
            writer.Null();
        else
            writer.Double(number);
    }
    else if (klass == c.charClass)
        WriteUnits(writer, static_cast<const char16_t*>(data), 1);
    else if (klass == JsonObject::ManagedClassStatic())
    {
        writer.StartObject();
        // Keys are written as ordinary strings; the writer tells a key from a value by its
        // position, so the two must strictly alternate.
        static_cast<JsonObject*>(value)->ForEach([&](const Ref<ManagedString>& key, const Ref<ManagedObject>& item) {
            out.Text(key.Get());
            Write(out, item.Get(), depth + 1);
        });
        writer.EndObject();
    }
    else if (klass == JsonList::ManagedClassStatic())
    {
        JsonList* list = static_cast<JsonList*>(value);
        writer.StartArray();
        for (int32_t i = 0; i < list->get_Count(); ++i)
            Write(out, (*list)[i].Get(), depth + 1);
        writer.EndArray();
    }
    else
    {
        // Every other class is written as the string its ToString returns, and a null result
        // becomes an empty string.
        static ManagedVirtualCall<Ref<ManagedString>()> s_ToString("ToString");
        Ref<ManagedString> text = s_ToString(Ref<ManagedObject>(value));
        out.Text(text.Get());
    }
}

// A text this long leaves the thread's buffer at its size; the buffer is given back instead.
constexpr size_t kKeptBufferBytes = 64 * 1024;
}

// The writer is constructed on the buffer, so the buffer must stay declared before it.
struct TextWriter::Scratch
{
    rapidjson::StringBuffer buffer;
    Writer writer{buffer};
    bool inUse = false;
};

namespace
{
thread_local TextWriter::Scratch t_Scratch;
}

TextWriter::TextWriter()
{
    // The thread's scratch serves one writer at a time. If a ToString called during serialising
    // starts another writer, that one finds it in use and gets its own from the heap, leaving the
    // outer text untouched.
    m_Shared = !t_Scratch.inUse;
    m_Scratch = m_Shared ? &t_Scratch : new Scratch;
    m_Scratch->inUse = true;
    m_Scratch->buffer.Clear();
    // Drops any nesting state left by the previous text, which may have ended half-written.
    m_Scratch->writer.Reset(m_Scratch->buffer);
    m_Buffer = &m_Scratch->buffer;
    m_Writer = &m_Scratch->writer;
}

TextWriter::~TextWriter()
{
    if (!m_Shared)
    {
        delete m_Scratch;
        return;
    }
    if (m_Buffer->GetSize() > kKeptBufferBytes)
    {
        // Emptied first, because shrinking keeps whatever the buffer still contains.
        m_Buffer->Clear();
        m_Buffer->ShrinkToFit();
    }
    // Released last, once the buffer is done with. A shared writer points into thread-local
    // storage, so it must not outlive its thread.
    m_Scratch->inUse = false;
}

void TextWriter::Value(ManagedObject* value, int depth) { Write(*this, value, depth); }

void TextWriter::Text(const ManagedString* text)
{
    // A null string becomes "", whereas a null value passed to Write becomes the literal null.
    if (!text)
        m_Writer->String("", 0);
    else
        WriteUnits(*m_Writer, text->Chars(), size_t(text->m_Length));
}

Ref<ManagedString> TextWriter::ToManagedString() const { return ManagedStringNewUTF8(Data(), Size()); }

Ref<ManagedObject> BoxLong(int64_t value) { return ManagedBox(ManagedCorlib().int64, &value); }
Ref<ManagedObject> BoxDouble(double value) { return ManagedBox(ManagedCorlib().doubleClass, &value); }
Ref<ManagedObject> BoxBool(bool value)
{
    // Write reads a boolean's payload back as one byte, so one byte is boxed.
    const uint8_t flag = value;
    return ManagedBox(ManagedCorlib().boolean, &flag);
}

// Returns false with value null on failure. The text null is a success that also yields null, so
// only the return value separates the two.
bool TryDeserialize(const char* utf8, size_t size, Ref<ManagedObject>& value, bool exactUnsigned)
{
    value = nullptr;
    const rapidjson::ParseErrorCode error = ParseJsonTakingEveryNumber(utf8, size, [&](const char* text, size_t length) {
        rapidjson::Reader reader;
        rapidjson::MemoryStream stream(text, length);
        TreeBuilder builder;
        builder.exactUnsigned = exactUnsigned;
        builder.text = text;
        builder.stream = &stream;
        // Doubles come from their text (ExactJsonNumber), not from the full-precision conversion.
        constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;
        // The parse stops after the first complete value, so "1 2" passes here and is refused by
        // the loop below when it reaches the 2.
        if (reader.Parse<kFlags>(stream, builder).IsError())
            return reader.GetParseErrorCode();
        // Only white space may follow the value.
        for (size_t at = stream.Tell(); at < length; ++at)
            if (text[at] != ' ' && text[at] != '\t' && text[at] != '\n' && text[at] != '\r')
                return rapidjson::kParseErrorDocumentRootNotSingular;
        // Assigned only after both checks, so a rejected text never hands out a partial tree.
        value = builder.root;
        return rapidjson::kParseErrorNone;
    });
    return error == rapidjson::kParseErrorNone;
}

bool TryDeserialize(Ref<ManagedString> text, Ref<ManagedObject>& value, bool exactUnsigned)
{
    if (!text)
    {
        value = nullptr;
        return false;
    }
    EngineString utf8;
    ManagedStringToUTF8(text.Get(), utf8);
    return TryDeserialize(utf8.data(), utf8.size(), value, exactUnsigned);
}

Ref<ManagedObject> Deserialize(Ref<ManagedString> text, bool exactUnsigned)
{
    // Malformed text and a literal null both come back as null; use TryDeserialize where the
    // difference matters.
    Ref<ManagedObject> value;
    TryDeserialize(text, value, exactUnsigned);
    return value;
}

std::string Serialize(Ref<ManagedObject> value)
{
    TextWriter out;
    out.Value(value.Get());
    // Copies the bytes out before the destructor gives the scratch buffer back for reuse.
    return std::string(out.Data(), out.Size());
}

Ref<ManagedString> SerializeToString(Ref<ManagedObject> value)
{
    TextWriter out;
    out.Value(value.Get());
    return out.ToManagedString();
}

size_t SerializedLength(Ref<ManagedObject> value)
{
    TextWriter out;
    out.Value(value.Get());
    // Counts bytes of the JSON text, not characters: a null value gives 4. The text is still
    // produced in full to measure it.
    return out.Size();
}
}
}

VELTO_SCRIPT_API_UNIT(Json)
