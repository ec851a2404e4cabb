/*
 * Builds a canvas document, either by reading a canvas file or by opening data files onto an empty
 * canvas, and prints its contents as one JSON object on standard output. RunCanvasDump drives the
 * work: it swaps in a history replay hook, fills the document, turns its measurements, texts and
 * lines into JSON, then optionally writes raw map files and a new canvas file. LoggedReplay and
 * BlockJson share a static table keyed by measurement address, so the hook has to be installed
 * before loading and the lookup made while the document still exists.
 */
#include "CanvasDump.h"

#include "../common/DumpJson.h"

#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/HistoryReplayHook.h"
#include "platform/OpenRecordings.h"
#include "platform/RawFile.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasFile.h"
#include "view/CanvasLayout.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

namespace {

using dumpjson::Obj;
using toolio::JsonList;
using toolio::JsonNumber;
using toolio::JsonQuote;

// What the stored-history replay did for each measurement read.
struct ReplayCall {
    std::vector<std::string> entries;  // {type, replayed}
    processing::ReplayReport report;
};
// Holds one record per measurement for which the hook ran. The key is the object's address, so a
// lookup means something only while that measurement is alive.
std::map<const CRmData*, ReplayCall>& ReplayCalls()
{
    static std::map<const CRmData*, ReplayCall> calls;
    return calls;
}

// Stands in for the installed history replay while the dump runs. It does the real replay through
// ReplayCanvasHistory and keeps the report, so loading still gives replayed data and BlockJson can
// show what happened.
void LoggedReplay(CRmData& data)
{
    // The entries are listed before the replay runs, so they show the history as it stood when the
    // hook was called. ReplayApplies is asked about a canvas load for each entry type.
    ReplayCall call;
    for (const auto& e : data.m_history)
        call.entries.push_back(
            Obj()
                .I("type", e->type)
                .Add("replayed", processing::ReplayApplies(processing::RunKind::CanvasLoad, e->type)
                                     ? "true"
                                     : "false")
                .Str());
    call.report = processing::ReplayCanvasHistory(data);
    // Assigning through the index replaces an earlier record for the same address, so the last
    // replay is the one reported.
    ReplayCalls()[&data] = std::move(call);
}

// Gives a two-element JSON array, x first: QPoint(20, 50) becomes [20, 50].
std::string Point(QPoint p)
{
    return "[" + JsonNumber((long long)p.x()) + ", " + JsonNumber((long long)p.y()) + "]";
}

// Reads the header from the file on its own, apart from ReadCanvasFile, so the stored values can
// be shown even when the full read fails. The result is the JSON literal null when there is no
// complete header.
std::string HeaderJson(const std::string& path)
{
    const auto bytes = RawFile::ReadHead(path, view::CanvasFileHeader::kSize);
    // A file shorter than the header counts as having none, so Unpack gets exactly kSize bytes.
    if (!bytes || bytes->size() != view::CanvasFileHeader::kSize)
        return "null";
    const view::CanvasFileHeader h = view::CanvasFileHeader::Unpack(*bytes);
    return Obj()
        .S("magic", h.magic)
        .S("version", h.version)
        .I("width", h.width)
        .I("height", h.height)
        .I("grid", h.grid)
        .I("dataCount", h.dataCount)
        .I("textCount", h.textCount)
        .I("lineCount", h.lineCount)
        .I("pages", h.pages)
        .Str();
}

// Describes one measurement. Nested parts are first built as finished JSON text and then handed to
// Add, which takes them as they are, while S is used for plain strings.
std::string BlockJson(CRmData& d)
{
    std::vector<std::string> history;
    for (const auto& e : d.m_history)
        history.push_back(Obj()
                              .I("type", e->type)
                              .F("param1", e->param1)
                              .F("param2", e->param2)
                              .S("text", e->text)
                              .Str());
    std::vector<std::string> images;
    for (const auto& img : d.m_images) {
        RmImageRecord r;
        img->GetRecord(r);
        images.push_back(Obj().I("x", r.x).I("y", r.y).Str());
    }
    // The values come from the wave's record except roiShape, which is asked of the wave itself.
    std::vector<std::string> waves;
    for (const auto& w : d.m_waves) {
        RmWaveRecord r;
        w->GetRecord(r);
        waves.push_back(Obj()
                            .Add("point", Point(r.point))
                            .Add("position", Point(r.position))
                            .I("analogChannel", r.analogChannel)
                            .I("color", r.color)
                            .I("lineWidth", r.lineWidth)
                            .F("verticalScale", r.verticalScale)
                            .I("stimBits", r.stimBits)
                            .I("pixelCountFlag", r.pixelCountFlag)
                            .I("adcChannel", r.adcChannel)
                            .I("stimChannel", r.stimChannel)
                            .I("roiShape", w->GetRoiShape())
                            .Str());
    }
    // The dual parameters go out as bare numbers without names, so their order is part of the
    // output: X adjustment, Y adjustment, distortion, rotation, gain, nonlinearity.
    std::vector<std::string> drift, dual;
    for (double c : d.m_driftCoefficients) drift.push_back(JsonNumber(c));
    for (double v : {d.m_dualAdjX, d.m_dualAdjY, d.m_dualDistortion, d.m_dualRotation,
                     d.m_dualGain, d.m_dualNonlin})
        dual.push_back(JsonNumber(v));
    // The stored length sets how many samples are listed, not the size of the container, so
    // m_vibrationWave must hold at least that many. A length of zero or less gives an empty list.
    std::vector<std::string> vibration;
    for (std::int32_t i = 0; i < d.m_vibrationLength; ++i)
        vibration.push_back(JsonNumber((long long)d.m_vibrationWave[std::size_t(i)]));

    // hasReferenceMap is the measurement's own flag and is printed beside the real map size, so
    // the two can be compared. hasEraseMap is worked out here from whether the map is empty.
    Obj o;
    o.S("path", d.GetPath())
        .S("extension", d.m_extension)
        .S("title", d.m_title)
        .I("state", d.m_state)
        .Add("position", Point(d.GetPosition()))
        .I("selected", d.m_selected)
        .I("waveLineWidth", d.m_waveLineWidth)
        .I("isDifferenceData", d.m_isDifferenceData)
        .I("hasReferenceMap", d.m_hasReferenceMap)
        .I("referenceMapSize", (long long)d.m_referenceMap.size())
        .I("hasEraseMap", d.m_eraseMap.empty() ? 0 : 1)
        .I("eraseMapSize", (long long)d.m_eraseMap.size())
        .I("driftDegree", d.m_driftDegree)
        .Add("driftCoefficients", JsonList(drift))
        .I("baselineFrame", d.m_baselineFrame)
        .I("vibrationLength", d.m_vibrationLength)
        .Add("vibrationWave", JsonList(vibration))
        .I("dualMode", d.m_dualMode)
        .Add("dualParams", JsonList(dual))
        .I("cameraIndex", d.m_cameraIndex)
        .Add("resizeSettings", Obj()
                                   .I("sizeMode", d.m_resizeSettings.sizeMode)
                                   .I("timeMode", d.m_resizeSettings.timeMode)
                                   .I("width", d.m_resizeSettings.width)
                                   .I("height", d.m_resizeSettings.height)
                                   .I("frameCount", d.m_resizeSettings.frameCount)
                                   .I("method", d.m_resizeSettings.method)
                                   .F("samplingTime", d.m_resizeSettings.samplingTime)
                                   .Str())
        .Add("geometry", dumpjson::GeometryJson(d.m_geometry))
        .Add("analogLayout", dumpjson::AnalogJson(d.m_analogLayout))
        .Add("info", dumpjson::InfoJson(d.m_info))
        .Add("history", JsonList(history))
        .Add("images", JsonList(images))
        .Add("waves", JsonList(waves))
        .Add("colorBar", d.m_colorBar ? Point(d.m_colorBar->GetPosition()) : "null");
    // A measurement whose load never called the hook gets null, which keeps it apart from one
    // whose replay ran with nothing to apply.
    const auto call = ReplayCalls().find(&d);
    if (call == ReplayCalls().end()) {
        o.Add("replay", "null");
    } else {
        const processing::ReplayReport& r = call->second.report;
        o.Add("replay", Obj()
                            .Add("entries", JsonList(call->second.entries))
                            .I("applied", r.applied)
                            .I("skipped", r.skipped)
                            .I("refused", r.refused)
                            .I("failed", r.failed)
                            .Str());
    }
    return o.Str();
}

// The map files --raw-out writes for the canvas's measurements.
std::vector<std::string> MapFiles(const std::filesystem::path& dir, const CTarqoDoc& doc)
{
    // The names must stay the same as those WriteMaps builds, since this list is what gets checked
    // before writing.
    std::vector<std::string> files;
    int k = 0;
    for (const auto& d : doc.GetDataList()) {
        // The number advances for measurements without maps too, so it matches the position in the
        // blocks list. If only the third of three has an erase map, the one file is
        // data2_eraseMap.raw.
        const std::string stem = "data" + std::to_string(k++) + "_";
        if (!d->m_referenceMap.empty())
            files.push_back((dir / (stem + "referenceMap.raw")).string());
        if (!d->m_eraseMap.empty())
            files.push_back((dir / (stem + "eraseMap.raw")).string());
    }
    return files;
}

// Writes the non-empty maps as little-endian 32-bit integers. A failed write is reported and makes
// the result false, but the remaining maps are still tried.
bool WriteMaps(const std::filesystem::path& dir, const CTarqoDoc& doc)
{
    // Passing an error code keeps create_directories from throwing; a directory that can't be used
    // shows up as failed writes below.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok = true;
    int k = 0;
    auto write = [&](const std::filesystem::path& path, const std::vector<std::int32_t>& map) {
        if (!toolio::WriteLittleEndian(path, map.data(), map.size())) {
            std::cerr << "rmdump: cannot write " << path.string() << "\n";
            ok = false;
        }
    };
    for (const auto& d : doc.GetDataList()) {
        const std::string stem = "data" + std::to_string(k++) + "_";
        if (!d->m_referenceMap.empty())
            write(dir / (stem + "referenceMap.raw"), d->m_referenceMap);
        if (!d->m_eraseMap.empty())
            write(dir / (stem + "eraseMap.raw"), d->m_eraseMap);
    }
    return ok;
}

// Places a measurement as the canvas does when a data file is opened: the
// next free place, its first image, and it becomes current.
void PlaceOnCanvas(CTarqoDoc& doc, CRmData* data, const view::CanvasSettings& canvas)
{
    data->ValidateDisplaySettings();
    // The measurement is already in the document's list, so it is left out here; otherwise it
    // would count as an obstacle to its own placement.
    std::vector<QRect> others;
    for (const auto& d : doc.GetDataList()) {
        if (d.get() != data)
            others.push_back(d->GetImageRect());
    }
    // A size of 1 means this measurement is alone, and it goes to the fixed spot (20, 50).
    // Otherwise the search uses the region size at the measurement's zoom, against the image
    // rectangles of the others.
    const QPoint place =
        doc.GetDataList().size() == 1
            ? QPoint(20, 50)
            : view::FindPlaceForData(others,
                                     view::ZoomedImageSize(data->m_geometry.roiWidth,
                                                           data->m_geometry.roiHeight,
                                                           data->m_info.zoom),
                                     canvas.width, canvas.height);
    data->SetPosition(place, false);
    data->AddImage();
    // Being current matters for the next load: OpenOnCanvas copies gains and offsets from the
    // current measurement.
    doc.SetCurrentData(data);
}

// Opens a data file onto the canvas (both cameras of a dual recording).
bool OpenOnCanvas(CTarqoDoc& doc, const std::string& path, const view::CanvasSettings& canvas)
{
    // A new measurement takes the gains and offsets of the current one, or the constructor's
    // defaults when there is none. This is evaluated at each call, so the second camera of a dual
    // recording inherits from the first, which has been placed by then.
    auto make = [&doc, &path]() {
        if (const CRmData* c = doc.GetCurrentData())
            return std::make_unique<CRmData>(path, c->m_info.monitorGain, c->m_info.imageGain,
                                             c->m_info.waveGain, 1, c->m_info.imageOffset,
                                             c->m_info.waveOffset);
        return std::make_unique<CRmData>(path);
    };
    CRmData* first = doc.AppendData(make());
    first->m_info.mappingName = doc.MakeUniqueDataName(path);
    const std::int32_t result = first->Load(0);
    // The measurement joined the document before loading, so a failed load has to take it out
    // again. The pointer must not be used after DestroyData.
    if (result == -1) {
        doc.DestroyData(first);
        return false;
    }
    PlaceOnCanvas(doc, first, canvas);
    // A result of 1 from the first load means the recording has a second camera, loaded as its own
    // measurement. If that load fails only the second is removed, and the return value still
    // reflects the first.
    if (result == 1) {
        CRmData* second = doc.AppendData(make());
        second->m_info.mappingName = doc.MakeUniqueDataName(path);
        if (second->Load(1) == -1)
            doc.DestroyData(second);
        else
            PlaceOnCanvas(doc, second, canvas);
    }
    return true;
}

}  // namespace

// Returns 0 when all requested steps succeeded and 1 otherwise. The JSON is printed in both cases,
// so a failed run still shows what was loaded.
int RunCanvasDump(const CanvasDumpOptions& options)
{
    processing::RegisterProcessing();
    // The earlier hook is kept so that it can be put back at the end.
    const HistoryReplayFn previous = SetHistoryReplay(&LoggedReplay);
    std::vector<std::optional<std::string>> answers(options.relocate.begin(),
                                                    options.relocate.end());
    // The dialog answers and the message capture are declared outside the inner block, so they
    // cover loading, writing and the document's destruction, and can still be read afterwards.
    filedialog::ScopedFileAnswers dialogs(answers);
    msg::ScopedMessageCapture capture;

    bool ok = true;
    Obj o;
    {
        CTarqoDoc doc;
        view::CanvasSettings canvas;
        // A canvas file takes precedence: when one is given, the data files are not opened.
        if (!options.readCanvas.empty()) {
            toolio::Reads(options.readCanvas);
            o.Add("header", HeaderJson(options.readCanvas));
            const view::CanvasReadResult r = view::ReadCanvasFile(doc, options.readCanvas, canvas);
            o.Add("readOk", r.ok ? "true" : "false");
            o.Add("headerRead", r.headerRead ? "true" : "false");
            ok = r.ok;
        } else {
            std::vector<std::string> opened;
            for (const std::string& path : options.dataFiles) {
                // A file that fails to open doesn't stop the rest. Its false lands at the same
                // index in opened as the path has in dataFiles.
                const bool loaded = OpenOnCanvas(doc, path, canvas);
                opened.push_back(loaded ? "true" : "false");
                ok = loaded && ok;
            }
            o.Add("opened", JsonList(opened));
        }
        o.Add("canvas", Obj()
                            .I("width", canvas.width)
                            .I("height", canvas.height)
                            .I("pages", canvas.pages)
                            .I("grid", canvas.grid ? 1 : 0)
                            .Str());

        std::vector<std::string> blocks, texts, lines;
        // This has to happen while the document is alive, because BlockJson finds the replay
        // record by the measurement's address.
        for (const auto& d : doc.GetDataList()) blocks.push_back(BlockJson(*d));
        for (const auto& t : doc.GetTextList())
            texts.push_back(Obj()
                                .S("text", t->GetText())
                                .Add("position", Point(t->GetPosition()))
                                .I("color", t->GetColor())
                                .Str());
        for (const auto& l : doc.GetLineList()) {
            RmLineRecord r;
            l->GetRecord(r);
            lines.push_back(Obj()
                                .Add("start", Point(r.start))
                                .Add("end", Point(r.end))
                                .I("color", r.color)
                                .I("penStyle", r.penStyle)
                                .I("lineWidth", r.lineWidth)
                                .I("arrows", r.arrows)
                                .Str());
        }
        o.Add("blocks", JsonList(blocks)).Add("texts", JsonList(texts)).Add("lines", JsonList(lines));

        // Every output is checked before the first is written: a refused one
        // (its message among the messages) writes none of them. The canvas
        // file never replaces a file a measurement was read from; a
        // read-only one is left to its writer (VIEW 0102).
        bool allowed = options.writeCanvas.empty() || !recordings::Refused(options.writeCanvas);
        // OutputsAllowed stands to the left of the && so that it runs even when the canvas file
        // has already been refused, and both checks get to report.
        if (!options.rawOut.empty())
            allowed = toolio::OutputsAllowed(MapFiles(options.rawOut, doc)) && allowed;
        ok = allowed && ok;
        if (allowed && !options.rawOut.empty() && !WriteMaps(options.rawOut, doc))
            ok = false;
        if (!options.writeCanvas.empty()) {
            int leftOut = 0;
            // Writing depends on allowed, not on ok, so a failed read or map write doesn't hold
            // back the canvas file. When writing isn't allowed the call is skipped and leftOut
            // stays 0.
            const bool written = allowed && view::WriteCanvasFile(doc, options.writeCanvas, canvas, &leftOut);
            o.Add("written", Obj()
                                 .S("path", options.writeCanvas)
                                 .Add("ok", written ? "true" : "false")
                                 .I("leftOut", leftOut)
                                 .Str());
            ok = written && ok;
        }
    }

    std::vector<std::string> questions;
    for (const filedialog::FileRequest& r : dialogs.Requests())
        questions.push_back(Obj()
                                .S("question", r.save ? "Save" : "Open")
                                .S("initialName", r.initialName)
                                .S("filter", r.filter)
                                .Str());
    std::vector<std::string> messages;
    // Messages go into the JSON and also to standard error, leaving standard output to the JSON
    // alone.
    for (const auto& m : capture.Messages()) {
        messages.push_back(JsonQuote(m));
        std::cerr << m << "\n";
    }
    o.Add("questions", JsonList(questions)).Add("messages", JsonList(messages));
    SetHistoryReplay(previous);
    std::cout << o.Str() << "\n";
    return ok ? 0 : 1;
}
