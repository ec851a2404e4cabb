// rmdump [--max-mem MB] [--limit2048] [--camera N] [--thin START,END,STEP]
//        [--raw-out DIR] [--save-gsd OUT] FILE
//
// Loads FILE through CRmData::Load as the canvas view does (a unique mapping
// name, the memory limit of --max-mem, default 256 MB) and prints one JSON
// object on stdout: "result", "state", "geometry", "analogLayout", "info",
// "headerText" (null while the measurement has none), "questions" (what the
// load asked) and "messages" (every message shown, in order; they also go to
// stderr). "Read condensed data" and the frame-range question are answered
// with --thin, or cancelled without it.
//   --raw-out DIR  writes background.raw (W x H), frames.raw (F x W x H) and
//                  analog.raw (the analog buffer, C x F x S), int16 little endian.
//   --save-gsd OUT saves the loaded measurement with CRmData::SaveGsd; the
//                  JSON then has "saveResult".
//
// Canvas files (".rmg"):
//   rmdump --read-canvas IN.rmg [--write-canvas OUT.rmg] [--relocate PATH]...
//          [--raw-out DIR]
//   rmdump --write-canvas OUT.rmg FILE...
// --read-canvas reads IN as Falvora opens a canvas (the stored history is
// replayed) and prints "header", "readOk", "canvas", "blocks" (per
// measurement its path, records, history, "replay" calls by type, images,
// point waves, colour bar), "texts", "lines", "questions" and "messages".
// --relocate answers the open-file dialog of a moved data file, one PATH per
// dialog in order (none left: Cancel). --write-canvas writes the canvas read,
// or the FILEs opened and placed as the canvas places them ("written").
// --raw-out writes each measurement's maps: data<k>_referenceMap.raw and
// data<k>_eraseMap.raw (int32 little endian, the region's entries).
// Every output is checked before the first is written: a file of an open
// recording is refused ("Error[VIEW 0188]: ..." among the messages) and
// nothing is written.
// Exit code 0 when the load (and a requested save, and every raw file)
// succeeded, 1 when not, 2 for a usage error.
#include "data/CRmData.h"
#include "data/DataDialogs.h"
#include "data/DataSettings.h"
#include "data/GsdReader.h"
#include "data/Recordings.h"
#include "platform/GuardedMain.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "platform/TextFile.h"

#include "../common/ToolIo.h"
#include "CanvasDump.h"
#include "../common/DumpJson.h"

#include <QGuiApplication>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using toolio::JsonList;
using toolio::JsonStringList;
using toolio::JsonQuote;
using Obj = toolio::JsonObject;

using dumpjson::AnalogJson;
using dumpjson::GeometryJson;
using dumpjson::InfoJson;

// ---- answers to the load's questions ----------------------------------------

struct Thin {
    int start = 0, end = 0, step = 1;
};

class ToolDialogs : public DataDialogs {
public:
    explicit ToolDialogs(std::optional<Thin> thin) : m_thin(thin) {}
    bool AskCondensedRead(CondensedReadRequest& r) override
    {
        const int proposed =
            CondensedReadEndFrame(0, 1, r.width, r.height, r.frameCount, GetMaxMemSizeMb());
        m_questions.push_back(Obj()
                                  .S("question", "Read condensed data")
                                  .I("width", r.width)
                                  .I("height", r.height)
                                  .I("frameCount", r.frameCount)
                                  .F("samplingTime", r.samplingTime)
                                  .I("dual", r.dual)
                                  .I("proposedEndFrame", proposed)
                                  .Str());
        if (!m_thin)
            return false;
        r.startFrame = m_thin->start;
        r.endFrame = m_thin->end;
        r.step = m_thin->step;
        return true;
    }
    bool AskFrameRange(FrameRangeRequest& r) override
    {
        m_questions.push_back(Obj()
                                  .S("question", "Frame range")
                                  .I("frameCount", r.frameCount)
                                  .F("samplingTime", r.samplingTime)
                                  .Str());
        // The answer is fixed: when it did not fit the first time, asking
        // again would give the same answer forever, so the second ask cancels.
        if (!m_thin || ++m_rangeAsks > 1)
            return false;
        r.startFrame = m_thin->start;
        r.endFrame = m_thin->end;
        r.step = m_thin->step;
        return true;
    }
    std::vector<std::string> m_questions;

private:
    std::optional<Thin> m_thin;
    int m_rangeAsks = 0;
};

bool WriteRaw(const std::filesystem::path& path, const std::int16_t* values, std::size_t n)
{
    return toolio::WriteLittleEndian(path, values, n);
}

int Usage()
{
    std::cerr << "usage: rmdump [--max-mem MB] [--limit2048] [--camera N] "
                 "[--thin START,END,STEP] [--raw-out DIR] [--save-gsd OUT] FILE\n"
                 "       rmdump --read-canvas IN.rmg [--write-canvas OUT.rmg] [--relocate PATH]..."
                 " [--raw-out DIR]\n"
                 "       rmdump --write-canvas OUT.rmg FILE...\n";
    return 2;
}

}  // namespace

static int Run(int argc, char** argv)
{
    toolio::toolName = "rmdump";
    // Sections of measurements left behind by a run of this user that died.
    platform::SharedSection::CleanStaleSections();
    int maxMem = 256, camera = 0;
    bool limit2048 = false;
    std::optional<Thin> thin;
    std::string rawOut, saveGsd, file;
    CanvasDumpOptions canvas;
    std::vector<std::string> files;
    toolio::ArgReader args(argc, argv);
    while (const auto arg = args.Next()) {
        const std::string& a = *arg;
        if (a == "--max-mem") {
            const auto v = args.IntValue();
            if (!v)
                return Usage();
            maxMem = *v;
        } else if (a == "--limit2048") {
            limit2048 = true;
        } else if (a == "--camera") {
            const auto v = args.IntValue();
            if (!v)
                return Usage();
            camera = *v;
        } else if (a == "--thin") {
            const auto v = args.Value();
            Thin t;
            if (!v || std::sscanf(v->c_str(), "%d,%d,%d", &t.start, &t.end, &t.step) != 3)
                return Usage();
            thin = t;
        } else if (a == "--raw-out") {
            const auto v = args.Value();
            if (!v)
                return Usage();
            rawOut = *v;
        } else if (a == "--save-gsd") {
            const auto v = args.Value();
            if (!v)
                return Usage();
            saveGsd = *v;
        } else if (a == "--read-canvas" || a == "--write-canvas" || a == "--relocate") {
            const auto v = args.Value();
            if (!v)
                return Usage();
            if (a == "--read-canvas")
                canvas.readCanvas = *v;
            else if (a == "--write-canvas")
                canvas.writeCanvas = *v;
            else
                canvas.relocate.push_back(*v);
        } else if (toolio::ArgReader::IsOption(a)) {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    const bool canvasMode = !canvas.readCanvas.empty() || !canvas.writeCanvas.empty();
    if (canvasMode) {
        // A canvas is read, or data files are placed on a new one: not both.
        if (!saveGsd.empty() || (!canvas.readCanvas.empty() && !files.empty()) ||
            (canvas.readCanvas.empty() && files.empty()))
            return Usage();
        canvas.dataFiles = files;
        canvas.rawOut = rawOut;
    } else {
        if (files.size() != 1 || !canvas.relocate.empty())
            return Usage();
        file = files.front();
    }

    // Fonts of the canvas objects need the GUI application object; no window
    // is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QGuiApplication app(qargc, qargv);
    text::KeepCNumbers();

    SetMaxMemSizeMb(maxMem);
    ToolDialogs dialogs(thin);
    SetDataDialogs(&dialogs);
    if (canvasMode) {
        const int rc = RunCanvasDump(canvas);
        SetDataDialogs(nullptr);
        return rc;
    }
    msg::ScopedMessageCapture capture;

    std::int32_t result = -1;
    std::int32_t saveResult = -1;
    bool outputsOk = true;
    std::string json;
    {
        toolio::Reads(file);
        CRmData data(file);
        // A name no other process uses, derived from the file name as the
        // view does.
        std::string name = "rmdump" + std::to_string(::getpid()) + "_" + data.m_title;
        data.m_info.mappingName = name.substr(0, 79);
        data.m_limit2048 = limit2048 ? 1 : 0;
        result = data.Load(camera);

        std::vector<std::string> header;
        const bool hasHeader = result >= 0 && data.GetHeaderText(header) != 0;
        const std::string headerJson = hasHeader ? JsonStringList(header) : "null";
        std::vector<std::string>().swap(header);

        // Every output is checked before the first is written: a refused one
        // (its message among the messages) writes none of them.
        const std::filesystem::path dir(rawOut);
        std::vector<std::string> outputs;
        if (result >= 0 && !rawOut.empty()) {
            if (data.m_background)
                outputs.push_back((dir / "background.raw").string());
            if (data.m_frames)
                outputs.push_back((dir / "frames.raw").string());
            outputs.push_back((dir / "analog.raw").string());
        }
        bool allowed = toolio::OutputsAllowed(outputs);
        if (result >= 0 && !saveGsd.empty()) {
            // A save back onto the file it was read from replaces it, as
            // CRmData::SaveGsd does.
            std::vector<std::string> own;
            if (recordings::SameFile(gsd::DataFilePath(saveGsd), data.GetPath()))
                own = {gsd::DataFilePath(saveGsd), gsd::HeaderFilePath(saveGsd)};
            allowed = !exporting::PairRefused(saveGsd, own) && allowed;
        }
        outputsOk = allowed;

        if (allowed && !outputs.empty()) {
            std::filesystem::create_directories(dir);
            const RmGeometry& g = data.m_geometry;
            const std::size_t image =
                std::size_t(std::max(0, int(g.width))) * std::size_t(std::max(0, int(g.height)));
            auto write = [&](const char* name, const std::int16_t* values, std::size_t n) {
                if (!WriteRaw(dir / name, values, n)) {
                    std::cerr << "rmdump: cannot write " << (dir / name).string() << "\n";
                    outputsOk = false;
                }
            };
            if (data.m_background)
                write("background.raw", data.m_background, image);
            if (data.m_frames)
                write("frames.raw", data.m_frames, data.m_frameBytes / 2);
            write("analog.raw", data.m_analogData.data(), data.m_analogData.size());
        }
        if (allowed && result >= 0 && !saveGsd.empty()) {
            std::string out = saveGsd;
            saveResult = data.SaveGsd(out, 1);
        }

        std::vector<std::string> messages;
        for (const auto& m : capture.Messages()) {
            messages.push_back(JsonQuote(m));
            std::cerr << m << "\n";
        }
        Obj o;
        o.I("result", result)
            .I("state", data.m_state)
            .S("path", data.m_path)
            .S("extension", data.m_extension)
            .S("title", data.m_title)
            .I("dualMode", data.m_dualMode)
            .I("hx05Format", data.m_hx05Format)
            .I("isDifferenceData", data.m_isDifferenceData)
            .I("baselineFrame", data.m_baselineFrame)
            .Add("geometry", GeometryJson(data.m_geometry))
            .Add("analogLayout", AnalogJson(data.m_analogLayout))
            .Add("info", InfoJson(data.m_info))
            .Add("headerText", headerJson)
            .Add("questions", JsonList(dialogs.m_questions));
        if (!saveGsd.empty())
            o.I("saveResult", saveResult);
        o.Add("messages", JsonList(messages));
        json = o.Str();
    }
    SetDataDialogs(nullptr);
    std::cout << json << "\n";
    const bool ok = result >= 0 && outputsOk && (saveGsd.empty() || saveResult == 1);
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    return platform::RunGuardedMain("rmdump", [&] { return Run(argc, argv); });
}
