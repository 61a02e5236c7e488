// The input script: each kind of line, ordering by frame, and refused scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

#include "Platform/Shell/InputScript.h"

namespace
{
// The size goes along with the pointer, so a zero byte inside the text reaches the parser instead
// of ending the input there.
bool ParseText(InputScript& script, const std::string& text, std::string& error)
{
    return script.Parse(text.data(), text.size(), error);
}

// The lines give frames 2, 0, 1, 1, 3, 3, 3 and the events come out as 0, 1, 1, 2, 3, 3, 3. Lines
// of the same frame must keep their file order, which the key before the tilt and the attitude
// before the heading check.
TEST(InputScript, ReadsEveryKindInFrameOrder)
{
    // Besides the events this mixes in what the parser has to pass over: a comment line, an empty
    // line, a carriage return before the line feed, a trailing blank and a comment after an event.
    const std::string text = "# a drag and a tilt\n"
                             "2 touch 0 moved 110.5 190 \r\n"
                             "0 touch 0 began 100 200 2\n"
                             "\n"
                             "1 key left shift down  # blank inside the name\n"
                             "1 tilt 0.1 -0.2 -0.97\n"
                             "3 attitude 0 0 0.7 0.7\n"
                             "3 location 52.5 13.4 34 10 5\n"
                             "3 heading 10 12\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(ParseText(script, text, error)) << error;
    const std::vector<InputScriptEvent>& events = script.GetEvents();
    // Nine lines give seven events, because the comment line and the empty line add none. Stopping
    // here on a mismatch keeps the indexing below within the vector.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].frame, 0);
    EXPECT_EQ(events[0].phase, 0);
    // The fifth value of a touch is its optional tap count; the touch at frame 2 leaves it out and
    // keeps the default of 1.
    EXPECT_EQ(events[0].taps, 2);
    EXPECT_EQ(events[1].kind, InputScriptEvent::kKey);
    // The last word is the state and what stands between "key" and it is the name, so a blank in
    // the name survives.
    EXPECT_EQ(events[1].key, "left shift");
    EXPECT_TRUE(events[1].down);
    EXPECT_EQ(events[2].kind, InputScriptEvent::kTilt);
    EXPECT_DOUBLE_EQ(events[2].values[2], -0.97);
    EXPECT_EQ(events[3].frame, 2);
    EXPECT_DOUBLE_EQ(events[3].values[0], 110.5);
    EXPECT_EQ(events[3].taps, 1);
    std::vector<const InputScriptEvent*> frame3;
    script.GetEventsForFrame(3, frame3);
    ASSERT_EQ(frame3.size(), 3u);
    EXPECT_EQ(frame3[0]->kind, InputScriptEvent::kAttitude);
    EXPECT_EQ(frame3[2]->kind, InputScriptEvent::kHeading);
    // The vector still holds the three events of frame 3, so a frame without events has to clear
    // it, not just add nothing.
    script.GetEventsForFrame(9, frame3);
    EXPECT_TRUE(frame3.empty());
    EXPECT_EQ(script.GetLastFrame(), 3);
}

// Messages are compared whole, so a change of wording, quoting or line number in the parser has to
// be made here too.
TEST(InputScript, RefusesBadLinesWithTheirNumber)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The counts in the messages leave out the frame and the event word: "0 touch 0 began 1" has 3
    // values and "0 touch x" has 1, which also checks the singular. The third script has a good
    // first line, so its empty result shows that events read before the failure are dropped. 1e300
    // fits a double but is past the 1e9 limit, and 99999999999 does not fit a 32-bit int, so it
    // must be refused and not wrapped.
    const Case cases[] = {
        {"0 touch 0 began 1\n", "line 1: touch takes finger, phase, x, y and optionally taps, not 3 values"},
        {"0 touch x\n", "line 1: touch takes finger, phase, x, y and optionally taps, not 1 value"},
        {"0 touch 0 began 1 2\n0 touch 12 moved 1 2\n",
         "line 2: touch finger \"12\" is not a whole number from 0 to 9"},
        {"0 touch x began 1 2\n", "line 1: touch finger \"x\" is not a whole number from 0 to 9"},
        {"0 touch 0 flying 1 2\n",
         "line 1: touch phase \"flying\" is not began, moved, stationary, ended or cancelled"},
        {"0 touch 0 began abc 2\n", "line 1: touch x \"abc\" is not a number from -1e9 to 1e9"},
        {"0 touch 0 began 1 2e10\n", "line 1: touch y \"2e10\" is not a number from -1e9 to 1e9"},
        {"0 touch 0 ended 1 2 -1\n", "line 1: touch taps \"-1\" is not a whole number from 0 to 1000"},
        {"-1 tilt 0 0 0\n", "line 1: frame \"-1\" is not a whole number from 0 to 100000000"},
        {"x tilt 0 0 0\n", "line 1: frame \"x\" is not a whole number from 0 to 100000000"},
        {"0 tilt 0 0\n", "line 1: tilt takes 3 numbers"},
        {"0 tilt 0 0 nan\n", "line 1: tilt takes 3 numbers: \"nan\" is not a number from -1e9 to 1e9"},
        {"0 tilt 0 0 1e300\n", "line 1: tilt takes 3 numbers: \"1e300\" is not a number from -1e9 to 1e9"},
        {"0 key space sideways\n", "line 1: key takes a name and down or up"},
        {"0 jump\n", "line 1: unknown event 'jump'"},
        {"0\n", "line 1: expected a frame and an event"},
        {"99999999999 tilt 0 0 0\n", "line 1: frame \"99999999999\" is not a whole number from 0 to 100000000"},
    };
    for (const Case& c : cases)
    {
        InputScript script;
        std::string error;
        EXPECT_FALSE(ParseText(script, c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(script.GetEvents().empty());
    }
    InputScript script;
    std::string error;
    // The explicit length of 13 takes in the 12 visible characters and the zero byte after them;
    // without it the string would end before that byte.
    EXPECT_FALSE(ParseText(script, std::string("0 tilt 0 0 0\0", 13), error));
    EXPECT_EQ(error, "line 1: holds a zero byte");
    // The line is 7 + 300 + 4 = 311 characters, over the limit of 256. The length is reported and
    // not the oversized number, so that check comes first.
    EXPECT_FALSE(ParseText(script, "0 tilt " + std::string(300, '1') + " 0 0\n", error));
    EXPECT_EQ(error, "line 1: too long");
    // The literal is split because a hex escape would otherwise take the following 0 as another
    // digit. The two leading bytes are the UTF-16 little-endian mark.
    EXPECT_FALSE(ParseText(script, "\xFF\xFE" "0\0 \0t\0", error));
    EXPECT_EQ(error, "line 1: the file is UTF-16; save it as UTF-8");
    EXPECT_FALSE(script.LoadFromFile("/nonexistent/input.txt", error));
    EXPECT_EQ(error, "cannot open '/nonexistent/input.txt': No such file or directory");
    // A folder gets its own message, apart from the system's error text that a path that cannot be
    // opened gets.
    EXPECT_FALSE(script.LoadFromFile("/tmp", error));
    EXPECT_EQ(error, "'/tmp' is a folder, not a script");
}

// These events take the rest of the line as it stands, so what counts is which blanks are kept and
// which are trimmed.
TEST(InputScript, ReadsPlatformEventsWithTheRestOfTheirLine)
{
    const std::string text = "4 remotenotification {\"aps\": {\"alert\": \"Hi  there\"}, \"id\": 7}\n"
                             "4 localnotification {\"alertBody\": \"Tee\"}\n"
                             "5 devicetoken 00ff7A\n"
                             "5 registrationfailed\n"
                             "6 openurl velto://stage/3?from=mail \n"
                             "7 keyboardtext  two  words\n"
                             "7 keyboarddone\n"
                             "8 keyboardcancel\n"
                             "9 screenshot shots/a b.png 2\n"
                             "9 screenshot shot.png\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(ParseText(script, text, error)) << error;
    const std::vector<InputScriptEvent>& e = script.GetEvents();
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].kind, InputScriptEvent::kRemoteNotification);
    // Asserted, not expected, so that a missing key ends the test before the next line follows a
    // null pointer.
    ASSERT_TRUE(e[0].payload.Find("aps"));
    EXPECT_EQ(e[0].payload.Find("aps")->Find("alert")->GetText(), "Hi  there");
    EXPECT_EQ(e[0].payload.Find("id")->GetInteger(), 7);
    EXPECT_EQ(e[1].kind, InputScriptEvent::kLocalNotification);
    // Three digit pairs in mixed case become three bytes. The length is given because the first
    // byte is zero and would end a plain literal at once.
    EXPECT_EQ(e[2].text, std::string("\x00\xff\x7a", 3));
    EXPECT_EQ(e[3].kind, InputScriptEvent::kRegistrationFailed);
    // The error text may be missing here, whereas openurl without text is refused below.
    EXPECT_EQ(e[3].text, "");
    EXPECT_EQ(e[4].text, "velto://stage/3?from=mail");
    // The additional blank before the text is dropped, but the two blanks between the words stay.
    EXPECT_EQ(e[5].text, "two  words");
    EXPECT_EQ(e[6].kind, InputScriptEvent::kKeyboardDone);
    EXPECT_EQ(e[7].kind, InputScriptEvent::kKeyboardCancel);
    // The trailing number is split off as the factor and the rest, blank included, is the file
    // name. Without such a number the factor stays 1.
    EXPECT_EQ(e[8].text, "shots/a b.png");
    EXPECT_EQ(e[8].taps, 2);
    EXPECT_EQ(e[9].text, "shot.png");
    EXPECT_EQ(e[9].taps, 1);

    // "[1, 2]" is valid JSON but not an object, "abc" has an odd number of digits, and "zz" has an
    // even number but no hexadecimal ones.
    const char* const refused[][2] = {
        {"0 remotenotification {\"aps\": \n", "line 1: bad JSON: Invalid value."},
        {"0 remotenotification [1, 2]\n", "line 1: a notification is a JSON object"},
        {"0 localnotification {} tail\n", "line 1: bad JSON: The document root must not be followed by other values."},
        {"0 devicetoken abc\n", "line 1: devicetoken takes hexadecimal bytes"},
        {"0 devicetoken zz\n", "line 1: devicetoken takes hexadecimal bytes"},
        {"0 openurl\n", "line 1: openurl takes text"},
        {"0 keyboarddone now\n", "line 1: keyboarddone takes nothing"},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(ParseText(script, c[0], error)) << c[0];
        EXPECT_EQ(error, c[1]) << c[0];
    }
}

TEST(InputScript, LoadsAFile)
{
    // The process id in the name keeps test runs going on at the same time from writing to one
    // file.
    const std::string path = testing::TempDir() + "input-script-test-" + std::to_string(getpid()) + ".txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A byte-order mark is skipped.
    std::fputs("\xEF\xBB\xBF" "0 touch 1 began 5 6\n4 touch 1 ended 5 6", f);
    // Closing writes out the buffered text, so it has to come before the load.
    std::fclose(f);
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.LoadFromFile(path, error)) << error;
    // The last line has no line feed and still counts as an event.
    EXPECT_EQ(script.GetEvents().size(), 2u);
    // Phases are numbered in the order began, moved, stationary, ended, cancelled, so ended is 3.
    EXPECT_EQ(script.GetEvents()[1].phase, 3);
    std::remove(path.c_str());
}
} // namespace
