// The real-time GI runtime: owns the kit's update manager, the current scene's precomputed data,
// the kit objects made from it and the textures their results land in. It is a GI scene client
// (priority 3) and is published in the module-interface table (IRealtimeGI) for the renderers'
// emission changes. Main thread only; the kit works on its own threads behind the update manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/BaseClasses/GlobalIlluminationModule.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GI/GISceneManagerClients.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/RadiosityDataManager.h"
#include "Runtime/GI/VeltoGPUTexture.h"
#include "Runtime/Lighting/LightProbes.h"

class Renderer;
class Texture2D;
class LightProbes;

// The three output textures of one lightmap atlas, shared by its systems.
struct GIAtlasTextures
{
    enum { kIrradiance = 0, kDirectionalIrradiance = 1, kDirectionality = 2 };
    int32_t textures[3] = { 0, 0, 0 };
    uint8_t dirty[3] = { 0, 0, 0 };
    // Outputs pointing into the textures; the record goes once nothing does.
    std::atomic<int32_t> useCount{1};
};

// A current-set entry: the data hash with the GUID it has in the kit (and, for cube maps, the
// engine object it serves).
struct GIObjectEntry
{
    Hash128 key;
    GIKit::GeoGuid guid;
};
struct GICubeMapEntry
{
    Hash128 key;
    GIKit::GeoGuid guid;
    int32_t owner = 0;
};

template<class Wanted, class Current>
struct GIObjectChanges
{
    std::vector<Wanted> additions;
    std::vector<Current> removals;
};
typedef GIObjectChanges<Hash128, GIObjectEntry> GISystemChanges;
typedef GIObjectChanges<Hash128WithInt, GICubeMapEntry> GICubeMapChanges;

// The environment resolution every kit object must have been precomputed for.
constexpr int32_t kGIEnvironmentResolution = 8;

class GIRuntimeManager;

// A kit system whose outputs are blocks of its atlas's textures.
class AtlasedSystem : public GIKit::BaseSystem
{
public:
    explicit AtlasedSystem(GIRuntimeManager& manager) : m_Manager(manager) {}
    ~AtlasedSystem() override;
    void AllocateOutput(int index) override;
    void* GetOutput(int index) const override;
    int GetOutputPitch(int index) const override;
    void SetOutputUpdated(int index, bool flag) override;
    void CommitOutputs() override;
    GIAtlasTextures* GetAtlasTextures() const { return m_Atlas; }

private:
    GIRuntimeManager& m_Manager;
    GIAtlasTextures* m_Atlas = nullptr;
    void* m_Outputs[GIKit::kMaxSystemOutputs] = {};
    int32_t m_Pitches[GIKit::kMaxSystemOutputs] = {};
};

class GIRuntimeManager : public GISceneManagerClient, public IRealtimeGI
{
public:
    GIRuntimeManager();
    ~GIRuntimeManager() override;

    // Module start and end: the kit allocator, the client list, the manager and its slot.
    static void Initialize();
    static void Shutdown();

    // Client operations.
    int32_t GetPriority() const override { return 3; }
    uint32_t GetUpdateRequests() const override;
    void OnEnterPlayMode() override { RequestAlbedoUpdateForAllSystems(); }
    void OnExitPlayMode() override { RequestAlbedoUpdateForAllSystems(); }
    void LoadScene(const std::string& scenePath) override;
    void ApplyLightChanges(const GILightChanges& changes) override;
    void SetEnvironmentHash(const Hash128& hash) override;
    uint32_t GetLightModeMask() const override;
    void Update() override;
    void Clear() override;
    void ReleaseAlbedoBuffers(void* context) override;
    Hash128 ComputeEnvironmentHash() const override;
    bool WantsUpdates() const override { return true; }

    // Module interface.
    bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& emission) override;
    bool UpdateMaterials(int32_t rendererInstanceID) override;

    // The update manager, made first when there is none; null when it cannot be made.
    HLRTManager* GetUpdateManager();
    HLRTManager* PeekUpdateManager() const { return m_UpdateManager; }
    bool ResetUpdateManager();
    bool UpdateWorkerProperties(bool force);

    // Scene load and repair.
    void LoadSceneData(const std::string& folder);
    void PublishRealtimeLightmaps();
    void ResizeProbeOutput(int count);
    void RepairSystems();
    void RepairProbeSets(LightProbes& probes);
    void UpdateCubeMaps();

    // Adding and removing kit objects.
    bool ApplySystemChanges(const GISystemChanges& changes);
    bool ApplyProbeSetChanges(const GISystemChanges& changes, LightProbes& probes);
    bool AddProbeSet(const Hash128& hash, GIKit::RadProbeSetCore* core, LightProbes& probes);
    bool ApplyCubeMapChanges(const GICubeMapChanges& changes);
    void RemoveAllProbeSets();

    // Albedo requests: the meta pass renders a system's images; the kit is sent their mean colour
    // (our kit bounces a system's light with one albedo).
    bool RequestAlbedoUpdateForAllSystems();
    bool UpdateSystemAlbedo(const GIKit::GeoGuid& guid);
    bool RenderSystemAlbedoAndEmission(const GIKit::GeoGuid& guid, bool withEmission, bool withBakedEmission);
    bool ProcessPendingAlbedoUpdates();
    bool SendSystemAlbedo(const GIKit::GeoGuid& guid);

    // Atlas outputs.
    void* CreateSystemOutputTextures(const GIKit::GeoGuid& guid, GIAtlasTextures*& record, int outputIndex);
    int32_t GetAtlasRowBytes(const GIKit::GeoGuid& guid) const;
    Texture2D* GetSystemTexture(const Hash128& dataHash, int index);
    void ReleaseAtlasTextures();
    // Refused, with a logged error, while the record is in use.
    static bool DestroyGIAtlasTextures(GIAtlasTextures& record);

    // Debug textures of a system: 1 albedo, 2 emission, 3 irradiance output, 4 directional
    // irradiance output, 7 input lighting samples. The caller owns what CreateSystemTexture makes.
    Texture2D* CreateSystemTexture(const GIKit::GeoGuid& guid, int type);
    bool GetSystemTextureSize(const GIKit::GeoGuid& guid, int type, int32_t* width, int32_t* height);
    bool FillSystemTexture(const GIKit::GeoGuid& guid, int type, Color32* destination, size_t texelCount);
    // Changes when the texture's content may have (the albedo or output version moved).
    Hash128 GetSystemTextureVersion(const GIKit::GeoGuid& guid, int type) const;
    int32_t GetInputLightingSampleCount(const GIKit::GeoGuid& guid);
    struct InputLightingSample
    {
        ColorRGBA color;
        GIKit::InputWorkspaceDebugPoint point;
    };
    bool CopyInputLighting(const GIKit::GeoGuid& guid, std::vector<InputLightingSample>& samples);

    // State, for the debug view and checks.
    RadiosityDataManager& GetDataStore() { return m_DataStore; }
    const GIKit::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    int32_t GetWorkerCount() const { return m_WorkerCount; }
    int32_t GetProcessorCount() const { return m_ProcessorCount; }
    void SetProcessorCount(int32_t count) { m_ProcessorCount = count; }
    const Hash128& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    int32_t GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    uint64_t GetUpdateCount() const { return m_UpdateCount; }
    const float* GetEnvironmentBuffer() const { return m_EnvironmentBuffer; }
    int32_t GetAlbedoVersion() const { return m_AlbedoVersion; }
    int32_t GetOutputVersion() const { return m_OutputVersion; }
    SortedHash128Set<GIObjectEntry>& GetCurrentSystems() { return m_CurrentSystems; }
    SortedHash128Set<GIObjectEntry>& GetCurrentProbeSets() { return m_CurrentProbeSets; }
    SortedHash128Set<GICubeMapEntry>& GetCurrentCubeMaps() { return m_CurrentCubeMaps; }
    const std::map<Hash128, GIAtlasTextures*>& GetAtlasTextureMap() const { return m_AtlasTextures; }
    const std::map<GIKit::GeoGuid, AtlasedSystem*>& GetSystemMap() const { return m_Systems; }
    const std::vector<RealtimeProbeEntry>& GetProbeOutput() const { return m_ProbeOutput; }
    const SortedHash128Vector& GetPendingAlbedo() const { return m_PendingAlbedo; }
    const SortedHash128Vector& GetAlbedoReady() const { return m_AlbedoReady; }

private:
    RadiosityData* FindSystemDataByGuid(const GIKit::GeoGuid& guid);
    void ClearContainers();
    void ResetWorkerProperties();
    void DestroyUpdateManager();
    void SetAllUpdateCounters();

    SortedHash128Vector m_PendingAlbedo;
    SortedHash128Vector m_AlbedoReady;
    int32_t m_AlbedoVersion = 0;
    int32_t m_OutputVersion = 0;
    RadiosityDataManager m_DataStore;
    int32_t m_WorkerCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    GIKit::UpdateManagerWorkerProperties m_WorkerProperties;
    VeltoGPUTextureAllocator m_TextureAllocator;
    std::map<GIKit::GeoGuid, Hash128> m_ObjectHashes;
    std::map<GIKit::GeoGuid, AtlasedSystem*> m_Systems;
    std::map<Hash128, GIAtlasTextures*> m_AtlasTextures;
    std::map<GIKit::GeoGuid, GIKit::BaseProbeSet*> m_ProbeSets;
    std::vector<RealtimeProbeEntry> m_ProbeOutput;
    std::map<GIKit::GeoGuid, GIKit::CubeMap*> m_CubeMaps;
    std::map<int32_t, Hash128> m_CubeMapOwners;
    struct CubeMapTexture
    {
        int32_t textureID = 0;
        uint8_t placement[64] = {};
    };
    std::map<Hash128, CubeMapTexture> m_CubeMapTextures;
    SortedHash128Set<GIObjectEntry> m_CurrentSystems;
    SortedHash128Set<GIObjectEntry> m_CurrentProbeSets;
    SortedHash128Set<GICubeMapEntry> m_CurrentCubeMaps;
    int32_t m_EnvironmentResolution = kGIEnvironmentResolution;
    float* m_EnvironmentBuffer = nullptr;
    size_t m_EnvironmentBufferSize = 0;
    Hash128 m_EnvironmentGuid = Hash128(0, 8);
    uint64_t m_UpdateCount = 0;
    int32_t m_ProcessorCount = 1;
};

GIRuntimeManager* GetGIRuntimeManager();
bool IsGIRuntimeActive();
// A fixed-step (headless) run waits each frame for the solve it queued, so its output reaches the
// textures at the next frame however slow the update thread is; off, the frame does not wait.
void SetGISolvedWithinFrame(bool on);
bool IsGISolvedWithinFrame();
// Puts Initialize and Shutdown into the module start and end lists.
void RegisterModule_GI();

// The changes that bring a current set to a wanted one: wanted hashes it lacks are additions,
// entries the wanted set lacks are removals. Answers their count (0 when the sets' combined
// hashes match).
size_t ComputeSystemChanges(SortedHash128Set<GIObjectEntry>& current, SortedHash128Set<Hash128>& wanted,
                            GISystemChanges& changes);
size_t ComputeCubeMapChanges(SortedHash128Set<GICubeMapEntry>& current, SortedHash128Set<Hash128WithInt>& wanted,
                             GICubeMapChanges& changes);

// The folder a scene's GI data lives in: its folder, "GI", its file name without the extension.
std::string GetGIDataFolderForScene(const std::string& scenePath);
