// GPU skinning's pose buffers: the three ways to hand bone matrices to the skinning program.
#include "Runtime/GfxDeviceGLES/SkinPoseBufferGLES.h"

#include <cstring>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"

// ---------------------------------------------------------------------------------------------
// Uniform array

bool UniformTFMethod::Fits(const GlLayerGLES& gl, uint32_t bones)
{
    return int(bones) < (gl.caps.maxVertexUniformComponents / 4 - 10) / 3;
}

bool UniformTFMethod::Supports(uint32_t bones) const { return Fits(m_GL, bones); }

float* UniformTFMethod::GetWriteBuffer(uint32_t count)
{
    if (m_Values.size() != count)
        m_Values.resize(count);
    return m_Values.data();
}

void UniformTFMethod::Bind(int location)
{
    if (!m_Values.empty())
        GLES_CALL(m_GL, glUniform4fv, location, GLsizei(m_Values.size() / 4), m_Values.data());
}

// ---------------------------------------------------------------------------------------------
// Uniform buffer

bool UniformBufferTFMethod::Fits(const GlLayerGLES& gl, uint32_t bones)
{
    return gl.caps.ffpUsesUniformBuffer && uint32_t(gl.caps.maxUniformBlockSize / 48) >= bones;
}

bool UniformBufferTFMethod::Supports(uint32_t bones) const { return Fits(m_GL, bones); }

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        m_Buffer->Release();
    }
}

float* UniformBufferTFMethod::GetWriteBuffer(uint32_t count)
{
    // A fresh pooled buffer every time, so the GPU may still read the last one; the current one
    // goes back to the pool whether or not a draw still reads it (the pool keeps it from reuse
    // while it is in flight), never lost.
    if (m_Buffer)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        m_Mapped = false;
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    m_Buffer = BufferManagerGLES::Get().AcquireBuffer(count * 4, kDataBufferUniforms);
    if (!m_Buffer)
        return nullptr;
    m_Buffer->EnsureAllocated(count * 4);
    void* p = m_Buffer->Map(0, count * 4, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    m_Mapped = p != nullptr;
    return static_cast<float*>(p);
}

void UniformBufferTFMethod::Upload()
{
    if (m_Buffer && m_Mapped)
        m_Buffer->Unmap();
    m_Mapped = false;
}

void UniformBufferTFMethod::Bind(int)
{
    if (m_Buffer)
    {
        GLES_CALL(m_GL, glBindBufferBase, GL_UNIFORM_BUFFER, 0, m_Buffer->GetName());
        // The indexed bind moves the target's general binding, which the layer caches.
        m_GL.State().buffer[10] = m_Buffer->GetName();
    }
}

void UniformBufferTFMethod::EndDraw()
{
    if (m_Buffer)
        m_Buffer->MarkUsed();
}

// ---------------------------------------------------------------------------------------------
// Texture

TextureTFMethod::TextureTFMethod(GlLayerGLES& gl) : TFMethod(gl, kTexture)
{
    GLES_CALL(m_GL, glGenTextures, 3, m_Textures);
}

TextureTFMethod::~TextureTFMethod()
{
    // Through the layer, so no unit keeps a deleted name in its cache.
    for (uint32_t& name : m_Textures)
        m_GL.DeleteTexture(name);
}

bool TextureTFMethod::Supports(uint32_t bones) const { return uint32_t(m_GL.caps.maxTextureSize) >= bones; }

float* TextureTFMethod::GetWriteBuffer(uint32_t count)
{
    m_Rows = count / 12;
    if (m_Values.size() < count)
        m_Values.resize(count);
    return m_Values.data();
}

void TextureTFMethod::Upload()
{
    if (m_Rows == 0)
        return;
    uint32_t& name = m_Textures[m_Ring];
    if (m_TextureRows[m_Ring] < m_Rows)
    {
        m_GL.DeleteTexture(name);
        GLES_CALL(m_GL, glGenTextures, 1, &name);
        m_GL.BindTextureOnUnit(0, name, 2);
        GLES_CALL(m_GL, glTexImage2D, GL_TEXTURE_2D, 0, GL_RGBA32F, 3, GLsizei(m_Rows), 0, GL_RGBA, GL_FLOAT, nullptr);
        GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLES_CALL(m_GL, glTexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_TextureRows[m_Ring] = m_Rows;
    }
    else
        m_GL.BindTextureOnUnit(0, name, 2);
    GLES_CALL(m_GL, glTexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, 3, GLsizei(m_Rows), GL_RGBA, GL_FLOAT, m_Values.data());
}

void TextureTFMethod::Bind(int)
{
    m_GL.BindTextureOnUnit(0, m_Textures[m_Ring], 2);
    // A sampler object left on the unit by a draw would filter the matrices.
    if (m_GL.caps.hasSamplerObjects)
        m_GL.BindSampler(0, 0);
}

void TextureTFMethod::EndDraw()
{
    m_GL.BindTextureOnUnit(0, 0, 2);
    m_Ring = (m_Ring + 1) % 3;
}

// ---------------------------------------------------------------------------------------------
// The pose buffer

void TransformFeedbackSkinPoseBuffer::Update(GlLayerGLES& gl, const Matrix4x4f* bones, int count)
{
    const uint32_t capacity = SkinPoseCapacity(count);
    if (capacity != m_Capacity && m_Method && !m_Method->Supports(capacity))
    {
        delete m_Method;
        m_Method = nullptr;
    }
    m_Capacity = capacity;
    if (!m_Method)
    {
        if (UniformTFMethod::Fits(gl, capacity))
            m_Method = new UniformTFMethod(gl);
        else if (UniformBufferTFMethod::Fits(gl, capacity))
            m_Method = new UniformBufferTFMethod(gl);
        else
            m_Method = new TextureTFMethod(gl);
    }
    float* out = m_Method->GetWriteBuffer(capacity * 12);
    if (!out)
        return;
    // Unused bones of the capacity stay as they were; the skin never names them.
    for (int b = 0; b < count; ++b)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                out[b * 12 + row * 4 + column] = bones[b].Get(row, column);
    m_Method->Upload();
}
