// Tests of the input manager and its axes: the default axes, keys, joysticks and mouse, the axis
// queries, the resets and the stored form.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// An axis as stored, keys by name; for layouts and names the manager itself does not write.
struct StoredAxis
{
    // The same type name as InputAxis gives, so a type tree made from this struct names its nodes
    // alike.
    static const char* GetTypeString() { return "InputAxis"; }
    std::string name, descriptive, descriptiveNegative;
    // Text in place of key codes lets a test store names that the key table does not know.
    std::string negative, positive, altNegative, altPositive;
    float gravity = 0, dead = 0, sensitivity = 0;
    bool snap = false, invert = false;
    int32_t type = 0, axis = 0, joyNum = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names, order, flags and the alignment after invert repeat InputAxis::Transfer. A change
        // there has to be repeated here, because a plain stream read gets no type tree and depends
        // on the order alone.
        transfer.SetVersion(3);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(descriptive, "descriptiveName");
        transfer.Transfer(descriptiveNegative, "descriptiveNegativeName");
        transfer.Transfer(negative, "negativeButton", 0x800);
        transfer.Transfer(positive, "positiveButton", 0x800);
        transfer.Transfer(altNegative, "altNegativeButton", 0x800);
        transfer.Transfer(altPositive, "altPositiveButton", 0x800);
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity", 0x800);
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert", AlignAfter);
        transfer.Transfer(type, "type", 0x800);
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
    }
};

// Has the manager's stored layout but a version the test can choose, whereas the manager itself
// always sets 2.
struct StoredInputManager
{
    static const char* GetTypeString() { return "InputManager"; }
    int32_t version = 2;
    std::vector<StoredAxis> axes;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(axes, "m_Axes", 0x800);
    }
};

// The second keys stay empty and type stays 0, a key axis. Unlike InputAxis::KeyAxis, this leaves
// snap off.
StoredAxis StoredKeyAxis(const char* name, const char* positive, const char* negative)
{
    StoredAxis axis;
    axis.name = name;
    axis.positive = positive;
    axis.negative = negative;
    axis.gravity = 3;
    axis.sensitivity = 3;
    axis.dead = 0.001f;
    return axis;
}

// Gives each test a manager of its own with the default axes. Key changes made through Press reach
// the axes only at the next Frame or ProcessInput.
class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = Object::Produce<InputManager>();
        ASSERT_NE(m_Input, nullptr);
    }
    void TearDown() override { DeleteObject(m_Input); }

    // Goes by position because names repeat in the default list: both the keyboard and the
    // joystick have a "Horizontal".
    InputAxis& Axis(size_t index) { return m_Input->m_Axes[index]; }
    void Press(const char* key, bool down = true) { m_Input->SetKeyState(InputManager::StringToKey(key), down); }
    // One frame: input processed with the given delta, then the end of the frame.
    void Frame(float deltaTime)
    {
        // The axes must read the down flags before NewInputFrame clears them. For the same reason
        // a test that checks GetButtonDown has to do so before it calls Frame.
        m_Input->ProcessInput(deltaTime);
        m_Input->NewInputFrame();
    }

    // Writes the stored form and reads it into the manager through the type tree of that same
    // form, so that the manager meets an older version as it would in old data.
    void ReadConverted(StoredInputManager& stored)
    {
        TypeTree tree;
        // The version that the struct sets goes into the tree, and this is how the converting read
        // learns that a list is of version 1.
        GenerateTree(stored, tree);
        Bytes bytes = WriteToBytes(stored);
        BlockedByteStream stream(bytes);
        ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        ConvertingReadObject(*m_Input, transfer);
    }

    InputManager* m_Input = nullptr;
};

// Positions in the default list. Adding, removing or moving a default axis shifts them, and
// StartsWithTheDefaultAxesInOrder is the test that pins the order down.
enum { kKeyboardHorizontal = 0, kJump = 5, kMouseX = 6, kJoystickHorizontal = 9, kJoystickVertical = 10 };

TEST_F(InputManagerTest, StartsWithTheDefaultAxesInOrder)
{
    // One row for each default axis in list order. The type column holds the InputAxisType values:
    // 0 for keys, 1 for mouse movement, 2 for a joystick axis.
    struct Expected
    {
        const char* name;
        int32_t type;
        const char *positive, *negative, *altPositive, *altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int32_t axis;
    } expected[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
        {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
    };
    // Asserted and not merely expected, because the loop below indexes the manager's list by the
    // size of the table.
    ASSERT_EQ(m_Input->m_Axes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const Expected& e = expected[i];
        const InputAxis& a = Axis(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(a.m_Name, e.name);
        // Name queries compare the hash first, so an axis with a wrong hash could not be found by
        // its name.
        EXPECT_EQ(a.nameHash, HashString(e.name));
        EXPECT_EQ(a.type, e.type);
        EXPECT_EQ(a.positiveButton, InputManager::StringToKey(e.positive));
        EXPECT_EQ(a.negativeButton, InputManager::StringToKey(e.negative));
        EXPECT_EQ(a.altPositiveButton, InputManager::StringToKey(e.altPositive));
        EXPECT_EQ(a.altNegativeButton, InputManager::StringToKey(e.altNegative));
        EXPECT_EQ(a.gravity, e.gravity);
        EXPECT_EQ(a.dead, e.dead);
        EXPECT_EQ(a.sensitivity, e.sensitivity);
        EXPECT_EQ(a.snap, e.snap);
        EXPECT_EQ(a.invert, e.invert);
        EXPECT_EQ(a.axis, e.axis);
        // Joystick 0 is the combined row, so the default joystick axes react to whichever joystick
        // is moved.
        EXPECT_EQ(a.joyNum, 0);
        EXPECT_TRUE(a.descriptiveName.empty() && a.descriptiveNegativeName.empty());
    }
    EXPECT_TRUE(m_Input->mouseFromTouches);
    EXPECT_FALSE(m_Input->quitRequested);
    EXPECT_EQ(m_Input->imeCompositionMode, 0);
    EXPECT_STREQ(m_Input->GetName(), "InputManager");

    // The manager is in the table just for this check. It is taken out again so that the slot does
    // not keep a pointer to an object that TearDown deletes.
    SetManagerPtrByIndex(kInputManagerSlot, m_Input);
    EXPECT_EQ(GetInputManagerPtr(), m_Input);
    SetManagerPtrByIndex(kInputManagerSlot, nullptr);
}

TEST_F(InputManagerTest, KeyAxisRisesFallsAndSnaps)
{
    InputAxis& horizontal = Axis(kKeyboardHorizontal);
    Press("right");
    // 0.1 s at sensitivity 3 gives 0.3, while rawValue goes to 1 at once.
    Frame(0.1f);
    EXPECT_NEAR(horizontal.value, 0.3f, 1e-6);
    EXPECT_EQ(horizontal.rawValue, 1.0f);
    // A whole second would add 3, but the clamp stops the value at exactly 1, so the comparison
    // can be exact.
    Frame(1.0f);
    EXPECT_EQ(horizontal.value, 1.0f);

    // Released: falls by gravity (3 per second) and stops at exactly 0.
    Press("right", false);
    Frame(0.1f);
    EXPECT_NEAR(horizontal.value, 0.7f, 1e-6);
    EXPECT_EQ(horizontal.rawValue, 0.0f);
    // Gravity would take off 1.5 from the remaining 0.7; the limit at 0 keeps the value from
    // swinging to the negative side.
    Frame(0.5f);
    EXPECT_EQ(horizontal.value, 0.0f);

    // The opposite key while the value is positive: 0 in that frame, negative from the next.
    Press("d");
    // "d" and "a" are the second keys of the same axis. The value rises to 0.3 with "d", then "a"
    // makes it snap to 0, while rawValue follows the new key in that same frame.
    Frame(0.1f);
    Press("d", false);
    Press("a");
    Frame(0.1f);
    EXPECT_EQ(horizontal.value, 0.0f);
    EXPECT_EQ(horizontal.rawValue, -1.0f);
    Frame(0.1f);
    EXPECT_NEAR(horizontal.value, -0.3f, 1e-6);

    // Both directions held: the value stays.
    Press("right");
    // "a" is still down from the step above, so "right" now opposes it. Gravity does not act
    // either, because keys are held.
    Frame(0.1f);
    EXPECT_NEAR(horizontal.value, -0.3f, 1e-6);
    EXPECT_EQ(horizontal.rawValue, 0.0f);
}

TEST_F(InputManagerTest, WithoutSnapTheOppositeKeyPullsWithSensitivityAndGravity)
{
    InputAxis& horizontal = Axis(kKeyboardHorizontal);
    // The default keyboard axis snaps, which would put the value at 0 and hide the arithmetic
    // tested here.
    horizontal.snap = false;
    Press("left");
    Frame(0.1f);
    Press("left", false);
    Press("right");
    Frame(0.05f); // -0.3 + 0.15 sensitivity, still negative: + 0.15 gravity
    EXPECT_NEAR(horizontal.value, 0.0f, 1e-6);
}

TEST_F(InputManagerTest, ProcessInputStepsWithTheTimeManagersDelta)
{
    TimeManager* time = Object::Produce<TimeManager>();
    time->activeTime.deltaTime = 0.1f;
    SetManagerPtrByIndex(kTimeManagerSlot, time);
    Press("right");
    // The form without an argument takes its delta from the time manager in the table: 0.1 s at 3
    // per second gives 0.3.
    m_Input->ProcessInput();
    EXPECT_NEAR(Axis(kKeyboardHorizontal).value, 0.3f, 1e-6);
    DeleteObject(time);

    // No time manager: nothing moves.
    m_Input->ProcessInput();
    // "right" is still held, so only the delta of 0 keeps the value from rising.
    EXPECT_NEAR(Axis(kKeyboardHorizontal).value, 0.3f, 1e-6);
}

// A tap that is over before the update sets both the down and the up flag, and the axis still
// counts it as held for one frame.
TEST_F(InputManagerTest, KeyPressedAndReleasedWithinOneFrame)
{
    Press("space");
    Press("space", false);
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetButtonUp("Jump"));
    // "space" is also the second Submit button.
    EXPECT_TRUE(m_Input->GetButtonDown("Submit"));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("NoSuchAxis"));
    m_Input->ProcessInput(0.02f);
    // The key is already up here, so the down flag alone makes GetKey true. The step of 1000 *
    // 0.02 = 20 is clamped to 1.
    EXPECT_EQ(Axis(kJump).value, 1.0f);
    EXPECT_EQ(Axis(kJump).rawValue, 1.0f);

    m_Input->NewInputFrame();
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
    EXPECT_FALSE(m_Input->GetButtonUp("Jump"));
    // With the down flag cleared the key counts as released, and a gravity of 1000 brings the
    // value from 1 to 0 in one step.
    m_Input->ProcessInput(0.02f);
    EXPECT_EQ(Axis(kJump).value, 0.0f);

    // A repeated down is reported once; key 0 and codes outside the table are never set.
    Press("space");
    // Clears the flag while the key stays down, so the second press finds it already held and
    // raises no new flag.
    m_Input->NewInputFrame();
    Press("space");
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetKey(InputManager::StringToKey("space")));
    for (int32_t key : {0, -1, 570, 100000})
    {
        m_Input->SetKeyState(key, true);
        EXPECT_FALSE(m_Input->GetKey(key));
    }
}

TEST_F(InputManagerTest, JoystickAxesApplyTheDeadZoneAndTheInversion)
{
    struct Case
    {
        // The horizontal column is the result without inversion; the vertical axis has the same
        // settings but is inverted, so it must give the negative.
        float position, horizontal;
    } cases[] = {{0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {-1.5f, -1.0f}, {0.19f, 0.0f}, {1.0f, 1.0f}};
    // With a dead zone of 0.19, 0.595 gives 0.405 / 0.81 = 0.5, and -1.5 is clamped to -1. The
    // edge itself, 0.19, is no longer inside the zone but gives 0 too, so the value has no jump
    // there.
    for (const Case& c : cases)
    {
        // The positions go to joystick 1, but the axes read row 0. As the other joysticks stay at
        // 0, the combination equals joystick 1.
        m_Input->SetJoystickPosition(1, 0, c.position);
        m_Input->SetJoystickPosition(1, 1, c.position);
        m_Input->ProcessInput(0.02f);
        EXPECT_NEAR(Axis(kJoystickHorizontal).value, c.horizontal, 1e-6) << c.position;
        // rawValue is the position before sensitivity, dead zone and clamp, so -1.5 comes through
        // unchanged.
        EXPECT_EQ(Axis(kJoystickHorizontal).rawValue, c.position);
        EXPECT_NEAR(Axis(kJoystickVertical).value, -c.horizontal, 1e-6) << c.position;
        EXPECT_EQ(Axis(kJoystickVertical).rawValue, -c.position);
    }

    // A dead zone covering the whole range gives 0, not a division by zero.
    Axis(kJoystickHorizontal).dead = 1.0f;
    // A position of 1.0 is neither above the limit nor below the dead zone of 1.0, so it gets past
    // both tests and reaches the branch that guards the division.
    m_Input->SetJoystickPosition(1, 0, 1.0f);
    m_Input->ProcessInput(0.02f);
    EXPECT_EQ(Axis(kJoystickHorizontal).value, 0.0f);
}

TEST_F(InputManagerTest, JoystickRowZeroCombinesTheJoysticks)
{
    // Column 1 sets -0.8 against 0.6, where the larger magnitude wins and keeps its sign. Column 4
    // is a tie between 0.5 and -0.5, which goes to joystick 2 because it comes before joystick 4.
    m_Input->SetJoystickPosition(3, 1, -0.8f);
    m_Input->SetJoystickPosition(5, 1, 0.6f);
    m_Input->SetJoystickPosition(2, 4, 0.5f);
    m_Input->SetJoystickPosition(4, 4, -0.5f);
    m_Input->SetJoystickPosition(0, 7, 0.9f); // row 0 is rebuilt, not kept
    m_Input->ProcessInput(0.02f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 1), -0.8f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 4), 0.5f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 7), 0.0f);

    // Each pair has one index just outside the table of 12 rows and 20 columns, and the other
    // inside, so both bounds of both indices are tested. Writes are dropped and reads give 0.
    const int outside[][2] = {{12, 0}, {0, 20}, {-1, 0}, {3, -1}};
    for (const auto& slot : outside)
    {
        m_Input->SetJoystickPosition(slot[0], slot[1], 1.0f);
        EXPECT_EQ(m_Input->GetJoystickPosition(slot[0], slot[1]), 0.0f);
    }
}

TEST_F(InputManagerTest, MouseAxesScaleTheFramesMovement)
{
    m_Input->mouseDelta = Vector2f(2.0f, -4.0f);
    m_Input->mouseScrollDelta = Vector2f(1.0f, 3.0f);
    // Index 3 is the horizontal wheel, which no default axis reads, so the test adds an axis for
    // it.
    InputAxis scrollX = InputAxis::MouseAxis("Scroll X", 3);
    m_Input->m_Axes.push_back(scrollX);
    m_Input->ProcessInput(0.02f);
    EXPECT_NEAR(Axis(kMouseX).value, 0.2f, 1e-6);
    EXPECT_EQ(Axis(kMouseX).rawValue, 2.0f);
    // The two axes after Mouse X are Mouse Y and Mouse ScrollWheel: -4 * 0.1 and 3 * 0.1. The
    // frame time of 0.02 does not enter the result.
    EXPECT_NEAR(Axis(kMouseX + 1).value, -0.4f, 1e-6);
    EXPECT_NEAR(Axis(kMouseX + 2).value, 0.3f, 1e-6);
    EXPECT_NEAR(m_Input->m_Axes.back().value, 0.1f, 1e-6);

    m_Input->NewInputFrame();
    m_Input->ProcessInput(0.02f);
    // A mouse axis is set anew from the cleared movement, so it drops to 0 at once and does not
    // fade by gravity.
    EXPECT_EQ(Axis(kMouseX).value, 0.0f);
}

TEST_F(InputManagerTest, GetAxisRawTakesTheLargestMagnitude)
{
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("NoSuchAxis"), 0.0f);

    // Keyboard -1 beats the joystick's 0.5.
    Press("left");
    m_Input->SetJoystickPosition(1, 0, 0.595f);
    Frame(0.02f);
    // After 0.02 s the smoothed keyboard value is only -0.06, which would lose to 0.5. The query
    // takes the key axis's rawValue of -1 instead.
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);

    // No key: the joystick's processed value.
    Press("left", false);
    Frame(0.02f);
    // The joystick's rawValue would be 0.595; 0.5 shows that the dead zone has been applied.
    EXPECT_NEAR(m_Input->GetAxisRaw("Horizontal"), 0.5f, 1e-6);

    // Equal magnitudes: the keyboard axis, earlier in the list.
    Press("left");
    // 1.5 is clamped to 1, which makes the joystick's magnitude equal to the keyboard's.
    m_Input->SetJoystickPosition(1, 0, 1.5f);
    Frame(0.02f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
}

TEST_F(InputManagerTest, ResetsClearTheInputState)
{
    Press("right");
    m_Input->SetJoystickPosition(2, 3, 0.7f);
    m_Input->mouseDelta = Vector2f(1.0f, 1.0f);
    // ProcessInput is used without the end of the frame, so the down flag and the mouse movement
    // are still set when the reset comes.
    m_Input->ProcessInput(0.1f);
    m_Input->ResetInputAxes();
    EXPECT_FALSE(m_Input->GetKey(InputManager::StringToKey("right")));
    EXPECT_EQ(Axis(kKeyboardHorizontal).value, 0.0f);
    EXPECT_EQ(Axis(kKeyboardHorizontal).rawValue, 0.0f);
    EXPECT_EQ(m_Input->GetJoystickPosition(2, 3), 0.0f);
    EXPECT_EQ(m_Input->mouseDelta, Vector2f());
    // Reported down again afterwards: a new press.
    Press("right");
    // This flag depends on the reset having cleared the held state: a second down for a key that
    // still counts as held raises none.
    EXPECT_TRUE(m_Input->GetButtonDown("Horizontal"));

    // CheckConsistency does the same; Reset brings back the default axes.
    m_Input->CheckConsistency();
    EXPECT_FALSE(m_Input->GetKey(InputManager::StringToKey("right")));
    // Leaves Reset something to restore. From 2 axes the list must come back to 18 and not 20,
    // which shows that Reset clears it before adding the defaults.
    m_Input->m_Axes.resize(2);
    m_Input->compositionString = "ka";
    m_Input->Reset();
    EXPECT_EQ(m_Input->m_Axes.size(), 18u);
    EXPECT_TRUE(m_Input->compositionString.empty());
}

TEST_F(InputManagerTest, StoredFormRoundTripsInBothByteOrders)
{
    // An axis with many settings unlike the defaults, so that a field lost or read in the wrong
    // place shows up below.
    InputAxis custom = InputAxis::KeyAxis("Steer", "q", "e", "joystick 3 button 7", "");
    custom.descriptiveName = "Right";
    custom.descriptiveNegativeName = "Left";
    custom.altNegativeButton = 37; // a code without a name is stored as ""
    custom.invert = true;
    custom.joyNum = 4;
    custom.axis = 6;
    custom.dead = 0.25f;
    m_Input->m_Axes.push_back(custom);

    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Input, tree, 0);
    Bytes bytes = WriteToBytes(*m_Input);
    // Both byte orders come from a single write, so the two passes of the loop must end with the
    // same axes.
    Bytes swapped = SwappedCopy(tree, bytes);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        InputManager* read = Object::Produce<InputManager>();
        // Leftovers that the read has to replace. The stale name also has a hash of its own, which
        // would remain if Transfer did not set the name again after reading it.
        read->m_Axes.resize(3);
        read->m_Axes[0].SetName("Stale");
        if (swap)
            ReadFromBytes<StreamReadSwapped>(swapped, *read);
        else
            ReadFromBytes<StreamRead>(bytes, *read);
        ASSERT_EQ(read->m_Axes.size(), 19u);
        EXPECT_EQ(read->m_Axes[0].m_Name, "Horizontal");
        EXPECT_EQ(read->m_Axes[0].nameHash, HashString("Horizontal"));
        EXPECT_EQ(read->m_Axes[10].invert, true);
        // The custom axis was added behind the 18 defaults, so it comes back at index 18.
        const InputAxis& back = read->m_Axes[18];
        EXPECT_EQ(back.m_Name, "Steer");
        EXPECT_EQ(back.nameHash, HashString("Steer"));
        EXPECT_EQ(back.descriptiveName, "Right");
        EXPECT_EQ(back.descriptiveNegativeName, "Left");
        EXPECT_EQ(back.positiveButton, InputManager::StringToKey("q"));
        EXPECT_EQ(back.negativeButton, InputManager::StringToKey("e"));
        // The sum is 397. Joystick 3 and button 7 both enter the code, so a name read with either
        // number wrong would not match.
        EXPECT_EQ(back.altPositiveButton, 330 + 60 + 7);
        // Code 37 was written as an empty name, which reads back as no key: a code without a name
        // does not survive storing.
        EXPECT_EQ(back.altNegativeButton, 0);
        EXPECT_EQ(back.gravity, 3.0f);
        EXPECT_EQ(back.dead, 0.25f);
        EXPECT_EQ(back.sensitivity, 3.0f);
        EXPECT_TRUE(back.snap);
        EXPECT_TRUE(back.invert);
        EXPECT_EQ(back.type, 0);
        EXPECT_EQ(back.axis, 6);
        EXPECT_EQ(back.joyNum, 4);
        DeleteObject(read);
    }

    // Keys are stored by name.
    StoredInputManager stored;
    // Read into the text form, the same bytes show the stored names themselves and not codes
    // looked up from them.
    ReadFromBytes<StreamRead>(bytes, stored);
    ASSERT_EQ(stored.axes.size(), 19u);
    EXPECT_EQ(stored.axes[18].altPositive, "joystick 3 button 7");
    EXPECT_EQ(stored.axes[18].altNegative, "");
    EXPECT_EQ(stored.axes[2].altPositive, "mouse 0");
}

TEST_F(InputManagerTest, TypeTreeNamesTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Input, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "InputManager");
    // The manager's version and that of its axes, checked below as 3, are counted separately.
    EXPECT_EQ(root.GetNode().m_Version, 2);
    TypeTreeIterator axes = FindTypeTreeNodeByPath(root, "m_Axes");
    ASSERT_FALSE(axes.IsNull());
    EXPECT_STREQ(axes.Type(), "vector");
    EXPECT_TRUE(axes.GetNode().m_MetaFlag & 0x800);
    TypeTreeIterator axis = FindTypeTreeNodeByPath(axes, "Array.data");
    ASSERT_FALSE(axis.IsNull());
    EXPECT_STREQ(axis.Type(), "InputAxis");
    EXPECT_EQ(axis.GetNode().m_Version, 3);

    // The fields' own flags, seen on an axis alone (inside the list every node carries the list's).
    InputAxis lone("Lone");
    TypeTree axisTree;
    GenerateTree(lone, axisTree);

    struct Field
    {
        const char* name;
        const char* type;
        bool flagged;
    } fields[] = {
        {"m_Name", "string", false}, {"descriptiveName", "string", false},
        {"descriptiveNegativeName", "string", false}, {"negativeButton", "string", true},
        {"positiveButton", "string", true}, {"altNegativeButton", "string", true},
        {"altPositiveButton", "string", true}, {"gravity", "float", false}, {"dead", "float", false},
        {"sensitivity", "float", true}, {"snap", "bool", false}, {"invert", "bool", false},
        {"type", "int", true}, {"axis", "int", false}, {"joyNum", "int", false},
    };
    // Walks the fields in stored order, so a field added, dropped, renamed or moved in
    // InputAxis::Transfer fails here and has to be changed in the table as well.
    TypeTreeIterator child = axisTree.Root().Children();
    for (const Field& f : fields)
    {
        ASSERT_FALSE(child.IsNull()) << f.name;
        EXPECT_STREQ(child.Name(), f.name);
        EXPECT_STREQ(child.Type(), f.type) << f.name;
        EXPECT_EQ((child.GetNode().m_MetaFlag & 0x800) != 0, f.flagged) << f.name;
        child = child.Next();
    }
    // No field may follow the last one in the table.
    EXPECT_TRUE(child.IsNull());
    // The two bools are stored next to each other and the alignment comes after the second, ahead
    // of the type integer. A flag on snap would put padding between them.
    EXPECT_TRUE(FindTypeTreeNodeByPath(axisTree.Root(), "invert").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_FALSE(FindTypeTreeNodeByPath(axisTree.Root(), "snap").GetNode().m_MetaFlag & AlignAfter);
}

TEST_F(InputManagerTest, ConvertingReadOfVersionOneAddsSubmitAndCancel)
{
    // Version 2 is the counterpart: it must keep exactly the two stored axes, although it lacks
    // Submit and Cancel too. Version 1 gets three more, 2 + 3 = 5.
    for (int32_t version : {1, 2})
    {
        SCOPED_TRACE(version);
        StoredInputManager stored;
        stored.version = version;
        stored.axes = {StoredKeyAxis("Horizontal", "right", "left"), StoredKeyAxis("Throttle", "w", "s")};
        ReadConverted(stored);
        ASSERT_EQ(m_Input->m_Axes.size(), version == 1 ? 5u : 2u);
        // The stored axes keep their places, since the upgrade appends behind them.
        EXPECT_EQ(Axis(1).m_Name, "Throttle");
        EXPECT_EQ(Axis(1).positiveButton, InputManager::StringToKey("w"));
        if (version == 1)
        {
            // Two Submit axes fill indices 2 and 3, which puts Cancel at 4.
            EXPECT_EQ(Axis(2).m_Name, "Submit");
            EXPECT_EQ(Axis(4).m_Name, "Cancel");
        }
    }
}

TEST_F(InputManagerTest, UnknownStoredKeyNamesNeverReact)
{
    StoredInputManager stored;
    // The lookup distinguishes case, so "Right" is as unknown as the second name, and both become
    // code 0.
    stored.axes = {StoredKeyAxis("Horizontal", "Right", "no such key")};
    Bytes bytes = WriteToBytes(stored);
    ReadFromBytes<StreamRead>(bytes, *m_Input);
    ASSERT_EQ(m_Input->m_Axes.size(), 1u);
    EXPECT_EQ(Axis(0).positiveButton, 0);
    EXPECT_EQ(Axis(0).negativeButton, 0);
    Press("right");
    // Neither the real "right" key nor code 0 may move the axis. SetKeyState ignores code 0 and
    // GetKey answers false for it, so a button without a key cannot be triggered.
    m_Input->SetKeyState(0, true);
    Frame(0.1f);
    EXPECT_EQ(Axis(0).value, 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
}
} // namespace
