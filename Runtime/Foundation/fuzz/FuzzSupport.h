// Shared pieces of the fuzz targets: a check that stops the run, a quiet console, and buffers
// whose edges fault when a reader steps over them.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTO_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VELTO_FUZZ_ASAN)
#define VELTO_FUZZ_ASAN 1
#endif

// A broken promise of the code under test: abort, so libFuzzer keeps the input and a replay fails.
#define VELTO_FUZZ_CHECK(condition, what)                                                          \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Readers log every malformed input; the fuzzer runs millions. VELTO_FUZZ_LOG=1 shows them.
inline void QuietFuzzLog()
{
    if (std::getenv("VELTO_FUZZ_LOG"))
        return;
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
}

// Counts the console writes that contain a text (an error the target must see logged), from any
// thread. Installed last, over whatever hook the start-up put in place: quiet like QuietFuzzLog,
// or, with VELTO_FUZZ_LOG=1, passing every write on to that hook.
class FuzzLogCounter
{
public:
    static void Install(const char* text)
    {
        s_Text = text;
        s_Previous = GetConsolePrintHook();
        s_PassOn = std::getenv("VELTO_FUZZ_LOG") != nullptr;
        SetConsolePrintHook(&Count);
    }
    static int Counted() { return s_Counted.load(); }

private:
    static int Count(int level, const char* format, va_list args)
    {
        // Fixed storage: the hook must not allocate while the logging call runs.
        thread_local char line[4096];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(line, sizeof(line), format, copy);
        va_end(copy);
        if (std::strstr(line, s_Text) != nullptr)
            ++s_Counted;
        if (!s_PassOn)
            return 0;
        return s_Previous ? s_Previous(level, format, args) : 1;
    }

    static inline const char* s_Text = "";
    static inline ConsolePrintHook s_Previous = nullptr;
    static inline bool s_PassOn = false;
    static inline std::atomic<int> s_Counted{0};
};

// A copy of some bytes that a read over either edge (the one chosen) cannot pass unseen: under
// the address sanitizer an exact heap block, otherwise placed against an inaccessible page.
class GuardedBuffer
{
public:
    enum Edge { kGuardEnd, kGuardStart };

    GuardedBuffer() = default;
    GuardedBuffer(const void* bytes, size_t size, Edge edge) { Assign(bytes, size, edge); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    ~GuardedBuffer() { Release(); }

    void Assign(const void* bytes, size_t size, Edge edge)
    {
        Release();
#if defined(VELTO_FUZZ_ASAN)
        (void)edge;
        m_Heap = new uint8_t[size];
        m_Data = m_Heap;
#else
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t dataPages = (size + page - 1) / page;
        m_MappedSize = (dataPages + 1) * page;
        void* map = mmap(nullptr, m_MappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        VELTO_FUZZ_CHECK(map != MAP_FAILED, "mmap for a guarded buffer");
        m_Mapped = static_cast<uint8_t*>(map);
        if (edge == kGuardStart)
        {
            mprotect(m_Mapped, page, PROT_NONE);
            m_Data = m_Mapped + page;
        }
        else
        {
            mprotect(m_Mapped + dataPages * page, page, PROT_NONE);
            m_Data = m_Mapped + dataPages * page - size;
        }
#endif
        if (size)
            std::memcpy(m_Data, bytes, size);
        m_Size = size;
    }

    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    void Release()
    {
        delete[] m_Heap;
        if (m_Mapped)
            munmap(m_Mapped, m_MappedSize);
        m_Heap = m_Mapped = m_Data = nullptr;
        m_MappedSize = m_Size = 0;
    }

    uint8_t* m_Heap = nullptr;
    uint8_t* m_Mapped = nullptr;
    size_t m_MappedSize = 0;
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};
