// The canvas view of Falvora: the large scrolling surface on which every
// measurement in memory is shown with its images, waves and colour bar,
// together with the text and line annotations.
//
// The view renders the document (CTarqoDoc: the measurements, annotations,
// selection, registry, hub and canvas commands, owned by the view) and takes
// input on top of it. It renders the whole canvas into one off-screen bitmap (view::CanvasSurface)
// and keeps it current with a queue of dirty rectangles; painting only copies
// the visible part of the bitmap and draws the interaction overlays over it.
// The rules it follows (placement, grid and page lines, what a rectangle
// renders, unique names, the automatic reference), the scene and the painter
// of the document's objects (view/CanvasRendering.h) and the settling of a
// new measurement (view/DataPlacement.h) live in the view core (src/view);
// this class applies them to its document.
//
// Measurement lifetime: every measurement on the canvas is registered in the
// document's Registry(); before one is deleted the removal is announced there
// (CTarqoDoc::OnDataRemoval), while the measurement still exists, so every
// window that holds it can close or let go. The measurement's destructor then
// frees its shared sections.
//
// Private messages go to the document (HubId()); the view installs the
// handler of WM_DATA_RECEIVED, the window set those of its windows' closed
// messages. The modeless windows live in Windows() (CWindowSet), the canvas
// commands in the document's command registry (QueryCommand / OnCommand).
//
// GUI thread only, except MessageHub::Send of WM_DATA_RECEIVED from a
// receiver thread.
#pragma once

#include "view/CTarqoDoc.h"
#include "view/CanvasRendering.h"
#include "view/CanvasSurface.h"
#include "view/DirtyRectQueue.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QMetaType>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <vector>

class CDlgAnaDetail;
class CDlgColorEdit_2dim;
class CDlgColorTbl;
class CDlgDefViewSetup;
class CRmData;
class CRmImg;
class CRmLine;
class CRmText;
class CRmWave;
class CTarqoApp;
class CWindowSet;
class QIcon;
struct CurrentDataProbe;

namespace view {
struct AutoReferenceStep;
class CanvasInteraction;
struct RegionSlot;
}

// The measurement travels in the view's signals as a plain pointer.
Q_DECLARE_OPAQUE_POINTER(CRmData*)
Q_DECLARE_METATYPE(CRmData*)

class CTarqoView : public QAbstractScrollArea {
    Q_OBJECT
    // First: the document outlives the windows and the view's own state.
    std::unique_ptr<CTarqoDoc> m_doc;

public:
    // Reads "Grid" and "MoveFast" from the application's profile (section
    // "Tarqo"), takes the canvas size from the application and makes the
    // canvas bitmap with the empty canvas drawn into it (OnInitialUpdate). The view answers the application's
    // question for its current measurement (default points and frames) while
    // it lives.
    explicit CTarqoView(QWidget* parent = nullptr);
    // Writes "Grid" and "MoveFast" and the current user's settings file (with
    // the current measurement's display block, or the application's defaults),
    // destroys the windows, then deletes every measurement (each announced),
    // text and line.
    ~CTarqoView() override;

    // The document the view shows.
    CTarqoDoc& Doc() { return *m_doc; }
    const CTarqoDoc& Doc() const { return *m_doc; }
    // The modeless windows of the canvas.
    CWindowSet& Windows() { return *m_windows; }

    // The first update for a document: the canvas bitmap at the application's
    // canvas size, with the canvas rendered into it, and the
    // automatic-reference switch from the application.
    void OnInitialUpdate();

    // ---- objects (the document's) -------------------------------------------
    const std::vector<std::unique_ptr<CRmData>>& GetDataList() const
    {
        return m_doc->GetDataList();
    }
    const std::vector<std::unique_ptr<CRmText>>& GetTextList() const
    {
        return m_doc->GetTextList();
    }
    const std::vector<std::unique_ptr<CRmLine>>& GetLineList() const
    {
        return m_doc->GetLineList();
    }
    // Appends an annotation (the caller queues and renders it).
    CRmText* AppendText(std::unique_ptr<CRmText> text);
    CRmLine* AppendLine(std::unique_ptr<CRmLine> line);

    CRmData* GetCurrentData() const { return m_doc->GetCurrentData(); }
    // Makes a measurement of the list current (null: none); the current wave
    // and further image become none. Renders nothing.
    void SetCurrentData(CRmData* data) { m_doc->SetCurrentData(data); }
    CRmWave* GetCurrentWave() const { return m_doc->GetCurrentWave(); }
    void SetCurrentWave(CRmWave* wave) { m_doc->SetCurrentWave(wave); }
    CRmImg* GetCurrentImage() const { return m_doc->GetCurrentImage(); }
    void SetCurrentImage(CRmImg* image) { m_doc->SetCurrentImage(image); }
    CRmText* GetCurrentText() const { return m_doc->GetCurrentText(); }
    void SetCurrentText(CRmText* text) { m_doc->SetCurrentText(text); }
    CRmLine* GetCurrentLine() const { return m_doc->GetCurrentLine(); }
    void SetCurrentLine(CRmLine* line) { m_doc->SetCurrentLine(line); }
    CRmData* GetMarkedData() const { return m_doc->GetMarkedData(); }
    void SetMarkedData(CRmData* data) { m_doc->SetMarkedData(data); }
    std::vector<CRmText*>& SelectedTexts() { return m_doc->SelectedTexts(); }
    std::vector<CRmLine*>& SelectedLines() { return m_doc->SelectedLines(); }
    // The current measurement as the application asks for it (default
    // points and frames of the next measurement); none without one.
    std::optional<CurrentDataProbe> GetCurrentDataProbe() const;

    // ---- rendering -------------------------------------------------------
    // Everything into the bitmap, frames on (the dirty queue is emptied: it is
    // rendered with the rest); then the canvas map is told.
    void RenderCanvas();
    // The queued rectangles, head first, each clipped to the canvas.
    void RenderDirtyRects();
    // Queue the canvas rectangle of an object (nothing for none).
    void InvalidateData(CRmData* data);
    void InvalidateText(CRmText* text);
    void InvalidateLine(CRmLine* line);
    // Invalidates the whole window without erasing; painting copies the bitmap.
    void Repaint();
    // Renders the rectangle r into `painter` (printing and the canvas image
    // export render with frames off), through the document's renderer
    // (view/CanvasRendering.h).
    void RenderRect(QPainter& painter, const QRect& r, bool withFrames);
    // The canvas beside the document's objects: size, pages and grid.
    view::CanvasSettings GetCanvasSettings() const;
    // The font a painter on the canvas bitmap starts with.
    QFont CanvasFont() const;
    // Renders the rectangles into the canvas bitmap in one pass clipped to
    // their union: the pixels inside are those of a full render, the pixels
    // outside stay as they are.
    void RenderClippedRects(const std::vector<QRect>& rects);

    // Refresh operations of a change of data.
    void RefreshCanvas();
    void RecomputeWavesAndRender();
    void RecomputeImagesAndRender();
    void RefreshCurrentData();
    void RedrawCurrentData();
    void ApplyColorTableToAllData();
    void ScrollToCurrentData();

    // Placement (a new measurement's: view/DataPlacement.h).
    QPoint GetAlignPosition(int n) const;
    void AlignCanvasData();

    void OnGridOnOff();
    // Takes the canvas size from the application, resizes the scroll area and
    // the bitmap, moves every object back inside and renders.
    void ApplyCanvasSize();
    // Empties the canvas (new document, canvas file read); the bitmap comes
    // back with the next OnInitialUpdate.
    void DeleteAllObjects();
    // Deletes the measurements saved as .gsd before an acquisition adds new ones.
    void RemoveSavedData();

    // ---- data entry --------------------------------------------------------
    void OpenDataFile(std::string path);
    // The six values of a dropped "gainInf.txt"; the monitor gain in whole units.
    void OpenDataFileWithGains(std::string path, int monitorGain, int imageGain, int waveGain,
                               int frameCursor, int imageOffset, int waveOffset);
    // Takes a ready measurement (frames loaded or computed, name set) and
    // makes it current. The follow-up (FollowCurrentData) runs once the
    // event that added it has been handled (queued, one for several adds),
    // so a window that creates measurements is not re-targeted inside its
    // own handler and may make its source current again first.
    void AddData(std::unique_ptr<CRmData> data);
    // The mapping name for the measurement of `path` that was just appended
    // to the data list.
    std::string MakeUniqueDataName(const std::string& path) const
    {
        return m_doc->MakeUniqueDataName(path);
    }

    // Deletes the current measurement: refused while another measurement
    // shows it in its merge display; a measurement kept in no file is deleted
    // only after the user's OK. true when it was deleted. Renders nothing.
    bool DeleteData();

    // Applies the automatic reference subtraction of Sarnex recordings. The
    // processing of the frames belongs to the in-place processing; until it
    // is installed the step is decided but nothing is subtracted.
    using AutoReferenceHandler =
        std::function<void(CRmData& data, const view::AutoReferenceStep& step)>;
    void SetAutoReferenceHandler(AutoReferenceHandler handler)
    {
        m_autoReferenceHandler = std::move(handler);
    }

    // ---- lifetime and messages ---------------------------------------------
    view::DataRegistry& Registry() { return m_doc->Registry(); }
    view::MessageHub& Hub() { return m_doc->Hub(); }
    view::ReceiverId HubId() const { return m_doc->HubId(); }
    using MessageHandler = CTarqoDoc::MessageHandler;
    // The handler of one private message to the canvas (replacing an earlier one).
    void SetMessageHandler(std::uint32_t message, MessageHandler handler)
    {
        m_doc->SetMessageHandler(message, std::move(handler));
    }

    // ---- commands -----------------------------------------------------------------
    // The canvas commands are bound in the document's command registry; the
    // main frame falls back to it for every command it does not run itself.
    // QueryCommand tells whether `id` is bound and its enabled and checked
    // state now; OnCommand runs it (true when it is bound).
    using CommandState = CommandRegistry::State;
    CommandState QueryCommand(std::uint32_t id) const { return m_doc->Commands().Query(id); }
    bool OnCommand(std::uint32_t id) { return m_doc->Commands().Run(id); }

    // The commands themselves (CTarqoViewCommands.cpp). Each does nothing
    // when its precondition (a current measurement, a selection) is missing.
    // Copy: the selected lines, then the selected texts, as one "RmFormat"
    // block on the clipboard; false when nothing is selected.
    bool CopyObjectsToClipboard();
    // Paste: 1 when the clipboard offered a valid block (its objects are
    // appended, moved by (50, 50) after a copy in this view), else 0.
    int PasteObjectsFromClipboard();
    // Whether the clipboard offers the "RmFormat" block.
    static bool ClipboardHasObjects();
    void OnDeleteText();
    void OnDeleteLine();
    // "Color Table Edit" and "Color Table Edit 2" on the current measurement.
    void OpenColorTableWindow();
    void OpenColorTableWindow2();
    // Refreshes the colour-table window when it is open.
    void UpdateColorTableWindow();
    void OnInformation();
    void OnStimWaveSarnex();
    void OnStimWaveHx02();
    void OnImportBackBmp();
    void OnEditSamplingTime();
    void SeparateDataFile();
    void OnDefaultViewSetup();
    // Send (F8): the current measurement as a CMsg to the tile panel or to
    // the user program; "Please select data for send!" without one.
    void OnSendToTilePanel();
    void SendToTilePanel();
    void OnSendToSpecialUser();

    // ---- canvas interaction (CTarqoViewMouse.cpp) ----------------------------------
    // Mouse, keys, modes and drags of the canvas (view/CanvasInteraction.h):
    // the text, line and erase modes are its m_textInsertMode,
    // m_lineInsertMode, m_eraseMode and m_eraseTarget.
    view::CanvasInteraction& Interaction() { return *m_interaction; }
    // What an erase stroke runs on its target, and the movie export of a
    // selection rectangle (the main frame installs both).
    void SetEraseHandler(std::function<void(CRmData&, QPoint)> handler);
    void SetAreaExportHandler(std::function<void(const QRect&)> handler);
    // The Delete key: after its question, the current text, line, further
    // image, measurement or wave, the first that applies.
    void OnDeleteKey();
    // "Delete Image" / "Delete sub Image": the same chain without asking
    // (deleting a measurement still asks its own question).
    void OnDeleteImage();
    // "Delete Line/Text ": every selected line, then every selected text.
    void OnDeleteLineText();
    // The text dialog: a new text at a canvas point (text insert mode), or
    // the selected texts' font, colour and text.
    void InsertText(QPoint point);
    void OnModifyTexts();
    // The line dialog for the selected lines.
    void OnModifyLines();
    // F3: the current measurement's merge window, or "Please Select Base Data!".
    void OpenMergeWindow();
    // The canvas's key table, one for the whole main window: the arrows,
    // Delete, the arrows and F2-F9, F11, F12, alone or with Shift or Ctrl
    // held (not Alt, view::SystemModifiersHeld), run what they run with the
    // focus on the canvas, wherever the focus is (the side panels hand their
    // keys here); false for any other key.
    bool RunTableKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The current measurement's images follow its frame cursors, then the
    // canvas is refreshed.
    void RefreshCurrentDataImages();
    // The context menu at a point of the window (the selection is unchanged);
    // it runs the chosen command.
    void OnRButtonDown(QPoint viewportPoint);
    // The canvas point under a point of the window.
    QPoint ToCanvas(QPoint viewportPoint) const { return viewportPoint + ScrollPosition(); }

    // ---- the window hub (WindowHub.cpp) ------------------------------------------
    // How the current measurement changed; the pages refresh by it.
    enum class CurrentChange {
        Canvas,      // chosen on the canvas: a release, a frame-compression window's target
        MemoryList,  // a click on a row of the memory list
        DataList,    // the measurements changed: a file opened (File List, drop, open
                     // request), a canvas opened or new, a measurement deleted, a
                     // measurement added (AddData)
        Window,      // a window made its measurement current again (an extraction
                     // window's source after its "create")
    };
    Q_ENUM(CurrentChange)
    // The one follow-up of a change of the current measurement, whatever made
    // it (a release on the canvas, a click in the memory list, a file or
    // canvas opened, New, a deletion): the pages follow (currentDataChanged:
    // Control page, Calculation page, memory list); the canvas shows a row
    // chosen in the memory list, recomputed; the 3D and colour-table windows
    // follow (currentDataRefreshed); then the map windows, after a release the
    // analog detail window, the frame-compression windows and the
    // threshold-by-SD window.
    void FollowCurrentData(CurrentChange how);
    // Parts of the follow-up that a Calculation-page step and the Control
    // page call alone: the open timing and activation maps take the current
    // measurement (no recomputation); the open frame-compression windows take
    // it and refill their target lists; the open threshold-by-SD window takes
    // it and sets itself up again. Each does nothing without a current
    // measurement.
    void PassCurrentDataToMapWindows();
    // Ends the erase mode when it is on; true when it was.
    bool LeaveEraseMode();
    void UpdateExtractionWindows();
    void UpdateThresBySdWindow();
    // Where WM_WAVE_OF_ROI_APPLY takes the regions of the region window from
    // (installed with that window).
    void SetRegionSlotSource(std::function<std::vector<view::RegionSlot>()> source);

    // The view's modeless windows (each object lives as long as the view).
    CDlgColorTbl& ColorTableWindow();
    CDlgColorEdit_2dim& ColorTableWindow2();
    CDlgDefViewSetup& DefViewSetupWindow() { return *m_defViewSetupWindow; }
    // 1 after a copy in this view: the next paste lands 50 px right and down.
    bool PasteOffset() const { return m_pasteOffset; }

    // What the main frame gives the view: the chooser of the user program
    // (its full path, empty when cancelled), the status-bar text and the
    // program's help.
    void SetUserAppChooser(std::function<std::string()> chooser)
    {
        m_userAppChooser = std::move(chooser);
    }
    // The status text lives on the document, where commands and windows reach it.
    void SetStatusTextHandler(std::function<void(const std::string&)> handler);
    void SetHelpHandler(std::function<void()> handler) { m_helpHandler = std::move(handler); }
    // Opens the program's help (the Help buttons of the view's dialogs).
    void ShowHelp() const
    {
        if (m_helpHandler)
            m_helpHandler();
    }
    // The picture of a command for the canvas context menus: the shell
    // installs its shared command-picture table (unset: no pictures).
    using CommandIconSource = std::function<QIcon(std::uint32_t)>;
    void SetCommandIconSource(CommandIconSource source) { m_commandIcon = std::move(source); }

    // ---- analog detail window ----------------------------------------------------
    // The window of the Control page's "Set" (made by the page, which takes
    // its reports); the view opens it, and follows the current measurement
    // with it after every mouse release.
    void SetAnalogDetailWindow(CDlgAnaDetail* window);
    CDlgAnaDetail* AnalogDetailWindow() const;
    // Shows the window for the current measurement unless it is open.
    void OpenAnalogDetailWindow();
    // Nothing without a current measurement. An open window closes when the
    // measurement's analog-detail switch is not 1, else it takes the
    // measurement and shows its settings; then the waves are recomputed and
    // the canvas rendered.
    void UpdateAnalogDetailWindow();

    // ---- interaction overlays (painted over the bitmap) --------------------------
    // Frame-range band on the current wave box: start >= 0 and end > start.
    void SetFrameBand(int startX, int endX);
    void SetDragOutline(bool on, const QRect& rect = {}, const QColor& color = QColor(0, 0, 0));
    void SetSelectionRect(bool on, const QRect& rect = {});

    // ---- state ------------------------------------------------------------------
    int CanvasWidth() const { return m_canvasWidth; }
    int CanvasHeight() const { return m_canvasHeight; }
    int CanvasPages() const { return m_canvasPages; }
    const view::CanvasSurface& Surface() const { return m_surface; }
    const view::DirtyRectQueue& DirtyRects() const { return m_dirtyRects; }
    QPoint ScrollPosition() const;

    bool m_grid = true;
    bool m_moveFast = false;
    bool m_movingWavePoint = false;
    // The document's flag (a canvas file would keep a change).
    std::int32_t& m_modified;
    std::int32_t m_autoReference = 0;
    std::int32_t m_compact2048 = 0;

signals:
    // The data list changed, or a measurement of it was saved: the memory
    // list refills itself, the Control page shows the current measurement
    // again and the Calculation page its history.
    void dataListChanged();
    // The Control page shows the settings of this measurement (null: its
    // empty page).
    void dataSettingsToShow(CRmData* data);
    // The current measurement was recomputed (3D and colour-table windows).
    void currentDataRefreshed();
    // The canvas bitmap or the visible part changed (the canvas map repaints).
    void canvasMapRefreshNeeded();
    // The canvas size changed (the canvas map resizes).
    void canvasSizeChanged();
    // A document begins on the canvas: its first update at the start and at
    // New, and a canvas file read by Open (the main frame opens the canvas
    // map when it is closed).
    void documentStarted();
    // The current measurement changed (null: none): the pages follow, each
    // as `how` asks (FollowCurrentData). The Control page shows it after a
    // choice on the canvas or in the memory list (a changed data list shows
    // through dataSettingsToShow); the Calculation page refreshes its lists
    // (only its history after a memory-list click); the memory list selects
    // it after a choice on the canvas.
    void currentDataChanged(CRmData* data, CTarqoView::CurrentChange how);
    // The erase mode started on the current measurement, and ended (a
    // release on the canvas or the command again): the Calculation page
    // begins and ends its erase step.
    void eraseModeStarted();
    void eraseModeEnded();
    // A click on further image k made cursor k active (the Control page
    // checks its radio button), a click on a wave set the active cursor's
    // frame (the page shows it), a deleted image changed the cursors.
    void activeCursorChosen(int cursor);
    void activeCursorShown();
    void cursorLabelsChanged();
    // The ticked measurements are about to be read: the memory list copies
    // its check boxes into each measurement's m_selected.
    void storeCheckStatesRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // After an edit of canvas objects: the queued rectangles are rendered,
    // the window repainted and the canvas marked modified.
    void ShowEditedObjects();
    // The current text, line or further image alone is deleted (the other
    // selected texts and lines stay selected).
    void DeleteCurrentText();
    void DeleteCurrentLine();
    void DeleteCurrentSubImage();

    void TakeCanvasSize();
    void UpdateScrollRanges();
    // Appends and registers a measurement; the pointer stays valid.
    CRmData* AppendData(std::unique_ptr<CRmData> data);
    // Deletes a measurement through the document and queues the measurements
    // whose merge display let go of it.
    void DestroyData(CRmData* data);
    // Steps 6 and 7 of opening a file for a loaded measurement.
    void PlaceOpenedData(CRmData* data);
    // Settles a measurement just added on the canvas and makes it the current one.
    void SetUpNewData(CRmData* data);
    // Redraws, marks the document modified and announces the changed data list.
    void ShowChangedDataList();
    // Appends and loads the first measurement of a file and, when the file holds a
    // second one, loads one more made by makeSecond from the first; places what
    // loaded and redraws. afterLoad (when set) sees each measurement that loaded
    // before it is placed. Returns the first, or nullptr when it did not load.
    CRmData* LoadFileData(const std::string& path, std::unique_ptr<CRmData> first,
                          const std::function<std::unique_ptr<CRmData>(const CRmData&)>& makeSecond,
                          const std::function<void(CRmData&)>& afterLoad = {});
    // The automatic reference subtraction; true when a step was applied.
    bool ApplyAutoReference(CRmData& data);
    int IndexOf(const CRmData* data) const { return m_doc->IndexOf(data); }
    // The view's commands, its modeless windows and the handlers of their messages.
    void InitCommands();
    // The interaction, its commands and the hub's handlers (CTarqoViewMouse.cpp,
    // CTarqoViewWaves.cpp, WindowHub.cpp).
    void InitInteraction();
    void InitWaveCommands();
    void InitWindowHub();
    // Runs a command of the registry when it is enabled now.
    bool RunIfEnabled(std::uint32_t id);
    void ShowStatusText(const std::string& text);

    CTarqoApp& m_app;

    view::CanvasSurface m_surface;
    view::DirtyRectQueue m_dirtyRects;
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    int m_canvasPages = 1;

    int m_bandStart = -1;
    int m_bandEnd = -1;
    bool m_dragOutlineOn = false;
    QRect m_dragOutline;
    QColor m_dragOutlineColor;
    bool m_selectionOn = false;
    QRect m_selectionRect;

    AutoReferenceHandler m_autoReferenceHandler;

    bool m_pasteOffset = false;
    std::function<std::string()> m_userAppChooser;
    std::function<void()> m_helpHandler;
    CommandIconSource m_commandIcon;
    QPointer<CDlgAnaDetail> m_analogDetail;
    // A follow-up queued by AddData that no other follow-up has done yet.
    bool m_followQueued = false;
    std::unique_ptr<CDlgDefViewSetup> m_defViewSetupWindow;
    std::unique_ptr<CWindowSet> m_windows;
    // The interaction and what it needs of the view (CTarqoViewMouse.cpp).
    std::function<std::vector<view::RegionSlot>()> m_regionSlotSource;
    std::shared_ptr<void> m_interactionParts;
    view::CanvasInteraction* m_interaction = nullptr;
};
