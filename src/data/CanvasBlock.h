// The block of one measurement in a canvas file (".rmg"): RmCanvasBlock, a
// fixed 1,297,624-byte record, followed by its tail (history entries, image
// records, point-wave records, one colour-bar record). The writer and the
// reader are CRmData::WriteCanvasBlock / ReadCanvasBlock (canvas library,
// canvas/CRmDataCanvasBlock.cpp); docs/FORMATS.md holds the layout.
#pragma once

#include "data/RmRecords.h"
#include "platform/ByteRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace canvasblock {

inline constexpr std::size_t kBlockSize = 1297624;

// Field offsets within the block.
inline constexpr std::size_t kPath = 0;  // char[256]
inline constexpr std::size_t kPathSize = 256;
inline constexpr std::size_t kGeometry = 256;
inline constexpr std::size_t kAnalogLayout = 328;
inline constexpr std::size_t kPositionX = 348;
inline constexpr std::size_t kPositionY = 352;
inline constexpr std::size_t kInfo = 360;
inline constexpr std::size_t kImageCount = 984;
inline constexpr std::size_t kWaveCount = 988;
inline constexpr std::size_t kHistoryCount = 992;
inline constexpr std::size_t kDifferenceData = 1004;
inline constexpr std::size_t kReferenceFlag = 1008;
inline constexpr std::size_t kEraseFlag = 1012;
inline constexpr std::size_t kReferenceMap = 1020;
inline constexpr std::size_t kEraseMap = 641020;
inline constexpr std::size_t kDriftDegree = 1281020;
inline constexpr std::size_t kDriftCoefficients = 1281024;
inline constexpr std::size_t kVibrationLength = 1281104;
inline constexpr std::size_t kVibrationWave = 1281108;
inline constexpr std::size_t kDualMode = 1297496;
// The six bytes behind the dual mode in its 8-byte slot, carried as read.
inline constexpr std::size_t kDualModeSlot = 1297498;
inline constexpr std::size_t kDualParams = 1297504;
inline constexpr std::size_t kCameraIndex = 1297552;
inline constexpr std::size_t kBaselineFrame = 1297556;
inline constexpr std::size_t kResizeSettings = 1297568;
inline constexpr std::size_t kSelected = 1297584;
inline constexpr std::size_t kWaveLineWidth = 1297586;

// Entries each map keeps at most (400 x 400 region pixels), samples of the
// vibration wave at most.
inline constexpr std::int32_t kMapEntries = 160000;
inline constexpr std::int32_t kVibrationSamples = 8192;

// Records of the tail.
inline constexpr std::size_t kHistorySize = 268;
inline constexpr std::size_t kImageRecordSize = 16;
inline constexpr std::size_t kWaveRecordSize = 96;
inline constexpr std::size_t kColorBarRecordSize = 16;
// The most images a measurement shows (one per frame cursor).
inline constexpr std::int32_t kMaxImages = 8;

// The bytes of the tail that follows a block (its first kBlockSize bytes), by
// the block's counts; nullopt for counts a block cannot have (a negative
// count, more images than kMaxImages, more history entries than a history
// is read with).
inline std::optional<std::uint64_t> TailBytes(std::span<const std::uint8_t> block)
{
    const std::int32_t imageCount = rec::Get<std::int32_t>(block, kImageCount);
    const std::int32_t waveCount = rec::Get<std::int32_t>(block, kWaveCount);
    const std::int32_t historyCount = rec::Get<std::int32_t>(block, kHistoryCount);
    if (imageCount < 0 || imageCount > kMaxImages || waveCount < 0 || historyCount < 0 ||
        historyCount > RmHistoryEntry::kMaxRead)
        return std::nullopt;
    return std::uint64_t(historyCount) * kHistorySize +
           std::uint64_t(imageCount) * kImageRecordSize +
           std::uint64_t(waveCount) * kWaveRecordSize + kColorBarRecordSize;
}

}  // namespace canvasblock

// What the reader of a block asks of the canvas it reads into.
struct CanvasBlockContext {
    // The shared-memory name for the measurement of `path`: a fresh one from
    // the canvas, never the name stored in the file (another measurement may
    // hold it). Without one, the stored name is used.
    std::function<std::string(const std::string& path)> uniqueName;
};
