// Renderers: the vertex writers of dynamic batching: mesh vertices of any interleaved layout
// transformed into world space, and sprite vertices expanded into device vertices with a tint.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

enum { kTransformVerticesInverseTransposeNormals = 0x10 };

// Writes vertexCount output vertices: position, [normal], [extra words], [tangent].
void TransformVertices(uint8_t* destination, const Matrix4x4f& m, uint32_t vertexCount, const uint8_t* source,
                       int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* extra,
                       uint32_t extraStride, uint32_t extraBytes, uint32_t flags);

// One device vertex per sprite vertex (position and uv, 20 bytes) in [source, source + bytes):
// 24 bytes (position, colour, uv), 36 with a normal, 52 with normal and tangent.
void TransformSpriteVertices(uint8_t* destination, const Matrix4x4f& m, size_t sourceBytes, const uint8_t* source,
                             uint32_t color, bool wantNormal, bool wantTangent);
// Bytes per vertex TransformSpriteVertices writes.
inline uint32_t SpriteVertexStride(bool wantNormal, bool wantTangent)
{
    return wantNormal ? (wantTangent ? 52u : 36u) : 24u;
}
