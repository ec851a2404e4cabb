// rmcalc [OPTIONS] IN OUT STEP [NAME=VALUE ...] [then STEP [NAME=VALUE ...]]...
// rmcalc [OPTIONS] - - STEP [NAME=VALUE ...]      operations that read no recording
// rmcalc --list | --hst-text FILE.hst
//
// Loads IN as Falvora opens a recording, runs each STEP in order as the
// Calculation page runs it (a refused step stops nothing), writes the result
// to OUT with CRmData::SaveGsd (OUT "-": nothing written) and prints one JSON
// object on stdout: "steps" (per step its "result" done/refused/failed,
// "recorded", its "messages", "results" and "files"), "messages", "history",
// "undoValid", "hasUndoCopy", "hasOriginalCopy", "fmax", "progress" and
// "files" (every file written).
//
// Options:
//   --roi X,Y,W,H     region of interest set after loading
//   --threads N       threads of every parallel loop (without it a loop takes
//                     all threads only where its work pays for them)
//   --raw-out DIR     writes background.raw and frames.raw (full frames, int16 LE)
//   --save-hst FILE   writes the final history as a .hst file
//   --no-save         OUT is not written
//   --max-mem MB, --limit2048, --camera N, --thin START,END,STEP   as rmdump
//   What the Control page sets, applied after loading (and --roi):
//   --range START,END the display range (start and end frame)
//   --frame N         the frame the main image shows (frame cursor 1, made
//                     the active cursor)
//   --threshold T     the superimpose threshold (0..128, the page's bar)
//   --invert 0|1      the page's "inverse" (polarity of the display)
//   --sampling MS     the sampling time in ms, a relabel as "Edit sampling
//                     time" makes it (the frames stay as they are)
// The application's colour table is loaded as Falvora loads it at start
// (the file the profile's "ColorName" names, else setup/color.csv), so that
// pictures and movies have the same colours as in the program.
//   --list            every operation with its parameters and defaults (JSON)
//   --hst-text FILE   prints the text "Hist Load" shows for FILE
// Exit code 0 when everything succeeded, 1 when a step was refused or failed
// (or IN could not be loaded, or OUT not saved), 2 for a usage error.
#include "Operations.h"

#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "data/DataDialogs.h"
#include "data/DataSettings.h"
#include "data/GsdReader.h"
#include "data/Recordings.h"
#include "platform/Folders.h"
#include "platform/AtomicFile.h"
#include "platform/GuardedMain.h"
#include "platform/MessageReport.h"
#include "platform/OpenRecordings.h"
#include "platform/ParallelWork.h"
#include "platform/Profile.h"
#include "platform/SharedSection.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"
#include "processing/HistoryFile.h"
#include "processing/Progress.h"
#include "view/CTarqoDoc.h"
#include "view/ControlPageRules.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using processing::OperationStatus;
using processing::UsageError;

QString Bytes(const std::string& s)
{
    // Texts from files are bytes: each byte is one character U+0000..U+00FF.
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QJsonArray Strings(const std::vector<std::string>& v)
{
    QJsonArray a;
    for (const auto& s : v) a.append(Bytes(s));
    return a;
}

int Usage(const std::string& why)
{
    if (!why.empty())
        std::cerr << "rmcalc: " << why << "\n";
    std::cerr << "usage: rmcalc [--roi X,Y,W,H] [--threads N] [--raw-out DIR] [--save-hst FILE]\n"
                 "              [--no-save] [--max-mem MB] [--limit2048] [--camera N]\n"
                 "              [--thin START,END,STEP] [--range START,END] [--frame N]\n"
                 "              [--threshold T] [--invert 0|1] [--sampling MS]\n"
                 "              IN OUT STEP [NAME=VALUE ...]\n"
                 "              [then STEP [NAME=VALUE ...]]...\n"
                 "       rmcalc --list | --hst-text FILE.hst\n";
    return 2;
}

struct Thin {
    int start = 0, end = 0, step = 1;
};

// Answers the load's questions: with --thin the block, else cancel.
class ToolDialogs : public DataDialogs {
public:
    explicit ToolDialogs(std::optional<Thin> thin) : m_thin(thin) {}
    bool AskCondensedRead(CondensedReadRequest& r) override { return Answer(r); }
    bool AskFrameRange(FrameRangeRequest& r) override { return ++m_rangeAsks == 1 && Answer(r); }

private:
    template <typename R>
    bool Answer(R& r)
    {
        if (!m_thin)
            return false;
        r.startFrame = m_thin->start;
        r.endFrame = m_thin->end;
        r.step = m_thin->step;
        return true;
    }
    std::optional<Thin> m_thin;
    int m_rangeAsks = 0;
};

bool WriteRaw(const std::filesystem::path& path, const std::int16_t* values, std::size_t n)
{
    std::vector<char> bytes(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const auto u = std::uint16_t(values[i]);
        bytes[2 * i] = char(u & 0xff);
        bytes[2 * i + 1] = char(u >> 8);
    }
    platform::AtomicFile f(path);
    return f.Write(bytes.data(), bytes.size()) && f.Commit();
}

QJsonObject ListJson(const processing::OperationRegistry& registry)
{
    QJsonArray ops;
    for (const processing::Operation* op : registry.All()) {
        QJsonArray params;
        for (const auto& p : op->params) {
            QJsonObject o{{"name", Bytes(p.name)}, {"meaning", Bytes(p.meaning)}};
            o["default"] = p.required ? QJsonValue() : QJsonValue(Bytes(p.defaultValue));
            o["output"] = p.output;
            params.append(o);
        }
        QJsonObject o{{"name", Bytes(op->name)},
                      {"summary", Bytes(op->summary)},
                      {"needsData", op->needsData},
                      {"changesData", op->changesData},
                      {"params", params}};
        if (op->historyType)
            o["historyType"] = op->historyType;
        ops.append(o);
    }
    return QJsonObject{{"operations", ops}};
}

QJsonArray HistoryJson(const CRmData& d)
{
    QJsonArray a;
    for (const auto& e : d.m_history)
        a.append(QJsonObject{{"type", e->type},
                             {"param1", double(e->param1)},
                             {"param2", double(e->param2)},
                             {"text", Bytes(e->text)},
                             {"display", Bytes(e->GetText())}});
    return a;
}

void Print(const QJsonObject& o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
}

// What the Control page sets before a computation.
struct ControlSettings {
    std::optional<std::vector<int>> range;
    std::optional<int> frame, threshold, invert;
    std::optional<float> sampling;
};

// Applies the settings as the page writes them; a usage error names what
// does not fit the recording.
void ApplyControlSettings(const ControlSettings& c, CRmData& d)
{
    const int n = d.m_geometry.frameCount;
    auto frameText = [n] { return "0.." + std::to_string(std::max(0, n - 1)); };
    if (c.range) {
        const int start = (*c.range)[0], end = (*c.range)[1];
        if (start < 0 || end < start || end > n - 1)
            throw UsageError("--range needs START <= END within the frames " + frameText());
        view::control::SetStart(d.m_info, d.m_geometry, start, false);
        view::control::SetEnd(d.m_info, end);
    }
    if (c.frame) {
        if (*c.frame < 0 || *c.frame > n - 1)
            throw UsageError("--frame needs a frame within " + frameText());
        d.m_info.cursorCount = 1;
        d.m_info.frameCursors[0] = *c.frame;
    }
    if (c.threshold)
        d.m_info.threshold = *c.threshold;
    if (c.invert)
        d.m_info.inverse = std::uint8_t(*c.invert);
    if (c.sampling)
        d.m_geometry.samplingTime = *c.sampling;
}

// The application's colour table, from the file Falvora starts with.
void LoadApplicationColorTable()
{
    platform::Profile profile("Falvora");
    ColorTableStore colors(&profile);
    colors.SetDefaultFile((folders::SetupFolder() / "color.csv").string());
    colors.LoadAtStartup();
    SetAppPalette(colors.Table());
}

// The files the run reads: IN and every existing file a step's parameter
// other than an output names (data2=, ref=, files=a,b ...), with the other
// file of each .gsd/.gsh pair. No output of the run replaces one.
std::vector<std::string> FilesRead(
    const std::string& in,
    const std::vector<std::pair<const processing::Operation*, processing::ParamValues>>& steps)
{
    std::vector<std::string> files;
    if (in != "-")
        files.push_back(in);
    for (const auto& [op, params] : steps)
        for (const auto& p : op->params) {
            if (p.output || !params.Given(p.name))
                continue;
            const std::string v = params.Text(p.name);
            for (std::size_t at = 0; at <= v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                const std::string piece = v.substr(at, comma - at);
                std::error_code ec;
                if (!piece.empty() && std::filesystem::is_regular_file(piece, ec))
                    files.push_back(piece);
                at = comma + 1;
            }
        }
    return exporting::WithPairFiles(std::move(files));
}

// Whether a file the run would write replaces a file read (its message
// shown): the file itself, and for a .gsd the header beside it.
bool WriteRefused(const std::string& path, const std::vector<std::string>& mayReplace = {})
{
    if (recordings::Refused(path, mayReplace))
        return true;
    const std::string ext = std::filesystem::path(path).extension().string();
    return (ext == ".gsd" || ext == ".GSD") && recordings::Refused(gsd::HeaderFilePath(path), mayReplace);
}

// The output parameters a step was given that name a file no write
// replaces (the defaults are checked where the step names them,
// OperationContext::OutputPath).
bool OutputsRefused(const processing::Operation& op, const processing::ParamValues& params)
{
    for (const auto& p : op.params)
        if (p.output && params.Given(p.name) && WriteRefused(params.Text(p.name)))
            return true;
    return false;
}

struct StepCall {
    std::string name;
    std::vector<std::string> words;
};

}  // namespace

static int Run(int argc, char** argv)
{
    // Sections of measurements left behind by a run of this user that died.
    platform::SharedSection::CleanStaleSections();
    // The measurements keep the names Falvora gives them (the display name
    // of a TIFF or movie is its mapping name); their sections are this
    // process's own, so runs side by side and a running Falvora never meet.
    platform::SharedSection::SetProcessScope("rmcalc" + std::to_string(::getpid()));
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::vector<int>> roi;
    int threads = 0, maxMem = 256, camera = 0;
    bool limit2048 = false, noSave = false, list = false;
    std::optional<Thin> thin;
    ControlSettings control;
    std::string rawOut, saveHst, hstText;
    std::size_t i = 0;
    auto value = [&](const std::string& opt) -> std::string {
        if (i + 1 >= args.size())
            throw UsageError(opt + " needs a value");
        return args[++i];
    };
    auto ints = [](const std::string& text, std::size_t count, const std::string& opt) {
        processing::ParamValues p = processing::ParamValues::Parse({}, {{"v", "", ""}});
        p.Set("v", text);
        try {
            return p.IntList("v", count);
        } catch (const UsageError&) {
            throw UsageError(opt + " needs " + std::to_string(count) + " whole numbers separated by ','");
        }
    };
    std::vector<StepCall> calls;
    std::string in, out;
    try {
        for (; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--list")
                list = true;
            else if (a == "--hst-text")
                hstText = value(a);
            else if (a == "--roi")
                roi = ints(value(a), 4, a);
            else if (a == "--threads")
                threads = ints(value(a), 1, a)[0];
            else if (a == "--raw-out")
                rawOut = value(a);
            else if (a == "--save-hst")
                saveHst = value(a);
            else if (a == "--no-save")
                noSave = true;
            else if (a == "--max-mem")
                maxMem = ints(value(a), 1, a)[0];
            else if (a == "--limit2048")
                limit2048 = true;
            else if (a == "--camera")
                camera = ints(value(a), 1, a)[0];
            else if (a == "--thin") {
                const auto t = ints(value(a), 3, a);
                thin = Thin{t[0], t[1], t[2]};
            } else if (a == "--range")
                control.range = ints(value(a), 2, a);
            else if (a == "--frame")
                control.frame = ints(value(a), 1, a)[0];
            else if (a == "--threshold") {
                control.threshold = ints(value(a), 1, a)[0];
                if (*control.threshold < 0 || *control.threshold > 128)
                    throw UsageError("--threshold needs 0..128");
            } else if (a == "--invert") {
                const std::string v = value(a);
                if (v != "0" && v != "1")
                    throw UsageError("--invert needs 0 or 1");
                control.invert = v == "1" ? 1 : 0;
            } else if (a == "--sampling") {
                processing::ParamValues p = processing::ParamValues::Parse({}, {{"v", "", ""}});
                p.Set("v", value(a));
                float ms = 0;
                try {
                    ms = p.Float("v");
                } catch (const UsageError&) {
                }
                if (!std::isfinite(ms) || !(ms > 0) || ms > 1e6f)
                    throw UsageError("--sampling needs a time in ms above 0");
                control.sampling = ms;
            } else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
                throw UsageError("unknown option " + a);
            else
                break;
        }
        if (list || !hstText.empty()) {
            if (i != args.size() || (list && !hstText.empty()))
                throw UsageError("--list and --hst-text stand alone");
        } else {
            if (args.size() - i < 3)
                throw UsageError("IN, OUT and a STEP are needed");
            in = args[i++];
            out = args[i++];
            for (; i < args.size(); ++i) {
                if (args[i] == "then") {
                    if (calls.empty() || i + 1 >= args.size())
                        throw UsageError("'then' must stand between two steps");
                    continue;
                }
                if (calls.empty() || args[i - 1] == "then")
                    calls.push_back({args[i], {}});
                else
                    calls.back().words.push_back(args[i]);
            }
        }
        if (threads < 0)
            throw UsageError("--threads needs a positive number");
        if (roi && ((*roi)[2] <= 0 || (*roi)[3] <= 0 || (*roi)[0] < 0 || (*roi)[1] < 0))
            throw UsageError("--roi needs X,Y >= 0 and W,H > 0");
    } catch (const UsageError& e) {
        return Usage(e.what());
    }

    if (!hstText.empty()) {
        const auto entries = processing::ReadHistoryFile(hstText);
        if (!entries) {
            std::cerr << "rmcalc: cannot read " << hstText << "\n";
            return 1;
        }
        std::fwrite(processing::HistoryFileText(*entries).data(), 1,
                    processing::HistoryFileText(*entries).size(), stdout);
        return 0;
    }

    processing::OperationRegistry registry;
    RegisterAllOperations(registry);
    if (list) {
        Print(ListJson(registry));
        return 0;
    }

    // Every step and its parameters are checked before anything runs.
    std::vector<std::pair<const processing::Operation*, processing::ParamValues>> steps;
    try {
        for (const StepCall& c : calls) {
            const processing::Operation* op = registry.Find(c.name);
            if (!op)
                throw UsageError("unknown step '" + c.name + "' (see --list)");
            if (op->needsData && in == "-")
                throw UsageError("step '" + c.name + "' needs a recording as IN");
            steps.emplace_back(op, processing::ParamValues::Parse(c.words, op->params));
        }
    } catch (const UsageError& e) {
        return Usage(e.what());
    }

    // Fonts of the canvas objects need the GUI application object; no
    // window is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QGuiApplication app(qargc, qargv);
    text::KeepCNumbers();
    if (threads > 0) {
        omp_set_num_threads(threads);
        // A thread count given is used by every parallel loop, whatever its
        // work (without one, a loop takes the threads only where they pay).
        platform::SetParallelAlways(threads > 1);
    }

    SetMaxMemSizeMb(maxMem);
    ToolDialogs dialogs(thin);
    SetDataDialogs(&dialogs);
    msg::ScopedMessageCapture capture;
    processing::ScopedHeadlessProgress progress;
    LoadApplicationColorTable();

    // IN and the files the steps read are, with the measurements of the
    // canvas below, the recordings no output of the run replaces.
    const std::vector<std::string> filesRead = FilesRead(in, steps);
    recordings::ScopedSource runFiles([&filesRead] { return filesRead; });

    QJsonObject result{{"input", Bytes(in)}, {"output", Bytes(out)}};
    QJsonArray files;
    bool ok = true;
    int exitCode = 0;
    {
        // The measurement lives in a canvas document, as in Falvora: the
        // operations that draw the canvas place it there.
        CTarqoDoc canvas;
        CRmData* data = nullptr;
        if (in != "-") {
            auto made = std::make_unique<CRmData>(in);
            made->m_info.mappingName = canvas.MakeUniqueDataName(in);
            made->m_limit2048 = limit2048 ? 1 : 0;
            const std::int32_t loaded = made->Load(camera);
            result["load"] = loaded;
            if (loaded < 0)
                ok = false;
            else
                data = canvas.AppendData(std::move(made));
            if (data && roi) {
                RmGeometry& g = data->m_geometry;
                const auto& r = *roi;
                if (r[0] + r[2] > g.width || r[1] + r[3] > g.height) {
                    SetDataDialogs(nullptr);
                    return Usage("--roi does not lie inside the " + std::to_string(g.width) + " x " +
                                 std::to_string(g.height) + " frame");
                }
                g.roiX = std::int16_t(r[0]);
                g.roiY = std::int16_t(r[1]);
                g.roiWidth = std::int16_t(r[2]);
                g.roiHeight = std::int16_t(r[3]);
            }
            if (data) {
                try {
                    ApplyControlSettings(control, *data);
                } catch (const UsageError& e) {
                    SetDataDialogs(nullptr);
                    return Usage(e.what());
                }
            }
        }

        QJsonArray stepJson;
        for (auto& [op, params] : steps) {
            if (op->needsData && !data)
                break;  // IN could not be loaded
            const std::size_t before = capture.Messages().size();
            const std::size_t historyBefore = data ? data->m_history.size() : 0;
            processing::OperationContext ctx;
            ctx.data = data;
            ctx.canvas = &canvas;
            ctx.params = params;
            ctx.inputPath = in;
            OperationStatus status = OperationStatus::Refused;
            try {
                if (!OutputsRefused(*op, params))
                    status = op->run(ctx);
            } catch (const processing::OutputRefused&) {
                status = OperationStatus::Refused;  // its message is shown
            } catch (const UsageError& e) {
                SetDataDialogs(nullptr);
                return Usage(std::string(op->name) + ": " + e.what());
            }
            if (ctx.replacement) {
                CRmData* replaced = data;
                data = canvas.AppendData(std::move(ctx.replacement));
                if (replaced)
                    canvas.DestroyData(replaced);
            }
            const auto all = capture.Messages();
            const std::vector<std::string> mine(all.begin() + std::ptrdiff_t(before), all.end());
            const char* name = status == OperationStatus::Done      ? "done"
                               : status == OperationStatus::Refused ? "refused"
                                                                    : "failed";
            QJsonArray written;
            for (const auto& f : ctx.filesWritten) {
                written.append(Bytes(f));
                files.append(Bytes(f));
            }
            stepJson.append(QJsonObject{
                {"step", Bytes(op->name)},
                {"result", name},
                {"recorded", data && data->m_history.size() > historyBefore},
                {"messages", Strings(mine)},
                {"results", ctx.results},
                {"files", written}});
            if (status != OperationStatus::Done)
                ok = false;
        }
        result["steps"] = stepJson;

        if (data) {
            if (!rawOut.empty()) {
                const std::filesystem::path dir(rawOut);
                std::error_code ec;
                std::filesystem::create_directories(dir, ec);
                const RmGeometry& g = data->m_geometry;
                const std::size_t image = std::size_t(std::max(0, int(g.width))) *
                                          std::size_t(std::max(0, int(g.height)));
                bool written = !WriteRefused((dir / "background.raw").string()) &&
                               !WriteRefused((dir / "frames.raw").string());
                if (written && data->m_background) {
                    written = WriteRaw(dir / "background.raw", data->m_background, image) && written;
                    files.append(Bytes((dir / "background.raw").string()));
                }
                if (written && data->m_frames) {
                    written = WriteRaw(dir / "frames.raw", data->m_frames, data->m_frameBytes / 2) && written;
                    files.append(Bytes((dir / "frames.raw").string()));
                }
                if (!written) {
                    std::cerr << "rmcalc: cannot write " << rawOut << "\n";
                    ok = false;
                }
            }
            if (!saveHst.empty()) {
                std::vector<RmHistoryEntry> entries;
                for (const auto& e : data->m_history) entries.push_back(*e);
                if (!WriteRefused(saveHst) && processing::WriteHistoryFile(saveHst, entries)) {
                    files.append(Bytes(saveHst));
                } else {
                    std::cerr << "rmcalc: cannot write " << saveHst << "\n";
                    ok = false;
                }
            }
            if (out != "-" && !noSave) {
                std::string path = out;
                // OUT may be IN's own file (a Save); never another file read.
                const std::int32_t saved =
                    exporting::PairRefused(path, exporting::WithPairFiles({in})) ? 0 : data->SaveGsd(path, 1);
                result["saveResult"] = saved;
                if (saved == 1)
                    files.append(Bytes(path));
                else
                    ok = false;
            }
            result["history"] = HistoryJson(*data);
            result["undoValid"] = data->m_undoValid;
            result["hasUndoCopy"] = data->HasUndoCopy();
            result["hasOriginalCopy"] = data->HasOriginalCopy();
            result["fmax"] = data->m_info.fmax;
        }
        const auto& p = progress.Record();
        result["progress"] = QJsonObject{{"calculations", p.calculations},
                                         {"maximum", double(p.maximum)},
                                         {"last", double(p.last)}};
        const auto all = capture.Messages();
        for (const auto& m : all) std::cerr << m << "\n";
        result["messages"] = Strings(all);
        result["files"] = files;
    }
    SetDataDialogs(nullptr);
    Print(result);
    exitCode = ok ? 0 : 1;
    return exitCode;
}

int main(int argc, char** argv)
{
    return platform::RunGuardedMain("rmcalc", [&] { return Run(argc, argv); });
}
