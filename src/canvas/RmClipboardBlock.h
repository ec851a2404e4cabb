// The clipboard block of copied text and line annotations ("RmFormat"),
// little endian:
//   0   int16  L, number of line records
//   2   int16  T, number of text records
//   4   L x 64 bytes   RmLineRecord, in the order of the view's list
//   4 + 64 L  T x 216 bytes  RmTextRecord, in the order of the view's list
// The block is 4 + 64 L + 216 T bytes. It travels on the clipboard as
// QMimeData under a private MIME type; a block whose counts are negative or
// do not add up to its size is refused.
#pragma once

#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"

#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QMimeData;

struct RmClipboardBlock {
    static constexpr std::size_t kHeaderSize = 4;
    // The private MIME type that stands for the registered format "RmFormat".
    static constexpr const char* kMimeType = "application/x-quorivantel-rmformat";
    // Counts are int16: at most this many records of each kind travel.
    static constexpr std::size_t kMaxRecords = 32767;

    std::vector<RmLineRecord> lines;
    std::vector<RmTextRecord> texts;

    // 4 + 64 L + 216 T.
    static std::size_t SizeFor(std::size_t lineCount, std::size_t textCount);
    std::size_t Size() const { return SizeFor(lines.size(), texts.size()); }

    // Records of the given objects, in the order given (null entries skipped,
    // at most kMaxRecords of each kind).
    static RmClipboardBlock FromObjects(std::span<const CRmLine* const> lines,
                                        std::span<const CRmText* const> texts);

    std::vector<std::uint8_t> Pack() const;
    // nullopt when the block is shorter than its header, a count is
    // negative, or 4 + 64 L + 216 T differs from the block's size.
    static std::optional<RmClipboardBlock> Unpack(std::span<const std::uint8_t> bytes);

    // Puts the block on the mime data under kMimeType (other formats kept).
    void ToMimeData(QMimeData& mime) const;
    static bool HasBlock(const QMimeData* mime);
    // nullopt when the mime data carries no block or a block that is refused.
    static std::optional<RmClipboardBlock> FromMimeData(const QMimeData* mime);

    // New objects for a paste, in block order, moved by d: each line through
    // CRmLine::SetRecord and CRmLine::MoveTo(start + d), each text through
    // CRmText::SetRecord and CRmText::SetPosition(position + d).
    std::vector<std::unique_ptr<CRmLine>> MakeLines(QPoint d) const;
    std::vector<std::unique_ptr<CRmText>> MakeTexts(QPoint d) const;
};
