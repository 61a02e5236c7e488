// Forms: url-encoded and multipart bodies, their content type, the boundary, the encoders and
// decoders, and the class library's text encodings they use.
#include "ScriptApi/Networking/WWWForm.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Application/Application.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;
using System::Text::Encoding;

namespace
{
Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }
// Copies by the string's size, so binary data with zero bytes in it would arrive whole.
Ref<ByteArray> Bytes(const std::string& text)
{
    Ref<ByteArray> bytes = ByteArray::New(int64_t(text.size()));
    memcpy(bytes->Elements(), text.data(), text.size());
    return bytes;
}
std::string AsText(const Ref<ByteArray>& bytes) { return std::string(reinterpret_cast<const char*>(bytes->Elements()), size_t(bytes->get_Length())); }
std::string Boundary(const Ref<WWWForm>& form) { return AsText(form->boundary); }

class WWWFormTest : public ScriptApiTest {};

// The same seed must give the same boundary. The second form is made without seeding again, so it
// takes the next 40 draws and differs from the first.
TEST_F(WWWFormTest, BoundaryIsFortyLettersOrDigitsAndFollowsTheSeed)
{
    Random::set_seed(1234);
    Ref<WWWForm> first = ManagedNew<WWWForm>();
    Ref<WWWForm> second = ManagedNew<WWWForm>();
    Random::set_seed(1234);
    Ref<WWWForm> again = ManagedNew<WWWForm>();

    const std::string boundary = Boundary(first);
    ASSERT_EQ(boundary.size(), 40u);
    for (char c : boundary)
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << boundary;
    EXPECT_EQ(Boundary(again), boundary);
    EXPECT_NE(Boundary(second), boundary);
}

TEST_F(WWWFormTest, FieldsWithoutFilesAreUrlEncoded)
{
    Ref<WWWForm> form = ManagedNew<WWWForm>();
    form->AddFieldInt(Str("a"), 1);
    form->AddFieldText(Str("b"), Str("x y"));
    EXPECT_EQ(AsText(form->BuildBody()), "a=1&b=x+y");

    // In UTF-8 the accented letter is two bytes, %c3%a9, and in Latin-1 the single byte %e9. The
    // "=" and "%" in the value become %3d and %25, so they cannot be taken for a separator or an
    // escape. Building a second time repeats the first two fields, as the first build used nothing
    // up.
    form->AddFieldText(Str("c&d"), Str("\xC3\xA9=%"));
    form->AddFieldText(Str("l"), Str("\xC3\xA9"), Encoding::GetEncoding(Str("ISO-8859-1")));
    EXPECT_EQ(AsText(form->BuildBody()), "a=1&b=x+y&c%26d=%c3%a9%3d%25&l=%e9");

    auto headers = form->BuildHeaders();
    EXPECT_EQ(headers->get_Count(), 1);
    EXPECT_EQ(Cpp(headers->get_Item(Str("Content-Type"))), "application/x-www-form-urlencoded");
    EXPECT_NE(form->BuildHeaders().Get(), headers.Get());
    // Index 3 is the fourth field added, l. The charset is the encoding's own lower-case name and
    // not the spelling it was asked for by.
    EXPECT_EQ(Cpp((*form->types)[3]), "text/plain; charset=\"iso-8859-1\"");
}

TEST_F(WWWFormTest, FileAndPlainFieldMakeTwoParts)
{
    Ref<WWWForm> form = ManagedNew<WWWForm>();
    form->AddFieldText(Str("note"), Str("hi"));
    // The signature plus one byte is the shortest data that counts as a PNG. With no file name
    // given, the part is called after its field, shot.png.
    form->AddFile(Str("shot"), Bytes(std::string("\x89PNG\r\n\x1a\n", 8) + "X"));
    const std::string b = Boundary(form);
    // The plain field was added before the file, yet it becomes a part of its own with a text type
    // and no filename. The order of the parts is the order of adding.
    const std::string expected = "\r\n--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
                                 "Content-Disposition: form-data; name=\"note\"\r\n\r\nhi"
                                 "\r\n--" + b + "\r\nContent-Type: image/png\r\n"
                                 "Content-Disposition: form-data; name=\"shot\"; filename=\"shot.png\"\r\n\r\n" +
                                 std::string("\x89PNG\r\n\x1a\nX", 9) + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(AsText(form->BuildBody()), expected);
    EXPECT_EQ(Cpp(form->BuildHeaders()->get_Item(Str("Content-Type"))), "multipart/form-data; boundary=\"" + b + "\"");
}

TEST_F(WWWFormTest, FileDefaultsDependOnThePngSignature)
{
    struct Case
    {
        std::string data;
        const char* fileName;
        const char* type;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8), "f.dat", "application/octet-stream"},  // the signature alone
        {std::string("\x89PNG\r\n\x1a\n", 8) + "!", "f.png", "image/png"},
        {"plain", "f.dat", "application/octet-stream"},
    };
    for (const Case& c : cases)
    {
        Ref<WWWForm> form = ManagedNew<WWWForm>();
        form->AddFile(Str("f"), Bytes(c.data));
        EXPECT_EQ(Cpp((*form->fileNames)[0]), c.fileName);
        EXPECT_EQ(Cpp((*form->types)[0]), c.type);
    }
    Ref<WWWForm> given = ManagedNew<WWWForm>();
    given->AddFile(Str("f"), Bytes("x"), Str("a.txt"), Str("text/csv"));
    EXPECT_EQ(Cpp((*given->fileNames)[0]), "a.txt");
    EXPECT_EQ(Cpp((*given->types)[0]), "text/csv");
}

// The last name would end the quoted parameter and start a header line X: if it were written raw.
// Encoded, its quote, line end and colon become =22, =0D=0A and =3A.
TEST_F(WWWFormTest, NamesThatCouldBreakThePartAreEncodedWords)
{
    struct Case
    {
        const char* name;
        const char* written;
    } cases[] = {
        {"plain", "name=\"plain\""},
        {"a=?b", "name=\"=?utf-8?Q?a=3D=3Fb?=\""},
        {"caf\xC3\xA9 x", "name=\"=?utf-8?Q?caf=C3=A9_x?=\""},
        {"q\"\r\nX: y", "name=\"=?utf-8?Q?q=22=0D=0AX=3A_y?=\""},
    };
    for (const Case& c : cases)
    {
        Ref<WWWForm> form = ManagedNew<WWWForm>();
        form->AddFile(Str(c.name), Bytes("x"), Str(c.name));
        const std::string body = AsText(form->BuildBody());
        const std::string written = c.written;
        // The same text serves as field name and file name, and "; file" put before name="..."
        // reads as the filename parameter. One search thus checks both places.
        EXPECT_NE(body.find("; " + written + "; file" + written), std::string::npos) << body;
        // Only the framing's own line ends remain.
        EXPECT_EQ(body.find("X:"), std::string::npos) << body;
    }
}

TEST_F(WWWFormTest, EncodersAndDecoders)
{
    Ref<ByteArray> all = ByteArray::New(256);
    for (int i = 0; i < 256; ++i)
        all->Elements()[i] = uint8_t(i);
    // The round trip covers the bytes with a special meaning too: a space travels as "+", while a
    // real "+" travels as %2b and so comes back as itself.
    EXPECT_EQ(AsText(WWWTranscoder::URLDecode(WWWTranscoder::UrlEncodeBytes(all))), AsText(all));

    // The literal is split because a "c" right after \xFF would be read as a further hex digit.
    // The "c" is forbidden here and becomes %63, although it is a plain letter.
    EXPECT_EQ(AsText(WWWTranscoder::EncodeBytes(Bytes("a b\xFF" "c"), '%', '+', Bytes("c"), true)), "a+b%FF%63");
    EXPECT_EQ(AsText(WWWTranscoder::EncodeBytes(Bytes("\xFF"), '%', '+', nullptr, false)), "%ff");
    // A real underscore must come out as =5F, since a bare one stands for the space at the end.
    EXPECT_EQ(Cpp(WWWTranscoder::QuotedPrintableEncode(Str("\xC3\xA9_?= "), nullptr)), "=C3=A9=5F=3F=3D_");
    EXPECT_EQ(Cpp(WWWTranscoder::QuotedPrintableEncode(Str("\xC3\xA9"), Encoding::GetEncoding(Str("latin1")))), "=E9");

    EXPECT_TRUE(WWWTranscoder::IsSevenBitClean(Str("abc ~"), nullptr));
    EXPECT_FALSE(WWWTranscoder::IsSevenBitClean(Str("tab\t"), nullptr));
    EXPECT_FALSE(WWWTranscoder::IsSevenBitClean(Str("\xC3\xA9"), nullptr));

    // Broken escapes stay as they stand; soft line breaks go.
    EXPECT_EQ(AsText(WWWTranscoder::URLDecode(Bytes("%zz%4"))), "%zz%4");
    EXPECT_EQ(AsText(WWWTranscoder::URLDecode(Bytes("%"))), "%");
    // Step by step: "a" stays, the soft break goes, "b" stays, "_" gives a space, "=3d" gives "=",
    // and the last "=" has no digits after it and is kept.
    EXPECT_EQ(AsText(WWWTranscoder::QPDecode(Bytes("a=\r\nb_=3d="))), "ab ==");
}

TEST_F(WWWFormTest, EncodingsByName)
{
    // Names are matched without regard to case, and an alias such as Latin1 reports the standard
    // name. An unknown name and a null name raise different exceptions.
    EXPECT_EQ(Cpp(Encoding::GetEncoding(Str("UTF-8"))->get_WebName()), "utf-8");
    EXPECT_EQ(Cpp(Encoding::GetEncoding(Str("us-ascii"))->get_WebName()), "us-ascii");
    EXPECT_EQ(Cpp(Encoding::GetEncoding(Str("Latin1"))->get_WebName()), "iso-8859-1");
    EXPECT_EQ(ScriptExceptionClassOf([] { Encoding::GetEncoding(Str("klingon")); }), "System.ArgumentException");
    EXPECT_EQ(ScriptExceptionClassOf([] { Encoding::GetEncoding(nullptr); }), "System.ArgumentNullException");

    // The byte E9 is a whole character in Latin-1, lies outside ASCII and so turns into "?", and
    // is a cut-off sequence in UTF-8, which gives the replacement character U+FFFD (EF BF BD).
    Ref<ByteArray> latin = Bytes("caf\xE9");
    EXPECT_EQ(Cpp(Encoding::GetEncoding(Str("iso-8859-1"))->GetString(latin)), "caf\xC3\xA9");
    EXPECT_EQ(Cpp(Encoding::get_ASCII()->GetString(latin)), "caf?");
    EXPECT_EQ(Cpp(Encoding::get_UTF8()->GetString(latin)), "caf\xEF\xBF\xBD");
    // The letter takes two bytes in UTF-8 but is one character, so ASCII writes one "?" for it.
    EXPECT_EQ(AsText(Encoding::get_ASCII()->GetBytes(Str("\xC3\xA9!"))), "?!");
}
}
