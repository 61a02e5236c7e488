#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioDecoders.h"
#include "Runtime/Foundation/Utilities/Crc.h"

using namespace AudioKit;

namespace
{
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadSound(const char* name)
{
    return ReadFile(std::string(VELTO_TEST_SOUNDS) + "/" + name);
}

// Files that once failed, kept as they came.
std::vector<uint8_t> ReadKept(const char* name)
{
    return ReadFile(std::string(VELTO_AUDIOKIT_TEST_DATA) + "/" + name);
}

// The bytes of an Ogg file from one page's start to another's ([from, to) in pages).
std::vector<uint8_t> Pages(const std::vector<uint8_t>& file, size_t from, size_t to)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at + 27 <= file.size();)
    {
        starts.push_back(at);
        const size_t segments = file[at + 26];
        size_t body = 0;
        for (size_t s = 0; s < segments && at + 27 + s < file.size(); ++s)
            body += file[at + 27 + s];
        at += 27 + segments + body;
    }
    starts.push_back(file.size());
    return std::vector<uint8_t>(file.begin() + long(starts[std::min(from, starts.size() - 1)]),
                                file.begin() + long(starts[std::min(to, starts.size() - 1)]));
}

// A page with its checksum set (the engine CRC's table, updated most significant bit first as
// Ogg does).
std::vector<uint8_t> WithChecksum(std::vector<uint8_t> page)
{
    for (size_t b = 22; b < 26; ++b)
        page[b] = 0;
    uint32_t crc = 0;
    for (uint8_t byte : page)
        crc = (crc << 8) ^ GetCrcTable()[(crc >> 24) ^ byte];
    for (int b = 0; b < 4; ++b)
        page[22 + size_t(b)] = uint8_t(crc >> (8 * b));
    return page;
}

// A page of one packet.
std::vector<uint8_t> OggPage(uint32_t serial, uint32_t sequence, uint8_t flags, const std::vector<uint8_t>& packet)
{
    std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, flags, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t field : {serial, sequence, 0u})
        for (int b = 0; b < 4; ++b)
            page.push_back(uint8_t(field >> (8 * b)));
    const size_t segments = packet.size() / 255 + 1;
    page.push_back(uint8_t(segments));
    for (size_t s = 0; s < segments; ++s)
        page.push_back(uint8_t(s + 1 < segments ? 255 : packet.size() % 255));
    page.insert(page.end(), packet.begin(), packet.end());
    return WithChecksum(page);
}

// The kit's warnings given while in scope.
struct KitWarnings
{
    KitWarnings() : saved(GetKitSettings().warningCallback)
    {
        Lines().clear();
        GetKitSettings().warningCallback = [](const char* text) { Lines().push_back(text); };
    }
    ~KitWarnings() { GetKitSettings().warningCallback = saved; }
    KitWarnings(const KitWarnings&) = delete;
    KitWarnings& operator=(const KitWarnings&) = delete;
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void (*saved)(const char*);
};

struct Decoded
{
    int channels = 0;
    uint64_t stated = 0;
    std::vector<float> samples;
};

// An Ogg reader over bytes, which must outlive it; closed with it.
struct OggReader
{
    explicit OggReader(const std::vector<uint8_t>& bytes) : source(bytes.data(), uint32_t(bytes.size()))
    {
        DecoderRequest request;
        request.suggestedType = kSoundTypeOggVorbis;
        opened = OpenDecoder(&source, request, &decoder);
    }
    ~OggReader() { DeleteDecoder(decoder); }
    OggReader(const OggReader&) = delete;
    OggReader& operator=(const OggReader&) = delete;

    MemoryByteSource source;
    Decoder* decoder = nullptr;
    Result opened;
};

// Every frame the decoder gives from where it is.
std::vector<float> ReadToEnd(Decoder* decoder)
{
    const size_t channels = size_t(decoder->GetFormat().channels);
    std::vector<float> samples, chunk(1000 * channels);
    uint32_t got = 0;
    do
    {
        if (decoder->Read(chunk.data(), 1000, &got) != kOK)
        {
            ADD_FAILURE() << "a read failed";
            break;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + long(size_t(got) * channels));
    } while (got > 0);
    return samples;
}

// Every frame the decoder gives from the frame it is asked to start at.
Decoded Decode(const std::vector<uint8_t>& bytes, uint64_t from = 0)
{
    Decoded out;
    OggReader reader(bytes);
    if (reader.opened != kOK)
        return out;
    out.channels = reader.decoder->GetFormat().channels;
    out.stated = reader.decoder->GetFormat().frames;
    if (from > 0)
    {
        EXPECT_EQ(kOK, reader.decoder->SeekFrame(from));
    }
    out.samples = ReadToEnd(reader.decoder);
    return out;
}

std::vector<uint8_t> Chain(std::initializer_list<const std::vector<uint8_t>*> links)
{
    std::vector<uint8_t> chained;
    for (const std::vector<uint8_t>* link : links)
        chained.insert(chained.end(), link->begin(), link->end());
    return chained;
}

std::vector<float> Joined(std::initializer_list<const Decoded*> parts)
{
    std::vector<float> joined;
    for (const Decoded* part : parts)
        joined.insert(joined.end(), part->samples.begin(), part->samples.end());
    return joined;
}

void ExpectSameSamples(const std::vector<float>& expected, const std::vector<float>& seen)
{
    ASSERT_EQ(expected.size(), seen.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(expected[i], seen[i], 1e-6f) << "sample " << i;
}

// A link in another channel count: mono spread to both sides at equal power, stereo mixed down
// to half of each side.
std::vector<float> Rechanneled(const Decoded& link, int channels)
{
    std::vector<float> out;
    if (link.channels == 1 && channels == 2)
        for (float v : link.samples)
        {
            out.push_back(v * float(M_SQRT1_2));
            out.push_back(v * float(M_SQRT1_2));
        }
    else if (link.channels == 2 && channels == 1)
        for (size_t i = 0; i + 1 < link.samples.size(); i += 2)
            out.push_back(0.5f * (link.samples[i] + link.samples[i + 1]));
    return out;
}

double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

size_t SignChanges(const std::vector<float>& x, size_t from, size_t to)
{
    size_t changes = 0;
    for (size_t i = from + 1; i < to; ++i)
        changes += (x[i - 1] < 0) != (x[i] < 0);
    return changes;
}
}  // namespace

TEST(OggDecoderTest, AChainedFilePlaysEveryLinkInItsFirstLinksShape)
{
    const std::vector<uint8_t> a = ReadSound("link440_44k_2ch.ogg"), b = ReadSound("link660_44k_2ch.ogg"),
                               mono = ReadSound("link440_44k_1ch.ogg");
    ASSERT_FALSE(a.empty() || b.empty() || mono.empty());
    const Decoded aAlone = Decode(a), bAlone = Decode(b), monoAlone = Decode(mono);
    ASSERT_EQ(2, aAlone.channels);
    ASSERT_GT(aAlone.stated, 3000u);
    EXPECT_EQ(aAlone.stated * 2, aAlone.samples.size());
    const Decoded monoAsStereo{2, monoAlone.stated, Rechanneled(monoAlone, 2)}, aAsMono{1, aAlone.stated, Rechanneled(aAlone, 1)};

    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        int channels;
        std::vector<float> expected;
    } cases[] = {
        { "two stereo links", Chain({ &a, &b }), 2, Joined({ &aAlone, &bAlone }) },
        { "stereo then mono", Chain({ &a, &mono }), 2, Joined({ &aAlone, &monoAsStereo }) },
        { "mono then stereo", Chain({ &mono, &a }), 1, Joined({ &monoAlone, &aAsMono }) },
        { "stereo, mono, stereo", Chain({ &a, &mono, &b }), 2, Joined({ &aAlone, &monoAsStereo, &bAlone }) },
        // The same stream twice, under one serial number.
        { "stereo, mono, the first stereo again", Chain({ &a, &mono, &a }), 2, Joined({ &aAlone, &monoAsStereo, &aAlone }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitWarnings warnings;
        const Decoded chained = Decode(c.file);
        EXPECT_EQ(c.channels, chained.channels);
        EXPECT_EQ(c.expected.size(), chained.stated * uint64_t(c.channels)) << "the frames it states";
        ExpectSameSamples(c.expected, chained.samples);
        EXPECT_TRUE(warnings.Lines().empty()) << "no damage named: " << warnings.Lines().front();
    }

    // A seek counts along every link: into the second stereo link past the mono one.
    const uint64_t into = aAlone.stated + monoAlone.stated + 100;
    const Decoded sought = Decode(Chain({ &a, &mono, &b }), into);
    ExpectSameSamples(std::vector<float>(bAlone.samples.begin() + 200, bAlone.samples.end()), sought.samples);
}

// Links of another rate are resampled: a mono 22,050 Hz link and a stereo 44,100 Hz one, in both
// orders, play whole at the first link's rate, the tone keeping its pitch and level.
TEST(OggDecoderTest, AChainedLinkOfAnotherRateIsResampledAndCounted)
{
    const std::vector<uint8_t> low = ReadSound("link550_22k_1ch.ogg"), high = ReadSound("link440_44k_2ch.ogg");
    ASSERT_FALSE(low.empty() || high.empty());
    const Decoded lowAlone = Decode(low), highAlone = Decode(high);
    ASSERT_EQ(1, lowAlone.channels);

    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        const Decoded* first;
        const Decoded* second;
        int rate;
        double tone; // of the second link
    } cases[] = {
        { "mono 22,050 Hz, then stereo 44,100 Hz", Chain({ &low, &high }), &lowAlone, &highAlone, 22050, 440 },
        { "stereo 44,100 Hz, then mono 22,050 Hz", Chain({ &high, &low }), &highAlone, &lowAlone, 44100, 550 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int channels = c.first->channels;
        const uint64_t secondFrames = c.second == &highAlone ? (highAlone.stated + 1) / 2 : lowAlone.stated * 2;
        const Decoded chained = Decode(c.file);
        ASSERT_EQ(channels, chained.channels);
        EXPECT_EQ(c.first->stated + secondFrames, chained.stated);
        ASSERT_EQ(chained.stated * uint64_t(channels), chained.samples.size()) << "every frame it states, no more";
        ExpectSameSamples(c.first->samples, std::vector<float>(chained.samples.begin(), chained.samples.begin() + long(c.first->samples.size())));

        // The second link's first channel, away from its fades: the tone's pitch at the new rate and
        // the level of the link in its new channels.
        std::vector<float> second;
        for (size_t i = c.first->samples.size(); i < chained.samples.size(); i += size_t(channels))
            second.push_back(chained.samples[i]);
        const std::vector<float> reference = Rechanneled(*c.second, channels);
        std::vector<float> referenceFirst;
        for (size_t i = 0; i < reference.size(); i += size_t(channels))
            referenceFirst.push_back(reference[i]);
        const size_t from = second.size() / 5, to = second.size() * 4 / 5;
        const double seconds = double(to - from) / c.rate;
        EXPECT_NEAR(double(SignChanges(second, from, to)) / seconds, 2 * c.tone, 0.05 * 2 * c.tone);
        const size_t referenceFrom = referenceFirst.size() / 5, referenceTo = referenceFirst.size() * 4 / 5;
        EXPECT_NEAR(Rms(second, from, to), Rms(referenceFirst, referenceFrom, referenceTo), 0.02);

        // A seek into the resampled link starts where the whole decode has that frame.
        const uint64_t into = c.first->stated + secondFrames / 2;
        const Decoded sought = Decode(c.file, into);
        ASSERT_EQ((chained.stated - into) * uint64_t(channels), sought.samples.size());
        // Past the resampler's first few frames the two agree.
        const size_t settled = 64 * size_t(channels);
        for (size_t i = settled; i < sought.samples.size() / 2; ++i)
            ASSERT_NEAR(chained.samples[size_t(into) * size_t(channels) + i], sought.samples[i], 2e-3) << "sample " << i;
    }
}

// Damaged data that libvorbisfile's seek once handed to libogg as a page whose header and body
// disagree (a crash): each file plays its whole pages, to its end and from its start again, the
// same each time.
TEST(OggDecoderTest, ADamagedFilePlaysItsWholePagesTheSameEachTime)
{
    const std::vector<uint8_t> stereo = ReadSound("link440_44k_2ch.ogg"), mono = ReadSound("link440_44k_1ch.ogg");
    ASSERT_FALSE(stereo.empty() || mono.empty());
    ASSERT_EQ(stereo, Pages(stereo, 0, 3)) << "its first page, its headers and its data";
    // A link whose data before its last page is another stream's page amid zeros, which put the
    // last page where libvorbisfile's next read of 2048 bytes overwrites the other page.
    std::vector<uint8_t> amid = Pages(stereo, 0, 2);
    const std::vector<uint8_t> foreign = Pages(mono, 0, 1), last = Pages(stereo, 2, 3);
    amid.resize(amid.size() + 18);
    amid.insert(amid.end(), foreign.begin(), foreign.end());
    amid.resize(amid.size() + 2048 - foreign.size());
    amid.insert(amid.end(), last.begin(), last.end());
    const Decoded stereoAlone = Decode(stereo);
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        int channels;
        uint64_t frames;
        const Decoded* same; // what it plays, when known
    } cases[] = {
        {"a mono and a stereo link with damaged pages", ReadKept("ogg_chained_damaged_links.ogg"), 1, 800, nullptr},
        {"another stream's page amid zeros", amid, 2, stereoAlone.stated, &stereoAlone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.empty());
        std::vector<float> passes[3];
        {
            OggReader reader(c.file);
            ASSERT_EQ(kOK, reader.opened);
            const DecodedFormat format = reader.decoder->GetFormat();
            EXPECT_EQ(c.channels, format.channels);
            EXPECT_EQ(c.frames, format.frames);
            for (std::vector<float>& pass : passes)
            {
                pass = ReadToEnd(reader.decoder);
                EXPECT_EQ(kOK, reader.decoder->SeekFrame(0));
            }
        }
        EXPECT_EQ(c.frames * uint64_t(c.channels), passes[0].size());
        ExpectSameSamples(passes[0], passes[1]);
        ExpectSameSamples(passes[0], passes[2]);
        if (c.same)
            ExpectSameSamples(c.same->samples, passes[0]);
    }
}

// Damaged chains that libvorbisfile plays on past the damage into their later links: a page that
// does not decode, the first link's end page twice before a link of another shape (libogg takes
// the repeat for a hole and decodes it again, past the link's stated end), the same with the
// repeat under the next page number, and a stream that begins again after another link under its
// serial number. Each plays every later link whole, the same from its start again and from the
// later link's first frame, and names the damage in one log line.
TEST(OggDecoderTest, ADamagedChainPlaysOnPastTheDamageToItsLaterLinks)
{
    const std::vector<uint8_t> unreadPage = ReadKept("ogg_chained_damaged_page_ends_chain.ogg"),
                               repeatedPage = ReadKept("ogg_chained_repeated_end_page.ogg"),
                               repeatedStream = ReadKept("ogg_chained_repeated_stream_start_again.ogg");
    ASSERT_FALSE(unreadPage.empty() || repeatedPage.empty() || repeatedStream.empty());

    // Two stereo 11,025 Hz links of five and three pages, one byte in the body of the first link's
    // fourth page changed (libogg refuses the page): alone, the first link gives the 12,032
    // frames libvorbisfile gives of it.
    const Decoded unreadFirst = Decode(Pages(unreadPage, 0, 5)), unreadSecond = Decode(Pages(unreadPage, 5, 8));
    ASSERT_EQ(12032u * 2, unreadFirst.samples.size());
    ASSERT_EQ(9921u * 2, unreadSecond.samples.size());

    // Made with sox and oggenc: a stereo 11,025 Hz link of 1 s of 440 Hz, its third (last) page
    // twice, then a mono 11,025 Hz link of 0.5 s of 660 Hz.
    std::vector<uint8_t> clean = Pages(repeatedPage, 0, 3), renumbered = clean;
    const std::vector<uint8_t> mono = Pages(repeatedPage, 4, 7);
    std::vector<uint8_t> repeat = Pages(repeatedPage, 3, 4);
    ASSERT_EQ(Pages(repeatedPage, 2, 3), repeat);
    repeat[18] = 3;
    repeat = WithChecksum(repeat);
    clean.insert(clean.end(), mono.begin(), mono.end());
    for (const std::vector<uint8_t>* part : {static_cast<const std::vector<uint8_t>*>(&repeat), &mono})
        renumbered.insert(renumbered.end(), part->begin(), part->end());
    const Decoded cleanAlone = Decode(clean), cleanLater = Decode(clean, 11025);
    ASSERT_EQ(16537u * 2, cleanAlone.samples.size());

    // Stereo 8 kHz, its audio page damaged; a mono 22,050 Hz link of 6,615 frames; the stereo stream
    // again from its first page with its last page twice, the first copy damaged; a mono link
    // whose last page is cut. The repeated stream alone, and after it the mono link converted as
    // it is in the file.
    std::vector<uint8_t> again(repeatedStream.begin() + 6799, repeatedStream.begin() + 9603);
    again.insert(again.end(), repeatedStream.begin() + 9738, repeatedStream.begin() + 10154);
    const std::vector<uint8_t> monoLink(repeatedStream.begin() + 2913, repeatedStream.begin() + 6783);
    const Decoded againAlone = Decode(again), againThenMono = Decode(Chain({&again, &monoLink}));
    ASSERT_EQ(2400u * 2, againAlone.samples.size());
    ASSERT_EQ(4800u * 2, againThenMono.samples.size());
    const Decoded monoConverted{2, 2400, std::vector<float>(againThenMono.samples.begin() + 4800, againThenMono.samples.end())};

    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t stated;
        std::vector<float> expected;
        uint64_t later; // the last link's first frame
        std::vector<float> fromLater;
    } cases[] = {
        {"a page that does not decode", unreadPage, 22050 + 9921, Joined({&unreadFirst, &unreadSecond}), 22050, unreadSecond.samples},
        {"the end page twice", repeatedPage, 16537, cleanAlone.samples, 11025, cleanLater.samples},
        {"the end page again under the next number", renumbered, 16537, cleanAlone.samples, 11025, cleanLater.samples},
        {"a stream again after another link", repeatedStream, 4800, Joined({&monoConverted, &againAlone}), 2400, againAlone.samples},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitWarnings warnings;
        {
            OggReader reader(c.file);
            ASSERT_EQ(kOK, reader.opened);
            ASSERT_EQ(2, reader.decoder->GetFormat().channels);
            EXPECT_EQ(c.stated, reader.decoder->GetFormat().frames);
            for (int pass = 0; pass < 3; ++pass)
            {
                SCOPED_TRACE(pass);
                ExpectSameSamples(c.expected, ReadToEnd(reader.decoder));
                EXPECT_EQ(kOK, reader.decoder->SeekFrame(0));
            }
            ASSERT_EQ(kOK, reader.decoder->SeekFrame(c.later));
            ExpectSameSamples(c.fromLater, ReadToEnd(reader.decoder));
        }
        ASSERT_EQ(1u, warnings.Lines().size());
        EXPECT_EQ(0u, warnings.Lines()[0].find("Ogg Vorbis data of " + std::to_string(c.file.size()) + " bytes is damaged"))
            << warnings.Lines()[0];
    }
}

// Bytes outside whole pages are left out: junk with false capture patterns before the first
// page, between links and between a link's pages (just before the last, where libogg alone would
// wait for the rest of a page that never comes), and a page cut short at the end play as if they
// were not there, a seek too.
TEST(OggDecoderTest, BytesOutsideWholePagesAreLeftOut)
{
    const std::vector<uint8_t> stereo = ReadSound("link440_44k_2ch.ogg"), mono = ReadSound("link440_44k_1ch.ogg");
    ASSERT_FALSE(stereo.empty() || mono.empty());
    const std::vector<uint8_t> junk = {'O', 'g', 'g', 'S', 0, 2, 1, 2, 3, 0, 0, 'O', 'g', 7, 9};
    std::vector<uint8_t> damaged;
    for (const std::vector<uint8_t>& part :
         {junk, stereo, junk, Pages(mono, 0, 2), junk, junk, Pages(mono, 2, 3), std::vector<uint8_t>(stereo.begin(), stereo.begin() + 40)})
        damaged.insert(damaged.end(), part.begin(), part.end());
    const std::vector<uint8_t> clean = Chain({&stereo, &mono});
    const Decoded expected = Decode(clean), seen = Decode(damaged);
    ASSERT_GT(expected.stated, 0u);
    EXPECT_EQ(expected.stated, seen.stated);
    ExpectSameSamples(expected.samples, seen.samples);
    const uint64_t into = expected.stated - 1000;
    ExpectSameSamples(Decode(clean, into).samples, Decode(damaged, into).samples);
}


// Valid files whose frames libvorbisfile's own sample seek misses or crashes on, or where a seek
// must start past another stream's first page: each plays to its end as it decodes from its
// start, again from its start, and from frames all through it.
TEST(OggDecoderTest, ASeekDecodesFromAPageOfItsLinkOnToTheFrame)
{
    const std::vector<uint8_t> stereo = ReadSound("link440_44k_2ch.ogg");
    ASSERT_FALSE(stereo.empty());
    const Decoded stereoAlone = Decode(stereo);
    // The link beside a stream of another kind, whose first page comes before the link's own.
    std::vector<uint8_t> beside = OggPage(77, 0, 2, {'n', 'o', 't', ' ', 'v', 'o', 'r', 'b', 'i', 's'});
    beside.insert(beside.end(), stereo.begin(), stereo.end());
    const std::vector<uint8_t> besideEnd = OggPage(77, 1, 4, {0});
    beside.insert(beside.end(), besideEnd.begin(), besideEnd.end());
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t frames;       // stated
        uint64_t firstLink;    // its frames, played as they decode
        std::vector<uint64_t> into;
        const Decoded* same;   // what it plays, when known
    } cases[] = {
        // Made with libvorbisenc and libogg: a stereo 44,100 Hz link of two pages of about 2.9 s
        // of a quiet tone each (54 and 55 KB) and one of 0.8 s of clicks (45 KB), then a mono
        // 8 kHz link; the first page's last packet ends in padding that reads as a page header of
        // the link's stream. libvorbisfile's sample seek to a frame of the second page past about
        // 245,500 searches from the second page back into the first, ends having read the first
        // one again from its second byte over the second page it holds, and hands libogg the
        // padding as that page's header (a move of a negative size).
        {"a chain with pages of about 50 KB", ReadKept("ogg_chained_large_pages.ogg"), 288855 + 22050, 288855,
         {1000, 100000, 155452, 246000, 248000, 251000, 251584, 260000, 288854}, nullptr},
        {"a link beside another stream", beside, stereoAlone.stated, stereoAlone.stated, {1, 1000, 3306}, &stereoAlone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.empty());
        OggReader reader(c.file);
        ASSERT_EQ(kOK, reader.opened);
        Decoder* decoder = reader.decoder;
        ASSERT_EQ(2, decoder->GetFormat().channels);
        EXPECT_EQ(c.frames, decoder->GetFormat().frames);
        const std::vector<float> whole = ReadToEnd(decoder);
        EXPECT_EQ(c.frames * 2, whole.size());
        if (c.same)
            ExpectSameSamples(c.same->samples, whole);
        EXPECT_EQ(kOK, decoder->SeekFrame(0));
        ExpectSameSamples(whole, ReadToEnd(decoder));
        for (uint64_t at : c.into)
        {
            SCOPED_TRACE(at);
            ASSERT_EQ(kOK, decoder->SeekFrame(at));
            const uint32_t frames = uint32_t(std::min<uint64_t>(4096, c.firstLink - at));
            std::vector<float> seen(size_t(frames) * 2);
            uint32_t got = 0;
            ASSERT_EQ(kOK, decoder->Read(seen.data(), frames, &got));
            ExpectSameSamples(std::vector<float>(whole.begin() + long(at * 2), whole.begin() + long((at + frames) * 2)), seen);
        }
    }
}
