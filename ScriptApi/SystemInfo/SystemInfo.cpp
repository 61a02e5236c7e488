// Script API: VeltoEngine.SystemInfo, WebCamDevice and the iOS device and notification classes.
#include "ScriptApi/SystemInfo/SystemInfo.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// One name produces both the variable and the lookup text: get_deviceModel gives s_get_deviceModel
// and "VeltoEngine.SystemInfo::get_deviceModel()". The macro supplies its own semicolon, so the
// uses have none. The empty parentheses limit it to calls without arguments, which is why
// SupportsRenderTextureFormat is declared by hand.
#define VELTO_SYSTEM_INFO_CALL(Result, name) \
    ManagedInternalCall<Result (*)()> s_##name("VeltoEngine.SystemInfo::" #name "()");
// Yes-or-no answers are declared as int32_t and not bool. The getters below turn them into bool,
// so the width of the native return value stays explicit here.
VELTO_SYSTEM_INFO_CALL(ManagedString*, get_operatingSystem)
VELTO_SYSTEM_INFO_CALL(ManagedString*, get_processorType)
VELTO_SYSTEM_INFO_CALL(int32_t, get_systemMemorySize)
VELTO_SYSTEM_INFO_CALL(int32_t, get_graphicsShaderLevel)
VELTO_SYSTEM_INFO_CALL(int32_t, get_supportsRenderTextures)
VELTO_SYSTEM_INFO_CALL(int32_t, get_supportsImageEffects)
VELTO_SYSTEM_INFO_CALL(int32_t, get_supports3DTextures)
VELTO_SYSTEM_INFO_CALL(int32_t, get_supportsComputeShaders)
VELTO_SYSTEM_INFO_CALL(int32_t, get_npotSupport)
VELTO_SYSTEM_INFO_CALL(ManagedString*, get_deviceUniqueIdentifier)
VELTO_SYSTEM_INFO_CALL(ManagedString*, get_deviceModel)
#undef VELTO_SYSTEM_INFO_CALL
ManagedInternalCall<int32_t (*)(int32_t)> s_SupportsRenderTextureFormat(
    "VeltoEngine.SystemInfo::SupportsRenderTextureFormat(VeltoEngine.RenderTextureFormat)");

// The generation crosses as a plain number and becomes an enum value in the getter.
ManagedInternalCall<int32_t (*)()> s_GetGeneration("VeltoEngine.iOS.Device::get_generation()");
ManagedInternalCall<int32_t (*)()> s_GetLocalNotificationCount(
    "VeltoEngine.iOS.NotificationServices::get_localNotificationCount()");
// Takes an index and is a static call, so unlike the notification's own calls below it has no
// object parameter.
ManagedInternalCall<iOS::LocalNotification* (*)(int32_t)> s_GetLocalNotification(
    "VeltoEngine.iOS.NotificationServices::GetLocalNotification(System.Int32)");
// An instance call: the text in the parentheses is empty, but the function type still takes the
// notification as its first argument. The same holds for the two calls that follow.
ManagedInternalCall<ManagedString* (*)(iOS::LocalNotification*)> s_GetAlertBody("VeltoEngine.iOS.LocalNotification::get_alertBody()");
ManagedInternalCall<ManagedObject* (*)(iOS::LocalNotification*)> s_GetUserInfo("VeltoEngine.iOS.LocalNotification::get_userInfo()");
ManagedInternalCall<void (*)(iOS::LocalNotification*)> s_Destroy("VeltoEngine.iOS.LocalNotification::Destroy()");

// 2001-01-01 in 100-nanosecond ticks since 0001-01-01: 730,485 days.
constexpr int64_t kReferenceDateTicks = 730485LL * 86400LL * 10000000LL;
}

// Each getter forwards to its own call and keeps nothing, so repeated reads ask the native side
// again. The returned pointer is wrapped in a reference straight away.
Ref<ManagedString> SystemInfo::get_operatingSystem() { return s_get_operatingSystem(); }
Ref<ManagedString> SystemInfo::get_processorType() { return s_get_processorType(); }
int32_t SystemInfo::get_systemMemorySize() { return s_get_systemMemorySize(); }
int32_t SystemInfo::get_graphicsShaderLevel() { return s_get_graphicsShaderLevel(); }
// Comparing with zero accepts any non-zero answer as true, so 1 and 2 mean the same.
bool SystemInfo::get_supportsRenderTextures() { return s_get_supportsRenderTextures() != 0; }
bool SystemInfo::get_supportsImageEffects() { return s_get_supportsImageEffects() != 0; }
bool SystemInfo::get_supports3DTextures() { return s_get_supports3DTextures() != 0; }
bool SystemInfo::get_supportsComputeShaders() { return s_get_supportsComputeShaders() != 0; }
// The format arrives as a number and is passed on without a range check, so an unknown value is
// left to the native call.
bool SystemInfo::SupportsRenderTextureFormat(int32_t format) { return s_SupportsRenderTextureFormat(format) != 0; }
// Unlike the neighbouring support queries this keeps the number, since the answer is not reduced
// to yes or no.
int32_t SystemInfo::get_npotSupport() { return s_get_npotSupport(); }
Ref<ManagedString> SystemInfo::get_deviceUniqueIdentifier() { return s_get_deviceUniqueIdentifier(); }
Ref<ManagedString> SystemInfo::get_deviceModel() { return s_get_deviceModel(); }

namespace iOS
{
// The cast does not check the number. A value with no matching enumerator is still returned, so
// callers that switch on it need a default case.
DeviceGeneration Device::get_generation() { return DeviceGeneration(s_GetGeneration()); }

// The notification passes itself to the call, which has to find the native data from the object.
// The wrapper field is not read here.
Ref<ManagedString> LocalNotification::get_alertBody() { return s_GetAlertBody(this); }
Ref<ManagedObject> LocalNotification::get_userInfo() { return s_GetUserInfo(this); }
// Does not touch the wrapper field itself; whatever state change follows is up to the call. The
// finaliser comes through here too, so a notification that a script has destroyed can arrive a
// second time.
void LocalNotification::Destroy() { s_Destroy(this); }
// The runtime runs the base finalisers after this one even when it raises.
void LocalNotification::Finalize() { Destroy(); }
// Runs as the managed static constructor, so the field holds the value once the type is
// initialised. The product is 631,139,040,000,000,000, which fits in 64 bits; the seconds alone,
// 63,113,904,000, would already overflow 32 bits, hence the long long factors.
void LocalNotification::StaticConstructor() { s_ReferenceDateTicks = kReferenceDateTicks; }

int32_t NotificationServices::get_localNotificationCount() { return s_GetLocalNotificationCount(); }
// The index is not checked here, so a bad one is handled by the native call. The array getter
// below stays within 0 to count - 1.
Ref<LocalNotification> NotificationServices::GetLocalNotification(int32_t index) { return s_GetLocalNotification(index); }
// Builds a new array on each call, so a script may change the result without affecting later
// reads. Code that loops should keep the array and not read the property on each pass.
Ref<System::Array<Ref<LocalNotification>>> NotificationServices::get_localNotifications()
{
    // The count is read once and fixes both the array length and the loop bound. With 3
    // notifications the indices are 0, 1 and 2; with none the loop is skipped and the result is an
    // empty array, not null.
    const int32_t count = get_localNotificationCount();
    Ref<System::Array<Ref<LocalNotification>>> notifications = System::Array<Ref<LocalNotification>>::New(count);
    // Each element is a separate native call, so the loop relies on the list staying the same
    // between reading the count and fetching the last entry.
    for (int32_t i = 0; i < count; ++i)
        (*notifications)[i] = GetLocalNotification(i);
    return notifications;
}
}

namespace
{
// The strings are the names scripts bind to, and the "get_" prefix is the managed convention for
// property getters. They have to stay as they are even if a C++ method is renamed.
ManagedClassRegistration<SystemInfo> s_SystemInfo(kManagedEngineImageName, "VeltoEngine", "SystemInfo", [](ManagedClassBuilder<SystemInfo>& c) {
    c.Method("get_operatingSystem", &SystemInfo::get_operatingSystem)
        .Method("get_processorType", &SystemInfo::get_processorType)
        .Method("get_systemMemorySize", &SystemInfo::get_systemMemorySize)
        .Method("get_graphicsShaderLevel", &SystemInfo::get_graphicsShaderLevel)
        .Method("get_supportsRenderTextures", &SystemInfo::get_supportsRenderTextures)
        .Method("get_supportsImageEffects", &SystemInfo::get_supportsImageEffects)
        .Method("get_supports3DTextures", &SystemInfo::get_supports3DTextures)
        .Method("get_supportsComputeShaders", &SystemInfo::get_supportsComputeShaders)
        .Method("SupportsRenderTextureFormat", &SystemInfo::SupportsRenderTextureFormat)
        .Method("get_npotSupport", &SystemInfo::get_npotSupport)
        .Method("get_deviceUniqueIdentifier", &SystemInfo::get_deviceUniqueIdentifier)
        .Method("get_deviceModel", &SystemInfo::get_deviceModel);
});
// Registered as a value type. Its fields are private to scripts, which read them through the two
// getters.
ManagedValueTypeRegistration<WebCamDevice> s_WebCamDevice(
    kManagedEngineImageName, "VeltoEngine", "WebCamDevice", [](ManagedClassBuilder<WebCamDevice>& c) {
        c.Field("m_Name", &WebCamDevice::m_Name, kManagedFieldPrivate)
            .Field("m_Flags", &WebCamDevice::m_Flags, kManagedFieldPrivate)
            .Method("get_name", &WebCamDevice::get_name)
            .Method("get_isFrontFacing", &WebCamDevice::get_isFrontFacing);
    });
// The enum type has to be known under this namespace, since the generation getter registered next
// returns it.
ManagedEnumRegistration<iOS::DeviceGeneration> s_DeviceGeneration(kManagedEngineImageName, "VeltoEngine.iOS", "DeviceGeneration");
ManagedClassRegistration<iOS::Device> s_Device(kManagedEngineImageName, "VeltoEngine.iOS", "Device", [](ManagedClassBuilder<iOS::Device>& c) {
    c.Method("get_generation", &iOS::Device::get_generation);
});
// The two field flags are combined with a bitwise or, making the wrapper both private and excluded
// from serialisation. The static field is registered under a name that differs from the C++
// member, so a search for one will not find the other.
ManagedClassRegistration<iOS::LocalNotification> s_LocalNotification(
    kManagedEngineImageName, "VeltoEngine.iOS", "LocalNotification", [](ManagedClassBuilder<iOS::LocalNotification>& c) {
        c.Field("notificationWrapper", &iOS::LocalNotification::notificationWrapper, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .StaticField("m_NSReferenceDateTicks", &iOS::LocalNotification::s_ReferenceDateTicks, kManagedFieldPrivate)
            .StaticConstructor(&iOS::LocalNotification::StaticConstructor)
            .Method("get_alertBody", &iOS::LocalNotification::get_alertBody)
            .Method("get_userInfo", &iOS::LocalNotification::get_userInfo)
            .Method("Destroy", &iOS::LocalNotification::Destroy)
            .Finalizer<&iOS::LocalNotification::Finalize>();
    });
// The single-item and the array getter differ just by a final "s" and the prefix, so take care to
// keep each string with its own method.
ManagedClassRegistration<iOS::NotificationServices> s_NotificationServices(
    kManagedEngineImageName, "VeltoEngine.iOS", "NotificationServices", [](ManagedClassBuilder<iOS::NotificationServices>& c) {
        c.Method("get_localNotificationCount", &iOS::NotificationServices::get_localNotificationCount)
            .Method("GetLocalNotification", &iOS::NotificationServices::GetLocalNotification)
            .Method("get_localNotifications", &iOS::NotificationServices::get_localNotifications);
    });
}
}

VELTO_SCRIPT_API_UNIT(SystemInfo)
