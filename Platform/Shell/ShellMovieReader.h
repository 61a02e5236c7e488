// Movies as the shell's players read them: a video frame file of the synthetic source
// (ShellVideoFrames.h) or a movie FFmpeg reads (MP4, MOV and M4V files: H.264 video, AAC audio).
// The sound is read as interleaved signed 16-bit samples of one or two channels: a frame file's
// whole, a movie's decoded in pieces as it plays (from a reader of its own, so the mixer's thread
// never meets the frames); video frames are decoded one at a time in presentation order, as BGRA
// with the top row first. A movie's bytes come from outside: every size is checked before use, and
// a damaged stream ends the frames with a reason instead of a picture of garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A sound track. Read may run on the mixer's thread while the main thread asks the rest.
class ShellMovieAudio
{
public:
    virtual ~ShellMovieAudio() = default;

    // Fixed when the track opens.
    int rate = 0;
    int channels = 0;

    // Fills frames sample frames from the sample frame at position on; past the track's end, and
    // after its sound failed, with silence. Answers how many came from the track.
    virtual size_t Read(uint64_t position, int16_t* out, size_t frames) = 0;
    // Bytes of decoded sound the track holds now.
    virtual size_t BufferedBytes() const = 0;
    // What went wrong with the sound, each thing once (that damaged packets were skipped, why the
    // sound stopped), one per call; empty otherwise.
    virtual std::string TakeError() { return std::string(); }
};

// A track held whole in memory.
class ShellMovieSamples final : public ShellMovieAudio
{
public:
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    size_t Read(uint64_t position, int16_t* out, size_t frames) override;
    size_t BufferedBytes() const override { return samples.size() * sizeof(int16_t); }
};

struct ShellMovieFrame
{
    int width = 0;
    int height = 0;
    // Seconds from the start of the movie.
    double time = 0.0;
    std::vector<uint8_t> bgra;
};

enum
{
    kShellMovieMaxSide = 4096,
};

class ShellMovieReader
{
public:
    virtual ~ShellMovieReader() = default;
    ShellMovieReader(const ShellMovieReader&) = delete;
    ShellMovieReader& operator=(const ShellMovieReader&) = delete;

    // Null, with the reason, for a file that is neither kind, a damaged one and a movie with
    // neither a video stream nor a sound it can play. A movie of sound alone has no size and no
    // frames.
    static std::unique_ptr<ShellMovieReader> Open(const std::string& path, std::string& error);
    // The same over bytes in memory, which must outlive the reader.
    static std::unique_ptr<ShellMovieReader> OpenMemory(const uint8_t* data, size_t size, std::string& error);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    double Duration() const { return m_Duration; }
    // Null without an audio track, and when the track's sound cannot be decoded.
    const std::shared_ptr<ShellMovieAudio>& Audio() const { return m_Audio; }
    // Why the sound was dropped at the start, that damaged packets of it play as silence, or why
    // it stopped while playing: each once, one per call; empty otherwise. The picture plays on
    // either way.
    std::string TakeSoundError();

    // The next frame. False at the end of the frames and when the stream fails, which Error()
    // then tells (it stays empty at an ordinary end).
    virtual bool ReadFrame(ShellMovieFrame& frame) = 0;
    // Reads from the first frame again; false (with Error()) when the stream cannot go back.
    virtual bool Rewind() = 0;
    const std::string& Error() const { return m_Error; }
    // Colour converters the frames have needed so far: one for each size and pixel format of
    // frame, however many frames come (tests watch it). A frame file needs none.
    virtual int ConverterContexts() const { return 0; }

protected:
    ShellMovieReader() = default;

    int m_Width = 0;
    int m_Height = 0;
    double m_Duration = 0.0;
    std::shared_ptr<ShellMovieAudio> m_Audio;
    std::string m_Error;
    std::string m_SoundError;
};

// The movie reader of FFmpeg's libraries (ShellMovieReaderFFmpeg.cpp); null with the reason.
// read and seek give the movie's bytes as a file would (seek: whence SEEK_SET, SEEK_CUR,
// SEEK_END, or kSeekSize for the size; -1 on failure). open gives a new source of the same bytes
// on each call while OpenFFmpegMovie runs (the frames and the sound read apart); null when it cannot.
struct ShellMovieBytes
{
    static constexpr int kSeekSize = 0x10000;
    virtual ~ShellMovieBytes() = default;
    virtual int Read(uint8_t* buffer, int size) = 0;
    virtual int64_t Seek(int64_t offset, int whence) = 0;
};
using ShellMovieBytesSource = std::function<std::unique_ptr<ShellMovieBytes>()>;
std::unique_ptr<ShellMovieReader> OpenFFmpegMovie(const ShellMovieBytesSource& open, std::string& error);

// The last path component of a file URL or path: what a log line names a movie by.
std::string ShellMovieName(const std::string& pathOrUrl);
