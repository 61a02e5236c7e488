// Fuzz target of the UTF conversions of managed strings: the input is UTF-8 text as scripts and
// files hand it over, and, after the first byte's low bit is set, also UTF-16 units.
#include <vector>

#include "Platform/Managed/ManagedUTF.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
// Well-formed UTF-8 without encoded surrogates: the only text that must come back byte for byte.
bool IsStrictUTF8(const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const uint8_t lead = bytes[i];
        size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > size)
            return false;
        uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        const uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::vector<char16_t> Decode(const char* bytes, size_t size)
{
    const size_t count = ManagedUTF8ToUTF16(bytes, size, nullptr);
    VELTO_FUZZ_CHECK(count <= size, "more UTF-16 units than UTF-8 bytes");
    // Exact size, so a decode that writes more than it counted is caught.
    std::vector<char16_t> units(count);
    VELTO_FUZZ_CHECK(ManagedUTF8ToUTF16(bytes, size, units.data()) == count, "counting and decoding differ");
    return units;
}

// Encodes and decodes again: the units come back whenever the encoding succeeds.
void CheckRoundTrip(const std::vector<char16_t>& units, const uint8_t* original, size_t originalSize)
{
    std::vector<char> bytes(units.size() * 4);
    const int64_t written = ManagedUTF16ToUTF8(units.data(), units.size(), bytes.data());
    if (written < 0)
    {
        VELTO_FUZZ_CHECK(!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF,
                         "encoding failed without a high surrogate at the end");
        return;
    }
    VELTO_FUZZ_CHECK(uint64_t(written) <= bytes.size(), "encoding wrote past its room");
    VELTO_FUZZ_CHECK(Decode(bytes.data(), size_t(written)) == units, "decoding the encoding changed the text");
    if (original && originalSize > 0 && IsStrictUTF8(original, originalSize))
        VELTO_FUZZ_CHECK(size_t(written) == originalSize && std::memcmp(bytes.data(), original, originalSize) == 0,
                         "well-formed text did not come back byte for byte");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Guarded on the end: a decode that reads past the last byte faults.
    GuardedBuffer text(data, size, GuardedBuffer::kGuardEnd);
    const char* bytes = reinterpret_cast<const char*>(text.Data());
    CheckRoundTrip(Decode(bytes, size), text.Data(), size);

    if (size > 0 && (data[0] & 1))
    {
        std::vector<char16_t> units((size - 1) / 2);
        if (!units.empty())
            std::memcpy(units.data(), data + 1, units.size() * 2);
        CheckRoundTrip(units, nullptr, 0);
    }
    return 0;
}
