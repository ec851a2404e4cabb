/*
 * Draws the pixel counts per step of the owner's result as a graph, and exports the same result as
 * CSV. The graph goes into an off-screen image that paintEvent merely copies, so after a new
 * result Redraw must be called to renew it. Closing frees the image, and DrawGraph makes it again
 * when needed.
 */
#include "analysis/activation/gui/CDlgActivationPixNum.h"

#include "analysis/activation/ActivationFiles.h"
#include "analysis/activation/ActivationGraphs.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/PrivateMessages.h"

#include <QPainter>
#include <QPushButton>

namespace {

CModelessWindow::Options PixNumOptions()
{
    // On closing, the message goes out with the value 1 so that its receiver can tell that this
    // window has gone.
    CModelessWindow::Options o;
    o.closedMessage = WM_ACTIVATION_PIXNUM_CLOSED;
    o.closedW = 1;
    o.sendClosed = true;
    o.keyFilter = false;
    return o;
}

}  // namespace

CDlgActivationPixNum::CDlgActivationPixNum(CTarqoDoc& doc, CDlgActivationMap& owner)
    : CModelessWindow(doc, nullptr, PixNumOptions()), m_owner(owner)
{
    auto* b = new QPushButton("CSV Export\n( pixel total)", this);
    b->setObjectName("1574");
    // The button starts at y 200, just below the 200 pixel high graph image, so neither covers the
    // other.
    b->setGeometry(300, 200, 80, 40);
    connect(b, &QPushButton::clicked, this, [this] { OnExportCsv(); });
    resize(400, 250);
}

CDlgActivationPixNum::~CDlgActivationPixNum() = default;

void CDlgActivationPixNum::OnInitDialog()
{
    const CRmData* d = m_owner.GetData();
    const std::string name = d ? d->GetName() : std::string();
    setWindowTitle(QString::fromStdString(
        text::FormatC("Effective Pixel number Information(%s)", name.c_str())));
    m_picture = imagefile::NewImage(400, 200, QImage::Format_RGB32);
    DrawGraph();
}

void CDlgActivationPixNum::OnClose() { m_picture = QImage(); }

// Paints the whole image anew from the owner's current result. It does not repaint the window;
// Redraw adds that.
void CDlgActivationPixNum::DrawGraph()
{
    if (m_picture.isNull())
        m_picture = imagefile::NewImage(400, 200, QImage::Format_RGB32);
    const ActivationResult& r = m_owner.Result();
    const PixelCountGraph g = MakePixelCountGraph(r.stepCounts, r.inverse);
    m_picture.fill(Qt::white);
    QPainter p(&m_picture);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // drawRect puts the right and bottom lines one pixel beyond the QRect, at x g.width + 60 and y
    // 160, which is where the axis labels are anchored.
    p.drawRect(QRect(QPoint(60, 10), QPoint(g.width + 59, 159)));
    p.setFont(platform::SuiteFont(16));
    const QFontMetrics fm(p.font());
    // The point gives the top of the text, and align says which part of its width sits on x: a
    // centred text 50 wide at x 210 starts at 185.
    auto at = [&](QPoint pt, const QString& t, int align) {  // align: 0 left, 1 centre, 2 right
        const int w = fm.horizontalAdvance(t);
        const int x = align == 0 ? pt.x() : (align == 1 ? pt.x() - w / 2 : pt.x() - w);
        p.drawText(QPoint(x, pt.y() + fm.ascent()), t);
    };
    const float s = r.dt;
    at({g.width / 2 + 60, 160}, "Time (msec)", 1);
    // The axis ends are step numbers times the step time: step 10 at 0.5 ms reads 5.00.
    at({g.width + 60, 160}, QString::fromStdString(text::FormatC("%.2f", double(float(r.L) * s))), 2);
    at({60, 160}, QString::fromStdString(text::FormatC("%.2f", double(float(r.S) * s))), 0);
    at({60, 84}, "pixel ", 2);
    at({60, 100}, "num ", 2);
    at({60, 10}, QString::fromStdString(text::FormatC("%d", g.peak)), 2);
    at({60, 150}, "0", 2);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    // A polyline needs two points to show anything, so a single step is drawn as a dot.
    if (g.points.size() == 1)
        p.drawPoint(g.points.front());
    else if (!g.points.empty())
        p.drawPolyline(g.points.data(), int(g.points.size()));
}

void CDlgActivationPixNum::Redraw()
{
    DrawGraph();
    update();
}

void CDlgActivationPixNum::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
}

// An empty path means the dialog was cancelled, and nothing is written. The wait cursor comes
// after the dialog, so it covers the writing alone, and the status text changes only when the
// write succeeds.
void CDlgActivationPixNum::OnExportCsv()
{
    CDlgActivationMap::FileAsk ask;
    ask.defaultName = m_owner.ExportName("-ActivationMap-PixTotal.csv");
    ask.defaultExtension = "csv";
    ask.filter = "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||";
    const std::string path = m_owner.Ask(ask);
    if (path.empty())
        return;
    dialogs::WaitCursor wait;
    if (WritePixelTotalCsv(m_owner.Result(), path))
        m_owner.Status("file saved : " + path);
}
