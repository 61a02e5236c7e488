// WWW: the version header, web-stream detection through a download, the error text and the
// estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/Web/WebStream.h"
#include "Tools/WriteWebStream/WebStreamWriter.h"

namespace
{
TEST(WWWTest, HttpRequestsCarryTheEngineVersion)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://a/b", true}, {"https://a", true}, {"http", true}, {"ftp://a", false}, {"htt", false}, {"HTTP://a", false},
    };
    for (const auto& [url, carries] : cases)
    {
        std::map<std::string, std::string> headers = {{"X-Velto-Version", "mine"}, {"A", "b"}};
        WWW::AddEngineVersionHeader(url, headers);
        EXPECT_EQ(headers["X-Velto-Version"], carries ? "5.1.1p4" : "mine") << url;
        EXPECT_EQ(headers["A"], "b");
    }
}

TEST(WWWTest, UrlsLoseTheirCredentials)
{
    EXPECT_EQ(RedactUrl("http://user:pw@host/x?token=1"), "http://host/x");
    EXPECT_EQ(RedactUrl("http://user:pw@host/x?token=1", true), "http://host/x?token=1");
    EXPECT_EQ(RedactUrl("http://host/a@b"), "http://host/a@b");
    EXPECT_EQ(RedactUrl("http://u@host?q=@"), "http://host");
}

TEST(WWWTest, ArchiveDownloadsFeedAWebStream)
{
    WebStreamWriteOptions options;
    options.compressed = false;
    options.levelLastFiles = {0};
    WebStreamArchive archive = WriteWebStream({{"CAB-www", {'o', 'k'}}}, options);
    MemoryWWW* download = new MemoryWWW("http://host/bundle", archive.bytes);
    download->FeedWebStream(true);
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_EQ(download->GetWebStreamExpectedSize(), archive.bytes.size());
    // Done waits for the level progress of the next frame.
    EXPECT_FALSE(download->IsDone());
    WebStream::UpdateAllWebStreams();
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetError(), nullptr);
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, "mem:/CAB-www/CAB-www"));
    EXPECT_EQ(text, "ok");
    download->Release();

    MemoryWWW* plain = new MemoryWWW("http://host/page", {'<', 'p', '>', 0, 1});
    plain->SetProgress(0.5f);
    plain->FeedWebStream(false);
    EXPECT_EQ(plain->GetWebStream(), nullptr);
    EXPECT_FALSE(plain->IsDone());
    plain->SetProgress(1.0f);
    EXPECT_TRUE(plain->IsDone());
    plain->Release();
}

TEST(WWWTest, TheThreadPriorityReachesTheDecoderAndPumpingStepsIt)
{
    WebStreamWriteOptions options;
    options.levelLastFiles = {0};
    WebStreamArchive archive = WriteWebStream({{"CAB-prio", {'p', 'r'}}}, options);

    MemoryWWW* download = new MemoryWWW("http://host/prio", archive.bytes);
    EXPECT_EQ(download->GetThreadPriority(), 2);
    // Before the archive is seen the priority waits for its decoder.
    download->SetThreadPriority(0);
    EXPECT_FALSE(download->PumpStream());
    download->FeedWebStream(true);
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_EQ(download->GetWebStream()->GetThreadPriority(), 0);
    download->SetThreadPriority(4);
    EXPECT_EQ(download->GetWebStream()->GetThreadPriority(), 4);
    // Blocking by pumping alone, with no frame to advance the levels.
    for (int i = 0; i < 100 && !download->IsDone(); ++i)
        download->PumpStream();
    EXPECT_TRUE(download->IsDone());
    EXPECT_TRUE(download->GetWebStream()->IsPumped());
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(download->GetSecondsRemaining(), 0.0);
    download->Release();
}

TEST(WWWTest, FailedArchiveReportsTheStreamTextAndTheUrl)
{
    WebStreamArchive archive = WriteWebStream({{"f", std::vector<uint8_t>(5000, 7)}}, WebStreamWriteOptions());
    for (size_t i = archive.headerSize + 20; i < archive.bytes.size(); ++i)
        archive.bytes[i] ^= 0x5A;
    MemoryWWW* download = new MemoryWWW("http://me:secret@host/a?x=1", archive.bytes);
    download->FeedWebStream(true);
    ASSERT_NE(download->GetWebStream(), nullptr);
    download->GetWebStream()->WaitForThread();
    EXPECT_TRUE(download->IsDone());
    const char* expected = "Invalid Velto Web File (Decompression Failure). URL: http://host/a?x=1";
    ASSERT_NE(download->GetError(), nullptr);
    EXPECT_STREQ(download->GetError(), expected);
    EXPECT_STREQ(download->GetError(), expected);
    download->Release();
}

int g_Resumed;
int g_Cleaned;
int g_FrameCount;
double FrameTime() { return g_FrameCount * 0.02; }
int FrameCount() { return g_FrameCount; }
const DelayedCallClock kFrameClock = {&FrameTime, &FrameTime, &FrameTime, &FrameCount};
void Resume(Object*, void* userData)
{
    ++g_Resumed;
    EXPECT_EQ(userData, &g_Resumed);
}
void Clean(void*) { ++g_Cleaned; }

// A delayed-call manager of its own, passed frame by frame.
class WWWWaitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (Object::GetClassInfo(DelayedCallManager::kClassID) == nullptr)
        {
            RegisterClass_DelayedCallManager();
            RegisterAllClasses();
        }
        g_FrameCount = 1;
        SetDelayedCallClock(&kFrameClock);
        manager = Object::Produce<DelayedCallManager>();
        SetManagerPtrByIndex(kDelayedCallManagerSlot, manager);
        // Any live object serves as the waiting object.
        target = Object::Produce<DelayedCallManager>();
        g_Resumed = g_Cleaned = 0;
    }
    void TearDown() override
    {
        SetManagerPtrByIndex(kDelayedCallManagerSlot, nullptr);
        DeleteObject(target);
        DeleteObject(manager);
        SetDelayedCallClock(nullptr);
    }
    void Frame()
    {
        ++g_FrameCount;
        manager->Update(kRunDynamicFrameRate);
    }

    DelayedCallManager* manager = nullptr;
    Object* target = nullptr;
};

TEST_F(WWWWaitTest, ResumesOnceTheRequestIsDoneAndNotBefore)
{
    MemoryWWW* download = new MemoryWWW("http://host/x", {1, 2, 3});
    download->SetProgress(0.25f);
    WWW::CallWhenDone(download, &Resume, target, &g_Resumed, &Clean);
    download->Release();
    Frame();
    Frame();
    EXPECT_EQ(g_Resumed, 0);
    download->SetProgress(1.0f);
    Frame();
    EXPECT_EQ(g_Resumed, 1);
    // The poll cancelled itself: the request is released and the clean-up ran.
    EXPECT_EQ(g_Cleaned, 1);
    EXPECT_EQ(manager->GetCallCount(), 0);
    Frame();
    EXPECT_EQ(g_Resumed, 1);
}

TEST_F(WWWWaitTest, AFailedArchiveResumesTheWaiter)
{
    WebStreamArchive archive = WriteWebStream({{"f", std::vector<uint8_t>(5000, 7)}}, WebStreamWriteOptions());
    archive.bytes.resize(archive.bytes.size() - 10);
    MemoryWWW* download = new MemoryWWW("http://host/short", archive.bytes);
    download->FeedWebStream(true);
    WWW::CallWhenDone(download, &Resume, target, &g_Resumed, &Clean);
    download->GetWebStream()->WaitForThread();
    download->Release();
    Frame();
    EXPECT_EQ(g_Resumed, 1);
    EXPECT_EQ(g_Cleaned, 1);
}

TEST_F(WWWWaitTest, RemovedWaitStillReleasesAndCleansUp)
{
    MemoryWWW* download = new MemoryWWW("http://host/x", {1});
    download->SetProgress(0.0f);
    WWW::CallWhenDone(download, &Resume, target, &g_Resumed, &Clean);
    download->Release();
    manager->ClearAll();
    EXPECT_EQ(g_Resumed, 0);
    EXPECT_EQ(g_Cleaned, 1);
}

TEST(WWWTest, RemainingSecondsFollowTheRateSoFar)
{
    EXPECT_TRUE(std::isinf(WWW::EstimateRemainingSeconds(0, 100, 0.0, 5.0)));
    EXPECT_EQ(WWW::EstimateRemainingSeconds(300, 100, 0.0, 5.0), 0.0);
    EXPECT_DOUBLE_EQ(WWW::EstimateRemainingSeconds(100, 300, 1.0, 3.0), 4.0);
    // At least 0.1 s counts as elapsed.
    EXPECT_DOUBLE_EQ(WWW::EstimateRemainingSeconds(100, 200, 1.0, 1.0), 0.1);
}
} // namespace
