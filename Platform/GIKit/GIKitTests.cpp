/*
 * Checks that an installed allocator serves the kit's allocations until it is removed, and pins
 * the text form of a GUID. CountingAllocator counts the blocks outstanding, so the count returns
 * to zero when each block is freed through it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/GIKit/GIKit.h"

namespace
{
struct CountingAllocator : GIKit::IAllocator
{
    int live = 0;
    void* Allocate(size_t size, size_t) override
    {
        ++live;
        return std::malloc(size);
    }
    void Free(void* pointer) override
    {
        --live;
        std::free(pointer);
    }
};
}  // namespace

TEST(GIKitAllocatorTest, InstalledAllocatorServesUntilUninstalled)
{
    CountingAllocator counting;
    GIKit::InstallAllocator(&counting);
    void* block = GIKit::Allocate(64);
    EXPECT_EQ(1, counting.live);
    GIKit::Free(block);
    EXPECT_EQ(0, counting.live);
    GIKit::UninstallAllocator();
    EXPECT_EQ(nullptr, GIKit::GetInstalledAllocator());

    // The heap fallback honours the alignment asked for.
    void* aligned = GIKit::Allocate(10, 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned) % 64);
    GIKit::Free(aligned);
    EXPECT_EQ(0, counting.live);
}

TEST(GIKitGuidTest, TextIsTheBytesInMemoryOrder)
{
    char text[33];
    // On a little-endian machine the lowest byte of the first word, ef, comes first in memory, so
    // the text opens with efcdab.
    GIKit::GuidToString(Hash128(0x0123456789abcdefull, 0), text);
    EXPECT_STREQ("efcdab89674523010000000000000000", text);
}
