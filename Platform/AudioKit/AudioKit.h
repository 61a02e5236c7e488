// AudioKit: our audio kit. A system owns sounds, channels, channel groups and DSP units over a
// software mixer; the mix goes to SDL2 audio when a device opens, else to the null output, which
// renders into memory. With the thread-free setting nothing mixes until mixFrames asks for it.
#pragma once

#include <cstdint>

namespace AudioKit
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;

// Results. 0 is success; texts come from ResultText.
typedef int Result;
enum ResultCode : int
{
    kOK = 0,
    kErrBadCommand = 1,
    kErrChannelAlloc = 10,
    kErrDSPConnection = 13,
    kErrDSPFormat = 14,
    kErrDSPNotFound = 15,
    kErrFileBad = 19,
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInitialized = 29,
    kErrInternal = 30,
    kErrInvalidFileHandle = 33,
    kErrInvalidFloat = 34,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidSpeaker = 39,
    kErrMemory = 43,
    kErrNetSocket = 51,
    kErrNotReady = 54,
    kErrOutputInit = 62,
    kErrUninitialized = 79,
    kErrUnsupported = 80,
    kErrorCount = 96,
};
// Our own text for each code; "Unknown error." for codes outside 0-95.
const char* ResultText(Result result);

// Memory types: the low 16 bits of the type word handed to the memory callbacks.
enum MemoryType : uint32_t
{
    kMemoryNormal = 0,
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemorySampleData = 4,
    kMemoryDSPBuffer = 8,
};
typedef void* (*MemoryAllocCallback)(unsigned int size, uint32_t type, const char* source);
typedef void* (*MemoryReallocCallback)(void* pointer, unsigned int size, uint32_t type, const char* source);
typedef void (*MemoryFreeCallback)(void* pointer, uint32_t type, const char* source);

// Every allocation of the kit goes through these callbacks from then on (no pool is supported).
// Must be called while no system exists.
Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, uint32_t typeMask);
Result System_Create(System** system);
// Accepted and ignored: the kit has no debug output.
Result Debug_SetLevel(int level);

// Sound modes.
enum Mode : uint32_t
{
    kModeDefault = 0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kModeLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeOpenOnly = 0x2000,
    kModeAccurateTime = 0x4000,
    kModeMPEGSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeUnique = 0x20000,
    kMode3DHeadRelative = 0x40000,
    kMode3DWorldRelative = 0x80000,
    kModeIgnoreTags = 0x2000000,
    kModeOpenMemoryPoint = 0x10000000,
};
const uint32_t kModeLoopMask = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;

enum TimeUnit : uint32_t
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
    kTimeUnitRawBytes = 8,
};

// Sample formats of sound data.
enum SoundFormat : int
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};
int BytesPerSample(int format);

// Sound types: the suggested type of an open, and what getFormat reports.
enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeContainer = 8,
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3M = 17,
    kSoundTypeUser = 19,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21,
};

enum SpeakerMode : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    // Matrix-encoded surround: not supported by this kit.
    kSpeakerModeMatrix = 7,
};
int SpeakerModeChannels(int mode);

enum OutputType : int
{
    kOutputAutoDetect = 0,
    kOutputUnknown = 1,
    // The null output: mixes at the real-time pace (or on mixFrames) into memory, plays nothing.
    kOutputNoSound = 2,
    kOutputSDL = 20,
};

// The output a started system plays through, and why an earlier choice was passed over.
struct OutputInfo
{
    int type = kOutputUnknown;
    char driver[64] = {};   // the SDL audio driver, empty for the null output
    char device[128] = {};  // the device name, or "default device"
    int rate = 0;
    int channels = 0;
    char passedOver[256] = {}; // empty when the output asked for (or detected) is the one playing
};

enum InitFlags : uint32_t
{
    kInitNormal = 0,
    // Asks for the kit's network profiler. This kit opens no socket: init answers kErrNetSocket.
    kInitEnableProfile = 0x20,
};

enum DriverCaps : uint32_t
{
    kCapsOutputMultichannel = 0x2,
    kCapsOutputFormatPCMFloat = 0x20,
};

enum OpenState : int
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
};

enum DelayType : int
{
    kDelayDSPClockStart = 1,
    kDelayDSPClockEnd = 2,
    kDelayDSPClockPause = 3,
};

enum ChannelIndex : int
{
    kChannelFree = -1,
    kChannelReuse = -2,
};

enum ChannelCallbackType : int
{
    kChannelCallbackEnd = 0,
};
enum SystemCallbackType : int
{
    kSystemCallbackDeviceListChanged = 0,
};

enum ResampleMethod : int
{
    kResampleNone = 0,
    kResampleLinear = 1,
};

// Built-in unit types of createDSPByType.
enum DSPType : int
{
    kDSPTypeUnknown = 0,
    kDSPTypeMixer = 1,      // passes its input through
    kDSPTypeOscillator = 2, // parameter 0 wave (0 sine, 1 square), parameter 1 rate in Hz
    kDSPTypeLowPass = 3,    // parameter 0 cutoff in Hz
    kDSPTypeHighPass = 5,   // parameter 0 cutoff in Hz
    kDSPTypeEcho = 6,       // parameters: delay ms, decay ratio, max channels, dry mix, wet mix
    kDSPTypeSFXReverb = 21, // the system's own reverb unit
};

struct Vector
{
    float x, y, z;
};

struct DSPState;
typedef Result (*DSPCreateCallback)(DSPState* state);
typedef Result (*DSPReleaseCallback)(DSPState* state);
typedef Result (*DSPResetCallback)(DSPState* state);
typedef Result (*DSPReadCallback)(DSPState* state, float* input, float* output, unsigned int length, int inChannels,
                                  int outChannels);
typedef Result (*DSPSetPositionCallback)(DSPState* state, unsigned int position);
typedef Result (*DSPSetParameterCallback)(DSPState* state, int index, float value);
typedef Result (*DSPGetParameterCallback)(DSPState* state, int index, float* value, char* valueText);

// What a unit's callbacks see: the unit, and the data the create callback may keep.
struct DSPState
{
    DSP* instance;
    void* pluginData;
    unsigned short speakerMask;
};

struct DSPParameterDesc
{
    float min;
    float max;
    float defaultValue;
    char name[16];
    char label[16];
    const char* description;
};
static_assert(sizeof(DSPParameterDesc) == 56, "parameter description layout");

struct DSPDescription
{
    char name[32];
    unsigned int version;
    int channels; // 0: the mixer's channel count
    DSPCreateCallback create;
    DSPReleaseCallback release;
    DSPResetCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setPosition;
    int numParameters;
    DSPParameterDesc* paramDesc;
    DSPSetParameterCallback setParameter;
    DSPGetParameterCallback getParameter;
    void* reserved;
    int configWidth;
    int configHeight;
    void* userData;
};
static_assert(sizeof(DSPDescription) == 136, "unit description layout");

// File callbacks: of the system (setFileSystem) or of one sound (the extended info). The user
// data of open comes back in the other three as part of the handle's record.
typedef Result (*FileOpenCallback)(const char* name, int unicode, unsigned int* fileSize, void** handle,
                                   void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead,
                                   void* userData);
typedef Result (*FileSeekCallback)(void* handle, unsigned int position, void* userData);

typedef Result (*SoundPCMReadCallback)(Sound* sound, void* data, unsigned int dataLength);
typedef Result (*SoundPCMSetPosCallback)(Sound* sound, int subsound, unsigned int position, uint32_t posType);
typedef Result (*SoundNonBlockCallback)(Sound* sound, Result result);
typedef Result (*ChannelCallback)(Channel* channel, int type, void* data1, void* data2);
typedef Result (*SystemCallback)(System* system, int type, void* data1, void* data2);
typedef float (*RolloffCallback)(Channel* channel, float distance);

struct CreateSoundExInfo
{
    int cbsize;
    unsigned int length;      // bytes of memory data, of a raw or user stream, or of a file window
    unsigned int fileOffset;  // start of the sound inside a file
    int numChannels;          // raw and user sounds
    int defaultFrequency;     // raw and user sounds; overrides the data's rate when set
    int format;               // raw and user sounds
    unsigned int decodeBufferSize; // frames decoded at once by a stream
    int initialSubsound;
    int numSubsounds;
    int* inclusionList;
    int inclusionListNum;
    SoundPCMReadCallback pcmReadCallback;
    SoundPCMSetPosCallback pcmSetPosCallback;
    SoundNonBlockCallback nonBlockCallback;
    const char* dlsName;
    const char* encryptionKey;
    int maxPolyphony;
    void* userData;
    int suggestedSoundType;
    FileOpenCallback userOpen;
    FileCloseCallback userClose;
    FileReadCallback userRead;
    FileSeekCallback userSeek;
    uint8_t reserved[64];
};
static_assert(sizeof(CreateSoundExInfo) == 216, "extended info layout");

struct ReverbChannelProperties
{
    int direct;
    int room;
    unsigned int flags;
    DSP* connectionPoint;
};

struct ReverbProperties
{
    int instance;
    int environment;
    float envDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    unsigned int flags;
};
static_assert(sizeof(ReverbProperties) == 80, "reverb record layout");

// The platform's audio-session settings handed to init as its driver data; recorded, no effect.
struct AudioSessionSettings
{
    int32_t category;
    bool forceSpeakerOutput;
    bool mixWithOthers;
};

// Process-wide settings for tests and headless runs, read when a system is created or started.
struct KitSettings
{
    // Nothing mixes by itself: System::mixFrames mixes exactly the frames asked, and non-blocking
    // opens finish on System::runPendingOpens.
    bool threadFree = false;
    // The output auto-detect picks: kOutputAutoDetect tries SDL2 audio, then the null output.
    int preferredOutput = kOutputAutoDetect;
    // Why the null output is preferred, as the output information gives it (null: no reason told).
    const char* nullOutputReason = nullptr;
    // Frames of the mix the null output keeps for readers (the newest), 0 for none.
    unsigned int captureFrames = 0;
    // Drivers the auto-detected output reports; -1 leaves it to the output.
    int driverCount = -1;
    // The speaker mode the driver reports.
    int driverSpeakerMode = kSpeakerModeStereo;
    // The driver's own rate.
    int driverRate = 48000;
    // Failures: every setSpeakerMode other than stereo, every setSoftwareFormat rate other than
    // the driver's (kErrInvalidParam), the next initFailures inits of an output other than the
    // null one, and setDriver after a device change.
    bool refuseSpeakerModes = false;
    bool refuseSoftwareRates = false;
    int initFailures = 0;
    Result initFailure = kErrOutputInit;
    Result setDriverResult = kOK;
    // Takes the kit's warnings, one line each (damaged sound data that plays on past the damage),
    // on the thread that opens the sound; none are given while it is null.
    void (*warningCallback)(const char* text) = nullptr;
};
KitSettings& GetKitSettings();

// Values for the kit's own storage, applied by System::applyValues under one lock, each with its
// setter's checks: the pitches, then the mixes, the bypasses and the parameters, each list in order.
struct PitchWrite
{
    ChannelGroup* group;
    float pitch;
};
struct MixWrite
{
    DSPConnection* connection;
    float mix;
};
struct BypassWrite
{
    DSP* unit;
    bool bypass;
};
struct ParameterWrite
{
    DSP* unit;
    int index;
    float value;
};
struct ValueBatch
{
    const PitchWrite* pitches = nullptr;
    unsigned pitchCount = 0;
    const MixWrite* mixes = nullptr;
    unsigned mixCount = 0;
    const BypassWrite* bypasses = nullptr;
    unsigned bypassCount = 0;
    const ParameterWrite* parameters = nullptr;
    unsigned parameterCount = 0;
    // When given: the result of each mix and each parameter write.
    Result* mixResults = nullptr;
    Result* parameterResults = nullptr;
};

class System
{
public:
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                         FileSeekCallback seek, void* asyncRead, void* asyncCancel, int blockAlign);
    Result getNumDrivers(int* count);
    Result getDriver(int* driver);
    Result getDriverInfo(int id, char* name, int nameLength);
    Result getDriverCaps(int id, uint32_t* caps, int* controlPanelRate, int* controlPanelSpeakerMode);
    Result setDriver(int driver);
    Result setOutput(int output);
    Result getOutput(int* output);
    Result setSpeakerMode(int mode);
    Result getSpeakerMode(int* mode);
    Result setDSPBufferSize(unsigned int length, int count);
    Result getDSPBufferSize(unsigned int* length, int* count);
    Result setSoftwareFormat(int rate, int format, int outputChannels, int maxInputChannels, int resampleMethod);
    Result getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels,
                             int* resampleMethod, int* bits);
    Result setSoftwareChannels(int count);
    Result getSoftwareChannels(int* count);
    Result init(int maxChannels, uint32_t flags, void* driverData);
    Result setStreamBufferSize(unsigned int size, uint32_t unit);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exInfo, Sound** sound);
    Result createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exInfo, Sound** sound);
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(int type, DSP** dsp);
    Result createReverb(Reverb** reverb);
    Result setReverbProperties(const ReverbProperties* properties);
    Result getReverbProperties(ReverbProperties* properties);
    // The mixed output frames, as two 32-bit words.
    Result getDSPClock(unsigned int* high, unsigned int* low);
    Result getChannelsPlaying(int* count);
    Result getDSPHead(DSP** dsp);
    // Main thread: delivers end callbacks of channels that finished and what opened in the background.
    Result update();
    // Stops the mix and frees everything but the system object; init may follow.
    Result close();
    Result release();
    Result setUserData(void* data);
    Result getUserData(void** data);

    // Tests and headless runs. Thread-free systems only: mixes the frames, in blocks.
    Result mixFrames(unsigned int frames);
    // Thread-free systems: finishes every non-blocking open now.
    Result runPendingOpens();
    // The newest captured frames of the null output (interleaved at the output's channel count).
    Result getCapturedOutput(float* destination, unsigned int maxFrames, unsigned int* frames);
    // After init: the output playing and its format, or the reason a device was passed over.
    Result getOutputInfo(OutputInfo* info);
    // The device list changed: calls the system callback as a device change would.
    Result simulateDeviceListChanged();
    // The audio-session settings init was given, when it was given any.
    bool getAudioSession(AudioSessionSettings* settings);
    bool isThreadFree() const;
    // Holds the system's lock over a batch of calls from one thread, so each call inside only
    // re-enters it. Every lockCalls is paired with an unlockCalls on the same thread.
    void lockCalls();
    void unlockCalls();
    // One lock acquisition for the batch's writes; answers the first failure, or kOK.
    Result applyValues(const ValueBatch& batch);
    // Where the kit keeps a group's pitch, a connection's mix or a built-in unit's parameter, for
    // a caller that sends the same targets every frame: holding lockCalls, it stores there a value
    // that passes the setter's check (finite; a pitch not below 0). Null for a user unit's
    // parameter or an index out of range, which go through their setters.
    float* pitchSlot(ChannelGroup* group);
    float* mixSlot(DSPConnection* connection);
    float* parameterSlot(DSP* unit, int index);
    // The same 3D attributes to each channel as its set3DAttributes would, under one lock
    // acquisition; each channel's result goes to results. Answers the first failure, or kOK.
    Result set3DAttributesOf(Channel* const* channels, unsigned count, const Vector* position,
                             const Vector* velocity, Result* results);

    struct Impl;
    Impl* impl() const { return m_Impl; }

private:
    friend Result System_Create(System** system);
    System() = default;
    Impl* m_Impl = nullptr;
};

// Holds a system's lock for a scope (nothing for no system).
class CallBatch
{
public:
    explicit CallBatch(System* system) : m_System(system)
    {
        if (m_System)
            m_System->lockCalls();
    }
    ~CallBatch()
    {
        if (m_System)
            m_System->unlockCalls();
    }
    CallBatch(const CallBatch&) = delete;
    CallBatch& operator=(const CallBatch&) = delete;

private:
    System* m_System;
};

class Sound
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode);
    Result setLoopPoints(unsigned int start, uint32_t startUnit, unsigned int end, uint32_t endUnit);
    Result getLoopPoints(unsigned int* start, uint32_t startUnit, unsigned int* end, uint32_t endUnit);
    Result setLoopCount(int count);
    Result getLength(unsigned int* length, uint32_t unit);
    Result getFormat(int* type, int* format, int* channels, int* bits);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result setDefaults(float frequency, float volume, float pan, int priority);
    Result getNumSubSounds(int* count);
    Result getSubSound(int index, Sound** sound);
    Result getOpenState(int* state, unsigned int* percentBuffered, bool* starving, bool* diskBusy);
    Result setUserData(void* data);
    Result getUserData(void** data);

    struct Impl;
};

class Channel
{
public:
    Result getSystemObject(System** system);
    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setPosition(unsigned int position, uint32_t unit);
    Result getPosition(unsigned int* position, uint32_t unit);
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode);
    Result setLoopCount(int count);
    Result setLoopPoints(unsigned int start, uint32_t startUnit, unsigned int end, uint32_t endUnit);
    Result setDelay(int type, unsigned int high, unsigned int low);
    Result getDelay(int type, unsigned int* high, unsigned int* low);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result setCallback(ChannelCallback callback);
    Result isPlaying(bool* playing);
    Result isVirtual(bool* isVirtual);
    Result getCurrentSound(Sound** sound);
    Result setUserData(void* data);
    Result getUserData(void** data);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result get3DMinMaxDistance(float* minDistance, float* maxDistance);
    Result set3DConeOrientation(const Vector* orientation);
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result set3DDopplerLevel(float level);
    Result set3DPanLevel(float level);
    Result set3DSpread(float angle);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result getReverbProperties(ReverbChannelProperties* properties);
    // The gain of the last mixed block (all factors), for tests.
    Result getAudibility(float* audibility);

    struct Impl;
};

class ChannelGroup
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result addGroup(ChannelGroup* group);
    Result getParentGroup(ChannelGroup** group);
    Result getName(char* name, int nameLength);
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result getDSPHead(DSP** dsp);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    // A second gain, multiplied down the group tree like the volume.
    Result setLevel(float level);
    Result getLevel(float* level);
    Result setPitch(float pitch);
    Result getPitch(float* pitch);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result stop();
    Result getNumChannels(int* count);
    Result getChannel(int index, Channel** channel);
    Result getNumGroups(int* count);
    Result getGroup(int index, ChannelGroup** group);
    // Whether a channel of the group or of a group under it plays (paused ones count; ended ones
    // waiting for update do not), in one call.
    Result isAnyChannelPlaying(bool* playing);
    Result setUserData(void* data);
    Result getUserData(void** data);

    struct Impl;
};

class DSP
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result addInput(DSP* input, DSPConnection** connection);
    Result disconnectFrom(DSP* target);
    Result disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of its chain, joining its inputs to its outputs.
    Result remove();
    Result getNumInputs(int* count);
    Result getNumOutputs(int* count);
    Result getInput(int index, DSP** input, DSPConnection** connection);
    Result getOutput(int index, DSP** output, DSPConnection** connection);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* valueText, int valueTextLength);
    Result getNumParameters(int* count);
    Result getParameterInfo(int index, char* name, char* label, char* description, int descriptionLength,
                            float* min, float* max);
    Result getInfo(char* name, unsigned int* version, int* channels, int* configWidth, int* configHeight);
    Result getType(int* type);
    Result reset();
    Result setUserData(void* data);
    Result getUserData(void** data);

    struct Impl;
};

class DSPConnection
{
public:
    Result getInput(DSP** input);
    Result getOutput(DSP** output);
    Result setMix(float volume);
    Result getMix(float* volume);

    struct Impl;
};

class Reverb
{
public:
    Result release();
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* properties);
    Result setActive(bool active);
    Result getActive(bool* active);

    struct Impl;
};

} // namespace AudioKit
