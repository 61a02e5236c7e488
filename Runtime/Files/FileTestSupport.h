// Files: what the file-layer tests share: a temporary directory of their own, console
// capture (the shared one), and a small handler that keeps files in memory under a prefix of its own.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

// A fresh directory below /tmp, removed with everything in it at the end of the test.
class TemporaryDirectory
{
public:
    TemporaryDirectory()
    {
        // mkdtemp writes the unique ending over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velto-files-XXXXXX";
        const char* made = mkdtemp(pattern);
        // If no directory could be made the path stays empty, and the destructor then removes
        // nothing.
        m_Path = made ? made : "";
    }
    ~TemporaryDirectory()
    {
        // With an error code, remove_all reports a file system error through it instead of
        // throwing out of the destructor.
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Files and directories in a map, claimed by path prefix; counts what the layer asks of it.
class MapFileSystemHandler : public FileSystemHandler
{
public:
    struct Node
    {
        bool isDirectory = false;
        std::string data;
    };
    // The state of one open file. It holds the key and not a pointer to the node, so each read or
    // write looks the node up afresh.
    struct OpenNode
    {
        std::string key;
        uint64_t position = 0;
    };

    // The name is kept as a pointer and not copied, so it must outlive the handler; the tests pass
    // literals.
    explicit MapFileSystemHandler(const char* prefix, const char* name = "Map") : m_Prefix(prefix), m_Name(name) {}

    std::map<std::string, Node> nodes;
    int openCalls = 0;
    int readCalls = 0;
    int failOpens = 0;   // this many opens fail before one succeeds
    bool failClose = false;

    // A plain prefix comparison: "x:/" claims "x:/a" but not "x:a".
    bool CanHandle(const char* path) const override { return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0; }
    bool IsAbsolutePath(const char* path) const override { return CanHandle(path); }
    const char* Name() const override { return m_Name; }

    bool Open(FileSystemEntry& entry, FileOpenMode mode, int32_t) override
    {
        // Counted before anything can fail, so openCalls is the number of attempts and not of
        // successes.
        ++openCalls;
        // The entry is given its handlers even when the open then fails.
        entry.SetHandlers(this, this);
        if (failOpens > 0)
        {
            --failOpens;
            return false;
        }
        auto found = nodes.find(entry.Path());
        // Only Read insists on an existing file. ReadWrite and Append open a missing path too, and
        // its node appears with the first read or write.
        if (mode == FileOpenMode::Read && (found == nodes.end() || found->second.isDirectory))
            return false;
        // Assigning a fresh node empties an existing file, which is the truncation that Write
        // promises.
        if (mode == FileOpenMode::Write)
            nodes[entry.Path()] = Node();
        // The entry only carries the pointer; Close must be called to free it.
        entry.SetOpenFile(new OpenNode{entry.Path(), 0});
        return true;
    }
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        ++readCalls;
        OpenNode* open = static_cast<OpenNode*>(entry.OpenFile());
        *bytesRead = 0;
        if (!open)
            return false;
        const std::string& data = nodes[open->key].data;
        // Clamped to what is left: with 4 bytes of data, position 3 and size 8, the count is 1.
        // Testing the position first keeps the unsigned subtraction from wrapping when it lies
        // past the end.
        uint64_t count = open->position < data.size() ? std::min<uint64_t>(size, data.size() - open->position) : 0;
        memcpy(buffer, data.data() + open->position, count);
        open->position += count;
        *bytesRead = count;
        // A short read is a success; false means that no byte was read, as at the end of the data.
        return count > 0;
    }
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        // The position stays where this read ends, so a following Read goes on from there.
        if (OpenNode* open = static_cast<OpenNode*>(entry.OpenFile()))
            open->position = position;
        return Read(entry, size, buffer, bytesRead);
    }
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override
    {
        OpenNode* open = static_cast<OpenNode*>(entry.OpenFile());
        *bytesWritten = 0;
        if (!open)
            return false;
        std::string& text = nodes[open->key].data;
        // Grows the text only when the write reaches past its end; bytes skipped on the way become
        // zeros. Two bytes at position 10 of a 5-byte file make it 12 long, with zeros at 5 to 9.
        if (text.size() < open->position + size)
            text.resize(open->position + size);
        memcpy(text.data() + open->position, data, size);
        open->position += size;
        *bytesWritten = size;
        return true;
    }
    bool Close(FileSystemEntry& entry) override
    {
        OpenNode* open = static_cast<OpenNode*>(entry.OpenFile());
        if (!open)
            return false;
        delete open;
        // The entry is cleared before the result is chosen, so a close told to fail has still
        // released the file, and a second Close finds nothing open.
        entry.SetOpenFile(nullptr);
        return !failClose;
    }
    uint64_t Size(FileSystemEntry& entry) override
    {
        // Looked up by path, so the size is known without opening the file.
        auto found = nodes.find(entry.Path());
        return found == nodes.end() ? 0 : found->second.data.size();
    }
    bool Exists(const FileSystemEntry& entry) override { return nodes.count(entry.Path()) != 0; }
    bool IsDirectory(const FileSystemEntry& entry) override
    {
        auto found = nodes.find(entry.Path());
        return found != nodes.end() && found->second.isDirectory;
    }
    bool CreateAsDirectory(const FileSystemEntry& entry) override
    {
        // Any node of that name, file or directory, makes this fail. Parents are not required.
        if (nodes.count(entry.Path()))
            return false;
        nodes[entry.Path()].isDirectory = true;
        return true;
    }
    bool Delete(const FileSystemEntry& entry, bool recursive) override
    {
        std::string key = entry.Path();
        if (!nodes.count(key))
            return false;
        // The slash limits the match to real children: deleting "x:/a" takes "x:/a/b" along but
        // not "x:/ab".
        std::string inside = key + "/";
        for (auto it = nodes.begin(); it != nodes.end();)
        {
            // erase returns the next iterator, so the loop advances by itself only when it keeps a
            // node.
            if (recursive && it->first.compare(0, inside.size(), inside) == 0)
                it = nodes.erase(it);
            else
                ++it;
        }
        nodes.erase(key);
        return true;
    }
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<DirectoryEntry>& list, bool, uint32_t) override
    {
        std::string inside = std::string(entry.Path()) + "/";
        for (const auto& [key, node] : nodes)
        {
            // Lists direct children only: for "x:/d", the key "x:/d/a" passes, while "x:/d/a/b"
            // has another slash after the prefix and is skipped.
            if (key.compare(0, inside.size(), inside) != 0 || key.find('/', inside.size()) != std::string::npos)
                continue;
            DirectoryEntry& record = list.push_back_uninitialized();
            // The record arrives uninitialized, so the time and the flags not set below need this
            // to be zero.
            memset(&record, 0, sizeof(record));
            snprintf(record.path, sizeof(record.path), "%s", key.c_str());
            record.isDirectory = node.isDirectory;
        }
        return true;
    }

private:
    std::string m_Prefix;
    const char* m_Name;
};
