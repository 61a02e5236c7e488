// The GUI layer on the OpenGL ES device (Mesa, headless): a bordered texture element drawn
// through the camera's GUI step covers exactly its rectangle, tinted by its colour, and the shared
// texture material that the object clean-up deleted is not deleted again.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
TEST(GUILayerGLESTest, TextureElementCoversItsRectangle)
{
    GLESTestDevice gles(64, 64);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    CleanupGUITextureShared();
    CameraRegistry::Create();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 64));

    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    memset(texture->GetTextureData()->GetData(), 255, 4 * 4 * 4);
    texture->GetSettings().m_FilterMode = 0;
    texture->Apply(false, false);

    GameObject& cameraObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", "GUILayer", nullptr);
    GameObject& element = CreateGameObjectWithComponents("Element", "Transform", "GUITexture", nullptr);
    element.GetTransform().SetLocalScale(Vector3f(0, 0, 1));
    GUITexture& gui = *element.QueryComponent<GUITexture>();
    gui.SetPixelInset(Rectf(8, 16, 32, 24));
    gui.SetBorders(2, 2, 2, 2);
    gui.SetTexture(texture);
    gui.SetColor(ColorRGBA(0.5f, 0.25f, 0.5f, 0.5f));

    gles->BeginFrame();
    gles->SetViewport({0, 0, 64, 64});
    const float black[4] = {0, 0, 0, 1};
    gles->Clear(1, black, 1.0f, 0);
    cameraObject.QueryComponent<GUILayer>()->Render();
    // The shader doubles the tint: (255, 128, 255) at alpha 1 over black; y upwards from the bottom.
    EXPECT_EQ(gles.ReadPixel(10, 18), 0xFF80FFFFu);
    EXPECT_EQ(gles.ReadPixel(39, 39), 0xFF80FFFFu);
    EXPECT_EQ(gles.ReadPixel(7, 18), 0x000000FFu);
    EXPECT_EQ(gles.ReadPixel(40, 18), 0x000000FFu);
    EXPECT_EQ(gles.ReadPixel(10, 40), 0x000000FFu);
    gles->EndFrame();

    DestroyGameObjectHierarchy(element);
    DestroyGameObjectHierarchy(cameraObject);
    DeleteObject(texture);
    CleanupGUITextureShared();
    CameraRegistry::Destroy();
    InvalidateMeshVertexDeclarations();
}

// The player's object clean-up at exit deletes every object before the classes' clean-up runs:
// the GUI's shared material and shader are gone by then and must not be deleted again.
TEST(GUILayerGLESTest, SharedTextureMaterialDeletedBeforeTheCleanUpIsNotDeletedAgain)
{
    GLESTestDevice gles(8, 8);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    CleanupGUITextureShared();
    Velto::Material* material = GetGUITextureMaterial();
    ASSERT_NE(nullptr, material);
    Shader* shader = GetGUITextureShader();
    DeleteObject(material);
    if (shader)
        DeleteObject(shader);
    CleanupGUITextureShared();

    Velto::Material* again = GetGUITextureMaterial();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(again, PPtrToObject(again->GetInstanceID()));
    CleanupGUITextureShared();
}
} // namespace
