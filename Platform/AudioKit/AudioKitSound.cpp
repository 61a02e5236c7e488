// Sounds: opening through the readers, samples decoded whole, streams decoded as they play, and
// the loader that finishes non-blocking opens.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Plain files when neither the sound nor the system has file callbacks.
Result PlainOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* file = name ? std::fopen(name, "rb") : nullptr;
    if (file == nullptr)
        return kErrFileNotFound;
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell returns -1 on failure, and a length above 0x7FFFFFFF is refused, so the size passed on
    // is at most 2 GiB less one byte.
    if (length < 0 || length > 0x7FFFFFFF)
    {
        std::fclose(file);
        return kErrFileBad;
    }
    *size = unsigned(length);
    *handle = file;
    return kOK;
}

Result PlainClose(void* handle, void*)
{
    return std::fclose(static_cast<FILE*>(handle)) == 0 ? kOK : kErrFileBad;
}

Result PlainRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    size_t got = std::fread(buffer, 1, size, static_cast<FILE*>(handle));
    *read = unsigned(got);
    // A short read still reports its byte count through read, so the caller can use the tail of a
    // file along with kErrFileEOF.
    if (got < size)
        return std::ferror(static_cast<FILE*>(handle)) ? kErrFileBad : kErrFileEOF;
    return kOK;
}

Result PlainSeek(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? kOK : kErrFileCouldNotSeek;
}

// Tears down in the reverse of the order OpenSound builds: the decoder reads through the source,
// and the source was made over the memory copy. Each pointer is cleared, so calling this again, as
// release() does after a failed open, frees nothing twice.
void ReleaseSource(Sound::Impl* sound)
{
    if (sound->decoder)
    {
        DeleteDecoder(sound->decoder);
        sound->decoder = nullptr;
    }
    if (sound->source)
    {
        KitDelete(sound->source, kMemoryStreamFile);
        sound->source = nullptr;
    }
    if (sound->memoryCopy)
    {
        KitFree(sound->memoryCopy, sound->stream ? kMemoryStreamFile : kMemorySampleData, "sound memory");
        sound->memoryCopy = nullptr;
    }
}

// Decodes the whole sound into one interleaved float buffer and hands it to the sound. On failure
// the buffer is freed here and the sound's samples stay as they were.
Result DecodeAll(Sound::Impl* sound)
{
    const int channels = sound->format.channels;
    // Zero means unknown and starts the buffer at 4096 frames. A stated length is capped at
    // 4,194,304 frames for the first allocation, so a wrong header cannot demand a huge block up
    // front.
    const uint64_t stated = sound->format.frames;
    // A stated length is only a hint: the buffer grows with what the data really holds.
    uint64_t capacity = std::min<uint64_t>(stated > 0 ? stated : 4096, uint64_t(1) << 22);
    float* samples = static_cast<float*>(KitAlloc(size_t(capacity) * size_t(channels) * sizeof(float), kMemorySampleData, "samples"));
    if (samples == nullptr)
        return kErrMemory;
    uint64_t frames = 0;
    for (;;)
    {
        if (frames == capacity)
        {
            const uint64_t grown = capacity * 2;
            // The buffer may reach 4 GiB but not pass it. In stereo a frame takes 8 bytes, so 2^28
            // frames can double to 2^29 (exactly 4 GiB), but the next doubling stops the loop and
            // the frames decoded so far are kept.
            if (grown * uint64_t(channels) * sizeof(float) > (uint64_t(1) << 32))
                break;
            float* bigger = static_cast<float*>(KitRealloc(samples, size_t(grown) * size_t(channels) * sizeof(float), kMemorySampleData, "samples"));
            if (bigger == nullptr)
            {
                // A failed reallocation is taken to leave the old block in place, so it still has
                // to be freed.
                KitFree(samples, kMemorySampleData, "samples");
                return kErrMemory;
            }
            samples = bigger;
            capacity = grown;
        }
        const uint64_t want = std::min<uint64_t>(capacity - frames, 65536);
        uint32_t got = 0;
        Result result = sound->decoder->Read(samples + size_t(frames) * size_t(channels), uint32_t(want), &got);
        frames += got;
        // An error counts as failure only if nothing was decoded. Once there are frames, a later
        // error just ends the sound there, so a truncated file still plays.
        if (result != kOK && frames == 0)
        {
            KitFree(samples, kMemorySampleData, "samples");
            return result;
        }
        if (got == 0 || result != kOK)
            break;
    }
    sound->samples = samples;
    sound->frames = frames;
    // The decoded count replaces the stated one, so lengths and loop points match the data held.
    sound->format.frames = frames;
    return kOK;
}
} // namespace

// Builds a byte source, opens a decoder over it and takes the format from that. A sample is then
// decoded whole and its source dropped; a stream keeps source and decoder for FetchStreamFrames.
// Both createSound and FinishOpen call this with the system lock held.
Result OpenSound(System::Impl* system, Sound::Impl* sound, const char* name, const CreateSoundExInfo* info)
{
    const uint32_t mode = sound->mode;
    // If both flags are set, the sample flag wins.
    const bool stream = (mode & kModeCreateStream) != 0 && (mode & kModeCreateSample) == 0;
    sound->stream = stream;
    DecoderRequest request;
    request.mode = mode;
    request.sound = sound;
    if (info)
    {
        request.suggestedType = info->suggestedSoundType;
        request.channels = info->numChannels;
        request.rate = info->defaultFrequency;
        request.format = info->format;
        request.userLength = info->length;
        request.pcmRead = info->pcmReadCallback;
        request.pcmSetPosition = info->pcmSetPosCallback;
    }
    // A user-made sound has no byte source: the source stays null and the decoder works from the
    // callbacks in the request.
    if ((mode & kModeOpenUser) == 0)
    {
        const uint32_t offset = info ? info->fileOffset : 0;
        const uint32_t length = info ? info->length : 0;
        if (mode & (kModeOpenMemory | kModeOpenMemoryPoint))
        {
            // Bytes in memory carry no length of their own, so the caller must give one in info.
            if (name == nullptr || length == 0)
                return kErrInvalidParam;
            const uint8_t* data = reinterpret_cast<const uint8_t*>(name);
            // A non-blocking open has already made its copy in createSound, and name then points
            // at it; copying again would lose the first block.
            if ((mode & kModeOpenMemoryPoint) == 0 && sound->memoryCopy == nullptr)
            {
                sound->memoryCopy = static_cast<uint8_t*>(KitAlloc(length, stream ? kMemoryStreamFile : kMemorySampleData, "sound memory"));
                if (sound->memoryCopy == nullptr)
                    return kErrMemory;
                memcpy(sound->memoryCopy, data, length);
            }
            const uint8_t* bytes = sound->memoryCopy ? sound->memoryCopy : data;
            sound->source = KitNew<MemoryByteSource>(kMemoryStreamFile, bytes, length);
        }
        else
        {
            FileOpenCallback open = &PlainOpen;
            FileCloseCallback close = &PlainClose;
            FileReadCallback read = &PlainRead;
            FileSeekCallback seek = &PlainSeek;
            // Callbacks are chosen as a set and never mixed: the sound's own first, then the
            // system's, then plain files. A set counts only if it has both open and read; its
            // close and seek are taken as they are, even if null.
            if (info && info->userOpen && info->userRead)
            {
                open = info->userOpen;
                close = info->userClose;
                read = info->userRead;
                seek = info->userSeek;
            }
            else if (system->fileOpen && system->fileRead)
            {
                open = system->fileOpen;
                close = system->fileClose;
                read = system->fileRead;
                seek = system->fileSeek;
            }
            CallbackByteSource* file = KitNew<CallbackByteSource>(kMemoryStreamFile, open, close, read, seek);
            if (file == nullptr)
                return kErrMemory;
            // Stored before Open, so that ReleaseSource can delete it if opening fails.
            sound->source = file;
            Result opened = file->Open(name, offset, length);
            if (opened != kOK)
            {
                ReleaseSource(sound);
                return opened;
            }
        }
        if (sound->source == nullptr)
            return kErrMemory;
    }
    Result result = OpenDecoder(sound->source, request, &sound->decoder);
    if (result != kOK)
    {
        ReleaseSource(sound);
        return result;
    }
    sound->format = sound->decoder->GetFormat();
    sound->defaultFrequency = float(sound->format.rate);
    if (!stream)
    {
        result = DecodeAll(sound);
        // Runs whether decoding worked or not: the samples no longer need the decoder, the source
        // or the memory copy.
        ReleaseSource(sound);
        if (result != kOK)
            return result;
    }
    const uint64_t frames = stream ? sound->format.frames : sound->frames;
    sound->loopStart = 0;
    // The loop end is the last frame played, not one past it: 48000 frames give 47999. A stream of
    // unknown length gets the largest value, so its loop turns at the end of the data instead; an
    // empty sample gets 0.
    sound->loopEnd = frames > 0 ? uint32_t(std::min<uint64_t>(frames - 1, 0xFFFFFFFFu)) : (stream ? 0xFFFFFFFFu : 0);
    return kOK;
}

void FreeSoundData(Sound::Impl* sound)
{
    ReleaseSource(sound);
    KitFree(sound->samples, kMemorySampleData, "samples");
    sound->samples = nullptr;
    KitFree(sound->window, kMemoryStreamDecode, "stream window");
    sound->window = nullptr;
    KitFree(sound->pendingName, kMemoryNormal, "name");
    sound->pendingName = nullptr;
}

// Empties the window and moves the decoder to a frame of the sound. Two positions are kept apart:
// decoderFrame is the place in the sound, while windowStart counts frames delivered since the
// restart and begins at 0 whatever frame is.
void RestartStream(Sound::Impl* sound, uint64_t frame)
{
    sound->windowStart = 0;
    sound->windowFrames = 0;
    sound->decoderEnded = false;
    sound->decoderFrame = frame;
    // A failed seek marks the stream as ended, so later fetches give silence instead of data from
    // the wrong place.
    if (sound->decoder && sound->decoder->SeekFrame(frame) != kOK)
        sound->decoderEnded = true;
}

// Copies count frames from the running position start and returns how many are real; the rest are
// zeros. The window holds decoded frames from windowStart on, so overlapping requests need no
// second decode. The position keeps rising across loops and must not go below windowStart, since
// dropped frames cannot be fetched again.
uint32_t FetchStreamFrames(Sound::Impl* sound, Channel::Impl* channel, uint64_t start, uint32_t count, float* destination)
{
    const int channels = sound->format.channels;
    const size_t frameFloats = size_t(channels);
    // Frames before start are used up.
    if (start > sound->windowStart)
    {
        uint64_t drop = start - sound->windowStart;
        if (drop >= sound->windowFrames)
        {
            // Skipped past the window (a virtual channel): decode and discard the rest.
            uint64_t skip = drop - sound->windowFrames;
            // With windowStart 1000, 512 frames held and start 3000, drop is 2000 and skip is
            // 1488, so windowStart becomes 1512, the first frame not yet decoded.
            sound->windowFrames = 0;
            sound->windowStart = start - skip;
            while (skip > 0 && !sound->decoderEnded)
            {
                const uint32_t piece = uint32_t(std::min<uint64_t>(skip, 4096));
                uint32_t got = FetchStreamFrames(sound, channel, sound->windowStart, piece, destination);
                sound->windowStart += got;
                sound->windowFrames = 0;
                skip -= got;
                if (got == 0)
                    break;
            }
            sound->windowStart = start;
        }
        else
        {
            // Moves the frames still needed to the front: with windowStart 1000, 512 held and
            // start 1100, 100 are dropped and 412 kept. The ranges can overlap, hence memmove.
            memmove(sound->window, sound->window + size_t(drop) * frameFloats,
                    size_t(sound->windowFrames - drop) * frameFloats * sizeof(float));
            sound->windowFrames -= uint32_t(drop);
            sound->windowStart = start;
        }
    }
    if (count > sound->windowCapacity)
    {
        // At least 4096 frames are reserved, so small requests of varying size do not reallocate
        // each time.
        const uint32_t capacity = std::max(count, 4096u);
        float* grown = static_cast<float*>(KitRealloc(sound->window, size_t(capacity) * frameFloats * sizeof(float), kMemoryStreamDecode, "stream window"));
        if (grown == nullptr)
        {
            // Out of memory gives silence and a count of 0; the old window and its frames stay as
            // they were.
            memset(destination, 0, size_t(count) * frameFloats * sizeof(float));
            return 0;
        }
        sound->window = grown;
        sound->windowCapacity = capacity;
    }
    int emptyWraps = 0;
    while (sound->windowFrames < count && !sound->decoderEnded && sound->decoder)
    {
        // A loopCount of 0 means no more repeats, a positive one is the number left, and a
        // negative one never runs out.
        const bool looping = channel && (channel->mode & kModeLoopNormal) && channel->loopCount != 0;
        uint64_t want = count - sound->windowFrames;
        // The read stops exactly at the loop end: with loopEnd 999 and decoderFrame 900, at most
        // 100 frames are read. A decoder already past the loop end is not limited, and turns back
        // after its next read.
        if (looping && uint64_t(channel->loopEnd) + 1 > sound->decoderFrame)
            want = std::min<uint64_t>(want, uint64_t(channel->loopEnd) + 1 - sound->decoderFrame);
        uint32_t got = 0;
        if (sound->decoder->Read(sound->window + size_t(sound->windowFrames) * frameFloats, uint32_t(want), &got) != kOK)
            got = 0;
        sound->windowFrames += got;
        sound->decoderFrame += got;
        const bool atLoopEnd = looping && sound->decoderFrame > channel->loopEnd;
        // A full read short of the loop end needs no decision. Below this point either the loop
        // end was reached or the data ran out.
        if (got == want && !atLoopEnd)
            continue;
        // Data that ends before loopEnd also turns back here, which is how a stream of unknown
        // length loops. emptyWraps counts turns in a row that read nothing: after two, a third
        // empty read ends the stream, so a loop without data cannot spin forever.
        if (looping && emptyWraps < 2)
        {
            emptyWraps = got == 0 ? emptyWraps + 1 : 0;
            if (sound->decoder->SeekFrame(channel->loopStart) != kOK)
            {
                sound->decoderEnded = true;
                break;
            }
            sound->decoderFrame = channel->loopStart;
            // Counted when the decoder turns back, which can be before the listener hears it. A
            // negative count is left alone.
            if (channel->loopCount > 0)
                --channel->loopCount;
            continue;
        }
        sound->decoderEnded = true;
    }
    const uint32_t available = std::min(count, sound->windowFrames);
    memcpy(destination, sound->window, size_t(available) * frameFloats * sizeof(float));
    // The missing tail is zeroed, so the caller can mix all count frames without checking the
    // result.
    memset(destination + size_t(available) * frameFloats, 0, size_t(count - available) * frameFloats * sizeof(float));
    return available;
}

// The pointer is only compared with the list, never followed, so a sound that was already released
// can be asked about. The list is read without taking the lock here.
bool SoundValid(System::Impl* system, Sound::Impl* sound)
{
    return sound != nullptr && std::find(system->sounds.begin(), system->sounds.end(), sound) != system->sounds.end();
}

// ---- the loader of non-blocking opens

namespace
{
// Completes one queued open, on the loader thread or in runPendingOpens, with the system lock held
// in both cases. The sound must already be off the queue.
void FinishOpen(System::Impl* system, Sound::Impl* sound)
{
    sound->pendingOpen = false;
    const char* name = sound->pendingData ? reinterpret_cast<const char*>(sound->pendingData) : sound->pendingName;
    Result result = OpenSound(system, sound, name, sound->pendingHasInfo ? &sound->pendingInfo : nullptr);
    // Freed only now, because OpenSound was reading the name.
    KitFree(sound->pendingName, kMemoryNormal, "name");
    sound->pendingName = nullptr;
    sound->openResult = result;
    sound->openState = result == kOK ? kOpenStateReady : kOpenStateError;
    // Result and state are set first, so the callback sees the final outcome. It runs under the
    // system lock and comes last: nothing touches the sound afterwards, so the callback may
    // release it.
    if (sound->pendingHasInfo && sound->pendingInfo.nonBlockCallback)
        sound->pendingInfo.nonBlockCallback(sound, result);
}

void LoaderMain(System::Impl* system)
{
    std::unique_lock<KitMutex> lock(system->lock);
    for (;;)
    {
        // The wait gives up the lock while idle. Testing the condition again on each wake covers
        // spurious wakes and work queued before the wait began.
        system->loaderWake.wait(lock, [system] { return system->loaderStop || !system->pendingOpens.empty(); });
        // Stopping goes before pending work: opens still queued stay queued.
        if (system->loaderStop)
            return;
        Sound::Impl* sound = system->pendingOpens.front();
        system->pendingOpens.erase(system->pendingOpens.begin());
        // The lock stays held through the whole open, so another thread's release() cannot delete
        // the sound halfway.
        FinishOpen(system, sound);
    }
}
} // namespace

// Can be called for each non-blocking open, since a running loader is left alone. A threadFree
// system gets no thread, and its opens wait for runPendingOpens.
void StartLoader(System::Impl* system)
{
    if (system->threadFree || system->loaderThread.joinable())
        return;
    system->loaderStop = false;
    system->loaderThread = std::thread(&LoaderMain, system);
}

void StopLoader(System::Impl* system)
{
    {
        // The flag is set under the lock so the loader cannot miss it between testing its
        // condition and going to sleep. The inner scope then frees the lock, which the loader
        // needs to wake and return; a caller still holding it would make the join wait forever.
        KitLock lock(system->lock);
        system->loaderStop = true;
    }
    system->loaderWake.notify_all();
    if (system->loaderThread.joinable())
        system->loaderThread.join();
    // Reset so that StartLoader can begin a new thread later.
    system->loaderStop = false;
}

Result System::runPendingOpens()
{
    KitLock lock(m_Impl->lock);
    // The queue is tested again after each open, so one queued by a callback during this call is
    // finished too.
    while (!m_Impl->pendingOpens.empty())
    {
        Sound::Impl* sound = m_Impl->pendingOpens.front();
        m_Impl->pendingOpens.erase(m_Impl->pendingOpens.begin());
        FinishOpen(m_Impl, sound);
    }
    return kOK;
}

// Creates the sound and either opens it at once or queues it. For a non-blocking open kOK means
// only that it was queued: bad data or a missing file shows up later, in getOpenState and the
// callback.
Result System::createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exInfo, Sound** sound)
{
    KitLock lock(m_Impl->lock);
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    // The size field must match this build's struct, which catches a caller that left it unset or
    // has another layout.
    if (exInfo && exInfo->cbsize != int(sizeof(CreateSoundExInfo)))
        return kErrInvalidParam;
    if (nameOrData == nullptr && (mode & kModeOpenUser) == 0)
        return kErrInvalidParam;
    Sound::Impl* made = KitNew<Sound::Impl>(kMemoryNormal);
    if (made == nullptr)
        return kErrMemory;
    made->system = m_Impl;
    // A sound loops only when asked; 2D unless asked for 3D.
    made->mode = mode;
    if ((mode & kModeLoopMask) == 0)
        made->mode |= kModeLoopOff;
    if ((mode & (kMode2D | kMode3D)) == 0)
        made->mode |= kMode2D;
    if (exInfo)
        made->userData = exInfo->userData;
    // Listed before opening, so every failure below can be undone by release().
    m_Impl->sounds.push_back(made);
    if (mode & kModeNonBlocking)
    {
        if (exInfo)
        {
            // The whole struct is copied because the caller's may be gone when the loader runs.
            made->pendingInfo = *exInfo;
            made->pendingHasInfo = true;
        }
        if (mode & (kModeOpenMemory | kModeOpenMemoryPoint))
        {
            // The caller's bytes are copied now (or pointed at) so the open may finish later.
            if ((mode & kModeOpenMemoryPoint) == 0 && exInfo && exInfo->length > 0)
            {
                made->memoryCopy = static_cast<uint8_t*>(KitAlloc(exInfo->length, kMemorySampleData, "sound memory"));
                if (made->memoryCopy == nullptr)
                {
                    made->release();
                    return kErrMemory;
                }
                memcpy(made->memoryCopy, nameOrData, exInfo->length);
            }
            // With kModeOpenMemoryPoint this is the caller's own memory, which must stay valid
            // until the open runs. A missing length is not refused here; OpenSound rejects it
            // later with kErrInvalidParam.
            made->pendingData = made->memoryCopy ? made->memoryCopy : reinterpret_cast<const uint8_t*>(nameOrData);
        }
        else if (nameOrData)
        {
            const size_t length = strlen(nameOrData) + 1;
            made->pendingName = static_cast<char*>(KitAlloc(length, kMemoryNormal, "name"));
            if (made->pendingName)
                memcpy(made->pendingName, nameOrData, length);
        }
        made->openState = kOpenStateLoading;
        made->pendingOpen = true;
        m_Impl->pendingOpens.push_back(made);
        StartLoader(m_Impl);
        // The lock is still held, so the loader starts only after this call returns, with the
        // sound already stored for the caller.
        m_Impl->loaderWake.notify_all();
        *sound = made;
        return kOK;
    }
    Result result = OpenSound(m_Impl, made, nameOrData, exInfo);
    if (result != kOK)
    {
        // release() takes the lock a second time on this thread, so KitMutex has to be recursive.
        made->release();
        return result;
    }
    *sound = made;
    return kOK;
}

Result System::createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exInfo, Sound** sound)
{
    // The sample flag is removed because OpenSound would let it win over the stream flag.
    return createSound(nameOrData, (mode & ~kModeCreateSample) | kModeCreateStream, exInfo, sound);
}

// ---- Sound

#define VELTO_SOUND_LOCKED        \
    Impl* sound = ImplOf(this);   \
    KitLock lock(sound->system->lock);

// Undoes createSound from the outside in: channels, queue, data, list, then the object. The lock
// belongs to the system, not the sound, so it can still be let go after the sound is deleted.
Result Sound::release()
{
    VELTO_SOUND_LOCKED
    System::Impl* system = sound->system;
    // Channels go first, so that none is left pointing at a sound whose samples are about to be
    // freed.
    for (int i = 0; i < system->maxChannels; ++i)
        if (system->channels[i].sound == sound)
            StopChannel(&system->channels[i]);
    // An open that has not begun is cancelled here; left in the queue, it would give the loader a
    // deleted sound.
    system->pendingOpens.erase(std::remove(system->pendingOpens.begin(), system->pendingOpens.end(), sound), system->pendingOpens.end());
    FreeSoundData(sound);
    system->sounds.erase(std::remove(system->sounds.begin(), system->sounds.end(), sound), system->sounds.end());
    KitDelete(sound, kMemoryNormal);
    return kOK;
}

Result Sound::getSystemObject(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = ImplOf(this)->system->owner;
    return kOK;
}

// Changes only the groups of flags named in mode: passing just a loop flag keeps the 2D/3D choice.
// Flags outside the three groups are ignored.
Result Sound::setMode(uint32_t mode)
{
    VELTO_SOUND_LOCKED
    if (mode & kModeLoopMask)
        sound->mode = (sound->mode & ~kModeLoopMask) | (mode & kModeLoopMask);
    if (mode & (kMode2D | kMode3D))
        sound->mode = (sound->mode & ~(kMode2D | kMode3D)) | (mode & (kMode2D | kMode3D));
    // Only the head-relative bit is ever stored here. Asking for world-relative clears both bits,
    // so getMode then shows neither.
    if (mode & (kMode3DHeadRelative | kMode3DWorldRelative))
        sound->mode = (sound->mode & ~(kMode3DHeadRelative | kMode3DWorldRelative)) | (mode & kMode3DHeadRelative);
    return kOK;
}

Result Sound::getMode(uint32_t* mode)
{
    VELTO_SOUND_LOCKED
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = sound->mode;
    return kOK;
}

namespace
{
// Converts to whole frames, rounding down: 1500 ms at 44100 Hz is 66150 frames, and 4003 bytes of
// 16-bit stereo are 1000 frames. Returns false for an unknown unit, or for bytes when the format
// gives no frame size to divide by.
bool SoundToFrames(const Sound::Impl* sound, unsigned int value, uint32_t unit, uint64_t* frames)
{
    const int frameBytes = BytesPerSample(sound->format.format) * sound->format.channels;
    switch (unit)
    {
    case kTimeUnitPCM: *frames = value; return true;
    case kTimeUnitMS: *frames = uint64_t(double(value) * double(sound->format.rate) / 1000.0); return true;
    case kTimeUnitPCMBytes:
        if (frameBytes == 0)
            return false;
        *frames = value / unsigned(frameBytes);
        return true;
    default: return false;
    }
}

// Also rounds down, so a round trip can lose time: 1 ms at 44100 Hz becomes 44 frames, which come
// back as 0 ms. Unknown units get plain frames, so a caller that must refuse them checks first, as
// getLength does.
unsigned int FramesTo(const Sound::Impl* sound, uint64_t frames, uint32_t unit)
{
    switch (unit)
    {
    case kTimeUnitMS: return sound->format.rate > 0 ? unsigned(frames * 1000 / uint64_t(sound->format.rate)) : 0;
    case kTimeUnitPCMBytes: return unsigned(frames * uint64_t(BytesPerSample(sound->format.format) * sound->format.channels));
    default: return unsigned(frames);
    }
}
} // namespace

Result Sound::setLoopPoints(unsigned int start, uint32_t startUnit, unsigned int end, uint32_t endUnit)
{
    VELTO_SOUND_LOCKED
    if (sound->openState != kOpenStateReady)
        return kErrNotReady;
    uint64_t first = 0, last = 0;
    if (!SoundToFrames(sound, start, startUnit, &first) || !SoundToFrames(sound, end, endUnit, &last) || first > last)
        return kErrInvalidParam;
    const uint64_t frames = sound->stream ? sound->format.frames : sound->frames;
    // Both points are inclusive, so 48000 frames allow an end of at most 47999. A stream of
    // unknown length has 0 frames and skips this check.
    if (frames > 0 && last >= frames)
        return kErrInvalidParam;
    sound->loopStart = uint32_t(first);
    sound->loopEnd = uint32_t(last);
    return kOK;
}

// Either pointer may be null. The end is converted as the last frame of the loop, so one second at
// 48000 Hz, ending at frame 47999, reads as 999 ms.
Result Sound::getLoopPoints(unsigned int* start, uint32_t startUnit, unsigned int* end, uint32_t endUnit)
{
    VELTO_SOUND_LOCKED
    if (start)
        *start = FramesTo(sound, sound->loopStart, startUnit);
    if (end)
        *end = FramesTo(sound, sound->loopEnd, endUnit);
    return kOK;
}

Result Sound::setLoopCount(int count)
{
    VELTO_SOUND_LOCKED
    if (count < -1)
        return kErrInvalidParam;
    sound->loopCount = count;
    return kOK;
}

Result Sound::getLength(unsigned int* length, uint32_t unit)
{
    VELTO_SOUND_LOCKED
    if (length == nullptr)
        return kErrInvalidParam;
    if (sound->openState != kOpenStateReady)
        return kErrNotReady;
    // A stream can only report what its decoder stated, which is 0 if unknown; a sample reports
    // the frames really decoded.
    const uint64_t frames = sound->stream ? sound->format.frames : sound->frames;
    switch (unit)
    {
    case kTimeUnitMS:
    case kTimeUnitPCM:
    case kTimeUnitPCMBytes: *length = FramesTo(sound, frames, unit); return kOK;
    case kTimeUnitRawBytes: *length = sound->format.dataBytes; return kOK;
    default: return kErrInvalidParam;
    }
}

// Describes the sound as its decoder reported it. The decoded samples are held as float whatever
// format is given here. Before the open finishes there is no error, only the values held so far.
Result Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    VELTO_SOUND_LOCKED
    if (type)
        *type = sound->format.type;
    if (format)
        *format = sound->format.format;
    if (channels)
        *channels = sound->format.channels;
    if (bits)
        *bits = BytesPerSample(sound->format.format) * 8;
    return kOK;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    VELTO_SOUND_LOCKED
    if (frequency)
        *frequency = sound->defaultFrequency;
    if (volume)
        *volume = sound->defaultVolume;
    if (pan)
        *pan = sound->defaultPan;
    if (priority)
        *priority = sound->defaultPriority;
    return kOK;
}

Result Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    // One bad value rejects the whole call, so the defaults never change in part. Frequency,
    // volume and pan need only be finite; priority runs from 0 to 256, both included.
    VELTO_SOUND_LOCKED
    if (!std::isfinite(frequency) || !std::isfinite(volume) || !std::isfinite(pan) || priority < 0 || priority > 256)
        return kErrInvalidParam;
    sound->defaultFrequency = frequency;
    sound->defaultVolume = volume;
    sound->defaultPan = pan;
    sound->defaultPriority = priority;
    return kOK;
}

// The kit's containers hold one sound: there are no sub-sounds.
Result Sound::getNumSubSounds(int* count)
{
    VELTO_SOUND_LOCKED
    if (count == nullptr)
        return kErrInvalidParam;
    if (sound->openState != kOpenStateReady)
        return kErrNotReady;
    *count = 0;
    return kOK;
}

Result Sound::getSubSound(int, Sound** subsound)
{
    if (subsound)
        *subsound = nullptr;
    return kErrInvalidParam;
}

// Progress is all or nothing: 0 until ready, then 100, and starving is false in every state.
// Because the loader holds the lock while it opens a sound, a call made during that time waits and
// then sees the result.
Result Sound::getOpenState(int* state, unsigned int* percentBuffered, bool* starving, bool* diskBusy)
{
    VELTO_SOUND_LOCKED
    if (state)
        *state = sound->openState;
    if (percentBuffered)
        *percentBuffered = sound->openState == kOpenStateReady ? 100 : 0;
    if (starving)
        *starving = false;
    if (diskBusy)
        *diskBusy = sound->openState == kOpenStateLoading;
    return kOK;
}

Result Sound::setUserData(void* data)
{
    VELTO_SOUND_LOCKED
    sound->userData = data;
    return kOK;
}

Result Sound::getUserData(void** data)
{
    VELTO_SOUND_LOCKED
    if (data == nullptr)
        return kErrInvalidParam;
    *data = sound->userData;
    return kOK;
}

#undef VELTO_SOUND_LOCKED

} // namespace AudioKit
