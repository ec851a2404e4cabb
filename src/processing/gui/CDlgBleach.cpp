/*
 * Lets the user place five image points and two frame windows, previews one wave with the windows'
 * slope taken out, and then runs the removal on the measurement. OnOpen sizes the preview buffer
 * and supplies default windows; dragging and the half width edit change m_start, m_end and
 * m_halfWidth, from which OnPreview computes the m_preview that Render draws. Frames are handed to
 * the removal only in RemoveBleachingWithDialog, after the dialog was accepted.
 * InstallRemovalHandlers ties this step and three others to page buttons, with one shared sequence
 * of run, history entry and refresh.
 */
#include "processing/gui/CDlgBleach.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/gui/DialogKeys.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/CCalcView.h"
#include "processing/gui/CDlgDrift2.h"
#include "processing/gui/CDlgVibration.h"
#include "processing/gui/CPixelRatioRemove.h"
#include "processing/gui/PickDialogParts.h"
#include "view/CTarqoDoc.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

using pickdialog::Text;

namespace {

QLineEdit* BleachEdit(QWidget* parent, int id, QRect r, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    e->setGeometry(r);
    e->setReadOnly(readOnly);
    return e;
}

}  // namespace

CDlgBleach::CDlgBleach(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, "CDlgBleach", "Bleaching Remove", parent)
{
    dialogs::IgnoreEnterEsc(*this);
    const int x = pickdialog::kPictureW + 10;
    Text(this, "(1). Drag a mouse to chose points.", QRect(x, 20, 200, 34));
    Text(this, "Refernce Point", QRect(x + 20, 72, 120, 16));
    Text(this, "Preview Point", QRect(x + 20, 136, 120, 16));
    Text(this, "(2). Drag a mouse, and appoint a position of a start and an end frame.", QRect(x, 170, 200, 50));
    Text(this, "Start", QRect(x, 224, 40, 18));
    m_startEdit = BleachEdit(this, 1103, QRect(x + 45, 222, 60, 22), true);
    Text(this, "End", QRect(x, 250, 40, 18));
    m_endEdit = BleachEdit(this, 1104, QRect(x + 45, 248, 60, 22), true);
    Text(this, "(3).avarage ", QRect(x, 280, 80, 18));
    m_halfEdit = BleachEdit(this, 1355, QRect(x + 80, 278, 40, 22), false);
    Text(this, "front and back frame.", QRect(x + 125, 280, 120, 18));
    Text(this, "WaveGain", QRect(x, 310, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 330, 18, 160), QRect(x, 495, 50, 22));
    Text(this, "(4).Push [Preview] button to confirm a result.", QRect(x, 525, 200, 34));
    Text(this, "black line:\n  original wave\r\nred line:\n after removal.", QRect(x + 90, 330, 120, 80));
    MakeActionButtons(QRect(x, 562, 90, 28), "Bleaching\r\nRemove", QRect(x, 600, 90, 40),
                      QRect(x + 100, 600, 90, 40));
    // textEdited fires for typing only, so the setText in OnOpen does not come back through
    // SetHalfWidthText. The start and end edits are read-only and follow OnGraphDrag instead.
    connect(m_halfEdit, &QLineEdit::textEdited, this, [this](const QString& t) { SetHalfWidthText(t); });
    setFixedSize(pickdialog::kPictureW + 230, pickdialog::kPictureH);
}

CDlgBleach::~CDlgBleach() = default;

bool CDlgBleach::OnOpen()
{
    CRmData* d = Data();
    if (!d || !d->m_frames)
        return true;
    // One entry per frame, indexed by frame number; OnPreview takes its working length from this
    // size. The max keeps a negative count from turning into a huge size_t.
    m_preview.assign(std::size_t(std::max(0, d->GetFrameCount())), 0);
    m_previewDone = false;
    return OpenRemoval(m_points, [this, d] {
        const auto w = processing::DefaultBleachWindows(d->m_info.startFrame, d->m_info.endFrame);
        m_start = w.start;
        m_end = w.end;
        m_halfWidth = w.halfWidth;
        m_startEdit->setText(QString::number(m_start));
        m_endEdit->setText(QString::number(m_end));
        m_halfEdit->setText(QString::number(m_halfWidth));
    });
}

int CDlgBleach::X(int frame) const
{
    return FrameX(frame, true);
}

void CDlgBleach::SetHalfWidthText(const QString& text)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok);
    // Empty, negative or non-numeric text counts as 0. The cap keeps the value inside int and
    // leaves room for the sums f - h and f + h: "-3" gives 0, "5000000" gives 1000000.
    m_halfWidth = ok ? int(std::min<uint>(v, 1000000u)) : 0;
    update();
}

void CDlgBleach::OnPreview()
{
    CRmData* d = Data();
    // Index 4 is the preview wave, behind the four reference waves, so fewer than five waves leave
    // nothing to compute.
    if (!d || Waves().size() < 5)
        return;
    const auto& values = Waves()[4]->GetValues();
    // Frames the wave has no value for stay 0. Inversion and gain are applied before BleachPreview
    // works on the numbers, so m_preview reflects the gain at the time of this call.
    std::vector<std::int32_t> display(m_preview.size(), 0);
    for (std::size_t i = 0; i < display.size() && i < values.size(); ++i)
        display[i] = processing::DisplayValue(values[i], Display().inverse != 0, WaveGain());
    m_preview = processing::BleachPreview(display, m_start, m_end, m_halfWidth);
    m_previewDone = true;
    Render();
    update();
}

void CDlgBleach::Render()
{
    QPainter dc(&MutablePicture());
    // DrawImageAndWaves has to stand first in the condition: it must draw even when no preview
    // exists yet, and the short circuit would skip it the other way round.
    if (!DrawImageAndWaves(dc, {{300, "Reference Point"}, {500, "PreView Point"}}) || !m_previewDone)
        return;
    const RmInfoBlock& info = Data()->m_info;
    // Unsigned values start from y 600, signed ones from y 550, halfway between that and the
    // label's 500.
    DrawPreviewCurve(dc, info.unsignedDisplay ? 600 : 550, m_preview, info.startFrame, info.endFrame + 1,
                     [this](int f) { return X(f); });
}

void CDlgBleach::DrawLegend(QPainter& dc)
{
    if (!Data())
        return;
    dc.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
    dc.setBrush(Qt::NoBrush);
    const int h = m_halfWidth;
    for (int f : {m_start, m_end}) {
        dc.drawRect(QRect(QPoint(X(f - h), 300), QPoint(X(f + h), 400)));
        // At half width 0 both sides of the window share one column, and a plain line marks the
        // single frame.
        if (h == 0)
            dc.drawLine(X(f), 300, X(f), 400);
    }
    DrawPointLegend(dc, 4);
}

int CDlgBleach::GraphHandleAt(QPoint p)
{
    const int W = Data()->m_info.waveSize;
    if (p.x() >= 10 && p.x() < W + 10 && p.y() >= 300 && p.y() < 400) {
        // The grab zone is at least two frames to each side, so a window of half width 0 can still
        // be caught. Where the two windows overlap, the start window wins because it is tested
        // first.
        const int h = std::max(m_halfWidth, 2);
        if (p.x() >= X(m_start - h) && p.x() < X(m_start + h))
            return 1;
        if (p.x() >= X(m_end - h) && p.x() < X(m_end + h))
            return 2;
    }
    return 0;
}

void CDlgBleach::OnGraphDrag(int handle, QPoint p)
{
    CRmData* d = Data();
    const int W = d->m_info.waveSize;
    if (p.x() < 10 || p.x() >= W + 10 || p.y() < 300 || p.y() >= 400 || W <= 0)
        return;
    const int s = d->m_info.startFrame, e = d->m_info.endFrame, h = m_halfWidth;
    // Maps the pixel column to a frame, rounding down, in 64 bits so that the product cannot
    // overflow int. With frames 0 to 99 and a box 200 wide, x = 110 gives 100 * 100 * 100 / 20000
    // = frame 50, and the last column, x = 209, gives 99.
    const int f = s + int((static_cast<long long>(e + 1 - s) * (p.x() - 10) * 100) / (static_cast<long long>(W) * 100));
    if (handle == 1) {
        // Each window is held at its own outer end of the display range. With range 0 to 99 and
        // half width 5, a start dragged to 2 becomes 5 and an end dragged to 97 becomes 94. A half
        // width typed later does not move the centres, which is why accept checks the windows
        // again.
        m_start = f - h < s ? s + h : f;
        m_startEdit->setText(QString::number(m_start));
    } else {
        m_end = f + h >= e + 1 ? e - h : f;
        m_endEdit->setText(QString::number(m_end));
    }
    update();
}

void CDlgBleach::accept()
{
    // Windows the removal would refuse keep the dialog open.
    if (Data()) {
        // An empty string means the windows are acceptable. The check precedes TakeWavePoints, so
        // a refused OK leaves m_points as they were.
        const std::string refusal = processing::BleachingRefusal(*Data(), m_start, m_end, m_halfWidth);
        if (!refusal.empty()) {
            msg::Report(refusal);
            return;
        }
    }
    TakeWavePoints(m_points);
    CPointPickDialog::accept();
}

int RemoveBleachingWithDialog(CRmData& data, std::string& text, const std::function<int(CDlgBleach&)>& run)
{
    CDlgBleach dialog(&data);
    dialog.m_points = data.m_referencePoints;
    if (RunPickDialog(dialog, run) != QDialog::Accepted)
        return 0;
    // Stored before the removal runs, so the new points stay even if RemoveBleaching returns false
    // and the result is 0.
    data.m_referencePoints = dialog.m_points;
    if (!processing::RemoveBleaching(data, dialog.m_start, dialog.m_end, dialog.m_halfWidth))
        return 0;
    text = QString::asprintf("%d,%d,%d", dialog.m_start, dialog.m_end, dialog.m_halfWidth).toStdString();
    return 1;
}

void InstallRemovalHandlers(CCalcView& page, CTarqoDoc& doc, std::function<void(CRmData*)> afterStep)
{
    // A dialog step: run it on the current measurement, record its entry,
    // refresh the canvas and show the history.
    auto bind = [&page, &doc, afterStep](int id, std::int32_t type, std::function<int(CRmData&, std::string&)> run) {
        // The handler outlives this function and holds page and doc by reference, so both must
        // exist as long as the button can be pushed. The measurement is looked up at each push,
        // not at binding time.
        page.SetButtonHandler(id, [&page, &doc, afterStep, type, run] {
            CRmData* c = doc.GetCurrentData();
            if (!c)
                return;
            std::string text;
            if (!run(*c, text))
                return;
            c->AddHistory(type, 0, 0, text);
            doc.SetCurrentData(c);
            if (afterStep)
                afterStep(c);
            page.ShowHistory(c);
        });
    };
    bind(1354, HIST_BLEACHING_REMOVE, [](CRmData& d, std::string& t) { return RemoveBleachingWithDialog(d, t); });
    bind(33020, HIST_DRIFT_REMOVE2, [](CRmData& d, std::string& t) { return RemoveDrift2WithDialog(d, t); });
    // This dialog yields no text, so its history entry is recorded with an empty one.
    bind(1157, HIST_VIBRATION_REMOVE, [](CRmData& d, std::string&) { return RemoveVibrationWithDialog(d); });
    bind(1260, HIST_PIXEL_RATIO_REMOVE, [](CRmData& d, std::string& t) { return RemovePixelRatioWithDialog(d, t); });
}
