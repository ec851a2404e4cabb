// The canvas view's mouse and keys: the Qt events go to the widget-free
// interaction (view/CanvasInteraction.h), which asks the view for redraws,
// cursors, overlays and dialogs; the Delete chain, the text and line dialogs
// and the context menus.
#include "view/gui/CTarqoView.h"

#include "app/CommandTable.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "canvas/DrawingObjects.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "view/CanvasInteraction.h"
#include "view/ContextMenus.h"
#include "view/gui/CDlgLineModify.h"
#include "view/gui/CDlgSelectObject.h"
#include "view/gui/CDlgText.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/RightAlignedMenu.h"

#include <QKeyEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// What the interaction asks of the view.
class ViewHost : public view::InteractionHost {
public:
    explicit ViewHost(CTarqoView& v) : m_view(v) {}

    // The calls below go straight to the view. The interaction knows only the InteractionHost
    // interface, which keeps it free of widgets.
    void InvalidateData(CRmData* data) override { m_view.InvalidateData(data); }
    void InvalidateText(CRmText* text) override { m_view.InvalidateText(text); }
    void InvalidateLine(CRmLine* line) override { m_view.InvalidateLine(line); }
    void RenderDirtyRects() override { m_view.RenderDirtyRects(); }
    void RenderCanvas() override { m_view.RenderCanvas(); }
    void Repaint() override { m_view.Repaint(); }
    void SetCursorShape(view::CursorShape shape) override
    {
        // The cursor is set on the viewport, the widget that lies under the mouse, and not on the
        // scroll area around it. Shapes other than Cross and Erase fall back to the arrow.
        switch (shape) {
        case view::CursorShape::Cross: m_view.viewport()->setCursor(Qt::CrossCursor); break;
        case view::CursorShape::Erase:
            m_view.viewport()->setCursor(Qt::PointingHandCursor);
            break;
        default: m_view.viewport()->setCursor(Qt::ArrowCursor); break;
        }
    }
    void SetDragOutline(bool on, const QRect& rect, std::uint32_t colorRef) override
    {
        // The interaction holds the colour as a packed number, and this is where it becomes the
        // colour type of the drawing code.
        m_view.SetDragOutline(on, rect, gdi::FromColorRef(colorRef));
    }
    void SetFrameBand(int startX, int endX) override { m_view.SetFrameBand(startX, endX); }
    void SetSelectionRect(bool on, const QRect& rect) override
    {
        m_view.SetSelectionRect(on, rect);
    }
    bool Grid() const override { return m_view.m_grid; }
    bool MoveFast() const override { return m_view.m_moveFast; }
    const CHitObject* ChooseObject(const std::vector<CHitObject>& hits,
                                   std::int64_t smallestArea) override
    {
        // The dialog is modal, so the interaction waits here for the answer. A null result tells
        // it that the user chose none of the hits.
        CDlgSelectObject dlg(hits, smallestArea, &m_view);
        if (dlg.exec() != QDialog::Accepted)
            return nullptr;
        return dlg.m_chosenHit;
    }
    void InsertText(QPoint point) override { m_view.InsertText(point); }
    void EraseAtPoint(CRmData& target, QPoint point) override
    {
        // Without a handler an erase step does nothing, because calling an empty std::function
        // would throw.
        if (erase)
            erase(target, point);
    }
    void EraseModeEnded() override { emit m_view.eraseModeEnded(); }
    void ExportArea(const QRect& area) override
    {
        if (exportArea)
            exportArea(area);
    }
    void ActiveCursorChosen(int cursor) override { emit m_view.activeCursorChosen(cursor); }
    void ActiveCursorShown() override { emit m_view.activeCursorShown(); }
    void AfterRelease() override { m_view.FollowCurrentData(CTarqoView::CurrentChange::Canvas); }

    // Both handlers stay empty until SetEraseHandler and SetAreaExportHandler fill them, which is
    // why the two methods above test them before the call.
    std::function<void(CRmData&, QPoint)> erase;
    std::function<void(const QRect&)> exportArea;

private:
    CTarqoView& m_view;
};

struct InteractionParts {
    // The order of the members matters: ui keeps working with host, so host is declared first,
    // built first and destroyed last.
    explicit InteractionParts(CTarqoView& v) : host(v), ui(v.Doc(), host) {}
    ViewHost host;
    view::CanvasInteraction ui;
};

// Deletes `object` alone of the selected objects of its kind: the selection
// is narrowed to it for the deletion and the others stay selected.
template <typename T>
void DeleteOnly(T* object, std::vector<T*>& selected, const std::function<void()>& deleteSelected)
{
    // With A, B and C selected and B to be deleted, keep becomes {A, C}, the selection shrinks to
    // {B} for the deletion and is then set to {A, C}. The list passed in must be the one
    // deleteSelected works on. An object that was not selected is deleted too, and the selection
    // comes back whole.
    std::vector<T*> keep = selected;
    keep.erase(std::remove(keep.begin(), keep.end(), object), keep.end());
    selected = {object};
    deleteSelected();
    // keep was built without the object, so no pointer to the deleted one returns to the
    // selection.
    selected = keep;
}

}  // namespace

void CTarqoView::InitInteraction()
{
    // m_interaction is a plain pointer into this block, and m_interactionParts is what keeps the
    // block alive. The setters below cast the stored pointer back to InteractionParts, so nothing
    // of another type may be put there.
    auto parts = std::make_shared<InteractionParts>(*this);
    m_interaction = &parts->ui;
    m_interactionParts = parts;
    // Without tracking Qt sends move events only while a button is held; with it the interaction
    // also sees the pointer hovering.
    viewport()->setMouseTracking(true);

    CommandRegistry& c = m_doc->Commands();
    c.Add(ID_DELETE_IMAGE, [this] { OnDeleteImage(); },
          [this] { return GetCurrentData() != nullptr; });
    c.Add(
        ID_TEXT_MODIFY, [this] { OnModifyTexts(); }, [this] { return GetCurrentText() != nullptr; });
    c.Add(
        ID_LINE_MODIFY, [this] { OnModifyLines(); }, [this] { return GetCurrentLine() != nullptr; });
    // This command is for a mixed selection. With only texts or only lines selected it is
    // disabled, and the separate delete commands serve.
    c.Add(ID_DELETE_LINE_TEXT, [this] { OnDeleteLineText(); },
          [this] { return !SelectedTexts().empty() && !SelectedLines().empty(); });

    // The three modes exclude each other: switching one on clears the others.
    view::CanvasInteraction& ui = *m_interaction;
    // Capturing ui by reference is valid after this function returns, because it refers to the
    // interaction object held by m_interactionParts and not to a local variable.
    c.Add(
        ID_TEXT_INSERT_MODE,
        [this, &ui] {
            // The new value is worked out before anything is cleared. LeaveEraseMode may emit
            // eraseModeEnded, so listeners of that signal run before the insert flags change.
            const bool on = !ui.m_textInsertMode;
            LeaveEraseMode();
            ui.m_lineInsertMode = false;
            ui.m_textInsertMode = on;
        },
        {}, [&ui] { return ui.m_textInsertMode; });
    c.Add(
        ID_LINE_INSERT_MODE,
        [this, &ui] {
            const bool on = !ui.m_lineInsertMode;
            LeaveEraseMode();
            ui.m_textInsertMode = false;
            ui.m_lineInsertMode = on;
        },
        {}, [&ui] { return ui.m_lineInsertMode; });
    // The erase mode works on the current measurement; the Calculation page
    // keeps the step (eraseModeStarted, eraseModeEnded).
    c.Add(
        ID_DATA_ERASE_MODE,
        [this, &ui] {
            // A second run of the command ends the mode. That is why the command stays enabled
            // while the mode is on, even if no measurement is current any more.
            if (ui.m_eraseMode) {
                LeaveEraseMode();
                return;
            }
            if (!GetCurrentData())
                return;
            ui.m_textInsertMode = false;
            ui.m_lineInsertMode = false;
            ui.m_eraseMode = 1;
            // The target is fixed when the mode starts and does not follow a later change of the
            // current measurement here. The flag and the target are both set before
            // eraseModeStarted is emitted, so listeners find the mode complete.
            ui.m_eraseTarget = view::DataRef(Registry(), GetCurrentData());
            emit eraseModeStarted();
        },
        [this, &ui] { return ui.m_eraseMode || GetCurrentData() != nullptr; },
        [&ui] { return ui.m_eraseMode != 0; });
    // The interaction reads this flag through ViewHost::MoveFast, so a toggle needs no further
    // call.
    c.Add(
        ID_MOVE_FAST, [this] { m_moveFast = !m_moveFast; }, {}, [this] { return m_moveFast; });
}

bool CTarqoView::LeaveEraseMode()
{
    // The result says whether the mode was on. When it was off no signal is sent, so callers such
    // as the insert commands may call this unconditionally.
    if (!m_interaction->m_eraseMode)
        return false;
    // Both flags are cleared before the signal, so a listener that asks for the mode already sees
    // it off.
    m_interaction->m_eraseMode = 0;
    m_interaction->m_erasing = 0;
    emit eraseModeEnded();
    return true;
}

void CTarqoView::SetEraseHandler(std::function<void(CRmData&, QPoint)> handler)
{
    // Precondition: InitInteraction has run, since the block that holds the host is created there.
    static_cast<InteractionParts*>(m_interactionParts.get())->host.erase = std::move(handler);
}

void CTarqoView::SetAreaExportHandler(std::function<void(const QRect&)> handler)
{
    static_cast<InteractionParts*>(m_interactionParts.get())->host.exportArea =
        std::move(handler);
}

bool CTarqoView::RunIfEnabled(std::uint32_t id)
{
    // Keys obey the same enable rules as the menus this way. The result is false for an unknown
    // command as well as for a disabled one.
    const CommandState s = QueryCommand(id);
    if (!s.handled || !s.enabled)
        return false;
    return OnCommand(id);
}

// ---- mouse ----------------------------------------------------------------------------------

void CTarqoView::mousePressEvent(QMouseEvent* event)
{
    // The interaction works in canvas coordinates, so the position is converted first. The right
    // button passes the viewport position instead, because OnRButtonDown maps it from the viewport
    // to the screen for the menu.
    const QPoint p = ToCanvas(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        m_interaction->Press(p, event->modifiers().testFlag(Qt::ControlModifier));
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->position().toPoint());
    }
    event->accept();
}

void CTarqoView::mouseMoveEvent(QMouseEvent* event)
{
    m_interaction->Move(ToCanvas(event->position().toPoint()));
    event->accept();
}

void CTarqoView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button was passed on as a press, so only its release may reach the
    // interaction.
    if (event->button() == Qt::LeftButton)
        m_interaction->Release(ToCanvas(event->position().toPoint()));
    event->accept();
}

void CTarqoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press: the interaction gets press, release,
    // double click and release, and no second Press.
    if (event->button() == Qt::LeftButton)
        m_interaction->DoubleClick(ToCanvas(event->position().toPoint()));
    event->accept();
}

void CTarqoView::wheelEvent(QWheelEvent* event)
{
    // A positive delta lowers the scroll bar value, which scrolls up: with a result of 60 a bar at
    // 300 goes to 240. The same 60 becomes the vertical delta of the event built below.
    const int half = view::WheelScrollPixels(event->angleDelta().y());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - half);
    emit canvasMapRefreshNeeded();
    // Then the scroll area's own step with the same halved delta.
    QWheelEvent halved(event->position(), event->globalPosition(), event->pixelDelta() / 2,
                       QPoint(event->angleDelta().x() / 2, half), event->buttons(),
                       event->modifiers(), event->phase(), event->inverted(), event->source());
    // The base class gets the copy, so its acceptance must be carried back to the real event; Qt
    // uses that to decide whether the parent widget receives the wheel.
    QAbstractScrollArea::wheelEvent(&halved);
    event->setAccepted(halved.isAccepted());
}

// ---- keys -----------------------------------------------------------------------------------

void CTarqoView::keyPressEvent(QKeyEvent* event)
{
    // The Ctrl state is stored before the key is looked up, so that a wave point move started by
    // this key already works with it.
    m_interaction->m_ctrlDown = event->modifiers().testFlag(Qt::ControlModifier) ? 1 : 0;
    if (!RunTableKey(event->key(), event->modifiers())) {
        // Keys without an entry in the table go to the scroll area, which keeps its own key
        // handling for them.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool CTarqoView::RunTableKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool system = view::SystemModifiersHeld(modifiers);
    // Delete is taken before the table and only without system modifiers. With one held, the key
    // goes on to KeyActionFor like the rest.
    if (key == Qt::Key_Delete && !system) {
        OnDeleteKey();
        return true;
    }
    const view::KeyAction action = view::KeyActionFor(key, system);
    switch (action) {
    // Only None reports the key as unused. The other actions end in true even when RunIfEnabled
    // refuses a disabled command, so the key is not passed on to the scroll area as well.
    case view::KeyAction::None: return false;
    case view::KeyAction::MoveLeft:
    case view::KeyAction::MoveUp:
    case view::KeyAction::MoveRight:
    case view::KeyAction::MoveDown: {
        const QPoint step = view::ArrowStep(action);
        m_interaction->MoveWavePoint(step.x(), step.y());
        break;
    }
    case view::KeyAction::OpenStripeWindow: RunIfEnabled(ID_SHOW_STRIPE_WINDOW); break;
    // No enable test here: OpenMergeWindow checks for a measurement itself and tells the user when
    // there is none, where RunIfEnabled would stay silent.
    case view::KeyAction::OpenMergeWindow: OpenMergeWindow(); break;
    case view::KeyAction::OpenTimingMapWindow: OnCommand(ID_SHOW_TIMING_MAP); break;
    case view::KeyAction::OpenActivationMap: RunIfEnabled(ID_SHOW_ACTIVATION_MAP); break;
    case view::KeyAction::OpenWaveSizeFix: RunIfEnabled(ID_SHOW_WAVE_SIZE_FIX); break;
    case view::KeyAction::OpenStatistic: RunIfEnabled(ID_SHOW_STATISTIC); break;
    case view::KeyAction::SendToTilePanel: OnSendToTilePanel(); break;
    case view::KeyAction::ImageZoom: RunIfEnabled(ID_IMAGE_ZOOM); break;
    case view::KeyAction::ExternalAnalogWave: RunIfEnabled(ID_EXTERNAL_ANALOG_WAVE); break;
    case view::KeyAction::WaveDisplayByPoint: RunIfEnabled(ID_WAVE_DISPLAY_BY_POINT); break;
    }
    return true;
}

void CTarqoView::OpenMergeWindow()
{
    CRmData* d = GetCurrentData();
    if (!d) {
        msg::Report("Please Select Base Data!");
        return;
    }
    d->OpenMergeWindow(this);
}

void CTarqoView::RefreshCurrentDataImages()
{
    // The images are synchronised before the redraw so that it shows them at the current cursors.
    // Without a measurement the canvas is still refreshed.
    if (GetCurrentData())
        GetCurrentData()->SyncImagesToCursors();
    RefreshCanvas();
}

// ---- deleting -------------------------------------------------------------------------------

void CTarqoView::OnDeleteKey()
{
    // One target is chosen from everything that is current, and both the question and the deletion
    // follow from it, so the user is asked about exactly what will go.
    const view::DeleteTarget target =
        view::DecideDeleteKey(GetCurrentText(), GetCurrentLine(), GetCurrentWave(),
                              GetCurrentImage(), GetCurrentData());
    if (target == view::DeleteTarget::None)
        return;
    const bool ok = msg::Show(view::DeleteQuestion(target), msg::Buttons::OkCancel) ==
                    msg::Answer::Ok;
    if (!ok && (target == view::DeleteTarget::Text || target == view::DeleteTarget::Line))
        return;
    if (ok) {
        switch (target) {
        case view::DeleteTarget::Text: DeleteCurrentText(); break;
        case view::DeleteTarget::Line: DeleteCurrentLine(); break;
        case view::DeleteTarget::SubImage: DeleteCurrentSubImage(); break;
        case view::DeleteTarget::Data:
            // The area is marked while the measurement still exists, because afterwards there is
            // nothing left to take it from.
            InvalidateData(GetCurrentData());
            DeleteData();
            break;
        case view::DeleteTarget::Wave:
            InvalidateData(GetCurrentData());
            GetCurrentData()->DeleteWave(GetCurrentWave());
            // The wave has just been deleted, so the view must not go on pointing to it.
            SetCurrentWave(nullptr);
            break;
        default: break;
        }
    }
    ShowEditedObjects();
}

void CTarqoView::OnDeleteImage()
{
    // The first match wins: text, line, sub-image, then the whole measurement. With both a text
    // and a measurement current, only the text goes. Unlike OnDeleteKey this asks no question.
    if (GetCurrentText()) {
        DeleteCurrentText();
    } else if (GetCurrentLine()) {
        DeleteCurrentLine();
    } else if (GetCurrentData() && GetCurrentImage()) {
        DeleteCurrentSubImage();
    } else if (GetCurrentData()) {
        InvalidateData(GetCurrentData());
        DeleteData();
    }
    ShowEditedObjects();
}

void CTarqoView::DeleteCurrentText()
{
    CRmText* t = GetCurrentText();
    // The text is marked dirty before the deletion, while the pointer is still valid. That is why
    // DeleteSelectedTexts is called without a callback here.
    InvalidateText(t);
    DeleteOnly(t, SelectedTexts(), [this] { m_doc->DeleteSelectedTexts(); });
}

void CTarqoView::DeleteCurrentLine()
{
    CRmLine* l = GetCurrentLine();
    // The same order holds for lines: mark the area first, then delete.
    InvalidateLine(l);
    DeleteOnly(l, SelectedLines(), [this] { m_doc->DeleteSelectedLines(); });
}

void CTarqoView::DeleteCurrentSubImage()
{
    InvalidateData(GetCurrentData());
    // Only a result above 0 counts as a deletion. Otherwise the current image stays and the cursor
    // labels are not announced as changed.
    if (GetCurrentData()->DeleteImage(GetCurrentImage()) > 0) {
        SetCurrentImage(nullptr);
        emit cursorLabelsChanged();
    }
}

void CTarqoView::ShowEditedObjects()
{
    // This renders only what the callers have marked with the Invalidate methods, so they must do
    // that first. Rendering comes before Repaint so that the screen gets the new canvas.
    RenderDirtyRects();
    Repaint();
    m_modified = 1;
}

void CTarqoView::OnDeleteLineText()
{
    // Each of the two calls returns early when its own selection is empty, and each redraws for
    // itself.
    OnDeleteLine();
    OnDeleteText();
}

// ---- texts and lines -----------------------------------------------------------------------

void CTarqoView::InsertText(QPoint point)
{
    CDlgText dlg(this);
    dlg.m_textColor = m_interaction->m_textDefaultColor;
    dlg.m_textFont = m_interaction->m_textDefaultFont;
    dlg.m_includeLocked = true;
    dlg.m_includeText = true;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The colour and font become the defaults for the next text only after OK; a cancelled dialog
    // leaves them alone.
    m_interaction->m_textDefaultColor = dlg.m_textColor;
    m_interaction->m_textDefaultFont = dlg.m_textFont;
    auto text = std::make_unique<CRmText>(point, dlg.m_text);
    text->SetColor(dlg.m_textColor);
    text->SetLogFont(dlg.m_textFont);
    // AppendText takes ownership of the text, so the pointer it returns is used from here on and
    // the unique_ptr is empty.
    CRmText* t = AppendText(std::move(text));
    InvalidateText(t);
    ShowEditedObjects();
}

void CTarqoView::OnModifyTexts()
{
    CRmText* current = GetCurrentText();
    // Both tests are needed: the dialog is filled from the current text, while the changes go to
    // the selected ones.
    if (!current || SelectedTexts().empty())
        return;
    CDlgText dlg(this);
    dlg.m_textColor = current->GetColor();
    current->GetLogFont(dlg.m_textFont);
    dlg.m_text = current->GetText();
    // The wording can be edited only for a single text. With three selected, m_includeText is
    // false, so all three take the new colour and font and each keeps its own words.
    const bool one = SelectedTexts().size() == 1;
    dlg.m_includeLocked = !one;
    dlg.m_includeText = one;
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_interaction->m_textDefaultColor = dlg.m_textColor;
    m_interaction->m_textDefaultFont = dlg.m_textFont;
    for (CRmText* t : SelectedTexts()) {
        // The text is marked before and after the change, because a new font or wording can alter
        // its size. The first call covers the old area and the second the new one.
        InvalidateText(t);
        t->SetColor(dlg.m_textColor);
        t->SetLogFont(dlg.m_textFont);
        if (dlg.m_includeText)
            t->SetText(dlg.m_text);
        InvalidateText(t);
    }
    ShowEditedObjects();
}

void CTarqoView::OnModifyLines()
{
    CRmLine* current = GetCurrentLine();
    if (!current || SelectedLines().empty())
        return;
    CDlgLineModify dlg(this);
    dlg.m_lineColor = current->GetColor();
    dlg.m_lineStyle = current->GetPenStyle();
    dlg.m_lineWidth = current->GetLineWidth();
    dlg.m_lineArrows = current->GetArrows();
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The accepted values are first stored in the interaction, where they remain after this call,
    // and are then applied from there to each selected line.
    view::CanvasInteraction& ui = *m_interaction;
    ui.m_lineColor = dlg.m_lineColor;
    ui.m_lineStyle = dlg.m_lineStyle;
    ui.m_lineWidth = dlg.m_lineWidth;
    ui.m_lineArrows = dlg.m_lineArrows;
    for (CRmLine* l : SelectedLines()) {
        // Width and arrows change the area a line covers, so the old and the new extent are both
        // marked.
        InvalidateLine(l);
        l->SetColor(ui.m_lineColor);
        l->SetPenStyle(ui.m_lineStyle);
        l->SetLineWidth(ui.m_lineWidth);
        l->SetArrows(ui.m_lineArrows);
        InvalidateLine(l);
    }
    ShowEditedObjects();
}

// ---- context menu ---------------------------------------------------------------------------

void CTarqoView::OnRButtonDown(QPoint viewportPoint)
{
    const view::ContextMenuKind kind = view::ChooseContextMenu(
        GetCurrentImage(), GetCurrentData(), !SelectedLines().empty(), !SelectedTexts().empty());
    if (kind == view::ContextMenuKind::None)
        return;
    view::MeasurementMenuState states;
    // The states are worked out only for the measurement menu. For other kinds they keep their
    // defaults and are not read, because the switch further down tests the same kind.
    if (CRmData* d = GetCurrentData(); kind == view::ContextMenuKind::Measurement) {
        view::MeasurementMenuInput in;
        in.extension = d->m_extension;
        in.hx05 = d->m_hx05Format != 0;
        in.currentWave = GetCurrentWave() != nullptr;
        // A region shape of -1 stands for a wave without a region, so a current wave with any
        // other shape counts as one.
        in.currentWaveIsRegion = GetCurrentWave() && GetCurrentWave()->GetRoiShape() != -1;
        in.regionOn = d->m_info.regionFrame != -1;
        // The current wave decides when there is one: width 0 gives no check mark, width 2 gives
        // one. Without a current wave the measurement's own setting is used.
        in.waveBold = GetCurrentWave() ? GetCurrentWave()->GetLineWidth() != 0
                                       : d->IsWaveLineBold();
        in.paletteImage = d->m_info.real == 1;
        in.interpolation = d->m_info.interpolation == 1;
        states = view::MeasurementMenuStates(in);
    }
    QMenu menu(this);
    menu.setObjectName("CanvasContextMenu");
    // A std::function is used because the lambda calls itself for submenus. It captures the locals
    // by reference and so may run only within this call.
    std::function<void(QMenu&, const std::vector<MenuNode>&)> fill =
        [&](QMenu& m, const std::vector<MenuNode>& nodes) {
            for (const MenuNode& n : nodes) {
                if (n.separator) {
                    m.addSeparator();
                } else if (n.IsPopup()) {
                    fill(*m.addMenu(QString::fromStdString(n.text)), n.children);
                } else {
                    QAction* a = m.addAction(QString::fromStdString(n.text));
                    // The command id travels with the action and is read back once the menu has
                    // closed.
                    a->setData(n.id);
                    if (m_commandIcon)
                        a->setIcon(m_commandIcon(n.id));
                    const CommandState s = QueryCommand(n.id);
                    bool enabled = s.handled && s.enabled;
                    bool checked = s.checked;
                    if (kind == view::ContextMenuKind::Measurement) {
                        // The menu's own states where the measurement decides them.
                        switch (n.id) {
                        // These states can only restrict: a command that is enabled in the
                        // registry but has stimSarnex false is shown disabled, and a disabled one
                        // stays disabled. Only the check mark of ID_BOLD_WAVE is replaced
                        // outright.
                        case ID_STIM_WAVE_SARNEX: enabled = enabled && states.stimSarnex; break;
                        case ID_ADC_WAVE_DISPLAY: enabled = enabled && states.adcWave; break;
                        case ID_STIM_WAVE_HX02: enabled = enabled && states.stimHx02; break;
                        case ID_EXPORT_ROI_POINTS_CSV:
                            enabled = enabled && states.roiPointsCsv;
                            break;
                        case ID_EXPORT_PIXEL_NUM_CSV:
                            enabled = enabled && states.pixelNumCsv;
                            break;
                        case ID_BOLD_WAVE: checked = states.boldChecked; break;
                        default: break;
                        }
                    }
                    a->setEnabled(enabled);
                    // An item becomes checkable only when it is checked, so the others are plain
                    // entries.
                    if (checked) {
                        a->setCheckable(true);
                        a->setChecked(true);
                    }
                }
            }
        };
    fill(menu, view::ContextMenuItems(kind));
    // The result is null when the menu is closed without a choice. The enabled state was set while
    // the menu was filled, so the command can run directly, without RunIfEnabled.
    QAction* chosen = ExecRightAligned(menu, viewport()->mapToGlobal(viewportPoint));
    if (chosen && chosen->isEnabled())
        OnCommand(chosen->data().toUInt());
}
