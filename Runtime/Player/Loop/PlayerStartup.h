// Player start-up and shutdown: the one-time runtime set-up, the engine's start without graphics
// (data folder, built-in resources, classes, preloaded managers) and with graphics (device, all
// global managers), the first level, the pause state and focus, the quit sequence and clean-up.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,
    kPlayerPaused = 2,
};

// One-time set-up and tear-down around everything else; a second call does nothing.
void RuntimeInitialize(int argc, const char* const* argv);
void RuntimeCleanup();
bool IsRuntimeInitialized();

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath);
bool InitializeEngine();
// Without a device (no rendering API could be had) everything but the device's own parts starts.
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
// The first scene is level 0 ("mainData"), or the level of the build settings that startLevel
// names in its place (its scene name, or its index in decimal digits). False, with the level
// error logged, when no level answers to it; false with fileError set (and logged) when a file of
// that scene, the scene itself or its shared assets, is missing or cannot be read.
bool PlayerStartFirstScene(const std::string& startLevel = std::string(), std::string* fileError = nullptr);
bool LoadFirstLevel(const std::string& startLevel = std::string(), std::string* fileError = nullptr);

PlayerPauseState GetPlayerPause();
void SetPlayerPause(PlayerPauseState state);
void SendApplicationFocusMessage(bool focus);
// "OnApplicationPause" to send in the next frame; the player loop's shell-event step delivers it.
void SetPendingApplicationPause(bool paused);
void DeliverPendingApplicationPause();

bool NotifyPlayerQuit(bool force);
bool PlayerCleanup(bool force);
void CleanupEngine();
void CleanupEngineGraphics();
void DestroyAllObjects();

// The engine message sent to every game object that is active in the hierarchy.
struct MessageIdentifier;
struct MessageData;
void SendEngineMessageToActiveGameObjects(const MessageIdentifier& message, MessageData& data);

// 8: the platform number scripts read as the running platform.
int GetRuntimePlatform();
// "5.1.1p4 (<revision>)".
std::string GetEngineVersionText();

// What the clean-up calls in layers above the player; the program installs them.
struct PlayerStartupHooks
{
    // Writes the player preferences to storage.
    bool (*savePreferences)();
    // Shuts the script runtime down.
    void (*shutdownScripting)();
    // The graphics resources of the layers above (error shader, built-in textures), made once a
    // device exists, and released after every object is gone.
    void (*initializeGraphicsResources)();
    void (*releaseGraphicsResources)();
    // The module table: registered once per process during the start without graphics (without
    // this hook the linked modules register directly), each module's initialise run at engine
    // start and its clean-up at engine clean-up.
    void (*registerModules)();
    void (*initializeModules)();
    void (*cleanupModules)();
    // The global callback lists of start-up and shutdown: after the managers are preloaded, at
    // the end of engine graphics initialisation, and before the player is cleaned up.
    void (*afterManagersPreloaded)();
    void (*afterEngineGraphicsInitialized)();
    void (*beforePlayerCleanup)();
};
PlayerStartupHooks& GetPlayerStartupHooks();

// The clocks of the time manager installed for delayed calls and the per-frame shader values.
void InstallTimeManagerClocks();
// The player's entry of the before-graphics-device list, which makes sure the player settings
// exist (created from code when "mainData" had none); registered once per process.
void RegisterPlayerBeforeGfxDeviceCallback();
