// A headless play-screen frame with the whole play canvas (the numbered elements, the pop-ups, the
// 45 buttons, texts in a box font) while menu 0 slides open and shut without a pause: the screen
// controller's coroutines and Update, then the canvas update that rebuilds what moved and the
// overlay's drawing with the default UI materials into a recording device (the engine's side of the
// draws, no driver). CPU time per frame (one iteration) against the 16.7 ms budget of 60 fps. Peer in the same program: the same frame with the
// game's scripts disabled (no coroutines resumed, no Update), so the difference is the scripts' share.
#include <benchmark/benchmark.h>

#include "BenchGUIDevice.h"
#include "BenchScripting.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Game/GameUnit.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/UIManager.h"
#include "Platform/Managed/ManagedGC.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/TextTestSupport.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/GraphicRaycaster.h"
#include "UI/UILibrary.h"
#include "Tools/GameData/TriggerController.h"

void RegisterClass_Canvas();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterClass_Font();
void RegisterClass_Animator();
void RegisterBindings_UI();
void RegisterBindings_GUI();
void RegisterBindings_TextRendering();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using ScriptGameObject = VeltoEngine::GameObject;

constexpr double kBudgetMs = 1000.0 / 60.0;

int g_Frame = 1;
double FrameTime() { return g_Frame / 60.0; }
int FrameCount() { return g_Frame; }
const DelayedCallClock kClock = {&FrameTime, &FrameTime, &FrameTime, &FrameCount};

// The play canvas on live objects, as the game's tests make it, with the texts in a real font.
class BenchCanvasMaker
{
public:
    using GO = Ref<ScriptGameObject>;
    explicit BenchCanvasMaker(Ref<VeltoEngine::Font> font) : m_Font(font) {}
    ::UI::Canvas* canvas = nullptr;

    GO Root()
    {
        GO root = Make("PlayCanvas", "Canvas");
        root->AddComponent<VeltoEngine::UI::GraphicRaycaster>();
        canvas = static_cast<::GameObject*>(root->m_CachedPtr)->QueryComponent<::UI::Canvas>();
        // An overlay, as the bundle's play canvas.
        canvas->SetRenderMode(::UI::kRenderModeOverlay);
        return root;
    }
    GO Node(const char* name, const GO& parent, float x, float y, float w, float h)
    {
        GO go = Make(name, "CanvasRenderer");
        Ref<RectTransform> rect = CastObject<RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
        rect->set_parent(parent->get_transform());
        rect->set_anchoredPosition(Vector2(x, y));
        rect->set_sizeDelta(Vector2(w, h));
        return go;
    }
    void Fill(const GO& go)
    {
        Ref<RectTransform> rect = CastObject<RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
        rect->set_anchorMin(Vector2(0, 0));
        rect->set_anchorMax(Vector2(1, 1));
        rect->set_anchoredPosition(Vector2(0, 0));
        rect->set_sizeDelta(Vector2(0, 0));
    }
    Ref<VeltoEngine::UI::Image> AddImage(const GO& go, Color colour)
    {
        Ref<VeltoEngine::UI::Image> image = go->AddComponent<VeltoEngine::UI::Image>();
        image->set_color(colour);
        return image;
    }
    Ref<VeltoEngine::UI::Text> AddText(const GO& go, const char* text, int32_t size, Color colour)
    {
        Ref<VeltoEngine::UI::Text> label = go->AddComponent<VeltoEngine::UI::Text>();
        label->set_font(m_Font);
        label->set_fontSize(size);
        label->set_color(colour);
        label->set_text(ManagedStringNew(text));
        return label;
    }
    Ref<VeltoEngine::Animator> AddAnimator(const GO& go)
    {
        ::GameObject& native = *static_cast<::GameObject*>(go->m_CachedPtr);
        ::GameObject::AddComponentByClassID(native, ::Animator::kClassID, nullptr);
        return go->GetComponent<VeltoEngine::Animator>();
    }
    Ref<VeltoEngine::Animator> AddStateAnimator(const GO& go, const char* controllerName, const std::vector<const char*>& states,
                                                const char* shownPath = nullptr)
    {
        AnimatorController*& controller = m_Controllers[controllerName];
        if (!controller)
        {
            std::vector<AnimationClip*> clips;
            controller = shownPath ? &MakeShowingTriggerController(controllerName, states, shownPath, clips)
                                   : &MakeTriggerController(controllerName, states, 0);
        }
        Ref<VeltoEngine::Animator> animator = AddAnimator(go);
        static_cast<::Animator*>(animator->m_CachedPtr)->SetRuntimeAnimatorController(controller);
        return animator;
    }
    Ref<Golf::UIButtonRelay> AddRelay(const GO& go) { return go->AddComponent<Golf::UIButtonRelay>(); }
    Ref<Golf::EventChecker> AddEventRelay(const GO& go) { return go->AddComponent<Golf::EventChecker>(); }
    Ref<Sprite> MakeSprite(const char*, int, int, int) { return nullptr; }
    void SetActive(const GO& go, bool active) { go->SetActive(active); }
    void PassPointer(const GO& go)
    {
        ::GameObject& native = *static_cast<::GameObject*>(go->m_CachedPtr);
        ::GameObject::AddComponentByClassID(native, ::UI::CanvasGroup::kClassID, nullptr);
        native.QueryComponent<::UI::CanvasGroup>()->SetBlocksRaycasts(false);
    }

private:
    GO Make(const char* name, const char* component)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", component, nullptr);
        return GO(static_cast<ScriptGameObject*>(GetScriptingObject(&go)));
    }
    Ref<VeltoEngine::Font> m_Font;
    std::map<std::string, AnimatorController*> m_Controllers;
};

struct Screen
{
    DelayedCallManager* calls = nullptr;
    ::UI::Canvas* canvas = nullptr;
    Ref<Golf::UIManager>* ui = nullptr;
    int slides = 0;
};
Screen* g_Screen = nullptr;

// The canvas's share of the player's frame: the canvas rects, the layout and graphic rebuilds, the
// batches, and the overlay drawn with the default UI materials into the recording device (the
// engine's side of every draw, without a driver).
size_t g_Draws = 0;
void CanvasPart(Screen& screen)
{
    ::UI::GetCanvasManager().UpdateCanvasRects();
    Canvas::SendWillRenderCanvases();
    screen.canvas->UpdateBatches();
    ::UI::GetCanvasManager().RenderOverlays();
    g_Draws = BenchGUI::Device().draws.size();
    BenchGUI::ClearRecords();
}

// The default UI materials' shaders from their built-in texts, found by name as the player finds
// them in its built-in resources.
void AddDefaultUIShaders()
{
    ScriptMapper* mapper = static_cast<ScriptMapper*>(GetManagerByIndex(kScriptMapperSlot));
    const char* const shaders[][2] = {{"UI/UI-Default.shader", "UI/Default"}, {"UI/UI-DefaultFont.shader", "UI/Default Font"}};
    for (const auto& [file, name] : shaders)
        if (::Shader* shader = ::Shader::CreateFromText(FindBuiltinShaderText(file)))
            mapper->AddShader(shader, name);
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 1136));
}

Screen& StartScreen()
{
    if (g_Screen)
        return *g_Screen;
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasGroup, &RegisterClass_CanvasRenderer,
                             &RegisterClass_RectTransform, &RegisterClass_Font, &RegisterClass_Animator,
                             &RegisterBindings_UI, &RegisterBindings_GUI, &RegisterBindings_TextRendering});
    LinkGameUnits();
    RegisterUILibrary();
    static char folder[] = "/tmp/velto-bench-game-frame-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, kUIImageName});
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    BenchGUI::StartDevice();
    AddDefaultUIShaders();
    g_Screen = new Screen();
    g_Screen->calls = ::Object::Produce<DelayedCallManager>();
    SetManagerPtrByIndex(kDelayedCallManagerSlot, g_Screen->calls);
    SetDelayedCallClock(&kClock);

    ::GameObject& holder = CreateGameObjectWithComponents("UI", "Transform", nullptr);
    Ref<ScriptGameObject> go(static_cast<ScriptGameObject*>(GetScriptingObject(&holder)));
    Ref<Golf::UIManager> ui = go->AddComponent<Golf::UIManager>();
    ManagedGCHandleNew(ui.Get(), false);
    g_Screen->ui = new Ref<Golf::UIManager>(ui);
    Ref<VeltoEngine::Font> font = CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(::TextTest::MakeBoxFont())));
    BenchCanvasMaker maker(font);
    Golf::PlayCanvas::Build(maker, ui);
    g_Screen->canvas = maker.canvas;
    if (!g_Screen->canvas)
        abort();
    CanvasPart(*g_Screen);
    return *g_Screen;
}

// The menu's slide is six frames; a new one starts, the other way, as soon as one ends.
void KeepSliding(Screen& screen)
{
    Golf::UIManager& ui = **screen.ui;
    // The slide holds popupBusy until its flags are released.
    if (ui.popupBusy)
        return;
    ui.StartMenuSlide(Golf::EXPAND_MENU_TYPE::MENU_0);
    ui.SwapMenuColours(Golf::EXPAND_MENU_TYPE::MENU_0);
    ++screen.slides;
}

void SetFrameCounters(benchmark::State& state)
{
    // One iteration is one frame; the budget of 60 fps beside it, in ms.
    state.counters["budget_ms"] = kBudgetMs;
}

void PlayFrameMenuSlide(benchmark::State& state)
{
    Screen& screen = StartScreen();
    const int slidesBefore = screen.slides;
    for (auto _ : state)
    {
        ++g_Frame;
        KeepSliding(screen);
        screen.calls->Update(kRunDynamicFrameRate | kRunFixedFrameRate | kRunStartupFrame);
        (*screen.ui)->Update();
        CanvasPart(screen);
        RunPendingScriptingFinalizers();
    }
    // A slide is six steps and a frame to release its flags: about one in seven frames.
    const int slides = screen.slides - slidesBefore;
    if (slides < int(state.iterations() / 10))
        state.SkipWithError("the menu did not slide");
    state.counters["slides"] = slides;
    state.counters["draws"] = double(g_Draws);
    if (g_Draws == 0)
        state.SkipWithError("the canvas drew nothing");
    SetFrameCounters(state);
}
BENCHMARK(PlayFrameMenuSlide)->Unit(benchmark::kMicrosecond);

// The peer: the same frame, the game's scripts disabled: the engine's coroutine step with nothing
// to resume and the canvas update.
void PlayFrameScriptsDisabled(benchmark::State& state)
{
    Screen& screen = StartScreen();
    (*screen.ui)->set_enabled(false);
    for (auto _ : state)
    {
        ++g_Frame;
        screen.calls->Update(kRunDynamicFrameRate | kRunFixedFrameRate | kRunStartupFrame);
        CanvasPart(screen);
        RunPendingScriptingFinalizers();
    }
    (*screen.ui)->set_enabled(true);
    SetFrameCounters(state);
}
BENCHMARK(PlayFrameScriptsDisabled)->Unit(benchmark::kMicrosecond);
} // namespace
