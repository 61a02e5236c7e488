// Meshes: per-vertex channels interleaved into up to four streams sharing one data block; the
// channel layout rule, format conversions and the stored form of the vertex block.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

// VertexChannel numbers are the device's ShaderChannel values; VertexChannelFormat gains UInt32.
enum { kChannelFormatUInt32 = 4, kVertexChannelFormatCount = 5 };
enum { kMaxVertexStreams = 4 };
enum { kVertexDataAlignment = 32, kVertexDataPadding = 16 };

inline uint32_t ChannelBit(int channel) { return 1u << channel; }
enum : uint32_t
{
    kChannelMaskVertex = 1u << kShaderChannelVertex,
    kChannelMaskNormal = 1u << kShaderChannelNormal,
    kChannelMaskColor = 1u << kShaderChannelColor,
    kChannelMaskTexCoord0 = 1u << kShaderChannelTexCoord0,
    kChannelMaskTexCoord1 = 1u << kShaderChannelTexCoord1,
    kChannelMaskTangent = 1u << kShaderChannelTangent,
    kChannelMaskAll = 0xFF,
};

struct VertexChannelFormatAndDimension
{
    uint8_t format;
    uint8_t dimension;
};
typedef VertexChannelFormatAndDimension VertexChannelFormats[kShaderChannelCount];
typedef uint32_t VertexStreamMasks[kMaxVertexStreams];

extern const VertexChannelFormats DefaultVertexChannelFormats;
extern const VertexStreamMasks kDefaultVertexStreamMasks;
// Vertex, Normal and Tangent in stream 0 (rewritten by skinning); the rest in stream 1.
extern const VertexStreamMasks SkinnedVertexStreamMasks;

// Bytes per component; 0 for a value outside the five formats.
int GetVertexChannelFormatSize(int format);
// One stored component as a float: half floats widened, 8-bit colour over 255, signed bytes over
// 127. UInt32 components are not values of this kind and read as their bits.
float VertexComponentToFloat(const uint8_t* component, int format);

struct VertexStreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint8_t stride;
    uint8_t padding[3];
};

// A strided walk over one channel.
struct ChannelIterator
{
    uint8_t* pointer;
    uint32_t stride;
    template<class T>
    T& At(uint32_t vertex) const { return *reinterpret_cast<T*>(pointer + uint64_t(vertex) * stride); }
};

class VertexData
{
public:
    static const char* GetTypeString() { return "VertexData"; }

    // Values written into one channel while the block is re-laid.
    struct ChannelWrite
    {
        const uint8_t* values;
        uint32_t offset, bytes;
    };

    VertexData();
    // A copy with the source's vertex count, stream masks and formats, restricted to channelMask.
    VertexData(const VertexData& source, uint32_t channelMask);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void ComputeLayout(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const VertexStreamMasks streamMasks,
                       const VertexChannelFormats formats);
    // Without fillNew the vertices added hold unwritten bytes, for a caller that writes them all.
    void Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const VertexStreamMasks streamMasks,
                const VertexChannelFormats formats, bool fillNew = true);
    // Resize adding channel (of its format in formats) with its values, tightly packed, for all
    // vertexCount vertices: written in the same pass that moves the other channels where it can.
    void ResizeWithValues(uint32_t vertexCount, int channel, const void* values, const VertexStreamMasks streamMasks,
                          const VertexChannelFormats formats);
    // A non-owning single-channel view of a tightly packed caller array.
    void WrapExternal(void* pointer, uint32_t vertexCount, int channel, int format, int dimension);
    void FillNewVertices(uint32_t firstVertex, uint32_t count, uint32_t channelMask);
    void SwapEndian();
    void Swap(VertexData& other);
    void FreeData();
    // Frees the blocks kept for reuse (see TakeBlock in the source).
    static void ReleaseSpareBlocks();

    void GetVertexChannelFormats(VertexChannelFormats out) const;
    void GetVertexStreamMasks(VertexStreamMasks out) const;

    bool HasChannel(int channel) const { return (m_CurrentChannels & ChannelBit(channel)) != 0; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const VertexStreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const VertexStreamInfo* GetStreams() const { return m_Streams; }
    uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }
    uint8_t* GetChannelPointer(int channel) const
    {
        const ChannelInfo& c = m_Channels[channel];
        return m_Data + m_Streams[c.stream].offset + c.offset;
    }
    // {null, 0} when the block or the channel is absent, of another format, or too narrow.
    ChannelIterator MakeChannelIterator(int channel, int format, int minDimension) const;
    // Whether the channel's offset and stride are multiples of its component size.
    bool IsChannelAligned(int channel) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Resize; true when write's values (for writeChannel) went in with the move.
    bool ResizeWriting(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const VertexStreamMasks streamMasks,
                       const VertexChannelFormats formats, bool fillNew, ChannelWrite* write, int writeChannel = -1);
    void AllocateData(uint32_t size);
    // Replaces m_Data with a block of at least size bytes, leaving the old block to the caller.
    void TakeBlock(uint32_t size);
    void AdoptStoredChannels(const dynamic_array<ChannelInfo>& stored);
    // A stored block smaller than its layout needs keeps no vertices, so no channel walk leaves it.
    void CheckStoredDataSize();

    ChannelInfo m_Channels[kShaderChannelCount];
    VertexStreamInfo m_Streams[kMaxVertexStreams];
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    // Bytes the owned block holds (at least m_DataSize): a reused block may be larger.
    uint32_t m_Capacity;
    bool m_OwnsData;
};

// Copies the channels of channelMask vertex by vertex, converting formats; a pair without a
// conversion logs "Unsupported conversion of vertex formats" and leaves that channel alone.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const VertexStreamInfo* sourceStreams, const uint8_t* sourceData,
                        const ChannelInfo* destChannels, const VertexStreamInfo* destStreams, uint8_t* destData);
inline void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& dest)
{
    CopyVertexChannels(vertexCount, channelMask, source.GetChannels(), source.GetStreams(), source.GetDataPtr(),
                       dest.GetChannels(), dest.GetStreams(), dest.GetDataPtr());
}

// One interleaved stream of the mask's channels; answers the stride.
uint32_t BuildVertexChannelLayout(uint32_t channelMask, const VertexChannelFormats formats, ChannelInfo* outChannels);
uint32_t BuildVertexChannelLayoutMixed(uint32_t givenMask, const VertexChannelFormats givenFormats, uint32_t otherMask,
                                       const VertexChannelFormats defaultFormats, ChannelInfo* outChannels);
uint32_t GetVertexStride(uint32_t channelMask, const VertexChannelFormats formats, uint32_t* outOffsets);

template<>
struct SerializeTraits<ChannelInfo>
{
    typedef ChannelInfo value_type;
    static const char* GetTypeString(const void*) { return "ChannelInfo"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
};

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    dynamic_array<ChannelInfo> channels(MemoryLabel::TempAlloc);
    if (transfer.IsWriting() || transfer.IsGeneratingTypeTree())
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(channels, "m_Channels");
    if (transfer.IsReading())
    {
        AdoptStoredChannels(channels);
        uint32_t size = 0;
        transfer.TransferTypeless(&size, "m_DataSize");
        AllocateData(size);
        m_DataSize = size;
        transfer.TransferTypelessData(size, m_Data);
        CheckStoredDataSize();
    }
    else
    {
        uint32_t size = m_Data ? m_DataSize : 0;
        transfer.TransferTypeless(&size, "m_DataSize");
        transfer.TransferTypelessData(size, m_Data);
    }
}
