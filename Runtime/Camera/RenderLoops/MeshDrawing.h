// The lowest drawing routines above the device: one sub-mesh of a mesh with the current pass,
// a mesh drawn at once with its own matrix, and the checked procedural draws.
#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Mesh;
struct MeshDrawBuffers;

// The sub-mesh index is clamped to the last sub-mesh (unsigned: -1 also picks the last).
void DrawMeshBuffers(const MeshDrawBuffers& buffers, const Mesh& mesh, const ShaderChannelBindings& channels,
                     int subMeshIndex);
void DrawMeshRaw(const ShaderChannelBindings& channels, Mesh& mesh, int subMeshIndex,
                 const Mesh* additionalStreams = nullptr);
// -1 draws every sub-mesh; the view of the camera being rendered is loaded, and view and world
// matrices are restored afterwards.
void DrawMeshNow(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                 int transformType = 1);
// No device of ours needs the copy through the dynamic vertex buffer: sub-mesh 0 is drawn directly.
void DrawMeshThroughDynamicVBO(const ShaderChannelBindings& channels, Mesh& mesh, uint32_t channelMask);
// Both log and draw nothing when the device cannot do the draw.
void DrawProceduralChecked(int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirectChecked(int topology, ComputeBufferID argumentBuffer, uint32_t argumentOffset);
