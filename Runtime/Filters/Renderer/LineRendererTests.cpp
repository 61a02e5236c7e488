// Tests of the line renderer: point counts and positions, bounds, the camera-facing strip and the
// stored colours.
#include "Runtime/Filters/Renderer/RendererTestSupport.h"
#include "Runtime/Serialize/GenerateTypeTree.h"

namespace
{
// Checks the line renderer on a fixture device that records vertex chunks instead of showing them.
// Point edits are followed by Renderer::ProcessPendingUpdates before scene state or bounds are
// read, because those updates are deferred. The strip arithmetic is tested directly through the
// static BuildStrip, and whole draws are then read back from the recorded vertex bytes.
class LineRendererTest : public RendererFixture
{
};

TEST_F(LineRendererTest, VertexCountAndPositionsAreChecked)
{
    LineRenderer& line = MakeRenderer<LineRenderer>();
    line.Reset();
    Renderer::ProcessPendingUpdates();
    EXPECT_NE(line.GetSceneHandle(), kInvalidSceneHandle);
    TestConsoleCapture log;
    // A negative count logs one error and leaves no points. The scene handle is already invalid
    // without another ProcessPendingUpdates.
    line.SetVertexCount(-3);
    EXPECT_EQ(log.CountContaining("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"), 1);
    EXPECT_EQ(line.GetVertexCount(), 0);
    EXPECT_EQ(line.GetSceneHandle(), kInvalidSceneHandle);

    line.Reset();
    line.SetVertexCount(2);
    EXPECT_EQ(line.GetPositions()[1], Vector3f(0, 0, 1)) << "the reset points are kept";
    // With two points the valid indices are 0 and 1, so 2 is the first one refused.
    line.SetPosition(2, Vector3f(5, 5, 5));
    EXPECT_EQ(log.CountContaining("LineRenderer.SetPosition index out of bounds!"), 1);
    line.SetPosition(1, Vector3f(4, 0, 2));
    Renderer::ProcessPendingUpdates();
    const AABB bounds = line.GetWorldAABB();
    // The points (0,0,0) and (4,0,2) give centre (2,0,1) and extent (2,0,1). The y extent of 0
    // shows that line width is not added.
    EXPECT_EQ(bounds.GetCenter(), Vector3f(2, 0, 1));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(2, 0, 1));

    // One point has no segment, so Render must return before it takes a vertex chunk.
    line.SetVertexCount(1);
    EXPECT_FALSE(line.IsRenderable());
    ShaderChannelBindings b;
    b.Init();
    line.Render(0, b);
    EXPECT_EQ(m_Device.GetRecordingVBO()->chunksTaken, 0);
}

TEST_F(LineRendererTest, StripFacesTheCameraWithInterpolatedWidthAndColour)
{
    LineParameters params;
    const Vector3f points[2] = {Vector3f(0, 0, 10), Vector3f(1, 0, 10)};
    // Room for three points at two vertices each; the first call fills only four.
    LineStripVertex out[6];
    Matrix4x4f identity;
    LineRenderer::BuildStrip(points, 2, identity, params, out);
    // The default width of 1 puts the pair half a unit to either side of the point.
    EXPECT_EQ(out[0].position, Vector3f(0, 0.5f, 10));
    EXPECT_EQ(out[1].position, Vector3f(0, -0.5f, 10));
    EXPECT_EQ(out[2].position, Vector3f(1, 0.5f, 10));
    EXPECT_EQ(out[3].position, Vector3f(1, -0.5f, 10));
    EXPECT_EQ(out[0].v, 1.0f);
    EXPECT_EQ(out[3].u, 1.0f);

    params.startWidth = 2;
    params.endWidth = 0;
    params.m_StartColor = Color32(255, 0, 0, 255);
    params.m_EndColor = Color32(0, 0, 255, 255);
    const Vector3f three[3] = {Vector3f(0, 0, 10), Vector3f(1, 0, 10), Vector3f(2, 0, 10)};
    LineRenderer::BuildStrip(three, 3, identity, params, out);
    // Width falls 2, 1, 0 over the three points, so the half widths are 1, 0.5 and 0.
    EXPECT_FLOAT_EQ(out[0].position.y, 1.0f);
    EXPECT_FLOAT_EQ(out[2].position.y, 0.5f);
    EXPECT_FLOAT_EQ(out[4].position.y, 0.0f);
    // Halfway between 255 and 0 is 127.5, which must round up to 128.
    EXPECT_EQ(out[2].color, Color32(128, 0, 128, 255));
}

TEST_F(LineRendererTest, LocalPointsAreTransformedAndLongLinesDraw)
{
    LineRenderer& line = MakeRenderer<LineRenderer>();
    line.Reset();
    line.SetUseWorldSpace(false);
    line.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    for (int n : {165, 166})
    {
        line.SetVertexCount(n);
        for (int i = 0; i < n; ++i)
            line.SetPosition(i, Vector3f(float(i), 0, 1));
        ShaderChannelBindings b;
        b.Init();
        line.Render(0, b);
        RecordingDynamicVBO& vbo = *m_Device.GetRecordingVBO();
        ASSERT_EQ(vbo.releasedVertices.back(), uint32_t(2 * n));
        LineStripVertex last;
        // Copies the final vertex out of the byte buffer: for 165 points it is vertex 329, at byte
        // 7896, and its x must be 328.
        memcpy(&last, vbo.vertices.data() + (2 * n - 1) * 24, 24);
        EXPECT_FLOAT_EQ(last.position.x, 2.0f * (n - 1)) << "points doubled by the parent scale";
        EXPECT_EQ(vbo.chunkTopology, kPrimitiveTriangleStrip);
    }
}
// Both colours are the packed form, version 2 with the word flagged 1, under the parameters' 0x800.
TEST_F(LineRendererTest, StoredColoursArePackedVersionTwo)
{
    LineRenderer& line = MakeRenderer<LineRenderer>();
    TypeTree tree;
    GenerateTypeTreeOfObject(line, tree, 0);
    for (const char* colour : {"m_Parameters.m_StartColor", "m_Parameters.m_EndColor"})
    {
        const TypeTreeIterator node = FindTypeTreeNodeByPath(tree.Root(), colour);
        // Stops here on a missing node, since the checks below read through it.
        ASSERT_FALSE(node.IsNull()) << colour;
        EXPECT_STREQ("ColorRGBA", node.Type());
        EXPECT_EQ(2, node.GetNode().m_Version) << colour;
        EXPECT_EQ(0x800u, node.GetNode().m_MetaFlag) << colour;
        EXPECT_EQ(4, node.GetNode().m_ByteSize) << colour;
        const TypeTreeIterator word = node.Children();
        EXPECT_STREQ("rgba", word.Name());
        EXPECT_STREQ("unsigned int", word.Type());
        EXPECT_EQ(0x801u, word.GetNode().m_MetaFlag) << colour;
    }
}
} // namespace
