// Tests of the key-name tables: fixed, world and joystick-button names, and codes without a name.
#include <gtest/gtest.h>

#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNameTable.h"

namespace
{
// Checks the key names through InputManager's static functions, in both directions. The first test
// maps names to codes at the edges of the generated ranges and expects 0 for wrong case, doubled
// spaces and a joystick past the last row. The second test checks unnamed codes, then walks the
// whole forward table to prove that the inverse agrees with it.
TEST(KeyNameTableTest, NamesToCodes)
{
    struct Case
    {
        const char* name;
        int32_t code;
    } cases[] = {
        {"joystick 2 button 5", 375}, {"joystick button 0", 330}, {"joystick button 19", 349},
        {"joystick 1 button 0", 350}, {"joystick 11 button 19", 569}, {"joystick 12 button 0", 0},
        {"a", 97},   {"A", 0},  {"z", 122}, {"\"", 34}, {"\\", 92}, {"`", 96}, {"space", 32},
        {"left ctrl", 306}, {"mouse 0", 323}, {"mouse 6", 329}, {"world 0", 160}, {"world 95", 255},
        {"[0]", 256}, {"[9]", 265}, {"[+]", 270}, {"enter", 271}, {"f1", 282}, {"f15", 296},
        {"right", 275}, {"undo", 322}, {"", 0}, {"left  ctrl", 0}, {"Left Ctrl", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputManager::StringToKey(c.name), c.code) << c.name;
}

TEST(KeyNameTableTest, CodesWithoutNamesAndTheInverse)
{
    // These codes sit in the gaps: 37 between "$" and "&", 65 and 90 where upper-case letters
    // would be, 297 and 299 between f15 and numlock, and 570 just past the last button.
    for (int32_t code : {0, 37, 65, 90, 123, 126, 128, 159, 297, 299, 570, -1})
        EXPECT_EQ(InputManager::KeyToString(code), "") << code;
    EXPECT_EQ(InputManager::KeyToString(569), "joystick 11 button 19");
    EXPECT_EQ(InputManager::KeyToString(330), "joystick button 0");
    EXPECT_EQ(InputManager::KeyToString(200), "world 40");

    // 238 fixed and world names, 240 joystick buttons, every one its own inverse.
    const KeyToNameMap* keys = GetKeyToNameMap();
    const NameToKeyMap* names = GetNameToKeyMap();
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(keys->size(), 478u);
    EXPECT_EQ(names->size(), 478u);
    int joystickButtons = 0;
    for (const auto& entry : *keys)
    {
        EXPECT_EQ(InputManager::StringToKey(entry.second), entry.first) << entry.second;
        // The comparison adds 1 for a joystick code and 0 otherwise; joystick buttons hold the
        // highest codes, so one lower bound is enough.
        joystickButtons += entry.first >= kFirstJoystickButtonKey;
    }
    EXPECT_EQ(joystickButtons, 240);

    // Building again keeps the table as it is.
    InputManager::BuildKeyNameTable();
    EXPECT_EQ(keys->size(), 478u);
}
} // namespace
