// The cloud service's two worker queues, one thread each: index 0 does the event blocks and
// archive files, index 1 the HTTP exchanges, so all work of one kind runs one job at a time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class JobQueue;

namespace VeltoEngine
{
namespace CloudWebService
{
enum CloudQueue
{
    kFileSystemQueue = 0,
    kWWWQueue = 1,
};

extern const char kFileSystemQueueName[];
extern const char kWWWQueueName[];

class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(int index, void (*function)(void*), void* argument) = 0;
    virtual ~ICloudJobScheduler() {}
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    ~CloudJobScheduler() override { Stop(); }
    // False when already started.
    bool Start() override;
    // Runs what is queued, joins both threads; false when not started.
    bool Stop() override;
    bool ScheduleJob(int index, void (*function)(void*), void* argument) override;

    bool IsStarted() const { return m_Started; }
    const JobQueue* GetQueue(int index) const { return m_Queues[index].load(); }

private:
    bool m_Started = false;
    // Jobs of one queue schedule on the other while Stop detaches them: a job is handed over under
    // the lock, so a queue detached under it is reached by no one when it is shut down and freed.
    std::mutex m_ScheduleMutex;
    std::atomic<JobQueue*> m_Queues[2] = {{nullptr}, {nullptr}};
};

// A closure as one job; it is freed after it ran.
bool ScheduleCall(ICloudJobScheduler& scheduler, int index, std::function<void()> call);
} // namespace CloudWebService
} // namespace VeltoEngine
