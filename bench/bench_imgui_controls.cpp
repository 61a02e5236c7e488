// 200 native buttons and 50 labels per frame through the GUI dispatch: a press or release runs
// the layout pass and the event pass, the frame's repaint the layout pass and the repaint pass,
// drawing on the recording device; beside Dear ImGui building the same 250 widgets into its draw
// lists in one frame with the same pointer input.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUIStyles/GUIControls.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextTestSupport.h"
#include "bench/BenchGUIDevice.h"

namespace
{
// The grid formulas below depend on these counts: 200 buttons fill 10 columns by 20 rows and end
// at y = 596, just above the labels, which start at y = 620. Raising kButtons past 200 would make
// the two blocks overlap.
constexpr int kButtons = 200, kLabels = 50;

// Column is the remainder and row the integer quotient of i by 10, so the division must stay in
// int before the cast. Button 17 gives column 7, row 1: x = 700, y = 30. Cells are 100 by 30 and
// buttons 96 by 26, so a 4-unit gap separates neighbours.
Rectf ButtonRect(int i)
{
    return Rectf(float(i % 10) * 100.0f, float(i / 10) * 30.0f, 96.0f, 26.0f);
}
Rectf LabelRect(int i)
{
    return Rectf(float(i % 5) * 200.0f, 620.0f + float(i / 5) * 24.0f, 190.0f, 22.0f);
}

// Everything one GUI pass reads or updates. Both benchmarks take their button and label strings
// from here, so they draw the same words.
struct Panel
{
    GUIStyle button, label;
    std::vector<GUIContent> buttonTexts, labelTexts;
    std::vector<std::string> buttonNames, labelNames;
    BehaviourGUIState behaviour;
    std::vector<GUIReceiver> receivers;
    int clicks = 0;
};

// Runs once per pass and issues the same controls in the same order each time, whatever the event
// is. The clip and GUI state scopes nest: the clip opens first and closes last.
bool DrawPanel(GUIReceiver& receiver, int)
{
    Panel& panel = *static_cast<Panel*>(receiver.userData);
    GUIState& gui = GetGUIState();
    // Held by reference, so a change of type made while the controls run is visible in the return
    // test below.
    GUIEvent& event = gui.GetCurrentEvent();
    GUIClip::BeginOnGUI(event);
    gui.BeginOnGUI(panel.behaviour);
    for (int i = 0; i < kButtons; ++i)
        panel.clicks += GUIButton::Do(ButtonRect(i), panel.buttonTexts[size_t(i)], panel.button);
    for (int i = 0; i < kLabels; ++i)
        GUILabel::Do(LabelRect(i), panel.labelTexts[size_t(i)], panel.label);
    gui.EndOnGUI();
    GUIClip::EndOnGUI(event);
    return event.type == kGUIUsed;
}

// Builds the panel on the first call and returns the same one afterwards, so set-up runs once per
// process even though the benchmark library may call a benchmark function several times. The panel
// is never deleted, because the GUI manager is left holding pointers into it.
Panel& StartPanel()
{
    static Panel* s_Panel = nullptr;
    if (s_Panel)
        return *s_Panel;
    KeepRegistrationsLinked({&RegisterClass_Font, &RegisterClass_Texture, &RegisterClass_Texture2D,
                             &RegisterClass_TimeManager, &RegisterClass_GameObject, &RegisterClass_Transform,
                             &RegisterClass_Mesh, &RegisterClass_Material, &RegisterClass_Shader});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    BenchGUI::StartDevice();
    GUIStyle::SetDefaultFont(TextTest::MakeBoxFont());
    GUIManager::Create();

    s_Panel = new Panel();
    Panel& panel = *s_Panel;
    Texture2D* normal = BenchGUI::MakeTexture(16, 16);
    Texture2D* hover = BenchGUI::MakeTexture(16, 16);
    Texture2D* active = BenchGUI::MakeTexture(16, 16);
    panel.button.m_Normal.m_Background = normal;
    panel.button.m_Hover.m_Background = hover;
    panel.button.m_Active.m_Background = active;
    panel.button.m_Border.m_Left = panel.button.m_Border.m_Right = 4;
    panel.button.m_Border.m_Top = panel.button.m_Border.m_Bottom = 4;
    panel.button.m_Padding.m_Left = panel.button.m_Padding.m_Right = 4;
    panel.button.m_Alignment = 4;
    panel.label.m_Normal.m_TextColor = ColorRGBA(1, 1, 1, 1);
    for (int i = 0; i < kButtons; ++i)
    {
        panel.buttonNames.push_back("Button " + std::to_string(i));
        GUIContent c;
        c.m_Text = Utf16Text(panel.buttonNames.back());
        panel.buttonTexts.push_back(c);
    }
    for (int i = 0; i < kLabels; ++i)
    {
        panel.labelNames.push_back("Label number " + std::to_string(i));
        GUIContent c;
        c.m_Text = Utf16Text(panel.labelNames.back());
        panel.labelTexts.push_back(c);
    }
    GUIReceiver r;
    r.instanceID = 1;
    r.usesLayout = true;
    // The same state object that DrawPanel passes to BeginOnGUI; the two must stay in step.
    r.state = &panel.behaviour;
    r.call = &DrawPanel;
    r.userData = &panel;
    panel.receivers.push_back(r);
    // The manager is given the address of the vector, so the panel must stay at a fixed address
    // for as long as frames run.
    GetGUIManager().SetReceiversForTests(&panel.receivers);
    return panel;
}

// The pointer over button 17, pressed on even frames and released on odd ones.
Vector2f PointerAt()
{
    // Button 17 spans x 700 to 796 and y 30 to 56, so the pointer at (710, 40) falls inside it
    // alone.
    const Rectf r = ButtonRect(17);
    return Vector2f(r.x + 10.0f, r.y + 10.0f);
}

void BM_VeltoNativeControls(benchmark::State& state)
{
    Panel& panel = StartPanel();
    GUIManager& manager = GetGUIManager();
    GUIEventManager& queue = GetGUIEventManager();
    int64_t frame = 0;
    size_t cachedBefore = 0;
    int64_t made = 0;
    for (auto _ : state)
    {
        GUIEvent event;
        // The old value of frame is tested: frame 0 presses, frame 1 releases. A full click
        // therefore takes two iterations.
        event.type = (frame++ & 1) ? kGUIMouseUp : kGUIMouseDown;
        event.mousePosition = PointerAt();
        event.clickCount = 1;
        event.pressure = 1.0f;
        queue.QueueEvent(event);
        cachedBefore = TextMeshGenerator::GetCachedCount();
        manager.ProcessInputEvents();
        manager.Repaint();
        // Net growth of the cache over the frame. The cast back to a signed type keeps a shrinking
        // cache meaningful: from 250 to 240 entries adds -10 instead of a huge unsigned value.
        made += int64_t(TextMeshGenerator::GetCachedCount() - cachedBefore);
        // The queue and the device's records are emptied every frame so that neither carries over
        // into the next; this cost is part of the measured time.
        queue.Clear();
        BenchGUI::ClearRecords();
    }
    // An inverted rate is seconds divided by the value, and the 1e-6 factor turns that into
    // microseconds. With 1000 iterations in 0.5 s the value is 0.001, and 0.5 / 0.001 shows 500.
    state.counters["us/frame"] = benchmark::Counter(double(state.iterations()) * 1e-6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Every text after the first frame is found in the cache: misses stay at zero.
    state.counters["text misses/frame"] = double(made) / double(state.iterations());
    state.counters["cached texts"] = double(TextMeshGenerator::GetCachedCount());
    // The count lives in the shared panel, so it is a running total over all calls of this
    // benchmark; the Dear ImGui count starts at zero on each call.
    state.counters["clicks"] = double(panel.clicks);
    state.SetItemsProcessed(state.iterations() * (kButtons + kLabels));
}
BENCHMARK(BM_VeltoNativeControls)->Unit(benchmark::kMicrosecond);

void BM_DearImGuiControls(benchmark::State& state)
{
    Panel& panel = StartPanel();
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1024, 768);
    // A null name stops Dear ImGui from loading or saving its settings file, which keeps disk
    // access out of the frames.
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Called for its side effect of building the font atlas before the first NewFrame; the
    // returned pixels are not used.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    int64_t frame = 0, clicks = 0;
    for (auto _ : state)
    {
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = ImVec2(PointerAt().x, PointerAt().y);
        io.MouseDown[0] = !(frame++ & 1);
        ImGui::NewFrame();
        // With the window at the origin, the window-local positions given to SetCursorPos equal
        // the panel's own coordinates.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1024, 768));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        for (int i = 0; i < kButtons; ++i)
        {
            const Rectf r = ButtonRect(i);
            ImGui::SetCursorPos(ImVec2(r.x, r.y));
            // Dear ImGui derives a button's identity from its label, so the numbered names also
            // keep the 200 buttons distinct.
            clicks += ImGui::Button(panel.buttonNames[size_t(i)].c_str(), ImVec2(r.width, r.height));
        }
        for (int i = 0; i < kLabels; ++i)
        {
            const Rectf r = LabelRect(i);
            ImGui::SetCursorPos(ImVec2(r.x, r.y));
            ImGui::TextUnformatted(panel.labelNames[size_t(i)].c_str());
        }
        ImGui::End();
        ImGui::Render();
        // Draw data is valid only after Render and until the next NewFrame, so it is read here.
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    ImGui::DestroyContext(context);
    state.counters["us/frame"] = benchmark::Counter(double(state.iterations()) * 1e-6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["clicks"] = double(clicks);
    state.SetItemsProcessed(state.iterations() * (kButtons + kLabels));
}
BENCHMARK(BM_DearImGuiControls)->Unit(benchmark::kMicrosecond);
} // namespace
