// The GUI manager: drains the queued GUI events once per frame and delivers each one, and the
// frame's repaint, to the behaviours that draw GUI: a layout pass first, then the event itself
// in depth order, and keyboard-focus cycling for the tab key.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Input/GUIEvent.h"

class Object;
class GUIWindowList;

// The windows' steps in a dispatch, installed by the library that holds the windows; each takes
// the GUI state, whose window list may be null.
struct GUIWindowHooks
{
    void (*preDispatch)(GUIState& state, bool setupClip, bool honourModal) = nullptr;
    void (*postDispatch)(GUIState& state, bool honourModal) = nullptr;
    void (*repaintModal)(GUIState& state) = nullptr;
    bool (*hasModalWindow)(const GUIWindowList* list) = nullptr;
    // The focused window's control bookkeeping, or null when no window has the focus.
    BehaviourGUIState* (*focusedWindowState)(GUIWindowList* list) = nullptr;
    void (*releaseHandles)(GUIWindowList* list) = nullptr;
    void (*destroyList)(GUIWindowList* list) = nullptr;
};
GUIWindowHooks& GetGUIWindowHooks();

// What the dispatch asks the screen before each event, installed by the player's screen
// manager; unset means the cursor is free.
struct GUIScreenHooks
{
    bool (*isCursorLocked)() = nullptr;
};
GUIScreenHooks& GetGUIScreenHooks();

// One behaviour as the dispatch sees it: its GUI entry point (layout flag 0 or 1; true when the
// event was used), whether it takes part in the layout pass, and its control bookkeeping.
struct GUIReceiver
{
    int32_t instanceID = 0;
    bool usesLayout = true;
    BehaviourGUIState* state = nullptr;
    bool (*call)(GUIReceiver& receiver, int layout) = nullptr;
    void* userData = nullptr;
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();

    static void Create();
    static void Destroy();

    void ProcessInputEvents();
    void Repaint();
    // Delivers one event; on return the event carries its final type (12 when used).
    void DoGUIEvent(GUIEvent& event, bool processingInput);
    bool GetMouseUsed() const { return m_MouseUsed; }
    int32_t GetKeyboardControl() const { return m_KeyboardControl; }
    void SetKeyboardControl(int32_t id) { m_KeyboardControl = id; }
    const GUIEvent& GetLastEvent() const { return m_LastEvent; }

    // Replaces the script behaviours as the receivers (tests); null restores them.
    void SetReceiversForTests(std::vector<GUIReceiver>* receivers) { m_TestReceivers = receivers; }
    // Stands in for the user-authorization dialog's behaviour (tests); null restores the query.
    void SetDialogReceiverForTests(GUIReceiver* dialog) { m_TestDialog = dialog; }

private:
    struct SortedEntry
    {
        int32_t depth;
        size_t receiver;
    };
    struct Dispatch;
    void CollectReceivers(std::vector<GUIReceiver>& out);
    bool GetShowingDialog(GUIReceiver& out);
    // One event's dispatch, step by step: the state lent to the GUI and taken back, the
    // receivers, the plain receivers' turn, the layout pass, the event or the repaint in depth
    // order, and the tab key's focus cycling.
    void LendState(GUIState& state);
    void TakeBackState(GUIState& state);
    bool GatherReceivers(std::vector<GUIReceiver>& receivers);
    void CallPlainReceivers(Dispatch& d);
    void RunLayoutPass(Dispatch& d);
    void DispatchInput(Dispatch& d);
    void DispatchRepaint(Dispatch& d);
    void CycleKeyboardFocus(Dispatch& d, bool forward);

    bool m_MouseUsed = false;
    GUIEvent m_LastEvent;
    int32_t m_KeyboardControl = 0;
    int32_t m_HasKeyboardFocus = 1;
    GUIWindowList* m_Windows = nullptr;
    std::vector<GUIReceiver>* m_TestReceivers = nullptr;
    GUIReceiver* m_TestDialog = nullptr;
    std::unordered_map<int32_t, BehaviourGUIState> m_BehaviourStates;
    std::vector<SortedEntry> m_Sorted;
};

// Null before Create and after Destroy.
GUIManager* GetGUIManagerPtr();
GUIManager& GetGUIManager();

// The keyboard control the tab key moves to: the holder's next (or previous) focusable control,
// else the first (or last) one of the following candidates, wrapping; 0 when there is none.
int32_t FindNextKeyboardControl(const std::vector<BehaviourGUIState*>& candidates, int32_t keyboardControl,
                                bool forward);

// The player loop's GUI steps: input events, the mouse-used flag, the repaint and the queue's
// end-of-frame clear.
void InstallGUIPlayerLoopServices();
