// ManagerTable: the slots, their classes, and the play-mode flag.
#include "Runtime/BaseClasses/ManagerTable.h"

#include "Runtime/ObjectCore/Object.h"

namespace
{
// Must stay constexpr, because the constinit global below needs a value the compiler can work out.
// The empty braces already make the manager pointers null; the loop is there because 0 is itself a
// class identifier and cannot mean "none".
constexpr ManagerTable MakeEmptyManagerTable()
{
    ManagerTable table = {};
    for (int32_t& classID : table.classIDs)
        classID = -1;
    return table;
}

// Constant-initialised, so it is empty before any constructor runs; the class identifiers are
// filled at start-up.
constinit ManagerTable g_ManagerTable = MakeEmptyManagerTable();
bool g_IsInPlayMode = true;

// The position is the slot number, so the order has to match ManagerSlot: entry 9, for example, is
// kPhysicsManagerSlot.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshAreas",
    "Physics2DSettings",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "SceneSettings",
    "RenderSettings",
    "HaloManager",
    "LightmapSettings",
    "NavMeshSettings",
};
} // namespace

ManagerTable& GetManagerTable()
{
    return g_ManagerTable;
}

void ClearManagerTable()
{
    // Only the pointers are dropped: the managers are not destroyed, and the class identifiers
    // stay filled.
    for (GameManager*& manager : g_ManagerTable.managers)
        manager = nullptr;
}

void InitializeManagerClassIDs()
{
    for (int32_t& classID : g_ManagerTable.classIDs)
        classID = -1;
    // A permutation of 0-23 with 17 and 18 moved to the end. Each slot indexes both arrays, so the
    // order does not change where a result lands, but a slot left out would keep -1.
    static const int kLookupOrder[kManagerCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                    12, 13, 14, 15, 16, 19, 20, 21, 22, 23, 17, 18};
    for (int slot : kLookupOrder)
        g_ManagerTable.classIDs[slot] = Object::GetClassIDByName(kManagerClassNames[slot]);
}

const char* GetManagerClassName(int slot)
{
    return slot >= 0 && slot < kManagerCount ? kManagerClassNames[slot] : "";
}

GameManager* GetManagerByIndex(int index)
{
    if (index < 0 || index >= kManagerCount)
        return nullptr;
    return g_ManagerTable.managers[index];
}

GameManager* GetManagerByIndexPtr(int index)
{
    return GetManagerByIndex(index);
}

bool HasManagerByIndex(int index)
{
    return GetManagerByIndex(index) != nullptr;
}

void SetManagerPtrByIndex(int index, GameManager* manager)
{
    // An index outside the table is ignored without a message.
    if (index < 0 || index >= kManagerCount)
        return;
    g_ManagerTable.managers[index] = manager;
}

bool IsInPlayMode()
{
    return g_IsInPlayMode;
}
