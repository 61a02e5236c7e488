// Path terrain: how a terrain's edges and fill look: the fill and edge materials and, per edge
// direction, the texture rectangles of the body pieces and caps with the strip's offsets.
// Rectangles are authored in edge-texture pixels (y down) and converted once to texture
// fractions; ToMeshUV flips them into mesh texture coordinates (y up) at each use.
#pragma once

#include "PathTerrain/Loam2D_Path.h"
#include "ScriptApi/Material/Material.h"

struct Loam2DT_SegmentDescription : ManagedObject
{
    Loam2DT_TerrainDirection direction = Loam2DT_TerrainDirection::Top;
    float zOffset = 0;
    float yOffset = 0;
    VeltoEngine::Rect leftCap{0, 0, 0, 0};
    VeltoEngine::Rect innerLeftCap{0, 0, 0, 0};
    VeltoEngine::Rect rightCap{0, 0, 0, 0};
    VeltoEngine::Rect innerRightCap{0, 0, 0, 0};
    Ref<System::Array<VeltoEngine::Rect>> body;
    float capOffset = 0;

    Loam2DT_SegmentDescription();
};

struct Loam2DT_TerrainMaterial : VeltoEngine::MonoBehaviour
{
    typedef System::Array<Ref<Loam2DT_SegmentDescription>> Descriptions;

    Ref<VeltoEngine::Material> fillMaterial;
    Ref<VeltoEngine::Material> edgeMaterial;
    Ref<Descriptions> descriptors;
    bool rectsInPixels = true;

    Loam2DT_TerrainMaterial();

    Ref<Loam2DT_SegmentDescription> GetDescriptor(Loam2DT_TerrainDirection direction);
    bool HasDirection(Loam2DT_TerrainDirection direction);
    void SetDirectionEnabled(Loam2DT_TerrainDirection direction, bool enabled);
    VeltoEngine::Rect GetBody(Loam2DT_TerrainDirection direction, int32_t index);
    int32_t GetBodyCount(Loam2DT_TerrainDirection direction);
    VeltoEngine::Rect GetLeftCap(Loam2DT_TerrainDirection direction) { return GetDescriptor(direction)->leftCap; }
    VeltoEngine::Rect GetInnerLeftCap(Loam2DT_TerrainDirection direction) { return GetDescriptor(direction)->innerLeftCap; }
    VeltoEngine::Rect GetRightCap(Loam2DT_TerrainDirection direction) { return GetDescriptor(direction)->rightCap; }
    VeltoEngine::Rect GetInnerRightCap(Loam2DT_TerrainDirection direction) { return GetDescriptor(direction)->innerRightCap; }
    VeltoEngine::Rect ToUV(VeltoEngine::Rect rect);
    VeltoEngine::Rect ToPixels(VeltoEngine::Rect rect);
    VeltoEngine::Rect ToMeshUV(VeltoEngine::Rect rect);
    void ConvertPixelRects();
};
