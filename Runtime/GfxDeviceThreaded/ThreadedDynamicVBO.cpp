/*
 * Carries vertices and indices written by the caller to the real device's DynamicVBO. GetChunk
 * hands out memory, ReleaseChunk sends what was written and DrawChunk draws it, in that order.
 * When the device is not serializing, the calls go straight to the real object; otherwise the data
 * waits in local vectors until ReleaseChunk copies it into the stream, and m_HasChunkToDraw tells
 * DrawChunk whether anything was sent.
 */
#include "Runtime/GfxDeviceThreaded/ThreadedDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology,
                                  void** outVertices, uint16_t** outIndices)
{
    if (!m_Device.IsSerializing())
    {
        GfxDevice* real = m_Device.GetRealDevice();
        DynamicVBO* vbo = real ? GetDynamicVBO(*real) : nullptr;
        return vbo && vbo->GetChunk(stride, vertexCount, indexCount, topology, outVertices, outIndices);
    }
    m_Stride = stride;
    m_Topology = topology;
    m_Vertices.resize((size_t)stride * vertexCount);
    *outVertices = m_Vertices.data();
    // Cleared even if no indices are wanted, because ReleaseChunk takes a non-empty vector as the
    // sign that they were asked for.
    m_Indices.clear();
    if (indexCount)
    {
        m_Indices.resize(indexCount);
        if (outIndices)
            *outIndices = m_Indices.data();
    }
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_Device.IsSerializing())
    {
        GfxDevice* real = m_Device.GetRealDevice();
        if (DynamicVBO* vbo = real ? GetDynamicVBO(*real) : nullptr)
            vbo->ReleaseChunk(verticesWritten, indicesWritten);
        return;
    }
    const bool asked = !m_Indices.empty();
    // A chunk with 6 indices asked for and 0 written is dropped, as is one claiming more than was
    // reserved.
    if (verticesWritten == 0 || (asked && indicesWritten == 0) || verticesWritten * (size_t)m_Stride > m_Vertices.size() ||
        indicesWritten > m_Indices.size())
        m_HasChunkToDraw = false;
    else
    {
        m_HasChunkToDraw = true;
        m_Device.Write<kGfxCmdDynamicVBOReleaseChunk>(GfxCmdChunk{m_Stride, verticesWritten, indicesWritten, (uint32_t)m_Topology});
        SharedStreamBuffer& s = m_Device.GetCurrentStream();
        s.WriteStreamingData(m_Vertices.data(), verticesWritten * m_Stride, 4, kGfxStreamChunkSize);
        if (indicesWritten)
            s.WriteStreamingData(m_Indices.data(), indicesWritten * 2u, 4, kGfxStreamChunkSize);
        s.WriteSubmitData();
    }
    // Swapping with an empty vector frees the memory, which clear would keep. Pointers from
    // GetChunk end here.
    std::vector<uint8_t>().swap(m_Vertices);
    std::vector<uint16_t>().swap(m_Indices);
}

void ThreadedDynamicVBO::DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration)
{
    if (!m_Device.IsSerializing())
    {
        GfxDevice* real = m_Device.GetRealDevice();
        if (DynamicVBO* vbo = real ? GetDynamicVBO(*real) : nullptr)
            vbo->DrawChunk(bindings, RealOf(declaration));
        return;
    }
    if (!m_HasChunkToDraw)
        return;
    m_Device.BeforeDrawCall();
    m_Device.Write<kGfxCmdDynamicVBODrawChunk>(GfxCmdDrawChunk{bindings, 0, declaration});
}
