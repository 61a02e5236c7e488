// Test support: takes every console write while in scope (messages and plain prints), so a
// test can check what was printed. Header only; the engine itself never includes it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

class TestConsoleCapture
{
public:
    TestConsoleCapture()
    {
        s_Count = 0;
        s_Length = 0;
        s_Text[0] = '\0';
        m_Previous = GetConsolePrintHook();
        SetConsolePrintHook(&Capture);
    }
    ~TestConsoleCapture() { SetConsolePrintHook(m_Previous); }

    // Everything written, joined (cut at the buffer's end).
    const char* Text() const { return s_Text; }
    bool Contains(const char* text) const { return strstr(s_Text, text) != nullptr; }
    bool Empty() const { return s_Count == 0; }

    // One entry per console write; a logged message is one write.
    int Total() const { return s_Count; }
    const char* Line(int i) const { return i < kLines ? s_Lines[i] : ""; }
    int CountContaining(const char* text) const
    {
        int found = 0;
        for (int i = 0; i < s_Count && i < kLines; ++i)
            found += strstr(s_Lines[i], text) != nullptr;
        return found;
    }

private:
    enum { kLines = 64, kLineLength = 2048, kTextLength = 32768 };

    // Fixed storage: the hook must not allocate while the logging call runs.
    static int Capture(int, const char* format, va_list args)
    {
        va_list copy;
        va_copy(copy, args);
        if (s_Count < kLines)
            vsnprintf(s_Lines[s_Count], kLineLength, format, copy);
        va_end(copy);
        ++s_Count;
        if (s_Length < kTextLength - 1)
        {
            int written = vsnprintf(s_Text + s_Length, kTextLength - s_Length, format, args);
            if (written > 0)
                s_Length = s_Length + written < kTextLength ? s_Length + written : kTextLength - 1;
        }
        return 0;
    }

    static inline char s_Lines[kLines][kLineLength];
    static inline char s_Text[kTextLength];
    static inline int s_Count = 0;
    static inline int s_Length = 0;
    ConsolePrintHook m_Previous;
};
