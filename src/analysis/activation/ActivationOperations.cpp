// The rmcalc operation "activation-map": the activation map of IN with its
// CSV, pixel-total CSV, picture, and optionally the stripe CSVs and the
// ".set2" settings, as the activation map window writes them.
#include "analysis/activation/ActivationOperations.h"

#include "canvas/ImageFile.h"
#include "analysis/activation/ActivationFiles.h"
#include "analysis/activation/ActivationGraphs.h"
#include "analysis/activation/ActivationMap.h"
#include "analysis/activation/ActivationStripe.h"
#include "analysis/activation/ApdOperations.h"
#include "analysis/activation/OperationParams.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "processing/CalcOperation.h"

#include <QImage>
#include <QJsonArray>
#include <QString>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

using actparams::Flag;
using actparams::Lower;

using processing::OperationContext;
using processing::OperationStatus;
using processing::ParamInfo;
using processing::UsageError;

// Splits at each separator and demands a whole number from every piece. An empty piece, as in
// "1,,2", is refused, but a single trailing separator adds no piece, so "1,2," gives two numbers.
// Empty text gives an empty list, and callers must check the count themselves.
std::vector<int> Ints(const std::string& text, char sep)
{
    std::vector<int> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, sep)) {
        std::size_t used = 0;
        // std::stoi throws one exception type for text without a number and another for a value
        // too large for int; both become the same usage error.
        try {
            out.push_back(std::stoi(item, &used));
        } catch (...) {
            throw UsageError("not a number: " + item);
        }
        // std::stoi stops quietly at the first character it cannot use: "12x" yields 12 with used
        // = 2, and only the comparison with the size 3 rejects it.
        if (used != item.size())
            throw UsageError("not a number: " + item);
    }
    return out;
}

// Works on a lower-cased copy, so "RECT:10,20,50,60" is accepted too. Only the form and the number
// of values are checked here; whether they lie inside the region is not looked at.
void ParseArea(const std::string& text, ActivationSettings& s)
{
    const std::string t = Lower(text);
    if (t == "all") {
        s.areaMode = kAreaAll;
    } else if (t.rfind("rect:", 0) == 0) {
        const std::vector<int> v = Ints(t.substr(5), ',');
        if (v.size() != 4)
            throw UsageError("area=rect:l,t,r,b needs four numbers");
        s.areaMode = kAreaRectangle;
        s.areaRect = {v[0], v[1], v[2], v[3]};
    } else if (t.rfind("poly:", 0) == 0) {
        s.areaMode = kAreaPolygon;
        // A setup file read earlier may already have filled the polygon, and the points below are
        // appended.
        s.polygon.clear();
        std::stringstream ss(t.substr(5));
        std::string pt;
        while (std::getline(ss, pt, ';')) {
            const std::vector<int> v = Ints(pt, ',');
            if (v.size() != 2)
                throw UsageError("area=poly:x,y;x,y;... needs pairs");
            s.polygon.emplace_back(v[0], v[1]);
        }
        if (s.polygon.size() > std::size_t(kActivationMaxPolygon))
            throw UsageError("a polygon holds at most 100 entries");
    } else {
        throw UsageError("area must be all, rect:l,t,r,b or poly:x,y;...");
    }
}

// The extension is tested on a lower-cased copy, while the file is written under the path as
// given. The length test keeps the unsigned subtraction from wrapping on short names.
// imagefile::Save hands back a text that is empty on success.
bool WritePicture(const DibBuffer& pic, const std::string& path)
{
    const std::string lower = Lower(path);
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0)
        return pic.WriteBmp(path);
    return imagefile::Save(pic.ToQImage(), path).empty();
}

// Builds the settings in layers, each overriding the one before: defaults from the measurement,
// then the setup file, then the single parameters. After that it computes once and writes the
// outputs in turn. A malformed parameter throws UsageError, an unusable setup file gives Refused,
// and a failed computation or write gives Failed.
OperationStatus Run(OperationContext& c)
{
    CRmData& d = *c.data;
    const processing::ParamValues& p = c.params;
    ActivationSetup setup;
    ActivationSettings& s = setup.settings;
    MapPalette map;
    LoadMapColorTable(map, MapColorRow::ActivationMap, "", d.m_palette);
    s.mapPalette = map.palette;
    // The measurement's own threshold is forced into the range the map accepts, whereas an
    // out-of-range parameter further down is refused.
    s.threshold = std::clamp(d.m_info.threshold, 0, 128);
    s.intervalMs = DefaultActivationInterval(d);
    // This has to stay ahead of the parameter blocks below; loading the setup later would
    // overwrite values given explicitly.
    if (p.Given("setup")) {
        if (!LoadActivationSetup(p.Text("setup"), setup))
            return OperationStatus::Refused;
        // An unreadable colour table named by the setup is passed over and the palette stays as it
        // is. The "palette" parameter is stricter and stops the run.
        if (!setup.colorPath.empty() && ReadColorTableFile(map, setup.colorPath))
            s.mapPalette = map.palette;
    }
    if (p.Given("filter")) {
        const int f = p.Int("filter");
        if (f != 1 && f != 3 && f != 5 && f != 7 && f != 9)
            throw UsageError("filter must be 1, 3, 5, 7 or 9");
        s.filterSize = f;
    }
    // Only the syntax is checked here. An interval below the sampling time is replaced during the
    // computation, so the value really used is read from the result later.
    if (p.Given("interval")) {
        float v = 0;
        if (!ParseActivationInterval(p.Text("interval"), v))
            throw UsageError("interval must be a number");
        s.intervalMs = v;
    }
    if (p.Given("threshold")) {
        const int t = p.Int("threshold");
        if (t < 0 || t > 128)
            throw UsageError("threshold must be 0 .. 128");
        s.threshold = t;
    }
    if (p.Given("mode")) {
        const std::string m = Lower(p.Text("mode"));
        if (m == "peak")
            s.thresholdMode = kActivationPeak;
        else if (m == "half")
            s.thresholdMode = kActivationHalf;
        else if (m == "none")
            s.thresholdMode = kActivationNone;
        else
            throw UsageError("mode must be peak, half or none");
    }
    if (p.Given("inverse"))
        s.inverse = Flag(p, "inverse") != 0;
    if (p.Given("area"))
        ParseArea(p.Text("area"), s);
    if (p.Given("zoom")) {
        const int z = p.Int("zoom");
        if (z < 1 || z > 4)
            throw UsageError("zoom must be 1 .. 4");
        s.windowZoom = z;
    }
    if (p.Given("colour"))
        s.colorMode = Flag(p, "colour");
    if (p.Given("palette")) {
        if (!ReadColorTableFile(map, p.Text("palette")))
            throw UsageError("palette file cannot be read: " + p.Text("palette"));
        s.mapPalette = map.palette;
        // Keeping the path lets "setup_out" record the table that was used.
        setup.colorPath = p.Text("palette");
    }
    if (p.Given("back"))
        s.showBackImage = Flag(p, "back") != 0;
    if (p.Given("contour"))
        s.contourLines = Flag(p, "contour") != 0;
    if (p.Given("bar")) {
        const std::string b = Lower(p.Text("bar"));
        if (b != "none" && b != "h" && b != "v")
            throw UsageError("bar must be none, h or v");
        // "h" gives a bar with barVertical false, "v" one with it true; "none" clears both flags,
        // even those a setup file had set.
        s.colorBar = b != "none";
        s.barVertical = b == "v";
    }

    // Nothing has been written up to this point, so a failed computation leaves no output files
    // behind.
    ActivationResult r;
    if (!ComputeActivationMap(d, s, r, 0))
        return OperationStatus::Failed;

    // The figures come from the result and not from the settings, because they can differ. The
    // zoom, for instance, includes the display zoom: display zoom 2 with window zoom 2 reports 4.
    c.results["steps"] = r.N;
    c.results["step_frames"] = r.step;
    c.results["start_frame"] = r.S;
    c.results["last_step_frame"] = r.L;
    c.results["interval_ms"] = double(r.intervalMs);
    c.results["zoom"] = r.Z;
    c.results["picture_width"] = r.picture.Width();
    c.results["picture_height"] = r.picture.Height();
    QJsonArray counts;
    // The order is that of processing: the first count belongs to the last step frame normally,
    // and to the start frame in inverse mode.
    for (std::int32_t n : r.stepCounts)
        counts.append(n);
    c.results["step_counts"] = counts;

    const std::string csv = c.OutputPath("csv", "-ActivationMap.csv");
    if (!WriteActivationCsv(r, csv))
        return OperationStatus::Failed;
    // A path is listed only once its file has been written, so after a later failure the list
    // still names just the finished files.
    c.filesWritten.push_back(csv);
    const std::string pix = c.OutputPath("pixtotal", "-ActivationMap-PixTotal.csv");
    if (!WritePixelTotalCsv(r, pix))
        return OperationStatus::Failed;
    c.filesWritten.push_back(pix);
    const std::string picture = c.OutputPath("picture", "-ActivationMap.bmp");
    // The bar is declared outside the condition because the compose call takes its address;
    // without a bar that call gets a null pointer.
    ActivationColorBar bar;
    if (s.colorBar)
        bar = MakeActivationColorBar(r.picture.Width(), r.picture.Height(), s.barVertical,
                                     s.colorMode, s.mapPalette);
    if (!WritePicture(ComposeActivationPicture(r.picture, s.colorBar ? &bar : nullptr), picture))
        return OperationStatus::Failed;
    c.filesWritten.push_back(picture);
    if (p.Given("setup_out")) {
        // Saves the interval the computation settled on, not the one requested. s refers into
        // setup, so this assignment reaches the saved file.
        s.intervalMs = r.intervalMs;
        if (!SaveActivationSetup(setup, p.Text("setup_out")))
            return OperationStatus::Failed;
        c.filesWritten.push_back(p.Text("setup_out"));
    }
    // Both stripes take the same path and differ only in parameter names and default file suffix.
    // Each is skipped unless its end points were given.
    for (int k = 1; k <= 2; ++k) {
        const std::string name = k == 1 ? "stripe1" : "stripe2";
        if (!p.Given(name))
            continue;
        const std::vector<int> v = Ints(p.Text(name), ',');
        if (v.size() != 4)
            throw UsageError(name + " needs x0,y0,x1,y1");
        // These must be modifiable variables: BuildActivationStripe clamps the end points into the
        // region and stores them back.
        QPoint a(v[0], v[1]), b(v[2], v[3]);
        const ActivationStripe st = BuildActivationStripe(a, b, r, d.m_geometry.frameCount);
        const std::string path = c.OutputPath(name + "_csv", k == 1 ? "-ActivationGraph.csv"
                                                                    : "-ActivationGraph2.csv");
        if (!WriteStripeCsv(st, r, path))
            return OperationStatus::Failed;
        c.filesWritten.push_back(path);
    }
    return OperationStatus::Done;
}

}  // namespace

// Describes the parameters and binds Run to the name. The defaults listed should agree with the
// initial values in ActivationSettings, such as filter 1, zoom 2 and mode none, since Run leaves a
// setting alone when its parameter is not given. A new parameter needs an entry here as well as
// its block in Run.
void RegisterActivationOperations(processing::OperationRegistry& registry)
{
    processing::Operation op;
    op.name = "activation-map";
    op.summary = "activation map of IN: activation CSV, pixel totals, picture, stripes";
    op.params = {
        {"filter", "1", "spatial filter size 1, 3, 5, 7, 9"},
        {"interval", "", "step interval in ms (default (E - S) / 5 frames)"},
        {"threshold", "", "0 .. 128 (default the display threshold)"},
        {"mode", "none", "peak | half | none"},
        {"inverse", "0", "1: steps from the start frame upward"},
        {"area", "all", "all | rect:l,t,r,b | poly:x,y;x,y;..."},
        {"setup", "", "a .set2 file read first, as \"Setup Load\""},
        {"zoom", "2", "window zoom 1 .. 4"},
        {"colour", "1", "0 mono, 1 colour"},
        {"palette", "", "colour table file (default the measurement's palette)"},
        {"back", "1", "1: the background image under the map"},
        {"contour", "1", "1: contour lines"},
        {"bar", "none", "colour bar: none | h | v"},
        {"stripe1", "", "x0,y0,x1,y1 of stripe 1"},
        {"stripe2", "", "x0,y0,x1,y1 of stripe 2"},
        {"csv", "", "activation CSV (-ActivationMap.csv)", false, true},
        {"pixtotal", "", "pixel totals CSV (-ActivationMap-PixTotal.csv)", false, true},
        {"picture", "", "picture, BMP or JPEG by extension (-ActivationMap.bmp)", false, true},
        {"setup_out", "", "the settings as .set2", false, true},
        {"stripe1_csv", "", "stripe 1 CSV (-ActivationGraph.csv)", false, true},
        {"stripe2_csv", "", "stripe 2 CSV (-ActivationGraph2.csv)", false, true},
    };
    op.run = Run;
    registry.Add(std::move(op));
    // The APD operations are registered from here too, so one call by the owner of the registry
    // covers both groups.
    RegisterApdOperations(registry);
}
