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

void* ManagedCoroutine::promise_type::operator new(size_t size)
{
    void* frame = ManagedGCAllocate(size);
    if (!frame)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    return frame;
}

ManagedCoroutine ManagedCoroutine::promise_type::get_return_object()
{
    CoroutineEnumerator* enumerator =
        static_cast<CoroutineEnumerator*>(ManagedObjectNew(ManagedClassOf<CoroutineEnumerator>()));
    if (!enumerator)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    enumerator->m_Frame = FrameHandle::from_promise(*this).address();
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
