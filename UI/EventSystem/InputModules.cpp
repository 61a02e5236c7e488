/*
 * Turns polled mouse, touch and axis input into UI events sent to game objects. The base module
 * holds the shared helpers: raycast picking, enter and exit tracking, and reusable event data. The
 * pointer module adds one stored record per pointer id and the press, move and drag logic that
 * works on those records. The standalone and touch modules fill the records in Process and feed
 * them through that logic, so hover, press and drag state lasts from frame to frame. UpdateModule
 * has to run before ShouldActivateModule, which looks for movement between the last two sampled
 * mouse positions. The static objects at the end register the classes, fields and methods with the
 * managed type system under their script names.
 */
#include "UI/EventSystem/InputModules.h"

#include <cmath>
#include <string>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace EventSystems
{
namespace
{
// Drops the z component, since pointer records work in two dimensions.
Vector2 MousePosition()
{
    const Vector3 position = Input::get_mousePosition();
    return Vector2(position.x, position.y);
}
// Gives an empty string for a null managed string, so the ToString methods can append the result
// without a check.
std::string Text(Ref<ManagedString> text) { return text ? std::string(ManagedStringToCpp(text.Get()).c_str()) : ""; }
}

// ---- BaseInputModule ----

BaseInputModule::BaseInputModule() : m_RaycastResultCache(ManagedNew<ResultList>()) {}

// The event system is looked up on the same game object and kept in m_EventSystem. Processing and
// activation use that field directly, so this has to have found one before they run.
void BaseInputModule::OnEnable()
{
    UIBehaviour::OnEnable();
    m_EventSystem = GetComponent<EventSystem>();
    if (Alive(m_EventSystem))
        m_EventSystem->UpdateModules();
}

// Runs in the reverse order of OnEnable: the event system refreshes its modules first, then the
// base class is disabled.
void BaseInputModule::OnDisable()
{
    if (Alive(m_EventSystem))
        m_EventSystem->UpdateModules();
    UIBehaviour::OnDisable();
}

// This is the minimum condition for activation. The derived modules call it first and look at
// input only if it holds.
bool BaseInputModule::ShouldActivateModule() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }

// Returns the first entry, in list order, whose object is still alive, so the caller's ordering
// decides which hit wins. An empty list, or one holding only dead objects, gives a default
// RaycastResult.
RaycastResult BaseInputModule::FindFirstRaycast(Ref<ResultList> candidates)
{
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
        if (Alive((*candidates)[i].m_GameObject))
            return (*candidates)[i];
    return RaycastResult{};
}

// Compares squared lengths, which avoids a square root. With a dead zone of 0.6, (0.5, 0.3) gives
// 0.34 against 0.36 and yields None, while (0.5, 0.4) gives 0.41 and yields Right. The horizontal
// axis has to be strictly larger to win, so a tie such as (0.7, 0.7) goes to the vertical axis and
// yields Up.
MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone)
        return MoveDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0 ? MoveDirection::Right : MoveDirection::Left;
    return y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

// Finds the nearest shared ancestor. It climbs from g1 and, for every step, scans the whole chain
// above g2, so the first match is the deepest one. Both chains start at the objects themselves, so
// if g1 is a parent of g2 the result is g1. Dead inputs or separate hierarchies give null.
Ref<GameObject> BaseInputModule::FindCommonRoot(Ref<GameObject> g1, Ref<GameObject> g2)
{
    if (!Alive(g1) || !Alive(g2))
        return nullptr;
    for (Ref<Transform> t1 = g1->get_transform(); Alive(t1); t1 = t1->get_parent())
        for (Ref<Transform> t2 = g2->get_transform(); Alive(t2); t2 = t2->get_parent())
            if (Same(t1, t2))
                return t1->get_gameObject();
    return nullptr;
}

// Moves the hover from pointerEnter to newEnterTarget, notifying only the objects whose state
// changes. Going from A to B, both under Panel, sends exit to A and enter to B, while Panel gets
// neither and stays in hovered. Passing null as the target means the pointer has left everything.
void BaseInputModule::HandlePointerExitAndEnter(Ref<PointerEventData> currentPointerData, Ref<GameObject> newEnterTarget)
{
    // With either end missing there is no path between two objects to walk, so everything recorded
    // in hovered gets an exit. This also covers a pointerEnter that was destroyed while hovered,
    // as its parents are still in the list.
    if (!Alive(newEnterTarget) || !Alive(currentPointerData->pointerEnter))
    {
        Ref<PointerEventData::GameObjectList> hovered = currentPointerData->hovered;
        for (int32_t i = 0; i < hovered->get_Count(); ++i)
            ExecuteEvents::Execute(Ref<GameObject>((*hovered)[i]), currentPointerData, ExecuteEvents::pointerExitHandler);
        hovered->Clear();
        if (!Alive(newEnterTarget))
        {
            currentPointerData->pointerEnter = nullptr;
            return;
        }
    }
    // A pointer resting on the same object sends nothing, which keeps enter events from repeating
    // every frame.
    if (Same(currentPointerData->pointerEnter, newEnterTarget) && Alive(newEnterTarget))
        return;

    // Null when the old target is dead or lies in another hierarchy. The loops below then run all
    // the way to the root.
    Ref<GameObject> commonRoot = FindCommonRoot(currentPointerData->pointerEnter, newEnterTarget);
    if (Alive(currentPointerData->pointerEnter))
    {
        // Exits go from the old target upwards and stop short of the common root, which is still
        // under the pointer. When the new target is a child of the old one, the root is the old
        // target itself and no exit is sent.
        for (Ref<Transform> t = currentPointerData->pointerEnter->get_transform(); Alive(t); t = t->get_parent())
        {
            if (Alive(commonRoot) && Same(commonRoot->get_transform(), t))
                break;
            Ref<GameObject> gameObject = t->get_gameObject();
            ExecuteEvents::Execute(gameObject, currentPointerData, ExecuteEvents::pointerExitHandler);
            currentPointerData->hovered->Remove(gameObject);
        }
    }
    // Updated between the two walks, so exit handlers still see the old target in the event data
    // and enter handlers see the new one.
    currentPointerData->pointerEnter = newEnterTarget;
    // Enters also run from the target upwards. Each notified object is added to hovered, which is
    // what a later exit to nowhere relies on.
    for (Ref<Transform> t = newEnterTarget->get_transform(); Alive(t); t = t->get_parent())
    {
        Ref<GameObject> gameObject = t->get_gameObject();
        if (Same(gameObject, commonRoot))
            break;
        ExecuteEvents::Execute(gameObject, currentPointerData, ExecuteEvents::pointerEnterHandler);
        currentPointerData->hovered->Add(gameObject);
    }
}

// Hands out one shared instance that is reset and refilled on every call. A handler that keeps the
// reference will see it change at the next move, so values needed later have to be copied out.
Ref<AxisEventData> BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    // Creation waits for the first call because the event system is looked up in OnEnable, after
    // the constructor has run.
    if (!m_AxisEventData)
        m_AxisEventData = ManagedNew<AxisEventData>(get_eventSystem());
    m_AxisEventData->Reset();
    m_AxisEventData->m_MoveVector = Vector2(x, y);
    m_AxisEventData->m_MoveDir = DetermineMoveDirection(x, y, moveDeadZone);
    return m_AxisEventData;
}

// Shares a single instance in the same way as GetAxisEventData. Read results such as get_used
// before asking for the data again, because the next call resets them.
Ref<BaseEventData> BaseInputModule::GetBaseEventData()
{
    if (!m_BaseEventData)
        m_BaseEventData = ManagedNew<BaseEventData>(get_eventSystem());
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

// This and the Call functions below run a module's virtual methods through UI_VIRTUAL_CALL rather
// than by a direct C++ call. The call object is a function-local static, so it is built on first
// use and then kept. The module is an argument of each call, so one call object serves different
// modules.
void BaseInputModule::CallUpdateModule(BaseInputModule* module)
{
    static auto s_Call = UI_VIRTUAL_CALL(BaseInputModule, UpdateModule);
    s_Call(module);
}
bool BaseInputModule::CallIsModuleSupported(BaseInputModule* module)
{
    static auto s_Call = UI_VIRTUAL_CALL(BaseInputModule, IsModuleSupported);
    return s_Call(module);
}
bool BaseInputModule::CallShouldActivateModule(BaseInputModule* module)
{
    static auto s_Call = UI_VIRTUAL_CALL(BaseInputModule, ShouldActivateModule);
    return s_Call(module);
}
void BaseInputModule::CallActivateModule(BaseInputModule* module)
{
    static auto s_Call = UI_VIRTUAL_CALL(BaseInputModule, ActivateModule);
    s_Call(module);
}
void BaseInputModule::CallDeactivateModule(BaseInputModule* module)
{
    static auto s_Call = UI_VIRTUAL_CALL(BaseInputModule, DeactivateModule);
    s_Call(module);
}
void BaseInputModule::CallProcess(BaseInputModule* module)
{
    static auto s_Call = UI_VIRTUAL_CALL(BaseInputModule, Process);
    s_Call(module);
}
bool BaseInputModule::CallIsPointerOverGameObject(BaseInputModule* module, int32_t pointerId)
{
    static auto s_Call = UI_VIRTUAL_CALL(BaseInputModule, IsPointerOverGameObject);
    return s_Call(module, pointerId);
}

// ---- PointerInputModule ----

PointerInputModule::MouseState::MouseState() : m_TrackedButtons(ManagedNew<ButtonList>()) {}

// Checks the tracked buttons only, so it returns false until SetButtonState or GetButtonState has
// added one.
bool PointerInputModule::MouseState::AnyPressesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if ((*m_TrackedButtons)[i]->m_EventData->PressedThisFrame())
            return true;
    return false;
}

bool PointerInputModule::MouseState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if ((*m_TrackedButtons)[i]->m_EventData->ReleasedThisFrame())
            return true;
    return false;
}

// Finds the entry for a button or adds one, so callers never get null and a button has one entry
// at most. A fresh entry has its own MouseButtonEventData, but the pointer record inside it is
// filled in by SetButtonState.
Ref<PointerInputModule::ButtonState> PointerInputModule::MouseState::GetButtonState(InputButton button)
{
    for (int32_t i = 0; i < m_TrackedButtons->get_Count(); ++i)
        if ((*m_TrackedButtons)[i]->m_Button == button)
            return (*m_TrackedButtons)[i];
    Ref<ButtonState> state = ManagedNew<ButtonState>();
    state->m_Button = button;
    state->m_EventData = ManagedNew<MouseButtonEventData>();
    m_TrackedButtons->Add(state);
    return state;
}

// Stores a reference to the pointer record, not a copy. Changes made later in the frame by the
// press and drag steps show up through the button state too.
void PointerInputModule::MouseState::SetButtonState(InputButton button, FramePressState stateForMouseButton,
                                                    Ref<PointerEventData> data)
{
    Ref<ButtonState> state = GetButtonState(button);
    state->m_EventData->buttonState = stateForMouseButton;
    state->m_EventData->buttonData = data;
}

PointerInputModule::PointerInputModule() : m_PointerData(ManagedNew<PointerMap>()), m_MouseState(ManagedNew<MouseState>())
{
}

// Returns true only when a new record was created. False covers both a record that was found and
// one that is absent with create off, so callers tell those apart by testing data for null.
bool PointerInputModule::GetPointerData(int32_t id, Ref<PointerEventData>& data, bool create)
{
    // Cleared first so that a failed lookup cannot leave the caller holding an earlier record.
    data = nullptr;
    if (m_PointerData->TryGetValue(id, data) || !create)
        return false;
    data = ManagedNew<PointerEventData>(m_EventSystem);
    data->pointerId = id;
    m_PointerData->Add(id, data);
    return true;
}

void PointerInputModule::RemovePointerData(Ref<PointerEventData> data) { m_PointerData->Remove(data->pointerId); }

// Brings the record for one finger up to date and reports whether the touch began or ended this
// frame. A finger with no record counts as pressed whatever its phase, so one first seen in phase
// Ended is both pressed and released and still gets a full press cycle.
Ref<PointerEventData> PointerInputModule::GetTouchPointerEventData(const Touch& input, bool& pressed, bool& released)
{
    Ref<PointerEventData> data;
    const bool created = GetPointerData(input.m_FingerId, data, true);
    data->Reset();
    pressed = created || input.m_Phase == int32_t(TouchPhase::Began);
    released = input.m_Phase == int32_t(TouchPhase::Canceled) || input.m_Phase == int32_t(TouchPhase::Ended);
    if (created)
        data->position = input.m_Position;
    // Needs the previous position, so it must come before the next line overwrites it. Moving from
    // (100, 50) to (110, 45) gives (10, -5), and a new press gives zero.
    data->delta = pressed ? Vector2(0, 0) : input.m_Position - data->position;
    data->position = input.m_Position;
    data->button = InputButton::Left;
    m_EventSystem->RaycastAll(data, m_RaycastResultCache);
    data->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    // The list is shared by all pointers of this module. The chosen hit has already been copied
    // into the record, so the list can be emptied for the next raycast.
    m_RaycastResultCache->Clear();
    return data;
}

// Copies where the pointer is and what it is over. The press target, drag target, press position,
// click count and dragging flag are left alone, so each mouse button keeps its own press and drag
// while sharing one cursor.
void PointerInputModule::CopyFromTo(Ref<PointerEventData> from, Ref<PointerEventData> to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerPressRaycast = from->pointerPressRaycast;
    to->pointerEnter = from->pointerEnter;
}

PointerInputModule::FramePressState PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    const bool pressed = Input::GetMouseButtonDown(buttonId);
    const bool released = Input::GetMouseButtonUp(buttonId);
    // Tested before the single cases, because a quick click can go down and up within one frame
    // and would otherwise be reported as a press with no release.
    if (pressed && released)
        return FramePressState::PressedAndReleased;
    if (pressed)
        return FramePressState::Pressed;
    if (released)
        return FramePressState::Released;
    return FramePressState::NotChanged;
}

// Builds this frame's state for the three mouse buttons. Only the left record is positioned and
// raycast. The right and middle records take its results through CopyFromTo, so one raycast serves
// them all.
Ref<PointerInputModule::MouseState> PointerInputModule::GetMousePointerEventData()
{
    Ref<PointerEventData> leftData;
    const bool created = GetPointerData(kMouseLeftId, leftData, true);
    leftData->Reset();
    // Seeds the position of a new record so that its first delta is zero instead of a jump from
    // the default position.
    if (created)
        leftData->position = MousePosition();
    const Vector2 position = MousePosition();
    leftData->delta = position - leftData->position;
    leftData->position = position;
    leftData->scrollDelta = Input::get_mouseScrollDelta();
    leftData->button = InputButton::Left;
    m_EventSystem->RaycastAll(leftData, m_RaycastResultCache);
    leftData->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache->Clear();

    Ref<PointerEventData> rightData;
    GetPointerData(kMouseRightId, rightData, true);
    CopyFromTo(leftData, rightData);
    rightData->button = InputButton::Right;
    Ref<PointerEventData> middleData;
    GetPointerData(kMouseMiddleId, middleData, true);
    CopyFromTo(leftData, middleData);
    middleData->button = InputButton::Middle;

    m_MouseState->SetButtonState(InputButton::Left, StateForMouseButton(0), leftData);
    m_MouseState->SetButtonState(InputButton::Right, StateForMouseButton(1), rightData);
    m_MouseState->SetButtonState(InputButton::Middle, StateForMouseButton(2), middleData);
    return m_MouseState;
}

// Looks up without creating, so the result is null for a pointer id that has no record.
Ref<PointerEventData> PointerInputModule::GetLastPointerEventData(int32_t id)
{
    Ref<PointerEventData> data;
    GetPointerData(id, data, false);
    return data;
}

// Compares squared distances, and reaching the threshold exactly is enough. With a threshold of 5,
// a move of (3, 4) gives 25 against 25 and starts the drag.
bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    return (pressPos - currentPos).get_sqrMagnitude() >= threshold * threshold;
}

// Hover follows the raycast already stored in the record, so the record has to be refreshed
// earlier in the same frame.
void PointerInputModule::ProcessMove(Ref<PointerEventData> pointerEvent)
{
    HandlePointerExitAndEnter(pointerEvent, pointerEvent->pointerCurrentRaycast.m_GameObject);
}

// Starts a drag once the pointer has gone far enough from the press position, then sends a drag
// event on each later call in which the pointer moves. The drag target was chosen in ProcessPress,
// and without one nothing is sent.
void PointerInputModule::ProcessDrag(Ref<PointerEventData> pointerEvent)
{
    if (!pointerEvent->IsPointerMoving())
        return;
    if (Alive(pointerEvent->pointerDrag) && !pointerEvent->dragging &&
        ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position,
                        static_cast<float>(m_EventSystem->get_pixelDragThreshold()), pointerEvent->useDragThreshold))
    {
        ExecuteEvents::Execute(pointerEvent->pointerDrag, pointerEvent, ExecuteEvents::beginDragHandler);
        // Set after the begin handler returns, so that handler still sees dragging as false. The
        // block below runs in the same call, so the first drag event follows straight away.
        pointerEvent->dragging = true;
    }
    if (pointerEvent->dragging && Alive(pointerEvent->pointerDrag))
    {
        // When the dragged object is not the pressed one, for example a button inside a scrolling
        // list, the press is ended early. The pressed object gets its pointer up, and clearing
        // eligibleForClick stops the later release from counting as a click.
        if (!Same(pointerEvent->get_pointerPress(), pointerEvent->pointerDrag))
        {
            ExecuteEvents::Execute(pointerEvent->get_pointerPress(), pointerEvent, ExecuteEvents::pointerUpHandler);
            pointerEvent->eligibleForClick = false;
            pointerEvent->set_pointerPress(nullptr);
            pointerEvent->rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute(pointerEvent->pointerDrag, pointerEvent, ExecuteEvents::dragHandler);
    }
}

// Answers from the stored hover of the given pointer without a new raycast, so the result is as
// old as the last processed move. An unknown id gives false.
bool PointerInputModule::IsPointerOverGameObject(int32_t pointerId)
{
    Ref<PointerEventData> last = GetLastPointerEventData(pointerId);
    return last && Alive(last->pointerEnter);
}

// Sends exits for every known pointer, forgets all records and deselects the current object. Since
// the map ends up empty, the next update of any pointer builds a new record and treats it as newly
// created.
void PointerInputModule::ClearSelection()
{
    Ref<BaseEventData> baseEventData = GetBaseEventData();
    // Exit events may run script code; walk a copy of the records.
    Ref<System::Collections::Generic::List<Ref<PointerEventData>>> records =
        ManagedNew<System::Collections::Generic::List<Ref<PointerEventData>>>();
    m_PointerData->ForEach([&](const int32_t&, const Ref<PointerEventData>& data) { records->Add(data); });
    for (int32_t i = 0; i < records->get_Count(); ++i)
        HandlePointerExitAndEnter((*records)[i], nullptr);
    m_PointerData->Clear();
    if (Alive(m_EventSystem))
        m_EventSystem->SetSelectedGameObject(nullptr, baseEventData);
}

// Drops the selection when the press lands on something whose select handler is not the selected
// object. It only clears the selection and does not select the new object.
void PointerInputModule::DeselectIfSelectionChanged(Ref<GameObject> currentOverGo, Ref<BaseEventData> pointerEvent)
{
    Ref<GameObject> selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (!Same(selectHandler, m_EventSystem->get_currentSelectedGameObject()))
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

Ref<ManagedString> PointerInputModule::ToString()
{
    std::string text = "<b>Pointer Input Module of type: </b>" +
                       std::string(ManagedClassGetFullName(m_Class).c_str()) + "\n\n";
    m_PointerData->ForEach([&](const int32_t& id, const Ref<PointerEventData>& data) {
        // Leaves the lambda for this entry only. The walk goes on with the next record.
        if (!data)
            return;
        text += "<B>Pointer:</b> " + std::to_string(id) + "\n" + Text(data->ToString()) + "\n";
    });
    return ManagedStringNew(text.c_str());
}

// Runs the press part and then the release part for one pointer. Both flags may be set in one
// call, in which case the order gives a complete press and release. The touch flag changes only
// the hover handling, since a lifted finger is no longer over anything while a mouse cursor is.
void PointerInputModule::ProcessPress(Ref<PointerEventData> pointerEvent, bool pressed, bool released, bool touch)
{
    Ref<GameObject> currentOverGo = pointerEvent->pointerCurrentRaycast.m_GameObject;
    if (pressed)
    {
        // A new press starts as a possible click with no drag. ProcessDrag measures its threshold
        // from the pressPosition stored here and may later withdraw the click.
        pointerEvent->eligibleForClick = true;
        pointerEvent->delta = Vector2(0, 0);
        pointerEvent->dragging = false;
        pointerEvent->useDragThreshold = true;
        pointerEvent->pressPosition = pointerEvent->position;
        pointerEvent->pointerPressRaycast = pointerEvent->pointerCurrentRaycast;
        DeselectIfSelectionChanged(currentOverGo, pointerEvent);
        // A finger has no hover before it lands, so the enter events are sent here, ahead of the
        // pointer down.
        if (touch && !Same(pointerEvent->pointerEnter, currentOverGo))
        {
            HandlePointerExitAndEnter(pointerEvent, currentOverGo);
            pointerEvent->pointerEnter = currentOverGo;
        }
        Ref<GameObject> newPressed =
            ExecuteEvents::ExecuteHierarchy(currentOverGo, pointerEvent, ExecuteEvents::pointerDownHandler);
        // If nothing handled the pointer down, the object that would take the click becomes the
        // press target. The release compares against that target, so objects with only a click
        // handler can still be clicked.
        if (!Alive(newPressed))
            newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        const float time = Time::get_unscaledTime();
        // Counts repeated clicks on one target. Presses at 10.0 and 10.2 seconds are 0.2 apart and
        // give a count of 2, while another at 10.6 comes 0.4 later and starts again at 1. A
        // different target also starts at 1. Unscaled time keeps this independent of the game's
        // time scale.
        if (Same(newPressed, pointerEvent->lastPress))
        {
            pointerEvent->clickCount = time - pointerEvent->clickTime < 0.3f ? pointerEvent->clickCount + 1 : 1;
            pointerEvent->clickTime = time;
        }
        else
            pointerEvent->clickCount = 1;
        pointerEvent->set_pointerPress(newPressed);
        pointerEvent->rawPointerPress = currentOverGo;
        pointerEvent->clickTime = time;
        // The drag target is fixed at press time, so the same object keeps receiving the drag
        // after the pointer has moved off it. It is told about the possible drag before any
        // threshold is checked.
        pointerEvent->pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(currentOverGo);
        if (Alive(pointerEvent->pointerDrag))
            ExecuteEvents::Execute(pointerEvent->pointerDrag, pointerEvent, ExecuteEvents::initializePotentialDrag);
    }
    if (released)
    {
        ExecuteEvents::Execute(pointerEvent->get_pointerPress(), pointerEvent, ExecuteEvents::pointerUpHandler);
        // Despite its name, this holds the click handler for the object now under the pointer.
        Ref<GameObject> pointerUpHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        // A click needs the release to resolve to the same object as the press, with the click not
        // cancelled by a drag. Sliding from one button to another before letting go therefore
        // clicks neither. If it was no click and a drag target exists, the object under the
        // pointer is offered a drop.
        if (Same(pointerEvent->get_pointerPress(), pointerUpHandler) && pointerEvent->eligibleForClick)
            ExecuteEvents::Execute(pointerEvent->get_pointerPress(), pointerEvent, ExecuteEvents::pointerClickHandler);
        else if (Alive(pointerEvent->pointerDrag))
            ExecuteEvents::ExecuteHierarchy(currentOverGo, pointerEvent, ExecuteEvents::dropHandler);
        pointerEvent->eligibleForClick = false;
        pointerEvent->set_pointerPress(nullptr);
        pointerEvent->rawPointerPress = nullptr;
        // Comes after the drop, so the receiver can still read the drag target from the event and
        // the dragged object learns of the end last. The drag fields are cleared only once both
        // have run.
        if (Alive(pointerEvent->pointerDrag) && pointerEvent->dragging)
            ExecuteEvents::Execute(pointerEvent->pointerDrag, pointerEvent, ExecuteEvents::endDragHandler);
        pointerEvent->dragging = false;
        pointerEvent->pointerDrag = nullptr;
        if (touch)
        {
            ExecuteEvents::ExecuteHierarchy(pointerEvent->pointerEnter, pointerEvent, ExecuteEvents::pointerExitHandler);
            pointerEvent->pointerEnter = nullptr;
        }
        else if (!Same(currentOverGo, pointerEvent->pointerEnter))
        {
            // The call with null sends exits to the whole hovered chain, and the second call then
            // enters the new chain from scratch. A single direct call would skip the parents that
            // both objects share.
            HandlePointerExitAndEnter(pointerEvent, nullptr);
            HandlePointerExitAndEnter(pointerEvent, currentOverGo);
        }
    }
}

// ---- StandaloneInputModule ----

StandaloneInputModule::StandaloneInputModule()
    : m_HorizontalAxis(ManagedStringNew("Horizontal")),
      m_VerticalAxis(ManagedStringNew("Vertical")),
      m_SubmitButton(ManagedStringNew("Submit")),
      m_CancelButton(ManagedStringNew("Cancel"))
{
}

// Keeps the last two samples for the movement test in ShouldActivateModule. It should run once per
// frame, because a second call at the same cursor position makes both samples equal and hides the
// movement.
void StandaloneInputModule::UpdateModule()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MousePosition();
}

// A mouse is enough by itself. The setting lets the module count as supported without one.
bool StandaloneInputModule::IsModuleSupported() { return m_AllowActivationOnMobileDevice || Input::get_mousePresent(); }

bool StandaloneInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    // Any one signal is enough: submit, cancel, a non-zero axis, mouse movement or a left button
    // press. Every input is read even after one has matched, since the compound operator does not
    // short-circuit.
    bool activate = Input::GetButtonDown(m_SubmitButton);
    activate |= Input::GetButtonDown(m_CancelButton);
    activate |= !Mathf::Approximately(Input::GetAxisRaw(m_HorizontalAxis), 0.0f);
    activate |= !Mathf::Approximately(Input::GetAxisRaw(m_VerticalAxis), 0.0f);
    activate |= (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    activate |= Input::GetMouseButtonDown(0);
    return activate;
}

void StandaloneInputModule::ActivateModule()
{
    BaseInputModule::ActivateModule();
    // Both samples start at the current position, so movement from before the activation is not
    // seen as new.
    m_MousePosition = MousePosition();
    m_LastMousePosition = m_MousePosition;
    Ref<GameObject> toSelect = m_EventSystem->get_currentSelectedGameObject();
    // A live selection is kept. The configured first object is used only when there is none.
    if (!Alive(toSelect))
        toSelect = m_EventSystem->get_firstSelectedGameObject();
    m_EventSystem->SetSelectedGameObject(toSelect, GetBaseEventData());
}

// Keyboard and axis events go to the selected object in order of priority: update first, then
// move, then submit or cancel, each of the later ones only if nothing so far used the event. Mouse
// handling runs every time, even if an event was used or navigation events are off.
void StandaloneInputModule::Process()
{
    bool usedEvent = SendUpdateEventToSelectedObject();
    if (m_EventSystem->get_sendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent |= SendMoveEventToSelectedObject();
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
    ProcessMouseEvent();
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    if (!Alive(m_EventSystem->get_currentSelectedGameObject()))
        return false;
    Ref<BaseEventData> data = GetBaseEventData();
    ExecuteEvents::Execute(m_EventSystem->get_currentSelectedGameObject(), data, ExecuteEvents::updateSelectedHandler);
    return data->get_used();
}

// Submit and cancel may both fire in one frame and share the same event data, so the return value
// reflects use by either handler.
bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    if (!Alive(m_EventSystem->get_currentSelectedGameObject()))
        return false;
    Ref<BaseEventData> data = GetBaseEventData();
    if (Input::GetButtonDown(m_SubmitButton))
        ExecuteEvents::Execute(m_EventSystem->get_currentSelectedGameObject(), data, ExecuteEvents::submitHandler);
    // The selection is read again because the submit handler may have changed it.
    if (Input::GetButtonDown(m_CancelButton))
        ExecuteEvents::Execute(m_EventSystem->get_currentSelectedGameObject(), data, ExecuteEvents::cancelHandler);
    return data->get_used();
}

// On the frame an axis button goes down, the value is pushed to a full step, so a smoothed reading
// of 0.2 becomes 1. Without this it could fall below the move dead zone and the key press would be
// lost. A zero reading stays zero.
Vector2 StandaloneInputModule::GetRawMoveVector()
{
    Vector2 move(Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis));
    if (Input::GetButtonDown(m_HorizontalAxis))
        move.x = move.x < 0 ? -1.0f : (move.x > 0 ? 1.0f : 0.0f);
    if (Input::GetButtonDown(m_VerticalAxis))
        move.y = move.y < 0 ? -1.0f : (move.y > 0 ? 1.0f : 0.0f);
    return move;
}

// Sends at most one move per call and limits how often a held direction repeats. It returns true
// only if a handler used the event, so a frame held back by the timer returns false and lets
// Process go on to submit and cancel.
bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float time = Time::get_unscaledTime();
    const Vector2 movement = GetRawMoveVector();
    // Returning to neutral resets the count, so the next push is treated as a first move again.
    if (Mathf::Approximately(movement.x, 0.0f) && Mathf::Approximately(movement.y, 0.0f))
    {
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    bool allow = Input::GetButtonDown(m_HorizontalAxis) || Input::GetButtonDown(m_VerticalAxis);
    // A positive dot product means less than 90 degrees between this movement and the last one
    // sent. A right-angle turn gives zero and counts as a new direction.
    const bool similarDir = Vector2::Dot(movement, m_LastMoveVector) > 0;
    // A fresh button press goes through at once, and only held input waits. After the first move
    // the wait is m_RepeatDelay, and from the second on it is one over the action rate. With a
    // delay of 0.5 and a rate of 10, moves go out at about 0, 0.5, 0.6 and 0.7 seconds. A new
    // direction uses the short wait.
    if (!allow)
    {
        if (similarDir && m_ConsecutiveMoveCount == 1)
            allow = time > m_PrevActionTime + m_RepeatDelay;
        else
            allow = time > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    }
    if (!allow)
        return false;
    Ref<AxisEventData> axisEventData = GetAxisEventData(movement.x, movement.y, 0.6f);
    if (axisEventData->m_MoveDir != MoveDirection::None)
    {
        ExecuteEvents::Execute(m_EventSystem->get_currentSelectedGameObject(), axisEventData, ExecuteEvents::moveHandler);
        // Reset before the increment, so the first move in a new direction leaves the count at 1
        // and its first repeat waits for the full delay.
        if (!similarDir)
            m_ConsecutiveMoveCount = 0;
        m_ConsecutiveMoveCount++;
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    }
    else
        m_ConsecutiveMoveCount = 0;
    return axisEventData->get_used();
}

// Each button goes through press and then drag, so a drag target picked by a press is already set
// when the drag step runs. Hover is processed for the left record only, as the three buttons share
// one cursor and would otherwise repeat the enter and exit events.
void StandaloneInputModule::ProcessMouseEvent()
{
    Ref<MouseState> mouseData = GetMousePointerEventData();
    Ref<MouseButtonEventData> leftButtonData = mouseData->GetButtonState(InputButton::Left)->m_EventData;
    ProcessMousePress(leftButtonData);
    ProcessMove(leftButtonData->buttonData);
    ProcessDrag(leftButtonData->buttonData);
    ProcessMousePress(mouseData->GetButtonState(InputButton::Right)->m_EventData);
    ProcessDrag(mouseData->GetButtonState(InputButton::Right)->m_EventData->buttonData);
    ProcessMousePress(mouseData->GetButtonState(InputButton::Middle)->m_EventData);
    ProcessDrag(mouseData->GetButtonState(InputButton::Middle)->m_EventData->buttonData);
    Ref<PointerEventData> left = leftButtonData->buttonData;
    // Scrolling goes to the object under the cursor, whatever is selected or pressed.
    if (!Mathf::Approximately(left->scrollDelta.get_sqrMagnitude(), 0.0f))
    {
        Ref<GameObject> scrollHandler =
            ExecuteEvents::GetEventHandler<IScrollHandler>(left->pointerCurrentRaycast.m_GameObject);
        ExecuteEvents::ExecuteHierarchy(scrollHandler, left, ExecuteEvents::scrollHandler);
    }
}

void StandaloneInputModule::ProcessMousePress(Ref<MouseButtonEventData> data)
{
    // The final false marks this as a mouse, so a release refreshes the hover instead of ending
    // it.
    ProcessPress(data->buttonData, data->PressedThisFrame(), data->ReleasedThisFrame(), false);
}

// ---- TouchInputModule ----

void TouchInputModule::UpdateModule()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MousePosition();
}

bool TouchInputModule::IsModuleSupported() { return m_AllowActivationOnStandalone || Input::get_touchSupported(); }

// Without touch support, the left mouse button stands in for a finger.
bool TouchInputModule::UseFakeInput() { return !Input::get_touchSupported(); }

// With faked input, a left click or mouse movement activates the module. With real touches, one
// finger that has begun, moved or is resting is enough. Touches that have ended or been cancelled
// do not count, so a finger being lifted cannot activate it.
bool TouchInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    if (UseFakeInput())
        return Input::GetMouseButtonDown(0) || (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const int32_t phase = Input::GetTouch(i).m_Phase;
        if (phase == int32_t(TouchPhase::Began) || phase == int32_t(TouchPhase::Moved) ||
            phase == int32_t(TouchPhase::Stationary))
            return true;
    }
    return false;
}

void TouchInputModule::Process()
{
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
}

void TouchInputModule::FakeTouches()
{
    Ref<MouseState> mouseData = GetMousePointerEventData();
    Ref<MouseButtonEventData> leftData = mouseData->GetButtonState(InputButton::Left)->m_EventData;
    if (leftData->PressedThisFrame())
        leftData->buttonData->delta = Vector2(0, 0);
    ProcessTouchPress(leftData->buttonData, leftData->PressedThisFrame(), leftData->ReleasedThisFrame());
    // Hover and drag run only while the button is held, because a real finger gives no position
    // when it is not touching.
    if (Input::GetMouseButton(0))
    {
        ProcessMove(leftData->buttonData);
        ProcessDrag(leftData->buttonData);
    }
}

// Handles every current touch on its own record, so several fingers can press and drag
// independently.
void TouchInputModule::ProcessTouchEvents()
{
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const Touch input = Input::GetTouch(i);
        bool pressed = false;
        bool released = false;
        Ref<PointerEventData> pointer = GetTouchPointerEventData(input, pressed, released);
        ProcessTouchPress(pointer, pressed, released);
        if (!released)
        {
            ProcessMove(pointer);
            ProcessDrag(pointer);
        }
        else
            RemovePointerData(pointer);
    }
}

Ref<ManagedString> TouchInputModule::ToString()
{
    std::string text = UseFakeInput() ? "Input: Faked" : "Input: Touch";
    text += "\n";
    if (UseFakeInput())
    {
        // Null until the mouse has been processed for the first time, so the text then holds only
        // the heading.
        Ref<PointerEventData> pointer = GetLastPointerEventData(kMouseLeftId);
        if (pointer)
            text += Text(pointer->ToString()) + "\n";
    }
    else
        m_PointerData->ForEach([&](const int32_t& id, const Ref<PointerEventData>& data) {
            text += std::to_string(id) + ": " + (data ? Text(data->ToString()) : std::string()) + "\n";
        });
    return ManagedStringNew(text.c_str());
}

namespace
{
typedef PointerInputModule PIM;
// Each registration object names a class, its base and the members visible to scripts. The quoted
// strings are the lookup names, so renaming a C++ member does not rename it for scripts. Static
// objects in one source file are built from top to bottom, which puts each base module ahead of
// the modules derived from it.
ManagedClassRegistration<BaseInputModule, UIBehaviour> s_BaseInputModule(
    kUIImageName, kUIEventSystemsNamespace, "BaseInputModule", [](ManagedClassBuilder<BaseInputModule>& c) {
        c.Field("m_RaycastResultCache", &BaseInputModule::m_RaycastResultCache, kManagedFieldPrivate)
            .Field("m_AxisEventData", &BaseInputModule::m_AxisEventData, kManagedFieldPrivate)
            .Field("m_EventSystem", &BaseInputModule::m_EventSystem, kManagedFieldPrivate)
            .Field("m_BaseEventData", &BaseInputModule::m_BaseEventData, kManagedFieldPrivate)
            .Method("get_eventSystem", &BaseInputModule::get_eventSystem)
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, Process))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, GetAxisEventData))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, GetBaseEventData))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, IsPointerOverGameObject))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, ShouldActivateModule))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, DeactivateModule))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, ActivateModule))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, UpdateModule))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, IsModuleSupported))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, OnEnable))
            .VirtualMethod(UI_VIRTUAL(BaseInputModule, OnDisable))
            .Method("FindFirstRaycast", &BaseInputModule::FindFirstRaycast)
            .Method("DetermineMoveDirection",
                    static_cast<MoveDirection (*)(float, float)>(&BaseInputModule::DetermineMoveDirection))
            .Method("DetermineMoveDirection",
                    static_cast<MoveDirection (*)(float, float, float)>(&BaseInputModule::DetermineMoveDirection))
            .Method("FindCommonRoot", &BaseInputModule::FindCommonRoot)
            .Method("HandlePointerExitAndEnter", &BaseInputModule::HandlePointerExitAndEnter);
    });
// Nested classes are registered with the outer class name and a slash before their own name.
ManagedClassRegistration<PIM::MouseButtonEventData> s_MouseButtonEventData(
    kUIImageName, kUIEventSystemsNamespace, "PointerInputModule/MouseButtonEventData",
    [](ManagedClassBuilder<PIM::MouseButtonEventData>& c) {
        c.Field("buttonState", &PIM::MouseButtonEventData::buttonState)
            .Field("buttonData", &PIM::MouseButtonEventData::buttonData)
            .Method("PressedThisFrame", &PIM::MouseButtonEventData::PressedThisFrame)
            .Method("ReleasedThisFrame", &PIM::MouseButtonEventData::ReleasedThisFrame);
    });
ManagedClassRegistration<PIM::ButtonState> s_ButtonState(
    kUIImageName, kUIEventSystemsNamespace, "PointerInputModule/ButtonState", [](ManagedClassBuilder<PIM::ButtonState>& c) {
        c.Field("m_Button", &PIM::ButtonState::m_Button, kManagedFieldPrivate)
            .Field("m_EventData", &PIM::ButtonState::m_EventData, kManagedFieldPrivate);
    });
ManagedClassRegistration<PIM::MouseState> s_MouseState(
    kUIImageName, kUIEventSystemsNamespace, "PointerInputModule/MouseState", [](ManagedClassBuilder<PIM::MouseState>& c) {
        c.Field("m_TrackedButtons", &PIM::MouseState::m_TrackedButtons, kManagedFieldPrivate)
            .Method("AnyPressesThisFrame", &PIM::MouseState::AnyPressesThisFrame)
            .Method("AnyReleasesThisFrame", &PIM::MouseState::AnyReleasesThisFrame)
            .Method("GetButtonState", &PIM::MouseState::GetButtonState)
            .Method("SetButtonState", &PIM::MouseState::SetButtonState);
    });
ManagedClassRegistration<PointerInputModule, BaseInputModule> s_PointerInputModule(
    kUIImageName, kUIEventSystemsNamespace, "PointerInputModule", [](ManagedClassBuilder<PointerInputModule>& c) {
        c.Field("m_PointerData", &PIM::m_PointerData, kManagedFieldPrivate)
            .Field("m_MouseState", &PIM::m_MouseState, kManagedFieldPrivate)
            .Method("RemovePointerData", &PIM::RemovePointerData)
            .Method("CopyFromTo", &PIM::CopyFromTo)
            .Method("StateForMouseButton", &PIM::StateForMouseButton)
            .VirtualMethod(UI_VIRTUAL(PIM, GetMousePointerEventData))
            .Method("GetLastPointerEventData", &PIM::GetLastPointerEventData)
            .Method("ShouldStartDrag", &PIM::ShouldStartDrag)
            .VirtualMethod(UI_VIRTUAL(PIM, ProcessMove))
            .VirtualMethod(UI_VIRTUAL(PIM, ProcessDrag))
            .VirtualMethod(UI_VIRTUAL(PIM, IsPointerOverGameObject))
            .Method("ClearSelection", &PIM::ClearSelection)
            .Method("DeselectIfSelectionChanged", &PIM::DeselectIfSelectionChanged)
            .VirtualMethod(UI_VIRTUAL(PIM, ToString));
    });
ManagedClassRegistration<StandaloneInputModule, PointerInputModule> s_StandaloneInputModule(
    kUIImageName, kUIEventSystemsNamespace, "StandaloneInputModule", [](ManagedClassBuilder<StandaloneInputModule>& c) {
        typedef StandaloneInputModule S;
        // Attribute takes no field name and follows the field it belongs to, so keep each pair
        // together when reordering. The fields marked here are the settings, while the timing,
        // direction and mouse samples are working state and carry no attribute.
        c.Field("m_PrevActionTime", &S::m_PrevActionTime, kManagedFieldPrivate)
            .Field("m_LastMoveVector", &S::m_LastMoveVector, kManagedFieldPrivate)
            .Field("m_ConsecutiveMoveCount", &S::m_ConsecutiveMoveCount, kManagedFieldPrivate)
            .Field("m_LastMousePosition", &S::m_LastMousePosition, kManagedFieldPrivate)
            .Field("m_MousePosition", &S::m_MousePosition, kManagedFieldPrivate)
            .Field("m_HorizontalAxis", &S::m_HorizontalAxis, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_VerticalAxis", &S::m_VerticalAxis, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_SubmitButton", &S::m_SubmitButton, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_CancelButton", &S::m_CancelButton, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_InputActionsPerSecond", &S::m_InputActionsPerSecond, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_RepeatDelay", &S::m_RepeatDelay, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_AllowActivationOnMobileDevice", &S::m_AllowActivationOnMobileDevice, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Method("get_allowActivationOnMobileDevice", &S::get_allowActivationOnMobileDevice)
            .Method("set_allowActivationOnMobileDevice", &S::set_allowActivationOnMobileDevice)
            .VirtualMethod(UI_VIRTUAL(S, UpdateModule))
            .VirtualMethod(UI_VIRTUAL(S, IsModuleSupported))
            .VirtualMethod(UI_VIRTUAL(S, ShouldActivateModule))
            .VirtualMethod(UI_VIRTUAL(S, ActivateModule))
            .VirtualMethod(UI_VIRTUAL(S, DeactivateModule))
            .VirtualMethod(UI_VIRTUAL(S, Process))
            .Method("SendUpdateEventToSelectedObject", &S::SendUpdateEventToSelectedObject)
            .Method("SendMoveEventToSelectedObject", &S::SendMoveEventToSelectedObject)
            .Method("SendSubmitEventToSelectedObject", &S::SendSubmitEventToSelectedObject)
            .Method("GetRawMoveVector", &S::GetRawMoveVector)
            .Method("ProcessMouseEvent", &S::ProcessMouseEvent)
            .Method("ProcessMousePress", &S::ProcessMousePress);
    });
ManagedClassRegistration<TouchInputModule, PointerInputModule> s_TouchInputModule(
    kUIImageName, kUIEventSystemsNamespace, "TouchInputModule", [](ManagedClassBuilder<TouchInputModule>& c) {
        typedef TouchInputModule T;
        // Only the activation setting carries the serialize attribute. The two mouse samples are
        // overwritten by UpdateModule.
        c.Field("m_LastMousePosition", &T::m_LastMousePosition, kManagedFieldPrivate)
            .Field("m_MousePosition", &T::m_MousePosition, kManagedFieldPrivate)
            .Field("m_AllowActivationOnStandalone", &T::m_AllowActivationOnStandalone, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Method("get_allowActivationOnStandalone", &T::get_allowActivationOnStandalone)
            .Method("set_allowActivationOnStandalone", &T::set_allowActivationOnStandalone)
            .VirtualMethod(UI_VIRTUAL(T, UpdateModule))
            .VirtualMethod(UI_VIRTUAL(T, IsModuleSupported))
            .VirtualMethod(UI_VIRTUAL(T, ShouldActivateModule))
            .VirtualMethod(UI_VIRTUAL(T, Process))
            .VirtualMethod(UI_VIRTUAL(T, DeactivateModule))
            .VirtualMethod(UI_VIRTUAL(T, ToString))
            .Method("UseFakeInput", &T::UseFakeInput)
            .Method("FakeTouches", &T::FakeTouches)
            .Method("ProcessTouchEvents", &T::ProcessTouchEvents)
            .Method("ProcessTouchPress", &T::ProcessTouchPress);
    });
}
}
}

VELTO_UI_UNIT(InputModules)
