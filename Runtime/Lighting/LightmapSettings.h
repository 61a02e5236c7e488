// LightmapSettings (class 157, manager slot 22): a level's baked lightmaps, lightmaps mode,
// light-probe set, GI settings and the GI scene mapping, with the device texture tables.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Serialize/MathTransfers.h"

// Stored as 16 bytes "bytes[0]" ... "bytes[15]".
struct StoredHash128
{
    Hash128 value;
    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        uint8_t* bytes = reinterpret_cast<uint8_t*>(value.u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

struct RealtimeGIRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    int32_t systemId = 0;
    StoredHash128 instanceHash;
    static const char* GetTypeString() { return "RealtimeGIRendererInformation"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", 0x200000);
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

struct RealtimeGISystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    StoredHash128 inputSystemHash;
    StoredHash128 radiositySystemHash;
    static const char* GetTypeString() { return "RealtimeGISystemInformation"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct RealtimeGISystemAtlasInformation
{
    int32_t atlasSize = 0;
    StoredHash128 atlasHash;
    int32_t firstSystemId = 0;
    static const char* GetTypeString() { return "RealtimeGISystemAtlasInformation"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

struct RealtimeGITerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
    static const char* GetTypeString() { return "RealtimeGITerrainChunksInformation"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// How a level's renderers map onto real-time GI systems and atlases.
struct RealtimeGISceneMapping
{
    std::vector<RealtimeGIRendererInformation> m_Renderers;
    std::vector<RealtimeGISystemInformation> m_Systems;
    std::vector<RealtimeGISystemAtlasInformation> m_SystemAtlases;
    std::vector<RealtimeGITerrainChunksInformation> m_TerrainChunks;
    // (renderer instance ID, index into m_Renderers), sorted by ID; rebuilt after every read.
    std::vector<std::pair<int32_t, int32_t>> m_RendererLookup;

    // The record index of a renderer, the lowest when it is listed twice; -1 when absent.
    int FindRenderer(int32_t instanceID) const;

    static const char* GetTypeString() { return "RealtimeGISceneMapping"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if (transfer.IsReading())
            BuildSceneMappingLookup(*this);
    }
    friend void BuildSceneMappingLookup(RealtimeGISceneMapping& mapping);
};
void BuildSceneMappingLookup(RealtimeGISceneMapping& mapping);

struct LightmapData
{
    PPtr<Texture2DRef> m_Lightmap;
    PPtr<Texture2DRef> m_IndirectLightmap;
    static const char* GetTypeString() { return "LightmapData"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The scene's global-illumination parameters, stored as "m_GISettings" of the lightmap settings;
// the GI runtime reads them through GetGISettings.
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
    static const char* GetTypeString() { return "GISettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(1))
        {
            bool dynamicEnv = true;
            transfer.Transfer(dynamicEnv, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnv ? 0 : 1;
        }
    }
};

struct LightmapTextures
{
    TextureID color = 0;
    TextureID indirect = 0;
};
struct DynamicLightmapTextures
{
    TextureID textures[3] = {0, 0, 0};
};

struct LightProbesReference
{
    static const char* GetClassStringStatic() { return "LightProbes"; }
    static int GetClassIDStatic() { return 258; }
};

class LightmapSettings : public LevelGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(LightmapSettings, 157, LevelGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum { kMaxLightmaps = 254 };
    explicit LightmapSettings(MemoryLabel label) : LevelGameManager(label) {}

    void Awake(int awakeMode) override;
    void Reset() override;

    void UpdateLightmapTextures();
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    // The realtime lightmaps (SetRealtimeLightmaps): one irradiance, directional irradiance and
    // directionality texture per GI atlas, sampled with GetRealtimeLightmapDecodeValues.
    void SetDynamicLightmaps(const DynamicLightmapTextures* entries, size_t count);
    // The bound entry of an index, the empty entry past the end.
    const LightmapTextures& GetLightmapTextures(int index) const;
    const DynamicLightmapTextures& GetDynamicLightmapTextures(int index) const;
    // The first lightmap's decode values (format and, in linear space, its colour space).
    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;
    int GetForwardLightmapsMode() const { return 0; }
    int GetRenderLightmapsMode() const { return 0; }
    int GetRuntimeModeWord() const { return m_RuntimeMode; }
    // The GI mode value; 2 keeps the GI clients from loading and updating.
    void SetRuntimeModeWord(int32_t mode) { m_RuntimeMode = mode; }
    RealtimeGISceneMapping& GetRealtimeGISceneMapping() { return m_RealtimeGISceneMapping; }
    RealtimeGISceneMapping m_RealtimeGISceneMapping;
    PPtr<LightProbesReference> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = 1;
    GISettings m_GISettings;
    int32_t m_RuntimeCPUUsage = 25;

private:
    std::vector<LightmapTextures> m_LightmapTextures;
    std::vector<DynamicLightmapTextures> m_DynamicLightmaps;
    int32_t m_RuntimeMode = 1;
};

// An additively loaded level's lightmap settings merge into the present ones: its renderers'
// baked (and real-time) indices move past the present lightmaps, its lightmaps are appended, and
// the loaded settings object is destroyed.
void MergeLoadedLightmapSettings(LightmapSettings& present, LightmapSettings* loaded,
                                 const std::vector<Object*>& loadedComponents);

// After the objects of a load are awake: an additive load (modes 1 and 5) merges its level's
// lightmap settings into the scene's and destroys them. objectLists is the load's awake queue.
void LightmapSettingsAfterLevelLoad(void* loadContext, void* objectLists, int mode);
LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsPtr();
// The GI record of the lightmap settings in manager slot 22. The slot is not tested: callers
// call it only while the slot holds lightmap settings.
GISettings* GetGISettings();
void RegisterClass_LightmapSettings();
