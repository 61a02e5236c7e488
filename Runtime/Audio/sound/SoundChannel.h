// SoundChannelInstance: one playing channel of the kit, which may exist before the kit channel
// does (its sound still loading). Parameters set before then wait in a buffer and reach the kit,
// in a fixed order, when the kit channel is attached. Held through counted SoundChannel handles.
#pragma once

#include <bit>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundHandle.h"

class AudioSource;
class SoundChannelInstance;

class SoundChannel
{
public:
    typedef WeakPtr<SoundChannelInstance>::SharedData SharedData;
    SoundChannel() = default;
    explicit SoundChannel(SharedData* data);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel() { Release(); }

    static SoundChannel Create(const SoundHandle& sound, bool paused);

    void Release();
    bool IsValid() const { return m_Data && m_Data->Get(); }
    explicit operator bool() const { return IsValid(); }
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return m_Data ? m_Data->Get() : nullptr; }
    SharedData* GetSharedData() const { return m_Data; }

private:
    SharedData* m_Data = nullptr;
};

class SoundChannelSharedDefs
{
public:
    enum ChannelFlags : uint32_t
    {
        kChannelFlagOneShot = 1u << 0,
    };
};

class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    struct ParameterBuffer
    {
        enum Pending : uint16_t
        {
            kPos = 1 << 0,
            kVel = 1 << 1,
            kOrientation = 1 << 2,
            kCone = 1 << 3,
            kDoppler = 1 << 4,
            kMinMax = 1 << 5,
            kPanLevel = 1 << 6,
            kSpread = 1 << 7,
            kGroup = 1 << 8,
            kPan = 1 << 9,
            kPositionPCM = 1 << 10,
            kPriority = 1 << 11,
            kReverb = 1 << 12,
            kMute = 1 << 13,
            kLoop = 1 << 14,
            kAny = 1 << 15,
        };
        // What a spatial update reads first, together.
        AudioKit::Vector pos;
        AudioKit::Vector vel;
        AudioKit::Vector orientation;
        float panlevel;
        float spread;
        AudioKit::ReverbChannelProperties reverbproperties;
        // Word 0: the parameters pending; word 1: one bit per delay type.
        uint16_t flags[2];
        // Flags of word 0 whose value above the current kit channel holds, last sent with
        // success: only the instance writes them to its kit channel, so they are not sent again.
        uint16_t held;
        float insideconeangle, outsideconeangle, outsidevolume;
        float dopplerlevel;
        float minDist, maxDist;
        AudioKit::ChannelGroup* group;
        uint32_t delayhi[4];
        uint32_t delaylo[4];
        float pan;
        uint32_t position_pcm;
        int32_t priority;
        bool mute;
        bool loop;

        void Apply(AudioKit::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();

    AudioKit::Result set3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel);
    AudioKit::Result set3DConeOrientation(const AudioKit::Vector* orientation);
    AudioKit::Result set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    AudioKit::Result set3DDopplerLevel(float dopplerlevel);
    AudioKit::Result set3DMinMaxDistance(float minDist, float maxDist);
    AudioKit::Result set3DPanLevel(float panlevel);
    AudioKit::Result set3DSpread(float spread);
    AudioKit::Result setChannelGroup(AudioKit::ChannelGroup* group);
    AudioKit::Result setDelay(int delaytype, uint32_t delayhi, uint32_t delaylo);
    AudioKit::Result setMute(bool mute);
    AudioKit::Result setPan(float pan);
    AudioKit::Result setPriority(int priority);
    AudioKit::Result setReverbProperties(const AudioKit::ReverbChannelProperties* properties);
    AudioKit::Result SetLoop(bool loop);
    AudioKit::Result SetPositionPCM(uint32_t position);

    AudioKit::Result getDelay(int delaytype, uint32_t* delayhi, uint32_t* delaylo) const;
    AudioKit::Result getReverbProperties(AudioKit::ReverbChannelProperties* properties);
    AudioKit::Result isPlaying(bool* playing);

    // What a source gives each of its channels in one spatial update.
    struct SpatialValues
    {
        AudioKit::Vector orientation, position, velocity;
        bool hasListener = false;
        bool hasClip = false;
        float panLevel = 0.0f, spread = 0.0f;
        int reverbRoom = 0;
    };
    // The calls of a spatial update behind one thread check: the cone orientation and the 3D
    // attributes, then, with a listener, the pan level, the reverb room and (with a clip) the
    // spread. False, with nothing sent, when the kit refuses the channel's handle.
    bool ApplySpatialValues(const SpatialValues& values);
    // The same update for a batch of channels sent in one kit call: true when the kit channel
    // would be sent nothing but the 3D attributes (or nothing at all, with attributesHeld).
    // Inline: a frame asks it of every channel of every source.
    bool OnlyAttributesToSend(const SpatialValues& values, bool* attributesHeld) const
    {
        if (m_FMODChannel == nullptr)
            return false;
        const ParameterBuffer& b = m_ParameterBuffer;
        uint16_t needed = ParameterBuffer::kOrientation;
        if (values.hasListener)
            needed |= ParameterBuffer::kPanLevel | ParameterBuffer::kReverb |
                      (values.hasClip ? ParameterBuffer::kSpread : 0);
        if ((b.held & needed) != needed || !SameBits(b.orientation, values.orientation))
            return false;
        if (values.hasListener &&
            (!SameBits(b.panlevel, values.panLevel) || b.reverbproperties.room != values.reverbRoom ||
             (values.hasClip && !SameBits(b.spread, values.spread))))
            return false;
        const uint16_t attributes = ParameterBuffer::kPos | ParameterBuffer::kVel;
        *attributesHeld = (b.held & attributes) == attributes && SameBits(b.pos, values.position) &&
                          SameBits(b.vel, values.velocity);
        return true;
    }
    // Bit for bit, so a value differing only in the sign of a zero or the bits of a NaN is sent.
    static bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
    static bool SameBits(const AudioKit::Vector& a, const AudioKit::Vector& b)
    {
        return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
    }
    // After the batch's call: notes what ApplySpatialValues would and gives its answer.
    bool NoteBatchedAttributes(const SpatialValues& values, AudioKit::Result result, bool attributesHeld);

    void SetFMODChannel(AudioKit::Channel* channel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();
    static AudioKit::Result FMODChannelCallback(AudioKit::Channel* channel, int type, void* data1, void* data2);

    AudioKit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetSoundHandle() const { return m_SoundHandle; }
    bool IsWaiting() const { return m_WaitingLink.IsInList(); }
    SoundChannel::SharedData* GetSharedData() const { return m_SharedData; }

    // The list links of the sound's channel and waiting lists and of the manager's list.
    struct Link : ListElement
    {
        SoundChannelInstance* owner = nullptr;
    };
    static SoundChannelInstance* FromChannelLink(ListElement* element);
    static SoundChannelInstance* FromWaitingLink(ListElement* element);
    static SoundChannelInstance* FromManagerLink(ListElement* element);
    static SoundChannelInstance* FromRetryLink(ListElement* element);

    AudioKit::Channel* m_FMODChannel = nullptr;
    ParameterBuffer m_ParameterBuffer;
    SoundUserDataGeneric m_UserData;
    SoundHandle m_SoundHandle;
    Link m_ChannelLink;
    Link m_WaitingLink;
    Link m_ManagerLink;
    // In the manager's list of channels whose PCM position may still wait to be sent, kept in
    // the order of its list of every channel; the instance's place in that order.
    Link m_RetryLink;
    uint64_t m_Serial = 0;
    float m_Volume = 1.0f;
    float m_VolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused;
    bool m_StopRequested = false;
    AudioSource* m_AudioSource = nullptr;
    uint32_t m_ChannelFlags = 0;

private:
    // The setters after the thread check; they send only what the kit channel does not hold.
    AudioKit::Result Send3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel);
    AudioKit::Result SendConeOrientation(const AudioKit::Vector& orientation);
    AudioKit::Result SendPanLevel(float level);
    AudioKit::Result SendSpread(float spread);
    AudioKit::Result SendReverbProperties(const AudioKit::ReverbChannelProperties& properties);
    AudioKit::Result ReadReverbProperties(AudioKit::ReverbChannelProperties* properties);
    bool KitHolds(uint16_t flags) const
    {
        return m_FMODChannel != nullptr && (m_ParameterBuffer.held & flags) == flags;
    }
    void NoteSent(uint16_t flags, AudioKit::Result result);
    // Sends one buffered value unless the kit channel holds it already; buffers it while there is none.
    template <class Value, class Same, class Call>
    AudioKit::Result SendHeld(uint16_t flag, Value& held, const Value& value, Same same, Call call, int line,
                              const char* text);
    void NotePositionWaiting();
    // The answer of the playing check a spatial update begins with: false for a refused handle.
    bool NotePlayingCheck(AudioKit::Result result);

    SoundChannel::SharedData* m_SharedData;
};

// One spatial update of several channels: those with nothing but their 3D attributes to send
// (or nothing at all) share one kit call, the others are updated at once.
class SpatialUpdateBatch
{
public:
    SpatialUpdateBatch(AudioKit::System* system, const SoundChannelInstance::SpatialValues& values)
        : m_System(system), m_Values(values)
    {
    }
    SpatialUpdateBatch(const SpatialUpdateBatch&) = delete;
    SpatialUpdateBatch& operator=(const SpatialUpdateBatch&) = delete;
    // What ApplySpatialValues answers, once Send has run for the channels it keeps. Inline, as
    // it runs for every channel of every source each frame.
    void Apply(SoundChannelInstance& channel)
    {
        bool held = false;
        if (m_System == nullptr || !channel.OnlyAttributesToSend(m_Values, &held))
            return ApplyAlone(channel);
        if (!m_Asserted)
            AssertOnce();
        Group& group = held ? m_Checking : m_Sending;
        if (group.count == kCapacity)
            SendGroup(group, !held);
        group.channels[group.count] = &channel;
        group.kitChannels[group.count] = channel.GetFMODChannel();
        ++group.count;
    }
    // Sends what is kept; true when any channel of the update took it.
    bool Send();

private:
    static const unsigned kCapacity = 16;
    struct Group
    {
        SoundChannelInstance* channels[kCapacity];
        AudioKit::Channel* kitChannels[kCapacity];
        unsigned count = 0;
    };
    void SendGroup(Group& group, bool withAttributes);
    void ApplyAlone(SoundChannelInstance& channel);
    void AssertOnce();

    AudioKit::System* m_System;
    const SoundChannelInstance::SpatialValues& m_Values;
    Group m_Sending, m_Checking;
    bool m_Asserted = false;
    bool m_Updated = false;
};
