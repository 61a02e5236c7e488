// Script API bindings of VeltoEngine.Input: reads of the input manager and of the shell's touch
// and sensor state as they stand at the call. Nothing here changes input state. Each body has the
// exact type of its script-side cell (value types as the script side's), so calls through the
// cells are calls of the function's own type.
#include <cstddef>
#include <cstring>

#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "ScriptApi/Input/Input.h"

// Each script call lands in one function that fetches the input manager or the shell's service
// table afresh and answers from it, keeping nothing between calls. Bad indices raise a script
// exception, while an absent manager or service gives a neutral answer such as false, zero or no
// touches. Key and mouse queries share one set of key bits, with mouse buttons mapped into the key
// code range. The two IME setters go the other way and store values on the manager. The
// registration function at the end ties each body to its script name.
static_assert(sizeof(VeltoEngine::Touch) == sizeof(BindingTouch) &&
                  offsetof(VeltoEngine::Touch, m_Phase) == offsetof(BindingTouch, phase) &&
                  offsetof(VeltoEngine::Touch, m_TimeDelta) == offsetof(BindingTouch, timeDelta),
              "a touch crosses as the shell's record");

namespace
{
const int32_t kFirstMouseButtonKey = 323;
const int32_t kLastKeyCode = 569;

const InputManager* ReadInput() { return GetInputManagerPtr(); }

// Does no range check of its own, so callers must have validated the key or button first.
bool KeyBit(const InputManager::KeySet& keys, int32_t key) { return keys[size_t(key)]; }

int32_t MouseButtonKey(int32_t button)
{
    // Buttons 0 to 6 become keys 323 to 329, so button 2 is key 325. The addition relies on the
    // raise not returning.
    if (button < 0 || button > 6)
        RaiseArgumentException("%s", "Invalid mouse button index.");
    return kFirstMouseButtonKey + button;
}

ScriptingBool GetKeyDownInt(int32_t key)
{
    if (key < 0 || key > kLastKeyCode)
        RaiseArgumentException("%s", "Invalid KeyCode enum.");
    const InputManager* input = ReadInput();
    // Key 0 passes the range check but is never reported as down. The manager is tested before its
    // bits are read, so a missing one gives false.
    return key != 0 && input && KeyBit(input->keyDownThisFrame, key);
}

// Held, or pressed this frame: a press and release within one frame still counts.
ScriptingBool GetMouseButton(int32_t button)
{
    const int32_t key = MouseButtonKey(button);
    const InputManager* input = ReadInput();
    // Both sets are needed: currentKeyState alone would miss a button that went down and up again
    // before this call.
    return input && (KeyBit(input->currentKeyState, key) || KeyBit(input->keyDownThisFrame, key));
}

ScriptingBool GetMouseButtonDown(int32_t button)
{
    const int32_t key = MouseButtonKey(button);
    const InputManager* input = ReadInput();
    return input && KeyBit(input->keyDownThisFrame, key);
}

ScriptingBool GetMouseButtonUp(int32_t button)
{
    const int32_t key = MouseButtonKey(button);
    const InputManager* input = ReadInput();
    return input && KeyBit(input->keyUpThisFrame, key);
}

float GetAxisRaw(ScriptingStringPtr name)
{
    const InputManager* input = ReadInput();
    // The converted name is a temporary that lives until the end of the full expression, so it
    // outlasts the lookup. Without a manager the name is not converted at all.
    return input ? input->GetAxisRaw(ManagedStringArg(name).AsString()) : 0.0f;
}

ScriptingBool GetButtonDown(ScriptingStringPtr name)
{
    const InputManager* input = ReadInput();
    return input && input->GetButtonDown(ManagedStringArg(name).AsString());
}

ScriptingBool GetButtonUp(ScriptingStringPtr name)
{
    const InputManager* input = ReadInput();
    return input && input->GetButtonUp(ManagedStringArg(name).AsString());
}

void GetMousePosition(VeltoEngine::Vector3& position)
{
    const InputManager* input = ReadInput();
    // The position is two-dimensional, so z is filled with 0. The output is written on both paths,
    // and the script never sees a stale value.
    position = input ? VeltoEngine::Vector3(input->mousePosition.x, input->mousePosition.y, 0.0f)
                     : VeltoEngine::Vector3(0, 0, 0);
}

void GetMouseScrollDelta(VeltoEngine::Vector2& delta)
{
    const InputManager* input = ReadInput();
    delta = input ? VeltoEngine::Vector2(input->mouseScrollDelta.x, input->mouseScrollDelta.y) : VeltoEngine::Vector2(0, 0);
}

// The mouse is the touches' emulation here.
ScriptingBool GetMousePresent() { return 0; }

void GetAcceleration(VeltoEngine::Vector3& acceleration)
{
    const BindingServices& services = GetBindingServices();
    // The service entry is a function pointer that may be unset; the acceleration then reads as
    // zero on all three axes.
    const Vector3f sample = services.getAcceleration ? services.getAcceleration() : Vector3f(0, 0, 0);
    acceleration = VeltoEngine::Vector3(sample.x, sample.y, sample.z);
}

int32_t GetTouchCount()
{
    const BindingServices& services = GetBindingServices();
    return services.getTouchCount ? services.getTouchCount() : 0;
}

VeltoEngine::Touch GetTouch(int32_t index)
{
    // With no touch count service the count is 0, so every index is refused here. With two
    // touches, indices 0 and 1 pass.
    if (index < 0 || index >= GetTouchCount())
        RaiseArgumentException("%s", "Index out of bounds.");
    const BindingServices& services = GetBindingServices();
    BindingTouch touch;
    // The record is read only after the service has reported success, since it is not initialised
    // before. The count and the record come from separate calls, so a refusal is still possible
    // here and raises.
    if (!services.getTouch || !services.getTouch(index, touch))
        RaiseEngineException("%s", "Internal error.");
    VeltoEngine::Touch copy;
    // The byte copy depends on the size and offset assertions at the top of the file. A field
    // added to one of the two records must be added to the other.
    memcpy(&copy, &touch, sizeof(copy));
    return copy;
}

void SetIMECompositionMode(int32_t mode)
{
    // Uses the manager pointer directly because ReadInput returns a const one. Without a manager
    // the value is dropped silently.
    if (InputManager* input = GetInputManagerPtr())
        input->imeCompositionMode = mode;
}

ScriptingStringPtr GetCompositionString()
{
    const InputManager* input = ReadInput();
    return ScriptingStringNew(input ? input->compositionString.c_str() : "");
}

void SetCompositionCursorPos(VeltoEngine::Vector2& position)
{
    // The position comes by reference because that is the form of the script cell; it is only
    // read.
    if (InputManager* input = GetInputManagerPtr())
        input->compositionCursorPos = Vector2f(position.x, position.y);
}
}

void RegisterBindings_Input()
{
    // The INTERNAL_ entries here pass their vector by reference, the others pass or return values
    // directly. A changed signature has to change on the script side as well.
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetKeyDownInt", &GetKeyDownInt),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetMouseButton", &GetMouseButton),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetMouseButtonDown", &GetMouseButtonDown),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetMouseButtonUp", &GetMouseButtonUp),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetAxisRaw", &GetAxisRaw),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetButtonDown", &GetButtonDown),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetButtonUp", &GetButtonUp),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::INTERNAL_get_mousePosition", &GetMousePosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::INTERNAL_get_mouseScrollDelta", &GetMouseScrollDelta),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::get_mousePresent", &GetMousePresent),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::INTERNAL_get_acceleration", &GetAcceleration),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::get_touchCount", &GetTouchCount),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::GetTouch", &GetTouch),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::set_imeCompositionMode", &SetIMECompositionMode),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::get_compositionString", &GetCompositionString),
        VELTO_INTERNAL_CALL("VeltoEngine.Input::INTERNAL_set_compositionCursorPos", &SetCompositionCursorPos),
    };
    RegisterInternalCallList(calls);
}
