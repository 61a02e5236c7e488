// The Metal device's vertex and index buffers (shared storage, written in place) and its vertex
// declarations.
#include "Runtime/Filters/Mesh/GenericDynamicVBO.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"

namespace
{
// Null bytes allocate storage of the given length without supplying contents, for a caller that
// fills it through a pointer later.
mtl::Ref<mtl::Buffer> MetalBufferCreate(const void* bytes, uint32_t length)
{
    const mtl::Ref<mtl::Device>& device = GetMetalDeviceState().device;
    return bytes ? device->newBufferWithBytes(bytes, length, 0) : device->newBufferWithLength(length, 0);
}

// The offset is not compared with the length here; the two BeginWrite methods do that before
// calling.
void* MetalBufferContents(const mtl::Ref<mtl::Buffer>& buffer, uint32_t offset)
{
    uint8_t* contents = (uint8_t*)buffer->contents();
    return contents ? contents + offset : nullptr;
}

mtl::Ref<mtl::Buffer> MetalBufferUpdate(const mtl::Ref<mtl::Buffer>& buffer, bool discard, const void* bytes,
                                        uint32_t length, uint32_t& outSize)
{
    mtl::Ref<mtl::Buffer> result = buffer;
    // Storage is kept only when the length matches exactly and no discard is asked for; null bytes
    // then leave the contents as they are. Replacing it instead leaves commands encoded earlier
    // with the old buffer's data.
    if (buffer && buffer->length() == length && !discard)
    {
        if (bytes)
            memcpy(buffer->contents(), bytes, length);
    }
    else
        result = MetalBufferCreate(bytes, length);
    outSize = (uint32_t)result->length();
    return result;
}

template<class T>
void UpdateBuffer(T* b, int usage, int mode, uint32_t size, const void* data)
{
    // Only usages 1 and 2 can be rewritten in place, and only when the previous update had the
    // same usage. After one update with usage 1 and 256 bytes, a second like it writes into the
    // same storage; with usage 0 it allocates again.
    const bool discard = usage != b->lastUsage || (usage != 1 && usage != 2);
    b->buffer = MetalBufferUpdate(b->buffer, discard, data, size, b->bufferSize);
    // The engine's side of the buffer (the dynamic VBO sizes its chunks by it) follows the storage.
    b->size = b->bufferSize;
    b->usage = usage;
    // The next update compares its usage with this one.
    b->lastUsage = usage;
    b->lastMode = mode;
}
} // namespace

IndexBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    IndexBufferMetal* b = new IndexBufferMetal();
    LinkIndexBuffer(b);
    return b;
}

void GfxDeviceMetal::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                       uint32_t)
{
    if (!buffer)
        return;
    UpdateBuffer(static_cast<IndexBufferMetal*>(buffer), usage, mode, size, data);
    // An update with null data brings no contents, so it is not counted as an upload.
    if (data)
    {
        ++m_Stats.firstCountersOther[kIndexUploads];
        m_Stats.firstCountersOther[kIndexUploadBytes] += (int32_t) size;
    }
}

void* GfxDeviceMetal::BeginWriteIndices(IndexBuffer* buffer, uint32_t offset, uint32_t)
{
    if (!buffer)
        return nullptr;
    IndexBufferMetal* b = static_cast<IndexBufferMetal*>(buffer);
    ++m_Stats.firstCountersOther[kIndexUploads];
    // The written range is not looked at, so the whole buffer counts as uploaded.
    m_Stats.firstCountersOther[kIndexUploadBytes] += (int32_t) b->bufferSize;
    // An offset equal to the size already yields null: with 256 bytes, 255 is the last one
    // accepted.
    return offset < b->bufferSize ? MetalBufferContents(b->buffer, offset) : nullptr;
}

void GfxDeviceMetal::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (!buffer)
        return;
    // Unlinking comes first, while the object it is given still exists.
    UnlinkIndexBuffer(buffer);
    delete static_cast<IndexBufferMetal*>(buffer);
}

VertexBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    VertexBufferMetal* b = new VertexBufferMetal();
    LinkVertexBuffer(b);
    return b;
}

void GfxDeviceMetal::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                        uint32_t)
{
    if (!buffer)
        return;
    UpdateBuffer(static_cast<VertexBufferMetal*>(buffer), usage, mode, size, data);
    if (data)
    {
        ++m_Stats.firstCountersOther[kVertexUploads];
        m_Stats.firstCountersOther[kVertexUploadBytes] += (int32_t) size;
    }
}

void* GfxDeviceMetal::BeginWriteVertices(VertexBuffer* buffer, uint32_t offset, uint32_t)
{
    if (!buffer)
        return nullptr;
    VertexBufferMetal* b = static_cast<VertexBufferMetal*>(buffer);
    ++m_Stats.firstCountersOther[kVertexUploads];
    m_Stats.firstCountersOther[kVertexUploadBytes] += (int32_t) b->bufferSize;
    // The pointer addresses the current storage; an update that replaces the storage leaves it
    // pointing to the old one.
    return offset < b->bufferSize ? MetalBufferContents(b->buffer, offset) : nullptr;
}

void GfxDeviceMetal::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (!buffer)
        return;
    UnlinkVertexBuffer(buffer);
    delete static_cast<VertexBufferMetal*>(buffer);
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return new VertexDeclarationMetal(layout);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO() { return new GenericDynamicVBO(*this, 2, 0x400000, 0x10000); }
