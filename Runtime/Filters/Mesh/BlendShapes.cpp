// Blend shapes: channel lookups, the checks of stored data against the vertices, and the
// weighted application of frames.
#include "Runtime/Filters/Mesh/BlendShapes.h"

#include <cstring>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

const char* BlendShapeData::GetChannelName(int index) const
{
    if (index < 0 || index >= int(channels.size()))
        return "";
    return channels[size_t(index)].name.c_str();
}

int BlendShapeData::GetChannelIndex(const char* name) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (strcmp(channels[i].name.c_str(), name) == 0)
            return int(i);
    return -1;
}

int BlendShapeData::GetChannelIndexByHash(uint32_t hash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == hash)
            return int(i);
    return -1;
}

bool BlendShapeData::Validate(uint32_t vertexCount, const char* meshName, int32_t instanceID)
{
    const char* problem = nullptr;
    const uint64_t stored = vertices.size();
    for (const BlendShapeVertex& v : vertices)
        if (v.index >= vertexCount)
        {
            problem = "a vertex index at or past the vertex count";
            break;
        }
    for (size_t s = 0; s < shapes.size() && !problem; ++s)
        if (uint64_t(shapes[s].firstVertex) + shapes[s].vertexCount > stored)
            problem = "a frame reaching past its offsets";
    if (!problem && fullWeights.size() != shapes.size())
        problem = "a full-weight count other than the frame count";
    for (size_t c = 0; c < channels.size() && !problem; ++c)
    {
        const MeshBlendShapeChannel& ch = channels[c];
        if (ch.frameIndex < 0 || ch.frameCount < 1 || uint64_t(ch.frameIndex) + uint64_t(ch.frameCount) > shapes.size())
            problem = "a channel reaching past the frames";
    }
    if (!problem)
        return true;
    ErrorStringObject(FormatString("Mesh '%s' has blend shapes with %s (%u vertices); its blend shapes are dropped",
                                   meshName, problem, vertexCount),
                      instanceID);
    Clear();
    return false;
}

namespace
{
// Adds x times the offset to the three floats at the address. A stored mesh may give its vertices
// a stride or its channels an offset that is not a multiple of four, so the floats are copied.
void AddScaled(uint8_t* at, float x, const Vector3f& offset)
{
    float value[3];
    memcpy(value, at, sizeof(value));
    value[0] += x * offset.x;
    value[1] += x * offset.y;
    value[2] += x * offset.z;
    memcpy(at, value, sizeof(value));
}

template<bool Normals, bool Tangents>
void AddFrame(const BlendShapeVertex* v, const BlendShapeVertex* end, float x, uint8_t* out, uint32_t stride,
              uint32_t vertexCount, uint32_t normalOffset, uint32_t tangentOffset)
{
    for (; v != end; ++v)
    {
        // The stored data was checked against the vertices when read; a mesh edited since is
        // checked here too, as a worker must never write outside the copy.
        const BlendShapeVertex offset = *v;
        if (offset.index >= vertexCount)
            continue;
        uint8_t* vertex = out + uint64_t(stride) * offset.index;
        AddScaled(vertex, x, offset.vertex);
        if (Normals)
            AddScaled(vertex + normalOffset, x, offset.normal);
        if (Tangents)
            AddScaled(vertex + tangentOffset, x, offset.tangent);
    }
}

void ApplyFrame(const BlendShapeApplyInput& in, const MeshBlendShape& frame, float x, uint8_t* out)
{
    if (x <= kBlendShapeWeightEpsilon)
        return;
    if (x > 1.0f)
        x = 1.0f;
    const BlendShapeVertex* v = in.data->vertices.data() + frame.firstVertex;
    const BlendShapeVertex* end = v + frame.vertexCount;
    // Positions, normals and tangents when both sides have both; positions and normals when both
    // have normals; positions only otherwise (a frame with tangents but no normals too).
    if (in.hasNormals && in.hasTangents && frame.hasNormals && frame.hasTangents)
        AddFrame<true, true>(v, end, x, out, in.stride, in.vertexCount, in.normalOffset, in.tangentOffset);
    else if (in.hasNormals && frame.hasNormals)
        AddFrame<true, false>(v, end, x, out, in.stride, in.vertexCount, in.normalOffset, in.tangentOffset);
    else
        AddFrame<false, false>(v, end, x, out, in.stride, in.vertexCount, in.normalOffset, in.tangentOffset);
}
} // namespace

void ApplyBlendShapes(const BlendShapeApplyInput& in, void* outVertices)
{
    uint8_t* out = static_cast<uint8_t*>(outVertices);
    memcpy(out, in.vertices, uint64_t(in.vertexCount) * in.stride);
    const BlendShapeData& data = *in.data;
    const uint32_t channelCount = uint32_t(data.channels.size());
    const uint32_t n = in.weightCount < channelCount ? in.weightCount : channelCount;
    const uint64_t frames = data.shapes.size();
    const float* W = data.fullWeights.data();
    for (uint32_t i = 0; i < n; ++i)
    {
        const float w = in.weights[i];
        if (!(w > kBlendShapeWeightEpsilon))
            continue;
        const MeshBlendShapeChannel& ch = data.channels[i];
        const int64_t f = ch.frameIndex, count = ch.frameCount;
        if (f < 0 || count < 1 || uint64_t(f + count) > frames || data.fullWeights.size() < frames)
            continue;
        if (w < W[f] || count == 1)
        {
            ApplyFrame(in, data.shapes[size_t(f)], w / W[f], out);
            continue;
        }
        int64_t j = 0;
        while (j < count - 1 && W[f + j + 1] < w)
            ++j;
        if (j == count - 1)
        {
            // Past the last frame's full weight: the last frame in full (the interpolation would
            // read past the channel).
            ApplyFrame(in, data.shapes[size_t(f + j)], 1.0f, out);
            continue;
        }
        const int64_t lower = f + j, upper = f + j + 1;
        const float t = (w - W[lower]) / (W[upper] - W[lower]);
        ApplyFrame(in, data.shapes[size_t(lower)], 1.0f - t, out);
        ApplyFrame(in, data.shapes[size_t(upper)], t, out);
    }
}
