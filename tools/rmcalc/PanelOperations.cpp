// The side panels' cores as rmcalc operations: the stretched copy ("HR") and
// the background level correction's histogram and preview.
#include "PanelOperations.h"

#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"
#include "view/BackgroundLevel.h"
#include "view/PanelOperations.h"

#include <QImage>

#include <string>
#include <vector>

using processing::Operation;
using processing::OperationContext;
using processing::OperationStatus;
using processing::ParamInfo;
using processing::UsageError;

namespace {

// The tests stop at the first failure, so Commit is reached only when the file is open and all
// bytes were written.
bool WriteBytes(const std::string& path, const std::string& bytes)
{
    platform::AtomicFile file(path);
    return file.Ok() && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

// Writes a line for every bin, empty ones too, so the CSV always has 256 lines from bin 0 up. The
// path and "highest" are reported only after the write succeeded.
OperationStatus Histogram(OperationContext& ctx)
{
    // Used without a null test: Run does not start a step that needs data when no recording is
    // loaded.
    CRmData& d = *ctx.data;
    const view::background::Histogram h =
        view::background::ComputeHistogram(d.m_background, d.m_geometry);
    std::vector<std::string> lines;
    for (int b = 0; b < 256; ++b) lines.push_back(text::FormatC("%d,%d", b, h.counts[std::size_t(b)]));
    const std::string path = ctx.OutputPath("csv", "-BackHist.csv");
    if (!text::WriteLines(path, lines, text::LineEnd::CrLf))
        return OperationStatus::Failed;
    ctx.filesWritten.push_back(path);
    ctx.results["highest"] = h.highest;
    return OperationStatus::Done;
}

OperationStatus Preview(OperationContext& ctx)
{
    CRmData& d = *ctx.data;
    const int zoom = ctx.params.Int("zoom");
    // Checked before anything is drawn. The UsageError makes Run stop with the usage text and exit
    // code 2 instead of marking just this step as failed.
    if (zoom != 1 && zoom != 2 && zoom != 3 && zoom != 4 && zoom != 6 && zoom != 8 &&
        zoom != -2 && zoom != -4)
        throw UsageError("zoom: 1, 2, 3, 4, 6, 8, -2 or -4");
    const QImage img = view::background::Preview(
        d.m_background, d.m_geometry, ctx.params.Int("gain"), ctx.params.Int("offset"), zoom,
        ctx.params.Int("interpolation") != 0);
    std::string bytes;
    // QImage pads its scan lines to a multiple of 4 bytes, so the rows are copied one by one
    // without the padding: of the 12 bytes of a row 10 pixels wide, 10 are written. This counts on
    // one byte a pixel.
    for (int y = 0; y < img.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(img.constScanLine(y)), std::size_t(img.width()));
    const std::string path = ctx.OutputPath("raw", "-BackPreview.raw");
    if (!WriteBytes(path, bytes))
        return OperationStatus::Failed;
    ctx.filesWritten.push_back(path);
    // The raw file has no header, so a reader needs these two numbers to split it into rows.
    ctx.results["width"] = img.width();
    ctx.results["height"] = img.height();
    return OperationStatus::Done;
}

// The copy is handed over through ctx.replacement. Run then adds it to the canvas and destroys the
// measurement it replaces, so later steps and the save work on the copy.
OperationStatus StretchedCopy(OperationContext& ctx)
{
    auto made = view::panels::MakeStretchedCopy(*ctx.data, {});
    if (!made)
        return OperationStatus::Failed;
    ctx.results["name"] = QString::fromStdString(made->GetName());
    ctx.results["width"] = made->m_geometry.width;
    ctx.results["height"] = made->m_geometry.height;
    ctx.results["roi_width"] = made->m_geometry.roiWidth;
    ctx.results["roi_height"] = made->m_geometry.roiHeight;
    ctx.results["frames"] = made->GetFrameCount();
    // Comes after the results are filled, since made is empty once it has been moved from.
    ctx.replacement = std::move(made);
    return OperationStatus::Done;
}

}  // namespace

void RegisterPanelOperations(processing::OperationRegistry& r)
{
    r.Add(Operation{"background-histogram",
                    "the 256 level bins of the region's background (CSV: bin,count)",
                    {ParamInfo{"csv", "", "the CSV written", false, true}},
                    true, false, 0, Histogram});
    // Defaults are texts, read as numbers only when the step asks for them. The gain is in tenths,
    // so "10" means 1.0.
    r.Add(Operation{"background-preview",
                    "the grey preview of the background for a monitor gain and offset",
                    {ParamInfo{"gain", "10", "monitor gain in tenths", false, false},
                     ParamInfo{"offset", "0", "monitor offset", false, false},
                     ParamInfo{"zoom", "1", "display zoom (1, 2, 3, 4, 6, 8, -2, -4)", false, false},
                     ParamInfo{"interpolation", "0", "1: sampled at the zoom", false, false},
                     ParamInfo{"raw", "", "grey bytes, top row first", false, true}},
                    true, false, 0, Preview});
    // Both flags are set here because this step reads a recording and also replaces it; the two
    // background steps leave the recording as it is.
    r.Add(Operation{"hr-copy", "the copy stretched vertically by 1.166 (\"HR\")", {}, true, true, 0,
                    StretchedCopy});
}
