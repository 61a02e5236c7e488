// Managed runtime: script coroutines as C++20 coroutines that enumerate like IEnumerator.
//
//   ManagedCoroutine Blink(float seconds)
//   {
//       co_yield ManagedNew<WaitForSeconds>(...);   // each co_yield is one step of the timeline
//       co_yield nullptr;                           // wait one frame
//   }
//
// The frame is allocated in collector memory and held by its enumerator object, so the
// frame's locals and the script object it runs on stay alive while the coroutine is suspended.
// Keep no ManagedStackFrame across a co_yield, and only managed or trivial locals.
#pragma once

#include <coroutine>
#include <exception>

#include "Platform/Managed/ManagedCorlib.h"

class ManagedCoroutine;

namespace System
{
namespace Collections
{
// The enumerator of one coroutine; it implements IEnumerator and IDisposable.
struct CoroutineEnumerator : ManagedObject
{
    void* m_Frame;                    // the coroutine frame, null once finished or disposed
    Ref<ManagedObject> m_Current;
    const ManagedMethod* m_Method;    // the script method that made it, for stack traces
    bool m_Finished;
    uint8_t m_Companion;              // the block's room for one more object: 0 none, 1 free, 2 taken

    bool MoveNext();
    Ref<ManagedObject> get_Current() { return m_Current; }
    void Reset();
    void Dispose();
};
}
}

// An object of the class in the room the enumerator's block keeps for one (the engine's wrapper of
// a started coroutine), so that starting a coroutine takes one allocation: zeroed, with its header,
// no constructor run. Null when the room is taken or too small, or the class needs finalising.
// Whoever holds it holds the whole block.
ManagedObject* ManagedCoroutineNewCompanion(System::Collections::CoroutineEnumerator* enumerator, ManagedClass* klass);
// For a collector block starting with an enumerator: its companion (null when none was made),
// and the words of the block the companion takes ([first, first + count)).
ManagedObject* ManagedCoroutineCompanionSpan(const void* block, size_t& first, size_t& count);

class ManagedCoroutine : public Ref<System::Collections::CoroutineEnumerator>
{
public:
    ManagedCoroutine(System::Collections::CoroutineEnumerator* enumerator)
        : Ref<System::Collections::CoroutineEnumerator>(enumerator)
    {
    }

    // Signatures show a coroutine as returning System.Collections.IEnumerator.
    static ManagedClass* ManagedDeclaredClassStatic();

    struct promise_type
    {
        ManagedObject* m_Current = nullptr;
        std::exception_ptr m_Exception;

        // Frames are collector memory; an ended one is kept for the next coroutine of its size.
        static void* operator new(size_t size);
        static void operator delete(void* frame, size_t size);

        ManagedCoroutine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(std::nullptr_t)
        {
            m_Current = nullptr;
            return {};
        }
        std::suspend_always yield_value(ManagedObject* value)
        {
            m_Current = value;
            return {};
        }
        template<typename T>
        std::suspend_always yield_value(const Ref<T>& value)
        {
            m_Current = value.Get();
            return {};
        }
        template<typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
        std::suspend_always yield_value(T value)
        {
            m_Current = ManagedBox(ManagedClassOfValue<T>(), &value);
            return {};
        }
        void return_void() {}
        void unhandled_exception() { m_Exception = std::current_exception(); }
    };
};

template<>
struct IsManagedRef<ManagedCoroutine> : std::true_type
{
};
