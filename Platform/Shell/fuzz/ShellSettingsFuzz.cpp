// The bundle's settings text: every lookup of what was read must hold, and a value written back
// as "key = value" must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Shell/ShellSettings.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GuardedBuffer buffer(data, size, GuardedBuffer::kGuardEnd);
    ShellSettings settings;
    settings.Parse(reinterpret_cast<const char*>(buffer.Data()), size);
    std::string rewritten;
    for (const auto& entry : settings.Values())
    {
        VELTO_FUZZ_CHECK(!entry.first.empty(), "empty key kept");
        settings.GetInt(entry.first, 0);
        settings.GetBool(entry.first, false);
        for (const std::string& item : settings.GetList(entry.first))
            VELTO_FUZZ_CHECK(!item.empty(), "empty list item");
        if (entry.first.find_first_of("\n=#") == std::string::npos && entry.second.find('\n') == std::string::npos)
            rewritten += entry.first + " = " + entry.second + "\n";
    }
    ShellSettings again;
    again.Parse(rewritten.data(), rewritten.size());
    for (const auto& entry : again.Values())
        VELTO_FUZZ_CHECK(settings.GetString(entry.first) == entry.second, "value changed on the way back");
    return 0;
}
