// LoadOperation: reads a list of objects on the preload thread and integrates the assets that
// others wait for (clips, textures, meshes) on the main thread, in time slices, while loading goes on.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Serialize/IntegrationQueue.h"

class Object;

class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    dynamic_array<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }
    IntegrationQueue& GetIntegrationQueue() { return m_Queue; }

protected:
    // Loading-progress callback: the read object goes to the early-integration queue when its
    // class is integrated early.
    static void OnObjectRead(Object* object, void* self);
    // Wires a progress record to this operation's progress up to 0.9.
    void SetUpProgress(struct LoadProgress& progress, float total);

    dynamic_array<int32_t> m_InstanceIDs;
    IntegrationQueue m_Queue;
    float m_LoadingProgress;
};

// Animation clips, textures and meshes.
bool ShouldIntegrateEarly(int classID);
// Also materials and sprites.
bool ShouldIntegrateEarlyInScene(int classID);
