#include "view/PanelOperations.h"

#include "data/CRmData.h"
#include "data/GsdReader.h"
#include "data/Recordings.h"
#include "platform/OpenRecordings.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "view/CTarqoDoc.h"
#include "view/ControlPageRules.h"
#include "view/DataNaming.h"

#include <filesystem>
#include <new>
#include <system_error>

namespace view::panels {

// ---- memory list ----------------------------------------------------------------

const char* OriginCode(std::int32_t state)
{
    switch (state) {
    case DATA_STATE_NEW: return "AQCS";
    case DATA_STATE_FILE: return "LOAD";
    case DATA_STATE_SAVED_GSD: return "SAVE";
    case DATA_STATE_DERIVED: return "CALC";
    default: return "";
    }
}

bool CanSave(const CRmData& data)
{
    return data.m_extension == ".gsd" &&
           (data.m_state == DATA_STATE_FILE || data.m_state == DATA_STATE_SAVED_GSD);
}

std::string CutComment(const std::string& text)
{
    return text.size() > kMaxComment ? text.substr(0, kMaxComment) : text;
}

std::string ProposedSaveAsName(const CRmData& data)
{
    const std::string& path = data.GetPath();
    const std::size_t dot = path.rfind('.');
    std::string name = dot == std::string::npos ? std::string() : path.substr(0, dot);
    if (!data.m_history.empty())
        name += "_proc";
    return name + ".gsd";
}

bool NeedsSelectDataSave(const CRmData& data)
{
    return data.m_state == DATA_STATE_NEW && !data.m_history.empty();
}

SelectDataSaveAnswer ProposeSelectDataSave(const std::string& path)
{
    std::string p = path;
    if (p.empty() || (p.find('/') == std::string::npos && p.find('\\') == std::string::npos))
        p = (folders::DataRoot() / p).string();
    const std::size_t dot = p.rfind('.');
    const std::size_t slash = p.find_last_of("/\\");
    const std::string stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? p
                                                                                : p.substr(0, dot);
    SelectDataSaveAnswer a;
    a.originalPath = stem + ".gsd";
    a.processedPath = stem + "_proc.gsd";
    return a;
}

namespace {

// After a save that leaves the measurement on the frames just written (its
// path is now that file), its history is already in those frames: a canvas
// file written later must not replay it on them again. So the measurement
// starts afresh from that file: no history, and no undo or original copy,
// which would give back frames the file no longer names.
void StartAfreshFromSavedFile(CRmData& data)
{
    data.m_history.clear();
    rm::FrameCopy().swap(data.m_undoFrames);
    rm::FrameCopy().swap(data.m_originalFrames);
    data.m_undoValid = 0;
}

// The measurement's own file pair, which a save may write back (that is
// what Save does); none for a measurement made in memory, whose path names
// no file it was read from.
std::vector<std::string> OwnFiles(const CRmData& data)
{
    if (data.m_state == DATA_STATE_DERIVED || data.GetPath().empty())
        return {};
    return exporting::WithPairFiles({data.GetPath()});
}

// Whether two names a save writes name one file: the same existing file, or
// the same place once made absolute and normalised (a file not yet written).
bool SameTarget(const std::string& a, const std::string& b)
{
    if (recordings::SameFile(a, b))
        return true;
    std::error_code ec1, ec2;
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a), ec1);
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b), ec2);
    return !ec1 && !ec2 && ca == cb;
}

}  // namespace

SaveResult SaveData(CRmData& data)
{
    SaveResult r;
    std::string path = data.GetPath();
    // Its own pair, unless another program holds it (the refusal's message only).
    if (exporting::PairRefused(path, OwnFiles(data)) || data.SaveGsd(path, 1) != 1)
        return r;
    if (data.GetPath() == path)
        StartAfreshFromSavedFile(data);
    r.written = true;
    r.logAcquisition = true;
    r.status = "file saved : " + path;
    r.showStatus = true;
    return r;
}

SaveResult SaveDataAs(CRmData& data, const SaveAsks& asks)
{
    SaveResult r;
    if (!NeedsSelectDataSave(data)) {
        data.m_sourcePath = data.GetPath();
        const std::string proposed = ProposedSaveAsName(data);
        std::string chosen;
        if (asks.askSavePath) {
            chosen = asks.askSavePath(proposed);
        } else {
            chosen = gsd::AskSaveName(proposed, OwnFiles(data)).value_or(std::string());
        }
        if (chosen.empty() || exporting::PairRefused(chosen, OwnFiles(data)))
            return r;
        if (data.SaveGsd(chosen, 1) != 1)
            return r;
        if (data.GetPath() == chosen)
            StartAfreshFromSavedFile(data);
        r.written = true;
        r.logAcquisition = true;
        r.status = "file saved : " + chosen;
        r.showStatus = true;
        return r;
    }

    SelectDataSaveAnswer answer = ProposeSelectDataSave(data.GetPath());
    if (!asks.selectDataSave || !asks.selectDataSave(answer))
        return r;
    // Answered: the status line shows what this save wrote, nothing when no
    // box was ticked.
    r.showStatus = true;
    // The names as the writers name their files (a typed name without
    // ".gsd" gets it), so that the check and the status line name the
    // files written.
    answer.originalPath = gsd::DataFilePath(answer.originalPath);
    answer.processedPath = gsd::DataFilePath(answer.processedPath);
    // Both files under one name would leave the unprocessed frames under it
    // and the measurement on a file that does not hold its processing.
    if (answer.saveOriginal && answer.saveProcessed && SameTarget(answer.originalPath, answer.processedPath)) {
        msg::Report("Error[VIEW 0106]: The original data and the calculation process data would be one "
                    "file! Nothing is written.\n" + answer.processedPath);
        r.showStatus = false;
        return r;
    }
    // Neither file may replace a recording (typed names included).
    const std::vector<std::string> own = OwnFiles(data);
    if ((answer.saveOriginal && exporting::PairRefused(answer.originalPath, own)) ||
        (answer.saveProcessed && exporting::PairRefused(answer.processedPath, own))) {
        r.showStatus = false;
        return r;
    }
    std::string original;
    // The unprocessed file is written first, from the original copy, while
    // the measurement still holds it.
    if (answer.saveOriginal) {
        bool saved = false;
        if (data.HasOriginalCopy())
            saved = data.SaveOriginalGsd(answer.originalPath) == 1;
        else
            msg::Report("Error: original data save failed! ");
        // The status line names the unprocessed copy's path behind " / "
        // whether or not it could be written (the message box has said why
        // it was not), also when it is the only file asked for.
        original = " / " + answer.originalPath;
        r.written = saved;
    }
    std::string status;
    bool onProcessedFile = false;
    if (answer.saveProcessed) {
        std::string path = answer.processedPath;
        if (data.SaveGsd(path, 1) == 1) {
            onProcessedFile = data.GetPath() == path;
            status = "file saved : " + path;
            r.written = true;
        }
    }
    status += original;
    // Then the measurement starts afresh from its processed file.
    if (onProcessedFile)
        StartAfreshFromSavedFile(data);
    r.status = status;
    return r;
}

// ---- Apply All -------------------------------------------------------------------

void CopyTitleFont(const CRmData& source, CRmData& target)
{
    target.m_info.titleFont = source.m_info.titleFont;
    target.m_info.titleColor = source.m_info.titleColor;
}

void CopyDisplaySettings(const CRmData& source, CRmData& target)
{
    const RmInfoBlock& s = source.m_info;
    RmInfoBlock& t = target.m_info;
    t.imageGain = s.imageGain;
    t.threshold = s.threshold;
    t.monitorGain = s.monitorGain;
    t.pseudoColor = s.pseudoColor;
    t.showColorBar = s.showColorBar;
    t.inverse = s.inverse;
    t.filterMode = s.filterMode;
    t.imageOffset = s.imageOffset;
    t.monitorOffset = s.monitorOffset;
    t.eliminateNeg = s.eliminateNeg;
    t.spatialRadius = s.spatialRadius;
    t.waveFilterTime = s.waveFilterTime;
    t.waveGain = s.waveGain;
    t.analogGain = s.analogGain;
    t.waveOffset = s.waveOffset;
    t.softCubic = s.softCubic;
    t.circle = s.circle;
    t.zero = s.zero;
    t.frameLine = s.frameLine;
    t.yScale = s.yScale;
    t.thresholdLine = s.thresholdLine;
    t.pointerLine = s.pointerLine;
    t.timeLine = s.timeLine;
    t.t0Frame = s.t0Frame;
    t.xScale = s.xScale;
    t.xScaleLower = s.xScaleLower;
    t.real = s.real;
    t.interpolation = s.interpolation;
    t.waveSize = s.waveSize;
    t.zoom = s.zoom;
    t.divFlags = t.fmax != 0 ? s.divFlags : std::int16_t(s.divFlags & 0x0f);
    t.divValue = s.divValue;
    t.divTime = s.divTime;
    t.unsignedDisplay = s.unsignedDisplay;
    t.displayBase = s.displayBase;
    t.analogDetail = s.analogDetail;
    t.dispVal = s.dispVal;
    target.UpdateImages();
    target.RecomputeWaves();
}

void CopyFrameSettings(const CRmData& source, CRmData& target)
{
    const RmInfoBlock& s = source.m_info;
    RmInfoBlock& t = target.m_info;
    const int last = target.GetFrameCount() - 1;
    auto limit = [last](int v) { return v < 0 ? 0 : (v > last ? (last < 0 ? 0 : last) : v); };
    t.frameCursors[0] = limit(s.frameCursors[0]);
    target.SyncImagesToCursors();
    t.startFrame = std::uint16_t(limit(s.startFrame));
    t.endFrame = std::uint16_t(limit(s.endFrame));
    t.movieSpeed = s.movieSpeed;
    t.movieStep = s.movieStep;
    target.RecomputeWaves();
}

bool ApplyToChecked(CTarqoDoc& doc, void (*copy)(const CRmData&, CRmData&))
{
    CRmData* current = doc.GetCurrentData();
    if (!current)
        return false;
    for (const auto& d : doc.GetDataList())
        if (d.get() != current && d->m_selected == 1)
            copy(*current, *d);
    return true;
}

// ---- step and rewind ------------------------------------------------------------

namespace {

std::int32_t& ActiveCursor(CRmData& d)
{
    std::int32_t k = d.m_info.cursorCount;
    if (k < 1 || k > 8)
        k = 1;
    return d.m_info.frameCursors[std::size_t(k - 1)];
}

}  // namespace

StepResult StepCurrentData(CRmData& c)
{
    StepResult r;
    std::int32_t& f = ActiveCursor(c);
    if (f < 0)
        return r;
    f = control::NextStepFrame(f, c.m_info);
    r.done = true;
    r.endRewritten = f == c.m_info.endFrame;
    c.SyncImagesToCursors();
    return r;
}

StepResult StepAllData(CTarqoDoc& doc)
{
    StepResult r;
    CRmData* c = doc.GetCurrentData();
    if (!c)
        return r;
    const std::int32_t f = ActiveCursor(*c);
    if (f < 0)
        return r;
    const int g = control::NextStepFrame(f, c->m_info);
    for (const auto& d : doc.GetDataList()) {
        if (d->m_selected != 1 || d->GetFrameCount() <= g)
            continue;
        ActiveCursor(*d) = g;
        d->SyncImagesToCursors();
    }
    r.done = true;
    r.endRewritten = ActiveCursor(*c) == c->m_info.endFrame;
    return r;
}

StepResult RewindCurrentData(CRmData& c)
{
    StepResult r;
    std::int32_t& f = ActiveCursor(c);
    if (f < 0)
        return r;
    f = c.m_info.startFrame;
    c.SyncImagesToCursors();
    r.done = true;
    return r;
}

StepResult RewindAllData(CTarqoDoc& doc)
{
    StepResult r;
    CRmData* c = doc.GetCurrentData();
    if (!c)
        return r;
    const std::int32_t f = ActiveCursor(*c);
    if (f < 0)
        return r;
    const int start = c->m_info.startFrame;
    for (const auto& d : doc.GetDataList()) {
        if (d->GetFrameCount() <= f)
            continue;
        ActiveCursor(*d) = start;
        d->SyncImagesToCursors();
    }
    r.done = true;
    return r;
}

// ---- the stretched copy ------------------------------------------------------------

std::unique_ptr<CRmData> MakeStretchedCopy(const CRmData& s,
                                           const std::vector<const CRmData*>& dataList)
{
    std::vector<std::string> paths, names, mappings;
    for (const CRmData* d : dataList) {
        paths.push_back(d->GetPath());
        names.push_back(d->GetName());
        mappings.push_back(d->m_info.mappingName);
    }
    const std::string name =
        MakeDerivedName(CutDerivedBase(control::StretchedCopyBase(s.GetName())), paths, names);
    const std::string path = name + s.m_extension;
    auto made = std::make_unique<CRmData>(path);
    made->m_geometry = s.m_geometry;
    made->m_info = s.m_info;
    made->m_analogLayout = s.m_analogLayout;
    made->m_state = DATA_STATE_DERIVED;
    made->m_info.title = name;
    made->m_info.displayName = name;
    made->m_info.mappingName = MakeWholeMappingName(name, mappings);
    made->m_info.pointScale = 1;
    made->m_info.mergeOn = 0;
    made->m_info.mergePartner = nullptr;

    const std::int32_t newHeight = TruncD(s.m_geometry.roiHeight * 1.166 + 0.5);
    RmGeometry& g = made->m_geometry;
    g.height = std::int16_t(newHeight);
    g.roiHeight = std::int16_t(newHeight);
    g.roiX = 0;
    g.roiY = 0;
    if (newHeight <= 0 || made->AllocateFrames(g.width, newHeight, g.frameCount) == 0) {
        msg::Report("Error[RM 0262]: Create Data Error!");
        return nullptr;
    }
    try {
        made->m_analogData = s.m_analogData;
    } catch (const std::bad_alloc&) {
        msg::Report("Error[RM 0263]: Create Data Error for Aux-Data");
        return nullptr;
    }
    made->ResampleFrom(s, 1.0f, 1.166f);
    return made;
}

}  // namespace view::panels
