/*
 * Lends each behaviour's bookkeeping to the controls issued between BeginOnGUI and EndOnGUI.
 * Control requests walk that behaviour's remembered list, so an identifier survives from one event
 * to the next, and on a key press they also note the neighbours of the focused control. Event
 * types are filtered separately, by the enabled flag, the clip and the hot control. The focus
 * results stay in the behaviour after EndOnGUI, until its next pass resets them.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Player/Input/GUIEvent.h"

GUIState* g_GUIState = nullptr;

namespace
{
bool IsFocusable(int32_t focusType)
{
    // Types 1 and 3 upwards take keyboard focus; 0 and 2 do not.
    return focusType == 1 || focusType > 2;
}
} // namespace

void BehaviourGUIState::ResetForPass()
{
    // Only the cursor rewinds. The control list is kept, since it holds the identifiers to hand
    // out again.
    idIndex = 0;
    firstKeyboardControl = lastKeyboardControl = previousKeyboardControl = nextKeyboardControl = -1;
    hasKeyboardControl = false;
    focusSearch = kSearching;
}

GUIState::GUIState() : m_CurrentEvent(new GUIEvent())
{
    m_CurrentEvent->type = kGUIIgnore;
}

GUIState::~GUIState()
{
    if (m_OwnsEvent)
        delete m_CurrentEvent;
}

void GUIState::BeginOnGUI(BehaviourGUIState& behaviour)
{
    m_BehaviourState = &behaviour;
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    behaviour.ResetForPass();
    ++onGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_BehaviourState = nullptr;
    --onGUIDepth;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType)
{
    return NextControlID(hint, IsFocusable(focusType), nullptr);
}

int32_t GUIState::GetControlIDWithRect(int32_t hint, int32_t focusType, const Rectf& rect)
{
    return NextControlID(hint, IsFocusable(focusType), &rect);
}

int32_t GUIState::NextControlID(int32_t hint, bool focusable, const Rectf* rect)
{
    if (!m_BehaviourState)
        return m_IDState.nextControlID++;
    const int32_t type = m_CurrentEvent->type;
    if (type == kGUIUsed)
        return -1;
    BehaviourGUIState& b = *m_BehaviourState;
    size_t index = size_t(b.idIndex);
    // Searches forward only. With remembered hints 7, 8, 7 and ids 1, 2, 3, asking for 7 and 7
    // skips the 8 and gives 1 and 3. A hint not found ahead gets a new entry at the end.
    while (index < b.controls.size() && b.controls[index].hint != hint)
        ++index;
    if (index == b.controls.size())
        b.controls.push_back({hint, m_IDState.nextControlID++, focusable, Rectf(-1, -1, -1, -1)});
    b.idIndex = int32_t(index + 1);
    // Taken after the push, which may move the entries.
    ControlIDEntry& entry = b.controls[index];
    const int32_t id = entry.id;
    if (rect && type != kGUILayout && focusable)
        entry.rect = *rect;

    if (type == kGUIKeyDown && enabled == 1 && focusable)
    {
        // With focusable ids 1 to 4 and the focus on 3, this leaves first 1, previous 2, next 4
        // and last 4. A neighbour that does not exist stays -1.
        if (b.focusSearch == BehaviourGUIState::kCurrentSeen)
        {
            b.nextKeyboardControl = id;
            b.focusSearch = BehaviourGUIState::kNextFound;
        }
        else if (b.focusSearch == BehaviourGUIState::kSearching)
        {
            if (b.firstKeyboardControl == -1)
                b.firstKeyboardControl = id;
            if (id == keyboardControl)
            {
                b.focusSearch = BehaviourGUIState::kCurrentSeen;
                b.hasKeyboardControl = true;
            }
            else
            {
                b.previousKeyboardControl = id;
            }
        }
        b.lastKeyboardControl = id;
    }
    return id;
}

int32_t GUIState::GetEventType() const
{
    const int32_t t = m_CurrentEvent->type;
    if (enabled)
    {
        const bool pointer = t == kGUIMouseDown || t == kGUIMouseUp || t == kGUIDragUpdated ||
                             t == kGUIDragPerform || t == kGUIContextClick;
        return !m_ClipState.mouseInClip && pointer ? int32_t(kGUIIgnore) : t;
    }
    switch (t)
    {
    case kGUIRepaint:
    case kGUILayout:
    case kGUIUsed:
        return t;
    default:
        return kGUIIgnore;
    }
}

int32_t GUIState::GetEventTypeForControl(int32_t controlID) const
{
    const int32_t hot = m_IDState.hotControl;
    if (hot == 0)
        return GetEventType();
    const int32_t t = m_CurrentEvent->type;
    if (t > kGUIScrollWheel)
        return t;
    if (!enabled)
        return kGUIIgnore;
    const bool inClip = m_ClipState.mouseInClip != 0;
    // Types 4 to 6 land here, so the scroll wheel reaches the keyboard control as well as the hot
    // one.
    if (t >= kGUIKeyDown)
        return inClip || controlID == hot || controlID == keyboardControl ? t : int32_t(kGUIIgnore);
    return inClip || controlID == hot ? t : int32_t(kGUIIgnore);
}

void GUIState::SetNativeEvent(GUIEvent* event)
{
    // Passing the current event again must return before the delete, or the state would keep a
    // freed record.
    if (event == m_CurrentEvent || !event)
        return;
    if (m_OwnsEvent)
        delete m_CurrentEvent;
    m_OwnsEvent = false;
    m_CurrentEvent = event;
}

void CreateGUIState()
{
    if (!g_GUIState)
        g_GUIState = new GUIState();
}

void DestroyGUIState()
{
    delete g_GUIState;
    g_GUIState = nullptr;
}

