// The OpenGL ES device: index and vertex buffers, vertex declarations and attribute pointers, and
// GPU skinning's pose buffers.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/SkinPoseBufferGLES.h"

namespace
{
// Index and vertex buffers differ only in their type: both hold a draw buffer.
template <class BufferGLES, class Buffer>
void UpdateDrawBuffer(Buffer* b, int usage, uint32_t size, const void* data)
{
    // A null buffer is let through here and in the two helpers below, so the index and vertex
    // calls built on them need no check of their own.
    if (!b)
        return;
    static_cast<BufferGLES*>(b)->gl.Update(usage, size, data);
    // The base object's fields repeat what the draw buffer was just given. The begin and end
    // helpers below do not touch them.
    b->size = size;
    b->usage = usage;
}

template <class BufferGLES, class Buffer>
void* BeginDrawBufferWrite(Buffer* b, uint32_t offset, uint32_t size)
{
    return b ? static_cast<BufferGLES*>(b)->gl.BeginWrite(offset, size) : nullptr;
}

template <class BufferGLES, class Buffer>
void EndDrawBufferWrite(Buffer* b, uint32_t bytes)
{
    if (b)
        static_cast<BufferGLES*>(b)->gl.EndWrite(bytes);
}
} // namespace

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    IndexBufferGLES* b = new IndexBufferGLES();
    LinkIndexBuffer(b);
    return b;
}

void GfxDeviceGLES::UpdateIndexBuffer(IndexBuffer* b, int usage, int, uint32_t size, const void* data, uint32_t)
{
    UpdateDrawBuffer<IndexBufferGLES>(b, usage, size, data);
}

void* GfxDeviceGLES::BeginWriteIndices(IndexBuffer* b, uint32_t offset, uint32_t size)
{
    return BeginDrawBufferWrite<IndexBufferGLES>(b, offset, size);
}

void GfxDeviceGLES::EndWriteIndices(IndexBuffer* b, uint32_t bytes)
{
    EndDrawBufferWrite<IndexBufferGLES>(b, bytes);
}

void GfxDeviceGLES::DeleteIndexBuffer(IndexBuffer* b)
{
    if (!b)
        return;
    // The buffer leaves the device's list while it still exists. The cast then gives delete the
    // concrete type, so the draw buffer inside is destroyed with it.
    UnlinkIndexBuffer(b);
    delete static_cast<IndexBufferGLES*>(b);
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* b = new VertexBufferGLES();
    LinkVertexBuffer(b);
    return b;
}

void GfxDeviceGLES::UpdateVertexBuffer(VertexBuffer* b, int usage, int, uint32_t size, const void* data, uint32_t)
{
    UpdateDrawBuffer<VertexBufferGLES>(b, usage, size, data);
}

void* GfxDeviceGLES::BeginWriteVertices(VertexBuffer* b, uint32_t offset, uint32_t size)
{
    return BeginDrawBufferWrite<VertexBufferGLES>(b, offset, size);
}

void GfxDeviceGLES::EndWriteVertices(VertexBuffer* b, uint32_t bytes)
{
    EndDrawBufferWrite<VertexBufferGLES>(b, bytes);
}

void GfxDeviceGLES::DeleteVertexBuffer(VertexBuffer* b)
{
    if (!b)
        return;
    UnlinkVertexBuffer(b);
    delete static_cast<VertexBufferGLES*>(b);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

// Points one attribute at a buffer range and skips the GL calls that would change nothing. The
// enable bit and the pointer description are cached apart, so a disabled attribute with an
// unchanged pointer costs only the enable call.
void GfxDeviceGLES::SetVertexAttribPointer(int location, uint32_t buffer, int kind, int components, int format,
                                           uint32_t stride, uintptr_t offset)
{
    static const uint8_t kTypeCode[] = {0, 16, 48, 32, 64};
    GlesStateCache& s = m_GL.State();
    // While the cache is not valid its entries prove nothing, so both calls are made whatever it
    // holds, and the entries are written afresh.
    const bool valid = m_GL.IsCacheValid();
    if (!valid || !(s.enabledAttributes & (1u << location)))
    {
        GLES_CALL(m_GL, glEnableVertexAttribArray, location);
        s.enabledAttributes |= 1u << location;
    }
    // Packs kind into bits 0-1, components less one into bits 2-3 and the format's code above
    // them. Four normalised components of format 2 give 1 | 12 | 48 = 61.
    const uint8_t code = (uint8_t)(kind | ((components - 1) << 2) | kTypeCode[format]);
    const void* pointer = (const void*)offset;
    if (valid && s.attributeCode[location] == code && s.attributePointer[location] == pointer &&
        s.attributeBuffer[location] == buffer && s.attributeStride[location] == (int32_t)stride)
        return;
    s.attributeCode[location] = code;
    s.attributePointer[location] = pointer;
    s.attributeBuffer[location] = buffer;
    s.attributeStride[location] = (int32_t)stride;
    // GL takes the attribute's buffer from the array binding at the moment of the pointer call, so
    // the bind has to come first.
    m_GL.BindBuffer(1, buffer);
    // Entry 1 is only a filler: format 1 is the half float, whose GL type comes from the device
    // caps.
    static const uint32_t kTypes[] = {GL_FLOAT, 0, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    const uint32_t type = format == 1 ? m_GL.caps.halfFloatType : kTypes[format];
    if (kind == 2)
        GLES_CALL(m_GL, glVertexAttribIPointer, location, components, type, stride, pointer);
    else
        GLES_CALL(m_GL, glVertexAttribPointer, location, components, type, kind == 1, stride, pointer);
}

void GfxDeviceGLES::DisableVertexAttribute(int location)
{
    GlesStateCache& s = m_GL.State();
    if (m_GL.IsCacheValid() && !(s.enabledAttributes & (1u << location)))
        return;
    s.enabledAttributes &= ~(1u << location);
    GLES_CALL(m_GL, glDisableVertexAttribArray, location);
}

// Null without transform feedback. Every buffer handed out is a TransformFeedbackSkinPoseBuffer,
// which the cast in UpdateSkinPoseBuffer relies on.
GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    return m_GL.caps.hasTransformFeedback ? new TransformFeedbackSkinPoseBuffer() : nullptr;
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) { delete buffer; }

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int count)
{
    if (buffer && bones && count > 0)
        static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->Update(m_GL, bones, count);
}
