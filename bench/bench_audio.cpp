// Audio kit benchmarks: 32 looping voices resampled from 44.1 kHz into a 48 kHz stereo mix beside
// a bare loop that resamples (linear) and sums the same decoded frames with the same gains; the
// kit's Ogg Vorbis reading of a 60 s file beside libvorbisfile's ov_read alone. The "realtime"
// counter is seconds of sound made per second.
#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioDecoders.h"
#include "Platform/AudioKit/AudioKit.h"

namespace
{
// Both mixing benchmarks make one block per iteration: 1024 stereo frames, about 21.3 ms of sound
// at 48 kHz.
const int kVoices = 32;
const unsigned kBlock = 1024;
const int kOutputRate = 48000;

// A file that can't be opened gives an empty vector, not an error. Callers notice it later, from a
// decoder that fails to open or a frame list that stays empty.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        fclose(file);
    }
    return bytes;
}

std::string SoundPath(const char* name)
{
    return std::string(VELTO_TEST_SOUNDS) + "/" + name;
}

// The voices' gains: a spread of volumes and pans, the same for the kit and the bare loop.
float VoiceVolume(int voice)
{
    // Dividing by kVoices runs the volumes from 0.2 for voice 0 to about 0.78 for voice 31, so no
    // two voices share a gain.
    return 0.2f + 0.6f * float(voice) / float(kVoices);
}
float VoicePan(int voice)
{
    // Dividing by kVoices - 1 makes the spread reach both ends exactly: voice 0 gets -1 and voice
    // 31 gets 1.
    return -1.0f + 2.0f * float(voice) / float(kVoices - 1);
}

// The whole file decoded to interleaved floats by the kit's reader.
std::vector<float> DecodeAll(const std::vector<uint8_t>& bytes, int* channels, int* rate)
{
    AudioKit::MemoryByteSource source(bytes.data(), uint32_t(bytes.size()));
    AudioKit::Decoder* decoder = nullptr;
    std::vector<float> frames;
    // On failure the result is empty and channels and rate are left untouched, so callers set them
    // beforehand.
    if (AudioKit::OpenDecoder(&source, AudioKit::DecoderRequest(), &decoder) != AudioKit::kOK)
        return frames;
    *channels = decoder->GetFormat().channels;
    *rate = decoder->GetFormat().rate;
    std::vector<float> block(size_t(4096) * size_t(*channels));
    uint32_t got = 0;
    // Read counts frames while the vectors count floats, hence the multiplication by the channel
    // count. A short last block adds just the frames it delivered.
    while (decoder->Read(block.data(), 4096, &got) == AudioKit::kOK && got > 0)
        frames.insert(frames.end(), block.begin(), block.begin() + size_t(got) * size_t(*channels));
    AudioKit::DeleteDecoder(decoder);
    return frames;
}

void MixVoicesThroughTheKit(benchmark::State& state)
{
    AudioKit::KitSettings saved = AudioKit::GetKitSettings();
    AudioKit::GetKitSettings().threadFree = true;
    AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
    AudioKit::System* system = nullptr;
    AudioKit::System_Create(&system);
    // Linear resampling to float output gives the kit the same interpolation work as the bare
    // loop. Format, voice count and block size are all set before init.
    system->setSoftwareFormat(kOutputRate, AudioKit::kFormatPCMFloat, 0, 8, AudioKit::kResampleLinear);
    system->setSoftwareChannels(kVoices);
    system->setDSPBufferSize(kBlock, 4);
    system->init(64, 0, nullptr);
    AudioKit::Sound* sound = nullptr;
    const std::string path = SoundPath("tone440_44k_stereo.wav");
    if (system->createSound(path.c_str(), AudioKit::kModeLoopNormal | AudioKit::kModeCreateSample, nullptr, &sound) !=
        AudioKit::kOK)
    {
        state.SkipWithError("the generated test sound is missing");
        return;
    }
    for (int voice = 0; voice < kVoices; ++voice)
    {
        AudioKit::Channel* channel = nullptr;
        // Each voice starts paused, so its gains and start offset are in place before a frame of
        // it is mixed.
        system->playSound(AudioKit::kChannelFree, sound, true, &channel);
        channel->setVolume(VoiceVolume(voice));
        channel->setPan(VoicePan(voice));
        // Starts are 997 frames apart, up to 30907 for voice 31, so the voices read different
        // parts of the sound. The bare loop uses the same offsets.
        channel->setPosition(unsigned(voice * 997), AudioKit::kTimeUnitPCM);
        channel->setPaused(false);
    }
    for (auto _ : state)
        system->mixFrames(kBlock);
    // Counted after the timed loop, so voices that stopped along the way show up as a counter
    // below 32.
    int playing = 0;
    system->getChannelsPlaying(&playing);
    state.counters["voices"] = playing;
    // kIsRate divides by the elapsed time: 1000 iterations make about 21.3 s of sound, which in
    // 0.1 s of running reads as about 213.
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kOutputRate, benchmark::Counter::kIsRate);
    sound->release();
    system->release();
    AudioKit::GetKitSettings() = saved;
}
BENCHMARK(MixVoicesThroughTheKit)->Unit(benchmark::kMicrosecond);

// The same voices by hand: linear interpolation of the decoded frames, constant-power pan gains.
void MixVoicesBareLoop(benchmark::State& state)
{
    int channels = 0, rate = 0;
    const std::vector<float> frames = DecodeAll(ReadFile(SoundPath("tone440_44k_stereo.wav")), &channels, &rate);
    // The loop below reads frames as left and right pairs, so it accepts stereo data only.
    if (frames.empty() || channels != 2)
    {
        state.SkipWithError("the generated test sound is missing");
        return;
    }
    const uint64_t count = frames.size() / 2;
    // Source frames advanced per output frame: 44100 / 48000 = 0.91875.
    const double step = double(rate) / kOutputRate;
    double positions[kVoices];
    float gains[kVoices][2];
    for (int voice = 0; voice < kVoices; ++voice)
    {
        // Positions wrap only after a step, so each start must already lie below count.
        positions[voice] = double(voice * 997);
        // Stereo sources keep each side on its own output, the pan lowering the other side.
        const float pan = VoicePan(voice);
        // The falloff is linear: pan 0.5 halves the left gain and leaves the right at full volume,
        // and pan 0 leaves both at full volume.
        gains[voice][0] = VoiceVolume(voice) * (pan <= 0.0f ? 1.0f : 1.0f - pan);
        gains[voice][1] = VoiceVolume(voice) * (pan >= 0.0f ? 1.0f : 1.0f + pan);
    }
    std::vector<float> mix(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        // The voices add into the mix, so it must be cleared before every block.
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int voice = 0; voice < kVoices; ++voice)
        {
            double p = positions[voice];
            const float left = gains[voice][0], right = gains[voice][1];
            for (unsigned f = 0; f < kBlock; ++f)
            {
                // At p = 1000.25 the output is frame 1000 plus a quarter of the way to frame 1001.
                // After the last frame comes frame 0, so the loop seam is interpolated too.
                const uint64_t i = uint64_t(p);
                const float t = float(p - double(i));
                const uint64_t next = i + 1 < count ? i + 1 : 0;
                const float* a = &frames[i * 2];
                const float* b = &frames[next * 2];
                mix[f * 2] += (a[0] + (b[0] - a[0]) * t) * left;
                mix[f * 2 + 1] += (a[1] + (b[1] - a[1]) * t) * right;
                p += step;
                // Subtracting count instead of resetting to zero keeps the fractional position
                // across the seam, and keeps p below count for the next index.
                if (p >= double(count))
                    p -= double(count);
            }
            positions[voice] = p;
        }
        // Nothing else reads the mix, so without this the compiler could drop the work being
        // measured.
        benchmark::DoNotOptimize(mix.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kOutputRate, benchmark::Counter::kIsRate);
}
BENCHMARK(MixVoicesBareLoop)->Unit(benchmark::kMicrosecond);

const std::vector<uint8_t>& SixtySecondOgg()
{
    // Read once, on the first call and before the timed loop, so both Ogg benchmarks decode from
    // memory and disk time stays out.
    static const std::vector<uint8_t> bytes = ReadFile(SoundPath("tone440_44k_stereo_60s.ogg"));
    return bytes;
}

void DecodeOggThroughTheKit(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = SixtySecondOgg();
    std::vector<float> block(4096 * 2);
    uint64_t frames = 0;
    for (auto _ : state)
    {
        // Opening and deleting the decoder are timed along with the reading, as the open and clear
        // are in the ov_read benchmark.
        AudioKit::MemoryByteSource source(bytes.data(), uint32_t(bytes.size()));
        AudioKit::Decoder* decoder = nullptr;
        if (AudioKit::OpenDecoder(&source, AudioKit::DecoderRequest(), &decoder) != AudioKit::kOK)
        {
            state.SkipWithError("the generated 60 s Ogg file is missing or unreadable");
            return;
        }
        uint32_t got = 0;
        while (decoder->Read(block.data(), 4096, &got) == AudioKit::kOK && got > 0)
            frames += got;
        AudioKit::DeleteDecoder(decoder);
    }
    // frames adds up over all iterations; a full 60 s pass at 44.1 kHz adds 2646000 frames, which
    // counts as 60 s.
    state.counters["realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeOggThroughTheKit)->Unit(benchmark::kMillisecond);

// A read cursor over bytes it doesn't own. position must stay within 0 to size, because the read
// callback subtracts it from size without a sign.
struct OggMemory
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

size_t OggMemoryRead(void* destination, size_t size, size_t count, void* source)
{
    OggMemory* memory = static_cast<OggMemory*>(source);
    // Clipped to what is left: a request for 8500 bytes with 4000 remaining copies 4000, and at
    // the end it copies none, which vorbisfile takes as end of file.
    const size_t bytes = std::min(size * count, memory->size - memory->position);
    memcpy(destination, memory->data + memory->position, bytes);
    memory->position += bytes;
    return size ? bytes / size : 0;
}

int OggMemorySeek(void* source, ogg_int64_t offset, int whence)
{
    OggMemory* memory = static_cast<OggMemory*>(source);
    // Any whence other than SEEK_SET and SEEK_CUR counts from the end. A target equal to size is
    // allowed, since vorbisfile seeks to the end to find the length; a target outside the data
    // fails without moving the cursor.
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(memory->position) : ogg_int64_t(memory->size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(memory->size))
        return -1;
    memory->position = size_t(target);
    return 0;
}

long OggMemoryTell(void* source)
{
    return long(static_cast<OggMemory*>(source)->position);
}

void DecodeOggWithOvRead(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = SixtySecondOgg();
    std::vector<char> block(4096 * 2 * 2);
    uint64_t frames = 0;
    for (auto _ : state)
    {
        OggMemory memory = {bytes.data(), bytes.size(), 0};
        OggVorbis_File file;
        // The null entry is the close callback: ov_clear then leaves the source alone, as the
        // bytes belong to the shared vector.
        ov_callbacks callbacks = {&OggMemoryRead, &OggMemorySeek, nullptr, &OggMemoryTell};
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        {
            state.SkipWithError("the generated 60 s Ogg file is missing or unreadable");
            return;
        }
        int section = 0;
        long got;
        // Asks for little-endian signed 16-bit samples. ov_read returns bytes, often fewer than
        // the buffer holds, and a stereo frame takes 4 of them, so 4096 bytes count as 1024
        // frames. Zero at the end of the stream or a negative error ends the loop.
        while ((got = ov_read(&file, block.data(), int(block.size()), 0, 2, 1, &section)) > 0)
            frames += uint64_t(got) / 4;
        ov_clear(&file);
    }
    state.counters["realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeOggWithOvRead)->Unit(benchmark::kMillisecond);
} // namespace
