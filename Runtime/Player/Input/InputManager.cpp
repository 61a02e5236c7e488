// InputManager: key and joystick state, the per-frame axis update, the axis queries, the default
// axes and the stored form (version 2: the axis list; version 1 lacked "Submit" and "Cancel").
#include "Runtime/Player/Input/InputManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// Code 0 means no key: unassigned axis buttons hold it, so it must not count as a key that can be
// pressed. The upper bound keeps the code inside the key sets.
bool IsKeyCode(int32_t key)
{
    return key > 0 && key < kKeyCount;
}

// Row 0, the combination of the joysticks, is a valid slot too, although a value written there
// lasts only until the next CombineJoysticks.
bool IsJoystickSlot(int32_t joystick, int32_t axisIndex)
{
    return joystick >= 0 && joystick < kJoystickRowCount && axisIndex >= 0 && axisIndex < kJoystickAxisCount;
}

// The hash comparison rejects differing names cheaply, and the text comparison then separates
// names that share a hash.
bool HasName(const InputAxis& axis, uint32_t hash, const std::string& name)
{
    return axis.nameHash == hash && axis.m_Name == name;
}
} // namespace

VELTO_IMPLEMENT_CLASS(InputManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(InputManager)

InputManager::InputManager(MemoryLabel label)
    : GlobalGameManager(label), imeCompositionMode(0), quitRequested(false), mouseFromTouches(true)
{
    BuildDefaultAxes();
    // The table is a plain array without an initializer, so it has to be cleared here.
    memset(joystickPositions, 0, sizeof(joystickPositions));
}

int32_t InputManager::StringToKey(const std::string& name)
{
    return KeyNameToCode(name);
}

const std::string& InputManager::KeyToString(int32_t key)
{
    return KeyCodeToName(key);
}

void InputManager::BuildKeyNameTable()
{
    ::BuildKeyNameTable();
}

void InputManager::Reset()
{
    Super::Reset();
    // BuildDefaultAxes appends, so the old axes must go first or the defaults would be added
    // behind them.
    m_Axes.clear();
    compositionString.clear();
    BuildDefaultAxes();
}

void InputManager::SetKeyState(int32_t key, bool down)
{
    if (!IsKeyCode(key))
        return;
    const size_t bit = size_t(key);
    if (down)
    {
        // The old state is tested before it is overwritten, so a repeated down raises no flag.
        // Once raised, the flag stays until the end of the frame even if the key is released
        // before that.
        if (!currentKeyState[bit])
            keyDownThisFrame[bit] = true;
        currentKeyState[bit] = true;
    }
    else
    {
        // A release of a key that does not count as down, for instance after ResetInputAxes,
        // reports nothing.
        if (currentKeyState[bit])
            keyUpThisFrame[bit] = true;
        currentKeyState[bit] = false;
    }
}

void InputManager::SetJoystickPosition(int32_t joystick, int32_t axisIndex, float position)
{
    if (IsJoystickSlot(joystick, axisIndex))
        joystickPositions[joystick][axisIndex] = position;
}

float InputManager::GetJoystickPosition(int32_t joystick, int32_t axisIndex) const
{
    return IsJoystickSlot(joystick, axisIndex) ? joystickPositions[joystick][axisIndex] : 0.0f;
}

bool InputManager::GetKey(int32_t key) const
{
    // The second test catches a tap that began and ended between two updates: the key is already
    // up, yet the axes still see it held for one frame.
    return IsKeyCode(key) && (currentKeyState[size_t(key)] || keyDownThisFrame[size_t(key)]);
}

bool InputManager::GetKeyDown(int32_t key) const
{
    return IsKeyCode(key) && keyDownThisFrame[size_t(key)];
}

bool InputManager::GetKeyUp(int32_t key) const
{
    return IsKeyCode(key) && keyUpThisFrame[size_t(key)];
}

void InputManager::CombineJoysticks()
{
    // Row 0 takes, per axis, the value of greatest magnitude; the lower joystick wins ties.
    for (int32_t k = 0; k < kJoystickAxisCount; ++k)
        joystickPositions[0][k] = 0.0f;
    // Magnitudes are compared but the signed value is stored: -0.8 in row 3 beats 0.6 in row 5,
    // and row 0 gets -0.8.
    for (int32_t row = 1; row < kJoystickRowCount; ++row)
        for (int32_t k = 0; k < kJoystickAxisCount; ++k)
            if (std::fabs(joystickPositions[row][k]) > std::fabs(joystickPositions[0][k]))
                joystickPositions[0][k] = joystickPositions[row][k];
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerPtr();
    // With a delta of 0, key axes neither rise nor fall, though they can still snap to 0. Mouse
    // and joystick axes update as usual because they use no time.
    ProcessInput(time ? time->activeTime.deltaTime : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    // Must come before the axis updates: axes with joyNum 0 read row 0 and would otherwise get the
    // previous frame's combination.
    CombineJoysticks();
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Has to run after ProcessInput and the frame's queries, which need the flags and movements
// cleared here. Held keys and joystick positions are lasting states, so they stay.
void InputManager::NewInputFrame()
{
    keyDownThisFrame.reset();
    keyUpThisFrame.reset();
    mouseDelta = Vector2f();
    mouseScrollDelta = Vector2f();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    // A key that is still held counts as up from here on, so the next down reported for it is a
    // new press.
    currentKeyState.reset();
    keyDownThisFrame.reset();
    keyUpThisFrame.reset();
    memset(joystickPositions, 0, sizeof(joystickPositions));
    mouseDelta = Vector2f();
    mouseScrollDelta = Vector2f();
}

bool InputManager::AnyButtonOfAxisNamed(const std::string& name, const KeySet& keys) const
{
    const uint32_t hash = HashString(name.c_str());
    // Several axes may share a name, as the keyboard and joystick forms of Fire1 do, so the search
    // goes on past a match whose keys are not in the set.
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != kKeyOrButtonAxis || !HasName(axis, hash, name))
            continue;
        const int32_t buttons[] = {axis.positiveButton, axis.negativeButton, axis.altPositiveButton,
                                   axis.altNegativeButton};
        for (int32_t key : buttons)
            if (IsKeyCode(key) && keys[size_t(key)])
                return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    // Reads the key flags and not the axis values, so the answer does not depend on ProcessInput
    // having run in this frame.
    return AnyButtonOfAxisNamed(name, keyDownThisFrame);
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    return AnyButtonOfAxisNamed(name, keyUpThisFrame);
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    const uint32_t hash = HashString(name.c_str());
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!HasName(axis, hash, name))
            continue;
        // A key axis gives its unsmoothed -1, 0 or 1. The other types give value, since their
        // rawValue has neither sensitivity nor dead zone applied: a position of 0.595 counts as
        // 0.5 on the default joystick axis.
        const float candidate = axis.type == kKeyOrButtonAxis ? axis.rawValue : axis.value;
        // Strictly greater, so on equal magnitudes the axis earlier in the list wins: -1 from the
        // keyboard holds against 1 from the joystick.
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

void InputManager::BuildDefaultAxes()
{
    m_Axes.push_back(InputAxis::KeyAxis("Horizontal", "right", "left", "d", "a"));
    m_Axes.push_back(InputAxis::KeyAxis("Vertical", "up", "down", "w", "s"));
    m_Axes.push_back(InputAxis::Button("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(InputAxis::Button("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(InputAxis::Button("Fire3", "left shift", "mouse 2"));
    m_Axes.push_back(InputAxis::Button("Jump", "space", ""));
    m_Axes.push_back(InputAxis::MouseAxis("Mouse X", 0));
    m_Axes.push_back(InputAxis::MouseAxis("Mouse Y", 1));
    m_Axes.push_back(InputAxis::MouseAxis("Mouse ScrollWheel", 2));
    m_Axes.push_back(InputAxis::JoystickAxis("Horizontal", 0));
    InputAxis vertical = InputAxis::JoystickAxis("Vertical", 1);
    // With the inversion, a position of 0.595 on joystick axis 1 gives -0.5.
    vertical.invert = true;
    m_Axes.push_back(vertical);
    m_Axes.push_back(InputAxis::Button("Fire1", "joystick button 0", ""));
    m_Axes.push_back(InputAxis::Button("Fire2", "joystick button 1", ""));
    m_Axes.push_back(InputAxis::Button("Fire3", "joystick button 2", ""));
    m_Axes.push_back(InputAxis::Button("Jump", "joystick button 3", ""));
    BuildSubmitCancelAxes();
}

// Kept apart from the other defaults because reading a version 1 list appends just these three.
void InputManager::BuildSubmitCancelAxes()
{
    m_Axes.push_back(InputAxis::Button("Submit", "return", "joystick button 0"));
    m_Axes.push_back(InputAxis::Button("Submit", "enter", "space"));
    m_Axes.push_back(InputAxis::Button("Cancel", "escape", "joystick button 1"));
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    transfer.SetVersion(2);
    // The axes hold only text, numbers and flags, no object references, so a pass that remaps
    // references has nothing to do here.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Axes, "m_Axes", kInputAxisFieldMetaFlags);
    // Appends only to a list that was really read. If the field was absent, the manager keeps the
    // axes it had, and the default ones already include Submit and Cancel.
    if (transfer.IsConvertingRead() && transfer.DidReadLastField() && transfer.IsVersionSmallerOrEqual(1))
        BuildSubmitCancelAxes();
}

InputManager& GetInputManager()
{
    // The slot must be filled before this is called; callers that may run without a manager need
    // GetInputManagerPtr and a null test.
    return *GetInputManagerPtr();
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerByIndex(kInputManagerSlot));
}

void RegisterClass_InputManager()
{
    // The constructor looks up the default axes' keys by name, so creating the name tables is tied
    // to the class and not to an instance.
    Object::RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClass, &CreateKeyNameTables,
                                   nullptr, &DestroyKeyNameTables);
}
