/*
 * Builds a small shader program, a static quad and four fixed render states once, then draws that
 * quad with whatever texture the caller names. Init has to succeed before Blit does anything, and
 * Init returns at once when the program already exists. Blit hands its states to the device and
 * leaves them set when it returns. Release deletes the GL objects but only drops the state
 * pointers, after which Init can build everything again.
 */
#include "Runtime/GfxDeviceGLES/SurfaceBlitterGLES.h"

#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

namespace
{
// Four corners as x, y, u, v: the vertex shader takes xy as the clip position and zw as the
// texture coordinate. Corner (-1, -1) has uv (0, 0), so the image is not flipped.
const float kQuad[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1};
const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
const char* kVertex = "attribute mediump vec4 vertex;\nvarying mediump vec2 texCoord;\nvoid main()\n{\n"
                      "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw;\n}\n";
const char* kFragment = "varying mediump vec2 texCoord;\nuniform sampler2D tex;\nvoid main()\n{\n"
                        "    gl_FragColor = vec4(texture2D(tex, texCoord).rgb, 1.0);\n}\n";
} // namespace

bool SurfaceBlitterGLES::Init(GfxDeviceGLES& device)
{
    if (m_Program)
        return true;
    GlLayerGLES& gl = device.GetGL();
    uint32_t vertex = gl.CreateShader(0, kVertex);
    uint32_t fragment = gl.CreateShader(4, kFragment);
    m_Program = gl.CreateProgram(vertex, fragment);
    // Attribute locations take effect at link time, so this must precede glLinkProgram. Index 0 is
    // the one Blit feeds.
    GLES_CALL(gl, glBindAttribLocation, m_Program, 0, "vertex");
    GLES_CALL(gl, glLinkProgram, m_Program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    m_SamplerLocation = GLES_CALL(gl, glGetUniformLocation, m_Program, "tex");
    if (m_Program)
    {
        m_VertexBuffer = gl.CreateBuffer(sizeof(kQuad), kQuad, GL_STATIC_DRAW);
        m_IndexBuffer = gl.CreateBuffer(sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    }
    m_Depth = device.CreateDepthState(DepthStateDesc{false, kFuncDisabled});
    m_Stencil = device.CreateStencilState(StencilStateDesc());
    m_Blend = device.CreateBlendState(BlendStateDesc());
    m_Raster = device.CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f});
    return m_Program != 0;
}

void SurfaceBlitterGLES::Release(GfxDeviceGLES& device)
{
    GlLayerGLES& gl = device.GetGL();
    gl.DeleteProgram(m_Program);
    gl.DeleteBuffer(m_VertexBuffer);
    gl.DeleteBuffer(m_IndexBuffer);
    // Init tests m_Program, so a stale name here would make it skip the rebuild.
    m_Program = m_VertexBuffer = m_IndexBuffer = 0;
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_Blend = nullptr;
    m_Raster = nullptr;
}

void SurfaceBlitterGLES::Blit(GfxDeviceGLES& device, TextureID texture)
{
    if (!m_Program || m_Program == kGlNoObject)
        return;
    GlLayerGLES& gl = device.GetGL();
    gl.UseProgram(m_Program);
    device.SetVertexAttribPointer(0, m_VertexBuffer, 0, 4, kChannelFormatFloat, 0, 0);
    gl.BindElementArrayBuffer(m_IndexBuffer);
    const TextureGLES* t = device.FindTexture(texture);
    // An id the device cannot find binds name 0, and the draw still goes ahead.
    gl.BindTextureOnUnit(0, t ? t->name : 0, kTexDim2D);
    GLES_CALL(gl, glUniform1i, m_SamplerLocation, 0);
    device.SetBlendState(m_Blend, 0.0f);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    gl.DrawElements(kPrimitiveTriangles, 0, 6, 0, 1);
    gl.BindElementArrayBuffer(0);
    // The device's program cache no longer matches what GL has bound.
    device.ForgetCurrentProgram();
}
