// Parses arbitrary bytes as an input script; a parsed script must answer its frames in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Shell/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputScript script;
    std::string error;
    if (!script.Parse(reinterpret_cast<const char*>(data), size, error))
    {
        if (!script.GetEvents().empty() || error.empty())
            std::abort();
        return 0;
    }
    std::vector<const InputScriptEvent*> events;
    int previous = -1;
    for (const InputScriptEvent& e : script.GetEvents())
    {
        if (e.frame < previous)
            std::abort();
        previous = e.frame;
    }
    if (script.GetLastFrame() >= 0)
    {
        script.GetEventsForFrame(script.GetLastFrame(), events);
        if (events.empty())
            std::abort();
    }
    return 0;
}
