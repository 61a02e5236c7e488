/*
 * Owns the sound kit's system: starts it from the stored settings, builds the channel groups,
 * drives the listed mixers, listeners, sources and reverb zones, and shuts it down. The master
 * group has two branches, one through the listener effects and one past them, and each holds a
 * nested group that carries the listener volume. Paused time is counted in DSP ticks, so that
 * scheduled starts shift by it. A device change reaches a kit callback, which selects a driver and
 * sets flags for Update to act on. A null system pointer means no audio, and the public calls that
 * need the kit test for it.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectPluginAdapter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(AudioManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioManager)

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioManager";

// Every listed element in order; the walk survives an element leaving its own list. The entries
// live inside their owners, spread over memory: the one after next and the next owner start
// loading while this one runs.
template<class Function>
void ForEachEntry(ListHead& list, Function function)
{
    for (ListElement* element = list.First(); element != list.End();)
    {
        // The successor is read before the call because the callback may unlink this element, as
        // ProcessScheduledSources does. The callback must leave the successor itself in place.
        ListElement* next = element->GetNext();
        if (next != list.End())
        {
            __builtin_prefetch(next->GetNext());
            __builtin_prefetch(static_cast<AudioListEntry*>(next)->GetOwner());
        }
        function(*static_cast<AudioListEntry*>(element));
        element = next;
    }
}

// The low 16 bits of the type choose the label, so 0x10004 counts as 4. Allocation, reallocation
// and free share this mapping; a block is thus freed under its own label if the kit repeats its
// type.
MemoryLabel LabelForKitMemory(uint32_t type)
{
    switch (type & 0xFFFF)
    {
    case 1:
    case 2: return MemoryLabel::FMODStream;
    case 4: return MemoryLabel::FMODSample;
    case 8: return MemoryLabel::FMODExtraDSP;
    default: return MemoryLabel::FMOD;
    }
}

// The master unit advances the host's DSP clock by every mixed block and passes the mix on.
int MasterDSPProcess(EffectInstanceState*, float* input, float* output, unsigned int length, int, int outChannels)
{
    // The clock counts sample frames, not values: a block of 1024 with 2 output channels adds 1024
    // and copies 8192 bytes. The addition is atomic because the clock is shared with code outside
    // the mix.
    GetEffectHostInfo().dspClock.fetch_add(length, std::memory_order_relaxed);
    memcpy(output, input, sizeof(float) * size_t(length) * size_t(outChannels));
    return 0;
}

// The finite test comes first because std::clamp passes a NaN through unchanged. Infinity takes
// the fallback as well, not the nearer bound.
float ClampFinite(float value, float low, float high, float fallback)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// The kit's warnings (damaged sound data it plays on past) as the engine's.
void LogKitWarning(const char* text)
{
    WarningString(text);
}

// Puts the entry last in the list, unless it is last there already.
void MoveToEnd(ListHead& list, AudioListEntry& entry)
{
    // The list is circular through its head, so the last entry's successor is the head. Position
    // matters for listeners, where the last entry is the active one.
    if (entry.IsInList() && entry.GetNext() == &list)
        return;
    entry.RemoveFromList();
    list.PushBack(entry);
}
} // namespace

// No kit object is made here; Awake does that once the stored settings are in. A sample rate or
// buffer size of 0 leaves the kit's own value in force.
AudioManager::AudioManager(MemoryLabel label)
    : GlobalGameManager(label),
      m_Volume(1.0f),
      m_RolloffScale(1.0f),
      m_DopplerFactor(1.0f),
      m_DefaultSpeakerMode(2),
      m_SampleRate(0),
      m_DSPBufferSize(0),
      m_VirtualVoiceCount(512),
      m_RealVoiceCount(32),
      m_DisableAudio(false),
      m_ListenerVolume(1.0f),
      m_IsListenerPaused(false),
      m_IsPlayerPaused(false),
      m_ProfilerEnabled(false),
      m_FMODSystem(nullptr),
      m_ChannelGroup_FMODMaster(nullptr),
      m_ChannelGroup_FX_IgnoreVolume(nullptr),
      m_ChannelGroup_FX_UseVolume(nullptr),
      m_ChannelGroup_NoFX_IgnoreVolume(nullptr),
      m_ChannelGroup_NoFX_UseVolume(nullptr),
      m_DriverCaps(0),
      m_DriverSpeakerMode(2),
      m_LastError(0),
      m_PausedDSPTicks(0),
      m_PauseStartDSPClock(0),
      m_PauseActive(false),
      m_SoundManager(nullptr),
      m_ConfigurationChangePending(false),
      m_DeviceWasChanged(false),
      m_ResetRequested(false),
      m_ConfigurationCallDepth(0)
{
}

// The kit is shut down in CleanupOnDestroy, which has to run before this.
AudioManager::~AudioManager() = default;

// The order and the name strings, some with spaces, describe the stored data, so changing either
// affects settings already saved. The alignment at the end follows the single-byte flag.
template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    transfer.Transfer(m_Volume, "m_Volume", 0x800);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}

// Stored values are clamped; a value that is not a number takes its default and is reported.
void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Tested before the clamping, which replaces the bad values and would leave nothing to report.
    if (!std::isfinite(m_Volume) || !std::isfinite(m_RolloffScale) || !std::isfinite(m_DopplerFactor))
        ErrorString("The audio settings hold a volume, rolloff scale or Doppler factor that is not a number; the default is used.");
    m_Volume = ClampFinite(m_Volume, 0.0f, 1.0f, 1.0f);
    m_RolloffScale = ClampFinite(m_RolloffScale, 0.0f, 10.0f, 1.0f);
    m_DopplerFactor = ClampFinite(m_DopplerFactor, 0.0f, 10.0f, 1.0f);
    m_DefaultSpeakerMode = std::clamp<int32_t>(m_DefaultSpeakerMode, 1, 7);
    // Zero stays a legal value here and for the buffer size. A rate of 192000 becomes 96000, and
    // -1 becomes 0, which keeps the kit's rate.
    m_SampleRate = std::clamp<int32_t>(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp<int32_t>(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp<int32_t>(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp<int32_t>(m_RealVoiceCount, 1, 255);
}

// Gathers the settings as asked for, before any limit of the driver. InitFMOD stores the same
// values as active, which lets Awake detect a change by plain comparison.
AudioOutputSettings AudioManager::RequestedSettings() const
{
    AudioOutputSettings settings;
    settings.speakerMode = m_DefaultSpeakerMode;
    settings.sampleRate = m_SampleRate;
    settings.dspBufferSize = m_DSPBufferSize;
    settings.virtualVoiceCount = m_VirtualVoiceCount;
    settings.realVoiceCount = m_RealVoiceCount;
    return settings;
}

void AudioManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // With audio disabled no system is created, and the null pointer turns the other calls into
    // early returns.
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_IsListenerPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // The speaker mode in force may be the driver's cap: compare what was asked for.
    AudioOutputSettings active = m_ActiveSettings;
    // After a first start both sides are equal, since InitFMOD has just stored the requested
    // settings. A difference means that settings changed while the kit was running, and then it is
    // restarted.
    AudioOutputSettings requested = RequestedSettings();
    if (!(active == requested))
    {
        ReloadFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    // A start or reload makes new groups that know nothing of the volume, so it is applied again
    // here. This also replaces a volume set through SetVolume with the stored one.
    m_ListenerVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume)
        m_ChannelGroup_FX_UseVolume->setVolume(m_ListenerVolume);
    if (m_ChannelGroup_NoFX_UseVolume)
        m_ChannelGroup_NoFX_UseVolume->setVolume(m_ListenerVolume);
    m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

// For steps that start-up cannot do without: the error is logged and also kept as the last error,
// and the caller stops on false.
bool AudioManager::CheckFMODResult(AudioKit::Result result, const char* prefix)
{
    if (result == AudioKit::kOK)
        return true;
    m_LastErrorString = AudioKit::ResultText(result);
    m_LastError = result;
    ErrorString(std::string(prefix) + AudioKit::ResultText(result));
    return false;
}

// For calls whose failure can be lived with: it is logged with the call's text and line, while the
// last error stays untouched.
void AudioManager::LogKitCall(AudioKit::Result result, int line, const char* callText)
{
    if (result == AudioKit::kOK)
        return;
    ErrorString(FormatString("%s(%d) : Error executing %s (%s)", kSourceFile, line, callText, AudioKit::ResultText(result)));
}

// Serves both the first start and a reload. CloseFMOD keeps the system object, so creation is
// skipped the second time while the output, callbacks and groups are set up again. It stops at the
// first required step that fails.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    const std::string level = GetFirstCommandLineValue("fmoddebuglevel");
    AudioKit::Debug_SetLevel(level.empty() ? 0 : atoi(level.c_str()));
    if (m_FMODSystem == nullptr)
    {
        // The allocator has to be in place before the system is created, because creating it
        // already allocates.
        AudioKit::Memory_Initialize(nullptr, 0, &FMODMemoryAlloc, &FMODMemoryRealloc, &FMODMemoryFree, 0xFFFFFFFFu);
        AudioKit::GetKitSettings().warningCallback = &LogKitWarning;
        if (!CheckFMODResult(AudioKit::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            // Other methods take a non-null pointer for a usable system, so a failed creation must
            // leave null.
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(&FMODFileOpen, &FMODFileClose, &FMODFileRead, &FMODFileSeek, nullptr, nullptr, -1);
    }
    if (!SetupFMODOutput())
        return false;
    if (!CheckFMODResult(m_FMODSystem->setStreamBufferSize(64000, AudioKit::kTimeUnitRawBytes), "FMOD failed to initialize ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return false;

    // The output is initialised by now, so the rate and clock are the real ones. They seed the
    // values that effects read; from here MasterDSPProcess advances the clock.
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned int high = 0, low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    EffectHostInfo& host = GetEffectHostInfo();
    host.sampleRate.store(uint32_t(rate));
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. High 1
    // and low 5 give 4294967301.
    host.dspClock.store(uint64_t(high) << 32 | low);

    NativeEffectDefinition master = {};
    master.structSize = sizeof(NativeEffectDefinition);
    master.parameterSize = sizeof(NativeEffectParameterDefinition);
    strcpy(master.name, "MasterDSP");
    master.process = &MasterDSPProcess;
    {
        EffectDefinitionEntry entry(master, false);
        AudioKit::DSP* masterDSP = entry.CreateDSP(m_FMODSystem, &host, nullptr);
        // A unit that could not be made is turned into an error code so that it reaches the log;
        // start-up goes on regardless.
        AudioKit::Result added = masterDSP ? m_ChannelGroup_FMODMaster->addDSP(masterDSP, nullptr) : AudioKit::kErrInternal;
        LogKitCall(added, __LINE__, "m_ChannelGroup_FMODMaster->addDSP(masterDSP, NULL)");
    }

    const char* prefix = "FMOD failed to setup channel groups ... ";
    // The chain stops at the first failure, so no group is nested before it exists. Each UseVol
    // group lies inside its IgnoreVol group: a volume of 0.5 on FX_UseVol halves its own sounds
    // and leaves those placed directly in FX_IgnoreVol alone, while effects on the outer group act
    // on both.
    if (!CheckFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), prefix) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), prefix) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), prefix) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), prefix) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), prefix) ||
        !CheckFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), prefix) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), prefix) ||
        !CheckFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), prefix))
        return false;

    RerouteSFXReverb();
    // Overwrites the speaker mode that SetupFMODOutput may have lowered to the driver's. Keeping
    // the lowered one would make Awake see a difference each time and reload.
    m_ActiveSettings = RequestedSettings();
    m_SoundManager = VELTO_NEW(SoundManager, MemoryLabel::Audio)();
    return true;
}

// Configures the system and then initialises it. Speaker mode, buffer size, format and voice count
// must be set before init, which fixes them.
bool AudioManager::SetupFMODOutput()
{
    int drivers = 0;
    if (!CheckFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // A machine without a sound device gets the silent output, so the rest of the engine runs as
    // usual.
    if (drivers == 0 && !CheckFMODResult(m_FMODSystem->setOutput(AudioKit::kOutputNoSound), "FMOD failed to initialize nosound device ... "))
        return false;
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    if (!CheckFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    m_ActiveSettings = RequestedSettings();
    // Modes are compared by number: mode 6 asked of a driver that reports 2 becomes 2. Matrix mode
    // stands outside that order and is kept.
    if (m_DriverSpeakerMode < m_ActiveSettings.speakerMode && m_ActiveSettings.speakerMode != AudioKit::kSpeakerModeMatrix)
        m_ActiveSettings.speakerMode = m_DriverSpeakerMode;
    uint32_t flags = HasCommandLineArgument("fmodprofiler") ? uint32_t(AudioKit::kInitEnableProfile) : 0u;

    AudioKit::AudioSessionSettings session = {};
    PlayerSettings* player = GetPlayerSettingsPtr();
    const bool overrideMusic = player && player->overrideIPodMusic;
    // Recording takes precedence over the music override. Without player settings the category is
    // 1 and other audio may go on playing.
    session.category = player && player->prepareIOSForRecording ? 4 : overrideMusic ? 2 : 1;
    session.forceSpeakerOutput = false;
    session.mixWithOthers = !overrideMusic;

    AudioKit::Result result = m_FMODSystem->setSpeakerMode(m_ActiveSettings.speakerMode);
    if (result != AudioKit::kOK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        result = m_FMODSystem->setSpeakerMode(AudioKit::kSpeakerModeStereo);
    }
    if (!CheckFMODResult(result, "FMOD failed to set speaker mode ... "))
        return false;
    // Zero keeps the kit's buffer length. The setter takes length and count together, so the count
    // is read first and handed back unchanged.
    if (m_DSPBufferSize != 0)
    {
        int count = 0;
        if (!CheckFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &count), "FMOD failed to get DSP Buffer size ... "))
            return false;
        if (!CheckFMODResult(m_FMODSystem->setDSPBufferSize(unsigned(m_DSPBufferSize), count), "FMOD failed to set DSP Buffer size ... "))
            return false;
    }
    // Format and resampler are read for the same reason: only the rate and channel limits are to
    // change.
    int rate = 0, format = 0, resampler = 0;
    if (!CheckFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    // A requested rate of 0 with a kit rate of 48000 gives 48000; a requested 44100 is tried as it
    // stands.
    const int wanted = m_ActiveSettings.sampleRate != 0 ? m_ActiveSettings.sampleRate : rate;
    result = m_FMODSystem->setSoftwareFormat(wanted, format, 0, 8, resampler);
    // A rate the kit rejects as a bad parameter falls back to the kit's own. Other errors end the
    // set-up.
    if (result == AudioKit::kErrInvalidParam)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!CheckFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;
    // This limits the voices really mixed, while init receives the total. With the defaults 512
    // sounds can be playing and 32 of them are mixed.
    m_FMODSystem->setSoftwareChannels(m_RealVoiceCount);
    result = m_FMODSystem->init(m_VirtualVoiceCount, flags, &session);
    // The profiler needs a network socket. If that cannot be opened, start-up is tried again
    // without the profiler, and the cleared flags also hold for the silent fallback below.
    if (result == AudioKit::kErrNetSocket)
    {
        flags = 0;
        result = m_FMODSystem->init(m_VirtualVoiceCount, flags, &session);
    }
    if (result != AudioKit::kOK)
    {
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(AudioKit::kOutputNoSound);
        result = m_FMODSystem->init(m_VirtualVoiceCount, flags, &session);
    }
    if (!CheckFMODResult(result, "FMOD failed to initialize ... "))
        return false;
    // Read from the flags that finally worked, so it is false when the profiler was asked for but
    // dropped.
    m_ProfilerEnabled = (flags & AudioKit::kInitEnableProfile) != 0;
    ReportAudioOutput();
    return true;
}

std::string AudioManager::DescribeAudioOutput(const AudioKit::OutputInfo& info)
{
    if (info.type == AudioKit::kOutputSDL)
        return FormatString("Audio output: SDL driver \"%s\", %s, %d Hz, %d channels", info.driver, info.device, info.rate,
                            info.channels);
    // An empty list of passed-over outputs means that no device was found, and the text says so.
    return FormatString("Audio output: none opened (%s); the mix runs silently at %d Hz, %d channels",
                        info.passedOver[0] ? info.passedOver : "no audio device was found", info.rate, info.channels);
}

void AudioManager::ReportAudioOutput()
{
    AudioKit::OutputInfo info;
    if (m_FMODSystem == nullptr || m_FMODSystem->getOutputInfo(&info) != AudioKit::kOK)
        return;
    // One line at start-up; a reload prints again only when the output changed.
    std::string line = DescribeAudioOutput(info);
    // The last printed line is the memory of what was reported; an identical description after a
    // reload stays quiet.
    if (line == m_ReportedOutput)
        return;
    m_ReportedOutput = line;
    PrintConsole("%s\n", line.c_str());
}

// Moves the kit's reverb units from beside the master group's head unit to a point beneath it, so
// that reverb passes through the master chain like other sound. It gives up quietly when the graph
// lacks one of the units it needs.
void AudioManager::RerouteSFXReverb()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    m_FMODSystem->update();
    AudioKit::DSP* dspMaster = nullptr;
    AudioKit::Result result = m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster);
    LogKitCall(result, __LINE__, "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)");
    if (dspMaster == nullptr)
        return;
    // The unit that the master head feeds. Reverb units hang on it as further inputs, next to the
    // master.
    AudioKit::DSP* dspMasterParent = nullptr;
    LogKitCall(dspMaster->getOutput(0, &dspMasterParent, nullptr), __LINE__, "dspMaster->getOutput(0, &dspMasterParent, NULL)");
    if (dspMasterParent == nullptr)
        return;
    AudioKit::DSP* dspTarget = nullptr;
    LogKitCall(dspMaster->getInput(0, &dspTarget, nullptr), __LINE__, "dspMaster->getInput(0, &dspTarget, NULL)");
    if (dspTarget == nullptr)
        return;
    // The new home is two steps down: the first input of the head's first input.
    AudioKit::DSP* below = nullptr;
    LogKitCall(dspTarget->getInput(0, &below, nullptr), __LINE__, "dspTarget->getInput(0, &dspTarget, NULL)");
    if (below == nullptr)
        return;
    dspTarget = below;
    int numInputs = 0;
    if (dspMasterParent->getNumInputs(&numInputs) != AudioKit::kOK)
        numInputs = 0;
    for (int n = 0; n < numInputs; ++n)
    {
        AudioKit::DSP* dspToBeRerouted = nullptr;
        LogKitCall(dspMasterParent->getInput(n, &dspToBeRerouted, nullptr), __LINE__, "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)");
        if (dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        LogKitCall(dspToBeRerouted->getInfo(namebuf, nullptr, nullptr, nullptr, nullptr), __LINE__,
                   "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)");
        if (strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // The two flags stand for inputs and outputs. The unit keeps what feeds it and loses where
        // it went, ready for its new target.
        LogKitCall(dspToBeRerouted->disconnectAll(false, true), __LINE__, "dspToBeRerouted->disconnectAll(false, true)");
        LogKitCall(dspTarget->addInput(dspToBeRerouted, nullptr), __LINE__, "dspTarget->addInput(dspToBeRerouted, NULL)");
        // The parent lost that input: the next one now stands at this index.
        --n;
        // Both counters step back together. With inputs master, reverb, reverb, the removal at
        // index 1 leaves two inputs, and the loop looks at index 1 again and finds the second
        // reverb.
        --numInputs;
    }
}

// Works on the addresses of the members so that each is cleared as its group goes. The master
// group belongs to the kit and was merely looked up, so its pointer is dropped without a release.
void AudioManager::ReleaseGroups()
{
    AudioKit::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                         &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (AudioKit::ChannelGroup** group : groups)
    {
        if (*group)
            (*group)->release();
        *group = nullptr;
    }
    m_ChannelGroup_FMODMaster = nullptr;
}

// Sources are closed first, while the groups and sounds they use still exist, and the kit is
// closed last. The system object itself survives for InitFMOD to use again; CleanupOnDestroy
// releases it.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseAllAudioSources();
    ReleaseGroups();
    if (m_SoundManager)
        VELTO_DELETE(m_SoundManager, MemoryLabel::Audio);
    m_SoundManager = nullptr;
    m_FMODSystem->close();
}

// Sources are reloaded after the restart, when there are groups to play into, and scripts are told
// last so that they see the finished state.
void AudioManager::ReloadFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    ReloadAllAudioSources();
    m_ConfigurationChangePending = true;
    SendConfigurationChanged();
}

AudioKit::Result AudioManager::SystemCallback(AudioKit::System* system, int type, void*, void*)
{
    if (type != AudioKit::kSystemCallbackDeviceListChanged)
        return AudioKit::kOK;
    int drivers = 0;
    AudioKit::Result result = system->getNumDrivers(&drivers);
    // With no device left there is nothing to switch to, so the current driver stays selected and
    // no change is announced.
    if (result != AudioKit::kOK || drivers == 0)
        return result;
    result = system->setDriver(0);
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager)
        manager->m_ConfigurationChangePending = manager->m_DeviceWasChanged = true;
    if (result != AudioKit::kOK)
    {
        WarningString(FormatString("Default audio device was changed, but the audio system failed to initialize it (%s). "
                                   "Attempting to reset sound system.",
                                   AudioKit::ResultText(result)));
        // The kit is in the middle of a call here, so it cannot be closed on the spot. Update
        // performs the reload after the kit has returned.
        if (manager)
            manager->m_ResetRequested = true;
        return result;
    }
    return AudioKit::kOK;
}

// Both flags are cleared before the script runs, so a change the script itself causes is recorded
// as a new one and not lost.
void AudioManager::SendConfigurationChanged()
{
    if (!m_ConfigurationChangePending)
        return;
    m_ConfigurationChangePending = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    const int32_t depth = m_ConfigurationCallDepth;
    m_ConfigurationCallDepth = depth + 1;
    // A script handler may change the configuration and so come back here through ReloadFMOD.
    // Depths 0 and 1 are delivered; a third nested call, at depth 2, logs the error instead. The
    // depth is restored on the way out.
    if (depth < 2)
    {
        ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "AudioSettings");
        ScriptingMethodPtr method = klass ? FindScriptingMethod(klass, "InvokeOnAudioConfigurationChanged", 1) : nullptr;
        if (method)
        {
            ScriptingInvocation invocation(method);
            invocation.object = GetScriptingObject(this);
            invocation.logContextInstanceID = GetInstanceID();
            invocation.arguments.AddInt(deviceWasChanged ? 1 : 0);
            invocation.Invoke(nullptr);
        }
    }
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been "
                    "aborted after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration "
                    "in response to device changes.");
    m_ConfigurationCallDepth = depth;
}

// Counts in samples, and is 0 without a system.
uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int high = 0, low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    return uint64_t(high) << 32 | low;
}

void AudioManager::SetListenerPaused(bool paused)
{
    if (paused == m_IsListenerPaused)
        return;
    m_IsListenerPaused = paused;
    UpdatePauseState();
}

void AudioManager::SetPlayerPaused(bool paused)
{
    if (paused == m_IsPlayerPaused)
        return;
    m_IsPlayerPaused = paused;
    UpdatePauseState();
}

// Audio is paused while either the player or the listener is. Going from one kind to the other
// without a gap keeps the first start mark, so the span is counted once.
void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    const bool paused = m_IsPlayerPaused || m_IsListenerPaused;
    // A flag of its own marks the pause: one that starts at clock 0 counts too.
    if (paused && !m_PauseActive)
    {
        m_PauseStartDSPClock = now;
        m_PauseActive = true;
    }
    else if (!paused && m_PauseActive)
    {
        // A pause from clock 48000 to 144000 adds 96000 ticks. The sum grows over successive
        // pauses and is added to absolute start times in ProcessScheduledSources.
        m_PausedDSPTicks += now - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
        m_PauseActive = false;
    }
    // Sources are told even when the combined state stays the same, since one of the two flags did
    // change.
    ForEachEntry(m_Sources, [](AudioListEntry& entry) {
        if (entry.GetCalls()->updatePauseState)
            entry.GetCalls()->updatePauseState(entry.GetOwner());
    });
}

// The order matters: scheduled sources join the list before the source walk and so get their
// update in this same frame, listeners report before the sources run, and the kit's own update
// comes after the walks to take in what they set.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEachEntry(m_Mixers, [](AudioListEntry& entry) {
        if (entry.GetCalls()->update)
            entry.GetCalls()->update(entry.GetOwner());
    });
    ProcessScheduledSources();
    ForEachEntry(m_Listeners, [](AudioListEntry& entry) {
        if (entry.GetCalls()->update)
            entry.GetCalls()->update(entry.GetOwner());
    });
    {
        // The sources' kit calls under one lock acquisition rather than one per source.
        AudioKit::CallBatch batch(m_FMODSystem);
        ForEachEntry(m_Sources, [](AudioListEntry& entry) {
            if (entry.GetCalls()->update)
                entry.GetCalls()->update(entry.GetOwner());
        });
    }
    ForEachEntry(m_ReverbZones, [](AudioListEntry& entry) {
        if (entry.GetCalls()->update)
            entry.GetCalls()->update(entry.GetOwner());
    });
    int rate = 0;
    if (m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != AudioKit::kOK)
        rate = 0;
    EffectHostInfo& host = GetEffectHostInfo();
    host.sampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    const uint32_t kept = host.flags.load(std::memory_order_relaxed) & ~3u;
    // The two low bits are rebuilt and the others kept. With 4 kept, the result is 5 while the
    // player runs and 7 while it is paused.
    host.flags.store(kept + 1 + (GetPlayerPause() != kPlayerRunning ? 2 : 0), std::memory_order_relaxed);
    // SystemCallback can be called from within this, so the reset and change flags are examined
    // after it and handled in the same frame.
    m_FMODSystem->update();
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        // The reload also sends the pending notice, so the call below finds nothing left unless
        // the flag was raised again.
        ReloadFMOD();
    }
    SendConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEachEntry(m_Listeners, [](AudioListEntry& entry) {
        if (entry.GetCalls()->fixedUpdate)
            entry.GetCalls()->fixedUpdate(entry.GetOwner());
    });
    ForEachEntry(m_Sources, [](AudioListEntry& entry) {
        if (entry.GetCalls()->fixedUpdate)
            entry.GetCalls()->fixedUpdate(entry.GetOwner());
    });
}

// Empties the scheduled list: each entry gets its start clock, leaves the list, and its active
// link joins the playing sources. Update has already made sure that the system exists.
void AudioManager::ProcessScheduledSources()
{
    const uint64_t now = GetDSPClock();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    ForEachEntry(m_ScheduledSources, [&](AudioListEntry& entry) {
        const double t = entry.startTime;
        if (t != 0.0 && entry.GetCalls()->scheduleStart)
        {
            // The sign picks the meaning: positive is a time on the audio clock, negative a delay
            // from now. At 48000 Hz, 2.0 gives 96000 plus the paused ticks, and -0.5 gives now
            // plus 24000. Zero sets no start clock at all.
            const uint64_t start = t > 0.0 ? uint64_t(t * double(rate)) + m_PausedDSPTicks : uint64_t(-t * double(rate)) + now;
            entry.GetCalls()->scheduleStart(entry.GetOwner(), start);
        }
        entry.RemoveFromList();
        if (AudioListEntry* active = entry.activeLink)
        {
            active->RemoveFromList();
            m_Sources.PushBack(*active);
            // The source may have been started during a pause, so it takes on the current pause
            // state as it joins.
            if (active->GetCalls()->updatePauseState)
                active->GetCalls()->updatePauseState(active->GetOwner());
        }
    });
}

void AudioManager::AddSource(AudioListEntry& source)
{
    MoveToEnd(m_Sources, source);
}

void AudioManager::RemoveSource(AudioListEntry& source, AudioListEntry* scheduled)
{
    source.RemoveFromList();
    if (scheduled)
        scheduled->RemoveFromList();
}

// Scheduling a source again replaces its time and moves its one entry to the end; it does not
// queue twice.
void AudioManager::AddScheduledSource(AudioListEntry& scheduled, double startTime)
{
    scheduled.startTime = startTime;
    MoveToEnd(m_ScheduledSources, scheduled);
}

void AudioManager::RemoveScheduledSource(AudioListEntry& scheduled)
{
    scheduled.RemoveFromList();
}

void AudioManager::AddMixer(AudioListEntry& mixer)
{
    MoveToEnd(m_Mixers, mixer);
}

void AudioManager::RemoveMixer(AudioListEntry& mixer)
{
    mixer.RemoveFromList();
}

// Sources set up their groups first, then mixers connect to their output.
void AudioManager::UpdateOutputRouting()
{
    for (ListHead* list : {&m_Sources, &m_Mixers})
        ForEachEntry(*list, [](AudioListEntry& entry) {
            if (entry.GetCalls()->setupOutput)
                entry.GetCalls()->setupOutput(entry.GetOwner());
        });
}

void AudioManager::AddListener(AudioListEntry& listener)
{
    MoveToEnd(m_Listeners, listener);
}

void AudioManager::RemoveListener(AudioListEntry& listener)
{
    listener.RemoveFromList();
}

// The head's predecessor is the last entry, so the listener added most recently is the active one.
// When it leaves, the one before it takes over.
void* AudioManager::GetActiveListener() const
{
    if (m_Listeners.empty())
        return nullptr;
    return static_cast<const AudioListEntry*>(m_Listeners.GetPrev())->GetOwner();
}

// Having no system counts as success, so a listener needs no special case for disabled audio. Note
// that the kit takes forward before up, the reverse of this method's order.
AudioKit::Result AudioManager::SetListenerAttributes(const AudioKit::Vector& position, const AudioKit::Vector& velocity,
                                                     const AudioKit::Vector& up, const AudioKit::Vector& forward)
{
    if (m_FMODSystem == nullptr)
        return AudioKit::kOK;
    return m_FMODSystem->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

// Common end of both sound creators. A failure is kept as the last error without being logged. The
// sounds are created with looping on, and it is switched off here.
AudioKit::Sound* AudioManager::FinishClipSound(AudioKit::Result result, AudioKit::Sound* sound)
{
    if (result != AudioKit::kOK || sound == nullptr)
    {
        m_LastErrorString = AudioKit::ResultText(result);
        m_LastError = result;
        return nullptr;
    }
    sound->setMode(AudioKit::kModeLoopOff);
    return sound;
}

AudioKit::Sound* AudioManager::CreateSoundFromWWW(WWW* download, int audioType, int format, int frequency, int channels,
                                                  bool stream, bool compressedSample)
{
    // No system gives null without an error on record, while a missing download is recorded as a
    // bad parameter.
    if (m_FMODSystem == nullptr)
        return nullptr;
    if (download == nullptr)
        return FinishClipSound(AudioKit::kErrInvalidParam, nullptr);
    AudioKit::CreateSoundExInfo info;
    // Fields left at zero count as not given, and the size field tells the kit which layout it was
    // handed.
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.numChannels = channels;
    info.defaultFrequency = frequency;
    info.format = format;
    info.decodeBufferSize = 16384;
    info.suggestedSoundType = audioType;
    info.userData = download;
    // The download is no file name: its callbacks read it.
    info.userOpen = &WWWFileOpen;
    info.userClose = &WWWFileClose;
    info.userRead = &WWWFileRead;
    info.userSeek = &WWWFileSeek;
    const uint32_t common = AudioKit::kModeSoftware | AudioKit::kMode3D | AudioKit::kModeLoopNormal;
    uint32_t mode = common | (audioType == AudioKit::kSoundTypeMPEG ? AudioKit::kModeMPEGSearch : AudioKit::kModeIgnoreTags);
    // Streaming wins when both flags are set; the compressed form is considered for sounds loaded
    // whole.
    mode |= stream ? AudioKit::kModeCreateStream
                   : compressedSample ? AudioKit::kModeCreateCompressedSample : AudioKit::kModeCreateSample;
    if (audioType == AudioKit::kSoundTypeRaw)
        mode |= AudioKit::kModeOpenRaw;
    AudioKit::Sound* sound = nullptr;
    const AudioKit::Result result = m_FMODSystem->createSound(reinterpret_cast<const char*>(download), mode, &info, &sound);
    return FinishClipSound(result, sound);
}

// Makes a sound without a file: the clip's pcmread supplies the samples as the stream plays, and
// the user data leads it back to the clip. The largest possible length stands for a sound with no
// set end. The buffer of 4096 samples lasts about 0.19 seconds at 22050 Hz.
AudioKit::Sound* AudioManager::CreateSoundFromPCMSource(AudioClip* clip)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    AudioKit::CreateSoundExInfo info;
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.length = 0xFFFFFFFFu;
    info.numChannels = 1;
    info.defaultFrequency = 22050;
    info.format = AudioKit::kFormatPCM16;
    info.decodeBufferSize = 4096;
    info.pcmReadCallback = &AudioClip::pcmread;
    info.userData = clip;
    const uint32_t mode = AudioKit::kModeIgnoreTags | AudioKit::kModeOpenUser | AudioKit::kModeCreateStream |
                          AudioKit::kModeSoftware | AudioKit::kMode3D | AudioKit::kModeLoopNormal;
    AudioKit::Sound* sound = nullptr;
    const AudioKit::Result result = m_FMODSystem->createSound(nullptr, mode, &info, &sound);
    return FinishClipSound(result, sound);
}

// Changes the running volume and leaves the stored setting alone. A value that is not finite is
// ignored, and the previous volume stays.
void AudioManager::SetVolume(float volume)
{
    if (m_FMODSystem == nullptr || !std::isfinite(volume))
        return;
    m_ListenerVolume = volume;
    if (m_ChannelGroup_FX_UseVolume)
        m_ChannelGroup_FX_UseVolume->setVolume(volume);
    if (m_ChannelGroup_NoFX_UseVolume)
        m_ChannelGroup_NoFX_UseVolume->setVolume(volume);
}

// The list heads are members, so entries whose owners live on must be unlinked before the manager
// goes. Then the kit is closed and, here alone, its system released.
void AudioManager::CleanupOnDestroy()
{
    ListHead* lists[] = {&m_ReverbZones, &m_Sources, &m_Listeners, &m_ScheduledSources, &m_Mixers};
    for (ListHead* list : lists)
        while (!list->empty())
            list->First()->RemoveFromList();
    if (m_FMODSystem)
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    Super::CleanupOnDestroy();
}

namespace
{
// Leaked on purpose: sources may still leave the list while statics are destroyed at exit.
ListHead& AllSources()
{
    static ListHead* list = new ListHead();
    return *list;
}

std::mutex& AllSourcesMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
} // namespace

void AudioManager::AddToAllSources(SourceLink& link)
{
    std::lock_guard<std::mutex> lock(AllSourcesMutex());
    AllSources().PushBack(link);
}

void AudioManager::RemoveFromAllSources(SourceLink& link)
{
    std::lock_guard<std::mutex> lock(AllSourcesMutex());
    link.RemoveFromList();
}

// Returns a copy, so the caller can walk it without holding the lock while sources come and go. A
// source destroyed afterwards is still named in that copy.
std::vector<AudioSource*> AudioManager::AllSourcesNow()
{
    std::lock_guard<std::mutex> lock(AllSourcesMutex());
    std::vector<AudioSource*> sources;
    for (ListElement* e = AllSources().First(); e != AllSources().End(); e = e->GetNext())
        sources.push_back(static_cast<SourceLink*>(e)->source);
    return sources;
}

// For callers that know the manager exists; others use GetAudioManagerIfExists and test for null.
AudioManager& GetAudioManager()
{
    return *GetAudioManagerIfExists();
}

AudioManager* GetAudioManagerIfExists()
{
    return static_cast<AudioManager*>(GetManagerByIndex(kAudioManagerSlot));
}

// Returns 1 for the fixed step if the object or an ancestor has a rigidbody, since physics then
// moves it, and otherwise 2 for the frame step. An object without a transform has no parents to
// search, so it is tested on its own.
int GetVelocityUpdateMode(const GameObject& gameObject)
{
    const int kRigidbodyClassID = 54;
    for (Transform* transform = gameObject.FindTransform(); transform; transform = transform->GetParent())
        if (transform->GetGameObject().FindComponentDerivedFrom(kRigidbodyClassID))
            return 1;
    return gameObject.FindTransform() == nullptr && gameObject.FindComponentDerivedFrom(kRigidbodyClassID) ? 1 : 2;
}

void RegisterClass_AudioManager()
{
    Object::RegisterClassCallbacks(AudioManager::kClassID, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
}

// ---- the kit's memory and files

void* FMODMemoryAlloc(unsigned int size, uint32_t type, const char*)
{
    return AllocateWithLabel(size, 16, LabelForKitMemory(type), 0, "", __LINE__);
}

void* FMODMemoryRealloc(void* pointer, unsigned int size, uint32_t type, const char*)
{
    return ReallocateWithLabel(pointer, size, 16, LabelForKitMemory(type), 0, "", __LINE__);
}

void FMODMemoryFree(void* pointer, uint32_t type, const char*)
{
    FreeWithLabel(pointer, LabelForKitMemory(type));
}

AudioKit::Result FMODFileOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FileAccessor* accessor = VELTO_NEW(FileAccessor, MemoryLabel::Audio)();
    if (accessor == nullptr)
        return AudioKit::kErrMemory;
    // Paths from data open only through the engine's file system.
    const std::string path = PathToAbsolutePath(name ? name : "");
    FileSystemEntry entry(path.c_str());
    // The handle passes to the kit only on success; on failure the accessor is deleted here, as no
    // close call would follow.
    if (name == nullptr || !accessor->Open(entry, FileOpenMode::Read, 0))
    {
        VELTO_DELETE(accessor, MemoryLabel::Audio);
        return AudioKit::kErrFileNotFound;
    }
    // The kit's size is 32 bits wide, so a longer file reports 4294967295 instead of a wrapped
    // small number.
    if (size)
        *size = unsigned(std::min<uint64_t>(accessor->Size(), 0xFFFFFFFFu));
    if (handle)
        *handle = accessor;
    return AudioKit::kOK;
}

AudioKit::Result FMODFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return AudioKit::kErrFileBad;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    const bool closed = accessor->Close();
    // Deleted even if closing failed, because the kit gives the handle up either way.
    VELTO_DELETE(accessor, MemoryLabel::Audio);
    return closed ? AudioKit::kOK : AudioKit::kErrFileBad;
}

AudioKit::Result FMODFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidFileHandle;
    uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, &read))
        return AudioKit::kErrFileBad;
    if (bytesRead)
        *bytesRead = unsigned(read);
    // A short read is the end of the file, and the count is still delivered: 4096 bytes asked with
    // 1000 left gives 1000 and the end-of-file code.
    return read < size ? AudioKit::kErrFileEOF : AudioKit::kOK;
}

AudioKit::Result FMODFileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidFileHandle;
    // The position is absolute and widened before the call, so 3000000000 stays positive.
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(position), FileOrigin::Begin) ? AudioKit::kOK : AudioKit::kErrFileBad;
}
