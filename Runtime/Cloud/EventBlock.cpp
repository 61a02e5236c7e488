/*
 * Holds a run of events with their session header, keeps them in a folder of two files, and joins
 * them into upload bodies. The first event gives the block its id, and the first Save turns id and
 * header into the folder name; Load reads such a folder back under the name it already has. After
 * an answered chunk the sender calls RemoveFirst and then Save, so the disk holds only what is
 * still to be sent. The block owns one reference to each event in its list.
 */
#include "Runtime/Cloud/EventBlock.h"

#include <algorithm>

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"

namespace VeltoEngine
{
namespace CloudWebService
{
namespace
{
uint32_t WallClockSeconds() { return uint32_t(time(nullptr)); }
// Wraps from 65535 to 0; several handlers (tests) may take values at once.
std::atomic<uint16_t> g_BlockCounter{0};
// Keeps archive files out of device backups.
const uint32_t kBackupExcludedFlags = 10;

// Empty content still creates the file and counts as success. Close comes first in the last line
// so that the file is closed even when the write failed.
bool WriteWhole(const std::string& path, const std::string& content)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), FileOpenMode::Write))
        return false;
    SetFileFlags(path.c_str(), kBackupExcludedFlags, kBackupExcludedFlags);
    uint64_t written = 0;
    const bool wrote = content.empty() || (file.Write(content.size(), content.data(), &written) && written == content.size());
    return file.Close() && wrote;
}
} // namespace

// Ids take their time through this pointer, so another clock can be put in its place.
uint32_t (*EventBlock::s_Now)() = &WallClockSeconds;

// True for exactly one JSON value with nothing but white space around it. The reader stops after
// the first value, so the rest is searched by hand: {"a":1}{} parses but fails on the second pair
// of braces.
bool IsJsonText(const std::string& text)
{
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text.c_str());
    rapidjson::BaseReaderHandler<> ignore;
    // A NUL inside the text would end the stream early and hide what follows.
    return text.find('\0') == std::string::npos &&
           !reader.Parse<rapidjson::kParseStopWhenDoneFlag>(stream, ignore).IsError() &&
           text.find_first_not_of(" \t\r\n", stream.Tell()) == std::string::npos;
}

std::string BlockFolderName(uint64_t id, const std::string& header)
{
    uint64_t hash1 = 0x12345678, hash2 = 0x12345678;
    SpookyHash128(header.data(), header.size(), &hash1, &hash2);
    // The longest name is 20 digits, a dot and 8 hex digits, 29 characters in all.
    // IsBlockFolderName accepts just this form, so the two must change together.
    char name[48];
    snprintf(name, sizeof(name), "%llu.%08x", (unsigned long long)id, unsigned(hash1 & 0xFFFFFFFFu));
    return name;
}

void EventBlock::AssignId()
{
    creationTime = s_Now();
    counter = g_BlockCounter.fetch_add(1);
    // The counter stays below 65536 and so cannot spill into the seconds: second 1700000000 with
    // counter 7 gives 170000000000007. Later seconds give larger ids, which lets the archive's
    // name order follow the time.
    id = uint64_t(creationTime) * 100000 + counter;
}

bool EventBlock::AddEvent(CloudEvent* event)
{
    if (!event)
        return false;
    event->Retain();
    m_Events.push_back(event);
    if (event->GetFlags() & kCloudEventFlush)
        ++m_Flagged;
    // A loaded block also gets a new id here, but Save keeps its folder because the name is
    // already set.
    if (id == 0)
        AssignId();
    dirty = true;
    return true;
}

void EventBlock::RemoveFirst(size_t count)
{
    if (m_Events.empty())
        return;
    // A count beyond the end removes what there is; 30 taken from 70 events leaves 40.
    const size_t removed = std::min(count, m_Events.size());
    for (size_t i = 0; i < removed; ++i)
    {
        if (m_Events[i]->GetFlags() & kCloudEventFlush)
            --m_Flagged;
        m_Events[i]->Release();
    }
    m_Events.erase(m_Events.begin(), m_Events.begin() + removed);
    dirty = true;
}

void EventBlock::ReleaseEvents()
{
    for (CloudEvent* event : m_Events)
        event->Release();
    m_Events.clear();
    m_Flagged = 0;
}

// Leaves folder as it is, so the object can be filled or loaded again at once, and touches nothing
// on disk.
void EventBlock::Reset()
{
    name.clear();
    header.clear();
    ReleaseEvents();
    inUse = dirty = claimed = timerArmed = timerExpired = false;
    id = 0;
    creationTime = 0;
    counter = 0;
}

// Without a name this is the archive folder itself, so check the name before deleting the path, as
// DataDispatcher::FinishBlock does.
std::string EventBlock::FolderPath() const { return folder + "/" + name; }

// A block without events gives false, and dirty is cleared only when both files are written, so a
// failed save can be tried again.
bool EventBlock::Save()
{
    if (name.empty())
    {
        if (id == 0)
            AssignId();
        name = BlockFolderName(id, header);
    }
    const std::string path = FolderPath();
    if (!CreateDirectoryRecursive(path.c_str()) || m_Events.empty())
        return false;
    size_t length = 0;
    // 13 bytes cover the most a line adds to its text: two parentheses, ten digits of flags and
    // the line end.
    for (const CloudEvent* event : m_Events)
        length += event->GetData().size() + 13;
    std::string lines;
    lines.reserve(length);
    for (const CloudEvent* event : m_Events)
    {
        // Flags 2 on {"n":1} are written as (2){"n":1}. JSON text cannot start with a parenthesis,
        // so a line without flags is not mistaken for one with them.
        if (event->GetFlags() != 0)
        {
            lines += '(';
            lines += std::to_string(event->GetFlags());
            lines += ')';
        }
        lines += event->GetData();
        lines += '\n';
    }
    // The whole file is rewritten: a block that lost its sent events must not keep their lines.
    if (!WriteWhole(path + "/e", lines) || !WriteWhole(path + "/s", header))
        return false;
    dirty = false;
    return true;
}

namespace
{
// Undoes the prefix Save writes. A prefix that is empty, not a number or above 32 bits is left in
// the text, where the JSON check in Load rejects it. The caller owns the returned reference.
CloudEvent* EventOfLine(const std::string& line)
{
    uint32_t flags = 0;
    size_t close = line.find(')');
    if (line.size() > 1 && line[0] == '(' && close != std::string::npos && close > 1)
    {
        bool digits = true;
        uint64_t value = 0;
        for (size_t i = 1; i < close && digits; ++i)
        {
            digits = line[i] >= '0' && line[i] <= '9';
            value = value * 10 + uint64_t(line[i] - '0');
            // Checked at each digit, so the loop ends long before the 64-bit value could overflow.
            digits = digits && value <= 0xFFFFFFFFull;
        }
        if (digits)
        {
            flags = uint32_t(value);
            return new CloudEvent(line.substr(close + 1), flags);
        }
    }
    return new CloudEvent(line, 0);
}
} // namespace

// Reads lines of any length through a buffer of any size above zero. On false the name stays set
// and the events are gone; the dispatcher then deletes the folder.
bool EventBlock::Load(const std::string& blockName, char* buffer, size_t bufferSize)
{
    name = blockName;
    ReleaseEvents();
    const std::string path = FolderPath();
    FileAccessor events;
    if (bufferSize == 0 || !events.Open((path + "/e").c_str(), FileOpenMode::Read))
        return false;
    uint64_t remaining = events.Size();
    if (remaining == 0)
        return false;
    std::string carried;
    size_t dropped = 0;
    while (remaining > 0)
    {
        uint64_t got = 0;
        if (!events.Read(std::min<uint64_t>(bufferSize, remaining), buffer, &got) || got == 0)
        {
            ReleaseEvents();
            return false;
        }
        remaining -= got;
        size_t start = 0;
        for (size_t i = 0; i < got; ++i)
        {
            if (buffer[i] != '\n')
                continue;
            carried.append(buffer + start, i - start);
            start = i + 1;
            if (!carried.empty())
            {
                // AddEvent takes its own reference, so the Release below frees a dropped event and
                // leaves a kept one to the block.
                CloudEvent* event = EventOfLine(carried);
                // A damaged line would make every upload of the block fail at the server.
                if (event->GetData().empty() || IsJsonText(event->GetData()))
                    AddEvent(event);
                else
                    ++dropped;
                event->Release();
            }
            carried.clear();
        }
        // Keeps the start of a line that the buffer cut. With 8 bytes, {"n":10} fills the first
        // read and its line end opens the second, which completes the event. Text after the last
        // line end is not added, since Save ends every event with one.
        carried.append(buffer + start, size_t(got) - start);
    }
    events.Close();
    // Dropped lines do not fail the load. If none is left, the dispatcher finds nothing to send
    // and removes the folder.
    if (dropped)
        ErrorString("Cloud archive: " + std::to_string(dropped) + " damaged event lines dropped from " + path);
    if (!ReadStringFromFile(&header, (path + "/s").c_str()))
    {
        ReleaseEvents();
        return false;
    }
    if (!header.empty() && !IsJsonText(header))
    {
        ErrorString("Cloud archive: the session header of " + path + " is not JSON");
        ReleaseEvents();
        return false;
    }
    // AddEvent has set the flag, but a block just read needs no rewrite if it is released
    // unchanged.
    dirty = false;
    return true;
}

namespace
{
// A member name as JSON text, quoted and escaped by the JSON library.
void AppendKey(std::string& out, const std::string& key)
{
    // The usual keys need no escape: no buffer of the JSON library's for them.
    if (std::none_of(key.begin(), key.end(), [](char c) { return c == '"' || c == '\\' || uint8_t(c) < 0x20; }))
    {
        out += '"';
        out += key;
        out += '"';
        return;
    }
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.String(key.c_str(), rapidjson::SizeType(key.size()));
    out.append(text.GetString(), text.GetSize());
}
} // namespace

// Returns the events written, not those covered: of three with an empty one in the middle it
// writes two, yet the caller must remove three. With nothing written, out still holds a body with
// an empty list, so check the result before sending.
size_t EventBlock::WriteJson(size_t count, const std::string& headerKey, const std::string& eventsKey, std::string& out,
                             size_t& flagged) const
{
    // The header and events were checked as JSON when queued or loaded, so they go in as they
    // are, straight into the caller's buffer (the writer's own buffer cost a copy of the body).
    const size_t limit = std::min(count, m_Events.size());
    // 16 leaves room for the 11 quotes, braces and separators around header and list; the extra
    // byte per event below is its comma.
    size_t length = header.size() + headerKey.size() + eventsKey.size() + 16;
    for (size_t i = 0; i < limit; ++i)
        length += m_Events[i]->GetData().size() + 1;
    out.clear();
    out.reserve(length);
    out += '{';
    if (!header.empty())
    {
        AppendKey(out, headerKey);
        out += ':';
        out += header;
        out += ',';
    }
    AppendKey(out, eventsKey);
    out += ":[";
    size_t written = 0;
    flagged = 0;
    for (size_t i = 0; i < limit; ++i)
    {
        const std::string& data = m_Events[i]->GetData();
        if (data.empty())
            continue;
        // Tests written rather than i, so an empty first event leaves no comma at the start of the
        // list.
        if (written != 0)
            out += ',';
        out += data;
        ++written;
        if (m_Events[i]->GetFlags() & kCloudEventFlush)
            ++flagged;
    }
    out += "]}";
    return written;
}
} // namespace CloudWebService
} // namespace VeltoEngine
