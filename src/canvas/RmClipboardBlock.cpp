/*
 * Carries copied line and text annotations through the clipboard as one packed block of bytes. On
 * copy, FromObjects takes records from the live objects and ToMimeData packs them; on paste,
 * FromMimeData finds and unpacks the bytes, and MakeLines and MakeTexts build new objects from the
 * records. Pack and Unpack share SizeFor, so the size written is the very size demanded on
 * reading.
 */
#include "canvas/RmClipboardBlock.h"

#include "platform/ByteRecord.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <algorithm>

std::size_t RmClipboardBlock::SizeFor(std::size_t lineCount, std::size_t textCount)
{
    // Two lines and one text take 4 + 2 x 64 + 216 = 348 bytes.
    return kHeaderSize + RmLineRecord::kSize * lineCount + RmTextRecord::kSize * textCount;
}

RmClipboardBlock RmClipboardBlock::FromObjects(std::span<const CRmLine* const> lines,
                                               std::span<const CRmText* const> texts)
{
    RmClipboardBlock block;
    for (const CRmLine* line : lines) {
        if (!line || block.lines.size() >= kMaxRecords)
            continue;
        RmLineRecord r;
        line->GetRecord(r);
        block.lines.push_back(r);
    }
    for (const CRmText* text : texts) {
        if (!text || block.texts.size() >= kMaxRecords)
            continue;
        RmTextRecord r;
        text->GetRecord(r);
        block.texts.push_back(r);
    }
    return block;
}

std::vector<std::uint8_t> RmClipboardBlock::Pack() const
{
    // The vectors are public and may be filled without FromObjects, so the limit is applied again
    // here. A count of 32768 would turn negative as an int16, and Unpack would refuse the block.
    const std::size_t lineCount = std::min(lines.size(), kMaxRecords);
    const std::size_t textCount = std::min(texts.size(), kMaxRecords);
    std::vector<std::uint8_t> out(SizeFor(lineCount, textCount), 0);
    rec::Put<std::int16_t>(out, 0, std::int16_t(lineCount));
    rec::Put<std::int16_t>(out, 2, std::int16_t(textCount));
    // The offset runs on through both loops, so the texts begin where the lines end: at 4 + 128 =
    // 132 after two lines.
    std::size_t at = kHeaderSize;
    for (std::size_t k = 0; k < lineCount; ++k, at += RmLineRecord::kSize)
        lines[k].Pack(std::span<std::uint8_t>(out).subspan(at, RmLineRecord::kSize));
    for (std::size_t k = 0; k < textCount; ++k, at += RmTextRecord::kSize)
        texts[k].Pack(std::span<std::uint8_t>(out).subspan(at, RmTextRecord::kSize));
    return out;
}

std::optional<RmClipboardBlock> RmClipboardBlock::Unpack(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    const std::int16_t lineCount = rec::Get<std::int16_t>(bytes, 0);
    const std::int16_t textCount = rec::Get<std::int16_t>(bytes, 2);
    // Tested before the casts to size_t, which would turn -1 into a huge count.
    if (lineCount < 0 || textCount < 0)
        return std::nullopt;
    // The exact match keeps the subspans below within the bytes: 348 bytes pass with counts 2 and
    // 1, while 347 or 349 are refused.
    if (SizeFor(std::size_t(lineCount), std::size_t(textCount)) != bytes.size())
        return std::nullopt;
    RmClipboardBlock block;
    block.lines.reserve(std::size_t(lineCount));
    block.texts.reserve(std::size_t(textCount));
    std::size_t at = kHeaderSize;
    for (int k = 0; k < lineCount; ++k, at += RmLineRecord::kSize)
        block.lines.push_back(RmLineRecord::Unpack(bytes.subspan(at, RmLineRecord::kSize)));
    for (int k = 0; k < textCount; ++k, at += RmTextRecord::kSize)
        block.texts.push_back(RmTextRecord::Unpack(bytes.subspan(at, RmTextRecord::kSize)));
    return block;
}

void RmClipboardBlock::ToMimeData(QMimeData& mime) const
{
    const std::vector<std::uint8_t> bytes = Pack();
    // QByteArray copies the bytes here, so the local vector may go when the method returns.
    mime.setData(QString::fromLatin1(kMimeType),
                 QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

bool RmClipboardBlock::HasBlock(const QMimeData* mime)
{
    return mime && mime->hasFormat(QString::fromLatin1(kMimeType));
}

std::optional<RmClipboardBlock> RmClipboardBlock::FromMimeData(const QMimeData* mime)
{
    if (!HasBlock(mime))
        return std::nullopt;
    // Kept in a local because the span points into its buffer while Unpack reads.
    const QByteArray data = mime->data(QString::fromLatin1(kMimeType));
    return Unpack(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
}

std::vector<std::unique_ptr<CRmLine>> RmClipboardBlock::MakeLines(QPoint d) const
{
    std::vector<std::unique_ptr<CRmLine>> out;
    out.reserve(lines.size());
    for (const RmLineRecord& r : lines) {
        auto line = std::make_unique<CRmLine>();
        line->SetRecord(r);
        // The start is read back after SetRecord, so the record has to be loaded first. A start of
        // (10, 20) with d = (5, 5) moves the line to (15, 25).
        line->MoveTo(line->GetStart() + d);
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<std::unique_ptr<CRmText>> RmClipboardBlock::MakeTexts(QPoint d) const
{
    std::vector<std::unique_ptr<CRmText>> out;
    out.reserve(texts.size());
    for (const RmTextRecord& r : texts) {
        auto text = std::make_unique<CRmText>();
        text->SetRecord(r);
        text->SetPosition(text->GetPosition() + d);
        out.push_back(std::move(text));
    }
    return out;
}
