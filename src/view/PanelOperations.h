// The side panels' operations on the measurements, without a widget: the
// memory list's rules (origin codes, Save, Save As, comments), the three
// "Apply All" copies of the Control page, step and rewind of one or all
// measurements, and the vertically stretched copy ("HR"). The panels call
// these and then redraw through the canvas view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRmData;
class CTarqoDoc;

namespace view::panels {

// ---- memory list ----------------------------------------------------------------

// "AQCS", "LOAD", "SAVE", "CALC" for the data states 0 to 3 ("" otherwise).
const char* OriginCode(std::int32_t state);
// Save is offered for a ".gsd" measurement read from a file or saved as .gsd.
bool CanSave(const CRmData& data);
// A comment keeps at most 79 characters.
inline constexpr std::size_t kMaxComment = 79;
std::string CutComment(const std::string& text);

// The name Save As proposes: the path up to its last "." (nothing when there
// is none), "_proc" for processed data, then ".gsd".
std::string ProposedSaveAsName(const CRmData& data);
// True when Save As offers the unprocessed/processed choice: new data with a
// processing history.
bool NeedsSelectDataSave(const CRmData& data);

// What the user answers in the "Select Save Data" window.
struct SelectDataSaveAnswer {
    bool saveOriginal = true;
    std::string originalPath;
    bool saveProcessed = true;
    std::string processedPath;
};
// The two paths "Select Save Data" proposes for a data path: without its
// extension plus ".gsd" and plus "_proc.gsd"; a path without a folder is
// put into the data root first.
SelectDataSaveAnswer ProposeSelectDataSave(const std::string& path);

// What Save and Save As ask of the user.
struct SaveAsks {
    // A save-file dialog on a proposed name; "" when cancelled.
    std::function<std::string(const std::string& proposed)> askSavePath;
    // The "Select Save Data" window; false when cancelled.
    std::function<bool(SelectDataSaveAnswer& answer)> selectDataSave;
};
// The outcome: the status text and whether to show it (a save written, or
// "Select Save Data" answered, also with no box ticked: then the status line
// is emptied), and whether anything was written (the acquisition log notes
// plain saves only). A save that leaves the measurement on the file it
// wrote (its own path, or the new path of data that was not read from a
// file) also leaves it with no history and no undo or original copy.
struct SaveResult {
    std::string status;
    bool showStatus = false;
    bool written = false;
    bool logAcquisition = false;
};
// Save over the measurement's own path.
SaveResult SaveData(CRmData& data);
// Save As: the plain .gsd save, or the unprocessed/processed choice for new
// processed data.
SaveResult SaveDataAs(CRmData& data, const SaveAsks& asks);

// ---- Apply All -------------------------------------------------------------------

// Title font and colour into the target.
void CopyTitleFont(const CRmData& source, CRmData& target);
// The image and wave display settings into the target (display flags whole
// only when the target's Fmax is non-zero, else bits 0 to 3); the target's
// images and waves are recomputed.
void CopyDisplaySettings(const CRmData& source, CRmData& target);
// Frame cursor 1, start and end (each limited to the target's frames), movie
// speed and frame step; the target's images follow its cursors and its waves
// are recomputed.
void CopyFrameSettings(const CRmData& source, CRmData& target);
// Runs `copy` from the current measurement into every other ticked
// measurement of the document (m_selected == 1); false without a current one.
bool ApplyToChecked(CTarqoDoc& doc, void (*copy)(const CRmData&, CRmData&));

// ---- step and rewind ------------------------------------------------------------

// What a step or rewind did to the current measurement.
struct StepResult {
    bool done = false;          // false: no current data or its cursor is not in use
    bool endRewritten = false;  // the frame reached the end frame (the End edit is written again)
};
StepResult StepCurrentData(CRmData& current);
// Every ticked measurement with more frames than the new frame gets it in its
// active cursor; the current one follows as in StepCurrentData.
StepResult StepAllData(CTarqoDoc& doc);
StepResult RewindCurrentData(CRmData& current);
// Every measurement in memory with more frames than the current cursor's
// frame gets the current start frame in its active cursor, ticked or not.
StepResult RewindAllData(CTarqoDoc& doc);

// ---- the stretched copy ("HR") ----------------------------------------------------

// The new measurement: name "%s_modify" of the display name (cut to 74, the
// count of measurements of that title appended as "(n)"), height
// trunc(region height x 1.166 + 0.5), frames and background resampled by
// (1.0, 1.166). Null after "Error[RM 0262]: Create Data Error!" or
// "Error[RM 0263]: Create Data Error for Aux-Data" (nothing is left behind).
std::unique_ptr<CRmData> MakeStretchedCopy(const CRmData& source,
                                           const std::vector<const CRmData*>& dataList);

}  // namespace view::panels
