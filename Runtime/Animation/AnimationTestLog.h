// Test support of the animation tests: every logged message with its mode, taken through the log's
// preprocess hook while a test runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace animtest
{
struct Logged
{
    std::string message;
    uint32_t mode;
};

inline std::vector<Logged>& LoggedLines()
{
    static std::vector<Logged> lines;
    return lines;
}

inline void CaptureLog(const char* message, std::string&, std::string&, int, std::string&, int&, uint32_t mode,
                       int32_t)
{
    LoggedLines().push_back(Logged{message, mode});
}

// The messages logged with any of these mode bits, in order.
inline std::vector<std::string> LoggedMessages(uint32_t modeBits)
{
    std::vector<std::string> found;
    for (const Logged& line : LoggedLines())
        if (line.mode & modeBits)
            found.push_back(line.message);
    return found;
}
} // namespace animtest
