// Meshes: the mesh filter component.
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Keeps a game object's mesh renderer on the same mesh as its filter. The renderer is reached only
// through a table of two functions that its own code installs. The mesh is passed on when it is
// set, when the filter awakes, and when a component is added to the game object, so either
// component may arrive first.
VELTO_IMPLEMENT_CLASS(MeshFilter)
VELTO_IMPLEMENT_OBJECT_TRANSFER(MeshFilter)

namespace
{
// Null until the renderer's code installs it, so both users test the table and the entries they
// call.
const MeshRendererMeshAccess* g_RendererAccess = nullptr;

// The game object's component of exactly the mesh renderer's class.
Component* FindMeshRenderer(const MeshFilter& filter)
{
    GameObject* go = filter.GetGameObjectPtr();
    return go ? go->FindComponentExact(MeshFilter::kMeshRendererClassID) : nullptr;
}

void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    // The handler is registered for this class's ID, which makes the cast valid.
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
} // namespace

void SetMeshRendererMeshAccess(const MeshRendererMeshAccess* access)
{
    g_RendererAccess = access;
}

void MeshFilter::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, Component::kClassID);
}

void MeshFilter::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored even when there is no renderer yet; AssignMeshToRenderer hands it over later.
    m_Mesh = mesh;
    Component* renderer = FindMeshRenderer(*this);
    if (renderer && g_RendererAccess && g_RendererAccess->setSharedMesh)
        g_RendererAccess->setSharedMesh(*renderer, m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    Component* renderer = FindMeshRenderer(*this);
    if (!renderer || !g_RendererAccess || !g_RendererAccess->getSharedMesh || !g_RendererAccess->setSharedMesh)
        return;
    // Comparing IDs avoids setting a mesh the renderer already has.
    if (g_RendererAccess->getSharedMesh(*renderer) != m_Mesh.GetInstanceID())
        g_RendererAccess->setSharedMesh(*renderer, m_Mesh);
}

void RegisterClass_MeshFilter()
{
    Object::RegisterClassCallbacks(MeshFilter::kClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass,
                                   nullptr, nullptr);
}
