// Tests of the dynamic vertex buffer against the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Filters/Mesh/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// A device whose index mapping can fail on its own.
class IndexFailDevice : public RecordingGfxDevice
{
public:
    // Only the index mapping can be made to fail, so a test reaches the point where the vertices
    // are already mapped.
    void* BeginWriteIndices(IndexBuffer* b, uint32_t offset, uint32_t size) override
    {
        return failIndices ? nullptr : RecordingGfxDevice::BeginWriteIndices(b, offset, size);
    }
    bool failIndices = false;
};

// Reads the indices of the last recorded draw back from the index buffer. There must be at least
// one draw, and it must be checked before a later chunk overwrites the buffer.
std::vector<uint16_t> DrawnIndices(const IndexFailDevice& device, const GenericDynamicVBO& vbo)
{
    const RecordedDraw& draw = device.draws.back();
    const RecordingBuffer& b = static_cast<RecordingIndexBuffer*>(vbo.GetIndexBuffer())->data;
    const uint16_t* at = reinterpret_cast<const uint16_t*>(b.bytes.data() + draw.range.firstIndexByte);
    return std::vector<uint16_t>(at, at + draw.range.indexCount);
}

class DynamicVBOTest : public ::testing::Test
{
protected:
    // Without native quads, quad chunks take the conversion path. The caps are global, so they are
    // set again before each test.
    void SetUp() override { GetGfxCaps().hasNativeQuads = false; }
    IndexFailDevice device;
    ShaderChannelBindings bindings = {};
};

TEST_F(DynamicVBOTest, NoVerticesNoChunk)
{
    GenericDynamicVBO vbo(device, 1, 0, 0);
    void* vb = nullptr;
    uint16_t* ib = nullptr;
    // Counted after construction, because creating the buffers may itself be recorded.
    const size_t calls = device.calls.size();
    EXPECT_FALSE(vbo.GetChunk(12, 0, 0, kPrimitiveTriangles, &vb, &ib));
    EXPECT_EQ(device.calls.size(), calls);
}

TEST_F(DynamicVBOTest, QuadChunksDrawAsTriangles)
{
    GenericDynamicVBO vbo(device, 1, 0, 0);
    void* vb = nullptr;
    uint16_t* ib = nullptr;
    // 8 vertices of 12 bytes make the 96 bytes checked below.
    ASSERT_TRUE(vbo.GetChunk(12, 8, 0, kPrimitiveQuads, &vb, &ib));
    memset(vb, 0, 96);
    vbo.ReleaseChunk(8, 0);
    vbo.DrawChunk(bindings, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.topology, kPrimitiveTriangles);
    EXPECT_EQ(DrawnIndices(device, vbo), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // The vertices written before the conversion are still in the buffer.
    EXPECT_EQ(vbo.GetVertexBuffer()->size, 96u);

    // Six vertices hold one whole quad; the last two are dropped, so only six indices are drawn.
    ASSERT_TRUE(vbo.GetChunk(12, 6, 0, kPrimitiveQuads, &vb, &ib));
    vbo.ReleaseChunk(6, 0);
    vbo.DrawChunk(bindings, nullptr);
    EXPECT_EQ(DrawnIndices(device, vbo), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    // Indexed quads take their corners from the caller's indices.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 4, kPrimitiveQuads, &vb, &ib));
    // The reversed order shows that the caller's indices are used: corners 3, 2, 1, 0 give the
    // triangles 3, 2, 1 and 3, 1, 0.
    const uint16_t corners[4] = {3, 2, 1, 0};
    memcpy(ib, corners, 8);
    vbo.ReleaseChunk(4, 4);
    vbo.DrawChunk(bindings, nullptr);
    EXPECT_EQ(DrawnIndices(device, vbo), (std::vector<uint16_t>{3, 2, 1, 3, 1, 0}));
}

TEST_F(DynamicVBOTest, ExactModeRespecifiesEachSizeAndEmptyChunksDoNotDraw)
{
    GenericDynamicVBO vbo(device, 1, 0, 0);
    void* vb = nullptr;
    uint16_t* ib = nullptr;
    ASSERT_TRUE(vbo.GetChunk(16, 3, 3, kPrimitiveTriangles, &vb, &ib));
    vbo.ReleaseChunk(3, 3);
    EXPECT_EQ(vbo.GetVertexBuffer()->size, 48u);
    // The buffer shrinks from 3 * 16 = 48 bytes to 2 * 16 = 32, which a growing mode would not do.
    ASSERT_TRUE(vbo.GetChunk(16, 2, 0, kPrimitiveLines, &vb, &ib));
    EXPECT_EQ(vbo.GetVertexBuffer()->size, 32u);
    // Releasing with zero counts still closes the mapping, and DrawChunk then returns before it
    // reaches the device.
    vbo.ReleaseChunk(0, 0);
    vbo.DrawChunk(bindings, nullptr);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(DynamicVBOTest, RingModeDiscardsWhenAChunkReachesTheEnd)
{
    // 64 bytes hold four vertices of 16 bytes, so two chunks of two vertices are enough to reach
    // the end.
    GenericDynamicVBO vbo(device, 2, 64, 64);
    void* vb = nullptr;
    uint16_t* ib = nullptr;
    ASSERT_TRUE(vbo.GetChunk(16, 2, 0, kPrimitiveLines, &vb, &ib));
    vbo.ReleaseChunk(2, 0);
    EXPECT_EQ(vbo.GetVertexWritePosition(), 32u);
    vbo.DrawChunk(bindings, nullptr);
    EXPECT_EQ(device.draws.back().range.firstVertex, 0u);
    // 32 + 32 = 64, the buffer's size: the buffer is discarded and the chunk starts at 0.
    ASSERT_TRUE(vbo.GetChunk(16, 2, 0, kPrimitiveLines, &vb, &ib));
    vbo.ReleaseChunk(2, 0);
    vbo.DrawChunk(bindings, nullptr);
    EXPECT_EQ(device.draws.back().range.firstVertex, 0u);
    // The chunk before ended at 32, and 32 + 16 = 48 is below 64, so nothing is discarded and the
    // draw starts at vertex 32 / 16 = 2.
    ASSERT_TRUE(vbo.GetChunk(16, 1, 0, kPrimitivePoints, &vb, &ib));
    vbo.ReleaseChunk(1, 0);
    vbo.DrawChunk(bindings, nullptr);
    EXPECT_EQ(device.draws.back().range.firstVertex, 2u);
}

TEST_F(DynamicVBOTest, FailedIndexMappingClosesTheVertexMapping)
{
    GenericDynamicVBO vbo(device, 1, 0, 0);
    device.failIndices = true;
    void* vb = nullptr;
    uint16_t* ib = nullptr;
    EXPECT_FALSE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &vb, &ib));
    ASSERT_FALSE(device.endWriteVertexBytes.empty());
    // The last vertex unmapping reports 0 bytes, which shows that the failed chunk left no vertex
    // mapping open.
    EXPECT_EQ(device.endWriteVertexBytes.back(), 0u);
}
} // namespace
