// LoadAwakeQueue: bucket choice, registration under one lock, and the wake orders.
#include "Runtime/Serialize/LoadAwakeQueue.h"

#include <algorithm>

#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
// Sorts objects into nine buckets by class, registers them together and calls their Awake bucket
// by bucket. Add picks the bucket and copies the identifier; RegisterObjects must follow before
// any waking, because the wake methods look each object up by identifier and do not use the stored
// pointer. AwakeAll orders each bucket by identifier, while AwakeFromLoad keeps the added order
// except for script components. Two replaceable functions supply the script order and a reference
// pass that both of these run before the first wake.
enum
{
    kComponentClassID = 2,
    kGameManagerClassID = 9,
    kGameObjectClassID = 1,
    kRigidbody2DClassID = 50,
    kCollider2DClassID = 53,
    kRigidbodyClassID = 54,
    kAnimatorClassID = 95,
    kMonoBehaviourClassID = 114,
    kClass156 = 156,
    kCanvasClassID = 223,
};

// While this is null every script has order 0; while the one below is null the reference pass is
// skipped.
ScriptExecutionOrderFunction s_ScriptExecutionOrder = nullptr;
LoadedReferencesFunction s_LoadedReferences = nullptr;

bool LessInstanceID(const LoadAwakeQueue::Item& a, const LoadAwakeQueue::Item& b)
{
    return a.instanceID < b.instanceID;
}

void WakeItem(const LoadAwakeQueue::Item& item, int awakeMode)
{
    // An object destroyed since it was added is no longer found and is skipped.
    if (Object* object = PPtrToObject(item.instanceID))
        object->Awake(awakeMode);
}
}

// The order of the tests matters: a collider, canvas, animator or script may also derive from the
// component class and would otherwise land in bucket 5. Animators, scripts and canvases match by
// exact number only, so a class derived from one of them is placed by the later tests.
int GetLoadAwakeQueueBucket(int classID)
{
    if (classID == kAnimatorClassID)
        return 6;
    if (classID == kMonoBehaviourClassID)
        return 8;
    if (classID == kClass156)
        return 7;
    if (classID == kRigidbody2DClassID || classID == kRigidbodyClassID)
        return 2;
    if (Object::IsDerivedFromClassID(classID, kCollider2DClassID))
        return 3;
    if (classID == kGameObjectClassID)
        return 5;
    if (classID == kCanvasClassID)
        return 4;
    if (Object::IsDerivedFromClassID(classID, kComponentClassID))
        return 5;
    if (Object::IsDerivedFromClassID(classID, kGameManagerClassID))
        return 0;
    return 1;
}

LoadAwakeQueue::LoadAwakeQueue(MemoryLabel label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_label(label);
}

void LoadAwakeQueue::Reserve(uint64_t n)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.reserve(n);
}

void LoadAwakeQueue::Add(Object* object)
{
    Item item;
    item.object = object;
    // Copied now, so the identifier must be set before Add. A null object leaves an item with
    // identifier 0, which registration and waking pass over.
    item.instanceID = object ? object->GetInstanceID() : 0;
    // The class bits are written only at registration, so ask the object itself.
    item.classID = object ? object->GetClassIDVirtual() : 0;
    m_Buckets[GetLoadAwakeQueueBucket(item.classID)].push_back(item);
}

void LoadAwakeQueue::RegisterObjects()
{
    dynamic_array<Item> dropped(MemoryLabel::TempAlloc);
    uint64_t count = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        count += bucket.size();
    LockObjectCreation();
    if (g_InstanceIDMap)
        ReserveInstanceIDMap(g_InstanceIDMap, size_t(count));
    for (dynamic_array<Item>& bucket : m_Buckets)
        for (Item& item : bucket)
        {
            if (!item.object)
                continue;
            // A damaged file can read a second object under an identifier already in use. The
            // registry keeps the first, so the second would be lost unseen: free it instead.
            Object* registered = FindObjectInInstanceIDMap(g_InstanceIDMap, item.instanceID);
            // An object found under its own identifier is not a duplicate. Two new objects sharing
            // one identifier are caught as well, since the first is registered earlier in this
            // loop; the lower bucket wins.
            if (registered && registered != item.object)
            {
                DeleteObjectLocked(item.object);
                // Copied before the item is cleared, so the message can still give its class and
                // identifier.
                dropped.push_back(item);
                item.object = nullptr;
                // If the identifier stayed, the wake methods would find the object that kept it
                // and wake that one for this item.
                item.instanceID = 0;
                continue;
            }
            RegisterObjectUnlocked(item.object);
        }
    UnlockObjectCreation();
    // Reported after the lock is released, so formatting and logging do not lengthen the hold.
    for (const Item& item : dropped)
        ErrorString(FormatString("A loaded object of class %d was dropped: its identifier %d already "
                                 "belongs to another object",
                                 item.classID, item.instanceID));
}

void LoadAwakeQueue::AwakeAll()
{
    ResolveLoadedReferences();
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        AwakeBucket(bucket, kDidLoadFromDisk);
}

// Reorders the bucket in place. The reference pass is not run here, only in AwakeAll and
// AwakeFromLoad.
void LoadAwakeQueue::AwakeBucket(int bucketIndex, int awakeMode)
{
    dynamic_array<Item>& bucket = m_Buckets[bucketIndex];
    std::sort(bucket.begin(), bucket.end(), &LessInstanceID);
    for (const Item& item : bucket)
        WakeItem(item, awakeMode);
}

void LoadAwakeQueue::SortByExecutionOrder(dynamic_array<Item>& bucket)
{
    // One script component (an activation of a single object) has no order to look up.
    if (bucket.size() < 2)
        return;
    struct Keyed
    {
        int order;
        Item item;
    };
    // The order is looked up once per item instead of in every comparison. Identifiers 10, 12, 14
    // and 8 with orders 0, -100, 0 and 50 come out as 12, 14, 10, 8. An object that is gone gets
    // order 0 and is skipped at its wake.
    dynamic_array<Keyed> keyed(bucket.label());
    keyed.reserve(bucket.size());
    for (const Item& item : bucket)
        keyed.push_back(Keyed{GetScriptExecutionOrder(item.instanceID), item});
    // Ties go to the larger identifier first.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.item.instanceID > b.item.instanceID;
    });
    for (uint64_t i = 0; i < keyed.size(); ++i)
        bucket[i] = keyed[i].item;
}

void LoadAwakeQueue::AwakeFromLoad(int awakeMode, bool checkConsistency)
{
    ResolveLoadedReferences();
    for (int bucketIndex = 0; bucketIndex < kBucketCount; ++bucketIndex)
    {
        dynamic_array<Item>& bucket = m_Buckets[bucketIndex];
        if (bucketIndex == 8)
            SortByExecutionOrder(bucket);
        // The whole bucket is checked before any of it wakes, but objects in lower buckets are
        // already awake by then.
        if (checkConsistency)
        {
            for (const Item& item : bucket)
                if (Object* object = PPtrToObject(item.instanceID))
                    object->CheckConsistency();
        }
        for (const Item& item : bucket)
            WakeItem(item, awakeMode);
    }
}

void LoadAwakeQueue::ResolveLoadedReferences()
{
    if (!s_LoadedReferences)
        return;
    // Objects are found by identifier, so items that are not registered yet are passed over.
    for (const Item& item : m_Buckets[GetLoadAwakeQueueBucket(kMonoBehaviourClassID)])
        if (Object* object = PPtrToObject(item.instanceID))
            s_LoadedReferences(*object);
}

void LoadAwakeQueue::ClearBucket(int bucket)
{
    m_Buckets[bucket].clear();
}

void LoadAwakeQueue::Empty()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.resize_uninitialized(0);
}

void LoadAwakeQueue::Clear()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.clear();
}

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function)
{
    s_ScriptExecutionOrder = function;
}

void SetLoadedReferencesFunction(LoadedReferencesFunction function)
{
    s_LoadedReferences = function;
}

int GetScriptExecutionOrder(int32_t instanceID)
{
    Object* object = PPtrToObject(instanceID);
    if (object == nullptr || s_ScriptExecutionOrder == nullptr ||
        !Object::IsDerivedFromClassID(object->GetClassID(), kMonoBehaviourClassID))
        return 0;
    return s_ScriptExecutionOrder(*object);
}

// Uses the reference directly, with no lookup and no reference pass, so the caller must know that
// the object is alive.
void AwakeLoadedObject(Object& object, int awakeMode)
{
    object.Awake(awakeMode);
}
