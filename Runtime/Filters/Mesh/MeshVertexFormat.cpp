// Meshes: the vertex-format cache and the default vertex streams.
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"

#include <cstring>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// Where a missing channel reads its constant: kind of default stream and offset in its 8 bytes.
struct DefaultStreamSlot
{
    // Indexes the two-entry arrays in BuildDeviceChannels and AddDefaultVertexStreams, so it has
    // to be 0 or 1.
    int kind;
    uint8_t offset;
};
// Indexed by channel number. Channels 1 and 7 both use kind 1, at offsets 4 and 0, so one default
// stream serves the two of them.
const DefaultStreamSlot kDefaultStreamSlots[kShaderChannelCount] = {
    {0, 0}, {1, 4}, {0, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0},
};
int DefaultKind(int channel)
{
    return kDefaultStreamSlots[channel].kind;
}
} // namespace

// Takes a full array of kShaderChannelCount entries; a channel counts as available when its
// dimension is nonzero.
MeshVertexFormat::MeshVertexFormat(uint32_t id, const ChannelInfo* channels, bool onRealDevice)
    : m_ID(id), m_AvailableChannels(0), m_Declarations(MemoryLabel::Geometry), m_DeclarationDevice(nullptr),
      m_OnRealDevice(onRealDevice)
{
    memcpy(m_Channels, channels, sizeof(m_Channels));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension)
            m_AvailableChannels |= ChannelBit(c);
}

MeshVertexFormat::~MeshVertexFormat()
{
    // Declarations belong to the device, which frees them with itself.
    m_Declarations.clear();
}

// GetVertexDeclaration notices a new device only by its address. Explicit forgetting also covers a
// device created at the address of the old one, where stale pointers would otherwise be returned.
void MeshVertexFormat::ForgetDeclarations()
{
    m_Declarations.clear();
    m_DeclarationDevice = nullptr;
}

// Gaps count as streams: channels on streams 0 and 2 give 3. A format without channels still
// reports 1.
int MeshVertexFormat::GetStreamCount() const
{
    int highest = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension && m_Channels[c].stream > highest)
            highest = m_Channels[c].stream;
    return highest + 1;
}

// Numbers streams in three groups: this format's own, then those of the additional format, then
// default streams. With two own streams and one additional, the additional stream 0 becomes 2 and
// the first default stream is 3.
void MeshVertexFormat::BuildDeviceChannels(uint32_t requested, const MeshVertexFormat* additional,
                                           ChannelInfo* out) const
{
    const int ownStreams = GetStreamCount();
    ChannelInfo extra[kShaderChannelCount] = {};
    int nextStream = ownStreams;
    if (additional)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            extra[c] = additional->m_Channels[c];
            if (extra[c].dimension)
                extra[c].stream = uint8_t(extra[c].stream + ownStreams);
        }
        nextStream = ownStreams + additional->GetStreamCount();
    }
    const uint32_t defaultMask = GetMeshDeviceCaps().defaultChannelMask;
    int kindStream[2] = {-1, -1};
    const ChannelInfo* lastTexCoord = nullptr;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        out[c] = ChannelInfo();
        // Channels above the highest requested bit stay empty. With requested = 5, channel 3 is
        // skipped because 8 > 5.
        if ((1u << c) > requested)
            continue;
        // Where both formats have a channel, the additional one wins.
        const ChannelInfo* candidate = extra[c].dimension ? &extra[c] : &m_Channels[c];
        const bool isTexCoord = c >= kShaderChannelTexCoord0 && c <= kShaderChannelTexCoord3;
        const ChannelInfo* earlierTexCoord = lastTexCoord;
        // Recorded before the check for the requested bit, so a set that was not asked for can
        // still stand in for a later one that is missing.
        if (isTexCoord && candidate->dimension)
            lastTexCoord = candidate;
        if (!(requested & ChannelBit(c)))
            continue;
        // Sources in order of preference: real data, the nearest earlier texture coordinate set,
        // then a constant from a default stream. If none applies, the channel stays empty.
        if (candidate->dimension)
            out[c] = *candidate;
        else if (isTexCoord && earlierTexCoord)
            out[c] = *earlierTexCoord;
        else if (defaultMask & ChannelBit(c))
        {
            const int kind = DefaultKind(c);
            // A default stream gets its number when the first channel needs its kind; later
            // channels of that kind reuse it.
            if (kindStream[kind] < 0)
                kindStream[kind] = nextStream++;
            out[c] = ChannelInfo{uint8_t(kindStream[kind]), kDefaultStreamSlots[c].offset, kChannelFormatColor, 4};
        }
    }
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t requested, const MeshVertexFormat* additional)
{
    GfxDevice* device = m_OnRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    // Declarations belong to one device, so the cache is dropped as soon as another one is in use.
    if (device != m_DeclarationDevice)
    {
        m_Declarations.clear();
        m_DeclarationDevice = device;
    }
    // Masking comes before the key is built, so requests that differ only in dropped bits share
    // one entry.
    requested &= m_AvailableChannels | GetMeshDeviceCaps().defaultChannelMask | 0x78;
    // The additional format's ID fills the upper half: requested 3 with ID 2 gives 0x200000003.
    // IDs handed out by the manager start at 1, which leaves 0 to mean no additional format.
    const uint64_t key = uint64_t(requested) | (additional ? uint64_t(additional->m_ID) << 32 : 0);
    uint64_t lo = 0, hi = m_Declarations.size();
    // Finds the first entry whose key is not below the wanted one. On a miss, lo is also the
    // insertion point that keeps the array sorted.
    while (lo < hi)
    {
        const uint64_t mid = (lo + hi) / 2;
        if (m_Declarations[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < m_Declarations.size() && m_Declarations[lo].key == key)
        return m_Declarations[lo].declaration;
    VertexChannelLayout layout;
    BuildDeviceChannels(requested, additional, layout.channels);
    // Without a device a null declaration is cached; it goes away when a device appears, because
    // the device pointer then differs.
    VertexDeclaration* declaration = device ? device->GetVertexDeclaration(layout) : nullptr;
    m_Declarations.insert(m_Declarations.begin() + lo, CachedDeclaration{key, declaration});
    return declaration;
}

// The order has no meaning beyond being consistent for the map; two layouts are the same key only
// if all their bytes match.
bool MeshVertexFormatManager::LayoutLess::operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
{
    return memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
}

MeshVertexFormatManager::MeshVertexFormatManager() : m_Counter(0) {}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    // m_ByMask holds the same pointers, so formats are deleted through m_Formats alone.
    for (auto& entry : m_Formats)
        delete entry.second;
    m_Formats.clear();
}

void MeshVertexFormatManager::ForgetDeclarations()
{
    for (auto& entry : m_Formats)
        entry.second->ForgetDeclarations();
}

// Equal layouts yield the same object, so its declaration cache is shared by all users of that
// layout.
MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const ChannelInfo* channels)
{
    VertexChannelLayout layout;
    memcpy(layout.channels, channels, sizeof(layout.channels));
    auto found = m_Formats.find(layout);
    if (found != m_Formats.end())
        return found->second;
    MeshVertexFormat* format = new MeshVertexFormat(++m_Counter, channels, false);
    m_Formats.emplace(layout, format);
    return format;
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormatForMask(uint32_t channelMask)
{
    // The mask map is a shortcut past building the layout. On a miss the format still comes from
    // GetMeshVertexFormat, so a mask and an explicit layout that agree share one format.
    auto known = m_ByMask.find(channelMask);
    if (known != m_ByMask.end())
        return known->second;
    ChannelInfo channels[kShaderChannelCount] = {};
    BuildVertexChannelLayout(channelMask, DefaultVertexChannelFormats, channels);
    MeshVertexFormat* format = GetMeshVertexFormat(channels);
    m_ByMask.emplace(channelMask, format);
    return format;
}

namespace
{
StaticSetupObject<MeshVertexFormatManager> g_FormatManager;
} // namespace

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    // Created on first use; the label and alignment are set before Initialize, which creates the
    // object at once.
    if (!g_FormatManager.Get())
    {
        g_FormatManager.label = MemoryLabel::Default;
        g_FormatManager.alignment = 16;
        g_FormatManager.Initialize("MeshVertexFormatManager", "Managers", kStaticSetupCreateNow, 0);
    }
    return *g_FormatManager.Get();
}

void InvalidateMeshVertexDeclarations()
{
    // With no manager there are no declarations to forget, so none is created for this.
    if (g_FormatManager.Get())
        g_FormatManager.Get()->ForgetDeclarations();
}

void AddDefaultVertexStreams(MeshDrawBuffers& buffers, uint32_t vertexCount, uint32_t requested, uint32_t available)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    // Only channels that are requested, absent from the mesh and covered by the device's default
    // mask need a constant stream.
    const uint32_t missing = requested & ~available & GetMeshDeviceCaps().defaultChannelMask;
    bool added[2] = {false, false};
    // Ascending order matters for the slots, as in BuildDeviceChannels: if channels 1 and 2 are
    // missing, kind 1 is appended first and kind 0 second.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(missing & ChannelBit(c)))
            continue;
        const int kind = DefaultKind(c);
        if (added[kind] || buffers.streamCount >= kMaxVertexStreams)
            continue;
        added[kind] = true;
        GetDefaultVertexStream(*device, kind, vertexCount, buffers.streams[buffers.streamCount++]);
    }
}
