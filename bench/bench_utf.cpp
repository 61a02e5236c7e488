// 64 MiB of mixed valid text (ASCII with two-, three- and four-byte sequences) converted UTF-8 ->
// UTF-16 and back by the engine's conversions, beside glibc's iconv on the same text.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"

#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/UTFConversion.h"

namespace
{
const size_t kBenchBytes = 64u << 20;

// The text is built on the first call and kept for the program's life. The benchmark takes the
// reference before the paired runs, so generating the words is no part of either side's work.
const std::string& BenchText()
{
    static std::string text = [] {
        // Words of each length class, picked pseudo-randomly; mostly ASCII, as texts are.
        const char* const words[] = {"golf ", "the ball ", "hole in one ", "caf\xC3\xA9 ", "ni\xC3\xB1o ",
                                     "\xE2\x82\xAC" "5 ", "\xE6\x97\xA5\xE6\x9C\xAC ", "\xF0\x9F\x8F\x8C ",
                                     "par 3 ", "\xD0\xBF\xD1\x80\xD0\xB8 ", "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89 "};
        std::string t;
        t.reserve(kBenchBytes + 64);
        uint32_t state = 7;
        // The longest word is 12 bytes, so a word added below this limit cannot pass kBenchBytes.
        // Spaces fill the rest, which makes the text exactly 64 MiB without cutting a multi-byte
        // sequence.
        while (t.size() < kBenchBytes - 32)
        {
            // The state wraps modulo 2^32, and the pick uses its upper half because the low bits
            // of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            t += words[(state >> 16) % (sizeof(words) / sizeof(words[0]))];
        }
        while (t.size() < kBenchBytes)
            t += ' ';
        return t;
    }();
    return text;
}

// The conversions write through raw pointers, so both vectors must be sized beforehand. The counts
// tell how much of each was filled.
struct Buffers
{
    std::vector<uint16_t> units;
    std::vector<char> bytes;
    size_t unitCount = 0;
    size_t byteCount = 0;
};

void EngineRoundTrip(const std::string& text, Buffers& b)
{
    Utf8ToUtf16(text.data(), text.size(), b.units.data(), b.unitCount);
    Utf16ToUtf8(b.units.data(), b.unitCount, b.bytes.data(), b.byteCount);
}

void IconvRoundTrip(const std::string& text, Buffers& b, iconv_t toUtf16, iconv_t toUtf8)
{
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = reinterpret_cast<char*>(b.units.data());
    size_t outLeft = b.units.size() * 2;
    iconv(toUtf16, &in, &inLeft, &out, &outLeft);
    // iconv lowers outLeft by the bytes it wrote, so the difference from the capacity, halved, is
    // the count of 16-bit units.
    b.unitCount = (b.units.size() * 2 - outLeft) / 2;
    in = reinterpret_cast<char*>(b.units.data());
    inLeft = b.unitCount * 2;
    out = b.bytes.data();
    outLeft = b.bytes.size();
    iconv(toUtf8, &in, &inLeft, &out, &outLeft);
    b.byteCount = b.bytes.size() - outLeft;
}
} // namespace

static void BM_UtfRoundTripPairedWithIconv(benchmark::State& state)
{
    const std::string& text = BenchText();
    Buffers engine, peer;
    for (Buffers* b : {&engine, &peer})
    {
        // One unit per UTF-8 byte is enough: sequences of one to three bytes become one unit and
        // four bytes become two.
        b->units.resize(text.size());
        b->bytes.resize(text.size() * 4);
    }
    // The byte order is named because plain "UTF-16" makes glibc put a byte order mark first, and
    // the units would no longer match the engine's.
    iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
    iconv_t toUtf8 = iconv_open("UTF-8", "UTF-16LE");
    RunPaired(
        state, "vs_iconv", [&] { EngineRoundTrip(text, engine); },
        [&] { IconvRoundTrip(text, peer, toUtf16, toUtf8); });
    iconv_close(toUtf16);
    iconv_close(toUtf8);
    if (engine.unitCount != peer.unitCount || memcmp(engine.units.data(), peer.units.data(), engine.unitCount * 2) != 0 ||
        engine.byteCount != text.size() || memcmp(engine.bytes.data(), text.data(), text.size()) != 0 ||
        peer.byteCount != text.size())
        state.SkipWithError("the conversions disagree");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBenchBytes));
}
BENCHMARK(BM_UtfRoundTripPairedWithIconv)->UseManualTime()->Unit(benchmark::kMillisecond);
