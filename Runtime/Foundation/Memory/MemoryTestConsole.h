// Test helper: the shared console capture, read back as a string for the memory tests.
#pragma once

#include <string>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

class MemoryTestConsole
{
public:
    std::string Output() const { return m_Capture.Text(); }

private:
    TestConsoleCapture m_Capture;
};
