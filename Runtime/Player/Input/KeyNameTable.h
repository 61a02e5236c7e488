// KeyNameTable: the process-wide names of key codes ("left ctrl", "mouse 0", "joystick 2 button 5")
// and their inverse, built once when the input manager's class is initialised.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Foundation/Memory/STLAllocator.h"

enum
{
    // Key codes run from 0 (no key) to kKeyCount - 1.
    kKeyCount = 570,
    kFirstMouseButtonKey = 323,
    kFirstJoystickButtonKey = 330,
    kJoystickButtonsPerJoystick = 20,
    // Joystick 0 stands for any joystick.
    kJoystickRowCount = 12,
};

typedef std::map<int32_t, std::string, std::less<int32_t>,
                 STLAllocator<std::pair<const int32_t, std::string>, MemoryLabel::Input>>
    KeyToNameMap;
typedef std::map<std::string, int32_t, std::less<std::string>,
                 STLAllocator<std::pair<const std::string, int32_t>, MemoryLabel::Input>>
    NameToKeyMap;

// The class's initialisation and clean-up: allocate and fill, or free, both tables.
void CreateKeyNameTables();
void DestroyKeyNameTables();
// Fills keyToName and rebuilds nameToKey as its inverse; a table already filled is kept.
void BuildKeyNameTable();

// 0 for an unknown name (names match exactly) or before the tables exist.
int32_t KeyNameToCode(const std::string& name);
// The empty string for a code without a name.
const std::string& KeyCodeToName(int32_t key);

// The tables themselves, for inspection; null before CreateKeyNameTables.
const KeyToNameMap* GetKeyToNameMap();
const NameToKeyMap* GetNameToKeyMap();
