/*
 * Builds the GI update manager from fixed kit settings and a fresh thread group, and picks the
 * kind of system it makes.
 */
#include "Runtime/GI/HLRTManager.h"

#include "Runtime/GI/GIRuntimeManager.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/GI/VeltoGPUTexture.h"

GIKit::UpdateManagerProperties MakeHLRTManagerProperties(VeltoGPUTextureAllocator* allocator, int workerCount)
{
    GIKit::UpdateManagerProperties properties;
    properties.textureAllocator = allocator;
    properties.irradianceOutputFormat = 6;
    properties.cubemapOutputFormat = 6;
    properties.outputFormatByteOrder = 1;
    properties.solveType = 1;
    properties.reservedInt0 = 4;
    // The group is built without running threads; they exist only once StartThreads is called.
    properties.threadGroup = new HLRTThreadGroup(workerCount);
    properties.workerThreadAffinity = -1;
    return properties;
}

HLRTManager* CreateHLRTManager(VeltoGPUTextureAllocator* allocator, int workerCount, GIRuntimeManager* owner)
{
    return new HLRTManager(MakeHLRTManagerProperties(allocator, workerCount), owner);
}

GIKit::BaseSystem* HLRTManager::CreateSystem()
{
    // Without an owner there are no atlas textures to write into, so the kit's own system is made.
    if (m_Owner)
        return new AtlasedSystem(*m_Owner);
    return GIKit::MultithreadCpuUpdateManager::CreateSystem();
}
