// Canvas renderer (class 222): the component through which one UI element hands its vertices,
// colour, material, texture and mask flag to the nearest canvas above it. Changes are kept as
// dirty bits and copied into the element's records of that canvas at its next flush.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Foundation/Math/Color.h"

namespace Velto
{
class Material;
}
class Texture;

namespace UI
{
class Canvas;
struct CanvasData;

// Link from a renderer to the record it owns in a canvas.
struct CanvasRendererSlot
{
    CanvasData* canvasData = nullptr;
    int32_t recordIndex = -1;
    int32_t ownerIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsFilled() const { return canvasData != nullptr; }
    void Empty() { *this = CanvasRendererSlot(); }
};

class CanvasRenderer : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(CanvasRenderer, 222, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum DirtyBits : uint16_t
    {
        kDirtyRect = 0x001,
        kDirtyTransform = 0x002,
        kDirtyLocalBounds = 0x004,
        kDirtyMaterial = 0x008,
        kDirtyMaskKind = 0x010,
        kDirtyVertices = 0x020,
        kDirtyColor = 0x040,
        kDirtyGroupAlpha = 0x080,
        kDirtyOrder = 0x100,
        kDirtyFlushInactive = 0x200,
        kDirtyTransformReaction = 0x193,
        kDirtyListAttach = 0x1ff,
        kDirtySetVertices = 0x025,
        kDirtyClear = 0x26d,
    };

    explicit CanvasRenderer(MemoryLabel label);
    ~CanvasRenderer() override;

    static void InitializeClass();

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void CleanupOnDestroy() override;
    uint32_t GetSupportedMessagesMask() const override { return 8; }

    void SetVertices(const UIVertex* vertices, int count);
    // Vertices from scripts: the requested count bounded by what is there; a negative count or
    // one above 65535 is refused with a warning and the renderer keeps what it has.
    bool SetVerticesChecked(const UIVertex* vertices, uint64_t available, int64_t requested);
    // Inline: animated elements set their colour every frame.
    void SetColor(const ColorRGBA& color)
    {
        m_Color = color;
        m_DirtyBits |= kDirtyColor;
        MarkDirty();
    }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetMaterial(Velto::Material* material, Texture* texture);
    void SetMaterial(int32_t material, int32_t texture);
    void SetIsMask(bool isMask);
    bool GetIsMask() const { return m_IsMask; }
    void Clear();
    int GetAbsoluteDepth() const { return m_DrawSlot.IsFilled() ? m_DrawSlot.absoluteDepth : -1; }

    void Flush();
    void OnTransformChanged(int mask);
    void OnCanvasGroupChanged();
    // Fills the slot with a fresh record when this renderer's nearest canvas is 'canvas';
    // answers that nearest canvas.
    Canvas* AttachToCanvas(Canvas& canvas, bool unmaskSlot);

    Canvas* GetCanvas() const { return m_Canvas; }
    CanvasRendererSlot& GetDrawSlot() { return m_DrawSlot; }
    CanvasRendererSlot& GetUnmaskSlot() { return m_UnmaskSlot; }
    uint16_t GetDirtyBits() const { return m_DirtyBits; }
    int GetVertexCount() const { return m_VertexCount; }
    const UIVertex* GetVertices() const { return m_Vertices; }
    int32_t GetMaterialID() const { return m_Material; }
    int32_t GetMaskMaterialID() const { return m_MaskMaterial; }
    int32_t GetUnmaskMaterialID() const { return m_UnmaskMaterial; }
    int32_t GetTextureID() const { return m_Texture; }

    void GetStencilMaterial();
    void DestroyStencilMaterials();

private:
    // Flushes renderers taken off a flush list, which no longer name it.
    static void FlushQueued(CanvasRenderer* const* renderers, size_t count);
    // Already in its canvas's flush list, or under no canvas: there is nothing to queue. Mostly
    // it joins the list last marked into, which has room.
    void MarkDirty()
    {
        if (m_Canvas == nullptr || m_QueuedIn == m_Canvas)
            return;
        CanvasManager* manager = GetCanvasManagerPtr();
        if (manager != nullptr && m_QueuedIn == nullptr && manager->AddToLastMarkedList(m_Canvas, this))
            m_QueuedIn = m_Canvas;
        else
            Queue();
    }
    void Queue();
    // A colour change alone copied into the records; false when more is dirty or nothing is.
    bool FlushColorOnly();
    void FlushRecord(CanvasRendererSlot& slot, bool unmask, uint16_t bits);
    void RefreshCanvasAndDirtyParents();
    void DetachSlot(CanvasRendererSlot& slot);

    // What a change and its flush read come first, next to the game object pointer, so that
    // they share as few cache lines as the object allows.
    ColorRGBA m_Color;
    uint16_t m_DirtyBits;
    bool m_IsMask;
    int32_t m_VertexCount;
    Canvas* m_Canvas;
    // The canvas whose flush list holds this renderer, or null; kept by the canvas manager.
    Canvas* m_QueuedIn = nullptr;
    CanvasRendererSlot m_DrawSlot;
    CanvasRendererSlot m_UnmaskSlot;
    UIVertex* m_Vertices;
    int32_t m_Material;
    int32_t m_MaskMaterial;
    int32_t m_UnmaskMaterial;
    int32_t m_Texture;
    friend class CanvasManager;
};

// The nearest canvas on the game object or above it, enabled or not.
Canvas* FindCanvasInParents(GameObject* gameObject);
} // namespace UI

void RegisterClass_CanvasRenderer();
