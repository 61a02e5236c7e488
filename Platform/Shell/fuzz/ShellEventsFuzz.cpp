// The "-shellEvents" script of the command line: a script is taken whole or not at all, and what is
// taken has times in range and one event per item.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GuardedBuffer buffer(data, size, GuardedBuffer::kGuardEnd);
    const std::string script(reinterpret_cast<const char*>(buffer.Data()), size);
    std::vector<std::pair<double, ShellEvent>> events;
    const bool taken = ParseShellEventScript(script, events);
    if (!taken)
        VELTO_FUZZ_CHECK(events.empty(), "a refused script added events");
    size_t items = script.empty() ? 0 : 1;
    for (char c : script)
        items += c == ',';
    if (taken)
        VELTO_FUZZ_CHECK(events.size() == items, "one event per item");
    for (const auto& event : events)
        VELTO_FUZZ_CHECK(event.first >= 0.0 && event.first <= 1e9, "time out of range");
    return 0;
}
