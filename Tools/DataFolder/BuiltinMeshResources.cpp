/*
 * Generates the light volume meshes in code and gives each to the writer under its reserved
 * identifier, skipping a name the table has no entry for.
 */
#include "Tools/DataFolder/BuiltinMeshResources.h"

#include <cstdint>

#include "Runtime/Camera/Deferred/LightVolumeMeshes.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"

void AddBuiltinMeshResources(SerializedFileWriter& writer, std::vector<Object*>& made)
{
    struct Item
    {
        const char* name;
        int subdivisions;  // -1: the pyramid
    };
    for (const Item& item : {Item{"icosahedron.fbx", 0}, Item{"icosphere.fbx", 2}, Item{"pyramid.fbx", -1}})
    {
        const int64_t local = BuiltinResourceLocalIdentifier(item.name, Mesh::kClassID);
        if (local == 0)
            continue;
        std::vector<Vector3f> vertices;
        std::vector<int32_t> indices;
        // A negative count selects the pyramid, because 0 is a real count: the sphere with no
        // subdivision.
        if (item.subdivisions < 0)
            MakeLightVolumePyramid(vertices, indices);
        else
            MakeLightVolumeSphere(item.subdivisions, vertices, indices);
        Mesh* mesh = Object::Produce<Mesh>();
        made.push_back(mesh);
        mesh->SetName(item.name);
        mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
        mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
        // The bounds come from the vertices, so this follows SetVertices and precedes handing the
        // mesh to the writer.
        mesh->RecalculateBounds();
        writer.AddObject(local, *mesh);
    }
}
