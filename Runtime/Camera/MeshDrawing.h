// The lowest drawing routines above the device: one sub-mesh of a mesh with the current pass,
// a mesh drawn at once with its own matrix, and the checked procedural draws.
#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

class Mesh;
struct MeshDrawBuffers;

// The sub-mesh index is clamped to the last sub-mesh (unsigned: -1 also picks the last).
void DrawMeshBuffers(const MeshDrawBuffers& buffers, const Mesh& mesh, const ShaderChannelBindings& channels,
                     int subMeshIndex);
void DrawMeshRaw(const ShaderChannelBindings& channels, Mesh& mesh, int subMeshIndex);
// -1 draws every sub-mesh; the view of the camera being rendered is loaded, and view and world
// matrices are restored afterwards.
void DrawMeshNow(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                 int transformType = 1);
