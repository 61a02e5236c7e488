// Real movies through FFmpeg's libraries: libavformat splits the container (only the MP4/MOV
// family is let in), libavcodec decodes H.264 and AAC (no other codec is let in), libswscale turns
// frames into BGRA and libswresample the sound into 16-bit samples. The bytes come through our own
// reader, so no name in a movie can make the libraries open another file or a network address.
#include "Platform/Shell/ShellMovieReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{
// libavformat, libavcodec and libswscale, with the many libraries they bring (some with megabytes of
// static data), are loaded when the first movie opens rather than with the program: most runs play
// no movie. The sound converter and the utilities stay linked: the kit's Ogg reader
// uses them too, and they bring little.
#define VELTO_MOVIE_LIBRARY_FUNCTIONS(X) \
    X(avformat, avformat_alloc_context) \
    X(avformat, avio_alloc_context) \
    X(avformat, avio_context_free) \
    X(avformat, avio_feof) \
    X(avformat, avformat_open_input) \
    X(avformat, avformat_find_stream_info) \
    X(avformat, av_find_best_stream) \
    X(avformat, av_read_frame) \
    X(avformat, av_seek_frame) \
    X(avformat, avformat_seek_file) \
    X(avformat, avformat_close_input) \
    X(avcodec, avcodec_find_decoder) \
    X(avcodec, avcodec_alloc_context3) \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_free_context) \
    X(avcodec, avcodec_receive_frame) \
    X(avcodec, avcodec_send_packet) \
    X(avcodec, avcodec_flush_buffers) \
    X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_free) \
    X(avcodec, av_packet_unref) \
    X(swscale, sws_getCachedContext) \
    X(swscale, sws_scale) \
    X(swscale, sws_freeContext)

namespace lazy
{
#define VELTO_DECLARE(library, name) decltype(&::name) name = nullptr;
VELTO_MOVIE_LIBRARY_FUNCTIONS(VELTO_DECLARE)
#undef VELTO_DECLARE
} // namespace lazy

// Loads the three libraries once; false, with the loader's reason, when one or a function is missing.
bool LoadMovieLibraries(std::string& error)
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        struct Library
        {
            const char* name;
            const char* file;
            void* handle;
        } libraries[] = {
            {"avformat", "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), nullptr},
            {"avcodec", "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), nullptr},
            {"swscale", "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), nullptr},
        };
        for (Library& library : libraries)
            if (!(library.handle = dlopen(library.file, RTLD_NOW | RTLD_LOCAL)))
            {
                const char* reason = dlerror();
                failure = std::string("the movie libraries cannot be loaded (") + (reason ? reason : library.file) + ")";
                return;
            }
        auto find = [&](const char* library, const char* name) -> void* {
            for (const Library& l : libraries)
                if (strcmp(l.name, library) == 0)
                    if (void* symbol = dlsym(l.handle, name))
                        return symbol;
            if (failure.empty())
                failure = std::string("the movie libraries lack ") + name;
            return nullptr;
        };
#define VELTO_FIND(library, name) lazy::name = reinterpret_cast<decltype(lazy::name)>(find(#library, #name));
        VELTO_MOVIE_LIBRARY_FUNCTIONS(VELTO_FIND)
#undef VELTO_FIND
    });
    error = failure;
    return failure.empty();
}

const char kContainers[] = "mov,mp4,m4a,3gp,3g2,mj2";
const char kCodecs[] = "h264,aac";
const int kIOBufferSize = 32768;
// Lines a decoder may take in one allocation: a frame of the largest size fits several times.
const size_t kMaxAllocation = size_t(256) << 20;

void SetUpLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The reader reports one reason itself; the libraries' own lines would only repeat it.
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(kMaxAllocation);
    });
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

int ReadBytes(void* opaque, uint8_t* buffer, int size)
{
    const int read = static_cast<ShellMovieBytes*>(opaque)->Read(buffer, size);
    return read <= 0 ? AVERROR_EOF : read;
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence)
{
    whence &= ~AVSEEK_FORCE;
    const int64_t at = static_cast<ShellMovieBytes*>(opaque)->Seek(offset, whence == AVSEEK_SIZE ? ShellMovieBytes::kSeekSize : whence);
    return at < 0 ? AVERROR(EIO) : at;
}

// A movie may name other files (data references); none is opened.
int RefuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

AVCodecContext* OpenDecoder(const AVStream& stream, std::string& error)
{
    const AVCodec* codec = lazy::avcodec_find_decoder(stream.codecpar->codec_id);
    AVCodecContext* context = codec ? lazy::avcodec_alloc_context3(codec) : nullptr;
    if (!context || lazy::avcodec_parameters_to_context(context, stream.codecpar) < 0)
    {
        lazy::avcodec_free_context(&context);
        error = "no decoder for the movie's streams";
        return nullptr;
    }
    // One thread: frames come back in the calling thread's order, and no pool outlives a reader.
    context->thread_count = 1;
    // A damaged stream fails instead of giving concealed pictures.
    context->err_recognition |= AV_EF_EXPLODE;
    context->pkt_timebase = stream.time_base;
    const int opened = lazy::avcodec_open2(context, codec, nullptr);
    if (opened < 0)
    {
        lazy::avcodec_free_context(&context);
        error = "the movie's decoder refused its stream (" + ErrorText(opened) + ")";
        return nullptr;
    }
    return context;
}

class FFmpegMovieReader final : public ShellMovieReader
{
public:
    ~FFmpegMovieReader() override
    {
        lazy::sws_freeContext(m_Scale);
        av_frame_free(&m_Frame);
        lazy::av_packet_free(&m_Packet);
        lazy::avcodec_free_context(&m_Video);
        lazy::avformat_close_input(&m_Format);
        if (m_IO)
            av_freep(&m_IO->buffer);
        lazy::avio_context_free(&m_IO);
    }

    bool Open(std::unique_ptr<ShellMovieBytes> bytes, std::string& error)
    {
        SetUpLibraries();
        m_Bytes = std::move(bytes);
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        m_IO = buffer ? lazy::avio_alloc_context(buffer, kIOBufferSize, 0, m_Bytes.get(), &ReadBytes, nullptr, &SeekBytes) : nullptr;
        m_Format = lazy::avformat_alloc_context();
        m_Packet = lazy::av_packet_alloc();
        m_Frame = av_frame_alloc();
        if (!m_IO || !m_Format || !m_Packet || !m_Frame)
        {
            if (!m_IO)
                av_free(buffer);
            error = "out of memory";
            return false;
        }
        m_Format->pb = m_IO;
        m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
        m_Format->format_whitelist = av_strdup(kContainers);
        m_Format->codec_whitelist = av_strdup(kCodecs);
        m_Format->io_open = &RefuseOtherFiles;
        const int opened = lazy::avformat_open_input(&m_Format, nullptr, nullptr, nullptr);
        if (opened < 0)
        {
            // The library freed the context.
            error = "not a movie file, or a damaged one (" + ErrorText(opened) + ")";
            return false;
        }
        if (lazy::avformat_find_stream_info(m_Format, nullptr) < 0)
        {
            error = "the movie's streams cannot be read";
            return false;
        }
        m_VideoIndex = lazy::av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_VideoIndex < 0)
        {
            error = "the movie has no video stream";
            return false;
        }
        const AVStream& video = *m_Format->streams[m_VideoIndex];
        if (video.codecpar->codec_id != AV_CODEC_ID_H264)
        {
            error = "the movie's video is not H.264";
            return false;
        }
        m_Width = video.codecpar->width;
        m_Height = video.codecpar->height;
        if (m_Width <= 0 || m_Height <= 0 || m_Width > kShellMovieMaxSide || m_Height > kShellMovieMaxSide)
        {
            error = "bad frame size";
            return false;
        }
        m_TimeBase = av_q2d(video.time_base);
        if (!(m_TimeBase > 0.0))
        {
            error = "the video has no time base";
            return false;
        }
        m_StartPts = video.start_time != AV_NOPTS_VALUE ? video.start_time : 0;
        m_ExpectedFrames = video.nb_frames > 0 ? video.nb_frames : 0;
        const AVRational rate = video.avg_frame_rate.num > 0 && video.avg_frame_rate.den > 0 ? video.avg_frame_rate
                                                                                            : video.r_frame_rate;
        m_FrameSeconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
        if (video.duration > 0)
            m_Duration = double(video.duration) * m_TimeBase;
        else if (m_Format->duration > 0)
            m_Duration = double(m_Format->duration) / AV_TIME_BASE;
        if (!std::isfinite(m_Duration) || m_Duration < 0.0)
            m_Duration = 0.0;
        m_Video = OpenDecoder(video, error);
        if (!m_Video)
            return false;

        const int audioIndex = lazy::av_find_best_stream(m_Format, AVMEDIA_TYPE_AUDIO, -1, m_VideoIndex, nullptr, 0);
        if (audioIndex >= 0 && m_Format->streams[audioIndex]->codecpar->codec_id == AV_CODEC_ID_AAC)
        {
            if (!DecodeAudio(*m_Format->streams[audioIndex], error))
                return false;
        }
        if (!Rewind())
        {
            error = m_Error;
            return false;
        }
        return true;
    }

    bool ReadFrame(ShellMovieFrame& frame) override
    {
        while (!m_Failed)
        {
            const int received = lazy::avcodec_receive_frame(m_Video, m_Frame);
            if (received == 0)
                return TakeFrame(frame);
            if (received == AVERROR_EOF)
            {
                // The container counted more frames than the file holds: it was cut short.
                if (m_FramesRead < m_ExpectedFrames)
                    return Fail("the file ends before its last frame");
                return false;
            }
            if (received != AVERROR(EAGAIN))
                return Fail("the video stream is damaged (" + ErrorText(received) + ")");
            if (m_InputEnded)
                return Fail("the video decoder stalled");
            const int read = lazy::av_read_frame(m_Format, m_Packet);
            if (read < 0)
            {
                if (read != AVERROR_EOF)
                    return Fail("the file cannot be read to its end (" + ErrorText(read) + ")");
                m_InputEnded = true;
                lazy::avcodec_send_packet(m_Video, nullptr);
                continue;
            }
            if (m_Packet->stream_index != m_VideoIndex)
            {
                lazy::av_packet_unref(m_Packet);
                continue;
            }
            // A packet the file held only part of.
            if ((m_Packet->flags & AV_PKT_FLAG_CORRUPT) && lazy::avio_feof(m_IO))
            {
                lazy::av_packet_unref(m_Packet);
                return Fail("the file ends before its last frame");
            }
            const int sent = lazy::avcodec_send_packet(m_Video, m_Packet);
            lazy::av_packet_unref(m_Packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return Fail("the video stream is damaged (" + ErrorText(sent) + ")");
        }
        return false;
    }

    bool Rewind() override
    {
        if (m_Failed)
            return false;
        if (lazy::av_seek_frame(m_Format, m_VideoIndex, m_StartPts, AVSEEK_FLAG_BACKWARD) < 0 &&
            lazy::avformat_seek_file(m_Format, -1, INT64_MIN, 0, 0, 0) < 0)
            return Fail("the movie cannot go back to its start");
        lazy::avcodec_flush_buffers(m_Video);
        m_InputEnded = false;
        m_FramesRead = 0;
        m_LastTime = -1.0;
        return true;
    }

private:
    bool Fail(const std::string& reason)
    {
        m_Error = reason;
        m_Failed = true;
        return false;
    }

    bool TakeFrame(ShellMovieFrame& frame)
    {
        const int width = m_Frame->width, height = m_Frame->height;
        if (width <= 0 || height <= 0 || width > kShellMovieMaxSide || height > kShellMovieMaxSide)
        {
            av_frame_unref(m_Frame);
            return Fail("bad frame size");
        }
        m_Scale = lazy::sws_getCachedContext(m_Scale, width, height, AVPixelFormat(m_Frame->format), width, height,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_Scale)
        {
            av_frame_unref(m_Frame);
            return Fail("the frames' colours cannot be converted");
        }
        frame.width = width;
        frame.height = height;
        frame.bgra.resize(size_t(width) * size_t(height) * 4);
        uint8_t* planes[4] = {frame.bgra.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width * 4, 0, 0, 0};
        lazy::sws_scale(m_Scale, m_Frame->data, m_Frame->linesize, 0, height, planes, strides);
        const int64_t pts = m_Frame->best_effort_timestamp;
        double time = pts != AV_NOPTS_VALUE ? double(pts - m_StartPts) * m_TimeBase : m_LastTime + m_FrameSeconds;
        // Times only move on, whatever the stream says.
        if (!std::isfinite(time) || time < 0.0)
            time = 0.0;
        if (time <= m_LastTime)
            time = m_LastTime + m_FrameSeconds;
        frame.time = m_LastTime = time;
        ++m_FramesRead;
        av_frame_unref(m_Frame);
        return true;
    }

    // The whole track, read once ahead of the frames.
    bool DecodeAudio(const AVStream& stream, std::string& error)
    {
        AVCodecContext* decoder = OpenDecoder(stream, error);
        if (!decoder)
            return false;
        auto audio = std::make_shared<ShellMovieAudio>();
        SwrContext* resampler = nullptr;
        int inRate = 0, inFormat = -1, inChannels = 0;
        int64_t packets = 0;
        bool ok = true;
        auto convert = [&](const AVFrame* input) {
            const int channels = input ? input->ch_layout.nb_channels : inChannels;
            if (input && (input->sample_rate != inRate || input->format != inFormat || channels != inChannels))
            {
                if (input->sample_rate < 8000 || input->sample_rate > 192000 || channels <= 0)
                {
                    error = "bad audio rate or channels";
                    return false;
                }
                // A track changing its form mid-stream goes on at the first form's rate and channels.
                if (audio->rate == 0)
                {
                    audio->rate = input->sample_rate;
                    audio->channels = std::min(channels, 2);
                }
                AVChannelLayout inLayout, outLayout;
                if (input->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                    av_channel_layout_default(&inLayout, channels);
                else if (av_channel_layout_copy(&inLayout, &input->ch_layout) < 0)
                    return false;
                av_channel_layout_default(&outLayout, audio->channels);
                swr_free(&resampler);
                const int made = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, audio->rate, &inLayout,
                                                     AVSampleFormat(input->format), input->sample_rate, 0, nullptr);
                av_channel_layout_uninit(&inLayout);
                av_channel_layout_uninit(&outLayout);
                if (made < 0 || swr_init(resampler) < 0)
                {
                    error = "the movie's sound cannot be converted";
                    return false;
                }
                inRate = input->sample_rate;
                inFormat = input->format;
                inChannels = channels;
            }
            if (!resampler)
                return true;
            const int room = swr_get_out_samples(resampler, input ? input->nb_samples : 0);
            if (room < 0)
                return false;
            const size_t at = audio->samples.size();
            audio->samples.resize(at + size_t(room) * size_t(audio->channels));
            uint8_t* out = reinterpret_cast<uint8_t*>(audio->samples.data() + at);
            const int made = swr_convert(resampler, &out, room, input ? const_cast<const uint8_t**>(input->extended_data) : nullptr,
                                         input ? input->nb_samples : 0);
            audio->samples.resize(at + size_t(std::max(made, 0)) * size_t(audio->channels));
            if (made < 0)
            {
                error = "the movie's sound cannot be converted";
                return false;
            }
            return true;
        };
        auto drain = [&]() {
            for (;;)
            {
                const int received = lazy::avcodec_receive_frame(decoder, m_Frame);
                if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                    return true;
                if (received < 0)
                {
                    error = "the audio stream is damaged (" + ErrorText(received) + ")";
                    return false;
                }
                const bool converted = convert(m_Frame);
                av_frame_unref(m_Frame);
                if (!converted)
                    return false;
            }
        };
        while (ok && audio->Frames() < size_t(kShellMovieMaxAudioFrames))
        {
            const int read = lazy::av_read_frame(m_Format, m_Packet);
            if (read < 0)
            {
                if (read != AVERROR_EOF)
                {
                    error = "the file cannot be read to its end (" + ErrorText(read) + ")";
                    ok = false;
                }
                break;
            }
            if (m_Packet->stream_index == stream.index)
            {
                ++packets;
                const int sent = lazy::avcodec_send_packet(decoder, m_Packet);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                {
                    error = "the audio stream is damaged (" + ErrorText(sent) + ")";
                    ok = false;
                }
                else
                    ok = drain();
            }
            lazy::av_packet_unref(m_Packet);
        }
        if (ok && audio->Frames() < size_t(kShellMovieMaxAudioFrames))
        {
            if (stream.nb_frames > 0 && packets < stream.nb_frames)
            {
                error = "the file ends before its last sound";
                ok = false;
            }
            else
            {
                lazy::avcodec_send_packet(decoder, nullptr);
                ok = drain() && convert(nullptr);
            }
        }
        if (audio->Frames() > size_t(kShellMovieMaxAudioFrames))
            audio->samples.resize(size_t(kShellMovieMaxAudioFrames) * size_t(audio->channels));
        swr_free(&resampler);
        lazy::avcodec_free_context(&decoder);
        if (ok && audio->Frames() > 0)
            m_Audio = std::move(audio);
        return ok;
    }

    std::unique_ptr<ShellMovieBytes> m_Bytes;
    AVIOContext* m_IO = nullptr;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Video = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    SwsContext* m_Scale = nullptr;
    int m_VideoIndex = -1;
    double m_TimeBase = 0.0;
    double m_FrameSeconds = 1.0 / 30.0;
    double m_LastTime = -1.0;
    int64_t m_StartPts = 0;
    int64_t m_ExpectedFrames = 0;
    int64_t m_FramesRead = 0;
    bool m_InputEnded = false;
    bool m_Failed = false;
};
} // namespace

std::unique_ptr<ShellMovieReader> OpenFFmpegMovie(std::unique_ptr<ShellMovieBytes> bytes, std::string& error)
{
    if (!LoadMovieLibraries(error))
        return nullptr;
    auto reader = std::make_unique<FFmpegMovieReader>();
    if (!reader->Open(std::move(bytes), error))
        return nullptr;
    return reader;
}
