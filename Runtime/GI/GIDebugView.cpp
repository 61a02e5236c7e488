/*
 * Keeps one global view that turns the scene's renderer records into a chosen system and shows
 * that system's texture through the camera overlay hooks. Create installs the hooks, and from then
 * on the camera code reaches Render through them. Render may advance the choice with Step, then
 * calls RefreshTexture and draws the result. The public target and systemGuid link these steps:
 * Step writes them together, and the later steps read them.
 */
#include "Runtime/GI/GIDebugView.h"

#include <algorithm>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/Camera/Cameras/CameraDebugOverlay.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GI/GIRuntimeManager.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/LightmapSettings.h"

namespace
{
GIDebugView* g_View = nullptr;
constexpr int kTerrainClassID = 218;
}  // namespace

void GIDebugView::Create()
{
    // A repeated call keeps the existing view and its settings and just installs the hooks again.
    if (!g_View)
        g_View = new GIDebugView();
    CameraDebugOverlayHooks hooks;
    hooks.isActive = &GIDebugView::IsActive;
    hooks.render = [] {
        if (GIDebugView* view = GIDebugView::Get())
            view->Render();
    };
    SetCameraDebugOverlayHooks(hooks);
}

void GIDebugView::Destroy()
{
    // The hooks are cleared first, so the cameras stop asking for the overlay before the view goes
    // away.
    SetCameraDebugOverlayHooks(CameraDebugOverlayHooks());
    delete g_View;
    g_View = nullptr;
}

bool GIDebugView::IsActive() { return g_View != nullptr; }
GIDebugView* GIDebugView::Get() { return g_View; }

GIDebugView::~GIDebugView()
{
    if (m_Texture)
        DeleteObject(m_Texture);
}

std::vector<GIDebugView::Entry> GIDebugView::BuildSystemList() const
{
    std::vector<Entry> entries;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (!settings)
        return entries;
    const RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
    for (size_t i = 0; i < mapping.m_Renderers.size(); ++i)
    {
        const RealtimeGIRendererInformation& record = mapping.m_Renderers[i];
        const int system = record.systemId;
        // A record may name no system or one outside the list; skipping it keeps the index below
        // in bounds.
        if (system < 0 || size_t(system) >= mapping.m_Systems.size())
            continue;
        const RealtimeGISystemInformation& info = mapping.m_Systems[size_t(system)];
        // A terrain counts once per system, by the system's first record.
        Object* renderer = PPtrToObject(record.renderer.GetInstanceID());
        if (renderer && renderer->GetClassIDVirtual() == kTerrainClassID && info.rendererIndex != i)
            continue;
        entries.push_back(Entry{ record.renderer.GetInstanceID(), info.inputSystemHash.value });
    }
    return entries;
}

void GIDebugView::Step(int delta)
{
    const std::vector<Entry> entries = BuildSystemList();
    if (entries.empty())
        return;
    const int n = int(entries.size());
    // The remainder keeps the move shorter than one turn, so a single correction either way is
    // enough. With n = 3, index 2 and delta -7, the remainder is -1 and the result is 1.
    int index = m_Index + delta % n;
    if (index >= n)
        index -= n;
    if (index < 0)
        index += n;
    // The list is rebuilt on each call and may have shrunk. An old index of 9 with n = 3 and delta
    // 0 becomes 6 above, and the clamp brings it to 2.
    m_Index = std::clamp(index, 0, n - 1);
    const Entry& entry = entries[size_t(m_Index)];
    // If the renderer is gone, the index still moves but the previous target and system stay
    // chosen.
    if (PPtrToObject(entry.renderer))
    {
        target = entry.renderer;
        systemGuid = entry.system;
    }
}

void GIDebugView::RefreshTexture()
{
    GIRuntimeManager* manager = GetGIRuntimeManager();
    if (!manager)
        return;
    const Hash128 version = manager->GetSystemTextureVersion(systemGuid, textureType);
    // A null texture never counts as current, so a failed creation is tried again on the next
    // call.
    if (m_Texture && version == m_Version)
        return;
    m_Version = Hash128();
    if (m_Texture)
        DeleteObject(m_Texture);
    m_Texture = manager->CreateSystemTexture(systemGuid, textureType);
    m_Version = version;
}

void GIDebugView::Render()
{
    if (!GetGIRuntimeManager())
        return;
    if (cycle && !paused)
    {
        const double now = GetTimeSinceStartup();
        if (now > m_NextStep)
        {
            m_NextStep = now + double(period);
            Step(1);
        }
    }
    Object* object = PPtrToObject(target);
    if (!object)
        return;
    RefreshTexture();
    if (!m_Texture)
        return;
    // The view's filter applies to this draw alone; the texture gets its own mode back afterwards.
    const int savedFilter = m_Texture->GetSettings().m_FilterMode;
    m_Texture->SetFilterMode(filterMode);
    Renderer* renderer = ObjectCast<Renderer>(object);
    if (auto* mesh = ObjectCast<MeshRenderer>(object))
        DrawGIDebugBounds(mesh->GetWorldAABB());
    DrawGIDebugTexture(m_Texture, 1, renderer, textureType, 1.0f);
    m_Texture->SetFilterMode(savedFilter);
}
