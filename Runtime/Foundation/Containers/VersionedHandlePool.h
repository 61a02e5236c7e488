// Containers: a pool of 32-bit handles (24-bit slot index, 8-bit version) that recognises a
// handle whose slot was freed, even after the slot was handed out again.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class VersionedHandlePool
{
public:
    enum : uint32_t
    {
        kIndexMask = 0x00FFFFFF,
        kVersionStep = 0x01000000,
    };

    explicit VersionedHandlePool(MemoryLabel label = MemoryLabel::DynamicArray);

    VersionedHandlePool(const VersionedHandlePool&) = delete;
    VersionedHandlePool& operator=(const VersionedHandlePool&) = delete;

    // Never returns 0: slot 0 is reserved so that 0 can mean "no handle". Returns 0 (with an
    // error) only when every index is in use.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }

    // Puts the slot back on the free list; a stale or unknown handle is refused with an error.
    void Free(uint32_t handle);
    // The same by slot index, whatever the version; refused when the slot is not in use.
    void FreeIndex(uint32_t index);
    void FreeAll();

    // True while the slot still holds exactly this handle.
    bool IsValid(uint32_t handle) const;

    // Number of slots, the reserved one included.
    uint32_t GetSlotCount() const { return (uint32_t)m_Slots.size(); }
    uint32_t GetFreeHead() const { return m_FreeHead; }

    static uint32_t GetIndex(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GetVersion(uint32_t handle) { return handle >> 24; }

private:
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead;
};
