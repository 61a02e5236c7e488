// Tests of the GUI's built-in drawing assets: the clip texture's ring and settings, its global
// publication, and the materials kept once made.
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUITestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
class GUIResourcesTest : public GUIDeviceFixture
{
protected:
    // The cached assets go first, while the base fixture's setup still stands, and the next test
    // makes its own.
    void TearDown() override
    {
        CleanupGUIResources();
        GUIDeviceFixture::TearDown();
    }
};

TEST_F(GUIResourcesTest, ClipTextureIsOpaqueInsideATransparentRing)
{
    Texture2D* clip = EnsureGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    // The second call must find the cached texture instead of making another.
    EXPECT_EQ(EnsureGUIClipTexture(), clip);
    EXPECT_EQ(clip->GetName(), std::string("VeltoGUIClip"));
    EXPECT_EQ(clip->GetHideFlags(), 61);
    EXPECT_EQ(clip->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(clip->GetDataWidth(), 16);
    EXPECT_FALSE(clip->HasMipMap());
    EXPECT_EQ(clip->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(clip->GetSettings().m_WrapMode, 1);
    const uint8_t* texels = clip->GetTextureData()->GetData();
    struct Texel
    {
        // One texel on each side of the ring, then two opposite corners of the opaque area, where
        // an off-by-one in the ring's width would show.
        int x, y, alpha;
    } cases[] = {{0, 5, 0}, {15, 5, 0}, {5, 0, 0}, {5, 15, 0}, {1, 1, 255}, {14, 14, 255}};
    for (const Texel& t : cases)
        EXPECT_EQ(texels[t.y * 16 + t.x], t.alpha) << t.x << "," << t.y;

    const Prismor::PropertySheet* global = GetGlobalShaderState().globalProperties;
    ASSERT_NE(global, nullptr);
    // Checks that the name is present in the global sheet, not which texture it holds.
    EXPECT_NE(global->GetTexEnvs().find(FastPropertyName("_GUIClipTexture")), global->GetTexEnvs().end());
}

TEST_F(GUIResourcesTest, MaterialsAreMadeOnceFromTheirShaders)
{
    Velto::Material* clip = GetGUIClipMaterial();
    ASSERT_NE(clip, nullptr);
    // The same pointer shows that the slot was reused.
    EXPECT_EQ(GetGUIClipMaterial(), clip);
    EXPECT_EQ(clip->GetShader()->GetName(), std::string("Hidden/Internal-GUITextureClip"));
    // Each getter has a slot of its own, so the text material must differ from the clip material.
    EXPECT_NE(GetGUIClipTextMaterial(), clip);
    EXPECT_EQ(GetGUIBlitMaterial()->GetHideFlags(), 61);
}
} // namespace
