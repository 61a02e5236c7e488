// Canvas batching: the drawable records of a canvas, their overlap-aware draw order, and the
// "BatchedMesh" meshes (one sub-mesh per batch, vertices already in root-canvas space and tinted)
// that drawing hands to the device.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Text/UIVertex.h"

class Mesh;
class ShaderPropertyBlock;

namespace UI
{
enum CanvasMaskKind
{
    kCanvasRecordOrdinary = 0,
    kCanvasRecordMask = 1,
    kCanvasRecordUnmask = 2,
};

// One drawable entry of a canvas; the owning renderer's flush keeps it current.
struct CanvasRendererRecord
{
    int32_t material = 0;
    int32_t texture = 0;
    int32_t orderIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector3f localBoundsMin = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f localBoundsMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    Rectf canvasRect;
    ColorRGBA color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    float groupAlpha = 1.0f;
    const UIVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t maskKind = kCanvasRecordOrdinary;
    bool nestedCanvas = false;
};

struct CanvasSortItem
{
    int32_t depth;
    int32_t listPosition;
    int32_t orderIndex;
    int32_t material;
    int32_t texture;
};

struct CanvasBatch
{
    int32_t vertexCount;
    int32_t firstRecord;
    int32_t recordCount;
    bool hasGeometry;
};

// One generated mesh of a canvas and what each of its batches draws with.
struct CanvasBatchedMesh
{
    dynamic_array<int32_t> materials{MemoryLabel::DynamicArray};
    dynamic_array<ShaderPropertyBlock*> propertyBlocks{MemoryLabel::DynamicArray};
    Mesh* mesh = nullptr;
    dynamic_array<uint8_t> nestedFlags{MemoryLabel::DynamicArray};
    // Its batches held more vertices than a 16-bit index reaches: the mesh is empty and drawing
    // skips every batch of it.
    bool refused = false;

    int GetBatchCount() const { return int(materials.size()); }
};

typedef std::map<uint32_t, CanvasBatchedMesh> CanvasBatchedMeshMap;

enum { kMaxCanvasMeshVertices = 65535 };

// Rebuilds every mesh of a canvas from its records (count 0 batches nothing).
void BuildBatches(const CanvasRendererRecord* records, int recordCount, CanvasBatchedMeshMap& meshes, float canvasAlpha);
void ClearBatchedMeshes(CanvasBatchedMeshMap& meshes);
// The drawn records in draw order, copied into out; answers their number.
int SortCanvasRenderers(const CanvasRendererRecord* records, int count, CanvasRendererRecord* out);
void ComputeBatchDepths(const CanvasRendererRecord* records, int count, CanvasSortItem* items);
dynamic_array<CanvasBatch> CollectBatches(const CanvasRendererRecord* sorted, int count);
CanvasBatchedMesh& GetBatchedMeshEntry(CanvasBatchedMeshMap& meshes, uint32_t index);
void EnsureBatchedMeshObject(CanvasBatchedMesh& entry);
void BuildBatchedMeshData(const CanvasBatch* batches, const CanvasRendererRecord* sorted, CanvasBatchedMesh& entry,
                          int batchCount, float canvasAlpha);

// Only drawn records reach the batches: the rest neither batch nor change how others do.
inline bool IsCanvasRecordDrawn(const CanvasRendererRecord& r)
{
    return (r.vertexCount != 0 && r.material != 0) || r.nestedCanvas;
}

// Touching rectangles overlap.
inline bool CanvasRectsOverlap(const Rectf& a, const Rectf& b)
{
    return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
}

// The local box of a record turned into root-canvas space, as minimum corner and extent.
Rectf TransformLocalBoundsToCanvasRect(const Vector3f& localMin, const Vector3f& localMax, const Matrix4x4f& matrix);
} // namespace UI
