/*
 * Sends mesh and procedural geometry to the current graphics device. DrawMeshNow loads the
 * matrices and calls DrawMeshRaw, which asks the mesh for its buffers and passes them to
 * DrawMeshBuffers, where one index range goes to the device. The procedural draws bypass meshes:
 * they check the capabilities, draw without vertex buffers and update the frame statistics
 * themselves. With no device set, nothing is drawn and nothing is logged.
 */
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void DrawMeshBuffers(const MeshDrawBuffers& buffers, const Mesh& mesh, const ShaderChannelBindings& channels,
                     int subMeshIndex)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    int count = mesh.GetSubMeshCount();
    // An empty mesh must not compute count - 1, which would wrap to a huge unsigned value. With 3
    // sub-meshes last is 2, so index 1 stays 1 and index 7 becomes 2.
    uint32_t last = count > 0 ? (uint32_t)(count - 1) : 0u;
    uint32_t index = (uint32_t)subMeshIndex > last ? last : (uint32_t)subMeshIndex;
    if (count == 0)
        return;
    // Patch programs take quads as four-vertex patches and strips as triangles; ordinary draws take
    // quads as triangles and strips as they are.
    const bool patches = device->IsShaderActive(kShaderHull) || device->IsShaderActive(kShaderDomain);
    DrawBuffersRange range = mesh.GetSubMesh((int)index, patches).AsDrawRange();
    // An empty sub-mesh ends here, so the device does not receive a draw of zero indices.
    if (range.indexCount == 0)
        return;
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                        buffers.vertexDeclaration, channels);
}

void DrawMeshRaw(const ShaderChannelBindings& channels, Mesh& mesh, int subMeshIndex, const Mesh* additionalStreams)
{
    MeshDrawBuffers buffers;
    buffers.Clear();
    // When the mesh cannot supply buffers for the channels the shader reads, the draw is dropped
    // without a message.
    if (mesh.GetDrawBuffers(buffers, channels.sourceMask, additionalStreams, 0))
        DrawMeshBuffers(buffers, mesh, channels, subMeshIndex);
}

void DrawMeshNow(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                 int transformType)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // Both matrices are copied before either is replaced, since the device holds just the current
    // ones.
    Matrix4x4f savedView = device->GetViewMatrix();
    Matrix4x4f savedWorld = device->GetWorldMatrix();
    CameraRegistry* registry = FindCameraRegistry();
    if (Camera* camera = registry ? registry->GetCurrentCamera() : nullptr)
        device->SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    device->SetWorldMatrixAndType(matrix.GetPtr(), transformType);
    // -1 has to be caught here: passed on, it would be clamped to the last sub-mesh instead of
    // drawing them all.
    if (subMeshIndex == -1)
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshRaw(channels, mesh, i);
    else
        DrawMeshRaw(channels, mesh, subMeshIndex);
    device->SetViewMatrix(savedView.GetPtr());
    device->SetWorldMatrix(savedWorld.GetPtr());
}

void DrawMeshThroughDynamicVBO(const ShaderChannelBindings& channels, Mesh& mesh, uint32_t /*channelMask*/)
{
    DrawMeshRaw(channels, mesh, 0);
}

void DrawProceduralChecked(int topology, int vertexCount, int instanceCount)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // A count of 1 passes without the capability, because it is an ordinary draw.
    if (instanceCount > 1 && !GetGfxCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device->DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats& stats = device->GetFrameStats();
    // Counts of any size from a script or a command stream: the totals saturate, never wrap.
    const int64_t drawn = int64_t(vertexCount) * int64_t(instanceCount);
    // The sum is made in 64 bits and then capped: a total of 2147483000 plus 1000 stays at
    // 2147483647. A negative product adds 0.
    auto add = [drawn](int32_t& total) {
        total = int32_t(std::min<int64_t>(int64_t(total) + std::max<int64_t>(drawn, 0), INT32_MAX));
    };
    ++stats.drawCalls;
    ++stats.drawRanges;
    add(stats.primitives);
    add(stats.triangles);
    add(stats.vertices);
}

void DrawProceduralIndirectChecked(int topology, ComputeBufferID argumentBuffer, uint32_t argumentOffset)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const GfxCaps& caps = GetGfxCaps();
    if (!caps.hasInstancing || !caps.hasIndirectDraw)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentBuffer == ComputeBufferID())
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    device->DrawNullGeometryIndirect(topology, argumentBuffer, argumentOffset);
    GfxDeviceStats& stats = device->GetFrameStats();
    ++stats.drawCalls;
    ++stats.drawRanges;
    // The real counts sit in the argument buffer and are not known here, so these totals grow by
    // one per call.
    ++stats.primitives;
    ++stats.triangles;
    ++stats.vertices;
}
