/*
 * Collects mesh data in growable lists and copies it into an engine mesh on Build. The vertex
 * lists run in parallel: entry i of positions, texture coordinates and colours describes the same
 * vertex, and the optional lists follow the same order once in use. Triangles are index triples
 * into them, so vertices are added first and the index AddVertex returns is passed on to
 * AddTriangle or AddFace. ExtrudeZ and RemoveFaces rework the collected geometry in place, so they
 * belong between filling the lists and Build.
 */
#include "PathTerrain/Loam2D_DynamicMesh.h"

#include <cmath>
#include <vector>

#include "PathTerrain/PathTerrainUnit.h"
#include "ScriptApi/Application/Application.h"

using VeltoEngine::Color;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;

Loam2D_DynamicMesh::Loam2D_DynamicMesh()
    : verts(ManagedNew<List<Vector3>>()), indices(ManagedNew<List<int32_t>>()), uvs(ManagedNew<List<Vector2>>()),
      colors(ManagedNew<List<Color>>()), tangents(ManagedNew<List<Vector4>>()), normals(ManagedNew<List<Vector3>>()),
      color(1, 1, 1, 1)
{
}

// Keeps the parallel lists in step. Normals and tangents grow only when they already hold entries;
// an empty normal list tells Build to compute normals instead. The vertex takes the current value
// of color, so set that before the call.
int32_t Loam2D_DynamicMesh::AddVertex(Vector3 position, Vector2 uv)
{
    verts->Add(position);
    uvs->Add(uv);
    colors->Add(color);
    if (uv2s)
        uv2s->Add(Vector2(0, 0));
    if (normals->get_Count() > 0)
        normals->Add(Vector3(0, 0, 1));
    if (tangents->get_Count() > 0)
        tangents->Add(Vector4(1, 0, 0, 1));
    return verts->get_Count() - 1;
}

void Loam2D_DynamicMesh::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    indices->Add(a);
    indices->Add(b);
    indices->Add(c);
}

// Takes the four corners in order around the quad and splits it along the a to c diagonal. Both
// triangles, (c, b, a) and (d, c, a), wind against the argument order, so reversing the arguments
// flips the side the face looks to.
void Loam2D_DynamicMesh::AddFace(int32_t a, int32_t b, int32_t c, int32_t d)
{
    AddTriangle(c, b, a);
    AddTriangle(d, c, a);
}

// Copies the tail of the index list from start onward. The start counts indices, not triangles:
// with 12 indices, a start of 6 returns the last two triangles. A start equal to the count gives
// an empty array, while a negative or larger one raises.
Ref<System::Array<int32_t>> Loam2D_DynamicMesh::GetCurrentTriangleList(int32_t start)
{
    const int32_t count = indices->get_Count() - start;
    if (start < 0 || count < 0)
        ManagedRaiseIndexOutOfRange();
    Ref<System::Array<int32_t>> out = System::Array<int32_t>::New(count);
    for (int32_t i = 0; i < count; ++i)
        out->Elements()[i] = (*indices.Get())[start + i];
    return out;
}

void Loam2D_DynamicMesh::Clear()
{
    verts->Clear();
    indices->Clear();
    uvs->Clear();
    colors->Clear();
    tangents->Clear();
    normals->Clear();
    // In the editor the second coordinate set is dropped, so the next Build leaves it out unless
    // InitUV2 is called again. Elsewhere the emptied list is kept and AddVertex goes on filling
    // it.
    if (VeltoEngine::Application::get_isEditor())
        uv2s = nullptr;
    else if (uv2s)
        uv2s->Clear();
    // A colour chosen before Clear is lost, so set it afterwards.
    color = Color(1, 1, 1, 1);
}

void Loam2D_DynamicMesh::Build(Ref<VeltoEngine::Mesh>& mesh, bool computeTangents)
{
    mesh->Clear();
    // Positions go in first because the engine checks the other vertex arrays and the triangle
    // indices against the vertex count.
    mesh->set_vertices(Loam2DToArray(*verts.Get()));
    mesh->set_uv(Loam2DToArray(*uvs.Get()));
    mesh->set_triangles(Loam2DToArray(*indices.Get()));
    mesh->set_colors(Loam2DToArray(*colors.Get()));
    mesh->set_normals(Loam2DToArray(*normals.Get()));
    mesh->set_tangents(Loam2DToArray(*tangents.Get()));
    if (uv2s)
        mesh->set_uv2(Loam2DToArray(*uv2s.Get()));
    // Computed normals must be in place before the tangent step, which reads them back from the
    // mesh.
    if (normals->get_Count() == 0)
        mesh->RecalculateNormals();
    if (computeTangents && tangents->get_Count() == 0)
        RecalculateTangents(mesh);
    else
        mesh->set_tangents(nullptr);
    mesh->RecalculateBounds();
}

// Works on the uploaded mesh, not the lists. For each triangle it solves for the directions in
// which the two texture coordinates grow, sums them at the corners, then makes the sum
// perpendicular to the vertex normal. Corners (0,0,0), (1,0,0), (0,1,0) with matching uv give r =
// 1, sdir (1,0,0) and tdir (0,1,0).
void Loam2D_DynamicMesh::RecalculateTangents(Ref<VeltoEngine::Mesh> mesh)
{
    Ref<System::Array<int32_t>> triangles = mesh->get_triangles();
    Ref<System::Array<Vector3>> vertices = mesh->get_vertices();
    Ref<System::Array<Vector2>> uv = mesh->get_uv();
    Ref<System::Array<Vector3>> meshNormals = mesh->get_normals();
    const int32_t count = vertices->get_Length();
    std::vector<Vector3> s(static_cast<size_t>(count), Vector3(0, 0, 0)), u(static_cast<size_t>(count), Vector3(0, 0, 0));
    for (int32_t t = 0; t + 2 < triangles->get_Length(); t += 3)
    {
        const int32_t i1 = (*triangles.Get())[t], i2 = (*triangles.Get())[t + 1], i3 = (*triangles.Get())[t + 2];
        const Vector3 p1 = (*vertices.Get())[i1], p2 = (*vertices.Get())[i2], p3 = (*vertices.Get())[i3];
        const Vector2 w1 = (*uv.Get())[i1], w2 = (*uv.Get())[i2], w3 = (*uv.Get())[i3];
        const float x1 = p2.x - p1.x, x2 = p3.x - p1.x, y1 = p2.y - p1.y, y2 = p3.y - p1.y, z1 = p2.z - p1.z, z2 = p3.z - p1.z;
        const float s1 = w2.x - w1.x, s2 = w3.x - w1.x, t1 = w2.y - w1.y, t2 = w3.y - w1.y;
        const float r = 1.0f / (s1 * t2 - s2 * t1);
        const Vector3 sdir((t2 * x1 - t1 * x2) * r, (t2 * y1 - t1 * y2) * r, (t2 * z1 - t1 * z2) * r);
        const Vector3 tdir((s1 * x2 - s2 * x1) * r, (s1 * y2 - s2 * y1) * r, (s1 * z2 - s2 * z1) * r);
        // Adding to shared vertices blends the directions of adjoining triangles, so the tangent
        // does not jump at their common edge.
        for (int32_t i : {i1, i2, i3})
        {
            s[static_cast<size_t>(i)] = s[static_cast<size_t>(i)] + sdir;
            u[static_cast<size_t>(i)] = u[static_cast<size_t>(i)] + tdir;
        }
    }
    Ref<System::Array<Vector4>> result = System::Array<Vector4>::New(count);
    for (int32_t a = 0; a < count; ++a)
    {
        Vector3 n = (*meshNormals.Get())[a];
        Vector3 t = s[static_cast<size_t>(a)];
        Vector3::OrthoNormalize(n, t);
        // The sign records whether the texture is mirrored. With normal (0,0,1) and tangent
        // (1,0,0) the cross product is (0,1,0); a summed tdir of (0,1,0) gives 1, and (0,-1,0)
        // gives -1.
        const float w = Vector3::Dot(Vector3::Cross(n, t), u[static_cast<size_t>(a)]) < 0 ? -1.0f : 1.0f;
        result->Elements()[a] = Vector4(t.x, t.y, t.z, w);
    }
    mesh->set_tangents(result);
}

// Turns a flat outline with its triangles into a solid centred on the original z. The vertices
// must follow the outline in order, since the walls join each index to the next and the last to
// the first. With four vertices at z 0 and depth 4, vertices 0 to 3 move to z -2 and their copies
// 4 to 7 sit at z 2.
void Loam2D_DynamicMesh::ExtrudeZ(float depth, bool invert)
{
    const int32_t n = verts->get_Count(), m = indices->get_Count();
    // Fewer than two vertices make no wall.
    if (n < 2)
        return;
    for (int32_t i = 0; i < n; ++i)
    {
        uvs->Add((*uvs.Get())[i]);
        colors->Add((*colors.Get())[i]);
    }
    for (int32_t i = 0; i < n; ++i)
        (*verts.Get())[i] = (*verts.Get())[i] + Vector3(0, 0, -depth / 2);
    // The originals have already moved back by half the depth, so adding the full depth puts the
    // copies half a depth in front of the starting plane.
    for (int32_t i = 0; i < n; ++i)
        verts->Add((*verts.Get())[i] + Vector3(0, 0, depth));
    for (int32_t t = 0; t + 2 < m; t += 3)
    {
        const int32_t a = (*indices.Get())[t], b = (*indices.Get())[t + 1], c = (*indices.Get())[t + 2];
        // The copied side reverses the winding so that it faces the opposite way: (0, 1, 2) with n
        // = 4 becomes (6, 5, 4). The loop stops at the old count m, so it does not pick up the
        // triangles it appends.
        AddTriangle(c + n, b + n, a + n);
    }
    for (int32_t i = 0; i <= n - 2; ++i)
    {
        // The flag reverses only the wall winding, to match outlines that run the other way round;
        // the two flat sides are unaffected.
        if (invert)
            AddFace(i, i + n, i + n + 1, i + 1);
        else
            AddFace(i + 1, i + n + 1, i + n, i);
    }
    // Closes the ring between the last vertex and the first. For n = 4 without invert, the corners
    // are 0, 4, 7, 3.
    if (invert)
        AddFace(n - 1, 2 * n - 1, n, 0);
    else
        AddFace(0, n, 2 * n - 1, n - 1);
}

// Drops triangles whose winding normal lies strictly within the given angle of direction. Vertices
// stay in their lists, so the remaining indices keep their meaning.
void Loam2D_DynamicMesh::RemoveFaces(Vector3 direction, float degrees)
{
    List<int32_t>& list = *indices.Get();
    for (int32_t t = 0; t + 2 < list.get_Count();)
    {
        const Vector3 p0 = (*verts.Get())[list[t]], p1 = (*verts.Get())[list[t + 1]], p2 = (*verts.Get())[list[t + 2]];
        const Vector3 normal = Vector3::Normalize(Vector3::Cross(p1 - p0, p2 - p0));
        if (Vector3::Angle(normal, direction) < degrees)
        {
            // Each removal shifts the rest down, so removing at t three times takes out one whole
            // triangle. The next one then sits at t, which is why t does not advance here.
            list.RemoveAt(t);
            list.RemoveAt(t);
            list.RemoveAt(t);
        }
        else
            t += 3;
    }
}

// Gives vertices that already exist a zero entry, so that those AddVertex appends later line up
// with their positions.
void Loam2D_DynamicMesh::InitUV2()
{
    if (!uv2s)
        uv2s = ManagedNew<List<Vector2>>();
    for (int32_t i = 0; i < verts->get_Count(); ++i)
        uv2s->Add(Vector2(0, 0));
}

void Loam2D_DynamicMesh::ValidateAll()
{
    for (int32_t i = 0; i < verts->get_Count(); ++i)
        ValidateVertex(i);
}

// Each optional list in use must be as long as the vertex list, because the same index is read
// from all of them. Two-component values pass 0 as the third, which cannot trigger a message.
void Loam2D_DynamicMesh::ValidateVertex(int32_t index)
{
    const Vector3 p = (*verts.Get())[index];
    ValidateValues(p.x, p.y, p.z);
    const Vector2 uv = (*uvs.Get())[index];
    ValidateValues(uv.x, uv.y, 0);
    if (uv2s)
        ValidateValues((*uv2s.Get())[index].x, (*uv2s.Get())[index].y, 0);
    if (normals->get_Count() > 0)
        ValidateValues((*normals.Get())[index].x, (*normals.Get())[index].y, (*normals.Get())[index].z);
    if (tangents->get_Count() > 0)
        ValidateValues((*tangents.Get())[index].x, (*tangents.Get())[index].y, (*tangents.Get())[index].z);
}

// Only logs and leaves the values as they are. Infinity and NaN are tested apart, so one triple
// can produce both messages.
void Loam2D_DynamicMesh::ValidateValues(float a, float b, float c)
{
    if (std::isinf(a) || std::isinf(b) || std::isinf(c))
        VeltoEngine::Debug::Log(ManagedStringNew("Terrain mesh value is infinite"));
    if (std::isnan(a) || std::isnan(b) || std::isnan(c))
        VeltoEngine::Debug::Log(ManagedStringNew("Terrain mesh value is NaN"));
}

namespace
{
ManagedClassRegistration<Loam2D_DynamicMesh> s_DynamicMesh(
    kPathTerrainImage, "", "Loam2D_DynamicMesh", [](ManagedClassBuilder<Loam2D_DynamicMesh>& c) {
        c.Field("verts", &Loam2D_DynamicMesh::verts)
            .Field("indices", &Loam2D_DynamicMesh::indices)
            .Field("uvs", &Loam2D_DynamicMesh::uvs)
            .Field("colors", &Loam2D_DynamicMesh::colors)
            .Field("uv2s", &Loam2D_DynamicMesh::uv2s)
            .Field("tangents", &Loam2D_DynamicMesh::tangents)
            .Field("normals", &Loam2D_DynamicMesh::normals)
            .Field("color", &Loam2D_DynamicMesh::color)
            .Method("VertCount", &Loam2D_DynamicMesh::VertCount)
            .Method("AddTriangle", &Loam2D_DynamicMesh::AddTriangle)
            .Method("AddFace", &Loam2D_DynamicMesh::AddFace)
            .Method("GetCurrentTriangleList", &Loam2D_DynamicMesh::GetCurrentTriangleList)
            .Method("Clear", &Loam2D_DynamicMesh::Clear)
            .Method("ExtrudeZ", &Loam2D_DynamicMesh::ExtrudeZ)
            .Method("RemoveFaces", &Loam2D_DynamicMesh::RemoveFaces)
            .Method("InitUV2", &Loam2D_DynamicMesh::InitUV2)
            .Method("ValidateAll", &Loam2D_DynamicMesh::ValidateAll);
    });
}

VELTO_PATH_TERRAIN_UNIT(Loam2D_DynamicMesh)
