// Global-manager loading: the preload of the managers needed before graphics, the full load of
// slots 0-18 from "mainData" (creating from code what the file lacks), validation, the refill of
// the table after a scene load, and the destruction of per-scene managers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class GameManager;
class LoadAwakeQueue;
class Object;

// The global managers stored in one file: (class identifier, instance identifier), sorted by class.
struct ManagerFileList
{
    dynamic_array<std::pair<int32_t, int32_t>> managers{MemoryLabel::TempAlloc};
};

void LoadManagerObjectsInFile(const std::string& path, ManagerFileList& list);
// The loaded (or now loaded) object of that exact class, or null.
Object* FindManagerInFileList(const ManagerFileList& list, int32_t classID);

// Slots 0, 1, 10, 6, 11, 17, 18. Empty on success, else the error text.
std::string PreloadGlobalManagers(const std::string& path);
// Slots 0-18, then validation and the identifier reservation. Empty on success.
std::string PlayerLoadGlobalManagers(const std::string& path);
// " Missing <class>" / " Too many instances of <class>" for the global slots; empty when sound.
std::string ValidateManagerTable();
// After a scene load: wakes the queue's managers and rebuilds all 24 slots from what is loaded.
void PlayerLoadGlobalManagersCheck(LoadAwakeQueue& queue);
// Produced, reset, woken and named after its class; null when the class cannot be produced.
GameManager* CreateGameManagerFromCode(int32_t classID);

// Per-scene managers in the table, in slot order.
void CollectLevelGameManagers(dynamic_array<int32_t>& instanceIDs);
void DestroyLevelGameManagers();
