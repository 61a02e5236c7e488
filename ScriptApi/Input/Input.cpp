// Script API: Input and Touch.
#include "ScriptApi/Input/Input.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Joins the class prefix to the name by literal concatenation, so the argument must be a string
// literal.
#define VELTO_INPUT_CALL(name) "VeltoEngine.Input::" name
// Yes-or-no answers cross the boundary as int32_t; the wrappers below turn them into bool by
// comparing with zero.
ManagedInternalCall<int32_t (*)(int32_t)> s_GetKeyDownInt(VELTO_INPUT_CALL("GetKeyDownInt(System.Int32)"));
ManagedInternalCall<int32_t (*)(int32_t)> s_GetMouseButton(VELTO_INPUT_CALL("GetMouseButton(System.Int32)"));
ManagedInternalCall<int32_t (*)(int32_t)> s_GetMouseButtonDown(VELTO_INPUT_CALL("GetMouseButtonDown(System.Int32)"));
ManagedInternalCall<int32_t (*)(int32_t)> s_GetMouseButtonUp(VELTO_INPUT_CALL("GetMouseButtonUp(System.Int32)"));
ManagedInternalCall<float (*)(ManagedString*)> s_GetAxisRaw(VELTO_INPUT_CALL("GetAxisRaw(System.String)"));
ManagedInternalCall<int32_t (*)(ManagedString*)> s_GetButtonDown(VELTO_INPUT_CALL("GetButtonDown(System.String)"));
ManagedInternalCall<int32_t (*)(ManagedString*)> s_GetButtonUp(VELTO_INPUT_CALL("GetButtonUp(System.String)"));
// The vector reads fill a caller's variable through a reference instead of returning a value.
ManagedInternalCall<void (*)(Vector3&)> s_GetMousePosition(
    VELTO_INPUT_CALL("INTERNAL_get_mousePosition(VeltoEngine.Vector3&)"));
ManagedInternalCall<void (*)(Vector2&)> s_GetMouseScrollDelta(
    VELTO_INPUT_CALL("INTERNAL_get_mouseScrollDelta(VeltoEngine.Vector2&)"));
ManagedInternalCall<int32_t (*)()> s_GetMousePresent(VELTO_INPUT_CALL("get_mousePresent()"));
ManagedInternalCall<void (*)(Vector3&)> s_GetAcceleration(
    VELTO_INPUT_CALL("INTERNAL_get_acceleration(VeltoEngine.Vector3&)"));
ManagedInternalCall<int32_t (*)()> s_GetTouchCount(VELTO_INPUT_CALL("get_touchCount()"));
// Unlike the vectors, the touch record is returned by value, so the fields of Touch must keep the
// layout the engine writes.
ManagedInternalCall<Touch (*)(int32_t)> s_GetTouch(VELTO_INPUT_CALL("GetTouch(System.Int32)"));
ManagedInternalCall<void (*)(int32_t)> s_SetIMECompositionMode(
    VELTO_INPUT_CALL("set_imeCompositionMode(VeltoEngine.IMECompositionMode)"));
ManagedInternalCall<ManagedString* (*)()> s_GetCompositionString(VELTO_INPUT_CALL("get_compositionString()"));
ManagedInternalCall<void (*)(Vector2&)> s_SetCompositionCursorPos(
    VELTO_INPUT_CALL("INTERNAL_set_compositionCursorPos(VeltoEngine.Vector2&)"));
#undef VELTO_INPUT_CALL
}

// The code is passed on unchecked as a plain integer; the range check is behind the call, where
// 570 or -1 raises a script exception and 0 answers false.
bool Input::GetKeyDown(KeyCode key) { return s_GetKeyDownInt(int32_t(key)) != 0; }
// Also true in the frame a press begins, even if the button was released again within that frame.
// Buttons run from 0 to 6; other indices raise in this call and its two siblings.
bool Input::GetMouseButton(int32_t button) { return s_GetMouseButton(button) != 0; }
bool Input::GetMouseButtonDown(int32_t button) { return s_GetMouseButtonDown(button) != 0; }
bool Input::GetMouseButtonUp(int32_t button) { return s_GetMouseButtonUp(button) != 0; }
// A null reference is passed on as a null pointer. Null, empty and unknown names read as 0 here
// and as false in the two button calls.
float Input::GetAxisRaw(Ref<ManagedString> axisName) { return s_GetAxisRaw(axisName.Get()); }
bool Input::GetButtonDown(Ref<ManagedString> buttonName) { return s_GetButtonDown(buttonName.Get()) != 0; }
bool Input::GetButtonUp(Ref<ManagedString> buttonName) { return s_GetButtonUp(buttonName.Get()) != 0; }

Vector3 Input::get_mousePosition()
{
    // Zeroed first, so the result is defined even for a component the call leaves unwritten.
    Vector3 position{};
    s_GetMousePosition(position);
    return position;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 delta{};
    s_GetMouseScrollDelta(delta);
    return delta;
}

bool Input::get_mousePresent() { return s_GetMousePresent() != 0; }

Vector3 Input::get_acceleration()
{
    Vector3 acceleration{};
    s_GetAcceleration(acceleration);
    return acceleration;
}

int32_t Input::get_touchCount() { return s_GetTouchCount(); }
Touch Input::GetTouch(int32_t index) { return s_GetTouch(index); }

// Builds a new array on each call, with one engine call for the count and one for each touch.
// Without touches the result is an array of length 0, not null. Code that needs a single touch
// avoids the allocation by using GetTouch.
Ref<System::Array<Touch>> Input::get_touches()
{
    // The count is read once and sizes both the array and the loop, so the index cannot run past
    // the array.
    const int32_t count = get_touchCount();
    Ref<System::Array<Touch>> touches = System::Array<Touch>::New(count);
    // If GetTouch raises for one index, the exception leaves this method and no partly filled
    // array is returned.
    for (int32_t i = 0; i < count; ++i)
        touches->Elements()[i] = GetTouch(i);
    return touches;
}

// The enumerator's number is what the engine stores: On arrives as 1.
void Input::set_imeCompositionMode(IMECompositionMode mode) { s_SetIMECompositionMode(int32_t(mode)); }
// Without a composition in progress this is an empty string, not null, so callers can read its
// length directly.
Ref<ManagedString> Input::get_compositionString() { return s_GetCompositionString(); }
// The call takes a non-const reference; the by-value parameter gives it a copy, so the caller's
// vector stays unchanged.
void Input::set_compositionCursorPos(Vector2 position) { s_SetCompositionCursorPos(position); }

namespace
{
ManagedEnumRegistration<KeyCode> s_KeyCode(kManagedEngineImageName, "VeltoEngine", "KeyCode");
ManagedEnumRegistration<TouchPhase> s_TouchPhase(kManagedEngineImageName, "VeltoEngine", "TouchPhase");
ManagedEnumRegistration<IMECompositionMode> s_IMECompositionMode(kManagedEngineImageName, "VeltoEngine",
                                                                 "IMECompositionMode");
// The fields are registered as private under their own names, so script code reads a touch through
// the getters listed after them.
ManagedValueTypeRegistration<Touch> s_Touch(kManagedEngineImageName, "VeltoEngine", "Touch", [](ManagedClassBuilder<Touch>& c) {
    c.Field("m_FingerId", &Touch::m_FingerId, kManagedFieldPrivate)
        .Field("m_Position", &Touch::m_Position, kManagedFieldPrivate)
        .Field("m_RawPosition", &Touch::m_RawPosition, kManagedFieldPrivate)
        .Field("m_PositionDelta", &Touch::m_PositionDelta, kManagedFieldPrivate)
        .Field("m_TimeDelta", &Touch::m_TimeDelta, kManagedFieldPrivate)
        .Field("m_TapCount", &Touch::m_TapCount, kManagedFieldPrivate)
        .Field("m_Phase", &Touch::m_Phase, kManagedFieldPrivate)
        .Method("get_fingerId", &Touch::get_fingerId)
        .Method("get_position", &Touch::get_position)
        .Method("get_phase", &Touch::get_phase);
});
// Overloading one of these methods would make its address ambiguous here and would need a cast to
// pick the signature. get_touchSupported is listed like the others although it is answered in the
// header without an engine call.
ManagedClassRegistration<Input> s_Input(kManagedEngineImageName, "VeltoEngine", "Input", [](ManagedClassBuilder<Input>& c) {
    c.Method("GetKeyDown", &Input::GetKeyDown)
        .Method("GetMouseButton", &Input::GetMouseButton)
        .Method("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Method("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Method("GetAxisRaw", &Input::GetAxisRaw)
        .Method("GetButtonDown", &Input::GetButtonDown)
        .Method("GetButtonUp", &Input::GetButtonUp)
        .Method("get_mousePosition", &Input::get_mousePosition)
        .Method("get_mouseScrollDelta", &Input::get_mouseScrollDelta)
        .Method("get_mousePresent", &Input::get_mousePresent)
        .Method("get_acceleration", &Input::get_acceleration)
        .Method("get_touchCount", &Input::get_touchCount)
        .Method("GetTouch", &Input::GetTouch)
        .Method("get_touches", &Input::get_touches)
        .Method("get_touchSupported", &Input::get_touchSupported)
        .Method("set_imeCompositionMode", &Input::set_imeCompositionMode)
        .Method("get_compositionString", &Input::get_compositionString)
        .Method("set_compositionCursorPos", &Input::set_compositionCursorPos);
});
}
}

VELTO_SCRIPT_API_UNIT(Input)
