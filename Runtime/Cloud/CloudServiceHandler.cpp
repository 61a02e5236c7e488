/*
 * Runs one cloud service on the main program's side: it keeps the service's files in a folder per
 * project, passes events to an event handler that archives them, and lets a dispatcher and a
 * download path use the web. Initialize builds the folders, starts the scheduler and connects the
 * parts; Shutdown takes them down in a set order. A download goes out through the runner, is
 * written to disk in OnJobCompleted, and reaches its callback from Update, with an atomic flag
 * handing the job over. Update has to be called regularly for exchanges and callbacks to advance.
 */
#include "Runtime/Cloud/CloudServiceHandler.h"

#include <algorithm>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace VeltoEngine
{
namespace CloudWebService
{
// Replaces the persistent data folder when not empty. Initialize reads it, so a later change does
// not move a service that has already started.
std::string CloudServiceHandler::s_PersistentPathOverride;

namespace
{
const size_t kReadBufferSize = 2048;
const uint32_t kBackupExcludedFlags = 10;
} // namespace

// Accepts a single path component. "save.json" passes, "../save" does not, and "a..b" is refused
// too because any double dot is. A NUL is refused since a path passed as a C string would end
// there; the message is cut at the same place.
bool IsServiceFileName(const std::string& name)
{
    const bool refused = name.empty() || name == "." || name.find('/') != std::string::npos ||
                         name.find("..") != std::string::npos || name.find('\0') != std::string::npos ||
                         name.find('\\') != std::string::npos;
    if (refused)
        ErrorString("Cloud service: the file name \"" + name.substr(0, name.find('\0')) +
                    "\" would leave the service's folder and is refused");
    return !refused;
}

HeaderMap HeadersOfArray(const std::vector<std::string>& pairs)
{
    HeaderMap headers;
    // Testing i + 1 leaves out a trailing name without a value and avoids an underflow on an empty
    // list: {"A", "1", "B"} gives only A. When a name repeats, its last value stays.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        headers[pairs[i]] = pairs[i + 1];
    return headers;
}

CloudServiceHandler::CloudServiceHandler(int serviceType) : m_ServiceType(serviceType) {}

// Joins the worker threads before the members they use are destroyed; without a started service it
// does nothing.
CloudServiceHandler::~CloudServiceHandler() { Shutdown(); }

bool CloudServiceHandler::Initialize(const std::string& projectId)
{
    if (m_Started)
        return false;
    // The project id names a folder too.
    if (!IsServiceFileName(projectId))
        return false;
    const std::string persistent = s_PersistentPathOverride.empty() ? GetPersistentDataFolder() : s_PersistentPathOverride;
    // No persistent data folder: the engine has named it and why, once.
    if (persistent.empty())
        return false;
    m_ProjectId = projectId;
    // With the persistent folder /data, project p1 and service name s, the files go to
    // /data/Velto/p1/s and the archive to its ArchivedEvents folder. Creating the archive folder
    // creates the service folder on the way.
    m_ServiceFolder = persistent + "/Velto/" + projectId + "/" + m_ServiceName;
    m_ArchiveFolder = m_ServiceFolder + "/ArchivedEvents";
    std::string failure;
    if (!CreateDirectoryRecursive(m_ArchiveFolder.c_str(), &failure))
    {
        // A data folder the saves could not use either is named once, by whoever met it first.
        ReportFolderRefusal("Cloud service: cannot create " + m_ArchiveFolder + " (" + failure + ")", m_ArchiveFolder);
        return false;
    }
    // The scheduler runs and the buffer and REST service exist before the parts that receive
    // pointers to them are initialized. The runner comes before the dispatcher, which is given it.
    m_Scheduler.Start();
    m_ReadBuffer.reset(new char[kReadBufferSize]);
    m_Rest.reset(new RestService);
    m_Runner.Init(m_Rest.get(), &m_Scheduler);
    m_EventHandler.Init(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Init(m_ArchiveFolder, &m_Runner, m_ReadBuffer.get(), kReadBufferSize, &m_Scheduler);
    m_EventHandler.SetListener(&m_Dispatcher);
    m_Started = true;
    OnStartedChanged(true);
    return true;
}

bool CloudServiceHandler::StartEventHandler(const std::string& sessionHeader, int32_t maxEventsPerBlock,
                                            int32_t maxEventAgeSeconds)
{
    // An empty header is allowed and skips the JSON check.
    if (!sessionHeader.empty() && !IsJsonText(sessionHeader))
    {
        ErrorString("Cloud service: the session header is not JSON");
        return false;
    }
    return m_EventHandler.Start(sessionHeader, maxEventsPerBlock, maxEventAgeSeconds);
}

bool CloudServiceHandler::PauseEventHandler(bool flush) { return m_EventHandler.Pause(flush); }
bool CloudServiceHandler::StopEventHandler() { return m_EventHandler.Stop(); }

bool CloudServiceHandler::StartEventDispatcher(const ServiceConfiguration& configuration,
                                               const std::vector<std::string>& headerArray)
{
    // The configuration and headers are stored first, and the dispatcher is given the members,
    // which outlive this call, not the caller's objects.
    m_Configuration = configuration;
    m_UploadHeaders = HeadersOfArray(headerArray);
    return m_Dispatcher.Start(m_Configuration, m_UploadHeaders);
}

bool CloudServiceHandler::StopEventDispatcher() { return m_Dispatcher.Stop(); }

bool CloudServiceHandler::QueueEvent(const std::string& data, uint32_t flags)
{
    rapidjson::Document document;
    document.Parse(data.c_str(), data.size());
    if (document.HasParseError())
    {
        ErrorString("Cloud service: an event that is not JSON is dropped");
        return false;
    }
    // One line of the archive: the compact form carries no line feed.
    rapidjson::StringBuffer compact;
    // Writing the parsed document again drops the white space between tokens and escapes line
    // feeds within strings.
    rapidjson::Writer<rapidjson::StringBuffer> writer(compact);
    document.Accept(writer);
    CloudEvent* event = new CloudEvent(std::string(compact.GetString(), compact.GetSize()), flags);
    const bool queued = m_EventHandler.QueueEvent(event);
    // Gives up this function's own reference, whether or not the event was queued.
    event->Release();
    return queued;
}

bool CloudServiceHandler::WriteServiceFile(const std::string& fileName, const void* bytes, size_t length)
{
    // The name has to have passed IsServiceFileName already; nothing here checks it again.
    const std::string path = m_ServiceFolder + "/" + fileName;
    FileAccessor file;
    if (!file.Open(path.c_str(), FileOpenMode::Write))
        return false;
    SetFileFlags(path.c_str(), kBackupExcludedFlags, kBackupExcludedFlags);
    uint64_t written = 0;
    // A short write counts as a failure. Length 0 skips the write and succeeds with an empty file,
    // which RestoreFile later answers with false.
    const bool wrote = length == 0 || (file.Write(length, bytes, &written) && written == length);
    // Close stands first so that it runs after a failed write too; the other way round, the short
    // circuit would skip it.
    return file.Close() && wrote;
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const std::string& text)
{
    if (!m_Started || !IsServiceFileName(fileName))
        return false;
    return WriteServiceFile(fileName, text.data(), text.size());
}

bool CloudServiceHandler::RestoreFile(const std::string& fileName, std::string& text)
{
    // Cleared before any check, so a refused name or an absent file does not leave the caller's
    // old text behind.
    text.clear();
    if (!m_Started || !IsServiceFileName(fileName))
        return false;
    const std::string path = m_ServiceFolder + "/" + fileName;
    if (!IsFileCreated(path.c_str()) || !ReadStringFromFile(&text, path.c_str()))
        return false;
    return !text.empty();
}

bool CloudServiceHandler::SaveFileFromServer(const std::string& fileName, const std::string& url,
                                             const std::vector<std::string>& headerArray, DownloadCallback callback)
{
    if (!m_Started || !IsServiceFileName(fileName))
        return false;
    std::unique_ptr<DownloadJob> job(new DownloadJob);
    job->listener = this;
    job->url = url;
    job->requestHeaders = HeadersOfArray(headerArray);
    job->fileName = fileName;
    job->callback = std::move(callback);
    // The runner gets the job's address before the list owns it. Moving the unique_ptr does not
    // move the job, so that address stays valid. If the runner refuses, the job is freed here and
    // its callback is not called.
    if (!m_Runner.Run(*job))
        return false;
    m_Downloads.push_back(std::move(job));
    return true;
}

void CloudServiceHandler::OnJobCompleted(WebRequestJob& finished)
{
    // The downcast relies on SaveFileFromServer having made the job as a DownloadJob when it named
    // this handler as listener.
    DownloadJob& job = static_cast<DownloadJob&>(finished);
    bool saved = false;
    if (!job.failed)
    {
        std::string asked;
        const bool tagged = FindHeader(job.responseHeaders, "ETag", job.entityTag);
        // If the request sent If-None-Match and the answer carries the same tag, the stored file
        // is current and is left alone, even with status 200.
        const bool conditional = FindHeader(job.requestHeaders, "If-None-Match", asked);
        // An error page must not replace the stored file: only a 200 answer is written.
        if (!(tagged && conditional && asked == job.entityTag) && job.status == 200)
            saved = WriteServiceFile(job.fileName, job.responseData, job.responseLength);
    }
    job.saved = saved;
    int32_t expected = 0;
    // Set last: the release makes saved and entityTag visible to the Update call that reads the 1
    // with acquire.
    job.completed.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

bool CloudServiceHandler::Shutdown()
{
    if (!m_Started)
        return false;
    // Cleared first, so file and download calls made from here on are refused.
    m_Started = false;
    OnStartedChanged(false);
    m_Runner.Stop();
    // The block being filled goes to disk first: the scheduler's stop runs the queued flush, and
    // without it the events added before the shut-down but not yet in a full block were lost.
    m_EventHandler.Stop();
    m_EventHandler.Shutdown();
    m_Dispatcher.Shutdown();
    // The web queue may wait on an exchange only the main thread moves on: the runner's stop
    // ends that wait within one poll, and the scheduler's stop joins both threads.
    m_Scheduler.Stop();
    PumpWWWExchanges();
    m_Rest.reset();
    m_ReadBuffer.reset();
    // The jobs are freed only after both threads are joined, because the runner was given
    // references to them. Downloads that Update has not reported yet end without their callback.
    m_Downloads.clear();
    return true;
}

void CloudServiceHandler::Update()
{
    PumpWWWExchanges();
    for (auto it = m_Downloads.begin(); it != m_Downloads.end();)
    {
        DownloadJob& job = **it;
        // Takes the flag back to 0 while reading it; a job still at 0 is unfinished and stays in
        // the list.
        if (job.completed.exchange(0, std::memory_order_acq_rel) == 0)
        {
            ++it;
            continue;
        }
        // The local owner keeps the job alive during its callback after the list entry is gone,
        // and frees it afterwards.
        std::unique_ptr<DownloadJob> done = std::move(*it);
        it = m_Downloads.erase(it);
        if (done->callback)
            done->callback(done->fileName, done->entityTag, done->saved, done->status);
    }
    m_EventHandler.Update();
}
} // namespace CloudWebService
} // namespace VeltoEngine
