// The OpenGL ES device: GPU skinning through transform feedback. A generated vertex program blends
// up to four bone matrices per vertex and writes position, normal and tangent into the destination
// buffer with rasterisation off; jobs queue until a flushing call runs them grouped by program.
#include <cstdio>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/SkinPoseBufferGLES.h"

namespace
{
const char kFragmentText[] = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\n"
                             "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
// Bits of the channel mask. Position is bit 0, and the generated program writes it whatever the
// mask says.
constexpr uint32_t kNormalBit = 1u << 1;
constexpr uint32_t kTangentBit = 1u << 7;
} // namespace

// Builds the vertex program for one combination of capacity, bones per vertex, channels and bone
// source. These are fixed in the text, so each combination is a program of its own and
// GetSkinningProgram puts all four in its key. Bone counts other than 2 and 4 are treated as one
// bone.
std::string GfxDeviceGLES::MakeSkinningVertexText(uint32_t capacity, int bonesPerVertex, uint32_t mask, int kind)
{
    const bool normal = (mask & kNormalBit) != 0, tangent = (mask & kTangentBit) != 0;
    std::string t = "#version 300 es\n\nconst int max_bone_count = " + std::to_string(capacity) +
                    ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
                    "const highp float half_texel = 0.5 * max_bone_count_inv; \n"
                    "layout(location=0) in vec3 in_vertex;\n";
    if (normal)
        t += "layout(location=2) in vec3 in_normal;\n";
    if (tangent)
        t += "layout(location=3) in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        t += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        t += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        t += "layout(location=4) in int in_boneIndices;\n";
    t += "out vec3 out_pos;\n";
    if (normal)
        t += "out vec3 out_normal;\n";
    if (tangent)
        t += "out vec4 out_tangent;\n";
    t += "\n";
    if (kind == TFMethod::kUniformBuffer)
        t += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == TFMethod::kTexture)
        // highp: a vertex shader's samplers default to lowp, and a driver may then fetch the
        // matrices at half precision.
        t += "uniform highp sampler2D bones;\n";
    else
        t += "uniform vec4 bones[max_bone_count*3];\n";
    // The three fetched vectors become columns and the fourth is constant. Positions multiply from
    // the left, so each output component is a dot product with one vector, and a bone is stored as
    // three rows of four. In the arrays bone 5 is at vectors 15 to 17. In the texture a bone is a
    // row of three texels; with 64 bones, bone 3 is sampled at 3.5 / 64, the middle of its row.
    t += "#define GET_MATRIX(idx) ";
    if (kind == TFMethod::kUniformBuffer)
        t += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (kind == TFMethod::kTexture)
        t += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        t += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    t += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first weight is applied without a test; the matrices of the others are fetched only
        // when their weight is above zero.
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        t += "\tif(in_boneWeights[1] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            t += "\tif(in_boneWeights[2] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            t += "\tif(in_boneWeights[3] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    t += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // The zero in w keeps translation out of directions, and the tangent's own w is passed through
    // unchanged.
    if (normal)
        t += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        t += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    t += "}\n";
    return t;
}

const GfxDeviceGLES::SkinningProgramGLES* GfxDeviceGLES::GetSkinningProgram(uint32_t capacity, int bonesPerVertex,
                                                                             uint32_t mask, int kind)
{
    // The parts are placed so that they do not overlap: the mask SkinOnGPU passes is at most 131
    // and stays below bit 16, bones per vertex start at bit 16, the kind at bit 19 and the
    // capacity at bit 25. Four bones with position and normal give 4 * 65536 + 3 before the other
    // two are added.
    const uint64_t key = uint64_t(bonesPerVertex) * (uint64_t(1) << 16) + mask + uint64_t(kind) * (uint64_t(1) << 19) +
                         uint64_t(capacity) * (uint64_t(1) << 25);
    auto found = m_SkinningPrograms.find(key);
    if (found != m_SkinningPrograms.end())
        return &found->second;
    // One fragment shader serves all skinning programs. Its output is not used, as rasterisation
    // is off, but an OpenGL ES program does not link without one.
    if (!m_SkinningFragmentShader)
    {
        uint32_t fragment = m_GL.CreateShader(4, kFragmentText);
        if (!m_GL.CheckShader(fragment))
        {
            PrintConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
        m_SkinningFragmentShader = fragment;
    }
    const std::string text = MakeSkinningVertexText(capacity, bonesPerVertex, mask, kind);
    uint32_t vertex = m_GL.CreateShader(0, text.c_str());
    if (!m_GL.CheckShader(vertex))
    {
        PrintConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    uint32_t program = m_GL.CreateProgram(vertex, m_SkinningFragmentShader);
    // The order of the varyings is the layout in the destination: position at 0, normal at 12,
    // tangent at 24, or at 12 without a normal. RunSkinJobs describes the source with the same
    // offsets.
    const char* varyings[3];
    int count = 0;
    varyings[count++] = "out_pos";
    if (mask & kNormalBit)
        varyings[count++] = "out_normal";
    if (mask & kTangentBit)
        varyings[count++] = "out_tangent";
    // Has to come before the link, since the captured outputs are fixed when linking.
    GLES_CALL(m_GL, glTransformFeedbackVaryings, program, count, varyings, GL_INTERLEAVED_ATTRIBS);
    GLES_CALL(m_GL, glLinkProgram, program);
    if (!m_GL.CheckProgram(program))
    {
        PrintConsole("ERROR: Unable to link Transform Feedback shader!\n");
        m_GL.DeleteShader(vertex);
        return nullptr;
    }
    SkinningProgramGLES entry;
    entry.program = program;
    entry.vertexShader = vertex;
    // The location is a block index for uniform buffers and a uniform location otherwise;
    // RunSkinJobs hands it to the method's Bind.
    if (kind == TFMethod::kUniformBuffer)
    {
        const GLuint index = GLES_CALL(m_GL, glGetUniformBlockIndex, program, "MtxBlock");
        GLES_CALL(m_GL, glUniformBlockBinding, program, index, 0);
        entry.location = int(index);
    }
    else
    {
        entry.location = GLES_CALL(m_GL, glGetUniformLocation, program, "bones");
        if (kind == TFMethod::kTexture)
        {
            // glUniform1i writes to the current program, so this one is made current first. The
            // sampler reads unit 0 from then on.
            m_GL.UseProgram(program);
            GLES_CALL(m_GL, glUniform1i, entry.location, 0);
        }
    }
    // Queued jobs keep this pointer, so an entry must stay until they have run.
    return &m_SkinningPrograms.emplace(key, entry).first->second;
}

// Queues a job when its inputs are complete and a program can be had; otherwise it is dropped, but
// a flush still runs those already queued. Jobs keep plain pointers, so buffers and pose must live
// until the flush. They run grouped by program, not in call order, so one job must not rely on
// another's output in the same batch.
void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* pose,
                              VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                              bool flush)
{
    auto* poseBuffer = static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    if (poseBuffer && poseBuffer->GetMethod() && source.buffer && influences && destination && vertexCount > 0)
    {
        const int kind = poseBuffer->GetMethod()->GetKind();
        // Other channel bits are dropped, so they do not lead to further programs with the same
        // text.
        const uint32_t mask = channelMask & (1u | kNormalBit | kTangentBit);
        if (const SkinningProgramGLES* program = GetSkinningProgram(poseBuffer->GetBoneCount(), bonesPerVertex, mask, kind))
            m_SkinJobs.emplace(program->program, SkinJobGLES{program, source, influences, destination, pose,
                                                             vertexCount, bonesPerVertex, mask});
    }
    if (flush)
        RunSkinJobs();
}

void GfxDeviceGLES::RunSkinJobs()
{
    if (m_SkinJobs.empty())
        return;
    // Turned off again after the loop, or later draws would produce no pixels.
    GLES_CALL(m_GL, glEnable, GL_RASTERIZER_DISCARD);
    for (auto& entry : m_SkinJobs)
    {
        SkinJobGLES& job = entry.second;
        DrawBufferGLES& out = static_cast<VertexBufferGLES*>(job.destination)->gl;
        DataBufferGLES* data = out.PrepareForWrite();
        if (!data)
            continue;
        GLES_CALL(m_GL, glBindBufferBase, GL_TRANSFORM_FEEDBACK_BUFFER, 0, data->GetName());
        // The indexed binds move their target's general binding, which the layer caches.
        m_GL.State().buffer[11] = data->GetName();
        // Made current before Bind is given the location, because uniform values go to the current
        // program.
        m_GL.UseProgram(job.program->program);
        TFMethod* method = static_cast<TransformFeedbackSkinPoseBuffer*>(job.pose)->GetMethod();
        method->Bind(job.program->location);

        const bool normal = (job.channelMask & kNormalBit) != 0, tangent = (job.channelMask & kTangentBit) != 0;
        ShaderChannelBindings bindings;
        bindings.Init();
        bindings.Bind(kShaderChannelVertex, 0);
        if (normal)
            bindings.Bind(kShaderChannelNormal, 2);
        if (tangent)
            bindings.Bind(kShaderChannelTangent, 4);
        // Channels 4 and 5 carry the bone indices and the weights; with one bone there are no
        // weights, since the index alone picks the matrix.
        bindings.Bind(4, 5);
        if (job.bonesPerVertex >= 2)
            bindings.Bind(5, 6);
        // Stream 0 is the source mesh, holding just the channels the mask names; stream 1 is the
        // influences.
        VertexChannelLayout layout = {};
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        if (normal)
            layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
        if (tangent)
            layout.channels[kShaderChannelTangent] = ChannelInfo{0, uint8_t(normal ? 24 : 12), kChannelFormatFloat, 4};
        const uint8_t kUnsignedInt = 4;
        uint32_t influenceStride = 1;
        if (job.bonesPerVertex == 1)
        {
            layout.channels[4] = ChannelInfo{1, 0, kUnsignedInt, 1};
            influenceStride = 4;
        }
        else if (job.bonesPerVertex == 2)
        {
            // Two bones take 16 bytes, weights at 0 and indices at 8; four take 32, with the
            // indices at 16; one is a single index of 4 bytes.
            layout.channels[5] = ChannelInfo{1, 0, kChannelFormatFloat, 2};
            layout.channels[4] = ChannelInfo{1, 8, kUnsignedInt, 2};
            influenceStride = 16;
        }
        else if (job.bonesPerVertex == 4)
        {
            layout.channels[5] = ChannelInfo{1, 0, kChannelFormatFloat, 4};
            layout.channels[4] = ChannelInfo{1, 16, kUnsignedInt, 4};
            influenceStride = 32;
        }
        const VertexDeclarationGLES declaration(layout);
        const VertexStreamSource streams[2] = {job.source, VertexStreamSource{job.influences, influenceStride}};
        SetVertexAttributes(bindings, declaration, streams, 2, 0);

        // Drawn as points, so each source vertex gives exactly one captured vertex, in the same
        // order.
        GLES_CALL(m_GL, glBeginTransformFeedback, GL_POINTS);
        GLES_CALL(m_GL, glDrawArrays, GL_POINTS, 0, job.vertexCount);
        GLES_CALL(m_GL, glEndTransformFeedback);
        method->EndDraw();
        data->MarkUsed();
        static_cast<VertexBufferGLES*>(job.source.buffer)->gl.MarkUsed();
        static_cast<VertexBufferGLES*>(job.influences)->gl.MarkUsed();
    }
    m_SkinJobs.clear();
    GLES_CALL(m_GL, glDisable, GL_RASTERIZER_DISCARD);
    if (m_GL.caps.hasUniformBuffers)
    {
        GLES_CALL(m_GL, glBindBufferBase, GL_UNIFORM_BUFFER, 0, 0);
        // Written along with the unbinding, so the cached binding still agrees with GL.
        m_GL.State().buffer[10] = 0;
        // The constant buffer the device left at binding 0 is bound again at its next draw.
        for (auto& cb : m_ConstantBuffers)
            if (cb.second.boundAt == 0)
                cb.second.boundAt = -1;
    }
    GLES_CALL(m_GL, glBindBufferBase, GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    m_GL.State().buffer[11] = 0;
}

// Drops queued jobs without running them, before the programs they point to are destroyed. The
// skinning programs are built again when next asked for.
void GfxDeviceGLES::ReleaseSkinningPrograms()
{
    m_SkinJobs.clear();
    for (auto& entry : m_SkinningPrograms)
    {
        m_GL.DeleteShader(entry.second.vertexShader);
        m_GL.DeleteProgram(entry.second.program);
    }
    m_SkinningPrograms.clear();
    if (m_SkinningFragmentShader)
        m_GL.DeleteShader(m_SkinningFragmentShader);
    m_SkinningFragmentShader = 0;
}
