// Tests that, under the address sanitizer, the engine's arenas leave only handed-out bytes usable.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Memory/VeltoDefaultAllocator.h"

namespace
{
// Every byte of the request usable, the first byte past it and (once freed) its first byte not.
void ExpectOnlyTheRequestIsUsable(const char* p, size_t size, const char* what)
{
    for (size_t i = 0; i < size; ++i)
        ASSERT_FALSE(IsMemoryPoisoned(p + i)) << what << " byte " << i;
    EXPECT_TRUE(IsMemoryPoisoned(p + size)) << what << ": the byte past the request";
}
}

TEST(MemoryPoisoning, ArenasPoisonWhatTheyHaveNotHandedOut)
{
    if (!kMemoryPoisoning)
        GTEST_SKIP() << "address sanitizer builds only";

    StackAllocator stack(64 * 1024, "poison");
    char* a = static_cast<char*>(stack.Allocate(40, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 64));
    ExpectOnlyTheRequestIsUsable(a, 40, "stack");
    ExpectOnlyTheRequestIsUsable(b, 100, "aligned stack");
    // Out of order: a's bytes go at once, b's when it is freed, and both are reclaimed.
    stack.Deallocate(a);
    EXPECT_TRUE(IsMemoryPoisoned(a));
    stack.Deallocate(b);
    EXPECT_TRUE(IsMemoryPoisoned(b));
    EXPECT_TRUE(stack.IsEmpty());
    char* c = static_cast<char*>(stack.Allocate(24, 16));
    EXPECT_EQ(a, c);
    ExpectOnlyTheRequestIsUsable(c, 24, "reused stack");
    EXPECT_EQ(c, stack.Reallocate(c, 60, 16));
    ExpectOnlyTheRequestIsUsable(c, 60, "grown in place");
    stack.Deallocate(c);

    ThreadsafeLinearAllocator linear(64 * 1024, 2, "poison");
    char* d = static_cast<char*>(linear.Allocate(33, 16));
    ExpectOnlyTheRequestIsUsable(d, 33, "linear");
    linear.Deallocate(d);
    EXPECT_TRUE(IsMemoryPoisoned(d));

    // The default allocator's blocks are the system heap's, with the slack past the request
    // poisoned, and small blocks are not kept for reuse, so a use after free is seen.
    VeltoDefaultAllocator<LowLevelAllocator> heap("poison");
    for (uint64_t size : {1u, 40u, 100u, 300u, 5000u})
    {
        char* e = static_cast<char*>(heap.Allocate(size, 16));
        ExpectOnlyTheRequestIsUsable(e, size, "default");
        heap.Deallocate(e);
        EXPECT_TRUE(IsMemoryPoisoned(e)) << "freed default block of " << size;
    }
    char* f = static_cast<char*>(AllocateWithLabel(48, 16, MemoryLabel::NewDelete));
    ExpectOnlyTheRequestIsUsable(f, 48, "new/delete");
    FreeWithLabel(f, MemoryLabel::NewDelete);
    EXPECT_TRUE(IsMemoryPoisoned(f));
}
