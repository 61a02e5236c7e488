// Two scripts over the same bytes, shared by the file-layer tests and a fuzz target. The first
// runs opens, writes, positioned writes, reads, positioned reads and closes through the engine's
// File object against a memory file and a local file at once; the second adds seeks (refused ones
// among them) and truncations, and runs through the local handler's accessor against the plain
// POSIX calls on a file of their own. Each pair must give the same answer, the same bytes, the
// same position and the same size after every step, and the same content at the end.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/fuzz/FuzzInput.h"

namespace filecomparison
{
// Read past the engine, so that only bytes that reached the disk count.
inline std::string WholeLocalFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just as an empty file does.
    // CompareFileScript therefore compares whether the files exist before it compares their bytes.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string WholeEngineFile(const std::string& path)
{
    File file;
    std::string bytes;
    if (!file.Open(path.c_str(), FileOpenMode::Read))
        return "<cannot open>";
    // The first resize makes room for the whole file, and the second cuts the string to the count
    // ReadAt returned, so a short read shows up as shorter content.
    bytes.resize(file.Size());
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}
} // namespace filecomparison

// Empty when both files agreed throughout; otherwise the first difference, with the step.
inline std::string CompareFileScript(const uint8_t* data, size_t size, const std::string& memoryPath,
                                     const std::string& localPath)
{
    using namespace filecomparison;
    // Both sides start without a file, so content left by an earlier script cannot change the
    // result.
    DeleteFileOrDirectory(memoryPath.c_str());
    DeleteFileOrDirectory(localPath.c_str());
    // Deleting the last memory file unmounts the memory handler.
    if (!GetFileSystem().MountMemoryFileSystem())
        return "no memory file system";
    FuzzInput script{data, size};
    File memory;
    File local;
    // Kept outside the loop because a later write step needs the mode of the last Open step.
    FileOpenMode mode = FileOpenMode::Read;
    std::vector<uint8_t> memoryBytes(1 << 14);
    std::vector<uint8_t> localBytes(1 << 14);
    std::vector<uint8_t> written(1 << 14);
    std::string difference;
    // Only records the text; the loop ends because its condition and the check after the switch
    // look at whether difference is still empty.
    auto differ = [&](int step, const char* what, uint64_t inMemory, uint64_t onDisk) {
        char text[160];
        snprintf(text, sizeof(text), "step %d: %s: memory %llu, local %llu", step, what, (unsigned long long)inMemory,
                 (unsigned long long)onDisk);
        difference = text;
    };
    // Ends when the script is used up, after 512 steps, or at the first difference, since later
    // steps would only repeat its consequences.
    for (int step = 0; script.size && step < 512 && difference.empty(); ++step)
    {
        const uint8_t op = script.Byte();
        // Every byte value is a valid step: 9 gives 9 % 6 = 3, a positioned write.
        switch (op % 6)
        {
        case 0: {
            mode = static_cast<FileOpenMode>(script.Byte() % 4);
            // Both sides run before their answers are compared, here and in the steps below, so
            // neither file misses a step.
            bool inMemory = memory.Open(memoryPath.c_str(), mode);
            bool onDisk = local.Open(localPath.c_str(), mode);
            if (inMemory != onDisk)
                differ(step, "Open", inMemory, onDisk);
            break;
        }
        case 1: {
            bool inMemory = memory.Close();
            bool onDisk = local.Close();
            if (inMemory != onDisk)
                differ(step, "Close", inMemory, onDisk);
            break;
        }
        case 2:
        case 3: {
            // The position is drawn for a plain write as well, where it goes unused, so both kinds
            // of write use up the script alike. The count is at most 16383, one less than the
            // buffer's size.
            uint64_t position = script.Number() % 20000;
            uint64_t count = script.Number() % written.size();
            for (uint64_t i = 0; i < count; ++i)
                written[i] = uint8_t(step * 31 + i);
            // On disk an appending stream writes at the end whatever the position; a memory file
            // writes where it is told.
            const bool positioned = op % 6 == 3 && mode != FileOpenMode::Append;
            auto write = [&](File& file) {
                return positioned ? file.WriteAt(position, written.data(), count) : file.Write(written.data(), count);
            };
            const bool inMemory = write(memory);
            const bool onDisk = write(local);
            if (inMemory != onDisk)
                differ(step, positioned ? "WriteAt" : "Write", inMemory, onDisk);
            break;
        }
        case 4:
        case 5: {
            // Positions reach 19999 whatever the file's length, so reads at and past the end occur
            // too.
            uint64_t position = script.Number() % 20000;
            uint64_t count = script.Number() % memoryBytes.size();
            const bool positioned = op % 6 == 5;
            auto read = [&](File& file, std::vector<uint8_t>& bytes) {
                return positioned ? file.ReadAt(position, bytes.data(), count) : file.Read(bytes.data(), count);
            };
            const uint64_t inMemory = read(memory, memoryBytes);
            const uint64_t onDisk = read(local, localBytes);
            // The bytes are compared only when the counts agree, and only up to that count; the
            // rest of each buffer may hold bytes from earlier reads.
            if (inMemory != onDisk)
                differ(step, positioned ? "ReadAt count" : "Read count", inMemory, onDisk);
            else
                for (uint64_t i = 0; i < inMemory && difference.empty(); ++i)
                    if (memoryBytes[i] != localBytes[i])
                        differ(step, "byte read", memoryBytes[i], localBytes[i]);
            break;
        }
        }
        if (!difference.empty())
            break;
        // Checked after every step, even while the files are closed. The chain reports just the
        // first of open state, position and size that differs.
        if (memory.IsOpen() != local.IsOpen())
            differ(step, "open", memory.IsOpen(), local.IsOpen());
        else if (memory.GetPosition() != local.GetPosition())
            differ(step, "position", memory.GetPosition(), local.GetPosition());
        else if (memory.Size() != local.Size())
            differ(step, "size", memory.Size(), local.Size());
    }
    // Closed before the final comparison, because WholeLocalFile goes past the engine and would
    // miss bytes a stream still holds.
    memory.Close();
    local.Close();
    // Step -1 marks a difference found after the script has ended.
    if (difference.empty() && IsFileCreated(memoryPath.c_str()) != IsFileCreated(localPath.c_str()))
        differ(-1, "file exists", IsFileCreated(memoryPath.c_str()), IsFileCreated(localPath.c_str()));
    if (difference.empty())
    {
        const std::string inMemory = WholeEngineFile(memoryPath);
        const std::string onDisk = WholeLocalFile(localPath);
        // Skipped when the file does not exist, since WholeEngineFile then gives "<cannot open>"
        // and WholeLocalFile an empty string. The message carries only lengths, so two equal
        // numbers mean that the bytes differ.
        if (IsFileCreated(localPath.c_str()) && inMemory != onDisk)
            differ(-1, "closed file's bytes (lengths)", inMemory.size(), onDisk.size());
    }
    return difference;
}

namespace filecomparison
{
// What the local handler promises in POSIX terms: a descriptor opened as its stream would be, the
// same answers (a read true only with bytes, a positioned read true without an error), and a read
// or write the mode refuses leaves the position.
struct PosixFile
{
    std::string path;
    int descriptor = -1;
    // The mode is kept here so that a refused call returns before any lseek. Left to the kernel, a
    // positioned read on a write-only descriptor would fail only after the position had moved.
    bool readable = false;
    bool writable = false;

    bool Open(FileOpenMode mode)
    {
        // An open file is given up first, so a failed Open leaves nothing open.
        Close();
        switch (mode)
        {
        case FileOpenMode::Read:
            descriptor = open(path.c_str(), O_RDONLY);
            break;
        case FileOpenMode::Write:
            descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            break;
        case FileOpenMode::ReadWrite:
            // An existing file keeps its content; only when it cannot be opened is one created,
            // and only that second try truncates.
            descriptor = open(path.c_str(), O_RDWR);
            if (descriptor < 0)
                descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
            break;
        case FileOpenMode::Append:
            descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
            // O_APPEND moves the position only when something is written, and a new descriptor
            // starts at 0. Without this seek, Position would answer 0 until the first write.
            if (descriptor >= 0)
                lseek(descriptor, 0, SEEK_END);
            break;
        }
        readable = mode == FileOpenMode::Read || mode == FileOpenMode::ReadWrite;
        writable = mode != FileOpenMode::Read;
        return descriptor >= 0;
    }
    // Succeeds with nothing open as well, so a script may close twice.
    bool Close()
    {
        if (descriptor >= 0)
            close(descriptor);
        descriptor = -1;
        return true;
    }
    uint64_t ReadAll(uint8_t* buffer, uint64_t size)
    {
        uint64_t count = 0;
        // One read call may return fewer bytes than asked for, so this goes on until the buffer is
        // full, the file ends or an error occurs.
        while (count < size)
        {
            ssize_t got = read(descriptor, buffer + count, size_t(size - count));
            if (got <= 0)
                break;
            count += uint64_t(got);
        }
        return count;
    }
    bool Read(uint8_t* buffer, uint64_t size, uint64_t& count)
    {
        count = 0;
        if (descriptor < 0 || !readable)
            return false;
        count = ReadAll(buffer, size);
        // False at the end of the file, and also for a request of zero bytes.
        return count > 0;
    }
    bool ReadAt(uint64_t position, uint8_t* buffer, uint64_t size, uint64_t& count)
    {
        count = 0;
        if (descriptor < 0 || !readable)
            return false;
        // The position moves even when nothing is read: reading at 500 in a file of 100 bytes
        // returns true with count 0 and leaves the position at 500.
        lseek(descriptor, off_t(position), SEEK_SET);
        count = ReadAll(buffer, size);
        return true;
    }
    bool Write(const uint8_t* data, uint64_t size, uint64_t& count)
    {
        count = 0;
        if (descriptor < 0 || !writable)
            return false;
        // Writing zero bytes succeeds with count 0; only a negative result is a failure.
        ssize_t put = write(descriptor, data, size_t(size));
        count = put > 0 ? uint64_t(put) : 0;
        return put >= 0;
    }
    bool WriteAt(uint64_t position, const uint8_t* data, uint64_t size, uint64_t& count)
    {
        count = 0;
        if (descriptor < 0 || !writable)
            return false;
        // In append mode the seek does not decide where the bytes go. With 100 bytes in the file,
        // writing 5 at position 10 puts them at 100 to 104 and leaves the position at 105.
        lseek(descriptor, off_t(position), SEEK_SET);
        return Write(data, size, count);
    }
    bool Seek(int64_t offset, FileOrigin origin)
    {
        // The offset goes to lseek unchanged, so 10 from the end of 100 bytes gives 110, past the
        // end, which lseek allows. A result below zero is refused and leaves the position. An
        // origin outside the three known ones counts from the start.
        const int whence = origin == FileOrigin::Current ? SEEK_CUR : origin == FileOrigin::End ? SEEK_END : SEEK_SET;
        return descriptor >= 0 && lseek(descriptor, off_t(offset), whence) >= 0;
    }
    uint64_t Position() const
    {
        const off_t position = descriptor >= 0 ? lseek(descriptor, 0, SEEK_CUR) : 0;
        return position < 0 ? 0 : uint64_t(position);
    }
    // Works by path, so it needs no open descriptor and leaves the position alone. It fails when
    // the file does not exist; a longer length adds zeros.
    bool SetLength(uint64_t length) { return truncate(path.c_str(), off_t(length)) == 0; }
    uint64_t Size() const
    {
        struct stat status;
        // A missing file has size 0, which matches the answer the comparison uses for an entry
        // without a handler.
        return stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
    }
};
} // namespace filecomparison

// Empty when the local handler answered as the POSIX calls did throughout; otherwise the first
// difference, with the step.
inline std::string CompareLocalFileWithPosix(const uint8_t* data, size_t size, const std::string& localPath,
                                             const std::string& posixPath)
{
    using namespace filecomparison;
    // Deleted by plain POSIX calls, without the engine; that a file may not exist is ignored.
    unlink(localPath.c_str());
    unlink(posixPath.c_str());
    FuzzInput script{data, size};
    FileAccessor local;
    // Truncation and size by path work before the first open, through an entry of the path.
    FileSystemEntry localPathEntry(localPath.c_str());
    PosixFile posix;
    posix.path = posixPath;
    std::vector<uint8_t> localBytes(1 << 14);
    std::vector<uint8_t> posixBytes(1 << 14);
    std::vector<uint8_t> written(1 << 14);
    std::string difference;
    auto differ = [&](int step, const char* what, uint64_t onDisk, uint64_t byPosix) {
        char text[160];
        snprintf(text, sizeof(text), "step %d: %s: local %llu, POSIX %llu", step, what, (unsigned long long)onDisk,
                 (unsigned long long)byPosix);
        difference = text;
    };
    // Prefers the accessor's own entry, which belongs to the open file, and falls back to the
    // path's entry while the accessor has no handler.
    auto entry = [&]() -> FileSystemEntry& {
        return local.Entry().AccessorHandler() ? local.Entry() : localPathEntry;
    };
    for (int step = 0; script.size && step < 512 && difference.empty(); ++step)
    {
        const uint8_t op = script.Byte() % 8;
        bool onDisk = false, byPosix = false;
        // Steps that move no bytes leave both counts at 0, so the checks after the switch fit
        // every kind of step.
        uint64_t localCount = 0, posixCount = 0;
        const char* what = "";
        switch (op)
        {
        case 0: {
            const FileOpenMode mode = static_cast<FileOpenMode>(script.Byte() % 4);
            what = "Open";
            onDisk = local.Open(localPath.c_str(), mode);
            byPosix = posix.Open(mode);
            break;
        }
        case 1:
            what = "Close";
            onDisk = local.Close();
            byPosix = posix.Close();
            break;
        case 2:
        case 3: {
            const uint64_t position = script.Number() % 20000;
            const uint64_t count = script.Number() % written.size();
            for (uint64_t i = 0; i < count; ++i)
                written[i] = uint8_t(step * 31 + i);
            // Unlike in CompareFileScript, positioned writes run in append mode too, because
            // O_APPEND makes the POSIX side write at the end as well.
            if (op == 3)
            {
                what = "WriteAt";
                onDisk = local.WriteAt(position, count, written.data(), &localCount);
                byPosix = posix.WriteAt(position, written.data(), count, posixCount);
            }
            else
            {
                what = "Write";
                onDisk = local.Write(count, written.data(), &localCount);
                byPosix = posix.Write(written.data(), count, posixCount);
            }
            break;
        }
        case 4:
        case 5: {
            const uint64_t position = script.Number() % 20000;
            const uint64_t count = script.Number() % localBytes.size();
            if (op == 5)
            {
                what = "ReadAt";
                onDisk = local.ReadAt(position, count, localBytes.data(), &localCount);
                byPosix = posix.ReadAt(position, posixBytes.data(), count, posixCount);
            }
            else
            {
                what = "Read";
                onDisk = local.Read(count, localBytes.data(), &localCount);
                byPosix = posix.Read(posixBytes.data(), count, posixCount);
            }
            // Stops at the smaller count, so stale buffer bytes are not compared; differing counts
            // are reported after the switch.
            for (uint64_t i = 0; i < localCount && i < posixCount && difference.empty(); ++i)
                if (localBytes[i] != posixBytes[i])
                    differ(step, "byte read", localBytes[i], posixBytes[i]);
            break;
        }
        case 6: {
            // Any origin the layer knows, and one it does not (read as the start); offsets reach
            // far enough before the start to be refused.
            const FileOrigin origin = static_cast<FileOrigin>(script.Byte() % 4);
            // Gives -20000 to 20000: a drawn 15000 becomes -5000.
            const int64_t offset = int64_t(script.Number() % 40001) - 20000;
            what = "Seek";
            onDisk = local.Seek(offset, origin);
            byPosix = posix.Seek(offset, origin);
            break;
        }
        case 7: {
            const uint64_t length = script.Number() % 20000;
            what = "SetLength";
            FileSystemEntry& target = entry();
            FileAccessorHandler* handler = target.AccessorHandler();
            // No handler counts as a failed call, to be matched by truncate failing on a missing
            // file.
            onDisk = handler && handler->SetLength(target, length);
            byPosix = posix.SetLength(length);
            break;
        }
        }
        if (!difference.empty())
            break;
        // Answers and counts come first, since a wrong position or size often just follows from
        // them.
        if (onDisk != byPosix)
            differ(step, what, onDisk, byPosix);
        else if (localCount != posixCount)
            differ(step, "count", localCount, posixCount);
        else if ((local.Entry().OpenFile() != nullptr) != (posix.descriptor >= 0))
            differ(step, "open", local.Entry().OpenFile() != nullptr, posix.descriptor >= 0);
        else if (local.Position() != posix.Position())
            differ(step, "position", local.Position(), posix.Position());
        else
        {
            // The size is asked by path on the POSIX side and through the entry here, so it is
            // compared even when no file is open.
            FileSystemEntry& target = entry();
            FileAccessorHandler* handler = target.AccessorHandler();
            const uint64_t localSize = handler ? handler->Size(target) : 0;
            if (localSize != posix.Size())
                differ(step, "size", localSize, posix.Size());
        }
    }
    // Both are closed before the bytes are read back, so that nothing is left in a stream's
    // buffer.
    local.Close();
    posix.Close();
    if (difference.empty() && WholeLocalFile(localPath) != WholeLocalFile(posixPath))
        differ(-1, "closed file's bytes (lengths)", WholeLocalFile(localPath).size(), WholeLocalFile(posixPath).size());
    return difference;
}
