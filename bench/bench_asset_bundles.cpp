// Asset bundles: ResolvePreloadList of 100,000 entries with 5 dependency bundles beside a bare
// loop doing the same work (the same persistent-manager lookups, std::sort of the same keys and
// the same de-duplication); 1,000,000 GetPathRange lookups beside std::multimap::equal_range on
// the same keys after the same lower-casing and name forms; reading the index of 1,000 cached
// bundles beside a bare recursive walk with stat that reads each "__info".
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchPaired.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Thousands of fixture files take seconds to unlink on some file systems: at exit they go in an
// "rm" of their own, so the program ends as soon as its results are out. The engine's file system
// may be gone by then; the path is a copy made before the handler is registered.
void RemoveFolderAtExit(const std::string& folder)
{
    // Static because atexit takes a plain function pointer, so the handler cannot capture
    // anything. It is constructed before the handler is registered and is therefore destroyed only
    // after the handler has run.
    static std::vector<std::string> s_Folders;
    s_Folders.push_back(folder);
    // The first call registers the handler; later calls just add a folder to the list, which the
    // handler walks as a whole.
    if (s_Folders.size() > 1)
        return;
    atexit([] {
        for (const std::string& f : s_Folders)
        {
            // The "--" ends option parsing, so a folder name starting with a dash would still be
            // taken as a path. The casts are there because the spawn call takes an array of
            // non-const pointers.
            char* argv[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--"),
                            const_cast<char*>(f.c_str()), nullptr};
            // Not holding the program's output open: a reader sees its end when the program ends.
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            // Standard input is opened for reading and the two outputs for writing, all on the
            // null device.
            for (int fd : {0, 1, 2})
                posix_spawn_file_actions_addopen(&quiet, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
            pid_t child = 0;
            // The child is not waited for; it carries on deleting after this process has ended.
            const int spawned = posix_spawnp(&child, "rm", &quiet, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&quiet);
            if (spawned != 0)
            {
                // If no child could be started, the folder is removed in this process. The
                // error_code overload keeps a failure from throwing inside an exit handler.
                std::error_code ignored;
                std::filesystem::remove_all(f, ignored);
            }
        }
    });
}

// Each benchmark reaches this before it touches engine objects, directly or through its fixture,
// and the static makes repeated calls free. The managers are created after the classes are
// registered.
void SetUpEngine()
{
    static bool ready = [] {
        StartClassSystem();
        // Registration is skipped when the bundle class is already known, so it is not done twice.
        if (Object::GetClassInfo(AssetBundle::kClassID) == nullptr)
        {
            AssetBundle::RegisterClass();
            RegisterAllClasses();
        }
        CreateAsyncReadManager();
        CreatePersistentManager();
        return true;
    }();
    (void)ready;
}

// ---------------------------------------------------------------------------------------------
// Preload lists

constexpr int kListSize = 100000;
constexpr int kDependencies = 5;
// Assets of each dependency bundle that the list names, and the objects each preloads.
constexpr int kSharedAssets = 2000;
constexpr int kPreloadPerAsset = 4;

// The shared input of both sides. It is handed out as const, so each side copies the list before
// changing it.
struct PreloadWorld
{
    std::vector<std::string> dependencies;
    std::vector<int32_t> list;
    // For the bare loop: asset -> the identifiers its entries preload in the first bundle that
    // has it (as for the engine), with that bundle's index.
    std::unordered_map<int32_t, std::pair<int, std::vector<int32_t>>> ranges;
};

// A serialized file of count small objects (class 49), opened under path, so that the lookups
// of both sides meet an open file as a loaded bundle's would.
void OpenObjectFile(const std::string& folder, const std::string& path, int count)
{
    SerializedFileWriteOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    // Local identifiers run from 1 to count without gaps; the fixture relies on this when it
    // computes identifiers by arithmetic.
    for (int i = 1; i <= count; ++i)
        writer.AddRawObject(i, 49, 49, std::vector<uint8_t>(4, 0), nullptr);
    // An empty folder means the temporary directory could not be made. The problem is reported and
    // the fixture goes on without this file.
    if (folder.empty())
    {
        fprintf(stderr, "no temporary folder for %s\n", path.c_str());
        return;
    }
    // The logical path contains slashes and a colon, so its hash serves as a flat file name on
    // disk, while the file is opened under the logical path.
    const std::string real = folder + "/" + std::to_string(std::hash<std::string>()(path));
    // Loading is attempted only if the write succeeded.
    if (!writer.WriteToFile(real) || !GetPersistentManager().LoadExternalStream(path, real, 256))
        fprintf(stderr, "cannot open %s\n", path.c_str());
}

const PreloadWorld& Preloads()
{
    static PreloadWorld world = [] {
        SetUpEngine();
        PersistentManager& manager = GetPersistentManager();
        // A writable array is required, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/velto-bench-preload-XXXXXX";
        const std::string folder = mkdtemp(pattern) ? pattern : "";
        // Removal is registered only for a folder that really exists, so an empty path never
        // reaches the exit handler.
        if (!folder.empty())
            RemoveFolderAtExit(folder);
        PreloadWorld made;
        // A fixed seed gives the same list and the same asset choices in every run.
        std::mt19937 random(3);
        // The list: objects of 8 files in shuffled order, with duplicates.
        constexpr int kFiles = 8, kPerFile = kListSize / 8;
        // The files are opened before any identifier that points into them is requested.
        for (int f = 0; f < kFiles; ++f)
            OpenObjectFile(folder, "archive:/CAB-main/file" + std::to_string(f), kPerFile);
        // Consecutive entries cycle through the 8 files. Each file gets 12,500 draws from 12,500
        // identifiers, so repeats are certain in practice and roughly 63% of its objects appear at
        // least once.
        for (int i = 0; i < kListSize; ++i)
            made.list.push_back(manager.InstanceIDForPathAndLocalID("archive:/CAB-main/file" + std::to_string(i % kFiles),
                                                                    1 + int64_t(random() % kPerFile)));
        for (int d = 0; d < kDependencies; ++d)
        {
            AssetBundle* bundle = Object::Produce<AssetBundle>();
            bundle->m_AssetBundleName = "dependency" + std::to_string(d);
            const std::string path = "archive:/CAB-dep" + std::to_string(d) + "/file";
            OpenObjectFile(folder, path, kSharedAssets * kPreloadPerAsset);
            for (int a = 0; a < kSharedAssets; ++a)
            {
                // The asset is picked from the main list, so that the list is sure to name it and
                // pull in its preloads. The same asset can be drawn more than once.
                const int32_t asset = made.list[size_t(random() % made.list.size())];
                AssetInfo info;
                // Taken before the objects are appended, so it marks the start of this asset's
                // slice. For a = 2 the slice starts at 8 and covers local identifiers 9 to 12.
                info.preloadIndex = int32_t(bundle->m_PreloadTable.size());
                info.preloadSize = kPreloadPerAsset;
                info.asset = PPtr<Object>(asset);
                std::vector<int32_t> objects;
                for (int p = 0; p < kPreloadPerAsset; ++p)
                {
                    const int32_t id = manager.InstanceIDForPathAndLocalID(path, 1 + a * kPreloadPerAsset + p);
                    bundle->m_PreloadTable.push_back(PPtr<Object>(id));
                    objects.push_back(id);
                }
                bundle->AddAsset("assets/shared" + std::to_string(a), info);
                // emplace leaves an existing entry alone. An asset first seen in an earlier bundle
                // keeps that bundle's index and the new objects are not added; one drawn twice
                // within the same bundle has both groups joined.
                auto entry = made.ranges.emplace(asset, std::make_pair(d, std::vector<int32_t>())).first;
                if (entry->second.first == d)
                    entry->second.second.insert(entry->second.second.end(), objects.begin(), objects.end());
            }
            // The bundle is registered once its table and assets are complete.
            GetAssetBundleManager().RegisterAssetBundle(*bundle);
            made.dependencies.push_back(bundle->m_AssetBundleName);
        }
        return made;
    }();
    return world;
}

// The fields after the identifier form the sort key, compared in the order rank, file, local
// identifier. Records are filled by position, so the field order matters.
struct BareRecord
{
    int32_t instanceID, fileIndex;
    int64_t localID;
    int32_t scriptRank;
};

// Both bodies start from the same untouched list and report how many entries they end with. The
// sizes are compared after timing, and a mismatch marks the run as failed.
void BM_ResolvePreloadListBesideBareLoop(benchmark::State& state)
{
    const PreloadWorld& world = Preloads();
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<int32_t> list(MemoryLabel::TempAlloc);
    size_t engineSize = 0, bareSize = 0;
    RunPaired(
        state, "engine/bare",
        [&] {
            // The call rewrites the list in place, so the input has to be restored for each round;
            // that copy is part of the timed work, as it is for the bare loop.
            list.assign(world.list.data(), world.list.data() + world.list.size());
            GetAssetBundleManager().ResolvePreloadList(world.dependencies, list, false);
            engineSize = list.size();
        },
        [&] {
            // The same identifiers: the list and the ranges of the assets it names, each once.
            std::vector<int32_t> ids(world.list.begin(), world.list.end());
            // Walks the original list rather than the growing vector, so appending cannot
            // invalidate the iteration and appended objects are not expanded in turn. Repeated
            // assets append their objects again, which the step below removes.
            for (int32_t id : world.list)
            {
                auto found = world.ranges.find(id);
                if (found != world.ranges.end())
                    ids.insert(ids.end(), found->second.second.begin(), found->second.second.end());
            }
            // Sorting comes first because std::unique removes only neighbouring duplicates.
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            std::vector<BareRecord> records;
            records.reserve(ids.size());
            for (int32_t id : ids)
            {
                // Objects of class 115 get rank -1 and so come ahead of all others, whatever their
                // file.
                BareRecord record{id, 0, 0, manager.GetSerializedClassID(id) == 115 ? -1 : 0};
                manager.InstanceIDToFileAndLocalID(id, record.fileIndex, record.localID);
                records.push_back(record);
            }
            // Records with equal keys keep the ascending identifier order left by the first sort.
            std::stable_sort(records.begin(), records.end(), [](const BareRecord& a, const BareRecord& b) {
                if (a.scriptRank != b.scriptRank)
                    return a.scriptRank < b.scriptRank;
                if (a.fileIndex != b.fileIndex)
                    return a.fileIndex < b.fileIndex;
                return a.localID < b.localID;
            });
            bareSize = records.size();
            benchmark::DoNotOptimize(records.data());
        });
    if (engineSize != bareSize)
        state.SkipWithError("the engine and the bare loop resolved different lists");
    state.counters["entries"] = double(engineSize);
}
BENCHMARK(BM_ResolvePreloadListBesideBareLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Name lookups

constexpr int kKeys = 10000;
constexpr int kLookups = 1000000;

// The bundle and the multimap hold the same keys, and the queries are shared, so both sides answer
// identical questions.
struct NameWorld
{
    AssetBundle* bundle = nullptr;
    std::vector<std::string> queries;
    std::multimap<std::string, int> peer;
    // The name forms the peer resolves a folder-less query with: first key in key order.
    std::map<std::string, std::string> withExtension, withoutExtension;
};

const NameWorld& Names()
{
    static NameWorld world = [] {
        SetUpEngine();
        NameWorld made;
        made.bundle = Object::Produce<AssetBundle>();
        for (int i = 0; i < kKeys; ++i)
        {
            // Keys are lower case with forward slashes, the form to which the peer reduces its
            // queries. For i = 100 the key is "assets/folder3/item100.prefab", while i = 99 gives
            // "assets/folder2/item99.asset".
            const std::string key =
                "assets/folder" + std::to_string(i % 97) + "/item" + std::to_string(i) + (i % 3 ? ".prefab" : ".asset");
            made.bundle->AddAsset(key, AssetInfo{0, 0, PPtr<Object>(i + 1)});
            made.peer.emplace(key, i + 1);
        }
        // The multimap is walked in key order and emplace does not overwrite, so the smallest key
        // wins if two share a form. The key above is filed under "item100.prefab" and under
        // "item100".
        for (const auto& [key, value] : made.peer)
        {
            made.withExtension.emplace(GetFileName(key), key);
            made.withoutExtension.emplace(GetFileName(RemoveExtension(key)), key);
        }
        std::mt19937 random(5);
        // The count is a power of two, so the lookup loops can wrap their index with a mask of
        // 4095 instead of a division.
        for (int i = 0; i < 4096; ++i)
        {
            const int n = int(random() % kKeys);
            // The same rule as for the keys, so a query that carries an extension names an entry
            // that exists.
            const std::string ext = n % 3 ? ".prefab" : ".asset";
            // Four equal shares: a full path in mixed case, a bare name, a name with its
            // extension, and a backslash path that matches no key. The last one makes a quarter of
            // the lookups misses.
            switch (i % 4)
            {
            case 0: made.queries.push_back("Assets/Folder" + std::to_string(n % 97) + "/Item" + std::to_string(n) + ext); break;
            case 1: made.queries.push_back("Item" + std::to_string(n)); break;
            case 2: made.queries.push_back("item" + std::to_string(n) + ext); break;
            default: made.queries.push_back("Assets\\Folder" + std::to_string(n % 97) + "\\Missing" + std::to_string(n)); break;
            }
        }
        // Build the engine's lookup before timing.
        made.bundle->GetPathRange("warm");
        return made;
    }();
    return world;
}

// The number of entries found is summed on both sides, which keeps the lookups from being
// optimized away and gives a check on the results. The peer finds 750,000: three in four queries
// match exactly one key.
void BM_GetPathRangeBesideMultimap(benchmark::State& state)
{
    const NameWorld& world = Names();
    int64_t engineFound = 0, peerFound = 0;
    RunPaired(
        state, "engine/multimap",
        [&] {
            int64_t found = 0;
            for (int i = 0; i < kLookups; ++i)
            {
                AssetBundle::range range = world.bundle->GetPathRange(world.queries[size_t(i) & 4095]);
                // The length of the range is the number of matches, and an empty range adds 0.
                found += range.second - range.first;
            }
            engineFound = found;
        },
        [&] {
            int64_t found = 0;
            // Declared outside the loop so that its storage is reused from one query to the next.
            std::string text;
            for (int i = 0; i < kLookups; ++i)
            {
                const std::string& query = world.queries[size_t(i) & 4095];
                text = query;
                // Folds ASCII capitals and backslashes only, turning "Assets\Folder3" into
                // "assets/folder3".
                for (char& c : text)
                {
                    if (c >= 'A' && c <= 'Z')
                        c = char(c - 'A' + 'a');
                    else if (c == '\\')
                        c = '/';
                }
                // Points at either the folded query or a stored full key, so a resolved name needs
                // no further copy.
                const std::string* key = &text;
                // Only a query without a folder goes through the name forms. If no form matches,
                // the folded text itself is looked up and yields an empty range.
                if (text.find('/') == std::string::npos)
                {
                    const auto& forms = GetExtension(text).empty() ? world.withoutExtension : world.withExtension;
                    auto form = forms.find(text);
                    if (form != forms.end())
                        key = &form->second;
                }
                auto range = world.peer.equal_range(*key);
                found += std::distance(range.first, range.second);
            }
            peerFound = found;
        });
    if (engineFound != peerFound)
        state.SkipWithError("the engine and the multimap found different entries");
    state.counters["found"] = double(engineFound);
}
BENCHMARK(BM_GetPathRangeBesideMultimap)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// The cache index

constexpr int kCachedBundles = 1000;

// Writes the cache folders on the first call and returns their root. If the temporary directory
// cannot be made, it returns an empty string and leaves the caching path unset. The caller must
// have started the engine already, as this function does not do so.
const std::string& CacheLibrary()
{
    static std::string library = [] {
        char pattern[] = "/tmp/velto-bench-cache-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "";
        if (made.empty())
            return made;
        const std::string shared = made + "/VeltoCache/Shared";
        const long now = long(time(nullptr));
        for (int i = 0; i < kCachedBundles; ++i)
        {
            // Hashing the bytes of the index gives each bundle a distinct folder name in
            // hexadecimal digits.
            const std::string folder = shared + "/" + ComputeSHA1Hex(&i, sizeof(i));
            CreateDirectoryRecursive(folder.c_str());
            // The second line is the timestamp that the bare walk parses; each folder is one
            // second older than the one before it. The 2 is followed by the names of the two files
            // written next.
            const std::string info = "-1\n" + std::to_string(now - i) + "\n2\nCAB-" + std::to_string(i) + "\ndata.resource\n";
            WriteBytesToFile(info.data(), info.size(), (folder + "/__info").c_str());
            // The size grows with the index, so the first folder holds a body of 4,096 bytes and
            // the last one 5,095.
            const std::string body(4096 + i, 'x');
            WriteBytesToFile(body.data(), body.size(), (folder + "/CAB-" + std::to_string(i)).c_str());
            WriteBytesToFile(body.data(), 100, (folder + "/data.resource").c_str());
        }
        // The caching path is set once all folders are on disk.
        SetCachingLibraryPath(made);
        RemoveFolderAtExit(made);
        return made;
    }();
    return library;
}

// Adds up file sizes recursively. A folder that cannot be opened counts as 0, and each level keeps
// its directory open while it descends.
uint64_t BareFolderSize(const std::string& path)
{
    uint64_t size = 0;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return 0;
    while (dirent* entry = readdir(dir))
    {
        // Without this the recursion would enter the folder itself and its parent again and again.
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string child = path + "/" + entry->d_name;
        struct stat status;
        if (stat(child.c_str(), &status) != 0)
            continue;
        // A directory contributes the sizes of its contents, not the size of its own entry.
        size += S_ISDIR(status.st_mode) ? BareFolderSize(child) : uint64_t(status.st_size);
    }
    closedir(dir);
    return size;
}

void BM_ReadCacheIndexBesideBareWalk(benchmark::State& state)
{
    // Has to come before the fixture is requested, which uses engine file functions and sets the
    // caching path.
    SetUpEngine();
    // Must name the same folder layout that the fixture writes.
    const std::string shared = CacheLibrary() + "/VeltoCache/Shared";
    size_t engineEntries = 0, bareEntries = 0;
    RunPaired(
        state, "engine/bare",
        [&] {
            AssetBundleCache* cache = GetCachingManager().GetCurrentCache();
            // Starting the read and waiting for it are separate calls, so the index is inspected
            // only after the wait.
            cache->ReadCacheIndex();
            cache->WaitForIndex();
            engineEntries = cache->GetIndex().size();
        },
        [&] {
            struct Entry
            {
                std::string folder;
                int64_t size, time;
            };
            std::vector<Entry> index;
            std::vector<std::string> names;
            DIR* dir = opendir(shared.c_str());
            // The condition stands in for a null check: if the folder could not be opened, the
            // loop is skipped and the index stays empty.
            while (dir)
            {
                dirent* entry = readdir(dir);
                if (!entry)
                    break;
                // Leaves out every name starting with a dot, which covers the entries for the
                // folder itself and its parent.
                if (entry->d_name[0] != '.')
                    names.push_back(shared + "/" + entry->d_name);
            }
            if (dir)
                closedir(dir);
            // readdir gives names in no particular order; sorting them makes the result
            // repeatable, and folders with equal times then stay in name order.
            std::sort(names.begin(), names.end());
            for (const std::string& folder : names)
            {
                struct stat status;
                if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                    continue;
                // At most 255 bytes are read, leaving room for the terminator that the string
                // search needs.
                char text[256] = {0};
                FILE* file = fopen((folder + "/__info").c_str(), "rb");
                int64_t time = 0;
                if (file)
                {
                    const size_t read = fread(text, 1, sizeof(text) - 1, file);
                    fclose(file);
                    text[read] = 0;
                    // Finds the end of the first line; the number after it is the time. A missing
                    // file or a text without a line break gives time 0, and the folder is still
                    // indexed.
                    const char* second = strchr(text, '\n');
                    time = second ? atoll(second + 1) : 0;
                }
                Entry made{folder, int64_t(BareFolderSize(folder)), time};
                // Keeps the index in ascending order of time during insertion. upper_bound places
                // a new entry after those with an equal time, and the position is found before the
                // entry is moved from.
                auto at = std::upper_bound(index.begin(), index.end(), made,
                                           [](const Entry& a, const Entry& b) { return a.time < b.time; });
                index.insert(at, std::move(made));
            }
            bareEntries = index.size();
        });
    // The two sides are compared by the number of entries, so this check does not cover sizes,
    // times or order.
    if (engineEntries != bareEntries)
        state.SkipWithError("the engine and the bare walk indexed different folders");
    state.counters["bundles"] = double(engineEntries);
}
BENCHMARK(BM_ReadCacheIndexBesideBareWalk)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
