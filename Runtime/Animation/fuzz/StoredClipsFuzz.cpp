// Fuzz target of the stored animation clip. Byte 0 picks the read (0 native stream, 1 byte-swapped
// stream, 2 converting read over the clip's own type tree); the rest is the stored clip. A read
// either keeps a clip whose muscle clip is self-consistent or leaves it empty; the clip is then
// used as the players use it and written back, and the written form must read back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/fuzz/AnimationFuzzSupport.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
void UseClip(AnimationClip& clip)
{
    clip.Awake(kDidLoadFromDisk);
    const std::pair<float, float> range = clip.GetRange();
    VELTO_FUZZ_CHECK(!std::isnan(range.first) && !std::isnan(range.second), "a read clip has a range");
    clip.HasHumanoidCurves();
    clip.GetApparentSpeed();
    for (FloatCurve& curve : clip.GetFloatCurves())
        curve.curve.Evaluate(range.first + 0.5f * (range.second - range.first));
    for (QuaternionCurve& curve : clip.GetRotationCurves())
        curve.curve.EvaluateClamped(range.second);
    if (movarin::ClipMuscleConstant* muscle = clip.GetMuscleClipObject())
        VELTO_FUZZ_CHECK(movarin::ValidateClipMuscleConstant(*muscle) == nullptr, "a kept muscle clip is sound");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!LinkAnimationAssetClasses())
        return 0;
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    AnimationClip* clip = Object::Produce<AnimationClip>();
    FuzzReadInto(*clip, data[0] % 3, stored.Data(), stored.Size());
    UseClip(*clip);

    // What a read kept writes and reads back unchanged.
    const std::vector<uint8_t> written = FuzzWriteObject(*clip);
    AnimationClip* again = Object::Produce<AnimationClip>();
    FuzzReadInto(*again, 0, written.data(), written.size());
    VELTO_FUZZ_CHECK(again->GetFloatCurves().size() == clip->GetFloatCurves().size() &&
                         again->GetEvents().size() == clip->GetEvents().size() &&
                         (again->GetMuscleClipObject() != nullptr) == (clip->GetMuscleClipObject() != nullptr),
                     "a written clip reads back");
    const std::vector<uint8_t> rewritten = FuzzWriteObject(*again);
    VELTO_FUZZ_CHECK(rewritten == written, "a written clip writes the same bytes again");
    DeleteObject(again);
    DeleteObject(clip);
    return 0;
}
