// Creation of meshes for engine code.
#include "Runtime/Filters/Mesh/CreateEngineMesh.h"

#include "Runtime/Filters/Mesh/Mesh.h"

// Resets the new mesh before waking it, because Awake uploads the data it finds and may allocate
// the handle.
Mesh* CreateEngineMesh(int awakeMode, MemoryLabel label)
{
    Mesh* mesh = Object::Produce<Mesh>(label);
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->Awake(awakeMode);
    return mesh;
}
