// Random sequences of opens, writes, reads, seeks, length changes, deletes, listings and
// wrapped buffers over a few "mem:/" paths. Each operation's answer is checked against what the
// memory files promise: reads stay within the length, seeks never pass it, writes grow it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/fuzz/FuzzInput.h"
#include "Runtime/Files/fuzz/MemoryFileFuzzSetup.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// The paths overlap: mem:/a is also the parent of mem:/a/b/c, mem:/d/ ends in a slash, and
// mem:/A/b differs from mem:/a/B in letter case alone.
const char* const kPaths[] = {"mem:/a", "mem:/A/b", "mem:/a/b/c", "mem:/ab", "mem:/d/", "mem:/a/B"};
constexpr size_t kPathCount = sizeof(kPaths) / sizeof(kPaths[0]);

// A macro, so that __LINE__ is the line of the failing check and not one inside CheckAt.
#define Check(condition) CheckAt((condition), __LINE__)
// Aborting makes the fuzzer keep the input that broke the rule.
void CheckAt(bool condition, int line)
{
    if (!condition)
    {
        fprintf(stderr, "memoryfiles: check failed at line %d\n", line);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileSystem* memory = MountFuzzMemoryFileSystem();
    FuzzInput in{data, size};
    // Four open-file slots, null while closed. The top two bits of an operation byte pick the slot
    // and its remainder by 10 the action: 193 is slot 3 and, as 193 % 10 is 3, a seek.
    FileSystemEntry* files[4] = {};
    // 65536 bytes hold the largest write below, 255 * 97 = 24735.
    std::vector<uint8_t> buffer(1 << 16);
    int steps = 0;
    // Stops when the script runs out or after 255 operations, which bounds the time one input can
    // take.
    while (in.size && ++steps < 256)
    {
        // A delete may have unmounted the handler; local paths must never be touched.
        GetFileSystem().MountMemoryFileSystem();
        uint8_t op = in.Byte();
        FileSystemEntry*& file = files[op >> 6];
        // Read for every operation, also those that use no path, so the operation's own arguments
        // start at its third byte.
        const char* path = kPaths[in.Byte() % kPathCount];
        switch (op % 10)
        {
        case 0: // open
            if (!file)
            {
                file = new FileSystemEntry(path);
                // A refused open is a valid answer; the slot goes back to null and later
                // operations on it do nothing.
                if (!memory->Open(*file, static_cast<FileOpenMode>(in.Byte() % 5), 0))
                {
                    delete file;
                    file = nullptr;
                }
            }
            break;
        case 1: // write
            if (file)
            {
                uint64_t length = memory->Size(*file);
                uint64_t position = in.Number();
                uint64_t count = in.Byte() * 97u;
                memset(buffer.data(), in.Byte(), count);
                uint64_t written = 0;
                // A write of 97 bytes at 1000 must leave a size of at least 1097. An empty write
                // must not shrink the file, whatever its position.
                if (memory->WriteAt(*file, position, count, buffer.data(), &written))
                    Check(written == count && memory->Size(*file) >= (count ? position + count : length));
            }
            break;
        case 2: // read
            if (file)
            {
                // The length is taken before the read, as the expected count follows from it:
                // nothing at or past the end, otherwise what remains, up to the buffer's size.
                uint64_t length = memory->Size(*file);
                uint64_t position = in.Number();
                uint64_t count = 0;
                if (memory->ReadAt(*file, position, buffer.size(), buffer.data(), &count))
                    Check(position >= length ? count == 0 : count == std::min<uint64_t>(buffer.size(), length - position));
            }
            break;
        case 3: // seek
            if (file)
            {
                // Sign-extends the 24-bit number so that seeks go backwards too: 0xFFFFFF becomes
                // 0xFFFFFF00 and, shifted back, -1.
                int64_t offset = static_cast<int32_t>(in.Number() << 8) >> 8;
                // A shrunk file may leave the position past its end; a seek never goes there.
                if (memory->Seek(*file, offset, static_cast<FileOrigin>(in.Byte() % 4)))
                    Check(memory->Position(*file) <= memory->Size(*file));
            }
            break;
        case 4: // close
            if (file)
            {
                Check(memory->Close(*file));
                delete file;
                file = nullptr;
            }
            break;
        case 5: // delete
        {
            // A separate entry on the same path, so a delete can hit a file that a slot still
            // holds open.
            FileSystemEntry entry(path);
            entry.Delete(in.Byte() & 1);
            GetFileSystem().MountMemoryFileSystem();
            break;
        }
        case 6: // list
        {
            dynamic_array<DirectoryEntry> list;
            GetFileSystem().Enumerate(in.Byte() & 1 ? "mem:/" : path, list, in.Byte() & 1, in.Byte() & 0x38);
            for (const DirectoryEntry& record : list)
                Check(strncmp(record.path, "mem:/", 5) == 0);
            break;
        }
        case 7: // directory
            CreateDirectory(path);
            break;
        case 8: // replace by wrapped bytes
        {
            uint64_t length = in.Byte() * 13u;
            // A length of 0 passes a null pointer. The block is handed over with the call and not
            // freed here.
            void* bytes = length ? VELTO_MALLOC(MemoryLabel::File, length) : nullptr;
            if (bytes)
                memset(bytes, 1, length);
            memory->CreateFileWithData(path, bytes, length, true);
            break;
        }
        case 9: // length
            if (file)
            {
                uint64_t length = in.Number();
                if (memory->SetLength(*file, length))
                    Check(memory->Size(*file) == length);
            }
            break;
        }
    }
    // Open files are closed before the deletions below; deleting a null slot does nothing.
    for (FileSystemEntry*& file : files)
    {
        if (file)
            memory->Close(*file);
        delete file;
        file = nullptr;
    }
    // The file system lives as long as the process, so what this input left under the root is
    // deleted before the next one runs.
    dynamic_array<DirectoryEntry> list;
    GetFileSystem().Enumerate("mem:/", list, false, 0);
    for (const DirectoryEntry& record : list)
        DeleteFileOrDirectory(record.path);
    return 0;
}
