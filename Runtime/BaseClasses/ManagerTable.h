// ManagerTable: the 24 fixed slots through which code reaches the engine's managers: 0-18 the
// global managers from "mainData", 19-23 the per-scene managers that come with each scene.
#pragma once

#include <cstdint>

class GameManager;

enum
{
    kManagerCount = 24,
    kGlobalManagerCount = 19,
    kFirstLevelManagerSlot = 19,
};

enum ManagerSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    // kTagManagerSlot = 2 is declared beside the tag manager.
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshAreasSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kRuntimeInitializeOnLoadManagerSlot = 17,
    kCloudWebServicesManagerSlot = 18,
    kSceneSettingsSlot = 19,
    kRenderSettingsSlot = 20,
    kHaloManagerSlot = 21,
    kLightmapSettingsSlot = 22,
    kNavMeshSettingsSlot = 23,
};

struct ManagerTable
{
    // Null when empty.
    GameManager* managers[kManagerCount];
    // The class each slot holds; -1 when that class is not registered in this build.
    int32_t classIDs[kManagerCount];
};

ManagerTable& GetManagerTable();
// Empties every slot (static initialisation does the same).
void ClearManagerTable();
// Looks each slot's class up by name; run once the classes are registered.
void InitializeManagerClassIDs();
// The class name a slot holds ("" outside 0-23).
const char* GetManagerClassName(int slot);

// Null when empty or outside 0-23.
GameManager* GetManagerByIndex(int index);
GameManager* GetManagerByIndexPtr(int index);
bool HasManagerByIndex(int index);
void SetManagerPtrByIndex(int index, GameManager* manager);

// Always true in the player; false would mean edit mode.
bool IsInPlayMode();
