// ThreadLocalValue: a pointer-sized value per thread over a POSIX thread-specific key.
#pragma once

#include <pthread.h>

class ThreadLocalValue
{
public:
    ThreadLocalValue() { m_Valid = pthread_key_create(&m_Key, nullptr) == 0; }
    ~ThreadLocalValue()
    {
        if (m_Valid)
            pthread_key_delete(m_Key);
    }

    ThreadLocalValue(const ThreadLocalValue&) = delete;
    ThreadLocalValue& operator=(const ThreadLocalValue&) = delete;

    // Null on a thread that never set it.
    void* GetValue() const { return m_Valid ? pthread_getspecific(m_Key) : nullptr; }
    void SetValue(void* value)
    {
        if (m_Valid)
            pthread_setspecific(m_Key, value);
    }

private:
    pthread_key_t m_Key;
    bool m_Valid;
};
