/*
 * Checks event blocks against real files in a scratch folder: events go in, are saved as flagged
 * lines, come back through a second block and end as an upload body. The fixture pins the id clock
 * to one second, so ids differ by their counter alone, and restores the old clock after each test.
 * The test of damaged input writes "e" and "s" by hand, so loading is checked apart from saving.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Runtime/Cloud/CloudTestSupport.h"
#include "Runtime/Cloud/EventBlock.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace CloudTests;

namespace
{
// An id divided by 100000 gives this second back; a 16-bit counter ends at 65535 and so fits below
// that factor.
uint32_t FixedSecond() { return 1700000000u; }

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps line feeds exact for the byte comparisons.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a load
// follows.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class EventBlockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EventBlock::s_Now = &FixedSecond;
        block.folder = scratch.path;
    }
    void TearDown() override { EventBlock::s_Now = saved; }
    // The new event starts with one reference and the block takes a second; releasing the first
    // here leaves the block as the sole owner.
    void Add(EventBlock& target, const std::string& data, uint32_t flags)
    {
        CloudEvent* event = new CloudEvent(data, flags);
        target.AddEvent(event);
        event->Release();
    }

    // Initialised when the fixture is constructed, which is before SetUp replaces the clock.
    uint32_t (*saved)() = EventBlock::s_Now;
    ScratchFolder scratch;
    EventBlock block;
};
} // namespace

TEST_F(EventBlockTest, SavesLinesWithTheirFlagsAndLoadsThemBack)
{
    block.header = "{\"session\":7}";
    Add(block, "{\"a\":[1,2]}", 3);
    Add(block, "{\"b\":\"x\"}", 0);
    // An event without text still takes a line when its flag word is not zero.
    Add(block, "", 7);
    ASSERT_TRUE(block.Save());
    EXPECT_FALSE(block.dirty);
    EXPECT_EQ(block.name, BlockFolderName(block.id, block.header));
    unsigned long long id = 0;
    unsigned hash = 0;
    ASSERT_EQ(sscanf(block.name.c_str(), "%llu.%08x", &id, &hash), 2);
    EXPECT_EQ(id, block.id);
    EXPECT_EQ(block.id / 100000, FixedSecond());
    // The 9 is the dot plus eight hash digits.
    EXPECT_EQ(block.name.size(), std::to_string(block.id).size() + 9);
    EXPECT_EQ(ReadFile(block.FolderPath() + "/e"), "(3){\"a\":[1,2]}\n{\"b\":\"x\"}\n(7)\n");
    EXPECT_EQ(ReadFile(block.FolderPath() + "/s"), "{\"session\":7}");

    // A small buffer cuts lines across reads.
    EventBlock loaded;
    loaded.folder = scratch.path;
    // The first line, "(3){"a":[1,2]}" with its line feed, is 15 bytes, so it needs at least three
    // reads of this buffer.
    char buffer[5];
    ASSERT_TRUE(loaded.Load(block.name, buffer, sizeof(buffer)));
    ASSERT_EQ(loaded.GetEventCount(), 3u);
    EXPECT_EQ(loaded.GetEvent(0).GetFlags(), 3u);
    EXPECT_EQ(loaded.GetEvent(0).GetData(), "{\"a\":[1,2]}");
    EXPECT_EQ(loaded.GetEvent(1).GetFlags(), 0u);
    EXPECT_EQ(loaded.GetEvent(2).GetFlags(), 7u);
    EXPECT_EQ(loaded.GetEvent(2).GetData(), "");
    EXPECT_EQ(loaded.header, block.header);
    EXPECT_EQ(loaded.GetFlaggedCount(), 2u) << "flags 3 and 7 both ask for a flush";

    size_t flagged = 0;
    std::string body;
    EXPECT_EQ(loaded.WriteJson(10, "header", "events", body, flagged), 2u) << "the empty event is skipped";
    EXPECT_EQ(body, "{\"header\":{\"session\":7},\"events\":[{\"a\":[1,2]},{\"b\":\"x\"}]}");
    // This counts flagged events that went into the body: the one with flags 7 is skipped as
    // empty, so the result is 1 although the block holds 2.
    EXPECT_EQ(flagged, 1u);
    EXPECT_EQ(loaded.WriteJson(1, "h", "e", body, flagged), 1u);
    EXPECT_EQ(body, "{\"h\":{\"session\":7},\"e\":[{\"a\":[1,2]}]}");
    // Keys come from the script's configuration: one that needs escapes still gives JSON.
    EXPECT_EQ(loaded.WriteJson(1, "h\"1", "e\\\n", body, flagged), 1u);
    EXPECT_EQ(body, "{\"h\\\"1\":{\"session\":7},\"e\\\\\\n\":[{\"a\":[1,2]}]}");

    // Sent events leave the file at the next save.
    block.RemoveFirst(2);
    EXPECT_TRUE(block.dirty);
    ASSERT_TRUE(block.Save());
    // The save replaces the old lines rather than appending: of three events just the last
    // remains.
    EXPECT_EQ(ReadFile(block.FolderPath() + "/e"), "(7)\n");
}

TEST_F(EventBlockTest, LoadSkipsDamagedLinesAndRefusesWhatCannotBeABlock)
{
    const std::string folder = scratch.path + "/1.00000000";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The flag word 4294967296 is one more than 32 bits can hold, so its line is dropped although
    // "{}" is JSON. "[1]" is kept: an event may be any JSON value, not just an object.
    WriteFile(folder + "/e", "\n(x)abc\n(12){\"k\":1}\nnot json\n(4294967296){}\n[1]\n{\"cut\":");
    WriteFile(folder + "/s", "");
    char buffer[2048];
    {
        TestConsoleCapture capture;
        ASSERT_TRUE(block.Load("1.00000000", buffer, sizeof(buffer)));
        EXPECT_TRUE(capture.Contains("3 damaged event lines dropped"));
    }
    ASSERT_EQ(block.GetEventCount(), 2u) << "text after the last line feed is no event";
    EXPECT_EQ(block.GetEvent(0).GetFlags(), 12u);
    EXPECT_EQ(block.GetEvent(1).GetFlags(), 0u);
    std::string body;
    size_t flagged = 0;
    block.WriteJson(300, "header", "events", body, flagged);
    EXPECT_EQ(body, "{\"events\":[{\"k\":1},[1]]}") << "no header member without a header";

    struct Case
    {
        const char* events;
        const char* header; // null: no "s" file
    };
    // A null leaves the file out, so the first and third rows lack "e" and "s" in turn, and the
    // last has a header that is not JSON.
    const Case refused[] = {{nullptr, "{}"}, {"", "{}"}, {"{}\n", nullptr}, {"{}\n", "{broken"}};
    for (const Case& c : refused)
    {
        // The folder is rebuilt for each row, or a file of the row before would stand in for the
        // missing one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        if (c.events)
            WriteFile(folder + "/e", c.events);
        if (c.header)
            WriteFile(folder + "/s", c.header);
        TestConsoleCapture capture;
        EXPECT_FALSE(block.Load("1.00000000", buffer, sizeof(buffer))) << (c.events ? c.events : "no e");
        // The load above left two events in this block, so a count of 0 also shows that a refused
        // load keeps no old events.
        EXPECT_EQ(block.GetEventCount(), 0u);
    }
}

TEST_F(EventBlockTest, BlocksOfOneSecondDifferByTheirCounter)
{
    EventBlock second;
    second.folder = scratch.path;
    Add(block, "{}", 0);
    Add(second, "{}", 0);
    EXPECT_EQ(block.creationTime, second.creationTime);
    // The subtraction is done in int; the cast brings it back to 16 bits, where a counter wrapping
    // from 65535 to 0 still differs by 1.
    EXPECT_EQ(uint16_t(second.counter - block.counter), 1u);
    EXPECT_EQ(second.id - block.id, 1u);
    EXPECT_TRUE(block.Save());
    EXPECT_TRUE(second.Save());
    // Both blocks have the same header and hence the same hash, so the id alone keeps their
    // folders apart.
    EXPECT_NE(block.name, second.name);

    EventBlock empty;
    empty.folder = scratch.path;
    EXPECT_FALSE(empty.Save()) << "a block without events saves nothing";
    EXPECT_TRUE(empty.dirty || empty.GetEventCount() == 0);
    block.Reset();
    EXPECT_EQ(block.id, 0u);
    EXPECT_TRUE(block.name.empty());
    EXPECT_EQ(block.folder, scratch.path) << "the folder stays";
}
