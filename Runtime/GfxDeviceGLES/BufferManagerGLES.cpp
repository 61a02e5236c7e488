/*
 * Hands out GL buffers and takes them back for reuse, so that data recent draws may still read is
 * not overwritten. A draw buffer acquires storage from the manager, uploads or maps it, and
 * releases it once it is too small, in flight or of another usage. Released buffers wait in the
 * in-flight list until four frames after their last use, then join their usage's pool, keyed by
 * size. AdvanceFrame drives both this ageing and the trimming, and the in-flight check relies on
 * draws having called MarkUsed.
 */
#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
uint32_t HintForUsage(int usage)
{
    switch (usage)
    {
    case kDataBufferStaticVertex: case kDataBufferStaticIndex: case kDataBufferUnused: return GL_STATIC_DRAW;
    case kDataBufferStreamOutVertex: return GL_STATIC_COPY;
    case kDataBufferDynamicVertex: case kDataBufferDynamicIndex: case kDataBufferUniforms: case kDataBufferCompute:
    case kDataBufferComputeCounter: return GL_DYNAMIC_DRAW;
    default:
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
        return GL_DYNAMIC_DRAW;
    }
}
} // namespace

// Dating the last use 100 frames back keeps a new buffer out of flight. At frame 0 the subtraction
// wraps, and the unsigned difference in IsInFlight still comes out as 100.
DataBufferGLES::DataBufferGLES(BufferManagerGLES& owner, uint32_t size, int usage)
    : m_Owner(owner), m_Size(size), m_Usage(usage), m_GLUsage(HintForUsage(usage)), m_LastUse(owner.GetFrame() - 100)
{
}

DataBufferGLES::~DataBufferGLES()
{
    // Without a GL layer there is no context the name could belong to.
    if (m_Name && GetCurrentGlLayer())
        m_Owner.GL().DeleteBuffer(m_Name);
}

void DataBufferGLES::Allocate(uint32_t size, const void* data)
{
    GlLayerGLES& gl = m_Owner.GL();
    if (m_Name && m_Name != kGlNoObject)
    {
        const uint32_t target = gl.BindBufferForUpload(m_Name);
        GLES_CALL(gl, glBufferData, target, size, data, m_GLUsage);
    }
    else
        m_Name = gl.CreateBuffer(size, data, m_GLUsage);
    m_Size = size;
    m_Allocated = true;
}

void DataBufferGLES::EnsureAllocated(uint32_t size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::Upload(uint32_t offset, uint32_t size, const void* data)
{
    if (!m_Allocated)
    {
        // A first upload of the full size creates storage and contents in one glBufferData. A
        // partial one, say 100 bytes into a 150-byte buffer, reserves all 150 first and then
        // copies with glBufferSubData.
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            return;
        }
        Allocate(m_Size, nullptr);
    }
    if (data && size)
    {
        GlLayerGLES& gl = m_Owner.GL();
        const uint32_t target = gl.BindBufferForUpload(m_Name);
        GLES_CALL(gl, glBufferSubData, target, offset, size, data);
    }
}

void* DataBufferGLES::Map(uint32_t offset, uint32_t size, uint32_t access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    GlLayerGLES& gl = m_Owner.GL();
    const uint32_t target = gl.BindBufferForUpload(m_Name);
    return GLES_CALL(gl, glMapBufferRange, target, offset, size, access);
}

void DataBufferGLES::Flush(uint32_t offset, uint32_t size)
{
    GlLayerGLES& gl = m_Owner.GL();
    if (!gl.caps.hasMapBufferRange)
        return;
    const uint32_t target = gl.BindBufferForUpload(m_Name);
    GLES_CALL(gl, glFlushMappedBufferRange, target, offset, size);
}

void DataBufferGLES::Unmap()
{
    GlLayerGLES& gl = m_Owner.GL();
    const uint32_t target = gl.BindBufferForUpload(m_Name);
    GLES_CALL(gl, glUnmapBuffer, target);
}

void DataBufferGLES::MarkUsed() { m_LastUse = m_Owner.GetFrame(); }
// The unsigned difference stays right when the frame counter wraps. A buffer last used in frame 7
// is in flight in frames 7 to 10 and free from frame 11.
bool DataBufferGLES::IsInFlight() const { return (uint32_t)(m_Owner.GetFrame() - m_LastUse) < 4u; }
void DataBufferGLES::Release() { m_Owner.ReleaseBuffer(this); }

BufferManagerGLES& BufferManagerGLES::Get()
{
    static BufferManagerGLES* s_Manager = new BufferManagerGLES();
    return *s_Manager;
}

GlLayerGLES& BufferManagerGLES::GL() const { return *GetCurrentGlLayer(); }

DataBufferGLES* BufferManagerGLES::AcquireBuffer(uint32_t size, int usage)
{
    if (usage < 0 || usage >= kDataBufferUsageCount)
        usage = kDataBufferDynamicVertex;
    auto& pool = m_Pools[usage];
    // The smallest pooled buffer that fits is taken if it is under twice the request, which bounds
    // the wasted memory. The doubling is done in 64 bits because a size of 2^31 or more would
    // overflow 32. A request for 0 bytes matches nothing and gets a new buffer.
    auto found = pool.lower_bound(size);
    if (found != pool.end() && (uint64_t)found->first < (uint64_t)size * 2)
    {
        DataBufferGLES* buffer = found->second;
        pool.erase(found);
        return buffer;
    }
    return new DataBufferGLES(*this, size, usage);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    // The pool key is read at release, since Allocate may have changed the size while the buffer
    // was out of the pool.
    if (buffer->IsInFlight())
        m_InFlight.push_back(buffer);
    else
        m_Pools[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_InFlight.size();)
    {
        DataBufferGLES* buffer = m_InFlight[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        m_Pools[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
        // The last entry fills the gap, so i stays put and the moved buffer is tested next.
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
    }
    if (m_Frame % 10 != 0)
        return;
    for (auto& pool : m_Pools)
        for (auto it = pool.begin(); it != pool.end();)
        {
            const uint32_t age = m_Frame - it->second->GetLastUse();
            // Every tenth frame, idle age plus a size weight of up to 50 decides what is freed. A
            // 600000-byte buffer weighs 50 and goes at age 9; a 6000-byte one weighs 1 and stays
            // until age 58.
            const float weight = std::min((float)it->second->GetSize() * (1.0f / 6000.0f), 50.0f);
            if ((float)age + weight >= 59.0f)
            {
                delete it->second;
                it = pool.erase(it);
            }
            else
                ++it;
        }
}

void BufferManagerGLES::ReleaseAll()
{
    for (DataBufferGLES* buffer : m_InFlight)
        delete buffer;
    m_InFlight.clear();
    for (auto& pool : m_Pools)
    {
        for (auto& entry : pool)
            delete entry.second;
        pool.clear();
    }
}

void BufferManagerGLES::ForgetAll()
{
    // With its name zeroed, a buffer's destructor skips DeleteBuffer, so the ReleaseAll below
    // frees just the C++ objects.
    for (DataBufferGLES* buffer : m_InFlight)
        buffer->ForgetName();
    for (auto& pool : m_Pools)
        for (auto& entry : pool)
            entry.second->ForgetName();
    ReleaseAll();
}

int DrawBufferGLES::MapUsage(bool index, int mode)
{
    if (index)
        return mode == kGfxBufferModeStatic ? kDataBufferStaticIndex : kDataBufferDynamicIndex;
    switch (mode)
    {
    case kGfxBufferModeStatic: return kDataBufferStaticVertex;
    case kGfxBufferModeStreamOut: return kDataBufferStreamOutVertex;
    default: return kDataBufferDynamicVertex;
    }
}

DrawBufferGLES::~DrawBufferGLES()
{
    if (m_Data)
        m_Data->Release();
}

void DrawBufferGLES::EnsureStorage(uint32_t size)
{
    if (m_Data)
    {
        // A buffer that is large enough is still given up while in flight. Its contents are not
        // carried over to the replacement.
        if (m_Data->GetSize() < size || m_Data->IsInFlight())
        {
            m_Data->Release();
            m_Data = nullptr;
        }
        else
        {
            if (m_DataUsage == kDataBufferStreamOutVertex)
                m_Data->EnsureAllocated(size);
            return;
        }
    }
    m_Data = BufferManagerGLES::Get().AcquireBuffer(size, m_DataUsage);
    if (m_DataUsage == kDataBufferStreamOutVertex)
        m_Data->EnsureAllocated(size);
}

void DrawBufferGLES::Update(int usageMode, uint32_t size, const void* data)
{
    if (usageMode != m_Mode)
    {
        // The old buffer keeps its own usage, so releasing it files it under that one and not
        // under the new m_DataUsage.
        m_Mode = usageMode;
        m_DataUsage = MapUsage(m_Index, usageMode);
        if (m_Data)
        {
            m_Data->Release();
            m_Data = nullptr;
        }
    }
    m_Size = size;
    EnsureStorage(size);
    m_Data->Upload(0, size, data);
}

void* DrawBufferGLES::BeginWrite(uint32_t offset, uint32_t size)
{
    // Size 0 stands for the whole buffer and so fits only at offset 0: with 512 bytes, offset 4
    // gives 516 and null.
    if (size == 0)
        size = m_Size;
    // Writes stay inside the size the last Update gave the buffer.
    if ((uint64_t)offset + size > m_Size)
        return nullptr;
    GlLayerGLES* gl = GetCurrentGlLayer();
    if (gl && gl->caps.hasMapBufferRange)
    {
        m_Mapped = true;
        EnsureStorage(offset + size);
        // Invalidation discards the entire old contents, not just the mapped range. With explicit
        // flushing, written bytes count only once EndWrite flushes them, at an offset relative to
        // the start of the mapping.
        return m_Data->Map(offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
    }
    m_Mapped = false;
    m_Copy.resize(m_Size);
    m_WriteOffset = offset;
    return m_Copy.data() + offset;
}

void DrawBufferGLES::EndWrite(uint32_t written)
{
    if (m_Mapped)
    {
        m_Data->Flush(0, written);
        m_Data->Unmap();
        m_Mapped = false;
        return;
    }
    // Clamps to the copy: with 512 bytes and a write offset of 500, a claim of 64 becomes 12.
    if ((uint64_t)m_WriteOffset + written > m_Copy.size())
        written = m_Copy.size() > m_WriteOffset ? (uint32_t)(m_Copy.size() - m_WriteOffset) : 0;
    EnsureStorage(m_WriteOffset + written);
    m_Data->Upload(m_WriteOffset, written, m_Copy.data() + m_WriteOffset);
    // Swapping with an empty vector frees the memory, which clear() would keep. Other modes hold
    // on to it for the next write.
    if (m_Mode == 0)
        std::vector<uint8_t>().swap(m_Copy);
}
