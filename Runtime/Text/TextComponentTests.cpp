// The text components: a text mesh's local-space quads, its renderer set-up and rebuilds, stored
// values that cannot be laid out, both stored layouts; a GUI text's screen rectangle and its
// fallbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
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
// Each test here gets its own box font with a fresh material and builds components through Make,
// then drives them with their setters and reads back what results: mesh vertices, screen
// rectangles, type trees or stored bytes. Objects refer to the font and the material by instance
// ID, so both have to outlive the components that use them. The pixel scale is set on the shared
// fixture font, which is why tests set it before the text that is to be laid out with it.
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
        // The cached layouts are made for a font, so they are flushed while that font still
        // exists. The game objects follow, and the material and font they refer to go last.
        TextMeshGenerator::FlushAll();
        for (GameObject* g : made)
            DestroyGameObjectHierarchy(*g);
        DeleteObject(material);
        DeleteObject(font);
    }
    // Every object made here is recorded in made and destroyed by TearDown, so a test must not
    // destroy it itself. With a single name the null second argument already ends the component
    // list, ahead of the closing nullptr.
    GameObject& Make(const char* first, const char* second = nullptr)
    {
        GameObject& g = CreateGameObjectWithComponents("text", "Transform", first, second, nullptr);
        made.push_back(&g);
        return g;
    }
    // The text is left unset on purpose: a test can still change the font's pixel scale or the Z
    // offset before its SetText call builds the quads. The reference belongs to the game object
    // and is good until TearDown.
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

// The box font's glyphs are 10 layout pixels wide and a line is 20 high. Four glyphs at pixel
// scale 0.1 and character size 1 make a block of 4 by 2 units, so the extents, being half sizes,
// are 2 and 1. Anchor 4 centres the block on the origin, which puts the first vertex, the top left
// corner, at (-2, 1).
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
    // GetVertices is given only a pointer, so the buffer must be sized from the vertex count
    // beforehand.
    std::vector<Vector3f> vertices(centred.GetMesh()->GetVertexCount());
    centred.GetMesh()->GetVertices(vertices.data());
    EXPECT_NEAR(-2.0f, vertices[0].x, 1e-5f);
    EXPECT_NEAR(1.0f, vertices[0].y, 1e-5f);

    // Pixel scale and character size multiply: 1.0 with 0.1 gives the same 0.1 units per layout
    // pixel as the first half. Anchor 0 hangs the block from the origin, so x grows to the right
    // and y runs down to -20 * 0.1 = -2. Each glyph has four vertices, which makes index 4 the
    // first one of "b".
    font->SetPixelScale(1.0f);
    TextMesh& small = MakeTextMesh(0.1f, 0, 0);
    small.SetOffsetZ(0.5f);
    small.SetText("ab");
    std::vector<Vector3f> smallVertices(small.GetMesh()->GetVertexCount());
    small.GetMesh()->GetVertices(smallVertices.data());
    EXPECT_NEAR(1.0f, smallVertices[4].x, 1e-5f); // the second glyph starts 10 layout pixels in
    EXPECT_NEAR(-2.0f, smallVertices[3].y, 1e-5f);
    // The Z offset reaches the vertices unscaled: 0.5 stays 0.5 although x and y are multiplied by
    // 0.1, hence the exact comparison.
    EXPECT_EQ(0.5f, smallVertices[0].z);
    MeshRenderer* renderer = small.GetGameObject().QueryComponent<MeshRenderer>();
    EXPECT_EQ(small.GetMesh()->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(61, small.GetMesh()->GetHideFlags());
}

// The text is set while there is no renderer at all, so the mesh has to be built without one and
// handed over when the renderer arrives.
TEST_F(TextComponentTest, ARendererAddedLaterGetsTheMeshAndTheFontsMaterial)
{
    GameObject& g = Make("TextMesh");
    TextMesh& mesh = *g.QueryComponent<TextMesh>();
    mesh.SetFont(PPtr<Font>(font->GetInstanceID()));
    mesh.SetText("hi");
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentByName(g, "MeshRenderer", nullptr));
    ASSERT_NE(nullptr, renderer);
    // The test has not called SetupMeshRenderer at this point: adding the component is enough to
    // pass the mesh on. Only the material, which needs a slot to go into, takes the explicit call
    // below.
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
    // The mesh is emptied behind the component's back, so a rebuild would show up as a vertex
    // count above zero. This is how the test sees that setting an equal text does no work.
    mesh.GetMesh()->Clear(false);
    mesh.SetText("ab"); // the same text: no rebuild
    EXPECT_EQ(0u, mesh.GetMesh()->GetVertexCount());

    TextRenderingModule::Create();
    // An unrelated layout goes into the cache beside the one for "ab". If the rebuild kept old
    // entries, the count at the end would be 2 and not 1.
    TextMeshGenerator::Get(Utf16Text(std::string("other")), font, 0, 0, true, false, ColorRGBA32(), 0, 0, 4, 1, 0);
    RebuildAllTextMeshes();
    // The mesh was still empty from the Clear above, so getting the earlier vertex count back
    // shows that this rebuild does not depend on the text having changed.
    EXPECT_EQ(before, mesh.GetMesh()->GetVertexCount());
    EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount()); // only the text mesh's own layout is back
    TextRenderingModule::Destroy();
}

// The setters keep whatever they are given, which lets the test produce stored data with bad
// values. The check happens on reading: each refused field gets its default, while good fields
// such as the text come through.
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
    // This object belongs to no game object, so TearDown does not know it and the test deletes it
    // itself.
    TextMesh* read = Object::Produce<TextMesh>();
    read->Reset();
    // The capture starts after the writing, so it counts messages from the read alone: one for
    // each of the anchor, alignment, font size and tab size, four in all.
    TestConsoleCapture capture;
    FuzzReadInto(*read, 0, bytes.data(), bytes.size());
    EXPECT_EQ(0, read->GetAnchor());
    EXPECT_EQ(0, read->GetAlignment());
    EXPECT_EQ(0, read->GetFontSize());
    // The tab size falls back to 4 and not to 0, unlike the three integer fields.
    EXPECT_EQ(4.0f, read->GetTabSize());
    EXPECT_EQ("x", read->GetText());
    EXPECT_EQ(4, capture.Total());
    DeleteObject(read);

    GameObject& other = Make("GUIText");
    GUIText& gui = *other.QueryComponent<GUIText>();
    // GUIText narrows both values to 16 bits without a range check, so 9 and 5 are stored as they
    // are and become 0 only when read back.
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

// A node as "name:type" with its version (when not 1), meta flags (when not 0) and byte size,
// then its children in braces; a string's characters are left out.
std::string DescribeNode(TypeTreeIterator node)
{
    const TypeTreeNode& n = node.GetNode();
    std::string out = std::string(node.Name()) + ":" + node.Type();
    if (n.m_Version != 1)
        out += " v" + std::to_string(n.m_Version);
    if (n.m_MetaFlag != 0)
    {
        // Sixteen characters are enough: a space, "0x", at most eight hex digits and the
        // terminator take 12.
        char flags[16];
        snprintf(flags, sizeof(flags), " 0x%x", n.m_MetaFlag);
        out += flags;
    }
    out += " " + std::to_string(n.m_ByteSize);
    // Leaves end here too, so braces appear only around real children. A colour node comes out as
    // "m_Color:ColorRGBA v2 4 {rgba:unsigned int 0x1 4}".
    if (strcmp(node.Type(), "string") == 0 || node.Children().IsNull())
        return out;
    out += " {";
    for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
        out += (c == node.Children() ? "" : ", ") + DescribeNode(c);
    return out + "}";
}

// The class's own fields, from its first one on, one description each.
std::vector<std::string> OwnFields(Object& object, const char* first)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(object, tree, 0);
    std::vector<std::string> fields;
    bool own = false;
    // Once the first name has matched, own stays true, so the base classes' fields ahead of it are
    // skipped and all later ones are kept, whatever their names. A name that is not found gives an
    // empty list, which then fails the comparison with the expected layout.
    for (TypeTreeIterator c = tree.Root().Children(); !c.IsNull(); c = c.Next())
        if ((own = own || strcmp(c.Name(), first) == 0))
            fields.push_back(DescribeNode(c));
    return fields;
}

// The colour a fresh component reads from the written one's data through its own tree with the
// colour node as stored before it carried version 2 and its word's meta flag.
template<class T>
ColorRGBA32 ColorReadThroughOlderNode(T& written)
{
    const std::vector<uint8_t> bytes = FuzzWriteObject(written);
    TypeTree older;
    // The tree is generated from the same object as the bytes, so both agree on every offset. The
    // edits below touch only the version and a flag, never a size, and the data therefore still
    // fits the older tree.
    GenerateTypeTreeOfObject(written, older, 0);
    TypeTreeIterator node = FindChildNode(older.Root(), "m_Color");
    EditableNode(node).m_Version = 1;
    EditableNode(node.Children()).m_MetaFlag = 0;
    T* read = Object::Produce<T>();
    FuzzConvertInto(*read, older, bytes.data(), bytes.size());
    // The colour is copied out before the object it was read into is deleted.
    const ColorRGBA32 color = read->GetColor();
    DeleteObject(read);
    return color;
}

// The colour is the packed form: version 2, one "rgba" word with meta flag 1.
TEST_F(TextComponentTest, StoredLayoutsOfBothComponents)
{
    // Comparing whole lists checks order and number of fields as well as each description, so
    // adding, moving or retyping a serialized field fails here. A byte size of -1 marks the
    // strings, whose length varies; a PPtr's 12 bytes are its 4-byte file and 8-byte path IDs.
    const std::vector<std::string> guiLayout = {
        "m_Text:string 0xc800 -1",
        "m_Anchor:SInt16 0x800 2",
        "m_Alignment:SInt16 0x800 2",
        "m_PixelOffset:Vector2f 0x200000 8 {x:float 0x200000 4, y:float 0x200000 4}",
        "m_LineSpacing:float 4",
        "m_TabSize:float 4",
        "m_Font:PPtr<Font> 12 {m_FileID:int 0x1 4, m_PathID:SInt64 0x1 8}",
        "m_Material:PPtr<Material> 12 {m_FileID:int 0x1 4, m_PathID:SInt64 0x1 8}",
        "m_FontSize:int 4",
        "m_FontStyle:int 4",
        "m_Color:ColorRGBA v2 4 {rgba:unsigned int 0x1 4}",
        "m_PixelCorrect:bool 1",
        "m_RichText:bool 1",
    };
    // The two components share many fields but not their order or flags: here the font and colour
    // come last and m_Anchor has no meta flag. Neither list can stand in for the other.
    const std::vector<std::string> meshLayout = {
        "m_Text:string 0xc000 -1",
        "m_OffsetZ:float 4",
        "m_CharacterSize:float 4",
        "m_LineSpacing:float 4",
        "m_Anchor:SInt16 2",
        "m_Alignment:SInt16 2",
        "m_TabSize:float 4",
        "m_FontSize:int 4",
        "m_FontStyle:int 4",
        "m_RichText:bool 0x4000 1",
        "m_Font:PPtr<Font> 12 {m_FileID:int 0x1 4, m_PathID:SInt64 0x1 8}",
        "m_Color:ColorRGBA v2 4 {rgba:unsigned int 0x1 4}",
    };
    GUIText* gui = Object::Produce<GUIText>();
    TextMesh* mesh = Object::Produce<TextMesh>();
    EXPECT_EQ(guiLayout, OwnFields(*gui, "m_Text"));
    EXPECT_EQ(meshLayout, OwnFields(*mesh, "m_Text"));

    // Data stored before the colour node carried its version still reads its colour.
    const ColorRGBA32 colour(10, 20, 30, 40);
    gui->SetColor(colour);
    mesh->SetColor(colour);
    EXPECT_EQ(colour, ColorReadThroughOlderNode(*gui));
    EXPECT_EQ(colour, ColorReadThroughOlderNode(*mesh));
    DeleteObject(mesh);
    DeleteObject(gui);
}

// Rectangles are in pixels with y growing upwards. The position (0.5, 0.5) lies at (160, 240) in a
// 320 by 480 camera and "abcd" measures 40 by 20. Anchor 0 hangs the block below that point,
// giving y = 240 - 20 = 220; anchor 4 centres it, giving (160 - 20, 240 - 10) = (140, 230).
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
    // The left and bottom edges count as inside, while x = 180 is the right edge, 140 + 40, and
    // counts as outside.
    EXPECT_TRUE(text.HitTest(140, 230, camera));
    EXPECT_FALSE(text.HitTest(180, 240, camera));

    // Without pixel correction a layout pixel is 0.005 viewport units at pixel scale 0.1.
    font->SetPixelScale(0.1f);
    text.SetPixelCorrect(false);
    text.SetAnchor(0);
    text.SetAlignment(0);
    const Rectf r = text.GetScreenRect(camera);
    // This comes to 64 by 48 pixels: without pixel correction the size follows the camera's width
    // and height separately.
    EXPECT_NEAR(40 * 0.005f * 320, r.width, 1e-3f);
    EXPECT_NEAR(20 * 0.005f * 480, r.height, 1e-3f);

    text.SetText("");
    // An empty text gives the all-zero rectangle, not an empty one at the element's position.
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(camera));
}

TEST_F(TextComponentTest, GUITextFallsBackToTheFontsMaterial)
{
    GameObject& g = Make("GUIText");
    GUIText& text = *g.QueryComponent<GUIText>();
    text.SetFont(PPtr<Font>(font->GetInstanceID()));
    // The element has no material of its own, so the one set on its font in SetUp is returned.
    EXPECT_EQ(material, text.GetMaterial());
    // Neither font nor default font: nothing, and the missing default is said once.
    TextRenderingPrivate::SetDefaultFont(nullptr);
    text.SetFont(PPtr<Font>());
    TestConsoleCapture capture;
    EXPECT_EQ(nullptr, text.GetMaterial());
    EXPECT_EQ(nullptr, text.GetMaterial());
    // At most one rather than exactly one: the message is logged only once, and an earlier test in
    // the same process may already have caused it.
    EXPECT_LE(capture.CountContaining("Couldn't load default font!"), 1);
    text.SetText("a");
    // A text without any font to lay it out has no extent either, so the result is the same as for
    // an empty text.
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(Rectf(0, 0, 100, 100)));
}
} // namespace
