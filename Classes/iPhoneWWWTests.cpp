// Web requests over the local HTTP server: statuses, headers, bodies, redirects, credentials,
// posts, the deferred start, cancelling, and the script download layer's view.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Classes/LocalHTTPServerTestSupport.h"
#include "Classes/iPhoneWWW.h"
#include "Platform/Shell/ShellURLConnection.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/WWWCached.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Web/WebStream.h"
#include "Tools/WriteAssetBundle/AssetBundleWriter.h"

#include <stdlib.h>
#include <unistd.h>

namespace
{
class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services and the creator are global, so both are saved before the install overwrites
        // them.
        m_Saved = GetWebServices();
        m_SavedCreator = WWW::GetCreator();
        InstallPlatformWebRequests();
    }
    void TearDown() override
    {
        WWW::SetCreator(m_SavedCreator);
        GetWebServices() = m_Saved;
        // A test that leaves a connection behind fails here, so requests must be released before
        // the test body ends.
        EXPECT_EQ(GetURLConnectionCount(), 0);
    }
    static iPhoneWWW* Get(const std::string& url, const std::map<std::string, std::string>& headers = {})
    {
        // The downcast holds because SetUp installed the creator that makes iPhoneWWW objects.
        return static_cast<iPhoneWWW*>(WWW::Create(url.c_str(), nullptr, 0, headers));
    }
    // Turns the transfers until the request is done or nothing runs any more.
    static void Pump(WWW* www)
    {
        // The ten second limit turns a stuck transfer into failed expectations instead of a
        // hanging test run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // With a null request the loop runs until no connection is left. A cancelled request also
        // ends that way, because it does not become done.
        while ((!www || !www->IsDone()) && std::chrono::steady_clock::now() < until)
            if (PumpURLConnections(20) == 0)
                break;
    }
    static std::string Body(WWW* www)
    {
        const uint8_t* data = www->GetData();
        // The length is passed along, so a body with zero bytes in it is not cut short.
        return data ? std::string(reinterpret_cast<const char*>(data), www->GetReceivedBytes()) : std::string();
    }

    LocalHTTPServer m_Server;
    WebServices m_Saved;
    WWW::Creator* m_SavedCreator = nullptr;
};

TEST_F(WebRequestTest, RepliesGiveBodyErrorHeadersAndProgress)
{
    struct Case
    {
        std::string url;
        const char* error; // null: none
        const char* body;
        const char* statusLine;
    };
    // The table covers replies with and without a length, a redirect that must end at its target's
    // 200, and the same protected path with right, absent and wrong credentials.
    const Case cases[] = {
        {m_Server.Url("/ok"), nullptr, "hello", "Status: HTTP/1.1 200 OK\n"},
        {m_Server.Url("/status/500"), "500: Internal Server Error", "", "Status: HTTP/1.1 500 Internal Server Error\n"},
        {m_Server.Url("/status/404"), "404: Not Found", "", "Status: HTTP/1.1 404 Not Found\n"},
        {m_Server.Url("/chunked"), nullptr, "hello world", "Status: HTTP/1.1 200 OK\n"},
        {m_Server.Url("/nolength"), nullptr, "streamed", "Status: HTTP/1.1 200 OK\n"},
        {m_Server.Url("/redirect"), nullptr, "hello", "Status: HTTP/1.1 200 OK\n"},
        {m_Server.Url("/auth", "user:pass@"), nullptr, "welcome", "Status: HTTP/1.1 200 OK\n"},
        {m_Server.Url("/auth"), "401: Unauthorized", "", "Status: HTTP/1.1 401 Unauthorized\n"},
        {m_Server.Url("/auth", "user:wrong@"), "401: Unauthorized", "", "Status: HTTP/1.1 401 Unauthorized\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        iPhoneWWW* www = Get(c.url);
        // Creating a request must not complete it; the transfer moves on in Pump.
        EXPECT_FALSE(www->IsDone());
        Pump(www);
        EXPECT_TRUE(www->IsDone());
        const char* error = www->GetError();
        // The placeholder tells a null error from an empty one and avoids building a string from
        // null.
        EXPECT_EQ(error ? std::string(error) : "<none>", c.error ? c.error : "<none>");
        EXPECT_EQ(Body(www), c.error ? "" : c.body);
        // Searching backwards from position 0 can match at the very start alone, so the status
        // line has to be the first line of the header text.
        EXPECT_EQ(www->GetResponseHeaders().rfind(c.statusLine, 0), 0u) << www->GetResponseHeaders();
        // This holds for the failed replies and those without a length too, because GetProgress
        // looks at m_Done first.
        EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
        // A GET sends no body, so the 1 comes from the response having been received.
        EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
        // No credentials in what the engine shows of the URL.
        EXPECT_EQ(www->GetUrl().find("user"), std::string::npos);
        www->Release();
    }
    // The lambda releases its request before the checks, so the header text has to be a copy of
    // its own.
    const std::string headers = [&] {
        iPhoneWWW* www = Get(m_Server.Url("/ok"));
        Pump(www);
        std::string text = www->GetResponseHeaders();
        www->Release();
        return text;
    }();
    // The newlines on both sides make the match a whole line, not a part of a longer header. The
    // length of 5 is that of "hello".
    EXPECT_NE(headers.find("\nX-Test: yes\n"), std::string::npos);
    EXPECT_NE(headers.find("\nContent-Length: 5\n"), std::string::npos);
}

TEST_F(WebRequestTest, EveryHttpRequestCarriesTheEngineVersionReplacingTheCallersValueAndKeepsItsQuery)
{
    // The caller's map already holds the version header with another value, so the request must
    // replace it and still pass the second header on.
    iPhoneWWW* www = Get(m_Server.Url("/ok?x=1&y=2", "user:pass@"), {{"X-Velto-Version", "old"}, {"X-Mine", "kept"}});
    Pump(www);
    www->Release();
    const auto requests = m_Server.Requests();
    // An assertion, because the lines below index the first request and would read past an empty
    // list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/ok?x=1&y=2");
    EXPECT_EQ(requests[0].headers.at("x-velto-version"), "5.1.1p4");
    EXPECT_EQ(requests[0].headers.at("x-mine"), "kept");

    // One URL has another scheme and one is shorter than "http" itself; both must leave the map
    // empty.
    for (const char* url : {"ftp://a", "htt"})
    {
        std::map<std::string, std::string> headers;
        WWW::AddEngineVersionHeader(url, headers);
        EXPECT_TRUE(headers.empty()) << url;
    }
}

TEST_F(WebRequestTest, ABodyMakesAPostWithItsLengthAndAnEmptyOneAGet)
{
    // The array holds 6 bytes with its terminator, so the length of 5 is given by hand to send the
    // text alone.
    const char form[] = "a=b&c";
    WWW* post = WWW::Create(m_Server.Url("/echo").c_str(), form, 5, {});
    // The pointer is valid here and the length alone decides: 0 bytes make a GET.
    WWW* empty = WWW::Create(m_Server.Url("/echo").c_str(), form, 0, {});
    Pump(post);
    Pump(empty);
    EXPECT_EQ(Body(post), "a=b&c");
    EXPECT_FLOAT_EQ(static_cast<iPhoneWWW*>(post)->GetUploadProgress(), 1.0f);
    post->Release();
    empty->Release();
    auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both requests run at once and may arrive in either order. Sorting by method puts GET at
    // index 0 and POST at index 1.
    std::sort(requests.begin(), requests.end(), [](auto& a, auto& b) { return a.method < b.method; });
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.count("content-length"), 0u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].headers.at("content-length"), "5");
    EXPECT_EQ(requests[1].body, "a=b&c");
}

TEST_F(WebRequestTest, ARequestReleasedBeforeItsStartNeverGoesAndACancelStopsAfterTheNextArrival)
{
    // Nothing has turned the transfers between creation and release, so the server must not see
    // this request at all.
    Get(m_Server.Url("/ok"))->Release();
    Pump(nullptr);
    EXPECT_TRUE(m_Server.Requests().empty());

    iPhoneWWW* slow = Get(m_Server.Url("/slow"));
    slow->Cancel();
    // This ends because no connection runs any more, not because the request is done.
    Pump(slow);
    // The first piece arrived and was reported; then nothing more.
    EXPECT_EQ(Body(slow), "a");
    EXPECT_FALSE(slow->IsDone());
    // One byte of the announced three has arrived. The request is not done, so GetProgress gives
    // the real fraction.
    EXPECT_FLOAT_EQ(slow->GetProgress(), 1.0f / 3.0f);
    slow->Release();
}

TEST_F(WebRequestTest, AConnectionFailureIsDoneWithTheTransportsText)
{
    // A port nobody listens on: the server's own, once it is gone.
    std::string url;
    {
        // The inner scope destroys this server before the request is made, which leaves a port
        // that was valid but is closed by then.
        LocalHTTPServer gone;
        url = gone.Url("/ok");
    }
    iPhoneWWW* www = Get(url);
    Pump(www);
    EXPECT_TRUE(www->IsDone());
    // Null has to stop the test here, since the next line builds a string from the pointer.
    ASSERT_NE(www->GetError(), nullptr);
    EXPECT_NE(std::string(www->GetError()), "");
    www->Release();
}

TEST_F(WebRequestTest, TheScriptDownloadIsTheRequestItselfWithOneCount)
{
    // A null body with a count of -1 is the download layer's way to ask for a GET.
    WebDownload* download = CreateWebDownload(m_Server.Url("/big/300000"), nullptr, -1, {});
    // The cross cast succeeds only if the same object is both the script download and the engine
    // request.
    WWW* www = dynamic_cast<WWW*>(download);
    ASSERT_NE(www, nullptr);
    // One side adds a count and the other gives one back. With a shared count the request lives on
    // at its starting value; with two separate counts this release could end it.
    download->Retain();
    www->Release();
    Pump(www);
    EXPECT_TRUE(download->IsDone());
    EXPECT_FALSE(download->HasError());
    const std::vector<uint8_t> data = download->GetData();
    ASSERT_EQ(data.size(), 300000u);
    // The last byte checks that a large body arrives complete and in order: 299999 times 7 is
    // 2099993, which is 25 in one byte.
    EXPECT_EQ(data[299999], uint8_t(299999 * 7));
    EXPECT_EQ(download->GetResponseHeaders().rfind("Status: HTTP/1.1 200 OK\n", 0), 0u);
    download->Release();

    WebDownload* failed = CreateWebDownload(m_Server.Url("/status/503"), nullptr, -1, {});
    Pump(dynamic_cast<WWW*>(failed));
    EXPECT_TRUE(failed->HasError());
    EXPECT_EQ(failed->GetError(), "503: Service Unavailable");
    failed->Release();
}
} // namespace

#include "Classes/HardwareReport.h"
#include "Platform/Shell/PlayerPrefs.h"

namespace
{
HardwareReportFacts SampleFacts()
{
    HardwareReportFacts facts;
    facts.os = "Linux 6.1";
    facts.cpu = "x86_64";
    // The ampersand here, and the ampersand and equals sign in uuid, would break the form into
    // wrong fields if they were not escaped.
    facts.gfxName = "Soft R&D";
    facts.gfxVendor = "Mesa";
    facts.gfxVersion = "OpenGL ES 3.2 Mesa 22.3";
    facts.gfxDriver = "Mesa 22.3";
    facts.cpuCount = 4;
    facts.ramMB = 8000;
    facts.vramMB = 512;
    facts.screenWidth = 640;
    facts.screenHeight = 480;
    facts.platform = 8;
    facts.appId = "com.example.golf";
    facts.uuid = "u&x=1";
    facts.model = "PC";
    facts.engineVersion = "5.1.1p4";
    return facts;
}

TEST(HardwareReportTest, TheFormKeepsItsFieldOrderCutsTheDriverAndEscapesEveryText)
{
    struct Cut
    {
        const char *version, *driver, *expected;
    };
    // The driver is cut only as a whole last word: "ab Mesa" becomes "ab", while "xMesa" keeps its
    // text because no space comes before the match. A driver at the front, an empty one and one
    // that does not occur change nothing.
    for (const Cut& c : {Cut{"OpenGL ES 3.2 Mesa 22.3", "Mesa 22.3", "OpenGL ES 3.2"}, Cut{"Mesa 22.3 GL", "Mesa 22.3", "Mesa 22.3 GL"},
                         Cut{"xMesa", "Mesa", "xMesa"}, Cut{"ab Mesa", "Mesa", "ab"}, Cut{"GL 2", "", "GL 2"}, Cut{"GL 2", "Other", "GL 2"}})
        EXPECT_EQ(CutDriverFromVersion(c.version, c.driver), c.expected) << c.version;

    HardwareReportFacts facts = SampleFacts();
    const std::string form = BuildHardwareReportForm(facts, "0123456789012345678901234567");
    // The hash covers the plain texts, not the escaped ones, in the order salt, uuid, os, cpu,
    // graphics name, vendor and the version with its driver cut off.
    const std::string hashed = "0123456789012345678901234567u&x=1Linux 6.1x86_64Soft R&DMesaOpenGL ES 3.2";
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(hashed.data(), hashed.size(), digest, &length, EVP_md5(), nullptr);
    // A digest of 16 bytes gives 32 hex digits and a terminator. Each round writes two digits and
    // a terminator, which the next round overwrites.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    // Spaces become plus signs, and other escapes use lower case hex, as in %3d. The flags are
    // printed as a signed number: 0xC0000840 reads as -1073739712.
    EXPECT_EQ(form, std::string("os=Linux+6.1&cpu=x86_64&gfxname=Soft+R%26D&gfxvendor=Mesa&gfxversion=OpenGL+ES+3.2") +
                        "&gfxdriver=Mesa+22.3&cpucount=4&ram=8000&vram=512&screen=640+x+480&platform=8&flags=-1073739712" +
                        "&hash=" + hex + "&appId=com.example.golf&uuid=u%26x%3d1&model=PC&velto=5.1.1p4&build=0.0.0");
    // With both arguments true the value gains 0x03000000 over the one in the form above.
    EXPECT_EQ(HardwareReportFlags(true, true), int32_t(0xC3000840u));

    facts.projectId = "p1";
    // The last ampersand starts the last field, so this shows that a project id is appended at the
    // end. Without one, as in the form above, the field is left out.
    EXPECT_EQ(BuildHardwareReportForm(facts, "").substr(BuildHardwareReportForm(facts, "").rfind('&')), "&projectId=p1");
}

TEST_F(WebRequestTest, TheReportGoesOnceAndOnlyWhenAllowed)
{
    // The preference lives outside the fixture, so the test keeps its value and puts it back
    // itself.
    const std::string saved = GetPrefString("StatsDone");
    HardwareReportContext allowed;
    allowed.endpoint = m_Server.Url("/echo");
    allowed.salt = "s";
    struct Case
    {
        bool interactive, analytics, hasEndpoint;
    };
    // Each case switches off exactly one of the three conditions, so each must be enough to stop
    // the report by itself.
    for (const Case& c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}})
    {
        // Reset for every case: a leftover mark would stop the report for another reason than the
        // one under test.
        SetPrefString("StatsDone", "no");
        HardwareReportContext context = allowed;
        context.interactive = c.interactive;
        context.submitAnalytics = c.analytics;
        if (!c.hasEndpoint)
            context.endpoint.clear();
        WWW* holder = nullptr;
        SendHardwareReport(holder, context, SampleFacts());
        EXPECT_EQ(holder, nullptr);
        // A report that was held back must not be marked as sent, or it could not go later.
        EXPECT_FALSE(GetPrefBool("StatsDone", false));
    }

    SetPrefString("StatsDone", "no");
    WWW* holder = nullptr;
    SendHardwareReport(holder, allowed, SampleFacts());
    ASSERT_NE(holder, nullptr);
    // The mark is set when the request starts, before Pump has brought in a reply.
    EXPECT_TRUE(GetPrefBool("StatsDone", false));
    Pump(holder);
    // A second holder shows that the stored mark stops the report, not a holder that is already
    // filled.
    WWW* again = nullptr;
    SendHardwareReport(again, allowed, SampleFacts());
    EXPECT_EQ(again, nullptr);
    // The holder is passed by reference and must come back null, so it cannot be used after the
    // release.
    ReleaseHardwareReport(holder);
    EXPECT_EQ(holder, nullptr);

    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers.at("x-velto-version"), "5.1.1p4");
    EXPECT_EQ(requests[0].body, BuildHardwareReportForm(SampleFacts(), "s"));
    // An empty saved text is taken as no entry, so the key is deleted instead of being stored
    // empty.
    if (saved.empty())
        PlayerPrefsDeleteKey("StatsDone");
    else
        SetPrefString("StatsDone", saved);
}
TEST_F(WebRequestTest, BundleDownloadsVersionedThroughTheCacheAndPlainFromMemory)
{
    // This has to be a writable array, because mkdtemp replaces the X characters in place. The
    // variable then holds the real folder name.
    char pattern[] = "/tmp/velto-classes-cache-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    SetCachingLibraryPath(pattern);
    // The cache index is loaded before the first download asks for a version.
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    TextAsset* note = Object::Produce<TextAsset>();
    note->SetName("Note");
    note->SetScriptText("cached");
    BundleFileContents contents;
    contents.assets = {{"assets/note.txt", note, {note}}};
    const std::vector<uint8_t> file = WriteAssetBundleFile(contents);
    // The file bytes are already written, so the source object can go and the loaded bundle has to
    // come from those bytes.
    DeleteObject(note);
    WebStreamArchive archive = WriteAssetBundleArchive({{"CAB-classes", file}}, true);
    m_Server.ServeFile("note.velto3d", std::string(archive.bytes.begin(), archive.bytes.end()));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // Both rounds use the same URL and version hash, so the second finds what the first
        // stored. The archive's own crc is passed for the check.
        WebDownload* download = CreateCachedWebDownload(m_Server.Url("/files/note.velto3d?v=1"), Hash128(5, 6), archive.crc);
        ASSERT_NE(nullptr, download);
        EXPECT_EQ(WebDownload::kCached, download->GetKind());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!download->IsDone() && std::chrono::steady_clock::now() < until)
        {
            // Three parts have to move in this loop: the transfer, the web stream that unpacks it,
            // and the preload manager that loads the bundle.
            PumpURLConnections(5);
            WebStream::UpdateAllWebStreams();
            GetPreloadManager().UpdatePreloading();
        }
        ASSERT_TRUE(download->IsDone());
        EXPECT_FALSE(download->HasError()) << download->GetError();
        const int32_t id = download->GetAssetBundleInstanceID();
        Object* bundle = FindObjectFromInstanceIDThreadSafe(id);
        ASSERT_NE(nullptr, bundle);
        // A cache record shows that the bundle was loaded from the cache, in the first round too.
        EXPECT_NE(nullptr, static_cast<AssetBundle*>(bundle)->m_CacheRecord);
        // The bundle is unloaded before the next round loads the same archive again.
        UnloadAssetBundle(*static_cast<AssetBundle*>(bundle), true);
        download->Release();
    }
    // The second request was answered by the cache.
    EXPECT_EQ(1u, m_Server.Requests().size());

    // A plain download of the same archive gives its bundle from memory, the same on every ask.
    WebDownload* plain = CreateWebDownload(m_Server.Url("/files/note.velto3d"), nullptr, -1, WebHeaderMap());
    ASSERT_NE(nullptr, plain);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The preload manager is not turned here, as the bundle of a plain download is made from
    // memory when its ID is first asked for.
    while (!plain->IsDone() && std::chrono::steady_clock::now() < until)
    {
        PumpURLConnections(5);
        WebStream::UpdateAllWebStreams();
    }
    ASSERT_TRUE(plain->IsDone());
    const int32_t first = plain->GetAssetBundleInstanceID();
    EXPECT_NE(0, first);
    EXPECT_EQ(first, plain->GetAssetBundleInstanceID());
    Object* fromMemory = FindObjectFromInstanceIDThreadSafe(first);
    ASSERT_NE(nullptr, fromMemory);
    // No cache record, which tells this bundle from the versioned ones above.
    EXPECT_EQ(nullptr, static_cast<AssetBundle*>(fromMemory)->m_CacheRecord);
    UnloadAssetBundle(*static_cast<AssetBundle*>(fromMemory), true);
    plain->Release();
    // The cache is pointed away from the folder before the folder is deleted.
    SetCachingLibraryPath("");
    DeleteFileOrDirectory(pattern);
}
// A bundle archive of one text asset, served at /files/<name>.
WebStreamArchive ServeNoteBundle(LocalHTTPServer& server, const char* name, const char* cab)
{
    TextAsset* note = Object::Produce<TextAsset>();
    note->SetName("Note");
    note->SetScriptText("pumped");
    BundleFileContents contents;
    contents.assets = {{"assets/note.txt", note, {note}}};
    const std::vector<uint8_t> file = WriteAssetBundleFile(contents);
    DeleteObject(note);
    WebStreamArchive archive = WriteAssetBundleArchive({{cab, file}}, true);
    server.ServeFile(name, std::string(archive.bytes.begin(), archive.bytes.end()));
    // Callers need the archive for its crc when they ask for a versioned download.
    return archive;
}

TEST_F(WebRequestTest, AVersionedDownloadPumpedBlocksUntilItsBundleIsThereWithoutTheRunLoop)
{
    char pattern[] = "/tmp/velto-classes-pump-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    SetCachingLibraryPath(pattern);
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    const WebStreamArchive archive = ServeNoteBundle(m_Server, "pumped.velto3d", "CAB-pumped");

    // First into the cache and loaded from there, then from the cache alone.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        WebDownload* download = CreateCachedWebDownload(m_Server.Url("/files/pumped.velto3d"), Hash128(9, 1), archive.crc);
        ASSERT_NE(nullptr, download);
        // PumpStream is called on the WWWCached side, so the script download has to be cast across
        // to it.
        WWWCached* cached = dynamic_cast<WWWCached*>(download);
        ASSERT_NE(nullptr, cached);
        // This single call has to bring the request to its end, because the test turns neither the
        // transfers nor the preload manager itself.
        EXPECT_TRUE(cached->PumpStream());
        EXPECT_TRUE(download->IsDone());
        EXPECT_FALSE(download->HasError()) << download->GetError();
        EXPECT_EQ(0.0, cached->GetSecondsRemaining());
        EXPECT_FLOAT_EQ(1.0f, cached->GetProgress());
        Object* bundle = FindObjectFromInstanceIDThreadSafe(download->GetAssetBundleInstanceID());
        ASSERT_NE(nullptr, bundle);
        EXPECT_NE(nullptr, static_cast<AssetBundle*>(bundle)->m_CacheRecord);
        UnloadAssetBundle(*static_cast<AssetBundle*>(bundle), true);
        download->Release();
    }
    // Two rounds but one request: the second was answered from the cache.
    EXPECT_EQ(1u, m_Server.Requests().size());

    // A failed transfer ends the wait too, with its error.
    WebDownload* missing = CreateCachedWebDownload(m_Server.Url("/missing"), Hash128(9, 2), 0);
    ASSERT_NE(nullptr, missing);
    dynamic_cast<WWW*>(missing)->PumpStream();
    EXPECT_TRUE(missing->HasError());
    // A failed download has no bundle, and its ID is then 0.
    EXPECT_EQ(0, missing->GetAssetBundleInstanceID());
    missing->Release();

    // Without a Library path there is no cache folder, which is not the current directory.
    char* saved = getcwd(nullptr, 0);
    // Moving into the empty-path case from a known folder makes a wrongly placed index file show
    // up there as "__info".
    ASSERT_EQ(0, chdir(pattern));
    SetCachingLibraryPath("");
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    EXPECT_NE(0, access("__info", F_OK));
    // The old directory is restored before the folder is deleted, so the process does not stay in
    // a folder that is gone.
    EXPECT_EQ(0, chdir(saved));
    free(saved);
    DeleteFileOrDirectory(pattern);
}

// Moves a versioned download on until its cached load missed and a download runs.
WWW* WaitForDownloadOf(WWWCached* cached)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop also ends when the request is done without a download or time runs out. The result
    // can then be null, so callers assert on it.
    while (cached->GetDownload() == nullptr && !cached->IsDone() && std::chrono::steady_clock::now() < until)
    {
        GetPreloadManager().UpdatePreloading();
        // The short pause keeps the loop from spinning while the cached load runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cached->GetDownload();
}

TEST_F(WebRequestTest, SecondsRemainingFollowTheTransferAndAreZeroOnceDone)
{
    // Plain: the estimate of the last arrival, 0 once done.
    iPhoneWWW* slow = Get(m_Server.Url("/slow"));
    // Nothing has arrived yet, so the field still has its starting value.
    EXPECT_EQ(0.0, slow->GetSecondsRemaining());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop stops at the first bytes to catch the request in the middle of its transfer, when
    // an estimate exists but m_Done is still false.
    while (slow->GetReceivedBytes() == 0 && std::chrono::steady_clock::now() < until)
        PumpURLConnections(5);
    ASSERT_FALSE(slow->IsDone());
    const double inFlight = slow->GetSecondsRemaining();
    EXPECT_GT(inFlight, 0.0);
    // The bound is wide on purpose: the estimate depends on real time, so its exact value cannot
    // be expected.
    EXPECT_LT(inFlight, 60.0);
    Pump(slow);
    ASSERT_TRUE(slow->IsDone());
    EXPECT_EQ(0.0, slow->GetSecondsRemaining());
    slow->Release();

    // Versioned, after the cache missed: the download's estimate is passed on.
    SetCachingLibraryPath("");
    // With an empty cache path the cached load misses, and the request has to start a real
    // download.
    WebDownload* download = CreateCachedWebDownload(m_Server.Url("/slow"), Hash128(3, 4), 0);
    WWWCached* cached = dynamic_cast<WWWCached*>(download);
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(0.0, cached->GetSecondsRemaining());
    ASSERT_NE(nullptr, WaitForDownloadOf(cached));
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cached->GetDownload()->GetReceivedBytes() == 0 && std::chrono::steady_clock::now() < later)
        PumpURLConnections(5);
    ASSERT_FALSE(cached->GetDownload()->IsDone());
    // Nothing is pumped between the two reads, so the passed-on value can be compared for exact
    // equality.
    EXPECT_EQ(cached->GetDownload()->GetSecondsRemaining(), cached->GetSecondsRemaining());
    EXPECT_GT(cached->GetSecondsRemaining(), 0.0);
    Pump(dynamic_cast<WWW*>(download));
    ASSERT_TRUE(download->IsDone());
    EXPECT_EQ(0.0, cached->GetSecondsRemaining());
    download->Release();
}

TEST_F(WebRequestTest, TheThreadPriorityReachesTheDecoderOfTheDownload)
{
    const WebStreamArchive archive = ServeNoteBundle(m_Server, "priority.velto3d", "CAB-priority");
    (void)archive;
    iPhoneWWW* plain = Get(m_Server.Url("/files/priority.velto3d"));
    EXPECT_EQ(Thread::kNormalPriority, plain->GetThreadPriority());
    // Set before a web stream exists, so the request has to remember the value and give it to the
    // stream it creates later.
    plain->SetThreadPriority(Thread::kBelowNormalPriority);
    Pump(plain);
    ASSERT_NE(nullptr, plain->GetWebStream());
    EXPECT_EQ(Thread::kBelowNormalPriority, plain->GetWebStream()->GetThreadPriority());
    // Now the stream exists, and the change has to reach it at once without another pump.
    plain->SetThreadPriority(Thread::kHighPriority);
    EXPECT_EQ(Thread::kHighPriority, plain->GetWebStream()->GetThreadPriority());
    plain->Release();

    // A versioned download keeps the priority for each download it starts and passes it on.
    SetCachingLibraryPath("");
    WebDownload* download = CreateCachedWebDownload(m_Server.Url("/files/priority.velto3d"), Hash128(1, 2), 0);
    WWWCached* cached = dynamic_cast<WWWCached*>(download);
    ASSERT_NE(nullptr, cached);
    // Set while only the cached load runs: the download started after the miss has it.
    cached->SetThreadPriority(Thread::kLowPriority);
    WWW* inner = WaitForDownloadOf(cached);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(Thread::kLowPriority, inner->GetThreadPriority());
    // The inner download is running by now, so this checks the second way: passing a change on
    // instead of applying it at the start.
    cached->SetThreadPriority(Thread::kBelowNormalPriority);
    EXPECT_EQ(Thread::kBelowNormalPriority, inner->GetThreadPriority());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop stops as soon as the stream appears. The check for a finished download keeps it
    // from waiting out the limit when no stream comes.
    while (inner->GetWebStream() == nullptr && !inner->IsDownloadingDone() && std::chrono::steady_clock::now() < until)
        PumpURLConnections(5);
    ASSERT_NE(nullptr, inner->GetWebStream());
    EXPECT_EQ(Thread::kBelowNormalPriority, inner->GetWebStream()->GetThreadPriority());
    // The rest of the download and the load of its bundle are driven by this one call.
    cached->PumpStream();
    EXPECT_TRUE(download->IsDone());
    const int32_t id = download->GetAssetBundleInstanceID();
    Object* bundle = FindObjectFromInstanceIDThreadSafe(id);
    ASSERT_NE(nullptr, bundle);
    // The bundle is unloaded by the test itself before the download is released.
    UnloadAssetBundle(*static_cast<AssetBundle*>(bundle), true);
    download->Release();
}
} // namespace
