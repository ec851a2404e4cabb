#include "export/SimpleExport.h"

#include "export/ExportFrames.h"
#include "export/ExportText.h"

#include "kernels/WaveFilters.h"
#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"

#include <algorithm>

namespace exporting {
namespace {

constexpr const char* kBinaryOpenError = "Error[VIEW 0175]: Binary File Open Error :";
constexpr const char* kAsciiOpenError = "Error[VIEW0176]: ASCII File Open Error :";

std::int16_t Low16(std::int32_t v) { return std::int16_t(std::uint16_t(std::uint32_t(v))); }

// The first sample of `frame` in analog channel `channel` (1 or 2), or false
// when the measurement has no such sample.
bool AnalogFirstSample(const CRmData& d, int channel, std::int32_t frame, std::int16_t& out)
{
    const std::int64_t spf = d.m_analogLayout.samplesPerFrame;
    const std::int64_t frames = d.m_analogLayout.frameCount;
    if (d.m_analogLayout.channelCount < channel || spf <= 0 || frame < 0 || frame >= frames)
        return false;
    const std::int64_t index = (channel - 1) * frames * spf + std::int64_t(frame) * spf;
    if (index >= std::int64_t(d.m_analogData.size()))
        return false;
    out = d.m_analogData[std::size_t(index)];
    return true;
}

// Writes a buffer through in pieces so that large exports never hold the
// whole text in memory.
class ChunkedWriter {
public:
    explicit ChunkedWriter(const std::string& path) : m_file(path) {}
    std::string& Buffer() { return m_buffer; }
    void MaybeFlush()
    {
        if (m_buffer.size() >= (1u << 20))
            Flush();
    }
    bool Finish()
    {
        Flush();
        return m_ok && m_file.Commit();
    }

private:
    void Flush()
    {
        if (!m_buffer.empty() && !m_file.Write(m_buffer.data(), m_buffer.size()))
            m_ok = false;
        m_buffer.clear();
    }
    platform::AtomicFile m_file;
    std::string m_buffer;
    bool m_ok = true;
};

bool Failed(const char* message, const std::string& path)
{
    msg::Report(std::string(message) + path);
    return false;
}

template <typename Value>
void AppendAsciiBlock(std::string& out, int w, int h, Value value)
{
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            AppendInt(out, value(c, r));
            out += ',';
        }
        out += "\r\n";
    }
    out += "\r\n";
}

}  // namespace

std::int16_t SimpleExportValue(const CRmData& d, std::int32_t frame, std::int32_t c,
                               std::int32_t r, const SimpleExportOptions& o)
{
    std::int16_t sample = 0;
    if (c == 0 && r == 0 && o.insertChannel1 && AnalogFirstSample(d, 1, frame, sample))
        return sample;
    if (c == 0 && r == 1 && o.insertChannel2 && AnalogFirstSample(d, 2, frame, sample))
        return sample;
    const RmGeometry& g = d.m_geometry;
    const std::size_t x = std::size_t(g.roiX + c), y = std::size_t(g.roiY + r);
    const std::size_t pixel = y * std::size_t(g.width) + x;
    const std::int16_t v = d.m_frames[std::size_t(frame) * std::size_t(g.width) * g.height + pixel];
    if (d.m_info.real == 1)
        return Low16(d.m_background[pixel] + wavefilters::TruncF(float(v) / g.averaging));
    return Low16(wavefilters::TruncF(float(-v) / g.averaging));
}

std::int16_t SimpleExportInterval(const CRmData& d)
{
    const float step = float(std::max<std::int32_t>(1, d.m_info.movieStep));
    return Low16(wavefilters::TruncF(d.m_geometry.samplingTime * 10.0f * step));
}

namespace {

struct Layout {
    int w = 0, h = 0;
    std::vector<std::int32_t> frames;
};

// The ROI and frames of an export, or nothing when the measurement has no
// frame store or its ROI lies outside the frames.
bool MakeLayout(const CRmData& d, Layout& l)
{
    const RmGeometry& g = d.m_geometry;
    if (!d.HasFrameStore() || g.roiWidth <= 0 || g.roiHeight <= 0 || g.roiX < 0 || g.roiY < 0 ||
        g.roiX + g.roiWidth > g.width || g.roiY + g.roiHeight > g.height)
        return false;
    l.w = g.roiWidth;
    l.h = g.roiHeight;
    l.frames = ExportFrameList(d.m_info, g);
    return true;
}

std::int16_t BackgroundAt(const CRmData& d, int c, int r)
{
    const RmGeometry& g = d.m_geometry;
    return d.m_background[std::size_t(g.roiY + r) * std::size_t(g.width) + std::size_t(g.roiX + c)];
}

std::int16_t StoredAt(const CRmData& d, std::int32_t frame, int c, int r)
{
    const RmGeometry& g = d.m_geometry;
    return d.m_frames[(std::size_t(frame) * g.height + std::size_t(g.roiY + r)) * std::size_t(g.width) +
                      std::size_t(g.roiX + c)];
}

}  // namespace

bool ExportSimpleBinary(const CRmData& d, const std::string& path, const SimpleExportOptions& o)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kBinaryOpenError, path);
    ChunkedWriter out(path);
    std::string& buf = out.Buffer();
    auto put16 = [&buf](std::int16_t v) {
        const std::uint16_t u = std::uint16_t(v);
        buf += char(u & 0xff);
        buf += char(u >> 8);
    };
    if (o.header) {
        put16(std::int16_t(l.w));
        put16(std::int16_t(l.h));
        put16(Low16(std::int32_t(l.frames.size()) + 1));
        put16(SimpleExportInterval(d));
        for (int i = 0; i < 4; ++i)
            put16(0);
    }
    for (int r = 0; r < l.h; ++r)
        for (int c = 0; c < l.w; ++c)
            put16(BackgroundAt(d, c, r));
    out.MaybeFlush();
    for (std::int32_t f : l.frames) {
        for (int r = 0; r < l.h; ++r)
            for (int c = 0; c < l.w; ++c)
                put16(SimpleExportValue(d, f, c, r, o));
        out.MaybeFlush();
    }
    return out.Finish() || Failed(kBinaryOpenError, path);
}

bool ExportSimpleAscii(const CRmData& d, const std::string& path, const SimpleExportOptions& o)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kAsciiOpenError, path);
    ChunkedWriter out(path);
    std::string& buf = out.Buffer();
    if (o.header) {
        for (long long v : {(long long)l.w, (long long)l.h, (long long)Low16(std::int32_t(l.frames.size()) + 1),
                            (long long)SimpleExportInterval(d)}) {
            AppendInt(buf, v);
            buf += ',';
        }
        buf += "0,0,0,0,\r\n\r\n";
    }
    AppendAsciiBlock(buf, l.w, l.h, [&](int c, int r) { return BackgroundAt(d, c, r); });
    out.MaybeFlush();
    for (std::int32_t f : l.frames) {
        AppendAsciiBlock(buf, l.w, l.h, [&](int c, int r) { return SimpleExportValue(d, f, c, r, o); });
        out.MaybeFlush();
    }
    return out.Finish() || Failed(kAsciiOpenError, path);
}

bool ExportSimpleCsv(const CRmData& d, const std::string& path)
{
    Layout l;
    if (!MakeLayout(d, l))
        return Failed(kAsciiOpenError, path);
    ChunkedWriter out(path);
    std::string& buf = out.Buffer();
    AppendAsciiBlock(buf, l.w, l.h, [&](int c, int r) { return BackgroundAt(d, c, r); });
    out.MaybeFlush();
    for (std::int32_t f : l.frames) {
        AppendAsciiBlock(buf, l.w, l.h, [&](int c, int r) { return StoredAt(d, f, c, r); });
        out.MaybeFlush();
    }
    return out.Finish() || Failed(kAsciiOpenError, path);
}

SimpleExportFileKind SimpleBinaryFileKind(bool header)
{
    return header ? SimpleExportFileKind{"dhb", "dhb Files(*.dhb)|*.dhb|All Files(*.*)|*.*||"}
                  : SimpleExportFileKind{"dnb", "dnb Files(*.dnb)|*.dnb|All Files(*.*)|*.*||"};
}
SimpleExportFileKind SimpleAsciiFileKind(bool header)
{
    return header ? SimpleExportFileKind{"dha", "dha Files(*.dha)|*.dha|All Files(*.*)|*.*||"}
                  : SimpleExportFileKind{"dna", "dna Files(*.dna)|*.dna|All Files(*.*)|*.*||"};
}
SimpleExportFileKind SimpleCsvFileKind()
{
    return {"csv", "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||"};
}

}  // namespace exporting
