// Script API: Input (keys and mouse buttons by key code, named axes and buttons, the mouse as the
// touches emulate it, the touches, the accelerometer and the composition state) and Touch. No
// state of its own: every read goes to the engine as it stands at the call.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ScriptMath/ValueTypes.h"

namespace VeltoEngine
{
// 1 to 569 name keys; 323 + n is mouse button n, 330 on the joystick buttons; 0 is no key.
enum class KeyCode : int32_t
{
    None = 0,
    Space = 32,
    Mouse0 = 323,
};

enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// Crosses the boundary whole, as the engine's touch record.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    // The finger's move since the last frame (since it began, in the frame it began).
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    TouchPhase get_phase() const { return TouchPhase(m_Phase); }
};

struct Input : ManagedObject
{
    static bool GetKeyDown(KeyCode key);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static float GetAxisRaw(Ref<ManagedString> axisName);
    static bool GetButtonDown(Ref<ManagedString> buttonName);
    static bool GetButtonUp(Ref<ManagedString> buttonName);
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static Vector3 get_acceleration();
    static int32_t get_touchCount();
    static Touch GetTouch(int32_t index);
    static Ref<System::Array<Touch>> get_touches();
    static bool get_touchSupported() { return true; }
    static void set_imeCompositionMode(IMECompositionMode mode);
    static Ref<ManagedString> get_compositionString();
    static void set_compositionCursorPos(Vector2 position);
};
}
