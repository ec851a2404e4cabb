/*
 * Correlates the pixels of a measurement with up to three reference waves and shows the result as
 * a coloured map. OnInitDialog loads the settings and places the references; dragging a marker
 * recomputes that one wave. OnCreateMap turns the reference waves into m_maps, and RenderMap turns
 * those into m_counts and m_mapBitmap, which the map window paints by reference. Zoom, threshold,
 * mode and colours are only stored when changed; the map takes them up at the next ReDraw, which
 * skips the correlation. A moved reference or a larger wave count needs CreateMap again.
 */
#include "analysis/frequency/gui/CDlgCorrelOfWave.h"

#include "canvas/ImageFile.h"
#include "analysis/frequency/gui/FrequencyPanels.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "analysis/frequency/gui/FrequencyFiles.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

using namespace freqpanel;

namespace {

// Same order as the items of the zoom list, because the item index picks the factor: index 4 is "
// x6" and gives 6. OnInitDialog searches the table the other way round.
constexpr int kZooms[6] = {1, 2, 3, 4, 6, 8};
const char* kSection = "CorrelMap";
CorrelColorChooser g_chooser;

}  // namespace

void SetCorrelColorChooser(CorrelColorChooser chooser)
{
    // The chooser stays for the whole program and answers every later EditCorrelColors; setting an
    // empty function brings the colour dialog back.
    g_chooser = std::move(chooser);
}

// ---- map window --------------------------------------------------------------------

CDlgCorrelMap::CDlgCorrelMap(const QImage& bitmap, std::function<void()> closed, QWidget* parent)
    : QDialog(parent), m_bitmap(bitmap), m_closed(std::move(closed))
{
    dialogs::IgnoreEnterEsc(*this);
}

void CDlgCorrelMap::paintEvent(QPaintEvent*)
{
    // m_bitmap is a reference to the tool window's bitmap, so a newly rendered map appears with
    // the next repaint and the tool window's member must outlive this window.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, m_bitmap);
}

void CDlgCorrelMap::closeEvent(QCloseEvent* e)
{
    // Refusing the event keeps Qt from closing the window itself. The callback hides it and
    // schedules the deletion for later, so the object still exists while this handler returns.
    e->ignore();
    if (m_closed)
        m_closed();
}

// ---- colour editor -------------------------------------------------------------------

std::optional<CorrelColors> EditCorrelColors(QWidget* parent, const CorrelColors& colors)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(QString::fromUtf8("Color Edit for \xef\xbc\xa3\xef\xbd\x8f\xef\xbd\x92\xef\xbd\x92\xef\xbd\x85\xef\xbd\x8c Map"));
    dlg.setFixedSize(300, 170);
    // The swatches change this copy only, so Cancel leaves the caller's colours untouched.
    CorrelColors edit = colors;
    const int ids[9] = {1517, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062};
    QPushButton* swatches[9];
    auto paint = [&](int e) {
        const QColor c = FromColorRef(edit[std::size_t(e)]);
        swatches[e]->setStyleSheet(QString("background-color: %1;").arg(c.name()));
    };
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString("Wave %1").arg(i + 1), &dlg);
        l->setGeometry(10, 30 + 35 * i, 60, 20);
        auto* c = new QLabel(QString("Color %1").arg(i + 1), &dlg);
        c->setGeometry(80 + 70 * i, 8, 60, 18);
        for (int j = 0; j < 3; ++j) {
            // Entries run row by row: wave 2 with colour 3 is i = 1, j = 2, so entry 5.
            // CorrelColors uses the same index throughout this window.
            const int e = i * 3 + j;
            swatches[e] = dialogs::MakeButton(&dlg, ids[e], "", QRect(80 + 70 * j, 28 + 35 * i, 60, 26));
            paint(e);
            // The entry number is captured by value because it differs for each swatch. The other
            // captures are references to locals, which is fine as the dialog does not outlive this
            // function.
            QObject::connect(swatches[e], &QPushButton::clicked, &dlg, [&, e] {
                std::optional<std::uint32_t> chosen;
                if (g_chooser) {
                    chosen = g_chooser(e, edit[std::size_t(e)]);
                } else {
                    const QColor c = QColorDialog::getColor(FromColorRef(edit[std::size_t(e)]), &dlg);
                    // Packs the colour with red in the lowest byte: red 255, green 128, blue 0
                    // gives 255 + 128 * 256 = 33023. A dismissed dialog returns an invalid colour,
                    // so chosen stays empty and the swatch keeps its old one.
                    if (c.isValid())
                        chosen = std::uint32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
                }
                if (chosen) {
                    edit[std::size_t(e)] = *chosen;
                    paint(e);
                }
            });
        }
    }
    QObject::connect(dialogs::MakeButton(&dlg, 1, "OK", QRect(120, 135, 80, 26)),
                     &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(dialogs::MakeButton(&dlg, 2, "Cancel", QRect(210, 135, 80, 26)),
                     &QPushButton::clicked, &dlg, &QDialog::reject);
    if (g_chooser) {
        // Tests: every swatch is offered once, then OK.
        for (int e = 0; e < 9; ++e)
            swatches[e]->click();
        // click() runs the handlers before it returns, so the copy is complete here without the
        // dialog ever being shown.
        return edit;
    }
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit;
}

// ---- tool window ---------------------------------------------------------------------

CDlgCorrelOfWave::CDlgCorrelOfWave(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_CORREL_OF_WAVE_CLOSED, .sendClosed = true}),
      m_colors(DefaultCorrelColors())
{
    setFixedSize(640, 720);
    // Without tracking, Qt would send moves only while a button is down. PanelMove therefore also
    // gets plain hovering and has to check m_drag itself.
    setMouseTracking(true);
    const int x = 440;
    auto* l1 = new QLabel("(1). Set wave num", this);
    l1->setGeometry(x, 10, 150, 18);
    m_waveNumList = new QComboBox(this);
    m_waveNumList->setObjectName("1513");
    m_waveNumList->addItems({" 1", " 2", " 3"});
    m_waveNumList->setGeometry(x, 30, 80, 22);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so OnInitDialog can
    // fill the lists without running these handlers.
    connect(m_waveNumList, &QComboBox::activated, this, [this](int i) { SetWaveNum(i + 1); });
    auto* l2 = new QLabel("(2). Drag referrence wave point.", this);
    l2->setGeometry(x, 60, 190, 18);
    auto* l3 = new QLabel("(3)", this);
    l3->setGeometry(x, 90, 30, 18);
    connect(dialogs::MakeButton(this, 1028, "CreateMap", QRect(x + 30, 86, 110, 26)),
            &QPushButton::clicked, this, &CDlgCorrelOfWave::OnCreateMap);
    auto* l4 = new QLabel("(4). Map Control  ", this);
    l4->setGeometry(x, 125, 150, 18);
    auto* zl = new QLabel("Zoom", this);
    zl->setGeometry(x, 150, 40, 18);
    m_zoomList = new QComboBox(this);
    m_zoomList->setObjectName("1120");
    m_zoomList->addItems({" x1", " x2", " x3", " x4", " x6", " x8"});
    m_zoomList->setGeometry(x + 45, 148, 70, 22);
    connect(m_zoomList, &QComboBox::activated, this, [this](int i) { SetZoom(kZooms[i]); });
    m_transparentBox = new QCheckBox("Transparent", this);
    m_transparentBox->setObjectName("1514");
    m_transparentBox->setGeometry(x, 178, 120, 20);
    connect(m_transparentBox, &QCheckBox::clicked, this,
            [this](bool on) { m_settings.transparent = on; });
    m_single = new QRadioButton("Single Color", this);
    m_single->setObjectName("1515");
    m_single->setGeometry(x, 205, 120, 20);
    m_grad = new QRadioButton("Gradiation Color", this);
    m_grad->setObjectName("1516");
    m_grad->setGeometry(x, 230, 140, 20);
    // Each mode has its own threshold list, and just the list of the active mode is enabled. The
    // lambda reads the list pointers when a button is clicked, so it may be defined before the
    // lists are made.
    auto mode = [this](bool gradation) {
        m_settings.gradation = gradation;
        m_gradList->setEnabled(gradation);
        m_singleList->setEnabled(!gradation);
    };
    connect(m_single, &QRadioButton::clicked, this, [mode] { mode(false); });
    connect(m_grad, &QRadioButton::clicked, this, [mode] { mode(true); });
    auto* tl = new QLabel("Threshold", this);
    tl->setGeometry(x, 258, 100, 18);
    m_singleList = new QComboBox(this);
    m_singleList->setObjectName("1122");
    m_singleList->addItems({"90%", "80%", "70%", "60%", "50%"});
    m_singleList->setGeometry(x, 278, 80, 22);
    // The items fall in steps of 10 from 90, so index 1 stores 80. OnInitDialog inverts the
    // formula, and both must change together with the items.
    connect(m_singleList, &QComboBox::activated, this,
            [this](int i) { m_settings.thresSingle = 90 - 10 * i; });
    m_gradList = new QComboBox(this);
    m_gradList->setObjectName("1121");
    m_gradList->addItems({"20%", "30%", "40%", "50%", "60%", "70%"});
    m_gradList->setGeometry(x + 90, 278, 80, 22);
    // The items rise in steps of 10 from 20, so index 4 stores 60.
    connect(m_gradList, &QComboBox::activated, this,
            [this](int i) { m_settings.thresGradiant = 20 + 10 * i; });
    connect(dialogs::MakeButton(this, 1232, "ReDraw", QRect(x, 310, 100, 26)), &QPushButton::clicked,
            this, &CDlgCorrelOfWave::OnReDraw);
    connect(dialogs::MakeButton(this, 1054, "Color Edit", QRect(x, 345, 100, 26)),
            &QPushButton::clicked, this, &CDlgCorrelOfWave::OnColorEdit);
    connect(dialogs::MakeButton(this, 1502, "Save CSV", QRect(x, 380, 150, 26)),
            &QPushButton::clicked, this, &CDlgCorrelOfWave::OnSaveCsv);
    connect(dialogs::MakeButton(this, 1055, "Save Map by BMP", QRect(x, 415, 150, 26)),
            &QPushButton::clicked, this, &CDlgCorrelOfWave::OnSaveMapBmp);
    connect(dialogs::MakeButton(this, 1419, "Close", QRect(x, 680, 100, 26)), &QPushButton::clicked,
            this, &CModelessWindow::OnCloseButton);
}

CDlgCorrelOfWave::~CDlgCorrelOfWave() = default;

void CDlgCorrelOfWave::ReadProfile()
{
    platform::Profile& p = TheApp().GetProfile();
    // Clamped because the number is used to index m_refs, which holds three waves.
    m_settings.waveNum = std::clamp(p.GetInt(kSection, "WaveNum", 3), 1, 3);
    // A zoom that is not in kZooms is accepted here and replaced by OnInitDialog.
    m_zoom = p.GetInt(kSection, "Zoom", 4);
    m_settings.transparent = p.GetInt(kSection, "Transparent", 0) != 0;
    m_settings.gradation = p.GetInt(kSection, "Gradiation", 0) != 0;
    m_settings.thresSingle = p.GetInt(kSection, "ThresSingle", 80);
    m_settings.thresGradiant = p.GetInt(kSection, "ThresGradiant", 60);
    // Keys run from RGB00 to RGB22, wave first and colour second. The current entry serves as the
    // default, so a missing key keeps the colour already in m_colors.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_colors[std::size_t(i * 3 + j)] = std::uint32_t(p.GetInt(
                kSection, text::FormatC("RGB%d%d", i, j), int(m_colors[std::size_t(i * 3 + j)])));
}

void CDlgCorrelOfWave::WriteProfile()
{
    platform::Profile& p = TheApp().GetProfile();
    p.WriteInt(kSection, "WaveNum", m_settings.waveNum);
    p.WriteInt(kSection, "Zoom", m_zoom);
    p.WriteInt(kSection, "Transparent", m_settings.transparent ? 1 : 0);
    p.WriteInt(kSection, "Gradiation", m_settings.gradation ? 1 : 0);
    p.WriteInt(kSection, "ThresSingle", m_settings.thresSingle);
    p.WriteInt(kSection, "ThresGradiant", m_settings.thresGradiant);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.WriteInt(kSection, text::FormatC("RGB%d%d", i, j), int(m_colors[std::size_t(i * 3 + j)]));
}

void CDlgCorrelOfWave::OnInitDialog()
{
    // The profile comes first, since the controls below and the colours of the reference waves are
    // taken from it.
    ReadProfile();
    CRmData* d = GetData();
    setWindowTitle(QString::fromStdString("Correlation of Wave form : " + d->GetName()));
    m_waveNumList->setCurrentIndex(m_settings.waveNum - 1);
    int zoomItem = -1;
    for (int i = 0; i < 6; ++i)
        if (kZooms[i] == m_zoom)
            zoomItem = i;
    if (zoomItem < 0)
        m_zoom = 4;  // a zoom outside the list: the combo shows none, the map uses 4
    m_zoomList->setCurrentIndex(zoomItem);
    (m_settings.gradation ? m_grad : m_single)->setChecked(true);
    m_gradList->setEnabled(m_settings.gradation);
    m_singleList->setEnabled(!m_settings.gradation);
    // Inverse of the list handlers: a single threshold of 80 gives index 1, and a gradation
    // threshold of 60 gives index 4.
    m_singleList->setCurrentIndex((90 - m_settings.thresSingle) / 10);
    m_gradList->setCurrentIndex((m_settings.thresGradiant - 20) / 10);
    m_transparentBox->setChecked(m_settings.transparent);
    // Results of an earlier opening are dropped, so ReDraw and the two save buttons do nothing
    // until a map is created.
    m_maps.clear();
    m_counts = {};
    m_mapBitmap = QImage();
    // The picture is 430 wide, which leaves it clear of the controls starting at x = 440.
    m_tool = imagefile::NewImage(430, 720, QImage::Format_RGB32);
    // The zoom belongs to the measurement, not to this window, so OnClose has to give it back with
    // RestoreZoom.
    d->FitZoomToWindow(420, 300);
    // Needed before the references are built, as each one is bound to this block and computed with
    // it. Later drags and drawings use the same block.
    m_block = CorrelationBlock(d->m_info);
    const RmGeometry& g = d->m_geometry;
    // The first three waves that are not analog lend their points to the references.
    std::vector<QPoint> points;
    for (const auto& w : d->m_waves)
        if (!w->IsAnalog() && points.size() < 3)
            points.push_back(w->GetPoint());
    // Stand in by position for the waves that are lacking. With one optical wave in a 128 x 128
    // region, reference 1 takes its point, reference 2 takes (10,10) and reference 3 takes
    // (118,118).
    const QPoint defaults[3] = {QPoint(g.roiWidth / 2, g.roiHeight / 2), QPoint(10, 10),
                                QPoint(g.roiWidth - 10, g.roiHeight - 10)};
    // All three references are built whatever the wave count, so raising the count later finds
    // them ready. Each is drawn in the first colour of its row, entry 0, 3 or 6.
    for (int i = 0; i < 3; ++i) {
        const QPoint p = i < int(points.size()) ? points[std::size_t(i)] : defaults[i];
        m_refs[std::size_t(i)] = std::make_unique<CRmWave>(d->m_frames, d->m_background, p,
                                                           d->GetFrameCount(),
                                                           m_colors[std::size_t(i * 3)], false, g);
        m_refs[std::size_t(i)]->BindInfo(m_block);
        m_refs[std::size_t(i)]->Compute(m_block);
    }
    m_drag = -1;
    DrawToolPicture();
}

void CDlgCorrelOfWave::DrawToolPicture()
{
    CRmData* d = GetData();
    // m_tool is null before the dialog is initialised and after OnDestroyWindow; there is nothing
    // to draw into then.
    if (!d || m_tool.isNull())
        return;
    m_tool.fill(Qt::white);
    QPainter p(&m_tool);
    p.setFont(platform::SuiteFont(14));
    d->DrawImageAt(p, QPoint(10, 10), 0);
    for (int i = 0; i < m_settings.waveNum; ++i) {
        // The rows start at 300, 410 and 520, below the image area, and the last one ends at 630
        // of the 720 pixels.
        const int a = 300 + 110 * i;
        CRmWave& w = *m_refs[std::size_t(i)];
        w.SetPosition(QPoint(10, a + 10), false);
        // Each reference stays in its 110-pixel row, clear of the others.
        DrawWaveInBox(p, w, QRect(10, a, CRmWave::DrawnBoxWidth(m_block) + 1, 110), 10, 10,
                      m_block, true, false, 0);
        p.setPen(Qt::black);
        p.drawLine(10, a, 10, a + 100);
        // Five ticks, 25 pixels apart, divide the 100-pixel axis into quarters.
        for (int b = a; b <= a + 100; b += 25)
            p.drawLine(5, b, 15, b);
        Text(p, 20, a, text::FormatC("Ref%d Wave(%d,%d)", i + 1, w.GetPoint().x(), w.GetPoint().y()));
    }
}

void CDlgCorrelOfWave::SetWaveNum(int n)
{
    // Only the count and the tool picture change. Maps already computed stay, and RenderMap limits
    // itself to as many waves as there are maps.
    m_settings.waveNum = std::clamp(n, 1, 3);
    DrawToolPicture();
    update();
}

void CDlgCorrelOfWave::SetZoom(int zoom)
{
    // Takes effect when RenderMap runs next, through ReDraw or CreateMap.
    m_zoom = zoom;
}

void CDlgCorrelOfWave::OnCreateMap()
{
    CRmData* d = GetData();
    if (!d)
        return;
    {
        dialogs::WaitCursor wait;
        std::vector<std::vector<double>> refs;
        // Only the references in use are passed on, so m_maps is made for the wave count of this
        // moment.
        for (int i = 0; i < m_settings.waveNum; ++i)
            refs.push_back(m_refs[std::size_t(i)]->GetValues());
        m_maps = ComputeCorrelationMaps(d->m_frames, d->m_background, d->m_geometry, m_block, refs,
                                        d->m_info.startFrame, d->m_info.endFrame);
    }
    RenderMap();
}

void CDlgCorrelOfWave::OnReDraw()
{
    // Renders the stored maps with the present settings. Before the first CreateMap there are none
    // and the button has no effect.
    if (!m_maps.empty())
        RenderMap();
}

void CDlgCorrelOfWave::RenderMap()
{
    CRmData* d = GetData();
    const int W = d->m_geometry.roiWidth, H = d->m_geometry.roiHeight, Z = m_zoom;
    DibBuffer image;
    CorrelRenderSettings s = m_settings;
    // The count may have been raised since the maps were made: with one map and a count of 3, one
    // wave is drawn. The cap is put on a copy, so the user's setting survives.
    s.waveNum = std::min<int>(s.waveNum, int(m_maps.size()));
    RenderCorrelationMap(m_maps, d->m_background, d->m_geometry, d->m_info, s, m_colors, image,
                         m_counts);
    // The map is at least as tall as the legend beside it, so that a small
    // map does not cut off the legend of its second and third reference.
    const QFont font = platform::SuiteFont(14);
    // The last legend block starts at 40 + 100 * (n - 1), and with gradation its total line lies
    // 60 lower. Three waves with gradation and a font height of up to 15 need 40 + 200 + 60 + 15 +
    // 5 = 320 pixels.
    const int legendBottom = 40 + 100 * (std::max(s.waveNum, 1) - 1) + (s.gradation ? 60 : 0) +
                             std::max(QFontMetrics(font).height(), 15) + 5;
    // The legend gets a 200-pixel column. Drawing goes to a canvas 100 pixels wider, which is
    // cropped at the end: zoom 4 and a width of 100 give a canvas of 700 and a picture of 600.
    const int mapW = Z * W + 200, mapH = std::max(Z * H, legendBottom);
    m_mapBitmap = imagefile::NewImage(Z * W + 300, mapH, QImage::Format_RGB32);
    m_mapBitmap.fill(Qt::white);
    QPainter p(&m_mapBitmap);
    p.setFont(font);
    p.drawImage(QRect(0, 0, Z * W, Z * H), image.ToQImage());
    const int X = Z * W;
    for (int l = 0; l < s.waveNum; ++l) {
        const int top = 40 + 100 * l;
        // Filled by RenderCorrelationMap just above, so the legend shows the counts of this
        // rendering.
        const auto& c = m_counts[std::size_t(l)];
        p.setPen(Qt::black);
        Text(p, X + 10, top - 20, text::FormatC("[REF%d]", l + 1));
        auto swatch = [&](int y, int colour) {
            p.setPen(Qt::black);
            p.setBrush(FromColorRef(m_colors[std::size_t(l * 3 + colour)]));
            p.drawRect(X + 10, y, 14, 14);
            p.setBrush(Qt::NoBrush);
        };
        // Single colour has one band, from 100 down to the threshold, so one count and one swatch
        // complete the block.
        if (!s.gradation) {
            Text(p, X + 30, top, text::FormatC(" 100-%d%% %5dpix", s.thresSingle, c[0]));
            swatch(top, 0);
            continue;
        }
        Text(p, X + 30, top, text::FormatC("100-90%% %5dpix", c[0]));
        swatch(top, 0);
        Text(p, X + 30, top + 20, text::FormatC(" 90-70%% %5dpix", c[1]));
        swatch(top + 20, 1);
        int total = c[0] + c[1];
        // The third band runs from 70 down to the threshold. At a threshold of 70 it has no width
        // and is left out of the legend and the total. Counts of 120, 80 and 40 give a total of
        // 240 at 60, but 200 at 70.
        if (s.thresGradiant < 70) {
            Text(p, X + 30, top + 40, text::FormatC(" 70-%d%% %5dpix", s.thresGradiant, c[2]));
            swatch(top + 40, 2);
            total += c[2];
        }
        Text(p, X + 80, top + 60, text::FormatC("total = %5dpix", total));
    }
    // The painter must be finished before the image it draws on is replaced by its cropped copy.
    p.end();
    m_mapBitmap = m_mapBitmap.copy(0, 0, mapW, mapH);
    // The window is made for the first map, or again after its close box removed it; otherwise it
    // is reused and merely repainted. It holds a reference to m_mapBitmap, so assigning a new
    // image to that member is enough.
    if (!m_mapWindow) {
        m_mapWindow = std::make_unique<CDlgCorrelMap>(
            m_mapBitmap, [this] { OnPrivateMessage({WM_CORREL_MAP_CLOSED, 0, 0, nullptr}); },
            parentWidget());
        AddPanel(*m_mapWindow);
    }
    m_mapWindow->setWindowTitle(QString::fromStdString("Correlation Map(" + d->GetName() + ")"));
    m_mapWindow->setGeometry(QRect(dialogs::FrameRect(*this).right() + 1, geometry().top(), mapW + 10, mapH + 50));
    m_mapWindow->show();
    // show() does nothing for a window that is already visible, so the repaint is asked for
    // explicitly.
    m_mapWindow->update();
}

bool CDlgCorrelOfWave::MapWindowOpen() const
{
    // OnClose hides the window without destroying it, so existence alone does not mean it is open.
    return m_mapWindow && m_mapWindow->isVisible();
}

std::intptr_t CDlgCorrelOfWave::OnPrivateMessage(const view::PrivateMessage& message)
{
    if (message.message == WM_CORREL_MAP_CLOSED && m_mapWindow) {
        m_mapWindow->hide();
        // The message arrives from within the map window's own closeEvent, so deleting it on the
        // spot would destroy an object whose handler is still running. deleteLater waits for the
        // event loop, and release() keeps the unique_ptr from deleting it a second time. The empty
        // pointer makes RenderMap build a new window.
        m_mapWindow->deleteLater();
        m_mapWindow.release();
    }
    return 0;
}

void CDlgCorrelOfWave::OnSaveCsv()
{
    CRmData* d = GetData();
    // Nothing is computed before the first "CreateMap".
    if (!d || m_maps.empty())
        return;
    const auto path = freqfiles::AskSaveName(
        this, "csv", freqfiles::ExportStem(*d, TheApp().m_exportToCurrentFolder != 0) + "-CorrelMap.csv");
    if (!path)
        return;
    // The same cap as in RenderMap, so no wave is written that has no map.
    CorrelRenderSettings s = m_settings;
    s.waveNum = std::min<int>(s.waveNum, int(m_maps.size()));
    if (!text::WriteLines(*path,
                          CorrelationCsvLines(m_maps, d->m_geometry.roiWidth,
                                              d->m_geometry.roiHeight, s, m_counts),
                          text::LineEnd::CrLf)) {
        msg::Report("Error[Dlg(Correl) 0720]: File can not open! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgCorrelOfWave::OnSaveMapBmp()
{
    if (!GetData() || m_mapBitmap.isNull())
        return;
    const auto path = freqfiles::AskSaveName(this, "bmp", freqfiles::ExportStem(*GetData(), false) + "-CorrelMap");
    if (!path)
        return;
    // Save returns the reason of a failure as text; an empty string means success.
    if (!imagefile::Save(m_mapBitmap.convertToFormat(QImage::Format_RGB888), *path).empty()) {
        msg::Report("Error[Dlg(Correl) 0721]: Save image failed! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgCorrelOfWave::OnColorEdit()
{
    const auto edited = EditCorrelColors(this, m_colors);
    if (!edited)
        return;
    m_colors = *edited;
    // The references on display take the first colour of their row at once. The map keeps its old
    // colours until ReDraw.
    for (int i = 0; i < m_settings.waveNum; ++i)
        if (m_refs[std::size_t(i)])
            m_refs[std::size_t(i)]->SetColor(m_colors[std::size_t(i * 3)]);
    DrawToolPicture();
    update();
}

void CDlgCorrelOfWave::PanelPress(QPoint pt)
{
    CRmData* d = GetData();
    if (!d)
        return;
    const QRect image = d->GetImageRect();
    // Same offset of 10 at which DrawToolPicture places the image. The picture is painted at the
    // window's origin, so window and picture coordinates agree.
    if (!QRect(10, 10, image.width(), image.height()).contains(pt))
        return;
    // Where markers overlap, the reference with the lowest number is taken.
    for (int i = 0; i < m_settings.waveNum; ++i)
        if (m_refs[std::size_t(i)]->GetMarkerRect().contains(pt)) {
            m_drag = i;
            return;
        }
}

void CDlgCorrelOfWave::PanelMove(QPoint pt)
{
    CRmData* d = GetData();
    if (m_drag < 0 || !d)
        return;
    const QRect image = d->GetImageRect();
    // Outside the image the reference stays at its last point, but the drag goes on and resumes
    // when the mouse comes back.
    if (!QRect(10, 10, image.width(), image.height()).contains(pt))
        return;
    // A positive zoom enlarges and a negative one reduces. The window point (50,30) lies (40,20)
    // into the image: zoom 2 makes it pixel (20,10), zoom -2 makes it (80,40).
    const int z = d->GetZoom();
    const QPoint p = z > 0 ? QPoint((pt.x() - 10) / z, (pt.y() - 10) / z)
                           : QPoint((pt.x() - 10) * -z, (pt.y() - 10) * -z);
    CRmWave& w = *m_refs[std::size_t(m_drag)];
    w.SetPoint(p);
    // The wave must be computed again for the new point before the picture is drawn. The maps are
    // left alone, since correlating on every mouse move would be far more work.
    w.Compute(m_block);
    DrawToolPicture();
    update();
}

void CDlgCorrelOfWave::PanelRelease()
{
    m_drag = -1;
}

void CDlgCorrelOfWave::OnClose()
{
    // Settings are stored here and not when they change, so one write covers everything done in
    // the window. The map window is only hidden; OnDestroyWindow deletes it.
    WriteProfile();
    if (CRmData* d = GetData())
        d->RestoreZoom();
    if (m_mapWindow)
        m_mapWindow->hide();
}

void CDlgCorrelOfWave::OnDestroyWindow()
{
    // The map window goes before the images are cleared, because it paints m_mapBitmap by
    // reference.
    if (m_mapWindow) {
        m_mapWindow->hide();
        m_mapWindow.reset();
    }
    for (auto& r : m_refs)
        r.reset();
    m_maps.clear();
    m_tool = QImage();
    m_mapBitmap = QImage();
}

void CDlgCorrelOfWave::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The tool picture covers only the left 430 pixels; the column behind the controls needs the
    // window colour.
    p.fillRect(rect(), palette().window());
    if (!m_tool.isNull())
        p.drawImage(0, 0, m_tool);
}

void CDlgCorrelOfWave::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        PanelPress(e->position().toPoint());
}

void CDlgCorrelOfWave::mouseMoveEvent(QMouseEvent* e)
{
    PanelMove(e->position().toPoint());
}

void CDlgCorrelOfWave::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        PanelRelease();
}
