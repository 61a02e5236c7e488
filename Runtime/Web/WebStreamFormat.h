// Web streams: the archive layout. A signature ("VeltoWeb": LZMA body, "VeltoRaw": stored body),
// a big-endian header with the level table, then the body; the uncompressed body (the payload)
// starts with the directory of the files it holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WebStreamHeader
{
    uint32_t streamVersion = 0;
    std::string headerText1;
    std::string headerText2;
    uint32_t reserved1 = 0;
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0;
    uint32_t levelsBeforeStreaming = 0;
    // Per level: a value kept as is, then the payload bytes after which the level is complete.
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool parsed = false;
    bool compressed = false;
};

enum WebStreamParseResult : int32_t
{
    kWebStreamHeaderParsed = 0,
    kWebStreamHeaderNeedsMoreData = 1,
    kWebStreamHeaderInvalid = 2,
};

// 1 asks for more bytes; only 2 is final.
int32_t ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);
// A complete file size below the header size cannot be: the body would end before it begins.
// Version 1 states no complete size.
bool WebStreamHeaderSizesAddUp(const WebStreamHeader& header);
// The payload length of a "VeltoRaw" body: the complete size less the header, in 32 bits (so a
// version-1 header, with no complete size, promises 2^32 less its header size).
uint32_t WebStreamRawPayloadLength(const WebStreamHeader& header);

// False when fewer than 4 bytes remain.
bool ReadBigEndianUInt32(const uint8_t*& cursor, const uint8_t* end, uint32_t& out);
// False when no NUL comes before the end; out may be null.
bool ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string* out);

// The LZMA header of a "VeltoWeb" body: 5 property bytes and an 8-byte size.
constexpr uint64_t kWebStreamLzmaHeaderSize = 13;

struct WebStreamDirectoryEntry
{
    std::string name; // normalised
    uint32_t offset;
    uint32_t size;
};

enum class WebStreamDirectoryResult
{
    Read,
    // The bytes end inside the directory; more payload may complete it.
    Incomplete,
    // Ranges past the payload, overlapping ranges or names that collide: never readable.
    Invalid,
};

// Reads the directory at the start of the payload. Every file must lie within payloadLength
// (offset + size without 32-bit wrap), files must not overlap, no two names may become the same
// file, and no name may be empty (the folder itself) or "__lock" (the folder's lock file).
WebStreamDirectoryResult ReadWebStreamDirectory(const uint8_t* data, uint64_t size, uint64_t payloadLength,
                                                std::vector<WebStreamDirectoryEntry>& entries);

// A relative name that stays inside its folder: '\' becomes '/', the text up to the first ':'
// goes, repeated '/' collapse, "." goes, ".." takes the component before it (and a leading one
// goes), a leading '/' goes; a trailing '/' stays.
std::string NormalizeWebStreamFileName(const std::string& name);
