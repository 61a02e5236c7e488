// Meshes: the component that names the mesh a game object shows, and keeps the game object's
// mesh renderer pointing at the same mesh.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Filters/Mesh/Mesh.h"

// How the filter reaches the mesh renderer (class 23), which the renderer's code installs.
struct MeshRendererMeshAccess
{
    int32_t (*getSharedMesh)(Component& renderer);
    void (*setSharedMesh)(Component& renderer, PPtr<Mesh> mesh);
};
void SetMeshRendererMeshAccess(const MeshRendererMeshAccess* access);

class MeshFilter : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(MeshFilter, 33, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum { kMeshRendererClassID = 23 };
    explicit MeshFilter(MemoryLabel label) : Component(label) {}

    static void InitializeClass();
    void Awake(int awakeMode) override;

    int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMeshPtr() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 2048);
}

void RegisterClass_MeshFilter();
