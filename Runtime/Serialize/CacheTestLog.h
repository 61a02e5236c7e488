// Test helper: counts the logged messages that contain a text, without printing them.
#pragma once

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

class CacheTestLog
{
public:
    CacheTestLog()
    {
        Count() = 0;
        SetConsolePrintHook(&Capture);
    }
    ~CacheTestLog() { SetConsolePrintHook(nullptr); }

    // Fixed storage: the hook must not allocate while the logging call runs.
    int CountContaining(const char* text) const
    {
        int found = 0;
        for (int i = 0; i < Count() && i < kLines; ++i)
            found += strstr(Lines()[i], text) != nullptr;
        return found;
    }
    int Total() const { return Count(); }
    const char* Line(int i) const { return Lines()[i]; }

private:
    enum { kLines = 32, kLineLength = 2048 };
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    static char (*Lines())[kLineLength]
    {
        static char lines[kLines][kLineLength];
        return lines;
    }
    static int Capture(int, const char* format, va_list args)
    {
        if (Count() < kLines)
            vsnprintf(Lines()[Count()], kLineLength, format, args);
        ++Count();
        return 0;
    }
};
