// InputManager: the state of keys, mouse, touches as a mouse and up to eleven joysticks, turned
// into the named virtual axes that scripts read.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Player/Input/InputAxis.h"
#include "Runtime/Player/Input/KeyNameTable.h"

enum { kJoystickAxisCount = 20 };

class InputManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(InputManager, 13, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    typedef std::bitset<kKeyCount> KeySet;
    typedef std::vector<InputAxis, STLAllocator<InputAxis, MemoryLabel::Input>> AxisList;

    explicit InputManager(MemoryLabel label);

    // A freshly loaded manager starts from a clean input state.
    void CheckConsistency() override { ResetInputAxes(); }
    void Reset() override;

    // The key-name tables (see KeyNameTable.h).
    static int32_t StringToKey(const std::string& name);
    static const std::string& KeyToString(int32_t key);
    static void BuildKeyNameTable();

    // Written by the platform layer between frames. A repeated down or up is reported once;
    // code 0 and codes outside the table are ignored.
    void SetKeyState(int32_t key, bool down);
    // Ignored outside the 12 x 20 table.
    void SetJoystickPosition(int32_t joystick, int32_t axisIndex, float position);
    // 0 outside the table.
    float GetJoystickPosition(int32_t joystick, int32_t axisIndex) const;

    // Held includes a key pressed and released within this frame.
    bool GetKey(int32_t key) const;
    bool GetKeyDown(int32_t key) const;
    bool GetKeyUp(int32_t key) const;

    // Once per frame after the time step: rebuilds joystick row 0 and updates every axis with the
    // time manager's current delta (0 without a time manager).
    void ProcessInput();
    void ProcessInput(float deltaTime);
    // At the end of every frame: forgets what lasts one frame only.
    void NewInputFrame();
    void ResetInputAxes();

    // Queries by axis name; a name that no axis has gives false or 0.
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;

    void BuildDefaultAxes();
    void BuildSubmitCancelAxes();

    AxisList m_Axes;
    KeySet currentKeyState;
    KeySet keyDownThisFrame;
    KeySet keyUpThisFrame;
    Vector2f mouseDelta;
    Vector2f mouseScrollDelta;
    Vector2f mousePosition;
    // Row 0 combines rows 1 to 11; it is rebuilt every frame.
    float joystickPositions[kJoystickRowCount][kJoystickAxisCount];
    std::string compositionString;
    Vector2f compositionCursorPos;
    int32_t imeCompositionMode;
    bool quitRequested;
    bool mouseFromTouches;

private:
    bool AnyButtonOfAxisNamed(const std::string& name, const KeySet& keys) const;
    void CombineJoysticks();
};

// Slot 1 of the manager table.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

void RegisterClass_InputManager();
