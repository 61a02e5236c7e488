// Script API: VeltoEngine.SystemInfo (device facts and graphics capabilities), the iOS device
// generation, the local notifications the application received, and the web-camera record.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngine
{
struct SystemInfo : ManagedObject
{
    static Ref<ManagedString> get_operatingSystem();
    static Ref<ManagedString> get_processorType();
    static int32_t get_systemMemorySize();
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsRenderTextures();
    static bool get_supportsImageEffects();
    static bool get_supports3DTextures();
    static bool get_supportsComputeShaders();
    static bool SupportsRenderTextureFormat(int32_t format);
    static int32_t get_npotSupport();
    static Ref<ManagedString> get_deviceUniqueIdentifier();
    static Ref<ManagedString> get_deviceModel();
};

// Bit 0 of the flags: front-facing.
struct WebCamDevice
{
    Ref<ManagedString> m_Name;
    int32_t m_Flags;

    Ref<ManagedString> get_name() { return m_Name; }
    bool get_isFrontFacing() { return (m_Flags & 1) != 0; }
};

namespace iOS
{
enum class DeviceGeneration : int32_t
{
    Unknown = 0,
    iPhone3GS = 3,
    iPhone4 = 8,
    iPodTouch4Gen = 9,
    iPad2Gen = 10,
    iPhone4S = 11,
    iPad3Gen = 12,
    iPhone5 = 13,
    iPodTouch5Gen = 14,
    iPadMini1Gen = 15,
    iPad4Gen = 16,
    iPhone5C = 17,
    iPhone5S = 18,
    iPadAir1 = 19,
    iPadMini2Gen = 20,
    iPhone6 = 21,
    iPhone6Plus = 22,
    iPadMini3Gen = 23,
    iPadAir2 = 24,
    iPhoneUnknown = 10001,
    iPadUnknown = 10002,
    iPodTouchUnknown = 10003,
};

struct Device : ManagedObject
{
    static DeviceGeneration get_generation();
};

// The first field is the native holder of the platform notification; 0 after Destroy.
struct LocalNotification : ManagedObject
{
    void* notificationWrapper = nullptr;

    Ref<ManagedString> get_alertBody();
    Ref<ManagedObject> get_userInfo();
    void Destroy();
    void Finalize();

    // 2001-01-01 00:00:00 UTC in date-time ticks: the platform's reference date.
    static void StaticConstructor();
    static inline int64_t s_ReferenceDateTicks = 0;
};

struct NotificationServices : ManagedObject
{
    static int32_t get_localNotificationCount();
    static Ref<LocalNotification> GetLocalNotification(int32_t index);
    static Ref<System::Array<Ref<LocalNotification>>> get_localNotifications();
};
}
}
