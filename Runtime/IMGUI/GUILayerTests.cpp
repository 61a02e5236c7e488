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
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        GetGUIElementRegistry().Clear();
        CameraRegistry::Destroy();
        GUIDeviceFixture::TearDown();
    }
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

TEST_F(GUILayerTest, BorderedElementKeepsCornerCellsAndClampsItsTint)
{
    Texture2D& tex = MakeTexture(40, 40);
    GUITexture& t = Element(Vector3f(0, 0, 0), Vector3f(0, 0, 1), Rectf(0, 0, 100, 40));
    t.SetBorders(10, 10, 10, 10);
    t.SetTexture(&tex);
    t.SetColor(ColorRGBA(1, 2, 0.5f, 1));
    m_Layer->Render();
    const std::vector<GUIVertex> v = Vertices();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(m_Device.GetRecordingVBO()->indices.size(), 54u);
    const float xs[4] = {0, 10, 90, 100}, ys[4] = {0, 10, 30, 40}, uv[4] = {0, 0.25f, 0.75f, 1};
    for (int n = 0; n < 16; ++n)
    {
        EXPECT_EQ(v[n].x, xs[n % 4]) << n;
        EXPECT_EQ(v[n].y, ys[n / 4]) << n;
        EXPECT_FLOAT_EQ(v[n].u, uv[n % 4]) << n;
        EXPECT_FLOAT_EQ(v[n].v, uv[n / 4]) << n;
    }
    EXPECT_EQ(v[0].color, Color32(255, 255, 128, 255));
}

TEST_F(GUILayerTest, ADestroyedElementsMaterialGoesBeforeItsMemoryGoes)
{
    Texture2D& tex = MakeTexture(8, 8);
    GUITexture& t = Element(Vector3f(0, 0, 0), Vector3f(0, 0, 1), Rectf(0, 0, 8, 8));
    t.SetTexture(&tex);
    ASSERT_NE(t.GetMaterial(), nullptr);
    const int32_t material = t.GetMaterial()->GetInstanceID();
    // The clean-up runs where the object is destroyed; the memory may be freed on another thread.
    t.CleanupOnDestroy();
    EXPECT_EQ(t.GetMaterial(), nullptr);
    EXPECT_EQ(FindObjectFromInstanceIDThreadSafe(material), nullptr);
}

TEST_F(GUILayerTest, DeeperElementsDrawLastAndTheMaskDecides)
{
    Texture2D& tex = MakeTexture(8, 8);
    GUITexture& front = Element(Vector3f(0, 0, 5), Vector3f(0, 0, 1), Rectf(0, 0, 7, 7));
    GUITexture& back = Element(Vector3f(0, 0, 1), Vector3f(0, 0, 1), Rectf(0, 0, 3, 3));
    front.SetTexture(&tex);
    back.SetTexture(&tex);
    m_Layer->Render();
    EXPECT_EQ(ChunksDrawn(), 2);
    EXPECT_EQ(Vertices()[15].x, 7.0f);

    // The element on a layer the camera leaves out is not drawn; layer 2 is drawn when seen.
    front.GetGameObject().SetLayer(3);
    back.GetGameObject().SetLayer(2);
    m_Camera->SetCullingMask(~(1u << 3));
    m_Layer->Render();
    EXPECT_EQ(ChunksDrawn(), 3);
    EXPECT_EQ(Vertices()[15].x, 3.0f);
}

TEST_F(GUILayerTest, HitTestFindsTheTopElement)
{
    GUITexture& low = Element(Vector3f(0, 0, 1), Vector3f(0, 0, 1), Rectf(0, 0, 100, 100));
    GUITexture& high = Element(Vector3f(0, 0, 2), Vector3f(0, 0, 1), Rectf(50, 50, 100, 100));
    GUITexture& twin = Element(Vector3f(0, 0, 2), Vector3f(0, 0, 1), Rectf(50, 50, 100, 100));
    GUITexture& ignored = Element(Vector3f(0, 0, 9), Vector3f(0, 0, 1), Rectf(0, 0, 500, 500), 2);
    (void)ignored;
    m_Layer->Render();
    EXPECT_EQ(m_Layer->HitTest(10, 10), &low);
    // Equal depth: the lower instance identifier stays.
    GUIElement* expected = high.GetInstanceID() < twin.GetInstanceID() ? static_cast<GUIElement*>(&high) : &twin;
    EXPECT_EQ(m_Layer->HitTest(60, 60), expected);
    // Left and bottom edges inside, right and top outside.
    EXPECT_EQ(m_Layer->HitTest(0, 0), &low);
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
