// Tests of the GUI dispatch: which queued events leave the queue, the layout pass and the depth
// order for input and repaint, the press that clears the focus, tab cycling, the user-authorization
// dialog that takes events alone and the locked cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/UserAuthorizationDialog.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// A behaviour stand-in: issues focusable controls, records what it saw, uses chosen events.
struct FakeBehaviour
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    int focusableControls = 0;
    float useAtX = -1.0f; // uses pointer events at this x
    BehaviourGUIState state;
    std::vector<int> ids;
    Vector2f lastPosition;
    bool sawLayout = false;
};

bool CallFake(GUIReceiver& receiver, int)
{
    FakeBehaviour& b = *static_cast<FakeBehaviour*>(receiver.userData);
    GUIState& gui = GetGUIState();
    GUIEvent& event = gui.GetCurrentEvent();
    GUIClip::BeginOnGUI(event);
    gui.BeginOnGUI(b.state);
    b.ids.clear();
    for (int i = 0; i < b.focusableControls; ++i)
        b.ids.push_back(gui.GetControlID(100 + i, 1));
    b.sawLayout |= event.type == kGUILayout;
    if (event.type != kGUILayout)
    {
        b.log->push_back(b.name + ":" + std::to_string(event.type));
        b.lastPosition = event.mousePosition;
    }
    if (event.type == kGUIMouseDown && event.mousePosition.x == b.useAtX)
        event.type = kGUIUsed;
    gui.EndOnGUI();
    GUIClip::EndOnGUI(event);
    return event.type == kGUIUsed;
}

class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GUIManager::Destroy();
        GUIManager::Create();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        GetGUIManager().SetReceiversForTests(nullptr);
        GetGUIManager().SetDialogReceiverForTests(nullptr);
        GetGUIScreenHooks().isCursorLocked = nullptr;
        GetGUIEventManager().Clear();
        GUIManager::Destroy();
    }
    FakeBehaviour& Add(const char* name, int focusable = 0)
    {
        m_Fakes.push_back(std::make_unique<FakeBehaviour>());
        FakeBehaviour& b = *m_Fakes.back();
        b.name = name;
        b.log = &m_Log;
        b.focusableControls = focusable;
        GUIReceiver r;
        r.instanceID = int32_t(m_Fakes.size());
        r.state = &b.state;
        r.call = &CallFake;
        r.userData = &b;
        m_Receivers.push_back(r);
        GetGUIManager().SetReceiversForTests(&m_Receivers);
        return b;
    }
    static GUIEvent Make(int type, float x = 0, uint16_t character = 0, int modifiers = 0)
    {
        GUIEvent e;
        e.type = type;
        e.mousePosition = Vector2f(x, 0);
        e.character = character;
        e.modifiers = modifiers;
        return e;
    }
    std::vector<std::unique_ptr<FakeBehaviour>> m_Fakes;
    std::vector<GUIReceiver> m_Receivers;
    std::vector<std::string> m_Log;
};

TEST_F(GUIManagerTest, OnlyUsedEventsLeaveTheQueue)
{
    Add("a").useAtX = 2;
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(Make(kGUIMouseDown, 1));
    queue.QueueEvent(Make(kGUIMouseDown, 2));
    queue.QueueEvent(Make(kGUIMouseMove, 3));
    queue.QueueEvent(Make(kGUIMouseDown, 4));
    GetGUIManager().ProcessInputEvents();
    // The move stays queued but reached nobody.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a:0", "a:0", "a:0"}));
    ASSERT_EQ(queue.GetEventCount(), 3u);
    EXPECT_EQ(queue.GetEvent(0).mousePosition.x, 1.0f);
    EXPECT_EQ(queue.GetEvent(1).mousePosition.x, 3.0f);
    EXPECT_EQ(queue.GetEvent(2).mousePosition.x, 4.0f);
    EXPECT_EQ(GetGUIManager().GetLastEvent().mousePosition.x, 4.0f);
    // The used press marks the pointer used until the repaint clears it.
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    GetGUIManager().Repaint();
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, InputGoesInEnableOrderAndRepaintInReverse)
{
    Add("first");
    Add("second");
    GUIEvent press = Make(kGUIMouseDown, 7);
    GetGUIManager().DoGUIEvent(press, true);
    GetGUIManager().Repaint();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"first:0", "second:0", "second:7", "first:7"}));

    // Input stops at the first behaviour that uses the event, and marks the pointer used.
    m_Log.clear();
    m_Fakes[0]->useAtX = 7;
    GetGUIManager().DoGUIEvent(press, true);
    EXPECT_EQ(press.type, kGUIUsed);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"first:0"}));
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, TabCyclesTheFocusAndAnUnusedPressClearsIt)
{
    FakeBehaviour& a = Add("a", 2);
    FakeBehaviour& b = Add("b", 1);
    GUIEvent tab = Make(kGUIKeyDown, 0, 9);
    GetGUIManager().DoGUIEvent(tab, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardControl(), a.ids[0]);
    GetGUIManager().DoGUIEvent(tab, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardControl(), a.ids[1]);
    GetGUIManager().DoGUIEvent(tab, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardControl(), b.ids[0]);
    // Shift+tab (character 25 counts as tab) walks back.
    GUIEvent back = Make(kGUIKeyDown, 0, 25, 1);
    GetGUIManager().DoGUIEvent(back, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardControl(), a.ids[1]);

    GUIEvent press = Make(kGUIMouseDown, 50);
    GetGUIManager().DoGUIEvent(press, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardControl(), 0);

    // Nothing focusable anywhere: the focus becomes 0.
    a.focusableControls = b.focusableControls = 0;
    GetGUIManager().SetKeyboardControl(5);
    GetGUIManager().DoGUIEvent(tab, true);
    EXPECT_EQ(GetGUIManager().GetKeyboardControl(), 0);
}
TEST_F(GUIManagerTest, AShowingDialogTakesEveryEventAlone)
{
    // The player never raises the dialog: the query answers none.
    EXPECT_EQ(UserAuthorizationDialog::GetShowingBehaviour(), nullptr);

    Add("a");
    m_Fakes.push_back(std::make_unique<FakeBehaviour>());
    FakeBehaviour& dialog = *m_Fakes.back();
    dialog.name = "dialog";
    dialog.log = &m_Log;
    dialog.useAtX = 3;
    GUIReceiver receiver;
    receiver.instanceID = 99;
    receiver.usesLayout = false; // the dialog always runs through the layout pass
    receiver.state = &dialog.state;
    receiver.call = &CallFake;
    receiver.userData = &dialog;
    GetGUIManager().SetDialogReceiverForTests(&receiver);

    GUIEvent press = Make(kGUIMouseDown, 3);
    GetGUIManager().DoGUIEvent(press, true);
    GetGUIManager().Repaint();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"dialog:0", "dialog:7"}));
    EXPECT_TRUE(dialog.sawLayout);
    EXPECT_EQ(press.type, kGUIUsed);

    // Gone again: the behaviours get the events.
    m_Log.clear();
    GetGUIManager().SetDialogReceiverForTests(nullptr);
    GUIEvent next = Make(kGUIMouseDown, 3);
    GetGUIManager().DoGUIEvent(next, true);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a:0"}));
}

// Live allocations and bytes over every allocator the memory manager knows.
std::pair<int64_t, uint64_t> LiveAllocations()
{
    MemoryManager& manager = GetMemoryManager();
    std::pair<int64_t, uint64_t> total{0, 0};
    for (int32_t i = 0; i < manager.GetRegisteredAllocatorCount(); ++i)
    {
        total.first += manager.GetRegisteredAllocator(i)->GetNumberOfAllocations();
        total.second += manager.GetRegisteredAllocator(i)->GetAllocatedMemorySize();
    }
    return total;
}

TEST_F(GUIManagerTest, TheDialogQueryAnswersNoneAndMakesNothing)
{
    // The record stays as it starts: nothing requested, no dialog object.
    const UserAuthorizationDialogState& state = GetUserAuthorizationDialogState();
    EXPECT_EQ(state.requested, 0);
    EXPECT_EQ(state.dialog.GetInstanceID(), 0);

    const int gameObjects = Object::FindObjectsOfType(GameObject::GetClassIDStatic(), nullptr, false);
    const std::pair<int64_t, uint64_t> before = LiveAllocations();
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(UpdateUserAuthorizationDialog(GetUserAuthorizationDialogState()), nullptr);
    EXPECT_EQ(LiveAllocations(), before);
    EXPECT_EQ(Object::FindObjectsOfType(GameObject::GetClassIDStatic(), nullptr, false), gameObjects);
    EXPECT_EQ(state.requested, 0);
    EXPECT_EQ(state.dialog.GetInstanceID(), 0);
}

TEST_F(GUIManagerTest, ALockedCursorMovesEveryPointerAway)
{
    FakeBehaviour& a = Add("a");
    static bool s_Locked = true;
    GetGUIScreenHooks().isCursorLocked = [] { return s_Locked; };
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(Make(kGUIMouseDown, 40));
    GetGUIManager().ProcessInputEvents();
    EXPECT_EQ(a.lastPosition, Vector2f(-10000.0f, -10000.0f));
    GetGUIManager().Repaint();
    EXPECT_EQ(a.lastPosition, Vector2f(-10000.0f, -10000.0f));
    // The queued record itself keeps its position.
    EXPECT_EQ(queue.GetEvent(0).mousePosition.x, 40.0f);

    s_Locked = false;
    GetGUIManager().Repaint();
    EXPECT_EQ(a.lastPosition, Vector2f(40.0f, 0.0f));
}
} // namespace
