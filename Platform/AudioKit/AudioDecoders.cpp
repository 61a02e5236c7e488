// Readers of WAV, Ogg Vorbis (links of another shape converted through libswresample), raw and
// user PCM data.
#include "Platform/AudioKit/AudioDecoders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "Platform/AudioKit/AudioKitMemory.h"

namespace AudioKit
{
int BytesPerSample(int format)
{
    switch (format)
    {
    case kFormatPCM8: return 1;
    case kFormatPCM16: return 2;
    case kFormatPCM24: return 3;
    case kFormatPCM32:
    case kFormatPCMFloat: return 4;
    default: return 0;
    }
}

void ConvertToFloat(const void* source, int format, uint32_t count, float* destination)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    switch (format)
    {
    case kFormatPCM8:
        // Stored unsigned, as WAV and raw 8-bit data are.
        for (uint32_t i = 0; i < count; ++i)
            destination[i] = (float(bytes[i]) - 128.0f) * (1.0f / 128.0f);
        break;
    case kFormatPCM16:
        for (uint32_t i = 0; i < count; ++i)
        {
            int16_t v;
            memcpy(&v, bytes + 2 * i, 2);
            destination[i] = float(v) * (1.0f / 32768.0f);
        }
        break;
    case kFormatPCM24:
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t* b = bytes + 3 * i;
            int32_t v = int32_t(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24) >> 8;
            destination[i] = float(v) * (1.0f / 8388608.0f);
        }
        break;
    case kFormatPCM32:
        for (uint32_t i = 0; i < count; ++i)
        {
            int32_t v;
            memcpy(&v, bytes + 4 * i, 4);
            destination[i] = float(double(v) * (1.0 / 2147483648.0));
        }
        break;
    case kFormatPCMFloat:
        memcpy(destination, bytes, size_t(count) * 4);
        break;
    default:
        memset(destination, 0, size_t(count) * sizeof(float));
        break;
    }
}

// ---- byte sources

Result MemoryByteSource::Read(void* buffer, uint32_t size, uint32_t* bytesRead)
{
    const uint32_t left = m_Size - m_Position;
    const uint32_t count = size < left ? size : left;
    if (count > 0)
        memcpy(buffer, m_Data + m_Position, count);
    m_Position += count;
    *bytesRead = count;
    return kOK;
}

Result MemoryByteSource::Seek(uint32_t position)
{
    if (position > m_Size)
        return kErrFileCouldNotSeek;
    m_Position = position;
    return kOK;
}

CallbackByteSource::~CallbackByteSource()
{
    if (m_IsOpen && m_Close)
        m_Close(m_Handle, m_UserData);
}

Result CallbackByteSource::Open(const char* name, uint32_t offset, uint32_t length)
{
    if (m_Open == nullptr || m_ReadFile == nullptr)
        return kErrInvalidParam;
    unsigned int fileSize = 0;
    Result result = m_Open(name, 0, &fileSize, &m_Handle, &m_UserData);
    if (result != kOK)
        return result;
    m_IsOpen = true;
    if (offset > fileSize)
        return kErrFileBad;
    const uint32_t available = fileSize - offset;
    m_Offset = offset;
    m_Length = length == 0 || length > available ? available : length;
    m_Position = 0;
    return Seek(0);
}

Result CallbackByteSource::Read(void* buffer, uint32_t size, uint32_t* bytesRead)
{
    *bytesRead = 0;
    const uint32_t left = m_Length - m_Position;
    const uint32_t count = size < left ? size : left;
    if (count == 0)
        return kOK;
    unsigned int got = 0;
    Result result = m_ReadFile(m_Handle, buffer, count, &got, m_UserData);
    if (got > count)
        got = count;
    m_Position += got;
    *bytesRead = got;
    // The end of the file is no error of the medium.
    return result == kErrFileEOF ? kOK : result;
}

Result CallbackByteSource::Seek(uint32_t position)
{
    if (position > m_Length)
        return kErrFileCouldNotSeek;
    if (m_SeekFile == nullptr)
        return position == m_Position ? kOK : kErrFileCouldNotSeek;
    Result result = m_SeekFile(m_Handle, m_Offset + position, m_UserData);
    if (result != kOK)
        return result;
    m_Position = position;
    return kOK;
}

namespace
{
bool ValidShape(int channels, int rate)
{
    return channels >= 1 && channels <= kMaxSoundChannels && rate >= kMinSoundRate && rate <= kMaxSoundRate;
}

// Stored PCM of one format read from a window of the source.
class PCMDecoder : public Decoder
{
public:
    PCMDecoder(ByteSource* source, uint32_t dataOffset) : m_Source(source), m_DataOffset(dataOffset) {}

    Result Setup(int type, int format, int channels, int rate, uint32_t dataBytes)
    {
        const int bytes = BytesPerSample(format);
        if (bytes == 0 || !ValidShape(channels, rate))
            return kErrFormat;
        m_Format.type = type;
        m_Format.format = format;
        m_Format.channels = channels;
        m_Format.rate = rate;
        m_FrameBytes = uint32_t(bytes * channels);
        m_Format.frames = dataBytes / m_FrameBytes;
        m_Format.dataBytes = dataBytes;
        return m_Source->Seek(m_DataOffset);
    }

    Result Read(float* destination, uint32_t frames, uint32_t* framesRead) override
    {
        *framesRead = 0;
        uint8_t chunk[4096];
        const uint32_t framesPerChunk = sizeof(chunk) / m_FrameBytes;
        while (frames > 0 && m_Frame < m_Format.frames)
        {
            uint64_t want = frames < framesPerChunk ? frames : framesPerChunk;
            if (want > m_Format.frames - m_Frame)
                want = m_Format.frames - m_Frame;
            uint32_t got = 0;
            Result result = m_Source->Read(chunk, uint32_t(want) * m_FrameBytes, &got);
            const uint32_t whole = got / m_FrameBytes;
            ConvertToFloat(chunk, m_Format.format, whole * uint32_t(m_Format.channels),
                           destination + size_t(*framesRead) * size_t(m_Format.channels));
            *framesRead += whole;
            m_Frame += whole;
            frames -= whole;
            if (result != kOK)
                return *framesRead > 0 ? kOK : result;
            if (whole < want)
            {
                // The data ends before its stated size: what was read is all there is.
                m_Format.frames = m_Frame;
                break;
            }
        }
        return kOK;
    }

    Result SeekFrame(uint64_t frame) override
    {
        if (frame > m_Format.frames)
            frame = m_Format.frames;
        const uint64_t position = uint64_t(m_DataOffset) + frame * m_FrameBytes;
        if (position > 0xFFFFFFFFu)
            return kErrFileCouldNotSeek;
        Result result = m_Source->Seek(uint32_t(position));
        if (result == kOK)
            m_Frame = frame;
        return result;
    }

private:
    ByteSource* m_Source;
    uint32_t m_DataOffset;
    uint32_t m_FrameBytes = 1;
    uint64_t m_Frame = 0;
};

uint32_t ReadLE32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t ReadLE16(const uint8_t* b)
{
    return uint16_t(b[0] | b[1] << 8);
}

Result ReadExact(ByteSource* source, void* buffer, uint32_t size)
{
    uint32_t got = 0;
    Result result = source->Read(buffer, size, &got);
    if (result != kOK)
        return result;
    return got == size ? kOK : kErrFormat;
}

// RIFF "WAVE": the "fmt " chunk, then the "data" chunk; a data chunk longer than the file is cut
// to the bytes there, any other chunk running past the file refuses the data.
Result OpenWAV(ByteSource* source, Decoder** decoder)
{
    uint8_t header[12];
    Result result = source->Seek(0);
    if (result != kOK)
        return result;
    if (ReadExact(source, header, 12) != kOK || memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0)
        return kErrFormat;
    const uint32_t size = source->Size();
    uint32_t position = 12;
    int format = kFormatNone, channels = 0, rate = 0;
    bool haveFormat = false;
    while (position + 8 <= size)
    {
        uint8_t chunk[8];
        if (source->Seek(position) != kOK || ReadExact(source, chunk, 8) != kOK)
            return kErrFormat;
        const uint32_t chunkSize = ReadLE32(chunk + 4);
        const uint32_t body = position + 8;
        const uint32_t available = size - body;
        if (memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return kErrFormat;
            PCMDecoder* pcm = KitNew<PCMDecoder>(kMemoryStreamDecode, source, body);
            if (pcm == nullptr)
                return kErrMemory;
            result = pcm->Setup(kSoundTypeWAV, format, channels, rate, chunkSize < available ? chunkSize : available);
            if (result != kOK)
            {
                KitDelete(pcm, kMemoryStreamDecode);
                return result;
            }
            *decoder = pcm;
            return kOK;
        }
        if (chunkSize > available)
            return kErrFormat;
        if (memcmp(chunk, "fmt ", 4) == 0)
        {
            uint8_t fmt[40] = {};
            if (chunkSize < 16)
                return kErrFormat;
            const uint32_t take = chunkSize < sizeof(fmt) ? chunkSize : uint32_t(sizeof(fmt));
            if (ReadExact(source, fmt, take) != kOK)
                return kErrFormat;
            uint16_t tag = ReadLE16(fmt);
            channels = ReadLE16(fmt + 2);
            const uint32_t storedRate = ReadLE32(fmt + 4);
            rate = storedRate > uint32_t(kMaxSoundRate) ? 0 : int(storedRate);
            const uint16_t bits = ReadLE16(fmt + 14);
            // The extensible header names the real tag in the first bytes of its sub-format.
            if (tag == 0xFFFE && take >= 26)
                tag = ReadLE16(fmt + 24);
            if (tag == 1)
                format = bits == 8 ? kFormatPCM8 : bits == 16 ? kFormatPCM16 : bits == 24 ? kFormatPCM24 : bits == 32 ? kFormatPCM32 : kFormatNone;
            else if (tag == 3)
                format = bits == 32 ? kFormatPCMFloat : kFormatNone;
            else
                format = kFormatNone;
            if (format == kFormatNone || !ValidShape(channels, rate))
                return kErrFormat;
            haveFormat = true;
        }
        const uint64_t next = uint64_t(body) + chunkSize + (chunkSize & 1);
        if (next > size)
            break;
        position = uint32_t(next);
    }
    return kErrFormat;
}

// ---- Ogg Vorbis through libvorbisfile

// The whole pages of Ogg data, as libogg finds them, one after the other: bytes outside whole
// pages (damage, a last page cut short) are left out before libvorbisfile sees the data, so that a
// capture pattern whose page would run past the data cannot keep libogg from the pages after it.
// A page that begins a stream no later page continues (before the stream begins again) is left
// out too: it begins nothing that plays, and libvorbisfile, reading on, would take it for the
// start of another link in the middle of one; so is a page that repeats its stream's page before
// it, which libogg would take for a hole and decode again. A stream that begins again under a
// serial number seen before (the same stream twice in a chain) is given a number of its own:
// libvorbisfile finds a link by its serial number, and would decode the later one as the first.
// The pages that mark a frame count are kept as the points a seek starts decoding from.
class OggPages : public ByteSource
{
public:
    // What the scan passed over.
    struct Damage
    {
        uint32_t bytes = 0;    // outside whole pages
        uint32_t repeated = 0; // pages that repeat the page before them
        uint32_t misplaced = 0; // pages whose number does not follow the page before, or past their stream's end
        bool Any() const { return bytes > 0 || repeated > 0 || misplaced > 0; }
    };

    // Finds the pages of the source, which must outlive this.
    Result Scan(ByteSource* source)
    {
        m_Source = source;
        m_Runs.clear();
        m_Marks.clear();
        m_Renamed.clear();
        m_Damage = Damage();
        m_Size = 0;
        m_Position = 0;
        KitVector<Found, kMemoryStreamDecode> pages;
        Result result = FindPages(pages);
        if (result != kOK)
            return result;
        // Each stream's pages in order, one stream after another.
        KitVector<uint32_t, kMemoryStreamDecode> order(pages.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return pages[a].serial < pages[b].serial; });
        // Serial numbers for streams that begin again: past the file's largest, none of its own.
        KitVector<uint32_t, kMemoryStreamDecode> serials;
        for (uint32_t i : order)
            if (serials.empty() || serials.back() != pages[i].serial)
                serials.push_back(pages[i].serial);
        uint32_t unused = serials.empty() ? 0 : serials.back();
        const auto NewSerial = [&]() {
            do
                ++unused;
            while (std::binary_search(serials.begin(), serials.end(), unused));
            return unused;
        };
        for (size_t k = 0; k < order.size();)
        {
            size_t end = k;
            while (end < order.size() && pages[order[end]].serial == pages[order[k]].serial)
                ++end;
            // Left out: a page that repeats the one before it, then a first page that nothing
            // continues. A first page after others of the number begins the stream again.
            const Found* previous = nullptr;
            for (size_t j = k; j < end; ++j)
            {
                Found& page = pages[order[j]];
                page.dropped = previous && page.sequence == previous->sequence && page.checksum == previous->checksum &&
                               page.length == previous->length;
                if (page.dropped)
                    ++m_Damage.repeated;
                else
                    previous = &page;
            }
            Found* starting = nullptr;
            for (size_t j = k; j < end; ++j)
            {
                Found& page = pages[order[j]];
                if (page.dropped)
                    continue;
                if (starting)
                    starting->dropped = page.begins;
                starting = page.begins ? &page : nullptr;
            }
            if (starting)
                starting->dropped = true;
            previous = nullptr;
            uint32_t serial = pages[order[k]].serial;
            for (size_t j = k; j < end; ++j)
            {
                Found& page = pages[order[j]];
                if (page.dropped)
                    continue;
                if (page.begins && previous)
                    serial = NewSerial();
                else if (previous && (page.sequence != previous->sequence + 1 || previous->ends))
                    ++m_Damage.misplaced;
                page.viewSerial = serial;
                previous = &page;
            }
            k = end;
        }
        for (const Found& page : pages)
            if (!page.dropped)
            {
                if (page.marked)
                    m_Marks.push_back(Mark{m_Size, page.viewSerial});
                if (page.viewSerial != page.serial)
                {
                    result = Rename(page, m_Size);
                    if (result != kOK)
                        return result;
                }
                AddRun(page.from, page.length);
            }
        return kOK;
    }

    Result Read(void* buffer, uint32_t size, uint32_t* bytesRead) override
    {
        *bytesRead = 0;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        const uint32_t start = m_Position;
        Result result = kOK;
        while (size > 0 && m_Position < m_Size)
        {
            const Run& run = *(std::upper_bound(m_Runs.begin(), m_Runs.end(), m_Position,
                                                [](uint32_t position, const Run& r) { return position < r.at; }) - 1);
            const uint32_t into = m_Position - run.at;
            const uint32_t take = std::min(size, run.size - into);
            if (m_Source->Tell() != run.from + into)
            {
                result = m_Source->Seek(run.from + into);
                if (result != kOK)
                    break;
            }
            uint32_t got = 0;
            result = m_Source->Read(out, take, &got);
            if (result != kOK)
                break;
            *bytesRead += got;
            m_Position += got;
            out += got;
            size -= got;
            if (got < take)
                break;
        }
        PatchRenamed(static_cast<uint8_t*>(buffer), start, *bytesRead);
        return result;
    }

    Result Seek(uint32_t position) override
    {
        if (position > m_Size)
            return kErrFileCouldNotSeek;
        m_Position = position;
        return kOK;
    }
    uint32_t Tell() const override { return m_Position; }
    uint32_t Size() const override { return m_Size; }

    // A page that marks a frame count: where it starts here, and its stream.
    struct Mark
    {
        uint32_t at;
        uint32_t serial;
    };
    const KitVector<Mark, kMemoryStreamDecode>& Marks() const { return m_Marks; }
    const Damage& Damaged() const { return m_Damage; }

private:
    struct Found
    {
        uint32_t from, length, serial, sequence, checksum;
        bool begins;  // the first page of its stream
        bool ends;    // the last one
        bool marked;  // marks a frame count
        bool dropped = false;    // left out (it repeats the page before, or nothing continues it)
        uint32_t viewSerial = 0; // its stream's number here
    };
    struct Run
    {
        uint32_t from; // in the source
        uint32_t at;   // here
        uint32_t size;
    };
    // A page here whose serial number, and so its checksum, differ from the source's.
    struct Renamed
    {
        uint32_t at;
        uint8_t serial[4], checksum[4];
    };
    static constexpr uint32_t kSerialAt = 14, kChecksumAt = 22;

    // The source's whole pages in order, and the bytes outside them counted.
    Result FindPages(KitVector<Found, kMemoryStreamDecode>& pages)
    {
        Result result = m_Source->Seek(0);
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        const uint32_t size = m_Source->Size();
        uint64_t at = 0; // in the source, of the first byte libogg has not placed yet
        bool ended = false;
        while (result == kOK)
        {
            ogg_page page;
            const long found = ogg_sync_pageseek(&sync, &page);
            if (found != 0)
            {
                const uint32_t length = uint32_t(found > 0 ? found : -found);
                if (found > 0 && at + length > size)
                {
                    m_Damage.bytes += uint32_t(size - at);
                    break; // made whole by the padding below: not a page
                }
                if (found > 0)
                    pages.push_back(Found{uint32_t(at), length, uint32_t(ogg_page_serialno(&page)),
                                          uint32_t(ogg_page_pageno(&page)), ReadLE32(page.header + kChecksumAt),
                                          ogg_page_bos(&page) != 0, ogg_page_eos(&page) != 0, ogg_page_granulepos(&page) != -1});
                else if (at < size)
                    m_Damage.bytes += uint32_t(std::min<uint64_t>(length, size - at));
                at += length;
                continue;
            }
            if (ended)
                break;
            // At the end, zeros as long as the longest page let libogg pass over a capture pattern
            // whose page would run past the data, to a whole page inside it.
            const long chunk = 65536, longestPage = 27 + 255 + 255 * 255;
            char* buffer = ogg_sync_buffer(&sync, std::max(chunk, longestPage));
            if (buffer == nullptr)
            {
                result = kErrMemory;
                break;
            }
            uint32_t got = 0;
            result = m_Source->Read(buffer, uint32_t(chunk), &got);
            if (result == kOK && got == 0)
            {
                memset(buffer, 0, size_t(longestPage));
                got = uint32_t(longestPage);
                ended = true;
            }
            if (result == kOK)
                ogg_sync_wrote(&sync, long(got));
        }
        ogg_sync_clear(&sync);
        return result;
    }

    // Keeps the header bytes of a page that goes here under another serial number.
    Result Rename(const Found& page, uint32_t at)
    {
        KitVector<uint8_t, kMemoryStreamDecode> bytes(page.length);
        uint32_t got = 0;
        Result result = m_Source->Seek(page.from);
        if (result == kOK)
            result = m_Source->Read(bytes.data(), page.length, &got);
        if (result != kOK)
            return result;
        if (got != page.length)
            return kErrFileBad;
        for (int b = 0; b < 4; ++b)
            bytes[kSerialAt + uint32_t(b)] = uint8_t(page.viewSerial >> (8 * b));
        ogg_page whole;
        whole.header = bytes.data();
        whole.header_len = 27 + bytes[26];
        whole.body = bytes.data() + whole.header_len;
        whole.body_len = long(page.length) - whole.header_len;
        ogg_page_checksum_set(&whole);
        Renamed renamed{at, {}, {}};
        memcpy(renamed.serial, bytes.data() + kSerialAt, 4);
        memcpy(renamed.checksum, bytes.data() + kChecksumAt, 4);
        m_Renamed.push_back(renamed);
        return kOK;
    }

    // Writes the kept header bytes of renamed pages over the bytes read from here.
    void PatchRenamed(uint8_t* bytes, uint32_t from, uint32_t count) const
    {
        const uint32_t to = from + count;
        auto page = std::lower_bound(m_Renamed.begin(), m_Renamed.end(), from,
                                     [](const Renamed& r, uint32_t position) { return r.at + kChecksumAt + 4 <= position; });
        for (; page != m_Renamed.end() && page->at < to; ++page)
            for (uint32_t b = 0; b < 4; ++b)
            {
                const uint32_t serialAt = page->at + kSerialAt + b, checksumAt = page->at + kChecksumAt + b;
                if (serialAt >= from && serialAt < to)
                    bytes[serialAt - from] = page->serial[b];
                if (checksumAt >= from && checksumAt < to)
                    bytes[checksumAt - from] = page->checksum[b];
            }
    }

    void AddRun(uint32_t from, uint32_t size)
    {
        if (!m_Runs.empty() && m_Runs.back().from + m_Runs.back().size == from)
            m_Runs.back().size += size;
        else
            m_Runs.push_back(Run{from, m_Size, size});
        m_Size += size;
    }

    ByteSource* m_Source = nullptr;
    KitVector<Run, kMemoryStreamDecode> m_Runs;
    KitVector<Mark, kMemoryStreamDecode> m_Marks;
    KitVector<Renamed, kMemoryStreamDecode> m_Renamed;
    Damage m_Damage;
    uint32_t m_Size = 0;
    uint32_t m_Position = 0;
};

size_t OggRead(void* buffer, size_t size, size_t count, void* data)
{
    ByteSource* source = static_cast<ByteSource*>(data);
    const uint64_t want = uint64_t(size) * count;
    if (size == 0 || want == 0)
        return 0;
    uint32_t got = 0;
    if (source->Read(buffer, want > 0x7FFFFFFF ? 0x7FFFFFFF : uint32_t(want), &got) != kOK)
    {
        errno = EIO;
        return 0;
    }
    return got / size;
}

int OggSeek(void* data, ogg_int64_t offset, int whence)
{
    ByteSource* source = static_cast<ByteSource*>(data);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(source->Tell()) : int64_t(source->Size());
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(source->Size()))
        return -1;
    return source->Seek(uint32_t(target)) == kOK ? 0 : -1;
}

long OggTell(void* data)
{
    return long(static_cast<ByteSource*>(data)->Tell());
}

// Where each channel of a Vorbis link lies in the native layout of its channels: Vorbis orders
// up to eight channels its own way (left, centre, right, ...); past eight they have no meaning,
// and the layout is left unspecified.
void VorbisLayout(int channels, AVChannelLayout* layout, int* nativeIndex)
{
    const uint64_t FL = AV_CH_FRONT_LEFT, FR = AV_CH_FRONT_RIGHT, FC = AV_CH_FRONT_CENTER, LFE = AV_CH_LOW_FREQUENCY,
                   BL = AV_CH_BACK_LEFT, BR = AV_CH_BACK_RIGHT, BC = AV_CH_BACK_CENTER, SL = AV_CH_SIDE_LEFT,
                   SR = AV_CH_SIDE_RIGHT;
    const uint64_t orders[8][8] = {
        {FC},
        {FL, FR},
        {FL, FC, FR},
        {FL, FR, BL, BR},
        {FL, FC, FR, BL, BR},
        {FL, FC, FR, BL, BR, LFE},
        {FL, FC, FR, SL, SR, BC, LFE},
        {FL, FC, FR, SL, SR, BL, BR, LFE},
    };
    if (channels > 8)
    {
        *layout = {};
        layout->order = AV_CHANNEL_ORDER_UNSPEC;
        layout->nb_channels = channels;
        for (int c = 0; c < channels; ++c)
            nativeIndex[c] = c;
        return;
    }
    uint64_t mask = 0;
    for (int c = 0; c < channels; ++c)
        mask |= orders[channels - 1][c];
    av_channel_layout_from_mask(layout, mask);
    for (int c = 0; c < channels; ++c)
        nativeIndex[c] = __builtin_popcountll(mask & (orders[channels - 1][c] - 1));
}

// a * b / c rounded to nearest, held below 2^62 so that sums of them cannot wrap.
uint64_t ScaleFrames(uint64_t frames, int to, int from)
{
    const unsigned __int128 scaled = (static_cast<unsigned __int128>(frames) * unsigned(to) + unsigned(from) / 2) / unsigned(from);
    const uint64_t limit = uint64_t(1) << 62;
    return scaled > limit ? limit : uint64_t(scaled);
}

// A chained file plays all its links one after the other in its first link's shape (channels
// and rate): a link of another shape goes through libswresample and counts at the first link's
// rate. Links whose own shape is out of range are left out.
class OggDecoder : public Decoder
{
public:
    ~OggDecoder() override
    {
        swr_free(&m_Resampler);
        if (m_Open)
            ov_clear(&m_File);
    }

    Result Open(ByteSource* source)
    {
        if (m_Pages.Scan(source) != kOK || m_Pages.Seek(0) != kOK)
            return kErrFormat;
        ov_callbacks callbacks = {&OggRead, &OggSeek, nullptr, &OggTell};
        if (ov_open_callbacks(&m_Pages, &m_File, nullptr, 0, callbacks) != 0)
            return kErrFormat;
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, 0);
        if (info == nullptr || !ValidLink(info))
            return kErrFormat;
        m_Format.type = kSoundTypeOggVorbis;
        m_Format.format = kFormatPCM16;
        m_Format.channels = info->channels;
        m_Format.rate = int(info->rate);
        VorbisLayout(m_Format.channels, &m_OutLayout, m_OutIndex);
        const long links = ov_streams(&m_File);
        uint64_t played = 0;
        ogg_int64_t start = 0, from = 0;
        for (long i = 0; i < links; ++i)
        {
            const ogg_int64_t frames = ov_pcm_total(&m_File, int(i)), bytes = ov_raw_total(&m_File, int(i));
            if (frames < 0 || bytes < 0)
                break;
            const vorbis_info* link = ov_info(&m_File, int(i));
            if (link && ValidLink(link) && frames > 0)
            {
                const uint64_t made = link->rate == info->rate ? uint64_t(frames) : ScaleFrames(uint64_t(frames), m_Format.rate, int(link->rate));
                Link added{int(i), link->channels, int(link->rate), start, uint64_t(frames), played, made, uint32_t(from), 0, 0};
                // The link's pages that mark a frame count, up to the next link (the last one's
                // stated bytes end before its last page).
                const KitVector<OggPages::Mark, kMemoryStreamDecode>& marks = m_Pages.Marks();
                const uint64_t to = i + 1 < links ? uint64_t(from + bytes) : uint64_t(m_Pages.Size());
                const uint32_t serial = uint32_t(ov_serialnumber(&m_File, int(i)));
                added.firstPoint = uint32_t(m_Points.size());
                for (auto mark = std::lower_bound(marks.begin(), marks.end(), added.from,
                                                  [](const OggPages::Mark& m, uint32_t at) { return m.at < at; });
                     mark != marks.end() && mark->at < to; ++mark)
                    if (mark->serial == serial)
                        m_Points.push_back(mark->at);
                added.points = uint32_t(m_Points.size()) - added.firstPoint;
                m_Links.push_back(added);
                played += made;
            }
            start += frames;
            from += bytes;
        }
        m_Format.frames = played;
        m_Format.dataBytes = source->Size();
        // Opening a seekable chain leaves the decoder at its last link.
        if (!m_Links.empty() && !PlaceAt(m_Links.front(), 0))
            return kErrFormat;
        m_Frame = 0;
        // Named once, when the file opens: reads and seeks pass the damage without a word.
        const OggPages::Damage& damage = m_Pages.Damaged();
        if (damage.Any() && GetKitSettings().warningCallback)
        {
            char text[256];
            snprintf(text, sizeof(text),
                     "Ogg Vorbis data of %u bytes is damaged (bytes outside whole pages: %u, repeated pages: %u, pages "
                     "out of order: %u); it plays on past the damage.",
                     source->Size(), damage.bytes, damage.repeated, damage.misplaced);
            GetKitSettings().warningCallback(text);
        }
        return kOK;
    }

    Result Read(float* destination, uint32_t frames, uint32_t* framesRead) override
    {
        *framesRead = 0;
        m_Jumps = 0;
        while (*framesRead < frames && m_Frame < m_Format.frames)
        {
            const Link* link = LinkAt(m_Frame);
            if (link == nullptr)
                break;
            const uint64_t left = link->played + link->frames - m_Frame;
            uint32_t want = frames - *framesRead;
            if (want > left)
                want = uint32_t(left);
            float* out = destination + size_t(*framesRead) * size_t(m_Format.channels);
            const int64_t got = Converted(*link) ? ReadConverted(*link, out, want) : ReadDirect(*link, out, want);
            if (got < 0)
            {
                // The link ends before its stated length (damage): the rest of it is passed over,
                // and the next link plays from its start.
                m_Frame = link->played + link->frames;
                m_Resampling = nullptr;
                m_Jumps = 0;
                continue;
            }
            *framesRead += uint32_t(got);
            m_Frame += uint64_t(got);
        }
        return kOK;
    }

    Result SeekFrame(uint64_t frame) override
    {
        m_Resampling = nullptr;
        if (frame >= m_Format.frames)
        {
            m_Frame = m_Format.frames;
            return kOK;
        }
        const Link* link = LinkAt(frame);
        if (link == nullptr)
            return kErrFileCouldNotSeek;
        const bool placed = Converted(*link) ? StartConverting(*link, frame - link->played) : PlaceAt(*link, frame - link->played);
        if (!placed)
            return kErrFileCouldNotSeek;
        m_Frame = frame;
        return kOK;
    }

private:
    struct Link
    {
        int index;
        int channels, rate;
        ogg_int64_t start;     // its first frame in the whole chain, at its own rate
        uint64_t sourceFrames; // at its own rate
        uint64_t played;       // its first frame in what the decoder gives
        uint64_t frames;       // at the first link's rate
        uint32_t from;         // its first byte
        uint32_t firstPoint, points; // its pages to start decoding from, in m_Points
    };
    // Nothing to read for now: try again. Nothing more to read at all: stop.
    static constexpr int64_t kAgain = 0, kStop = -1;

    static bool ValidLink(const vorbis_info* link)
    {
        return link->rate <= kMaxSoundRate && ValidShape(link->channels, int(link->rate));
    }
    bool Converted(const Link& link) const { return link.channels != m_Format.channels || link.rate != m_Format.rate; }

    const Link* LinkAt(uint64_t frame) const
    {
        for (const Link& link : m_Links)
            if (frame < link.played + link.frames)
                return &link;
        return nullptr;
    }

    // Places the decoder at a frame of a link (at its own rate). libvorbisfile's sample seek is not
    // used: its search can end holding a page that the reads after it overwrote, and hand libogg
    // that page, its header another page's bytes (libogg then moves a negative size), even with
    // only whole, valid pages. Its raw seek takes each page as it reads it: the decoder starts at
    // the latest of the link's pages from which decoding begins at or before the frame, found by
    // halves (that beginning grows with the page), and decodes on to the frame. The first of them,
    // the first page of the link's own stream (another stream's may come before it), begins at the
    // link's first frame.
    bool PlaceAt(const Link& link, uint64_t frame)
    {
        const ogg_int64_t target = link.start + ogg_int64_t(frame);
        const auto point = [&](uint32_t i) { return ogg_int64_t(link.points == 0 ? link.from : m_Points[link.firstPoint + i]); };
        uint32_t below = 0, above = link.points;
        while (frame > 0 && above - below > 1)
        {
            const uint32_t middle = below + (above - below) / 2;
            const ogg_int64_t begins = ov_raw_seek(&m_File, point(middle)) == 0 ? ov_pcm_tell(&m_File) : -1;
            if (begins >= link.start && begins <= target)
                below = middle;
            else
                above = middle;
        }
        if (ov_raw_seek(&m_File, point(below)) != 0)
            return false;
        int holes = 0;
        for (ogg_int64_t at = ov_pcm_tell(&m_File); at != target; at = ov_pcm_tell(&m_File))
        {
            if (at < link.start || at > target)
                return false;
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_File, &pcm, int(std::min<ogg_int64_t>(target - at, 4096)), &section);
            if (got == OV_HOLE && ++holes < 16)
                continue;
            if (got <= 0 || section != link.index)
                return false;
        }
        return true;
    }

    // A link of the first link's shape: its frames as they are.
    int64_t ReadDirect(const Link& link, float* out, uint32_t want)
    {
        // At its start the decoder may be elsewhere: in the link before, which ended early or
        // gave more than it states, or past a link left out.
        if (m_Frame == link.played && ov_pcm_tell(&m_File) != link.start && (++m_Jumps > 2 || !PlaceAt(link, 0)))
            return kStop;
        float** pcm = nullptr;
        int section = 0;
        long got = ov_read_float(&m_File, &pcm, want > 4096 ? 4096 : int(want), &section);
        // A page missing (damage): libogg goes on with the next one, so each hole passes a page.
        if (got == OV_HOLE)
            return kAgain;
        if (got <= 0)
            return kStop;
        if (section != link.index)
        {
            // The decoder is elsewhere (past a link that ended early, or after a seek): go on at
            // the current frame of the link it belongs to.
            if (++m_Jumps > 2 || !PlaceAt(link, m_Frame - link.played))
                return kStop;
            return kAgain;
        }
        for (long f = 0; f < got; ++f)
            for (int c = 0; c < m_Format.channels; ++c)
                *out++ = pcm[c][f];
        m_Jumps = 0;
        return got;
    }

    // A link of another shape: its frames converted, kept in the pending buffer until taken.
    int64_t ReadConverted(const Link& link, float* out, uint32_t want)
    {
        if (m_Resampling != &link && !StartConverting(link, m_Frame - link.played))
            return kStop;
        const size_t channels = size_t(m_Format.channels);
        if (m_PendingAt == m_Pending.size())
        {
            m_Pending.clear();
            m_PendingAt = 0;
            const int64_t refilled = Refill(link);
            if (refilled != 1)
                return refilled;
        }
        const size_t have = (m_Pending.size() - m_PendingAt) / channels;
        const size_t take = have < want ? have : want;
        memcpy(out, m_Pending.data() + m_PendingAt, take * channels * sizeof(float));
        m_PendingAt += take * channels;
        return int64_t(take);
    }

    // Places the decoder and a new resampler at a frame of a converted link.
    bool StartConverting(const Link& link, uint64_t offset)
    {
        m_Resampling = nullptr;
        m_Pending.clear();
        m_PendingAt = 0;
        uint64_t source = ScaleFrames(offset, link.rate, m_Format.rate);
        if (source > link.sourceFrames)
            source = link.sourceFrames;
        if (ov_pcm_tell(&m_File) != link.start + ogg_int64_t(source) && !PlaceAt(link, source))
            return false;
        swr_free(&m_Resampler);
        AVChannelLayout in = {};
        VorbisLayout(link.channels, &in, m_InIndex);
        if (swr_alloc_set_opts2(&m_Resampler, &m_OutLayout, AV_SAMPLE_FMT_FLTP, m_Format.rate, &in, AV_SAMPLE_FMT_FLTP,
                                link.rate, 0, nullptr) < 0)
            return false;
        // A mix down to fewer channels is scaled to stay within full scale.
        av_opt_set_double(m_Resampler, "rematrix_maxval", 1.0, 0);
        if ((in.order == AV_CHANNEL_ORDER_UNSPEC || m_OutLayout.order == AV_CHANNEL_ORDER_UNSPEC) && link.channels != m_Format.channels)
        {
            // Channels without a meaning: each output channel takes the input channel of its number.
            double matrix[kMaxSoundChannels * kMaxSoundChannels] = {};
            for (int c = 0; c < m_Format.channels && c < link.channels; ++c)
                matrix[c * link.channels + c] = 1.0;
            if (swr_set_matrix(m_Resampler, matrix, link.channels) < 0)
                return false;
        }
        if (swr_init(m_Resampler) < 0)
            return false;
        m_Resampling = &link;
        m_LinkSource = source;
        m_LinkMade = offset;
        m_Flushed = false;
        return true;
    }

    // Converts the next piece of the link into the pending buffer: 1 when it holds frames.
    int64_t Refill(const Link& link)
    {
        if (m_Flushed)
        {
            // The link gave less than it states (cut data): the rest of it is skipped.
            m_Frame = link.played + link.frames;
            m_Resampling = nullptr;
            return kAgain;
        }
        bool cutShort = false;
        if (m_LinkSource < link.sourceFrames)
        {
            // About 4096 frames out at a time, whatever the ratio of the rates.
            uint64_t piece = uint64_t(4096) * uint64_t(link.rate) / uint64_t(m_Format.rate);
            piece = std::clamp<uint64_t>(piece, 1, 4096);
            piece = std::min(piece, link.sourceFrames - m_LinkSource);
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_File, &pcm, int(piece), &section);
            if (got == OV_HOLE)
                return kAgain;
            if (got > 0 && section == link.index)
            {
                m_LinkSource += uint64_t(got);
                Convert(link, pcm, int(got));
                m_Jumps = 0;
                return m_Pending.empty() ? kAgain : 1;
            }
            // The decoder is elsewhere (in the link before, which gave more than it states): go
            // on at this link's frame; where that fails, the link ended early.
            if (got > 0 && ++m_Jumps <= 2 && PlaceAt(link, m_LinkSource))
                return kAgain;
            // The link ends before its stated length; what the resampler holds is the rest.
            m_LinkSource = link.sourceFrames;
            cutShort = true;
        }
        Convert(link, nullptr, 0);
        m_Flushed = true;
        // Whole data rounds to its stated length: a frame or two short are filled with silence.
        if (!cutShort && m_LinkMade < link.frames)
        {
            const size_t missing = size_t(link.frames - m_LinkMade);
            m_Pending.resize(m_Pending.size() + missing * size_t(m_Format.channels), 0.0f);
            m_LinkMade = link.frames;
        }
        return m_Pending.empty() ? kAgain : 1;
    }

    // Runs frames of the link (none: the resampler's rest) through the resampler into the pending
    // buffer, interleaved in the first link's order; nothing past the link's stated length.
    void Convert(const Link& link, float** pcm, int count)
    {
        const uint8_t* in[kMaxSoundChannels] = {};
        if (pcm)
            for (int c = 0; c < link.channels; ++c)
                in[m_InIndex[c]] = reinterpret_cast<const uint8_t*>(pcm[c]);
        const int channels = m_Format.channels;
        for (int round = 0; round < 4; ++round)
        {
            const int room = swr_get_out_samples(m_Resampler, count);
            if (room <= 0)
                return;
            m_Planes.resize(size_t(room) * size_t(channels));
            uint8_t* out[kMaxSoundChannels] = {};
            for (int c = 0; c < channels; ++c)
                out[c] = reinterpret_cast<uint8_t*>(m_Planes.data() + size_t(c) * size_t(room));
            const int made = swr_convert(m_Resampler, out, room, pcm ? in : nullptr, count);
            if (made <= 0)
                return;
            const uint64_t keep = std::min<uint64_t>(uint64_t(made), link.frames - m_LinkMade);
            const size_t at = m_Pending.size();
            m_Pending.resize(at + size_t(keep) * size_t(channels));
            float* to = m_Pending.data() + at;
            for (uint64_t f = 0; f < keep; ++f)
                for (int c = 0; c < channels; ++c)
                    *to++ = m_Planes[size_t(m_OutIndex[c]) * size_t(room) + size_t(f)];
            m_LinkMade += keep;
            // Input is taken whole at once; only the rest at the end may need more rounds.
            if (pcm)
                return;
        }
    }

    OggPages m_Pages;
    OggVorbis_File m_File = {};
    bool m_Open = false;
    KitVector<Link, kMemoryStreamDecode> m_Links;
    KitVector<uint32_t, kMemoryStreamDecode> m_Points; // where the links' pages to start decoding from begin
    uint64_t m_Frame = 0;
    int m_Jumps = 0;

    AVChannelLayout m_OutLayout = {};
    int m_OutIndex[kMaxSoundChannels] = {};
    int m_InIndex[kMaxSoundChannels] = {};
    SwrContext* m_Resampler = nullptr;
    const Link* m_Resampling = nullptr; // the link the resampler is set up for
    uint64_t m_LinkSource = 0;          // that link's frames read, at its rate
    uint64_t m_LinkMade = 0;            // that link's frames made, at the first link's rate
    bool m_Flushed = false;             // the resampler has given its rest for that link
    KitVector<float, kMemoryStreamDecode> m_Pending; // interleaved, taken from m_PendingAt
    size_t m_PendingAt = 0;
    KitVector<float, kMemoryStreamDecode> m_Planes;
};

// Samples from the user's read callback, in the format the user gave.
class UserDecoder : public Decoder
{
public:
    explicit UserDecoder(const DecoderRequest& request) : m_Request(request) {}

    Result Setup()
    {
        const int bytes = BytesPerSample(m_Request.format);
        if (bytes == 0 || !ValidShape(m_Request.channels, m_Request.rate) || m_Request.pcmRead == nullptr)
            return kErrInvalidParam;
        m_Format.type = kSoundTypeUser;
        m_Format.format = m_Request.format;
        m_Format.channels = m_Request.channels;
        m_Format.rate = m_Request.rate;
        m_FrameBytes = uint32_t(bytes * m_Request.channels);
        m_Format.frames = m_Request.userLength / m_FrameBytes;
        m_Format.dataBytes = m_Request.userLength;
        return kOK;
    }

    Result Read(float* destination, uint32_t frames, uint32_t* framesRead) override
    {
        *framesRead = 0;
        uint8_t chunk[4096];
        const uint32_t framesPerChunk = sizeof(chunk) / m_FrameBytes;
        while (frames > 0 && m_Frame < m_Format.frames)
        {
            uint64_t want = frames < framesPerChunk ? frames : framesPerChunk;
            if (want > m_Format.frames - m_Frame)
                want = m_Format.frames - m_Frame;
            memset(chunk, 0, sizeof(chunk));
            Result result = m_Request.pcmRead(m_Request.sound, chunk, uint32_t(want) * m_FrameBytes);
            if (result != kOK)
                return *framesRead > 0 ? kOK : result;
            ConvertToFloat(chunk, m_Format.format, uint32_t(want) * uint32_t(m_Format.channels),
                           destination + size_t(*framesRead) * size_t(m_Format.channels));
            *framesRead += uint32_t(want);
            m_Frame += want;
            frames -= uint32_t(want);
        }
        return kOK;
    }

    Result SeekFrame(uint64_t frame) override
    {
        if (frame > m_Format.frames)
            frame = m_Format.frames;
        m_Frame = frame;
        if (m_Request.pcmSetPosition)
            return m_Request.pcmSetPosition(m_Request.sound, 0, uint32_t(frame), kTimeUnitPCM);
        return kOK;
    }

private:
    DecoderRequest m_Request;
    uint32_t m_FrameBytes = 1;
    uint64_t m_Frame = 0;
};

bool StartsWith(ByteSource* source, const char* tag)
{
    uint8_t bytes[4];
    if (source->Seek(0) != kOK || ReadExact(source, bytes, 4) != kOK)
        return false;
    return memcmp(bytes, tag, 4) == 0;
}

Result OpenOgg(ByteSource* source, Decoder** decoder)
{
    OggDecoder* ogg = KitNew<OggDecoder>(kMemoryStreamDecode);
    if (ogg == nullptr)
        return kErrMemory;
    Result result = ogg->Open(source);
    if (result != kOK)
    {
        KitDelete(ogg, kMemoryStreamDecode);
        return result;
    }
    *decoder = ogg;
    return kOK;
}
} // namespace

Result OpenDecoder(ByteSource* source, const DecoderRequest& request, Decoder** decoder)
{
    *decoder = nullptr;
    if (request.mode & kModeOpenUser)
    {
        UserDecoder* user = KitNew<UserDecoder>(kMemoryStreamDecode, request);
        if (user == nullptr)
            return kErrMemory;
        Result result = user->Setup();
        if (result != kOK)
        {
            KitDelete(user, kMemoryStreamDecode);
            return result;
        }
        *decoder = user;
        return kOK;
    }
    if (source == nullptr)
        return kErrInvalidParam;
    if ((request.mode & kModeOpenRaw) || request.suggestedType == kSoundTypeRaw)
    {
        PCMDecoder* raw = KitNew<PCMDecoder>(kMemoryStreamDecode, source, 0u);
        if (raw == nullptr)
            return kErrMemory;
        Result result = raw->Setup(kSoundTypeRaw, request.format, request.channels, request.rate, source->Size());
        if (result != kOK)
        {
            KitDelete(raw, kMemoryStreamDecode);
            return result;
        }
        *decoder = raw;
        return kOK;
    }
    switch (request.suggestedType)
    {
    case kSoundTypeWAV: return OpenWAV(source, decoder);
    case kSoundTypeOggVorbis: return OpenOgg(source, decoder);
    case kSoundTypeUnknown:
    case kSoundTypeContainer:
        if (StartsWith(source, "RIFF"))
            return OpenWAV(source, decoder);
        if (StartsWith(source, "OggS"))
            return OpenOgg(source, decoder);
        return kErrFormat;
    default:
        // MPEG audio and tracker modules have no reader here.
        return kErrFormat;
    }
}

void DeleteDecoder(Decoder* decoder)
{
    KitDelete(decoder, kMemoryStreamDecode);
}

} // namespace AudioKit
