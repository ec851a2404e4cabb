/*
 * Computes a DF and an RI map of a measurement and draws both, each with a colour bar, into one
 * bitmap that a second window paints. The work runs in three steps: Compute fills m_maps, DrawMaps
 * renders them into m_bitmap, and ShowMapWindow places and repaints the map window. Opening and
 * ReCalc run all three; zoom, contour, transparency, range and colour changes start at DrawMaps
 * and reuse the maps. The map window keeps no data of its own and reads maps, zoom and origins
 * from its owner, also for the value under the mouse.
 */
#include "analysis/frequency/gui/CDlgDFMap.h"

#include "canvas/ImageFile.h"
#include "analysis/frequency/gui/FrequencyPanels.h"
#include "app/CTarqoApp.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "analysis/frequency/gui/FrequencyFiles.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "processing/Progress.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "platform/gui/ReadableWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include <new>

using namespace freqpanel;

// ---- map window ----------------------------------------------------------------

CDlgDFMapMap::CDlgDFMapMap(CDlgDFMap& owner, QWidget* parent) : QDialog(parent), m_owner(owner)
{
    dialogs::IgnoreEnterEsc(*this);
    // Tracking lets the value tip follow the mouse with no button pressed.
    setMouseTracking(true);
}

void CDlgDFMapMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, m_owner.Bitmap());
}

void CDlgDFMapMap::TrackMouse(QPoint pt)
{
    const DfRiMaps& m = m_owner.Maps();
    const int z = m_owner.Zoom();
    m_tip.clear();
    // The zoom is -1 until the first opening; the test on z keeps it out of the divisions below.
    for (int which = 0; which < 2 && z > 0; ++which) {
        const QPoint o = which == 0 ? m_owner.DfOrigin() : m_owner.RiOrigin();
        if (pt.x() < o.x() || pt.y() < o.y() || pt.x() >= o.x() + z * m.width ||
            pt.y() >= o.y() + z * m.height)
            continue;
        // Integer division maps each z x z block of the screen to one map cell. With zoom 2 and a
        // map width of 100 the RI origin is (280,20), so the mouse at (285,27) gives c = 2, r = 3
        // and index 3 * 100 + 2 = 302.
        const int c = (pt.x() - o.x()) / z, r = (pt.y() - o.y()) / z;
        const std::size_t j = std::size_t(r) * std::size_t(m.width) + std::size_t(c);
        const auto& values = which == 0 ? m.df : m.ri;
        // Cells with a negative value get no tip, and the size check covers maps that hold no
        // values.
        if (j < values.size() && values[j] >= 0)
            m_tip = QString::fromStdString(
                text::FormatC(which == 0 ? "(%d,%d)=%.2fHz" : "(%d,%d)=%.2f", c, r, values[j]));
    }
    // m_tip is empty whenever the mouse is off both maps or over a cell without a value, which
    // removes the tip of the previous cell.
    if (m_tip.isEmpty())
        QToolTip::hideText();
    else if (isVisible())
        QToolTip::showText(mapToGlobal(pt), m_tip, this);
}

void CDlgDFMapMap::mouseMoveEvent(QMouseEvent* e)
{
    TrackMouse(e->position().toPoint());
}

// ---- control window -------------------------------------------------------------

CDlgDFMap::CDlgDFMap(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_DF_MAP_CLOSED, .sendClosed = true})
{
    setWindowTitle("Dominant Frequency Map of FFT");
    setFixedSize(260, 330);
    // Made once here and kept until this object goes; it refers back to this window for all it
    // paints. Closing and reopening only hides and shows it.
    m_mapWindow = std::make_unique<CDlgDFMapMap>(*this, parent);
    AddPanel(*m_mapWindow);
    connect(dialogs::MakeButton(this, 1232, "ReCalc", QRect(10, 10, 100, 26)), &QPushButton::clicked,
            this, &CDlgDFMap::OnReCalc);
    auto* zl = new QLabel("Zoom", this);
    zl->setGeometry(120, 14, 40, 18);
    m_zoomList = new QComboBox(this);
    m_zoomList->setObjectName("1120");
    m_zoomList->addItems({" x1", " x2", " x3", " x4"});
    m_zoomList->setGeometry(160, 10, 80, 24);
    connect(m_zoomList, &QComboBox::activated, this, [this](int i) { OnZoomChange(i + 1); });
    m_contourBox = new QCheckBox("Contour line", this);
    m_contourBox->setObjectName("1605");
    m_contourBox->setGeometry(10, 45, 120, 20);
    // clicked comes from the user and not from setChecked, so OnInitDialog can preset both boxes
    // without drawing maps that are not computed yet.
    connect(m_contourBox, &QCheckBox::clicked, this, &CDlgDFMap::SetContour);
    m_transparentBox = new QCheckBox("Transparent", this);
    m_transparentBox->setObjectName("1604");
    m_transparentBox->setGeometry(130, 45, 120, 20);
    connect(m_transparentBox, &QCheckBox::clicked, this, &CDlgDFMap::SetTransparent);
    auto* group = new QLabel("DF setting", this);
    group->setGeometry(10, 75, 100, 18);
    const std::pair<const char*, int> rows[] = {{"Max", 100}, {"Min", 130}};
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(rows[i].first, this);
        l->setGeometry(10, rows[i].second + 3, 35, 18);
        auto* e = new QLineEdit(this);
        e->setObjectName(i == 0 ? "1598" : "1599");
        e->setGeometry(45, rows[i].second, 70, 22);
        (i == 0 ? m_maxEdit : m_minEdit) = e;
        for (int d : {+1, -1}) {
            auto* b = new QToolButton(this);
            b->setObjectName(QString::number(i == 0 ? 1512 : 1513) + (d > 0 ? "up" : "down"));
            b->setArrowType(d > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setGeometry(118, rows[i].second + (d > 0 ? 0 : 11), 16, 11);
            // The spin buttons change the field and the stored limit but draw nothing; "Set"
            // redraws the maps.
            connect(b, &QToolButton::clicked, this, [this, i, d] { OnSpin(i == 0, d); });
        }
        auto* hz = new QLabel("Hz", this);
        hz->setGeometry(140, rows[i].second + 3, 30, 18);
    }
    connect(dialogs::MakeButton(this, 1597, "Set", QRect(180, 112, 60, 26)), &QPushButton::clicked,
            this, &CDlgDFMap::OnSetRange);
    connect(dialogs::MakeButton(this, 1606, "Load Color File", QRect(10, 170, 230, 26)),
            &QPushButton::clicked, this, &CDlgDFMap::OnLoadColorFile);
    connect(dialogs::MakeButton(this, 1418, "Export CSV", QRect(10, 205, 230, 26)),
            &QPushButton::clicked, this, &CDlgDFMap::OnExportCsv);
    connect(dialogs::MakeButton(this, 1421, "Export BMP", QRect(10, 240, 230, 26)),
            &QPushButton::clicked, this, &CDlgDFMap::OnExportBmp);
    connect(dialogs::MakeButton(this, 1419, "Close", QRect(10, 290, 230, 26)), &QPushButton::clicked,
            this, &CModelessWindow::OnCloseButton);
}

CDlgDFMap::~CDlgDFMap() = default;

QPoint CDlgDFMap::RiOrigin() const
{
    // The 80 pixels right of the DF map hold its colour bar and labels. Zoom 2 and a width of 100
    // give x = 280. An unset zoom of -1 counts as 1.
    return {std::max(m_zoom, 1) * m_maps.width + 80, 20};
}

void CDlgDFMap::OnInitDialog()
{
    setWindowTitle("DF Map Control");
    m_contourBox->setChecked(m_contour);
    m_transparentBox->setChecked(m_transparent);
    m_maxEdit->setText(QString::fromStdString(text::FormatC("%.2f", m_dfMax)));
    m_minEdit->setText(QString::fromStdString(text::FormatC("%.2f", m_dfMin)));
    CRmData* d = GetData();
    // -1 means that no zoom was chosen yet. The first opening takes it from the measurement, where
    // a reducing zoom such as -2 becomes 1 and a zoom of 6 becomes 4. Later openings keep the
    // user's choice.
    if (m_zoom == -1)
        m_zoom = d->m_info.zoom < 0 ? 1 : std::clamp<int>(d->m_info.zoom, 1, 4);
    m_zoomList->setCurrentIndex(m_zoom - 1);
    // The order matters: DrawMaps needs the values from Compute and the palette loaded after it,
    // and ShowMapWindow takes its size from the finished bitmap.
    Compute();
    LoadMapColorTable(m_palette, MapColorRow::SharedMap,
                      TheApp().GetDfMapColorFile(), d->m_palette);
    DrawMaps();
    ShowMapWindow();
}

bool CDlgDFMap::Compute()
{
    const CRmData* d = GetData();
    if (!d)
        return false;
    dialogs::WaitCursor wait;
    // The pixel count is the total of the progress window. It is formed in 64 bits so that the
    // product cannot overflow, and a negative size counts as 0.
    const std::int64_t P = std::int64_t(std::max<int>(0, d->m_geometry.roiWidth)) *
                           std::max<int>(0, d->m_geometry.roiHeight);
    // The progress window appears only for a computation that runs.
    if (DfMapFftSize(d->m_info.startFrame, d->m_info.endFrame) < 2)
        return ComputeDfRiMaps(d->m_frames, d->m_background, d->m_geometry, d->m_info, m_maps);
    processing::ScopedProgress progress(
        P, text::FormatC("FFT Calculatin...%d point(%s)",
                         DfMapFftSize(d->m_info.startFrame, d->m_info.endFrame), d->m_title.c_str()));
    return ComputeDfRiMaps(d->m_frames, d->m_background, d->m_geometry, d->m_info, m_maps, 0,
                           [&](int done) { progress.Set(done); });
}

void CDlgDFMap::DrawMaps()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const int z = m_zoom, W = m_maps.width, H = m_maps.height;
    // Wide enough for both maps and the labels of the second bar: zoom 2 and a width of 100 give
    // 550, where the RI map ends at 480 and its labels start at 500. Below 350 pixels of map
    // height the bitmap is 400 high, which leaves room for the 256-pixel bars; a height of 500
    // gives 550.
    m_bitmap = imagefile::NewImage(2 * z * W + 150, z * H < 350 ? 400 : z * H + 50, QImage::Format_RGB32);
    m_bitmap.fill(Qt::white);
    try {
        // The painter lives inside this call, so an exception ends it before the handler fills the
        // bitmap again.
        DrawMapsInto(*d);
    } catch (const std::bad_alloc&) {
        // Without its colour bar or map images the bitmap stays white until a
        // later drawing gets them.
        m_bitmap.fill(Qt::white);
        msg::Report("Error[DLG(DFMap) 0650]: memory error");
    }
}

void CDlgDFMap::DrawMapsInto(const CRmData& data)
{
    const CRmData* d = &data;
    const int z = m_zoom, W = m_maps.width;
    QPainter p(&m_bitmap);
    p.setFont(platform::SuiteFont(14));
    // One row for each of the 256 palette entries. The image is built once and drawn beside both
    // maps, squeezed from 20 to 10 pixels in width.
    DibBuffer bar(20, 256);
    for (int r = 0; r < 256; ++r)
        for (int x = 0; x < 20; ++x) {
            const std::uint8_t* e = m_palette.palette.Entry(r);
            std::uint8_t* px = bar.Pixel(x, r);
            px[0] = e[0];
            px[1] = e[1];
            px[2] = e[2];
        }
    const QImage barImage = bar.ToQImage();
    for (int which = 0; which < 2; ++which) {
        const QPoint o = which == 0 ? DfOrigin() : RiOrigin();
        DibBuffer image;
        std::vector<std::int32_t> levels;
        // The DF map is coloured over the range the user set, the RI map over a fixed 0 to 1. The
        // same two numbers label the bar.
        const double lo = which == 0 ? m_dfMin : 0.0, hi = which == 0 ? m_dfMax : 1.0;
        RenderDfMap(which == 0 ? m_maps.df : m_maps.ri, d->m_background, d->m_geometry, d->m_info, z,
                    lo, hi, m_palette.palette, m_transparent, m_contour, image, levels);
        p.setPen(Qt::black);
        // Set again in each pass, because the labels of the bar switch the painter to size 16.
        p.setFont(platform::SuiteFont(14));
        Text(p, which == 0 ? o.x() : o.x() + 10, o.y() - 20, which == 0 ? "DF Map" : "RI Map");
        p.drawImage(o, image.ToQImage());
        const int bx = o.x() + z * W + 10;
        p.drawImage(QRect(bx, o.y(), 10, 256), barImage);
        p.setFont(platform::SuiteFont(16));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the given size, so 9 x 255 frames the 10 x
        // 256 bar exactly.
        p.drawRect(bx, o.y(), 9, 255);
        Text(p, bx + 10, o.y(), text::FormatC("%.2f", hi));
        Text(p, bx + 10, o.y() + 250, text::FormatC("%.2f", lo));
        if (which == 0)
            Text(p, bx + 10, o.y() + 265, "Hz");
    }
}

void CDlgDFMap::ShowMapWindow()
{
    const CRmData* d = GetData();
    if (!d)
        return;
    m_mapWindow->setWindowTitle(
        QString::fromStdString("Dominant Frequency Map(" + d->m_title + ")"));
    // Applied at each drawing, so the window fits the new bitmap and returns to its place beside
    // the control window even if it was moved.
    m_mapWindow->setGeometry(QRect(dialogs::FrameRect(*this).right() + 1, geometry().top(),
                                   m_bitmap.width() + 10, m_bitmap.height() + 50));
    if (!isVisible())  // opening: beside this window once it stands on the screen
        dialogs::PlaceBesideWhenShown(*m_mapWindow, *this);
    m_mapWindow->show();
    m_mapWindow->update();
}

void CDlgDFMap::OnReCalc()
{
    CRmData* current = Doc().GetCurrentData();
    if (!current)
        return;
    // Recalculation moves to the document's current measurement, which may differ from the one
    // shown so far. It has to be set first, since the three steps below read it through GetData.
    SetData(current);
    Compute();
    DrawMaps();
    ShowMapWindow();
}

void CDlgDFMap::OnZoomChange(int zoom)
{
    // Choosing the same item again would only repeat an identical drawing.
    if (zoom == m_zoom)
        return;
    // Zoom only affects drawing, so the maps are not computed again.
    m_zoom = std::clamp(zoom, 1, 4);
    DrawMaps();
    ShowMapWindow();
}

void CDlgDFMap::SetContour(bool on)
{
    m_contour = on;
    DrawMaps();
    ShowMapWindow();
}

void CDlgDFMap::SetTransparent(bool on)
{
    m_transparent = on;
    DrawMaps();
    ShowMapWindow();
}

void CDlgDFMap::OnSetRange()
{
    // Each field is handled by itself: text that is not a number leaves that limit as it was.
    // Values are rounded to single precision before they are stored.
    if (const auto v = text::ParseDoubleC(m_maxEdit->text().toStdString()))
        m_dfMax = double(float(*v));
    if (const auto v = text::ParseDoubleC(m_minEdit->text().toStdString()))
        m_dfMin = double(float(*v));
    DrawMaps();
    ShowMapWindow();
}

void CDlgDFMap::OnSpin(bool max, int delta)
{
    QLineEdit* e = max ? m_maxEdit : m_minEdit;
    double& stored = max ? m_dfMax : m_dfMin;
    // Counting starts from the text in the field, so a typed value that was not yet set is
    // respected; if it is no number, the stored limit is used. "4.5" with the up button becomes
    // "5.50".
    double v = stored;
    if (const auto parsed = text::ParseDoubleC(e->text().toStdString()))
        v = double(float(*parsed));
    if (delta == 1)
        v += 1.0;
    else if (delta == -1)
        v -= 1.0;
    e->setText(QString::fromStdString(text::FormatC("%.2f", v)));
    // The field shows two decimals while the stored limit keeps the rest: 1.234 raised by one
    // shows 2.23 and stores about 2.234. Any later redraw uses the stored value.
    stored = v;
}

void CDlgDFMap::OnExportCsv()
{
    if (!GetData())
        return;
    const auto path = freqfiles::AskSaveName(
        this, "csv", freqfiles::ExportStem(*GetData(), TheApp().m_exportToCurrentFolder != 0) + "-DF_Map.csv");
    if (!path)
        return;
    // Writes the computed values, so zoom, range and colours have no influence on the file.
    if (!text::WriteLines(*path, DfMapCsvLines(m_maps), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG(DFMap) 0652]: Save csv failed!" + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgDFMap::OnExportBmp()
{
    if (!GetData() || m_bitmap.isNull())
        return;
    const auto path = freqfiles::AskSaveName(this, "bmp", freqfiles::ExportStem(*GetData(), true) + "-DF_Map");
    if (!path)
        return;
    const QImage picture = m_bitmap.convertToFormat(QImage::Format_RGB888);
    // The picture is saved as last drawn, with bars and labels. Save returns the reason of a
    // failure, and an empty string means success.
    if (const std::string reason = imagefile::Save(picture, *path); !reason.empty()) {
        msg::Report("Error[(DFMap) 0653]: Save image failed:\n" + reason);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgDFMap::OnLoadColorFile()
{
    const auto path = freqfiles::AskColourFile(this, TheApp().GetDfMapColorFile());
    if (!path)
        return;
    // The file name is remembered only after the table was read, so a file that fails is not taken
    // up as the next default.
    if (!ReadColorTableFile(m_palette, *path))
        return;
    TheApp().SetDfMapColorFile(*path);
    // The map window lives as long as this window; its close box only hides
    // it, so the new colours bring it back.
    DrawMaps();
    ShowMapWindow();
}

void CDlgDFMap::OnClose()
{
    // Hiding is enough, as the same window object is shown again at the next opening.
    m_mapWindow->hide();
}

void CDlgDFMap::OnDestroyWindow()
{
    m_mapWindow->hide();
    // Frees the maps and the bitmap but not the map window. OnInitDialog computes and draws
    // everything anew, while zoom, range, contour and transparency stay as members.
    m_maps = DfRiMaps();
    m_bitmap = QImage();
}
