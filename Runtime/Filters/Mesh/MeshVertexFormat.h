// Meshes: one MeshVertexFormat per distinct vertex layout, with the device declarations made
// from it for the channel sets shaders ask for; and the default streams for missing channels.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

struct MeshDrawBuffers;
class GfxDevice;

class MeshVertexFormat
{
public:
    MeshVertexFormat(uint32_t id, const ChannelInfo* channels, bool onRealDevice);
    ~MeshVertexFormat();

    // The declaration for the requested channels, with another mesh's streams after this one's.
    VertexDeclaration* GetVertexDeclaration(uint32_t requested, const MeshVertexFormat* additional);
    // The channel layout the device is asked for; what GetVertexDeclaration builds on a miss.
    void BuildDeviceChannels(uint32_t requested, const MeshVertexFormat* additional, ChannelInfo* out) const;

    uint32_t GetID() const { return m_ID; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    int GetStreamCount() const;
    size_t GetCachedDeclarationCount() const { return m_Declarations.size(); }
    // Declarations belong to the device that made them.
    void ForgetDeclarations();

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };
    uint32_t m_ID;
    uint32_t m_AvailableChannels;
    ChannelInfo m_Channels[kShaderChannelCount];
    dynamic_array<CachedDeclaration> m_Declarations;
    GfxDevice* m_DeclarationDevice;
    bool m_OnRealDevice;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();
    MeshVertexFormat* GetMeshVertexFormat(const ChannelInfo* channels);
    MeshVertexFormat* GetMeshVertexFormatForMask(uint32_t channelMask);
    uint32_t GetFormatCount() const { return m_Counter; }
    void ForgetDeclarations();

private:
    struct LayoutLess
    {
        bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const;
    };
    std::map<VertexChannelLayout, MeshVertexFormat*, LayoutLess> m_Formats;
    // A mask always builds the same layout and formats live as long as the manager, so a mask
    // asked before is answered without building and comparing its layout again.
    std::unordered_map<uint32_t, MeshVertexFormat*> m_ByMask;
    uint32_t m_Counter;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();
// Every cached declaration is dropped; a device that goes away or resets calls it, since its
// declarations go with it.
void InvalidateMeshVertexDeclarations();

// Appends the device's default streams for requested channels the mesh lacks.
void AddDefaultVertexStreams(MeshDrawBuffers& buffers, uint32_t vertexCount, uint32_t requested, uint32_t available);

// The cached format of one stream holding the mask's channels in their default formats.
struct VertexFormatHandle
{
    static MeshVertexFormat* Get(uint32_t channelMask)
    {
        return GetMeshVertexFormatManager().GetMeshVertexFormatForMask(channelMask);
    }
};
