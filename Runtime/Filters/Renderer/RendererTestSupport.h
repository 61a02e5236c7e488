// Test support of renderers: a fixture with the message table, a recording device and the
// renderer scene emptied, game objects made with components by class name, and sprites.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Renderer/LineRenderer.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

// Gives each renderer test registered classes, a recording graphics device and factories for game
// objects, sprites and meshes. SetUp registers the classes and their message handlers before it
// installs the device. The factories note the instance ID of what they make, and TearDown destroys
// everything on those lists while the device is still set, so a test can hold plain references and
// free nothing itself.
class RendererFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The renderer class set-ups register message handlers, so they run after
        // CreateMessageHandler and before InitializeMessageHandlerClasses.
        GameObject::InitializeClass();
        CreateMessageHandler();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        SpriteRenderer::InitializeClass();
        SkinnedMeshRenderer::InitializeClass();
        MeshFilter::InitializeClass();
        InitializeMessageHandlerClasses();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The list holds IDs rather than pointers: one that no longer resolves, because the test
        // destroyed the object, is skipped.
        for (int32_t id : m_GameObjects)
            if (GameObject* go = PPtr<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        for (int32_t id : m_Assets)
            DeleteObjectFromInstanceID(id);
        // Flushes the renderer queue after the objects have gone but before the device is taken
        // away.
        Renderer::ProcessPendingUpdates();
        SetGfxDevice(nullptr);
        InvalidateMeshVertexDeclarations();
        CleanupMessageHandler();
    }
    GameObject& Make(const char* component)
    {
        // The null ends the variable list of class names.
        GameObject& go = CreateGameObjectWithComponents("test", "Transform", component, nullptr);
        m_GameObjects.push_back(go.GetInstanceID());
        return go;
    }
    template<class T>
    T& MakeRenderer()
    {
        return *Make(T::GetClassStringStatic()).template QueryComponent<T>();
    }
    // A sprite quad of w x h pixels with its pivot in the middle and indexCount indices (the
    // quad's six repeated).
    Sprite& MakeSprite(float w, float h, int indexCount = 6)
    {
        Sprite* s = Object::Produce<Sprite>();
        m_Assets.push_back(s->GetInstanceID());
        s->SetRect(Rectf(0, 0, w, h));
        // Half extents at 100 pixels to the unit: 200 x 100 pixels give x = 1 and y = 0.5.
        const float x = w / 200.0f, y = h / 200.0f;
        SpriteRenderData& rd = s->GetRenderData();
        rd.vertices = {SpriteVertex{Vector3f(-x, -y, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(x, -y, 0), Vector2f(1, 0)},
                       SpriteVertex{Vector3f(-x, y, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(x, y, 0), Vector2f(1, 1)}};
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < indexCount; ++i)
            rd.indices.push_back(quad[i % 6]);
        return *s;
    }
    Mesh& MakeMesh(int vertexCount)
    {
        Mesh* m = Object::Produce<Mesh>();
        m_Assets.push_back(m->GetInstanceID());
        std::vector<Vector3f> v;
        std::vector<int32_t> idx;
        for (int i = 0; i < vertexCount; ++i)
        {
            // Three vertices to a row: vertex 4 lands at (1, 1, 0).
            v.push_back(Vector3f(float(i % 3), float(i / 3), 0));
            idx.push_back(i);
        }
        // Drops indices that fill no whole triangle: 7 vertices leave 6 indices.
        idx.resize(size_t(vertexCount / 3 * 3));
        m->SetVertices(v.data(), uint32_t(v.size()));
        m->SetTriangles(idx.data(), uint32_t(idx.size()), 0, kPrimitiveTriangles);
        return *m;
    }

    RecordingGfxDevice m_Device;
    std::vector<int32_t> m_GameObjects;
    std::vector<int32_t> m_Assets;
};
