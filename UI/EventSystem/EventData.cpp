/*
 * Fills in the parts of the event records that need other types, and describes those records to
 * the managed runtime. A record holds little logic of its own: selection and input module requests
 * are passed on to its event system, and camera requests go to the raycaster kept in the stored
 * hit. References are tested with Alive before they are named or asked for a camera, so a
 * destroyed object reads as absent. The text methods build on small helpers that turn missing
 * values into fixed words. The registration objects at the end are file-scope statics, so they do
 * their work during static initialization, before a handler can receive a record.
 */
#include "UI/EventSystem/EventData.h"

#include <string>

#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/UILibrary.h"

namespace VeltoEngine
{
namespace EventSystems
{
namespace
{
// A null managed string becomes an empty one, so callers can join results without testing them.
std::string Text(Ref<ManagedString> text) { return text ? std::string(ManagedStringToCpp(text.Get()).c_str()) : std::string(); }
// Null and destroyed objects both give the word "Null", so a text dump shows the missing reference
// instead of dereferencing it.
std::string NameOf(Object* object)
{
    return Alive(object) ? Text(object->get_name()) : std::string("Null");
}
// Serves floats and int32_t values alike, since a double holds every int32_t exactly. The %g
// format keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", while 1234567
// gives "1.23457e+06".
std::string Number(double value)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}
}

// Both halves must still exist. A stored hit therefore turns invalid by itself once its object or
// its raycaster is destroyed, without a call to Clear.
bool RaycastResult::get_isValid() const { return Alive(module) && Alive(m_GameObject); }

// Dropping both references is what makes get_isValid false; the other fields are reset so no old
// numbers reach a later comparison. The normal becomes (0, 1, 0) here, whereas a newly constructed
// result starts with (0, 0, 0), so don't test the normal to find out whether a result is empty.
void RaycastResult::Clear()
{
    m_GameObject = nullptr;
    module = nullptr;
    distance = 0;
    index = 0;
    depth = 0;
    sortingLayer = 0;
    sortingOrder = 0;
    worldNormal = Vector3(0, 1, 0);
    worldPosition = Vector3(0, 0, 0);
}

Ref<ManagedString> RaycastResult::ToString() const
{
    // This early return also guards the code below, which calls into module without a further
    // test.
    if (!get_isValid())
        return ManagedStringNew("");
    // Looks for a camera on the raycaster's own game object, which is not the same question as
    // CallEventCamera. With no such component the line reads "Null".
    Ref<Camera> camera = module->get_gameObject()->GetComponent<Camera>();
    std::string text = "Name: " + NameOf(m_GameObject.Get()) + "\nmodule: " + NameOf(module.Get()) +
                       "\nmodule camera: " + NameOf(camera.Get()) + "\ndistance: " + Number(distance) +
                       "\nindex: " + Number(index) + "\ndepth: " + Number(depth) +
                       "\nworldNormal: " + Text(worldNormal.ToString()) +
                       "\nworldPosition: " + Text(worldPosition.ToString()) +
                       "\nmodule.sortOrderPriority: " + Number(BaseRaycaster::CallSortOrderPriority(module.Get())) +
                       "\nmodule.renderOrderPriority: " + Number(BaseRaycaster::CallRenderOrderPriority(module.Get())) +
                       "\nsortingLayer: " + Number(sortingLayer) + "\nsortingOrder: " + Number(sortingOrder);
    return ManagedStringNew(text.c_str());
}

// This and the two selection accessors go through m_EventSystem without a test, so the record must
// have been given an event system. The default constructor leaves that reference empty.
Ref<BaseInputModule> BaseEventData::get_currentInputModule() { return m_EventSystem->get_currentInputModule(); }
Ref<GameObject> BaseEventData::get_selectedObject() { return m_EventSystem->get_currentSelectedGameObject(); }
// Passes this record as the event data, so the select and deselect handlers receive the very
// record the caller holds. Called from inside one of those handlers, the request is refused by the
// selection guard in EventSystem.
void BaseEventData::set_selectedObject(Ref<GameObject> value) { m_EventSystem->SetSelectedGameObject(value, this); }

// The list is created in both constructors because a default Ref is null; code that adds to
// hovered can rely on it being there.
PointerEventData::PointerEventData() : hovered(ManagedNew<GameObjectList>()) {}

PointerEventData::PointerEventData(Ref<EventSystem> eventSystem) : BaseEventData(eventSystem)
{
    hovered = ManagedNew<GameObjectList>();
}

void PointerEventData::set_pointerPress(Ref<GameObject> value)
{
    // Setting the same object again must leave lastPress alone. With A pressed, setting B gives
    // lastPress A; a second B returns here and keeps A, where a plain assignment would have
    // overwritten it with B. Setting null counts as a change and moves B to lastPress.
    if (Same(m_PointerPress, value))
        return;
    lastPress = m_PointerPress;
    m_PointerPress = value;
}

// Follows the hit under the pointer now, so the answer can change as the pointer moves to another
// raycaster's objects. It is null when there is no hit or its raycaster was destroyed.
Ref<Camera> PointerEventData::get_enterEventCamera()
{
    return Alive(pointerCurrentRaycast.module) ? BaseRaycaster::CallEventCamera(pointerCurrentRaycast.module.Get())
                                                : Ref<Camera>();
}

// Uses the hit stored for the press, not the current one, so code that converts positions during a
// drag can stay with one camera while the pointer passes over other objects.
Ref<Camera> PointerEventData::get_pressEventCamera()
{
    return Alive(pointerPressRaycast.module) ? BaseRaycaster::CallEventCamera(pointerPressRaycast.module.Get())
                                              : Ref<Camera>();
}

// The bold tags are rich text for a display that understands them. When the current hit is invalid
// its ToString gives an empty string, so the text ends right after the "Current Raycast" heading.
Ref<ManagedString> PointerEventData::ToString()
{
    std::string text = "<b>Position</b>: " + Text(position.ToString()) + "\n<b>delta</b>: " + Text(delta.ToString()) +
                       "\n<b>eligibleForClick</b>: " + (eligibleForClick ? "True" : "False") +
                       "\n<b>pointerEnter</b>: " + NameOf(pointerEnter.Get()) +
                       "\n<b>pointerPress</b>: " + NameOf(m_PointerPress.Get()) +
                       "\n<b>lastPointerPress</b>: " + NameOf(lastPress.Get()) +
                       "\n<b>pointerDrag</b>: " + NameOf(pointerDrag.Get()) +
                       "\n<b>Use Drag Threshold</b>: " + (useDragThreshold ? "True" : "False") +
                       "\n<b>Current Raycast:</b>\n" + Text(pointerCurrentRaycast.ToString());
    return ManagedStringNew(text.c_str());
}

namespace
{
// The registered name is a string separate from the C++ identifier, so renaming an enum in C++
// does not rename it for managed code; change both together.
ManagedEnumRegistration<MoveDirection> s_MoveDirection(kUIImageName, kUIEventSystemsNamespace, "MoveDirection");
ManagedEnumRegistration<EventHandle> s_EventHandle(kUIImageName, kUIEventSystemsNamespace, "EventHandle");
// A slash in the name marks an enum nested in PointerEventData, matching its place in the C++
// struct.
ManagedEnumRegistration<PointerEventData::InputButton> s_InputButton(kUIImageName, kUIEventSystemsNamespace,
                                                                     "PointerEventData/InputButton");
ManagedEnumRegistration<PointerEventData::FramePressState> s_FramePressState(kUIImageName, kUIEventSystemsNamespace,
                                                                             "PointerEventData/FramePressState");
// Registered as a value type, unlike the event records below, which are classes. The object
// reference is a private field, and managed code reads it through get_gameObject.
ManagedValueTypeRegistration<RaycastResult> s_RaycastResult(
    kUIImageName, kUIEventSystemsNamespace, "RaycastResult", [](ManagedClassBuilder<RaycastResult>& c) {
        c.Field("m_GameObject", &RaycastResult::m_GameObject, kManagedFieldPrivate)
            .Field("module", &RaycastResult::module)
            .Field("distance", &RaycastResult::distance)
            .Field("index", &RaycastResult::index)
            .Field("depth", &RaycastResult::depth)
            .Field("sortingLayer", &RaycastResult::sortingLayer)
            .Field("sortingOrder", &RaycastResult::sortingOrder)
            .Field("worldPosition", &RaycastResult::worldPosition)
            .Field("worldNormal", &RaycastResult::worldNormal)
            .Method("get_gameObject", &RaycastResult::get_gameObject)
            .Method("get_isValid", &RaycastResult::get_isValid)
            .Method("Clear", &RaycastResult::Clear)
            .Method("ToString", &RaycastResult::ToString);
    });
ManagedClassRegistration<BaseEventData> s_BaseEventData(
    kUIImageName, kUIEventSystemsNamespace, "BaseEventData", [](ManagedClassBuilder<BaseEventData>& c) {
        c.Field("m_EventSystem", &BaseEventData::m_EventSystem, kManagedFieldPrivate)
            .Field("m_Used", &BaseEventData::m_Used, kManagedFieldPrivate)
            .Method("Reset", &BaseEventData::Reset)
            .Method("Use", &BaseEventData::Use)
            .Method("get_used", &BaseEventData::get_used)
            .Method("get_currentInputModule", &BaseEventData::get_currentInputModule)
            .Method("get_selectedObject", &BaseEventData::get_selectedObject)
            .Method("set_selectedObject", &BaseEventData::set_selectedObject);
    });
// The second template argument names the base, so the members registered for BaseEventData are not
// listed again. Only the getters are exposed; the move vector and direction are set from C++.
ManagedClassRegistration<AxisEventData, BaseEventData> s_AxisEventData(
    kUIImageName, kUIEventSystemsNamespace, "AxisEventData", [](ManagedClassBuilder<AxisEventData>& c) {
        c.Field("m_MoveVector", &AxisEventData::m_MoveVector, kManagedFieldPrivate)
            .Field("m_MoveDir", &AxisEventData::m_MoveDir, kManagedFieldPrivate)
            .Method("get_moveVector", &AxisEventData::get_moveVector)
            .Method("get_moveDir", &AxisEventData::get_moveDir);
    });
ManagedClassRegistration<PointerEventData, BaseEventData> s_PointerEventData(
    kUIImageName, kUIEventSystemsNamespace, "PointerEventData", [](ManagedClassBuilder<PointerEventData>& c) {
        // The pressed object is registered as private so that managed code goes through
        // set_pointerPress, which keeps lastPress in step. A direct write to the field would skip
        // that.
        c.Field("m_PointerPress", &PointerEventData::m_PointerPress, kManagedFieldPrivate)
            .Field("hovered", &PointerEventData::hovered)
            .Field("pointerEnter", &PointerEventData::pointerEnter)
            .Field("lastPress", &PointerEventData::lastPress)
            .Field("rawPointerPress", &PointerEventData::rawPointerPress)
            .Field("pointerDrag", &PointerEventData::pointerDrag)
            .Field("pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast)
            .Field("pointerPressRaycast", &PointerEventData::pointerPressRaycast)
            .Field("eligibleForClick", &PointerEventData::eligibleForClick)
            .Field("pointerId", &PointerEventData::pointerId)
            .Field("position", &PointerEventData::position)
            .Field("delta", &PointerEventData::delta)
            .Field("pressPosition", &PointerEventData::pressPosition)
            .Field("worldPosition", &PointerEventData::worldPosition)
            .Field("worldNormal", &PointerEventData::worldNormal)
            .Field("clickTime", &PointerEventData::clickTime)
            .Field("clickCount", &PointerEventData::clickCount)
            .Field("scrollDelta", &PointerEventData::scrollDelta)
            .Field("useDragThreshold", &PointerEventData::useDragThreshold)
            .Field("dragging", &PointerEventData::dragging)
            .Field("button", &PointerEventData::button)
            .Method("get_pointerPress", &PointerEventData::get_pointerPress)
            .Method("set_pointerPress", &PointerEventData::set_pointerPress)
            .Method("get_position", &PointerEventData::get_position)
            .Method("IsPointerMoving", &PointerEventData::IsPointerMoving)
            .Method("IsScrolling", &PointerEventData::IsScrolling)
            .Method("get_enterEventCamera", &PointerEventData::get_enterEventCamera)
            .Method("get_pressEventCamera", &PointerEventData::get_pressEventCamera)
            .Method("ToString", &PointerEventData::ToString);
    });
}
}
}

VELTO_UI_UNIT(EventData)
