/*
 * Runs labels, buttons and toggles once per GUI event. Button and toggle share DoButtonLogic,
 * which remembers a press in the GUI state's hot control until the release arrives as a later
 * event. An event that a control takes is marked used in place.
 */
#include "Runtime/IMGUIStyles/GUIControls.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/Player/Input/GUIEvent.h"

namespace
{
// Presses, releases and space on the focused control; true on a click.
bool DoButtonLogic(const Rectf& rect, int controlID, bool on, const GUIContent& content, const GUIStyle& style)
{
    GUIState& state = GetGUIState();
    GUIEvent& event = state.GetCurrentEvent();
    const Vector2f& p = event.mousePosition;
    // The right and bottom edges are outside, so two rects that touch never both hold the pointer.
    const bool inside = p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height;
    int32_t& hot = state.GetIDState().hotControl;
    bool clicked = false;
    switch (state.GetEventTypeForControl(controlID))
    {
    case kGUIMouseDown:
        if (inside)
        {
            hot = controlID;
            event.type = kGUIUsed;
        }
        break;
    case kGUIMouseUp:
        // The control that took the press also takes the release, wherever the pointer is; only a
        // release inside counts as a click.
        if (hot == controlID)
        {
            hot = 0;
            event.type = kGUIUsed;
            clicked = inside;
        }
        break;
    case kGUIMouseDrag:
        if (hot == controlID)
            event.type = kGUIUsed;
        break;
    case kGUIKeyDown:
        if (event.character == 32 && state.keyboardControl == controlID)
        {
            event.type = kGUIUsed;
            clicked = true;
        }
        break;
    case kGUIRepaint:
        style.DrawWithControlID(rect, content, controlID, on);
        break;
    default:
        break;
    }
    // Only ever set here, so a change made by an earlier control is kept.
    if (clicked)
        state.changed = 1;
    return clicked;
}
} // namespace

void GUILabel::Do(const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (GetGUIState().GetCurrentEvent().type == kGUIRepaint)
        style.Draw(rect, content, false, false, false, false);
}

bool GUIButton::Do(const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    // The identifier is requested before the event type is looked at, so every event makes the
    // same request.
    const int id = GetGUIState().GetControlIDWithRect(kHint, 0, rect);
    return DoButtonLogic(rect, id, false, content, style);
}

bool GUIToggle::Do(const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style, int controlID)
{
    return DoButtonLogic(rect, controlID, value, content, style) ? !value : value;
}
