// Client-side objects that stand for render-thread objects: the client hands them out at once and
// the worker stores the real object into them when it runs the creation command.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"
#include "Runtime/Shaders/ParserModel.h"

struct ThreadedVertexBuffer : VertexBuffer
{
    int32_t mode = 0;
    uint64_t bufferSize = 0;
    uint8_t* staging = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingSize = 0;
    VertexBuffer* real = nullptr;
};

struct ThreadedIndexBuffer : IndexBuffer
{
    int32_t mode = 0;
    uint64_t bufferSize = 0;
    uint8_t* staging = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingSize = 0;
    IndexBuffer* real = nullptr;
};

// The client's pose buffer: its capacity is mirrored on the main thread so callers never wait for
// the render thread to read it.
struct ThreadedGPUSkinPoseBuffer : GPUSkinPoseBuffer
{
    uint32_t GetBoneCount() const override { return boneCount > 0 ? (uint32_t(boneCount) + 7u) & ~7u : 0u; }
    int32_t boneCount = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelLayout& l) : layout(l) {}
    VertexChannelLayout layout;
    VertexDeclaration* real = nullptr;
    bool resolved = false;
};

class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return new ThreadedVertexDeclaration(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// State objects: the description the callers gave, then the real device's state. The key of a
// cache entry is the description's bytes compared in memory order.
template <class Desc, class Real>
struct ClientDeviceState
{
    Desc sourceState;
    Real* real = nullptr;
};
typedef ClientDeviceState<BlendStateDesc, DeviceBlendState> ClientBlendState;
typedef ClientDeviceState<DepthStateDesc, DeviceDepthState> ClientDepthState;
typedef ClientDeviceState<StencilStateDesc, DeviceStencilState> ClientStencilState;
typedef ClientDeviceState<RasterStateDesc, DeviceRasterState> ClientRasterState;

template <size_t KeyBytes>
struct ClientStateKey
{
    uint8_t bytes[KeyBytes];
    bool operator<(const ClientStateKey& o) const { return memcmp(bytes, o.bytes, KeyBytes) < 0; }
};

template <class State, size_t KeyBytes>
class ClientStateCache
{
public:
    ~ClientStateCache()
    {
        for (auto& entry : m_Map)
            delete entry.second;
    }
    // The existing object for an equal key (false), else a new one (true).
    State* FindOrCreate(const decltype(State::sourceState)& desc, bool& created)
    {
        ClientStateKey<KeyBytes> key;
        memcpy(key.bytes, &desc, KeyBytes);
        auto found = m_Map.find(key);
        created = found == m_Map.end();
        if (!created)
            return found->second;
        State* state = new State;
        state->sourceState = desc;
        m_Map.emplace(key, state);
        return state;
    }
    size_t GetCount() const { return m_Map.size(); }

private:
    std::map<ClientStateKey<KeyBytes>, State*> m_Map;
};

// What the client answers for CreateTextureCombiners: the stages and, once made, the real combiners.
struct ClientTextureCombiners
{
    TextureCombinersHandle* real = nullptr;
    std::vector<Prismor::ParserTextureStage> stages;
    int32_t stageCount = 0;
};

struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real = nullptr; // null stands for the real device's back buffer
    int32_t dimension = 2;
    int32_t depthFormat = 0;
    int32_t renderedState = 0; // 0 untouched, 1 cleared, 2 drawn to, 3 stopped being a target
};

struct ClientComputeProgram
{
    ComputeProgramHandle* real = nullptr;
};

struct ClientConstantBuffer
{
    ComputeBufferID real = 0;
    int32_t size = 0;
};

inline VertexBuffer* RealOf(VertexBuffer* b) { return b ? static_cast<ThreadedVertexBuffer*>(b)->real : nullptr; }
inline IndexBuffer* RealOf(IndexBuffer* b) { return b ? static_cast<ThreadedIndexBuffer*>(b)->real : nullptr; }
inline VertexDeclaration* RealOf(VertexDeclaration* d)
{
    return d ? static_cast<ThreadedVertexDeclaration*>(d)->real : nullptr;
}
inline RenderSurfaceBase* RealOf(RenderSurfaceBase* s) { return s ? static_cast<ClientRenderSurface*>(s)->real : nullptr; }
inline GPUSkinPoseBuffer* RealOf(GPUSkinPoseBuffer* p)
{
    return p ? static_cast<ThreadedGPUSkinPoseBuffer*>(p)->real : nullptr;
}
