// Tests of the screen-space GUI: a texture element's rectangle from its transform and inset,
// its nine-slice mesh and tint, the layer's depth order and culling mask, and the hit test.
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITestSupport.h"
#include "Runtime/IMGUI/GUITexture.h"

namespace
{
// Gives each test a camera with a GUI layer over a 1024 by 768 window and an element registry
// cleared before and after, so that draws and hits come from the test's own elements.
class GUILayerTest : public GUIDeviceFixture
{
protected:
    void SetUp() override
    {
        GUIDeviceFixture::SetUp();
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 1024, 768));
        GetGUIElementRegistry().Clear();
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", "GUILayer", nullptr);
        m_Objects.push_back(&go);
        m_Camera = go.QueryComponent<Camera>();
        m_Layer = go.QueryComponent<GUILayer>();
    }
    void TearDown() override
    {
        // The objects, the camera's among them, go while the camera registry and the device
        // fixture still stand: the reverse of the order in SetUp.
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        GetGUIElementRegistry().Clear();
        CameraRegistry::Destroy();
        GUIDeviceFixture::TearDown();
    }
    // Builds an element without a texture and lists its game object for TearDown. With an x and y
    // scale of zero the transform gives only an anchor point, and the inset alone sets the size in
    // pixels.
    GUITexture& Element(Vector3f position, Vector3f scale, Rectf inset = Rectf(0, 0, 0, 0), int layer = 0)
    {
        GameObject& go = CreateGameObjectWithComponents("Element", "Transform", "GUITexture", nullptr);
        m_Objects.push_back(&go);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(position);
        go.GetTransform().SetLocalScale(scale);
        GUITexture& t = *go.QueryComponent<GUITexture>();
        t.SetPixelInset(inset);
        return t;
    }
    Rectf CameraRect() { return m_Camera->GetPixelRect(); }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    std::vector<GameObject*> m_Objects;
};

// The position places the rectangle's centre as a fraction of the camera's rectangle, the scale
// gives its size as a fraction, and the inset is added in pixels. In the second case 0.5 * 1024 -
// 32 = 480 and 0.5 * 768 - 32 = 352.
TEST_F(GUILayerTest, ScreenRectComesFromPositionScaleAndInset)
{
    struct Case
    {
        Vector3f position, scale;
        Rectf inset, expected;
    } cases[] = {
        {Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf(0, 0, 0, 0), Rectf(0, 0, 1024, 768)},
        {Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64), Rectf(480, 352, 64, 64)},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Rectf(10, 20, 30, 40), Rectf(10, 20, 30, 40)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Element(c.position, c.scale, c.inset).GetScreenRect(CameraRect()), c.expected);
}

// Borders of 10 split the 100 by 40 element at x 10 and 90 and at y 10 and 30, and the 40 texel
// texture at 10 / 40 = 0.25 and 30 / 40 = 0.75. The corners so keep their size while the cells
// between them stretch.
TEST_F(GUILayerTest, BorderedElementKeepsCornerCellsAndClampsItsTint)
{
    Texture2D& tex = MakeTexture(40, 40);
    GUITexture& t = Element(Vector3f(0, 0, 0), Vector3f(0, 0, 1), Rectf(0, 0, 100, 40));
    t.SetBorders(10, 10, 10, 10);
    t.SetTexture(&tex);
    t.SetColor(ColorRGBA(1, 2, 0.5f, 1));
    m_Layer->Render();
    const std::vector<GUIVertex> v = Vertices();
    // A grid of 4 by 4 vertices has 9 cells of two triangles each: 9 * 6 = 54 indices.
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(m_Device.GetRecordingVBO()->indices.size(), 54u);
    const float xs[4] = {0, 10, 90, 100}, ys[4] = {0, 10, 30, 40}, uv[4] = {0, 0.25f, 0.75f, 1};
    for (int n = 0; n < 16; ++n)
    {
        // Vertices run row by row: vertex 6 is column 2 of row 1, at (90, 10).
        EXPECT_EQ(v[n].x, xs[n % 4]) << n;
        EXPECT_EQ(v[n].y, ys[n / 4]) << n;
        EXPECT_FLOAT_EQ(v[n].u, uv[n % 4]) << n;
        EXPECT_FLOAT_EQ(v[n].v, uv[n / 4]) << n;
    }
    // Green 2 is clamped to 255, and blue 0.5 gives 127.5, rounded up to 128.
    EXPECT_EQ(v[0].color, Color32(255, 255, 128, 255));
}

TEST_F(GUILayerTest, ADestroyedElementsMaterialGoesBeforeItsMemoryGoes)
{
    Texture2D& tex = MakeTexture(8, 8);
    GUITexture& t = Element(Vector3f(0, 0, 0), Vector3f(0, 0, 1), Rectf(0, 0, 8, 8));
    t.SetTexture(&tex);
    ASSERT_NE(t.GetMaterial(), nullptr);
    // The identifier is kept because the element drops its pointer: only a lookup can then show
    // that the material object itself is gone.
    const int32_t material = t.GetMaterial()->GetInstanceID();
    // The clean-up runs where the object is destroyed; the memory may be freed on another thread.
    t.CleanupOnDestroy();
    EXPECT_EQ(t.GetMaterial(), nullptr);
    EXPECT_EQ(FindObjectFromInstanceIDThreadSafe(material), nullptr);
}

// The 7 wide element is created first but has z 5 against 1, so it must come second in the
// vertices.
TEST_F(GUILayerTest, DeeperElementsDrawLastAndTheMaskDecides)
{
    Texture2D& tex = MakeTexture(8, 8);
    GUITexture& front = Element(Vector3f(0, 0, 5), Vector3f(0, 0, 1), Rectf(0, 0, 7, 7));
    GUITexture& back = Element(Vector3f(0, 0, 1), Vector3f(0, 0, 1), Rectf(0, 0, 3, 3));
    front.SetTexture(&tex);
    back.SetTexture(&tex);
    m_Layer->Render();
    // One texture: the two grids share a chunk, the deeper one's after the other's.
    EXPECT_EQ(ChunksDrawn(), 1);
    ASSERT_EQ(Vertices().size(), 32u);
    EXPECT_EQ(Vertices()[15].x, 3.0f);
    EXPECT_EQ(Vertices()[31].x, 7.0f);
    // The first grid takes indices 0 to 53 and vertices 0 to 15, so index 54 opens the second grid
    // and must point at vertex 16.
    EXPECT_EQ(m_Device.GetRecordingVBO()->indices[54], 16);

    // The element on a layer the camera leaves out is not drawn; layer 2 is drawn when seen.
    front.GetGameObject().SetLayer(3);
    // Render uses the camera's mask as it is; it is HitTest that drops layer 2.
    back.GetGameObject().SetLayer(2);
    m_Camera->SetCullingMask(~(1u << 3));
    m_Layer->Render();
    // The count runs on from the first render, so 2 means that this render added one chunk.
    EXPECT_EQ(ChunksDrawn(), 2);
    ASSERT_EQ(Vertices().size(), 16u);
    EXPECT_EQ(Vertices()[15].x, 3.0f);
}

// Only neighbours in depth order can be joined: b between two elements of a keeps all three apart.
// A run of one texture that overflows a chunk starts a second one without setting the pass again.
TEST_F(GUILayerTest, NeighboursOfOneTextureShareTheirPassAndChunks)
{
    Texture2D& a = MakeTexture(8, 8);
    Texture2D& b = MakeTexture(16, 16);
    struct Case
    {
        const char* what;
        std::vector<Texture2D*> textures;
        int chunks, passes;
    } cases[] = {
        {"one texture", {&a, &a, &a}, 1, 1},
        {"a texture between", {&a, &b, &a}, 3, 3},
        {"past a chunk's grids", std::vector<Texture2D*>(GUIPassRun::kGridsPerChunk + 6, &a), 2, 1},
    };
    for (const Case& c : cases)
    {
        // The index serves as depth and as x offset, so the draw order is the list's order and the
        // last of three elements ends at 2 + 4 = 6.
        for (size_t i = 0; i < c.textures.size(); ++i)
            Element(Vector3f(0, 0, float(i)), Vector3f(0, 0, 1), Rectf(float(i), 0, 4, 4)).SetTexture(c.textures[i]);
        // The chunk count runs on over the cases, so the difference is compared; the recorded
        // calls are cleared instead.
        const int chunksBefore = ChunksDrawn();
        m_Device.calls.clear();
        m_Layer->Render();
        EXPECT_EQ(ChunksDrawn() - chunksBefore, c.chunks) << c.what;
        EXPECT_EQ(m_Device.CountCalls("SetBlendState"), c.passes) << c.what;
        // The last chunk ends with the last element's grid.
        const std::vector<GUIVertex> v = Vertices();
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v.back().x, float(c.textures.size() - 1) + 4.0f) << c.what;
        // Elements left active would be drawn in the next case too and upset its counts. The
        // camera's object has no GUITexture and stays active.
        for (GameObject* go : m_Objects)
            if (go->QueryComponent<GUITexture>())
                go->Deactivate(kNormalDeactivate);
    }
}

TEST_F(GUILayerTest, AMovedElementIsWrittenAgainAndTheOrderFollowsDepth)
{
    Texture2D& tex = MakeTexture(8, 8);
    GUITexture& first = Element(Vector3f(0, 0, 1), Vector3f(0, 0, 1), Rectf(0, 0, 5, 5));
    GUITexture& second = Element(Vector3f(0, 0, 2), Vector3f(0, 0, 1), Rectf(0, 0, 9, 9));
    first.SetTexture(&tex);
    second.SetTexture(&tex);
    m_Layer->Render();
    EXPECT_EQ(Vertices()[31].x, 9.0f);
    // Moved in front, moved across and tinted: the next frame draws what changed.
    first.GetGameObject().GetTransform().SetPosition(Vector3f(0.01f, 0, 3));
    first.SetColor(ColorRGBA(1, 0, 0, 1));
    // The kept order now reads depths 3 and 2, which decrease, so the layer sorts again and the
    // first element moves to vertices 16 to 31.
    m_Layer->Render();
    const std::vector<GUIVertex> v = Vertices();
    ASSERT_EQ(v.size(), 32u);
    EXPECT_EQ(v[15].x, 9.0f);
    // The offset 0.01 * 1024 = 10.24 comes out at whole pixel 10, and the width of 5 ends at 15.
    EXPECT_EQ(v[16].x, 10.0f);
    EXPECT_EQ(v[31].x, 15.0f);
    EXPECT_EQ(v[31].color, Color32(255, 0, 0, 255));
}

TEST_F(GUILayerTest, HitTestFindsTheTopElement)
{
    GUITexture& low = Element(Vector3f(0, 0, 1), Vector3f(0, 0, 1), Rectf(0, 0, 100, 100));
    GUITexture& high = Element(Vector3f(0, 0, 2), Vector3f(0, 0, 1), Rectf(50, 50, 100, 100));
    GUITexture& twin = Element(Vector3f(0, 0, 2), Vector3f(0, 0, 1), Rectf(50, 50, 100, 100));
    // With z 9 this element would win at every point it covers, but hit tests leave out layer 2.
    GUITexture& ignored = Element(Vector3f(0, 0, 9), Vector3f(0, 0, 1), Rectf(0, 0, 500, 500), 2);
    (void)ignored;
    // HitTest reads the registry without applying queued changes, so new elements can be hit only
    // after a render.
    m_Layer->Render();
    EXPECT_EQ(m_Layer->HitTest(10, 10), &low);
    // Equal depth: the lower instance identifier stays.
    GUIElement* expected = high.GetInstanceID() < twin.GetInstanceID() ? static_cast<GUIElement*>(&high) : &twin;
    EXPECT_EQ(m_Layer->HitTest(60, 60), expected);
    // Left and bottom edges inside, right and top outside.
    EXPECT_EQ(m_Layer->HitTest(0, 0), &low);
    // The upper pair ends at 50 + 100 = 150 and the low element at 100, so nothing is left under
    // this point.
    EXPECT_EQ(m_Layer->HitTest(150, 60), nullptr);
    EXPECT_EQ(m_Layer->HitTest(60, 150), nullptr);
    // Outside the viewport.
    EXPECT_EQ(m_Layer->HitTest(-1, 10), nullptr);

    // A disabled element stays hit until the next render applies its removal.
    low.SetEnabled(false);
    EXPECT_EQ(m_Layer->HitTest(10, 10), &low);
    m_Layer->Render();
    EXPECT_EQ(m_Layer->HitTest(10, 10), nullptr);
}
} // namespace
