// AssetBundle: the stored layout (version 3, with the conversion of versions 1 and 2), the name
// lookup, loading assets with what they need, and unloading.
#include "Runtime/Player/AssetBundles/AssetBundle.h"

#include <algorithm>
#include <set>

#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Web/WebStream.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// Maps asset names to objects, loads those objects along with their preload ranges, and takes a
// bundle's files and objects away again. Transfer fills the container and the preload table,
// AfterRead puts them in order, and the first name or asset query builds the sorted indices
// through BuildLookup. Those indices hold positions in m_Container, so whatever changes the
// container must clear m_LookupBuilt. Loading goes from a name to container entries, then to
// preload ranges and finally to instance IDs. Unloading collects the file paths before it deletes
// the bundle, because the bundle owns the data they come from.
const int kHideFlagsOfBundles = 61;

// Changes only the letters A to Z and does not depend on the locale. Bytes of multi-byte UTF-8
// characters pass through unchanged, so names that differ in the case of other letters stay
// different.
std::string ToLowerAscii(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

// Names and stored keys meet in one form: lower case, '/' as the only separator.
std::string LookupForm(const std::string& text)
{
    // "Textures\Tree.PNG" becomes "textures/tree.png".
    std::string form = ToLowerAscii(text);
    std::replace(form.begin(), form.end(), '\\', '/');
    return form;
}

// Compares the stored keys byte by byte, so "B" comes before "a". The lookup form orders them the
// other way round, which is why BuildLookup sorts again instead of relying on this order.
bool EntryKeyLess(const AssetBundleContainerEntry& a, const AssetBundleContainerEntry& b) { return a.first < b.first; }

// The container of stored version 1: names to assets, without preload ranges.
struct AssetBundleContainerEntryV1
{
    std::string first;
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A type of its own rather than a plain vector, so that SerializeTraits can be specialised to name
// it "map" without touching other vectors.
struct AssetBundleContainerV1 : std::vector<AssetBundleContainerEntryV1>
{
};
} // namespace

template<>
struct SerializeTraits<AssetBundleContainerV1> : ContainerSerializeTraits<AssetBundleContainerV1>
{
    static const char* GetTypeString(const void*) { return "map"; }
};

VELTO_IMPLEMENT_CLASS(AssetBundle)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AssetBundle)

AssetBundle::AssetBundle(MemoryLabel label) : NamedObject(label), m_RuntimeCompatibility(1)
{
    SetHideFlags(kHideFlagsOfBundles);
}

// Gives up the reference on the source stream and the claim on the cache folder. Both members are
// owned here and may be null.
AssetBundle::~AssetBundle()
{
    if (m_SourceStream)
    {
        m_SourceStream->Release();
        m_SourceStream = nullptr;
    }
    if (m_CacheRecord)
    {
        // The folder name is read from the record, so the claim is dropped before the record is
        // deleted. The cache is asked for without being required, since there may be none at this
        // point.
        if (AssetBundleCache* cache = GetCurrentAssetBundleCacheIfAny())
            cache->RemoveInUse(m_CacheRecord->GetFolder());
        VELTO_DELETE(m_CacheRecord, MemoryLabel::File);
        m_CacheRecord = nullptr;
    }
}

void AssetBundle::SetSourceStream(WebStream* stream)
{
    // The new stream is retained before the old one is released. If both are the same stream and
    // this bundle holds its last reference, the count goes 1, 2, 1; the other order would reach 0
    // and destroy the stream still in use. Passing null just drops the old one.
    if (stream)
        stream->Retain();
    if (m_SourceStream)
        m_SourceStream->Release();
    m_SourceStream = stream;
}

// The order of the calls is the stored layout, for reading and writing alike. Moving or adding a
// field changes the format and needs a new version number and a conversion.
template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Cleared before the read so that the value 1 from the constructor cannot stand in for a stamp
    // that the file does not have.
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;
    // Version 1 stores bare references without preload ranges, so it is read into a temporary
    // container and converted entry by entry. The converted entries keep the preload range of a
    // newly made AssetInfo.
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(1))
    {
        AssetBundleContainerV1 stored;
        PPtr<Object> main;
        transfer.Transfer(stored, "m_Container");
        transfer.Transfer(main, "m_MainAsset");
        m_Container.clear();
        for (AssetBundleContainerEntryV1& entry : stored)
        {
            AssetBundleContainerEntry converted;
            converted.first = std::move(entry.first);
            converted.second.asset = entry.second;
            m_Container.push_back(std::move(converted));
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = main;
        // This branch returns early, so it has to sort, check the ranges and reset the lookup
        // itself, as the end of the function does for the later versions.
        AfterRead();
        return;
    }
    if (transfer.IsReading())
        m_Container.clear();
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.AddStringArrayMetaFlag(1);
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    // Version 2 had no stamp: it reads as 0, so the run-time check refuses it.
    if (!(transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(2)))
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.AddStringArrayMetaFlag(1);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.AddStringArrayMetaFlag(1);
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    // The bool before this takes a single byte, so the position is brought back to an aligned
    // offset. Reading and writing must agree on this, or data that follows would be read from the
    // wrong place.
    transfer.Align();
    if (transfer.IsReading())
        AfterRead();
    // Remapped references change the assets the index was built on.
    if (transfer.IsRemapPPtrTransfer())
        m_LookupBuilt = false;
}

// Brings freshly read data into the state the other functions expect: entries in key order,
// preload ranges within the table and no index from earlier contents. A bad range costs the entry
// its preload list, not the whole bundle.
void AssetBundle::AfterRead()
{
    // A stored map is in key order already; a file that is not must still be searchable.
    std::stable_sort(m_Container.begin(), m_Container.end(), &EntryKeyLess);
    // Preload ranges come from outside: one past the table would be read past its end.
    const uint64_t tableSize = m_PreloadTable.size();
    auto check = [&](AssetInfo& info, const std::string& key) {
        // With a table of 10, the range 7+3 passes and 8+3 is reset. Negative values are refused
        // before the sum, because -1 with size 5 would wrap to 4 in unsigned arithmetic and pass.
        // The sum is taken in 64 bits, where two large 32-bit values cannot overflow.
        if (info.preloadIndex < 0 || info.preloadSize < 0 ||
            uint64_t(info.preloadIndex) + uint64_t(info.preloadSize) > tableSize)
        {
            ErrorStringObject(FormatString("AssetBundle '%s': the preload range %d+%d of '%s' lies outside its preload "
                                           "table of %llu entries; the asset is loaded without it.",
                                           GetName(), int(info.preloadIndex), int(info.preloadSize), key.c_str(),
                                           (unsigned long long)tableSize),
                              GetInstanceID());
            info.preloadIndex = 0;
            info.preloadSize = 0;
        }
    };
    for (AssetBundleContainerEntry& entry : m_Container)
        check(entry.second, entry.first);
    check(m_MainAsset, "main asset");
    m_LookupBuilt = false;
}

// Inserts behind entries with an equal key, so duplicates keep the order in which they were added
// and the container stays sorted. The preload range is stored as given;
// AssetBundleLoadPreloadRange limits its end to the table.
void AssetBundle::AddAsset(const std::string& key, const AssetInfo& info)
{
    AssetBundleContainerEntry entry;
    entry.first = key;
    entry.second = info;
    m_Container.insert(std::upper_bound(m_Container.begin(), m_Container.end(), entry, &EntryKeyLess), entry);
    m_LookupBuilt = false;
}

// Rebuilds every index from m_Container: the full keys in lookup form, the bare file names with
// and without extension, and the instance IDs. The old contents are cleared first, so it can run
// again after any change.
void AssetBundle::BuildLookup() const
{
    m_Lookup.clear();
    m_WithExtension.clear();
    m_WithoutExtension.clear();
    m_AssetIndex.clear();
    m_Lookup.reserve(m_Container.size());
    for (uint32_t i = 0; i < m_Container.size(); ++i)
        m_Lookup.push_back({LookupForm(m_Container[i].first), i});
    // Keys that differ only in case or separator become equal here; the stable sort leaves them in
    // container order, and that is the order in which GetPathRange returns them.
    std::stable_sort(m_Lookup.begin(), m_Lookup.end(),
                     [](const LookupEntry& a, const LookupEntry& b) { return a.key < b.key; });
    // Runs parallel to m_Lookup, so that a run of equal keys there is also a contiguous range of
    // container indices here, which GetPathRange can hand out as two iterators.
    m_LookupIndices.resize(m_Lookup.size());
    for (size_t i = 0; i < m_Lookup.size(); ++i)
        m_LookupIndices[i] = m_Lookup[i].index;

    // The file-name forms of every key, keeping for each form the first key in key order.
    std::vector<std::pair<NameForm, uint32_t>> with, without;
    for (uint32_t at = 0; at < m_Lookup.size(); ++at)
    {
        // One name form per distinct key is enough, because GetPathRange widens a match to all
        // entries with that key.
        if (at > 0 && m_Lookup[at].key == m_Lookup[at - 1].key)
            continue;
        const std::string& key = m_Lookup[at].key;
        // The position in the container decides between equal file names, not the position in
        // m_Lookup. "B/x.png" stands before "a/x.png" in the container though "a/x.png" sorts
        // first in lookup form, so "x.png" leads to "b/x.png".
        const uint32_t order = m_Lookup[at].index;
        with.push_back({{GetFileName(key), at}, order});
        without.push_back({{GetFileName(RemoveExtension(key)), at}, order});
    }
    // Sorts by file name and then by container position, and keeps the first of each name. With
    // "a/tree.mat" and "a/tree.png", the name "tree" is kept once and points to the .mat entry.
    // The result is sorted and free of duplicates, as the binary search in GetPathRange needs.
    auto finish = [](std::vector<std::pair<NameForm, uint32_t>>& forms, std::vector<NameForm>& out) {
        std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) {
            return a.first.name != b.first.name ? a.first.name < b.first.name : a.second < b.second;
        });
        out.reserve(forms.size());
        for (size_t i = 0; i < forms.size(); ++i)
            if (i == 0 || forms[i].first.name != forms[i - 1].first.name)
                out.push_back(std::move(forms[i].first));
    };
    finish(with, m_WithExtension);
    finish(without, m_WithoutExtension);

    m_AssetIndex.reserve(m_Container.size());
    for (uint32_t i = 0; i < m_Container.size(); ++i)
        m_AssetIndex.push_back({m_Container[i].second.asset.GetInstanceID(), i});
    std::sort(m_AssetIndex.begin(), m_AssetIndex.end());
    m_LookupBuilt = true;
}

// Returns the container indices of all entries stored under one key, as a half-open range that is
// empty when nothing matches. The iterators point into m_LookupIndices and last only until the
// next BuildLookup.
AssetBundle::range AssetBundle::GetPathRange(const std::string& name) const
{
    if (!m_LookupBuilt)
        BuildLookup();
    const std::string text = LookupForm(name);
    const std::string* key = &text;
    // Text with a '/' has to match a whole key. Text without one is first looked up as a file
    // name, with its extension if it has one: "tree.png" searches m_WithExtension, "tree" searches
    // m_WithoutExtension. If no form matches, the text itself is tried as a whole key.
    if (text.find('/') == std::string::npos)
    {
        const std::vector<NameForm>& forms = GetExtension(text).empty() ? m_WithoutExtension : m_WithExtension;
        auto found = std::lower_bound(forms.begin(), forms.end(), text,
                                      [](const NameForm& form, const std::string& value) { return form.name < value; });
        // The form leads to a single key, so equal file names in other folders are not part of the
        // result.
        if (found != forms.end() && found->name == text)
            key = &m_Lookup[found->lookup].key;
    }
    auto first = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), *key,
                                  [](const LookupEntry& entry, const std::string& value) { return entry.key < value; });
    auto last = first;
    while (last != m_Lookup.end() && last->key == *key)
        ++last;
    // Positions in m_Lookup are carried over as offsets, which works because both vectors have the
    // same length and order.
    return range(m_LookupIndices.begin() + (first - m_Lookup.begin()), m_LookupIndices.begin() + (last - m_Lookup.begin()));
}

// Adds the container index of each entry that refers to the asset, in ascending order, and leaves
// what the vector already holds. An asset stored under several names gives several indices.
void AssetBundle::FindEntriesOfAsset(int32_t instanceID, std::vector<uint32_t>& indices) const
{
    if (!m_LookupBuilt)
        BuildLookup();
    // Pairs compare by ID and then by index, so searching with index 0 lands on the first entry of
    // this ID.
    auto at = std::lower_bound(m_AssetIndex.begin(), m_AssetIndex.end(), std::make_pair(instanceID, uint32_t(0)));
    for (; at != m_AssetIndex.end() && at->first == instanceID; ++at)
        indices.push_back(at->second);
}

// Takes the stored keys and not the lookup forms, so the names keep their case:
// "Levels/Intro.scene" gives "Intro". A bundle not marked as holding streamed scenes gives an
// empty list.
std::vector<std::string> AssetBundle::GetLevelNames() const
{
    std::vector<std::string> names;
    if (!m_IsStreamedSceneAssetBundle)
        return names;
    for (const AssetBundleContainerEntry& entry : m_Container)
        names.push_back(GetFileName(RemoveExtension(entry.first)));
    return names;
}

// ---------------------------------------------------------------------------------------------
// Loading assets

void AssetBundleLoadPreloadRange(AssetBundle& bundle, const AssetInfo& info, bool scriptsOnly)
{
    if (info.preloadSize <= 0)
        return;
    dynamic_array<int32_t> list(MemoryLabel::TempAlloc);
    // The range was checked when the bundle was read; a bundle filled in memory is checked here.
    const size_t end = std::min(bundle.m_PreloadTable.size(), size_t(info.preloadIndex) + size_t(info.preloadSize));
    // With index 7, size 5 and a table of 10, the end is min(10, 12) = 10, so entries 7, 8 and 9
    // are taken. The IDs are copied into a list first, so the loading below does not walk a table
    // that it might change.
    for (size_t i = size_t(std::max(info.preloadIndex, 0)); i < end; ++i)
        list.push_back(bundle.m_PreloadTable[i].GetInstanceID());
    GetAssetBundleManager().ResolvePreloadList(bundle.m_Dependencies, list, scriptsOnly);
    // The returned objects are not used; the call is made for its effect of loading them.
    for (int32_t instanceID : list)
        DereferenceInstanceID(instanceID);
}

namespace
{
// Walks the entries under name (the whole container for an empty name when all is set), loading
// each one's scripts, and adds those whose script class is the type's or derives from it.
void CollectAssets(AssetBundle& bundle, const std::string& name, ScriptingObjectPtr type, bool all,
                   std::vector<Object*>& result)
{
    // A type that yields no scripting class matches nothing, so every entry is then skipped by the
    // class test below.
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(type);
    std::vector<uint32_t> entries;
    if (all && name.empty())
    {
        for (uint32_t i = 0; i < bundle.m_Container.size(); ++i)
            entries.push_back(i);
    }
    else
    {
        AssetBundle::range found = bundle.GetPathRange(name);
        // The indices are copied because loading may change the container and rebuild the lookup,
        // which would invalidate the iterators of the range.
        entries.assign(found.first, found.second);
    }
    for (uint32_t index : entries)
    {
        // Loading runs code that may change the container: copy the entry.
        if (index >= bundle.m_Container.size())
            break;
        const AssetInfo info = bundle.m_Container[index].second;
        // Scripts are loaded before the asset, since the class test needs its scripting wrapper.
        // The rest of the preload range waits until the asset has passed that test, so rejected
        // entries do not pull in all they depend on.
        AssetBundleLoadPreloadRange(bundle, info, true);
        Object* asset = DereferenceInstanceID(info.asset.GetInstanceID());
        if (asset == nullptr)
            continue;
        ScriptingObjectPtr wrapper = GetScriptingObject(asset);
        if (wrapper == nullptr || klass == nullptr || !ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
            continue;
        AssetBundleLoadPreloadRange(bundle, info, false);
        result.push_back(asset);
        if (!all)
            return;
    }
}
} // namespace

// Gives the first entry under the name whose class fits, in container order among equal keys, or
// null when there is none.
Object* AssetBundleLoadAsset(AssetBundle& bundle, const std::string& name, ManagedObject* type)
{
    std::vector<Object*> result;
    CollectAssets(bundle, name, type, false, result);
    return result.empty() ? nullptr : result.front();
}

// Gives every fitting entry under the name, or every fitting asset of the bundle when the name is
// empty.
std::vector<Object*> AssetBundleLoadAssetWithSubAssets(AssetBundle& bundle, const std::string& name, ManagedObject* type)
{
    std::vector<Object*> result;
    CollectAssets(bundle, name, type, true, result);
    return result;
}

Object* AssetBundleGetMainAsset(AssetBundle& bundle)
{
    // Copied for the same reason as in CollectAssets: loading may run code that changes the
    // bundle.
    const AssetInfo main = bundle.m_MainAsset;
    AssetBundleLoadPreloadRange(bundle, main, true);
    if (main.preloadSize == 0)
        return nullptr;
    // An asset already in memory is returned as it is, without loading the rest of its preload
    // range again.
    if (Object* loaded = FindObjectFromInstanceIDThreadSafe(main.asset.GetInstanceID()))
        return loaded;
    AssetBundleLoadPreloadRange(bundle, main, false);
    return DereferenceInstanceID(main.asset.GetInstanceID());
}

// ---------------------------------------------------------------------------------------------
// Unloading

namespace
{
// keep: an object the caller destroys itself afterwards (the bundle).
void UnloadObjectsOfFile(const std::string& path, int32_t keep)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    std::set<int32_t> ids;
    manager->GetLoadedInstanceIDsOfFile(path, ids);
    // The IDs were gathered beforehand, so deleting does not disturb the walk. Each one is looked
    // up only when its turn comes, because deleting an object can take others with it, and those
    // are then skipped.
    for (int32_t instanceID : ids)
        if (instanceID != keep)
            if (Object* object = FindObjectFromInstanceIDThreadSafe(instanceID))
                DeleteObject(object);
    // Comes after the deletions, as the manager's records are what the list of loaded objects was
    // made from.
    manager->ForgetInstanceIDsOfFile(path);
}
} // namespace

void UnloadAllObjectsOfFile(const std::string& path)
{
    // Passes 0 as the ID to keep, meaning that no object is spared.
    UnloadObjectsOfFile(path, 0);
}

// Closes a bundle. With unloadAllLoadedObjects the objects loaded from its files are deleted too;
// otherwise they stay alive and the manager merely forgets which IDs belong to the files. The
// reference is invalid after the DeleteObject call near the end.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    GetAssetBundleManager().UnregisterAssetBundle(bundle);

    // The bundle's files: those of its stream's directory, else those of its cache folder.
    std::vector<std::string> names;
    bool redirected = false;
    if (bundle.m_SourceStream && bundle.m_SourceStream->GetReader() &&
        !bundle.m_SourceStream->GetReader()->GetEntries().empty())
    {
        for (const StreamFileEntry& entry : bundle.m_SourceStream->GetReader()->GetEntries())
            names.push_back(entry.name);
        redirected = true;
    }
    else if (bundle.m_CacheRecord && !bundle.m_CacheRecord->GetFiles().empty())
    {
        names = bundle.m_CacheRecord->GetFiles();
        redirected = true;
    }
    if (names.empty())
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    // The root is taken from the first name and put before all of them, so all names must belong
    // to the same archive.
    const std::string root = GetArchiveRoot(names.front());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(root + name);

    PersistentManager* manager = GetPersistentManagerPtr();
    for (const std::string& path : paths)
    {
        // The bundle's own ID is passed as the one to keep, because the bundle may itself be an
        // object of the file and is still used in later rounds of this loop.
        if (unloadAllLoadedObjects)
            UnloadObjectsOfFile(path, bundle.GetInstanceID());
        else if (manager)
            manager->ForgetInstanceIDsOfFile(path);
        if (redirected)
            GetAssetBundleFileSystem().RemoveRedirect(path.c_str());
    }
    // The bundle's destructor releases the source stream and the cache record. From here on only
    // the copied paths and the manager may be used.
    DeleteObject(&bundle);
    // Streams are closed last, when no object of the files is left to be deleted here. Only
    // serialized files are passed on, so other files of the bundle are skipped.
    if (manager)
        for (const std::string& path : paths)
            if (IsSerializedFilePath(path))
                manager->UnloadStream(path, true);
}

void RegisterClass_AssetBundle()
{
    Object::RegisterClassCallbacks(AssetBundle::kClassID, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
}
