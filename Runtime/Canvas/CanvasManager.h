// The canvas manager: the top-level canvases in drawing order and the renderers waiting for a
// flush, the canvas's frame hooks, canvas drawing, the default UI materials and the UI module.
#pragma once

#include <algorithm>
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
    // Adds a renderer that is in no list to the list last marked into when that is the
    // canvas's and has room, as MarkRendererDirty would; the renderer then names the canvas.
    bool AddToLastMarkedList(Canvas* canvas, CanvasRenderer* renderer)
    {
        if (canvas != m_LastMarkedCanvas || !m_LastMarkedList->HasRoom())
            return false;
        m_LastMarkedList->AddWithRoom(renderer);
        return true;
    }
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
    __attribute__((noinline)) void QueueRenderer(Canvas* canvas, CanvasRenderer& renderer);

    // Each canvas's renderers waiting for a flush, each at most once; a renderer names the list
    // it is in, so marking it again costs no search and the lists keep their storage.
    // Its storage is grown ahead of its end, so that queueing a renderer is a store and a step
    // with no growth check beside it.
    struct RendererList
    {
        std::vector<CanvasRenderer*> slots;
        CanvasRenderer** next = nullptr;
        CanvasRenderer** limit = nullptr;

        RendererList() = default;
        RendererList(RendererList&&) = default;
        RendererList& operator=(RendererList&&) = default;
        CanvasRenderer** begin() { return slots.data(); }
        CanvasRenderer** end() { return next; }
        size_t size() const { return size_t(next - slots.data()); }
        bool HasRoom() const { return next != limit; }
        void AddWithRoom(CanvasRenderer* renderer) { *next++ = renderer; }
        void Add(CanvasRenderer* renderer)
        {
            if (!HasRoom())
            {
                const size_t n = size();
                slots.resize(n < 8 ? 16 : n * 2);
                next = slots.data() + n;
                limit = slots.data() + slots.size();
            }
            AddWithRoom(renderer);
        }
        void Remove(CanvasRenderer** at)
        {
            std::copy(at + 1, next, at);
            --next;
        }
        void Clear() { next = slots.data(); }
    };
    std::map<Canvas*, RendererList> m_DirtyRenderers;
    // The list last marked into: renderers of one canvas are mostly marked in a row. Map nodes
    // stay where they are until their canvas is removed.
    Canvas* m_LastMarkedCanvas = nullptr;
    RendererList* m_LastMarkedList = nullptr;
    RendererList m_Flushing;
};

namespace detail
{
extern CanvasManager* g_CanvasManager;
}

// Null before the canvas class is initialised and after it is cleaned up. Inline: every renderer
// change asks for it.
inline CanvasManager* GetCanvasManagerPtr()
{
    return detail::g_CanvasManager;
}
inline CanvasManager& GetCanvasManager()
{
    return *detail::g_CanvasManager;
}

Velto::Material* GetDefaultUIMaterial();
Velto::Material* GetDefaultUITextMaterial();

void SetGUIZTestMode(float mode);

namespace UIModule
{
void RegisterModule();
}
} // namespace UI

void RegisterModule_UI();
