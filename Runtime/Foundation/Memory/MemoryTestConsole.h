// Test helper: collects console output while in scope, so a test can check what was printed.
#pragma once

#include <cstdio>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"

class MemoryTestConsole
{
public:
    MemoryTestConsole()
    {
        Text().clear();
        SetConsolePrintHook(&Collect);
    }
    ~MemoryTestConsole() { SetConsolePrintHook(nullptr); }

    const std::string& Output() const { return Text(); }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static int Collect(int, const char* format, va_list args)
    {
        char buffer[32768];
        vsnprintf(buffer, sizeof(buffer), format, args);
        Text() += buffer;
        return 0;
    }
};
