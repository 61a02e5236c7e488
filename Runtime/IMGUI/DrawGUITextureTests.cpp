// Tests of the GUI's textured quad: the plain quad, the nine-slice grid with fixed borders, the
// padded-texture scale and the null texture.
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/IMGUI/GUITestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
using DrawGUITextureTest = GUIDeviceFixture;

TEST_F(DrawGUITextureTest, PlainQuadSnapsEdgesAndFlipsVUpwards)
{
    Texture2D& t = MakeTexture(64, 64);
    DrawGUITexture(Rectf(10.4f, 20.6f, 100.2f, 50.0f), &t, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0,
                   Color32(1, 2, 3, 4), nullptr);
    const std::vector<GUIVertex> v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    // (x0, y1) carries (sx, sy): the bottom edge in y-down pixels takes the source's bottom.
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[0].y, 71.0f);
    EXPECT_EQ(v[1].x, 111.0f);
    EXPECT_EQ(v[2].y, 21.0f);
    EXPECT_EQ(v[0].u, 0.25f);
    EXPECT_EQ(v[0].v, 0.5f);
    EXPECT_EQ(v[3].u, 0.75f);
    EXPECT_EQ(v[3].v, 0.75f);
    EXPECT_EQ(v[2].color, Color32(1, 2, 3, 4));
    EXPECT_EQ(v[3].z, 0.0f);
    EXPECT_EQ(m_Device.GetRecordingVBO()->indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(ChunksDrawn(), 1);
}

TEST_F(DrawGUITextureTest, BordersKeepTheirPixelsAndTexels)
{
    Texture2D& t = MakeTexture(40, 20);
    DrawGUITexture(Rectf(0, 0, 100, 40), &t, 10, 10, 10, 10, Color32(255, 255, 255, 255), nullptr);
    const std::vector<GUIVertex> v = Vertices();
    ASSERT_EQ(v.size(), 16u);
    ASSERT_EQ(m_Device.GetRecordingVBO()->indices.size(), 54u);
    // Row 0 is the bottom edge (y1 = 40), row 3 the top (y0 = 0); corner cells stay 10 x 10.
    const float xs[4] = {0, 10, 90, 100}, ys[4] = {40, 30, 10, 0};
    const float us[4] = {0, 0.25f, 0.75f, 1}, vs[4] = {0, 0.5f, 0.5f, 1};
    for (int n = 0; n < 16; ++n)
    {
        EXPECT_EQ(v[n].x, xs[n % 4]) << n;
        EXPECT_EQ(v[n].y, ys[n / 4]) << n;
        EXPECT_FLOAT_EQ(v[n].u, us[n % 4]) << n;
        EXPECT_FLOAT_EQ(v[n].v, vs[n / 4]) << n;
    }
    const std::vector<uint16_t>& idx = m_Device.GetRecordingVBO()->indices;
    // The last cell (lower-left vertex 10) and the first.
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ(std::vector<uint16_t>(idx.end() - 6, idx.end()), (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
}

TEST_F(DrawGUITextureTest, NullTextureLogsAndDrawsNothing)
{
    TestConsoleCapture capture;
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, Color32(255, 255, 255, 255), nullptr);
    EXPECT_TRUE(capture.Contains("DrawGUITexture: texture is null"));
    EXPECT_EQ(ChunksDrawn(), 0);
}

TEST_F(DrawGUITextureTest, GivenMaterialGetsTheTextureAndItsScale)
{
    Texture2D& t = MakeTexture(16, 16);
    t.SetUVScale(0.5f, 2.0f);
    Velto::Material* own = Velto::Material::CreateMaterial(GetGUITextureShader(), 0);
    m_Assets.push_back(own->GetInstanceID());
    DrawGUITexture(Rectf(0, 0, 10, 10), &t, Color32(255, 255, 255, 255), own);
    const FastPropertyName mainTex("_MainTex");
    EXPECT_EQ(own->GetTexture(mainTex), t.GetInstanceID());
    EXPECT_EQ(own->GetTextureScale(mainTex), Vector2f(0.5f, 2.0f));
}
} // namespace
