/*
 * Carries each parameter of a sound channel from its setter to the kit channel, or keeps it
 * pending until SetFMODChannel attaches one and the buffered parameters are applied. Setters store
 * the value first; some also skip the kit call when the held flags say the kit channel already has
 * that value, which only works because those flags are cleared whenever the kit channel changes.
 * SpatialUpdateBatch uses the same flags to group channels that need only a position and velocity
 * call. Handles share a counted block with the instance, and the kit's end callback deletes the
 * instance, after which the handles find no target.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
const char* const kSourceFile = "Runtime/Audio/sound/SoundChannel";

inline void Log(AudioKit::Result result, int line, const char* text)
{
    LogSoundKitCall(result, kSourceFile, line, text);
}

bool SameReverb(const AudioKit::ReverbChannelProperties& a, const AudioKit::ReverbChannelProperties& b)
{
    // These four fields alone decide whether a reverb send is skipped. They are compared with ==,
    // while vectors and floats go through SameBits.
    return a.direct == b.direct && a.room == b.room && a.flags == b.flags && a.connectionPoint == b.connectionPoint;
}
} // namespace

// ---- handle

SoundChannel::SoundChannel(SharedData* data) : m_Data(data)
{
    if (m_Data)
        m_Data->AddRef();
}

// Delegates to the constructor above, so a copy takes its reference in the same place, null
// included.
SoundChannel::SoundChannel(const SoundChannel& other) : SoundChannel(other.m_Data) {}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // Covers self-assignment and two handles on one block: the count would end up unchanged, so it
    // is left alone.
    if (other.m_Data == m_Data)
        return *this;
    // The new reference is taken before the old one is dropped, so the block being adopted is
    // counted throughout.
    if (other.m_Data)
        other.m_Data->AddRef();
    Release();
    m_Data = other.m_Data;
    return *this;
}

void SoundChannel::Release()
{
    if (m_Data)
        m_Data->Release(MemoryLabel::Audio);
    // Cleared so that a second Release, or the destructor after an explicit one, does not drop the
    // same reference twice.
    m_Data = nullptr;
}

SoundChannelInstance* SoundChannel::operator->() const
{
    AssertAudioMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    // The result is null for an empty handle, and a handle can outlive its instance, so callers
    // test IsValid before using the arrow.
    return GetInstance();
}

SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    AssertAudioMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    SoundChannelInstance* instance = VELTO_NEW(SoundChannelInstance, MemoryLabel::Audio)(sound, paused);
    // The handle counts the shared data and does not own the instance, which stays alive until the
    // end callback deletes it.
    return SoundChannel(instance->GetSharedData());
}

// ---- instance

SoundChannelInstance* SoundChannelInstance::FromChannelLink(ListElement* element)
{
    // The cast is valid only for an element that really is a Link, and owner is set once by the
    // constructor. The instance has four links, so it can sit in four lists at the same time.
    return static_cast<Link*>(element)->owner;
}
SoundChannelInstance* SoundChannelInstance::FromWaitingLink(ListElement* element)
{
    return static_cast<Link*>(element)->owner;
}
SoundChannelInstance* SoundChannelInstance::FromManagerLink(ListElement* element)
{
    return static_cast<Link*>(element)->owner;
}
SoundChannelInstance* SoundChannelInstance::FromRetryLink(ListElement* element)
{
    return static_cast<Link*>(element)->owner;
}

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_SoundHandle(sound), m_Paused(paused)
{
    // The buffer has no initialisers of its own. Zeroed flags mean nothing is pending and nothing
    // is held, and values that were never set read as zero, for example in getDelay.
    std::memset(&m_ParameterBuffer, 0, sizeof(m_ParameterBuffer));
    // The end callback gets back to the instance through this record: it compares the tag first
    // and then uses the owner pointer.
    m_UserData = {ChannelInstanceUserDataTag(), this, ChannelInstanceUserDataString()};
    m_ChannelLink.owner = m_WaitingLink.owner = m_ManagerLink.owner = m_RetryLink.owner = this;
    static uint64_t s_NextSerial = 0;
    // Serials start at 1 and grow in order of creation. The counter is a plain static, so
    // instances must be created on one thread; SoundChannel::Create asserts the audio main thread.
    m_Serial = ++s_NextSerial;
    m_SharedData = SoundChannel::SharedData::Create(this, MemoryLabel::Audio);
    // Without a manager the link stays out of the list, and NotePositionWaiting then does nothing
    // for this instance.
    if (SoundManager* manager = GetSoundManager())
        manager->AddChannel(m_ManagerLink);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // The source is told first, while the shared data it receives still has its target.
    if (m_AudioSource)
        m_AudioSource->OnChannelDestroyed(m_SharedData);
    // The links are members of this object, so they must leave their lists before its memory goes
    // away.
    m_ChannelLink.RemoveFromList();
    m_WaitingLink.RemoveFromList();
    m_ManagerLink.RemoveFromList();
    m_RetryLink.RemoveFromList();
    // The target is cleared before the instance gives up its own reference, because other handles
    // may keep the block alive and must no longer reach this object through it.
    m_SharedData->ClearTarget();
    m_SharedData->Release(MemoryLabel::Audio);
    m_SharedData = nullptr;
    m_SoundHandle.Release();
}

// One rule for every buffered setter: store, then either mark pending or send at once.
#define VELTO_BUFFERED_SET(flag, store, call, text)                  \
    do                                                               \
    {                                                                \
        store;                                                       \
        if (m_FMODChannel == nullptr)                                \
        {                                                            \
            m_ParameterBuffer.flags[0] |= (flag) | ParameterBuffer::kAny; \
            return AudioKit::kOK;                                    \
        }                                                            \
        m_ParameterBuffer.flags[0] &= ~(flag);                       \
        AudioKit::Result result = m_FMODChannel->call;               \
        Log(result, __LINE__, text);                                 \
        return result;                                               \
    } while (0)

// Only a channel of the manager's list of every channel is updated by it.
void SoundChannelInstance::NotePositionWaiting()
{
    if (!m_ManagerLink.IsInList())
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->AddPositionRetry(*this);
}

void SoundChannelInstance::NoteSent(uint16_t flags, AudioKit::Result result)
{
    // A failed send also takes the flags out of held, so setting the same value again reaches the
    // kit instead of being skipped.
    if (result == AudioKit::kOK)
        m_ParameterBuffer.held |= flags;
    else
        m_ParameterBuffer.held &= ~flags;
}

template <class Value, class Same, class Call>
AudioKit::Result SoundChannelInstance::SendHeld(uint16_t flag, Value& held, const Value& value, Same same, Call call,
                                                int line, const char* text)
{
    // KitHolds is false without a kit channel, so a value can be skipped only while one is
    // attached. For example, with a spread of 30 held, setting 30 again makes no call, while 45 is
    // stored and sent.
    if (KitHolds(flag) && same(held, value))
        return AudioKit::kOK;
    // Stored before the channel is looked at, so the buffer has the latest value whether it is
    // sent now or later.
    held = value;
    if (m_FMODChannel == nullptr)
    {
        m_ParameterBuffer.flags[0] |= flag | ParameterBuffer::kAny;
        return AudioKit::kOK;
    }
    // The pending bit goes whatever the kit answers. A failed send is logged and returned, not
    // queued again.
    m_ParameterBuffer.flags[0] &= ~flag;
    AudioKit::Result result = call();
    Log(result, line, text);
    NoteSent(flag, result);
    return result;
}

AudioKit::Result SoundChannelInstance::set3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    return Send3DAttributes(pos, vel);
}

AudioKit::Result SoundChannelInstance::Send3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel)
{
    ParameterBuffer& b = m_ParameterBuffer;
    uint16_t flags = 0;
    if (pos)
        flags |= ParameterBuffer::kPos;
    if (vel)
        flags |= ParameterBuffer::kVel;
    // A null vector means "leave this one alone" and is not compared. The test for flags matters
    // because KitHolds(0) is true with a channel attached: without it, a call with two nulls would
    // end here instead of reaching the kit.
    if (flags && KitHolds(flags) && (!pos || SameBits(b.pos, *pos)) && (!vel || SameBits(b.vel, *vel)))
        return AudioKit::kOK;
    if (pos)
        b.pos = *pos;
    if (vel)
        b.vel = *vel;
    if (m_FMODChannel == nullptr)
    {
        // With two null vectors nothing was stored, so kAny is not raised either.
        if (flags)
            b.flags[0] |= flags | ParameterBuffer::kAny;
        return AudioKit::kOK;
    }
    b.flags[0] &= ~flags;
    AudioKit::Result result = m_FMODChannel->set3DAttributes(pos, vel);
    Log(result, __LINE__, "m_FMODChannel->set3DAttributes(pos, vel)");
    // Both flags share one result, as both vectors travelled in one call. A vector that was not
    // passed keeps its held state.
    NoteSent(flags, result);
    return result;
}

AudioKit::Result SoundChannelInstance::set3DConeOrientation(const AudioKit::Vector* orientation)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    // A null orientation bypasses the buffer: it goes straight to the kit channel, or is dropped
    // with kOK when there is none.
    if (orientation == nullptr)
        return m_FMODChannel ? m_FMODChannel->set3DConeOrientation(nullptr) : AudioKit::kOK;
    return SendConeOrientation(*orientation);
}

AudioKit::Result SoundChannelInstance::SendConeOrientation(const AudioKit::Vector& orientation)
{
    // The lambda may capture the argument by reference because SendHeld runs it before returning,
    // and only when a kit channel exists.
    return SendHeld(ParameterBuffer::kOrientation, m_ParameterBuffer.orientation, orientation,
                    [](const auto& a, const auto& b) { return SameBits(a, b); },
                    [&] { return m_FMODChannel->set3DConeOrientation(&orientation); }, __LINE__, "m_FMODChannel->set3DConeOrientation(orientation)");
}

AudioKit::Result SoundChannelInstance::set3DConeSettings(float inside, float outside, float outsideVolume)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DConeSettings(float, float, float)");
    // The macro returns on both of its paths, so nothing placed after it would run. The
    // parentheses keep the commas of the three assignments from splitting them into separate macro
    // arguments. This setter does not consult held, so with a channel attached it sends every
    // time.
    VELTO_BUFFERED_SET(ParameterBuffer::kCone,
                       (m_ParameterBuffer.insideconeangle = inside, m_ParameterBuffer.outsideconeangle = outside,
                        m_ParameterBuffer.outsidevolume = outsideVolume),
                       set3DConeSettings(inside, outside, outsideVolume),
                       "m_FMODChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
}

AudioKit::Result SoundChannelInstance::set3DDopplerLevel(float level)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    VELTO_BUFFERED_SET(ParameterBuffer::kDoppler, m_ParameterBuffer.dopplerlevel = level, set3DDopplerLevel(level),
                       "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

AudioKit::Result SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    VELTO_BUFFERED_SET(ParameterBuffer::kMinMax,
                       (m_ParameterBuffer.minDist = minDist, m_ParameterBuffer.maxDist = maxDist),
                       set3DMinMaxDistance(minDist, maxDist), "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

AudioKit::Result SoundChannelInstance::set3DPanLevel(float level)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    return SendPanLevel(level);
}

AudioKit::Result SoundChannelInstance::SendPanLevel(float level)
{
    // The raw level is stored and compared, and only the value in this kit call is clamped. A
    // level of 1.5 is kept as 1.5 and sent as 1.0, and a second 1.5 is then skipped as already
    // held.
    return SendHeld(ParameterBuffer::kPanLevel, m_ParameterBuffer.panlevel, level,
                    [](const auto& a, const auto& b) { return SameBits(a, b); },
                    [&] { return m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)); }, __LINE__, "m_FMODChannel->set3DPanLevel(clamp(panlevel, 0.0f, 1.0f))");
}

AudioKit::Result SoundChannelInstance::set3DSpread(float spread)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    return SendSpread(spread);
}

AudioKit::Result SoundChannelInstance::SendSpread(float spread)
{
    return SendHeld(ParameterBuffer::kSpread, m_ParameterBuffer.spread, spread,
                    [](const auto& a, const auto& b) { return SameBits(a, b); },
                    [&] { return m_FMODChannel->set3DSpread(spread); }, __LINE__, "m_FMODChannel->set3DSpread(spread)");
}

AudioKit::Result SoundChannelInstance::setChannelGroup(AudioKit::ChannelGroup* group)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    VELTO_BUFFERED_SET(ParameterBuffer::kGroup, m_ParameterBuffer.group = group, setChannelGroup(group),
                       "m_FMODChannel->setChannelGroup(group)");
}

AudioKit::Result SoundChannelInstance::setDelay(int delaytype, uint32_t delayhi, uint32_t delaylo)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The type indexes arrays of four and is also a shift count, so it is checked before either
    // use.
    if (delaytype < 0 || delaytype > 3)
        return AudioKit::kErrInvalidParam;
    ParameterBuffer& b = m_ParameterBuffer;
    b.delayhi[delaytype] = delayhi;
    b.delaylo[delaytype] = delaylo;
    // Delays have their own pending bits in word 1, one per type, so each can wait independently:
    // type 2 uses 1 << 2, which is 4.
    const uint16_t bit = uint16_t(1u << delaytype);
    if (m_FMODChannel == nullptr)
    {
        b.flags[1] |= bit;
        // kAny lives in word 0 and must be raised for a delay too, since Apply returns at once
        // without it.
        b.flags[0] |= ParameterBuffer::kAny;
        return AudioKit::kOK;
    }
    b.flags[1] &= ~bit;
    AudioKit::Result result = m_FMODChannel->setDelay(delaytype, delayhi, delaylo);
    Log(result, __LINE__, "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
    return result;
}

AudioKit::Result SoundChannelInstance::setMute(bool mute)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    VELTO_BUFFERED_SET(ParameterBuffer::kMute, m_ParameterBuffer.mute = mute, setMute(mute),
                       "m_FMODChannel->setMute(mute)");
}

AudioKit::Result SoundChannelInstance::setPan(float pan)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    VELTO_BUFFERED_SET(ParameterBuffer::kPan, m_ParameterBuffer.pan = pan, setPan(pan), "m_FMODChannel->setPan(pan)");
}

AudioKit::Result SoundChannelInstance::setPriority(int priority)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    VELTO_BUFFERED_SET(ParameterBuffer::kPriority, m_ParameterBuffer.priority = priority, setPriority(priority),
                       "m_FMODChannel->setPriority(priority)");
}

AudioKit::Result SoundChannelInstance::setReverbProperties(const AudioKit::ReverbChannelProperties* properties)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    // Null is accepted here and changes nothing, whereas getReverbProperties answers null with an
    // error.
    if (properties == nullptr)
        return AudioKit::kOK;
    return SendReverbProperties(*properties);
}

AudioKit::Result SoundChannelInstance::SendReverbProperties(const AudioKit::ReverbChannelProperties& properties)
{
    return SendHeld(ParameterBuffer::kReverb, m_ParameterBuffer.reverbproperties, properties,
                    [](const auto& a, const auto& b) { return SameReverb(a, b); },
                    [&] { return m_FMODChannel->setReverbProperties(&properties); }, __LINE__, "m_FMODChannel->setReverbProperties(reverbproperties)");
}

AudioKit::Result SoundChannelInstance::SetLoop(bool loop)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    // The buffer keeps the bool, and the kit mode is worked out at the moment of sending. Apply
    // repeats this mapping, so the two must stay in step.
    VELTO_BUFFERED_SET(ParameterBuffer::kLoop, m_ParameterBuffer.loop = loop,
                       setMode(loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff),
                       "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

AudioKit::Result SoundChannelInstance::SetPositionPCM(uint32_t position)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    ParameterBuffer& b = m_ParameterBuffer;
    // The macro does not fit here, because the kit may not be ready to seek and the position must
    // then go back to pending.
    b.position_pcm = position;
    if (m_FMODChannel == nullptr)
    {
        b.flags[0] |= ParameterBuffer::kPositionPCM | ParameterBuffer::kAny;
        // Puts the channel among those whose position is tried again, provided the manager has it
        // in its list.
        NotePositionWaiting();
        return AudioKit::kOK;
    }
    b.flags[0] &= ~ParameterBuffer::kPositionPCM;
    AudioKit::Result result = m_FMODChannel->setPosition(position, AudioKit::kTimeUnitPCM);
    // Not ready counts as a delay, not an error. With position 48000, the pending bit is raised
    // again, the caller gets kOK, and Update repeats the call with 48000 until the kit accepts it.
    if (result == AudioKit::kErrNotReady)
    {
        b.flags[0] |= ParameterBuffer::kPositionPCM | ParameterBuffer::kAny;
        NotePositionWaiting();
    }
    else
        Log(result, __LINE__, "result");
    return AudioKit::kOK;
}

AudioKit::Result SoundChannelInstance::getDelay(int delaytype, uint32_t* delayhi, uint32_t* delaylo) const
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (delaytype < 0 || delaytype > 3)
        return AudioKit::kErrInvalidParam;
    // Answered from the buffer, which setDelay writes with or without a kit channel. Either
    // pointer may be null, and a type that was never set gives zeros.
    if (delayhi)
        *delayhi = m_ParameterBuffer.delayhi[delaytype];
    if (delaylo)
        *delaylo = m_ParameterBuffer.delaylo[delaytype];
    return AudioKit::kOK;
}

AudioKit::Result SoundChannelInstance::getReverbProperties(AudioKit::ReverbChannelProperties* properties)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties == nullptr)
        return AudioKit::kErrInvalidParam;
    return ReadReverbProperties(properties);
}

AudioKit::Result SoundChannelInstance::ReadReverbProperties(AudioKit::ReverbChannelProperties* properties)
{
    *properties = m_ParameterBuffer.reverbproperties;
    // What was last sent is what the kit channel holds.
    if (m_FMODChannel == nullptr || KitHolds(ParameterBuffer::kReverb))
        return AudioKit::kOK;
    // Reached when a kit channel is attached but its reverb is not known to match the buffer, as
    // just after SetFMODChannel, which clears held.
    AudioKit::Result result = m_FMODChannel->getReverbProperties(properties);
    Log(result, __LINE__, "m_FMODChannel->getReverbProperties(reverbproperties)");
    return result;
}

AudioKit::Result SoundChannelInstance::isPlaying(bool* playing)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    // An instance still without a kit channel reports "not playing" with kOK. The pointer is
    // written on this path without a test, so it must not be null.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return AudioKit::kOK;
    }
    AudioKit::Result result = m_FMODChannel->isPlaying(playing);
    Log(result, __LINE__, "m_FMODChannel->isPlaying(playing)");
    return result;
}

bool SoundChannelInstance::ApplySpatialValues(const SpatialValues& values)
{
    AssertAudioMainThread("bool SoundChannelInstance::ApplySpatialValues(const SpatialValues &)");
    if (m_FMODChannel)
    {
        bool playing = false;
        // Only the result matters here, not whether the channel plays: it shows if the handle is
        // still accepted. Without a kit channel the check is skipped, the values below are
        // buffered, and the answer is true.
        if (!NotePlayingCheck(m_FMODChannel->isPlaying(&playing)))
            return false;
    }
    SendConeOrientation(values.orientation);
    Send3DAttributes(&values.position, &values.velocity);
    if (values.hasListener)
    {
        SendPanLevel(values.panLevel);
        // Held properties with the same room would be read back and not sent: nothing to do.
        if (!KitHolds(ParameterBuffer::kReverb) || m_ParameterBuffer.reverbproperties.room != values.reverbRoom)
        {
            AudioKit::ReverbChannelProperties reverb = {};
            // Starts from the current properties so that only the room changes and the other
            // fields go back as they were.
            ReadReverbProperties(&reverb);
            reverb.room = values.reverbRoom;
            SendReverbProperties(reverb);
        }
        if (values.hasClip)
            SendSpread(values.spread);
    }
    return true;
}

bool SoundChannelInstance::NotePlayingCheck(AudioKit::Result result)
{
    if (result != AudioKit::kOK)
        Log(result, __LINE__, "m_FMODChannel->isPlaying(playing)");
    // Other errors are logged but let the update go on; only an invalid handle ends it.
    return result != AudioKit::kErrInvalidHandle;
}

bool SoundChannelInstance::NoteBatchedAttributes(const SpatialValues& values, AudioKit::Result result,
                                                 bool attributesHeld)
{
    // The kit refuses a freed handle before storing anything, as the playing check would.
    if (!NotePlayingCheck(result))
        return false;
    // The call carried no vectors and the buffer already equals them, so there is nothing to store
    // and held keeps its flags.
    if (attributesHeld)
        return true;
    const uint16_t flags = ParameterBuffer::kPos | ParameterBuffer::kVel;
    ParameterBuffer& b = m_ParameterBuffer;
    // Stored after the call, unlike in Send3DAttributes, because the result has to show first that
    // the handle was accepted. The final state is the same: values stored, pending bits cleared,
    // held set according to the result.
    b.pos = values.position;
    b.vel = values.velocity;
    b.flags[0] &= ~flags;
    NoteSent(flags, result);
    return true;
}

void SpatialUpdateBatch::ApplyAlone(SoundChannelInstance& channel)
{
    // The |= does not short-circuit, so the channel is updated even when an earlier one already
    // made the answer true.
    m_Updated |= channel.ApplySpatialValues(m_Values);
}

void SpatialUpdateBatch::AssertOnce()
{
    // Grouped channels do not pass through ApplySpatialValues and its thread check, so the batch
    // makes that check once, at the first channel it keeps.
    AssertAudioMainThread("bool SoundChannelInstance::ApplySpatialValues(const SpatialValues &)");
    m_Asserted = true;
}

void SpatialUpdateBatch::SendGroup(Group& group, bool withAttributes)
{
    // One result for each channel, in the order of the group. The count cannot pass kCapacity,
    // since Apply sends a full group before adding to it.
    AudioKit::Result results[kCapacity];
    // Held attributes are not sent again: the call only checks the handles.
    m_System->set3DAttributesOf(group.kitChannels, group.count, withAttributes ? &m_Values.position : nullptr,
                                withAttributes ? &m_Values.velocity : nullptr, results);
    for (unsigned i = 0; i < group.count; ++i)
        m_Updated |= group.channels[i]->NoteBatchedAttributes(m_Values, results[i], !withAttributes);
    // Emptied so that Apply can go on filling the group. With 20 channels to send, the seventeenth
    // flushes the first 16, and Send delivers the remaining 4.
    group.count = 0;
}

bool SpatialUpdateBatch::Send()
{
    // Must follow the last Apply, because no destructor sends what is left. The groups keep plain
    // pointers and the values are held by reference, so the channels and the values must stay
    // alive until this has run.
    if (m_Sending.count)
        SendGroup(m_Sending, true);
    if (m_Checking.count)
        SendGroup(m_Checking, false);
    return m_Updated;
}

void SoundChannelInstance::ParameterBuffer::Apply(AudioKit::Channel* channel)
{
    // kAny summarises both words, so an attach with nothing buffered costs a single test.
    if (!(flags[0] & kAny))
        return;
    flags[0] &= ~kAny;
    // Tests and clears one pending bit, so a parameter is sent once even if the kit refuses it;
    // for most of them the failure is logged. The held flags are not set here, so the next call of
    // a setter that uses them sends its value once more.
    auto take = [this](uint16_t flag) {
        const bool pending = (flags[0] & flag) != 0;
        flags[0] &= ~flag;
        return pending;
    };
    if (take(kMute))
        Log(channel->setMute(mute), __LINE__, "channel->setMute(mute)");
    if (take(kLoop))
        channel->setMode(loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
    if (take(kPositionPCM))
        Log(channel->setPosition(position_pcm, AudioKit::kTimeUnitPCM), __LINE__,
            "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    if (take(kGroup))
        Log(channel->setChannelGroup(group), __LINE__, "channel->setChannelGroup(group)");
    if (take(kPriority))
        Log(channel->setPriority(priority), __LINE__, "channel->setPriority(priority)");
    if (take(kReverb))
        Log(channel->setReverbProperties(&reverbproperties), __LINE__, "channel->setReverbProperties(&reverbproperties)");
    // Indexed by delay type, so the order of the texts must follow the type values.
    static const char* const kDelayTexts[4] = {
        "",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    for (int type = AudioKit::kDelayDSPClockStart; type <= AudioKit::kDelayDSPClockPause; ++type)
    {
        const uint16_t bit = uint16_t(1u << type);
        // Delay bits are in word 1, out of reach of take, and are cleared by hand.
        if (flags[1] & bit)
        {
            flags[1] &= ~bit;
            Log(channel->setDelay(type, delayhi[type], delaylo[type]), __LINE__, kDelayTexts[type]);
        }
    }
    if (take(kPan))
        Log(channel->setPan(pan), __LINE__, "channel->setPan(pan)");
    if (take(kPos))
    {
        // One kit call carries both vectors, so the velocity bit is settled along with the
        // position. If only a position was ever set, the velocity sent is the zero vector from the
        // constructor.
        flags[0] &= ~kVel;
        Log(channel->set3DAttributes(&pos, &vel), __LINE__, "channel->set3DAttributes(&pos, &vel)");
    }
    if (take(kOrientation))
        Log(channel->set3DConeOrientation(&orientation), __LINE__, "channel->set3DConeOrientation(&orientation)");
    if (take(kCone))
        Log(channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume), __LINE__,
            "channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
    if (take(kDoppler))
        Log(channel->set3DDopplerLevel(dopplerlevel), __LINE__, "channel->set3DDopplerLevel(dopplerlevel)");
    if (take(kMinMax))
        Log(channel->set3DMinMaxDistance(minDist, maxDist), __LINE__, "channel->set3DMinMaxDistance(minDist, maxDist)");
    if (take(kPanLevel))
        Log(channel->set3DPanLevel(panlevel), __LINE__, "channel->set3DPanLevel(panlevel)");
    if (take(kSpread))
        Log(channel->set3DSpread(spread), __LINE__, "channel->set3DSpread(spread)");
}

void SoundChannelInstance::SetFMODChannel(AudioKit::Channel* channel)
{
    AssertAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = channel;
    // The held flags describe the previous kit channel. Left in place, they would make setters
    // skip values that the new one never received.
    m_ParameterBuffer.held = 0;
    // The source is told about a detach as well, hence before the return for null.
    if (m_AudioSource)
        m_AudioSource->NoteChannelsChanged();
    if (channel == nullptr)
        return;
    // The user data is set before the callback, which needs it to find the instance.
    Log(channel->setUserData(&m_UserData), __LINE__, "fmodchannel->setUserData(&m_UserData)");
    Log(channel->setCallback(&FMODChannelCallback), __LINE__, "fmodchannel->setCallback(FMODChannelCallback)");
    // Read before the buffered parameters are applied, because UpdatePitch multiplies by it; until
    // then the base is only the default 1.0.
    Log(channel->getFrequency(&m_BaseFrequency), __LINE__, "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AssertAudioMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_ParameterBuffer.Apply(m_FMODChannel);
    // Volume, pitch and pause live in fields outside the buffer and have no pending bits, so they
    // are sent on every call. Pause comes last: a channel that is unpaused here already has its
    // other parameters.
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::UpdateVolume()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    float mixVolume = m_Volume;
    // The scale counts for one-shot channels only: volume 0.5 with scale 0.5 sends 0.25, while
    // without the flag 0.5 is sent.
    if (m_ChannelFlags & kChannelFlagOneShot)
        mixVolume *= m_VolumeScale;
    Log(m_FMODChannel->setVolume(mixVolume), __LINE__, "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    // The pitch is a factor on the frequency read at attach: 1.5 on a base of 44100 sends 66150.
    // The base itself does not change, so repeated calls do not accumulate.
    Log(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency), __LINE__,
        "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    Log(m_FMODChannel->setPaused(m_Paused), __LINE__, "m_FMODChannel->setPaused(paused)");
}

void SoundChannelInstance::Stop()
{
    AssertAudioMainThread("void SoundChannelInstance::Stop()");
    // While the instance is in a waiting list the request is recorded, as there may be no kit
    // channel to stop yet.
    if (m_WaitingLink.IsInList())
        m_StopRequested = true;
    // The end callback deletes the instance, so no member is touched after the stop call.
    if (m_FMODChannel)
        Log(m_FMODChannel->stop(), __LINE__, "m_FMODChannel->stop()");
}

void SoundChannelInstance::Update()
{
    AssertAudioMainThread("void SoundChannelInstance::Update()");
    if (m_FMODChannel == nullptr || !(m_ParameterBuffer.flags[0] & ParameterBuffer::kPositionPCM))
        return;
    // The result is not logged, since "not ready" is expected here. Any failure leaves the bit
    // set, and the next Update tries the same position again.
    if (m_FMODChannel->setPosition(m_ParameterBuffer.position_pcm, AudioKit::kTimeUnitPCM) == AudioKit::kOK)
        m_ParameterBuffer.flags[0] &= ~ParameterBuffer::kPositionPCM;
}

AudioKit::Result SoundChannelInstance::FMODChannelCallback(AudioKit::Channel* channel, int type, void*, void*)
{
    AssertAudioMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, "
                          "FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    void* data = nullptr;
    Log(channel->getUserData(&data), __LINE__, "fmodchannel->getUserData ((void**)&userData)");
    SoundUserDataGeneric* userData = static_cast<SoundUserDataGeneric*>(data);
    // The tag is checked before the owner is used, so user data of another kind is left alone.
    // Callbacks of types other than the end are ignored too.
    if (userData == nullptr || userData->tag != ChannelInstanceUserDataTag() || userData->owner == nullptr ||
        type != AudioKit::kChannelCallbackEnd)
        return AudioKit::kOK;
    // Detached before the delete: a further callback for this kit channel then finds null and
    // returns above instead of reaching freed memory.
    Log(channel->setUserData(nullptr), __LINE__, "fmodchannel->setUserData(NULL)");
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(userData->owner);
    // The kit channel is gone: nothing may be sent to it while the instance tears down.
    instance->m_FMODChannel = nullptr;
    instance->m_ParameterBuffer.held = 0;
    // The destructor unlinks the instance and clears the target of its handles. The instance must
    // not be used past this point.
    VELTO_DELETE(instance, MemoryLabel::Audio);
    return AudioKit::kOK;
}
