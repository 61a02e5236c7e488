// Asset bundles: opening a bundle from a downloaded web stream (recognition by its file names,
// the "archive:/" paths of its files, the checks against the running player) and the registry of
// loaded bundles by bundle name and by streamed level name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class AssetBundle;
class WebStream;
class WWW;

class AssetBundleManager
{
public:
    // Replaces the bundle kept under its name; adds the file redirects and the level names.
    void RegisterAssetBundle(AssetBundle& bundle);
    // Forgets the bundle's name and level entries, only where they name this bundle.
    void UnregisterAssetBundle(AssetBundle& bundle);
    AssetBundle* FindAssetBundle(const char* name) const;
    // "archive:/<folder>/BuildPlayer-<level>", or empty when no bundle registered the level.
    std::string GetLevelPath(const std::string& level) const;

    // Extends the list with the assets of the named bundles, keeps only scripts when asked, and
    // orders it: scripts (class 115) first, then by file index and local identifier.
    void ResolvePreloadList(const std::vector<std::string>& dependencies, dynamic_array<int32_t>& list,
                            bool scriptsOnly) const;

    size_t GetBundleCount() const { return m_Names.size(); }
    size_t GetLevelCount() const { return m_Levels.size(); }

private:
    std::vector<std::pair<std::string, AssetBundle*>> m_Names;
    std::map<std::string, AssetBundle*> m_Levels;
};

AssetBundleManager& GetAssetBundleManager();

// The folder of a bundle's files below "archive:/", from its first file name: the whole name for
// "CustomAssetBundle" and "CAB" names, the file name without extension for "BuildPlayer" names,
// each followed by "/"; else empty.
std::string GetArchiveFolder(const std::string& firstFileName);
std::string GetArchiveRoot(const std::string& firstFileName);
// Extension empty, "assets" or "sharedAssets".
bool IsSerializedFilePath(const std::string& path);
void UnloadStreams(const std::vector<std::string>& paths);

// The bundle of a finished download, made on the first call and the same afterwards; null while
// the download runs or when it holds no bundle. A cached download answers through the cache.
AssetBundle* ExtractAssetBundleFromWWW(WWW& www);
// name is quoted in the messages (the URL for a download).
AssetBundle* ExtractAssetBundle(WebStream* stream, const char* name, bool checkCompatibility);
// Finds the AssetBundle object of the main file (local identifier 1, or 2 behind a preload list)
// or makes an empty one, attaches the stream, checks the stamp and registers the bundle.
AssetBundle* LoadAssetBundleObject(const char* name, const std::string& mainPath, WebStream* stream,
                                   bool checkCompatibility);
bool CheckSerializedFileTypeCompatibility(const std::string& path, const char* name, std::string& error);
bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const char* name, std::string& error);
// The loaded streamed-scene bundle knows the level and its scene file is open.
bool IsAssetBundleScene(const std::string& level, std::string* scenePath = nullptr);
