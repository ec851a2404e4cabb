/*
 * Draws a histogram of the owner's map and lets the user zoom it by dragging. The core object
 * holds the bins, the shown range, the marker and the drag state; the window hands it map data and
 * mouse positions, then paints what it returns. A change of range can alter the statistics and the
 * wanted width, so the label and window size are brought up to date beside the repaint.
 */
#include "analysis/activation/gui/CDlgAPD_Histogram.h"

#include "analysis/activation/gui/CDlgAPD.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

CModelessWindow::Options HistogramOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_APD_HISTOGRAM_CLOSED;
    o.sendClosed = true;
    return o;
}

QFont ChartFont()
{
    QFont f("Microsoft Sans Serif");
    f.setPixelSize(16);
    return f;
}

// Text with its anchor at p: align -1 right (p is the right end), 0 centre, 1 left.
void Text(QPainter& p, QPoint at, const QString& s, int align)
{
    const int w = p.fontMetrics().horizontalAdvance(s);
    // The left edge follows from the measured width: a text 30 pixels wide anchored at x = 50
    // starts at 20 for align -1, at 35 for 0 and at 50 for 1.
    const int x = align < 0 ? at.x() - w : align == 0 ? at.x() - w / 2 : at.x();
    p.drawText(QRect(x, at.y(), w + 2, 20), Qt::AlignLeft | Qt::AlignTop, s);
}

}  // namespace

CDlgAPD_Histogram::CDlgAPD_Histogram(CTarqoDoc& doc, CDlgAPD& owner)
    : CModelessWindow(doc, nullptr, HistogramOptions()), m_owner(owner)
{
    SetOwner(owner.HubId());
    setWindowTitle("APD Histogram");
    auto* save = new QPushButton("Save CSV", this);
    save->setObjectName("1502");
    save->setGeometry(10, 250, 75, 24);
    connect(save, &QPushButton::clicked, this, [this] { OnSaveCsv(); });
    m_stats = new QLabel(this);
    m_stats->setObjectName("1295");
    m_stats->setGeometry(10, 280, 220, 60);
    m_stats->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

CDlgAPD_Histogram::~CDlgAPD_Histogram() = default;

void CDlgAPD_Histogram::SetMap(const std::vector<std::int32_t>& values, int apdMin, int apdMax,
                               float samplingTime, int rangeStart, int rangeEnd)
{
    // The core gets the new map before the range, because the test below asks for the bin count of
    // this map.
    m_core.SetMap(values, apdMin, apdMax, samplingTime);
    // The owner's range is the one a refresh keeps; the opening shows all bins.
    if (m_core.BinCount() > 0 || rangeEnd - rangeStart > 1)
        m_core.SetRange(rangeStart, rangeEnd);
}

QString CDlgAPD_Histogram::StatisticsText() const { return m_stats->text(); }

void CDlgAPD_Histogram::ShowStatistics()
{
    // The core's text has CR LF line ends; the label gets plain line feeds.
    m_stats->setText(QString::fromStdString(m_core.StatisticsText()).replace("\r\n", "\n"));
    resize(m_core.WindowWidth(), 400);
}

void CDlgAPD_Histogram::OnInitDialog()
{
    m_core.Open();
    ShowStatistics();
}

void CDlgAPD_Histogram::Refresh()
{
    // The bins must be counted again before the text is fetched, or the label would show the
    // statistics of the old map.
    m_core.Rebuild();
    ShowStatistics();
    update();
}

void CDlgAPD_Histogram::SetRange(int start, int end)
{
    // The label and the window width change only when the core returns true; the repaint is asked
    // for either way.
    if (m_core.SetRange(start, end))
        ShowStatistics();
    update();
}

void CDlgAPD_Histogram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(ChartFont());
    const int xs = m_core.XScale(), rs = m_core.RangeStart();
    // The plot's width is the number of shown bins times the pixels per bin: bins 10 to 60 at
    // scale 4 take 200 pixels, so the frame runs from x = 50 to x = 250.
    const int w = (m_core.RangeEnd() - rs) * xs;
    const int peak = m_core.Peak();
    const float dt = m_core.SamplingTime();
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // A QRect built from two points includes both, and a one pixel outline is drawn one pixel
    // beyond its width and height. Taking 1 off makes the border land on x = w + 50 and y = 210.
    p.drawRect(QRect(QPoint(50, 10), QPoint(w + 50, 210)).adjusted(0, 0, -1, -1));
    // Without bins or counts the chart shows its frame and labels only.
    if (peak > 0) {
        p.setBrush(QColor(0, 0, 255));
        // Heights are scaled so that the peak fills 200 pixels: a count of 30 under a peak of 60
        // is 100 high, with its top at y = 110. The multiplication comes first because integer
        // division of c by peak would give 0 for every bar below the peak.
        for (const auto& [i, c] : m_core.Bars())
            p.drawRect(QRect(QPoint((i - rs) * xs + 50, 210 - c * 200 / peak),
                             QPoint((i - rs + 1) * xs + 50, 210))
                           .adjusted(0, 0, -1, -1));
    }
    Text(p, QPoint(50, 10), QString::number(peak), -1);
    Text(p, QPoint(50, 190), "0", -1);
    Text(p, QPoint(5, 110), "pix", 1);
    Text(p, QPoint(5, 125), "num", 1);
    auto ms = [&](int frames) {
        return QString::fromStdString(text::FormatC("%.2f", double(float(frames) * dt)));
    };
    // Bin 0 stands for the smallest APD, so a bin's time is the smallest APD plus the bin, times
    // the sampling time. With 40, a range start of 5 and 2 ms per frame the label reads 90.00.
    Text(p, QPoint(50, 210), ms(m_core.ApdMin() + rs), 0);
    Text(p, QPoint(w + 50, 210), ms(m_core.RangeEnd() + m_core.ApdMin()), 0);
    Text(p, QPoint(w / 2 + 50, 230), "(msec)", 0);
    const QPoint marker = m_core.Marker();
    p.setPen(QPen(QColor(0, 127, 0), 1, Qt::DotLine));
    p.drawLine(marker.x(), 10, marker.x(), 210);
    // Turns the marker's x back into a bin, the reverse of the bar positions: x = 70 at scale 4
    // with range start 10 gives 20 / 4 + 10 = 15. The max avoids a division by zero.
    const int b = (marker.x() - 50) / std::max(xs, 1) + rs;
    p.setPen(Qt::red);
    Text(p, QPoint(marker.x(), 210), ms(m_core.ApdMin() + b), 0);
    // The marker's bin may lie outside the counted bins, so it is checked before it is used as an
    // index.
    if (b >= 0 && b < m_core.BinCount() && peak > 0) {
        const int c = m_core.Bins()[std::size_t(b)];
        // Counts of 0 and of the peak already have their labels on the axis, so a second label
        // would be drawn over them.
        if (c != 0 && c != peak) {
            const int y = 210 - c * 200 / peak;
            p.setPen(QPen(QColor(0, 127, 0), 1, Qt::DotLine));
            p.drawLine(w + 50, y, 50, y);
            p.setPen(Qt::red);
            Text(p, QPoint(50, y), QString::number(c), -1);
        }
    }
    if (m_core.Pressed()) {
        // The grey is combined bit by bit with what is already painted, so the bars stay visible
        // under the selection: white turns to the grey and the blue bars only get darker.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.setPen(QPen(QColor(0, 127, 0), 1, Qt::DotLine));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRect(QPoint(m_core.DragStartX(), 10), QPoint(m_core.DragEndX(), 210)));
    }
}

void CDlgAPD_Histogram::mousePressEvent(QMouseEvent* e) { m_core.Press(e->position().toPoint()); }

void CDlgAPD_Histogram::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_core.Pressed())
        return;
    m_core.Move(e->position().toPoint());
    update();
}

void CDlgAPD_Histogram::mouseReleaseEvent(QMouseEvent* e)
{
    // A true result means the window must take the core's new width; the repaint also removes the
    // selection when there is no new width.
    if (m_core.Release(e->position().toPoint()))
        resize(m_core.WindowWidth(), 400);
    update();
}

void CDlgAPD_Histogram::OnSaveCsv()
{
    const auto path = filedialog::AskSaveFileName("csv", m_owner.ExportName("-ApdHistogram.csv"),
                                                  "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
    if (!path)
        return;
    // A failed write ends here with its message, so the status text appears only for a file that
    // was written.
    if (!text::WriteLines(*path, m_core.CsvLines(), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG(APD) 0640]: file open error! " + *path);
        return;
    }
    Doc().ShowStatusText("file saved : " + *path);
}

void CDlgAPD_Histogram::OnClose() {}
