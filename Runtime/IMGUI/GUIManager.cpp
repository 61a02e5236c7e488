/*
 * Carries queued input events and the repaint to the behaviours that draw GUI. Each event passes
 * through DoGUIEvent, which lends the keyboard focus and the window list to the shared GUI state,
 * gathers the receivers and takes the state back at the end. Receivers without layout are called
 * at once; the others first get a layout pass that sorts them by depth, then input runs from the
 * lowest depth up and the repaint from the highest down. The repaint reuses the newest event that
 * input processing saw, and windows are reached through hooks that may be unset.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/MonoBehaviourGUI.h"
#include "Runtime/IMGUI/UserAuthorizationDialog.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
GUIManager* g_GUIManager = nullptr;

// The behaviour is looked up again at each call, because GUI code run since the receivers were
// gathered may have destroyed it. A missing one counts as not having used the event.
bool CallMonoBehaviour(GUIReceiver& receiver, int layout)
{
    MonoBehaviour* behaviour = PPtr<MonoBehaviour>(receiver.instanceID).Get();
    return behaviour && MonoBehaviourDoGUI(*behaviour, layout, 0, *receiver.state);
}

bool CallReceiver(GUIReceiver& receiver, int layout)
{
    return receiver.call && receiver.call(receiver, layout);
}
} // namespace

// One set of hooks for the whole program, made at first use. Callers here test each hook before
// calling it.
GUIWindowHooks& GetGUIWindowHooks()
{
    static GUIWindowHooks s_Hooks;
    return s_Hooks;
}

GUIScreenHooks& GetGUIScreenHooks()
{
    static GUIScreenHooks s_Hooks;
    return s_Hooks;
}

GUIManager::GUIManager() = default;

// The list is freed through the window code's own hook. While an event is dispatched m_Windows is
// null, since the list is then lent to the GUI state.
GUIManager::~GUIManager()
{
    if (m_Windows && GetGUIWindowHooks().destroyList)
        GetGUIWindowHooks().destroyList(m_Windows);
}

// A second call keeps the manager that exists, while CreateGUIState is called each time.
void GUIManager::Create()
{
    if (!g_GUIManager)
        g_GUIManager = new GUIManager();
    CreateGUIState();
}

void GUIManager::Destroy()
{
    delete g_GUIManager;
    g_GUIManager = nullptr;
    DestroyGUIState();
}

GUIManager* GetGUIManagerPtr()
{
    return g_GUIManager;
}

// Creates the manager when there is none, also after Destroy; GetGUIManagerPtr is the way to ask
// without creating it.
GUIManager& GetGUIManager()
{
    if (!g_GUIManager)
        GUIManager::Create();
    return *g_GUIManager;
}

void GUIManager::ProcessInputEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    const size_t count = queue.GetEventCount();
    if (count == 0)
        return;
    // The newest event is kept even when it is a mouse move, which is not dispatched below, so
    // that the repaint has the latest mouse position.
    m_LastEvent = queue.GetEvent(count - 1);
    // Indexes of used events, rising. They are removed from the back because a removal shifts what
    // follows: with 1 and 3 used, taking out 1 first would move the other to 2.
    std::vector<size_t> used;
    for (size_t i = 0; i < count; ++i)
    {
        // A copy: DoGUIEvent reports use by changing the type of this event, and the queue is
        // changed only by the removal below.
        GUIEvent event = queue.GetEvent(i);
        if (event.type == kGUIMouseMove)
            continue;
        DoGUIEvent(event, true);
        if (event.type == kGUIUsed)
            used.push_back(i);
    }
    // Events nobody used stay queued for Event.PopEvent until the end-of-frame clear.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        queue.RemoveAt(*it);
}

void GUIManager::Repaint()
{
    GUIEvent event = m_LastEvent;
    event.type = kGUIRepaint;
    DoGUIEvent(event, false);
}

void GUIManager::CollectReceivers(std::vector<GUIReceiver>& out)
{
    out.clear();
    if (m_TestReceivers)
    {
        out = *m_TestReceivers;
        return;
    }
    // The list takes new behaviours at its front: walking it from the back gives enable order.
    BehaviourList& list = GetGUIReceivers();
    // The list is a ring closed by its head, so the walk ends when it is back there; an empty list
    // ends it at once.
    for (BehaviourListNode* node = list.head.previous; node != &list.head; node = node->previous)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(node->behaviour);
        if (!behaviour)
            continue;
        GUIReceiver r;
        r.instanceID = behaviour->GetInstanceID();
        r.usesLayout = behaviour->GetUseGUILayout();
        // The state is made the first time a behaviour is seen and found again by its identifier
        // for later events, so its keyboard controls outlast one dispatch.
        r.state = &m_BehaviourStates[r.instanceID];
        r.call = &CallMonoBehaviour;
        out.push_back(r);
    }
    // Clears out states only once they far outnumber the receivers: with 10 receivers, from 37
    // entries on. A disabled behaviour that still exists keeps its state.
    if (m_BehaviourStates.size() > 2 * out.size() + 16)
        for (auto it = m_BehaviourStates.begin(); it != m_BehaviourStates.end();)
            it = PPtr<MonoBehaviour>(it->first).Get() ? std::next(it) : m_BehaviourStates.erase(it);
}

// A dialog set for tests goes before the real one. When none is showing, the result is false and
// out is left as it was.
bool GUIManager::GetShowingDialog(GUIReceiver& out)
{
    if (m_TestDialog)
    {
        out = *m_TestDialog;
        return true;
    }
    MonoBehaviour* dialog = UserAuthorizationDialog::GetShowingBehaviour();
    if (!dialog)
        return false;
    out = GUIReceiver();
    out.instanceID = dialog->GetInstanceID();
    out.usesLayout = true;
    out.state = &m_BehaviourStates[out.instanceID];
    out.call = &CallMonoBehaviour;
    return true;
}

// What one event's dispatch carries from step to step.
struct GUIManager::Dispatch
{
    GUIState& state;
    // Refers to the GUI state's current event, so a change made by a receiver's code is seen by
    // the steps that follow.
    GUIEvent& event;
    const GUIWindowHooks& windows;
    std::vector<GUIReceiver> receivers{};
    // Indexes into receivers, in the order they were gathered; the layout pass pairs each with its
    // depth in m_Sorted.
    std::vector<size_t> layoutReceivers{};
    // The event's own type, as it came.
    int32_t type = 0;
    bool modal = false;
    bool used = false;
};

void GUIManager::DoGUIEvent(GUIEvent& incoming, bool processingInput)
{
    // Must come before the current event is fetched, since the reference taken below is to
    // whichever event is current.
    MakeMasterEventCurrent();
    GUIState& state = GetGUIState();
    GUIEvent& event = state.GetCurrentEvent();
    event = incoming;
    LendState(state);
    Dispatch d{state, event, GetGUIWindowHooks()};
    // Even with nobody to call, the lent state has to come back, or the window list would stay
    // with the GUI state. The incoming type is untouched, so the event stays queued.
    if (!GatherReceivers(d.receivers))
    {
        TakeBackState(state);
        m_MouseUsed = false;
        return;
    }
    // A locked cursor has no place on screen, so the position is put far outside what a control
    // would cover. Only the dispatched copy changes.
    if (GetGUIScreenHooks().isCursorLocked && GetGUIScreenHooks().isCursorLocked())
        event.mousePosition = Vector2f(-10000.0f, -10000.0f);
    d.type = int32_t(event.type);
    int tabDirection = 0;
    // Read before any receiver can alter the event. Character 9 with modifier bit 1 unset gives 1,
    // forward; with it set, -1, backward.
    if (d.type == kGUIKeyDown && (event.character == 9 || event.character == 25))
        tabDirection = (event.modifiers & 1) ? -1 : 1;

    CallPlainReceivers(d);
    d.modal = d.windows.hasModalWindow && d.windows.hasModalWindow(state.windows);
    RunLayoutPass(d);
    if (processingInput)
        DispatchInput(d);
    else
        DispatchRepaint(d);
    if (d.used)
        event.type = kGUIUsed;
    // Focus moves only when no receiver used the key, and it must move before the state is taken
    // back, which copies the new keyboard control into the manager.
    if (tabDirection != 0 && !d.used && !m_Sorted.empty())
        CycleKeyboardFocus(d, tabDirection > 0);

    TakeBackState(state);
    m_MouseUsed = state.mouseUsed != 0;
    incoming.type = event.type;
}

// The window list changes hands: m_Windows is cleared so that one side holds it at a time. Each
// call needs a matching TakeBackState.
void GUIManager::LendState(GUIState& state)
{
    state.keyboardControl = m_KeyboardControl;
    state.hasKeyboardFocus = m_HasKeyboardFocus;
    state.windows = m_Windows;
    m_Windows = nullptr;
}

void GUIManager::TakeBackState(GUIState& state)
{
    m_KeyboardControl = state.keyboardControl;
    m_HasKeyboardFocus = state.hasKeyboardFocus;
    m_Windows = state.windows;
    state.windows = nullptr;
    const GUIWindowHooks& windows = GetGUIWindowHooks();
    if (m_Windows && windows.releaseHandles)
        windows.releaseHandles(m_Windows);
}

bool GUIManager::GatherReceivers(std::vector<GUIReceiver>& receivers)
{
    // A dialog that is up takes the event alone, through the layout pass.
    GUIReceiver dialog;
    if (GetShowingDialog(dialog))
    {
        dialog.usesLayout = true;
        receivers.assign(1, dialog);
    }
    else
        CollectReceivers(receivers);
    return !receivers.empty();
}

void GUIManager::CallPlainReceivers(Dispatch& d)
{
    // Behaviours without automatic layout take the plain event at once.
    for (size_t i = 0; i < d.receivers.size(); ++i)
    {
        // Layout receivers are noted even when the event is already used, as they still need their
        // layout pass; later plain receivers are skipped.
        if (d.receivers[i].usesLayout)
            d.layoutReceivers.push_back(i);
        else if (!d.used)
            d.used = CallReceiver(d.receivers[i], 0);
    }
}

void GUIManager::RunLayoutPass(Dispatch& d)
{
    // Cleared before the early return, so that the later steps don't see the order of the previous
    // event.
    m_Sorted.clear();
    if (d.layoutReceivers.empty())
        return;
    // A plain receiver may have used the event already: its type then is what comes back.
    const int32_t saved = d.event.type;
    d.event.type = kGUILayout;
    if (d.windows.preDispatch)
        d.windows.preDispatch(d.state, true, d.modal);
    for (size_t i : d.layoutReceivers)
    {
        CallReceiver(d.receivers[i], 1);
        // The depth is read right after the receiver ran, because its GUI code may set it and the
        // next receiver may change it.
        m_Sorted.push_back({d.state.depth, i});
    }
    if (d.windows.postDispatch)
    {
        GUIClip::BeginOnGUI(d.event);
        d.windows.postDispatch(d.state, d.modal);
        GUIClip::EndOnGUI(d.event);
    }
    // Equal depths keep enable order: receivers 0, 1, 2 at depths 0, -1, 0 sort to 1, 0, 2.
    std::stable_sort(m_Sorted.begin(), m_Sorted.end(),
                     [](const SortedEntry& a, const SortedEntry& b) { return a.depth < b.depth; });
    d.event.type = saved;
}

void GUIManager::DispatchInput(Dispatch& d)
{
    GUIState& state = d.state;
    state.mouseUsed = m_MouseUsed;
    if (!d.used && !m_Sorted.empty())
    {
        // The windows take their turn before the first receiver at depth 1 or more (the
        // first of all with a modal window), else before the last.
        size_t windowTurn = m_Sorted.size() - 1;
        // For depths -1, 0, 2 the turn is 2; for -1, 0 it stays at the last, 1; a modal window
        // makes it 0.
        for (size_t k = 0; k < m_Sorted.size(); ++k)
            if (d.modal || m_Sorted[k].depth >= 1)
            {
                windowTurn = k;
                break;
            }
        // The type stays as it is between receivers: a modal window turns it into Ignore.
        for (size_t k = 0; k < m_Sorted.size() && !d.used; ++k)
        {
            if (k == windowTurn && d.windows.preDispatch)
                d.windows.preDispatch(state, true, d.modal);
            // If the windows used the event just before, the receiver is not called. Their
            // postDispatch below still runs, since the loop tests for use only after this round.
            d.used = d.event.type == kGUIUsed || CallReceiver(d.receivers[m_Sorted[k].receiver], 1);
            if (k == windowTurn && d.windows.postDispatch)
                d.windows.postDispatch(state, d.modal);
        }
    }
    // A press that nobody used takes the keyboard focus away from its control.
    if (d.type == kGUIMouseDown && !d.used)
        state.keyboardControl = 0;
    if ((d.type == kGUIMouseDown || d.type == kGUIMouseUp) && d.used)
        state.mouseUsed = 1;
}

void GUIManager::DispatchRepaint(Dispatch& d)
{
    // A used press or release is remembered up to here; the repaint starts the flag afresh.
    d.state.mouseUsed = 0;
    m_MouseUsed = false;
    if (d.windows.preDispatch)
        d.windows.preDispatch(d.state, false, d.modal);
    // The windows are repainted right after the receiver whose front neighbour is below
    // depth 1, or after the front-most receiver.
    size_t windowsAfter = 0;
    // Depths -1, 0, 2 give 2: the receiver at 2 paints, then the windows, then 0 and -1 over them.
    // With every depth at 1 or more it stays 0, and the windows come last.
    for (size_t k = m_Sorted.size(); k-- > 1;)
        if (m_Sorted[k - 1].depth < 1)
        {
            windowsAfter = k;
            break;
        }
    for (size_t k = m_Sorted.size(); k-- > 0;)
    {
        // Set again for each receiver, because the one before may have changed the type and all of
        // them have to paint.
        d.event.type = d.type;
        CallReceiver(d.receivers[m_Sorted[k].receiver], 1);
        if (k == windowsAfter && d.windows.postDispatch)
        {
            d.event.type = d.type;
            GUIClip::BeginOnGUI(d.event);
            d.windows.postDispatch(d.state, d.modal);
            GUIClip::EndOnGUI(d.event);
        }
    }
    // Painted after all receivers, so a modal window lies on top.
    if (d.modal && d.windows.repaintModal)
    {
        GUIClip::BeginOnGUI(d.event);
        d.windows.repaintModal(d.state);
        GUIClip::EndOnGUI(d.event);
    }
}

void GUIManager::CycleKeyboardFocus(Dispatch& d, bool forward)
{
    std::vector<BehaviourGUIState*> candidates;
    // A focused window is the only candidate, which keeps the focus cycling inside it.
    if (BehaviourGUIState* window =
            d.windows.focusedWindowState ? d.windows.focusedWindowState(d.state.windows) : nullptr)
        candidates.push_back(window);
    else
        for (const SortedEntry& entry : m_Sorted)
            candidates.push_back(d.receivers[entry.receiver].state);
    d.state.keyboardControl = FindNextKeyboardControl(candidates, d.state.keyboardControl, forward);
}

// Picks the control to focus next: the neighbour within the candidate that has the focus, else the
// first control (the last when going backward) of the next candidate that has one. In the states
// -1 means no control; the result 0 means none was found.
int32_t FindNextKeyboardControl(const std::vector<BehaviourGUIState*>& candidates, int32_t keyboardControl,
                                bool forward)
{
    const int n = int(candidates.size());
    if (n == 0)
        return 0;
    int holder = -1;
    for (int i = 0; i < n && holder < 0; ++i)
        if (candidates[i]->hasKeyboardControl)
            holder = i;
    (void)keyboardControl;
    if (holder >= 0)
    {
        const int32_t own = forward ? candidates[holder]->nextKeyboardControl : candidates[holder]->previousKeyboardControl;
        if (own != -1)
            return own;
    }
    const int step = forward ? 1 : -1;
    int start = holder >= 0 ? holder + step : (forward ? 0 : n - 1);
    // The n steps end on the holder itself, so a lone candidate wraps round to its own first or
    // last control.
    for (int k = 0; k < n; ++k)
    {
        // The remainder of a negative number is negative or zero in C++, hence the added n: going
        // backward from holder 0 of 3, start is -1 and gives 2.
        const int i = ((start + step * k) % n + n) % n;
        const int32_t id = forward ? candidates[i]->firstKeyboardControl : candidates[i]->lastKeyboardControl;
        if (id != -1)
            return id;
    }
    return 0;
}

namespace
{
void ProcessGUIInputEvents()
{
    GetGUIManager().ProcessInputEvents();
}

bool GetGUIMouseUsed()
{
    // Asks through the pointer, so that a query with no manager answers false instead of creating
    // one.
    return GetGUIManagerPtr() && GetGUIManagerPtr()->GetMouseUsed();
}

void GUIRepaint()
{
    GetGUIManager().Repaint();
}
} // namespace

void InstallGUIPlayerLoopServices()
{
    INSTALL_PLAYER_LOOP_SERVICE(processGUIInputEvents, &ProcessGUIInputEvents);
    INSTALL_PLAYER_LOOP_SERVICE(getGUIMouseUsed, &GetGUIMouseUsed);
    INSTALL_PLAYER_LOOP_SERVICE(guiRepaint, &GUIRepaint);
}
