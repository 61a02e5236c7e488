// Script API bindings of VeltoEngine.Cloud.Service.CloudService over the analytics handler. The
// handler is a native record in the wrapper's first field; its event handler keeps the queued
// events in memory, its REST service hands jobs to the installed web layer, and its storage is a
// folder of the web layer's choosing.
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Bindings/BindingsUtility.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Web/Web.h"

namespace
{
struct CloudEvent
{
    std::atomic<int> count{1};
    std::string data;
    int32_t flags = 0;

    void Retain() { count.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

struct CloudServiceHandler
{
    int kind = 1;
    std::string serviceName = "Cloud", handlerName = "Analytics";
    bool initialized = false;
    std::string projectId;
    std::vector<uint8_t> transferBuffer;

    bool eventHandlerRunning = false, eventHandlerPaused = false;
    std::string sessionInfo;
    int32_t maxEvents = 0, maxEventAge = 0;
    std::deque<CloudEvent*> events;

    bool dispatcherRunning = false;
    int32_t maxNumberOfEventInGroup = 0;
    std::string sessionHeaderName, eventsHeaderName, eventsEndPoint;
    std::vector<int32_t> retryTimeouts;
    std::vector<std::string> headers;
};

CloudServiceHandler& AnalyticsHandler()
{
    // Registered under kind 1 for the player's life.
    static CloudServiceHandler* handler = new CloudServiceHandler;
    return *handler;
}

CloudServiceHandler& Handler(ScriptingObjectPtr self) { return ScriptingHandleToNative<CloudServiceHandler>(self); }

void RequireArgument(const void* argument, const char* message)
{
    if (!argument)
        RaiseNullException("%s", message);
}

std::vector<std::string> StringArray(ScriptingArrayPtr array)
{
    std::vector<std::string> strings;
    const uint64_t count = array ? GetScriptingArrayLength(array) : 0;
    for (uint64_t i = 0; i < count; ++i)
        strings.push_back(ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElementRef(array, i))));
    return strings;
}

// Saved files live directly in the storage folder: a name that would reach elsewhere is refused.
bool StoragePath(const std::string& fileName, std::filesystem::path& path)
{
    const std::string& folder = GetWebServices().cloudStorageFolder;
    if (folder.empty())
        return false;
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos
        || fileName.find('\0') != std::string::npos)
    {
        ErrorString("Cloud service file names may not name a folder: \"" + fileName + "\"");
        return false;
    }
    path = std::filesystem::path(folder) / fileName;
    return true;
}

ScriptingObjectPtr GetAnalyticsCloudService()
{
    ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine.Cloud.Service", "CloudService");
    if (!klass)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    *reinterpret_cast<CloudServiceHandler**>(reinterpret_cast<char*>(wrapper) + kManagedObjectHeaderSize) = &AnalyticsHandler();
    return wrapper;
}

ScriptingBool Initialize(ScriptingObjectPtr self, ScriptingStringPtr projectId)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(projectId, "ProjectId is null");
    if (handler.initialized)
        return false;
    handler.projectId = ScriptingStringToCpp(projectId);
    const std::string& folder = GetWebServices().cloudStorageFolder;
    if (!folder.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(folder) / "ArchivedEvents", error);
    }
    handler.transferBuffer.assign(2048, 0);
    handler.initialized = true;
    return true;
}

ScriptingBool StartEventHandler(ScriptingObjectPtr self, ScriptingStringPtr sessionInfo, int32_t maxEvents, int32_t maxEventAge)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(sessionInfo, "sessionInfo is null");
    if (!handler.initialized)
        return false;
    handler.sessionInfo = ScriptingStringToCpp(sessionInfo);
    handler.maxEvents = maxEvents;
    handler.maxEventAge = maxEventAge;
    handler.eventHandlerRunning = true;
    handler.eventHandlerPaused = false;
    return true;
}

ScriptingBool PauseEventHandler(ScriptingObjectPtr self, ScriptingBool flush)
{
    CloudServiceHandler& handler = Handler(self);
    if (!handler.eventHandlerRunning)
        return false;
    handler.eventHandlerPaused = true;
    if (flush)
    {
        for (CloudEvent* event : handler.events)
            event->Release();
        handler.events.clear();
    }
    return true;
}

ScriptingBool StopEventHandler(ScriptingObjectPtr self)
{
    CloudServiceHandler& handler = Handler(self);
    if (!handler.eventHandlerRunning)
        return false;
    handler.eventHandlerRunning = false;
    return true;
}

ScriptingBool InternalStartEventDispatcher(ScriptingObjectPtr self, ScriptingObjectPtr config, ScriptingArrayPtr headers)
{
    using VeltoEngine::Cloud::Service::CloudServiceConfig;
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(config, "serviceConfig is null");
    if (!handler.initialized)
        return false;
    const CloudServiceConfig& record = *static_cast<CloudServiceConfig*>(config);
    handler.maxNumberOfEventInGroup = record.m_MaxNumberOfEventInGroup;
    handler.sessionHeaderName = ScriptingStringToCpp(record.m_SessionHeaderName.Get());
    handler.eventsHeaderName = ScriptingStringToCpp(record.m_EventsHeaderName.Get());
    handler.eventsEndPoint = ScriptingStringToCpp(record.m_EventsEndPoint.Get());
    handler.retryTimeouts.clear();
    if (auto* timeouts = record.m_NetworkFailureRetryTimeoutInSec.Get())
        handler.retryTimeouts.assign(timeouts->Elements(), timeouts->Elements() + timeouts->get_Length());
    handler.headers = StringArray(headers);
    handler.dispatcherRunning = true;
    return true;
}

ScriptingBool StopEventDispatcher(ScriptingObjectPtr self)
{
    CloudServiceHandler& handler = Handler(self);
    if (!handler.dispatcherRunning)
        return false;
    handler.dispatcherRunning = false;
    return true;
}

ScriptingBool QueueEvent(ScriptingObjectPtr self, ScriptingStringPtr eventData, int32_t flags)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(eventData, "eventData is null");
    CloudEvent* event = new CloudEvent;
    event->data = ScriptingStringToCpp(eventData);
    event->flags = flags;
    bool kept = false;
    if (handler.eventHandlerRunning && !handler.eventHandlerPaused
        && (handler.maxEvents <= 0 || int32_t(handler.events.size()) < handler.maxEvents))
    {
        event->Retain();
        handler.events.push_back(event);
        kept = true;
    }
    event->Release();
    return kept;
}

ScriptingBool InternalSaveFileFromServer(ScriptingObjectPtr self, ScriptingStringPtr fileName, ScriptingStringPtr url,
                                         ScriptingArrayPtr headers, ScriptingObjectPtr userData, ScriptingStringPtr text)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(fileName, "fileName is null");
    RequireArgument(url, "url is null");
    auto submit = GetWebServices().submitCloudJob;
    if (!handler.initialized || !submit)
        return false;
    CloudWebRequestJob job;
    job.url = ScriptingStringToCpp(url);
    job.fileName = ScriptingStringToCpp(fileName);
    job.headers = StringArray(headers);
    job.text = ScriptingStringToCpp(text);
    job.userObjectHandle = userData ? ScriptingGCHandleNew(userData) : 0;
    if (submit(job))
        return true;
    if (job.userObjectHandle)
        ScriptingGCHandleFree(job.userObjectHandle);
    return false;
}

ScriptingBool SaveFile(ScriptingObjectPtr self, ScriptingStringPtr fileName, ScriptingStringPtr data)
{
    Handler(self);
    RequireArgument(fileName, "fileName is null");
    RequireArgument(data, "data is null");
    std::filesystem::path path;
    if (!StoragePath(ScriptingStringToCpp(fileName), path))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string text = ScriptingStringToCpp(data);
    out.write(text.data(), std::streamsize(text.size()));
    return bool(out.flush());
}

ScriptingStringPtr RestoreFile(ScriptingObjectPtr self, ScriptingStringPtr fileName)
{
    Handler(self);
    RequireArgument(fileName, "fileName is null");
    std::filesystem::path path;
    if (!StoragePath(ScriptingStringToCpp(fileName), path))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string contents = text.str();
    return ScriptingStringNewFromUTF8(contents.data(), contents.size());
}
}

void RegisterBindings_CloudService()
{
#define CLOUD_CALL(name, body) VELTO_INTERNAL_CALL("VeltoEngine.Cloud.Service.CloudService::" name, body)
    const InternalCallEntry kCalls[] = {
        CLOUD_CALL("GetAnalyticsCloudService", &GetAnalyticsCloudService),
        CLOUD_CALL("Initialize", &Initialize),
        CLOUD_CALL("StartEventHandler", &StartEventHandler),
        CLOUD_CALL("PauseEventHandler", &PauseEventHandler),
        CLOUD_CALL("StopEventHandler", &StopEventHandler),
        CLOUD_CALL("InternalStartEventDispatcher", &InternalStartEventDispatcher),
        CLOUD_CALL("StopEventDispatcher", &StopEventDispatcher),
        CLOUD_CALL("QueueEvent", &QueueEvent),
        CLOUD_CALL("InternalSaveFileFromServer", &InternalSaveFileFromServer),
        CLOUD_CALL("SaveFile", &SaveFile),
        CLOUD_CALL("RestoreFile", &RestoreFile),
    };
#undef CLOUD_CALL
    RegisterInternalCallList(kCalls);
}
