/*
 * Runs the level correction on a working pair, m_gain (in tenths) and m_offset. RebuildPicture
 * draws the histogram and ramp and sets the markers m_low and m_high from the pair; RebuildPreview
 * renders the grey image. Typing changes the pair directly, while a drag moves only the markers
 * until ReleaseAt turns them back into gain and offset. paintEvent draws the cached images with
 * the markers on top, and accept copies the pair to the results.
 */
#include "view/gui/CDlgHistgramBack.h"

#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogKeys.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace bg = view::background;

CDlgHistgramBack::CDlgHistgramBack(CRmData& data, QWidget* parent)
    : CZoomFitDialog(parent), m_data(data)
{
    dialogs::IgnoreEnterEsc(*this);
    setWindowTitle(QString::fromStdString("Background Image Level Correction( " + data.GetName() +
                                          " ) "));
    // Move events are needed without a pressed button too, as MoveTo shows the level under the
    // pointer in a tooltip.
    setMouseTracking(true);
    // The preview fits 400 x 300 while the dialog runs; OK and Cancel restore the zoom.
    FitZoom(m_data, 400, 300);
    // Read after FitZoom, so that the preview is built and drawn with the zoom fitted for the
    // dialog.
    m_zoom = m_data.m_info.zoom;
    m_interpolation = m_data.m_info.interpolation != 0;
    m_gain = m_data.m_info.monitorGain;
    m_offset = m_data.m_info.monitorOffset;
    m_histogram = bg::ComputeHistogram(m_data.m_background, m_data.m_geometry);

    gainEdit = new QLineEdit(this);
    offsetEdit = new QLineEdit(this);
    gainEdit->installEventFilter(this);
    offsetEdit->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgHistgramBack::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgHistgramBack::reject);
    auto* side = new QGridLayout;
    side->addWidget(new QLabel("Mon Gain", this), 0, 0);
    side->addWidget(gainEdit, 0, 1);
    side->addWidget(new QLabel("Mon Offset", this), 1, 0);
    side->addWidget(offsetEdit, 1, 1);
    side->addWidget(buttons, 2, 0, 1, 2);
    side->setRowStretch(3, 1);
    auto* layout = new QGridLayout(this);
    // Preview and picture are painted, not widgets, so the layout must keep their space free: the
    // picture starts at y 300 and is 300 high, hence 600.
    layout->setColumnMinimumWidth(0, 410);
    layout->setRowMinimumHeight(0, 600);
    layout->addLayout(side, 0, 1);
    // textEdited is emitted for typing but not for setText, so WriteEdits does not come back into
    // these handlers.
    connect(gainEdit, &QLineEdit::textEdited, this, [this] { OnGainEdited(); });
    connect(offsetEdit, &QLineEdit::textEdited, this, [this] { OnOffsetEdited(); });

    RebuildPreview();
    RebuildPicture();
    WriteEdits();
    resize(620, 610);
}

CDlgHistgramBack::~CDlgHistgramBack() = default;

void CDlgHistgramBack::accept()
{
    RestoreZoom();
    m_resultGain = std::int16_t(m_gain);
    m_resultOffset = m_offset;
    QDialog::accept();
}

void CDlgHistgramBack::RebuildPreview()
{
    m_preview =
        bg::Preview(m_data.m_background, m_data.m_geometry, m_gain, m_offset, m_zoom, m_interpolation);
}

void CDlgHistgramBack::RebuildPicture()
{
    m_picture = imagefile::NewImage(400, 300, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    p.setPen(QPen(Qt::blue, 2));
    p.drawLine(50, 250, 306, 250);
    p.drawLine(50, 245, 50, 255);
    p.drawLine(306, 245, 306, 255);
    p.setPen(QPen(Qt::black, 1));
    // The highest count becomes a bar of 250 pixels, half that count one of 125. An empty
    // histogram is skipped, which avoids a division by zero. The 64-bit product keeps counts above
    // about 8.5 million from overflowing.
    if (m_histogram.highest > 0)
        for (int b = 0; b < 256; ++b)
            p.drawLine(50 + b, 250,
                       50 + b,
                       250 - int(std::int64_t(m_histogram.counts[std::size_t(b)]) * 250 /
                                 m_histogram.highest));
    const bg::Ramp r = bg::ComputeRamp(m_gain, m_offset);
    if (r.width > 0) {
        // One row of greys, stretched to a height of 20 by drawImage. Level 0 lies at x 50, so a
        // start of 10 puts the left edge at 40.
        QImage ramp = imagefile::NewImage(r.width, 1, QImage::Format_Grayscale8);
        for (int k = 0; k < r.width; ++k) ramp.scanLine(0)[k] = uchar(bg::RampGrey(k, r.width));
        p.drawImage(QRect(50 - r.start, 265, r.width, 20), ramp);
        p.setBrush(Qt::NoBrush);
        p.drawRect(50 - r.start, 265, r.width, 20);
    }
    m_low = r.low;
    m_high = r.high;
}

void CDlgHistgramBack::WriteEdits()
{
    gainEdit->setText(QString::fromStdString(text::FormatC("%.1f", m_gain / 10.0)));
    offsetEdit->setText(QString::number(m_offset));
}

void CDlgHistgramBack::OnGainEdited()
{
    // Text that does not parse leaves gain and picture alone. The field is not rewritten here,
    // which would disturb the typing; eventFilter does that when the focus leaves.
    int g = m_gain;
    if (!bg::ParseGain(gainEdit->text().toStdString(), g))
        return;
    m_gain = g;
    RebuildPicture();
    update();
}

void CDlgHistgramBack::OnOffsetEdited()
{
    m_offset = bg::ParseOffset(offsetEdit->text().toStdString());
    RebuildPicture();
    update();
}

bool CDlgHistgramBack::eventFilter(QObject* watched, QEvent* event)
{
    // A field left by the focus shows the working value again, so a gain that did not parse gives
    // way to the last one taken: 15 reads 1.5.
    if (event->type() == QEvent::FocusOut) {
        if (watched == gainEdit)
            gainEdit->setText(QString::fromStdString(text::FormatC("%.1f", m_gain / 10.0)));
        else if (watched == offsetEdit)
            offsetEdit->setText(QString::number(m_offset));
    }
    return QDialog::eventFilter(watched, event);
}

bool CDlgHistgramBack::InArea(QPoint p)
{
    return p.x() >= 0 && p.x() < 400 && p.y() >= 350 && p.y() < 550;
}

void CDlgHistgramBack::PressAt(QPoint p)
{
    if (!InArea(p))
        return;
    m_dragLow = bg::HitsLow(p.x(), m_low);
    m_dragHigh = bg::HitsHigh(p.x(), m_high);
}

void CDlgHistgramBack::MoveTo(QPoint p)
{
    if (!InArea(p)) {
        setToolTip(QString());
        QToolTip::hideText();
        return;
    }
    // Level 0 is at x 50 and each pixel counts 64: x 150 shows 100 * 64 = 6400, and the clamp
    // limits the value to 0 to 16320.
    setToolTip(QString::number(std::clamp(p.x() - 50, 0, 255) * 64));
    if (m_dragLow)
        bg::DragLow(p.x(), m_low, m_high);
    if (m_dragHigh)
        bg::DragHigh(p.x(), m_low, m_high);
    update();
}

void CDlgHistgramBack::ReleaseAt(QPoint p)
{
    if (!InArea(p) || !(m_dragLow || m_dragHigh))
        return;
    const bg::GainOffset g = bg::FromMarkers(m_low, m_high);
    m_offset = g.offset;
    m_gain = g.gainTenths;
    // Both rebuilds read the new gain and offset, so they come after the assignments;
    // RebuildPicture then places the markers anew from them.
    RebuildPreview();
    RebuildPicture();
    WriteEdits();
    m_dragLow = m_dragHigh = false;
    update();
}

void CDlgHistgramBack::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PressAt(event->position().toPoint());
}

void CDlgHistgramBack::mouseMoveEvent(QMouseEvent* event)
{
    MoveTo(event->position().toPoint());
}

void CDlgHistgramBack::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ReleaseAt(event->position().toPoint());
}

void CDlgHistgramBack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_preview.isNull()) {
        // An interpolated preview is drawn at its own size; otherwise drawImage stretches it to
        // the zoomed region.
        if (m_interpolation) {
            p.drawImage(QPoint(10, 10), m_preview);
        } else {
            const int w = m_data.m_geometry.roiWidth, h = m_data.m_geometry.roiHeight;
            const int zw = CRmData::ZoomedLength(w, m_zoom), zh = CRmData::ZoomedLength(h, m_zoom);
            p.drawImage(QRect(10, 10, zw, zh), m_preview);
        }
    }
    p.drawImage(QPoint(0, 300), m_picture);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::red, 2));
    // Centred on x 50 + m_low, the column of that level's bar; y 550 is the base line of the bars.
    p.drawRect(QRect(QPoint(m_low + 49, 350), QPoint(m_low + 51, 550)));
    p.setPen(QPen(QColor(0, 255, 0), 2));
    p.drawRect(QRect(QPoint(m_high + 49, 350), QPoint(m_high + 51, 550)));
}
