// Motions and animation clips: life cycle, time range, the stored form and its older versions.
#include "Runtime/Animation/Assets/AnimationClip.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

// Reads, writes, measures and tears down animation clips. One templated Transfer covers loading,
// saving and reference remapping; after a load it either tidies the events or, on a fault, empties
// the clip as a whole. The muscle clip lives in the clip's own block allocator, so its pointer,
// its size and the blocks are released together. The time range is worked out on demand from
// curves and events and kept until Awake discards it. Changes to the clip are announced to its
// users with kOnDidModifyMotion.
VELTO_IMPLEMENT_ABSTRACT_CLASS(Motion)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Motion)
VELTO_IMPLEMENT_CLASS(AnimationClip)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AnimationClip)

namespace
{

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int32_t kAnimatorClassID = 95;
constexpr int32_t kTransformClassID = 4;

// Equal neighbouring times pass, as does an empty list: 0, 0.5, 0.5, 1 is accepted, while 0, 0.5,
// 0.4 fails at the third key. The finite test has to come first, because a comparison with NaN is
// false and would let the key through.
template<class Key>
bool KeyTimesAreSound(const dynamic_array<Key>& keys)
{
    for (uint64_t i = 0; i < keys.size(); ++i)
        if (!std::isfinite(keys[i].time) || (i > 0 && keys[i].time < keys[i - 1].time))
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Motion

template<class TransferFunction>
void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void Motion::CleanupOnDestroy()
{
    // AnimationClip sends its last message before it calls this, because after the clear there is
    // nobody left to notify.
    m_Users.Clear();
    Super::CleanupOnDestroy();
}

// Scales the length of the average velocity by 1 + (angular speed / 2) squared. A velocity of (3,
// 0, 4) and an angular speed of 2 give 5 * (1 + 1) = 10. A motion that turns on the spot still
// yields 0, since the turn only multiplies the linear part.
float Motion::GetApparentSpeed() const
{
    const Vector3f speed = GetAverageSpeed();
    const float s = std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z);
    const float a = GetAverageAngularSpeed() * 0.5f;
    return float(double(s) * (double(a) * double(a) + 1.0));
}

void RegisterClass_Motion()
{
    Object::RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// AnimationClip: life cycle

AnimationClip::AnimationClip(MemoryLabel label)
    : Motion(label), m_Allocator(movarin::memory::kAssetBlockSize), m_SampleRate(60.0f), m_Compressed(false),
      m_UseHighQualityCurve(true), m_WrapMode(0), m_Legacy(false), m_MuscleClip(nullptr), m_MuscleClipSize(0),
      m_CachedRange(0.0f, 0.0f), m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_ReadFault(nullptr)
{
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
}

void AnimationClip::InitializeClass()
{
    // The second name is the one Transfer uses for the field, so renaming it there means changing
    // this entry too.
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::CleanupClass() {}

void AnimationClip::Awake(int)
{
    SendToUsers(kOnDidModifyMotion);
    // This inverted infinite pair is the "not computed" mark that GetRange looks for. The (0, 0)
    // set by the constructor counts as a computed range, so only from here on does GetRange look
    // at the curves.
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
    UpdateLegacyStatesOfClip(this, m_LegacyStates);
}

void AnimationClip::SetName(const char* name)
{
    // A copy is needed because the base call overwrites m_Name. Setting the same name again sends
    // no message.
    const EngineString previous = m_Name;
    Super::SetName(name);
    if (m_Name != previous)
        SendToUsers(kOnDidModifyMotion);
}

void AnimationClip::CleanupOnDestroy()
{
    // Runs while the list is still full, so that the states are updated for a null clip before
    // they are unlinked below.
    UpdateLegacyStatesOfClip(nullptr, m_LegacyStates);
    // First() is fetched anew on each pass because RemoveFromList changes the list being walked;
    // the loop ends only because each call takes one state out.
    while (!m_LegacyStates.empty())
        m_LegacyStates.First()->RemoveFromList();
    SendToUsers(kOnDidModifyMotion);
    Super::CleanupOnDestroy();
}

// The record is never deleted by itself: it lies inside the allocator's blocks and goes with them.
// Pointers into the muscle clip are invalid after this call.
void AnimationClip::ReleaseMuscleClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_Allocator.FreeAllBlocks();
}

// The size matters only on the call that creates the record. Later calls return the existing
// record and ignore the argument, so a different size needs ReleaseMuscleClip first.
movarin::ClipMuscleConstant& AnimationClip::GetOrCreateMuscleClip(uint32_t storedSize)
{
    if (m_MuscleClip == nullptr)
    {
        m_MuscleClipSize = storedSize;
        // The block is added before the record is made, so that the record is allocated from an
        // allocator that already has the stored size at hand.
        m_Allocator.AppendBlock(storedSize);
        m_MuscleClip = movarin::NewBlobRecord<movarin::ClipMuscleConstant>(m_Allocator);
    }
    return *m_MuscleClip;
}

// ---------------------------------------------------------------------------------------------
// Motion operations and the time range

float AnimationClip::GetAverageDuration() const
{
    // Comes from the muscle clip alone. A clip that has only curves reports 0 here even though
    // GetRange finds a longer span.
    return m_MuscleClip ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (!m_MuscleClip)
        return Vector3f(0, 0, 0);
    const movarin::float4& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

bool AnimationClip::GetLoopTime() const
{
    return m_MuscleClip && m_MuscleClip->m_LoopTime;
}

// A single matching curve is enough. Transfer uses the answer to leave humanoid clips out of the
// renaming of old motion curves, so it must be asked after the float curves have been read.
bool AnimationClip::HasHumanoidCurves() const
{
    // Indices 0-13 are the motion and root curves; goals, muscles and fingers come after.
    for (const FloatCurve& curve : m_FloatCurves)
        if (curve.classID == kAnimatorClassID &&
            movarin::FindHumanCurveIndex(movarin::StringToHash(curve.attribute.c_str())) > 13)
            return true;
    return false;
}

dynamic_array<int32_t> AnimationClip::GetClipInstanceIDs() const
{
    dynamic_array<int32_t> ids(MemoryLabel::DynamicArray);
    ids.push_back(GetInstanceID());
    return ids;
}

std::pair<float, float> AnimationClip::GetRange()
{
    // Either end differing from the mark means the range is already known. The fallback further
    // down keeps the mark from being stored as a result, so a clip without keys is not walked
    // again on each call.
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    float start = kInfinity;
    float stop = -kInfinity;
    // Starting from the inverted pair, the first real range replaces both ends and later ones can
    // only extend them. An object-reference curve with keys at 0 and 2 in a 60 Hz clip contributes
    // 0 to 2 + 1/60.
    auto widen = [&](std::pair<float, float> range) {
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    };
    for (const QuaternionCurve& curve : m_RotationCurves)
        widen(curve.curve.GetRange());
    for (const Vector3Curve& curve : m_PositionCurves)
        widen(curve.curve.GetRange());
    for (const Vector3Curve& curve : m_ScaleCurves)
        widen(curve.curve.GetRange());
    for (const FloatCurve& curve : m_FloatCurves)
        widen(curve.curve.GetRange());
    // An object-reference key holds for one frame.
    for (const PPtrCurve& curve : m_PPtrCurves)
        if (!curve.curve.empty())
            widen(std::make_pair(curve.curve[0].time, curve.curve[curve.curve.size() - 1].time + 1.0f / m_SampleRate));
    // Reading just the two ends is enough because SanitizeEvents leaves the events in ascending
    // order after a load.
    if (!m_Events.empty())
        widen(std::make_pair(m_Events.front().time, m_Events.back().time));
    // Nothing widened the range, so a clip without keys and events gets a length of one second
    // instead of an infinite span.
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = std::make_pair(start, stop);
    return m_CachedRange;
}

// ---------------------------------------------------------------------------------------------
// Stored form

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    // Entry i of the compressed list belongs to rotation curve i; decompression relies on the same
    // pairing.
    compressed.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuaternion& curve = m_RotationCurves[i].curve;
        // Looking at the first key suffices when times ascend. The small tolerance lets rounding
        // noise just below zero pass, and the flag limits the message to one per clip. The curve
        // is compressed either way.
        if (!reported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            LogMessage(FormatString("Animation Clip %s contains negative time keys. This may cause your animation to "
                                    "look wrong, as negative time keys are not supported in compressed animation "
                                    "clips!",
                                    GetName())
                           .c_str(),
                       0, "", 1969, kLogModeLog, GetInstanceID(), 0, 0);
        }
        compressed[i].CompressQuaternionCurve(curve);
        compressed[i].m_Path = m_RotationCurves[i].path;
    }
}

bool AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    // Clearing before resizing gives each entry a fresh curve, so no old keys or paths survive. On
    // failure the list stays half filled; Transfer then empties the clip.
    m_RotationCurves.clear();
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        if (!compressed[i].DecompressQuaternionCurve(m_RotationCurves[i].curve))
            return false;
        m_RotationCurves[i].path = compressed[i].m_Path;
    }
    return true;
}

template<class TF>
void AnimationClip::TransferRotationCurves(TF& transfer)
{
    // Rotation curves hold no object references, so a remap pass has nothing to do here.
    if constexpr (movarin::kIsRemapKind<TF>)
        return;
    else
    {
        // The stored form carries one of the two lists; the other is stored empty.
        typedef std::vector<CompressedAnimationCurve, STLAllocator<CompressedAnimationCurve, MemoryLabel::Animation>>
            CompressedCurves;
        // m_Compressed decides which list carries data, so it must already have been transferred.
        // Both field names are still visited in the same order, which keeps the stored layout the
        // same for either choice.
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", 1);
            CompressedCurves unused;
            transfer.Transfer(unused, "m_CompressedRotationCurves", 1);
            return;
        }
        QuaternionCurves unused;
        transfer.Transfer(unused, "m_RotationCurves", 1);
        // With this flag the compressed list is left out of the transfer altogether, and
        // m_RotationCurves keeps what it held.
        if (transfer.GetFlags() & kOmitCompressedRotationCurves)
            return;
        std::vector<CompressedAnimationCurve> compressed;
        if constexpr (movarin::kIsWriteKind<TF>)
            CompressRotationCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 1);
        // Without the check that the field was really read, a missing field would decompress an
        // empty list and wipe the rotation curves. A failure is only noted here, so that the
        // remaining fields are still read in step; Transfer acts on it at the end.
        if (transfer.IsReading() && transfer.DidReadLastField() && !DecompressRotationCurves(compressed))
            m_ReadFault = "a compressed rotation curve does not hold its keys";
    }
}

template<class TF>
void AnimationClip::TransferMuscleClip(TF& transfer, movarin::BlobTransferContext& context)
{
    // The context is a local of Transfer, reached by the nested transfers through the user data.
    // The earlier pointer is put back so that none to the dead local remains.
    void* previous = transfer.GetUserData();
    transfer.SetUserData(&context);
    // The size goes first because the blob transfer on the next line takes it as input.
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    movarin::TransferBlobRoot(m_MuscleClipSize, m_MuscleClip, "m_MuscleClip", m_Allocator, transfer);
    transfer.SetUserData(previous);
}

// Turns the motion curves of a non-humanoid clip into root curves, so "MotionQ.w" becomes
// "RootQ.w". The two tables are matched by index and must keep the same order. Curves of other
// classes are left alone even if their attribute has the same name.
void AnimationClip::RenameGenericMotionCurves()
{
    static const char* const kMotion[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                          "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kRoot[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != kAnimatorClassID)
            continue;
        for (int i = 0; i < 7; ++i)
            if (curve.attribute == kMotion[i])
            {
                curve.attribute = kRoot[i];
                break;
            }
    }
}

void AnimationClip::AppendBindingsFromMuscleClip()
{
    // If any link of this chain is missing, or there are no values, the bindings stay as they are.
    const movarin::Clip* clip = m_MuscleClip ? m_MuscleClip->m_Clip.Get() : nullptr;
    const movarin::ValueArrayConstant* values = clip ? clip->m_Binding.Get() : nullptr;
    if (values == nullptr || values->m_Count == 0)
        return;
    const uint32_t positionX = movarin::StringToHash("PositionX");
    const uint32_t quaternionX = movarin::StringToHash("QuaternionX");
    const uint32_t scaleX = movarin::StringToHash("ScaleX");
    const movarin::ValueConstant* entries = values->m_ValueArray.Get();
    // The step depends on the entry, because one transform binding covers several consecutive
    // values. Position, rotation and one float take 3 + 4 + 1 values: i goes 0, 3, 7, 8 and three
    // bindings result. Only the X component is recognised, so each step must land on the first
    // value of the next group.
    for (uint32_t i = 0; i < values->m_Count;)
    {
        const movarin::ValueConstant& entry = entries[i];
        GenericBinding binding;
        if (entry.m_TypeID == positionX || entry.m_TypeID == quaternionX || entry.m_TypeID == scaleX)
        {
            binding.path = entry.m_ID;
            binding.classID = kTransformClassID;
            binding.attribute = entry.m_TypeID == positionX ? 1 : entry.m_TypeID == quaternionX ? 2 : 3;
            i += entry.m_TypeID == quaternionX ? 4 : 3;
        }
        else
        {
            // A value that starts no transform group stands for itself: its ID becomes the
            // attribute rather than the path, and it is bound to the animator.
            binding.attribute = entry.m_ID;
            binding.classID = kAnimatorClassID;
            i += 1;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
    }
}

// Returns the text of the first fault, or null if there is none. Event times are not looked at,
// since a bad event costs only that event in SanitizeEvents, whereas a fault found here costs the
// whole clip.
const char* AnimationClip::FindReadFault() const
{
    for (const QuaternionCurve& curve : m_RotationCurves)
        if (!KeyTimesAreSound(curve.curve.GetKeys()))
            return "a key time is not a number or out of order";
    for (const Vector3Curves* list : {&m_PositionCurves, &m_ScaleCurves})
        for (const Vector3Curve& curve : *list)
            if (!KeyTimesAreSound(curve.curve.GetKeys()))
                return "a key time is not a number or out of order";
    for (const FloatCurve& curve : m_FloatCurves)
        if (!KeyTimesAreSound(curve.curve.GetKeys()))
            return "a key time is not a number or out of order";
    for (const PPtrCurve& curve : m_PPtrCurves)
        if (!KeyTimesAreSound(curve.curve))
            return "a key time is not a number or out of order";
    if (!std::isfinite(m_SampleRate))
        return "the sample rate is not a number";
    return m_MuscleClip ? movarin::ValidateClipMuscleConstant(*m_MuscleClip) : nullptr;
}

void AnimationClip::SanitizeEvents()
{
    const size_t before = m_Events.size();
    // This has to precede the sort: NaN has no consistent order under the comparison, which the
    // standard algorithms require.
    m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(),
                                  [](const AnimationEvent& event) { return !std::isfinite(event.time); }),
                   m_Events.end());
    if (m_Events.size() != before)
        WarningStringObject(FormatString("The animation clip \"%s\" holds %d events whose time is not a number; they "
                                         "are dropped.",
                                         GetName(), int(before - m_Events.size())),
                            GetInstanceID());
    // Both event walks rely on ascending times.
    const auto byTime = [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; };
    if (!std::is_sorted(m_Events.begin(), m_Events.end(), byTime))
    {
        // Stable, so that events sharing a time keep their stored order: A at 0.5, B at 0.2 and C
        // at 0.5 become B, A, C.
        std::stable_sort(m_Events.begin(), m_Events.end(), byTime);
        WarningStringObject(
            FormatString("The animation clip \"%s\" holds events out of time order; they are sorted.", GetName()),
            GetInstanceID());
    }
}

// Drops everything rather than keeping the intact parts, so that curves, bindings and muscle clip
// cannot disagree. The settings return to the constructor's values; a new stored field needs a
// line here as well.
void AnimationClip::ResetToEmpty(const char* reason)
{
    ErrorStringObject(FormatString("The animation clip \"%s\" holds damaged data (%s); it is read as empty.", GetName(),
                                   reason),
                      GetInstanceID());
    ReleaseMuscleClip();
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    m_Events.clear();
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
    m_SampleRate = 60.0f;
    m_Compressed = false;
    m_UseHighQualityCurve = true;
    m_WrapMode = 0;
    m_Legacy = false;
    m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Raising this number calls for a matching conversion step below for data stored under the
    // older one.
    transfer.SetVersion(6);
    m_ReadFault = nullptr;
    transfer.Transfer(m_Legacy, "m_Legacy");
    // Must stay ahead of the rotation curves, whose stored form depends on it.
    transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
    // Pads after the flags so that the curve data begins on an aligned position; reading and
    // writing must both do so.
    transfer.Align();
    TransferRotationCurves(transfer);
    // Position and scale curves hold no references.
    if constexpr (!movarin::kIsRemapKind<TransferFunction>)
    {
        transfer.Transfer(m_PositionCurves, "m_PositionCurves", 1);
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", 1);
    }
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", 1);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", 1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    // A version 4 clip goes through both steps, a version 5 clip only through the second. They sit
    // after the float curves because the renaming works on the curves just read.
    if (transfer.IsConvertingRead())
    {
        if (transfer.IsVersionSmallerOrEqual(4) && !HasHumanoidCurves())
            RenameGenericMotionCurves();
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Starts as 1, so the clip becomes legacy unless the read supplies another value; a
            // stored 2 gives false. This overrides the m_Legacy transferred above.
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    movarin::BlobTransferContext context(&m_Allocator);
    TransferMuscleClip(transfer, context);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Older clips stored no bindings of their own; bindings read with the clip are never doubled.
    if (transfer.IsConvertingRead() && !context.Failed() && m_ClipBindingConstant.genericBindings.empty())
        AppendBindingsFromMuscleClip();
    transfer.Transfer(m_Events, "m_Events", 1);

    if constexpr (movarin::kIsStreamReadKind<TransferFunction> || movarin::kIsConvertingKind<TransferFunction>)
    {
        // The checks run from the cause to its effects: a muscle clip failure or a bad compressed
        // curve is reported ahead of an early end, and the contents are examined only if reading
        // itself went well.
        const char* fault = context.failure ? context.failure : m_ReadFault;
        if (fault == nullptr && transfer.GetCachedReader().IsOutOfBounds())
            fault = "the data ends early";
        if (fault == nullptr)
            fault = FindReadFault();
        if (fault)
            ResetToEmpty(fault);
        else
            SanitizeEvents();
        m_ReadFault = nullptr;
    }
}

void RegisterClass_AnimationClip()
{
    Object::RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass,
                                   &AnimationClip::InitializeClass, nullptr, &AnimationClip::CleanupClass);
}
