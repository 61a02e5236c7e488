// ThreadedDynamicVBO: the client's streaming vertex buffer. Chunks are staged in main-thread
// memory and travel through the command stream at release; the worker copies them into the real
// device's dynamic buffer and draws them there.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& device) : m_Device(device) {}

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  uint16_t** outIndices) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration) override;

    bool HasChunkToDraw() const { return m_HasChunkToDraw; }

private:
    GfxDeviceClient& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_Stride = 0;
    int32_t m_Topology = 0;
    bool m_HasChunkToDraw = false;
};
