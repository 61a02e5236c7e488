// The script side of WWW over a scripted download: what each constructor sends, the flattened
// headers, the parsed response headers and the charset chosen for the body text.
#include "ScriptApi/Web/Web.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;

namespace
{
// Answers come from plain fields that a test may change at any time after creation. It starts
// finished, so only the test about waiting has to touch the flag.
struct ScriptedDownload : WebDownload
{
    bool done = true;
    std::string headers, body;
    bool IsDone() const override { return done; }
    void Abort() override {}
    bool HasError() const override { return false; }
    std::string GetError() const override { return ""; }
    std::vector<uint8_t> GetData() const override { return std::vector<uint8_t>(body.begin(), body.end()); }
    std::string GetResponseHeaders() const override { return headers; }
};

struct Request
{
    std::string url, body;
    int postCount = 0;
    WebHeaderMap headers;
    ::Hash128 hash;
    uint32_t crc = 0;
    bool cached = false;
    ScriptedDownload* download = nullptr;
};
// Kept at file scope because the factory lambdas capture nothing and so cannot reach the fixture.
Request s_Request;

std::vector<uint32_t> Words(const ::Hash128& hash)
{
    std::vector<uint32_t> words(4);
    hash.GetWords(words.data());
    return words;
}
Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }
// Null gets a visible marker, so a failed comparison tells a null string from an empty one.
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }

class WWWScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The service table is global. It is copied before the two factories are replaced, and
        // TearDown puts the copy back before the base fixture shuts down.
        m_Saved = GetWebServices();
        GetWebServices().createDownload = [](const std::string& url, const uint8_t* post, int postCount,
                                             const WebHeaderMap& headers) -> WebDownload* {
            // Starting from a fresh record keeps the body, hash or headers of an earlier request
            // from satisfying a later check.
            s_Request = Request();
            s_Request.url = url;
            s_Request.postCount = postCount;
            // The count is -1 when there is no body; converting that to size_t would ask for an
            // enormous copy.
            if (postCount > 0)
                s_Request.body.assign(reinterpret_cast<const char*>(post), size_t(postCount));
            s_Request.headers = headers;
            return s_Request.download = new ScriptedDownload;
        };
        GetWebServices().createCachedDownload = [](const std::string& url, const ::Hash128& hash, uint32_t crc) -> WebDownload* {
            s_Request = Request();
            s_Request.url = url;
            s_Request.hash = hash;
            s_Request.crc = crc;
            s_Request.cached = true;
            return s_Request.download = new ScriptedDownload;
        };
    }
    void TearDown() override
    {
        GetWebServices() = m_Saved;
        ScriptApiTest::TearDown();
    }
    // The constructor creates the download at once, so its answers can be filled in right
    // afterwards. They must be set before a getter reads them.
    Ref<WWW> Answering(const std::string& headers, const std::string& body)
    {
        Ref<WWW> www = ManagedNew<WWW>(Str("file:///reply"));
        s_Request.download->headers = headers;
        s_Request.download->body = body;
        return www;
    }
    WebServices m_Saved;
};

TEST_F(WWWScriptTest, ConstructorsSendTheirBodyAndFlattenedHeaders)
{
    Ref<WWW> get = ManagedNew<WWW>(Str("file:///a"));
    // A request without a body reports -1, which keeps it apart from one with an empty body.
    EXPECT_EQ(s_Request.postCount, -1);
    EXPECT_TRUE(s_Request.headers.empty());
    get->Dispose();

    Ref<WWWForm> form = ManagedNew<WWWForm>();
    form->AddFieldText(Str("b"), Str("x y"));
    Ref<WWW> post = ManagedNew<WWW>(Str("file:///b"), form);
    // Form encoding turns the blank in "x y" into a plus sign.
    EXPECT_EQ(s_Request.body, "b=x+y");
    EXPECT_EQ(s_Request.headers["Content-Type"], "application/x-www-form-urlencoded");
    post->Dispose();

    Ref<HeaderDictionary> headers = ManagedNew<HeaderDictionary>();
    // Z is added before A to show that flattening keeps insertion order instead of sorting. Two
    // headers become four strings, with each name directly before its value.
    headers->set_Item(Str("Z"), Str("1"));
    headers->set_Item(Str("A"), Str("2"));
    Ref<System::Array<Ref<ManagedString>>> flat = WWW::FlattenHeaders(headers);
    ASSERT_EQ(flat->get_Length(), 4);
    EXPECT_EQ(Cpp((*flat)[0]) + Cpp((*flat)[1]) + Cpp((*flat)[2]) + Cpp((*flat)[3]), "Z1A2");
    EXPECT_FALSE(WWW::FlattenHeaders(nullptr));
    Ref<System::Array<uint8_t>> bytes = System::Array<uint8_t>::New(2);
    Ref<WWW> raw = ManagedNew<WWW>(Str("file:///c"), bytes, headers);
    EXPECT_EQ(s_Request.postCount, 2);
    EXPECT_EQ(s_Request.headers.size(), 2u);
    raw->Dispose();
    // Null headers mean none at all; the map must not keep the two from the request before.
    Ref<WWW> bare = ManagedNew<WWW>(Str("file:///d"), bytes, Ref<HeaderDictionary>());
    EXPECT_TRUE(s_Request.headers.empty());
    bare->Dispose();
}

TEST_F(WWWScriptTest, HeaderValuesWithLineBreaksAreRefusedBeforeTheTransport)
{
    TestConsoleCapture console;
    Ref<HeaderDictionary> headers = ManagedNew<HeaderDictionary>();
    headers->set_Item(Str("X-Fine"), Str("yes"));
    // Sent as it stands, this value would end its own line and start a second header. The next
    // entry does the same through its name.
    headers->set_Item(Str("X-Bad"), Str("a\r\nX-Injected: 1"));
    headers->set_Item(Str("X-Name\nX-Other"), Str("v"));
    Ref<WWW> www = ManagedNew<WWW>(Str("file:///e"), System::Array<uint8_t>::New(1), headers);
    // Only the offending entries are dropped: the request still goes out with the remaining
    // header.
    EXPECT_EQ(s_Request.headers.size(), 1u);
    EXPECT_EQ(s_Request.headers["X-Fine"], "yes");
    EXPECT_TRUE(console.Contains("'X-Bad' holds a line break"));
    // The logged name stops at its line break, so the message itself stays on one line.
    EXPECT_TRUE(console.Contains("'X-Name' holds a line break"));
    www->Dispose();
}

TEST_F(WWWScriptTest, CachedCreationPassesTheVersionAsTheHashsLastWord)
{
    Ref<WWW> byVersion = WWW::CreateCached(Str("file:///bundle"), 7);
    EXPECT_TRUE(s_Request.cached);
    // Version 7 becomes the words 0, 0, 0, 7. The checksum was not passed, so its default of 0
    // arrives.
    EXPECT_EQ(Words(s_Request.hash), (std::vector<uint32_t>{0, 0, 0, 7}));
    EXPECT_EQ(s_Request.crc, 0u);
    byVersion->Dispose();
    Ref<WWW> byHash = WWW::CreateCached(Str("file:///bundle"), VeltoEngine::Hash128(1, 2, 3, 4), 99);
    EXPECT_EQ(Words(s_Request.hash), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(s_Request.crc, 99u);
    byHash->Dispose();
}

TEST_F(WWWScriptTest, ResponseHeadersAreKeyedInUpperCaseWithTheStatusLineApart)
{
    // Three entries survive: the status line, the content type and X-TWICE, where the later value
    // wins. "X-Tight:no-blank" lacks the blank after its colon and is skipped, as is the line with
    // no colon.
    Ref<WWW> www = Answering("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset='iso-8859-1'; format=flowed\r\n"
                             "X-Tight:no-blank\r\nx-twice: 1\r\nX-Twice: 2\r\nno separator\r\n\r\n",
                             "caf\xE9");
    Ref<HeaderDictionary> table = www->get_ResponseHeaderTable();
    EXPECT_EQ(table->get_Count(), 3);
    EXPECT_EQ(Cpp(table->get_Item(Str("STATUS"))), "HTTP/1.1 200 OK");
    EXPECT_EQ(Cpp(table->get_Item(Str("CONTENT-TYPE"))), "text/plain; charset='iso-8859-1'; format=flowed");
    EXPECT_EQ(Cpp(table->get_Item(Str("X-TWICE"))), "2");
    EXPECT_FALSE(table->ContainsKey(Str("X-TIGHT")));
    // The single quotes around the charset are stripped. Byte E9 is an accented e in ISO-8859-1,
    // which is C3 A9 in UTF-8.
    EXPECT_EQ(Cpp(www->get_BodyText()), "caf\xC3\xA9");
    www->Dispose();
}

TEST_F(WWWScriptTest, TheCharsetChoosesTheBodyTextsDecoding)
{
    // The body ends in a lone E9 byte, which is invalid UTF-8 and decodes to the replacement
    // character EF BF BD, while ASCII gives a question mark. Only an unknown charset is logged; a
    // missing or empty one falls back to UTF-8 quietly.
    struct Case
    {
        const char* headers;
        const char* text;
        bool logged;
    } cases[] = {
        {"Status: HTTP/1.1 200 OK\n", "caf\xEF\xBF\xBD", false},
        {"Content-Type: text/html; CHARSET = \"US-ASCII\"\n", "caf?", false},
        {"Content-Type: text/plain; charset=klingon\n", "caf\xEF\xBF\xBD", true},
        {"Content-Type: text/plain; charset=\n", "caf\xEF\xBF\xBD", false},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the klingon message from counting in the case after
        // it.
        TestConsoleCapture console;
        Ref<WWW> www = Answering(c.headers, "caf\xE9");
        EXPECT_EQ(Cpp(www->get_BodyText()), c.text) << c.headers;
        EXPECT_EQ(console.Contains("Unsupported encoding: 'klingon'"), c.logged) << c.headers;
        www->Dispose();
    }
}

TEST_F(WWWScriptTest, HeadersAndTextWaitForTheDownload)
{
    Ref<WWW> www = Answering("", "");
    // Cleared only after construction, since the download does not exist before that.
    s_Request.download->done = false;
    EXPECT_EQ(ScriptExceptionOf([&] { www->get_ResponseHeaderTable(); }), "VeltoEngine.VeltoException: WWW is not finished downloading yet");
    EXPECT_EQ(ScriptExceptionClassOf([&] { www->get_BodyText(); }), "VeltoEngine.VeltoException");
    s_Request.download->done = true;
    // An empty header block is valid and gives an empty table, not an exception.
    EXPECT_EQ(www->get_ResponseHeaderTable()->get_Count(), 0);
    EXPECT_EQ(Cpp(www->get_BodyText()), "");
    www->Dispose();
}
}
