// The command buffers attached to each event of a camera (23 events) or a light (4 events), in
// attachment order. Each attached buffer holds one reference of the table.
#pragma once

#include <cstddef>
#include <vector>

class RenderingCommandBuffer;

enum { kCameraCommandBufferEventCount = 23, kLightCommandBufferEventCount = 4 };

class CommandBufferEventTable
{
public:
    explicit CommandBufferEventTable(int eventCount) : m_Events(size_t(eventCount > 0 ? eventCount : 0)) {}
    ~CommandBufferEventTable() { ClearAll(); }
    CommandBufferEventTable(const CommandBufferEventTable&) = delete;
    CommandBufferEventTable& operator=(const CommandBufferEventTable&) = delete;

    int GetEventCount() const { return int(m_Events.size()); }
    // False for an event outside the table or a null buffer.
    bool AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    // Detaches every attachment of that buffer to the event.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    // Empty for an event outside the table.
    const std::vector<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;
    bool IsEmpty() const;

    void ReleaseTemporaries();
    // Releases every attached buffer and empties every event.
    void ClearAll();

private:
    std::vector<std::vector<RenderingCommandBuffer*>> m_Events;
};
