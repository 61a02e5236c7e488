/*
 * Turns a text script of timed input events into a list sorted by frame, from which the events of
 * one frame can be fetched. LoadFromFile reads the bytes and passes them to Parse, which cuts them
 * into lines, drops comments and gives each remaining line to ParseLine. That tries the text
 * events first, then touch, key and the sensor events. One bad line refuses the whole script: the
 * error names the line and the event list stays empty.
 */
#include "Platform/Shell/InputScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Carriage return counts as a blank, so files with CRLF line ends give the same words as files
// with LF.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        // Blanks at the end of the line leave i == j, which must not become an empty word.
        if (j > i)
            words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Reads a whole decimal word within [lo, hi]; out is written only on success, so a caller's
// default survives a refusal. The bounds must fit an int, as the value is narrowed after the
// check.
bool ParseInt(const std::string& s, long lo, long hi, int& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so an old error
    // would refuse a good number.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

bool ParseNumber(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // "12x" stops before the end of the word. "nan", "inf" and values too large for a double fail
    // the finite test.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    out = v;
    return true;
}

// "touch x "abc" is not a number ...": the field, the value as written and what is accepted.
std::string Refused(const char* event, const char* field, const std::string& value, const char* accepted)
{
    // The value is cut to 32 characters to keep the message short. An empty event name, as used
    // for the frame, adds no leading blank.
    return std::string(event) + (event[0] ? " " : "") + field + " \"" + value.substr(0, 32) + "\" is not " + accepted;
}

// The index in the table is the phase stored in the event, so the order of the names matters:
// "ended" gives 3. An unknown name gives -1.
int PhaseFromName(const std::string& s)
{
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int i = 0; i < 5; ++i)
        if (s == kNames[i])
            return i;
    return -1;
}

// The line after its first two words, without surrounding blanks.
std::string RestAfterTwoWords(const std::string& line)
{
    // Works on the raw line rather than the split words, so blanks inside the text survive: "5
    // keyboardtext a  b" gives "a  b" with both blanks. The blanks here must match those of
    // SplitWords, or the two would disagree on where the second word ends.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t i = 0;
    for (int word = 0; word < 2; ++word)
    {
        while (i < line.size() && blank(line[i]))
            ++i;
        while (i < line.size() && !blank(line[i]))
            ++i;
    }
    while (i < line.size() && blank(line[i]))
        ++i;
    size_t end = line.size();
    while (end > i && blank(line[end - 1]))
        --end;
    return line.substr(i, end - i);
}

// Two digits make one byte, in either case: "0aFF" gives the bytes 10 and 255. An odd count or an
// empty text is refused. A bad digit can leave bytes partly filled, so the result counts only when
// this returns true.
bool HexToBytes(const std::string& hex, std::string& bytes)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k)
        {
            const char c = hex[k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        bytes.push_back(char(value));
    }
    return true;
}

// Events that carry the rest of their line; false when kind is none of them.
bool ParseTextEvent(const std::vector<std::string>& w, const std::string& rest, InputScriptEvent& e, std::string& why,
                    bool& handled)
{
    struct TextKind
    {
        const char* name;
        InputScriptEvent::Kind kind;
        bool needsText;
    };
    static const TextKind kTextKinds[] = {
        {"localnotification", InputScriptEvent::kLocalNotification, true},
        {"remotenotification", InputScriptEvent::kRemoteNotification, true},
        {"devicetoken", InputScriptEvent::kDeviceToken, true},
        {"registrationfailed", InputScriptEvent::kRegistrationFailed, false},
        {"openurl", InputScriptEvent::kOpenURL, true},
        {"keyboardtext", InputScriptEvent::kKeyboardText, false},
        {"keyboarddone", InputScriptEvent::kKeyboardDone, false},
        {"keyboardcancel", InputScriptEvent::kKeyboardCancel, false},
        {"screenshot", InputScriptEvent::kScreenshot, true},
    };
    // This flag, not the return value, tells whether the kind belongs here. A kind not in the
    // table returns true with handled false, and ParseLine goes on to the other parsers; false
    // means the kind matched but its text was refused.
    handled = false;
    for (const TextKind& t : kTextKinds)
    {
        if (w[1] != t.name)
            continue;
        handled = true;
        e.kind = t.kind;
        e.text = rest;
        if (t.needsText && rest.empty())
        {
            why = std::string(t.name) + " takes text";
            return false;
        }
        if ((e.kind == InputScriptEvent::kKeyboardDone || e.kind == InputScriptEvent::kKeyboardCancel) && !rest.empty())
        {
            why = std::string(t.name) + " takes nothing";
            return false;
        }
        switch (e.kind)
        {
        case InputScriptEvent::kLocalNotification:
        case InputScriptEvent::kRemoteNotification:
            // The payload is filled from the JSON while e.text keeps the text as written.
            if (!ShellValueFromJSON(rest.data(), rest.size(), e.payload, why))
                return false;
            if (!e.payload.IsDictionary())
            {
                why = "a notification is a JSON object";
                return false;
            }
            return true;
        case InputScriptEvent::kDeviceToken:
            // Replaces the hexadecimal text stored above with the decoded bytes. rest is a
            // separate string, so clearing e.text does not touch the input.
            if (!HexToBytes(rest, e.text))
            {
                why = "devicetoken takes hexadecimal bytes";
                return false;
            }
            return true;
        case InputScriptEvent::kScreenshot:
            // "<file> [factor]": the factor is the last word when it is a number.
            e.taps = 1;
            // "5 screenshot a b.png 2" gives the file "a b.png" and factor 2: rest ends in the
            // last word, so cutting that word's length leaves the name and its blanks. At least
            // four words are needed, so in "5 screenshot 3" the 3 is the file name. A last word
            // outside 0 to 16 stays part of the name, with factor 1.
            if (w.size() >= 4 && ParseInt(w.back(), 0, 16, e.taps))
            {
                e.text = rest.substr(0, rest.size() - w.back().size());
                while (!e.text.empty() && (e.text.back() == ' ' || e.text.back() == '\t'))
                    e.text.pop_back();
            }
            else
                e.taps = 1;
            return true;
        default:
            return true;
        }
    }
    return true;
}

bool ParseTouchEvent(const std::vector<std::string>& w, InputScriptEvent& e, std::string& why)
{
    // The words include the frame and the kind, so four or five values make six or seven words.
    if (w.size() != 6 && w.size() != 7)
    {
        why = "touch takes finger, phase, x, y and optionally taps, not " + std::to_string(w.size() - 2) +
              (w.size() == 3 ? " value" : " values");
        return false;
    }
    e.kind = InputScriptEvent::kTouch;
    e.phase = PhaseFromName(w[3]);
    // The first field that fails sets the reason and ends the chain. An empty reason means
    // success, so why has to be empty on entry; Parse starts each line with a fresh one.
    if (!ParseInt(w[2], 0, 9, e.finger))
        why = Refused("touch", "finger", w[2], "a whole number from 0 to 9");
    else if (e.phase < 0)
        why = Refused("touch", "phase", w[3], "began, moved, stationary, ended or cancelled");
    else if (!ParseNumber(w[4], e.values[0]))
        why = Refused("touch", "x", w[4], "a number from -1e9 to 1e9");
    else if (!ParseNumber(w[5], e.values[1]))
        why = Refused("touch", "y", w[5], "a number from -1e9 to 1e9");
    else if (w.size() == 7 && !ParseInt(w[6], 0, 1000, e.taps))
        why = Refused("touch", "taps", w[6], "a whole number from 0 to 1000");
    return why.empty();
}

bool ParseKeyEvent(const std::vector<std::string>& w, InputScriptEvent& e, std::string& why)
{
    // Key names may hold blanks ("left shift"): every word between the kind and the state.
    if (w.size() < 4 || (w.back() != "down" && w.back() != "up"))
    {
        why = "key takes a name and down or up";
        return false;
    }
    e.kind = InputScriptEvent::kKey;
    e.down = w.back() == "down";
    // "12 key left shift down" joins words 2 and 3 into "left shift". Several blanks in a row
    // become one.
    for (size_t i = 2; i + 1 < w.size(); ++i)
        e.key += (i > 2 ? " " : "") + w[i];
    return true;
}

// The sensor events: a kind and a fixed count of numbers. known is false for a kind that is none of them.
bool ParseVectorEvent(const std::vector<std::string>& w, InputScriptEvent& e, std::string& why, bool& known)
{
    struct VectorKind
    {
        const char* name;
        InputScriptEvent::Kind kind;
        // How many numbers the event takes; they go to e.values from index 0, so no count may
        // exceed that array.
        size_t count;
    };
    static const VectorKind kVectors[] = {
        {"tilt", InputScriptEvent::kTilt, 3},       {"gyro", InputScriptEvent::kGyro, 3},
        {"gravity", InputScriptEvent::kGravity, 3}, {"useracceleration", InputScriptEvent::kUserAcceleration, 3},
        {"attitude", InputScriptEvent::kAttitude, 4}, {"location", InputScriptEvent::kLocation, 5},
        {"heading", InputScriptEvent::kHeading, 2},
    };
    // Separates the two meanings of a false result: a sensor event with bad values, or a kind that
    // is not a sensor event.
    known = false;
    for (const VectorKind& v : kVectors)
    {
        if (w[1] != v.name)
            continue;
        known = true;
        e.kind = v.kind;
        // The count must match exactly. For "3 tilt 0 x 1" the count is right but x does not read,
        // so the reason names x; for "3 tilt 0 1" each value reads and the reason gives only the
        // count.
        bool read = w.size() == 2 + v.count;
        for (size_t i = 0; read && i < v.count; ++i)
            read = ParseNumber(w[2 + i], e.values[i]);
        if (read)
            return true;
        why = std::string(v.name) + " takes " + std::to_string(v.count) + " numbers";
        // A value that does not read is named too.
        for (size_t i = 2; i < w.size() && i < 2 + v.count; ++i)
            if (double ignored; !ParseNumber(w[i], ignored))
            {
                why += ": \"" + w[i].substr(0, 32) + "\" is not a number from -1e9 to 1e9";
                break;
            }
        return false;
    }
    return false;
}

// Parses one line's words into an event; false with the reason.
bool ParseLine(const std::vector<std::string>& w, const std::string& line, InputScriptEvent& e, std::string& why)
{
    if (w.size() < 2)
    {
        why = "expected a frame and an event";
        return false;
    }
    if (!ParseInt(w[0], 0, InputScript::kMaxFrame, e.frame))
    {
        why = Refused("", "frame", w[0], ("a whole number from 0 to " + std::to_string(InputScript::kMaxFrame)).c_str());
        return false;
    }
    const std::string& kind = w[1];
    bool handled = false;
    // Text events come first because they need the raw rest of the line. A false here is a refusal
    // with its reason set, so no other parser may try the line.
    if (!ParseTextEvent(w, RestAfterTwoWords(line), e, why, handled))
        return false;
    if (handled)
        return true;
    if (kind == "touch")
        return ParseTouchEvent(w, e, why);
    if (kind == "key")
        return ParseKeyEvent(w, e, why);
    bool known = false;
    const bool read = ParseVectorEvent(w, e, why, known);
    // known has to be checked before read, or an unknown kind would return false without a reason.
    if (known)
        return read;
    why = "unknown event '" + kind.substr(0, 32) + "'";
    return false;
}
} // namespace

// Events gather in a local list and move to m_Events only after the last line, so a failed parse
// leaves no events, not even those of an earlier script.
bool InputScript::Parse(const char* text, size_t size, std::string& error)
{
    m_Events.clear();
    error.clear();
    std::vector<InputScriptEvent> events;
    size_t pos = 0;
    // Editors may begin a UTF-8 file with a byte-order mark; a UTF-16 file is not text to us.
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    else if (size >= 2 && (std::memcmp(text, "\xFF\xFE", 2) == 0 || std::memcmp(text, "\xFE\xFF", 2) == 0))
    {
        error = "line 1: the file is UTF-16; save it as UTF-8";
        return false;
    }
    int lineNumber = 0;
    while (pos < size)
    {
        size_t end = pos;
        while (end < size && text[end] != '\n')
            ++end;
        // Blank and comment lines count too, so the number in an error matches what an editor
        // shows.
        ++lineNumber;
        std::string line(text + pos, end - pos);
        // Steps over the line feed. For a last line without one, pos passes size and the loop
        // ends.
        pos = end + 1;
        // Measured before the comment is cut off, so a long comment counts towards the limit.
        if (line.size() > kMaxLineLength)
        {
            error = "line " + std::to_string(lineNumber) + ": too long";
            return false;
        }
        // The number readers work on C strings and would take a zero byte for the end of the word,
        // reading "12", zero, "x" as 12.
        if (line.find('\0') != std::string::npos)
        {
            error = "line " + std::to_string(lineNumber) + ": holds a zero byte";
            return false;
        }
        // A '#' anywhere starts a comment, even inside an event's text, so no text, name or
        // address in a script can hold one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        const std::vector<std::string> words = SplitWords(line);
        if (words.empty())
            continue;
        InputScriptEvent e;
        std::string why;
        if (!ParseLine(words, line, e, why))
        {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        if (events.size() >= kMaxEvents)
        {
            error = "more than " + std::to_string(int(kMaxEvents)) + " events";
            return false;
        }
        events.push_back(std::move(e));
    }
    // GetEventsForFrame searches by frame, so the list must be sorted, though a script may list
    // its frames in any order. The sort is stable to keep events of one frame in file order, such
    // as a touch that begins and ends in it.
    std::stable_sort(events.begin(), events.end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.frame < b.frame; });
    m_Events = std::move(events);
    return true;
}

bool InputScript::LoadFromFile(const std::string& path, std::string& error)
{
    // Cleared here as well, since a file that cannot be opened or read returns before Parse.
    m_Events.clear();
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
    {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat status;
    // A folder opens for reading without an error and would fail only at the read; this check
    // gives a clearer reason.
    if (fstat(file, &status) == 0 && S_ISDIR(status.st_mode))
    {
        close(file);
        error = "'" + path + "' is a folder, not a script";
        return false;
    }
    std::string data;
    char buffer[4096];
    // A script beyond this size cannot hold valid lines within the event limit.
    const size_t limit = size_t(kMaxEvents) * (kMaxLineLength + 1);
    for (;;)
    {
        const ssize_t got = read(file, buffer, sizeof(buffer));
        // A signal interrupted the read before any data came; that is no failure, so it is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            // The message is built before close, which may change errno.
            error = "'" + path + "' cannot be read: " + std::strerror(errno);
            close(file);
            return false;
        }
        if (got == 0)
            break;
        data.append(buffer, size_t(got));
        // Checked after each block, so an endless source such as a device stops at most one buffer
        // past the limit.
        if (data.size() > limit)
        {
            close(file);
            error = "'" + path + "' is too large (more than " + std::to_string(limit) + " bytes)";
            return false;
        }
    }
    close(file);
    return Parse(data.data(), data.size(), error);
}

// The pointers lead into m_Events, so they hold only until the next Parse or LoadFromFile on this
// object.
void InputScript::GetEventsForFrame(int frame, std::vector<const InputScriptEvent*>& out) const
{
    out.clear();
    // Finds the first event not before the frame. With events at frames 0, 5, 5 and 9, frame 5
    // gives the two in the middle; frame 6 lands on the 9 and gives none.
    auto it = std::lower_bound(m_Events.begin(), m_Events.end(), frame,
                               [](const InputScriptEvent& e, int f) { return e.frame < f; });
    for (; it != m_Events.end() && it->frame == frame; ++it)
        out.push_back(&*it);
}
