/*
 * Lets the user pick a reference and a preview pixel and applies the pixel-ratio removal once the
 * dialog is accepted. RemovePixelRatioWithDialog loads two stored points into the dialog, runs it,
 * then stores the picks and changes the data. OnOpen adds the reference wave first and the preview
 * wave second, and the other methods read them back by that order. The radius is kept as 25 minus
 * the bar position, so the two must change together. OnPreview fills m_preview, which Render then
 * draws from on each redraw.
 */
#include "processing/gui/CPixelRatioRemove.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/PickDialogParts.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

using processing::ScrollCode;
using pickdialog::Text;

namespace {

// The filter bar (0 .. 25): a line moves by 1 inside the range; page up by
// -10 only above 10, page down by +10 only below 15; the thumb its position.
int StepRadiusScroll(int position, ScrollCode code, int thumb)
{
    switch (code) {
        case ScrollCode::LineUp: return std::max(0, position - 1);
        case ScrollCode::LineDown: return std::min(25, position + 1);
        // A page move near an end is refused, not shortened: 11 goes to 1 but 10 stays, and below,
        // 14 goes to 24 but 15 stays. The result therefore needs no clamping.
        case ScrollCode::PageUp: return position > 10 ? position - 10 : position;
        case ScrollCode::PageDown: return position < 15 ? position + 10 : position;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: return std::clamp(thumb, 0, 25);
        case ScrollCode::Other: break;
    }
    return position;
}

}  // namespace

CPixelRatioRemove::CPixelRatioRemove(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, "CPixelRatioRemove", "Pixel Ratio Remove", parent)
{
    const int x = pickdialog::kPictureW + 10;
    Text(this, "(1). Drag a mouse to chose points.", QRect(x, 20, 200, 34));
    Text(this, "Preview Point", QRect(x + 20, 136, 120, 16));
    Text(this, "(2).Push [Preview] button to confirm a result.", QRect(x, 170, 200, 34));
    Text(this, "WaveGain", QRect(x, 210, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 230, 18, 160), QRect(x, 395, 50, 22), GainLookup::Strict);
    Text(this, "Spc\nFilter", QRect(x + 80, 200, 60, 30));
    m_radiusBar = new QScrollBar(Qt::Vertical, this);
    m_radiusBar->setObjectName("1224");
    m_radiusBar->setGeometry(x + 90, 230, 18, 160);
    m_radiusText = Text(this, "", QRect(x + 80, 395, 40, 18), "1046");
    m_radiusText->setAlignment(Qt::AlignRight);
    Text(this, "black line:\n  original wave\r\nred line:\n after removal", QRect(x, 430, 200, 70));
    m_ok = MakeActionButtons(QRect(x, 520, 90, 28), "OK", QRect(x, 600, 90, 28), QRect(x + 100, 600, 90, 28));
    connect(m_radiusBar, &QAbstractSlider::actionTriggered, this, &CPixelRatioRemove::OnRadiusScroll);
    setFixedSize(pickdialog::kPictureW + 230, pickdialog::kPictureH);
}

CPixelRatioRemove::~CPixelRatioRemove() = default;

bool CPixelRatioRemove::OnOpen()
{
    CRmData* d = Data();
    m_radius = 4;
    m_radiusBar->setRange(0, 25);
    // The bar runs against the radius: radius 4 stands at position 21, and the top of the bar,
    // position 0, means 25. setValue does not emit actionTriggered, so OnRadiusScroll does not run
    // here.
    m_radiusBar->setValue(25 - m_radius);
    m_radiusText->setText(QString::asprintf("%3d", m_radius));
    m_ok->setEnabled(false);
    // Without frames no waves are added, so OnPreview returns early and OK stays disabled.
    if (!d || !d->m_frames)
        return true;
    Start();
    // Start() replaces the private display record, so the gain has to be set after it and before
    // the waves are computed.
    SetDisplayWaveGain(WaveGain());
    // A preview point at (0, 0) means unset, and then both points are replaced. In an 80 x 60
    // region the preview point becomes (40, 30).
    if (m_previewPoint == QPoint(0, 0)) {
        m_referencePoint = QPoint(10, 10);
        m_previewPoint = QPoint(d->m_geometry.roiWidth / 2, d->m_geometry.roiHeight / 2);
    }
    AddReferenceWave(m_referencePoint, 3, QPoint(10, 300));
    AddReferenceWave(m_previewPoint, 0, QPoint(10, 400));
    m_previewDone = false;
    Render();
    return true;
}

void CPixelRatioRemove::OnPreview()
{
    CRmData* d = Data();
    if (!d || Waves().size() < 2)
        return;
    // Dragging moves the waves and not the two point members, so the current picks are read from
    // the waves.
    const QPoint ref = Waves()[0]->GetPoint(), pv = Waves()[1]->GetPoint();
    const std::vector<std::int32_t> R = processing::PixelRatioReference(*d, ref.x(), ref.y(), m_radius);
    // The filter radius applies to the reference alone; the preview pixel is taken with radius 0.
    std::vector<std::int32_t> P = processing::PixelRatioReference(*d, pv.x(), pv.y(), 0);
    // With backgrounds of 1200 at the reference and 1000 at the preview pixel, 200 is added to
    // every preview value.
    const std::int32_t shift = processing::PixelRatioBackground(*d, ref.x(), ref.y()) -
                               processing::PixelRatioBackground(*d, pv.x(), pv.y());
    for (auto& v : P) v += shift;  // the reference pixel's background
    int zeros = 0;
    m_preview = processing::PixelRatioPreview(R, P, d->m_info.imageOffset, WaveGain(), Display().inverse != 0,
                                              d->m_geometry.averaging, d->m_geometry.valueScale, zeros);
    if (zeros)
        msg::Report("Error[DLG 0617]: divided by zero");
    m_previewDone = true;
    Render();
    update();
    m_ok->setEnabled(true);
}

void CPixelRatioRemove::Render()
{
    QPainter dc(&MutablePicture());
    // The drawing call stands first so that the image and waves appear even before a preview. Its
    // false result without a measurement also guards the use of Data() below. After a drag or a
    // radius change, the curve remains that of the last preview.
    if (!DrawImageAndWaves(dc, {{300, "Reference Point"}, {400, "PreView Point"}}) || !m_previewDone)
        return;
    const RmInfoBlock& info = Data()->m_info;
    // The end passed is exclusive, so 1 is added to include the end frame, and FrameX counts that
    // frame in its span too.
    DrawPreviewCurve(dc, info.unsignedDisplay ? 500 : 450, m_preview, info.startFrame, info.endFrame + 1,
                     [this](int f) { return FrameX(f, true); });
}

void CPixelRatioRemove::DrawLegend(QPainter& dc)
{
    DrawPointLegend(dc, 1);
}

void CPixelRatioRemove::accept()
{
    if (Waves().size() >= 2) {
        m_referencePoint = Waves()[0]->GetPoint();
        m_previewPoint = Waves()[1]->GetPoint();
    }
    CPointPickDialog::accept();
}

// The position must be within 0 .. 25: Qt bounds the slider itself, but the radius is computed
// from the argument as given. The preview values are not recomputed.
void CPixelRatioRemove::SetRadiusPosition(int position)
{
    m_radiusBar->setSliderPosition(position);
    m_radius = 25 - position;
    m_radiusText->setText(QString::asprintf("%3d", m_radius));
    Render();
    update();
}

// The old position is derived from m_radius because Qt has already moved sliderPosition() to the
// action's target when this signal arrives. The position set during the signal is the one the bar
// ends up with.
void CPixelRatioRemove::OnRadiusScroll(int action)
{
    SetRadiusPosition(
        StepRadiusScroll(25 - m_radius, view::control::CodeOfAction(action), m_radiusBar->sliderPosition()));
}

int RemovePixelRatioWithDialog(CRmData& data, std::string& text, const std::function<int(CPixelRatioRemove&)>& run)
{
    CPixelRatioRemove dialog(&data);
    dialog.m_referencePoint = data.m_referencePoints[0];
    dialog.m_previewPoint = data.m_referencePoints[4];
    if (RunPickDialog(dialog, run) != QDialog::Accepted)
        return 0;
    // The picks are stored before the removal runs, so they are kept even if it fails; `text` is
    // written only on success.
    data.m_referencePoints[0] = dialog.m_referencePoint;
    data.m_referencePoints[4] = dialog.m_previewPoint;
    // R from the point and radius in force at OK, as the replay computes it.
    if (!processing::RemovePixelRatio(data, dialog.m_referencePoint.x(), dialog.m_referencePoint.y(),
                                      dialog.m_radius))
        return 0;
    text = processing::PixelRatioText(dialog.m_referencePoint.x(), dialog.m_referencePoint.y(), dialog.m_radius);
    return 1;
}
