// Parses arbitrary bytes as an input script; a parsed script must answer its frames in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Shell/InputScript.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GuardedBuffer buffer(data, size, GuardedBuffer::kGuardEnd);
    InputScript script;
    std::string error;
    if (!script.Parse(reinterpret_cast<const char*>(buffer.Data()), size, error))
    {
        // Parsing is all or nothing: a refusal must leave no events behind, not even those read
        // before the bad part, and must say why.
        VELTO_FUZZ_CHECK(script.GetEvents().empty() && !error.empty(), "a refused script kept events or gave no reason");
        return 0;
    }
    std::vector<const InputScriptEvent*> events;
    // Lets a first event at frame 0 pass. Equal frames pass too, since several events may share
    // one.
    int previous = -1;
    for (const InputScriptEvent& e : script.GetEvents())
    {
        VELTO_FUZZ_CHECK(e.frame >= previous, "events out of frame order");
        previous = e.frame;
    }
    // A negative last frame has nothing to look up; for others the lookup must find at least one
    // event.
    if (script.GetLastFrame() >= 0)
    {
        script.GetEventsForFrame(script.GetLastFrame(), events);
        VELTO_FUZZ_CHECK(!events.empty(), "the last frame has no events");
    }
    return 0;
}
