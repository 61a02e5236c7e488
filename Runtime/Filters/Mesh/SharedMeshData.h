// Meshes: the geometry of a mesh that the render thread may still read (vertex data, indices,
// bind poses and skin), shared by reference count and copied before any write; and the
// process-wide pool of mesh handles.
#pragma once

#include <cstdint>

#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Foundation/Containers/VersionedHandlePool.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Threads/ThreadSharedObject.h"

struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};
static_assert(sizeof(BoneInfluence) == 32, "the stored layout is the in-memory layout");

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

class SharedMeshData : public ThreadSharedObject
{
public:
    explicit SharedMeshData(MemoryLabel label);
    // A deep copy with reference count 1; the derived skins are carried over as they are.
    SharedMeshData(const SharedMeshData& source);
    ~SharedMeshData() override;

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_Skin2;
    dynamic_array<int32_t> m_Skin1;

    uint32_t GetIndexCount() const { return uint32_t(m_IndexBuffer.size() / 2); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
    uint16_t* GetIndices() { return reinterpret_cast<uint16_t*>(m_IndexBuffer.data()); }
};

// Allocated and released under "VertexData".
SharedMeshData* CreateSharedMeshData();
SharedMeshData* CopySharedMeshData(const SharedMeshData& source);
inline void ReleaseSharedMeshData(SharedMeshData* data)
{
    if (data)
        data->Release(MemoryLabel::VertexData);
}

// The process-wide pool of mesh handles (created by the static set-ups).
VersionedHandlePool* GetMeshHandlePool();
