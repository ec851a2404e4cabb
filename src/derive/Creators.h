// The creators of the one-measurement derivations. Each fills `made` (a
// measurement fresh from derive::NewDerivedData, holding copies of the
// source's records) from `source`, which it only reads: it adjusts the
// records its operation changes, allocates the frame store and the analog
// buffer, fills frames, background and analog data, sets the header source
// path and returns 1; on failure it shows its message and returns 0 (what it
// allocated goes with the measurement).
//
// The Check* functions make the refusals that come before a derivation
// starts: each shows its message and returns false when the request cannot
// run.
#pragma once

#include <cstdint>
#include <string>

class CRmData;
struct RmResizeSettings;

namespace derive {

// Modes of the step derivations.
enum : std::int32_t {
    EXTRACT_MODE_TOGETHER = 0,
    EXTRACT_MODE_EXTRACT = 1,
    EXTRACT_MODE_MAXMIN = 2,
};

// Choices of the reversal.
enum : std::int32_t {
    REVERSE_HORIZONTAL = 0,
    REVERSE_VERTICAL = 1,
    REVERSE_ROTATE_180 = 2,
};

// Resampling and frame modes of the size-change record.
enum : std::int32_t {
    SIZE_MODE_SCALING = 0,
    SIZE_MODE_INSCRIPTION = 1,
    SIZE_MODE_CIRCUMSCRIBING = 2,
    SIZE_MODE_REPLICATE = 3,
    FRAME_MODE_COUNT = 0,
    FRAME_MODE_AS_LOADED = 1,
    FRAME_MODE_SAMPLING = 2,
};

// A plain copy: frames, background and analog data at the made measurement's
// own size (the source's unless the caller changed it).
std::int32_t CreateCopyData(CRmData& made, const CRmData& source);

// Output frame counts of the step derivations (0 when the range is shorter
// than one step).
std::int32_t GroupedFrameCount(std::int32_t frames, std::int32_t start, std::int32_t end,
                               std::int32_t step);
std::int32_t ExtractedFrameCount(std::int32_t frames, std::int32_t start, std::int32_t end,
                                 std::int32_t step);

std::int32_t CreateTogetherByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                  std::int32_t end, std::int32_t step, std::int32_t averageKept);
std::int32_t CreateExtractByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                 std::int32_t end, std::int32_t step);
std::int32_t CreateMaxMinByStep(CRmData& made, const CRmData& source, std::int32_t start,
                                std::int32_t end, std::int32_t step, std::int32_t maximum);
// Step, start and end of a step derivation: step at least 1, start not after
// end, end inside the source's frames.
bool CheckStepRequest(const CRmData& source, std::int32_t start, std::int32_t end,
                      std::int32_t step);
// The base name of a step derivation by mode ("%s_Together%d", ...).
std::string StepBaseName(const std::string& name, std::int32_t mode, std::int32_t step,
                         std::int32_t maximum);

std::int32_t CreateReversedData(CRmData& made, const CRmData& source, std::int32_t choice);
std::int32_t CreateRotatedData(CRmData& made, const CRmData& source, std::int32_t right);
std::int32_t CreateBinning2x2(CRmData& made, const CRmData& source);
std::string ReverseBaseName(const std::string& name, std::int32_t choice);
std::string RotateBaseName(const std::string& name, std::int32_t right);

// Frames start .. end replaced inside the ROI by the straight line between
// frame start - 1 and frame end + 1.
std::int32_t CreateFrameReplacedData(CRmData& made, const CRmData& source, std::int32_t start,
                                     std::int32_t end);
// The dialog's count rule: the text read as an unsigned number (0 when it is
// not one), 6 or more taken as 5 and 0 as 1.
std::int32_t FrameReplaceCount(const std::string& text);
// Start and end must lie strictly between 0 and the last frame
// ("Error[RM 0337]: Start frm No.", "Error[RM 0338]: End frm No.").
bool CheckFrameReplaceRange(const CRmData& source, std::int32_t start, std::int32_t end);

// The size change of a new measurement by its size-change record (which the
// caller puts into `made` first).
std::int32_t CreateSizeChangedData(CRmData& made, const CRmData& source);
// Sizes, frame count and sampling time must be usable, and the replicate mode
// cannot make a new measurement (its frames would stay 0).
bool CheckSizeChangeRequest(const RmResizeSettings& request);
// The dialog's width rule: a width that is not a multiple of 4 is raised to
// the next one.
std::int32_t RoundWidthUp4(std::int32_t width);
// A typed number for a field of the size-change record. What the field cannot
// hold (a frame count above 65535, a size above 32767) and what no change can
// use (0 or below) read as 0, which CheckSizeChangeRequest refuses, so that a
// mistyped number is told instead of wrapping or being cut into a measurement
// of another size than the one asked for.
std::uint16_t TypedFrameCount(long long typed);
std::int16_t TypedSize(long long typed);

}  // namespace derive
