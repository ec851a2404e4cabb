/*
 * Shows the autocorrelation curves of the measurement's non-analog waves in a window of fixed
 * size. Opening the window and pressing Update both run the same two steps: the curves are
 * computed into members, then drawn into an off-screen image. Painting only copies that image, so
 * a repaint never recomputes anything, and new data or a new frame range shows up only after
 * Update.
 */
#include "analysis/frequency/gui/CDlgAutocorrelation.h"

#include "analysis/frequency/Autocorrelation.h"
#include "analysis/frequency/gui/FrequencyPanels.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/SuiteFont.h"
#include "view/PrivateMessages.h"

#include <QPainter>
#include <QPushButton>

using namespace freqpanel;

CDlgAutocorrelation::CDlgAutocorrelation(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent,
                      Options{.closedMessage = WM_AUTOCORRELATION_CLOSED, .closedW = 1, .sendClosed = true})
{
    setWindowTitle("Autocorrelation");
    setFixedSize(660, 300);
    connect(dialogs::MakeButton(this, 1339, "Update", QRect(560, 20, 90, 26)), &QPushButton::clicked,
            this, &CDlgAutocorrelation::OnUpdate);
    // "Save CSV" has no action.
    dialogs::MakeButton(this, 1232, "Save CSV", QRect(560, 60, 90, 26));
}

CDlgAutocorrelation::~CDlgAutocorrelation() = default;

void CDlgAutocorrelation::OnInitDialog()
{
    setWindowTitle(QString::fromStdString("AutoCorrelation: " + GetData()->GetName()));
    // The image must exist before DrawCurves opens a painter on it.
    m_plot = NewPanel();
    ComputeAutocorrelation();
    DrawCurves();
}

void CDlgAutocorrelation::OnUpdate()
{
    if (!GetData())
        return;
    ComputeAutocorrelation();
    DrawCurves();
    update();
}

void CDlgAutocorrelation::ComputeAutocorrelation()
{
    // The pointer is used unchecked, so callers must make sure that data is present.
    const CRmData* d = GetData();
    m_n = AutocorrelationLags(d->m_info.startFrame, d->m_info.endFrame);
    m_r.clear();
    m_colors.clear();
    for (const auto& w : d->m_waves) {
        if (w->IsAnalog())
            continue;
        // Colour and curve are added together, so one index fits both lists although analog waves
        // are skipped.
        m_colors.push_back(w->GetColor());
        m_r.push_back(Autocorrelation(w->GetValues(), m_n));
    }
}

void CDlgAutocorrelation::DrawCurves()
{
    m_plot.fill(Qt::white);
    QPainter p(&m_plot);
    p.setFont(platform::SuiteFont(14));
    DrawGridAndFrame(p);
    DrawZeroLine(p, 150);
    DrawYTicks(p);
    for (std::size_t w = 0; w < m_r.size(); ++w) {
        const auto& r = m_r[w];
        // Lags from 1 are needed, and r[0] scales the curve: a wave that is 0
        // over the range draws nothing.
        if (m_n < 2 || r[0] == 0)
            continue;
        p.setPen(QPen(FromColorRef(m_colors[w]), 1));
        QPolygon line;
        // Lag 0 is always r[0] / r[0] = 1, which lies at y = 150 - 100 = 50.
        line << QPoint(100, 50);
        // Multiplying before the integer division keeps the resolution: of 100 lags, lag 50 lands
        // at x = 300. A ratio of -1 lands at y = 250.
        for (int j = 1; j < m_n; ++j)
            line << QPoint(j * 400 / m_n + 100, ClampCoord(150 - r[std::size_t(j)] * 100 / r[0]));
        p.drawPolyline(line);
    }
    p.setPen(Qt::black);
    Text(p, 300, 275, "[Time Delay]", Align::Center);
    // One division is a tenth of the lag range: 100 lags at 2 ms give 20.00ms/div.
    const float span = float(m_n) * GetData()->m_geometry.samplingTime / 10.0f;
    Text(p, 500, 255, text::FormatC("%.2fms/div", double(span)), Align::Center);
    Text(p, 120, 30, "Autocorrelation", Align::Right, true);
    Text(p, 100, 55, "1", Align::Right, true);
    Text(p, 100, 150, "0", Align::Right, true);
    Text(p, 100, 250, "-1", Align::Right, true);
}

void CDlgAutocorrelation::OnClose()
{
    m_plot = QImage();
    m_r.clear();
}

void CDlgAutocorrelation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // The image is null before OnInitDialog and after OnClose; only the background is painted
    // then.
    if (!m_plot.isNull())
        p.drawImage(0, 0, m_plot);
}
