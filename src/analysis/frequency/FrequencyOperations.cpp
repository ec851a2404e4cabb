/*
 * Makes the frequency analyses available as named operations. A handler reads and checks its
 * parameters from the context, runs the computation on the loaded measurement, puts its numbers
 * into ctx.results and adds the files it wrote to ctx.filesWritten. Wrong parameters are thrown as
 * UsageError, while failures of the work itself come back as a status. The spectrum and the band
 * filter share RunSpectra, so both see the same waves, window and N. The band filter in canvas
 * mode and the pulse-noise filter hand a new measurement over in ctx.replacement; the band filter
 * in analog mode changes the loaded samples in place.
 */
#include "analysis/frequency/FrequencyOperations.h"

#include "analysis/frequency/Autocorrelation.h"
#include "analysis/frequency/CorrelationMap.h"
#include "analysis/frequency/DfMap.h"
#include "analysis/frequency/FftFilteredData.h"
#include "analysis/frequency/FftRadix2.h"
#include "analysis/frequency/FftSpectra.h"
#include "analysis/frequency/PhaseMap.h"
#include "analysis/frequency/PulseNoise.h"
#include "kernels/PixelWave.h"
#include "canvas/ColorTableFile.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"

#include <QJsonArray>

#include <cmath>
#include <sstream>

using processing::OperationContext;
using processing::OperationStatus;
using processing::ParamInfo;
using processing::UsageError;

namespace {

// "a,b,c" as numbers (C locale); UsageError for a word that is no number.
std::vector<double> NumberList(const std::string& text, const std::string& name)
{
    // An empty text gives an empty list and a comma at the very end adds no word, so callers check
    // the count themselves.
    std::vector<double> out;
    std::stringstream s(text);
    std::string word;
    while (std::getline(s, word, ',')) {
        const auto v = text::ParseDoubleC(word);
        if (!v)
            throw UsageError(name + ": not a number: " + word);
        out.push_back(*v);
    }
    return out;
}

// The points of "points=x,y,x,y,...", or the ROI centre.
std::vector<QPoint> Points(const OperationContext& ctx)
{
    const RmGeometry& g = ctx.data->m_geometry;
    std::vector<QPoint> out;
    // The default is a single point: a region of 100 x 80 gives (50, 40). The result is never
    // empty, which the callers that take front() rely on.
    if (!ctx.params.Given("points"))
        return {QPoint(g.roiWidth / 2, g.roiHeight / 2)};
    const auto v = ctx.params.IntList("points");
    // An odd count would leave an x without its y, so the whole list is refused and the last
    // number is not dropped.
    if (v.empty() || v.size() % 2)
        throw UsageError("points: x,y pairs expected");
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        // Coordinates count from the corner of the region of interest, so the largest valid x is
        // roiWidth - 1.
        if (v[i] < 0 || v[i + 1] < 0 || v[i] >= g.roiWidth || v[i + 1] >= g.roiHeight)
            throw UsageError("points: outside the region of interest");
        out.emplace_back(v[i], v[i + 1]);
    }
    return out;
}

// Optical waves at the points, computed with the measurement's display block.
std::vector<std::vector<double>> WaveValues(const CRmData& d, const std::vector<QPoint>& points)
{
    std::vector<std::vector<double>> out;
    // One settings object serves all points, which keeps the waves comparable; out[i] belongs to
    // points[i].
    const auto settings = pixelwave::PixelWaveSettings::From(d.m_info, d.m_geometry);
    for (const QPoint& p : points)
        out.push_back(pixelwave::PointWave(d.m_frames, d.m_background, d.m_geometry, settings, p));
    return out;
}

// "channels=1,3": 0-based channels; empty when not given (canvas mode).
std::vector<int> Channels(const OperationContext& ctx)
{
    std::vector<int> out;
    // The empty list doubles as the mode switch: RunSpectra takes it to mean optical waves.
    if (!ctx.params.Given("channels"))
        return out;
    for (std::int32_t c : ctx.params.IntList("channels")) {
        // Both limits hold at once: with two channels recorded, 3 is refused although it lies
        // within 1 to 4.
        if (c < 1 || c > 4 || c > ctx.data->m_analogLayout.channelCount)
            throw UsageError("channels: 1 to 4, at most the measurement's channel count");
        // Users count channels from 1, the sample arrays from 0; RunSpectra adds the 1 again for
        // the labels.
        out.push_back(c - 1);
    }
    return out;
}

// What RunSpectra hands to its callers. labels[w] describes wave w of spectra, and analog tells
// which of the label's fields are filled, so the three must go to the CSV functions together.
struct SpectraRun {
    FftSpectra spectra;
    std::vector<FftWaveLabel> labels;
    bool analog = false;
};

// The FFT window's spectra of the points or channels with the window type.
bool RunSpectra(OperationContext& ctx, SpectraRun& run)
{
    const CRmData& d = *ctx.data;
    const auto channels = Channels(ctx);
    run.analog = !channels.empty();
    // Held at 1 or more, because it divides the sampling time and multiplies the sample count
    // below.
    const int s = std::max<int>(1, d.m_analogLayout.samplesPerFrame);
    // Both end frames belong to the range, hence the + 1: frames 100 to 611 are 512 samples. The
    // 64-bit type leaves room for the multiplication by s in analog mode.
    std::int64_t m = std::int64_t(d.m_info.endFrame) - d.m_info.startFrame + 1;
    double t = d.m_geometry.samplingTime;
    // Analog channels carry s samples per frame, so the range holds s times as many samples, each
    // s times shorter. With 2 ms per frame and s = 4, 512 frames become 2048 samples of 0.5 ms.
    if (run.analog) {
        m *= s;
        t = double(d.m_geometry.samplingTime / float(s));
    }
    const int type = ctx.params.Int("window");
    if (type < 0 || type > 5)
        throw UsageError("window: 0 to 5");
    // No buffers exist yet, so this only stores the type; Allocate builds the window from it once
    // N is known.
    run.spectra.SetWindowType(type);
    std::vector<std::vector<double>> values;
    std::vector<QPoint> points;
    // In analog mode the points parameter is not read, so a wrong value there raises no error.
    if (!run.analog) {
        points = Points(ctx);
        values = WaveValues(d, points);
    }
    const int waves = int(run.analog ? channels.size() : points.size());
    run.spectra.Allocate(m, waves, t);
    // A display range that ends before it starts also lands here, since its sample count is zero
    // or negative.
    if (!run.spectra.Allocated()) {
        msg::Report("fft: fewer than 2 samples in the display range");
        return false;
    }
    for (int w = 0; w < waves; ++w) {
        FftWaveLabel l;
        if (run.analog) {
            // The label gets the channel number as the user counts it, while ComputeAnalogWave
            // takes the 0-based one.
            l.channel = channels[std::size_t(w)] + 1;
            run.spectra.ComputeAnalogWave(w, d.m_analogData.data(), d.m_analogData.size(),
                                          channels[std::size_t(w)], d.GetFrameCount(), s,
                                          d.m_info.startFrame);
        } else {
            l.x = points[std::size_t(w)].x();
            l.y = points[std::size_t(w)].y();
            // The wave covers the whole recording, so the start frame goes along and
            // ComputeCanvasWave cuts out the range.
            run.spectra.ComputeCanvasWave(w, values[std::size_t(w)], d.GetFrameCount(),
                                          d.m_info.startFrame);
        }
        run.labels.push_back(l);
    }
    QJsonArray dominant;
    for (int w = 0; w < waves; ++w)
        dominant.append(run.spectra.DominantHz(w));
    ctx.results["n"] = run.spectra.N();
    ctx.results["samplingMs"] = run.spectra.SamplingMs();
    ctx.results["dominantHz"] = dominant;
    // This value belongs to the last wave in the list, whereas dominantHz has one entry per wave
    // in the order given.
    ctx.results["peakAmplitude"] = run.spectra.PeakAmplitude();
    return true;
}

// Writes the lines and records the path only after success, so ctx.filesWritten never names a CSV
// that failed. The error text is followed directly by the path and therefore has to bring its own
// separator.
bool WriteCsv(OperationContext& ctx, const std::string& path, const std::vector<std::string>& lines,
              const std::string& error)
{
    if (!text::WriteLines(path, lines, text::LineEnd::CrLf)) {
        msg::Report(error + path);
        return false;
    }
    ctx.filesWritten.push_back(path);
    return true;
}

const ParamInfo kPoints{"points", "", "x,y pairs of the optical waves (default: the ROI centre)"};
const ParamInfo kChannels{"channels", "", "analog channels 1 to 4 (analog mode), e.g. 1,3"};
const ParamInfo kWindow{"window", "0", "window function 0 none, 1 Hanning, 2 Hamming, 3 Blackman"};

OperationStatus FftSpectrum(OperationContext& ctx)
{
    SpectraRun run;
    if (!RunSpectra(ctx, run))
        return OperationStatus::Failed;
    // The output path is asked for only once the spectra exist, so a range that is too short ends
    // without a file.
    const std::string path = ctx.OutputPath("csv", "-FFT.csv");
    return WriteCsv(ctx, path, run.spectra.SpectrumCsvLines(run.labels, run.analog),
                    "Error[DLG(FFT) 0710]: File can not open! ")
               ? OperationStatus::Done
               : OperationStatus::Failed;
}

OperationStatus FftFilter(OperationContext& ctx)
{
    // The bands are checked before any wave is computed. "0.5,10,50,60" is four numbers and gives
    // the bands 0.5 to 10 Hz and 50 to 60 Hz; six numbers are the limit of three bands.
    const auto edges = NumberList(ctx.params.Text("bands"), "bands");
    if (edges.empty() || edges.size() % 2 || edges.size() > 6)
        throw UsageError("bands: one to three lower,upper pairs in Hz");
    std::vector<FftBand> bands;
    for (std::size_t i = 0; i < edges.size(); i += 2)
        bands.push_back({float(edges[i]), float(edges[i + 1])});
    SpectraRun run;
    if (!RunSpectra(ctx, run))
        return OperationStatus::Failed;
    // This call fills both the filtered waves for the CSV and the mask that the pixel filter below
    // uses, so it must come before either.
    run.spectra.ApplyBands(bands, ctx.params.Int("notch") != 0);
    // The CSV is written before the measurement is touched: when this fails, the analog samples
    // are unchanged and no copy has been made.
    if (!WriteCsv(ctx, ctx.OutputPath("csv", "-IFFT.csv"),
                  run.spectra.FilteredCsvLines(run.labels, run.analog),
                  "Error[DLG(FFT) 0713]: File can not open! "))
        return OperationStatus::Failed;
    CRmData& d = *ctx.data;
    // Analog mode overwrites the loaded samples and sets no replacement. Channels reads the same
    // parameter again and so returns the channels in the order of the computed waves.
    if (run.analog) {
        run.spectra.WriteBackAnalog(d.m_analogData.data(), d.m_analogData.size(), Channels(ctx),
                                    d.GetFrameCount(), d.m_analogLayout.samplesPerFrame,
                                    d.m_info.startFrame);
        return OperationStatus::Done;
    }
    // The filter's plans before the new measurement takes the memory.
    FftPrepareRealPlans(run.spectra.N());
    const std::string name = FftFilterDataName(d.GetName(), 0);
    const int n = run.spectra.N();
    // The last argument tells whether the transform covers less or more than the whole recording:
    // N = 512 of 1000 frames gives true, 1024 of 1024 gives false.
    auto copy = CreateFftFilterData(d, 0, OperationContext::NewMappingName(name), n != d.GetFrameCount());
    if (!copy)
        return OperationStatus::Failed;
    const RmGeometry& g = d.m_geometry;
    // The pixels get the window and mask of the waves in the CSV, both N entries long, so the copy
    // and the CSV rest on the same filter.
    FilterPixelsByMask(d.m_frames, copy->m_frames, g.width, g.height,
                       {g.roiX, g.roiY, g.roiWidth, g.roiHeight}, n, n, n,
                       run.spectra.Window().data(), run.spectra.Mask().data());
    // The name is read before the move; afterwards copy is empty and could not be asked.
    ctx.results["name"] = QString::fromStdString(copy->GetName());
    ctx.replacement = std::move(copy);
    return OperationStatus::Done;
}

OperationStatus PulseNoise(OperationContext& ctx)
{
    CRmData& d = *ctx.data;
    const int channel = ctx.params.Int("channel");
    // The upper limit is the measurement's own channel count, without the fixed limit of 4 that
    // the channels parameter has.
    if (channel < 1 || channel > d.m_analogLayout.channelCount)
        throw UsageError("channel: 1 to the measurement's channel count");
    // Detection takes the 0-based channel, hence the - 1.
    const EcgPeaks peaks =
        DetectEcgPeaks(d.m_analogData, channel - 1, d.GetFrameCount(),
                       d.m_analogLayout.samplesPerFrame, d.m_info.inverse != 0,
                       ctx.params.Float("multiplier"), d.m_geometry.samplingTime);
    QJsonArray list;
    for (auto p : peaks.peaks)
        list.append(int(p));
    ctx.results["peaks"] = list;
    ctx.results["mean"] = peaks.mean;
    // The interval entries appear only when one was found, so a reader of the results must expect
    // them to be absent.
    if (peaks.hasInterval) {
        ctx.results["intervalFrames"] = peaks.interval;
        ctx.results["intervalText"] = QString::fromStdString(peaks.intervalText);
        ctx.results["suggestedCutoff"] = QString::fromStdString(peaks.cutoffText);
    }
    // A cut-off given by the user wins even when no peaks were found. Otherwise the suggested text
    // is parsed back into a number, so the value used is the one that was reported. With neither,
    // the operation refuses, but the peaks and the mean are already in the results.
    float cutoff = 0;
    if (ctx.params.Given("cutoff"))
        cutoff = ctx.params.Float("cutoff");
    else if (!peaks.cutoffText.empty())
        cutoff = float(text::AtofC(peaks.cutoffText));
    else {
        msg::Report("pulse-noise: fewer than two peaks; give cutoff=");
        return OperationStatus::Refused;
    }
    ctx.results["cutoff"] = double(cutoff);
    PulseNoiseFilter filter(d.GetFrameCount());
    // A wave is computed for each point given, yet only the first one feeds the preview.
    const auto values = WaveValues(d, Points(ctx));
    // The preview runs first and the copy is then made by the same filter object, so keep these
    // calls in this order.
    filter.RunPreview(values.front(), d.m_info.startFrame, cutoff, d.m_geometry.samplingTime);
    ctx.results["n"] = filter.N();
    auto copy = filter.CreateData(d, 0,
                                  OperationContext::NewMappingName(FftFilterDataName(d.GetName(), 0)));
    if (!copy)
        return OperationStatus::Failed;
    ctx.results["name"] = QString::fromStdString(copy->GetName());
    ctx.replacement = std::move(copy);
    return OperationStatus::Done;
}

OperationStatus AutocorrelationOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    const auto points = Points(ctx);
    const auto values = WaveValues(d, points);
    // The number of lags follows from the display range alone, so all columns have the same
    // length.
    const int n = AutocorrelationLags(d.m_info.startFrame, d.m_info.endFrame);
    std::vector<std::vector<double>> r;
    std::string head = "Lag,";
    for (std::size_t w = 0; w < points.size(); ++w) {
        // r[w] stays in step with the column heading added beside it; the rows below walk r in
        // that same order.
        r.push_back(Autocorrelation(values[w], n));
        head += text::FormatC("Wave[%d][%d],", points[w].x(), points[w].y());
    }
    std::vector<std::string> lines{head};
    for (int j = 0; j < n; ++j) {
        std::string line = text::FormatC("%d,", j);
        // Seventeen significant digits let a reader get back exactly the same double.
        for (const auto& rw : r)
            line += text::FormatC("%.17g,", rw[std::size_t(j)]);
        lines.push_back(line);
    }
    ctx.results["lags"] = n;
    return WriteCsv(ctx, ctx.OutputPath("csv", "-AutoCorr.csv"), lines,
                    "autocorrelation: file can not open! ")
               ? OperationStatus::Done
               : OperationStatus::Failed;
}

OperationStatus DfMapOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    DfRiMaps maps;
    const bool ok = ComputeDfRiMaps(d.m_frames, d.m_background, d.m_geometry, d.m_info, maps);
    // Stored before the check, so a failed run still reports its N.
    ctx.results["n"] = maps.n;
    if (!ok)
        return OperationStatus::Failed;
    const std::string csv = ctx.OutputPath("csv", "-DF_Map.csv");
    if (!WriteCsv(ctx, csv, DfMapCsvLines(maps), "Error[DLG(DFMap) 0652]: Save csv failed!"))
        return OperationStatus::Failed;
    MapPalette palette;
    LoadMapColorTable(palette, MapColorRow::SharedMap, ctx.params.Text("colors"), d.m_palette);
    const int zoom = ctx.params.Int("zoom");
    if (zoom < 1 || zoom > 4)
        throw UsageError("zoom: 1 to 4");
    // Draws one map into the file named by param. A picture that was not asked for counts as
    // success, so the caller can chain both calls and stop at the first real failure.
    const auto renderTo = [&](const char* param, const std::vector<double>& map, double lo, double hi) {
        if (!ctx.params.Given(param))
            return true;
        // Image and levels are local to the call, so the second map never starts from what the
        // first one left.
        DibBuffer image;
        std::vector<std::int32_t> levels;
        RenderDfMap(map, d.m_background, d.m_geometry, d.m_info, zoom, lo, hi, palette.palette,
                    ctx.params.Int("transparent") != 0, ctx.params.Int("contour") != 0, image,
                    levels);
        const std::string path = ctx.params.Text(param);
        if (!image.WriteBmp(path)) {
            msg::Report("Error[(DFMap) 0653]: Save image failed:\n" + path);
            return false;
        }
        ctx.filesWritten.push_back(path);
        return true;
    };
    // The frequency map uses the range the user chose, the regularity map the fixed range 0 to 1.
    // When the first picture fails, the second is not drawn.
    if (!renderTo("picture", maps.df, ctx.params.Double("min"), ctx.params.Double("max")) ||
        !renderTo("ri-picture", maps.ri, 0.0, 1.0))
        return OperationStatus::Failed;
    // The sum equals the number of analysed pixels as long as the mask holds only 0 and 1.
    int analysed = 0;
    for (auto m : maps.mask)
        analysed += m;
    ctx.results["analysedPixels"] = analysed;
    return OperationStatus::Done;
}

OperationStatus CorrelationMapOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    const RmGeometry& g = d.m_geometry;
    CorrelRenderSettings s;
    s.waveNum = ctx.params.Int("wave-num");
    if (s.waveNum < 1 || s.waveNum > 3)
        throw UsageError("wave-num: 1 to 3");
    s.gradation = ctx.params.Int("gradation") != 0;
    s.transparent = ctx.params.Int("transparent") != 0;
    s.thresSingle = ctx.params.Int("thres-single");
    s.thresGradiant = ctx.params.Int("thres-gradiant");
    // Reference points: the given ones, the rest at the defaults of their number.
    std::vector<QPoint> refs{QPoint(g.roiWidth / 2, g.roiHeight / 2), QPoint(10, 10),
                             QPoint(g.roiWidth - 10, g.roiHeight - 10)};
    // Given points replace the defaults from the front. With only 20,30 given, the references are
    // (20, 30), (10, 10) and (W - 10, H - 10).
    if (ctx.params.Given("points")) {
        const auto given = Points(ctx);
        // refs has exactly three entries, so a longer list would make the copy below write past
        // its end.
        if (given.size() > 3)
            throw UsageError("points: at most three references");
        std::copy(given.begin(), given.end(), refs.begin());
    }
    // Cut to size after the copy: with wave-num 1 and three points given, only the first is used.
    refs.resize(std::size_t(s.waveNum));
    // The reference waves and the maps are computed with this same block; using d.m_info for one
    // of them would compare waves made with different settings.
    const RmInfoBlock block = CorrelationBlock(d.m_info);
    std::vector<std::vector<double>> references;
    const auto settings = pixelwave::PixelWaveSettings::From(block, g);
    for (const QPoint& p : refs)
        references.push_back(pixelwave::PointWave(d.m_frames, d.m_background, g, settings, p));
    const auto maps = ComputeCorrelationMaps(d.m_frames, d.m_background, g, block, references,
                                             d.m_info.startFrame, d.m_info.endFrame);
    // Rendering also fills counts, which both the results and the CSV need. It therefore runs
    // before them, and also when no picture was asked for.
    DibBuffer image;
    CorrelBandCounts counts;
    RenderCorrelationMap(maps, d.m_background, g, d.m_info, s, DefaultCorrelColors(), image, counts);
    QJsonArray bands;
    // One array of three counts for each reference in use, in the order of the references.
    for (int l = 0; l < s.waveNum; ++l)
        bands.append(QJsonArray{counts[std::size_t(l)][0], counts[std::size_t(l)][1],
                                counts[std::size_t(l)][2]});
    ctx.results["bandCounts"] = bands;
    if (!WriteCsv(ctx, ctx.OutputPath("csv", "-CorrelMap.csv"),
                  CorrelationCsvLines(maps, g.roiWidth, g.roiHeight, s, counts),
                  "Error[Dlg(Correl) 0720]: File can not open! "))
        return OperationStatus::Failed;
    if (ctx.params.Given("picture")) {
        const int zoom = ctx.params.Int("zoom");
        if (zoom < 1 || zoom > 8)
            throw UsageError("zoom: 1 to 8");
        const std::string path = ctx.params.Text("picture");
        // The image is enlarged only for the file: at zoom 4 a picture of 100 x 80 is written as
        // 400 x 320.
        if (!image.StretchNearest(zoom * image.Width(), zoom * image.Height()).WriteBmp(path)) {
            msg::Report("Error[Dlg(Correl) 0721]: Save image failed! " + path);
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(path);
    }
    return OperationStatus::Done;
}

OperationStatus PhaseMapOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    // The block goes to the clicked wave's settings and to the phase cube alike, so the level and
    // the phases rest on the same processing.
    const RmInfoBlock block = PhaseBlock(d.m_info);
    // Further points are checked by Points but have no effect.
    const QPoint point = Points(ctx).front();
    // The vertical scale of the clicked wave, at the point its values belong to.
    const auto settings = pixelwave::PixelWaveSettings::From(block, d.m_geometry);
    // PointWave is called for what it stores in clicked; its returned wave is dropped. The scale
    // below is then taken at clicked.point, which need not be the point asked for.
    pixelwave::WaveInfo clicked;
    pixelwave::PointWave(d.m_frames, d.m_background, d.m_geometry, settings, point, &clicked);
    const int frame = ctx.params.Int("frame");
    PhaseCube cube;
    // The last argument picks the frame whose phases are kept for the CSV; -1 stands for none when
    // no CSV is wanted.
    ComputePhaseCube(d.m_frames, d.m_background, d.m_geometry, block, d.m_info,
                     pixelwave::VerticalScale(settings, d.m_background, d.m_geometry, clicked.point),
                     cube,
                     ctx.params.Given("csv") ? frame : -1);
    int active = 0;
    for (auto a : cube.active)
        active += a;
    ctx.results["n"] = cube.n;
    ctx.results["activePixels"] = active;
    MapPalette palette;
    LoadMapColorTable(palette, MapColorRow::SharedMap, ctx.params.Text("colors"), d.m_palette);
    // No frames means nothing to write. This counts as done, with n and activePixels already in
    // the results.
    if (cube.n < 1)
        return OperationStatus::Done;
    const std::string avi = ctx.OutputPath("avi", ".avi");
    if (!WritePhaseAvi(cube, palette.palette, avi))
        return OperationStatus::Failed;
    ctx.filesWritten.push_back(avi);
    if (ctx.params.Given("csv")) {
        // The upper limit is N, which is known only after the cube was computed, so the frame
        // cannot be checked with the other parameters. The check also protects the read of
        // framePhases below.
        if (frame < 0 || frame >= cube.n)
            throw UsageError("frame: 0 to N - 1");
        std::vector<std::string> lines;
        for (int i = 0; i < cube.height; ++i) {
            std::string line;
            for (int x = 0; x < cube.width; ++x) {
                // Pixels are stored row by row: at width 100, x = 5 in row 2 is entry 205.
                const std::size_t j = std::size_t(i) * cube.width + x;
                // An inactive pixel still writes its comma, so the columns of later pixels stay in
                // place.
                line += cube.active[j] ? text::FormatC("%.6f,", cube.framePhases[j]) : ",";
            }
            lines.push_back(line);
        }
        if (!WriteCsv(ctx, ctx.params.Text("csv"), lines, "phase-map: file can not open! "))
            return OperationStatus::Failed;
    }
    return OperationStatus::Done;
}

}  // namespace

// Ties each operation's name, help text and parameters to its handler. The parameter names must
// match the strings the handlers ask for, and defaults are given as text. Of the two flags after
// the parameters, the second is true just for fft-filter and pulse-noise, the operations that
// change or replace the measurement. A new operation that does so belongs with them.
void RegisterFrequencyOperations(processing::OperationRegistry& registry)
{
    registry.Add({"fft-spectrum",
                  "spectra of optical waves or analog channels over the display range (FFT window)",
                  {kPoints, kChannels, kWindow, {"csv", "", "spectrum CSV", false, true}},
                  true, false, 0, FftSpectrum});
    registry.Add({"fft-filter",
                  "band filter of the FFT window: filtered waves as CSV; the filtered copy of "
                  "the measurement (canvas mode) or the analog channels written back",
                  {kPoints, kChannels, kWindow,
                   {"bands", "", "lower,upper Hz of one to three bands", true},
                   {"notch", "0", "1: band-stop instead of band-pass"},
                   {"csv", "", "filtered-wave CSV", false, true}},
                  true, true, 0, FftFilter});
    // The points text is written out here instead of using kPoints, because only the first point
    // matters, as the preview wave.
    registry.Add({"pulse-noise",
                  "pulse-noise removal: ECG peaks of an analog channel, the suggested cut-off and "
                  "the low-passed copy of the measurement",
                  {{"channel", "1", "ECG channel, 1 to the channel count"},
                   {"multiplier", "1.5", "threshold multiplier of the mean"},
                   {"cutoff", "", "cut-off in Hz (default: the suggested one)"},
                   {"points", "", "x,y of the preview wave (default: the ROI centre)"}},
                  true, true, 0, PulseNoise});
    registry.Add({"autocorrelation",
                  "autocorrelation r[j] of optical waves over the display range's length",
                  {kPoints, {"csv", "", "autocorrelation CSV", false, true}},
                  true, false, 0, AutocorrelationOp});
    registry.Add({"df-map",
                  "dominant-frequency and regularity maps (CSV, optional BMP pictures)",
                  {{"csv", "", "DF and RI CSV", false, true},
                   {"picture", "", "DF map picture (BMP)", false, true},
                   {"ri-picture", "", "RI map picture (BMP)", false, true},
                   {"min", "0", "DF range minimum, Hz"},
                   {"max", "5", "DF range maximum, Hz"},
                   {"zoom", "1", "1 to 4"},
                   {"contour", "0", "1: contour lines"},
                   {"transparent", "0", "1: colours over the background"},
                   {"colors", "", "map colour-table file (default: the measurement's)"}},
                  true, false, 0, DfMapOp});
    // The defaults named in the points text repeat the values set in CorrelationMapOp; change both
    // together.
    registry.Add({"correlation-map",
                  "correlation of every pixel with up to three reference waves (CSV, optional BMP)",
                  {{"points", "", "x,y of references 1 to 3 (default: ROI centre, 10,10, W-10,H-10)"},
                   {"wave-num", "3", "references in use, 1 to 3"},
                   {"gradation", "0", "1: three colour bands per reference"},
                   {"thres-single", "80", "single-colour threshold, percent"},
                   {"thres-gradiant", "60", "gradation threshold, percent"},
                   {"transparent", "0", "1: colours over the background"},
                   {"zoom", "4", "picture zoom"},
                   {"csv", "", "band counts and coefficients", false, true},
                   {"picture", "", "map picture (BMP)", false, true}},
                  true, false, 0, CorrelationMapOp});
    // The avi and csv files are independent: the movie is written whenever there are frames, the
    // CSV only when its path is given.
    registry.Add({"phase-map",
                  "phase of every active pixel per frame by the Hilbert transform: the AVI of all "
                  "frames, optionally one frame's phases as CSV",
                  {{"points", "", "x,y of the clicked pixel that sets the level (default: the ROI centre)"},
                   {"colors", "", "map colour-table file (default: the measurement's)"},
                   {"frame", "0", "the frame whose phases the CSV holds"},
                   {"avi", "", "movie of all frames (10 per second)", false, true},
                   {"csv", "", "phases of one frame (empty field: inactive)", false, true}},
                  true, false, 0, PhaseMapOp});
}
