// Tests of GUI windows in the dispatch: modal refusals and the modal window's hold on input,
// nested declarations, windows dropped by a layout pass, moved rects and focus on a press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/IMGUIStyles/GUIWindows.h"

namespace
{
struct Declared
{
    int32_t id;
    Rectf rect;
    bool modal;
};

std::vector<std::string>* g_Log = nullptr;
std::vector<Declared>* g_Declare = nullptr;
Rectf g_NestedResult;
bool g_TryNested = false;
bool g_MoveAfterDeclaring = false;
std::vector<Rectf> g_Returned;

void RecordWindowCall(GUIWindow& window, GUIState& state)
{
    if (state.GetCurrentEvent().type != kGUILayout)
        g_Log->push_back("w" + std::to_string(window.id) + ":" + std::to_string(state.GetCurrentEvent().type));
    if (g_TryNested)
        g_NestedResult = GUIWindows::DoWindow(state, 99, Rectf(1, 1, 1, 1), nullptr, GUIContent(), nullptr, nullptr,
                                              nullptr, false, false);
}

// A behaviour that declares the windows in g_Declare on every pass and records what it saw.
bool DeclaringBehaviour(GUIReceiver& receiver, int)
{
    GUIState& state = GetGUIState();
    GUIEvent& event = state.GetCurrentEvent();
    GUIClip::BeginOnGUI(event);
    state.BeginOnGUI(*receiver.state);
    if (event.type != kGUILayout)
        g_Log->push_back("b:" + std::to_string(event.type));
    for (const Declared& d : *g_Declare)
        g_Returned.push_back(
            GUIWindows::DoWindow(state, d.id, d.rect, nullptr, GUIContent(), nullptr, nullptr, nullptr, d.modal, d.modal));
    if (g_MoveAfterDeclaring && event.type != kGUILayout)
    {
        GUIWindows::MoveWindow(state, 1, Rectf(7, 7, 50, 50));
        g_MoveAfterDeclaring = false;
    }
    state.EndOnGUI();
    GUIClip::EndOnGUI(event);
    return event.type == kGUIUsed;
}

class GUIWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GUIManager::Destroy();
        GUIManager::Create();
        InstallGUIWindows();
        GUIWindows::SetWindowFunctionCallerForTests(&RecordWindowCall);
        g_Log = &m_Log;
        g_Declare = &m_Declare;
        GUIReceiver r;
        r.instanceID = 1;
        r.state = &m_Behaviour;
        r.call = &DeclaringBehaviour;
        m_Receivers.push_back(r);
        GetGUIManager().SetReceiversForTests(&m_Receivers);
    }
    void TearDown() override
    {
        GetGUIManager().SetReceiversForTests(nullptr);
        GUIWindows::SetWindowFunctionCallerForTests(nullptr);
        g_TryNested = false;
        g_Returned.clear();
        GUIManager::Destroy();
        GetGUIWindowHooks() = GUIWindowHooks();
    }
    void Send(int type, Vector2f mouse = Vector2f(0, 0))
    {
        GUIEvent e;
        e.type = type;
        e.mousePosition = mouse;
        GetGUIManager().DoGUIEvent(e, type != kGUIRepaint);
    }
    std::vector<std::string> m_Log;
    std::vector<Declared> m_Declare;
    std::vector<GUIReceiver> m_Receivers;
    BehaviourGUIState m_Behaviour;
};

TEST_F(GUIWindowsTest, ModalWindowTakesInputFirstAndRefusesASecond)
{
    m_Declare = {{3, Rectf(0, 0, 50, 50), true}};
    Send(kGUIMouseMove);
    {
        TestConsoleCapture capture;
        GUIState& state = GetGUIState();
        state.windows = new GUIWindowList();
        state.windows->modalWindow = new GUIWindow();
        state.windows->modalWindow->id = 3;
        const Rectf given(5, 5, 20, 20);
        EXPECT_EQ(GUIWindows::DoWindow(state, 5, given, nullptr, GUIContent(), nullptr, nullptr, nullptr, true, true),
                  given);
        EXPECT_TRUE(capture.Contains("You cannot show two modal windows at once"));
        delete state.windows;
        state.windows = nullptr;
    }
    m_Log.clear();
    Send(kGUIMouseDown, Vector2f(200, 200));
    // The modal window sees the press first; the behaviour then sees Ignore.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"w3:0", "b:11"}));
}

TEST_F(GUIWindowsTest, NestedDeclarationIsRefused)
{
    m_Declare = {{1, Rectf(0, 0, 50, 50), false}};
    g_TryNested = true;
    TestConsoleCapture capture;
    Send(kGUIMouseMove);
    EXPECT_TRUE(capture.Contains("You called GUI.Window inside a another window's function"));
    EXPECT_EQ(g_NestedResult, Rectf(0, 0, 0, 0));
}

TEST_F(GUIWindowsTest, WindowsLiveWhileDeclaredAndKeepMovedRects)
{
    m_Declare = {{1, Rectf(0, 0, 50, 50), false}, {2, Rectf(100, 0, 50, 50), false}};
    Send(kGUIMouseMove);
    // A press on window 2 brings it to the front and gives it the focus.
    Send(kGUIMouseDown, Vector2f(110, 10));
    m_Log.clear();
    Send(kGUIRepaint, Vector2f(110, 10));
    // Repainted back to front: window 1 first, window 2 (front) last.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"b:7", "w1:7", "w2:7"}));

    // A moved window keeps its moved rect through its next declaration; window 2, no longer
    // declared, is dropped by the next layout pass.
    g_MoveAfterDeclaring = true;
    Send(kGUIMouseMove);
    m_Declare = {{1, Rectf(0, 0, 50, 50), false}};
    g_Returned.clear();
    Send(kGUIMouseMove);
    ASSERT_FALSE(g_Returned.empty());
    EXPECT_EQ(g_Returned[0], Rectf(7, 7, 50, 50));
    m_Log.clear();
    Send(kGUIRepaint);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"b:7", "w1:7"}));
}
} // namespace
