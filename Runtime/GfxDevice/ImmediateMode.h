// Immediate-mode drawing state: the vertex being built and the chunk being filled.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "immediate vertices are 88 bytes");

enum { kImmediateMaxVertices = 768, kImmediateQuadIndexCount = 1152 };

struct ImmediateModeData
{
    explicit ImmediateModeData(GfxDevice& device, bool useDynamicVBO);
    ~ImmediateModeData();
    void ResetCurrentVertex();
    // The immediate vertex layout for the channels in sourceMask.
    VertexChannelLayout GetChannelLayout(uint32_t sourceMask) const;

    GfxDevice& device;
    ShaderChannelBindings bindings;
    ShaderChannelBindings defaultBindings;
    VertexBuffer* vertexBuffer;
    IndexBuffer* quadIndexBuffer;
    ImmediateVertexData* writePointer;
    ImmediateVertexData current;
    ImmediateVertexData saved;
    int32_t topology;
    int32_t vertexCount;
    bool useDynamicVBO;
};
