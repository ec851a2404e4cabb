/*
 * Edits the stripes of one measurement on its main image and opens a map window for the selected
 * one. The stripe points and shapes live in CRmData: a typed or dragged change is written there
 * first, and ShowPoints then reads the fields and the length back. m_current names the stripe that
 * the radio buttons, fields, mouse and map button act on. OnInitDialog makes the map windows
 * closed and connects their callbacks, OnMapDraw opens one, and DropMaps ends them when the editor
 * closes, is destroyed or is deleted.
 */
#include "analysis/spatial/gui/CDlgStripeMain.h"

#include "analysis/spatial/gui/CDlgStripeMapGL.h"
#include "analysis/spatial/gui/CDlgStripeWave.h"
#include "app/CommandTable.h"
#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/PrivateMessages.h"
#include "platform/gui/ReadableWindows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

CModelessWindow::Options MainOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_STRIPE_MAIN_CLOSED;
    o.closedW = 1;
    return o;
}

// Left edge of the image in window pixels, right of the control column. Painting, dragging and
// NeededWidth share it, so these must change together.
constexpr int kImageX = 180;
// Room kept right of the image's frame label.
constexpr int kCaptionMargin = 4;

constexpr const char* kStripeSetupFilter = "setup Files(*.set)|*.set|All Files(*.*)|*.*||";

// Both setup dialogs propose the measurement's data path without its
// extension followed by "-StripeMap.set".
std::string StripeSetupFileName(const CRmData& d)
{
    return view::PathWithoutExtension(d.GetPath()) + "-StripeMap.set";
}

}  // namespace

CDlgStripeMain::CDlgStripeMain(CTarqoDoc& doc, QWidget* parent) : CModelessWindow(doc, parent, MainOptions())
{
    // (-1, -1) stands for a marker that is off, which paintEvent skips. A default QPoint is (0, 0)
    // and would be drawn in the image's corner.
    for (auto& s : m_markers) s.fill(QPoint(-1, -1));
    auto* zl = new QLabel("ImageZoom", this);
    zl->setGeometry(8, 6, 80, 18);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName("1120");
    m_zoom->addItems({" x 1", " x 2", " x 3", " x 4"});
    m_zoom->setGeometry(8, 24, 80, 24);
    // The index counts from 0, the zoom from 1. QComboBox emits activated for a user's choice
    // only, so setCurrentIndex elsewhere does not come back here.
    connect(m_zoom, &QComboBox::activated, this, [this](int i) { SetZoom(i + 1); });
    auto* kl = new QLabel("Line Kind", this);
    kl->setGeometry(8, 54, 80, 18);
    m_kind = new QComboBox(this);
    m_kind->setObjectName("1441");
    m_kind->addItems({"One Line", "3 Bezier Curve", "Bezier Curve"});
    m_kind->setGeometry(8, 72, 150, 24);
    connect(m_kind, &QComboBox::activated, this, [this](int i) { SetKind(i + 1); });
    auto* box = new QGroupBox("Stripe No.", this);
    box->setGeometry(8, 102, 160, 72);
    m_stripes = new QButtonGroup(this);
    const int ids[kStripeCount] = {1121, 1122, 1129, 1241, 1126, 1124};
    for (int i = 0; i < kStripeCount; ++i) {
        auto* r = new QRadioButton(QString::number(i + 1), box);
        r->setObjectName(QString::number(ids[i]));
        // Three buttons to a row: i = 4 gives column 1, row 1 and so the position (58, 44).
        r->setGeometry(8 + 50 * (i % 3), 20 + 24 * (i / 3), 44, 20);
        m_stripes->addButton(r, i);
    }
    // The button ids are the stripe indices 0 to 5. A setChecked from code emits no idClicked, so
    // SelectStripe does not call itself.
    connect(m_stripes, &QButtonGroup::idClicked, this, &CDlgStripeMain::SelectStripe);
    const char* titles[2] = {"Start Point", "End Point"};
    const int fid[4] = {1438, 1439, 1005, 1006};
    for (int k = 0; k < 2; ++k) {
        auto* l = new QLabel(titles[k], this);
        l->setGeometry(8, 180 + 46 * k, 100, 18);
        for (int c = 0; c < 2; ++c) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::number(fid[2 * k + c]));
            e->setGeometry(8 + 56 * c, 198 + 46 * k, 50, 22);
            // The order is start x, start y, end x, end y; ShowPoints and OnSet rely on it.
            m_fields[std::size_t(2 * k + c)] = e;
        }
    }
    auto* ll = new QLabel("Length", this);
    ll->setGeometry(8, 274, 50, 18);
    m_length = new QLabel(this);
    m_length->setObjectName("1440");
    m_length->setGeometry(60, 274, 90, 18);
    auto* px = new QLabel("px", this);
    px->setGeometry(150, 274, 20, 18);
    connect(dialogs::MakeButton(this, 1028, "Set", QRect(8, 298, 70, 26)), &QPushButton::clicked,
            this, &CDlgStripeMain::OnSet);
    connect(dialogs::MakeButton(this, 1232, "Map Draw", QRect(8, 334, 150, 28)),
            &QPushButton::clicked, this, &CDlgStripeMain::OnMapDraw);
    connect(dialogs::MakeButton(this, 1055, "Setup Save", QRect(8, 372, 72, 26)),
            &QPushButton::clicked, this, &CDlgStripeMain::OnSetupSave);
    connect(dialogs::MakeButton(this, 1056, "Setup Load", QRect(86, 372, 72, 26)),
            &QPushButton::clicked, this, &CDlgStripeMain::OnSetupLoad);
    // The program's help: the editor has no handler of its own.
    connect(dialogs::MakeButton(this, ID_HELP, "Help", QRect(8, 430, 72, 26)),
            &QPushButton::clicked, this, [this] { Doc().Commands().Run(ID_HELP); });
    connect(dialogs::MakeButton(this, 2, "Close", QRect(86, 430, 72, 26)), &QPushButton::clicked,
            this, &CModelessWindow::OnCloseButton);
    resize(500, 500);
}

CDlgStripeMain::~CDlgStripeMain()
{
    DropMaps();
}

// Null for an index outside the stripes, before OnInitDialog has made the maps and after DropMaps.
CDlgStripeMapGL* CDlgStripeMain::Map(int stripe) const
{
    return stripe >= 0 && stripe < kStripeCount ? m_maps[std::size_t(stripe)].get() : nullptr;
}

// At least 1 even without a measurement or for a reduced image, because mouseMoveEvent divides by
// it.
int CDlgStripeMain::Zoom() const
{
    const CRmData* d = GetData();
    return d ? std::max<int>(d->m_info.zoom, 1) : 1;
}

// Brings the image into an editable state before measuring it for the window size, then makes the
// maps and selects the first stripe. A measurement must be set by now, as d is used without a
// test.
void CDlgStripeMain::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString("Show Stripe Main(" + d->GetName() + ")"));
    if (!d->GetMainImage())
        d->AddImage();
    if (d->m_info.zoom < 1) {
        // A reduced image cannot be edited: the measurement shows it at x 1.
        d->m_info.zoom = 1;
        d->UpdateImages();
    }
    // A zoom above 4 is listed as x 4, while the stored zoom keeps its value.
    m_zoom->setCurrentIndex(std::clamp<int>(d->m_info.zoom, 1, 4) - 1);
    FitSize();
    DropMaps();
    for (int i = 0; i < kStripeCount; ++i) {
        // The map is a child of the editor's parent, not of the editor, but m_maps owns it.
        // Deleting it through the pointer also removes it from the Qt parent.
        auto map = std::make_unique<CDlgStripeMapGL>(Doc(), parentWidget());
        AddPanel(*map);
        map->onClosed = [this](int) {};
        map->onPointMoved = [this](int m, QPoint p) { OnPointMoved(m, p); };
        // Activating a map window makes its stripe current, so the markers it reports next are
        // stored under that stripe by OnPointMoved.
        map->onActivated = [this](int s) { SelectStripe(s); };
        // Called while a map's frame line is dragged. The images are synchronised with the moved
        // cursor before the windows repaint.
        map->onRedrawAll = [this] {
            if (CRmData* data = GetData())
                data->SyncImagesToCursors();
            RedrawAllStripes();
        };
        m_maps[std::size_t(i)] = std::move(map);
    }
    // The new maps start with their markers off, so the positions from an earlier opening must go
    // as well.
    for (auto& s : m_markers) s.fill(QPoint(-1, -1));
    SelectStripe(0);
}

int CDlgStripeMain::NeededWidth() const
{
    const CRmData* d = GetData();
    if (!d)
        return 200;
    const QRect r = d->GetImageRect();
    int needed = r.width() + 200;
    // The frame label under the image ("dF/Fmax" and "998.00 ms") is wider
    // than a small image and then runs past its right edge: the window makes
    // room for it, measured in the font the image is painted with.
    if (const CRmImg* img = d->GetMainImage()) {
        const QRect caption = img->GetRectWithCaptionText(d->m_info, font());
        // QRect::right() is the last column inside the rectangle, hence the + 1. With an image 100
        // wide and a label ending 150 pixels right of the image's left edge, the label needs 180 +
        // 150 + 1 + 4 = 335, more than the image's 300.
        needed = std::max(needed, kImageX + caption.right() - img->GetRect().left() + 1 + kCaptionMargin);
    }
    return needed;
}

void CDlgStripeMain::FitSize(bool growOnly)
{
    const int needed = NeededWidth();
    // Growing leaves the height alone and never narrows the window, so a label that gets shorter
    // again does not make it jump.
    if (growOnly) {
        if (needed > width())
            resize(needed, height());
        return;
    }
    // Without a measurement the rectangle is null, and the height falls back to 500.
    const QRect r = GetData() ? GetData()->GetImageRect() : QRect();
    resize(needed, std::max(r.height() + 50, 500));
}

// Makes a stripe current and brings all controls in line with it; an index out of range changes
// nothing. m_current must be set before ShowPoints, which reads the points through it.
void CDlgStripeMain::SelectStripe(int stripe)
{
    CRmData* d = GetData();
    if (!d || stripe < 0 || stripe >= kStripeCount)
        return;
    m_current = stripe;
    m_stripes->button(stripe)->setChecked(true);
    // A stored shape outside 1 to 3 is shown as the nearest kind. This only moves the list, it
    // does not call SetKind, so the stored shape stays.
    m_kind->setCurrentIndex(std::clamp<int>(d->GetStripeShape(stripe), 1, 3) - 1);
    if (CDlgStripeMapGL* m = Map(stripe); m && m->IsOpen() && m->isMinimized())
        m->showNormal();
    ShowPoints();
    update();
}

// Changes the shape in the measurement only. A map that is already open is not refreshed from
// here; it takes the new path with its next Refresh, such as by "Map Draw".
void CDlgStripeMain::SetKind(int kind)
{
    CRmData* d = GetData();
    if (!d)
        return;
    d->SetStripeShape(m_current, kind);
    ShowPoints();
    update();
}

void CDlgStripeMain::SetZoom(int zoom)
{
    CRmData* d = GetData();
    if (!d)
        return;
    d->m_info.zoom = std::clamp(zoom, 1, 4);
    // The images must have their new size before FitSize measures them.
    d->UpdateImages();
    FitSize();
    update();
}

QString CDlgStripeMain::LengthText() const
{
    return m_length->text();
}

namespace {
// The largest start or end point "Set" takes: twice the largest image side.
// Points billions of pixels away (a negative number read as unsigned is one)
// overflow a line's length and its zoomed drawing; this bound keeps every
// line far inside int arithmetic.
constexpr long kMaxStripeSetPoint = 65535;
}  // namespace

// Coordinates are shown as unsigned numbers, so -1 appears as 4294967295, a value OnSet refuses
// when it is read back.
void CDlgStripeMain::ShowPoints()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const QPoint a = d->GetStripeEndPoint(m_current, 0), b = d->GetStripeEndPoint(m_current, 1);
    m_fields[0]->setText(QString::number(std::uint32_t(a.x())));
    m_fields[1]->setText(QString::number(std::uint32_t(a.y())));
    m_fields[2]->setText(QString::number(std::uint32_t(b.x())));
    m_fields[3]->setText(QString::number(std::uint32_t(b.y())));
    // Only a straight line gets a length, cut to whole pixels: (10, 10) to (13, 14) gives 5, and
    // (0, 0) to (1, 1) gives 1.
    if (d->GetStripeShape(m_current) == 1) {
        const double dx = a.x() - b.x(), dy = a.y() - b.y();
        m_length->setText(QString::number(int(std::trunc(std::sqrt(dx * dx + dy * dy)))));
    } else {
        m_length->setText("------------");
    }
}

void CDlgStripeMain::paintEvent(QPaintEvent* event)
{
    CModelessWindow::paintEvent(event);
    CRmData* d = GetData();
    if (!d || !IsOpen())
        return;
    QPainter p(this);
    d->DrawImageAt(p, QPoint(kImageX, 0), m_current + 1);
    const int z = Zoom();
    const QColor fill[3] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 255)};
    p.setPen(Qt::white);
    for (int m = 0; m < 3; ++m) {
        const QPoint q = m_markers[std::size_t(m_current)][std::size_t(m)];
        if (q.x() == -1 && q.y() == -1)
            continue;
        p.setBrush(fill[m]);
        // Markers are kept in unzoomed image pixels. At zoom 2 the point (50, 30) is centred on
        // (280, 60) in the window, with a square from (276, 56) of size 8.
        p.drawRect(QRect(QPoint(z * q.x() + kImageX - 2 * z, z * q.y() - 2 * z), QSize(4 * z, 4 * z)));
    }
    // A frame label grown wider since the last fitting (the movie, the frame
    // cursor moved on the Control page) widens the window after this paint.
    if (NeededWidth() > width())
        QMetaObject::invokeMethod(this, [this] { FitSize(true); }, Qt::QueuedConnection);
}

// Starts a drag on the first handle under the mouse. A line has two handles, kind 2 has three
// segments of four, and the remaining kind one segment of four. Where handles overlap, the lower
// segment and then the lower handle wins. A press that hits none goes to the base class.
void CDlgStripeMain::mousePressEvent(QMouseEvent* event)
{
    CRmData* d = GetData();
    const QPoint pos = event->position().toPoint();
    if (d && event->button() == Qt::LeftButton) {
        const int kind = d->GetStripeShape(m_current);
        const int segments = kind == 2 ? 3 : 1;
        const int handles = kind == 1 ? 2 : 4;
        for (int s = 0; s < segments; ++s)
            for (int h = 0; h < handles; ++h)
                if (d->GetStripeHandleRect(m_current, s, h).contains(pos)) {
                    m_dragHandle = h;
                    m_dragSegment = s;
                    return;
                }
    }
    CModelessWindow::mousePressEvent(event);
}

void CDlgStripeMain::mouseMoveEvent(QMouseEvent* event)
{
    CRmData* d = GetData();
    if (!d || m_dragHandle < 0)
        return;
    const QPoint pos = event->position().toPoint();
    const int z = Zoom();
    // Window pixels to image pixels: at zoom 2 a mouse at (283, 61) gives (51, 30).
    const int x = (pos.x() - kImageX) / z, y = pos.y() / z;
    const QRect image = d->GetImageRect();
    // Handles 0 and 1 are end points and must stay on the image; the control points 2 and 3 of a
    // curve may be pulled outside it.
    const bool endPoint = d->GetStripeShape(m_current) == 1 || m_dragHandle <= 1;
    if (endPoint) {
        const bool inImage = pos.x() >= kImageX && pos.x() <= kImageX + image.width() &&
                             pos.y() >= 0 && pos.y() <= image.height();
        // End points keep one pixel away from the border: with roiWidth 100, x runs from 1 to 98.
        // A move beyond that is ignored, so the point stays at its last accepted place.
        if (!inImage || x < 1 || x > d->m_geometry.roiWidth - 2 || y < 1 ||
            y > d->m_geometry.roiHeight - 2)
            return;
    }
    d->SetStripePoint(m_current, m_dragSegment, QPoint(x, y), m_dragHandle);
    ShowPoints();
    update();
}

void CDlgStripeMain::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragHandle = -1;
    CModelessWindow::mouseReleaseEvent(event);
}

void CDlgStripeMain::OnSet()
{
    CRmData* d = GetData();
    if (!d)
        return;
    // The four fields are unsigned numbers; a point need not lie on the
    // image. One beyond kMaxStripeSetPoint (a negative one among them) is
    // refused like a text that is not a number.
    int v[4];
    // All four fields are checked before any point is written, so one bad field leaves the whole
    // stripe unchanged.
    for (int i = 0; i < 4; ++i) {
        const auto n = text::ParseLongC(m_fields[std::size_t(i)]->text().toStdString());
        if (!n || *n < 0 || *n > kMaxStripeSetPoint)
            return;
        v[i] = int(*n);
    }
    // Typed values set the end points of segment 0 only: handle 0 is the start, handle 1 the end.
    d->SetStripePoint(m_current, 0, QPoint(v[0], v[1]), 0);
    d->SetStripePoint(m_current, 0, QPoint(v[2], v[3]), 1);
    ShowPoints();
    update();
}

// An open map is sampled again; a closed one is opened. SetSource must precede Create, because the
// map's OnInitDialog reads the measurement and the stripe number.
void CDlgStripeMain::OnMapDraw()
{
    CRmData* d = GetData();
    CDlgStripeMapGL* map = Map(m_current);
    if (!d || !map)
        return;
    if (map->IsOpen()) {
        map->Refresh();
    } else {
        map->SetSource(d, m_current);
        map->Create();
        dialogs::PlaceBeside(*map, *this);
    }
    update();
}

// Stores the point under the current stripe; (-1, -1) takes the marker off the image.
void CDlgStripeMain::OnPointMoved(int marker, QPoint point)
{
    if (marker < 0 || marker > 2)
        return;
    m_markers[std::size_t(m_current)][std::size_t(marker)] = point;
    update();
}

// The maps are only repainted, not sampled again, since a new frame moves their frame line but not
// their data.
void CDlgStripeMain::RedrawAllStripes()
{
    FitSize(true);
    update();
    for (const auto& m : m_maps)
        if (m && m->IsOpen()) {
            m->Redraw();
            if (m->Profile() && m->Profile()->IsOpen())
                m->Profile()->Refresh();
        }
}

bool CDlgStripeMain::SaveSetup(const std::string& path)
{
    CRmData* d = GetData();
    if (!d)
        return false;
    std::array<StripeMapViewSettings, kStripeCount> maps{};
    // Maps that were never opened are asked too and give the settings they hold; an empty slot
    // leaves the default settings.
    for (int i = 0; i < kStripeCount; ++i)
        if (m_maps[std::size_t(i)])
            maps[std::size_t(i)] = m_maps[std::size_t(i)]->Settings();
    if (!WriteStripeMapSetup(path, CaptureStripeSetup(*d, m_current, maps))) {
        msg::Report(StripeSetupErrorText(path));
        return false;
    }
    return true;
}

bool CDlgStripeMain::LoadSetup(const std::string& path)
{
    CRmData* d = GetData();
    if (!d)
        return false;
    const auto setup = LoadStripeMapSetup(path);
    if (!setup)
        return false;
    // The stripes go into the measurement first, because ApplySettings refreshes an open map,
    // which then samples the path it finds there.
    ApplyStripeSetup(*d, *setup);
    for (int i = 0; i < kStripeCount; ++i)
        if (auto& m = m_maps[std::size_t(i)]) {
            // The choice between 3D and 2D is not in the file.
            StripeMapViewSettings s = setup->maps[std::size_t(i)];
            m->ApplySettings(s);
        }
    // Comes last so that the fields and the kind show the loaded stripe.
    SelectStripe(setup->current);
    return true;
}

void CDlgStripeMain::OnSetupSave()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto path =
        filedialog::AskSaveFileName("set", StripeSetupFileName(*d), kStripeSetupFilter);
    // No path means the dialog was cancelled. The result can be dropped, as SaveSetup reports its
    // own failure.
    if (path)
        SaveSetup(*path);
}

void CDlgStripeMain::OnSetupLoad()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto path =
        filedialog::AskOpenFileName("set", kStripeSetupFilter, StripeSetupFileName(*d));
    if (path)
        LoadSetup(*path);
}

// Closes each open map while it is still a complete object, so that its own OnDestroyWindow can
// close the profile, and then deletes it. Empty slots are skipped, which makes repeated calls
// harmless.
void CDlgStripeMain::DropMaps()
{
    for (auto& m : m_maps)
        if (m) {
            if (m->IsOpen())
                m->DestroyWindow();
            m.reset();
        }
}

void CDlgStripeMain::OnClose()
{
    DropMaps();
}

// After a normal close the slots are already empty and this does nothing; otherwise it ends the
// maps here.
void CDlgStripeMain::OnDestroyWindow()
{
    DropMaps();
}
