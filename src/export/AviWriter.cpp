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
#include <string>

namespace exporting {

namespace {

// Encoders offered beside uncompressed frames, when this build has them.
constexpr const char* kOfferedEncoders[] = {"mjpeg", "mpeg4", "ffv1", "huffyuv"};

// FFmpeg's AVI muxer writes a video stream of more than 1000 frames per
// second as 600 per second. After the trailer the rate goes into the header
// as asked: the main header's microseconds per frame and the first stream
// header's scale (1) and rate. The frames and the index stay as written.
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
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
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
    if (avformat_alloc_output_context2(&s.format, nullptr, "avi", written.c_str()) < 0 || !s.format)
        return Fail(Stage::Open);
    if (avio_open(&s.format->pb, written.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(Stage::Open);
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
    ok = avio_closep(&s.format->pb) >= 0 && ok;
    s.fileOpen = false;
    if (ok && s.ownTimeBase)
        ok = PutRateIntoHeader(s.file->WritePath().string(), s.rate);
    ok = ok && s.file->Commit();
    m_state.reset();
    return ok || Fail(Stage::Write);
}

}  // namespace exporting
