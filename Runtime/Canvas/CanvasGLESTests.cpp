// An overlay canvas drawn on the OpenGL ES device (Mesa, headless) and read back: two textured
// images, the later one over the earlier where they overlap, and a label whose quads come from
// the UI text generator, its glyphs inked inside the label's box.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Canvas/CanvasTestSupport.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"
#include "Runtime/Text/FontTestSupport.h"
#include "Runtime/Text/TextGenerator.h"

namespace
{
// Draws one overlay canvas into a 256 by 128 headless surface and checks the pixels that come
// back. The test makes the device, a white fallback texture and the two UI shaders, then a canvas
// root with three child renderers. It calls the canvas manager's rect update and overlay drawing
// itself, in the place of the player loop. The screen size and window rect must be set before
// those two calls, since the projection and the viewport are taken from them. Shared globals are
// changed on the way, so the end of the test puts back the screen size callback and empties the
// script mapper slot.
constexpr int kWidth = 256, kHeight = 128;
// Kept at file scope because the texture provider is a plain function pointer and cannot capture a
// local.
TextureID s_White = 0;
TextureID WhiteTexture(int) { return s_White; }

// One colour in all 16 texels gives the same sample wherever a quad is read. The caller owns the
// texture and deletes it.
Texture2D* SolidTexture(ColorRGBA32 color)
{
    Texture2D* texture = CreateTexture2D(kDefaultAwake);
    texture->InitTexture(4, 4, kTexFormatRGBA32);
    std::vector<ColorRGBA32> pixels(16, color);
    texture->SetPixels32(0, pixels.data(), 16);
    texture->Apply(false, false);
    return texture;
}

struct Pixel
{
    uint8_t r, g, b, a;
};

TEST(CanvasGLESTest, OverlayCanvasDrawsImagesAndGlyphsInOrderAndPlace)
{
    GLESTestDevice gles(kWidth, kHeight);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    GfxDeviceGLES& device = gles.Device();
    const uint8_t white[4] = {255, 255, 255, 255};
    // The id is filled in before the providers are installed, because they hand out whatever it
    // holds.
    s_White = device.CreateTextureID();
    device.UploadTexture2D(s_White, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, 0);
    SetDefaultTextureIDProvider(&WhiteTexture);
    SetDefaultTextureProvider(&WhiteTexture);

    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    Shader* imageShader = Shader::CreateFromText(FindBuiltinShaderText("UI/UI-Default.shader"));
    Shader* textShader = Shader::CreateFromText(FindBuiltinShaderText("UI/UI-DefaultFont.shader"));
    ASSERT_TRUE(imageShader->IsSupported() && textShader->IsSupported());
    Velto::Material* imageMaterial = Velto::Material::CreateMaterial(imageShader, 0);
    Velto::Material* textMaterial = Velto::Material::CreateMaterial(textShader, 0);
    Texture2D* red = SolidTexture(ColorRGBA32(255, 0, 0, 255));
    Texture2D* green = SolidTexture(ColorRGBA32(0, 255, 0, 255));
    TextRenderingPrivate::Font* font = FontTest::MakeDynamicFont(24);
    font->Awake(kDefaultAwake);

    // Saved so that the last steps can hand the callback back as it was.
    auto* previousScreen = GetPlayerLoopServices().getScreenSize;
    CanvasTest::g_ScreenWidth = kWidth;
    CanvasTest::g_ScreenHeight = kHeight;
    GetPlayerLoopServices().getScreenSize = &CanvasTest::TestScreenSize;
    // RenderOverlays takes its viewport from this rect, while the projection uses the screen size
    // callback. Both are 256 by 128, so one canvas unit covers one pixel.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kWidth, kHeight));

    GameObject& root = CreateGameObjectWithComponents("Canvas", "RectTransform", nullptr);
    // The root stays inactive until the mode is set, so the canvas is already an overlay when it
    // becomes active.
    root.SetActive(false);
    auto* canvas = static_cast<UI::Canvas*>(GameObject::AddComponentByClassID(root, UI::Canvas::kClassID, nullptr));
    canvas->SetRenderMode(UI::kRenderModeOverlay);
    root.SetActive(true);
    // The position is set after parenting, so it is relative to the canvas root. The order of the
    // calls below is the order the elements are expected to draw in.
    auto addElement = [&](const char* name, const std::vector<UIVertex>& vertices, Velto::Material* material,
                          Texture* texture, Vector3f position) {
        GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", "CanvasRenderer", nullptr);
        go.GetTransform().SetParent(&root.GetTransform());
        go.GetTransform().SetLocalPosition(position);
        auto* r = static_cast<UI::CanvasRenderer*>(go.FindComponentDerivedFrom(UI::CanvasRenderer::kClassID));
        r->SetMaterial(material, texture);
        r->SetVertices(vertices.data(), int(vertices.size()));
    };
    // Canvas space has its origin at the screen's centre (128, 64).
    addElement("Red", CanvasTest::Quad(-100, -40, 60, 60), imageMaterial, red, Vector3f(0, 0, 0));
    // Red spans screen x 28-88 and green 68-128, both over y 24-84, so they overlap at x 68-88.
    addElement("Green", CanvasTest::Quad(-60, -40, 60, 60), imageMaterial, green, Vector3f(0, 0, 0));
    TextGenerator generator;
    TextGenerationParams params;
    params.anchor = 4;
    params.extents = Vector2f(80.0f, 40.0f);
    TextGeneratorOps::Populate(generator, "Hi", font, ColorRGBA32(255, 255, 255, 255), params);
    ASSERT_TRUE(generator.hasGenerated);
    // Only the first vertexCount vertices are copied, whatever the length of the generator's own
    // container.
    std::vector<UIVertex> glyphs(generator.vertices.begin(), generator.vertices.begin() + generator.vertexCount);
    Texture* glyphTexture = font->GetTextureReference();
    ASSERT_NE(nullptr, glyphTexture);
    // The label's centre lands at screen (128 + 70, 64), and half of the 80 by 40 extents on each
    // side gives the box checked below.
    addElement("Label", glyphs, textMaterial, glyphTexture, Vector3f(70, 0, 0));

    // Early in the frame the root is sized and placed on the screen.
    UI::GetCanvasManager().UpdateCanvasRects();
    const float black[4] = {0, 0, 0, 1};
    gles->BeginFrame();
    gles->SetViewport({0, 0, kWidth, kHeight});
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    UI::GetCanvasManager().RenderOverlays();
    const std::vector<uint8_t> bytes = gles.ReadPixels(0, 0, kWidth, kHeight);
    gles->EndFrame();
    // Rows are packed at four bytes a pixel: (40, 50) starts at byte (50 * 256 + 40) * 4 = 51360.
    auto at = [&](int x, int y) {
        const uint8_t* p = &bytes[(size_t(y) * kWidth + size_t(x)) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    };

    const Pixel redOnly = at(40, 50), overlap = at(80, 50), greenOnly = at(120, 50), outside = at(10, 10);
    EXPECT_TRUE(redOnly.r > 200 && redOnly.g < 50) << int(redOnly.r) << "," << int(redOnly.g);
    EXPECT_TRUE(overlap.g > 200 && overlap.r < 50) << "the later image is on top";
    EXPECT_TRUE(greenOnly.g > 200 && greenOnly.r < 50);
    EXPECT_TRUE(outside.r < 20 && outside.g < 20 && outside.b < 20);
    // Glyph ink: white, inside the label's box (screen x 158-238, y 44-84) give or take bearings.
    int inside = 0, stray = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const Pixel p = at(x, y);
            // The red and green images each leave two channels near zero, so they fail this test
            // and only glyph ink is counted. Faint glyph edges are passed over too.
            if (p.r < 128 || p.g < 128 || p.b < 128)
                continue;
            // The box widened by four pixels on each side: 158 - 4 = 154 and 238 + 4 = 242 across,
            // 40 and 88 in height.
            const bool in = x >= 154 && x <= 242 && y >= 40 && y <= 88;
            (in ? inside : stray) += 1;
        }
    EXPECT_GT(inside, 40) << "the label's glyphs";
    EXPECT_EQ(0, stray);

    GetPlayerLoopServices().getScreenSize = previousScreen;
    // The canvas goes first, since its renderers were given the materials and textures deleted
    // after it. Materials likewise go before the shaders they were made from.
    DestroyObjectChecked(&root, 0);
    FontTest::DeleteFont(font);
    for (Object* o : std::initializer_list<Object*>{red, green, imageMaterial, textMaterial, imageShader, textShader})
        DeleteObject(o);
    // The slot is emptied before the mapper is deleted, so it never points at a dead object.
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    DeleteObject(mapper);
    device.DeleteTexture(s_White);
}
} // namespace
