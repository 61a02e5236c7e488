// Draw-and-read-back test of mesh device buffers on the headless OpenGL ES device (Mesa).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"

namespace
{
// Draws meshes in white over black on a real OpenGL ES context and reads single pixels back, which
// shows that vertex data, indices and draw ranges fit together on the device. DrawMesh binds the
// program and the mesh's buffers and issues one draw of sub-mesh 0. The program passes x and y
// straight through, so positions are clip coordinates and the four corners fill the 32 by 32
// target.
const char* kWhiteProgram = "#ifdef VERTEX\n"
                            "attribute vec4 _glesVertex;\n"
                            "void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "void main() { gl_FragColor = vec4(1.0); }\n"
                            "#endif\n";

void DrawMesh(GfxDeviceGLES& device, Mesh& mesh, GlslGpuProgramGLES* program, const GpuProgramCreationOutput& output)
{
    // The extra 16 bytes keep the block from being empty when the program has no parameters.
    std::vector<uint8_t> values((size_t)output.parameters->GetValuesSize() + 16, 0);
    GpuProgram* programs[kShaderStageCount] = {program};
    const GpuProgramParameters* params[kShaderStageCount] = {output.parameters};
    const uint8_t* streams[kShaderStageCount] = {values.data()};
    device.SetShadersThreadable(programs, params, streams);
    // Culling is off, so the winding of the triangles does not affect the result.
    device.SetRasterState(device.CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
    MeshDrawBuffers buffers;
    // A failed ASSERT leaves only this function; the calling test goes on to its pixel checks.
    ASSERT_TRUE(mesh.GetDrawBuffers(buffers, kChannelMaskVertex, nullptr, 0));
    // Passing false swaps quads for their triangle form, which was uploaded by the GetDrawBuffers
    // call above.
    const DrawBuffersRange range = mesh.GetSubMesh(0, false).AsDrawRange();
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                       *output.channels);
}

TEST(MeshGLES, DrawnMeshReadsBackItsTriangles)
{
    GLESTestDevice gles(32, 32);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    GpuProgramCreationOutput output;
    // Declared after the device, so it is destroyed first, while the context still exists.
    std::unique_ptr<GlslGpuProgramGLES> program(
        static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kWhiteProgram, output)));
    ASSERT_NE(program, nullptr);

    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(corners, 4);
    const int32_t lowerLeft[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(lowerLeft, 3, 0, kPrimitiveTriangles));

    const float black[4] = {0, 0, 0, 1};
    gles->BeginFrame();
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    DrawMesh(gles.Device(), *mesh, program.get(), output);
    // The triangle covers the half where x + y is below 0. Pixel 4 has its centre at 4.5 / 16 - 1,
    // about -0.72 on both axes, so it is inside; pixel 28 lies at about 0.78 and keeps the clear
    // colour.
    EXPECT_EQ(gles.ReadPixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(gles.ReadPixel(28, 28), 0x000000FFu);

    // A quad sub-mesh draws through the triangle form uploaded beside its indices.
    const int32_t quad[4] = {0, 1, 3, 2};
    ASSERT_TRUE(mesh->SetTriangles(quad, 4, 0, kPrimitiveQuads));
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    DrawMesh(gles.Device(), *mesh, program.get(), output);
    EXPECT_EQ(gles.ReadPixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(gles.ReadPixel(28, 28), 0xFFFFFFFFu);
    gles->EndFrame();
    // A second mesh drawn quads-first.
    Mesh* second = Object::Produce<Mesh>();
    // This mesh never held plain triangles, so its first upload already has to include the
    // triangle form.
    second->SetVertices(corners, 4);
    ASSERT_TRUE(second->SetTriangles(quad, 4, 0, kPrimitiveQuads));
    gles->BeginFrame();
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    DrawMesh(gles.Device(), *second, program.get(), output);
    EXPECT_EQ(gles.ReadPixel(28, 28), 0xFFFFFFFFu) << "quads first";
    gles->EndFrame();
    DeleteObject(second);
    // Runs while the device is alive; it goes away when the test returns.
    InvalidateMeshVertexDeclarations();
    DeleteObject(mesh);
}
} // namespace
