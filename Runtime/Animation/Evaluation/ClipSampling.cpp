// Clip curve sampling: the key stream walk with its segment cache, dense interpolation and constants.
#include "Runtime/Animation/Evaluation/ClipSampling.h"

#include <cstring>
#include <limits>

namespace movarin
{
namespace
{
// Samples a clip's curves at a time, in the order streamed, dense, constant. Streamed curves
// depend on ClipMemory: SeekStreamedClip moves its cursor through the key stream and stores each
// curve's current cubic segment, which SegmentValue then evaluates. Dense curves keep no state, as
// DenseRows works out two rows and a fraction from the time alone. EvaluateClip fills a whole
// output and EvaluateClipCurve reads one value, but both move the same cursor, so a memory belongs
// to one clip and must not be used by two threads at once.
float WordFloat(const uint32_t* words, uint32_t at)
{
    float value;
    memcpy(&value, words + at, 4);
    return value;
}

// Applies every frame at or before time; an earlier time walks again from the first frame. The
// walk never leaves the data, whatever the stream holds.
void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time)
{
    // The segments are already current, so reading many curves at one time walks the stream once.
    if (time == memory.m_LastTime)
        return;
    // A segment holds only its curve's latest applied key, so there is no stepping back.
    if (time < memory.m_LastTime)
    {
        memory.m_LastTime = -std::numeric_limits<float>::infinity();
        memory.m_Cursor = 0;
    }
    const uint32_t* words = streamed.data.Get();
    const uint32_t size = streamed.dataSize;
    uint32_t at = memory.m_Cursor / 4;
    // A frame starts with two words, its time and its key count. The subtraction is unsigned and
    // would wrap for a cursor past the end; at < size catches that.
    while (size - at >= 2 && at < size && WordFloat(words, at) <= time)
    {
        const float frameTime = WordFloat(words, at);
        const uint32_t keys = words[at + 1];
        // A key takes five words, the curve index and four coefficients. Dividing the words left
        // avoids the overflow that keys * 5 could have: 12 words left hold at most 2 keys. The
        // cursor stays on a frame that doesn't fit, so later walks stop there too.
        if (keys > (size - at - 2) / 5)
            break;
        at += 2;
        for (uint32_t k = 0; k < keys; ++k, at += 5)
        {
            const uint32_t curve = words[at];
            // Keys of curves without a segment are stepped over, not stored.
            if (curve < memory.m_StreamedCount)
            {
                ClipSegment& segment = memory.m_Segments[curve];
                segment.time = frameTime;
                memcpy(segment.c, words + at + 1, 16);
            }
        }
    }
    // The cursor rests on the first frame not applied, where a later time carries on.
    memory.m_Cursor = at * 4;
    memory.m_LastTime = time;
}

inline float SegmentValue(const ClipSegment& segment, float time)
{
    // The coefficients count from the key's own time, highest power first: (0, 0, 1, 10) half a
    // second after the key gives 10.5.
    const float d = time - segment.time;
    return ((segment.c[0] * d + segment.c[1]) * d + segment.c[2]) * d + segment.c[3];
}

// The two rows and the fraction of a dense sample at time.
bool DenseRows(const DenseClip& dense, float time, uint32_t& a, uint32_t& b, float& r)
{
    if (dense.m_FrameCount <= 0)
        return false;
    float f = (time - dense.m_BeginTime) * dense.m_SampleRate;
    // True only for NaN, whose conversion to an integer would be undefined.
    if (f != f)
        f = 0.0f;
    const float last = float(dense.m_FrameCount - 1);
    // Times far outside the frames clamp before the integer conversion.
    const float clamped = f < -2.0f ? -2.0f : f > last + 1.0f ? last + 1.0f : f;
    // The conversion truncates towards zero. A position of -0.5 gives row 0 with fraction -0.5,
    // which extrapolates backwards from rows 0 and 1; -1.5 gives -1, which puts both rows at 0.
    const int64_t i = int64_t(clamped);
    r = clamped - float(i);
    // Past the last row both indexes are the last one, so the fraction has no effect and the value
    // holds.
    a = uint32_t(i < 0 ? 0 : i > int64_t(last) ? int64_t(last) : i);
    b = i < 0 ? 0 : uint32_t(i + 1 > int64_t(last) ? int64_t(last) : i + 1);
    return true;
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    ClipMemory* memory = NewBlobRecord<ClipMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    memory->m_Segments = streamed ? static_cast<ClipSegment*>(allocator.Allocate(sizeof(ClipSegment) * streamed, 4)) : nullptr;
    // The count follows the allocation, so a failed one leaves no null segments to be read.
    memory->m_StreamedCount = memory->m_Segments ? streamed : 0;
    // A curve without a key yet reads as 0 rather than as whatever the memory held.
    if (memory->m_Segments)
        memset(memory->m_Segments, 0, sizeof(ClipSegment) * streamed);
    // Lies before any finite time, so the first sample walks from the first frame.
    memory->m_LastTime = -std::numeric_limits<float>::infinity();
    memory->m_Cursor = 0;
    // Added in 64 bits so the sum can't wrap. Constants are what remains, 5 - (2 + 2) = 1 for
    // example, and never more than the clip's data holds.
    const uint64_t used = uint64_t(streamed) + clip.m_DenseClip.m_CurveCount;
    memory->m_ConstantCount = totalCurveCount > used ? uint32_t(totalCurveCount - used) : 0;
    if (memory->m_ConstantCount > clip.m_ConstantClip.dataSize)
        memory->m_ConstantCount = clip.m_ConstantClip.dataSize;
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // Freed before the record, which holds the only pointer used to reach them.
    if (memory->m_Segments)
        allocator.Deallocate(memory->m_Segments);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(uint32_t curveCount, memory::Allocator& allocator)
{
    ClipOutput* output = NewBlobRecord<ClipOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Values = curveCount ? static_cast<float*>(allocator.Allocate(sizeof(float) * curveCount, 16)) : nullptr;
    output->m_Count = output->m_Values ? curveCount : 0;
    // Slots that no sample writes read as 0.
    if (output->m_Values)
        memset(output->m_Values, 0, sizeof(float) * curveCount);
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.m_Values;
    const uint32_t capacity = output.m_Count;
    uint32_t at = 0;
    if (memory.m_StreamedCount)
    {
        SeekStreamedClip(clip.m_StreamedClip, memory, time);
        const uint32_t n = memory.m_StreamedCount < capacity ? memory.m_StreamedCount : capacity;
        const ClipSegment* segments = memory.m_Segments;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = SegmentValue(segments[i], time);
        at = n;
    }
    const DenseClip& dense = clip.m_DenseClip;
    uint32_t a = 0, b = 0;
    float r = 0.0f;
    // Without frames the else branch still steps over the dense slots, which keep their contents,
    // so the constants stay at their own indexes.
    if (dense.m_CurveCount && DenseRows(dense, time, a, b, r))
    {
        const float* rowA = dense.m_SampleArray.Get() + uint64_t(a) * dense.m_CurveCount;
        const float* rowB = dense.m_SampleArray.Get() + uint64_t(b) * dense.m_CurveCount;
        for (uint32_t k = 0; k < dense.m_CurveCount && at < capacity; ++k, ++at)
            out[at] = rowA[k] + r * (rowB[k] - rowA[k]);
    }
    else
        at += dense.m_CurveCount < capacity - at ? dense.m_CurveCount : capacity - at;
    const float* constants = clip.m_ConstantClip.data.Get();
    for (uint32_t k = 0; k < memory.m_ConstantCount && at < capacity; ++k, ++at)
        out[at] = constants[k];
}

float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t index)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (index < streamed)
    {
        if (index >= memory.m_StreamedCount)
            return 0.0f;
        // Updates the segments of all streamed curves, not just this one.
        SeekStreamedClip(clip.m_StreamedClip, memory, time);
        return SegmentValue(memory.m_Segments[index], time);
    }
    // The index is rebased for each kind in turn: with two streamed and two dense curves, index 4
    // becomes 2 and then 0, the first constant.
    index -= streamed;
    const DenseClip& dense = clip.m_DenseClip;
    if (index < dense.m_CurveCount)
    {
        uint32_t a = 0, b = 0;
        float r = 0.0f;
        if (!DenseRows(dense, time, a, b, r))
            return 0.0f;
        const float A = dense.m_SampleArray[uint64_t(a) * dense.m_CurveCount + index];
        const float B = dense.m_SampleArray[uint64_t(b) * dense.m_CurveCount + index];
        return A + r * (B - A);
    }
    index -= dense.m_CurveCount;
    return index < memory.m_ConstantCount ? clip.m_ConstantClip.data[index] : 0.0f;
}
} // namespace movarin
