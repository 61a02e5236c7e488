#include "ScriptApi/Input/Input.h"

#include <vector>

#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Input/InputManager.h"

using namespace ScriptApiTesting;
using VeltoEngine::Input;
using VeltoEngine::KeyCode;

namespace
{
// The shell's touch snapshot, as a test sets it.
std::vector<BindingTouch> g_Touches;
// Makes the touch service refuse an index that the count says exists, the one way to reach the
// internal error apart from the out-of-bounds one.
bool g_TouchRecordFails = false;

class InputTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_Input = Object::Produce<InputManager>();
        // The internal calls find the manager through this slot, so it must be filled before a
        // test calls Input.
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        m_SavedServices = GetBindingServices();
        // These variables outlive the fixture, so leftovers of an earlier test are cleared here.
        g_Touches.clear();
        g_TouchRecordFails = false;
        BindingServices& services = GetBindingServices();
        services.getTouchCount = [] { return int(g_Touches.size()); };
        // A false return leaves the caller's record unwritten and stands for a touch that could
        // not be read.
        services.getTouch = [](int index, BindingTouch& touch) {
            if (g_TouchRecordFails || index < 0 || index >= int(g_Touches.size()))
                return false;
            touch = g_Touches[size_t(index)];
            return true;
        };
        services.getAcceleration = [] { return Vector3f(0.25f, -1.0f, 0.5f); };
    }
    void TearDown() override
    {
        GetBindingServices() = m_SavedServices;
        // The slot is emptied before the manager is deleted, so it does not point at a destroyed
        // object while the base class tears down.
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        DeleteObject(m_Input);
        ScriptApiTest::TearDown();
    }

    // Sets the axis value directly, with no joystick involved. The returned reference is into the
    // axis list, so use it before adding another axis, which may move the elements.
    InputAxis& AddJoystickAxis(const char* name, float value)
    {
        m_Input->m_Axes.push_back(InputAxis::JoystickAxis(name, 0));
        m_Input->m_Axes.back().value = value;
        return m_Input->m_Axes.back();
    }

    InputManager* m_Input = nullptr;
    BindingServices m_SavedServices;
};

TEST_F(InputTest, RegistersItsInternalCalls)
{
    // Names stand here without class prefix or parameter list. A new internal call of Input has to
    // be added here too; get_touchSupported is absent because it makes none.
    ExpectInternalCallsOfClass("Input", {"GetKeyDownInt", "GetMouseButton", "GetMouseButtonDown", "GetMouseButtonUp",
                                         "GetAxisRaw", "GetButtonDown", "GetButtonUp", "INTERNAL_get_mousePosition",
                                         "INTERNAL_get_mouseScrollDelta", "get_mousePresent",
                                         "INTERNAL_get_acceleration", "get_touchCount", "GetTouch",
                                         "set_imeCompositionMode", "get_compositionString",
                                         "INTERNAL_set_compositionCursorPos"});
}

TEST_F(InputTest, KeyCodesAndMouseButtonsOutsideTheirRangesRaise)
{
    const char* const keyError = "System.ArgumentException: Invalid KeyCode enum.";
    const char* const buttonError = "System.ArgumentException: Invalid mouse button index.";
    // Each range is probed on both sides of its ends: keys 0 and 569 pass while -1 and 570 raise;
    // button 6 passes while -1 and 7 raise. An empty text means that nothing was raised.
    const struct
    {
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {[] { Input::GetKeyDown(KeyCode(570)); }, keyError},
        {[] { Input::GetKeyDown(KeyCode(-1)); }, keyError},
        {[] { Input::GetKeyDown(KeyCode::None); }, ""},
        {[] { Input::GetKeyDown(KeyCode(569)); }, ""},
        {[] { Input::GetMouseButton(7); }, buttonError},
        {[] { Input::GetMouseButton(-1); }, buttonError},
        {[] { Input::GetMouseButtonDown(7); }, buttonError},
        {[] { Input::GetMouseButtonUp(-1); }, buttonError},
        {[] { Input::GetMouseButton(6); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptExceptionOf(c.call), c.raised);

    // Key 0 is no key even when its bit is somehow set.
    m_Input->keyDownThisFrame.set(0);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::None));
    // Button 6 is key 329, the last code before the joystick buttons start at 330.
    EXPECT_FALSE(Input::GetMouseButton(6));
}

TEST_F(InputTest, AMouseButtonIsHeldInTheFrameItsPressBegins)
{
    // Key 323 is mouse button 0. Both changes fall in one frame, so held, down and up must all
    // answer true, or a quick click would be lost.
    m_Input->SetKeyState(323, true);
    m_Input->SetKeyState(323, false);  // pressed and released within the frame
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    m_Input->NewInputFrame();
    EXPECT_FALSE(Input::GetMouseButton(0));
    m_Input->SetKeyState(324, true);
    // Button 1 stays pressed across the frame change: it is still held, but its press is no longer
    // new.
    m_Input->NewInputFrame();
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    m_Input->SetKeyState(int32_t(KeyCode::Space), true);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
}

TEST_F(InputTest, TheAxisOfLargestMagnitudeWinsAndTheEarlierOnATie)
{
    const struct
    {
        // Magnitudes are compared but the sign is kept: 0.3 against -0.8 gives -0.8. On the tie of
        // 0.5 and -0.5 the first one stays.
        float first, second, expected;
    } cases[] = {{0.3f, -0.8f, -0.8f}, {0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, {-0.25f, 0.1f, -0.25f}};
    for (const auto& c : cases)
    {
        m_Input->m_Axes.clear();
        AddJoystickAxis("Aim", c.first);
        // Sits between the two with the largest value, so a lookup that ignored names would return
        // 1.
        AddJoystickAxis("Other", 1.0f);
        AddJoystickAxis("Aim", c.second);
        EXPECT_EQ(Input::GetAxisRaw(ManagedStringNew("Aim")), c.expected) << c.first << " " << c.second;
    }
    // A key axis reads its raw direction; buttons count only on key axes.
    m_Input->m_Axes.clear();
    m_Input->m_Axes.push_back(InputAxis::Button("Fire", "space", ""));
    // Raw and smoothed values differ on purpose: reading 0.25 here would let the joystick axis win
    // with 0.5, while the raw 1 beats it.
    m_Input->m_Axes.back().rawValue = 1.0f;
    m_Input->m_Axes.back().value = 0.25f;
    AddJoystickAxis("Fire", 0.5f).positiveButton = 324;
    EXPECT_EQ(Input::GetAxisRaw(ManagedStringNew("Fire")), 1.0f);
    // Key 324 is the positive button of the joystick axis, so its press must not count as the
    // button Fire. Space, on the key axis of the same name, does count.
    m_Input->SetKeyState(324, true);
    EXPECT_FALSE(Input::GetButtonDown(ManagedStringNew("Fire")));
    m_Input->SetKeyState(int32_t(KeyCode::Space), true);
    EXPECT_TRUE(Input::GetButtonDown(ManagedStringNew("Fire")));
    EXPECT_FALSE(Input::GetButtonUp(ManagedStringNew("Fire")));

    // Unknown names, the empty name and null answer quietly.
    TestConsoleCapture capture;
    // Covers an unknown, an empty and a null name; the capture proves that none of them writes to
    // the console either.
    for (Ref<ManagedString> name : std::vector<Ref<ManagedString>>{ManagedStringNew("Nope"), ManagedStringNew(""), nullptr})
    {
        EXPECT_EQ(Input::GetAxisRaw(name), 0.0f);
        EXPECT_FALSE(Input::GetButtonDown(name));
        EXPECT_FALSE(Input::GetButtonUp(name));
    }
    EXPECT_TRUE(capture.Empty());
}

TEST_F(InputTest, TouchesAreCopiesOfTheSnapshotAndAMissingOneRaises)
{
    EXPECT_EQ(Input::get_touchCount(), 0);
    Ref<System::Array<VeltoEngine::Touch>> none = Input::get_touches();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_Length(), 0);
    // With no touches even index 0 is out of bounds.
    EXPECT_EQ(ScriptExceptionOf([] { Input::GetTouch(0); }), "System.ArgumentException: Index out of bounds.");

    BindingTouch first;
    first.fingerId = 3;
    first.position = Vector2f(10, 20);
    first.rawPosition = Vector2f(5, 470);
    first.tapCount = 2;
    first.phase = 1;
    BindingTouch second;
    second.fingerId = 7;
    second.position = Vector2f(-1, 2.5f);
    second.phase = 3;
    // From here the count is 2, so 0 and 1 are the valid indices, and 2 and -1 raise below.
    g_Touches = {first, second};
    EXPECT_EQ(Input::get_touchCount(), 2);
    Ref<System::Array<VeltoEngine::Touch>> touches = Input::get_touches();
    ASSERT_EQ(touches->get_Length(), 2);
    EXPECT_EQ(touches->Elements()[0].get_fingerId(), 3);
    EXPECT_EQ(touches->Elements()[0].get_position().x, 10.0f);
    // The record holds the phase as a number: 1 reads back as Moved, and 3 in the second touch as
    // Ended.
    EXPECT_EQ(touches->Elements()[0].get_phase(), VeltoEngine::TouchPhase::Moved);
    EXPECT_EQ(touches->Elements()[0].m_TapCount, 2);
    EXPECT_EQ(touches->Elements()[0].m_RawPosition.y, 470.0f);
    EXPECT_EQ(Input::GetTouch(1).get_position().y, 2.5f);
    EXPECT_EQ(Input::GetTouch(1).get_phase(), VeltoEngine::TouchPhase::Ended);
    EXPECT_EQ(ScriptExceptionOf([] { Input::GetTouch(2); }), "System.ArgumentException: Index out of bounds.");
    EXPECT_EQ(ScriptExceptionOf([] { Input::GetTouch(-1); }), "System.ArgumentException: Index out of bounds.");
    // Index 0 is within the count now, so the failure is reported as an internal error and not as
    // a bad index.
    g_TouchRecordFails = true;
    EXPECT_EQ(ScriptExceptionOf([] { Input::GetTouch(0); }), "VeltoEngine.VeltoException: Internal error.");
}

TEST_F(InputTest, MouseSensorsAndComposition)
{
    m_Input->mousePosition = Vector2f(12, 34);
    m_Input->mouseScrollDelta = Vector2f(0, -3);
    const VeltoEngine::Vector3 mouse = Input::get_mousePosition();
    EXPECT_EQ(mouse.x, 12.0f);
    EXPECT_EQ(mouse.y, 34.0f);
    // The manager holds two components; the third is filled with zero.
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_EQ(Input::get_mouseScrollDelta().y, -3.0f);
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_TRUE(Input::get_touchSupported());
    EXPECT_EQ(Input::get_acceleration().y, -1.0f);
    GetBindingServices().getAcceleration = nullptr;
    EXPECT_EQ(Input::get_acceleration().x, 0.0f);

    Ref<ManagedString> empty = Input::get_compositionString();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->m_Length, 0);
    // Non-ASCII UTF-8 bytes must come back unchanged after the trip through a managed string.
    m_Input->compositionString = "\xE3\x81\x8B";
    EXPECT_EQ(ManagedStringToCpp(Input::get_compositionString().Get()), "\xE3\x81\x8B");
    Input::set_imeCompositionMode(VeltoEngine::IMECompositionMode::On);
    EXPECT_EQ(m_Input->imeCompositionMode, 1);
    Input::set_compositionCursorPos(VeltoEngine::Vector2{4, 5});
    EXPECT_EQ(m_Input->compositionCursorPos.y, 5.0f);
}
}
