// SubstanceSystem: the one coordinator between procedural materials and the worker that generates
// their textures. It is made by the first procedural material and destroyed at engine clean-up,
// so a player without procedural materials never has one.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Runtime/Foundation/Platform/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Graphics/Procedural/SubstanceTypes.h"

namespace ProceduralKit
{
struct Device;
}

class SubstanceSystem
{
public:
    static constexpr int kIntegrationsPerUpdate = 41;

    // Without a worker thread the work runs in RunWorkerPass on the caller's thread (tests).
    explicit SubstanceSystem(bool startWorker);
    ~SubstanceSystem();

    void Update(bool quitting);
    bool IsBatchDone();
    void WaitFinished();
    void QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value);
    void QueueSubstance(ProceduralMaterial* material);
    void QueueLoading(ProceduralMaterial* material);
    void AddAnimated(ProceduralMaterial* material);
    void RemoveMaterial(ProceduralMaterial* material);

    // The loading thread starts a batch at the start of each load operation.
    void BeginLoadBatch() { m_LoadBatch.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetLoadBatch() const { return m_LoadBatch.load(std::memory_order_relaxed); }
    ProceduralKit::Device* GetKitDevice() const { return m_KitDevice; }

    // The worker's work until nothing is left: linking queued materials, then generating requests.
    void RunWorkerPass();

    // Inspection and set-up for tests.
    size_t GetPendingInputCount();
    size_t GetRequestCount();
    size_t GetFinishedCount();
    size_t GetLoadQueueCount();
    size_t GetAnimatedCount();
    const SubstanceRecord* FindRequest(ProceduralMaterial* material);
    void AppendFinished(SubstanceRecord* record);

private:
    static void* WorkerEntry(void* self);
    void WorkerLoop();
    bool TakeLoading();
    bool TakeRequest();
    void Generate(SubstanceRecord* record);
    void FinishCurrent(SubstanceRecord* record, bool keep);
    bool HasWork();

    ProceduralKit::Device* m_KitDevice = nullptr;
    std::atomic<int32_t> m_LoadBatch{0};

    Mutex m_PendingInputsMutex;
    std::list<SubstanceRecord*> m_PendingInputs;
    Mutex m_RequestsMutex;
    std::list<SubstanceRecord*> m_Requests;
    Mutex m_FinishedMutex;
    std::list<SubstanceRecord*> m_Finished;
    Mutex m_LoadQueueMutex;
    std::vector<ProceduralMaterial*> m_LoadQueue;
    Mutex m_CurrentMutex;
    SubstanceRecord* m_Current = nullptr;
    Mutex m_WorkerMaterialMutex;
    ProceduralMaterial* m_WorkerMaterial = nullptr;
    Mutex m_AnimatedMutex;
    std::vector<ProceduralMaterial*> m_Animated;
    Mutex m_RemovalMutex;
    bool m_Waiting = false;

    PlatformSemaphore m_Wake;
    std::atomic<int32_t> m_WakeFlag{0};
    std::atomic<bool> m_Quit{false};
    Thread* m_Worker = nullptr;
};

// The system, or null while none exists.
SubstanceSystem* GetSubstanceSystem();
// The system, made (with its worker) when none exists; safe from the loading thread.
SubstanceSystem* GetOrCreateSubstanceSystem();
void DestroySubstanceSystem();
// Installs a system made by the caller (tests); the previous one is destroyed.
void SetSubstanceSystem(SubstanceSystem* system);
// The clock "$time" animation reads (the player installs its time manager's); 0 without one.
void SetSubstanceTimeSource(double (*source)());
