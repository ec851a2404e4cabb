/*
 * Replaces single pixels of a measurement by the average or median of their neighbours, working on
 * a private copy so that the source stays as it was. OnInitDialog makes the copy, its image and
 * the wave for the chosen point. Each change of point goes through SetPoint, which recomputes
 * curve A (the point's own wave) and curve B (the replacement), and DrawPicture renders everything
 * into m_picture, which paintEvent only copies. OnReplace writes curve B into the copy and OnUndo
 * brings a pixel back from the source. At the end the copy is either handed to the canvas or
 * dropped with the window.
 */
#include "derive/gui/CDlgReplacePixValue.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "derive/PixelReplace.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

namespace {

// The picture takes the left 440 pixels at full height, and the controls start 10 pixels to the
// right of it.
constexpr int kPictureWidth = 440, kPictureHeight = 800;

// Returns the widget it was given, so it can wrap a new expression and keep the concrete type.
template <typename T>
T* Named(T* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

}  // namespace

CDlgReplacePixValue::CDlgReplacePixValue(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{WM_REPLACE_PIX_CLOSED, 0, true})
{
    setWindowTitle("Replace pixels with surrounding pixels");
    const int x0 = kPictureWidth + 10;
    (new QLabel("(1) Image", this))->setGeometry(x0, 10, 80, 20);
    m_zoom = Named(new QComboBox(this), 1120);
    m_zoom->addItems({" x 1", " x 2", " x 3", " x 4"});
    m_zoom->setGeometry(x0 + 90, 8, 70, 24);
    (new QLabel("(2) Select pixel. \n   Drag to choose point. \n   Or,Please move the x-y\n   "
                "coordinate. ",
                this))
        ->setGeometry(x0, 40, 190, 70);
    (new QLabel("x", this))->setGeometry(x0, 116, 14, 22);
    m_x = new QSpinBox(this);
    m_x->setObjectName("1169");
    m_x->setGeometry(x0 + 16, 114, 70, 24);
    (new QLabel("y", this))->setGeometry(x0 + 96, 116, 14, 22);
    m_y = new QSpinBox(this);
    m_y->setObjectName("1005");
    m_y->setGeometry(x0 + 112, 114, 70, 24);
    (new QLabel("Wave Gain", this))->setGeometry(x0, 150, 80, 20);
    m_gainBar = Named(new QScrollBar(Qt::Horizontal, this), 1218);
    // These are positions, not gains: GetWaveGainForPos and GetPosForWaveGain translate between
    // the two.
    m_gainBar->setRange(0, 46);
    m_gainBar->setGeometry(x0, 172, 120, 18);
    m_gainText = Named(new QLineEdit(this), 1291);
    m_gainText->setReadOnly(true);
    m_gainText->setGeometry(x0 + 130, 168, 50, 24);
    (new QLabel("(3) Preview", this))->setGeometry(x0, 204, 100, 20);
    m_average = Named(new QRadioButton("Average", this), 1632);
    m_average->setGeometry(x0, 226, 90, 22);
    m_median = Named(new QRadioButton("Median", this), 1633);
    m_median->setGeometry(x0 + 90, 226, 90, 22);
    (new QLabel("of surronding pixels.", this))->setGeometry(x0, 250, 180, 20);
    (new QLabel("(4)", this))->setGeometry(x0, 282, 24, 24);
    auto* replace = Named(new QPushButton("Replace A with B OK", this), 1634);
    replace->setGeometry(x0 + 26, 280, 160, 28);
    (new QLabel("history (point)", this))->setGeometry(x0, 318, 120, 20);
    m_history = Named(new QListWidget(this), 1044);
    // Rows are ordered by their text, so neither the list nor a saved history shows the order in
    // which the points were replaced.
    m_history->setSortingEnabled(true);
    m_history->setGeometry(x0, 340, 110, 200);
    auto* undo = Named(new QPushButton("Undo", this), 1486);
    undo->setGeometry(x0 + 120, 340, 70, 28);
    auto* save = Named(new QPushButton("History Save", this), 1055);
    save->setGeometry(x0 + 120, 376, 70, 28);
    auto* load = Named(new QPushButton("History Load", this), 1056);
    load->setGeometry(x0 + 120, 412, 70, 28);
    load->hide();
    (new QLabel("(5)", this))->setGeometry(x0, 562, 24, 24);
    auto* toCanvas = Named(new QPushButton("New Data to Canvas", this), 1242);
    toCanvas->setGeometry(x0 + 26, 560, 160, 28);
    auto* cancel = Named(new QPushButton("Cancel", this), 1419);
    cancel->setGeometry(x0 + 26, 600, 160, 28);
    // Controls that make sense only with a working copy. Cancel is left out, so the window can
    // still be closed when the copy could not be made.
    m_controls = {m_zoom,  m_x,       m_y,  m_gainBar, m_average, m_median,
                  replace, m_history, undo, save,      toCanvas};

    connect(m_zoom, &QComboBox::activated, this, [this](int i) {
        if (!Usable())
            return;
        // The list starts at x 1, so index 0 means zoom 1. The image is then built again at the
        // new size.
        m_display.zoom = i + 1;
        if (CRmImg* img = m_copy->GetMainImage())
            img->SetFrameFromList(m_display, 1);
        DrawPicture();
    });
    // Serves both spin boxes by reading them together. During a drag the mouse sets the point, so
    // the boxes are ignored.
    auto spin = [this] {
        if (!Usable() || m_dragging)
            return;
        m_spinChanged = true;
        SetPoint(QPoint(m_x->value(), m_y->value()));
        m_spinChanged = false;
    };
    connect(m_x, &QSpinBox::valueChanged, this, spin);
    connect(m_y, &QSpinBox::valueChanged, this, spin);
    connect(m_gainBar, &QScrollBar::valueChanged, this, [this](int p) { OnGainScroll(p); });
    // clicked is not sent by setChecked, so OnInitDialog can mark the button and compute curve B
    // itself once the point is known.
    connect(m_average, &QRadioButton::clicked, this, [this] {
        m_useAverage = 1;
        ComputeCurveB();
        DrawPicture();
    });
    connect(m_median, &QRadioButton::clicked, this, [this] {
        m_useAverage = 0;
        ComputeCurveB();
        DrawPicture();
    });
    connect(replace, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(m_history, &QListWidget::itemSelectionChanged, this, [this] { OnHistorySelected(); });
    connect(undo, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(save, &QPushButton::clicked, this, [this] { OnHistorySave(); });
    connect(toCanvas, &QPushButton::clicked, this, [this] { OnNewDataToCanvas(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    setFixedSize(kPictureWidth + 220, kPictureHeight);
}

CDlgReplacePixValue::~CDlgReplacePixValue() = default;

// Hands the copy over to the caller and leaves m_copy empty. The wave goes first because it was
// built on the copy's frames and background.
std::unique_ptr<CRmData> CDlgReplacePixValue::TakeWorkingCopy()
{
    m_wave.reset();
    return std::move(m_copy);
}

// Starts from nothing on each opening. Without a source, or when the copy fails, it leaves early
// with the controls disabled, a white picture and no wave.
void CDlgReplacePixValue::OnInitDialog()
{
    m_wave.reset();
    m_copy.reset();
    m_curveB.clear();
    m_history->clear();
    m_picture = imagefile::NewImage(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    CRmData* source = GetData();
    if (source) {
        auto copy = derive::NewDerivedData(*source, source->GetName() + "_Replaced",
                                           derive::DescribeDataList(Doc()));
        // The copy is kept only on a result of 1; otherwise the partly made measurement is
        // destroyed at the end of this block.
        if (derive::CreateCopyData(*copy, *source) == 1)
            m_copy = std::move(copy);
    }
    for (QWidget* w : m_controls) w->setEnabled(Usable());
    if (!Usable()) {
        msg::Report("Error[DLG 657]: can not create new data! ");
        update();
        return;
    }

    // A separate set of display settings, so the zoom, gain and switched-off options below affect
    // this window's picture and not the settings that go with the copy to the canvas.
    m_display = m_copy->m_info;
    if (m_display.zoom < 0)
        m_display.zoom = 1;
    // Zoom 3 selects index 2. The clamp keeps the index within the four entries, so zoom 0 shows
    // as x 1.
    m_zoom->setCurrentIndex(std::clamp(m_display.zoom - 1, 0, 3));
    m_display.interpolation = 0;
    m_display.spatialRadius = 0;
    m_display.waveFilterTime = 0;
    m_display.xScale = 0;
    m_display.zero = 0;
    m_display.frameLine = 0;
    m_display.yScale = 0;
    m_display.thresholdLine = 0;
    m_display.pointerLine = 0;
    m_display.divFlags = 0;
    m_graphWidth = m_display.waveSize;

    // The mouse handlers use the same offset of 10 to find the image, so the two must change
    // together.
    m_copy->SetPosition(QPoint(10, 10), false);
    m_copy->AddImage();
    if (CRmImg* img = m_copy->GetMainImage())
        img->SetFrameFromList(m_display, 1);

    m_waveGain = m_display.waveGain;
    // Keeps OnGainScroll from running in the middle of the set-up, when the wave does not exist
    // yet.
    const QSignalBlocker block(m_gainBar);
    m_gainBar->setValue(GetPosForWaveGain(m_waveGain));
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));

    const auto [px, py] = derive::InitialReplacePoint(*m_copy);
    m_point = QPoint(px, py);
    const RmGeometry& g = m_copy->m_geometry;
    // The wave is given the copy's frames and background, so it has to be released before the
    // copy; the other methods keep to this order.
    m_wave = std::make_unique<CRmWave>(m_copy->m_frames, m_copy->m_background, m_point,
                                       g.frameCount, 0, false, g);
    m_wave->SetPosition(QPoint(10, 400), false);
    m_wave->Compute(m_display);
    {
        // The ranges go first because setValue limits to the range in force. The blockers stop
        // each step from calling SetPoint with a half-set pair of coordinates.
        const QSignalBlocker bx(m_x), by(m_y);
        m_x->setRange(0, std::max(0, g.roiWidth - 1));
        m_y->setRange(0, std::max(0, g.roiHeight - 1));
        m_x->setValue(px);
        m_y->setValue(py);
    }
    (m_useAverage ? m_average : m_median)->setChecked(true);
    ComputeCurveB();
    DrawPicture();
}

// Drops only the images made for this window's picture; the copy itself is released in
// OnDestroyWindow.
void CDlgReplacePixValue::OnClose()
{
    if (m_copy)
        m_copy->m_images.clear();
}

void CDlgReplacePixValue::OnDestroyWindow()
{
    // The wave is released before the data it was built on. After a hand-over to the canvas m_copy
    // is already empty, so nothing that the canvas received is deleted here.
    m_wave.reset();
    m_copy.reset();  // closed without "New Data to Canvas": the copy goes
    m_curveB.clear();
}

// The common way in for spin boxes, mouse and history. The point is limited to the region, so x
// 200 in a width of 128 becomes 127.
void CDlgReplacePixValue::SetPoint(QPoint p)
{
    if (!Usable())
        return;
    const RmGeometry& g = m_copy->m_geometry;
    m_point = QPoint(std::clamp(p.x(), 0, std::max(0, g.roiWidth - 1)),
                     std::clamp(p.y(), 0, std::max(0, g.roiHeight - 1)));
    ShowPoint();
    RecomputeA();
    // While dragging, only curve A follows the mouse. Curve B keeps its last values until the
    // button is released.
    if (!m_dragging)
        ComputeCurveB();
    DrawPicture();
}

// Signals are blocked because the boxes would otherwise call SetPoint again, first with the new x
// and the old y.
void CDlgReplacePixValue::ShowPoint()
{
    const QSignalBlocker bx(m_x), by(m_y);
    m_x->setValue(m_point.x());
    m_y->setValue(m_point.y());
}

void CDlgReplacePixValue::RecomputeA()
{
    if (!m_wave)
        return;
    m_wave->SetPoint(m_point);
    m_wave->Compute(m_display);
}

// Reads the working copy and not the source, so neighbours that were replaced earlier count with
// their new values.
void CDlgReplacePixValue::ComputeCurveB()
{
    if (Usable())
        m_curveB =
            derive::ComputeReplacementCurve(*m_copy, m_point.x(), m_point.y(), m_useAverage != 0);
}

void CDlgReplacePixValue::OnGainScroll(int position)
{
    if (!Usable())
        return;
    m_waveGain = GetWaveGainForPos(position);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    // The gain affects only the drawing of curve B, which DrawPicture scales itself, so that curve
    // is not computed again.
    m_display.waveGain = m_waveGain;
    RecomputeA();
    DrawPicture();
}

// Renders the whole picture anew from the current state, so callers must have brought the image
// and curves up to date first.
void CDlgReplacePixValue::DrawPicture()
{
    m_picture.fill(Qt::white);
    if (Usable()) {
        QPainter dc(&m_picture);
        if (CRmImg* img = m_copy->GetMainImage())
            img->Draw(dc, m_display, 0);
        // Curve A stays in its 100-pixel box under its caption; curve B,
        // its axis and ticks in the rows from under the caption of B to 50
        // below its axis: a wave at a high gain is cut at its panel's edge
        // instead of running over the image, the captions and the other
        // curve.
        if (m_wave)
            DrawWaveInBox(dc, *m_wave, WaveBoxPanel(m_wave->GetPosition(), CRmWave::DrawnBoxWidth(m_display)), 10,
                          10, m_display, true, false, 0);
        dc.setPen(Qt::black);
        dc.drawText(QPoint(10, 400), QString::fromStdString(text::FormatC(
                                         "A: Original-point(%3d,%3d)", m_point.x(), m_point.y())));
        dc.drawText(QPoint(10, 550), m_useAverage ? "B: Average of surrounding pixels"
                                                  : "B: Median of surrounding pixels");
        const RmGeometry& g = m_copy->m_geometry;
        const int axis = m_copy->m_info.unsignedDisplay ? 650 : 600;
        // With the axis at 600 the panel covers rows 551 to 650, with the axis at 650 rows 551 to
        // 700.
        const PanelClip panelB(dc, QRect(QPoint(0, 551), QPoint(m_picture.width() - 1, axis + 50)));
        dc.drawLine(10, axis, 10 + m_graphWidth, axis);
        for (int i = 0; i <= 10; ++i) {
            // Multiplying before dividing keeps the last tick on the end of the axis: for a width
            // of 255 the ticks lie at 0, 25, 51 and so on up to 255, where steps of 255 / 10 would
            // stop at 250.
            const int x = 10 + i * m_graphWidth / 10;
            dc.drawLine(x, axis - 5, x, axis + 5);
        }
        const std::int32_t s = m_copy->m_info.startFrame, e = m_copy->m_info.endFrame;
        const std::int32_t n = e - s + 1;
        // Picture rows count downwards, so without inverse a positive value lies below the axis,
        // and with it above.
        const double G = m_copy->m_info.inverse ? m_waveGain : -m_waveGain;
        // Brings the summed values to the scale of the drawing, with a value scale of 0 taken as
        // 1. With averaging 4 the divisor is 128, so a value of 80 at gain 16 lies 10 pixels from
        // the axis.
        const double div = double(g.averaging) * 32.0 * double(g.valueScale ? g.valueScale : 1);
        QPolygon line;
        // Draws the displayed range of frames only. An empty range gives no points, and a curve
        // shorter than the range ends the line early.
        for (std::int32_t k = s; n > 0 && k <= e && std::size_t(k) < m_curveB.size(); ++k) {
            const std::int64_t gg = k - s;
            // For a width of 200 and 100 frames, frame offset 50 lies at 10 + 100 = 110 and the
            // last, offset 99, at 208. The 64-bit product can't overflow at such sizes.
            const int x = int(10 + (std::int64_t(m_graphWidth) * gg * 100 / n) / 100);
            const double yv = double(axis) - G * m_curveB[std::size_t(k)] / div;
            // A value that is not finite, as from a zero divisor, is put on the axis, since it has
            // no valid row.
            line << QPoint(x, std::isfinite(yv) ? TruncD(yv) : axis);
        }
        dc.drawPolyline(line);
    }
    update();
}

void CDlgReplacePixValue::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    QPainter p(this);
    // The picture starts at the window's origin, so mouse positions can be compared with picture
    // coordinates directly.
    p.drawImage(0, 0, m_picture);
}

void CDlgReplacePixValue::mousePressEvent(QMouseEvent* event)
{
    if (!Usable() || !m_wave)
        return;
    const QPoint p = event->position().toPoint();
    const QRect image(10, 10, CRmData::ZoomedLength(m_copy->m_geometry.roiWidth, m_display.zoom),
                      CRmData::ZoomedLength(m_copy->m_geometry.roiHeight, m_display.zoom));
    // A drag starts only on the marker of the current point and inside the image; a click
    // elsewhere leaves the point alone.
    if (image.contains(p) && m_wave->GetMarkerRect().contains(p))
        m_dragging = true;
}

void CDlgReplacePixValue::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !Usable())
        return;
    const QPoint p = event->position().toPoint();
    // At least 1, as the position is divided by it below.
    const int zoom = std::max(1, m_display.zoom);
    const QRect image(10, 10, m_copy->m_geometry.roiWidth * zoom,
                      m_copy->m_geometry.roiHeight * zoom);
    // Outside the image the point stays where it last was, and the drag goes on when the mouse
    // returns.
    if (!image.contains(p))
        return;
    // Takes off the image's offset and then the zoom: at zoom 3 a mouse x of 40 gives pixel (40 -
    // 10) / 3 = 10.
    SetPoint(QPoint((p.x() - 10) / zoom, (p.y() - 10) / zoom));
}

void CDlgReplacePixValue::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // Makes up for the computation that SetPoint left out during the drag.
    ComputeCurveB();
    DrawPicture();
}

// Writes the curve B that is on display, then redraws the image and curve A from the changed copy.
// Curve B is not computed again, so both curves now stand for the same values.
void CDlgReplacePixValue::OnReplace()
{
    if (!Usable())
        return;
    m_history->addItem(
        QString::fromStdString(derive::ReplaceHistoryLine(m_point.x(), m_point.y())));
    derive::ReplacePixel(*m_copy, m_point.x(), m_point.y(), m_curveB);
    if (CRmImg* img = m_copy->GetMainImage())
        img->SetFrameFromList(m_display, 1);
    RecomputeA();
    DrawPicture();
}

void CDlgReplacePixValue::OnHistorySelected()
{
    const auto items = m_history->selectedItems();
    // The selection also becomes empty when it is cleared, and then the current point is kept.
    if (!Usable() || items.isEmpty())
        return;
    if (const auto p = derive::ParseReplaceHistoryLine(items.front()->text().toStdString()))
        SetPoint(QPoint(p->first, p->second));
}

// Acts on the point named in the selected line, which need not be the point on display. The pixel
// gets the source's values back, not those of an earlier replacement, so the source must still
// exist.
void CDlgReplacePixValue::OnUndo()
{
    const auto items = m_history->selectedItems();
    CRmData* source = GetData();
    if (!Usable() || items.isEmpty() || !source)
        return;
    QListWidgetItem* item = items.front();
    const auto p = derive::ParseReplaceHistoryLine(item->text().toStdString());
    if (!p)
        return;
    const std::string question =
        text::FormatC("Point(%d,%d) back to the original data. Are you OK?", p->first, p->second);
    if (msg::Show(question, msg::Buttons::OkCancel) != msg::Answer::Ok)
        return;
    derive::RestorePixel(*m_copy, *source, p->first, p->second);
    if (CRmImg* img = m_copy->GetMainImage())
        img->SetFrameFromList(m_display, 1);
    RecomputeA();
    // takeItem removes the row and passes ownership to the caller, hence the delete.
    delete m_history->takeItem(m_history->row(item));
    DrawPicture();
}

QStringList CDlgReplacePixValue::HistoryLines() const
{
    QStringList out;
    for (int i = 0; i < m_history->count(); ++i) out << m_history->item(i)->text();
    return out;
}

// The user's export rule goes into the proposed file name along with the copy's name and path.
// Cancelling the file dialog writes nothing.
void CDlgReplacePixValue::OnHistorySave()
{
    if (!Usable())
        return;
    const CTarqoApp& app = CTarqoApp::Instance();
    const bool current = CTarqoApp::ReadUserExportRule(app.GetCurrentUser()) == 1;
    const auto path = filedialog::AskSaveFileName(
        "csv", derive::ReplaceHistoryFileName(current, m_copy->GetName(), m_copy->GetPath()),
        filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    std::vector<std::string> lines;
    for (const QString& s : HistoryLines()) lines.push_back(s.toStdString());
    derive::SaveReplaceHistory(*path, lines);
}

void CDlgReplacePixValue::OnNewDataToCanvas()
{
    if (!Usable())
        return;
    // The canvas gets the measurement without the image that was placed for this window.
    m_copy->m_images.clear();
    // Kept as the last step: OnReplacePixDataAdded takes m_copy and destroys the window, so no
    // member should be used after it.
    Doc().Hub().Send(Doc().HubId(), {WM_REPLACE_PIX_DATA_ADDED, 0, 0});
}

namespace derive {

void OnReplacePixDataAdded(CTarqoDoc&, CDlgReplacePixValue& window)
{
    if (!window.IsOpen())
        return;
    // The copy has to be taken before DestroyWindow, because OnDestroyWindow deletes whatever
    // m_copy still holds.
    AddToCanvas(window.TakeWorkingCopy());
    window.DestroyWindow();
}

}  // namespace derive
