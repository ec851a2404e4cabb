/*
 * Runs the window that shows one frame of the ROI as a 3D relief, with the time course of one
 * point in a chart below it. SetUp fills the controls, the grey image and the wave from the
 * current data; afterwards BuildSurface makes the relief and DrawWaveChart the chart. The relief
 * reads the data's own settings, while the chart reads m_block, a private copy, so a gain chosen
 * here stays in this window until it is closed or set up for other data. Rotation and zoom change
 * the view alone. Exports compose the captured relief, the colour bar and the chart into one
 * picture, and a movie moves the data's frame cursor for each picture and puts it back at the end.
 */
#include "analysis/spatial/gui/CDlg3DGL.h"
#include "canvas/ImageFile.h"
#include "analysis/spatial/gui/SpatialDialogParts.h"

#include "analysis/spatial/Surface3D.h"
#include "analysis/spatial/gui/ReliefView.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "data/ColorTable.h"
#include "export/AviWriter.h"
#include "export/gui/CDlgAreaExport.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/WaitCursor.h"
#include "processing/PointPickRules.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

using spatialdialog::Label;

namespace {

CModelessWindow::Options Options3D()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_3D_VIEW_CLOSED;
    o.keyFilter = false;
    return o;
}

}  // namespace

// An up-down control beside its buddy edit: an arrow steps the edit's
// number by one within 0 .. maximum (up counts up), writes it into the edit
// and then reports the change, so that the point follows the number shown.
class WavePointSpin : public QWidget {
public:
    // The spin only borrows `buddy`, which must outlive its use in Step; the two buttons are
    // children of the spin and are deleted with it.
    WavePointSpin(QWidget* parent, int id, QLineEdit* buddy, std::function<void()> changed)
        : QWidget(parent), m_buddy(buddy), m_changed(std::move(changed))
    {
        setObjectName(QString::number(id));
        for (int k = 0; k < 2; ++k) {
            auto* b = new QToolButton(this);
            b->setObjectName(k == 0 ? "up" : "down");
            b->setArrowType(k == 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setAutoRepeat(true);
            // Clicking or holding an arrow leaves the keyboard focus where it was, for example in
            // the edit.
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QToolButton::clicked, this, [this, k] { Step(k == 0 ? 1 : -1); });
            m_buttons[std::size_t(k)] = b;
        }
    }
    // A negative maximum becomes 0. The stored position is not touched here; the next Step brings
    // it into range.
    void SetMaximum(int maximum) { m_max = std::max(maximum, 0); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int h = height() / 2;
        m_buttons[0]->setGeometry(0, 0, width(), h);
        m_buttons[1]->setGeometry(0, h, width(), height() - h);
    }

private:
    void Step(int by)
    {
        // The edit's number when it holds one, else the last one stepped to.
        if (const auto v = text::ParseLongC(m_buddy->text().toStdString()); v && *v >= 0)
            m_position = int(std::min<long>(*v, m_max));
        // With a maximum of 99, an edit showing 250 is first taken as 99: up stays at 99, down
        // gives 98.
        m_position = std::clamp(m_position + by, 0, m_max);
        m_buddy->setText(QString::number(m_position));
        if (m_changed)
            m_changed();
    }

    QLineEdit* m_buddy;
    std::function<void()> m_changed;
    std::array<QToolButton*, 2> m_buttons{};
    int m_max = 0;
    // Last number stepped to, used as the starting point when the edit holds no number or a
    // negative one.
    int m_position = 0;
};

QImage ReliefColorBar()
{
    QImage img = imagefile::NewImage(12, 256, QImage::Format_RGB888);
    img.fill(Qt::white);
    const ColorTable& t = TheApp().GetColorTable();
    // The table runs upwards: row 0 shows entry 255 and row 255 shows entry 0. Columns 0 and 1
    // stay white, so that the middle mark can stick out of the frame on the left.
    for (int j = 0; j < 256; ++j)
        for (int x = 2; x < 12; ++x)
            img.setPixelColor(x, j, QColor(t.Red(255 - j), t.Entry(255 - j)[1], t.Entry(255 - j)[0]));
    QPainter p(&img);
    p.setPen(Qt::black);
    // A one-pixel pen covers one pixel more than the rectangle's size, so this frame reaches
    // column 11 and row 255, the image's last ones.
    p.drawRect(QRect(2, 0, 9, 255));
    p.drawLine(0, 128, 11, 128);
    return img;
}

// Translates a Qt slider action into the scroll code that StepGainScroll takes, so the gain rules
// decide the new position instead of Qt's own stepping. Actions not listed, such as a jump to
// either end, are passed on as Other.
int StepGainAction(int position, int sliderAction, int thumb)
{
    using processing::ScrollCode;
    ScrollCode c = ScrollCode::Other;
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub: c = ScrollCode::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: c = ScrollCode::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: c = ScrollCode::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: c = ScrollCode::PageDown; break;
    case QAbstractSlider::SliderMove: c = ScrollCode::ThumbTrack; break;
    default: break;
    }
    return processing::StepGainScroll(position, c, thumb);
}

// Places the controls in a column right of the drawing area, which takes x = 10 to 490, and
// connects them. No data is read here and m_view is not made yet, so handlers that can run without
// it have to test it.
CDlg3DGL::CDlg3DGL(CTarqoDoc& doc, QWidget* parent) : CModelessWindow(doc, parent, Options3D())
{
    setWindowTitle("3D Show");
    m_colorBarImage = ReliefColorBar();
    const int X = 500;
    Label(this, "Y-axis rot", QRect(X, 10, 70, 20));
    connect(dialogs::MakeButton(this, 1024, "<", QRect(X + 70, 10, 24, 22)), &QPushButton::clicked,
            this, [this] { OnRotate(1, 0); });
    connect(dialogs::MakeButton(this, 10240, ">", QRect(X + 96, 10, 24, 22)),
            &QPushButton::clicked, this, [this] { OnRotate(-1, 0); });
    m_rotYText = Label(this, "", QRect(X + 126, 10, 50, 20));
    Label(this, "X-axis rot", QRect(X, 36, 70, 20));
    connect(dialogs::MakeButton(this, 1025, "^", QRect(X + 70, 36, 24, 22)), &QPushButton::clicked,
            this, [this] { OnRotate(0, 1); });
    connect(dialogs::MakeButton(this, 10250, "v", QRect(X + 96, 36, 24, 22)),
            &QPushButton::clicked, this, [this] { OnRotate(0, -1); });
    m_rotXText = Label(this, "", QRect(X + 126, 36, 50, 20));
    Label(this, "zoom", QRect(X, 62, 70, 20));
    connect(dialogs::MakeButton(this, 1029, "near", QRect(X + 70, 62, 40, 22)),
            &QPushButton::clicked, this, [this] { OnZoom(1); });
    connect(dialogs::MakeButton(this, 10290, "far", QRect(X + 112, 62, 40, 22)),
            &QPushButton::clicked, this, [this] { OnZoom(-1); });
    m_distanceText = Label(this, "", QRect(X + 156, 62, 40, 20));
    m_barCheck = new QCheckBox("display\ncolor bar", this);
    m_barCheck->setObjectName("1659");
    m_barCheck->setGeometry(X, 90, 120, 36);
    // The bar is painted over the view, so a repaint is enough; the cursor box below is part of
    // the geometry and needs BuildSurface.
    connect(m_barCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_colorBar = on;
        if (m_view)
            m_view->update();
    });
    m_cursorCheck = new QCheckBox("Cursor ON", this);
    m_cursorCheck->setObjectName("1494");
    m_cursorCheck->setGeometry(X, 130, 120, 22);
    connect(m_cursorCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_cursor = on;
        BuildSurface();
    });
    Label(this, "X", QRect(X, 160, 14, 20));
    m_x = new QLineEdit(this);
    m_x->setObjectName("1169");
    m_x->setGeometry(X + 16, 158, 38, 22);
    m_xSpin = new WavePointSpin(this, 1512, m_x, [this] { OnSetWavePoint(); });
    m_xSpin->setGeometry(X + 54, 158, 14, 22);
    Label(this, "Y", QRect(X + 72, 160, 14, 20));
    m_y = new QLineEdit(this);
    m_y->setObjectName("1005");
    m_y->setGeometry(X + 88, 158, 38, 22);
    m_ySpin = new WavePointSpin(this, 1513, m_y, [this] { OnSetWavePoint(); });
    m_ySpin->setGeometry(X + 126, 158, 14, 22);
    connect(dialogs::MakeButton(this, 1232, "Set", QRect(X + 144, 158, 50, 24)),
            &QPushButton::clicked, this, &CDlg3DGL::OnSetWavePoint);
    Label(this, "Gain", QRect(X, 190, 40, 20));
    m_gain = new QScrollBar(Qt::Vertical, this);
    m_gain->setObjectName("1218");
    m_gain->setGeometry(X + 4, 212, 18, 160);
    m_gain->setRange(0, 46);
    m_gain->setPageStep(10);
    // actionTriggered comes from slider actions and not from setValue, so SetUp can place the
    // slider without running OnGainAction.
    connect(m_gain, &QAbstractSlider::actionTriggered, this, &CDlg3DGL::OnGainAction);
    m_gainText = Label(this, "", QRect(X + 28, 280, 40, 20));
    m_gainText->setObjectName("1252");
    connect(dialogs::MakeButton(this, 1055, "Control Update", QRect(X, 380, 120, 26)),
            &QPushButton::clicked, this, &CDlg3DGL::OnControlUpdate);
    m_startText = Label(this, "", QRect(X, 412, 60, 20));
    m_startText->setObjectName("1105");
    m_endText = Label(this, "", QRect(X + 70, 412, 60, 20));
    m_endText->setObjectName("1106");
    Label(this, "Display Speed", QRect(X, 440, 100, 20));
    m_speed = new QComboBox(this);
    m_speed->setObjectName("1452");
    m_speed->setEditable(true);
    m_speed->addItems({"1", "10", "100"});
    m_speed->setGeometry(X + 100, 438, 70, 24);
    m_speed->setCurrentText("10");
    m_chartCheck = new QCheckBox("include wave chart", this);
    m_chartCheck->setObjectName("1577");
    m_chartCheck->setGeometry(X, 468, 160, 22);
    m_chartCheck->setChecked(true);
    connect(dialogs::MakeButton(this, 1054, "AVI export", QRect(X, 496, 90, 26)),
            &QPushButton::clicked, this, &CDlg3DGL::OnAviExport);
    connect(dialogs::MakeButton(this, 1056, "BMP export", QRect(X + 96, 496, 90, 26)),
            &QPushButton::clicked, this, &CDlg3DGL::OnBmpExport);
    connect(dialogs::MakeButton(this, 1419, "Close", QRect(X + 96, 660, 90, 26)),
            &QPushButton::clicked, this, &CModelessWindow::OnCloseButton);
    setFixedSize(X + 200, 700);
}

CDlg3DGL::~CDlg3DGL() = default;

// Gives (-1, -1) when no wave exists, as after Release or when there is no data.
QPoint CDlg3DGL::WavePoint() const
{
    return m_wave ? m_wave->GetPoint() : QPoint(-1, -1);
}

void CDlg3DGL::OnInitDialog()
{
    // The drawing area is made with the first opening: an OpenGL widget
    // turns its whole window into an OpenGL surface.
    if (!m_view) {
        m_view = new ReliefView(this, QSize(480, 480));
        m_view->setObjectName("1657");
        m_view->move(10, 10);
        // Reads m_colorBar at each painting, so the check box takes effect without a new surface.
        // The 256-pixel bar at y = 112 is centred in the 480-pixel view.
        m_view->overlay = [this](QPainter& p) {
            if (m_colorBar)
                p.drawImage(460, 112, m_colorBarImage);
        };
        m_view->show();
    }
    m_setUpFor = nullptr;
    SetUp();
}

// Rebuilds everything that depends on the data. Release comes first, so without data the window
// holds no wave, chart or grey image of an earlier set. Angles, distance and the check box states
// are kept in members and shown again.
void CDlg3DGL::SetUp()
{
    Release();
    CRmData* d = GetData();
    if (!d) {
        setWindowTitle("3D Show");
        update();
        return;
    }
    setWindowTitle(QString::fromStdString("3D Show( " + d->m_info.displayName + " )"));
    m_setUpFor = d;
    const RmGeometry& g = d->m_geometry;
    m_w = g.roiWidth;
    m_h = g.roiHeight;
    // Points count from 0, so the largest valid one is the size less 1.
    m_xSpin->SetMaximum(m_w - 1);
    m_ySpin->SetMaximum(m_h - 1);
    ShowAngles();
    {
        // Without the blockers a changed cursor box would run BuildSurface at once, while m_grey
        // is still empty and m_wave is not made.
        const QSignalBlocker b1(m_barCheck), b2(m_cursorCheck);
        m_barCheck->setChecked(m_colorBar);
        m_cursorCheck->setChecked(m_cursor);
    }
    m_speed->setCurrentText(QString::number(m_displaySpeed));
    m_chartCheck->setChecked(m_chartDefault);
    m_startText->setText(QString::number(d->m_info.startFrame));
    m_endText->setText(QString::number(d->m_info.endFrame));
    MakeSurfaceGrey(d->m_background, g, d->m_info, m_grey);
    m_chart = imagefile::NewImage(480, 200, QImage::Format_RGB888);
    // From here on the chart uses this copy; OnGainAction changes it without touching the data's
    // own settings.
    m_block = d->m_info;
    m_block.pointerLine = 0;
    // The middle of the ROI serves when the data has no first wave to take the point from: 100 x
    // 80 gives (50, 40).
    QPoint pt(m_w / 2, m_h / 2);
    if (!d->m_waves.empty() && d->m_waves.front())
        pt = d->m_waves.front()->GetPoint();
    m_x->setText(QString::number(pt.x()));
    m_y->setText(QString::number(pt.y()));
    m_gainPos = GetPosForWaveGain(d->m_info.waveGain);
    m_gain->setValue(m_gainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", int(d->m_info.waveGain))));
    m_wave = std::make_unique<CRmWave>(d->m_frames, d->m_background, pt, d->GetFrameCount(),
                                       WAVE_COLORS[2], false, g);
    // Bound to the member and not to a local, because the wave keeps reading this block after the
    // call; DrawChartInto restores the same binding.
    m_wave->BindInfo(m_block);
    m_wave->SetPosition(QPoint(50, 50), false);
    m_wave->Compute(m_block);
    DrawWaveChart(true);
    BuildSurface();
}

// Drops what SetUp made. m_wave being null is what makes the chart and point functions return
// early until the next SetUp.
void CDlg3DGL::Release()
{
    m_grey.clear();
    m_levels.clear();
    m_chart = QImage();
    m_wave.reset();
}

void CDlg3DGL::ShowAngles()
{
    m_rotYText->setText(QString::number(m_rotY));
    m_rotXText->setText(QString::number(m_rotX));
    // m_distance is negative, so the sign is turned for display: -5 is shown as 5.0.
    m_distanceText->setText(QString::fromStdString(text::FormatC("%.1f", double(-m_distance))));
    // Passes on the camera values alone; the surface arrays stay as they are, which keeps turning
    // and zooming free of a rebuild.
    if (m_view)
        m_view->SetView(m_distance, m_rotX, m_rotY);
}

// Follows a change in the main view. For the data already set up, the relief is rebuilt and the
// chart takes over just the frame cursor, keeping the gain and point chosen here. Other data
// replaces the current set and starts again with SetUp; a null pointer leads to a repaint only.
void CDlg3DGL::RefreshFromView(CRmData* data)
{
    if (!IsOpen())
        return;
    if (data && data == m_setUpFor && data == GetData()) {
        BuildSurface();
        m_block.frameCursors[0] = data->m_info.frameCursors[0];
        // The trace itself depends on the frames and not on the cursor, so it is drawn again
        // without Compute.
        DrawWaveChart(false);
    } else if (data) {
        SetData(data);
        SetUp();
    }
    update();
}

// Turns the frame at the data's cursor into levels, the levels into coloured strips, and hands
// these to the view with the cursor's line segments. m_grey must already match m_w x m_h, so
// MakeSurfaceGrey has to run before it.
void CDlg3DGL::BuildSurface()
{
    CRmData* d = GetData();
    if (!d || !m_view)
        return;
    ComputeSurfaceLevels(d->m_frames, d->m_geometry, d->m_info, d->m_info.frameCursors[0], m_levels);
    SurfaceArrays a;
    BuildSurfaceArrays(m_levels, m_grey, m_w, m_h, d->m_info, TheApp().GetColorTable(), a);
    // Six floats for each segment: the x, y and z of its two ends.
    std::vector<float> lines;
    if (m_cursor && m_wave) {
        const QPoint c = m_wave->GetPoint();
        const int r = d->m_info.spatialRadius;
        // Pixels become view units around the ROI's middle, 100 pixels to a unit, with y turned to
        // point up: in a 100 x 80 ROI pixel (0, 0) lands at (-0.5, 0.4).
        auto X = [&](double x) { return float((x - m_w / 2) / 100.0); };
        auto Y = [&](double y) { return float((m_h / 2 - y) / 100.0); };
        auto seg = [&](double x0, double y0, float z0, double x1, double y1, float z1) {
            lines.insert(lines.end(), {X(x0), Y(y0), z0, X(x1), Y(y1), z1});
        };
        // With no radius, or with softCubic set, the cursor is one upright line through the point
        // from z = -1 to 1.
        if (r == 0 || d->m_info.softCubic) {
            seg(c.x(), c.y(), -1, c.x(), c.y(), 1);
        } else if (d->m_info.circle) {
            std::vector<std::pair<double, double>> ring;
            // Twenty corners, 18 degrees apart, approximate the circle. They are joined at three
            // heights, and the uprights at corners 0, 5, 10 and 15 stand at 0, 90, 180 and 270
            // degrees: 64 segments in all.
            for (int j = 0; j < 20; ++j) {
                const double t = j / 20.0 * 2.0 * std::numbers::pi;
                ring.emplace_back(c.x() + r * std::cos(t), c.y() - r * std::sin(t));
            }
            for (float z : {1.0f, -1.0f, 0.0f})
                for (int j = 0; j < 20; ++j) {
                    const auto& a0 = ring[std::size_t(j)];
                    // The remainder joins corner 19 to corner 0 and closes the ring.
                    const auto& a1 = ring[std::size_t((j + 1) % 20)];
                    seg(a0.first, a0.second, z, a1.first, a1.second, z);
                }
            for (int j : {0, 5, 10, 15})
                seg(ring[std::size_t(j)].first, ring[std::size_t(j)].second, -1,
                    ring[std::size_t(j)].first, ring[std::size_t(j)].second, 1);
        } else {
            // Corners in order around the square, so that k and (k + 1) % 4 share an edge: r = 3
            // gives sides of 6 pixels.
            const double xs[4] = {double(c.x() - r), double(c.x() + r), double(c.x() + r), double(c.x() - r)};
            const double ys[4] = {double(c.y() - r), double(c.y() - r), double(c.y() + r), double(c.y() + r)};
            for (int k = 0; k < 4; ++k) {
                seg(xs[k], ys[k], -1, xs[k], ys[k], 1);
                for (float z : {-1.0f, 1.0f, 0.0f})
                    seg(xs[k], ys[k], z, xs[(k + 1) % 4], ys[(k + 1) % 4], z);
            }
        }
    }
    // With the cursor off the list of lines is empty, but it is still passed on with the new
    // surface.
    m_view->SetSurface(std::move(a), std::move(lines));
}

// Draws the wave into any picture, with its box at `box` and the cursor at `frame`. The window's
// chart and the exported picture share the one m_wave, so its position is saved here and put back
// at the end.
void CDlg3DGL::DrawChartInto(QPainter& p, QPoint box, int frame, bool spaced)
{
    if (!m_wave)
        return;
    const QPoint old = m_wave->GetPosition();
    m_wave->SetPosition(box, false);
    // A copy, so that a movie can draw any frame while the window's own chart keeps its cursor.
    RmInfoBlock block = m_block;
    block.frameCursors[0] = frame;
    // The wave stays in its box at any gain, clear of the point's label.
    DrawWaveInBox(p, *m_wave, WaveBoxPanel(box, CRmWave::DrawnBoxWidth(block)), -1000, -1000, block, true,
                  block.fmax != 0, WAVE_DRAW_SELECTED);
    // Drawing leaves the wave bound to the copy, which ends with this call:
    // the wave goes back to the window's own block before anything else
    // (moving it back included) reads its box width.
    m_wave->BindInfo(m_block);
    m_wave->SetPosition(old, false);
    const QPoint pt = m_wave->GetPoint();
    p.setPen(Qt::black);
    p.drawText(QPoint(50, box.y() + 100 + 12),
               QString::fromStdString(text::FormatC(spaced ? "pt=(%d, %d)" : "pt=(%d,%d)", pt.x(), pt.y())));
}

// Redraws the chart image kept in m_chart; paintEvent just copies it. `compute` must be true after
// a change of point, gain or other settings in m_block, and can be false when only the cursor
// moved.
void CDlg3DGL::DrawWaveChart(bool compute)
{
    if (m_chart.isNull() || !m_wave)
        return;
    m_chart.fill(Qt::white);
    if (compute)
        m_wave->Compute(m_block);
    QPainter p(&m_chart);
    DrawChartInto(p, QPoint(50, 50), m_block.frameCursors[0], true);
    update();
}

void CDlg3DGL::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    QPainter p(this);
    // Directly below the drawing area, which starts at y = 10 and is 480 high.
    if (!m_chart.isNull())
        p.drawImage(10, 490, m_chart);
}

// Each argument is a signed number of steps, and 0 leaves that axis alone. The step functions give
// the new angle from the old one, so nothing else here limits it.
void CDlg3DGL::OnRotate(int stepY, int stepX)
{
    if (stepY)
        m_rotY = std::int16_t(StepSurfaceRotationY(m_rotY, stepY));
    if (stepX)
        m_rotX = std::int16_t(StepSurfaceRotationX(m_rotX, stepX));
    ShowAngles();
}

// A positive step raises the negative distance towards 0 and so brings the eye closer.
void CDlg3DGL::OnZoom(int step)
{
    m_distance = StepSurfaceDistance(m_distance, step);
    ShowAngles();
}

void CDlg3DGL::OnSetWavePoint()
{
    if (!m_wave)
        return;
    // The fields are read as unsigned numbers: a text that is none (a sign,
    // letters) reads 0, as the suite's other unsigned edits do; the point is
    // then held inside the image.
    const auto unsignedOf = [](const QLineEdit* edit) {
        const auto v = text::ParseLongC(edit->text().toStdString());
        return v && *v > 0 ? *v : 0L;
    };
    // In a ROI 100 wide, 250 becomes 99 and -3 becomes 0. The edits keep the typed text; the label
    // under the chart shows the point in use.
    const QPoint p(int(std::min<long>(unsignedOf(m_x), m_w - 1)), int(std::min<long>(unsignedOf(m_y), m_h - 1)));
    m_wave->SetPoint(p);
    DrawWaveChart(true);
    // The surface is rebuilt too, because the cursor lines stand at the wave's point.
    BuildSurface();
}

void CDlg3DGL::OnGainAction(int action)
{
    if (!GetData())
        return;
    // While this signal runs, value() is still the old position and sliderPosition() already the
    // new one, so the step starts from the former and a drag uses the latter.
    m_gainPos = StepGainAction(m_gain->value(), action, m_gain->sliderPosition());
    // Replaces the position Qt had stepped to; Qt then takes this one over as the slider's value.
    m_gain->setSliderPosition(m_gainPos);
    // The gain goes into m_block alone: the chart is computed again, while the data and the relief
    // stay as they are.
    m_block.waveGain = GetWaveGainForPos(m_gainPos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", int(m_block.waveGain))));
    DrawWaveChart(true);
}

// Takes over the settings changed in the data since SetUp. The gain chosen in this window is
// carried across the copy, and the wave and its point remain.
void CDlg3DGL::OnControlUpdate()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const std::int32_t gain = m_block.waveGain;
    m_block = d->m_info;
    m_block.waveGain = gain;
    m_block.pointerLine = 0;
    // A speed typed but not yet used for an export is replaced by the stored one.
    m_speed->setCurrentText(QString::number(m_displaySpeed));
    m_chartCheck->setChecked(m_chartDefault);
    m_startText->setText(QString::number(d->m_info.startFrame));
    m_endText->setText(QString::number(d->m_info.endFrame));
    // Has to come before BuildSurface, which lays the relief over this image.
    MakeSurfaceGrey(d->m_background, d->m_geometry, d->m_info, m_grey);
    BuildSurface();
    DrawWaveChart(true);
}

// Builds the exported picture: the relief in the upper 480 rows and, when asked for, the chart in
// 200 more. The relief is whatever the view holds now, so a caller wanting another frame must run
// BuildSurface first; `frame` sets the chart's cursor only.
QImage CDlg3DGL::ComposePicture(bool chart, int frame)
{
    QImage pic = imagefile::NewImage(480, chart ? 680 : 480, QImage::Format_RGB888);
    pic.fill(Qt::white);
    QPainter p(&pic);
    if (m_view)
        p.drawImage(QRect(0, 0, 480, 480), m_view->Capture());
    if (m_colorBar)
        p.drawImage(460, 112, m_colorBarImage);
    // 530 is 480 plus the 50 pixels that the box keeps from the top of the window's chart.
    if (chart && m_wave)
        DrawChartInto(p, QPoint(50, 530), frame, false);
    return pic;
}

// Writes one picture for each movie step from the start to the end frame. Returns false when there
// is no data, when the compressor choice is cancelled (without a message) or when writing fails,
// which is reported.
bool CDlg3DGL::WriteAvi(const std::string& path, bool chart, int rate)
{
    CRmData* d = GetData();
    if (!d)
        return false;
    exporting::AviCompression choice;
    if (!ChooseAviCompressor(this, choice))
        return false;
    const int start = d->m_info.startFrame, end = d->m_info.endFrame;
    // At least 1, since a step of 0 would never reach the end. Start 0, end 100 and step 30 give
    // frames 0, 30, 60 and 90.
    const int step = std::max<int>(d->m_info.movieStep, 1);
    const int saved = d->m_info.frameCursors[0];
    // Must equal the height that ComposePicture uses for the same `chart`.
    const int hp = chart ? 680 : 480;
    exporting::AviWriter avi;
    bool ok = avi.Open(path, 480, hp, 24, std::max(rate, 1), choice);
    {
        dialogs::WaitCursor wait;
        for (int f = start; ok && f <= end; f += step) {
            // BuildSurface reads the frame from the data's cursor, so the cursor is moved for each
            // picture and restored after the loop.
            d->m_info.frameCursors[0] = f;
            BuildSurface();
            const DibBuffer dib = DibBuffer::FromQImage(ComposePicture(chart, f));
            ok = avi.WriteFrame(dib.Data());
        }
        // Close can fail as well, so its result counts; after an earlier failure it is not called
        // here.
        if (ok)
            ok = avi.Close();
    }
    if (!ok) {
        static const char* const texts[] = {
            "", "Error[DLG 0500]: AVI Error! AVI File open error!",
            "Error[DLG 0501]: AVI Error! AVI File create stream error!",
            "Error[DLG 0502]: AVI Error! AVI make compress stream error!",
            "Error[DLG 0503]: AVI Error! AVI Stream set format error!",
            "Error[DLG 0504]: AVI Error! AVI Stream write error!"};
        // The failure code picks the text, and codes above 5 share the last one.
        msg::Report(texts[int(avi.Failed()) <= 5 ? int(avi.Failed()) : 5]);
    }
    // Reached after success and failure alike; the relief is then rebuilt for the frame shown
    // before the export.
    d->m_info.frameCursors[0] = saved;
    BuildSurface();
    update();
    return ok;
}

void CDlg3DGL::OnAviExport()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto path = filedialog::AskSaveFileName(
        "avi", view::PathWithoutExtension(d->GetPath()) + "-3D.avi", filedialog::SingleExtensionFilter("avi"));
    if (!path)
        return;
    // The speed is the movie's frame rate as typed, however high (a fast
    // camera's own rate); below 1 or not a number it counts as 1.
    const auto speed = text::ParseLongC(m_speed->currentText().toStdString());
    const int rate = speed && *speed >= 1
                         ? int(std::min<long>(*speed, std::numeric_limits<int>::max()))
                         : 1;
    // Kept even if the export fails or is cancelled later, so that SetUp and OnControlUpdate show
    // this speed again.
    m_displaySpeed = rate;
    if (WriteAvi(*path, m_chartCheck->isChecked(), rate))
        Doc().ShowStatusText("file saved : " + *path);
}

void CDlg3DGL::OnBmpExport()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const bool chart = m_chartCheck->isChecked();
    // The picture's format follows the extension typed.
    const auto path = filedialog::AskSaveFileName(
        "bmp", view::PathWithoutExtension(d->GetPath()) + "-3D.bmp", filedialog::SingleExtensionFilter("bmp"));
    if (!path)
        return;
    // Save returns an empty result on success, so anything else is reported as a failure.
    if (!imagefile::Save(ComposePicture(chart, d->m_info.frameCursors[0]), *path).empty()) {
        msg::Report("File can not save! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

// Frees the data-dependent parts but keeps the view, the angles and the check box states; the next
// opening runs SetUp and shows them again.
void CDlg3DGL::OnClose()
{
    Release();
    m_setUpFor = nullptr;
}
