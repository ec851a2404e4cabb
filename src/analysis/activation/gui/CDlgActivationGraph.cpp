/*
 * Draws activation time against distance along stripe 1 and, when it is switched on, stripe 2 of
 * the activation map. The stripes, the times and the second stripe's switch are read from the
 * owning map window, which must outlive this one. DrawGraph renders into an off-screen picture and
 * paintEvent only copies it, so the owner has to call Redraw after a stripe changes. Stripes are
 * numbered 1 and 2, and array indexes are one less.
 */
#include "analysis/activation/gui/CDlgActivationGraph.h"

#include "analysis/activation/ActivationFiles.h"
#include "analysis/activation/ActivationGraphs.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"
#include "view/PrivateMessages.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

CModelessWindow::Options GraphOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_ACTIVATION_GRAPH_CLOSED;
    o.closedW = 1;
    o.sendClosed = true;
    return o;
}

}  // namespace

CDlgActivationGraph::CDlgActivationGraph(CTarqoDoc& doc, CDlgActivationMap& owner)
    : CModelessWindow(doc, nullptr, GraphOptions()), m_owner(owner)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Row 1 sits 240 pixels below row 0, like the second picture in paintEvent. Its button at y =
    // 150 + 240 = 390 lies outside the initial height of 270 and shows once the owner enlarges the
    // window.
    for (int s = 0; s < 2; ++s) {
        m_ends[std::size_t(s)] = new QLabel(this);
        m_ends[std::size_t(s)]->setGeometry(405, 20 + 240 * s, 75, 40);
        m_ends[std::size_t(s)]->setWordWrap(true);
        auto* b = new QPushButton("Export CSV", this);
        b->setObjectName(s == 0 ? "1502" : "1503");
        b->setGeometry(405, 150 + 240 * s, 70, 24);
        connect(b, &QPushButton::clicked, this, [this, s] { OnExportCsv(s + 1); });
    }
    resize(480, 270);
}

CDlgActivationGraph::~CDlgActivationGraph() = default;

// Only graph 1 is drawn here; the owner's ShowStripe calls Redraw(2) itself when it opens the
// window for stripe 2.
void CDlgActivationGraph::OnInitDialog()
{
    const CRmData* d = m_owner.GetData();
    const std::string name = d ? d->GetName() : std::string();
    setWindowTitle(QString::fromStdString(text::FormatC("Stripe Information(%s)", name.c_str())));
    for (QImage& p : m_pictures)
        p = imagefile::NewImage(400, 200, QImage::Format_RGB32);
    DrawGraph(1);
}

void CDlgActivationGraph::OnClose()
{
    // paintEvent skips a null picture and DrawGraph makes a new one, so both cope with the
    // pictures being dropped.
    for (QImage& p : m_pictures)
        p = QImage();
}

QString CDlgActivationGraph::EndsText(int s) const
{
    const ActivationStripe& st = m_owner.Stripe(s);
    if (st.points.empty())
        return {};
    const QPoint a = st.points.front(), b = st.points.back();
    return QString::fromStdString(text::FormatC("(%d,%d) ---> (%d,%d)", a.x(), a.y(), b.x(), b.y()));
}

void CDlgActivationGraph::DrawGraph(int s)
{
    QImage& img = m_pictures[std::size_t(s - 1)];
    if (img.isNull())
        img = imagefile::NewImage(400, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The corners are inclusive, so the rectangle is 330 by 150, and its one-pixel outline puts
    // the far edges at x = 390 and y = 160, where the axis labels are aligned.
    p.drawRect(QRect(QPoint(60, 10), QPoint(389, 159)));
    p.setFont(platform::SuiteFont(16));
    const ActivationStripe& st = m_owner.Stripe(s);
    const ActivationResult& r = m_owner.Result();
    const QFontMetrics fm(p.font());
    // Takes the top right corner of the text. drawText wants the left end of the baseline, hence
    // the width subtracted and the ascent added.
    auto right = [&](QPoint at, const QString& t) {
        p.drawText(QPoint(at.x() - fm.horizontalAdvance(t), at.y() + fm.ascent()), t);
    };
    const QString dist = "distance(pix)";
    p.drawText(QPoint(200 - fm.horizontalAdvance(dist) / 2, 160 + fm.ascent()), dist);
    right({390, 160}, QString::fromStdString(text::FormatC("%.1f", st.length)));
    right({60, 84}, "Time ");
    right({60, 100}, "(msec)");
    // Later times are higher up: maxFrame labels the top of the axis, minFrame the bottom.
    right({60, 10}, QString::fromStdString(text::FormatC("%.2f", double(r.TimeMs(st.maxFrame)))));
    right({60, 160}, QString::fromStdString(text::FormatC("%.2f", double(r.TimeMs(st.minFrame)))));
    const QColor curve = s == 1 ? QColor(255, 0, 0) : QColor(128, 0, 255);
    const StripeGraph g = MakeStripeGraph(st);
    for (const GraphSegment& seg : g.segments) {
        p.setPen(QPen(seg.curvePen ? curve : QColor(Qt::black), 1));
        p.drawLine(seg.from, seg.to);
    }
    // An empty stripe has no end points to mark. The square on the curve marks the last point; the
    // other one marks the first point's time on the left axis, centred on x = 60.
    if (!st.points.empty()) {
        p.setPen(QPen(curve, 1));
        p.drawRect(QRect(g.last - QPoint(4, 4), g.last + QPoint(4, 4)));
        p.setPen(QPen(s == 1 ? QColor(0, 0, 255) : QColor(0, 255, 0), 1));
        p.drawRect(QRect(QPoint(56, g.first.y() - 4), QPoint(64, g.first.y() + 4)));
    }
}

void CDlgActivationGraph::Redraw(int s)
{
    DrawGraph(s);
    update();
}

void CDlgActivationGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_pictures[0].isNull())
        p.drawImage(QPoint(0, 0), m_pictures[0]);
    if (m_owner.Stripe2On() && !m_pictures[1].isNull())
        p.drawImage(QPoint(0, 240), m_pictures[1]);
    m_ends[0]->setText(EndsText(1));
    m_ends[1]->setText(m_owner.Stripe2On() ? EndsText(2) : QString());
}

void CDlgActivationGraph::OnExportCsv(int s)
{
    CDlgActivationMap::FileAsk ask;
    ask.defaultName =
        m_owner.ExportName(s == 1 ? "-ActivationGraph.csv" : "-ActivationGraph2.csv");
    ask.defaultExtension = "csv";
    ask.filter = filedialog::SingleExtensionFilter("csv");
    const std::string path = m_owner.Ask(ask);
    if (path.empty())
        return;
    if (WriteStripeCsv(m_owner.Stripe(s), m_owner.Result(), path))
        m_owner.Status("file saved : " + path);
}
