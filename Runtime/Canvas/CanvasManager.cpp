// Canvas manager: canvas list and dirty renderer sets, the frame hooks, overlay drawing and the
// hand-over of world and camera canvases to the cameras, the default UI materials, the UI module.
#include "Runtime/Canvas/CanvasManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"
#include "Runtime/Camera/RenderLoops/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace UI
{
namespace detail
{
// Keeps the list of canvases and, for each canvas, a queue of renderers waiting to be flushed, and
// drives them from player loop hooks and a callback for standalone camera renders. Overlay
// canvases draw straight to the device through RenderBatches. World and camera canvases go through
// RenderCanvas, which hands each batch to the cameras as an intermediate renderer. Both walks
// follow batch order and step into a nested canvas where a batch is flagged for one. The queues
// hold together only while a renderer's m_QueuedIn names the canvas whose list contains it, so the
// two are changed together.
CanvasManager* g_CanvasManager = nullptr;
}

namespace
{
// A reference, not a copy: assigning through it changes the pointer in detail as well.
CanvasManager*& s_Manager = detail::g_CanvasManager;

Transform* TransformOf(const Component& component)
{
    return component.GetGameObjectPtr() ? component.GetGameObject().FindTransform() : nullptr;
}

void HookCanvasRects() { GetCanvasManager().UpdateCanvasRects(); }
void HookPlaceCameraCanvases() { GetCanvasManager().PlaceCameraCanvases(); }
void HookSendWillRender() { GetCanvasManager().SendWillRenderCanvases(); }
void HookWorldSpace() { GetCanvasManager().UpdateWorldSpaceCanvases(); }
void HookCameraSpace() { GetCanvasManager().UpdateCameraSpaceCanvases(); }
void HookOverlays() { GetCanvasManager().RenderOverlays(); }
// Does nothing when there is no manager.
void HookCamera(Camera& camera)
{
    if (s_Manager)
        s_Manager->UpdateCanvasesForCamera(camera);
}

// Clears the slot only while it still holds this hook, so one installed by other code in the
// meantime is left in place.
void ClearHook(PlayerLoopHook& slot, PlayerLoopHook hook)
{
    if (slot == hook)
        slot = nullptr;
}

bool IsCameraActiveAndEnabled(Camera& camera)
{
    return camera.GetEnabled() && camera.GetGameObjectPtr() && camera.GetGameObject().IsActive();
}

Velto::Material* MakeDefaultMaterial(const char* shaderName, const char* name)
{
    Velto::Material* material = CreateHiddenShaderMaterial(shaderName);
    if (material)
        material->SetName(name);
    return material;
}

void EmptyModuleHook() {}
void EmptyAfterRegistration(ModuleCallbackArrays&) {}
} // namespace

void SetGUIZTestMode(float mode)
{
    // The name is looked up once and kept. Without a global property sheet the call has no effect.
    static const FastPropertyName kZTestMode("velto_GUIZTestMode");
    if (Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties)
        sheet->SetFloat(kZTestMode, mode);
}


void CanvasManager::Create()
{
    // A second call returns here, so the hooks and the camera callback are not installed twice.
    if (s_Manager)
        return;
    s_Manager = VELTO_NEW(CanvasManager, MemoryLabel::BaseObject)();
    INSTALL_PLAYER_LOOP_HOOK(CanvasUpdateRects, &HookCanvasRects);
    INSTALL_PLAYER_LOOP_HOOK(CanvasUpdateCameraSpaceTransforms, &HookPlaceCameraCanvases);
    INSTALL_PLAYER_LOOP_HOOK(CanvasSendWillRender, &HookSendWillRender);
    INSTALL_PLAYER_LOOP_HOOK(CanvasUpdateWorldSpace, &HookWorldSpace);
    INSTALL_PLAYER_LOOP_HOOK(CanvasUpdateCameraSpace, &HookCameraSpace);
    INSTALL_PLAYER_LOOP_HOOK(CanvasRenderOverlays, &HookOverlays);
    GlobalCallbacks::Get().beforeStandaloneRender.Register(&HookCamera);
}

void CanvasManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // Everything that can call into the manager is unhooked before it is deleted.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ClearHook(hooks.CanvasUpdateRects, &HookCanvasRects);
    ClearHook(hooks.CanvasUpdateCameraSpaceTransforms, &HookPlaceCameraCanvases);
    ClearHook(hooks.CanvasSendWillRender, &HookSendWillRender);
    ClearHook(hooks.CanvasUpdateWorldSpace, &HookWorldSpace);
    ClearHook(hooks.CanvasUpdateCameraSpace, &HookCameraSpace);
    ClearHook(hooks.CanvasRenderOverlays, &HookOverlays);
    GlobalCallbacks::Get().beforeStandaloneRender.Unregister(&HookCamera);
    VELTO_DELETE(s_Manager, MemoryLabel::BaseObject);
    s_Manager = nullptr;
}

void CanvasManager::AddCanvas(Canvas& canvas)
{
    // A canvas is listed at most once, so it is not updated or drawn twice in a pass.
    if (std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end())
        return;
    if (canvas.GetRenderMode() != kRenderModeOverlay)
    {
        m_Canvases.push_back(&canvas);
        return;
    }
    // An overlay goes before the first canvas with a higher sorting order, and after those with an
    // equal one. Into orders 0, 3, 5 a new 3 lands between 3 and 5.
    auto at = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                           [&](Canvas* c) { return c->GetSortingOrder() > canvas.GetSortingOrder(); });
    m_Canvases.insert(at, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    auto at = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (at != m_Canvases.end())
        m_Canvases.erase(at);
    // The renderers still queued must forget this canvas. A mark left behind would name a canvas
    // that is gone, and MarkRendererDirty would take the renderer for queued if a new canvas got
    // the same address.
    auto queued = m_DirtyRenderers.find(&canvas);
    if (queued != m_DirtyRenderers.end())
    {
        for (CanvasRenderer* r : queued->second)
            r->m_QueuedIn = nullptr;
        m_DirtyRenderers.erase(queued);
        // The cached pointer refers to the list just erased, so both halves of the cache are
        // dropped together.
        if (m_LastMarkedCanvas == &canvas)
            m_LastMarkedCanvas = nullptr, m_LastMarkedList = nullptr;
    }
}

// True means that a must come before b. Camera canvases go from far to near, so plane distance 100
// comes before 10, and overlays go from low to high sorting order. World canvases and mixed pairs
// have no order.
bool CanvasManager::CompareCanvases(Canvas& a, Canvas& b)
{
    const int mode = a.GetRenderMode();
    if (mode != b.GetRenderMode())
        return false;
    if (mode == kRenderModeCamera)
        return a.GetPlaneDistance() > b.GetPlaneDistance();
    if (mode == kRenderModeOverlay)
        return a.GetSortingOrder() < b.GetSortingOrder();
    return false;
}

// The comparison orders only canvases of one mode, which is no strict weak order across modes:
// a stable insertion sort that moves a canvas only past canvases it must come before keeps every
// other pair where it was and always ends.
void CanvasManager::SortCanvases()
{
    for (size_t i = 1; i < m_Canvases.size(); ++i)
    {
        // Held in a local because the shifting below overwrites slot i. Overlay orders 3, 1, 2
        // become 1, 3, 2 after the first step and 1, 2, 3 after the second.
        Canvas* c = m_Canvases[i];
        size_t j = i;
        while (j > 0 && CompareCanvases(*c, *m_Canvases[j - 1]))
        {
            m_Canvases[j] = m_Canvases[j - 1];
            --j;
        }
        m_Canvases[j] = c;
    }
}

int CanvasManager::GetCanvasIndex(const Canvas& canvas) const
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i] == &canvas)
            return int(i);
    // A canvas that is not listed gets the list's length, one past the last valid index.
    return int(m_Canvases.size());
}

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    // The renderer's own mark shows that it is queued, so repeated marking adds no duplicates and
    // needs no search of the list.
    if (canvas == nullptr || renderer.m_QueuedIn == canvas)
        return;
    // The common case, a renderer queued nowhere joining the list last marked into while it has
    // room, kept apart so that it needs no stack frame.
    if (renderer.m_QueuedIn == nullptr && canvas == m_LastMarkedCanvas && m_LastMarkedList->HasRoom())
    {
        // Valid only straight after the HasRoom test above, since this path does not go through
        // Add.
        m_LastMarkedList->AddWithRoom(&renderer);
        renderer.m_QueuedIn = canvas;
        return;
    }
    QueueRenderer(canvas, renderer);
}

void CanvasManager::QueueRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    // A renderer moved under another canvas leaves the old list, so no list keeps a renderer
    // that may be destroyed under its new canvas.
    if (renderer.m_QueuedIn)
        Unqueue(renderer);
    if (canvas != m_LastMarkedCanvas)
    {
        // The lookup creates an empty list the first time a canvas is marked. The pointer is then
        // reused until another canvas is marked or RemoveCanvas erases the entry.
        m_LastMarkedList = &m_DirtyRenderers[canvas];
        m_LastMarkedCanvas = canvas;
    }
    m_LastMarkedList->Add(&renderer);
    renderer.m_QueuedIn = canvas;
}

void CanvasManager::Unqueue(CanvasRenderer& renderer)
{
    Canvas* queued = renderer.m_QueuedIn;
    if (queued == nullptr)
        return;
    // Cleared before the lookup, so the renderer counts as queued nowhere even if no list is found
    // for the canvas.
    renderer.m_QueuedIn = nullptr;
    auto at = m_DirtyRenderers.find(queued);
    if (at == m_DirtyRenderers.end())
        return;
    RendererList& list = at->second;
    CanvasRenderer** found = std::find(list.begin(), list.end(), &renderer);
    if (found != list.end())
        list.Remove(found);
}

// The canvas argument is not used: the renderer's mark already names the list that it is in.
void CanvasManager::RemoveRenderer(Canvas* /*canvas*/, CanvasRenderer& renderer)
{
    Unqueue(renderer);
}

bool CanvasManager::IsRendererDirty(Canvas* canvas, CanvasRenderer& renderer) const
{
    return canvas != nullptr && renderer.m_QueuedIn == canvas;
}

void CanvasManager::FlushDirtyRenderers(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    auto at = m_DirtyRenderers.find(canvas);
    if (at == m_DirtyRenderers.end() || at->second.size() == 0)
        return;
    // A flush never marks renderers dirty again, so the list can be taken whole; the two lists
    // trade storage, so neither allocates once warm.
    m_Flushing.Clear();
    // The canvas is left with the emptied buffer while the full one is flushed. The list object
    // itself stays in the map, so m_LastMarkedList still points at the right place.
    std::swap(m_Flushing, at->second);
    CanvasRenderer::FlushQueued(m_Flushing.begin(), m_Flushing.size());
    m_Flushing.Clear();
}

void CanvasManager::UpdateCanvasRects()
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateCanvasRectTransform(false);
}

void CanvasManager::PlaceCameraCanvases()
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        if (canvas->GetRenderMode() != kRenderModeCamera)
            continue;
        // The result says what changed in the transform and is passed on as it is. Zero means the
        // canvas did not move, and no message is sent.
        const int changed = canvas->PlaceInFrontOfCamera();
        if (changed)
            if (Transform* t = TransformOf(*canvas))
                t->SendTransformChanged(changed);
    }
}

void CanvasManager::SendWillRenderCanvases()
{
    // Without a scripting manager, or without the method in the common classes, there is nobody to
    // call.
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingMethodPtr method = manager ? manager->GetCommonClasses().canvas_SendWillRenderCanvases : nullptr;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.InvokeLocal();
}

void CanvasManager::UpdateWorldSpaceCanvases()
{
    SetGUIZTestMode(4.0f);
    // One counter runs through all world canvases, so their batches are numbered in one sequence:
    // if the first submits three, the second starts at 4.
    int counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetRenderMode() == kRenderModeWorld)
            m_Canvases[i]->RenderCanvas(nullptr, counter);
}

void CanvasManager::UpdateCameraSpaceCanvases()
{
    SetGUIZTestMode(4.0f);
    int counter = 0;
    // Each canvas is submitted for its own camera, unlike world canvases, which are submitted with
    // none.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetRenderMode() == kRenderModeCamera)
            m_Canvases[i]->RenderCanvas(m_Canvases[i]->GetCamera(), counter);
}

// Prepares one camera's standalone render: every world canvas is submitted for it, but a camera
// canvas only if it is bound to this camera.
void CanvasManager::UpdateCanvasesForCamera(Camera& camera)
{
    SetGUIZTestMode(4.0f);
    int counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        const int mode = canvas->GetRenderMode();
        if (mode == kRenderModeWorld || (mode == kRenderModeCamera && canvas->GetCamera() == &camera))
            canvas->RenderCanvas(&camera, counter);
    }
}

void CanvasManager::RenderOverlays()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The window rect is rounded to whole pixels first and then flipped as the current render
    // target needs. The viewport is set once for all overlays.
    RectInt viewport = RoundRectToPixels(GetCameraRegistry().GetWindowRect());
    FlipRectForRenderTarget(*device, viewport);
    device->SetViewport(viewport);
    // Overlays use another value than the 4 set for world and camera canvases, and each pass sets
    // its own because the property is global.
    SetGUIZTestMode(8.0f);
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetRenderMode() == kRenderModeOverlay)
            m_Canvases[i]->RenderBatches();
}

// Drawing -------------------------------------------------------------------------------------------

void Canvas::SetupOverlayMatrices()
{
    GfxDevice& device = *GetGfxDevice();
    float w = 0.0f, h = 0.0f;
    // The player loop's screen size comes first, and the window rect stands in when no callback is
    // set.
    if (GetPlayerLoopServices().getScreenSize)
        GetPlayerLoopServices().getScreenSize(w, h);
    else
    {
        w = GetCameraRegistry().GetWindowRect().width;
        h = GetCameraRegistry().GetWindowRect().height;
    }
    Matrix4x4f projection;
    // Maps 0..w and 0..h onto the full clip range: with a width of 256, x = 128 lands in the
    // middle. Depth from -1000 to 1000 is kept.
    projection.SetOrtho(0.0f, w, 0.0f, h, -1000.0f, 1000.0f);
    // The root canvas's placement is folded into the projection, which is why the view and world
    // matrices are set to identity.
    device.SetProjectionMatrix(projection * GetRootLocalToWorld());
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
}

void Canvas::DrawBatch(CanvasBatchedMesh& entry, int index)
{
    if (entry.refused || entry.mesh == nullptr || index >= entry.mesh->GetSubMeshCount())
        return;
    // The material is held by instance ID and looked up at each draw. An ID of zero, one that
    // finds no object, or an object of another type skips the batch before the cast.
    const int32_t id = entry.materials[size_t(index)];
    Object* object = id != 0 ? PPtrToObject(id) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(Velto::Material::kClassID))
        return;
    Velto::Material& material = *static_cast<Velto::Material*>(object);
    Shader* shader = material.GetShader();
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    if (data == nullptr)
        return;
    const Prismor::SubShader& sub = data->GetActiveSubShader();
    GfxDevice& device = *GetGfxDevice();
    const int passes = material.GetPassCount();
    // Bounded by both the material's pass count and the active subshader's list, as the list is
    // indexed directly below.
    for (int pass = 0; pass < passes && size_t(pass) < sub.passes.size(); ++pass)
    {
        if (sub.passes[size_t(pass)]->type != Prismor::kPassTypeNormal)
            continue;
        // A null result skips this pass only, and later passes are still tried.
        const ShaderChannelBindings* bindings = material.SetPass(pass, GetGlobalShaderState());
        if (bindings == nullptr)
            continue;
        if (ShaderPropertyBlock* block = entry.propertyBlocks[size_t(index)])
            device.SetShaderProperties(*block);
        DrawMeshRaw(*bindings, *entry.mesh, index);
    }
}

void Canvas::RenderBatches()
{
    const bool hasBatches = UpdateBatches();
    if (!hasBatches)
    {
        // With no batches of its own there is no order to fit into, so the nested canvases are
        // simply drawn in list order.
        for (Canvas* nested : m_NestedCanvases)
            nested->RenderBatches();
        return;
    }
    // Counts flagged batches across all meshes: the first flag draws nested canvas 0, the second
    // canvas 1. Flags 0, 1, 0, 1 give own batch, nested 0, own batch, nested 1.
    size_t cursor = 0;
    for (auto& [meshIndex, entry] : m_Meshes)
        for (int i = 0; i < entry.GetBatchCount(); ++i)
        {
            if (entry.nestedFlags[size_t(i)])
            {
                if (cursor < m_NestedCanvases.size())
                    m_NestedCanvases[cursor++]->RenderBatches();
                continue;
            }
            // Set again for every own batch, because a nested canvas drawn in between sets
            // matrices too.
            SetupOverlayMatrices();
            DrawBatch(entry, i);
        }
}

void Canvas::SubmitBatch(CanvasBatchedMesh& entry, int index, Camera* camera, int counter)
{
    if (entry.refused || entry.mesh == nullptr)
        return;
    Canvas& root = GetRootCanvas();
    const MinMaxAABB& bounds = root.GetBounds();
    // Bounds that are not valid are replaced by a zero box, so the renderer does not get an
    // inverted one.
    const AABB local = bounds.IsValid() ? AABB(bounds) : AABB::zero;
    const int layer = GetGameObjectPtr() ? int(GetGameObject().GetLayer()) : 0;
    MeshIntermediateRendererWithDistanceSortingOrder* renderer = CreateDistanceSortedMeshIntermediateRenderer(
        GetRootLocalToWorld(), entry.mesh, uint16_t(counter), local, entry.materials[size_t(index)], layer, 0, false,
        index, camera);
    if (renderer == nullptr)
        return;
    if (ShaderPropertyBlock* block = entry.propertyBlocks[size_t(index)])
    {
        // The renderer gets a block of its own, so it does not share the entry's pointer. The hash
        // is computed once the copy holds its values.
        renderer->m_PropertyBlock = new ShaderPropertyBlock(*block);
        renderer->m_PropertyBlock->ComputeHash();
        renderer->m_CustomProperties = renderer->m_PropertyBlock;
    }
    // Layer and order come from the sorting canvas, which need not be the root canvas used for the
    // bounds above.
    Canvas& sorting = SortingCanvas();
    renderer->SetSortingLayerAndOrder(sorting.GetCachedSortingLayerValue(), sorting.GetSortingOrder());
}

void Canvas::RenderCanvas(Camera* camera, int& counter)
{
    // A null camera is accepted and goes on. One that is given must be enabled and on an active
    // object, or nothing is submitted, nested canvases included.
    if (camera && !IsCameraActiveAndEnabled(*camera))
        return;
    if (!UpdateBatches())
    {
        for (Canvas* nested : m_NestedCanvases)
            nested->RenderCanvas(camera, counter);
        return;
    }
    size_t cursor = 0;
    for (auto& [meshIndex, entry] : m_Meshes)
        for (int i = 0; i < entry.GetBatchCount(); ++i)
        {
            if (entry.nestedFlags[size_t(i)])
            {
                if (cursor < m_NestedCanvases.size())
                    m_NestedCanvases[cursor++]->RenderCanvas(camera, counter);
                continue;
            }
            // Raised before use, so the first batch gets 1. The counter is shared with nested
            // canvases: own batch, a nested canvas with two, own batch are numbered 1, 2, 3, 4,
            // which keeps the nested ones in between.
            ++counter;
            SubmitBatch(entry, i, camera, counter);
        }
}

// Default materials and the module ----------------------------------------------------------------

Velto::Material* GetDefaultUIMaterial()
{
    static Velto::Material* s_Material = nullptr;
    // A failed creation leaves the pointer null, so the next call tries again. After a success the
    // same material is returned to every caller.
    if (s_Material == nullptr)
        s_Material = MakeDefaultMaterial("UI/Default", "Default UI Material");
    return s_Material;
}

Velto::Material* GetDefaultUITextMaterial()
{
    static Velto::Material* s_Material = nullptr;
    if (s_Material == nullptr)
        s_Material = MakeDefaultMaterial("UI/Default Font", "Default Text Material");
    return s_Material;
}

void UIModule::RegisterModule()
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    // Each array is searched for the hook before it is registered, so calling this again leaves a
    // single entry.
    for (CallbackArray<GlobalCallback>* array : {&modules.initialize, &modules.cleanup})
    {
        bool present = false;
        for (int i = 0; i < CallbackArray<GlobalCallback>::kSlotCount; ++i)
            present = present || array->GetSlot(i) == &EmptyModuleHook;
        if (!present)
            array->Register(&EmptyModuleHook);
    }
    bool present = false;
    // The same search for the array of after-registration callbacks, whose functions have another
    // signature and so need their own empty function.
    for (int i = 0; i < CallbackArray<void (*)(ModuleCallbackArrays&)>::kSlotCount; ++i)
        present = present || modules.afterRegistration.GetSlot(i) == &EmptyAfterRegistration;
    if (!present)
        modules.afterRegistration.Register(&EmptyAfterRegistration);
}
} // namespace UI

void RegisterModule_UI()
{
    UI::UIModule::RegisterModule();
}
