/*
 * Compares the waves of up to four points in two measurements, one in the upper half of the page
 * and one in the lower. OnInitDialog sets up the upper half, and OnSelectSecondData the lower one.
 * OnFix then measures how far each upper point lies from its base and places the lower points at
 * the same distances from theirs; until then the lower half shows only its image and base. Each
 * half has its own settings block, waves, average and cached picture. Handlers change these and
 * call DrawHalf, which repaints the cached picture that PageImage puts on the page.
 */
#include "analysis/spatial/gui/CDlgPLOQ.h"

#include "analysis/activation/gui/PanelScrolling.h"
#include "analysis/spatial/gui/CDlg3DGL.h"
#include "canvas/CRmWave.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/PictureView.h"
#include "processing/WaveChartInfo.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

CModelessWindow::Options PloqOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_PLOQ_CLOSED;
    o.sendClosed = true;
    o.keyFilter = false;
    return o;
}

// Point colours as 0x00BBGGRR: blue, green, orange, grey.
constexpr std::array<std::uint32_t, 4> kColours = {0xFF0000, 0x008000, 0x0080FF, 0x808080};

// Red is the lowest byte, the reverse of the usual web order: 0x0080FF gives red 255, green 128,
// blue 0, which is orange.
QColor ColourOf(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Page y of each half's picture, indexed by half. Drawing and mouse hit tests both use it, so they
// stay in step; a picture is 420 high, so the upper one ends at 450, above the second combo box.
constexpr int kPictureY[2] = {30, 480};

}  // namespace

// Gives the new position for a scroll action, from 0 to 25. A page step is taken only if it stays
// clear of the end: 11 goes to 1 but 10 stays, and 14 goes to 24 but 15 stays. The last stretch
// takes single steps or the thumb.
int StepPloqRadius(int position, int sliderAction, int thumb)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub: return position > 0 ? position - 1 : position;
    case QAbstractSlider::SliderSingleStepAdd: return position < 25 ? position + 1 : position;
    case QAbstractSlider::SliderPageStepSub: return position > 10 ? position - 10 : position;
    case QAbstractSlider::SliderPageStepAdd: return position < 15 ? position + 10 : position;
    case QAbstractSlider::SliderMove: return std::clamp(thumb, 0, 25);
    default: return position;
    }
}

CDlgPLOQ::CDlgPLOQ(CTarqoDoc& doc, QWidget* parent) : CModelessWindow(doc, parent, PloqOptions())
{
    setWindowTitle("PLOQ");
    // The pictures and the controls on one page, which scrolls where the
    // screen is lower than the page.
    m_page = new PictureView(this, [this] { return PageImage(); },
                             {[this](QPoint p) { Press(p); }, [this](QPoint p) { Move(p); }, [this] { Release(); }});
    m_page->resize(1010, 915);
    QWidget* const page = m_page;
    m_name = new QLabel(page);
    m_name->setObjectName("1686");
    m_name->setGeometry(10, 6, 300, 20);
    m_secondCombo = new QComboBox(page);
    m_secondCombo->setObjectName("1087");
    m_secondCombo->setGeometry(10, 452, 300, 24);
    // This signal comes only from a choice by the user, so filling the list or setting its index
    // in code loads no measurement.
    connect(m_secondCombo, &QComboBox::activated, this, &CDlgPLOQ::OnSelectSecondData);
    auto* cl = new QLabel("wave point num", page);
    cl->setGeometry(830, 10, 110, 20);
    m_countCombo = new QComboBox(page);
    m_countCombo->setObjectName("1688");
    m_countCombo->addItems({" 1 ", " 2 ", " 3", " 4"});
    m_countCombo->setGeometry(940, 8, 60, 24);
    connect(m_countCombo, &QComboBox::activated, this, [this](int i) { SetWaveCount(i + 1); });
    for (int h = 0; h < 2; ++h) {
        const int y = kPictureY[h];
        m_baseText[std::size_t(h)] = new QLabel(page);
        m_baseText[std::size_t(h)]->setObjectName(h == 0 ? "1695" : "1697");
        m_baseText[std::size_t(h)]->setGeometry(830, y + 40, 120, 20);
        m_gainBar[std::size_t(h)] = new QScrollBar(Qt::Vertical, page);
        m_gainBar[std::size_t(h)]->setObjectName(h == 0 ? "1218" : "1219");
        m_gainBar[std::size_t(h)]->setRange(0, 46);
        m_gainBar[std::size_t(h)]->setPageStep(10);
        m_gainBar[std::size_t(h)]->setGeometry(830, y + 70, 18, 150);
        // Qt emits this before it takes over the new value, which lets OnGainAction replace the
        // pending slider position with its own step.
        connect(m_gainBar[std::size_t(h)], &QAbstractSlider::actionTriggered, this,
                [this, h](int a) { OnGainAction(h, a); });
        m_gainText[std::size_t(h)] = new QLabel(page);
        m_gainText[std::size_t(h)]->setObjectName(h == 0 ? "1284" : "1285");
        m_gainText[std::size_t(h)]->setGeometry(852, y + 140, 40, 20);
        m_radiusBar[std::size_t(h)] = new QScrollBar(Qt::Vertical, page);
        m_radiusBar[std::size_t(h)]->setObjectName(h == 0 ? "1224" : "1225");
        m_radiusBar[std::size_t(h)]->setRange(0, 25);
        m_radiusBar[std::size_t(h)]->setPageStep(10);
        m_radiusBar[std::size_t(h)]->setGeometry(900, y + 70, 18, 150);
        connect(m_radiusBar[std::size_t(h)], &QAbstractSlider::actionTriggered, this,
                [this, h](int a) { OnRadiusAction(h, a); });
        m_radiusText[std::size_t(h)] = new QLabel(page);
        m_radiusText[std::size_t(h)]->setObjectName(h == 0 ? "1046" : "1047");
        m_radiusText[std::size_t(h)]->setGeometry(922, y + 140, 60, 20);
        m_circle[std::size_t(h)] = new QCheckBox("circle", page);
        m_circle[std::size_t(h)]->setObjectName(h == 0 ? "1079" : "1080");
        m_circle[std::size_t(h)]->setGeometry(900, y + 230, 80, 20);
        connect(m_circle[std::size_t(h)], &QCheckBox::toggled, this,
                [this, h](bool on) { OnCircle(h, on); });
    }
    connect(dialogs::MakeButton(page, 1694, "1st Data && base Fixed", QRect(830, 300, 170, 26)),
            &QPushButton::clicked, this, &CDlgPLOQ::OnFix);
    connect(dialogs::MakeButton(page, 1700, "Calc Average", QRect(830, 334, 170, 26)),
            &QPushButton::clicked, this, &CDlgPLOQ::OnCalcAverage);
    connect(dialogs::MakeButton(page, 1055, "CSV Save", QRect(830, 368, 170, 26)),
            &QPushButton::clicked, this, &CDlgPLOQ::OnCsvSave);
    connect(dialogs::MakeButton(page, 1419, "Close", QRect(920, 880, 80, 26)),
            &QPushButton::clicked, this, &CModelessWindow::OnCloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panelscroll::Scrolling(page));
    // A removed second measurement leaves the lower half empty.
    m_secondRemoval = Doc().Registry().OnRemoval([this](CRmData*, view::DataId id) {
        if (id == view::kNoData || id != m_second.Id())
            return;
        for (auto& w : m_waves[1]) w.reset();
        m_second.Reset();
        m_fixed = false;
        m_avg2.clear();
        DrawHalf(1);
    });
}

CDlgPLOQ::~CDlgPLOQ() = default;

// A slot without a wave gives (-1, -1), which no image pixel has.
QPoint CDlgPLOQ::Point(int half, int i) const
{
    const auto& w = m_waves[std::size_t(half)][std::size_t(i)];
    return w ? w->GetPoint() : QPoint(-1, -1);
}

// Returns a reference, so the empty case needs a static vector that outlives the call. The
// reference to a wave's values must not be kept once MakeWaves or a reset replaces that wave.
const std::vector<double>& CDlgPLOQ::Values(int half, int i) const
{
    static const std::vector<double> none;
    const auto& w = m_waves[std::size_t(half)][std::size_t(i)];
    return w ? w->GetValues() : none;
}

int CDlgPLOQ::GainPosition(int half) const
{
    return m_gainBar[std::size_t(half)]->value();
}

QString CDlgPLOQ::RadiusText(int half) const
{
    return m_radiusText[std::size_t(half)]->text();
}

// The inverse of ImagePixel. The picture stands 10 pixels into the page and the image 10 further
// into the picture: at zoom 2, image point (50, 40) of the lower half lies at (20 + 100, 480 + 10
// + 80) = (120, 570).
QPoint CDlgPLOQ::PagePoint(int half, QPoint image) const
{
    return QPoint(20 + m_zoom * image.x(), kPictureY[half] + 10 + m_zoom * image.y());
}

// Starts afresh at each set-up: no second measurement, nothing fixed and default points. The
// pictures, sizes and waves must all exist before the DrawHalf calls at the end.
void CDlgPLOQ::OnInitDialog()
{
    CRmData* d = GetData();
    m_name->setText(QString::fromStdString(d->GetName()));
    m_second.Reset();
    m_fixed = false;
    m_drag = -1;
    // A block of the window's own, so the gain, radius and circle set here do not alter the
    // measurement's settings.
    m_block1 = processing::PlainWaveChartInfo(d->m_info);
    // A gain on a step shows the position of the next higher one.
    m_gainBar[0]->setValue(GetPosForWaveGain(m_block1.waveGain, GainLookup::Strict));
    m_gainText[0]->setText(QString::fromStdString(text::FormatC("%3d", int(m_block1.waveGain))));
    // The bar runs backwards, so that up means a larger radius: radius 3 stands at position 22,
    // and 25 at the top, position 0.
    m_radiusBar[0]->setValue(25 - std::clamp<int>(m_block1.spatialRadius, 0, 25));
    {
        // The signal would run OnCircle, which computes and draws, before this set-up has built
        // its waves.
        const QSignalBlocker b(m_circle[0]);
        m_circle[0]->setChecked(m_block1.circle != 0);
    }
    ShowRadius(0);
    for (QWidget* w : {static_cast<QWidget*>(m_gainBar[1]), static_cast<QWidget*>(m_radiusBar[1]),
                       static_cast<QWidget*>(m_circle[1])})
        w->setEnabled(false);
    m_countCombo->setCurrentIndex(m_count - 1);
    m_secondCombo->clear();
    for (const auto& other : Doc().GetDataList())
        m_secondCombo->addItem(QString::fromStdString(other->GetName()));
    // Adding items to an empty combo box selects the first one; -1 shows that no second
    // measurement is chosen yet.
    m_secondCombo->setCurrentIndex(-1);
    for (QImage& pic : m_pictures) pic = imagefile::NewImage(800, 420, QImage::Format_RGB888);
    d->FitZoomToWindow(790, 300);
    m_w = d->m_geometry.roiWidth;
    m_h = d->m_geometry.roiHeight;
    // At least 1, because ImagePixel divides by it. It is read after the zoom has been fitted, and
    // both halves use this one value.
    m_zoom = std::max<int>(d->m_info.zoom, 1);
    m_boxWidth = d->m_info.waveSize;
    // The starting points lie 10 pixels in from the corners: a 128 x 100 image gives (10, 10),
    // (118, 10), (10, 90) and (118, 90).
    m_stored = {QPoint(10, 10), QPoint(m_w - 10, 10), QPoint(10, m_h - 10), QPoint(m_w - 10, m_h - 10)};
    m_base1 = QPoint(m_w / 2, m_h / 2);
    MakeWaves(0, d, m_stored);
    // Zeros draw a flat average line until "Calc Average" is pressed.
    m_avg1.assign(std::size_t(std::max(d->GetFrameCount(), 0)), 0.0);
    m_avg2.clear();
    DrawHalf(0);
    DrawHalf(1);
}

// Builds all four waves whatever m_count is, so that SetWaveCount only has to redraw. The waves
// are bound to the half's member block, the same one the gain, radius and circle handlers change.
void CDlgPLOQ::MakeWaves(int half, CRmData* d, const std::array<QPoint, 4>& points)
{
    RmInfoBlock& block = half == 0 ? m_block1 : m_block2;
    for (int i = 0; i < 4; ++i) {
        auto w = std::make_unique<CRmWave>(d->m_frames, d->m_background, points[std::size_t(i)],
                                           d->GetFrameCount(), kColours[std::size_t(i)], false,
                                           d->m_geometry);
        w->BindInfo(block);
        w->Compute(block);
        m_waves[std::size_t(half)][std::size_t(i)] = std::move(w);
    }
}

void CDlgPLOQ::ComputeHalf(int half)
{
    const RmInfoBlock& block = half == 0 ? m_block1 : m_block2;
    // The unused waves are computed too, so they are up to date when the count is raised. The
    // lower slots are empty until a second measurement is chosen.
    for (auto& w : m_waves[std::size_t(half)])
        if (w)
            w->Compute(block);
}

// Does not touch m_distances: points added after "Fixed" get no circle and no radius text until
// OnFix runs again.
void CDlgPLOQ::SetWaveCount(int count)
{
    m_count = std::clamp(count, 1, 4);
    m_countCombo->setCurrentIndex(m_count - 1);
    DrawHalf(0);
    DrawHalf(1);
}

void CDlgPLOQ::OnSelectSecondData(int index)
{
    if (index < 0 || index >= m_secondCombo->count())
        return;
    const std::string name = m_secondCombo->itemText(index).toStdString();
    CRmData* found = nullptr;
    // The list holds names only, so the measurement is looked up by name; if two share a name, the
    // first is taken.
    for (const auto& other : Doc().GetDataList())
        if (other->GetName() == name) {
            found = other.get();
            break;
        }
    if (!found)
        return;
    m_second = view::DataRef(Doc().Registry(), found);
    found->FitZoomToWindow(790, 300);
    m_block2 = processing::PlainWaveChartInfo(found->m_info);
    // The lower half uses the first measurement's width and height, so its base starts at the same
    // pixel as the upper one did.
    m_base2 = QPoint(m_w / 2, m_h / 2);
    for (QWidget* w : {static_cast<QWidget*>(m_gainBar[1]), static_cast<QWidget*>(m_radiusBar[1]),
                       static_cast<QWidget*>(m_circle[1])})
        w->setEnabled(true);
    m_gainBar[1]->setValue(GetPosForWaveGain(m_block2.waveGain, GainLookup::Strict));
    m_gainText[1]->setText(QString::fromStdString(text::FormatC("%3d", int(m_block2.waveGain))));
    m_radiusBar[1]->setValue(25 - std::clamp<int>(m_block2.spatialRadius, 0, 25));
    {
        const QSignalBlocker b(m_circle[1]);
        m_circle[1]->setChecked(m_block2.circle != 0);
    }
    ShowRadius(1);
    MakeWaves(1, found, m_stored);
    // Sized by the second measurement's own frame count, which may differ from the first one's.
    m_avg2.assign(std::size_t(std::max(found->GetFrameCount(), 0)), 0.0);
    DrawHalf(1);
}

// Carries the upper geometry over to the lower half. With the upper base at (64, 64), a point at
// (67, 68) is sqrt(9 + 16) = 5 pixels away, and its lower partner is placed by that distance from
// m_base2. The upper points are also kept in m_stored, where the next choice of a second
// measurement starts from.
void CDlgPLOQ::OnFix()
{
    if (!m_second.Get())
        return;
    m_distances.assign(4, 0.0);
    for (int i = 0; i < m_count; ++i) {
        const QPoint p = Point(0, i);
        m_stored[std::size_t(i)] = p;
        const double dx = p.x() - m_base1.x(), dy = p.y() - m_base1.y();
        m_distances[std::size_t(i)] = std::sqrt(dx * dx + dy * dy);
        if (auto& w = m_waves[1][std::size_t(i)]) {
            w->SetPoint(PloqPlacePoint(m_base2, m_distances[std::size_t(i)], m_w, m_h));
            w->Compute(m_block2);
        }
    }
    // Cut to the points in use, because Press looks for the nearest circle among all the entries.
    m_distances.resize(std::size_t(m_count));
    m_fixed = true;
    DrawHalf(1);
}

// Averages the waves as they are now. Later drags, gain or radius changes leave the average line's
// values as they were until this runs again. The lower half joins in only once it is fixed.
void CDlgPLOQ::OnCalcAverage()
{
    CRmData* d = GetData();
    if (!d)
        return;
    std::vector<std::vector<double>> upper;
    for (int i = 0; i < m_count; ++i) upper.push_back(m_waves[0][std::size_t(i)]->GetValues());
    m_avg1 = PloqAverage(upper, d->GetFrameCount());
    DrawHalf(0);
    if (CRmData* s = m_second.Get(); s && m_fixed) {
        std::vector<std::vector<double>> lower;
        for (int i = 0; i < m_count; ++i) lower.push_back(m_waves[1][std::size_t(i)]->GetValues());
        m_avg2 = PloqAverage(lower, s->GetFrameCount());
        DrawHalf(1);
    }
}

void CDlgPLOQ::OnCsvSave()
{
    CRmData* d = GetData();
    if (!d)
        return;
    // An empty result means no file was chosen, and nothing is written.
    const auto path = filedialog::AskSaveFileName("csv", "", filedialog::SingleExtensionFilter("csv"));
    if (!path)
        return;
    PloqHalf upper, lower;
    upper.frames = d->GetFrameCount();
    // The averages are written as last calculated, while the points and waves are the current
    // ones.
    upper.average = m_avg1;
    for (int i = 0; i < m_count; ++i) {
        upper.points.push_back(Point(0, i));
        upper.waves.push_back(m_waves[0][std::size_t(i)]->GetValues());
    }
    CRmData* s = m_second.Get();
    if (s && m_fixed) {
        lower.frames = s->GetFrameCount();
        lower.average = m_avg2;
        for (int i = 0; i < m_count; ++i) {
            lower.points.push_back(Point(1, i));
            lower.waves.push_back(m_waves[1][std::size_t(i)]->GetValues());
        }
    }
    // Without a fixed second measurement a null pointer stands for the lower half, so that only
    // the upper one is passed on.
    if (!text::WriteLines(*path, PloqCsvLines(upper, s && m_fixed ? &lower : nullptr),
                          text::LineEnd::CrLf))
        msg::Report("ERROR: can not open. " + *path);
}

void CDlgPLOQ::OnGainAction(int half, int action)
{
    QScrollBar* bar = m_gainBar[std::size_t(half)];
    const int pos = StepGainAction(bar->value(), action, bar->sliderPosition());
    // Overrides the step Qt had prepared; Qt then takes this position as the bar's value.
    bar->setSliderPosition(pos);
    RmInfoBlock& block = half == 0 ? m_block1 : m_block2;
    // The block must have the new gain before ComputeHalf and DrawHalf, which both read it.
    block.waveGain = GetWaveGainForPos(pos);
    m_gainText[std::size_t(half)]->setText(QString::fromStdString(text::FormatC("%3d", int(block.waveGain))));
    ComputeHalf(half);
    DrawHalf(half);
}

void CDlgPLOQ::OnRadiusAction(int half, int action)
{
    QScrollBar* bar = m_radiusBar[std::size_t(half)];
    const int pos = StepPloqRadius(bar->value(), action, bar->sliderPosition());
    bar->setSliderPosition(pos);
    (half == 0 ? m_block1 : m_block2).spatialRadius = 25 - pos;
    ShowRadius(half);
    ComputeHalf(half);
    DrawHalf(half);
}

void CDlgPLOQ::OnCircle(int half, bool on)
{
    (half == 0 ? m_block1 : m_block2).circle = on ? 1 : 0;
    ShowRadius(half);
    ComputeHalf(half);
    DrawHalf(half);
}

// A circle is shown by its radius and a square by its side of 2 * r + 1 pixels: radius 3 reads
// "r=3" or "7x7".
void CDlgPLOQ::ShowRadius(int half)
{
    const RmInfoBlock& b = half == 0 ? m_block1 : m_block2;
    const int r = b.spatialRadius;
    m_radiusText[std::size_t(half)]->setText(QString::fromStdString(
        b.circle ? text::FormatC("r=%d", r) : text::FormatC("%dx%d", 2 * r + 1, 2 * r + 1)));
}

// Repaints one half's cached picture from the current state, then asks the page to redraw. Later
// layers cover earlier ones: image, base, circles, waves, average.
void CDlgPLOQ::DrawHalf(int half)
{
    QImage& pic = m_pictures[std::size_t(half)];
    // The picture is null before the first set-up and after ReleaseAll, so a late call from a
    // control ends here.
    if (pic.isNull())
        return;
    pic.fill(Qt::white);
    CRmData* d = half == 0 ? GetData() : m_second.Get();
    // Without a measurement the half stays white, which also wipes what a removed one left behind.
    if (!d) {
        m_page->update();
        return;
    }
    QPainter p(&pic);
    d->DrawImageAt(p, QPoint(10, 10), 0);
    const QPoint base = half == 0 ? m_base1 : m_base2;
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(10 + m_zoom * base.x(), 10 + m_zoom * base.y()), 3, 3);
    m_baseText[std::size_t(half)]->setText(
        QString::fromStdString(text::FormatC("(%d,%d)", base.x(), base.y())));
    // Before "Fixed" the lower points have no meaning yet, so only the image and the base are
    // shown.
    if (half == 1 && !m_fixed) {
        m_page->update();
        return;
    }
    RmInfoBlock& block = half == 0 ? m_block1 : m_block2;
    // Shares the height among the waves and the average: four waves give 400 / 6 = 66, so their
    // texts stand at y = 76, 142, 208 and 274 and the average at 340.
    const int step = 400 / (m_count + 2);
    const int left = m_w * m_zoom + 60;
    if (half == 1)
        for (int i = 0; i < m_count && i < int(m_distances.size()); ++i) {
            p.setPen(QPen(ColourOf(kColours[std::size_t(i)]), 1, Qt::DotLine));
            // Scaled to the screen and rounded: a distance of 7.3 at zoom 2 gives 14.6, drawn as
            // 15.
            const int r = int(m_zoom * m_distances[std::size_t(i)] + 0.5);
            p.drawEllipse(QPoint(10 + m_zoom * base.x(), 10 + m_zoom * base.y()), r, r);
        }
    for (int k = 1; k <= m_count; ++k) {
        CRmWave& w = *m_waves[std::size_t(half)][std::size_t(k - 1)];
        w.SetPosition(QPoint(left, 10 + k * step - 50), false);
        w.Draw(p, 10, 10, block, false, false, WAVE_DRAW_NORMAL);
        p.setPen(Qt::black);
        const QPoint pt = w.GetPoint();
        p.drawText(QPoint(left, 10 + k * step), QString::fromStdString(text::FormatC("(%d,%d)", pt.x(), pt.y())));
        if (half == 1 && k - 1 < int(m_distances.size()))
            p.drawText(QPoint(left, 30 + k * step),
                       QString::fromStdString(text::FormatC("r=%.1f", m_distances[std::size_t(k - 1)])));
    }
    const int y0 = 10 + (m_count + 1) * step;
    p.setPen(Qt::black);
    p.drawText(QPoint(left - 30, y0), "Ave");
    p.drawLine(left, y0, left + m_boxWidth, y0);
    const std::vector<double>& avg = half == 0 ? m_avg1 : m_avg2;
    const int s = block.startFrame, e = block.endFrame;
    // The result is subtracted from y0 and screen y grows downwards, so without inverse positive
    // averages fall below the line, and with it they rise. The factor 0.03125 is 1/32: gain 16 and
    // an average of 4 move the line by 2 pixels.
    const int g = block.inverse ? block.waveGain : -block.waveGain;
    // A range of one frame or less would divide by zero below.
    if (e > s) {
        QPolygon line;
        // Spreads the frames over the box, with the end frame on its right edge: for frames 0 to
        // 100 in a box 200 wide, frame 50 lies at left + 100. The loop also stops where the
        // average ends, so an empty one draws nothing.
        for (int f = s; f <= e && f < int(avg.size()); ++f)
            line << QPoint(left + ((f - s) * m_boxWidth * 100 / (e - s)) / 100,
                           SubSat(y0, TruncD(g * avg[std::size_t(f)] * 0.03125)));
        p.drawPolyline(line);
    }
    m_page->update();
}

// Only assembles the cached pictures and computes nothing, so a change shows up on the page after
// DrawHalf has run for its half.
QImage CDlgPLOQ::PageImage() const
{
    QImage image = imagefile::NewImage(m_page->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (int h = 0; h < 2; ++h)
        if (!m_pictures[std::size_t(h)].isNull())
            p.drawImage(10, kPictureY[h], m_pictures[std::size_t(h)]);
    // The colour squares of the used points.
    for (int i = 0; i < m_count; ++i)
        p.fillRect(QRect(1010 - 180 + 20 * i, 40, 14, 14), ColourOf(kColours[std::size_t(i)]));
    return image;
}

// Gives the image pixel under a page position, or nothing outside the image. In the upper half at
// zoom 2, page (120, 120) is (100, 80) from the image's corner and gives pixel (50, 40).
std::optional<QPoint> CDlgPLOQ::ImagePixel(int half, QPoint page) const
{
    const QPoint o(20, kPictureY[half] + 10);
    const QPoint q = page - o;
    // Negative offsets must be refused before the division, which rounds towards zero and would
    // turn -1 / 2 into pixel 0.
    if (q.x() < 0 || q.y() < 0 || q.x() >= m_w * m_zoom || q.y() >= m_h * m_zoom)
        return std::nullopt;
    return QPoint(q.x() / m_zoom, q.y() / m_zoom);
}

// Decides what a drag moves and leaves it in m_drag: 0 is the upper base, 1 the upper point
// m_dragWave, 2 the lower base. The base is tested before the points, so it wins where they
// overlap.
void CDlgPLOQ::Press(QPoint p)
{
    auto nearBase = [&](int half, QPoint base) {
        const QPoint c = PagePoint(half, base);
        return std::abs(p.x() - c.x()) <= 3 && std::abs(p.y() - c.y()) <= 3;
    };
    if (ImagePixel(0, p)) {
        if (nearBase(0, m_base1)) {
            m_drag = 0;
            return;
        }
        // The marker rectangles are in picture coordinates (the image origin
        // (10, 10) is already in them); the picture stands at (10, y) of the page.
        for (int i = 0; i < m_count; ++i)
            if (m_waves[0][std::size_t(i)]->GetMarkerRect().translated(10, kPictureY[0]).contains(p)) {
                m_drag = 1;
                m_dragWave = i;
                return;
            }
        return;
    }
    const auto lower = ImagePixel(1, p);
    if (!lower || !m_second.Get())
        return;
    if (nearBase(1, m_base2)) {
        m_drag = 2;
        return;
    }
    if (!m_fixed)
        return;
    // A click in the fixed lower half starts no drag. The point whose circle is nearest turns to
    // the clicked direction and keeps its distance from the base, so the match with the upper half
    // holds.
    if (const auto i = PloqNearestPoint(m_distances, m_base2, *lower)) {
        CRmWave& w = *m_waves[1][std::size_t(*i)];
        w.SetPoint(PloqPointAtAngle(m_base2, *lower, m_distances[std::size_t(*i)]));
        w.Compute(m_block2);
        DrawHalf(1);
    }
}

void CDlgPLOQ::Move(QPoint p)
{
    if (m_drag < 0)
        return;
    const int half = m_drag == 2 ? 1 : 0;
    const auto q = ImagePixel(half, p);
    // Outside the image the dragged item waits at its last pixel.
    if (!q)
        return;
    if (m_drag == 0) {
        // Moves only the base. The distances, and with them the lower points, do not follow until
        // OnFix runs again.
        m_base1 = *q;
    } else if (m_drag == 1) {
        CRmWave& w = *m_waves[0][std::size_t(m_dragWave)];
        w.SetPoint(*q);
        w.Compute(m_block1);
    } else {
        m_base2 = *q;
    }
    DrawHalf(half);
}

void CDlgPLOQ::Release()
{
    m_drag = -1;
    m_dragWave = -1;
}

// Drops everything OnInitDialog and OnSelectSecondData built. The controls may still send signals
// afterwards: ComputeHalf skips the empty waves and DrawHalf stops at the null picture.
void CDlgPLOQ::ReleaseAll()
{
    for (QImage& pic : m_pictures) pic = QImage();
    m_avg1.clear();
    m_avg2.clear();
    for (auto& half : m_waves)
        for (auto& w : half) w.reset();
    m_second.Reset();
}

void CDlgPLOQ::OnDestroyWindow()
{
    ReleaseAll();
}
