// Path terrain: the component that turns the path on its object and a terrain material into the
// visible ground (an edge sub-mesh of textured strips with caps, a triangulated fill sub-mesh,
// the renderer's materials) and, on request, 2D or 3D colliders along the outline. It keeps a
// direction override and a scale per path point and offers the point edits run-time
// generators use. Nothing here runs by itself: a build runs when asked for.
#pragma once

#include "PathTerrain/Loam2D_DynamicMesh.h"
#include "PathTerrain/Loam2D_Path.h"
#include "PathTerrain/Loam2DT_TerrainMaterial.h"
#include "ScriptApi/Mesh/Mesh.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"

enum class Loam2DT_FillMode : int32_t
{
    FillClosed = 0,
    FillSkirt = 1,
    EdgeOnly = 2,
    FillInverted = 3,
    FillOnlyClosed = 4,
    FillOnlySkirt = 5,
};

struct Loam2DT_PathTerrain : VeltoEngine::MonoBehaviour
{
    template<typename T>
    using List = System::Collections::Generic::List<T>;
    typedef std::vector<Loam::Points> Pieces;

    Loam2DT_FillMode fillMode = Loam2DT_FillMode::FillClosed;
    float skirtY = 0;
    float fillZ = 0.05f;
    bool splitByDirection = true;
    bool smoothPath = false;
    int32_t edgeSubdivisions = 4;
    float fillSplitScale = 1;
    bool splitMiddle = true;
    float pixelsPerUnit = 64;
    VeltoEngine::Color vertexColor{1, 1, 1, 1};
    float pieceCountBias = 0.5f;
    bool createTangents = false;
    bool seedPiecesByPosition = false;
    VeltoEngine::Vector2 fillUVOffset{0, 0};
    float edgeDepthSlant = 0;
    bool fillGrid = false;
    float fillGridSpacing = 4;
    bool createCollider = true;
    bool spareFlagA = false;
    bool usedByEffector = false;
    bool useEdgeCollider = false;
    bool isTrigger = false;
    float colliderDepth = 4;
    bool spareFlagB = false;
    bool connectColliderCorners = false;
    float cornerJoinDistance = 2;
    Ref<System::Array<float>> surfaceOffsets;
    Ref<VeltoEngine::Object> physicMaterial;
    Ref<VeltoEngine::PhysicsMaterial2D> physicsMaterial2D;
    bool collidersLeft = true;
    bool collidersRight = true;
    bool collidersTop = true;
    bool collidersBottom = true;
    float edgeColliderWidth = 0.1f;
    Ref<List<Loam2DT_TerrainDirection>> directionOverrides;
    Ref<List<float>> pointScales;
    Ref<Loam2DT_TerrainMaterial> terrainMaterial;
    Ref<Loam2D_Path> cachedPath;
    Ref<Loam2D_DynamicMesh> dynamicMesh;
    VeltoEngine::Vector2 unitsPerUV{1, 1};

    Loam2DT_PathTerrain();

    // Build entry points and mesh upload.
    void BuildMesh(bool fullBuild);
    void Build(bool fullBuild) { BuildMesh(fullBuild); }
    void Rebuild(bool fullBuild);
    Ref<Loam2DT_TerrainMaterial> GetTerrainMaterial() { return terrainMaterial; }
    void SetMaterial(Ref<Loam2DT_TerrainMaterial> material) { ApplyMaterials(material, false, true); }
    void ApplyMaterials(Ref<Loam2DT_TerrainMaterial> material, bool force, bool rebuild);
    Ref<Loam2D_Path> GetPath();
    Ref<Loam2D_DynamicMesh> GetDynamicMesh();
    Ref<VeltoEngine::MeshFilter> GetMeshFilter();
    Ref<VeltoEngine::Mesh> GetMesh();
    Ref<VeltoEngine::Mesh> GetOrCreateMesh();
    Ref<ManagedString> GetMeshName();

    // Per-point lists and point edits.
    void MatchOverrides();
    int32_t AddPoint(VeltoEngine::Vector2 point, int32_t index);
    int32_t InsertPointNear(VeltoEngine::Vector2 point);
    void RemovePoint(int32_t index);
    void ClearPoints();
    void SetCameraSortMode();
    void UpdateCollider() {}
    void UpdateCollider2D();
    Loam::Directions OverridesVector();
    Loam::Scales ScalesVector();

    // Edges.
    void AddEdge();
    std::vector<Loam::Indices> GetDirectionSegments(const Loam::Points& points, Loam::Directions& directions);
    Loam::Scales GetSegmentScales(const Loam::Indices& indices);
    void AddSegment(Loam::Points& points, bool startInner, bool endInner, const Loam::Scales& scales, bool closed, bool smooth,
                    Loam2DT_TerrainDirection direction);
    void AddBodyPiece(const Loam::Points& points, int32_t span, int32_t columns, bool smooth, bool closed,
                      Ref<Loam2DT_SegmentDescription> description, float t0, float t1, float s0, float s1);
    void AddCap(const Loam::Points& points, Ref<Loam2DT_SegmentDescription> description, bool inner, bool smooth, int32_t side,
                float scale);
    Ref<Loam2DT_SegmentDescription> GetPointsDescriptor(const Loam::Points& points);
    Ref<Loam2DT_SegmentDescription> GetSegmentDescriptor(const Loam::Indices& indices);

    // Fill.
    void BuildFillMesh(bool skirt, bool fullBuild);
    Loam::Points GetFillPoints(float splitDistance);
    // The world length of one edge column span (fill and collider resampling); the colliders
    // insist on an edge texture.
    float FillSplitDistance(bool requireEdgeTexture);

    // Colliders.
    Pieces GetColliderSegments();
    Loam::Points OffsetColliderPoints(const Loam::Points& points, const Loam::Scales& scales, Loam2DT_TerrainDirection direction);
    void JoinColliderCorners(Loam::Points& first, Loam::Points& second);
    static Loam::Points& ThickenPath(Loam::Points& points, float width);
    void BuildColliders2D();
    // The extruded collider outline, as BuildMeshCollider writes it into the collider's mesh.
    Ref<Loam2D_DynamicMesh> BuildColliderMesh();
    void BuildMeshCollider();

private:
    bool Inverted() const { return fillMode == Loam2DT_FillMode::FillInverted; }
    bool SideEnabled(Loam2DT_TerrainDirection direction) const;
};
