// Tools: writes web-stream archives: the header with its level table, the directory and the
// files, the body stored ("VeltoRaw") or LZMA-compressed ("VeltoWeb").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WebStreamFile
{
    std::string name;
    std::vector<uint8_t> data;
};

struct WebStreamWriteOptions
{
    bool compressed = true;
    uint32_t streamVersion = 3;
    // Per level: the index of the last file the level needs (the payload end is computed).
    std::vector<uint32_t> levelLastFiles;
    uint32_t levelsBeforeStreaming = 0;
    // List the files in the directory last-first (payload order stays first-first).
    bool reverseDirectory = false;
    uint32_t dictionarySize = 1u << 20;
    // Kept in the header, unread by the player; a long one makes a long header.
    std::string headerText1 = "velto";
};

struct WebStreamArchive
{
    std::vector<uint8_t> bytes;
    uint32_t headerSize = 0;
    // The engine CRC of every file's bytes in payload order: the check value a download gives.
    uint32_t crc = 0;
    uint64_t payloadLength = 0;
};

// Empty bytes when the encoder fails.
WebStreamArchive WriteWebStream(const std::vector<WebStreamFile>& files, const WebStreamWriteOptions& options);
