// Writes the seed corpus of the storedaudio fuzz target: each class through the engine's own
// writer, behind the bytes that pick the class, the read and a converted source's version; and
// downloads: a short wave file, cut, damaged and empty, by URLs the clip accepts and refuses.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// A mono 16-bit wave file of the given samples of a tone.
std::vector<uint8_t> WaveFile(int samples)
{
    // The header takes 44 bytes and each sample two: 200 samples give 400 data bytes, a RIFF size
    // of 436 and a file of 444 bytes.
    std::vector<uint8_t> bytes;
    // Shifting puts the low byte first on any host, as the wave format requires.
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(samples) * 2;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the tag and the size field itself, so 36 bytes of header remain to
    // be counted.
    u32(36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    // PCM, then one channel at 8000 samples a second; the 16000 bytes a second are that rate times
    // the two-byte frame.
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    // A step of 0.3 radians at 8000 Hz is a tone of about 382 Hz, and its peak of 8000 fits in 16
    // bits.
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(int16_t(std::lround(8000.0 * std::sin(i * 0.3)))));
    return bytes;
}

// A download seed: progress byte (240 + 15 x progress), flags byte, URL, body.
void WriteDownloadSeed(const std::string& path, int progress15, uint8_t flags, const std::string& url,
                       const std::vector<uint8_t>& body)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    // The progress must stay within 0 to 15: 16 would wrap the byte to 0, which the target reads
    // as a stored clip. The URL may have at most 255 bytes, or its length byte would no longer
    // match.
    const uint8_t head[3] = {uint8_t(240 + progress15), flags, uint8_t(url.size())};
    fwrite(head, 1, 3, file);
    fwrite(url.data(), 1, url.size(), file);
    fwrite(body.data(), 1, body.size(), file);
    fclose(file);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    KeepRegistrationsLinked({&RegisterClass_SampleClip, &RegisterClass_AudioClip, &RegisterClass_AudioBehaviour,
                             &RegisterClass_AudioListener, &RegisterClass_AudioSource});
    // The classes must be up before the first Object::Produce below.
    StartFuzzObjectClasses();
    const std::string folder = argv[1];
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Offset = 4096;
    clip->m_Resource.m_Size = 65536;
    clip->m_Channels = 2;
    clip->m_Frequency = 44100;
    clip->m_LoadType = 1;
    clip->m_CompressionFormat = 1;
    clip->m_Length = 1.5f;
    AudioSource* source = Object::Produce<AudioSource>();
    source->Reset();
    source->m_MaxDistance = 100.0f;
    source->m_RolloffMode = AudioSource::kRolloffCustom;
    AudioListener* listener = Object::Produce<AudioListener>();
    for (int kind : {0, 2})
    {
        const char* suffix = kind == 0 ? "-stream" : "-converted";
        // The target takes the class from the byte modulo 3 and the read from the byte divided by
        // 3, so the clip gets 0 for the native stream and 6 for the converting read.
        uint8_t head[2] = {uint8_t(0 + kind * 3), 3};
        FuzzWriteSeed(folder + "/clip" + suffix, head, 2, *clip);
        head[0] = uint8_t(2 + kind * 3);
        FuzzWriteSeed(folder + "/listener" + suffix, head, 2, *listener);
        for (int version = 0; version < (kind == 2 ? 4 : 1); ++version)
        {
            head[0] = uint8_t(1 + kind * 3);
            // The target adds 1 to this byte, so passes 0 to 3 write versions 4, 1, 2 and 3. The
            // object stays the same; only the claimed version changes.
            head[1] = uint8_t(version == 0 ? 3 : version - 1);
            FuzzWriteSeed(folder + "/source" + suffix + (kind == 2 ? "-v" + std::to_string(head[1] + 1) : ""), head, 2,
                          *source);
        }
    }
    // Flags: bit 0 streamed, bit 1 the second download flag, bits 2-7 the asked type (1: wave).
    const std::vector<uint8_t> wave = WaveFile(200);
    // Ends inside the format chunk, two bytes into the byte rate.
    std::vector<uint8_t> cut(wave.begin(), wave.begin() + 30);
    std::vector<uint8_t> damaged = wave;
    // Offset 20 holds the format tag and 22 the channel count, so the file claims format 0x55 with
    // no channels.
    damaged[20] = 0x55;
    damaged[22] = 0;
    WriteDownloadSeed(folder + "/download-wave", 15, 0, "http://host/tone.wav", wave);
    // Progress 7 of 15 makes this an unfinished download, which takes the clip's own path instead
    // of the module's.
    WriteDownloadSeed(folder + "/download-wave-streamed-arriving", 7, 1, "http://host/tone.WAV", wave);
    // The URL has no extension, so only the asked type, index 1, says wave.
    WriteDownloadSeed(folder + "/download-wave-typed", 15, 2 | (1 << 2), "http://host/sound", wave);
    WriteDownloadSeed(folder + "/download-truncated", 15, 0, "http://host/cut.wav", cut);
    WriteDownloadSeed(folder + "/download-wrong-format", 15, 0, "http://host/noise.wav",
                      std::vector<uint8_t>(wave.rbegin(), wave.rend()));
    WriteDownloadSeed(folder + "/download-damaged-header", 15, 0, "http://host/bad.wav", damaged);
    WriteDownloadSeed(folder + "/download-empty", 15, 0, "http://host/empty.wav", {});
    // The body is a good wave file here, which leaves the URL's extension as the thing tried.
    WriteDownloadSeed(folder + "/download-ogg-refused", 15, 0, "http://host/music.OGG", wave);
    WriteDownloadSeed(folder + "/download-tracker-streamed", 15, 1, "http://host/song.xm", wave);
    // The only dot belongs to the host name, which a search for an extension must not mistake for
    // one.
    WriteDownloadSeed(folder + "/download-no-extension", 15, 0, "http://host.com/stream", wave);
    // Index 4 asks for raw sound, at progress 0.
    WriteDownloadSeed(folder + "/download-raw-arriving", 0, 0 | (4 << 2), "http://host/pcm.raw", wave);
    return 0;
}
