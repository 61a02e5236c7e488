// Global-manager loading from a serialized file into the manager table.
#include "Runtime/BaseClasses/GlobalManagerLoading.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// The loading code tests against these base classes with IsDerivedFrom. Per-scene managers derive
// from 3 and global ones from 6, and an object must also derive from 9 before it is cast to
// GameManager.
enum
{
    kLevelGameManagerClassID = 3,
    kGlobalGameManagerClassID = 6,
    kGameManagerClassID = 9,
};

// Before graphics exist: player settings, input, build settings, graphics settings, quality
// settings, the run-time-initialize-on-load manager and the cloud web services manager.
const int kPreloadSlots[7] = {0, 1, 10, 6, 11, 17, 18};

// Returns null instead of casting when the object is null, is not of the wanted class or is not a
// manager at all. The static_cast relies on both class tests, since it checks nothing itself.
GameManager* AsManagerOfClass(Object* object, int32_t classID)
{
    if (object == nullptr || !object->IsDerivedFrom(classID) || !object->IsDerivedFrom(kGameManagerClassID))
        return nullptr;
    return static_cast<GameManager*>(object);
}
} // namespace

void LoadManagerObjectsInFile(const std::string& path, ManagerFileList& list)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        ErrorString("Global managers are loaded before the persistent manager exists");
        return;
    }
    // The lock is held from listing the identifiers until each one has been mapped to an instance
    // identifier. The early return above happens before it is taken, so there is nothing to unlock
    // there.
    manager->Lock();
    dynamic_array<int64_t> localIDs(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> classIDs(MemoryLabel::TempAlloc);
    manager->GetObjectIDsInFile(path, localIDs, classIDs);
    for (uint64_t i = 0; i < localIDs.size(); ++i)
    {
        // Keeps global managers only. A per-scene manager in the same file, such as class 104 with
        // base 3, is left out of the list.
        if (!Object::IsDerivedFromClassID(classIDs[i], kGlobalGameManagerClassID))
            continue;
        list.managers.push_back(std::make_pair(classIDs[i], manager->InstanceIDForPathAndLocalID(path, localIDs[i])));
    }
    // FindManagerInFileList searches this list by bisection, so it must be sorted by class.
    // Entries of equal class end up in no particular order.
    std::sort(list.managers.begin(), list.managers.end(),
              [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
                  return a.first < b.first;
              });
    manager->Unlock();
}

Object* FindManagerInFileList(const ManagerFileList& list, int32_t classID)
{
    // Finds the first entry whose class is not below the wanted one. With classes 5, 11, 13 and a
    // search for 12 it stops at 13, which the comparison below then rejects.
    const std::pair<int32_t, int32_t>* found =
        std::lower_bound(list.managers.begin(), list.managers.end(), classID,
                         [](const std::pair<int32_t, int32_t>& entry, int32_t wanted) { return entry.first < wanted; });
    if (found == list.managers.end() || found->first != classID)
        return nullptr;
    return PPtr<Object>(found->second).Get();
}

std::string PreloadGlobalManagers(const std::string& path)
{
    ManagerFileList list;
    LoadManagerObjectsInFile(path, list);
    ManagerTable& table = GetManagerTable();
    // The order of kPreloadSlots counts, because the loop stops at the first failure. Slots
    // handled earlier keep their managers and later ones are not touched.
    for (int i = 0; i < 7; ++i)
    {
        const int slot = kPreloadSlots[i];
        const int32_t classID = table.classIDs[slot];
        // An object of another class never goes into the slot.
        GameManager* manager =
            classID == -1 ? nullptr : AsManagerOfClass(FindManagerInFileList(list, classID), classID);
        // Stored even when null, so a failed preload leaves its slot empty and not with an earlier
        // pointer.
        SetManagerPtrByIndex(slot, manager);
        if (manager == nullptr)
            return FormatString("Could..... not preload global game manager #%i   i=%i", slot, i);
    }
    return std::string();
}

GameManager* CreateGameManagerFromCode(int32_t classID)
{
    Object* object = Object::Produce(classID, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    // A class that can be produced but is no manager is deleted again here, so the caller never
    // owns a stray object.
    if (!object->IsDerivedFrom(kGameManagerClassID))
    {
        DeleteObject(object);
        return nullptr;
    }
    // Reset runs before Awake, so the manager wakes with its reset state. This path wakes with
    // kDefaultAwake, while queued managers are woken with kDidLoadFromDisk.
    object->Reset();
    object->Awake(kDefaultAwake);
    object->SetName(Object::GetClassNameByID(classID));
    return static_cast<GameManager*>(object);
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    ManagerFileList list;
    LoadManagerObjectsInFile(path, list);
    ManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int32_t classID = table.classIDs[slot];
        if (classID == -1)
        {
            SetManagerPtrByIndex(slot, nullptr);
            continue;
        }
        Object* loaded = FindManagerInFileList(list, classID);
        GameManager* manager = AsManagerOfClass(loaded, classID);
        // Creation from code happens only when the file gave no object. An object that loaded but
        // failed the class test leaves the slot null, and validation then decides.
        if (loaded == nullptr)
        {
            manager = CreateGameManagerFromCode(classID);
            PrintConsole("Loading manager failed, creating from code %d\n", classID);
        }
        SetManagerPtrByIndex(slot, manager);
    }
    // Validation also rewrites the table from the objects in memory, so the slots filled above are
    // not final until it returns.
    std::string problems = ValidateManagerTable();
    // Returns before the identifier ranges are reserved, so a failed load reserves nothing.
    if (!problems.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReserveInstanceIDRanges();
    return std::string();
}

std::string ValidateManagerTable()
{
    std::vector<Object*> loaded;
    Object::FindObjectsOfType(kGameManagerClassID, &loaded, false);
    ManagerTable& table = GetManagerTable();
    std::string text;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const int32_t classID = table.classIDs[slot];
        if (classID == -1)
        {
            SetManagerPtrByIndex(slot, nullptr);
            continue;
        }
        Object* only = nullptr;
        int count = 0;
        for (Object* object : loaded)
        {
            // Instances of derived classes count too, unlike in PlayerLoadGlobalManagersCheck,
            // which groups by exact class.
            if (object->IsDerivedFrom(classID))
            {
                only = object;
                ++count;
            }
        }
        // The slot is filled only when the match is unique. With two time managers loaded, count
        // is 2 and the slot becomes null, whatever it held before.
        SetManagerPtrByIndex(slot, count == 1 ? static_cast<GameManager*>(only) : nullptr);
        // Slots from kGlobalManagerCount up hold managers that may rightly be absent before a
        // scene is loaded. They are refilled or emptied like the others but never reported.
        if (slot >= kGlobalManagerCount || count == 1)
            continue;
        text += count == 0 ? " Missing " : " Too many instances of ";
        text += GetManagerClassName(slot);
    }
    return text;
}

void PlayerLoadGlobalManagersCheck(LoadAwakeQueue& queue)
{
    // The queue's first group holds the managers.
    queue.AwakeBucket(0, kDidLoadFromDisk);
    // The group is emptied once its managers are awake, so a later pass over the queue does not
    // find them there again.
    queue.ClearBucket(0);

    std::vector<Object*> loaded;
    Object::FindObjectsOfType(kGameManagerClassID, &loaded, false);
    // The set is ordered by address, so its first element is the duplicate with the lowest
    // address.
    std::map<int32_t, std::set<Object*>> byClass;
    for (Object* object : loaded)
        byClass[object->GetClassID()].insert(object);

    ManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const int32_t classID = table.classIDs[slot];
        if (classID == -1)
        {
            SetManagerPtrByIndex(slot, nullptr);
            continue;
        }
        std::map<int32_t, std::set<Object*>>::const_iterator found = byClass.find(classID);
        if (found == byClass.end() || found->second.empty())
        {
            // Unlike the full load, this creates per-scene managers as well, and without a console
            // message. The slot becomes null if the class cannot be produced.
            SetManagerPtrByIndex(slot, CreateGameManagerFromCode(classID));
            continue;
        }
        if (found->second.size() > 1)
            ErrorString(FormatString("Multiple managers are loaded of type: %s", GetManagerClassName(slot)));
        SetManagerPtrByIndex(slot, static_cast<GameManager*>(*found->second.begin()));
    }
}

void CollectLevelGameManagers(dynamic_array<int32_t>& instanceIDs)
{
    // Appends to the caller's array without clearing it. A manager held by two slots is listed
    // twice.
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        GameManager* manager = GetManagerByIndex(slot);
        if (manager && manager->IsDerivedFrom(kLevelGameManagerClassID))
            instanceIDs.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelGameManagers()
{
    dynamic_array<int32_t> instanceIDs(MemoryLabel::TempAlloc);
    // Identifiers are gathered before anything is deleted, so the loop below does not depend on
    // the table while managers disappear from it.
    CollectLevelGameManagers(instanceIDs);
    InstanceIDMap* map = GetInstanceIDMap();
    for (int32_t instanceID : instanceIDs)
    {
        // Looked up without loading; a manager in two slots is destroyed once.
        Object* object = map ? FindObjectInInstanceIDMap(map, instanceID) : nullptr;
        if (object)
            DeleteObject(object);
    }
}
