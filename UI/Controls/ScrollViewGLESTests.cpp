// A scroll view of 50 text rows on an overlay canvas, drawn on the OpenGL ES device (Mesa,
// headless) and read back; a scripted touch drags it through the event system, the touch module
// and the graphic raycaster, and the rows read back moved.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/ScriptedTouches.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasTestSupport.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"
#include "Runtime/Text/TextTestSupport.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/GraphicRaycaster.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
// Sets up a small OpenGL ES screen, builds a canvas with a tall column of coloured text rows, and
// compares pixels before and after a scripted drag. The screen is 128 pixels square and the column
// 50 * 20 = 1000 units tall, so 872 units can be scrolled. Touches written to a shared list reach
// the scroll rect through system updates, and drawRows turns each frame back into row numbers.
// Global services and providers are swapped for the run, and objects are destroyed before the
// device resources they draw with.
constexpr int kSize = 128, kRows = 50, kRowHeight = 20;
// Kept at file scope because the provider below is passed as a plain function and has no other way
// to reach it.
TextureID s_White = 0;
TextureID WhiteTexture(int) { return s_White; }
// A reference to the list behind the scripted touch services, so assigning to it changes what the
// next system update reads.
std::vector<BindingTouch>& g_Touches = ScriptedTouches();

// Row i is drawn in red 20 * (i % 12), so a pixel's red names the row under it.
int RowOfRed(uint8_t red) { return (red + 10) / 20; }

struct ScrollViewGLESTest : UITesting::UITest {};

TEST_F(ScrollViewGLESTest, FiftyTextRowsDrawAndADragMovesThem)
{
    GLESTestDevice gles(kSize, kSize);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    GfxDeviceGLES& device = gles.Device();
    // A single white texel leaves the colour it is multiplied with unchanged, so the default
    // texture does not disturb the reds that identify the rows.
    const uint8_t white[4] = {255, 255, 255, 255};
    s_White = device.CreateTextureID();
    device.UploadTexture2D(s_White, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, 0);
    SetDefaultTextureIDProvider(&WhiteTexture);
    SetDefaultTextureProvider(&WhiteTexture);
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("UI/UI-Default.shader"));
    ASSERT_TRUE(shader->IsSupported());
    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
    Ref<VeltoEngine::Material> scriptMaterial =
        VeltoEngine::CastObject<VeltoEngine::Material>(Ref<ManagedObject>(GetScriptingObject(material)));
    TextRenderingPrivate::Font* font = ::TextTest::MakeBoxFont();
    Ref<VeltoEngine::Font> scriptFont = VeltoEngine::CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(font)));

    // Kept so that the end of the test can put the former screen size function back.
    auto* previousScreen = GetPlayerLoopServices().getScreenSize;
    CanvasTest::g_ScreenWidth = kSize;
    CanvasTest::g_ScreenHeight = kSize;
    GetPlayerLoopServices().getScreenSize = &CanvasTest::TestScreenSize;
    // The window rect, the player loop and the script services must agree on 128 x 128, so that
    // touch positions, canvas units and pixels read back are the same.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
    // A copy of the whole table, taken before the reference below is used to change it; the copy
    // is written back at the end.
    const BindingServices savedServices = GetBindingServices();
    BindingServices& services = GetBindingServices();
    services.getScreenWidth = [] { return kSize; };
    services.getScreenHeight = [] { return kSize; };
    InstallScriptedTouches(services);

    ::GameObject& root = CreateGameObjectWithComponents("Canvas", "RectTransform", nullptr);
    // The object stays inactive while the canvas is added and set to overlay, so the canvas first
    // becomes active with its final render mode.
    root.SetActive(false);
    auto* canvas = static_cast<::UI::Canvas*>(::GameObject::AddComponentByClassID(root, ::UI::Canvas::kClassID, nullptr));
    canvas->SetRenderMode(::UI::kRenderModeOverlay);
    root.SetActive(true);
    Ref<VeltoEngine::GameObject> canvasObject = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&root));
    // Lets the event system find the rows under the finger; without a raycaster the touch would
    // hit nothing.
    canvasObject->AddComponent<VeltoEngine::UI::GraphicRaycaster>();

    {
        using namespace VeltoEngine;
        using namespace VeltoEngine::UI;
        // The view fills the screen; the content is a column of rows hanging from its top.
        Ref<VeltoEngine::GameObject> view = MakeUIObject("View");
        view->get_transform()->SetParent(canvasObject->get_transform(), false);
        Ref<VeltoEngine::RectTransform> viewRect = AsRectTransform(view->get_transform().Get());
        // Anchors on opposite corners with a zero sizeDelta make the view exactly as large as the
        // canvas.
        viewRect->set_anchorMin(Vector2(0, 0));
        viewRect->set_anchorMax(Vector2(1, 1));
        viewRect->set_sizeDelta(Vector2(0, 0));
        Ref<ScrollRect> scroll = view->AddComponent<ScrollRect>();
        scroll->set_horizontal(false);
        // Without inertia the content stays where the finger leaves it, so the exact check for 60
        // units holds.
        scroll->set_inertia(false);
        Ref<VeltoEngine::GameObject> content = MakeUIObject("Content");
        content->get_transform()->SetParent(view->get_transform(), false);
        Ref<VeltoEngine::RectTransform> contentRect = AsRectTransform(content->get_transform().Get());
        // Anchors and pivot at the top centre make the anchored y the distance scrolled: 0 shows
        // row 0 at the top, and 60 hides three rows.
        contentRect->set_anchorMin(Vector2(0.5f, 1));
        contentRect->set_anchorMax(Vector2(0.5f, 1));
        contentRect->set_pivot(Vector2(0.5f, 1));
        contentRect->set_sizeDelta(Vector2(kSize, kRows * kRowHeight));
        scroll->set_content(contentRect);
        for (int i = 0; i < kRows; ++i)
        {
            Ref<VeltoEngine::GameObject> row = MakeUIObject("Row", "CanvasRenderer");
            row->get_transform()->SetParent(content->get_transform(), false);
            Ref<VeltoEngine::RectTransform> rowRect = AsRectTransform(row->get_transform().Get());
            rowRect->set_anchorMin(Vector2(0, 1));
            rowRect->set_anchorMax(Vector2(1, 1));
            rowRect->set_pivot(Vector2(0.5f, 1));
            rowRect->set_sizeDelta(Vector2(0, kRowHeight));
            // Row i hangs 20 * i below the content's top, so row 3 starts at -60.
            rowRect->set_anchoredPosition(Vector2(0, -float(i * kRowHeight)));
            Ref<Text> text = row->AddComponent<Text>();
            text->set_font(scriptFont);
            text->set_fontSize(20);
            text->set_material(scriptMaterial);
            // Full green without blue marks a pixel as text, which leaves red free to carry the
            // row number.
            text->set_color(Color(float(20 * (i % 12)) / 255.0f, 1, 0, 1));
            // Twelve glyphs cover the sampled column at x 20 but end short of the right edge,
            // where drawRows expects a dark pixel.
            text->set_text(ManagedStringNew("############"));
        }
        Ref<EventSystems::EventSystem> system = MakeUIObject("EventSystem")->AddComponent<EventSystems::EventSystem>();
        system->get_gameObject()->AddComponent<EventSystems::TouchInputModule>();

        // Draws a frame and gives the row read at each row slot from the top.
        auto drawRows = [&]() {
            // Pending text and layout changes are brought up to date before the canvases are
            // drawn, so the frame shows the current scroll position.
            VeltoEngine::Canvas::SendWillRenderCanvases();
            ::UI::GetCanvasManager().UpdateCanvasRects();
            const float black[4] = {0, 0, 0, 1};
            gles->BeginFrame();
            gles->SetViewport({0, 0, kSize, kSize});
            gles->Clear(kGfxClearAll, black, 1.0f, 0);
            ::UI::GetCanvasManager().RenderOverlays();
            // The pixels are read before EndFrame, while the frame just drawn is still current.
            const std::vector<uint8_t> bytes = gles.ReadPixels(0, 0, kSize, kSize);
            gles->EndFrame();
            std::vector<int> rows;
            // 128 / 20 gives six full slots; the 8 pixels left over at the bottom show part of a
            // seventh row and are not sampled.
            for (int slot = 0; slot < kSize / kRowHeight; ++slot)
            {
                // The middle of the slot, counted from the bottom line up: slot 0 is sampled at y
                // 118 and slot 5 at y 18.
                const int y = kSize - kRowHeight * slot - kRowHeight / 2;
                const uint8_t* p = &bytes[(size_t(y) * kSize + 20) * 4];
                // A pixel that is not bright green with little blue, such as the black background,
                // gives -1 instead of a row.
                rows.push_back(p[1] > 200 && p[2] < 50 ? RowOfRed(p[0]) : -1);
            }
            const uint8_t* gap = &bytes[(size_t(kSize / 2) * kSize + kSize - 2) * 4];
            EXPECT_LT(gap[1], 50) << "right of the twelve glyphs the screen stays dark";
            return rows;
        };
        EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4, 5}), drawRows()) << "the top rows are visible";
        EXPECT_FLOAT_EQ(1.0f, scroll->get_verticalNormalizedPosition());

        // A finger pressed low on the list and moved 60 pixels up over three frames.
        system->Update();
        auto touchAt = [&](float y, int phase) {
            BindingTouch touch;
            touch.position = Vector2f(64, y);
            touch.phase = phase;
            // Replaces the list, so each update sees exactly one finger, and each call is one
            // frame.
            g_Touches = {touch};
            system->Update();
        };
        touchAt(30, 0);
        touchAt(50, 1);
        touchAt(70, 1);
        touchAt(90, 1);
        // The finger lifts where the last move ended, so the release adds no distance and the
        // total is 90 - 30 = 60.
        touchAt(90, 3);
        // With the list empty, the last update runs without a finger on the screen.
        g_Touches.clear();
        system->Update();
        EXPECT_FLOAT_EQ(60.0f, contentRect->get_anchoredPosition().y) << "the content followed the finger";
        // 60 units over rows of 20 put row 3 in the top slot.
        EXPECT_EQ(std::vector<int>({3, 4, 5, 6, 7, 8}), drawRows()) << "three rows scrolled off the top";
        // The exact value would be 1 - 60 / 872, about 0.93.
        EXPECT_LT(scroll->get_verticalNormalizedPosition(), 1.0f);
    }

    GetBindingServices() = savedServices;
    GetPlayerLoopServices().getScreenSize = previousScreen;
    // The current event system and the raycaster list are static and would otherwise keep entries
    // from this test.
    VeltoEngine::EventSystems::EventSystem::s_Current = nullptr;
    VeltoEngine::EventSystems::RaycasterManager::GetRaycasters()->Clear();
    // The canvas's batches live on this device: the canvas goes before it.
    DestroyObjectWithRules(&root, true);
    // These go after the canvas whose rows used them, and the material goes before the shader it
    // was created from.
    for (::Object* o : std::initializer_list<::Object*>{font, material, shader})
        DeleteObject(o);
    // The manager slot is cleared first, so it does not point to a deleted mapper.
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    DeleteObject(mapper);
    device.DeleteTexture(s_White);
}
} // namespace
