/*
 * Keeps one list of buffers per event and pairs each attachment with one reference: adding takes
 * it, and both removal paths give it back. Event indices are range-checked on entry, so a bad one
 * changes nothing.
 */
#include "Runtime/Graphics/CommandBuffers/CommandBufferEventTable.h"

#include <algorithm>

#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"

bool CommandBufferEventTable::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || event < 0 || event >= GetEventCount())
        return false;
    buffer->AddRef();
    // Duplicates are allowed; a buffer attached twice holds two references and appears twice.
    m_Events[size_t(event)].push_back(buffer);
    return true;
}

void CommandBufferEventTable::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= GetEventCount())
        return;
    std::vector<RenderingCommandBuffer*>& list = m_Events[size_t(event)];
    // The partition moves the detached pointers intact to the tail, where they can still be
    // released before the erase; std::remove_if would leave unspecified values there.
    const auto kept = std::stable_partition(list.begin(), list.end(),
                                            [buffer](RenderingCommandBuffer* b) { return b != buffer; });
    for (auto it = kept; it != list.end(); ++it)
        (*it)->Release();
    list.erase(kept, list.end());
}

void CommandBufferEventTable::RemoveCommandBuffers(int event)
{
    if (event < 0 || event >= GetEventCount())
        return;
    std::vector<RenderingCommandBuffer*> list;
    // Empties the event before any release, so the table no longer lists a buffer whose last
    // reference may go.
    list.swap(m_Events[size_t(event)]);
    for (RenderingCommandBuffer* b : list)
        b->Release();
}

const std::vector<RenderingCommandBuffer*>& CommandBufferEventTable::GetCommandBuffers(int event) const
{
    // Gives the returned reference something that outlives the call.
    static const std::vector<RenderingCommandBuffer*> s_None;
    return event < 0 || event >= GetEventCount() ? s_None : m_Events[size_t(event)];
}

bool CommandBufferEventTable::IsEmpty() const
{
    for (const auto& list : m_Events)
        if (!list.empty())
            return false;
    return true;
}

void CommandBufferEventTable::ReleaseTemporaries()
{
    for (const auto& list : m_Events)
        for (RenderingCommandBuffer* b : list)
            b->ReleaseTemporaries();
}

void CommandBufferEventTable::ClearAll()
{
    for (int event = 0; event < GetEventCount(); ++event)
        RemoveCommandBuffers(event);
}
