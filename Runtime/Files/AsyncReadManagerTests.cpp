// Tests of the asynchronous read thread: batches, the open-file cache, failures and shutdown.
#include "Runtime/Files/AsyncReadManager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// The tests run real reads on small files in a temporary folder, each filled with a pattern that
// reveals both the offset and the file a byte came from. The fixture starts a fresh process-wide
// manager per test, so the open count starts at zero, and its console hook counts failed opens
// here. A typical test fills a command, requests it, waits, then checks the status, the bytes and
// how many opens the cache needed. Waiting comes before looking at the buffer or reusing the
// command, because either the read thread or the waiter itself may serve it.
int g_LoggedOpenFailures = 0;

int CountOpenFailures(int, const char* format, va_list args)
{
    // Formatted first because the searched words may come from an argument rather than the format;
    // longer messages are cut to fit, still terminated.
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    g_LoggedOpenFailures += strstr(text, "Could not open file") != nullptr;
    return 0;
}

struct AsyncReadManagerTest : ::testing::Test
{
    std::string m_Folder;

    void SetUp() override
    {
        // The file system comes first, since the manager opens its files through it.
        CreateFileSystem();
        // A writable array, because mkdtemp replaces the trailing X's in place.
        char folder[] = "/tmp/velto-asyncread-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        g_LoggedOpenFailures = 0;
        SetConsolePrintHook(&CountOpenFailures);
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        // Destroying the manager joins its thread and closes the cached files, so nothing logs
        // through the hook or holds a file when the folder goes. It does nothing if a test already
        // destroyed the manager.
        DestroyAsyncReadManager();
        SetConsolePrintHook(nullptr);
        std::filesystem::remove_all(m_Folder);
    }

    // A file of size bytes, byte i holding i * 31 + seed.
    std::string MakeFile(const char* name, size_t size, int seed = 0)
    {
        std::string path = m_Folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        for (size_t i = 0; i < size; ++i)
            fputc(int((i * 31 + seed) & 0xFF), file);
        fclose(file);
        return path;
    }
    // The offset is where in the file the buffer starts: at offset 8 the first byte must be 8 * 31
    // = 248 with seed 0, and 249 with seed 1. The pattern repeats every 256 bytes.
    static bool Holds(const std::vector<uint8_t>& bytes, size_t offset, int seed = 0)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (bytes[i] != uint8_t(((offset + i) * 31 + seed) & 0xFF))
                return false;
        }
        return true;
    }
    // Returns once the command is queued or refused, so the buffer must stay alive and keep its
    // size until the wait ends. The kind is left as the command has it.
    static void Read(AsyncReadCommand& command, const std::string& path, std::vector<uint8_t>& buffer,
                     uint64_t offset)
    {
        command.path = path;
        command.buffer = buffer.data();
        command.size = buffer.size();
        command.offset = offset;
        AsyncReadRequest(command);
    }
    int Opens() const { return GetAsyncReadManager()->GetFileOpenCount(); }
};

TEST_F(AsyncReadManagerTest, CommandsForOneFileOpenItOnceAndReadTheirRanges)
{
    std::string path = MakeFile("a", 10000);
    AsyncReadCommand first, second;
    std::vector<uint8_t> head(100), tail(3000);
    // Both are requested before either wait, so they may share a batch or be served by the waiter;
    // the single open must hold in each case.
    Read(first, path, head, 0);
    Read(second, path, tail, 7000);
    AsyncReadWaitForCompletion(first);
    AsyncReadWaitForCompletion(second);
    EXPECT_EQ(first.status, AsyncReadStatus::Done);
    EXPECT_EQ(second.status, AsyncReadStatus::Done);
    EXPECT_TRUE(Holds(head, 0));
    EXPECT_TRUE(Holds(tail, 7000));
    EXPECT_EQ(Opens(), 1);
}

TEST_F(AsyncReadManagerTest, SixthFileClosesTheLeastRecentlyUsedOne)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(MakeFile(std::to_string(i).c_str(), 64, i));
    AsyncReadCommand command;
    std::vector<uint8_t> buffer(16);
    auto readFile = [&](int i) {
        Read(command, paths[i], buffer, 8);
        AsyncReadWaitForCompletion(command);
        EXPECT_EQ(command.status, AsyncReadStatus::Done);
        EXPECT_TRUE(Holds(buffer, 8, i));
    };
    // The use counter stamps files 0 to 4 with 1 to 5 and fills the five slots; file 5 then evicts
    // stamp 1, which is file 0.
    for (int i = 0; i < 6; ++i)
        readFile(i);
    EXPECT_EQ(Opens(), 6);
    // Files 1 to 5 stayed open; file 0 made room for file 5.
    for (int i = 1; i < 6; ++i)
        readFile(i);
    EXPECT_EQ(Opens(), 6);
    // The hits above restamped files 1 to 5 in order, so this seventh open evicts file 1.
    readFile(0);
    EXPECT_EQ(Opens(), 7);
}

TEST_F(AsyncReadManagerTest, WaitingOnACommandThatWasNeverRequestedReturnsAtOnce)
{
    AsyncReadCommand command;
    // The status is Idle, not Queued, so the wait returns before it touches the queue or the
    // semaphore.
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status, AsyncReadStatus::Idle);
    EXPECT_EQ(command.kind, AsyncReadKind::Read);
}

TEST_F(AsyncReadManagerTest, ReadPastTheEndFailsAndKeepsTheBytesItGot)
{
    std::string path = MakeFile("short", 100);
    AsyncReadCommand command;
    std::vector<uint8_t> buffer(50, 0xEE);
    // Bytes 80 to 99 exist, so 20 of the 50 arrive; the short count makes the command fail, and
    // the 0xEE filler shows where writing stopped.
    Read(command, path, buffer, 80);
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status, AsyncReadStatus::Failed);
    EXPECT_TRUE(Holds(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 20), 80));
    EXPECT_EQ(buffer[20], 0xEE);
}

TEST_F(AsyncReadManagerTest, ClosingAFileMakesTheNextReadOpenItAgain)
{
    // A close request only searches the cache, so an unknown path opens nothing and still
    // completes.
    AsyncReadCloseCachedFile(m_Folder + "/never-opened");
    EXPECT_EQ(Opens(), 0);

    std::string path = MakeFile("c", 100);
    AsyncReadCommand command;
    std::vector<uint8_t> buffer(10);
    Read(command, path, buffer, 0);
    AsyncReadWaitForCompletion(command);
    AsyncReadCloseCachedFile(path);
    Read(command, path, buffer, 0);
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status, AsyncReadStatus::Done);
    EXPECT_EQ(Opens(), 2);

    AsyncReadCommand closeAll;
    // This kind needs no path or buffer.
    closeAll.kind = AsyncReadKind::CloseAllFiles;
    AsyncReadRequest(closeAll);
    AsyncReadWaitForCompletion(closeAll);
    EXPECT_EQ(closeAll.status, AsyncReadStatus::Done);
    Read(command, path, buffer, 0);
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(Opens(), 3);
}

TEST_F(AsyncReadManagerTest, MissingFileLogsAndFailsUntilItExists)
{
    std::string path = m_Folder + "/later";
    AsyncReadCommand command;
    std::vector<uint8_t> buffer(10);
    Read(command, path, buffer, 0);
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status, AsyncReadStatus::Failed);
    EXPECT_EQ(g_LoggedOpenFailures, 1);

    // The failed open left its slot without a path, so the same command tries a new open instead
    // of finding a remembered failure.
    MakeFile("later", 20);
    Read(command, path, buffer, 5);
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status, AsyncReadStatus::Done);
    EXPECT_TRUE(Holds(buffer, 5));
    EXPECT_EQ(g_LoggedOpenFailures, 1);
}

TEST_F(AsyncReadManagerTest, UnknownKindFails)
{
    std::string path = MakeFile("k", 10);
    AsyncReadCommand command;
    command.path = path;
    // A value outside the enum matches no case in Serve and reaches the failing completion after
    // the switch.
    command.kind = AsyncReadKind(7);
    AsyncReadRequest(command);
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status, AsyncReadStatus::Failed);
}

TEST_F(AsyncReadManagerTest, RequestsWithoutARunningThreadFailInsteadOfHanging)
{
    DestroyAsyncReadManager();
    AsyncReadCommand command;
    command.path = MakeFile("n", 10);
    // With no manager the status is set before the call returns, so no wait is needed.
    AsyncReadRequest(command);
    EXPECT_EQ(command.status, AsyncReadStatus::Failed);

    AsyncReadManager stopped;
    stopped.Start();
    stopped.Stop();
    AsyncReadCommand late;
    late.path = command.path;
    // Request sees the stopped flag and fails the command without queuing it, so the wait below
    // returns at once.
    stopped.Request(late);
    stopped.WaitForCompletion(late);
    EXPECT_EQ(late.status, AsyncReadStatus::Failed);
}

TEST_F(AsyncReadManagerTest, ConcurrentRequestersEachGetTheirOwnBytes)
{
    std::vector<std::string> paths;
    // Eight files compete for five slots, so files are evicted while other threads request them;
    // the differing seeds expose bytes from the wrong file.
    for (int i = 0; i < 8; ++i)
        paths.push_back(MakeFile(("t" + std::to_string(i)).c_str(), 4096, i));
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            AsyncReadCommand command;
            std::vector<uint8_t> buffer(256);
            for (int n = 0; n < 200; ++n)
            {
                // A step of 3 visits all eight files, and t keeps the threads on different files
                // for equal n: n = 10, t = 1 gives file 7 at offset 970. Offsets stay below 3840,
                // so 256 bytes always fit in 4096.
                int file = (n * 3 + t) % 8;
                uint64_t offset = uint64_t((n * 97) % 3840);
                Read(command, paths[file], buffer, offset);
                AsyncReadWaitForCompletion(command);
                // Each thread counts in its own element, and the totals are read only after the
                // joins.
                bad[t] += command.status != AsyncReadStatus::Done || !Holds(buffer, offset, file);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(bad[t], 0) << "thread " << t;
}
} // namespace
