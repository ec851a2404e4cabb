// AVI movies through FFmpeg's AVI muxer. Frames are handed over as the
// exports render them: bottom-up rows padded to 4 bytes, 24-bit blue, green,
// red or 8-bit grey (written with a 256-entry grey palette). Uncompressed
// movies store those rows as they are (raw DIB frames, positive height);
// a chosen encoder gets them converted to its own pixel format. Every frame
// is a key frame unless the encoder is given a key-frame interval.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace exporting {

// The user's compressor choice. An empty encoder means uncompressed.
struct AviCompression {
    std::string encoder;          // libavcodec encoder name ("mjpeg", ...)
    std::int32_t quality = -1;    // 0 .. 100, -1 = the encoder's default
    std::int32_t keyFrameInterval = 0;  // 0 = every frame a key frame
    std::int32_t dataRateKbps = 0;      // 0 = none asked for
};

struct AviEncoderChoice {
    std::string name;         // "" for uncompressed
    std::string description;  // shown in the choice
};
// Uncompressed first, then the encoders of this build that write into AVI.
std::vector<AviEncoderChoice> AvailableAviEncoders();

class AviWriter {
public:
    // Where a failed movie stopped (the exports name each in their message).
    enum class Stage { None, Open, CreateStream, MakeCompressed, SetFormat, Write };

    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file for frames of width x height at `bits` (24 or 8) and
    // `framesPerSecond` (below 1 counts as 1). false: Failed() tells where.
    bool Open(const std::string& path, int width, int height, int bits, int framesPerSecond,
              const AviCompression& compression);
    // One frame of DibStride(bits, width) x height bytes.
    bool WriteFrame(const std::uint8_t* dib);
    // Writes the index and closes the file.
    bool Close();
    Stage Failed() const { return m_failed; }

private:
    struct State;
    bool Fail(Stage s);
    std::unique_ptr<State> m_state;
    Stage m_failed = Stage::None;
};

}  // namespace exporting
