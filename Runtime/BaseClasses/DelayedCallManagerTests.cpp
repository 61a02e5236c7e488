// Tests of delayed calls: pass masks and stamps, the next-frame bit, repeats against frame times,
// cancels from inside a pass, gone targets and the clearing at shutdown.
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/NamedObject.h"

namespace
{
// Drives the manager by hand against a clock made of g_Time and g_Frame. A test schedules calls
// whose user data is a name, moves the clock with NextFrame and runs single passes, while the
// callbacks append the names to g_Log, so one comparison checks both which calls ran and in what
// order. The globals are shared by the tests and reset in SetUp.
double g_Time;
int g_Frame;
double Now() { return g_Time; }
int Frame() { return g_Frame; }
// All three time bases read the same value, so the mode bits choose the pass but never shift a due
// time.
const DelayedCallClock kTestClock = {&Now, &Now, &Now, &Frame};

std::vector<std::string> g_Log;
int g_Cleanups;

void Record(Object*, void* userData) { g_Log.push_back(static_cast<const char*>(userData)); }
void CountCleanup(void*) { ++g_Cleanups; }

class DelayedCallTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The class registry outlives a single test, so registration happens only for the first
        // one.
        if (Object::GetClassInfo(DelayedCallManager::kClassID) == nullptr)
        {
            RegisterClass_DelayedCallManager();
            RegisterAllClasses();
        }
        g_Time = 1.0;
        g_Frame = 1;
        g_Log.clear();
        g_Cleanups = 0;
        SetDelayedCallClock(&kTestClock);
        m_Manager = Object::Produce<DelayedCallManager>();
        // ScheduleDelayedDestroy finds its manager through this slot.
        SetManagerPtrByIndex(kDelayedCallManagerSlot, m_Manager);
        // Any live object serves as a target.
        m_Target = Object::Produce<DelayedCallManager>();
    }
    void TearDown() override
    {
        DeleteObject(m_Manager);
        // A test that deletes the target itself sets the pointer to null.
        if (m_Target)
            DeleteObject(m_Target);
        SetDelayedCallClock(nullptr);
    }

    void Call(const char* name, int flags, float delay, float repeatRate = 0.0f, Object* target = nullptr)
    {
        // The manager stores the name's pointer, not its text, so names must outlive the call;
        // string literals do.
        m_Manager->CallDelayed(&Record, PPtr<Object>(target ? target : m_Target), const_cast<char*>(name),
                               &CountCleanup, flags, delay, repeatRate);
    }
    std::vector<std::string> Pass(int mask)
    {
        // Cleared first, so the result holds this pass alone.
        g_Log.clear();
        m_Manager->Update(mask);
        return g_Log;
    }
    void NextFrame(double time)
    {
        g_Time = time;
        ++g_Frame;
    }

    // Public, because the free callback functions reach them through g_Test.
    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
};

typedef std::vector<std::string> Names;

// Set by the tests whose callbacks schedule or cancel, since a callback receives only its target
// and user data.
DelayedCallTest* g_Test;
void ScheduleFromPass(Object*, void*)
{
    g_Log.push_back("scheduler");
    g_Test->m_Manager->CallDelayed(&Record, PPtr<Object>(g_Test->m_Target), const_cast<char*>("scheduled"), nullptr,
                                  kRunDynamicFrameRate, 0.0f, 0.0f);
}

TEST_F(DelayedCallTest, CallScheduledInsideAPassWaitsForTheNextPassOfItsMask)
{
    g_Test = this;
    m_Manager->CallDelayed(&ScheduleFromPass, PPtr<Object>(m_Target), nullptr, nullptr, kRunDynamicFrameRate, 0.0f,
                           0.0f);
    // The inner call is due at once but bears the stamp of this first pass. The second pass fails
    // its mask, and the third runs it.
    EXPECT_EQ(Names{"scheduler"}, Pass(2));
    EXPECT_EQ(Names{}, Pass(4));
    EXPECT_EQ(Names{"scheduled"}, Pass(2));
}

TEST_F(DelayedCallTest, MasksDelaysAndTheNextFrameBitChooseThePass)
{
    Call("startup", kRunStartupFrame, -10.0f);
    Call("fixed", kRunFixedFrameRate, 0.0f);
    Call("later", kRunDynamicFrameRate, 0.5f);
    // Due at 0.0 already, yet held until frame 2 by the next-frame bit alone.
    Call("next frame", kRunDynamicFrameRate | kWaitForNextFrame, -1.0f);
    Call("end", kEndOfFrame, -1.0f);

    EXPECT_EQ(Names{"startup"}, Pass(4));
    EXPECT_EQ(Names{"fixed"}, Pass(1));
    // Still frame 1 at time 1.0: one call waits for the frame, the other for time 1.5.
    EXPECT_EQ(Names{}, Pass(2));
    EXPECT_EQ(Names{"end"}, Pass(32));
    NextFrame(1.2);
    EXPECT_EQ(Names{"next frame"}, Pass(2));
    // Exactly the due time of the last call, as a call due at the present time does run.
    NextFrame(1.5);
    EXPECT_EQ(Names{"later"}, Pass(2));
    EXPECT_EQ(0, m_Manager->GetCallCount());
    EXPECT_EQ(5, g_Cleanups);
}

TEST_F(DelayedCallTest, CallsRunByDueTimeAndInTheOrderMadeWhenDueTogether)
{
    Call("a", kRunDynamicFrameRate, 0.5f);
    Call("b", kRunDynamicFrameRate, 0.0f);
    Call("c", kRunDynamicFrameRate, 0.0f);
    Call("d", kRunDynamicFrameRate, 0.25f);
    Call("e", kRunDynamicFrameRate, 0.0f);
    Call("f", kRunDynamicFrameRate, 0.5f);
    NextFrame(2.0);
    // b, c and e are due at 1.0, d at 1.25, a and f at 1.5; within each group the order of making
    // decides.
    EXPECT_EQ((Names{"b", "c", "e", "d", "a", "f"}), Pass(2));
}

TEST_F(DelayedCallTest, RepeatingCallRunsOnceInEachFrameItIsDue)
{
    Call("repeat", kRunDynamicFrameRate, 0.5f, 0.5f);
    std::vector<int> ranIn;
    const double times[] = {1.2, 1.6, 2.1};
    for (double time : times)
    {
        NextFrame(time);
        if (!Pass(2).empty())
            ranIn.push_back(g_Frame);
    }
    // Due at 1.5, the call misses frame 2 at 1.2, runs in frame 3 at 1.6, moves to 2.0 and runs in
    // frame 4 at 2.1.
    EXPECT_EQ((std::vector<int>{3, 4}), ranIn);

    // Polling that repeats every frame until it is cancelled.
    Call("poll", kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, -1.0f);
    NextFrame(2.2);
    EXPECT_EQ(Names{"poll"}, Pass(2));
    // The rate of -1 leaves the call overdue, so only the next-frame bit stops a second run in the
    // same frame.
    EXPECT_EQ(Names{}, Pass(2));
    NextFrame(2.3);
    EXPECT_EQ(Names{"poll"}, Pass(2));
    m_Manager->CancelCallDelayed(PPtr<Object>(m_Target), &Record);
    // The cancel also takes the first repeating call, now due at 2.5, which makes the two
    // clean-ups below.
    EXPECT_EQ(0, m_Manager->GetCallCount());
    EXPECT_EQ(2, g_Cleanups);

    // A rate too small to move the due time waits for the next pass instead of spinning.
    Call("tiny 1", kRunDynamicFrameRate, 0.0f, 1e-30f);
    Call("tiny 2", kRunDynamicFrameRate, 0.0f, 1e-30f);
    // Adding 1e-30 to 2.3 gives 2.3 again, so each copy goes behind the other call, where the same
    // pass meets it and skips it by its stamp.
    EXPECT_EQ((Names{"tiny 1", "tiny 2"}), Pass(2));
    EXPECT_EQ((Names{"tiny 1", "tiny 2"}), Pass(2));
}

// The mark before the name tells a clean-up from a run in the shared log.
void LogCleanup(void* userData) { g_Log.push_back(std::string("~") + static_cast<const char*>(userData)); }

// Calls without a delay keep to the order of due time, then of making, beside delayed ones: in a
// pass, in the clean-ups of a cancel and at shutdown, also when the clock steps back.
TEST_F(DelayedCallTest, CallsWithoutADelayKeepTheOrderAmongDelayedCalls)
{
    const char* const names[] = {"delayed", "queued", "behind", "tie", "early"};
    auto make = [&](int flags) {
        auto call = [&](const char* name, float delay) {
            m_Manager->CallDelayed(&Record, PPtr<Object>(m_Target), const_cast<char*>(name), &LogCleanup, flags, delay,
                                   0.0f);
        };
        g_Time = 1.0;
        call(names[0], 0.5f);
        g_Time = 1.5;
        call(names[1], 0.0f);
        g_Time = 1.25;
        // Due at 1.25, earlier than the queue's last at 1.5, so this call goes to the map although
        // it has no delay.
        call(names[2], 0.0f);
        call(names[3], 0.25f);
        g_Time = 1.0;
        // All but the third call are due at 1.5, which leaves their order to the sequence numbers
        // across both stores.
        call(names[4], 0.5f);
    };
    make(kRunDynamicFrameRate);
    NextFrame(2.0);
    EXPECT_EQ((Names{"behind", "~behind", "delayed", "~delayed", "queued", "~queued", "tie", "~tie", "early", "~early"}),
              Pass(2));

    make(kRunDynamicFrameRate);
    g_Log.clear();
    m_Manager->CancelCallDelayed(PPtr<Object>(m_Target), &Record);
    EXPECT_EQ((Names{"~behind", "~delayed", "~queued", "~tie", "~early"}), g_Log);

    make(kRunDynamicFrameRate | kRunOnClearAll);
    g_Log.clear();
    m_Manager->ClearAll();
    // Shutdown keeps the merged order too, with each clean-up directly after its own call.
    EXPECT_EQ((Names{"behind", "~behind", "delayed", "~delayed", "queued", "~queued", "tie", "~tie", "early", "~early"}),
              g_Log);
    EXPECT_EQ(0, m_Manager->GetCallCount());
}

void CancelOther(Object*, void*)
{
    g_Log.push_back("canceller");
    g_Test->m_Manager->CancelCallDelayed(PPtr<Object>(g_Test->m_Target), &Record);
}

TEST_F(DelayedCallTest, CancelFromInsideAPassRemovesTheNextCall)
{
    g_Test = this;
    m_Manager->CallDelayed(&CancelOther, PPtr<Object>(m_Target), nullptr, nullptr, kRunDynamicFrameRate, 0.0f, 0.0f);
    Call("cancelled", kRunDynamicFrameRate, 0.0f);
    // The manager itself is the target here, so a cancel aimed at m_Target passes this call by.
    Call("kept", kRunDynamicFrameRate, 0.0f, 0.0f, m_Manager);
    NextFrame(1.1);
    EXPECT_EQ((Names{"canceller", "kept"}), Pass(2));
    // One from the cancelled call and one from the kept one; the canceller was made without a
    // clean-up.
    EXPECT_EQ(2, g_Cleanups);

    // Cancelling what does not exist does nothing; a match function picks among equal calls.
    m_Manager->CancelCallDelayed(PPtr<Object>(m_Target), &Record);
    Call("a", kRunDynamicFrameRate, 5.0f);
    Call("b", kRunDynamicFrameRate, 5.0f);
    m_Manager->CancelCallDelayed(PPtr<Object>(m_Target), &Record,
                                 [](void* userData, void*) { return int(std::string((char*)userData) == "a"); });
    // Both callbacks name a function with no pending call, so b survives.
    m_Manager->CancelCallDelayedEither(PPtr<Object>(m_Target), &CancelOther, &CancelOther);
    EXPECT_EQ(1, m_Manager->GetCallCount());
    m_Manager->CancelCallDelayedEither(PPtr<Object>(m_Target), &CancelOther, &Record);
    EXPECT_EQ(0, m_Manager->GetCallCount());
    EXPECT_EQ(4, g_Cleanups);
}

void RecordTarget(Object* target, void* userData)
{
    g_Log.push_back(std::string(static_cast<const char*>(userData)) + (target ? ":target" : ":null"));
}

// Calls whose caller keeps track of the target are made without looking it up, with a null target.
TEST_F(DelayedCallTest, GoneTargetGetsItsCleanupOnceAndNoCallbackUnlessKeptByTheCaller)
{
    // A repeating call whose target is gone is not put back: it gets its clean-up and leaves the
    // list.
    Call("gone", kRunDynamicFrameRate, 0.1f, 0.1f);
    // Delay 0 goes through the queue and 0.1 through the map, so both branches of the pass are
    // checked.
    for (float delay : {0.0f, 0.1f})
        m_Manager->CallDelayed(&RecordTarget, PPtr<Object>(m_Target), const_cast<char*>(delay ? "delayed" : "queued"),
                               &CountCleanup, kRunDynamicFrameRate | kTargetKeptByCaller, delay, 0.0f);
    Call("not kept", kRunDynamicFrameRate, 0.0f);
    DeleteObject(m_Target);
    m_Target = nullptr;
    NextFrame(2.0);
    EXPECT_EQ((Names{"queued:null", "delayed:null"}), Pass(2));
    // All four calls are cleaned up, whether their callback ran or not.
    EXPECT_EQ(4, g_Cleanups);
    EXPECT_EQ(0, m_Manager->GetCallCount());
}

TEST_F(DelayedCallTest, ClearAllRunsDelayedDestructionAndEveryCleanup)
{
    Object* doomed = Object::Produce<DelayedCallManager>();
    const int32_t doomedID = doomed->GetInstanceID();
    // A delay of 100 is far from due, so only the clearing can destroy the object.
    ScheduleDelayedDestroy(doomed, 100.0f);
    Call("not at shutdown", kRunDynamicFrameRate, 100.0f);
    Call("at shutdown", kRunDynamicFrameRate | kRunOnClearAll, 100.0f);

    m_Manager->ClearAll();
    EXPECT_EQ(nullptr, PPtrToObject(doomedID));
    EXPECT_EQ(Names{"at shutdown"}, g_Log);
    // The delayed destruction has no clean-up; the two counted belong to the named calls,
    // including the one that did not run.
    EXPECT_EQ(2, g_Cleanups);
    EXPECT_EQ(0, m_Manager->GetCallCount());
}
} // namespace
