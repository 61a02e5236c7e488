// The preferences file: whatever it holds, what is read must write back to a text that reads
// back to the same entries, with every line that was not an entry kept as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Shell/ShellUserDefaults.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GuardedBuffer buffer(data, size, GuardedBuffer::kGuardEnd);
    std::map<std::string, ShellDefaultsValue> values;
    std::vector<std::string> kept;
    const int unread = ShellUserDefaults::ParseText(reinterpret_cast<const char*>(buffer.Data()), size, values, &kept);
    const std::string text = ShellUserDefaults::WriteText(values, kept);
    std::map<std::string, ShellDefaultsValue> again;
    std::vector<std::string> keptAgain;
    VELTO_FUZZ_CHECK(ShellUserDefaults::ParseText(text.data(), text.size(), again, &keptAgain) == unread,
                     "written entries do not read back");
    VELTO_FUZZ_CHECK(keptAgain == kept, "a kept line changed");
    VELTO_FUZZ_CHECK(again.size() == values.size(), "entries lost on the way back");
    for (const auto& entry : values)
    {
        auto found = again.find(entry.first);
        VELTO_FUZZ_CHECK(found != again.end(), "key lost");
        const ShellDefaultsValue& a = entry.second;
        const ShellDefaultsValue& b = found->second;
        VELTO_FUZZ_CHECK(a.type == b.type && a.integer == b.integer && a.text == b.text, "value changed");
        VELTO_FUZZ_CHECK(std::memcmp(&a.number, &b.number, sizeof(double)) == 0 || (a.number != a.number), "number changed");
    }
    return 0;
}
