// The engine's GI update manager: the kit's multithreaded CPU update manager created with the
// engine's properties (its cube-map texture allocator and a worker thread group).
#pragma once

#include "Platform/GIKit/GIKitUpdateManager.h"

class VeltoGPUTextureAllocator;

class HLRTManager : public GIKit::MultithreadCpuUpdateManager
{
public:
    using GIKit::MultithreadCpuUpdateManager::MultithreadCpuUpdateManager;
    ~HLRTManager() override = default;
};

// The properties the engine passes, with a new thread group of the worker count.
GIKit::UpdateManagerProperties MakeHLRTManagerProperties(VeltoGPUTextureAllocator* allocator, int workerCount);
HLRTManager* CreateHLRTManager(VeltoGPUTextureAllocator* allocator, int workerCount);
