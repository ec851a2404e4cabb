/*
 * Carries the stripes of a main image and their map settings to a fixed-size file and back. Saving
 * goes from CaptureStripeSetup through Pack to the file; loading goes from the file through Unpack
 * to ApplyStripeSetup. Pack and Unpack share the same offsets and must change together, or
 * existing files decode wrongly. Unpack refuses the whole record at the first bad value, so a
 * partly decoded setup never reaches the image.
 */
#include "analysis/spatial/StripeSetup.h"

#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "platform/RawFile.h"
#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Byte offsets of the four-byte kinds, the points, the control offsets and the map settings. Each
// block starts where the last ends: 4 + 6 * 4 = 28, 28 + 6 * 48 = 316, 316 + 288 = 604, and 604 +
// 6 * 28 = 772, the record size.
constexpr std::size_t kKinds = 4;
constexpr std::size_t kPoints = 28;
constexpr std::size_t kOffsets = 316;
constexpr std::size_t kMaps = 604;

// A point takes eight bytes, x before y.
void PutPoint(std::span<std::uint8_t> out, std::size_t at, QPoint p)
{
    rec::Put<std::int32_t>(out, at, p.x());
    rec::Put<std::int32_t>(out, at + 4, p.y());
}

QPoint GetPoint(std::span<const std::uint8_t> in, std::size_t at)
{
    return QPoint(rec::Get<std::int32_t>(in, at), rec::Get<std::int32_t>(in, at + 4));
}

}  // namespace

// Writes the fields unchecked; out must hold at least kSize bytes.
void StripeMapSetup::Pack(std::span<std::uint8_t> out) const
{
    rec::Put<std::int32_t>(out, 0, current);
    for (std::size_t i = 0; i < kStripeCount; ++i) {
        rec::Put<std::int32_t>(out, kKinds + 4 * i, kinds[i]);
        for (std::size_t j = 0; j < 3; ++j) {
            // A stripe takes 48 bytes in each block, 16 for each of its three segments. Segment 1
            // of stripe 2 has its start at 28 + 96 + 16 = 140 and its start offset at 316 + 96 +
            // 16 = 428.
            const StripeSegmentRecord& s = segments[i][j];
            PutPoint(out, kPoints + 48 * i + 16 * j, s.start);
            PutPoint(out, kPoints + 8 + 48 * i + 16 * j, s.end);
            PutPoint(out, kOffsets + 48 * i + 16 * j, s.startOffset);
            PutPoint(out, kOffsets + 8 + 48 * i + 16 * j, s.endOffset);
        }
        const StripeMapViewSettings& m = maps[i];
        // One entry is three 32-bit integers, two 16-bit angles and three floats, 28 bytes. The
        // last stripe's entry starts at 744 and its last float ends at 772.
        const std::size_t at = kMaps + 28 * i;
        rec::Put<std::int32_t>(out, at, m.waveDisplay);
        rec::Put<std::int32_t>(out, at + 4, m.colorBar);
        rec::Put<std::int32_t>(out, at + 8, m.frameLine);
        rec::Put<std::int16_t>(out, at + 12, m.rotX);
        rec::Put<std::int16_t>(out, at + 14, m.rotY);
        rec::Put<float>(out, at + 16, m.distance);
        rec::Put<float>(out, at + 20, m.aspect);
        rec::Put<float>(out, at + 24, m.umPerPixel);
    }
}

std::optional<StripeMapSetup> StripeMapSetup::Unpack(std::span<const std::uint8_t> in)
{
    // Only a lower limit: bytes after the record are ignored.
    if (in.size() < kSize)
        return std::nullopt;
    StripeMapSetup s;
    s.current = rec::Get<std::int32_t>(in, 0);
    if (s.current < 0 || s.current >= kStripeCount)
        return std::nullopt;
    for (std::size_t i = 0; i < kStripeCount; ++i) {
        s.kinds[i] = rec::Get<std::int32_t>(in, kKinds + 4 * i);
        if (s.kinds[i] < 1 || s.kinds[i] > 3)
            return std::nullopt;
        for (std::size_t j = 0; j < 3; ++j) {
            StripeSegmentRecord& g = s.segments[i][j];
            g.start = GetPoint(in, kPoints + 48 * i + 16 * j);
            g.end = GetPoint(in, kPoints + 8 + 48 * i + 16 * j);
            g.startOffset = GetPoint(in, kOffsets + 48 * i + 16 * j);
            g.endOffset = GetPoint(in, kOffsets + 8 + 48 * i + 16 * j);
            // One point out of range rejects the record, even in a segment beyond the first.
            for (const QPoint p : {g.start, g.end, g.startOffset, g.endOffset})
                if (!StripePointWithinLimit(p))
                    return std::nullopt;
        }
        StripeMapViewSettings& m = s.maps[i];
        const std::size_t at = kMaps + 28 * i;
        m.waveDisplay = rec::Get<std::int32_t>(in, at);
        m.colorBar = rec::Get<std::int32_t>(in, at + 4);
        m.frameLine = rec::Get<std::int32_t>(in, at + 8);
        m.rotX = rec::Get<std::int16_t>(in, at + 12);
        m.rotY = rec::Get<std::int16_t>(in, at + 14);
        m.distance = rec::Get<float>(in, at + 16);
        m.aspect = rec::Get<float>(in, at + 20);
        m.umPerPixel = rec::Get<float>(in, at + 24);
        // The floats are tested for being finite, not for a range; the integer settings are taken
        // as stored.
        if (!std::isfinite(m.distance) || !std::isfinite(m.aspect) || !std::isfinite(m.umPerPixel))
            return std::nullopt;
    }
    return s;
}

bool WriteStripeMapSetup(const std::string& path, const StripeMapSetup& setup)
{
    // The buffer has exactly the record size, which Unpack requires when the file is read back.
    std::vector<std::uint8_t> bytes(StripeMapSetup::kSize, 0);
    setup.Pack(bytes);
    platform::AtomicFile f(path);
    return f.Ok() && f.Write(bytes.data(), bytes.size()) && f.Commit();
}


// Without a main image the stripes become kind 1 with all points at the origin, which Unpack still
// accepts.
StripeMapSetup CaptureStripeSetup(const CRmData& data, int current,
                                  const std::array<StripeMapViewSettings, kStripeCount>& maps)
{
    StripeMapSetup s;
    s.current = current;
    s.maps = maps;
    const CRmImg* img = data.GetMainImage();
    for (int i = 0; i < kStripeCount; ++i) {
        const std::size_t k = std::size_t(i);
        s.kinds[k] = img ? img->GetStripeMode(i) : 1;
        for (int j = 0; j < 3; ++j) {
            StripeSegmentRecord& g = s.segments[k][std::size_t(j)];
            if (!img)
                continue;
            // The image numbers the ends of a stripe in one run: segment j owns 2j and 2j + 1, so
            // segment 2 has ends 4 and 5.
            g.start = img->GetStripeEnd(i, 2 * j);
            g.end = img->GetStripeEnd(i, 2 * j + 1);
            g.startOffset = img->GetStripeControlOffset(i, 2 * j);
            g.endOffset = img->GetStripeControlOffset(i, 2 * j + 1);
        }
    }
    return s;
}

// Uses only the kinds and segments; the current stripe and the map settings are left to the
// caller.
void ApplyStripeSetup(CRmData& data, const StripeMapSetup& setup)
{
    CRmImg* img = data.GetMainImage();
    if (!img)
        return;
    for (int i = 0; i < kStripeCount; ++i) {
        const std::size_t k = std::size_t(i);
        // The kind first: a change of kind moves the joints, which the
        // record's points then replace.
        img->SetStripeMode(i, setup.kinds[k]);
        for (int j = 0; j < 3; ++j) {
            const StripeSegmentRecord& g = setup.segments[k][std::size_t(j)];
            // Both ends must be in place before the curve is computed, or it would still follow an
            // old end.
            img->SetStripeEndRaw(i, 2 * j, g.start, g.startOffset);
            img->SetStripeEndRaw(i, 2 * j + 1, g.end, g.endOffset);
            img->ComputeStripeCurve(i, j);
        }
    }
}

std::string StripeSetupErrorText(const std::string& path)
{
    return "Error[DLG 0522]: File can not open! " + path;
}

std::optional<StripeMapSetup> LoadStripeMapSetup(const std::string& path)
{
    // Reads no more than one record. A file that can be read but is too short passes this step and
    // is refused by Unpack as a format error.
    const auto bytes = RawFile::ReadHead(path, StripeMapSetup::kSize);
    if (!bytes) {
        msg::Report(StripeSetupErrorText(path));
        return std::nullopt;
    }
    auto setup = StripeMapSetup::Unpack(*bytes);
    if (!setup)
        msg::Report("Error[DLG 0529]: file format error! " + path);
    return setup;
}
