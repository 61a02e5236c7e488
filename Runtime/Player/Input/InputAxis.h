// InputAxis: one named virtual axis ("Horizontal", "Fire1"), driven by keys, mouse movement or a
// joystick axis, and its stored form (keys stored by name).
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Player/Input/KeyNameTable.h"
#include "Runtime/Serialize/SerializeTraits.h"

class InputManager;

enum InputAxisType
{
    kKeyOrButtonAxis = 0,
    kMouseMovementAxis = 1,
    kJoystickAxis = 2,
};

// Meta flag of the stored fields that the settings window shows in its own way.
const uint32_t kInputAxisFieldMetaFlags = 0x800;

// Final: its one virtual operation is Update, and lists destroy it by its own type.
class InputAxis final
{
public:
    InputAxis() { SetName(""); }
    explicit InputAxis(const char* name) { SetName(name); }

    // The preset forms of the default axes; keys are given by name.
    static InputAxis KeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                             const char* altNegative);
    static InputAxis Button(const char* name, const char* positive, const char* altPositive);
    static InputAxis MouseAxis(const char* name, int32_t axisIndex);
    static InputAxis JoystickAxis(const char* name, int32_t axisIndex);

    void SetName(const char* name);
    const std::string& GetName() const { return m_Name; }

    // Advances the axis by one frame of deltaTime seconds from the input state.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Name;
    uint32_t nameHash = 0;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    // 0 reads the combination of all joysticks.
    int32_t joyNum = 0;
    int32_t type = kKeyOrButtonAxis;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    void UpdateJoystick(const InputManager& input);
    void UpdateMouse(const InputManager& input);
    void UpdateKeys(const InputManager& input, float deltaTime);

    template<class TransferFunction>
    static void TransferKey(TransferFunction& transfer, int32_t& key, const char* name);
};

template<class TransferFunction>
void InputAxis::TransferKey(TransferFunction& transfer, int32_t& key, const char* name)
{
    std::string keyName;
    if (!transfer.IsReading())
        keyName = KeyCodeToName(key);
    transfer.Transfer(keyName, name, kInputAxisFieldMetaFlags);
    if (transfer.IsReading() && transfer.DidReadLastField())
        key = KeyNameToCode(keyName);
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, negativeButton, "negativeButton");
    TransferKey(transfer, positiveButton, "positiveButton");
    TransferKey(transfer, altNegativeButton, "altNegativeButton");
    TransferKey(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kInputAxisFieldMetaFlags);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert", AlignAfter);
    transfer.Transfer(type, "type", kInputAxisFieldMetaFlags);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    SetName(m_Name.c_str());
}
