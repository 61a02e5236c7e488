/*
 * Serialises rendering commands into the byte stream of m_Buffer. Each public method has Begin
 * append a command id and a zeroed payload of fixed size, then fills the fields in order through
 * the Put helpers. Draws that take a property block reserve its bytes in the same Begin call, and
 * WriteBlock copies them in behind the fixed payload. Field order, widths and gaps form the
 * format, so a change here must be matched by whatever reads the stream.
 */
#include "Runtime/Graphics/CommandBuffers/CommandBufferRecorder.h"

#include <cstring>

#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// The alignment must be a power of two for the mask to work: AlignUp(13, 8) is 20 & ~7, which
// gives 16.
size_t AlignUp(size_t position, size_t alignment) { return (position + alignment - 1) & ~(alignment - 1); }

// Copies bytes, so the position need not be aligned for T. The type of the argument sets the width
// written, which is why callers cast to int16_t or int32_t.
template<class T>
uint8_t* Put(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof(T));
    return at + sizeof(T);
}

// Goes field by field rather than copying the struct, so no padding enters the stream.
uint8_t* PutTarget(uint8_t* at, const CommandBufferTarget& t)
{
    at = Put(at, t.textureID);
    at = Put(at, t.builtinType);
    return Put(at, t.nameID);
}

uint8_t* PutMatrix(uint8_t* at, const Matrix4x4f& m)
{
    std::memcpy(at, m.GetPtr(), 64);
    return at + 64;
}
} // namespace

// The returned pointer is good only until the next Begin, whose resize may move the stream. Finish
// one payload before starting another.
uint8_t* CommandBufferRecorder::Begin(uint32_t command, uint32_t extraBytes)
{
    std::vector<uint8_t>& stream = m_Buffer.GetStream();
    const size_t idAt = AlignUp(stream.size(), 4);
    // Alignment applies to offsets in the stream. With 70 bytes present and a payload alignment of
    // 8, the id goes to 72 and the payload to 80.
    const size_t payloadAt = AlignUp(idAt + 4, RenderingCommandPayloadAlignment(command));
    // The zero fill covers alignment gaps and any field a method skips.
    stream.resize(payloadAt + kRenderingCommandPayloadBytes[command] + extraBytes, 0);
    std::memcpy(stream.data() + idAt, &command, 4);
    return stream.data() + payloadAt;
}

// Both the reservation and WriteBlock rely on this result, so the space and the bytes copied
// agree. Two entries and five floats need 2 * kPropertyEntryBytes + 20.
uint32_t CommandBufferRecorder::BlockBytes(const ShaderPropertyBlock* properties)
{
    // The executor reads a block only when both counts are non-zero.
    if (properties == nullptr || properties->GetEntries().size() == 0 || properties->GetValues().size() == 0)
        return 0;
    return uint32_t(properties->GetEntries().size() * kPropertyEntryBytes + properties->GetValues().size() * 4);
}

void CommandBufferRecorder::WriteBlock(uint8_t* counts, uint8_t* block, const ShaderPropertyBlock* properties)
{
    if (BlockBytes(properties) == 0)
    {
        // Both counts become zero even if just one was: three entries without values are stored as
        // 0 and 0, and block is left untouched.
        Put(Put(counts, int32_t(0)), int32_t(0));
        return;
    }
    const size_t entries = properties->GetEntries().size(), floats = properties->GetValues().size();
    Put(Put(counts, int32_t(entries)), int32_t(floats));
    std::memcpy(block, properties->GetEntries().data(), entries * kPropertyEntryBytes);
    std::memcpy(block + entries * kPropertyEntryBytes, properties->GetValues().data(), floats * 4);
}

void CommandBufferRecorder::DrawRenderer(int32_t rendererID, int32_t materialID, int subMeshIndex, int pass)
{
    uint8_t* at = Begin(kCommandDrawRenderer);
    at = Put(at, rendererID);
    at = Put(at, materialID);
    // Submesh and pass are narrowed to 16 bits here, so they must fit: 40000 would be stored as
    // -25536.
    at = Put(at, int16_t(subMeshIndex));
    Put(at, int16_t(pass));
}

void CommandBufferRecorder::DrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int subMeshIndex,
                                     int pass, const ShaderPropertyBlock* properties)
{
    uint8_t* payload = Begin(kCommandDrawMesh, BlockBytes(properties));
    uint8_t* at = PutMatrix(payload, matrix);
    at = Put(at, meshID);
    at = Put(at, materialID);
    at = Put(at, int16_t(subMeshIndex));
    at = Put(at, int16_t(pass));
    // The block starts at the end of the fixed payload, not where the counts end, so its place
    // follows the size table.
    WriteBlock(at, payload + kRenderingCommandPayloadBytes[kCommandDrawMesh], properties);
}

void CommandBufferRecorder::DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology,
                                           int vertexCount, int instanceCount, const ShaderPropertyBlock* properties)
{
    uint8_t* payload = Begin(kCommandDrawProcedural, BlockBytes(properties));
    uint8_t* at = PutMatrix(payload, matrix);
    at = Put(at, materialID);
    // Takes 32 bits here, unlike the 16-bit pass of DrawMesh.
    at = Put(at, int32_t(pass));
    at = Put(at, int32_t(topology));
    at = Put(at, int32_t(vertexCount));
    at = Put(at, int32_t(instanceCount));
    WriteBlock(at, payload + kRenderingCommandPayloadBytes[kCommandDrawProcedural], properties);
}

void CommandBufferRecorder::DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int pass,
                                                   int topology, int32_t argumentBuffer, uint32_t argumentOffset,
                                                   const ShaderPropertyBlock* properties)
{
    uint8_t* payload = Begin(kCommandDrawProceduralIndirect, BlockBytes(properties));
    uint8_t* at = PutMatrix(payload, matrix);
    at = Put(at, materialID);
    at = Put(at, int32_t(pass));
    at = Put(at, int32_t(topology));
    // The matrix and three 32-bit fields end at byte 76; skipping four puts the 64-bit value that
    // follows at 80, a multiple of 8.
    at += 4;
    // The cast through uint32_t stops sign extension: -1 is stored as 0x00000000FFFFFFFF.
    at = Put(at, uint64_t(uint32_t(argumentBuffer)));
    at = Put(at, argumentOffset);
    WriteBlock(at, payload + kRenderingCommandPayloadBytes[kCommandDrawProceduralIndirect], properties);
}

void CommandBufferRecorder::SetRenderTarget(const CommandBufferTarget& target)
{
    PutTarget(Begin(kCommandSetRenderTarget), target);
}

void CommandBufferRecorder::SetRenderTarget(int colorCount, const CommandBufferTarget* colors,
                                            const CommandBufferTarget& depth)
{
    // Clamping protects the fixed array below; targets past the maximum are dropped, and with a
    // count of zero colors is not read.
    if (colorCount < 0)
        colorCount = 0;
    if (colorCount > kCommandBufferMaxColorTargets)
        colorCount = kCommandBufferMaxColorTargets;
    uint8_t* at = Put(Begin(kCommandSetRenderTargetMulti), int32_t(colorCount));
    // All slots are written whatever the count, so the payload size stays constant; unused ones
    // hold a default CommandBufferTarget.
    CommandBufferTarget all[kCommandBufferMaxColorTargets];
    for (int i = 0; i < colorCount; ++i)
        all[i] = colors[i];
    // Colours are stored by field: all texture ids, then all builtin types, then all name ids. The
    // depth target keeps its three fields together.
    for (const CommandBufferTarget& t : all)
        at = Put(at, t.textureID);
    for (const CommandBufferTarget& t : all)
        at = Put(at, t.builtinType);
    for (const CommandBufferTarget& t : all)
        at = Put(at, t.nameID);
    PutTarget(at, depth);
}

void CommandBufferRecorder::Blit(const CommandBufferTarget& source, const CommandBufferTarget& destination,
                                 int32_t materialID, int pass)
{
    uint8_t* at = PutTarget(Begin(kCommandBlit), source);
    at = PutTarget(at, destination);
    at = Put(at, materialID);
    Put(at, int16_t(pass));
}

void CommandBufferRecorder::ClearRenderTarget(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    uint8_t* at = Begin(kCommandClearRenderTarget);
    // The colour comes first in the payload, although flags is the first parameter.
    std::memcpy(at, color, 16);
    at = Put(at + 16, flags);
    at = Put(at, depth);
    Put(at, stencil);
}

void CommandBufferRecorder::GetTemporaryRT(int nameID, int width, int height, int depthBits, int filterMode,
                                           int colorFormat, int readWrite, int antiAliasing)
{
    // The stored order differs from the parameters, with colorFormat ahead of depthBits and
    // filterMode. Arguments (7, 256, 128, 24, 1, 0, 2, 4) are stored as 7, 256, 128, 0, 24, 1, 2,
    // 4.
    const int32_t values[8] = {nameID, width, height, colorFormat, depthBits, filterMode, readWrite, antiAliasing};
    std::memcpy(Begin(kCommandGetTemporaryRT), values, sizeof(values));
}

void CommandBufferRecorder::ReleaseTemporaryRT(int nameID)
{
    Put(Begin(kCommandReleaseTemporaryRT), int32_t(nameID));
}

void CommandBufferRecorder::SetGlobalFloat(int nameID, float value)
{
    // The inner Put writes the id and returns the position four bytes on, where the value goes.
    Put(Put(Begin(kCommandSetGlobalFloat), int32_t(nameID)), value);
}

void CommandBufferRecorder::SetGlobalVector(int nameID, const float value[4])
{
    std::memcpy(Put(Begin(kCommandSetGlobalVector), int32_t(nameID)), value, 16);
}

void CommandBufferRecorder::SetGlobalMatrix(int nameID, const Matrix4x4f& value)
{
    // The matrix begins right after the 4-byte id, with no padding between them.
    PutMatrix(Put(Begin(kCommandSetGlobalMatrix), int32_t(nameID)), value);
}

void CommandBufferRecorder::SetGlobalTexture(int nameID, const CommandBufferTarget& texture)
{
    PutTarget(Put(Begin(kCommandSetGlobalTexture), int32_t(nameID)), texture);
}
