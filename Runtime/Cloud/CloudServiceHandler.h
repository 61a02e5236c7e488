// The analytics service's native side: owns the scheduler, the runner, the session event
// handler and the dispatcher, builds persistent/Velto/<project>/Analytics with ArchivedEvents
// below it, keeps small files there for scripts and downloads files into it with entity-tag
// checks. The engine's handler behaviour (CloudWebServicesManager.h) is one of these on a hidden
// game object; tests also use one on its own.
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
    void SetServiceType(int serviceType) { m_ServiceType = serviceType; }
    // The service name names the service's folder; set before Initialize.
    void SetNames(const std::string& categoryName, const std::string& serviceName)
    {
        m_CategoryName = categoryName;
        m_ServiceName = serviceName;
    }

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

protected:
    // Initialize and Shutdown tell the owner, which keeps the started handlers' list.
    virtual void OnStartedChanged(bool) {}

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

} // namespace CloudWebService
} // namespace VeltoEngine
