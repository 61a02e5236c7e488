// Managed runtime: the coroutine enumerator and the frames in collector memory.
#include "Platform/Managed/ManagedCoroutine.h"

#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedStackFrame.h"

using System::Collections::CoroutineEnumerator;

namespace
{
typedef std::coroutine_handle<ManagedCoroutine::promise_type> FrameHandle;


ManagedClassRegistration<CoroutineEnumerator> s_EnumeratorRegistration(
    kManagedCorlibImageName, "System.Collections", "CoroutineEnumerator", [](ManagedClassBuilder<CoroutineEnumerator>& c) {
        c.Implements<System::Collections::IEnumerator>()
            .Implements<System::IDisposable>()
            .VirtualMethod("MoveNext", &CoroutineEnumerator::MoveNext)
            .VirtualMethod("get_Current", &CoroutineEnumerator::get_Current)
            .VirtualMethod("Reset", &CoroutineEnumerator::Reset)
            .VirtualMethod("Dispose", &CoroutineEnumerator::Dispose);
    },
    kManagedClassOpaque);
}

ManagedClass* ManagedCoroutine::ManagedDeclaredClassStatic() { return ManagedClassOf<System::Collections::IEnumerator>(); }

namespace
{
// A frame shares one collector block with its enumerator, the enumerator first: one allocation
// per coroutine started instead of two, and the liveness walk, which scans an enumerator's whole
// block, finds the frame's references through it.
constexpr size_t kEnumeratorBytes = (sizeof(CoroutineEnumerator) + 15) / 16 * 16;
// The enumerator made with the frame of the coroutine being started on this thread.
thread_local CoroutineEnumerator* t_StartingEnumerator = nullptr;
}

void* ManagedCoroutine::promise_type::operator new(size_t size)
{
    char* block = static_cast<char*>(ManagedGCAllocate(kEnumeratorBytes + size));
    if (!block)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    // Collector memory comes zeroed; the header is all an enumerator needs before its frame is set.
    CoroutineEnumerator* enumerator = reinterpret_cast<CoroutineEnumerator*>(block);
    enumerator->m_Class = ManagedClassOf<CoroutineEnumerator>();
    enumerator->m_Monitor = 0;
    t_StartingEnumerator = enumerator;
    return block + kEnumeratorBytes;
}

ManagedCoroutine ManagedCoroutine::promise_type::get_return_object()
{
    void* frame = FrameHandle::from_promise(*this).address();
    CoroutineEnumerator* enumerator = t_StartingEnumerator;
    t_StartingEnumerator = nullptr;
    // A frame the compiler did not place through operator new gets an enumerator of its own.
    if (!enumerator || reinterpret_cast<char*>(enumerator) + kEnumeratorBytes != frame)
        enumerator = static_cast<CoroutineEnumerator*>(ManagedObjectNew(ManagedClassOf<CoroutineEnumerator>()));
    if (!enumerator)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    enumerator->m_Frame = frame;
    return ManagedCoroutine(enumerator);
}

bool CoroutineEnumerator::MoveNext()
{
    if (m_Finished || !m_Frame)
        return false;
    FrameHandle frame = FrameHandle::from_address(m_Frame);
    {
        ManagedStackFrame scriptFrame(m_Method ? m_Method : nullptr);
        frame.resume();
    }
    ManagedCoroutine::promise_type& promise = frame.promise();
    if (promise.m_Exception || frame.done())
    {
        std::exception_ptr exception = promise.m_Exception;
        promise.m_Exception = nullptr;
        m_Finished = true;
        m_Current = nullptr;
        m_Frame = nullptr;
        frame.destroy();
        if (exception)
            std::rethrow_exception(exception);
        return false;
    }
    m_Current = promise.m_Current;
    return true;
}

void CoroutineEnumerator::Reset()
{
    ManagedRaiseFormat("System", "NotSupportedException", "A coroutine cannot be reset");
}

void CoroutineEnumerator::Dispose()
{
    if (m_Frame)
    {
        void* frame = m_Frame;
        m_Frame = nullptr;
        FrameHandle::from_address(frame).destroy();
    }
    m_Finished = true;
    m_Current = nullptr;
}

void ManagedLinkCoroutineClasses() {}
