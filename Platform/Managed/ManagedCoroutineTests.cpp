// Managed runtime tests: coroutines written as C++20 coroutines and driven as IEnumerator.
#include <gtest/gtest.h>

#include "Platform/Managed/ManagedTestClasses.h"

using System::Collections::CoroutineEnumerator;

namespace
{
// Checks that a script coroutine behaves as an IEnumerator: it starts suspended, advances one
// yield per MoveNext, shows the yielded value as its current one, and stays ended once it has
// finished, failed or been disposed. The helpers look methods up on the interface and invoke them
// through the runtime, while the test of yielded values calls the enumerator directly. TestPlayer
// supplies the script methods, and its steps counter shows how far a body has run.
ManagedMethod* EnumeratorMethod(const char* name)
{
    return ManagedClassFindMethod(ManagedClassOf<System::Collections::IEnumerator>(), name, 0);
}

bool MoveNext(ManagedObject* enumerator, ManagedObject** exception)
{
    // The answer comes back as a boxed bool, or null when the call raised. False therefore means
    // either ended or failed, and the exception tells which.
    ManagedObject* result = InvokeScriptingMethod(EnumeratorMethod("MoveNext"), enumerator, nullptr, 0, exception);
    return result && *static_cast<bool*>(ManagedUnbox(result));
}

TEST(ManagedCoroutineTest, YieldsThreeTimesResumesThreeTimesThenEnds)
{
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    int32_t count = 3;
    void* args[] = {&count};
    ManagedObject* exception = nullptr;
    ManagedObject* enumerator = InvokeScriptingMethod(ManagedClassFindMethod(player->m_Class, "Walk", 1), player.Get(), args, 1, &exception);
    ASSERT_NE(enumerator, nullptr);
    EXPECT_TRUE(ManagedClassIsSubclassOf(enumerator->m_Class, ManagedClassOf<System::Collections::IEnumerator>()));
    EXPECT_TRUE(ManagedClassIsSubclassOf(enumerator->m_Class, ManagedClassOf<System::IDisposable>()));
    // Nothing runs until the first MoveNext.
    EXPECT_EQ(player->steps, 0);
    int resumed = 0;
    while (MoveNext(enumerator, &exception))
    {
        ++resumed;
        EXPECT_EQ(player->steps, resumed);
        EXPECT_EQ(InvokeScriptingMethod(EnumeratorMethod("get_Current"), enumerator, nullptr, 0, &exception), nullptr);
    }
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(resumed, 3);
    // The fourth MoveNext runs the body from its last yield to its end, which counts a step but
    // yields nothing: 3 resumes, 4 steps.
    EXPECT_EQ(player->steps, 4);
    // The frame is gone by now, so another MoveNext answers false without running any of the body.
    EXPECT_FALSE(MoveNext(enumerator, &exception));
    EXPECT_EQ(player->steps, 4);
}

ManagedCoroutine YieldOnce()
{
    co_yield 1;
}

ManagedCoroutine YieldValues()
{
    co_yield 7;
    co_yield ManagedStringNew("wait");
    co_yield nullptr;
    // The coroutine is itself a Ref, so the Ref overload of yield_value takes it. YieldOnce's own
    // body has not started at this point.
    co_yield YieldOnce();  // a nested coroutine is handed on as its enumerator
}

TEST(ManagedCoroutineTest, CurrentCarriesWhatWasYielded)
{
    ManagedCoroutine coroutine = YieldValues();
    ASSERT_TRUE(coroutine->MoveNext());
    EXPECT_EQ(coroutine->get_Current()->m_Class, ManagedCorlib().int32);
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(coroutine->get_Current().Get())), 7);
    ASSERT_TRUE(coroutine->MoveNext());
    EXPECT_EQ(ManagedStringToCpp(static_cast<ManagedString*>(coroutine->get_Current().Get())), "wait");
    ASSERT_TRUE(coroutine->MoveNext());
    // A null current value is still a step: MoveNext answered true, so the coroutine goes on.
    EXPECT_EQ(coroutine->get_Current().Get(), nullptr);
    ASSERT_TRUE(coroutine->MoveNext());
    ManagedObject* nested = coroutine->get_Current().Get();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->m_Class, ManagedClassOf<CoroutineEnumerator>());
    EXPECT_NE(nested, coroutine.Get());
    EXPECT_FALSE(coroutine->MoveNext());
}

// A coroutine scheduler as the engine keeps one: it stops a coroutine whose owner is gone.
TEST(ManagedCoroutineTest, OwnerDestroyedIsNeverResumedAgain)
{
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    int owner = 0;
    player->m_CachedPtr = &owner;
    ManagedCoroutine coroutine = player->Walk(5);
    ManagedObject* exception = nullptr;
    for (int frame = 0; frame < 6; ++frame)
    {
        if (!player->m_CachedPtr)
        {
            // Runs in frames 2 to 5. The first call destroys the frame; the later ones find none
            // and change nothing.
            InvokeScriptingMethod(ManagedClassFindMethod(ManagedClassOf<System::IDisposable>(), "Dispose", 0), coroutine.Get(),
                                  nullptr, 0, &exception);
            continue;
        }
        MoveNext(coroutine.Get(), &exception);
        if (frame == 1)
            player->m_CachedPtr = nullptr;  // destroyed during the second frame
    }
    EXPECT_EQ(player->steps, 2);
    EXPECT_FALSE(MoveNext(coroutine.Get(), &exception));
    EXPECT_EQ(player->steps, 2);
    EXPECT_EQ(exception, nullptr);
}

TEST(ManagedCoroutineTest, NullReferenceEndsOnlyTheCoroutine)
{
    Ref<TestPlayer> player = ManagedNew<TestPlayer>();
    ManagedObject* exception = nullptr;
    ManagedObject* enumerator = InvokeScriptingMethod(ManagedClassFindMethod(player->m_Class, "FailLater", 0), player.Get(), nullptr, 0, &exception);
    EXPECT_TRUE(MoveNext(enumerator, &exception));
    // The promise keeps the exception until the frame has been ended, then it is rethrown out of
    // MoveNext and reported here.
    EXPECT_FALSE(MoveNext(enumerator, &exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ManagedClassGetFullName(exception->m_Class), "System.NullReferenceException");
    EXPECT_NE(ManagedStringToCpp(ManagedExceptionGetStackTrace(exception)).find("Game.TestPlayer:FailLater ()"), EngineString::npos);
    // The coroutine is over; its owner is untouched and keeps working.
    EXPECT_FALSE(MoveNext(enumerator, &exception));
    // The call on the ended coroutine raised nothing, and the earlier exception is no longer
    // reported.
    EXPECT_EQ(exception, nullptr);
    EXPECT_NE(InvokeScriptingMethod(ManagedClassFindMethod(player->m_Class, "GetPosition", 0), player.Get(), nullptr, 0, &exception), nullptr);
}
}
