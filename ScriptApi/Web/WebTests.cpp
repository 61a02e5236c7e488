/*
 * Drives the script web calls against a fake download layer, and the cloud service against its
 * native handler in a temporary folder. The fixture swaps the creation functions in the shared web
 * services, so starting a WWW builds a fake and writes the request into one global record. A test
 * then sets flags on the recorded fake and reads the outcome through the script wrapper. A count
 * of live fakes shows whether wrappers and coroutines gave their references back. The coroutine
 * tests add a frame clock stepped by hand, and the cloud tests shut the shared handler down before
 * their folder is removed.
 */
#include "ScriptApi/Web/Web.h"
#include "ScriptApi/Texture/Texture.h"

#include <filesystem>
#include <stdlib.h>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/CloudServiceConfigRecord.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Cloud/CloudWebServicesManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;
using Cloud::Service::CloudEventFlags;
using Cloud::Service::CloudService;
using Cloud::Service::CloudServiceConfig;

namespace
{
// The download layer's stand-in: records what the engine asked for and is driven by the test.
struct FakeDownload : WebDownload
{
    // Raised by the constructor and lowered by the destructor, so a test can tell that the last
    // reference to a download is gone without touching the freed object.
    static inline int s_Live = 0;
    int kind = kPlain;
    bool done = false, aborted = false, failed = false;
    int security = kSecurityPolicyAllowed;
    std::vector<uint8_t> data;

    FakeDownload() { ++s_Live; }
    ~FakeDownload() override { --s_Live; }
    int GetKind() const override { return kind; }
    bool IsDone() const override { return done; }
    void Abort() override
    {
        // Only a download still running counts as aborted, so the flag tells a cancelled transfer
        // from a finished one that was merely released.
        if (!done)
            aborted = true;
    }
    bool HasError() const override { return failed; }
    std::string GetError() const override { return "refused"; }
    std::vector<uint8_t> GetData() const override { return data; }
    std::string GetResponseHeaders() const override { return "Status: HTTP/1.1 200 OK\r\n"; }
    int GetSecurityPolicy() const override { return security; }
};

// What the latest request asked for. A new request overwrites the whole record, so a test that
// needs an earlier download must keep its own pointer to it. The download pointer is borrowed: it
// dangles once the last reference is released.
struct Sent
{
    std::string url;
    int postCount = 0;
    WebHeaderMap headers;
    FakeDownload* download = nullptr;
};
Sent s_Sent;

WebDownload* CreateFake(const std::string& url, const uint8_t*, int postCount, const WebHeaderMap& headers)
{
    // The record is replaced whole, so no header or count of an earlier request survives. The new
    // fake is handed to the caller, whose release destroys it unless a test has retained it.
    s_Sent = Sent{url, postCount, headers, new FakeDownload};
    return s_Sent.download;
}

WebDownload* CreateCachedFake(const std::string& url, const ::Hash128&, uint32_t)
{
    // A cached request carries neither body nor headers, so the record gets -1 and an empty map.
    // The kind set on the next line is what makes the byte and texture getters refuse the data.
    s_Sent = Sent{url, -1, {}, new FakeDownload};
    s_Sent.download->kind = WebDownload::kCached;
    return s_Sent.download;
}

Ref<ManagedString> Text(const char* text) { return ManagedStringNew(text); }
// Null becomes a visible marker, so an expectation can tell a null string from an empty one.
std::string Cpp(Ref<ManagedString> text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }

Ref<System::Array<Ref<ManagedString>>> Strings(std::vector<const char*> texts)
{
    auto array = System::Array<Ref<ManagedString>>::New(int64_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        (*array)[int64_t(i)] = Text(texts[i]);
    return array;
}

// Base of the fixtures here. It puts the fakes into the process-wide web services for one test and
// puts the earlier services back afterwards.
class WebTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The whole structure is copied before anything is changed, so a test may alter further
        // entries, such as clearing the creation function, and leave the restoring to TearDown.
        m_Saved = GetWebServices();
        GetWebServices().createDownload = &CreateFake;
        GetWebServices().createCachedDownload = &CreateCachedFake;
        s_Sent = Sent();
    }
    void TearDown() override
    {
        // The permission is shared by the process and the cross-domain test turns it off.
        // Resetting it here keeps a test that ends early from affecting the next one.
        SetScreenReadingAllowed(true);
        GetWebServices() = m_Saved;
        ScriptApiTest::TearDown();
    }
    // The header array is never null, only empty when none are given. The post data stays null by
    // default, which the layer sees as a count of -1.
    Ref<WWW> Start(const char* url, std::vector<const char*> headers = {}, Ref<System::Array<uint8_t>> post = nullptr)
    {
        Ref<WWW> www = ManagedNew<WWW>();
        www->InitWWW(Text(url), post, Strings(headers));
        return www;
    }

    WebServices m_Saved;
};

TEST_F(WebTest, TheRegisteredCallsAreTheClassesFullSets)
{
    ExpectInternalCallsOfClass("WWW", {"DestroyWWW", "GetTexture", "INTERNAL_CALL_WWW", "InitWWW", "get_assetBundle", "get_bytes",
                                       "get_error", "get_isDone", "get_responseHeadersString"});
    ExpectInternalCallsOfClass("Cloud.Service.CloudService",
                               {"GetAnalyticsCloudService", "Initialize", "InternalSaveFileFromServer", "InternalStartEventDispatcher",
                                "PauseEventHandler", "QueueEvent", "RestoreFile", "SaveFile", "StartEventHandler",
                                "StopEventDispatcher", "StopEventHandler"});
}

TEST_F(WebTest, HeadersArePairedAndTheVersionHeaderGoesOnlyToWebUrls)
{
    struct Case
    {
        const char* url;
        std::vector<const char*> headers;
        WebHeaderMap sent;
    };
    const Case cases[] = {
        {"file", {"A", "1", "B"}, {{"A", "1"}}},
        {"file", {"B", "2", "A", "1", "B", "3"}, {{"A", "1"}, {"B", "3"}}},
        {"http://x", {"X-Velto-Version", "0.1", "A", "1"}, {{"A", "1"}, {"X-Velto-Version", "5.1.1p4"}}},
        {"https://x", {}, {{"X-Velto-Version", "5.1.1p4"}}},
        {"htt", {}, {}},
        {"http", {}, {{"X-Velto-Version", "5.1.1p4"}}},
        {"ftp://http", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        Ref<WWW> www = Start(c.url, c.headers);
        EXPECT_EQ(s_Sent.url, c.url);
        EXPECT_EQ(s_Sent.headers, c.sent);
        www->Dispose();
    }
    // The loop disposed each request in turn, so any fake left alive here would mean a reference
    // kept by the wrapper.
    EXPECT_EQ(FakeDownload::s_Live, 0);
}

TEST_F(WebTest, PostDataIsCountedAndAbsentDataIsMinusOne)
{
    // The three starts differ only in the body: null gives -1, an empty array gives 0 and five
    // bytes give 5. A layer can therefore tell a request without a body from one with an empty
    // body.
    Start("http://x")->Dispose();
    EXPECT_EQ(s_Sent.postCount, -1);
    Start("http://x", {}, System::Array<uint8_t>::New(0))->Dispose();
    EXPECT_EQ(s_Sent.postCount, 0);
    Start("http://x", {}, System::Array<uint8_t>::New(5))->Dispose();
    EXPECT_EQ(s_Sent.postCount, 5);
}

TEST_F(WebTest, DisposingTwiceDoesNothingAndLaterCallsRaise)
{
    Ref<WWW> www = Start("http://x");
    FakeDownload* download = s_Sent.download;
    // The extra reference keeps the fake alive past Dispose, so its aborted flag can still be
    // read. After the matching Release the live count must be zero.
    download->Retain();
    www->Dispose();
    EXPECT_TRUE(download->aborted);
    EXPECT_EQ(www->m_Ptr, nullptr);
    www->Dispose();
    download->Release();
    EXPECT_EQ(FakeDownload::s_Live, 0);

    const char kDisposed[] = "System.NullReferenceException: WWW class has already been disposed.";
    EXPECT_EQ(ScriptExceptionOf([&] { www->get_isDone(); }), kDisposed);
    EXPECT_EQ(ScriptExceptionOf([&] { www->get_bytes(); }), kDisposed);
    EXPECT_EQ(ScriptExceptionOf([&] { www->get_error(); }), kDisposed);
    EXPECT_EQ(ScriptExceptionOf([&] { www->GetTexture(false); }), kDisposed);
    EXPECT_EQ(ScriptExceptionOf([&] { www->get_assetBundle(); }), kDisposed);

    // Without cancelling, a finished download is only let go.
    Ref<WWW> finished = Start("http://x");
    s_Sent.download->done = true;
    s_Sent.download->Retain();
    finished->DestroyWWW(false);
    EXPECT_FALSE(s_Sent.download->aborted);
    s_Sent.download->Release();
}

TEST_F(WebTest, BytesAreEmptyUntilDoneThenACopy)
{
    Ref<WWW> www = Start("http://x");
    FakeDownload& download = *s_Sent.download;
    download.data = {1, 2, 3};
    // Three bytes have arrived, but the download is neither done nor failed, so the script gets an
    // empty array rather than null or partial data.
    Ref<System::Array<uint8_t>> early = www->get_bytes();
    ASSERT_TRUE(early);
    EXPECT_EQ(early->get_Length(), 0);
    EXPECT_FALSE(www->get_isDone());
    EXPECT_EQ(Cpp(www->get_error()), "<null>");

    download.done = true;
    Ref<System::Array<uint8_t>> bytes = www->get_bytes();
    ASSERT_EQ(bytes->get_Length(), 3);
    // Writing 9 into the script array must leave the download's own third byte at 3, which proves
    // the getter copied it.
    EXPECT_EQ((*bytes)[2], 3);
    (*bytes)[2] = 9;
    EXPECT_EQ(download.data[2], 3);
    EXPECT_EQ(Cpp(www->get_responseHeadersString()), "Status: HTTP/1.1 200 OK\r\n");

    // A failed download that is not done still gives what arrived.
    Ref<WWW> failed = Start("http://y");
    s_Sent.download->failed = true;
    s_Sent.download->data = {7};
    EXPECT_EQ(failed->get_bytes()->get_Length(), 1);
    EXPECT_EQ(Cpp(failed->get_error()), "refused");

    // Any value other than the allowed policy would do. The refusal comes from the policy alone,
    // as the same call returned one byte just before.
    s_Sent.download->security = 0;
    EXPECT_EQ(ScriptExceptionOf([&] { failed->get_bytes(); }),
              "System.Security.SecurityException: No valid crossdomain policy available to allow access");
    www->Dispose();
    failed->Dispose();
}

// The cross-domain rule acts late: a texture from a refused download is still created, but from
// then on the screen may not be read, by any texture. The allowed download goes first to show that
// loading a texture does not by itself end the permission.
TEST_F(WebTest, ATextureFromADownloadWithoutCrossDomainRightsEndsScreenReading)
{
    ASSERT_TRUE(IsScreenReadingAllowed());
    Ref<Texture2D> reader = ManagedNew<Texture2D>(4, 4);
    Ref<WWW> allowed = Start("http://allowed");
    s_Sent.download->done = true;
    Ref<VeltoEngine::Object> fine = allowed->GetTexture(false);
    ASSERT_TRUE(fine);
    EXPECT_TRUE(IsScreenReadingAllowed()) << "a download with rights changes nothing";

    Ref<WWW> refused = Start("http://refused");
    s_Sent.download->done = true;
    s_Sent.download->security = 0;
    Ref<VeltoEngine::Object> picture = refused->GetTexture(false);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(IsScreenReadingAllowed());
    // Gives the pixel a known colour before the refused read, so a read that wrote before raising
    // would show. The later tolerance of 0.01 leaves room for rounding: in eight bits 0.5 comes
    // back as 127/255 or 128/255.
    reader->SetPixel(0, 0, Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(ScriptExceptionOf([&] { reader->ReadPixels(Rect(0, 0, 1, 1), 0, 0); }),
              "System.Security.SecurityException: Reading from the screen is not allowed when you have used a "
              "downloaded texture without proper crossdomain.xml authorization");
    const Color kept = (*reader->GetPixels(0, 0, 1, 1))[0];
    EXPECT_NEAR(kept.g, 0.5f, 0.01f) << "the refused read changes no pixel";
    EXPECT_NEAR(kept.b, 0.75f, 0.01f);

    // The permission does not come back with the textures or the downloads; it has to be set
    // again.
    SetScreenReadingAllowed(true);
    for (Ref<VeltoEngine::Object> texture : {Ref<VeltoEngine::Object>(reader), fine, picture})
        VeltoEngine::Object::DestroyImmediate(texture);
    allowed->Dispose();
    refused->Dispose();
}

TEST_F(WebTest, CachedDownloadsGiveTheirDataOnlyAsABundle)
{
    Ref<WWW> www = ManagedNew<WWW>();
    www->InitCached(Text("http://bundle"), VeltoEngine::Hash128{1, 2, 3, 4}, 7);
    ASSERT_EQ(s_Sent.url, "http://bundle");
    s_Sent.download->done = true;
    TestConsoleCapture console;
    EXPECT_FALSE(www->get_bytes());
    EXPECT_FALSE(www->GetTexture(false));
    // One message from the byte getter and one from the texture getter. The bundle getter runs
    // after the count, and gives null because the fake holds no bundle.
    EXPECT_EQ(console.CountContaining("WWWCached data can only be accessed using the assetBundle property!"), 2);
    EXPECT_FALSE(www->get_assetBundle());
    www->Dispose();
}

TEST_F(WebTest, WithoutALayerADownloadFinishesWithAnError)
{
    // TearDown puts the saved function back. With none set, starting still leaves a usable wrapper
    // that reports done at once, carries an error text and gives an empty array, so a script
    // polling for completion does not wait forever.
    GetWebServices().createDownload = nullptr;
    Ref<WWW> www = Start("http://x");
    EXPECT_TRUE(www->get_isDone());
    EXPECT_NE(Cpp(www->get_error()), "<null>");
    EXPECT_EQ(www->get_bytes()->get_Length(), 0);
    www->Dispose();
}

// A script component whose coroutine waits on a request. The request is static because the
// coroutine is started by name and takes no argument; it must be set before the start.
struct TestWebWaiter : VeltoEngine::MonoBehaviour
{
    static inline Ref<WWW> s_Request;
    static inline int s_Resumed = 0;
    ManagedCoroutine WaitForRequest()
    {
        co_yield s_Request.Get();
        ++s_Resumed;
    }
};
// Registers the class and its method under their script names, which is what lets the tests add
// the component and start the coroutine by the text "WaitForRequest".
ManagedClassRegistration<TestWebWaiter, VeltoEngine::MonoBehaviour> s_WebWaiter(
    "Assembly-CSharp.dll", "", "TestWebWaiter",
    [](ManagedClassBuilder<TestWebWaiter>& c) { c.Method("WaitForRequest", &TestWebWaiter::WaitForRequest); });

// The time and the frame count are the same number, so one frame lasts one second. It is not reset
// between tests and only grows.
int g_WaitFrame = 1;
double WaitFrameTime() { return g_WaitFrame; }
int WaitFrameCount() { return g_WaitFrame; }
const DelayedCallClock kWaitFrameClock = {&WaitFrameTime, &WaitFrameTime, &WaitFrameTime, &WaitFrameCount};

class WebWaitTest : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        SetDelayedCallClock(&kWaitFrameClock);
    }
    void Frame()
    {
        // The clock moves before the delayed calls run, so a wait set up in the previous frame is
        // due in this one.
        ++g_WaitFrame;
        RunDelayedCalls();
    }
    void TearDown() override
    {
        // The statics outlive a test. Clearing the request drops the last script reference to it,
        // and zeroing the counter lets the next test compare with absolute numbers.
        SetDelayedCallClock(nullptr);
        TestWebWaiter::s_Request = nullptr;
        TestWebWaiter::s_Resumed = 0;
        WebTest::TearDown();
    }
    Ref<TestWebWaiter> MakeWaiter()
    {
        ::GameObject& object = MakeGameObject("Waiter");
        Ref<VeltoEngine::GameObject> wrapper = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object));
        return wrapper->AddComponent<TestWebWaiter>();
    }
};

TEST_F(WebWaitTest, ACoroutineYieldingARequestResumesOnlyOnceItSucceedsOrFails)
{
    // A baseline rather than zero, so fakes still alive from elsewhere do not disturb the
    // comparison.
    const int live = FakeDownload::s_Live;
    for (bool fails : {false, true})
    {
        TestWebWaiter::s_Request = Start("http://x");
        FakeDownload* download = s_Sent.download;
        Ref<TestWebWaiter> waiter = MakeWaiter();
        waiter->StartCoroutine(Ref<ManagedString>(ManagedStringNew("WaitForRequest")));
        // Three frames pass with the request unfinished, which shows that the wait looks again
        // frame after frame instead of resuming after the first one.
        for (int frame = 0; frame < 3; ++frame)
            Frame();
        EXPECT_EQ(TestWebWaiter::s_Resumed, 0);
        download->done = true;
        download->failed = fails;
        // The first frame after completion resumes the coroutine, with or without an error. The
        // second checks that the finished wait is not run again.
        Frame();
        EXPECT_EQ(TestWebWaiter::s_Resumed, 1);
        Frame();
        EXPECT_EQ(TestWebWaiter::s_Resumed, 1);
        // The coroutine gave its hold back: disposing frees the download.
        TestWebWaiter::s_Request->Dispose();
        TestWebWaiter::s_Request = nullptr;
        EXPECT_EQ(FakeDownload::s_Live, live);
        TestWebWaiter::s_Resumed = 0;
    }
}

TEST_F(WebWaitTest, StoppingTheWaitReleasesTheRequestAndADisposedOneResumesNextFrame)
{
    const int live = FakeDownload::s_Live;
    TestWebWaiter::s_Request = Start("http://x");
    Ref<TestWebWaiter> waiter = MakeWaiter();
    waiter->StartCoroutine(Ref<ManagedString>(ManagedStringNew("WaitForRequest")));
    // Dispose gives back the wrapper's reference only. The coroutine took its own when it yielded,
    // which keeps the count one above the baseline until the coroutine is stopped.
    TestWebWaiter::s_Request->Dispose();
    // The coroutine still holds the download, so the wait goes on.
    EXPECT_EQ(FakeDownload::s_Live, live + 1);
    waiter->StopAllCoroutines();
    EXPECT_EQ(FakeDownload::s_Live, live);
    // Stopping the coroutine freed the fake, so the recorded pointer is cleared before anything
    // can follow it.
    s_Sent.download = nullptr;
    Frame();
    EXPECT_EQ(TestWebWaiter::s_Resumed, 0);

    // The wrapper is already disposed and has no download to wait for, so yielding it behaves like
    // waiting a single frame.
    waiter->StartCoroutine(Ref<ManagedString>(ManagedStringNew("WaitForRequest")));
    Frame();
    EXPECT_EQ(TestWebWaiter::s_Resumed, 1);
}

// Runs the cloud calls in a fresh temporary folder. The native handler is shared by all wrappers
// and outlives a test, so TearDown must shut it down before its folder disappears.
class CloudServiceTest : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it made.
        char pattern[] = "/tmp/velto-cloud-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        // Set before the service is fetched, so the handler's files land in the temporary folder
        // and not in the player's real data path.
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride = m_Folder;
        m_Service = CloudService::GetAnalyticsCloudService();
        ASSERT_TRUE(m_Service);
    }
    void TearDown() override
    {
        // One handler for the player's life: the next test starts it again in its own folder.
        VeltoEngine::CloudWebService::GetCloudWebServicesManager().GetCloudServiceHandler(1)->Shutdown();
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride.clear();
        // Shutdown has joined the service's threads by now, so none of them writes into the folder
        // while it is being deleted.
        std::filesystem::remove_all(m_Folder);
        WebTest::TearDown();
    }
    std::string m_Folder;
    Ref<CloudService> m_Service;
};

TEST_F(CloudServiceTest, NullArgumentsRaiseNamingTheArgument)
{
    CloudService& s = *m_Service;
    // The service has not been initialised, so these rows also show that arguments are checked
    // before the handler's state. Where several are null the first in order is named: the download
    // call reports the file name, and the address only once a file name is given.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { s.Initialize(nullptr); }, "ProjectId is null"},
        {[&] { s.StartEventHandler(nullptr, 10, 10); }, "sessionInfo is null"},
        {[&] { s.InternalStartEventDispatcher(nullptr, nullptr); }, "serviceConfig is null"},
        {[&] { s.QueueEvent(nullptr, CloudEventFlags::None); }, "eventData is null"},
        {[&] { s.InternalSaveFileFromServer(nullptr, nullptr, nullptr, nullptr, nullptr); }, "fileName is null"},
        {[&] { s.InternalSaveFileFromServer(Text("f"), nullptr, nullptr, nullptr, nullptr); }, "url is null"},
        {[&] { s.SaveFile(nullptr, Text("d")); }, "fileName is null"},
        {[&] { s.SaveFile(Text("f"), nullptr); }, "data is null"},
        {[&] { s.RestoreFile(nullptr); }, "fileName is null"},
    };
    for (const auto& [call, message] : cases)
        EXPECT_EQ(ScriptExceptionOf(call), std::string("System.NullReferenceException: ") + message);

    // A wrapper without its handler, or whose handler was destroyed, raises with an empty message.
    Ref<CloudService> bare = ManagedNew<CloudService>();
    EXPECT_EQ(ScriptExceptionOf([&] { bare->StopEventHandler(); }), "System.NullReferenceException: ");
    // The wrapper still has its handler field set, but the object behind it is destroyed. The call
    // has to notice this and raise, just as for a wrapper that never had a handler.
    DestroyGameObjectHierarchy(VeltoEngine::CloudWebService::GetCloudWebServicesManager().GetCloudServiceHandler(1)->GetGameObject());
    EXPECT_EQ(ScriptExceptionOf([&] { s.StopEventHandler(); }), "System.NullReferenceException: ");
    // Asking for the service again builds a fresh handler. It returns false instead of raising
    // because its event handler was never started.
    EXPECT_TRUE(CloudService::GetAnalyticsCloudService()->StopEventHandler() == false) << "a new handler is made";
}

TEST_F(CloudServiceTest, TheScriptCallsReachTheNativeHandler)
{
    EXPECT_TRUE(m_Service->Initialize(Text("project")));
    // A second initialisation is refused, even with the same project.
    EXPECT_FALSE(m_Service->Initialize(Text("project")));
    // The wrappers differ but share one native handler, so state set through one is seen through
    // the other.
    EXPECT_TRUE(CloudService::GetAnalyticsCloudService()->m_Handler == m_Service->m_Handler);
    // The project name passed to Initialize becomes a folder between the fixed outer and inner
    // ones, and the files saved below are looked for here.
    const std::string service = m_Folder + "/Velto/project/Analytics";
    EXPECT_TRUE(std::filesystem::is_directory(service + "/ArchivedEvents"));

    EXPECT_TRUE(m_Service->StartEventHandler(Text("{\"s\":1}"), 300, 60));
    EXPECT_TRUE(m_Service->QueueEvent(Text("{\"e\":1}"), CloudEventFlags::HighPriority));
    {
        TestConsoleCapture console;
        // The text is not complete JSON, so the event is refused at the queue and adds nothing to
        // the archive counted at the end.
        EXPECT_FALSE(m_Service->QueueEvent(Text("{broken"), CloudEventFlags::None));
    }
    EXPECT_TRUE(m_Service->PauseEventHandler(true));
    EXPECT_TRUE(m_Service->StopEventHandler());
    EXPECT_FALSE(m_Service->StopEventHandler());

    Ref<CloudServiceConfig> config = ManagedNew<CloudServiceConfig>();
    // A loopback address, so the test depends on no outside server. Only starting and stopping the
    // dispatcher is checked, not a delivery.
    config->m_EventsEndPoint = Text("http://127.0.0.1:1/events");
    EXPECT_TRUE(m_Service->InternalStartEventDispatcher(config, Strings({"H", "V"})));
    EXPECT_TRUE(m_Service->StopEventDispatcher());

    EXPECT_TRUE(m_Service->SaveFile(Text("state.json"), Text("{\"a\":1}")));
    EXPECT_TRUE(std::filesystem::exists(service + "/state.json"));
    EXPECT_EQ(Cpp(m_Service->RestoreFile(Text("state.json"))), "{\"a\":1}");
    EXPECT_EQ(Cpp(m_Service->RestoreFile(Text("missing"))), "<null>");
    // A name may not leave the service's folder.
    TestConsoleCapture console;
    EXPECT_FALSE(m_Service->SaveFile(Text("../outside"), Text("x")));
    EXPECT_EQ(Cpp(m_Service->RestoreFile(Text(".."))), "<null>");
    EXPECT_FALSE(std::filesystem::exists(service + "/../outside"));
    EXPECT_FALSE(m_Service->InternalSaveFileFromServer(Text("../f"), Text("http://127.0.0.1:1/f"), nullptr, nullptr, Text("t")));
    // True means the request was accepted, not that the file arrived. The earlier call differs in
    // its file name, which climbs out of the folder and is refused at once.
    EXPECT_TRUE(m_Service->InternalSaveFileFromServer(Text("f"), Text("http://127.0.0.1:1/f"), Strings({"A", "1"}), nullptr,
                                                      Text("t")));

    // The flushed event waits in the archive once the service's threads are joined.
    VeltoEngine::CloudWebService::GetCloudWebServicesManager().GetCloudServiceHandler(1)->Shutdown();
    size_t blocks = 0;
    // A directory adds one and a plain file adds zero, so this counts archived groups. One valid
    // event was queued and then flushed by the pause, hence exactly one.
    for (const auto& entry : std::filesystem::directory_iterator(service + "/ArchivedEvents"))
        blocks += entry.is_directory();
    EXPECT_EQ(blocks, 1u);
}

TEST_F(CloudServiceTest, TheConfigurationReachesTheHandlerAsAPlainRecordOfItsFiveFields)
{
    Ref<CloudServiceConfig> full = ManagedNew<CloudServiceConfig>();
    full->m_MaxNumberOfEventInGroup = 30;
    // The literal is split so that the letters "ad" are not read as more digits of the hexadecimal
    // escape. The length 5 counts bytes, not characters: the accented letter takes two.
    full->m_SessionHeaderName = ManagedStringNewUTF8("h\xc3\xa9" "ad", 5);
    full->m_EventsHeaderName = Text("ev");
    full->m_EventsEndPoint = Text("http://127.0.0.1:1/events");
    full->m_NetworkFailureRetryTimeoutInSec = System::Array<int32_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*full->m_NetworkFailureRetryTimeoutInSec)[i] = (i + 1) * 10;
    {
        // The record holds plain pointers, so it may be used only while the holder and the script
        // object live. The configuration made from it has its own strings and vector.
        const CloudServiceConfigHolder holder(*full);
        const CloudServiceConfigRecord& record = holder.Record();
        EXPECT_EQ(record.maxEventsPerRequest, 30);
        EXPECT_STREQ(record.sessionHeaderKey, "h\xc3\xa9" "ad") << "UTF-8";
        EXPECT_STREQ(record.eventsKey, "ev");
        EXPECT_STREQ(record.uploadUrl, "http://127.0.0.1:1/events");
        // The retry waits are the script array's own elements, not a copy.
        EXPECT_EQ(record.retrySchedule, full->m_NetworkFailureRetryTimeoutInSec->Elements());
        ASSERT_EQ(record.retryCount, 3);
        const auto configuration = ServiceConfigurationOfRecord(record);
        EXPECT_EQ(configuration.headerKey, "h\xc3\xa9" "ad");
        EXPECT_EQ(configuration.retrySchedule, (std::vector<int32_t>{10, 20, 30}));
    }

    // Null texts and a null array: null in the record, the handler's defaults after it.
    Ref<CloudServiceConfig> bare = ManagedNew<CloudServiceConfig>();
    const CloudServiceConfigHolder holder(*bare);
    EXPECT_EQ(holder.Record().sessionHeaderKey, nullptr);
    EXPECT_EQ(holder.Record().uploadUrl, nullptr);
    EXPECT_EQ(holder.Record().retrySchedule, nullptr);
    const auto configuration = ServiceConfigurationOfRecord(holder.Record());
    // Only the two key names have defaults. The address and the retry waits have none and stay
    // empty.
    EXPECT_EQ(configuration.headerKey, "header");
    EXPECT_EQ(configuration.eventsKey, "events");
    EXPECT_TRUE(configuration.uploadUrl.empty());
    EXPECT_TRUE(configuration.retrySchedule.empty());
}
}
