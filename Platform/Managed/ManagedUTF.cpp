// Managed runtime: UTF-8 and UTF-16 conversion of string data.
#include "Platform/Managed/ManagedUTF.h"

namespace
{
constexpr char16_t kReplacement = 0xFFFD;

// Counts a unit whether or not it is stored, so a counting pass with a null out and the writing
// pass take the same path and agree on the size.
void Put(char16_t* out, size_t& count, char16_t unit)
{
    if (out)
        out[count] = unit;
    ++count;
}
}

size_t ManagedUTF8ToUTF16(const char* utf8, size_t byteCount, char16_t* out)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8);
    size_t count = 0;
    size_t i = 0;
    while (i < byteCount)
    {
        unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            Put(out, count, lead);
            ++i;
            continue;
        }
        int length;
        uint32_t codePoint;
        uint32_t minimum;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms, and leads above
        // 0xF4 would pass U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, codePoint = lead & 0x1F, minimum = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, codePoint = lead & 0x0F, minimum = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, codePoint = lead & 0x07, minimum = 0x10000;
        else
        {
            Put(out, count, kReplacement);
            ++i;
            continue;
        }
        int taken = 1;
        // Stops before the first byte that is not a continuation, so that byte is decoded afresh:
        // E2 82 41 gives one U+FFFD and then "A".
        while (taken < length && i + taken < byteCount && (bytes[i + taken] & 0xC0) == 0x80)
            codePoint = (codePoint << 6) | (bytes[i + taken++] & 0x3F);
        if (taken < length || codePoint < minimum || codePoint > 0x10FFFF)
        {
            // The maximal bad prefix is replaced once; decoding resumes at the byte after it.
            Put(out, count, kReplacement);
            i += taken;
            continue;
        }
        i += length;
        if (codePoint >= 0x10000)
        {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits
            // 0x200 give DE00.
            codePoint -= 0x10000;
            Put(out, count, static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            Put(out, count, static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        }
        else
            Put(out, count, static_cast<char16_t>(codePoint));
    }
    return count;
}

int64_t ManagedUTF16ToUTF8(const char16_t* units, size_t count, char* out)
{
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
    int64_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t codePoint = units[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
        {
            // Units before this one have already been written to out by now, so after -1 its
            // contents are a partial text.
            if (i + 1 >= count)
                return -1;
            uint32_t low = units[i + 1];
            // Without a low surrogate after it, the high one keeps its own value and takes the
            // three-byte branch, while the next unit gets its own turn in the loop.
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i keeps
                // the low half from being encoded again.
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (codePoint < 0x80)
            bytes[written++] = static_cast<unsigned char>(codePoint);
        else if (codePoint < 0x800)
        {
            bytes[written++] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
            bytes[written++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
            bytes[written++] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
            bytes[written++] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[written++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        }
        else
        {
            bytes[written++] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
            bytes[written++] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
            bytes[written++] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[written++] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        }
    }
    return written;
}
