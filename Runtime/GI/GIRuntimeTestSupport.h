// Test fixtures of the GI runtime: a GI data folder written with our kit's writer, and a scene's
// lightmap settings whose mapping names the folder's systems.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/Lighting/LightmapSettings.h"

namespace gitest
{
inline std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}

// The object's bytes as the kit writes them, every block holding the same 4 bytes.
inline std::vector<uint8_t> BlocksOfFourBytes(GIKit::DataObject& object)
{
    static uint8_t block[4] = { 1, 2, 3, 4 };
    for (GIKit::DataBlock& b : object.blocks)
        b = { block, 4, 0, 5 };
    std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
    GIKit::WriteDataObject(object, bytes.data());
    return bytes;
}

// One data file of the hash and kind in a GI folder.
inline void PutGIDataFile(const std::string& folder, const Hash128& hash, const char* kind,
                          const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + GetGIDataFilePath(hash, GetGIDataFileExtension(kind).c_str());
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A container whose blocks all hold 4 bytes; a core carries its GUID, environment resolution and
// output size.
inline std::vector<uint8_t> Container(GIKit::DataKind kind, const Hash128& guid = Hash128(), int32_t resolution = 8,
                                      int32_t outputSize = 4)
{
    GIKit::DataObject object{};
    object.kind = kind;
    const int32_t albedo[2] = { 4, 2 };
    memcpy(object.header, albedo, 8);
    if (kind == GIKit::kRadSystemCoreKind || kind == GIKit::kRadProbeSetCoreKind)
        GIKit::SetCoreInfo(object, guid, resolution, outputSize, outputSize);
    return BlocksOfFourBytes(object);
}

// A system's core whose first block places its output texels, and a workspace holding the input
// points (the other blocks as above).
inline std::vector<uint8_t> CoreWithTexels(const Hash128& guid, int32_t width, int32_t height,
                                           const std::vector<GIKit::SurfacePoint>& texels)
{
    GIKit::DataObject object{};
    object.kind = GIKit::kRadSystemCoreKind;
    const int32_t albedo[2] = { 4, 2 };
    memcpy(object.header, albedo, 8);
    GIKit::SetCoreInfo(object, guid, 8, width, height);
    std::vector<uint8_t> block(GIKit::WriteSurfacePointBlock(texels.data(), int32_t(texels.size()), nullptr));
    GIKit::WriteSurfacePointBlock(texels.data(), int32_t(texels.size()), block.data());
    std::vector<uint8_t> bytes = BlocksOfFourBytes(object);
    object.blocks[0] = { block.data(), int32_t(block.size()), 0, 5 };
    bytes.resize(GIKit::WriteDataObject(object, nullptr));
    GIKit::WriteDataObject(object, bytes.data());
    return bytes;
}

struct GIFolder
{
    TemporaryDirectory dir;
    std::string ScenePath() const { return dir / "Levels/Course1.level"; }
    std::string Path() const { return dir / "Levels/GI/Course1"; }
    void Put(const Hash128& hash, const char* kind, const std::vector<uint8_t>& bytes)
    {
        PutGIDataFile(Path(), hash, kind, bytes);
    }
    void PutSystem(const Hash128& hash, const Hash128& guid, int32_t resolution = 8)
    {
        Put(hash, "iws", Container(GIKit::kInputWorkspaceKind));
        Put(hash, "vis", Words({ 4, 7 }));
        Put(hash, "rsc", Container(GIKit::kRadSystemCoreKind, guid, resolution));
        Put(hash, "taw", Container(GIKit::kTextureAlbedoWorkspaceKind));
        Put(hash, "rnt", Words({ 1, 1, 9 }));
        Put(hash, "ecm", Words({ 1, 1, 0 }));
    }
    void PutProbeSet(const Hash128& hash, const Hash128& guid, int32_t resolution = 8)
    {
        Put(hash, "rpc", Container(GIKit::kRadProbeSetCoreKind, guid, resolution));
    }
};

// Lightmap settings in the scene's slot for the test's length, the previous ones put back after.
class SceneLightmapSettings
{
public:
    SceneLightmapSettings()
    {
        m_Saved = GetManagerByIndexPtr(kLightmapSettingsSlot);
        m_Settings = Object::Produce<LightmapSettings>();
        SetManagerPtrByIndex(kLightmapSettingsSlot, m_Settings);
    }
    ~SceneLightmapSettings()
    {
        SetManagerPtrByIndex(kLightmapSettingsSlot, m_Saved);
        DeleteObject(m_Settings);
    }
    LightmapSettings& operator*() { return *m_Settings; }
    LightmapSettings* operator->() { return m_Settings; }

    // A system of the atlas at (offset, 0); its renderer list is empty.
    void AddSystem(const Hash128& radiosityHash, const Hash128& inputHash, int atlas = 0, int offsetX = 0)
    {
        RealtimeGISceneMapping& mapping = m_Settings->GetRealtimeGISceneMapping();
        RealtimeGISystemInformation system;
        system.atlasIndex = atlas;
        system.atlasOffsetX = offsetX;
        system.inputSystemHash.value = inputHash;
        system.radiositySystemHash.value = radiosityHash;
        mapping.m_Systems.push_back(system);
        BuildSceneMappingLookup(mapping);
    }
    void AddAtlas(int size, const Hash128& hash, int firstSystem)
    {
        RealtimeGISystemAtlasInformation atlas;
        atlas.atlasSize = size;
        atlas.atlasHash.value = hash;
        atlas.firstSystemId = firstSystem;
        m_Settings->GetRealtimeGISceneMapping().m_SystemAtlases.push_back(atlas);
    }

private:
    GameManager* m_Saved = nullptr;
    LightmapSettings* m_Settings = nullptr;
};
}  // namespace gitest
