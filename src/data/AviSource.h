// Reading of AVI movies through FFmpeg (libavformat, libavcodec, libswscale).
//
// An AviSource opens a movie, chooses its video stream (among the "vids"
// streams of the AVI header the one with the lowest priority value, the first
// on a tie), gives the stream's start, length, scale and rate as the AVI
// header holds them, and hands out the decoded frames as packed bottom-up
// device-independent bitmaps: a 40-byte bitmap information header, the colour
// table, and the rows from the bottom one up, each padded to a multiple of 4
// bytes. Palette and grey streams come as 8-bit indices with their colour
// table; every other stream is converted to 24-bit blue, green, red.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/FrameRangeSelection.h"

namespace avisource {

// One stream header ("strh") of the AVI file.
struct AviStreamHeader {
    std::string type;  // "vids", "auds", ...
    std::uint16_t priority = 0;
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// The stream headers of the file's header list, in file order; empty when the
// file is not a RIFF AVI file or its header list cannot be read.
std::vector<AviStreamHeader> ReadAviStreamHeaders(const std::filesystem::path& path);

// Index of the stream to read: the "vids" stream with the lowest priority
// value, the first on a tie; -1 when there is none.
int ChooseVideoStream(const std::vector<AviStreamHeader>& headers);

class AviSource {
public:
    // The steps whose failure the reader reports, in the order they run.
    enum class Status {
        Ok,
        OpenError,        // the file does not open as a movie
        InfoError,        // its streams cannot be read
        StreamOpenError,  // the chosen stream is not there
        NotVideo,         // no video stream
        FrameOpenError,   // no decoder for the stream
        FrameError,       // a frame cannot be read or decoded
        BitmapError,      // a frame cannot be converted into a bitmap
    };

    static std::unique_ptr<AviSource> Open(const std::filesystem::path& path, Status* status);
    ~AviSource();
    AviSource(const AviSource&) = delete;
    AviSource& operator=(const AviSource&) = delete;

    // The chosen stream as its header gives it.
    std::uint32_t Start() const { return m_header.start; }
    std::uint32_t Length() const { return m_header.length; }
    std::uint32_t Scale() const { return m_header.scale; }
    std::uint32_t Rate() const { return m_header.rate; }
    int StreamIndex() const { return m_stream; }

    // Frame `number` (counted from the stream start) as a packed bitmap.
    // Numbers are best asked in increasing order (an earlier number rewinds
    // the movie). Status FrameError or BitmapError on failure.
    Status GetFrame(std::uint32_t number, std::vector<std::uint8_t>& dib);

private:
    struct Impl;
    AviSource();
    std::unique_ptr<Impl> d;
    AviStreamHeader m_header;
    int m_stream = -1;
};

// Sampling time of a stream in milliseconds: scale x 1000 / rate truncated to
// whole milliseconds (computed without overflow). A stream faster than one
// frame per millisecond keeps the exact fraction instead of 0, and a stream
// without a rate counts 1 ms.
double AviSamplingTime(std::uint32_t scale, std::uint32_t rate);

// The information file of a movie: the movie's file name cut at its first
// "." followed by ".axt", in the movie's folder.
std::filesystem::path AviInformationPath(const std::filesystem::path& aviPath);

// Fields of a packed bitmap's information header.
struct DibInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows top-down
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t colorTableBytes = 0;  // size of the colour table behind the header
};
// Parses the header; false when the bitmap is shorter than its header.
bool ParseDib(std::span<const std::uint8_t> dib, DibInfo& info);

// Copies frame `index` of the read (0 = the background) from a packed bitmap:
// the first byte b of every pixel counts. Index 0: background = b x 64 and
// frame all 0; index > 0: frame = b x 64 - background. Both images are
// width x height, top row first. False when the bitmap does not hold an
// image of that size.
bool CopyAviFrame(std::span<const std::uint8_t> dib, int index, int width, int height,
                  std::int16_t* background, std::int16_t* frame);

// Where the reader puts a movie: a background and `count` frames, each
// width x height values, row by row.
class AviMovieTarget {
public:
    virtual ~AviMovieTarget() = default;
    // Allocates the background and `count` frames; false when that fails
    // (its message has been shown).
    virtual bool AllocateFrames(int width, int height, int count) = 0;
    virtual std::int16_t* Background() = 0;
    virtual std::int16_t* Frame(int index) = 0;
};

struct AviMovieResult {
    int width = 0;
    int height = 0;
    std::uint32_t length = 0;  // frames of the stream
    // Milliseconds between the measurement's frames: the stream's (or the
    // information file's) sampling time times the step.
    float samplingTime = 0;
    FrameRangeSelection selection;
};

// Reads a movie: the selected frames start, start + step, ... are copied
// with CopyAviFrame (the first becomes the background and frame 0 of 0).
// The information file (AviInformationPath) replaces the stream's sampling
// time by its "Sampling Time:" value. Shows its messages ("Error[RM 0370]...",
// "Error[RM 0326]...") and returns 1 on success, 0 on failure or a cancelled
// range dialog.
int ReadAviMovie(const std::filesystem::path& path, AviMovieTarget& target,
                 AviMovieResult* result = nullptr);

// The sampling time of the first line holding "Sampling Time:" followed by a
// number; nullopt when no line has one.
std::optional<double> FindSamplingTime(const std::vector<std::string>& lines);

}  // namespace avisource
