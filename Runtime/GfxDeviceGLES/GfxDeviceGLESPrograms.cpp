// The OpenGL ES device: programs, constant buffers, texture combiners and the per-draw step that
// uploads fixed-function values and uniforms.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/GfxDeviceGLES/FixedFunctionGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLESInternal.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/TextureCombinerStages.h"

// With no program set, as after SetTextureCombinersThreadable, each stage reads as inactive,
// although a draw then runs a generated fixed-function program.
bool GfxDeviceGLES::IsShaderActive(int stage) const
{
    if (!m_Program)
        return false;
    return stage == kShaderVertex     ? m_Program->HasStage(1)
           : stage == kShaderFragment ? m_Program->HasStage(2)
           : stage == kShaderGeometry ? m_Program->HasStage(3)
                                      : false;
}

void GfxDeviceGLES::DestroySubProgram(void* subProgram) { delete static_cast<GpuProgram*>(subProgram); }

namespace
{
// Packs the id into the low sixteen bits and the size into the high sixteen: id 3 with size 256
// gives 0x01000003. UploadMatrices looks up a matrix binding's cbInfo as this same key, so the
// layout cannot change here alone.
uint32_t ConstantBufferKey(int id, int size) { return (uint32_t)(id & 0xFFFF) | ((uint32_t)size << 16); }
} // namespace

// Buffers are kept by id and size together, so the same id with another size gets its own entry,
// and asking again for a pair already there changes nothing.
void GfxDeviceGLES::CreateConstantBuffer(int id, int size)
{
    const uint32_t key = ConstantBufferKey(id, size);
    if (m_ConstantBuffers.count(key))
        return;
    ConstantBufferGLES& entry = m_ConstantBuffers[key];
    // The zeroed copy in memory is what matrices are compared with and written to;
    // UploadConstantBuffers sends it to the GL buffer when it is marked dirty.
    entry.data.assign((size_t)size, 0);
    entry.buffer = m_GL.CreateBuffer((uint32_t)size, nullptr, GL_DYNAMIC_DRAW);
}

// Each buffer the program declares is bound where the program wants it; the others are left unbound.
void GfxDeviceGLES::BindConstantBuffers(const GpuProgramParameters& params)
{
    // Resetting the bindings of the last program first keeps its buffers from being bound again
    // for one that does not declare them.
    for (auto& entry : m_ConstantBuffers)
        entry.second.binding = -1;
    for (const ConstantBufferParameter& cb : params.GetConstantBuffers())
    {
        auto found = m_ConstantBuffers.find(ConstantBufferKey(cb.id, cb.size));
        if (found != m_ConstantBuffers.end())
            found->second.binding = cb.bindIndex;
    }
}

// Reads only the vertex slot of the three arrays. A missing program, one of another kind or
// missing parameters switch the device to the fixed-function path, which BeforeDrawCall takes when
// m_Program or m_ProgramParams is null.
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                         const GpuProgramParameters* const params[kShaderStageCount],
                                         const uint8_t* const values[kShaderStageCount])
{
    GpuProgram* program = programs[kShaderVertex];
    if (!program || program->m_ProgramType != kGlslProgramKind || !params[kShaderVertex])
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
        m_ProgramValues.clear();
        SetStageMatrixBindings(kShaderVertex, nullptr);
        return;
    }
    // Forgetting the last fixed-function program makes the next fixed-function draw offer it all
    // matrices and bind its constant buffers again.
    m_FFProgram = nullptr;
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    const GpuProgramParameters& p = *params[kShaderVertex];
    const size_t size = (size_t)p.GetValuesSize();
    if (m_ProgramValues.size() < size)
        m_ProgramValues.resize(size);
    if (values[kShaderVertex] && size)
        memcpy(m_ProgramValues.data(), values[kShaderVertex], size);
    // A program just switched to has not been given the current matrices, so the next draw uploads
    // them all. Setting the same program again keeps the dirty bits as they are.
    if (m_Program != glsl)
        m_TransformDirty = kAllTransformsDirty;
    m_Program = glsl;
    // Only the address is kept: the parameters have to outlive the draws made with them.
    m_ProgramParams = &p;
    BindConstantBuffers(p);
    glsl->ApplyParameters(p, m_ProgramValues.data());
    SetStageMatrixBindings(kShaderVertex, p.GetBuiltinMatrixBindings());
}

// Lays a block's values over the program already set, so it must follow SetShadersThreadable;
// without a program or entries it does nothing. Names are matched against the program's own
// parameters, and a name it lacks is ignored.
void GfxDeviceGLES::SetShaderProperties(const ShaderPropertyBlock& block)
{
    if (!m_Program || !m_ProgramParams || block.GetEntries().size() == 0)
        return;
    const float* values = block.GetValues().data();
    const size_t valueCount = block.GetValues().size();
    UniformValueCache& cache = m_Program->GetValueCache();
    for (const ShaderPropertyEntry& e : block.GetEntries())
    {
        // Slots are floats: 1 row, 4 columns and a count of 3 take 12, so at offset 8 the block
        // must hold at least 20 values or the entry is skipped.
        const size_t slots = (size_t)e.rows * e.columns * (size_t)(e.count > 0 ? e.count : 0);
        if (e.offset < 0 || (size_t)e.offset + slots > valueCount)
            continue;
        const float* data = values + e.offset;
        if (e.textureDimension != 0)
        {
            for (const TextureParameter& t : m_ProgramParams->GetTextureParams())
                if (t.name == e.name)
                {
                    // A texture entry keeps the id's bytes in the float array, so they are copied
                    // out rather than converted.
                    TextureID texture;
                    memcpy(&texture, data, sizeof(texture));
                    SetTexture(kShaderFragment, t.textureUnit, t.samplerUnit, texture, t.dim, 0.0f);
                    break;
                }
            continue;
        }
        for (const ValueParameter& v : m_ProgramParams->GetValueParams())
        {
            if (v.name != e.name || v.cols != e.columns)
                continue;
            // Four-by-four matrices go straight to GL, while vectors go through the value cache,
            // element i to index + i. Other shapes are dropped.
            if (v.isMatrix && e.rows == 4 && e.columns == 4)
                GLES_CALL(m_GL, glUniformMatrix4fv, v.index, 1, GL_FALSE, data);
            else if (!v.isMatrix && e.rows == 1)
                for (int i = 0; i < e.count; ++i)
                    cache.SetVector(m_GL, v.index + i, v.dataType, v.cols, data + (size_t)i * e.columns);
            break;
        }
    }
}

TextureCombinersHandle* GfxDeviceGLES::CreateTextureCombiners(int count, const Prismor::ParserTextureStage* stages,
                                                             const Prismor::PropertySheet*, bool, bool)
{
    // One attribute per stage's texture coordinate beside position, colour and normal.
    if (count < 0 || !stages || count + 3 >= m_GL.caps.maxVertexAttributes)
        return nullptr;
    // With 16 vertex attributes, 12 stages pass the test above and 13 do not. The caller owns the
    // handle and gives it back through DeleteTextureCombiners.
    TextureCombinersHandle* combiners = new TextureCombinersHandle();
    combiners->stageCount = count;
    combiners->stages.assign(stages, stages + count);
    return combiners;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle* combiners, const Prismor::PropertySheet* sheet)
{
    TextureCombinerTexture textures[4];
    Vector4f colors[4];
    if (combiners)
        ResolveTextureCombinerStages(combiners->stages.data(), combiners->stageCount, sheet, textures, colors);
    SetTextureCombinersThreadable(combiners, textures, colors);
}

// Makes the combiners current and drops any program, so that the next draw goes through
// ApplyFixedFunctionProgram. Null combiners give no stages but still select that path.
void GfxDeviceGLES::SetTextureCombinersThreadable(TextureCombinersHandle* combiners,
                                                  const TextureCombinerTexture* t, const Vector4f* colors)
{
    // The stage count is held to the smallest of the handle's count, the texture units, eight and
    // four: six stages on a device with 16 units become four.
    const int maxUnits = m_GL.caps.maxTextureUnits < 8 ? m_GL.caps.maxTextureUnits : 8;
    int count = combiners ? combiners->stageCount : 0;
    count = count < maxUnits ? count : maxUnits;
    count = count < 4 ? count : 4; // the callers' arrays hold four stages
    m_StageCount = count;
    m_LightmapMask = 0;
    for (int i = 0; i < count; ++i)
    {
        const Prismor::ParserTextureStage& stage = combiners->stages[(size_t)i];
        TextureUnitGLES& unit = m_Units[i];
        if (t)
        {
            SetTexture(kShaderFragment, i, i, t[i].texture, t[i].dim, t[i].bias);
            unit.scaleOffset = t[i].scaleOffset;
            unit.dim = t[i].dim;
        }
        // A set bit makes the draw take the lightmap's scale and offset for this stage in place of
        // the unit's own.
        if (stage.usesLightmapMatrix)
            m_LightmapMask |= 1u << i;
        unit.color = colors ? colors[i] : Vector4f(0, 0, 0, 0);
        unit.colorCombiner = (uint32_t)stage.colorCombiner;
        unit.alphaCombiner = (uint32_t)stage.alphaCombiner;
    }
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    m_GL.ActiveTexture(0);
}

namespace
{
// The generated vertex program fogs with exp2: exp(-d z) = exp2(-(d log2 e) z) and
// exp(-(d z)^2) = exp2(-(d sqrt(log2 e) z)^2).
const float kFogExpScale = 1.442695f;   // log2(e)
const float kFogExp2Scale = 1.2011224f; // sqrt(log2(e))

void SetVectorIfBound(BuiltinShaderParamValues& values, int index, const Vector4f& v)
{
    if (index >= 0)
        values.SetVectorParam(index, v);
}
} // namespace

// Brings GL up to date just before a draw. The values and the program come first, because the
// program decides which matrix table is used and can widen the upload; matrices come next, because
// those in constant buffers only change the copies that UploadConstantBuffers then sends.
void GfxDeviceGLES::BeforeDrawCall()
{
    m_Framebuffers.PrepareForDraw();
    const uint32_t dirty = m_TransformDirty;
    if (dirty & kWorldViewDirty)
    {
        m_WorldView = m_View * m_World;
        m_TransformDirty &= ~uint32_t(kWorldViewDirty);
    }
    SetFixedFunctionValues();
    const BuiltinMatrixParamBinding* table = nullptr;
    FixedFunctionProgramGLES* ffProgram = nullptr;
    uint32_t upload = dirty;
    if (!m_Program || !m_ProgramParams)
    {
        // Sets upload to all matrices when the generated program differs from the last one. With
        // no usable program the rest of the preparation is skipped.
        ffProgram = ApplyFixedFunctionProgram(upload);
        if (ffProgram == nullptr)
            return;
        table = ffProgram->GetParameters().GetBuiltinMatrixBindings();
    }
    else
        table = m_ProgramParams->GetBuiltinMatrixBindings();
    UploadMatrices(upload, table, ffProgram);
    UploadConstantBuffers();
    if (m_RandomWriteHighest >= 0)
        BindRandomWriteTargets();
    FlushBarriers();
}

// Writes lights, fog and the alpha reference into the built-in values, from which the generated
// program is fed in ApplyFixedFunctionProgram. It runs for GLSL programs as well.
void GfxDeviceGLES::SetFixedFunctionValues()
{
    const FFVectorIndices& ff = FFVectors();
    // The material and the fixed-function colour are in their vectors since they were set.
    if (m_Lighting)
    {
        // The base index is tested here because -1 plus a light number would pass SetVectorIfBound
        // and overwrite an unrelated vector.
        for (int i = 0; i < m_LightCount && ff.lightColor0 >= 0; ++i)
        {
            const Vector4f& c = m_BuiltinParamValues.GetVectorParam(kShaderVecLightColor0 + i);
            SetVectorIfBound(m_BuiltinParamValues, ff.lightColor0 + i,
                             Vector4f(c.x * 0.5f, c.y * 0.5f, c.z * 0.5f, c.w * 0.5f));
        }
    }
    if (m_FogParams.fogMode >= 1)
    {
        SetVectorIfBound(m_BuiltinParamValues, ff.fogColor, m_FogParams.color);
        float a = 0.0f;
        // For linear fog, start 10 and end 60 give a = 0.02, so z is -0.02 and w is 1.2: distance
        // times z plus w is 1 at the start and 0 at the end. A range near zero leaves a at 0 and
        // avoids the division.
        const float range = m_FogParams.end - m_FogParams.start;
        if (m_FogParams.fogMode == 1 && std::fabs(range) > 0.0001f)
            a = 1.0f / range;
        const float density = m_FogParams.density;
        SetVectorIfBound(m_BuiltinParamValues, ff.fogParams,
                         Vector4f(density * kFogExp2Scale, density * kFogExpScale,
                                  m_FogParams.fogMode == 1 ? -a : 0.0f,
                                  m_FogParams.fogMode == 1 ? a * m_FogParams.end : 0.0f));
    }
    SetVectorIfBound(m_BuiltinParamValues, ff.alphaRef, Vector4f(m_AlphaRef, m_AlphaRef, m_AlphaRef, m_AlphaRef));
}

// Builds a key from the current fixed-function state, gets the matching program from the cache and
// applies the built-in values to it. Returns null when no program could be had.
FixedFunctionProgramGLES* GfxDeviceGLES::ApplyFixedFunctionProgram(uint32_t& upload)
{
    const FFVectorIndices& ff = FFVectors();
    for (int i = 0; i < m_StageCount; ++i)
    {
        if (ff.textureEnvColor0 >= 0)
            SetVectorIfBound(m_BuiltinParamValues, ff.textureEnvColor0 + i, m_Units[i].color);
        if (ff.textureST0 >= 0)
            SetVectorIfBound(m_BuiltinParamValues, ff.textureST0 + i,
                             (m_LightmapMask & (1u << i)) ? m_BuiltinParamValues.GetVectorParam(kShaderVecLightmapST)
                                                          : m_Units[i].scaleOffset);
    }
    FixedFunctionStateGLES state;
    state.lighting = m_Lighting;
    state.separateSpecular = m_SeparateSpecular;
    state.colorMaterial = m_ColorMaterial;
    state.lightCount = m_LightCount;
    for (int i = 0; i < 8; ++i)
        state.lightTypes[i] = m_LightTypes[i];
    state.vertexHasColor = m_VertexHasColor;
    state.stageCount = m_StageCount;
    for (int i = 0; i < m_StageCount; ++i)
    {
        state.colorCombiner[i] = m_Units[i].colorCombiner;
        state.alphaCombiner[i] = m_Units[i].alphaCombiner;
        state.textureDimension[i] = m_Units[i].dim;
    }
    // Alpha testing comes from the blend state; with none set the key is built with 0.
    state.alphaTestFunc = m_CurrentBlend ? m_CurrentBlend->sourceState.alphaTestFunc : 0;
    state.hasQcomAlphaTest = m_GL.caps.hasQcomAlphaTest;
    FixedFunctionProgramGLES* program =
        m_FFCache.GetProgram(m_GL, BuildFixedFunctionKey(state, m_FogParams.fogMode), this);
    if (!program || program->GetProgram() == 0)
        return nullptr;
    // Another program than the last draw's has not seen the current matrices: offer them all
    // with this draw; each program remembers what it holds, so only changed ones are sent.
    if (program != m_FFProgram)
    {
        upload = kAllTransformsDirty;
        BindConstantBuffers(program->GetParameters());
    }
    m_FFProgram = program;
    program->Apply(m_BuiltinParamValues);
    SetStageMatrixBindings(kShaderVertex, program->GetParameters().GetBuiltinMatrixBindings());
    return program;
}

// Sends the matrices named by the upload bits to where the table says. A negative index means the
// program does not use the matrix, cbInfo 0 means a plain uniform, and any other cbInfo is the key
// of a constant buffer, with index as a byte offset.
void GfxDeviceGLES::UploadMatrices(uint32_t upload, const BuiltinMatrixParamBinding* table,
                                   FixedFunctionProgramGLES* ffProgram)
{
    auto uploadMatrix = [&](int index, const Matrix4x4f& m) {
        const BuiltinMatrixParamBinding& b = table[index];
        if (b.index < 0)
            return;
        if (b.cbInfo == 0)
        {
            // A fixed-function program compares with what it last received; a GLSL program is sent
            // the matrix without a comparison.
            if (!ffProgram || ffProgram->MatrixChanged(index, m.GetPtr(), 16))
                GLES_CALL(m_GL, glUniformMatrix4fv, b.index, 1, GL_FALSE, m.GetPtr());
        }
        else
        {
            // The whole matrix, 16 floats or 64 bytes, must fit: at offset 192 the buffer needs
            // 256 bytes. Unchanged bytes do not mark the buffer dirty.
            auto found = m_ConstantBuffers.find((uint32_t)b.cbInfo);
            if (found != m_ConstantBuffers.end() && (size_t)b.index + 64 <= found->second.data.size() &&
                memcmp(found->second.data.data() + b.index, m.GetPtr(), 64) != 0)
            {
                memcpy(found->second.data.data() + b.index, m.GetPtr(), 64);
                found->second.dirty = true;
            }
        }
    };
    // Any transform bit reaches the combined matrix, since a change in world, view or projection
    // alters it.
    if (upload & kAllTransformsDirty)
        uploadMatrix(kShaderInstanceMatMVP, m_Projection * m_WorldView);
    if (upload & kWorldViewDirty)
    {
        uploadMatrix(kShaderInstanceMatMV, m_WorldView);
        Matrix4x4f t = m_WorldView;
        t.Transpose();
        uploadMatrix(kShaderInstanceMatTransMV, t);
        Matrix4x4f inv;
        InvertMatrix4x4General3D(m_WorldView, inv);
        inv.Transpose();
        uploadMatrix(kShaderInstanceMatInvTransMV, inv);
        const BuiltinMatrixParamBinding& n = table[kShaderInstanceMatNormalMatrix];
        if (n.index >= 0)
        {
            // Normals need the inverse transpose of the upper three by three, which keeps them
            // perpendicular under uneven scale. It is nine packed floats, 36 bytes, in a constant
            // buffer too.
            Matrix3x3f normal(m_WorldView);
            normal.InvertTranspose();
            if (n.cbInfo == 0)
            {
                if (!ffProgram || ffProgram->MatrixChanged(kShaderInstanceMatNormalMatrix, normal.GetPtr(), 9))
                    GLES_CALL(m_GL, glUniformMatrix3fv, n.index, 1, GL_FALSE, normal.GetPtr());
            }
            else
            {
                auto found = m_ConstantBuffers.find((uint32_t)n.cbInfo);
                if (found != m_ConstantBuffers.end() && (size_t)n.index + 36 <= found->second.data.size())
                {
                    memcpy(found->second.data.data() + n.index, normal.GetPtr(), 36);
                    found->second.dirty = true;
                }
            }
        }
    }
    if (upload & kWorldDirty)
    {
        uploadMatrix(kShaderInstanceMatM, m_World);
        Matrix4x4f inv;
        InvertMatrix4x4General3D(m_World, inv);
        uploadMatrix(kShaderInstanceMatInvM, inv);
    }
}

void GfxDeviceGLES::UploadConstantBuffers()
{
    // Dirty constant buffers are uploaded once, then bound at the binding their program gave them.
    for (auto& entry : m_ConstantBuffers)
    {
        ConstantBufferGLES& cb = entry.second;
        if (cb.dirty)
        {
            const uint32_t target = m_GL.BindBufferForUpload(cb.buffer);
            GLES_CALL(m_GL, glBufferSubData, target, 0, (GLsizeiptr)cb.data.size(), cb.data.data());
            cb.dirty = false;
        }
        if (cb.binding >= 0 && cb.boundAt != cb.binding)
        {
            GLES_CALL(m_GL, glBindBufferBase, GL_UNIFORM_BUFFER, cb.binding, cb.buffer);
            cb.boundAt = cb.binding;
        }
    }
}
