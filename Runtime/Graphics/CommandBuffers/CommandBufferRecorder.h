// Appends commands to a rendering command buffer in the stream layout its executor reads:
// a uint32 id at a 4-byte boundary, then the payload at its own boundary. Objects are written
// as instance identifiers and resolved when the buffer runs.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class RenderingCommandBuffer;
class ShaderPropertyBlock;

// What a command draws into or reads: a built-in texture of the camera (1 the active target, 2
// the camera's target, 3 to 14 the render loop's), a temporary by name id, or a texture.
struct CommandBufferTarget
{
    int32_t textureID = 0;
    int32_t builtinType = 0;
    int32_t nameID = -1;

    static CommandBufferTarget Builtin(int type) { return {0, type, -1}; }
    static CommandBufferTarget Temporary(int nameID) { return {0, 0, nameID}; }
    static CommandBufferTarget Texture(int32_t textureID) { return {textureID, 0, -1}; }
};

class CommandBufferRecorder
{
public:
    explicit CommandBufferRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // pass -1 draws every pass of the material.
    void DrawRenderer(int32_t rendererID, int32_t materialID, int subMeshIndex = 0, int pass = -1);
    void DrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int subMeshIndex = 0, int pass = -1,
                  const ShaderPropertyBlock* properties = nullptr);
    void DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology, int vertexCount,
                        int instanceCount = 1, const ShaderPropertyBlock* properties = nullptr);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology,
                                int32_t argumentBuffer, uint32_t argumentOffset,
                                const ShaderPropertyBlock* properties = nullptr);
    void SetRenderTarget(const CommandBufferTarget& target);
    // colorCount of the colours (at most 8) with one depth target.
    void SetRenderTarget(int colorCount, const CommandBufferTarget* colors, const CommandBufferTarget& depth);
    // materialID 0 copies plainly.
    void Blit(const CommandBufferTarget& source, const CommandBufferTarget& destination, int32_t materialID = 0,
              int pass = -1);
    // flags: the device's clear bits (1 colour, 2 depth, 4 stencil).
    void ClearRenderTarget(uint32_t flags, const float color[4], float depth = 1.0f, uint32_t stencil = 0);
    // A width or height below 1 divides the current camera's pixel size by its absolute value.
    void GetTemporaryRT(int nameID, int width, int height, int depthBits = 0, int filterMode = 1,
                        int colorFormat = 0, int readWrite = 0, int antiAliasing = 1);
    void ReleaseTemporaryRT(int nameID);
    void SetGlobalFloat(int nameID, float value);
    void SetGlobalVector(int nameID, const float value[4]);
    void SetGlobalMatrix(int nameID, const Matrix4x4f& value);
    void SetGlobalTexture(int nameID, const CommandBufferTarget& texture);

private:
    // Aligns, writes the id, aligns for the payload and returns where the payload starts.
    uint8_t* Begin(uint32_t command, uint32_t extraBytes = 0);
    // Writes the entry and float counts at counts and the block itself at block.
    static void WriteBlock(uint8_t* counts, uint8_t* block, const ShaderPropertyBlock* properties);
    static uint32_t BlockBytes(const ShaderPropertyBlock* properties);

    RenderingCommandBuffer& m_Buffer;
};
