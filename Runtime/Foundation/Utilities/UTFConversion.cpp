#include "Runtime/Foundation/Utilities/UTFConversion.h"

#include <cstring>

namespace
{
constexpr uint32_t kReplacementChar = 0xFFFD;
constexpr uint32_t kMaxBMP = 0xFFFF;
constexpr uint32_t kMaxUTF16 = 0x10FFFF;
constexpr uint32_t kSurrogateHighStart = 0xD800;
constexpr uint32_t kSurrogateHighEnd = 0xDBFF;
constexpr uint32_t kSurrogateLowStart = 0xDC00;
constexpr uint32_t kSurrogateLowEnd = 0xDFFF;
constexpr uint32_t kHalfBase = 0x10000;
constexpr uint32_t kHalfMask = 0x3FF;

// Trailing bytes after a lead byte: 0 for 00-BF, 1 for C0-DF, 2 for E0-EF, 3 for F0-F7, 4 and 5
// above (never legal).
constexpr uint8_t TrailingBytes(uint8_t lead)
{
    return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
}

// What the decoded sum of a sequence holds beyond its code point: the lead and continuation tags.
constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                          0x03C82080u, 0xFA082080u, 0x82082080u};

// The first byte that starts a sequence of 1 to 4 bytes, by length.
constexpr uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool IsLegalUTF8(const uint8_t* source, int length)
{
    const uint8_t* p = source + length;
    uint8_t a;
    switch (length)
    {
        default: return false;
        case 4:
            if ((a = *--p) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 3:
            if ((a = *--p) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 2:
            // Every continuation byte lies in 80-BF, also after ED and F4, whose own tests below
            // bound the byte from above only.
            if ((a = *--p) < 0x80 || a > 0xBF)
                return false;
            // The second byte also rules out overlong forms, surrogates and values past U+10FFFF.
            switch (*source)
            {
                case 0xE0:
                    if (a < 0xA0)
                        return false;
                    break;
                case 0xED:
                    if (a > 0x9F)
                        return false;
                    break;
                case 0xF0:
                    if (a < 0x90)
                        return false;
                    break;
                case 0xF4:
                    if (a > 0x8F)
                        return false;
                    break;
                default:
                    break;
            }
            [[fallthrough]];
        case 1:
            if (*source >= 0x80 && *source < 0xC2)
                return false;
    }
    return *source <= 0xF4;
}

inline bool AllAscii8(const uint8_t* p)
{
    uint64_t word;
    memcpy(&word, p, 8);
    return (word & 0x8080808080808080ull) == 0;
}
} // namespace

UTFConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                       uint16_t* targetEnd)
{
    UTFConversionResult result = UTFConversionResult::Ok;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        // Runs of ASCII, eight bytes at a time: most text is mostly ASCII.
        while (sourceEnd - source >= 8 && targetEnd - target >= 8 && AllAscii8(source))
        {
            for (int i = 0; i < 8; ++i)
                target[i] = source[i];
            source += 8;
            target += 8;
        }
        if (source >= sourceEnd)
            break;
        const uint8_t lead = *source;
        if (lead < 0x80)
        {
            if (target >= targetEnd)
            {
                result = UTFConversionResult::TargetExhausted;
                break;
            }
            *target++ = lead;
            ++source;
            continue;
        }
        const int extra = TrailingBytes(lead);
        if (extra >= sourceEnd - source)
        {
            result = UTFConversionResult::SourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extra + 1))
        {
            result = UTFConversionResult::SourceIllegal;
            break;
        }
        // 6 bits per byte; the tags come off with the offset of the length.
        uint32_t ch = 0;
        for (int i = 0; i < extra; ++i)
        {
            ch += source[i];
            ch <<= 6;
        }
        ch += source[extra];
        ch -= kOffsetsFromUTF8[extra];
        if (target >= targetEnd)
        {
            result = UTFConversionResult::TargetExhausted;
            break;
        }
        if (ch <= kMaxBMP)
        {
            *target++ = (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) ? uint16_t(kReplacementChar) : uint16_t(ch);
        }
        else if (ch > kMaxUTF16)
        {
            *target++ = uint16_t(kReplacementChar);
        }
        else
        {
            if (target + 1 >= targetEnd)
            {
                result = UTFConversionResult::TargetExhausted;
                break;
            }
            ch -= kHalfBase;
            *target++ = uint16_t((ch >> 10) + kSurrogateHighStart);
            *target++ = uint16_t((ch & kHalfMask) + kSurrogateLowStart);
        }
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UTFConversionResult ConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                       uint8_t* targetEnd)
{
    UTFConversionResult result = UTFConversionResult::Ok;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const uint16_t* start = source;
        uint32_t ch = *source++;
        if (ch < 0x80)
        {
            if (target >= targetEnd)
            {
                source = start;
                result = UTFConversionResult::TargetExhausted;
                break;
            }
            *target++ = uint8_t(ch);
            continue;
        }
        // A high surrogate joins a following low one; any other surrogate, a high one at the very
        // end among them, is written as its own value.
        if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd && source < sourceEnd)
        {
            const uint32_t low = *source;
            if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd)
            {
                ch = ((ch - kSurrogateHighStart) << 10) + (low - kSurrogateLowStart) + kHalfBase;
                ++source;
            }
        }
        const int bytes = ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes)
        {
            source = start;
            result = UTFConversionResult::TargetExhausted;
            break;
        }
        target += bytes;
        switch (bytes)
        {
            case 4: *--target = uint8_t((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 3: *--target = uint8_t((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 2: *--target = uint8_t((ch | 0x80) & 0xBF); ch >>= 6;
        }
        *--target = uint8_t(ch | kFirstByteMark[bytes]);
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

namespace
{
// Widens N ASCII bytes through locals: with no aliasing between source and destination the copy
// becomes a few vector moves, and its stores are whole blocks for a following copy to load.
template<size_t N>
inline void WidenAscii(const uint8_t* from, uint16_t* to)
{
    uint8_t bytes[N];
    memcpy(bytes, from, N);
    uint16_t units[N];
    for (size_t i = 0; i < N; ++i)
        units[i] = bytes[i];
    memcpy(to, units, sizeof(units));
}
} // namespace

bool Utf8ToUtf16(const char* source, size_t length, uint16_t* destination, size_t& count)
{
    count = 0;
    if (length == 0)
        return true;
    const uint8_t* from = reinterpret_cast<const uint8_t*>(source);
    const uint8_t* end = from + length;
    uint16_t* to = destination;
    // Most texts are ASCII: their run converts without the general decoder's per-character checks,
    // 16 bytes at a time while no byte has its top bit.
    while (end - from >= 16)
    {
        uint64_t halves[2];
        memcpy(halves, from, 16);
        if ((halves[0] | halves[1]) & 0x8080808080808080ull)
            break;
        WidenAscii<16>(from, to);
        from += 16;
        to += 16;
    }
    // A text shorter than 16 bytes (names, keys), or what a long one leaves, still takes a block
    // of eight: byte by byte would cost it more than the general decoder's own blocks of eight.
    if (end - from >= 8 && AllAscii8(from))
    {
        WidenAscii<8>(from, to);
        from += 8;
        to += 8;
    }
    while (from != end && *from < 0x80)
        *to++ = *from++;
    if (from != end)
    {
        // The decoder moves copies, so from and to stay in registers above.
        const uint8_t* rest = from;
        uint16_t* out = to;
        if (ConvertUTF8toUTF16(&rest, end, &out, destination + length) == UTFConversionResult::SourceIllegal)
            return false;
        to = out;
    }
    count = size_t(to - destination);
    return true;
}

bool Utf16ToUtf8(const uint16_t* source, size_t length, char* destination, size_t& count)
{
    count = 0;
    if (length == 0)
        return true;
    const uint16_t* from = source;
    const uint16_t* end = source + length;
    uint8_t* to = reinterpret_cast<uint8_t*>(destination);
    uint8_t* const limit = to + length * 4;
    while (end - from >= 8)
    {
        uint64_t halves[2];
        memcpy(halves, from, 16);
        if ((halves[0] | halves[1]) & 0xFF80FF80FF80FF80ull)
            break;
        for (int i = 0; i < 8; ++i)
            to[i] = uint8_t(from[i]);
        from += 8;
        to += 8;
    }
    while (from != end && *from < 0x80)
        *to++ = uint8_t(*from++);
    if (from != end && ConvertUTF16toUTF8(&from, end, &to, limit) == UTFConversionResult::SourceIllegal)
        return false;
    count = size_t(to - reinterpret_cast<uint8_t*>(destination));
    return true;
}
