/*
 * Plays the frames of a page on screen and then shows a prepared panel image in their place. A
 * measurement is bound before the window is initialised, and UpdateForPage runs for each page;
 * m_panelReady tells paintEvent whether to draw the panel or the measurement's current image. Wave
 * and analog gain act through the display block m_block, image gain through the measurement
 * itself. Playback handles events between frames, so the window may be closed or the measurement
 * released while a page is being shown.
 */
#include "acquisition/gui/CDlgSpecialPreview.h"

#include "canvas/CRmImg.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "view/GainScales.h"
#include "view/PrivateMessages.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

namespace {

// The position in this array is also the index into m_bars, m_texts and the label and range
// tables: 0 image, 1 wave, 2 analog.
constexpr int kBarIds[3] = {1222, 1223, 1224};
constexpr int kPanelW = 430, kPanelH = 970;

CModelessWindow::Options PreviewOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_SPECIAL_PREVIEW_CLOSED;
    o.closedW = 1;
    o.sendClosed = true;
    o.needsData = false;
    return o;
}

PreviewBarMove MoveOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return PreviewBarMove::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return PreviewBarMove::LineDown;
    case QAbstractSlider::SliderPageStepSub: return PreviewBarMove::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return PreviewBarMove::PageDown;
    case QAbstractSlider::SliderMove: return PreviewBarMove::Thumb;
    default: return PreviewBarMove::Other;
    }
}

int BarIndex(int id)
{
    for (int i = 0; i < 3; ++i)
        if (kBarIds[i] == id)
            return i;
    return -1;
}

}  // namespace

CDlgSpecialPreview::CDlgSpecialPreview(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, PreviewOptions())
{
    setWindowTitle("Special Preview");
    setFixedSize(kPanelW + 170, kPanelH + 10);
    const char* labels[3] = {"ImageGain", "WaveGain", "Analog\r\nGain"};
    const int ranges[3] = {46, 46, 117};
    for (int i = 0; i < 3; ++i) {
        const int x = kPanelW + 10 + 52 * i;
        auto* label = new QLabel(QString(labels[i]).remove('\r'), this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setGeometry(x - 8, 4, 56, 36);
        m_bars[std::size_t(i)] = new QScrollBar(Qt::Vertical, this);
        m_bars[std::size_t(i)]->setRange(0, ranges[i]);
        m_bars[std::size_t(i)]->setPageStep(10);
        m_bars[std::size_t(i)]->setGeometry(x + 8, 44, 18, 260);
        m_texts[std::size_t(i)] = new QLabel(this);
        m_texts[std::size_t(i)]->setGeometry(x, 308, 40, 20);
        const int id = kBarIds[i];
        // Qt has moved the thumb by its own step (a page clamped at the ends);
        // the bar's own rule decides, from the position before the move.
        QScrollBar* bar = m_bars[std::size_t(i)];
        // During actionTriggered value() still holds the old position and sliderPosition() the one
        // Qt proposes; Qt then adopts the slider position left here. With the image bar at 40, a
        // page step down proposes 46, because 50 exceeds the range.
        connect(bar, &QAbstractSlider::actionTriggered, this, [bar, max = ranges[i]](int action) {
            bar->setSliderPosition(
                MovePreviewBar(bar->value(), max, MoveOf(action), bar->sliderPosition()));
        });
        connect(m_bars[std::size_t(i)], &QScrollBar::valueChanged, this, [this, id](int pos) {
            if (!m_filling)
                OnGainBar(id, pos);
        });
    }
}

CDlgSpecialPreview::~CDlgSpecialPreview() = default;

QScrollBar* CDlgSpecialPreview::Bar(int id) const
{
    const int i = BarIndex(id);
    return i < 0 ? nullptr : m_bars[std::size_t(i)];
}

QLabel* CDlgSpecialPreview::GainText(int id) const
{
    const int i = BarIndex(id);
    return i < 0 ? nullptr : m_texts[std::size_t(i)];
}

void CDlgSpecialPreview::Bind(CRmData* data, const AqsSetup& setup, const Preview2Points& points,
                              const AcqImageGeometry& box)
{
    // Release works on the old m_data, so it has to run before the new pointer is stored. Binding
    // the same measurement again keeps m_addedImage and the image it stands for.
    if (data != m_data) {
        Release();
        m_data = data;
    }
    m_setup = setup;
    m_points = points;
    m_box = box;
}

// The measurement must still exist here, since its image list is touched; images the preview did
// not add are left in place. A second call finds m_data null and changes nothing more.
void CDlgSpecialPreview::Release()
{
    // A measurement still showing the preview's image object reaches the
    // canvas without it: the canvas gives it its own.
    if (m_data && m_addedImage && !m_data->m_images.empty())
        m_data->m_images.clear();
    m_addedImage = false;
    m_data = nullptr;
    m_panelReady = false;
}

void CDlgSpecialPreview::ShowTexts()
{
    const int values[3] = {imageGain, waveGain, analogGain};
    for (int i = 0; i < 3; ++i)
        m_texts[std::size_t(i)]->setText(QString::fromStdString(text::FormatC("%3d", values[i])));
}

void CDlgSpecialPreview::OnInitDialog()
{
    m_played.clear();
    if (!m_data)
        return;
    waveGain = m_data->m_info.waveGain;
    imageGain = m_data->m_info.imageGain;
    analogGain = m_data->m_info.analogGain;
    // Setting a bar emits valueChanged, and without this flag OnGainBar would replace the stored
    // gains by those recomputed from the bar positions.
    m_filling = true;
    m_bars[1]->setValue(GetPosForWaveGain(waveGain));
    m_bars[0]->setValue(GetPosForWaveGain(imageGain));
    m_bars[2]->setValue(GetPosForAnalogGain(analogGain));
    m_filling = false;
    ShowTexts();
    m_panel = imagefile::NewImage(kPanelW, kPanelH, QImage::Format_RGB32);
    m_panel.fill(Qt::white);
    m_block = SpecialPreviewDisplayBlock(m_data->m_info, imageGain, waveGain, std::int16_t(analogGain));
    m_panelReady = true;
}

std::array<QPoint, 4> CDlgSpecialPreview::PointPixels() const
{
    std::array<QPoint, 4> pixels{};
    for (std::size_t i = 0; i < 4; ++i) pixels[i] = Preview2PointPixel(m_points[i], m_box, m_data->m_geometry);
    return pixels;
}

void CDlgSpecialPreview::DrawPanel()
{
    if (!m_data || m_panel.isNull())
        return;
    DrawSpecialPreviewPanel(m_panel, *m_data, m_block, PointPixels());
}

void CDlgSpecialPreview::UpdateForPage(int pageSlot, int averageIndex)
{
    if (!m_data || !IsOpen())
        return;
    setWindowTitle(QString::fromStdString(SpecialPreviewTitle(m_setup.pageMode(), pageSlot, averageIndex)));
    // From here paintEvent draws the frame being played and not the panel.
    m_panelReady = false;
    if (!m_data->GetMainImage()) {
        m_data->AddImage();
        m_addedImage = true;
    }
    // The block is rebuilt at the first average and kept for the later ones.
    if (averageIndex == 0)
        m_block = SpecialPreviewDisplayBlock(m_data->m_info, imageGain, waveGain, std::int16_t(analogGain));
    m_data->m_info.imageGain = imageGain;
    // The index counts from 0: the third average, index 2, sets averaging to 3.
    m_data->m_geometry.averaging = float(averageIndex + 1);
    m_played.clear();
    for (const int f : SpecialPreviewPlayFrames(m_data->GetFrameCount(), m_setup.framesPerPage())) {
        // Handling events here can lead to Release, which sets m_data to null, so both conditions
        // are tested again before the measurement is used.
        QApplication::processEvents();
        if (!m_data || !IsOpen())
            return;  // closed or aborted meanwhile
        m_played.push_back(f);
        m_data->m_info.frameCursors[0] = f;
        m_data->SyncImagesToCursors();
        // repaint draws at once; update would only queue the paint, and frames could be skipped.
        repaint();
    }
    m_panelReady = true;
    DrawPanel();
    update();
    // With averages() at 4 this holds for index 3. The flag is reset together with the images, so
    // a later Release does not clear the list again.
    if (averageIndex == m_setup.averages() - 1) {
        m_data->m_images.clear();
        m_addedImage = false;
        m_data->m_info.frameCursors[0] = 1;
    }
}

void CDlgSpecialPreview::OnGainBar(int id, int pos)
{
    if (!m_data)
        return;
    switch (id) {
    case 1223:
        waveGain = GetWaveGainForPos(pos);
        m_block.waveGain = waveGain;
        break;
    case 1224:
        analogGain = GetAnalogGainForPos(pos);
        m_block.analogGain = std::int16_t(analogGain);
        break;
    case 1222:
        imageGain = GetWaveGainForPos(pos);
        // This gain is stored in the measurement, whose images must be updated before the panel is
        // redrawn; the other two bars change only the block that DrawPanel uses.
        m_data->m_info.imageGain = imageGain;
        m_data->UpdateImages();
        break;
    default:
        return;
    }
    ShowTexts();
    m_panelReady = false;
    DrawPanel();
    update();
    m_panelReady = true;
}

void CDlgSpecialPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_panelReady && !m_panel.isNull()) {
        p.drawImage(0, 0, m_panel);
    } else if (m_data) {
        p.fillRect(QRect(0, 0, kPanelW, kPanelH), Qt::white);
        m_data->DrawImageAt(p, QPoint(10, 10), 0);
    }
}

void CDlgSpecialPreview::OnClose()
{
    // The measurement stays bound after closing; OnDestroyWindow lets it go.
    m_panel = QImage();
    m_panelReady = false;
}

void CDlgSpecialPreview::OnDestroyWindow()
{
    m_panel = QImage();
    Release();
}
