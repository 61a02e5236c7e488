// The drawing helpers the effects share: the rotation-matrix distortion blit, immediate-mode
// quads with every pass of a material, and builders of grid meshes with one quad or triangle per
// screen cell.
#pragma once

#include "ImageEffects/PostEffectsBase.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "ScriptApi/Mesh/Mesh.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
struct ImageEffects : ManagedObject
{
    static void RenderDistortion(Ref<VE::Material> material, Ref<VE::RenderTexture> source,
                                 Ref<VE::RenderTexture> destination, float angle, VE::Vector2 center, VE::Vector2 radius);
    static void BlitPlain(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    static void BlitMaterial(Ref<VE::Material> material, Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct PostEffectsHelper : VE::MonoBehaviour
{
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    static void DrawCameraPlane(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination,
                                Ref<VE::Material> material, Ref<VE::Camera> camera, float distance);
    static void DrawBorder(Ref<VE::RenderTexture> destination, Ref<VE::Material> material);
    static void DrawQuad(float x1, float x2, float y1, float y2, Ref<VE::RenderTexture> source,
                         Ref<VE::RenderTexture> destination, Ref<VE::Material> material);
};

// One quad (Quads) or triangle (Triangles) per cell; meshes stay under 65000 vertices.
template<int PerElement, int PerMesh>
struct GridMeshes : ManagedObject
{
    static constexpr int32_t kElementsPerMesh = PerMesh;
    static inline Ref<System::Array<Ref<VE::Mesh>>> meshes;
    static inline int32_t builtCellCount = 0;

    static bool MeshesReady();
    static void ReleaseMeshes();
    static Ref<System::Array<Ref<VE::Mesh>>> MeshesForGrid(int32_t totalWidth, int32_t totalHeight);
    static Ref<VE::Mesh> BuildGridMesh(int32_t count, int32_t first, int32_t totalWidth, int32_t totalHeight);
};
struct Quads : GridMeshes<4, 10833> {};
struct Triangles : GridMeshes<3, 21666> {};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
