// The rmcalc operations "apd-multi" (the multi-beat maps and one point's
// files) and "apd-single": the single-beat APD maps of IN as the
// single-beat APD window computes them (mask, optional dV/dt detection, one
// of four activation rules, the baseline, optional manual corrections), with
// the maps CSV, the picture, the full-range histogram CSV and the manual
// correction file.
#include "analysis/activation/ApdOperations.h"

#include "analysis/activation/ApdHistogram.h"
#include "analysis/activation/ApdManual.h"
#include "analysis/activation/ApdMulti.h"
#include "analysis/activation/ApdMultiPicture.h"
#include "analysis/activation/ApdRoiPoints.h"
#include "analysis/activation/ApdSingle.h"
#include "analysis/activation/ApdSingleFiles.h"
#include "analysis/activation/ApdSinglePicture.h"
#include "analysis/activation/OperationParams.h"
#include "kernels/PixelWave.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <cctype>

namespace {

using actparams::Flag;
using actparams::Lower;

using processing::OperationContext;
using processing::OperationStatus;
using processing::UsageError;

// The range is not checked here; ApdMultiOp tests its point against W and H before it is used as
// an index.
QPoint Point(const processing::ParamValues& p, const std::string& name, QPoint fallback)
{
    if (!p.Given(name))
        return fallback;
    const std::vector<std::int32_t> v = p.IntList(name, 2);
    return QPoint(v[0], v[1]);
}

// The numbers go out as the tables hold them, without a factor for the sampling time.
QJsonObject RangeJson(const ApdRange& r)
{
    QJsonObject o;
    o["data_min"] = r.dataMin;
    o["data_max"] = r.dataMax;
    o["color_min"] = r.colorMin;
    o["color_max"] = r.colorMax;
    return o;
}

// A path joins filesWritten only after a successful write, so the list holds no failed file. The
// code is the number shown in the message, which lets callers share this function and still report
// their own error.
bool WriteCsv(OperationContext& c, const std::string& path, const std::vector<std::string>& lines,
              const char* code)
{
    if (!text::WriteLines(path, lines, text::LineEnd::CrLf)) {
        msg::Report(std::string("Error[DLG(APD) ") + code + "]: file open error! " + path);
        return false;
    }
    c.filesWritten.push_back(path);
    return true;
}

// Reads and checks the settings, computes the maps in t, merges manual corrections, then writes
// results and files from t. A bad parameter throws UsageError, an input file that cannot be used
// returns Refused, and a failed write returns Failed. Files written before a failure stay on disk
// and in filesWritten.
OperationStatus ApdSingleOp(OperationContext& c)
{
    CRmData& d = *c.data;
    const processing::ParamValues& p = c.params;
    const std::string dvdt = Lower(p.Text("dvdt"));
    if (dvdt != "yes" && dvdt != "no")
        throw UsageError("dvdt must be yes or no");
    ApdSingleSettings s;
    // dvdt picks the default rule and a given rule replaces it. The choice of dV/dt detection
    // further down still follows dvdt alone, so dvdt=yes with rule=3 runs the detection under rule
    // 3.
    s.activationMode = dvdt == "yes" ? kApdMaxDvdt : kApdMaxAmplitude;
    if (p.Given("rule")) {
        s.activationMode = p.Int("rule");
        if (s.activationMode < 1 || s.activationMode > 4)
            throw UsageError("rule must be 1 .. 4");
    }
    s.repolPercent = p.Int("percent");
    if (s.repolPercent < 1 || s.repolPercent > 100)
        throw UsageError("percent must be 1 .. 100");
    const std::string base = Lower(p.Text("baseline"));
    if (base != "auto" && base != "min" && base != "mean")
        throw UsageError("baseline must be auto, min or mean");
    s.manualBaseline = base != "auto";
    s.baselineMean = base == "mean";
    const int T = d.m_geometry.frameCount;
    // Frames outside the record are moved to its ends, not refused: with 100 frames the defaults
    // 100 and 150 both become 99. The inner max keeps the bounds in order when T is 0.
    s.baselineStart = std::clamp(p.Int("base_start"), 0, std::max(T - 1, 0));
    s.baselineEnd = std::clamp(p.Int("base_end"), 0, std::max(T - 1, 0));
    ApdPictureSettings ps;
    ps.zoom = p.Int("zoom");
    if (ps.zoom < 1 || ps.zoom > 4)
        throw UsageError("zoom must be 1 .. 4");
    const std::string tile = Lower(p.Text("tile"));
    if (tile != "horizontal" && tile != "vertical")
        throw UsageError("tile must be horizontal or vertical");
    ps.vertical = tile == "vertical";
    ps.colorMode = Flag(p, "colour") ? 1 : 0;
    ps.contourLines = Flag(p, "contour");
    ps.conductionVelocity = Flag(p, "cv");

    ApdSingleTables t;
    // W and H are read from the tables, so this must come before the default points, the field of
    // view and the manual file's size limit.
    t.Allocate(d);
    const int W = t.W, H = t.H;
    // The default points share a column and lie 20 rows apart around the centre: for 100 x 100
    // they are (40,40) and (40,60).
    ps.p0 = Point(p, "p0", QPoint(W / 2 - 10, H / 2 - 10));
    ps.p1 = Point(p, "p1", QPoint(W / 2 - 10, H / 2 + 10));
    // Without fov one map point counts as one unit in each direction.
    ps.fovX = float(W);
    ps.fovY = float(H);
    if (p.Given("fov")) {
        const std::string f = p.Text("fov");
        const std::size_t comma = f.find(',');
        if (comma == std::string::npos)
            throw UsageError("fov needs x,y in mm");
        ps.fovX = float(text::AtofC(f.substr(0, comma)));
        ps.fovY = float(text::AtofC(f.substr(comma + 1)));
    }

    // The mask is built first because the map computation works on the tables it fills.
    BuildValidMask(d, t);
    if (dvdt == "yes")
        DetectDvdtAndComputeApdMaps(d, d.m_info, s, t);
    else
        ComputeApdMaps(d, d.m_info, s, t);
    if (p.Given("manual")) {
        const std::string path = p.Text("manual");
        // The read is bounded by a size derived from W and H, so a wrong, very large file is not
        // loaded whole.
        const auto lines = text::ReadLinesUpTo(path, ApdManualCsvMaxBytes(W, H));
        if (!lines) {
            msg::Report("Error[DLG(APD) 0639]: file open error! " + path);
            return OperationStatus::Refused;
        }
        if (!ReadApdManualCsv(*lines, W, H, t.manualActivation, t.manualRepol))
            return OperationStatus::Refused;
        // The corrections go in after the maps exist and before the counts, results, picture and
        // CSV are taken from t, so all of those show the corrected state.
        ApplyManualCorrections(d, t);
    }

    int valid = 0, withApd = 0;
    for (std::size_t i = 0; i < t.apd.size(); ++i) {
        valid += t.validMask[i] != 0;
        // A duration of 0 counts as a value; a negative entry means the point has none. This is
        // why the count can differ from that of the valid points.
        withApd += t.apd[i] >= 0;
    }
    c.results["valid_pixels"] = valid;
    c.results["apd_pixels"] = withApd;
    c.results["activation"] = RangeJson(t.activationRange);
    c.results["repolarization"] = RangeJson(t.repolRange);
    c.results["apd"] = RangeJson(t.apdRange);
    // The velocity is computed and reported whatever the cv parameter says; the parameter governs
    // the picture and its cursor marks.
    const ConductionVelocity cv = ComputeConductionVelocity(t, ps.p0.x(), ps.p0.y(), ps.p1.x(), ps.p1.y(),
                                                            ps.fovX, ps.fovY, d.m_geometry.samplingTime);
    c.results["conduction_velocity"] = QString::fromStdString(cv.velocity);
    c.results["conduction_time"] = QString::fromStdString(cv.time);

    // The doubled sign prints one percent sign, so level 90 gives "-ApdMap-90%".
    const std::string suffix = text::FormatC("-ApdMap-%d%%", s.repolPercent);
    if (!WriteCsv(c, c.OutputPath("csv", suffix + ".csv"), ApdMapsCsvLines(d, t, s), "0631"))
        return OperationStatus::Failed;

    MapPalette palette;
    LoadMapColorTable(palette, MapColorRow::SharedMap, "", d.m_palette);
    ApdPicture pic = ComposeApdPicture(d, t, palette.palette, ps);
    // Just the first two entries carry points; the others fill up the four-entry array the marks
    // function takes.
    const std::array<QPoint, 4> cursors{ps.p0, ps.p1, QPoint(), QPoint()};
    if (ps.conductionVelocity)
        DrawApdCursorMarks(pic.image, d, pic.layout, ps.zoom, cursors, 2);
    const std::string picture = c.OutputPath("picture", suffix + ".bmp");
    // An empty string means the picture was saved; otherwise it is the reason, passed on in the
    // message.
    if (const std::string reason = SaveApdPicture(pic.image, picture); !reason.empty()) {
        msg::Report("Error[DLG(APD) 0630]: Save image failed:\n" + reason);
        return OperationStatus::Failed;
    }
    c.filesWritten.push_back(picture);
    c.results["picture_width"] = pic.image.width();
    c.results["picture_height"] = pic.image.height();
    // Where the three maps stand (the bar labels may widen the layout).
    QJsonArray origins;
    for (const QPoint& o : pic.layout.mapOrigins) origins.append(QJsonArray{o.x(), o.y()});
    c.results["map_origins"] = origins;

    // A histogram needs at least two different durations. With none or a single one the message is
    // reported, but the operation goes on and can still end as Done.
    if (t.apdRange.dataMin < t.apdRange.dataMax) {
        ApdHistogram h;
        h.SetMap(t.apd, t.apdRange.dataMin, t.apdRange.dataMax, d.m_geometry.samplingTime);
        // The lines and the count are read only after the map has been set and the histogram
        // opened.
        h.Open();
        if (!WriteCsv(c, c.OutputPath("histogram", "-ApdHistogram.csv"), h.CsvLines(), "0640"))
            return OperationStatus::Failed;
        c.results["histogram_count"] = h.Count();
    } else {
        msg::Report("Error[DLG(APD) 0633]: There is no data that corresponds to the histogram chart making.");
    }
    // The tables are written whether or not a manual file was merged. The path is used as given,
    // without the suffix naming of the other outputs, and the write is tried only when the
    // parameter is present.
    if (p.Given("modify_out") &&
        !WriteCsv(c, p.Text("modify_out"), ApdManualCsvLines(d.GetName(), W, H, t.manualActivation, t.manualRepol),
                  "0638"))
        return OperationStatus::Failed;
    return OperationStatus::Done;
}


// Computes the maps for all points first, then optionally the region's slot, and takes the point
// results, values and overlap from one chosen slot. Bad parameters throw, an unusable region file
// returns Refused, and failed allocation or writing returns Failed.
OperationStatus ApdMultiOp(OperationContext& c)
{
    CRmData& d = *c.data;
    const processing::ParamValues& p = c.params;
    ApdMultiSettings s;
    s.derivThresholdPercent = p.Int("threshold");
    s.repolPercent = p.Int("percent");
    if (s.derivThresholdPercent < 1 || s.derivThresholdPercent > 100 || s.repolPercent < 1 ||
        s.repolPercent > 100)
        throw UsageError("threshold and percent must be 1 .. 100");
    const std::string base = Lower(p.Text("baseline"));
    if (base != "auto" && base != "min" && base != "mean")
        throw UsageError("baseline must be auto, min or mean");
    // Auto clears both switches; min and mean set the manual baseline and differ in baselineMean.
    s.manualBaseline = base != "auto";
    s.baselineMean = base == "mean";
    s.baselineStartFraction = p.Double("bfrom");
    s.baselineEndFraction = p.Double("bto");
    // Written as a negated test so that NaN, which fails every comparison, is refused as well.
    if (!(s.baselineStartFraction >= 0 && s.baselineStartFraction <= 1 && s.baselineEndFraction >= 0 &&
          s.baselineEndFraction <= 1))
        throw UsageError("bfrom and bto are fractions 0 .. 1 of the beat window");
    if (p.Given("fix")) {
        s.fixTime = true;
        s.fixTimeFrames = p.Int("fix");
        if (s.fixTimeFrames < 1)
            throw UsageError("fix must be a frame count above 0");
    }
    // The window's record copy: the overlay switches off, the start frame as given.
    RmInfoBlock info = d.m_info;
    if (p.Given("start")) {
        const int a = p.Int("start");
        if (a < 0 || a >= d.m_geometry.frameCount)
            throw UsageError("start must be a frame of IN");
        info.startFrame = std::uint16_t(a);
    }
    ApdMultiTables t;
    if (!t.Allocate(d))
        return OperationStatus::Failed;
    // The region is read before the maps are computed because roiMode makes that computation cover
    // every point, not just the valid ones.
    std::optional<ApdRoiRegion> roi;
    if (p.Given("roi")) {
        const auto lines = text::ReadHeaderLines(p.Text("roi"));
        if (!lines) {
            msg::Report("Error[DLG 0605]: File can not open! " + p.Text("roi"));
            return OperationStatus::Refused;
        }
        roi = ReadApdRoiPoints(*lines, t.W, t.H);
        if (!roi)
            return OperationStatus::Refused;
        s.roiMode = true;
    }
    // The mask must be in t before the maps, which use it to choose their points.
    BuildMultiValidMask(d, t);
    if (!ComputeMultiApdMaps(d, info, s, t))
        return OperationStatus::Failed;
    std::vector<double> roiValues;
    if (roi) {
        roiValues = pixelwave::RegionWave(
            d.m_frames, d.m_background, d.m_geometry,
            pixelwave::PixelWaveSettings::From(info, d.m_geometry),
            pixelwave::MakeRegionShape(roi->shape == 0 ? roi->pixels : roi->vertices, roi->shape));
        // This has to run after the maps: it replaces the APD range and the mean beat count with
        // those of the region. With a region, apd_min, apd_max and mean_beat_count below therefore
        // describe the region, while valid_pixels still counts map points.
        ComputeRoiApd(roiValues, info, s, t);
        c.results["roi_cycle_length"] = t.perSlot[t.RoiSlot()].cycleLength;
        c.results["roi_count"] = t.perSlot[t.RoiSlot()].count;
        c.results["roi_mean"] = t.perSlot[t.RoiSlot()].mean;
    }
    const QPoint pt = Point(p, "point", QPoint(t.W / 2, t.H / 2));
    // The check stands before the first use of Index, which does no range test of its own.
    if (pt.x() < 0 || pt.y() < 0 || pt.x() >= t.W || pt.y() >= t.H)
        throw UsageError("point must lie in the region");
    c.results["valid_pixels"] = t.validCount;
    c.results["apd_min"] = t.apdMin;
    c.results["apd_max"] = t.apdMax;
    c.results["mean_beat_count"] = t.meanBeatCount;
    QJsonObject ranges;
    // These limits are in frames; the picture's labels show the same limits multiplied by the
    // sampling time.
    ranges["mean_max"] = t.meanRangeMax;
    ranges["mean_min"] = t.meanRangeMin;
    ranges["sd_max"] = t.sdRangeMax;
    ranges["sd_min"] = t.sdRangeMin;
    c.results["ranges"] = ranges;
    // A reference into t, valid because the slots are not resized after this. With a region the
    // point's coordinates no longer choose the slot, so point_cycle_length and point_beats are the
    // region's.
    const ApdMultiSlot& slot = roi ? t.perSlot[t.RoiSlot()] : t.perSlot[t.Index(pt.x(), pt.y())];
    c.results["point_cycle_length"] = slot.cycleLength;
    c.results["point_beats"] = int(slot.beats.size());
    const std::string suffix = text::FormatC("-ApdMapMulti-%d%%", s.repolPercent);
    if (!text::WriteLines(c.OutputPath("csv", suffix + ".csv"), ApdMultiMapCsvLines(d, t, s), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG(APD2) 0644]: file open error! " + c.OutputPath("csv", suffix + ".csv"));
        return OperationStatus::Failed;
    }
    c.filesWritten.push_back(c.OutputPath("csv", suffix + ".csv"));
    {
        const int zoom = p.Int("zoom");
        if (zoom < 1 || zoom > 4)
            throw UsageError("zoom must be 1 .. 4");
        MapPalette palette;
        LoadMapColorTable(palette, MapColorRow::SharedMap, "", d.m_palette);
        // The picture reads the first W * H slots, so the region's result does not appear in it.
        const ApdMultiPicture pic =
            ComposeApdMultiPicture(d, t, palette.palette, zoom, Flag(p, "colour") ? 1 : 0, Flag(p, "contour"));
        const std::string picture = c.OutputPath("picture", suffix + ".bmp");
        if (const std::string reason = SaveApdPicture(pic.image, picture); !reason.empty()) {
            msg::Report("Error[DLG(APD) 0643]: Save image failed:\n" + reason);
            return OperationStatus::Failed;
        }
        c.filesWritten.push_back(picture);
        c.results["picture_width"] = pic.image.width();
        c.results["picture_height"] = pic.image.height();
    }
    if (p.Given("values")) {
        // A point outside the mask has no durations to list, so a message takes the place of the
        // file and the operation continues. The region slot is not tied to the mask and is always
        // written.
        if (!roi && !t.validMask[t.Index(pt.x(), pt.y())]) {
            msg::Report("ERROR: no APD data!");
        } else {
            const std::string path = p.Text("values");
            if (!WriteCsv(c, path,
                          ApdValuesCsvLines(d.GetName(), slot, bool(roi), pt.x(), pt.y(), s.repolPercent,
                                            d.m_geometry.samplingTime),
                          "0644"))
                return OperationStatus::Failed;
        }
    }
    if (p.Given("overlap")) {
        pixelwave::WaveInfo found;
        // The point's wave is computed even with a region, because its filtered background goes
        // into the file's first line.
        const std::vector<double> wave =
            pixelwave::PointWave(d.m_frames, d.m_background, d.m_geometry,
                                 pixelwave::PixelWaveSettings::From(info, d.m_geometry), pt, &found);
        // The beats in slot were found on one wave, and the same wave has to be cut at them: the
        // region's with a region, else the point's.
        const std::vector<double>& shown = roi ? roiValues : wave;
        const std::string first = ApdOverlapBackLine(d, pt.x(), pt.y(), found.backgroundValue);
        // The end frame comes from the measurement's record; the copy differs from it only in the
        // start frame, so both give the same end.
        if (!WriteCsv(c, p.Text("overlap"),
                      ApdOverlapCsvLines(first, slot, shown, d.m_info.endFrame), "0644"))
            return OperationStatus::Failed;
    }
    return OperationStatus::Done;
}

}  // namespace

// Adds both operations to the registry. Names and defaults are matched by text with the parameter
// reads in ApdSingleOp and ApdMultiOp, so a renamed row must be renamed there too.
void RegisterApdOperations(processing::OperationRegistry& registry)
{
    processing::Operation op;
    op.name = "apd-single";
    op.summary = "single-beat APD maps of IN: maps CSV, picture, histogram CSV";
    // rule, manual, p0, p1 and fov have no default text; the operation reads them only when given
    // and otherwise uses its own fallback. The rows ending in true are the files it writes.
    op.params = {
        {"dvdt", "no", "yes: maximal dV/dt detection (and rule 1 by default)"},
        {"rule", "", "activation rule: 1 maximal dV/dt, 2 half-maximal amplitude, 3 maximal amplitude, "
                     "4 half-maximal dV/dt (default 1 with dvdt=yes, else 3)"},
        {"percent", "90", "repolarisation level N, 1 .. 100"},
        {"baseline", "auto", "auto | min | mean"},
        {"base_start", "100", "first frame of the baseline range"},
        {"base_end", "150", "last frame of the baseline range"},
        {"manual", "", "a -ApdMap-Modify.csv merged into the maps"},
        {"zoom", "1", "picture zoom 1 .. 4"},
        {"tile", "horizontal", "horizontal | vertical"},
        {"colour", "1", "1 palette, 0 grey"},
        {"contour", "1", "1: contour lines"},
        {"cv", "1", "1: conduction velocity between p0 and p1"},
        {"p0", "", "x,y of the first point (default W/2-10,H/2-10)"},
        {"p1", "", "x,y of the second point (default W/2-10,H/2+10)"},
        {"fov", "", "field of view x,y in mm (default W,H)"},
        {"csv", "", "maps CSV (-ApdMap-N%.csv)", false, true},
        {"picture", "", "picture, BMP or JPEG by extension (-ApdMap-N%.bmp)", false, true},
        {"histogram", "", "histogram CSV of the full range (-ApdHistogram.csv)", false, true},
        {"modify_out", "", "the manual correction tables as -ApdMap-Modify.csv", false, true},
    };
    op.run = ApdSingleOp;
    registry.Add(std::move(op));

    processing::Operation multi;
    multi.name = "apd-multi";
    multi.summary = "multi-beat APD maps of IN: mean and SD map CSV, one point's APD values and overlapping beats";
    // ApdMultiOp sets threshold, percent, baseline, bfrom and bto from these rows on each run, so
    // the defaults here take effect and not those in ApdMultiSettings. Both agree at present: 50,
    // 90, mean, 0.1 and 0.2.
    multi.params = {
        {"threshold", "50", "beat threshold, percent of the most negative smoothed derivative"},
        {"percent", "90", "repolarisation level N, 1 .. 100"},
        {"baseline", "mean", "auto | min | mean"},
        {"bfrom", "0.1", "start of the baseline window, fraction of the beat window"},
        {"bto", "0.2", "end of the baseline window, fraction of the beat window"},
        {"fix", "", "fixed length in frames in place of the cycle length for the baseline window"},
        {"start", "", "start frame (default the measurement's)"},
        {"roi", "", "a -ROI-pt.csv region point file: the region's APD for values and overlap"},
        {"point", "", "x,y of the point of values and overlap (default the region centre)"},
        {"zoom", "1", "picture zoom 1 .. 4"},
        {"colour", "1", "1 palette, 0 grey"},
        {"contour", "1", "1: contour lines"},
        {"csv", "", "mean and SD map CSV (-ApdMapMulti-N%.csv)", false, true},
        {"picture", "", "mean and SD map picture, BMP or JPEG by extension (-ApdMapMulti-N%.bmp)", false, true},
        {"values", "", "APD of every beat of the point", false, true},
        {"overlap", "", "the point's beats laid over each other", false, true},
    };
    multi.run = ApdMultiOp;
    registry.Add(std::move(multi));
}
