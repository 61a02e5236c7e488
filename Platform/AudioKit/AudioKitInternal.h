// The kit's objects behind the public classes, shared by its source files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/AudioKit/AudioDecoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitMemory.h"

namespace AudioKit
{
const int kMaxOutputChannels = 8;
const int kMaxDSPParameters = 8;

enum DSPRole
{
    kRoleUser,       // made from a description
    kRoleBuiltin,    // made by type
    kRoleGroupHead,  // a channel group's own unit: its channels, its child groups, its gain
    kRoleSoundcard,  // the root of the mix
};

struct DSPConnection::Impl : public DSPConnection
{
    DSP::Impl* input = nullptr;
    DSP::Impl* output = nullptr;
    float mix = 1.0f;
};

struct DSP::Impl : public DSP
{
    System::Impl* system = nullptr;
    DSPRole role = kRoleUser;
    int type = kDSPTypeUnknown;
    DSPDescription description = {};
    DSPState state = {};
    KitVector<DSPConnection::Impl*> inputs;
    KitVector<DSPConnection::Impl*> outputs;
    bool active = true;
    bool bypass = false;
    void* userData = nullptr;
    // The group whose chain holds the unit (its own head included), or null.
    ChannelGroup::Impl* group = nullptr;
    // The channel that plays the unit as its source (playDSP), or null.
    Channel::Impl* sourceOf = nullptr;
    float* buffer = nullptr;  // output of the unit
    float* scratch = nullptr; // sum of its inputs
    float* result = nullptr;  // the one of the two that holds the output of the block
    uint64_t processedBlock = ~0ull;
    float parameters[kMaxDSPParameters] = {};
    // Built-in state.
    float filterState[kMaxOutputChannels] = {};
    double phase = 0.0;
    float* echo = nullptr;
    uint32_t echoFrames = 0;
    uint32_t echoPosition = 0;
};

struct ChannelGroup::Impl : public ChannelGroup
{
    System::Impl* system = nullptr;
    char name[64] = {};
    ChannelGroup::Impl* parent = nullptr;
    KitVector<ChannelGroup::Impl*> children;
    KitVector<Channel::Impl*> channels;
    DSP::Impl* head = nullptr;
    // Units added with addDSP, nearest the head first; the last one feeds the parent.
    KitVector<DSP::Impl*> chain;
    float volume = 1.0f;
    float level = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool paused = false;
    bool isMaster = false;
    void* userData = nullptr;

    DSP::Impl* Top() const { return chain.empty() ? head : chain.back(); }
};

enum ChannelState
{
    kChannelStateFree,
    kChannelStatePlaying,
    kChannelStateEnded, // finished in the mix; its end callback waits for update
};

struct Channel::Impl : public Channel
{
    System::Impl* system = nullptr;
    int index = 0;
    ChannelState state = kChannelStateFree;
    // Beside the state every call checks: the attributes moving sources send each frame.
    Vector position3D = {0, 0, 0};
    Vector velocity3D = {0, 0, 0};
    Sound::Impl* sound = nullptr;
    DSP::Impl* sourceDSP = nullptr;
    ChannelGroup::Impl* group = nullptr;
    uint32_t mode = 0;
    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    float frequency = 48000.0f;
    float pan = 0.0f;
    int priority = 128;
    int loopCount = -1;
    uint32_t loopStart = 0, loopEnd = 0;
    double position = 0.0;       // frame of the sound
    double streamPosition = 0.0; // sequential frame of a stream's decoded data
    uint64_t delayStart = 0, delayEnd = 0, delayPause = 0;
    bool isVirtual = false;
    float audibility = 0.0f;
    ChannelCallback callback = nullptr;
    void* userData = nullptr;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    Vector coneOrientation = {0, 0, 1};
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    float dopplerLevel = 1.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    ReverbChannelProperties reverb = {0, 0, 0, nullptr};
};

struct Sound::Impl : public Sound
{
    System::Impl* system = nullptr;
    uint32_t mode = 0;
    DecodedFormat format;
    bool stream = false;
    float defaultFrequency = 0.0f;
    float defaultVolume = 1.0f;
    float defaultPan = 0.0f;
    int defaultPriority = 128;
    int loopCount = -1;
    uint32_t loopStart = 0, loopEnd = 0;
    void* userData = nullptr;
    // Samples: every frame decoded.
    float* samples = nullptr;
    uint64_t frames = 0;
    // Streams: the source and decoder stay open; frames of a sequential window of decoded data.
    ByteSource* source = nullptr;
    Decoder* decoder = nullptr;
    uint8_t* memoryCopy = nullptr;
    float* window = nullptr;
    uint32_t windowCapacity = 0;
    uint64_t windowStart = 0; // sequential index of window[0]
    uint32_t windowFrames = 0;
    uint64_t decoderFrame = 0; // next frame of the sound the decoder gives
    bool decoderEnded = false;
    Channel::Impl* streamChannel = nullptr;
    // Opening.
    int openState = kOpenStateReady;
    Result openResult = kOK;
    bool pendingOpen = false;
    char* pendingName = nullptr;
    const uint8_t* pendingData = nullptr;
    CreateSoundExInfo pendingInfo = {};
    bool pendingHasInfo = false;
};

struct Reverb::Impl : public Reverb
{
    System::Impl* system = nullptr;
    Vector position = {0, 0, 0};
    float minDistance = 0.0f, maxDistance = 0.0f;
    ReverbProperties properties = {};
    bool active = true;
};

class Output;

// Recursive lock whose re-entry costs a compare and an increment instead of a library call, so
// a caller holding it over a batch of calls pays for one acquisition. The owner is the address
// of a per-thread byte: only the owning thread ever finds its own address there.
class KitMutex
{
public:
    void lock()
    {
        const void* self = Self();
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        m_Mutex.lock();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }
    bool try_lock()
    {
        const void* self = Self();
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return true;
        }
        if (!m_Mutex.try_lock())
            return false;
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
        return true;
    }
    void unlock()
    {
        if (--m_Depth != 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        m_Mutex.unlock();
    }

private:
    static const void* Self()
    {
        static thread_local char s_Tag;
        return &s_Tag;
    }
    std::mutex m_Mutex;
    std::atomic<const void*> m_Owner{nullptr};
    unsigned m_Depth = 0;
};

struct System::Impl
{
    System* owner = nullptr;
    KitMutex lock;
    bool initialized = false;
    bool threadFree = false;
    int outputType = kOutputAutoDetect;
    int resolvedOutput = kOutputUnknown;
    int driver = 0;
    int speakerMode = kSpeakerModeStereo;
    int rate = 48000;
    int format = kFormatPCMFloat;
    int maxInputChannels = 8;
    int resampler = kResampleLinear;
    bool rateSet = false;
    uint32_t blockLength = 1024;
    int blockCount = 4;
    int softwareChannels = 32;
    int maxChannels = 0;
    int outputChannels = 2;
    uint32_t streamBufferSize = 16384;
    uint32_t streamBufferUnit = kTimeUnitRawBytes;
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;
    SystemCallback systemCallback = nullptr;
    RolloffCallback rolloffCallback = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    Vector listenerPosition = {0, 0, 0}, listenerVelocity = {0, 0, 0};
    Vector listenerForward = {0, 0, 1}, listenerUp = {0, 1, 0};
    bool hasSession = false;
    AudioSessionSettings session = {};
    ReverbProperties ambientReverb = {};
    void* userData = nullptr;

    ChannelGroup::Impl* master = nullptr;
    KitVector<ChannelGroup::Impl*> groups;
    KitVector<Sound::Impl*> sounds;
    KitVector<DSP::Impl*> units;
    KitVector<Reverb::Impl*> reverbs;
    Channel::Impl* channels = nullptr;
    // Free channel slots as a ring, oldest freed first, so a stopped handle is reused last.
    KitVector<int> freeRing;
    size_t freeHead = 0;
    size_t freeCount = 0;
    KitVector<Channel::Impl*> ended;
    // Channels in the playing state, kept by SetChannelState: none lets a group's playing check skip its walk.
    int playingChannels = 0;
    KitVector<Channel::Impl*> playing; // scratch of the voice choice
    DSP::Impl* soundcard = nullptr;
    DSP::Impl* sfxReverb = nullptr;
    std::atomic<uint64_t> clock{0};
    uint64_t block = 0;
    float* mixScratch = nullptr; // per-channel scratch of a block (playDSP, streams)
    uint32_t mixScratchFrames = 0;

    // The null output keeps the newest frames here.
    float* capture = nullptr;
    uint32_t captureCapacity = 0;
    uint32_t captureWrite = 0;
    uint32_t captureFilled = 0;

    // The output limiter: the gain applied to the summed mix, one for all channels so the image
    // stays put, and the block it writes.
    float limiterGain = 1.0f;
    float* limited = nullptr;
    uint32_t limitedFrames = 0;

    Output* output = nullptr;
    // Why the output asked for (or auto-detected) did not open, kept across the fallback.
    char passedOver[256] = {};
    std::thread mixerThread;
    std::atomic<bool> mixerStop{false};

    std::thread loaderThread;
    std::condition_variable_any loaderWake;
    KitVector<Sound::Impl*> pendingOpens;
    bool loaderStop = false;
};

typedef std::lock_guard<KitMutex> KitLock;

// Inside the kit, one lock for the whole system; callbacks run under it.
inline Channel::Impl* ImplOf(Channel* channel) { return static_cast<Channel::Impl*>(channel); }
inline Sound::Impl* ImplOf(Sound* sound) { return static_cast<Sound::Impl*>(sound); }
inline ChannelGroup::Impl* ImplOf(ChannelGroup* group) { return static_cast<ChannelGroup::Impl*>(group); }
inline DSP::Impl* ImplOf(DSP* dsp) { return static_cast<DSP::Impl*>(dsp); }
inline DSPConnection::Impl* ImplOf(DSPConnection* connection) { return static_cast<DSPConnection::Impl*>(connection); }
inline Reverb::Impl* ImplOf(Reverb* reverb) { return static_cast<Reverb::Impl*>(reverb); }

// Graph (AudioKitDSP.cpp).
DSP::Impl* NewUnit(System::Impl* system, DSPRole role, int type, const DSPDescription* description);
Result ConnectUnits(DSP::Impl* output, DSP::Impl* input, DSPConnection::Impl** connection);
void DisconnectUnits(DSP::Impl* output, DSP::Impl* input);
void DisconnectAllOf(DSP::Impl* unit, bool inputs, bool outputs);
// Takes the unit out of its group's chain or joins its inputs to its outputs.
void RemoveFromChain(DSP::Impl* unit);
// Disconnects, runs the release callback and frees.
void DestroyUnit(DSP::Impl* unit);
float* ProcessUnit(DSP::Impl* unit, uint32_t length);
bool IsUnitOf(System::Impl* system, DSP* dsp);

// Channels and mixing (AudioKitMix.cpp).
void RenderGroupChannels(ChannelGroup::Impl* group, float* destination, uint32_t length);
void MixBlock(System::Impl* system, float* destination, uint32_t length);
void MixFrames(System::Impl* system, float* destination, uint32_t frames);
void ChooseRealVoices(System::Impl* system);
// Ends a channel now: its end callback runs before the slot is freed.
// Every change of a channel's state goes through here, so the system's count of playing channels holds.
inline void SetChannelState(Channel::Impl* channel, ChannelState state)
{
    channel->system->playingChannels += int(state == kChannelStatePlaying) - int(channel->state == kChannelStatePlaying);
    channel->state = state;
}
void StopChannel(Channel::Impl* channel);
void DetachChannel(Channel::Impl* channel);
Result PlayOnChannel(System::Impl* system, int index, Sound::Impl* sound, DSP::Impl* dsp, bool paused,
                     Channel** channel);
void DeliverEndedChannels(System::Impl* system);

// Sounds (AudioKitSound.cpp).
Result OpenSound(System::Impl* system, Sound::Impl* sound, const char* name, const CreateSoundExInfo* info);
void FreeSoundData(Sound::Impl* sound);
// Sequential stream frames [start, start + count) into destination; missing frames are silent.
// Returns the frames that exist.
uint32_t FetchStreamFrames(Sound::Impl* sound, Channel::Impl* channel, uint64_t start, uint32_t count, float* destination);
void RestartStream(Sound::Impl* sound, uint64_t frame);
void StartLoader(System::Impl* system);
void StopLoader(System::Impl* system);
bool SoundValid(System::Impl* system, Sound::Impl* sound);

// Outputs (AudioKitOutput.cpp).
class Output
{
public:
    virtual ~Output() {}
    virtual int GetDriverCount() = 0;
    virtual Result Start(System::Impl* system) = 0;
    // Called without the system lock.
    virtual void Stop() = 0;
    virtual int GetType() const = 0;
    // After Start: the driver, device and format in use.
    virtual void Describe(OutputInfo& info) const = 0;
    // Why the output has no driver or did not start; empty when nothing failed.
    virtual const char* FailureText() const { return ""; }
};
Output* CreateOutput(int type);
void DestroyOutput(Output* output);
void CaptureFrames(System::Impl* system, const float* frames, uint32_t count);
// Keeps the summed block within full scale: instant attack, smooth release, non-finite samples silenced.
void LimitFrames(System::Impl* system, const float* frames, float* destination, uint32_t count);
constexpr float kLimiterCeiling = 1.0f;

} // namespace AudioKit
