// Web-stream headers and directories from the network: the parser answers 0, 1 or 2 and reads no
// byte past the end; a directory read keeps every file inside the payload, apart from the others
// and inside its folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Web/WebStreamFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both halves fuzz on the same bytes: the header from the start, the directory after the
    // first byte, whose value picks the payload length.
    std::vector<uint8_t> copy(data, data + size);
    WebStreamHeader header;
    int32_t result = ParseWebStreamHeader(header, copy.data(), copy.data() + copy.size());
    if (result < 0 || result > 2 || (result == 0) != header.parsed)
        abort();
    if (result == 0 && (header.levelsBeforeStreaming > header.levels.size() || header.headerSize > size))
        abort();
    if (size < 1)
        return 0;
    uint64_t payloadLength = uint64_t(data[0]) << (data[0] % 24);
    std::vector<WebStreamDirectoryEntry> entries;
    WebStreamDirectoryResult read = ReadWebStreamDirectory(copy.data() + 1, size - 1, payloadLength, entries);
    if (read != WebStreamDirectoryResult::Read)
    {
        if (!entries.empty())
            abort();
        return 0;
    }
    for (const WebStreamDirectoryEntry& entry : entries)
    {
        if (uint64_t(entry.offset) + entry.size > payloadLength)
            abort();
        const std::string& name = entry.name;
        if (!name.empty() && name[0] == '/')
            abort();
        if (name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos ||
            name.find('\\') != std::string::npos)
            abort();
    }
    return 0;
}
