/*
 * Samples one stripe over a range of frames and shows the result as a relief, a flat map or a
 * stack of waves. Sample fills m_path and m_samples, BuildMesh turns them into the surface of the
 * OpenGL view, and DrawWavesBitmap paints the waves; Refresh runs the three in that order. Axes,
 * marker lines, frame line and picks need the map face on, where ComputeFaceOn projects it to
 * pixels for both painting and mouse. SetSource must be called before Create. Marker and frame
 * changes go out through callbacks and to the profile window owned here.
 */
#include "analysis/spatial/gui/CDlgStripeMapGL.h"

#include "canvas/ImageFile.h"
#include "analysis/spatial/Surface3D.h"
#include "analysis/spatial/gui/CDlg3DGL.h"
#include "analysis/spatial/gui/CDlgStripeWave.h"
#include "analysis/spatial/gui/ReliefView.h"
#include "analysis/spatial/gui/SpatialDialogParts.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/gui/ScrollBarActions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

using spatialdialog::Label;

namespace {

CModelessWindow::Options MapOptions()
{
    CModelessWindow::Options o;
    o.keyFilter = false;
    return o;
}

// Wave colours as 0x00BBGGRR.
constexpr std::uint32_t kRed = 0x0000FF;
// The same three colours as kMarkerColour in the other byte order: 0x32C8FF is red 255, green 200,
// blue 50. Change both together, or a marker's wave and its line differ in colour.
constexpr std::array<std::uint32_t, 3> kMarkerWave = {0xFF00FF, 0x00FF00, 0x32C8FF};
const std::array<QColor, 3> kMarkerColour = {QColor(255, 0, 255), QColor(0, 255, 0),
                                             QColor(255, 200, 50)};

}  // namespace

// Makes the controls and the closed profile window. m_view stays null until the first opening,
// which is why the methods that use it test it.
CDlgStripeMapGL::CDlgStripeMapGL(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, MapOptions())
{
    setWindowFlag(Qt::Window);
    m_colorBarImage = ReliefColorBar();
    // The profile is a child of the map's parent, so it is a window beside the map, while the
    // unique_ptr keeps it owned by the map.
    m_profile = std::make_unique<CDlgStripeWave>(doc, parent, this);
    AddPanel(*m_profile);
    m_profile->onClosed = [this] {
        const QSignalBlocker b(m_profileCheck);
        m_profileCheck->setChecked(m_profileCheck->isChecked());
    };

    const int X = 500;
    m_display = new QButtonGroup(this);
    const char* names[3] = {"Wave Display", "3D Display", "2D Display"};
    const int ids[3] = {1158, 1159, 1160};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(names[i], this);
        r->setObjectName(QString::number(ids[i]));
        r->setGeometry(X, 10 + 22 * i, 130, 20);
        m_display->addButton(r, i);
    }
    // The button ids 0, 1 and 2 are the modes SetDisplay takes. Only a click emits idClicked, so
    // UpdateControls can check a button without rebuilding anything.
    connect(m_display, &QButtonGroup::idClicked, this, &CDlgStripeMapGL::SetDisplay);
    m_barCheck = new QCheckBox("display color bar", this);
    m_barCheck->setObjectName("1048");
    m_barCheck->setGeometry(X, 80, 150, 20);
    // Unlike a button click, toggled is also emitted when code changes the box, so UpdateControls
    // blocks it.
    connect(m_barCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_colorBar = on;
        RepaintArea();
    });
    m_lineCheck = new QCheckBox("Frame(Time) line", this);
    m_lineCheck->setObjectName("1084");
    m_lineCheck->setGeometry(X, 102, 150, 20);
    connect(m_lineCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_frameLine = on;
        RepaintArea();
    });
    Label(this, "Image Point", QRect(X, 126, 90, 18));
    const int mid[3] = {1442, 1443, 1444};
    for (int m = 0; m < 3; ++m) {
        auto* c = new QCheckBox(QString::number(m + 1), this);
        c->setObjectName(QString::number(mid[m]));
        c->setGeometry(X + 40 * m, 146, 38, 20);
        connect(c, &QCheckBox::toggled, this, [this, m](bool on) { SetMarker(m, on); });
        m_markerChecks[std::size_t(m)] = c;
    }
    m_profileCheck = new QCheckBox("display wave chart at a frame.", this);
    m_profileCheck->setObjectName("1577");
    m_profileCheck->setGeometry(X, 170, 200, 20);
    connect(m_profileCheck, &QCheckBox::toggled, this, &CDlgStripeMapGL::ShowProfile);
    Label(this, "Start", QRect(X, 196, 40, 18));
    m_startEdit = new QLineEdit(this);
    m_startEdit->setObjectName("1104");
    m_startEdit->setGeometry(X + 150, 194, 45, 22);
    m_startBar = new QScrollBar(Qt::Horizontal, this);
    m_startBar->setObjectName("1176");
    m_startBar->setGeometry(X + 40, 196, 105, 18);
    // Qt emits actionTriggered for scroll actions and not for setValue, so ShowRange can move the
    // bars without starting another step.
    connect(m_startBar, &QAbstractSlider::actionTriggered, this,
            [this](int a) { OnFrameAction(true, a); });
    Label(this, "End", QRect(X, 222, 40, 18));
    m_endEdit = new QLineEdit(this);
    m_endEdit->setObjectName("1105");
    m_endEdit->setGeometry(X + 150, 220, 45, 22);
    m_endBar = new QScrollBar(Qt::Horizontal, this);
    m_endBar->setObjectName("1177");
    m_endBar->setGeometry(X + 40, 222, 105, 18);
    connect(m_endBar, &QAbstractSlider::actionTriggered, this,
            [this](int a) { OnFrameAction(false, a); });
    for (auto* bar : {m_startBar, m_endBar}) bar->setPageStep(10);
    m_rangeText = Label(this, "", QRect(X, 246, 95, 18), "1162");
    m_refreshText = Label(this, "", QRect(X + 100, 246, 95, 18), "1163");
    Label(this, "Y-axis rot", QRect(X, 272, 70, 20));
    connect(dialogs::MakeButton(this, 1024, "<", QRect(X + 70, 272, 24, 22)),
            &QPushButton::clicked, this, [this] { OnRotate(1, 0); });
    connect(dialogs::MakeButton(this, 10240, ">", QRect(X + 96, 272, 24, 22)),
            &QPushButton::clicked, this, [this] { OnRotate(-1, 0); });
    m_rotYText = Label(this, "", QRect(X + 126, 272, 50, 20), "1028");
    Label(this, "X-axis rot", QRect(X, 298, 70, 20));
    connect(dialogs::MakeButton(this, 1025, "^", QRect(X + 70, 298, 24, 22)),
            &QPushButton::clicked, this, [this] { OnRotate(0, 1); });
    connect(dialogs::MakeButton(this, 10250, "v", QRect(X + 96, 298, 24, 22)),
            &QPushButton::clicked, this, [this] { OnRotate(0, -1); });
    m_rotXText = Label(this, "", QRect(X + 126, 298, 50, 20), "1029");
    Label(this, "zoom", QRect(X, 324, 70, 20));
    connect(dialogs::MakeButton(this, 1030, "near", QRect(X + 70, 324, 40, 22)),
            &QPushButton::clicked, this, [this] { OnZoom(1); });
    connect(dialogs::MakeButton(this, 10300, "far", QRect(X + 112, 324, 40, 22)),
            &QPushButton::clicked, this, [this] { OnZoom(-1); });
    m_distanceText = Label(this, "", QRect(X + 156, 324, 40, 20), "1031");
    Label(this, "X /  Y\n(time / px )", QRect(X, 350, 70, 32));
    connect(dialogs::MakeButton(this, 1512, "+", QRect(X + 70, 354, 24, 22)),
            &QPushButton::clicked, this, [this] { OnAspect(1); });
    connect(dialogs::MakeButton(this, 15120, "-", QRect(X + 96, 354, 24, 22)),
            &QPushButton::clicked, this, [this] { OnAspect(-1); });
    m_aspectText = Label(this, "", QRect(X + 126, 354, 50, 20), "1660");
    Label(this, "um/px", QRect(X, 392, 50, 20));
    m_umEdit = new QLineEdit(this);
    m_umEdit->setObjectName("1270");
    m_umEdit->setGeometry(X + 55, 390, 60, 22);
    // textEdited comes from typing only, not from the setText in UpdateControls. Refresh does not
    // rewrite the field, so the text is not reformatted under the cursor; it does drop the two
    // measuring points.
    connect(m_umEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_um = float(text::AtofC(t.toStdString()));
        Refresh();
    });
    Label(this, "Measure( p1 - p2 )", QRect(X, 420, 150, 18));
    m_velocity = Label(this, "", QRect(X, 440, 190, 40), "1271");
    connect(dialogs::MakeButton(this, 1392, "Clear", QRect(X, 484, 60, 24)),
            &QPushButton::clicked, this, &CDlgStripeMapGL::OnClear);
    connect(dialogs::MakeButton(this, 1055, "CSV Export", QRect(X, 520, 90, 26)),
            &QPushButton::clicked, this, &CDlgStripeMapGL::OnCsvExport);
    connect(dialogs::MakeButton(this, 1056, "BMP export", QRect(X + 96, 520, 90, 26)),
            &QPushButton::clicked, this, &CDlgStripeMapGL::OnBmpExport);
    connect(dialogs::MakeButton(this, 1419, "Close", QRect(X + 96, 660, 90, 26)),
            &QPushButton::clicked, this, &CModelessWindow::OnCloseButton);
    // The drawing area of 480 by 680 at (10, 10) has fixed numbers in several methods, so the
    // window cannot be resized.
    setFixedSize(X + 200, 700);
}

CDlgStripeMapGL::~CDlgStripeMapGL()
{
    // Closes the profile while the map still exists; the unique_ptr deletes it afterwards.
    if (m_profile && m_profile->IsOpen())
        m_profile->DestroyWindow();
}

void CDlgStripeMapGL::SetSource(CRmData* data, int stripe)
{
    SetData(data);
    m_stripe = std::clamp(stripe, 0, kStripeCount - 1);
}

// Collects what the setup file keeps. The 2D choice, the markers and the frame range are not part
// of it.
StripeMapViewSettings CDlgStripeMapGL::Settings() const
{
    StripeMapViewSettings s;
    s.waveDisplay = m_waveDisplay;
    s.colorBar = m_colorBar;
    s.frameLine = m_frameLine;
    s.rotX = std::int16_t(m_rotX);
    s.rotY = std::int16_t(m_rotY);
    s.distance = m_distance;
    s.aspect = m_aspect;
    s.umPerPixel = m_um;
    return s;
}

void CDlgStripeMapGL::ApplySettings(const StripeMapViewSettings& s)
{
    m_waveDisplay = s.waveDisplay ? 1 : 0;
    m_colorBar = s.colorBar ? 1 : 0;
    m_frameLine = s.frameLine ? 1 : 0;
    m_rotX = s.rotX;
    m_rotY = s.rotY;
    m_distance = s.distance;
    m_aspect = s.aspect;
    m_um = s.umPerPixel;
    // A closed map only stores the values. An open one needs a new mesh for the aspect, which
    // Refresh builds, and UpdateControls then hands angles and distance to the view.
    if (IsOpen()) {
        Refresh();
        UpdateControls();
    }
}

// Writes the state into the controls and the view. It changes no state itself, so it can be called
// after any setting has changed.
void CDlgStripeMapGL::UpdateControls()
{
    m_umEdit->setText(QString::fromStdString(text::FormatC("%.1f", double(m_um))));
    // Wave display wins over the 2D flag: with m_waveDisplay 0 and m_2d 1 button 2 is checked,
    // with m_waveDisplay 1 always button 0.
    m_display->button(m_waveDisplay ? 0 : (m_2d ? 2 : 1))->setChecked(true);
    {
        const QSignalBlocker b1(m_barCheck), b2(m_lineCheck);
        m_barCheck->setChecked(m_colorBar);
        m_lineCheck->setChecked(m_frameLine);
    }
    m_rotYText->setText(QString::number(m_rotY));
    m_rotXText->setText(QString::number(m_rotX));
    // The distance is shown with its sign turned, so -5 reads "5.0".
    m_distanceText->setText(QString::fromStdString(text::FormatC("%.1f", double(-m_distance))));
    m_aspectText->setText(QString::fromStdString(text::FormatC("%.1f", double(m_aspect))));
    if (m_view) {
        m_view->SetView(m_distance, m_rotX, m_rotY);
        // The view covers the place where paintEvent draws the wave bitmap and must be hidden for
        // the waves to be seen.
        m_view->setVisible(!m_waveDisplay);
    }
}

void CDlgStripeMapGL::OnInitDialog()
{
    // The drawing area is made with the first opening: an OpenGL widget
    // turns its whole window into an OpenGL surface.
    if (!m_view) {
        // Made once and kept for later openings. Its size must match the wave bitmap and the
        // rectangle in RepaintArea.
        m_view = new ReliefView(this, QSize(480, 680));
        m_view->setObjectName("1657");
        m_view->move(10, 10);
        m_view->overlay = [this](QPainter& p) { PaintOverlay(p, true); };
        m_view->onPress = [this](QMouseEvent* e) { AreaPress(e->position().toPoint(), e->button()); };
        m_view->onMove = [this](QMouseEvent* e) { AreaMove(e->position().toPoint()); };
        m_view->onRelease = [this](QMouseEvent*) { AreaRelease(); };
    }
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString(
        text::FormatC("Stripe Map: %d (%s)", m_stripe + 1, d->GetName().c_str())));
    // Markers, drags and picks start afresh with each opening, whereas angles, distance, aspect
    // and um/px keep their values.
    m_markerOn.fill(false);
    m_markerPoint.fill(QPoint(-1, -1));
    m_dragMarker = -1;
    m_frameDrag = false;
    m_frameLine = 1;
    m_p1 = m_p2 = QPoint(-1, -1);
    m_pFlags = 0;
    for (QCheckBox* c : m_markerChecks) {
        // An unblocked change would call SetMarker, which works on the path of the previous
        // opening, before Sample has read the new one.
        const QSignalBlocker b(c);
        c->setChecked(false);
    }
    {
        const QSignalBlocker b(m_profileCheck);
        m_profileCheck->setChecked(false);
    }
    UpdateControls();
    const int F = d->GetFrameCount();
    // Fits the measurement's range to its frames: with 100 frames, a start of 20 and an end of 500
    // become 20 and 99. Limiting the start first keeps the clamp's lower bound from passing its
    // upper one. Without frames both are 0.
    m_start = std::min<int>(d->m_info.startFrame, std::max(F - 1, 0));
    m_end = std::clamp<int>(d->m_info.endFrame, m_start, std::max(F - 1, 0));
    // The range must be set before ShowRange, since a scroll bar cuts a value to the range it has.
    for (auto* bar : {m_startBar, m_endBar}) bar->setRange(0, std::max(F - 1, 0));
    ShowRange();
    // Has to exist before DrawWavesBitmap, which does nothing on a null image.
    m_waveBitmap = imagefile::NewImage(480, 680, QImage::Format_RGB888);
    m_velocity->clear();
    Sample();
    BuildMesh();
    DrawWavesBitmap();
}

// The start and end texts are more than a display: OnFrameAction reads the current frame back from
// them.
void CDlgStripeMapGL::ShowRange()
{
    m_startBar->setValue(m_start);
    m_endBar->setValue(m_end);
    m_startEdit->setText(QString::fromStdString(text::FormatC("%3d", m_start)));
    m_endEdit->setText(QString::fromStdString(text::FormatC("%3d", m_end)));
}

// Reads the path anew from the measurement, so edits made in the stripe editor take effect here,
// and samples it over the chosen frames. The mesh and the waves are out of date until they are
// rebuilt.
void CDlgStripeMapGL::Sample()
{
    CRmData* d = GetData();
    if (!d)
        return;
    dialogs::WaitCursor wait;
    m_path = StripePathOf(*d, m_stripe);
    SampleStripeMap(d->m_frames, d->m_background, d->m_geometry, d->m_info, m_path, m_start, m_end,
                    m_samples);
    // The second number is the start plus the sampled rows: start 10 with 90 rows reads "10 - 100
    // frm".
    m_rangeText->setText(QString::fromStdString(
        text::FormatC("%d - %d frm", m_start, m_start + m_samples.rows)));
    for (int m = 0; m < 3; ++m) {
        // The path may have a new length, so the markers return to their default places, dragged
        // ones too. Those switched on report their new point.
        m_markerPos[std::size_t(m)] = StripeDefaultMarker(m, m_path.length);
        if (m_markerOn[std::size_t(m)])
            MoveMarker(m);
    }
}

// Aspect and 2D flag are built into the mesh, so a change to either needs this call; rotation and
// distance do not.
void CDlgStripeMapGL::BuildMesh()
{
    CRmData* d = GetData();
    if (!d || !m_view)
        return;
    SurfaceArrays a;
    BuildStripeMeshArrays(m_samples, d->m_info, TheApp().GetColorTable(), m_aspect, m_2d != 0, a);
    m_view->SetSurface(std::move(a));
}

void CDlgStripeMapGL::Refresh()
{
    if (!IsOpen())
        return;
    // The picks are pixels of the old map and would measure wrong times and lengths on the new
    // one.
    m_p1 = m_p2 = QPoint(-1, -1);
    m_pFlags = 0;
    Sample();
    BuildMesh();
    DrawWavesBitmap();
    RepaintArea();
    m_refreshText->setText(QString::fromStdString(text::FormatC("%d - %d frm", m_start, m_end)));
    if (m_profile->IsOpen()) {
        // The profile must receive the new path, zoom and markers before it refreshes.
        HandOverProfile();
        m_profile->Refresh();
        dialogs::MoveFrameTo(*m_profile, dialogs::FrameRect(*this).topLeft());
        // The profile is 100 wider than the path but at least 600: a length of 700 gives 800, one
        // of 300 gives 600.
        m_profile->resize(std::max(m_path.length + 100, 600), 300);
        m_profile->show();
    }
}

void CDlgStripeMapGL::Redraw()
{
    RepaintArea();
}

// Updates both the OpenGL view and the window area behind it, as either may be the visible one.
void CDlgStripeMapGL::RepaintArea()
{
    if (m_view)
        m_view->update();
    update(QRect(10, 10, 480, 680));
}

void CDlgStripeMapGL::HandOverProfile()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const int z = std::max<int>(d->m_info.zoom, 1);
    std::array<int, 3> markers{};
    // The profile works in zoomed pixels: at zoom 2 a marker at 30 is handed over as 60, and the
    // path length is scaled likewise. A zoom below 1 counts as 1.
    for (int m = 0; m < 3; ++m) markers[std::size_t(m)] = z * m_markerPos[std::size_t(m)];
    m_profile->HandOver(d, m_path.kind, m_path.points, m_stripe, z * m_path.length, markers);
}

void CDlgStripeMapGL::ShowProfile(bool on)
{
    if (!on) {
        if (m_profile->IsOpen())
            m_profile->DestroyWindow();
        return;
    }
    if (!GetData())
        return;
    // Handed over even when the profile is open already, and before Create, so that it opens with
    // its data in place.
    HandOverProfile();
    if (!m_profile->IsOpen())
        m_profile->Create();
    dialogs::MoveFrameTo(*m_profile, dialogs::FrameRect(*this).topLeft());
    m_profile->resize(std::max(m_path.length + 100, 600), 300);
    m_profile->show();
}

// Turns the marker's place along the path into an image point and passes it on. A marker that is
// off gives (-1, -1), which removes it from the editor's image.
void CDlgStripeMapGL::MoveMarker(int m)
{
    QPoint p(-1, -1);
    if (m_markerOn[std::size_t(m)])
        p = StripeMarkerPoint(m_path, m_markerPos[std::size_t(m)]);
    m_markerPoint[std::size_t(m)] = p;
    if (onPointMoved)
        onPointMoved(m, p);
    if (m_profile->IsOpen()) {
        const CRmData* d = GetData();
        m_profile->SetMarker(m, std::max<int>(d ? d->m_info.zoom : 1, 1) * m_markerPos[std::size_t(m)]);
    }
}

void CDlgStripeMapGL::SetMarker(int m, bool on)
{
    m_markerOn[std::size_t(m)] = on;
    {
        // Called by the check box itself as well as from code; blocking the signal keeps the
        // method from being entered again.
        const QSignalBlocker b(m_markerChecks[std::size_t(m)]);
        m_markerChecks[std::size_t(m)]->setChecked(on);
    }
    MoveMarker(m);
    // A marker adds its own wave to the bitmap, which therefore has to be drawn again. In the
    // other displays the overlay draws the marker with each paint.
    if (m_waveDisplay)
        DrawWavesBitmap();
    RepaintArea();
}

// The position q is a distance along the path in unzoomed image pixels.
void CDlgStripeMapGL::SetMarkerPosition(int m, int q)
{
    m_markerPos[std::size_t(m)] = q;
    MoveMarker(m);
    RepaintArea();
}

// Mode 0 is the waves, 1 the relief, 2 the flat map; other values have no button. Choosing the
// waves also clears the 2D flag.
void CDlgStripeMapGL::SetDisplay(int mode)
{
    m_waveDisplay = mode == 0 ? 1 : 0;
    m_2d = mode == 2 ? 1 : 0;
    if (m_display->checkedId() != mode)
        m_display->button(mode)->setChecked(true);
    if (m_waveDisplay)
        DrawWavesBitmap();
    else
        BuildMesh();
    if (m_view)
        m_view->setVisible(!m_waveDisplay);
    RepaintArea();
}

// Steps one end of the frame range from the number in its text field. SetStripeRange gets both
// ends, because moving one may concern the other.
void CDlgStripeMapGL::OnFrameAction(bool isStart, int action)
{
    CRmData* d = GetData();
    if (!d)
        return;
    QLineEdit* edit = isStart ? m_startEdit : m_endEdit;
    QScrollBar* bar = isStart ? m_startBar : m_endBar;
    const int current = text::AtoiC(edit->text().toStdString());
    const view::control::ScrollCode code = view::control::CodeOfAction(action);
    const int v = StepStripeFrame(current, code, bar->sliderPosition(), d->GetFrameCount());
    SetStripeRange(isStart, v, m_start, m_end);
    // Qt takes over the slider position after this signal. Writing v there keeps Qt's own step
    // from replacing the one worked out here.
    bar->setSliderPosition(v);
    ShowRange();
    // Dragging the thumb only changes the numbers; sampling each position passed would be slow.
    // The next other scroll action samples the range.
    if (code != view::control::ScrollCode::ThumbTrack)
        Refresh();
}

// A zero step leaves that axis alone. Only the view turns, so the mesh stays as it is.
void CDlgStripeMapGL::OnRotate(int stepY, int stepX)
{
    if (stepY)
        m_rotY = StepMapRotation(m_rotY, stepY, 85);
    if (stepX)
        m_rotX = StepMapRotation(m_rotX, stepX, 80);
    UpdateControls();
    RepaintArea();
}

void CDlgStripeMapGL::OnZoom(int step)
{
    m_distance = StepMapDistance(m_distance, step);
    UpdateControls();
}

// The aspect stretches the time axis inside the mesh, so the mesh is built again, unlike for zoom
// or rotation.
void CDlgStripeMapGL::OnAspect(int step)
{
    m_aspect = StepMapAspect(m_aspect, step);
    UpdateControls();
    BuildMesh();
}

void CDlgStripeMapGL::OnClear()
{
    m_p1 = m_p2 = QPoint(-1, -1);
    m_pFlags = 0;
    RepaintArea();
}

// Projects the map's corners, path points, markers and frame cursor to pixels of the drawing area.
// It must run before m_mapRect or the row and column members are used, because zoom and aspect
// move them. If a corner cannot be projected, the previous values stay.
void CDlgStripeMapGL::ComputeFaceOn()
{
    if (!m_view)
        return;
    const int N = m_samples.rows, L = m_path.length;
    const double a = m_aspect;
    // One model unit is 100 pixels of path, and the map is centred on the origin. With 200 rows,
    // length 100 and aspect 1 the corners are (-1, 0.5) and (1, -0.5).
    const auto c0 = m_view->ToPixel({-N / 2.0 * a / 100.0, L / 2.0 / 100.0, 0.0});
    const auto c1 = m_view->ToPixel({N / 2.0 * a / 100.0, -L / 2.0 / 100.0, 0.0});
    if (!c0 || !c1)
        return;
    m_mapRect = QRect(QPoint(std::min(c0->x(), c1->x()), std::min(c0->y(), c1->y())),
                      QPoint(std::max(c0->x(), c1->x()), std::max(c0->y(), c1->y())));
    m_pathRows.clear();
    for (std::size_t i = 0; i < m_path.cumulative.size() && i < m_path.points.size(); ++i) {
        // The path starts at the top: with length 100, a point 25 along it has the height (50 -
        // 25) / 100 = 0.25.
        const auto r = m_view->ToPixel({-N / 2.0 * a / 100.0, (L / 2.0 - m_path.cumulative[i]) / 100.0, 0.0});
        m_pathRows.push_back(r ? r->y() : 0);
    }
    // Stays -1 when the cursor lies outside the sampled range. Inside it, cursor 30 with start 10
    // and 100 rows gives (30 - 50 - 10) / 100 = -0.3 at aspect 1.
    m_frameColumn = -1;
    if (const CRmData* d = GetData()) {
        const int cur = d->m_info.frameCursors[0];
        if (m_start <= cur && cur <= m_end)
            if (const auto c = m_view->ToPixel({(cur - N / 2 - m_start) * a / 100.0, 0.0, 0.0}))
                m_frameColumn = c->x();
    }
    for (int m = 0; m < 3; ++m)
        if (const auto r = m_view->ToPixel({0.0, (L / 2.0 - m_markerPos[std::size_t(m)]) / 100.0, 0.0}))
            m_markerRows[std::size_t(m)] = r->y();
}

void CDlgStripeMapGL::PaintOverlay(QPainter& p, bool withPicks)
{
    if (m_colorBar)
        p.drawImage(450, 202, m_colorBarImage);
    const CRmData* d = GetData();
    // The colour bar is drawn in any orientation, but axes and lines fit the map only while it is
    // face on.
    if (!IsFaceOn() || !d)
        return;
    ComputeFaceOn();
    const int l = m_mapRect.left(), t = m_mapRect.top(), r = m_mapRect.right(), b = m_mapRect.bottom();
    p.setPen(Qt::black);
    p.drawLine(l - 10, t, l - 10, b);
    p.drawLine(l, b + 10, r, b + 10);
    p.drawLine(l - 15, t, l - 5, t);
    p.drawLine(l - 15, b, l - 5, b);
    p.drawLine(l, b + 15, l, b + 5);
    p.drawLine(r, b + 15, r, b + 5);
    // Time between the first and the last frame: frames 10 to 110 at a sampling time of 0.5 give
    // 50 msec.
    const double span = double(m_end - m_start) * double(d->m_geometry.samplingTime);
    const std::string time = TheApp().m_engMode != 0 ? text::FormatC("(d)%gmsec", span)
                                                     : "\u0394" + text::FormatC("%gmsec", span);
    const QFontMetrics fm = p.fontMetrics();
    const QString ts = QString::fromStdString(time);
    p.drawText(QPoint((r - l) / 2 + l - fm.horizontalAdvance(ts) / 2, b + 20 + fm.ascent()), ts);
    // Path length in um: 120 pixels at 2.5 um/px read "300".
    const QString len = QString::fromStdString(text::FormatC("%g", double(float(m_path.length) * m_um)));
    const int my = (b - t) / 2 + t;
    p.drawText(QPoint(l - 12 - fm.horizontalAdvance(len), my - fm.descent()), len);
    p.drawText(QPoint(l - 12 - fm.horizontalAdvance("um"), my + fm.ascent()), "um");
    // A small square centred on the vertical axis line, which runs 10 pixels left of the map.
    auto square = [&](int row, QColor c) {
        p.setPen(c);
        p.drawRect(QRect(QPoint(l - 12, row - 2), QPoint(l - 8, row + 2)));
    };
    const int P = int(m_pathRows.size());
    // The path's start is marked red. The blue mark is point 1 for a straight line and the last
    // point for the curves.
    if (P > 0)
        square(m_pathRows[0], Qt::red);
    if (m_path.kind == 1 && P > 1)
        square(m_pathRows[1], Qt::blue);
    else if (P > 1)
        square(m_pathRows[std::size_t(P - 1)], Qt::blue);
    // Kind 2 gets two more marks, at points 21 and 41, provided the list has at least 43 points.
    if (m_path.kind == 2 && P - 1 > 41) {
        square(m_pathRows[21], Qt::blue);
        square(m_pathRows[41], Qt::blue);
    }
    if (m_frameLine && m_frameColumn >= l && m_frameColumn <= r) {
        p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
        p.drawLine(m_frameColumn, t - 20, m_frameColumn, b + 20);
    }
    for (int m = 0; m < 3; ++m)
        if (m_markerOn[std::size_t(m)]) {
            p.setPen(QPen(kMarkerColour[std::size_t(m)], 1, Qt::DotLine));
            p.drawLine(l - 20, m_markerRows[std::size_t(m)], r + 20, m_markerRows[std::size_t(m)]);
        }
    // Bit 1 of m_pFlags stands for the first pick, bit 2 for the second; the connecting line needs
    // both, the value 3.
    if (withPicks && m_pFlags) {
        p.setPen(QPen(Qt::red, 2));
        if (m_pFlags & 1)
            p.drawRect(QRect(m_p1 - QPoint(2, 2), QSize(4, 4)));
        if (m_pFlags & 2)
            p.drawRect(QRect(m_p2 - QPoint(2, 2), QSize(4, 4)));
        if ((m_pFlags & 3) == 3)
            p.drawLine(m_p1, m_p2);
    }
}

// Stores one measuring point in pixels of the drawing area. The velocity is worked out against
// m_mapRect, which AreaPress has just brought up to date.
void CDlgStripeMapGL::PickAt(bool second, QPoint areaPixel)
{
    (second ? m_p2 : m_p1) = areaPixel;
    if (m_view)
        m_view->Pick(areaPixel);
    m_pFlags |= second ? 2 : 1;
    RepaintArea();
    ComputeVelocity();
}

void CDlgStripeMapGL::ComputeVelocity()
{
    const CRmData* d = GetData();
    // Until both points are set the text is left as it is.
    if ((m_pFlags & 3) != 3 || !d)
        return;
    m_velocity->setText(QString::fromStdString(StripeVelocityText(
        m_p1, m_p2, m_path.length, m_start, m_end, m_mapRect, m_um, d->m_geometry.samplingTime)));
}

QString CDlgStripeMapGL::VelocityText() const
{
    return m_velocity->text();
}

// The right button sets the second measuring point. The left button tries a marker line first,
// then the frame line, each within 5 pixels, and sets the first measuring point only if neither is
// hit. Nothing happens unless the map is face on.
void CDlgStripeMapGL::AreaPress(QPoint p, Qt::MouseButton button)
{
    if (!IsFaceOn())
        return;
    ComputeFaceOn();
    const QRect inside(QPoint(m_mapRect.left(), m_mapRect.top()),
                       QPoint(m_mapRect.right() + 1, m_mapRect.bottom() + 1));
    if (button == Qt::RightButton) {
        if (inside.contains(p))
            PickAt(true, p);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    for (int m = 0; m < 3; ++m)
        if (m_markerOn[std::size_t(m)] && std::abs(p.y() - m_markerRows[std::size_t(m)]) <= 5) {
            m_dragMarker = m;
            return;
        }
    if (m_frameLine && m_frameColumn >= 0 && std::abs(p.x() - m_frameColumn) <= 5) {
        m_frameDrag = true;
        return;
    }
    if (inside.contains(p))
        PickAt(false, p);
}

void CDlgStripeMapGL::AreaMove(QPoint p)
{
    const int l = m_mapRect.left(), t = m_mapRect.top(), r = m_mapRect.right(), b = m_mapRect.bottom();
    if (m_dragMarker >= 0) {
        // Turns the mouse row into a path position: with the map from row 100 to 300 and length
        // 50, row 200 gives 100 * 50 / 200 = 25. The test b > t prevents a division by zero;
        // outside the area the marker keeps its place.
        if (p.x() >= l - 10 && p.x() <= r + 10 && p.y() >= t && p.y() <= b + 1 && b > t &&
            !m_pathRows.empty())
            SetMarkerPosition(m_dragMarker, (p.y() - m_pathRows[0]) * m_path.length / (b - t));
        return;
    }
    CRmData* d = GetData();
    if (m_frameDrag && d && r > l && p.x() >= l && p.x() <= r + 1 && p.y() >= t - 10 &&
        p.y() <= b + 10) {
        // Turns the mouse column into a frame: with the map from 50 to 250, 100 rows and start 10,
        // column 150 gives 100 * 100 / 200 + 10 = 60. The cursor belongs to the measurement, so
        // the other windows are told below.
        d->m_info.frameCursors[0] = (p.x() - l) * m_samples.rows / (r - l) + m_start;
        RepaintArea();
        if (onRedrawAll)
            onRedrawAll();
        if (m_profile->IsOpen())
            m_profile->Refresh();
    }
}

void CDlgStripeMapGL::AreaRelease()
{
    if (m_dragMarker >= 0)
        m_dragMarker = -1;
    else if (m_frameDrag) {
        m_frameDrag = false;
        RepaintArea();
    }
}

// Draws one wave for each listed path point, stacked downwards, and then the waves of the markers
// that are on. The window's bitmap and the exported picture both come from here.
void CDlgStripeMapGL::DrawWaves(QPainter& p)
{
    CRmData* d = GetData();
    if (!d)
        return;
    const std::vector<QPoint> pts = StripeListPoints(m_path);
    const int P = int(pts.size());
    // Distance between neighbouring waves. At 20 the first box is at y 30 and the second at 50.
    const int s = m_path.kind == 2 ? 6 : 20;
    const int x0 = d->m_info.waveSize == 400 ? 10 : 60;
    // Scales, lines and frame range are changed in a copy, so the measurement's own wave display
    // keeps its settings.
    RmInfoBlock copy = d->m_info;
    copy.xScale = 0;
    copy.yScale = 0;
    copy.frameLine = 0;
    copy.thresholdLine = 0;
    copy.pointerLine = 0;
    copy.startFrame = std::uint16_t(m_start);
    copy.endFrame = std::uint16_t(m_end);
    auto draw = [&](QPoint at, std::uint32_t colour, QPoint box) {
        CRmWave w(d->m_frames, d->m_background, at, d->GetFrameCount(), colour, false, d->m_geometry);
        w.BindInfo(d->m_info);
        w.SetPosition(box, false);
        w.SetLineWidth(1);
        w.Compute(d->m_info);
        w.Draw(p, 480, 680, copy, false, false, WAVE_DRAW_PREVIEW_NO_AXIS);
    };
    for (int j = 0; j < P; ++j) draw(pts[std::size_t(j)], kRed, QPoint(x0, s + 10 + j * s));
    // At least 1, because the marker's height below is divided by it.
    const int L = std::max(m_path.length, 1);
    // A marker's wave lies among the others in proportion to its place on the path: with 11 waves
    // 20 apart, length 100 and position 50, it gets 10 * 50 * 20 / 100 + 30 = 130, the height of
    // the sixth wave.
    for (int m = 0; m < 3; ++m)
        if (m_markerOn[std::size_t(m)] && m_markerPoint[std::size_t(m)].x() >= 0)
            draw(m_markerPoint[std::size_t(m)], kMarkerWave[std::size_t(m)],
                 QPoint(x0, (P - 1) * m_markerPos[std::size_t(m)] * s / L + s + 10));
}

void CDlgStripeMapGL::DrawWavesBitmap()
{
    // There is no bitmap before the first opening and after OnClose.
    if (m_waveBitmap.isNull())
        return;
    m_waveBitmap.fill(Qt::white);
    QPainter p(&m_waveBitmap);
    DrawWaves(p);
}

void CDlgStripeMapGL::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    // Only the waves are painted by the window itself; relief and flat map are drawn by the view.
    if (m_waveDisplay && !m_waveBitmap.isNull()) {
        QPainter p(this);
        p.drawImage(10, 10, m_waveBitmap);
    }
}

bool CDlgStripeMapGL::event(QEvent* e)
{
    // The base class handles the event first, so the callback finds the window already activated.
    // It lets the editor select this map's stripe.
    const bool r = CModelessWindow::event(e);
    if (e->type() == QEvent::WindowActivate && IsOpen() && onActivated)
        onActivated(m_stripe);
    return r;
}

QImage CDlgStripeMapGL::ComposePicture()
{
    CRmData* d = GetData();
    const QRect ir = d ? d->GetImageRect() : QRect();
    // The drawing takes the top 680 rows and the image stands below it, with 30 rows to spare: an
    // image 200 high makes a picture 910 high.
    QImage pic = imagefile::NewImage(std::max(480, ir.width()), ir.height() + 710, QImage::Format_RGB888);
    pic.fill(Qt::white);
    QPainter p(&pic);
    if (m_waveDisplay) {
        DrawWaves(p);
    } else if (m_view) {
        // The drawing area with its overlays, as painted.
        p.drawImage(0, 0, m_view->Capture());
    }
    if (d) {
        d->DrawImageAt(p, QPoint(10, 680), m_stripe + 1);
        if (IsFaceOn()) {
            const int z = std::max<int>(d->m_info.zoom, 1);
            const QColor fill[3] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 255)};
            for (int m = 0; m < 3; ++m) {
                const QPoint q = m_markerPoint[std::size_t(m)];
                if (q.x() < 0)
                    continue;
                p.setPen(Qt::white);
                p.setBrush(fill[m]);
                // The marker square as in the editor, shifted to the image's place in the picture:
                // at zoom 2 the point (50, 30) is centred on (110, 740).
                p.drawRect(QRect(QPoint(z * q.x() + 10 - 2 * z, z * q.y() + 680 - 2 * z),
                                 QSize(4 * z, 4 * z)));
            }
        }
    }
    return pic;
}

void CDlgStripeMapGL::OnCsvExport()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const std::string name =
        view::ExportBaseName(d->GetName(), d->GetPath(), TheApp().m_exportToCurrentFolder != 0) +
        text::FormatC("-stripe%d.csv", m_stripe + 1);
    const auto path = filedialog::AskSaveFileName("csv", name, filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    // Keeps the export within the frames the measurement has.
    const int E = std::min(m_end, d->GetFrameCount() - 1);
    if (!text::WriteLines(*path, StripeCsvLines(*d, m_path, m_start, E, m_um), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0587]: File can not open! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgStripeMapGL::OnBmpExport()
{
    CRmData* d = GetData();
    if (!d)
        return;
    // The picture's format follows the extension typed.
    const auto path = filedialog::AskSaveFileName(
        "bmp", view::PathWithoutExtension(d->GetPath()) + text::FormatC("-stripe%d.bmp", m_stripe + 1),
        filedialog::SingleExtensionFilter("bmp"));
    if (!path)
        return;
    // Save returns a text that is empty on success, so anything in it means failure.
    if (!imagefile::Save(ComposePicture(), *path).empty()) {
        msg::Report("File can not save! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgStripeMapGL::OnClose()
{
    // Frees the picture memory until the next opening makes a new bitmap; painting tests for the
    // null image meanwhile.
    m_waveBitmap = QImage();
    if (m_profile->IsOpen())
        m_profile->DestroyWindow();
    if (onClosed)
        onClosed(m_stripe);
}

// Takes the profile along when the window is destroyed without OnClose having run; the onClosed
// callback is not called on this way.
void CDlgStripeMapGL::OnDestroyWindow()
{
    if (m_profile->IsOpen())
        m_profile->DestroyWindow();
}
