// The store of every precomputed GI object loaded, keyed by its Hash128: per system its kit
// objects, normal texture, chart map and the albedo and emission images filled at run time;
// per probe set its core; per cube map its core. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/SortedHash128Set.h"

struct RadiosityData
{
    GIKit::InputWorkspace* inputWorkspace = nullptr;
    GIVisibilityData* visibility = nullptr;
    GIKit::RadSystemCore* radiosityCore = nullptr;
    GIKit::TextureAlbedoWorkspaceMaterialData* albedoWorkspace = nullptr;
    RadiosityNormalTexture* normalTexture = nullptr;
    GIEcmData* chartMap = nullptr;
    uint8_t* albedoImage = nullptr;
    uint8_t* emissionImage = nullptr;
};

class RadiosityDataManager
{
public:
    RadiosityDataManager() = default;
    ~RadiosityDataManager() { ClearAll(); }
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    // Each loads one file of the hash from the folder and stores it; a failure stores nothing.
    bool LoadInputWorkspace(const std::string& folder, const Hash128& hash);
    bool LoadPrecomputedVisibility(const std::string& folder, const Hash128& hash);
    bool LoadTextureAlbedoWorkspace(const std::string& folder, const Hash128& hash);
    bool LoadRadSystemCore(const std::string& folder, const Hash128& hash);
    bool LoadRadiosityNormalTexture(const std::string& folder, const Hash128& hash);
    bool LoadGIEcmData(const std::string& folder, const Hash128& hash);
    bool LoadRadProbeSetCore(const std::string& folder, const Hash128& hash);

    // A system counts as loaded when its rsc, rnt and ecm files all load; otherwise its record
    // goes, with whatever was loaded for it before.
    bool LoadSystemCoreData(const std::string& folder, const Hash128& hash);
    bool LoadProbeSetData(const std::string& folder, const Hash128& hash);
    void MergeLoadedProbeSets();
    // A scene's systems: iws, vis, the core data and taw for each, one error line per failed hash.
    void LoadSystemsData(const std::string& folder, const std::vector<Hash128>& hashes);
    // A scene's probe sets, failures left out, then merged.
    void LoadProbeSetsData(const std::string& folder, const std::vector<Hash128>& hashes);

    RadiosityData* FindSystemData(const Hash128& hash);
    template<class T>
    RadiosityData* FindSystemData(const T& element) { return FindSystemData(Hash128KeyOf(element)); }
    GIKit::RadProbeSetCore* FindProbeSetData(const Hash128& hash);
    GIKit::DataObject* FindCubeMapData(const Hash128& hash);
    void RemoveSystemData(const Hash128& hash);
    void RemoveCubeMapData(const Hash128& hash);

    // Allocate both images, zero-filled, when the one asked for is absent; none on failure.
    uint8_t* GetAlbedoImage(RadiosityData& data);
    uint8_t* GetEmissionImage(RadiosityData& data);
    bool GetAlbedoImageSize(const RadiosityData& data, int32_t* width, int32_t* height) const;
    void ReleaseAlbedoAndEmissionImages();

    void ClearSystems();
    void ClearProbeSets();
    void ClearCubeMaps();
    void ClearAll();

    SortedHash128Set<Hash128>& LoadedSystems() { return m_LoadedSystems; }
    SortedHash128Set<Hash128>& LoadedProbeSets() { return m_LoadedProbeSets; }
    SortedHash128Set<Hash128>& NewlyLoadedProbeSets() { return m_NewlyLoadedProbeSets; }
    SortedHash128Set<Hash128WithInt>& CubeMapsWanted() { return m_CubeMapsWanted; }
    const std::map<Hash128, RadiosityData>& Systems() const { return m_Systems; }
    const std::map<Hash128, GIKit::RadProbeSetCore*>& ProbeSets() const { return m_ProbeSets; }

private:
    bool AllocateImages(RadiosityData& data);
    static void FreeRecord(RadiosityData& data);

    SortedHash128Set<Hash128> m_LoadedSystems;
    std::map<Hash128, RadiosityData> m_Systems;
    SortedHash128Set<Hash128> m_LoadedProbeSets;
    SortedHash128Set<Hash128> m_NewlyLoadedProbeSets;
    SortedHash128Set<Hash128> m_ProbeSetsCleared;
    std::map<Hash128, GIKit::RadProbeSetCore*> m_ProbeSets;
    SortedHash128Set<Hash128WithInt> m_CubeMapsWanted;
    std::map<Hash128, GIKit::DataObject*> m_CubeMaps;
};
