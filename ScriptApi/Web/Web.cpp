// Script API: VeltoEngine.WWW and Cloud.Service.CloudService, over their internal calls.
#include "ScriptApi/Web/Web.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
using StringArray = System::Array<Ref<ManagedString>>;
using Cloud::Service::CloudEventFlags;
using Cloud::Service::CloudService;
using Cloud::Service::CloudServiceConfig;

namespace
{
#define WWW_CALL(type, name, signature) ManagedInternalCall<type> s_WWW_##name("VeltoEngine.WWW::" #name signature)
WWW_CALL(void (*)(WWW*, ManagedString*, System::Array<uint8_t>*, StringArray*), InitWWW,
         "(System.String,System.Byte[],System.String[])");
WWW_CALL(void (*)(WWW*, ManagedString*, Hash128*, uint32_t), INTERNAL_CALL_WWW,
         "(VeltoEngine.WWW,System.String,VeltoEngine.Hash128&,System.UInt32)");
WWW_CALL(void (*)(WWW*, int32_t), DestroyWWW, "(System.Boolean)");
WWW_CALL(int32_t (*)(WWW*), get_isDone, "()");
WWW_CALL(ManagedString* (*)(WWW*), get_error, "()");
WWW_CALL(System::Array<uint8_t>* (*)(WWW*), get_bytes, "()");
WWW_CALL(ManagedString* (*)(WWW*), get_responseHeadersString, "()");
WWW_CALL(Object* (*)(WWW*, int32_t), GetTexture, "(System.Boolean)");
WWW_CALL(Object* (*)(WWW*), get_assetBundle, "()");
#undef WWW_CALL

#define CLOUD_CALL(type, name, signature) \
    ManagedInternalCall<type> s_Cloud_##name("VeltoEngine.Cloud.Service.CloudService::" #name signature)
CLOUD_CALL(CloudService* (*)(), GetAnalyticsCloudService, "()");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*), Initialize, "(System.String)");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, int32_t, int32_t), StartEventHandler, "(System.String,System.Int32,System.Int32)");
CLOUD_CALL(int32_t (*)(CloudService*, int32_t), PauseEventHandler, "(System.Boolean)");
CLOUD_CALL(int32_t (*)(CloudService*), StopEventHandler, "()");
CLOUD_CALL(int32_t (*)(CloudService*, CloudServiceConfig*, StringArray*), InternalStartEventDispatcher,
           "(VeltoEngine.Cloud.Service.CloudServiceConfig,System.String[])");
CLOUD_CALL(int32_t (*)(CloudService*), StopEventDispatcher, "()");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, CloudEventFlags), QueueEvent,
           "(System.String,VeltoEngine.Cloud.Service.CloudEventFlags)");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, ManagedString*, StringArray*, ManagedObject*, ManagedString*),
           InternalSaveFileFromServer, "(System.String,System.String,System.String[],System.Object,System.String)");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, ManagedString*), SaveFile, "(System.String,System.String)");
CLOUD_CALL(ManagedString* (*)(CloudService*, ManagedString*), RestoreFile, "(System.String)");
#undef CLOUD_CALL


}

void WWW::InitWWW(Ref<ManagedString> url, Ref<System::Array<uint8_t>> postData, Ref<StringArray> headers)
{
    s_WWW_InitWWW(this, url.Get(), postData.Get(), headers.Get());
}
void WWW::InitCached(Ref<ManagedString> url, Hash128 version, uint32_t crc) { s_WWW_INTERNAL_CALL_WWW(this, url.Get(), &version, crc); }
void WWW::Dispose() { DestroyWWW(true); }
void WWW::DestroyWWW(bool cancel) { s_WWW_DestroyWWW(this, cancel); }
bool WWW::get_isDone() { return s_WWW_get_isDone(this) != 0; }
Ref<ManagedString> WWW::get_error() { return s_WWW_get_error(this); }
Ref<System::Array<uint8_t>> WWW::get_bytes() { return s_WWW_get_bytes(this); }
Ref<ManagedString> WWW::get_responseHeadersString() { return s_WWW_get_responseHeadersString(this); }
Ref<Object> WWW::GetTexture(bool markNonReadable) { return s_WWW_GetTexture(this, markNonReadable); }
Ref<Object> WWW::get_assetBundle() { return s_WWW_get_assetBundle(this); }
// A collected download is not cancelled: the layer may still be finishing it for the cache.
void WWW::Finalize() { DestroyWWW(false); }

namespace Cloud
{
namespace Service
{
Ref<CloudService> CloudService::GetAnalyticsCloudService() { return s_Cloud_GetAnalyticsCloudService(); }
bool CloudService::Initialize(Ref<ManagedString> projectId) { return s_Cloud_Initialize(this, projectId.Get()) != 0; }
bool CloudService::StartEventHandler(Ref<ManagedString> sessionInfo, int32_t maxEvents, int32_t maxAge)
{
    return s_Cloud_StartEventHandler(this, sessionInfo.Get(), maxEvents, maxAge) != 0;
}
bool CloudService::PauseEventHandler(bool flushEvents) { return s_Cloud_PauseEventHandler(this, flushEvents) != 0; }
bool CloudService::StopEventHandler() { return s_Cloud_StopEventHandler(this) != 0; }
bool CloudService::InternalStartEventDispatcher(Ref<CloudServiceConfig> config, Ref<StringArray> headers)
{
    return s_Cloud_InternalStartEventDispatcher(this, config.Get(), headers.Get()) != 0;
}
bool CloudService::StopEventDispatcher() { return s_Cloud_StopEventDispatcher(this) != 0; }
bool CloudService::QueueEvent(Ref<ManagedString> eventData, CloudEventFlags flags) { return s_Cloud_QueueEvent(this, eventData.Get(), flags) != 0; }
bool CloudService::InternalSaveFileFromServer(Ref<ManagedString> fileName, Ref<ManagedString> url, Ref<StringArray> headers,
                                              Ref<ManagedObject> userData, Ref<ManagedString> text)
{
    return s_Cloud_InternalSaveFileFromServer(this, fileName.Get(), url.Get(), headers.Get(), userData.Get(), text.Get()) != 0;
}
bool CloudService::SaveFile(Ref<ManagedString> fileName, Ref<ManagedString> data) { return s_Cloud_SaveFile(this, fileName.Get(), data.Get()) != 0; }
Ref<ManagedString> CloudService::RestoreFile(Ref<ManagedString> fileName) { return s_Cloud_RestoreFile(this, fileName.Get()); }
}
}

namespace
{
ManagedClassRegistration<WWW> s_WWWClass(kManagedEngineImageName, "VeltoEngine", "WWW", [](ManagedClassBuilder<WWW>& c) {
    c.Field("m_Ptr", &WWW::m_Ptr, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Method("InitWWW", &WWW::InitWWW)
        .Method("Dispose", &WWW::Dispose)
        .Method("DestroyWWW", &WWW::DestroyWWW)
        .Method("get_isDone", &WWW::get_isDone)
        .Method("get_error", &WWW::get_error)
        .Method("get_bytes", &WWW::get_bytes)
        .Method("get_responseHeadersString", &WWW::get_responseHeadersString)
        .Method("GetTexture", &WWW::GetTexture)
        .Method("get_texture", &WWW::get_texture)
        .Method("get_textureNonReadable", &WWW::get_textureNonReadable)
        .Method("get_assetBundle", &WWW::get_assetBundle)
        .Finalizer<&WWW::Finalize>();
});

ManagedEnumRegistration<CloudEventFlags> s_CloudEventFlags(kManagedEngineImageName, "VeltoEngine.Cloud.Service", "CloudEventFlags");
ManagedClassRegistration<CloudServiceConfig> s_CloudServiceConfig(
    kManagedEngineImageName, "VeltoEngine.Cloud.Service", "CloudServiceConfig", [](ManagedClassBuilder<CloudServiceConfig>& c) {
        c.Field("m_MaxNumberOfEventInGroup", &CloudServiceConfig::m_MaxNumberOfEventInGroup, kManagedFieldPrivate)
            .Field("m_SessionHeaderName", &CloudServiceConfig::m_SessionHeaderName, kManagedFieldPrivate)
            .Field("m_EventsHeaderName", &CloudServiceConfig::m_EventsHeaderName, kManagedFieldPrivate)
            .Field("m_EventsEndPoint", &CloudServiceConfig::m_EventsEndPoint, kManagedFieldPrivate)
            .Field("m_NetworkFailureRetryTimeoutInSec", &CloudServiceConfig::m_NetworkFailureRetryTimeoutInSec, kManagedFieldPrivate);
    });
ManagedClassRegistration<CloudService> s_CloudService(
    kManagedEngineImageName, "VeltoEngine.Cloud.Service", "CloudService", [](ManagedClassBuilder<CloudService>& c) {
        c.Field("m_Handler", &CloudService::m_Handler, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("GetAnalyticsCloudService", &CloudService::GetAnalyticsCloudService)
            .Method("Initialize", &CloudService::Initialize)
            .Method("StartEventHandler", &CloudService::StartEventHandler)
            .Method("PauseEventHandler", &CloudService::PauseEventHandler)
            .Method("StopEventHandler", &CloudService::StopEventHandler)
            .Method("InternalStartEventDispatcher", &CloudService::InternalStartEventDispatcher)
            .Method("StopEventDispatcher", &CloudService::StopEventDispatcher)
            .Method("QueueEvent", &CloudService::QueueEvent)
            .Method("InternalSaveFileFromServer", &CloudService::InternalSaveFileFromServer)
            .Method("SaveFile", &CloudService::SaveFile)
            .Method("RestoreFile", &CloudService::RestoreFile);
    });
}
}

VELTO_SCRIPT_API_UNIT(Web)
