/*
 * Stands in for FFmpeg's shared libraries at link time and passes each call on to the real ones,
 * opened with dlopen on first need. A caller asks Load() first; that runs the one-time loading in
 * Loaded() and turns a failure into an ordinary false. After that, a call to an FFmpeg function
 * lands in a forwarder below, which looks up its address through Symbol() once and then jumps
 * straight to it. The library handles and the first error are shared by all forwarders and do not
 * change once set. A forwarder reached after a failed load ends the program.
 */
#include "data/FfmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// The libraries' names with their ABI versions, from the build's FFmpeg
// (CMake passes them; see src/data/CMakeLists.txt).
#ifndef QV_FFMPEG_AVUTIL
#error "QV_FFMPEG_AVUTIL and its siblings name FFmpeg's shared libraries"
#endif

namespace ffmpeg {
namespace {

// The handles are never passed to dlclose, because the forwarders keep raw function addresses for
// the rest of the process. If one library fails, its handle is null while the others may well be
// open, so error, not a single handle, tells whether the set is usable.
struct Libraries {
    void* util = nullptr;
    void* codec = nullptr;
    void* format = nullptr;
    void* scale = nullptr;
    std::string error;  // the first loader message, empty when all four loaded
};

const Libraries& Loaded()
{
    // A function-local static is initialised once even when several threads arrive together: the
    // others wait until the lambda returns. A failure is kept just like a success, so installing a
    // missing library takes effect after a restart of the program, not at the next call.
    static const Libraries libs = [] {
        Libraries l;
        auto open = [&l](const char* name) {
            // RTLD_GLOBAL: each library finds its siblings' symbols by name.
            void* h = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
            // The first message is kept and later ones do not replace it, since a library that
            // fails early can make those depending on it fail too. dlerror() describes the latest
            // failure, so it is read before the next dlopen.
            if (!h && l.error.empty()) {
                const char* e = dlerror();
                // dlerror() may return null; the library's name then serves as the message. Either
                // way error is non-empty as soon as one handle is null, which Load() relies on.
                l.error = e ? e : name;
            }
            return h;
        };
        // Dependencies come first: the other three need libavutil, and libavformat also needs
        // libavcodec. After a failure the remaining libraries are still tried, but the set counts
        // as failed.
        l.util = open(QV_FFMPEG_AVUTIL);
        l.codec = open(QV_FFMPEG_AVCODEC);
        l.format = open(QV_FFMPEG_AVFORMAT);
        l.scale = open(QV_FFMPEG_SWSCALE);
        // Printed inside the initialiser, so repeated Load() calls do not repeat the message.
        if (!l.error.empty())
            std::fprintf(stderr, "FFmpeg's libraries could not be loaded: %s\n", l.error.c_str());
        return l;
    }();
    return libs;
}

// A function of a loaded library. Reached only after Load() said yes, so a
// missing symbol means a library of another ABI: nothing sound can go on.
void* Symbol(void* library, const char* name)
{
    // A null handle must not reach dlsym: on glibc it equals RTLD_DEFAULT, which searches the
    // whole program and could find the forwarder of the same name, which would then call itself
    // without end.
    void* p = library ? dlsym(library, name) : nullptr;
    // There are two ways to get here. If loading failed, the stored loader message explains it; if
    // the library is open but lacks the name, dlerror() holds the reason from the dlsym call just
    // made.
    if (!p) {
        std::fprintf(stderr, "FFmpeg function %s is not available: %s\n", name,
                     Loaded().error.empty() ? dlerror() : Loaded().error.c_str());
        // A forwarder has just FFmpeg's own return type, often void or a pointer, and so no way to
        // report a loader failure to its caller.
        std::abort();
    }
    return p;
}

}  // namespace

bool Load(std::string* why)
{
    const Libraries& l = Loaded();
    // On success why is left untouched, so a caller should look at the result and not at the
    // string.
    if (l.error.empty())
        return true;
    if (why)
        *why = l.error;
    return false;
}

}  // namespace ffmpeg

// Each function with the header's signature (the compiler rejects a
// definition that differs from its declaration), forwarding to the library.
#define QV_FFMPEG_FORWARD(lib, ret, name, params, args)                                      \
    extern "C" ret name params                                                               \
    {                                                                                        \
        static const auto fn =                                                               \
            reinterpret_cast<decltype(&name)>(ffmpeg::Symbol(ffmpeg::Loaded().lib, #name)); \
        return fn args;                                                                      \
    }

// The first argument names a member of ffmpeg::Libraries and must be the library that exports the
// function. For this line the macro defines av_frame_alloc(), whose static fn is set on the first
// call to Symbol(Loaded().util, "av_frame_alloc"), cast to the type the header declares; later
// calls reuse fn. The last argument repeats the parameter names in their order, because the
// compiler cannot notice two swapped arguments of the same type. An FFmpeg function newly used
// elsewhere needs its own line here.
QV_FFMPEG_FORWARD(util, AVFrame *, av_frame_alloc, (void), ())
QV_FFMPEG_FORWARD(util, void *, av_malloc, (size_t size), (size))
QV_FFMPEG_FORWARD(util, void, av_freep, (void *ptr), (ptr))
QV_FFMPEG_FORWARD(util, void, av_frame_free, (AVFrame **frame), (frame))
QV_FFMPEG_FORWARD(util, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align))
QV_FFMPEG_FORWARD(util, int, av_frame_make_writable, (AVFrame *frame), (frame))
QV_FFMPEG_FORWARD(util, int, av_dict_set, (AVDictionary **pm, const char *key, const char *value, int flags), (pm, key, value, flags))
QV_FFMPEG_FORWARD(util, int, av_opt_set_int, (void *obj, const char *name, int64_t val, int search_flags), (obj, name, val, search_flags))
QV_FFMPEG_FORWARD(util, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
QV_FFMPEG_FORWARD(codec, int, av_new_packet, (AVPacket *pkt, int size), (pkt, size))
QV_FFMPEG_FORWARD(codec, AVPacket *, av_packet_alloc, (void), ())
QV_FFMPEG_FORWARD(codec, void, av_packet_free, (AVPacket **pkt), (pkt))
QV_FFMPEG_FORWARD(codec, uint8_t*, av_packet_new_side_data, (AVPacket *pkt, enum AVPacketSideDataType type, size_t size), (pkt, type, size))
QV_FFMPEG_FORWARD(codec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
QV_FFMPEG_FORWARD(codec, void, av_packet_unref, (AVPacket *pkt), (pkt))
QV_FFMPEG_FORWARD(codec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
QV_FFMPEG_FORWARD(codec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
QV_FFMPEG_FORWARD(codec, const AVCodec *, avcodec_find_encoder_by_name, (const char *name), (name))
QV_FFMPEG_FORWARD(codec, void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx))
QV_FFMPEG_FORWARD(codec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
QV_FFMPEG_FORWARD(codec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
QV_FFMPEG_FORWARD(codec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec))
QV_FFMPEG_FORWARD(codec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par))
QV_FFMPEG_FORWARD(codec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
QV_FFMPEG_FORWARD(codec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt))
QV_FFMPEG_FORWARD(codec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame))
QV_FFMPEG_FORWARD(codec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))
QV_FFMPEG_FORWARD(format, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
QV_FFMPEG_FORWARD(format, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
QV_FFMPEG_FORWARD(format, int, av_seek_frame, (AVFormatContext *s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags))
QV_FFMPEG_FORWARD(format, int, av_write_trailer, (AVFormatContext *s), (s))
QV_FFMPEG_FORWARD(format, AVFormatContext *, avformat_alloc_context, (void), ())
QV_FFMPEG_FORWARD(format, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename))
QV_FFMPEG_FORWARD(format, void, avformat_close_input, (AVFormatContext **s), (s))
QV_FFMPEG_FORWARD(format, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
QV_FFMPEG_FORWARD(format, void, avformat_free_context, (AVFormatContext *s), (s))
QV_FFMPEG_FORWARD(format, AVStream *, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c))
QV_FFMPEG_FORWARD(format, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
QV_FFMPEG_FORWARD(format, int, avformat_seek_file, (AVFormatContext *s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags), (s, stream_index, min_ts, ts, max_ts, flags))
QV_FFMPEG_FORWARD(format, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options))
QV_FFMPEG_FORWARD(format, int, avio_closep, (AVIOContext **s), (s))
QV_FFMPEG_FORWARD(format, AVIOContext *, avio_alloc_context, (unsigned char *buffer, int buffer_size, int write_flag, void *opaque, int (*read_packet)(void *opaque, uint8_t *buf, int buf_size), int (*write_packet)(void *opaque, uint8_t *buf, int buf_size), int64_t (*seek)(void *opaque, int64_t offset, int whence)), (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
QV_FFMPEG_FORWARD(format, void, avio_context_free, (AVIOContext **s), (s))
QV_FFMPEG_FORWARD(format, void, avio_flush, (AVIOContext *s), (s))
QV_FFMPEG_FORWARD(format, int, avio_open, (AVIOContext **s, const char *url, int flags), (s, url, flags))
QV_FFMPEG_FORWARD(scale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
QV_FFMPEG_FORWARD(scale, struct SwsContext *, sws_getCachedContext, (struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
QV_FFMPEG_FORWARD(scale, struct SwsContext *, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
QV_FFMPEG_FORWARD(scale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
