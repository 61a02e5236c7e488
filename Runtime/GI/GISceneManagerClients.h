// The runtimes that keep GI in step with the scene, and the list that drives them: on level
// loads, at shutdown and once a frame, telling each client only of the light and environment
// changes since it last heard. Main thread only; the list has no lock.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/GI/SortedHash128Set.h"

class Light;

// Bits of GetUpdateRequests, one per group of the frame dispatch.
enum GIUpdateRequest
{
    kGIUpdateLights = 8,
    kGIUpdateEnvironment = 16,
    kGIPreUpdate = 32,
    kGIUpdate = 64,
};

// A light as the clients know it: its change hash and its instance identifier.
typedef Hash128WithInt GILightEntry;

struct GILightChanges
{
    dynamic_array<GILightEntry> added{MemoryLabel::TempAlloc};
    dynamic_array<GILightEntry> removed{MemoryLabel::TempAlloc};
};

class GISceneManagerClient
{
public:
    virtual ~GISceneManagerClient() = default;

    virtual int32_t GetPriority() const { return 2147483647; }
    virtual uint32_t GetUpdateRequests() const { return 0; }
    // Registered but never walked in this player.
    virtual void OnEnterPlayMode() {}
    virtual void OnExitPlayMode() {}
    virtual void LoadScene(const std::string& scenePath) { (void)scenePath; }
    virtual void PreUpdate() {}
    virtual void ApplyLightChanges(const GILightChanges& changes);
    virtual void SetEnvironmentHash(const Hash128& hash) { m_EnvironmentHash = hash; }
    virtual uint32_t GetLightModeMask() const { return 3; }
    virtual void Update() {}
    virtual void Clear();
    virtual void ReleaseAlbedoBuffers(void* context) { (void)context; }
    virtual Hash128 ComputeEnvironmentHash() const;
    virtual bool WantsUpdates() const { return true; }

    SortedHash128Set<GILightEntry>& GetLightSet() { return m_Lights; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }

protected:
    // The last environment the client heard of; zero sends the next one whatever it is.
    void ForgetEnvironmentHash() { m_EnvironmentHash = Hash128(); }

private:
    SortedHash128Set<GILightEntry> m_Lights;
    Hash128 m_EnvironmentHash;
};

class GISceneManagerClients
{
public:
    // Kept sorted by priority, ascending; a client adds itself when made and removes itself when
    // destroyed.
    void AddClient(GISceneManagerClient* client);
    void RemoveClient(GISceneManagerClient* client);
    const dynamic_array<GISceneManagerClient*>& GetClients() const { return m_Clients; }

    // Each of these but ClearAll stops when the lightmap settings' GI mode value is 2.
    void OnLightmapsChanged(const std::string& scenePath);
    void ClearAll();
    void NotifyEnterPlayMode();
    void NotifyExitPlayMode();
    void UpdateClients();

    int32_t GetLastGIMode() const { return m_GIMode; }

private:
    bool GateOnGIMode();
    void UpdateLights(GISceneManagerClient& client);

    dynamic_array<GISceneManagerClient*> m_Clients{MemoryLabel::GI};
    int32_t m_GIMode = 0;
};

// Creating the list registers the play-mode notifications into the global callback lists 16 and
// 17 (never walked) and ClearAll into the player's clean-up list, fills the scene-loading entry
// and installs the player loop's GI step; destroying it leaves the hooks, which do nothing
// without a list.
void CreateGISceneManagerClients();
void DestroyGISceneManagerClients();
GISceneManagerClients* GetGISceneManagerClients();
bool HasGISceneManagerClients();

// The hooks, each a no-op without a list.
void GISceneManagerClientsOnLightmapsChanged(const std::string& scenePath);
void GISceneManagerClientsClearAll();
void GISceneManagerClientsNotifyEnterPlayMode();
void GISceneManagerClientsNotifyExitPlayMode();
void GISceneManagerClientsUpdate();

// Appends, in the light manager's order, every enabled, active, non-asset light whose
// lightmapping value (2 for an area light) has no bit outside the mask.
void CollectGILights(uint32_t modeMask, dynamic_array<Light*>& lights);
