// GameManager: the base of every engine singleton, its global and per-scene kinds, and the
// 24-slot manager table they sit in (ManagerTable.h).
#pragma once

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/ManagerTable.h"

class GameManager : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(GameManager, 9, Object)
public:
    explicit GameManager(MemoryLabel label) : Object(label) {}

    // Leaves every manager-table slot that holds this manager.
    void CleanupOnDestroy() override;

    virtual void OnApplicationQuit();
    virtual void NetworkUpdate();
};

// Project-wide managers, loaded once at start-up into slots 0-18.
class GlobalGameManager : public GameManager
{
    VELTO_DECLARE_OBJECT_CLASS(GlobalGameManager, 6, GameManager)
public:
    explicit GlobalGameManager(MemoryLabel label) : GameManager(label) {}
    // A global manager is named after its class.
    const char* GetName() const override { return GetClassName(); }
};

// Per-scene managers, slots 19-23.
class LevelGameManager : public GameManager
{
    VELTO_DECLARE_OBJECT_CLASS(LevelGameManager, 3, GameManager)
public:
    explicit LevelGameManager(MemoryLabel label) : GameManager(label) {}
    const char* GetName() const override { return GetClassName(); }
};

void RegisterClass_GameManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_LevelGameManager();
