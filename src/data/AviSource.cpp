/*
 * Loads a movie as a series of 16-bit difference images. ReadAviMovie drives it: AviSource::Open
 * picks the video stream, from the file's own RIFF headers if it has them, and prepares the FFmpeg
 * decoder; GetFrame then delivers single frames as packed bitmaps, which CopyAviFrame turns into
 * values. The first frame copied becomes the background that later ones are subtracted from, so it
 * has to be copied first. The decoder runs forward, and going back means a rewind and decoding
 * again from the start. An information file beside the movie can replace the stream's sampling
 * time.
 */
#include "data/AviSource.h"

#include "data/FfmpegLibraries.h"

#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace avisource {

namespace {

// Size of a BITMAPINFOHEADER, which ToDib writes and ParseDib reads; the colour table follows it
// directly.
constexpr std::size_t kDibHeaderSize = 40;
// The header list of an AVI file is small; a larger one is not read.
constexpr std::uint32_t kMaxHeaderList = 16u << 20;

// Put together byte by byte, so neither alignment nor the machine's byte order matters: 10 02 00
// 00 (hex) gives 0x210 = 528.
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Compares exactly four bytes without looking for a terminator; the caller must have four bytes to
// read.
bool Is(const std::uint8_t* p, const char* fourcc)
{
    return std::memcmp(p, fourcc, 4) == 0;
}

// How long FFmpeg may take for one step that reads the file (opening the
// movie with its stream information, reading one packet, seeking): a step
// of a local movie of any size takes a small fraction of it.
constexpr std::chrono::seconds kReadBudget{2};

// Whether the file begins as a RIFF AVI file.
bool BeginsAsAvi(const std::filesystem::path& path)
{
    const auto head = RawFile::ReadHead(path, 12);
    // The size is compared because a file shorter than 12 bytes has no form type at offset 8.
    return head && head->size() == 12 && Is(head->data(), "RIFF") && Is(head->data() + 8, "AVI ");
}

// Walks the chunks of a LIST body and collects the stream headers of its
// "strl" lists.
void CollectStreamHeaders(std::span<const std::uint8_t> body, std::vector<AviStreamHeader>& out)
{
    std::size_t pos = 0;
    while (pos + 8 <= body.size()) {
        const std::uint8_t* c = body.data() + pos;
        const std::uint32_t size = Le32(c + 4);
        // Compared with what is left rather than by adding to pos, so a huge size cannot wrap
        // around; the loop condition keeps the subtraction from going below zero.
        if (size > body.size() - pos - 8)
            break;  // a chunk that runs past its list ends the walk
        std::span<const std::uint8_t> data = body.subspan(pos + 8, size);
        // The data of a LIST begins with its four-byte type, so the chunks inside it start at
        // offset 4.
        if (Is(c, "LIST") && size >= 4 && Is(data.data(), "strl")) {
            // The first "strh" of the list is the stream's header.
            std::size_t p = 4;
            AviStreamHeader h;
            // A "strl" list without a usable "strh" still gets an entry, with this placeholder
            // type. The position in `out` serves as the stream number later, and a dropped entry
            // would shift the streams after it.
            h.type = "????";
            while (p + 8 <= data.size()) {
                const std::uint32_t sz = Le32(data.data() + p + 4);
                if (sz > data.size() - p - 8)
                    break;
                // 36 bytes reach just past the last field read, the length at offset 32.
                if (Is(data.data() + p, "strh") && sz >= 36) {
                    std::span<const std::uint8_t> s = data.subspan(p + 8, sz);
                    h.type.assign(reinterpret_cast<const char*>(s.data()), 4);
                    h.priority = rec::Get<std::uint16_t>(s, 12);
                    h.scale = rec::Get<std::uint32_t>(s, 20);
                    h.rate = rec::Get<std::uint32_t>(s, 24);
                    h.start = rec::Get<std::uint32_t>(s, 28);
                    h.length = rec::Get<std::uint32_t>(s, 32);
                    break;
                }
                // RIFF pads a chunk of odd size with one byte that the size does not count: a size
                // of 57 advances by 8 + 57 + 1 = 66.
                p += 8 + sz + (sz & 1);
            }
            out.push_back(h);
        }
        pos += 8 + std::size_t(size) + (size & 1);
    }
}

}  // namespace

// Returns an empty list for whatever cannot be read as an AVI with a header list; Open tells the
// cases apart with BeginsAsAvi.
std::vector<AviStreamHeader> ReadAviStreamHeaders(const std::filesystem::path& path)
{
    std::vector<AviStreamHeader> out;
    if (!RawFile::IsRegularFile(path))
        return out;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return out;
    std::uint8_t riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || !Is(riff, "RIFF") || !Is(riff + 8, "AVI "))
        return out;
    // Top-level chunks up to the header list (it normally comes first).
    for (int guard = 0; guard < 64; ++guard) {
        // The loop around this allows 64 top-level chunks, which bounds the search in a file made
        // of many tiny ones.
        std::uint8_t ck[12];
        if (!in.read(reinterpret_cast<char*>(ck), 8))
            return out;
        const std::uint32_t size = Le32(ck + 4);
        if (Is(ck, "LIST")) {
            if (!in.read(reinterpret_cast<char*>(ck + 8), 4))
                return out;
            if (Is(ck + 8, "hdrl")) {
                // The size includes the four bytes of the list type already read; below 4, the
                // subtraction for the body would wrap around.
                if (size < 4 || size > kMaxHeaderList)
                    return out;
                std::vector<std::uint8_t> body(size - 4);
                if (!in.read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size())))
                    return out;
                CollectStreamHeaders(body, out);
                return out;
            }
            // The list type has been read, so four bytes fewer are left to skip: a list of size
            // 100 is passed with a seek of 96.
            in.seekg(std::streamoff(size) - 4 + (size & 1), std::ios::cur);
        } else {
            in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
        }
        if (!in)
            return out;
    }
    return out;
}

// Returns the index of the "vids" stream with the smallest priority number, or -1 if there is
// none. The strict comparison lets the first of equals win: priorities 2, 1, 1 give index 1.
int ChooseVideoStream(const std::vector<AviStreamHeader>& headers)
{
    int best = -1;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (headers[i].type != "vids")
            continue;
        if (best < 0 || headers[i].priority < headers[std::size_t(best)].priority)
            best = int(i);
    }
    return best;
}

// Milliseconds per frame, cut to whole ones: scale 1001 and rate 30000 give 33. Below one
// millisecond the fraction is kept, so scale 1 and rate 2000 give 0.5 instead of 0. A rate of 0
// gives 1.0.
double AviSamplingTime(std::uint32_t scale, std::uint32_t rate)
{
    if (rate == 0)
        return 1.0;
    // Multiplied in 64 bits, since a 32-bit scale times 1000 can overflow.
    const std::uint64_t ms = std::uint64_t(scale) * 1000u / rate;
    if (ms == 0 && scale != 0)
        return double(scale) * 1000.0 / double(rate);
    return double(ms);
}

std::filesystem::path AviInformationPath(const std::filesystem::path& aviPath)
{
    const std::string name = aviPath.filename().string();
    // The name is cut at its first dot, not at its last: "run.01.avi" leads to "run.axt".
    const std::size_t dot = name.find('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return aviPath.parent_path() / (stem + ".axt");
}

// Owns the FFmpeg objects and the decoding position. An opening that fails half way leaves later
// pointers null, which the destructor copes with.
struct AviSource::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    std::int64_t produced = 0;  // frames decoded since the start
    // Set once the file gives no more packets; from then on the decoder only hands out the frames
    // it still holds.
    bool flushing = false;
    // Kept between frames so that its memory is reused.
    std::vector<std::uint8_t> converted;
    // The time after which FFmpeg gives up the step that reads the file.
    std::chrono::steady_clock::time_point deadline;

    // FFmpeg calls this during its blocking operations and aborts them when it returns nonzero. It
    // is static because the callback is a C function pointer that carries the object separately.
    static int PastDeadline(void* self)
    {
        return std::chrono::steady_clock::now() > static_cast<Impl*>(self)->deadline ? 1 : 0;
    }
    // Gives the next step its budget.
    void Arm() { deadline = std::chrono::steady_clock::now() + kReadBudget; }

    ~Impl()
    {
        // These calls accept null, so the destructor also serves a movie that was opened only in
        // part.
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }

    // Decodes the next frame of the stream into `frame`.
    bool DecodeNext()
    {
        for (;;) {
            // The decoder is asked for a frame before it is fed: one packet may yield several
            // frames or none, and EAGAIN says that it needs more input.
            const int r = avcodec_receive_frame(dec, frame);
            if (r == 0) {
                ++produced;
                return true;
            }
            if (r != AVERROR(EAGAIN))
                return false;  // end of the stream or a decoding error
            if (flushing)
                return false;
            Arm();
            const int rd = av_read_frame(fmt, packet);
            if (rd < 0) {
                // The end of the file and a read error, a spent time budget included, are treated
                // alike: the null packet tells the decoder to give out its delayed frames, which
                // the next rounds collect.
                flushing = true;
                if (avcodec_send_packet(dec, nullptr) < 0)
                    return false;
                continue;
            }
            // Packets of other streams, such as sound, are released unread.
            if (packet->stream_index != stream) {
                av_packet_unref(packet);
                continue;
            }
            const int s = avcodec_send_packet(dec, packet);
            // The decoder takes its own reference to the data, so the packet can be released
            // before the result is looked at.
            av_packet_unref(packet);
            if (s < 0 && s != AVERROR(EAGAIN))
                return false;
        }
    }

    bool Rewind()
    {
        Arm();
        // If the chosen stream cannot be sought, the file as a whole is tried, with 0 as the
        // latest position allowed.
        if (av_seek_frame(fmt, stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, 0) < 0)
            return false;
        // Drops frames of the old position and makes a decoder that was already drained accept
        // packets again.
        avcodec_flush_buffers(dec);
        produced = 0;
        flushing = false;
        return true;
    }

    // The decoded `frame` as a packed bottom-up bitmap.
    bool ToDib(std::vector<std::uint8_t>& dib)
    {
        const int w = frame->width;
        const int h = frame->height;
        if (w <= 0 || h <= 0)
            return false;
        const auto pf = AVPixelFormat(frame->format);
        // Formats of one byte per pixel keep their bytes and get a colour table; other formats are
        // converted to 24-bit BGR.
        const bool indexed = pf == AV_PIX_FMT_PAL8 || pf == AV_PIX_FMT_GRAY8;
        const int bitCount = indexed ? 8 : 24;
        // Bitmap rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits,
        // and (120 + 31) / 32 * 4 gives 16 bytes.
        const std::size_t rowBytes = (std::size_t(w) * bitCount + 31) / 32 * 4;
        const std::size_t table = indexed ? 1024 : 0;
        // Filling with zeros also sets the row padding and the header fields not written below.
        dib.assign(kDibHeaderSize + table + rowBytes * std::size_t(h), 0);
        std::span<std::uint8_t> hdr(dib.data(), kDibHeaderSize);
        rec::Put<std::uint32_t>(hdr, 0, kDibHeaderSize);
        rec::Put<std::int32_t>(hdr, 4, w);
        // A positive height declares the rows to be stored bottom-up, matching the copy loops
        // below.
        rec::Put<std::int32_t>(hdr, 8, h);
        rec::Put<std::uint16_t>(hdr, 12, 1);
        rec::Put<std::uint16_t>(hdr, 14, std::uint16_t(bitCount));
        rec::Put<std::uint32_t>(hdr, 16, 0);
        rec::Put<std::uint32_t>(hdr, 20, std::uint32_t(rowBytes * std::size_t(h)));
        // ParseDib derives the table size from this count: 256 entries make the 1024 bytes
        // reserved above.
        rec::Put<std::uint32_t>(hdr, 32, indexed ? 256u : 0u);
        std::uint8_t* pixels = dib.data() + kDibHeaderSize + table;

        if (indexed) {
            std::uint8_t* pal = dib.data() + kDibHeaderSize;
            for (int i = 0; i < 256; ++i) {
                std::uint32_t argb = 0;
                // FFmpeg keeps a PAL8 palette in the second data plane as 32-bit ARGB values in
                // the machine's byte order. Grey pixels get a ramp in which entry i has i in each
                // colour.
                if (pf == AV_PIX_FMT_PAL8 && frame->data[1])
                    std::memcpy(&argb, frame->data[1] + 4 * i, 4);
                else
                    argb = std::uint32_t(i) * 0x010101u;
                pal[4 * i + 0] = std::uint8_t(argb);        // blue
                pal[4 * i + 1] = std::uint8_t(argb >> 8);   // green
                pal[4 * i + 2] = std::uint8_t(argb >> 16);  // red
                pal[4 * i + 3] = 0;
            }
            // The source step is signed and may differ from the width, as FFmpeg pads its lines
            // and may store them upside down.
            for (int y = 0; y < h; ++y)
                std::memcpy(pixels + std::size_t(h - 1 - y) * rowBytes,
                            frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0],
                            std::size_t(w));
            return true;
        }

        // Returns the same context while size and format stay unchanged and builds a new one
        // otherwise, so it can be called for each frame.
        sws = sws_getCachedContext(sws, w, h, pf, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
        if (!sws)
            return false;
        const std::size_t tight = std::size_t(w) * 3;
        // swscale gets rows rounded up to 64 bytes, plus 64 spare bytes at the end, to leave room
        // for vector code: a width of 100 needs 300 bytes and gets 320. The bitmap's own row
        // length differs, hence the separate buffer.
        const std::size_t stride = (tight + 63) / 64 * 64;
        converted.resize(stride * std::size_t(h) + 64);
        std::uint8_t* dst[4] = {converted.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(stride), 0, 0, 0};
        if (sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride) != h)
            return false;
        // Copies just the pixel bytes of each row, leaving the wider spacing behind, and turns the
        // image bottom-up.
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels + std::size_t(h - 1 - y) * rowBytes,
                        converted.data() + std::size_t(y) * stride, tight);
        return true;
    }
};

AviSource::AviSource() : d(std::make_unique<Impl>()) {}

AviSource::~AviSource() = default;

std::unique_ptr<AviSource> AviSource::Open(const std::filesystem::path& path, Status* status)
{
    // `status` may be null when the caller does not want the reason.
    auto set = [&](Status s) {
        if (status)
            *status = s;
    };
    // The FFmpeg libraries have to be loaded before the first call into them.
    if (!ffmpeg::Load()) {
        set(Status::OpenError);
        return nullptr;
    }
    // FFmpeg opens the path itself: anything but a regular file (a FIFO
    // would block here) is refused first.
    if (!RawFile::IsRegularFile(path)) {
        set(Status::OpenError);
        return nullptr;
    }
    // The AVI header decides the stream and its timing; a movie that FFmpeg
    // reads from another container takes its first video stream. A file that
    // begins as an AVI but whose header list gives no stream header holds no
    // movie: it is refused before the demuxer walks whatever follows the
    // header (a header cut short and padded with gigabytes of zeros kept it
    // busy for minutes).
    const std::vector<AviStreamHeader> headers = ReadAviStreamHeaders(path);
    if (headers.empty() && BeginsAsAvi(path)) {
        set(Status::OpenError);
        return nullptr;
    }
    std::unique_ptr<AviSource> src(new AviSource());
    Impl& d = *src->d;
    // Each step that reads the file has a time budget: a file that the
    // demuxer can only scan through (gigabytes of zeros after a whole header,
    // where the movie data or the index should be) is given up at its end.
    d.fmt = avformat_alloc_context();
    if (!d.fmt) {
        set(Status::OpenError);
        return nullptr;
    }
    // One budget covers both the opening and the reading of the stream information.
    d.Arm();
    // Installed before the opening, so that this step can be interrupted too.
    d.fmt->interrupt_callback = AVIOInterruptCB{&Impl::PastDeadline, &d};
    // On failure avformat_open_input frees the context and sets the pointer to null, so the
    // destructor does not free it again.
    if (avformat_open_input(&d.fmt, path.c_str(), nullptr, nullptr) < 0) {
        set(Status::OpenError);
        return nullptr;
    }
    if (avformat_find_stream_info(d.fmt, nullptr) < 0) {
        set(Status::InfoError);
        return nullptr;
    }
    // An opening that ran out of its budget was cut short somewhere inside
    // FFmpeg (which may carry on without the index it was scanning for): the
    // movie is not read from such a half-read header.
    if (Impl::PastDeadline(&d)) {
        set(Status::OpenError);
        return nullptr;
    }

    int index = -1;
    if (!headers.empty()) {
        index = ChooseVideoStream(headers);
        if (index < 0) {
            set(Status::NotVideo);
            return nullptr;
        }
        // The index comes from the file's own headers but is used as FFmpeg's stream number, so it
        // must exist there and be a video stream as well.
        if (unsigned(index) >= d.fmt->nb_streams ||
            d.fmt->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            set(Status::StreamOpenError);
            return nullptr;
        }
        src->m_header = headers[std::size_t(index)];
        // A header that states no length gets the container's frame count, if that is known.
        if (src->m_header.length == 0 && d.fmt->streams[index]->nb_frames > 0)
            src->m_header.length = std::uint32_t(d.fmt->streams[index]->nb_frames);
    } else {
        for (unsigned i = 0; i < d.fmt->nb_streams; ++i) {
            if (d.fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                index = int(i);
                break;
            }
        }
        if (index < 0) {
            set(Status::NotVideo);
            return nullptr;
        }
        const AVStream* st = d.fmt->streams[index];
        // The average rate is preferred; if neither rate is usable, one frame per second is
        // assumed, which keeps the inversions below defined.
        AVRational fr = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (fr.num <= 0 || fr.den <= 0)
            fr = AVRational{1, 1};
        AviStreamHeader h;
        h.type = "vids";
        // Scale over rate is the time of one frame, the inverse of the frame rate: 30000/1001
        // frames per second gives scale 1001 and rate 30000.
        h.scale = std::uint32_t(fr.den);
        h.rate = std::uint32_t(fr.num);
        std::int64_t n = st->nb_frames;
        // Without a stated frame count it is estimated from the stream's duration, then from that
        // of the whole file: 10 seconds at 25 frames per second make 250.
        if (n <= 0 && st->duration > 0)
            n = av_rescale_q(st->duration, st->time_base, av_inv_q(fr));
        if (n <= 0 && d.fmt->duration > 0)
            n = av_rescale_q(d.fmt->duration, AV_TIME_BASE_Q, av_inv_q(fr));
        // An unknown count ends as 0, which ReadAviMovie reports as an error.
        h.length = std::uint32_t(std::clamp<std::int64_t>(n, 0, UINT32_MAX));
        src->m_header = h;
    }
    src->m_stream = index;
    d.stream = index;

    const AVCodecParameters* par = d.fmt->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    d.dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    // The stream's parameters have to be in the context before the decoder is opened, since they
    // carry the picture size and the codec's setup data.
    if (!d.dec || !d.packet || !d.frame || avcodec_parameters_to_context(d.dec, par) < 0 ||
        avcodec_open2(d.dec, codec, nullptr) < 0) {
        set(Status::FrameOpenError);
        return nullptr;
    }
    set(Status::Ok);
    return src;
}

// Going forward decodes just the frames between. After frame 7, `produced` is 8: asking for 9
// decodes two more, asking for 7 again converts the kept frame, asking for 3 rewinds and decodes
// from the start.
AviSource::Status AviSource::GetFrame(std::uint32_t number, std::vector<std::uint8_t>& dib)
{
    // The frame last decoded is number produced - 1.
    if (std::int64_t(number) < d->produced - 1 ||
        (std::int64_t(number) == d->produced - 1 && d->frame->width == 0)) {
        // Reached also for the last frame's own number when a failed decoding has since emptied
        // `frame`, so that there is nothing left to convert.
        if (!d->Rewind())
            return Status::FrameError;
    }
    while (d->produced <= std::int64_t(number)) {
        if (!d->DecodeNext())
            return Status::FrameError;
    }
    return d->ToDib(dib) ? Status::Ok : Status::BitmapError;
}

// Reads the header only. Whether the sizes make sense and whether table and pixels are really
// there is for the caller to check, as CopyAviFrame does.
bool ParseDib(std::span<const std::uint8_t> dib, DibInfo& info)
{
    if (dib.size() < kDibHeaderSize)
        return false;
    info.width = rec::Get<std::int32_t>(dib, 4);
    info.height = rec::Get<std::int32_t>(dib, 8);
    info.bitCount = rec::Get<std::uint16_t>(dib, 14);
    info.compression = rec::Get<std::uint32_t>(dib, 16);
    info.colorsUsed = rec::Get<std::uint32_t>(dib, 32);
    if (info.colorsUsed != 0) {
        // Each table entry takes four bytes.
        info.colorTableBytes = std::size_t(info.colorsUsed) * 4;
    } else {
        // A colour count of 0 stands for the full table of the depth: 2, 16 or 256 entries.
        switch (info.bitCount) {
            case 1:
                info.colorTableBytes = 8;
                break;
            case 4:
                info.colorTableBytes = 64;
                break;
            case 8:
                info.colorTableBytes = 1024;
                break;
            case 16:
            case 32:
                // With a compression set, 16 and 32 bits are taken to have three four-byte colour
                // masks in place of a table.
                info.colorTableBytes = info.compression != 0 ? 12 : 0;
                break;
            default:
                info.colorTableBytes = 0;
                break;
        }
    }
    return true;
}

// Index 0 stores the picture as the background and clears its frame; a later index stores the
// difference. A pixel of 100 in the first picture gives a background of 6400, and 110 in a later
// one gives 7040 - 6400 = 640. The largest value, 255 * 64 = 16320, fits 16 bits, and so do the
// differences.
bool CopyAviFrame(std::span<const std::uint8_t> dib, int index, int width, int height,
                  std::int16_t* background, std::int16_t* frame)
{
    DibInfo info;
    // A negative height means rows stored top-down and is accepted when its amount matches.
    if (!ParseDib(dib, info) || info.bitCount < 8 || info.width != width || width <= 0 ||
        height <= 0 || (info.height != height && info.height != -height))
        return false;
    // Only the first byte of each pixel is used below: blue in a 24-bit bitmap, the table index in
    // an 8-bit one.
    const std::size_t bytesPerPixel = std::size_t(info.bitCount) / 8;
    const std::size_t rowBytes = (std::size_t(width) * info.bitCount + 31) / 32 * 4;
    const std::size_t offset = kDibHeaderSize + info.colorTableBytes;
    // The table size is tested alone first because the sum in `offset` could wrap around for a
    // huge colour count. Dividing the remaining bytes avoids the same risk in rowBytes * height;
    // rowBytes is not 0, as width and depth were checked.
    if (info.colorTableBytes > dib.size() || offset > dib.size() ||
        (dib.size() - offset) / rowBytes < std::size_t(height))
        return false;
    const std::uint8_t* pixels = dib.data() + offset;
    const bool bottomUp = info.height > 0;
    const std::size_t w = std::size_t(width);
    for (int y = 0; y < height; ++y) {
        // The first row of a bottom-up bitmap is the image's last row.
        const std::uint8_t* row = pixels + std::size_t(bottomUp ? height - 1 - y : y) * rowBytes;
        std::int16_t* f = frame + std::size_t(y) * w;
        std::int16_t* b = background + std::size_t(y) * w;
        if (index == 0) {
            for (std::size_t x = 0; x < w; ++x) {
                b[x] = std::int16_t(row[x * bytesPerPixel] * 64);
                f[x] = 0;
            }
        } else {
            for (std::size_t x = 0; x < w; ++x)
                f[x] = std::int16_t(row[x * bytesPerPixel] * 64 - b[x]);
        }
    }
    return true;
}

}  // namespace avisource

namespace avisource {

std::optional<double> FindSamplingTime(const std::vector<std::string>& lines)
{
    static const std::string kKey = "Sampling Time:";
    for (const std::string& line : lines) {
        const std::size_t at = line.find(kKey);
        if (at == std::string::npos)
            continue;
        // A line that has the key but no readable number is passed over, and the search goes on
        // with the next line.
        if (auto v = text::ParseDoubleC(std::string_view(line).substr(at + kKey.size())))
            return v;
    }
    return std::nullopt;
}

// Returns 1 on success and 0 otherwise; `result` is filled only on success. The target may already
// hold frames when a later step fails.
int ReadAviMovie(const std::filesystem::path& path, AviMovieTarget& target, AviMovieResult* result)
{
    const std::string where = path.string();
    auto fail = [&](AviSource::Status s) {
        // The text for FrameError; the other failures replace it in the switch.
        const char* text = "Error[RM 0370]: AVI File can not get frame! ";
        switch (s) {
            case AviSource::Status::OpenError:
                text = "Error[RM 0370]: AVI File Open Error! ";
                break;
            case AviSource::Status::InfoError:
                text = "Error[RM 0370]: AVI File cannot get AVI Info! ";
                break;
            case AviSource::Status::StreamOpenError:
                text = "Error[RM 0370]: AVI File cannot open stream! ";
                break;
            case AviSource::Status::NotVideo:
                text = "Error[RM 0370]: AVI File is not VIDEO type! ";
                break;
            case AviSource::Status::FrameOpenError:
                text = "Error[RM 0370]: AVI File can not stream open! ";
                break;
            case AviSource::Status::BitmapError:
                text = "Error[RM 0370]: AVI File can not get BITMAP data! ";
                break;
            case AviSource::Status::Ok:
            case AviSource::Status::FrameError:
                break;
        }
        msg::Report(text + where);
        return 0;
    };

    AviSource::Status status = AviSource::Status::Ok;
    std::unique_ptr<AviSource> movie = AviSource::Open(path, &status);
    if (!movie)
        return fail(status);

    const std::uint32_t length = movie->Length();
    const double streamTime = AviSamplingTime(movie->Scale(), movie->Rate());
    std::vector<std::uint8_t> dib;
    if (length == 0)
        return fail(AviSource::Status::FrameError);
    // Frame 0 is decoded ahead of the selection because the picture size is needed to allocate the
    // target.
    if ((status = movie->GetFrame(0, dib)) != AviSource::Status::Ok)
        return fail(status);
    DibInfo info;
    if (!ParseDib(dib, info) || info.width <= 0 || info.height == 0)
        return fail(AviSource::Status::BitmapError);
    const int width = info.width;
    const int height = info.height < 0 ? -info.height : info.height;
    if (width > 32767 || height > 32767)  // sizes of a measurement are 16-bit
        return fail(AviSource::Status::BitmapError);

    // The frame count is handled as an int from here on, so the unsigned length is capped.
    const int frames = int(std::min<std::uint32_t>(length, 0x7fffffff));
    FrameRangeSelection sel;
    if (!SelectAndAllocateFrames(
            frames, frames, where, float(streamTime),
            [&](int count) { return target.AllocateFrames(width, height, count); }, sel))
        return 0;

    std::int16_t* background = target.Background();
    for (int j = 0; j < sel.count; ++j) {
        // With start 10 and step 5, j = 2 reads movie frame 20. A start of 0 converts the frame
        // decoded above again without a rewind.
        const std::uint32_t number = std::uint32_t(sel.start) + std::uint32_t(j * sel.step);
        if ((status = movie->GetFrame(number, dib)) != AviSource::Status::Ok)
            return fail(status);
        // Gets j, not the movie's frame number, so the first selected frame becomes the background
        // wherever the selection starts. A frame of another size ends the import.
        if (!CopyAviFrame(dib, j, width, height, background, target.Frame(j)))
            return fail(AviSource::Status::BitmapError);
    }
    // Closes the movie and frees the decoder before the information file is handled.
    movie.reset();

    float samplingTime = float(streamTime);
    const std::filesystem::path axt = AviInformationPath(path);
    std::error_code ec;
    if (std::filesystem::exists(axt, ec)) {
        OpenedFiles::Note(axt.string());
        // A directory of that name counts as a file that cannot be read.
        const auto lines =
            std::filesystem::is_directory(axt, ec) ? std::nullopt : text::ReadHeaderLines(axt);
        if (!lines) {
            msg::Report("Error[RM 0326]:AVI Information File can not open!" + axt.string());
            // An information file that is there but unreadable fails the import, although the
            // frames are already copied; one that merely lacks a usable time is reported, and the
            // stream's time stays.
            return 0;
        }
        if (auto t = FindSamplingTime(*lines))
            samplingTime = float(*t);
        else
            msg::Report("Error[RM 0326]: can not get sampling time!" + axt.string());
    }
    if (result) {
        result->width = width;
        result->height = height;
        result->length = length;
        // The time between the frames kept, not between those of the movie: 33 ms with a step of 5
        // gives 165 ms. `length`, in contrast, is that of the whole movie.
        result->samplingTime = samplingTime * float(sel.step);
        result->selection = sel;
    }
    return 1;
}

}  // namespace avisource
