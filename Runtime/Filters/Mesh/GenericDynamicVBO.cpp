// Meshes: the dynamic vertex buffer over a device's vertex and index buffers.
#include "Runtime/Filters/Mesh/GenericDynamicVBO.h"

#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Modes 1 and 4 make WantedBufferSize return the byte count itself, so in these modes a buffer can
// shrink as well as grow.
bool ExactSizeMode(int mode)
{
    return mode == 1 || mode == 4;
}

// The size a buffer of `size` bytes takes to hold `bytes`: exactly that in the exact-size modes,
// else the next power of two once it has outgrown the buffer.
uint32_t WantedBufferSize(int mode, uint32_t size, uint32_t bytes)
{
    if (ExactSizeMode(mode))
        return bytes;
    // A 64-byte buffer asked for 65 bytes goes to 128; asked for 64 or fewer it keeps its size, so
    // this branch never shrinks a buffer.
    return size < bytes ? NextPowerOfTwo(bytes) : size;
}
} // namespace

// Both buffer objects are created even when the initial sizes are 0; their storage then comes from
// the Reserve of a later chunk.
GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int mode, uint32_t initialVertexBytes,
                                     uint32_t initialIndexBytes)
    : m_Device(device), m_Mode(mode), m_VertexBuffer(nullptr), m_IndexBuffer(nullptr), m_VertexWritePos(0),
      m_IndexWritePos(0), m_ChunkVertexStart(0), m_ChunkIndexStart(0), m_Stride(0), m_VertexCount(0),
      m_IndexCount(0), m_Topology(kPrimitiveTriangles), m_HasIndices(false), m_ChunkOpen(false),
      m_QuadIndices(MemoryLabel::TempAlloc)
{
    m_IndexBuffer = m_Device.CreateIndexBuffer();
    if (initialIndexBytes)
        EnsureIndexCapacity(initialIndexBytes);
    m_VertexBuffer = m_Device.CreateVertexBuffer();
    if (initialVertexBytes)
        EnsureVertexCapacity(initialVertexBytes);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    if (m_VertexBuffer)
        m_Device.DeleteVertexBuffer(m_VertexBuffer);
    if (m_IndexBuffer)
        m_Device.DeleteIndexBuffer(m_IndexBuffer);
    m_QuadIndices.clear();
}

bool GenericDynamicVBO::DeviceHasNativeQuads() const
{
    return GetGfxCaps().hasNativeQuads;
}

bool GenericDynamicVBO::EnsureVertexCapacity(uint32_t bytes)
{
    if (!m_VertexBuffer)
        return false;
    const uint32_t wanted = WantedBufferSize(m_Mode, m_VertexBuffer->size, bytes);
    if (wanted != m_VertexBuffer->size)
        m_Device.UpdateVertexBuffer(m_VertexBuffer, m_Mode, 1, wanted, nullptr, 0);
    // The size is read back after the update, so the result tells what the buffer holds and not
    // what was asked for.
    return m_VertexBuffer->size >= bytes;
}

bool GenericDynamicVBO::EnsureIndexCapacity(uint32_t bytes)
{
    // A request for no index bytes succeeds even without an index buffer, so chunks without
    // indices still pass Reserve.
    if (!m_IndexBuffer)
        return bytes == 0;
    const uint32_t wanted = WantedBufferSize(m_Mode, m_IndexBuffer->size, bytes);
    if (wanted != m_IndexBuffer->size)
        m_Device.UpdateIndexBuffer(m_IndexBuffer, m_Mode, 1, wanted, nullptr, 0);
    return m_IndexBuffer->size >= bytes;
}

// Makes room and settles the write positions at which the next mappings start. A converted quad
// chunk comes here twice: from GetChunk for its vertices, then from ReleaseChunk for its indices
// alone.
bool GenericDynamicVBO::Reserve(uint32_t vertexBytes, uint32_t stride, uint32_t indexBytes)
{
    // In exact-size modes a quad conversion reserves indices only: the vertices just written stay.
    if (vertexBytes || !ExactSizeMode(m_Mode))
        if (!EnsureVertexCapacity(vertexBytes))
            return false;
    if (!EnsureIndexCapacity(indexBytes))
        return false;
    if (m_Mode == 2)
    {
        // DrawChunk divides the chunk's start by the stride, so the start must be a multiple of
        // it: position 20 with stride 16 moves to 32. This precedes the room test because the
        // padding takes space too.
        if (stride)
            m_VertexWritePos = (m_VertexWritePos + stride - 1) / stride * stride;
        // The device has no discard of its own here: re-specifying the storage orphans it.
        if (vertexBytes && uint64_t(m_VertexWritePos) + vertexBytes >= m_VertexBuffer->size)
        {
            // The contents of earlier chunks are given up here, so a chunk has to be drawn before
            // the next GetChunk.
            m_Device.UpdateVertexBuffer(m_VertexBuffer, m_Mode, 1, m_VertexBuffer->size, nullptr, 0);
            m_VertexWritePos = 0;
        }
        if (indexBytes && uint64_t(m_IndexWritePos) + indexBytes >= m_IndexBuffer->size)
        {
            m_Device.UpdateIndexBuffer(m_IndexBuffer, m_Mode, 1, m_IndexBuffer->size, nullptr, 0);
            m_IndexWritePos = 0;
        }
    }
    else
    {
        // A quad conversion asks for no vertex bytes and must not move the vertex position.
        if (vertexBytes)
            m_VertexWritePos = 0;
        m_IndexWritePos = 0;
    }
    return true;
}

// Records the chunk's layout, reserves room, then maps the vertices and after them the indices.
// When it returns false no mapping is left open, and the caller must not write or call
// ReleaseChunk.
bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology,
                                 void** outVertices, uint16_t** outIndices)
{
    if (vertexCount == 0)
        return false;
    m_Stride = stride;
    m_Topology = topology;
    m_HasIndices = indexCount != 0;
    uint32_t indexBytes = 2 * indexCount;
    if (outIndices)
        *outIndices = nullptr;
    // Each quad's four indices become six, so they cannot go straight into the device's buffer.
    // The caller writes them to m_QuadIndices, and ReleaseChunk expands them.
    if (m_HasIndices && topology == kPrimitiveQuads && !DeviceHasNativeQuads())
    {
        m_QuadIndices.resize_uninitialized(indexCount);
        if (outIndices)
            *outIndices = m_QuadIndices.data();
        // With 0 bytes the index buffer stays unmapped until ReleaseChunk knows how many quads
        // were written.
        indexBytes = 0;
    }
    // The product is taken in 64 bits: 65536 vertices of 65536 bytes would wrap to 0 in 32 bits
    // and pass as a tiny chunk.
    const uint64_t vertexBytes = uint64_t(vertexCount) * stride;
    if (vertexBytes > 0xFFFFFFFFu || !Reserve(uint32_t(vertexBytes), stride, indexBytes))
        return false;
    void* vb = m_Device.BeginWriteVertices(m_VertexBuffer, m_VertexWritePos, uint32_t(vertexBytes));
    if (!vb)
        return false;
    *outVertices = vb;
    if (indexBytes > 0)
    {
        void* ib = m_Device.BeginWriteIndices(m_IndexBuffer, m_IndexWritePos, indexBytes);
        if (!ib)
        {
            // The vertices are already mapped at this point, so they are unmapped with 0 bytes
            // written before giving up.
            m_Device.EndWriteVertices(m_VertexBuffer, 0);
            return false;
        }
        if (outIndices)
            *outIndices = static_cast<uint16_t*>(ib);
    }
    m_ChunkOpen = true;
    return true;
}

// The counts may be smaller than those asked for in GetChunk; the write positions advance only by
// what was written.
void GenericDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    m_ChunkOpen = false;
    m_VertexCount = verticesWritten;
    m_IndexCount = indicesWritten;
    m_Device.EndWriteVertices(m_VertexBuffer, verticesWritten * m_Stride);
    // The start is kept before the position moves on, as DrawChunk needs the place where this
    // chunk began.
    m_ChunkVertexStart = m_VertexWritePos;
    m_VertexWritePos += verticesWritten * m_Stride;

    if (m_Topology == kPrimitiveQuads && !DeviceHasNativeQuads())
    {
        const uint32_t n = m_HasIndices ? m_IndexCount : m_VertexCount;
        if (n > 0)
        {
            // Corners that do not fill a quad are dropped: 6 vertices give 1 quad. Each quad takes
            // two triangles of three 2-byte indices, hence 12 bytes.
            const uint32_t quads = n / 4;
            const uint32_t bytes = 12 * quads;
            uint16_t* out = nullptr;
            if (quads > 0 && Reserve(0, 0, bytes))
                out = static_cast<uint16_t*>(m_Device.BeginWriteIndices(m_IndexBuffer, m_IndexWritePos, bytes));
            if (!out)
            {
                // With no whole quad or no room for the indices, zero counts make DrawChunk skip
                // the chunk.
                m_VertexCount = m_IndexCount = 0;
            }
            else
            {
                const uint16_t* t = m_QuadIndices.data();
                const bool indexed = m_HasIndices;
                for (uint32_t k = 0; k < quads; ++k)
                {
                    // Corners are numbered from the chunk's own first vertex. Without indices,
                    // quad 1 has corners 4 to 7 and gives 4, 5, 6, 4, 6, 7.
                    const uint32_t a = indexed ? t[4 * k] : 4 * k, b = indexed ? t[4 * k + 1] : 4 * k + 1,
                                   c = indexed ? t[4 * k + 2] : 4 * k + 2, d = indexed ? t[4 * k + 3] : 4 * k + 3;
                    uint16_t* q = out + 6 * k;
                    q[0] = uint16_t(a);
                    q[1] = uint16_t(b);
                    q[2] = uint16_t(c);
                    q[3] = uint16_t(a);
                    q[4] = uint16_t(c);
                    q[5] = uint16_t(d);
                }
                // From here on the chunk is an ordinary indexed triangle list, so DrawChunk needs
                // no case for quads.
                m_Topology = kPrimitiveTriangles;
                m_HasIndices = true;
                m_IndexCount = 6 * quads;
                m_Device.EndWriteIndices(m_IndexBuffer, bytes);
                m_ChunkIndexStart = m_IndexWritePos;
                m_IndexWritePos += bytes;
            }
        }
        m_QuadIndices.clear();
        return;
    }
    if (m_HasIndices)
    {
        m_Device.EndWriteIndices(m_IndexBuffer, 2 * indicesWritten);
        m_ChunkIndexStart = m_IndexWritePos;
        m_IndexWritePos += 2 * indicesWritten;
    }
}

void GenericDynamicVBO::DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration)
{
    // The stride test also guards the divisions below.
    if ((m_HasIndices && m_IndexCount == 0) || m_VertexCount == 0 || m_Stride == 0)
        return;
    VertexStreamSource stream = {m_VertexBuffer, m_Stride};
    DrawBuffersRange range = {};
    range.topology = m_Topology;
    range.vertexCount = m_VertexCount;
    if (m_HasIndices)
    {
        range.firstIndexByte = m_ChunkIndexStart;
        range.indexCount = m_IndexCount;
        // Indices count from the chunk's first vertex, so the base shifts them: a start of 32
        // bytes with stride 16 gives base vertex 2.
        range.baseVertex = m_ChunkVertexStart / m_Stride;
    }
    else
    {
        range.firstVertex = m_ChunkVertexStart / m_Stride;
    }
    m_Device.DrawBuffers(m_HasIndices ? m_IndexBuffer : nullptr, &stream, 1, &range, 1, declaration, bindings);
}
