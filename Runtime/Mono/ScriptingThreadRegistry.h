// Thread attachment: threads other than the main thread (audio callbacks, game-network
// completions) call scripts only inside a ScriptingThreadAttachScope; at most four threads are
// attached at once, each with a nesting count.
#pragma once

#include <cstdint>

class ScriptingThreadRegistry
{
public:
    enum { kMaxThreads = 4 };
    // Non-zero token when the calling thread is attached (or already was); 0 when all four
    // slots belong to other threads.
    static uint64_t Attach();
    // True when the calling thread had a slot; its last detach detaches it from the runtime.
    static bool Detach();
    // Slots in use, for tests.
    static int GetAttachedCount();
};

class ScriptingThreadAttachScope
{
public:
    ScriptingThreadAttachScope();
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

    // False off the main thread when the registry refused the thread: do not call scripts.
    bool IsAttached() const { return m_OnMainThread || m_Token != 0; }

private:
    uint64_t m_Token;
    bool m_OnMainThread;
};
