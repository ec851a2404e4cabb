/*
 * Registers the export steps and the analog import with the operation registry and holds the
 * helpers they share. A step typically applies its parameters to the measurement's display block
 * (ApplyRange, PrepareRendering, ApplyWaveFilters); WriteExport then settles the output path,
 * refuses it if it is a recording in use, runs the writer and notes the file. Parameters must be
 * applied before the writer runs, because it is handed the measurement and not the parameters'
 * range. The range and display changes are not undone here. Bad parameters throw UsageError, while
 * a failed write comes back as a status.
 */
#include "export/ExportOperations.h"

#include "export/DataCsvExport.h"
#include "export/ExportFrames.h"
#include "export/ExportFrameImage.h"
#include "export/MovieExport.h"
#include "export/MultiTiffExport.h"
#include "export/OwnRecording.h"
#include "export/SimpleExport.h"
#include "export/WaveCsvExport.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "data/GsdReader.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasRendering.h"
#include "view/DataNaming.h"
#include "view/DataPlacement.h"
#include "processing/CalcOperation.h"

#include <QFileInfo>
#include <QFont>
#include <QJsonArray>

using processing::Operation;
using processing::OperationContext;
using processing::OperationStatus;
using processing::ParamInfo;
using processing::UsageError;

namespace exporting {
namespace {

// The display-block values an export takes from the stored block unless given.
const std::vector<ParamInfo> kRangeParams = {
    {"start", "", "first frame of the range (default: the stored display range)"},
    {"end", "", "last frame of the range"},
    {"step", "", "frame step of the range"},
    {"real", "", "1: the real-intensity grey display"},
};
// The order matters: export-bmp picks zoom, smooth and colors out of this list as entries 0, 1 and
// 4. A new entry goes at the end.
const std::vector<ParamInfo> kRenderParams = {
    {"zoom", "", "zoom of the images (1, 2, 3, 4, 6, 8, -2, -4)"},
    {"smooth", "", "1: smooth zoom (\"interpolation\")"},
    {"time", "0", "1: the frame time written into each image"},
    {"corner", "0", "corner of the time text: 0 left-top, 1 left-bottom, 2 right-top, 3 right-bottom"},
    {"colors", "", "colour table file (default: the application's)"},
};

std::vector<ParamInfo> Join(std::initializer_list<std::vector<ParamInfo>> lists)
{
    std::vector<ParamInfo> out;
    for (const auto& l : lists)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

// The default stays empty, because the real one depends on IN's name and is worked out by
// OutputPath from the suffix the step passes. The last field is set for these output parameters
// alone.
ParamInfo Output(const char* name, const char* meaning) { return ParamInfo{name, "", meaning, false, true}; }

// Writes only what was given, so the stored range stays in force otherwise. It does not compare
// start, end and the frame count: ExportFrameList cuts the range at the last frame and yields
// nothing for a start past the end.
void ApplyRange(OperationContext& ctx)
{
    RmInfoBlock& i = ctx.data->m_info;
    const processing::ParamValues& p = ctx.params;
    // Clamped before it is narrowed: 70000 becomes 65535, where the cast alone would wrap it to
    // 4464.
    if (p.Given("start"))
        i.startFrame = std::uint16_t(std::clamp(p.Int("start"), 0, 65535));
    if (p.Given("end"))
        i.endFrame = std::uint16_t(std::clamp(p.Int("end"), 0, 65535));
    if (p.Given("step")) {
        // A step below 1 is refused here, although ExportFrameList would read a stored one as 1;
        // too large a step is only cut to the 16-bit limit.
        if (p.Int("step") < 1)
            throw UsageError("step: 1 or more");
        i.movieStep = std::int16_t(std::min(p.Int("step"), 32767));
    }
    if (p.Given("real"))
        i.real = p.Int("real") != 0;
}

// The display settings of the rendered exports, and a main image to render.
void PrepareRendering(OperationContext& ctx)
{
    // Order counts here: zoom and smoothing are in the block before an image is added, and the
    // colour table is applied after that, so a newly added image gets it too.
    CRmData& d = *ctx.data;
    const processing::ParamValues& p = ctx.params;
    if (p.Given("zoom")) {
        const int z = p.Int("zoom");
        if (z != 1 && z != 2 && z != 3 && z != 4 && z != 6 && z != 8 && z != -2 && z != -4)
            throw UsageError("zoom: 1, 2, 3, 4, 6, 8, -2 or -4");
        d.m_info.zoom = z;
    }
    if (p.Given("smooth"))
        d.m_info.interpolation = p.Int("smooth") != 0;
    if (!d.GetMainImage())
        d.AddImage();
    // The images take the application's colour table, or the file given.
    d.ApplyColorTable();
    // Comes after ApplyColorTable, which would otherwise put the application's table over the one
    // from the file.
    if (p.Given("colors")) {
        // Read fills a copy, so the palette in use is unchanged when the file cannot be read.
        ColorTable table = d.m_palette;
        if (!ColorTableFile::Read(p.Text("colors"), table))
            throw UsageError("colors: cannot read " + p.Text("colors"));
        d.m_palette = table;
        for (const auto& img : d.m_images) img->SetPalette(table);
    }
}

QFont TextFont()
{
    QFont f("DejaVu Sans");
    // A size in pixels keeps the stamped text the same height whatever the screen's resolution,
    // which a point size would not.
    f.setPixelSize(13);
    return f;
}

OperationStatus Wrote(OperationContext& ctx, bool ok, const std::string& path)
{
    // A file is listed in filesWritten only when its writer reported success.
    if (!ok)
        return OperationStatus::Failed;
    ctx.filesWritten.push_back(path);
    return OperationStatus::Done;
}

// The recordings no export step writes over: IN, the files its measurement
// was read from, and those of every measurement on rmcalc's canvas.
std::vector<std::string> StepRecordings(const OperationContext& ctx)
{
    std::vector<std::string> files;
    if (ctx.inputPath != "-")
        files.push_back(ctx.inputPath);
    if (ctx.data)
        for (std::string& f : RecordingsOf(*ctx.data))
            files.push_back(std::move(f));
    if (ctx.canvas)
        for (std::string& f : RecordingsOf(*ctx.canvas))
            files.push_back(std::move(f));
    return files;
}

// Writes an export step's output file, the value of NAME=PATH or IN's stem
// + `suffix` (OperationContext::OutputPath), with `write(path)`; refused,
// with nothing written, when that file is the recording exported.
template <typename Write>
OperationStatus WriteExport(OperationContext& ctx, const std::string& name, const std::string& suffix,
                            Write write)
{
    // The path is settled once and used for the check, the write and the list of files, so the
    // three cannot disagree. The check comes first because the writer may replace an existing file
    // as soon as it runs.
    const std::string path = ctx.OutputPath(name, suffix);
    if (RefusedOverRecording(path, StepRecordings(ctx)))
        return OperationStatus::Refused;
    return Wrote(ctx, write(path), path);
}

SimpleExportOptions RawOptions(const OperationContext& ctx)
{
    // The values are read without asking Given: the entries of kRawParams carry defaults, so
    // header is on unless it is switched off.
    SimpleExportOptions o;
    o.insertChannel1 = ctx.params.Int("insert1") != 0;
    o.insertChannel2 = ctx.params.Int("insert2") != 0;
    o.header = ctx.params.Int("header") != 0;
    return o;
}

const std::vector<ParamInfo> kRawParams = {
    {"insert1", "0", "1: analog channel 1 at ROI pixel (0,0)"},
    {"insert2", "0", "1: analog channel 2 at ROI pixel (0,1)"},
    {"header", "1", "1: .dhb/.dha with header, 0: .dnb/.dna"},
};

// "waves=x,y,x,y,..." point waves added to the measurement's own.
void AddPointWaves(OperationContext& ctx)
{
    // Must run after ApplyWaveFilters, since Compute is given the display block, with its filter
    // settings, at the moment the wave is added.
    if (!ctx.params.Given("waves"))
        return;
    CRmData& d = *ctx.data;
    const auto v = ctx.params.IntList("waves");
    if (v.size() % 2)
        throw UsageError("waves: x,y pairs expected");
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        // The points count from the ROI's corner, so in an ROI of 64 x 50 the last valid pair is
        // 63,49.
        if (v[i] < 0 || v[i + 1] < 0 || v[i] >= d.m_geometry.roiWidth || v[i + 1] >= d.m_geometry.roiHeight)
            throw UsageError("waves: outside the region of interest");
        d.m_waves.emplace_back(new CRmWave(d.m_frames, d.m_background, QPoint(v[i], v[i + 1]),
                                           d.m_geometry.frameCount, 0, false, d.m_geometry));
        d.m_waves.back()->Compute(d.m_info);
    }
}

void ApplyWaveFilters(OperationContext& ctx)
{
    // Unlike zoom or a step below 1, values out of range are not refused but drawn to the nearest
    // limit: a radius of 40 becomes 25 and a time constant of 0 becomes 1.
    RmInfoBlock& i = ctx.data->m_info;
    const processing::ParamValues& p = ctx.params;
    if (p.Given("radius"))
        i.spatialRadius = std::clamp(p.Int("radius"), 0, 25);
    if (p.Given("circle"))
        i.circle = p.Int("circle") != 0;
    if (p.Given("soft"))
        i.softCubic = p.Int("soft") != 0;
    if (p.Given("tcnst"))
        i.waveFilterTime = std::clamp(p.Int("tcnst"), 1, 10);
}

const std::vector<ParamInfo> kWaveParams = {
    {"waves", "", "point waves to add: x,y,x,y,... (ROI coordinates)"},
    {"radius", "", "wave filter radius 0..25"},
    {"circle", "", "1: disc instead of square"},
    {"soft", "", "1: soft-cubic filter"},
    {"tcnst", "", "wave time constant 1..10"},
};

// "Canvas Image Save As..": the measurement on Falvora's canvas (placed as
// Falvora places a recording it opens on an empty canvas, once), page 0..3
// of the canvas as a picture.
OperationStatus CanvasImage(OperationContext& ctx)
{
    // The parameters, the canvas pointer and the output path are checked before the document or
    // the measurement is touched, so a usage error leaves both as they were.
    const int page = ctx.params.Int("page");
    if (page < 0 || page > 3)
        throw UsageError("page: 0 (all pages), 1, 2 or 3");
    const std::string path = ctx.OutputPath("picture", "-CanvasImage.bmp");
    const QString kind = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (kind != "bmp" && kind != "jpg" && kind != "jpeg" && kind != "png")
        throw UsageError("picture: the name must end in .bmp, .jpg or .png");
    if (!ctx.canvas)
        throw UsageError("needs the canvas document of rmcalc");
    if (RefusedOverRecording(path, StepRecordings(ctx)))
        return OperationStatus::Refused;
    CTarqoDoc& doc = *ctx.canvas;
    CRmData& d = *ctx.data;
    CTarqoApp& app = TheApp();
    const view::CanvasSettings canvas = view::LoadSavedCanvas(app);
    // The size comes from saved settings, not from the step's parameters, so a bad one is reported
    // as a failure rather than thrown as a usage error.
    if (canvas.width < 1 || canvas.width > view::kMaxCanvasWidth || canvas.height < 1 ||
        canvas.height > view::kMaxCanvasHeight) {
        msg::Report(text::FormatC("canvas-image: the canvas of the settings, %d x %d, is not within "
                                  "1 x 1 to %d x %d",
                                  canvas.width, canvas.height, view::kMaxCanvasWidth,
                                  view::kMaxCanvasHeight));
        return OperationStatus::Failed;
    }
    // When d is already the document's current data it counts as placed, so a further page is
    // drawn from the same placement and the images are kept.
    if (doc.GetCurrentData() != &d) {
        // Placed once, as a recording just opened: the images an earlier step
        // made for its pictures give way to the first image of the set-up.
        d.m_images.clear();
        view::SetUpNewData(doc, d, app, canvas.width, canvas.height);
    }
    // Position and size go into the results before the picture is saved, so they are there even
    // when saving fails. Width and height are those of the page asked for.
    ctx.results["imageX"] = d.GetImageRect().x();
    ctx.results["imageY"] = d.GetImageRect().y();
    ctx.results["width"] = CanvasPageRect(canvas.width, canvas.height, page).width();
    ctx.results["height"] = CanvasPageRect(canvas.width, canvas.height, page).height();
    // The title above the image is the name Falvora gives the recording it
    // opens on an empty canvas; rmcalc's own name (unique among processes,
    // as its shared sections) comes back afterwards.
    const std::string ownName = d.m_info.displayName;
    // The name is changed for the duration of SaveCanvasImage only and is put back before the
    // result is looked at, so a save that reports failure restores it as well.
    d.m_info.displayName = view::MakeUniqueDataName(d.GetPath(), {}, {}, nullptr);
    const int saved = SaveCanvasImage(doc, canvas, path, page);
    d.m_info.displayName = ownName;
    return Wrote(ctx, saved == 1, path);
}

}  // namespace

// Each entry pairs a name, a help text and parameters with the function that runs the step.
// import-analog-csv is the sole entry with the second flag true, and the sole one that sets
// ctx.replacement.
void RegisterExportOperations(processing::OperationRegistry& r)
{
    r.Add(Operation{"export-simple-binary", "the displayed range as 16-bit values (.dhb with header, .dnb)",
                    Join({kRangeParams, kRawParams, {Output("file", "output (default: IN's stem + .dhb/.dnb)")}}),
                    true, false, 0, [](OperationContext& ctx) {
                        ApplyRange(ctx);
                        const SimpleExportOptions o = RawOptions(ctx);
                        // The suffix follows the header option: header=0 gives .dnb. The lambda
                        // may capture o by reference because WriteExport runs it before returning.
                        return WriteExport(ctx, "file", o.header ? ".dhb" : ".dnb", [&](const std::string& path) {
                            return ExportSimpleBinary(*ctx.data, path, o);
                        });
                    }});
    r.Add(Operation{"export-simple-ascii", "the displayed range as \"%d,\" text (.dha with header, .dna)",
                    Join({kRangeParams, kRawParams, {Output("file", "output (default: IN's stem + .dha/.dna)")}}),
                    true, false, 0, [](OperationContext& ctx) {
                        ApplyRange(ctx);
                        const SimpleExportOptions o = RawOptions(ctx);
                        return WriteExport(ctx, "file", o.header ? ".dha" : ".dna", [&](const std::string& path) {
                            return ExportSimpleAscii(*ctx.data, path, o);
                        });
                    }});
    r.Add(Operation{"export-simple-csv", "the stored values of the displayed range as CSV",
                    Join({kRangeParams, {Output("file", "output (default: IN's stem + .csv)")}}), true, false, 0,
                    [](OperationContext& ctx) {
                        ApplyRange(ctx);
                        return WriteExport(ctx, "file", ".csv", [&](const std::string& path) {
                            return ExportSimpleCsv(*ctx.data, path);
                        });
                    }});
    r.Add(Operation{"export-tiff-gray16", "background and real intensities of the range as 16-bit TIFF pages",
                    Join({kRangeParams, {Output("file", "output (default: IN's stem + .tif)")}}), true, false, 0,
                    [](OperationContext& ctx) {
                        // No PrepareRendering here: ExportMultiTiffGray16 is given only the
                        // measurement and the path, and the step offers no zoom, text or colour
                        // parameters.
                        ApplyRange(ctx);
                        return WriteExport(ctx, "file", ".tif", [&](const std::string& path) {
                            return ExportMultiTiffGray16(*ctx.data, path);
                        });
                    }});
    r.Add(Operation{"export-tiff", "the range rendered as the canvas shows it, one RGB TIFF page a frame",
                    Join({kRangeParams, kRenderParams, {Output("file", "output (default: IN's stem + .tif)")}}),
                    true, false, 0, [](OperationContext& ctx) {
                        // The range goes first so that real is already in the block when
                        // PrepareRendering adds an image or gives it colours.
                        ApplyRange(ctx);
                        PrepareRendering(ctx);
                        return WriteExport(ctx, "file", ".tif", [&](const std::string& path) {
                            return ExportMultiTiff(*ctx.data, path, ctx.params.Int("time") != 0,
                                                   ctx.params.Int("corner"), TextFont());
                        });
                    }});
    r.Add(Operation{"export-avi", "the range rendered as an uncompressed AVI (8-bit grey when real=1)",
                    Join({kRangeParams, kRenderParams,
                          {{"speed", "10", "frames per second"},
                           {"encoder", "", "libavcodec encoder (default: uncompressed)"},
                           Output("avi", "output (default: IN's stem + .avi)")}}),
                    true, false, 0, [](OperationContext& ctx) {
                        ApplyRange(ctx);
                        PrepareRendering(ctx);
                        AviCompression c;
                        // Only the encoder is set. The other fields keep their defaults: the
                        // encoder's own quality, no data rate asked for, a key frame at every
                        // frame. An empty name means uncompressed.
                        c.encoder = ctx.params.Text("encoder");
                        return WriteExport(ctx, "avi", ".avi", [&](const std::string& path) {
                            return ExportAvi(*ctx.data, path, ctx.params.Int("time") != 0,
                                             ctx.params.Int("corner"), ctx.params.Int("speed"), c, TextFont());
                        });
                    }});
    r.Add(Operation{"export-images", "one BMP or JPEG picture per frame of the range (<base>-%05dfrm.<ext>)",
                    Join({kRangeParams, kRenderParams,
                          {{"format", "bmp", "bmp or jpg"}, Output("base", "base name (default: IN's stem)")}}),
                    true, false, 0, [](OperationContext& ctx) {
                        ApplyRange(ctx);
                        PrepareRendering(ctx);
                        const std::string f = ctx.params.Text("format");
                        // Checked here because the word is used twice below, as the picture type
                        // and as the extension in the file names.
                        if (f != "bmp" && f != "jpg")
                            throw UsageError("format: bmp or jpg");
                        const std::string base = ctx.OutputPath("base", "");
                        std::string status;
                        // Bypasses WriteExport, which handles a single path; this step writes one
                        // file per frame. A failure lists none of them.
                        if (!ExportImageSequence(*ctx.data, base, f == "jpg" ? 1 : 0, ctx.params.Int("time") != 0,
                                                 ctx.params.Int("corner"), TextFont(), status))
                            return OperationStatus::Failed;
                        // The names are worked out again from the display range, as the export
                        // does not return them: start=0, end=4 and step=2 list three files, for
                        // frames 0, 2 and 4.
                        for (std::int32_t k : ExportFrameListOf(*ctx.data))
                            ctx.filesWritten.push_back(SequenceFileName(base, k, f));
                        return OperationStatus::Done;
                    }});
    r.Add(Operation{"export-wave-csv", "the waves as one CSV table (options: bit word 1 filtered, 2 /average, "
                                       "4 invert, 8 /background, 16 /background max)",
                    Join({kWaveParams,
                          {{"options", "15", "bit word of the value options"},
                           {"normalized", "0", "1: the older normalised dF/F layout"},
                           Output("csv", "output (default: IN's stem + -wave.csv)")}}),
                    true, false, 0, [](OperationContext& ctx) {
                        ApplyWaveFilters(ctx);
                        AddPointWaves(ctx);
                        return WriteExport(ctx, "csv", "-wave.csv", [&](const std::string& path) {
                            // The bit word counts only for the current layout; normalized=1 leaves
                            // it unread. The default 15 is 1 + 2 + 4 + 8: filtered, divided by
                            // average and background, inverted, without the background maximum.
                            return ctx.params.Int("normalized") != 0
                                       ? ExportNormalizedWaveCsv(*ctx.data, path)
                                       : ExportWaveCsv(*ctx.data, path, ctx.params.Int("options"));
                        });
                    }});
    r.Add(Operation{"export-image-csv", "one frame as background, image data and ratio tables",
                    {{"frame", "", "the frame (default: the frame the current image shows)"},
                     Output("csv", "output (default: IN's stem + -<frame>frm.csv)")},
                    true, false, 0, [](OperationContext& ctx) {
                        const std::int32_t f =
                            ctx.params.Given("frame") ? ctx.params.Int("frame") : CurrentImageFrame(*ctx.data);
                        // The frame number is part of the default name, so exports of frames 12
                        // and 13 end in -12frm.csv and -13frm.csv and do not replace each other.
                        // ExportImageCsv, not this step, rejects a frame outside the measurement.
                        const std::string suffix = "-" + std::to_string(f) + "frm.csv";
                        return WriteExport(ctx, "csv", suffix, [&](const std::string& path) {
                            return ExportImageCsv(*ctx.data, f, path);
                        });
                    }});
    r.Add(Operation{"export-analog-csv", "every analog channel, one row per analog sample",
                    {Output("csv", "output (default: IN's stem + -anawave.csv)")}, true, false, 0,
                    [](OperationContext& ctx) {
                        return WriteExport(ctx, "csv", "-anawave.csv", [&](const std::string& path) {
                            return ExportAnalogWaveCsv(*ctx.data, path);
                        });
                    }});
    r.Add(Operation{"export-adc-csv", "the eight ADC channels of a Sarnex recording",
                    {Output("csv", "output (default: IN's stem + -ADCwave.csv)")}, true, false, 0,
                    [](OperationContext& ctx) {
                        // ExportAdcWaveCsv tests HasAdcChannels itself, so a recording of another
                        // kind ends as Failed with no file written.
                        return WriteExport(ctx, "csv", "-ADCwave.csv", [&](const std::string& path) {
                            return ExportAdcWaveCsv(*ctx.data, path);
                        });
                    }});
    r.Add(Operation{"import-analog-csv",
                    "a copy named \"<display name>_anaImport\" whose analog channels are the columns "
                    "of a CSV file",
                    {{"file", "", "the CSV file", true},
                     {"sampling", "", "ms between two rows (default: the sampling time)"},
                     {"rows", "", "rows to read (default: the frame count)"},
                     {"channels", "", "channel count (default: the measurement's)"},
                     {"start-row", "3", "first row read, from 1"},
                     {"start-column", "1", "first column read, from 1"}},
                    true, true, 0, [](OperationContext& ctx) {
                        // The import does not write into the loaded measurement; it reads defaults
                        // from it and fills a copy.
                        const CRmData& source = *ctx.data;
                        const processing::ParamValues& p = ctx.params;
                        AnalogImportSettings s;
                        // With the default, one row serves one frame and the default rows fill the
                        // channel exactly. A sampling of a quarter of the frame time needs four
                        // rows per frame, so rows has to be given as well, or the remaining
                        // samples stay 0.
                        s.samplingTime = p.Given("sampling") ? p.Float("sampling") : source.m_geometry.samplingTime;
                        s.rows = p.Given("rows") ? p.Int("rows") : source.m_geometry.frameCount;
                        s.channels = p.Given("channels") ? p.Int("channels") : source.m_analogLayout.channelCount;
                        s.startRow = p.Int("start-row");
                        s.startColumn = p.Int("start-column");
                        // Tested before the copy is made. The negated comparison also turns away a
                        // NaN, and 256 channels fit the 16-bit channel count of the layout.
                        if (!(s.samplingTime > 0) || s.rows < 0 || s.rows > (1 << 24) || s.channels < 1 ||
                            s.channels > 256)
                            throw UsageError("sampling > 0, rows up to 2^24, channels 1..256");
                        auto made = MakeAnalogImportCopy(source, {&source});
                        if (!made)
                            return OperationStatus::Failed;
                        const bool ok = ImportAnalogCsv(*made, p.Text("file"), s);
                        // The results are filled whether or not the import succeeded, and before
                        // made is moved away, after which it is null.
                        ctx.results["name"] = QString::fromStdString(made->GetName());
                        ctx.results["path"] = QString::fromStdString(made->GetPath());
                        ctx.results["channels"] = made->m_analogLayout.channelCount;
                        ctx.results["samplesPerFrame"] = made->m_analogLayout.samplesPerFrame;
                        // The new measurement takes the place of the loaded one, also
                        // when the import failed (it then keeps the copied channels).
                        ctx.replacement = std::move(made);
                        return ok ? OperationStatus::Done : OperationStatus::Failed;
                    }});
    r.Add(Operation{"export-bmp",
                    "the main image as the canvas shows it (frame cursor 1), one 24-bit BMP (\"BMP export\")",
                    Join({{kRenderParams[0], kRenderParams[1], kRenderParams[4],
                           Output("bmp", "output (default: IN's stem + -<frame>frm.bmp)")}}),
                    true, false, 0, [](OperationContext& ctx) {
                        CRmData& d = *ctx.data;
                        PrepareRendering(ctx);
                        // The image is rendered again because PrepareRendering may have changed
                        // zoom, smoothing or colours since it was last drawn.
                        if (CRmImg* img = d.GetMainImage())
                            img->SetFrameFromList(d.m_info, 1);
                        const std::string suffix = "-" + std::to_string(d.m_info.frameCursors[0]) + "frm.bmp";
                        return WriteExport(ctx, "bmp", suffix, [&](const std::string& path) {
                            if (ExportImageBmp(d, d.GetMainImage(), path))
                                return true;
                            msg::Report("Error[VIEW 0177]: BMP File Open Error");
                            return false;
                        });
                    }});
    r.Add(Operation{"canvas-image",
                    "the canvas as a picture (\"Canvas Image Save As..\"): the measurement placed as "
                    "Falvora places a recording it opens on an empty canvas (first image, default view), "
                    "on the canvas of Falvora's settings (size, pages, grid); BMP, JPEG or PNG by the "
                    "picture's extension",
                    {{"page", "0", "0 the whole canvas; 1, 2, 3 its top, middle, bottom third "
                                   "(a canvas above 800 rows, else the whole canvas)"},
                     Output("picture", "output, .bmp, .jpg or .png (default: IN's stem + -CanvasImage.bmp)")},
                    true, false, 0, CanvasImage});
    r.Add(Operation{"save-frame-range",
                    "the display range (start to end, every frame, the ROI) as a new .gsd (\"Partial Save\")",
                    {Output("file", "output (default: IN's stem + _<start>_<end>frm.gsd)")},
                    true, false, 0, [](OperationContext& ctx) {
                        CRmData& d = *ctx.data;
                        // FrameRangeFileName gives a whole path, but OutputPath wants a suffix.
                        // For x/rec.gsd the part x/rec is cut from x/rec_10_20frm.gsd, which
                        // leaves _10_20frm.gsd. This holds only as long as both functions keep the
                        // same stem.
                        const std::string suffix = FrameRangeFileName(d).substr(
                            view::PathWithoutExtension(d.GetPath()).size());
                        const std::string path = gsd::DataFilePath(ctx.OutputPath("file", suffix));
                        return Wrote(ctx, d.SaveGsdFrameRange(path) == 1, path);
                    }});
}

}  // namespace exporting
