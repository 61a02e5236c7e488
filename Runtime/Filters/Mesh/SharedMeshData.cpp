// Meshes: the shared geometry record and the mesh handle pool.
#include "Runtime/Filters/Mesh/SharedMeshData.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

// Builds, copies and frees the record that holds one mesh's geometry, and holds the process-wide
// pool of mesh handles. Creating and copying both construct the record in memory taken under the
// VertexData label; a copy duplicates the vertex block with all its channels as well as the index,
// bind pose and skin arrays. The pool is separate from the records and is registered with the
// static set-ups.
SharedMeshData::SharedMeshData(MemoryLabel label)
    : m_IndexBuffer(MemoryLabel::VertexData), m_BindPose(label), m_Skin(label), m_Skin2(label), m_Skin1(label)
{
}

SharedMeshData::SharedMeshData(const SharedMeshData& source)
    : ThreadSharedObject(source), m_VertexData(source.m_VertexData, kChannelMaskAll),
      m_IndexBuffer(source.m_IndexBuffer), m_BindPose(source.m_BindPose), m_Skin(source.m_Skin),
      m_Skin2(source.m_Skin2), m_Skin1(source.m_Skin1)
{
}

SharedMeshData::~SharedMeshData()
{
    // Reverse order of the members, as the compiler does; spelled out for the vertex block.
    m_Skin1.clear();
    m_Skin2.clear();
    m_Skin.clear();
    m_BindPose.clear();
    m_IndexBuffer.clear();
    m_VertexData.FreeData();
}

SharedMeshData* CreateSharedMeshData()
{
    // The label must stay the one ReleaseSharedMeshData passes to Release, since the memory is
    // handed back under it.
    void* memory = AllocateWithLabel(sizeof(SharedMeshData), 16, MemoryLabel::VertexData, 0, "", __LINE__);
    return new (memory) SharedMeshData(MemoryLabel::VertexData);
}

SharedMeshData* CopySharedMeshData(const SharedMeshData& source)
{
    void* memory = AllocateWithLabel(sizeof(SharedMeshData), 16, MemoryLabel::VertexData, 0, "", __LINE__);
    return new (memory) SharedMeshData(source);
}

namespace
{
StaticSetupObject<VersionedHandlePool> g_MeshHandlePool;
StaticSetupObjectRegistration<VersionedHandlePool> g_MeshHandlePoolRegistration(g_MeshHandlePool, MemoryLabel::Resource,
                                                                                16, "", "", kStaticSetupCreateAtSetup, 0);
} // namespace

VersionedHandlePool* GetMeshHandlePool()
{
    return g_MeshHandlePool.Get();
}
