// New measurements made from the current one by the Calculation page: Log
// Scale, the moving sum (MoveAve), MBR and the average frame (MBRave). Each
// creator fills a prepared measurement (records copied from the source, frame
// count set) from the source and returns 1, or 0 after its message; the
// source is never changed and nothing is recorded in a history.
//
// The two-data creators of the page's "new create" mode come from the
// derived-data library through a hook (SetTwoDataCreator); without one the
// page leaves those steps alone. Widget-free; GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CRmData;

namespace processing {

// Builds a new measurement from C: path, records copied, derived state, the
// three names := name, frame count and mapping name as given; no frame store.
std::unique_ptr<CRmData> PrepareNewData(const CRmData& c, const std::string& name, const std::string& path,
                                        const std::string& mappingName);

// The frame count the page gives a moving sum of 24 frames taken every 6:
// (n - 24) / 6 + 1, 0 under 24 frames.
int MoveAveFrameCount(int sourceFrames);

// The records the page sets before each creator: MoveAve (frame count, 24
// times the averaging, 6 times the sampling time, no analog data, display
// range over the new frames), MBR (no analog data), MBRave (one frame).
void PrepareMoveAve(CRmData& made, const CRmData& source, int frames);
void PrepareMbr(CRmData& made);
void PrepareMbrAve(CRmData& made);

// round half away from zero of log10(c |m| / F) x 100 with the sign of m
// (negative logarithms 0; F = Fmax, else the pixel's unsigned background;
// F = 0 gives 0); background 100, frame 0 zero; analog data copied.
std::int32_t CreateLogScaleData(CRmData& made, const CRmData& source, int constant);
// Output frame j: the sum of source frames d - w + 1 .. d, d = w - 1 + j s
// (16-bit wrap).
std::int32_t CreateMoveAveData(CRmData& made, const CRmData& source, int window, int step);
// The edge measure of the absolute intensity image, squared / 1000; the last
// region row and column stay 0; averaging 1.
std::int32_t CreateMbrData(CRmData& made, const CRmData& source);
// Frame 0: the mean of every source frame, truncated.
std::int32_t CreateMbrAveData(CRmData& made, const CRmData& source);

// The four two-data steps that make a new measurement.
enum class TwoDataKind { AddSub, Division, Division2, DivisionPercent };
// made: prepared as above (frame count of C); 1 done, 0 after its message.
using TwoDataCreator =
    std::function<std::int32_t(CRmData& made, float constant, const CRmData& c, const CRmData& second)>;
void SetTwoDataCreator(TwoDataKind kind, TwoDataCreator creator);
const TwoDataCreator* FindTwoDataCreator(TwoDataKind kind);

}  // namespace processing
