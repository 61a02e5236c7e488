// Meshes: vertex channel layout, format conversion and the vertex block.
#include "Runtime/Filters/Mesh/VertexData.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

// Lays out vertex channels in streams, owns the block that holds them and converts channels
// between formats. ComputeLayout derives offsets, strides and the total size from masks and
// formats without touching vertex data; the resize methods call it first, then move, copy or fill
// vertices to match. Blocks come from a locked list of spares or from the allocator, and go back
// the same way. For stored data, AdoptStoredChannels rebuilds the layout and CheckStoredDataSize
// compares that layout with the stored size.
const VertexChannelFormats DefaultVertexChannelFormats = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};
// Every channel goes in stream 0. In the default formats that is 12 + 12 + 4 + 4 * 8 + 16 = 76
// bytes a vertex.
const VertexStreamMasks kDefaultVertexStreamMasks = {0xFF, 0, 0, 0};
// Bits 0, 1 and 7 share stream 0 and bits 2 to 6 share stream 1, which splits the same 76 bytes
// into strides of 40 and 36.
const VertexStreamMasks SkinnedVertexStreamMasks = {0x83, 0x7C, 0, 0};

int GetVertexChannelFormatSize(int format)
{
    // Bytes of one component, so a channel takes this times its dimension. An unknown format gives
    // 0, which AdoptStoredChannels uses to reject a stored channel.
    static const int kSizes[kVertexChannelFormatCount] = {4, 2, 1, 1, 4};
    return format >= 0 && format < kVertexChannelFormatCount ? kSizes[format] : 0;
}

namespace
{
// Large blocks of meshes destroyed or re-laid, kept for the next mesh of a like size: a mesh built
// afresh every frame would otherwise hand its memory back to the system and fault it in again.
constexpr uint64_t kSpareMinBytes = 64 * 1024;
// The limit is on the sum of the kept capacities, so a single block above 16 MiB goes straight
// back to the allocator.
constexpr uint64_t kSpareMaxBytes = 16 * 1024 * 1024;
constexpr int kSpareMaxBlocks = 16;

// The first count entries of data and capacity are in use and belong together by index; bytes is
// the sum of those capacities, without the padding. All of it is read and written under the mutex.
struct SpareBlocks
{
    Mutex mutex;
    uint8_t* data[kSpareMaxBlocks] = {};
    uint32_t capacity[kSpareMaxBlocks] = {};
    int count = 0;
    uint64_t bytes = 0;
};

// Never destroyed: a mesh may be freed during exit, after the statics are gone.
SpareBlocks& Spares()
{
    static SpareBlocks* spares = new SpareBlocks;
    return *spares;
}

uint8_t* AllocateBlock(uint32_t size)
{
    // The sum is taken in 64 bits so that the padding cannot wrap a size near 4 GiB.
    return static_cast<uint8_t*>(AllocateWithLabel(uint64_t(size) + kVertexDataPadding, kVertexDataAlignment,
                                                   MemoryLabel::VertexData, 0, "", __LINE__));
}

// A block serves size bytes when it holds them and most of it would not lie idle.
inline bool BlockFits(uint64_t size, uint64_t capacity) { return capacity >= size && capacity <= size * 4; }

// The largest spare that holds size bytes and is not four times larger: a mesh whose channels
// are set one by one then grows its layout inside the block.
uint8_t* TakeSpare(uint32_t size, uint32_t& capacity)
{
    if (size < kSpareMinBytes)
        return nullptr;
    SpareBlocks& spares = Spares();
    Mutex::AutoLock lock(spares.mutex);
    int best = -1;
    // The entries are in no order, so all are looked at. For 100 KiB, spares of 150, 390 and 500
    // KiB give the 390 one: 500 is more than four times the size.
    for (int i = 0; i < spares.count; ++i)
        if (BlockFits(size, spares.capacity[i]) &&
            (best < 0 || spares.capacity[i] > spares.capacity[best]))
            best = i;
    if (best < 0)
        return nullptr;
    uint8_t* block = spares.data[best];
    capacity = spares.capacity[best];
    // FreeBlock poisoned the padding too, so the same length is opened up here. The bytes still
    // hold the former mesh's data; callers must fill or overwrite them.
    UnpoisonMemory(block, uint64_t(capacity) + kVertexDataPadding);
    spares.bytes -= capacity;
    --spares.count;
    spares.data[best] = spares.data[spares.count];
    spares.capacity[best] = spares.capacity[spares.count];
    return block;
}

void FreeBlock(uint8_t* block, uint32_t capacity)
{
    if (!block)
        return;
    if (capacity >= kSpareMinBytes)
    {
        SpareBlocks& spares = Spares();
        Mutex::AutoLock lock(spares.mutex);
        if (spares.count < kSpareMaxBlocks && spares.bytes + capacity <= kSpareMaxBytes)
        {
            // A mesh still reading its freed block is reported as on the system heap.
            PoisonMemory(block, uint64_t(capacity) + kVertexDataPadding);
            spares.data[spares.count] = block;
            spares.capacity[spares.count] = capacity;
            ++spares.count;
            spares.bytes += capacity;
            return;
        }
    }
    // The lock is released by now, so this call into the allocator does not hold up other threads.
    // The label must be the one AllocateBlock used.
    FreeWithLabel(block, MemoryLabel::VertexData);
}
} // namespace

namespace
{
// Each vertex's run goes through a temporary, as the first vertices' old and new places overlap;
// a channel written from tightly packed values follows the move of its vertex.
template<uint32_t Bytes, uint32_t Written>
void MoveRunBackward(uint8_t* data, uint32_t count, uint32_t from, uint32_t oldStride, uint32_t to, uint32_t newStride,
                     uint32_t writeAt, const uint8_t* values)
{
    // The index is tested before it is lowered, so vertex 0 is still handled and a count of 0 does
    // nothing. With strides 12 and 24, vertex 2 goes from byte 24 to 48 before vertex 1 goes from
    // 12 to 24, where vertex 2 used to be.
    for (uint32_t v = count; v-- > 0;)
    {
        uint8_t t[Bytes];
        memcpy(t, data + uint64_t(v) * oldStride + from, Bytes);
        uint8_t* vertex = data + uint64_t(v) * newStride;
        memcpy(vertex + to, t, Bytes);
        if constexpr (Written > 0)
            memcpy(vertex + writeAt, values + uint64_t(v) * Written, Written);
    }
}

struct Run
{
    uint32_t from, to, bytes;
};

template<uint32_t Bytes>
bool MoveRun(uint8_t* data, uint32_t count, const Run& r, uint32_t oldStride, uint32_t newStride, const VertexData::ChannelWrite* write)
{
    // Turns the width of the write into a template argument. A null write or another width moves
    // the run alone and returns false, so the values still have to be copied in.
    switch (write ? write->bytes : 0)
    {
    case 4: MoveRunBackward<Bytes, 4>(data, count, r.from, oldStride, r.to, newStride, write->offset, write->values); return true;
    case 8: MoveRunBackward<Bytes, 8>(data, count, r.from, oldStride, r.to, newStride, write->offset, write->values); return true;
    case 12: MoveRunBackward<Bytes, 12>(data, count, r.from, oldStride, r.to, newStride, write->offset, write->values); return true;
    case 16: MoveRunBackward<Bytes, 16>(data, count, r.from, oldStride, r.to, newStride, write->offset, write->values); return true;
    default: MoveRunBackward<Bytes, 0>(data, count, r.from, oldStride, r.to, newStride, 0, nullptr); return false;
    }
}

// Moves the kept channels of one stream to a wider layout inside the same block, last vertex
// first, so no vertex is overwritten before it is moved. False (nothing moved) for any layout
// this cannot do: several streams, a format change, or a channel that moves towards the start.
// written tells whether write's values went in with the move.
bool RestrideInPlace(uint8_t* data, uint32_t count, uint32_t channels, const ChannelInfo* oldChannels,
                     const VertexStreamInfo* oldStreams, const ChannelInfo* newChannels,
                     const VertexStreamInfo* newStreams, const VertexData::ChannelWrite* write, bool& written)
{
    written = false;
    for (int s = 1; s < kMaxVertexStreams; ++s)
        if (oldStreams[s].channelMask || newStreams[s].channelMask)
            return false;
    const uint32_t oldStride = oldStreams[0].stride, newStride = newStreams[0].stride;
    if (oldStreams[0].offset != 0 || newStreams[0].offset != 0 || newStride < oldStride)
        return false;
    // The channels keep their order, so neighbours in both layouts merge into one run.
    Run runs[kShaderChannelCount];
    // Keeping channels 0 and 1 while colour is added gives one run of 24 bytes. Keeping channels 0
    // and 3 while channel 1 is added gives two, as channel 3 moves from 12 to 24 and channel 0
    // stays.
    int n = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channels & ChannelBit(c)))
            continue;
        const ChannelInfo& o = oldChannels[c];
        const ChannelInfo& m = newChannels[c];
        if (o.format != m.format || o.dimension != m.dimension || m.offset < o.offset)
            return false;
        const uint32_t bytes = uint32_t(o.dimension) * uint32_t(GetVertexChannelFormatSize(o.format));
        if (n > 0 && runs[n - 1].from + runs[n - 1].bytes == o.offset && runs[n - 1].to + runs[n - 1].bytes == m.offset)
            runs[n - 1].bytes += bytes;
        else
            runs[n++] = Run{o.offset, m.offset, bytes};
    }
    // Nothing has to move when nothing is kept or the single run stays where it is. written stays
    // false, so the caller still has to copy the values.
    if (count == 0 || n == 0 || (oldStride == newStride && runs[0].from == runs[0].to && n == 1))
        return true;
    // These widths get loops with compile-time sizes, and a write can go in with the move only
    // here. Several runs or other widths take the memmove loop below.
    if (n == 1 && runs[0].bytes % 4 == 0 && runs[0].bytes <= 32)
    {
        const Run& r = runs[0];
        switch (r.bytes)
        {
        case 4: written = MoveRun<4>(data, count, r, oldStride, newStride, write); return true;
        case 8: written = MoveRun<8>(data, count, r, oldStride, newStride, write); return true;
        case 12: written = MoveRun<12>(data, count, r, oldStride, newStride, write); return true;
        case 16: written = MoveRun<16>(data, count, r, oldStride, newStride, write); return true;
        case 20: written = MoveRun<20>(data, count, r, oldStride, newStride, write); return true;
        case 24: written = MoveRun<24>(data, count, r, oldStride, newStride, write); return true;
        case 28: written = MoveRun<28>(data, count, r, oldStride, newStride, write); return true;
        case 32: written = MoveRun<32>(data, count, r, oldStride, newStride, write); return true;
        default: break;
        }
    }
    // Within a vertex the later runs go first: each lands at or past where it was.
    for (uint32_t v = count; v-- > 0;)
        for (int k = n; k-- > 0;)
            memmove(data + uint64_t(v) * newStride + runs[k].to, data + uint64_t(v) * oldStride + runs[k].from,
                    runs[k].bytes);
    return true;
}
} // namespace

// Gives every kept spare back to the allocator. Blocks that meshes are using were taken off the
// list by TakeSpare and are not touched.
void VertexData::ReleaseSpareBlocks()
{
    SpareBlocks& spares = Spares();
    Mutex::AutoLock lock(spares.mutex);
    for (int i = 0; i < spares.count; ++i)
    {
        UnpoisonMemory(spares.data[i], uint64_t(spares.capacity[i]) + kVertexDataPadding);
        FreeWithLabel(spares.data[i], MemoryLabel::VertexData);
    }
    spares.count = 0;
    spares.bytes = 0;
}

VertexData::VertexData()
    : m_Channels(), m_Streams(), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0),
      m_Capacity(0), m_OwnsData(true)
{
}

// Copies the channels of source that channelMask lets through, in their own formats and streams.
// The copy owns its block even when source wraps external memory; a source without a block gives a
// layout with null data.
VertexData::VertexData(const VertexData& source, uint32_t channelMask) : VertexData()
{
    VertexStreamMasks masks;
    source.GetVertexStreamMasks(masks);
    VertexChannelFormats formats;
    source.GetVertexChannelFormats(formats);
    const uint32_t channels = source.m_CurrentChannels & channelMask;
    ComputeLayout(source.m_VertexCount, channels, ~channels, masks, formats);
    if (m_VertexCount == 0 || source.m_Data == nullptr)
        return;
    AllocateData(m_DataSize);
    if (m_DataSize == source.m_DataSize)
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexChannels(m_VertexCount, channels, source, *this);
}

VertexData::~VertexData()
{
    FreeData();
}

void VertexData::AllocateData(uint32_t size)
{
    // This must come before the flag is set: FreeData reads the flag to tell whether the old
    // pointer is its to free.
    FreeData();
    m_OwnsData = true;
    if (size == 0)
        return;
    TakeBlock(size);
}

// Overwrites m_Data without freeing it, so the old pointer must be freed or saved first, as
// AllocateData and ResizeWriting do. m_Capacity takes the spare's own capacity, which may be up to
// four times size.
void VertexData::TakeBlock(uint32_t size)
{
    uint32_t capacity = 0;
    m_Data = TakeSpare(size, capacity);
    if (!m_Data)
    {
        m_Data = AllocateBlock(size);
        capacity = size;
    }
    m_Capacity = capacity;
    m_OwnsData = true;
}

// Drops the block but leaves the layout, the vertex count and m_DataSize as they were. A wrapped
// external pointer is forgotten, not freed.
void VertexData::FreeData()
{
    if (m_Data && m_OwnsData)
        FreeBlock(m_Data, m_Capacity);
    m_Data = nullptr;
    m_Capacity = 0;
}

// Works out the layout for the channels left after removing and adding, one stream after another,
// and changes no vertex data. A channel in both masks is added, and one that no stream mask names
// is dropped. Streams start on multiples of 16: with three vertices and the skinned masks in
// default formats, stream 0 takes 3 * 40 = 120 bytes, stream 1 starts at 128 and takes 108, and
// the size is 236.
void VertexData::ComputeLayout(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                               const VertexStreamMasks streamMasks, const VertexChannelFormats formats)
{
    const uint32_t old = m_CurrentChannels;
    ChannelInfo previous[kShaderChannelCount];
    memcpy(previous, m_Channels, sizeof(previous));
    m_CurrentChannels = 0;
    uint64_t dataOffset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        VertexStreamInfo& stream = m_Streams[s];
        stream = VertexStreamInfo();
        const uint32_t mask = (addMask | (old & ~removeMask)) & streamMasks[s] & kChannelMaskAll;
        if (mask == 0)
            continue;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(mask & ChannelBit(c)))
                continue;
            ChannelInfo info = previous[c];
            if (addMask & ChannelBit(c))
            {
                info.format = formats[c].format;
                info.dimension = formats[c].dimension;
            }
            info.stream = uint8_t(s);
            info.offset = uint8_t(stride);
            m_Channels[c] = info;
            m_CurrentChannels |= ChannelBit(c);
            stride += info.dimension * GetVertexChannelFormatSize(info.format);
        }
        dataOffset = (dataOffset + 15) & ~uint64_t(15);
        stream.channelMask = mask;
        stream.offset = uint32_t(dataOffset);
        stream.stride = uint8_t(stride);
        dataOffset += uint64_t(vertexCount) * stride;
    }
    // Absent channels are cleared to dimension 0, which CopyVertexChannels takes as missing.
    // ResizeWriting compares these entries byte by byte, so leftovers would make equal layouts
    // look different.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & ChannelBit(c)))
            m_Channels[c] = ChannelInfo();
    m_VertexCount = vertexCount;
    m_DataSize = uint32_t(dataOffset);
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                        const VertexStreamMasks streamMasks, const VertexChannelFormats formats, bool fillNew)
{
    ResizeWriting(vertexCount, addMask, removeMask, streamMasks, formats, fillNew, nullptr);
}

// Adds one channel and fills it from tightly packed values. They are stored during the move when
// ResizeWriting can do that, which saves a second walk over the block; otherwise they are copied
// in afterwards.
void VertexData::ResizeWithValues(uint32_t vertexCount, int channel, const void* values,
                                  const VertexStreamMasks streamMasks, const VertexChannelFormats formats)
{
    const uint32_t bytes = uint32_t(formats[channel].dimension) * uint32_t(GetVertexChannelFormatSize(formats[channel].format));
    ChannelWrite write{static_cast<const uint8_t*>(values), 0, bytes};
    if (!values || !ResizeWriting(vertexCount, ChannelBit(channel), 0, streamMasks, formats, false, &write, channel))
    {
        if (!values || !m_Data)
            return;
        // The wrapper lends the caller's array to CopyVertexChannels as a source. It does not own
        // the array, so its destructor leaves it alone, and nothing is written through the cast
        // pointer.
        VertexData wrap;
        wrap.WrapExternal(const_cast<void*>(values), vertexCount, channel, formats[channel].format, formats[channel].dimension);
        CopyVertexChannels(vertexCount, ChannelBit(channel), wrap, *this);
    }
}

// Tries the cheapest way first: keep the block when the layout is the same, widen it in place, or
// take another block and copy. Returns true when write's values are already in the block; on false
// the caller has to store them.
bool VertexData::ResizeWriting(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                               const VertexStreamMasks streamMasks, const VertexChannelFormats formats, bool fillNew,
                               ChannelWrite* write, int writeChannel)
{
    ChannelInfo oldChannels[kShaderChannelCount];
    VertexStreamInfo oldStreams[kMaxVertexStreams];
    memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    uint8_t* oldData = m_Data;
    const bool ownedOld = m_OwnsData;
    const uint32_t oldCapacity = m_Capacity;

    ComputeLayout(vertexCount, addMask, removeMask, streamMasks, formats);
    if (vertexCount == 0)
    {
        FreeData();
        m_OwnsData = true;
        return false;
    }
    // Stream offsets count too. A single stream starts at 0 for any vertex count, but the second
    // skinned stream moves from 128 to 1200 when 3 vertices become 30, so such a mesh takes the
    // copying path.
    const bool sameLayout = memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0;
    if (oldData && ownedOld && sameLayout)
    {
        // A block that holds the new size stays, unless most of it would lie idle.
        if (!BlockFits(m_DataSize, oldCapacity))
        {
            // Reallocating keeps the bytes up to the smaller of the two sizes, which is all the
            // kept vertices need because their places do not change.
            m_Data = static_cast<uint8_t*>(ReallocateWithLabel(oldData, uint64_t(m_DataSize) + kVertexDataPadding,
                                                               kVertexDataAlignment, MemoryLabel::VertexData, 0, "",
                                                               __LINE__));
            m_Capacity = m_DataSize;
        }
        if (vertexCount > oldCount && fillNew)
            FillNewVertices(oldCount, vertexCount - oldCount, m_CurrentChannels);
        return false;
    }
    // What is not copied over starts as the defaults of new vertices, never as stale heap bytes.
    const uint32_t kept = oldData ? (oldCount < vertexCount ? oldCount : vertexCount) : 0;
    const uint32_t copied = oldData ? oldMask & m_CurrentChannels : 0;
    // The values go in with the move only for a channel new to the layout and every vertex kept.
    const bool canWrite = write && kept == vertexCount && (m_CurrentChannels & ~copied & ChannelBit(writeChannel));
    if (canWrite)
        write->offset = m_Channels[writeChannel].offset;
    bool written = false;
    if (oldData && ownedOld && BlockFits(m_DataSize, oldCapacity) &&
        RestrideInPlace(oldData, kept, copied, oldChannels, oldStreams, m_Channels, m_Streams,
                        canWrite ? write : nullptr, written))
    {
        // Filled after the move: before it, the new layout's bytes still hold old vertices.
        if (fillNew)
        {
            // Going from 100 to 150 vertices with colour added, colour is filled for vertices 0 to
            // 149 and the kept channels for 100 to 149.
            FillNewVertices(0, vertexCount, m_CurrentChannels & ~copied);
            FillNewVertices(kept, vertexCount - kept, copied);
        }
        return written;
    }
    // oldData still points to the old block, which is freed after the copy below. Wrapped external
    // memory also comes this way and is left to its owner.
    TakeBlock(m_DataSize);
    if (fillNew)
    {
        FillNewVertices(0, vertexCount, m_CurrentChannels & ~copied);
        FillNewVertices(kept, vertexCount - kept, copied);
    }
    if (oldData)
    {
        CopyVertexChannels(kept, copied, oldChannels, oldStreams, oldData, m_Channels, m_Streams, m_Data);
        if (ownedOld)
            FreeBlock(oldData, oldCapacity);
    }
    return false;
}

// Describes one tightly packed channel in memory the caller keeps, which must stay valid while the
// wrapper reads it. A later resize to a count above 0 copies it into an owned block instead of
// writing there.
void VertexData::WrapExternal(void* pointer, uint32_t vertexCount, int channel, int format, int dimension)
{
    FreeData();
    memset(m_Channels, 0, sizeof(m_Channels));
    memset(m_Streams, 0, sizeof(m_Streams));
    const uint32_t stride = uint32_t(dimension * GetVertexChannelFormatSize(format));
    m_Channels[channel] = ChannelInfo{0, 0, uint8_t(format), uint8_t(dimension)};
    m_Streams[0].channelMask = ChannelBit(channel);
    m_Streams[0].stride = uint8_t(stride);
    m_CurrentChannels = ChannelBit(channel);
    m_VertexCount = vertexCount;
    m_DataSize = vertexCount * stride;
    m_Data = static_cast<uint8_t*>(pointer);
    m_OwnsData = false;
}

// Gives count vertices from firstVertex their defaults in the channels of channelMask: 0xFF in
// each byte of colour, zero elsewhere. Channels outside the layout are ignored.
void VertexData::FillNewVertices(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    if (!m_Data || count == 0)
        return;
    // A stream whose channels are all filled holds nothing else (its stride is the sum of their
    // sizes): one memset zeroes the range, and only the colour channel is stored per vertex.
    uint32_t zeroed = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = m_Streams[s];
        const uint32_t mask = stream.channelMask & m_CurrentChannels;
        if (mask == 0 || stream.stride == 0 || (mask & channelMask) != mask)
            continue;
        // Reached only when every channel of the stream is to be filled; otherwise this would wipe
        // values that must stay. With channels 0, 1 and colour in default formats, 28 bytes a
        // vertex are zeroed and 4 of them are set to 0xFF below.
        memset(m_Data + stream.offset + uint64_t(firstVertex) * stream.stride, 0, uint64_t(stream.stride) * count);
        zeroed |= mask & ~ChannelBit(kShaderChannelColor);
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & m_CurrentChannels & ~zeroed & ChannelBit(c)))
            continue;
        const ChannelInfo& info = m_Channels[c];
        const uint32_t bytes = info.dimension * GetVertexChannelFormatSize(info.format);
        const uint32_t stride = GetChannelStride(c);
        const int fill = c == kShaderChannelColor ? 0xFF : 0;
        uint8_t* p = GetChannelPointer(c) + uint64_t(firstVertex) * stride;
        if (bytes == stride)
        {
            memset(p, fill, uint64_t(bytes) * count);
            continue;
        }
        // Interleaved: a call per vertex and channel cost more than the stores themselves, so
        // the usual sizes are stored from a pattern of a size known here.
        uint8_t pattern[16];
        memset(pattern, fill, sizeof(pattern));
        switch (bytes)
        {
        case 4:
            for (uint32_t v = 0; v < count; ++v, p += stride)
                memcpy(p, pattern, 4);
            break;
        case 8:
            for (uint32_t v = 0; v < count; ++v, p += stride)
                memcpy(p, pattern, 8);
            break;
        case 12:
            for (uint32_t v = 0; v < count; ++v, p += stride)
                memcpy(p, pattern, 12);
            break;
        case 16:
            for (uint32_t v = 0; v < count; ++v, p += stride)
                memcpy(p, pattern, 16);
            break;
        default:
            for (uint32_t v = 0; v < count; ++v, p += stride)
                memset(p, fill, bytes);
        }
    }
}

// Reverses the byte order of each float and half component in place, so a second call restores the
// data. One-byte components have no order to reverse.
void VertexData::SwapEndian()
{
    if (!m_Data)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(m_CurrentChannels & ChannelBit(c)))
            continue;
        const ChannelInfo& info = m_Channels[c];
        const int size = GetVertexChannelFormatSize(info.format);
        if (info.format != kChannelFormatFloat && info.format != kChannelFormatFloat16)
            continue;
        const uint32_t stride = GetChannelStride(c);
        uint8_t* p = GetChannelPointer(c);
        for (uint32_t v = 0; v < m_VertexCount; ++v, p += stride)
        {
            for (int k = 0; k < info.dimension; ++k)
            {
                uint8_t* component = p + k * size;
                if (size == 4)
                {
                    uint32_t value;
                    memcpy(&value, component, 4);
                    value = __builtin_bswap32(value);
                    memcpy(component, &value, 4);
                }
                else
                {
                    const uint8_t t = component[0];
                    component[0] = component[1];
                    component[1] = t;
                }
            }
        }
    }
}

// Exchanges the raw bytes, so the block, its capacity and the ownership flag change hands together
// and no vertices are copied or freed. It relies on the class holding no pointer into itself.
void VertexData::Swap(VertexData& other)
{
    uint8_t self[sizeof(VertexData)];
    memcpy(self, static_cast<void*>(this), sizeof(VertexData));
    memcpy(static_cast<void*>(this), static_cast<void*>(&other), sizeof(VertexData));
    memcpy(static_cast<void*>(&other), self, sizeof(VertexData));
}

void VertexData::GetVertexChannelFormats(VertexChannelFormats out) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = VertexChannelFormatAndDimension{m_Channels[c].format, m_Channels[c].dimension};
}

void VertexData::GetVertexStreamMasks(VertexStreamMasks out) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = m_Streams[s].channelMask;
}

// Gives a typed walk over one channel, or a null pointer with stride 0 when the data, the channel
// or its alignment does not allow one. The format must match exactly; more components than
// minDimension are accepted.
ChannelIterator VertexData::MakeChannelIterator(int channel, int format, int minDimension) const
{
    const ChannelInfo& info = m_Channels[channel];
    if (!m_Data || !HasChannel(channel) || info.format != format || info.dimension < minDimension ||
        !IsChannelAligned(channel))
        return ChannelIterator{nullptr, 0};
    return ChannelIterator{GetChannelPointer(channel), GetChannelStride(channel)};
}

bool VertexData::IsChannelAligned(int channel) const
{
    // Stored layouts pack channels without padding, so a float after a half or byte channel can sit
    // at an offset a typed walk cannot read from; the GPU upload copies bytes and is not affected.
    const uint32_t size = (uint32_t)GetVertexChannelFormatSize(m_Channels[channel].format);
    if (size <= 1)
        return true;
    // The block itself is allocated at kVertexDataAlignment, so the offsets alone decide.
    const ChannelInfo& c = m_Channels[channel];
    // Three halves put the next float at offset 6, and 6 % 4 is 2, so that channel fails. A float
    // at offset 0 fails as well when the stride is 14, because the second vertex would start off a
    // multiple of 4.
    const uint64_t offset = uint64_t(m_Streams[c.stream].offset) + c.offset;
    return offset % size == 0 && GetChannelStride(channel) % size == 0;
}

// Turns a stored channel table of 0, 6 or 8 entries into the current layout. Stream, format and
// dimension are taken over. m_VertexCount, and for an empty table m_CurrentChannels, must hold the
// stored values before the call.
void VertexData::AdoptStoredChannels(const dynamic_array<ChannelInfo>& stored)
{
    const uint64_t n = stored.size();
    if (n == 0)
    {
        // Oldest data: six-channel numbering, bit 5 was the tangent.
        m_CurrentChannels = (m_CurrentChannels & 0x1F) | ((m_CurrentChannels & 0x20) ? uint32_t(kChannelMaskTangent) : 0u);
        // With no table the mask is all there is. The cleared entries lead to the last branch
        // below, which puts the mask's channels in one stream of default formats.
        memset(m_Channels, 0, sizeof(m_Channels));
    }
    else if (n == 6)
    {
        memset(m_Channels, 0, sizeof(m_Channels));
        for (int c = 0; c < 5; ++c)
            m_Channels[c] = stored[c];
        m_Channels[kShaderChannelTangent] = stored[5];
        // These files store a colour as one 4-byte element.
        if (m_Channels[kShaderChannelColor].format == kChannelFormatColor)
            m_Channels[kShaderChannelColor].dimension = 4;
    }
    else if (n == 8)
    {
        memcpy(m_Channels, stored.data(), sizeof(m_Channels));
    }
    else
    {
        ErrorString("Unknown shader channel count");
        m_CurrentChannels = 0;
    }

    // Stored offsets are never trusted: the layout is recomputed from streams and formats.
    VertexStreamMasks masks = {0, 0, 0, 0};
    VertexChannelFormats formats;
    uint32_t present = 0;
    bool valid = true;
    // Rebuilds the stream masks from the table. A channel counts as present when its dimension is
    // not 0, and this result replaces the stored channel mask.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        formats[c] = VertexChannelFormatAndDimension{info.format, info.dimension};
        if (info.dimension == 0)
            continue;
        if (info.stream >= kMaxVertexStreams || info.dimension > 4 || GetVertexChannelFormatSize(info.format) == 0)
        {
            valid = false;
            continue;
        }
        masks[info.stream] |= ChannelBit(c);
        present |= ChannelBit(c);
    }
    const uint32_t vertexCount = m_VertexCount;
    memset(m_Channels, 0, sizeof(m_Channels));
    m_CurrentChannels = n == 0 || n == 6 || n == 8 ? m_CurrentChannels : 0;
    if (!valid)
    {
        // A stream or format outside the tables would make strides the channel walks cannot trust.
        ErrorString("Vertex data holds a channel of unknown stream, format or dimension");
        m_CurrentChannels = 0;
        ComputeLayout(vertexCount, 0, kChannelMaskAll, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    }
    else if (present)
    {
        m_CurrentChannels = 0;
        ComputeLayout(vertexCount, present, ~present, masks, formats);
        for (int c = 0; c < kShaderChannelCount; ++c)
            if ((present & ChannelBit(c)) && !IsChannelAligned(c))
                ErrorString(FormatString("Vertex channel %d is not aligned to its format; the CPU paths skip it", c));
    }
    else
    {
        const uint32_t add = m_CurrentChannels;
        m_CurrentChannels = 0;
        ComputeLayout(vertexCount, add, ~add, kDefaultVertexStreamMasks, DefaultVertexChannelFormats);
    }
}

// Keeps loops over the vertices inside the stored block. On a mismatch the vertex count becomes 0
// while the channels and the block stay. With a stride of 24, 10 vertices need 240 bytes, so a
// stored size of 200 fails.
void VertexData::CheckStoredDataSize()
{
    // Vertices without a channel hold nothing; a stored count there is only a loop bound.
    if (m_CurrentChannels == 0)
        m_VertexCount = 0;
    uint64_t need = 0;
    // Streams are laid out in rising order, so the end of the last used one is the largest and can
    // simply replace the earlier values.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask)
            need = uint64_t(m_Streams[s].offset) + uint64_t(m_Streams[s].stride) * m_VertexCount;
    if (need <= m_DataSize && (m_Data || need == 0))
        return;
    ErrorString(FormatString("Vertex data of %u bytes is smaller than its %u vertices need (%llu bytes)", m_DataSize,
                             m_VertexCount, (unsigned long long)need));
    // ComputeLayout sets m_DataSize to 0 for 0 vertices, so the stored size is saved and put back
    // to go on describing the block.
    const uint32_t size = m_DataSize;
    VertexStreamMasks masks;
    GetVertexStreamMasks(masks);
    VertexChannelFormats formats;
    GetVertexChannelFormats(formats);
    const uint32_t channels = m_CurrentChannels;
    ComputeLayout(0, channels, ~channels, masks, formats);
    m_DataSize = size;
}

float VertexComponentToFloat(const uint8_t* p, int format)
{
    switch (format)
    {
    case kChannelFormatFloat16:
    {
        uint16_t h;
        memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    case kChannelFormatColor:
        return float(*p) / 255.0f;
    // The factor is about 1 / 127, so 127 gives 1 and -127 gives -1; -128 comes out slightly below
    // -1.
    case kChannelFormatByte:
        return float(int8_t(*p)) * 0.007874016f;
    default:
    {
        float f;
        memcpy(&f, p, 4);
        return f;
    }
    }
}

namespace
{
void FloatToComponent(float x, uint8_t* p, int format)
{
    // A NaN has no byte value; it becomes 0 rather than whatever the conversion yields.
    if (format != kChannelFormatFloat && std::isnan(x))
        x = 0.0f;
    // Adding 0.5 rounds to the nearest value: 0.5 gives 128.0 and is stored as 128. The clamp
    // comes first because converting a float outside the byte's range is undefined.
    if (format == kChannelFormatColor)
    {
        *p = x < 0.0f ? 0 : x > 1.0f ? 255 : uint8_t(x * 255.0f + 0.5f);
    }
    else if (format == kChannelFormatByte)
    {
        // floor rounds negative values to the nearest, where the cast alone would cut towards
        // zero: -0.75 gives -94.75 and is stored as -95. The clamp stops at -127, so -128 is not
        // written.
        int v;
        if (x < -1.0f)
            v = -127;
        else if (x > 1.0f)
            v = 127;
        else
            v = int(std::floor(x * 127.0f + 0.5f));
        *p = uint8_t(int8_t(v));
    }
    else
    {
        memcpy(p, &x, 4);
    }
}

// Equal formats are copied as bytes. Otherwise one side has to be float: half, colour and byte can
// be read as float, while float can be written as colour or byte but not as half.
bool CanConvert(int from, int to)
{
    if (from == to)
        return true;
    if (to == kChannelFormatFloat)
        return from == kChannelFormatFloat16 || from == kChannelFormatColor || from == kChannelFormatByte;
    if (from == kChannelFormatFloat)
        return to == kChannelFormatColor || to == kChannelFormatByte;
    return false;
}

template<uint32_t Bytes>
void CopyFixed(const uint8_t* s, uint32_t ss, uint8_t* d, uint32_t ds, uint32_t n)
{
    for (uint32_t v = 0; v < n; ++v, s += ss, d += ds)
        memcpy(d, s, Bytes);
}
} // namespace

// Copies the channels of channelMask between two layouts, converting where the formats differ.
// Destination components the source lacks become 0 and extra source components are dropped. Two
// floats into four means 8 bytes copied and 8 zeroed for each vertex.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const VertexStreamInfo* sourceStreams, const uint8_t* sourceData,
                        const ChannelInfo* destChannels, const VertexStreamInfo* destStreams, uint8_t* destData)
{
    if (!sourceData || !destData || vertexCount == 0)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & ChannelBit(c)))
            continue;
        const ChannelInfo& src = sourceChannels[c];
        const ChannelInfo& dst = destChannels[c];
        if (src.dimension == 0 || dst.dimension == 0)
            continue;
        if (!CanConvert(src.format, dst.format))
        {
            // The destination channel keeps what it held, and the remaining channels are still
            // copied.
            ErrorString("Unsupported conversion of vertex formats");
            continue;
        }
        const uint32_t ss = sourceStreams[src.stream].stride;
        const uint32_t ds = destStreams[dst.stream].stride;
        const uint8_t* s = sourceData + sourceStreams[src.stream].offset + src.offset;
        uint8_t* d = destData + destStreams[dst.stream].offset + dst.offset;
        const int sSize = GetVertexChannelFormatSize(src.format);
        const int dSize = GetVertexChannelFormatSize(dst.format);
        const int common = src.dimension < dst.dimension ? src.dimension : dst.dimension;
        const int tail = (dst.dimension - common) * dSize;
        if (src.format == dst.format)
        {
            const uint32_t bytes = uint32_t(common * sSize);
            if (tail == 0 && ss == bytes && ds == bytes)
                memcpy(d, s, uint64_t(bytes) * vertexCount);
            else if (tail == 0 && bytes == 4)
                CopyFixed<4>(s, ss, d, ds, vertexCount);
            else if (tail == 0 && bytes == 8)
                CopyFixed<8>(s, ss, d, ds, vertexCount);
            else if (tail == 0 && bytes == 12)
                CopyFixed<12>(s, ss, d, ds, vertexCount);
            else
                for (uint32_t v = 0; v < vertexCount; ++v, s += ss, d += ds)
                {
                    memmove(d, s, bytes);
                    memset(d + bytes, 0, size_t(tail));
                }
            continue;
        }
        for (uint32_t v = 0; v < vertexCount; ++v, s += ss, d += ds)
        {
            for (int k = 0; k < common; ++k)
                FloatToComponent(VertexComponentToFloat(s + k * sSize, src.format), d + k * dSize, dst.format);
            memset(d + common * dSize, 0, size_t(tail));
        }
    }
}

// Packs the channels of both masks into stream 0 in index order and returns the stride.
// givenFormats wins for a channel in both masks; entries for channels in neither are not written.
// Channel 0 given as three floats plus colour from the defaults gives offsets 0 and 12 and a
// stride of 16.
uint32_t BuildVertexChannelLayoutMixed(uint32_t givenMask, const VertexChannelFormats givenFormats, uint32_t otherMask,
                                       const VertexChannelFormats defaultFormats, ChannelInfo* outChannels)
{
    const uint32_t mask = givenMask | otherMask;
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & ChannelBit(c)))
            continue;
        const VertexChannelFormatAndDimension& f = (givenMask & ChannelBit(c)) ? givenFormats[c] : defaultFormats[c];
        outChannels[c] = ChannelInfo{0, uint8_t(stride), f.format, f.dimension};
        stride += f.dimension * GetVertexChannelFormatSize(f.format);
    }
    return stride;
}

uint32_t BuildVertexChannelLayout(uint32_t channelMask, const VertexChannelFormats formats, ChannelInfo* outChannels)
{
    return BuildVertexChannelLayoutMixed(channelMask, formats, 0, formats, outChannels);
}

// Adds up the same packed stride without building channel entries. outOffsets may be null, and
// only channels in the mask get an offset. Mask 0x83 in the default formats gives offsets 0, 12
// and 24 and a stride of 40.
uint32_t GetVertexStride(uint32_t channelMask, const VertexChannelFormats formats, uint32_t* outOffsets)
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & ChannelBit(c)))
            continue;
        if (outOffsets)
            outOffsets[c] = stride;
        stride += formats[c].dimension * GetVertexChannelFormatSize(formats[c].format);
    }
    return stride;
}
