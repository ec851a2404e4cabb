#include "processing/gui/CDlgBleach.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/gui/DialogButton.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/CCalcView.h"
#include "processing/gui/CDlgDrift2.h"
#include "processing/gui/CDlgVibration.h"
#include "processing/gui/CPixelRatioRemove.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include "processing/gui/PickDialogParts.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using processing::ScrollCode;

namespace {

using pickdialog::CodeOf;
using pickdialog::Text;
using pickdialog::ColorOf;

constexpr int kPictureW = 420, kPictureH = 650;



QLineEdit* Edit(QWidget* parent, int id, QRect r, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    e->setGeometry(r);
    e->setReadOnly(readOnly);
    return e;
}


}  // namespace

CDlgBleach::CDlgBleach(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, QSize(kPictureW, kPictureH), QSize(410, 300), parent)
{
    setObjectName("CDlgBleach");
    setWindowTitle("Bleaching Remove");
    const int x = kPictureW + 10;
    Text(this, "(1). Drag a mouse to chose points.", QRect(x, 20, 200, 34));
    Text(this, "Refernce Point", QRect(x + 20, 72, 120, 16));
    Text(this, "Preview Point", QRect(x + 20, 136, 120, 16));
    Text(this, "(2). Drag a mouse, and appoint a position of a start and an end frame.", QRect(x, 170, 200, 50));
    Text(this, "Start", QRect(x, 224, 40, 18));
    m_startEdit = Edit(this, 1103, QRect(x + 45, 222, 60, 22), true);
    Text(this, "End", QRect(x, 250, 40, 18));
    m_endEdit = Edit(this, 1104, QRect(x + 45, 248, 60, 22), true);
    Text(this, "(3).avarage ", QRect(x, 280, 80, 18));
    m_halfEdit = Edit(this, 1355, QRect(x + 80, 278, 40, 22), false);
    Text(this, "front and back frame.", QRect(x + 125, 280, 120, 18));
    Text(this, "WaveGain", QRect(x, 310, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 330, 18, 160), QRect(x, 495, 50, 22));
    Text(this, "(4).Push [Preview] button to confirm a result.", QRect(x, 525, 200, 34));
    Text(this, "black line:\n  original wave\r\nred line:\n after removal.", QRect(x + 90, 330, 120, 80));
    QPushButton* preview = dialogs::MakeButton(this, 1237, "Preview", QRect(x, 562, 90, 28));
    QPushButton* ok = dialogs::MakeButton(this, 1, "Bleaching\r\nRemove", QRect(x, 600, 90, 40));
    QPushButton* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(x + 100, 600, 90, 40));
    ok->setDefault(true);
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_halfEdit, &QLineEdit::textEdited, this, [this](const QString& t) { SetHalfWidthText(t); });
    setFixedSize(kPictureW + 230, kPictureH);
}

CDlgBleach::~CDlgBleach() = default;

bool CDlgBleach::OnOpen()
{
    CRmData* d = Data();
    if (!d || !d->m_frames)
        return true;
    m_preview.assign(std::size_t(std::max(0, d->GetFrameCount())), 0);
    Start();
    SetDisplayWaveGain(WaveGain());
    if (m_points[4] == QPoint(0, 0))
        m_points = processing::DefaultRemovalPoints(d->m_geometry.roiWidth, d->m_geometry.roiHeight);
    for (int i = 0; i < 4; ++i) AddReferenceWave(m_points[std::size_t(i)], 3 + i, QPoint(10, 300));
    AddReferenceWave(m_points[4], 0, QPoint(10, 500));
    const auto w = processing::DefaultBleachWindows(d->m_info.startFrame, d->m_info.endFrame);
    m_start = w.start;
    m_end = w.end;
    m_halfWidth = w.halfWidth;
    m_startEdit->setText(QString::number(m_start));
    m_endEdit->setText(QString::number(m_end));
    m_halfEdit->setText(QString::number(m_halfWidth));
    m_previewDone = false;
    Render();
    return true;
}

int CDlgBleach::X(int frame) const
{
    const CRmData* d = Data();
    return processing::FrameAxisX(d->m_info.waveSize, frame, d->m_info.startFrame,
                                  int(d->m_info.endFrame) - int(d->m_info.startFrame) + 1);
}

void CDlgBleach::SetHalfWidthText(const QString& text)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok);
    m_halfWidth = ok ? int(std::min<uint>(v, 1000000u)) : 0;
    update();
}

void CDlgBleach::OnPreview()
{
    CRmData* d = Data();
    if (!d || Waves().size() < 5)
        return;
    const auto& values = Waves()[4]->GetValues();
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
    QImage& pic = MutablePicture();
    QPainter dc(&pic);
    DrawBaseImage(dc);
    CRmData* d = Data();
    if (!d)
        return;
    dc.setPen(Qt::black);
    dc.drawText(10, 300, "Reference Point");
    dc.drawText(10, 500, "PreView Point");
    RmInfoBlock& display = MutableDisplay();
    for (const auto& w : Waves()) w->Draw(dc, 10, 10, display, false, false, 2);
    if (!m_previewDone)
        return;
    const int y0 = d->m_info.unsignedDisplay ? 600 : 550;
    const int box = d->m_info.waveSize;
    dc.setPen(Qt::black);
    dc.drawLine(10, y0, box + 10, y0);
    dc.setPen(QPen(ColorOf(WAVE_COLORS[1]), 1));
    QPoint last(10, y0);
    for (int f = d->m_info.startFrame; f <= d->m_info.endFrame && f < int(m_preview.size()); ++f) {
        const QPoint next(X(f), y0 - m_preview[std::size_t(f)]);
        dc.drawLine(last, next);
        last = next;
    }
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
        if (h == 0)
            dc.drawLine(X(f), 300, X(f), 400);
    }
    for (int i = 0; i < 4; ++i) {
        const QColor c = ColorOf(WAVE_COLORS[std::size_t(3 + i)]);
        dc.setPen(c);
        dc.setBrush(c);
        dc.drawRect(440, 76 + 10 * i, 8, 8);
    }
    dc.setPen(QPen(Qt::black, 2));
    dc.setBrush(Qt::black);
    dc.drawRect(440, 140, 8, 8);
}

void CDlgBleach::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    CRmData* d = Data();
    if (d && !InImage(p) && event->button() == Qt::LeftButton) {
        const int W = d->m_info.waveSize;
        if (p.x() >= 10 && p.x() < W + 10 && p.y() >= 300 && p.y() < 400) {
            const int h = std::max(m_halfWidth, 2);
            if (p.x() >= X(m_start - h) && p.x() < X(m_start + h)) {
                m_dragWindow = 1;
                return;
            }
            if (p.x() >= X(m_end - h) && p.x() < X(m_end + h)) {
                m_dragWindow = 2;
                return;
            }
        }
    }
    CPointPickDialog::mousePressEvent(event);
}

void CDlgBleach::mouseMoveEvent(QMouseEvent* event)
{
    CRmData* d = Data();
    if (!m_dragWindow || !d) {
        CPointPickDialog::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const int W = d->m_info.waveSize;
    if (p.x() < 10 || p.x() >= W + 10 || p.y() < 300 || p.y() >= 400 || W <= 0)
        return;
    const int s = d->m_info.startFrame, e = d->m_info.endFrame, h = m_halfWidth;
    const int f = s + int((static_cast<long long>(e + 1 - s) * (p.x() - 10) * 100) / (static_cast<long long>(W) * 100));
    if (m_dragWindow == 1) {
        m_start = f - h < s ? s + h : f;
        m_startEdit->setText(QString::number(m_start));
    } else {
        m_end = f + h >= e + 1 ? e - h : f;
        m_endEdit->setText(QString::number(m_end));
    }
    update();
}

void CDlgBleach::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragWindow = 0;
    CPointPickDialog::mouseReleaseEvent(event);
}

void CDlgBleach::accept()
{
    // Windows the removal would refuse keep the dialog open.
    if (Data()) {
        const std::string refusal = processing::BleachingRefusal(*Data(), m_start, m_end, m_halfWidth);
        if (!refusal.empty()) {
            msg::Report(refusal);
            return;
        }
    }
    for (std::size_t i = 0; i < Waves().size() && i < m_points.size(); ++i) m_points[i] = Waves()[i]->GetPoint();
    CPointPickDialog::accept();
}

int RemoveBleachingWithDialog(CRmData& data, std::string& text, const std::function<int(CDlgBleach&)>& run)
{
    CDlgBleach dialog(&data);
    dialog.m_points = data.m_referencePoints;
    const int result = run ? run(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return 0;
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
    bind(1157, HIST_VIBRATION_REMOVE, [](CRmData& d, std::string&) { return RemoveVibrationWithDialog(d); });
    bind(1260, HIST_PIXEL_RATIO_REMOVE, [](CRmData& d, std::string& t) { return RemovePixelRatioWithDialog(d, t); });
}
