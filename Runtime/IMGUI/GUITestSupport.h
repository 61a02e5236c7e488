// Test support of the GUI library: a fixture on the shader tests' recording device, textures
// made on demand and the vertices of the last dynamic-buffer chunk read back. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

// Gives each test the shared recording device, with draw counts taken relative to the start of
// that test.
class GUIDeviceFixture : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        // Baseline for ChunksDrawn, since the device's counter may already stand above zero. With
        // 7 chunks here and 9 later, ChunksDrawn returns 2.
        m_DrawsBefore = m_Device.GetRecordingVBO()->chunksDrawn;
    }
    void TearDown() override
    {
        // The test's textures go first, then the shared GUI texture data, and the base fixture is
        // torn down last.
        for (int32_t id : m_Assets)
            DeleteObjectFromInstanceID(id);
        m_Assets.clear();
        CleanupGUITextureShared();
        ShaderTest::TearDown();
    }
    int ChunksDrawn() { return m_Device.GetRecordingVBO()->chunksDrawn - m_DrawsBefore; }
    Texture2D& MakeTexture(int width, int height)
    {
        Texture2D* t = Object::Produce<Texture2D>();
        t->InitTexture(width, height, kTexFormatRGBA32, 0);
        // TearDown deletes the texture through this id, so the returned reference must not be used
        // after the test.
        m_Assets.push_back(t->GetInstanceID());
        return *t;
    }
    std::vector<GUIVertex> Vertices()
    {
        RecordingDynamicVBO& vbo = *m_Device.GetRecordingVBO();
        // The recorded buffer is sized in bytes, so the division gives whole vertices and drops
        // any partial one at the end.
        std::vector<GUIVertex> v(vbo.vertices.size() / sizeof(GUIVertex));
        memcpy(v.data(), vbo.vertices.data(), v.size() * sizeof(GUIVertex));
        return v;
    }

    RecordingGfxDevice& m_Device = ShaderTestDevice();
    std::vector<int32_t> m_Assets;
    int m_DrawsBefore = 0;
};
