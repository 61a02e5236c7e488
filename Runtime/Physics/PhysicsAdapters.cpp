/*
 * Connects the physics kit to the engine's memory, log and job systems, and drives a simulation
 * step to its end. The kit passes tasks to submitTask, which queues them as jobs or, without a job
 * queue, runs them at once. When the step's work is done the completion task sets its flag, which
 * the waiting thread polls while running queued jobs itself.
 */
#include "Runtime/Physics/PhysicsAdapters.h"

#include <thread>

#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return AllocateWithLabel(size, 16, MemoryLabel::Physics, 0, "", 0);
}

// The label has to be the one that allocate used.
void NovodexAllocator::deallocate(void* pointer) { FreeWithLabel(pointer, MemoryLabel::Physics); }

void ErrorStream::reportError(int code, const char* message, const char* file, int line)
{
    switch (code)
    {
    case PhysicsKit::kDebugInfo:
        LogMessage(message, 0, "", 0, kLogModeLog, 0, 0, 0);
        return;
    // Warnings are dropped; a code not listed in this switch is logged as an error.
    case PhysicsKit::kDebugWarning:
    case PhysicsKit::kPerfWarning:
        return;
    default:
        LogMessage(message, 0, file ? file : "", line, kLogModeError, 0, 0, 0);
        return;
    }
}

namespace
{
// The release has to follow the run, and the task is not touched afterwards because the kit may
// reuse or free it.
void RunKitTask(void* userData)
{
    PhysicsKit::BaseTask* task = static_cast<PhysicsKit::BaseTask*>(userData);
    task->run();
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(PhysicsKit::BaseTask& task)
{
    if (!HasJobQueue())
    {
        RunKitTask(&task);
        return;
    }
    // Nobody waits for the job itself: the completion task says when the step is done.
    JobGroupRef handle;
    ScheduleJob(handle, &RunKitTask, &task, 1);
}

uint32_t PhysxJobDispatcher::getWorkerCount() const { return HasJobQueue() ? uint32_t(GetJobWorkerCount()) : 0; }

void CompletionTask::run() { m_Done.store(true, std::memory_order_release); }

void CompletionTask::Arm(PhysicsKit::Scene& scene)
{
    // Cleared before simulate gets the task, or the wait would see the true left by the previous
    // step and end early.
    m_Done.store(false, std::memory_order_release);
    m_Scene = &scene;
    setContinuation(*scene.getTaskManager(), nullptr);
}

NovodexAllocator& GetNovodexAllocator()
{
    static NovodexAllocator s_Allocator;
    return s_Allocator;
}

ErrorStream& GetErrorStream()
{
    static ErrorStream s_Errors;
    return s_Errors;
}

PhysxJobDispatcher& GetPhysxJobDispatcher()
{
    static PhysxJobDispatcher s_Dispatcher;
    return s_Dispatcher;
}

CompletionTask& GetSceneCompletionTask()
{
    static CompletionTask s_Task;
    return s_Task;
}

CompletionTask& GetClothCompletionTask()
{
    static CompletionTask s_Task;
    return s_Task;
}

namespace
{
void RunJobsUntil(const CompletionTask& task)
{
    // The thread yields only when it found no job to run, so it helps with the step instead of
    // just waiting for the workers.
    while (!task.IsDone())
        if (!HasJobQueue() || !ExecuteOneJob())
            std::this_thread::yield();
}
} // namespace

bool SimulateAndFetch(PhysicsKit::Scene& scene, float elapsedTime)
{
    CompletionTask& task = GetSceneCompletionTask();
    task.Arm(scene);
    // Refused, the kit took no reference: the task never runs and the next Arm resets it.
    if (!scene.simulate(elapsedTime, &task))
        return false;
    // The task cannot run while the caller still holds the reference from Arm, so waiting before
    // this line would never end.
    task.removeReference();
    RunJobsUntil(task);
    return scene.fetchResults(true);
}

void WaitForSimulation(PhysicsKit::Scene& scene)
{
    if (!scene.isSimulating())
        return;
    CompletionTask& task = GetSceneCompletionTask();
    // The shared task may have been armed for a different scene; then the blocking fetchResults
    // does all the waiting.
    if (task.GetScene() == &scene)
        RunJobsUntil(task);
    scene.fetchResults(true);
}
