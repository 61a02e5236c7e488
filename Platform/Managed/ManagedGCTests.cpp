// Managed runtime tests: the collector sees every root, weak handles clear, the liveness walk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Managed/ManagedTestClasses.h"

namespace
{
// Allocation churn between collections, so freed memory would be reused and overwritten.
void Churn(int count)
{
    for (int i = 0; i < count; ++i)
        ManagedStringNew("churn churn churn churn");
}

// Churn comes before each collection, so what one round frees is open to reuse by the next round's
// strings. The last collection has no churn after it: with one round, freed memory would not be
// written over.
void CollectMany(int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        Churn(2000);
        ManagedGCCollect();
    }
}

// Overwrites dead stack slots that might still hold old pointers.
__attribute__((noinline)) void ScrubStack()
{
    // The buffer covers 16384 bytes below the caller's frame, where helpers that have returned
    // kept their locals. Inlined, it would lie in the caller's own frame instead.
    volatile char buffer[16384];
    memset(const_cast<char*>(buffer), 0, sizeof(buffer));
}

Ref<TestPlayer> Tagged(const char* label)
{
    // The player is held in a local while its label is allocated, since that allocation may itself
    // start a collection.
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    player->label = ManagedStringNew(label);
    return player;
}

// Compares the text, not just the pointer, so a label whose memory was reused by Churn fails too.
// Null gives false, so a cleared weak handle fails the expectation instead of crashing. The cast
// is unchecked: pass TestPlayer objects only.
bool HasLabel(ManagedObject* object, const char* label)
{
    return object && ManagedStringToCpp(static_cast<TestPlayer*>(object)->label.Get()) == label;
}

// Not inlined, so the only strong references to the players sit in a frame that is gone on return,
// and ScrubStack can then overwrite it.
__attribute__((noinline)) void MakeWeakOnly(ScriptingGCHandle* handles, int count)
{
    for (int i = 0; i < count; ++i)
        handles[i] = ManagedGCHandleNewWeak(Tagged("weak").Get());
}

TEST(ManagedGC, ObjectsOnlyWeaklyHeldAreCollectedAndReadNull)
{
    constexpr int kCount = 64;
    ScriptingGCHandle handles[kCount];
    MakeWeakOnly(handles, kCount);
    ScrubStack();
    CollectMany(2);
    int alive = 0;
    for (ScriptingGCHandle handle : handles)
    {
        // Reads the kind bits of the handle value alone, so it holds whether or not the target has
        // been collected.
        EXPECT_TRUE(ManagedGCHandleIsWeak(handle));
        alive += ManagedGCHandleGetTarget(handle) != nullptr;
        ManagedGCHandleFree(handle);
    }
    // The collector scans stacks and registers conservatively; a stray word may keep one alive.
    EXPECT_LE(alive, 1);
}

// The weak handle returned keeps nothing alive: once this frame is gone, the array element is what
// holds the player. The handle therefore reads null if the collector misses that element. The
// helpers below work the same way for their own roots.
__attribute__((noinline)) ScriptingGCHandle RootedInArray(Ref<System::Array<Ref<TestPlayer>>> array)
{
    Ref<TestPlayer> player = Tagged("array");
    (*array)[3] = player;
    return ManagedGCHandleNewWeak(player.Get());
}

__attribute__((noinline)) ScriptingGCHandle RootedInField(Ref<TestPlayer> owner)
{
    Ref<TestPlayer> player = Tagged("field");
    owner->target = player;
    return ManagedGCHandleNewWeak(player.Get());
}

__attribute__((noinline)) ScriptingGCHandle RootedInStatic()
{
    Ref<TestPlayer> player = Tagged("static");
    // The static outlives the test, so the caller has to clear it, or this player stays reachable
    // in later tests.
    TestPlayer::s_Instance = player;
    return ManagedGCHandleNewWeak(player.Get());
}

__attribute__((noinline)) ScriptingGCHandle RootedInListAndDictionary(
    Ref<System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<TestPlayer>>> table)
{
    Ref<TestPlayer> player = Tagged("dictionary");
    player->friends = ManagedNew<System::Collections::Generic::List<Ref<TestPlayer>>>();
    player->friends->Add(Tagged("listed"));
    table->Add(ManagedStringNew("key"), player);
    // Returns the innermost object. It is reached only through the dictionary's entry, that
    // player's friends field, the list and the list's storage, so a break anywhere in the chain
    // clears the handle.
    return ManagedGCHandleNewWeak(player->friends->get_Item(0).Get());
}

// The body starts at the first MoveNext, so weak has to stay valid until then. That call sets
// *weak and stops at the null yield with the player held by the frame; the second call reads the
// label from the same local.
ManagedCoroutine HoldLocalAcrossYields(ScriptingGCHandle* weak)
{
    Ref<TestPlayer> local = Tagged("frame");
    *weak = ManagedGCHandleNewWeak(local.Get());
    co_yield nullptr;
    co_yield local->label;
}

__attribute__((noinline)) ScriptingGCHandle StartHolder(ScriptingGCHandle* weak)
{
    ManagedCoroutine coroutine = HoldLocalAcrossYields(weak);
    coroutine->MoveNext();
    // From here on the strong handle to the enumerator is what keeps the frame, and the player
    // inside it, alive.
    return ManagedGCHandleNew(coroutine.Get(), false);
}

TEST(ManagedGC, EveryKindOfRootKeepsObjectsAliveThroughManyCollections)
{
    ScriptingGCHandle strong = ManagedGCHandleNew(Tagged("strong").Get(), false);
    ScriptingGCHandle pinned = ManagedGCHandleNew(Tagged("pinned").Get(), true);
    ScriptingGCHandle arrayHolder = ManagedGCHandleNew(System::Array<Ref<TestPlayer>>::New(8).Get(), false);
    // The holders are strong handles and the handles from the helpers are weak, so each label
    // check in the loop passes only if the collector gets from holder to target.
    ScriptingGCHandle inArray = RootedInArray(static_cast<System::Array<Ref<TestPlayer>>*>(ManagedGCHandleGetTarget(arrayHolder)));
    ScriptingGCHandle ownerHolder = ManagedGCHandleNew(Tagged("owner").Get(), false);
    ScriptingGCHandle inField = RootedInField(static_cast<TestPlayer*>(ManagedGCHandleGetTarget(ownerHolder)));
    ScriptingGCHandle inStatic = RootedInStatic();
    ScriptingGCHandle tableHolder = ManagedGCHandleNew(
        ManagedNew<System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<TestPlayer>>>().Get(), false);
    ScriptingGCHandle inList = RootedInListAndDictionary(
        static_cast<System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<TestPlayer>>*>(ManagedGCHandleGetTarget(tableHolder)));
    ScriptingGCHandle inFrame = 0;
    ScriptingGCHandle coroutineHolder = StartHolder(&inFrame);
    // Held by this function's own stack. The check of local after the loop uses it again, which
    // keeps it live through all the rounds.
    Ref<TestPlayer> local = Tagged("local");
    ScriptingGCHandle onStack = ManagedGCHandleNewWeak(local.Get());

    // Has to follow the helpers and precede the collections: a pointer left in a dead frame could
    // keep a target alive and hide a root that was missed.
    ScrubStack();
    // Ten rounds of CollectMany(3) make 30 collections and 60000 churned strings.
    for (int round = 0; round < 10; ++round)
    {
        CollectMany(3);
        SCOPED_TRACE(round);
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(strong), "strong"));
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(pinned), "pinned"));
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(inArray), "array"));
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(inField), "field"));
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(inStatic), "static"));
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(inList), "listed"));
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(inFrame), "frame"));
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(onStack), "local"));
    }
    // The suspended coroutine still reads its local when resumed.
    auto* enumerator = static_cast<System::Collections::CoroutineEnumerator*>(ManagedGCHandleGetTarget(coroutineHolder));
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(ManagedStringToCpp(static_cast<ManagedString*>(enumerator->get_Current().Get())), "frame");
    auto* table = static_cast<System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<TestPlayer>>*>(
        ManagedGCHandleGetTarget(tableHolder));
    // The key is a new string, so the lookup has to match by contents, which also shows that the
    // stored key survived.
    EXPECT_TRUE(HasLabel(table->get_Item(ManagedStringNew("key")).Get(), "dictionary"));
    EXPECT_TRUE(HasLabel(local.Get(), "local"));

    TestPlayer::s_Instance = nullptr;
    for (ScriptingGCHandle handle : {strong, pinned, arrayHolder, inArray, ownerHolder, inField, inStatic, tableHolder, inList,
                                     inFrame, coroutineHolder, onStack})
        ManagedGCHandleFree(handle);
}

TEST(ManagedGC, HandlesFreedOrNeverIssuedReadNull)
{
    ManagedObject* object = Tagged("handle").Get();
    ScriptingGCHandle handle = ManagedGCHandleNew(object, false);
    EXPECT_EQ(ManagedGCHandleGetTarget(handle), object);
    ManagedGCHandleFree(handle);
    EXPECT_EQ(ManagedGCHandleGetTarget(handle), nullptr);
    // The second free has to do nothing. If it put the slot on the free list again, two later
    // handles would share one slot.
    ManagedGCHandleFree(handle);
    // The slot is reused, but the stale handle does not see the new target.
    ScriptingGCHandle reused = ManagedGCHandleNew(object, false);
    // The slot freed last is taken first, so the two values differ in the generation byte alone. A
    // strong handle to slot 5 goes from 0x01000015 to 0x02000015.
    EXPECT_NE(reused, handle);
    EXPECT_EQ(ManagedGCHandleGetTarget(handle), nullptr);
    EXPECT_EQ(ManagedGCHandleGetTarget(reused), object);
    ManagedGCHandleFree(reused);
    EXPECT_EQ(ManagedGCHandleGetTarget(0), nullptr);
    // Decodes to kind 1 (strong), generation 0x7F and slot 4194303, the highest there is. Resolve
    // turns it away because the slot is not below slotCount.
    EXPECT_EQ(ManagedGCHandleGetTarget(0x7FFFFFFD), nullptr);
    ManagedGCHandleFree(0x7FFFFFFD);
    ScriptingGCHandle weakNull = ManagedGCHandleNewWeak(nullptr);
    // Zero means no handle, yet a weak handle to null is a real one: its kind bits are set and its
    // generation is at least 1. It has to be freed like any other.
    EXPECT_NE(weakNull, 0u);
    EXPECT_EQ(ManagedGCHandleGetTarget(weakNull), nullptr);
    ManagedGCHandleFree(weakNull);
}

struct WalkResult
{
    int objects = 0;
    int largestBatch = 0;
    int batches = 0;
};

// Runs inside ManagedLivenessFromRoot and ManagedLivenessFromStatics. Both flush the last partial
// batch before they return, so the totals can be read straight after each call.
void CountBatch(ManagedObject**, int count, void* userData)
{
    WalkResult* result = static_cast<WalkResult*>(userData);
    result->objects += count;
    result->batches++;
    result->largestBatch = std::max(result->largestBatch, count);
}

TEST(ManagedGC, LivenessWalkReportsReachableObjectsOfTheFilterClass)
{
    Ref<TestPlayer> root = Tagged("root");
    root->target = Tagged("target");
    root->target->target = root;  // a cycle is visited once
    root->friends = ManagedNew<System::Collections::Generic::List<Ref<TestPlayer>>>();
    for (int i = 0; i < 100; ++i)
        root->friends->Add(Tagged("friend"));
    root->scores = System::Array<int32_t>::New(10);
    // Alive through this local, but the walk starts only from the roots it is given and does not
    // look at the stack, so the player is not counted until a static refers to it.
    Ref<TestPlayer> unreachable = Tagged("unreachable");

    WalkResult players;
    // The expected count only sizes the reservations, and Begin raises 10 to 1000. Finding more
    // objects than expected is allowed.
    ManagedLivenessState* state = ManagedLivenessBegin(ManagedClassOf<TestPlayer>(), 10, CountBatch, &players);
    ManagedLivenessFromRoot(state, root.Get());
    // The root, its target and 100 friends make 102, delivered as a full batch of 64 and a last
    // one of 38.
    EXPECT_EQ(players.objects, 102);
    EXPECT_LE(players.largestBatch, 64);
    EXPECT_GE(players.batches, 2);
    // A second root already marked adds nothing; statics add the static instance.
    ManagedLivenessFromRoot(state, root->target.Get());
    EXPECT_EQ(players.objects, 102);
    TestPlayer::s_Instance = unreachable;
    ManagedLivenessFromStatics(state);
    // The marked set lasts for the whole state, so the statics add just the one new player. This
    // relies on no other static reaching a player not yet marked.
    EXPECT_EQ(players.objects, 103);
    // Collection is disabled from Begin to End, so each state has to be ended before a test goes
    // on to collect.
    ManagedLivenessEnd(state);
    TestPlayer::s_Instance = nullptr;

    // Without a filter every object is reported: players, strings, the list, its array, the scores.
    WalkResult all;
    // A new state starts with an empty marked set; the old one would have reported none of these
    // objects again.
    state = ManagedLivenessBegin(nullptr, 1000, CountBatch, &all);
    ManagedLivenessFromRoot(state, root.Get());
    ManagedLivenessEnd(state);
    // Each player has a label string of its own, even the 100 that read the same, so the sum is
    // 307.
    EXPECT_EQ(all.objects, 102 + 102 + 1 + 1 + 1);
}

TEST(ManagedGC, LivenessWalkSeesIntoCoroutineFrames)
{
    ScriptingGCHandle weak = 0;
    ManagedCoroutine coroutine = HoldLocalAcrossYields(&weak);
    coroutine->MoveNext();
    WalkResult players;
    ManagedLivenessState* state = ManagedLivenessBegin(ManagedClassOf<TestPlayer>(), 1000, CountBatch, &players);
    ManagedLivenessFromRoot(state, coroutine.Get());
    ManagedLivenessEnd(state);
    // The enumerator is scanned word by word, and so is the frame block it leads to, where the
    // player is found. Several words may point at the player, but the marked set lets it count
    // once.
    EXPECT_EQ(players.objects, 1);
    ManagedGCHandleFree(weak);
}

// The parameter is copied into the coroutine's frame, and the second yield still needs it, so the
// frame refers to the object while suspended at the first.
ManagedCoroutine HoldAcrossYield(Ref<ManagedObject> held)
{
    co_yield nullptr;
    co_yield held;
}

// A coroutine's companion lives in its enumerator's block: it is an object of its own to the
// walk, holding it keeps the block, and a finished frame keeps nothing of what it referred to.
TEST(ManagedGC, CoroutineCompanionIsItsOwnObjectAndAnEndedFrameHoldsNothing)
{
    ScriptingGCHandle weakPlayer = 0;
    ManagedCoroutine inner = HoldLocalAcrossYields(&weakPlayer);
    inner->MoveNext();
    ManagedClass* small = ManagedCorlib().object;
    ManagedObject* companion = ManagedCoroutineNewCompanion(inner.Get(), small);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->m_Class, small);
    // The room holds one, and neither a larger class nor one with a finaliser.
    EXPECT_EQ(ManagedCoroutineNewCompanion(inner.Get(), small), nullptr);
    // This coroutine is never resumed, so its body does not run and weakPlayer keeps the handle
    // that inner stored.
    ManagedCoroutine other = HoldLocalAcrossYields(&weakPlayer);
    EXPECT_EQ(ManagedCoroutineNewCompanion(other.Get(), ManagedClassOf<TestPlayer>()), nullptr);

    // Reached through another frame's local, the companion is marked alone: the player in the
    // inner frame is not reached through it.
    ManagedCoroutine outer = HoldAcrossYield(Ref<ManagedObject>(companion));
    outer->MoveNext();
    WalkResult all, players;
    ManagedLivenessState* state = ManagedLivenessBegin(nullptr, 1000, CountBatch, &all);
    ManagedLivenessFromRoot(state, outer.Get());
    ManagedLivenessEnd(state);
    // The outer enumerator and the companion. MarkWord sees that the word falls in the companion's
    // span and marks the companion, not the enumerator whose block it shares.
    EXPECT_EQ(all.objects, 2);
    state = ManagedLivenessBegin(ManagedClassOf<TestPlayer>(), 1000, CountBatch, &players);
    ManagedLivenessFromRoot(state, outer.Get());
    ManagedLivenessFromRoot(state, companion);
    ManagedLivenessEnd(state);
    EXPECT_EQ(players.objects, 0);

    // A weak handle to the companion holds while the companion is held.
    ScriptingGCHandle strong = ManagedGCHandleNew(companion, false);
    // GC_base gives the start of the enumerator's block, and the weak link is tied to that block,
    // as the companion's address lies inside it.
    ScriptingGCHandle weak = ManagedGCHandleNewWeak(companion);
    CollectMany(2);
    EXPECT_EQ(ManagedGCHandleGetTarget(weak), companion);
    EXPECT_EQ(companion->m_Class, small);

    // Once the body ends, the walk from its enumerator reaches the companion and no player.
    while (inner->MoveNext())
    {
    }
    WalkResult ended;
    state = ManagedLivenessBegin(nullptr, 1000, CountBatch, &ended);
    ManagedLivenessFromRoot(state, inner.Get());
    ManagedLivenessEnd(state);
    // The enumerator and its companion, which ScanBlock marks even when no word refers to it. The
    // player would make three if the ended frame still led to it.
    EXPECT_EQ(ended.objects, 2);
    for (ScriptingGCHandle handle : {strong, weak, weakPlayer})
        ManagedGCHandleFree(handle);
}

// Adds one after each of three yields, so a start of 5 ends as 8, or as -1 if the local was lost.
// The result is written only when the body finishes, through a pointer that has to stay valid
// until then.
ManagedCoroutine CountAcrossYields(int32_t start, int32_t* out)
{
    int32_t value = start;
    Ref<TestPlayer> local = Tagged("counting");
    for (int i = 0; i < 3; ++i)
    {
        co_yield nullptr;
        ++value;
    }
    *out = HasLabel(local.Get(), "counting") ? value : -1;
}

// The frames keep pointers into results, so the caller sizes it beforehand and may not resize it
// while coroutines run. The handles are plain numbers, so held may lie in memory the collector
// does not scan.
__attribute__((noinline)) void StartCounting(int count, std::vector<int32_t>& results, std::vector<ScriptingGCHandle>& held)
{
    for (int i = 0; i < count; ++i)
    {
        ManagedCoroutine coroutine = CountAcrossYields(i, &results[i]);
        coroutine->MoveNext();
        held.push_back(ManagedGCHandleNew(coroutine.Get(), false));
    }
}

// Ended frames and the blocks of the per-thread lists wait in memory the collector neither frees
// nor hands out again: coroutines started on them, and objects made while they wait, keep their
// own contents through collections.
TEST(ManagedGC, FramesAndBlocksKeptForReuseAreNeverHandedOutTwice)
{
    constexpr int kCount = 300;
    std::vector<int32_t> results(kCount, 0);
    std::vector<ScriptingGCHandle> held;
    StartCounting(kCount, results, held);
    for (ScriptingGCHandle handle : held)
    {
        auto* enumerator = static_cast<System::Collections::CoroutineEnumerator*>(ManagedGCHandleGetTarget(handle));
        while (enumerator->MoveNext())
        {
        }
        ManagedGCHandleFree(handle);
    }
    // StartCounting appends, so without this the later loop would meet the freed handles again and
    // get null enumerators.
    held.clear();
    ScrubStack();
    CollectMany(3);

    std::vector<ScriptingGCHandle> players;
    for (int i = 0; i < kCount; ++i)
        players.push_back(ManagedGCHandleNew(Tagged("kept").Get(), false));
    // The first pass left i + 3 in each entry; without the reset, a second pass that wrote nothing
    // would still succeed.
    std::fill(results.begin(), results.end(), 0);
    StartCounting(kCount, results, held);
    CollectMany(3);
    for (ScriptingGCHandle handle : held)
    {
        auto* enumerator = static_cast<System::Collections::CoroutineEnumerator*>(ManagedGCHandleGetTarget(handle));
        while (enumerator->MoveNext())
            Churn(4);
        ManagedGCHandleFree(handle);
    }
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(results[i], i + 3) << i;
    for (ScriptingGCHandle handle : players)
    {
        EXPECT_TRUE(HasLabel(ManagedGCHandleGetTarget(handle), "kept"));
        ManagedGCHandleFree(handle);
    }

    // A thread's kept frames and blocks go back to the collector when it ends.
    int32_t onWorker = 0;
    std::thread worker([&] {
        // Attached before its first managed allocation and detached after its last use of a
        // managed object.
        ManagedThread* thread = ManagedThreadAttach();
        std::vector<int32_t> workerResults(1, 0);
        std::vector<ScriptingGCHandle> workerHeld;
        StartCounting(1, workerResults, workerHeld);
        auto* enumerator =
            static_cast<System::Collections::CoroutineEnumerator*>(ManagedGCHandleGetTarget(workerHeld[0]));
        while (enumerator->MoveNext())
        {
        }
        ManagedGCHandleFree(workerHeld[0]);
        onWorker = workerResults[0];
        ManagedThreadDetach(thread);
    });
    worker.join();
    // Collects once the worker has ended, when the blocks it gave back can be reclaimed.
    CollectMany(2);
    EXPECT_EQ(onWorker, 3);
}

TEST(ManagedGC, AttachedThreadStackIsScannedWhileAnotherThreadCollects)
{
    std::atomic<int> phase{0};
    bool kept = false;
    bool attachedTwice = false;
    std::thread worker([&] {
        ManagedThread* thread = ManagedThreadAttach();
        attachedTwice = ManagedThreadAttach() == thread;
        Ref<TestPlayer> local = Tagged("worker");
        // Set only once the local exists, so the collections on the main thread run while this
        // stack holds the player.
        phase = 1;
        // Sleep, not spin: a thread that makes no blocking call may hold off the collector's
        // suspend signal (the thread sanitizer delivers signals only at such calls).
        while (phase != 2)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Checked after the collections and before detaching. The plain bools are read by the main
        // thread only after join, so they need no atomics.
        kept = HasLabel(local.Get(), "worker");
        ManagedThreadDetach(thread);
        kept = kept && ManagedThreadCurrent() == nullptr;
    });
    while (phase != 1)
        std::this_thread::yield();
    CollectMany(5);
    phase = 2;
    worker.join();
    EXPECT_TRUE(attachedTwice);
    EXPECT_TRUE(kept);
}

TEST(ManagedGC, ThreadEndingWhileAttachedIsDetached)
{
    ManagedThread* seen = nullptr;
    std::thread worker([&] {
        // No matching detach: the thread simply returns while attached.
        seen = ManagedThreadAttach();
        Tagged("short-lived");
    });
    worker.join();
    // The pointer is only compared with null, never followed, as its thread has ended.
    EXPECT_NE(seen, nullptr);
    // Collecting must not wait for, or signal, the thread that is gone.
    CollectMany(2);
    // The worker's end must not have detached the main thread.
    EXPECT_NE(ManagedThreadCurrent(), nullptr);
}
}
