// Script API: Application (identity, environment, level loading, quitting, the log handlers),
// Time (the frame clock), Debug (the log), Random (the engine's shared generator), SystemClock
// (Unix time stamps) and VeltoString's formatting.
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

enum class RuntimePlatform : int32_t
{
    IPhonePlayer = 8,
};

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// Passed through from the platform layer.
enum class ApplicationInstallMode : int32_t
{
    Unknown = 0,
};

struct Application : ManagedObject
{
    // (message, stack trace, type); multicast, targets run in the order they were added.
    struct LogCallback : System::MulticastDelegate {};
    // (advertising identifier, tracking enabled, error text).
    struct AdvertisingIdentifierCallback : System::MulticastDelegate {};

    static inline Ref<AdvertisingIdentifierCallback> s_AdvertisingIdentifierCallback;
    static inline Ref<LogCallback> s_LogCallbackHandler;
    static inline Ref<LogCallback> s_LogCallbackHandlerThreaded;

    static void Quit();
    static int32_t get_loadedLevel();
    static Ref<ManagedString> get_loadedLevelName();
    static int32_t get_levelCount();
    static void LoadLevel(Ref<ManagedString> name);
    static Ref<AsyncOperation> LoadLevelAsync(Ref<ManagedString> name);
    static bool get_isPlaying();
    static bool get_isEditor();
    static bool get_isWebPlayer();
    static RuntimePlatform get_platform();
    static bool IsHumanControllingUs();
    static Ref<ManagedString> get_persistentDataPath();
    static void ExternalCall(Ref<ManagedString> functionName, Ref<System::Array<Ref<ManagedObject>>> args);
    static Ref<ManagedString> get_veltoVersion();
    static Ref<ManagedString> get_version();
    static Ref<ManagedString> get_bundleIdentifier();
    static ApplicationInstallMode get_installMode();
    static Ref<ManagedString> get_cloudProjectId();
    static void OpenURL(Ref<ManagedString> url);
    static NetworkReachability get_internetReachability();
    static bool get_submitAnalytics();

    // The handler for messages of the main thread, and the one for messages of any thread; null
    // removes it. The engine forwards messages only while one of them is set.
    static void RegisterLogCallback(Ref<LogCallback> handler);
    static void RegisterLogCallbackThreaded(Ref<LogCallback> handler);
    // Called by the engine for every logged message while a handler is set.
    static void CallLogCallback(Ref<ManagedString> logString, Ref<ManagedString> stackTrace, LogType type,
                                bool invokedOnMainThread);

    // The script literal of one ExternalCall argument.
    static Ref<ManagedString> BuildInvocationForArguments(Ref<ManagedString> functionName,
                                                          Ref<System::Array<Ref<ManagedObject>>> args);
};

struct Time : ManagedObject
{
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float scale);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};

struct Debug : ManagedObject
{
    // The text a null message is logged as by Log and LogError (message).
    static constexpr const char* kNullMessageText = "Null";

    static void Log(Ref<ManagedObject> message);
    static void Log(Ref<ManagedObject> message, Ref<Object> context);
    static void LogWarning(Ref<ManagedObject> message);
    static void LogWarning(Ref<ManagedObject> message, Ref<Object> context);
    static void LogError(Ref<ManagedObject> message);
    static void LogError(Ref<ManagedObject> message, Ref<Object> context);
    static void LogException(Ref<System::Exception> exception);
    static void LogException(Ref<System::Exception> exception, Ref<Object> context);
    static bool get_isDebugBuild();
    // Level 0 log, 1 warning, 2 error.
    static void Internal_Log(int32_t level, Ref<ManagedString> message, Ref<Object> context);

    // The message's text conversion (strings as they are, boxed numbers in invariant form).
    static Ref<ManagedString> MessageText(Ref<ManagedObject> message);
};

struct Random : ManagedObject
{
    static int32_t get_seed();
    static void set_seed(int32_t seed);
    static float get_value();
    static float Range(float min, float max);
    static int32_t Range(int32_t min, int32_t max);
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};

struct SystemClock : ManagedObject
{
    // 1970-01-01 00:00:00, kind UTC.
    static inline System::DateTime s_Epoch{uint64_t(System::DateTime::kUnixEpochTicks) |
                                           (uint64_t(System::DateTimeKind::Utc) << 62)};

    static System::DateTime get_now();
    // Milliseconds since 1970-01-01 UTC, halves away from zero; a local date is converted first.
    static int64_t ToUnixTimeMilliseconds(System::DateTime date);
};

struct VeltoString : ManagedObject
{
    // Composite formatting: "{0}", "{1}" ... replaced by the arguments' text ("{{" and "}}" are
    // braces); a malformed item or a missing argument raises System.FormatException.
    static Ref<ManagedString> Format(Ref<ManagedString> format, Ref<System::Array<Ref<ManagedObject>>> args);
};
}
