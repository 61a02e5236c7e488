// Tools: the web-stream archive writer.
#include "Tools/WriteWebStream/WebStreamWriter.h"

#include <lzma.h>

#include "Runtime/Foundation/Utilities/Crc.h"

namespace
{
// Most significant byte first: 0x01020304 is stored as 01 02 03 04.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The text is followed by a zero byte, which the directory size has to count as well.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace

WebStreamArchive WriteWebStream(const std::vector<WebStreamFile>& files, const WebStreamWriteOptions& options)
{
    WebStreamArchive archive;
    // Four bytes for the file count, then per file the name, its zero byte and two 32-bit numbers
    // (offset and size). One file named "a" gives 4 + 1 + 1 + 8 = 14, so its data starts at 14.
    // This must match what is written into the payload below.
    uint64_t directorySize = 4;
    for (const WebStreamFile& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::vector<uint32_t> offsets;
    uint64_t offset = directorySize;
    for (const WebStreamFile& file : files)
    {
        // Offsets count from the start of the uncompressed payload, directory included, and are
        // indexed by the file's place in files.
        offsets.push_back(uint32_t(offset));
        offset += file.data.size();
    }
    std::vector<uint8_t> payload;
    payload.reserve(offset);
    PutBigEndian(payload, uint32_t(files.size()));
    for (size_t k = 0; k < files.size(); ++k)
    {
        // Only the order of the entries changes; each entry still carries the offset of its own
        // file, so the data can stay in place.
        size_t i = options.reverseDirectory ? files.size() - 1 - k : k;
        PutString(payload, files[i].name);
        PutBigEndian(payload, offsets[i]);
        PutBigEndian(payload, uint32_t(files[i].data.size()));
    }
    // The CRC runs over the file data alone, without the directory, and is the same for stored and
    // compressed archives.
    uint32_t crc = CrcInit();
    for (const WebStreamFile& file : files)
    {
        payload.insert(payload.end(), file.data.begin(), file.data.end());
        crc = CrcUpdate(crc, file.data.data(), file.data.size());
    }
    archive.crc = CrcFinalize(crc);
    // Taken before the stored branch moves payload into body and leaves it unusable for this.
    archive.payloadLength = payload.size();

    std::vector<uint8_t> body;
    if (options.compressed)
    {
        lzma_options_lzma lzmaOptions;
        lzma_lzma_preset(&lzmaOptions, 6);
        lzmaOptions.dict_size = options.dictionarySize;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &lzmaOptions}, {LZMA_VLI_UNKNOWN, nullptr}};
        // The raw encoder writes no header of its own, so the five property bytes and the
        // uncompressed size are put in front of its output by hand.
        uint8_t properties[5];
        if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
            return {};
        body.assign(properties, properties + 5);
        // The size is stored low byte first, unlike the big-endian numbers elsewhere in the
        // archive.
        for (int i = 0; i < 8; ++i)
            body.push_back(uint8_t(uint64_t(payload.size()) >> (8 * i)));
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
            return {};
        size_t start = body.size();
        // The encoder is called once with LZMA_FINISH, so all its output must fit in this space. A
        // payload of 1000 bytes gets 1000 + 500 + 65536 = 67036; if that were too little, the
        // result would not be LZMA_STREAM_END and the archive would come back empty.
        body.resize(start + payload.size() + payload.size() / 2 + 65536);
        stream.next_in = payload.data();
        stream.avail_in = payload.size();
        stream.next_out = body.data() + start;
        stream.avail_out = body.size() - start;
        lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        // Cuts off the part of the buffer that the encoder did not fill.
        body.resize(body.size() - stream.avail_out);
        lzma_end(&stream);
        if (result != LZMA_STREAM_END)
            return {};
    }
    else
        body = std::move(payload);

    std::vector<uint8_t> header;
    PutString(header, options.compressed ? "VeltoWeb" : "VeltoRaw");
    PutBigEndian(header, options.streamVersion);
    PutString(header, options.headerText1);
    PutString(header, "tools");
    PutBigEndian(header, 0);
    // The header's own size is not known yet, so a zero holds its place until patch fills it in.
    size_t headerSizeAt = header.size();
    PutBigEndian(header, 0);
    PutBigEndian(header, options.levelsBeforeStreaming);
    PutBigEndian(header, uint32_t(options.levelLastFiles.size()));
    for (uint32_t last : options.levelLastFiles)
    {
        PutBigEndian(header, 0);
        // The end is a position in the uncompressed payload, just past the level's last file. An
        // index beyond the files means the whole payload.
        uint64_t end = last < files.size() ? offsets[last] + files[last].data.size() : archive.payloadLength;
        PutBigEndian(header, uint32_t(end));
    }
    size_t completeSizeAt = header.size();
    if (options.streamVersion >= 2)
        PutBigEndian(header, 0);
    if (options.streamVersion >= 3)
        PutBigEndian(header, 0);
    archive.headerSize = uint32_t(header.size());
    // Overwrites four bytes in place in the same byte order as PutBigEndian, so the header keeps
    // its length and the sizes already taken stay right.
    auto patch = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uint8_t(value >> (24 - 8 * i));
    };
    patch(headerSizeAt, archive.headerSize);
    if (options.streamVersion >= 2)
        patch(completeSizeAt, uint32_t(header.size() + body.size()));
    archive.bytes = std::move(header);
    archive.bytes.insert(archive.bytes.end(), body.begin(), body.end());
    return archive;
}
