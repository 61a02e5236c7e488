// The Metal device's shader constants: the ring of shared constant buffers, the bound programs,
// the transforms, the per-object matrices and the writing of parameter values.
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

// ---- Ring ------------------------------------------------------------------------------------
void GfxDeviceMetal::MetalConstantRingNextBuffer()
{
    // Moves to the next ring buffer and puts the current block at its start. Block size and stage
    // offsets stay as they are, so a layout or a copy in progress continues in the new buffer.
    MetalDeviceState& s = GetMetalDeviceState();
    const int32_t frame = (int32_t)s.frameCounter.load();
    m_Ring.currentIndex = (m_Ring.currentIndex + 1) % kMetalConstantRingCount;
    const int i = m_Ring.currentIndex;
    // A buffer the GPU may still read is replaced, never waited for.
    if (!m_Ring.buffers[i] || m_Ring.frameOfUse[i] - s.completedFrame.load() >= 1)
    {
        m_Ring.buffers[i] = s.device->newBufferWithLength(kMetalConstantBufferSize, 0);
        m_Ring.buffers[i]->setLabel(FormatString("ConstBuffer_%i", frame));
    }
    m_Ring.frameOfUse[i] = frame;
    m_Ring.contents = (uint8_t*)m_Ring.buffers[i]->contents();
    m_Ring.blockStart = 0;
}

void GfxDeviceMetal::MetalConstantRingStart()
{
    // Sizes are zeroed along with the offsets, so the next layout begins at offset 0 and a
    // carry-forward before it returns at once.
    MetalConstantRingNextBuffer();
    for (int i = 0; i < kShaderStageCount; ++i)
        m_Ring.stageOffsets[i] = m_Ring.stageSizes[i] = 0;
    m_Ring.blockSize = 0;
}

void GfxDeviceMetal::MetalConstantRingBeginLayout()
{
    // A layout runs as BeginLayout, one Reserve for each stage with constants, then EndLayout.
    // Stepping over the previous block keeps its bytes intact for draws that were already encoded.
    m_Ring.blockStart += m_Ring.blockSize;
    m_Ring.blockSize = 0;
    for (int i = 0; i < kShaderStageCount; ++i)
        m_Ring.stageOffsets[i] = m_Ring.stageSizes[i] = 0;
}

void GfxDeviceMetal::MetalConstantRingReserve(int stage, int bytes)
{
    // Stages lie back to back: 208 bytes for the vertex stage and 64 for the fragment stage give
    // offsets 0 and 208 and a block of 272 bytes.
    m_Ring.stageOffsets[stage] = m_Ring.blockSize;
    m_Ring.stageSizes[stage] = bytes;
    m_Ring.blockSize += bytes;
}

void GfxDeviceMetal::MetalConstantRingEndLayout()
{
    // Rounds up to a multiple of 64, so 272 becomes 320 and each block start stays a multiple of
    // 64 as well.
    m_Ring.blockSize = (m_Ring.blockSize + 63) & ~63;
    // No values have been written to the block yet, so moving to another buffer needs no copy.
    if (m_Ring.blockStart + m_Ring.blockSize > kMetalConstantBufferSize)
        MetalConstantRingNextBuffer();
}

// Gives the next draw its own copy of the block. Encoded draws refer to the buffer by offset and
// are read by the GPU later, so writing new matrices over the old block would change them too.
// Copying the whole block keeps the shader values that are not written again for each draw.
void GfxDeviceMetal::MetalConstantRingCarryForward()
{
    if (m_Ring.blockSize <= 0)
        return;
    // The old buffer stays alive until the block is copied.
    mtl::Ref<mtl::Buffer> oldBuffer = m_Ring.buffers[m_Ring.currentIndex];
    const uint8_t* oldBlock = m_Ring.contents + m_Ring.blockStart;
    m_Ring.blockStart += m_Ring.blockSize;
    if (m_Ring.blockStart + m_Ring.blockSize > kMetalConstantBufferSize)
        MetalConstantRingNextBuffer();
    if (m_Ring.contents && oldBlock)
        memmove(m_Ring.contents + m_Ring.blockStart, oldBlock, (size_t)m_Ring.blockSize);
}

void GfxDeviceMetal::MetalConstantRingBind(int stage)
{
    const mtl::Ref<mtl::RenderCommandEncoder>& encoder = GetMetalDeviceState().renderEncoder;
    const mtl::Ref<mtl::Buffer>& buffer = m_Ring.buffers[m_Ring.currentIndex];
    if (stage == kShaderVertex)
        encoder->setVertexBuffer(buffer, (uint64_t)(m_Ring.blockStart + m_Ring.stageOffsets[kShaderVertex]), 0);
    else
        encoder->setFragmentBuffer(buffer, (uint64_t)(m_Ring.blockStart + m_Ring.stageOffsets[kShaderFragment]), 0);
}

// ---- Programs --------------------------------------------------------------------------------
namespace
{
int ConstantBufferSize(const GpuProgramParameters* params)
{
    return params && !params->GetConstantBuffers().empty() ? params->GetConstantBuffers()[0].size : 0;
}
} // namespace

// Works in two passes because EndLayout may switch the ring to another buffer: space for all
// stages is settled first, and only then are values written.
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                          const GpuProgramParameters* const params[kShaderStageCount],
                                          const uint8_t* const values[kShaderStageCount])
{
    MetalEnsureRenderPass();
    MetalConstantRingBeginLayout();
    bool apply[kShaderStageCount] = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // Kept as pointers and read again at each draw, so both must stay valid while they are
        // bound.
        m_Programs[stage] = programs[stage];
        m_ProgramParams[stage] = params[stage];
        if (!programs[stage] || !params[stage])
            continue;
        const int size = ConstantBufferSize(params[stage]);
        // A block comes from shader text: one that cannot fit a ring buffer is refused.
        if (size < 0 || size > kMetalConstantBufferSize)
        {
            ErrorString(FormatString("Metal: constant buffer of %d bytes does not fit the %d-byte constant ring "
                                     "buffer; its values are not set",
                                     size, (int)kMetalConstantBufferSize));
            // The stage stays bound with a reserved size of 0, which makes the later bounds checks
            // reject its values.
            continue;
        }
        if (size > 0 && m_Ring.blockSize + size > kMetalConstantBufferSize)
        {
            ErrorString(FormatString("Metal: constant buffers of %d bytes together do not fit the %d-byte constant "
                                     "ring buffer; the values of stage %d are not set",
                                     m_Ring.blockSize + size, (int)kMetalConstantBufferSize, stage));
            continue;
        }
        if (size > 0)
            MetalConstantRingReserve(stage, size);
        // A stage with no constants is still applied, because its stream may hold textures.
        apply[stage] = true;
    }
    MetalConstantRingEndLayout();
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (apply[stage])
            programs[stage]->ApplyGpuProgram(*params[stage], values[stage]);
}

bool GfxDeviceMetal::IsShaderActive(int stage) const
{
    return stage >= 0 && stage < kShaderStageCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(void* subProgram) { delete static_cast<GpuProgram*>(subProgram); }

// ---- Transforms ------------------------------------------------------------------------------
void GfxDeviceMetal::SetWorldMatrix(const float matrix[16])
{
    m_World = Matrix4x4f(matrix);
    m_MatrixDirty |= 1;
}

void GfxDeviceMetal::SetViewMatrix(const float matrix[16])
{
    m_MatrixDirty |= 3;
    BuiltinShaderParamValues& b = m_BuiltinParamValues;
    b.SetMatrixParam(kShaderMatView, Matrix4x4f(matrix));
    // The product uses the projection stored at this moment, so the projection has to be set
    // before the view to be part of it.
    b.SetMatrixParam(kShaderMatViewProj, b.GetMatrixParam(kShaderMatProj) * b.GetMatrixParam(kShaderMatView));
    // Setting the view resets the world matrix, so a world transform must be set after it.
    m_World.SetIdentity();
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // Two versions are kept: callers get back the matrix as they passed it, while shaders get the
    // one converted in place for the device's depth range and inversion flag.
    m_ProjectionAsGiven = matrix;
    Matrix4x4f& p = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    p = matrix;
    CalculateDeviceProjectionMatrix(p, m_UsesOpenGLDepthRange, m_InvertProjectionMatrix);
}

void GfxDeviceMetal::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    // The world and view setters mark these bits. The product is computed on demand and cached, so
    // repeated draws with unchanged transforms reuse it.
    if (m_MatrixDirty & 3)
    {
        m_WorldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
        m_MatrixDirty &= ~3u;
    }
    matrix = m_WorldView;
}

const Matrix4x4f& GfxDeviceMetal::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
const Matrix4x4f& GfxDeviceMetal::GetWorldMatrix() const { return m_World; }
const Matrix4x4f& GfxDeviceMetal::GetProjectionMatrix() const { return m_ProjectionAsGiven; }
const Matrix4x4f& GfxDeviceMetal::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

// ---- Per-object matrices ---------------------------------------------------------------------
namespace
{
Matrix4x4f NormalMatrix(const Matrix4x4f& mv)
{
    // Inverse-transpose of the upper 3x3, widened with a zero fourth row and (0, 0, 0, 1).
    Matrix4x4f upper = mv;
    // Clears the translation so that only the upper 3x3 is inverted. The inverse-transpose keeps
    // normals perpendicular under uneven scale: a scale of (2, 1, 1) becomes (0.5, 1, 1).
    for (int i = 0; i < 3; ++i)
        upper.GetPtr()[12 + i] = 0.0f;
    Matrix4x4f inverse;
    InvertMatrix4x4General3D(upper, inverse);
    inverse.Transpose();
    float* m = inverse.GetPtr();
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return inverse;
}

void WriteMatrix(uint8_t* area, int areaSize, int offset, const Matrix4x4f& m)
{
    // A matrix needs 64 bytes: with an area of 256, offset 192 is the last that fits. A stage
    // without reserved space has size 0 and takes none.
    if (offset < 0 || offset + 64 > areaSize)
        return;
    memcpy(area + offset, m.GetPtr(), 64);
}
} // namespace

// Finishes the state for one draw: per-object matrices go into the current block, the block is
// bound, and a copy is made for the next draw. The carry-forward must come last, because it moves
// the block start from which the binding offset is computed.
void GfxDeviceMetal::BeforeDrawCall()
{
    Matrix4x4f mv;
    GetWorldViewMatrix(mv);
    MetalEnsureRenderPass();
    const Matrix4x4f& p = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (!m_Programs[stage] || !m_ProgramParams[stage])
            continue;
        const BuiltinMatrixParamBinding* records = m_ProgramParams[stage]->GetBuiltinMatrixBindings();
        SetStageMatrixBindings(stage, records);
        uint8_t* area = m_Ring.contents ? m_Ring.contents + m_Ring.blockStart + m_Ring.stageOffsets[stage] : nullptr;
        const int areaSize = m_Ring.stageSizes[stage];
        if (area)
        {
            for (int i = 0; i < kBuiltinPerObjectMatrixCount; ++i)
            {
                const int offset = records[i].index;
                if (offset < 0)
                    continue;
                Matrix4x4f value;
                switch (i)
                {
                case kShaderInstanceMatMVP: value = p * mv; break;
                case kShaderInstanceMatMV: value = mv; break;
                case kShaderInstanceMatM: value = m_World; break;
                case kShaderInstanceMatInvM: InvertMatrix4x4General3D(m_World, value); break;
                case kShaderInstanceMatTransMV: value = mv; value.Transpose(); break;
                case kShaderInstanceMatInvTransMV:
                    InvertMatrix4x4General3D(mv, value);
                    value.Transpose();
                    break;
                default: value = NormalMatrix(mv); break;
                }
                WriteMatrix(area, areaSize, offset, value);
            }
        }
        if (stage <= kShaderFragment)
            MetalConstantRingBind(stage);
    }
    MetalConstantRingCarryForward();
}

// ---- Writing values --------------------------------------------------------------------------
namespace
{
int DataTypeBytes(int dataType)
{
    // These sizes must match what MetalWriteConstant writes per component, since the bounds checks
    // are made with them before the write.
    switch (dataType)
    {
    case 0: case 1: return 4;
    case 2: return 1;
    case 3: case 4: return 2;
    default: return 4;
    }
}
} // namespace

// Writes components floats as the data type; answers the bytes written.
int MetalWriteConstant(uint8_t* destination, int dataType, const float* source, int components)
{
    switch (dataType)
    {
    case 1:
        for (int i = 0; i < components; ++i)
        {
            // The cast drops the fraction, 2.9 to 2 and -2.9 to -2, and needs a value that fits
            // the integer type.
            const int32_t v = (int32_t)source[i];
            memcpy(destination + i * 4, &v, 4);
        }
        return components * 4;
    case 2:
        // Any nonzero value counts as true, so 0.25 gives 1 where an integer cast would give 0.
        for (int i = 0; i < components; ++i)
            destination[i] = source[i] != 0.0f ? 1 : 0;
        return components;
    case 3:
    {
        const FloatToHalfConverter& table = GetFloatToHalfConverter();
        for (int i = 0; i < components; ++i)
        {
            const uint16_t h = ConvertFloatToHalf(table, source[i]);
            memcpy(destination + i * 2, &h, 2);
        }
        return components * 2;
    }
    case 4:
        for (int i = 0; i < components; ++i)
        {
            const int16_t v = (int16_t)source[i];
            memcpy(destination + i * 2, &v, 2);
        }
        return components * 2;
    default:
        memcpy(destination, source, (size_t)components * 4);
        return components * 4;
    }
}

// Fills one stage's area from the value stream, read in the order of the parameter list. With a
// null stream, the low 30 bits of a parameter's name pick a built-in matrix or vector instead, if
// they lie in range.
void GfxDeviceMetal::MetalApplyProgramValues(const GpuProgramMetal& program, const GpuProgramParameters& params,
                                             const uint8_t* values)
{
    if (params.GetConstantBuffers().empty() || !m_Ring.contents)
        return;
    const int stage = program.GetShaderStage();
    uint8_t* base = m_Ring.contents + m_Ring.blockStart + m_Ring.stageOffsets[stage];
    const int areaSize = m_Ring.stageSizes[stage];
    const uint8_t* cursor = values;
    for (const ValueParameter& v : params.GetConstantBuffers()[0].valueParams)
    {
        float source[16] = {};
        int components;
        if (v.isMatrix)
        {
            components = 16;
            if (cursor)
            {
                int32_t count;
                memcpy(&count, cursor, 4);
                // The stream holds the float count (16) of a matrix entry.
                const int floats = count <= 4 && count > 0 ? count * 4 : (count > 16 || count < 0 ? 16 : count);
                // Counts 1 to 4 mean rows of four floats, so 3 copies 12; a count of 16 copies 16,
                // and anything negative or larger is held to 16.
                memcpy(source, cursor + 4, (size_t)floats * 4);
                cursor += 4 + (size_t)floats * 4;
            }
            else if ((v.name & 0x3FFFFFFF) < kBuiltinMatrixCount)
                memcpy(source, m_BuiltinParamValues.GetMatrixParam(v.name & 0x3FFFFFFF).GetPtr(), 64);
        }
        else
        {
            components = v.cols < 1 ? 1 : (v.cols > 4 ? 4 : v.cols);
            if (cursor)
            {
                memcpy(source, cursor, 16);
                cursor += 16;
            }
            else if ((v.name & 0x3FFFFFFF) < kBuiltinVectorCount)
                memcpy(source, m_BuiltinParamValues.GetVectorParam(v.name & 0x3FFFFFFF).GetPtr(), 16);
        }
        // Offsets come from shader text: a value outside the stage's area is not written.
        const int bytes = components * DataTypeBytes(v.dataType);
        // The cursor has already moved past this entry, so skipping the write keeps the following
        // ones in step with the stream.
        if (v.index < 0 || v.index + bytes > areaSize)
            continue;
        MetalWriteConstant(base + v.index, v.dataType, source, components);
    }
}

// ---- Property blocks -------------------------------------------------------------------------
void GfxDeviceMetal::SetShaderProperties(const ShaderPropertyBlock& block)
{
    // Writes into the block that SetShadersThreadable laid out, so it must follow that call.
    // Carry-forward copies the values along for later draws, until the next layout starts a block
    // without them.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (m_Programs[stage] && m_ProgramParams[stage])
            MetalApplyShaderProperties(block, *m_ProgramParams[stage], stage);
}

void GfxDeviceMetal::MetalApplyShaderProperties(const ShaderPropertyBlock& block, const GpuProgramParameters& params,
                                                int stage)
{
    const float* values = block.GetValues().data();
    const size_t valueCount = block.GetValues().size();
    uint8_t* area = m_Ring.contents ? m_Ring.contents + m_Ring.blockStart + m_Ring.stageOffsets[stage] : nullptr;
    const int areaSize = m_Ring.stageSizes[stage];
    for (const ShaderPropertyEntry& e : block.GetEntries())
    {
        const size_t slots = (size_t)e.rows * e.columns * (size_t)(e.count > 0 ? e.count : 0);
        if (e.offset < 0 || (size_t)e.offset + slots > valueCount)
            continue;
        const float* data = values + e.offset;
        if (e.textureDimension != 0)
        {
            if (const TextureParameter* t = params.FindTextureParam(e.name, e.textureDimension))
            {
                TextureID texture;
                // The float array carries the texture ID as raw bytes, so it is copied and not
                // converted.
                memcpy(&texture, data, sizeof(texture));
                SetTexture(stage, t->textureUnit, t->samplerUnit, texture, t->dim, 0.0f);
            }
            continue;
        }
        int cb = -1;
        const ValueParameter* v = params.FindParam(e.name, &cb);
        if (!v || !area)
            continue;
        if (e.rows == 4)
        {
            // Type 0 takes 16 floats in 64 bytes; other types get 16 halves in 32. Of an array,
            // only the first matrix is written.
            const int bytes = v->dataType == 0 ? 64 : 32;
            if (v->index >= 0 && v->index + bytes <= areaSize && slots >= 16)
                MetalWriteConstant(area + v->index, v->dataType == 0 ? 0 : 3, data, 16);
        }
        else if (e.rows == 1)
        {
            float vec[4] = {data[0], 0.0f, 0.0f, 0.0f};
            // Entries without four columns pass on only their first float: a single 5 for a
            // four-component parameter becomes (5, 0, 0, 0).
            if (e.columns == 4 && slots >= 4)
                memcpy(vec, data, 16);
            const int components = v->cols < 1 ? 1 : (v->cols > 4 ? 4 : v->cols);
            const int bytes = components * DataTypeBytes(v->dataType);
            if (v->index >= 0 && v->index + bytes <= areaSize)
                MetalWriteConstant(area + v->index, v->dataType, vec, components);
        }
    }
}
