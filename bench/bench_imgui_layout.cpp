// Automatic GUI layout of N entries in 50 nested groups (alternating rows and columns), recorded
// in a layout event and measured and placed on both axes at its end, beside Dear ImGui laying out
// the same tree of groups and fixed-size items in one frame. Run with 250, 1000, 4000
// and 16000 to see that both grow linearly.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUIStyles/IMGUIStyleBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "bench/BenchScripting.h"

namespace
{
constexpr int kGroups = 50;

void StartOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    static char folder[] = "/tmp/velto-bench-imgui-XXXXXX";
    StartBenchScripting(folder);
    SetManagerPtrByIndex(kDelayedCallManagerSlot, ::Object::Produce<DelayedCallManager>());
    RegisterBindings_GUI();
    GetBindingServices().getScreenWidth = [] { return 4096; };
    GetBindingServices().getScreenHeight = [] { return 4096; };
    VeltoEngine::Event::Internal_MakeMasterEventCurrent();
}

void BM_VeltoLayout(benchmark::State& state)
{
    using namespace VeltoEngine;
    StartOnce();
    const int perGroup = int(state.range(0)) / kGroups;
    BehaviourGUIState behaviour;
    GUIState& gui = GetGUIState();
    Ref<GUIStyle> none = GUIStyle::get_none();
    for (auto _ : state)
    {
        gui.GetCurrentEvent().type = kGUILayout;
        ::GUIClip::BeginOnGUI(gui.GetCurrentEvent());
        gui.BeginOnGUI(behaviour);
        GUIUtility::BeginGUI(0, 1, 1);
        for (int g = 0; g < kGroups; ++g)
        {
            if (g % 2)
                GUILayout::BeginHorizontal(nullptr);
            else
                GUILayout::BeginVertical(nullptr);
            for (int i = 0; i < perGroup; ++i)
                GUILayoutUtility::GetRect(10, 10, none, nullptr);
        }
        for (int g = 0; g < kGroups; ++g)
            GUILayoutUtility::EndLayoutGroup();
        GUIUtility::EndGUI(1);
        gui.EndOnGUI();
        ::GUIClip::EndOnGUI(gui.GetCurrentEvent());
        benchmark::DoNotOptimize(GUILayoutUtility::current->topLevel->rect);
        // The player loop runs the finalisers that came due once a frame; without it the objects
        // they hold stay reachable and every collection marks all earlier frames' layouts.
        RunPendingScriptingFinalizers();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VeltoLayout)->Arg(250)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

void BM_DearImGuiLayout(benchmark::State& state)
{
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(4096, 4096);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    const int perGroup = int(state.range(0)) / kGroups;
    for (auto _ : state)
    {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(4096, 4096));
        ImGui::Begin("layout", nullptr, ImGuiWindowFlags_NoDecoration);
        for (int g = 0; g < kGroups; ++g)
        {
            ImGui::BeginGroup();
            const bool row = g % 2;
            for (int i = 0; i < perGroup; ++i)
            {
                ImGui::Dummy(ImVec2(10, 10));
                if (row)
                    ImGui::SameLine();
            }
        }
        for (int g = 0; g < kGroups; ++g)
            ImGui::EndGroup();
        benchmark::DoNotOptimize(ImGui::GetItemRectSize());
        ImGui::End();
        ImGui::EndFrame();
    }
    ImGui::DestroyContext(context);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DearImGuiLayout)->Arg(250)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
} // namespace
