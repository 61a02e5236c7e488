// A sliced image in a horizontal layout group on an overlay canvas, laid out and rebuilt by the
// canvas update, drawn on the OpenGL ES device (Mesa, headless) and read back.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasTestSupport.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"
#include "UI/Core/Image.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
// The GL surface, the canvas screen, the window rect, the viewport and the read back share this
// size, so one canvas unit is one pixel in the checks below.
constexpr int kWidth = 256, kHeight = 128;
// Kept at file level because the providers are registered as plain function pointers, which cannot
// carry the id with them.
TextureID s_White = 0;
TextureID WhiteTexture(int) { return s_White; }

struct ImageGLESTest : UITesting::UITest {};

TEST_F(ImageGLESTest, SlicedImageInALayoutGroupDrawsAndReadsBack)
{
    // Declared first, so it is destroyed after the other locals. The GPU objects made below still
    // have to be released by hand before the end of the test.
    GLESTestDevice gles(kWidth, kHeight);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    GfxDeviceGLES& device = gles.Device();
    const uint8_t white[4] = {255, 255, 255, 255};
    s_White = device.CreateTextureID();
    device.UploadTexture2D(s_White, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, 0);
    SetDefaultTextureIDProvider(&WhiteTexture);
    SetDefaultTextureProvider(&WhiteTexture);
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    // The mapper goes into its slot before the shader and material are made, and leaves the slot
    // before it is deleted at the end.
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("UI/UI-Default.shader"));
    ASSERT_TRUE(shader->IsSupported());
    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);

    // A red 8 x 8 sprite with a 2-pixel border.
    Texture2D* texture = CreateTexture2D(kDefaultAwake);
    texture->InitTexture(8, 8, kTexFormatRGBA32);
    // 8 x 8 gives 64 pixels, the count SetPixels32 is told to read from this vector.
    std::vector<ColorRGBA32> pixels(64, ColorRGBA32(255, 0, 0, 255));
    texture->SetPixels32(0, pixels.data(), 64);
    texture->Apply(false, false);
    ::Sprite* sprite = ::Object::Produce<::Sprite>();
    sprite->Reset();
    sprite->SetRect(Rectf(0, 0, 8, 8));
    sprite->SetBorder(Vector4f(2, 2, 2, 2));
    sprite->SetPixelsToUnits(100);
    // The render data is filled in by hand: the texture, and the part of it the sprite shows, here
    // all 8 x 8 pixels.
    sprite->GetRenderData().texture = texture;
    sprite->GetRenderData().textureRect = Rectf(0, 0, 8, 8);

    // The hook is shared by the whole process. The old one is kept so that the end of the test can
    // put it back for the tests that follow.
    auto* previousScreen = GetPlayerLoopServices().getScreenSize;
    CanvasTest::g_ScreenWidth = kWidth;
    CanvasTest::g_ScreenHeight = kHeight;
    GetPlayerLoopServices().getScreenSize = &CanvasTest::TestScreenSize;
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kWidth, kHeight));

    ::GameObject& root = CreateGameObjectWithComponents("Canvas", "RectTransform", nullptr);
    // The object is inactive while the canvas is added and set up, so the canvas first becomes
    // active with the overlay mode already chosen.
    root.SetActive(false);
    auto* canvas = static_cast<::UI::Canvas*>(::GameObject::AddComponentByClassID(root, ::UI::Canvas::kClassID, nullptr));
    canvas->SetRenderMode(::UI::kRenderModeOverlay);
    root.SetActive(true);
    Ref<VeltoEngine::GameObject> canvasObject = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&root));

    // Canvas space has its origin at the screen's centre: the 200 x 80 row covers x 28-228, y 24-104.
    Ref<VeltoEngine::GameObject> row = MakeUIObject("Row");
    row->get_transform()->SetParent(canvasObject->get_transform(), false);
    // Centred on a 256 x 128 screen, the row leaves (256 - 200) / 2 = 28 pixels at each side and
    // (128 - 80) / 2 = 24 above and below.
    VeltoEngine::UI::AsRectTransform(row->get_transform().Get())->set_sizeDelta(VeltoEngine::Vector2(200, 80));
    row->AddComponent<VeltoEngine::UI::HorizontalLayoutGroup>();
    Ref<VeltoEngine::GameObject> imageObject = MakeUIObject("Image", "CanvasRenderer");
    imageObject->get_transform()->SetParent(row->get_transform(), false);
    Ref<VeltoEngine::UI::Image> image = imageObject->AddComponent<VeltoEngine::UI::Image>();
    image->set_sprite(VeltoEngine::CastObject<VeltoEngine::Sprite>(Ref<ManagedObject>(GetScriptingObject(sprite))));
    image->set_type(VeltoEngine::UI::Image::Type::Sliced);
    image->set_material(VeltoEngine::CastObject<VeltoEngine::Material>(Ref<ManagedObject>(GetScriptingObject(material))));

    // Runs the pending layout and graphic rebuilds. Nothing in the test sets the image's size, so
    // the width of 200 checked next has to come from the group.
    VeltoEngine::Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(200, image->get_rectTransform()->get_rect().get_width()) << "the group stretched the image";

    ::UI::GetCanvasManager().UpdateCanvasRects();
    const float black[4] = {0, 0, 0, 1};
    gles->BeginFrame();
    gles->SetViewport({0, 0, kWidth, kHeight});
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    ::UI::GetCanvasManager().RenderOverlays();
    // The pixels are read before EndFrame, while the frame just drawn is still the current one.
    const std::vector<uint8_t> bytes = gles.ReadPixels(0, 0, kWidth, kHeight);
    gles->EndFrame();
    auto red = [&](int x, int y) {
        // Four bytes a pixel, row after row: (128, 64) starts at byte (64 * 256 + 128) * 4 =
        // 66048.
        const uint8_t* p = &bytes[(size_t(y) * kWidth + size_t(x)) * 4];
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    };
    auto dark = [&](int x, int y) {
        const uint8_t* p = &bytes[(size_t(y) * kWidth + size_t(x)) * 4];
        return p[0] < 20 && p[1] < 20 && p[2] < 20;
    };
    EXPECT_TRUE(red(128, 64)) << "the centre";
    // Both points lie 4 pixels inside the row's edges: 28 + 4 and 24 + 4 at one corner, 228 - 4
    // and 104 - 4 at the opposite one.
    EXPECT_TRUE(red(32, 28) && red(224, 100)) << "the corners of the sliced frame";
    // These points miss the row by 18 pixels on the left, 17 on the right and 14 below y 24, so
    // they show the clear colour.
    EXPECT_TRUE(dark(10, 64) && dark(245, 64) && dark(128, 10)) << "outside the row";

    GetPlayerLoopServices().getScreenSize = previousScreen;
    // The canvas's batches live on this device: the canvas goes before it.
    DestroyObjectWithRules(&root, true);
    // Users go before what they use: the sprite before its texture, the material before its
    // shader.
    for (::Object* o : std::initializer_list<::Object*>{sprite, texture, material, shader})
        DeleteObject(o);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    DeleteObject(mapper);
    device.DeleteTexture(s_White);
}
} // namespace

namespace
{
// Images under nested masks render with shared stencil copies of their material.
TEST_F(ImageGLESTest, NestedMasksShareStencilCopies)
{
    // Nothing is drawn or read back in this test, so a tiny surface is enough.
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    InitShaderRuntime();
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("UI/UI-Default.shader"));
    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
    Ref<VeltoEngine::Material> base =
        VeltoEngine::CastObject<VeltoEngine::Material>(Ref<ManagedObject>(GetScriptingObject(material)));
    {
        // The references to the canvas, the images and the stencil copy end with this block,
        // before the native material and shader are deleted.
        Ref<VeltoEngine::GameObject> canvas = MakeUIObject("Canvas", "Canvas");
        Ref<VeltoEngine::Transform> parent = canvas->get_transform();
        // Each level becomes the parent of the next, so the second mask sits under the first and
        // the images made later have two masks above them.
        for (int i = 0; i < 2; ++i)
        {
            Ref<VeltoEngine::GameObject> level = MakeUIObject("Mask", "CanvasRenderer");
            level->get_transform()->SetParent(parent, false);
            level->AddComponent<VeltoEngine::UI::Image>();
            level->AddComponent<VeltoEngine::UI::Mask>();
            parent = level->get_transform();
        }
        Ref<VeltoEngine::UI::Image> images[2];
        for (auto& image : images)
        {
            Ref<VeltoEngine::GameObject> go = MakeUIObject("Inside", "CanvasRenderer");
            go->get_transform()->SetParent(parent, false);
            image = go->AddComponent<VeltoEngine::UI::Image>();
            image->set_material(base);
        }
        // The first request makes the copy. Two enabled masks give depth 2, hence stencil id (1 <<
        // 2) - 1 = 3.
        Ref<VeltoEngine::Material> copy = images[0]->get_material();
        ASSERT_NE(base.Get(), copy.Get());
        // This line does more than compare: the second image's get_material finds the entry for
        // the same base and id and raises its count to the 2 expected next.
        EXPECT_EQ(copy.Get(), images[1]->get_material().Get());
        EXPECT_EQ(2, VeltoEngine::UI::StencilMaterial::CountOf(copy));
        auto* native = static_cast<Velto::Material*>(copy->m_CachedPtr);
        // The two threes have different sources. This one is the id worked out from the depth; the
        // comparison value is a constant that StencilMaterial::Add writes at any depth.
        EXPECT_EQ(3.0f, native->GetFloat(FastPropertyName("_Stencil")));
        EXPECT_EQ(3.0f, native->GetFloat(FastPropertyName("_StencilComp")));
        // Disabling an image runs ClearMaskMaterial, which gives back the one count that image
        // held.
        images[0]->set_enabled(false);
        EXPECT_EQ(1, VeltoEngine::UI::StencilMaterial::CountOf(copy)) << "the copy lives while one image holds it";
        images[1]->set_enabled(false);
        // The last release destroys the copy and drops its entry. CountOf compares references
        // only, so it can still be asked about the destroyed copy and answers 0.
        EXPECT_EQ(0, VeltoEngine::UI::StencilMaterial::CountOf(copy));
        DestroyObjectWithRules(static_cast<::GameObject*>(canvas->m_CachedPtr), true);
    }
    DeleteObject(material);
    DeleteObject(shader);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    DeleteObject(mapper);
}
} // namespace
