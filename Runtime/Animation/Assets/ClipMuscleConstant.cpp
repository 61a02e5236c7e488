// The muscle clip's check of its own indices and sample data after a read.
#include "Runtime/Animation/Assets/ClipMuscleConstant.h"

#include <cmath>
#include <cstring>

namespace movarin
{
namespace
{
float WordAsFloat(uint32_t word)
{
    float value;
    memcpy(&value, &word, 4);
    return value;
}

const char* ValidateStreamedClip(const StreamedClip& streamed)
{
    const uint32_t* words = streamed.data.Get();
    const uint64_t size = streamed.dataSize;
    // Every streamed curve starts with a key, so the data bounds the count (and the sampler's memory).
    if (streamed.curveCount > size / 5)
        return "more streamed curves than the data holds keys";
    for (uint64_t at = 0; at < size;)
    {
        // A frame: time, key count, then five words per key.
        if (size - at < 2)
            return "streamed frames run past their data";
        if (std::isnan(WordAsFloat(words[at])))
            return "a streamed frame time is NaN";
        const uint64_t keys = words[at + 1];
        at += 2;
        if (keys > (size - at) / 5)
            return "streamed frames run past their data";
        for (uint64_t k = 0; k < keys; ++k, at += 5)
            if (words[at] >= streamed.curveCount)
                return "a streamed key names a curve past its table";
    }
    return nullptr;
}

const char* ValidateDenseClip(const DenseClip& dense)
{
    if (dense.m_FrameCount < 0)
        return "a dense clip has a negative frame count";
    // The sampler reads frames clamped to [0, frame count - 1]: curves need a frame.
    if (dense.m_CurveCount != 0 && dense.m_FrameCount == 0)
        return "a dense clip has curves but no frames";
    if (uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
        return "dense samples do not cover their frames";
    if (std::isnan(dense.m_SampleRate) || std::isnan(dense.m_BeginTime))
        return "a dense clip time is NaN";
    return nullptr;
}
} // namespace

const char* ValidateClipMuscleConstant(const ClipMuscleConstant& constant)
{
    if (std::isnan(constant.m_StartTime) || std::isnan(constant.m_StopTime))
        return "a muscle clip time is NaN";
    const Clip* clip = constant.m_Clip.Get();
    uint64_t valueCount = 0;
    if (clip != nullptr)
    {
        if (const char* fault = ValidateStreamedClip(clip->m_StreamedClip))
            return fault;
        if (const char* fault = ValidateDenseClip(clip->m_DenseClip))
            return fault;
        valueCount = uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount +
                     clip->m_ConstantClip.dataSize;
    }
    const uint64_t deltaCount = constant.m_ValueArrayDeltaCount;
    for (int32_t index : constant.m_IndexArray)
    {
        if (index < -1 || (index >= 0 && (uint64_t(index) >= valueCount || (deltaCount != 0 && uint64_t(index) >= deltaCount))))
            return "a curve index is past its table";
    }
    return nullptr;
}
} // namespace movarin
