// Script API bindings of VeltoEngine.Cloud.Service.CloudService over the native analytics
// handler of the cloud service; the wrapper's first field holds the handler's instance ID, so a
// wrapper outliving its handler raises instead of reaching freed memory. Null string arguments
// raise before the handler is reached.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/CloudServiceConfigRecord.h"
#include "Runtime/Cloud/CloudWebServicesManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Web/Web.h"

namespace
{
using VeltoEngine::CloudWebService::CloudServiceHandler;
using VeltoEngine::CloudWebService::GetCloudWebServicesManager;
using VeltoEngine::CloudWebService::ServiceConfiguration;

CloudServiceHandler& Handler(ScriptingObjectPtr self)
{
    intptr_t instanceID = 0;
    if (self)
        instanceID = *reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
    Object* object = instanceID != 0 ? PPtrToObject(int32_t(instanceID)) : nullptr;
    if (!object || !object->IsDerivedFrom(CloudServiceHandlerBehaviour::kClassID)) [[unlikely]]
        RaiseNullException("%s", "");
    return *static_cast<CloudServiceHandlerBehaviour*>(object);
}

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
    {
        ScriptingStringPtr element = reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElementRef(array, i));
        strings.push_back(element ? ScriptingStringToCpp(element) : std::string());
    }
    return strings;
}

ScriptingObjectPtr GetAnalyticsCloudService()
{
    ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine.Cloud.Service", "CloudService");
    CloudServiceHandlerBehaviour* handler = GetCloudWebServicesManager().GetCloudServiceHandler(1);
    if (!klass || !handler)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    *reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(wrapper) + kManagedObjectHeaderSize) = handler->GetInstanceID();
    return wrapper;
}

ScriptingBool Initialize(ScriptingObjectPtr self, ScriptingStringPtr projectId)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(projectId, "ProjectId is null");
    return handler.Initialize(ScriptingStringToCpp(projectId));
}

ScriptingBool StartEventHandler(ScriptingObjectPtr self, ScriptingStringPtr sessionInfo, int32_t maxEvents, int32_t maxEventAge)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(sessionInfo, "sessionInfo is null");
    return handler.StartEventHandler(ScriptingStringToCpp(sessionInfo), maxEvents, maxEventAge);
}

ScriptingBool PauseEventHandler(ScriptingObjectPtr self, ScriptingBool flush) { return Handler(self).PauseEventHandler(flush); }
ScriptingBool StopEventHandler(ScriptingObjectPtr self) { return Handler(self).StopEventHandler(); }

ScriptingBool InternalStartEventDispatcher(ScriptingObjectPtr self, ScriptingObjectPtr config, ScriptingArrayPtr headers)
{
    using VeltoEngine::Cloud::Service::CloudServiceConfig;
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(config, "serviceConfig is null");
    const CloudServiceConfigHolder holder(*static_cast<CloudServiceConfig*>(config));
    return handler.StartEventDispatcher(ServiceConfigurationOfRecord(holder.Record()), StringArray(headers));
}

ScriptingBool StopEventDispatcher(ScriptingObjectPtr self) { return Handler(self).StopEventDispatcher(); }

ScriptingBool QueueEvent(ScriptingObjectPtr self, ScriptingStringPtr eventData, int32_t flags)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(eventData, "eventData is null");
    return handler.QueueEvent(ScriptingStringToCpp(eventData), uint32_t(flags));
}

// The script target of a download, held until the download is delivered or dropped.
struct DownloadTarget
{
    explicit DownloadTarget(ScriptingObjectPtr target) : handle(target ? ScriptingGCHandleNew(target) : 0) {}
    ~DownloadTarget()
    {
        if (handle)
            ScriptingGCHandleFree(handle);
    }
    ScriptingGCHandle handle;
};

ScriptingBool InternalSaveFileFromServer(ScriptingObjectPtr self, ScriptingStringPtr fileName, ScriptingStringPtr url,
                                         ScriptingArrayPtr headers, ScriptingObjectPtr userData, ScriptingStringPtr text)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(fileName, "fileName is null");
    RequireArgument(url, "url is null");
    auto target = std::make_shared<DownloadTarget>(userData);
    const std::string method = text ? ScriptingStringToCpp(text) : std::string();
    auto deliver = [target, method](const std::string& file, const std::string& tag, bool saved, int status) {
        ScriptingObjectPtr object = target->handle ? ScriptingGCHandleGetTarget(target->handle) : nullptr;
        if (!object || method.empty())
            return;
        ScriptingInvocation invocation(object, method.c_str());
        if (!invocation.method)
        {
            ErrorString("Cloud service: the download's target has no method " + method);
            return;
        }
        invocation.arguments.AddString(file.c_str());
        invocation.arguments.AddString(tag.c_str());
        invocation.arguments.AddBoolean(saved);
        invocation.arguments.AddInt(status);
        // A method of other parameters is not called; an exception is logged.
        CheckedInvoke(invocation);
    };
    return handler.SaveFileFromServer(ScriptingStringToCpp(fileName), ScriptingStringToCpp(url), StringArray(headers),
                                      deliver);
}

ScriptingBool SaveFile(ScriptingObjectPtr self, ScriptingStringPtr fileName, ScriptingStringPtr data)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(fileName, "fileName is null");
    RequireArgument(data, "data is null");
    return handler.SaveFile(ScriptingStringToCpp(fileName), ScriptingStringToCpp(data));
}

ScriptingStringPtr RestoreFile(ScriptingObjectPtr self, ScriptingStringPtr fileName)
{
    CloudServiceHandler& handler = Handler(self);
    RequireArgument(fileName, "fileName is null");
    std::string contents;
    if (!handler.RestoreFile(ScriptingStringToCpp(fileName), contents))
        return nullptr;
    return ScriptingStringNewFromUTF8(contents.data(), contents.size());
}
} // namespace

CloudServiceConfigHolder::CloudServiceConfigHolder(const VeltoEngine::Cloud::Service::CloudServiceConfig& config)
{
    const ScriptingStringPtr texts[3] = {config.m_SessionHeaderName.Get(), config.m_EventsHeaderName.Get(),
                                         config.m_EventsEndPoint.Get()};
    const char* copies[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        if (!texts[i])
            continue;
        const std::string text = ScriptingStringToCpp(texts[i]);
        m_Texts[i].reset(new char[text.size() + 1]);
        std::copy(text.c_str(), text.c_str() + text.size() + 1, m_Texts[i].get());
        copies[i] = m_Texts[i].get();
    }
    m_Record.maxEventsPerRequest = config.m_MaxNumberOfEventInGroup;
    m_Record.sessionHeaderKey = copies[0];
    m_Record.eventsKey = copies[1];
    m_Record.uploadUrl = copies[2];
    if (auto* retries = config.m_NetworkFailureRetryTimeoutInSec.Get())
    {
        m_Record.retrySchedule = retries->Elements();
        m_Record.retryCount = int32_t(retries->get_Length());
    }
}

ServiceConfiguration ServiceConfigurationOfRecord(const CloudServiceConfigRecord& record)
{
    ServiceConfiguration configuration;
    configuration.maxEventsPerRequest = record.maxEventsPerRequest;
    if (record.sessionHeaderKey)
        configuration.headerKey = record.sessionHeaderKey;
    if (record.eventsKey)
        configuration.eventsKey = record.eventsKey;
    if (record.uploadUrl)
        configuration.uploadUrl = record.uploadUrl;
    if (record.retrySchedule && record.retryCount > 0)
        configuration.retrySchedule.assign(record.retrySchedule, record.retrySchedule + record.retryCount);
    return configuration;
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
