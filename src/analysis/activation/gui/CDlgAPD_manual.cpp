/*
 * Shows the wave of one map pixel and lets the user replace its activation and repolarisation
 * frames by dragging lines. Choosing a pixel recomputes the wave, derives the line positions from
 * the owner's tables, and redraws the chart and text. A drag changes only a line position in this
 * window; "Set" turns the positions into frames in the owner's manual tables, and "Apply to Map"
 * sends the owner a message to use them. Line positions count from the left edge of the wave box,
 * which lies 40 pixels inside the picture and 50 inside the window.
 */
#include "analysis/activation/gui/CDlgAPD_manual.h"

#include "analysis/activation/ApdManual.h"
#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/StepBar.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "processing/gui/PickDialogParts.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>

namespace {

CModelessWindow::Options ManualOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_APD_MANUAL_CLOSED;
    o.sendClosed = true;
    return o;
}

}  // namespace

CDlgAPD_manual::CDlgAPD_manual(CTarqoDoc& doc, CDlgAPD& owner)
    : CModelessWindow(doc, nullptr, ManualOptions()), m_owner(owner)
{
    SetOwner(owner.HubId());
    setWindowTitle("Modify by Muanual");
    resize(560, 290);
    pickdialog::Text(this, "pixel", QRect(10, 8, 40, 16));
    pickdialog::Text(this, "x=", QRect(50, 8, 20, 16));
    pickdialog::Text(this, "y=", QRect(140, 8, 20, 16));
    for (int i = 0; i < 2; ++i) {
        auto* s = new QSpinBox(this);
        s->setObjectName(i == 0 ? "1537" : "1538");
        s->setGeometry(70 + 90 * i, 5, 60, 22);
        (i == 0 ? m_x : m_y) = s;
        // The signal also fires when code sets the range or value of a box, so m_ready holds it
        // back until the dialog is set up. Each box changes one coordinate and takes the other
        // from m_pixel.
        connect(s, &QSpinBox::valueChanged, this, [this, i](int v) {
            if (!m_ready)
                return;
            SetPixel(i == 0 ? QPoint(v, m_pixel.y()) : QPoint(m_pixel.x(), v));
        });
    }
    auto button = [this](const char* text, int id, QRect r) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setGeometry(r);
        return b;
    };
    connect(button("All Save CSV", 1232, QRect(250, 5, 90, 22)), &QPushButton::clicked, this,
            [this] { OnSaveCsv(); });
    connect(button("Load CSV", 1348, QRect(345, 5, 80, 22)), &QPushButton::clicked, this,
            [this] { OnLoadCsv(); });
    connect(button("Set", 1028, QRect(430, 5, 50, 22)), &QPushButton::clicked, this, [this] { OnSet(); });
    pickdialog::Text(this, "Information", QRect(470, 30, 80, 16));
    m_info = pickdialog::Text(this, "", QRect(465, 50, 180, 120), "1295");
    // The window steps the bar itself; the bar is as tall as its thumb and a
    // page on either side need, and the buttons under it move down by what
    // it grows.
    m_gainBar = stepbar::Make(this, 0, 46, "1218");
    // The extra height the bar needs beyond 50 pixels. A minimum of 62 gives 12, which puts "Apply
    // to Map" at y = 242, "Close" at 270 and makes the window 302 high.
    const int down = std::max(0, m_gainBar->minimumHeight() - 50);
    m_gainBar->setGeometry(465, 175, 14, 50 + down);
    connect(m_gainBar, &QScrollBar::actionTriggered, this, [this](int a) { OnGainScroll(a); });
    pickdialog::Text(this, "Gain", QRect(485, 180, 30, 16));
    m_gainText = pickdialog::Text(this, "100", QRect(515, 180, 30, 16), "1284");
    connect(button("Apply to Map", 1242, QRect(465, 230 + down, 90, 22)), &QPushButton::clicked, this,
            [this] { OnApply(); });
    connect(button("Close", 1419, QRect(465, 258 + down, 90, 22)), &QPushButton::clicked, this,
            [this] { OnCloseButton(); });
    resize(660, 290 + down);
}

CDlgAPD_manual::~CDlgAPD_manual() = default;

bool CDlgAPD_manual::PixelValid() const
{
    const ApdSingleTables& t = m_owner.Tables();
    const QPoint p = m_pixel;
    // The bounds are tested before the mask, as the index of a pixel outside the map must not be
    // used to read it.
    return p.x() >= 0 && p.y() >= 0 && p.x() < t.W && p.y() < t.H && t.validMask[t.Index(p.x(), p.y())] != 0;
}

void CDlgAPD_manual::OnInitDialog()
{
    CRmData* d = GetData();
    // Keeps the spin boxes from calling SetPixel while their ranges and values are set below.
    m_ready = false;
    m_picture = imagefile::NewImage(450, 200, QImage::Format_RGB32);
    // The chart works on its own copy of the settings, so the fields cleared here and later gain
    // changes do not reach the document's record.
    m_infoCopy = d->m_info;
    m_infoCopy.xScale = 0;
    m_infoCopy.zero = 0;
    m_infoCopy.frameLine = 0;
    m_infoCopy.thresholdLine = 0;
    m_infoCopy.pointerLine = 0;
    m_pixel = QPoint(10, 10);
    m_wave = std::make_unique<CRmWave>(d->m_frames, d->m_background, m_pixel, d->GetFrameCount(), 0x0000FFu,
                                       false, d->m_geometry);
    // The box position within the picture. DrawChart adds the same 40 to the line positions and
    // draws from y = 75, so these numbers must change together.
    m_wave->SetPosition(QPoint(40, 75), false);
    m_wave->Compute(m_infoCopy);
    // The positions must be known before the chart is drawn, because DrawChart reads them from the
    // members.
    UpdateLinePositions();
    DrawChart();
    ShowPixelInfo();
    const ApdSingleTables& t = m_owner.Tables();
    m_x->setRange(0, std::max(t.W - 1, 0));
    m_y->setRange(0, std::max(t.H - 1, 0));
    m_x->setValue(m_pixel.x());
    m_y->setValue(m_pixel.y());
    m_gain = d->m_info.waveGain;
    m_gainPos = GetPosForWaveGain(m_gain, GainLookup::Strict);
    m_gainBar->setValue(m_gainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    // From here on the spin boxes and SetPixel take effect.
    m_ready = true;
    m_dragLine = -1;
}

void CDlgAPD_manual::UpdateLinePositions()
{
    const CRmData* d = GetData();
    const ApdSingleTables& t = m_owner.Tables();
    // Returns without touching the positions when there is no data or the pixel is outside the
    // tables.
    if (!d || m_pixel.x() < 0 || m_pixel.y() < 0 || m_pixel.x() >= t.W || m_pixel.y() >= t.H)
        return;
    const int a = d->m_info.startFrame, e = d->m_info.endFrame, B = d->m_info.waveSize;
    const std::size_t i = t.Index(m_pixel.x(), m_pixel.y());
    m_autoActivationX = ApdManualLineX(t.activation[i], a, e, B);
    m_autoRepolX = ApdManualLineX(t.repol[i], a, e, B);
    // A manual frame of -1 means none is set, and the automatic one counts. With activation 100 a
    // manual value of 120 gives 120, and a manual value of -1 gives 100.
    m_effActivation = t.manualActivation[i] != -1 ? t.manualActivation[i] : t.activation[i];
    m_effRepol = t.manualRepol[i] != -1 ? t.manualRepol[i] : t.repol[i];
    // Without a manual frame this equals the automatic position, which DrawChart and OnSet take as
    // a line that was not moved.
    m_lineActivationX = ApdManualLineX(m_effActivation, a, e, B);
    m_lineRepolX = ApdManualLineX(m_effRepol, a, e, B);
}

void CDlgAPD_manual::DrawChart()
{
    const CRmData* d = GetData();
    if (!d || m_picture.isNull())
        return;
    QPainter p(&m_picture);
    p.fillRect(m_picture.rect(), Qt::white);
    p.setBrush(Qt::NoBrush);
    // The wave is drawn before the validity test, so a pixel without a valid result still shows
    // its signal, but no lines.
    if (m_wave)
        DrawWaveInBox(p, *m_wave, WaveBoxPanel(m_wave->GetPosition(), CRmWave::DrawnBoxWidth(m_infoCopy)), -500,
                      -500, m_infoCopy, false, false, WAVE_DRAW_PREVIEW_NO_AXIS);
    if (!PixelValid())
        return;
    const ApdSingleTables& t = m_owner.Tables();
    const std::size_t i = t.Index(m_pixel.x(), m_pixel.y());
    const int e = d->m_info.endFrame;
    // A frame after the end of the analysed range gets no automatic line.
    if (t.activation[i] <= e) {
        p.setPen(QPen(QColor(0, 127, 0), 1, Qt::DotLine));
        // The line spans the 100 pixel height of the wave box. A position of 60 is drawn at x =
        // 100 in the picture, which is x = 110 in the window.
        p.drawLine(m_autoActivationX + 40, 75, m_autoActivationX + 40, 175);
    }
    if (t.repol[i] <= e) {
        p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine));
        p.drawLine(m_autoRepolX + 40, 75, m_autoRepolX + 40, 175);
    }
    // The solid line appears only where it differs from the dotted one, otherwise it would cover
    // it.
    if (m_lineActivationX != m_autoActivationX) {
        p.setPen(QPen(QColor(0, 255, 0), 1));
        p.drawLine(m_lineActivationX + 40, 75, m_lineActivationX + 40, 175);
    }
    if (m_lineRepolX != m_autoRepolX) {
        p.setPen(QPen(QColor(255, 0, 0), 1));
        p.drawLine(m_lineRepolX + 40, 75, m_lineRepolX + 40, 175);
    }
}

QString CDlgAPD_manual::InfoText() const { return m_info->text(); }

void CDlgAPD_manual::ShowPixelInfo()
{
    const CRmData* d = GetData();
    const ApdSingleTables& t = m_owner.Tables();
    if (!d || m_pixel.x() < 0 || m_pixel.y() < 0 || m_pixel.x() >= t.W || m_pixel.y() >= t.H)
        return;
    // The tables hold frames; the sampling time turns them into milliseconds, so frame 45 at 2 ms
    // reads 90.00.
    const double s = d->m_geometry.samplingTime;
    const std::size_t i = t.Index(m_pixel.x(), m_pixel.y());
    std::string text = "---- Current setting ----\n";
    if (PixelValid())
        text += text::FormatC("Activation     = %.2f(ms)\n", t.activation[i] * s) +
                text::FormatC("Repolarization = %.2f(ms)\n", t.repol[i] * s) +
                text::FormatC("APD = %.2f(ms)\n", t.apd[i] * s);
    else
        text += "This pixel is not effective.";
    // The manual section is added as soon as one of the two frames is set, and it lists only those
    // that are.
    const int ma = t.manualActivation[i], mr = t.manualRepol[i];
    if (ma != -1 || mr != -1) {
        text += "---- Manual setting ----\n";
        if (ma != -1)
            text += text::FormatC("Activation     = %.2f(ms)\n", ma * s);
        if (mr != -1)
            text += text::FormatC("Repolarization = %.2f(ms)\n", mr * s);
        // The APD needs both ends, so a missing manual frame is filled from the automatic table.
        // With automatic frames 100 and 180 and a manual activation of 110, at 2 ms per frame, it
        // is (180 - 110) * 2 = 140 ms.
        const int A = ma != -1 ? ma : t.activation[i], R = mr != -1 ? mr : t.repol[i];
        text += text::FormatC("APD = %.2f(ms)\n", (R - A) * s);
    }
    m_info->setText(QString::fromStdString(text));
}

void CDlgAPD_manual::SetPixel(QPoint pixel)
{
    const ApdSingleTables& t = m_owner.Tables();
    // Does nothing before the dialog is set up, after it is closed, or for a pixel outside the
    // map, so the old pixel stays.
    if (!m_ready || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= t.W || pixel.y() >= t.H || !m_wave)
        return;
    // The pixel is stored first because the steps below read it. The line positions are then taken
    // from the tables again, which drops a drag that was not stored with "Set".
    m_pixel = pixel;
    m_wave->SetPoint(pixel);
    m_wave->Compute(m_infoCopy);
    UpdateLinePositions();
    DrawChart();
    update();
    ShowPixelInfo();
}

void CDlgAPD_manual::DragLine(int line, int chartX)
{
    if (!PixelValid())
        return;
    // Only the position in this window changes. The tables and the information text keep their
    // values until OnSet runs.
    if (line == 1)
        m_lineActivationX = chartX;
    else if (line == 2)
        m_lineRepolX = chartX;
    DrawChart();
    update();
}

void CDlgAPD_manual::OnSet()
{
    const CRmData* d = GetData();
    if (!d || !PixelValid())
        return;
    const int a = d->m_info.startFrame, e = d->m_info.endFrame, B = d->m_info.waveSize;
    if (e == a)
        return;  // no frame range: the lines have no frames
    // A reference to the owner's tables, so the frames stored below are at once visible to the
    // owner.
    ApdSingleTables& t = m_owner.Tables();
    const std::size_t i = t.Index(m_pixel.x(), m_pixel.y());
    // Every line away from its automatic position is stored as the frame its
    // chart position stands for, also one left at an earlier manual value
    // (where the box is narrower than the frame range that frame may be an
    // earlier one). A line dragged before the box or past its end stores the
    // frame it stands for there, before the first frame or after the last.
    if (m_lineActivationX != m_autoActivationX)
        t.manualActivation[i] = ApdManualFrameAt(m_lineActivationX, a, e, B);
    // The two lines are tested separately, so a pixel can have a manual repolarisation and no
    // manual activation.
    if (m_lineRepolX != m_autoRepolX)
        t.manualRepol[i] = ApdManualFrameAt(m_lineRepolX, a, e, B);
    // The text reads the tables, so it must be rebuilt after the frames are stored.
    ShowPixelInfo();
}

void CDlgAPD_manual::OnApply()
{
    // The owner is reached by message, and the lines, chart and text are rebuilt from its tables
    // after the send.
    Doc().Hub().Send(m_owner.HubId(), view::PrivateMessage{WM_APD_MANUAL_APPLY, 0, 0, nullptr});
    UpdateLinePositions();
    DrawChart();
    update();
    ShowPixelInfo();
}

void CDlgAPD_manual::OnSaveCsv()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const auto path = filedialog::AskSaveFileName("csv", m_owner.ExportName("-ApdMap-Modify.csv"), filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    const ApdSingleTables& t = m_owner.Tables();
    // Writes the manual tables of the whole map, not just the shown pixel. A line that was dragged
    // but not stored with "Set" is not in them.
    if (!text::WriteLines(*path, ApdManualCsvLines(d->GetName(), t.W, t.H, t.manualActivation, t.manualRepol),
                          text::LineEnd::CrLf))
        msg::Report("Error[DLG(APD) 0638]: file open error! " + *path);
}

void CDlgAPD_manual::OnLoadCsv()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const auto path = filedialog::AskOpenFileName("csv", filedialog::SingleExtensionFilter("csv"),
                                                  d->GetName() + "-ApdMap-Modify");
    if (!path)
        return;
    // The amount read is limited by a size worked out from the map's width and height.
    const auto lines =
        text::ReadLinesUpTo(*path, ApdManualCsvMaxBytes(m_owner.Tables().W, m_owner.Tables().H));
    // A file that cannot be read leaves the manual tables as they were.
    if (!lines) {
        msg::Report("Error[DLG(APD) 0639]: file open error! " + *path);
        return;
    }
    ApdSingleTables& t = m_owner.Tables();
    // A format fault ends the command after its message; the values read
    // before it stay in the tables (shown with the next pixel, merged by
    // "Apply to Map").
    if (!ReadApdManualCsv(*lines, t.W, t.H, t.manualActivation, t.manualRepol))
        return;
    // The loaded values may include the shown pixel, so its lines are derived again before the
    // redraw.
    UpdateLinePositions();
    DrawChart();
    update();
    ShowPixelInfo();
}

void CDlgAPD_manual::OnGainScroll(int action)
{
    // The step starts from the remembered position, as the bar has already moved its slider when
    // this signal arrives but has not yet taken over the value.
    m_gainPos = processing::StepGainScroll(m_gainPos, view::control::CodeOfAction(action), m_gainBar->sliderPosition());
    // Setting the slider position inside the signal replaces the bar's own step; the bar then
    // takes this position as its value.
    m_gainBar->setSliderPosition(m_gainPos);
    m_gain = GetWaveGainForPos(m_gainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    // The gain goes into the local copy, and the wave must be computed again from it before the
    // chart is redrawn.
    m_infoCopy.waveGain = m_gain;
    if (m_wave)
        m_wave->Compute(m_infoCopy);
    DrawChart();
    update();
}

void CDlgAPD_manual::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture is null before the dialog is set up and after it is closed. Its place at (10,
    // 50) is part of the offsets used by the mouse handlers.
    if (!m_picture.isNull())
        p.drawImage(10, 50, m_picture);
}

void CDlgAPD_manual::mousePressEvent(QMouseEvent* e)
{
    if (!PixelValid())
        return;
    const QPoint c = e->position().toPoint();
    // The wave box in window coordinates: the picture starts at y = 50 and the box spans 75 to 175
    // inside it.
    if (c.y() >= 125 && c.y() < 225) {
        // A line can be grabbed from 5 pixels left of it to 4 pixels right: position 60 is drawn
        // at x = 110 and answers from 105 to 114. Activation is tested first, so it wins where
        // both lines are close together.
        if (c.x() >= m_lineActivationX + 45 && c.x() < m_lineActivationX + 55)
            m_dragLine = 1;
        else if (c.x() >= m_lineRepolX + 45 && c.x() < m_lineRepolX + 55)
            m_dragLine = 2;
    }
}

void CDlgAPD_manual::mouseMoveEvent(QMouseEvent* e)
{
    if (!PixelValid() || (m_dragLine != 1 && m_dragLine != 2))
        return;
    // Takes off the picture's 10 and the box's 40 pixels, so a mouse at x = 130 puts the line at
    // 80. The result is not limited to the box, and a drag past its left edge gives a negative
    // position.
    DragLine(m_dragLine, int(e->position().x()) - 50);
}

void CDlgAPD_manual::mouseReleaseEvent(QMouseEvent*)
{
    if (PixelValid())
        m_dragLine = -1;
}

void CDlgAPD_manual::OnClose()
{
    m_wave.reset();
    // A null picture makes DrawChart and paintEvent skip their work, and OnInitDialog creates a
    // new one.
    m_picture = QImage();
    m_ready = false;
}

void CDlgAPD_manual::OnDestroyWindow()
{
    // Releases the wave here too, for a window destroyed without OnClose; resetting an empty
    // pointer does nothing.
    m_wave.reset();
    m_ready = false;
}
