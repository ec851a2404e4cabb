/*
 * Shows how the signal of eight points of the current measurement runs over time, each wave with a
 * centre line and, where a sigma exists, lines at plus and minus k sigma, and exports the result
 * as BMP or CSV. OnInitDialog builds the waves and the private display block; until then, and
 * after ReleaseBuffers, m_waves is empty and most handlers return early. A change of points, gain,
 * centre width or time lines updates its member, then runs ComputeCenterAndSigma and then
 * RenderBitmap, in that order, because the drawing uses the stored centres. RenderBitmap paints
 * into m_chart, which paintEvent copies to the window. Wave, mode and k numbers start at 1 in the
 * members and setters, while array indexes and the wave arguments of F0, ZeroLine and WaveBox
 * start at 0.
 */
#include "analysis/spatial/gui/CDlgStatistic.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "canvas/DibBuffer.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/SuiteFont.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"
#include "view/gui/ScrollBarActions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The chart ends at x 860, left of the controls, which the constructor places from x 870.
constexpr int kChartW = 860, kChartH = 720;

// Indexed by wave from 0. The same entry colours the wave itself and its square beside the point
// text in paintEvent, so both must come from this table.
const std::array<QColor, kStatisticWaves> kWaveColors = {
    QColor(0, 0, 0),     QColor(255, 0, 0),     QColor(0, 0, 255),    QColor(0, 128, 0),
    QColor(255, 128, 0), QColor(128, 128, 128), QColor(128, 60, 60), QColor(128, 0, 255)};

// Packs red into the lowest byte, the reverse of Qt's own QRgb order: (255, 128, 0) gives
// 0x0080FF.
std::uint32_t ColorRef(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

CModelessWindow::Options StatisticOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_STATISTIC_CLOSED;
    o.sendClosed = true;
    // The window keeps the dialog keys: Esc closes it as "Close" does, and
    // Enter presses the push button that has the focus (the window has no
    // default button: elsewhere Enter does nothing).
    o.keyFilter = false;
    return o;
}

// Without a stored value the fallback 9 counts as English, since only 0 selects the other texts.
// The profile is read at each call, so a changed setting shows at the next redraw.
bool EnglishTexts() { return TheApp().GetProfile().GetInt("Tarqo", "EngMode", 9) != 0; }

// CSV export choices (dialog 369, "CSV export for Statistic").
bool AskCsvOptions(QWidget* parent, StatisticCsvOptions& o)
{
    QDialog dlg(parent);
    dlg.setWindowTitle("CSV export for Statistic");
    auto* layout = new QVBoxLayout(&dlg);
    // Each box is kept with the option it stands for. The options are written back only after OK,
    // so Cancel leaves the caller's values as they were.
    std::vector<std::pair<QCheckBox*, bool*>> boxes;
    auto add = [&](const QString& text, bool* value) {
        auto* c = new QCheckBox(text, &dlg);
        c->setChecked(*value);
        layout->addWidget(c);
        boxes.emplace_back(c, value);
    };
    add("original", &o.original);
    add("Center line(average line)", &o.centre);
    add(QString::fromUtf8("\u03c3 line"), &o.sigma);
    for (int w = 0; w < kStatisticWaves; ++w)
        add(QString("wave%1").arg(w + 1), &o.waves[std::size_t(w)]);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    for (auto& [box, value] : boxes)
        *value = box->isChecked();
    return true;
}

}  // namespace

// Only builds and connects the controls; nothing is read from the measurement here. Their values
// are set in OnInitDialog.
CDlgStatistic::CDlgStatistic(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, StatisticOptions())
{
    setWindowTitle("Show Statistic");
    setFixedSize(1060, 740);
    const int cx = 870;
    auto label = [this](const QString& t, QRect g) {
        auto* l = new QLabel(t, this);
        l->setGeometry(g);
        return l;
    };
    label("(1). Drag a mouse to \n    chose points.", QRect(cx, 10, 180, 40));
    label("(2). Select center wave\n      line&gain", QRect(cx, 200, 180, 40));
    m_centreBar = new QScrollBar(Qt::Vertical, this);
    m_centreBar->setObjectName("1272");
    m_centreBar->setGeometry(cx, 245, 16, 120);
    // The bar runs against the value: m_n is 51 minus the position, so the top (1) means 50 and
    // the bottom (50) means 1.
    m_centreBar->setRange(1, 50);
    m_centreText = label("", QRect(cx + 20, 300, 40, 20));
    m_gainBar = new QScrollBar(Qt::Vertical, this);
    m_gainBar->setObjectName("1218");
    m_gainBar->setGeometry(cx + 70, 245, 16, 120);
    m_gainBar->setRange(0, 46);
    m_gainText = label("", QRect(cx + 90, 300, 40, 20));
    // actionTriggered comes from user actions only, so the setValue calls in OnInitDialog do not
    // start the handlers before the waves exist. The radio buttons use clicked for the same
    // reason: setChecked does not emit it.
    connect(m_centreBar, &QScrollBar::actionTriggered, this, &CDlgStatistic::OnCentreScroll);
    connect(m_gainBar, &QScrollBar::actionTriggered, this, &CDlgStatistic::OnGainScroll);
    label("(3).Drag a mouse to \n     move time line for\n     calculation  ", QRect(cx, 370, 180, 50));
    label(QString::fromUtf8("(4). Select \u03c3 line."), QRect(cx, 425, 180, 20));
    auto* kGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        m_kRadio[std::size_t(i)] = new QRadioButton(i == 0 ? "1" : "2", this);
        m_kRadio[std::size_t(i)]->setGeometry(cx + 10 + 60 * i, 445, 50, 20);
        kGroup->addButton(m_kRadio[std::size_t(i)]);
        connect(m_kRadio[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { SetK(i + 1); });
    }
    label("(5).Select display value", QRect(cx, 470, 180, 20));
    auto* modeGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        m_modeRadio[std::size_t(i)] = new QRadioButton(i == 0 ? "dF/F" : "dF", this);
        m_modeRadio[std::size_t(i)]->setGeometry(cx + 10 + 60 * i, 490, 60, 20);
        modeGroup->addButton(m_modeRadio[std::size_t(i)]);
        connect(m_modeRadio[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { SetMode(i + 1); });
    }
    label("(6).Select wave for\n      pointing.", QRect(cx, 515, 180, 40));
    auto* waveGroup = new QButtonGroup(this);
    for (int i = 0; i < kStatisticWaves; ++i) {
        auto* r = new QRadioButton(QString("wave%1").arg(i + 1), this);
        // Two columns of four: wave 6 has i = 5, so column 1 and row 1, at x 970 and y 580.
        r->setGeometry(cx + 10 + 90 * (i / 4), 560 + 20 * (i % 4), 80, 20);
        waveGroup->addButton(r);
        m_waveRadio[std::size_t(i)] = r;
        connect(r, &QRadioButton::clicked, this, [this, i] { SelectWave(i + 1); });
    }
    connect(dialogs::MakeButton(this, 1054, "BMP Export", QRect(cx, 650, 90, 26)),
            &QPushButton::clicked, this, &CDlgStatistic::OnBmpExport);
    connect(dialogs::MakeButton(this, 1232, "CSV Export", QRect(cx + 95, 650, 90, 26)),
            &QPushButton::clicked, this, &CDlgStatistic::OnCsvExport);
    connect(dialogs::MakeButton(this, 2, "Close", QRect(cx + 95, 690, 90, 26)),
            &QPushButton::clicked, this, &CModelessWindow::OnCloseButton);
}

CDlgStatistic::~CDlgStatistic() = default;

// The wave index starts at 0 and is not checked, so the waves must have been built and not yet
// released.
const std::vector<double>& CDlgStatistic::Values(int wave) const
{
    return m_waves[std::size_t(wave)]->GetValues();
}

QString CDlgStatistic::CentreText() const { return m_centreText->text(); }

// Sets up state in dependent steps: points, gain and zoom first, then the block copied from the
// measurement, then the waves computed with that block, and last the centre lines and the picture.
void CDlgStatistic::OnInitDialog()
{
    CRmData* d = GetData();
    const RmGeometry& g = d->m_geometry;
    // The width in pixels of one wave column, used for drawing and for turning mouse positions
    // into frames; 400 stands in when the measurement gives no positive size.
    m_width = d->m_info.waveSize > 0 ? d->m_info.waveSize : 400;
    // The view hands over the stored reference points 1 to 4.
    for (int i = 0; i < 4; ++i)
        m_points[std::size_t(i)] = d->m_referencePoints[std::size_t(i)];
    // The largest background value inside the region, which F0 returns for all waves when the
    // measurement's fmax flag is set. The search starts at the lowest 16-bit value and leaves it
    // unchanged when there is no background.
    m_fmax = -32768;
    for (int y = 0; y < g.roiHeight && d->m_background; ++y)
        for (int x = 0; x < g.roiWidth; ++x)
            m_fmax = std::max<int>(m_fmax, d->m_background[std::size_t(g.roiY + y) * g.width + g.roiX + x]);
    m_centreBar->setValue(StatisticCentrePosition(m_n));
    m_centreText->setText(QString::number(m_n));
    m_gain = d->m_info.waveGain;
    m_gainBar->setValue(GetPosForWaveGain(m_gain, GainLookup::Strict));
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    m_waveRadio[std::size_t(m_selected - 1)]->setChecked(true);
    m_kRadio[std::size_t(m_k - 1)]->setChecked(true);
    m_modeRadio[std::size_t(m_mode - 1)]->setChecked(true);
    m_dragWave = -1;
    m_dragStart = m_dragEnd = false;
    m_chart = imagefile::NewImage(kChartW, kChartH, QImage::Format_RGB32);
    // The calculation range starts slightly inside the shown frames: for frames 0 to 99 the lines
    // stand at 5 and 97.
    m_startLine = d->m_info.startFrame + 5;
    m_endLine = d->m_info.endFrame - 2;
    // This acts on the measurement itself, not on a copy, so OnClose has to call RestoreZoom. It
    // comes before the block is copied, so that m_block holds the information as this call leaves
    // it.
    d->FitZoomToWindow(850, 300);
    // A copy of the block, so that the gain chosen here and the fields cleared below do not change
    // the measurement's own settings. DrawWaves draws its own axis, divisions and time lines.
    m_block = d->m_info;
    m_block.waveGain = m_gain;
    m_block.xScale = 0;
    m_block.frameLine = 0;
    m_block.yScale = 0;
    m_block.pointerLine = 0;
    m_block.threshold = 0;
    m_block.divFlags = 0;
    // The default points replace all eight, but only if the first four are all (0, 0). One stored
    // point elsewhere is enough to keep the whole set.
    if (std::all_of(m_points.begin(), m_points.begin() + 4, [](QPoint p) { return p.isNull(); }))
        m_points = StatisticDefaultPoints(g.roiWidth, g.roiHeight);
    m_waves.clear();
    for (int i = 0; i < kStatisticWaves; ++i) {
        // Points outside the region are held inside it before the wave is made.
        const QPoint p = ClampIntoRegion(m_points[std::size_t(i)], g.roiWidth, g.roiHeight);
        auto w = std::make_unique<CRmWave>(d->m_frames, d->m_background, p, g.frameCount,
                                           ColorRef(kWaveColors[std::size_t(i)]), false, g);
        // The same column and row origins as in WaveBox and DrawWaves; a changed layout must be
        // changed in all of them.
        w->SetPosition(QPoint(i < 4 ? 20 : 450, 300 + 100 * (i % 4)), false);
        w->Compute(m_block);
        m_waves.push_back(std::move(w));
    }
    // The centre lines are made from the values computed in the loop above, and the drawing needs
    // both.
    ComputeCenterAndSigma();
    RenderBitmap();
}

// Rebuilds the centre line and sigma of each wave from its current values. It does nothing unless
// the full set of waves exists, so each wave must have been computed before the call.
void CDlgStatistic::ComputeCenterAndSigma()
{
    const CRmData* d = GetData();
    if (!d || m_waves.size() != kStatisticWaves)
        return;
    for (int i = 0; i < kStatisticWaves; ++i) {
        std::vector<double> v = m_waves[std::size_t(i)]->GetValues();
        // Brings the copy to exactly one value per frame, filling with zeros if the wave is
        // shorter, so that frame numbers can index it.
        v.resize(d->GetFrameCount(), 0.0);
        ComputeStatisticCentre(v, d->m_info.startFrame, d->m_info.endFrame, m_n, d->m_info.zero == 1,
                               m_startLine, m_endLine, m_centre[std::size_t(i)], m_sigma[std::size_t(i)]);
    }
}

// The reference value for the percent displays: the region's maximum if the fmax flag is set,
// otherwise the background at the wave's present point, so it changes when the marker is dragged.
// It can be 0, which a caller that divides by it must handle.
int CDlgStatistic::F0(int wave) const
{
    const CRmData* d = GetData();
    if (d->m_info.fmax != 0)
        return m_fmax;
    const RmGeometry& g = d->m_geometry;
    const QPoint p = m_waves[std::size_t(wave)]->GetPoint();
    // The point counts from the region's corner, the background from the whole frame's. With width
    // 100 and the region at (10, 5), point (3, 2) is element (5 + 2) * 100 + 10 + 3 = 713.
    return d->m_background ? d->m_background[std::size_t(g.roiY + p.y()) * g.width + g.roiX + p.x()] : 0;
}

// Spreads the frames s to e evenly over m_width pixels from x0, rounding down. For frames 0 to 99
// and width 400, frame 50 lies at x0 + 200 and frame 99 at x0 + 396; the full width would be frame
// 100.
int CDlgStatistic::XOfFrame(int x0, int j) const
{
    const CRmData* d = GetData();
    const int s = d->m_info.startFrame, e = d->m_info.endFrame;
    // At least 1, so that an empty or reversed range does not divide by zero.
    const int span = std::max(e + 1 - s, 1);
    // The product is formed in 64 bits because frame, width and the factor 100 together can exceed
    // an int.
    return x0 + int(std::int64_t(j - s) * m_width * 100 / span / 100);
}

// Redraws the whole chart and asks for a repaint. DrawWaves has to come first: it clears the
// background and sets the font that DrawReadout measures its labels with. After ReleaseBuffers the
// chart is null and the call does nothing.
void CDlgStatistic::RenderBitmap()
{
    if (m_chart.isNull() || !GetData())
        return;
    QPainter p(&m_chart);
    DrawWaves(p);
    DrawReadout(p);
    p.end();
    update();
}

// The area where a press starts the readout and the measuring tool. It begins at y 100, well above
// the waves, and so can overlap the measurement's picture; mousePressEvent therefore tests the
// markers and time lines first.
QRect CDlgStatistic::SelectedColumn() const
{
    const int x0 = m_selected <= 4 ? 20 : 450;
    return QRect(QPoint(x0, 100), QPoint(x0 + m_width, 770));
}

QRect CDlgStatistic::WaveBox(int wave) const
{
    // Columns at 20 and 450, rows of 100 pixels from 300; the box takes in
    // its last column and row, where the next row's box begins.
    return QRect(wave < 4 ? 20 : 450, 300 + 100 * (wave % 4), m_width + 1, 101);
}

// The y of value 0 in a wave's row: the middle, or the bottom edge for unsigned display. Wave
// index 5 is in row 1, giving 450 or 500. DrawWaves works out the same line as its base, and the
// two must agree for the readout to match the curves.
int CDlgStatistic::ZeroLine(int wave) const
{
    const CRmData* d = GetData();
    return 350 + 100 * (wave % 4) + (d && d->m_info.unsignedDisplay != 0 ? 50 : 0);
}

void CDlgStatistic::DrawReadout(QPainter& p)
{
    CRmData* d = GetData();
    // The texts are emptied first, so that they describe only what this call draws and nothing
    // from an earlier measurement.
    m_readoutText.clear();
    m_measureValueText.clear();
    m_measureTimeText.clear();
    if (!d)
        return;
    const int wave = m_selected - 1;
    const QFontMetrics fm = p.fontMetrics();
    // Red text on white, its bottom (or top) at y.
    auto label = [&](const std::string& t, int x, int y, bool top, bool centred) {
        const QString q = QString::fromUtf8(t.c_str());
        const int w = fm.horizontalAdvance(q);
        const QRect r(centred ? x - w / 2 : x, top ? y : y - fm.height(), w, fm.height());
        p.fillRect(r, Qt::white);
        p.setPen(Qt::red);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, q);
    };
    if (m_readout) {
        // The height in pixels was fixed at the press; gain, mode and F0 are applied here, so a
        // redraw shows the number in the current mode.
        m_readoutText = StatisticReadoutText(m_mode, m_readoutHeight, m_gain, F0(wave));
        const QPoint c = *m_readout;
        label(m_readoutText, c.x(), c.y(), false, false);
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(c.x() - 4, c.y(), c.x() + 4, c.y());
        p.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
    }
    if (!m_measuring)
        return;
    const bool english = EnglishTexts();
    const int x1 = m_measureStart.x(), y1 = m_measureStart.y();
    const int x2 = m_measureEnd.x(), y2 = m_measureEnd.y();
    p.setPen(QPen(Qt::red, 1));
    // A leg is drawn only when it is longer than 5 pixels, so a plain click with a small tremble
    // shows no measurement. The vertical leg stands at the start's x.
    if (std::abs(y1 - y2) > 5) {
        p.drawLine(x1, y1, x1, y2);
        p.drawLine(x1 - 4, y1, x1 + 4, y1);
        p.drawLine(x1 - 4, y2, x1 + 4, y2);
        m_measureValueText =
            StatisticMeasureValueText(m_mode, std::abs(y1 - y2), m_gain, F0(wave), english);
        label(m_measureValueText, x1 + 1, (y1 + y2) / 2 + 2, false, false);
        p.setPen(QPen(Qt::red, 1));
    }
    // The horizontal leg lies at the height of the end point and so meets the end of the vertical
    // one.
    if (std::abs(x1 - x2) > 5) {
        p.drawLine(x1, y2, x2, y2);
        p.drawLine(x1, y2 - 4, x1, y2 + 4);
        p.drawLine(x2, y2 - 4, x2, y2 + 4);
        m_measureTimeText = StatisticMeasureTimeText(std::abs(x1 - x2), d->m_info.startFrame,
                                                     d->m_info.endFrame, m_width,
                                                     d->m_geometry.samplingTime, english);
        // Dragging down puts the text below the line, otherwise it goes above, which keeps it
        // clear of the vertical leg.
        label(m_measureTimeText, (x1 + x2) / 2 + 1, y1 < y2 ? y2 + 1 : y2, y1 < y2, true);
    }
}

// Draws everything except the readout and the measuring tool. RenderBitmap and WriteBmp share it,
// so the exported picture never contains those two.
void CDlgStatistic::DrawWaves(QPainter& p)
{
    CRmData* d = GetData();
    p.fillRect(0, 0, kChartW, kChartH, Qt::white);
    d->DrawImageAt(p, QPoint(10, 10), -1);
    p.setFont(platform::SuiteFont(16));
    const int s = d->m_info.startFrame, e = d->m_info.endFrame;
    // The sign follows the block's inverse flag. With gain 64 a value of 10 becomes -20 pixels, or
    // 20 when inverse is set.
    const int gsign = m_block.inverse ? m_gain : -m_gain;
    auto Y = [&](double v) { return TruncD(v * gsign / 32.0); };
    const bool english = EnglishTexts();
    for (int i = 0; i < kStatisticWaves && i < int(m_waves.size()); ++i) {
        const int r = i % 4, x0 = i < 4 ? 20 : 450, top = 300 + 100 * r;
        // The wave, its centre line and its sigma lines stay in the wave's
        // panel, so that a high gain does not draw over the other waves.
        const QRect box = WaveBox(i);
        DrawWaveInBox(p, *m_waves[std::size_t(i)], box, 10, 10, m_block, i == 0, false,
                      WAVE_DRAW_NORMAL);
        p.setPen(Qt::black);
        p.drawLine(x0, top, x0, top + 100);
        // Five ticks 25 pixels apart divide the row into four; the label below states what 25
        // pixels are worth at the present gain.
        for (int t = 0; t <= 4; ++t)
            p.drawLine(x0 - 5, top + 25 * t, x0 + 5, top + 25 * t);
        const std::string label =
            m_mode == 1 ? text::FormatC("Wave %d: %.3f%%/div", i + 1,
                                        double(StatisticValueToPercent(25, m_gain, F0(i))))
                        : text::FormatC("Wave %d: %d/div", i + 1, StatisticValueToRaw(25, m_gain));
        p.drawText(x0 - 15, top, QString::fromStdString(label));
        if (i + 1 == m_selected) {
            const QFontMetrics fm = p.fontMetrics();
            p.setPen(QPen(Qt::red, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(QPoint(x0 - 16, top - fm.height()),
                             QPoint(x0 - 14 + fm.horizontalAdvance(QString::fromStdString(label)), top)));
        }
        const int base = 350 + 100 * r + (d->m_info.unsignedDisplay != 0 ? 50 : 0);
        const auto& c = m_centre[std::size_t(i)];
        // Draws one line over the shown frames, with the value for a frame given by the caller's
        // function. It stops at the end of the centre line if that is shorter, and the clip is
        // undone afterwards so that the texts are not cut.
        auto polyline = [&](auto value) {
            QPolygon line;
            for (int j = s; j <= e && j < int(c.size()); ++j)
                line << QPoint(XOfFrame(x0, j), SubSat(base, Y(value(j))));
            p.save();
            p.setClipRect(box);
            p.drawPolyline(line);
            p.restore();
        };
        p.setPen(QPen(Qt::blue, 1));
        polyline([&](int j) { return c[std::size_t(j)]; });
        const auto& sg = m_sigma[std::size_t(i)];
        std::string sigmaText;
        // Sigma is optional: without it only the centre line is drawn and the text shows dashes.
        if (sg) {
            p.setPen(QPen(QColor(255, 0, 255), 1));
            polyline([&](int j) { return c[std::size_t(j)] - m_k * *sg; });
            polyline([&](int j) { return c[std::size_t(j)] + m_k * *sg; });
            const int f0 = F0(i);
            // The text gives one sigma, not k times sigma as the lines show. In percent it is
            // relative to F0: sigma 2 at F0 400 reads 0.500%. An F0 of 0 gives 0 instead of a
            // division by zero.
            if (m_mode == 1)
                sigmaText = text::FormatC(english ? "sigma=%.3f%%" : "\xcf\x83=%.3f%%",
                                          f0 ? 100.0 * *sg / f0 : 0.0);
            else
                sigmaText = text::FormatC(english ? "sigma=%.2f" : "\xcf\x83=%.2f", *sg);
        } else {
            sigmaText = english ? "sigma=---" : "\xcf\x83=---";
        }
        p.setPen(QPen(QColor(255, 0, 255), 1));
        // The sigma sign is stored as UTF-8 bytes, so the text has to be read as UTF-8.
        const QString st = QString::fromUtf8(sigmaText.c_str());
        p.drawText(x0 + 400 - p.fontMetrics().horizontalAdvance(st), base + 40, st);
    }
    p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    // Both columns show the same two frames, but only the lines of the left column can be grabbed
    // with the mouse.
    for (int x0 : {20, 450}) {
        p.drawLine(XOfFrame(x0, m_startLine), 300, XOfFrame(x0, m_startLine), 750);
        p.drawLine(XOfFrame(x0, m_endLine), 300, XOfFrame(x0, m_endLine), 750);
    }
}

// Copies the finished chart and adds the point positions beside it. These are read from the waves
// at each repaint and lie outside the chart, so they are not part of the exported BMP.
void CDlgStatistic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_chart.isNull())
        p.drawImage(0, 0, m_chart);
    const CRmData* d = GetData();
    if (!d)
        return;
    // Positions are shown divided by the point scale: (40, 60) with scale 2 reads (20, 30). A
    // scale of 0 or less counts as 1.
    const int div = d->m_info.pointScale > 0 ? d->m_info.pointScale : 1;
    p.setFont(platform::SuiteFont(16));
    // Waves 5 to 8 stand at 950, or further right where the first column's
    // widest point text would reach their squares.
    const int x2 = std::max(950, 880 + p.fontMetrics().horizontalAdvance("(888,888)") + 16);
    for (int i = 0; i < int(m_waves.size()); ++i) {
        const QPoint pt = m_waves[std::size_t(i)]->GetPoint();
        const int x = i < 4 ? 880 : x2, y = 76 + 15 * (i % 4);
        p.fillRect(x - 10, y, 8, 8, kWaveColors[std::size_t(i)]);
        p.setPen(Qt::black);
        p.drawText(x, y + 10, QString::fromStdString(text::FormatC("(%3d,%3d)", pt.x() / div, pt.y() / div)));
    }
}

void CDlgStatistic::OnCentreScroll(int action)
{
    // When Qt emits actionTriggered, value() is still the old position while sliderPosition()
    // already holds the proposed one. Both are passed on, and the result then replaces Qt's
    // proposal.
    const int pos = StatisticCentreScroll(m_centreBar->value(), view::control::CodeOfAction(action), m_centreBar->sliderPosition());
    m_centreBar->setSliderPosition(pos);
    m_n = 51 - pos;
    m_centreText->setText(QString::number(m_n));
    ComputeCenterAndSigma();
    RenderBitmap();
}

void CDlgStatistic::OnGainScroll(int action)
{
    const int pos = StatisticGainScroll(m_gainBar->value(), view::control::CodeOfAction(action), m_gainBar->sliderPosition());
    m_gainBar->setSliderPosition(pos);
    m_gain = GetWaveGainForPos(pos);
    m_gainText->setText(QString::fromStdString(text::FormatC("%3d", m_gain)));
    // The block must have the new gain before the waves are computed again, and the centre lines
    // are then rebuilt from the new values.
    m_block.waveGain = m_gain;
    for (auto& w : m_waves)
        w->Compute(m_block);
    ComputeCenterAndSigma();
    RenderBitmap();
}

// Mode 1 shows dF/F, mode 2 dF. Only the texts depend on it, so a redraw is enough. The number
// must be 1 or 2, as it selects the radio button.
void CDlgStatistic::SetMode(int mode)
{
    m_mode = mode;
    m_modeRadio[std::size_t(mode - 1)]->setChecked(true);
    RenderBitmap();
}

// k is 1 or 2 and only multiplies the stored sigma when the lines are drawn, so nothing is
// computed again.
void CDlgStatistic::SetK(int k)
{
    m_k = k;
    m_kRadio[std::size_t(k - 1)]->setChecked(true);
    RenderBitmap();
}

// Moves the label frame, the measuring area and the F0 used by the readout to this wave, numbered
// from 1.
void CDlgStatistic::SelectWave(int wave)
{
    m_selected = wave;
    m_waveRadio[std::size_t(wave - 1)]->setChecked(true);
    RenderBitmap();
}

// Decides what a drag will do, in fixed order: a point marker, the start line, the end line, then
// the readout and measuring tool. The first match wins; other presses go to the base class.
void CDlgStatistic::mousePressEvent(QMouseEvent* event)
{
    CRmData* d = GetData();
    if (!d || m_waves.empty())
        return;
    const QPoint pt = event->position().toPoint();
    m_readout.reset();
    // The picture's rectangle moved to (10, 10), where DrawWaves puts it.
    const QRect img = d->GetImageRect().translated(10 - d->GetImageRect().left(), 10 - d->GetImageRect().top());
    if (img.contains(pt)) {
        // Goes from the last wave to the first, so where markers overlap the one with the highest
        // number is taken.
        for (int i = kStatisticWaves - 1; i >= 0; --i) {
            if (m_waves[std::size_t(i)]->GetMarkerRect().contains(pt)) {
                m_dragWave = i;
                return;
            }
        }
    }
    const bool inLines = pt.y() >= 300 && pt.y() <= 750;
    // The line can be caught up to 10 pixels to either side. Where both lines are that close, the
    // start line is taken.
    if (inLines && std::abs(pt.x() - XOfFrame(20, m_startLine)) <= 10) {
        m_dragStart = true;
        return;
    }
    if (inLines && std::abs(pt.x() - XOfFrame(20, m_endLine)) <= 10) {
        m_dragEnd = true;
        return;
    }
    if (SelectedColumn().contains(pt)) {
        // The value under the click, then the measuring tool from there.
        m_readout = pt;
        // Counted upwards from the zero line: a click above it is positive, one below it negative.
        m_readoutHeight = ZeroLine(m_selected - 1) - pt.y();
        m_measuring = true;
        // Both ends start at the same place, so no leg appears until the mouse has moved far
        // enough.
        m_measureStart = m_measureEnd = pt;
        RenderBitmap();
        return;
    }
    CModelessWindow::mousePressEvent(event);
}

// Continues the drag begun by the press. Moving a marker or a time line changes the calculation
// and ends in the common recomputation at the bottom, while measuring only redraws.
void CDlgStatistic::mouseMoveEvent(QMouseEvent* event)
{
    CRmData* d = GetData();
    if (!d || m_waves.empty())
        return;
    const QPoint pt = event->position().toPoint();
    const int s = d->m_info.startFrame, e = d->m_info.endFrame;
    m_readout.reset();
    if (m_measuring) {
        // Positions outside the column are ignored, so the measurement keeps its last end point
        // inside.
        if (SelectedColumn().contains(pt)) {
            m_measureEnd = pt;
            RenderBitmap();
        }
        return;
    }
    if (m_dragWave >= 0) {
        const QRect r = d->GetImageRect();
        if (!QRect(10, 10, r.width(), r.height()).contains(pt))
            return;
        // A zoom of 1 or more enlarges and is divided out; a negative one reduces and is
        // multiplied back. Mouse x 40 gives pixel 10 at zoom 3 and pixel 60 at zoom -2.
        const int z = d->m_info.zoom;
        const QPoint q = z >= 1 ? QPoint((pt.x() - 10) / z, (pt.y() - 10) / z)
                                : QPoint((pt.x() - 10) * -z, (pt.y() - 10) * -z);
        CRmWave& w = *m_waves[std::size_t(m_dragWave)];
        w.SetPoint(q);
        // Needed after SetPoint, since the centre line is built from the wave's computed values.
        w.Compute(m_block);
    } else if (m_dragStart || m_dragEnd) {
        // The mouse must stay within the left column; outside it the line keeps its last frame.
        if (!QRect(QPoint(20, 300), QPoint(m_width + 10, 750)).contains(pt))
            return;
        if (m_dragStart)
            m_startLine = StatisticStartLineFromX(pt.x(), s, e, m_width, m_endLine);
        else
            m_endLine = StatisticEndLineFromX(pt.x(), s, e, m_width, m_startLine);
    } else {
        return;
    }
    ComputeCenterAndSigma();
    RenderBitmap();
}

// Ends whichever drag was active without redrawing, so a finished measurement stays visible in the
// chart until the next RenderBitmap, which leaves it out.
void CDlgStatistic::mouseReleaseEvent(QMouseEvent*)
{
    m_dragWave = -1;
    m_dragStart = m_dragEnd = false;
    m_measuring = false;
}

// Draws into a new image rather than saving m_chart, which may hold a readout. Failure to write is
// reported here, so the caller only has to stop on false.
bool CDlgStatistic::WriteBmp(const std::string& path)
{
    QImage chart = imagefile::NewImage(kChartW, kChartH, QImage::Format_RGB32);
    chart.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read for the export.
        QPainter p(&chart);
        DrawWaves(p);
    }
    const DibBuffer dib = DibBuffer::FromQImage(chart);
    if (!dib.WriteBmp(path)) {
        msg::Report("Error[DLG 0582]: File open error! " + path);
        return false;
    }
    return true;
}

void CDlgStatistic::OnBmpExport()
{
    CRmData* d = GetData();
    if (!d || m_waves.empty())
        return;
    std::string stem = d->GetPath();
    if (const auto dot = stem.rfind('.'); dot != std::string::npos)
        stem.erase(dot);
    const auto path = filedialog::AskSaveFileName("bmp", stem + "-Stastistic.bmp",
                                                  "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||");
    if (!path || !WriteBmp(*path))
        return;
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgStatistic::OnCsvExport()
{
    CRmData* d = GetData();
    if (!d || m_waves.empty())
        return;
    platform::Profile& prof = TheApp().GetProfile();
    // The last choices come from the profile, with everything switched on where nothing is stored.
    StatisticCsvOptions o;
    o.original = prof.GetInt("Statistic", "OrgLine", 1) != 0;
    o.centre = prof.GetInt("Statistic", "CenterLine", 1) != 0;
    o.sigma = prof.GetInt("Statistic", "SigmaLine", 1) != 0;
    for (int w = 0; w < kStatisticWaves; ++w)
        o.waves[std::size_t(w)] = prof.GetInt("Statistic", text::FormatC("Wave%d", w + 1), 1) != 0;
    if (!AskCsvOptions(this, o))
        return;
    // Stored once the options are confirmed, before the file name is asked, so they are kept even
    // if that second dialog is cancelled.
    prof.WriteInt("Statistic", "OrgLine", o.original);
    prof.WriteInt("Statistic", "CenterLine", o.centre);
    prof.WriteInt("Statistic", "SigmaLine", o.sigma);
    for (int w = 0; w < kStatisticWaves; ++w)
        prof.WriteInt("Statistic", text::FormatC("Wave%d", w + 1), o.waves[std::size_t(w)]);
    const bool current = TheApp().m_exportToCurrentFolder != 0;
    std::string name;
    // With the current-folder setting the proposal is a bare file name; otherwise it is built from
    // the measurement's path without its extension.
    if (current) {
        name = d->m_info.displayName + "-Stastistic.csv";
    } else {
        name = d->GetPath();
        if (const auto dot = name.rfind('.'); dot != std::string::npos)
            name.erase(dot);
        name += "-Stastictic.csv";
    }
    const auto path = filedialog::AskSaveFileName("csv", name, "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
    if (!path)
        return;
    const RmGeometry& g = d->m_geometry;
    StatisticCsvInput in;
    in.samplingTime = g.samplingTime;
    in.averaging = g.averaging;
    // The frame range is taken from m_block, the block the waves were computed with.
    in.s = m_block.startFrame;
    in.e = m_block.endFrame;
    in.t0Frame = m_block.t0Frame;
    in.mode = m_mode;
    in.k = m_k;
    in.options = o;
    for (int i = 0; i < kStatisticWaves; ++i) {
        auto& w = in.waves[std::size_t(i)];
        const QPoint p = m_waves[std::size_t(i)]->GetPoint();
        w.point = p;
        // The background at the wave's own point, even when F0 would return the region's maximum.
        w.background = d->m_background ? d->m_background[std::size_t(g.roiY + p.y()) * g.width + g.roiX + p.x()] : 0;
        w.values = m_waves[std::size_t(i)]->GetValues();
        w.centre = m_centre[std::size_t(i)];
        w.sigma = m_sigma[std::size_t(i)];
    }
    if (!text::WriteLines(*path, StatisticCsvLines(in), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0582]: File open error! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

// Saves the points before the waves that hold them are destroyed. A second call finds no waves and
// leaves the saved points alone. The empty wave list and null chart are also what make the other
// methods return early.
void CDlgStatistic::ReleaseBuffers()
{
    for (std::size_t i = 0; i < m_waves.size() && i < m_points.size(); ++i)
        m_points[i] = m_waves[i]->GetPoint();
    m_waves.clear();
    m_chart = QImage();
    for (auto& c : m_centre)
        c.clear();
}

void CDlgStatistic::OnClose()
{
    for (std::size_t i = 0; i < m_waves.size(); ++i)
        m_points[i] = m_waves[i]->GetPoint();
    // Takes back the zoom set in OnInitDialog, provided there is still a measurement.
    if (CRmData* d = GetData())
        d->RestoreZoom();
    ReleaseBuffers();
}

// Frees the buffers without touching the zoom, which is restored only in OnClose.
void CDlgStatistic::OnDestroyWindow() { ReleaseBuffers(); }
