/*
 * Composes the tracks from tables of numbers and synthesises them. An index picks a score of
 * chords per bar and melody notes, and Render turns it into sounds added one by one to a buffer as
 * long as the loop. Sounds are only ever added, so the parts may come in any order, and loudness
 * is settled once at the end. Encoding to Ogg Vorbis is a separate step that takes plain samples
 * and knows nothing of scores.
 */
#include "Tools/GameData/MusicTracks.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace musictracks
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

enum class Quality
{
    Major,
    Minor,
    Seventh
};

// A chord from a beat of its bar on: root pitch class (C = 0) and quality.
struct Chord
{
    // From 0 up to 4. A bar's chords must stand in rising order of beat, because Render ends each
    // one where the next begins.
    float beat;
    int root;
    Quality quality;
};

// Beats are counted from the start of the track; pitches are MIDI numbers (60 is middle C).
struct Note
{
    float beat;
    float length;
    // In a pattern handed to PatternScore this is a step into the bar's chord tones instead,
    // clamped there to the tones the chord has.
    int pitch;
};

struct Score
{
    float beatsPerMinute;
    std::vector<std::vector<Chord>> bars;
    std::vector<Note> melody;
};

std::vector<int> Intervals(Quality quality)
{
    switch (quality)
    {
    case Quality::Minor: return {0, 3, 7};
    case Quality::Seventh: return {0, 4, 7, 10};
    default: return {0, 4, 7};
    }
}

Chord C(int root, Quality quality = Quality::Major, float beat = 0) { return {beat, root, quality}; }
constexpr Quality m = Quality::Minor;
constexpr Quality M = Quality::Major;
constexpr Quality D7 = Quality::Seventh;

// The main track: sixteen bars in C, a phrase and its answer; the last bar's G7 leads round to the
// first bar's C.
Score MainScore()
{
    Score s;
    s.beatsPerMinute = 112;
    s.bars = {{C(0)},  {C(9, m)}, {C(5)},  {C(7)},  {C(0)}, {C(9, m)}, {C(5), C(7, M, 2)}, {C(0)},
              {C(5)},  {C(7)},    {C(4, m)}, {C(9, m)}, {C(5)}, {C(7)},   {C(0)},             {C(7, D7)}};
    // (beat in bar, length, pitch) per bar.
    const std::vector<std::vector<Note>> bars = {
        {{0, 1, 64}, {1, 1, 67}, {2, 1.5f, 72}, {3.5f, 0.5f, 71}},
        {{0, 1.5f, 69}, {1.5f, 0.5f, 67}, {2, 2, 64}},
        {{0, 1, 65}, {1, 1, 69}, {2, 1, 72}, {3, 1, 74}},
        {{0, 2, 71}, {2, 1, 67}},
        {{0, 1, 64}, {1, 1, 67}, {2, 1, 72}, {3, 1, 76}},
        {{0, 1.5f, 72}, {1.5f, 0.5f, 71}, {2, 2, 69}},
        {{0, 1, 69}, {1, 1, 65}, {2, 1, 67}, {3, 1, 71}},
        {{0, 3, 72}},
        {{0, 1, 69}, {1, 1, 72}, {2, 1.5f, 77}, {3.5f, 0.5f, 76}},
        {{0, 1.5f, 74}, {1.5f, 0.5f, 71}, {2, 2, 67}},
        {{0, 1, 67}, {1, 1, 71}, {2, 1, 76}, {3, 1, 74}},
        {{0, 2, 72}, {2, 2, 69}},
        {{0, 0.5f, 65}, {0.5f, 0.5f, 69}, {1, 1, 72}, {2, 1, 69}, {3, 1, 72}},
        {{0, 1, 74}, {1, 1, 71}, {2, 1, 67}, {3, 1, 74}},
        {{0, 2, 76}, {2, 1, 72}, {3, 1, 67}},
        {{0, 1, 74}, {1, 1, 71}, {2, 1, 67}, {3, 1, 71}},
    };
    for (size_t bar = 0; bar < bars.size(); ++bar)
        for (Note n : bars[bar])
        {
            // The table counts beats inside the bar and the score from the start of the track, so
            // the second bar's first note moves from 0 to 4.
            n.beat += 4.0f * float(bar);
            s.melody.push_back(n);
        }
    return s;
}

// The chord tones from middle C up two octaves.
std::vector<int> ChordTones(const Chord& chord)
{
    std::vector<int> tones;
    const std::vector<int> intervals = Intervals(chord.quality);
    // Running over pitch on the outside gives the tones in rising order, so the next index is the
    // next chord tone up. F major (root 5) gives 60, 65, 69, 72, 77, 81 and 84.
    for (int pitch = 60; pitch <= 84; ++pitch)
        for (int interval : intervals)
            if ((pitch - chord.root - interval) % 12 == 0)
                tones.push_back(pitch);
    return tones;
}

// The other tracks: a bar's rhythm and contour over each chord (steps through its chord tones),
// the phrase's fourth bar held.
Score PatternScore(float beatsPerMinute, std::vector<std::vector<Chord>> bars, const std::vector<Note>& pattern, int lift)
{
    Score s;
    s.beatsPerMinute = beatsPerMinute;
    s.bars = std::move(bars);
    for (size_t bar = 0; bar < s.bars.size(); ++bar)
    {
        // Only the bar's first chord shapes the melody, so each bar needs at least one.
        const std::vector<int> tones = ChordTones(s.bars[bar].front());
        const int top = int(tones.size()) - 1;
        if (bar % 4 == 3)
        {
            s.melody.push_back({4.0f * float(bar), 3.0f, tones[size_t(std::min(top, 2 + lift))]});
            continue;
        }
        for (const Note& step : pattern)
        {
            // Odd bars sit one chord tone higher than even ones. The clamp matters because chords
            // differ in how many tones they have: in track 1's second bar D minor has six, so step
            // 5 becomes 6 and is brought back to 5, pitch 81.
            const int index = std::clamp(step.pitch + lift + int(bar % 2), 0, top);
            s.melody.push_back({4.0f * float(bar) + step.beat, step.length, tones[size_t(index)]});
        }
    }
    return s;
}

Score ScoreOf(int index)
{
    // Index 0 and any number without a case of its own give the main track.
    switch (index)
    {
    case 1:
        return PatternScore(100, {{C(5)}, {C(2, m)}, {C(10)}, {C(0)}, {C(5)}, {C(2, m)}, {C(7, m)}, {C(0, D7)}},
                            {{0, 1, 2}, {1, 0.5f, 3}, {1.5f, 0.5f, 4}, {2, 1.5f, 5}, {3.5f, 0.5f, 3}}, 0);
    case 2:
        return PatternScore(120, {{C(7)}, {C(4, m)}, {C(0)}, {C(2)}, {C(7)}, {C(4, m)}, {C(9, m)}, {C(2, D7)}},
                            {{0, 0.5f, 0}, {0.5f, 0.5f, 2}, {1, 1, 4}, {2, 0.5f, 3}, {2.5f, 0.5f, 2}, {3, 1, 1}}, 1);
    case 3:
        return PatternScore(92, {{C(2)}, {C(11, m)}, {C(7)}, {C(9)}, {C(2)}, {C(11, m)}, {C(4, m)}, {C(9, D7)}},
                            {{0, 2, 4}, {2, 1, 3}, {3, 1, 2}}, 0);
    default: return MainScore();
    }
}

double Frequency(int pitch) { return 440.0 * std::pow(2.0, double(pitch - 69) / 12.0); }

// Adds a sound into the looped buffer: what runs past the end sounds again from the start.
class Mix
{
public:
    explicit Mix(size_t length) : m_Samples(length, 0.0) {}
    // The voice is called once per sample, with the time since its own start rising from 0, and is
    // held by value. The noise voices need both: their state moves on with each call and belongs
    // to one sound alone.
    template<class Voice>
    void Add(double startSeconds, double seconds, Voice voice)
    {
        const size_t start = size_t(std::llround(startSeconds * kRate));
        const size_t count = size_t(seconds * kRate);
        // The modulo closes the loop: in a buffer of 756000 samples, a sound starting at 755000
        // puts its sample 1000 at index 0. The buffer must not be empty.
        for (size_t i = 0; i < count; ++i)
            m_Samples[(start + i) % m_Samples.size()] += voice(double(i) / kRate);
    }
    std::vector<double>& Samples() { return m_Samples; }

private:
    std::vector<double> m_Samples;
};

// Held for `held` seconds, then let go over `release`.
double Envelope(double t, double attack, double decay, double held, double release)
{
    // The attack must be above zero, as it is a divisor; a decay of 0 means the level holds
    // steady.
    double level = std::min(1.0, t / attack) * (decay > 0 ? std::exp(-t / decay) : 1.0);
    if (t > held)
    {
        // The release starts from the level reached at `held`, so the sound does not jump there,
        // even if the attack was not over.
        const double atEnd = std::min(1.0, held / attack) * (decay > 0 ? std::exp(-held / decay) : 1.0);
        level = atEnd * std::exp(-(t - held) / release);
    }
    return level;
}

// A small noise source of its own, so every build writes the same drums.
struct Noise
{
    uint32_t state;
    double Next()
    {
        // The generator relies on unsigned arithmetic wrapping at 32 bits. The upper 24 bits are
        // then scaled to run from -1 to just below 1.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};
} // namespace

Track Render(int index)
{
    const Score score = ScoreOf(index);
    Track track;
    track.beatsPerMinute = score.beatsPerMinute;
    track.bars = int(score.bars.size());
    const double beat = 60.0 / score.beatsPerMinute;
    // At 112 beats a minute, sixteen bars last about 34.29 seconds, or 756000 samples. Starts are
    // also rounded from the track's beginning, not from the previous sound, so rounding errors do
    // not add up.
    Mix mix(size_t(std::llround(beat * 4.0 * double(track.bars) * kRate)));

    for (const Note& n : score.melody)
    {
        // Holding a note for 92% of its written length leaves a gap, so a repeated pitch is heard
        // as two notes.
        const double w = kTwoPi * Frequency(n.pitch), held = n.length * beat * 0.92;
        mix.Add(n.beat * beat, held + 0.25, [=](double t) {
            const double tone = std::sin(w * t) + 0.45 * std::sin(2 * w * t) + 0.2 * std::sin(3 * w * t) + 0.08 * std::sin(4 * w * t);
            return 0.2 * Envelope(t, 0.006, 0.55, held, 0.04) * tone;
        });
    }
    for (size_t bar = 0; bar < score.bars.size(); ++bar)
    {
        const std::vector<Chord>& chords = score.bars[bar];
        for (size_t c = 0; c < chords.size(); ++c)
        {
            const Chord& chord = chords[c];
            const float end = c + 1 < chords.size() ? chords[c + 1].beat : 4.0f;
            const double start = (4.0 * double(bar) + chord.beat) * beat, length = (end - chord.beat) * beat;
            // Bass: root, fifth, octave, fifth on the beats.
            const int root = 36 + (chord.root > 7 ? chord.root - 12 : chord.root);
            // Roots above 7 were dropped an octave, which keeps the bass root between 32 and 43: G
            // is 43, but A is 33 rather than 45.
            const int steps[4] = {root, root + 7, root + 12, root + 7};
            // A two-beat chord gets only its root and fifth, and the next chord starts again from
            // its own root.
            for (int q = 0; q < int(end - chord.beat); ++q)
            {
                const double w = kTwoPi * Frequency(steps[q]), held = beat * 0.85;
                mix.Add(start + q * beat, held + 0.2, [=](double t) {
                    return 0.3 * Envelope(t, 0.004, 0.7, held, 0.03) * (std::sin(w * t) + 0.35 * std::sin(2 * w * t) + 0.1 * std::sin(3 * w * t));
                });
            }
            // The pad: the chord's tones around middle C, soft.
            for (int interval : Intervals(chord.quality))
            {
                // The loops below fold each tone into the octave from 55 to 66, so the pad moves
                // little between chords: C major becomes 60, 64, 55 and A minor 57, 60, 64.
                int pitch = 48 + chord.root + interval;
                while (pitch < 55)
                    pitch += 12;
                while (pitch >= 67)
                    pitch -= 12;
                const double w = kTwoPi * Frequency(pitch);
                mix.Add(start, length + 0.3, [=](double t) {
                    return 0.045 * Envelope(t, 0.15, 0, length, 0.1) * (std::sin(w * t) + 0.15 * std::sin(2 * w * t));
                });
            }
        }
        // The beat: kick on one and three, snare on two and four, hats on the eighths; a phrase's
        // last bar ends on a second snare.
        const double barStart = 4.0 * double(bar) * beat;
        for (double k : {0.0, 2.0})
            mix.Add(barStart + k * beat, 0.35, [](double t) {
                // The phase is the integral of a frequency that falls from 120 Hz towards 45 Hz.
                // Multiplying the changing frequency by t instead would give a different glide.
                const double phase = kTwoPi * (45.0 * t + 75.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
                return 0.55 * std::exp(-t / 0.15) * std::sin(phase);
            });
        std::vector<double> snares = {1.0, 3.0};
        if (bar % 4 == 3)
            snares.push_back(3.5);
        for (double s : snares)
        {
            // Doubling the beat makes 3.5 a whole number, so each snare has its own seed: 51, 55
            // and 56 in the fourth bar.
            Noise noise{uint32_t(bar * 16 + unsigned(s * 2) + 1)};
            mix.Add(barStart + s * beat, 0.25, [noise](double t) mutable {
                return std::exp(-t / 0.06) * 0.2 * noise.Next() + 0.12 * std::exp(-t / 0.05) * std::sin(kTwoPi * 185.0 * t);
            });
        }
        for (int e = 0; e < 8; ++e)
        {
            Noise noise{uint32_t(7919 * (bar * 8 + unsigned(e)) + 3)};
            double last = 0;
            mix.Add(barStart + e * 0.5 * beat, 0.08, [noise, last](double t) mutable {
                // The difference of neighbouring noise samples cancels slow movement and leaves
                // the high frequencies of a hat.
                const double x = noise.Next(), high = x - last;
                last = x;
                return 0.07 * std::exp(-t / 0.015) * high;
            });
        }
    }

    std::vector<double>& samples = mix.Samples();
    double peak = 0;
    for (double v : samples)
        peak = std::max(peak, std::fabs(v));
    // The peak is taken after all sounds and wrapped tails are summed. A silent buffer gets a gain
    // of 0 instead of a division by zero.
    const double gain = peak > 0 ? kPeak / peak : 0.0;
    track.samples.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        track.samples[i] = float(samples[i] * gain);
    return track;
}

bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int rate, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        error = "cannot write " + path;
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.3f) != 0)
    {
        vorbis_info_clear(&info);
        std::fclose(file);
        error = "the Vorbis encoder refused " + std::to_string(rate) + " Hz";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x56656c74);
    bool written = true;
    ogg_page page;
    const auto writePage = [&] {
        // After one failed write `written` stays false and later pages are skipped, while the
        // encoder runs on to the common clean-up.
        written = written && std::fwrite(page.header, 1, size_t(page.header_len), file) == size_t(page.header_len) &&
                  std::fwrite(page.body, 1, size_t(page.body_len), file) == size_t(page.body_len);
    };
    {
        ogg_packet header, commentHeader, codeHeader;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentHeader);
        ogg_stream_packetin(&stream, &codeHeader);
        // Flushing forces the headers out at once, so the audio starts on a fresh page as Ogg
        // Vorbis requires.
        while (ogg_stream_flush(&stream, &page) != 0)
            writePage();
    }
    const auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    writePage();
            }
        }
    };
    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < samples.size(); at += kChunk)
    {
        const size_t count = std::min(kChunk, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, int(count));
        std::copy(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + count), buffer[0]);
        vorbis_analysis_wrote(&dsp, int(count));
        drain();
    }
    // Zero samples mark the end of the stream. The encoder then gives up its last blocks, which is
    // why drain runs once more.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();
    // The info goes last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // fclose stands first so that it runs even after a failed write; it can fail itself while
    // flushing buffered data.
    written = std::fclose(file) == 0 && written;
    if (!written)
        error = "cannot write " + path;
    return written;
}
} // namespace musictracks
