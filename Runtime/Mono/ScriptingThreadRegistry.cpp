// Thread attachment: the four-slot registry under one mutex, and the attach scope.
#include "Runtime/Mono/ScriptingThreadRegistry.h"

#include <mutex>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Keeps track of which threads are attached to the script runtime, so that nested scopes on one
// thread attach it once and detach it once. A slot is found by thread ID, and its count follows
// the Attach and Detach calls, all under one mutex. The scope pairs the two calls, except on the
// main thread, where it takes no slot.
struct Slot
{
    uint64_t thread = 0;
    ManagedThread* runtimeThread = nullptr;
    uint32_t count = 0;
};

std::mutex g_RegistryMutex;
Slot g_Slots[ScriptingThreadRegistry::kMaxThreads];

uint64_t CurrentThreadID()
{
    // A running thread's id is never 0, so 0 can mean "free".
    return uint64_t(Thread::GetCurrentThreadID());
}
}

uint64_t ScriptingThreadRegistry::Attach()
{
    const uint64_t self = CurrentThreadID();
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    Slot* freeSlot = nullptr;
    // The search goes on past a free slot, since the caller's own slot may lie behind one that was
    // freed earlier.
    for (Slot& slot : g_Slots)
    {
        if (slot.thread == self)
        {
            ++slot.count;
            return slot.thread;
        }
        if (slot.thread == 0 && !freeSlot)
            freeSlot = &slot;
    }
    if (!freeSlot)
        return 0;
    freeSlot->thread = self;
    freeSlot->runtimeThread = AttachScriptingThread();
    freeSlot->count = 1;
    return freeSlot->thread;
}

bool ScriptingThreadRegistry::Detach()
{
    const uint64_t self = CurrentThreadID();
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    for (Slot& slot : g_Slots)
    {
        if (slot.thread != self)
            continue;
        // After two attaches the first detach leaves count 1 and the thread attached; the second
        // reaches 0 and frees the slot.
        if (--slot.count == 0)
        {
            DetachScriptingThread(slot.runtimeThread);
            slot = Slot();
        }
        return true;
    }
    return false;
}

int ScriptingThreadRegistry::GetAttachedCount()
{
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    int count = 0;
    for (const Slot& slot : g_Slots)
        count += slot.thread != 0;
    return count;
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope()
    : m_Token(0), m_OnMainThread(Thread::CurrentThreadIsMainThread())
{
    if (!m_OnMainThread)
        m_Token = ScriptingThreadRegistry::Attach();
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    if (m_Token)
        ScriptingThreadRegistry::Detach();
}
