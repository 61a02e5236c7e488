// The graph plug-name table: 103 fixed names of the evaluation's plugs and well-known values, each
// with its CRC-32, so their IDs need no hashing at run time.
#pragma once

#include <cstdint>

namespace movarin
{
constexpr int kPlugNameCount = 103;

struct PlugName
{
    uint32_t id;
    const char* name;
};

// Built on the first call (thread-safe), then returned unchanged.
const PlugName* GetPlugNameTable();
// index 0-102.
uint32_t GetPlugNameID(int index);

enum PlugNameIndex
{
    kPlugGravityWeight = 43,
    kPlugPositionX = 92,
    kPlugQuaternionX = 95,
    kPlugScaleX = 99,
};
} // namespace movarin
