// Tests of the memory manager: label routing, alignment, ownership on free, the out-of-memory
// report, thread set-up and the global operator new.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>
#include <unistd.h>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/MemoryTestConsole.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"

namespace
{
// Far beyond any heap: the allocators refuse it before asking the system, so nothing is
// exhausted for real (and sanitizer heaps are not asked either).
constexpr uint64_t kImpossibleSize = kMaxAllocationSize + 1;

inline bool IsAligned(const void* p, uintptr_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

BaseAllocator* Allocator(MemoryLabel label) { return GetMemoryManager().GetAllocator(label); }
}

TEST(MemoryManager, OverviewListsTheAllocatorsInCreationOrder)
{
    // PrintMemoryOverview appends to what the buffer already holds, so the text must be a
    // terminated string before the call.
    char text[4096] = "";
    PrintMemoryOverview(text, sizeof(text));
    const char* names[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
                           "ALLOC_PROFILER"};
    // The heading is 15 characters plus two newlines, hence 17; strncmp leaves the allocator lines
    // after it to the search below.
    ASSERT_EQ(0, strncmp(text, "Memory overview\n\n", 17));
    const char* cursor = text;
    // Each search starts one character past the previous match, so an allocator printed too early
    // lies behind the cursor and strstr answers null. That makes this a check of order as well as
    // of presence.
    for (const char* name : names)
    {
        std::string line = std::string("[ ") + name + " ] used: ";
        const char* found = strstr(cursor, line.c_str());
        ASSERT_NE(nullptr, found) << name;
        cursor = found + 1;
    }
    int lines = 0;
    // The ordered search would accept extra entries between the expected ones. Counting each
    // opening bracket catches them, and the ++p steps past the current match so that the loop
    // advances.
    for (const char* p = text; (p = strstr(p, "[ ")); ++p)
        ++lines;
    EXPECT_EQ(6, lines);
    EXPECT_EQ(nullptr, strstr(text, "ALLOC_FALLBACK"));
    EXPECT_EQ(nullptr, strstr(text, "ALLOC_TEMP_THREAD"));
}

TEST(MemoryManager, LabelsReachTheirAllocators)
{
    struct Case
    {
        MemoryLabel label;
        const char* allocator;
    };
    // TempOverflow is the odd case: it carries the temporary flag, yet its blocks come from the
    // ordinary default allocator. The TempAlloc row needs a stack allocator on the thread running
    // the test.
    const Case cases[] = {
        {MemoryLabel::Default, "ALLOC_DEFAULT"},     {MemoryLabel::String, "ALLOC_DEFAULT"},
        {MemoryLabel::TempOverflow, "ALLOC_DEFAULT"}, {MemoryLabel::NewDelete, "IOS new_delete"},
        {MemoryLabel::BaseObject, "ALLOC_GAMEOBJECT"}, {MemoryLabel::VertexData, "ALLOC_GFX"},
        {MemoryLabel::Texture, "ALLOC_GFX"},          {MemoryLabel::Particles, "ALLOC_DEFAULT"},
        {MemoryLabel::MemoryProfilerString, "ALLOC_PROFILER"}, {MemoryLabel::TempJobAlloc, "ALLOC_TEMP_JOB"},
        {MemoryLabel::TempAlloc, "ALLOC_TEMP_THREAD"},
    };
    for (const Case& c : cases)
    {
        void* p = AllocateWithLabel(40, 16, c.label);
        ASSERT_NE(nullptr, p);
        // The owner is looked up from the address alone and while the block is still live, so this
        // tests the pointer search as well as the label table.
        BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(p);
        ASSERT_NE(nullptr, owner);
        EXPECT_STREQ(c.allocator, owner->GetName()) << GetMemoryLabelName(c.label);
        FreeWithLabel(p, c.label);
    }
    EXPECT_TRUE(GetMemoryManager().IsTemporaryLabel(MemoryLabel::TempAlloc));
    EXPECT_TRUE(GetMemoryManager().IsTemporaryLabel(MemoryLabel::TempJobAlloc));
    EXPECT_TRUE(GetMemoryManager().IsTemporaryLabel(MemoryLabel::TempOverflow));
    EXPECT_FALSE(GetMemoryManager().IsTemporaryLabel(MemoryLabel::Default));
}

TEST(MemoryManager, AlignmentIsRoundedUpToSixteen)
{
    // Each pair is the requested alignment and the one checked. For 24 the manager computes ((24 -
    // 1) | 15) + 1 = 32. For 40 the same sum gives 48, a multiple of 16 but not a power of two, so
    // only 16 is demanded of the address.
    const int32_t cases[][2] = {{1, 16}, {4, 16}, {16, 16}, {24, 32}, {32, 32}, {64, 64}, {40, 16}, {256, 256}};
    for (const MemoryLabel label : {MemoryLabel::Default, MemoryLabel::NewDelete, MemoryLabel::TempAlloc,
                                    MemoryLabel::TempJobAlloc})
    {
        for (const auto& c : cases)
        {
            // A request for zero bytes is passed on as one byte, so the result must be a non-null
            // pointer that can be freed.
            void* p = AllocateWithLabel(0, c[0], label);
            ASSERT_NE(nullptr, p);
            EXPECT_TRUE(IsAligned(p, uintptr_t(c[1]))) << "alignment " << c[0] << " label " << GetMemoryLabelName(label);
            // Touches the single byte that a zero-size request is entitled to; writing more would
            // run past the block.
            memset(p, 0x5A, 1);
            FreeWithLabel(p, label);
        }
    }
}

TEST(MemoryManager, FreeUnderAnotherLabelReachesTheRealOwner)
{
    const MemoryLabel labels[] = {MemoryLabel::Default, MemoryLabel::BaseObject, MemoryLabel::Texture,
                                  MemoryLabel::NewDelete, MemoryLabel::Profiler};
    // Runs all 25 pairs, including the five where both labels agree. In a mismatched pair the
    // allocator of the freeing label declines the pointer in TryDeallocate, and
    // DeallocateFromOwner then has to find the real one.
    for (MemoryLabel from : labels)
    {
        for (MemoryLabel to : labels)
        {
            BaseAllocator* owner = Allocator(from);
            int32_t before = owner->GetNumberOfAllocations();
            void* p = AllocateWithLabel(100, 16, from);
            ASSERT_TRUE(owner->Contains(p));
            FreeWithLabel(p, to);
            // Fails only if the address is still claimed and the count is off, since Contains by
            // itself does not settle whether a block was freed. The plain count comparison below
            // is the stricter test; this one adds the label pair to the failure text.
            EXPECT_FALSE(owner->Contains(p) && owner->GetNumberOfAllocations() != before)
                << GetMemoryLabelName(from) << " freed as " << GetMemoryLabelName(to);
            EXPECT_EQ(before, owner->GetNumberOfAllocations());
        }
    }
}

TEST(MemoryManager, WrongLabelFreeOfTemporaryMemoryIsReportedAndReachesTheOwner)
{
    BaseAllocator* owner = Allocator(MemoryLabel::BaseObject);
    // Without the debug check the temporary allocators still refuse blocks that are not theirs.
    GetMemoryManager().SetCheckTemporaryFrees(false);
    // The three labels take different routes here: TempJobAlloc hands the pointer straight to its
    // allocator, TempOverflow goes to DeallocateSlow, and TempAlloc tries the thread's stack
    // before going there too.
    for (MemoryLabel label : {MemoryLabel::TempJobAlloc, MemoryLabel::TempOverflow, MemoryLabel::TempAlloc})
    {
        int32_t before = owner->GetNumberOfAllocations();
        void* p = AllocateWithLabel(64, 16, MemoryLabel::BaseObject);
        // Output is captured in this pass but not examined; only the return of the block to its
        // owner counts.
        MemoryTestConsole console;
        FreeWithLabel(p, label);
        EXPECT_EQ(before, owner->GetNumberOfAllocations()) << GetMemoryLabelName(label);
    }
    // The switch belongs to the process-wide manager, so it stays on for tests that run later in
    // the same process.
    GetMemoryManager().SetCheckTemporaryFrees(true);
    for (MemoryLabel label : {MemoryLabel::TempJobAlloc, MemoryLabel::TempOverflow, MemoryLabel::TempAlloc})
    {
        int32_t before = owner->GetNumberOfAllocations();
        void* p = AllocateWithLabel(64, 16, MemoryLabel::BaseObject);
        MemoryTestConsole console;
        FreeWithLabel(p, label);
        EXPECT_EQ(before, owner->GetNumberOfAllocations()) << GetMemoryLabelName(label);
        // The logged message is required for TempJobAlloc and TempOverflow only. For TempAlloc the
        // test asks no more than that the block reaches its owner.
        if (label != MemoryLabel::TempAlloc)
        {
            EXPECT_NE(std::string::npos, console.Output().find("was not allocated by")) << GetMemoryLabelName(label);
        }
    }
}

TEST(MemoryManager, ReallocateRules)
{
    // Resizing null acts as a plain allocation.
    void* p = ReallocateWithLabel(nullptr, 32, 16, MemoryLabel::Default);
    ASSERT_NE(nullptr, p);
    memcpy(p, "0123456789abcdefghijklmnopqrstu", 32);
    int32_t before = Allocator(MemoryLabel::Default)->GetNumberOfAllocations();
    // Resizing to zero acts as a free and answers null, so p must not be used or freed again; the
    // count falling by one confirms the release.
    EXPECT_EQ(nullptr, ReallocateWithLabel(p, 0, 16, MemoryLabel::Default));
    EXPECT_EQ(before - 1, Allocator(MemoryLabel::Default)->GetNumberOfAllocations());

    // A block of one allocator resized under another label moves there with its contents.
    int32_t gameObjects = Allocator(MemoryLabel::BaseObject)->GetNumberOfAllocations();
    void* q = AllocateWithLabel(24, 16, MemoryLabel::BaseObject);
    memcpy(q, "abcdefghijklmnopqrstuvw", 24);
    void* r = ReallocateWithLabel(q, 4000, 64, MemoryLabel::Texture);
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(IsAligned(r, 64));
    EXPECT_TRUE(Allocator(MemoryLabel::Texture)->Contains(r));
    // The count was taken before q was allocated, so equality means that the move also released
    // the old block in its first allocator.
    EXPECT_EQ(gameObjects, Allocator(MemoryLabel::BaseObject)->GetNumberOfAllocations());
    EXPECT_EQ(0, memcmp(r, "abcdefghijklmnopqrstuvw", 24));
    FreeWithLabel(r, MemoryLabel::Texture);

    // A block of another allocator resized under a temporary label reaches its owner.
    int32_t defaults = Allocator(MemoryLabel::Default)->GetNumberOfAllocations();
    char* d = static_cast<char*>(AllocateWithLabel(600, 16, MemoryLabel::Default));
    memcpy(d, "default", 8);
    // Unlike the move to Texture above, a temporary label does not pull the block out of its
    // allocator. It grows from 600 to 1200 bytes in the first round and is resized to the same
    // 1200 in the second.
    for (MemoryLabel label : {MemoryLabel::TempAlloc, MemoryLabel::TempJobAlloc})
    {
        d = static_cast<char*>(ReallocateWithLabel(d, 1200, 16, label));
        ASSERT_NE(nullptr, d);
        EXPECT_STREQ("default", d);
    }
    // Exactly one extra block must remain in the default allocator: a move into temporary memory
    // would give defaults, and a leaked old copy would give more than defaults + 1. This is also
    // why d is freed under Default.
    EXPECT_EQ(defaults + 1, Allocator(MemoryLabel::Default)->GetNumberOfAllocations());
    FreeWithLabel(d, MemoryLabel::Default);

    // Temporary memory grows within the stack or moves out of it, keeping its contents.
    char* t = static_cast<char*>(AllocateWithLabel(16, 16, MemoryLabel::TempAlloc));
    memcpy(t, "temporary", 10);
    // 2 MiB is twice kMainThreadTempSize, so the block has to leave the stack. The caller still
    // frees it under TempAlloc, and the manager must cope with a pointer the stack does not hold.
    t = static_cast<char*>(ReallocateWithLabel(t, 2 * 1024 * 1024, 16, MemoryLabel::TempAlloc));
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("temporary", t);
    FreeWithLabel(t, MemoryLabel::TempAlloc);
}

TEST(MemoryManager, ExhaustionWithMayFailIsSilent)
{
    MemoryTestConsole console;
    for (MemoryLabel label : {MemoryLabel::Default, MemoryLabel::NewDelete, MemoryLabel::TempAlloc,
                              MemoryLabel::TempJobAlloc, MemoryLabel::BaseObject})
        EXPECT_EQ(nullptr, AllocateWithLabel(kImpossibleSize, 16, label, kAllocateOptionReturnNullIfOutOfMemory));
    void* p = AllocateWithLabel(16, 16, MemoryLabel::Default);
    // A failed resize answers null but leaves the old block alive and owned by the caller, which
    // is why p is still freed below.
    EXPECT_EQ(nullptr, ReallocateWithLabel(p, kImpossibleSize, 16, MemoryLabel::Default,
                                           kAllocateOptionReturnNullIfOutOfMemory));
    FreeWithLabel(p, MemoryLabel::Default);
    EXPECT_EQ("", console.Output());
}

TEST(MemoryManager, ExhaustionWritesTheReport)
{
    struct Case
    {
        MemoryLabel label;
        const char* name;
    };
    // The second case uses a raw label value, which the report is expected to call Custom instead
    // of giving it a name of its own.
    const Case cases[] = {{MemoryLabel::Texture, "Texture"}, {MemoryLabel(110), "Custom"}};
    for (const Case& c : cases)
    {
        MemoryTestConsole console;
        // The report shows the rounded alignment, so the 24 passed here appears as 32 in the
        // expected text. The file and line are the arguments given here, not the position of this
        // call.
        EXPECT_EQ(nullptr, AllocateWithLabel(kImpossibleSize, 24, c.label, 0, "Here.cpp", 77));
        const std::string& out = console.Output();
        std::string expected = "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: " + std::to_string(kImpossibleSize) +
                               "B with 32 alignment. MemoryLabel: " + c.name + "\n"
                               "Allocation happend at: Line:77 in Here.cpp\n"
                               "Memory overview\n\n[ ALLOC_DEFAULT ] used: ";
        // Position 0 means that nothing may be printed ahead of the report. The expected text
        // stops before the first usage figure because that varies between runs.
        EXPECT_EQ(0u, out.find(expected)) << out;
        // ALLOC_PROFILER is the last allocator in creation order, so finding it shows that the
        // overview was not cut short.
        EXPECT_NE(std::string::npos, out.find("[ ALLOC_PROFILER ] used: "));
    }
}

TEST(MemoryManager, GlobalNewRunsThroughTheManager)
{
    int* value = new int(5);
    EXPECT_TRUE(Allocator(MemoryLabel::NewDelete)->Contains(value));
    delete value;

    // An alignment above the default for operator new makes the compiler choose the overload
    // taking std::align_val_t, so the array below covers that path.
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* wide = new Wide[3];
    EXPECT_TRUE(IsAligned(wide, 64));
    EXPECT_TRUE(Allocator(MemoryLabel::NewDelete)->Contains(wide));
    delete[] wide;

    void* empty = ::operator new(0);
    EXPECT_NE(nullptr, empty);
    ::operator delete(empty);
}

TEST(MemoryManager, GlobalNewThrowsOnExhaustionAndNothrowAnswersNull)
{
    MemoryTestConsole console;
    // The operators are called directly because a compiler may omit the allocation of a
    // new-expression, but not that of an explicit call.
    EXPECT_THROW((void)::operator new(size_t(kImpossibleSize)), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](size_t(kImpossibleSize)), std::bad_alloc);
    EXPECT_THROW((void)::operator new(size_t(kImpossibleSize), std::align_val_t(64)), std::bad_alloc);
    EXPECT_EQ(nullptr, ::operator new(size_t(kImpossibleSize), std::nothrow));
    EXPECT_EQ(nullptr, ::operator new[](size_t(kImpossibleSize), std::nothrow));
    // The console gathers the output of all five calls above, so these checks show that such
    // reports were written but not which call wrote them.
    EXPECT_NE(std::string::npos, console.Output().find("MemoryLabel: NewDelete\n"));
    EXPECT_NE(std::string::npos, console.Output().find("Line:0 in Overloaded New[]\n"));
}

TEST(MemoryManager, ThreadsWithoutTheirOwnStackServeTempFromTheDefaultLabel)
{
    // Despite its name this is the allocator behind the Default label, not the one
    // GetFallbackAllocator returns.
    BaseAllocator* fallbackTarget = Allocator(MemoryLabel::Default);
    bool ownedByDefault = false;
    bool freed = false;
    // This thread does not call ThreadInitialize, so its stack pointer is null and the TempAlloc
    // request drops to the slow path. Results go into locals that are read only after join, which
    // orders the accesses without a lock.
    std::thread worker([&] {
        int32_t before = fallbackTarget->GetNumberOfAllocations();
        void* p = AllocateWithLabel(128, 16, MemoryLabel::TempAlloc);
        ownedByDefault = p && fallbackTarget->Contains(p);
        FreeWithLabel(p, MemoryLabel::TempAlloc);
        freed = fallbackTarget->GetNumberOfAllocations() == before;
    });
    worker.join();
    EXPECT_TRUE(ownedByDefault);
    EXPECT_TRUE(freed);
}

TEST(MemoryManager, EngineThreadsGetTheirOwnStackAllocator)
{
    uint64_t defaultSize = 0, resized = 0;
    bool fromStack = false, freedFromMainThreadStack = true;
    std::thread worker([&] {
        MemoryManager& manager = GetMemoryManager();
        // A size of 0 selects the default for a thread other than the main one, kThreadTempSize or
        // 64 KiB.
        manager.ThreadInitialize(0);
        StackAllocator* stack = manager.GetThreadTempAllocator();
        defaultSize = stack ? stack->GetBlockSize() : 0;
        manager.SetThreadTempAllocatorSize(256 * 1024);
        // Reads through the pointer obtained before the resize, so the resize has to keep the same
        // StackAllocator object and change only its block.
        resized = stack ? stack->GetBlockSize() : 0;
        void* p = AllocateWithLabel(100, 16, MemoryLabel::TempAlloc);
        fromStack = stack && stack->Contains(p);
        FreeWithLabel(p, MemoryLabel::TempAlloc);
        manager.ThreadTempAllocatorFrameUpkeep();
        manager.ThreadCleanup();
        // This concerns the worker's own stack, not the main thread's: after ThreadCleanup the
        // calling thread must have none.
        freedFromMainThreadStack = manager.GetThreadTempAllocator() == nullptr;
    });
    worker.join();
    EXPECT_EQ(64u * 1024, defaultSize);
    EXPECT_EQ(256u * 1024, resized);
    EXPECT_TRUE(fromStack);
    EXPECT_TRUE(freedFromMainThreadStack);
    // The worker's cleanup must leave the main thread's stack and the shared allocator set alone.
    ASSERT_NE(nullptr, GetMemoryManager().GetThreadTempAllocator());
    EXPECT_TRUE(GetMemoryManager().IsActive());
}

namespace
{
// Tears the allocator set down and builds it again; memory taken in between frees afterwards.
void CycleAllocatorSetAndExit()
{
    MemoryManager& manager = GetMemoryManager();
    // On the main thread ThreadCleanup takes down the whole allocator set, not just this thread's
    // stack; from here on requests reach the fallback heap.
    manager.ThreadCleanup();
    bool ok = !manager.IsActive() && manager.GetRegisteredAllocatorCount() == 0;
    BaseAllocator* fallback = manager.GetFallbackAllocator();
    int32_t before = fallback->GetNumberOfAllocations();
    const MemoryLabel labels[] = {MemoryLabel::Default, MemoryLabel::TempAlloc, MemoryLabel::NewDelete,
                                  MemoryLabel::Texture, MemoryLabel::TempJobAlloc};
    void* early[5];
    for (int i = 0; i < 5; ++i)
    {
        early[i] = AllocateWithLabel(200, 16, labels[i]);
        ok = ok && fallback->Contains(early[i]);
    }
    // Two of the five labels, TempAlloc and TempJobAlloc, are temporary, and the manager counts
    // such requests separately while it is inactive.
    ok = ok && manager.GetInactiveTempAllocationCount() == 2;
    manager.ThreadInitialize(0);
    ok = ok && manager.IsActive() && manager.GetRegisteredAllocatorCount() == 6;
    // Labels are paired in reverse, so the block taken under Default is freed under TempJobAlloc
    // and only the middle one keeps its label. None belongs to its label's rebuilt allocator, so
    // each free has to find its way to the fallback heap.
    for (int i = 0; i < 5; ++i)
        FreeWithLabel(early[i], labels[4 - i]);
    ok = ok && fallback->GetNumberOfAllocations() == before;
    // The exit code carries the verdict to the parent process. _exit skips static destructors and
    // exit handlers, so nothing else runs against the rebuilt set.
    _exit(ok ? 0 : 1);
}
}

// Runs in a child process, since it tears the allocator set down.
TEST(MemoryManagerDeathTest, FallbackMemorySurvivesTheAllocatorSetLifetime)
{
    // A fresh process, not a fork: no other test's thread can hold a lock in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CycleAllocatorSetAndExit(), ::testing::ExitedWithCode(0), "");
}

namespace
{
// After a teardown, a worker thread that asks first must not build the allocator set: only the
// main thread the thread layer recorded does.
void WorkerAsksFirstAndExit()
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadCleanup();
    // Starts as true so that the check fails unless the worker really ran and saw an uninitialised
    // manager.
    bool builtByWorker = true;
    std::thread worker([&] {
        manager.ThreadInitialize(0);
        builtByWorker = manager.IsInitialized();
    });
    // The worker must finish before the main thread initialises, or it could see the set that the
    // main thread built.
    worker.join();
    manager.ThreadInitialize(0);
    // The last condition shows that a size of 0 gives the main thread kMainThreadTempSize, 1 MiB,
    // even though a worker asked first.
    bool ok = !builtByWorker && manager.IsInitialized() && manager.IsActive() &&
              manager.GetThreadTempAllocator() != nullptr &&
              manager.GetThreadTempAllocator()->GetBlockSize() == MemoryManager::kMainThreadTempSize;
    _exit(ok ? 0 : 1);
}
}

TEST(MemoryManagerDeathTest, OnlyTheRecordedMainThreadBuildsTheAllocatorSet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The teardown happens in the child, so the manager of the test process keeps its allocators
    // for the remaining tests.
    EXPECT_EXIT(WorkerAsksFirstAndExit(), ::testing::ExitedWithCode(0), "");
}
