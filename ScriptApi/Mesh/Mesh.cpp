// Script API: the forwarders and registrations of Mesh, MeshFilter and BoneWeight.
#include "ScriptApi/Mesh/Mesh.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Connects the script-visible mesh types to the engine. A static cell per internal call pairs a
// native function type with the call's full managed signature, and the member functions of Mesh
// and MeshFilter pass `this` and unwrapped object pointers through these cells, wrapping returned
// objects in a Ref again. The registrations further down list the methods under their managed
// names, so a new forwarder needs a cell, a member function and a registration entry that agree.
// BoneWeight has no cells, because its methods compute on their own fields.
#define VELTO_MESH_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Mesh::" name)
// The macro puts the class prefix in front by joining string literals, giving
// "VeltoEngine.Mesh::Internal_Create(VeltoEngine.Mesh)". This call names the mesh in its
// signature, while the calls below carry it only as the first parameter of the function type. The
// compiler does not compare the text with the type, so both must be changed together.
VELTO_MESH_CALL(s_Create, void (*)(Mesh*), "Internal_Create(VeltoEngine.Mesh)");
VELTO_MESH_CALL(s_Clear, void (*)(Mesh*, int32_t), "Clear(System.Boolean)");
VELTO_MESH_CALL(s_GetVertices, ManagedObject* (*)(Mesh*), "get_vertices()");
VELTO_MESH_CALL(s_SetVertices, void (*)(Mesh*, ManagedObject*), "set_vertices(VeltoEngine.Vector3[])");
VELTO_MESH_CALL(s_GetNormals, ManagedObject* (*)(Mesh*), "get_normals()");
VELTO_MESH_CALL(s_SetNormals, void (*)(Mesh*, ManagedObject*), "set_normals(VeltoEngine.Vector3[])");
VELTO_MESH_CALL(s_SetTangents, void (*)(Mesh*, ManagedObject*), "set_tangents(VeltoEngine.Vector4[])");
VELTO_MESH_CALL(s_GetUv, ManagedObject* (*)(Mesh*), "get_uv()");
VELTO_MESH_CALL(s_SetUv, void (*)(Mesh*, ManagedObject*), "set_uv(VeltoEngine.Vector2[])");
VELTO_MESH_CALL(s_SetUv2, void (*)(Mesh*, ManagedObject*), "set_uv2(VeltoEngine.Vector2[])");
VELTO_MESH_CALL(s_SetColors, void (*)(Mesh*, ManagedObject*), "set_colors(VeltoEngine.Color[])");
VELTO_MESH_CALL(s_RecalculateBounds, void (*)(Mesh*), "RecalculateBounds()");
VELTO_MESH_CALL(s_RecalculateNormals, void (*)(Mesh*), "RecalculateNormals()");
VELTO_MESH_CALL(s_GetTriangles, ManagedObject* (*)(Mesh*), "get_triangles()");
VELTO_MESH_CALL(s_SetTriangles, void (*)(Mesh*, ManagedObject*), "set_triangles(System.Int32[])");
// Unlike set_triangles above, this call addresses one sub-mesh. The array comes before the index
// in the signature and in the function type, and the forwarder has to keep that order.
VELTO_MESH_CALL(s_SetSubMeshTriangles, void (*)(Mesh*, ManagedObject*, int32_t), "SetTriangles(System.Int32[],System.Int32)");
VELTO_MESH_CALL(s_SetSubMeshCount, void (*)(Mesh*, int32_t), "set_subMeshCount(System.Int32)");
#undef VELTO_MESH_CALL
// The two filter calls are spelled out because the macro's prefix belongs to Mesh.
ManagedInternalCall<ManagedObject* (*)(MeshFilter*)> s_GetSharedMesh("VeltoEngine.MeshFilter::get_sharedMesh()");
ManagedInternalCall<void (*)(MeshFilter*, ManagedObject*)> s_SetSharedMesh(
    "VeltoEngine.MeshFilter::set_sharedMesh(VeltoEngine.Mesh)");

// Casts a returned object to its expected type without a runtime check. The type argument must
// therefore match what the internal call returns; a null result stays a null Ref.
template<class T>
Ref<T> As(ManagedObject* object)
{
    return Ref<T>(static_cast<T*>(object));
}
} // namespace

// Hands the half-built object to Internal_Create, which gives it its native mesh. The other
// forwarders rely on that having happened.
Mesh::Mesh() { s_Create(this); }
// The flag crosses the call as a 32-bit integer, so it is turned into exactly 1 or 0 here.
void Mesh::Clear(bool keepVertexLayout) { s_Clear(this, keepVertexLayout ? 1 : 0); }
// Keeps the vertex layout, and goes through the overload above, so it needs no cell of its own.
void Mesh::Clear() { Clear(true); }
Ref<System::Array<Vector3>> Mesh::get_vertices() { return As<System::Array<Vector3>>(s_GetVertices(this)); }
// As in the other setters, nothing is tested here: a null array goes on as a null pointer, and
// refusals such as a wrong length are reported on the console instead of being returned to the
// caller.
void Mesh::set_vertices(Ref<System::Array<Vector3>> value) { s_SetVertices(this, value.Get()); }
Ref<System::Array<Vector3>> Mesh::get_normals() { return As<System::Array<Vector3>>(s_GetNormals(this)); }
void Mesh::set_normals(Ref<System::Array<Vector3>> value) { s_SetNormals(this, value.Get()); }
void Mesh::set_tangents(Ref<System::Array<Vector4>> value) { s_SetTangents(this, value.Get()); }
Ref<System::Array<Vector2>> Mesh::get_uv() { return As<System::Array<Vector2>>(s_GetUv(this)); }
void Mesh::set_uv(Ref<System::Array<Vector2>> value) { s_SetUv(this, value.Get()); }
void Mesh::set_uv2(Ref<System::Array<Vector2>> value) { s_SetUv2(this, value.Get()); }
void Mesh::set_colors(Ref<System::Array<Color>> value) { s_SetColors(this, value.Get()); }
void Mesh::RecalculateBounds() { s_RecalculateBounds(this); }
void Mesh::RecalculateNormals() { s_RecalculateNormals(this); }
Ref<System::Array<int32_t>> Mesh::get_triangles() { return As<System::Array<int32_t>>(s_GetTriangles(this)); }
void Mesh::set_triangles(Ref<System::Array<int32_t>> value) { s_SetTriangles(this, value.Get()); }
void Mesh::SetTriangles(Ref<System::Array<int32_t>> triangles, int32_t submesh)
{
    s_SetSubMeshTriangles(this, triangles.Get(), submesh);
}
void Mesh::set_subMeshCount(int32_t value) { s_SetSubMeshCount(this, value); }

Ref<Mesh> MeshFilter::get_sharedMesh() { return As<Mesh>(s_GetSharedMesh(this)); }
// A null value is allowed and leaves the filter without a mesh.
void MeshFilter::set_sharedMesh(Ref<Mesh> value) { s_SetSharedMesh(this, value.Get()); }

namespace
{
// The second template argument repeats the C++ base class, so it has to follow any change to the
// inheritance in the header.
ManagedClassRegistration<Mesh, Object> s_Mesh(kManagedEngineImageName, "VeltoEngine", "Mesh", [](ManagedClassBuilder<Mesh>& c) {
    // Clear is overloaded, so a bare &Mesh::Clear would be ambiguous; each cast picks one
    // overload, and both are registered under the same name.
    c.Method("Clear", static_cast<void (Mesh::*)(bool)>(&Mesh::Clear))
        .Method("Clear", static_cast<void (Mesh::*)()>(&Mesh::Clear))
        .Method("get_vertices", &Mesh::get_vertices)
        .Method("set_vertices", &Mesh::set_vertices)
        .Method("get_normals", &Mesh::get_normals)
        .Method("set_normals", &Mesh::set_normals)
        .Method("set_tangents", &Mesh::set_tangents)
        .Method("get_uv", &Mesh::get_uv)
        .Method("set_uv", &Mesh::set_uv)
        .Method("set_uv2", &Mesh::set_uv2)
        .Method("set_colors", &Mesh::set_colors)
        .Method("RecalculateBounds", &Mesh::RecalculateBounds)
        .Method("RecalculateNormals", &Mesh::RecalculateNormals)
        .Method("get_triangles", &Mesh::get_triangles)
        .Method("set_triangles", &Mesh::set_triangles)
        .Method("SetTriangles", &Mesh::SetTriangles)
        .Method("set_subMeshCount", &Mesh::set_subMeshCount);
});
ManagedClassRegistration<MeshFilter, Component> s_MeshFilter(kManagedEngineImageName, "VeltoEngine", "MeshFilter",
                                                             [](ManagedClassBuilder<MeshFilter>& c) {
    c.Method("get_sharedMesh", &MeshFilter::get_sharedMesh).Method("set_sharedMesh", &MeshFilter::set_sharedMesh);
});
// A value type carries its data in the object itself, so its fields are registered as well as its
// methods, and no base class is given. SameBones is absent because it only helps the C++
// comparisons.
ManagedValueTypeRegistration<BoneWeight> s_BoneWeight(kManagedEngineImageName, "VeltoEngine", "BoneWeight",
                                                      [](ManagedClassBuilder<BoneWeight>& c) {
    c.Field("m_Weight0", &BoneWeight::m_Weight0)
        .Field("m_Weight1", &BoneWeight::m_Weight1)
        .Field("m_Weight2", &BoneWeight::m_Weight2)
        .Field("m_Weight3", &BoneWeight::m_Weight3)
        .Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0)
        .Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1)
        .Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2)
        .Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3)
        .Method("get_weight0", &BoneWeight::get_weight0)
        .Method("set_weight0", &BoneWeight::set_weight0)
        .Method("get_weight1", &BoneWeight::get_weight1)
        .Method("set_weight1", &BoneWeight::set_weight1)
        .Method("get_weight2", &BoneWeight::get_weight2)
        .Method("set_weight2", &BoneWeight::set_weight2)
        .Method("get_weight3", &BoneWeight::get_weight3)
        .Method("set_weight3", &BoneWeight::set_weight3)
        .Method("get_boneIndex0", &BoneWeight::get_boneIndex0)
        .Method("set_boneIndex0", &BoneWeight::set_boneIndex0)
        .Method("get_boneIndex1", &BoneWeight::get_boneIndex1)
        .Method("set_boneIndex1", &BoneWeight::set_boneIndex1)
        .Method("get_boneIndex2", &BoneWeight::get_boneIndex2)
        .Method("set_boneIndex2", &BoneWeight::set_boneIndex2)
        .Method("get_boneIndex3", &BoneWeight::get_boneIndex3)
        .Method("set_boneIndex3", &BoneWeight::set_boneIndex3)
        .Method("op_Equality", &BoneWeight::op_Equality)
        .Method("op_Inequality", &BoneWeight::op_Inequality)
        .Method("Equals", &BoneWeight::Equals)
        .Method("GetHashCode", &BoneWeight::GetHashCode);
});
} // namespace
}

VELTO_SCRIPT_API_UNIT(Mesh)
