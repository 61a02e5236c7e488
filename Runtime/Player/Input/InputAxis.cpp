// InputAxis: the preset forms and the per-frame update of key, mouse and joystick axes.
#include "Runtime/Player/Input/InputAxis.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Player/Input/InputManager.h"

InputAxis InputAxis::KeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                             const char* altNegative)
{
    InputAxis result(name);
    result.positiveButton = InputManager::StringToKey(positive);
    result.negativeButton = InputManager::StringToKey(negative);
    result.altPositiveButton = InputManager::StringToKey(altPositive);
    result.altNegativeButton = InputManager::StringToKey(altNegative);
    result.type = kKeyOrButtonAxis;
    // At 3 per second a held key takes a third of a second from 0 to 1, and a released one as long
    // to return.
    result.sensitivity = 3.0f;
    result.gravity = 3.0f;
    result.snap = true;
    return result;
}

InputAxis InputAxis::Button(const char* name, const char* positive, const char* altPositive)
{
    InputAxis result(name);
    result.positiveButton = InputManager::StringToKey(positive);
    result.altPositiveButton = InputManager::StringToKey(altPositive);
    result.negativeButton = result.altNegativeButton = 0;
    result.type = kKeyOrButtonAxis;
    // Large enough to make the value act as a switch: a frame of 0.02 s adds 20, which is clamped
    // to 1, and gravity takes it back to 0 as quickly.
    result.sensitivity = 1000.0f;
    result.gravity = 1000.0f;
    result.snap = false;
    return result;
}

InputAxis InputAxis::MouseAxis(const char* name, int32_t axisIndex)
{
    InputAxis result(name);
    result.type = kMouseMovementAxis;
    result.axis = axisIndex;
    result.dead = 0.0f;
    // The mouse update applies neither a dead zone nor a clamp, so a movement of 20 units gives
    // 2.0.
    result.sensitivity = 0.1f;
    return result;
}

InputAxis InputAxis::JoystickAxis(const char* name, int32_t axisIndex)
{
    InputAxis result(name);
    result.type = kJoystickAxis;
    result.axis = axisIndex;
    result.sensitivity = 1.0f;
    result.gravity = 0.0f;
    result.dead = 0.19f;
    result.snap = result.invert = false;
    return result;
}

void InputAxis::SetName(const char* name)
{
    m_Name = name;
    // Queries compare this hash before the text, so an axis whose m_Name is written directly is
    // not found by its new name until the hash is set again.
    nameHash = HashString(m_Name.c_str());
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Undo last frame's inversion before stepping the value.
    if (invert)
        value = -value;
    switch (type)
    {
        case kJoystickAxis:
            UpdateJoystick(input);
            break;
        case kMouseMovementAxis:
            UpdateMouse(input);
            break;
        case kKeyOrButtonAxis:
            UpdateKeys(input, deltaTime);
            break;
        default:
            break;
    }
    if (invert)
    {
        // Each of the three update forms sets rawValue afresh, so unlike value it needs no undoing
        // at the start of the next update.
        value = -value;
        rawValue = -rawValue;
    }
}

void InputAxis::UpdateJoystick(const InputManager& input)
{
    rawValue = input.GetJoystickPosition(joyNum, axis);
    // With sensitivity 1 and dead 0.19, a position of 0.595 gives (0.595 - 0.19) / 0.81 = 0.5. The
    // stretch lets the value leave the dead zone at 0 instead of jumping to 0.19.
    const float v = sensitivity * rawValue;
    if (v > 1.0f)
        value = 1.0f;
    else if (v < -1.0f)
        value = -1.0f;
    else if (-dead < v && v < dead)
        value = 0.0f;
    else if (dead >= 1.0f)
        value = 0.0f; // a dead zone that covers the whole range would divide by zero
    else if (v > 0.0f)
        value = (v - dead) / (1.0f - dead);
    else
        value = -((-v - dead) / (1.0f - dead));
}

void InputAxis::UpdateMouse(const InputManager& input)
{
    float d;
    // Index 2, like any index not listed, reads the vertical wheel.
    switch (axis)
    {
        case 0: d = input.mouseDelta.x; break;
        case 1: d = input.mouseDelta.y; break;
        case 3: d = input.mouseScrollDelta.x; break;
        default: d = input.mouseScrollDelta.y; break;
    }
    rawValue = d;
    value = sensitivity * d;
}

// Moves value towards 1 or -1 by sensitivity per second while a key of that side is held, and back
// to 0 by gravity per second when none is. With gravity 0 a released axis keeps its value.
void InputAxis::UpdateKeys(const InputManager& input, float deltaTime)
{
    const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
    const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
    rawValue = 0.0f;
    // Opposite keys cancel in rawValue, while value stays where it was and does not fall by
    // gravity.
    if (positive && negative)
        return;
    if (positive)
    {
        // Snapping uses up this frame; the step towards the pressed side starts with the next one.
        if (snap && value < 0.0f)
            value = 0.0f;
        else
        {
            value += deltaTime * sensitivity;
            if (value < 0.0f)
                value += deltaTime * gravity;
        }
        value = std::min(value, 1.0f);
        rawValue = 1.0f;
    }
    else if (negative)
    {
        if (snap && value > 0.0f)
            value = 0.0f;
        else
        {
            value -= deltaTime * sensitivity;
            if (value > 0.0f)
                value -= deltaTime * gravity;
        }
        value = std::max(value, -1.0f);
        rawValue = -1.0f;
    }
    else if (gravity != 0.0f)
    {
        // Falls back towards 0 and stops there.
        if (value > 0.0f)
            value = std::max(value - gravity * deltaTime, 0.0f);
        else if (value < 0.0f)
            value = std::min(value + gravity * deltaTime, 0.0f);
    }
}
