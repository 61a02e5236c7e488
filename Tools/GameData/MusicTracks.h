// The game's music, written by the bundle writer: four tunes (the main track and three others),
// each a melody over a bass line, a soft chord pad and a drum beat, rendered from their scores as
// mono samples and stored as Ogg Vorbis. A track loops without a seam: the notes that ring past
// its last bar sound again over its first, as they do when it plays round.
#pragma once

#include <string>
#include <vector>

namespace musictracks
{
constexpr int kRate = 22050;
constexpr int kTrackCount = 4;
// The tracks' peak: the music sits under the effects, and the two together stay below full scale.
constexpr float kPeak = 0.25f;

struct Track
{
    float beatsPerMinute;
    int bars;            // of four beats
    std::vector<float> samples;
    float Seconds() const { return float(samples.size()) / float(kRate); }
    float BeatSeconds() const { return 60.0f / beatsPerMinute; }
};

// Track 0 is the main one.
Track Render(int index);
// Writes mono samples (within full scale) as an Ogg Vorbis file; false, with the reason, when it
// cannot.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int rate, std::string& error);
} // namespace musictracks
