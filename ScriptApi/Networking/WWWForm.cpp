// Script API: VeltoEngine.WWWForm and VeltoEngine.WWWTranscoder.
#include "ScriptApi/Networking/WWWForm.h"

#include <cstring>
#include <string>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
using System::Text::Encoding;
using HeaderDictionary = System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<ManagedString>>;

namespace
{
// Indexed by half a byte, 0 to 15. Form bodies use the lower-case digits (%c3) and encoded names
// the upper-case ones (=C3).
const char kUpperHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";
// Everything printable but the unreserved marks of RFC 3986 (the space is handled apart).
const char kUrlForbidden[] = "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}";
// Q encoding keeps letters, digits and "!*+-/" only (RFC 2047, 5 (3)); the rest is escaped,
// the double quote and backslash too, since names stand inside a quoted parameter.
const char kQpForbidden[] = "\"#$%&'(),.:;<=>?@[\\]^_`{|}~";

// Turns the list into a lookup by byte value, so Encode needs one array read per byte. The cast to
// uint8_t keeps the index from going negative where char is signed.
WWWTranscoder::Table MakeTable(const char* forbidden)
{
    WWWTranscoder::Table table = {};
    for (const char* c = forbidden; *c; ++c)
        table.forbidden[uint8_t(*c)] = true;
    return table;
}

Ref<ByteArray> ToArray(const std::vector<uint8_t>& bytes)
{
    Ref<ByteArray> array = ByteArray::New(int64_t(bytes.size()));
    if (!bytes.empty())
        memcpy(array->Elements(), bytes.data(), bytes.size());
    return array;
}

Ref<ByteArray> ToArray(const char* text)
{
    std::vector<uint8_t> bytes(text, text + strlen(text));
    return ToArray(bytes);
}

// The const char* version stops at the first zero byte. The other two go by length, so zero bytes
// inside a name or a file are kept.
void Append(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + strlen(text)); }
void Append(std::vector<uint8_t>& out, const EngineString& text) { out.insert(out.end(), text.data(), text.data() + text.size()); }
// A null array adds nothing, so a file part without data still gets its headers and then an empty
// body.
void Append(std::vector<uint8_t>& out, const Ref<ByteArray>& bytes)
{
    if (bytes && bytes->get_Length() > 0)
        out.insert(out.end(), bytes->Elements(), bytes->Elements() + bytes->get_Length());
}

// Accepts both cases, and gives -1 for anything that is no hex digit, which is how Decode
// recognises a broken escape.
int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

EngineString Utf8(const Ref<ManagedString>& text)
{
    EngineString out;
    ManagedStringToUTF8(text.Get(), out);
    return out;
}

// The cast matters where char is signed: byte 0xC3 would compare as -61 rather than 195. Carriage
// return (13) and line feed (10) are below 32, so a name holding a line break fails here and is
// encoded by AppendName.
bool SevenBitClean(const EngineString& bytes)
{
    for (char c : bytes)
        if (uint8_t(c) < 32 || uint8_t(c) > 126)
            return false;
    return true;
}

// Names go into a quoted parameter as they are only when nothing in them can end the quote,
// the line or be read as an encoded word.
void AppendName(std::vector<uint8_t>& out, const Ref<ManagedString>& name)
{
    const EngineString bytes = Utf8(name);
    const std::string text(bytes.c_str(), bytes.size());
    if (SevenBitClean(bytes) && text.find("=?") == std::string::npos && text.find_first_of("\"\\") == std::string::npos)
    {
        Append(out, bytes);
        return;
    }
    // The name a=?b is printable but contains "=?", so it is written as =?utf-8?Q?a=3D=3Fb?=.
    // QpTable forbids "=", "?" and "_", which keeps the name from closing the encoded word early
    // and keeps a real underscore (=5F) apart from the one that stands for a space.
    Append(out, "=?utf-8?Q?");
    WWWTranscoder::Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), '=', '_', WWWTranscoder::QpTable(), true, out);
    Append(out, "?=");
}

// The length test comes first so that memcmp stays within the array. It asks for more than 8
// bytes, so a bare signature with nothing after it does not count as a PNG.
bool IsPng(const Ref<ByteArray>& bytes)
{
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    return bytes && bytes->get_Length() > 8 && memcmp(bytes->Elements(), kSignature, 8) == 0;
}
}

// Script-side copies of the two lists, filled by the static constructor in the registration below.
// The encoders here read the native tables instead, so both must be built from the same strings to
// agree.
Ref<ByteArray> WWWTranscoder::s_UrlForbidden;
Ref<ByteArray> WWWTranscoder::s_QpForbidden;

// Built on the first call and shared afterwards, so it does not depend on the order in which
// static objects are initialised.
const WWWTranscoder::Table& WWWTranscoder::UrlTable()
{
    static const Table table = MakeTable(kUrlForbidden);
    return table;
}

const WWWTranscoder::Table& WWWTranscoder::QpTable()
{
    static const Table table = MakeTable(kQpForbidden);
    return table;
}

// The space is tested first, so it becomes the space byte even if the table forbids it. Bytes
// below 32 and above 126 are escaped whatever the table says. For "c&d" the "&" is 0x26, which
// gives digits 2 and 6 and the result c%26d.
void WWWTranscoder::Encode(const uint8_t* input, size_t count, uint8_t escape, uint8_t space, const Table& table, bool upper,
                           std::vector<uint8_t>& out)
{
    const char* hex = upper ? kUpperHex : kLowerHex;
    const size_t start = out.size();
    // Worst case three bytes each; trimmed once at the end.
    out.resize(start + count * 3);
    // Taken after the resize, which may move the buffer. Earlier content up to start is left
    // alone, as BuildBody encodes many pieces into one vector.
    uint8_t* write = out.data() + start;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t b = input[i];
        if (b == 32)
            *write++ = space;
        else if (b > 32 && b < 127 && !table.forbidden[b])
            *write++ = b;
        else
        {
            write[0] = escape;
            write[1] = uint8_t(hex[b >> 4]);
            write[2] = uint8_t(hex[b & 15]);
            write += 3;
        }
    }
    // The length is counted from the start of the buffer, so it includes what was there before.
    // For "c&d" the buffer grew by 9 bytes, 5 were written and the last 4 go.
    out.resize(size_t(write - out.data()));
}

// Does not fail on any input. The checks of i + 2 against count keep both lookaheads inside the
// input. In "%zz%4" neither "%" has two hex digits after it, so each is copied alone and the
// following characters are read in turn, which loses nothing.
void WWWTranscoder::Decode(const uint8_t* input, size_t count, uint8_t escape, uint8_t space, bool softBreaks, std::vector<uint8_t>& out)
{
    out.reserve(out.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t b = input[i];
        if (b == space)
            out.push_back(' ');
        else if (b != escape)
            out.push_back(b);
        else if (softBreaks && i + 2 < count && input[i + 1] == '\r' && input[i + 2] == '\n')
            i += 2;
        else if (i + 2 < count && HexValue(input[i + 1]) >= 0 && HexValue(input[i + 2]) >= 0)
        {
            // For "%26" this is 2 * 16 + 6 = 38, the "&". Skipping 2 here and 1 in the loop header
            // consumes the three bytes.
            out.push_back(uint8_t(HexValue(input[i + 1]) * 16 + HexValue(input[i + 2])));
            i += 2;
        }
        else
            out.push_back(b);
    }
}

Ref<ByteArray> WWWTranscoder::EncodeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t space, Ref<ByteArray> forbidden, bool upper)
{
    if (!input)
        ManagedRaiseNullReference();
    // Starts with nothing forbidden, so a null list leaves bytes 33 to 126 as they are, and the
    // rest still follows Encode's fixed rules.
    Table table = {};
    if (forbidden)
        for (int32_t i = 0; i < forbidden->get_Length(); ++i)
            table.forbidden[forbidden->Elements()[i]] = true;
    std::vector<uint8_t> out;
    out.reserve(size_t(input->get_Length()) * 2);
    Encode(input->Elements(), size_t(input->get_Length()), escape, space, table, upper, out);
    return ToArray(out);
}

Ref<ByteArray> WWWTranscoder::UrlEncodeBytes(Ref<ByteArray> input)
{
    if (!input)
        ManagedRaiseNullReference();
    std::vector<uint8_t> out;
    out.reserve(size_t(input->get_Length()) * 2);
    Encode(input->Elements(), size_t(input->get_Length()), '%', '+', UrlTable(), false, out);
    return ToArray(out);
}

// The encoding decides which bytes are escaped: an e with an acute accent gives =C3=A9 in UTF-8
// and =E9 in Latin-1. What Encode writes here is plain ASCII, so reading it back as UTF-8 is right
// for either.
Ref<ManagedString> WWWTranscoder::QuotedPrintableEncode(Ref<ManagedString> text, Ref<Encoding> encoding)
{
    Ref<ByteArray> bytes = (encoding ? encoding : Encoding::get_UTF8())->GetBytes(text);
    std::vector<uint8_t> out;
    Encode(bytes->Elements(), size_t(bytes->get_Length()), '=', '_', QpTable(), true, out);
    return ManagedStringNewUTF8(reinterpret_cast<const char*>(out.data()), out.size());
}

// Tests the encoded bytes and not the characters. A tab (9) fails as well as bytes above 126, and
// empty text passes.
bool WWWTranscoder::IsSevenBitClean(Ref<ManagedString> text, Ref<Encoding> encoding)
{
    Ref<ByteArray> bytes = (encoding ? encoding : Encoding::get_UTF8())->GetBytes(text);
    for (int32_t i = 0; i < bytes->get_Length(); ++i)
        if (bytes->Elements()[i] < 32 || bytes->Elements()[i] > 126)
            return false;
    return true;
}

Ref<ByteArray> WWWTranscoder::URLDecode(Ref<ByteArray> input)
{
    if (!input)
        ManagedRaiseNullReference();
    std::vector<uint8_t> out;
    Decode(input->Elements(), size_t(input->get_Length()), '%', '+', false, out);
    return ToArray(out);
}

// Differs from URLDecode in its marks and in dropping "=" before a line end, which is tested
// before the hex digits.
Ref<ByteArray> WWWTranscoder::QPDecode(Ref<ByteArray> input)
{
    if (!input)
        ManagedRaiseNullReference();
    std::vector<uint8_t> out;
    Decode(input->Elements(), size_t(input->get_Length()), '=', '_', true, out);
    return ToArray(out);
}

WWWForm::WWWForm()
{
    // The four lists run in parallel: entry i of each describes the same field. Each way of adding
    // a field must append to all four, or BuildBody would pair names with the wrong data.
    formData = ManagedNew<List<Ref<ByteArray>>>();
    fieldNames = ManagedNew<List<Ref<ManagedString>>>();
    fileNames = ManagedNew<List<Ref<ManagedString>>>();
    types = ManagedNew<List<Ref<ManagedString>>>();
    boundary = ByteArray::New(40);
    for (int32_t i = 0; i < 40; ++i)
    {
        // The 62 values 48 to 109 map onto digits and letters: 48-57 stay digits, 58-83 become
        // 65-90 (A-Z), and 84-109 become 91-116 and then 97-122 (a-z). The second test relies on
        // the first shift. Each form takes 40 draws from the shared generator, which also moves on
        // the random numbers that scripts get next.
        int32_t v = Random::RandomRangeInt(48, 110);
        if (v >= 58)
            v += 7;
        if (v >= 91)
            v += 6;
        boundary->Elements()[i] = uint8_t(v);
    }
}

void WWWForm::AddFieldText(Ref<ManagedString> name, Ref<ManagedString> value, Ref<Encoding> encoding)
{
    if (!encoding)
        encoding = Encoding::get_UTF8();
    fieldNames->Add(name);
    // A null file name marks a plain field, and BuildBody then leaves out the filename parameter.
    fileNames->Add(nullptr);
    // The value is turned into bytes now, in the given encoding, while the name stays text and is
    // written as UTF-8 when the body is built.
    formData->Add(encoding->GetBytes(value));
    const std::string type = "text/plain; charset=\"" + std::string(ManagedStringToCpp(encoding->get_WebName().Get()).c_str()) + "\"";
    types->Add(ManagedStringNew(type.c_str()));
}

void WWWForm::AddFieldInt(Ref<ManagedString> name, int32_t value)
{
    AddFieldText(name, ManagedStringNew(std::to_string(value).c_str()));
}

void WWWForm::AddFile(Ref<ManagedString> name, Ref<ByteArray> bytes, Ref<ManagedString> fileName, Ref<ManagedString> mediaType)
{
    // One file switches the whole form to multipart, including text fields added before it.
    // Nothing here switches it back.
    containsFiles = true;
    const bool png = IsPng(bytes);
    if (!fileName)
        fileName = ManagedStringNew((std::string(ManagedStringToCpp(name.Get()).c_str()) + (png ? ".png" : ".dat")).c_str());
    if (!mediaType)
        mediaType = ManagedStringNew(png ? "image/png" : "application/octet-stream");
    fieldNames->Add(name);
    fileNames->Add(fileName);
    // The list refers to the caller's array, so changes made to its bytes before BuildBody runs
    // show up in the body.
    formData->Add(bytes);
    types->Add(mediaType);
}

// Depends on whether a file has been added so far. Headers taken before the first AddFile would
// not fit a body built after it, so both should be asked for once the form is complete.
Ref<ManagedString> WWWForm::ContentType()
{
    if (!containsFiles)
        return ManagedStringNew("application/x-www-form-urlencoded");
    std::string type = "multipart/form-data; boundary=\"";
    type.append(reinterpret_cast<const char*>(boundary->Elements()), size_t(boundary->get_Length()));
    type += "\"";
    return ManagedStringNew(type.c_str());
}

Ref<HeaderDictionary> WWWForm::BuildHeaders()
{
    Ref<HeaderDictionary> headers = ManagedNew<HeaderDictionary>();
    headers->set_Item(ManagedStringNew("Content-Type"), ContentType());
    return headers;
}

// Appends to out and leaves the form unchanged, so it can run again after more fields are added.
// Without files the fields are joined as in a=1&b=x+y, and a form with no fields adds nothing.
void WWWForm::BuildBody(std::vector<uint8_t>& out)
{
    const int32_t count = formData->get_Count();
    if (!containsFiles)
    {
        out.reserve(1024);
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                out.push_back('&');
            const EngineString name = Utf8((*fieldNames)[i]);
            WWWTranscoder::Encode(reinterpret_cast<const uint8_t*>(name.data()), name.size(), '%', '+', WWWTranscoder::UrlTable(), false, out);
            out.push_back('=');
            Ref<ByteArray> data = (*formData)[i];
            if (data)
                WWWTranscoder::Encode(data->Elements(), size_t(data->get_Length()), '%', '+', WWWTranscoder::UrlTable(), false, out);
        }
        return;
    }
    // Only an estimate to save reallocations: room for each part's data plus 256 bytes for its
    // headers. Longer names merely make the vector grow.
    size_t total = 1024;
    for (int32_t i = 0; i < count; ++i)
        if (Ref<ByteArray> data = (*formData)[i])
            total += size_t(data->get_Length()) + 256;
    out.reserve(total);
    for (int32_t i = 0; i < count; ++i)
    {
        // The line end before the dashes belongs to the delimiter and not to the data of the part
        // before, so file bytes come through unchanged.
        Append(out, "\r\n--");
        Append(out, boundary);
        Append(out, "\r\nContent-Type: ");
        Append(out, Utf8((*types)[i]));
        Append(out, "\r\nContent-Disposition: form-data; name=\"");
        AppendName(out, (*fieldNames)[i]);
        Append(out, "\"");
        if (Ref<ManagedString> fileName = (*fileNames)[i])
        {
            Append(out, "; filename=\"");
            AppendName(out, fileName);
            Append(out, "\"");
        }
        // The empty line ends the part's headers. The data follows raw, without the escaping that
        // the url-encoded form needs.
        Append(out, "\r\n\r\n");
        Append(out, (*formData)[i]);
    }
    // The two dashes after the boundary mark the end of the last part.
    Append(out, "\r\n--");
    Append(out, boundary);
    Append(out, "--\r\n");
}

Ref<ByteArray> WWWForm::BuildBody()
{
    std::vector<uint8_t> out;
    BuildBody(out);
    return ToArray(out);
}

namespace
{
ManagedClassRegistration<WWWTranscoder> s_WWWTranscoder(kManagedEngineImageName, "VeltoEngine", "WWWTranscoder",
                                                        [](ManagedClassBuilder<WWWTranscoder>& c) {
    c.StaticField("urlForbidden", &WWWTranscoder::s_UrlForbidden, kManagedFieldPrivate)
        .StaticField("qpForbidden", &WWWTranscoder::s_QpForbidden, kManagedFieldPrivate)
        .StaticConstructor([] {
            WWWTranscoder::s_UrlForbidden = ToArray(kUrlForbidden);
            WWWTranscoder::s_QpForbidden = ToArray(kQpForbidden);
        })
        .Method("EncodeBytes", &WWWTranscoder::EncodeBytes)
        .Method("UrlEncodeBytes", &WWWTranscoder::UrlEncodeBytes)
        .Method("QuotedPrintableEncode", &WWWTranscoder::QuotedPrintableEncode)
        .Method("IsSevenBitClean", &WWWTranscoder::IsSevenBitClean)
        .Method("URLDecode", &WWWTranscoder::URLDecode)
        .Method("QPDecode", &WWWTranscoder::QPDecode);
});
// BuildBody has two overloads, so the cast picks the one that returns an array. The one that fills
// a vector is for native callers only.
ManagedClassRegistration<WWWForm> s_WWWForm(kManagedEngineImageName, "VeltoEngine", "WWWForm", [](ManagedClassBuilder<WWWForm>& c) {
    c.Field("formData", &WWWForm::formData, kManagedFieldPrivate)
        .Field("fieldNames", &WWWForm::fieldNames, kManagedFieldPrivate)
        .Field("fileNames", &WWWForm::fileNames, kManagedFieldPrivate)
        .Field("types", &WWWForm::types, kManagedFieldPrivate)
        .Field("boundary", &WWWForm::boundary, kManagedFieldPrivate)
        .Field("containsFiles", &WWWForm::containsFiles, kManagedFieldPrivate)
        .Method("AddFieldText", &WWWForm::AddFieldText)
        .Method("AddFieldInt", &WWWForm::AddFieldInt)
        .Method("AddFile", &WWWForm::AddFile)
        .Method("BuildHeaders", &WWWForm::BuildHeaders)
        .Method("BuildBody", static_cast<Ref<ByteArray> (WWWForm::*)()>(&WWWForm::BuildBody));
});
}
}

VELTO_SCRIPT_API_UNIT(WWWForm)
