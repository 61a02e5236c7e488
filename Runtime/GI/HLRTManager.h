// The engine's GI update manager: the kit's multithreaded CPU update manager created with the
// engine's properties (its cube-map texture allocator and a worker thread group).
#pragma once

#include "Platform/GIKit/GIKitUpdateManager.h"

class VeltoGPUTextureAllocator;
class GIRuntimeManager;

class HLRTManager : public GIKit::MultithreadCpuUpdateManager
{
public:
    // With an owner, the systems it makes write into the owner's atlas textures.
    explicit HLRTManager(const GIKit::UpdateManagerProperties& properties, GIRuntimeManager* owner = nullptr)
        : GIKit::MultithreadCpuUpdateManager(properties), m_Owner(owner)
    {
    }
    ~HLRTManager() override = default;

protected:
    GIKit::BaseSystem* CreateSystem() override;

private:
    GIRuntimeManager* m_Owner;
};

// The properties the engine passes, with a new thread group of the worker count.
GIKit::UpdateManagerProperties MakeHLRTManagerProperties(VeltoGPUTextureAllocator* allocator, int workerCount);
HLRTManager* CreateHLRTManager(VeltoGPUTextureAllocator* allocator, int workerCount, GIRuntimeManager* owner = nullptr);
