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
// An enumerator's block keeps room after it for one small object made for the coroutine (its
// engine wrapper): one collector allocation per coroutine started.
constexpr size_t kEnumeratorBytes = (sizeof(CoroutineEnumerator) + 15) / 16 * 16;
constexpr size_t kCompanionBytes = 32;

// Frames are collector memory of their own, reached through their enumerator's m_Frame. Nothing
// else refers to a frame, so one that has ended is cleared and kept for the next coroutine of its
// size: a coroutine that starts a fresh copy of itself takes the frame the last one left, still in
// the cache, and the collector has less to sweep. The lists live in scanned memory, which keeps
// the kept frames from being collected; a frame whose enumerator is dropped before it ends is
// collected as before.
constexpr size_t kFrameGranule = 16;
constexpr size_t kPooledFrameClasses = 32;
constexpr uint32_t kPooledFramesPerClass = 256;
struct FramePool
{
    void* heads[kPooledFrameClasses];
    uint32_t counts[kPooledFrameClasses];
};
// Per thread: a frame goes back to the pool of the thread that ends it.
constinit thread_local FramePool* t_FramePool = nullptr;

size_t FrameClass(size_t size) { return (size + kFrameGranule - 1) / kFrameGranule - 1; }
}

void* ManagedCoroutine::promise_type::operator new(size_t size)
{
    const size_t frameClass = FrameClass(size);
    if (frameClass < kPooledFrameClasses)
        if (FramePool* pool = t_FramePool)
            if (void* frame = pool->heads[frameClass])
            {
                memcpy(&pool->heads[frameClass], frame, sizeof(void*));
                --pool->counts[frameClass];
                memset(frame, 0, sizeof(void*));
                return frame;
            }
    // Whole granules, so that a frame can serve any coroutine of its class.
    void* frame = ManagedGCAllocateSmall(frameClass < kPooledFrameClasses ? (frameClass + 1) * kFrameGranule : size);
    if (!frame)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    return frame;
}

void ManagedCoroutine::promise_type::operator delete(void* frame, size_t size)
{
    // Cleared, so that what its locals referred to is not held by the frame: the whole block is
    // zero again, as only the frame's own bytes were ever written.
    memset(frame, 0, size);
    const size_t frameClass = FrameClass(size);
    if (frameClass >= kPooledFrameClasses)
        return;
    FramePool* pool = t_FramePool;
    if (!pool)
    {
        pool = static_cast<FramePool*>(ManagedGCNewThreadBlock(reinterpret_cast<void**>(&t_FramePool), sizeof(FramePool)));
        if (!pool)
            return;
    }
    if (pool->counts[frameClass] >= kPooledFramesPerClass)
        return;
    memcpy(frame, &pool->heads[frameClass], sizeof(void*));
    pool->heads[frameClass] = frame;
    ++pool->counts[frameClass];
}

ManagedCoroutine ManagedCoroutine::promise_type::get_return_object()
{
    void* frame = FrameHandle::from_promise(*this).address();
    // Collector memory comes zeroed; the header is all an enumerator needs before its frame is set.
    auto* enumerator = static_cast<CoroutineEnumerator*>(ManagedGCAllocateSmall(kEnumeratorBytes + kCompanionBytes));
    if (!enumerator)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory starting a coroutine");
    enumerator->m_Class = ManagedClassOf<CoroutineEnumerator>();
    enumerator->m_Monitor = 0;
    enumerator->m_Frame = frame;
    enumerator->m_Companion = 1;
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
// A frame that has ended is let go (its deallocation clears it), so that what its locals
// referred to is not held by whoever still holds the enumerator or its companion.
void EndFrame(CoroutineEnumerator& enumerator, FrameHandle frame)
{
    enumerator.m_Frame = nullptr;
    frame.destroy();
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
