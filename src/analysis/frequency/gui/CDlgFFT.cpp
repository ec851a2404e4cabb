/*
 * Drives a modeless window that transforms the current measurement's waves, either pixel waves or
 * chosen analog channels, and filters them by frequency bands. Opening the window or pressing
 * "Update" runs AllocBuffers, then ComputeSpectra, then the drawing; the order matters because
 * labels, buffers and visible ranges come from the first step. The spectrum and the filtered wave
 * are drawn into two off-screen images, and paintEvent only copies these and adds the mouse
 * selection. OnIfft turns the band fields into a mask inside m_spectra, which the filtered CSV and
 * the filtered measurement both need. SetAnalogMode has to come before opening, since OnInitDialog
 * derives the time base from it.
 */
#include "analysis/frequency/gui/CDlgFFT.h"

#include "analysis/frequency/FftFilteredData.h"
#include "analysis/frequency/FftRadix2.h"
#include "analysis/frequency/gui/FrequencyPanels.h"
#include "app/CTarqoApp.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "analysis/frequency/gui/FrequencyFiles.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/GainScales.h"
#include "view/MessageHub.h"
#include "view/PrivateMessages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace freqpanel;

namespace {

// The object name is the control id in decimal, the same form BuildControls uses to look up its
// push buttons. The widget is returned so that the call can wrap a new expression.
template <typename W>
W* Named(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

// Gives an empty result for text that does not parse, which makes OnIfft stop before it touches
// the mask. The value is narrowed to float.
std::optional<float> ParseEdit(const QLineEdit* e)
{
    const auto v = text::ParseDoubleC(e->text().toStdString());
    if (!v)
        return std::nullopt;
    return float(*v);
}

}  // namespace

CDlgFFT::CDlgFFT(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{.closedMessage = WM_FFT_CLOSED, .closedW = 1, .sendClosed = true})
{
    setWindowTitle("FFT");
    // Panel offsets and mouse areas are fixed pixel coordinates, so the window must not be
    // resized.
    setFixedSize(770, 640);
    // Without tracking, Qt sends move events only while a button is down, and PanelMove could not
    // show the frequency under a free cursor.
    setMouseTracking(true);
    BuildControls();
}

CDlgFFT::~CDlgFFT() = default;

// Only stores the choice. Title, sampling time and labels follow when OnInitDialog and
// AllocBuffers next run.
void CDlgFFT::SetAnalogMode(bool analog, const std::array<bool, 4>& channels)
{
    m_analogMode = analog;
    m_channels = channels;
}

// Creates and connects the controls once. Values that depend on the measurement are filled in by
// OnInitDialog, so no data is needed here.
void CDlgFFT::BuildControls()
{
    const int x = 560;
    m_modeGroup = new QButtonGroup(this);
    const std::pair<int, const char*> modes[] = {{IDC_FFT_AMPLITUDE, "Amplitude"},
                                                 {IDC_FFT_PHASE, "Phase"},
                                                 {IDC_FFT_REAL, "cos ( real )"},
                                                 {IDC_FFT_IMAG, "sin (imag)"}};
    int y = 10;
    for (int i = 0; i < 4; ++i) {
        auto* r = Named(new QRadioButton(modes[i].second, this), modes[i].first);
        r->setGeometry(x, y, 110, 20);
        // The button id is the display mode itself, 1 to 4, as SetDisplayMode and DrawSpectrum
        // expect it.
        m_modeGroup->addButton(r, i + 1);
        y += 22;
    }
    connect(m_modeGroup, &QButtonGroup::idClicked, this, [this](int id) { SetDisplayMode(id); });
    m_dbBox = Named(new QCheckBox("dB", this), IDC_FFT_DB);
    m_dbBox->setGeometry(x + 120, 10, 60, 20);
    connect(m_dbBox, &QCheckBox::toggled, this, [this](bool on) {
        m_dB = on;
        DrawSpectrum();
        update();
    });
    auto* wl = new QLabel("Win Function", this);
    wl->setGeometry(x, 100, 100, 18);
    m_windowList = Named(new QComboBox(this), IDC_FFT_WINDOW);
    m_windowList->addItems({"None", "Hanning", "Hamming", "Blackman"});
    m_windowList->setGeometry(x, 120, 110, 22);
    // activated fires only for a choice by the user, so restoring the index in OnInitDialog starts
    // no computation. A new window function changes the spectra themselves, hence the recompute
    // before drawing.
    connect(m_windowList, &QComboBox::activated, this, [this](int sel) {
        m_spectra.SetWindowType(sel);
        if (m_spectra.Allocated()) {
            ComputeSpectra();
            DrawSpectrum();
        }
        update();
    });
    m_gainBar = Named(new QScrollBar(Qt::Vertical, this), IDC_FFT_GAIN_BAR);
    m_gainBar->setGeometry(x + 180, 40, 16, 200);
    // The bar runs from 1 at the top to 1000 at the bottom and the gain is 1001 minus the
    // position, so the top means the highest gain.
    m_gainBar->setRange(1, 1000);
    // actionTriggered comes from user actions and not from setValue, so OnInitDialog can place the
    // bar without running the handler.
    connect(m_gainBar, &QScrollBar::actionTriggered, this, &CDlgFFT::OnGainAction);
    m_gainLabel = Named(new QLabel(this), IDC_FFT_GAIN_LABEL);
    m_gainLabel->setGeometry(x + 160, 245, 50, 18);
    m_waveGainBar = Named(new QScrollBar(Qt::Vertical, this), IDC_FFT_WAVE_GAIN_BAR);
    m_waveGainBar->setGeometry(x + 180, 370, 16, 200);
    // Positions are steps that GetWaveGainForPos turns into a gain, not gains themselves. The
    // limits 0 and 46 are repeated in OnWaveGainAction and must stay equal.
    m_waveGainBar->setRange(0, 46);
    connect(m_waveGainBar, &QScrollBar::actionTriggered, this, &CDlgFFT::OnWaveGainAction);
    m_waveGainLabel = Named(new QLabel(this), IDC_FFT_WAVE_GAIN_LABEL);
    m_waveGainLabel->setGeometry(x + 160, 575, 50, 18);

    dialogs::MakeButton(this, IDC_FFT_UPDATE, "Update", QRect(x, 160, 100, 26));
    dialogs::MakeButton(this, IDC_FFT_SAVE_CSV, "Save CSV", QRect(x, 195, 100, 26));
    dialogs::MakeButton(this, IDC_FFT_IFFT, "IFFT", QRect(x, 470, 100, 26));
    dialogs::MakeButton(this, IDC_FFT_SAVE_IFFT_CSV, "Save CSV", QRect(x, 505, 100, 26));
    m_createButton = dialogs::MakeButton(this, IDC_FFT_CREATE, "Create\nFiltered-data",
                                         QRect(x, 540, 100, 40));
    auto* hidden = dialogs::MakeButton(this, IDC_FFT_HIDDEN_CLOSE, "Close", QRect(x, 600, 60, 22));
    hidden->hide();
    for (auto [id, fn] : {std::pair{IDC_FFT_UPDATE, &CDlgFFT::OnUpdate},
                          std::pair{IDC_FFT_SAVE_CSV, &CDlgFFT::OnSaveCsv},
                          std::pair{IDC_FFT_IFFT, &CDlgFFT::OnIfft},
                          std::pair{IDC_FFT_SAVE_IFFT_CSV, &CDlgFFT::OnSaveIfftCsv},
                          std::pair{IDC_FFT_CREATE, &CDlgFFT::OnCreateFilteredData}})
        connect(findChild<QPushButton*>(QString::number(id)), &QPushButton::clicked, this, fn);

    const char* groups[] = {"Filter1", "Filter 2", "Filter3"};
    const int ids[6] = {IDC_FFT_BAND1_LOW,  IDC_FFT_BAND1_HIGH, IDC_FFT_BAND2_LOW,
                        IDC_FFT_BAND2_HIGH, IDC_FFT_BAND3_LOW,  IDC_FFT_BAND3_HIGH};
    // Band b keeps its lower limit in m_edits[2 * b] and its upper one in m_edits[2 * b + 1];
    // EnableBands, OnInitDialog and OnIfft rely on this. Only the first band gets a label, because
    // the check boxes of the other two serve as their headings.
    for (int b = 0; b < 3; ++b) {
        const int by = 270 + b * 60;
        if (b == 0) {
            auto* g = new QLabel(groups[0], this);
            g->setGeometry(x, by, 100, 18);
        }
        for (int k = 0; k < 2; ++k) {
            m_edits[2 * b + k] = Named(new QLineEdit(this), ids[2 * b + k]);
            m_edits[2 * b + k]->setGeometry(x + k * 70, by + 20, 60, 22);
        }
    }
    m_notch = Named(new QCheckBox("notch", this), IDC_FFT_NOTCH);
    m_notch->setGeometry(x + 140, 290, 70, 20);
    m_filter2 = Named(new QCheckBox("Filter 2", this), IDC_FFT_FILTER2);
    m_filter2->setGeometry(x, 330, 100, 18);
    m_filter3 = Named(new QCheckBox("Filter3", this), IDC_FFT_FILTER3);
    m_filter3->setGeometry(x, 390, 100, 18);
    m_hiddenNotch[0] = Named(new QCheckBox("notch", this), IDC_FFT_BAND2_NOTCH);
    m_hiddenNotch[1] = Named(new QCheckBox("notch", this), IDC_FFT_BAND3_NOTCH);
    for (QCheckBox* c : m_hiddenNotch)
        c->hide();
    connect(m_filter2, &QCheckBox::toggled, this, [this] { EnableBands(); });
    connect(m_filter3, &QCheckBox::toggled, this, [this] { EnableBands(); });
}

// The first band has no switch and stays editable. OnInitDialog also calls this directly, because
// toggled is not emitted when a box already has the wanted state.
void CDlgFFT::EnableBands()
{
    for (int k : {2, 3})
        m_edits[k]->setEnabled(m_filter2->isChecked());
    m_hiddenNotch[0]->setEnabled(m_filter2->isChecked());
    for (int k : {4, 5})
        m_edits[k]->setEnabled(m_filter3->isChecked());
    m_hiddenNotch[1]->setEnabled(m_filter3->isChecked());
}

// Returns zero-based channels in ascending order. The place in this list is the wave index in
// m_spectra: with channels 1 and 3 chosen, wave 0 is channel 1 and wave 1 is channel 3.
// Allocation, computing and writing back must all use this same order.
std::vector<int> CDlgFFT::ChosenChannels() const
{
    std::vector<int> out;
    for (int c = 0; c < 4; ++c)
        if (m_channels[std::size_t(c)])
            out.push_back(c);
    return out;
}

// Length of the whole measurement in samples of the current mode, or 0 without data. With 1000
// frames and 4 analog samples per frame it gives 4000; a samples-per-frame value below 1 counts as
// 1.
std::int64_t CDlgFFT::SampleCount() const
{
    const CRmData* d = GetData();
    if (!d)
        return 0;
    std::int64_t n = d->GetFrameCount();
    if (m_analogMode)
        n *= std::max<int>(1, d->m_analogLayout.samplesPerFrame);
    return n;
}

void CDlgFFT::OnInitDialog()
{
    CRmData* d = GetData();
    const std::string name = d->GetName();
    setWindowTitle(QString::fromStdString(
        text::FormatC(m_analogMode ? "FFT for analog wave: %s" : "FFT: %s", name.c_str())));
    const float t = d->m_geometry.samplingTime;
    // m_T is the time per sample in milliseconds. A frame time of 2 ms with 4 analog samples per
    // frame gives 0.5 ms, which DrawSpectrum shows as 1000 / 0.5 = 2000 Hz.
    m_T = m_analogMode ? double(t / float(std::max<int>(1, d->m_analogLayout.samplesPerFrame)))
                       : double(t);
    m_createButton->setText(m_analogMode ? "Apply to\ncanavas data" : "Create \nFiltered-data");
    m_tipText.clear();
    // m_gain keeps its value between openings of the same window object, while the wave gain below
    // is taken from the measurement each time.
    m_gainBar->setValue(1001 - m_gain);
    m_gainLabel->setText(QString::number(m_gain));
    m_waveGain = d->m_info.waveGain;
    m_waveGainBar->setValue(GetPosForWaveGain(m_waveGain));
    m_waveGainLabel->setText(QString::number(m_waveGain));
    m_modeGroup->button(1)->setChecked(true);
    // Checking a button from code does not emit idClicked, so the mode has to be set by hand.
    SetDisplayMode(1);
    m_windowList->setCurrentIndex(std::clamp(m_spectra.WindowType(), 0, 3));
    m_dbBox->setChecked(true);
    // Needed beside setChecked, which emits nothing if the box was already checked.
    m_dB = true;
    m_spectrumPanel = NewPanel();
    m_wavePanel = QImage();
    m_waveBitmap = false;
    // Drops the result of an earlier IFFT, so DrawWave shows only the empty frame until the next
    // one.
    m_spectra.ClearFilteredResult();
    m_specDrag = m_waveDrag = false;
    bool hasOptical = false;
    for (const auto& w : d->m_waves)
        hasOptical = hasOptical || !w->IsAnalog();
    // Without an optical wave there is nothing to transform in this mode. m_waveBitmap stays
    // false, which turns DrawWave into a no-op.
    if (!m_analogMode && !hasOptical)
        return;  // the lower panel stays empty; "Update" computes later
    m_wavePanel = NewPanel();
    m_waveBitmap = true;
    AllocBuffers();
    ComputeSpectra();
    DrawSpectrum();
    DrawWave();
    for (int b = 0; b < 3; ++b) {
        m_edits[2 * b]->setText("0.0");
        // The upper limit starts at half the sampling frequency, the highest one the spectrum
        // holds: 250.0 Hz for m_T = 2 ms. Together with 0.0 this is the full range.
        m_edits[2 * b + 1]->setText(QString::fromStdString(text::FormatC("%.1f", 1000 / m_T * 0.5)));
    }
    m_filter2->setChecked(false);
    m_filter3->setChecked(false);
    EnableBands();
}

// Rebuilds labels and buffers for the present frame range and waves and resets both zooms. It
// reads the measurement unchecked, so callers must make sure there is one. ComputeSpectra has to
// follow to fill the buffers.
void CDlgFFT::AllocBuffers()
{
    const CRmData* d = GetData();
    // Both end frames belong to the range: 0 to 511 gives 512. The 64-bit type leaves room for the
    // analog multiplication below.
    std::int64_t m = std::int64_t(d->m_info.endFrame) - d->m_info.startFrame + 1;
    if (m_analogMode)
        m *= std::max<int>(1, d->m_analogLayout.samplesPerFrame);
    int waves = 0;
    m_labels.clear();
    if (m_analogMode) {
        for (int c : ChosenChannels()) {
            FftWaveLabel l;
            // The label shows the channel counted from 1, while the colour is looked up from 0. A
            // channel therefore keeps its colour whichever others are chosen.
            l.channel = c + 1;
            l.color = WAVE_COLORS[std::size_t(c)];
            m_labels.push_back(l);
        }
    } else {
        // ComputeSpectra walks this list with the same skip, which keeps label index and wave
        // index equal.
        for (const auto& w : d->m_waves)
            if (!w->IsAnalog()) {
                FftWaveLabel l;
                l.color = w->GetColor();
                l.x = w->GetPoint().x();
                l.y = w->GetPoint().y();
                m_labels.push_back(l);
            }
    }
    waves = int(m_labels.size());
    m_spectra.Allocate(m, waves, m_T);
    // The full view is bins 0 to N / 2 with the last one included, and samples 0 to N with the
    // last one excluded. The limits use N() as Allocate set it, since it can differ from the
    // length asked for.
    m_specLow = 0;
    m_specHigh = m_spectra.N() / 2;
    m_waveFirst = 0;
    m_waveLast = m_spectra.N();
}

// Fills the spectra from the first selected frame on. It does nothing until AllocBuffers has made
// the buffers, and it leaves the zoom ranges alone.
void CDlgFFT::ComputeSpectra()
{
    const CRmData* d = GetData();
    if (!d || !m_spectra.Allocated())
        return;
    const int start = d->m_info.startFrame, frames = d->GetFrameCount();
    if (m_analogMode) {
        const auto channels = ChosenChannels();
        for (std::size_t w = 0; w < channels.size(); ++w)
            m_spectra.ComputeAnalogWave(int(w), d->m_analogData.data(), d->m_analogData.size(),
                                        channels[w], frames, d->m_analogLayout.samplesPerFrame,
                                        start);
        return;
    }
    int w = 0;
    for (const auto& wave : d->m_waves) {
        if (wave->IsAnalog())
            continue;
        // Waves added since the last AllocBuffers have no buffer or label; they are left out until
        // "Update" allocates again.
        if (w >= m_spectra.WaveCount())
            break;
        m_spectra.ComputeCanvasWave(w, wave->GetValues(), frames, start);
        // Colour and position are read again, so a recompute after a change of window function
        // carries the wave's present ones.
        m_labels[std::size_t(w)].color = wave->GetColor();
        m_labels[std::size_t(w)].x = wave->GetPoint().x();
        m_labels[std::size_t(w)].y = wave->GetPoint().y();
        ++w;
    }
}

void CDlgFFT::SetDisplayMode(int mode)
{
    m_displayMode = mode;
    // The phase curve is drawn without the gain, so its controls are switched off in mode 2.
    const bool gain = mode != 2;
    m_gainBar->setEnabled(gain);
    m_gainLabel->setEnabled(gain);
    // OnInitDialog sets the mode before it has made the panel on a first opening; the state is
    // then stored without drawing.
    if (!m_spectrumPanel.isNull()) {
        DrawSpectrum();
        update();
    }
}

// Redraws the whole upper panel. The plot spans x 100 to 500 and y 50 to 250. Axes and title come
// first, so they appear even when no buffers are allocated. Callers must still call update() to
// bring the image to the screen.
void CDlgFFT::DrawSpectrum()
{
    if (m_spectrumPanel.isNull())
        return;
    m_spectrumPanel.fill(Qt::white);
    QPainter p(&m_spectrumPanel);
    p.setFont(platform::SuiteFont(14));
    DrawGridAndFrame(p);
    const bool amplitude = m_displayMode == 1;
    const double g = m_gain;
    if (amplitude && !m_dB) {
        DrawXTicks(p, 245, 255);
    } else if (amplitude) {
        DrawZeroLine(p, 100);
        p.setPen(Qt::black);
        Text(p, 100, 230, "(dB)", Align::Right, true);
        Text(p, 100, 100, "0", Align::Right, true);
        Text(p, 100, 150, text::FormatC("%g", -500 / g), Align::Right, true);
        Text(p, 100, 200, text::FormatC("%g", -1000 / g), Align::Right, true);
    } else {
        DrawZeroLine(p, 150);
    }
    DrawYTicks(p);
    static const char* titles[] = {"Amplitude : SamplingFreq =%.2f Hz", "Phase : SamplingFreq =%.2f Hz",
                                   "Cos : SamplingFreq =%.2f Hz", "Sin : SamplingFreq =%.2f Hz"};
    p.setPen(Qt::black);
    Text(p, 10, 30, text::FormatC(titles[std::clamp(m_displayMode, 1, 4) - 1], 1000 / m_T),
         Align::Left, true);
    if (!m_spectra.Allocated())
        return;
    const int s = m_specLow, e = m_specHigh, n = m_spectra.N();
    const double df = m_spectra.BinWidthHz();
    for (int w = 0; w < m_spectra.WaveCount(); ++w) {
        p.setPen(QPen(FromColorRef(m_labels[std::size_t(w)].color), 1));
        const auto& re = m_spectra.Re(w);
        const auto& im = m_spectra.Im(w);
        if (e <= s)
            continue;  // a range of one bin has no width to draw
        // The reference is at least this wave's own bin 0, so a strong constant part cannot rise
        // above the zero line in dB mode.
        const double ref = std::max(m_spectra.PeakAmplitude(), std::hypot(re[0], im[0]));
        QPolygon line;
        for (int k = s; k <= e && k < n; ++k) {
            // Spreads the visible bins over 400 pixels in integer arithmetic. With s = 0 and e =
            // 512, bin 256 lands at 256 * 400 / 512 + 100 = 300.
            const int x = (k - s) * 400 / (e - s) + 100;
            const double a = std::sqrt(re[std::size_t(k)] * re[std::size_t(k)] +
                                       im[std::size_t(k)] * im[std::size_t(k)]);
            double y = 0;
            switch (m_displayMode) {
            case 1:
                if (m_dB) {
                    // Zero has no finite logarithm. Once the line has a point, such a bin is
                    // skipped and its neighbours are joined.
                    if (!line.isEmpty() && a == 0)
                        continue;
                    // The reference lies on y = 100. At gain 100, a bin with a tenth of it is
                    // drawn 100 pixels lower, at y = 200.
                    y = 100 - g * std::log10(a / ref);
                } else {
                    // The linear scale stands on the lower edge: an amplitude of 1000 at gain 10
                    // gives 250 - 100 = 150.
                    y = 250 - g * a / 100;
                }
                break;
            case 2:
                y = 150 - FftBinPhase(re[std::size_t(k)], im[std::size_t(k)]) * 50;
                break;
            case 3:
                y = 150 - g * re[std::size_t(k)] / 100;
                break;
            default:
                y = 150 - g * im[std::size_t(k)] / 100;
                break;
            }
            // High gains can put y far outside the panel, so it goes through ClampCoord before it
            // becomes a pixel coordinate.
            line << QPoint(x, ClampCoord(y));
        }
        p.drawPolyline(line);
    }
    p.setPen(Qt::black);
    Text(p, 300, 275, "[Hz]", Align::Center);
    Text(p, 100, 255, text::FormatC("%.1f", s * df), Align::Center);
    Text(p, 500, 255, text::FormatC("%.1f", e * df), Align::Center);
    Text(p, 300, 255, text::FormatC("%.1f", ((s + e) / 2) * df), Align::Center);
    Text(p, 10, 275, text::FormatC("(FFT %d point)", n));
    Text(p, 10, 50, "MaxAmp=");
    for (int w = 0; w < m_spectra.WaveCount(); ++w) {
        p.setPen(FromColorRef(m_labels[std::size_t(w)].color));
        const double f = m_spectra.DominantHz(w);
        Text(p, 10, 70 + 40 * w, text::FormatC("%.2fHz", f));
        // The period is 1000 / f in milliseconds, 250 ms for 4 Hz; a frequency of 0 has none.
        if (f > 0)
            Text(p, 10, 90 + 40 * w, text::FormatC(" (%gms)", 1000 / f));
    }
}

// Redraws the lower panel. The curves appear only after an IFFT; until then the frame, the
// sampling time and the time scale are all it shows.
void CDlgFFT::DrawWave()
{
    if (!m_waveBitmap)
        return;
    m_wavePanel.fill(Qt::white);
    QPainter p(&m_wavePanel);
    p.setFont(platform::SuiteFont(14));
    DrawGridAndFrame(p);
    DrawZeroLine(p, 150);
    DrawYTicks(p);
    p.setPen(Qt::black);
    Text(p, 10, 30, text::FormatC("Wave : SamplingTime =%.2f msec", m_T), Align::Left, true);
    // The cut is stored, so the next zoom is worked out from the range that is really shown.
    // Without data SampleCount() gives 0, and the range test below then returns before the
    // measurement is read.
    m_waveLast = int(std::min<std::int64_t>(m_waveLast, SampleCount()));
    const int first = m_waveFirst, last = m_waveLast;
    Text(p, 300, 275, "[Time]", Align::Center);
    // The 400 pixels count as ten divisions: 1000 samples of 2 ms give 200 ms per division.
    Text(p, 500, 255, text::FormatC("%.2fms/div", (last - first) * m_T / 10), Align::Center);
    if (!m_spectra.FilteredResult() || !m_spectra.Allocated() || last <= first)
        return;
    const CRmData* d = GetData();
    // At wave gain 32 one unit of the value is one pixel, since 0.03125 is 1 / 32.
    double factor = m_waveGain * 0.03125;
    if (m_analogMode) {
        float f = float(d->m_info.analogGain) / 10.0f;
        // The sign is turned unless the measurement is marked inverse, so positive analog values
        // then go downwards. With analogGain 10 and wave gain 32 the factor is -1 / 41, or one
        // pixel for 41 units.
        if (!d->m_info.inverse)
            f = -f;
        factor = double(f / 41.0f * float(m_waveGain) * 0.03125f);
    }
    const bool zero = d->m_info.zero != 0;
    for (int w = 0; w < m_spectra.WaveCount(); ++w) {
        const auto& v = m_spectra.FilteredRe(w);
        p.setPen(QPen(FromColorRef(m_labels[std::size_t(w)].color), 1));
        QPolygon line;
        for (int k = first; k < last && k < int(v.size()); ++k) {
            // The offset is the first sample of the whole filtered wave, not the first visible
            // one, so zooming does not shift the curve vertically.
            const double value = zero ? v[std::size_t(k)] - v[0] : v[std::size_t(k)];
            line << QPoint((k - first) * 400 / (last - first) + 100, ClampCoord(150 - factor * value));
        }
        p.drawPolyline(line);
    }
}

void CDlgFFT::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_spectrumPanel.isNull())
        p.drawImage(0, 0, m_spectrumPanel);
    if (!m_wavePanel.isNull())
        p.drawImage(0, 330, m_wavePanel);
    // A drag to the left shows no selection, because PanelRelease takes it as the command to show
    // the full range.
    if ((m_specDrag || m_waveDrag) && m_dragStart < m_dragEnd) {
        const int top = m_specDrag ? 50 : 380, bottom = m_specDrag ? 250 : 580;
        // A bitwise AND with light grey turns the white background grey and leaves black pixels
        // black, so the curves stay readable under the selection. The normal mode has to be back
        // before the text is drawn.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.fillRect(QRect(QPoint(m_dragStart, top), QPoint(m_dragEnd - 1, bottom - 1)),
                   QColor(192, 192, 192));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (m_specDrag) {
            const double df = m_spectra.BinWidthHz();
            const int s = m_specLow, e = m_specHigh;
            p.setPen(Qt::red);
            p.setFont(platform::SuiteFont(14));
            // Uses the same integer arithmetic as PanelRelease, so the text names the bins that
            // the zoom will take. With bins 0 to 512, x = 200 means bin 128, or 64.0 Hz at a bin
            // width of 0.5 Hz.
            Text(p, 200, 40,
                 text::FormatC("Selected: %.1f - %.1f Hz",
                               (s + (m_dragStart - 100) * (e - s) / 400) * df,
                               (s + (m_dragEnd - 100) * (e - s) / 400) * df));
        }
    }
}

// Starts a selection in one of the two plots. The sensitive area is 10 pixels wider than the plot
// on each side and x is clamped, so a press at x = 93 selects from the very edge, 100. A press
// elsewhere starts nothing.
void CDlgFFT::PanelPress(QPoint pt)
{
    const int x = std::clamp(pt.x(), 100, 500);
    if (QRect(QPoint(90, 50), QPoint(509, 249)).contains(pt))
        m_specDrag = true;
    else if (QRect(QPoint(90, 380), QPoint(509, 579)).contains(pt))
        m_waveDrag = true;
    else
        return;
    m_dragStart = m_dragEnd = x;
}

// Extends a running selection and updates the frequency read-out, which works with or without a
// drag. When the cursor leaves the area of the plot being dragged, the selection keeps its last
// end.
void CDlgFFT::PanelMove(QPoint pt)
{
    if (m_specDrag && QRect(QPoint(90, 50), QPoint(509, 259)).contains(pt)) {
        m_dragEnd = std::clamp(pt.x(), 100, 500);
        update(0, 0, 550, 300);
    } else if (m_waveDrag && QRect(QPoint(90, 380), QPoint(509, 589)).contains(pt)) {
        m_dragEnd = std::clamp(pt.x(), 100, 500);
        update(0, 330, 550, 300);
    }
    if (QRect(QPoint(100, 50), QPoint(499, 249)).contains(pt) && m_spectra.Allocated()) {
        const int s = m_specLow, e = m_specHigh;
        // The read-out moves in whole bins: x = 300 with bins 0 to 512 gives bin 256. The text is
        // kept in m_tipText even when the window is hidden and no tool tip is shown.
        m_tipText = QString::fromStdString(text::FormatC(
            "%.2f(Hz)", (s + (e - s) * (pt.x() - 100) / 400) * m_spectra.BinWidthHz()));
        if (isVisible())
            QToolTip::showText(mapToGlobal(pt), m_tipText, this);
    } else {
        m_tipText.clear();
        QToolTip::hideText();
    }
}

// Turns the finished selection into a new range. The position is ignored; the end is the one
// PanelMove stored last.
void CDlgFFT::PanelRelease(QPoint)
{
    if (!m_specDrag && !m_waveDrag)
        return;
    const bool spectrum = m_specDrag;
    // Both flags must be off before the repaint, or paintEvent would draw the selection again; the
    // local variable remembers which plot it was.
    m_specDrag = m_waveDrag = false;
    // A click without movement leaves the zoom as it is.
    if (m_dragStart == m_dragEnd) {
        update();
        return;
    }
    int& a = spectrum ? m_specLow : m_waveFirst;
    int& b = spectrum ? m_specHigh : m_waveLast;
    if (m_dragEnd < m_dragStart) {
        a = 0;
        b = spectrum ? m_spectra.N() / 2 : m_spectra.N();
    } else {
        // The old limits are copied because a is overwritten before b is worked out. Dragging from
        // 200 to 300 over bins 0 to 512 gives 128 to 256, and a further drag divides that range
        // again. A short drag over few bins can make both limits equal; the curve is then not
        // drawn until a drag to the left restores the full range.
        const int oldA = a, oldB = b;
        a = oldA + (m_dragStart - 100) * (oldB - oldA) / 400;
        b = oldA + (m_dragEnd - 100) * (oldB - oldA) / 400;
    }
    if (spectrum)
        DrawSpectrum();
    else
        DrawWave();
    update();
}

void CDlgFFT::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        PanelPress(e->position().toPoint());
}

void CDlgFFT::mouseMoveEvent(QMouseEvent* e)
{
    PanelMove(e->position().toPoint());
}

void CDlgFFT::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        PanelRelease(e->position().toPoint());
}

// Works out the new position itself, because value() is still the old one while this signal is
// handled. Single steps move by 1 and pages by 10; a page that would come too near an end is
// ignored, so 12 goes to 2 but 11 stays. Actions not listed keep the old position.
void CDlgFFT::OnGainAction(int action)
{
    int pos = m_gainBar->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: pos = std::max(1, pos - 1); break;
    case QAbstractSlider::SliderSingleStepAdd: pos = std::min(1000, pos + 1); break;
    case QAbstractSlider::SliderPageStepSub: if (pos > 11) pos -= 10; break;
    case QAbstractSlider::SliderPageStepAdd: if (pos < 990) pos += 10; break;
    case QAbstractSlider::SliderMove: pos = m_gainBar->sliderPosition(); break;
    default: break;
    }
    // Qt takes the slider position as the new value after this signal, so setting it here
    // overrides the step Qt had chosen.
    m_gainBar->setSliderPosition(pos);
    m_gain = 1001 - pos;
    m_gainLabel->setText(QString::number(m_gain));
    DrawSpectrum();
    update();
}

// Same scheme as OnGainAction over the 47 positions. The gain is changed for this window only and
// is not written back to the measurement.
void CDlgFFT::OnWaveGainAction(int action)
{
    int pos = m_waveGainBar->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: pos = std::max(0, pos - 1); break;
    case QAbstractSlider::SliderSingleStepAdd: pos = std::min(46, pos + 1); break;
    case QAbstractSlider::SliderPageStepSub: if (pos > 10) pos -= 10; break;
    case QAbstractSlider::SliderPageStepAdd: if (pos < 36) pos += 10; break;
    case QAbstractSlider::SliderMove: pos = m_waveGainBar->sliderPosition(); break;
    default: break;
    }
    m_waveGainBar->setSliderPosition(pos);
    m_waveGain = GetWaveGainForPos(pos);
    m_waveGainLabel->setText(QString::fromStdString(text::FormatC("%3d", m_waveGain)));
    DrawWave();
    update();
}

// Allocates again because frame range, waves or channels may have changed since the last run. Both
// zooms return to the full range, and the filtered outputs need a new IFFT afterwards.
void CDlgFFT::OnUpdate()
{
    if (!GetData())
        return;
    AllocBuffers();
    ComputeSpectra();
    DrawSpectrum();
    update();
}

// Visible range, display mode and gain are not passed on, so the zoom does not limit what is
// written.
void CDlgFFT::OnSaveCsv()
{
    if (!GetData() || !m_spectra.Allocated())
        return;
    const auto path = freqfiles::AskSaveName(
        this, "csv", freqfiles::ExportStem(*GetData(), TheApp().m_exportToCurrentFolder != 0) + "-FFT.csv");
    if (!path)
        return;
    if (!text::WriteLines(*path, m_spectra.SpectrumCsvLines(m_labels, m_analogMode),
                          text::LineEnd::CrLf))
        msg::Report("Error[DLG(FFT) 0710]: File can not open! " + *path);
}

// Collects the bands and applies them in one go. An unreadable number in a band that is in use
// ends the call with the previous filter unchanged, while the fields of switched-off bands are not
// read at all. With 0 to 10 in the first band and 50 to 60 in the third, the list holds just these
// two.
void CDlgFFT::OnIfft()
{
    if (!m_spectra.Allocated())
        return;
    const auto lo1 = ParseEdit(m_edits[0]), hi1 = ParseEdit(m_edits[1]);
    if (!lo1 || !hi1)
        return;
    std::vector<FftBand> bands{{*lo1, *hi1}};
    for (int b : {1, 2}) {
        const bool on = (b == 1 ? m_filter2 : m_filter3)->isChecked();
        if (!on)
            continue;
        const auto lo = ParseEdit(m_edits[2 * b]), hi = ParseEdit(m_edits[2 * b + 1]);
        if (!lo || !hi)
            return;
        bands.push_back({*lo, *hi});
    }
    // One notch flag goes with the whole list of bands.
    m_spectra.ApplyBands(bands, m_notch->isChecked());
    DrawWave();
    update(0, 330, 550, 320);
}

void CDlgFFT::OnSaveIfftCsv()
{
    // The filtered arrays hold values only after an IFFT of this buffer set.
    if (!GetData() || !m_spectra.HasFilter())
        return;
    const auto path = freqfiles::AskSaveName(this, "csv", freqfiles::ExportStem(*GetData(), false) + "-IFFT.csv");
    if (!path)
        return;
    if (!text::WriteLines(*path, m_spectra.FilteredCsvLines(m_labels, m_analogMode),
                          text::LineEnd::CrLf))
        msg::Report("Error[DLG(FFT) 0713]: File can not open! " + *path);
}

// Applies the mask of the last IFFT. In analog mode it overwrites the samples of the current
// measurement in place; otherwise it builds a new measurement from filtered pixels and leaves the
// source frames as they are. Both ways end with the same message.
void CDlgFFT::OnCreateFilteredData()
{
    CRmData* d = GetData();
    if (!d || !m_spectra.Allocated())
        return;
    if (FftFilterNeedsConfirmation(d->GetFrameCount(), m_spectra.N(), d->m_info.startFrame,
                                   d->m_info.endFrame) &&
        msg::Show(kFftFilterConfirmText, msg::Buttons::YesNo) != msg::Answer::Yes)
        return;
    // The mask holds values only after an IFFT of this buffer set.
    if (!m_spectra.HasFilter())
        return;
    // The payload stays empty in analog mode, which tells that case from a newly made measurement.
    auto payload = std::make_shared<view::ReceivedData>();
    if (m_analogMode) {
        m_spectra.WriteBackAnalog(d->m_analogData.data(), d->m_analogData.size(), ChosenChannels(),
                                  d->GetFrameCount(), d->m_analogLayout.samplesPerFrame,
                                  d->m_info.startFrame);
    } else {
        const std::string base = FftFilterDataName(d->GetName(), 0);
        std::unique_ptr<CRmData> data;
        {
            dialogs::WaitCursor wait;
            // The names in use are collected from all open measurements, so that the new display
            // and mapping names can be chosen against them.
            std::vector<std::string> paths, names, shown;
            for (const auto& other : Doc().GetDataList()) {
                paths.push_back(other->GetPath());
                names.push_back(other->m_info.mappingName);
                shown.push_back(other->GetName());
            }
            // The filter's plans before the new measurement takes the memory.
            FftPrepareRealPlans(m_spectra.N());
            // Title, display name and mapping name are the whole name, its
            // count included.
            const std::string name = view::MakeDerivedName(base, paths, shown);
            // The frames are copied only where the transform leaves some out.
            data = CreateFftFilterData(*d, name, view::MakeWholeMappingName(name, names),
                                       m_spectra.N() != d->GetFrameCount());
            // A failed creation ends here, before any message is sent.
            if (!data)
                return;
            const RmGeometry& g = d->m_geometry;
            // Reads the source frames and writes to the new ones. Window and mask are pointers
            // into m_spectra, so its buffers must not be allocated again or freed during the call.
            FilterPixelsByMask(d->m_frames, data->m_frames, g.width, g.height,
                               {g.roiX, g.roiY, g.roiWidth, g.roiHeight}, m_spectra.N(),
                               m_spectra.N(), m_spectra.N(), m_spectra.Window().data(),
                               m_spectra.Mask().data());
        }
        // Ownership passes to the payload, and data is empty from here on.
        payload->first = std::move(data);
    }
    Doc().Hub().Send(Doc().HubId(), view::PrivateMessage{WM_FFT_DATA_CHANGED, 1, 0, payload});
}

// Frees the transform buffers but keeps the panel images, which go in OnDestroyWindow. The next
// OnInitDialog makes both again.
void CDlgFFT::OnClose()
{
    m_spectra.Free();
    QToolTip::hideText();
}

// Null images make DrawSpectrum and paintEvent skip their work. m_waveBitmap has to change
// together with m_wavePanel, because DrawWave tests the flag and not the image.
void CDlgFFT::OnDestroyWindow()
{
    m_spectrumPanel = QImage();
    m_wavePanel = QImage();
    m_waveBitmap = false;
}
