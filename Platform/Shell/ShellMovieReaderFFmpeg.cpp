// Real movies through FFmpeg's libraries: libavformat splits the container (only the MP4/MOV
// family is let in), libavcodec decodes H.264 and AAC (no other codec is let in), libswscale turns
// frames into BGRA in the stream's own colour matrix and libswresample the sound into 16-bit
// samples. The bytes come through our own reader, so no name in a movie can make the libraries
// open another file or a network address. The frames and the sound each have a demuxer of their
// own: the sound is decoded piece by piece on the mixer's thread while the frames are read on the
// main thread.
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
#include <libavutil/imgutils.h>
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
    X(avformat, avformat_index_get_entries_count) \
    X(avformat, avformat_index_get_entry) \
    X(avcodec, avcodec_find_decoder) \
    X(avcodec, avcodec_alloc_context3) \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_free_context) \
    X(avcodec, avcodec_receive_frame) \
    X(avcodec, avcodec_send_packet) \
    X(avcodec, avcodec_flush_buffers) \
    X(avcodec, avcodec_descriptor_get) \
    X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_free) \
    X(avcodec, av_packet_unref) \
    X(swscale, sws_getContext) \
    X(swscale, sws_scale) \
    X(swscale, sws_freeContext) \
    X(swscale, sws_getCoefficients) \
    X(swscale, sws_setColorspaceDetails)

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

// One demuxer over its own source of the movie's bytes.
class Demuxer
{
public:
    Demuxer() = default;
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;
    ~Demuxer()
    {
        lazy::avformat_close_input(&format);
        if (m_IO)
            av_freep(&m_IO->buffer);
        lazy::avio_context_free(&m_IO);
    }

    bool Open(std::unique_ptr<ShellMovieBytes> bytes, std::string& error)
    {
        m_Bytes = std::move(bytes);
        if (!m_Bytes)
        {
            error = "the movie cannot be opened again";
            return false;
        }
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        m_IO = buffer ? lazy::avio_alloc_context(buffer, kIOBufferSize, 0, m_Bytes.get(), &ReadBytes, nullptr, &SeekBytes) : nullptr;
        format = lazy::avformat_alloc_context();
        if (!m_IO || !format)
        {
            if (!m_IO)
                av_free(buffer);
            error = "out of memory";
            return false;
        }
        format->pb = m_IO;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->format_whitelist = av_strdup(kContainers);
        format->codec_whitelist = av_strdup(kCodecs);
        format->io_open = &RefuseOtherFiles;
        const int opened = lazy::avformat_open_input(&format, nullptr, nullptr, nullptr);
        if (opened < 0)
        {
            // The library freed the context.
            error = "not a movie file, or a damaged one (" + ErrorText(opened) + ")";
            return false;
        }
        if (lazy::avformat_find_stream_info(format, nullptr) < 0)
        {
            error = "the movie's streams cannot be read";
            return false;
        }
        return true;
    }

    // Only the stream at index is read on; the others' packets are skipped.
    void Keep(int index)
    {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }

    // Back to the first packet the stream at index lists, which may lie before its start (the
    // sound's priming, the frames a trimmed movie decodes but does not show).
    bool SeekToStart(int index)
    {
        const AVStream& stream = *format->streams[index];
        const AVIndexEntry* first = lazy::avformat_index_get_entry(const_cast<AVStream*>(&stream), 0);
        const int64_t start = first ? first->timestamp : stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        return SeekTo(index, start) || lazy::avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0) >= 0;
    }

    // To the packet at or before the time, in the stream's time base.
    bool SeekTo(int index, int64_t time) { return lazy::av_seek_frame(format, index, time, AVSEEK_FLAG_BACKWARD) >= 0; }

    // The packets the container lists for the stream so far: a file that ends before them was cut.
    int64_t ListedPackets(int index) const { return lazy::avformat_index_get_entries_count(format->streams[index]); }

    bool AtEndOfBytes() const { return lazy::avio_feof(m_IO) != 0; }

    AVFormatContext* format = nullptr;

private:
    std::unique_ptr<ShellMovieBytes> m_Bytes;
    AVIOContext* m_IO = nullptr;
};

// The scaler's matrix for the frame's colour space; untagged frames are BT.601, as ffmpeg reads them.
int ColourMatrix(AVColorSpace space)
{
    switch (space)
    {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

bool IsFullRange(const AVFrame& frame)
{
    switch (frame.format)
    {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return frame.color_range == AVCOL_RANGE_JPEG;
    }
}

// Decoded pictures into BGRA rows of the picture's own width, top row first.
class FrameConverter
{
public:
    FrameConverter() = default;
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter()
    {
        lazy::sws_freeContext(m_Scale);
        av_free(m_Rows);
    }

    bool Convert(const AVFrame& frame, std::vector<uint8_t>& bgra)
    {
        if (!Prepare(frame))
            return false;
        uint8_t* planes[4] = {m_Rows, nullptr, nullptr, nullptr};
        const int strides[4] = {m_Stride, 0, 0, 0};
        lazy::sws_scale(m_Scale, frame.data, frame.linesize, 0, frame.height, planes, strides);
        const size_t row = size_t(frame.width) * 4;
        bgra.resize(row * size_t(frame.height));
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(bgra.data() + row * size_t(y), m_Rows + size_t(m_Stride) * size_t(y), row);
        return true;
    }

    // Scaler contexts made so far: one for each change of the frames' size or pixel format.
    int ContextsMade() const { return m_ContextsMade; }

private:
    struct Form
    {
        int width = 0, height = 0, format = -1, matrix = -1;
        bool fullRange = false;
        bool operator==(const Form&) const = default;
        bool SameShape(const Form& other) const
        {
            return width == other.width && height == other.height && format == other.format;
        }
    };

    // One context of our own, made again only when the frames change shape. The library's cached
    // context does not serve: for full-range and 4:4:4 sources it rewrites the format or the flags it
    // stores while setting up, never matches again, and comes back new, in the default matrix,
    // every frame.
    bool Prepare(const AVFrame& frame)
    {
        const Form form{frame.width, frame.height, frame.format, ColourMatrix(frame.colorspace), IsFullRange(frame)};
        if (m_Scale && form == m_Form)
            return true;
        if (!m_Scale || !form.SameShape(m_Form))
        {
            lazy::sws_freeContext(m_Scale);
            m_Scale = lazy::sws_getContext(form.width, form.height, AVPixelFormat(form.format), form.width, form.height,
                                           AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (m_Scale)
                ++m_ContextsMade;
            if (!m_Scale || !PrepareRows(form.width, form.height))
            {
                m_Form = Form();
                return false;
            }
        }
        // RGB sources take no matrix; the call refuses them, which changes nothing.
        lazy::sws_setColorspaceDetails(m_Scale, lazy::sws_getCoefficients(form.matrix), form.fullRange ? 1 : 0,
                                       lazy::sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_Form = form;
        return true;
    }

    // The scaler writes whole blocks of pixels: rows on aligned strides with room past the last.
    bool PrepareRows(int width, int height)
    {
        m_Stride = FFALIGN(width * 4, 64);
        av_freep(&m_Rows);
        m_Rows = static_cast<uint8_t*>(av_malloc(size_t(m_Stride) * size_t(height + 1)));
        return m_Rows != nullptr;
    }

    SwsContext* m_Scale = nullptr;
    uint8_t* m_Rows = nullptr;
    int m_Stride = 0;
    int m_ContextsMade = 0;
    Form m_Form;
};

// The sound track, decoded a piece (one decoded frame) at a time as the mixer reads on; a read
// elsewhere than where the last ended seeks. A packet the decoder refuses is skipped and its span
// plays as silence, told once: a click, not the rest of the track lost. A failure, and refusals
// that run to the end of the track, turn the rest into silence and are told once.
class FFmpegSound final : public ShellMovieAudio
{
public:
    ~FFmpegSound() override
    {
        swr_free(&m_Resampler);
        av_frame_free(&m_Frame);
        lazy::av_packet_free(&m_Packet);
        lazy::avcodec_free_context(&m_Decoder);
    }

    // Opens the track and decodes its first piece, which sets its rate and channels.
    bool Open(std::unique_ptr<ShellMovieBytes> bytes, int index, std::string& error)
    {
        if (!m_Demuxer.Open(std::move(bytes), error))
            return false;
        // The same bytes again; a file changed in between may no longer hold the track.
        const AVStream* found = index < int(m_Demuxer.format->nb_streams) ? m_Demuxer.format->streams[index] : nullptr;
        if (!found || found->codecpar->codec_id != AV_CODEC_ID_AAC || !(av_q2d(found->time_base) > 0.0))
        {
            error = "the movie's sound track cannot be read";
            return false;
        }
        const AVStream& stream = *found;
        m_Index = index;
        m_StartPts = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        m_TimeBase = av_q2d(stream.time_base);
        m_Demuxer.Keep(index);
        m_Decoder = OpenDecoder(stream, error);
        m_Packet = lazy::av_packet_alloc();
        m_Frame = av_frame_alloc();
        if (!m_Decoder || !m_Packet || !m_Frame)
        {
            if (error.empty())
                error = "out of memory";
            return false;
        }
        if (!NextPiece())
        {
            error = m_Error.empty() ? "the movie's sound holds no samples" : m_Error;
            return false;
        }
        return true;
    }

    size_t Read(uint64_t position, int16_t* out, size_t frames) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!IsOnTheWay(position))
            SeekTo(position);
        size_t done = 0, given = 0;
        const size_t width = size_t(channels);
        while (done < frames)
        {
            const uint64_t at = position + done, sound = m_PieceStart + m_Silence, end = sound + m_Piece.size() / width;
            if (at >= end)
            {
                if (!NextPiece())
                    break;
                continue;
            }
            // A gap before the piece (a stream that starts late) is silence; so is the span of the
            // packets skipped before it, which is the track's own.
            const bool gap = at < m_PieceStart, skipped = !gap && at < sound;
            const size_t count = size_t(std::min<uint64_t>(frames - done, gap ? m_PieceStart - at : skipped ? sound - at : end - at));
            int16_t* to = out + done * width;
            if (gap || skipped)
                std::fill(to, to + count * width, int16_t(0));
            else
                std::copy_n(m_Piece.data() + size_t(at - sound) * width, count * width, to);
            done += count;
            given += gap ? 0 : count;
        }
        std::fill(out + done * width, out + frames * width, int16_t(0));
        m_ReadEnd = position + frames;
        return given;
    }

    size_t BufferedBytes() const override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Piece.capacity() * sizeof(int16_t);
    }

    std::string TakeError() override
    {
        std::lock_guard<std::mutex> lock(m_ErrorLock);
        if (m_Untold.empty())
            return std::string();
        std::string first = std::move(m_Untold.front());
        m_Untold.erase(m_Untold.begin());
        return first;
    }

private:
    // Decoding on reaches the position: it lies in the piece held or a little past the last read.
    bool IsOnTheWay(uint64_t position) const
    {
        if (m_Failed)
            return true;
        const uint64_t end = m_PieceStart + m_Silence + m_Piece.size() / size_t(channels);
        const uint64_t ahead = std::max(m_ReadEnd, end) + uint64_t(rate);
        return position >= std::min(m_ReadEnd, m_PieceStart) && position <= ahead;
    }

    void SeekTo(uint64_t position)
    {
        // Within what a time of the stream can hold.
        const double ticks = std::min(double(position) / double(rate) / m_TimeBase, 1e18);
        const bool sought = position == 0 ? m_Demuxer.SeekToStart(m_Index)
                                          : m_Demuxer.SeekTo(m_Index, int64_t(std::min(double(m_StartPts) + ticks, 9e18)));
        if (!sought)
        {
            Fail("the movie's sound cannot be sought");
            return;
        }
        // From the start a new decoder, so the track comes again sample for sample (a flushed
        // one keeps a little of the window it ended on); and a new resampler, so none of the old
        // one's delay runs into the new place.
        if (position == 0)
            RestartDecoder();
        else
            lazy::avcodec_flush_buffers(m_Decoder);
        swr_free(&m_Resampler);
        m_InRate = m_InFormat = m_InChannels = 0;
        m_Piece.clear();
        m_Silence = 0;
        m_Skipped = 0.0;
        m_Sent = false;
        m_InputEnded = m_Ended = false;
        m_FromStart = position == 0;
        m_Packets = 0;
        m_PieceStart = m_Next = 0;
        m_PlaceFromStream = position != 0;
    }

    void RestartDecoder()
    {
        lazy::avcodec_free_context(&m_Decoder);
        std::string error;
        m_Decoder = OpenDecoder(*m_Demuxer.format->streams[m_Index], error);
        if (!m_Decoder)
            Fail(error);
    }

    // Decodes until a piece of samples is held; false at the end of the track and on a failure.
    bool NextPiece()
    {
        m_PieceStart = m_Next;
        m_Piece.clear();
        m_Silence = 0;
        while (m_Piece.empty() && !m_Ended && !m_Failed && m_Decoder)
        {
            const int received = lazy::avcodec_receive_frame(m_Decoder, m_Frame);
            if (received == 0)
            {
                TakeFrame();
                continue;
            }
            if (received == AVERROR_EOF)
                Finish();
            else if (received != AVERROR(EAGAIN))
                Skip(received);
            else if (m_InputEnded)
                Finish();
            else
                SendPacket();
        }
        m_PieceStart = m_Next;
        m_Next += m_Silence + m_Piece.size() / size_t(std::max(channels, 1));
        return !m_Piece.empty();
    }

    void SendPacket()
    {
        const int read = lazy::av_read_frame(m_Demuxer.format, m_Packet);
        if (read < 0)
        {
            if (read != AVERROR_EOF)
                return Fail("the file cannot be read to its end (" + ErrorText(read) + ")");
            m_InputEnded = true;
            lazy::avcodec_send_packet(m_Decoder, nullptr);
            return;
        }
        if (m_Packet->stream_index == m_Index)
        {
            ++m_Packets;
            // A packet's span, to keep in silence if the decoder refuses it; at most a second.
            const double span = double(m_Packet->duration) * m_TimeBase;
            m_SentSpan = span > 0.0 ? std::min(span, 1.0) : m_FrameSpan;
            m_Sent = true;
            const int sent = lazy::avcodec_send_packet(m_Decoder, m_Packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                Skip(sent);
        }
        lazy::av_packet_unref(m_Packet);
    }

    // The decoder refused the packet sent last, and dropped it: its span becomes silence before
    // the next samples. A refusal with no packet sent since the last is a decoder that takes
    // nothing more, which ends the sound.
    void Skip(int code)
    {
        if (!m_Sent)
            return Fail("the movie's sound is damaged (" + ErrorText(code) + ")");
        m_Sent = false;
        m_Skipped += m_SentSpan;
        m_SkipReason = ErrorText(code);
    }

    void TakeFrame()
    {
        // After a seek the first piece's place comes from its time.
        const int64_t pts = m_Frame->best_effort_timestamp;
        if (m_PlaceFromStream && pts != AV_NOPTS_VALUE && rate > 0)
        {
            const double seconds = (double(pts) - double(m_StartPts)) * m_TimeBase;
            m_Next = seconds > 0.0 && seconds < 1e12 ? uint64_t(seconds * rate) : 0;
        }
        // A place taken from the time already leaves room for what was skipped before it.
        if (m_PlaceFromStream)
            m_Skipped = 0.0;
        m_PlaceFromStream = false;
        m_Sent = false;
        if (m_Frame->sample_rate > 0)
            m_FrameSpan = std::min(double(m_Frame->nb_samples) / m_Frame->sample_rate, 1.0);
        Convert(m_Frame);
        av_frame_unref(m_Frame);
        if (m_Skipped > 0.0 && !m_Failed)
            KeepSkippedSpan();
    }

    // The packets skipped before these samples play as silence, and the movie's log says so once.
    void KeepSkippedSpan()
    {
        m_Silence += uint64_t(m_Skipped * rate + 0.5);
        m_Skipped = 0.0;
        if (m_SkipTold)
            return;
        m_SkipTold = true;
        std::lock_guard<std::mutex> lock(m_ErrorLock);
        m_Untold.push_back("part of the movie's sound is damaged (" + m_SkipReason + ") and plays as silence");
    }

    // The resampler's last samples, then the check that the file held every packet it lists.
    void Finish()
    {
        if (m_Resampler)
            Convert(nullptr);
        m_Ended = true;
        if (m_FromStart && m_Packets < m_Demuxer.ListedPackets(m_Index))
            Fail("the file ends before its last sound");
        else if (m_Skipped > 0.0)
            Fail("the movie's sound is damaged (" + m_SkipReason + ")");
    }

    // Appends the frame's samples (none: what the resampler still holds) to the piece.
    void Convert(const AVFrame* input)
    {
        if (input && !SetUpResampler(*input))
            return;
        const int room = swr_get_out_samples(m_Resampler, input ? input->nb_samples : 0);
        if (room < 0)
            return Fail("the movie's sound cannot be converted");
        const size_t at = m_Piece.size(), width = size_t(channels);
        m_Piece.resize(at + size_t(room) * width);
        uint8_t* out = reinterpret_cast<uint8_t*>(m_Piece.data() + at);
        const int made = swr_convert(m_Resampler, &out, room, input ? const_cast<const uint8_t**>(input->extended_data) : nullptr,
                                     input ? input->nb_samples : 0);
        m_Piece.resize(at + size_t(std::max(made, 0)) * width);
        if (made < 0)
            Fail("the movie's sound cannot be converted");
    }

    // A track changing its form mid-stream goes on at the first form's rate and channels.
    bool SetUpResampler(const AVFrame& input)
    {
        const int inChannels = input.ch_layout.nb_channels;
        if (m_Resampler && input.sample_rate == m_InRate && input.format == m_InFormat && inChannels == m_InChannels)
            return true;
        if (input.sample_rate < 8000 || input.sample_rate > 192000 || inChannels <= 0)
        {
            Fail("bad audio rate or channels");
            return false;
        }
        if (rate == 0)
        {
            rate = input.sample_rate;
            channels = std::min(inChannels, 2);
        }
        AVChannelLayout inLayout{}, outLayout{};
        if (input.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, inChannels);
        else if (av_channel_layout_copy(&inLayout, &input.ch_layout) < 0)
            av_channel_layout_default(&inLayout, inChannels);
        av_channel_layout_default(&outLayout, channels);
        swr_free(&m_Resampler);
        const int made = swr_alloc_set_opts2(&m_Resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout,
                                             AVSampleFormat(input.format), input.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (made < 0 || swr_init(m_Resampler) < 0)
        {
            swr_free(&m_Resampler);
            Fail("the movie's sound cannot be converted");
            return false;
        }
        m_InRate = input.sample_rate;
        m_InFormat = input.format;
        m_InChannels = inChannels;
        return true;
    }

    void Fail(const std::string& reason)
    {
        m_Failed = true;
        m_Piece.clear();
        m_Silence = 0;
        std::lock_guard<std::mutex> lock(m_ErrorLock);
        if (!m_Error.empty())
            return;
        m_Error = reason;
        m_Untold.push_back(reason);
    }

    // m_Lock guards the decoding state (the mixer's reads), m_ErrorLock the reason alone, so the
    // main thread's question never waits on a decode.
    mutable std::mutex m_Lock;
    std::mutex m_ErrorLock;
    Demuxer m_Demuxer;
    AVCodecContext* m_Decoder = nullptr;
    SwrContext* m_Resampler = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    int m_Index = -1;
    int64_t m_StartPts = 0;
    double m_TimeBase = 0.0;
    int m_InRate = 0, m_InFormat = 0, m_InChannels = 0;
    // The piece held: m_Silence sample frames of skipped packets from the sample frame
    // m_PieceStart on, then interleaved samples.
    std::vector<int16_t> m_Piece;
    uint64_t m_PieceStart = 0;
    uint64_t m_Silence = 0;
    // Seconds of refused packets not yet followed by samples, and why the last was refused.
    double m_Skipped = 0.0;
    std::string m_SkipReason;
    // The span of the packet sent last, while the decoder has given nothing for it (m_Sent); a
    // packet that states none spans as long as the last decoded frame.
    double m_SentSpan = 0.0;
    double m_FrameSpan = 0.0;
    bool m_Sent = false;
    bool m_SkipTold = false;
    uint64_t m_Next = 0;
    uint64_t m_ReadEnd = 0;
    int64_t m_Packets = 0;
    bool m_FromStart = true;
    bool m_PlaceFromStream = false;
    bool m_InputEnded = false;
    bool m_Ended = false;
    bool m_Failed = false;
    // The first failure, and what the main thread has not yet been told.
    std::string m_Error;
    std::vector<std::string> m_Untold;
};

class FFmpegMovieReader final : public ShellMovieReader
{
public:
    ~FFmpegMovieReader() override
    {
        av_frame_free(&m_Frame);
        lazy::av_packet_free(&m_Packet);
        lazy::avcodec_free_context(&m_Video);
    }

    bool Open(const ShellMovieBytesSource& open, std::string& error)
    {
        SetUpLibraries();
        m_Packet = lazy::av_packet_alloc();
        m_Frame = av_frame_alloc();
        if (!m_Packet || !m_Frame)
        {
            error = "out of memory";
            return false;
        }
        if (!m_Demuxer.Open(open(), error))
            return false;
        m_VideoIndex = lazy::av_find_best_stream(m_Demuxer.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_VideoIndex < 0)
            return OpenSoundAlone(open, error);
        if (!FindVideo(error))
            return false;
        m_Video = OpenDecoder(*m_Demuxer.format->streams[m_VideoIndex], error);
        if (!m_Video)
            return false;
        const std::string reason = OpenSound(open);
        if (!reason.empty())
            m_SoundError = reason + "; the picture plays without sound";
        m_Demuxer.Keep(m_VideoIndex);
        if (!Rewind())
        {
            error = m_Error;
            return false;
        }
        return true;
    }

    bool ReadFrame(ShellMovieFrame& frame) override
    {
        while (!m_Failed && m_Video)
        {
            const int received = lazy::avcodec_receive_frame(m_Video, m_Frame);
            if (received == 0)
                return TakeFrame(frame);
            if (received == AVERROR_EOF)
                return EndOfFrames();
            if (received != AVERROR(EAGAIN))
                return Fail("the video stream is damaged (" + ErrorText(received) + ")");
            if (m_InputEnded)
                return Fail("the video decoder stalled");
            if (!SendPacket())
                return false;
        }
        return false;
    }

    int ConverterContexts() const override { return m_Converter.ContextsMade(); }

    bool Rewind() override
    {
        if (m_Failed)
            return false;
        if (!m_Video)
            return true;
        if (!m_Demuxer.SeekToStart(m_VideoIndex))
            return Fail("the movie cannot go back to its start");
        lazy::avcodec_flush_buffers(m_Video);
        m_InputEnded = false;
        m_PacketsRead = 0;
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

    // A movie of sound alone, as a player item without a video track: no size, no frames, and
    // its sound for as long as it lasts.
    bool OpenSoundAlone(const ShellMovieBytesSource& open, std::string& error)
    {
        const std::string reason = OpenSound(open);
        if (!m_Audio)
        {
            error = reason.empty() ? "the movie has no video stream" : "the movie has no video stream, and " + reason;
            return false;
        }
        ReadDuration(*m_Demuxer.format->streams[m_AudioIndex]);
        return true;
    }

    // The video stream and what the movie tells of its size and times.
    bool FindVideo(std::string& error)
    {
        const AVStream& video = *m_Demuxer.format->streams[m_VideoIndex];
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
        ReadTimes(video);
        return true;
    }

    void ReadTimes(const AVStream& video)
    {
        const AVRational rate = video.avg_frame_rate.num > 0 && video.avg_frame_rate.den > 0 ? video.avg_frame_rate
                                                                                            : video.r_frame_rate;
        m_FrameSeconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
        ReadDuration(video);
    }

    void ReadDuration(const AVStream& stream)
    {
        if (stream.duration > 0)
            m_Duration = double(stream.duration) * av_q2d(stream.time_base);
        else if (m_Demuxer.format->duration > 0)
            m_Duration = double(m_Demuxer.format->duration) / AV_TIME_BASE;
        if (!std::isfinite(m_Duration) || m_Duration < 0.0)
            m_Duration = 0.0;
    }

    // The AAC track, if any, on a demuxer of its own; a sound that cannot be decoded, or of
    // another codec, is dropped and its reason answered.
    std::string OpenSound(const ShellMovieBytesSource& open)
    {
        m_AudioIndex = lazy::av_find_best_stream(m_Demuxer.format, AVMEDIA_TYPE_AUDIO, -1, m_VideoIndex, nullptr, 0);
        if (m_AudioIndex < 0)
            return std::string();
        const AVCodecID codec = m_Demuxer.format->streams[m_AudioIndex]->codecpar->codec_id;
        if (codec != AV_CODEC_ID_AAC)
        {
            const AVCodecDescriptor* descriptor = lazy::avcodec_descriptor_get(codec);
            const char* name = descriptor ? (descriptor->long_name ? descriptor->long_name : descriptor->name) : nullptr;
            return std::string("the movie's sound is ") + (name ? name : "of an unknown codec") + ", not AAC";
        }
        auto sound = std::make_shared<FFmpegSound>();
        std::string reason;
        if (!sound->Open(open(), m_AudioIndex, reason))
            return reason;
        m_Audio = std::move(sound);
        return std::string();
    }

    // One packet from the file to the decoder; false when the frames failed.
    bool SendPacket()
    {
        const int read = lazy::av_read_frame(m_Demuxer.format, m_Packet);
        if (read < 0)
        {
            if (read != AVERROR_EOF)
                return Fail("the file cannot be read to its end (" + ErrorText(read) + ")");
            m_InputEnded = true;
            lazy::avcodec_send_packet(m_Video, nullptr);
            return true;
        }
        if (m_Packet->stream_index != m_VideoIndex)
        {
            lazy::av_packet_unref(m_Packet);
            return true;
        }
        ++m_PacketsRead;
        // A packet the file held only part of.
        if ((m_Packet->flags & AV_PKT_FLAG_CORRUPT) && m_Demuxer.AtEndOfBytes())
        {
            lazy::av_packet_unref(m_Packet);
            return Fail("the file ends before its last frame");
        }
        const int sent = lazy::avcodec_send_packet(m_Video, m_Packet);
        lazy::av_packet_unref(m_Packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return Fail("the video stream is damaged (" + ErrorText(sent) + ")");
        return true;
    }

    // The frames end where the demuxer ends (a trimmed movie stores more than it shows); a file
    // that ends before the packets its index lists was cut short.
    bool EndOfFrames()
    {
        if (m_PacketsRead < m_Demuxer.ListedPackets(m_VideoIndex))
            return Fail("the file ends before its last frame");
        return false;
    }

    bool TakeFrame(ShellMovieFrame& frame)
    {
        const int width = m_Frame->width, height = m_Frame->height;
        const bool sized = width > 0 && height > 0 && width <= kShellMovieMaxSide && height <= kShellMovieMaxSide;
        const bool converted = sized && m_Converter.Convert(*m_Frame, frame.bgra);
        const int64_t pts = m_Frame->best_effort_timestamp;
        av_frame_unref(m_Frame);
        if (!sized)
            return Fail("bad frame size");
        if (!converted)
            return Fail("the frames' colours cannot be converted");
        frame.width = width;
        frame.height = height;
        frame.time = m_LastTime = NextTime(pts);
        return true;
    }

    // Times only move on, whatever the stream says.
    double NextTime(int64_t pts) const
    {
        double time = pts != AV_NOPTS_VALUE ? (double(pts) - double(m_StartPts)) * m_TimeBase : m_LastTime + m_FrameSeconds;
        if (!std::isfinite(time) || time < 0.0)
            time = 0.0;
        if (time <= m_LastTime)
            time = m_LastTime + m_FrameSeconds;
        return time;
    }

    Demuxer m_Demuxer;
    FrameConverter m_Converter;
    AVCodecContext* m_Video = nullptr;
    AVPacket* m_Packet = nullptr;
    AVFrame* m_Frame = nullptr;
    int m_VideoIndex = -1;
    int m_AudioIndex = -1;
    double m_TimeBase = 0.0;
    double m_FrameSeconds = 1.0 / 30.0;
    double m_LastTime = -1.0;
    int64_t m_StartPts = 0;
    int64_t m_PacketsRead = 0;
    bool m_InputEnded = false;
    bool m_Failed = false;
};
} // namespace

std::unique_ptr<ShellMovieReader> OpenFFmpegMovie(const ShellMovieBytesSource& open, std::string& error)
{
    if (!LoadMovieLibraries(error))
        return nullptr;
    auto reader = std::make_unique<FFmpegMovieReader>();
    if (!reader->Open(open, error))
        return nullptr;
    return reader;
}
