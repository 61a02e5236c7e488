// The system: drivers and output, the software format, start-up into the group tree and the
// graph's root, and the calls that make and play objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Reads the environment just once in a run, because GetKitSettings keeps the result in a static.
// The comparison is exact, so "NULL" or any other unknown value leaves the defaults as they are.
KitSettings MakeDefaultSettings()
{
    KitSettings settings;
    // "null" keeps a run silent and deterministic in pace; "sdl" insists on a device.
    if (const char* output = std::getenv("VELTO_AUDIO_OUTPUT"))
    {
        if (strcmp(output, "null") == 0)
        {
            settings.preferredOutput = kOutputNoSound;
            settings.nullOutputReason = "the null output is preferred (VELTO_AUDIO_OUTPUT=null)";
        }
        else if (strcmp(output, "sdl") == 0)
            settings.preferredOutput = kOutputSDL;
    }
    return settings;
}

// Keeps the text that getOutputInfo later shows for a device that was not used. A null or empty
// reason becomes the general text, and snprintf cuts a long one to fit the buffer.
void SetPassedOver(System::Impl* system, const char* reason)
{
    snprintf(system->passedOver, sizeof(system->passedOver), "%s", reason && reason[0] ? reason : "no audio device found");
}

// The output the system will start: the one set, or the first that has a driver.
Output* ResolveOutput(System::Impl* system)
{
    // The choice is made once and kept. Even a query such as getNumDrivers creates the output
    // here, and it stays until setOutput or release destroys it.
    if (system->output)
        return system->output;
    int type = system->outputType;
    if (type == kOutputAutoDetect)
    {
        const int preferred = GetKitSettings().preferredOutput;
        if (preferred == kOutputSDL || preferred == kOutputAutoDetect)
        {
            Output* sdl = CreateOutput(kOutputSDL);
            // A preference for SDL takes the output even with no drivers, so that a missing device
            // shows up as a failed start. Under auto-detection, zero drivers means falling through
            // to the null output.
            if (sdl && (preferred == kOutputSDL || sdl->GetDriverCount() > 0))
            {
                system->output = sdl;
                system->resolvedOutput = kOutputSDL;
                return sdl;
            }
            // The failure text belongs to the output object, so it is copied before that object is
            // destroyed.
            if (sdl)
                SetPassedOver(system, sdl->FailureText());
            DestroyOutput(sdl);
        }
        else
        {
            const char* reason = GetKitSettings().nullOutputReason;
            SetPassedOver(system, reason ? reason : "the null output is preferred");
        }
        type = kOutputNoSound;
    }
    system->output = CreateOutput(type);
    // Records the type that was really created, so auto-detection ends up here as a concrete type,
    // or as kOutputUnknown when no output could be made.
    system->resolvedOutput = system->output ? system->output->GetType() : kOutputUnknown;
    return system->output;
}

int DriverCount(System::Impl* system)
{
    // Resolved before the override is looked at, because callers such as getDriverInfo read
    // resolvedOutput straight after this call.
    Output* output = ResolveOutput(system);
    // A driverCount of zero or more replaces the real count, but just under auto-detection; a
    // negative one means no override. With 0 set, an auto-detecting system reports no drivers even
    // if the output has one.
    if (system->outputType == kOutputAutoDetect && GetKitSettings().driverCount >= 0)
        return GetKitSettings().driverCount;
    return output ? output->GetDriverCount() : 0;
}

// Makes a group with its head unit and lists it in the system, but does not place it: the caller
// sets the parent and connects the head. Returns null with nothing left behind if either
// allocation fails.
ChannelGroup::Impl* NewGroup(System::Impl* system, const char* name)
{
    ChannelGroup::Impl* group = KitNew<ChannelGroup::Impl>(kMemoryNormal);
    if (group == nullptr)
        return nullptr;
    group->system = system;
    strncpy(group->name, name ? name : "", sizeof(group->name) - 1);
    group->head = NewUnit(system, kRoleGroupHead, kDSPTypeUnknown, nullptr);
    if (group->head == nullptr)
    {
        KitDelete(group, kMemoryNormal);
        return nullptr;
    }
    group->head->group = group;
    system->groups.push_back(group);
    return group;
}

// Leaves the parent and child links of other groups untouched, which works in TearDown because the
// whole tree goes at once. Freeing a single group this way would leave its relatives with dangling
// pointers.
void FreeGroupObject(System::Impl* system, ChannelGroup::Impl* group)
{
    DestroyUnit(group->head);
    system->groups.erase(std::remove(system->groups.begin(), system->groups.end(), group), system->groups.end());
    KitDelete(group, kMemoryNormal);
}

// Everything start-up made, freed; the settings stay for the next init.
void TearDown(System::Impl* system)
{
    if (system->channels)
    {
        for (int i = 0; i < system->maxChannels; ++i)
        {
            // Closing ends channels without their callbacks: their owners are being closed too.
            system->channels[i].callback = nullptr;
            StopChannel(&system->channels[i]);
        }
    }
    // Emptied after the loop above, so that a channel stopped there is not reported by a later
    // update.
    system->ended.clear();
    // The loop ends because release takes the sound out of this list; a release that left it there
    // would spin forever. The reverb, group and unit loops below rest on the same rule.
    while (!system->sounds.empty())
        system->sounds.back()->release();
    system->pendingOpens.clear();
    while (!system->reverbs.empty())
        system->reverbs.back()->release();
    // Units made by callers first: their release callbacks run while the graph still stands.
    for (size_t i = system->units.size(); i-- > 0;)
    {
        DSP::Impl* unit = system->units[i];
        if (unit->role == kRoleUser || unit->role == kRoleBuiltin)
        {
            DestroyUnit(unit);
            // A release callback may destroy further units, so the index is pulled back inside the
            // shorter list. With 10 units and i at 7, a callback that leaves 5 units sets i to 5,
            // and the next unit looked at is index 4.
            i = std::min(i, system->units.size());
        }
    }
    while (!system->groups.empty())
        FreeGroupObject(system, system->groups.back());
    system->master = nullptr;
    // What is left now is the units the kit made for itself, such as the sound card. The kit's own
    // reverb has the role kRoleBuiltin and has already gone in the loop for callers' units.
    while (!system->units.empty())
        DestroyUnit(system->units.back());
    system->soundcard = nullptr;
    system->sfxReverb = nullptr;
    if (system->channels)
    {
        // The channels were built by placement new in raw memory, so their destructors have to be
        // called by hand before the block is freed.
        for (int i = 0; i < system->maxChannels; ++i)
            system->channels[i].~Impl();
        KitFree(system->channels, kMemoryNormal, "channels");
        system->channels = nullptr;
    }
    system->maxChannels = 0;
    system->playingChannels = 0;
    // clear alone would keep the capacity, so shrink_to_fit asks for the memory to be given back
    // as well.
    system->freeRing.clear();
    system->freeRing.shrink_to_fit();
    system->freeHead = system->freeCount = 0;
    KitFree(system->capture, kMemoryNormal, "capture");
    system->capture = nullptr;
    system->captureCapacity = system->captureWrite = system->captureFilled = 0;
    KitFree(system->mixScratch, kMemoryDSPBuffer, "mix");
    system->mixScratch = nullptr;
    system->mixScratchFrames = 0;
    KitFree(system->limited, kMemoryDSPBuffer, "limiter");
    system->limited = nullptr;
    system->limitedFrames = 0;
    system->limiterGain = 1.0f;
    system->playing.clear();
    system->playing.shrink_to_fit();
    system->initialized = false;
}

void StopOutput(System::Impl* system)
{
    if (system->output)
        system->output->Stop();
}

// Null passes because set3DListenerAttributes reads it as "leave this one unchanged". A NaN or
// infinite component fails.
bool ValidVector(const Vector* v)
{
    return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}
} // namespace

KitSettings& GetKitSettings()
{
    // Built on the first call and shared by every system in the process. The reference is
    // writable, and init counts down initFailures through it.
    static KitSettings settings = MakeDefaultSettings();
    return settings;
}

Result Debug_SetLevel(int)
{
    return kOK;
}

Result System_Create(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    // The public object and its Impl are separate allocations. Both are tried before the check, so
    // one failure path can give back whichever succeeded.
    void* memory = KitAlloc(sizeof(System), kMemoryNormal, "system");
    System::Impl* impl = KitNew<System::Impl>(kMemoryNormal);
    if (memory == nullptr || impl == nullptr)
    {
        KitFree(memory, kMemoryNormal, "system");
        KitDelete(impl, kMemoryNormal);
        return kErrMemory;
    }
    // Built in memory from KitAlloc, so the object must be ended with release, which runs the
    // destructor and frees with the same kind and tag. A plain delete would not match.
    System* made = new (memory) System();
    made->m_Impl = impl;
    impl->owner = made;
    impl->threadFree = GetKitSettings().threadFree;
    KitCountSystem(1);
    *system = made;
    return kOK;
}

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, void* asyncRead, void* asyncCancel, int)
{
    KitLock lock(m_Impl->lock);
    // Asynchronous reads are not supported: the kit reads on its own threads.
    if (asyncRead != nullptr || asyncCancel != nullptr)
        return kErrUnsupported;
    m_Impl->fileOpen = open;
    m_Impl->fileClose = close;
    m_Impl->fileRead = read;
    m_Impl->fileSeek = seek;
    return kOK;
}

Result System::getNumDrivers(int* count)
{
    KitLock lock(m_Impl->lock);
    if (count == nullptr)
        return kErrInvalidParam;
    *count = DriverCount(m_Impl);
    return kOK;
}

Result System::getDriver(int* driver)
{
    KitLock lock(m_Impl->lock);
    if (driver == nullptr)
        return kErrInvalidParam;
    *driver = m_Impl->driver;
    return kOK;
}

Result System::getDriverInfo(int id, char* name, int nameLength)
{
    KitLock lock(m_Impl->lock);
    // At least one id is accepted even when the count is 0, so id 0 can be described on a system
    // that reports no drivers. DriverCount also resolves the output, which the choice of text
    // below depends on.
    if (id < 0 || id >= std::max(DriverCount(m_Impl), 1) || name == nullptr || nameLength <= 0)
        return kErrInvalidParam;
    const char* text = m_Impl->resolvedOutput == kOutputSDL ? "Default audio device" : "Null output";
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    // With nameLength 5, "Default audio device" comes out as "Defa" and a zero.
    strncpy(name, text, size_t(nameLength) - 1);
    name[nameLength - 1] = 0;
    return kOK;
}

Result System::getDriverCaps(int id, uint32_t* caps, int* controlPanelRate, int* controlPanelSpeakerMode)
{
    KitLock lock(m_Impl->lock);
    ResolveOutput(m_Impl);
    // The null output has its one driver whatever auto-detection reported.
    if (id < 0 || id >= std::max(DriverCount(m_Impl), 1))
        return kErrInvalidParam;
    if (caps)
        *caps = kCapsOutputMultichannel | kCapsOutputFormatPCMFloat;
    if (controlPanelRate)
        *controlPanelRate = GetKitSettings().driverRate;
    if (controlPanelSpeakerMode)
        *controlPanelSpeakerMode = GetKitSettings().driverSpeakerMode;
    return kOK;
}

Result System::setDriver(int driver)
{
    KitLock lock(m_Impl->lock);
    if (driver < 0)
        return kErrInvalidParam;
    // Checked before the store, so an injected failure leaves the earlier driver selected.
    const Result injected = GetKitSettings().setDriverResult;
    if (injected != kOK)
        return injected;
    m_Impl->driver = driver;
    return kOK;
}

Result System::setOutput(int output)
{
    KitLock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (output != kOutputAutoDetect && output != kOutputNoSound && output != kOutputSDL)
        return kErrInvalidParam;
    // Dropping the output and its resolved type makes the next ResolveOutput choose afresh. The
    // passed-over text is kept, so a caller who falls back to the null output after a failed start
    // can still read why.
    DestroyOutput(m_Impl->output);
    m_Impl->output = nullptr;
    m_Impl->outputType = output;
    m_Impl->resolvedOutput = kOutputUnknown;
    return kOK;
}

Result System::getOutput(int* output)
{
    KitLock lock(m_Impl->lock);
    if (output == nullptr)
        return kErrInvalidParam;
    ResolveOutput(m_Impl);
    *output = m_Impl->resolvedOutput;
    return kOK;
}

Result System::setSpeakerMode(int mode)
{
    KitLock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    // The range test relies on the mode constants running from raw as the lowest to matrix as the
    // highest.
    if (mode < kSpeakerModeRaw || mode > kSpeakerModeMatrix)
        return kErrInvalidParam;
    // The matrix mode (and, when refused for a test, every mode but stereo) falls back to stereo.
    if (mode == kSpeakerModeMatrix || (GetKitSettings().refuseSpeakerModes && mode != kSpeakerModeStereo))
    {
        // The call fails and still changes the state: after kErrInvalidSpeaker the mode is stereo,
        // not the one set before, and the caller can go on to init with it.
        m_Impl->speakerMode = kSpeakerModeStereo;
        return kErrInvalidSpeaker;
    }
    // Raw is stored as stereo, so getSpeakerMode does not report raw after it was set.
    m_Impl->speakerMode = mode == kSpeakerModeRaw ? kSpeakerModeStereo : mode;
    return kOK;
}

Result System::getSpeakerMode(int* mode)
{
    KitLock lock(m_Impl->lock);
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = m_Impl->speakerMode;
    return kOK;
}

Result System::setDSPBufferSize(unsigned int length, int count)
{
    KitLock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (length < 16 || length > 16384 || count < 2 || count > 16)
        return kErrInvalidParam;
    m_Impl->blockLength = length;
    m_Impl->blockCount = count;
    return kOK;
}

Result System::getDSPBufferSize(unsigned int* length, int* count)
{
    KitLock lock(m_Impl->lock);
    if (length)
        *length = m_Impl->blockLength;
    if (count)
        *count = m_Impl->blockCount;
    return kOK;
}

Result System::setSoftwareFormat(int rate, int format, int outputChannels, int maxInputChannels, int resampleMethod)
{
    KitLock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    const KitSettings& settings = GetKitSettings();
    // With refuseSoftwareRates on, just the driver's own rate passes, whatever the general range
    // allows.
    if (rate < 8000 || rate > 192000 || (settings.refuseSoftwareRates && rate != settings.driverRate))
        return kErrInvalidParam;
    if (BytesPerSample(format) == 0 || outputChannels < 0 || outputChannels > kMaxOutputChannels ||
        maxInputChannels < 1 || maxInputChannels > kMaxSoundChannels || resampleMethod < 0)
        return kErrInvalidParam;
    // rateSet tells a rate chosen by the caller from the default. Without it, init would replace
    // the rate with the driver's. The outputChannels argument is checked but not kept, as the
    // count follows from the speaker mode.
    m_Impl->rate = rate;
    m_Impl->rateSet = true;
    m_Impl->format = format;
    m_Impl->maxInputChannels = maxInputChannels;
    m_Impl->resampler = resampleMethod;
    return kOK;
}

Result System::getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels,
                                 int* resampleMethod, int* bits)
{
    KitLock lock(m_Impl->lock);
    // Until a rate is set or init has run, the stored rate means nothing yet, so the driver's rate
    // is reported, which is the one init would take.
    if (rate)
        *rate = m_Impl->rateSet || m_Impl->initialized ? m_Impl->rate : GetKitSettings().driverRate;
    if (format)
        *format = m_Impl->format;
    if (outputChannels)
        *outputChannels = m_Impl->initialized ? m_Impl->outputChannels : SpeakerModeChannels(m_Impl->speakerMode);
    if (maxInputChannels)
        *maxInputChannels = m_Impl->maxInputChannels;
    if (resampleMethod)
        *resampleMethod = m_Impl->resampler;
    if (bits)
        *bits = BytesPerSample(m_Impl->format) * 8;
    return kOK;
}

Result System::setSoftwareChannels(int count)
{
    KitLock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (count < 0 || count > 4095)
        return kErrInvalidParam;
    m_Impl->softwareChannels = count;
    return kOK;
}

Result System::getSoftwareChannels(int* count)
{
    KitLock lock(m_Impl->lock);
    if (count == nullptr)
        return kErrInvalidParam;
    *count = m_Impl->softwareChannels;
    return kOK;
}

// Builds everything under the lock, then starts the output without it. Arguments and state are
// checked before the first allocation, so those failures need no TearDown; later ones undo the
// whole build. The settings and the chosen output survive a failure, so init can be called again.
Result System::init(int maxChannels, uint32_t flags, void* driverData)
{
    {
        KitLock lock(m_Impl->lock);
        if (m_Impl->initialized)
            return kErrInitialized;
        if (maxChannels < 1 || maxChannels > 4095)
            return kErrInvalidParam;
        // The profiler would listen on the network; this kit opens no socket.
        if (flags & kInitEnableProfile)
            return kErrNetSocket;
        KitSettings& settings = GetKitSettings();
        // A new try at a device; a fall back to the null output keeps the reason of the last one.
        if (m_Impl->outputType != kOutputNoSound && m_Impl->output == nullptr)
            m_Impl->passedOver[0] = 0;
        Output* output = ResolveOutput(m_Impl);
        if (output == nullptr)
            return kErrOutputInit;
        // Injected failures count down per try and touch just auto-detecting systems. With
        // initFailures at 2, two calls return initFailure and the third goes on.
        if (m_Impl->outputType == kOutputAutoDetect && settings.initFailures > 0)
        {
            --settings.initFailures;
            return settings.initFailure;
        }
        m_Impl->threadFree = settings.threadFree;
        if (!m_Impl->rateSet)
            m_Impl->rate = settings.driverRate;
        m_Impl->outputChannels = SpeakerModeChannels(m_Impl->speakerMode);
        // driverData is read as AudioSessionSettings and copied, so the caller's object need not
        // outlive the call. Passing null keeps a session given to an earlier init.
        if (driverData)
        {
            m_Impl->session = *static_cast<const AudioSessionSettings*>(driverData);
            m_Impl->hasSession = true;
        }
        void* slots = KitAlloc(sizeof(Channel::Impl) * size_t(maxChannels), kMemoryNormal, "channels");
        if (slots == nullptr)
            return kErrMemory;
        m_Impl->channels = static_cast<Channel::Impl*>(slots);
        m_Impl->maxChannels = maxChannels;
        // The ring starts out holding every index in order, with freeHead at 0 and freeCount equal
        // to its size, so all channels are free. For 3 channels it holds 0, 1, 2.
        m_Impl->freeRing.resize(size_t(maxChannels));
        for (int i = 0; i < maxChannels; ++i)
        {
            new (&m_Impl->channels[i]) Channel::Impl();
            m_Impl->channels[i].system = m_Impl;
            m_Impl->channels[i].index = i;
            m_Impl->freeRing[size_t(i)] = i;
        }
        m_Impl->freeHead = 0;
        m_Impl->freeCount = size_t(maxChannels);
        m_Impl->soundcard = NewUnit(m_Impl, kRoleSoundcard, kDSPTypeUnknown, nullptr);
        m_Impl->master = NewGroup(m_Impl, "master");
        m_Impl->sfxReverb = NewUnit(m_Impl, kRoleBuiltin, kDSPTypeSFXReverb, nullptr);
        // The three results are checked together because TearDown copes with any mix of made and
        // missing ones.
        if (m_Impl->soundcard == nullptr || m_Impl->master == nullptr || m_Impl->sfxReverb == nullptr)
        {
            TearDown(m_Impl);
            return kErrMemory;
        }
        m_Impl->master->isMaster = true;
        ConnectUnits(m_Impl->soundcard, m_Impl->master->head, nullptr);
        // The kit's own reverb feeds the sound card beside the master group.
        ConnectUnits(m_Impl->soundcard, m_Impl->sfxReverb, nullptr);
        // Capture is kept for the null output alone. The size is in floats: 1000 frames of stereo
        // need 2000. A failed allocation does not fail init; the capacity stays 0 and
        // getCapturedOutput returns no frames.
        if (m_Impl->resolvedOutput == kOutputNoSound && settings.captureFrames > 0)
        {
            const size_t floats = size_t(settings.captureFrames) * size_t(m_Impl->outputChannels);
            m_Impl->capture = static_cast<float*>(KitAlloc(floats * sizeof(float), kMemoryNormal, "capture"));
            if (m_Impl->capture)
                m_Impl->captureCapacity = settings.captureFrames;
        }
        m_Impl->clock.store(0);
        // Set before Start, so that anything the output sets going finds a complete graph and a
        // system that counts as initialized.
        m_Impl->initialized = true;
    }
    // Called with the lock released, so a thread begun by the output can take the lock while Start
    // is still waiting for it.
    Result started = m_Impl->output->Start(m_Impl);
    if (started != kOK)
    {
        KitLock lock(m_Impl->lock);
        // TearDown leaves the output object in place, so a repeated init tries the same one again
        // unless setOutput is called in between.
        SetPassedOver(m_Impl, m_Impl->output->FailureText());
        TearDown(m_Impl);
        return started;
    }
    return kOK;
}

Result System::setStreamBufferSize(unsigned int size, uint32_t unit)
{
    KitLock lock(m_Impl->lock);
    if (size == 0 || (unit != kTimeUnitMS && unit != kTimeUnitPCM && unit != kTimeUnitPCMBytes && unit != kTimeUnitRawBytes))
        return kErrInvalidParam;
    m_Impl->streamBufferSize = size;
    m_Impl->streamBufferUnit = unit;
    return kOK;
}

Result System::setCallback(SystemCallback callback)
{
    KitLock lock(m_Impl->lock);
    m_Impl->systemCallback = callback;
    return kOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    KitLock lock(m_Impl->lock);
    m_Impl->rolloffCallback = callback;
    return kOK;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    KitLock lock(m_Impl->lock);
    // The comparisons are negated so that NaN fails: NaN >= 0 is false, and its negation rejects
    // the value. The distance factor must be above zero, while the two scales may be zero.
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f) || !std::isfinite(dopplerScale) ||
        !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return kErrInvalidParam;
    m_Impl->dopplerScale = dopplerScale;
    m_Impl->distanceFactor = distanceFactor;
    m_Impl->rolloffScale = rolloffScale;
    return kOK;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    KitLock lock(m_Impl->lock);
    if (dopplerScale)
        *dopplerScale = m_Impl->dopplerScale;
    if (distanceFactor)
        *distanceFactor = m_Impl->distanceFactor;
    if (rolloffScale)
        *rolloffScale = m_Impl->rolloffScale;
    return kOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    KitLock lock(m_Impl->lock);
    // All vectors are checked before any is stored, so one bad vector leaves the listener wholly
    // unchanged. Listener 0 is the single one supported.
    if (listener != 0 || !ValidVector(position) || !ValidVector(velocity) || !ValidVector(forward) || !ValidVector(up))
        return kErrInvalidParam;
    if (position)
        m_Impl->listenerPosition = *position;
    if (velocity)
        m_Impl->listenerVelocity = *velocity;
    if (forward)
        m_Impl->listenerForward = *forward;
    if (up)
        m_Impl->listenerUp = *up;
    return kOK;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    KitLock lock(m_Impl->lock);
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    *group = m_Impl->master;
    return kOK;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    KitLock lock(m_Impl->lock);
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    ChannelGroup::Impl* made = NewGroup(m_Impl, name);
    if (made == nullptr)
        return kErrMemory;
    // A new group plays through the master group until it is added elsewhere.
    made->parent = m_Impl->master;
    // The group tree and the unit graph are linked side by side and have to agree: the child list
    // places the group in the tree, and the connection carries its sound into the master group's
    // head.
    m_Impl->master->children.push_back(made);
    ConnectUnits(m_Impl->master->head, made->head, nullptr);
    *group = made;
    return kOK;
}

Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    KitLock lock(m_Impl->lock);
    if (!m_Impl->initialized)
        return kErrUninitialized;
    Sound::Impl* played = sound ? ImplOf(sound) : nullptr;
    // Validity is settled before openState is read, as the caller may pass null or a sound that
    // does not belong to this system.
    if (!SoundValid(m_Impl, played))
        return kErrInvalidParam;
    if (played->openState != kOpenStateReady)
        return kErrNotReady;
    return PlayOnChannel(m_Impl, channelIndex, played, nullptr, paused, channel);
}

Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    KitLock lock(m_Impl->lock);
    if (!m_Impl->initialized)
        return kErrUninitialized;
    // Group heads and the sound card are refused because they are fixed parts of the graph. The
    // unit from getDSPHead therefore cannot be played.
    if (!IsUnitOf(m_Impl, dsp) || (ImplOf(dsp)->role != kRoleUser && ImplOf(dsp)->role != kRoleBuiltin))
        return kErrInvalidParam;
    return PlayOnChannel(m_Impl, channelIndex, nullptr, ImplOf(dsp), paused, channel);
}

Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    KitLock lock(m_Impl->lock);
    if (description == nullptr || dsp == nullptr || description->numParameters < 0 ||
        (description->numParameters > 0 && description->paramDesc == nullptr))
        return kErrInvalidParam;
    *dsp = nullptr;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    DSP::Impl* unit = NewUnit(m_Impl, kRoleUser, kDSPTypeUnknown, description);
    if (unit == nullptr)
        return kErrMemory;
    // Stored before the create callback runs, so the user data is already in place on the unit at
    // that point.
    unit->userData = description->userData;
    if (description->create)
    {
        // Runs with the system's lock held, so a slow callback holds up other threads' calls into
        // the system.
        Result result = description->create(&unit->state);
        if (result != kOK)
        {
            // A unit that failed to create is not released by its description.
            unit->description.release = nullptr;
            DestroyUnit(unit);
            return result;
        }
    }
    *dsp = unit;
    return kOK;
}

Result System::createDSPByType(int type, DSP** dsp)
{
    KitLock lock(m_Impl->lock);
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    // Types outside this list are refused before a unit is made, and the caller's pointer is then
    // already null.
    switch (type)
    {
    case kDSPTypeMixer:
    case kDSPTypeOscillator:
    case kDSPTypeLowPass:
    case kDSPTypeHighPass:
    case kDSPTypeEcho:
    case kDSPTypeSFXReverb: break;
    default: return kErrUnsupported;
    }
    DSP::Impl* unit = NewUnit(m_Impl, kRoleBuiltin, type, nullptr);
    if (unit == nullptr)
        return kErrMemory;
    *dsp = unit;
    return kOK;
}

Result System::createReverb(Reverb** reverb)
{
    KitLock lock(m_Impl->lock);
    if (reverb == nullptr)
        return kErrInvalidParam;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    Reverb::Impl* made = KitNew<Reverb::Impl>(kMemoryNormal);
    if (made == nullptr)
        return kErrMemory;
    made->system = m_Impl;
    // Listing the reverb here lets TearDown release it if the caller never does.
    m_Impl->reverbs.push_back(made);
    *reverb = made;
    return kOK;
}

Result System::setReverbProperties(const ReverbProperties* properties)
{
    KitLock lock(m_Impl->lock);
    if (properties == nullptr)
        return kErrInvalidParam;
    // Needs no init, and TearDown does not reset it, so the values last through a close and a new
    // init.
    m_Impl->ambientReverb = *properties;
    return kOK;
}

Result System::getReverbProperties(ReverbProperties* properties)
{
    KitLock lock(m_Impl->lock);
    if (properties == nullptr)
        return kErrInvalidParam;
    *properties = m_Impl->ambientReverb;
    return kOK;
}

Result System::getDSPClock(unsigned int* high, unsigned int* low)
{
    // Read without the lock, so a caller never waits for mixing. Both halves come from one load
    // and belong together: a clock of 4294967301 gives high 1 and low 5.
    const uint64_t clock = m_Impl->clock.load();
    if (high)
        *high = unsigned(clock >> 32);
    if (low)
        *low = unsigned(clock);
    return kOK;
}

Result System::getChannelsPlaying(int* count)
{
    KitLock lock(m_Impl->lock);
    if (count == nullptr)
        return kErrInvalidParam;
    *count = m_Impl->playingChannels;
    return kOK;
}

Result System::getDSPHead(DSP** dsp)
{
    KitLock lock(m_Impl->lock);
    if (dsp == nullptr)
        return kErrInvalidParam;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    *dsp = m_Impl->soundcard;
    return kOK;
}

Result System::update()
{
    KitLock lock(m_Impl->lock);
    // Ended channels are reported from here, so their owners hear of them on the thread that calls
    // update and just as often as it is called.
    DeliverEndedChannels(m_Impl);
    return kOK;
}

Result System::close()
{
    // The loader and the output are stopped before the lock is taken. If a stop waits for a thread
    // that needs the lock, holding it here would block both for good.
    StopLoader(m_Impl);
    StopOutput(m_Impl);
    KitLock lock(m_Impl->lock);
    // A system that was never initialized, or is already closed, has nothing to free, so close may
    // be repeated.
    if (!m_Impl->initialized && m_Impl->channels == nullptr)
        return kOK;
    TearDown(m_Impl);
    return kOK;
}

Result System::release()
{
    // close gives up the lock before it returns, which has to happen before the Impl holding that
    // lock is deleted. The System object goes last, and neither it nor any object it made may be
    // used afterwards.
    close();
    DestroyOutput(m_Impl->output);
    m_Impl->output = nullptr;
    KitDelete(m_Impl, kMemoryNormal);
    this->~System();
    KitFree(this, kMemoryNormal, "system");
    KitCountSystem(-1);
    return kOK;
}

Result System::setUserData(void* data)
{
    KitLock lock(m_Impl->lock);
    m_Impl->userData = data;
    return kOK;
}

Result System::getUserData(void** data)
{
    KitLock lock(m_Impl->lock);
    if (data == nullptr)
        return kErrInvalidParam;
    *data = m_Impl->userData;
    return kOK;
}

Result System::mixFrames(unsigned int frames)
{
    KitLock lock(m_Impl->lock);
    if (!m_Impl->initialized)
        return kErrUninitialized;
    // Mixing by hand is for systems set to run without threads; in others it would advance the
    // graph alongside the output.
    if (!m_Impl->threadFree)
        return kErrUnsupported;
    MixFrames(m_Impl, nullptr, frames);
    return kOK;
}

Result System::getOutputInfo(OutputInfo* info)
{
    KitLock lock(m_Impl->lock);
    if (info == nullptr)
        return kErrInvalidParam;
    if (!m_Impl->initialized || m_Impl->output == nullptr)
        return kErrUninitialized;
    *info = OutputInfo();
    m_Impl->output->Describe(*info);
    // Written after Describe, so the system's own reason for passing over a device is the one that
    // stays.
    snprintf(info->passedOver, sizeof(info->passedOver), "%s", m_Impl->passedOver);
    return kOK;
}

Result System::getCapturedOutput(float* destination, unsigned int maxFrames, unsigned int* frames)
{
    KitLock lock(m_Impl->lock);
    if (frames == nullptr)
        return kErrInvalidParam;
    const uint32_t count = std::min<uint32_t>(maxFrames, m_Impl->captureFilled);
    const size_t channels = size_t(m_Impl->outputChannels);
    // Finds the oldest of the newest count frames in the ring; adding the capacity first keeps the
    // unsigned subtraction from wrapping. With capacity 100, captureWrite 10 and count 30, it
    // starts at 80 and reads 80 to 99, then 0 to 9. The max avoids a division by zero when there
    // is no capture.
    uint32_t from = (m_Impl->captureWrite + m_Impl->captureCapacity - count) % std::max(m_Impl->captureCapacity, 1u);
    for (uint32_t i = 0; i < count; ++i)
    {
        memcpy(destination + size_t(i) * channels, m_Impl->capture + size_t(from) * channels, channels * sizeof(float));
        from = (from + 1) % m_Impl->captureCapacity;
    }
    *frames = count;
    return kOK;
}

Result System::simulateDeviceListChanged()
{
    SystemCallback callback = nullptr;
    {
        KitLock lock(m_Impl->lock);
        // The pointer is copied under the lock and called after it is released, so the callback
        // can call back into the system or wait for another thread that does.
        callback = m_Impl->systemCallback;
    }
    if (callback)
        callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    return kOK;
}

bool System::getAudioSession(AudioSessionSettings* settings)
{
    KitLock lock(m_Impl->lock);
    // Without a session the caller's settings stay untouched, and the return value tells the two
    // cases apart. A session outlives close, since TearDown does not clear it.
    if (settings && m_Impl->hasSession)
        *settings = m_Impl->session;
    return m_Impl->hasSession;
}

bool System::isThreadFree() const
{
    return m_Impl->threadFree;
}

// Lets a caller hold the system still across several calls. Each lockCalls needs its unlockCalls
// on the same thread, or other threads' calls stay blocked.
void System::lockCalls()
{
    m_Impl->lock.lock();
}

void System::unlockCalls()
{
    m_Impl->lock.unlock();
}

} // namespace AudioKit
