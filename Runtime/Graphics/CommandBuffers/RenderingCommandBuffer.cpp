/*
 * Holds a command buffer's lifetime and its list of named temporary render textures, which go back
 * to the shared pool by name, all at once, or on destruction.
 */
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"

#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"

// Indexed by RenderingCommand, so the order must follow the enum: entry 9, the release of a
// temporary, is 4 bytes for its name id.
const uint32_t kRenderingCommandPayloadBytes[kCommandCount] = {12, 84, 92, 104, 12, 112, 32, 28, 32, 4, 8, 20, 68, 16};

RenderingCommandBuffer* RenderingCommandBuffer::Create(const char* name)
{
    return new RenderingCommandBuffer(name);
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Temporaries still held go back to the pool rather than staying taken for good.
    ReleaseTemporaries();
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RenderingCommandBuffer::ReleaseTemporaries()
{
    for (const Temporary& t : m_Temporaries)
        if (t.texture)
            GetRenderBufferManager().ReleaseTempBuffer(t.texture);
    m_Temporaries.clear();
}

void RenderingCommandBuffer::ReleaseTemporary(int32_t nameID)
{
    for (size_t i = 0; i < m_Temporaries.size(); ++i)
        if (m_Temporaries[i].nameID == nameID)
        {
            if (m_Temporaries[i].texture)
                GetRenderBufferManager().ReleaseTempBuffer(m_Temporaries[i].texture);
            // For the last entry this is a self-assignment, and the pop then removes it.
            m_Temporaries[i] = m_Temporaries.back();
            m_Temporaries.pop_back();
            return;
        }
}

RenderTexture* RenderingCommandBuffer::FindTemporary(int32_t nameID) const
{
    for (const Temporary& t : m_Temporaries)
        if (t.nameID == nameID)
            return t.texture;
    return nullptr;
}
