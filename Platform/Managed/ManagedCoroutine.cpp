// Managed runtime: the coroutine enumerator and the frames in collector memory.
#include "Platform/Managed/ManagedCoroutine.h"

#include <cstring>

#include "Platform/Managed/ManagedDirectInvoke.h"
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
// A frame shares one collector block with its enumerator, the enumerator first, then room for one
// small object made for the coroutine (its engine wrapper): one allocation per coroutine started,
// and the liveness walk, which scans an enumerator's whole block, finds the frame's references
// through it.
constexpr size_t kEnumeratorBytes = (sizeof(CoroutineEnumerator) + 15) / 16 * 16;
constexpr size_t kCompanionBytes = 32;
constexpr size_t kFrameOffset = kEnumeratorBytes + kCompanionBytes;
// The enumerator made with the frame of the coroutine being started on this thread.
thread_local CoroutineEnumerator* t_StartingEnumerator = nullptr;
thread_local uint32_t t_StartingFrameBytes = 0;
}

void* ManagedCoroutine::promise_type::operator new(size_t size)
{
    char* block = static_cast<char*>(ManagedGCAllocate(kFrameOffset + size));
    if (!block)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    // Collector memory comes zeroed; the header is all an enumerator needs before its frame is set.
    CoroutineEnumerator* enumerator = reinterpret_cast<CoroutineEnumerator*>(block);
    enumerator->m_Class = ManagedClassOf<CoroutineEnumerator>();
    enumerator->m_Monitor = 0;
    t_StartingEnumerator = enumerator;
    t_StartingFrameBytes = static_cast<uint32_t>(size);
    return block + kFrameOffset;
}

ManagedCoroutine ManagedCoroutine::promise_type::get_return_object()
{
    void* frame = FrameHandle::from_promise(*this).address();
    CoroutineEnumerator* enumerator = t_StartingEnumerator;
    t_StartingEnumerator = nullptr;
    // A frame the compiler did not place through operator new gets an enumerator of its own.
    const bool shared = enumerator && reinterpret_cast<char*>(enumerator) + kFrameOffset == frame;
    if (!shared)
        enumerator = static_cast<CoroutineEnumerator*>(ManagedObjectNew(ManagedClassOf<CoroutineEnumerator>()));
    if (!enumerator)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    enumerator->m_Frame = frame;
    if (shared)
    {
        enumerator->m_Companion = 1;
        enumerator->m_FrameBytes = t_StartingFrameBytes;
    }
    return ManagedCoroutine(enumerator);
}

ManagedObject* ManagedCoroutineNewCompanion(CoroutineEnumerator* enumerator, ManagedClass* klass)
{
    if (!enumerator || !klass || enumerator->m_Companion != 1 || klass->m_InstanceSize > int32_t(kCompanionBytes) ||
        klass->m_InstanceSize < kManagedObjectHeaderSize || klass->m_Finalizer || klass->m_Destructor ||
        (klass->m_Flags & (kManagedClassAbstract | kManagedClassInterface | kManagedClassGeneric)))
        return nullptr;
    enumerator->m_Companion = 2;
    ManagedObject* object = reinterpret_cast<ManagedObject*>(reinterpret_cast<char*>(enumerator) + kEnumeratorBytes);
    object->m_Class = klass;
    object->m_Monitor = 0;
    return object;
}

ManagedObject* ManagedCoroutineCompanionSpan(const void* block, size_t& first, size_t& count)
{
    first = kEnumeratorBytes / sizeof(void*);
    count = kCompanionBytes / sizeof(void*);
    const CoroutineEnumerator* enumerator = static_cast<const CoroutineEnumerator*>(block);
    if (!block || enumerator->m_Class != ManagedClassOf<CoroutineEnumerator>() || enumerator->m_Companion == 0)
    {
        count = 0;
        return nullptr;
    }
    if (enumerator->m_Companion != 2)
        return nullptr;
    return reinterpret_cast<ManagedObject*>(const_cast<char*>(static_cast<const char*>(block)) + kEnumeratorBytes);
}

namespace
{
// A frame that has ended is cleared, so that what its locals referred to is not held by whoever
// still holds the enumerator or its companion.
void EndFrame(CoroutineEnumerator& enumerator, FrameHandle frame)
{
    enumerator.m_Frame = nullptr;
    frame.destroy();
    if (enumerator.m_FrameBytes)
        memset(frame.address(), 0, enumerator.m_FrameBytes);
}
}

namespace
{
// After the body ran up to its next yield, its end or an exception: what MoveNext answers.
inline bool AfterResume(CoroutineEnumerator& enumerator, FrameHandle frame)
{
    ManagedCoroutine::promise_type& promise = frame.promise();
    if (promise.m_Exception || frame.done()) [[unlikely]]
    {
        std::exception_ptr exception = std::move(promise.m_Exception);
        enumerator.m_Finished = true;
        enumerator.m_Current = nullptr;
        EndFrame(enumerator, frame);
        if (exception)
            std::rethrow_exception(exception);
        return false;
    }
    enumerator.m_Current = promise.m_Current;
    return true;
}
}

bool CoroutineEnumerator::MoveNext()
{
    if (m_Finished || !m_Frame)
        return false;
    FrameHandle frame = FrameHandle::from_address(m_Frame);
    {
        ManagedStackFrame scriptFrame(m_Method);
        frame.resume();
    }
    return AfterResume(*this, frame);
}

// The invocation's frame for MoveNext and MoveNext's own for the script method go on together.
// The body's exceptions are kept by its promise, so the resume itself does not throw.
bool ManagedCoroutineMoveNext(CoroutineEnumerator* enumerator, const ManagedMethod* moveNext, ManagedObject** exception)
{
    *exception = nullptr;
    if (enumerator->m_Finished || !enumerator->m_Frame)
        return false;
    FrameHandle frame = FrameHandle::from_address(enumerator->m_Frame);
    {
        ManagedStackFramePair frames(moveNext, enumerator->m_Method);
        frame.resume();
    }
    try
    {
        return AfterResume(*enumerator, frame);
    }
    catch (...)
    {
        *exception = ManagedCaughtException();
        return false;
    }
}

void CoroutineEnumerator::Reset()
{
    ManagedRaiseFormat("System", "NotSupportedException", "A coroutine cannot be reset");
}

void CoroutineEnumerator::Dispose()
{
    if (m_Frame)
        EndFrame(*this, FrameHandle::from_address(m_Frame));
    m_Finished = true;
    m_Current = nullptr;
}

void ManagedLinkCoroutineClasses() {}
