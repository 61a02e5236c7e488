// The text components: a text mesh's local-space quads, its renderer set-up and rebuilds, stored
// values that cannot be laid out; a GUI text's screen rectangle and its fallbacks.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Text/TextTestSupport.h"

using namespace TextTest;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
struct TextComponentTest : testing::Test
{
    void SetUp() override
    {
        font = MakeBoxFont();
        material = Object::Produce<Velto::Material>();
        font->SetMaterial(PPtr<Velto::Material>(material->GetInstanceID()));
    }
    void TearDown() override
    {
        TextMeshGenerator::FlushAll();
        for (GameObject* g : made)
            DestroyGameObjectHierarchy(*g);
        DeleteObject(material);
        DeleteObject(font);
    }
    GameObject& Make(const char* first, const char* second = nullptr)
    {
        GameObject& g = CreateGameObjectWithComponents("text", "Transform", first, second, nullptr);
        made.push_back(&g);
        return g;
    }
    TextMesh& MakeTextMesh(float characterSize, int anchor, int alignment)
    {
        GameObject& g = Make("TextMesh", "MeshRenderer");
        TextMesh& mesh = *g.QueryComponent<TextMesh>();
        mesh.SetFont(PPtr<Font>(font->GetInstanceID()));
        mesh.SetCharacterSize(characterSize);
        mesh.SetAnchor(anchor);
        mesh.SetAlignment(alignment);
        return mesh;
    }
    Font* font = nullptr;
    Velto::Material* material = nullptr;
    std::vector<GameObject*> made;
    FontTest::FrameScope frames;
};

TEST_F(TextComponentTest, TextMeshQuadsLandInLocalSpace)
{
    font->SetPixelScale(0.1f);
    TextMesh& centred = MakeTextMesh(1.0f, 4, 1);
    centred.SetText("abcd");
    const AABB& bounds = centred.GetMesh()->GetBounds();
    EXPECT_NEAR(0.0f, bounds.GetCenter().x, 1e-5f);
    EXPECT_NEAR(2.0f, bounds.GetExtent().x, 1e-5f);
    EXPECT_NEAR(0.0f, bounds.GetCenter().y, 1e-5f);
    EXPECT_NEAR(1.0f, bounds.GetExtent().y, 1e-5f);
    std::vector<Vector3f> vertices(centred.GetMesh()->GetVertexCount());
    centred.GetMesh()->GetVertices(vertices.data());
    EXPECT_NEAR(-2.0f, vertices[0].x, 1e-5f);
    EXPECT_NEAR(1.0f, vertices[0].y, 1e-5f);

    font->SetPixelScale(1.0f);
    TextMesh& small = MakeTextMesh(0.1f, 0, 0);
    small.SetOffsetZ(0.5f);
    small.SetText("ab");
    std::vector<Vector3f> smallVertices(small.GetMesh()->GetVertexCount());
    small.GetMesh()->GetVertices(smallVertices.data());
    EXPECT_NEAR(1.0f, smallVertices[4].x, 1e-5f); // the second glyph starts 10 layout pixels in
    EXPECT_NEAR(-2.0f, smallVertices[3].y, 1e-5f);
    EXPECT_EQ(0.5f, smallVertices[0].z);
    MeshRenderer* renderer = small.GetGameObject().QueryComponent<MeshRenderer>();
    EXPECT_EQ(small.GetMesh()->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(61, small.GetMesh()->GetHideFlags());
}

TEST_F(TextComponentTest, ARendererAddedLaterGetsTheMeshAndTheFontsMaterial)
{
    GameObject& g = Make("TextMesh");
    TextMesh& mesh = *g.QueryComponent<TextMesh>();
    mesh.SetFont(PPtr<Font>(font->GetInstanceID()));
    mesh.SetText("hi");
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentByName(g, "MeshRenderer", nullptr));
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(mesh.GetMesh()->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    // A renderer made from code has no material slot yet; an empty first slot takes the font's.
    renderer->SetMaterialCount(1);
    mesh.SetupMeshRenderer();
    EXPECT_EQ(material->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
}

TEST_F(TextComponentTest, TextMeshesRebuildOnNewTextAndTextureRebuilds)
{
    TextMesh& mesh = MakeTextMesh(1.0f, 0, 0);
    mesh.SetText("ab");
    const uint32_t before = mesh.GetMesh()->GetVertexCount();
    mesh.GetMesh()->Clear(false);
    mesh.SetText("ab"); // the same text: no rebuild
    EXPECT_EQ(0u, mesh.GetMesh()->GetVertexCount());

    TextRenderingModule::Create();
    TextMeshGenerator::Get(Utf16Text(std::string("other")), font, 0, 0, true, false, ColorRGBA32(), 0, 0, 4, 1, 0);
    RebuildAllTextMeshes();
    EXPECT_EQ(before, mesh.GetMesh()->GetVertexCount());
    EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount()); // only the text mesh's own layout is back
    TextRenderingModule::Destroy();
}

TEST_F(TextComponentTest, StoredValuesOutOfRangeAreRefused)
{
    GameObject& g = Make("TextMesh");
    TextMesh& written = *g.QueryComponent<TextMesh>();
    written.SetText("x");
    written.SetAnchor(12);
    written.SetAlignment(-1);
    written.SetFontSize(-3);
    written.SetTabSize(-1.0f);
    const std::vector<uint8_t> bytes = FuzzWriteObject(written);
    TextMesh* read = Object::Produce<TextMesh>();
    read->Reset();
    TestConsoleCapture capture;
    FuzzReadInto(*read, 0, bytes.data(), bytes.size());
    EXPECT_EQ(0, read->GetAnchor());
    EXPECT_EQ(0, read->GetAlignment());
    EXPECT_EQ(0, read->GetFontSize());
    EXPECT_EQ(4.0f, read->GetTabSize());
    EXPECT_EQ("x", read->GetText());
    EXPECT_EQ(4, capture.Total());
    DeleteObject(read);

    GameObject& other = Make("GUIText");
    GUIText& gui = *other.QueryComponent<GUIText>();
    gui.SetAnchor(9);
    gui.SetAlignment(5);
    const std::vector<uint8_t> guiBytes = FuzzWriteObject(gui);
    GUIText* guiRead = Object::Produce<GUIText>();
    guiRead->Reset();
    FuzzReadInto(*guiRead, 2, guiBytes.data(), guiBytes.size());
    EXPECT_EQ(0, guiRead->GetAnchor());
    EXPECT_EQ(0, guiRead->GetAlignment());
    DeleteObject(guiRead);
}

TEST_F(TextComponentTest, GUITextScreenRectangles)
{
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 320, 480));
    GameObject& g = Make("GUIText");
    g.GetTransform().SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    GUIText& text = *g.QueryComponent<GUIText>();
    text.SetFont(PPtr<Font>(font->GetInstanceID()));
    text.SetText("abcd");
    const Rectf camera(0, 0, 320, 480);
    EXPECT_EQ(Rectf(160, 220, 40, 20), text.GetScreenRect(camera));
    text.SetAnchor(4);
    text.SetAlignment(1);
    EXPECT_EQ(Rectf(140, 230, 40, 20), text.GetScreenRect(camera));
    EXPECT_TRUE(text.HitTest(140, 230, camera));
    EXPECT_FALSE(text.HitTest(180, 240, camera));

    // Without pixel correction a layout pixel is 0.005 viewport units at pixel scale 0.1.
    font->SetPixelScale(0.1f);
    text.SetPixelCorrect(false);
    text.SetAnchor(0);
    text.SetAlignment(0);
    const Rectf r = text.GetScreenRect(camera);
    EXPECT_NEAR(40 * 0.005f * 320, r.width, 1e-3f);
    EXPECT_NEAR(20 * 0.005f * 480, r.height, 1e-3f);

    text.SetText("");
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(camera));
}

TEST_F(TextComponentTest, GUITextFallsBackToTheFontsMaterial)
{
    GameObject& g = Make("GUIText");
    GUIText& text = *g.QueryComponent<GUIText>();
    text.SetFont(PPtr<Font>(font->GetInstanceID()));
    EXPECT_EQ(material, text.GetMaterial());
    // Neither font nor default font: nothing, and the missing default is said once.
    TextRenderingPrivate::SetDefaultFont(nullptr);
    text.SetFont(PPtr<Font>());
    TestConsoleCapture capture;
    EXPECT_EQ(nullptr, text.GetMaterial());
    EXPECT_EQ(nullptr, text.GetMaterial());
    EXPECT_LE(capture.CountContaining("Couldn't load default font!"), 1);
    text.SetText("a");
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(Rectf(0, 0, 100, 100)));
}
} // namespace
