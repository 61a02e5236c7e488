// Movies as the shell's players read them: a video frame file of the synthetic source
// (ShellVideoFrames.h) or a movie FFmpeg reads (MP4, MOV and M4V files: H.264 video, AAC audio).
// The audio track is decoded whole when the movie opens, into interleaved signed 16-bit samples of
// one or two channels; video frames are decoded one at a time in presentation order, as BGRA with
// the top row first. A movie's bytes come from outside: every size is checked before use, and a
// damaged stream ends the frames with a reason instead of a picture of garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ShellMovieAudio
{
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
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
    // Twenty minutes of 48 kHz audio; a longer track is cut there.
    kShellMovieMaxAudioFrames = 48000 * 60 * 20,
};

class ShellMovieReader
{
public:
    virtual ~ShellMovieReader() = default;
    ShellMovieReader(const ShellMovieReader&) = delete;
    ShellMovieReader& operator=(const ShellMovieReader&) = delete;

    // Null, with the reason, for a file that is neither kind, a damaged one and a movie without
    // a video stream.
    static std::unique_ptr<ShellMovieReader> Open(const std::string& path, std::string& error);
    // The same over bytes in memory, which must outlive the reader.
    static std::unique_ptr<ShellMovieReader> OpenMemory(const uint8_t* data, size_t size, std::string& error);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    double Duration() const { return m_Duration; }
    // Null without an audio track.
    const std::shared_ptr<const ShellMovieAudio>& Audio() const { return m_Audio; }

    // The next frame. False at the end of the frames and when the stream fails, which Error()
    // then tells (it stays empty at an ordinary end).
    virtual bool ReadFrame(ShellMovieFrame& frame) = 0;
    // Reads from the first frame again; false (with Error()) when the stream cannot go back.
    virtual bool Rewind() = 0;
    const std::string& Error() const { return m_Error; }

protected:
    ShellMovieReader() = default;

    int m_Width = 0;
    int m_Height = 0;
    double m_Duration = 0.0;
    std::shared_ptr<const ShellMovieAudio> m_Audio;
    std::string m_Error;
};

// The movie reader of FFmpeg's libraries (ShellMovieReaderFFmpeg.cpp); null with the reason.
// read and seek give the movie's bytes as a file would (seek: whence SEEK_SET, SEEK_CUR,
// SEEK_END, or kSeekSize for the size; -1 on failure).
struct ShellMovieBytes
{
    static constexpr int kSeekSize = 0x10000;
    virtual ~ShellMovieBytes() = default;
    virtual int Read(uint8_t* buffer, int size) = 0;
    virtual int64_t Seek(int64_t offset, int whence) = 0;
};
std::unique_ptr<ShellMovieReader> OpenFFmpegMovie(std::unique_ptr<ShellMovieBytes> bytes, std::string& error);

// The last path component of a file URL or path: what a log line names a movie by.
std::string ShellMovieName(const std::string& pathOrUrl);
