// GL buffers pooled by usage and size. A buffer remembers the frame a draw last read it in, and
// one read by a draw of the last three frames is never rewritten: updates move to another buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class GlLayerGLES;
class BufferManagerGLES;

enum DataBufferUsageGLES
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferStreamOutVertex = 2,
    kDataBufferStaticIndex = 3,
    kDataBufferDynamicIndex = 4,
    kDataBufferUnused = 5,
    kDataBufferUniforms = 6,
    kDataBufferCompute = 7,
    kDataBufferComputeCounter = 8,
    kDataBufferUsageCount = 9,
};

class DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& owner, uint32_t size, int usage);
    ~DataBufferGLES();

    void Allocate(uint32_t size, const void* data);
    void EnsureAllocated(uint32_t size);
    void Upload(uint32_t offset, uint32_t size, const void* data);
    void* Map(uint32_t offset, uint32_t size, uint32_t access);
    void Flush(uint32_t offset, uint32_t size);
    void Unmap();
    void MarkUsed();
    bool IsInFlight() const;
    void Release();

    uint32_t GetName() const { return m_Name; }
    uint32_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    bool IsAllocated() const { return m_Allocated; }
    uint32_t GetLastUse() const { return m_LastUse; }
    void SetLastUseForTests(uint32_t frame) { m_LastUse = frame; }
    void ForgetName() { m_Name = 0; }

private:
    BufferManagerGLES& m_Owner;
    uint32_t m_Name = 0;
    uint32_t m_Size;
    int m_Usage;
    uint32_t m_GLUsage;
    bool m_Allocated = false;
    uint32_t m_LastUse;
};

class BufferManagerGLES
{
public:
    // The process-wide manager, over the GL layer that was initialised last.
    static BufferManagerGLES& Get();
    DataBufferGLES* AcquireBuffer(uint32_t size, int usage);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void AdvanceFrame();
    void ReleaseAll();
    // Drops every pooled and in-flight buffer without GL calls (their context is gone).
    void ForgetAll();
    uint32_t GetFrame() const { return m_Frame; }
    size_t PooledCount(int usage) const { return m_Pools[usage].size(); }
    size_t InFlightCount() const { return m_InFlight.size(); }
    GlLayerGLES& GL() const;

private:
    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES*> m_InFlight;
    std::multimap<uint32_t, DataBufferGLES*> m_Pools[kDataBufferUsageCount];
};

// The buffer behind a device VertexBuffer or IndexBuffer: usage mapping, storage, writes.
class DrawBufferGLES
{
public:
    explicit DrawBufferGLES(bool index) : m_Index(index), m_DataUsage(index ? kDataBufferStaticIndex : kDataBufferStaticVertex) {}
    ~DrawBufferGLES();
    void Update(int usageMode, uint32_t size, const void* data);
    void* BeginWrite(uint32_t offset, uint32_t size);
    void EndWrite(uint32_t written);
    void MarkUsed()
    {
        if (m_Data)
            m_Data->MarkUsed();
    }
    uint32_t GetName() const { return m_Data ? m_Data->GetName() : 0; }
    DataBufferGLES* GetData() const { return m_Data; }
    // Storage of the last Update's size that no draw still reads, for a shader to write into.
    DataBufferGLES* PrepareForWrite()
    {
        EnsureStorage(m_Size);
        return m_Data;
    }
    uint32_t GetSize() const { return m_Size; }
    static int MapUsage(bool index, int mode);

private:
    void EnsureStorage(uint32_t size);
    bool m_Index;
    int m_Mode = -1;
    int m_DataUsage;
    uint32_t m_Size = 0;
    DataBufferGLES* m_Data = nullptr;
    std::vector<uint8_t> m_Copy;
    bool m_Mapped = false;
    uint32_t m_WriteOffset = 0;
};
