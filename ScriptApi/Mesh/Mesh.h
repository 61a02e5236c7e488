// Script API: meshes built from script (vertex channels, triangles, sub-meshes), the mesh filter
// that hands a mesh to its renderer, and the bone-weight record. Every member forwards to one
// internal call, except the bone weight's own arithmetic.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
// Mesh and MeshFilter add no data members: their state lies behind the internal calls that their
// methods make with `this`. Vertices should be set before triangles and the other channels,
// because those are checked against the current vertex count. BoneWeight works differently, as a
// plain record of four weights and four bone indices that is passed by value and compares and
// hashes itself here.
struct Mesh : Object
{
    Mesh();

    void Clear(bool keepVertexLayout);
    void Clear();
    Ref<System::Array<Vector3>> get_vertices();
    void set_vertices(Ref<System::Array<Vector3>> value);
    Ref<System::Array<Vector3>> get_normals();
    void set_normals(Ref<System::Array<Vector3>> value);
    void set_tangents(Ref<System::Array<Vector4>> value);
    Ref<System::Array<Vector2>> get_uv();
    void set_uv(Ref<System::Array<Vector2>> value);
    void set_uv2(Ref<System::Array<Vector2>> value);
    void set_colors(Ref<System::Array<Color>> value);
    void RecalculateBounds();
    void RecalculateNormals();
    Ref<System::Array<int32_t>> get_triangles();
    void set_triangles(Ref<System::Array<int32_t>> value);
    void SetTriangles(Ref<System::Array<int32_t>> triangles, int32_t submesh);
    void set_subMeshCount(int32_t value);
};

struct MeshFilter : Component
{
    Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(Ref<Mesh> value);
};

// Stays an aggregate so that brace initialisation works, weights first and then indices. Equals
// reads a boxed value through this layout, so the field order matters.
struct BoneWeight
{
    float m_Weight0;
    float m_Weight1;
    float m_Weight2;
    float m_Weight3;
    int32_t m_BoneIndex0;
    int32_t m_BoneIndex1;
    int32_t m_BoneIndex2;
    int32_t m_BoneIndex3;

    float get_weight0() { return m_Weight0; }
    void set_weight0(float value) { m_Weight0 = value; }
    float get_weight1() { return m_Weight1; }
    void set_weight1(float value) { m_Weight1 = value; }
    float get_weight2() { return m_Weight2; }
    void set_weight2(float value) { m_Weight2 = value; }
    float get_weight3() { return m_Weight3; }
    void set_weight3(float value) { m_Weight3 = value; }
    int32_t get_boneIndex0() { return m_BoneIndex0; }
    void set_boneIndex0(int32_t value) { m_BoneIndex0 = value; }
    int32_t get_boneIndex1() { return m_BoneIndex1; }
    void set_boneIndex1(int32_t value) { m_BoneIndex1 = value; }
    int32_t get_boneIndex2() { return m_BoneIndex2; }
    void set_boneIndex2(int32_t value) { m_BoneIndex2 = value; }
    int32_t get_boneIndex3() { return m_BoneIndex3; }
    void set_boneIndex3(int32_t value) { m_BoneIndex3 = value; }

    // Compares slot by slot: the same bones listed in another order count as different.
    bool SameBones(const BoneWeight& other) const
    {
        return m_BoneIndex0 == other.m_BoneIndex0 && m_BoneIndex1 == other.m_BoneIndex1 &&
               m_BoneIndex2 == other.m_BoneIndex2 && m_BoneIndex3 == other.m_BoneIndex3;
    }
    // The weights as a 4-vector: near-equal within the vector tolerance.
    static bool op_Equality(BoneWeight a, BoneWeight b)
    {
        const float d0 = a.m_Weight0 - b.m_Weight0, d1 = a.m_Weight1 - b.m_Weight1;
        const float d2 = a.m_Weight2 - b.m_Weight2, d3 = a.m_Weight3 - b.m_Weight3;
        // The sum is a squared distance, so the tolerance applies to the square. A NaN weight
        // makes the comparison false, even for a record compared with itself.
        return a.SameBones(b) && d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3 < kVectorEqualityEpsilon;
    }
    static bool op_Inequality(BoneWeight a, BoneWeight b) { return !op_Equality(a, b); }
    bool Equals(Ref<ManagedObject> other) const
    {
        const BoneWeight* w = UnboxedValueOf<BoneWeight>(other);
        // Stricter than op_Equality, as weights are compared one by one without the tolerance. A
        // null w gives false.
        return w && SameBones(*w) && FloatEquals(m_Weight0, w->m_Weight0) && FloatEquals(m_Weight1, w->m_Weight1) &&
               FloatEquals(m_Weight2, w->m_Weight2) && FloatEquals(m_Weight3, w->m_Weight3);
    }
    int32_t GetHashCode() const
    {
        // Follows Equals, not op_Equality: nearly equal weights may hash differently. The right
        // shifts drop low bits, so bone indices 1, 2, 3, 0 contribute 1 ^ 8 ^ 0 ^ 0 = 9.
        return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
               (FloatHash(m_Weight0) << 5) ^ (FloatHash(m_Weight1) << 4) ^ (FloatHash(m_Weight2) >> 4) ^
               (FloatHash(m_Weight3) >> 3);
    }
};
}
