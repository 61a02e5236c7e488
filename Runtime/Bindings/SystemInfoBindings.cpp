// Script API bindings of VeltoEngine.SystemInfo (device facts and graphics capabilities),
// iOS.Device, and the local notifications the application received. The device identifier is
// handed to scripts only, never logged.
#include <sys/utsname.h>

#include <map>
#include <string>

#include "Platform/Managed/ManagedRuntime.h"
#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/ShellValueScripting.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// Formats a script may ask about: the render texture formats 0-21.
constexpr int kScriptRenderTextureFormatCount = 22;

// A notification is a property-list value; its parts are looked up by key when a script asks for
// them.
typedef ShellValue NotificationRecord;

// Passes the length along, so the conversion does not depend on a terminating zero.
ScriptingStringPtr StringOut(const std::string& text) { return ScriptingStringNewFromUTF8(text.data(), text.size()); }

ScriptingStringPtr GetOperatingSystem()
{
    // Turning the first part into a std::string makes + join text; the result is the name, a space
    // and the version.
    return StringOut(std::string(ShellGetSystemName()) + " " + ShellGetSystemVersion());
}

ScriptingStringPtr GetProcessorType()
{
    utsname names;
    // A failed call and an empty machine name both give "UNKNOWN", so scripts never receive an
    // empty string here.
    if (uname(&names) != 0 || names.machine[0] == '\0')
        return ScriptingStringNew("UNKNOWN");
    return ScriptingStringNew(names.machine);
}

int32_t GetSystemMemorySize() { return GetPhysicalMemoryMB(); }
int32_t GetGraphicsShaderLevel() { return GetGfxCaps().shaderLevel; }
ScriptingBool GetSupportsRenderTextures() { return GetGfxCaps().hasRenderToTexture; }
// Needs both render textures and render textures whose sizes are not powers of two.
ScriptingBool GetSupportsImageEffects()
{
    return GetGfxCaps().hasRenderToTexture && GetRenderTextureCaps().npotRenderTextures > 0;
}
ScriptingBool GetSupports3DTextures() { return GetGfxCaps().texture3DSupported; }
ScriptingBool GetSupportsComputeShaders() { return GetGfxCaps().hasComputeShaders; }

// An invalid format is an error of the caller and raises; a valid format the device lacks simply
// answers false.
ScriptingBool SupportsRenderTextureFormat(int32_t format)
{
    // Keeps the index within the table read below: 21 is the last format accepted, while 22 and -1
    // raise. It runs first, so a bad format raises even on a device without render textures.
    if (format < 0 || format >= kScriptRenderTextureFormatCount)
        RaiseArgumentException("%s", "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    const GfxCaps& caps = GetGfxCaps();
    // Without render textures no format counts as supported, whatever the table says.
    return caps.hasRenderToTexture && caps.supportsRenderTextureFormat[format];
}

int32_t GetNPOTSupport() { return GetTextureCaps().npotSupport; }
ScriptingStringPtr GetDeviceUniqueIdentifier() { return ScriptingStringNew(ShellGetDeviceUniqueIdentifier()); }
ScriptingStringPtr GetDeviceModel() { return ScriptingStringNew(ShellGetDeviceModel()); }

int32_t GetGeneration() { return ShellGetDeviceGeneration(); }

// A notification's holder keeps its own copy while the script object lives.
struct LocalNotificationHolder
{
    NotificationRecord notification;
};

int32_t GetLocalNotificationCount()
{
    // The service is optional; without it the count is 0, and GetLocalNotification then refuses
    // every index.
    auto count = GetBindingServices().getLocalNotificationCount;
    return count ? count() : 0;
}

ScriptingObjectPtr GetLocalNotification(int32_t index)
{
    // Filled by the service call inside the condition below, then moved into the holder.
    NotificationRecord record;
    auto get = GetBindingServices().getLocalNotification;
    // The tests run from left to right: the range first, then whether the service exists, then the
    // lookup itself, which may still refuse. All failures raise the same message, and no wrapper
    // has been created by then.
    if (index < 0 || index >= GetLocalNotificationCount() || !get || !get(index, record))
        RaiseEngineException("%s", "Index out of bounds.");
    ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine.iOS", "LocalNotification");
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    // The holder takes over the record's contents, so later reads do not go back to the services.
    // The next statement stores the pointer in the first field behind the object header, where the
    // functions below expect it.
    LocalNotificationHolder* holder = new LocalNotificationHolder{std::move(record)};
    *reinterpret_cast<LocalNotificationHolder**>(reinterpret_cast<char*>(wrapper) + kManagedObjectHeaderSize) = holder;
    return wrapper;
}

ScriptingStringPtr GetAlertBody(ScriptingObjectPtr self)
{
    const NotificationRecord& record = ScriptingHandleToNative<LocalNotificationHolder>(self).notification;
    // The key may be missing or hold another type; both give a null string rather than an
    // exception.
    const ShellValue* body = record.Find("alertBody");
    return body && body->IsString() ? StringOut(body->GetText()) : nullptr;
}

ScriptingObjectPtr GetUserInfo(ScriptingObjectPtr self)
{
    const NotificationRecord& record = ScriptingHandleToNative<LocalNotificationHolder>(self).notification;
    const ShellValue* userInfo = record.Find("userInfo");
    // The hashtable is built anew on each call, so changes a script makes to it do not reach the
    // stored record. Converting a bad key or value inside the dictionary raises.
    return userInfo && userInfo->IsDictionary() ? ShellDictionaryToScriptHashtable(*userInfo) : nullptr;
}

void DestroyLocalNotification(ScriptingObjectPtr self)
{
    if (!self)
        return;
    // A reference to the wrapper's field rather than a copy of the pointer, so that the reset
    // below reaches the wrapper.
    LocalNotificationHolder*& holder =
        *reinterpret_cast<LocalNotificationHolder**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
    delete holder;
    // After this a repeated call deletes null, which does nothing.
    holder = nullptr;
}
}

void RegisterBindings_SystemInfo()
{
    // Three script classes besides SystemInfo are served from this table: Device,
    // NotificationServices and LocalNotification. The macro pairs each script-side name with its
    // function, so a renamed script method needs its string changed here.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_operatingSystem", &GetOperatingSystem),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_processorType", &GetProcessorType),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_systemMemorySize", &GetSystemMemorySize),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_graphicsShaderLevel", &GetGraphicsShaderLevel),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supportsRenderTextures", &GetSupportsRenderTextures),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supportsImageEffects", &GetSupportsImageEffects),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supports3DTextures", &GetSupports3DTextures),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supportsComputeShaders", &GetSupportsComputeShaders),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::SupportsRenderTextureFormat", &SupportsRenderTextureFormat),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_npotSupport", &GetNPOTSupport),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_deviceUniqueIdentifier", &GetDeviceUniqueIdentifier),
        VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_deviceModel", &GetDeviceModel),
        VELTO_INTERNAL_CALL("VeltoEngine.iOS.Device::get_generation", &GetGeneration),
        VELTO_INTERNAL_CALL("VeltoEngine.iOS.NotificationServices::get_localNotificationCount", &GetLocalNotificationCount),
        VELTO_INTERNAL_CALL("VeltoEngine.iOS.NotificationServices::GetLocalNotification", &GetLocalNotification),
        VELTO_INTERNAL_CALL("VeltoEngine.iOS.LocalNotification::get_alertBody", &GetAlertBody),
        VELTO_INTERNAL_CALL("VeltoEngine.iOS.LocalNotification::get_userInfo", &GetUserInfo),
        VELTO_INTERNAL_CALL("VeltoEngine.iOS.LocalNotification::Destroy", &DestroyLocalNotification),
    };
    RegisterInternalCallList(kCalls);
}
