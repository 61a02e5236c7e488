// Test support of meshes: a fixture that installs a recording device and owns the meshes a
// test makes, and a unit quad.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

inline const Vector3f kQuad[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};

// A mesh as the root of a test stream (the transfer helpers take any type with a type name).
struct StoredMesh
{
    Mesh* mesh;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        mesh->Transfer(transfer);
    }
};

class MeshTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        for (Mesh* m : m_Meshes)
            DeleteObject(m);
        m_Meshes.clear();
        SetGfxDevice(nullptr);
        InvalidateMeshVertexDeclarations();
        delete m_Device;
    }
    Mesh& NewMesh()
    {
        Mesh* m = Object::Produce<Mesh>();
        m_Meshes.push_back(m);
        return *m;
    }
    static void MakeQuadIn(Mesh& m) { m.SetVertices(kQuad, 4); }
    Mesh& MakeQuad()
    {
        Mesh& m = NewMesh();
        MakeQuadIn(m);
        return m;
    }
    RecordingGfxDevice& Device() { return *m_Device; }

    RecordingGfxDevice* m_Device = nullptr;
    std::vector<Mesh*> m_Meshes;
};
