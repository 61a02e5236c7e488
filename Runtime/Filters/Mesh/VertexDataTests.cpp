// Tests of the vertex layout rule, format conversion and the stored vertex block.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// With the default formats these three channels take 12, 4 and 8 bytes, so one interleaved vertex
// is 24 bytes.
const uint32_t kVCT = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;

// ComputeLayout is called without Resize here, so only offsets, strides and sizes are under test
// and no vertex bytes are read or written.
TEST(VertexData, LayoutOfOneStreamAndOfTheSkinnedSplit)
{
    VertexData one;
    one.ComputeLayout(10, kVCT, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    EXPECT_EQ(one.GetChannel(kShaderChannelVertex).offset, 0);
    EXPECT_EQ(one.GetChannel(kShaderChannelColor).offset, 12);
    EXPECT_EQ(one.GetChannel(kShaderChannelTexCoord0).offset, 16);
    EXPECT_EQ(one.GetStream(0).stride, 24);
    EXPECT_EQ(one.GetChannelMask(), kVCT);

    VertexData split;
    split.ComputeLayout(10, kVCT, 0, SkinnedVertexStreamMasks, DefaultVertexChannelFormats);
    EXPECT_EQ(split.GetStream(0).stride, 12);
    // Ten positions of 12 bytes end at 120, and the next stream starts at the following multiple
    // of kVertexDataAlignment (32), which is 128.
    EXPECT_EQ(split.GetStream(1).offset, 128u);
    EXPECT_EQ(split.GetChannel(kShaderChannelColor).stream, 1);
    EXPECT_EQ(split.GetChannel(kShaderChannelColor).offset, 0);
    EXPECT_EQ(split.GetChannel(kShaderChannelTexCoord0).offset, 4);
    EXPECT_EQ(split.GetStream(1).stride, 12);
    // Stream 1 adds 10 * 12 = 120 bytes after offset 128. The end of the last stream is not
    // rounded up, and kVertexDataPadding is not part of the reported size.
    EXPECT_EQ(split.GetDataSize(), 248u);
    // Empty streams keep offset 0 and stride 0.
    EXPECT_EQ(split.GetStream(2).offset, 0u);
    EXPECT_EQ(split.GetStream(2).stride, 0);
}

TEST(VertexData, ResizeKeepsContentsAndZeroCountDropsTheBlock)
{
    VertexData data;
    data.Resize(3, kChannelMaskVertex, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    float* p = reinterpret_cast<float*>(data.GetChannelPointer(kShaderChannelVertex));
    for (int i = 0; i < 9; ++i)
        p[i] = float(i);
    // The mask names only the channel to add; position stays because it is not in the remove mask.
    // The stride grows from 12 to 16, so the old vertices have to be moved apart, not just copied
    // as one run.
    data.Resize(4, kChannelMaskColor, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    ChannelIterator it = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    ASSERT_NE(it.pointer, nullptr);
    EXPECT_EQ(it.stride, 16u);
    // Vertex 2 was written as floats 6, 7 and 8 at byte 24 and must now be found at byte 32.
    EXPECT_EQ(it.At<Vector3f>(2), Vector3f(6, 7, 8));
    // A zero count drops the block but not the channel set, which the last check reads back.
    data.Resize(0, 0, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    EXPECT_EQ(data.GetChannelMask(), kChannelMaskVertex | kChannelMaskColor);
}

// For kChannelFormatByte the expected value is the signed reading of the stored byte; for colour
// it is the unsigned one.
struct ConversionCase
{
    float value;
    int format;
    int expected;
};

// Out-of-range input is clamped: 1.5 gives 255 or 127, and -2 gives -127, not -128. The halves pin
// the rounding: 0.5 * 255 = 127.5 becomes 128, while -0.5 * 127 = -63.5 becomes -63.
TEST(VertexData, FloatConversionsToBytes)
{
    const ConversionCase cases[] = {
        {1.5f, kChannelFormatColor, 255}, {1.5f, kChannelFormatByte, 127}, {-2.0f, kChannelFormatByte, -127},
        {0.5f, kChannelFormatColor, 128}, {-0.5f, kChannelFormatByte, -63}, {-0.5f, kChannelFormatColor, 0},
    };
    for (const ConversionCase& c : cases)
    {
        float source = c.value;
        uint8_t dest = 0;
        VertexData from, to;
        // The views do not own their memory, so locals can serve as one-vertex channels. Dimension
        // 1 limits the write to the single byte of dest.
        from.WrapExternal(&source, 1, kShaderChannelNormal, kChannelFormatFloat, 1);
        to.WrapExternal(&dest, 1, kShaderChannelNormal, c.format, 1);
        CopyVertexChannels(1, kChannelMaskNormal, from, to);
        // Going through int8_t turns a stored 0x81 into -127; a plain widening would give 129.
        const int got = c.format == kChannelFormatByte ? int(int8_t(dest)) : int(dest);
        EXPECT_EQ(got, c.expected) << c.value;
    }
}

TEST(VertexData, DimensionChangesZeroOrDropComponentsAndBadPairsAreReported)
{
    float three[3] = {1, 2, 3};
    float four[4] = {9, 9, 9, 9};
    VertexData a, b;
    a.WrapExternal(three, 1, kShaderChannelTangent, kChannelFormatFloat, 3);
    b.WrapExternal(four, 1, kShaderChannelTangent, kChannelFormatFloat, 4);
    // Going from three components to four must write the missing one as zero, so the 9 in four[3]
    // has to disappear.
    CopyVertexChannels(1, kChannelMaskTangent, a, b);
    EXPECT_EQ(four[3], 0.0f);
    four[3] = 7;
    // In the other direction the fourth component, now 7, has no place in the destination and is
    // dropped. three[2] is still 3 because the first copy put that value into four[2].
    CopyVertexChannels(1, kChannelMaskTangent, b, a);
    EXPECT_EQ(three[2], 3.0f);

    uint16_t half = 0x3C00; // 1.0
    float widened = 0;
    VertexData h, f;
    h.WrapExternal(&half, 1, kShaderChannelVertex, kChannelFormatFloat16, 1);
    f.WrapExternal(&widened, 1, kShaderChannelVertex, kChannelFormatFloat, 1);
    CopyVertexChannels(1, kChannelMaskVertex, h, f);
    EXPECT_EQ(widened, 1.0f);

    TestConsoleCapture console;
    // The marker shows that the refused float to half copy left its destination untouched. Only
    // the half to float direction, tested just above, has a conversion.
    half = 0x1234;
    CopyVertexChannels(1, kChannelMaskVertex, f, h);
    EXPECT_TRUE(console.Contains("Unsupported conversion of vertex formats"));
    EXPECT_EQ(half, 0x1234);
}

TEST(VertexData, FillNewVerticesIsWhiteForColourAndZeroElsewhere)
{
    VertexData data;
    data.Resize(2, kChannelMaskVertex | kChannelMaskColor, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    // 0x55 is neither of the fill values 0 and 0xFF, so a byte the fill skipped can be told from
    // one it wrote.
    memset(data.GetDataPtr(), 0x55, data.GetDataSize());
    // The mask names every channel although the block has two; absent ones must be passed over.
    data.FillNewVertices(1, 1, kChannelMaskAll);
    // The stride is 16, so vertex 1 covers bytes 16 to 31: twelve of position, then four of
    // colour.
    const uint8_t* v1 = data.GetDataPtr() + data.GetStream(0).stride;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(v1[i], 0);
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(v1[i], 0xFF);
    EXPECT_EQ(data.GetDataPtr()[0], 0x55);
}

// Every channel width the fill meets (12, 8, 16 and 4 bytes interleaved, a lone channel whose
// stride is its size, and an odd width of three half floats): the new vertex is filled and its
// neighbours are left alone.
TEST(VertexData, FillNewVerticesWritesOnlyTheNewVerticesOfEachChannelWidth)
{
    const uint32_t kAllSix = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0 |
                             kChannelMaskTexCoord1 | kChannelMaskTangent;
    // An array type cannot be assigned, hence the memcpy. Position then becomes three half floats,
    // 6 bytes wide.
    VertexChannelFormats halves;
    memcpy(halves, DefaultVertexChannelFormats, sizeof(halves));
    halves[kShaderChannelVertex].format = kChannelFormatFloat16;
    halves[kShaderChannelVertex].dimension = 3;
    struct Case
    {
        const char* name;
        uint32_t channels;
        const VertexChannelFormatAndDimension* formats;
    };
    const Case cases[] = {{"interleaved", kAllSix, DefaultVertexChannelFormats},
                          {"lone channel", kChannelMaskVertex, DefaultVertexChannelFormats},
                          {"three half floats", kChannelMaskVertex | kChannelMaskColor, halves}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        data.Resize(3, c.channels, 0, kDefaultVertexStreamMasks, c.formats);
        memset(data.GetDataPtr(), 0x55, data.GetDataSize());
        data.FillNewVertices(1, 1, kChannelMaskAll);
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            if (!(c.channels & (1u << channel)))
                continue;
            const ChannelInfo& info = data.GetChannel(channel);
            // Only the channel's own bytes are compared, so a gap after a 6-byte position would
            // not be looked at.
            const uint32_t bytes = info.dimension * GetVertexChannelFormatSize(info.format);
            const uint32_t stride = data.GetChannelStride(channel);
            const uint8_t fill = channel == kShaderChannelColor ? 0xFF : 0;
            for (uint32_t v = 0; v < 3; ++v)
                for (uint32_t i = 0; i < bytes; ++i)
                    EXPECT_EQ(v == 1 ? fill : 0x55, data.GetChannelPointer(channel)[v * stride + i])
                        << "channel " << channel << " vertex " << v << " byte " << i;
        }
    }
}

TEST(VertexData, StoredFormRoundTripsAndRecomputesOffsets)
{
    VertexData data;
    data.Resize(2, kVCT, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    // Two vertices of 24 bytes make 48 distinct values, so a shifted or swapped byte shows up in
    // the comparison.
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = uint8_t(i);
    Bytes bytes = WriteToBytes(data);
    VertexData back;
    ReadFromBytes<StreamRead>(bytes, back);
    EXPECT_EQ(back.GetChannelMask(), kVCT);
    EXPECT_EQ(back.GetVertexCount(), 2u);
    // This has to stop the test on a mismatch, because the memcmp below reads data.GetDataSize()
    // bytes from both blocks.
    ASSERT_EQ(back.GetDataSize(), data.GetDataSize());
    EXPECT_EQ(memcmp(back.GetDataPtr(), data.GetDataPtr(), data.GetDataSize()), 0);
    EXPECT_EQ(memcmp(back.GetChannels(), data.GetChannels(), sizeof(ChannelInfo) * 8), 0);
}

// Writes a stored vertex block by hand: mask, count, channel entries and the raw bytes.
Bytes StoredBlock(uint32_t mask, uint32_t count, const ChannelInfo* channels, int channelCount, uint32_t dataSize)
{
    Bytes b(MemoryLabel::TempAlloc);
    auto put = [&](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            b.push_back(static_cast<const uint8_t*>(p)[i]);
    };
    put(&mask, 4);
    put(&count, 4);
    put(&channelCount, 4);
    // An entry is four single bytes in the order stream, offset, format, dimension, matching the
    // transfer order of ChannelInfo.
    put(channels, size_t(channelCount) * 4);
    put(&dataSize, 4);
    for (uint32_t i = 0; i < dataSize; ++i)
        b.push_back(uint8_t(i));
    // Pads the raw bytes to a multiple of four. The sizes used in these tests, 12 and 28, already
    // are, so nothing is added for them.
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

TEST(VertexData, SixEntryChannelArraysMoveTheTangentAndWidenColour)
{
    ChannelInfo six[6] = {{0, 0, kChannelFormatFloat, 3}, {0, 0, 0, 0}, {0, 24, kChannelFormatColor, 1},
                          {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 12, kChannelFormatFloat, 3}};
    // Mask 0x25 sets bits 0, 2 and 5, and entry 5 of the six-entry form is the tangent. One vertex
    // takes 12 + 12 + 4 = 28 bytes.
    Bytes bytes = StoredBlock(0x25, 1, six, 6, 28);
    VertexData data;
    ReadFromBytes<StreamRead>(bytes, data);
    EXPECT_EQ(data.GetChannelMask(), kChannelMaskVertex | kChannelMaskColor | kChannelMaskTangent);
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).dimension, 4);
    EXPECT_EQ(data.GetChannel(kShaderChannelTangent).dimension, 3);
    // The stored colour offset was 24, behind the tangent. Offsets are worked out again in channel
    // order, which puts colour straight after the 12-byte position.
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).offset, 12);
}

TEST(VertexData, BadStoredBlocksAreRefusedWithoutOverreading)
{
    ChannelInfo five[5] = {};
    TestConsoleCapture console;
    VertexData a;
    // Five entries match neither the six-entry form nor the full eight, so the read logs the count
    // and keeps no channels.
    ReadFromBytes<StreamRead>(StoredBlock(1, 1, five, 5, 12), a);
    EXPECT_TRUE(console.Contains("Unknown shader channel count"));
    EXPECT_EQ(a.GetChannelMask(), 0u);

    // 1000 vertices claimed over 12 stored bytes: no vertex is kept.
    ChannelInfo eight[8] = {{0, 0, kChannelFormatFloat, 3}};
    VertexData b;
    // The layout needs 1000 * 12 = 12000 bytes. Setting the count to 0 keeps later channel walks
    // inside the 12 that exist.
    ReadFromBytes<StreamRead>(StoredBlock(1, 1000, eight, 8, 12), b);
    EXPECT_EQ(b.GetVertexCount(), 0u);
    EXPECT_TRUE(console.Contains("smaller than"));

    // A stream number or format outside the tables.
    ChannelInfo wild[8] = {{9, 0, kChannelFormatFloat, 3}, {0, 0, 77, 2}};
    VertexData c;
    ReadFromBytes<StreamRead>(StoredBlock(3, 1, wild, 8, 12), c);
    // Stream 9 lies beyond the four streams and format 77 beyond the five formats, so both bits of
    // mask 3 are cleared.
    EXPECT_EQ(c.GetChannelMask(), 0u);
}

TEST(VertexData, SwapEndianTouchesOnlyFloatComponents)
{
    VertexData data;
    data.Resize(1, kChannelMaskVertex | kChannelMaskColor, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    for (uint32_t i = 0; i < 16; ++i)
        data.GetDataPtr()[i] = uint8_t(i);
    data.SwapEndian();
    // Each 4-byte float is reversed on its own, and bytes 12 to 15 stay in order because a colour
    // component is one byte.
    const uint8_t expected[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15};
    EXPECT_EQ(memcmp(data.GetDataPtr(), expected, 16), 0);
}
} // namespace

namespace
{
// Reads the block through a type tree instead of the direct stream path. Tree and bytes come from
// the same object, so the converted result must match byte for byte.
TEST(VertexData, ConvertingReadOverTheOwnTypeTree)
{
    VertexData data;
    data.Resize(3, kVCT, 0, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = uint8_t(i);
    TypeTree tree;
    GenerateTree(data, tree);
    Bytes bytes = WriteToBytes(data);
    VertexData back;
    ConvertFromBytes(tree, bytes, back);
    ASSERT_EQ(back.GetDataSize(), data.GetDataSize());
    EXPECT_EQ(memcmp(back.GetDataPtr(), data.GetDataPtr(), data.GetDataSize()), 0);
}
} // namespace
