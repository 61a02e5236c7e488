/*
 * Drives the script-facing device, graphics and notification calls and compares each result with
 * state planted underneath them: bundle settings for the device model, the shared GfxCaps for
 * render textures, and replaced binding services for notifications. That state is shared by the
 * process, so the tests that change it put back a saved copy or empty settings at their end.
 * Script exceptions are compared as one string holding type name, colon and message. The last test
 * works on names alone and checks which internal calls are registered for each class.
 */
#include "ScriptApi/SystemInfo/SystemInfo.h"

#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellSettings.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;

namespace
{
std::string Cpp(Ref<ManagedString> text) { return ManagedStringToCpp(text.Get()).c_str(); }

// Replaces the bundle's whole info, then resets the device info. The reset comes second so that
// the next query is answered from the new settings.
void UseDeviceModel(const char* model)
{
    ShellSettings info;
    info.Set("DeviceModel", model);
    // Name and version are expected back joined by one space, as "Linux 8.2".
    info.Set("DeviceSystemName", "Linux");
    info.Set("DeviceSystemVersion", "8.2");
    ShellBundle::Main().SetInfoForTests(info);
    ShellResetDeviceInfoForTests();
}

TEST(SystemInfoTest, DeviceFactsComeFromTheShellAndTheGenerationFromTheModel)
{
    UseDeviceModel("iPad4,7");
    EXPECT_EQ(Cpp(SystemInfo::get_deviceModel()), "iPad4,7");
    EXPECT_EQ(Cpp(SystemInfo::get_operatingSystem()), "Linux 8.2");
    EXPECT_FALSE(Cpp(SystemInfo::get_processorType()).empty());
    EXPECT_EQ(Cpp(SystemInfo::get_deviceUniqueIdentifier()), ShellGetDeviceUniqueIdentifier());
    EXPECT_EQ(iOS::Device::get_generation(), iOS::DeviceGeneration::iPadMini3Gen);
    struct Case
    {
        const char* model;
        int generation;
    };
    // A newer model of a known family falls back to that family's unknown value: iPad5,1 gives
    // 10002 and iPhone8,1 gives 10001. iPhone7,2 is listed and gives 21. A name outside the iOS
    // families gives 0.
    for (const Case& c : {Case{"iPad5,1", 10002}, Case{"iPhone8,1", 10001}, Case{"iPhone7,2", 21}, Case{"iPod7,1", 10003},
                          Case{"Pixel", 0}})
    {
        UseDeviceModel(c.model);
        EXPECT_EQ(int(iOS::Device::get_generation()), c.generation) << c.model;
    }
    // Empty settings followed by a reset keep the last model, "Pixel", from reaching later tests.
    ShellBundle::Main().SetInfoForTests(ShellSettings());
    ShellResetDeviceInfoForTests();
}

TEST(SystemInfoTest, RenderTextureFormatsOutsideTheScriptRangeRaise)
{
    GfxCaps& caps = GetGfxCaps();
    // caps is a reference to the shared object, so the saved state has to be a full copy.
    const GfxCaps saved = caps;
    caps.hasRenderToTexture = true;
    // 21 is the highest format the call accepts; 22 is the first that raises.
    caps.supportsRenderTextureFormat[21] = true;
    caps.supportsRenderTextureFormat[3] = false;
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(21));
    EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(3));
    EXPECT_TRUE(SystemInfo::get_supportsRenderTextures());
    for (int32_t format : {22, -1, 31})
        EXPECT_EQ(ScriptExceptionOf([&] { SystemInfo::SupportsRenderTextureFormat(format); }),
                  "System.ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat")
            << format;
    // Without render textures no format is supported and image effects are off.
    caps.hasRenderToTexture = false;
    // Entry 21 of the table is still true here, so a false result shows that hasRenderToTexture
    // overrides the table.
    EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(21));
    EXPECT_FALSE(SystemInfo::get_supportsImageEffects());
    caps = saved;
}

TEST(SystemInfoTest, LocalNotificationsCarryTheirAlertTextAndUserInformation)
{
    static std::vector<ShellValue> s_Received;
    // The vector is static so that the lambdas below can use it without a capture. The second
    // dictionary stays empty and stands for a notification with neither alert text nor user
    // information.
    s_Received.assign(2, ShellValue::Dictionary());
    s_Received[0].Set("alertBody", ShellValue::String("Tee time"));
    ShellValue info0 = ShellValue::Dictionary();
    info0.Set("hole", ShellValue::Integer("i", 7));
    s_Received[0].Set("userInfo", info0);
    BindingServices saved = GetBindingServices();
    GetBindingServices().getLocalNotificationCount = [] { return int(s_Received.size()); };
    GetBindingServices().getLocalNotification = [](int index, ShellValue& out) {
        out = s_Received[index];
        return true;
    };

    Ref<System::Array<Ref<iOS::LocalNotification>>> all = iOS::NotificationServices::get_localNotifications();
    ASSERT_EQ(all->get_Length(), 2);
    EXPECT_EQ(Cpp((*all)[0]->get_alertBody()), "Tee time");
    EXPECT_FALSE((*all)[1]->get_alertBody());
    Ref<System::Collections::Hashtable> info = CastObject<System::Collections::Hashtable>((*all)[0]->get_userInfo());
    EXPECT_EQ(info->get_Count(), 1);
    EXPECT_FALSE((*all)[1]->get_userInfo());
    // With two notifications the valid indices are 0 and 1, so -1 and 2 are the nearest misses on
    // either side.
    for (int32_t index : {-1, 2})
        EXPECT_EQ(ScriptExceptionOf([&] { iOS::NotificationServices::GetLocalNotification(index); }),
                  "VeltoEngine.VeltoException: Index out of bounds.");

    // Destroy frees the holder once; the handle then reads as gone.
    (*all)[0]->Destroy();
    (*all)[0]->Destroy();
    EXPECT_EQ((*all)[0]->notificationWrapper, nullptr);
    EXPECT_EQ(ScriptExceptionOf([&] { (*all)[0]->get_alertBody(); }), "System.NullReferenceException: GetRef");
    (*all)[1]->Destroy();
    GetBindingServices() = saved;
}

TEST(SystemInfoTest, EveryCallIsRegistered)
{
    ExpectInternalCallsOfClass("SystemInfo", {"get_operatingSystem", "get_processorType", "get_systemMemorySize",
                                              "get_graphicsShaderLevel", "get_supportsRenderTextures",
                                              "get_supportsImageEffects", "get_supports3DTextures",
                                              "get_supportsComputeShaders", "SupportsRenderTextureFormat",
                                              "get_npotSupport", "get_deviceUniqueIdentifier", "get_deviceModel"});
    ExpectInternalCallsOfClass("iOS.Device", {"get_generation"});
    ExpectInternalCallsOfClass("iOS.NotificationServices", {"get_localNotificationCount", "GetLocalNotification"});
    ExpectInternalCallsOfClass("iOS.LocalNotification", {"get_alertBody", "get_userInfo", "Destroy"});
}
}
