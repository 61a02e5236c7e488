// AssetBundle: the table of contents of a bundle (local identifier 1 or 2 of its main file): the
// container of asset names, the preload table of what each asset needs, the main asset, the
// bundle's own name and the bundles it depends on. A bundle holds the web stream it came from or
// the cache lock of its cached folder, and releases either when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

class WebStream;
class CachedBundleLock;
struct ManagedObject;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleContainerEntry
{
    std::string first;
    AssetInfo second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// An ordered multimap held as a list sorted by key (byte order, equal keys in insertion order);
// stored as a "map".
struct AssetBundleContainer : std::vector<AssetBundleContainerEntry>
{
};

template<>
struct SerializeTraits<AssetBundleContainer> : ContainerSerializeTraits<AssetBundleContainer>
{
    static const char* GetTypeString(const void*) { return "map"; }
};

class AssetBundle : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(AssetBundle, 142, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit AssetBundle(MemoryLabel label);
    ~AssetBundle() override;

    bool IsExcludedFromDependencyScan() const override { return true; }

    // Container entries whose key is the name's lookup key (see GetPathRange): indices into
    // m_Container, in container order.
    typedef std::vector<uint32_t>::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;
    // The name in lower case with backslashes as '/'; a name without a folder reaches the first
    // key (in key order) whose file name (with the extension when the name has one) equals it.
    // Stored keys are compared in the same form (case-folded, backslashes as '/').
    range GetPathRange(const std::string& name) const;
    const AssetBundleContainerEntry& EntryAt(iterator at) const { return m_Container[*at]; }

    // Adds an entry after those already under the same key (writing tools and tests).
    void AddAsset(const std::string& key, const AssetInfo& info);
    // The container entries whose asset is the instance identifier, in container order.
    void FindEntriesOfAsset(int32_t instanceID, std::vector<uint32_t>& indices) const;

    // Streamed-scene bundles: every key's file name without extension, in key order.
    std::vector<std::string> GetLevelNames() const;

    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    std::vector<PPtr<Object>> m_PreloadTable;
    AssetBundleContainer m_Container;
    // One reference held.
    WebStream* m_SourceStream = nullptr;
    // Owned.
    CachedBundleLock* m_CacheRecord = nullptr;
    std::string m_AssetBundleName;
    std::vector<std::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;

    // Sets the stream, taking a reference.
    void SetSourceStream(WebStream* stream);

private:
    void AfterRead();
    void BuildLookup() const;

    // Lower-cased keys with their container index, sorted by key then index.
    struct LookupEntry
    {
        std::string key;
        uint32_t index;
    };
    struct NameForm
    {
        std::string name;
        uint32_t lookup;  // index into m_Lookup of the key's first entry
    };
    mutable bool m_LookupBuilt = false;
    mutable std::vector<LookupEntry> m_Lookup;
    mutable std::vector<uint32_t> m_LookupIndices;
    mutable std::vector<NameForm> m_WithExtension;
    mutable std::vector<NameForm> m_WithoutExtension;
    // (asset instance identifier, container index), sorted.
    mutable std::vector<std::pair<int32_t, uint32_t>> m_AssetIndex;
};

// Loading of assets by name. type is a script System.Type (never null here).
Object* AssetBundleLoadAsset(AssetBundle& bundle, const std::string& name, ManagedObject* type);
std::vector<Object*> AssetBundleLoadAssetWithSubAssets(AssetBundle& bundle, const std::string& name,
                                                       ManagedObject* type);
// Null when the main asset has no preload range.
Object* AssetBundleGetMainAsset(AssetBundle& bundle);
void AssetBundleLoadPreloadRange(AssetBundle& bundle, const AssetInfo& info, bool scriptsOnly);

// Unregisters the bundle, takes its files out of the persistent manager and the bundle file
// system, destroys it and closes its files. With unloadAllLoadedObjects the objects loaded from
// it are destroyed too; otherwise they stay, no longer tied to a file. Main thread.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);
// Destroys every loaded object of the file at once, then forgets the file's object mappings.
void UnloadAllObjectsOfFile(const std::string& path);

void RegisterClass_AssetBundle();
