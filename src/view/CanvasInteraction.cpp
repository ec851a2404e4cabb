/*
 * Turns mouse and key input on the canvas into changes of the document, and asks the host for
 * drawing, cursors and dialogs. The free functions at the top hold rules without state: what lies
 * under a point, which hit wins, what a key or a swept band means. CanvasInteraction keeps the
 * state between events: Press decides what is grabbed, Move shifts it and shows an outline, and
 * Release fixes the final place and clears the drag. The drag pointers are borrowed from the
 * document, so they are checked against its lists before Move and Release use them.
 */
#include "view/CanvasInteraction.h"

#include "data/ImageZoom.h"
#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/CTarqoDoc.h"

#include <Qt>

#include <algorithm>

namespace view {

namespace {

// Packs red into the lowest byte and blue into the third, so Rgb(255, 0, 0) is 0x0000FF and Rgb(0,
// 0, 255) is 0xFF0000. Move unpacks a wave's colour in the same byte order.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);
constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kGrey = Rgb(100, 100, 100);

// Compares addresses only and does not dereference the object, so it can be asked about a pointer
// whose object may already be gone.
template <typename List, typename T>
bool Holds(const List& list, const T* object)
{
    return std::any_of(list.begin(), list.end(),
                       [object](const auto& p) { return p.get() == object; });
}

// Lists `object` in the selection `selected` unless it is listed already.
template <typename T>
void KeepSelected(std::vector<T*>& selected, T* object)
{
    if (std::find(selected.begin(), selected.end(), object) == selected.end())
        selected.push_back(object);
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------

std::vector<CHitObject> BuildHitList(const CTarqoDoc& doc, QPoint p)
{
    std::vector<CHitObject> hits;
    const auto& list = doc.GetDataList();
    // Measurements are walked from the last to the first, so the later ones stand first in the
    // list that the host gets when the user has to choose.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        CRmData* d = it->get();
        const QRect imageRect = d->GetImageRect();
        // A marker can be hit only where it lies over the image and while regionFrame is -1; a
        // part that sticks out past the image edge does not react. Analog waves are skipped
        // because they have no pixel to move.
        if (imageRect.contains(p) && d->m_info.regionFrame == -1) {
            for (auto w = d->m_waves.rbegin(); w != d->m_waves.rend(); ++w) {
                if ((*w)->IsAnalog())
                    continue;
                const QRect r = (*w)->GetMarkerRect();
                if (r.contains(p)) {
                    CHitObject h;
                    h.kind = HIT_WAVE_POINT;
                    h.wave = w->get();
                    h.rect = r;
                    h.owner = d;
                    hits.push_back(h);
                }
            }
        }
        // This second pass takes analog waves too. One wave can therefore be listed twice, as a
        // point and as a plot, when its marker and its plot both lie under the point.
        for (auto w = d->m_waves.rbegin(); w != d->m_waves.rend(); ++w) {
            const QRect r = (*w)->GetRect();
            if (r.contains(p)) {
                CHitObject h;
                h.kind = HIT_WAVE;
                h.wave = w->get();
                h.rect = r;
                h.owner = d;
                hits.push_back(h);
            }
        }
        // The colour bar may be absent or switched off, so both are tested before its rectangle is
        // read.
        if (d->m_info.showColorBar && d->m_colorBar && d->m_colorBar->GetRect().contains(p)) {
            CHitObject h;
            h.kind = HIT_COLOR_BAR;
            h.colorBar = d->m_colorBar.get();
            h.rect = d->m_colorBar->GetRect();
            h.owner = d;
            hits.push_back(h);
        }
        if (imageRect.contains(p)) {
            CHitObject h;
            h.kind = HIT_DATA_IMAGE;
            h.data = d;
            h.rect = imageRect;
            h.owner = d;
            hits.push_back(h);
        }
        // Entry 0 is skipped, as it is in DropDragged; the measurement's image is tested through
        // GetImageRect above. With an empty list the loop does not run.
        for (std::size_t k = 1; k < d->m_images.size(); ++k) {
            const QRect r = d->m_images[k]->GetRect();
            if (r.contains(p)) {
                CHitObject h;
                h.kind = HIT_SUB_IMAGE;
                h.image = d->m_images[k].get();
                h.rect = r;
                h.owner = d;
                hits.push_back(h);
            }
        }
    }
    // Texts and lines belong to the document and not to a measurement, so their hits are given no
    // owner.
    for (const auto& t : doc.GetTextList()) {
        const QRect r = t->GetRect();
        if (r.contains(p)) {
            CHitObject h;
            h.kind = HIT_TEXT;
            h.text = t.get();
            h.rect = r;
            hits.push_back(h);
        }
    }
    for (const auto& l : doc.GetLineList()) {
        const QRect r = l->GetRect();
        if (r.contains(p)) {
            CHitObject h;
            h.kind = HIT_LINE;
            h.line = l.get();
            h.rect = r;
            hits.push_back(h);
        }
    }
    return hits;
}

// Picks the hit with the smallest area, so that a small object lying on a large one can be
// reached. When several share that area, the current measurement decides, and if that does not
// settle it the choice is marked ambiguous.
HitChoice ChooseHit(const std::vector<CHitObject>& hits, const CRmData* current)
{
    HitChoice c;
    if (hits.empty())
        return c;
    c.smallestArea = hits.front().Area();
    for (const CHitObject& h : hits) c.smallestArea = std::min(c.smallestArea, h.Area());
    int i = 0, j = 0, ownCurrent = -1;
    for (std::size_t k = 0; k < hits.size(); ++k) {
        // Areas must be exactly equal to compete; a hit that is larger by one pixel is out.
        if (hits[k].Area() != c.smallestArea)
            continue;
        if (c.index < 0)
            c.index = int(k);
        // Here i counts the smallest hits that belong to the current measurement and j counts the
        // other ones. Without a current measurement they all count in j.
        if (current && hits[k].owner == current) {
            ++i;
            ownCurrent = int(k);
        } else {
            ++j;
        }
    }
    // One hit of the current measurement wins without a question, however many others tie with it:
    // i = 1, j = 2 takes it. With i = 0, j = 2 or with i = 2 the user must choose, and with i = 0,
    // j = 1 the index found in the loop stands.
    if (i == 1)
        c.index = ownCurrent;
    else if (j > 1 || i > 1)
        c.ambiguous = true;
    return c;
}

// The offset is counted from the top left corner of the measurement's image, not from the canvas,
// so callers subtract the position first.
QPoint CanvasOffsetToPixel(QPoint offset, std::int32_t zoom)
{
    return imagezoom::ToImage(offset, zoom);
}

// Reads the sweep by its direction and length. From 100 to 99 resets the range, 100 to 105 is
// still a click that sets the frame, and 100 to 106 sets a range. The 5 pixels of slack keep a
// slightly shaky click from becoming a range.
BandResult DecideBand(int startX, int endX)
{
    if (endX < startX)
        return BandResult::ResetRange;
    if (endX - startX > 5)
        return BandResult::SetRange;
    return BandResult::SetFrame;
}

// Both sides need 50 pixels or more, so a plain click or a short slip on empty canvas exports
// nothing.
bool StartsAreaExport(const QRect& area)
{
    return area.width() >= 50 && area.height() >= 50;
}

// The corners are sorted so that a drag up or to the left also gives a positive size: a press at
// (100, 80) and a point at (40, 200) give x 40, y 80, width 60, height 120.
QRect SelectionRectTo(QPoint press, QPoint point)
{
    const int l = std::min(press.x(), point.x()), r = std::max(press.x(), point.x());
    const int t = std::min(press.y(), point.y()), b = std::max(press.y(), point.y());
    return QRect(l, t, r - l, b - t);
}

// A delta of 120 gives 60 pixels. An odd negative delta loses its half towards zero, so -15 gives
// -7.
int WheelScrollPixels(int delta)
{
    return delta / 2;  // C++ division truncates toward 0
}

// Shift and Ctrl do not count here, so a key pressed with either of them still reaches its action.
bool SystemModifiersHeld(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Keys without an entry, F10 among them, give None, as does any key while a system modifier is
// held.
KeyAction KeyActionFor(int qtKey, bool systemModifiers)
{
    if (systemModifiers)
        return KeyAction::None;
    switch (qtKey) {
    case Qt::Key_Left: return KeyAction::MoveLeft;
    case Qt::Key_Up: return KeyAction::MoveUp;
    case Qt::Key_Right: return KeyAction::MoveRight;
    case Qt::Key_Down: return KeyAction::MoveDown;
    case Qt::Key_F2: return KeyAction::OpenStripeWindow;
    case Qt::Key_F3: return KeyAction::OpenMergeWindow;
    case Qt::Key_F4: return KeyAction::OpenTimingMapWindow;
    case Qt::Key_F5: return KeyAction::OpenActivationMap;
    case Qt::Key_F6: return KeyAction::OpenWaveSizeFix;
    case Qt::Key_F7: return KeyAction::OpenStatistic;
    case Qt::Key_F8: return KeyAction::SendToTilePanel;
    case Qt::Key_F9: return KeyAction::ImageZoom;
    case Qt::Key_F11: return KeyAction::ExternalAnalogWave;
    case Qt::Key_F12: return KeyAction::WaveDisplayByPoint;
    default: return KeyAction::None;
    }
}

std::string HitEntryText(const CHitObject& hit)
{
    const std::string name = hit.owner ? hit.owner->GetName() : std::string();
    switch (hit.kind) {
    case HIT_DATA_IMAGE: return name;
    // The frame number comes from the sub-image itself, so the entry does not depend on its place
    // in the list.
    case HIT_SUB_IMAGE: return name + ".SubImg(" + std::to_string(hit.image->GetFrame()) + ")";
    case HIT_WAVE:
    case HIT_WAVE_POINT:
        // An analog wave is named by its channel, other waves by their pixel. A wave and its
        // marker give the same text, since both kinds share this case.
        if (hit.wave->IsAnalog())
            return name + ".AnalogWave(ch" + std::to_string(hit.wave->GetAnalogChannel()) + ")";
        return name + ".Wave(" + std::to_string(hit.wave->GetPoint().x()) + "," +
               std::to_string(hit.wave->GetPoint().y()) + ")";
    case HIT_TEXT: return "Text:" + hit.text->GetText();
    case HIT_LINE: {
        // Prints two corners of the hit rectangle, not the line's own start and end. The far
        // corner is built from x plus width because QRect::right() would be one less: x 10, y 20,
        // width 30, height 40 gives "Line:(10,20)-(40,60)".
        const QRect r = hit.rect;
        return "Line:(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + ")-(" +
               std::to_string(r.x() + r.width()) + "," + std::to_string(r.y() + r.height()) + ")";
    }
    case HIT_COLOR_BAR: return name + ".ColorBar";
    default: return {};
    }
}

// One canvas step per key press, with y growing downwards, so up is -1. Other actions give a zero
// step.
QPoint ArrowStep(KeyAction action)
{
    switch (action) {
    case KeyAction::MoveLeft: return QPoint(-1, 0);
    case KeyAction::MoveUp: return QPoint(0, -1);
    case KeyAction::MoveRight: return QPoint(1, 0);
    case KeyAction::MoveDown: return QPoint(0, 1);
    default: return QPoint(0, 0);
    }
}

// Several flags can be true at once, because selecting a wave or a sub-image also makes its
// measurement current. The order therefore goes from the narrower object to the wider one: with a
// wave, an image and a measurement all current, only the wave is deleted and the measurement
// stays.
DeleteTarget DecideDeleteKey(bool currentText, bool currentLine, bool currentWave,
                             bool currentImage, bool currentData)
{
    if (currentText)
        return DeleteTarget::Text;
    if (currentLine)
        return DeleteTarget::Line;
    if (!currentWave && currentImage)
        return DeleteTarget::SubImage;
    if (!currentWave && currentData)
        return DeleteTarget::Data;
    if (currentWave)
        return DeleteTarget::Wave;
    return DeleteTarget::None;
}

// The empty text belongs to None, where there is nothing to ask about.
std::string DeleteQuestion(DeleteTarget target)
{
    switch (target) {
    case DeleteTarget::Text: return "Text Delete OK ?";
    case DeleteTarget::Line: return "Line Delete OK ?";
    case DeleteTarget::SubImage: return "Image Delete OK ?";
    case DeleteTarget::Data: return "Data Delete OK ?";
    case DeleteTarget::Wave: return "Wave Delete OK ?";
    default: return {};
    }
}

// ---- the interaction -----------------------------------------------------------------

CanvasInteraction::CanvasInteraction(CTarqoDoc& doc, InteractionHost& host)
    : m_doc(doc), m_host(host)
{
    // The callback uses this object, so it must not be called after the object is gone. It drops
    // the borrowed pointers first, then stops a running erase stroke if the erase target no longer
    // resolves.
    m_removal = doc.OnDataRemoval([this](CRmData* data, DataId) {
        ForgetData(data);
        if (m_eraseTarget.Get() == nullptr)
            m_erasing = 0;
    });
}

// Drops each drag pointer whose object the document no longer holds. Move and Release call it
// before they use the pointers, which matters for texts and lines because the removal callback
// reports measurements only.
void CanvasInteraction::CheckDragObjects()
{
    const auto& list = m_doc.GetDataList();
    const auto anyData = [&list](const auto& test) {
        return std::any_of(list.begin(), list.end(), [&](const auto& d) { return test(*d); });
    };
    if (m_dragData && !Holds(list, m_dragData))
        m_dragData = nullptr;
    if (m_dragImage && !anyData([&](const CRmData& d) { return Holds(d.m_images, m_dragImage); }))
        m_dragImage = nullptr;
    if (m_dragWave && !anyData([&](const CRmData& d) { return Holds(d.m_waves, m_dragWave); })) {
        // The moving flag has a meaning only together with a wave, so the two are cleared
        // together.
        m_dragWave = nullptr;
        m_movingWavePoint = false;
    }
    if (m_dragColorBar &&
        !anyData([&](const CRmData& d) { return d.m_colorBar.get() == m_dragColorBar; }))
        m_dragColorBar = nullptr;
    if (m_dragText && !Holds(m_doc.GetTextList(), m_dragText))
        m_dragText = nullptr;
    if (m_dragLine && !Holds(m_doc.GetLineList(), m_dragLine))
        m_dragLine = nullptr;
}

// Leaves the frame band and the selection rectangle alone, because Release calls this before it
// finishes either of them.
void CanvasInteraction::ClearDrag()
{
    m_dragData = nullptr;
    m_dragImage = nullptr;
    m_dragWave = nullptr;
    m_dragColorBar = nullptr;
    m_dragText = nullptr;
    m_dragLine = nullptr;
    m_movingWavePoint = false;
}

// Forgets pointers, band, selection rectangle and erase target in one go. The insert and erase
// modes themselves stay as they are, and neither the document nor the host is told.
void CanvasInteraction::Reset()
{
    ClearDrag();
    m_hitList.clear();
    m_lineBeingDrawn = nullptr;
    // A negative start means that no band is being swept; Move and Release test for that.
    m_rangeStartX = m_rangeEndX = -1;
    m_areaSelecting = false;
    m_ctrlDown = 0;
    m_erasing = 0;
    m_eraseTarget = DataRef();
}

// Must run while the measurement is still alive, since its images, waves and colour bar are read
// to find out whether the dragged object is one of its parts.
void CanvasInteraction::ForgetData(const CRmData* data)
{
    if (!data)
        return;
    const auto owned = [data](const auto* object, const auto& list) {
        return std::any_of(list.begin(), list.end(),
                           [object](const auto& p) { return p.get() == object; });
    };
    // Only one object is dragged at a time, so a match on any of them ends the whole drag.
    if (m_dragData == data || (m_dragImage && owned(m_dragImage, data->m_images)) ||
        (m_dragWave && owned(m_dragWave, data->m_waves)) ||
        (m_dragColorBar && data->m_colorBar.get() == m_dragColorBar))
        ClearDrag();
    // Hits of this measurement hold raw pointers to it and its parts, so they have to leave the
    // list as well.
    std::erase_if(m_hitList, [data](const CHitObject& h) { return h.owner == data; });
}

// Called before and after the current objects change, so that both the old and the new ones are
// marked before RenderDirtyRects draws.
void CanvasInteraction::QueueCurrent()
{
    m_host.InvalidateData(m_doc.GetCurrentData());
    m_host.InvalidateText(m_doc.GetCurrentText());
    m_host.InvalidateLine(m_doc.GetCurrentLine());
}

void CanvasInteraction::Press(QPoint point, bool ctrl)
{
    // Kept for ActOnHit, which runs later in the same press and is not given the modifier.
    m_ctrlDown = ctrl ? 1 : 0;
    m_hitList.clear();
    // The selection rectangle starts from this point, and DropDragged measures the whole drag
    // distance from it.
    m_downPoint = point;
    m_host.SetDragOutline(false, QRect(), 0);

    // The modes are tested before any hit test, so a press in one of them does not grab an object.
    // Text insert goes before line insert, and both go before erase.
    if (m_textInsertMode) {
        m_host.SetCursorShape(CursorShape::Cross);
        m_doc.SetCurrentText(nullptr);
        m_doc.SetCurrentLine(nullptr);
        m_host.InsertText(point);
        return;
    }
    if (m_lineInsertMode) {
        m_host.SetCursorShape(CursorShape::Cross);
        m_doc.SetCurrentText(nullptr);
        m_doc.SetCurrentLine(nullptr);
        BeginLineInsert(point);
        return;
    }
    if (m_eraseMode) {
        m_host.SetCursorShape(CursorShape::Erase);
        CRmData* target = m_eraseTarget.Get();
        // A stroke starts only when the press lies inside the target's image. Entering the image
        // later with the button held erases nothing, because Move asks for m_erasing.
        if (target && target->GetImageRect().contains(point))
            m_erasing = 1;
        return;
    }

    // Also ends a wave point drag that a release outside the image had left running.
    ClearDrag();
    // Marks the old current objects now, since the steps below may replace them.
    QueueCurrent();
    // With Ctrl held the selected texts and lines are kept, so that a press can add to them.
    if (!ctrl) {
        m_doc.SelectedLines().clear();
        m_doc.SelectedTexts().clear();
    }
    // The current object's own handles go before the hit list, so it can be grabbed even where a
    // smaller object lies under the point.
    if (PressOnCurrentHandles(point))
        return;

    m_hitList = BuildHitList(m_doc, point);
    if (m_hitList.empty()) {
        StartSelectionRect(point);
        return;
    }
    const HitChoice choice = ChooseHit(m_hitList, m_doc.GetCurrentData());
    if (choice.ambiguous) {
        // A null answer leaves the current objects as they were. A choice only makes the object
        // current; no drag starts from it.
        if (const CHitObject* chosen = m_host.ChooseObject(m_hitList, choice.smallestArea))
            TakeChoice(*chosen);
        QueueCurrent();
        m_host.RenderDirtyRects();
        m_host.Repaint();
        return;
    }
    // The list is not empty and at least one hit has the smallest area, so the index is valid
    // here.
    ActOnHit(m_hitList[std::size_t(choice.index)]);
}

// Returns true when the press was taken, and Press then does no hit test. The wave is tried first,
// then sub-image, text and line. A measurement's image and colour bar have no part here and are
// reached through the hit list.
bool CanvasInteraction::PressOnCurrentHandles(QPoint point)
{
    CRmData* current = m_doc.GetCurrentData();
    if (CRmWave* wave = m_doc.GetCurrentWave()) {
        if (wave->GetHitRect().contains(point)) {
            m_grabOffset = point - wave->GetPosition();
            // Inside the plot a press starts a frame band; on the rest of the hit rectangle it
            // drags the wave window.
            if (wave->GetPlotRect().contains(point)) {
                // Both ends start at the press, so a click without movement has width 0 and
                // DecideBand reads it as setting the frame.
                m_rangeStartX = m_rangeEndX = point.x();
                m_host.SetCursorShape(CursorShape::Cross);
            } else {
                m_dragWave = wave;
            }
            return true;
        }
        if (current && wave->GetMarkerRect().contains(point)) {
            // For a wave point the offset is the measurement's position, not the distance to the
            // grabbed object, because PixelOfCurrent subtracts it from the mouse point. With the
            // measurement at (200, 100), a mouse at (230, 140) gives the image offset (30, 40).
            m_grabOffset = current->GetPosition();
            m_dragWave = wave;
            m_movingWavePoint = true;
            return true;
        }
    }
    if (CRmImg* image = m_doc.GetCurrentImage(); image && image->GetRect().contains(point)) {
        m_grabOffset = point - image->GetPosition();
        m_dragImage = image;
        return true;
    }
    // A text or line dragged by its handle stays selected, as one chosen by a
    // press is: its menu and its Modify and Delete commands act on it.
    if (CRmText* text = m_doc.GetCurrentText(); text && text->GetRect().contains(point)) {
        m_grabOffset = point - text->GetPosition();
        m_dragText = text;
        KeepSelected(m_doc.SelectedTexts(), text);
        return true;
    }
    if (CRmLine* line = m_doc.GetCurrentLine(); line && line->GetRect().contains(point)) {
        m_grabOffset = point - line->GetStart();
        m_dragLine = line;
        KeepSelected(m_doc.SelectedLines(), line);
        return true;
    }
    return false;
}

void CanvasInteraction::StartSelectionRect(QPoint point)
{
    m_host.SetDragOutline(false, QRect(), 0);
    m_doc.SetCurrentData(nullptr);
    m_doc.SetCurrentText(nullptr);
    m_doc.SetCurrentLine(nullptr);
    m_areaSelecting = true;
    // Starting from zero size means that a click without movement fails the 50 pixel test in
    // Release instead of reusing the rectangle of an earlier drag.
    m_areaRect = QRect(point, QSize(0, 0));
    m_host.SetSelectionRect(true, m_areaRect);
    m_host.RenderDirtyRects();
    m_host.Repaint();
}

void CanvasInteraction::TakeChoice(const CHitObject& hit)
{
    // This has to come before the switch, or it would undo the wave or image that is set there.
    m_doc.SetCurrentData(hit.owner);  // current wave and image become none
    m_doc.SetCurrentText(nullptr);
    m_doc.SetCurrentLine(nullptr);
    switch (hit.kind) {
    case HIT_WAVE:
    case HIT_WAVE_POINT: m_doc.SetCurrentWave(hit.wave); break;
    case HIT_SUB_IMAGE: m_doc.SetCurrentImage(hit.image); break;
    case HIT_TEXT: m_doc.SetCurrentText(hit.text); break;
    case HIT_LINE: m_doc.SetCurrentLine(hit.line); break;
    // For an image or colour bar hit the owner set above is all that is needed.
    default: break;
    }
}

// Makes the hit object current and, except for a plain wave hit, also starts dragging it.
void CanvasInteraction::ActOnHit(const CHitObject& hit)
{
    switch (hit.kind) {
    case HIT_DATA_IMAGE:
        m_dragData = hit.data;
        m_grabOffset = m_downPoint - hit.data->GetPosition();
        m_doc.SetCurrentData(hit.data);
        m_doc.SetCurrentText(nullptr);
        m_doc.SetCurrentLine(nullptr);
        hit.data->m_info.cursorCount = 1;
        break;
    case HIT_SUB_IMAGE: {
        m_dragImage = hit.image;
        m_grabOffset = m_downPoint - hit.image->GetPosition();
        m_doc.SetCurrentData(hit.owner);
        m_doc.SetCurrentImage(hit.image);
        m_doc.SetCurrentText(nullptr);
        m_doc.SetCurrentLine(nullptr);
        const auto& images = hit.owner->m_images;
        for (std::size_t k = 0; k < images.size(); ++k)
            if (images[k].get() == hit.image) {
                // Cursors count from 1 by place in the image list, so the image at index 1 becomes
                // cursor 2. A press on the measurement's own image sets cursor 1 above.
                hit.owner->m_info.cursorCount = std::int32_t(k + 1);
                m_host.ActiveCursorChosen(int(k + 1));
            }
        break;
    }
    // The first press on a wave only selects it, and m_dragWave stays null. The next press finds
    // it current, and PressOnCurrentHandles then starts the drag or the band.
    case HIT_WAVE:
        m_grabOffset = m_downPoint - hit.wave->GetPosition();
        m_doc.SetCurrentData(hit.owner);
        m_doc.SetCurrentWave(hit.wave);
        m_doc.SetCurrentText(nullptr);
        m_doc.SetCurrentLine(nullptr);
        break;
    case HIT_WAVE_POINT:
        m_dragWave = hit.wave;
        m_movingWavePoint = true;
        m_grabOffset = hit.owner->GetPosition();
        m_doc.SetCurrentData(hit.owner);
        m_doc.SetCurrentWave(hit.wave);
        m_doc.SetCurrentText(nullptr);
        m_doc.SetCurrentLine(nullptr);
        break;
    case HIT_COLOR_BAR:
        m_dragColorBar = hit.colorBar;
        m_grabOffset = m_downPoint - hit.colorBar->GetPosition();
        m_doc.SetCurrentData(hit.owner);
        m_doc.SetCurrentText(nullptr);
        m_doc.SetCurrentLine(nullptr);
        break;
    case HIT_TEXT:
        m_dragText = hit.text;
        m_grabOffset = m_downPoint - hit.text->GetPosition();
        // Without Ctrl the text becomes current and the only one selected. With Ctrl it joins the
        // selection and the current text does not change. Lines work the same way below.
        if (!m_ctrlDown) {
            m_doc.SelectedTexts().clear();
            m_doc.SetCurrentText(hit.text);
        }
        m_doc.SelectedTexts().push_back(hit.text);
        m_doc.SetCurrentData(nullptr);
        m_doc.SetCurrentLine(nullptr);
        break;
    case HIT_LINE:
        m_dragLine = hit.line;
        m_grabOffset = m_downPoint - hit.line->GetStart();
        if (!m_ctrlDown) {
            m_doc.SelectedLines().clear();
            m_doc.SetCurrentLine(hit.line);
        }
        m_doc.SelectedLines().push_back(hit.line);
        m_doc.SetCurrentData(nullptr);
        m_doc.SetCurrentText(nullptr);
        break;
    default: break;
    }
    // A current measurement and selected texts or lines exclude each other, even with Ctrl held.
    if (m_doc.GetCurrentData()) {
        m_doc.SelectedLines().clear();
        m_doc.SelectedTexts().clear();
    }
    QueueCurrent();
    m_host.RenderDirtyRects();
    m_host.Repaint();
}

// Needs m_grabOffset to hold the current measurement's position, as the wave point cases set it.
// True also tells the caller that a current measurement exists; on false the pixel is left
// untouched.
bool CanvasInteraction::PixelOfCurrent(QPoint point, QPoint& pixel) const
{
    CRmData* current = m_doc.GetCurrentData();
    if (!current || !current->GetImageRect().contains(point))
        return false;
    pixel = CanvasOffsetToPixel(point - m_grabOffset, current->GetZoom());
    return true;
}

void CanvasInteraction::Move(QPoint point)
{
    if (m_textInsertMode) {
        m_host.SetCursorShape(CursorShape::Cross);
        return;
    }
    if (m_lineInsertMode) {
        m_host.SetCursorShape(CursorShape::Cross);
        UpdateLineInsert(point);
        return;
    }
    if (m_eraseMode) {
        m_host.SetCursorShape(CursorShape::Erase);
        CRmData* target = m_eraseTarget.Get();
        if (m_erasing && target && target->GetImageRect().contains(point)) {
            m_host.EraseAtPoint(*target, point);
            m_host.InvalidateData(target);
            m_host.RenderDirtyRects();
            m_host.Repaint();
            m_doc.m_modified = 1;
        }
        return;
    }

    CheckDragObjects();
    bool dragged = false;
    // Must be tested before the plain m_dragWave case, because a point drag sets m_dragWave as
    // well and would otherwise move the whole wave window.
    if (m_movingWavePoint && m_dragWave) {
        QPoint pixel;
        if (!PixelOfCurrent(point, pixel))
            return;
        CRmData* current = m_doc.GetCurrentData();
        m_dragWave->SetPoint(pixel);
        // In fast mode only the marker outline follows the mouse, and the wave is computed once in
        // Release.
        if (m_host.MoveFast()) {
            const std::uint32_t c = m_dragWave->GetColor();
            m_host.SetDragOutline(true, m_dragWave->GetMarkerRect(),
                                  Rgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        } else {
            m_dragWave->Compute(current->m_info);
            m_host.InvalidateData(current);
            m_host.RenderDirtyRects();
        }
        m_host.Repaint();
        m_doc.m_modified = 1;
    } else if (m_dragImage) {
        // No grid snapping while the mouse moves; DropDragged applies it at the end.
        m_dragImage->SetPosition(point - m_grabOffset, false);
        m_host.SetDragOutline(true, m_dragImage->GetRect(), kBlue);
        dragged = true;
    } else if (m_dragWave) {
        m_dragWave->SetPosition(point - m_grabOffset, false);
        m_host.SetDragOutline(true, m_dragWave->GetRect(), kBlue);
        // With a band running, the drags below are passed over and the last branch widens the band
        // instead.
        dragged = true;
    } else if (m_rangeStartX < 0) {
        if (m_dragColorBar) {
            m_dragColorBar->SetPosition(point - m_grabOffset, false);
            m_host.SetDragOutline(true, m_dragColorBar->GetRect(), kRed);
            dragged = true;
        } else if (m_dragData) {
            m_dragData->SetPosition(point - m_grabOffset, false);
            m_host.SetDragOutline(true, m_dragData->GetImageRect(), kRed);
            dragged = true;
        } else if (m_dragText) {
            m_dragText->SetPosition(point - m_grabOffset);
            m_host.SetDragOutline(true, m_dragText->GetRect(), kGrey);
            dragged = true;
        } else if (m_dragLine) {
            m_dragLine->MoveTo(point - m_grabOffset);
            m_host.SetDragOutline(true, m_dragLine->GetRect(), kGrey);
            dragged = true;
        }
    } else if (CRmWave* wave = m_doc.GetCurrentWave()) {
        const QRect box = wave->GetRect();
        // The end is held at the right edge of the wave box: with x 50 and width 300, a mouse at
        // 400 gives 350. It is not held on the left, since an end before the start is how the user
        // resets the range.
        m_rangeEndX = std::min(point.x(), box.x() + box.width());
        m_host.SetFrameBand(m_rangeStartX, m_rangeEndX);
        if (m_rangeEndX > m_rangeStartX)
            m_host.Repaint();
    }
    if (dragged) {
        // The bitmap is not rendered during a drag: the object has moved, the
        // outline shows where.
        m_host.Repaint();
        m_doc.m_modified = 1;
    }

    if (CRmWave* wave = m_doc.GetCurrentWave(); wave && wave->GetHitRect().contains(point)) {
        m_host.SetCursorShape(wave->GetPlotRect().contains(point) ? CursorShape::Cross
                                                                  : CursorShape::Arrow);
        return;
    }
    m_host.SetCursorShape(CursorShape::Arrow);
    if (m_areaSelecting) {
        m_areaRect = SelectionRectTo(m_downPoint, point);
        m_host.SetSelectionRect(true, m_areaRect);
        m_host.Repaint();
    }
}

void CanvasInteraction::DropDragged(QPoint point)
{
    const bool snap = m_host.Grid();
    const QPoint to = point - m_grabOffset;
    if (m_dragData) {
        m_dragData->SetPosition(to, snap);
        // The distance covers the whole way from the press, not from the last Move, so it is
        // applied to the parts once. A press at (100, 100) and a release at (130, 90) shift them
        // by (30, -10).
        const QPoint delta = point - m_downPoint;
        for (std::size_t k = 1; k < m_dragData->m_images.size(); ++k) {
            CRmImg* img = m_dragData->m_images[k].get();
            img->SetPosition(img->GetPosition() + delta, snap);
        }
        for (const auto& w : m_dragData->m_waves) w->SetPosition(w->GetPosition() + delta, snap);
        if (m_dragData->m_colorBar)
            m_dragData->m_colorBar->SetPosition(m_dragData->m_colorBar->GetPosition() + delta,
                                                snap);
    } else if (m_dragWave) {
        m_dragWave->SetPosition(to, snap);
    } else if (m_dragImage) {
        m_dragImage->SetPosition(to, snap);
    } else if (m_dragColorBar) {
        m_dragColorBar->SetPosition(to, snap);
    } else if (m_dragText) {
        // Texts and lines ignore the grid and stay exactly where they are dropped.
        m_dragText->SetPosition(to);
    } else if (m_dragLine) {
        m_dragLine->MoveTo(to);
    }
}

// Applies the swept band to the current measurement, then clears it here and in the host. It must
// run before the range is set back to -1, because the switch reads both ends.
void CanvasInteraction::FinishBand()
{
    CRmData* current = m_doc.GetCurrentData();
    CRmWave* wave = m_doc.GetCurrentWave();
    if (current) {
        switch (DecideBand(m_rangeStartX, m_rangeEndX)) {
        case BandResult::ResetRange:
            // A backward sweep returns to the alternative range when that is in use, otherwise to
            // the full range, whose last frame is the count minus 1.
            if (current->m_info.useAltRange == 1)
                current->SetFrameRange(current->m_info.altStartFrame,
                                       current->m_info.altEndFrame);
            else
                current->SetFrameRange(0, current->GetFrameCount() - 1);
            break;
        case BandResult::SetRange:
            if (wave)
                current->SetFrameRange(wave->GetFrameAtX(m_rangeStartX),
                                       wave->GetFrameAtX(m_rangeEndX));
            break;
        case BandResult::SetFrame:
            if (wave) {
                // The start of the band is used, so a few pixels of slip during a click do not
                // shift the chosen frame.
                current->SetCurrentFrame(wave->GetFrameAtX(m_rangeStartX));
                m_host.ActiveCursorShown();
            }
            break;
        }
        m_host.InvalidateData(current);
    }
    m_host.RenderDirtyRects();
    m_host.Repaint();
    m_rangeStartX = m_rangeEndX = -1;
    m_host.SetFrameBand(-1, -1);
    m_host.SetCursorShape(CursorShape::Cross);
}

void CanvasInteraction::Release(QPoint point)
{
    if (m_lineInsertMode) {
        m_host.SetCursorShape(CursorShape::Cross);
        EndLineInsert();
        return;
    }
    if (m_eraseMode) {
        m_host.SetCursorShape(CursorShape::Erase);
        m_erasing = 0;
        // Erase mode lasts for one press and release, even when the press missed the target.
        m_eraseMode = 0;
        m_host.EraseModeEnded();
        return;
    }

    m_host.SetDragOutline(false, QRect(), 0);
    CheckDragObjects();
    if (m_movingWavePoint && m_dragWave) {
        QPoint pixel;
        // Outside the image the point keeps following the mouse over the
        // image until a release inside it or the next press.
        if (!PixelOfCurrent(point, pixel))
            return;
        m_dragWave->SetPoint(pixel);
        // Always computed here, since Move may have shown only the outline. The current
        // measurement exists because PixelOfCurrent returned true.
        m_dragWave->Compute(m_doc.GetCurrentData()->m_info);
    } else {
        DropDragged(point);
    }
    ClearDrag();
    // The whole canvas is drawn, because during a drag the bitmap was left as it was and only an
    // outline moved.
    m_host.RenderCanvas();
    m_host.Repaint();

    if (m_rangeStartX >= 0 && m_rangeEndX >= 0)
        FinishBand();

    if (m_areaSelecting) {
        m_areaSelecting = false;
        m_host.SetSelectionRect(false, QRect());
        if (StartsAreaExport(m_areaRect))
            m_host.ExportArea(m_areaRect);
        m_host.Repaint();
    }
    m_host.AfterRelease();
}

void CanvasInteraction::DoubleClick(QPoint point)
{
    if (m_eraseMode) {
        m_host.SetCursorShape(CursorShape::Erase);
        return;
    }
    CRmData* target = nullptr;
    CRmData* current = m_doc.GetCurrentData();
    // The current measurement wins where images overlap; otherwise the last one in the list that
    // contains the point is taken.
    if (current && current->GetImageRect().contains(point)) {
        target = current;
    } else {
        const auto& list = m_doc.GetDataList();
        for (auto it = list.rbegin(); it != list.rend() && !target; ++it)
            if ((*it)->GetImageRect().contains(point))
                target = it->get();
    }
    if (!target)
        return;
    const QPoint pixel = CanvasOffsetToPixel(point - target->GetPosition(), target->GetZoom());
    const int w = target->m_geometry.roiWidth, h = target->m_geometry.roiHeight;
    // The outermost pixels are refused: with a width of 128, x may be 1 to 126. Arrow keys can
    // still move an existing point onto the border, since MoveWavePoint allows 0 to 127.
    if (pixel.x() <= 0 || pixel.y() <= 0 || pixel.x() >= w - 1 || pixel.y() >= h - 1)
        return;
    m_doc.SetCurrentWave(target->AddPointWave(pixel));
    m_host.InvalidateData(target);
    m_host.RenderDirtyRects();
    m_host.Repaint();
    m_doc.m_modified = 1;
}

bool CanvasInteraction::MoveWavePoint(int dx, int dy)
{
    CRmData* current = m_doc.GetCurrentData();
    CRmWave* wave = m_doc.GetCurrentWave();
    // A channel wave has no pixel to move.
    if (!current || !wave || wave->IsAnalog())
        return false;
    const int w = current->m_geometry.roiWidth, h = current->m_geometry.roiHeight;
    const QPoint p = wave->GetPoint();
    // The point stops at the image edge: at x 127 of 128 a step right stays at 127, and the call
    // still returns true. The inner max keeps the upper bound from falling below 0 for an empty
    // image, which std::clamp does not allow.
    wave->SetPoint(QPoint(std::clamp(p.x() + dx, 0, std::max(0, w - 1)),
                          std::clamp(p.y() + dy, 0, std::max(0, h - 1))));
    wave->Compute(current->m_info);
    m_host.InvalidateData(current);
    m_host.RenderDirtyRects();
    m_host.Repaint();
    return true;
}

void CanvasInteraction::BeginLineInsert(QPoint point)
{
    // The line starts with zero length and joins the document at once, so it is drawn while the
    // user pulls its end.
    auto line = std::make_unique<CRmLine>(point, point);
    line->SetColor(m_lineColor);
    line->SetPenStyle(m_lineStyle);
    line->SetLineWidth(m_lineWidth);
    line->SetArrows(m_lineArrows);
    // The document owns the line from here on; m_lineBeingDrawn only points to it.
    m_lineBeingDrawn = m_doc.AppendLine(std::move(line));
    m_host.InvalidateLine(m_lineBeingDrawn);
    m_host.RenderDirtyRects();
    m_host.Repaint();
}

void CanvasInteraction::UpdateLineInsert(QPoint point)
{
    // The line may have left the document since the press, so the pointer is checked before use
    // and dropped if it is stale.
    if (!m_lineBeingDrawn || !Holds(m_doc.GetLineList(), m_lineBeingDrawn)) {
        m_lineBeingDrawn = nullptr;
        return;
    }
    // Marked before and after the end moves, so that the area the line leaves is redrawn as well
    // as the one it enters.
    m_host.InvalidateLine(m_lineBeingDrawn);
    m_lineBeingDrawn->SetEnd(point);
    m_host.InvalidateLine(m_lineBeingDrawn);
    m_host.RenderDirtyRects();
    m_host.Repaint();
}

}  // namespace view
