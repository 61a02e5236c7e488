// ResourceManager: the project's resources container: lower-case resource paths to the objects
// stored under them, and for each such object the objects it depends on. Serves loading a
// resource by path from script code.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct ResourceContainerEntry
{
    EngineString first;
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// An ordered multimap held as a list of entries sorted by key (equal keys in stored order);
// stored as a "map".
struct ResourceContainer : std::vector<ResourceContainerEntry>
{
};

template<>
struct SerializeTraits<ResourceContainer> : ContainerSerializeTraits<ResourceContainer>
{
    static const char* GetTypeString(const void*) { return "map"; }
};

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(ResourceManager, 147, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    typedef ResourceContainer::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    explicit ResourceManager(MemoryLabel label);

    bool IsExcludedFromDependencyScan() const override { return true; }

    // The entries whose key equals the path after folding A-Z to a-z.
    range GetPathRange(const char* path) const;
    // Loads everything the object needs, directly or not: every script first, then the rest.
    // The object itself is not loaded here.
    void PreloadDependencies(int32_t instanceID);

    // Adds an entry after those already under the same key (the key is kept as given).
    void AddResource(const EngineString& path, PPtr<Object> object);
    // Adds or replaces the dependency record of an object and keeps the records sorted.
    void SetDependencies(PPtr<Object> object, const std::vector<PPtr<Object>>& dependencies);

    const ResourceContainer& GetContainer() const { return m_Container; }
    const std::vector<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

private:
    void CollectDependencies(int32_t instanceID, std::set<int32_t>& visited, bool scriptsOnly);
    void SortAfterRead();

    ResourceContainer m_Container;
    std::vector<ResourceManager_Dependency> m_DependentAssets;
};

// Slot 12 of the manager table; null before the global managers are loaded.
ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerPtr();

// Loading from script code: the first object under the path (A-Z folded) whose wrapper is of the
// class or derives from it, else a component of the class on a game object there; null when none.
// A null type raises the null-reference exception.
ScriptingObjectPtr ResourcesLoad(const char* path, ScriptingObjectPtr systemType);
// The same search by native class, for engine code.
Object* ResourcesLoadNative(const char* path, int classID);

void RegisterClass_ResourceManager();
