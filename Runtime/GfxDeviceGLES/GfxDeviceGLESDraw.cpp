// The OpenGL ES device: vertex attributes of a draw, the draw calls and the dynamic vertex buffer.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLESInternal.h"

// Turns shader channel bindings and vertex streams into OpenGL ES attribute pointers, then issues
// array or indexed draws. DrawBuffers sets the attributes once, runs BeforeDrawCall, and then
// issues one GL draw per range, updating the statistics as it goes. The dynamic vertex buffer
// takes the same path: its data is filled in CPU memory, uploaded on release and drawn as a single
// range through DrawBuffers. DrawNullGeometry skips the attribute setup and the statistics.
void GfxDeviceGLES::SetVertexAttributes(const ShaderChannelBindings& bindings, const VertexDeclarationGLES& decl,
                                        const VertexStreamSource* streams, int streamCount,
                                        uint32_t defaultVertexCount)
{
    // One bit per attribute location that received a pointer; the final loop disables locations
    // whose bit is clear. Locations must stay below 32 to fit.
    uint32_t bound = 0;
    const int maxAttributes = m_GL.caps.maxVertexAttributes;
    for (int input = 0; input < kVertexCompCount; ++input)
    {
        const uint8_t channelIndex = bindings.sourceOfTarget[input];
        if (channelIndex == 0xFF || channelIndex >= kShaderChannelCount)
            continue;
        const ChannelInfo& channel = decl.layout.channels[channelIndex];
        if (channel.dimension == 0)
            continue;
        const int stream = channel.stream;
        // The stream index one past the caller's streams selects the default stream. With
        // streamCount 2, streams 0 and 1 come from the caller, 2 is the default and 3 is skipped.
        // A defaultVertexCount of 0 turns the default off.
        if (stream > streamCount || (stream == streamCount && defaultVertexCount == 0))
            continue;
        VertexStreamSource source;
        if (stream == streamCount)
            GetDefaultVertexStream(*this, channelIndex == 1 || channelIndex == 7 ? 1 : 0, defaultVertexCount, source);
        else
            source = streams[stream];
        if (!source.buffer)
            continue;
        const uint32_t buffer = static_cast<VertexBufferGLES*>(source.buffer)->gl.GetName();
        const int format = channel.format <= 4 ? channel.format : 0;
        // Colour channels pass 4 components whatever dimension the layout declares.
        const int components = format == kChannelFormatColor ? 4 : channel.dimension;
        int location, kind;
        if (input == 3)
        {
            PrintConsole("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (input <= 2)
        {
            location = input;
            kind = input == 1 ? 1 : 0;
        }
        else if (input <= 11)
        {
            // Input 3 has no location, so later inputs move down by one: 4 becomes 3 and 11
            // becomes 10.
            location = input - 1;
            kind = 0;
        }
        else
        {
            location = input - 12;
            kind = 1;
        }
        if (location >= maxAttributes)
        {
            PrintConsole("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        if (format == 4)
            kind = 2;
        bound |= 1u << location;
        SetVertexAttribPointer(location, buffer, kind, components, format, source.stride, channel.offset);
    }
    // Clears arrays left enabled by an earlier draw. The loop starts at 1, so location 0 is left
    // as it is even when nothing was bound to it.
    for (int location = 1; location < maxAttributes; ++location)
        if (!(bound & (1u << location)))
            DisableVertexAttribute(location);
}

void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ShaderChannelBindings& bindings)
{
    if (!declaration)
        return;
    // The attributes are set once for all ranges, so the default stream is sized for the largest
    // one: ranges of 4, 24 and 8 vertices request 24.
    uint32_t maxVertices = 0;
    for (int i = 0; i < rangeCount; ++i)
        maxVertices = ranges[i].vertexCount > maxVertices ? ranges[i].vertexCount : maxVertices;
    SetVertexAttributes(bindings, *static_cast<VertexDeclarationGLES*>(declaration), streams, streamCount, maxVertices);
    m_VertexHasColor = bindings.sourceOfTarget[kVertexCompColor] == kShaderChannelColor;
    BeforeDrawCall();
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        uint32_t n;
        if (indexBuffer)
        {
            // The comparison has to precede the bind below, while the state still describes the
            // previously bound index buffer.
            if (m_GL.State().buffer[0] != static_cast<IndexBufferGLES*>(indexBuffer)->gl.GetName())
                m_TransformDirty = kAllTransformsDirty;
            m_GL.BindElementArrayBuffer(static_cast<IndexBufferGLES*>(indexBuffer)->gl.GetName());
            m_GL.DrawElements(r.topology, r.firstIndexByte, r.indexCount, 0, r.reserved);
            n = r.indexCount;
        }
        else
        {
            m_GL.DrawArrays(r.topology, r.firstVertex, r.vertexCount, r.reserved);
            n = r.vertexCount;
        }
        // Primitives follow the index count in an indexed draw, while the vertex statistic follows
        // vertexCount: a quad with 4 vertices and 6 indices counts primitives from 6 but adds 4
        // vertices.
        const int primitives = CountPrimitives(r.topology, int(n));
        ++m_Stats.drawCalls;
        m_Stats.triangles += primitives;
        m_Stats.primitives += primitives;
        m_Stats.vertices += (int32_t)r.vertexCount;
        // Three ranges add three draw calls but one batch.
        if (i == 0)
            ++m_Stats.batches.batches;
    }
    if (indexBuffer)
        static_cast<IndexBufferGLES*>(indexBuffer)->gl.MarkUsed();
    for (int i = 0; i < streamCount; ++i)
        if (streams[i].buffer)
            static_cast<VertexBufferGLES*>(streams[i].buffer)->gl.MarkUsed();
}

// Draws from vertex 0 without touching attribute pointers, so those of the previous draw stay set.
void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    m_GL.DrawArrays(topology, 0, (uint32_t)vertexCount, (uint32_t)instanceCount);
}

// The dynamic vertex buffer: one growing vertex and index buffer, refilled per chunk.
namespace
{
// Call order is GetChunk, write the data, ReleaseChunk, DrawChunk. Until ReleaseChunk runs, the
// counts and GPU buffers still belong to the previous chunk.
class DynamicVBOGLES : public DynamicVBO
{
public:
    explicit DynamicVBOGLES(GfxDeviceGLES& device) : m_Device(device) {}
    ~DynamicVBOGLES() override
    {
        m_Device.DeleteVertexBuffer(m_VB);
        m_Device.DeleteIndexBuffer(m_IB);
    }
    // Hands out pointers into the CPU vectors. They hold until the next GetChunk, whose resize may
    // reallocate. On false, neither the outputs nor the stored state change.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  uint16_t** outIndices) override
    {
        if (vertexCount == 0 || stride == 0)
            return false;
        m_Stride = stride;
        m_Topology = topology;
        m_Vertices.resize((size_t)stride * vertexCount);
        m_Indices.resize(indexCount);
        *outVertices = m_Vertices.data();
        if (outIndices)
            *outIndices = indexCount ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        m_VertexCount = verticesWritten;
        m_IndexCount = indicesWritten;
        // The zero count is already stored, so a later DrawChunk draws nothing.
        if (!verticesWritten)
            return;
        if (!m_VB)
            m_VB = m_Device.CreateVertexBuffer();
        // Uploads what was written, not what was reserved: 4 vertices of stride 24 send 96 bytes,
        // even if 100 were requested.
        m_Device.UpdateVertexBuffer(m_VB, kGfxBufferModeStream, 0, verticesWritten * m_Stride, m_Vertices.data(), 0);
        if (indicesWritten)
        {
            if (!m_IB)
                m_IB = m_Device.CreateIndexBuffer();
            m_Device.UpdateIndexBuffer(m_IB, kGfxBufferModeStream, 0, indicesWritten * 2, m_Indices.data(), 0);
        }
    }
    void DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration) override
    {
        if (!m_VertexCount || !declaration)
            return;
        VertexStreamSource stream = {m_VB, m_Stride};
        int topology = m_Topology;
        uint32_t count = m_IndexCount ? m_IndexCount : m_VertexCount;
        DrawBuffersRange range = {topology, 0, m_IndexCount, 0, 0, m_VertexCount, 1};
        (void)count;
        // m_IB can survive from an earlier indexed chunk, so the index count decides whether it is
        // passed. Nothing is consumed, so a released chunk can be drawn repeatedly.
        m_Device.DrawBuffers(m_IndexCount ? m_IB : nullptr, &stream, 1, &range, 1, declaration, bindings);
    }

private:
    GfxDeviceGLES& m_Device;
    VertexBuffer* m_VB = nullptr;
    IndexBuffer* m_IB = nullptr;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_Stride = 0, m_VertexCount = 0, m_IndexCount = 0;
    int m_Topology = 0;
};
} // namespace

// The caller owns the result and must delete it before this device, because its destructor calls
// back into the device.
DynamicVBO* GfxDeviceGLES::CreateDynamicVBO() { return new DynamicVBOGLES(*this); }
