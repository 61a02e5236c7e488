// The preferences file: whatever it holds, what is read must write back to a text that reads
// back to the same entries, with every line that was not an entry kept as it was. Read as the
// player reads it, from a file through the store, the bytes give the same entries; a change is
// written, and the written file reads back to the entries, the change and the kept lines.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Shell/ShellUserDefaults.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
// A folder of this process's own, in memory where there is one, so each input's writes stay cheap.
const std::string& PrefsPath()
{
    // Kept for the whole run (never destroyed), so the exit handler can still remove the file.
    static const std::string* path = [] {
        std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm/velto-prefs-fuzz-XXXXXX" : "/tmp/velto-prefs-fuzz-XXXXXX";
        if (!mkdtemp(folder.data()))
            std::abort();
        std::atexit([] {
            std::remove(PrefsPath().c_str());
            rmdir(PrefsPath().substr(0, PrefsPath().rfind('/')).c_str());
        });
        return new std::string(folder + "/prefs");
    }();
    return *path;
}

bool Same(const std::map<std::string, ShellDefaultsValue>& a, const std::map<std::string, ShellDefaultsValue>& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& entry : a)
    {
        auto found = b.find(entry.first);
        if (found == b.end() || !SameDefaultsValue(entry.second, found->second))
            return false;
    }
    return true;
}

void ThroughTheStore(const uint8_t* data, size_t size, const std::map<std::string, ShellDefaultsValue>& values,
                     const std::vector<std::string>& kept)
{
    FILE* file = std::fopen(PrefsPath().c_str(), "wb");
    VELTO_FUZZ_CHECK(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0, "cannot write the input");
    ShellUserDefaults& store = ShellUserDefaults::Standard();
    store.SetPath(PrefsPath());
    for (const auto& entry : values)
    {
        const ShellDefaultsValue* read = store.ValueForKey(entry.first);
        VELTO_FUZZ_CHECK(read && SameDefaultsValue(*read, entry.second), "the file reads otherwise than its text");
    }
    // A key with a tab, which an input line holds only escaped: an entry of the input under it is
    // the change's to replace.
    const std::string key = "fuzz\tchange";
    store.SetInteger(key, int64_t(size));
    VELTO_FUZZ_CHECK(store.Synchronize(), "a read file cannot be written back");
    FILE* back = std::fopen(PrefsPath().c_str(), "rb");
    VELTO_FUZZ_CHECK(back, "the written file is gone");
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), back)) > 0;)
        text.append(buffer, got);
    std::fclose(back);
    std::map<std::string, ShellDefaultsValue> again;
    std::vector<std::string> keptAgain;
    ShellUserDefaults::ParseText(text.data(), text.size(), again, &keptAgain);
    VELTO_FUZZ_CHECK(keptAgain == kept, "a kept line was lost in the written file");
    auto changed = again.find(key);
    VELTO_FUZZ_CHECK(changed != again.end() && changed->second.type == 'q' && changed->second.integer == int64_t(size),
                     "the change was not written");
    again.erase(changed);
    std::map<std::string, ShellDefaultsValue> others = values;
    others.erase(key);
    VELTO_FUZZ_CHECK(Same(again, others), "an entry changed in the written file");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (QuietFuzzLog(), true);
    (void)quiet;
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
    ThroughTheStore(data, size, values, kept);
    return 0;
}
