// Canvas (class 223): the behaviour that turns the canvas renderers below it into batches. A root
// canvas decides render mode, scale factor and camera for its tree; nested canvases batch their
// own renderers and are drawn at a placeholder inside their parent's batches unless they override
// sorting. Derived state sits behind dirty flags and is rebuilt at the canvas's next update.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class CanvasRenderer;
class RectTransform;
struct CanvasRendererSlot;

// What a canvas keeps of the renderers recorded in it.
struct CanvasData
{
    Canvas* canvas = nullptr;
    Matrix4x4f worldToRootCanvas;
    dynamic_array<CanvasRendererSlot*> owners{MemoryLabel::DynamicArray};
    dynamic_array<CanvasRendererRecord> records{MemoryLabel::DynamicArray};
    bool batchesDirty = true;
    bool listDirty = true;
};

enum CanvasRenderMode
{
    kRenderModeOverlay = 0,
    kRenderModeCamera = 1,
    kRenderModeWorld = 2,
};

class Canvas : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Canvas, 223, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Canvas(MemoryLabel label);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t GetSupportedMessagesMask() const override { return 8; }
    void AddToManager() override;
    void RemoveFromManager() override;

    bool IsActiveAndEnabled() const;
    Canvas& GetRootCanvas();
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    // The root's mode; a camera canvas whose camera is gone counts as overlay.
    int GetRenderMode();
    int GetStoredRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    Camera* GetCamera();
    void SetCamera(Camera* camera);
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    bool IsPixelPerfect();
    void SetPixelPerfect(bool on) { m_PixelPerfect = on; }
    void SetOverridePixelPerfect(bool on) { m_OverridePixelPerfect = on; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool on) { m_OverrideSorting = on; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = int16_t(order); }
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int id) { m_SortingLayerID = id; }
    int GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    float GetScaleFactor();
    void SetScaleFactor(float value);
    float GetStoredScaleFactor() const { return m_ScaleFactor; }
    float GetReferencePixelsPerUnit();
    void SetReferencePixelsPerUnit(float value);

    void UpdateCanvasRectTransform(bool placeCamera);
    int PlaceInFrontOfCamera();
    void UpdateParentCanvas();
    void AddNestedCanvas(Canvas& canvas);
    void RemoveNestedCanvas(Canvas& canvas);
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    void RebuildRendererList();
    void AssignAbsoluteDepths();
    bool UpdateBatches();
    // Root-canvas space.
    const MinMaxAABB& GetBounds();
    void SetBoundsDirtyUpwards();
    Matrix4x4f GetRootWorldToLocal();
    Matrix4x4f GetRootLocalToWorld();
    void RefreshWorldToRootCanvas();
    void OnTransformChanged(int mask);
    void OnHierarchyChanged();

    CanvasData& GetCanvasData() { return m_Data; }
    CanvasBatchedMeshMap& GetBatchedMeshes() { return m_Meshes; }
    float GetPlaceAmongSiblings() const { return m_PlaceAmongSiblings; }
    void SetListDirty() { m_Data.listDirty = true; }
    void SetBatchesDirty() { m_Data.batchesDirty = true; }
    // Detaches every renderer's slot and empties the record and owner lists.
    void DetachAllRenderers();

    // Canvas batching over the records (count 0: nothing drawn).
    static void BuildBatches(const CanvasRendererRecord* records, int count, CanvasBatchedMeshMap& meshes, float alpha)
    {
        UI::BuildBatches(records, count, meshes, alpha);
    }

    // Drawing (CanvasManager.cpp).
    void RenderBatches();
    void RenderCanvas(Camera* camera, int& counter);

private:
    void AppendNestedCanvasRecord(Canvas& nested);
    int AssignAbsoluteDepthsFrom(int counter);
    void DrawBatch(CanvasBatchedMesh& entry, int index);
    void SetupOverlayMatrices();
    void SubmitBatch(CanvasBatchedMesh& entry, int index, Camera* camera, int counter);
    Canvas& SortingCanvas();

    // Serialized.
    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;

    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    Canvas* m_ParentCanvas;
    float m_PlaceAmongSiblings;
    dynamic_array<Canvas*> m_NestedCanvases;
    CanvasData m_Data;
    CanvasBatchedMeshMap m_Meshes;
    MinMaxAABB m_Bounds;
    bool m_BoundsDirty;
    int16_t m_CachedSortingLayerValue;
};

// The canvas-group alphas from start up to (not including) stop, times the inherited alpha.
float GetGroupAlpha(Transform* start, Transform* stop, float inheritedAlpha);
float GetCanvasAlpha(Canvas& canvas);
} // namespace UI

void RegisterClass_Canvas();
