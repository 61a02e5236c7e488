/*
 * Loads precomputed GI objects from per-hash files and owns them in maps until they are replaced,
 * removed or cleared. Each loader goes through ReadGIFile and touches its map only once a complete
 * object has been read, so a failed read leaves an earlier object in place. Systems gather several
 * objects in one record, while a probe set is a single core whose hash waits in the newly loaded
 * set until it is merged. The records hold raw pointers without destructors, so objects must be
 * freed explicitly before an entry is erased. Albedo and emission images are not loaded but
 * allocated on first request.
 */
#include "Runtime/GI/RadiosityDataManager.h"

#include <cstring>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GI/VeltoGeoStream.h"

namespace
{
// The file steps every loader shares: open, read through a geo stream, report, close.
template<class T, class Reader>
T* ReadGIFile(const std::string& folder, const Hash128& hash, const char* kind, Reader read)
{
    const std::string relative = GetGIDataFilePath(hash, GetGIDataFileExtension(kind).c_str());
    FileAccessor accessor;
    if (!OpenGIDataFile(accessor, folder, relative))
    {
        // The accessor is closed on this path too. Nothing is logged here, so the message below
        // concerns only files that opened but could not be read.
        accessor.Close();
        return nullptr;
    }
    VeltoGeoStream stream(accessor);
    // The reader signals failure by returning null and must already have freed anything it built;
    // the caller owns what it returns.
    T* object = read(stream);
    if (!object)
        ErrorString(FormatString("Failed reading from: '%s'.\n", relative.c_str()).c_str());
    accessor.Close();
    return object;
}

// ReadGIEcmData fills an existing object, so one of size zero is created first. When the read
// fails that object is destroyed here, which gives ReadGIFile the null it expects.
GIEcmData* ReadEcm(GIKit::IGeoStream& stream)
{
    GIEcmData* ecm = CreateGIEcmData(0, 0);
    if (ecm && !ReadGIEcmData(stream, *ecm))
    {
        DestroyGIEcmData(ecm);
        return nullptr;
    }
    return ecm;
}

// Takes ownership of the object and frees the one it displaces. The slot is null when operator[]
// has just created the entry.
template<class T>
void Replace(T*& slot, T* object)
{
    GIKit::DeleteDataObject(slot);
    slot = object;
}

void ChangeBoth(SortedHash128Set<Hash128>& set) { set.MarkChanged(); }
}  // namespace

// Frees everything a record owns, each object through the deleter of its kind. The images come
// from GIKit::Allocate and so go back through GIKit::Free.
void RadiosityDataManager::FreeRecord(RadiosityData& data)
{
    GIKit::DeleteDataObject(data.inputWorkspace);
    DestroyPrecomputedVisibilityData(data.visibility);
    GIKit::DeleteDataObject(data.radiosityCore);
    GIKit::DeleteDataObject(data.albedoWorkspace);
    DestroyRadiosityNormalTexture(data.normalTexture);
    DestroyGIEcmData(data.chartMap);
    GIKit::Free(data.albedoImage);
    GIKit::Free(data.emissionImage);
    // Resetting the pointers lets the record be reused or freed again without a double free.
    data = RadiosityData();
}

bool RadiosityDataManager::LoadInputWorkspace(const std::string& folder, const Hash128& hash)
{
    // The loaders keep the first block and the one the albedo input reads.
    auto* object = ReadGIFile<GIKit::InputWorkspace>(folder, hash, "iws",
                                                      [](GIKit::IGeoStream& s) { return GIKit::ReadInputWorkspace(s, 4); });
    // The map is indexed only on success, because operator[] would otherwise leave an empty record
    // behind for a hash that failed.
    if (object)
        Replace(m_Systems[hash].inputWorkspace, object);
    return object != nullptr;
}

bool RadiosityDataManager::LoadPrecomputedVisibility(const std::string& folder, const Hash128& hash)
{
    auto* object = ReadGIFile<GIVisibilityData>(folder, hash, "vis", ReadPrecomputedVisibilityData);
    if (object)
    {
        RadiosityData& data = m_Systems[hash];
        // Visibility data has its own destroy function, so it is swapped by hand instead of
        // through Replace. The old data goes only after the new has been read.
        DestroyPrecomputedVisibilityData(data.visibility);
        data.visibility = object;
    }
    return object != nullptr;
}

bool RadiosityDataManager::LoadTextureAlbedoWorkspace(const std::string& folder, const Hash128& hash)
{
    auto* object = ReadGIFile<GIKit::TextureAlbedoWorkspaceMaterialData>(
        folder, hash, "taw", [](GIKit::IGeoStream& s) { return GIKit::ReadTextureAlbedoWorkspaceMaterialData(s, 1); });
    if (object)
        Replace(m_Systems[hash].albedoWorkspace, object);
    return object != nullptr;
}

bool RadiosityDataManager::LoadRadSystemCore(const std::string& folder, const Hash128& hash)
{
    auto* object = ReadGIFile<GIKit::RadSystemCore>(folder, hash, "rsc",
                                                     [](GIKit::IGeoStream& s) { return GIKit::ReadRadSystemCore(s, 0); });
    if (object)
        Replace(m_Systems[hash].radiosityCore, object);
    return object != nullptr;
}

bool RadiosityDataManager::LoadRadiosityNormalTexture(const std::string& folder, const Hash128& hash)
{
    auto* object = ReadGIFile<RadiosityNormalTexture>(folder, hash, "rnt", ReadRadiosityNormalTexture);
    if (object)
    {
        RadiosityData& data = m_Systems[hash];
        DestroyRadiosityNormalTexture(data.normalTexture);
        data.normalTexture = object;
    }
    return object != nullptr;
}

bool RadiosityDataManager::LoadGIEcmData(const std::string& folder, const Hash128& hash)
{
    auto* object = ReadGIFile<GIEcmData>(folder, hash, "ecm", ReadEcm);
    if (object)
    {
        RadiosityData& data = m_Systems[hash];
        DestroyGIEcmData(data.chartMap);
        data.chartMap = object;
    }
    return object != nullptr;
}

bool RadiosityDataManager::LoadRadProbeSetCore(const std::string& folder, const Hash128& hash)
{
    auto* object = ReadGIFile<GIKit::RadProbeSetCore>(
        folder, hash, "rpc", [](GIKit::IGeoStream& s) { return GIKit::ReadRadProbeSetCore(s, 0xFFFFFFFF); });
    // This is the one place that adds a probe set entry, so a stored core is never null.
    if (object)
        Replace(m_ProbeSets[hash], object);
    return object != nullptr;
}

bool RadiosityDataManager::LoadSystemCoreData(const std::string& folder, const Hash128& hash)
{
    // A failed rsc returns early and leaves the record as it was.
    if (!LoadRadSystemCore(folder, hash))
        return false;
    // The ecm is not tried once the rnt has failed. Either failure drops the whole record,
    // including an input workspace or visibility data loaded earlier for the hash.
    if (LoadRadiosityNormalTexture(folder, hash) && LoadGIEcmData(folder, hash))
    {
        m_LoadedSystems.Add(hash);
        return true;
    }
    RemoveSystemData(hash);
    return false;
}

bool RadiosityDataManager::LoadProbeSetData(const std::string& folder, const Hash128& hash)
{
    if (!LoadRadProbeSetCore(folder, hash))
        return false;
    // Recorded as new only; the hash joins the loaded set when MergeLoadedProbeSets runs.
    m_NewlyLoadedProbeSets.Add(hash);
    return true;
}

void RadiosityDataManager::MergeLoadedProbeSets()
{
    const dynamic_array<Hash128>& fresh = m_NewlyLoadedProbeSets.Sorted();
    // Added before the clear below, which empties the set these hashes are read from.
    m_LoadedProbeSets.AddRange(fresh.begin(), fresh.end());
    m_NewlyLoadedProbeSets.Clear();
    ChangeBoth(m_NewlyLoadedProbeSets);
}

void RadiosityDataManager::LoadSystemsData(const std::string& folder, const std::vector<Hash128>& hashes)
{
    for (const Hash128& hash : hashes)
    {
        // Every step runs whatever the one before gave.
        bool ok = LoadInputWorkspace(folder, hash);
        // The call stands left of the && so that an earlier failure cannot short-circuit it. One
        // false sticks: a missing iws still reports the hash even when the other three steps
        // succeed.
        ok = LoadPrecomputedVisibility(folder, hash) && ok;
        ok = LoadSystemCoreData(folder, hash) && ok;
        ok = LoadTextureAlbedoWorkspace(folder, hash) && ok;
        if (!ok)
            ErrorString(FormatString("Failed loading system data for hash: 0x%s", Hash16ToHexString(hash.Bytes()).c_str())
                            .c_str());
    }
}

void RadiosityDataManager::LoadProbeSetsData(const std::string& folder, const std::vector<Hash128>& hashes)
{
    for (const Hash128& hash : hashes)
        LoadProbeSetData(folder, hash);
    // Runs once after the loop and whatever failed, since failed hashes never entered the new set.
    MergeLoadedProbeSets();
}

// The pointer leads into a std::map node, so it survives adding or removing other hashes and dies
// when this one is removed or the systems are cleared.
RadiosityData* RadiosityDataManager::FindSystemData(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    return it != m_Systems.end() ? &it->second : nullptr;
}

GIKit::RadProbeSetCore* RadiosityDataManager::FindProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    return it != m_ProbeSets.end() ? it->second : nullptr;
}

GIKit::DataObject* RadiosityDataManager::FindCubeMapData(const Hash128& hash)
{
    auto it = m_CubeMaps.find(hash);
    return it != m_CubeMaps.end() ? it->second : nullptr;
}

void RadiosityDataManager::RemoveSystemData(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    if (it == m_Systems.end())
        return;
    // Erasing alone would leak, as the record has only raw pointers. An unknown hash has already
    // returned above.
    FreeRecord(it->second);
    m_Systems.erase(it);
}

void RadiosityDataManager::RemoveCubeMapData(const Hash128& hash)
{
    auto it = m_CubeMaps.find(hash);
    if (it == m_CubeMaps.end())
        return;
    GIKit::DeleteDataObject(it->second);
    m_CubeMaps.erase(it);
}

bool RadiosityDataManager::GetAlbedoImageSize(const RadiosityData& data, int32_t* width, int32_t* height) const
{
    // The size comes from the radiosity core, so the images can be made only for a record whose
    // core gives one.
    return GIKit::GetTextureAlbedoSize(data.radiosityCore, width, height);
}

bool RadiosityDataManager::AllocateImages(RadiosityData& data)
{
    int32_t width = 0, height = 0;
    // Checked before anything is freed, so a failure here leaves existing images untouched.
    if (!GetAlbedoImageSize(data, &width, &height))
        return false;
    // Both images are replaced together, so pointers handed out earlier become invalid and their
    // contents are lost.
    GIKit::Free(data.albedoImage);
    GIKit::Free(data.emissionImage);
    // Four bytes per texel: 64 by 32 gives 8192. Widening before multiplying keeps the product out
    // of 32-bit range limits.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    data.albedoImage = static_cast<uint8_t*>(GIKit::Allocate(bytes, 16));
    data.emissionImage = static_cast<uint8_t*>(GIKit::Allocate(bytes, 16));
    if (data.albedoImage)
        std::memset(data.albedoImage, 0, bytes);
    if (data.emissionImage)
        std::memset(data.emissionImage, 0, bytes);
    // If just one allocation succeeds the result is false, but that image stays in the record,
    // which frees it later.
    return data.albedoImage && data.emissionImage;
}

uint8_t* RadiosityDataManager::GetAlbedoImage(RadiosityData& data)
{
    // An existing image is returned as it is, with its contents; zero-filling happens only on
    // allocation.
    if (!data.albedoImage && !AllocateImages(data))
        return nullptr;
    return data.albedoImage;
}

uint8_t* RadiosityDataManager::GetEmissionImage(RadiosityData& data)
{
    if (!data.emissionImage && !AllocateImages(data))
        return nullptr;
    return data.emissionImage;
}

void RadiosityDataManager::ReleaseAlbedoAndEmissionImages()
{
    for (auto& entry : m_Systems)
    {
        GIKit::Free(entry.second.albedoImage);
        GIKit::Free(entry.second.emissionImage);
        // Nulling makes the next request allocate afresh and keeps FreeRecord from freeing the
        // same memory twice. The records and their loaded objects stay.
        entry.second.albedoImage = nullptr;
        entry.second.emissionImage = nullptr;
    }
}

void RadiosityDataManager::ClearSystems()
{
    // Objects are freed while the map still holds their pointers; clearing first would lose them.
    for (auto& entry : m_Systems)
        FreeRecord(entry.second);
    m_Systems.clear();
    m_LoadedSystems.Clear();
    ChangeBoth(m_LoadedSystems);
}

void RadiosityDataManager::ClearProbeSets()
{
    for (auto& entry : m_ProbeSets)
        GIKit::DeleteDataObject(entry.second);
    m_ProbeSets.clear();
    // The hash sets are emptied along with the cores, so none of them names a probe set that is
    // gone.
    for (SortedHash128Set<Hash128>* set : {&m_LoadedProbeSets, &m_NewlyLoadedProbeSets, &m_ProbeSetsCleared})
    {
        set->Clear();
        ChangeBoth(*set);
    }
}

void RadiosityDataManager::ClearCubeMaps()
{
    for (auto& entry : m_CubeMaps)
        GIKit::DeleteDataObject(entry.second);
    m_CubeMaps.clear();
    m_CubeMapsWanted.Clear();
    m_CubeMapsWanted.MarkChanged();
}

// Also run by the destructor. Calling it again is harmless, because the maps are empty by then.
void RadiosityDataManager::ClearAll()
{
    ClearSystems();
    ClearProbeSets();
    ClearCubeMaps();
}
