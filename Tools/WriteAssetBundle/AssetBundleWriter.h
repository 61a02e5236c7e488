// Tools: asset bundles for tests, fuzz seeds and benchmarks. The main file stores the
// AssetBundle object (local identifier 1, or 2 behind a PreloadData) and the assets after it;
// container keys are written in lower case, as the lookups expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/WriteWebStream/WebStreamWriter.h"

class Object;

struct BundleAssetEntry
{
    std::string key;
    Object* asset = nullptr;
    // Loaded with the asset (the asset itself is not added unless listed).
    std::vector<Object*> preload;
};

struct BundleFileContents
{
    // Objects are stored in the order they are first met: the assets, then what they preload,
    // then extraObjects.
    std::vector<BundleAssetEntry> assets;
    std::vector<Object*> extraObjects;
    // A key of assets, or empty for no main asset.
    std::string mainAssetKey;
    std::string bundleName;
    std::vector<std::string> dependencies;
    bool streamedScenes = false;
    bool preloadDataFirst = false;
    uint32_t runtimeCompatibility = 1;
    // Keys as given instead of lower case (to test stored capitals).
    bool keepKeyCase = false;
    SerializedFileWriteOptions fileOptions;
};

// The serialized file's bytes; empty when the writer fails.
std::vector<uint8_t> WriteAssetBundleFile(const BundleFileContents& contents);
// One archive of the named files (the first is the bundle's main file).
WebStreamArchive WriteAssetBundleArchive(const std::vector<WebStreamFile>& files, bool compressed);
