// Frame operations of the acquisition: binning of the double-width raw rows,
// mirroring, the reference average, the analog channels carried in the image
// columns, the reference difference and the random page order.
#pragma once

#include <array>
#include <cstdint>

class CRmData;

// Image column 0 = raw column 0 (camera type 0) or 2 (type 1); column x >= 1
// = (raw[2x] + raw[2x + 1]) / 2. `out` may be `raw` (in place).
void BinRawRows48(const std::int16_t* raw, std::int16_t* out, int height, int cameraType);
// Camera type 2: columns 0..3 as they are; column x >= 4 = (raw[2x] + raw[2x + 1]) / 2.
void BinRawRows96(const std::int16_t* raw, std::int16_t* out, int height);

// Mirror 1 (horizontal) and 3 reverse each row, 2 and 3 exchange rows, over
// the columns after the first 5 (camera types 0, 1) or 4 (type 2).
void MirrorFrame16(std::int16_t* frame, int width, int height, int cameraType, int mirror);
void MirrorFrame32(std::int32_t* frame, int width, int height, int cameraType, int mirror);

// One frame of a recording put in its place in one pass: the image words
// `raw` (width x height) mirrored as MirrorFrame16 mirrors them, less
// `background` when it is given, then stored in `out` (mode 0), added to it
// (1) or subtracted from it (2), each value kept in 16 bits.
void PlaceRecordedFrame(const std::int16_t* raw, int width, int height, int cameraType, int mirror,
                        const std::int16_t* background, int mode, std::int16_t* out);

// Frame 0 := the average of frames 0..count-1 (count 1..100 and not more than
// the frames there are; otherwise nothing).
void AverageFirstFrames(CRmData& data, int count);
// The analog channels from image column 0 (and 2 with four inputs), moved one
// frame earlier; the measurement's analog buffer must hold them.
void ExtractAnalogChannels(CRmData& data);
// Frames 1..F-1 := frame - frame 0 inside the region; frame 0 := 0 there; the
// background inside the region is raised so that its minimum is 1.
void SubtractReferenceFrame(CRmData& data);

using RandomPageOrder = std::array<std::array<int, 64>, 64>;
// For each average a < averages (at most 64) a random order of pages
// 0..pages-1 (at most 64), from a generator seeded with `seed`.
void MakeRandomPageOrder(RandomPageOrder& order, int averages, int pages, unsigned seed);
