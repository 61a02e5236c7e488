// The four engine objects the physics kit is given: the allocator that puts its memory under the
// "Physics" label, the error callback that turns its reports into log messages, the CPU
// dispatcher that runs its tasks as engine jobs, and the completion task whose run ends a step.
#pragma once

#include <atomic>

#include "Platform/PhysicsKit/PhysicsKit.h"

class NovodexAllocator : public PhysicsKit::AllocatorCallback
{
public:
    ~NovodexAllocator() override {}
    void* allocate(size_t size, const char* typeName, const char* fileName, int line) override;
    void deallocate(void* pointer) override;
};

class ErrorStream : public PhysicsKit::ErrorCallback
{
public:
    ~ErrorStream() override {}
    void reportError(int code, const char* message, const char* file, int line) override;
};

class PhysxJobDispatcher : public PhysicsKit::CpuDispatcher
{
public:
    ~PhysxJobDispatcher() override {}
    void submitTask(PhysicsKit::BaseTask& task) override;
    uint32_t getWorkerCount() const override;
};

class CompletionTask : public PhysicsKit::LightCpuTask
{
public:
    ~CompletionTask() override {}
    void run() override;
    // Armed without a continuation, it has nothing to let go; it touches nothing, since the main
    // thread may arm it again as soon as it has seen the run.
    void release() override {}
    const char* getName() const override { return "Completion Task"; }
    // Arms the task for one step of scene: its manager, no continuation, one reference.
    void Arm(PhysicsKit::Scene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    PhysicsKit::Scene* GetScene() const { return m_Scene; }

private:
    std::atomic<bool> m_Done{false};
    PhysicsKit::Scene* m_Scene = nullptr;
};

// The process-wide instances.
NovodexAllocator& GetNovodexAllocator();
ErrorStream& GetErrorStream();
PhysxJobDispatcher& GetPhysxJobDispatcher();
CompletionTask& GetSceneCompletionTask();
CompletionTask& GetClothCompletionTask();

// One step of the scene through the completion task: armed, handed to simulate, the caller's
// reference let go; the main thread runs queued jobs until the task has run, then fetches (the
// events reach the callback here). False when the kit refused the step.
bool SimulateAndFetch(PhysicsKit::Scene& scene, float elapsedTime);
// Ends a step the scene may be running (running queued jobs while it waits, then fetching its
// results), so its objects may change.
void WaitForSimulation(PhysicsKit::Scene& scene);
