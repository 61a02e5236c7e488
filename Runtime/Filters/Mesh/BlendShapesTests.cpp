/*
 * Checks blend shapes on a mesh of two vertices, small enough for the expected numbers to be
 * worked out by hand. Channel builds the data for one channel from a list of full weights, and
 * Apply runs ApplyBlendShapes on fixed input vertices and returns the changed copy. The tests vary
 * the weights, the parts that vertices and frames carry, and the lookups. The last one spoils
 * valid data in one place at a time and expects Validate to log, clear it and return false.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Filters/Mesh/BlendShapes.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// Vertex layout: position, normal, tangent (xyzw): 40 bytes.
struct TestVertex
{
    // The field order sets the byte offsets that Apply passes on: normal at 12, tangent at 24.
    float p[3];
    float n[3];
    float t[4];
};

// Moves along x only, so one float per part shows the whole effect.
BlendShapeVertex Offset(uint32_t index, float dx, float nx = 0, float tx = 0)
{
    BlendShapeVertex v;
    v.vertex = Vector3f(dx, 0, 0);
    v.normal = Vector3f(nx, 0, 0);
    v.tangent = Vector3f(tx, 0, 0);
    v.index = index;
    return v;
}

// One channel whose frames each move vertex 0 by (frame number + 1) along x, and vertex 1 by 10.
BlendShapeData Channel(const std::vector<float>& fullWeights, bool normals = true, bool tangents = true)
{
    BlendShapeData d;
    MeshBlendShapeChannel ch;
    ch.name = "bulge";
    ch.nameHash = 77;
    ch.frameIndex = 0;
    ch.frameCount = int32_t(fullWeights.size());
    d.channels.push_back(ch);
    for (size_t f = 0; f < fullWeights.size(); ++f)
    {
        MeshBlendShape s;
        // Taken before this frame's two offsets are appended, so frame f starts at 2 * f.
        s.firstVertex = uint32_t(d.vertices.size());
        s.vertexCount = 2;
        s.hasNormals = normals;
        s.hasTangents = tangents;
        d.shapes.push_back(s);
        // The normal moves by 1 and the tangent by 2, so a mix-up between the two parts would show
        // in the results.
        d.vertices.push_back(Offset(0, float(f + 1), 1, 2));
        d.vertices.push_back(Offset(1, 10, 0, 0));
        d.fullWeights.push_back(fullWeights[f]);
    }
    return d;
}

std::vector<TestVertex> Apply(const BlendShapeData& d, std::vector<float> weights, bool normals = true,
                              bool tangents = true)
{
    // The tangent's w starts at -1, a value a stray fourth addition would change.
    std::vector<TestVertex> in(2, TestVertex{{0, 0, 0}, {0, 1, 0}, {0, 0, 1, -1}});
    std::vector<TestVertex> out(2);
    BlendShapeApplyInput input;
    input.vertices = in.data();
    input.stride = sizeof(TestVertex);
    input.vertexCount = 2;
    input.hasNormals = normals;
    input.hasTangents = tangents;
    input.normalOffset = 12;
    input.tangentOffset = 24;
    input.weights = weights.data();
    input.weightCount = uint32_t(weights.size());
    input.data = &d;
    ApplyBlendShapes(input, out.data());
    return out;
}
} // namespace

TEST(BlendShapes, WeightsInterpolateBetweenFramesAndClampAtTheEnds)
{
    struct Case
    {
        std::vector<float> frames;
        float weight;
        float expectedX; // vertex 0's x: frame k moves it by k + 1
    } cases[] = {
        {{100}, 0.00005f, 0.0f}, {{100}, 50, 0.5f},   {{100}, 150, 1.0f}, {{50, 100}, 25, 0.5f},
        {{50, 100}, 75, 1.5f},   {{50, 100}, 100, 2.0f}, {{50, 100}, 50, 1.0f},
        // Past the last frame's full weight: the last frame in full.
        {{50, 100}, 300, 2.0f}, {{10, 20, 30}, 25, 2.5f},
    };
    for (const Case& c : cases)
    {
        const std::vector<TestVertex> out = Apply(Channel(c.frames), {c.weight});
        EXPECT_NEAR(out[0].p[0], c.expectedX, 1e-5f) << "weight " << c.weight << " frames " << c.frames.size();
    }
}

TEST(BlendShapes, PartsFollowWhatBothTheVerticesAndTheFrameHave)
{
    // Full frame on vertices with all channels: position, normal and tangent xyz move, tangent w stays.
    std::vector<TestVertex> out = Apply(Channel({100}), {100});
    EXPECT_FLOAT_EQ(out[0].p[0], 1);
    EXPECT_FLOAT_EQ(out[0].n[0], 1);
    EXPECT_FLOAT_EQ(out[0].t[0], 2);
    // Offsets have three floats, so w, the fourth, keeps its input value.
    EXPECT_FLOAT_EQ(out[0].t[3], -1);
    EXPECT_FLOAT_EQ(out[1].p[0], 10);
    // A frame without normals moves positions only.
    out = Apply(Channel({100}, false, false), {100});
    EXPECT_FLOAT_EQ(out[0].p[0], 1);
    EXPECT_FLOAT_EQ(out[0].n[0], 0);
    // Tangents without normals: positions only.
    out = Apply(Channel({100}, false, true), {100});
    // Tangents need normals on both sides, so the frame's tangent offset of 2 is ignored here.
    EXPECT_FLOAT_EQ(out[0].n[0], 0);
    EXPECT_FLOAT_EQ(out[0].t[0], 0);
    // Vertices with normals but no tangents: positions and normals.
    out = Apply(Channel({100}), {100}, true, false);
    EXPECT_FLOAT_EQ(out[0].n[0], 1);
    EXPECT_FLOAT_EQ(out[0].t[0], 0);
}

TEST(BlendShapes, ChannelLookups)
{
    BlendShapeData d = Channel({100});
    // The copy keeps the name and changes the hash, so a lookup by name finds the first channel
    // while 99 finds the second.
    MeshBlendShapeChannel second = d.channels[0];
    second.nameHash = 99;
    d.channels.push_back(second);
    EXPECT_STREQ(d.GetChannelName(-1), "");
    EXPECT_STREQ(d.GetChannelName(2), "");
    EXPECT_STREQ(d.GetChannelName(1), "bulge");
    EXPECT_EQ(d.GetChannelIndex("bulge"), 0);
    EXPECT_EQ(d.GetChannelIndex("bulg"), -1);
    EXPECT_EQ(d.GetChannelIndexByHash(99), 1);
    EXPECT_EQ(d.GetChannelIndexByHash(5), -1);
    d.Clear();
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_TRUE(d.fullWeights.empty());
}

TEST(BlendShapes, StoredDataThatReachesOutsideIsDropped)
{
    struct Case
    {
        const char* what;
        // Edits data that has just passed validation, so the failure that follows comes from this
        // one edit.
        void (*spoil)(BlendShapeData&);
    } cases[] = {
        {"vertex index", [](BlendShapeData& d) { d.vertices[1].index = 2; }},
        {"frame range", [](BlendShapeData& d) { d.shapes[0].vertexCount = 3; }},
        {"channel range", [](BlendShapeData& d) { d.channels[0].frameCount = 2; }},
        {"negative frame", [](BlendShapeData& d) { d.channels[0].frameIndex = -1; }},
        {"full weights", [](BlendShapeData& d) { d.fullWeights.clear(); }},
    };
    for (const Case& c : cases)
    {
        BlendShapeData d = Channel({100});
        EXPECT_TRUE(d.Validate(2, "m", 0));
        // The spoiled values lie just outside: vertex index 2 of 2 vertices, 3 offsets where 2 are
        // stored, 2 frames where there is 1.
        c.spoil(d);
        TestConsoleCapture console;
        EXPECT_FALSE(d.Validate(2, "m", 0)) << c.what;
        EXPECT_TRUE(console.Contains("its blend shapes are dropped")) << c.what;
        // Rejected data is emptied as a whole, not only the bad channel or frame.
        EXPECT_TRUE(d.IsEmpty()) << c.what;
    }
}
