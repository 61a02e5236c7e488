// The OpenGL ES device: compute programs and buffers, random-write targets (images and storage
// buffers) and the memory barriers between shader writes and later reads. Every shader write
// stamps its resource with a time; a reader asks for a barrier only when the last one of its kind
// is older, and the pending barriers go out together, at most once per draw or dispatch.
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The program behind a compute shader. The name is kGlNoObject after a failed link, and the calls
// that take a handle test for that value before they use it.
struct ComputeProgramHandle
{
    uint32_t program = 0;
};

namespace
{
// The glMemoryBarrier bit of each barrier kind, indexed by kind. Bit 0x10 belongs to no kind, so
// from kind 4 on the bit is 1 << (kind + 1): image access, kind 4, is 0x20 and shader storage,
// kind 12, is 0x2000. Use the table, never a shift by the kind.
const uint32_t kBarrierBits[13] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
enum BarrierKind
{
    kBarrierTextureFetch = 3,
    kBarrierImageAccess = 4,
    kBarrierCommand = 5,
    kBarrierBufferUpdate = 8,
    kBarrierShaderStorage = 12,
};
// The bits a flush may issue, by default and after a dispatch has flushed. Pending bits outside
// the mask in force stay pending.
constexpr uint32_t kFlushMask = 0x3C2F;
// The narrower set for a dispatch. It leaves out vertex attributes, indices and framebuffer access
// (0x1, 0x2, 0x400), which a compute shader does not use, so those bits wait for a later draw.
constexpr uint32_t kDispatchMask = 0x382C;
constexpr int kRandomWriteSlots = 8;
constexpr int kComputeData = kDataBufferCompute;
constexpr int kComputeCounter = kDataBufferComputeCounter;

// The internal formats a texture can have as an image unit.
bool IsImageFormat(uint32_t format)
{
    switch (format)
    {
    case GL_RGBA32F: case GL_RGBA16F: case GL_R32F: case GL_RGBA32UI: case GL_RGBA16UI: case GL_RGBA8UI:
    case GL_R32UI: case GL_RGBA32I: case GL_RGBA16I: case GL_RGBA8I: case GL_R32I: case GL_RGBA8: case GL_RGBA8_SNORM:
        return true;
    default:
        return false;
    }
}
enum UniformKind
{
    kUniformValue,
    kUniformSampler,
    kUniformImage,
    kUniformOther,
};

// The kind of a GL uniform type, and for values the element type (0 float, 1 integer, 2 unsigned)
// and dimensions a × b as SetComputeProgramUniform takes them.
UniformKind ClassifyUniform(GLenum type, int32_t& valueType, int32_t& a, int32_t& b)
{
    // Set before the switch, so the outputs are defined for samplers, images and unknown types
    // too. A vector is one column of b rows, so a vec3 gives 1 × 3. A matrix has a columns of b
    // rows, so a mat3x4 gives 3 × 4.
    valueType = 0, a = 1, b = 1;
    switch (type)
    {
    case GL_FLOAT: return kUniformValue;
    case GL_FLOAT_VEC2: b = 2; return kUniformValue;
    case GL_FLOAT_VEC3: b = 3; return kUniformValue;
    case GL_FLOAT_VEC4: b = 4; return kUniformValue;
    case GL_FLOAT_MAT2: a = 2, b = 2; return kUniformValue;
    case GL_FLOAT_MAT3: a = 3, b = 3; return kUniformValue;
    case GL_FLOAT_MAT4: a = 4, b = 4; return kUniformValue;
    case GL_FLOAT_MAT2x3: a = 2, b = 3; return kUniformValue;
    case GL_FLOAT_MAT2x4: a = 2, b = 4; return kUniformValue;
    case GL_FLOAT_MAT3x2: a = 3, b = 2; return kUniformValue;
    case GL_FLOAT_MAT3x4: a = 3, b = 4; return kUniformValue;
    case GL_FLOAT_MAT4x2: a = 4, b = 2; return kUniformValue;
    case GL_FLOAT_MAT4x3: a = 4, b = 3; return kUniformValue;
    // Booleans count as integers, since GL lets the integer uniform calls set them.
    case GL_INT: case GL_BOOL: valueType = 1; return kUniformValue;
    case GL_INT_VEC2: case GL_BOOL_VEC2: valueType = 1, b = 2; return kUniformValue;
    case GL_INT_VEC3: case GL_BOOL_VEC3: valueType = 1, b = 3; return kUniformValue;
    case GL_INT_VEC4: case GL_BOOL_VEC4: valueType = 1, b = 4; return kUniformValue;
    case GL_UNSIGNED_INT: valueType = 2; return kUniformValue;
    case GL_UNSIGNED_INT_VEC2: valueType = 2, b = 2; return kUniformValue;
    case GL_UNSIGNED_INT_VEC3: valueType = 2, b = 3; return kUniformValue;
    case GL_UNSIGNED_INT_VEC4: valueType = 2, b = 4; return kUniformValue;
    case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_ARRAY: case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_2D: case GL_INT_SAMPLER_3D: case GL_INT_SAMPLER_CUBE: case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        return kUniformSampler;
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY: case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY: case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE: case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return kUniformImage;
    default: return kUniformOther;
    }
}

// A GL name without the "[0]" arrays report.
std::string BaseName(const char* name)
{
    // An array reported as "weights[0]" becomes "weights"; a name without a bracket comes back
    // whole.
    std::string s(name);
    const size_t bracket = s.find('[');
    return bracket == std::string::npos ? s : s.substr(0, bracket);
}

// -1 before the name registry exists.
int32_t NameIndex(const std::string& name) { return FastPropertyName::GetOrCreateIndex(name.c_str()); }

// Appends the entry, or with update replaces the binding of the entry of its name (a negative
// second value keeps the old one).
void AddBinding(std::vector<ComputeResourceBinding>& list, const ComputeResourceBinding& entry, bool update)
{
    // With update set, an entry whose name is not in the list yet still falls through to the
    // append.
    if (update)
        for (ComputeResourceBinding& old : list)
            if (old.name == entry.name)
            {
                old.first = entry.first;
                if (entry.second >= 0)
                    old.second = entry.second;
                return;
            }
    list.push_back(entry);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Barriers

void GfxDeviceGLES::ImmediateBarrier(int kind, uint64_t writeTime)
{
    // The clock orders writes and barriers. A barrier stamped at or after the write already covers
    // it, and a resource never written has time 0, which passes at once.
    if (m_BarrierTime[kind] >= writeTime)
        return;
    if (m_GL.functions.glMemoryBarrier)
        GLES_CALL(m_GL, glMemoryBarrier, kBarrierBits[kind]);
    // The barrier takes the present time and the clock moves on, so a write stamped from now on is
    // newer than this barrier. The times advance even where the context has no glMemoryBarrier.
    m_BarrierTime[kind] = m_BarrierClock++;
    // A pending request of this kind is answered by the barrier just made, so the next flush need
    // not repeat it.
    m_PendingBarriers &= ~kBarrierBits[kind];
}

// Only notes that a barrier of this kind is needed before the next draw or dispatch reads the
// resource. FlushBarriers issues the collected bits in one call, so several resources can share
// one barrier.
void GfxDeviceGLES::DeferredBarrier(int kind, uint64_t writeTime)
{
    if (m_BarrierTime[kind] < writeTime)
        m_PendingBarriers |= kBarrierBits[kind];
}

void GfxDeviceGLES::FlushBarriers()
{
    if (m_PendingBarriers == 0)
        return;
    // Bits outside the mask are neither issued nor stamped below, so they remain requested.
    const uint32_t issue = m_PendingBarriers & m_BarrierMask;
    if (issue != 0 && m_GL.functions.glMemoryBarrier)
        GLES_CALL(m_GL, glMemoryBarrier, issue);
    // Each kind just issued is stamped with the present time, and the clock moves on only after
    // the loop. All of them therefore share one time, and later writes are newer than any of them.
    for (int k = 0; k < 13; ++k)
        if (issue & kBarrierBits[k])
            m_BarrierTime[k] = m_BarrierClock;
    m_PendingBarriers &= ~issue;
    ++m_BarrierClock;
    // Brings back the wider mask after DispatchComputeProgram has narrowed it.
    m_BarrierMask = kFlushMask;
}

// Time 0 for a texture never bound as an image. No barrier is older than that, so such a texture
// asks for none.
uint64_t GfxDeviceGLES::GetImageWriteTime(TextureID texture) const
{
    auto found = m_ImageWriteTimes.find(texture);
    return found == m_ImageWriteTimes.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------------------------
// Compute buffers

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags)
{
    // An id already in use keeps its buffer; this call neither resizes nor clears it. Every early
    // return below leaves the id unknown, and the other calls then ignore it or report it.
    if (!m_GL.caps.hasComputeShaders || m_ComputeBuffers.count(id))
        return;
    ComputeBufferGLES b;
    b.count = count;
    b.stride = stride;
    b.flags = flags;
    // The product is taken in 64 bits so that the limit can be tested. 65536 elements of 65536
    // bytes would wrap to 0 in 32 bits, but here they give 4294967296 and are refused.
    const uint64_t bytes = uint64_t(count) * stride;
    if (bytes == 0 || bytes > 0x7FFFFFFF)
        return;
    b.data = BufferManagerGLES::Get().AcquireBuffer(uint32_t(bytes), kComputeData);
    if (!b.data)
        return;
    b.data->EnsureAllocated(uint32_t(bytes));
    // New storage has no defined contents, so it is zeroed before a shader can read it. A failed
    // map does not stop the creation.
    if (void* p = b.data->Map(0, uint32_t(bytes), GL_MAP_WRITE_BIT))
    {
        memset(p, 0, size_t(bytes));
        b.data->Unmap();
    }
    // Either of these two flags gives the buffer a counter: a separate buffer of 4 bytes that
    // holds one unsigned integer, starts at 0 and is bound as an atomic counter.
    if (flags & 6u)
    {
        b.counter = BufferManagerGLES::Get().AcquireBuffer(4, kComputeCounter);
        const uint32_t zero = 0;
        if (b.counter)
        {
            b.counter->EnsureAllocated(4);
            b.counter->Upload(0, 4, &zero);
        }
    }
    m_ComputeBuffers[id] = b;
}

// Releases both GL buffers by hand, as the record has no destructor to do it. A random-write slot
// may still hold the id afterwards; BindRandomWriteTargets then finds no record and passes over
// the slot.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    if (found->second.data)
        found->second.data->Release();
    if (found->second.counter)
        found->second.counter->Release();
    m_ComputeBuffers.erase(found);
}

// Gives 0, GL's name for no buffer, for an unknown id and for a record whose storage could not be
// replaced.
uint32_t GfxDeviceGLES::GetComputeBufferName(ComputeBufferID id) const
{
    auto found = m_ComputeBuffers.find(id);
    return found == m_ComputeBuffers.end() || !found->second.data ? 0 : found->second.data->GetName();
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || !data || size == 0)
        return;
    ComputeBufferGLES& b = found->second;
    // Storage that is missing, still in flight or too small is swapped for another buffer. The GL
    // name can therefore change here, so a name fetched earlier, or a binding made with it, may no
    // longer be this buffer's.
    if (!b.data || b.data->IsInFlight() || b.data->GetSize() < size)
    {
        // A buffer the GPU may still read is replaced rather than waited for.
        if (b.data)
            b.data->Release();
        b.data = BufferManagerGLES::Get().AcquireBuffer(size, kComputeData);
        // The record stays in the map with null data, which is why the other calls test data as
        // well as the id. The next upload tries again.
        if (!b.data)
            return;
        b.data->EnsureAllocated(size);
    }
    else
        ImmediateBarrier(kBarrierBufferUpdate, b.writeTime);
    b.data->Upload(0, size, data);
    // The upload is already done, so it takes the present time and not the next one. A flush that
    // follows is stamped at this time or later and so covers it.
    b.writeTime = m_BarrierClock;
    if (m_BarrierTime[kBarrierBufferUpdate] < b.writeTime)
        m_PendingBarriers |= kBarrierBits[kBarrierBufferUpdate];
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || !found->second.data || !destination)
        return;
    ComputeBufferGLES& b = found->second;
    // The processor reads the bytes right below, so the barrier cannot wait for a flush as it does
    // when a buffer is bound for a shader.
    ImmediateBarrier(kBarrierBufferUpdate, b.writeTime);
    // A request larger than the buffer is cut to its size, and the rest of the destination stays
    // as it was.
    if (size > b.data->GetSize())
        size = b.data->GetSize();
    const void* p = b.data->Map(0, size, GL_MAP_READ_BIT);
    if (!p)
        return;
    memcpy(destination, p, size);
    b.data->Unmap();
}

// Copies the 4-byte counter of one buffer into the data of another at a byte offset, on the GPU
// and without a read-back. That is how an append count can become an argument of an indirect draw.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    auto s = m_ComputeBuffers.find(source), d = m_ComputeBuffers.find(destination);
    if (s == m_ComputeBuffers.end() || d == m_ComputeBuffers.end() || !s->second.counter || !d->second.data)
        return;
    // Added in 64 bits: an offset of 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass the
    // test.
    if (uint64_t(offset) + 4 > d->second.data->GetSize())
        return;
    // Shaders may have written both the counter and the destination. When the first barrier is
    // recent enough for the second write time too, the second call returns without a GL call.
    ImmediateBarrier(kBarrierBufferUpdate, s->second.writeTime);
    ImmediateBarrier(kBarrierBufferUpdate, d->second.writeTime);
    // Through the layer's bindings (copy read 3, copy write 2), which its buffer uploads also use.
    m_GL.BindBuffer(3, s->second.counter->GetName());
    m_GL.BindBuffer(2, d->second.data->GetName());
    GLES_CALL(m_GL, glCopyBufferSubData, GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, offset, 4);
}

// ---------------------------------------------------------------------------------------------
// Random-write targets

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kRandomWriteSlots)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The highest slot used so far bounds the loops over the slots. It only grows until
    // ClearRandomWriteTargets sets it back to -1, so putting 0 in a slot empties it without
    // lowering the count.
    m_RandomWriteHighest = index > m_RandomWriteHighest ? index : m_RandomWriteHighest;
    m_RandomWriteTextures[index] = texture;
    // A slot holds a texture or a buffer, never both. The buffer and the counter reset asked for
    // it go when a texture takes the slot.
    m_RandomWriteBuffers[index] = 0;
    m_RandomWriteCounterReset &= ~(1u << index);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteSlots)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = index > m_RandomWriteHighest ? index : m_RandomWriteHighest;
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = 0;
    // An append target counts from 0 again; the draws it stays bound for keep appending.
    m_RandomWriteCounterReset |= 1u << index;
}

// Only the device's record is cleared; no GL unbind is made. The next draw or dispatch simply
// binds nothing from these slots.
void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest && i < kRandomWriteSlots; ++i)
        m_RandomWriteTextures[i] = m_RandomWriteBuffers[i] = 0;
    m_RandomWriteHighest = -1;
    m_RandomWriteCounterReset = 0;
}

void GfxDeviceGLES::BindImage(int unit, TextureID texture)
{
    FindTexture(texture); // an image read or written over a fill still owed sees the filled texels
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end() || !IsImageFormat(found->second.internalFormat) || !m_GL.functions.glBindImageTexture)
    {
        WarningString("Bad render texture format for random writes: Not supported as GL image unit format.");
        return;
    }
    // The barrier is asked for against the previous write, so this has to come before the new
    // write time is stored in the next line.
    DeferredBarrier(kBarrierImageAccess, GetImageWriteTime(texture));
    // The write happens in the draw or dispatch after the coming flush, so it takes the time after
    // that flush. At clock 5 the write gets 6 and the flush stamps its barriers 5, so the next
    // reader sees 5 < 6 and asks again. A write time of 5 would look covered by a barrier made
    // before the write.
    m_ImageWriteTimes[texture] = m_BarrierClock + 1;
    // Binds level 0, layered, so that a shader reaches all slices or faces of a 3D, array or cube
    // texture. Access is read and write, and each such bind is counted as a write.
    GLES_CALL(m_GL, glBindImageTexture, GLuint(unit), found->second.name, 0, GL_TRUE, 0, GL_READ_WRITE,
              found->second.internalFormat);
}

void GfxDeviceGLES::BindStorageBuffer(int binding, ComputeBufferGLES& b, bool writes)
{
    // A counter binding of -1 leaves the buffer's counter, if it has one, unbound and unchanged.
    BindComputeBuffer(binding, -1, false, b, writes);
}

void GfxDeviceGLES::BindComputeBuffer(int binding, int counterBinding, bool resetCounter, ComputeBufferGLES& b,
                                      bool writes)
{
    if (!b.data)
        return;
    // This goes past the layer's BindBuffer, so the layer's record of the binding is corrected by
    // hand. A stale record could make a later bind look unnecessary.
    GLES_CALL(m_GL, glBindBufferBase, GL_SHADER_STORAGE_BUFFER, GLuint(binding), b.data->GetName());
    // The indexed bind moves the target's general binding too.
    m_GL.State().buffer[12] = b.data->GetName();
    b.data->MarkUsed();
    // Both requests look at the last write, so they must precede the new write time below.
    // Otherwise the buffer would ask for a barrier against a write still to come.
    DeferredBarrier(kBarrierShaderStorage, b.writeTime);
    // A buffer with this flag also asks for the command barrier, the kind that covers indirect
    // arguments read from a buffer.
    if (b.flags & 0x100u)
        DeferredBarrier(kBarrierCommand, b.writeTime);
    // One past the clock, for the same reason as in BindImage: the shader writes after the flush
    // that comes before it.
    if (writes)
        b.writeTime = m_BarrierClock + 1;
    if (b.counter && counterBinding >= 0)
    {
        // The counter goes back to 0 only on request. Otherwise it goes on from the value the last
        // shader left.
        if (resetCounter)
        {
            const uint32_t zero = 0;
            b.counter->Upload(0, 4, &zero);
        }
        GLES_CALL(m_GL, glBindBufferBase, GL_ATOMIC_COUNTER_BUFFER, GLuint(counterBinding), b.counter->GetName());
        m_GL.State().buffer[13] = b.counter->GetName();
    }
}

void GfxDeviceGLES::SetDrawStorageBuffer(int binding, ComputeBufferID buffer)
{
    auto found = m_ComputeBuffers.find(buffer);
    if (binding < 0 || found == m_ComputeBuffers.end())
        return;
    // Bound for reading: the write time stays as it is, and an earlier shader write leaves a
    // storage barrier pending for the next flush.
    BindStorageBuffer(binding, found->second, false);
}

// Draws without vertex attributes, with the vertex and instance counts read from a compute buffer
// on the GPU.
void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t offset)
{
    auto found = m_ComputeBuffers.find(arguments);
    if (found == m_ComputeBuffers.end() || !found->second.data || !m_GL.functions.glDrawArraysIndirect ||
        !m_GL.functions.glGenVertexArrays)
    {
        ErrorString("Indirect draw without compute support or with an unknown argument buffer");
        return;
    }
    ComputeBufferGLES& b = found->second;
    const uint32_t mode = m_GL.Topology(topology);
    // The arguments are four 32-bit values, so 16 bytes must remain after the offset: offset 16
    // needs a buffer of at least 32 bytes. GL also demands an offset that is a multiple of 4.
    if (mode == kGlInvalidMarker || offset % 4 != 0 || uint64_t(offset) + 16 > b.data->GetSize())
    {
        ErrorString(FormatString("Indirect draw: bad topology %d or argument offset %u of %u bytes", topology, offset,
                                 b.data->GetSize()));
        return;
    }
    DeferredBarrier(kBarrierCommand, b.writeTime);
    // The usual draw set-up runs before the vertex array and argument buffer are bound, so
    // whatever it binds cannot displace them.
    BeforeDrawCall();
    // Made on the first indirect draw and kept for the later ones.
    if (m_EmptyVertexArray == 0)
        GLES_CALL(m_GL, glGenVertexArrays, 1, &m_EmptyVertexArray);
    m_GL.BindVertexArray(m_EmptyVertexArray);
    m_GL.BindBuffer(7, b.data->GetName());
    // With an indirect buffer bound, GL takes the pointer as a byte offset into that buffer.
    GLES_CALL(m_GL, glDrawArraysIndirect, mode, reinterpret_cast<const void*>(uintptr_t(offset)));
    // Attribute calls act on whichever vertex array object is bound. Left bound, this one would
    // take the attributes of later draws, and the layer's attribute cache would no longer match.
    m_GL.BindVertexArray(0);
    b.data->MarkUsed();
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest && i < kRandomWriteSlots; ++i)
    {
        // The slot index doubles as the binding: slot 2 is image unit 2 for a texture, or storage
        // binding 2 for a buffer.
        if (m_RandomWriteTextures[i])
            BindImage(i, m_RandomWriteTextures[i]);
        else if (m_RandomWriteBuffers[i])
        {
            auto found = m_ComputeBuffers.find(m_RandomWriteBuffers[i]);
            if (found == m_ComputeBuffers.end())
                continue;
            // The append counter sits at the atomic counter binding of the same index.
            BindComputeBuffer(i, i, (m_RandomWriteCounterReset >> i) & 1u, found->second, true);
            // The reset is used up by this bind, so later draws with the same target append after
            // the elements already there.
            m_RandomWriteCounterReset &= ~(1u << i);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Compute programs

ComputeProgramHandle* GfxDeviceGLES::CreateComputeProgram(const uint8_t* source, uint32_t length)
{
    if (!m_GL.caps.hasComputeShaders || !source || length == 0)
        return nullptr;
    // The source comes with a length and need not end in a zero, so it is copied into a string
    // that does.
    const std::string text(reinterpret_cast<const char*>(source), length);
    uint32_t shader = m_GL.CreateShader(5, text.c_str());
    // The two failures answer differently: a compile error gives null, while a link error below
    // gives a handle marked kGlNoObject. A handle that is not null is therefore no proof of a
    // usable program, yet it must still be destroyed.
    if (!m_GL.CheckShader(shader))
    {
        m_GL.DeleteShader(shader);
        return nullptr;
    }
    ComputeProgramHandle* handle = new ComputeProgramHandle();
    handle->program = GLES_CALL(m_GL, glCreateProgram);
    GLES_CALL(m_GL, glAttachShader, handle->program, shader);
    GLES_CALL(m_GL, glLinkProgram, handle->program);
    // The program keeps the compiled code; the shader object is not needed after the link.
    m_GL.DeleteShader(shader);
    if (!m_GL.CheckProgram(handle->program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_GL.DeleteProgram(handle->program);
        handle->program = kGlNoObject;
    }
    return handle;
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing. The marker of a failed link is no GL name and is not passed to GL.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle*& program)
{
    if (!program)
        return;
    if (program->program != 0 && program->program != kGlNoObject)
        m_GL.DeleteProgram(program->program);
    delete program;
    program = nullptr;
}

void GfxDeviceGLES::SetComputeProgramUniform(ComputeProgramHandle* program, const ComputeUniformDesc& u, uint32_t size,
                                             const void* data)
{
    if (!program || program->program == kGlNoObject || !data)
        return;
    // Counts elements of 4 bytes. An array of two mat3x4 expects 3 * 4 * 2 = 24 elements, or 96
    // bytes. Too many are cut off with a warning, because the GL calls below take their count from
    // the description; too few set nothing, as GL would read past the data.
    const int expected = u.a * u.b * u.arraySize;
    const int given = int(size / 4);
    if (given > expected)
        WarningString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. "
                                   "The excess data is being discarded.",
                                   given, expected));
    else if (given < expected)
    {
        ErrorString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. "
                                 "Could not set uniform.",
                                 given, expected));
        return;
    }
    const GLuint p = program->program;
    const GLint loc = u.location;
    const GLsizei n = u.arraySize;
    const float* f = static_cast<const float*>(data);
    const GLint* i = static_cast<const GLint*>(data);
    const GLuint* ui = static_cast<const GLuint*>(data);
    GlesFunctionTable& gl = m_GL.functions;
    // One entry point stands for the whole family. These calls name the program themselves, so the
    // current program does not change.
    if (!gl.glProgramUniform4fv)
        return;
    if (u.type == 0 && u.a == 1)
    {
        switch (u.b)
        {
        case 1: GLES_CALL(m_GL, glProgramUniform1fv, p, loc, n, f); break;
        case 2: GLES_CALL(m_GL, glProgramUniform2fv, p, loc, n, f); break;
        case 3: GLES_CALL(m_GL, glProgramUniform3fv, p, loc, n, f); break;
        case 4: GLES_CALL(m_GL, glProgramUniform4fv, p, loc, n, f); break;
        }
    }
    else if (u.type == 0)
    {
        // Matrices a × b; a float uniform with a above 1 and b 1 has no entry point.
        const int key = u.a * 10 + u.b;
        // The key puts columns in the tens and rows in the units, so a mat3x4 is case 34. GL_FALSE
        // means the data is already in column order.
        switch (key)
        {
        case 22: GLES_CALL(m_GL, glProgramUniformMatrix2fv, p, loc, n, GL_FALSE, f); break;
        case 23: GLES_CALL(m_GL, glProgramUniformMatrix2x3fv, p, loc, n, GL_FALSE, f); break;
        case 24: GLES_CALL(m_GL, glProgramUniformMatrix2x4fv, p, loc, n, GL_FALSE, f); break;
        case 32: GLES_CALL(m_GL, glProgramUniformMatrix3x2fv, p, loc, n, GL_FALSE, f); break;
        case 33: GLES_CALL(m_GL, glProgramUniformMatrix3fv, p, loc, n, GL_FALSE, f); break;
        case 34: GLES_CALL(m_GL, glProgramUniformMatrix3x4fv, p, loc, n, GL_FALSE, f); break;
        case 42: GLES_CALL(m_GL, glProgramUniformMatrix4x2fv, p, loc, n, GL_FALSE, f); break;
        case 43: GLES_CALL(m_GL, glProgramUniformMatrix4x3fv, p, loc, n, GL_FALSE, f); break;
        case 44: GLES_CALL(m_GL, glProgramUniformMatrix4fv, p, loc, n, GL_FALSE, f); break;
        default: break;
        }
    }
    else if (u.type == 1)
    {
        switch (u.b)
        {
        case 1: GLES_CALL(m_GL, glProgramUniform1iv, p, loc, n, i); break;
        case 2: GLES_CALL(m_GL, glProgramUniform2iv, p, loc, n, i); break;
        case 3: GLES_CALL(m_GL, glProgramUniform3iv, p, loc, n, i); break;
        case 4: GLES_CALL(m_GL, glProgramUniform4iv, p, loc, n, i); break;
        }
    }
    else
    {
        switch (u.b)
        {
        case 1: GLES_CALL(m_GL, glProgramUniform1uiv, p, loc, n, ui); break;
        case 2: GLES_CALL(m_GL, glProgramUniform2uiv, p, loc, n, ui); break;
        case 3: GLES_CALL(m_GL, glProgramUniform3uiv, p, loc, n, ui); break;
        case 4: GLES_CALL(m_GL, glProgramUniform4uiv, p, loc, n, ui); break;
        }
    }
}

namespace
{
// A value uniform replaces its earlier description on an update, else joins the list.
void AddComputeValue(std::vector<ComputeUniformDesc>& values, const ComputeUniformDesc& desc, bool update)
{
    bool replaced = false;
    // With update set, the new description takes the old one's place in the list, so the order of
    // the values does not change.
    if (update)
        for (ComputeUniformDesc& old : values)
            if (old.name == desc.name)
                old = desc, replaced = true;
    if (!replaced)
        values.push_back(desc);
}

// The uniforms with a location: values, and the units of samplers and images. Answers the textures reported.
std::vector<int32_t> GatherComputeUniforms(GlLayerGLES& gl, GLuint p, ComputeProgramResources& resources,
                                           std::vector<ComputeUniformDesc>& values, bool update)
{
    char name[256];
    GLint count = 0;
    std::vector<int32_t> reportedTextures;
    GLES_CALL(gl, glGetProgramiv, p, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        GLES_CALL(gl, glGetActiveUniform, p, GLuint(i), sizeof(name), &length, &size, &type, name);
        const GLint location = GLES_CALL(gl, glGetUniformLocation, p, name);
        // Block members and atomic counters have no location: blocks are gathered apart.
        if (location < 0)
            continue;
        int32_t valueType, a, b;
        const UniformKind kind = ClassifyUniform(type, valueType, a, b);
        const int32_t id = NameIndex(BaseName(name));
        if (kind == kUniformValue)
        {
            AddComputeValue(values, {id, valueType, location, size, b, a}, update);
            continue;
        }
        if (kind != kUniformSampler && kind != kUniformImage)
            continue;
        // For a sampler or image, the uniform's value is the unit it uses. It is read back from
        // the linked program, not assigned here.
        GLint unit = 0;
        GLES_CALL(gl, glGetUniformiv, p, location, &unit);
        if (kind == kUniformImage)
        {
            AddBinding(resources.images, {id, unit, -1}, update);
            continue;
        }
        reportedTextures.push_back(id);
        const size_t before = resources.textures.size();
        AddBinding(resources.textures, {id, unit, -1}, update);
        // A grown list means a new texture, and its sampler is appended at the same index. The two
        // lists thus stay parallel, which DropUnreportedTextures relies on. For a known texture
        // only the sampler's unit is renewed.
        if (resources.textures.size() != before)
            resources.samplers.push_back({id, unit, -1});
        else
            AddBinding(resources.samplers, {id, unit, -1}, true);
    }
    return reportedTextures;
}

// On an update, textures the program no longer has go, with their samplers.
void DropUnreportedTextures(ComputeProgramResources& resources, const std::vector<int32_t>& reportedTextures)
{
    // Runs from the end so that an erase moves only entries already looked at. With A, B, C listed
    // and A, C reported, B goes at index 1 and C moves into its place after its own check.
    for (size_t t = resources.textures.size(); t-- > 0;)
    {
        bool reported = false;
        for (int32_t id : reportedTextures)
            reported |= id == resources.textures[t].name;
        if (reported)
            continue;
        resources.textures.erase(resources.textures.begin() + long(t));
        // The sampler sits at the same index as its texture, so the same t removes it.
        if (t < resources.samplers.size())
            resources.samplers.erase(resources.samplers.begin() + long(t));
    }
}

void GatherBlockMembers(GlLayerGLES& gl, GLuint p, GLint blockIndex, GLint memberCount, ComputeConstantBufferInfo& cb)
{
    char name[256];
    GLsizei length = 0;
    std::vector<GLint> indices(static_cast<size_t>(memberCount)), offsets(static_cast<size_t>(memberCount));
    GLES_CALL(gl, glGetActiveUniformBlockiv, p, GLuint(blockIndex), GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES,
              indices.data());
    // GL writes the member indices as signed integers but takes them back as unsigned ones, hence
    // the copy.
    std::vector<GLuint> unsignedIndices(indices.begin(), indices.end());
    // Asks for all offsets in one call. They are in bytes from the start of the block, in the
    // order of the indices.
    GLES_CALL(gl, glGetActiveUniformsiv, p, memberCount, unsignedIndices.data(), GL_UNIFORM_OFFSET, offsets.data());
    for (GLint m = 0; m < memberCount; ++m)
    {
        GLint memberSize = 0;
        GLenum type = 0;
        GLES_CALL(gl, glGetActiveUniform, p, unsignedIndices[size_t(m)], sizeof(name), &length, &memberSize, &type,
                  name);
        int32_t valueType, a, b;
        // The kind is not looked at: GLSL allows no samplers or images in a uniform block, so each
        // member is a value.
        ClassifyUniform(type, valueType, a, b);
        cb.members.push_back({NameIndex(BaseName(name)), valueType, offsets[size_t(m)], memberSize, b, a});
    }
}

// Uniform blocks become constant buffers; a block already known only takes its new binding.
void GatherComputeUniformBlocks(GlLayerGLES& gl, GLuint p, std::vector<ComputeConstantBufferInfo>& constantBuffers)
{
    char name[256];
    GLint blocks = 0;
    GLES_CALL(gl, glGetProgramiv, p, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint blockIndex = 0; blockIndex < blocks; ++blockIndex)
    {
        GLsizei length = 0;
        GLES_CALL(gl, glGetActiveUniformBlockName, p, GLuint(blockIndex), sizeof(name), &length, name);
        GLint size = 0, binding = 0, memberCount = 0;
        GLES_CALL(gl, glGetActiveUniformBlockiv, p, GLuint(blockIndex), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        GLES_CALL(gl, glGetActiveUniformBlockiv, p, GLuint(blockIndex), GL_UNIFORM_BLOCK_BINDING, &binding);
        GLES_CALL(gl, glGetActiveUniformBlockiv, p, GLuint(blockIndex), GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &memberCount);
        const int32_t id = NameIndex(BaseName(name));
        ComputeConstantBufferInfo* known = nullptr;
        for (ComputeConstantBufferInfo& cb : constantBuffers)
            if (cb.name == id)
                known = &cb;
        // Size and members stay as first recorded. The pointer is used before anything is added to
        // the vector, since growth could move the entries.
        if (known)
        {
            known->binding = binding;
            continue;
        }
        ComputeConstantBufferInfo cb = {id, size, binding, {}};
        // An empty block is still listed, but GL is not asked for its members.
        if (memberCount > 0)
            GatherBlockMembers(gl, p, blockIndex, memberCount, cb);
        constantBuffers.push_back(cb);
    }
}

// Storage blocks, where the context can list program resources.
void GatherStorageBlocks(GlLayerGLES& gl, GLuint p, ComputeProgramResources& resources, bool update)
{
    if (!gl.functions.glGetProgramInterfaceiv)
        return;
    char name[256];
    GLint storage = 0;
    GLES_CALL(gl, glGetProgramInterfaceiv, p, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storage);
    for (GLint i = 0; i < storage; ++i)
    {
        GLsizei length = 0;
        GLES_CALL(gl, glGetProgramResourceName, p, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof(name), &length, name);
        // Asks for a single property, the binding point, with room for one answer. The null says
        // that the number of values written is not wanted.
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        GLES_CALL(gl, glGetProgramResourceiv, p, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr, &binding);
        AddBinding(resources.buffers, {NameIndex(BaseName(name)), binding, -1}, update);
    }
}
} // namespace

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle* program, ComputeProgramResources& resources,
                                                   std::vector<ComputeConstantBufferInfo>& constantBuffers,
                                                   std::vector<ComputeUniformDesc>& values, bool update)
{
    if (!program || program->program == 0 || program->program == kGlNoObject)
        return;
    // A first resolve starts from empty lists. An update merges into the lists it is given,
    // matching by name, so known entries keep their place and take the new program's bindings.
    if (!update)
    {
        resources = ComputeProgramResources();
        constantBuffers.clear();
        values.clear();
    }
    const GLuint p = program->program;
    m_GL.UseProgram(p);
    const std::vector<int32_t> reportedTextures = GatherComputeUniforms(m_GL, p, resources, values, update);
    // Only an update can hold textures from an earlier program; after a fresh start every listed
    // texture was just reported.
    if (update)
        DropUnreportedTextures(resources, reportedTextures);
    GatherComputeUniformBlocks(m_GL, p, constantBuffers);
    GatherStorageBlocks(m_GL, p, resources, update);
}

// Expects the textures and buffers to be bound by now, through UpdateComputeResources and
// UpdateComputeConstantBuffers. The barriers those binds asked for are still pending and go out
// here.
void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle* program, unsigned x, unsigned y, unsigned z)
{
    if (!program || program->program == kGlNoObject || !m_GL.functions.glDispatchCompute)
        return;
    m_GL.UseProgram(program->program);
    // Binding the targets can ask for more barriers, so it comes before the flush. The mask must
    // be narrowed before the flush as well, since that is where it is read.
    BindRandomWriteTargets();
    m_BarrierMask = kDispatchMask;
    FlushBarriers();
    GLES_CALL(m_GL, glDispatchCompute, x, y, z);
}

// ---------------------------------------------------------------------------------------------
// Compute constant buffers and the resources of a dispatch

void GfxDeviceGLES::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ComputeBufferID* outBuffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        // Each output is set to 0 first, so an entry that is skipped or fails reads as no buffer
        // while the loop goes on with the rest.
        outBuffers[i] = 0;
        if (!m_GL.caps.hasComputeShaders || !sizes || sizes[i] == 0)
            continue;
        ComputeConstantBufferGLES cb;
        cb.size = sizes[i];
        cb.data = BufferManagerGLES::Get().AcquireBuffer(cb.size, kDataBufferUniforms);
        if (!cb.data)
            continue;
        cb.data->EnsureAllocated(cb.size);
        // Ids start at 1 and each success takes the next one, so 0 is free to mean none. They
        // index a map of their own, so the same number may also name an ordinary compute buffer.
        outBuffers[i] = m_NextComputeConstantBuffer++;
        m_ComputeConstantBuffers[outBuffers[i]] = cb;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        auto found = m_ComputeConstantBuffers.find(buffers[i]);
        // Unknown ids are passed over, including the 0 that CreateComputeConstantBuffers leaves
        // for an entry it could not make.
        if (found == m_ComputeConstantBuffers.end())
            continue;
        if (found->second.data)
            found->second.data->Release();
        m_ComputeConstantBuffers.erase(found);
    }
}

uint32_t GfxDeviceGLES::GetComputeConstantBufferName(ComputeBufferID id) const
{
    auto found = m_ComputeConstantBuffers.find(id);
    return found == m_ComputeConstantBuffers.end() || !found->second.data ? 0 : found->second.data->GetName();
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                                 uint32_t dataSize, const void* data, const uint32_t* sizes,
                                                 const uint32_t* offsets, const int32_t* bindPoints)
{
    // The mask has one bit for each buffer, so the loop stops at 32; a shift by 32 would be
    // undefined.
    for (unsigned i = 0; i < count && i < 32; ++i)
    {
        // A negative bind point leaves the buffer out altogether: even with its dirty bit set,
        // nothing is uploaded.
        if (bindPoints[i] < 0)
            continue;
        auto found = m_ComputeConstantBuffers.find(buffers[i]);
        if (found == m_ComputeConstantBuffers.end())
            continue;
        ComputeConstantBufferGLES& cb = found->second;
        // Only dirty buffers take new contents, but clean ones are still bound below, because
        // another program may have used the same bind point since.
        if (dirtyMask & (1u << i))
        {
            // Cut to the buffer's own size: 80 bytes offered to a buffer of 64 upload 64. The
            // range test below uses the size after the cut.
            const uint32_t size = sizes[i] < cb.size ? sizes[i] : cb.size;
            // A range outside the caller's data is refused rather than read past its end.
            if (!data || uint64_t(offsets[i]) + size > dataSize)
            {
                ErrorString(FormatString("UpdateComputeConstantBuffers: buffer %u asks for %u bytes at offset %u of %u",
                                         i, size, offsets[i], dataSize));
                // Leaves the bind out too, so this bind point keeps whatever buffer it had.
                continue;
            }
            if (!cb.data || cb.data->IsInFlight())
            {
                // The GPU may still read the old contents: a fresh buffer takes the new ones.
                if (cb.data)
                    cb.data->Release();
                cb.data = BufferManagerGLES::Get().AcquireBuffer(cb.size, kDataBufferUniforms);
                // The record is left with null data. A later update that marks it dirty tries
                // again, while one that does not stops at the test below.
                if (!cb.data)
                    continue;
                cb.data->EnsureAllocated(cb.size);
            }
            cb.data->Upload(0, size, static_cast<const uint8_t*>(data) + offsets[i]);
        }
        if (!cb.data)
            continue;
        GLES_CALL(m_GL, glBindBufferBase, GL_UNIFORM_BUFFER, GLuint(bindPoints[i]), cb.data->GetName());
        // The indexed bind also moves the general uniform binding, so the layer's record must
        // follow it.
        m_GL.State().buffer[10] = cb.data->GetName();
        cb.data->MarkUsed();
    }
}

void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const ComputeTextureResource* textures,
                                           unsigned /*samplerCount*/, const int32_t* /*samplers*/,
                                           unsigned bufferCount, const ComputeBufferResource* buffers,
                                           unsigned writeCount, const ComputeWriteResource* writes)
{
    // Textures sample with the settings they were given by SetTextureParams.
    for (unsigned i = 0; i < textureCount; ++i)
    {
        // FindTexture also makes a fill still owed to the texture, so the shader does not sample
        // storage without contents.
        const TextureGLES* found = FindTexture(textures[i].texture);
        if (!found)
            continue;
        // Only asked for here. All barriers for this call's resources wait for the flush in
        // DispatchComputeProgram.
        DeferredBarrier(kBarrierTextureFetch, GetImageWriteTime(textures[i].texture));
        m_GL.BindTextureOnUnit(textures[i].unit, found->name, found->dim);
    }
    // Buffers that are only read come before the written ones. A write bind stamps a time still to
    // come, and a read bind of the same buffer after it would ask for a barrier against a write
    // that has not happened.
    for (unsigned i = 0; i < bufferCount; ++i)
    {
        auto found = m_ComputeBuffers.find(ComputeBufferID(buffers[i].buffer));
        if (found != m_ComputeBuffers.end())
            BindComputeBuffer(buffers[i].binding, buffers[i].counterBinding, false, found->second, false);
    }
    for (unsigned i = 0; i < writeCount; ++i)
    {
        const ComputeWriteResource& w = writes[i];
        // The sign bit marks an image, and the other 31 bits hold its unit. A binding of
        // 0x80000003, negative as a signed integer, means image unit 3; a binding of 3 means
        // storage binding 3.
        if (w.binding < 0)
        {
            BindImage(int(uint32_t(w.binding) & 0x7FFFFFFFu), w.texture);
            continue;
        }
        auto found = m_ComputeBuffers.find(ComputeBufferID(w.buffer));
        // Unlike the read buffers above, a written one may have its counter set back to 0 on
        // request, before the dispatch appends to it.
        if (found != m_ComputeBuffers.end())
            BindComputeBuffer(w.binding, w.counterBinding, w.resetCounter != 0, found->second, true);
    }
}
