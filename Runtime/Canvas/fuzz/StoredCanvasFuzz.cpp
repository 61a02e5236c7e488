// Fuzz target of the canvas classes as the player loads them, and of geometry from scripts.
// Byte 0: bits 0-1 pick 0 Canvas, 1 CanvasRenderer, 2 CanvasGroup (stored data read by the kind
// in the rest of the byte modulo 3: native stream, byte-swapped stream, converting read), or 3
// vertices from a script (a requested count in the next four bytes, vertices after them). Stored
// values must load clamped or refused, vertex counts below 0 or above 65535 are refused while
// the renderer keeps its last vertices, and the canvas batches again after every input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Canvas/fuzz/CanvasFuzzSetup.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"

namespace
{
CanvasFuzzScene g_Scene;

void CheckBatches()
{
    UI::Canvas& canvas = *g_Scene.canvas;
    canvas.SetBatchesDirty();
    canvas.UpdateBatches();
    for (auto& [index, entry] : canvas.GetBatchedMeshes())
        if (entry.mesh)
            VELTO_FUZZ_CHECK(entry.mesh->GetVertexCount() <= 65535, "a batched mesh stays within 16-bit indices");
    canvas.GetBounds();
}

// As after a scene load: a stored component naming a game object that does not list it is
// detached before any consistency check could add it to that game object's list.
void RepairAsLoaded(Object& stored)
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    queue.Add(&stored);
    RepairLoadedSceneObjects(queue);
}

void ReadCanvas(int kind, const uint8_t* data, size_t size)
{
    UI::Canvas* stored = Object::Produce<UI::Canvas>();
    stored->Reset();
    FuzzReadInto(*stored, kind, data, size);
    RepairAsLoaded(*stored);
    VELTO_FUZZ_CHECK(stored->GetStoredRenderMode() >= 0 && stored->GetStoredRenderMode() <= 2, "the render mode is known");
    VELTO_FUZZ_CHECK(std::isfinite(stored->GetPlaneDistance()), "the plane distance is finite");
    stored->CheckConsistency();
    VELTO_FUZZ_CHECK(stored->GetStoredScaleFactor() >= 0.001f, "the scale factor is raised to its bound");
    // The live canvas takes the loaded settings; its sorting data moves it in the manager's list.
    UI::Canvas& canvas = *g_Scene.canvas;
    canvas.SetPlaneDistance(stored->GetPlaneDistance());
    canvas.SetSortingOrder(stored->GetSortingOrder());
    canvas.SetSortingLayerID(stored->GetSortingLayerID());
    canvas.SetOverrideSorting(stored->GetOverrideSorting());
    canvas.SetRenderMode(stored->GetStoredRenderMode() == UI::kRenderModeWorld ? UI::kRenderModeWorld
                                                                                 : UI::kRenderModeOverlay);
    canvas.UpdateCanvasRectTransform(true);
    DeleteObject(stored);
}

void ReadRenderer(int kind, const uint8_t* data, size_t size)
{
    UI::CanvasRenderer* stored = Object::Produce<UI::CanvasRenderer>();
    stored->Reset();
    FuzzReadInto(*stored, kind, data, size);
    RepairAsLoaded(*stored);
    VELTO_FUZZ_CHECK(stored->GetVertexCount() == 0 && stored->GetDirtyBits() == 0, "nothing but the component loads");
    DeleteObject(stored);
}

void ReadGroup(int kind, const uint8_t* data, size_t size)
{
    UI::CanvasGroup* stored = Object::Produce<UI::CanvasGroup>();
    stored->Reset();
    FuzzReadInto(*stored, kind, data, size);
    RepairAsLoaded(*stored);
    VELTO_FUZZ_CHECK(stored->GetAlpha() >= 0.0f && stored->GetAlpha() <= 1.0f, "the alpha is within 0-1");
    g_Scene.group->SetAlpha(stored->GetAlpha());
    g_Scene.group->SetIgnoreParentGroups(stored->GetIgnoreParentGroups());
    g_Scene.renderer->OnCanvasGroupChanged();
    DeleteObject(stored);
}

void SetScriptVertices(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    int32_t requested = 0;
    memcpy(&requested, data, 4);
    // Byte counts stand for large requests: the high bits pick a size past the limit.
    std::vector<UIVertex> vertices((size - 4) / sizeof(UIVertex));
    if (!vertices.empty())
        memcpy(static_cast<void*>(vertices.data()), data + 4, vertices.size() * sizeof(UIVertex));
    UI::CanvasRenderer& renderer = *g_Scene.renderer;
    const int before = renderer.GetVertexCount();
    const bool set = renderer.SetVerticesChecked(vertices.data(), vertices.size(), requested);
    if (!set)
        VELTO_FUZZ_CHECK(renderer.GetVertexCount() == before, "a refused list keeps the last vertices");
    else
        VELTO_FUZZ_CHECK(renderer.GetVertexCount() <= int(vertices.size()) && renderer.GetVertexCount() <= requested,
                         "the count is bounded by the list and the request");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartCanvasFuzzEngine();
    QuietFuzzLog();
    g_Scene = MakeCanvasFuzzScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GuardedBuffer rest(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    const int kind = (data[0] >> 2) % 3;
    switch (data[0] & 3)
    {
    case 0: ReadCanvas(kind, rest.Data(), rest.Size()); break;
    case 1: ReadRenderer(kind, rest.Data(), rest.Size()); break;
    case 2: ReadGroup(kind, rest.Data(), rest.Size()); break;
    default: SetScriptVertices(rest.Data(), rest.Size()); break;
    }
    CheckBatches();
    return 0;
}
