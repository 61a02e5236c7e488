// ResourceManager: the stored container (version 1), the path lookup, dependency preloading and
// the loading contract of script code.
#include "Runtime/Player/Loading/ResourceManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// Compared in CollectDependencies with the class stored in the file, so a script is recognised
// before it is loaded.
const int kMonoScriptClassID = 115;

// Only A-Z fold; every other byte stays as it is.
EngineString ToLowerAscii(const char* path)
{
    // Works on a copy, byte by byte. The bytes of a multi-byte character fall outside A-Z, so
    // "PREFABS/É" becomes "prefabs/É" with its accent bytes intact.
    EngineString lower(path);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

bool KeyLess(const ResourceContainerEntry& a, const ResourceContainerEntry& b)
{
    // Byte-wise over the common length; a prefix sorts first.
    return a.first < b.first;
}

bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    // Signed order, so records for -20, -4 and 8 stand in that sequence. The binary searches in
    // SetDependencies and CollectDependencies rely on it.
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

Object* Resolve(int32_t instanceID)
{
    return DereferenceInstanceID(instanceID);
}

// The entries under the path, in order, with their dependencies loaded; visit answers true to stop.
template<class Visit>
void WalkLoadedEntries(const char* path, Visit visit)
{
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr)
        return;
    ResourceManager::range entries = manager->GetPathRange(path);
    for (ResourceManager::iterator entry = entries.first; entry != entries.second; ++entry)
    {
        // The first Resolve loads the entry's object. An entry whose object cannot be had is
        // skipped before its dependencies are touched, and the walk goes on with the next one.
        const int32_t instanceID = entry->second.GetInstanceID();
        if (Resolve(instanceID) == nullptr)
            continue;
        manager->PreloadDependencies(instanceID);
        // Looked up again by identifier rather than kept as a pointer, because preloading can run
        // script code and the object may be gone afterwards.
        Object* object = Resolve(instanceID);
        if (object != nullptr && visit(*object))
            return;
    }
}
} // namespace

VELTO_IMPLEMENT_CLASS(ResourceManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(ResourceManager)

ResourceManager::ResourceManager(MemoryLabel label) : GlobalGameManager(label) {}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    transfer.SetVersion(1);
    if (transfer.IsReading())
    {
        // Reading into a manager that already holds entries must replace them, so both lists start
        // empty. The sort after the read then makes them searchable.
        m_Container.clear();
        m_DependentAssets.clear();
    }
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortAfterRead();
}

void ResourceManager::SortAfterRead()
{
    // A stored map is in key order already; a file that is not must still be searchable.
    std::stable_sort(m_Container.begin(), m_Container.end(), &KeyLess);
    // Both sorts are stable: entries under one path keep their stored order, which decides which
    // object a load by path returns first.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), &DependencyLess);
}

ResourceManager::range ResourceManager::GetPathRange(const char* path) const
{
    // Only the key is filled in, since KeyLess looks at nothing else. The result is an empty range
    // when no key is equal; "prefabs/bal" does not match "prefabs/ball".
    ResourceContainerEntry key;
    key.first = ToLowerAscii(path);
    return std::equal_range(m_Container.begin(), m_Container.end(), key, &KeyLess);
}

void ResourceManager::AddResource(const EngineString& path, PPtr<Object> object)
{
    ResourceContainerEntry entry;
    entry.first = path;
    entry.second = object;
    // upper_bound places the entry behind its equals: adding b, a(9), a(3) gives a(9), a(3), b.
    // The path is not folded here but lookups are, so callers must pass lower case.
    m_Container.insert(std::upper_bound(m_Container.begin(), m_Container.end(), entry, &KeyLess), entry);
}

void ResourceManager::SetDependencies(PPtr<Object> object, const std::vector<PPtr<Object>>& dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = object;
    record.m_Dependencies = dependencies;
    // lower_bound gives either the object's present record, which is overwritten, or the place
    // where a new one keeps the order. An object therefore has at most one record.
    auto at = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), record, &DependencyLess);
    if (at != m_DependentAssets.end() && at->m_Object == object)
        *at = record;
    else
        m_DependentAssets.insert(at, record);
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::set<int32_t> visited;
    CollectDependencies(instanceID, visited, true);
    // The second walk needs an empty set; with the first walk's marks left in, it would return at
    // the starting object and load nothing but scripts.
    visited.clear();
    CollectDependencies(instanceID, visited, false);
}

void ResourceManager::CollectDependencies(int32_t instanceID, std::set<int32_t>& visited, bool scriptsOnly)
{
    if (visited.count(instanceID) != 0)
        return;
    ResourceManager_Dependency key;
    key.m_Object.SetInstanceID(instanceID);
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, &DependencyLess);
    // lower_bound stops at the next larger identifier when there is no exact record, hence the
    // comparison. An object without a record ends this branch of the walk.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return;
    // Marked before its dependencies are walked, so a cycle such as A to B to A comes back to a
    // marked object and ends.
    visited.insert(instanceID);
    PersistentManager* persistent = GetPersistentManagerPtr();
    // The records may move while loading runs script code; walk a copy.
    const std::vector<PPtr<Object>> dependencies = found->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const int32_t id = dependency.GetInstanceID();
        // In the scripts pass other objects are passed over unloaded, yet the recursion below
        // still enters them, because a script may be reachable only through them.
        if (!scriptsOnly || (persistent != nullptr && persistent->GetSerializedClassID(id) == kMonoScriptClassID))
            Resolve(id);
        CollectDependencies(id, visited, scriptsOnly);
    }
}

ResourceManager& GetResourceManager()
{
    return *GetResourceManagerPtr();
}

ResourceManager* GetResourceManagerPtr()
{
    // The cast is unchecked: whatever is put in this slot must be a ResourceManager or null.
    return static_cast<ResourceManager*>(GetManagerByIndexPtr(kResourceManagerSlot));
}

ScriptingObjectPtr ResourcesLoad(const char* path, ScriptingObjectPtr systemType)
{
    // Comes before the class lookup and the walk, so a null type loads nothing.
    ScriptingNullCheck(systemType);
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(systemType);
    ScriptingObjectPtr result = nullptr;
    WalkLoadedEntries(path, [&](Object& object) {
        ScriptingObjectPtr wrapper = GetScriptingObject(&object);
        // Answering false moves on to the next entry under the path; an object without a wrapper
        // does not end the search.
        if (wrapper == nullptr)
            return false;
        if (ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
        {
            result = wrapper;
            return true;
        }
        if (object.IsDerivedFrom<GameObject>())
            result = GetComponentFastPath(static_cast<GameObject&>(object), systemType);
        // A game object lacking the component leaves the result null, so later entries still get
        // their turn.
        return result != nullptr;
    });
    return result;
}

Object* ResourcesLoadNative(const char* path, int classID)
{
    Object* result = nullptr;
    WalkLoadedEntries(path, [&](Object& object) {
        // Tests the native class directly and creates no script wrapper, otherwise following the
        // same order: the object itself first, then its components.
        if (Object::IsDerivedFromClassID(object.GetClassID(), classID))
            result = &object;
        else if (object.IsDerivedFrom<GameObject>())
            result = static_cast<GameObject&>(object).FindComponentDerivedFrom(classID);
        return result != nullptr;
    });
    return result;
}

void RegisterClass_ResourceManager()
{
    Object::RegisterClassCallbacks(ResourceManager::kClassID, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
}
