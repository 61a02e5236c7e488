#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioDecoders.h"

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

struct Decoded
{
    int channels = 0;
    uint64_t stated = 0;
    std::vector<float> samples;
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
    MemoryByteSource source(bytes.data(), uint32_t(bytes.size()));
    Decoder* decoder = nullptr;
    DecoderRequest request;
    request.suggestedType = kSoundTypeOggVorbis;
    if (OpenDecoder(&source, request, &decoder) != kOK)
        return out;
    out.channels = decoder->GetFormat().channels;
    out.stated = decoder->GetFormat().frames;
    if (from > 0)
    {
        EXPECT_EQ(kOK, decoder->SeekFrame(from));
    }
    out.samples = ReadToEnd(decoder);
    DeleteDecoder(decoder);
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
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Decoded chained = Decode(c.file);
        EXPECT_EQ(c.channels, chained.channels);
        EXPECT_EQ(c.expected.size(), chained.stated * uint64_t(c.channels)) << "the frames it states";
        ExpectSameSamples(c.expected, chained.samples);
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
        MemoryByteSource source(c.file.data(), uint32_t(c.file.size()));
        Decoder* decoder = nullptr;
        DecoderRequest request;
        request.suggestedType = kSoundTypeOggVorbis;
        ASSERT_EQ(kOK, OpenDecoder(&source, request, &decoder));
        const DecodedFormat format = decoder->GetFormat();
        EXPECT_EQ(c.channels, format.channels);
        EXPECT_EQ(c.frames, format.frames);
        std::vector<float> passes[3];
        for (std::vector<float>& pass : passes)
        {
            pass = ReadToEnd(decoder);
            EXPECT_EQ(kOK, decoder->SeekFrame(0));
        }
        DeleteDecoder(decoder);
        EXPECT_EQ(c.frames * uint64_t(c.channels), passes[0].size());
        ExpectSameSamples(passes[0], passes[1]);
        ExpectSameSamples(passes[0], passes[2]);
        if (c.same)
            ExpectSameSamples(c.same->samples, passes[0]);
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
