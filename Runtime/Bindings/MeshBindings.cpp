// Script API bindings of VeltoEngine.Mesh and VeltoEngine.MeshFilter. Script arrays are read in
// place; a null array counts as an empty one.
#include <type_traits>

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "ScriptApi/Mesh/Mesh.h"

namespace
{
// Script arrays move to and from the native mesh as raw elements, which these size checks make
// possible. Getters and setters for mesh data first pass the readable check; a refused getter
// returns an empty array and a refused setter changes nothing. Setters hand the mesh a pointer
// into the script array with an element count, and vertex getters let the mesh write into a newly
// made array. MeshFilter calls only exchange references to a mesh.
static_assert(sizeof(VeltoEngine::Vector3) == sizeof(Vector3f) && sizeof(VeltoEngine::Vector4) == sizeof(Vector4f) &&
                  sizeof(VeltoEngine::Vector2) == sizeof(Vector2f) && sizeof(VeltoEngine::Color) == sizeof(ColorRGBA),
              "script vectors and colours cross as the engine's");

::Mesh& Self(ScriptingObjectPtr self) { return ScriptingObjectToNative<::Mesh>(self); }

// The elements of a script array of plain values, and their count.
template<class T>
const T* ArrayData(ScriptingArrayPtr array, uint32_t& count)
{
    // The length is read as 64 bits and capped, not truncated. A plain cast would turn 4294967301
    // elements into 5, and the mesh would take a wrong count for a valid one.
    const uint64_t length = array ? GetScriptingArrayLength(array) : 0;
    // Larger than any mesh accepts; the setters refuse it by count.
    count = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(length);
    // Points into the script array itself, without a copy, so callers use it only within the same
    // call. An empty array has no element 0 to take the address of and gives null.
    return length ? static_cast<const T*>(ScriptingArrayElementAddress(array, 0, int32_t(sizeof(T)))) : nullptr;
}

// False, with the error logged, when the mesh may not be read or written from script.
bool Readable(::Mesh& mesh, const char* what)
{
    if (mesh.GetIsReadable())
        return true;
    // The text is used as a format with the mesh name as its only argument, so each caller's
    // message must hold exactly one %s.
    ErrorString(FormatString(what, mesh.GetName()));
    return false;
}

template<class ScriptT>
ManagedClass* ClassOf()
{
    // The constexpr branch keeps ManagedClassOf from being instantiated for int32_t, whose class
    // comes from the core library instead.
    if constexpr (std::is_same_v<ScriptT, int32_t>)
        return ManagedCorlib().int32;
    else
        return ManagedClassOf<ScriptT>();
}

template<class ScriptT>
ScriptingArrayPtr EmptyArray()
{
    // Gives the script an array of length zero instead of null, so a loop over the result needs no
    // null test.
    return MakeScriptingValueArray(nullptr, 0, int32_t(sizeof(ScriptT)), ClassOf<ScriptT>());
}

void CreateMesh(ScriptingObjectPtr self)
{
    ::Mesh* mesh = Object::Produce<::Mesh>();
    // The order is reset, bind, awake: the mesh has its default state before a script object
    // refers to it, and the wrapper is in place by the time Awake runs.
    mesh->Reset();
    BindScriptingWrapper(self, mesh);
    mesh->Awake(kInstantiateOrCreateFromCodeAwake);
}

void Clear(ScriptingObjectPtr self, ScriptingBool keepVertexLayout) { Self(self).Clear(keepVertexLayout != 0); }

ScriptingArrayPtr GetVertices(ScriptingObjectPtr self)
{
    ::Mesh& mesh = Self(self);
    // An unreadable mesh logs an error, while a mesh merely lacking the channel returns the empty
    // array silently. The channel is not looked at if the first test fails.
    if (!Readable(mesh, "Not allowed to access vertices on mesh '%s'") || !(mesh.GetAvailableChannels() & kChannelMaskVertex))
        return EmptyArray<VeltoEngine::Vector3>();
    ScriptingArrayPtr array = ScriptingArrayNew(ManagedClassOf<VeltoEngine::Vector3>(), mesh.GetVertexCount());
    // With no vertices there is no first element to address, so the copy is skipped and the empty
    // array returned.
    if (mesh.GetVertexCount())
        mesh.GetVertices(static_cast<Vector3f*>(ScriptingArrayElementAddress(array, 0, sizeof(Vector3f))));
    return array;
}
void SetVertices(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access vertices on mesh '%s'"))
        return;
    uint32_t count;
    const Vector3f* data = ArrayData<Vector3f>(values, count);
    // A null script array arrives as a null pointer with count 0, the same as an empty one.
    // Whether a count suits the mesh is decided by the mesh.
    mesh.SetVertices(data, count);
}

ScriptingArrayPtr GetNormals(ScriptingObjectPtr self)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access normals on mesh '%s'") || !(mesh.GetAvailableChannels() & kChannelMaskNormal))
        return EmptyArray<VeltoEngine::Vector3>();
    // One normal per vertex: the array takes its length from the vertex count, which is how much
    // GetNormals is given room for.
    ScriptingArrayPtr array = ScriptingArrayNew(ManagedClassOf<VeltoEngine::Vector3>(), mesh.GetVertexCount());
    if (mesh.GetVertexCount())
        mesh.GetNormals(static_cast<Vector3f*>(ScriptingArrayElementAddress(array, 0, sizeof(Vector3f))));
    return array;
}
void SetNormals(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access normals on mesh '%s'"))
        return;
    uint32_t count;
    const Vector3f* data = ArrayData<Vector3f>(values, count);
    mesh.SetNormals(data, count);
}
void SetTangents(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access tangents on mesh '%s'"))
        return;
    uint32_t count;
    const Vector4f* data = ArrayData<Vector4f>(values, count);
    // Tangents have four components, unlike positions and normals, so the script array must hold
    // Vector4 elements.
    mesh.SetTangents(data, count);
}

ScriptingArrayPtr GetUv(ScriptingObjectPtr self)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access uv on mesh '%s'") || !(mesh.GetAvailableChannels() & kChannelMaskTexCoord0))
        return EmptyArray<VeltoEngine::Vector2>();
    ScriptingArrayPtr array = ScriptingArrayNew(ManagedClassOf<VeltoEngine::Vector2>(), mesh.GetVertexCount());
    if (mesh.GetVertexCount())
        mesh.GetUv(0, static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(Vector2f))), 2);
    return array;
}
void SetUvSet(ScriptingObjectPtr self, ScriptingArrayPtr values, int set, const char* what)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, what))
        return;
    uint32_t count;
    const Vector2f* data = ArrayData<Vector2f>(values, count);
    // The count is in elements, not floats: 3 Vector2 values are passed as count 3 with 2
    // components each. Sets count from 0, so the script's uv2 is set 1.
    mesh.SetUv(set, reinterpret_cast<const float*>(data), 2, count);
}
void SetUv(ScriptingObjectPtr self, ScriptingArrayPtr values) { SetUvSet(self, values, 0, "Not allowed to access uv on mesh '%s'"); }
void SetUv2(ScriptingObjectPtr self, ScriptingArrayPtr values) { SetUvSet(self, values, 1, "Not allowed to access uv2 on mesh '%s'"); }
void SetColors(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access colors on mesh '%s'"))
        return;
    uint32_t count;
    // Reads four-component colours in place, which relies on the size check for Color at the top.
    const ColorRGBA* data = ArrayData<ColorRGBA>(values, count);
    mesh.SetColors(data, count);
}

void RecalculateBounds(ScriptingObjectPtr self)
{
    ::Mesh& mesh = Self(self);
    if (Readable(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh.RecalculateBounds();
}
void RecalculateNormals(ScriptingObjectPtr self)
{
    ::Mesh& mesh = Self(self);
    if (Readable(mesh, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh.RecalculateNormals();
}

ScriptingArrayPtr GetTriangles(ScriptingObjectPtr self)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access triangles on mesh '%s'"))
        return EmptyArray<int32_t>();
    // The number of indices is not known beforehand, so they are gathered in a local list and the
    // script array is made from it.
    dynamic_array<int32_t> triangles;
    mesh.GetTriangles(triangles);
    return MakeScriptingValueArray(triangles.data(), triangles.size(), int32_t(sizeof(int32_t)), ManagedCorlib().int32);
}
// Does not test readability itself; both callers do so before coming here.
void SetSubMeshTrianglesChecked(::Mesh& mesh, ScriptingArrayPtr values, int32_t subMesh)
{
    uint32_t count;
    const int32_t* data = ArrayData<int32_t>(values, count);
    mesh.SetTriangles(data, count, subMesh, kPrimitiveTriangles);
}
void SetTriangles(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    ::Mesh& mesh = Self(self);
    if (!Readable(mesh, "Not allowed to access triangles on mesh '%s'"))
        return;
    // Assigning the whole triangle list leaves one submesh: a mesh with three is cut to one first,
    // and the list then goes to submesh 0.
    if (mesh.GetSubMeshCount() != 1)
        mesh.SetSubMeshCount(1, true);
    SetSubMeshTrianglesChecked(mesh, values, 0);
}
void SetSubMeshTriangles(ScriptingObjectPtr self, ScriptingArrayPtr values, int32_t subMesh)
{
    ::Mesh& mesh = Self(self);
    if (Readable(mesh, "Not allowed to call SetTriangles() on mesh '%s'"))
        SetSubMeshTrianglesChecked(mesh, values, subMesh);
}
void SetSubMeshCount(ScriptingObjectPtr self, int32_t count)
{
    ::Mesh& mesh = Self(self);
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    // An unchanged count is skipped, so setting the same value again does not touch the mesh.
    if (count != mesh.GetSubMeshCount())
        mesh.SetSubMeshCount(count, true);
}

ScriptingObjectPtr GetSharedMesh(ScriptingObjectPtr self)
{
    return GetScriptingObject(ScriptingObjectToNative<MeshFilter>(self).GetSharedMeshPtr());
}
void SetSharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // The filter is given a reference made from the instance ID, so the native mesh is not looked
    // up here.
    ScriptingObjectToNative<MeshFilter>(self).SetSharedMesh(PPtr<::Mesh>(GetManagedInstanceID(mesh)));
}
} // namespace

void RegisterBindings_Mesh()
{
    // set_triangles replaces the whole list and resets the mesh to one submesh, while SetTriangles
    // fills only the submesh it names. The two names differ little, so take care not to swap their
    // bodies.
    static const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::Internal_Create", &CreateMesh),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::Clear", &Clear),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::get_vertices", &GetVertices),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_vertices", &SetVertices),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::get_normals", &GetNormals),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_normals", &SetNormals),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_tangents", &SetTangents),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::get_uv", &GetUv),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_uv", &SetUv),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_uv2", &SetUv2),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_colors", &SetColors),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::RecalculateBounds", &RecalculateBounds),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::RecalculateNormals", &RecalculateNormals),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::get_triangles", &GetTriangles),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_triangles", &SetTriangles),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::SetTriangles", &SetSubMeshTriangles),
        VELTO_INTERNAL_CALL("VeltoEngine.Mesh::set_subMeshCount", &SetSubMeshCount),
        VELTO_INTERNAL_CALL("VeltoEngine.MeshFilter::get_sharedMesh", &GetSharedMesh),
        VELTO_INTERNAL_CALL("VeltoEngine.MeshFilter::set_sharedMesh", &SetSharedMesh),
    };
    RegisterInternalCallList(kCalls);
}
