/*
 * Keeps a list of GI clients in priority order and drives them from scene loading, play mode,
 * cleanup and the player loop. The free functions at the end are what those hooks call; each
 * forwards to the one global instance and does nothing while there is none. An update diffs the
 * scene's lights and environment against what each client last stored, so a client hears only
 * about differences. Except for clearing, these events first read the GI mode again and stop when
 * it is 2.
 */
#include "Runtime/GI/GISceneManagerClients.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/GI/GIChangeHashes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
GISceneManagerClients* g_Clients = nullptr;

// Without lightmap settings the mode is 1, which lets GateOnGIMode pass.
int32_t ReadGIMode()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? settings->GetRuntimeModeWord() : 1;
}
}  // namespace

// Removals go before additions because a light whose hash changed arrives as both: its old key
// removed and its new key added.
void GISceneManagerClient::ApplyLightChanges(const GILightChanges& changes)
{
    if (!changes.removed.empty())
    {
        const dynamic_array<GILightEntry>& current = m_Lights.Sorted();
        // The survivors are gathered in a separate array because current refers to the set's own
        // storage, which Assign then replaces.
        dynamic_array<GILightEntry> kept(MemoryLabel::TempAlloc);
        for (const GILightEntry& entry : current)
        {
            const bool removed = std::any_of(changes.removed.begin(), changes.removed.end(),
                                             [&](const GILightEntry& r) { return r.key == entry.key; });
            if (!removed)
                kept.push_back(entry);
        }
        m_Lights.Assign(kept.begin(), kept.end());
        m_Lights.MarkChanged();
    }
    if (!changes.added.empty())
        m_Lights.AddRange(changes.added.begin(), changes.added.end());
}

// With the set empty, the next light update reports every collected light as added again.
void GISceneManagerClient::Clear()
{
    m_Lights.Clear();
    m_Lights.MarkChanged();
    m_EnvironmentHash = Hash128();
}

Hash128 GISceneManagerClient::ComputeEnvironmentHash() const
{
    const RenderSettings* settings = GetRenderSettings();
    // The leading :: is needed, since the member's own name hides the free function that takes the
    // settings.
    return settings ? ::ComputeEnvironmentHash(*settings) : Hash128();
}

void GISceneManagerClients::AddClient(GISceneManagerClient* client)
{
    m_Clients.push_back(client);
    // Lower priorities run first, and the stable sort keeps equal ones in the order they were
    // added: 10, 5, 10 becomes 5, 10, 10. Null entries sort to the end, which keeps the ordering
    // consistent without dereferencing them.
    std::stable_sort(m_Clients.begin(), m_Clients.end(), [](GISceneManagerClient* a, GISceneManagerClient* b) {
        if (!a || !b)
            return a && !b;
        return a->GetPriority() < b->GetPriority();
    });
}

void GISceneManagerClients::RemoveClient(GISceneManagerClient* client)
{
    // Takes out the first match only, so a client added twice must be removed twice. An unknown
    // client changes nothing.
    auto it = std::find(m_Clients.begin(), m_Clients.end(), client);
    if (it != m_Clients.end())
        m_Clients.erase(it);
}

bool GISceneManagerClients::GateOnGIMode()
{
    m_GIMode = ReadGIMode();
    return m_GIMode != 2;
}

void GISceneManagerClients::OnLightmapsChanged(const std::string& scenePath)
{
    if (!GateOnGIMode())
        return;
    for (GISceneManagerClient* client : m_Clients)
        if (client)
            client->LoadScene(scenePath);
}

void GISceneManagerClients::ClearAll()
{
    // Not gated on the GI mode, so clients drop their state even when the mode is 2.
    for (GISceneManagerClient* client : m_Clients)
        if (client)
            client->Clear();
}

void GISceneManagerClients::NotifyEnterPlayMode()
{
    if (!GateOnGIMode())
        return;
    for (GISceneManagerClient* client : m_Clients)
        if (client)
            client->OnEnterPlayMode();
}

void GISceneManagerClients::NotifyExitPlayMode()
{
    if (!GateOnGIMode())
        return;
    for (GISceneManagerClient* client : m_Clients)
        if (client)
            client->OnExitPlayMode();
}

void GISceneManagerClients::UpdateLights(GISceneManagerClient& client)
{
    dynamic_array<Light*> lights(MemoryLabel::TempAlloc);
    CollectGILights(client.GetLightModeMask(), lights);
    SortedHash128Set<GILightEntry> wanted(MemoryLabel::TempAlloc);
    for (Light* light : lights)
        wanted.Add(GILightEntry{ ComputeLightHash(*light), light->GetInstanceID() });

    SortedHash128Set<GILightEntry>& current = client.GetLightSet();
    // Equal set hashes end the common case of unchanged lights before any merge.
    if (current.GetHash() == wanted.GetHash())
        return;
    GILightChanges changes;
    const dynamic_array<GILightEntry>& have = current.Sorted();
    const dynamic_array<GILightEntry>& want = wanted.Sorted();
    size_t i = 0, j = 0;
    // Merges two lists that must both be in ascending key order. With have = {1, 3} and want = {1,
    // 4}, key 1 advances both, 3 is less than 4 and is removed, then have is used up and 4 is
    // added. The end checks come first in each condition so that neither list is read past its
    // end.
    while (i < have.size() || j < want.size())
    {
        if (j == want.size() || (i < have.size() && have[i].key < want[j].key))
            changes.removed.push_back(have[i++]);
        else if (i == have.size() || want[j].key < have[i].key)
            changes.added.push_back(want[j++]);
        else
            ++i, ++j;
    }
    if (!changes.added.empty() || !changes.removed.empty())
        client.ApplyLightChanges(changes);
}

void GISceneManagerClients::UpdateClients()
{
    if (!GateOnGIMode())
        return;
    // WantsUpdates is asked once, so all passes run over the same clients even if m_Clients
    // changes meanwhile. Clients in this list must stay alive until the last pass ends.
    dynamic_array<GISceneManagerClient*> active(MemoryLabel::TempAlloc);
    for (GISceneManagerClient* client : m_Clients)
        if (client && client->WantsUpdates())
            active.push_back(client);
    if (active.empty())
        return;
    // The group is the outer loop, so every client finishes one stage before any starts the next,
    // and Update comes after the light and environment changes. Requests are read again in each
    // pass.
    for (uint32_t group : { kGIPreUpdate, kGIUpdateLights, kGIUpdateEnvironment, kGIUpdate })
    {
        for (GISceneManagerClient* client : active)
        {
            if ((client->GetUpdateRequests() & group) == 0)
                continue;
            switch (group)
            {
            case kGIPreUpdate:
                client->PreUpdate();
                break;
            case kGIUpdateLights:
                UpdateLights(*client);
                break;
            case kGIUpdateEnvironment:
            {
                const Hash128 hash = client->ComputeEnvironmentHash();
                if (hash != client->GetEnvironmentHash())
                    client->SetEnvironmentHash(hash);
                break;
            }
            default:
                client->Update();
                break;
            }
        }
    }
}

void CollectGILights(uint32_t modeMask, dynamic_array<Light*>& lights)
{
    GetLightManager().ForEachLight([&](const Light& light) {
        if (light.IsPersistent() || !light.GetEnabled())
            return;
        const GameObject* gameObject = light.GetGameObjectPtr();
        if (!gameObject || !gameObject->IsActive())
            return;
        const uint32_t lightmapping = uint32_t(light.GetLightmappingForBake());
        // Every bit of the light's mode must be in the mask. With mask 6, a light of mode 4 gives
        // 4 & ~6 = 0 and is kept, while mode 1 leaves 1 and is skipped.
        if ((lightmapping & ~modeMask) == 0)
            lights.push_back(const_cast<Light*>(&light));
    });
}

void GISceneManagerClientsOnLightmapsChanged(const std::string& scenePath)
{
    if (g_Clients)
        g_Clients->OnLightmapsChanged(scenePath);
}

void GISceneManagerClientsClearAll()
{
    if (g_Clients)
        g_Clients->ClearAll();
}

void GISceneManagerClientsNotifyEnterPlayMode()
{
    if (g_Clients)
        g_Clients->NotifyEnterPlayMode();
}

void GISceneManagerClientsNotifyExitPlayMode()
{
    if (g_Clients)
        g_Clients->NotifyExitPlayMode();
}

void GISceneManagerClientsUpdate()
{
    if (g_Clients)
        g_Clients->UpdateClients();
}

void CreateGISceneManagerClients()
{
    // A repeated call keeps the existing instance and its clients.
    if (g_Clients)
        return;
    g_Clients = new GISceneManagerClients();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.unused16.RegisterOnce(&GISceneManagerClientsNotifyEnterPlayMode);
    callbacks.unused17.RegisterOnce(&GISceneManagerClientsNotifyExitPlayMode);
    callbacks.playerCleanup.RegisterOnce(&GISceneManagerClientsClearAll);
    GetSceneLoadingCallbacks().lightmapsChanged = &GISceneManagerClientsOnLightmapsChanged;
    INSTALL_PLAYER_LOOP_HOOK(GIUpdate, &GISceneManagerClientsUpdate);
}

void DestroyGISceneManagerClients()
{
    // The registered callbacks stay in place; they rely on the pointer being null here to do
    // nothing until an instance is created again.
    delete g_Clients;
    g_Clients = nullptr;
}

GISceneManagerClients* GetGISceneManagerClients() { return g_Clients; }
bool HasGISceneManagerClients() { return g_Clients != nullptr; }
