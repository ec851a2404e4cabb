/*
 * Edits the coefficients of a seven-tap filter over time and previews its effect on the waves of
 * two pixels. The caller fills m_coefficients and m_points; OnOpen shows them, OnParamSet parses
 * the edits back into m_coefficients, OnPreview filters the raw series into m_results, and Render
 * draws those over the waves. Waves, points and results share the indices 0 and 1, so the order in
 * which OnOpen adds the waves matters. Preview works with the coefficients last parsed, not with
 * text typed since, while OK parses the edits again before it closes.
 */
#include "processing/gui/CDlgCalcUserFunc.h"

#include "canvas/WaveInBox.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/NumericCast.h"
#include "platform/gui/DialogKeys.h"
#include "processing/PointPickRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/PickDialogParts.h"
#include "view/GainScales.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

using pickdialog::Text;

namespace {

// Whole numbers appear without decimals, others with two: 3.0 gives "3" and 0.333 gives "0.33".
// OnParamSet reads these texts back, so the shown digits are what counts after "Param Set" or OK.
QString CoefficientText(double v)
{
    return v == std::trunc(v) ? QString::asprintf("%d", int(v)) : QString::fromStdString(text::FormatC("%.2f", v));
}

}  // namespace

CDlgCalcUserFunc::CDlgCalcUserFunc(CRmData* data, QWidget* parent)
    : CPointPickDialog(data, "CDlgCalcUserFunc", "Calculation of User Function", parent)
{
    dialogs::IgnoreEnterEsc(*this);
    const int x = pickdialog::kPictureW + 20;
    Text(this, "(1)  Create User Function.", QRect(x, 10, 330, 18));
    Text(this, " F(t) = ( a*F(t-3) + b*F(t-2) + c*F(t-1) + d*F(t) + e*F(t+1) + g*F(t+2) + h*F(t+3) ) / k ",
         QRect(x, 30, 330, 36));
    Text(this, "param", QRect(x, 70, 60, 18));
    // Same order as m_coefficients, with the divisor k last at index 7. The edits fill two rows of
    // four: i = 5 ("g = ") lands in the second column of the second row.
    static const char* const kNames[] = {"a = ", "b = ", "c = ", "d = ", "e = ", "g = ", "h = ", "k = "};
    for (int i = 0; i < 8; ++i) {
        const int col = i % 4, row = i / 4;
        Text(this, kNames[i], QRect(x + col * 82, 92 + row * 28, 28, 20));
        m_edits[std::size_t(i)] = new QLineEdit(this);
        m_edits[std::size_t(i)]->setObjectName(QString::number(1400 + i));
        m_edits[std::size_t(i)]->setGeometry(x + col * 82 + 28, 90 + row * 28, 50, 22);
    }
    QPushButton* set = dialogs::MakeButton(this, 1408, "Param Set", QRect(x, 150, 90, 26));
    m_formula = Text(this, "F(t) =  ", QRect(x, 182, 330, 40), "1399");
    Text(this, "Refernce Point", QRect(x, 230, 200, 18));
    Text(this, "(2). Drag a mouse to chose points.(wave of raw data)", QRect(x, 250, 330, 18));
    Text(this, "WaveGain", QRect(x, 276, 70, 18));
    MakeWaveGainBar(QRect(x + 10, 296, 18, 160), QRect(x, 462, 50, 22));
    Text(this, "(3).Push [Preview] button to confirm a result.", QRect(x + 80, 296, 250, 36));
    QPushButton* preview = dialogs::MakeButton(this, 1237, "Preview", QRect(x + 80, 336, 90, 26));
    Text(this, "black line:\n  original wave\nred line:\n after calc", QRect(x + 80, 370, 200, 70));
    QPushButton* ok = dialogs::MakeButton(this, 1, "Calculation\n of User Function", QRect(x, 560, 150, 44));
    QPushButton* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(x + 170, 560, 90, 44));
    connect(set, &QPushButton::clicked, this, [this] { OnParamSet(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(pickdialog::kPictureW + 360, pickdialog::kPictureH);
}

CDlgCalcUserFunc::~CDlgCalcUserFunc() = default;

bool CDlgCalcUserFunc::OnOpen()
{
    CRmData* d = Data();
    if (d)
        setWindowTitle(QString::fromStdString("Calculation of User Function(t) - " + d->m_info.title));
    // Done before the check for frames, so the coefficients and the formula show even without a
    // measurement.
    for (std::size_t i = 0; i < 8; ++i) m_edits[i]->setText(CoefficientText(m_coefficients[i]));
    ShowFormula();
    if (!d || !d->m_frames)
        return true;
    Start();
    SetDisplayWaveGain(WaveGain());
    // Both points at (0, 0) count as not yet chosen and are replaced; if only one is there, both
    // are kept. A region 100 pixels wide gets (10, 10) and (90, 10).
    if (m_points[0] == QPoint(0, 0) && m_points[1] == QPoint(0, 0)) {
        m_points[0] = QPoint(10, 10);
        m_points[1] = QPoint(d->m_geometry.roiWidth - 10, 10);
    }
    AddReferenceWave(m_points[0], 3, QPoint(10, 300));
    AddReferenceWave(m_points[1], 4, QPoint(10, 450));
    // The points the waves took (a point outside the region stays there:
    // its wave is not drawn and has no result).
    for (std::size_t i = 0; i < 2; ++i) m_points[i] = Waves()[i]->GetPoint();
    // Cleared before Render, so that the opening picture holds only the image and the raw waves.
    m_previewDone = false;
    Render();
    return true;
}

QString CDlgCalcUserFunc::FormulaText() const
{
    return m_formula->text();
}

void CDlgCalcUserFunc::ShowFormula()
{
    m_formula->setText(QString::fromStdString(processing::UserFunctionFormula(m_coefficients)));
}

bool CDlgCalcUserFunc::OnParamSet()
{
    for (std::size_t i = 0; i < 8; ++i) {
        std::vector<double> v;
        const std::string t = m_edits[i]->text().toStdString();
        // Exactly one number must be read, and empty or blank text is refused by a test of its
        // own. The first bad edit ends the loop.
        if (processing::ScanHistoryText(t, "%f", v) != 1 || t.find_first_not_of(" \t", 0) == std::string::npos) {
            msg::Report("Error[DLG 0555]: Parameter Error!");
            return false;
        }
        m_coefficients[i] = v[0];
    }
    // k divides the whole sum, so zero is refused. ShowFormula comes after this test, which means
    // the formula label changes only when all eight values were accepted.
    if (m_coefficients[7] == 0) {
        msg::Report("Error[DLG 0556]: Parameter Error! [k]");
        return false;
    }
    ShowFormula();
    return true;
}

void CDlgCalcUserFunc::OnPreview()
{
    CRmData* d = Data();
    if (!d || !d->m_frames || Waves().size() < 2)
        return;
    const int n = d->GetFrameCount();
    for (std::size_t i = 0; i < 2; ++i) {
        // Takes over where the waves have been dragged to; these are the points the caller reads
        // after OK.
        m_points[i] = Waves()[i]->GetPoint();
        // A reference pixel outside the region (a default one of a region
        // under 20 pixels wide) has no result curve, as its wave is not drawn.
        const std::vector<std::int16_t> series = PixelSeries(m_points[i]);
        m_results[i].clear();
        // The result was cleared just above, so a skipped point leaves an empty vector, which
        // Render passes over, and no curve of an earlier position remains.
        if (series.empty())
            continue;
        const std::vector<std::int32_t> raw(series.begin(), series.end());
        m_results[i].assign(raw.size(), 0);
        // Each run starts from the raw series, so repeated previews do not filter twice. With c =
        // d = e = 1, k = 3 and the rest 0, the values 10, 20, 30 give 20 at the middle frame. The
        // loop writes n entries, so a series that is not empty must hold n values.
        for (int t = 0; t < n; ++t)
            m_results[i][std::size_t(t)] = TruncD(processing::UserFunctionValue(m_coefficients, raw.data(), n, t));
    }
    m_previewDone = true;
    Render();
    update();
}

void CDlgCalcUserFunc::OnOk()
{
    // Parsing here makes values typed after the last "Param Set" count as well; a refused value
    // keeps the window open.
    if (!OnParamSet())
        return;
    // The points reported are those the last "Preview" computed its curves
    // for (or the opening ones): a wave moved since then has shown no result.
    accept();
}

void CDlgCalcUserFunc::Render()
{
    QPainter dc(&MutablePicture());
    // The drawing call comes first in the condition because image and waves are needed with or
    // without a preview.
    if (!DrawImageAndWaves(dc, {{300 + 12, "Reference Point(Raw data)"}}) || !m_previewDone)
        return;
    CRmData* d = Data();
    const RmInfoBlock& display = Display();
    const int s = d->m_info.startFrame, e = d->m_info.endFrame;
    const int box = d->m_info.waveSize;
    // The sign carries the display direction. With gain 10, averaging 1 and valueScale 1, scale is
    // 32 and a result of 64 becomes -20, or +20 when inverse is set, before it is combined with
    // the baseline.
    const double gain = display.inverse ? double(WaveGain()) : -double(WaveGain());
    const double scale = double(d->m_geometry.averaging) * 32.0 * double(d->m_geometry.valueScale);
    // A one-frame display range has no horizontal scale: nothing is drawn.
    if (e <= s || scale == 0)
        return;
    dc.setPen(QPen(pickdialog::ColorOf(WAVE_COLORS[1]), 1));
    for (std::size_t i = 0; i < 2 && i < Waves().size(); ++i) {
        const auto& r = m_results[i];
        // The loop below reads up to and including index e, so a result that is empty or ends
        // earlier is left out.
        if (std::size_t(e) >= r.size())
            continue;
        const QPoint corner = Waves()[i]->GetPosition();
        // Local to the loop body, so each curve gets the clip of its own box.
        const PanelClip clip(dc, WaveBoxPanel(corner, box));
        const int y0 = corner.y() + (d->m_info.unsignedDisplay ? 100 : 50);
        // Starts on the baseline at the left edge; since frame s maps to the same x, the first
        // segment is a vertical stroke up or down to the first value.
        QPoint last(corner.x(), y0);
        for (int j = s; j <= e; ++j) {
            // Spreads frames s to e over the full box width, so frame e lands at corner.x() + box.
            // With s = 0, e = 50 and box = 200, frame 25 is drawn 100 pixels from the left edge.
            const QPoint next(corner.x() + ((j - s) * box * 100 / (e - s)) / 100,
                              SubSat(y0, TruncD(gain * r[std::size_t(j)] / scale)));
            dc.drawLine(last, next);
            last = next;
        }
    }
}

void CDlgCalcUserFunc::DrawLegend(QPainter& dc)
{
    for (int i = 0; i < 2; ++i) {
        // Colours 3 and 4 are the same numbers OnOpen passes to AddReferenceWave for the two
        // points; change them together.
        const QColor c = pickdialog::ColorOf(WAVE_COLORS[std::size_t(3 + i)]);
        dc.setPen(c);
        dc.setBrush(c);
        dc.drawRect(pickdialog::kPictureW + 10, 101 + 10 * i, 8, 8);
    }
}

