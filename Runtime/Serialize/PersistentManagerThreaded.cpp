// PersistentManager: reading lists and whole files on the loading thread, and handing the read
// objects to the main thread through the integration queue or an awake queue.
#include <algorithm>
#include <chrono>
#include <climits>

#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/IntegrationQueue.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"

// Reads objects on the loading thread into m_LoadingTable and later hands them to the main thread.
// The two threaded loaders hold the file lock throughout, skip identifiers that are zero or whose
// read has started, and create, read and complete one entry at a time, discarding those whose read
// fails. Entries leave the table one by one through IntegrateThreadedObject, driven by a queue of
// identifiers and a time budget, or in bulk into a LoadAwakeQueue. m_LoadingLock guards the table;
// where both locks are needed, the file lock is taken first.
void PersistentManager::ClearAlreadyLoadedIDs(int32_t* instanceIDs, int32_t count)
{
    if (count <= 0)
        return;
    {
        Mutex::AutoLock lock(m_LoadingLock);
        dynamic_array<int32_t> loading(MemoryLabel::TempAlloc);
        loading.reserve(m_LoadingTable.size());
        for (LoadingTable::const_iterator it = m_LoadingTable.begin(); it != m_LoadingTable.end(); ++it)
            loading.push_back(it->first);
        std::sort(loading.begin(), loading.end());
        for (int32_t i = 0; i < count; ++i)
            if (std::binary_search(loading.begin(), loading.end(), instanceIDs[i]))
                instanceIDs[i] = 0;
    }
    // Must follow the table check: integration moves an object from the table to the registry
    // under one hold of the lock, so in this order one of the two checks sees it. In the reverse
    // order it could slip past both.
    ClearLoadedInstanceIDs(instanceIDs, count);
}

Object* PersistentManager::GetOrProduceObjectForLoading(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The file lock comes first, as everywhere; the reading thread holds it already.
    Mutex::AutoLock fileLock(m_FileLock);
    // Held across both lookups and the creation, so integration cannot move the object between
    // them and lead to a second one for the same identifier.
    Mutex::AutoLock loadingLock(m_LoadingLock);
    if (Object* loaded = FindObjectFromInstanceIDThreadSafe(instanceID))
        return loaded;
    if (Object* loading = FindLoadingObject(instanceID))
        return loading;
    LoadingLocation location;
    return FindOrProduceLoadingEntry(instanceID, false, location);
}

void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress& progress)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    Mutex::AutoLock fileLock(m_FileLock);
    // ClearAlreadyLoadedIDs zeroes entries in place, so it works on a copy of the caller's
    // constant list.
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    ids.assign(instanceIDs, instanceIDs + count);
    ClearAlreadyLoadedIDs(ids.data(), count);
    for (int32_t i = 0; i < count; ++i)
    {
        progress.Step();
        const int32_t instanceID = ids[i];
        if (instanceID == 0)
            continue;
        // A repeated identifier is read once.
        if (IsReadStarted(instanceID))
            continue;
        LoadingLocation location;
        Object* object = FindOrProduceLoadingEntry(instanceID, true, location);
        if (object == nullptr)
            continue;
        location.file->Retain();
        const bool read = ReadEntryData(*location.file, location.fileIndex, location.localID, *object, true);
        location.file->Release();
        if (!read)
        {
            DiscardRefusedObject(instanceID, location.fileIndex, location.localID);
            continue;
        }
        CompleteReadEntry(instanceID);
        progress.ObjectRead(object);
    }
    ReadPendingObjects();
}

// Returns true when the file cannot be opened and false otherwise, even if some of its objects
// were not loaded. A caller's instanceIDs array is filled in along the way.
bool PersistentManager::LoadFileCompletelyThreaded(const std::string& path, int64_t* localIDs, int32_t* instanceIDs,
                                                   int32_t count, bool preallocateIDs, LoadProgress& progress)
{
    Mutex::AutoLock fileLock(m_FileLock);
    const int32_t index = FileIndexForPath(path, true);
    if (index < 0)
        return true;
    FileSlot* slot = GetSerializedFile(index);
    if (slot == nullptr || slot->file == nullptr)
        return true;
    SerializedFile* file = slot->file;
    // Paired with the Release at the end; an early return added in between would leak this
    // reference.
    file->Retain();

    dynamic_array<int64_t> ownLocalIDs(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> ownInstanceIDs(MemoryLabel::TempAlloc);
    // A count of -1 asks for the whole file: the caller's arrays are ignored, and the progress
    // total grows by the number of objects found here.
    if (count == -1)
    {
        GetLocalIDsInFile(path, ownLocalIDs);
        count = int32_t(ownLocalIDs.size());
        progress.total += float(count);
        ownInstanceIDs.resize_initialized(uint64_t(count), 0);
        localIDs = ownLocalIDs.data();
        instanceIDs = ownInstanceIDs.data();
    }
    if (count < 0 || localIDs == nullptr || instanceIDs == nullptr)
        count = 0;

    // A range is only possible when every local identifier lands inside 32-bit identifiers.
    bool useRange = preallocateIDs;
    if (useRange)
    {
        int64_t largest = 0;
        bool fits = true;
        for (int32_t i = 0; i < count; ++i)
        {
            fits = fits && localIDs[i] >= 0;
            largest = std::max(largest, localIDs[i]);
        }
        // Stored identifiers are any 64-bit value: the test halves the room left instead of
        // doubling the identifier, which overflows from 2^62 on.
        const int64_t first = int64_t(m_Remapper->GetHighestID()) + 2;
        // With a highest identifier of 1000, first is 1002 and the room left is (2147483647 -
        // 1002) / 2 = 1073741322. That local identifier still fits, ending at 2147483646; one more
        // falls back to mapping one by one.
        if (!fits || first > INT_MAX || largest > (INT_MAX - first) / 2)
        {
            WarningString(FormatString("The local identifiers of '%s' do not fit a preallocated identifier range; "
                                       "its objects are mapped one by one",
                                       path.c_str()));
            useRange = false;
        }
        else
        {
            // Highest 1000 and local identifiers 1, 4 and 7 give first 1002, last 1016 and
            // instance identifiers 1004, 1010 and 1016. Raising the highest to 1016 makes a later
            // range start at 1018.
            const int32_t last = int32_t(first + 2 * largest);
            m_Remapper->SetHighestID(last);
            m_Remapper->SetPreallocatedRange(int32_t(first), last, index);
            for (int32_t i = 0; i < count; ++i)
                instanceIDs[i] = int32_t(first + 2 * localIDs[i]);
        }
    }
    if (!useRange)
    {
        int32_t unmapped = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(index, localIDs[i]);
            unmapped += instanceIDs[i] == 0;
        }
        // Counted before ClearAlreadyLoadedIDs, which also writes zeros, but for objects that are
        // already loaded or loading.
        if (unmapped != 0)
            ErrorString(FormatString("%d objects of '%s' are not loaded: no instance identifier is left for them",
                                     unmapped, path.c_str()));
        ClearAlreadyLoadedIDs(instanceIDs, count);
    }

    const int32_t previousActive = m_ActiveReadFile;
    m_ActiveReadFile = index;
    for (int32_t i = 0; i < count; ++i)
    {
        progress.Step();
        const int32_t instanceID = instanceIDs[i];
        if (instanceID == 0)
            continue;
        if (IsReadStarted(instanceID))
            continue;
        // Local identifiers stay 64-bit all the way to the read.
        Object* object = FindOrProduceLoadingEntry(*file, index, localIDs[i], instanceID, true);
        if (object == nullptr)
            continue;
        if (!ReadEntryData(*file, index, localIDs[i], *object, !useRange))
        {
            DiscardRefusedObject(instanceID, index, localIDs[i]);
            continue;
        }
        CompleteReadEntry(instanceID);
        progress.ObjectRead(object);
    }
    m_ActiveReadFile = previousActive;
    // The preallocated range stays set until the pending objects are read, while the active file
    // is already back to its previous value.
    ReadPendingObjects();
    if (useRange)
        m_Remapper->ClearPreallocatedRange();
    file->Release();
    return false;
}

void PersistentManager::MoveObjectsToAwakeQueue(const int32_t* instanceIDs, int32_t count, LoadAwakeQueue& queue)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    Mutex::AutoLock lock(m_LoadingLock);
    queue.Reserve(uint64_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        if (instanceIDs[i] <= 0)
            continue;
        LoadingTable::iterator found = m_LoadingTable.find(instanceIDs[i]);
        if (found == m_LoadingTable.end())
            continue;
        if (found->second.object)
            queue.Add(found->second.object);
        // The entry goes even when it holds no object, so an identifier repeated in the list finds
        // nothing the second time.
        m_LoadingTable.erase(found);
    }
}

// Only identifiers are queued; the objects stay in the table until IntegrateThreadedObject removes
// them.
void PersistentManager::QueueObjectsForIntegration(IntegrationQueue& queue)
{
    Mutex::AutoLock lock(m_LoadingLock);
    for (LoadingTable::const_iterator it = m_LoadingTable.begin(); it != m_LoadingTable.end(); ++it)
        queue.Write(it->first);
}

// The caller must hold m_LoadingLock.
Object* PersistentManager::FindLoadingObjectLocked(int32_t instanceID) const
{
    LoadingTable::const_iterator found = instanceID > 0 ? m_LoadingTable.find(instanceID) : m_LoadingTable.end();
    return found == m_LoadingTable.end() ? nullptr : found->second.object;
}

// Entered with m_LoadingLock held and left with it released on every path, so the caller has to
// lock again before touching the table.
Object* PersistentManager::IntegrateThreadedObject(int32_t instanceID)
{
    LoadingTable::iterator found = instanceID > 0 ? m_LoadingTable.find(instanceID) : m_LoadingTable.end();
    if (found == m_LoadingTable.end() || !found->second.readComplete)
    {
        m_LoadingLock.Unlock();
        return nullptr;
    }
    Object* object = found->second.object;
    // Erasing and registering share one hold of the lock, so GetOrProduceObjectForLoading finds
    // the object in one place or the other. The pointer is copied first because erasing
    // invalidates the iterator.
    m_LoadingTable.erase(found);
    if (object)
        RegisterObject(object);
    m_LoadingLock.Unlock();
    // Woken without any manager lock, so its wake code may load further objects.
    if (object)
        AwakeLoadedObject(*object, kDidLoadFromDisk);
    return object;
}

namespace
{
// Objects ahead of the one being integrated whose memory is fetched meanwhile: enough to cover a
// miss to memory at the integration's pace.
const uint32_t kIntegrationPrefetchDistance = 8;
} // namespace

// Returns true only if the queue is empty on entry. A step that drains it still returns false, and
// the next call reports the end.
bool IntegrateQueuedObjects(PersistentManager& manager, IntegrationQueue& queue, float timeBudgetMs)
{
    if (queue.IsEmpty())
        return true;
    if (!manager.TryLockLoading())
        return false;
    // Every queued identifier may be registered in this step.
    if (InstanceIDMap* map = GetInstanceIDMap())
    {
        LockObjectCreation();
        ReserveInstanceIDMap(map, size_t(queue.GetUsedBytes() / IntegrationQueue::kValueSize));
        UnlockObjectCreation();
    }
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    const std::chrono::duration<double, std::milli> budget(timeBudgetMs);
    // Checked before each object, so a slow one can overrun the budget, and a budget of zero
    // integrates nothing.
    while (Clock::now() - start < budget)
    {
        int32_t instanceID = 0;
        if (!queue.Read(instanceID))
            break;
        // What integrating an object a few places on will touch, its object and its registry
        // bucket, is fetched now, so that those misses overlap instead of each one waiting behind
        // the locks taken for the object before it.
        int32_t upcoming = 0;
        if (queue.Peek(kIntegrationPrefetchDistance, upcoming))
            if (Object* object = manager.FindLoadingObjectLocked(upcoming))
            {
                __builtin_prefetch(object, 1);
                if (const InstanceIDMap* map = GetInstanceIDMap())
                    __builtin_prefetch(InstanceIDMapHomeBucket(map, upcoming), 1);
            }
        manager.IntegrateThreadedObject(instanceID);
        // IntegrateThreadedObject released the lock. If another thread has it now, the step ends
        // without unlocking, and the remaining identifiers wait in the queue.
        if (!manager.TryLockLoading())
            return false;
    }
    manager.UnlockLoading();
    return false;
}
