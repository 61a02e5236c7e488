#include "Runtime/Cloud/CloudJobScheduler.h"

#include "Runtime/Foundation/Jobs/JobQueue.h"

namespace VeltoEngine
{
namespace CloudWebService
{
const char kFileSystemQueueName[] = "CloudJobScheduler::FileSystemJobQueue";
const char kWWWQueueName[] = "CloudJobScheduler::WWWJobQueue";

bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    const char* names[2] = {kFileSystemQueueName, kWWWQueueName};
    for (int index = 0; index < 2; ++index)
    {
        JobQueue* queue = new JobQueue(1, JobQueue::kAnyProcessor, 3, names[index]);
        queue->SetWorkerPriority(1);
        m_Queues[index].store(queue);
    }
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    for (std::atomic<JobQueue*>& queue : m_Queues)
    {
        JobQueue* detached = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_ScheduleMutex);
            detached = queue.exchange(nullptr);
        }
        detached->Shutdown(JobQueue::kQuitWhenIdle);
        delete detached;
    }
    m_Started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(int index, void (*function)(void*), void* argument)
{
    if (index < 0 || index > 1)
        return false;
    // Held while the job is handed over: Stop frees a queue only once no one is scheduling on it.
    // The queues have a worker each, so scheduling never runs a job in place under the lock.
    std::lock_guard<std::mutex> lock(m_ScheduleMutex);
    JobQueue* queue = m_Queues[index].load();
    if (!queue)
        return false;
    JobGroupRef handle;
    queue->ScheduleJob(handle, function, argument, JobGroupRef(), 0);
    return true;
}

namespace
{
void RunCall(void* argument)
{
    std::unique_ptr<std::function<void()>> call(static_cast<std::function<void()>*>(argument));
    (*call)();
}
} // namespace

bool ScheduleCall(ICloudJobScheduler& scheduler, int index, std::function<void()> call)
{
    auto* held = new std::function<void()>(std::move(call));
    if (scheduler.ScheduleJob(index, &RunCall, held))
        return true;
    delete held;
    return false;
}
} // namespace CloudWebService
} // namespace VeltoEngine
