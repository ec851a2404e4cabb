// How the user works on the canvas with mouse and keys, without a widget:
// selecting and Ctrl-selecting, dragging measurements, images, wave boxes,
// colour bars, texts and lines under a dashed outline, moving a wave's pixel
// point by mouse and arrow keys, choosing a frame or a frame range with a band
// on the current wave, the selection rectangle of the area export, the text
// and line insert modes, the erase stroke, the double click that adds a point
// wave and the Delete-key chain.
//
// CanvasInteraction works on the document (CTarqoDoc) and asks its host (the
// canvas view) for everything with a window: redraws, cursors, overlays, the
// object choice dialog, the text dialog, the erase step, the area export and
// the refresh of the side pages after a release. The rules themselves (hit
// choice, the zoom mapping, band results, the 50 x 50 rule, the wheel step,
// the key table, the context-menu states) are free functions below.
//
// Points are canvas coordinates (the view adds its scroll position).
// GUI thread only.
#pragma once

#include "data/RmRecords.h"
#include "view/CHitObject.h"
#include "view/DataRegistry.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class CTarqoDoc;

namespace view {

// ---- rules ---------------------------------------------------------------------

// Every object under `point`, in the order the choice reads them: the
// measurements from the tail of the list to the head, each with its wave
// point markers (only while its region setting is off; optical waves, last
// wave first), wave boxes (last first), colour bar (when shown), first image
// and further images; then the texts and the lines from the head.
std::vector<CHitObject> BuildHitList(const CTarqoDoc& doc, QPoint point);

struct HitChoice {
    int index = -1;               // the chosen hit; -1 for an empty list
    bool ambiguous = false;       // the object choice dialog decides
    std::int64_t smallestArea = 0;
};
// The smallest area wins, the first such hit in list order. Among the hits
// of that area, i counts those owned by the current measurement and j the
// others (texts and lines among them): i = 1 chooses the current
// measurement's hit; otherwise i > 1 or j > 1 leaves the choice to the user.
HitChoice ChooseHit(const std::vector<CHitObject>& hits, const CRmData* current);

// The pixel under a canvas offset from the image's top-left corner: divided
// by a positive zoom, multiplied by the magnitude of a negative one (a zoom
// of 0 counts as 1).
QPoint CanvasOffsetToPixel(QPoint offset, std::int32_t zoom);

enum class BandResult { ResetRange, SetRange, SetFrame };
// End left of start: the range is reset; more than 5 px right of start: a
// range; 0 to 5 px: the frame at the start.
BandResult DecideBand(int startX, int endX);

// The selection rectangle starts the area export when it is at least 50 px
// wide and high.
bool StartsAreaExport(const QRect& area);
// The rectangle from the press to `point`, edges exchanged where needed.
QRect SelectionRectTo(QPoint press, QPoint point);

// The wheel step used: half the delta, truncated toward 0 (60 px a notch).
int WheelScrollPixels(int delta);

// Keys of the canvas. Arrows move the current wave's point; function keys
// open windows or run commands; Ctrl is tracked; other keys pass.
enum class KeyAction {
    None,  // not handled here: passed on
    MoveLeft,
    MoveUp,
    MoveRight,
    MoveDown,
    OpenStripeWindow,      // F2
    OpenMergeWindow,       // F3
    OpenTimingMapWindow,   // F4
    OpenActivationMap,     // F5
    OpenWaveSizeFix,       // F6
    OpenStatistic,         // F7
    SendToTilePanel,       // F8 (command 32803)
    ImageZoom,             // F9 (command 32842)
    ExternalAnalogWave,    // F11 (command 32772)
    WaveDisplayByPoint,    // F12 (command 32773)
};
// The entry of a hit in the object choice dialog: "%s" (display name),
// "%s.SubImg(%d)" (frame), "%s.AnalogWave(ch%d)" or "%s.Wave(%d,%d)" (point),
// "Text:%s", "Line:(%d,%d)-(%d,%d)" (hit rectangle), "%s.ColorBar".
std::string HitEntryText(const CHitObject& hit);

// The key table names key codes only: a key pressed with Shift or Ctrl held
// does what it does alone. With Alt or Meta held (`systemModifiers`) the key
// belongs to the menus and the window manager (Alt+F4), not to the table:
// None.
KeyAction KeyActionFor(int qtKey, bool systemModifiers);

// Alt or Meta held: the key table takes no key (Shift, Ctrl and the keypad
// flag do not count). The canvas and every side panel that hands keys to it
// ask this one rule.
bool SystemModifiersHeld(Qt::KeyboardModifiers modifiers);
// The point step of an arrow action ((0, 0) for others).
QPoint ArrowStep(KeyAction action);

// What the Delete key deletes, the first that applies.
enum class DeleteTarget { None, Text, Line, SubImage, Data, Wave };
DeleteTarget DecideDeleteKey(bool currentText, bool currentLine, bool currentWave,
                             bool currentImage, bool currentData);
// Its question ("" for None).
std::string DeleteQuestion(DeleteTarget target);

// ---- the interaction --------------------------------------------------------------

enum class CursorShape { Arrow, Cross, Erase };

class InteractionHost {
public:
    virtual ~InteractionHost() = default;
    // Redraw (the view's queue, bitmap and window).
    virtual void InvalidateData(CRmData* data) = 0;
    virtual void InvalidateText(CRmText* text) = 0;
    virtual void InvalidateLine(CRmLine* line) = 0;
    virtual void RenderDirtyRects() = 0;
    virtual void RenderCanvas() = 0;
    virtual void Repaint() = 0;
    virtual void SetCursorShape(CursorShape shape) = 0;
    // Overlays painted over the bitmap (colour a COLORREF, 0x00BBGGRR).
    virtual void SetDragOutline(bool on, const QRect& rect, std::uint32_t rgb) = 0;
    virtual void SetFrameBand(int startX, int endX) = 0;
    virtual void SetSelectionRect(bool on, const QRect& rect) = 0;
    // Settings of the view.
    virtual bool Grid() const = 0;
    virtual bool MoveFast() const = 0;
    // The object choice dialog; null when the user chose nothing.
    virtual const CHitObject* ChooseObject(const std::vector<CHitObject>& hits,
                                           std::int64_t smallestArea) = 0;
    // The text dialog of the text insert mode at the press point.
    virtual void InsertText(QPoint point) = 0;
    // One erase step of the erase mode on the target, and the mode's end.
    virtual void EraseAtPoint(CRmData& target, QPoint point) = 0;
    virtual void EraseModeEnded() = 0;
    // The area movie export of a selection rectangle.
    virtual void ExportArea(const QRect& area) = 0;
    // The Control page: the radio of an active cursor, the active cursor shown.
    virtual void ActiveCursorChosen(int cursor) = 0;
    virtual void ActiveCursorShown() = 0;
    // The follow-up of a release: pages, memory list and windows follow the
    // current measurement.
    virtual void AfterRelease() = 0;
};

class CanvasInteraction {
public:
    CanvasInteraction(CTarqoDoc& doc, InteractionHost& host);

    // Mouse (canvas points; ctrl from the event's modifiers).
    void Press(QPoint point, bool ctrl);
    void Move(QPoint point);
    void Release(QPoint point);
    void DoubleClick(QPoint point);
    // The arrow keys: the current wave's point moves by (dx, dy), kept in the
    // region; false without a current measurement and wave.
    bool MoveWavePoint(int dx, int dy);

    // Line insert mode (press, move, release).
    void BeginLineInsert(QPoint point);
    void UpdateLineInsert(QPoint point);
    void EndLineInsert() { m_lineBeingDrawn = nullptr; }

    // Forgets every reference into the canvas (the canvas was emptied).
    void Reset();
    // Forgets references to one measurement that is about to go.
    void ForgetData(const CRmData* data);

    // ---- state ----
    bool m_textInsertMode = false;
    bool m_lineInsertMode = false;
    std::int32_t m_eraseMode = 0;
    std::int32_t m_erasing = 0;
    DataRef m_eraseTarget;  // set when the erase mode starts
    std::int32_t m_ctrlDown = 0;
    QPoint m_downPoint;
    CRmData* m_dragData = nullptr;
    CRmImg* m_dragImage = nullptr;
    CRmWave* m_dragWave = nullptr;
    CRmColBar* m_dragColorBar = nullptr;
    CRmText* m_dragText = nullptr;
    CRmLine* m_dragLine = nullptr;
    bool m_movingWavePoint = false;
    QPoint m_grabOffset;
    int m_rangeStartX = -1;
    int m_rangeEndX = -1;
    bool m_areaSelecting = false;
    QRect m_areaRect;
    CRmLine* m_lineBeingDrawn = nullptr;
    std::vector<CHitObject> m_hitList;
    // Settings of new lines.
    std::uint32_t m_lineColor = 0;
    std::int32_t m_lineStyle = 0;
    std::int32_t m_lineWidth = 1;
    std::int32_t m_lineArrows = 0;
    // The last point entered for "Wave Display by Point".
    QPoint m_lastWavePoint{1, 1};
    // Colour and font offered for new texts.
    std::uint32_t m_textDefaultColor = 0;
    RmLogFont m_textDefaultFont = RmLogFont::SystemFont();

private:
    void ClearDrag();
    // Drops drag references whose object has left the canvas meanwhile (a
    // key or command during the drag).
    void CheckDragObjects();
    bool PressOnCurrentHandles(QPoint point);
    void StartSelectionRect(QPoint point);
    void ActOnHit(const CHitObject& hit);
    void TakeChoice(const CHitObject& hit);
    void QueueCurrent();
    // The pixel of the current measurement's image under `point`; false when
    // the point lies outside its image.
    bool PixelOfCurrent(QPoint point, QPoint& pixel) const;
    void DropDragged(QPoint point);
    void FinishBand();

    CTarqoDoc& m_doc;
    InteractionHost& m_host;
    DataRegistry::Subscription m_removal;
};

}  // namespace view
