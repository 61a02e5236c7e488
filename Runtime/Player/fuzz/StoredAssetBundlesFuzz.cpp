// Fuzz target of the stored form of an asset bundle's table of contents. Input: byte 0 picks the
// read (0 native stream, 1 byte-swapped stream, 2 converting read over the class's own type
// tree); the rest is the stored data. After the read every preload range lies inside the preload
// table, and the name lookups and the level names walk the container.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectClasses();
    FuzzEnsureClass<AssetBundle>();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    VELTO_FUZZ_CHECK(bundle != nullptr, "the bundle is produced");
    FuzzReadInto(*bundle, data[0] % 3, stored.Data(), stored.Size());
    const uint64_t table = bundle->m_PreloadTable.size();
    auto inside = [&](const AssetInfo& info) {
        return info.preloadIndex >= 0 && info.preloadSize >= 0 &&
               uint64_t(info.preloadIndex) + uint64_t(info.preloadSize) <= table;
    };
    VELTO_FUZZ_CHECK(inside(bundle->m_MainAsset), "the main asset's preload range is inside the table");
    int64_t sum = 0;
    for (const AssetBundleContainerEntry& entry : bundle->m_Container)
    {
        VELTO_FUZZ_CHECK(inside(entry.second), "every preload range is inside the table");
        for (int32_t i = 0; i < entry.second.preloadSize; ++i)
            sum += bundle->m_PreloadTable[size_t(entry.second.preloadIndex + i)].GetInstanceID();
        AssetBundle::range found = bundle->GetPathRange(entry.first);
        VELTO_FUZZ_CHECK(found.first != found.second, "every stored key is found again");
        for (AssetBundle::iterator at = found.first; at != found.second; ++at)
            sum += bundle->EntryAt(at).second.asset.GetInstanceID();
        std::vector<uint32_t> indices;
        bundle->FindEntriesOfAsset(entry.second.asset.GetInstanceID(), indices);
        VELTO_FUZZ_CHECK(!indices.empty(), "every asset is indexed");
    }
    bundle->m_IsStreamedSceneAssetBundle = true;
    sum += int64_t(bundle->GetLevelNames().size());
    VELTO_FUZZ_CHECK(sum == sum, "the container is walked");
    DeleteObject(bundle);
    return 0;
}
