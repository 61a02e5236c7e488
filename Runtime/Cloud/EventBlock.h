// Analytics events and the numbered blocks they travel in. A block is saved as a folder of the
// archive named "<id>.<8 hex digits of the header's hash>" holding "e" (one event a line, a
// non-zero flag word as a "(flags)" prefix) and "s" (the session header); the upload body is
// {"<header key>":<header>,"<events key>":[<event>,...]}. See docs/CloudService.md.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace VeltoEngine
{
namespace CloudWebService
{
class SessionEventHandler;

enum CloudEventFlags : uint32_t
{
    kCloudEventFlush = 1,
    kCloudEventSave = 2,
};

// Shared by count: the script thread, the file queue and the dispatcher release it on their own.
class CloudEvent
{
public:
    CloudEvent(std::string data, uint32_t flags) : m_Data(std::move(data)), m_Flags(flags) {}
    CloudEvent(const CloudEvent&) = delete;
    CloudEvent& operator=(const CloudEvent&) = delete;

    void Retain() { m_Count.fetch_add(1, std::memory_order_acq_rel); }
    void Release()
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    const std::string& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Flags; }
    SessionEventHandler* owner = nullptr;

private:
    ~CloudEvent() = default;
    std::string m_Data;
    uint32_t m_Flags;
    std::atomic<int32_t> m_Count{1};
};

class EventBlock
{
public:
    EventBlock() = default;
    ~EventBlock() { ReleaseEvents(); }
    EventBlock(const EventBlock&) = delete;
    EventBlock& operator=(const EventBlock&) = delete;

    // Takes a reference; the first event gives the block its id.
    bool AddEvent(CloudEvent* event);
    void RemoveFirst(size_t count);
    void Reset();
    // Writes "e" then "s"; a short write fails the save and leaves the block dirty.
    bool Save();
    // Reads the named folder through the caller's buffer; lines that are not JSON are dropped.
    bool Load(const std::string& name, char* buffer, size_t bufferSize);
    // The upload body of the first count events (empty ones skipped); answers how many went in.
    size_t WriteJson(size_t count, const std::string& headerKey, const std::string& eventsKey, std::string& out,
                     size_t& flagged) const;

    std::string FolderPath() const;
    size_t GetEventCount() const { return m_Events.size(); }
    size_t GetFlaggedCount() const { return m_Flagged; }
    const CloudEvent& GetEvent(size_t index) const { return *m_Events[index]; }

    std::string folder;
    std::string name;
    SessionEventHandler* owner = nullptr;
    std::string header;
    bool inUse = false, dirty = false, claimed = false, timerArmed = false, timerExpired = false;
    uint64_t id = 0;
    uint16_t index = 0;
    uint32_t creationTime = 0;
    uint16_t counter = 0;

    // The clock of the ids; tests fix it.
    static uint32_t (*s_Now)();

private:
    void AssignId();
    void ReleaseEvents();
    std::vector<CloudEvent*> m_Events;
    size_t m_Flagged = 0;
};

// "%llu.%08x" of the id and the header's hash.
std::string BlockFolderName(uint64_t id, const std::string& header);
// Valid JSON text (one value, nothing after it but blanks).
bool IsJsonText(const std::string& text);
} // namespace CloudWebService
} // namespace VeltoEngine
