// Fuzz target of the UTF-8 and UTF-16 conversions: the input is read as UTF-8 text and, a second
// time, as UTF-16 units. Checks: counts stay within the promised room, a refused text reports
// count 0, well-formed UTF-8 comes back byte for byte, and encoded units decode to themselves
// unless they hold a lone surrogate.
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/UTFConversion.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
bool HasLoneSurrogate(const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (units[i] >= 0xD800 && units[i] <= 0xDFFF)
            return true;
    }
    return false;
}

// Encodes units and checks the trip back.
void CheckUnits(const uint16_t* units, size_t count)
{
    // Exact room, so a write past the promise is caught.
    std::vector<char> bytes(count * 4);
    size_t written = 1;
    VELTO_FUZZ_CHECK(Utf16ToUtf8(units, count, bytes.data(), written), "the lenient encoder refused units");
    VELTO_FUZZ_CHECK(written <= count * 3, "more than three bytes per unit");
    std::vector<uint16_t> back(written);
    size_t backCount = 1;
    const bool ok = Utf8ToUtf16(bytes.data(), written, back.data(), backCount);
    if (HasLoneSurrogate(units, count))
    {
        VELTO_FUZZ_CHECK(!ok && backCount == 0, "an encoded lone surrogate was accepted");
        return;
    }
    VELTO_FUZZ_CHECK(ok && backCount == count && (count == 0 || std::memcmp(back.data(), units, count * 2) == 0),
                     "units did not come back");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<uint16_t> units(size);
    size_t count = 1;
    const bool ok = Utf8ToUtf16(text, size, units.data(), count);
    VELTO_FUZZ_CHECK(count <= size, "more units than bytes");
    if (!ok)
        VELTO_FUZZ_CHECK(count == 0, "a refused text reports units");
    else
    {
        // Decoded text never holds a lone surrogate; re-encoding gives the input back up to where
        // a truncated last sequence stopped the decoder.
        VELTO_FUZZ_CHECK(!HasLoneSurrogate(units.data(), count), "decoding made a lone surrogate");
        std::vector<char> bytes(count * 4);
        size_t written = 0;
        Utf16ToUtf8(units.data(), count, bytes.data(), written);
        VELTO_FUZZ_CHECK(written <= size && size - written <= 5, "well-formed text lost more than its last sequence");
        VELTO_FUZZ_CHECK(written == 0 || std::memcmp(bytes.data(), text, written) == 0,
                         "well-formed text did not come back");
        CheckUnits(units.data(), count);
    }

    std::vector<uint16_t> raw(size / 2);
    if (!raw.empty())
        std::memcpy(raw.data(), data, raw.size() * 2);
    CheckUnits(raw.data(), raw.size());
    return 0;
}
