// One script of opens, writes, positioned writes, reads, positioned reads and closes, run through
// the engine's File object against a memory file and a local file at once. Both must give the
// same answer, the same bytes, the same position and the same size after every step, and the
// same content once closed, on disk as in memory. The file-layer tests and a fuzz target share it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/fuzz/FuzzInput.h"

namespace filecomparison
{
// Read past the engine, so that only bytes that reached the disk count.
inline std::string WholeLocalFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string WholeEngineFile(const std::string& path)
{
    File file;
    std::string bytes;
    if (!file.Open(path.c_str(), FileOpenMode::Read))
        return "<cannot open>";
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
    DeleteFileOrDirectory(memoryPath.c_str());
    DeleteFileOrDirectory(localPath.c_str());
    // Deleting the last memory file unmounts the memory handler.
    if (!GetFileSystem().MountMemoryFileSystem())
        return "no memory file system";
    FuzzInput script{data, size};
    File memory;
    File local;
    FileOpenMode mode = FileOpenMode::Read;
    std::vector<uint8_t> memoryBytes(1 << 14);
    std::vector<uint8_t> localBytes(1 << 14);
    std::vector<uint8_t> written(1 << 14);
    std::string difference;
    auto differ = [&](int step, const char* what, uint64_t inMemory, uint64_t onDisk) {
        char text[160];
        snprintf(text, sizeof(text), "step %d: %s: memory %llu, local %llu", step, what, (unsigned long long)inMemory,
                 (unsigned long long)onDisk);
        difference = text;
    };
    for (int step = 0; script.size && step < 512 && difference.empty(); ++step)
    {
        const uint8_t op = script.Byte();
        switch (op % 6)
        {
        case 0: {
            mode = static_cast<FileOpenMode>(script.Byte() % 4);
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
            uint64_t position = script.Number() % 20000;
            uint64_t count = script.Number() % memoryBytes.size();
            const bool positioned = op % 6 == 5;
            auto read = [&](File& file, std::vector<uint8_t>& bytes) {
                return positioned ? file.ReadAt(position, bytes.data(), count) : file.Read(bytes.data(), count);
            };
            const uint64_t inMemory = read(memory, memoryBytes);
            const uint64_t onDisk = read(local, localBytes);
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
        if (memory.IsOpen() != local.IsOpen())
            differ(step, "open", memory.IsOpen(), local.IsOpen());
        else if (memory.GetPosition() != local.GetPosition())
            differ(step, "position", memory.GetPosition(), local.GetPosition());
        else if (memory.Size() != local.Size())
            differ(step, "size", memory.Size(), local.Size());
    }
    memory.Close();
    local.Close();
    if (difference.empty() && IsFileCreated(memoryPath.c_str()) != IsFileCreated(localPath.c_str()))
        differ(-1, "file exists", IsFileCreated(memoryPath.c_str()), IsFileCreated(localPath.c_str()));
    if (difference.empty())
    {
        const std::string inMemory = WholeEngineFile(memoryPath);
        const std::string onDisk = WholeLocalFile(localPath);
        if (IsFileCreated(localPath.c_str()) && inMemory != onDisk)
            differ(-1, "closed file's bytes (lengths)", inMemory.size(), onDisk.size());
    }
    return difference;
}
