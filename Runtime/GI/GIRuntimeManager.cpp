/*
 * Runs realtime GI for a scene: it supplies the kit's update manager with systems, probe sets,
 * cube maps, lights, environment and albedo. Each Update compares the loaded data with what is
 * registered, applies the difference, sends new albedo, steps the kit and uploads changed atlas
 * textures. Objects go by two names, the hash of their precomputed data and the kit's guid;
 * m_ObjectHashes leads from guid to hash. AtlasedSystem hands the kit pointers straight into
 * shared atlas textures, whose use counts decide when they may be destroyed. The manager must
 * exist before kit objects are added, and data must outlive them.
 */
#include "Runtime/GI/GIRuntimeManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"
#include "Runtime/GI/GIDebugView.h"
#include "Runtime/GI/GILightConversion.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GI/GISceneMapping.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"

namespace
{
// Non-null between Initialize and Shutdown. Both test it first, so a second call of either does
// nothing.
GIRuntimeManager* g_Manager = nullptr;

// The kit's heap between module start and end.
class GIKitHeapAllocator : public GIKit::IAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // posix_memalign accepts only powers of two that are multiples of the pointer size, so a
        // smaller request such as 4 is raised to 8 on a 64-bit platform.
        if (alignment < sizeof(void*))
            alignment = sizeof(void*);
        void* pointer = nullptr;
        // A request for zero bytes is turned into one byte, so it yields a pointer that can be
        // freed. A failed allocation is reported as null.
        return posix_memalign(&pointer, alignment, size ? size : 1) == 0 ? pointer : nullptr;
    }
    void Free(void* pointer) override { free(pointer); }
};
GIKitHeapAllocator* g_KitAllocator = nullptr;

LightmapSettings* Settings() { return GetLightmapSettingsPtr(); }

GISettings DefaultGISettings() { return GISettings(); }

// Falls back to a static object with default values, so callers can keep the reference and need no
// null test while no settings object exists.
const GISettings& ReadGISettings()
{
    static const GISettings defaults = DefaultGISettings();
    const LightmapSettings* settings = Settings();
    return settings ? settings->m_GISettings : defaults;
}

bool RealtimeLightmapsOn() { return ReadGISettings().m_EnableRealtimeLightmaps; }

LightProbes* SceneLightProbes() { return GetLightProbes(); }

// Null while there are no lightmap settings, so callers must test the result before they look
// anything up.
const RealtimeGISceneMapping* SceneMapping()
{
    LightmapSettings* settings = Settings();
    return settings ? &settings->GetRealtimeGISceneMapping() : nullptr;
}

std::string GuidText(const GIKit::GeoGuid& guid)
{
    char text[33];
    GIKit::GuidToString(guid, text);
    return text;
}

std::string HashText(const Hash128& hash) { return Hash16ToHexString(hash.Bytes()); }

void AttachProbeOutput(LightProbes& probes, const std::vector<RealtimeProbeEntry>& output)
{
    // The probes get the vector's address, not a copy. Resizing the vector is therefore fine for
    // them, but the manager must detach it before the vector dies, which the destructor does.
    probes.SetRealtimeProbeData(&output);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The module

void GIRuntimeManager::Initialize()
{
    if (g_Manager)
        return;
    // The order counts: the allocator is installed before anything can ask the kit for memory, and
    // the client list exists before the manager is built, because the manager's constructor adds
    // itself to that list.
    g_KitAllocator = new GIKitHeapAllocator();
    GIKit::InstallAllocator(g_KitAllocator);
    CreateGISceneManagerClients();
    g_Manager = new GIRuntimeManager();
    SetIRealtimeGI(g_Manager);
    GIDebugView::Create();
}

void GIRuntimeManager::Shutdown()
{
    if (!g_Manager)
        return;
    // Undoes Initialize backwards. The interface pointer is cleared before the manager is deleted,
    // so nobody reaches it through that pointer. The client list is still there for the destructor
    // to leave, and the allocator goes last because the destructor releases kit objects.
    GIDebugView::Destroy();
    SetIRealtimeGI(nullptr);
    delete g_Manager;
    g_Manager = nullptr;
    DestroyGISceneManagerClients();
    GIKit::UninstallAllocator();
    delete g_KitAllocator;
    g_KitAllocator = nullptr;
}

GIRuntimeManager* GetGIRuntimeManager() { return g_Manager; }
bool IsGIRuntimeActive() { return g_Manager != nullptr; }

GIRuntimeManager::GIRuntimeManager()
{
    if (GISceneManagerClients* clients = GetGISceneManagerClients())
        clients->AddClient(this);
    // Read once and kept. Update passes it to ComputeGIWorkerCount again each time, so a different
    // worker count there comes from the settings.
    m_ProcessorCount = ShellGetCPUCount();
}

GIRuntimeManager::~GIRuntimeManager()
{
    if (GISceneManagerClients* clients = GetGISceneManagerClients())
        clients->RemoveClient(this);
    // Comes before the rest of the clean-up: the kit's thread has to be stopped before the buffers
    // and textures below are taken away.
    DestroyUpdateManager();
    free(m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
    // Detaches the output only if the probes still point at this manager's array, and leaves an
    // array set by somebody else alone.
    if (LightProbes* probes = SceneLightProbes())
        if (probes->GetRealtimeProbeData() == &m_ProbeOutput)
            probes->SetRealtimeProbeData(nullptr);
    // Every system has gone with the update manager, so no record is in use any more.
    ReleaseAtlasTextures();
}

// ---------------------------------------------------------------------------------------------
// The update manager and its properties

void GIRuntimeManager::DestroyUpdateManager()
{
    if (!m_UpdateManager)
        return;
    // Queued work is finished and the thread stopped before the release, because a thread still
    // running would go on using objects that the release destroys.
    m_UpdateManager->Flush();
    m_UpdateManager->StopUpdateThread();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

// Creates the manager on demand, and creating it means a full reset with empty containers.
// ResetUpdateManager destroys the old object, so callers fetch the pointer when they need it and
// do not keep it across a reset.
HLRTManager* GIRuntimeManager::GetUpdateManager()
{
    if (!m_UpdateManager && !ResetUpdateManager())
        return nullptr;
    return m_UpdateManager;
}

bool GIRuntimeManager::ResetUpdateManager()
{
    // The containers hold plain pointers to the old manager's objects and are emptied together
    // with it. The loaded data stays in the data store, so the next repair finds the current sets
    // empty and registers everything again.
    DestroyUpdateManager();
    ClearContainers();
    GISceneManagerClient::Clear();
    m_WorkerCount = ComputeGIWorkerCount(m_ProcessorCount, Settings());
    m_UpdateManager = CreateHLRTManager(&m_TextureAllocator, m_WorkerCount, this);
    if (!m_UpdateManager)
        return false;
    // Forced, because a new manager has received no properties yet, even when the remembered
    // values equal the settings.
    return UpdateWorkerProperties(true);
}

bool GIRuntimeManager::UpdateWorkerProperties(bool force)
{
    const LightmapSettings* settings = Settings();
    // Without lightmap settings the three values fall back to 1.
    const float bounce = settings ? settings->m_GISettings.m_BounceScale : 1.0f;
    const float indirect = settings ? settings->m_GISettings.m_IndirectOutputScale : 1.0f;
    const float coherence = settings ? settings->m_GISettings.m_TemporalCoherenceThreshold : 1.0f;
    GIKit::UpdateManagerWorkerProperties& p = m_WorkerProperties;
    if (!force && !p.resend && bounce == p.bounceScale && indirect == p.indirectOutputScale &&
        coherence == p.temporalCoherenceThreshold)
        return true;
    p.sixth = 0.2f;
    p.resend = 0;
    p.flags[0] = 0;
    p.bounceScale = bounce;
    p.indirectOutputScale = indirect;
    p.temporalCoherenceThreshold = coherence;
    if (!m_UpdateManager || !m_UpdateManager->SetWorkerProperties(p))
        return false;
    SetAllUpdateCounters();
    return true;
}

// Puts back default-constructed properties, so the values of the previous scene are no longer what
// UpdateWorkerProperties compares with.
void GIRuntimeManager::ResetWorkerProperties() { m_WorkerProperties = GIKit::UpdateManagerWorkerProperties(); }

// Called after changes that affect the lighting, such as new systems, lights or worker properties.
// Without an update manager there is nothing to set.
void GIRuntimeManager::SetAllUpdateCounters()
{
    if (m_UpdateManager)
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// Drops bookkeeping and deletes no kit object, since those belong to the update manager. Callers
// therefore remove the objects from the manager or destroy it themselves.
void GIRuntimeManager::ClearContainers()
{
    m_ObjectHashes.clear();
    m_Systems.clear();
    m_ProbeSets.clear();
    m_CubeMaps.clear();
    m_ProbeOutput.clear();
    m_CubeMapOwners.clear();
    m_CubeMapTextures.clear();
    m_CurrentSystems.Clear();
    // ComputeChanges decides by the sets' hashes, so a set that was changed directly is marked; a
    // stale hash would hide the difference.
    m_CurrentSystems.MarkChanged();
    m_CurrentProbeSets.Clear();
    m_CurrentProbeSets.MarkChanged();
    m_CurrentCubeMaps.Clear();
    m_CurrentCubeMaps.MarkChanged();
}

// Returns to the state before a scene was loaded but keeps the update manager itself, so the next
// load can use it again.
void GIRuntimeManager::Clear()
{
    GISceneManagerClient::Clear();
    m_PendingAlbedo.Clear();
    m_AlbedoReady.Clear();
    m_AlbedoVersion = 0;
    m_OutputVersion = 0;
    if (m_UpdateManager)
    {
        // The kit's objects are removed while the sorted sets still list their guids, which is why
        // ClearContainers comes at the very end.
        for (const GIObjectEntry& entry : m_CurrentSystems.Sorted())
            m_UpdateManager->RemoveSystem(entry.guid);
        RemoveAllProbeSets();
        for (const GICubeMapEntry& entry : m_CurrentCubeMaps.Sorted())
            m_UpdateManager->RemoveCubeMap(entry.guid);
        m_UpdateManager->Flush();
        m_UpdateManager->StopUpdateThread();
        m_UpdateManager->Cleanup();
    }
    // Must follow the removal of the systems, which were allocated with pointers to the cores and
    // workspaces that the store holds.
    m_DataStore.ClearAll();
    ResetWorkerProperties();
    // By now the removed systems have given back their uses, so their atlas records can be freed;
    // DestroyGIAtlasTextures refuses a record that is still counted.
    ReleaseAtlasTextures();
    m_EnvironmentResolution = kGIEnvironmentResolution;
    free(m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
    // A guid with all bits set. The same value names the environment in SetEnvironment and ties
    // systems, probe sets and cube maps to it through SetEnvironmentOf.
    m_EnvironmentGuid = Hash128(~uint64_t(0), ~uint64_t(0));
    m_UpdateCount = 0;
    ClearContainers();
}

// ---------------------------------------------------------------------------------------------
// Client operations

uint32_t GIRuntimeManager::GetUpdateRequests() const
{
    // With realtime lightmaps off the mask is empty; otherwise it holds the light, environment,
    // pre-update and update requests together.
    if (!RealtimeLightmapsOn())
        return 0;
    return kGIUpdateLights | kGIUpdateEnvironment | kGIPreUpdate | kGIUpdate;
}

uint32_t GIRuntimeManager::GetLightModeMask() const
{
    const GISettings& gi = ReadGISettings();
    // Without baked lightmaps the mask is 7, whatever the realtime flag says. With them it is 4
    // while realtime lightmaps are on, and 0 when both conditions fail to ask for realtime light.
    if (!gi.m_EnableBakedLightmaps)
        return 7;
    return gi.m_EnableRealtimeLightmaps ? 4 : 0;
}

void GIRuntimeManager::ReleaseAlbedoBuffers(void* context)
{
    GISceneManagerClient::ReleaseAlbedoBuffers(context);
    m_DataStore.ReleaseAlbedoAndEmissionImages();
}

Hash128 GIRuntimeManager::ComputeEnvironmentHash() const
{
    const GISettings& gi = ReadGISettings();
    // The base class's hash is used when baked lightmaps are off, or when the environment mode is
    // 0 and realtime lightmaps are on. In the remaining cases a default-constructed hash is
    // returned.
    if ((gi.m_EnvironmentLightingMode == 0 && gi.m_EnableRealtimeLightmaps) || !gi.m_EnableBakedLightmaps)
        return GISceneManagerClient::ComputeEnvironmentHash();
    return Hash128();
}

namespace
{
std::atomic<bool> g_GISolvedWithinFrame{false};
} // namespace

void SetGISolvedWithinFrame(bool on)
{
    // Relaxed order is enough, since the flag guards no other data; a reader merely sees a change
    // a little later.
    g_GISolvedWithinFrame.store(on, std::memory_order_relaxed);
}

bool IsGISolvedWithinFrame()
{
    return g_GISolvedWithinFrame.load(std::memory_order_relaxed);
}

// The order of the steps matters. A reset has to come before the repairs, which refill the
// manager; the repairs and the pending renders come before the albedo is sent, so that new systems
// get theirs in the same call; the upload follows the kit's step, which may have produced new
// output.
void GIRuntimeManager::Update()
{
    if (!GetUpdateManager())
        return;
    // A changed worker count rebuilds the manager from scratch. The containers are empty
    // afterwards, and the repairs below register the loaded objects again within this same call.
    if (m_WorkerCount != ComputeGIWorkerCount(m_ProcessorCount, Settings()) && !ResetUpdateManager())
        return;
    // Fetched after the possible reset, because a pointer taken earlier would refer to the
    // destroyed manager.
    HLRTManager* manager = GetUpdateManager();
    if (!manager)
        return;
    RepairSystems();
    if (LightProbes* probes = SceneLightProbes())
        RepairProbeSets(*probes);
    UpdateCubeMaps();
    // Renders what UpdateMaterials has queued. Each success puts its guid into m_AlbedoReady, so
    // the loop below sends it in this same frame.
    ProcessPendingAlbedoUpdates();
    if (!UpdateWorkerProperties(false))
        ErrorString("GIRuntimeManager: Failed to set worker properties.\n");
    if (!m_AlbedoReady.Items().empty())
    {
        for (const Hash128& guid : m_AlbedoReady.Items())
            SendSystemAlbedo(guid);
        // Raised once per batch, however many systems it held. GetSystemTextureVersion mixes it
        // in, so albedo and emission textures made earlier no longer match.
        ++m_AlbedoVersion;
        m_AlbedoReady.Clear();
    }
    manager->Update();
    // Waits for the kit to finish, so the upload below can show this frame's result. Without the
    // wait it uploads whatever has been committed by now, and the rest follows in a later frame.
    if (IsGISolvedWithinFrame())
        manager->Flush();
    ++m_UpdateCount;

    bool uploaded = false;
    for (auto& entry : m_AtlasTextures)
    {
        GIAtlasTextures& record = *entry.second;
        for (int i = 0; i < 3; ++i)
        {
            if (!record.dirty[i])
                continue;
            // Cleared before the upload and not after it, so a flag raised while Apply runs
            // survives until the next Update.
            record.dirty[i] = 0;
            // The record keeps an instance ID and no pointer, so a texture destroyed elsewhere is
            // found missing here and skipped.
            if (Texture2D* texture = ObjectCast<Texture2D>(PPtrToObject(record.textures[i])))
                texture->Apply(false, false);
            uploaded = true;
        }
    }
    for (auto& entry : m_ProbeSets)
        manager->TakeProbeSetOutputChanged(entry.first);
    if (uploaded)
        ++m_OutputVersion;

    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        // Records are freed here rather than by the systems, whose destructor just lowers the
        // count. The acquire load pairs with the release in that decrement, so the last user's
        // writes are finished before the textures go.
        if (it->second->useCount.load(std::memory_order_acquire) == 0)
        {
            DestroyGIAtlasTextures(*it->second);
            delete it->second;
            it = m_AtlasTextures.erase(it);
        }
        else
            ++it;
    }
}

// Removals are completed in the kit and in the base class before the additions begin, so a key
// that occurs in both lists ends up present with its new description.
void GIRuntimeManager::ApplyLightChanges(const GILightChanges& changes)
{
    HLRTManager* manager = GetUpdateManager();
    if (!manager)
        return;
    bool sent = false;
    GILightChanges removals;
    removals.removed = changes.removed;
    for (const GILightEntry& removed : changes.removed)
    {
        manager->RemoveLight(removed.key);
        sent = true;
    }
    GISceneManagerClient::ApplyLightChanges(removals);
    GILightChanges additions;
    additions.added = changes.added;
    GISceneManagerClient::ApplyLightChanges(additions);
    for (const GILightEntry& added : changes.added)
    {
        const Light* light = ObjectCast<Light>(PPtrToObject(added.value));
        // Only exactly a light: the kit knows no derived kinds.
        if (!light || light->GetClassIDVirtual() != Light::kClassID)
            continue;
        GIKit::InputLight description;
        // Position and colour start at zero, so a part that the conversion leaves alone does not
        // carry whatever the stack held.
        memset(&description.position, 0, sizeof(description.position));
        memset(&description.color, 0, sizeof(description.color));
        // A light that cannot be converted is not sent to the kit, though the base class has
        // already recorded it as added.
        if (ConvertLightForGI(*light, description))
        {
            manager->SetLight(added.key, description);
            sent = true;
        }
    }
    // An addition list made up of lights that were all skipped, with no removals, changes nothing
    // in the kit and leaves the counters alone.
    if (sent)
        SetAllUpdateCounters();
}

void GIRuntimeManager::SetEnvironmentHash(const Hash128& hash)
{
    HLRTManager* manager = GetUpdateManager();
    if (manager)
    {
        if (hash.IsValid())
        {
            const size_t size = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 96;
            // The buffer is kept while its size stays the same. Pointer and size are reset before
            // the new allocation, so a failure leaves null and 0 behind, and the next call tries
            // again.
            if (m_EnvironmentBufferSize != size)
            {
                free(m_EnvironmentBuffer);
                m_EnvironmentBuffer = nullptr;
                m_EnvironmentBufferSize = 0;
                void* buffer = nullptr;
                if (posix_memalign(&buffer, 16, size) == 0)
                {
                    m_EnvironmentBuffer = static_cast<float*>(buffer);
                    m_EnvironmentBufferSize = size;
                }
            }
            // A failed allocation or capture clears the environment, so the kit does not go on
            // lighting the scene with an earlier one.
            if (m_EnvironmentBuffer && CaptureGIEnvironment(m_EnvironmentResolution, m_EnvironmentBuffer))
                manager->SetEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentBuffer);
            else
                manager->ClearEnvironment(m_EnvironmentGuid);
            manager->MarkAllForUpdate();
            SetAllUpdateCounters();
        }
        else
        {
            manager->ClearEnvironment(m_EnvironmentGuid);
            manager->MarkAllForUpdate();
        }
    }
    GISceneManagerClient::SetEnvironmentHash(hash);
}

// ---------------------------------------------------------------------------------------------
// Scene load and repair

std::string GetGIDataFolderForScene(const std::string& scenePath)
{
    // A scene at "Levels/Town.scene" keeps its data in "Levels/GI/Town".
    return JoinPath(JoinPath(GetParentPath(scenePath), "GI"), RemoveExtension(GetFileName(scenePath)));
}

void GIRuntimeManager::LoadScene(const std::string& scenePath) { LoadSceneData(GetGIDataFolderForScene(scenePath)); }

// Loads GI data unless the same set of hashes is loaded already. The steps after the load run in
// both cases, since the probe object, the materials and the lightmap settings can be new while the
// precomputed data is the same.
void GIRuntimeManager::LoadSceneData(const std::string& folder)
{
    std::vector<Hash128> systems;
    if (const RealtimeGISceneMapping* mapping = SceneMapping())
        GetRadiositySystemHashes(*mapping, systems);
    SortedHash128Set<Hash128> wantedSystems(MemoryLabel::TempAlloc);
    wantedSystems.AddRange(systems.data(), systems.data() + systems.size());
    LightProbes* probes = SceneLightProbes();
    SortedHash128Set<Hash128> wantedProbeSets(MemoryLabel::TempAlloc);
    if (probes)
        for (const LightProbeSetIndex& set : probes->m_ProbeSets)
            wantedProbeSets.Add(set.hash.value);

    // Systems and probe sets must both match. The comparison goes by hashes alone; the folder
    // plays no part in it.
    const bool loaded = wantedSystems.Equals(m_DataStore.LoadedSystems()) &&
                        wantedProbeSets.Equals(m_DataStore.LoadedProbeSets());
    if (!loaded && RealtimeLightmapsOn())
    {
        // Clears first, so that nothing in the kit still refers to the data which the store is
        // about to replace.
        Clear();
        m_DataStore.LoadSystemsData(folder, systems);
        RepairSystems();
        if (probes)
        {
            // RepairProbeSets looks up each loaded set in this map and gives up when one is
            // missing, so the map is rebuilt before it runs.
            probes->RebuildProbeSetMap();
            for (const LightProbeSetIndex& set : probes->m_ProbeSets)
                m_DataStore.LoadProbeSetData(folder, set.hash.value);
            // Has to precede RepairProbeSets, because AddProbeSet checks a set's offset against
            // the size of the output array and refuses a set that starts beyond it.
            ResizeProbeOutput(probes->GetProbeCount());
            m_DataStore.MergeLoadedProbeSets();
            RepairProbeSets(*probes);
        }
    }
    if (probes)
        AttachProbeOutput(*probes, m_ProbeOutput);
    ForgetEnvironmentHash();
    RequestAlbedoUpdateForAllSystems();
    // Comes last, since the textures are found through the systems registered by RepairSystems.
    PublishRealtimeLightmaps();
}

void GIRuntimeManager::ResizeProbeOutput(int count)
{
    // Probe sets go first, because assign may move the array that their offsets refer to. A
    // negative count is treated as zero, which leaves an empty output.
    if (m_UpdateManager)
        RemoveAllProbeSets();
    m_ProbeOutput.assign(size_t(std::max(count, 0)), RealtimeProbeEntry{});
}

void GIRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = Settings();
    if (!settings)
        return;
    // Makes one entry per atlas in the mapping's order. An atlas whose textures cannot be found
    // still gets an empty entry, so the indexes into the list stay aligned with m_SystemAtlases.
    const RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
    std::vector<DynamicLightmapTextures> entries;
    for (const RealtimeGISystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        DynamicLightmapTextures entry;
        const int first = atlas.firstSystemId;
        if (first >= 0 && size_t(first) < mapping.m_Systems.size())
        {
            // The systems of an atlas share its textures, so asking for those of the first system
            // is enough.
            const Hash128& hash = mapping.m_Systems[size_t(first)].radiositySystemHash.value;
            for (int i = 0; i < 3; ++i)
                if (Texture2D* texture = GetSystemTexture(hash, i))
                    entry.textures[i] = texture->GetTextureID();
        }
        entries.push_back(entry);
    }
    settings->SetDynamicLightmaps(entries.data(), entries.size());
}

// Walks two sorted sets side by side. With keys {1, 3} current and {2, 3} wanted, 1 is smaller
// than 2 and becomes a removal, then 2 is smaller than 3 and becomes an addition, and 3 is on both
// sides and is passed over; the result is 2. Equal hashes are taken as equal sets and end the work
// at once.
template<class Entry, class Wanted, class Changes, class MakeAddition>
static size_t ComputeChanges(SortedHash128Set<Entry>& current, SortedHash128Set<Wanted>& wanted, Changes& changes,
                             MakeAddition makeAddition)
{
    if (current.GetHash() == wanted.GetHash())
        return 0;
    const dynamic_array<Entry>& have = current.Sorted();
    const dynamic_array<Wanted>& want = wanted.Sorted();
    size_t i = 0, j = 0;
    while (i < have.size() || j < want.size())
    {
        // The end of one list is tested before its element is read. Once the wanted list is used
        // up, what remains of the current one becomes removals, and the other way round.
        if (j == want.size() || (i < have.size() && have[i].key < Hash128KeyOf(want[j])))
            changes.removals.push_back(have[i++]);
        else if (i == have.size() || Hash128KeyOf(want[j]) < have[i].key)
            changes.additions.push_back(makeAddition(want[j++]));
        else
            ++i, ++j;
    }
    return changes.additions.size() + changes.removals.size();
}

size_t ComputeSystemChanges(SortedHash128Set<GIObjectEntry>& current, SortedHash128Set<Hash128>& wanted,
                            GISystemChanges& changes)
{
    return ComputeChanges(current, wanted, changes, [](const Hash128& h) { return h; });
}

size_t ComputeCubeMapChanges(SortedHash128Set<GICubeMapEntry>& current, SortedHash128Set<Hash128WithInt>& wanted,
                             GICubeMapChanges& changes)
{
    // Additions keep the integer next to the hash, because ApplyCubeMapChanges stores it as the
    // owner of the new cube map.
    return ComputeChanges(current, wanted, changes, [](const Hash128WithInt& h) { return h; });
}

void GIRuntimeManager::RepairSystems()
{
    // An unchanged scene costs one hashing pass over each set and one comparison.
    SortedHash128Set<Hash128> nothing(MemoryLabel::TempAlloc);
    // With realtime lightmaps off the wanted set is empty, so the registered systems all turn into
    // removals while their data stays loaded.
    SortedHash128Set<Hash128>& wanted = RealtimeLightmapsOn() ? m_DataStore.LoadedSystems() : nothing;
    GISystemChanges changes;
    const size_t count = ComputeSystemChanges(m_CurrentSystems, wanted, changes);
    if (count > 0 && !ApplySystemChanges(changes))
        ErrorString("GIRuntimeManager::RepairSystemState - Failed to update GI systems.");
    if (count > 0)
        SetAllUpdateCounters();
}

void GIRuntimeManager::RepairProbeSets(LightProbes& probes)
{
    GISystemChanges changes;
    // Returning below without applying leaves the two sets different, so the next Update makes the
    // same comparison again.
    size_t count = ComputeSystemChanges(m_CurrentProbeSets, m_DataStore.LoadedProbeSets(), changes);
    if (count > 0)
    {
        // A probe set the scene's probes do not list: nothing is applied.
        for (const Hash128& hash : m_DataStore.LoadedProbeSets().Sorted())
            if (probes.FindProbeSet(hash) == probes.ProbeSetMapEnd())
                return;
        if (!ApplyProbeSetChanges(changes, probes))
            ErrorString("GIRuntimeManager::RepairProbeSetState - Failed to update light probes.");
        SetAllUpdateCounters();
    }
}

void GIRuntimeManager::UpdateCubeMaps()
{
    GICubeMapChanges changes;
    if (ComputeCubeMapChanges(m_CurrentCubeMaps, m_DataStore.CubeMapsWanted(), changes) == 0)
        return;
    if (ApplyCubeMapChanges(changes))
        SetAllUpdateCounters();
    else
        ErrorString("GIRuntimeManager::UpdateCubeMaps - Failed to update cube maps.");
}

// ---------------------------------------------------------------------------------------------
// Adding and removing kit objects

namespace
{
// Works by building a filtered copy and assigning it back. The copy is needed because items refers
// to the set's own storage. A key that is not in the set leaves the contents as they were.
template<class Entry>
void EraseEntry(SortedHash128Set<Entry>& set, const Hash128& key)
{
    const dynamic_array<Entry>& items = set.Sorted();
    dynamic_array<Entry> kept(MemoryLabel::TempAlloc);
    for (const Entry& item : items)
        if (!(item.key == key))
            kept.push_back(item);
    set.Assign(kept.begin(), kept.end());
    set.MarkChanged();
}

template<class Entry>
bool HasEntry(SortedHash128Set<Entry>& set, const Hash128& key)
{
    // LowerBound gives the first entry that is not smaller than the key, which may be a different
    // one, hence the comparison after the end test.
    const Entry* found = set.LowerBound(key);
    return found != set.End() && found->key == key;
}
}  // namespace

// One failed addition makes the result false but does not stop the others. A failed hash is not
// entered into m_CurrentSystems, so the next repair finds it missing and tries it again.
bool GIRuntimeManager::ApplySystemChanges(const GISystemChanges& changes)
{
    HLRTManager* manager = GetUpdateManager();
    if (!manager)
        return false;
    const RealtimeGISceneMapping* mapping = SceneMapping();
    bool result = true;
    for (const GIObjectEntry& removal : changes.removals)
    {
        // The guid must still stand for the hash being removed. If other data has been registered
        // under the same guid since, its system must stay.
        auto known = m_ObjectHashes.find(removal.guid);
        if (mapping && HasRadiositySystemHash(*mapping, removal.key) && HasEntry(m_CurrentSystems, removal.key) &&
            known != m_ObjectHashes.end() && known->second == removal.key)
        {
            manager->RemoveSystem(removal.guid);
            // Waits until the kit has carried out the removal before the bookkeeping for the
            // system is dropped.
            manager->Flush();
            m_ObjectHashes.erase(removal.guid);
            m_Systems.erase(removal.guid);
        }
        EraseEntry(m_CurrentSystems, removal.key);
    }
    for (const Hash128& hash : changes.additions)
    {
        RadiosityData* data = m_DataStore.FindSystemData(hash);
        if (!data || !data->radiosityCore)
        {
            ErrorString("Error adding system: No precomputed data present.");
            result = false;
            continue;
        }
        const GIKit::GeoGuid guid = GIKit::GetCoreGuid(data->radiosityCore);
        if (!mapping || !HasRadiositySystemHash(*mapping, hash))
        {
            // The scene's mapping does not list this system, so no kit system is made. It is
            // entered as current all the same; otherwise the sets would differ at each Update and
            // the hash would be taken up again and again.
            m_CurrentSystems.Add(GIObjectEntry{ hash, guid });
            continue;
        }
        // Checked before the allocation, so nothing has to be freed on a mismatch.
        if (GIKit::GetCoreEnvironmentResolution(data->radiosityCore) != kGIEnvironmentResolution)
        {
            ErrorString("Error adding system: Environment resolution is not matching.");
            result = false;
            continue;
        }
        // New precomputed data has another hash but can carry the guid of a system that is already
        // registered. The old one has to leave the kit before its successor takes the guid.
        if (manager->HasSystem(guid))
        {
            manager->RemoveSystem(guid);
            manager->Flush();
            m_ObjectHashes.erase(guid);
            m_Systems.erase(guid);
        }
        // The system receives pointers into the data store and no copies of its own, so the
        // store's entry has to live as long as the system does.
        GIKit::BaseSystem* system =
            manager->AllocateSystem(guid, data->radiosityCore, data->inputWorkspace, data->visibility);
        if (!system)
        {
            ErrorString("Error adding system: Failed to allocate system.");
            result = false;
            continue;
        }
        // From here on the system belongs to the update manager; m_Systems holds a plain pointer
        // that must be erased whenever the system is removed.
        manager->AddSystem(system);
        manager->SetEnvironmentOf(guid, m_EnvironmentGuid);
        m_CurrentSystems.Add(GIObjectEntry{ hash, guid });
        m_Systems[guid] = static_cast<AtlasedSystem*>(system);
        m_ObjectHashes[guid] = hash;
        // Needs the m_ObjectHashes entry made just above, by which the render finds the system's
        // data. A failed render does not undo the addition.
        UpdateSystemAlbedo(guid);
    }
    return result;
}

bool GIRuntimeManager::ApplyProbeSetChanges(const GISystemChanges& changes, LightProbes& probes)
{
    HLRTManager* manager = GetUpdateManager();
    if (!manager)
        return false;
    for (const GIObjectEntry& removal : changes.removals)
    {
        auto known = m_ObjectHashes.find(removal.guid);
        // As with systems, the kit's object is removed only while its guid still stands for this
        // hash.
        if (known != m_ObjectHashes.end() && known->second == removal.key)
        {
            manager->RemoveProbeSet(removal.guid);
            manager->Flush();
            m_ObjectHashes.erase(removal.guid);
            m_ProbeSets.erase(removal.guid);
        }
        EraseEntry(m_CurrentProbeSets, removal.key);
    }
    bool result = true;
    for (const Hash128& hash : changes.additions)
    {
        GIKit::RadProbeSetCore* core = m_DataStore.FindProbeSetData(hash);
        // Missing data makes the whole call report failure, yet the remaining additions are still
        // tried.
        if (!core)
        {
            ErrorString("Error adding probeSet: No precomputed data present.");
            result = false;
            continue;
        }
        const GIKit::GeoGuid guid = GIKit::GetCoreGuid(core);
        if (manager->HasProbeSet(guid))
        {
            manager->RemoveProbeSet(guid);
            manager->Flush();
        }
        // A failed add is logged by AddProbeSet and retried by the next repair.
        if (AddProbeSet(hash, core, probes))
            m_CurrentProbeSets.Add(GIObjectEntry{ hash, guid });
    }
    return result;
}

// Registers one probe set with the kit and in the two guid maps. The entry in m_CurrentProbeSets
// is left to the caller, which makes it only on success.
bool GIRuntimeManager::AddProbeSet(const Hash128& hash, GIKit::RadProbeSetCore* core, LightProbes& probes)
{
    HLRTManager* manager = GetUpdateManager();
    if (!manager)
        return false;
    const GIKit::GeoGuid guid = GIKit::GetCoreGuid(core);
    const int32_t offset = probes.GetProbeSetOffset(hash);
    if (offset < 0 || size_t(offset) > m_ProbeOutput.size())
    {
        ErrorString("Error adding probe set: Its probes lie outside the probe output.");
        return false;
    }
    GIKit::BaseProbeSet* probeSet = manager->AllocateProbeSet(guid, core);
    if (!probeSet)
    {
        ErrorString("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    if (GIKit::GetCoreEnvironmentResolution(core) != kGIEnvironmentResolution)
    {
        // The manager has not taken the probe set over yet, so it is deleted here. After
        // AddProbeSet it must no longer be deleted by this class.
        delete probeSet;
        ErrorString("Error adding probe set: Environment resolution is not matching.");
        return false;
    }
    manager->AddProbeSet(probeSet);
    manager->SetEnvironmentOf(guid, m_EnvironmentGuid);
    m_ProbeSets[guid] = probeSet;
    m_ObjectHashes[guid] = hash;
    return true;
}

bool GIRuntimeManager::ApplyCubeMapChanges(const GICubeMapChanges& changes)
{
    HLRTManager* manager = GetUpdateManager();
    if (!manager)
        return false;
    for (const GICubeMapEntry& removal : changes.removals)
    {
        if (manager->HasCubeMap(removal.guid))
        {
            manager->RemoveCubeMap(removal.guid);
            manager->Flush();
        }
        // The core's data is released after the kit has let go of the cube map that was made for
        // it.
        m_DataStore.RemoveCubeMapData(removal.key);
        m_ObjectHashes.erase(removal.guid);
        m_CubeMaps.erase(removal.guid);
        m_CubeMapTextures.erase(removal.key);
        // The owner may have received another cube map in the meantime, so its entry goes only if
        // it still names the one being removed.
        auto owner = m_CubeMapOwners.find(removal.owner);
        if (owner != m_CubeMapOwners.end() && owner->second == removal.key)
            m_CubeMapOwners.erase(owner);
        EraseEntry(m_CurrentCubeMaps, removal.key);
    }
    bool result = true;
    for (const Hash128WithInt& addition : changes.additions)
    {
        GIKit::DataObject* core = m_DataStore.FindCubeMapData(addition.key);
        if (!core)
        {
            ErrorString("Error adding cubeMap: No precomputed data present.");
            result = false;
            continue;
        }
        const GIKit::GeoGuid guid = GIKit::GetCoreGuid(core);
        // The guid is taken by an earlier cube map, which is removed and flushed so that the new
        // one can use it.
        if (manager->HasCubeMap(guid))
        {
            LogString(FormatString("GIRuntimeManager: Cube map already present, removing Guid: %s\n",
                                   GuidText(guid).c_str()).c_str());
            manager->RemoveCubeMap(guid);
            manager->Flush();
            m_CubeMaps.erase(guid);
        }
        int32_t edge = 0, unused = 0;
        // Cube maps are square, so the first size is the edge length and the second is ignored.
        GIKit::GetCoreOutputSize(core, &edge, &unused);
        GIKit::CubeMap* cube = manager->AllocateCubeMap(guid, edge);
        if (!cube)
        {
            // Our kit makes no cube map without a texture, so both failures end here.
            ErrorString(FormatString("Error adding cube map: Failed to allocate cube map. Failed to allocate texture "
                                     "for cube map: 0x%s", HashText(addition.key).c_str()).c_str());
            result = false;
            continue;
        }
        if (GIKit::GetCoreEnvironmentResolution(core) != kGIEnvironmentResolution)
        {
            // Deleted by hand, because the cube map has not been added to the manager yet.
            delete cube;
            ErrorString("Error adding cube map: Environment resolution is not matching.");
            result = false;
            continue;
        }
        manager->AddCubeMap(cube);
        manager->SetEnvironmentOf(guid, m_EnvironmentGuid);
        m_CurrentCubeMaps.Add(GICubeMapEntry{ addition.key, guid, addition.value });
        m_CubeMaps[guid] = cube;
        CubeMapTexture texture;
        // Kept as an instance ID, by which the engine's cubemap can be looked up from the data
        // hash without holding a pointer to it.
        texture.textureID = GetEngineCubemapInstanceID(cube->GetGpuTexture());
        m_CubeMapTextures[addition.key] = texture;
        m_CubeMapOwners[addition.value] = addition.key;
        m_ObjectHashes[guid] = addition.key;
    }
    return result;
}

// Erases from the guid maps while walking m_CurrentProbeSets, which itself is not changed, so the
// walk stays valid. One flush at the end serves the whole batch of removals.
void GIRuntimeManager::RemoveAllProbeSets()
{
    HLRTManager* manager = GetUpdateManager();
    if (!manager)
        return;
    for (const GIObjectEntry& entry : m_CurrentProbeSets.Sorted())
    {
        manager->RemoveProbeSet(entry.guid);
        m_ObjectHashes.erase(entry.guid);
        m_ProbeSets.erase(entry.guid);
    }
    manager->Flush();
}

// ---------------------------------------------------------------------------------------------
// Albedo and emission requests

bool GIRuntimeManager::RenderSystemAlbedoAndEmission(const GIKit::GeoGuid& guid, bool withEmission,
                                                     bool withBakedEmission)
{
    // Refreshes the two stored images from the live materials. The renderers are collected from
    // the mapping, the images drawn into a scratch buffer and copied over on success, so a failed
    // albedo render leaves both old images as they were.
    RadiosityData* data = FindSystemDataByGuid(guid);
    if (!data)
        return false;
    uint8_t* albedo = m_DataStore.GetAlbedoImage(*data);
    uint8_t* emission = m_DataStore.GetEmissionImage(*data);
    int32_t width = 0, height = 0;
    if (!albedo || !emission || !m_DataStore.GetAlbedoImageSize(*data, &width, &height))
        return false;
    std::vector<GIMetaRenderer> renderers;
    if (const RealtimeGISceneMapping* mapping = SceneMapping())
    {
        const int system = FindSystemIndexByInputHash(*mapping, guid);
        const RealtimeGIRendererInformation* first = GetSystemFirstRenderer(*mapping, system);
        const uint32_t count = GetSystemRendererCount(*mapping, system);
        // The system's renderers lie next to each other in the array. If the first is at index 5
        // and the count is 3, records 5, 6 and 7 are taken; the loop also stops at the end of the
        // array.
        const size_t start = first ? size_t(first - mapping->m_Renderers.data()) : 0;
        for (uint32_t i = 0; first && i < count && start + i < mapping->m_Renderers.size(); ++i)
        {
            const RealtimeGIRendererInformation& record = mapping->m_Renderers[start + i];
            GIMetaRenderer entry;
            entry.rendererID = record.renderer.GetInstanceID();
            // The exact class match makes the cast valid: an ID that now belongs to an object of
            // another class gives null and no wrongly typed pointer.
            const BaseRenderer* live =
                static_cast<MeshRenderer*>(FindObjectOfExactClass(entry.rendererID, MeshRenderer::kClassID));
            entry.dynamicLightmapST = GetRendererDynamicLightmapST(live, record);
            renderers.push_back(entry);
        }
    }
    // Rendered at twice the size, reduced once.
    std::vector<uint8_t> scratch(size_t(width) * size_t(height) * 4);
    const size_t bytes = scratch.size();
    if (!GIMetaPass::RenderAlbedo(2 * width, 2 * height, renderers, scratch.data(), 1, 1, kGIMetaAlbedo, true,
                                  data->chartMap))
        return false;
    memcpy(albedo, scratch.data(), bytes);
    if (!withEmission)
    {
        // Zeroed rather than left, so that emission from an earlier render does not linger after
        // realtime lightmaps are switched off.
        memset(emission, 0, bytes);
        return true;
    }
    // Materials marked for baked emission are included when the caller says so; UpdateSystemAlbedo
    // does that while baked lightmaps are off.
    const uint32_t flags = withBakedEmission ? (kGIMetaRealtimeEmissive | kGIMetaBakedEmissive) : kGIMetaRealtimeEmissive;
    if (!GIMetaPass::RenderEmission(2 * width, 2 * height, renderers, scratch.data(), 1, 1, flags, true,
                                    data->chartMap))
        return false;
    memcpy(emission, scratch.data(), bytes);
    return true;
}

// Renders at once and marks the system, but does not talk to the kit; the next Update sends the
// marked ones. A failed render leaves the system unmarked.
bool GIRuntimeManager::UpdateSystemAlbedo(const GIKit::GeoGuid& guid)
{
    const GISettings& gi = ReadGISettings();
    if (!RenderSystemAlbedoAndEmission(guid, gi.m_EnableRealtimeLightmaps, !gi.m_EnableBakedLightmaps))
        return false;
    m_AlbedoReady.Insert(guid);
    return true;
}

bool GIRuntimeManager::ProcessPendingAlbedoUpdates()
{
    bool all = true;
    for (const Hash128& guid : m_PendingAlbedo.Items())
        all = UpdateSystemAlbedo(guid) && all;
    // Failed requests are dropped along with the finished ones and come back only when something
    // asks for them again.
    m_PendingAlbedo.Clear();
    return all;
}

bool GIRuntimeManager::SendSystemAlbedo(const GIKit::GeoGuid& guid)
{
    auto known = m_ObjectHashes.find(guid);
    RadiosityData* data = m_DataStore.FindSystemData(known == m_ObjectHashes.end() ? Hash128() : known->second);
    HLRTManager* manager = GetUpdateManager();
    if (!data || !manager)
        return false;
    const uint8_t* albedo = m_DataStore.GetAlbedoImage(*data);
    int32_t width = 0, height = 0;
    if (!albedo || !m_DataStore.GetAlbedoImageSize(*data, &width, &height))
        return false;
    // Our kit bounces a system's light with one albedo: the image's mean colour.
    double sum[3] = { 0, 0, 0 };
    // Sums are kept as doubles, which hold the byte totals exactly. Two texels with red 255 and 0
    // sum to 255, and 255 / (255 * 2) gives a mean of 0.5. An image without texels gives black and
    // avoids the division by zero.
    const size_t texels = size_t(width) * size_t(height);
    for (size_t i = 0; i < texels; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += albedo[i * 4 + c];
    float mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = texels ? float(sum[c] / (255.0 * double(texels))) : 0.0f;
    manager->SetSystemAlbedo(guid, mean);
    return true;
}

// Covers the systems registered with the kit. Those entered as current without a kit system are
// not in m_Systems and are passed over.
bool GIRuntimeManager::RequestAlbedoUpdateForAllSystems()
{
    bool all = true;
    for (const auto& entry : m_Systems)
        all = UpdateSystemAlbedo(entry.first) && all;
    return all;
}

// Just queues the renderer's system; the render happens in the next Update. False means that the
// renderer has no record or its record names no valid system.
bool GIRuntimeManager::UpdateMaterials(int32_t rendererInstanceID)
{
    const RealtimeGISceneMapping* mapping = SceneMapping();
    if (!mapping)
        return false;
    const RealtimeGIRendererInformation* renderer = FindRendererInformation(*mapping, rendererInstanceID);
    if (!renderer || renderer->systemId < 0 || size_t(renderer->systemId) >= mapping->m_Systems.size())
        return false;
    m_PendingAlbedo.Insert(mapping->m_Systems[size_t(renderer->systemId)].inputSystemHash.value);
    return true;
}

// Overwrites the texels of one renderer instance in the stored emission image, finding them
// through the albedo workspace, so no render is needed.
bool SetRendererEmissionColour(const Hash128& instanceHash, RadiosityDataManager& store, RadiosityData* data,
                               const ColorRGBA& colour)
{
    int32_t width = 0, height = 0;
    // The null test stands first because the calls after it dereference data.
    if (!data || !store.GetAlbedoImageSize(*data, &width, &height) || !data->albedoWorkspace)
        return false;
    uint8_t* emission = store.GetEmissionImage(*data);
    if (!emission || GIKit::CalcMaterialGuidsLookupWorkspaceSize(data->albedoWorkspace) == 0)
        return false;
    // Our kit takes the linear colour as bytes.
    const ColorRGBA linear(GammaToLinear(colour.r), GammaToLinear(colour.g), GammaToLinear(colour.b), colour.a);
    // The red, green and blue values were converted to linear above; alpha passes through
    // unconverted.
    const Color32 bytes = linear.ToColorRGBA32();
    const uint8_t rgba[4] = { bytes.r, bytes.g, bytes.b, bytes.a };
    // A result of 0 counts as failure, so the caller does not mark the system as changed.
    return GIKit::UpdateMaterialInAlbedoTextures(data->albedoWorkspace, instanceHash, rgba, emission, width, height) > 0;
}

// Changes the stored image directly, without going through the materials. A later full render of
// the same system replaces the colour set here.
bool GIRuntimeManager::UpdateRendererEmission(Renderer& renderer, const ColorRGBA& emission)
{
    const RealtimeGISceneMapping* mapping = SceneMapping();
    if (!mapping)
        return false;
    const RealtimeGIRendererInformation* record = FindRendererInformation(*mapping, renderer.GetInstanceID());
    if (!record || record->systemId < 0 || size_t(record->systemId) >= mapping->m_Systems.size())
        return false;
    const RealtimeGISystemInformation& system = mapping->m_Systems[size_t(record->systemId)];
    RadiosityData* data = m_DataStore.FindSystemData(system.radiositySystemHash.value);
    if (!SetRendererEmissionColour(record->instanceHash.value, m_DataStore, data, emission))
        return false;
    // Marked by input hash, the guid that SendSystemAlbedo expects, whereas the data above was
    // found by the radiosity hash.
    m_AlbedoReady.Insert(system.inputSystemHash.value);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Atlas outputs

void* GIRuntimeManager::CreateSystemOutputTextures(const GIKit::GeoGuid& guid, GIAtlasTextures*& record,
                                                   int outputIndex)
{
    // Output 1 uses texture slot 1, and other outputs use slot 0. Slot 2 holds the directionality
    // texture that accompanies output 1. CommitOutputs maps outputs to dirty flags in the same
    // way.
    const int slot = outputIndex == 1 ? 1 : 0;
    const RealtimeGISceneMapping* mapping = SceneMapping();
    const RealtimeGISystemInformation* system = mapping ? FindSystemByInputHash(*mapping, guid) : nullptr;
    const RealtimeGISystemAtlasInformation* atlas = system ? GetSystemAtlas(*mapping, system) : nullptr;
    if (!atlas || atlas->atlasSize <= 0)
    {
        // Without an atlas the record is null too, which tells AllocateOutput that there is no use
        // to give back.
        record = nullptr;
        return nullptr;
    }
    auto found = m_AtlasTextures.find(atlas->atlasHash.value);
    GIAtlasTextures* textures;
    if (found != m_AtlasTextures.end())
    {
        textures = found->second;
        // Uses are counted per output and not per system, so a system with two outputs in the
        // atlas holds two of them.
        textures->useCount.fetch_add(1, std::memory_order_acq_rel);
    }
    else
    {
        textures = new GIAtlasTextures();
        m_AtlasTextures[atlas->atlasHash.value] = textures;
    }
    const int size = atlas->atlasSize;
    // Looks the texture up by ID each time, so one that has been destroyed counts as missing and
    // is made again below.
    auto textureAt = [&](int i) { return ObjectCast<Texture2D>(PPtrToObject(textures->textures[i])); };
    if (!textureAt(slot))
    {
        Texture2D* made = CreateGISystemTexture(size, size, kTexFormatRGBA32, 2, "Velto GI SystemTex RGBM");
        // A failed creation stores ID 0, and the lookup near the end then finds no texture and
        // returns null.
        textures->textures[slot] = made ? made->GetInstanceID() : 0;
        textures->dirty[slot] = 1;
    }
    if (outputIndex == 1)
    {
        if (!textureAt(2))
        {
            Texture2D* made =
                CreateGISystemTexture(size, size, kTexFormatRGBA32, 0, "Velto GI SystemTex Directionality");
            textures->textures[2] = made ? made->GetInstanceID() : 0;
        }
        RadiosityData* data = m_DataStore.FindSystemData(system->radiositySystemHash.value);
        Texture2D* directionality = textureAt(2);
        if (data && data->normalTexture && directionality && directionality->GetTextureData())
        {
            directionality->UnshareTextureData();
            uint8_t* pixels = directionality->GetTextureData()->GetImageData(0);
            const RadiosityNormalTexture& normals = *data->normalTexture;
            // Only what falls inside the atlas is copied.
            for (int y = 0; y < normals.height; ++y)
            {
                const int ay = system->atlasOffsetY + y;
                if (ay < 0 || ay >= size)
                    continue;
                for (int x = 0; x < normals.width; ++x)
                {
                    const int ax = system->atlasOffsetX + x;
                    if (ax >= 0 && ax < size)
                        memcpy(pixels + (size_t(ay) * size_t(size) + size_t(ax)) * 4,
                               normals.texels + size_t(y) * size_t(normals.width), 4);
                }
            }
            textures->dirty[2] = 1;
        }
    }
    // Set before the remaining checks, so the caller can give back the use if one of them returns
    // null.
    record = textures;
    Texture2D* texture = textureAt(slot);
    if (!texture || !texture->GetTextureData())
        return nullptr;
    // An offset outside the atlas would yield a pointer outside its pixels. Only the start is
    // tested here, not the system's width and height.
    if (system->atlasOffsetX < 0 || system->atlasOffsetY < 0 || system->atlasOffsetX >= size ||
        system->atlasOffsetY >= size)
        return nullptr;
    // The address is taken after the unshare, because the kit keeps writing through it and must
    // reach this texture's own pixels.
    texture->UnshareTextureData();
    // Four bytes per texel. In an atlas of size 256, the offset (16, 8) gives 8 * 256 * 4 + 16 * 4
    // = 8256 bytes.
    return texture->GetTextureData()->GetImageData(0) + size_t(system->atlasOffsetY) * size_t(size) * 4 +
           size_t(system->atlasOffsetX) * 4;
}

// The distance between rows is that of the whole atlas and not of the system's own part, because
// the kit writes into the middle of the larger image. An atlas of size 512 gives 2048.
int32_t GIRuntimeManager::GetAtlasRowBytes(const GIKit::GeoGuid& guid) const
{
    const RealtimeGISceneMapping* mapping = SceneMapping();
    const RealtimeGISystemInformation* system = mapping ? FindSystemByInputHash(*mapping, guid) : nullptr;
    const RealtimeGISystemAtlasInformation* atlas = system ? GetSystemAtlas(*mapping, system) : nullptr;
    return atlas ? atlas->atlasSize * 4 : 0;
}

Texture2D* GIRuntimeManager::GetSystemTexture(const Hash128& dataHash, int index)
{
    if (index < 0 || index > 2 || !HasEntry(m_CurrentSystems, dataHash))
        return nullptr;
    // HasEntry has confirmed the key, so LowerBound returns the matching entry and not the end.
    const GIObjectEntry* entry = m_CurrentSystems.LowerBound(dataHash);
    auto system = m_Systems.find(entry->guid);
    // Systems that are current without a kit system are missing from m_Systems, and a system
    // without an atlas has no textures; both give null.
    if (system == m_Systems.end() || !system->second->GetAtlasTextures())
        return nullptr;
    return ObjectCast<Texture2D>(PPtrToObject(system->second->GetAtlasTextures()->textures[index]));
}

bool GIRuntimeManager::DestroyGIAtlasTextures(GIAtlasTextures& record)
{
    // Refuses while an output still points into the textures, since the kit would go on writing
    // into freed pixels. The caller keeps the record when false is returned.
    if (record.useCount.load(std::memory_order_acquire) > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t& id : record.textures)
    {
        if (Object* texture = PPtrToObject(id))
            DeleteObject(texture);
        // The ID is reset, so a second call on the same record finds nothing left to delete.
        id = 0;
    }
    return true;
}

void GIRuntimeManager::ReleaseAtlasTextures()
{
    // A record still in use stays with its systems; freeing it would leave them writing into
    // freed textures.
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        if (DestroyGIAtlasTextures(*it->second))
        {
            delete it->second;
            it = m_AtlasTextures.erase(it);
        }
        else
            ++it;
    }
}

// ---------------------------------------------------------------------------------------------
// Debug textures

RadiosityData* GIRuntimeManager::FindSystemDataByGuid(const GIKit::GeoGuid& guid)
{
    auto known = m_ObjectHashes.find(guid);
    return known == m_ObjectHashes.end() ? nullptr : m_DataStore.FindSystemData(known->second);
}

int32_t GIRuntimeManager::GetInputLightingSampleCount(const GIKit::GeoGuid& guid)
{
    RadiosityData* data = FindSystemDataByGuid(guid);
    // Returns -1 when there is no input workspace, as distinct from a workspace with 0 points.
    // GetSystemTextureSize treats both as having no texture.
    if (!data || !data->inputWorkspace)
        return -1;
    return GIKit::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
}

bool GIRuntimeManager::CopyInputLighting(const GIKit::GeoGuid& guid, std::vector<InputLightingSample>& samples)
{
    RadiosityData* data = FindSystemDataByGuid(guid);
    HLRTManager* manager = GetUpdateManager();
    if (!data || !data->inputWorkspace || !manager)
        return false;
    GIKit::InputLightingBuffer buffer;
    manager->CopyInputLighting(GIKit::CopyInputLightingBufferInfo{ guid, &buffer });
    // The copy is only requested above and the kit fills the local buffer while it works through
    // its queue. The flush is needed before the buffer is read, and before it goes out of scope.
    manager->Flush();
    if (!buffer.copied)
        return false;
    const int count = GIKit::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
    for (int i = 0; i < count; ++i)
    {
        InputLightingSample sample;
        float lit[3] = { 0, 0, 0 };
        // The buffer holds three floats per point, hence the division. Points the kit cannot
        // resolve are skipped, so fewer samples than points may be appended.
        if (!GIKit::GetInputWorkspaceLitDebugPoint(data->inputWorkspace, i, buffer.points.data(),
                                                   int(buffer.points.size() / 3), &sample.point, lit))
            continue;
        sample.color = ColorRGBA(lit[0], lit[1], lit[2], 1.0f);
        samples.push_back(sample);
    }
    return true;
}

bool GIRuntimeManager::GetSystemTextureSize(const GIKit::GeoGuid& guid, int type, int32_t* width, int32_t* height)
{
    switch (type)
    {
    case 1:
    case 2:
    {
        RadiosityData* data = FindSystemDataByGuid(guid);
        // The image itself must exist, so a size is not reported for albedo or emission that has
        // not been allocated.
        if (!data || !data->radiosityCore || !(type == 1 ? data->albedoImage : data->emissionImage))
            return false;
        return m_DataStore.GetAlbedoImageSize(*data, width, height);
    }
    case 0:
    case 3:
    case 4:
    {
        RadiosityData* data = FindSystemDataByGuid(guid);
        if (!data || !data->radiosityCore)
            return false;
        GIKit::GetCoreOutputSize(data->radiosityCore, width, height);
        return *width > 0 && *height > 0;
    }
    case 7:
    {
        // Lays the samples out in a nearly square grid that is large enough for them. For n = 10
        // the width is 3 and the height int(3.33 + 1) = 4, which gives 12 cells; for n = 9 it is
        // also 3 x 4, with one row to spare.
        const int32_t n = GetInputLightingSampleCount(guid);
        if (n < 1)
            return false;
        *width = std::max(1, int32_t(std::sqrt(float(n))));
        *height = int32_t(float(n) / float(*width) + 1.0f);
        return true;
    }
    default:
        return false;
    }
}

bool GIRuntimeManager::FillSystemTexture(const GIKit::GeoGuid& guid, int type, Color32* destination, size_t texelCount)
{
    if (type == 7)
    {
        std::vector<InputLightingSample> samples;
        if (!CopyInputLighting(guid, samples))
            return false;
        // The grid usually has more cells than there are samples, so the rest gets a defined
        // colour. Samples beyond the given count are dropped.
        std::fill(destination, destination + texelCount, Color32());
        for (size_t i = 0; i < samples.size() && i < texelCount; ++i)
            destination[i] = samples[i].color.ToColorRGBA32();
        return true;
    }
    if (type != 1 && type != 2)
        return false;
    RadiosityData* data = FindSystemDataByGuid(guid);
    const uint8_t* image = data ? (type == 1 ? data->albedoImage : data->emissionImage) : nullptr;
    int32_t width = 0, height = 0;
    // The image must fit into the destination, since the copy below takes the whole of it.
    if (!data || !data->radiosityCore || !image || !m_DataStore.GetAlbedoImageSize(*data, &width, &height) ||
        size_t(width) * size_t(height) > texelCount)
        return false;
    memcpy(destination, image, size_t(width) * size_t(height) * 4);
    return true;
}

// A value that changes when the texture's contents may have changed, so a cached copy can be
// compared with it. Types 1 and 2 follow the albedo version and types 3, 4 and 7 the output
// version; for other types it depends on the guid and the type alone.
Hash128 GIRuntimeManager::GetSystemTextureVersion(const GIKit::GeoGuid& guid, int type) const
{
    uint64_t h1 = guid.u64[0], h2 = guid.u64[1];
    const int32_t kind = type;
    SpookyHash128(&kind, 4, &h1, &h2);
    if (type == 1 || type == 2)
        SpookyHash128(&m_AlbedoVersion, 4, &h1, &h2);
    else if (type == 3 || type == 4 || type == 7)
        SpookyHash128(&m_OutputVersion, 4, &h1, &h2);
    return Hash128(h1, h2);
}

// Builds a separate texture for display. Types 3 and 4 are cut out of the atlas, the others are
// filled from stored data, and a terrain is put together from its chunks. The caller receives a
// new texture and has to destroy it.
Texture2D* GIRuntimeManager::CreateSystemTexture(const GIKit::GeoGuid& guid, int type)
{
    int32_t w = 0, h = 0;
    const RealtimeGISceneMapping* mapping = SceneMapping();
    if (!GetSystemTextureSize(guid, type, &w, &h) || !mapping)
        return nullptr;
    const int systemIndex = FindSystemIndexByInputHash(*mapping, guid);
    if (systemIndex < 0)
        return nullptr;
    const RealtimeGISystemInformation& system = mapping->m_Systems[size_t(systemIndex)];
    int cx = 0, cy = 0;
    const bool terrain = FindTerrainChunkCounts(*mapping, guid, &cx, &cy) && cx > 0 && cy > 0;
    int32_t W = w, H = h;
    std::vector<Color32> texels;
    if (type != 3 && type != 4)
    {
        if (terrain)
        {
            // Chunks are laid edge to edge here: 3 columns of width 32 give 96.
            W = w * cx;
            H = h * cy;
            texels.assign(size_t(W) * size_t(H), Color32());
            std::vector<Color32> block(size_t(w) * size_t(h));
            // The chunk systems follow this one row by row, so chunk k sits at column k mod cx.
            for (int k = 0; k < cx * cy; ++k)
            {
                const size_t index = size_t(systemIndex) + size_t(k);
                if (index >= mapping->m_Systems.size())
                    return nullptr;
                const Hash128& chunk = mapping->m_Systems[index].inputSystemHash.value;
                int32_t cw = 0, ch = 0;
                // The chunks are placed on an even grid, so one of another size, or one that
                // cannot be filled, ends the whole texture with null.
                if (!GetSystemTextureSize(chunk, type, &cw, &ch) || cw != w || ch != h ||
                    !FillSystemTexture(chunk, type, block.data(), block.size()))
                    return nullptr;
                // With 3 columns, chunk 4 lands in column 1 of row 1. Its rows are then copied one
                // at a time, because the target is wider than the block.
                const int column = k % cx, row = k / cx;
                for (int y = 0; y < h; ++y)
                    memcpy(&texels[size_t(row * h + y) * size_t(W) + size_t(column * w)], &block[size_t(y) * size_t(w)],
                           size_t(w) * sizeof(Color32));
            }
        }
        else
        {
            texels.assign(size_t(W) * size_t(H), Color32());
            if (!FillSystemTexture(guid, type, texels.data(), texels.size()))
                return nullptr;
        }
    }
    else
    {
        // Type 3 reads the first atlas texture and type 4 the second. Null means that the system
        // is not registered or has no such texture.
        Texture2D* atlas = GetSystemTexture(system.radiositySystemHash.value, type == 3 ? 0 : 1);
        if (!atlas)
            return nullptr;
        if (terrain)
        {
            // Neighbouring chunks share their border texels.
            W = cx * (w - 1) + 1;
            H = cy * (h - 1) + 1;
        }
        texels.assign(size_t(W) * size_t(H), Color32());
        // Reads the region at the system's offset. For a terrain with 3 columns of width 32 it is
        // 3 * 31 + 1 = 94 texels wide.
        if (!atlas->GetPixels32(system.atlasOffsetX, system.atlasOffsetY, W, H, 0, texels.data()))
            return nullptr;
    }
    const bool rgbm = type == 2 || type == 3;
    const std::string name = FormatString("Velto GI textype:%d (%dx%d)", type, W, H);
    Texture2D* texture = CreateGISystemTexture(W, H, kTexFormatRGBA32, rgbm ? 2 : 0, name.c_str());
    if (!texture)
        return nullptr;
    if (!rgbm)
        texture->SetStoredColorSpace(1);
    texture->SetPixels32(0, texels.data(), int(texels.size()));
    texture->UpdateImageData();
    if (type == 0 || type == 1 || type == 2 || type == 7)
        texture->SetFilterMode(0);
    return texture;
}

// ---------------------------------------------------------------------------------------------
// The atlased system

AtlasedSystem::~AtlasedSystem()
{
    // Gives back one use for each output that has a pointer, mirroring AllocateOutput. The
    // textures are not deleted here; the manager frees a record once its count has reached 0.
    for (int i = 0; i < GIKit::kMaxSystemOutputs; ++i)
    {
        if (m_Atlas && m_Outputs[i])
            m_Atlas->useCount.fetch_sub(1, std::memory_order_acq_rel);
        m_Outputs[i] = nullptr;
        m_Pitches[i] = 0;
        outputUpdated[i] = false;
    }
}

void AtlasedSystem::AllocateOutput(int index)
{
    if (index < 0 || index >= GIKit::kMaxSystemOutputs)
        return;
    // Pitch and pointer describe the same atlas and are set together; the kit needs both to write
    // a row at the right place.
    m_Pitches[index] = m_Manager.GetAtlasRowBytes(guid);
    GIAtlasTextures* record = nullptr;
    m_Outputs[index] = m_Manager.CreateSystemOutputTextures(guid, record, index);
    if (record && !m_Outputs[index])
        record->useCount.fetch_sub(1, std::memory_order_acq_rel);  // nothing points into it for this output
    // A failed allocation without a record leaves m_Atlas alone, so outputs allocated earlier can
    // still give back their uses.
    if (record)
        m_Atlas = record;
}

void* AtlasedSystem::GetOutput(int index) const
{
    // An index out of range yields null, just as an output that was not allocated does.
    return index >= 0 && index < GIKit::kMaxSystemOutputs ? m_Outputs[index] : nullptr;
}

int AtlasedSystem::GetOutputPitch(int index) const
{
    return index >= 0 && index < GIKit::kMaxSystemOutputs ? m_Pitches[index] : 0;
}

void AtlasedSystem::SetOutputUpdated(int index, bool flag) { GIKit::BaseSystem::SetOutputUpdated(index, flag); }

// Turns the kit's per-output flags into dirty flags on the shared atlas record, which Update reads
// to decide what to upload. Several systems may mark the same texture, and it is then uploaded
// once.
void AtlasedSystem::CommitOutputs()
{
    for (int i = 0; i < GIKit::kMaxSystemOutputs; ++i)
    {
        if (!outputUpdated[i])
            continue;
        // Cleared even when there is no atlas, so an old flag is not reported again by the next
        // commit.
        outputUpdated[i] = false;
        if (m_Atlas)
            m_Atlas->dirty[i < 2 ? i : 0] = 1;
    }
}
