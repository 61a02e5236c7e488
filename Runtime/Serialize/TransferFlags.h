// Transfer options carried by every transfer kind, and the per-field flags stored in type-tree nodes.
#pragma once

#include <cstdint>

enum TransferFlags : uint32_t
{
    kNoTransferFlags = 0,
    // References travel as (file index, path identifier); without it as instance identifiers.
    FileReferences = 0x1,
    OmitDebugIndices = 0x20,
    LoadingFromFile = 0x100,
    ByteSwapped = 0x200,
    ForLayoutComparison = 0x2000,
    LoadingRead = 0x800000,
    BuiltinResourcesOption = 0x1000000,
};

enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    StrongReference = 0x40,
    IndexOptional = 0x1000,
    AlignAfter = 0x4000,
    ChildAligns = 0x8000,
    // A small value type (vectors, quaternions, colours) stored as one unit.
    SmallValueType = 0x200000,
};

inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return TransferMetaFlags(uint32_t(a) | uint32_t(b));
}

inline TransferFlags operator|(TransferFlags a, TransferFlags b)
{
    return TransferFlags(uint32_t(a) | uint32_t(b));
}

// The target platform value that means the running program's own in-memory layout.
enum { kInMemoryTarget = -2 };

// 64-bit pointers on the in-memory layout and on the 64-bit build targets.
inline bool Is64BitTarget(int32_t target)
{
    return target == -2 || target == 19 || target == 24 || target == 25;
}
