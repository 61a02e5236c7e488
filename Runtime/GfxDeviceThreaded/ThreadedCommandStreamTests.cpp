// The command stream: data-block forms, chunked streaming, names, unhandled ids, buffer writes.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceThreaded/ThreadedTestSupport.h"

using namespace GfxStream;

// Exercises the command stream at two levels: the raw ring helpers (Put, Get, Fetch,
// WriteDataBlock, ChooseBlockForm) and a threaded client whose commands a worker plays into a
// recording device. Ring cases run a reader on its own thread against the writer, so they finish
// only if data is published and room is released. Client cases call Sync before looking at what
// the worker did, while some worker cases hand RunCommand a small stream built by hand. Messages
// are counted by a console capture that has to be alive while the command runs.
TEST(ThreadedCommandStream, EveryIdHasOneEntry)
{
    int named = 0;
    for (uint32_t id = kGfxCommandFirst; id <= kGfxCommandLast; ++id)
        named += GetGfxCommandName(id) != nullptr;
    // One name for each line of the table, each under its own id.
    int lines = 0;
// The table macro expands this once per command. Two lines sharing an id would raise lines twice
// but named once, and a name without a line would raise named alone, so the equality below catches
// both.
#define VELTO_GFX_COMMAND_LINE(name, id, flags, client, record) \
    ++lines;                                                     \
    EXPECT_STREQ(#name, GetGfxCommandName(id));
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_LINE)
#undef VELTO_GFX_COMMAND_LINE
    EXPECT_EQ(lines, named);
    for (uint32_t unused : {10002u, 10008u, 10104u, 10121u, 10126u, 10129u, 10137u, 10157u, 10158u})
        EXPECT_EQ(nullptr, GetGfxCommandName(unused)) << unused;
    EXPECT_STREQ("CallDisplayList", GetGfxCommandName(10119));
    EXPECT_EQ(kCmdP | kCmdR, GetGfxCommandFlags(kGfxCmdQuit));
}

TEST(ThreadedCommandStream, BlockFormFollowsHalfTheRing)
{
    SharedStreamBuffer ring;
    ring.Create(SharedStreamBuffer::kModeThreaded, kGfxCommandQueueSize);
    const uint32_t half = kGfxCommandQueueSize / 2;
    // Exactly half the ring still goes inline; one byte more changes the form. At that size the
    // third argument selects passing by pointer and the fourth keeps the block inline.
    EXPECT_EQ(kBlockInline, ChooseBlockForm(ring, half, false, false));
    EXPECT_EQ(kBlockStreamed, ChooseBlockForm(ring, half + 1, false, false));
    EXPECT_EQ(kBlockInline, ChooseBlockForm(ring, half + 1, false, true));
    EXPECT_EQ(kBlockByPointer, ChooseBlockForm(ring, half + 1, true, false));
    // 5000 bytes is more than one stream chunk yet stays inline: the ring's size decides the form,
    // not the chunk size.
    EXPECT_EQ(kBlockInline, ChooseBlockForm(ring, 5000, false, false));
}

TEST(ThreadedCommandStream, LargeBlocksStreamInMarkedChunks)
{
    SharedStreamBuffer ring;
    ring.Create(SharedStreamBuffer::kModeThreaded, kGfxCommandQueueSize);
    // One byte more than 1024 chunks of 4096, so the stream needs 1025 chunks and the last holds a
    // single byte.
    const uint32_t size = 4194305;
    std::vector<uint8_t> data(size);
    // Neighbouring bytes differ by 7 modulo 256, so a byte lost or repeated at a chunk edge shifts
    // the pattern and fails the final comparison.
    for (uint32_t i = 0; i < size; ++i)
        data[i] = (uint8_t)(i * 7);
    int chunks = 0, marked = 0;
    uint32_t lastChunk = 0, total = 0;
    std::vector<uint8_t> received;
    std::thread reader([&]() {
        // The total size comes first in the stream; the reader works out every chunk length from
        // it, as no chunk carries its own.
        const int32_t announced = Get<int32_t>(ring);
        received.reserve((size_t)announced);
        while (total < (uint32_t)announced)
        {
            const uint32_t n = std::min<uint32_t>(kGfxStreamChunkSize, (uint32_t)announced - total);
            const uint8_t* p = (const uint8_t*)Fetch(ring, n, 1);
            // Copy before ReadReleaseData: once the room is released, the writer may overwrite the
            // bytes p points at.
            received.insert(received.end(), p, p + n);
            // The marker follows each chunk, the short last one too, and must be consumed or the
            // next Fetch would start on it.
            marked += Get<int32_t>(ring) == 1234;
            ring.ReadReleaseData();
            ++chunks;
            lastChunk = n;
            total += n;
        }
    });
    WriteDataBlock(ring, data.data(), size, false, false);
    // No submit is made here after WriteDataBlock, so this join returns only if that call
    // publishes its last chunk itself. The join also makes the reader's counters safe to read.
    reader.join();
    EXPECT_EQ(1025, chunks);
    EXPECT_EQ(1025, marked);
    EXPECT_EQ(1u, lastChunk);
    EXPECT_TRUE(received == data);
}

TEST(ThreadedCommandStream, NamesCarryTheirTerminatorPaddedToWords)
{
    ClientUnderTest t(kDirectFlags);
    GfxDeviceClient& c = *t.client;
    ASSERT_TRUE(c.BeginRecording());
    // Taken after BeginRecording so that it is the stream being recorded into, whose positions the
    // loop measures.
    SharedStreamBuffer& s = c.GetCurrentStream();
    struct Case
    {
        const char* name;
        int32_t length;
        int32_t bytes;
    } cases[] = {{"ab", 3, 4}, {"abc", 4, 4}, {"abcd", 5, 8}};
    for (const Case& k : cases)
    {
        const int32_t at = s.GetWriterPosition();
        c.SetTextureName(7, k.name);
        const int32_t header = 4 + kGfxCommandGuardSize;
        // Rounds the end of the id and guard up to 8 in stream positions, then makes it relative
        // to the command's start. With no guard, at = 0 gives 8, while at = 28 gives 32 - 28 = 4.
        const int32_t record = (at + header + 7) / 8 * 8 - at;
        const uint8_t* bytes = (const uint8_t*)s.GetBuffer() + at;
        int32_t length;
        memcpy(&length, bytes + record + 8, 4);
        EXPECT_EQ(k.length, length) << k.name;
        // The name's bytes start 16 after the record and are padded to 4: "abcd" with its
        // terminator is 5 bytes and takes 8.
        EXPECT_EQ(record + 16 + k.bytes, s.GetWriterPosition() - at) << k.name;
    }
    GfxDisplayList* list = nullptr;
    EXPECT_TRUE(c.EndRecording(&list, nullptr));
    ASSERT_NE(nullptr, list);
    // The list played once at its end: every name reached the real device.
    ASSERT_EQ(3u, t.real->names.size());
    EXPECT_EQ("abcd", t.real->names[2]);
    list->Release(MemoryLabel::NewDelete);
}

TEST(ThreadedCommandStream, UnknownIdsAreReportedOnceAndCallNothing)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceWorker& worker = *t.client->GetWorker();
    // Clears the remembered command so that the first message can be matched with "Last command:
    // 0".
    ResetLastGfxCommand();
    const size_t callsBefore = t.real->calls.size();
    // A gap in the ids, the one before the first and the one after the last.
    for (uint32_t id : {10002u, 10000u, (uint32_t)kGfxCommandLast + 1})
    {
        SharedStreamBuffer stream(&id, sizeof(id));
        // A fresh capture for each id, so a total of 1 means one message for that id alone.
        TestConsoleCapture console;
        worker.RunCommand(stream);
        EXPECT_EQ(1, console.Total()) << id;
        // Only the id is consumed; in builds with guard words, none is read for an unknown id.
        EXPECT_EQ(4, stream.GetReaderPosition());
        if (id == 10002u)
        {
            EXPECT_TRUE(console.Contains("Gfx command not handled: 10002 (Last command: 0)"));
        }
    }
    EXPECT_EQ(callsBefore, t.real->calls.size());
}

TEST(ThreadedCommandStream, BufferWritesAreCheckedAgainstTheRealBuffer)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceClient& c = *t.client;
    VertexBuffer* vb = c.CreateVertexBuffer();
    std::vector<uint8_t> initial(1024, 0x11);
    c.UpdateVertexBuffer(vb, 0, 0, 1024, initial.data(), 0);
    // Offset 0 and size 0 stage the whole last update.
    uint8_t* staged = (uint8_t*)c.BeginWriteVertices(vb, 0, 0);
    ASSERT_NE(nullptr, staged);
    EXPECT_EQ(1024u, static_cast<ThreadedVertexBuffer*>(vb)->stagingSize);
    memset(staged, 0x22, 1024);
    c.EndWriteVertices(vb, 1024);
    EXPECT_EQ(nullptr, static_cast<ThreadedVertexBuffer*>(vb)->staging);
    // The worker fills in the proxy's real pointer, so it can be read only once the queue has
    // drained.
    t.Sync();
    RecordingVertexBuffer* real = static_cast<RecordingVertexBuffer*>(static_cast<ThreadedVertexBuffer*>(vb)->real);
    ASSERT_NE(nullptr, real);
    EXPECT_EQ(0x22, real->data.bytes[1023]);

    // One byte past the end: refused, the buffer unchanged.
    staged = (uint8_t*)c.BeginWriteVertices(vb, 1, 1024);
    memset(staged, 0x33, 1024);
    {
        TestConsoleCapture console;
        // The capture starts after BeginWriteVertices, so the message counted here arises at
        // EndWriteVertices or when the worker runs the command, although its text names the Begin
        // call.
        c.EndWriteVertices(vb, 1024);
        t.Sync();
        EXPECT_EQ(1, console.CountContaining("Illegal offset/size in BeginWriteVertices()"));
    }
    EXPECT_EQ(0x22, real->data.bytes[1]);
    // Nothing written: nothing sent, the staging block freed.
    const int32_t before = t.QueuePosition();
    c.BeginWriteVertices(vb, 0, 16);
    c.EndWriteVertices(vb, 0);
    EXPECT_EQ(before, t.QueuePosition());
    EXPECT_EQ(nullptr, static_cast<ThreadedVertexBuffer*>(vb)->staging);
    c.DeleteVertexBuffer(vb);
    t.Sync();
}

TEST(ThreadedCommandStream, AfterQuitNothingRuns)
{
    ClientUnderTest t(kQueuedFlags);
    GfxDeviceWorker& worker = *t.client->GetWorker();
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t v) {
        const uint8_t* p = (const uint8_t*)&v;
        bytes.insert(bytes.end(), p, p + 4);
    };
    put(kGfxCmdQuit);
    // The guard must follow the id when the build uses one, or the worker would find the quit
    // command out of step.
    if (kGfxCommandGuardSize)
        put(GfxCommandGuard(kGfxCmdQuit));
    put(kGfxCmdClear);
    SharedStreamBuffer stream(bytes.data(), (uint32_t)bytes.size());
    // A quit from outside the queue still replies; take the reply so the client's own quit waits right.
    worker.RunCommand(stream);
    EXPECT_TRUE(worker.HasQuit());
    // Has to return at once because the worker has already quit; if it waited for more commands
    // the test would hang.
    worker.RunUntilQuit();
    EXPECT_EQ(0, t.real->CountCalls("Clear"));
    // The reply that quit gave is the one the client's own quit takes when it is destroyed.
}

TEST(ThreadedCommandStream, WriterPublishesBeforeItWaitsForRoom)
{
    // A writer that never publishes on its own still gets a ring's worth through to the reader.
    SharedStreamBuffer ring;
    // 10000 ints are 40000 bytes, nearly ten times this ring, so the writer is bound to run out of
    // room repeatedly.
    ring.Create(SharedStreamBuffer::kModeThreaded, 4096);
    const int count = 10000;
    int64_t sum = 0;
    std::thread reader([&]() {
        for (int i = 0; i < count; ++i)
        {
            sum += Get<int32_t>(ring);
            ring.ReadReleaseData();
        }
    });
    for (int i = 0; i < count; ++i)
        Put<int32_t>(ring, i);
    // Publishes the tail: the last values may never meet a full ring, and without this the reader
    // could wait for them forever.
    ring.WriteSubmitData();
    reader.join();
    EXPECT_EQ((int64_t)count * (count - 1) / 2, sum);
}

TEST(ThreadedCommandStream, ProxiesOfObjectsTheDeviceCannotMakeAreStillHandedOut)
{
    ClientUnderTest t(kQueuedFlags);
    t.real->failBufferCreation = true;
    TestConsoleCapture console;
    VertexBuffer* first = t.client->CreateVertexBuffer();
    VertexBuffer* second = t.client->CreateVertexBuffer();
    // Checked before Sync: the client returns a proxy without knowing whether the worker managed
    // to create the real buffer.
    EXPECT_NE(nullptr, first);
    EXPECT_NE(nullptr, second);
    t.Sync();
    EXPECT_EQ(nullptr, static_cast<ThreadedVertexBuffer*>(first)->real);
    // Two creations failed, but the message is expected only once.
    EXPECT_EQ(1, console.CountContaining("could not create a vertex buffer"));
    // Later commands carry the proxy; the real device gets null.
    t.client->UpdateVertexBuffer(first, 0, 0, 4, "abc", 0);
    t.client->DeleteVertexBuffer(first);
    t.client->DeleteVertexBuffer(second);
    t.Sync();
}

// Debug builds write a guard word after each id: a reader out of step says so at that command.
TEST(ThreadedCommandStream, AGuardWordOutOfStepIsReported)
{
    if (kGfxCommandGuardSize == 0)
        GTEST_SKIP() << "guard words are written by debug builds only";
    ClientUnderTest t(kQueuedFlags);
    // The id is valid and only its guard is off by one, so the report must come from the guard
    // check and not from the handling of unknown ids.
    const uint32_t bytes[2] = {kGfxCmdDisableScissor, GfxCommandGuard(kGfxCmdDisableScissor) + 1};
    SharedStreamBuffer stream(bytes, sizeof(bytes));
    TestConsoleCapture console;
    t.client->GetWorker()->RunCommand(stream);
    EXPECT_EQ(1, console.CountContaining("out of step at command 10030"));
}
