// The canvas manager: the top-level canvases in drawing order and the renderers waiting for a
// flush, the canvas's frame hooks, canvas drawing, the default UI materials and the UI module.
#pragma once

#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Camera;
namespace Velto
{
class Material;
}

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    static void Create();
    static void Destroy();

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void SortCanvases();
    static bool CompareCanvases(Canvas& a, Canvas& b);
    int GetCanvasIndex(const Canvas& canvas) const;
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }

    void MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void FlushDirtyRenderers(Canvas* canvas);
    bool IsRendererDirty(Canvas* canvas, CanvasRenderer& renderer) const;

    // Frame hooks.
    void UpdateCanvasRects();
    void PlaceCameraCanvases();
    void SendWillRenderCanvases();
    void UpdateWorldSpaceCanvases();
    void UpdateCameraSpaceCanvases();
    void RenderOverlays();
    void UpdateCanvasesForCamera(Camera& camera);

private:
    dynamic_array<Canvas*> m_Canvases{MemoryLabel::DynamicArray};
    void Unqueue(CanvasRenderer& renderer);

    // Each canvas's renderers waiting for a flush, each at most once; a renderer names the list
    // it is in, so marking it again costs no search and the lists keep their storage.
    std::map<Canvas*, std::vector<CanvasRenderer*>> m_DirtyRenderers;
    // The list last marked into: renderers of one canvas are mostly marked in a row. Map nodes
    // stay where they are until their canvas is removed.
    Canvas* m_LastMarkedCanvas = nullptr;
    std::vector<CanvasRenderer*>* m_LastMarkedList = nullptr;
    std::vector<CanvasRenderer*> m_Flushing;
};

// Null before the canvas class is initialised and after it is cleaned up.
CanvasManager* GetCanvasManagerPtr();
CanvasManager& GetCanvasManager();

Velto::Material* GetDefaultUIMaterial();
Velto::Material* GetDefaultUITextMaterial();

void SetGUIZTestMode(float mode);

namespace UIModule
{
void RegisterModule();
}
} // namespace UI

void RegisterModule_UI();
