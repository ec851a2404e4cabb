/*
 * Draws one pixel's wave with its Hilbert part and phase-space plot, and plays back the phase of
 * the whole region frame by frame. Opening copies the settings into m_block, fixes the transform
 * length m_n, then runs a chain in which each step reads the one before: m_wave, m_pixel,
 * m_picture. Clicks, reloads and gain changes rerun parts of that chain. The map is a second path:
 * OnMapCreate fills m_cube, RenderPhaseFrame turns one of its frames into m_mapBitmap, and the map
 * window paints that bitmap. The map window keeps the frame number, while the control window keeps
 * the cube, the palette and the pixels.
 */
#include "analysis/frequency/gui/CDlgPhaseMap.h"

#include "analysis/frequency/gui/FrequencyPanels.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "analysis/frequency/gui/FrequencyFiles.h"
#include "export/AviWriter.h"
#include "export/gui/CDlgAreaExport.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>
#include <new>

using namespace freqpanel;

// ---- map window ---------------------------------------------------------------------

CDlgPhaseMapMap::CDlgPhaseMapMap(CDlgPhaseMap& owner, QWidget* parent)
    : QDialog(parent), m_owner(owner), m_slider(new QScrollBar(Qt::Horizontal, this))
{
    dialogs::IgnoreEnterEsc(*this);
    m_slider->setObjectName("1719");
    // Runs when the slider's value really changes. ShowFrameNumber blocks this signal, so frames
    // set by code do not come through here and their callers render for themselves.
    connect(m_slider, &QScrollBar::valueChanged, this, [this](int v) {
        m_k = v;
        setWindowTitle(QString::fromStdString(text::FormatC("Phase Mapping( no= %d)", m_k)));
        m_owner.RenderPhaseFrame(m_k);
        update();
    });
}

// Takes over the number and refreshes title and slider, but renders nothing. The bitmap keeps its
// old frame until RenderPhaseFrame is called, as OnMapCreate does right after this.
void CDlgPhaseMapMap::SetFrame(int k)
{
    m_k = k;
    ShowFrameNumber();
}

void CDlgPhaseMapMap::ShowFrameNumber()
{
    setWindowTitle(QString::fromStdString(text::FormatC("Phase Mapping( no= %d)", m_k)));
    // With signals on, setRange or setValue could enter the slider's handler and render the frame
    // a second time.
    m_slider->blockSignals(true);
    // The range must be set before the value, because setValue clamps to the current range. A
    // transform length of 512 gives frames 0 to 511, and a length of 0 still gives the valid range
    // 0 to 0.
    m_slider->setRange(0, std::max(0, m_owner.N() - 1));
    m_slider->setValue(m_k);
    m_slider->blockSignals(false);
    update();
}

void CDlgPhaseMapMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QImage& b = m_owner.MapBitmap();
    p.drawImage(0, 0, b);
    // Placing the slider at each paint keeps it directly under the bitmap after a zoom change. The
    // window is sized 70 pixels taller than the bitmap, which leaves room for these 20.
    m_slider->setGeometry(0, b.height(), b.width(), 20);
}

// ---- control window -------------------------------------------------------------------

CDlgPhaseMap::CDlgPhaseMap(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent,
                      // The window keeps the dialog keys.
                      Options{.closedMessage = WM_PHASE_MAP_CLOSED, .sendClosed = true, .keyFilter = false})
{
    setWindowTitle("Phase Mapping using Hilbert transform");
    setFixedSize(640, 800);
    // The map window's constructor just stores the reference to this half-built object and
    // connects its slider. The window stays hidden until OnMapCreate shows it.
    m_mapWindow = std::make_unique<CDlgPhaseMapMap>(*this, parent);
    AddPanel(*m_mapWindow);
    const int x = 440;
    // A word-wrapped note of the control column.
    const auto note = [this, x](const char* text, int y, int h) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(x, y, 195, h);
        return l;
    };
    connect(dialogs::MakeButton(this, 1339, "Canvas setting\nreload", QRect(x, 10, 150, 40)),
            &QPushButton::clicked, this, &CDlgPhaseMap::OnReloadSettings);
    note("** Please push when you change the setting on [control]page such as [start frm],[end frm],etc. ", 54,
         66);
    auto* gl = new QLabel("Select wave gain", this);
    gl->setGeometry(x, 122, 150, 18);
    m_gainBar = new QScrollBar(Qt::Vertical, this);
    m_gainBar->setObjectName("1218");
    m_gainBar->setRange(0, 46);
    m_gainBar->setGeometry(x + 10, 142, 16, 150);
    // actionTriggered comes from scroll actions, not from setValue, so the setValue in
    // OnInitDialog does not run the gain handler.
    connect(m_gainBar, &QScrollBar::actionTriggered, this, &CDlgPhaseMap::OnWaveGainAction);
    m_gainLabel = new QLabel("100", this);
    m_gainLabel->setObjectName("1284");
    m_gainLabel->setGeometry(x + 40, 212, 60, 18);
    note("(0). If the above image to a mouse click, you can display the waveform and the \"Phase-space\" "
         "plot of the point.",
         300, 80);
    auto* g = new QLabel("Map Control", this);
    g->setGeometry(x, 384, 150, 18);
    note("(1) Create 2D-phase map", 404, 18);
    connect(dialogs::MakeButton(this, 1718, "Map Create", QRect(x, 424, 150, 26)),
            &QPushButton::clicked, this, &CDlgPhaseMap::OnMapCreate);
    auto* zl = new QLabel("Zoom", this);
    zl->setGeometry(x, 459, 40, 18);
    m_zoomList = new QComboBox(this);
    m_zoomList->setObjectName("1720");
    m_zoomList->setGeometry(x + 45, 457, 80, 22);
    // activated reports the user's choice and not setCurrentIndex, so filling the list at opening
    // does not rebuild the bitmap. Index 0 stands for zoom 1.
    connect(m_zoomList, &QComboBox::activated, this, [this](int i) { OnZoomChange(i + 1); });
    m_movieButton = dialogs::MakeButton(this, 1056, "Movie", QRect(x, 489, 150, 26));
    connect(m_movieButton, &QPushButton::clicked, this, &CDlgPhaseMap::OnMovie);
    connect(dialogs::MakeButton(this, 1232, "Save as AVI", QRect(x, 524, 150, 26)),
            &QPushButton::clicked, this, &CDlgPhaseMap::OnSaveAvi);
    connect(dialogs::MakeButton(this, 1055, "Load CSV File\nfor Color Table", QRect(x, 559, 150, 40)),
            &QPushButton::clicked, this, &CDlgPhaseMap::OnLoadColorCsv);
    // Under the other buttons rather than at the window's foot, which a
    // 768-pixel screen cuts off (the window is as tall as its 800-pixel picture).
    connect(dialogs::MakeButton(this, 1419, "Close", QRect(x, 614, 100, 26)), &QPushButton::clicked,
            this, &CModelessWindow::OnCloseButton);
    m_timer.setInterval(10);
    // One tick renders the frame the map window stands on and then moves the number on, wrapping
    // to 0 after the last: with n = 512, frame 511 is followed by 0. The check on n also keeps the
    // modulo from dividing by zero.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_cube.n < 1)
            return;
        const int k = m_mapWindow->Frame();
        RenderPhaseFrame(k);
        m_mapWindow->ShowFrameNumber();
        m_mapWindow->SetFrame((k + 1) % m_cube.n);
    });
}

CDlgPhaseMap::~CDlgPhaseMap() = default;

QPoint CDlgPhaseMap::ClickedPoint() const
{
    // There is no wave before the opening or after OnDestroyWindow; the answer is then a default
    // point (0,0).
    return m_wave ? m_wave->GetPoint() : QPoint();
}

void CDlgPhaseMap::OnInitDialog()
{
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString("Phase Mapping using Hilbert transform(" + d->GetName() + ")"));
    m_waveGain = d->m_info.waveGain;
    // A gain equal to a step opens on the next larger step.
    m_gainBar->setValue(GetPosForWaveGain(m_waveGain, GainLookup::Strict));
    m_gainLabel->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    // The zoom is fitted before m_info is copied into m_block, since Click later converts mouse
    // positions with m_block.zoom.
    d->FitZoomToWindow(420, 300);
    m_block = PhaseBlock(d->m_info);
    m_n = PhaseMapFftSize(d->m_info.startFrame, d->m_info.endFrame);
    m_cube = PhaseCube();
    m_picture = imagefile::NewImage(430, 800, QImage::Format_RGB32);
    // The first point is that of the first wave that is not analog; without such a wave it is the
    // middle of the region, (50,40) for a region of 100 by 80.
    QPoint start(d->m_geometry.roiWidth / 2, d->m_geometry.roiHeight / 2);
    for (const auto& w : d->m_waves)
        if (!w->IsAnalog()) {
            start = w->GetPoint();
            break;
        }
    // These three calls depend on their order: the phase is computed from the wave's values, and
    // the plot reads both. m_n, m_block and m_picture must be set by now.
    MakeClickedWave(start);
    ComputePixelPhase();
    DrawPhaseSpacePlot();
    LoadMapColorTable(m_palette, MapColorRow::SharedMap,
                      TheApp().GetPhaseMapColorFile(), d->m_palette);
    NewMapBitmap();
    m_zoomList->clear();
    for (int z = 1; z <= 4; ++z)
        m_zoomList->addItem(QString("x %1").arg(z));
    // m_zoom starts at 3, so the list opens on its third entry, "x 3", matching the bitmap just
    // made.
    m_zoomList->setCurrentIndex(m_zoom - 1);
    m_movieButton->setText("Movie");
}

// Replaces the wave by a new one at the given point, computed with m_block. m_pixel still belongs
// to the former wave until ComputePixelPhase runs.
void CDlgPhaseMap::MakeClickedWave(QPoint point)
{
    CRmData* d = GetData();
    m_wave = std::make_unique<CRmWave>(d->m_frames, d->m_background, point, d->GetFrameCount(),
                                       WAVE_COLORS[0], false, d->m_geometry);
    m_wave->BindInfo(m_block);
    m_wave->Compute(m_block);
}

void CDlgPhaseMap::ComputePixelPhase()
{
    // The leading :: picks the free function. Without it the member of the same name would be
    // found and its argument list would not match.
    m_pixel = ::ComputePixelPhase(m_wave->GetValues(), m_block.startFrame, m_block.endFrame, m_n);
}

// Redraws the whole picture from m_wave, m_pixel and m_block without computing any phase, so
// callers bring these up to date first. The image is at the top, the wave around y 410, and the
// phase-space plot in the square from (100,500).
void CDlgPhaseMap::DrawPhaseSpacePlot()
{
    CRmData* d = GetData();
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    p.setFont(platform::SuiteFont(14));
    d->DrawImageAt(p, QPoint(10, 10), 0);
    m_wave->SetPosition(QPoint(10, 360), false);
    // The wave and its Hilbert part stay in the wave's box, above the point
    // text and the phase-space plot.
    const QRect box(10, 360, CRmWave::DrawnBoxWidth(m_block) + 1, 101);
    DrawWaveInBox(p, *m_wave, box, 10, 10, m_block, true, false, 0);
    p.setPen(Qt::black);
    Text(p, 10, 500, text::FormatC("pt(%d,%d)", ClickedPoint().x(), ClickedPoint().y()), Align::Left,
         true);
    const int S = m_block.startFrame, E = m_block.endFrame, B = m_block.waveSize;
    // E > S is needed because E - S divides the x positions below.
    if (m_n >= 2 && E > S && !m_pixel.im.empty()) {
        // The factor is negated unless the block is inverted, so positive values normally run down
        // the screen. With a scale of 64 and a Hilbert value of 5, c is -64 and y is 410 + 10 =
        // 420; inverted, y is 400.
        int c = TruncD(m_wave->GetVerticalScale(m_block));
        if (!m_block.inverse)
            c = SubSat(0, c);
        // The Hilbert part at the transform's index i - S for frame i.
        auto im = [&](int i) { return i - S >= 0 && i - S < m_n ? m_pixel.im[std::size_t(i - S)] : 0.0; };
        p.setPen(QPen(QColor(255, 0, 0), 1));
        QPolygon over;
        over << QPoint(10, 410 - ClampCoord(c * im(S) / 32));
        // Spreads frames S to E over B pixels: with S = 100, E = 300 and B = 400, frame 200 lies
        // at x = 100 * 400 / 200 + 10 = 210. Frames beyond the transform's m_n values read 0 and
        // lie on y 410.
        for (int i = S; i <= E; ++i)
            over << QPoint((i - S) * B / (E - S) + 10, 410 - ClampCoord(c * im(i) / 32));
        // The clip must end with this curve. The box stops at y 460, so a clip left in place would
        // hide the phase-space plot below it.
        p.save();
        p.setClipRect(box);
        p.drawPolyline(over);
        p.restore();
    }
    p.setPen(QPen(QColor(100, 100, 100), 1));
    p.drawRect(100, 500, 199, 199);
    p.drawLine(200, 500, 200, 700);
    p.drawLine(100, 600, 300, 600);
    const double dscale = m_pixel.plotScale;
    // plotScale divides the coordinates, so a scale of 0 draws no trajectory.
    if (m_n >= 4 && dscale > 0) {
        p.setPen(QPen(QColor(0, 0, 255), 1));
        QPolygon traj;
        // The Hilbert part runs to the right and the real part upwards from the centre (200,600),
        // with plotScale reaching the edge 100 pixels away. For a scale of 50, im = 25 and re = 50
        // give the point (250,500). The loop takes indices 1 to m_n / 2 - 2, which for 512 is 1 to
        // 254.
        for (int i = 1; i < m_n / 2 - 1; ++i)
            traj << QPoint(200 + ClampCoord(100 * m_pixel.im[std::size_t(i)] / dscale),
                           600 - ClampCoord(100 * m_pixel.re[std::size_t(i)] / dscale));
        // The trajectory stays in the plot's box, off the axis names and the
        // point text around it.
        PanelClip clip(p, QRect(100, 500, 200, 200));
        p.drawPolyline(traj);
    }
    p.setPen(Qt::black);
    Text(p, 100, 600, "V(t)", Align::Right, true);
    Text(p, 200, 702, QString::fromUtf8("V(t+\xce\xb1)").toStdString(), Align::Right, true);
    update();
}

// Makes a blank bitmap for the current zoom, with 20 extra columns at the left for the colour bar:
// a region of 100 by 80 at zoom 3 gives 320 by 240. Callers that want a map in it must render a
// frame afterwards.
void CDlgPhaseMap::NewMapBitmap()
{
    const CRmData* d = GetData();
    const int W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight;
    m_mapBitmap = imagefile::NewImage(m_zoom * W + 20, std::max(m_zoom * H, 1), QImage::Format_RGB32);
    m_mapBitmap.fill(Qt::white);
}

void CDlgPhaseMap::RenderPhaseFrame(int k)
{
    // The bitmap is null once OnDestroyWindow has dropped it, and a painter cannot work on a null
    // image.
    if (m_mapBitmap.isNull())
        return;
    m_mapBitmap.fill(Qt::white);
    try {
        DrawPhaseFrameInto(k);
    } catch (const std::bad_alloc&) {
        // Without the frame image or its colour bar the map stays white until
        // a later frame gets them.
        m_mapBitmap.fill(Qt::white);
        msg::Report("Error[DLG(DFMap) 0650]: memory error");
    }
}

// Draws the frame, the colour bar and the two end labels into m_mapBitmap. It may throw
// std::bad_alloc partway; RenderPhaseFrame catches that and wipes whatever was already drawn.
void CDlgPhaseMap::DrawPhaseFrameInto(int k)
{
    DibBuffer frame;
    ::RenderPhaseFrame(m_cube, k, m_palette.palette, frame);
    QPainter p(&m_mapBitmap);
    // Starts at x 20, beside the bar, and stretches the frame to m_zoom times the cube's own size.
    p.drawImage(QRect(20, 0, m_zoom * m_cube.width, m_zoom * m_cube.height), frame.ToQImage());
    DibBuffer bar(20, 256);
    // Row r of the bar holds palette entry r across its full width; the bar is then stretched to
    // the bitmap's height less 20.
    for (int r = 0; r < 256; ++r)
        for (int x = 0; x < 20; ++x) {
            const std::uint8_t* e = m_palette.palette.Entry(r);
            std::copy(e, e + 3, bar.Pixel(x, r));
        }
    p.drawImage(QRect(0, 10, 10, std::max(1, m_mapBitmap.height() - 20)), bar.ToQImage());
    p.setPen(Qt::black);
    p.setFont(platform::SuiteFont(12));
    Text(p, 0, 0, QString::fromUtf8("\xcf\x80").toStdString());
    Text(p, 0, m_mapBitmap.height() - 20, QString::fromUtf8("-\xcf\x80").toStdString());
}

void CDlgPhaseMap::OnReloadSettings()
{
    CRmData* d = GetData();
    if (!d)
        return;
    d->FitZoomToWindow(420, 300);
    m_block = PhaseBlock(d->m_info);
    // The fresh block carries the measurement's gain, so the gain chosen in this window is put
    // back to keep wave, slider and label in agreement.
    m_block.waveGain = m_waveGain;
    QPoint start(d->m_geometry.roiWidth / 2, d->m_geometry.roiHeight / 2);
    for (const auto& w : d->m_waves)
        if (!w->IsAnalog()) {
            start = w->GetPoint();
            break;
        }
    // The point goes back to the measurement's first optical wave or the region's middle, even if
    // another pixel was clicked. A map already in m_cube stays until the next OnMapCreate.
    MakeClickedWave(start);
    ComputePixelPhase();
    DrawPhaseSpacePlot();
}

// Qt sends this signal after moving the slider position but before changing the value, so value()
// still gives the old position. The step is worked out anew from it and replaces Qt's own.
void CDlgPhaseMap::OnWaveGainAction(int action)
{
    int pos = m_gainBar->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: if (pos > 0) --pos; break;
    case QAbstractSlider::SliderSingleStepAdd: if (pos < 46) ++pos; break;
    // Paging never lands on an end: 11 goes to 1 but 10 stays, and 35 goes to 45 but 36 stays.
    case QAbstractSlider::SliderPageStepSub: if (pos > 10) pos -= 10; break;
    case QAbstractSlider::SliderPageStepAdd: if (pos < 36) pos += 10; break;
    case QAbstractSlider::SliderMove: pos = m_gainBar->sliderPosition(); break;
    // Other actions, such as a jump to either end, leave pos at the old value, and
    // setSliderPosition then takes the move back.
    default: break;
    }
    m_gainBar->setSliderPosition(pos);
    m_waveGain = GetWaveGainForPos(pos);
    m_gainLabel->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    m_block.waveGain = m_waveGain;
    if (m_wave) {
        m_wave->Compute(m_block);
        DrawPhaseSpacePlot();
    }
}

void CDlgPhaseMap::OnMapCreate()
{
    CRmData* d = GetData();
    if (!d || !m_wave)
        return;
    {
        dialogs::WaitCursor wait;
        // The last map's memory is reused (its waves' work buffer, and its
        // indices when the new map has their size): a new cube's hundreds
        // of megabytes would be fresh memory that the system backs page by
        // page on the first writes. Until the new map is made there is none.
        PhaseCube cube = std::move(m_cube);
        // A move may leave plain numbers such as n unchanged in the source. Assigning an empty
        // cube makes the n < 1 checks see no map, also when the computation below throws.
        m_cube = PhaseCube();
        ComputePhaseCube(d->m_frames, d->m_background, d->m_geometry, m_block, d->m_info,
                         m_wave->GetVerticalScale(m_block), cube);
        // The transform length stays the one of the opening.
        m_cube = std::move(cube);
    }
    // A map window not shown opens from its template.
    if (!m_mapWindow->isVisible())
        m_mapTemplate.Open(*m_mapWindow);
    // SetFrame does not render, so frame 0 is drawn explicitly on the next line.
    m_mapWindow->SetFrame(0);
    RenderPhaseFrame(0);
    // Opens the map directly to the right of this window's frame. The extra height holds the
    // slider under the bitmap.
    m_mapWindow->setGeometry(QRect(dialogs::FrameRect(*this).right() + 1, geometry().top(),
                                   m_mapBitmap.width() + 20, m_mapBitmap.height() + 70));
    m_mapWindow->show();
    m_mapWindow->update();
}

// The new bitmap is blank. A visible map window gets its current frame drawn at once; for a hidden
// one the bitmap stays white until something renders again.
void CDlgPhaseMap::OnZoomChange(int zoom)
{
    m_zoom = std::clamp(zoom, 1, 4);
    NewMapBitmap();
    if (m_mapWindow->isVisible()) {
        RenderPhaseFrame(m_mapWindow->Frame());
        m_mapWindow->resize(m_mapBitmap.width() + 20, m_mapBitmap.height() + 70);
        m_mapWindow->update();
    }
}

void CDlgPhaseMap::OnMovie()
{
    // Only a map is needed: the map window's close box hides it, and the
    // movie runs in it all the same.
    if (m_cube.n < 1)
        return;
    // The button toggles. Stopping leaves the frame number alone, so the next start goes on from
    // the same frame.
    if (m_timer.isActive()) {
        m_timer.stop();
        m_movieButton->setText("Movie");
        return;
    }
    m_movieButton->setText("Stop");
    m_timer.start();
}

void CDlgPhaseMap::OnSaveAvi()
{
    CRmData* d = GetData();
    if (!d)
        return;
    const auto chosen = freqfiles::AskSaveName(this, "avi", freqfiles::ExportStem(*d, false));
    if (!chosen)
        return;
    // The compressor choice (uncompressed by default); Cancel ends silently.
    exporting::AviCompression compression;
    if (!ChooseAviCompressor(this, compression))
        return;
    // Before the first "Map Create" no pixel has a phase yet: the movie has
    // the transform's N frames of the region with every pixel black.
    PhaseCube none;
    if (m_cube.n < 1) {
        none.n = m_n;
        none.width = d->m_geometry.roiWidth;
        none.height = d->m_geometry.roiHeight;
        // The sizes are widened before multiplying, so the product is not formed in int. Zero
        // marks every pixel as having no phase.
        none.active.assign(std::size_t(none.width) * std::size_t(none.height), 0);
    }
    bool ok;
    {
        dialogs::WaitCursor wait;
        ok = WritePhaseAvi(m_cube.n < 1 ? none : m_cube, m_palette.palette, *chosen, compression);
    }
    // A failed write shows no status text from here.
    if (ok)
        Doc().ShowStatusText("file saved : " + *chosen);
}

void CDlgPhaseMap::OnLoadColorCsv()
{
    const auto path = freqfiles::AskColourFile(this, TheApp().GetPhaseMapColorFile());
    if (!path || !ReadColorTableFile(m_palette, *path))
        return;
    // The path is remembered after the table has been read, so a file that fails to load does not
    // replace the stored one.
    TheApp().SetPhaseMapColorFile(*path);
    if (m_mapWindow->isVisible()) {
        RenderPhaseFrame(m_mapWindow->Frame());
        m_mapWindow->ShowFrameNumber();
    }
}

// Moves the wave to the clicked pixel. Clicks outside the image, which is drawn from (10,10),
// change nothing.
void CDlgPhaseMap::Click(QPoint pt)
{
    CRmData* d = GetData();
    if (!d || !m_wave)
        return;
    const QRect image = d->GetImageRect();
    if (!QRect(10, 10, image.width(), image.height()).contains(pt))
        return;
    const int z = m_block.zoom;
    // A positive zoom enlarges and a negative one shrinks. A click at (70,40) gives pixel (20,10)
    // at zoom 3, and (120,60) at zoom -2.
    const QPoint point = z > 0 ? QPoint((pt.x() - 10) / z, (pt.y() - 10) / z)
                               : QPoint((pt.x() - 10) * -z, (pt.y() - 10) * -z);
    m_wave->SetPoint(point);
    m_wave->Compute(m_block);
    ComputePixelPhase();
    DrawPhaseSpacePlot();
}

// Closing stops the movie, restores the zoom that the opening fitted, and hides the map. The cube
// and images are freed separately, in OnDestroyWindow.
void CDlgPhaseMap::OnClose()
{
    // The movie ends before anything is freed.
    m_timer.stop();
    m_movieButton->setText("Movie");
    if (CRmData* d = GetData())
        d->RestoreZoom();
    m_mapWindow->hide();
}

void CDlgPhaseMap::OnDestroyWindow()
{
    m_timer.stop();
    m_mapWindow->hide();
    // After this the wave is gone and both images are null, which ClickedPoint, RenderPhaseFrame
    // and paintEvent check for.
    m_wave.reset();
    m_cube = PhaseCube();
    m_picture = QImage();
    m_mapBitmap = QImage();
}

void CDlgPhaseMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // The picture is 430 pixels wide, so it ends before the control column at x 440.
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
}

void CDlgPhaseMap::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Click(e->position().toPoint());
    CModelessWindow::mousePressEvent(e);
}
