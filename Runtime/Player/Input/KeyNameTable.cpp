// KeyNameTable: the fixed key names, the 96 "world" keys and 240 joystick buttons.
#include "Runtime/Player/Input/KeyNameTable.h"

#include <cstdio>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Keeps two process-wide maps, code to name and name to code, behind free functions.
// CreateKeyNameTables allocates both and then calls BuildKeyNameTable, which fills the forward map
// by rule and derives the inverse from it, so names are written down in one place. Lookups read
// the maps without a lock and fall back to 0 or an empty name while the maps are null. References
// returned by KeyCodeToName point into the forward map and end with DestroyKeyNameTables.
KeyToNameMap* g_KeyToName = nullptr;
NameToKeyMap* g_NameToKey = nullptr;

const std::string& EmptyName()
{
    // A function-local static gives callers a reference that outlives the call, which a temporary
    // string would not.
    static const std::string s_Empty;
    return s_Empty;
}

struct FixedKey
{
    int32_t code;
    const char* name;
};

const FixedKey kFixedKeys[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
    {32, "space"}, {33, "!"}, {34, "\""}, {35, "#"}, {36, "$"}, {38, "&"}, {39, "'"}, {40, "("},
    {41, ")"}, {42, "*"}, {43, "+"}, {44, ","}, {45, "-"}, {46, "."}, {47, "/"}, {48, "0"}, {49, "1"},
    {50, "2"}, {51, "3"}, {52, "4"}, {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"}, {57, "9"}, {58, ":"},
    {59, ";"}, {60, "<"}, {61, "="}, {62, ">"}, {63, "?"}, {64, "@"}, {91, "["}, {92, "\\"}, {93, "]"},
    {94, "^"}, {95, "_"}, {96, "`"}, {127, "delete"}, {266, "[.]"}, {267, "[/]"}, {268, "[*]"},
    {269, "[-]"}, {270, "[+]"}, {271, "enter"}, {272, "equals"}, {273, "up"}, {274, "down"},
    {275, "right"}, {276, "left"}, {277, "insert"}, {278, "home"}, {279, "end"}, {280, "page up"},
    {281, "page down"}, {300, "numlock"}, {301, "caps lock"}, {302, "scroll lock"}, {303, "right shift"},
    {304, "left shift"}, {305, "right ctrl"}, {306, "left ctrl"}, {307, "right alt"}, {308, "left alt"},
    {309, "right cmd"}, {310, "left cmd"}, {311, "left super"}, {312, "right super"}, {313, "alt gr"},
    {314, "compose"}, {315, "help"}, {316, "print screen"}, {317, "sys req"}, {318, "break"},
    {319, "menu"}, {320, "power"}, {321, "euro"}, {322, "undo"},
};

void AddName(int32_t code, const char* format, int a, int b = 0)
{
    // The longest generated name, "joystick 11 button 19", takes 22 bytes with its terminator;
    // snprintf would cut a name longer than 31 characters. Formats with one %d ignore b.
    char name[32];
    snprintf(name, sizeof(name), format, a, b);
    (*g_KeyToName)[code] = name;
}

void FillKeyToName()
{
    KeyToNameMap& keys = *g_KeyToName;
    for (const FixedKey& key : kFixedKeys)
        keys[key.code] = key.name;
    for (int c = 'a'; c <= 'z'; ++c)
        keys[c] = std::string(1, char(c));
    for (int n = 0; n <= 9; ++n)
        AddName(256 + n, "[%d]", n);
    // f1 is 281 + 1 = 282 and f15 is 296, which leaves 297 to 299 without names before numlock at
    // 300.
    for (int n = 1; n <= 15; ++n)
        AddName(281 + n, "f%d", n);
    for (int n = 0; n <= 6; ++n)
        AddName(kFirstMouseButtonKey + n, "mouse %d", n);
    for (int n = 0; n < 96; ++n)
        AddName(160 + n, "world %d", n);
    for (int joystick = 0; joystick < kJoystickRowCount; ++joystick)
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
        {
            // Joystick 2 button 5 is 330 + 20 * 2 + 5 = 375. The last code, 330 + 20 * 11 + 19 =
            // 569, is kKeyCount - 1, so the row count, buttons per row and key count must change
            // together.
            const int32_t code = kFirstJoystickButtonKey + kJoystickButtonsPerJoystick * joystick + button;
            if (joystick == 0)
                AddName(code, "joystick button %d", button);
            else
                AddName(code, "joystick %d button %d", joystick, button);
        }
}
} // namespace

void CreateKeyNameTables()
{
    if (g_KeyToName == nullptr)
        g_KeyToName = VELTO_NEW(KeyToNameMap, MemoryLabel::Input)();
    if (g_NameToKey == nullptr)
        g_NameToKey = VELTO_NEW(NameToKeyMap, MemoryLabel::Input)();
    BuildKeyNameTable();
}

void DestroyKeyNameTables()
{
    VELTO_DELETE(g_KeyToName, MemoryLabel::Input);
    VELTO_DELETE(g_NameToKey, MemoryLabel::Input);
    g_KeyToName = nullptr;
    g_NameToKey = nullptr;
}

void BuildKeyNameTable()
{
    // Guarded by the filled table rather than a process flag, so tables made again after a
    // clean-up are filled again.
    if (g_KeyToName == nullptr || g_NameToKey == nullptr || !g_KeyToName->empty())
        return;
    FillKeyToName();
    g_NameToKey->clear();
    // The walk goes in ascending code order, so if two codes shared a name the higher one would
    // win the inverse entry.
    for (const auto& entry : *g_KeyToName)
        (*g_NameToKey)[entry.second] = entry.first;
}

int32_t KeyNameToCode(const std::string& name)
{
    if (g_NameToKey == nullptr)
        return 0;
    // find is used rather than operator[], which would insert an entry for an unknown name.
    NameToKeyMap::const_iterator found = g_NameToKey->find(name);
    return found == g_NameToKey->end() ? 0 : found->second;
}

const std::string& KeyCodeToName(int32_t key)
{
    if (g_KeyToName == nullptr)
        return EmptyName();
    KeyToNameMap::const_iterator found = g_KeyToName->find(key);
    return found == g_KeyToName->end() ? EmptyName() : found->second;
}

const KeyToNameMap* GetKeyToNameMap()
{
    return g_KeyToName;
}

const NameToKeyMap* GetNameToKeyMap()
{
    return g_NameToKey;
}
