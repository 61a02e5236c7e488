// Writes the seed corpora of the bundle fuzz targets (run once; the seeds are committed):
// storedassetbundles (stored tables of contents), bundlearchives (whole archives of the Tools
// writer, raw and compressed, with and without checks) and cacheinfo ("__info" files).
// usage: fuzz_bundle_seeds <Runtime/Player/fuzz/corpus>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Tools/WriteAssetBundle/AssetBundleWriter.h"

namespace
{
// Joins the bytes a target reads ahead of its payload with the payload itself, as one seed file.
// An empty head makes the file exactly the payload. A failed write is reported and the remaining
// seeds are still attempted.
void Write(const std::string& path, const std::vector<uint8_t>& head, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> all = head;
    all.insert(all.end(), bytes.begin(), bytes.end());
    if (!WriteBytesToFile(all.data(), all.size(), path.c_str()))
        fprintf(stderr, "cannot write %s\n", path.c_str());
}

// The caller owns the returned asset and ends it with DeleteObject.
TextAsset* Text(const char* name, const char* text)
{
    TextAsset* asset = Object::Produce<TextAsset>();
    asset->SetName(name);
    asset->SetScriptText(text);
    return asset;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string corpus = argv[1];
    StartClassSystem();
    FuzzEnsureClass<TextAsset>();
    FuzzEnsureClass<PreloadData>();
    FuzzEnsureClass<AssetBundle>();

    // Stored tables of contents.
    AssetBundle* table = Object::Produce<AssetBundle>();
    // Two entries, so a preload range fits while index plus size is at most 2: {0, 2} takes both,
    // {1, 1} the last, and {2, 0} is empty right at the end.
    table->m_PreloadTable = {PPtr<Object>(5), PPtr<Object>(7)};
    table->AddAsset("assets/a.prefab", AssetInfo{0, 2, PPtr<Object>(5)});
    // The same key a second time, so a path lookup has a range of more than one entry to walk.
    table->AddAsset("assets/a.prefab", AssetInfo{1, 1, PPtr<Object>(7)});
    // Identifier 9 is absent from the preload table; the container can name an asset that nothing
    // preloads.
    table->AddAsset("folder/b.txt", AssetInfo{2, 0, PPtr<Object>(9)});
    table->m_MainAsset = AssetInfo{0, 1, PPtr<Object>(5)};
    table->m_AssetBundleName = "named";
    table->m_Dependencies = {"base", "other"};
    FuzzWriteSelectedSeeds(corpus + "/storedassetbundles", "toc", 0, *table);
    AssetBundle* empty = Object::Produce<AssetBundle>();
    FuzzWriteSelectedSeeds(corpus + "/storedassetbundles", "empty", 0, *empty);
    DeleteObject(table);
    DeleteObject(empty);

    // Whole archives.
    TextAsset* hero = Text("Hero", "hero");
    TextAsset* sword = Text("Sword", "sword");
    BundleFileContents contents;
    // The sword is preloaded by both entries, so the two preload lists overlap.
    contents.assets = {{"assets/hero.prefab", hero, {hero, sword}}, {"assets/sword.asset", sword, {sword}}};
    contents.mainAssetKey = "assets/hero.prefab";
    contents.bundleName = "heroes";
    contents.dependencies = {"base"};
    const std::vector<uint8_t> main = WriteAssetBundleFile(contents);
    BundleFileContents scenes;
    scenes.assets = {{"Assets/Level1.scene", hero, {hero}}};
    scenes.streamedScenes = true;
    scenes.preloadDataFirst = true;
    const std::vector<uint8_t> level = WriteAssetBundleFile(scenes);
    // Both files are serialized by now, and the second one still used the hero. The archives below
    // need only the bytes.
    DeleteObject(hero);
    DeleteObject(sword);
    for (bool compressed : {false, true})
    {
        const char* kind = compressed ? "compressed" : "raw";
        WebStreamArchive one = WriteAssetBundleArchive({{"CAB-seed", main}}, compressed);
        Write(corpus + "/bundlearchives/one-" + kind, {1}, one.bytes);
        // The second entry is three plain bytes, so this archive also carries a file that is not
        // serialized data.
        WebStreamArchive two =
            WriteAssetBundleArchive({{"BuildPlayer-Level1.sharedAssets", level}, {"data.resource", {'r', 'e', 's'}}}, compressed);
        Write(corpus + "/bundlearchives/scene-" + kind, {0}, two.bytes);
    }

    // "__info" files.
    const char* infos[] = {"-1\n1700000000\n2\nCAB-a\nres.resource\n", "-1\n1\n0\n", "-1\n100\n3\nCAB-a\n",
                           "-1\n100\n1\n../escape\n", "1700000000\n1\n0\n"};
    // The third text announces three names but lists one, and the fourth names a path outside its
    // folder, which the cacheinfo target checks no valid file does.
    int n = 0;
    for (const char* info : infos)
    {
        const std::string text = info;
        // No head here, since that target parses its whole input. The position in the list gives
        // the name, info-0 to info-4, so a text inserted earlier renames the later seeds.
        Write(corpus + "/cacheinfo/info-" + std::to_string(n++), {}, std::vector<uint8_t>(text.begin(), text.end()));
    }
    return 0;
}
