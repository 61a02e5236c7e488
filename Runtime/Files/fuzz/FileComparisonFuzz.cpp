// Random sequences of opens, writes, positioned writes, reads, positioned reads and closes, run
// against a memory file and a local file at once, and the same bytes read as a sequence with seeks
// and truncations besides, run against a local file and the plain POSIX calls: any difference in
// an answer, a byte, a position or a size aborts.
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
    // Local files of this process's own, used by every input.
    static const std::string folder = [] {
        char pattern[] = "/tmp/velto-filecomparison-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            abort();
        // Removed at exit with their folder, so that replays leave nothing in /tmp.
        static std::string removeAtExit = made;
        atexit([] {
            DeleteFileOrDirectory((removeAtExit + "/file").c_str());
            DeleteFileOrDirectory((removeAtExit + "/posix").c_str());
            DeleteFileOrDirectory(removeAtExit.c_str());
        });
        return std::string(made);
    }();
    const std::string local = folder + "/file";
    std::string difference = CompareFileScript(data, size, "mem:/compared", local);
    if (!difference.empty())
    {
        fprintf(stderr, "filecomparison (memory file): %s\n", difference.c_str());
        abort();
    }
    difference = CompareLocalFileWithPosix(data, size, local, folder + "/posix");
    if (!difference.empty())
    {
        fprintf(stderr, "filecomparison (POSIX calls): %s\n", difference.c_str());
        abort();
    }
    return 0;
}
