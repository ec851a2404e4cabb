// Recordings that the cameras' own acquisition programs hand over through the
// receivers (PipeReceiver.h): the wire formats read part by part from a byte
// stream into new measurements. All numbers are little endian and every part
// has a fixed size; nothing marks a recording's start or end.
//
//   Sarnex: SarnexAcqInfo (712 bytes); single camera (dual_cam < 3): the
//           reference image, then page_frames frames; dual camera: a first
//           block (read, not kept), then for k = 0 .. n - 1 camera A's and
//           camera B's frame k (n = page_frames / 2; frame 0 is also the
//           camera's reference). Each block is 128 x 100 int16 values.
//   HX02:   AqsSetup (152), AqsPulseInfo (534), int32 N, then N times a
//           char[256] name and a data body.
//   HX05:   Hx05AcqHeader (1172), Hx05PulseHeader (1068), int32 N, then N
//           times a char[256] name and a data body.
//   Body:   RmGeometry (72), RmAnalogLayout (20), RmInfoBlock (624), the
//           background (W x H), the frames (F x W x H) and the analog samples
//           (F x samples per frame x channels), all int16.
//
// The readers check every size before they allocate; messages go through
// `report`, which the receiver silences once it has been told to stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CRmData;
struct SarnexAcqInfo;

namespace acq {

inline constexpr std::size_t kSarnexBlockBytes = 25600;  // 128 x 100 int16
inline constexpr std::size_t kReceivedNameBytes = 256;
inline constexpr std::int64_t kMaxSarnexPageFrames = 65535;

// Reads exactly n bytes; false when the stream ended, failed or was stopped.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool Read(void* out, std::size_t n) = 0;
};

using Reporter = std::function<void(const std::string& text)>;

// Whether the frames of a Sarnex sample mode are differences from the
// reference (frame 0 cleared); modes outside 0 to 11 count as absolute.
std::int32_t SarnexReceivedDifference(std::int32_t sampleMode, bool dualCamera);

// Reads the frames of a single-camera Sarnex recording into `d`, which the
// caller has constructed with its path and mapping name. 1 success, 0 failure
// (after a memory failure, or for a recording of no frames, the rest of the
// recording is read and dropped, so that the stream stays in step).
std::int32_t ReadSarnexRecording(ByteSource& in, CRmData& d, const SarnexAcqInfo& info,
                                 const Reporter& report);
// The same for a dual-camera recording into camera A and camera B.
std::int32_t ReadSarnexDualRecording(ByteSource& in, CRmData& a, CRmData& b,
                                     const SarnexAcqInfo& info, const Reporter& report);

// Reads one data body into `d` (its path set); `mappingName` gives the
// shared-memory name for the path. 1 success, 0 failure: an impossible size,
// no frame store, no analog buffer, or a short read. Every failure but the
// frame store's (which reports itself) is reported with the receiver's label
// (HX02 or HX05). -1: a body refused for its sampling time (as a file reader
// refuses it), reported, and read to its end, so the stream stays in step.
// The Sarnex readers refuse such a recording the same way (0, the stream in
// step).
using MappingNameFn = std::function<std::string(const std::string& path)>;
std::int32_t ReadDataBody(ByteSource& in, CRmData& d, const MappingNameFn& mappingName,
                          const Reporter& report, bool hx05);
// ReadDataBody, then the 3D base settled as a loaded data file settles it.
std::int32_t ReadDataBodyHx05(ByteSource& in, CRmData& d, const MappingNameFn& mappingName,
                              const Reporter& report);

// The text of a received char[n] field: up to its first NUL.
std::string FieldText(const char* bytes, std::size_t n);

}  // namespace acq
