// Path terrain: the scratch geometry buffer the builders append vertices and triangles to,
// written into an engine mesh in one go; also turns a flat outline into a slab for the 3D
// collider, removes faces by orientation, computes tangents and checks for invalid numbers.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Mesh/Mesh.h"

struct Loam2D_DynamicMesh : ManagedObject
{
    template<typename T>
    using List = System::Collections::Generic::List<T>;

    Ref<List<VeltoEngine::Vector3>> verts;
    Ref<List<int32_t>> indices;
    Ref<List<VeltoEngine::Vector2>> uvs;
    Ref<List<VeltoEngine::Color>> colors;
    Ref<List<VeltoEngine::Vector2>> uv2s;
    Ref<List<VeltoEngine::Vector4>> tangents;
    Ref<List<VeltoEngine::Vector3>> normals;
    VeltoEngine::Color color;

    Loam2D_DynamicMesh();

    int32_t VertCount() { return verts->get_Count(); }
    int32_t AddVertex(VeltoEngine::Vector3 position, VeltoEngine::Vector2 uv);
    int32_t AddVertex(float x, float y, float z, float u, float v) { return AddVertex({x, y, z}, {u, v}); }
    int32_t AddVertex(float x, float y, float z, VeltoEngine::Vector2 uv) { return AddVertex({x, y, z}, uv); }
    int32_t AddVertex(VeltoEngine::Vector3 position) { return AddVertex(position, {0, 0}); }
    void AddTriangle(int32_t a, int32_t b, int32_t c);
    void AddFace(int32_t a, int32_t b, int32_t c, int32_t d);
    Ref<System::Array<int32_t>> GetCurrentTriangleList(int32_t start);
    void Clear();
    void Build(Ref<VeltoEngine::Mesh>& mesh, bool computeTangents);
    static void RecalculateTangents(Ref<VeltoEngine::Mesh> mesh);
    void ExtrudeZ(float depth, bool invert);
    void RemoveFaces(VeltoEngine::Vector3 direction, float degrees);
    void InitUV2();
    void ValidateAll();
    void ValidateVertex(int32_t index);
    static void ValidateValues(float a, float b, float c);
};

// A list's contents as a new array.
template<typename T>
Ref<System::Array<T>> Loam2DToArray(System::Collections::Generic::List<T>& list)
{
    Ref<System::Array<T>> array = System::Array<T>::New(list.get_Count());
    for (int32_t i = 0; i < list.get_Count(); ++i)
        array->Elements()[i] = list[i];
    return array;
}
