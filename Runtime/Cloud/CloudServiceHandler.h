// The analytics service's native side: owns the scheduler, the runner, the session event
// handler and the dispatcher, builds persistent/Velto/<project>/Analytics with ArchivedEvents
// below it, keeps small files there for scripts and downloads files into it with entity-tag
// checks. The manager keeps one handler per service type (only 1, analytics) and drives the
// started ones each frame.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Cloud/RestService.h"
#include "Runtime/Cloud/SessionEventHandler.h"
#include "Runtime/Cloud/WebRequestRunner.h"

namespace VeltoEngine
{
namespace CloudWebService
{
// A name a script hands in for a file of the service's folder: no folder part, no "..", not
// absolute, no NUL; a refused one is logged.
bool IsServiceFileName(const std::string& name);
// Key, value, key, value ...; a last key without a value is ignored, a later pair replaces.
HeaderMap HeadersOfArray(const std::vector<std::string>& pairs);

// Called on the main thread, a frame after the download ended: file name, entity tag, saved, status.
typedef std::function<void(const std::string&, const std::string&, bool, int)> DownloadCallback;

struct DownloadJob : WebRequestJob
{
    std::string fileName;
    std::string entityTag;
    bool saved = false;
    DownloadCallback callback;
    std::atomic<int32_t> completed{0};
};

class CloudServiceHandler : public IWebRequestJobListener
{
public:
    explicit CloudServiceHandler(int serviceType);
    ~CloudServiceHandler() override;

    bool Initialize(const std::string& projectId);
    bool StartEventHandler(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t maxEventAgeSeconds);
    bool PauseEventHandler(bool flush);
    bool StopEventHandler();
    bool StartEventDispatcher(const ServiceConfiguration& configuration, const std::vector<std::string>& headerArray);
    bool StopEventDispatcher();
    // The data must be JSON; it is queued in its compact form.
    bool QueueEvent(const std::string& data, uint32_t flags);
    bool SaveFile(const std::string& fileName, const std::string& text);
    // False when none, unreadable or empty.
    bool RestoreFile(const std::string& fileName, std::string& text);
    bool SaveFileFromServer(const std::string& fileName, const std::string& url, const std::vector<std::string>& headerArray,
                            DownloadCallback callback);
    bool Shutdown();
    // Main thread, each frame: runs the web exchanges, delivers finished downloads, ages blocks.
    void Update();

    void OnJobCompleted(WebRequestJob& job) override;

    bool IsStarted() const { return m_Started; }
    int GetServiceType() const { return m_ServiceType; }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    SessionEventHandler& GetEventHandler() { return m_EventHandler; }
    WebRequestRunner& GetRunner() { return m_Runner; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    size_t GetPendingDownloadCount() const { return m_Downloads.size(); }

    // Where the folders go; empty: the player's persistent data folder.
    static std::string s_PersistentPathOverride;

private:
    bool WriteServiceFile(const std::string& fileName, const void* bytes, size_t length);

    int m_ServiceType;
    std::string m_ProjectId;
    std::string m_CategoryName = "Cloud";
    std::string m_ServiceName = "Analytics";
    std::string m_ServiceFolder, m_ArchiveFolder;
    ServiceConfiguration m_Configuration;
    CloudJobScheduler m_Scheduler;
    SessionEventHandler m_EventHandler;
    DataDispatcher m_Dispatcher;
    WebRequestRunner m_Runner;
    HeaderMap m_UploadHeaders;
    std::unique_ptr<RestService> m_Rest;
    std::unique_ptr<char[]> m_ReadBuffer;
    bool m_Started = false;
    std::list<std::unique_ptr<DownloadJob>> m_Downloads;
};

class CloudWebServicesManager
{
public:
    // Type 1 is made on first use; any other type gives none and makes nothing.
    CloudServiceHandler* GetCloudServiceHandler(int serviceType);
    // The player loop's cloud step.
    void Update();
    void AddActive(CloudServiceHandler* handler);
    void RemoveActive(CloudServiceHandler* handler);
    // Shuts every handler down (the routine the engine's unwalked callback lists hold).
    void ShutdownAll();
    size_t GetActiveCount() const { return m_Active.size(); }

private:
    std::map<int, std::unique_ptr<CloudServiceHandler>> m_Handlers;
    std::vector<CloudServiceHandler*> m_Active;
};

CloudWebServicesManager& GetCloudWebServicesManager();
} // namespace CloudWebService
} // namespace VeltoEngine
