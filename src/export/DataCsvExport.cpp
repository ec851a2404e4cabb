/*
 * Turns one measurement into CSV text and reads analog channels back from such text. The three
 * exports share one path: check that the data is there, build the whole file in a string, hand it
 * to WriteWholeFile in a single call and report a message if that fails. The import scans row by
 * row with ScanAnalogCsvRow into a local buffer and touches the measurement's channels only at its
 * end or on a memory error. MakeAnalogImportCopy comes first when the source measurement must stay
 * as it is.
 */
#include "export/DataCsvExport.h"

#include "export/ExportText.h"

#include "data/CRmData.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace exporting {
namespace {

// x and y are frame coordinates, not ROI ones; the caller makes sure that m_background is set and
// the point lies inside the frame.
std::int16_t Background(const CRmData& d, int x, int y)
{
    return d.m_background[std::size_t(y) * std::size_t(d.m_geometry.width) + std::size_t(x)];
}

bool RoiInside(const CRmData& d)
{
    const RmGeometry& g = d.m_geometry;
    return d.HasFrameStore() && g.roiWidth > 0 && g.roiHeight > 0 && g.roiX >= 0 && g.roiY >= 0 &&
           g.roiX + g.roiWidth <= g.width && g.roiY + g.roiHeight <= g.height;
}

// "%.3f" time of analog sample j of frame f.
double SampleTime(const CRmData& d, std::int32_t f, std::int32_t j, std::int32_t spf)
{
    // The sample's offset inside its frame plus the frame's distance from t0Frame. With dt = 2,
    // spf = 4 and t0Frame = 3, sample 1 of frame 5 is at 0.5 x 1 + 2 x 2 = 4.5; frames before
    // t0Frame get negative times.
    const float dt = d.m_geometry.samplingTime;
    return double(dt / float(spf)) * j + double(float(f - d.m_info.t0Frame) * dt);
}

std::string CountLine(const CRmData& d, std::int32_t spf)
{
    return text::FormatC("%s, cnt =%d, ave = %.2f", d.m_title.c_str(),
                         std::int32_t(d.m_geometry.frameCount) * spf,
                         double(d.m_geometry.averaging));
}

}  // namespace

std::int32_t BackgroundMaximum(const CRmData& d)
{
    const RmGeometry& g = d.m_geometry;
    std::int32_t m = -32768;
    // Without a background, or with an empty ROI, the start value comes back. The ROI itself is
    // not checked here.
    if (!d.m_background)
        return m;
    for (int y = g.roiY; y < g.roiY + g.roiHeight; ++y)
        for (int x = g.roiX; x < g.roiX + g.roiWidth; ++x)
            m = std::max<std::int32_t>(m, Background(d, x, y));
    return m;
}

bool ExportImageCsv(const CRmData& d, std::int32_t frame, const std::string& path)
{
    const RmGeometry& g = d.m_geometry;
    if (!RoiInside(d) || frame < 0 || frame >= std::int32_t(g.frameCount)) {
        msg::Report("Error[RM 0272]: CSV File can not create! " + path);
        return false;
    }
    const std::size_t frameWords = std::size_t(g.width) * std::size_t(g.height);
    const std::int16_t* frameData = d.m_frames + std::size_t(frame) * frameWords;
    const std::int32_t bmax = BackgroundMaximum(d);
    std::string out = text::FormatC("%s, frm=%d, average =%.2f, shift=%d\r\n", d.m_title.c_str(),
                                    frame, double(g.averaging), std::int32_t(g.valueScale));
    // Commas stand between cells only. The callback gets frame coordinates and appends just its
    // own cell, so the three tables share one shape.
    auto table = [&](auto value) {
        for (int y = g.roiY; y < g.roiY + g.roiHeight; ++y) {
            for (int x = g.roiX; x < g.roiX + g.roiWidth; ++x) {
                if (x > g.roiX)
                    out += ',';
                value(x, y);
            }
            out += "\r\n";
        }
    };
    out += "background Image( raw values)\r\n";
    table([&](int x, int y) { AppendInt(out, Background(d, x, y)); });
    out += "Image Data(Differentials in Dif/Def mode. Raw values in FPN/CDS mode)\r\n";
    table([&](int x, int y) { AppendInt(out, frameData[std::size_t(y) * g.width + x]); });
    out += "[Image Data/Background image](%)\r\n";
    table([&](int x, int y) {
        const double v = frameData[std::size_t(y) * g.width + x];
        // Normalised data (fmax not 0) divides each pixel by the same ROI maximum, other data by
        // the pixel's own background. The factor -100 turns a drop in value into a positive
        // percentage: v = -50 over a base of 1000 with averaging 2 gives 5000 / 2000 = 2.5.
        const float base = d.m_info.fmax != 0 ? float(bmax) : float(Background(d, x, y));
        const float divisor = base * g.averaging;  // single precision, as the display does
        AppendFixed(out, v * -100.0 / double(divisor), 4);
    });
    if (!WriteWholeFile(path, out)) {
        msg::Report("Error[RM 0272]: CSV File can not create! " + path);
        return false;
    }
    return true;
}

bool ExportAnalogWaveCsv(const CRmData& d, const std::string& path)
{
    const RmAnalogLayout& a = d.m_analogLayout;
    const std::int32_t channels = a.channelCount, spf = a.samplesPerFrame;
    if (channels <= 0 || spf <= 0 || d.m_analogData.empty())
        return false;
    // Channels are stored one whole block after another. With 100 analog frames of 4 samples a
    // block is 400, and channel 2, frame 3, sample 1 sits at 400 + 12 + 1 = 413.
    const std::int64_t block = std::int64_t(a.frameCount) * spf;
    std::string out = CountLine(d, spf) + "\r\n";
    out += "time ";
    for (std::int32_t c = 1; c <= channels; ++c)
        out += text::FormatC(",ana%d", c);
    out += "\r\n";
    for (std::int32_t f = 0; f < std::int32_t(d.m_geometry.frameCount); ++f) {
        for (std::int32_t j = 0; j < spf; ++j) {
            out += text::FormatC("%.3f", SampleTime(d, f, j, spf));
            for (std::int32_t c = 1; c <= channels; ++c) {
                // Frames beyond the analog data write 0.
                const std::int64_t i = (c - 1) * block + std::int64_t(f) * spf + j;
                // Both tests are needed: a frame past a.frameCount would run into the next
                // channel's block, where the index can still be below the buffer size, and the
                // size test covers a buffer shorter than the layout claims.
                const bool inside = f < std::int32_t(a.frameCount) &&
                                    i < std::int64_t(d.m_analogData.size());
                out += ", ";
                AppendInt(out, inside ? d.m_analogData[std::size_t(i)] : 0);
            }
            out += "\r\n";
        }
    }
    if (!WriteWholeFile(path, out)) {
        msg::Report("Error[RM 0276]: CSV File can not create! ");
        return false;
    }
    return true;
}

bool HasAdcChannels(const CRmData& d)
{
    const std::string& p = d.GetPath();
    const bool rsh = p.size() >= 4 && p.compare(p.size() - 4, 4, ".rsh") == 0;
    // A sample takes four rows of a frame, so 25 samples use rows 0 to 99; a 26th would make
    // ExportAdcWaveCsv read past the frame.
    return rsh && d.HasFrameStore() && d.m_geometry.width == 128 && d.m_geometry.height == 100 &&
           d.m_analogLayout.samplesPerFrame >= 1 && d.m_analogLayout.samplesPerFrame <= 25;
}

bool ExportAdcWaveCsv(const CRmData& d, const std::string& path)
{
    if (!HasAdcChannels(d))
        return false;
    const std::int32_t spf = d.m_analogLayout.samplesPerFrame;
    std::string out = CountLine(d, spf) + "\r\n";
    out += "time ";
    for (int c = 1; c <= 8; ++c)
        out += text::FormatC(",ADC%d", c);
    out += "\r\n";
    for (std::int32_t f = 0; f < std::int32_t(d.m_geometry.frameCount); ++f) {
        const std::int16_t* frame = d.m_frames + std::size_t(f) * 128 * 100;
        for (std::int32_t k = 0; k < spf; ++k) {
            out += text::FormatC("%.3f", SampleTime(d, f, k, spf));
            for (int c = 1; c <= 8; ++c) {
                // Channels 1 to 4 come from column 16, 5 to 8 from column 18, on four successive
                // rows per sample. Sample k = 2 of channel 6 is at row 8 + 1 = 9, so at word 9 x
                // 128 + 18 = 1170 of the frame.
                const int column = c <= 4 ? 16 : 18;
                const int row = 4 * k + (c <= 4 ? c - 1 : c - 5);
                out += ", ";
                AppendInt(out, frame[row * 128 + column]);
            }
            out += "\r\n";
        }
    }
    if (!WriteWholeFile(path, out)) {
        msg::Report("Error[RM 0276]: CSV File can not create! ");
        return false;
    }
    return true;
}

// ---- import ----

namespace {

// sscanf("%d") on a field: leading blanks, a sign, digits; what follows is
// ignored. Values beyond 32 bits keep their low 32 bits.
bool ScanInt(std::string_view field, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    if (i >= field.size() || !std::isdigit(static_cast<unsigned char>(field[i])))
        return false;
    // Unsigned arithmetic wraps without undefined behaviour, which is how the low 32 bits survive:
    // 4294967297 becomes 1.
    std::uint32_t v = 0;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i)
        v = v * 10u + std::uint32_t(field[i] - '0');
    value = std::int32_t(negative ? 0u - v : v);
    return true;
}

}  // namespace

bool ScanAnalogCsvRow(std::string_view rest, std::int32_t startColumn, std::int32_t channels,
                      std::vector<std::int32_t>& values)
{
    values.assign(std::size_t(std::max(0, channels)), 0);
    // Takes the next field; `whole` is true when it is the whole remaining
    // text, which stays in place until it is dropped.
    auto take = [&rest](bool& whole) -> std::string_view {
        // The search starts at the second character because a leading comma is handled before take
        // is called. A last field is returned without being removed, which lets one number serve
        // several channels.
        const std::size_t comma = rest.size() > 1 ? rest.find(',', 1) : std::string_view::npos;
        if (comma == std::string_view::npos) {
            whole = true;
            return rest;
        }
        whole = false;
        std::string_view field = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
        return field;
    };
    auto dropWhole = [&rest]() {
        const std::size_t comma = rest.find(',');
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    };
    // In "a,,5" with startColumn 3, the first pass removes "a," and the second the lone comma,
    // which leaves "5".
    for (std::int32_t k = 1; k < startColumn; ++k) {
        if (!rest.empty() && rest.front() == ',') {
            rest.remove_prefix(1);  // an empty field
            continue;
        }
        bool whole = false;
        take(whole);
    }
    std::int32_t channel = 0;
    // Each pass fills a channel or shortens rest, so the loop ends. "5,7" for four channels gives
    // 5, 7, 7, 7, while "5,x,7" for two gives 5, 7 because take has already removed the text
    // field.
    while (channel < channels) {
        if (rest.empty())
            return false;
        if (rest.front() == ',') {
            rest.remove_prefix(1);  // an empty field between two commas gives way to the next
            continue;
        }
        bool whole = false;
        const std::string_view field = take(whole);
        std::int32_t v = 0;
        if (ScanInt(field, v)) {
            values[std::size_t(channel++)] = v;
        } else if (whole) {
            // The last field is no number and take left it in place; dropping it empties rest, so
            // the next pass reports the row as too short.
            dropWhole();
        }
    }
    return true;
}

std::int32_t AnalogImportSamplesPerFrame(float dt, float s)
{
    // Written as negations so that a NaN in either argument also ends at one sample per frame.
    if (!(s < dt) || !(s > 0))
        return 1;
    // Rounds to the nearest count: dt = 10 and s = 4 give 2.5 + 0.5 = 3. The cap below is needed
    // because converting a double beyond the 32-bit range is undefined.
    const double spf = double(dt / s) + 0.5;
    return spf >= double(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                   : std::int32_t(spf);
}

bool ImportAnalogCsv(CRmData& d, const std::string& path, const AnalogImportSettings& s)
{
    // Only a regular file is read (a FIFO would wait for a writer for good, a
    // device never ends); it is read line by line, no further than the rows
    // the dialog asks for, each row to its first megabyte.
    text::LineReader lines(text::kHeaderTextMax, text::LineReader::Ends::Kept);
    if (!lines.Open(path)) {
        msg::Report("Error[RM 0370]: can not file open! + strFileName");
        return false;
    }
    std::string held;
    auto nextLine = [&lines, &held](std::string_view& line) {
        if (!lines.Next(held))
            return false;
        line = held;
        return true;
    };
    const std::int32_t frames = d.m_geometry.frameCount;
    const std::int32_t spf = AnalogImportSamplesPerFrame(d.m_geometry.samplingTime, s.samplingTime);
    const std::int32_t channels = std::max(0, s.channels);
    const std::int64_t perChannel = std::int64_t(spf) * frames;
    // Rows beyond the measurement's samples are still read and checked for format but not stored:
    // 4 samples in 100 frames keep 400 of 500 rows.
    const std::int64_t kept = std::min<std::int64_t>(std::max(0, s.rows), perChannel);

    // The new channels are filled while the file is read. The layout keeps
    // 16-bit counts, and a buffer beyond kMaxAnalogSamples is refused rather
    // than exhausting the machine: both end as a memory error.
    constexpr std::int64_t kMaxAnalogSamples = std::int64_t(1) << 28;
    std::vector<std::int16_t> data;
    // A false fits does not end the import yet; the rows are still scanned, so a format error is
    // reported before a memory error.
    bool fits = spf <= std::numeric_limits<std::int16_t>::max() &&
                perChannel * channels <= kMaxAnalogSamples;
    if (fits) {
        try {
            data.assign(std::size_t(perChannel) * std::size_t(channels), 0);
        } catch (const std::bad_alloc&) {
            fits = false;
        }
    }
    std::string_view line;
    std::int32_t lineNo = 0;
    std::vector<std::int32_t> values;
    for (std::int32_t row = 0; row < s.rows;) {
        if (!nextLine(line))
            break;  // missing rows stay 0
        ++lineNo;
        if (lineNo < s.startRow)
            continue;
        if (!ScanAnalogCsvRow(text::StripTrailingCr(line), s.startColumn, channels, values)) {
            msg::Report("Error[RM 0371]: CSV Format Error");
            return false;
        }
        // The values keep their low 16 bits: 65535 is stored as -1 and 70000 as 4464.
        if (fits && row < kept)
            for (std::int32_t c = 0; c < channels; ++c)
                data[std::size_t(c * perChannel + row)] =
                    std::int16_t(std::uint16_t(std::uint32_t(values[std::size_t(c)])));
        ++row;
    }
    if (!fits) {
        msg::Report("Error[RM 0372]: Memory Error for Aux-Data");
        d.m_analogData.clear();
        d.m_analogLayout.channelCount = 0;  // no channels claimed without samples
        return false;
    }
    // Samples and layout change together, since ExportAnalogWaveCsv finds a sample from frameCount
    // and samplesPerFrame.
    d.m_analogData = std::move(data);
    d.m_analogLayout.channelCount = std::int16_t(channels);
    d.m_analogLayout.samplesPerFrame = std::int16_t(spf);
    d.m_analogLayout.frameCount = std::uint16_t(frames);
    return true;
}

std::unique_ptr<CRmData> MakeAnalogImportCopy(const CRmData& source,
                                              const std::vector<const CRmData*>& dataList)
{
    // The import keeps the whole name, as far as the name fields hold it.
    auto made = derive::RunDerivation(
        source, source.GetName() + "_anaImport", derive::DescribeDataList(dataList),
        [](CRmData& m, const CRmData& s) { return derive::CreateCopyData(m, s); },
        derive::BaseName::Whole);
    if (!made) {
        msg::Report("Error[DLG 657]: can not create new data! ");
        return nullptr;
    }
    made->m_state = DATA_STATE_DERIVED;
    const std::string& p = source.GetPath();
    const std::size_t dot = p.rfind('.');
    // "a.rsh" becomes "a_anaImport.rsh". Keeping the extension matters, as HasAdcChannels looks at
    // it to tell whether the frames carry ADC channels.
    made->SetPath(dot == std::string::npos ? p + "_anaImport"
                                           : p.substr(0, dot) + "_anaImport." + p.substr(dot + 1));
    return made;
}

}  // namespace exporting
