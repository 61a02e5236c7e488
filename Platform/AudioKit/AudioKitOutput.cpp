// The outputs: the null output (a paced mixer thread, or nothing until mixFrames) and SDL2 audio.
#include <chrono>
#include <cstdio>
#include <cstring>

#include <SDL.h>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Paces the mix without a sound device. Start either launches Run on its own thread or, for a
// threadFree system, launches nothing and leaves mixing to the caller. Describe can be asked
// before Start, when m_System is still null and the rate and channels are left as they were.
class NullOutput : public Output
{
public:
    int GetDriverCount() override { return 1; }
    int GetType() const override { return kOutputNoSound; }

    void Describe(OutputInfo& info) const override
    {
        info.type = kOutputNoSound;
        info.driver[0] = 0;
        snprintf(info.device, sizeof(info.device), "%s", "null output");
        if (m_System)
        {
            info.rate = m_System->rate;
            info.channels = m_System->outputChannels;
        }
    }

    Result Start(System::Impl* system) override
    {
        m_System = system;
        if (system->threadFree)
            return kOK;
        // Cleared before the thread exists, so an output that was stopped can be started again;
        // set later, it could wipe out a Stop that came in between.
        m_Stop = false;
        m_Thread = std::thread(&NullOutput::Run, this);
        return kOK;
    }

    void Stop() override
    {
        // Run tests the flag once per block, so the join can take about a block period. Run also
        // takes the system lock for each block, so a caller holding that lock here would wait
        // forever.
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }

    // A std::thread destroyed while still joinable ends the process, so the join must happen
    // before the members go.
    ~NullOutput() override { Stop(); }

private:
    // Mixes one block each time one block of real time has passed, as a sound card would ask.
    void Run()
    {
        typedef std::chrono::steady_clock Clock;
        const uint32_t length = m_System->blockLength;
        // One block in real time: 1024 frames at 48000 Hz give 1024 / 48000 s, or 21,333,333 ns.
        const auto period = std::chrono::nanoseconds(int64_t(1e9 * double(length) / double(m_System->rate)));
        auto next = Clock::now();
        while (!m_Stop)
        {
            // The deadline advances by whole periods instead of being measured from the end of the
            // last mix, so the time spent mixing does not build up as drift. A delay of up to four
            // periods is made good by blocks run back to back.
            next += period;
            std::this_thread::sleep_until(next);
            // After a stall the mix resumes at the present instead of catching up.
            if (Clock::now() - next > period * 4)
                next = Clock::now();
            // Taken after the sleep, so other threads can use the system while this one waits for
            // its next block.
            KitLock lock(m_System->lock);
            if (m_System->initialized)
                MixBlock(m_System, nullptr, length);
        }
    }

    System::Impl* m_System = nullptr;
    std::thread m_Thread;
    // Atomic because the stopping thread writes it while Run reads it without a lock.
    std::atomic<bool> m_Stop{false};
};

// Lets SDL pull the mix: the device's callback, Fill, asks for frames whenever SDL needs them. The
// audio subsystem starts on first need, from either GetDriverCount or Start, and stays up until
// destruction, so a device can be closed and opened again in between.
class SDLOutput : public Output
{
public:
    ~SDLOutput() override
    {
        // The device has to be closed before the subsystem that owns it is shut down.
        Stop();
        if (m_SubsystemStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int GetType() const override { return kOutputSDL; }

    int GetDriverCount() override
    {
        if (!StartSubsystem())
            return 0;
        const int count = SDL_GetNumAudioDevices(0);
        // Some drivers (disk, dummy) list no devices yet open a default one.
        if (count < 0 || (count == 0 && !DriverOpensWithoutList()))
        {
            Fail("SDL audio driver \"", DriverName(), "\" lists no playback device");
            return 0;
        }
        // An empty list gets this far only for the disk and dummy drivers, and counts as one
        // device, the default.
        return count > 0 ? count : 1;
    }

    void Describe(OutputInfo& info) const override
    {
        info.type = kOutputSDL;
        snprintf(info.driver, sizeof(info.driver), "%s", DriverName());
        snprintf(info.device, sizeof(info.device), "%s", m_DeviceName[0] ? m_DeviceName : "default device");
        info.rate = m_Have.freq;
        info.channels = m_Have.channels;
    }

    const char* FailureText() const override { return m_Failure; }

    Result Start(System::Impl* system) override
    {
        if (!StartSubsystem())
            return kErrOutputInit;
        // Set before the device is opened, because Fill reads it on SDL's audio thread.
        m_System = system;
        SDL_AudioSpec want = {};
        want.freq = system->rate;
        want.format = AUDIO_F32SYS;
        // The casts narrow: the channel count must fit in 8 bits and the block length in 16, so at
        // most 65535 frames.
        want.channels = uint8_t(system->outputChannels);
        want.samples = uint16_t(system->blockLength);
        want.callback = &SDLOutput::Fill;
        want.userdata = this;
        SDL_AudioSpec have = {};
        // The final 0 allows no changes to the format, so SDL converts between this format and the
        // hardware's.
        m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_Device == 0)
        {
            Fail("SDL audio driver \"", DriverName(), "\" could not open the default device: ", SDL_GetError());
            return kErrOutputInit;
        }
        m_Have = have;
        // SDL converts to the format asked for, so the mix runs at the system's rate and channels.
        m_Have.freq = want.freq;
        m_Have.channels = want.channels;
        // The device opened is the default one; drivers that cannot name it leave "default device".
        char* name = nullptr;
        SDL_AudioSpec spec = {};
        // SDL allocates the name and the caller frees it. A failed query is not an error for
        // Start, since the name is only for display.
        if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name)
            snprintf(m_DeviceName, sizeof(m_DeviceName), "%s", name);
        SDL_free(name);
        // SDL opens devices paused; Fill is not called for sound until this line, after all fields
        // are set.
        SDL_PauseAudioDevice(m_Device, 0);
        return kOK;
    }

    void Stop() override
    {
        if (m_Device != 0)
        {
            // Closing waits for a running callback to finish, and Fill takes the system lock, so
            // the caller must not hold that lock.
            SDL_CloseAudioDevice(m_Device);
            m_Device = 0;
        }
    }

private:
    bool StartSubsystem()
    {
        if (!m_SubsystemStarted)
        {
            // A failure leaves the flag false, so the next call tries again.
            m_SubsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (!m_SubsystemStarted)
                Fail("SDL audio did not start: ", SDL_GetError(), "", "");
        }
        return m_SubsystemStarted;
    }

    static const char* DriverName()
    {
        const char* name = SDL_GetCurrentAudioDriver();
        return name ? name : "none";
    }

    static bool DriverOpensWithoutList()
    {
        const char* name = DriverName();
        return strcmp(name, "disk") == 0 || strcmp(name, "dummy") == 0;
    }

    // Joins up to four pieces into m_Failure, cutting the text at 255 characters. Only the last
    // piece may be null.
    void Fail(const char* a, const char* b, const char* c, const char* d)
    {
        snprintf(m_Failure, sizeof(m_Failure), "%s%s%s%s", a, b, c, d ? d : "");
    }
    void Fail(const char* a, const char* b, const char* c) { Fail(a, b, c, ""); }

    // Runs on SDL's audio thread, so it needs the system lock before it reads any system state.
    static void Fill(void* data, Uint8* stream, int bytes)
    {
        SDLOutput* output = static_cast<SDLOutput*>(data);
        System::Impl* system = output->m_System;
        KitLock lock(system->lock);
        // SDL counts bytes and the mixer counts frames: 8192 bytes of stereo float are 8192 / (2 *
        // 4) = 1024 frames.
        const uint32_t frames = uint32_t(bytes) / (uint32_t(system->outputChannels) * sizeof(float));
        if (!system->initialized || system->threadFree)
        {
            // SDL2 expects the callback to fill the whole buffer, even with nothing to play; zero
            // bytes are silence in float.
            memset(stream, 0, size_t(bytes));
            return;
        }
        MixFrames(system, reinterpret_cast<float*>(stream), frames);
    }

    System::Impl* m_System = nullptr;
    SDL_AudioDeviceID m_Device = 0;
    bool m_SubsystemStarted = false;
    SDL_AudioSpec m_Have = {};
    char m_DeviceName[128] = {};
    char m_Failure[256] = {};
};
} // namespace

Output* CreateOutput(int type)
{
    switch (type)
    {
    case kOutputNoSound: return KitNew<NullOutput>(kMemoryNormal);
    case kOutputSDL: return KitNew<SDLOutput>(kMemoryNormal);
    default: return nullptr;
    }
}

// Deleting runs the output's destructor, which stops its thread or device, so the system lock must
// not be held here either. The memory kind has to match the one in CreateOutput.
void DestroyOutput(Output* output)
{
    KitDelete(output, kMemoryNormal);
}

// Keeps the latest mixed frames in a ring of captureCapacity interleaved frames, overwriting the
// oldest. With a capacity of 4 and captureWrite at 3, two frames land in slots 3 and 0 and
// captureWrite ends at 1.
void CaptureFrames(System::Impl* system, const float* frames, uint32_t count)
{
    if (system->capture == nullptr || system->captureCapacity == 0)
        return;
    const size_t channels = size_t(system->outputChannels);
    for (uint32_t i = 0; i < count; ++i)
    {
        memcpy(system->capture + size_t(system->captureWrite) * channels, frames + size_t(i) * channels,
               channels * sizeof(float));
        system->captureWrite = (system->captureWrite + 1) % system->captureCapacity;
    }
    // Stops at the capacity: 3 filled plus 2 new in a ring of 4 gives 4.
    system->captureFilled = std::min(system->captureFilled + count, system->captureCapacity);
}

} // namespace AudioKit
