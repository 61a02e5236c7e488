// Asset bundles: recognition and opening of a downloaded bundle, the checks against the running
// player, the registry by bundle and level name, and the ordering of preload lists.
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/WWWCached.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/Web/WebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
const int kMonoScriptClassID = 115;
const int kAssetBundleClassID = 142;
// Serialized files of a bundle are opened as external streams with this option.
const int32_t kBundleStreamOptions = 256;

AssetBundleManager* g_AssetBundleManager = nullptr;

void DestroyAssetBundleManager(void*)
{
    if (g_AssetBundleManager)
        VELTO_DELETE(g_AssetBundleManager, MemoryLabel::Manager);
    g_AssetBundleManager = nullptr;
}
StaticSetupRegistration g_AssetBundleManagerTeardown(nullptr, &DestroyAssetBundleManager, 1, nullptr);

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

// Files kept in memory by the stream's reader (compressed or raw), else none.
const std::vector<StreamFileEntry>* MemoryEntriesOf(const AssetBundle& bundle)
{
    if (bundle.m_SourceStream == nullptr || bundle.m_SourceStream->GetReader() == nullptr)
        return nullptr;
    FileStream* reader = bundle.m_SourceStream->GetReader();
    const int32_t kind = reader->GetStreamKind();
    if (kind != 0 && kind != 2)
        return nullptr;
    return &reader->GetEntries();
}

std::string FirstFileNameOf(const AssetBundle& bundle)
{
    if (const std::vector<StreamFileEntry>* entries = MemoryEntriesOf(bundle))
        return entries->empty() ? std::string() : entries->front().name;
    if (bundle.m_CacheRecord && !bundle.m_CacheRecord->GetFiles().empty())
        return bundle.m_CacheRecord->GetFiles().front();
    return std::string();
}

} // namespace

AssetBundleManager& GetAssetBundleManager()
{
    if (g_AssetBundleManager == nullptr)
        g_AssetBundleManager = VELTO_NEW(AssetBundleManager, MemoryLabel::Manager)();
    return *g_AssetBundleManager;
}

// ---------------------------------------------------------------------------------------------
// Names and paths

std::string GetArchiveFolder(const std::string& firstFileName)
{
    if (StartsWith(firstFileName, "CustomAssetBundle") || StartsWith(firstFileName, "CAB"))
        return firstFileName + "/";
    if (StartsWith(firstFileName, "BuildPlayer"))
        return GetFileName(RemoveExtension(firstFileName)) + "/";
    return std::string();
}

std::string GetArchiveRoot(const std::string& firstFileName) { return "archive:/" + GetArchiveFolder(firstFileName); }

bool IsSerializedFilePath(const std::string& path)
{
    const std::string extension = GetExtension(path);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

void UnloadStreams(const std::vector<std::string>& paths)
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        for (const std::string& path : paths)
            manager->UnloadStream(path, true);
}

// ---------------------------------------------------------------------------------------------
// Registry

void AssetBundleManager::RegisterAssetBundle(AssetBundle& bundle)
{
    if (!bundle.m_AssetBundleName.empty())
    {
        auto at = std::lower_bound(m_Names.begin(), m_Names.end(), bundle.m_AssetBundleName,
                                   [](const std::pair<std::string, AssetBundle*>& entry, const std::string& name) {
                                       return strcmp(entry.first.c_str(), name.c_str()) < 0;
                                   });
        if (at != m_Names.end() && at->first == bundle.m_AssetBundleName)
            at->second = &bundle;
        else
            m_Names.insert(at, {bundle.m_AssetBundleName, &bundle});
    }

    if (const std::vector<StreamFileEntry>* entries = MemoryEntriesOf(bundle))
    {
        if (!entries->empty())
        {
            const std::string root = GetArchiveRoot(entries->front().name);
            for (const StreamFileEntry& entry : *entries)
                GetAssetBundleFileSystem().SetRedirect((root + entry.name).c_str(), entry.path.c_str());
        }
    }
    else if (bundle.m_CacheRecord && !bundle.m_CacheRecord->GetFiles().empty())
    {
        const std::vector<std::string>& files = bundle.m_CacheRecord->GetFiles();
        const std::string root = GetArchiveRoot(files.front());
        for (const std::string& name : files)
            GetAssetBundleFileSystem().SetRedirect((root + name).c_str(),
                                                   JoinPath(bundle.m_CacheRecord->GetFolder(), name).c_str());
    }

    for (const std::string& level : bundle.GetLevelNames())
    {
        auto inserted = m_Levels.insert({level, &bundle});
        // The same bundle listing a level twice is no conflict.
        if (!inserted.second && inserted.first->second != &bundle)
            WarningString(FormatString("Level '%s' is already registered with another AssetBundle", level.c_str()));
    }
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle& bundle)
{
    // Only the entry that holds this bundle goes: a newer bundle of the same name stays found.
    if (!bundle.m_AssetBundleName.empty())
    {
        auto found = std::find_if(m_Names.begin(), m_Names.end(), [&](const std::pair<std::string, AssetBundle*>& entry) {
            return entry.second == &bundle;
        });
        if (found != m_Names.end())
            m_Names.erase(found);
    }
    for (auto at = m_Levels.begin(); at != m_Levels.end();)
    {
        if (at->second == &bundle)
            at = m_Levels.erase(at);
        else
            ++at;
    }
}

AssetBundle* AssetBundleManager::FindAssetBundle(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto at = std::lower_bound(m_Names.begin(), m_Names.end(), name,
                               [](const std::pair<std::string, AssetBundle*>& entry, const char* value) {
                                   return strcmp(entry.first.c_str(), value) < 0;
                               });
    return at != m_Names.end() && strcmp(at->first.c_str(), name) == 0 ? at->second : nullptr;
}

std::string AssetBundleManager::GetLevelPath(const std::string& level) const
{
    auto found = m_Levels.find(level);
    if (found == m_Levels.end())
        return std::string();
    return JoinPath(GetArchiveRoot(FirstFileNameOf(*found->second)), "BuildPlayer-" + level);
}

bool IsAssetBundleScene(const std::string& level, std::string* scenePath)
{
    if (g_AssetBundleManager == nullptr)
        return false;
    const std::string path = g_AssetBundleManager->GetLevelPath(level);
    PersistentManager* manager = GetPersistentManagerPtr();
    if (path.empty() || manager == nullptr || !manager->IsFileLoaded(path))
        return false;
    if (scenePath)
        *scenePath = path;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Preload lists

namespace
{
struct PreloadRecord
{
    int32_t instanceID;
    int32_t fileIndex;
    int64_t localID;
    int32_t scriptRank;
};

// The identifiers met so far: open addressing over a power-of-two table, 0 marking a free slot
// (the null identifier is kept aside).
class IdentifierSet
{
public:
    explicit IdentifierSet(size_t expected)
    {
        size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        m_Slots.assign(size, 0);
    }
    // False when the identifier was there already.
    bool Insert(int32_t id)
    {
        if (id == 0)
        {
            const bool added = !m_HasZero;
            m_HasZero = true;
            return added;
        }
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        if (!Place(m_Slots, id))
            return false;
        ++m_Count;
        return true;
    }

private:
    static bool Place(std::vector<int32_t>& slots, int32_t id)
    {
        const size_t mask = slots.size() - 1;
        for (size_t at = (uint32_t(id) * 2654435761u) & mask;; at = (at + 1) & mask)
        {
            if (slots[at] == id)
                return false;
            if (slots[at] == 0)
            {
                slots[at] = id;
                return true;
            }
        }
    }
    void Grow()
    {
        std::vector<int32_t> bigger(m_Slots.size() * 2, 0);
        for (int32_t id : m_Slots)
            if (id != 0)
                Place(bigger, id);
        m_Slots.swap(bigger);
    }

    std::vector<int32_t> m_Slots;
    size_t m_Count = 0;
    bool m_HasZero = false;
};

void WalkDependencies(const AssetBundleManager& bundles, const std::vector<std::string>& dependencies,
                      const int32_t* list, size_t count, IdentifierSet& seen, std::vector<int32_t>& order)
{
    // The registry does not change during the walk: the named bundles are found once.
    std::vector<AssetBundle*> found;
    for (const std::string& name : dependencies)
        if (AssetBundle* bundle = bundles.FindAssetBundle(name.c_str()))
            found.push_back(bundle);
    std::vector<uint32_t> entries;
    std::vector<int32_t> nested;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t instanceID = list[i];
        if (!seen.Insert(instanceID))
            continue;
        order.push_back(instanceID);
        for (AssetBundle* bundle : found)
        {
            entries.clear();
            bundle->FindEntriesOfAsset(instanceID, entries);
            if (entries.empty())
                continue;
            nested.clear();
            const size_t tableSize = bundle->m_PreloadTable.size();
            for (uint32_t index : entries)
            {
                const AssetInfo& info = bundle->m_Container[index].second;
                const size_t begin = size_t(std::max(info.preloadIndex, 0));
                const size_t end = std::min(tableSize, begin + size_t(std::max(info.preloadSize, 0)));
                for (size_t at = begin; at < end; ++at)
                    nested.push_back(bundle->m_PreloadTable[at].GetInstanceID());
            }
            // The walk below has buffers of its own; it gets a copy of this one.
            const std::vector<int32_t> next = nested;
            WalkDependencies(bundles, bundle->m_Dependencies, next.data(), next.size(), seen, order);
            break;
        }
    }
}
} // namespace

void AssetBundleManager::ResolvePreloadList(const std::vector<std::string>& dependencies, dynamic_array<int32_t>& list,
                                            bool scriptsOnly) const
{
    if (list.empty())
        return;
    PersistentManager* manager = GetPersistentManagerPtr();
    std::vector<int32_t> ids;
    if (!dependencies.empty())
    {
        IdentifierSet seen(list.size());
        ids.reserve(list.size());
        WalkDependencies(*this, dependencies, list.data(), list.size(), seen, ids);
        // The set is walked in ascending order; the stable sort below keeps that order among equals.
        std::sort(ids.begin(), ids.end());
    }
    else
        ids.assign(list.begin(), list.end());

    // Without dependencies duplicates stay; scripts only keeps class 115 in either case.
    std::vector<PreloadRecord> records;
    records.reserve(ids.size());
    for (int32_t instanceID : ids)
    {
        PreloadRecord record{instanceID, 0, 0, 0};
        const bool mapped = manager && manager->InstanceIDToFileAndLocalID(instanceID, record.fileIndex, record.localID);
        if (!mapped)
        {
            record.fileIndex = 0;
            record.localID = 0;
        }
        int32_t classID = manager ? manager->GetSerializedClassID(instanceID) : -1;
        // An object made in memory has no file: its own class counts.
        if (classID < 0 && !mapped)
            if (Object* object = FindObjectFromInstanceIDThreadSafe(instanceID))
                classID = object->GetClassIDVirtual();
        if (scriptsOnly && classID != kMonoScriptClassID)
            continue;
        record.scriptRank = classID == kMonoScriptClassID ? -1 : 0;
        records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(), [](const PreloadRecord& a, const PreloadRecord& b) {
        if (a.scriptRank != b.scriptRank)
            return a.scriptRank < b.scriptRank;
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localID < b.localID;
    });
    list.resize_uninitialized(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        list[i] = records[i].instanceID;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool CheckSerializedFileTypeCompatibility(const std::string& path, const char* name, std::string& error)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    SerializedFile* file = manager ? manager->GetSerializedFileForPath(path) : nullptr;
    // Files with type trees are read through the converting reader.
    if (file == nullptr || file->HasTypeTrees())
        return true;
    BuildSettings* settings = GetBuildSettingsPtr();
    for (const auto& type : file->GetTypes())
    {
        const bool script = type.first < 0;
        Hash128 expected;
        if (settings)
            expected = script ? settings->GetScriptHash(type.second.m_ScriptID) : settings->GetRuntimeClassHash(type.first);
        if (expected == type.second.m_OldTypeHash)
            continue;
        error = FormatString(script ? "The AssetBundle '%s' could not be loaded because it references scripts that are "
                                      "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                      "this error."
                                    : "The AssetBundle '%s' could not be loaded because it contains run-time classes "
                                      "of incompatible version. Rebuild the AssetBundle to fix this error.",
                             name);
        return false;
    }
    return true;
}

bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const char* name, std::string& error)
{
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    error = FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer version "
                         "of the Velto runtime. Rebuild the AssetBundle to fix this error.",
                         name);
    return false;
}

AssetBundle* LoadAssetBundleObject(const char* name, const std::string& mainPath, WebStream* stream,
                                   bool checkCompatibility)
{
    PersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    for (int64_t localID : {int64_t(1), int64_t(2)})
    {
        if (manager.GetSerializedClassIDAtPath(mainPath, localID) != kAssetBundleClassID)
            continue;
        Object* object = DereferenceInstanceID(manager.InstanceIDForPathAndLocalID(mainPath, localID));
        if (object && object->IsDerivedFrom<AssetBundle>())
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    if (bundle == nullptr)
    {
        bundle = Object::Produce<AssetBundle>(MemoryLabel::BaseObject);
        bundle->Reset();
        bundle->Awake(4);
        bundle->m_RuntimeCompatibility = 0;
    }
    if (stream)
    {
        bundle->SetSourceStream(stream);
        stream->SetBundleInstanceID(bundle->GetInstanceID());
    }
    std::string error;
    if (checkCompatibility && !CheckAssetBundleRuntimeCompatibility(*bundle, name, error))
    {
        ErrorString(error);
        UnloadAssetBundle(*bundle, true);
        return nullptr;
    }
    GetAssetBundleManager().RegisterAssetBundle(*bundle);
    return bundle;
}

AssetBundle* ExtractAssetBundle(WebStream* stream, const char* name, bool checkCompatibility)
{
    if (stream == nullptr || stream->GetReader() == nullptr)
        return nullptr;
    if (name == nullptr)
        name = "";
    const std::vector<StreamFileEntry>& entries = stream->GetReader()->GetEntries();
    if (!entries.empty() && stream->GetBundleInstanceID() != 0)
    {
        Object* previous = DereferenceInstanceID(stream->GetBundleInstanceID());
        if (previous && previous->IsDerivedFrom<AssetBundle>())
            return static_cast<AssetBundle*>(previous);
    }

    const bool buildPlayer = (!entries.empty() && GetFileName(entries[0].name).find("BuildPlayer-") != std::string::npos) ||
                             (entries.size() >= 2 && GetFileName(entries[1].name).find("BuildPlayer-") != std::string::npos);
    if (!buildPlayer)
    {
        const std::string first = entries.empty() ? std::string() : GetFileName(entries[0].name);
        if (entries.empty() ||
            (first.find("CustomAssetBundle") == std::string::npos && first.find("CAB") == std::string::npos))
        {
            ErrorString("The velto3d file is not a valid AssetBundle.");
            return nullptr;
        }
    }

    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    const std::string root = GetArchiveRoot(entries[0].name);
    for (const StreamFileEntry& entry : entries)
    {
        if (manager.IsFileLoaded(root + entry.name))
        {
            manager.Unlock();
            ErrorString(FormatString("The AssetBundle '%s' can't be loaded because another AssetBundle with the same "
                                     "files are already loaded",
                                     name));
            return nullptr;
        }
    }
    std::vector<std::string> opened;
    for (const StreamFileEntry& entry : entries)
    {
        const std::string path = root + entry.name;
        if (!IsSerializedFilePath(path))
            continue;
        if (entry.path.empty() || !manager.LoadExternalStream(path, entry.path, kBundleStreamOptions, 0, -1))
        {
            manager.Unlock();
            ErrorString(FormatString("The AssetBundle '%s' can't be loaded because it was not built with the right "
                                     "version or build target.",
                                     name));
            UnloadStreams(opened);
            return nullptr;
        }
        opened.push_back(path);
    }
    if (checkCompatibility)
    {
        for (const std::string& path : opened)
        {
            std::string error;
            if (!CheckSerializedFileTypeCompatibility(path, name, error))
            {
                manager.Unlock();
                ErrorString(error);
                UnloadStreams(opened);
                return nullptr;
            }
        }
    }
    manager.Unlock();
    return LoadAssetBundleObject(name, root + entries[0].name, stream, checkCompatibility);
}

AssetBundle* ExtractAssetBundleFromWWW(WWW& www)
{
    if (!www.IsDone())
        return nullptr;
    // A cached download has no stream of its own: its bundle came through the disk cache.
    if (www.GetType() == WWW::kCachedDownload)
        return static_cast<WWWCached&>(www).GetAssetBundle();
    WebStream* stream = www.GetWebStream();
    if (stream == nullptr)
        return nullptr;
    stream->WaitForThread();
    if (stream->IsFailed())
        return nullptr;
    return ExtractAssetBundle(stream, RedactUrl(www.GetUrl()).c_str(), true);
}
