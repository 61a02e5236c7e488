// Script API bindings of VeltoEngine.Application.
#include <string>

#include "Platform/Shell/PlatformServices.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Files/LocalFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Mono/AsyncOperation.h"
#include "Runtime/Mono/ScriptLogCallback.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
// Answers script's questions about the running application and passes its requests on to the
// player. Most bodies look up a manager, the bundle or a fixed value at the time of the call and
// hand back a number or a new managed string. The input manager and the player settings are tested
// for null, so a script that asks before they exist gets a neutral answer.
// RegisterBindings_Application ties the bodies to their script names.
const char kEngineVersion[] = "5.1.1p4";
// Crosses to script as a bare number, so it has to match the script side's own platform numbering.
const int32_t kPlatformIPhonePlayer = 8;

// Raises a flag and returns, so the calling script carries on running after Quit. Without an input
// manager the request is dropped.
void Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->quitRequested = true;
}

int32_t GetLoadedLevel() { return GetLoadedLevelIndex(); }
ScriptingStringPtr GetLoadedLevelNameBody() { return ScriptingStringNew(GetLoadedLevelName().c_str()); }
int32_t GetLevelCountBody() { return GetLevelCount(); }

ScriptingObjectPtr LoadLevelAsync(ScriptingStringPtr name, int32_t index, ScriptingBool additive,
                                  ScriptingBool mustCompleteNextFrame)
{
    std::string scenePath, sharedAssetsPath;
    int32_t resolvedIndex = -1;
    // A level that cannot be resolved ends here with null, before anything is queued.
    if (!ResolveLevel(ManagedStringArg(name).AsString(), index, scenePath, sharedAssetsPath, resolvedIndex))
        return nullptr;
    LoadSceneOperation* operation = QueueLoadScene(scenePath, sharedAssetsPath, resolvedIndex,
                                                   additive ? kLoadSceneAdditive : kLoadSceneSingle,
                                                   mustCompleteNextFrame != 0);
    ScriptingObjectPtr wrapper = WrapAsyncOperation(operation, nullptr);
    // Gives up this function's own reference only once the wrapper exists; released earlier, the
    // operation could be gone before it is wrapped.
    operation->Release();
    return wrapper;
}

ScriptingBool IsPlaying() { return 1; }
ScriptingBool IsEditor() { return 0; }
// Only the web players' platform numbers (3 and 5) are web players.
ScriptingBool IsWebPlayer() { return 0; }
int32_t GetPlatform() { return kPlatformIPhonePlayer; }
ScriptingBool IsHumanControllingUs()
{
    // Either argument alone makes the answer 0; it is 1 only when both are absent.
    return !(HasCommandLineArgument("batchmode") || HasCommandLineArgument("automated"));
}
ScriptingStringPtr GetPersistentDataPath() { return ScriptingStringNew(GetPersistentDataFolder().c_str()); }

// Runs nothing outside the player: the text goes to the log behind a prefix, so "Ping()" logs
// "External Call: Ping()". A null string logs the prefix alone.
void ExternalCall(ScriptingStringPtr call)
{
    const std::string text = "External Call: " + ManagedStringArg(call).AsString();
    LogString(text);
}

ScriptingStringPtr GetVeltoVersion() { return ScriptingStringNew(kEngineVersion); }

ScriptingStringPtr GetVersion()
{
    // Read from the bundle on the first call and kept from then on; each call still makes a new
    // managed string from the copy.
    static const std::string s_Version = ShellBundle::Main().GetVersion();
    return ScriptingStringNew(s_Version.c_str());
}

ScriptingStringPtr GetBundleIdentifierBody()
{
    static const std::string s_Identifier = ShellBundle::Main().GetBundleIdentifier();
    return ScriptingStringNew(s_Identifier.c_str());
}

int32_t GetInstallModeBody() { return GetInstallMode(); }

ScriptingStringPtr GetCloudProjectId()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing settings give an empty string, not null, so script can use the result without a null
    // test.
    return ScriptingStringNew(settings ? settings->cloudProjectId.c_str() : "");
}

// The text goes to the platform layer's stand-in, which opens nothing.
void OpenURLBody(ScriptingStringPtr url) { OpenURL(ManagedStringArg(url).AsString().c_str()); }

int32_t GetInternetReachabilityBody() { return GetInternetReachability(); }

ScriptingBool GetSubmitAnalytics()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->GetSubmitAnalytics();
}

void SetLogCallbackDefined(ScriptingBool defined) { SetScriptLogCallbackDefined(defined != 0); }
}

void RegisterBindings_Application()
{
    // Each text must equal the script side's full method name. The 21 entries match the count for
    // Application in kInternalCallsPerClass, so adding or removing one means changing that table,
    // or ProjectAdditions, as well.
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Application::Quit", &Quit),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_loadedLevel", &GetLoadedLevel),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_loadedLevelName", &GetLoadedLevelNameBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_levelCount", &GetLevelCountBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::LoadLevelAsync", &LoadLevelAsync),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_isPlaying", &IsPlaying),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_isEditor", &IsEditor),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_isWebPlayer", &IsWebPlayer),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_platform", &GetPlatform),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::IsHumanControllingUs", &IsHumanControllingUs),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_persistentDataPath", &GetPersistentDataPath),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::Internal_ExternalCall", &ExternalCall),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_veltoVersion", &GetVeltoVersion),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_version", &GetVersion),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_bundleIdentifier", &GetBundleIdentifierBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_installMode", &GetInstallModeBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_cloudProjectId", &GetCloudProjectId),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::OpenURL", &OpenURLBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_internetReachability", &GetInternetReachabilityBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::get_submitAnalytics", &GetSubmitAnalytics),
        VELTO_INTERNAL_CALL("VeltoEngine.Application::SetLogCallbackDefined", &SetLogCallbackDefined),
    };
    RegisterInternalCallList(calls);
}
