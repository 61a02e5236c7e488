/*
 * Checks how the debug view walks through systems and how long it keeps a texture, using a scene
 * with three renderer records, one per system. The fixture fills the lightmap settings, from which
 * Step reads directly, so stepping works before a scene is loaded. The texture test goes further:
 * it loads the systems from a folder and runs an update to make the texture's version change.
 */
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <vector>

#include "Runtime/Camera/Cameras/CameraDebugOverlay.h"
#include "Runtime/GI/GIDebugView.h"
#include "Runtime/GI/GIRuntimeManager.h"
#include "Runtime/GI/GIRuntimeTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"

using namespace gitest;

namespace
{
class GIDebugViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The meta pass renders the systems' albedo on a device, as in the player.
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        InitShaderRuntime();
        InvalidateMeshVertexDeclarations();
        GetGlobalShaderState().keywordWordCount = 2;
        GIRuntimeManager::Initialize();
        GetGIRuntimeManager()->SetProcessorCount(4);
        // Three renderer records, any live object standing in for the renderers.
        RealtimeGISceneMapping& mapping = m_Scene->GetRealtimeGISceneMapping();
        for (int i = 0; i < 3; ++i)
        {
            Object* renderer = Object::Produce<Light>();
            m_Objects.push_back(renderer);
            RealtimeGIRendererInformation record;
            record.renderer = PPtr<Object>(renderer->GetInstanceID());
            // Record i belongs to system i, so the view's index, the object's position in
            // m_Objects and the hash 0x50 + i all match.
            record.systemId = i;
            mapping.m_Renderers.push_back(record);
            m_Scene.AddSystem(Hash128(0x40 + i, 0), Hash128(0x50 + i, 0), 0, 2 * i);
        }
        m_Scene.AddAtlas(8, Hash128(0x99, 0), 0);
    }
    void TearDown() override
    {
        // The GI runtime shuts down while the objects named by the renderer records are still
        // alive.
        GIRuntimeManager::Shutdown();
        // The pooled targets belong to this test's device.
        GetRenderBufferManager().ReleaseAll();
        InvalidateMeshVertexDeclarations();
        for (Object* o : m_Objects)
            DeleteObject(o);
    }

    GLESTestDevice m_Gles{ 16, 16 };
    SceneLightmapSettings m_Scene;
    GIFolder m_Folder;
    std::vector<Object*> m_Objects;
};
}  // namespace

TEST_F(GIDebugViewTest, StepsWrapBothWays)
{
    GIDebugView& view = *GIDebugView::Get();
    // From index 0 this lands on the last of the three entries, so the next step has to wrap
    // forwards.
    view.Step(2);
    EXPECT_EQ(2, view.GetIndex());
    EXPECT_EQ(Hash128(0x52, 0), view.systemGuid);
    EXPECT_EQ(m_Objects[2]->GetInstanceID(), view.target);
    view.Step(1);
    EXPECT_EQ(0, view.GetIndex());
    EXPECT_EQ(Hash128(0x50, 0), view.systemGuid);
    // 0 - 1 is -1, and adding the three entries gives 2.
    view.Step(-1);
    EXPECT_EQ(2, view.GetIndex());
    view.Step(-7);  // a whole turn and one more
    EXPECT_EQ(1, view.GetIndex());
}

TEST_F(GIDebugViewTest, InitialSettingsDrawNothingAndATextureIsKeptUntilItsVersionMoves)
{
    ASSERT_TRUE(GIDebugView::IsActive());
    ASSERT_NE(nullptr, GetCameraDebugOverlayHooks().render);
    GIDebugView& view = *GIDebugView::Get();
    EXPECT_EQ(0, view.target);
    EXPECT_EQ(3, view.textureType);
    // The hook is called as a camera would call it. With target 0 no object is found, so Render
    // returns before it asks for a texture.
    GetCameraDebugOverlayHooks().render();
    EXPECT_EQ(nullptr, view.GetTexture());

    // A loaded system's albedo texture.
    for (int i = 0; i < 3; ++i)
        m_Folder.PutSystem(Hash128(0x40 + i, 0), Hash128(0x50 + i, 0));
    GetGIRuntimeManager()->LoadScene(m_Folder.ScenePath());
    view.textureType = 1;
    // Chooses the first entry, whose input hash is 0x50, without moving the index.
    view.Step(0);
    view.RefreshTexture();
    Texture2D* first = view.GetTexture();
    ASSERT_NE(nullptr, first);
    // The id is saved because the pointer can't be used once the texture has been deleted.
    const int32_t firstID = first->GetInstanceID();
    view.RefreshTexture();
    EXPECT_EQ(first, view.GetTexture());
    GetGIRuntimeManager()->Update();  // sends albedo: a new version
    view.RefreshTexture();
    // Looking up the old id finds nothing, which shows the replaced texture was deleted and not
    // just dropped.
    EXPECT_EQ(nullptr, PPtrToObject(firstID));
    EXPECT_NE(nullptr, view.GetTexture());
    // The stored version must be the one the manager reports now, or the next refresh would build
    // the texture again for nothing.
    EXPECT_EQ(GetGIRuntimeManager()->GetSystemTextureVersion(Hash128(0x50, 0), 1), view.GetVersion());
}
