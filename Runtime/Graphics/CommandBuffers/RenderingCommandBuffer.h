// A recorded list of rendering commands that cameras and lights run at fixed points of their
// frame: the command stream as bytes, the temporary render textures its commands obtained this
// frame, a name for messages and a shared reference count. The executor lives with the cameras.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class RenderTexture;

// Command ids of the stream; an id at or beyond kCommandCount ends a run.
enum RenderingCommand : uint32_t
{
    kCommandDrawRenderer = 0,
    kCommandDrawMesh = 1,
    kCommandDrawProcedural = 2,
    kCommandDrawProceduralIndirect = 3,
    kCommandSetRenderTarget = 4,
    kCommandSetRenderTargetMulti = 5,
    kCommandBlit = 6,
    kCommandClearRenderTarget = 7,
    kCommandGetTemporaryRT = 8,
    kCommandReleaseTemporaryRT = 9,
    kCommandSetGlobalFloat = 10,
    kCommandSetGlobalVector = 11,
    kCommandSetGlobalMatrix = 12,
    kCommandSetGlobalTexture = 13,
    kCommandCount = 14,
};

// Fixed payload bytes of each command, before any property block.
extern const uint32_t kRenderingCommandPayloadBytes[kCommandCount];
// Payload alignment: 8 for the indirect draw (its 64-bit buffer handle), 4 for the rest.
inline uint32_t RenderingCommandPayloadAlignment(uint32_t command)
{
    return command == kCommandDrawProceduralIndirect ? 8u : 4u;
}
enum { kCommandBufferMaxColorTargets = 8, kPropertyEntryBytes = 16 };

class RenderingCommandBuffer
{
public:
    struct Temporary
    {
        int32_t nameID;
        RenderTexture* texture;
    };

    // A new buffer holding one reference.
    static RenderingCommandBuffer* Create(const char* name);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the buffer with the last reference.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name ? name : ""; }

    const std::vector<uint8_t>& GetStream() const { return m_Stream; }
    std::vector<uint8_t>& GetStream() { return m_Stream; }
    void ClearCommands() { m_Stream.clear(); }

    std::vector<Temporary>& GetTemporaries() { return m_Temporaries; }
    // Every temporary back to the pool; the list is emptied.
    void ReleaseTemporaries();
    // The first temporary of that name back to the pool, the last one taking its place; an
    // unknown name does nothing.
    void ReleaseTemporary(int32_t nameID);
    RenderTexture* FindTemporary(int32_t nameID) const;

private:
    explicit RenderingCommandBuffer(const char* name) : m_Name(name ? name : "") {}
    ~RenderingCommandBuffer();

    std::vector<uint8_t> m_Stream;
    std::vector<Temporary> m_Temporaries;
    std::string m_Name;
    std::atomic<int32_t> m_RefCount{1};
};
