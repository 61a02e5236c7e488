// Web streams: the header parser, the directory reader and the name rules.
#include "Runtime/Web/WebStreamFormat.h"

#include <algorithm>
#include <cstring>
#include <set>

// Neither the cursor nor out changes when this fails. ParseWebStreamHeader and
// ReadWebStreamDirectory start again from their first byte on each call, so a failed read needs no
// undoing.
bool ReadBigEndianUInt32(const uint8_t*& cursor, const uint8_t* end, uint32_t& out)
{
    if (end - cursor < 4)
        return false;
    // Each byte is widened before its shift, because a plain byte promotes to a signed int and
    // 0x80 << 24 would not fit in it. The bytes 00 00 04 D2 give 1234.
    out = uint32_t(cursor[0]) << 24 | uint32_t(cursor[1]) << 16 | uint32_t(cursor[2]) << 8 | uint32_t(cursor[3]);
    cursor += 4;
    return true;
}

bool ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string* out)
{
    if (cursor >= end)
        return false;
    const void* nul = memchr(cursor, 0, end - cursor);
    if (!nul)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(nul);
    if (out)
        out->assign(reinterpret_cast<const char*>(cursor), stop - cursor);
    // The cursor moves past the NUL as well: "ab" advances it by 3. An empty text is valid and
    // advances it by 1.
    cursor = stop + 1;
    return true;
}

// Parses from begin on every call, so the caller passes all the bytes again, not just the new
// ones. After any result but parsed, the header may hold a mix of old and new fields.
int32_t ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    header.parsed = false;
    const uint8_t* cursor = begin;
    std::string signature;
    // Bytes without a NUL are never refused here, however many there are, so the caller has to
    // decide when to give up.
    if (!ReadCString(cursor, end, &signature))
        return kWebStreamHeaderNeedsMoreData;
    if (signature != "VeltoWeb" && signature != "VeltoRaw")
        return kWebStreamHeaderInvalid;
    header.compressed = signature == "VeltoWeb";
    if (!ReadBigEndianUInt32(cursor, end, header.streamVersion) || !ReadCString(cursor, end, &header.headerText1) ||
        !ReadCString(cursor, end, &header.headerText2) || !ReadBigEndianUInt32(cursor, end, header.reserved1) ||
        !ReadBigEndianUInt32(cursor, end, header.headerSize))
        return kWebStreamHeaderNeedsMoreData;
    // The size counts from the first signature byte. The reads below are bounded by end, not by
    // this value.
    if (uint64_t(header.headerSize) > uint64_t(end - begin))
        return kWebStreamHeaderNeedsMoreData;
    uint32_t levelCount = 0;
    if (!ReadBigEndianUInt32(cursor, end, header.levelsBeforeStreaming) ||
        !ReadBigEndianUInt32(cursor, end, levelCount))
        return kWebStreamHeaderNeedsMoreData;
    if (header.levelsBeforeStreaming > levelCount)
        return kWebStreamHeaderInvalid;
    // The table must be present before it is sized, so a made-up count allocates nothing.
    if (uint64_t(end - cursor) < uint64_t(levelCount) * 8)
        return kWebStreamHeaderNeedsMoreData;
    header.levels.resize(levelCount);
    // The check above guarantees 8 bytes per level, so these reads cannot fail and their results
    // are not looked at.
    for (auto& level : header.levels)
    {
        ReadBigEndianUInt32(cursor, end, level.first);
        ReadBigEndianUInt32(cursor, end, level.second);
    }
    header.completeFileSize = 0;
    if (header.streamVersion >= 2)
    {
        if (!ReadBigEndianUInt32(cursor, end, header.completeFileSize))
            return kWebStreamHeaderNeedsMoreData;
        if (header.streamVersion >= 3)
        {
            // Version 3 has 4 more bytes that are only skipped, but the header is not complete
            // until they are there.
            if (end - cursor < 4)
                return kWebStreamHeaderNeedsMoreData;
            cursor += 4;
        }
    }
    header.parsed = true;
    return kWebStreamHeaderParsed;
}

bool WebStreamHeaderSizesAddUp(const WebStreamHeader& header)
{
    // Equal sizes pass and mean a payload of 0 bytes.
    return header.streamVersion < 2 || header.completeFileSize >= header.headerSize;
}

uint32_t WebStreamRawPayloadLength(const WebStreamHeader& header)
{
    // A complete size of 1000 and a header of 60 give 940; version 1 with the same header gives
    // 4294967236.
    return uint32_t(header.completeFileSize - header.headerSize);
}

// Splits the text at '/' and joins the surviving parts again. "C:\x\..\y/" becomes "/x/../y/",
// then the single part "y", then "y/".
std::string NormalizeWebStreamFileName(const std::string& name)
{
    std::string text = name;
    std::replace(text.begin(), text.end(), '\\', '/');
    // Only the first colon cuts: "a:b:c" becomes "b:c".
    size_t colon = text.find(':');
    if (colon != std::string::npos)
        text.erase(0, colon + 1);
    bool trailingSlash = !text.empty() && text.back() == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    // The test is <= so that an empty text or one ending in '/' gives a last empty part, which is
    // dropped; start then passes the size and ends the loop.
    while (start <= text.size())
    {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos)
            slash = text.size();
        std::string part = text.substr(start, slash - start);
        if (part == "..")
        {
            // With nothing left to remove, ".." is ignored, which is what keeps a name from
            // climbing out of its folder.
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = slash + 1;
    }
    std::string result;
    for (const std::string& part : parts)
    {
        if (!result.empty())
            result += '/';
        result += part;
    }
    if (trailingSlash && !result.empty())
        result += '/';
    return result;
}

WebStreamDirectoryResult ReadWebStreamDirectory(const uint8_t* data, uint64_t size, uint64_t payloadLength,
                                                std::vector<WebStreamDirectoryEntry>& entries)
{
    entries.clear();
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    uint32_t count = 0;
    if (!ReadBigEndianUInt32(cursor, end, count))
        return WebStreamDirectoryResult::Incomplete;
    // Each record takes at least 9 bytes, so a count the payload cannot hold is never read.
    if (uint64_t(count) * 9 > payloadLength)
        return WebStreamDirectoryResult::Invalid;
    std::set<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
    {
        WebStreamDirectoryEntry entry;
        std::string raw;
        if (!ReadCString(cursor, end, &raw) || !ReadBigEndianUInt32(cursor, end, entry.offset) ||
            !ReadBigEndianUInt32(cursor, end, entry.size))
        {
            entries.clear();
            return WebStreamDirectoryResult::Incomplete;
        }
        // The sum is taken in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32. The limit is
        // the payload length, not size, because the file bytes may not have come yet.
        if (uint64_t(entry.offset) + entry.size > payloadLength)
        {
            entries.clear();
            return WebStreamDirectoryResult::Invalid;
        }
        entry.name = NormalizeWebStreamFileName(raw);
        // Memory paths ignore letter case: two names of one file would overwrite each other.
        std::string folded = entry.name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // An empty name would be the folder itself, and the folder's lock file is taken.
        if (folded.empty() || folded == "/" || folded == "__lock" || !names.insert(folded).second)
        {
            entries.clear();
            return WebStreamDirectoryResult::Invalid;
        }
        entries.push_back(std::move(entry));
    }
    // These pointers stay valid because entries no longer grows. Empty files cover no bytes and
    // are left out, so one at offset 50 may share it with a file at 50.
    std::vector<const WebStreamDirectoryEntry*> order;
    for (const WebStreamDirectoryEntry& entry : entries)
        if (entry.size)
            order.push_back(&entry);
    std::sort(order.begin(), order.end(),
              [](const WebStreamDirectoryEntry* a, const WebStreamDirectoryEntry* b) { return a->offset < b->offset; });
    // In offset order it is enough to compare neighbours. A file at 50 of 20 bytes ends at 70 and
    // clashes with one at 60; one of 10 bytes only touches it and passes.
    for (size_t i = 1; i < order.size(); ++i)
        if (uint64_t(order[i - 1]->offset) + order[i - 1]->size > order[i]->offset)
        {
            entries.clear();
            return WebStreamDirectoryResult::Invalid;
        }
    return WebStreamDirectoryResult::Read;
}
