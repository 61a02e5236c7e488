// Object: identifiers, registration, lookup, deletion, events and the script twin.
#include "Runtime/ObjectCore/Object.h"

#include <algorithm>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/ObjectMemoryPool.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/FixedBlockPool.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
// Run-time identifiers: the first allocation subtracts 2, so the first one is -12.
int32_t g_LowestInstanceID = -10;
// The deletion functions below do not consult this flag; code that wants to destroy at once asks
// IsImmediateDestroyDisallowed.
bool g_ImmediateDestroyDisallowed = false;
// Both service pointers may be null. Each use below tests for that and then does without the
// service, typically answering null or 0.
ObjectScriptingServices* g_ScriptingServices = nullptr;
ObjectPersistenceServices* g_PersistenceServices = nullptr;

// Lives for the whole process, so it is usable from the very first registration.
Mutex& ObjectCreationLock()
{
    // Allocated once and not freed, so objects torn down late at process exit can still take it.
    static Mutex* lock = VELTO_NEW(Mutex, MemoryLabel::BaseObject)();
    return *lock;
}

// The pool of event nodes, one node per block.
struct EventManager
{
    FixedBlockPool pool;
    EventManager() : pool(sizeof(EventEntry), 4096 * sizeof(EventEntry), MemoryLabel::PoolAlloc, 16, "EventManager") {}
};

// The pool exists from static set-up on; before that Get gives null, which the two functions below
// test for.
StaticSetupObject<EventManager> g_EventManager;
StaticSetupObjectRegistration<EventManager> gEventManagerRegistration(g_EventManager, MemoryLabel::Manager, 16, "", "",
                                                                     kStaticSetupCreateAtSetup, 0);

void SetupObjectRegistry(void*)
{
    CreateInstanceIDMap();
    CreateObjectRegistry();
}
// Undoes the set-up in reverse order.
void TeardownObjectRegistry(void*)
{
    DestroyObjectRegistry();
    DestroyInstanceIDMap();
}
StaticSetupRegistration g_ObjectRegistryRegistration(&SetupObjectRegistry, &TeardownObjectRegistry, 0, nullptr);

// Returns null before static set-up, in which case AddEventCallback drops the listener after the
// error is logged.
EventEntry* NewEventEntry()
{
    EventManager* manager = g_EventManager.Get();
    if (manager == nullptr)
    {
        ErrorString("Object events are used before the engine's static set-up ran");
        return nullptr;
    }
    return static_cast<EventEntry*>(manager->pool.Allocate());
}

// Without the manager there is no pool to take the node back, so the call does nothing.
void FreeEventEntry(EventEntry* entry)
{
    if (EventManager* manager = g_EventManager.Get())
        manager->pool.Deallocate(entry);
}

// The caller holds the creation lock and has set the identifier. It must not be -1 or -2, which
// the map reserves as its empty and deleted keys. If the identifier is taken, the new object stays
// unreachable by lookup.
void InsertIntoMap(Object* object)
{
    if (g_InstanceIDMap == nullptr)
    {
        ErrorString("An object is registered before the object registry exists");
        return;
    }
    // insert keeps an existing entry for the identifier
    g_InstanceIDMap->insert(std::make_pair(object->GetInstanceID(), object));
}
} // namespace

InstanceIDMap* g_InstanceIDMap = nullptr;

void CreateInstanceIDMap()
{
    if (g_InstanceIDMap)
        return;
    // The argument is an item count: 32768 items, which gives the 131072 buckets wanted at the
    // start.
    g_InstanceIDMap = VELTO_NEW(InstanceIDMap, MemoryLabel::BaseObject)(kInstanceIDMapInitialItems);
    // The library needs the empty key before the first insert and the deleted key before the first
    // erase.
    g_InstanceIDMap->set_empty_key(kInstanceIDMapEmptyKey);
    g_InstanceIDMap->set_deleted_key(kInstanceIDMapDeletedKey);
}

// Frees the map alone; objects still listed in it are not deleted.
void DestroyInstanceIDMap()
{
    if (!g_InstanceIDMap)
        return;
    VELTO_DELETE(g_InstanceIDMap, MemoryLabel::BaseObject);
    g_InstanceIDMap = nullptr;
}

void SetObjectScriptingServices(ObjectScriptingServices* services)
{
    g_ScriptingServices = services;
}

ObjectScriptingServices* GetObjectScriptingServices()
{
    return g_ScriptingServices;
}

void SetObjectPersistenceServices(ObjectPersistenceServices* services)
{
    g_PersistenceServices = services;
}

ObjectPersistenceServices* GetObjectPersistenceServices()
{
    return g_PersistenceServices;
}

// ---------------------------------------------------------------------------------------------
// Object

Object::Object(MemoryLabel label)
    : m_InstanceID(0), m_Bits(uint32_t(label) & kMemoryLabelMask), m_EventIndex(nullptr), m_ScriptingGCHandle(0),
      m_CachedScriptingObject(nullptr)
{
}

Object::~Object() {}
// From here to DidChangeSerializedData the base versions do nothing or give an empty answer, for
// classes that have nothing of their own to add.
void Object::CleanupOnDestroy() {}
void Object::Awake(int) {}
void Object::AwakeOnLoadingThread() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::SmartReset() {}
const char* Object::GetName() const { return ""; }
void Object::SetName(const char*) {}
bool Object::IsExcludedFromDependencyScan() const { return false; }
int Object::GetDataMemorySize() const { return 0; }
int Object::GetClassIDVirtual() const { return kClassID; }
bool Object::IsScriptingOwned() const { return false; }
void Object::Transfer(StreamWrite&) {}
void Object::Transfer(StreamRead&) {}
void Object::Transfer(RemapPPtr&) {}
void Object::Transfer(GenerateTypeTree&) {}
void Object::Transfer(StreamReadSwapped&) {}
void Object::Transfer(ConvertingRead&) {}
void Object::DidChangeSerializedData() {}

void Object::SetHideFlags(int flags)
{
    // Clears the old field before setting the new one, leaving the label, persistent and class
    // bits alone. Flags beyond the mask are dropped.
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((uint32_t(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::SetClassIDBits()
{
    // Eleven bits hold values up to 2047, enough for the 303 class identifiers.
    uint32_t classID = uint32_t(GetClassIDVirtual()) & 0x7FF;
    // A loaded object has its bits from its production on the loading thread, which may read
    // them while the main thread registers it: the same bits are not written again.
    const uint32_t bits = (m_Bits & ((1u << kClassIDShift) - 1)) | (classID << kClassIDShift);
    if (bits != m_Bits)
        m_Bits = bits;
}

// Sets, replaces or, with null, releases the script twin. Passing the twin already held changes
// nothing, so no second handle is made for it.
void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    if (object)
    {
        if (m_CachedScriptingObject == object)
            return;
        // a twin replaced by another gives up its handle
        if (m_ScriptingGCHandle && g_ScriptingServices)
            g_ScriptingServices->ScriptingGCHandleFree(m_ScriptingGCHandle);
        // Without scripting services the twin is still remembered, with handle 0, which the
        // release paths read as nothing to free.
        m_ScriptingGCHandle = g_ScriptingServices ? g_ScriptingServices->ScriptingGCHandleNew(object) : 0;
        m_CachedScriptingObject = object;
        return;
    }
    if (m_CachedScriptingObject == nullptr)
        return;
    if (g_ScriptingServices)
    {
        // The twin is told to forget this object while the handle is still held; afterwards
        // nothing here refers to the twin.
        g_ScriptingServices->SetCachedNativePointer(m_CachedScriptingObject, nullptr);
        if (m_ScriptingGCHandle)
            g_ScriptingServices->ScriptingGCHandleFree(m_ScriptingGCHandle);
    }
    m_ScriptingGCHandle = 0;
    m_CachedScriptingObject = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Events

void Object::AddEventCallback(ObjectEventCallback callback, void* userData)
{
    EventEntry* entry = NewEventEntry();
    if (entry == nullptr)
        return;
    entry->userData = userData;
    entry->callback = callback;
    // New listeners go to the front, so the latest one added is called first. Duplicates are not
    // checked for: a pair added twice is called twice and must be removed twice.
    entry->next = m_EventIndex;
    m_EventIndex = entry;
}

void Object::RemoveEventCallback(ObjectEventCallback callback, void* userData)
{
    // Walks the links instead of the nodes, so that removing the first node needs no special case:
    // link then points at m_EventIndex itself.
    for (EventEntry** link = &m_EventIndex; *link; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            FreeEventEntry(entry);
            return;
        }
    }
}

bool Object::HasEventCallback(ObjectEventCallback callback, void* userData) const
{
    for (const EventEntry* entry = m_EventIndex; entry; entry = entry->next)
        if (entry->callback == callback && entry->userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int eventKind)
{
    // The successor is read first so that a callback may remove its own node.
    EventEntry* entry = m_EventIndex;
    // A listener added by a callback goes in front of the list and is not called in this pass. A
    // callback must not remove the node after its own, since that address is already held in next.
    while (entry)
    {
        EventEntry* next = entry->next;
        entry->callback(entry->userData, this, eventKind);
        entry = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Registration

Object* Object::AllocateInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectCreationLock());
    // Identifiers run -12, -14, -16 and so on. They stay negative and so apart from the positive
    // ones that LoadPersistentObject accepts.
    g_LowestInstanceID -= 2;
    object->m_InstanceID = g_LowestInstanceID;
    // Done before the insert, so an object found through the map already has its class bits.
    object->SetClassIDBits();
    InsertIntoMap(object);
    return object;
}

// Next run-time identifier for a caller that holds the lock.
int32_t AllocateInstanceIDUnlocked()
{
    g_LowestInstanceID -= 2;
    return g_LowestInstanceID;
}

void RegisterObject(Object* object)
{
    Mutex::AutoLock lock(ObjectCreationLock());
    RegisterObjectUnlocked(object);
}

// For callers that hold the creation lock. The identifier must be set already, as it becomes the
// map key.
void RegisterObjectUnlocked(Object* object)
{
    object->SetClassIDBits();
    InsertIntoMap(object);
}

void PushInstanceIDCounter()
{
    Mutex::AutoLock lock(ObjectCreationLock());
    // Moves the counter down once: from -12 it jumps to -10000, and the next object gets -10002.
    // At -10000 or below it stays, so a repeated call has no effect.
    if (g_LowestInstanceID >= -9999)
        g_LowestInstanceID = -10000;
}

int32_t GetInstanceIDCounterForTests()
{
    return g_LowestInstanceID;
}

void SetInstanceIDCounterForTests(int32_t value)
{
    g_LowestInstanceID = value;
}

// Pair it with UnlockObjectCreation, and in between use the unlocked variants such as
// RegisterObjectUnlocked and DeleteObjectLocked, which do not take the lock themselves.
void LockObjectCreation()
{
    ObjectCreationLock().Lock();
}

void UnlockObjectCreation()
{
    ObjectCreationLock().Unlock();
}

// ---------------------------------------------------------------------------------------------
// Lookup

Object* LoadPersistentObject(int32_t instanceID)
{
    // Run-time identifiers are negative and have no stored data to load, so they are turned away
    // before the service is asked.
    if (instanceID <= 0 || g_PersistenceServices == nullptr)
        return nullptr;
    return g_PersistenceServices->ReadObject(instanceID);
}

Object* PPtrToObject(int32_t instanceID)
{
    return DereferenceInstanceID(instanceID);
}

Object* FindObjectFromInstanceIDThreadSafe(int32_t instanceID)
{
    if (instanceID == 0 || g_InstanceIDMap == nullptr)
        return nullptr;
    // A thread other than the main one needs the lock, because an insert going on at the same time
    // may be rehashing the map.
    Mutex::AutoLock lock(ObjectCreationLock());
    return FindObjectInInstanceIDMap(g_InstanceIDMap, instanceID);
}

// True for an object in memory and also for one that could be loaded; the check itself loads
// nothing.
bool IsObjectAvailable(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    if (g_InstanceIDMap && FindObjectInInstanceIDMap(g_InstanceIDMap, instanceID))
        return true;
    return g_PersistenceServices ? g_PersistenceServices->IsInstanceIDLoadable(instanceID) : false;
}

// Leaves the identifiers still to be loaded, in place: with 7 loaded, {5, 7, 9} becomes {5, 0, 9}.
// The lock is taken once for the whole list.
void ClearLoadedInstanceIDs(int32_t* instanceIDs, int count)
{
    if (g_InstanceIDMap == nullptr)
        return;
    Mutex::AutoLock lock(ObjectCreationLock());
    for (int i = 0; i < count; ++i)
        if (g_InstanceIDMap->find(instanceIDs[i]) != g_InstanceIDMap->end())
            instanceIDs[i] = 0;
}

int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t localIdentifier)
{
    if (g_PersistenceServices == nullptr)
        return 0;
    return g_PersistenceServices->LocalIdentifierToInstanceID(fileID, localIdentifier);
}

void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& localIdentifier)
{
    // Set first, so that the caller reads zeros when there is no identifier or no persistence
    // service.
    fileID = 0;
    localIdentifier = 0;
    if (instanceID == 0 || g_PersistenceServices == nullptr)
        return;
    g_PersistenceServices->InstanceIDToLocalIdentifier(instanceID, fileID, localIdentifier);
}

// The loading thread goes through the persistence service, which may produce an object that is not
// in memory yet; the main thread uses the ordinary dereference.
Object* ResolveReference(int32_t instanceID, bool loadingThread)
{
    if (!loadingThread)
        return PPtrToObject(instanceID);
    if (instanceID == 0 || g_PersistenceServices == nullptr)
        return nullptr;
    return g_PersistenceServices->GetOrProduceObjectForLoading(instanceID);
}

int GetLoadedObjectCount()
{
    return g_InstanceIDMap ? int(g_InstanceIDMap->size()) : 0;
}

// ---------------------------------------------------------------------------------------------
// Deletion

void PrepareObjectForDelete(Object* object)
{
    // Listeners hear of the deletion while the object can still be found.
    if (object->m_EventIndex)
    {
        object->InvokeEvent(kWillDestroyEvent);
        // The head is read again after the event, because a callback may have added or removed
        // listeners. The list is detached before its nodes go back to the pool.
        EventEntry* entry = object->m_EventIndex;
        object->m_EventIndex = nullptr;
        while (entry)
        {
            EventEntry* next = entry->next;
            FreeEventEntry(entry);
            entry = next;
        }
    }
    // Unreachable by identifier from here on.
    if (g_InstanceIDMap && object->m_InstanceID != 0)
    {
        InstanceIDMap::iterator found = g_InstanceIDMap->find(object->m_InstanceID);
        // The entry may belong to another object, since registration keeps the first holder of an
        // identifier. That object must stay findable.
        if (found != g_InstanceIDMap->end() && found->second == object)
            g_InstanceIDMap->erase(found);
    }
    // The class's own clean-up, while its members still hold what it owns.
    object->CleanupOnDestroy();
    // From here on the dying object answers identifier 0.
    object->m_InstanceID = 0;
    // The script object forgets the native one.
    if (object->m_CachedScriptingObject)
    {
        // Done while the twin is still known; the call after it drops the pointer.
        if (g_ScriptingServices)
            g_ScriptingServices->SetManagedInstanceID(object->m_CachedScriptingObject, 0);
        object->SetCachedScriptingObject(nullptr);
    }
}

void FreeObjectMemory(Object* object)
{
    // The label and the class must be read before the destructor runs.
    MemoryLabel label = object->GetMemoryLabel();
    // A null pool means the class has none. Even with one, the object may have come from the
    // general allocator; Deallocate then returns false and the memory is freed by label.
    ObjectMemoryPool* pool = GetClassMemoryPool(object->GetClassIDVirtual());
    // An explicit destructor call, since delete would also release the memory, which the next step
    // returns to its real source.
    object->~Object();
    // Back to the pool or the allocator it came from.
    if (pool == nullptr || !pool->Deallocate(object))
        FreeWithLabel(object, label);
}

// The caller holds the creation lock, so listeners and CleanupOnDestroy run under it too.
void DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    PrepareObjectForDelete(object);
    FreeObjectMemory(object);
}

void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    // Comes before the deletion, which resets the identifier to 0, and before the creation lock is
    // taken.
    if (object->IsPersistent() && g_PersistenceServices)
        g_PersistenceServices->UnpersistObject(object->GetInstanceID(), 1);
    Mutex::AutoLock lock(ObjectCreationLock());
    DeleteObjectLocked(object);
}

void DeleteObjectFromInstanceID(int32_t instanceID)
{
    // Runs even when the object is not loaded, as the identifier may be known to persistence
    // alone.
    if (g_PersistenceServices)
        g_PersistenceServices->UnpersistObject(instanceID, 0);
    if (g_InstanceIDMap == nullptr)
        return;
    Mutex::AutoLock lock(ObjectCreationLock());
    // Looked up under the same lock as the deletion, so no other holder of the lock can delete the
    // object in between.
    Object* object = FindObjectInInstanceIDMap(g_InstanceIDMap, instanceID);
    if (object)
        DeleteObjectLocked(object);
}

// ---------------------------------------------------------------------------------------------
// The immediate-destroy guard

void SetImmediateDestroyDisallowed(bool disallowed)
{
    // A plain flag without nesting: the last call decides, so one false ends the ban however many
    // times true was set.
    g_ImmediateDestroyDisallowed = disallowed;
}

bool IsImmediateDestroyDisallowed()
{
    return g_ImmediateDestroyDisallowed;
}
