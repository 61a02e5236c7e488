#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/CloudTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Web/WWW.h"

using namespace CloudTests;

namespace
{
// Answers as the player's transport writes them, chosen by the URL's last path part.
class ScriptedWWW : public WWW
{
public:
    ScriptedWWW(const std::string& url) : m_Url(url)
    {
        const std::string path = url.substr(url.rfind('/'));
        if (path == "/unchanged")
        {
            m_Headers = "Status: HTTP/1.1 304 Not Modified\nETag: abc\n";
            SetError("304: Not Modified");
        }
        else if (path == "/missing")
        {
            m_Headers = "Status: HTTP/1.1 404 Not Found\n";
            SetError("404: Not Found");
        }
        else
        {
            m_Headers = "Status: HTTP/1.1 200 OK\nETag: def\nContent-Length: 5\n";
            m_Body = "fresh";
        }
    }
    const uint8_t* GetData() const override { return reinterpret_cast<const uint8_t*>(m_Body.data()); }
    size_t GetReceivedBytes() const override { return m_Body.size(); }
    float GetProgress() const override { return 1.0f; }
    const std::string& GetUrl() const override { return m_Url; }
    int32_t GetType() const override { return kPlatformDownload; }
    std::string GetResponseHeaderText() const override { return m_Headers; }

private:
    std::string m_Url, m_Headers, m_Body;
};

std::vector<std::map<std::string, std::string>> g_RequestHeaders;

WWW* CreateScripted(const char* url, const void*, int, const std::map<std::string, std::string>& headers)
{
    g_RequestHeaders.push_back(headers);
    return new ScriptedWWW(url);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class CloudServiceHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CloudServiceHandler::s_PersistentPathOverride = scratch.path;
        m_SavedCreator = WWW::GetCreator();
        WWW::SetCreator(&CreateScripted);
        g_RequestHeaders.clear();
        RunnerServices services = InstantServices();
        services.sleep = [](double) { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
        handler.GetRunner().SetServices(services);
    }
    void TearDown() override
    {
        handler.Shutdown();
        WWW::SetCreator(m_SavedCreator);
        CloudServiceHandler::s_PersistentPathOverride.clear();
    }

    struct Delivery
    {
        std::string file, tag;
        bool saved = false;
        int status = -1;
        int calls = 0;
    };
    DownloadCallback Into(Delivery& delivery)
    {
        return [&delivery](const std::string& file, const std::string& tag, bool saved, int status) {
            delivery = {file, tag, saved, status, delivery.calls + 1};
        };
    }
    // The main thread's frames until the callback came.
    bool Frames(Delivery& delivery)
    {
        return WaitFor([&] {
            handler.Update();
            return delivery.calls > 0;
        });
    }

    ScratchFolder scratch;
    CloudServiceHandler handler{1};
    WWW::Creator* m_SavedCreator = nullptr;
};
} // namespace

TEST_F(CloudServiceHandlerTest, InitializeBuildsTheFoldersOnceAndRefusesAProjectIdThatLeaves)
{
    {
        TestConsoleCapture capture;
        EXPECT_FALSE(handler.Initialize("../elsewhere"));
        EXPECT_TRUE(capture.Contains("would leave"));
    }
    ASSERT_TRUE(handler.Initialize("P"));
    EXPECT_EQ(handler.GetServiceFolder(), scratch.path + "/Velto/P/Analytics");
    EXPECT_EQ(handler.GetArchiveFolder(), scratch.path + "/Velto/P/Analytics/ArchivedEvents");
    EXPECT_TRUE(std::filesystem::is_directory(handler.GetArchiveFolder()));
    EXPECT_TRUE(handler.GetScheduler().IsStarted());
    EXPECT_FALSE(handler.Initialize("P"));
    EXPECT_TRUE(handler.Shutdown());
    EXPECT_FALSE(handler.Shutdown());
    EXPECT_TRUE(handler.Initialize("P")) << "a shut-down handler starts again";
}

TEST_F(CloudServiceHandlerTest, SavedFilesStayInsideTheServiceFolder)
{
    std::string text;
    EXPECT_FALSE(handler.SaveFile("config", "x")) << "not started";
    ASSERT_TRUE(handler.Initialize("P"));
    ASSERT_TRUE(handler.SaveFile("config", "{\"a\":1}"));
    EXPECT_TRUE(handler.RestoreFile("config", text));
    EXPECT_EQ(text, "{\"a\":1}");
    ASSERT_TRUE(handler.SaveFile("empty", ""));
    EXPECT_FALSE(handler.RestoreFile("empty", text)) << "an empty file restores as none";
    EXPECT_FALSE(handler.RestoreFile("never", text));
    const std::string refused[] = {"", "..", "a/b", "/etc/passwd", "..x", std::string("a\0b", 3), "a\\b"};
    for (const std::string& name : refused)
    {
        TestConsoleCapture capture;
        EXPECT_FALSE(handler.SaveFile(name, "x")) << name;
        EXPECT_FALSE(handler.RestoreFile(name, text)) << name;
        EXPECT_TRUE(capture.Contains("is refused")) << name;
    }
}

TEST_F(CloudServiceHandlerTest, DownloadsKeepACurrentFileAndReportOnTheMainThread)
{
    ASSERT_TRUE(handler.Initialize("P"));
    ASSERT_TRUE(handler.SaveFile("config", "old"));
    const std::string path = handler.GetServiceFolder() + "/config";

    // The stored file is current: kept, reported unsaved with the status.
    Delivery unchanged;
    ASSERT_TRUE(handler.SaveFileFromServer("config", "http://127.0.0.1:1/unchanged", {"If-None-Match", "abc", "Dangling"},
                                           Into(unchanged)));
    EXPECT_EQ(unchanged.calls, 0) << "never inside the call";
    ASSERT_TRUE(Frames(unchanged));
    EXPECT_EQ(unchanged.file, "config");
    EXPECT_EQ(unchanged.tag, "abc");
    EXPECT_FALSE(unchanged.saved);
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_EQ(ReadFile(path), "old");
    ASSERT_FALSE(g_RequestHeaders.empty());
    EXPECT_EQ(g_RequestHeaders.back().at("If-None-Match"), "abc");
    EXPECT_EQ(g_RequestHeaders.back().count("Dangling"), 0u) << "a key without a value sets nothing";

    // An error page never replaces the stored file.
    Delivery missing;
    ASSERT_TRUE(handler.SaveFileFromServer("config", "http://127.0.0.1:1/missing", {}, Into(missing)));
    ASSERT_TRUE(Frames(missing));
    EXPECT_FALSE(missing.saved);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(ReadFile(path), "old");

    Delivery fresh;
    ASSERT_TRUE(handler.SaveFileFromServer("config", "http://127.0.0.1:1/new", {"If-None-Match", "abc"}, Into(fresh)));
    ASSERT_TRUE(Frames(fresh));
    EXPECT_TRUE(fresh.saved);
    EXPECT_EQ(fresh.status, 200);
    EXPECT_EQ(fresh.tag, "def");
    EXPECT_EQ(ReadFile(path), "fresh");
    EXPECT_EQ(handler.GetPendingDownloadCount(), 0u);

    TestConsoleCapture capture;
    EXPECT_FALSE(handler.SaveFileFromServer("../x", "http://127.0.0.1:1/new", {}, Into(fresh)));
}

TEST_F(CloudServiceHandlerTest, EventsMustBeJsonAndAreQueuedCompact)
{
    ASSERT_TRUE(handler.Initialize("P"));
    EXPECT_FALSE(handler.StartEventHandler("{broken", 300, 300));
    ASSERT_TRUE(handler.StartEventHandler("{\"s\":1}", 300, 300));
    {
        TestConsoleCapture capture;
        EXPECT_FALSE(handler.QueueEvent("{\"a\":", 0));
        EXPECT_TRUE(capture.Contains("not JSON"));
    }
    ASSERT_TRUE(handler.QueueEvent("{\"a\" :\n [1, 2]}", kCloudEventFlush));
    ASSERT_TRUE(SettleUntil(handler.GetScheduler(), [] { return true; }));
    // Flushed with no dispatcher running: it waits in the archive, one line.
    std::vector<std::string> blocks;
    for (auto& entry : std::filesystem::directory_iterator(handler.GetArchiveFolder()))
        blocks.push_back(entry.path());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(ReadFile(blocks[0] + "/e"), "(1){\"a\":[1,2]}\n");
}

TEST(CloudHeaderArrays, ALastKeyWithoutValueIsIgnoredAndALaterPairReplaces)
{
    EXPECT_EQ(HeadersOfArray({"A", "1", "B"}), (HeaderMap{{"A", "1"}}));
    EXPECT_EQ(HeadersOfArray({"A", "1", "A", "2"}), (HeaderMap{{"A", "2"}}));
}
