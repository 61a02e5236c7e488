// Test support: a textured quad drawn through DrawBuffers with a GLSL program and a 2x2 texture
// (red, green / blue, white from the bottom left), for draw-and-read-back tests. Header only.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"

// A textured quad in clip space: position xy, uv.
inline const char* kTexturedProgram =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "varying vec2 uv;\n"
    "void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision mediump float;\n"
    "uniform sampler2D _MainTex;\n"
    "uniform vec4 _Tint;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Tint; }\n"
    "#endif\n";

// Tightly packed, 16 bytes a vertex: x and y at byte 0, u and v at byte 8. The channel offsets in
// the TexturedQuad constructor and the stride in Draw depend on this layout.
struct QuadVertex
{
    float x, y, u, v;
};

// Draws a full-target quad of a 2x2 texture (red, green / blue, white) through DrawBuffers.
struct TexturedQuad
{
    explicit TexturedQuad(GfxDeviceGLES& device) : device(device)
    {
        program.reset(static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kTexturedProgram, output)));
        // Rows run from v = 0 upwards, so red lies at uv (0, 0), green to its right, blue above
        // red and white above green.
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, 4, 1, 0, 0, 0);
        GLTextureSettings point;
        point.filterMode = 0;
        point.wrapMode = 1;
        device.SetTextureParams(texture, kTexDim2D, point, 0);
        const QuadVertex quad[4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
        vb = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(vb, 0, 0, sizeof(quad), quad, 0);
        // Both triangles share the diagonal from corner 1 to corner 2 and run counterclockwise in
        // clip space.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        ib = device.CreateIndexBuffer();
        device.UpdateIndexBuffer(ib, 0, 0, sizeof(indices), indices, 0);
        VertexChannelLayout layout = {};
        // Two floats are enough for each channel, because the vertex shader reads just xy of both
        // attributes.
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 2};
        layout.channels[kShaderChannelTexCoord0] = {0, 8, kChannelFormatFloat, 2};
        declaration = device.GetVertexDeclaration(layout);
    }
    // Deletes through the device reference, so the quad must be destroyed before its device.
    ~TexturedQuad()
    {
        device.DeleteVertexBuffer(vb);
        device.DeleteIndexBuffer(ib);
        device.DeleteTexture(texture);
    }
    // Values stream: value parameters (16 bytes each, in list order), then the texture bindings.
    std::vector<uint8_t> Values(const float tint[4])
    {
        GpuProgramParameters& p = *output.parameters;
        std::vector<uint8_t> values((size_t)p.GetValuesSize() + 64, 0);
        uint8_t* at = values.data();
        for (const ValueParameter& v : p.GetValueParams())
        {
            (void)v;
            // Each value parameter gets the tint, whatever its name. That fits because _Tint, a
            // vec4 of 16 bytes, is the program's one uniform besides the sampler.
            memcpy(at, tint, 16);
            at += 16;
        }
        for (size_t i = 0; i < p.GetTextureParams().size(); ++i)
        {
            TextureBinding binding = {texture, kTexDim2D, 0.0f};
            // Copied as bytes, since the write position in the stream need not be aligned for a
            // TextureBinding.
            memcpy(at, &binding, sizeof(binding));
            at += sizeof(binding);
        }
        return values;
    }
    // A null tint draws with white, which leaves the texels as they are. Culling is switched off
    // and stays off afterwards; the render target, blend and depth state are the caller's.
    void Draw(const float tint[4] = nullptr)
    {
        device.SetRasterState(device.CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
        static const float white[4] = {1, 1, 1, 1};
        std::vector<uint8_t> values = Values(tint ? tint : white);
        // One program text holds both the vertex and the fragment part, so the first slot is
        // filled and the others stay null.
        GpuProgram* programs[kShaderStageCount] = {program.get()};
        const GpuProgramParameters* params[kShaderStageCount] = {output.parameters};
        const uint8_t* streams[kShaderStageCount] = {values.data()};
        device.SetShadersThreadable(programs, params, streams);
        VertexStreamSource stream = {vb, sizeof(QuadVertex)};
        // 6 indices over 4 vertices, matching the arrays uploaded in the constructor.
        DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
        device.DrawBuffers(ib, &stream, 1, &range, 1, declaration, *output.channels);
    }
    GfxDeviceGLES& device;
    // Declared before program, so it is destroyed after it. Values and Draw read its parameters
    // and channels on each call.
    GpuProgramCreationOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    TextureID texture;
    VertexBuffer* vb;
    IndexBuffer* ib;
    VertexDeclaration* declaration;
};
