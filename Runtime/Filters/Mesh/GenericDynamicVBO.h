// Meshes: the dynamic vertex buffer that talks to a real device: geometry generated every frame
// is written into chunks of one vertex and one index buffer and drawn from there.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

class GenericDynamicVBO : public DynamicVBO
{
public:
    // Mode 1 or 4: exact-size buffers rewritten from the start; 2: ring buffers discarded when
    // full; anything else: buffers that grow to powers of two and are rewritten from the start.
    GenericDynamicVBO(GfxDevice& device, int mode, uint32_t initialVertexBytes, uint32_t initialIndexBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  uint16_t** outIndices) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration) override;

    VertexBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    uint32_t GetVertexWritePosition() const { return m_VertexWritePos; }

private:
    bool EnsureVertexCapacity(uint32_t bytes);
    bool EnsureIndexCapacity(uint32_t bytes);
    bool Reserve(uint32_t vertexBytes, uint32_t stride, uint32_t indexBytes);
    bool DeviceHasNativeQuads() const;

    GfxDevice& m_Device;
    int m_Mode;
    VertexBuffer* m_VertexBuffer;
    IndexBuffer* m_IndexBuffer;
    uint32_t m_VertexWritePos;
    uint32_t m_IndexWritePos;
    uint32_t m_ChunkVertexStart;
    uint32_t m_ChunkIndexStart;
    uint32_t m_Stride;
    uint32_t m_VertexCount;
    uint32_t m_IndexCount;
    int m_Topology;
    bool m_HasIndices;
    bool m_ChunkOpen;
    dynamic_array<uint16_t> m_QuadIndices;
};
