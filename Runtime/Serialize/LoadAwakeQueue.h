// LoadAwakeQueue: objects that arrive together, registered at once and woken in class order
// (managers, assets, bodies, colliders, canvases, game objects and components, animators, scripts).
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

class LoadAwakeQueue
{
public:
    enum { kBucketCount = 9 };

    struct Item
    {
        Object* object;
        int32_t instanceID; // 0 when the object pointer is null
        int32_t classID;
    };

    explicit LoadAwakeQueue(MemoryLabel label);

    // Room for n items in every bucket: how many land in which is not known beforehand.
    void Reserve(uint64_t n);
    void Add(Object* object);

    // Enters every item into the registry under one hold of the object-creation lock, so other
    // threads see the whole queue appear at once.
    void RegisterObjects();

    // Each bucket sorted by instance identifier, woken as loaded from a file.
    void AwakeAll();
    void AwakeBucket(int bucket, int awakeMode);
    // Buckets in added order, script components in their scripts' execution order.
    void AwakeFromLoad(int awakeMode, bool checkConsistency);

    void ClearBucket(int bucket);
    void Clear();
    // Empties every bucket and keeps its room, for a queue that is used again.
    void Empty();

    uint64_t GetBucketSize(int bucket) const { return m_Buckets[bucket].size(); }
    const Item& GetItem(int bucket, uint64_t index) const { return m_Buckets[bucket][index]; }

private:
    void SortByExecutionOrder(dynamic_array<Item>& bucket);
    void ResolveLoadedReferences();

    dynamic_array<Item> m_Buckets[kBucketCount];
};

int GetLoadAwakeQueueBucket(int classID);

// The script's execution order of a script component, 0 for anything else or when its script is
// gone. The scripting bridge supplies the reading of a behaviour's script.
typedef int (*ScriptExecutionOrderFunction)(Object& behaviour);
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function);
int GetScriptExecutionOrder(int32_t instanceID);

// Fills in what a script component's threaded read left to after the load (references to script
// components later in the file), for every script component of a queue before any of them wakes.
// The scripting bridge supplies it.
typedef void (*LoadedReferencesFunction)(Object& behaviour);
void SetLoadedReferencesFunction(LoadedReferencesFunction function);

// Wakes a single loaded object (the persistent manager's one-object paths).
void AwakeLoadedObject(Object& object, int awakeMode);
