// Channels and the mix: gains from volume, pan and 3D position, linear resampling, delays, ends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
const float kSpeedOfSound = 340.0f;

// What ComputeGains works out for one channel and one block: a gain for each source and output
// pair, a factor on the playing speed, and the volume after distance and cone.
struct ChannelGains
{
    float gain[kMaxSoundChannels][kMaxOutputChannels];
    float frequencyScale;
    float audibility;
};

Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands sets the sign: up (0,1,0) crossed with forward (0,0,1) gives (1,0,0),
// the right-hand side that the panning relies on.
Vector Cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vector& a) { return std::sqrt(Dot(a, a)); }

// The 2D bit wins when both bits are set.
bool Is3D(uint32_t mode)
{
    return (mode & kMode3D) != 0 && (mode & kMode2D) == 0;
}

// Inverse distance between the minimum and maximum distance, scaled by the rolloff scale.
float DefaultRolloff(const Channel::Impl* channel, float distance, float rolloffScale)
{
    // The floor keeps the division below defined when the minimum distance is 0.
    const float minimum = std::max(channel->minDistance, 1e-6f);
    // Beyond the maximum distance the gain stops falling and keeps the value it had there.
    const float d = std::min(distance, channel->maxDistance);
    if (d <= minimum)
        return 1.0f;
    // With minimum 1, scale 1 and distance 4 this is 1 / (1 + 3) = 0.25; at the minimum distance
    // it is 1, so it joins the branch above without a step.
    return minimum / (minimum + rolloffScale * (d - minimum));
}

// The distance must be the length of toListener, since the cosine is normalised by it. The cone
// angles are full openings, not angles from the axis.
float ConeGain(const Channel::Impl* channel, const Vector& toListener, float distance)
{
    if (channel->coneInside >= 360.0f || distance <= 0.0f)
        return 1.0f;
    // The orientation is stored as given, so its length is divided out here; a zero vector has no
    // direction and turns the cone off.
    const float length = Length(channel->coneOrientation);
    if (length <= 0.0f)
        return 1.0f;
    float cosine = Dot(channel->coneOrientation, toListener) / (length * distance);
    // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. The factor
    // 2 turns the angle from the axis into a full opening: a listener 30 degrees off the axis
    // counts as 60.
    const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 2.0f * 57.2957795f;
    if (angle <= channel->coneInside)
        return 1.0f;
    if (angle >= channel->coneOutside)
        return channel->coneOutsideVolume;
    // With inside 60, outside 120 and outside volume 0.2, an angle of 90 gives t = 0.5 and a gain
    // of 1 - 0.8 * 0.5 = 0.6.
    const float t = (angle - channel->coneInside) / std::max(channel->coneOutside - channel->coneInside, 1e-6f);
    return 1.0f + (channel->coneOutsideVolume - 1.0f) * t;
}

// Builds the 2D volume and pan first, blends the 3D results over them by panLevel, and then
// spreads the outcome over the outputs. The whole gain table is rewritten, so pairs that are not
// set below stay silent.
void ComputeGains(System::Impl* system, Channel::Impl* channel, int sourceChannels, ChannelGains& out)
{
    float volume = channel->mute ? 0.0f : channel->volume;
    float pan = channel->pan;
    out.frequencyScale = 1.0f;
    if (Is3D(channel->mode))
    {
        // A head-relative position is already measured from the listener, so neither the
        // listener's place nor its velocity enters.
        const bool headRelative = (channel->mode & kMode3DHeadRelative) != 0;
        const Vector relative = headRelative ? channel->position3D : Sub(channel->position3D, system->listenerPosition);
        const float distance = Length(relative);
        float attenuation = system->rolloffCallback ? system->rolloffCallback(channel, distance)
                                                    : DefaultRolloff(channel, distance, system->rolloffScale);
        // A callback may return NaN or infinity, which would spread through the mix; such a
        // channel is silenced instead.
        if (!std::isfinite(attenuation))
            attenuation = 0.0f;
        // The cone needs the direction from the channel to the listener, which is the opposite of
        // relative.
        attenuation *= ConeGain(channel, Vector{-relative.x, -relative.y, -relative.z}, distance);
        float pan3D = 0.0f;
        // At distance 0 there is no direction to divide by, so the 3D pan stays in the centre and
        // the pitch is unchanged.
        if (distance > 0.0f)
        {
            Vector right = headRelative ? Vector{1, 0, 0} : Cross(system->listenerUp, system->listenerForward);
            // The right vector is not of unit length unless up and forward are perpendicular unit
            // vectors; if they are parallel it is zero and the pan stays centred.
            const float rightLength = Length(right);
            if (rightLength > 0.0f)
                pan3D = std::clamp(Dot(relative, right) / (rightLength * distance), -1.0f, 1.0f);
            // Doppler: speeds along the line between listener and channel.
            const float scale = system->dopplerScale * channel->dopplerLevel;
            if (scale > 0.0f)
            {
                // The direction points from the listener to the channel, so a positive listener
                // speed means approaching and a positive source speed means moving away.
                const Vector direction = {relative.x / distance, relative.y / distance, relative.z / distance};
                const float c = kSpeedOfSound * system->distanceFactor;
                const float listenerSpeed = headRelative ? 0.0f : Dot(system->listenerVelocity, direction) * scale;
                const float sourceSpeed = Dot(channel->velocity3D, direction) * scale;
                // With c = 340 and a source approaching at 34 the ratio is 340 / 306, about 1.11,
                // a higher pitch. The floor on the divisor keeps the ratio finite and positive for
                // a source as fast as sound or faster.
                const float ratio = (c + listenerSpeed) / std::max(c + sourceSpeed, 1e-3f);
                out.frequencyScale = std::clamp(ratio, 0.1f, 10.0f);
            }
        }
        // A level of 0 leaves plain 2D playback and 1 gives full 3D. An attenuation of 0.25 at
        // level 0.5 scales the volume by 1 - 0.75 * 0.5 = 0.625.
        const float level = std::clamp(channel->panLevel, 0.0f, 1.0f);
        volume *= 1.0f + (attenuation - 1.0f) * level;
        pan += (pan3D - pan) * level;
        out.frequencyScale = 1.0f + (out.frequencyScale - 1.0f) * level;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Panning lowers the far side and leaves the near side at full volume: pan 0.5 gives left 0.5
    // and right 1.0 times the volume, and the centre gives both in full.
    const float left = volume * std::min(1.0f, 1.0f - pan);
    const float right = volume * std::min(1.0f, 1.0f + pan);
    const int outputs = system->outputChannels;
    memset(out.gain, 0, sizeof(out.gain));
    out.audibility = volume;
    // A single output has no sides, so pan has no effect. The divisor stops at 2: mono goes in
    // whole, and with stereo or more each source channel goes in at half volume.
    if (outputs == 1)
    {
        for (int s = 0; s < sourceChannels; ++s)
            out.gain[s][0] = volume / float(std::min(sourceChannels, 2));
        return;
    }
    // Mono feeds the first two outputs; further outputs stay silent.
    if (sourceChannels == 1)
    {
        out.gain[0][0] = left;
        out.gain[0][1] = right;
        return;
    }
    const float side = 0.70710678f;
    for (int s = 0; s < sourceChannels; ++s)
    {
        // With more than two outputs, a source channel that has an output of its own goes straight
        // to it; pan touches the first two and the rest take the plain volume.
        if (s < outputs && outputs > 2)
        {
            out.gain[s][s] = s == 0 ? left : s == 1 ? right : volume;
            continue;
        }
        // Reached for stereo output, and for source channels beyond the last output. Centre and
        // surround channels are folded into the front pair at about 0.707, which halves their
        // power on each side.
        switch (s)
        {
        case 0: out.gain[0][0] = left; break;
        case 1: out.gain[1][1] = right; break;
        case 2:
            out.gain[2][0] = left * side;
            out.gain[2][1] = right * side;
            break;
        case 3: break; // low frequencies are not folded down
        default:
            // Even channels go left and odd ones right, so 4 and 6 join output 0 and 5 and 7 join
            // output 1. Channels from 8 on are dropped.
            if (s < 8)
                out.gain[s][(s & 1) ? 1 : 0] = ((s & 1) ? right : left) * side;
            break;
        }
    }
}

// Pitches multiply up the chain of parents: a group at 0.5 inside a group at 1.5 plays at 0.75. A
// null group gives 1.
float GroupPitch(const ChannelGroup::Impl* group)
{
    float pitch = 1.0f;
    for (; group != nullptr; group = group->parent)
        pitch *= group->pitch;
    return pitch;
}

// One paused group anywhere up the chain is enough to hold the channel.
bool GroupPaused(const ChannelGroup::Impl* group)
{
    for (; group != nullptr; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

// A loop count of 0 means no repeats are left. A count of -1 loops without end, because
// AdvancePosition counts down positive values only.
bool Looping(const Channel::Impl* channel)
{
    return (channel->mode & kModeLoopNormal) != 0 && channel->loopCount != 0;
}

// Advances the frame position by step × frames over the loop region; false when a non-looping
// channel runs past the end. Streams count their loops where they decode.
bool AdvancePosition(Channel::Impl* channel, double advance, uint64_t frames, bool countLoops)
{
    channel->position += advance;
    if (Looping(channel))
    {
        // loopEnd is the last frame that is played, so the region is one frame longer than the
        // difference: 0 to 99 spans 100 frames.
        const double end = double(channel->loopEnd) + 1.0;
        const double span = end - double(channel->loopStart);
        // More than one pass can fit into a block: with a region of 0 to 99, position 250 drops to
        // 150 and then to 50. The span test guards against a region that would never bring the
        // position down.
        while (channel->position >= end && span > 0.0)
        {
            channel->position -= span;
            // When the last repeat is used up the position is already back in the region, and the
            // channel then plays on past loopEnd to the end of the sound. A count of 1 therefore
            // plays the region twice.
            if (countLoops && channel->loopCount > 0 && --channel->loopCount == 0)
                break;
        }
        return true;
    }
    // A frame count of 0 gives no end to compare with, so the channel goes on.
    return frames == 0 || channel->position < double(frames);
}

// Linear interpolation of interleaved source frames into the mix; returns the frames mixed.
template<int SC, int C>
void ResampleFixed(const float* source, uint64_t sourceFrames, double& position, double step, float* destination,
                   uint32_t count, const ChannelGains& gains, bool wrap, uint32_t loopStart, uint32_t loopEnd)
{
    // The gains are copied into an array of exactly the size of the template, so the inner loops
    // have fixed bounds.
    float g[SC][C];
    for (int s = 0; s < SC; ++s)
        for (int c = 0; c < C; ++c)
            g[s][c] = gains.gain[s][c];
    double p = position;
    for (uint32_t f = 0; f < count; ++f)
    {
        uint64_t i = uint64_t(p);
        // The fraction weighs the two neighbouring frames: at position 2.25 the output is three
        // quarters of frame 2 and one quarter of frame 3.
        const float t = float(p - double(i));
        uint64_t next = i + 1;
        // At the seam the neighbour of the last loop frame is the first one, so the interpolation
        // runs smoothly into the next pass.
        if (wrap && next > loopEnd)
            next = loopStart;
        const float* a = source + i * SC;
        // After the last source frame there is no neighbour; the frame is paired with itself,
        // which holds its value instead of reading past the data.
        const float* b = next < sourceFrames ? source + next * SC : a;
        float* out = destination + size_t(f) * C;
        for (int s = 0; s < SC; ++s)
        {
            const float v = a[s] + (b[s] - a[s]) * t;
            for (int c = 0; c < C; ++c)
                out[c] += v * g[s][c];
        }
        p += step;
        // Subtracting the span keeps the fraction: with a loop of 100 to 199, position 200.5
        // becomes 100.5. A jump to loopStart would shift the phase a little on each pass.
        if (wrap && p >= double(loopEnd) + 1.0)
            p -= double(loopEnd) + 1.0 - double(loopStart);
        else if (!wrap && uint64_t(p) >= sourceFrames)
            break;
    }
    position = p;
}

// Stereo into stereo, each side to its own output (the usual case): half the multiplies. Looping
// and, with loop points inside the data, every next frame inside it are settled before the loop.
template <bool Wrap, bool NextInside>
void ResampleSideBySideLoop(const float* source, uint64_t sourceFrames, double& position, double step,
                            float* destination, uint32_t count, float left, float right, uint32_t loopStart,
                            uint32_t loopEnd)
{
    // Computed once ahead of the loop, as neither value changes within a block.
    const double loopEndExclusive = double(loopEnd) + 1.0;
    const double span = loopEndExclusive - double(loopStart);
    double p = position;
    for (uint32_t f = 0; f < count; ++f)
    {
        const uint64_t i = uint64_t(p);
        const float t = float(p - double(i));
        uint64_t next = i + 1;
        if (Wrap && next > loopEnd)
            next = loopStart;
        const float* a = source + i * 2;
        // NextInside drops the bounds test, so the caller must have made sure that both loopStart
        // and loopEnd lie inside the data.
        const float* b = NextInside || next < sourceFrames ? source + next * 2 : a;
        destination[size_t(f) * 2] += (a[0] + (b[0] - a[0]) * t) * left;
        destination[size_t(f) * 2 + 1] += (a[1] + (b[1] - a[1]) * t) * right;
        p += step;
        if (Wrap)
        {
            // This subtracts one span per output frame, so a step longer than the loop region is
            // not fully brought back here.
            if (p >= loopEndExclusive)
                p -= span;
        }
        else if (uint64_t(p) >= sourceFrames)
            break;
    }
    position = p;
}

void ResampleSideBySide(const float* source, uint64_t sourceFrames, double& position, double step, float* destination,
                        uint32_t count, const ChannelGains& gains, bool wrap, uint32_t loopStart, uint32_t loopEnd)
{
    // Only the straight gains are read; the caller has checked that the crossed ones are zero.
    const float left = gains.gain[0][0], right = gains.gain[1][1];
    // In a loop the next frame is at most loopEnd or else loopStart, so with both inside the data
    // each read of it is in range and the test can go. If the points reach outside, the checked
    // version is used.
    if (wrap && loopStart <= loopEnd && loopEnd < sourceFrames)
        ResampleSideBySideLoop<true, true>(source, sourceFrames, position, step, destination, count, left, right,
                                           loopStart, loopEnd);
    else if (wrap)
        ResampleSideBySideLoop<true, false>(source, sourceFrames, position, step, destination, count, left, right,
                                            loopStart, loopEnd);
    else
        ResampleSideBySideLoop<false, false>(source, sourceFrames, position, step, destination, count, left, right,
                                             loopStart, loopEnd);
}

// The same steps as ResampleFixed with the channel counts known only at run time; a change to the
// interpolation or the wrap belongs in all three loops.
void ResampleGeneric(const float* source, uint64_t sourceFrames, int sourceChannels, int outputs, double& position,
                     double step, float* destination, uint32_t count, const ChannelGains& gains, bool wrap,
                     uint32_t loopStart, uint32_t loopEnd)
{
    double p = position;
    for (uint32_t f = 0; f < count; ++f)
    {
        uint64_t i = uint64_t(p);
        const float t = float(p - double(i));
        uint64_t next = i + 1;
        if (wrap && next > loopEnd)
            next = loopStart;
        const float* a = source + i * uint64_t(sourceChannels);
        const float* b = next < sourceFrames ? source + next * uint64_t(sourceChannels) : a;
        float* out = destination + size_t(f) * size_t(outputs);
        for (int s = 0; s < sourceChannels; ++s)
        {
            const float v = a[s] + (b[s] - a[s]) * t;
            for (int c = 0; c < outputs; ++c)
                out[c] += v * gains.gain[s][c];
        }
        p += step;
        if (wrap && p >= double(loopEnd) + 1.0)
            p -= double(loopEnd) + 1.0 - double(loopStart);
        else if (!wrap && uint64_t(p) >= sourceFrames)
            break;
    }
    position = p;
}

// Adds to the destination and does not clear it. When a sound without a loop runs out, the
// remaining output frames are left as they are, and position tells where reading stopped.
void Resample(const float* source, uint64_t sourceFrames, int sourceChannels, int outputs, double& position,
              double step, float* destination, uint32_t count, const ChannelGains& gains, bool wrap,
              uint32_t loopStart, uint32_t loopEnd)
{
    // With no data even the first frame could not be read.
    if (sourceFrames == 0)
        return;
    // ComputeGains leaves the crossed gains at zero for stereo into stereo, which is what lets
    // this cheaper path give the same result.
    if (outputs == 2 && sourceChannels == 2 && gains.gain[0][1] == 0.0f && gains.gain[1][0] == 0.0f)
        ResampleSideBySide(source, sourceFrames, position, step, destination, count, gains, wrap, loopStart, loopEnd);
    else if (outputs == 2 && sourceChannels == 1)
        ResampleFixed<1, 2>(source, sourceFrames, position, step, destination, count, gains, wrap, loopStart, loopEnd);
    else if (outputs == 2 && sourceChannels == 2)
        ResampleFixed<2, 2>(source, sourceFrames, position, step, destination, count, gains, wrap, loopStart, loopEnd);
    else
        ResampleGeneric(source, sourceFrames, sourceChannels, outputs, position, step, destination, count, gains, wrap,
                        loopStart, loopEnd);
}

// One buffer is shared by the streams of the system: its contents hold until the next call, and it
// grows but does not shrink.
float* MixScratch(System::Impl* system, uint32_t frames, int channels)
{
    // The stored size counts floats, not frames: 514 stereo frames need 1028.
    const uint32_t needed = frames * uint32_t(channels);
    if (needed > system->mixScratchFrames)
    {
        float* grown = static_cast<float*>(KitRealloc(system->mixScratch, size_t(needed) * sizeof(float), kMemoryDSPBuffer, "mix"));
        // The pointer and size are replaced only after success, so after a failure they still
        // describe the same block.
        if (grown == nullptr)
            return nullptr;
        system->mixScratch = grown;
        system->mixScratchFrames = needed;
    }
    return system->mixScratch;
}

// Runs during the mix, so the end callback is not called here; the channel waits in the ended list
// for DeliverEndedChannels.
void MarkEnded(Channel::Impl* channel)
{
    SetChannelState(channel, kChannelStateEnded);
    channel->system->ended.push_back(channel);
}

// Two positions are kept: streamPosition grows without wrapping and counts frames since the stream
// was last restarted, while position wraps over the loop and is what getPosition reports.
void RenderStream(System::Impl* system, Channel::Impl* channel, float* destination, uint32_t count, double step,
                  const ChannelGains& gains, bool render)
{
    Sound::Impl* sound = channel->sound;
    const int channels = sound->format.channels;
    const uint64_t first = uint64_t(channel->streamPosition);
    const double last = channel->streamPosition + step * double(count > 0 ? count - 1 : 0);
    // One frame for the last position itself and one more as its neighbour. From 10.5 with step 1
    // and 4 output frames the last position is 13.5, so 13 - 10 + 2 = 5 frames are needed, 10 to
    // 14.
    const uint32_t needed = uint32_t(uint64_t(last) - first + 2);
    float* frames = MixScratch(system, needed, channels);
    // Without a buffer nothing is fetched and neither position moves, so the stream continues from
    // the same place in the next block.
    if (frames == nullptr)
        return;
    // Fetched even when the channel is virtual, so decoding keeps pace and the channel can become
    // audible again at the right place.
    const uint32_t available = FetchStreamFrames(sound, channel, first, needed, frames);
    // The buffer starts at the whole frame first, so the fraction alone is left as the read
    // position.
    double local = channel->streamPosition - double(first);
    if (render)
        Resample(frames, needed, channels, system->outputChannels, local, step, destination, count, gains, false, 0, 0);
    channel->streamPosition += step * double(count);
    // The result is not used: the end of a stream is decided below from the decoder, not from the
    // length in its format.
    AdvancePosition(channel, step * double(count), sound->format.frames, false);
    // Both are needed: the decoder may finish well before the frames it has already delivered are
    // played.
    if (sound->decoderEnded && channel->streamPosition >= double(first + available))
        MarkEnded(channel);
}

// Works out which part of the block the channel sounds in, mixes that part, moves the position on,
// and lastly applies an end or a pause that falls in this block.
void RenderChannel(System::Impl* system, Channel::Impl* channel, float* destination, uint32_t length)
{
    if (channel->state != kChannelStatePlaying || channel->paused || GroupPaused(channel->group))
        return;
    // The clock still stands at the first frame of this block, because MixBlock moves it on after
    // the mix.
    const uint64_t clock = system->clock.load(std::memory_order_relaxed);
    uint32_t begin = 0, end = length;
    if (channel->delayStart > clock)
    {
        // With clock 1000, a block of 512 and a start at 1200, the channel begins 200 frames in; a
        // start at 1512 or later belongs to a later block.
        if (channel->delayStart >= clock + length)
            return;
        begin = uint32_t(channel->delayStart - clock);
    }
    bool endsHere = false, pausesHere = false;
    // Zero means no end is set. An end at or before the first sounding frame gives an empty range,
    // and the channel ends without being heard.
    if (channel->delayEnd != 0 && channel->delayEnd < clock + length)
    {
        end = channel->delayEnd > clock + begin ? uint32_t(channel->delayEnd - clock) : begin;
        endsHere = true;
    }
    // Compared with the shortened end, so a pause counts only if it comes before the scheduled
    // end; the channel then pauses and does not end in this block.
    if (channel->delayPause != 0 && channel->delayPause < clock + end)
    {
        end = channel->delayPause > clock + begin ? uint32_t(channel->delayPause - clock) : begin;
        pausesHere = true;
        endsHere = false;
    }
    const uint32_t count = end - begin;
    const int outputs = system->outputChannels;
    float* out = destination + size_t(begin) * size_t(outputs);
    // A virtual channel skips the mixing but still advances, ends and pauses on time.
    const bool render = !channel->isVirtual;

    if (channel->sourceDSP)
    {
        ChannelGains gains;
        // The unit's output already has the channel layout of the system, so that count serves as
        // the source count.
        ComputeGains(system, channel, outputs, gains);
        channel->audibility = gains.audibility;
        // Called before the test for virtual channels, so the unit runs for inaudible ones as
        // well.
        const float* produced = ProcessUnit(channel->sourceDSP, length);
        if (render)
            for (uint32_t f = 0; f < count; ++f)
                for (int s = 0; s < outputs; ++s)
                    for (int c = 0; c < outputs; ++c)
                        out[size_t(f) * size_t(outputs) + size_t(c)] += produced[size_t(f) * size_t(outputs) + size_t(s)] * gains.gain[s][c];
    }
    else if (Sound::Impl* sound = channel->sound)
    {
        ChannelGains gains;
        ComputeGains(system, channel, sound->format.channels, gains);
        channel->audibility = gains.audibility;
        // Source frames per output frame: a 24000 Hz sound on a 48000 Hz system has step 0.5,
        // before pitch and Doppler. A negative product becomes 0, which holds the position, as the
        // resamplers cannot read backwards.
        const double step = std::max(0.0, double(channel->frequency) * double(GroupPitch(channel->group)) *
                                              double(gains.frequencyScale) / double(system->rate));
        if (sound->stream)
            RenderStream(system, channel, out, count, step, gains, render);
        else
        {
            const bool wrap = Looping(channel);
            if (render && count > 0)
            {
                // A copy, because AdvancePosition is the one that moves the channel and counts its
                // loops. Letting Resample change the position too would advance it twice.
                double p = channel->position;
                Resample(sound->samples, sound->frames, sound->format.channels, outputs, p, step, out, count, gains, wrap,
                         channel->loopStart, channel->loopEnd);
            }
            // Only the frames that sounded are counted, so a delayed start does not eat into the
            // sound.
            if (!AdvancePosition(channel, step * double(count), sound->frames, true))
                MarkEnded(channel);
        }
    }
    // The sound may have run out above; marking it again would put it into the ended list twice.
    if (channel->state != kChannelStatePlaying)
        return;
    if (endsHere)
        MarkEnded(channel);
    else if (pausesHere)
    {
        channel->paused = true;
        // Cleared because the time has passed: if it stayed, the channel would pause again in the
        // first block after being resumed.
        channel->delayPause = 0;
    }
}
} // namespace

// Each channel adds its output to the destination, so the buffer must hold zeros or an earlier mix
// on entry.
void RenderGroupChannels(ChannelGroup::Impl* group, float* destination, uint32_t length)
{
    System::Impl* system = group->system;
    // A channel that ends is moved to the ended list but stays in its group until update.
    for (size_t i = 0; i < group->channels.size(); ++i)
        RenderChannel(system, group->channels[i], destination, length);
}

void ChooseRealVoices(System::Impl* system)
{
    KitVector<Channel::Impl*>& playing = system->playing;
    // Clearing keeps the capacity, so the list is refilled in each block without a new allocation
    // once it has grown.
    playing.clear();
    for (int i = 0; i < system->maxChannels; ++i)
    {
        Channel::Impl* channel = &system->channels[i];
        // Decided afresh for each block, so a channel becomes real again as soon as there is room
        // for it.
        channel->isVirtual = false;
        if (channel->state == kChannelStatePlaying && !channel->paused)
            playing.push_back(channel);
    }
    // A negative limit counts as 0, which makes every playing channel virtual.
    if (playing.size() <= size_t(std::max(system->softwareChannels, 0)))
        return;
    // The most important first (lower priority numbers), older slots before newer on a tie.
    std::stable_sort(playing.begin(), playing.end(),
                     [](const Channel::Impl* a, const Channel::Impl* b) { return a->priority < b->priority; });
    // With a limit of 32 and 40 channels playing, entries 32 to 39 of the sorted list become
    // virtual.
    for (size_t i = size_t(std::max(system->softwareChannels, 0)); i < playing.size(); ++i)
        playing[i]->isVirtual = true;
}

// Advances the system by one block. A null destination is allowed: channels, capture and clock
// still move on, and the samples are just not handed out.
void MixBlock(System::Impl* system, float* destination, uint32_t length)
{
    ++system->block;
    // Must come before the graph runs, since RenderChannel reads isVirtual to decide whether to
    // mix.
    ChooseRealVoices(system);
    const float* mixed = ProcessUnit(system->soundcard, length);
    const size_t count = size_t(length) * size_t(system->outputChannels);
    // The sum of the sources can pass full scale; the device would clip it hard.
    if (count > system->limitedFrames)
    {
        float* grown = static_cast<float*>(KitRealloc(system->limited, count * sizeof(float), kMemoryDSPBuffer, "limiter"));
        if (grown)
        {
            system->limited = grown;
            system->limitedFrames = uint32_t(count);
        }
    }
    // If the buffer could not grow, the mix goes out without the limiter rather than being lost.
    if (mixed && system->limited && count <= system->limitedFrames)
    {
        LimitFrames(system, mixed, system->limited, length);
        mixed = system->limited;
    }
    if (destination && mixed)
        memcpy(destination, mixed, count * sizeof(float));
    else if (destination)
        memset(destination, 0, count * sizeof(float));
    // The capture sees the same frames as the destination, after the limiter.
    if (mixed)
        CaptureFrames(system, mixed, length);
    // Last, so that each delay in this block was measured from the block's first frame.
    system->clock.fetch_add(length, std::memory_order_relaxed);
}

namespace
{
// The limiter over frames of a channel count known when compiled (0: the system's).
template <size_t FixedChannels>
float LimitFramesOf(size_t channels, float release, float gain, const float* frames, float* destination,
                    uint32_t count)
{
    // Assigning a constant lets the compiler unroll the channel loops; in the version for 0 the
    // passed count stays.
    if (FixedChannels != 0)
        channels = FixedChannels;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* in = frames + size_t(i) * channels;
        float* out = destination + size_t(i) * channels;
        float peak = 0.0f;
        for (size_t c = 0; c < channels; ++c)
        {
            // A single NaN would otherwise reach the gain or the device; it is replaced by silence
            // for that sample.
            const float value = std::isfinite(in[c]) ? in[c] : 0.0f;
            out[c] = value;
            peak = std::max(peak, std::fabs(value));
        }
        // One gain serves all channels of a frame, which keeps the balance between them. A peak at
        // twice the ceiling gives 0.5, and a silent frame gives 1 without dividing by 0.
        const float target = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
        // Down at once, so no frame passes the ceiling; back up slowly.
        gain = target < gain ? target : gain + (target - gain) * release;
        // The gain already brings the peak down to the ceiling; the clamp catches what rounding
        // leaves above it.
        for (size_t c = 0; c < channels; ++c)
            out[c] = std::clamp(out[c] * gain, -kLimiterCeiling, kLimiterCeiling);
    }
    return gain;
}
} // namespace

// The gain is kept in the system between calls, so a recovery that began in one block carries on
// in the next without a jump.
void LimitFrames(System::Impl* system, const float* frames, float* destination, uint32_t count)
{
    const size_t channels = size_t(system->outputChannels);
    // About 100 ms to recover after a peak, so the gain does not pump with the waveform.
    const float release = 1.0f - std::exp(-1.0f / (0.1f * float(std::max(system->rate, 1))));
    if (channels == 2) // stereo, the usual output, unrolled
        system->limiterGain = LimitFramesOf<2>(channels, release, system->limiterGain, frames, destination, count);
    else
        system->limiterGain = LimitFramesOf<0>(channels, release, system->limiterGain, frames, destination, count);
}

// Splits a request into blocks: 1200 frames with a block length of 512 become 512, 512 and 176.
// The block length must not be 0, or the loop would make no progress.
void MixFrames(System::Impl* system, float* destination, uint32_t frames)
{
    while (frames > 0)
    {
        const uint32_t length = std::min(frames, system->blockLength);
        MixBlock(system, destination, length);
        if (destination)
            destination += size_t(length) * size_t(system->outputChannels);
        frames -= length;
    }
}

// Removes each link to the channel, resets the slot and returns it to the free ring. It must run
// once per use, since a second call would enter the index into the ring twice.
void DetachChannel(Channel::Impl* channel)
{
    System::Impl* system = channel->system;
    if (ChannelGroup::Impl* group = channel->group)
        group->channels.erase(std::remove(group->channels.begin(), group->channels.end(), channel), group->channels.end());
    system->ended.erase(std::remove(system->ended.begin(), system->ended.end(), channel), system->ended.end());
    // The back link is cleared only if it still points here; it may already belong to another
    // channel.
    if (channel->sound && channel->sound->streamChannel == channel)
        channel->sound->streamChannel = nullptr;
    if (channel->sourceDSP && channel->sourceDSP->sourceOf == channel)
        channel->sourceDSP->sourceOf = nullptr;
    const int index = channel->index;
    System::Impl* owner = channel->system;
    SetChannelState(channel, kChannelStateFree);
    // Rebuilt in place so that each field returns to its default while the address stays valid.
    // The system and the index identify the slot and are saved around this.
    channel->~Impl();
    new (channel) Channel::Impl();
    channel->system = owner;
    channel->index = index;
    const size_t ring = system->freeRing.size();
    // Added at the tail: with 8 slots, head 6 and 3 free entries the index goes to (6 + 3) % 8 =
    // 1. New channels come from the head, so a slot rests as long as possible before reuse.
    system->freeRing[(system->freeHead + system->freeCount) % ring] = index;
    ++system->freeCount;
}

// Does nothing for a free slot. Otherwise the slot is free when this returns, and a pointer to the
// channel's old state no longer describes it.
void StopChannel(Channel::Impl* channel)
{
    if (channel->state == kChannelStateFree)
        return;
    SetChannelState(channel, kChannelStateEnded);
    // The end callback runs before stop returns; it may stop other channels.
    if (channel->callback)
        channel->callback(channel, kChannelCallbackEnd, nullptr, nullptr);
    // The callback may have led to the slot being freed already.
    if (channel->state != kChannelStateFree)
        DetachChannel(channel);
}

void DeliverEndedChannels(System::Impl* system)
{
    // Takes one entry at a time and looks at the list again, because a callback can stop channels
    // and so change the list; iterators would not survive that.
    while (!system->ended.empty())
    {
        Channel::Impl* channel = system->ended.front();
        // Removed before the callback runs, so the same entry cannot be delivered again from
        // inside it.
        system->ended.erase(system->ended.begin());
        // The state may have moved on since the channel was listed.
        if (channel->state != kChannelStateEnded)
            continue;
        if (channel->callback)
            channel->callback(channel, kChannelCallbackEnd, nullptr, nullptr);
        if (channel->state != kChannelStateFree)
            DetachChannel(channel);
    }
}

// Takes a slot, by reuse, by index or from the free ring, and fills it from the sound or the unit.
// The handle is written on success only, after the channel is complete.
Result PlayOnChannel(System::Impl* system, int index, Sound::Impl* sound, DSP::Impl* dsp, bool paused, Channel** handle)
{
    // Exactly one source is required: both given or both missing is refused.
    if (handle == nullptr || (sound == nullptr) == (dsp == nullptr))
        return kErrInvalidParam;
    Channel::Impl* channel = nullptr;
    if (index == kChannelReuse && *handle != nullptr)
    {
        channel = ImplOf(*handle);
        if (channel->system != system)
            return kErrInvalidHandle;
        // Runs the old channel's end callback before the slot is taken over, and puts the slot
        // back into the free ring.
        StopChannel(channel);
    }
    else if (index >= 0)
    {
        if (index >= system->maxChannels)
            return kErrInvalidParam;
        channel = &system->channels[index];
        StopChannel(channel);
    }
    else
    {
        // When no slot is free the call fails; no playing channel is pushed out, whatever its
        // priority.
        if (system->freeCount == 0)
            return kErrChannelAlloc;
    }
    // The slot leaves the free ring (a stopped slot was just put at its end).
    const size_t ring = system->freeRing.size();
    // The head is the slot that has been free the longest.
    if (channel == nullptr)
        channel = &system->channels[system->freeRing[system->freeHead]];
    for (size_t i = 0; i < system->freeCount; ++i)
    {
        const size_t at = (system->freeHead + i) % ring;
        if (system->freeRing[at] != channel->index)
            continue;
        // The entries ahead of the slot move one place towards the tail and the head follows.
        // Removing 7 from 3, 7, 2 first gives 3, 3, 2 and then, with the head moved, 3, 2, so the
        // order of the others is kept.
        for (size_t j = i; j > 0; --j)
            system->freeRing[(system->freeHead + j) % ring] = system->freeRing[(system->freeHead + j - 1) % ring];
        system->freeHead = (system->freeHead + 1) % ring;
        --system->freeCount;
        break;
    }
    SetChannelState(channel, kChannelStatePlaying);
    channel->paused = paused;
    // Every channel starts in the master group; setChannelGroup moves it later.
    channel->group = system->master;
    system->master->channels.push_back(channel);
    if (sound)
    {
        // A stream has one decoder and so one channel at a time; the earlier one is stopped before
        // its back link is replaced.
        if (sound->stream && sound->streamChannel)
            StopChannel(sound->streamChannel);
        channel->sound = sound;
        // These are copies, so later changes on the channel leave the defaults of the sound alone.
        channel->mode = sound->mode;
        channel->frequency = sound->defaultFrequency;
        channel->volume = sound->defaultVolume;
        channel->pan = sound->defaultPan;
        channel->priority = sound->defaultPriority;
        channel->loopCount = sound->loopCount;
        channel->loopStart = sound->loopStart;
        channel->loopEnd = sound->loopEnd;
        if (sound->stream)
        {
            sound->streamChannel = channel;
            RestartStream(sound, 0);
        }
    }
    else
    {
        // A unit likewise feeds one channel at a time.
        if (dsp->sourceOf)
            StopChannel(dsp->sourceOf);
        channel->sourceDSP = dsp;
        channel->mode = kMode2D;
        channel->frequency = float(system->rate);
        dsp->sourceOf = channel;
        DisconnectAllOf(dsp, false, true);
    }
    *handle = channel;
    return kOK;
}

// ---- Channel

#define VELTO_CHANNEL_LOCKED                           \
    Impl* channel = ImplOf(this);                      \
    KitLock lock(channel->system->lock);               \
    if (channel->state == kChannelStateFree)           \
        return kErrInvalidHandle;

// The macro locks the system until the method returns and refuses a free slot, so argument checks
// come after the handle check and a bad handle is reported first.
Result Channel::getSystemObject(System** system)
{
    VELTO_CHANNEL_LOCKED
    if (system == nullptr)
        return kErrInvalidParam;
    *system = channel->system->owner;
    return kOK;
}

Result Channel::stop()
{
    VELTO_CHANNEL_LOCKED
    StopChannel(channel);
    return kOK;
}

// The check is an expression over value, evaluated under the lock before anything is stored, so a
// refused value leaves the channel unchanged.
#define VELTO_CHANNEL_SETTER(Name, Type, field, check) \
    Result Channel::Name(Type value)                   \
    {                                                  \
        VELTO_CHANNEL_LOCKED                           \
        if (!(check))                                  \
            return kErrInvalidParam;                   \
        channel->field = value;                        \
        return kOK;                                    \
    }
// On failure the caller's variable is not written.
#define VELTO_CHANNEL_GETTER(Name, Type, field) \
    Result Channel::Name(Type* value)           \
    {                                           \
        VELTO_CHANNEL_LOCKED                    \
        if (value == nullptr)                   \
            return kErrInvalidParam;            \
        *value = channel->field;                \
        return kOK;                             \
    }

// The finite checks keep NaN and infinity out of the mix. Volume and pan are not limited to a
// range here; ComputeGains clamps the pan when it is used.
VELTO_CHANNEL_SETTER(setPaused, bool, paused, true)
VELTO_CHANNEL_GETTER(getPaused, bool, paused)
VELTO_CHANNEL_SETTER(setVolume, float, volume, std::isfinite(value))
VELTO_CHANNEL_GETTER(getVolume, float, volume)
VELTO_CHANNEL_SETTER(setFrequency, float, frequency, std::isfinite(value))
VELTO_CHANNEL_GETTER(getFrequency, float, frequency)
VELTO_CHANNEL_SETTER(setPan, float, pan, std::isfinite(value))
VELTO_CHANNEL_GETTER(getPan, float, pan)
VELTO_CHANNEL_SETTER(setMute, bool, mute, true)
VELTO_CHANNEL_GETTER(getMute, bool, mute)
VELTO_CHANNEL_SETTER(setPriority, int, priority, value >= 0 && value <= 256)
VELTO_CHANNEL_GETTER(getPriority, int, priority)
VELTO_CHANNEL_SETTER(setLoopCount, int, loopCount, value >= -1)
VELTO_CHANNEL_SETTER(setCallback, ChannelCallback, callback, true)
VELTO_CHANNEL_SETTER(setUserData, void*, userData, true)
VELTO_CHANNEL_GETTER(getUserData, void*, userData)
VELTO_CHANNEL_SETTER(set3DDopplerLevel, float, dopplerLevel, std::isfinite(value) && value >= 0.0f && value <= 5.0f)
VELTO_CHANNEL_SETTER(set3DPanLevel, float, panLevel, std::isfinite(value) && value >= 0.0f && value <= 1.0f)
VELTO_CHANNEL_SETTER(set3DSpread, float, spread, std::isfinite(value) && value >= 0.0f && value <= 360.0f)
VELTO_CHANNEL_GETTER(isVirtual, bool, isVirtual)
VELTO_CHANNEL_GETTER(getAudibility, float, audibility)

#undef VELTO_CHANNEL_SETTER
#undef VELTO_CHANNEL_GETTER

namespace
{
// Converts a position to frames of the sound, or of the system for a channel fed by a unit. The
// result is not checked against the length; callers do that.
bool ToFrames(const Channel::Impl* channel, unsigned int value, uint32_t unit, double* frames)
{
    const Sound::Impl* sound = channel->sound;
    const double rate = sound ? double(sound->format.rate) : double(channel->system->rate);
    const int frameBytes = sound ? BytesPerSample(sound->format.format) * sound->format.channels : 0;
    switch (unit)
    {
    case kTimeUnitPCM: *frames = double(value); return true;
    // Keeps the fraction: 500 ms at 44100 Hz is frame 22050, and 1 ms is frame 44.1.
    case kTimeUnitMS: *frames = double(value) * rate / 1000.0; return true;
    case kTimeUnitPCMBytes:
        // Without a sound there is no sample format, so bytes have no meaning.
        if (frameBytes == 0)
            return false;
        *frames = double(value / unsigned(frameBytes));
        // The integer division rounded down to a whole frame: with 4 bytes per frame, byte 1002
        // lies in frame 250.
        return true;
    default: return false;
    }
}
} // namespace

Result Channel::setPosition(unsigned int position, uint32_t unit)
{
    VELTO_CHANNEL_LOCKED
    Sound::Impl* sound = channel->sound;
    if (sound == nullptr)
        return kErrUnsupported;
    // Length and format are not relied on until the sound has finished opening.
    if (sound->openState != kOpenStateReady)
        return kErrNotReady;
    double frame = 0.0;
    if (!ToFrames(channel, position, unit, &frame))
        return kErrInvalidParam;
    // The bound is the format's length for a stream and the frames held in memory otherwise; a
    // length of 0 sets no limit.
    const uint64_t frames = sound->stream ? sound->format.frames : sound->frames;
    if (frames > 0 && frame >= double(frames))
        return kErrInvalidParam;
    channel->position = frame;
    if (sound->stream)
    {
        // The stream restarts at the whole frame, and streamPosition counts from that restart, so
        // it goes back to 0.
        RestartStream(sound, uint64_t(frame));
        channel->streamPosition = 0.0;
    }
    return kOK;
}

Result Channel::getPosition(unsigned int* position, uint32_t unit)
{
    VELTO_CHANNEL_LOCKED
    if (position == nullptr)
        return kErrInvalidParam;
    const Sound::Impl* sound = channel->sound;
    const double rate = sound ? double(sound->format.rate) : double(channel->system->rate);
    switch (unit)
    {
    case kTimeUnitPCM: *position = unsigned(channel->position); return kOK;
    // Fractions are cut off, so a value read here may lie slightly before the exact position.
    case kTimeUnitMS: *position = unsigned(channel->position * 1000.0 / rate); return kOK;
    // The frame is made whole before it is multiplied, so the byte offset falls on a frame
    // boundary.
    case kTimeUnitPCMBytes:
        *position = sound ? unsigned(channel->position) * unsigned(BytesPerSample(sound->format.format) * sound->format.channels) : 0;
        return kOK;
    default: return kErrInvalidParam;
    }
}

Result Channel::setMode(uint32_t mode)
{
    VELTO_CHANNEL_LOCKED
    // Only the loop and 2D/3D choices apply to a playing channel.
    const uint32_t changeable = kModeLoopMask | kMode2D | kMode3D | kMode3DHeadRelative | kMode3DWorldRelative;
    // Each family of bits is replaced only if the caller names a bit of it: passing just a loop
    // bit leaves the 2D or 3D choice alone.
    uint32_t updated = channel->mode;
    if (mode & kModeLoopMask)
        updated = (updated & ~kModeLoopMask) | (mode & kModeLoopMask);
    if (mode & (kMode2D | kMode3D))
        updated = (updated & ~(kMode2D | kMode3D)) | (mode & (kMode2D | kMode3D));
    // World-relative is stored as the absence of the head-relative bit, the one bit that
    // ComputeGains tests.
    if (mode & (kMode3DHeadRelative | kMode3DWorldRelative))
        updated = (updated & ~(kMode3DHeadRelative | kMode3DWorldRelative)) | (mode & kMode3DHeadRelative);
    channel->mode = (channel->mode & ~changeable) | (updated & changeable);
    return kOK;
}

Result Channel::getMode(uint32_t* mode)
{
    VELTO_CHANNEL_LOCKED
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = channel->mode;
    return kOK;
}

// Both ends belong to the region and may be given in different units. Setting them does not turn
// looping on; that depends on the mode and the loop count.
Result Channel::setLoopPoints(unsigned int start, uint32_t startUnit, unsigned int end, uint32_t endUnit)
{
    VELTO_CHANNEL_LOCKED
    double first = 0.0, last = 0.0;
    if (!ToFrames(channel, start, startUnit, &first) || !ToFrames(channel, end, endUnit, &last) || first > last)
        return kErrInvalidParam;
    const uint64_t frames = channel->sound ? (channel->sound->stream ? channel->sound->format.frames : channel->sound->frames) : 0;
    // In a sound of 44100 frames at 44100 Hz an end of 1000 ms is frame 44100, one past the last,
    // and is refused.
    if (frames > 0 && last >= double(frames))
        return kErrInvalidParam;
    channel->loopStart = uint32_t(first);
    channel->loopEnd = uint32_t(last);
    return kOK;
}

// The times are on the system clock, which counts output frames, so they do not depend on the
// channel's frequency. High and low are the two halves of 64 bits: high 1 with low 0 is
// 4294967296.
Result Channel::setDelay(int type, unsigned int high, unsigned int low)
{
    VELTO_CHANNEL_LOCKED
    const uint64_t clock = uint64_t(high) << 32 | low;
    switch (type)
    {
    case kDelayDSPClockStart: channel->delayStart = clock; return kOK;
    // An end or a pause of 0 cancels it, because RenderChannel takes 0 as not set.
    case kDelayDSPClockEnd: channel->delayEnd = clock; return kOK;
    case kDelayDSPClockPause: channel->delayPause = clock; return kOK;
    default: return kErrInvalidParam;
    }
}

Result Channel::getDelay(int type, unsigned int* high, unsigned int* low)
{
    VELTO_CHANNEL_LOCKED
    uint64_t clock = 0;
    switch (type)
    {
    case kDelayDSPClockStart: clock = channel->delayStart; break;
    case kDelayDSPClockEnd: clock = channel->delayEnd; break;
    case kDelayDSPClockPause: clock = channel->delayPause; break;
    default: return kErrInvalidParam;
    }
    // Either half may be left out by passing null.
    if (high)
        *high = unsigned(clock >> 32);
    if (low)
        *low = unsigned(clock);
    return kOK;
}

// A null group puts the channel back into the master group.
Result Channel::setChannelGroup(ChannelGroup* group)
{
    VELTO_CHANNEL_LOCKED
    ChannelGroup::Impl* target = group ? ImplOf(group) : channel->system->master;
    if (target->system != channel->system)
        return kErrInvalidParam;
    // Removed before it is added, so even a move into the same group leaves one entry and the
    // channel is not mixed twice.
    if (ChannelGroup::Impl* old = channel->group)
        old->channels.erase(std::remove(old->channels.begin(), old->channels.end(), channel), old->channels.end());
    channel->group = target;
    target->channels.push_back(channel);
    return kOK;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    VELTO_CHANNEL_LOCKED
    if (group == nullptr)
        return kErrInvalidParam;
    *group = channel->group;
    return kOK;
}

// A paused channel still counts as playing, since pausing leaves the state alone; one that has
// ended but awaits its callback does not.
Result Channel::isPlaying(bool* playing)
{
    VELTO_CHANNEL_LOCKED
    if (playing == nullptr)
        return kErrInvalidParam;
    *playing = channel->state == kChannelStatePlaying;
    return kOK;
}

Result Channel::getCurrentSound(Sound** sound)
{
    VELTO_CHANNEL_LOCKED
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = channel->sound;
    return kOK;
}

// A null argument leaves that value as it was, so position and velocity can be set apart.
Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    VELTO_CHANNEL_LOCKED
    if (position)
        channel->position3D = *position;
    if (velocity)
        channel->velocity3D = *velocity;
    return kOK;
}

// Sets many channels under a single lock, so no block is mixed with only part of them moved if the
// mix holds the same lock.
Result System::set3DAttributesOf(Channel* const* channels, unsigned count, const Vector* position,
                                 const Vector* velocity, Result* results)
{
    // With a count of 0 both arrays may be null.
    if (count != 0 && (channels == nullptr || results == nullptr))
        return kErrInvalidParam;
    KitLock lock(m_Impl->lock);
    Result first = kOK;
    for (unsigned i = 0; i < count; ++i)
    {
        Channel::Impl* channel = ImplOf(channels[i]);
        Result result = kOK;
        if (channel->state == kChannelStateFree)
            result = kErrInvalidHandle;
        else
        {
            if (position)
                channel->position3D = *position;
            if (velocity)
                channel->velocity3D = *velocity;
        }
        results[i] = result;
        // A failed channel does not stop the rest: each gets its own result, and the first error
        // is returned.
        if (result != kOK && first == kOK)
            first = result;
    }
    return first;
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    VELTO_CHANNEL_LOCKED
    if (position)
        *position = channel->position3D;
    if (velocity)
        *velocity = channel->velocity3D;
    return kOK;
}

// The comparisons are written in the negative so that NaN, which fails each of them, is refused. A
// minimum of 0 is accepted; DefaultRolloff raises it slightly.
Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    VELTO_CHANNEL_LOCKED
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance) || !std::isfinite(maxDistance))
        return kErrInvalidParam;
    channel->minDistance = minDistance;
    channel->maxDistance = maxDistance;
    return kOK;
}

Result Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    VELTO_CHANNEL_LOCKED
    if (minDistance)
        *minDistance = channel->minDistance;
    if (maxDistance)
        *maxDistance = channel->maxDistance;
    return kOK;
}

// Any length will do, as ConeGain normalises it.
Result Channel::set3DConeOrientation(const Vector* orientation)
{
    VELTO_CHANNEL_LOCKED
    if (orientation == nullptr)
        return kErrInvalidParam;
    channel->coneOrientation = *orientation;
    return kOK;
}

// Angles are full openings in degrees, and outside may not be smaller than inside. An inside angle
// of 360 turns the cone off.
Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    VELTO_CHANNEL_LOCKED
    if (!(insideAngle >= 0.0f && insideAngle <= 360.0f) || !(outsideAngle >= insideAngle && outsideAngle <= 360.0f) ||
        !(outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return kErrInvalidParam;
    channel->coneInside = insideAngle;
    channel->coneOutside = outsideAngle;
    channel->coneOutsideVolume = outsideVolume;
    return kOK;
}

// Replaces the whole set; to change one value, read the set with getReverbProperties first.
Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    VELTO_CHANNEL_LOCKED
    if (properties == nullptr)
        return kErrInvalidParam;
    channel->reverb = *properties;
    return kOK;
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    VELTO_CHANNEL_LOCKED
    if (properties == nullptr)
        return kErrInvalidParam;
    *properties = channel->reverb;
    return kOK;
}

#undef VELTO_CHANNEL_LOCKED

} // namespace AudioKit
