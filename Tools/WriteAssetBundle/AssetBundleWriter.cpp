// Tools: writes asset bundles.
#include "Tools/WriteAssetBundle/AssetBundleWriter.h"

#include <algorithm>
#include <map>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/Loading/PreloadData.h"

// Builds a temporary AssetBundle (and a PreloadData if asked for), numbers the caller's objects,
// fills the tables and serializes everything. The caller keeps ownership of the objects in
// contents; just the two made here are deleted.
std::vector<uint8_t> WriteAssetBundleFile(const BundleFileContents& contents)
{
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    PreloadData* preloadData = contents.preloadDataFirst ? Object::Produce<PreloadData>() : nullptr;
    int64_t nextID = contents.preloadDataFirst ? 3 : 2;
    std::vector<Object*> order;
    std::map<Object*, int64_t> ids;
    // Nulls and repeats are skipped: nextID advances only when the map takes a new object, so
    // identifiers have no gaps and follow order. Without PreloadData, assets A and B with A
    // preloading B and C give A=2, B=3, C=4.
    auto add = [&](Object* object) {
        if (object && ids.emplace(object, nextID).second)
        {
            ++nextID;
            order.push_back(object);
        }
    };
    for (const BundleAssetEntry& asset : contents.assets)
        add(asset.asset);
    for (const BundleAssetEntry& asset : contents.assets)
        for (Object* object : asset.preload)
            add(object);
    for (Object* object : contents.extraObjects)
        add(object);

    bool mainSet = false;
    for (const BundleAssetEntry& asset : contents.assets)
    {
        AssetInfo info;
        // Read before this asset's preloads are appended, so index and size mark its slice of the
        // shared table. Preload lists of 2 and 3 objects give (0, 2) and (2, 3).
        info.preloadIndex = int32_t(bundle->m_PreloadTable.size());
        info.preloadSize = int32_t(asset.preload.size());
        info.asset = PPtr<Object>(asset.asset);
        for (Object* object : asset.preload)
            bundle->m_PreloadTable.push_back(PPtr<Object>(object));
        std::string key = asset.key;
        // Keys of streamed-scene bundles are level names, looked up as given.
        if (!contents.keepKeyCase && !contents.streamedScenes)
            std::transform(key.begin(), key.end(), key.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        bundle->AddAsset(key, info);
        // The first asset under the key is the main one.
        if (!mainSet && asset.key == contents.mainAssetKey)
        {
            // The match uses the key as given, not the lowered one, so mainAssetKey must have the
            // same capitals as the entry.
            bundle->m_MainAsset = info;
            mainSet = true;
        }
        if (preloadData)
            for (Object* object : asset.preload)
                preloadData->m_Assets.push_back(PPtr<Object>(object));
    }
    bundle->m_AssetBundleName = contents.bundleName;
    bundle->m_Dependencies = contents.dependencies;
    bundle->m_IsStreamedSceneAssetBundle = contents.streamedScenes;
    bundle->m_RuntimeCompatibility = contents.runtimeCompatibility;
    bundle->SetName("");

    SerializedFileWriter writer(contents.fileOptions);
    if (preloadData)
        writer.AddObject(1, *preloadData);
    writer.AddObject(contents.preloadDataFirst ? 2 : 1, *bundle);
    for (Object* object : order)
        writer.AddObject(ids[object], *object);
    std::vector<uint8_t> bytes;
    if (!writer.WriteToBytes(bytes))
        bytes.clear();
    DeleteObject(bundle);
    if (preloadData)
        DeleteObject(preloadData);
    return bytes;
}

WebStreamArchive WriteAssetBundleArchive(const std::vector<WebStreamFile>& files, bool compressed)
{
    WebStreamWriteOptions options;
    options.compressed = compressed;
    // A single level that needs every file: three files give index 2. The empty case avoids
    // wrapping 0 - 1; index 0 is then out of range and WriteWebStream uses the payload length.
    options.levelLastFiles = {uint32_t(files.empty() ? 0 : files.size() - 1)};
    return WriteWebStream(files, options);
}
