#include "export/AviWriter.h"

#include "export/ExportFrameImage.h"
#include "data/FfmpegLibraries.h"
#include "platform/AtomicFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace exporting {

namespace {

// Encoders offered beside uncompressed frames, when this build has them.
constexpr const char* kOfferedEncoders[] = {"mjpeg", "mpeg4", "ffv1", "huffyuv"};

// FFmpeg's AVI muxer writes a video stream of more than 1000 frames per
// second as 600 per second. The rate goes into the header as asked: the main
// header's microseconds per frame and the first stream header's scale (1)
// and rate. The frames and the index stay as written.

// Into the header bytes `head` (the file's start): false when they hold no
// whole main and stream header.
bool PutRateIntoHeaderBytes(std::string& head, int rate)
{
    const std::size_t avih = head.find("avih");
    const std::size_t strh = head.find("strh");
    if (avih == std::string::npos || strh == std::string::npos || avih + 8 + 4 > head.size() ||
        strh + 8 + 28 > head.size())
        return false;
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            head[at + std::size_t(i)] = char(std::uint8_t(v >> (8 * i)));
    };
    put32(avih + 8, std::uint32_t(std::lround(1e6 / rate)));
    put32(strh + 8 + 20, 1);
    put32(strh + 8 + 24, std::uint32_t(rate));
    return true;
}

// The scale and rate the stream header in `head` holds.
std::pair<std::uint32_t, std::uint32_t> HeaderRate(const std::string& head)
{
    const std::size_t strh = head.find("strh");
    const auto get32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | std::uint8_t(head[at + std::size_t(i)]);
        return v;
    };
    return {get32(strh + 8 + 20), get32(strh + 8 + 24)};
}

// After the trailer, into the file written (a regular file, read back).
bool PutRateIntoHeader(const std::string& path, int rate)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    std::string head(65536, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                    std::uint8_t(v >> 24)};
        return std::fseek(f, long(at), SEEK_SET) == 0 && std::fwrite(b, 1, 4, f) == 4;
    };
    const std::size_t avih = head.find("avih");
    const std::size_t strh = head.find("strh");
    bool ok = avih != std::string::npos && strh != std::string::npos && strh + 8 + 28 <= head.size();
    ok = ok && put32(avih + 8, std::uint32_t(std::lround(1e6 / rate)));
    ok = ok && put32(strh + 8 + 20, 1) && put32(strh + 8 + 24, std::uint32_t(rate));
    return std::fclose(f) == 0 && ok;
}

}  // namespace

std::vector<AviEncoderChoice> AvailableAviEncoders()
{
    std::vector<AviEncoderChoice> out{{"", "Full Frames (Uncompressed)"}};
    if (!ffmpeg::Load())
        return out;
    for (const char* name : kOfferedEncoders)
        if (const AVCodec* c = avcodec_find_encoder_by_name(name))
            out.push_back({name, c->long_name ? c->long_name : name});
    return out;
}

struct AviWriter::State {
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;  // null for uncompressed frames
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int width = 0, height = 0, bits = 24;
    std::size_t stride = 0;
    std::int64_t index = 0;
    // The movie is written into the writer's file and replaces the target
    // only after its trailer: a failed movie leaves an earlier file as it
    // was and no partial file behind.
    std::unique_ptr<platform::AtomicFile> file;
    // A target written in place (a FIFO, a device) cannot be read back: the
    // muxer's bytes go through the writer as they come, the header held
    // until it is whole and the rate put into it first.
    bool streamed = false;
    std::string head;
    bool headSent = false;
    bool headWhole = true;
    int rate = 1;
    // The muxer's time base when it is not 1 / rate (rates above 1000): the
    // encoder's packets count frames in it, one tick each.
    bool ownTimeBase = false;
    bool headerWritten = false;
    bool fileOpen = false;

    // The time base of the encoder's packet times: its own (1 / rate), or
    // the muxer's when that differs, so that frame k lands on tick k.
    AVRational PacketTimeBase() const { return ownTimeBase ? stream->time_base : encoder->time_base; }

    ~State()
    {
        if (scale)
            sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (format) {
            if (fileOpen)
                CloseOutput(false);
            avformat_free_context(format);
        }
    }

    // Closes the muxer's output: FFmpeg's own file, or the writer's stream
    // (with what it holds when `flush`; a movie given up sends nothing more).
    bool CloseOutput(bool flush)
    {
        fileOpen = false;
        if (!streamed)
            return avio_closep(&format->pb) >= 0;
        bool ok = true;
        if (flush) {
            avio_flush(format->pb);
            ok = format->pb->error >= 0 && (headSent || SendHead());
        }
        av_freep(&format->pb->buffer);
        avio_context_free(&format->pb);
        return ok;
    }

    // The muxer's bytes for a streamed target (FFmpeg's write callback).
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int Out(void* state, const std::uint8_t* bytes, int size)
#else
    static int Out(void* state, std::uint8_t* bytes, int size)
#endif
    {
        State& s = *static_cast<State*>(state);
        bool ok = true;
        if (!s.headSent) {
            s.head.append(reinterpret_cast<const char*>(bytes), std::size_t(size));
            if (!HeadComplete(s.head) && s.head.size() < kHeadMax)
                return size;
            ok = s.SendHead();
        } else {
            ok = s.file->Write(bytes, std::size_t(size));
        }
        return ok ? size : AVERROR(s.file->Error() != 0 ? s.file->Error() : EIO);
    }

    // Whether `head` holds the stream header whole.
    static bool HeadComplete(const std::string& head)
    {
        const std::size_t strh = head.find("strh");
        return strh != std::string::npos && strh + 8 + 28 <= head.size();
    }

    // The header held so far, with the rate asked for, then whatever came
    // after it.
    bool SendHead()
    {
        headSent = true;
        if (!HeadComplete(head))
            headWhole = false;
        else if (HeaderRate(head) != std::pair<std::uint32_t, std::uint32_t>(1, std::uint32_t(rate)))
            headWhole = PutRateIntoHeaderBytes(head, rate);
        const bool ok = file->Write(head.data(), head.size());
        std::string().swap(head);
        return ok;
    }

    static constexpr std::size_t kHeadMax = 65536;
};

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() = default;

bool AviWriter::Fail(Stage s)
{
    m_failed = s;
    m_state.reset();
    return false;
}

bool AviWriter::Open(const std::string& path, int width, int height, int bits, int framesPerSecond,
                     const AviCompression& compression)
{
    // FFmpeg writes the file itself: past the file size limit the write
    // fails (EFBIG), the program goes on.
    const platform::WriteSignalsHeld held;
    m_failed = Stage::None;
    if (!ffmpeg::Load())
        return Fail(Stage::Open);
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.width = width, s.height = height, s.bits = bits == 8 ? 8 : 24;
    s.stride = DibStride(s.bits, width);
    const int rate = std::max(1, framesPerSecond);
    s.rate = rate;
    if (width <= 0 || height <= 0)
        return Fail(Stage::Open);
    s.file = std::make_unique<platform::AtomicFile>(path);
    if (!s.file->Ok())
        return Fail(Stage::Open);
    const std::string written = s.file->WritePath().string();
    std::error_code ec;
    s.streamed = !std::filesystem::is_regular_file(written, ec);
    if (avformat_alloc_output_context2(&s.format, nullptr, "avi", written.c_str()) < 0 || !s.format)
        return Fail(Stage::Open);
    if (s.streamed) {
        // FFmpeg's bytes go through the writer, which holds the target open.
        auto* buffer = static_cast<unsigned char*>(av_malloc(State::kHeadMax));
        s.format->pb = buffer ? avio_alloc_context(buffer, int(State::kHeadMax), 1, &s, nullptr, &State::Out, nullptr)
                              : nullptr;
        if (!s.format->pb) {
            av_freep(&buffer);
            return Fail(Stage::Open);
        }
        s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else if (avio_open(&s.format->pb, written.c_str(), AVIO_FLAG_WRITE) < 0) {
        return Fail(Stage::Open);
    }
    s.fileOpen = true;
    s.stream = avformat_new_stream(s.format, nullptr);
    if (!s.stream)
        return Fail(Stage::CreateStream);
    s.stream->time_base = AVRational{1, rate};
    s.stream->avg_frame_rate = AVRational{rate, 1};
    // The stream's name, kept in its "strn" chunk.
    av_dict_set(&s.stream->metadata, "title", "Video #1", 0);
    AVCodecParameters* par = s.stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->width = width;
    par->height = height;
    s.packet = av_packet_alloc();
    if (!s.packet)
        return Fail(Stage::MakeCompressed);

    if (compression.encoder.empty()) {
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0;  // BI_RGB
        par->format = s.bits == 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24;
        par->bits_per_coded_sample = s.bits;
        // The rows arrive bottom-up: the header keeps a positive height.
        av_opt_set_int(s.format->priv_data, "flipped_raw_rgb", 1, 0);
    } else {
        const AVCodec* codec = avcodec_find_encoder_by_name(compression.encoder.c_str());
        if (!codec || !codec->pix_fmts)
            return Fail(Stage::MakeCompressed);
        s.encoder = avcodec_alloc_context3(codec);
        if (!s.encoder)
            return Fail(Stage::MakeCompressed);
        s.encoder->width = width;
        s.encoder->height = height;
        s.encoder->time_base = AVRational{1, rate};
        s.encoder->framerate = AVRational{rate, 1};
        s.encoder->pix_fmt = codec->pix_fmts[0];
        s.encoder->gop_size = compression.keyFrameInterval > 0 ? compression.keyFrameInterval : 0;
        if (compression.dataRateKbps > 0)
            s.encoder->bit_rate = std::int64_t(compression.dataRateKbps) * 1000;
        if (compression.quality >= 0) {
            // 100 = best (q 2), 0 = worst (q 31).
            const int q = 31 - (std::clamp(compression.quality, 0, 100) * 29) / 100;
            s.encoder->flags |= AV_CODEC_FLAG_QSCALE;
            s.encoder->global_quality = FF_QP2LAMBDA * q;
        }
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
            s.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(s.encoder, codec, nullptr) < 0 ||
            avcodec_parameters_from_context(par, s.encoder) < 0)
            return Fail(Stage::MakeCompressed);
        s.frame = av_frame_alloc();
        if (!s.frame)
            return Fail(Stage::MakeCompressed);
        s.frame->format = s.encoder->pix_fmt;
        s.frame->width = width;
        s.frame->height = height;
        if (av_frame_get_buffer(s.frame, 0) < 0)
            return Fail(Stage::MakeCompressed);
        s.scale = sws_getContext(width, height, s.bits == 8 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24, width,
                                 height, s.encoder->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        if (!s.scale)
            return Fail(Stage::MakeCompressed);
    }
    if (avformat_write_header(s.format, nullptr) < 0)
        return Fail(Stage::SetFormat);
    s.headerWritten = true;
    s.ownTimeBase = av_cmp_q(s.stream->time_base, AVRational{1, rate}) != 0;
    return true;
}

bool AviWriter::WriteFrame(const std::uint8_t* dib)
{
    const platform::WriteSignalsHeld held;
    if (!m_state)
        return false;
    State& s = *m_state;
    if (!s.encoder) {
        const int size = int(s.stride * std::size_t(s.height));
        if (av_new_packet(s.packet, size) < 0)
            return Fail(Stage::Write);
        std::memcpy(s.packet->data, dib, std::size_t(size));
        if (s.bits == 8 && s.index == 0) {
            // The grey palette travels with the first frame into the header.
            std::uint8_t* pal = av_packet_new_side_data(s.packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
            if (!pal)
                return Fail(Stage::Write);
            for (int i = 0; i < 256; ++i) {
                const std::uint32_t argb = 0xff000000u | (std::uint32_t(i) << 16) | (std::uint32_t(i) << 8) | std::uint32_t(i);
                std::memcpy(pal + 4 * i, &argb, 4);
            }
        }
        s.packet->stream_index = s.stream->index;
        s.packet->pts = s.packet->dts = s.index++;
        s.packet->duration = 1;
        s.packet->flags |= AV_PKT_FLAG_KEY;
        const int rc = av_interleaved_write_frame(s.format, s.packet);
        av_packet_unref(s.packet);
        return rc >= 0 || Fail(Stage::Write);
    }
    // Bottom-up rows: start at the last row and walk upward.
    const std::uint8_t* src[1] = {dib + s.stride * std::size_t(s.height - 1)};
    const int srcStride[1] = {-int(s.stride)};
    if (av_frame_make_writable(s.frame) < 0)
        return Fail(Stage::Write);
    sws_scale(s.scale, src, srcStride, 0, s.height, s.frame->data, s.frame->linesize);
    s.frame->pts = s.index++;
    if (avcodec_send_frame(s.encoder, s.frame) < 0)
        return Fail(Stage::Write);
    while (avcodec_receive_packet(s.encoder, s.packet) == 0) {
        av_packet_rescale_ts(s.packet, s.PacketTimeBase(), s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        if (av_interleaved_write_frame(s.format, s.packet) < 0)
            return Fail(Stage::Write);
    }
    return true;
}

bool AviWriter::Close()
{
    const platform::WriteSignalsHeld held;
    if (!m_state)
        return false;
    State& s = *m_state;
    bool ok = true;
    if (s.encoder) {
        avcodec_send_frame(s.encoder, nullptr);
        while (avcodec_receive_packet(s.encoder, s.packet) == 0) {
            av_packet_rescale_ts(s.packet, s.PacketTimeBase(), s.stream->time_base);
            s.packet->stream_index = s.stream->index;
            ok = av_interleaved_write_frame(s.format, s.packet) >= 0 && ok;
        }
    }
    ok = av_write_trailer(s.format) >= 0 && ok;
    ok = s.CloseOutput(true) && ok;
    if (s.streamed)
        ok = ok && s.headWhole;
    else if (ok && s.ownTimeBase)
        ok = PutRateIntoHeader(s.file->WritePath().string(), s.rate);
    ok = ok && s.file->Commit();
    m_state.reset();
    return ok || Fail(Stage::Write);
}

}  // namespace exporting
