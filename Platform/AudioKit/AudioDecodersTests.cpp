#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioDecoders.h"

using namespace AudioKit;

namespace
{
std::vector<uint8_t> ReadSound(const char* name)
{
    std::ifstream file(std::string(VELTO_TEST_SOUNDS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct Decoded
{
    int channels = 0;
    uint64_t stated = 0;
    std::vector<float> samples;
};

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
    std::vector<float> chunk(1000 * size_t(out.channels));
    uint32_t got = 0;
    do
    {
        if (decoder->Read(chunk.data(), 1000, &got) != kOK)
        {
            ADD_FAILURE() << "a read failed";
            break;
        }
        out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + size_t(got) * size_t(out.channels));
    } while (got > 0);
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
}  // namespace

TEST(OggDecoderTest, AChainedFilePlaysTheLinksOfItsFirstLinksShapeInOrder)
{
    const std::vector<uint8_t> a = ReadSound("link440_44k_2ch.ogg"), b = ReadSound("link660_44k_2ch.ogg"),
                               mono = ReadSound("link440_44k_1ch.ogg");
    ASSERT_FALSE(a.empty() || b.empty() || mono.empty());
    const Decoded aAlone = Decode(a), bAlone = Decode(b), monoAlone = Decode(mono);
    ASSERT_EQ(2, aAlone.channels);
    ASSERT_GT(aAlone.stated, 3000u);
    EXPECT_EQ(aAlone.stated * 2, aAlone.samples.size());

    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        int channels;
        std::vector<float> expected;
    } cases[] = {
        { "two stereo links", Chain({ &a, &b }), 2, Joined({ &aAlone, &bAlone }) },
        { "stereo then mono", Chain({ &a, &mono }), 2, aAlone.samples },
        { "mono then stereo", Chain({ &mono, &a }), 1, monoAlone.samples },
        { "stereo, mono, stereo", Chain({ &a, &mono, &b }), 2, Joined({ &aAlone, &bAlone }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Decoded chained = Decode(c.file);
        EXPECT_EQ(c.channels, chained.channels);
        EXPECT_EQ(c.expected.size(), chained.stated * uint64_t(c.channels)) << "the frames it states";
        ExpectSameSamples(c.expected, chained.samples);
    }

    // A seek counts along the links played: into the second stereo link past the mono one.
    const uint64_t into = aAlone.stated + 100;
    const Decoded sought = Decode(Chain({ &a, &mono, &b }), into);
    ExpectSameSamples(std::vector<float>(bAlone.samples.begin() + 200, bAlone.samples.end()), sought.samples);
}
