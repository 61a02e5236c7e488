// Random sequences of opens, writes, positioned writes, reads, positioned reads and closes, run
// against a memory file and a local file at once: any difference in an answer, a byte, a position
// or a size aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Files/fuzz/FileComparison.h"
#include "Runtime/Files/fuzz/MemoryFileFuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MountFuzzMemoryFileSystem();
    // One local file of this process's own, used by every input.
    static const std::string local = [] {
        char pattern[] = "/tmp/velto-filecomparison-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder)
            abort();
        std::string path = std::string(folder) + "/file";
        // Removed at exit with its folder, so that replays leave nothing in /tmp.
        static std::string removeAtExit = folder;
        atexit([] {
            DeleteFileOrDirectory((removeAtExit + "/file").c_str());
            DeleteFileOrDirectory(removeAtExit.c_str());
        });
        return path;
    }();
    const std::string difference = CompareFileScript(data, size, "mem:/compared", local);
    if (!difference.empty())
    {
        fprintf(stderr, "filecomparison: %s\n", difference.c_str());
        abort();
    }
    return 0;
}
