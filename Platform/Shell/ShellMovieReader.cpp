// Movie readers: the video frame files of the synthetic source here, real movies through FFmpeg
// (ShellMovieReaderFFmpeg.cpp). The first bytes tell which.
#include "Platform/Shell/ShellMovieReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Platform/Shell/ShellVideoFrames.h"

namespace
{
// Serves a frame file already loaded whole: reading copies one picture out, and rewinding only
// resets an index, so neither sets an error.
class FrameFileReader final : public ShellMovieReader
{
public:
    explicit FrameFileReader(ShellVideoFrames frames) : m_Frames(std::move(frames))
    {
        m_Width = m_Frames.width;
        m_Height = m_Frames.height;
        m_Duration = m_Frames.DurationSeconds();
        if (m_Frames.audioChannels > 0)
        {
            auto audio = std::make_shared<ShellMovieSamples>();
            audio->rate = m_Frames.audioRate;
            audio->channels = m_Frames.audioChannels;
            // The samples move into the shared track, so they are held once and live as long as
            // anyone holds the track, even after the reader is gone.
            audio->samples = std::move(m_Frames.audio);
            m_Audio = std::move(audio);
        }
    }

    bool ReadFrame(ShellMovieFrame& frame) override
    {
        if (m_Next >= m_Frames.frameCount)
            return false;
        frame.width = m_Frames.width;
        frame.height = m_Frames.height;
        // Taken from the index rather than summed up, so rounding does not build up: at 25 frames
        // a second, frame 50 is at 2.0.
        frame.time = double(m_Next) / m_Frames.framesPerSecond;
        const uint8_t* pixels = m_Frames.Frame(m_Next);
        frame.bgra.assign(pixels, pixels + m_Frames.FrameBytes());
        ++m_Next;
        return true;
    }

    bool Rewind() override
    {
        m_Next = 0;
        return true;
    }

private:
    ShellVideoFrames m_Frames;
    int m_Next = 0;
};

// Owns the open file and closes it when destroyed, so the handle given to it must not be null or
// closed elsewhere.
class FileBytes final : public ShellMovieBytes
{
public:
    explicit FileBytes(std::FILE* file) : m_File(file) {}
    ~FileBytes() override { std::fclose(m_File); }
    int Read(uint8_t* buffer, int size) override
    {
        const size_t read = std::fread(buffer, 1, size_t(size > 0 ? size : 0), m_File);
        // The end of the file and a read error both answer -1; a request for no bytes answers 0.
        return read == 0 && size > 0 ? -1 : int(read);
    }
    int64_t Seek(int64_t offset, int whence) override
    {
        // The size is found by going to the end and back, so the next read goes on where it was.
        if (whence == kSeekSize)
        {
            const long at = std::ftell(m_File);
            if (at < 0 || std::fseek(m_File, 0, SEEK_END) != 0)
                return -1;
            const long size = std::ftell(m_File);
            std::fseek(m_File, at, SEEK_SET);
            return size;
        }
        if (std::fseek(m_File, long(offset), whence) != 0)
            return -1;
        return std::ftell(m_File);
    }
private:
    std::FILE* m_File;
};

// Borrows the bytes and owns only its position, so several of these can read the same block
// independently.
class MemoryBytes final : public ShellMovieBytes
{
public:
    MemoryBytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(int64_t(size)) {}
    int Read(uint8_t* buffer, int size) override
    {
        const int64_t left = m_Size - m_At;
        if (left <= 0 || size <= 0)
            return -1;
        // With 10 bytes, the position at 8 and 4 wanted, this gives 2; the next call finds nothing
        // left and answers -1.
        const int count = int(left < size ? left : size);
        std::memcpy(buffer, m_Data + m_At, size_t(count));
        m_At += count;
        return count;
    }
    int64_t Seek(int64_t offset, int whence) override
    {
        int64_t target = 0;
        if (whence == kSeekSize)
            return m_Size;
        if (whence == SEEK_SET)
            target = offset;
        else if (whence == SEEK_CUR)
            target = m_At + offset;
        else if (whence == SEEK_END)
            target = m_Size + offset;
        else
            return -1;
        // The position just past the last byte is allowed, as in a file. A refused seek leaves the
        // position where it was.
        if (target < 0 || target > m_Size)
            return -1;
        m_At = target;
        return m_At;
    }

private:
    const uint8_t* m_Data;
    int64_t m_Size;
    int64_t m_At = 0;
};

bool IsFrameFile(const uint8_t* data, size_t size)
{
    // The size is tested first, so a shorter block is never read past its end.
    return size >= 4 && std::memcmp(data, "VFR1", 4) == 0;
}
} // namespace

// Chooses the reader by content, not by the file's extension: the frame file mark goes to the
// loader, anything else to FFmpeg, which gives its own reason if it refuses.
std::unique_ptr<ShellMovieReader> ShellMovieReader::Open(const std::string& path, std::string& error)
{
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file)
    {
        error = "no file";
        return nullptr;
    }
    uint8_t magic[4] = {};
    // A file shorter than four bytes is no error yet; the count read keeps it from matching the
    // mark.
    const size_t got = std::fread(magic, 1, sizeof(magic), file);
    if (IsFrameFile(magic, got))
    {
        std::fclose(file);
        ShellVideoFrames frames;
        if (!LoadShellVideoFrames(path, frames, error))
            return nullptr;
        return std::make_unique<FrameFileReader>(std::move(frames));
    }
    // The first source is the file already open; the sound's opens the path again.
    auto open = [&path, &file]() -> std::unique_ptr<ShellMovieBytes> {
        // Taking the handle and leaving null passes ownership to FileBytes: a later call then
        // opens the path anew, with a position of its own, and the close after OpenFFmpegMovie
        // cannot close it twice.
        std::FILE* next = std::exchange(file, nullptr);
        if (next)
            std::rewind(next);
        else
            next = std::fopen(path.c_str(), "rb");
        return next ? std::make_unique<FileBytes>(next) : nullptr;
    };
    // The source refers to this function's own path and file, so it may be called only until
    // OpenFFmpegMovie returns.
    std::unique_ptr<ShellMovieReader> reader = OpenFFmpegMovie(open, error);
    // Never taken when the movie was refused before its first source.
    if (file)
        std::fclose(file);
    return reader;
}

std::unique_ptr<ShellMovieReader> ShellMovieReader::OpenMemory(const uint8_t* data, size_t size, std::string& error)
{
    if (IsFrameFile(data, size))
    {
        ShellVideoFrames frames;
        if (!ReadShellVideoFrames(data, size, frames, error))
            return nullptr;
        return std::make_unique<FrameFileReader>(std::move(frames));
    }
    return OpenFFmpegMovie([data, size] { return std::make_unique<MemoryBytes>(data, size); }, error);
}

size_t ShellMovieSamples::Read(uint64_t position, int16_t* out, size_t frames)
{
    // Comparing before subtracting keeps the unsigned difference from wrapping past the end. In a
    // track of 100 frames, a read of 30 at position 90 copies 10, fills 20 with silence and
    // answers 10.
    const size_t count = position < Frames() ? size_t(std::min<uint64_t>(frames, Frames() - position)) : 0;
    const size_t width = size_t(channels);
    std::copy_n(samples.data() + size_t(position) * width, count * width, out);
    std::fill(out + count * width, out + frames * width, int16_t(0));
    return count;
}

std::string ShellMovieReader::TakeSoundError()
{
    // The reader's own reason goes first and is emptied as it is handed over, so the track's
    // errors follow on later calls.
    if (!m_SoundError.empty())
        return std::exchange(m_SoundError, std::string());
    return m_Audio ? m_Audio->TakeError() : std::string();
}

std::string ShellMovieName(const std::string& pathOrUrl)
{
    const size_t slash = pathOrUrl.find_last_of('/');
    return slash == std::string::npos ? pathOrUrl : pathOrUrl.substr(slash + 1);
}
