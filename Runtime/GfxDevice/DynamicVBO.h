// DynamicVBO: the device's streaming vertex buffer: callers take a chunk, write into it, release
// it and draw it. Devices make their own kind through CreateDynamicVBO.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

class VertexDeclaration;

class DynamicVBO
{
public:
    virtual ~DynamicVBO() {}
    // False when vertexCount is 0 or the buffers cannot be mapped; nothing is mapped then.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology,
                          void** outVertices, uint16_t** outIndices) = 0;
    virtual void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) = 0;
    // Draws the last released chunk; nothing when it was empty.
    virtual void DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration) = 0;
};

class GfxDevice;
// The device's dynamic vertex buffer, made with CreateDynamicVBO on first use (null when the device gives none).
DynamicVBO* GetDynamicVBO(GfxDevice& device);
