// Script API: web downloads (WWW) and the cloud analytics service.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Networking/WWWForm.h"
#include "ScriptApi/Resources/Resources.h"

namespace VeltoEngine
{
// The first field is the download reference; 0 before the start and after Dispose.
using HeaderDictionary = System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<ManagedString>>;

struct WWW : ManagedObject
{
    void* m_Ptr = nullptr;

    WWW() = default;
    // A GET.
    explicit WWW(Ref<ManagedString> url);
    // A POST of the form's body with its headers.
    WWW(Ref<ManagedString> url, Ref<WWWForm> form);
    // A null dictionary passes no headers.
    WWW(Ref<ManagedString> url, Ref<ByteArray> postData, Ref<HeaderDictionary> headers);
    // Through the download cache.
    WWW(Ref<ManagedString> url, Hash128 hash, uint32_t crc);
    static Ref<WWW> CreateCached(Ref<ManagedString> url, int32_t version, uint32_t crc = 0);
    static Ref<WWW> CreateCached(Ref<ManagedString> url, Hash128 hash, uint32_t crc);

    // Name, value pairs in the dictionary's order; null for a null dictionary.
    static Ref<System::Array<Ref<ManagedString>>> FlattenHeaders(Ref<HeaderDictionary> headers);
    // Keys in upper case, the status line under "STATUS"; raises before the download is done.
    Ref<HeaderDictionary> get_ResponseHeaderTable();
    // The bytes decoded with the content type's charset, UTF-8 when none or an unknown one.
    Ref<ManagedString> get_BodyText();
    Ref<Object> get_DefaultTexture() { return GetTexture(false); }

    // Headers as a flat name, value array; post data may be null.
    void InitWWW(Ref<ManagedString> url, Ref<System::Array<uint8_t>> postData, Ref<System::Array<Ref<ManagedString>>> headers);
    void InitCached(Ref<ManagedString> url, Hash128 version, uint32_t crc);
    void Dispose();
    void DestroyWWW(bool cancel);
    bool get_isDone();
    Ref<ManagedString> get_error();
    Ref<System::Array<uint8_t>> get_bytes();
    Ref<ManagedString> get_responseHeadersString();
    Ref<Object> GetTexture(bool markNonReadable);
    Ref<Object> get_texture() { return GetTexture(false); }
    Ref<Object> get_textureNonReadable() { return GetTexture(true); }
    Ref<Object> get_assetBundle();
    void Finalize();
};

namespace Cloud
{
namespace Service
{
enum class CloudEventFlags : int32_t { None = 0, HighPriority = 1, CacheImmediately = 2 };

struct CloudServiceConfig : ManagedObject
{
    int32_t m_MaxNumberOfEventInGroup = 0;
    Ref<ManagedString> m_SessionHeaderName;
    Ref<ManagedString> m_EventsHeaderName;
    Ref<ManagedString> m_EventsEndPoint;
    Ref<System::Array<int32_t>> m_NetworkFailureRetryTimeoutInSec;
};

// Wraps the analytics handler: the first field holds the native handler.
struct CloudService : ManagedObject
{
    void* m_Handler = nullptr;

    static Ref<CloudService> GetAnalyticsCloudService();
    bool Initialize(Ref<ManagedString> projectId);
    bool StartEventHandler(Ref<ManagedString> sessionInfo, int32_t maxNumberOfEventInQueue, int32_t maxEventTimeoutInSec);
    bool PauseEventHandler(bool flushEvents);
    bool StopEventHandler();
    // The header dictionary is flattened as WWW does it.
    bool StartEventDispatcher(Ref<CloudServiceConfig> serviceConfig, Ref<HeaderDictionary> headers);
    bool InternalStartEventDispatcher(Ref<CloudServiceConfig> serviceConfig, Ref<System::Array<Ref<ManagedString>>> headers);
    // A null method name passes the empty text.
    bool SaveFileFromServer(Ref<ManagedString> fileName, Ref<ManagedString> url, Ref<HeaderDictionary> headers,
                            Ref<ManagedObject> userData, Ref<ManagedString> methodName);
    bool StopEventDispatcher();
    bool QueueEvent(Ref<ManagedString> eventData, CloudEventFlags flags);
    bool InternalSaveFileFromServer(Ref<ManagedString> fileName, Ref<ManagedString> url, Ref<System::Array<Ref<ManagedString>>> headers,
                                    Ref<ManagedObject> userData, Ref<ManagedString> text);
    bool SaveFile(Ref<ManagedString> fileName, Ref<ManagedString> data);
    Ref<ManagedString> RestoreFile(Ref<ManagedString> fileName);
};
}
}
}
